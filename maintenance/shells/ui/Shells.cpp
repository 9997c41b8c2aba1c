/*
 * Builds the main windows of four programs and ties each to a ShellStartup. Three go through
 * assemble: the start-up's Erstellen, then a build callback under the program's error tag, while
 * the database is opened later through the window's eigenstaendig.oeffnen. The order window
 * activates its start-up before it is built and so has to end it itself when building fails. The
 * callbacks hung on a window share ownership of the start-up, but they hold the data modules by
 * plain pointer, so those modules must outlive the window.
 */
#include "maintenance/shells/ui/Shells.h"

#include "core/app/ErrorTags.h"
#include "core/app/TDM_DB.h"
#include "core/base/GlobalText.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TFrm_Reorg.h"
#include "core/ui/UiServices.h"
#include "documentflow/ui/TFrm_AUBeleg.h"
#include "maintenance/common/TDMABSCHLUSS.h"
#include "maintenance/common/TDMCHECK.h"
#include "maintenance/common/ui/TFrm_Auslagerung.h"
#include "maintenance/common/ui/TFrm_Datencheck.h"
#include "masterdata/TDMSTAMM.h"
#include "program/CodeTableWiring.h"
#include "program/DocumentPrintWiring.h"
#include "program/DocumentWiring.h"
#include "program/MaintenanceWiring.h"
#include "program/MasterDataWiring.h"
#include "program/OrderWiring.h"
#include "program/PurchaseWiring.h"
#include "documentflow/ui/TFrm_Standarddruck.h"

#include "core/ui/ApplicationHint.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindowStateChangeEvent>

