/*
 * Puts the program together in two steps: first the table of module factories, then the menu
 * windows over the modules created from it. The second step reads the global module pointers, so
 * it has to run after the modules were started. Windows whose modules are absent are skipped.
 */
#include "program/ProgramAssembly.h"

#include "core/app/TDM_DB.h"
#include "core/dbmaint/TDMREORG.h"
#include "program/AddressWindowWiring.h"
#include "program/AdrArtWiring.h"
#include "program/BatchListWiring.h"
#include "program/CodeTableWiring.h"
#include "program/CollectiveWiring.h"
#include "program/DocumentListWiring.h"
#include "program/DocumentPrintWiring.h"
#include "program/DocumentWiring.h"
#include "program/EditorWiring.h"
#include "program/InfoWindowsWiring.h"
#include "program/MailWiring.h"
#include "program/MaintenanceWiring.h"
#include "program/MasterDataWiring.h"
#include "program/MasterListWiring.h"
#include "program/OrderWiring.h"
#include "program/PaymentWindowWiring.h"
#include "program/PaymentWiring.h"
#include "program/PurchaseEntryWiring.h"
#include "program/PurchaseWiring.h"
#include "program/SalesEntryWiring.h"
#include "program/UserAdminWiring.h"
#include "program/StockWindowsWiring.h"
#include "program/StatisticsListWiring.h"
#include "program/DailyStatisticsWiring.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"

namespace kh {

ModuleFactories programModuleFactories()
{
    // QHash keeps no order, so the sequence of these calls does not decide when a module is
    // created. It does matter for equal names: a later insert replaces the earlier factory.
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
    addMailModules(factories);
    addStockWindows(factories);
    addStatisticsListWindows(factories);
    addDailyStatistics(factories);
    addMasterListWindows(factories);
    addBatchListWindows(factories);
    addMaintenanceModules(factories);
    return factories;
}

void registerProgramWindows(ProgramSession& session)
{
    // Takes no module and is therefore registered even when DM_DB is null.
    registerEditorWindow();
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
    // Needs no check for its module here, since the window tests DMOP when it is opened.
    registerPaymentWindows();
    registerPurchaseEntryWindows(*DM_DB);
    registerSalesEntryWindows(*DM_DB);
    registerUserAdminWindow(*DM_DB);
    if (DMREORG)
        registerInfoWindows(*DM_DB, *DMREORG);
    // DMBASIS is passed as a pointer and may be null at this point, unlike the modules above,
    // which are dereferenced after a check.
    registerMailWindows(*DM_DB, DMBASIS);
    registerMaintenanceWindows(*DM_DB);
}

} // namespace kh
