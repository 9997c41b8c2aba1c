// KHADSMGMT: the database-server monitor, started by hand; it needs no
// tenant and reads no command line.
#include "maintenance/khadsmgmt/ui/TfrmMain.h"

#include "core/ui/ProgramStartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHADSMGMT"));
    auto window = kh::adsmgmt::createMonitorWindow();
    window->exec();
    return 0;
}
