#include "program/ProgramAssembly.h"

#include "core/app/TDM_DB.h"
#include "program/AddressWindowWiring.h"
#include "program/AdrArtWiring.h"
#include "program/CodeTableWiring.h"
#include "program/CollectiveWiring.h"
#include "program/DocumentListWiring.h"
#include "program/DocumentPrintWiring.h"
#include "program/DocumentWiring.h"
#include "program/MaintenanceWiring.h"
#include "program/MasterDataWiring.h"
#include "program/OrderWiring.h"
#include "program/PaymentWindowWiring.h"
#include "program/PaymentWiring.h"
#include "program/PurchaseEntryWiring.h"
#include "program/PurchaseWiring.h"
#include "program/SalesEntryWiring.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"

namespace kh {

ModuleFactories programModuleFactories()
{
    ModuleFactories factories = baseModuleFactories();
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
    addMaintenanceModules(factories);
    return factories;
}

void registerProgramWindows(ProgramSession& session)
{
    if (!DM_DB)
        return;
    if (DMSTAMM && DMBASIS) {
        registerParameterWindow(*DMSTAMM, *DMBASIS, *DM_DB, session);
        registerMasterDataWindows(*DMSTAMM, *DMBASIS, *DM_DB);
    }
    if (DMSTAMM) {
        registerCodeTableWindows(*DMSTAMM, *DM_DB);
        registerAddressWindows(*DMSTAMM);
    }
    registerPaymentWindows();
    registerPurchaseEntryWindows(*DM_DB);
    registerSalesEntryWindows(*DM_DB);
    registerMaintenanceWindows(*DM_DB);
}

} // namespace kh
