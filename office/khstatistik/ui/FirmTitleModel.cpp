/*
 * Colours a grid's column titles by the prefix of their field names. Header requests for a text or
 * background colour are answered here from the column's field, and all others go on to
 * DataSetModel.
 */
#include "office/khstatistik/ui/FirmTitleModel.h"

#include "core/db/DataSet.h"

#include <QBrush>

namespace kh::statistikpaket {

std::optional<TitleColours> firmTitleColours(const QString& fieldName)
{
    // Makes the prefix test ignore case.
    const QString name = fieldName.toUpper();
    if (name.startsWith(u"EK"))
        return TitleColours{QColor(Qt::white), QColor(0x80, 0x00, 0x80)};
    if (name.startsWith(u"VK"))
        return TitleColours{QColor(Qt::white), QColor(0x00, 0x00, 0xFF)};
    if (name.startsWith(u"ER"))
        return TitleColours{std::nullopt, QColor(0xC0, 0xC0, 0xC0)};
    return std::nullopt;
}

QVariant FirmTitleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
        const int f = fieldIndexOfColumn(section);
        // A column without a field gets no colours of its own.
        if (f < 0)
            return {};
        const auto colours = firmTitleColours(dataSet().fieldNames().value(f));
        if (!colours)
            return {};
        if (role == Qt::BackgroundRole)
            return QBrush(colours->background);
        // An empty variant leaves the text in the view's default colour, as for the ER columns.
        return colours->text ? QVariant(QBrush(*colours->text)) : QVariant();
    }
    return DataSetModel::headerData(section, orientation, role);
}

} // namespace kh::statistikpaket
