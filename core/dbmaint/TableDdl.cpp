/*
 * Turns table descriptions from the structure file into SQL text; nothing here runs a statement. A
 * field definition is split into items, checked for type, length and decimals, and read into a
 * ColumnSpec, from which a type writer passed in by the caller makes the engine's column type.
 * Creation and field update read a definition differently: creation goes by exact case and
 * resolves three alias types, the update ignores case and leaves aliases as they are. Table,
 * column and index names pass checkedSqlName before they enter a statement, because they are
 * written unquoted. Unusable names and fields are reported by exceptions that carry the text for
 * the user.
 */
#include "core/dbmaint/TableDdl.h"

#include "core/db/TypeMap.h"

#include <QRegularExpression>

namespace kh {

bool isPlainSqlName(const QString& name)
{
    // Allows ASCII letters, digits and underscores with no digit in front, so "KUNDE_1" passes
    // while "1KUNDE", "KUNDE-1" and an empty name do not. SQL keywords are not looked for.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

// Hands the name back unchanged, so the check can stand right where the name is put into a
// statement.
QString checkedSqlName(const QString& name)
{
    if (!isPlainSqlName(name))
        throw StructureNameError(QStringLiteral("Ungültiger Name: %1").arg(name).toStdString());
    return name;
}

QString sqlStringLiteral(const QString& value)
{
    QString v = value;
    // Doubling keeps a quote inside the literal: O'Neil becomes 'O''Neil'.
    v.replace(u'\'', QLatin1String("''"));
    return u'\'' + v + u'\'';
}

namespace {
// The longest text column both engines can make (PostgreSQL's limit).
constexpr qint64 kMaxLength = 10485760;
// The highest precision PostgreSQL lets a NUMERIC column declare.
constexpr qint64 kMaxNumericPrecision = 1000;

bool isKnownTypeName(const QString& name, bool exactCase)
{
    static const QStringList aliases{QStringLiteral("STRING"), QStringLiteral("CURRENCY"), QStringLiteral("DATETIME")};
    const Qt::CaseSensitivity cs = exactCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (aliases.contains(name, cs))
        return true;
    for (const db::TypeMap::TypeInfo& t : db::TypeMap::types())
        if (t.name.compare(name, cs) == 0)
            return true;
    return false;
}

// An absent item reads as 0; -1 when the item is no usable number.
qint64 itemValue(const QString& item)
{
    const QString text = item.trimmed();
    if (text.isEmpty())
        return 0;
    // At most nine digits, so the conversion below cannot overflow. Signs, points and letters fail
    // as well: "-5" and "2.5" both give -1, and 10485761 is a valid number but over the limit.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return -1;
    const qint64 v = text.toLongLong();
    return v <= kMaxLength ? v : -1;
}
} // namespace

QString fieldDefinitionProblem(const FieldItems& items, bool exactCase)
{
    if (items.type.trimmed().isEmpty())
        return QStringLiteral("Feldtyp fehlt");
    // For creation the type is compared untrimmed, because creationColumn compares it the same
    // way: "CHAR " with a trailing blank is unknown there but accepted for the field update.
    if (!isKnownTypeName(exactCase ? items.type : items.type.trimmed(), exactCase))
        return QStringLiteral("Feldtyp \"%1\" unbekannt").arg(items.type);
    const qint64 size = itemValue(items.size);
    if (size < 0)
        return QStringLiteral("Feldlänge \"%1\" ungültig (0 bis %2)").arg(items.size.trimmed()).arg(kMaxLength);
    const qint64 decimals = itemValue(items.decimals);
    if (decimals < 0)
        return QStringLiteral("Nachkommastellen \"%1\" ungültig (0 bis %2)").arg(items.decimals.trimmed()).arg(kMaxLength);
    if (items.type.trimmed().compare(QLatin1String("NUMERIC"), Qt::CaseInsensitive) == 0) {
        if (size > kMaxNumericPrecision)
            return QStringLiteral("NUMERIC mit %1 Stellen, höchstens %2 möglich").arg(size).arg(kMaxNumericPrecision);
        // A size of 0 means that no precision was declared, so there is nothing to compare the
        // decimals with: size 5 with 7 decimals is refused, size 0 with 2 is not.
        if (size > 0 && decimals > size)
            return QStringLiteral("NUMERIC mit %1 Nachkommastellen bei %2 Stellen").arg(decimals).arg(size);
    }
    return {};
}

void checkTableFields(const TableStructure& table, const QString& tableName)
{
    // The message names the table as the structure file does and falls back on the SQL name when
    // the description has none.
    const QString shownTable = table.name.isEmpty() ? tableName : table.name;
    for (const StructureField& f : table.fields) {
        const QString problem = fieldDefinitionProblem(splitFieldForCreation(f.definition), true);
        if (!problem.isEmpty())
            throw StructureFieldError(QStringLiteral("%1.%2: %3").arg(shownTable, f.name, problem).toStdString());
    }
}

namespace {
QString presentOrEmpty(const QString& value)
{
    return value.isEmpty() || value == QLatin1String("0") ? QString() : value;
}
} // namespace

ColumnSpec creationColumn(const QString& definition)
{
    // Does not check the definition; createTableStatement has run checkTableFields before it gets
    // here. A type matching none of the names below is passed on as written, without a clause.
    const FieldItems items = splitFieldForCreation(definition);
    ColumnSpec c;
    c.defaultValue = items.defaultValue;
    const QString& written = items.type;
    // The alias changes only c.type, while the choice of clause below goes by the written name. So
    // CHAR with length 20 gives type CHAR and size 20, but STRING with length 20 gives type CHAR
    // and no size.
    if (written == QLatin1String("STRING"))
        c.type = QStringLiteral("CHAR");
    else if (written == QLatin1String("CURRENCY"))
        c.type = QStringLiteral("MONEY");
    else if (written == QLatin1String("DATETIME"))
        c.type = QStringLiteral("TIMESTAMP");
    else
        c.type = written;

    // The clause follows the name as written, so STRING gets no length.
    if (written == QLatin1String("CHAR") || written == QLatin1String("RAW")) {
        c.size = presentOrEmpty(items.size);
    } else if (written == QLatin1String("DOUBLE")) {
        c.decimals = presentOrEmpty(items.decimals);
    } else if (written == QLatin1String("NUMERIC")) {
        c.size = presentOrEmpty(items.size);
        c.decimals = presentOrEmpty(items.decimals);
    }
    return c;
}

ColumnSpec alterColumn(const FieldItems& items)
{
    ColumnSpec c;
    c.type = items.type;
    c.defaultValue = items.defaultValue;
    // Unlike creationColumn, a missing item becomes an explicit "0" here, so the type writer can
    // get a length of "0" where creation would hand it an empty one.
    const QString size = items.size.isEmpty() ? QStringLiteral("0") : items.size;
    const QString decimals = items.decimals.isEmpty() ? QStringLiteral("0") : items.decimals;
    // Only the types listed below are put into upper case: "char" with length 10 becomes CHAR with
    // size 10. Any other type keeps its spelling and loses its length and decimals.
    const QString upper = items.type.toUpper();
    if (upper == QLatin1String("CHAR") || upper == QLatin1String("CICHAR") || upper == QLatin1String("RAW")) {
        c.type = upper;
        c.size = size;
    } else if (upper == QLatin1String("DOUBLE")) {
        c.type = upper;
        c.decimals = decimals;
    } else if (upper == QLatin1String("NUMERIC")) {
        c.type = upper;
        c.size = size;
        c.decimals = decimals;
    }
    return c;
}

QString columnDefinition(const QString& fieldName, const ColumnSpec& column, const ColumnTypeWriter& types)
{
    QString line = checkedSqlName(fieldName) + u' ' + types(column);
    // The default is written as a quoted literal for numeric columns too, so 0 becomes DEFAULT
    // '0'. An empty default gives no clause, so an empty string cannot be declared as one.
    if (!column.defaultValue.isEmpty())
        line += QStringLiteral(" DEFAULT ") + sqlStringLiteral(column.defaultValue);
    return line;
}

QString createTableStatement(const TableStructure& table, const QString& sqlTableName, const ColumnTypeWriter& types)
{
    checkTableFields(table, sqlTableName);
    QStringList lines;
    lines << QStringLiteral("CREATE TABLE ") + checkedSqlName(sqlTableName) << QStringLiteral("(");
    for (qsizetype i = 0; i < table.fields.size(); ++i) {
        const StructureField& f = table.fields[i];
        QString line = columnDefinition(f.name, creationColumn(f.definition), types);
        if (i + 1 < table.fields.size())
            line += u',';
        lines << line;
    }
    lines << QStringLiteral(")");
    return lines.join(u'\n');
}

QStringList createIndexStatements(const TableStructure& table, const QString& sqlTableName,
                                  const IndexNameWriter& indexNames)
{
    QStringList out;
    const QString tableName = checkedSqlName(sqlTableName);
    for (const StructureIndex& index : table.indexes) {
        // Checked twice: first the name from the file, then the one the writer makes of it, since
        // that is what the statement contains.
        const QString name = checkedSqlName(indexNames(tableName, checkedSqlName(index.name)));
        const bool primary = index.name.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
        // "<expression>;UNIQUE" declares a unique index under its own name
        // (a key that is not the row key, such as an order number).
        QString expression = index.expression;
        bool unique = primary;
        static const QLatin1String uniqueMark(";UNIQUE");
        if (expression.trimmed().endsWith(uniqueMark, Qt::CaseInsensitive)) {
            // The mark has to go before the text is used as the column list: "NR;UNIQUE" gives a
            // unique index on (NR). Case and surrounding blanks do not matter.
            expression = expression.trimmed().chopped(uniqueMark.size()).trimmed();
            unique = true;
        }
        out << (unique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX ")) + name
                + QStringLiteral(" ON ") + tableName + QStringLiteral(" (") + expression + QStringLiteral(");");
    }
    return out;
}

} // namespace kh
