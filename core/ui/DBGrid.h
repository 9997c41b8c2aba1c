#pragma once
// The grid on which windows show datasets. The base form prepares grids of
// exactly this class (column layouts, alternate row colour, title popup);
// classes derived from it keep their own settings.

#include <QStyledItemDelegate>
#include <QTableView>

namespace kh {

// The grid's cell editing: a number is typed as the clerk writes it, with
// the decimal comma ("1,49"), whatever the machine's language; the field
// reads the text as every entry field does. Delegates of special grids
// derive from it to keep this.
class DBGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
};

} // namespace kh
