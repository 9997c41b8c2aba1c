#pragma once
// Availability per article and delivery date, and the statements of the
// availability window's two lists.
//
//   SET_VERFUEGBAR(VDATUM, BDATUM) replaces every row of VERFUEGBAR in one
//   transaction from one statement (one snapshot): per article and delivery
//   date from VDATUM to BDATUM with orders or sales,
//     VB_EKMENGE  the packages of open purchase orders due that day,
//     VB_VKMENGE  the packages of booked sales deliveries and invoices due,
//     VB_MENGE    the previous day's VB_MENGE + EK - VK, starting from the
//                 article's AR_KOLLIBESTAND plus the booked sales packages
//                 due from VDATUM on (still in the house today).
//   A purchase order taken over into a delivery moves its packages from the
//   orders into the stock in one step, so an article's last VB_MENGE stays.

#include <QDate>
#include <QString>
#include <QVariantList>

namespace kh::db { class ProcedureContext; class Query; }

namespace kh {

void SET_VERFUEGBAR(kh::db::ProcedureContext& ctx);

// "Daten filtern": with an article range (either end given) the rows from
// the filter date in the range, otherwise all rows. Values bound.
void filterVerfuegbar(kh::db::Query& q, const QDate& ab, const QString& von, const QString& bis);
void filterBestellungen(kh::db::Query& q, const QDate& ab, const QString& von, const QString& bis);
// The order list's own statement with its parameter "Lieferdatum" (before
// every "Daten aufbereiten" and activation).
void bestellungenBis(kh::db::Query& q, const QDateTime& lieferdatum);

} // namespace kh
