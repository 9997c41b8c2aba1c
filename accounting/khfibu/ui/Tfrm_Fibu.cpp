/*
 * Runs the FIBU hand-over as a wizard of four pages: parameters, data preparation with its logs,
 * DATEV export and closing. The constructor builds the pages and restores the remembered values;
 * FormActivate must then succeed, because it creates m_fibu and m_run, without which the step
 * buttons do nothing. A step takes the settings from the controls, runs through schritt() and ends
 * by refreshing the logs and the closing button. File choosers, printing, mail and the check
 * program are reached through FibuWindowHooks. However the window ends, FormClose releases the run
 * and the database once.
 */
#include "accounting/khfibu/ui/Tfrm_Fibu.h"

#include "accounting/khfibu/rules/FibuWizard.h"

#include "accounting/common/handover/FibuProcedures.h"
#include "accounting/common/handover/HandoverForm.h"
#include "accounting/common/ui/LandFlaggen.h"
#include "accounting/common/ui/TFrm_GDITemp.h"
#include "accounting/common/ui/TfrmMain.h"
#include "accounting/common/ui/Tfrm_memoprint.h"

#include "core/app/ParameterValues.h"
#include "core/app/Prompts.h"
#include "core/app/ProtocolProcedures.h"
#include "core/app/TDM_DB.h"
#include "core/base/Codepage.h"
#include "core/base/DwApplication.h"
#include "core/db/StoredProc.h"
#include "core/mail/ui/TFrm_Mailneu.h"
#include "core/ui/SPHTMLHelp.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWizardPage>

namespace kh::khfibu {

namespace wz = kh::fibu::wizard;

namespace {

// The hand-over's entry in the main menu's rights list (KHGDI's): the
// wizard does the same hand-over and needs the same right.
constexpr int MenuEntry = 89;

// Makes an empty page with its titles from wz::seiten(). The number is both the position in that
// table and the id given to setPage(), so the page constants and the table must keep the same
// order.
QWizardPage* seite(int nr, QWidget* parent)
{
    auto* p = new QWizardPage(parent);
    const wz::Seite& s = wz::seiten().at(nr);
    p->setTitle(QString::fromUtf8(s.titel));
    p->setSubTitle(QString::fromUtf8(s.untertitel));
    return p;
}

// Auto-default is switched off because a push button in a dialog otherwise becomes the default
// button and would be pressed by Enter in an edit.
QPushButton* knopf(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Builds all controls first and then asks m_start whether the program goes on. When Erstellen()
// refuses, nothing is restored, the DATEV page stays empty and m_created is not set.
Tfrm_Fibu::Tfrm_Fibu(TDM_DB& dm, QStringList arguments, FibuWindowHooks hooks, QWidget* parent)
    : QWizard(parent), controls(wz::rememberedBoxes(), wz::rememberedTexts()), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments))
{
    setObjectName(QStringLiteral("Frm_Fibu"));
    setWindowTitle(QStringLiteral("FIBU-Übergabe"));
    setSizeGripEnabled(true);
    build();
    // Reaches only the widgets that exist by now; datevSeite() does the same for those of the
    // export window.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    kh::runTagged(QStringLiteral("FIBU-(10) "), [&] {
        m_dm.LoadHelpContext(this);
        // Must be set before restore(). Button1Click() looks up the check program in this same
        // file.
        controls.storage = kh::FormStorage(QDir(m_dm.ProgrammVerzeichnis).filePath(QStringLiteral("KHFIBU.INI")),
                                    QStringLiteral("Schnittstelle"));
        // Comes before restore(), so that a remembered value can still switch the box on.
        boxes.value(QStringLiteral("CB_Za"))->setChecked(false);
        if (!m_start.Erstellen())
            return;
        setWindowTitle(wz::erstellungsTitel(m_start.mandantName()));
        controls.restore();
        datevSeite();
        m_created = true;
    });
}

Tfrm_Fibu::~Tfrm_Fibu()
{
    FormClose();
}

// Called by done(), closeEvent() and the destructor, often more than one of them for the same
// window, so m_closed lets only the first through. The run goes before m_fibu, which it was made
// with, and both go before the database is closed. The database is closed only if activation got
// as far as opening the work on it.
void Tfrm_Fibu::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    kh::runTagged(QStringLiteral("FIBU-(14) "), [&] {
        m_run.reset();
        m_fibu.reset();
        if (m_activated) {
            m_dm.CloseAllADSDatasets();
            m_dm.CloseDatenbank();
        }
    });
}

