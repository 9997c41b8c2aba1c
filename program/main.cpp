// The main program: splash, the data modules in their fixed order, the main
// window with its login sequence, and the message loop.
#include "core/app/TDM_DB.h"
#include "core/dbmaint/TDMREORG.h"
#include "program/ProgramAssembly.h"
#include "program/ProgramSession.h"
#include "program/ProgramStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Laden.h"
#include "core/ui/TFrm_Standard.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/UiServices.h"

#include <QApplication>

#include <memory>

namespace {

// The application would delete its data modules in the order of their
// creation, the central module with the connection first. They go in the
// reverse order instead, while the application still exists.
struct DataModulesInReverse
{
    QObject& owner;
    ~DataModulesInReverse()
    {
        const QStringList& names = kh::dataModuleClassNames();
        for (auto it = names.crbegin(); it != names.crend(); ++it)
            delete owner.findChild<QObject*>(it->mid(1), Qt::FindDirectChildrenOnly);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const DataModulesInReverse modules{app};
    kh::prepareApplication(app, QStringLiteral("KISTENHOF2000"));
    QApplication::setApplicationVersion(QStringLiteral(KH_VERSION));
    QApplication::setOverrideCursor(Qt::WaitCursor);

    auto splash = std::make_unique<kh::TFrm_Laden>();
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    const kh::ModuleFactories factories = kh::programModuleFactories();
    if (!kh::startDataModules(app, factories)) {
        QApplication::restoreOverrideCursor();
        return 1;
    }

    kh::ProgramSession session(*DM_DB, *DMREORG);
    kh::registerProgramWindows(session);
    std::unique_ptr<kh::TFRM_MENUE> menu;
    std::unique_ptr<kh::TFrm_Standard> standard;
    std::unique_ptr<kh::TFrm_Abbruch> progress;
    const bool started = kh::runTagged(QStringLiteral("HP-(8) "), [&] {
        DM_DB->LesenKHINIFile();
        menu = std::make_unique<kh::TFRM_MENUE>(session);
        menu->show();
        // The first activation runs the login while the splash is still up.
        menu->FormActivate();
        standard = std::make_unique<kh::TFrm_Standard>();
        standard->setObjectName(QStringLiteral("Frm_Standard"));
        // The one progress window of the run; ShowAbbruch/HideAbbruch use it.
        progress = std::make_unique<kh::TFrm_Abbruch>();
    });
    splash.reset();
    QApplication::restoreOverrideCursor();
    if (!started || !menu)
        return 1;
    if (menu->terminateRequested())
        return 0;
    return app.exec();
}
