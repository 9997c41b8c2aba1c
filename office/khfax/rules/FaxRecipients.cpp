/*
 * Converts fax recipients to fixed-width lines and back. Writing and reading share one layout, so
 * both directions agree on the columns.
 */
#include "office/khfax/rules/FaxRecipients.h"

namespace kh::khfax {

const kh::RecordLayout& entryLayout()
{
    // Built on the first call and then reused, so the returned reference stays valid.
    static const kh::RecordLayout layout = [] {
        auto field = [](const char* name, int position, int length) {
            kh::LayoutField f;
            f.name = QString::fromLatin1(name);
            f.position = position;
            f.length = length;
            return f;
        };
        return kh::RecordLayout::fixed(
            {field("NAME", 1, 30), field("LAND", 31, 10), field("VORWAHL", 41, 10), field("NUMMER", 51, 30)});
    }();
    return layout;
}

QString entryLine(const Empfaenger_Rec& rec)
{
    kh::LayoutRecord r;
    // The order must match the fields of the layout, because the loop pairs them by index.
    const QString values[4] = {rec.Name, rec.Land, rec.Vorwahl, rec.Nummer};
    for (int i = 0; i < 4; ++i) {
        const kh::LayoutField& f = entryLayout().fields()[i];
        r.insert(f.name, values[i].left(f.length));
    }
    return entryLayout().write(r);
}

Empfaenger_Rec readEntry(const QString& line)
{
    // A line shorter than 80 characters is padded, so that the last field, columns 51 to 80,
    // exists in full.
    const kh::LayoutRecord r = entryLayout().read(line.leftJustified(80, QLatin1Char(' ')));
    return {r.value(QStringLiteral("NAME")).trimmed(), r.value(QStringLiteral("LAND")).trimmed(),
            r.value(QStringLiteral("VORWAHL")).trimmed(), r.value(QStringLiteral("NUMMER")).trimmed()};
}

bool complete(const Empfaenger_Rec& rec)
{
    return !rec.Name.trimmed().isEmpty() && !rec.Land.trimmed().isEmpty() && !rec.Vorwahl.trimmed().isEmpty()
        && !rec.Nummer.trimmed().isEmpty();
}

} // namespace kh::khfax
