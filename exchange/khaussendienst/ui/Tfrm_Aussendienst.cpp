/*
 * Runs the window through which a head office and its field representatives exchange master data,
 * documents and payments as files in an import and an export directory. The constructor builds
 * both sides' pages and shows the one the system switch asks for; Aktivieren() then logs in,
 * creates the payment module and opens the document view. The filter button changes m_selection,
 * and the view, the marking and the export all work from that one selection. Messages go through
 * Protokoll() to one of two logs, 0 for the head office page and 1 for the field page.
 */
#include "exchange/khaussendienst/ui/Tfrm_Aussendienst.h"

#include "exchange/khaussendienst/ui/AussendienstSpalten.h"

#include "exchange/khaussendienst/rules/AussendienstExport.h"
#include "exchange/khaussendienst/rules/AussendienstImport.h"

#include "exchange/common/ExchangeProtocol.h"
#include "exchange/common/ui/DocumentBrowser.h"
#include "exchange/common/ui/DocumentFilterToggle.h"
#include "exchange/common/ui/DocumentImportPane.h"
#include "exchange/common/ui/ExchangeProtocolPane.h"
#include "exchange/common/ui/ExchangeWindowStart.h"
#include "exchange/common/ui/ExchangeWindowWidgets.h"

#include "documentflow/TDMOP.h"
#include "masterdata/TDMSTAMM.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/db/Connection.h"
#include "core/db/Table.h"
#include "core/ui/DBGrid.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kh::khaussendienst {

namespace {

// Goes both to the directory rows in build() and to the greeting in Aktivieren().
const QString kNotice = QStringLiteral(
    "Beachten Sie bitte, dass der Aussendienst nur über das\r\nEXPORT- und IMPORT-Verzeichnis funktioniert !\r\n"
    "Das Speichern auf lokalen Verzeichnissen ist nicht möglich !\r\n\r\nFür den Versand können die Dateien normal "
    "kopiert werden.");

// The grid is created without a parent; the layout that the caller adds it to gives it one, and
// with it an owner.
QTableWidget* readOnlyGrid()
{
    auto* t = new QTableWidget;
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

QLabel* hinweisText(const QString& text)
{
    // The texts are written with CR LF line ends; the label gets plain LF, so no carriage return
    // reaches the display. The replacement works on a copy, as the argument is const.
    auto* l = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    l->setWordWrap(true);
    return l;
}

} // namespace

// Builds the widgets first, because the start sequence and the settings below write into them.
// When startExchangeWindow() says no, the lambda ends early: neither page is chosen, the
// directories stay unset and m_created is not set here. There is no login yet, that is left to
// Aktivieren(). The destructor still uses dm, so dm must outlive the window.
Tfrm_Aussendienst::Tfrm_Aussendienst(TDM_DB& dm, QStringList arguments, AussendienstHooks hooks, QWidget* parent)
    : TFrm_Standard(parent), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments))
{
    setObjectName(QStringLiteral("frm_Aussendienst"));
    setWindowTitle(QStringLiteral("Aussendienstsyncronisation KISTENHOF"));
    DesignWidth = 860;
    DesignHeight = 660;
    build();
    kh::exchange::addStatusPanels(*SB1);
    kh::runTagged(QStringLiteral("AUSSENDIENST-(2) "), [&] {
        if (!kh::exchange::startExchangeWindow(*this, m_start, m_hooks, *SB1, m_dm))
            return;
        // The INI file has to be read before the switch and the two directories below are taken
        // from m_dm; otherwise the page and the paths would come from older values.
        m_dm.LesenKHINIFile();
        m_aussendienst = m_dm.SystemSchalter.aussendienst;
        // Just one side is usable per installation. With the switch on, TS_2 is enabled and shown
        // and TS_1 is disabled; with it off, the other way round. As the tab bar is hidden, this
        // choice is the user's only way to a page.
        TS_1->setEnabled(!m_aussendienst);
        TS_2->setEnabled(m_aussendienst);
        PC1->setCurrentWidget(m_aussendienst ? TS_2 : TS_1);
        DE_IMPORT->setText(QDir::toNativeSeparators(m_dm.ImportVerzeichnis));
        DE_EXPORT->setText(QDir::toNativeSeparators(m_dm.ExportVerzeichnis));
        m_created = true;
    });
}

