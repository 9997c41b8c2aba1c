#include "core/db/Table.h"

#include "core/db/Backend.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DetailBatch.h"
#include "core/db/Dialect.h"
#include "core/db/Locks.h"
#include "core/db/SelectAhead.h"
#include "core/db/TableSql.h"

#include <algorithm>
#include <optional>

namespace kh::db {

struct Table::KnownOrder
{
    QString sql;
    QVariantList params;
    QString mark;
    detail::RowStore rows;
};

namespace {

// The orders a search switches between: there and back. Each holds the
// identities of every row while the table is open.
constexpr size_t KnownOrders = 2;

// The most detail rows read for every row of a master at once; a master
// whose details are more is followed a statement per row.
constexpr int MaxBatchRows = 5000;
// A batch found stale before it served this many moves did not pay: while
// others write that often, the next moves read their rows one at a time.
constexpr int PayingMoves = 8;

// Stays the same while nothing is written in the database: taken before a
// read, an equal mark later says the read would give the same rows again.
// Empty where the engine cannot tell.
std::optional<QString> changeMark(Connection& c)
{
    if (c.engine() == Engine::PostgreSQL) {
        // The transactions still running and the next one to come: a write
        // committed since either was among those running or came later.
        return c.selectValue(QStringLiteral("SELECT pg_current_snapshot()::text")).toString();
    }
    const std::optional<Connection::ChangeStamp> s = c.changeStamp();
    if (!s) return std::nullopt;
    return QStringLiteral("%1:%2:%3").arg(s->version).arg(s->changes).arg(s->rollbacks);
}

} // namespace

Table::Table(Connection& conn, const QString& tableName) : DataSet(&conn), m_table(tableName) {}

Table::~Table()
{
    try { Close(); } catch (...) {}
}

void Table::setTableName(const QString& name)
{
    if (Active()) Close();
    m_table = name;
    m_knownOrders.clear();
}

void Table::setIndexFieldNames(const QString& fields)
{
    m_indexFields = fields;
    m_indexName.clear();
    if (!Active()) return;
    CheckBrowseMode();
    if (!reorderFetchedRows()) Refresh();
}

// A search switching between orders of a big table must not read every row
// again: the rows it holds are put into the new order as the database sorts
// them, read as identities and index fields only. Any row added, removed or
// changed elsewhere meanwhile makes it read all rows, as a refresh does.
bool Table::reorderFetchedRows()
{
    if (Filtered() || !m_writer) return false;
    QStringList select;
    if (m_keyColumns > 0) {
        select << m_writer->keySelect();
    } else {
        for (int c : m_writer->uniqueColumns) select << m_columnNames.value(c);
    }
    // A row version (PostgreSQL) tells a row changed elsewhere; without one
    // the index fields are read and compared.
    std::vector<int> check;
    const QStringList order = orderFields();
    if (order.isEmpty()) return false;
    if (m_keyColumns < 2) {
        for (const QString& f : order) {
            const Field* field = FindField(f);
            if (!field || field->index() >= dataFieldCount()) return false;
            check.push_back(field->index());
            select << f;
        }
    }
    fetchAll();
    QVariantList params;
    const QString sql = selectSql(params, select.join(QStringLiteral(", ")));
    // Switching back to an order read before needs no new read while nothing
    // was written since (a write of this connection's own open transaction
    // may not show in the mark: then every switch reads).
    const bool keep = !m_conn->inTransaction();
    const auto known = std::find_if(m_knownOrders.begin(), m_knownOrders.end(), [&](const std::unique_ptr<KnownOrder>& k) {
        return k->sql == sql && k->params == params;
    });
    // taken before the read below: a write meanwhile changes it
    const std::optional<QString> mark = keep ? changeMark(*m_conn) : std::nullopt;
    if (mark && known != m_knownOrders.end() && *mark == (*known)->mark && adoptRowOrder((*known)->rows, check))
        return true;
    if (known != m_knownOrders.end()) m_knownOrders.erase(known);
    auto probe = std::make_unique<KnownOrder>();
    probe->sql = sql;
    probe->params = params;
    const auto readProbe = [&] {
        std::unique_ptr<detail::Cursor> cursor = m_conn->openRowsCursor(sql, params);
        detail::RowStore& rows = probe->rows;
        rows.reset(int(cursor->columns().size()));
        while (cursor->fetchInto(rows, rows.appendRow())) {}
        rows.popRow();
    };
    if (m_conn->engine() == Engine::PostgreSQL && !m_conn->inTransaction()) {
        // The server sorts the identities of every row: with the default
        // sort memory a table of some 50,000 rows already sorts on disk. The
        // setting travels with the statement and ends with its transaction.
        Transaction tx(*m_conn, false);
        m_conn->exec(QStringLiteral("SET LOCAL work_mem = '64MB'"));
        readProbe();
        tx.commit();
    } else {
        readProbe();
    }
    if (!adoptRowOrder(probe->rows, check)) return false;
    if (mark) {
        probe->mark = *mark;
        if (m_knownOrders.size() >= KnownOrders) m_knownOrders.erase(m_knownOrders.begin());
        m_knownOrders.push_back(std::move(probe));
    }
    return true;
}

void Table::setIndexName(const QString& indexName)
{
    m_indexName = indexName;
    m_indexFields.clear();
    if (Active()) Refresh();
}

void Table::setBrowseOnly(bool on, int maxAgeMs)
{
    m_browseOnly = on;
    m_browseMaxAgeMs = maxAgeMs;
}

void Table::setExclusive(bool on)
{
    if (Active()) fail(ErrorCode::InvalidState, QStringLiteral("Tabelle ist geöffnet"));
    m_exclusive = on;
}

void Table::setRange(const QVariantList& start, const QVariantList& end)
{
    m_rangeStart = start;
    m_rangeEnd = end;
    if (Active()) { CheckBrowseMode(); reloadRowsFirst(); }
}

void Table::cancelRange()
{
    m_rangeStart.clear();
    m_rangeEnd.clear();
    if (Active()) { CheckBrowseMode(); reloadRowsFirst(); }
}

void Table::setFilterCondition(const QString& sqlCondition, const QVariantList& params)
{
    m_condition = sqlCondition;
    m_conditionParams = params;
    if (Active()) { CheckBrowseMode(); reloadRowsFirst(); }
}

void Table::reloadRowsFirst()
{
    Close();
    Open();
}

QStringList Table::orderFields(QList<bool>* descending) const
{
    QStringList out;
    QList<bool> desc;
    if (!m_indexFields.isEmpty()) {
        for (const QString& f : m_indexFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            out << Dialect::identifier(f.trimmed());
            desc << false;
        }
    } else if (!m_indexName.isEmpty()) {
        const std::vector<IndexInfo>& indexes = m_conn->tableIndexes(m_table);
        for (const IndexInfo& i : indexes) {
            if (i.name.compare(m_indexName, Qt::CaseInsensitive) == 0 || i.physicalName.compare(m_indexName, Qt::CaseInsensitive) == 0) {
                if (i.columns.isEmpty())
                    fail(ErrorCode::InvalidSql, QStringLiteral("Index %1 hat keine Feldliste").arg(m_indexName));
                out = i.columns;
                desc = i.descending;
                break;
            }
        }
        if (out.isEmpty())
            fail(ErrorCode::FileNotFound, QStringLiteral("Index %1 nicht gefunden").arg(m_indexName));
    }
    while (desc.size() < out.size()) desc << false;
    if (descending) *descending = desc;
    return out;
}

QString Table::selectSql(QVariantList& params, const QString& columns) const
{
    // rows found again by a NOT NULL key are read without their identity
    QString sql = QStringLiteral("SELECT ")
        + (!columns.isEmpty() ? columns
                              : (m_keyColumns > 0 ? m_writer->keySelect() + QStringLiteral(", ") : QString())
                 + m_columnNames.join(QStringLiteral(", ")))
        + QStringLiteral(" FROM ") + m_table;
    const QStringList where = whereTerms(params);
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    const QStringList orderBy = orderBySql();
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy.join(QStringLiteral(", "));
    return sql;
}

QStringList Table::whereTerms(QVariantList& params, const Table* batchMaster) const
{
    QStringList where;
    const QStringList detail = detailFieldList();
    if (masterSource() && !detail.isEmpty()) {
        if (batchMaster) {
            QStringList own, theirs;
            for (const QString& f : detail) own << Dialect::identifier(f);
            for (const QString& f : masterFieldList()) theirs << Dialect::identifier(f);
            QString inner = QStringLiteral("SELECT ") + theirs.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + batchMaster->m_table;
            const QStringList masterWhere = batchMaster->whereTerms(params);
            if (!masterWhere.isEmpty()) inner += QStringLiteral(" WHERE ") + masterWhere.join(QStringLiteral(" AND "));
            where << (own.size() == 1 ? own[0] : QLatin1Char('(') + own.join(QStringLiteral(", ")) + QLatin1Char(')'))
                    + QStringLiteral(" IN (") + inner + QLatin1Char(')');
        } else {
            const QVariantList mv = masterValues();
            for (int i = 0; i < detail.size(); ++i) {
                where << Dialect::identifier(detail[i]) + QStringLiteral(" = ?");
                params << mv.value(i);
            }
        }
    }
    QList<bool> desc;
    const QStringList order = orderFields(&desc);
    // lower: the rows at or after vals in index order; otherwise at or before
    auto rangePart = [&](const QVariantList& vals, bool lower) {
        const int k = std::min<int>(int(vals.size()), int(order.size()));
        if (k == 0) return;
        const bool mixed = std::find(desc.begin(), desc.begin() + k, true) != desc.begin() + k;
        if (!mixed) {
            const QString op = lower ? QStringLiteral(">=") : QStringLiteral("<=");
            if (k == 1)
                where << order[0] + QLatin1Char(' ') + op + QStringLiteral(" ?");
            else
                where << QLatin1Char('(') + order.mid(0, k).join(QStringLiteral(", ")) + QStringLiteral(") ") + op
                        + QStringLiteral(" (") + QStringList(k, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
            for (int i = 0; i < k; ++i) params << vals[i];
            return;
        }
        // A descending column turns its comparison round, which a row-value
        // comparison cannot say: spelled out column by column.
        QStringList alternatives;
        for (int i = 0; i < k; ++i) {
            QStringList terms;
            for (int j = 0; j < i; ++j) {
                terms << order[j] + QStringLiteral(" = ?");
                params << vals[j];
            }
            const bool after = lower != desc[i];
            const bool last = i == k - 1;
            terms << order[i] + (after ? QStringLiteral(" >") : QStringLiteral(" <")) + (last ? QStringLiteral("= ?") : QStringLiteral(" ?"));
            params << vals[i];
            alternatives << QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        }
        where << QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    };
    rangePart(m_rangeStart, true);
    rangePart(m_rangeEnd, false);
    if (!m_condition.isEmpty()) {
        where << QLatin1Char('(') + m_condition + QLatin1Char(')');
        params << m_conditionParams;
    }
    return where;
}

QStringList Table::orderBySql() const
{
    QList<bool> desc;
    const QStringList order = orderFields(&desc);
    QStringList orderBy;
    for (int i = 0; i < order.size(); ++i)
        orderBy << (desc[i] ? order[i] + QStringLiteral(" DESC") : order[i]);
    if (m_conn->engine() == Engine::SQLite) orderBy << QStringLiteral("rowid");
    return orderBy;
}

void Table::openSource(std::vector<SourceColumn>& columns)
{
    if (!Dialect::isIdentifier(m_table))
        fail(ErrorCode::FileNotFound, QStringLiteral("Tabelle '%1' nicht gefunden").arg(m_table));
    const std::vector<ColumnInfo>& meta = m_conn->tableColumns(m_table);
    if (meta.empty())
        fail(ErrorCode::FileNotFound, QStringLiteral("Tabelle '%1' nicht gefunden").arg(m_table));
    if (!m_tableLocked) {
        if (!m_conn->locks().openTable(m_table, m_exclusive))
            fail(ErrorCode::RecordLocked, m_exclusive
                     ? QStringLiteral("Die Tabelle %1 kann nicht exklusiv geöffnet werden, sie wird von einem anderen Benutzer verwendet").arg(m_table)
                     : QStringLiteral("Die Tabelle %1 ist von einem anderen Benutzer exklusiv geöffnet").arg(m_table));
        m_tableLocked = true;
    }
    try {
        m_columnNames.clear();
        m_types.clear();
        m_autoInc.clear();
        for (const ColumnInfo& c : meta) {
            SourceColumn s;
            s.name = c.name;
            s.type = c.fieldType;
            s.size = c.length;
            s.decimals = c.decimals;
            s.autoIncrement = c.autoIncrement;
            if (!c.defaultValue.isEmpty()) s.defaultValue = c.defaultValue;
            columns.push_back(s);
            m_columnNames << Dialect::identifier(c.name);
            m_types.push_back(c.fieldType);
            m_autoInc.push_back(c.autoIncrement);
        }
        m_writer = std::make_unique<detail::RowWriter>(*m_conn, m_table, m_columnNames, m_types);
        m_writer->findUniqueKey();
        if (m_writer->rowsFoundByKey()) {
            m_keyColumns = 0;
            setRowIdentityFields(m_writer->uniqueColumns);
        } else {
            m_keyColumns = m_writer->keyColumns();
            setRowIdentityFields({});
        }
        setRowKeyCells(m_keyColumns);
        // A detail whose master has no value for a link field shows no row
        // ("= NULL" holds for none): nothing to ask the database.
        bool noRows = false;
        if (masterSource() && !detailFieldList().isEmpty())
            for (const QVariant& v : masterValues())
                noRows = noRows || v.isNull();
        if (noRows) {
            m_raw.resize(size_t(m_keyColumns) + size_t(m_columnNames.size()));
        } else if (openFromBatch()) {
            m_raw.resize(size_t(m_keyColumns) + size_t(m_columnNames.size()));
        } else {
            QVariantList params;
            const QString sql = selectSql(params);
            m_cursor = m_conn->openRowsCursor(sql, params);
            m_raw.resize(m_cursor->columns().size());
        }
    } catch (...) {
        closeSource();
        throw;
    }
}

// A browse-only detail walked with its master: the rows of every master row
// are read in one go (the master's statement gives the link values, sent
// ahead of the rows in the same round trip), and each move of the master
// takes its rows from there while the batch is younger than its age bound
// and this connection wrote nothing since it was read. A batch is neither read nor
// used inside a transaction (its own writes may not show in the mark), for
// a master other than a table, or when a master row's link values were not
// among those read (a master being edited); then the rows are read as ever.
bool Table::openFromBatch()
{
    m_serving = false;
    // Only a browse-only table: any other reads its rows at each move, as
    // fresh as the database is. SQLite reads a master row's details without a
    // round trip: keeping a batch costs more there than the statement it saves.
    if (!m_browseOnly || m_conn->engine() == Engine::SQLite || m_conn->inTransaction()) return false;
    const Table* master = dynamic_cast<const Table*>(masterSource());
    if (!master || !master->Active() || !master->m_writer) return false;
    QVariantList params;
    const QStringList where = whereTerms(params, master);
    QStringList link;
    for (const QString& f : detailFieldList()) link << Dialect::identifier(f);
    const QString sql = QStringLiteral("SELECT ") + (m_keyColumns > 0 ? m_writer->keySelect() + QStringLiteral(", ") : QString())
        + m_columnNames.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_table + QStringLiteral(" WHERE ")
        + where.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY ") + (link + orderBySql()).join(QStringLiteral(", "))
        + QStringLiteral(" LIMIT %1").arg(MaxBatchRows + 1);
    if (sql == m_batchRefused) return false;
    if (m_singleReads > 0) {
        --m_singleReads;
        return false;
    }
    const QVariantList linkValues = masterValues();
    std::pair<int, int> range;
    const bool same = m_batch && m_batch->signature == sql && m_batch->signatureParams == params;
    if (same && !m_batch->find(linkValues, range)) return false;
    const bool holds = same && m_batch->writes == m_conn->writeCount() && !m_batch->age.hasExpired(m_browseMaxAgeMs);
    if (!holds) {
        if (same && m_batchMoves < PayingMoves) {
            m_singleReads = std::max(2 * PayingMoves, m_batch->rows().rows() / 8);
            m_batch.reset();
            return false;
        }
        m_batch.reset();
        std::vector<int> linkCells;
        for (const QString& f : link) {
            const int c = int(m_columnNames.indexOf(f));
            if (c < 0) return false;
            linkCells.push_back(m_keyColumns + c);
        }
        QVariantList keyParams;
        QStringList theirs;
        for (const QString& f : masterFieldList()) theirs << Dialect::identifier(f);
        const QStringList masterWhere = master->whereTerms(keyParams);
        const QString keySql = QStringLiteral("SELECT DISTINCT ") + theirs.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + master->m_table + (masterWhere.isEmpty() ? QString() : QStringLiteral(" WHERE ") + masterWhere.join(QStringLiteral(" AND ")));
        auto batch = std::make_unique<detail::DetailBatch>();
        // taken before the read: whatever is written during it counts as after
        batch->writes = m_conn->writeCount();
        batch->age.start();
        // Refused (more rows than a batch holds, or rows whose link values
        // the first statement did not give, as when written meanwhile), the
        // statement is not tried again while the table stays open.
        bool read = false;
        try {
            std::unique_ptr<detail::Cursor> rows;
            Rows keys = selectAhead(*m_conn, keySql, keyParams, [&] { rows = m_conn->openRowsCursor(sql, params); });
            batch->readKeys(keys);
            read = batch->readRows(*rows, linkCells, MaxBatchRows);
        } catch (const DbError&) {
            // what the engine cannot run this way is read as ever
        }
        if (!read) {
            m_batchRefused = sql;
            return false;
        }
        batch->signature = sql;
        batch->signatureParams = params;
        m_batch = std::move(batch);
        m_batchMoves = 0;
        if (!m_batch->find(linkValues, range)) return false;
    }
    m_serving = true;
    ++m_batchMoves;
    m_batchRow = range.first;
    m_batchEnd = range.second;
    return true;
}

bool Table::fetchSourceRow(QVariant* values, RowKey& key)
{
    if (m_serving) {
        if (m_batchRow >= m_batchEnd) {
            m_serving = false;
            return false;
        }
        const detail::RowStore& rows = m_batch->rows();
        const int r = m_batchRow++;
        if (m_keyColumns > 0) key.id = rows.value(r, 0);
        if (m_keyColumns > 1) key.version = rows.value(r, 1);
        for (int i = m_keyColumns; i < rows.stride(); ++i) values[i - m_keyColumns] = rows.value(r, i);
        return true;
    }
    if (!m_cursor) return false;
    if (!m_cursor->fetch(m_raw.data())) {
        m_cursor.reset();
        return false;
    }
    if (m_keyColumns > 0) key.id = std::move(m_raw[0]);
    if (m_keyColumns > 1) key.version = std::move(m_raw[1]);
    const size_t n = m_raw.size() - size_t(m_keyColumns);
    for (size_t i = 0; i < n; ++i) values[i] = std::move(m_raw[size_t(m_keyColumns) + i]);
    return true;
}

bool Table::fetchSourceRowInto(detail::RowStore& store, detail::Cell* row)
{
    // the statement's columns are laid out as the row: identity, then the fields
    if (m_serving) {
        if (m_batchRow >= m_batchEnd) {
            m_serving = false;
            return false;
        }
        m_batch->copyRow(m_batchRow++, store, row);
        return true;
    }
    if (!m_cursor) return false;
    if (!m_cursor->fetchInto(store, row)) {
        m_cursor.reset();
        return false;
    }
    return true;
}

void Table::closeCursor()
{
    // The table stays open for this user: no round trip to give up the share
    // of it and take it again for every new read of the rows.
    m_cursor.reset();
    m_serving = false;
}

void Table::closeSource()
{
    m_cursor.reset();
    m_serving = false;
    m_batch.reset();
    m_batchRefused.clear();
    m_singleReads = 0;
    m_knownOrders.clear();
    if (m_tableLocked) {
        m_tableLocked = false;
        if (m_conn && m_conn->isOpen()) m_conn->locks().closeTable(m_table, m_exclusive);
    }
}

void Table::writeInsert(std::vector<QVariant>& values, const std::vector<bool>& assigned, RowKey& key)
{
    m_batch.reset();
    m_writer->insert(values, assigned, m_autoInc, key);
}

void Table::writeUpdate(std::vector<QVariant>& values, const std::vector<bool>& changed, RowKey& key)
{
    m_batch.reset();
    m_writer->update(values, changed, key);
}

QString Table::rowLockKey(const QVariant* values, const RowKey& key) const
{
    return m_writer ? m_writer->lockKey(values, key) : DataSet::rowLockKey(values, key);
}

void Table::writeDelete(const RowKey& key)
{
    m_batch.reset();
    m_writer->remove(key);
}

bool Table::rereadRow(std::vector<QVariant>& values, RowKey& key) { return m_writer->reread(values, key); }

void Table::rereadRows(std::vector<std::vector<QVariant>>& rows, std::vector<RowKey>& keys, std::vector<bool>& found)
{
    if (!m_writer->rereadMany(rows, keys, found))
        DataSet::rereadRows(rows, keys, found);
}

void Table::EmptyTable()
{
    if (Active()) CheckBrowseMode();
    m_conn->exec(QStringLiteral("DELETE FROM ") + Dialect::identifier(m_table));
    if (Active()) Refresh();
}

} // namespace kh::db
