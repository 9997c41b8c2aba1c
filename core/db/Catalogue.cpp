/*
 * Answers questions about the schema by querying the engine's own catalogue through the connection
 * on each call; no result is kept, so a later call sees later schema changes. The methods that
 * read columns, indexes and keys run one set of statements for SQLite and another for PostgreSQL,
 * with the table name bound as a value. The raw declarations, type modifiers and index statements
 * then pass through the local helpers, which bring both engines to the same structures. Name and
 * single-column lookups build on the full column list, and the check for tables open elsewhere
 * builds on the table list.
 */
#include "core/db/Catalogue.h"

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/Locks.h"
#include "core/db/TypeMap.h"

#include <QRegularExpression>

namespace kh::db {

namespace {

// Compares the whole name without regard to case. Only the table list applies this filter; asked
// for by name, these tables are still found and described.
bool isLayerTable(const QString& name)
{
    const QString u = name.toUpper();
    return u == QLatin1String("DD_PROPERTIES") || u == QLatin1String("DD_SESSIONS");
}

// A default as the engine shows it ("'abc'::character varying", "(0)", "'x'") to the plain value.
QString plainDefault(QString text)
{
    text = text.trimmed();
    // No default and an explicit DEFAULT NULL both give an empty string, so callers cannot tell
    // them apart.
    if (text.isEmpty() || text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return {};
    // The closing quote must be followed by the end or a cast. So 'it''s'::text gives it's, while
    // an expression such as 'a' || 'b' does not match and is not mistaken for one literal.
    static const QRegularExpression quoted(QStringLiteral("^'((?:[^']|'')*)'(::.*)?$"), QRegularExpression::DotMatchesEverythingOption);
    if (auto m = quoted.match(text); m.hasMatch())
        return m.captured(1).replace(QLatin1String("''"), QLatin1String("'"));
    // Takes a bare or bracketed number with an optional cast: (0) gives 0 and (-1)::numeric gives
    // -1.
    static const QRegularExpression number(QStringLiteral("^\\(?(-?[0-9.]+)\\)?(::.*)?$"));
    if (auto m = number.match(text); m.hasMatch())
        return m.captured(1);
    // Everything else, such as CURRENT_TIMESTAMP or a function call, is passed on as the engine
    // wrote it.
    return text;
}

// Removes the table's name and an underscore from the front: for table adr, ADR_IND_NAME becomes
// IND_NAME. A name without that prefix, or consisting of nothing else, is returned whole.
QString logicalIndexName(const QString& table, const QString& physical)
{
    const QString prefix = table.toUpper() + QLatin1Char('_');
    if (physical.toUpper().startsWith(prefix) && physical.size() > prefix.size())
        return physical.mid(prefix.size());
    return physical;
}

// Splits an index's column list into upper-case names and a direction for each: "name, DATUM DESC"
// gives NAME and DATUM with false and true. The result is all or nothing: one part that is not a
// plain identifier empties the list, which is how an expression index is recognised.
QStringList plainColumns(const QString& expression, QList<bool>* descending = nullptr)
{
    QStringList out;
    QList<bool> desc;
    for (QString part : expression.split(QLatin1Char(','))) {
        part = part.trimmed();
        bool down = false;
        if (part.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            part.chop(4);
        } else if (part.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            part.chop(5);
            down = true;
        }
        part = part.trimmed();
        if (part.startsWith(QLatin1Char('"')) && part.endsWith(QLatin1Char('"'))) part = part.mid(1, part.size() - 2);
        // Leaves before the directions are handed over, so the caller's list keeps what it held;
        // the callers here pass the empty list of a new IndexInfo.
        if (!Dialect::isIdentifier(part)) return {};
        out << part.toUpper();
        desc << down;
    }
    if (descending) *descending = desc;
    return out;
}

// "CREATE INDEX x ON t (a, b)" -> "a, b"
QString indexExpression(const QString& sql)
{
    // The bracket is looked for only after ON, which also steps over PostgreSQL's schema name and
    // "USING btree". Without an ON the search starts at the beginning of the text.
    const int on = sql.indexOf(QRegularExpression(QStringLiteral("\\sON\\s"), QRegularExpression::CaseInsensitiveOption));
    const int open = sql.indexOf(QLatin1Char('('), on < 0 ? 0 : on);
    const int close = sql.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) return {};
    return sql.mid(open + 1, close - open - 1).trimmed();
}

// Turns a declared SQLite type into type code, name and field type. An autoincrement column is
// declared as plain INTEGER, so the caller's flag has to override the declared type name.
void fillFromSqliteDecl(ColumnInfo& c, const QString& decl, bool autoinc)
{
    const TypeMap::SqliteDeclaration d = TypeMap::readSqliteDeclaration(decl);
    const QString name = autoinc ? QStringLiteral("AUTOINC") : d.typeName;
    c.typeCode = name.isEmpty() ? -1 : TypeMap::codeOf(name);
    c.typeName = c.typeCode >= 0 ? TypeMap::nameOfCode(c.typeCode) : QString();
    c.fieldType = TypeMap::fieldTypeOf(name, d.decimals);
    c.autoIncrement = autoinc;
    c.outdatedDeclaration = d.outdated;
    // Only these codes carry a size, and only code 2 a scale; for all others length and decimals
    // stay 0, even if the declaration had numbers in it.
    if (c.typeCode == 2 || c.typeCode == 4 || c.typeCode == 20 || c.typeCode == 16) {
        c.length = d.size;
        c.decimals = c.typeCode == 2 ? d.decimals : 0;
    }
}

// Maps PostgreSQL's internal type name to the structure file's code. Several names may share a
// code, as int4 and int8 do, so the code alone does not lead back to the engine's type.
void fillFromPgType(ColumnInfo& c, const QString& typname, int typmod, bool identity)
{
    static const QHash<QString, int> codes = {
        {QStringLiteral("bool"), 1}, {QStringLiteral("numeric"), 2}, {QStringLiteral("date"), 3},
        {QStringLiteral("varchar"), 4}, {QStringLiteral("bpchar"), 20}, {QStringLiteral("text"), 5},
        {QStringLiteral("bytea"), 6}, {QStringLiteral("kh_varchar"), 8}, {QStringLiteral("kh_compactdate"), 9},
        {QStringLiteral("float8"), 10}, {QStringLiteral("float4"), 10}, {QStringLiteral("int4"), 11},
        {QStringLiteral("int8"), 11}, {QStringLiteral("int2"), 12}, {QStringLiteral("time"), 13},
        {QStringLiteral("timestamp"), 14}, {QStringLiteral("kh_curdouble"), 17}, {QStringLiteral("kh_money"), 18},
        {QStringLiteral("kh_rowversion"), 21}, {QStringLiteral("kh_modtime"), 22},
    };
    int code = codes.value(typname, -1);
    // Must follow the lookup: an identity column is an ordinary integer type to the engine and
    // would otherwise keep the code of a plain integer.
    if (identity) code = 15;
    c.typeCode = code;
    c.typeName = TypeMap::nameOfCode(code);
    c.autoIncrement = identity;
    // PostgreSQL stores the modifier with 4 added, and for numeric the precision in the upper 16
    // bits. numeric(10,2) arrives as 655366; less 4 that is 10 * 65536 + 2, giving 10 and 2.
    // varchar(30) arrives as 34. A type without a modifier has -1 and keeps length 0.
    if (code == 2 && typmod >= 4) {
        c.length = ((typmod - 4) >> 16) & 0xffff;
        c.decimals = (typmod - 4) & 0xffff;
    } else if ((code == 4 || code == 20) && typmod >= 4) {
        c.length = typmod - 4;
    }
    c.fieldType = code >= 0 ? TypeMap::fieldTypeOf(c.typeName, c.decimals) : FieldType::String;
    // timestamptz has no code in the table above, so the line before has just made it a String;
    // this has to come after it.
    if (typname == QLatin1String("timestamptz")) c.fieldType = FieldType::DateTime;
}

} // namespace

// SQLite names come back as stored, PostgreSQL names in upper case. The engine's own sqlite_
// tables are left out by the query, the layer's tables in the loop.
QStringList Catalogue::tables()
{
    QStringList out;
    Rows r = m_conn.engine() == Engine::SQLite
        ? m_conn.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY UPPER(name)"))
        : m_conn.select(QStringLiteral("SELECT UPPER(table_name) FROM information_schema.tables WHERE table_schema = current_schema()"
                                       " AND table_type = 'BASE TABLE' ORDER BY 1"));
    while (r.next())
        if (!isLayerTable(r.value(0).toString())) out << r.value(0).toString();
    return out;
}

QStringList Catalogue::views()
{
    QStringList out;
    Rows r = m_conn.engine() == Engine::SQLite
        ? m_conn.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view' ORDER BY UPPER(name)"))
        : m_conn.select(QStringLiteral("SELECT UPPER(table_name) FROM information_schema.views WHERE table_schema = current_schema() ORDER BY 1"));
    while (r.next()) out << r.value(0).toString();
    return out;
}

// A view counts as existing too. PostgreSQL's to_regclass folds an unquoted name to lower case and
// gives NULL for an unknown one, so ADR finds adr.
bool Catalogue::tableExists(const QString& table)
{
    if (!Dialect::isIdentifier(table)) return false;
    if (m_conn.engine() == Engine::SQLite)
        return !m_conn.selectValue(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND UPPER(name) = UPPER(?)"), {table}).isNull();
    return m_conn.selectValue(QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), {table}).toBool();
}

QStringList Catalogue::fieldNames(const QString& table)
{
    QStringList out;
    for (const ColumnInfo& c : columns(table)) out << c.name;
    return out;
}

std::vector<ColumnInfo> Catalogue::columns(const QString& table)
{
    std::vector<ColumnInfo> out;
    if (!Dialect::isIdentifier(table)) return out;
    if (m_conn.engine() == Engine::SQLite) {
        const QString sql = m_conn.selectValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE UPPER(name) = UPPER(?)"), {table}).toString();
        const bool hasAutoinc = sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
        Rows r = m_conn.select(QStringLiteral("SELECT name, type, dflt_value, pk FROM pragma_table_info(?) ORDER BY cid"), {table});
        while (r.next()) {
            ColumnInfo c;
            c.name = r.value(0).toString();
            const QString decl = r.value(1).toString();
            const bool autoinc = hasAutoinc && r.value(3).toInt() > 0 && decl.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            fillFromSqliteDecl(c, decl, autoinc);
            c.defaultValue = plainDefault(r.value(2).toString());
            out.push_back(c);
        }
    } else {
        // Positive attnum leaves out the system columns; dropped columns stay in pg_attribute and
        // have to be excluded by their flag.
        Rows r = m_conn.select(QStringLiteral(
            "SELECT a.attname, t.typname, a.atttypmod, a.attidentity, pg_get_expr(d.adbin, d.adrelid)"
            " FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid"
            " LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
            " WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"), {table});
        while (r.next()) {
            ColumnInfo c;
            c.name = r.value(0).toString().toUpper();
            fillFromPgType(c, r.value(1).toString(), int(r.value(2).toLongLong()), !r.value(3).toString().trimmed().isEmpty());
            c.defaultValue = plainDefault(r.value(4).toString());
            out.push_back(c);
        }
    }
    return out;
}

// Reads the whole column list for each call; to look at several columns, call columns() once.
std::optional<ColumnInfo> Catalogue::column(const QString& table, const QString& column)
{
    for (const ColumnInfo& c : columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return c;
    return std::nullopt;
}

std::vector<IndexInfo> Catalogue::indexes(const QString& table)
{
    std::vector<IndexInfo> out;
    if (!Dialect::isIdentifier(table)) return out;
    if (m_conn.engine() == Engine::SQLite) {
        // Origin 'c' keeps the indexes made by CREATE INDEX. Those SQLite makes for PRIMARY KEY
        // and UNIQUE constraints have no SQL text from which an expression could be taken.
        Rows r = m_conn.select(QStringLiteral(
            "SELECT m.name, m.sql, l.\"unique\" FROM sqlite_master m JOIN pragma_index_list(?) l ON l.name = m.name"
            " WHERE m.type = 'index' AND l.origin = 'c' ORDER BY m.name"), {table});
        while (r.next()) {
            IndexInfo i;
            i.physicalName = r.value(0).toString();
            i.name = logicalIndexName(table, i.physicalName);
            i.expression = indexExpression(r.value(1).toString());
            i.columns = plainColumns(i.expression, &i.descending);
            i.unique = r.value(2).toInt() != 0;
            out.push_back(i);
        }
    } else {
        // Only the primary key's index is left out here, so indexes behind UNIQUE constraints are
        // listed, unlike on SQLite.
        Rows r = m_conn.select(QStringLiteral(
            "SELECT c.relname, ix.indisunique, pg_get_indexdef(ix.indexrelid) FROM pg_index ix"
            " JOIN pg_class c ON c.oid = ix.indexrelid WHERE ix.indrelid = to_regclass(?) AND NOT ix.indisprimary"
            " ORDER BY c.relname"), {table});
        while (r.next()) {
            IndexInfo i;
            i.physicalName = r.value(0).toString().toUpper();
            i.name = logicalIndexName(table, i.physicalName);
            i.unique = r.value(1).toBool();
            i.expression = indexExpression(r.value(2).toString());
            i.columns = plainColumns(i.expression, &i.descending);
            out.push_back(i);
        }
    }
    return out;
}

TableKeyInfo Catalogue::keyInfo(const QString& table)
{
    TableKeyInfo info;
    const bool pg = m_conn.engine() == Engine::PostgreSQL;
    if (!pg) {
        // Temporary triggers are listed in a catalogue of their own. Generated columns (hidden 2
        // or 3) show up only in table_xinfo, not in table_info.
        info.hasTriggers = m_conn.selectValue(QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE"
            " UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE"
            " UNION ALL SELECT 1 FROM pragma_table_xinfo(?) WHERE hidden IN (2, 3))"), {table, table, table}).toBool();
        Rows cols = m_conn.select(
            QStringLiteral("SELECT name, upper(type), pk > 0, dflt_value IS NOT NULL FROM pragma_table_info(?)"), {table});
        int keys = 0;
        QString alias;
        while (cols.next()) {
            if (cols.value(3).toBool()) info.defaultedColumns << cols.value(0).toString();
            if (!cols.value(2).toBool()) continue;
            ++keys;
            if (cols.value(1).toString() == QLatin1String("INTEGER")) alias = cols.value(0).toString();
        }
        // The alias counts only for a key of one column: a key of (a INTEGER, b TEXT) sets alias
        // to a but keys to 2, and the result stays empty.
        if (keys == 1) info.integerPrimaryKey = alias;
    }
    // Each row is one unique index: its columns joined by commas in key order, and whether all are
    // NOT NULL. That flag matters because a unique index normally admits several rows with NULL.
    // An SQLite rowid key has no index and so appears only as integerPrimaryKey. On PostgreSQL,
    // indnkeyatts cuts off INCLUDE columns, which take no part in uniqueness.
    Rows r = !pg ? m_conn.select(QStringLiteral(
        "SELECT (SELECT group_concat(i.name, ',') FROM (SELECT name FROM pragma_index_info(l.name) ORDER BY seqno) i),"
        " NOT EXISTS (SELECT 1 FROM pragma_index_info(l.name) i LEFT JOIN pragma_table_info(?) c ON c.name = i.name"
        " WHERE i.name IS NULL OR c.\"notnull\" = 0)"
        " FROM pragma_index_list(?) l WHERE l.\"unique\" AND NOT l.partial ORDER BY l.origin = 'pk' DESC, l.name"), {table, table})
                 : m_conn.select(QStringLiteral(
        "SELECT (SELECT string_agg(a.attname, ',' ORDER BY k.ord) FROM unnest(ix.indkey::int2[]) WITH ORDINALITY k(attnum, ord)"
        " JOIN pg_attribute a ON a.attrelid = ix.indrelid AND a.attnum = k.attnum WHERE k.ord <= ix.indnkeyatts),"
        " NOT EXISTS (SELECT 1 FROM unnest(ix.indkey::int2[]) WITH ORDINALITY k(attnum, ord)"
        " JOIN pg_attribute a ON a.attrelid = ix.indrelid AND a.attnum = k.attnum WHERE k.ord <= ix.indnkeyatts AND NOT a.attnotnull)"
        " FROM pg_index ix JOIN pg_class c ON c.oid = ix.indexrelid"
        " WHERE ix.indrelid = to_regclass(?) AND ix.indisunique AND ix.indisvalid AND ix.indimmediate"
        " AND ix.indpred IS NULL AND ix.indexprs IS NULL"
        " ORDER BY ix.indisprimary DESC, c.relname"), {table});
    // Column names stay as the engine stores them; on PostgreSQL they are not raised to upper case
    // as in columns().
    while (r.next())
        info.uniqueIndexes.push_back({r.value(0).toString().split(QLatin1Char(','), Qt::SkipEmptyParts), r.value(1).toBool()});
    return info;
}

// Asks the lock service once for every user table, so the cost grows with the number of tables;
// views are not asked about.
QStringList Catalogue::tablesOpenByOthers()
{
    QStringList out;
    for (const QString& t : tables())
        if (m_conn.locks().tableOpenByOthers(t)) out << t;
    return out;
}

} // namespace kh::db
