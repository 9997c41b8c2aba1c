// KHABSCHLUSS: the year-end closing on its own, started with the tenant
// number and the user name, or by hand through the tenant picker.
#include "maintenance/shells/ShellMain.h"
#include "maintenance/shells/ui/Shells.h"

#include "maintenance/common/TDMABSCHLUSS.h"
#include "program/MaintenanceWiring.h"
#include "program/MasterDataWiring.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return kh::shells::runShell(
        app, QStringLiteral("KHABSCHLUSS"),
        [](kh::ModuleFactories& f) {
            kh::addMasterDataModules(f);
            kh::addMaintenanceModules(f);
        },
        [](TDM_DB& dm, const QStringList& args, const kh::shells::ShellHooks& hooks) -> std::unique_ptr<QDialog> {
            if (!kh::DMABSCHLUSS)
                return nullptr;
            return kh::shells::createAbschlussWindow(dm, *kh::DMABSCHLUSS, args, hooks);
        });
}
