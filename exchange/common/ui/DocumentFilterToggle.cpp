/*
 * Turns a click on the filter button into a new document selection and supplies the button's text
 * and colour for a given state. toggledSelection works on a copy, so the caller's selection is
 * untouched when the input is rejected.
 */
#include "exchange/common/ui/DocumentFilterToggle.h"

#include "core/app/Prompts.h"

#include <QListWidget>

namespace kh::exchange {

std::optional<DocumentSelection> toggledSelection(DocumentSelection s, const FilterEingabe& eingabe)
{
    s.einzelbeleg = eingabe.einzelbeleg;
    // The range edits are read only when a range filter is being switched on, so a wrong entry
    // cannot block switching it off.
    if (s.einzelbeleg) {
        s.belege = eingabe.belege;
    } else if (!s.filtered) {
        bool okVon = true, okBis = true;
        const QString von = eingabe.von.trimmed(), bis = eingabe.bis.trimmed();
        // With offeneEnden, "100" and an empty upper edit give 100 to 999999999; without it the
        // empty edit fails to convert and the click is refused.
        s.von = eingabe.offeneEnden && von.isEmpty() ? 0 : von.toLongLong(&okVon);
        s.bis = eingabe.offeneEnden && bis.isEmpty() ? 999999999 : bis.toLongLong(&okBis);
        if (!okVon || !okBis) {
            kh::showInformation(QStringLiteral("Belegfilter fehlerhaft !"));
            return std::nullopt;
        }
    }
    s.filtered = !s.filtered;
    return s;
}

QStringList itemTexts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

QString filterButtonText(bool filtered)
{
    return filtered ? QStringLiteral("Filter aufheben") : QStringLiteral("Filter setzen");
}

QString filterColour(bool filtered)
{
    return filtered ? QStringLiteral("color: green") : QStringLiteral("color: red");
}

} // namespace kh::exchange
