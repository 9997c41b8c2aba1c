#pragma once
// The rules a batch row passes (stock and deposit batch entry): the values
// set before it is posted, the copy of the previous row with the opposite
// direction, and the arithmetic of the stock grid's cells as the user leaves
// them. All work on the row being edited of any dataset with the BELEGPOS
// columns.

#include <QString>
#include <QVariantList>

namespace kh::db { class DataSet; }

namespace kh {

// Before post of a stock row: refuses ("fehlerhafte Buchung") a row without
// article or direction or with 0 packages; then BP_LMENGE (quantity under
// purchase option 19, packages otherwise), BP_LPREIS, BP_LIEFDAT, BP_NETTO
// (packages or quantity by price type x price, to the cent), BP_WARENWERT,
// BP_LWERT, BP_LAGFAKT and BP_LAGER (a batch row is stock-effective).
void stockRowBeforePost(kh::db::DataSet& row, bool ekOption19);

// Before post of a deposit row: refuses a row without deposit type, address,
// direction or with 0 items; quantities are the items, BP_NETTO = items x
// price (not rounded). BP_POSNR is the entry kind given at insert only: an
// edited row keeps whose account it is.
void depositRowBeforePost(kh::db::DataSet& row);

// The values of every column of the current row.
QVariantList rowValues(kh::db::DataSet& row);
// Fills the row being inserted from saved (F7): every column but the first,
// with BP_BELEGART (the third) reversed. False when nothing was done.
bool copyRow(kh::db::DataSet& row, const QVariantList& saved);

// The stock grid's cell rules (rounded to four decimals):
//   Kolli, St/kg: BP_MENGE = St/kg x Kolli (when St/kg is not 0); BP_MASSE =
//                 BP_MENGE, or Kolli x BP_GEWICHT when St/kg is 1;
//   Menge:        Kolli = Menge / St/kg when they disagree and St/kg > 0;
//   Gewicht:      (price per weight only) see the entry window's rules.
void stockKolliLeft(kh::db::DataSet& row);
void stockMengeLeft(kh::db::DataSet& row);
void stockGewichtLeft(kh::db::DataSet& row, bool vkOption25);

// Column 0 of both grids: the input upper-cased; false (and the cell
// cleared) for anything but "A" and "Z".
bool directionLeft(kh::db::DataSet& row);

} // namespace kh
