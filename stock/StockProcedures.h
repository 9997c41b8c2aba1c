#pragma once
// Registers the stock procedures: BUCHESTAPEL, SET_VERFUEGBAR, SET_INVENTUR
// and SET_INVBUCHEN (replacing the placeholders of the same names).

namespace kh::db { class ProcedureRegistry; }

namespace kh {

void registerStockProcedures(kh::db::ProcedureRegistry& registry);

} // namespace kh
