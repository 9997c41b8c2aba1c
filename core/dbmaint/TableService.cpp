/*
 * Maintains the tables of a tenant's database: rebuilding indexes, emptying, and packing to
 * reclaim space. Each operation first opens the table exclusively through the shared helper, so it
 * fails on that table if the open does. Packing differs by engine: PostgreSQL packs and reports
 * table by table, while SQLite collects all tables first, packs the file once and reports at the
 * end.
 */
#include "core/dbmaint/TableService.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Table.h"

#include <memory>

namespace kh {

using kh::db::Connection;
using kh::db::Dialect;

namespace {

std::unique_ptr<kh::db::Table> openExclusively(Connection& conn, const QString& table)
{
    auto tb = std::make_unique<kh::db::Table>(conn, table);
    tb->setName(QStringLiteral("TB_Index"));
    tb->setExclusive(true);
    tb->Open();
    return tb;
}

} // namespace

void reindexTable(Connection& conn, const QString& table)
{
    auto tb = openExclusively(conn, table);
    const QString name = Dialect::identifier(table);
    // SQLite's REINDEX takes the bare table name and rebuilds all indexes of that table;
    // PostgreSQL needs the keyword to know what the name stands for.
    conn.exec(conn.engine() == kh::db::Engine::PostgreSQL ? QStringLiteral("REINDEX TABLE ") + name
                                                          : QStringLiteral("REINDEX ") + name);
    tb->Close();
}

void emptyTable(Connection& conn, const QString& table)
{
    auto tb = openExclusively(conn, table);
    tb->EmptyTable();
    tb->Close();
}

// True means that the run was not cancelled, not that every table was packed: failures reach the
// caller only as the second argument of packed, which is empty on success.
bool packTables(Connection& conn, const QStringList& tables,
                const std::function<void(const QString&, const QString&)>& packed, const std::function<bool()>& cancelled)
{
    const bool sqlite = conn.engine() == kh::db::Engine::SQLite;
    // SQLite packs the file as a whole: every table is held exclusively while it runs.
    std::vector<std::unique_ptr<kh::db::Table>> held;
    QStringList free;
    std::vector<std::pair<QString, QString>> outcome;
    for (const QString& table : tables) {
        // Asked only between tables. On SQLite a cancel means that nothing is packed or reported;
        // on PostgreSQL the tables already done stay packed.
        if (cancelled && cancelled())
            return false;
        try {
            auto tb = openExclusively(conn, table);
            if (sqlite) {
                held.push_back(std::move(tb));
                outcome.emplace_back(table, QString());
                continue;
            }
            // VACUUM FULL takes an exclusive lock of its own, so the table is closed before it
            // runs.
            tb->Close();
            conn.exec(QStringLiteral("VACUUM (FULL, ANALYZE) ") + Dialect::identifier(table));
            packed(table, QString());
        } catch (const std::exception& e) {
            // A failure concerns this table only and the loop goes on. SQLite keeps the text for
            // the final report.
            if (sqlite)
                outcome.emplace_back(table, kh::db::errorText(e));
            else
                packed(table, kh::db::errorText(e));
        }
    }
    if (!sqlite)
        return true;
    QString error;
    if (!held.empty()) {
        try {
            conn.exec(QStringLiteral("VACUUM"));
        } catch (const std::exception& e) {
            error = kh::db::errorText(e);
        }
    }
    // The tables are released before the callbacks run, so packed does not find them still held.
    held.clear();
    // A table that could not be opened keeps its own error; the others share the result of the
    // single VACUUM.
    for (const auto& [table, tableError] : outcome)
        packed(table, tableError.isEmpty() ? error : tableError);
    return true;
}

} // namespace kh
