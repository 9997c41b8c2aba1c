/*
 * Binds the procedure names of the maintenance area to the C++ functions that carry them out, with
 * the names of their input parameters and, where needed, how they stand to transactions.
 */
#include "maintenance/common/MaintenanceProcedures.h"

#include "maintenance/common/DatabaseClear.h"
#include "maintenance/common/MasterChecks.h"
#include "maintenance/common/Turnover.h"
#include "maintenance/common/YearEnd.h"

#include "core/db/StoredProc.h"

namespace kh {

void registerMaintenanceProcedures(kh::db::ProcedureRegistry& registry)
{
    using A = kh::db::ProcedureRegistry::Atomicity;
    // Makes the QString names from the plain literals below.
    const auto s = [](const char* n) { return QString::fromLatin1(n); };
    registry.add(s("CHECK_ARTIKEL"), CHECK_ARTIKEL);
    registry.add(s("CHECK_KUNDEN"), CHECK_KUNDEN);
    registry.add(s("CHECK_LIEFER"), CHECK_LIEFER);
    registry.add(s("SET_ABSCHLUSSCHECK"), SET_ABSCHLUSSCHECK, {s("IJAHR"), s("ILOESCHJAHR")});
    registry.add(s("SET_ABSCHLUSSKZ"), SET_ABSCHLUSSKZ, {s("IDATUM"), s("IVONJAHR"), s("IBISJAHR"), s("IJAHR")});
    registry.add(s("SET_ABSCHLUSSDEL"), SET_ABSCHLUSSDEL, {s("IJAHR")});
    // Packing cannot run inside a transaction; the turnover runs commit batch by batch.
    registry.add(s("SET_ABSCHLUSSPACK"), SET_ABSCHLUSSPACK, {}, A::OwnTransaction);
    registry.add(s("SETALL_ADUMSATZ"), SETALL_ADUMSATZ, {}, A::OwnTransaction);
    registry.add(s("SETALL_ARUMSATZ"), SETALL_ARUMSATZ, {}, A::OwnTransaction);
    // These names must match what the function reads from its context: DBCLEAR asks for IMODUS and
    // IUSER by exactly these strings.
    registry.add(s("DBCLEAR"), DBCLEAR, {s("IMODUS"), s("IUSER")});
}

} // namespace kh
