#pragma once
// Rules of the address-article windows that need no window: the "begins
// with" locate of the search fields and of F3, and the index behind each
// sort choice.

#include <QString>

namespace kh::db { class DataSet; }

namespace kh {

// Moves to the first row (in the dataset's order) whose field begins with
// text, case ignored; a number compares by its decimal text. No match (or an
// empty text) leaves the row and answers false.
bool BeginntMitSuchen(kh::db::DataSet& ds, const QString& field, const QString& text);

// The index of a sort choice: address side "Artikel-Nr" / "Datum", article
// side "Adress-Nr" / "Datum".
QString AdrArtIndex(bool adressSeite, bool nachDatum);

} // namespace kh