// Lets go of the files, the document view and the payment module before the datasets and the
// database they work on are closed. The database is closed only if Aktivieren() got past the
// login. The whole runs inside runIgnoringErrors(), since an exception that leaves a destructor
// ends the program.
Tfrm_Aussendienst::~Tfrm_Aussendienst()
{
    kh::runIgnoringErrors([&] {
        m_importFiles->release();
        m_belege->close();
        m_op.reset();
        if (m_activated) {
            m_dm.CloseAllADSDatasets();
            m_dm.CloseDatenbank();
        }
    });
}

// Creates all widgets, then connects them, then creates the three helpers that work on them. That
// order matters: the connections and helpers use the widget pointers, so a new control has to be
// created above the code that binds it.
void Tfrm_Aussendienst::build()
{
    auto* layout = new QVBoxLayout(Client);
    Lb_Main = new QLabel(QStringLiteral("Aussendienstmodul KISTENHOF"));
    layout->addWidget(Lb_Main);
    QGridLayout* dirs = kh::exchange::directoryRows(*this, DE_IMPORT, DE_EXPORT, kNotice, m_hooks);
    SpeedButton3 = new QPushButton(QStringLiteral("Mailen"));
    SpeedButton3->setToolTip(QStringLiteral("Übergabe der Exportdateien an Outlook"));
    dirs->addWidget(SpeedButton3, 0, 3, 2, 1);
    layout->addLayout(dirs);

    PC1 = new QTabWidget;
    // The outer pages are switched by code alone, so their tabs are hidden and get empty titles.
    PC1->tabBar()->hide();
    layout->addWidget(PC1, 3);

    // Head office.
    TS_1 = new QWidget;
    auto* l1 = new QVBoxLayout(TS_1);
    pgcZentrale = new QTabWidget;
    l1->addWidget(pgcZentrale);
    TS_ZentraleExport = new QWidget;
    auto* ze = new QHBoxLayout(TS_ZentraleExport);
    auto* gStamm = new QGroupBox(QStringLiteral("Stammdaten importieren"));
    auto* gs = new QVBoxLayout(gStamm);
    gs->addWidget(hinweisText(QStringLiteral(
        "1. Kopieren sie die Import Dateien des Aussendienstes in den von ihnen angegebenen Import Ordner (siehe "
        "Einstellungen).\r\n - Hauptartikel.adt\r\n - Kunden.adt\r\n - Lieferadressen.adt\r\n - Pfandart.adt\r\n\r\n2. "
        "Importieren sie die Stammdaten.\r\n\r\n\r\n\r\n3. Kontrollieren sie das Protokoll.")));
    btnImpStammdaten = new QPushButton(QStringLiteral("Stammdaten einlesen"));
    gs->addWidget(btnImpStammdaten);
    ze->addWidget(gStamm);
    auto* gZahl = new QGroupBox(QStringLiteral("Zahlungen exportieren"));
    auto* gz = new QVBoxLayout(gZahl);
    gz->addWidget(hinweisText(QStringLiteral(
        "1. Wählen Sie den Mitarbeiter aus für den die Zahlungen exportiert werden sollen.\r\n\r\n\r\n\r\n2. Exportieren Sie "
        "die Zahlungen.\r\n\r\n\r\n\r\n3. Senden Sie die Exportdatei dem Mitarbeiter zu damit er Sie einlesen kann.")));
    DBLC_ZahlungExportMitarbeiter = new QComboBox;
    gz->addWidget(DBLC_ZahlungExportMitarbeiter);
    auto* zb = new QHBoxLayout;
    SB_ZahlExport = new QPushButton(QStringLiteral("Zahlungen anzeigen"));
    btnExportZahlungen = new QPushButton(QStringLiteral("Zahlungen exportieren"));
    zb->addWidget(SB_ZahlExport);
    zb->addWidget(btnExportZahlungen);
    gz->addLayout(zb);
    DBGU_ZAHLUNGEN = readOnlyGrid();
    gz->addWidget(DBGU_ZAHLUNGEN);
    ze->addWidget(gZahl, 1);
    pgcZentrale->addTab(TS_ZentraleExport, QStringLiteral("1. Stammdaten Import / Zahlungen Export"));
    TS_ZentraleImportBelege = new QWidget;
    auto* zi = new QVBoxLayout(TS_ZentraleImportBelege);
    zi->addLayout(kh::exchange::importButtonRow(SB_IMPopen, SB_ImpClose, SB_IMPTest, SB_IMPLesen, SB_IMPerase, SB_SATZERASE, CB_IMP_ERA));
    DBGrid3 = readOnlyGrid();
    DBGrid4 = readOnlyGrid();
    zi->addWidget(DBGrid3);
    zi->addWidget(DBGrid4);
    pgcZentrale->addTab(TS_ZentraleImportBelege, QStringLiteral("2. Bewegungsdaten importieren"));
    PC1->addTab(TS_1, QString());

    // Field representative.
    TS_2 = new QWidget;
    auto* l2 = new QVBoxLayout(TS_2);
    pgcAussendienst = new QTabWidget;
    l2->addWidget(pgcAussendienst);
    TS_AussendienstExport = new QWidget;
    auto* ae = new QVBoxLayout(TS_AussendienstExport);
    cb_aLLE = new QCheckBox(QStringLiteral("Alle noch nicht exportierten Belege"));
    PageControl1 = kh::exchange::selectionPages(Ed_vonBeleg, Ed_bisBeleg, Lb_belege, SB_LBADD, SB_LBDEL, SB_LBERASE, cb_aLLE);
    ae->addWidget(PageControl1);
    auto* eb = new QHBoxLayout;
    CB_Stammdaten = new QCheckBox(QStringLiteral("Stammdaten mit exportieren"));
    CB_Stammdaten->setChecked(true);
    bt_Filter = new QPushButton(QStringLiteral("1.Belegfilter setzen"));
    bt_Filter->setStyleSheet(QStringLiteral("color: red"));
    SB_EXPOpen = new QPushButton(QStringLiteral("2.Stammdaten/Belege exportieren"));
    sb_ok = new QPushButton(QStringLiteral("3.Belege als erledigt kennzeichnen"));
    CB_EXP_ERA = new QCheckBox(QStringLiteral("Protokoll vorher löschen"));
    Lb_Satz = new QLabel;
    // The list type is spelled out because the widgets are of different classes and the compiler
    // could not deduce a common one; the loop over the buttons further down needs no such help.
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Stammdaten, bt_Filter, SB_EXPOpen, sb_ok, CB_EXP_ERA, Lb_Satz})
        eb->addWidget(w);
    ae->addLayout(eb);
    kh::exchange::documentGrids(CDBG_Beleg, DBGrid2);
    ae->addWidget(CDBG_Beleg, 2);
    ae->addWidget(DBGrid2, 1);
    pgcAussendienst->addTab(TS_AussendienstExport, QStringLiteral("1. Belege exportieren"));
    TS_AussendienstImportZahlungen = new QWidget;
    auto* az = new QVBoxLayout(TS_AussendienstImportZahlungen);
    az->addWidget(hinweisText(QStringLiteral(
        "1. Kopieren sie die Import Dateien der Zentrale  in den von ihnen angegebenen Import Ordner (siehe "
        "Einstellungen).\r\n - Zahlungen.adt\r\n\r\n2. Importieren sie die Zahlungen.\r\nSollten Zahlungen schon "
        "vorhanden sein werden sie gefragt ob die Zahlung trotzdem importiert werden soll. Dies kann gewollt sein wenn z. "
        "B. zu einer Rechnung 2 Zahlungen mit den gleichen Werten (Datum, Betrag) gefunden werden.\r\n\r\n3. Kontrollieren "
        "sie das Protokoll.")));
    auto* zz = new QHBoxLayout;
    SB_ImpZahlungen = new QPushButton(QStringLiteral("1. Importdatei Zahlungen öffnen"));
    btnAussendienstImportZahlungen = new QPushButton(QStringLiteral("2. Zahlungen einlesen"));
    SB_ZAErase = new QPushButton(QStringLiteral("3. Importdatei löschen"));
    DBN_ZahlungLoeschen = new QPushButton(QStringLiteral("-"));
    DBN_ZahlungLoeschen->setToolTip(QStringLiteral("Datensatz löschen"));
    for (QPushButton* b : {SB_ImpZahlungen, btnAussendienstImportZahlungen, SB_ZAErase, DBN_ZahlungLoeschen})
        zz->addWidget(b);
    az->addLayout(zz);
    DBG_ImpZahlungen = readOnlyGrid();
    az->addWidget(DBG_ImpZahlungen);
    pgcAussendienst->addTab(TS_AussendienstImportZahlungen, QStringLiteral("2. Zahlungen importieren"));
    PC1->addTab(TS_2, QString());

    // The log of the page in view, with its buttons.
    auto* pb = new QHBoxLayout;
    SB_PRLaden = new QPushButton(QStringLiteral("Protokoll laden"));
    SB_PRerase = new QPushButton(QStringLiteral("Protokoll löschen"));
    SB_PRSave = new QPushButton(QStringLiteral("Protokoll  speichern"));
    for (QPushButton* b : {SB_PRLaden, SB_PRerase, SB_PRSave})
        pb->addWidget(b);
    layout->addLayout(pb);
    Protokolle = new QStackedWidget;
    RE_PROTOKOLL_IMP = new QPlainTextEdit;
    RE_Protokoll_EXP = new QPlainTextEdit;
    // The order fixes the log numbers: the import log becomes page 0 and the export log page 1,
    // matching TS_1 and TS_2 in PC1. Swapping either pair would show the wrong log beside a page.
    for (QPlainTextEdit* e : {RE_PROTOKOLL_IMP, RE_Protokoll_EXP}) {
        e->setReadOnly(true);
        Protokolle->addWidget(e);
    }
    layout->addWidget(Protokolle, 1);
    // Keeps the log in step with the page. Both widgets already stand at index 0 here, so they
    // agree even when the constructor stays on TS_1 and no change is signalled.
    connect(PC1, &QTabWidget::currentChanged, Protokolle, &QStackedWidget::setCurrentIndex);

    // Wraps each handler in a lambda that drops the checked flag of clicked(), so that the
    // handlers can do without parameters. With this as context object, the connection ends
    // together with the window.
    const auto bind = [this](QPushButton* b, void (Tfrm_Aussendienst::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    bind(SpeedButton3, &Tfrm_Aussendienst::SpeedButton3Click);
    bind(btnImpStammdaten, &Tfrm_Aussendienst::btnImpStammdatenClick);
    bind(SB_ZahlExport, &Tfrm_Aussendienst::SB_ZahlExportClick);
    bind(btnExportZahlungen, &Tfrm_Aussendienst::btnExportZahlungenClick);
    bind(SB_IMPopen, &Tfrm_Aussendienst::SB_IMPopenClick);
    bind(SB_ImpClose, &Tfrm_Aussendienst::SB_ImpCloseClick);
    bind(SB_IMPTest, &Tfrm_Aussendienst::SB_IMPTestClick);
    bind(SB_IMPLesen, &Tfrm_Aussendienst::SB_IMPLesenClick);
    bind(SB_IMPerase, &Tfrm_Aussendienst::SB_IMPeraseClick);
    bind(SB_SATZERASE, &Tfrm_Aussendienst::SB_SATZERASEClick);
    bind(bt_Filter, &Tfrm_Aussendienst::bt_FilterClick);
    bind(SB_EXPOpen, &Tfrm_Aussendienst::SB_EXPOpenClick);
    bind(sb_ok, &Tfrm_Aussendienst::sb_okClick);
    bind(SB_LBADD, &Tfrm_Aussendienst::SB_LBADDClick);
    bind(SB_LBDEL, &Tfrm_Aussendienst::SB_LBDELClick);
    bind(SB_LBERASE, &Tfrm_Aussendienst::SB_LBERASEClick);
    bind(SB_ImpZahlungen, &Tfrm_Aussendienst::SB_ImpZahlungenClick);
    bind(btnAussendienstImportZahlungen, &Tfrm_Aussendienst::btnAussendienstImportZahlungenClick);
    bind(SB_ZAErase, &Tfrm_Aussendienst::SB_ZAEraseClick);
    bind(DBN_ZahlungLoeschen, &Tfrm_Aussendienst::DBN_ZahlungLoeschenClick);
    bind(SB_PRLaden, &Tfrm_Aussendienst::SB_PRLadenClick);
    bind(SB_PRSave, &Tfrm_Aussendienst::SB_PRSaveClick);
    bind(SB_PRerase, &Tfrm_Aussendienst::SB_PReraseClick);
    connect(cb_aLLE, &QCheckBox::clicked, this, [this] { cb_aLLEClick(); });
    // Connected after both pages were added, because adding the first page to a tab widget already
    // signals a change; the handler would otherwise run in the middle of build().
    connect(pgcAussendienst, &QTabWidget::currentChanged, this, [this] { pgcAussendienstChange(); });
    // A double click on a document does the same as the add button: it puts the current document
    // on the list.
    connect(CDBG_Beleg, &QAbstractItemView::doubleClicked, this, [this] { SB_LBADDClick(); });
    // From here on events of the grid reach eventFilter(), although m_belege is created only
    // further down; hence the null check there.
    CDBG_Beleg->installEventFilter(this);
    cb_aLLE->setChecked(true);
    // setChecked() does not emit clicked(), so the handler is called by hand to clear and lock the
    // range edits to match the ticked box.
    cb_aLLEClick();

    m_belege = std::make_unique<kh::exchange::DocumentBrowser>(m_dm, kRichtung, kArt, *CDBG_Beleg, *DBGrid2);
    m_protokolle = std::make_unique<kh::exchange::ExchangeProtocolPane>(
        m_dm, *RE_PROTOKOLL_IMP, *RE_Protokoll_EXP, kh::exchange::ExchangeProtocolPane::Style{.lineByLine = true, .stampPrefix = QStringLiteral(" ")});
    // Takes *m_protokolle, so the log pane must be created before this one. The two display
    // functions fill the upper grid with the documents and the lower one with the lines of one
    // document.
    m_importFiles = std::make_unique<kh::exchange::DocumentImportPane>(
        kh::exchange::DocumentImportPane::Buttons{SB_IMPopen, SB_ImpClose, SB_IMPTest, SB_IMPLesen, SB_IMPerase, SB_SATZERASE},
        *DBGrid3, *DBGrid4,
        kh::exchange::DocumentImportPane::Display{
            [](QTableWidget& t, const kh::exchange::ExchangeReader& belege) { fill(&t, recordsOf(belege.rows()), kImpBelegSpalten); },
            [](QTableWidget& t, const kh::exchange::ExchangeReader& positionen, qint64 nummer, const QString& art) {
                // A line belongs to a document only if number, direction and kind all match, since
                // the number alone may occur under several kinds. The values fill the question
                // marks from left to right: for number 4711 the query asks for BP_BELEGNUMMER =
                // 4711, then kRichtung, then art.
                fill(&t,
                     recordsOf(positionen.rows(QStringLiteral("BP_BELEGNUMMER = ? AND BP_KENNZEICHEN = ? AND BP_BELEGART = ?"),
                                               {nummer, kRichtung, art})),
                     kPosSpalten);
            }},
        *m_protokolle);
    m_importFiles->setState(false, false);
}

// Logs in and makes the window ready for work; a call after a successful login returns true at
// once and repeats nothing. The result becomes true only at the end of the lambda, so a refused
// login returns false.
bool Tfrm_Aussendienst::Aktivieren()
{
    if (m_activated)
        return true;
    bool ok = false;
    kh::runTagged(QStringLiteral("AUSSENDIENST-(4.1) "), [&] {
        if (!m_start.Aktivieren(AussendienstMenuEntry, m_hooks.login))
            return;
        // Set directly after the login and before the remaining steps, so that the destructor
        // closes the database even if one of those steps fails.
        m_activated = true;
        kh::exchange::greetExchangeWindow(m_hooks, kNotice);
        kh::PaymentModuleServices s;
        // The context is put together anew on each call, so the sales options, the user and the
        // currency factor are those of that moment and not those of the login. Both callbacks hold
        // this, which is why m_op must not outlive the window.
        s.context = [this] {
            kh::DocumentRulesContext c;
            c.vkOptionen = salesOptions();
            c.benutzer = m_start.user();
            // Without a master data module the factor keeps the default that DocumentRulesContext
            // gives it.
            if (DMSTAMM)
                c.hauswaehrungFaktor = DMSTAMM->HauswaehrungFaktor;
            return c;
        };
        s.userRecht = [this](int recht) { return m_dm.CheckUserRecht(recht); };
        m_op = std::make_unique<kh::TDMOP>(m_dm.DB(), s);
        mitarbeiterLaden();
        viewOeffnen();
        // The table can be missing or closed after viewOeffnen(), so both are checked before the
        // cursor moves to the last document.
        if (belege() && belege()->Active())
            belege()->Last();
        kh::runTagged(QStringLiteral("AUSSENDIENST-(4) "), [&] {
            m_protokolle->showFiles();
        });
        ok = true;
    });
    return ok;
}

void Tfrm_Aussendienst::closeEvent(QCloseEvent* event)
{
    TFrm_Standard::closeEvent(event);
}

QString Tfrm_Aussendienst::Zeitstempel(const QString& text)
{
    return kh::exchange::stamped(QStringLiteral(" ") + text);
}

// Undoes the native separators the constructor put into the edit: on Windows, C:\Daten\Import is
// handed on as C:/Daten/Import. Blanks around the path are dropped.
QString Tfrm_Aussendienst::importDir() const
{
    return QDir::fromNativeSeparators(DE_IMPORT->text().trimmed());
}

QString Tfrm_Aussendienst::exportDir() const
{
    return QDir::fromNativeSeparators(DE_EXPORT->text().trimmed());
}

// Queries the PARAMETER table on every call and keeps no copy, so a changed setting takes effect
// at the next use.
QString Tfrm_Aussendienst::salesOptions()
{
    return m_dm.DB().selectValue(QStringLiteral("SELECT PA_VK FROM PARAMETER")).toString();
}

void Tfrm_Aussendienst::Protokoll(int log, const QString& text)
{
    m_protokolle->append(log, text);
}

// Accepts only the path of an existing directory. A blank edit, a missing path or the path of a
// file brings up the message and returns false, so callers just return.
bool Tfrm_Aussendienst::verzeichnisOk(const QString& dir)
{
    if (dir.trimmed().isEmpty() || !QFileInfo(QDir::fromNativeSeparators(dir.trimmed())).isDir()) {
        kh::showInformation(QStringLiteral("Verzeichnis ungültig !"));
        return false;
    }
    return true;
}

// The first entry is blank and carries no data, so at first no employee is chosen. The others show
// KH_A1 and carry the trimmed KH_IND1 as item data, which is the value to read for a query, not
// the text shown.
void Tfrm_Aussendienst::mitarbeiterLaden()
{
    DBLC_ZahlungExportMitarbeiter->clear();
    DBLC_ZahlungExportMitarbeiter->addItem(QString());
    kh::db::Rows r = m_dm.DB().select(QStringLiteral("SELECT KH_IND1, KH_A1 FROM KHBASIS WHERE KH_ART = 'MA' ORDER BY KH_IND1"));
    while (r.next())
        DBLC_ZahlungExportMitarbeiter->addItem(r.value(1).toString().trimmed(), r.value(0).toString().trimmed());
}

// ---------------------------------------------------------------- invoice view

void Tfrm_Aussendienst::viewOeffnen()
{
    kh::runTagged(QStringLiteral("DBAUSSENDIENST-(10) "), [&] { m_belege->open(m_selection); });
}

kh::db::Table* Tfrm_Aussendienst::belege()
{
    return m_belege->table();
}

// Offers each event of the document grid to the browser's key search first. Returning true
// swallows the event, so the grid does not handle the same key again; everything else takes the
// normal way.
bool Tfrm_Aussendienst::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CDBG_Beleg && m_belege && m_belege->searchKey(event, m_hooks.eingabe))
        return true;
    return TFrm_Standard::eventFilter(watched, event);
}

