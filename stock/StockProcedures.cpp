/*
 * Makes the four stock procedures callable by name, tying each name to its function and its list
 * of input parameters.
 */
#include "stock/StockProcedures.h"

#include "stock/Availability.h"
#include "stock/BatchBooking.h"
#include "stock/Stocktaking.h"

#include "core/db/StoredProc.h"

namespace kh {

void registerStockProcedures(kh::db::ProcedureRegistry& registry)
{
    const auto s = [](const char* n) { return QString::fromLatin1(n); };
    registry.add(s("BUCHESTAPEL"), BUCHESTAPEL, {s("IFNAME"), s("IBUCHART")});
    registry.add(s("SET_VERFUEGBAR"), SET_VERFUEGBAR, {s("VDATUM"), s("BDATUM")});
    // These spellings must match the names SET_INVENTUR asks its context for, such as IDATUM.
    registry.add(s("SET_INVENTUR"), SET_INVENTUR,
                 {s("VARTIKEL"), s("BARTIKEL"), s("VWGR"), s("BWGR"), s("IDATUM"), s("ISELEKT")});
    registry.add(s("SET_INVBUCHEN"), SET_INVBUCHEN, {s("IEKPREIS"), s("INULL")});
}

} // namespace kh
