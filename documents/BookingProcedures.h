#pragma once
// The booking procedures of the tenant database. Each books one document line
// (or its change) into a balance; the sign of the movement comes from the
// stock-sign table (StockSigns.h) by the direction and type passed. Balances
// change only as "col = col + ?" inside the caller's transaction, so that
// concurrent documents add up; a failure raises and undoes the whole post.
//
//   SET_ARTIKELBESTAND(ITYP, IART, IARTIKEL, IKOLLI, IMENGE, IMASSE, IPREIS,
//                      IEKPREIS, IKOLLIPREIS, IWERT, IDATUM)   stock article
//   SET_PARTIEBESTAND(ITYP, IART, IPARTIE, IKOLLI, IMENGE, IPREIS, IWERT, ISTKG)
//                                                              lot (0 or gone: nothing)
//   SET_PFANDBESTAND(TYP, ART, PFAND, MENGE)                   deposit type's stock
//   SET_ADRARTBESTAND(TYP, ART, ARTART, ADRESSE, ARTIKEL, DATUM, KOLLI, MENGE,
//                     PREIS, WERT)                             customer/supplier account
//   SET_UPDATEBESTAND(same as SET_ADRARTBESTAND)               a taken-over offer or
//       purchase-order line booked in full with the sign of its type; a purchase
//       order's quantity and value also come off the ordered stock.
// ERROR is set to 0 on success (nothing reads it; failures raise).

#include "core/base/Currency.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kh::db { class Connection; class ProcedureContext; class ProcedureRegistry; }

namespace kh {

void SET_ARTIKELBESTAND(kh::db::ProcedureContext& ctx);
void SET_PARTIEBESTAND(kh::db::ProcedureContext& ctx);
void SET_PFANDBESTAND(kh::db::ProcedureContext& ctx);
void SET_ADRARTBESTAND(kh::db::ProcedureContext& ctx);
void SET_UPDATEBESTAND(kh::db::ProcedureContext& ctx);

// Registers the five procedures (replacing placeholders of the same names).
void registerBookingProcedures(kh::db::ProcedureRegistry& registry);

// For tests only: runs on the booking's connection right after the stock
// article's guarded update changed no row and before the booking looks
// whether the row exists, the moment at which another booking may create it.
// Empty in the program.
using ArticleUpdateMissedHook = std::function<void(kh::db::Connection& conn, const QString& artikel)>;
ArticleUpdateMissedHook& articleUpdateMissedHook();

} // namespace kh
