#pragma once
// Creates tables of the shipped structure file (data/KISTENHOF.DBS) in a test
// database, so tests run on the very columns and indexes a tenant gets.

#include <QStringList>

namespace kh::db { class Connection; }

namespace kh::test {

void createTables(kh::db::Connection& conn, const QStringList& tables);

} // namespace kh::test
