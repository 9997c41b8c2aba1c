#pragma once
// Creates tables of the shipped structure file (data/KISTENHOF.DBS) and views
// of the shipped procedure script in a test database, so tests run on the very
// columns, indexes and views a tenant gets.

#include <QStringList>

namespace kh::db { class Connection; }

namespace kh::test {

void createTables(kh::db::Connection& conn, const QStringList& tables);

// Creates the named views of the shipped procedure script (data/KHProcedure.sql);
// a name the script does not hold throws.
void createViews(kh::db::Connection& conn, const QStringList& views);

} // namespace kh::test
