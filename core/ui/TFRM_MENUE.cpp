/*
 * Builds the program's main window and turns menu, toolbar and pop-up actions into windows,
 * satellite programs or session changes. The first activation starts the login; UserAnmeldung then
 * opens the database and fills title, rights, status bar, pictures and toolbar from the session.
 * The menu's actions arrive at ActionList1Execute, and runAction decides by the action's name,
 * then by the effect of its menu entry. Windows are found through a registry by class name, with
 * an empty window as the fallback. A failed login sets m_terminate, which lets closeEvent skip its
 * question.
 */
#include "core/ui/GlobalWidgets.h"
#include "core/ui/TFRM_MENUE.h"

#include "core/app/Prompts.h"
#include "core/base/GlobalUserFiles.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/DocumentEntry.h"
#include "core/ui/FormRules.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/MainSession.h"
#include "core/ui/MakerContact.h"
#include "core/ui/NotYetAvailable.h"
#include "core/ui/SatelliteLaunch.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TFrm_Standard.h"
#include "core/ui/TFrm_Toolbar.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace kh {

namespace {

// The registry is a local static, built on first use, so registerWindow also works from static
// initialisers that run before those of this unit.
QHash<QString, TFRM_MENUE::WindowOpener>& windowRegistry()
{
    static QHash<QString, TFRM_MENUE::WindowOpener> registry;
    return registry;
}

const char BackgroundFile[] = "KHBACKGROUND.JPG";

// An empty directory stays empty; a slash added to it would name the root directory. "C:/KH"
// becomes "C:/KH/", and "C:/KH/" is left alone.
QString withSlash(const QString& dir)
{
    return dir.isEmpty() || dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// How the not-yet-available message names a menu entry's module.
QString unbuiltModuleName(const QString& caption)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("Editor"), QStringLiteral("Der Editor")},
        {QStringLiteral("Termine"), QStringLiteral("Die Terminverwaltung")},
        {QStringLiteral("Datenimport"), QStringLiteral("Der Datenimport")},
    };
    // A caption without an entry in the table is quoted: "Statistik " gives "Statistik" in
    // quotation marks, with the outer blanks trimmed.
    return names.value(caption, QStringLiteral("\"%1\"").arg(caption.trimmed()));
}

constexpr int DesignWidth = 714;
constexpr int DesignHeight = 617;

// The main menu has eleven headings. With the spacing of the platform style
// and its usual font the last ones ("Zusatzmodule", "?") would move behind
// the extension button at the window's design width. The headings sit edge
// to edge (each keeps the style's own padding) ...
class CompactMenuBarStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    // Only the gap between headings and the horizontal margin of the bar drop to 0; every other
    // metric is answered by the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_MenuBarItemSpacing || metric == PM_MenuBarHMargin)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// ... and where that is not enough, the menu bar's font shrinks by half
// points (to 7 points at the least) until every heading fits.
void fitMenuBar(QMenuBar* bar)
{
    // Built from the style's name, the proxy makes a base style of its own. Given the
    // application's style object instead, it would take ownership of it and delete it together
    // with the bar.
    auto* style = new CompactMenuBarStyle(QApplication::style()->name());
    // setStyle does not take ownership, so the bar becomes the parent and deletes the style.
    style->setParent(bar);
    bar->setStyle(style);
    // The limit grows with the screen's density: at 1.25 times the design density it is 714 *
    // 1.25, cut to 892 pixels.
    const int width = DesignWidth * bar->logicalDpiX() / DesignPixelsPerInch;
    QFont font = bar->font();
    // The style is already set here, so sizeHint measures the compact headings. A 9 point font
    // passes through 8.5, 8 and 7.5 and stops at 7 even if the bar is still too wide. A font given
    // in pixels reports -1 points and is not changed.
    while (bar->sizeHint().width() > width && font.pointSizeF() > 7.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        bar->setFont(font);
    }
}

} // namespace

