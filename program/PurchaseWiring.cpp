/*
 * Supplies the factory that creates the purchase document module. The module asks for numbers,
 * rights, defaults and the rules context through callbacks that reach into the central module, so
 * it sees the values of the moment and not those at its creation. The central module must
 * therefore outlive it.
 */
#include "program/PurchaseWiring.h"

#include "core/app/TDM_DB.h"
#include "program/DocumentRulesWiring.h"
#include "program/ModuleHolder.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/Tfrm_Passwort.h"
#include "documents/TDMBelegEK.h"
#include "stock/PartieRules.h"

#include <stdexcept>

namespace kh {

namespace {

// The purchase document module, fed from the central module's globals.
class BelegEKModule : public QObject
{
public:
    // services is static because it runs before the member ek exists. The global pointer is set in
    // the body, when ek is fully built.
    BelegEKModule(QObject* owner, TDM_DB& dm)
        : QObject(owner)
        , ek(dm.DB(), services(dm))
    {
        DMBelegEK = &ek;
    }
    static PurchaseModuleServices services(TDM_DB& dm)
    {
        PurchaseModuleServices s;
        s.context = [&dm] { return documentRulesContext(dm); };
        s.defaults = [&dm] { return recordDefaults(dm); };
        // The number comes back through the reference n; the return value tells whether one was
        // drawn.
        s.neueBelegNummer = [&dm](const QString& t, const QString& a, qint64& n) { return dm.NeueBelegNUMMER(t, a, n); };
        s.abgBis = [&dm] { return dm.Parameter.abgBis; };
        // Lot rows keep the module's own tags (the rules' defaults).
        s.attachLotRules = [&dm](kh::db::DataSet& ds) {
            attachPartieRules(ds, [&dm](const QString& t, const QString& a, qint64& n) { return dm.NeueBelegNUMMER(t, a, n); });
        };
        s.checkRight = [&dm](int recht) { return dm.CheckUserRecht(recht); };
        s.askPassword = [](const QString& caption) { return GetPasswortDialog(caption, QStringLiteral("system")); };
        s.setFieldFormat = [](kh::db::DataSet& ds) { SetFieldFormat(ds, false); };
        // The flag the window decided when the document was started.
        s.lagerVorgabe = [&dm] { return dm.BELagerVorgabe(); };
        return s;
    }
    TDMBelegEK ek;
};

} // namespace

void addPurchaseModules(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    // centralModule is called when the factory runs, not when it is inserted, so the central
    // module has to exist only by then. The owner deletes the object as its QObject parent.
    factories.insert(QStringLiteral("TDMBelegEK"), [](QObject* owner) -> QObject* {
        return new BelegEKModule(owner, centralModule());
    });
}

} // namespace kh
