// KHABSCHLUSS: the year-end closing on its own, started with the tenant
// number and the user name, or by hand through the tenant picker.
#include "maintenance/shells/ShellMain.h"
#include "maintenance/shells/ui/Shells.h"

#include "maintenance/common/TDMABSCHLUSS.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return kh::shells::runShell(app, QStringLiteral("KHABSCHLUSS"), kh::shells::abschlussModules(),
                                [](TDM_DB& dm, const QStringList& args, const kh::shells::ShellHooks& hooks) {
                                    return kh::DMABSCHLUSS
                                               ? kh::shells::createAbschlussWindow(dm, *kh::DMABSCHLUSS, args, hooks)
                                               : nullptr;
                                });
}
