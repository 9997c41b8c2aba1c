/*
 * Edits amount and decimal cells as German text in a plain line edit. The field type the model
 * reports picks the path, and whatever is neither amount nor number goes to the base class.
 * Filling the editor also notes the shown text on it; on writing back, that note tells an
 * untouched cell from a changed one, so the editor must be filled before its text is handed to the
 * model.
 */
#include "core/ui/BetragDelegate.h"
#include "core/ui/DBGrid.h"

#include <QKeyEvent>

#include "core/base/Currency.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"

#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace kh {

namespace {

const char* const kGezeigt = "kh_betrag_gezeigt";

} // namespace

BetragDelegate::Art BetragDelegate::art(const QModelIndex& index)
{
    const QVariant typ = index.data(kh::db::FieldTypeRole);
    // A model that does not answer this role gives an invalid value, and its cells keep the
    // standard editor.
    if (!typ.isValid())
        return Art::Andere;
    switch (kh::db::FieldType(typ.toInt())) {
    case kh::db::FieldType::Currency: return Art::Betrag;
    case kh::db::FieldType::Float: return Art::Zahl;
    default: return Art::Andere;
    }
}

QString BetragDelegate::editText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    // Length minus comma position counts the comma and the decimals, so the limit of 3 keeps two
    // decimals: "1,3000" gives 5, then 4, and stops as "1,30" at 3.
    QString text = Currency::fromVariant(value).toGermanString(4, false);
    // "2,3450" -> "2,345", "1,3000" -> "1,30"
    while (text.endsWith(u'0') && text.size() - text.indexOf(u',') > 3)
        text.chop(1);
    return text;
}

QString BetragDelegate::numberEditText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    // The standard editor (a spin box of two decimals) rounded 1,2345 to 1,23
    // on leaving the cell; shown here with every decimal the number has.
    QLocale german(QLocale::German, QLocale::Germany);
    // Without group separators 1234.5 opens as "1234,5".
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    return german.toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
}

QWidget* BetragDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    if (art(index) == Art::Andere)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

void BetragDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    const Art a = art(index);
    if (!edit || a == Art::Andere) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QVariant value = index.data(Qt::EditRole);
    const QString text = a == Art::Betrag ? editText(value) : numberEditText(value);
    // Kept on the editor because one delegate serves many cells; the note belongs to this one
    // opening.
    edit->setProperty(kGezeigt, text);
    edit->setText(text);
}

void BetragDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    const Art a = art(index);
    if (!edit || a == Art::Andere) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString text = edit->text().trimmed();
    // Text is compared, not value: "1,5" typed over "1,50" counts as a change and is written. An
    // empty cell left empty also ends here, so NULL is not written over NULL.
    if (text == edit->property(kGezeigt).toString())
        return;
    if (text.isEmpty()) {
        model->setData(index, QVariant(), Qt::EditRole);
        return;
    }
    // A text that is no number leaves the stored value as it was.
    if (a == Art::Betrag) {
        if (const std::optional<Currency> betrag = Currency::parseGerman(text))
            model->setData(index, QVariant::fromValue(*betrag), Qt::EditRole);
        return;
    }
    if (const std::optional<QString> plain = germanNumberText(text)) {
        bool ok = false;
        const double zahl = plain->toDouble(&ok);
        // Infinity and not-a-number can come out of a conversion too, and neither may reach the
        // field.
        if (ok && std::isfinite(zahl))
            model->setData(index, zahl, Qt::EditRole);
    }
}

bool BetragDelegate::eventFilter(QObject* editor, QEvent* event)
{
    // The base filter would take the Tab key as "commit and edit the next cell"; returning false
    // lets the editor receive it and pass it on.
    if (event->type() == QEvent::KeyPress && DBGrid::isLeaveKey(static_cast<QKeyEvent*>(event)))
        return false;
    return QStyledItemDelegate::eventFilter(editor, event);
}

} // namespace kh