void Tfrm_Aussendienst::CDBG_BelegSuche(const QString& text)
{
    m_belege->search(text);
}

// The answer stays false unless hasDocuments() ran to its end and said yes.
bool Tfrm_Aussendienst::DatenVorhanden()
{
    bool ok = false;
    kh::runTagged(QStringLiteral("AUSSENDIENST-(0)"), [&] { ok = m_belege->hasDocuments(); });
    return ok;
}

// Ticking the box empties and locks both ends of the number range; unticking only unlocks them, so
// the user starts with empty edits.
void Tfrm_Aussendienst::cb_aLLEClick()
{
    const bool alle = cb_aLLE->isChecked();
    for (QLineEdit* e : {Ed_vonBeleg, Ed_bisBeleg}) {
        if (alle)
            e->clear();
        e->setEnabled(!alle);
    }
}

// Sets the filter or takes it back, depending on the selection in force. The new m_selection must
// be stored before viewOeffnen(), which reads it, and the button's text and colour then follow its
// filtered flag.
void Tfrm_Aussendienst::bt_FilterClick()
{
    kh::runTagged(QStringLiteral("AUSSENDIENST-(16) "), [&] {
        if (cb_aLLE->isChecked()) {
            Ed_vonBeleg->clear();
            Ed_bisBeleg->clear();
        }
        // An empty edit leaves that end of the range open.
        const std::optional<kh::exchange::DocumentSelection> s = kh::exchange::toggledSelection(
            m_selection,
            {PageControl1->currentIndex() == 1, kh::exchange::itemTexts(*Lb_belege), Ed_vonBeleg->text(), Ed_bisBeleg->text(), true});
        // No selection came back, so the old filter, the view and the button stay as they are.
        if (!s)
            return;
        m_selection = *s;
        viewOeffnen();
        bt_Filter->setText(kh::exchange::filterButtonText(m_selection.filtered));
        bt_Filter->setStyleSheet(kh::exchange::filterColour(m_selection.filtered));
    });
}

