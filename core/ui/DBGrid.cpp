#include "core/ui/DBGrid.h"

#include <QHeaderView>
#include <QLineEdit>

namespace kh {

namespace {

const char* const NumberEditor = "khNumberEditor";

bool isNumber(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

} // namespace

QWidget* DBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The standard editor of a number is a spin box in the machine's
    // language: under English "1,49" became 149, and only two decimals fit.
    if (!isNumber(index.data(Qt::EditRole)))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setProperty(NumberEditor, true);
    return e;
}

void DBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e || !e->property(NumberEditor).toBool()) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QVariant v = index.data(Qt::EditRole);
    e->setText(v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15).replace(u'.', u','));
    e->selectAll();
}

void DBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e || !e->property(NumberEditor).toBool()) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString text = e->text().trimmed();
    model->setData(index, text.isEmpty() ? QVariant() : QVariant(text), Qt::EditRole);
}

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setItemDelegate(new DBGridDelegate(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

} // namespace kh
