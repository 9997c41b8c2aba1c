#include "core/dbmaint/TableDdl.h"

#include <QRegularExpression>

namespace kh {

bool isPlainSqlName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

QString checkedSqlName(const QString& name)
{
    if (!isPlainSqlName(name))
        throw StructureNameError(QStringLiteral("Ungültiger Name: %1").arg(name).toStdString());
    return name;
}

QString sqlStringLiteral(const QString& value)
{
    QString v = value;
    v.replace(u'\'', QLatin1String("''"));
    return u'\'' + v + u'\'';
}

namespace {
QString presentOrEmpty(const QString& value)
{
    return value.isEmpty() || value == QLatin1String("0") ? QString() : value;
}
} // namespace

ColumnSpec creationColumn(const QString& definition)
{
    const FieldItems items = splitFieldForCreation(definition);
    ColumnSpec c;
    c.defaultValue = items.defaultValue;
    const QString& written = items.type;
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
    const QString size = items.size.isEmpty() ? QStringLiteral("0") : items.size;
    const QString decimals = items.decimals.isEmpty() ? QStringLiteral("0") : items.decimals;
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
    if (!column.defaultValue.isEmpty())
        line += QStringLiteral(" DEFAULT ") + sqlStringLiteral(column.defaultValue);
    return line;
}

QString createTableStatement(const TableStructure& table, const QString& sqlTableName, const ColumnTypeWriter& types)
{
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
        const QString name = checkedSqlName(indexNames(tableName, checkedSqlName(index.name)));
        const bool primary = index.name.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
        out << (primary ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX ")) + name
                + QStringLiteral(" ON ") + tableName + QStringLiteral(" (") + index.expression + QStringLiteral(");");
    }
    return out;
}

} // namespace kh
