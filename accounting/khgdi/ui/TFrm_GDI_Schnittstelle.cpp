/*
 * Runs the window that hands goods received, goods issued and cash payments over to a bookkeeping
 * system, with variants by country. The constructor builds the controls and restores their values,
 * the first show places the window, and FormActivate() has to succeed before the handover buttons
 * do anything, because it creates m_fibu and the m_run that works on it. An export click takes a
 * snapshot of the controls through settings(), passes it to m_run under a progress display and
 * ends in showLogs(). FormClose() releases everything once, whichever way the window goes. Other
 * dialogs and programs are reached through GdiWindowHooks, which programHooks() fills.
 */
#include "accounting/khgdi/ui/TFrm_GDI_Schnittstelle.h"
#include "accounting/common/ui/TfrmMain.h"

#include "core/ui/ApplicationHint.h"

#include "accounting/common/handover/FibuProcedures.h"
#include "accounting/khgdi/rules/KhgdiSettings.h"
#include "accounting/common/ui/TFrm_GDITemp.h"
#include "accounting/common/ui/Tfrm_memoprint.h"
#include "accounting/common/ui/LandFlaggen.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/HelpContexts.h"
#include "core/base/RecordLayout.h"
#include "core/app/ProtocolProcedures.h"
#include "core/app/TDM_DB.h"
#include "core/app/ParameterValues.h"
#include "core/db/StoredProc.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/SPHTMLHelp.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/Tfrm_Passwort.h"
#include "core/ui/UiServices.h"
#include "core/mail/ui/TFrm_Mailneu.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh::khgdi {

namespace {

// On Windows " C:\FIBU " becomes "C:/FIBU/", and a path that already ends in a slash gets no
// second one.
QString withSlash(const QString& dir)
{
    QString d = QDir::fromNativeSeparators(dir.trimmed());
    // An empty directory stays empty. A slash added here would turn "no directory entered" into
    // the root of the file system.
    if (!d.isEmpty() && !d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

} // namespace

// Leaves a window that can be shown but not yet used for a handover. If m_start.Erstellen() fails,
// or something throws before the end of the tagged block, m_created stays false, and the window
// position is then neither read nor written.
TFrm_GDI_Schnittstelle::TFrm_GDI_Schnittstelle(TDM_DB& dm, QStringList arguments, GdiWindowHooks hooks, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments))
{
    setObjectName(QStringLiteral("Frm_GDI_Schnittstelle"));
    setWindowTitle(QStringLiteral("GDI_Schnittstelle"));
    setSizeGripEnabled(true);
    // The event filters and the check box lookup below need the finished controls. A control
    // created after this point would not get the filter, and Enter would not move the focus on
    // from it.
    build();
    // Enter and Shift+Enter are the window's before any control sees them.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    kh::runTagged(QStringLiteral("FIBU-(2)"), [&] {
        m_dm.LoadHelpContext(this);
        controls.storage = kh::FormStorage(QDir(m_dm.ProgrammVerzeichnis).filePath(QStringLiteral("KHFIBU.INI")),
                                    QStringLiteral("Schnittstelle"));
        // This default is set ahead of controls.restore(), so it cannot overwrite a value that the
        // restore brings back.
        boxes.value(QStringLiteral("CB_Za"))->setChecked(false);
        if (!m_start.Erstellen())
            return;
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + m_start.mandantName() + QStringLiteral(" - ")
                       + m_start.user());
        controls.restore();
        m_created = true;
    });
}

TFrm_GDI_Schnittstelle::~TFrm_GDI_Schnittstelle()
{
    FormClose();
}

// Reached from closeEvent(), done() and the destructor. One closing normally passes here more than
// once, because QDialog::closeEvent() rejects a visible dialog and so calls done(). m_closed lets
// the first call do the work and makes the later ones return.
void TFrm_GDI_Schnittstelle::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    // The handler set in FormActivate() captures this window and writes to SB1, so it must not
    // outlive the window. If another window has taken the hint over in the meantime, its handler
    // stays.
    if (kh::ApplicationHint::instance()->handlerOwner() == this)
        kh::ApplicationHint::instance()->clearHandler();
    kh::runTagged(QStringLiteral("FIBU-(6)"), [&] {
        if (m_shown && m_created)
            storePlacement();
        // The run was created with a reference to *m_fibu, so it goes first, and both go before
        // the database is closed.
        m_run.reset();
        m_fibu.reset();
        // The database is closed here only if m_start.Aktivieren() succeeded for this window.
        if (m_activated) {
            m_dm.CloseAllADSDatasets();
            m_dm.CloseDatenbank();
        }
    });
}

