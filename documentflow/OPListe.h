#pragma once
// The open items of one customer or supplier: the documents the view
// OPLISTE counts as open, latest due date first, and the sum of their open
// amounts.

#include "core/base/Currency.h"

#include <QtGlobal>

namespace kh::db { class DataSet; class Query; }

namespace kh {

// Kind 0 lists sales documents, kind 1 purchase documents.
enum class OPArt { Verkauf = 0, Einkauf = 1 };

// Sets the query's statement for the address (bound as a parameter) and opens it.
void OeffneOPListe(kh::db::Query& query, OPArt art, qint64 adressNr);

// The sum of BE_OP over all rows of an open dataset, 0 when it has none.
// The cursor stays where it is.
Currency SummeOP(kh::db::DataSet& ds);

} // namespace kh
