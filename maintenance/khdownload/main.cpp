// KHDOWNLOAD: the update downloader, started by hand from the program
// directory. It reads no command line.
#include "maintenance/khdownload/ui/TKHDownload.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHDOWNLOAD"));
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    auto window = kh::khdownload::createDownloadWindow(*DM_DB);
    window->show();
    return app.exec();
}
