#pragma once
// The stocktaking procedures over the work table INVENTUR, which a
// stocktaking needs alone: preparing, booking and emptying are refused with
// "Inventur wird von einem anderen Benutzer bearbeitet" while another user
// has the table open.
//
//   SET_INVENTUR(VARTIKEL, BARTIKEL, VWGR, BWGR, IDATUM, ISELEKT)
//     refills INVENTUR with one row per stock article in both ranges (and of
//     main articles with HA_SELEKT = the selection when one is given): SOLL =
//     the stock on IDATUM (StockFigures.h), price HA_EKPREIS, date IDATUM.
//   SET_INVBUCHEN(IEKPREIS, INULL) -> OANZAHL
//     in one transaction, the stock articles locked before their movements are
//     summed: per article the counted rows summed (rows with nothing counted
//     only with INULL) become AR_INVENTUR, AR_KOLLIINV at AR_INVDATUM (the
//     rows' date), AR_INVDIFF = count - stock on that day, AR_VORJAHR and
//     AR_VJKOLLI 0, and EK, VK, BE and stock the count plus the movements
//     after the date. With IEKPREIS the counted price becomes AR_EKPREIS.
//     OANZAHL: the rows booked.

#include <QString>

namespace kh::db { class Connection; class DataSet; class ProcedureContext; }

namespace kh {

inline const QString InventurBesetzt = QStringLiteral("Inventur wird von einem anderen Benutzer bearbeitet");

void SET_INVENTUR(kh::db::ProcedureContext& ctx);
void SET_INVBUCHEN(kh::db::ProcedureContext& ctx);

// Empties INVENTUR under its exclusive lock.
void emptyInventur(kh::db::Connection& conn);

// The counted-figure rule before a stocktaking row is posted.
void countedFigures(kh::db::DataSet& row, bool autoMenge, bool ekOption19);

} // namespace kh
