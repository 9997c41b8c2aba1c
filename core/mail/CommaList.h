#pragma once
// The comma-list form of a list of texts, as the mail record keeps its
// attachments: entries separated by commas; an entry that holds a blank, a
// comma or a double quote is enclosed in double quotes, its inner double
// quotes doubled ("Liste 1,2.pdf" -> "\"Liste 1,2.pdf\"").

#include <QString>
#include <QStringList>

namespace kh {

QString toCommaText(const QStringList& entries);
// The entries of a comma list: quoted entries unquoted, unquoted ones
// trimmed, empty ones dropped (a text of blanks gives no entry).
QStringList fromCommaText(const QString& text);

} // namespace kh
