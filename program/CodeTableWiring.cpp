/*
 * Adds the query and search modules to the start-up factories and registers six code-table
 * windows. The factories fetch the central connection only when they run, while the windows keep
 * the master-data module they were registered with. Each opening builds a new window on that
 * module and passes it through reported().
 */
#include "program/CodeTableWiring.h"
#include "program/ModalWindowRegistration.h"
#include "program/ModuleHolder.h"
#include "program/WindowHooks.h"

#include "core/app/TDM_DB.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/UiServices.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMQUERY.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/TDMSUCHEN.h"
#include "masterdata/ui/TFrm_AdressGr.h"
#include "masterdata/ui/TFrm_DSD.h"
#include "masterdata/ui/TFrm_Pfandart.h"
#include "masterdata/ui/TFrm_Steuer.h"
#include "masterdata/ui/TFrm_Waehrung.h"
#include "masterdata/ui/TFrm_Warengruppen.h"

#include <memory>
#include <stdexcept>

namespace kh {

namespace {

kh::db::Connection& centralConnection()
{
    return centralModule().DB();
}

} // namespace

void addQueryModules(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    factories.insert(QStringLiteral("TDMQUERY"), [](QObject* owner) {
        auto* holder = new ModuleHolder<TDMQUERY>(owner, nullptr, nullptr, centralConnection());
        // Set after the holder has been built, so the hook is not yet there while the module is
        // being constructed. It fixes the second argument of the global function to false, as the
        // hook passes only the data set.
        holder->module.SetFieldFormat = [](kh::db::DataSet& ds) { kh::SetFieldFormat(ds, false); };
        return holder;
    });
    factories.insert(QStringLiteral("TDMSUCHEN"),
                     [](QObject* owner) { return new ModuleHolder<TDMSUCHEN>(owner, nullptr, nullptr, centralConnection()); });
}

void registerCodeTableWindows(TDMSTAMM& stamm, TDM_DB& dm)
{
    // The openers copy this pointer and use it at every later opening, so stamm must outlive the
    // menu registration.
    TDMSTAMM* s = &stamm;
    openModal(QStringLiteral("TFrm_Pfandart"), QStringLiteral("PFA-(1)"), [s](QWidget* owner) {
        return reported(QStringLiteral("TFrm_Pfandart"), std::make_unique<TFrm_Pfandart>(*s, owner));
    });
    openModal(QStringLiteral("TFrm_Steuer"), QString(), [s](QWidget* owner) {
        return reported(QStringLiteral("TFrm_Steuer"), std::make_unique<TFrm_Steuer>(*s, owner));
    });
    openModal(QStringLiteral("TFrm_Waehrung"), QStringLiteral("WAE-(1) "), [s](QWidget* owner) {
        // DMBASIS is read at each opening, unlike s, so the window gets the module in place at
        // that moment.
        return reported(QStringLiteral("TFrm_Waehrung"), std::make_unique<TFrm_Waehrung>(*s, DMBASIS, owner));
    });
    openModal(QStringLiteral("TFrm_DSD"), QStringLiteral("DSD-(6) "), [s](QWidget* owner) {
        return reported(QStringLiteral("TFrm_DSD"), std::make_unique<TFrm_DSD>(*s, owner));
    });
    openModal(QStringLiteral("TFrm_AdressGr"), QStringLiteral("AGR-(2)"), [s](QWidget* owner) {
        return reported(QStringLiteral("TFrm_AdressGr"), std::make_unique<TFrm_AdressGr>(*s, owner));
    });
    // The address is taken once, at registration. The connection object must therefore stay the
    // same one for as long as the entry can be chosen.
    kh::db::Connection* conn = &dm.DB();
    openModal(QStringLiteral("TFrm_Warengruppen"), QString(), [s, conn](QWidget* owner) {
        return reported(QStringLiteral("TFrm_Warengruppen"), std::make_unique<TFrm_Warengruppen>(*s, *conn, owner));
    });
}

} // namespace kh
