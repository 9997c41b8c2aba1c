#pragma once
// Grid cells of amounts and decimal numbers (prices, percentages, quantities
// typed straight into a grid): the editor opens with the stored value in
// German notation, takes what the clerk types in German notation, and writes
// nothing when the text was left as it was shown, so opening and leaving a
// cell never changes a price or rounds a number. An emptied cell stores
// nothing (NULL); a text that is no number leaves the value as it was.
// The column's type comes from the model (kh::db::FieldTypeRole); other
// columns and models keep the standard editor. Every DBGrid edits with it; a
// grid that needs its own delegate derives from this one.

#include <QStyledItemDelegate>

namespace kh {

class BetragDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    // Ctrl+Tab and Ctrl+Shift+Tab in a cell editor are not a move to the next
    // cell: they reach the grid, which leaves itself by them (DBGrid).
    bool eventFilter(QObject* editor, QEvent* event) override;

    // The text the editor shows for a stored amount: at least two decimals,
    // and the third and fourth only when the amount has them.
    static QString editText(const QVariant& value);
    // The text the editor shows for a stored decimal number: every decimal it has.
    static QString numberEditText(const QVariant& value);

private:
    enum class Art { Andere, Betrag, Zahl };
    static Art art(const QModelIndex& index);
};

} // namespace kh