// Accepting or rejecting a dialog ends here without needing a close event, so the clean-up is
// called here too.
void Tfrm_Fibu::done(int result)
{
    FormClose();
    QWizard::done(result);
}

void Tfrm_Fibu::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWizard::closeEvent(event);
}

// Sizes and places the window on its first show only; later shows keep what the user has set.
void Tfrm_Fibu::showEvent(QShowEvent* event)
{
    QWizard::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Sized to the controls, at most the screen, and centred.
    resize(size().expandedTo(minimumSizeHint()));
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        resize(size().boundedTo(available.size()));
        // Subtracting the window's own centre gives its top left corner. On a free area of 1920 x
        // 1040 at 0,0 a window of 1000 x 700 goes to 959 - 499 = 460 and 519 - 349 = 170. The
        // area's centre includes the screen's offset, so a second screen works as well.
        move(available.center() - rect().center());
    }
}

// Sees the events of the child widgets before they do. Buttons are left out along with the memos,
// so a key on a button still reaches it.
bool Tfrm_Fibu::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on as in KHGDI; the memos keep it for their line breaks.
    if (event->type() == QEvent::KeyPress && !qobject_cast<QPlainTextEdit*>(watched)
        && !qobject_cast<QAbstractButton*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A step of 0 means the key is none of ours and goes on to the base class. Otherwise the
        // sign gives the direction, and returning true keeps the key from the edit and the
        // wizard's default button.
        if (const int step = kh::fibu::enterStep(key->key(), key->modifiers())) {
            focusNextPrevChild(step > 0);
            return true;
        }
    }
    return QWizard::eventFilter(watched, event);
}

// Loads this window's context again before the hook reads HilfeKontext, since m_dm is shared and
// the value may have changed since the constructor. F1 comes here through the action made in
// build().
void Tfrm_Fibu::SB_HelpClick()
{
    kh::runTagged(QString(), [&] {
        m_dm.LoadHelpContext(this);
        if (m_hooks.hilfe)
            m_hooks.hilfe(m_dm.HilfeKontext);
    });
}

