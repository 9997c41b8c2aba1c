#pragma once
// Grid cells of money columns (prices typed straight into a grid): the
// editor opens with the stored amount in German notation, takes what the
// clerk types in German notation, and writes nothing when the text was left
// as it was shown, so opening and leaving a cell never changes a price.
// Other columns keep the standard editor.

#include <QStyledItemDelegate>

namespace kh {

class BetragDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // The text the editor shows for a stored amount: at least two decimals,
    // and the third and fourth only when the amount has them.
    static QString editText(const QVariant& value);

private:
    static bool istBetrag(const QModelIndex& index);
};

} // namespace kh
