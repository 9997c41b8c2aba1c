/*
 * Builds the program in two steps. addProgramModules fills the table of start-up factories;
 * registerProgramWindows needs the module pointers set by then, because it hands the modules
 * behind them to the windows by reference.
 */
#include "core/program/ProgramAssembly.h"

#include "core/app/TDM_DB.h"
#include "core/program/AddressWindowWiring.h"
#include "core/program/AdrArtWiring.h"
#include "core/program/CodeTableWiring.h"
#include "core/program/CollectiveWiring.h"
#include "core/program/DocumentListWiring.h"
#include "core/program/DocumentPrintWiring.h"
#include "core/program/DocumentWiring.h"
#include "core/program/MasterDataWiring.h"
#include "core/program/OrderWiring.h"
#include "core/program/PaymentWindowWiring.h"
#include "core/program/PaymentWiring.h"
#include "core/program/ProgramSession.h"
#include "core/program/PurchaseEntryWiring.h"
#include "core/program/PurchaseWiring.h"
#include "core/program/SalesEntryWiring.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"

namespace kh {

void addProgramModules(ModuleFactories& factories)
{
    // The table is keyed by module name; inserting a name a second time replaces the earlier
    // factory.
    addMasterDataModules(factories);
    addQueryModules(factories);
    addDocumentModules(factories);
    addDocumentPrintModules(factories);
    addOrders(factories);
    addPaymentModules(factories);
    addPurchaseModules(factories);
    addDocumentListModules(factories);
    addAddressArticleWindows(factories);
    addCollectiveModules(factories);
}

void registerProgramWindows(TDM_DB& dm, ProgramSession& session)
{
    // These two calls dereference both modules, so one missing module leaves out both
    // registrations.
    if (DMSTAMM && DMBASIS) {
        registerParameterWindow(*DMSTAMM, *DMBASIS, dm, session);
        registerMasterDataWindows(*DMSTAMM, *DMBASIS, dm);
    }
    // Checked on its own: without DMBASIS the code table and address windows are still registered.
    if (DMSTAMM) {
        registerCodeTableWindows(*DMSTAMM, dm);
        registerAddressWindows(*DMSTAMM);
    }
    registerPaymentWindows();
    registerPurchaseEntryWindows(dm);
    registerSalesEntryWindows(dm);
}

} // namespace kh
