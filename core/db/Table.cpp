#include "core/db/Table.h"

#include "core/db/Backend.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DetailBatch.h"
#include "core/db/Dialect.h"
#include "core/db/Locks.h"
#include "core/db/TableSql.h"
#include "core/db/TypeMap.h"

#include <algorithm>
#include <optional>

namespace kh::db {

// A browse-only detail's statement for its batches, with what it was made of.
struct Table::BatchStatement
{
    QString table, indexFields, indexName, condition;
    QVariantList rangeStart, rangeEnd, conditionParams;
    QStringList detailFields, masterFields, columnNames;
    int keyColumns = 0;
    QString head, tail, sql;
    QVariantList params;
    QStringList link;
    // the cells the client puts each link value's rows in order by, when
    // the server is not asked to sort them
    std::vector<detail::DetailBatch::OrderCell> order;
    bool madeFor(const Table& t) const
    {
        return table == t.m_table && indexFields == t.m_indexFields && indexName == t.m_indexName && condition == t.m_condition
            && rangeStart == t.m_rangeStart && rangeEnd == t.m_rangeEnd && conditionParams == t.m_conditionParams
            && keyColumns == t.m_keyColumns && columnNames == t.m_columnNames && detailFields == t.detailFieldList()
            && masterFields == t.masterFieldList();
    }
};

struct Table::KnownOrder
{
    QString sql;
    QVariantList params;
    QString mark;
    detail::RowStore rows;
};

struct Table::EmptyRead
{
    QString sql;
    QVariantList params;
    std::optional<Connection::TableStamp> stamp;
};

namespace {

// The same parameters: the same values of the same types (as they are bound).
bool sameParams(const QVariantList& a, const QVariantList& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].metaType() != b[i].metaType() || a[i].isNull() != b[i].isNull() || a[i] != b[i]) return false;
    return true;
}

} // namespace

bool Table::knownEmpty(const QString& sql, const QVariantList& params)
{
    m_readUnderWay.reset();
    m_readFoundRow = false;
    // SQLite's table stamp moves with every change of the table's rows, from
    // this connection or another, and with every rollback: while it stands,
    // a read that found no row finds none again. (Elsewhere the rows are read.)
    if (m_conn->engine() != Engine::SQLite) return false;
    const bool again = m_emptyRead && m_emptyRead->sql == sql && sameParams(m_emptyRead->params, params);
    std::optional<Connection::TableStamp> stamp;
    if (again) {
        stamp = m_conn->tableStamp(m_table);
        if (stamp && m_emptyRead->stamp == stamp) return true;
    }
    // Watched to its end: a read that finds no row is kept, with the stamp
    // taken before it when it was the same as the one found empty before.
    m_readUnderWay = std::make_unique<EmptyRead>(EmptyRead{sql, params, stamp});
    return false;
}

void Table::readEnded()
{
    if (!m_readUnderWay) return;
    // Another statement's rows leave what is known of the empty one as it is.
    if (!m_readFoundRow)
        m_emptyRead = std::move(m_readUnderWay);
    else if (m_emptyRead && m_emptyRead->sql == m_readUnderWay->sql && sameParams(m_emptyRead->params, m_readUnderWay->params))
        m_emptyRead.reset();
    m_readUnderWay.reset();
}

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
// The master rows the first window of a detail asks for, and the most any
// window asks for (each a value per link field).
constexpr int FirstWindow = 64;
constexpr int MaxWindow = 512;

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
    m_selectHead.clear();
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
    QString sql;
    if (!columns.isEmpty()) {
        sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + m_table;
    } else {
        // the head of the table's own read is made again only when its columns changed
        if (m_selectHeadColumns != m_columnNames || m_selectHeadKeys != m_keyColumns || m_selectHead.isEmpty()) {
            m_selectHead = QStringLiteral("SELECT ")
                + (m_keyColumns > 0 ? m_writer->keySelect() + QStringLiteral(", ") : QString())
                + m_columnNames.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_table;
            m_selectHeadColumns = m_columnNames;
            m_selectHeadKeys = m_keyColumns;
        }
        sql = m_selectHead;
    }
    const QStringList where = whereTerms(params);
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    const QStringList orderBy = orderBySql();
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy.join(QStringLiteral(", "));
    return sql;
}

