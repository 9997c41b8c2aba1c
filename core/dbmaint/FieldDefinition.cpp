/*
 * Maps the pieces of a field definition onto type, size, decimals, default and surplus by
 * position; the two splitters differ only in how they cut and trim the text before toItems.
 */
#include "core/dbmaint/FieldDefinition.h"

#include <QRegularExpression>

namespace kh {

namespace {
FieldItems toItems(const QStringList& parts)
{
    FieldItems items;
    QString* targets[] = {&items.type, &items.size, &items.decimals, &items.defaultValue};
    // Empty pieces are gone before this, so "N,,2" puts 2 into size, not decimals.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i < 4)
            *targets[i] = parts[i];
        else
            items.surplus << parts[i];
    }
    return items;
}
} // namespace

FieldItems splitFieldForCreation(const QString& definition)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    return toItems(definition.split(separators, Qt::SkipEmptyParts));
}

FieldItems splitFieldForComparison(const QString& definition)
{
    QStringList parts;
    for (const QString& part : definition.split(u',', Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        if (!item.isEmpty())
            parts << item;
    }
    return toItems(parts);
}

} // namespace kh
