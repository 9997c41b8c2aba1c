#include "core/db/TableSql.h"

#include "core/db/Backend.h"
#include "core/db/Dialect.h"

namespace kh::db::detail {

RowWriter::RowWriter(Connection& conn, const QString& table, const QStringList& columns, const std::vector<FieldType>& types)
    : writable(size_t(columns.size()), true), m_conn(conn), m_table(Dialect::identifier(table)), m_columns(columns),
      m_types(types), m_pg(conn.engine() == Engine::PostgreSQL)
{
}

QString RowWriter::keySelect(const QString& q) const
{
    const QString p = q.isEmpty() ? QString() : q + QLatin1Char('.');
    // ctid and xmin as they are: the server writes them as text itself, a cast
    // would build a text value per row first
    return m_pg ? QStringLiteral("%1ctid, %1xmin").arg(p) : p + QStringLiteral("rowid");
}

int RowWriter::keyColumns() const { return m_pg ? 2 : 1; }

void RowWriter::split(const std::vector<QVariant>& raw, int keyCols, QVariant* values, size_t n, RowKey& key)
{
    key.id = raw[0];
    key.version = keyCols > 1 ? raw[1] : QVariant();
    for (size_t i = 0; i < n; ++i) values[i] = raw[size_t(keyCols) + i];
}

QString RowWriter::whereKey() const
{
    return m_pg ? QStringLiteral(" WHERE ctid = ?::tid AND xmin::text = ?") : QStringLiteral(" WHERE rowid = ?");
}

QVariantList RowWriter::keyParams(const RowKey& key) const
{
    return m_pg ? QVariantList{key.id.toString(), key.version.toString()} : QVariantList{key.id};
}

QString RowWriter::returning() const
{
    QStringList cols;
    for (int i = 0; i < m_columns.size(); ++i)
        if (writable[size_t(i)]) cols << m_columns[i];
    return QStringLiteral(" RETURNING ") + keySelect() + (cols.isEmpty() ? QString() : QStringLiteral(", ") + cols.join(QStringLiteral(", ")));
}

void RowWriter::readBack(Cursor& c, std::vector<QVariant>& values, RowKey& key)
{
    std::vector<QVariant> raw(c.columns().size());
    if (!c.fetch(raw.data()))
        throw DbError(ErrorCode::RecordChanged, QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht"));
    const int k = keyColumns();
    key.id = raw[0];
    key.version = k > 1 ? raw[1] : QVariant();
    size_t pos = size_t(k);
    for (size_t i = 0; i < values.size() && i < size_t(m_columns.size()); ++i) {
        if (!writable[i]) continue;
        values[i] = convertToFieldType(raw[pos++], m_types[i]);
    }
    // the statement is complete after its one row
    while (c.fetch(raw.data())) {}
}

void RowWriter::insert(std::vector<QVariant>& values, const std::vector<bool>& assigned, const std::vector<bool>& autoInc, RowKey& key)
{
    // the statement depends only on which columns are given: built once per set
    QByteArray given(m_columns.size(), '-');
    QVariantList params;
    params.reserve(m_columns.size());
    for (size_t i = 0; i < size_t(m_columns.size()); ++i) {
        if (!writable[i]) continue;
        const bool give = autoInc[i] ? !values[i].isNull() : (assigned[i] || !values[i].isNull());
        if (!give) continue;
        given[qsizetype(i)] = '+';
        params << values[i];
    }
    auto it = m_insertSql.constFind(given);
    if (it == m_insertSql.cend()) {
        QStringList cols;
        for (qsizetype i = 0; i < given.size(); ++i)
            if (given[i] == '+') cols << m_columns[int(i)];
        QString sql = QStringLiteral("INSERT INTO ") + m_table;
        if (cols.isEmpty())
            sql += QStringLiteral(" DEFAULT VALUES");
        else
            sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                + QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
        sql += returning();
        it = m_insertSql.insert(given, sql);
    }
    auto c = m_conn.openCursor(*it, params);
    readBack(*c, values, key);
}

void RowWriter::update(std::vector<QVariant>& values, const std::vector<bool>& changed, RowKey& key)
{
    QStringList sets;
    QVariantList params;
    for (size_t i = 0; i < size_t(m_columns.size()); ++i) {
        if (!writable[i] || !changed[i]) continue;
        sets << m_columns[int(i)] + QStringLiteral(" = ?");
        params << values[i];
    }
    if (sets.isEmpty()) return;
    params << keyParams(key);
    const QString sql = QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + whereKey() + returning();
    auto c = m_conn.openCursor(sql, params);
    readBack(*c, values, key);
}

void RowWriter::remove(const RowKey& key)
{
    const qint64 n = m_conn.exec(QStringLiteral("DELETE FROM ") + m_table + whereKey(), keyParams(key));
    if (n == 0)
        throw DbError(ErrorCode::RecordChanged, QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht"));
}

void RowWriter::findUniqueKey()
{
    uniqueColumns.clear();
    m_keyNotNull = false;
    // Unique indexes over plain columns that hold for the whole table at every
    // moment (no partial, deferred or unfinished ones), the primary key first;
    // per index its key columns and whether all of them are NOT NULL.
    Rows r = !m_pg ? m_conn.select(QStringLiteral(
        "SELECT (SELECT group_concat(i.name, ',') FROM (SELECT name FROM pragma_index_info(l.name) ORDER BY seqno) i),"
        " NOT EXISTS (SELECT 1 FROM pragma_index_info(l.name) i LEFT JOIN pragma_table_info(?) c ON c.name = i.name"
        " WHERE i.name IS NULL OR c.\"notnull\" = 0)"
        " FROM pragma_index_list(?) l WHERE l.\"unique\" AND NOT l.partial ORDER BY l.origin = 'pk' DESC, l.name"), {m_table, m_table})
                   : m_conn.select(QStringLiteral(
        "SELECT (SELECT string_agg(a.attname, ',' ORDER BY k.ord) FROM unnest(ix.indkey::int2[]) WITH ORDINALITY k(attnum, ord)"
        " JOIN pg_attribute a ON a.attrelid = ix.indrelid AND a.attnum = k.attnum WHERE k.ord <= ix.indnkeyatts),"
        " NOT EXISTS (SELECT 1 FROM unnest(ix.indkey::int2[]) WITH ORDINALITY k(attnum, ord)"
        " JOIN pg_attribute a ON a.attrelid = ix.indrelid AND a.attnum = k.attnum WHERE k.ord <= ix.indnkeyatts AND NOT a.attnotnull)"
        " FROM pg_index ix JOIN pg_class c ON c.oid = ix.indexrelid"
        " WHERE ix.indrelid = to_regclass(?) AND ix.indisunique AND ix.indisvalid AND ix.indimmediate"
        " AND ix.indpred IS NULL AND ix.indexprs IS NULL"
        " ORDER BY ix.indisprimary DESC, c.relname"), {m_table});
    std::vector<int> nullable;
    while (r.next()) {
        std::vector<int> cols;
        for (const QString& c : r.value(0).toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            int i = int(m_columns.indexOf(c.toUpper()));
            if (i < 0) i = int(m_columns.indexOf(c));
            if (i < 0 || !writable[size_t(i)]) { cols.clear(); break; }
            cols.push_back(i);
        }
        if (cols.empty()) continue;
        if (r.value(1).toBool()) {
            uniqueColumns = cols;
            m_keyNotNull = true;
            return;
        }
        if (nullable.empty()) nullable = cols;
    }
    // a key that may be NULL finds most rows, the others by their identity
    // (on PostgreSQL, where the identity changes with every update; SQLite's
    // rowid stays, so there the rowid alone serves)
    if (m_pg) uniqueColumns = nullable;
}

QString RowWriter::lockKey(const QVariant* values, const RowKey& key) const
{
    if (uniqueColumns.empty()) return key.id.toString();
    QStringList parts;
    for (int i : uniqueColumns) parts << values[i].toString();
    return QStringLiteral("U:") + parts.join(QChar(0x1f));
}

bool RowWriter::reread(std::vector<QVariant>& values, RowKey& key)
{
    if (!uniqueColumns.empty()) {
        QStringList cols;
        for (int i = 0; i < m_columns.size(); ++i)
            if (writable[size_t(i)]) cols << m_columns[i];
        QStringList where;
        QVariantList params;
        for (int i : uniqueColumns) {
            if (values[size_t(i)].isNull()) { where.clear(); break; }
            where << m_columns[i] + QStringLiteral(" = ?");
            params << values[size_t(i)];
        }
        if (!where.isEmpty()) {
            const QString sql = QStringLiteral("SELECT ") + keySelect() + QStringLiteral(", ") + cols.join(QStringLiteral(", "))
                + QStringLiteral(" FROM ") + m_table + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
            auto c = m_conn.openCursor(sql, params);
            try {
                readBack(*c, values, key);
                return true;
            } catch (const DbError& e) {
                if (e.code() != ErrorCode::RecordChanged) throw;
                return false;
            }
        }
    }

    QStringList cols;
    for (int i = 0; i < m_columns.size(); ++i)
        if (writable[size_t(i)]) cols << m_columns[i];
    const QString sql = QStringLiteral("SELECT ") + keySelect() + (cols.isEmpty() ? QString() : QStringLiteral(", ") + cols.join(QStringLiteral(", ")))
        + QStringLiteral(" FROM ") + m_table + whereKey();
    auto c = m_conn.openCursor(sql, keyParams(key));
    try {
        readBack(*c, values, key);
    } catch (const DbError& e) {
        if (e.code() == ErrorCode::RecordChanged) return false;
        throw;
    }
    return true;
}

} // namespace kh::db::detail
