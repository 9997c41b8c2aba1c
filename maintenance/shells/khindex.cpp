// KHINDEX: the table service on its own, started with the tenant number (a
// user name after it is not read: the user logs in).
#include "maintenance/shells/ShellMain.h"
#include "maintenance/shells/ui/Shells.h"

#include "core/dbmaint/TDMREORG.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return kh::shells::runShell(app, QStringLiteral("KHINDEX"), kh::shells::indexModules(),
                                [](TDM_DB& dm, const QStringList& args, const kh::shells::ShellHooks& hooks) {
                                    return DMREORG ? kh::shells::createIndexWindow(dm, *DMREORG, args, hooks) : nullptr;
                                });
}
