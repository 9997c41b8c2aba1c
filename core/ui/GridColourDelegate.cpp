/*
 * Paints grid cells in colours that paint asks of coloursOf: the focused cell, where it is to be
 * inverted, comes first, then the dataset's current row, then a marked column, and white for the
 * rest. The constructor fixes the marked columns, while the cursor row and field names are read
 * from the dataset at each painting. The model is held by pointer and must outlive the painting.
 */
#include "core/ui/GridColourDelegate.h"

#include "core/db/DataSetModel.h"
#include "core/db/Field.h"

#include <QAbstractItemView>
#include <QPainter>

namespace kh {

GridColourDelegate::GridColourDelegate(db::DataSetModel* model, const QHash<QString, QColor>& columnColours,
                                       bool focusedCellInverted, QObject* parent)
    : BetragDelegate(parent)
    , m_model(model)
    , m_focusInverted(focusedCellInverted)
{
    // Upper-case keys here and in coloursOf make the match ignore case; two names differing only
    // in case share one entry.
    for (auto it = columnColours.begin(); it != columnColours.end(); ++it)
        m_columns.insert(it.key().toUpper(), it.value());
}

GridColourDelegate::Colours GridColourDelegate::coloursOf(const QModelIndex& index, bool focused) const
{
    if (focused && m_focusInverted)
        return {QColor(Qt::black), QColor(Qt::white)};
    if (index.row() == m_model->dataSet().currentRow())
        return {QColor(192, 192, 192), QColor(Qt::black)};
    const int field = m_model->fieldIndexOfColumn(index.column());
    if (field >= 0) {
        const auto it = m_columns.constFind(m_model->dataSet().fields(field).name().toUpper());
        if (it != m_columns.constEnd())
            return {*it, QColor(Qt::black)};
    }
    return {QColor(Qt::white), QColor(Qt::black)};
}

void GridColourDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A grid is painted while its dataset may be closing: then the cell stays as the style draws it.
    try {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const auto* view = qobject_cast<const QAbstractItemView*>(o.widget);
        const bool focused = view && view->currentIndex() == index && view->hasFocus();
        // Reading the dataset can throw, so it happens before anything is drawn.
        const Colours c = coloursOf(index, focused);
        painter->fillRect(o.rect, c.background);
        // Without this the style would draw its own selection colours over the cell's.
        o.state &= ~QStyle::State_Selected;
        o.backgroundBrush = c.background;
        o.palette.setColor(QPalette::Text, c.text);
        QStyledItemDelegate::paint(painter, o, index);
    } catch (...) {
        QStyledItemDelegate::paint(painter, option, index);
    }
}

} // namespace kh