void Tfrm_Aussendienst::SB_LBADDClick()
{
    kh::runTagged(QStringLiteral("AUSSENDIENST-(36) "), [&] { m_belege->addCurrentTo(*Lb_belege); });
}

void Tfrm_Aussendienst::SB_LBDELClick()
{
    // Deleting a list item also takes it out of its list widget. With no current item the pointer
    // is null and delete does nothing.
    kh::runTagged(QStringLiteral("AUSSENDIENST-(38) "), [&] { delete Lb_belege->currentItem(); });
}

void Tfrm_Aussendienst::SB_LBERASEClick()
{
    kh::runTagged(QStringLiteral("AUSSENDIENST-(40) "), [&] { Lb_belege->clear(); });
}

// Marks the documents of m_selection, not the row that is highlighted in the grid. Without
// documents the question is not even asked.
void Tfrm_Aussendienst::sb_okClick()
{
    if (!DatenVorhanden() || !kh::askYesNo(QStringLiteral("Mit Kennzeichnung beginnen ?")))
        return;
    kh::runTagged(QStringLiteral("AUSSENDIENST-(10) "), [&] {
        Protokoll(1, Zeitstempel(QStringLiteral("Kennzeichnung Belege")));
        kh::exchange::MarkResult r;
        {
            // The inner block ends the progress window before the result is logged; r is declared
            // outside it to survive.
            kh::AbbruchLauf lauf(QStringLiteral("Export/Import"), QStringLiteral("Belege werden gekennzeichnet"));
            r = kh::exchange::markDone(m_dm.DB(), kRichtung, kArt, m_selection, [&](int pos, int total) {
                // pos counts from 0, so the label adds one while the percentage does not: pos 3 of
                // 8 shows 4 and 37 per cent. A total of 0 gives 0 instead of a division by zero.
                // The callback returns the opposite of what Schritt() reports.
                Lb_Satz->setText(QString::number(pos + 1));
                return !lauf.Schritt(total > 0 ? 100 * pos / total : 0);
            });
        }
        Protokoll(1, QStringLiteral("Anzahl gekennzeichnet : %1").arg(r.marked));
        Protokoll(1, Zeitstempel(QStringLiteral("Ende Kennzeichnung Belege")));
    });
    // The marking changes the documents the view was opened on, so it is opened again.
    viewOeffnen();
}

