#pragma once
// Payment terms of an order header from the code list "ZB": days and
// cash-discount rates of the chosen terms copied into the header.

namespace kh::db {
class Connection;
class DataSet;
}

namespace kh {

// Copies the days and rates of the terms BE_ZB names into the header
// (BE_ZBTAGE, BE_ZBTAGE1, BE_ZBSK1, BE_ZBTAGE2, BE_ZBSK2), putting it into
// edit when needed. False, and nothing changed, when the header has no terms
// or the code list does not hold them.
bool zahlungsbedingungUebernehmen(kh::db::Connection& conn, kh::db::DataSet& kopf);

} // namespace kh
