/*
 * Edits currency cells as German text and hands cells of other types to the standard delegate.
 * setEditorData remembers the text it showed on the editor itself, and setModelData compares
 * against it to decide whether anything is written. Both test the cell again with istBetrag, so
 * the three overrides agree on which cells are theirs.
 */
#include "masterdata/ui/BetragDelegate.h"

#include "core/base/Currency.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"

#include <QLineEdit>

namespace kh {

namespace {

const char* const kGezeigt = "kh_betrag_gezeigt";

} // namespace

bool BetragDelegate::istBetrag(const QModelIndex& index)
{
    // The cast succeeds only when the view sits directly on a DataSetModel; behind a proxy model a
    // money column gets the standard editor.
    const auto* model = qobject_cast<const kh::db::DataSetModel*>(index.model());
    if (!model)
        return false;
    const int f = model->fieldIndexOfColumn(index.column());
    return f >= 0 && model->dataSet().fields(f).type() == kh::db::FieldType::Currency;
}

QString BetragDelegate::editText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    // Four decimals are written first, then zeros are cut while more than the comma and two digits
    // remain.
    QString text = Currency::fromVariant(value).toGermanString(4, false);
    // "2,3450" -> "2,345", "1,3000" -> "1,30"
    while (text.endsWith(u'0') && text.size() - text.indexOf(u',') > 3)
        text.chop(1);
    return text;
}

QWidget* BetragDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    if (!istBetrag(index))
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

void BetragDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit || !istBetrag(index)) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString text = editText(index.data(Qt::EditRole));
    edit->setProperty(kGezeigt, text);
    edit->setText(text);
}

void BetragDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit || !istBetrag(index)) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString text = edit->text().trimmed();
    // An untouched "2,345" ends here. Typing "2,3450" over it differs as text and is written,
    // though the amount is equal.
    if (text == edit->property(kGezeigt).toString())
        return;
    // Reached only when an amount was shown and then cleared; the field becomes null, not zero.
    if (text.isEmpty()) {
        model->setData(index, QVariant(), Qt::EditRole);
        return;
    }
    // A text that is no amount leaves the stored price as it was.
    if (const std::optional<Currency> betrag = Currency::parseGerman(text))
        model->setData(index, QVariant::fromValue(*betrag), Qt::EditRole);
}

} // namespace kh