// ---------------------------------------------------------------- field export

void Tfrm_Aussendienst::SB_EXPOpenClick()
{
    if (!verzeichnisOk(DE_EXPORT->text()))
        return;
    if (!kh::askYesNo(m_selection.filtered
            ? QStringLiteral("Mit Datenexport beginnen ?\r\n\r\nBeachten Sie, daß die Importtabelle immer gelöscht wird.\r\n"
                             "Sollten sich in der Importtabelle noch Daten befinden\r\nsollten diese zunächst transferiert werden !")
            : QStringLiteral("Die Belegtabelle wurde von Ihnen nicht gefiltert !\r\nDamit werden alle Belege exportiert.\r\n\r\n"
                             "Mit dem Datenexport trotzdem beginnen ?")))
        return;
    // Cleared only after the confirmation, so a user who declines keeps the old log.
    if (CB_EXP_ERA->isChecked()) {
        m_protokolle->clear(1);
    }
    kh::runTagged(QStringLiteral("AUSSENDIENST-(8) "), [&] {
        FeldExportOptionen o;
        o.stammdaten = CB_Stammdaten->isChecked();
        o.auswahl = m_selection;
        if (o.stammdaten)
            Protokoll(1, Zeitstempel(QStringLiteral("Start Export ")));
        Protokoll(1, Zeitstempel(QStringLiteral("-Export gestartet")));
        // Its destructor reopens the view and logs the end on every way out of the lambda, an
        // exception included. On a normal run that happens after the closing message was
        // confirmed, so the end line comes last in the log.
        struct Ende
        {
            Tfrm_Aussendienst* w;
            ~Ende()
            {
                w->viewOeffnen();
                w->Protokoll(1, Zeitstempel(QStringLiteral("-Export beendet")));
            }
        } ende{this};
        FeldExportErgebnis r;
        {
            // The callbacks put into o refer to lauf, which is gone after this block, while o
            // lives on; o must therefore not be used for another run further down.
            kh::AbbruchLauf lauf(QStringLiteral("Export/Import"), QStringLiteral("Start Export"));
            o.schritt = [&](const QString& text) { lauf.Text(text); };
            o.satz = [&](const QString& text) { lauf.Text(text); };
            o.weiter = [&](int pos, int total) {
                Lb_Satz->setText(QString::number(pos + 1));
                return !lauf.Schritt(total > 0 ? 100 * pos / total : 0);
            };
            r = feldExport(m_dm.DB(), exportDir(), o);
        }
        // The lines are collected in r during the run and reach the log only once the progress
        // window is closed.
        for (const QString& line : r.log)
            Protokoll(1, line);
        if (r.keineBelege)
            kh::showInformation(QStringLiteral("keine Daten für den Export vorhanden !"));
        else
            kh::showInformation(QStringLiteral("Prüfen Sie den Belegexport und kennzeichnen Sie die Belege als erledigt !"));
    });
}

