#pragma once
// Memo columns hold lists as text lines (CRLF, CR or LF); a final line break
// ends the last line and starts no further one.

#include <QString>
#include <QStringList>

namespace kh {

inline QStringList memoLines(const QString& memo)
{
    QString text = memo;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace kh
