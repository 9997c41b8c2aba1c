#pragma once
// The filters of the statistics pages: the values typed into a page, their
// defaults, the statements of the page's views (every value a bound "?",
// numbers as integers, articles and periods as text compared byte-wise) and
// the row of named values handed to the report templates.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kh::statistikpaket {

// What the filter fields of a page hold, as typed (or restored).
struct FilterFields
{
    QString vonDatum, bisDatum;        // "dd.MM.yyyy"
    QString vonArtikel, bisArtikel;
    QString vonAdresse, bisAdresse;
    QString vonWgr, bisWgr;
    QString vonAdrGr, bisAdrGr;
};

// The filter state with the defaults applied.
struct FilterState
{
    QDate vonDatum{1999, 1, 1}, bisDatum{2099, 1, 1};
    QString vonJaMo = QStringLiteral("199901"), bisJaMo = QStringLiteral("209901");
    int vonJahr = 1999, bisJahr = 2099, vonMonat = 1, bisMonat = 1;
    QString vonArtikel, bisArtikel = QStringLiteral("ZZZZ");
    // The "bis" article field was empty: the statements set no upper bound
    // (the value row still shows "ZZZZ").
    bool bisArtikelOffen = true;
    QString vonAdresse = QStringLiteral("0"), bisAdresse = QStringLiteral("9999999");
    QString vonWgr = QStringLiteral("0"), bisWgr = QStringLiteral("999");
    QString vonAdrGr = QStringLiteral("0"), bisAdrGr = QStringLiteral("9999");
    QString kennzeichen;
};

// The number range fields take the digits 0 to 9 only; a text with any other
// character (a hand-edited settings file) counts as empty.
bool isNumberText(const QString& text);
// A date field's text: the date, or an invalid date when empty, unreadable
// or the zero date "30.12.1899".
QDate fieldDate(const QString& text);

// Which fields a page reads: 2 sales and 3 purchase read all, 4 articles the
// dates, articles and goods groups (addresses keep what they held), 1 the
// overview none (everything keeps what it held).
FilterState applyFilter(const FilterState& previous, int page, const FilterFields& fields);

// "2004" and 3 give "200403".
QString MakeJaMo(int year, int month);

// A statement with its values, one line per clause.
struct BuiltQuery
{
    QStringList lines;
    QVariantList params;
    QString sql() const { return lines.join(QLatin1Char('\n')); }
};

enum class StatQuery { KD1, KD2, KD3, KD4, KD5, LF1, LF2, LF3, LF4, AR1, AR2, AR5, AR6 };
QString viewName(StatQuery q);
BuiltQuery buildQuery(StatQuery q, const FilterState& f);

// The overview: RG_ZEIT 0 "Jahr", 1 "Quartal", 2 "Monat", 3 "KW"; month
// indexes 0 (Januar) to 11.
BuiltQuery buildFirmQuery(int zeit, int vonJahr, int bisJahr, int vonMonatIndex, int bisMonatIndex);
// The overview grid's columns 1 to 3 (QUARTAL, MONAT, KW) shown, and the fixed columns.
struct FirmLayout
{
    bool quartal = true, monat = true, kw = true;
    int fixedColumns = 4;
};
FirmLayout firmLayout(int zeit);

// The value row for the templates: names in their order and the values as text.
QStringList reportParameterNames();
QStringList reportParameterValues(const FilterState& f);

} // namespace kh::statistikpaket