// A second registration for the same class replaces the first. The name must equal the windowClass
// of the menu entry, since openWindow looks it up by exactly that text.
void TFRM_MENUE::registerWindow(const QString& windowClass, WindowOpener opener)
{
    windowRegistry().insert(windowClass, std::move(opener));
}

// Only builds the widgets and connects them; the login waits for FormActivate. The menu comes
// first because the pop-up menu, the system board and the status bar all take their actions from
// ActionList1.
TFRM_MENUE::TFRM_MENUE(MainSession& session, QWidget* parent)
    : QMainWindow(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("FRM_MENUE"));
    setWindowTitle(QStringLiteral("KISTENHOF2000"));
    uiServices().screenScaling = true;

    ActionList1 = buildMainMenu(menuBar(), this);
    fitMenuBar(menuBar());
    // All actions share one handler, which tells them apart by object name. A new action therefore
    // needs its name known to runAction.
    for (QAction* action : ActionList1)
        connect(action, &QAction::triggered, this, [this, action] { ActionList1Execute(action); });
    // Entries without an action of their own ("Datenimport") say that their
    // module is missing instead of doing nothing.
    for (QAction* item : menuEntriesWithoutAction(menuBar()))
        connect(item, &QAction::triggered, this, [caption = item->text()] {
            reportNotYetAvailable(unbuiltModuleName(caption));
        });

    // Client area: background picture, or the information panel without one.
    auto* client = new QWidget(this);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    auto* area = new QWidget(client);
    auto* areaLayout = new QHBoxLayout(area);
    // The login log written by log(). It starts hidden, and a double click on Strip shows or hides
    // it.
    Memo1 = new QPlainTextEdit(area);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setMaximumWidth(220);
    Memo1->hide();
    areaLayout->addWidget(Memo1);
    MainImage = new QLabel(area);
    MainImage->setObjectName(QStringLiteral("MainImage"));
    MainImage->setScaledContents(true);
    // With the size hint ignored, a large picture cannot push the window beyond its design size;
    // it is scaled into the room there is.
    MainImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    MainPanel = new QFrame(area);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    MainPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    MainPanel->setEnabled(false);
    auto* panelLayout = new QVBoxLayout(MainPanel);
    auto* product = new QLabel(QStringLiteral("KISTENHOF2000"), MainPanel);
    QFont big = product->font();
    big.setPixelSize(28);
    big.setBold(true);
    product->setFont(big);
    panelLayout->addWidget(product, 0, Qt::AlignHCenter);
    panelLayout->addWidget(new QLabel(QStringLiteral("Auftragsbearbeitung und Warenwirtschaft \r\nfür den "
                                                     "Obst- und Gemüsegroßhandel\r\n"),
                                      MainPanel),
                           0, Qt::AlignHCenter);
    const MakerContact& maker = makerContact();
    lb_version = new QLabel(maker.version, MainPanel);
    lb_version->setObjectName(QStringLiteral("lb_version"));
    panelLayout->addWidget(lb_version, 0, Qt::AlignHCenter);
    Image_Sprache = new QLabel(MainPanel);
    Image_Sprache->setObjectName(QStringLiteral("Image_Sprache"));
    panelLayout->addWidget(Image_Sprache, 0, Qt::AlignHCenter);
    MM_Firma = new QPlainTextEdit(MainPanel);
    MM_Firma->setObjectName(QStringLiteral("MM_Firma"));
    MM_Firma->setReadOnly(true);
    MM_Firma->setPlainText(QStringList{maker.firma, maker.rechtsform, maker.strasse,
                                       maker.plz + QLatin1Char(' ') + maker.ort, QString(),
                                       QStringLiteral("Tel :") + maker.telefon,
                                       QStringLiteral("Fax :") + maker.fax, maker.email, maker.web}
                               .join(QLatin1Char('\n')));
    panelLayout->addWidget(MM_Firma);
    panelLayout->addWidget(new QLabel(QStringLiteral("Hintergundbild im Userverzeichnis = KHBACKGROUND.JPG"),
                                      MainPanel));
    areaLayout->addWidget(MainImage, 1);
    areaLayout->addWidget(MainPanel, 1);
    MainImage->hide();
    clientLayout->addWidget(area, 1);
    Strip = new QLabel(QStringLiteral("***"), client);
    Strip->setObjectName(QStringLiteral("Strip"));
    // Sends the label's events through eventFilter, as a QLabel has no double-click signal.
    Strip->installEventFilter(this);
    clientLayout->addWidget(Strip);
    setCentralWidget(client);

    // The window's pop-up menu: favourites, their visibility, and the end.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // This is the menu's own QAction, not a copy, so its enabled state and its handler hold here
    // as well.
    PopupMenu1->addAction(ActionList1.value(QStringLiteral("Toolbar")));
    ToolbarSichtbar = PopupMenu1->addAction(QStringLiteral("Toolbar sichtbar"));
    ToolbarSichtbar->setObjectName(QStringLiteral("ToolbarSichtbar"));
    ToolbarSichtbar->setCheckable(true);
    // KHToolBar does not exist yet at this point. That does no harm, because the handler below
    // reads the member only when the entry is toggled.
    ToolbarSichtbar->setChecked(false);
    // Only for this session: the toolbar file keeps what the user configured.
    connect(ToolbarSichtbar, &QAction::toggled, this, [this](bool on) { KHToolBar->setVisible(on); });
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ActionList1.value(QStringLiteral("Beenden")));
    client->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(client, &QWidget::customContextMenuRequested, this,
            [this, client](const QPoint& at) { PopupMenu1->popup(client->mapToGlobal(at)); });

    // Favourites at the left, the system board at the right.
    KHToolBar = new QToolBar(QStringLiteral("KHToolBar"), this);
    KHToolBar->setObjectName(QStringLiteral("KHToolBar"));
    KHToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addToolBar(Qt::LeftToolBarArea, KHToolBar);
    KHToolBar->hide();
    TB_System = new QToolBar(QStringLiteral("Systemboard"), this);
    TB_System->setObjectName(QStringLiteral("TB_System"));
    TB_System->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::RightToolBarArea, TB_System);
    // The names are keys of ActionList1, and their order is the order of the buttons.
    for (const char* name : {"Reorganisation", "Datensicherung", "Explorer", "Abmeldung", "System"}) {
        QAction* action = ActionList1.value(QLatin1String(name));
        TB_System->addAction(action);
    }
    // The longer text is set on the button alone, so the menu entry sharing this action keeps its
    // own.
    if (auto* button = qobject_cast<QToolButton*>(
            TB_System->widgetForAction(ActionList1.value(QStringLiteral("Abmeldung")))))
        button->setText(QStringLiteral("Abmeldung [Entf]"));

    Statusbar = new StatusBar(this);
    Statusbar->setObjectName(QStringLiteral("Statusbar"));
    // The tenant, user and date panels grow with their texts; the directory
    // and hint panel gives way so that the window keeps its design width.
    using Width = StatusBar::PanelWidth;
    // SetzeVersion fills the panels by number, so the order of these calls is fixed: 0 data
    // directory, 1 tenant, 2 user, 3 program file, 4 date.
    Statusbar->addPanel(300, Qt::AlignLeft | Qt::AlignVCenter, Width::Yields);
    Statusbar->addPanel(80, Qt::AlignCenter, Width::FitsText);
    Statusbar->addPanel(70, Qt::AlignCenter, Width::FitsText);
    Statusbar->addPanel(120, Qt::AlignLeft | Qt::AlignVCenter, Width::FitsText);
    Statusbar->addPanel(70, Qt::AlignLeft | Qt::AlignVCenter, Width::FitsText);
    SB_CRM = new QToolButton(Statusbar);
    SB_CRM->setObjectName(QStringLiteral("SB_CRM"));
    SB_CRM->setAutoRaise(true);
    SB_CRM->setDefaultAction(ActionList1.value(QStringLiteral("CRM")));
    Statusbar->addPermanentWidget(SB_CRM);
    setStatusBar(Statusbar);
    // Hints go to panel 0 and so replace the data directory that SetzeVersion wrote there.
    connect(ApplicationHint::instance(), &ApplicationHint::hintChanged, this,
            [this](const QString& hint) { Statusbar->setPanelText(0, hint); });

    resize(DesignWidth, DesignHeight);
    CentreOnScreen(this);
}