// Creates the pages and connects the buttons without touching the database. Boxes and edits come
// from controls under a name, and that name is the key by which they are fetched later. The DATEV
// page gets only its empty layout here.
void Tfrm_Fibu::build()
{
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoCancelButton, true);
    setOption(QWizard::HaveHelpButton, false);
    // Only Back and Next are laid out, so the window is left through its frame and not through a
    // Finish button.
    setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::NextButton});
    setButtonText(QWizard::BackButton, QStringLiteral("< Back"));
    setButtonText(QWizard::NextButton, QStringLiteral("Next >"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Abbrechen"));
    setButtonText(QWizard::HelpButton, QStringLiteral("&Hilfe"));

    // The map of the pages; the current one is marked.
    LB_Seiten = new QListWidget(this);
    LB_Seiten->setObjectName(QStringLiteral("LB_Seiten"));
    LB_Seiten->setSelectionMode(QAbstractItemView::SingleSelection);
    LB_Seiten->setFocusPolicy(Qt::NoFocus);
    // The map only displays: it takes neither focus nor clicks, and its row follows the page.
    LB_Seiten->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (const wz::Seite& s : wz::seiten())
        LB_Seiten->addItem(QString::fromUtf8(s.titel));
    // Measured after the titles are in, because the widest one decides the width.
    LB_Seiten->setFixedWidth(LB_Seiten->sizeHintForColumn(0) + 24);
    // Under the map the flag of the chosen country; the five share one place.
    auto* side = new QWidget(this);
    auto* sl = new QVBoxLayout(side);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(LB_Seiten, 1);
    auto* flags = new QWidget(side);
    auto* fl = new QGridLayout(flags);
    fl->setContentsMargins(0, 0, 0, 0);
    // The country's index is shared by these flags, the radio buttons, the pages of NB_LAND and
    // landCaption(): 0 Germany, 1 Poland, 2 Romania, 3 Turkey, 4 Spain. A new or moved country has
    // to be changed in all of them together.
    const char* flagNames[5] = {"IMG_Deutschland", "IMG_Polen", "IMG_Rumaenien", "IMG_Tuerkei", "IMG_Spanien"};
    for (int i = 0; i < 5; ++i) {
        IMG_Land[i] = new QLabel(flags);
        IMG_Land[i]->setObjectName(QString::fromLatin1(flagNames[i]));
        IMG_Land[i]->setPixmap(kh::fibu::landFlagge(i, QSize(36, 24)));
        IMG_Land[i]->setVisible(i == 0);
        fl->addWidget(IMG_Land[i], 0, 0, Qt::AlignCenter);
    }
    sl->addWidget(flags);
    setSideWidget(side);
    // The page id serves directly as the row, which works because the list was filled from
    // wz::seiten() in the same order.
    connect(this, &QWizard::currentIdChanged, this, [this](int id) { LB_Seiten->setCurrentRow(id); });
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, &Tfrm_Fibu::SB_HelpClick);
    addAction(help);

    auto box = [this](const char* name, const QString& text, bool checked, QWidget* parent) {
        return controls.box(name, text, checked, parent);
    };

    // ---- Parameter ------------------------------------------------------
    QWizardPage* param = seite(wz::Parameter, this);
    auto* pl = new QVBoxLayout(param);
    pl->addWidget(new QLabel(QStringLiteral("Ausgabeverzeichnis für FIBU-Export"), param));
    auto* dirRow = new QHBoxLayout;
    DirEdit_FIBU = controls.edit(QStringLiteral("DirEdit_FIBU"), param);
    SB_DirEdit = knopf("SB_DirEdit", QStringLiteral("..."), param);
    dirRow->addWidget(DirEdit_FIBU, 1);
    dirRow->addWidget(SB_DirEdit);
    pl->addLayout(dirRow);
    connect(SB_DirEdit, &QPushButton::clicked, this, [this] {
        if (!m_hooks.verzeichnisWahl)
            return;
        const QString d = m_hooks.verzeichnisWahl(QStringLiteral("Bitte ein Verzeichnis für die Schnittstelle auswählen."),
                                                  DirEdit_FIBU->text());
        // An empty answer means that the choice was cancelled; the edit then keeps its text.
        if (!d.isEmpty())
            DirEdit_FIBU->setText(QDir::toNativeSeparators(d));
    });
    auto* optionen = new QGroupBox(QStringLiteral("Parameter"), param);
    auto* ol = new QVBoxLayout(optionen);
    ol->addWidget(box("CB_NurNichtEO", QStringLiteral("Wareneingang nur nicht EO-Mitglieder"), false, optionen));
    ol->addWidget(box("CB_FIBUKZ", QStringLiteral("FIBU-Kennzeichen berücksichtigen"), true, optionen));
    ol->addWidget(box("cb_sofortabschluss", QStringLiteral("Sofortiger Übergabeabschluss"), false, optionen));
    // Hidden but still created, because the box belongs to the remembered set and its value is
    // kept without the user seeing it. The same holds for CB_ABVERSION6 below.
    box("CB_DATEVEXPORT", QStringLiteral("DATEV-Übergabe intern (sonst ledgerconv)"), true, optionen)->hide();
    ol->addWidget(box("CB_Prot", QStringLiteral("Protokoll sofort in eine Textdatei schreiben"), false, optionen));
    ol->addWidget(box("CB_Personenkonten", QStringLiteral("Alle Personen-Konten übergeben"), true, optionen));
    QCheckBox* euro = box("CB_EUROFibu", QStringLiteral("Transaktionswährung ist EURO"), true, optionen);
    euro->setEnabled(false);
    ol->addWidget(euro);
    box("CB_ABVERSION6", QStringLiteral("Übergabe an GDI-FIBU-Version ab 6.0 und größer"), false, optionen)->hide();
    auto* area = new QGroupBox(QStringLiteral("Länderauswahl"), optionen);
    area->setObjectName(QStringLiteral("RG_Area"));
    auto* al = new QHBoxLayout(area);
    const QStringList laender{QStringLiteral("Deutschland"), QStringLiteral("Polen"), QStringLiteral("Rumänien"),
                              QStringLiteral("Türkei"), QStringLiteral("Spanien")};
    for (int i = 0; i < 5; ++i) {
        RG_Area[i] = new QRadioButton(laender[i], area);
        al->addWidget(RG_Area[i]);
        // Uses clicked and not toggled, because setChecked() does not emit clicked. RG_AreaClick()
        // can therefore check the button itself without being called again.
        connect(RG_Area[i], &QRadioButton::clicked, this, [this, i] { RG_AreaClick(i); });
    }
    // Only marks the button; the rest of the country's effects follow when activate() calls
    // RG_AreaClick().
    RG_Area[0]->setChecked(true);
    ol->addWidget(area);
    ol->addStretch(1);
    auto* oben = new QHBoxLayout;
    oben->addWidget(optionen);
    auto* arten = new QVBoxLayout;
    oben->addLayout(arten, 1);
    pl->addLayout(oben);

    // The box names in these three panels are keys that activate() uses again, so their spelling
    // counts: CB_WEAlles, but cb_WAAlles and cb_ZAAlles.
    Pn_WE = controls.kindPanel({"Wareneingangsbelege", "CB_WE", "Wareneingangsbelege", "CB_WEAlles", "EK",
                                "DE_VonDatumEK", "Liefer-Nr."}, param);
    Pn_WA = controls.kindPanel({"Warenausgangsbelege", "CB_WA", "Warenausgangsbelege", "cb_WAAlles", "VK",
                                "DE_VonDatumVK", "Adresse"}, param);
    Pn_ZA = controls.kindPanel({"Zahlungen", "CB_Za", "Zahlungen übergeben", "cb_ZAAlles", "ZA", "DE_VONDatumZA",
                                "Adresse"}, param);
    for (QGroupBox* gb : {Pn_WE, Pn_WA, Pn_ZA})
        arten->addWidget(gb);
    // Stays empty until activate() puts the data directory in.
    ST_DB = new QLabel(param);
    ST_DB->setObjectName(QStringLiteral("ST_DB"));
    pl->addWidget(ST_DB);
    setPage(wz::Parameter, param);

    // ---- Datenaufbereitung ----------------------------------------------
    QWizardPage* run = seite(wz::Aufbereitung, this);
    auto* rl = new QVBoxLayout(run);
    // One page for each country, added in the order of the country index, because RG_AreaClick()
    // passes that index straight to setCurrentIndex().
    NB_LAND = new QStackedWidget(run);
    NB_LAND->setObjectName(QStringLiteral("NB_LAND"));
    auto* de = new QWidget(NB_LAND);
    auto* dl = new QHBoxLayout(de);
    BB_Aufbereiten = knopf("BB_Aufbereiten", QStringLiteral("&Daten aufbereiten"), de);
    BB_Starten = knopf("BB_Starten", QStringLiteral("Übergabe starten"), de);
    BB_GDI = knopf("BB_GDI", QStringLiteral("Aufbereiten für \nDeutschland"), de);
    for (QPushButton* b : {BB_Aufbereiten, BB_Starten, BB_GDI})
        dl->addWidget(b);
    dl->addStretch(1);
    NB_LAND->addWidget(de);
    SB_EXPORT_POLEN = knopf("SB_EXPORT_POLEN", QStringLiteral("Export für Polen  starten"), NB_LAND);
    SB_EXPORT_ROM = knopf("SB_EXPORT_ROM", QStringLiteral("Export für Romania starten"), NB_LAND);
    NB_LAND->addWidget(SB_EXPORT_POLEN);
    NB_LAND->addWidget(SB_EXPORT_ROM);
    // Turkey and Spain have their pages and buttons, without an export behind them.
    for (const QString& e : {QStringLiteral("Export Türkei"), QStringLiteral("Export Spanien")})
        NB_LAND->addWidget(new QPushButton(e, NB_LAND));
    // Fixed once all pages are in, so the strip keeps its height when the country changes and the
    // logs get the rest of the page.
    NB_LAND->setFixedHeight(NB_LAND->sizeHint().height());
    rl->addWidget(NB_LAND);
    logs.build(run, m_dm.ProgrammVerzeichnis);
    PC_Logs = logs.tabs;
    PC_Logs->setObjectName(QStringLiteral("PC_Logs"));
    rl->addWidget(PC_Logs, 1);
    // From here on the members only point at widgets that logs owns the making of, so logs.build()
    // has to run before they are copied.
    MEMO_START = logs.MEMO_START;
    ProtokollMemo = logs.ProtokollMemo;
    GDIMemo = logs.GDIMemo;
    BB_ProtDrucken = logs.BB_ProtDrucken;
    BB_ProtSave = logs.BB_ProtSave;
    SB_RO_LESEN = logs.SB_RO_LESEN;
    SB_RO_SAVE = logs.SB_RO_SAVE;
    BB_SSLesen = logs.BB_SSLesen;
    BB_SSDrucken = logs.BB_SSDrucken;
    BB_Ergebnisse = logs.BB_Ergebnisse;
    setPage(wz::Aufbereitung, run);

    // ---- DATEV-Export ---------------------------------------------------
    QWizardPage* datev = seite(wz::DatevExport, this);
    // datevSeite() adds the export window to this layout, so the page must have one even while it
    // is empty.
    auto* xl = new QVBoxLayout(datev);
    xl->setContentsMargins(0, 0, 0, 0);
    setPage(wz::DatevExport, datev);

    // ---- Abschluss ------------------------------------------------------
    QWizardPage* ende = seite(wz::Abschluss, this);
    auto* el = new QVBoxLayout(ende);
    auto* abschluss = new QGroupBox(QStringLiteral("Abschluss Übergabe"), ende);
    auto* abl = new QHBoxLayout(abschluss);
    BB_FIBU_OK = knopf("BB_FIBU_OK", QStringLiteral("Abschließen der Übergabe"), abschluss);
    // Stays disabled until showLogs() finds that the run allows the closing.
    BB_FIBU_OK->setEnabled(false);
    MEMO_Abschluss = new QPlainTextEdit(wz::abschlussText(), abschluss);
    MEMO_Abschluss->setObjectName(QStringLiteral("MEMO_Abschluss"));
    MEMO_Abschluss->setReadOnly(true);
    abl->addWidget(BB_FIBU_OK, 0, Qt::AlignTop);
    abl->addWidget(MEMO_Abschluss, 1);
    el->addWidget(abschluss);
    auto* mail = new QGroupBox(QStringLiteral("Schnittstellen per Mail versenden"), ende);
    auto* ml = new QHBoxLayout(mail);
    BB_Mail = knopf("BB_Mail", QStringLiteral("Mail - Versand"), mail);
    ml->addWidget(BB_Mail, 0, Qt::AlignTop);
    ml->addWidget(new QLabel(wz::mailText(), mail), 1);
    el->addWidget(mail);
    el->addStretch(1);
    setPage(wz::Abschluss, ende);
    setStartId(wz::Parameter);

    connect(BB_Aufbereiten, &QPushButton::clicked, this, &Tfrm_Fibu::BB_AufbereitenClick);
    connect(BB_Starten, &QPushButton::clicked, this, &Tfrm_Fibu::BB_StartenClick);
    connect(BB_GDI, &QPushButton::clicked, this, &Tfrm_Fibu::BB_GDIClick);
    connect(SB_EXPORT_POLEN, &QPushButton::clicked, this, &Tfrm_Fibu::SB_EXPORT_POLENClick);
    connect(SB_EXPORT_ROM, &QPushButton::clicked, this, &Tfrm_Fibu::SB_EXPORT_ROMClick);
    connect(BB_FIBU_OK, &QPushButton::clicked, this, &Tfrm_Fibu::BB_FIBU_OKClick);
    connect(BB_Mail, &QPushButton::clicked, this, &Tfrm_Fibu::BB_MailClick);
    connect(BB_SSLesen, &QPushButton::clicked, this, &Tfrm_Fibu::BB_SSLesenClick);
    connect(BB_ProtSave, &QPushButton::clicked, this, &Tfrm_Fibu::BB_ProtSaveClick);
    // The hook takes single lines, so the memo's text is split at its line breaks. Without a hook
    // the button does nothing.
    connect(BB_ProtDrucken, &QPushButton::clicked, this, [this] {
        kh::runTagged(QStringLiteral("FIBU-(122) "), [&] {
            if (m_hooks.textDruck)
                m_hooks.textDruck(QStringLiteral("Übergabeprotokoll"), ProtokollMemo->toPlainText().split(QLatin1Char('\n')));
        });
    });
    connect(BB_SSDrucken, &QPushButton::clicked, this, [this] {
        kh::runTagged(QStringLiteral("FIBU-(104) "), [&] {
            if (m_hooks.textDruck)
                m_hooks.textDruck(QStringLiteral("GDIFIBU2.STD"), GDIMemo->toPlainText().split(QLatin1Char('\n')));
        });
    });
    // Needs m_fibu as well as the hook, so there are no results to look at before activation.
    connect(BB_Ergebnisse, &QPushButton::clicked, this, [this] {
        kh::runTagged(QStringLiteral("FIBU-(108) "), [&] {
            if (m_hooks.ergebnisse && m_fibu)
                m_hooks.ergebnisse(*m_fibu);
        });
    });
}

