#pragma once
// Dunning a customer: the letter lists a copy of the customer's open items
// (dropping an item from the letter never touches the document), carries a
// fee and a payment period as value columns, and the customer's dunning
// level rises only when the clerk says so.

#include <QDate>
#include <QString>

namespace kh {
class TDMGLOBAL;
namespace db { class DataSet; }

// The value texts the letter gets: the fee as "%8.2f", the period in days as
// "%8.0f" (right-aligned in eight characters, a point as decimal sign).
QString MahngebuehrText(double gebuehr);
QString ZahlfristText(double tage);

// The one-row value set of the report globals with the columns
// "Mahngebuehr" and "Zahlfrist".
void MahnWerteSetzen(TDMGLOBAL& global, double gebuehr, double tage);

// The customer's "must not be dunned" mark (KD_MAHN).
bool DarfNichtGemahntWerden(db::DataSet& kunden);

// Raises the current customer's level: KD_MAHNLAST := today,
// KD_MAHNSTUFE := KD_MAHNSTUFE + 1 (an empty level counts as 0), posted at
// once. Does nothing while the customer table is closed or empty.
void MahnstufeSetzen(db::DataSet& kunden, const QDate& heute);

} // namespace kh