QStringList Table::whereTerms(QVariantList& params, bool withLink) const
{
    QStringList where;
    const QStringList detail = detailFieldList();
    if (withLink && masterSource() && !detail.isEmpty()) {
        const QVariantList mv = masterValues();
        for (int i = 0; i < detail.size(); ++i) {
            where << Dialect::identifier(detail[i]) + QStringLiteral(" = ?");
            params << mv.value(i);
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
        // Read again within one open (a detail at each move of its master),
        // the columns are those of before: so is the writer made for them.
        bool kept = m_writer && m_sourceKept && m_sourceNames.size() == qsizetype(meta.size());
        for (size_t i = 0; kept && i < meta.size(); ++i) kept = meta[i].name == m_sourceNames[qsizetype(i)];
        columns.reserve(meta.size());
        if (!kept) {
            m_columnNames.clear();
            m_sourceNames.clear();
            m_types.clear();
            m_autoInc.clear();
        }
        for (const ColumnInfo& c : meta) {
            SourceColumn s;
            s.name = c.name;
            s.type = c.fieldType;
            s.size = c.length;
            s.decimals = c.decimals;
            s.autoIncrement = c.autoIncrement;
            if (!c.defaultValue.isEmpty()) s.defaultValue = c.defaultValue;
            columns.push_back(s);
            if (kept) continue;
            m_columnNames << Dialect::identifier(c.name);
            m_sourceNames << c.name;
            m_types.push_back(c.fieldType);
            m_autoInc.push_back(c.autoIncrement);
        }
        if (!kept) {
            m_writer = std::make_unique<detail::RowWriter>(*m_conn, m_table, m_columnNames, m_types);
            m_writer->findUniqueKey();
            m_keyColumns = m_writer->rowsFoundByKey() ? 0 : m_writer->keyColumns();
        }
        if (m_writer->rowsFoundByKey())
            setRowIdentityFields(m_writer->uniqueColumns);
        else
            setRowIdentityFields({});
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
            if (knownEmpty(sql, params)) {
                m_raw.resize(size_t(m_keyColumns) + size_t(m_columnNames.size()));
            } else {
                m_cursor = m_conn->openRowsCursor(sql, params);
                m_raw.resize(m_cursor->columns().size());
            }
        }
        m_sourceKept = true;
    } catch (...) {
        closeSource();
        throw;
    }
}

