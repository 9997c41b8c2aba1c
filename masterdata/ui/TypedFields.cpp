/*
 * Reads numbers from line edits through the parsers of TypedNumbers.h, whose empty result means
 * unreadable text. The two readers turn that into an exception, while zahlenPruefen turns it into
 * a message and a false result.
 */
#include "masterdata/ui/TypedFields.h"

#include "masterdata/TypedNumbers.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"

#include <QLineEdit>

namespace kh {

double feldZahl(const QLineEdit* feld)
{
    const auto v = dezimalZahl(feld->text());
    if (!v)
        throw TaggedError(QStringLiteral("ungültige Eingabe"));
    return *v;
}

qint64 feldGanzeZahl(const QLineEdit* feld)
{
    const auto v = ganzeZahl(feld->text());
    if (!v)
        throw TaggedError(QStringLiteral("ungültige Eingabe"));
    return *v;
}

bool zahlenPruefen(const QList<QLineEdit*>& ganzeFelder, const QList<QLineEdit*>& dezimalFelder)
{
    // Keeps the first hit only. Whole-number fields are searched before decimal ones, whatever
    // their place in the window.
    QLineEdit* falsch = nullptr;
    for (QLineEdit* f : ganzeFelder)
        if (!falsch && f && !ganzeZahl(f->text()))
            falsch = f;
    for (QLineEdit* f : dezimalFelder)
        if (!falsch && f && !dezimalZahl(f->text()))
            falsch = f;
    if (!falsch)
        return true;
    showError(QStringLiteral("ungültige Eingabe"));
    falsch->setFocus();
    return false;
}

} // namespace kh
