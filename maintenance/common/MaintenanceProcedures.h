#pragma once
// Registers the maintenance procedures of the tenant database (data check,
// year-end closing, turnover, clearing), replacing their placeholders.

namespace kh::db { class ProcedureRegistry; }

namespace kh {

void registerMaintenanceProcedures(kh::db::ProcedureRegistry& registry);

} // namespace kh