namespace kh::shells {

namespace {

// Null stands for a refused Erstellen, so the callers need only test the pointer. The start-up is
// shared because the window's callbacks still use it after the creating function has returned.
std::shared_ptr<ShellStartup> started(TDM_DB& dm, ShellProgram program, const QStringList& arguments,
                                      const ShellHooks& hooks)
{
    auto start = std::make_shared<ShellStartup>(dm, std::move(program), arguments, hooks);
    if (!start->Erstellen())
        return nullptr;
    return start;
}

// The window's standalone switch: the start-up's activation at the window's
// first activation (then opened, once the database is open), its end when
// the window closes.
template<class Window>
void switchOn(Window& w, const std::shared_ptr<ShellStartup>& start, std::function<void()> opened = {})
{
    // opened is skipped when Aktivieren refuses, so it can rely on the open database and the
    // checked user.
    w.eigenstaendig.oeffnen = [start, opened] {
        if (!start->Aktivieren())
            return false;
        if (opened)
            opened();
        return true;
    };
    w.eigenstaendig.trennen = [start] { start->Beenden(); };
}

// Moves the frame's rectangle to the middle of the primary screen's available area, which leaves
// out task bars, and takes its top left corner as the new position. Without a screen the window
// keeps its place.
void sizeableAndCentred(QDialog& w)
{
    w.setSizeGripEnabled(true);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect frame = w.frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        w.move(frame.topLeft());
    }
}

// The data check's window events in its status bar: what the user does to
// the window ("Size", "Move", "Icon", "Zoome", "Close"; restoring repaints)
// and the application's hint, each as the bar's simple text.
class WindowEvents : public QObject
{
public:
    // The window becomes the QObject parent and deletes this filter with itself. The bar is only
    // referenced, so it must exist for as long as events or hints can arrive.
    WindowEvents(QWidget& window, StatusBar& bar) : QObject(&window), m_window(window), m_bar(bar)
    {
        window.installEventFilter(this);
        ApplicationHint::instance()->setHandler(this, [this] { m_bar.setSimpleText(ApplicationHint::instance()->Hint()); });
    }
    ~WindowEvents() override
    {
        // Clears the handler only while it is still this object's. One that another owner has set
        // since must stay, whereas leaving this one would call into a destroyed object.
        if (ApplicationHint::instance()->handlerOwner() == this)
            ApplicationHint::instance()->clearHandler();
    }

protected:
    // Watches without taking part: both ways out answer false, so the window still handles each
    // event itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window)
            return false;
        // Sizing and moving by hand: a window the system moves because it
        // was maximised or minimised is no such thing.
        const bool byHand = event->spontaneous() && m_window.windowState() == Qt::WindowNoState;
        // A spontaneous event comes from the window system, so a resize() or move() made by the
        // program itself, such as the centring at creation, writes no text.
        switch (event->type()) {
        case QEvent::Resize:
            if (byHand)
                m_bar.setSimpleText(QStringLiteral("Size"));
            break;
        case QEvent::Move:
            if (byHand)
                m_bar.setSimpleText(QStringLiteral("Move"));
            break;
        // Minimised is tested first because a window can carry both flags: minimised while
        // maximised gives "Icon", and bringing it back to maximised gives "Zoome". A return to the
        // normal state leaves the bar's text alone.
        case QEvent::WindowStateChange: {
            const Qt::WindowStates now = m_window.windowState();
            const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
            if (now & Qt::WindowMinimized)
                m_bar.setSimpleText(QStringLiteral("Icon"));
            else if (now & Qt::WindowMaximized)
                m_bar.setSimpleText(QStringLiteral("Zoome"));
            else if (before & (Qt::WindowMinimized | Qt::WindowMaximized))
                m_window.update();
            break;
        }
        case QEvent::Close:
            m_bar.setSimpleText(QStringLiteral("Close"));
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget& m_window;
    StatusBar& m_bar;
};

// The creation: the start-up's, then the window built under the program's
// creation tag. Null when either ends the program.
template<class Build>
std::unique_ptr<QDialog> assemble(TDM_DB& dm, ShellProgram program, const QString& tag, const QStringList& arguments,
                                  const ShellHooks& hooks, Build build)
{
    std::shared_ptr<ShellStartup> start = started(dm, std::move(program), arguments, hooks);
    if (!start)
        return nullptr;
    std::unique_ptr<QDialog> w;
    // The callback's window reaches w by reference. When runTagged answers false, the local start
    // reference is dropped on return and the caller sees the same null as for a refused start-up.
    if (!runTagged(tag, [&] { w = build(start); }))
        return nullptr;
    return w;
}

} // namespace

ModuleFactories pruefungModules()
{
    ModuleFactories f = baseModuleFactories();
    addMasterDataModules(f);
    addMaintenanceModules(f);
    return f;
}

ModuleFactories indexModules()
{
    ModuleFactories f = baseModuleFactories();
    addMasterDataModules(f);
    return f;
}

// The closing shares the data check's modules, so a module added to pruefungModules is started by
// both programs.
ModuleFactories abschlussModules()
{
    return pruefungModules();
}

ModuleFactories agenturModules()
{
    ModuleFactories f = baseModuleFactories();
    addMasterDataModules(f);
    addQueryModules(f);
    addDocumentModules(f);
    addPurchaseModules(f);
    addOrders(f);
    addDocumentPrintModules(f);
    return f;
}

std::unique_ptr<QDialog> createPruefungWindow(TDM_DB& dm, TDMCHECK& check, const QStringList& arguments,
                                              const ShellHooks& hooks)
{
    return assemble(dm, pruefungProgram(), QStringLiteral("CHECK-(1) "), arguments, hooks,
                    [&](const std::shared_ptr<ShellStartup>& start) {
                        // At this point the user is still the one from Erstellen; the callback
                        // given to switchOn below sets the checked one.
                        auto w = std::make_unique<TFrm_Datencheck>(check, start->user());
                        sizeableAndCentred(*w);
                        w->setWindowTitle(
                            formCaption(QStringLiteral("Datenprüfung "), start->mandantName(), start->user()));
                        // The callbacks run after this function has returned, so they copy plain
                        // pointers instead of referring to its locals. The window pointer is good
                        // for as long as the window that holds the callback.
                        TDM_DB* d = &dm;
                        TFrm_Datencheck* window = w.get();
                        w->closeAll = [d] { d->CloseAllADSDatasets(); };
                        // The table is opened and closed for the effect of opening alone; no field
                        // is read here. Without DMSTAMM the step is left out.
                        w->parameterLaden = [] {
                            if (DMSTAMM) {
                                DMSTAMM->Tb_Parameter.Open();
                                DMSTAMM->Tb_Parameter.Close();
                            }
                        };
                        // Runs after a successful activation, when the checked user replaces the
                        // one given to the constructor.
                        switchOn(*w, start, [start, d, window] {
                            window->datenVerzeichnis = d->DatenVerzeichnis;
                            window->setUser(start->user());
                        });
                        // The bare new is owned by the window, its QObject parent.
                        new WindowEvents(*w, *w->SB1);
                        return w;
                    });
}

std::unique_ptr<QDialog> createIndexWindow(TDM_DB& dm, TDMREORG& reorg, const QStringList& arguments,
                                           const ShellHooks& hooks)
{
    return assemble(dm, indexProgram(), QStringLiteral("IDX-(03)"), arguments, hooks,
                    [&](const std::shared_ptr<ShellStartup>& start) {
                        TDM_DB* d = &dm;
                        auto w = std::make_unique<TFrm_Reorg>(reorg, [d] { d->CloseAllADSDatasets(); }, QString());
                        TFrm_Reorg* window = w.get();
                        // The log directory is handed over only after activation, not when the
                        // window is built.
                        switchOn(*w, start, [d, window] { window->setLogDirectory(d->LogVerzeichnis); });
                        // The tenant's directory is already settled by Erstellen, so this call
                        // need not wait for the database.
                        w->Programm(start->mandantVerzeichnis());
                        return w;
                    });
}

std::unique_ptr<QDialog> createAbschlussWindow(TDM_DB& dm, TDMABSCHLUSS& abschluss, const QStringList& arguments,
                                               const ShellHooks& hooks)
{
    return assemble(dm, abschlussProgram(), QStringLiteral("ABS-(2)"), arguments, hooks,
                    [&](const std::shared_ptr<ShellStartup>& start) {
                        auto w = std::make_unique<TFrm_Auslagerung>(abschluss);
                        sizeableAndCentred(*w);
                        // Comes before the caption, so that the title set next is the one that
                        // stays.
                        w->JahresabschlussTexte();
                        w->setWindowTitle(QStringLiteral("Jahresabschluss ") + QStringLiteral("-[")
                                          + start->mandantName() + QLatin1Char(']'));
                        TDM_DB* d = &dm;
                        TDMABSCHLUSS* ab = &abschluss;
                        w->closeAll = [d] { d->CloseAllADSDatasets(); };
                        // The closing module gets its directories and its parameter reader after
                        // activation. The reader stays set on the module and holds d, so the
                        // database module must outlive every later call of it.
                        switchOn(*w, start, [d, ab] {
                            ab->BackupVerzeichnis = d->BackupVerzeichnis;
                            ab->DatenVerzeichnis = d->DatenVerzeichnis;
                            ab->ParameterDatenLesen = [d] { d->ParameterDatenLesen(); };
                        });
                        return w;
                    });
}

std::unique_ptr<QDialog> createAgenturWindow(TDM_DB& dm, const QStringList& arguments, const ShellHooks& hooks)
{
    std::shared_ptr<ShellStartup> start = started(dm, agenturProgram(), arguments, hooks);
    if (!start)
        return nullptr;
    // The order window is built over the order module's open tables, so the
    // database and the user come before it; a refusal ends the program with
    // no window.
    if (!start->Aktivieren())
        return nullptr;
    std::unique_ptr<QDialog> w;
    if (!runTagged(QStringLiteral("AU-(0) "), [&] {
            w = createOrderWindow(nullptr);
            // A null window and a window of another class both end up as a null order here, and
            // the throw leaves the callback before order is used.
            auto* order = qobject_cast<TFrm_AUBeleg*>(w.get());
            if (!order)
                throw TaggedError(QStringLiteral("Das Auftragsfenster fehlt."));
            order->setWindowTitle(QStringLiteral("Agentur/Auftragsverwaltung") + QStringLiteral("-[")
                                  + start->mandantName() + QLatin1Char(']') + QStringLiteral(" [User: ")
                                  + start->user() + QLatin1Char(']'));
            order->SB1->setPanelText(0, start->user());
            // The application's hint in a panel of its own.
            const int hintPanel = order->SB1->PanelCount() < 3 ? order->SB1->addPanel(300) : 2;
            // With fewer than three panels a new one is added and its number used; otherwise the
            // panel at index 2 takes the hint. Naming order as the context ends the connection
            // when the window is destroyed, so the captured pointer is not used after that.
            QObject::connect(ApplicationHint::instance(), &ApplicationHint::hintChanged, order,
                             [order, hintPanel](const QString& hint) { order->SB1->setPanelText(hintPanel, hint); });
            // The program's own print dialog lives as long as its window.
            if (!runTagged(QStringLiteral("AU-(2) "), [] { standarddruckInstanz(); }))
                throw TaggedError(QStringLiteral("Druckdialog nicht angelegt"));
            order->eigenstaendig.schliessenTag = QStringLiteral("AUF-(10) ");
            // The print dialog is freed while the database is still open. The answer of runTagged
            // is not looked at, so a failure reported there does not keep Beenden from running.
            order->eigenstaendig.trennen = [start] {
                runTagged(QStringLiteral("AUF-(6) "), [] { freeStandarddruck(); });
                start->Beenden();
            };
        })) {
        // The database is already open here, unlike in assemble, so a failed build has to close it
        // before answering null.
        start->Beenden();
        return nullptr;
    }
    return w;
}

} // namespace kh::shells
