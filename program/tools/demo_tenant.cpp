// Sets up a local installation for a first start: kh_demo_tenant <program
// directory> <tenant directory>. The program directory must hold the shipped
// data files; when its tenant register is empty the tenant "Demo" is created.
#include "core/app/TDM_DB.h"
#include "core/dbmaint/TDMREORG.h"
#include "program/DemoTenant.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() != 3) {
        out << "usage: kh_demo_tenant <program directory> <tenant directory>\n";
        return 2;
    }
    TDM_DB dm(args.at(1));
    TDMREORG reorg;
    QStringList protocol;
    const kh::DemoTenantResult result = kh::createDemoTenant(dm, reorg, args.at(2), &protocol);
    switch (result) {
    case kh::DemoTenantResult::AlreadyThere:
        return 0;
    case kh::DemoTenantResult::Created:
        out << "Mandant \"Demo\" angelegt in " << args.at(2) << "\n";
        return 0;
    default:
        out << protocol.join(QLatin1Char('\n')) << "\nMandant \"Demo\" konnte nicht angelegt werden!\n";
        return 1;
    }
}
