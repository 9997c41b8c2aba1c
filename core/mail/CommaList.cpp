/*
 * Writes a list of texts as one comma-separated text and reads such a text back. The reader moves
 * a single index forward, one entry and its comma per round. Empty entries do not survive the way
 * back: they are written as a quoted pair, which the reader drops.
 */
#include "core/mail/CommaList.h"

namespace kh {

QString toCommaText(const QStringList& entries)
{
    QStringList out;
    for (const QString& e : entries) {
        const bool quote = e.isEmpty() || e.contains(u' ') || e.contains(u',') || e.contains(u'"');
        if (!quote) {
            out << e;
            continue;
        }
        QString q = e;
        // Doubled before the enclosing quotes are added, so a"b becomes "a""b".
        q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        out << QStringLiteral("\"") + q + QStringLiteral("\"");
    }
    return out.join(u',');
}

QStringList fromCommaText(const QString& text)
{
    QStringList entries;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        QString entry;
        if (text.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    // Two quotes in a row stand for one inside the entry; a single one closes it.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        entry += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += text.at(i++);
            }
            // Whatever follows the closing quote up to the comma belongs to it.
            QString rest;
            while (i < n && text.at(i) != u',')
                rest += text.at(i++);
            // So "a"b ,c gives ab and c.
            entry += rest.trimmed();
            // Quoted blanks alone count as empty, while " a" in quotes keeps its leading blank.
            if (entry.trimmed().isEmpty())
                entry.clear();
        } else {
            while (i < n && text.at(i) != u',')
                entry += text.at(i++);
            entry = entry.trimmed();
        }
        if (!entry.isEmpty())
            entries << entry;
        if (i < n && text.at(i) == u',')
            ++i;
    }
    return entries;
}

} // namespace kh
