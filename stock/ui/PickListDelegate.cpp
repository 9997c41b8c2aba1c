/*
 * Edits a grid cell in a combo box that also takes free text. The entries are fetched anew for
 * each editor, so a changed list shows at the next edit.
 */
#include "stock/ui/PickListDelegate.h"

#include <QComboBox>

namespace kh {

PickListDelegate::PickListDelegate(std::function<QStringList()> entries, QObject* parent, int dropDownRows)
    : BetragDelegate(parent)
    , m_entries(std::move(entries))
    , m_rows(dropDownRows)
{
}

QWidget* PickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->addItems(m_entries ? m_entries() : QStringList());
    box->setMaxVisibleItems(m_rows);
    box->installEventFilter(const_cast<PickListDelegate*>(this));
    return box;
}

void PickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentText(index.data(Qt::EditRole).toString().trimmed());
}

void PickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // An unchanged text is not written back, so opening and leaving a cell does not modify the
    // row; blanks around the stored value do not count as a change.
    if (auto* box = qobject_cast<QComboBox*>(editor))
        if (box->currentText() != index.data(Qt::EditRole).toString().trimmed())
            model->setData(index, box->currentText(), Qt::EditRole);
}

} // namespace kh