void TFRM_MENUE::FormActivate()
{
    if (m_activated)
        return;
    // Set before the login starts: its dialogs can make the window active again, and a second
    // activation must not start a second login.
    m_activated = true;
    UserAnmeldung();
    update();
}

void TFRM_MENUE::log(const QString& step)
{
    Memo1->appendPlainText(step);
}

void TFRM_MENUE::requestTerminate()
{
    // The program ends without a further question: nothing of the previous
    // login stays usable, the user is logged off and the database closed
    // already. A quit request would go through the window's close handling,
    // which asks "Programm beenden ?" and could keep the window open.
    m_terminate = true;
    // m_terminate has to be set by now, because closeEvent reads it during this call and then
    // accepts without asking.
    close();
    // At start-up no message loop runs yet; the program's main sees the request.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

// Runs at the first activation and again after each log-off or change of tenant. A cancelled login
// or a database that does not open ends the program; parameters that cannot be read only bring a
// message, and the sequence goes on.
void TFRM_MENUE::UserAnmeldung()
{
    if (!m_session.ShowAnmeldung()) {
        showInformation(QStringLiteral("Programm wird beendet !"));
        requestTerminate();
        return;
    }
    if (!m_session.OpenDatenbank()) {
        showInformation(QStringLiteral("Datenbankverbindung nicht OK"));
        requestTerminate();
        return;
    }
    // Each login that gets its database starts a fresh log.
    Memo1->clear();
    log(QStringLiteral("Datenbank geöffnet"));
    if (m_session.ParameterLesen())
        log(QStringLiteral("Parameter gelesen"));
    else
        showInformation(QStringLiteral("Es konnten nicht alle Parameter gelesen werden \r\n"
                                       "Möglicherweise muss ein Datenbankupdate durchgeführt werden !"));
    // A failing step ends the sequence there; the log shows the last step done.
    runTagged(QString(), [this] {
        MenueCaption(this);
        log(QStringLiteral("Menuecaption"));
        SetzeMenueRechte();
        log(QStringLiteral("Menuerechte"));
        SetzeVersion();
        log(QStringLiteral("SetVersion"));
        SetzeSprache();
        log(QStringLiteral("SetSprache"));
        SetzeBackground();
        log(QStringLiteral("SetBackground"));
        SetzeToolbar();
        log(QStringLiteral("SetToolbar"));
        // Comes after the window is fully set up. If showing the appointments throws, the log ends
        // with "SetToolbar" and has no "OK".
        if (m_session.AllgemeineOption(29))
            m_session.ShowTermine();
        log(QStringLiteral("OK"));
    });
}

void TFRM_MENUE::MenueCaption(QWidget* form)
{
    runTagged(QStringLiteral("HP-(0) "), [&] {
        // The null test comes first, so isWindow is not called without a form. The exception stays
        // inside runTagged's handling, and the title then keeps its old text.
        if (!form || !form->isWindow())
            throw std::runtime_error("kein Formular");
        setWindowTitle(QStringLiteral("KISTENHOF2000 [Mandant: ") + m_session.MandantName()
                       + QStringLiteral("][User: ") + m_session.UserName() + QStringLiteral("]"));
    });
}

void TFRM_MENUE::SetzeMenueRechte()
{
    // The kh:: qualifier is needed: inside the class the plain name finds this method, which takes
    // no arguments. The locks it returns are handed to the session.
    m_session.setMasterLocks(kh::SetzeMenueRechte(menuBar(), m_session.UserRechte()));
}

void TFRM_MENUE::SetzeVersion()
{
    // The panel numbers follow the order of the addPanel calls in the constructor.
    runTagged(QStringLiteral("HP-(2) "), [this] {
        Statusbar->setPanelText(0, m_session.DatenVerzeichnis());
        Statusbar->setPanelText(1, m_session.MandantName());
        Statusbar->setPanelText(2, m_session.UserName());
        const QFileInfo program(QCoreApplication::applicationFilePath());
        Statusbar->setPanelText(3, SetFileAge(withSlash(m_session.ProgrammVerzeichnis()),
                                              program.fileName()));
        // The day in the German form of every date of the program, whatever the machine's language.
        Statusbar->setPanelText(4, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    });
}

void TFRM_MENUE::SetzeSprache()
{
    // Without a picture of its own the tenant keeps the one shown.
    runIgnoringErrors([this] {
        const QString file = m_session.SprachBildDatei();
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return;
        const QPixmap picture(file);
        // A file that cannot be read as a picture gives a null pixmap, and the label then keeps
        // what it shows.
        if (!picture.isNull())
            Image_Sprache->setPixmap(picture);
    });
}

void TFRM_MENUE::SetzeBackground()
{
    QString candidate;
    // The order decides: each picture found overwrites the one before, so the user directory must
    // stay last. An empty directory is passed over, as the bare file name would be looked up in
    // the working directory.
    for (const QString& dir : {m_session.ProgrammVerzeichnis(), m_session.UserVerzeichnis()}) {
        const QString file = withSlash(dir) + QLatin1String(BackgroundFile);
        if (!dir.isEmpty() && QFileInfo::exists(file))
            candidate = file; // the user's own picture wins
    }
    if (candidate.isEmpty()) {
        MainImage->clear();
        MainImage->hide();
        return;
    }
    const QPixmap picture(candidate);
    // The file exists but holds no readable picture, so the information panel takes its place.
    if (picture.isNull()) {
        MainImage->hide();
        MainPanel->show();
        return;
    }
    MainImage->setPixmap(picture);
    MainImage->show();
    MainPanel->hide();
}

void TFRM_MENUE::BeendenExecute()
{
    // Goes through closeEvent, so the user is still asked before the program ends.
    runTagged(QStringLiteral("HP-(18) "), [this] { close(); });
}

int TFRM_MENUE::screenPixelsPerInch() const
{
    const QScreen* s = screen();
    // Without a screen the design density is used.
    return s ? qRound(s->logicalDotsPerInch()) : DesignPixelsPerInch;
}

void TFRM_MENUE::FormShow()
{
    runTagged(QStringLiteral("HP-(17) "), [this] {
        // Height stands before width in both pairs passed here, whereas resize takes the width
        // first.
        const DesignSize size = scaledDesignSize(uiServices().screenScaling, screenPixelsPerInch(),
                                                 height(), width(), {height(), width()});
        resize(size.width, size.height);
    });
}

void TFRM_MENUE::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; the size must not be worked out again for those.
    if (!event->spontaneous())
        FormShow();
    QMainWindow::showEvent(event);
}

// There are three ways through: a requested termination closes at once, any answer but Yes keeps
// the window, and Yes logs off first and closes only when that succeeded.
void TFRM_MENUE::closeEvent(QCloseEvent* event)
{
    if (m_terminate) {
        event->accept();
        return;
    }
    if (prompts().show(PromptKind::Confirmation, QString(), QStringLiteral("Programm beenden ?"),
                       PromptYes | PromptNo)
        != PromptYes) {
        event->ignore();
        return;
    }
    // The user is logged off before the database is closed, the same order as in runAction. When a
    // step throws, those after it are skipped and the window stays open.
    const bool done = runTagged(QStringLiteral("HP-(14) "), [this] {
        m_session.UserAbmelden();
        m_session.CloseDatenbank();
        DestroyToolbar();
    });
    if (done)
        event->accept();
    else
        event->ignore();
}

bool TFRM_MENUE::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Strip && event->type() == QEvent::MouseButtonDblClick) {
        Memo1->setVisible(!Memo1->isVisible());
        // Returning true consumes the double click; all other events go on to the base class.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFRM_MENUE::ActionList1Execute(QAction* action)
{
    // The help context is set first because runAction may return only after a modal window has
    // been closed.
    m_session.setHelpContext(actionHelpContext(action));
    runAction(action->objectName());
}

void TFRM_MENUE::startProgram(const QString& program)
{
    startSatellite(m_session.ProgrammVerzeichnis(), program, m_session.MandantNr(),
                   m_session.UserName());
}

void TFRM_MENUE::openWindow(const MenuEntryDef& entry)
{
    // value() gives an empty function for an unknown class and adds nothing to the registry.
    const auto opener = windowRegistry().value(entry.windowClass);
    if (opener) {
        opener(this, entry);
        return;
    }
    // A module whose window is not part of the program yet opens as an empty
    // window under its caption.
    auto window = std::make_unique<TFrm_Standard>(this);
    // Drops the leading letter of the class name: "TFrm_VKBeleg" gives the object name
    // "Frm_VKBeleg".
    window->setObjectName(entry.windowClass.mid(1));
    window->setWindowTitle(entry.windowCaption);
    // exec blocks until the window is closed; the unique_ptr then deletes it, which also takes it
    // out of this window's children.
    window->exec();
}

void TFRM_MENUE::openDocumentEntry(const DocumentEntry& document)
{
    // The direction and kind go to the session before the window opens, since the MenuEntryDef
    // below carries only class and caption.
    m_session.SetBelegArt(QString(document.richtung), QString(document.art));
    // Only the sales entries decide about the cash sale; a purchase entry
    // leaves the flag as the last sales entry set it.
    if (document.richtung == QLatin1Char('V'))
        m_session.SetBarverkauf(document.barverkauf);
    MenuEntryDef window;
    window.windowClass = document.windowClass;
    window.windowCaption = document.caption;
    openWindow(window);
}

// Passes false for the cash sale, and as the direction is 'V' this clears the session's flag.
// AufrufEKBeleg passes false too, but with 'E' the flag is left untouched.
void TFRM_MENUE::AufrufVKBeleg(QChar art)
{
    openDocumentEntry(DocumentEntry{QStringLiteral("TFrm_VKBeleg"), QLatin1Char('V'), art,
                                    salesEntryCaption(art), false});
}

void TFRM_MENUE::AufrufEKBeleg(QChar art)
{
    openDocumentEntry(DocumentEntry{QStringLiteral("TFrm_EKBeleg"), QLatin1Char('E'), art,
                                    purchaseEntryCaption(art), false});
}

// Names with a behaviour of their own are tested first, and what remains follows the effect of its
// menu entry. The order matters: a name handled above never reaches the switch, even when its
// entry has an effect.
void TFRM_MENUE::runAction(const QString& name)
{
    // May be null. The four names tested next do not use it, so they work without a menu entry;
    // below the null check it can be dereferenced.
    const MenuEntryDef* entry = menuEntryOfAction(name);
    if (name == QLatin1String("Beenden"))
        return BeendenExecute();
    if (name == QLatin1String("Abmeldung")) {
        runTagged(QStringLiteral("HP-(44) "), [this] {
            // If the log-off throws, the new login is not started.
            m_session.UserAbmelden();
            UserAnmeldung();
        });
        return;
    }
    if (name == QLatin1String("CRM")) {
        runTagged(QStringLiteral("HP-(49) "), [this] { startProgram(QStringLiteral("KHTIME.EXE")); });
        return;
    }
    if (name == QLatin1String("Toolbar")) {
        runTagged(QString(), [this] { ToolbarConfig(menuBar(), favouritesFile(), this); });
        // The buttons follow the new choice at once, whatever the window said.
        SetzeToolbar();
        return;
    }
    if (!entry) {
        // Actions outside the menu definition that still open a window. They are turned into a
        // MenuEntryDef so that openWindow treats them like menu entries; a name found in neither
        // place does nothing.
        for (const ExtraActionDef& extra : mainWindowExtraActions())
            if (extra.action == name && !extra.windowClass.isEmpty()) {
                MenuEntryDef window;
                window.action = extra.action;
                window.windowClass = extra.windowClass;
                window.windowCaption = extra.windowCaption;
                MenueCaption(this);
                runTagged(extra.errorTag, [&] { openWindow(window); });
            }
        return;
    }
    if (name == QLatin1String("Mandanten")) {
        // Without a connection neither the question nor the login appears. After the question,
        // cancelling the login itself ends the program through requestTerminate.
        if (m_session.Connected()
            && prompts().show(PromptKind::Confirmation, QString(),
                              QStringLiteral("Wollen Sie sich wirklich abmelden ?"),
                              PromptYes | PromptNo)
                   != PromptNo)
            UserAnmeldung();
        return;
    }
    if (name == QLatin1String("Benutzer") || name == QLatin1String("Parameter")) {
        // Checked before anything is opened; without the right only the message appears.
        if (!m_session.IstSuperuser()) {
            showInformation(QStringLiteral("keine Administratorrechte"));
            return;
        }
        MenueCaption(this);
        return openWindow(*entry);
    }
    if (name == QLatin1String("Reorganisation")) {
        // The window comes first, while the session is still logged in. After it the database is
        // closed, and UserAnmeldung opens it again with the new login.
        openWindow(*entry);
        m_session.UserAbmelden();
        m_session.CloseDatenbank();
        UserAnmeldung();
        return;
    }
    if (name == QLatin1String("Datensicherung")) {
        runTagged(entry->errorTag, [&] {
            // The backup runs on a closed tenant; without the program the
            // clerk must not lose the session for nothing.
            if (!satelliteAvailable(m_session.ProgrammVerzeichnis(), entry->program)) {
                reportNotYetAvailable(QStringLiteral("Das Programm ") + satelliteName(entry->program));
                return;
            }
            // Log-off, closing, start and new login must keep this order, so that the tenant is
            // closed when the backup program starts. An exception in the first two skips the
            // start.
            m_session.UserAbmelden();
            m_session.CloseDatenbank();
            startProgram(entry->program);
            UserAnmeldung();
        });
        return;
    }
    if (name == QLatin1String("Hilfe")) {
        runTagged(entry->errorTag, [] {
            // The hook may be unset, and the entry then does nothing.
            if (uiServices().showHelpContents)
                uiServices().showHelpContents();
        });
        return;
    }
    if (name == QLatin1String("BestandsAEND")) {
        showInformation(QStringLiteral("nicht vorhanden!"));
        return;
    }
    // Document entries are caught before the switch, because openWindow alone would not tell the
    // session their direction and kind.
    if (const std::optional<DocumentEntry> document = documentEntryOfAction(name)) {
        MenueCaption(this);
        openDocumentEntry(*document);
        return;
    }
    if (name == QLatin1String("Lagerbuchung")) {
        MenueCaption(this);
        // The batch entry books stock movements, which have no document kind.
        m_session.SetBelegArt(QStringLiteral("L"), QString());
        openWindow(*entry);
        return;
    }
    // Any other effect leaves the switch and is settled below: an entry with a window class opens
    // that window, one without gets the message.
    switch (entry->effect) {
    case MenuEffect::StartProgram:
        runTagged(entry->errorTag, [&] { startProgram(entry->program); });
        return;
    case MenuEffect::OpenWindow:
        MenueCaption(this);
        runTagged(entry->errorTag, [&] { openWindow(*entry); });
        return;
    default:
        break;
    }
    // Entries whose modules are not part of the program yet say so.
    if (!entry->windowClass.isEmpty())
        openWindow(*entry);
    else
        reportNotYetAvailable(unbuiltModuleName(entry->caption));
}

} // namespace kh