// Puts the export window into the page prepared by build() and adds the check button to it. Runs
// from the constructor after restore().
void Tfrm_Fibu::datevSeite()
{
    // Built once the program goes on: the export window's settings file
    // KHDatev.ini is made when it is missing.
    QWizardPage* seite = page(wz::DatevExport);
    Datev = new kh::fibu::TfrmMain(m_dm.ProgrammVerzeichnis, QString(), &m_dm.DB(), seite);
    // Passes a function and not a path, so the export window gets the directory as the edit has it
    // at the moment of asking.
    Datev->alsSeite([this] { return ausgabeVerzeichnis(); });
    seite->layout()->addWidget(Datev);
    Button1 = knopf("Button1", QStringLiteral("Check DATEV-Dateien"), Datev);
    Datev->buttonRow->addWidget(Button1);
    // Drops the layout's cached size; otherwise the width below could be taken without the new
    // button.
    Datev->pnLeft->layout()->invalidate();
    Datev->pnLeft->setFixedWidth(Datev->pnLeft->layout()->sizeHint().width());
    connect(Button1, &QPushButton::clicked, this, &Tfrm_Fibu::Button1Click);
    // These widgets were made after the constructor's round, so Enter would not move on in them
    // without this.
    for (QWidget* w : Datev->findChildren<QWidget*>())
        w->installEventFilter(this);
}

