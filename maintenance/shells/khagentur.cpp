// KHAGENTUR: the brokerage-order entry on its own, started with the tenant
// number and the user name; the same order modules as the main program.
#include "maintenance/shells/ShellMain.h"
#include "maintenance/shells/ui/Shells.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return kh::shells::runShell(app, QStringLiteral("KHAGENTUR"), kh::shells::agenturModules(),
                                [](TDM_DB& dm, const QStringList& args, const kh::shells::ShellHooks& hooks) {
                                    return kh::shells::createAgenturWindow(dm, args, hooks);
                                });
}