void TFrm_GDI_Schnittstelle::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TFrm_GDI_Schnittstelle::closeEvent(QCloseEvent* event)
{
    WMSysCommand(SysCommand::Close);
    FormClose();
    QDialog::closeEvent(event);
}

// Qt sends a show event on every show, for example after hiding. m_shown keeps the placement to
// the first one, so a window the user has moved is not put back.
void TFrm_GDI_Schnittstelle::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown)
        FormShow();
}

// Uses the stored position if there is one and it still touches a screen, otherwise centres the
// window. The steps build on each other: the size has to be final before the centre can be worked
// out.
void TFrm_GDI_Schnittstelle::FormShow()
{
    m_shown = true;
    // The size the controls need, before the window is placed.
    if (layout())
        layout()->activate();
    // Only enlarges: a window already bigger than its minimum keeps its size.
    resize(size().expandedTo(minimumSizeHint()));
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    std::optional<Placement> kept;
    if (m_created) {
        // A missing entry becomes an empty string, and placementFrom() decides whether the five
        // texts together make a usable position.
        auto text = [this](const char* property) {
            return controls.storage.readString(objectName(), QString::fromLatin1(property)).value_or(QString());
        };
        kept = placementFrom(text("Left"), text("Top"), text("Width"), text("Height"), text("WindowState"));
    }
    // A place on a screen that is no longer there would put the window out of reach.
    bool onScreen = false;
    // Any overlap is enough. With a single screen area of 1920 x 1080 starting at 0, a stored Left
    // of 1900 still touches it in the last 20 columns, while 1920 lies just outside and the window
    // gets centred.
    if (kept)
        for (QScreen* s : QGuiApplication::screens())
            onScreen = onScreen || s->availableGeometry().intersects(QRect(kept->left, kept->top, kept->width, kept->height));
    if (kept && onScreen) {
        // The normal geometry is set before maximizing, so that restoring the window later returns
        // it to this size.
        setGeometry(kept->left, kept->top, kept->width, kept->height);
        if (kept->maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    } else if (available.isValid()) {
        // For an area of 1920 x 1080 at 0,0 and a window of 800 x 600 the centres are 959,539 and
        // 399,299, so the window moves to 560,240.
        move(available.center() - rect().center());
    }
    // Set last, after the window has placed itself, so that event() can skip the first move
    // reported back for it.
    m_placementEcho = true;
}

// Writes the five entries that FormShow() reads, under the same section and key names. Changing a
// name on one side alone loses the stored position.
void TFrm_GDI_Schnittstelle::storePlacement()
{
    if (controls.storage.path().isEmpty())
        return;
    const bool maximized = isMaximized();
    // A maximized or minimized window stores its normal geometry; otherwise the next start would
    // take the full screen size for the normal one. A minimized window is stored as "Normal", so
    // it does not open minimized.
    const QRect g = (maximized || isMinimized()) ? normalGeometry() : geometry();
    // An invalid rectangle is dropped, which leaves the position stored earlier in place.
    if (!g.isValid())
        return;
    const QString form = objectName();
    controls.storage.writeString(form, QStringLiteral("Left"), QString::number(g.left()));
    controls.storage.writeString(form, QStringLiteral("Top"), QString::number(g.top()));
    controls.storage.writeString(form, QStringLiteral("Width"), QString::number(g.width()));
    controls.storage.writeString(form, QStringLiteral("Height"), QString::number(g.height()));
    controls.storage.writeString(form, QStringLiteral("WindowState"),
                          maximized ? QStringLiteral("Maximized") : QStringLiteral("Normal"));
}

// Turns Enter into a focus step: positive goes to the next control, negative to the previous one.
// Zero means the key is not handled here, and the caller passes the event on.
bool TFrm_GDI_Schnittstelle::FormKeyPress(QKeyEvent* event)
{
    const int step = enterStep(event->key(), event->modifiers());
    if (step == 0)
        return false;
    focusNextPrevChild(step > 0);
    return true;
}

// Returning true consumes the key before the control sees it, so a focused button is not clicked
// by Enter.
bool TFrm_GDI_Schnittstelle::eventFilter(QObject* watched, QEvent* event)
{
    // The memos keep Enter for their line breaks (ROM_PARA.INI is edited in one).
    if (event->type() == QEvent::KeyPress && !qobject_cast<QPlainTextEdit*>(watched)
        && FormKeyPress(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TFrm_GDI_Schnittstelle::event(QEvent* event)
{
    // Moves and resizes by the user come from the window manager.
    // The first move the window system reports answers the window's own
    // placement on opening (it may shift it by its frame); it is no move of
    // the user's.
    if (m_shown && event->spontaneous()) {
        if (event->type() == QEvent::Move) {
            const bool echo = m_placementEcho;
            m_placementEcho = false;
            if (!echo)
                WMSysCommand(SysCommand::Move);
        } else if (event->type() == QEvent::Resize) {
            WMSysCommand(SysCommand::Size);
        }
    }
    // Catches key presses that arrive at the dialog itself. It has to run before QDialog::event(),
    // whose own Enter handling would click a default button.
    if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::event(event);
}

void TFrm_GDI_Schnittstelle::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const Qt::WindowStates now = windowState();
        // Minimized is tested first because a window minimized from the maximized state carries
        // both flags. Bringing it back leaves only the maximized flag and reports Maximize;
        // Restore is reported once neither flag is left.
        if (now & Qt::WindowMinimized)
            WMSysCommand(SysCommand::Minimize);
        else if (now & Qt::WindowMaximized)
            WMSysCommand(SysCommand::Maximize);
        else if (old & (Qt::WindowMinimized | Qt::WindowMaximized))
            WMSysCommand(SysCommand::Restore);
    }
    QDialog::changeEvent(event);
}

// Shared by the move, resize, state and close handlers. A command without a text leaves the status
// bar as it is.
void TFrm_GDI_Schnittstelle::WMSysCommand(SysCommand command)
{
    const QString text = sysCommandText(command);
    if (!text.isEmpty())
        SB1->setSimpleText(text);
    if (repaintsAfter(command))
        update();
}

void TFrm_GDI_Schnittstelle::SB_HelpClick()
{
    kh::runTagged(QStringLiteral("FMA-(08)"), [&] {
        // The context is loaded again on each click and read only afterwards, so the help does not
        // depend on the load done in the constructor.
        m_dm.LoadHelpContext(this);
        if (m_hooks.hilfe)
            m_hooks.hilfe(m_dm.HilfeKontext);
    });
}

// Builds the two tabs and connects the signals. The object names matter: settings are stored under
// the window's name, and the constructor, activate() and the click handlers look up check boxes by
// the exact names given here, including their mixed case (CB_WEAlles, but cb_WAAlles).
void TFrm_GDI_Schnittstelle::build()
{
    auto* top = new QVBoxLayout(this);
    auto* head = new QWidget(this);
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("FIBU - Übergabe"), head);
    hl->addWidget(title, 1);
    // The five flags share one cell; the country choice shows one of them.
    auto* flags = new QWidget(head);
    auto* fl = new QGridLayout(flags);
    fl->setContentsMargins(0, 0, 0, 0);
    const char* flagNames[5] = {"IMG_Deutschland", "IMG_Polen", "IMG_Rumaenien", "IMG_Tuerkei", "IMG_Spanien"};
    for (int i = 0; i < 5; ++i) {
        IMG_Land[i] = new QLabel(flags);
        IMG_Land[i]->setObjectName(QString::fromLatin1(flagNames[i]));
        IMG_Land[i]->setPixmap(kh::fibu::landFlagge(i, QSize(36, 24)));
        // Germany shows first, matching the radio button checked further down. No click signal
        // fires at this point, so both have to be set by hand.
        IMG_Land[i]->setVisible(i == 0);
        fl->addWidget(IMG_Land[i], 0, 0);
    }
    hl->addWidget(flags);
    SB_Help = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QString(), head);
    SB_Help->setObjectName(QStringLiteral("SB_Help"));
    SB_Ende = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QString(), head);
    SB_Ende->setObjectName(QStringLiteral("SB_Ende"));
    for (QPushButton* b : {SB_Help, SB_Ende}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // trigger them.
        b->setAutoDefault(false);
        hl->addWidget(b);
    }
    connect(SB_Help, &QPushButton::clicked, this, &TFrm_GDI_Schnittstelle::SB_HelpClick);
    // Goes through close() and therefore closeEvent(), so the button and the window frame share
    // one way out.
    connect(SB_Ende, &QPushButton::clicked, this, &QWidget::close);
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, &TFrm_GDI_Schnittstelle::SB_HelpClick);
    addAction(help);
    top->addWidget(head);
    PC1 = new QTabWidget(this);
    PC1->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { height: 30px; }"));
    top->addWidget(PC1);

    auto box = [this](const char* name, const QString& text, bool checked, QWidget* parent) {
        return controls.box(name, text, checked, parent);
    };
    auto edit = [this](const QString& name, QWidget* parent) { return controls.edit(name, parent); };

    // ---- Parameter --------------------------------------------------------
    auto* param = new QWidget(PC1);
    auto* pl = new QVBoxLayout(param);
    pl->addWidget(new QLabel(QStringLiteral("Selektionskriterien für die Datenübergabe"), param));
    pl->addWidget(new QLabel(QStringLiteral("Verzeichnis des Schnittstelle (FIBU-Datenverzeichnis)"), param));
    DirEdit_FIBU = edit(QStringLiteral("DirEdit_FIBU"), param);
    pl->addWidget(DirEdit_FIBU);
    pl->addWidget(box("CB_NurNichtEO", QStringLiteral("Wareneingang nur nicht EO-Mitglieder"), false, param));
    pl->addWidget(box("CB_FIBUKZ", QStringLiteral("FIBU-Kennzeichen berücksichtigen ( nur bei Belegen )"), true, param));
    pl->addWidget(box("cb_sofortabschluss", QStringLiteral("Sofortiger Übergabeabschluss"), false, param));
    pl->addWidget(box("CB_DATEVEXPORT", QStringLiteral("DATEV-Übergabe intern (sonst ledgerconv)"), true, param));
    pl->addWidget(box("CB_Prot", QStringLiteral("Protokoll sofort in eine Textdatei schreiben"), false, param));
    pl->addWidget(box("CB_Personenkonten", QStringLiteral("Alle Personen-Konten übergeben"), true, param));
    QCheckBox* euro = box("CB_EUROFibu", QStringLiteral("Transaktionswährung ist EURO"), true, param);
    // Checked and disabled: the user can see this choice but not change it.
    euro->setEnabled(false);
    pl->addWidget(euro);
    QCheckBox* v6 = box("CB_ABVERSION6", QStringLiteral("Übergabe an GDI-FIBU-Version ab 6.0 und größer"), false, param);
    v6->hide();
    auto* area = new QGroupBox(QStringLiteral("Land"), param);
    area->setObjectName(QStringLiteral("RG_Area"));
    auto* al = new QHBoxLayout(area);
    const QStringList laender{QStringLiteral("Deutschland"), QStringLiteral("Polen"), QStringLiteral("Rumänien"),
                              QStringLiteral("Türkei"), QStringLiteral("Spanien")};
    for (int i = 0; i < 5; ++i) {
        RG_Area[i] = new QRadioButton(laender[i], area);
        al->addWidget(RG_Area[i]);
        // clicked() fires for user action only, not for setChecked(). RG_AreaClick() can therefore
        // check the button itself without calling itself again.
        connect(RG_Area[i], &QRadioButton::clicked, this, [this, i] { RG_AreaClick(i); });
    }
    RG_Area[0]->setChecked(true);
    pl->addWidget(area);

    // The two check box names in each panel, here CB_WE and CB_WEAlles, form the pairs that
    // activate() goes through.
    Pn_WE = controls.kindPanel({"Wareneingang", "CB_WE", "Wareneingang übergeben", "CB_WEAlles", "EK", "DE_VonDatumEK",
                                "Adresse"}, param);
    Pn_WA = controls.kindPanel({"Warenausgang", "CB_WA", "Warenausgang übergeben", "cb_WAAlles", "VK", "DE_VonDatumVK",
                                "Adresse"}, param);
    Pn_ZA = controls.kindPanel({"Zahlungen", "CB_Za", "Barzahlungen übergeben (KZ='B')", "cb_ZAAlles", "ZA",
                                "DE_VONDatumZA", "Adresse"}, param);
    for (QGroupBox* gb : {Pn_WE, Pn_WA, Pn_ZA})
        pl->addWidget(gb);
    ST_DB = new QLabel(param);
    ST_DB->setObjectName(QStringLiteral("ST_DB"));
    pl->addWidget(ST_DB);
    PC1->addTab(param, QStringLiteral("Parameter"));

    // ---- Datenaufbereitung ------------------------------------------------
    auto* run = new QWidget(PC1);
    auto* rl = new QHBoxLayout(run);
    auto* left = new QVBoxLayout;
    rl->addLayout(left);
    auto button = [this](const char* name, const QString& text, QWidget* parent) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    BB_FIBU_OK = button("BB_FIBU_OK", QStringLiteral("Abschließen der Übergabe"), run);
    // Stays disabled until showLogs() gets the run's consent, or SP_OK_Enabled is clicked.
    BB_FIBU_OK->setEnabled(false);
    BB_ToDATEV = button("BB_ToDATEV", QStringLiteral("DATEV - Export"), run);
    BB_Mail = button("BB_Mail", QStringLiteral("Mail - Versand"), run);
    BB_Return = button("BB_Return", QStringLiteral("Rücksetzen FIBU-KZ"), run);
    SP_OK_Enabled = button("SP_OK_Enabled", QString(), run);
    SP_OK_Enabled->setFlat(true);
    for (QPushButton* b : {BB_FIBU_OK, BB_ToDATEV, BB_Mail, BB_Return, SP_OK_Enabled})
        left->addWidget(b);
    // The order in which pages are added is the country number: 0 Germany, 1 Poland, 2 Romania, 3
    // Turkey, 4 Spain. RG_Area and IMG_Land use the same order, and RG_AreaClick() indexes all
    // three with one number.
    NB_LAND = new QStackedWidget(run);
    NB_LAND->setObjectName(QStringLiteral("NB_LAND"));
    BB_GDI = button("BB_GDI", QStringLiteral("Aufbereiten für \nDeutschland"), NB_LAND);
    NB_LAND->addWidget(BB_GDI);
    // Poland and Romania export their invoice lines; the pages of Turkey and
    // Spain have buttons that start nothing.
    SB_EXPORT_POLEN = button("SB_EXPORT_POLEN", QStringLiteral("Export für Polen  starten"), NB_LAND);
    SB_EXPORT_ROM = button("SB_EXPORT_ROM", QStringLiteral("Export für Romania starten"), NB_LAND);
    NB_LAND->addWidget(SB_EXPORT_POLEN);
    NB_LAND->addWidget(SB_EXPORT_ROM);
    for (const QString& e : {QStringLiteral("Export Türkei"), QStringLiteral("Export Spanien")})
        NB_LAND->addWidget(new QPushButton(e, NB_LAND));
    left->addWidget(NB_LAND);
    logs.build(run, m_dm.ProgrammVerzeichnis);
    rl->addWidget(logs.tabs, 1);
    // These members are second names for controls that logs.build() creates, so they can be taken
    // only after that call and must be taken before the connects below.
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
    PC1->addTab(run, QStringLiteral("Datenaufbereitung"));
    SB1 = new kh::StatusBar(this);
    SB1->setObjectName(QStringLiteral("SB1"));
    top->addWidget(SB1);

    connect(BB_GDI, &QPushButton::clicked, this, &TFrm_GDI_Schnittstelle::BB_GDIClick);
    connect(SB_EXPORT_POLEN, &QPushButton::clicked, this, &TFrm_GDI_Schnittstelle::SB_EXPORT_POLENClick);
    connect(SB_EXPORT_ROM, &QPushButton::clicked, this, &TFrm_GDI_Schnittstelle::SB_EXPORT_ROMClick);
    connect(BB_FIBU_OK, &QPushButton::clicked, this, &TFrm_GDI_Schnittstelle::BB_FIBU_OKClick);
    connect(BB_Return, &QPushButton::clicked, this, &TFrm_GDI_Schnittstelle::BB_ReturnClick);
    connect(BB_ToDATEV, &QPushButton::clicked, this, &TFrm_GDI_Schnittstelle::BB_ToDATEVClick);
    connect(BB_Mail, &QPushButton::clicked, this, &TFrm_GDI_Schnittstelle::BB_MailClick);
    connect(BB_SSLesen, &QPushButton::clicked, this, &TFrm_GDI_Schnittstelle::BB_SSLesenClick);
    connect(BB_ProtSave, &QPushButton::clicked, this, &TFrm_GDI_Schnittstelle::BB_ProtSaveClick);
    // Connected after both tabs were added, so building the window does not trigger the date
    // check. Page 0 holds the parameters; the check runs on leaving it.
    connect(PC1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page != 0)
            PC1Changing();
    });
    // Enables the closing button without asking the run. The next showLogs() sets it back to what
    // the run answers.
    connect(SP_OK_Enabled, &QPushButton::clicked, this, [this] { BB_FIBU_OK->setEnabled(true); });
    connect(BB_ProtDrucken, &QPushButton::clicked, this, [this] {
        if (m_hooks.textDruck)
            m_hooks.textDruck(QStringLiteral("Übergabeprotokoll"), ProtokollMemo->toPlainText().split(QLatin1Char('\n')));
    });
    connect(BB_SSDrucken, &QPushButton::clicked, this, [this] {
        if (m_hooks.textDruck)
            m_hooks.textDruck(QStringLiteral("GDIFIBU2.STD"), GDIMemo->toPlainText().split(QLatin1Char('\n')));
    });
    connect(BB_Ergebnisse, &QPushButton::clicked, this, [this] {
        // m_fibu exists only after a successful activation, so until then the click does nothing.
        if (m_hooks.ergebnisse && m_fibu)
            m_hooks.ergebnisse(*m_fibu);
    });
}

