// KHPRUEFUNG: the data check on its own, started with the tenant number and the user name.
#include "maintenance/shells/ShellMain.h"
#include "maintenance/shells/ui/Shells.h"

#include "maintenance/common/TDMCHECK.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return kh::shells::runShell(app, QStringLiteral("KHPRUEFUNG"), kh::shells::pruefungModules(),
                                [](TDM_DB& dm, const QStringList& args, const kh::shells::ShellHooks& hooks) {
                                    return kh::DMCHECK ? kh::shells::createPruefungWindow(dm, *kh::DMCHECK, args, hooks)
                                                       : nullptr;
                                });
}