// After a success further calls return true at once, without a second notice or login. After a
// failure the run and m_fibu are dropped, run first, so the step buttons stay without effect.
bool Tfrm_Fibu::FormActivate()
{
    if (m_activated)
        return true;
    bool ok = false;
    kh::runTagged(QStringLiteral("FIBU-(12) "), [&] { ok = activate(); });
    if (!ok) {
        m_run.reset();
        m_fibu.reset();
    }
    return ok;
}

// Shows the backup notice before anything else, then lets m_start check login and right, and only
// then creates the objects that work on the database. A refusal leaves nothing behind that needs
// closing.
bool Tfrm_Fibu::activate()
{
    if (m_hooks.notice)
        m_hooks.notice(QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!"));
    if (!m_start.Aktivieren(MenuEntry, m_hooks.login))
        return false;
    // Set here and not at the end, so that FormClose() closes the database even if one of the next
    // steps fails.
    m_activated = true;
    m_fibu = std::make_unique<kh::fibu::TDMFIBU>(m_dm.DB());
    m_run = kh::fibu::handoverRun(m_dm, *m_fibu, kh::fibu::HandoverProgram::Khfibu);
    ST_DB->setText(m_dm.DatenVerzeichnis);
    const QString st = m_dm.Parameter.stOptionen;
    // Option 17 can only check the box; when it is off, the box keeps its remembered state.
    if (kh::optionOn(st, 17))
        boxes.value(QStringLiteral("CB_NurNichtEO"))->setChecked(true);
    m_fibu->NurNichtEO = kh::optionOn(st, 17);
    int land = 0;
    for (int i = 0; i < 5; ++i)
        if (RG_Area[i]->isChecked())
            land = i;
    // Called directly because no click has happened yet. It comes after m_fibu is created, since
    // the Romanian parameters are loaded with it.
    RG_AreaClick(land);
    for (const char* k : {"CB_WE", "CB_WA", "CB_Za"}) {
        QCheckBox* cb = boxes.value(QString::fromLatin1(k));
        // QLatin1String makes this a comparison of the text and not of the pointers. The "all" box
        // of a kind is shown only while the kind itself is checked.
        const QString all = k == QLatin1String("CB_WE") ? QStringLiteral("CB_WEAlles")
                          : k == QLatin1String("CB_WA") ? QStringLiteral("cb_WAAlles")
                                                        : QStringLiteral("cb_ZAAlles");
        boxes.value(all)->setVisible(cb->isChecked());
    }
    // The output directory as the steps will take it. The help is the
    // system's help set (TDM_DB's HilfeDatei), as in every program.
    m_lastDir = ausgabeVerzeichnis();
    return true;
}

// Asks isHidden() and not isVisible(): the steps are started from the second page, where
// everything on the first is invisible. isHidden() is true only if the panel itself was hidden, as
// for Romania.
kh::fibu::HandoverSettings Tfrm_Fibu::settings() const
{
    return controls.settings(!Pn_ZA->isHidden(),
                             kh::optionOn(m_dm.Parameter.stOptionen, 5), ausgabeVerzeichnis());
}

// The result ends in a slash, so file names can be appended directly. A blank edit gives the
// program directory.
QString Tfrm_Fibu::ausgabeVerzeichnis() const
{
    return wz::ausgabeVerzeichnis(DirEdit_FIBU->text(), m_dm.ProgrammVerzeichnis);
}

// Checks that the directory exists but does not create it. It also notes it in m_lastDir, from
// which BB_SSLesenClick() reads even if the edit is changed after the step.
bool Tfrm_Fibu::verzeichnisDa()
{
    m_lastDir = ausgabeVerzeichnis();
    if (QFileInfo(m_lastDir).isDir())
        return true;
    kh::showInformation(QStringLiteral("FIBU-Ausgabeverzeichnis nicht vorhanden !"));
    return false;
}

// Brings everything that depends on the country into line; land must be 0 to 4, as it is used as
// an array index. For 2 the Romanian flag and export button appear, the payments panel goes, so
// settings() reports it as hidden, and the buttons for reading and saving parameters are shown.
void Tfrm_Fibu::RG_AreaClick(int land)
{
    kh::runTagged(QStringLiteral("FIBU-(20) "), [&] {
        RG_Area[land]->setChecked(true);
        for (int i = 0; i < 5; ++i)
            IMG_Land[i]->setVisible(i == land);
        NB_LAND->setCurrentIndex(land);
        Pn_ZA->setVisible(land != 2);
        setWindowTitle(kh::fibu::landCaption(land));
        SB_RO_LESEN->setVisible(land == 2);
        SB_RO_SAVE->setVisible(land == 2);
        // Passes a null pointer as long as activation has not created m_fibu.
        if (land == 2)
            logs.romParameter(m_fibu.get(), m_dm.ProgrammVerzeichnis);
    });
}

// Fills the log tabs from the run and lets the run decide whether the closing is possible now.
void Tfrm_Fibu::showLogs()
{
    if (!m_run)
        return;
    logs.show(*m_run);
    BB_FIBU_OK->setEnabled(m_run->abschlussMoeglich());
}

// The common frame of the steps: nothing without a run, then the step under the progress display,
// then fresh logs. The callers' lambdas hold their settings by reference, so the step must be
// finished before this returns.
template <class F>
void Tfrm_Fibu::schritt(F&& f)
{
    if (!m_run)
        return;
    kh::fibu::underProgress(*m_run, QString(), std::forward<F>(f));
    showLogs();
}

void Tfrm_Fibu::BB_AufbereitenClick()
{
    if (!m_run || !verzeichnisDa())
        return;
    // Taken once before the start, so the step works with one fixed set of values.
    kh::fibu::HandoverSettings s = settings();
    PC_Logs->setCurrentIndex(0);
    schritt([&] { m_run->Aufbereiten(s); });
}

void Tfrm_Fibu::BB_StartenClick()
{
    if (!m_run || !verzeichnisDa())
        return;
    kh::fibu::HandoverSettings s = settings();
    schritt([&] {
        // Moves to the second tab only when the run reports success; otherwise the current tab
        // stays in front.
        if (m_run->Starten(s))
            PC_Logs->setCurrentIndex(1);
    });
}

void Tfrm_Fibu::BB_GDIClick()
{
    if (!m_run || !verzeichnisDa())
        return;
    kh::fibu::HandoverSettings s = settings();
    PC_Logs->setCurrentIndex(0);
    // Unlike the other steps this one also gets the log directory.
    schritt([&] { m_run->Deutschland(s, m_dm.LogVerzeichnis); });
}

void Tfrm_Fibu::SB_EXPORT_POLENClick()
{
    if (!m_run || !verzeichnisDa())
        return;
    kh::fibu::HandoverSettings s = settings();
    schritt([&] { m_run->ExportPolen(s); });
}

void Tfrm_Fibu::SB_EXPORT_ROMClick()
{
    if (!m_run || !verzeichnisDa())
        return;
    kh::fibu::HandoverSettings s = settings();
    schritt([&] { m_run->ExportRumaenien(s); });
}

// Needs neither directory nor settings, as it closes what the run already holds. showLogs() then
// sets the button again by what the run still allows.
void Tfrm_Fibu::BB_FIBU_OKClick()
{
    schritt([&] { m_run->Abschliessen(); });
}

void Tfrm_Fibu::Button1Click()
{
    kh::runTagged(QStringLiteral("FIBU-(400) "), [&] {
        // Read at each click, so a changed entry in KHFIBU.INI counts without a restart.
        const QString file = wz::pruefProgramm(controls.storage.path(), m_dm.ProgrammVerzeichnis);
        const auto exec = m_hooks.execAndWait ? m_hooks.execAndWait
                                              : [](const QString& p, const QStringList& a) { return kh::dwExecAndWait(p, a); };
        // False stands both for a program that is not there and for one that could not be started,
        // so the one message serves both cases.
        if (!wz::pruefProgrammStarten(file, exec))
            kh::showError(QString::fromUtf8(wz::PruefProgrammFehlt));
    });
}

void Tfrm_Fibu::BB_MailClick()
{
    kh::runTagged(QString(), [&] {
        // The order is subject, directory, text and file mask; the last one selects all files.
        if (m_hooks.mail)
            m_hooks.mail(QStringLiteral("DATEV-Dateien über Outlook"), DirEdit_FIBU->text(),
                         QStringLiteral("FIBU - Übergabe"), QStringLiteral("*.*"));
    });
}

// Shows the interface file of the last directory used. If it cannot be opened, the memo and the
// current tab stay as they are.
void Tfrm_Fibu::BB_SSLesenClick()
{
    kh::runTagged(QStringLiteral("FIBU-(124) "), [&] {
        QFile f((m_lastDir.isEmpty() ? ausgabeVerzeichnis() : m_lastDir) + QStringLiteral("GDIFIBU2.STD"));
        if (!f.open(QIODevice::ReadOnly))
            return;
        // The file holds ANSI bytes, so reading it as UTF-8 would spoil the umlauts.
        GDIMemo->setPlainText(kh::fromAnsi(f.readAll()));
        PC_Logs->setCurrentIndex(2);
    });
}

void Tfrm_Fibu::BB_ProtSaveClick()
{
    // A missing hook and a cancelled dialog both give an empty name, and nothing is written.
    const QString name = m_hooks.speichernUnter ? m_hooks.speichernUnter() : QString();
    if (name.isEmpty())
        return;
    kh::runTagged(QStringLiteral("FIBU-(120) "), [&] { kh::fibu::protokollSpeichern(name, ProtokollMemo->toPlainText()); });
}

// Registers the procedures before the window exists, so they are there for its first call. The
// caller owns the window and still has to call FormActivate().
std::unique_ptr<Tfrm_Fibu> createFibuWindow(TDM_DB& dm, const QStringList& arguments, FibuWindowHooks hooks)
{
    kh::fibu::registerFibuProcedures(kh::db::ProcedureRegistry::global());
    kh::registerProtocolProcedures(kh::db::ProcedureRegistry::global());
    return std::make_unique<Tfrm_Fibu>(dm, arguments, std::move(hooks));
}

// Fills the hooks with the real dialogs and programs. The login hook is not set here. The help
// hook keeps a reference to dm, so dm must outlive the hooks.
FibuWindowHooks programHooks(TDM_DB& dm)
{
    FibuWindowHooks h;
    h.notice = [](const QString& text) { kh::ShowHinweis(text); };
    // Takes HilfeDatei from dm at each call, so a help file set later is used too.
    h.hilfe = [&dm](int context) { kh::helpViewer().DisplayHelpByContext(context, dm.HilfeDatei); };
    h.speichernUnter = [] {
        return QFileDialog::getSaveFileName(nullptr, QString(), QString(), QStringLiteral("Textdatei (*.TXT)"));
    };
    h.verzeichnisWahl = [](const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(nullptr, caption, start);
    };
    // The title is dropped, because the print window takes only the lines.
    h.textDruck = [](const QString&, const QStringList& lines) { kh::fibu::ZeigeTextDruck(lines); };
    // exec() returns only when the viewer is closed, so the reference to the window's TDMFIBU is
    // needed no longer than this call.
    h.ergebnisse = [](kh::fibu::TDMFIBU& fibu) {
        kh::fibu::TFrm_GDITemp viewer(fibu);
        viewer.exec();
    };
    h.execAndWait = [](const QString& path, const QStringList& args) { return kh::dwExecAndWait(path, args); };
    h.mail = [](const QString& subject, const QString& dir, const QString& body, const QString& mask) {
        kh::MailVersenden(subject, dir, QString(), QString(), body, mask);
    };
    return h;
}

} // namespace kh::khfibu
