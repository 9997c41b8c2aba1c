#include "core/db/TableSql.h"

#include "core/db/Backend.h"
#include "core/db/Catalogue.h"
#include "core/db/Dialect.h"

#include <QRegularExpression>

namespace kh::db::detail {

RowWriter::RowWriter(Connection& conn, const QString& table, const QStringList& columns, const std::vector<FieldType>& types)
    : writable(size_t(columns.size()), true), m_defaulted(size_t(columns.size()), true), m_conn(conn),
      m_table(Dialect::identifier(table)), m_columns(columns),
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
    // a row read by its key whose key has gone NULL has no identity to be found by
    if (m_pg && key.id.isNull())
        throw DbError(ErrorCode::RecordChanged, QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht"));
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

bool RowWriter::storedAsWritten(int column) const
{
    if (!writable[size_t(column)] || column == m_rowidAlias) return false;
    switch (m_types[size_t(column)]) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency:   // four decimals: the stored double gives the same amount back
    case FieldType::Boolean:
    case FieldType::Date:
    case FieldType::Blob: return true;
    default: return false;      // times keep what their text form keeps; unknown columns
    }
}

std::vector<int> RowWriter::readBackColumns(const QByteArray& marks, bool markedOnly) const
{
    std::vector<int> out;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!writable[size_t(i)]) continue;
        const bool marked = marks[i] == '+';
        if (markedOnly ? (marked && !storedAsWritten(i)) : (marked ? !storedAsWritten(i) : filledByEngine(i)))
            out.push_back(i);
    }
    return out;
}

QString RowWriter::returningOf(const std::vector<int>& columns) const
{
    QString sql = QStringLiteral(" RETURNING ") + keySelect();
    for (int i : columns) sql += QStringLiteral(", ") + m_columns[i];
    return sql;
}

void RowWriter::readBackOf(Cursor& c, const std::vector<int>& columns, std::vector<QVariant>& values, RowKey& key)
{
    std::vector<QVariant> raw(c.columns().size());
    if (!c.fetch(raw.data()))
        throw DbError(ErrorCode::RecordChanged, QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht"));
    key.id = raw[0];
    key.version = QVariant();
    size_t pos = 1;
    for (int i : columns) values[size_t(i)] = convertToFieldType(raw[pos++], m_types[size_t(i)]);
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
        if (partialReadBack()) {
            const std::vector<int> back = readBackColumns(given, false);
            sql += returningOf(back);
            m_insertReadBack.insert(given, back);
        } else {
            sql += returning();
        }
        it = m_insertSql.insert(given, sql);
    }
    auto c = m_conn.openCursor(*it, params);
    if (partialReadBack()) {
        readBackOf(*c, m_insertReadBack[given], values, key);
        // left out without a default: stored as NULL, as a read-back would give it
        for (qsizetype i = 0; i < given.size(); ++i)
            if (writable[size_t(i)] && given[i] == '-' && !filledByEngine(int(i))) values[size_t(i)] = QVariant();
    } else {
        readBack(*c, values, key);
    }
}

std::optional<QVariant> RowWriter::storedTimeValue(int column, const QVariant& value) const
{
    if (!partialReadBack() || value.isNull()) return std::nullopt;
    // Written as their text form and read back by parsing it, as the
    // engine's interface does both: a date-time in another zone or UTC
    // comes back as local wall time, a time keeps whole milliseconds.
    switch (m_types[size_t(column)]) {
    case FieldType::DateTime: {
        if (value.typeId() != QMetaType::QDateTime) return std::nullopt;
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid() || dt.date().year() < 1 || dt.date().year() > 9999) return std::nullopt;
        const QByteArray text = isoDateTime(dt).toUtf8();
        const QDateTime back = parseIsoDateTime(text.constData(), int(text.size()));
        if (!back.isValid()) return std::nullopt;
        return convertToFieldType(QVariant(back), FieldType::DateTime);
    }
    case FieldType::Time: {
        if (value.typeId() != QMetaType::QTime) return std::nullopt;
        const QTime t = value.toTime();
        if (!t.isValid()) return std::nullopt;
        const QByteArray text = isoTime(t).toUtf8();
        const QTime back = parseIsoTime(text.constData(), int(text.size()));
        if (!back.isValid()) return std::nullopt;
        return convertToFieldType(QVariant(back), FieldType::Time);
    }
    default: return std::nullopt;
    }
}