// To be called after construction; a repeated call after success returns true at once. On failure
// the half-built objects are dropped, again m_run before m_fibu, and the window stays without a
// run, which the handover buttons check for.
bool TFrm_GDI_Schnittstelle::FormActivate()
{
    if (m_activated)
        return true;
    bool ok = false;
    kh::runTagged(QStringLiteral("FIBU-(4)"), [&] { ok = activate(); });
    if (!ok) {
        m_run.reset();
        m_fibu.reset();
        return false;
    }
    // the application's hint (the control under the mouse) shows in the status bar
    kh::ApplicationHint::instance()->setHandler(this, [this] { SB1->setSimpleText(kh::ApplicationHint::instance()->Hint()); });
    return true;
}

bool TFrm_GDI_Schnittstelle::activate()
{
    if (m_hooks.notice)
        m_hooks.notice(QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!"));
    // The satellite menu entry of KHGDI in the main menu's rights list.
    constexpr int MenuEntry = 89;
    // Login and rights come first. If they are refused, no run is created and m_activated stays
    // false.
    if (!m_start.Aktivieren(MenuEntry, m_hooks.login))
        return false;
    // Set directly after the successful start and before the objects are created, so FormClose()
    // still closes the database if one of the next steps throws.
    m_activated = true;
    // Must exist before the next line, because the run is given a reference to it.
    m_fibu = std::make_unique<kh::fibu::TDMFIBU>(m_dm.DB());
    m_run = kh::fibu::handoverRun(m_dm, *m_fibu, kh::fibu::HandoverProgram::Khgdi);
    m_run->systemPasswort = m_hooks.systemPasswort;
    ST_DB->setText(m_dm.DatenVerzeichnis);
    const QString st = m_dm.Parameter.stOptionen;
    // Option 17 can tick the box but never clears it: if the option is off, the box keeps its
    // state. NurNichtEO on m_fibu follows the option both ways.
    if (kh::optionOn(st, 17))
        boxes.value(QStringLiteral("CB_NurNichtEO"))->setChecked(true);
    m_fibu->NurNichtEO = kh::optionOn(st, 17);
    // Brings title, flag, page and panels to Germany in one go.
    RG_AreaClick(0);
    for (const char* k : {"CB_WE", "CB_WA", "CB_Za"}) {
        QCheckBox* cb = boxes.value(QString::fromLatin1(k));
        // Comparing with QLatin1String compares the characters, not the addresses of the literals.
        // Each "Alles" box shows only while its kind is ticked: with CB_WA off, cb_WAAlles is
        // hidden.
        const QString all = k == QLatin1String("CB_WE") ? QStringLiteral("CB_WEAlles")
                          : k == QLatin1String("CB_WA") ? QStringLiteral("cb_WAAlles")
                                                        : QStringLiteral("cb_ZAAlles");
        boxes.value(all)->setVisible(cb->isChecked());
    }
    return true;
}

kh::fibu::HandoverSettings TFrm_GDI_Schnittstelle::settings() const
{
    // isHidden() asks whether the panel itself was hidden, as for Romania. isVisible() would not
    // do: the export buttons are on the other tab, so the panel is never visible when they are
    // clicked.
    return controls.settings(!Pn_ZA->isHidden(),
                             kh::optionOn(m_dm.Parameter.stOptionen, 5), outputDir());
}

QString TFrm_GDI_Schnittstelle::outputDir() const
{
    return withSlash(DirEdit_FIBU->text());
}

// An empty directory gives the bare file name, which Qt resolves against the working directory.
// BB_ToDATEVClick() therefore tests for an empty field separately.
QString TFrm_GDI_Schnittstelle::fibuFile(const QString& dir) const
{
    return withSlash(dir) + QStringLiteral("GDIFIBU2.STD");
}

// The number is used as an index without a check, so it must be 0 to 4.
void TFrm_GDI_Schnittstelle::RG_AreaClick(int land)
{
    RG_Area[land]->setChecked(true);
    for (int i = 0; i < 5; ++i)
        IMG_Land[i]->setVisible(i == land);
    NB_LAND->setCurrentIndex(land);
    // Shown for every country first, then hidden again for Romania. Without this line the payments
    // panel would stay hidden after switching from Romania to another country.
    Pn_ZA->setVisible(true);
    setWindowTitle(landCaption(land));
    SB_RO_LESEN->setVisible(land == 2);
    SB_RO_SAVE->setVisible(land == 2);
    if (land == 2) {
        Pn_ZA->setVisible(false);
        // Before activation m_fibu is empty and a null pointer is passed here.
        logs.romParameter(m_fibu.get(), m_dm.ProgrammVerzeichnis);
    }
}

// Ends every run, including closing and resetting, so that the logs and the state of the closing
// button always belong to the latest one.
void TFrm_GDI_Schnittstelle::showLogs()
{
    if (!m_run)
        return;
    logs.show(*m_run);
    BB_FIBU_OK->setEnabled(m_run->abschlussMoeglich());
}

void TFrm_GDI_Schnittstelle::BB_GDIClick()
{
    if (!m_run)
        return;
    kh::fibu::HandoverSettings s = settings();
    // Remembers where this run writes, so BB_SSLesenClick() still finds the file after the user
    // has edited the directory field. The other exports leave it unchanged.
    m_lastDir = s.verzeichnis;
    kh::fibu::underProgress(*m_run, QString(), [&] { m_run->Deutschland(s, m_dm.LogVerzeichnis); });
    showLogs();
}

void TFrm_GDI_Schnittstelle::SB_EXPORT_POLENClick()
{
    if (!m_run)
        return;
    kh::fibu::HandoverSettings s = settings();
    kh::fibu::underProgress(*m_run, QString(), [&] { m_run->ExportPolen(s); });
    showLogs();
}

void TFrm_GDI_Schnittstelle::SB_EXPORT_ROMClick()
{
    if (!m_run)
        return;
    kh::fibu::HandoverSettings s = settings();
    kh::fibu::underProgress(*m_run, QString(), [&] { m_run->ExportRumaenien(s); });
    showLogs();
}

void TFrm_GDI_Schnittstelle::BB_FIBU_OKClick()
{
    if (!m_run)
        return;
    // Takes no settings: what the user has changed in the fields since the last run is not passed
    // on.
    kh::fibu::underProgress(*m_run, QString(), [&] { m_run->Abschliessen(); });
    showLogs();
}

void TFrm_GDI_Schnittstelle::BB_ReturnClick()
{
    if (!m_run)
        return;
    // The fields as they stand at the click decide what is reset, not those of an earlier run.
    kh::fibu::HandoverSettings s = settings();
    kh::fibu::underProgress(*m_run, QString(), [&] { m_run->Ruecksetzen(s); });
    showLogs();
}

// Needs the interface file in the directory shown now, not the one of the last run. CB_DATEVEXPORT
// then chooses between the internal export and the external program.
void TFrm_GDI_Schnittstelle::BB_ToDATEVClick()
{
    kh::runTagged(QStringLiteral("Die Datenmenge ist zu groß - Protokollüberlauf !\nBereiten Sie die Datenmenge mit "
                                 "einer geringeren Menge neu auf !-(52) "),
                  [&] {
                      const QString file = fibuFile(DirEdit_FIBU->text());
                      if (DirEdit_FIBU->text().trimmed().isEmpty() || !QFileInfo::exists(file)) {
                          kh::showInformation(QStringLiteral("keine Standardschnisttstelle vorhanden !"));
                          return;
                      }
                      if (boxes.value(QStringLiteral("CB_DATEVEXPORT"))->isChecked()) {
                          if (m_hooks.datevIntern)
                              m_hooks.datevIntern(file);
                          else
                              kh::showInformation(QStringLiteral(
                                  "DATEV-Export ist in diesem Programmstand noch nicht vorhanden !"));
                          return;
                      }
                      // A missing hook and a hook that returns false end in the same error
                      // message.
                      if (!m_hooks.programmStart
                          || !m_hooks.programmStart(QStringLiteral("ledgerconv"), {QStringLiteral("TESSMANN")}))
                          kh::showError(QStringLiteral("Fehler bei Programmstart ledgerconv !"));
                  });
}

void TFrm_GDI_Schnittstelle::BB_MailClick()
{
    if (m_hooks.mail)
        m_hooks.mail(QStringLiteral("DATEV-Dateien über Outlook"), DirEdit_FIBU->text(), QStringLiteral("FIBU - Übergabe"),
                     QStringLiteral("*.*"));
}

void TFrm_GDI_Schnittstelle::BB_SSLesenClick()
{
    // Falls back to the directory field as long as no German run has been started in this window.
    QFile f(fibuFile(m_lastDir.isEmpty() ? DirEdit_FIBU->text() : m_lastDir));
    // If the file cannot be opened, the memo keeps its previous text and no message appears.
    if (!f.open(QIODevice::ReadOnly))
        return;
    GDIMemo->setPlainText(kh::fromAnsi(f.readAll()));
}

void TFrm_GDI_Schnittstelle::BB_ProtSaveClick()
{
    // A missing hook and a cancelled file dialog both give an empty name, and nothing is written.
    const QString name = m_hooks.speichernUnter ? m_hooks.speichernUnter() : QString();
    if (name.isEmpty())
        return;
    kh::runTagged(QStringLiteral("FIBU-(14) "), [&] { kh::fibu::protokollSpeichern(name, ProtokollMemo->toPlainText()); });
}

// Only warns; the tab change goes ahead either way.
void TFrm_GDI_Schnittstelle::PC1Changing()
{
    const kh::fibu::HandoverSettings s = settings();
    auto spaeter = [](const kh::fibu::KindRange& k) {
        // Compares years, not days, for ranges that are active and have two valid dates.
        // 01.12.2023 to 31.01.2024 warns, 01.01.2024 to 31.12.2024 does not.
        return k.aktiv && k.vonDatum.isValid() && k.bisDatum.isValid() && k.bisDatum.year() > k.vonDatum.year();
    };
    if (spaeter(s.we) || spaeter(s.wa))
        kh::showInformation(QStringLiteral("Die Datumsangaben sind fehlerhaft ( Jahr BIS > VON )\nDies kann zu "
                                           "Problemen bei der Übergabe in die FIBU führen !"));
}

// Prepares the shared tables before constructing, since the constructor already loads the help
// context. The window comes back not activated: the caller still has to call FormActivate().
std::unique_ptr<TFrm_GDI_Schnittstelle> createGdiWindow(TDM_DB& dm, const QStringList& arguments, GdiWindowHooks hooks)
{
    kh::fibu::registerFibuProcedures(kh::db::ProcedureRegistry::global());
    kh::registerProtocolProcedures(kh::db::ProcedureRegistry::global());
    // The window's own help page, ahead of the delivered table.
    const QString form = QStringLiteral("Frm_GDI_Schnittstelle");
    // The test keeps a second window from adding the same entry again.
    if (kh::helpContextFor(dm.SH_DataEmbedded, form) != GdiHelpContext)
        dm.SH_DataEmbedded.prepend(form + QLatin1Char('=') + QString::number(GdiHelpContext));
    return std::make_unique<TFrm_GDI_Schnittstelle>(dm, arguments, std::move(hooks));
}

// The window gets a pointer to the database of dm, so dm must outlive it.
std::unique_ptr<kh::fibu::TfrmMain> createDatevWindow(TDM_DB& dm, const QString& file)
{
    return std::make_unique<kh::fibu::TfrmMain>(dm.ProgrammVerzeichnis, file, &dm.DB());
}

// Several hooks capture dm by reference, so dm must live as long as any window holding them.
GdiWindowHooks programHooks(TDM_DB& dm)
{
    GdiWindowHooks h;
    h.datevIntern = [&dm](const QString& file) {
        auto w = createDatevWindow(dm, file);
        // exec() blocks until the window is closed, which lets the local pointer own it.
        w->exec();
    };
    h.notice = [](const QString& text) { kh::ShowHinweis(text); };
    h.hilfe = [&dm](int context) { kh::helpViewer().DisplayHelpByContext(context, dm.HilfeDatei); };
    h.speichernUnter = [] {
        return QFileDialog::getSaveFileName(nullptr, QString(), QString(), QStringLiteral("Textdatei (*.TXT)"));
    };
    h.textDruck = [](const QString&, const QStringList& lines) { kh::fibu::ZeigeTextDruck(lines); };
    h.ergebnisse = [](kh::fibu::TDMFIBU& fibu) {
        kh::fibu::TFrm_GDITemp viewer(fibu);
        viewer.exec();
    };
    h.systemPasswort = [&dm] { return kh::GetPasswortDialog(dm.DB(), QStringLiteral("Rücksetzen FIBU-KZ"), dm.Benutzer.name); };
    // Returns false if no file of exactly this name lies in the program directory, which
    // BB_ToDATEVClick() reports as a failed start.
    h.programmStart = [&dm](const QString& program, const QStringList& args) {
        const QString path = QDir(dm.ProgrammVerzeichnis).filePath(program);
        if (!QFileInfo::exists(path))
            return false;
        kh::ExecuteFile(program, args, dm.ProgrammVerzeichnis);
        return true;
    };
    h.mail = [](const QString& subject, const QString& dir, const QString& body, const QString& mask) {
        kh::MailVersenden(subject, dir, QString(), QString(), body, mask);
    };
    return h;
}

} // namespace kh::khgdi