// Hands the export directory and the pattern *.adt to the mail hook; with no hook set the button
// does nothing.
void Tfrm_Aussendienst::SpeedButton3Click()
{
    if (m_hooks.mail)
        m_hooks.mail(QStringLiteral("Mail an :"), QDir::fromNativeSeparators(m_dm.ExportVerzeichnis), QString(), QString(),
                     QString(), QStringLiteral("*.adt"));
}

// ---------------------------------------------------------------- protocols

void Tfrm_Aussendienst::SB_PRLadenClick()
{
    // Page TS_1 means log 0, any other page log 1, the same numbering as in the stack of logs.
    // Loading, saving and clearing all choose this way, so they act on the log in view.
    kh::runTagged(QStringLiteral("AUSSENDIENST-(24) "), [&] { m_protokolle->loadChosen(PC1->currentWidget() == TS_1 ? 0 : 1, m_hooks.oeffnen); });
}

void Tfrm_Aussendienst::SB_PRSaveClick()
{
    kh::runTagged(QStringLiteral("AUSSENDIENST-(26) "), [&] { m_protokolle->saveChosen(PC1->currentWidget() == TS_1 ? 0 : 1, m_hooks.speichern); });
}

void Tfrm_Aussendienst::SB_PReraseClick()
{
    kh::runTagged(QStringLiteral("AUSSENDIENST-(24) "), [&] { m_protokolle->clear(PC1->currentWidget() == TS_1 ? 0 : 1); });
}

// The window it returns has run its start sequence but is not logged in; the caller still has to
// call Aktivieren(), which creates the payment module and opens the view.
std::unique_ptr<Tfrm_Aussendienst> createAussendienstWindow(TDM_DB& dm, const QStringList& arguments, AussendienstHooks hooks)
{
    return std::make_unique<Tfrm_Aussendienst>(dm, arguments, std::move(hooks));
}

} // namespace kh::khaussendienst
