// KHPRUEFUNG: the data check on its own, started with the tenant number and the user name.
#include "maintenance/shells/ShellMain.h"
#include "maintenance/shells/ui/Shells.h"

#include "maintenance/common/TDMCHECK.h"
#include "program/MaintenanceWiring.h"
#include "program/MasterDataWiring.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return kh::shells::runShell(
        app, QStringLiteral("KHPRUEFUNG"),
        [](kh::ModuleFactories& f) {
            kh::addMasterDataModules(f);
            kh::addMaintenanceModules(f);
        },
        [](TDM_DB& dm, const QStringList& args, const kh::shells::ShellHooks& hooks) -> std::unique_ptr<QDialog> {
            if (!kh::DMCHECK)
                return nullptr;
            return kh::shells::createPruefungWindow(dm, *kh::DMCHECK, args, hooks);
        });
}