bool RowWriter::updateNeedsReadBack(const std::vector<bool>& changed, const std::vector<QVariant>& values,
                                    std::vector<std::pair<size_t, QVariant>>& storedTimes) const
{
    storedTimes.clear();
    // PostgreSQL: the row version changes with every update and the lost-update
    // guard needs the new one; numeric columns round to their scale there.
    if (m_pg || m_hasTriggers) return true;
    for (size_t i = 0; i < size_t(m_columns.size()); ++i) {
        if (!writable[i] || !changed[i]) continue;
        if (int(i) == m_rowidAlias) return true;
        switch (m_types[i]) {
        case FieldType::String:
        case FieldType::Memo:
        case FieldType::Integer:
        case FieldType::Float:
        case FieldType::Currency:   // four decimals: the stored double gives the same amount back
        case FieldType::Boolean:
        case FieldType::Date:
        case FieldType::Blob: break;
        case FieldType::DateTime:
        case FieldType::Time:       // what comes back is known for a valid value of the column's kind
            if (std::optional<QVariant> stored = storedTimeValue(int(i), values[i]))
                storedTimes.emplace_back(i, std::move(*stored));
            else
                return true;
            break;
        default: return true;       // unknown columns
        }
    }
    return false;
}

void RowWriter::update(std::vector<QVariant>& values, const std::vector<bool>& changed, RowKey& key)
{
    // the statement depends only on which columns change: built once per set
    QByteArray set(m_columns.size() + 1, '-');
    QVariantList params;
    params.reserve(m_columns.size() + 2);
    for (size_t i = 0; i < size_t(m_columns.size()); ++i) {
        if (!writable[i] || !changed[i]) continue;
        set[qsizetype(i)] = '+';
        params << values[i];
    }
    if (params.isEmpty()) return;
    std::vector<std::pair<size_t, QVariant>> storedTimes;
    const bool readBackRow = updateNeedsReadBack(changed, values, storedTimes);
    set[m_columns.size()] = readBackRow ? 'R' : '-';
    params << keyParams(key);
    auto it = m_updateSql.constFind(set);
    if (it == m_updateSql.cend()) {
        QStringList sets;
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            if (set[i] == '+') sets << m_columns[int(i)] + QStringLiteral(" = ?");
        QString sql = QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + whereKey();
        // SQLite's RETURNING gives the row before its AFTER triggers ran:
        // with triggers the row is read again by its rowid, which stays
        if (readBackRow && partialReadBack()) sql += returningOf(readBackColumns(set, true));
        else if (readBackRow && (m_pg || !m_hasTriggers)) sql += returning();
        it = m_updateSql.insert(set, sql);
    }
    if (readBackRow && !m_pg && m_hasTriggers) {
        if (m_conn.exec(*it, params) != 1)
            throw DbError(ErrorCode::RecordChanged, QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht"));
        RowKey stored = key;
        if (m_rowidAlias >= 0 && changed[size_t(m_rowidAlias)]) stored.id = values[size_t(m_rowidAlias)];
        auto c = m_conn.openCursor(rereadSql(false), keyParams(stored));
        readBack(*c, values, key);
        return;
    }
    if (!readBackRow) {
        // Nothing in the row can differ from what was written and the rowid
        // stays: the values (dates with times as their text form gives them
        // back) and the key are already what is stored.
        if (m_conn.exec(*it, params) != 1)
            throw DbError(ErrorCode::RecordChanged, QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht"));
        for (auto& [column, stored] : storedTimes) values[column] = std::move(stored);
        return;
    }
    auto c = m_conn.openCursor(*it, params);
    if (partialReadBack())
        readBackOf(*c, readBackColumns(set, true), values, key);
    else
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
    m_rereadSql[0].clear();
    m_rereadSql[1].clear();
    m_updateSql.clear();
    m_insertSql.clear();
    m_insertReadBack.clear();
    // What an update without read-back must rule out (see updateNeedsReadBack).
    m_rowidAlias = -1;
    m_hasTriggers = true;
    m_defaulted.assign(size_t(m_columns.size()), true);
    // A copy: the connection's cache may be dropped while the facts are read.
    const TableKeyInfo info = m_conn.tableKeyInfo(m_table);
    if (!m_pg) {
        m_hasTriggers = info.hasTriggers;
        m_defaulted.assign(size_t(m_columns.size()), false);
        for (const QString& c : info.defaultedColumns) {
            qsizetype i = m_columns.indexOf(c.toUpper());
            if (i < 0) i = m_columns.indexOf(c);
            if (i >= 0) m_defaulted[size_t(i)] = true;   // one the dataset does not hold is never written
        }
        const QString& alias = info.integerPrimaryKey;
        if (!alias.isEmpty()) {
            m_rowidAlias = int(m_columns.indexOf(alias.toUpper()));
            if (m_rowidAlias < 0) m_rowidAlias = int(m_columns.indexOf(alias));
            if (m_rowidAlias < 0) m_hasTriggers = true;   // not found among the columns: stay careful
        }
    }
    // Per unique index its key columns and whether all of them are NOT NULL.
    std::vector<int> nullable;
    for (const TableKeyInfo::UniqueIndex& index : info.uniqueIndexes) {
        std::vector<int> cols;
        for (const QString& c : index.columns) {
            int i = int(m_columns.indexOf(c.toUpper()));
            if (i < 0) i = int(m_columns.indexOf(c));
            if (i < 0 || !writable[size_t(i)]) { cols.clear(); break; }
            cols.push_back(i);
        }
        if (cols.empty()) continue;
        if (index.notNull) {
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

QStringList RowWriter::selectedKey(Connection& conn, const QString& table, const QString& selectList, const QString& qualifier)
{
    if (conn.engine() != Engine::PostgreSQL) return {};
    const QString name = Dialect::identifier(table);
    const TableKeyInfo info = conn.tableKeyInfo(name);
    const QString list = selectList.trimmed();
    const bool all = list == QLatin1String("*") || list.compare(qualifier + QStringLiteral(".*"), Qt::CaseInsensitive) == 0;
    QStringList plain;
    if (!all) {
        static const QRegularExpression column(QStringLiteral("^(?:([A-Za-z_][A-Za-z0-9_]*)\\.)?([A-Za-z_][A-Za-z0-9_]*)$"));
        for (const QString& item : list.split(QLatin1Char(','))) {
            const auto m = column.match(item.trimmed());
            if (m.hasMatch() && (m.captured(1).isEmpty() || m.captured(1).compare(qualifier, Qt::CaseInsensitive) == 0))
                plain << m.captured(2).toUpper();
        }
    }
    auto held = [&](const TableKeyInfo::UniqueIndex& index) {
        if (index.columns.isEmpty()) return false;
        for (const QString& c : index.columns)
            if (!all && !plain.contains(c.toUpper())) return false;
        return true;
    };
    // the index findUniqueKey takes: the first of NOT NULL columns, else the first
    for (const TableKeyInfo::UniqueIndex& index : info.uniqueIndexes)
        if (index.notNull && held(index)) return index.columns;
    for (const TableKeyInfo::UniqueIndex& index : info.uniqueIndexes) {
        if (!held(index)) continue;
        // a key that may be NULL serves while no row has a NULL in it
        QStringList isNull;
        for (const QString& c : index.columns) isNull << c + QStringLiteral(" IS NULL");
        const bool nulls = conn.selectValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + name + QStringLiteral(" WHERE ")
                                            + isNull.join(QStringLiteral(" OR ")) + QLatin1Char(')'))
                               .toBool();
        return nulls ? QStringList() : index.columns;
    }
    return {};
}

bool RowWriter::keyIs(const QStringList& columns) const
{
    if (columns.size() != qsizetype(uniqueColumns.size())) return false;
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (m_columns[uniqueColumns[size_t(i)]].compare(Dialect::identifier(columns[i]), Qt::CaseInsensitive) != 0) return false;
    return true;
}

const QString& RowWriter::rereadSql(bool byKey)
{
    QString& sql = m_rereadSql[byKey ? 1 : 0];
    if (sql.isEmpty()) {
        QStringList cols;
        for (int i = 0; i < m_columns.size(); ++i)
            if (writable[size_t(i)]) cols << m_columns[i];
        sql = QStringLiteral("SELECT ") + keySelect() + (cols.isEmpty() ? QString() : QStringLiteral(", ") + cols.join(QStringLiteral(", ")))
            + QStringLiteral(" FROM ") + m_table;
        if (byKey) {
            QStringList where;
            for (int i : uniqueColumns) where << m_columns[i] + QStringLiteral(" = ?");
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        } else {
            sql += whereKey();
        }
    }
    return sql;
}

bool RowWriter::reread(std::vector<QVariant>& values, RowKey& key)
{
    if (!uniqueColumns.empty()) {
        QVariantList params;
        for (int i : uniqueColumns) {
            if (values[size_t(i)].isNull()) { params.clear(); break; }
            params << values[size_t(i)];
        }
        if (!params.isEmpty()) {
            auto c = m_conn.openCursor(rereadSql(true), params);
            try {
                readBack(*c, values, key);
                return true;
            } catch (const DbError& e) {
                if (e.code() != ErrorCode::RecordChanged) throw;
                return false;
            }
        }
    }

    auto c = m_conn.openCursor(rereadSql(false), keyParams(key));
    try {
        readBack(*c, values, key);
    } catch (const DbError& e) {
        if (e.code() == ErrorCode::RecordChanged) return false;
        throw;
    }
    return true;
}

bool RowWriter::rereadMany(std::vector<std::vector<QVariant>>& rows, std::vector<RowKey>& keys, std::vector<bool>& found)
{
    if (uniqueColumns.size() != 1)
        return false;
    const size_t col = size_t(uniqueColumns.front());
    QHash<QString, size_t> byKey;
    QVariantList params;
    QStringList marks;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QVariant& v = rows[i][col];
        if (v.isNull())
            return false;
        byKey.insert(v.toString(), i);
        params << v;
        marks << QStringLiteral("?");
    }
    found.assign(rows.size(), false);
    if (rows.empty())
        return true;
    QString sql = rereadSql(true);
    sql.truncate(sql.lastIndexOf(QStringLiteral(" WHERE ")));
    sql += QStringLiteral(" WHERE ") + m_columns[qsizetype(col)] + QStringLiteral(" IN (") + marks.join(QStringLiteral(", "))
        + QLatin1Char(')');
    auto c = m_conn.openCursor(sql, params);
    std::vector<QVariant> raw(c->columns().size());
    const int k = keyColumns();
    while (c->fetch(raw.data())) {
        // the key column is among the columns read: where it sits in the row
        size_t pos = size_t(k);
        QVariant keyValue;
        for (size_t i = 0; i < size_t(m_columns.size()); ++i) {
            if (!writable[i]) continue;
            if (i == col) keyValue = convertToFieldType(raw[pos], m_types[i]);
            ++pos;
        }
        const auto at = byKey.constFind(keyValue.toString());
        if (at == byKey.constEnd()) continue;
        std::vector<QVariant>& values = rows[*at];
        RowKey& key = keys[*at];
        key.id = raw[0];
        key.version = k > 1 ? raw[1] : QVariant();
        pos = size_t(k);
        for (size_t i = 0; i < values.size() && i < size_t(m_columns.size()); ++i) {
            if (!writable[i]) continue;
            values[i] = convertToFieldType(raw[pos++], m_types[i]);
        }
        found[*at] = true;
    }
    return true;
}

} // namespace kh::db::detail
