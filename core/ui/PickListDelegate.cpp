/*
 * Edits a grid cell in an editable combo box, so the entries are suggestions and other text is
 * possible. The list is filled when the editor is created, then the cell's text is loaded, and on
 * leaving it is written back only if it differs.
 */
#include "core/ui/PickListDelegate.h"

#include <QComboBox>
#include <QLineEdit>

namespace kh {

PickListDelegate::PickListDelegate(QStringList entries, QObject* parent)
    : BetragDelegate(parent)
    , m_entries(std::move(entries))
{
}

PickListDelegate::PickListDelegate(std::function<QStringList()> entries, QObject* parent, int dropDownRows)
    : BetragDelegate(parent)
    , m_read(std::move(entries))
    , m_rows(dropDownRows)
{
}

QWidget* PickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // what is typed stays as typed: no completion from the list changes it
    box->setCompleter(nullptr);
    // A reading function wins over the stored list, so setEntries() does not change what a
    // delegate built with one offers.
    box->addItems(m_read ? m_read() : m_entries);
    box->setMaxVisibleItems(m_rows);
    return box;
}

void PickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    const int at = box->findText(text.trimmed());
    if (at >= 0)
        box->setCurrentIndex(at);
    // Must follow the selection, because setting the index replaces the edit text with the entry:
    // a cell with " ABC " selects ABC but still shows its own blanks.
    box->setEditText(text);
    if (box->lineEdit())
        box->lineEdit()->selectAll();
}

void PickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    const QString text = box->currentText();
    if (text == index.data(Qt::EditRole).toString())
        return;   // left as it was shown: nothing written
    // An emptied editor stores an invalid QVariant, not an empty string.
    model->setData(index, text.isEmpty() ? QVariant() : QVariant(text), Qt::EditRole);
}

QStringList namesOfNameValueLines(const QStringList& lines)
{
    QStringList names;
    for (const QString& line : lines)
        names << line.section(u'=', 0, 0);
    return names;
}

} // namespace kh
