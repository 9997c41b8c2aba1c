/*
 * Adds the closing and check modules to the start-up and opens the maintenance windows over them.
 * The factories publish each module through a global pointer, which the window callbacks test when
 * they run. Each window then gets the central module's directories or hooks before it is shown,
 * among them one shared function that closes the central module's datasets.
 */
#include "program/MaintenanceWiring.h"
#include "program/ModalWindowRegistration.h"
#include "program/ModuleHolder.h"
#include "program/WindowHooks.h"

#include "core/app/TDM_DB.h"
#include "core/db/StoredProc.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/ui/TFrm_Reorg.h"
#include "maintenance/common/MaintenanceProcedures.h"
#include "maintenance/common/TDMABSCHLUSS.h"
#include "maintenance/common/TDMCHECK.h"
#include "maintenance/common/ui/TFrm_Auslagerung.h"
#include "maintenance/common/ui/TFrm_Datencheck.h"
#include "masterdata/TDMSTAMM.h"

#include <memory>
#include <stdexcept>

namespace kh {

namespace {

// Resolved at each call, so the central module must exist by the time a factory runs, but not yet
// when it is added.
kh::db::Connection& centralConnection()
{
    return centralModule().DB();
}


} // namespace

void addMaintenanceModules(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    factories.insert(QStringLiteral("TDMABSCHLUSS"),
                     [](QObject* owner) { return new ModuleHolder<TDMABSCHLUSS>(owner, "DMABSCHLUSS", &DMABSCHLUSS, centralConnection()); });
    factories.insert(QStringLiteral("TDMCHECK"),
                     [](QObject* owner) { return new ModuleHolder<TDMCHECK>(owner, "DMCHECK", &DMCHECK, centralConnection()); });
}

// Enters the procedures in the process-wide registry; needs no data module.
void registerMaintenanceProcedureBodies()
{
    registerMaintenanceProcedures(kh::db::ProcedureRegistry::global());
}

void registerMaintenanceWindows(TDM_DB& dm)
{
    TDM_DB* d = &dm;
    // Each window callback keeps its own copy of this function, and all copies point to dm, which
    // must outlive the registrations.
    const auto closeAll = [d] { d->CloseAllADSDatasets(); };
    openModal(QStringLiteral("TFrm_Reorg"), QStringLiteral("IDX-(03)"), [d, closeAll](QWidget* owner) {
        // Tested at opening rather than at registration, so the windows can be registered before
        // the module exists.
        if (!DMREORG)
            throw std::runtime_error("Das Tabellen-Datenmodul fehlt.");
        reportHooks(QStringLiteral("TFrm_Reorg"), noHooks(QStringLiteral("TFrm_Reorg")));
        return std::make_unique<TFrm_Reorg>(*DMREORG, closeAll, d->LogVerzeichnis, owner);
    });
    openModal(QStringLiteral("TFrm_Datencheck"), QStringLiteral("CHECK-(1) "), [d, closeAll](QWidget* owner) {
        if (!DMCHECK)
            throw std::runtime_error("Das Prüfungs-Datenmodul fehlt.");
        auto w = std::make_unique<TFrm_Datencheck>(*DMCHECK, d->Benutzer.name, owner);
        // Hooks go in before the window is handed to reported, so that its list shows them as set.
        w->closeAll = closeAll;
        w->parameterLaden = [] {
            // Nothing is read between Open and Close, so any effect comes from opening the table
            // itself. The table ends up closed even if it was open before.
            if (DMSTAMM) {
                DMSTAMM->Tb_Parameter.Open();
                DMSTAMM->Tb_Parameter.Close();
            }
        };
        w->datenVerzeichnis = d->DatenVerzeichnis;
        return reported(QStringLiteral("TFrm_Datencheck"), std::move(w));
    });
    openModal(QStringLiteral("TFrm_Auslagerung"), QStringLiteral("ABS-(2)"), [d, closeAll](QWidget* owner) {
        if (!DMABSCHLUSS)
            throw std::runtime_error("Das Abschluss-Datenmodul fehlt.");
        // The module outlives the window, so its directories and hook are set again at each
        // opening and follow the central module's current values.
        DMABSCHLUSS->BackupVerzeichnis = d->BackupVerzeichnis;
        DMABSCHLUSS->DatenVerzeichnis = d->DatenVerzeichnis;
        DMABSCHLUSS->ParameterDatenLesen = [d] { d->ParameterDatenLesen(); };
        auto w = std::make_unique<TFrm_Auslagerung>(*DMABSCHLUSS, owner);
        w->closeAll = closeAll;
        return reported(QStringLiteral("TFrm_Auslagerung"), std::move(w));
    });
}

} // namespace kh