// A browse-only detail walked with its master: the rows of a window of master
// rows (the current one and those after it, or before it when the master
// walks backwards) are read in one go, and each move of the master takes its
// rows from there while the batch is younger than its age bound and this
// connection wrote nothing since it was read; a move to a master row outside
// the window reads the next window. A batch is neither read nor used inside
// a transaction (its own writes may not show in the mark), or for a master
// other than a table; then the rows are read as ever.
bool Table::openFromBatch()
{
    m_serving = false;
    m_servedFromBatch = false;
    // Only a browse-only table: any other reads its rows at each move, as
    // fresh as the database is. SQLite reads a master row's details without a
    // round trip: keeping a batch costs more there than the statement it saves.
    if (!m_browseOnly || m_conn->engine() == Engine::SQLite || m_conn->inTransaction()) return false;
    const Table* master = dynamic_cast<const Table*>(masterSource());
    if (!master || !master->Active() || !master->m_writer) return false;
    const QStringList detailFields = detailFieldList();
    const QStringList masterFields = masterFieldList();
    if (detailFields.isEmpty() || detailFields.size() != masterFields.size()) return false;
    // the statement is made again only when what it is made of changed
    if (!m_batchStatement || !m_batchStatement->madeFor(*this)) {
        auto st = std::make_unique<BatchStatement>();
        st->table = m_table;
        st->indexFields = m_indexFields;
        st->indexName = m_indexName;
        st->rangeStart = m_rangeStart;
        st->rangeEnd = m_rangeEnd;
        st->condition = m_condition;
        st->conditionParams = m_conditionParams;
        st->detailFields = detailFields;
        st->masterFields = masterFields;
        st->columnNames = m_columnNames;
        st->keyColumns = m_keyColumns;
        const QStringList where = whereTerms(st->params, false);
        for (const QString& f : detailFields) st->link << Dialect::identifier(f);
        // the statement around its window (head, the window's link values,
        // tail): what the batch's rows are of
        st->head = QStringLiteral("SELECT ") + (m_keyColumns > 0 ? m_writer->keySelect() + QStringLiteral(", ") : QString())
            + m_columnNames.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_table + QStringLiteral(" WHERE ");
        // Sorting the rows of a batch costs the server more than finding
        // them: rows put in order by numbers, dates or times only are put in
        // order here (each link value's rows already together). An order by
        // a text, which compares as the server's collation does, is the
        // server's to sort.
        QList<bool> descending;
        const QStringList order = orderFields(&descending);
        bool ourOrder = true;
        for (int i = 0; ourOrder && i < order.size(); ++i) {
            const auto same = [&](const QString& name) { return name.compare(order[i], Qt::CaseInsensitive) == 0; };
            if (std::any_of(st->link.cbegin(), st->link.cend(), same)) continue;   // one value within a link value's rows
            const auto c = std::find_if(m_columnNames.cbegin(), m_columnNames.cend(), same);
            ourOrder = c != m_columnNames.cend() && detail::DetailBatch::orderable(m_types[size_t(c - m_columnNames.cbegin())]);
            if (ourOrder) st->order.push_back({m_keyColumns + int(c - m_columnNames.cbegin()), descending.value(i)});
        }
        if (!ourOrder) st->order.clear();
        st->tail = (where.isEmpty() ? QString() : QStringLiteral(" AND ") + where.join(QStringLiteral(" AND ")))
            + (ourOrder ? QString() : QStringLiteral(" ORDER BY ") + (st->link + orderBySql()).join(QStringLiteral(", ")))
            + QStringLiteral(" LIMIT ") + QString::number(MaxBatchRows + 1);
        st->sql = st->head + st->tail;
        m_batchStatement = std::move(st);
    }
    const BatchStatement& st = *m_batchStatement;
    const QString& head = st.head;
    const QString& tail = st.tail;
    const QString& sql = st.sql;
    const QVariantList& params = st.params;
    const QStringList& link = st.link;
    if (sql == m_batchRefused) return false;
    if (m_singleReads > 0) {
        --m_singleReads;
        return false;
    }
    const QVariantList linkValues = masterValues();
    std::pair<int, int> range;
    const bool same = m_batch && m_batch->signature == sql && m_batch->signatureParams == params;
    const bool holds = same && m_batch->writes == m_conn->writeCount() && !m_batch->age.hasExpired(m_browseMaxAgeMs);
    if (same && !holds && m_batchMoves < PayingMoves) {
        m_singleReads = std::max(2 * PayingMoves, m_batch->rows().rows() / 8);
        m_batch.reset();
        return false;
    }
    if (!holds || !m_batch->find(linkValues, range)) {
        std::vector<int> linkCells;
        QStringList typedLink;
        const std::vector<ColumnInfo>& meta = m_conn->tableColumns(m_table);
        for (const QString& f : link) {
            const int c = int(m_columnNames.indexOf(f));
            if (c < 0 || size_t(c) >= meta.size()) return false;
            linkCells.push_back(m_keyColumns + c);
            const ColumnInfo& col = meta[size_t(c)];
            typedLink << (col.typeName.isEmpty() ? QStringLiteral("?")
                                                 : QStringLiteral("CAST(? AS %1)").arg(TypeMap::columnType(m_conn->engine(), col.typeName, col.length, col.decimals)));
        }
        QStringList theirs;
        for (const QString& f : masterFields) theirs << Dialect::identifier(f);
        const int from = master->currentRow();
        // going back from where the last window started: the window runs backwards
        const bool backwards = m_batch && master->rowsRevision() == m_windowRevision && from < m_windowFrom;
        // A master served from its own batch knows the rows that follow (those
        // of its master's next rows too): their link values are given. Any
        // other gives them by its statement, a window of its rows from the
        // current one.
        const bool given = master->m_servedFromBatch && master->m_batch;
        m_batch.reset();
        if (m_window <= 0) m_window = FirstWindow;
        const int n = int(link.size());
        const QString own = n == 1 ? link[0] : QLatin1Char('(') + link.join(QStringLiteral(", ")) + QLatin1Char(')');
        for (;;) {
            auto batch = std::make_unique<detail::DetailBatch>();
            batch->setLinkCount(n);
            if (given) {
                if (!batch->addKey(linkValues)) return false;
                windowKeys(*master, from, backwards, m_window, *batch);
            } else {
                // The window's link values as the master's statement gives
                // them now, asked for by value below: a statement asking for
                // them again could see another window (a master row added
                // meanwhile) and leave a link value read without its rows.
                QVariantList keyParams;
                const QStringList masterWhere = master->whereTerms(keyParams);
                const QStringList masterOrder = master->orderBySql();
                const QString keySql = QStringLiteral("SELECT ") + theirs.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                    + master->m_table
                    + (masterWhere.isEmpty() ? QString() : QStringLiteral(" WHERE ") + masterWhere.join(QStringLiteral(" AND ")))
                    + (masterOrder.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + masterOrder.join(QStringLiteral(", ")))
                    + QStringLiteral(" LIMIT ? OFFSET ?");
                keyParams << m_window << std::max(0, backwards ? from - m_window + 1 : from);
                try {
                    Rows keys = m_conn->select(keySql, keyParams);
                    while (keys.next()) {
                        QVariantList v;
                        for (int i = 0; i < n; ++i) v << keys.value(i);
                        batch->addKey(v);
                    }
                } catch (const DbError&) {
                    m_batchRefused = sql;
                    return false;
                }
                if (batch->keyCount() == 0) return false;
            }
            // A statement per size of window (rounded up to a power of two,
            // the last key given again), not one per number of keys.
            int places = 1;
            while (places < batch->keyCount()) places *= 2;
            QVariantList readParams;
            for (int k = 0; k < places; ++k)
                for (int i = 0; i < n; ++i) readParams << batch->keyValue(std::min(k, batch->keyCount() - 1), i);
            readParams << params;
            // One field: a list the server looks up in the index as an array.
            // Several: a row-value list would be an OR of every row; a list of
            // rows is joined instead, its first row typed as the link fields are.
            QString in;
            if (n == 1) {
                in = own + QStringLiteral(" IN (") + QStringList(places, typedLink[0]).join(QStringLiteral(", ")) + QLatin1Char(')');
            } else {
                QStringList rowsIn(places, QLatin1Char('(') + QStringList(n, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')'));
                rowsIn[0] = QLatin1Char('(') + typedLink.join(QStringLiteral(", ")) + QLatin1Char(')');
                in = own + QStringLiteral(" IN (VALUES ") + rowsIn.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            // taken before the read: whatever is written during it counts as after
            batch->writes = m_conn->writeCount();
            batch->age.start();
            detail::DetailBatch::Read read = detail::DetailBatch::Read::Unmatched;
            try {
                std::unique_ptr<detail::Cursor> rows = m_conn->openRowsCursor(head + in + tail, readParams);
                read = batch->readRows(*rows, linkCells, MaxBatchRows, st.order);
            } catch (const DbError&) {
                // what the engine cannot run this way is read as ever, while the table stays open
                m_batchRefused = sql;
                return false;
            }
            if (read == detail::DetailBatch::Read::Unmatched) {
                // rows whose link values were not asked for (values the
                // engine compares otherwise)
                m_singleReads = PayingMoves;
                return false;
            }
            if (read == detail::DetailBatch::Read::TooMany) {
                // a smaller window; a single master row with more rows than a
                // batch holds is read as usual for some moves
                if (m_window == 1 || batch->keyCount() <= 1) {
                    m_window = 1;
                    m_singleReads = PayingMoves;
                    return false;
                }
                m_window = std::max(1, std::min(m_window, batch->keyCount()) / 4);
                continue;
            }
            // the next window asks for as many master rows as fill most of a batch
            const double perKey = double(batch->rows().rows()) / std::max(1, batch->keyCount());
            m_window = int(std::clamp(0.6 * MaxBatchRows / std::max(perKey, 0.5), 1.0, double(MaxWindow)));
            batch->signature = sql;
            batch->signatureParams = params;
            m_batch = std::move(batch);
            m_batchMoves = 0;
            m_windowFrom = from;
            m_windowRevision = master->rowsRevision();
            break;
        }
        if (!m_batch->find(linkValues, range)) return false;
    }
    m_serving = true;
    m_servedFromBatch = true;
    ++m_batchMoves;
    m_batchRow = range.first;
    m_batchEnd = range.second;
    return true;
}

void Table::windowKeys(const Table& master, int from, bool backwards, int count, detail::DetailBatch& batch) const
{
    std::vector<int> cells;
    for (const QString& f : masterFieldList()) {
        const int c = int(master.m_columnNames.indexOf(Dialect::identifier(f)));
        if (c < 0) return;
        cells.push_back(c);
    }
    const auto add = [&](const detail::RowStore& rows, int r, int keyCells) {
        QVariantList v;
        for (int c : cells) v << rows.value(r, keyCells + c);
        batch.addKey(v);
    };
    // the master's rows as it holds them
    const detail::RowStore& held = master.rowStore();
    const int fetched = std::min(master.fetchedRowCount(), held.rows());
    if (from < 0) return;
    const int step = backwards ? -1 : 1;
    for (int r = from + step; r >= 0 && r < fetched && batch.keyCount() < count; r += step) add(held, r, master.rowKeyCells());
    if (backwards) return;
    // then those it has not fetched yet and those of its master's next rows
    const detail::RowStore& next = master.m_batch->rows();
    for (int b = master.m_batchRow; b < next.rows() && batch.keyCount() < count; ++b) add(next, b, master.m_keyColumns);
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
        readEnded();
        return false;
    }
    m_readFoundRow = true;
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
        readEnded();
        return false;
    }
    m_readFoundRow = true;
    return true;
}

void Table::closeCursor()
{
    // The table stays open for this user: no round trip to give up the share
    // of it and take it again for every new read of the rows.
    m_cursor.reset();
    m_readUnderWay.reset();
    m_serving = false;
}

void Table::closeSource()
{
    m_cursor.reset();
    m_readUnderWay.reset();
    m_emptyRead.reset();
    m_serving = false;
    m_batch.reset();
    m_batchRefused.clear();
    m_batchStatement.reset();
    m_sourceKept = false;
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
