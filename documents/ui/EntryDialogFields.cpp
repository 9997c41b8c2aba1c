/*
 * Adds bound line edits to a dialog's form and converts numbers to German text and back.
 */
#include "documents/ui/EntryDialogFields.h"

#include "core/ui/DataBinder.h"

#include <QFormLayout>
#include <QLineEdit>

namespace kh {

QLineEdit* boundEdit(DataBinder& binder, QFormLayout* form, const QString& label, const QString& field,
                     bool nurLesen)
{
    auto* edit = new QLineEdit(form->parentWidget());
    edit->setObjectName(QStringLiteral("DB_") + field.toUpper());
    const bool vorhanden = binder.dataSet().FindField(field) != nullptr;
    if (vorhanden)
        binder.bind(edit, field);
    if (nurLesen || !vorhanden) {
        edit->setReadOnly(true);
        // Shown values only: no focus, so Enter walks the editable ones.
        edit->setFocusPolicy(Qt::NoFocus);
    }
    form->addRow(label, edit);
    return edit;
}

QString zahlText(double wert)
{
    // Six decimals at most, then the padding goes: 2.5 runs from "2.500000" over "2.5" to "2,5",
    // and 12 loses its point too.
    QString s = QString::number(wert, 'f', 6);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    // A tiny negative such as -0.0000001 is cut to "-0" by the steps above.
    if (s == u"-0")
        s = QStringLiteral("0");
    return s.replace(u'.', u',');
}

QString betragText(Currency betrag)
{
    // Takes the first length that loses nothing: 2 stops at two decimals, 1.437 at three, and
    // 1.4375 falls through to four.
    for (int stellen = 2; stellen < 4; ++stellen)
        if (betrag.rounded(stellen) == betrag)
            return betrag.toGermanString(stellen, false);
    return betrag.toGermanString(4, false);
}

std::optional<double> getippteZahl(const QString& text)
{
    const std::optional<QString> plain = germanNumberText(text.trimmed());
    if (!plain)
        return std::nullopt;
    bool ok = false;
    const double v = plain->toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace kh
