#pragma once
// Cell colours of list grids that mark some columns: a marked column's cells
// on their own colour with black text, all other cells white, the row of
// the dataset's cursor silver and, where the window wants it, the focused cell white on
// black. Amounts and decimal numbers still edit as BetragDelegate edits them.

#include "core/ui/BetragDelegate.h"

#include <QColor>
#include <QHash>
#include <QString>

namespace kh {

namespace db { class DataSetModel; }

class GridColourDelegate : public BetragDelegate
{
public:
    // columnColours: field name (any case) -> background of its cells.
    GridColourDelegate(db::DataSetModel* model, const QHash<QString, QColor>& columnColours,
                       bool focusedCellInverted, QObject* parent);

    // The colours a cell is drawn with; public so that grids can be checked
    // without painting them.
    struct Colours
    {
        QColor background;
        QColor text;
    };
    Colours coloursOf(const QModelIndex& index, bool focused) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    db::DataSetModel* m_model;
    QHash<QString, QColor> m_columns;   // upper-case field names
    bool m_focusInverted;
};

} // namespace kh
