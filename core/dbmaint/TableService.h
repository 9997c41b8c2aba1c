#pragma once
// The per-table work of the table service: each opens the table exclusively
// first (so nobody works in it meanwhile), does its action, closes it again.
// A table another program has open fails with ErrorCode::RecordLocked.
//   reindex  rebuilds every index of the table (REINDEX);
//   pack     gives the space of deleted rows back: PostgreSQL per table
//            (VACUUM (FULL, ANALYZE)), SQLite once for the whole file (VACUUM),
//            which packTables does after all tables were found free;
//   empty    deletes every row (Table::EmptyTable).

#include <QString>
#include <QStringList>

#include <functional>

namespace kh::db { class Connection; }

namespace kh {

void reindexTable(kh::db::Connection& conn, const QString& table);
void emptyTable(kh::db::Connection& conn, const QString& table);

// Packs the tables in the given order; packed(table, error) is told for each
// (error empty on success), in that order. cancelled() is asked between
// tables. Answers false when it was cancelled.
bool packTables(kh::db::Connection& conn, const QStringList& tables,
                const std::function<void(const QString& table, const QString& error)>& packed,
                const std::function<bool()>& cancelled = {});

} // namespace kh
