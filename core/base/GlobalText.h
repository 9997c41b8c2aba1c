#pragma once
// Text helpers shared by all windows: dates, search patterns and conditions
// for queries, address checks, document kinds and their template masks.
//
// Search texts typed by the user never become SQL text: the helpers that
// take them give a pattern or a condition with "?" placeholders plus the
// values to bind to them.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kh {

// A whole number typed or stored as text (blanks around it allowed);
// std::invalid_argument "'<text>' ist kein gültiger Integerwert" otherwise.
int StrToInt(const QString& text);

// Number of days of the date's month.
int Tage_im_Monat(const QDate& date);

// Whether the text is a date in the system's format ("dd.MM.yyyy"; day and
// month may have one digit, the year two).
bool DatumOK(const QString& text);

// A date as an SQL date literal both engines read: '2024-03-01'.
QString MakeSQLDateString(const QDate& date);

// A LIKE pattern from a search text: every blank-separated word followed by
// "%", with a leading "%" when the text starts with a blank
// (" ab cd" -> "%ab%cd%", "ab cd" -> "ab%cd%"); empty for an empty text.
// Meant as the value of a bound parameter.
QString GetLikeString(const QString& text);

// A condition with placeholders and the values for them.
struct SqlCondition
{
    QString sql;
    QVariantList values;
    bool isEmpty() const { return sql.isEmpty(); }
};

// Whether the text is a plain column name ("KD_NAME", "B.KD_NAME").
bool isSqlIdentifier(const QString& text);

// A position-bound comparison: SUBSTRING(column,p,n)=? with the trimmed
// text as value, where p is the position (from 1) of the trimmed text in the
// text as typed and n its length, so leading blanks shift the compared
// position. Empty when the trimmed text is empty or the column is no plain
// column name.
SqlCondition GetSelektSQLString(const QString& text, const QString& column);

// True when every character is a letter A-Z or a-z, a digit, "-", "." or "_".
bool CheckAllowed(const QString& text);
// A plausible e-mail address (see the rules in the implementation).
bool ValidEmail(const QString& address);

// The template mask of a document kind for the document print dialog:
// direction "E" or "V" and kind letter, "*.*" for anything else.
QString SetFormularArt(const QString& direction, const QString& kind);

// Clears the list and fills in the eleven document kind names.
void LoadBelegarten(QStringList& list);

// The readable title of a column named with a two-letter prefix:
// "KD_NAME" -> "Name"; other titles stay as they are.
QString readableColumnTitle(const QString& title);

// A window caption: text + "[" + tenant + "]" + "[" + user + "]".
QString formCaption(const QString& text, const QString& tenantName, const QString& userName);

} // namespace kh
