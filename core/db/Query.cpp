/*
 * Runs an SQL text as a data set, either as a statement on the connection or as an EXECUTE
 * PROCEDURE call through the procedure registry, whose result rows are then served from memory.
 * setSQL() collects the parameter names, openSource() creates the cursor and describes the
 * columns, and the fetch methods drain that cursor. For a live query over one table openSource()
 * also creates the RowWriter that the write methods need. Rows are found again by identity columns
 * read ahead of the select list or by a unique key within it; m_keyColumns and m_rowsByKey record
 * which, and the fetch methods lay out their rows accordingly.
 */
#include "core/db/Query.h"

#include "core/db/Backend.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"
#include "core/db/TableSql.h"

#include <QRegularExpression>

namespace kh::db {

namespace {

// "EXECUTE PROCEDURE name(args)" -> name and argument texts
bool parseExecuteProcedure(const QString& sql, QString& name, QStringList& args)
{
    // The parentheses are optional, and the argument part may run over several lines. It reaches
    // to the last closing parenthesis, so parentheses inside arguments stay in it.
    static const QRegularExpression re(QStringLiteral("^\\s*EXECUTE\\s+PROCEDURE\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(?:\\((.*)\\))?\\s*;?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(sql);
    if (!m.hasMatch()) return false;
    name = m.captured(1);
    const QString inner = m.captured(2);
    QString cur;
    // Commas split only outside quotes. A doubled quote inside a literal is kept doubled for
    // argumentValue() to undo: 'it''s, ok', 5 gives the two texts 'it''s, ok' and 5.
    bool quoted = false;
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c == QLatin1Char('\'')) {
            if (quoted && i + 1 < inner.size() && inner[i + 1] == QLatin1Char('\'')) { cur += c; cur += c; ++i; continue; }
            quoted = !quoted;
        }
        if (c == QLatin1Char(',') && !quoted) { args << cur.trimmed(); cur.clear(); continue; }
        cur += c;
    }
    // "()" yields no arguments, while "1," yields two, the second empty. The test relies on args
    // being empty on entry.
    if (!cur.trimmed().isEmpty() || !args.isEmpty()) args << cur.trimmed();
    return true;
}

QVariant argumentValue(const QString& text, const ParamList& params)
{
    // An argument naming an unknown parameter becomes null rather than an error.
    if (text.startsWith(QLatin1Char(':'))) {
        const Param* p = params.find(text.mid(1));
        return p ? p->value() : QVariant();
    }
    if (text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')) && text.size() >= 2)
        return text.mid(1, text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    const QString u = text.toUpper();
    // An empty argument, as between two commas, counts as NULL.
    if (u == QLatin1String("NULL") || u.isEmpty()) return QVariant();
    if (u == QLatin1String("TRUE")) return true;
    if (u == QLatin1String("FALSE")) return false;
    bool ok = false;
    // Integers are tried first, so 5 stays a whole number and 5.0 becomes a double, as does a
    // whole number too large for 64 bits.
    const qint64 n = text.toLongLong(&ok);
    if (ok) return n;
    const double d = text.toDouble(&ok);
    if (ok) return d;
    throw DbError(ErrorCode::InvalidSql, QStringLiteral("Ungültiges Argument: %1").arg(text));
}

} // namespace

Query::Query(Connection& conn, const QString& sql) : DataSet(&conn) { setSQL(sql); }

Query::~Query()
{
    // An exception leaving a destructor would end the program. The close has to happen here
    // because virtual calls no longer reach this class once the base destructor runs.
    try { Close(); } catch (...) {}
}

void Query::setSQL(const QString& sql)
{
    if (Active()) Close();
    m_sql = sql;
    QString name;
    QStringList args;
    QStringList names;
    if (parseExecuteProcedure(sql, name, args)) {
        // Only arguments that are parameters as a whole give names; literals are evaluated when
        // the procedure runs.
        for (const QString& a : args)
            if (a.startsWith(QLatin1Char(':'))) names << a.mid(1).toUpper();
    } else {
        names = detail::translateNamed(sql).names;
    }
    m_params.setNames(names);
}

QVariantMap Query::boundParams() const
{
    QVariantMap m = m_params.toMap();
    // A query linked to a master takes its parameters from the master's fields.
    if (masterSource() && masterSource()->Active()) {
        // A master field of the same name wins over a value set by hand; parameters without such a
        // field keep theirs. Procedure arguments are taken from m_params directly and do not pass
        // through here.
        for (auto it = m.begin(); it != m.end(); ++it)
            if (Field* f = masterSource()->FindField(it.key())) it.value() = f->value();
    }
    return m;
}

qint64 Query::ExecSQL()
{
    if (Active()) Close();
    QString name;
    QStringList args;
    if (parseExecuteProcedure(m_sql, name, args)) {
        QVariantMap in;
        const QStringList names = ProcedureRegistry::global().inputNames(name);
        // Arguments match the registered input names by position. One beyond the known names is
        // passed under its index, so a third argument with only two names is called "2".
        for (int i = 0; i < args.size(); ++i) in.insert(names.value(i, QString::number(i)), argumentValue(args[i], m_params));
        runProcedure(*m_conn, name, in);
        m_rowsAffected = 0;
        return 0;
    }
    m_rowsAffected = m_conn->exec(m_sql, boundParams());
    return m_rowsAffected;
}

void Query::openSource(std::vector<SourceColumn>& columns)
{
    // closeSource() leaves these as they were, so each open starts them afresh. m_identityNeeded
    // is left alone on purpose: the repeated open further down sets it for this call.
    m_isProc = false;
    m_updateTable.clear();
    m_keyColumns = 0;
    m_rowsByKey = false;
    QString name;
    QStringList args;
    if (parseExecuteProcedure(m_sql, name, args)) {
        QVariantMap in;
        const QStringList names = ProcedureRegistry::global().inputNames(name);
        for (int i = 0; i < args.size(); ++i) in.insert(names.value(i, QString::number(i)), argumentValue(args[i], m_params));
        ProcedureContext ctx = runProcedure(*m_conn, name, in);
        std::vector<detail::ColumnMeta> cols;
        for (int i = 0; i < ctx.resultColumns().size(); ++i) {
            detail::ColumnMeta c;
            c.name = ctx.resultColumns()[i];
            // The procedure may declare fewer types than columns; the remaining ones are Unknown.
            c.type = i < int(ctx.resultTypes().size()) ? ctx.resultTypes()[size_t(i)] : FieldType::Unknown;
            cols.push_back(c);
        }
        m_cursor = std::make_unique<detail::MemoryCursor>(cols, std::move(ctx.resultRows()));
        m_isProc = true;
    } else {
        QString sql = m_sql;
        if (m_live) {
            // One table, no joins or groups: rows can be written back by their identity.
            static const QRegularExpression re(
                QStringLiteral("^\\s*SELECT\\s+(.+?)\\s+FROM\\s+([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_]*))?"
                               "(\\s+(?:WHERE|ORDER)\\b.*)?\\s*$"),
                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
            static const QRegularExpression complex(QStringLiteral("\\b(JOIN|GROUP|UNION|DISTINCT|HAVING)\\b|,\\s*[A-Za-z_]+\\s*(WHERE|$)"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const auto m = re.match(m_sql);
            QString alias = m.captured(3);
            // A keyword captured as the alias is cleared here. The comparison of the two empty
            // states below then fails, and the query stays read-only.
            if (alias.compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0 || alias.compare(QLatin1String("ORDER"), Qt::CaseInsensitive) == 0)
                alias.clear();
            if (m.hasMatch() && !m_sql.contains(QRegularExpression(QStringLiteral("\\b(JOIN|GROUP|UNION|DISTINCT|HAVING)\\b"),
                                                                   QRegularExpression::CaseInsensitiveOption))
                && alias.isEmpty() == m.captured(3).isEmpty()) {
                // From here on the query counts as editable: sourceEditable() only asks whether
                // this name is set.
                m_updateTable = m.captured(2);
                const QString q = alias.isEmpty() ? m_updateTable : alias;
                // An empty key means the select list offers no usable one, and the identity
                // columns are read instead.
                if (!m_identityNeeded) m_readKey = detail::RowWriter::selectedKey(*m_conn, m_updateTable, m.captured(1), q);
                m_rowsByKey = !m_identityNeeded && !m_readKey.isEmpty();
                if (!m_rowsByKey) {
                    // This writer has no columns and only supplies the identity expressions; the
                    // one used for writing is created once the columns are known.
                    detail::RowWriter w(*m_conn, m_updateTable, {}, {});
                    // The identity goes in front of the original list, so it fills the first
                    // m_keyColumns cells of a row. Select list, alias and the WHERE or ORDER part
                    // are carried over unchanged, parameters included.
                    sql = QStringLiteral("SELECT ") + w.keySelect(q) + QStringLiteral(", ") + m.captured(1) + QStringLiteral(" FROM ")
                        + m_updateTable + (alias.isEmpty() ? QString() : QLatin1Char(' ') + alias) + m.captured(4);
                    m_keyColumns = w.keyColumns();
                }
            }
            Q_UNUSED(complex);
        }
        m_cursor = m_conn->openRowsCursor(sql, boundParams(), m_planning);
    }
    const auto& cols = m_cursor->columns();
    m_columnNames.clear();
    std::vector<FieldType> types;
    std::vector<bool> writable;
    std::vector<ColumnInfo> meta;
    if (!m_updateTable.isEmpty()) meta = m_conn->tableColumns(m_updateTable);
    // Identity columns are skipped, so they never show up as fields.
    for (size_t i = size_t(m_keyColumns); i < cols.size(); ++i) {
        SourceColumn s;
        s.name = cols[i].name;
        s.type = cols[i].type;
        s.size = cols[i].size;
        s.decimals = cols[i].decimals;
        bool inTable = false;
        // The table's own description replaces what the cursor reports for a column of the same
        // name, and adds default and auto-increment.
        for (const ColumnInfo& c : meta) {
            if (c.name.compare(s.name, Qt::CaseInsensitive) == 0) {
                inTable = true;
                s.type = c.fieldType;
                s.size = c.length;
                s.decimals = c.decimals;
                s.autoIncrement = c.autoIncrement;
                if (!c.defaultValue.isEmpty()) s.defaultValue = c.defaultValue;
            }
        }
        // In a live query over a table with column A, the D of "SELECT A, A * 2 AS D" matches no
        // table column and becomes read-only.
        s.readOnly = !m_updateTable.isEmpty() && !inTable;
        columns.push_back(s);
        m_columnNames << s.name;
        types.push_back(s.type);
        writable.push_back(inTable);
        m_autoInc.push_back(s.autoIncrement);
    }
    // Flags of an earlier open may still be in front, so the list is cut to length and rewritten
    // from columns.
    m_autoInc.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) m_autoInc[i] = columns[i].autoIncrement;
    // Sized with the identity cells included; fetchSourceRow() derives the number of values from
    // it.
    m_raw.resize(cols.size());
    if (!m_updateTable.isEmpty()) {
        QStringList names;
        // Columns outside the table keep a placeholder, so that names, types and writable share
        // the same positions.
        for (size_t i = 0; i < columns.size(); ++i) names << (writable[i] ? Dialect::identifier(columns[i].name) : QStringLiteral("X"));
        m_writer = std::make_unique<detail::RowWriter>(*m_conn, m_updateTable, names, types);
        m_writer->writable = writable;
        m_writer->findUniqueKey();
    }
    if (m_rowsByKey && !m_writer->keyIs(m_readKey)) {
        // the key is not among the columns as the writer sees them: read
        // the rows with their identity
        closeSource();
        // The repeated open appends its columns, so those of the first attempt must go.
        columns.clear();
        m_autoInc.clear();
        // Keeps the nested call from choosing the key again, which limits the repetition to one.
        m_identityNeeded = true;
        try {
            openSource(columns);
        } catch (...) {
            m_identityNeeded = false;
            throw;
        }
        // Cleared so that the next open tries the key first again. The nested call has already set
        // up the row layout, hence the return.
        m_identityNeeded = false;
        return;
    }
    // Without identity columns or a key, one cell is still reserved for the running row number.
    setRowKeyCells(m_rowsByKey ? 0 : std::max(m_keyColumns, 1));
    setRowIdentityFields(m_rowsByKey ? m_writer->uniqueColumns : std::vector<int>{});
}

bool Query::fetchSourceRow(QVariant* values, RowKey& key)
{
    if (!m_cursor) return false;
    if (!m_cursor->fetch(m_raw.data())) {
        // Releasing the cursor at the end makes further calls return false at once.
        m_cursor.reset();
        return false;
    }
    // With two identity columns and five cells, cells 0 and 1 go into the key and cells 2 to 4
    // become values 0 to 2.
    if (m_keyColumns > 0) key.id = std::move(m_raw[0]);
    if (m_keyColumns > 1) key.version = std::move(m_raw[1]);
    if (m_keyColumns == 0 && !m_rowsByKey) key.id = ++m_rowSeq;
    const size_t n = m_raw.size() - size_t(m_keyColumns);
    for (size_t i = 0; i < n; ++i) values[i] = std::move(m_raw[size_t(m_keyColumns) + i]);
    return true;
}

bool Query::fetchSourceRowInto(detail::RowStore& store, detail::Cell* row)
{
    // key columns first, as in the row; a query without them numbers its rows
    if (!m_cursor) return false;
    const bool numbered = m_keyColumns == 0 && !m_rowsByKey;
    // A numbered row leaves its first cell free for the number, which is set only after a
    // successful fetch, so the end of the data uses none up.
    if (!m_cursor->fetchInto(store, numbered ? row + 1 : row)) {
        m_cursor.reset();
        return false;
    }
    if (numbered) detail::RowStore::setInt(row[0], ++m_rowSeq);
    return true;
}

void Query::closeSource()
{
    m_cursor.reset();
    m_writer.reset();
    // Row numbers start at 1 again after a reopen.
    m_rowSeq = 0;
}

void Query::writeInsert(std::vector<QVariant>& values, const std::vector<bool>& assigned, RowKey& key)
{
    // Needs the writer, so the query must be open and live over one table; the same holds for
    // update, delete and reread.
    m_writer->insert(values, assigned, m_autoInc, key);
}

void Query::writeUpdate(std::vector<QVariant>& values, const std::vector<bool>& changed, RowKey& key)
{
    m_writer->update(values, changed, key);
}

QString Query::rowLockKey(const QVariant* values, const RowKey& key) const
{
    // A query without a writer falls back to the general key of the base class.
    return m_writer ? m_writer->lockKey(values, key) : DataSet::rowLockKey(values, key);
}

void Query::writeDelete(const RowKey& key) { m_writer->remove(key); }

bool Query::rereadRow(std::vector<QVariant>& values, RowKey& key) { return m_writer->reread(values, key); }

} // namespace kh::db
