// KHDSD: the packaging-levy report, started from the main menu with the
// tenant number and the user name.
#include "core/ui/SatelliteLogin.h"
#include "exchange/khdsd/ui/TFrm_GruenerPunkt.h"

#include "core/app/TDM_DB.h"
#include "core/ui/ProgramStartup.h"
#include "documentflow/ui/SystemPrinterAccess.h"
#include "masterdata/TDMQUERY.h"

#include <QApplication>

namespace {

// The query module beside the base modules, made over the central connection.
class QueryModule : public QObject
{
public:
    QueryModule(QObject* owner, kh::db::Connection& conn) : QObject(owner), module(conn) {}
    kh::TDMQUERY module;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHDSD"));
    kh::ModuleFactories factories = kh::baseModuleFactories();
    factories.insert(QStringLiteral("TDMQUERY"), [](QObject* owner) { return new QueryModule(owner, DM_DB->DB()); });
    if (!kh::createProgramModules(app, factories, {}))
        return 1;
    kh::installSystemPrinterAccess();
    kh::khdsd::DsdWindowHooks hooks = kh::khdsd::programHooks();
    hooks.login = kh::askSatelliteLogin;
    auto window = kh::khdsd::createDsdWindow(*DM_DB, app.arguments().mid(1), hooks);
    if (!window->created())
        return 0;
    window->show();
    if (!window->activate())
        return 0;
    window->exec();
    return 0;
}
