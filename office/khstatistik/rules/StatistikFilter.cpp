/*
 * Turns the typed filter fields into statements on the statistics views. applyFilter replaces
 * blank or unusable fields by defaults and derives years, months and periods from the dates;
 * buildQuery and reportParameterValues then work from that state alone, while buildFirmQuery takes
 * its values directly. The functions keep nothing between calls, so the caller holds the
 * FilterState and passes it back in. In a BuiltQuery the values must be appended in the order of
 * their question marks.
 */
#include "office/khstatistik/rules/StatistikFilter.h"

namespace kh::statistikpaket {

namespace {

// Only blanks count as empty; any other text is returned untrimmed.
QString orDefault(const QString& text, const QString& fallback)
{
    return text.trimmed().isEmpty() ? fallback : text;
}
// Nothing is trimmed here, so a number with a blank in front gets the default.
QString numberOrDefault(const QString& text, const QString& fallback)
{
    return isNumberText(text) ? text : fallback;
}

// The first text carries the keyword along with the column, as in "WHERE ADRESSE". The conversion
// relies on applyFilter having let only digit texts into the state.
void addNumberRange(BuiltQuery& q, const char* first, const QString& from, const QString& to)
{
    q.lines << QStringLiteral("%1 BETWEEN ? AND ?").arg(QLatin1String(first));
    q.params << from.toLongLong() << to.toLongLong();
}

void addArticleRange(BuiltQuery& q, bool first, const FilterState& f)
{
    const QString lead = first ? QStringLiteral("WHERE") : QStringLiteral("AND");
    // With an open end no upper bound is set, as "ZZZZ" would cut off articles that sort behind
    // it, such as "ZZZZ1". This branch binds one value, the other two.
    if (f.bisArtikelOffen) {
        q.lines << lead + QStringLiteral(" ARTIKEL >= ?");
        q.params << f.vonArtikel;
    } else {
        q.lines << lead + QStringLiteral(" ARTIKEL BETWEEN ? AND ?");
        q.params << f.vonArtikel << f.bisArtikel;
    }
}

// Starts with AND, so a WHERE clause must already have been added.
void addPeriodRange(BuiltQuery& q, const FilterState& f)
{
    q.lines << QStringLiteral("AND JAMO BETWEEN ? AND ?");
    q.params << f.vonJaMo << f.bisJaMo;
}

} // namespace

bool isNumberText(const QString& text)
{
    // Nine digits at most keep the value within a 32-bit integer.
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QDate fieldDate(const QString& text)
{
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
    // Both cases give an invalid date, for which applyFilter puts in its default.
    if (!d.isValid() || d == QDate(1899, 12, 30))
        return {};
    return d;
}

// Works on a copy of the previous state, so whatever a page does not read carries over.
FilterState applyFilter(const FilterState& previous, int page, const FilterFields& fields)
{
    FilterState f = previous;
    if (page < 2 || page > 4)
        return f;
    const QDate von = fieldDate(fields.vonDatum), bis = fieldDate(fields.bisDatum);
    f.vonDatum = von.isValid() ? von : QDate(1999, 1, 1);
    f.bisDatum = bis.isValid() ? bis : QDate(2099, 1, 1);
    f.vonArtikel = orDefault(fields.vonArtikel, QString());
    // Taken from the typed field, because the state's own text is filled with "ZZZZ" on the next
    // line and no longer shows that it was empty.
    f.bisArtikelOffen = fields.bisArtikel.trimmed().isEmpty();
    f.bisArtikel = orDefault(fields.bisArtikel, QStringLiteral("ZZZZ"));
    f.vonWgr = numberOrDefault(fields.vonWgr, QStringLiteral("0"));
    f.bisWgr = numberOrDefault(fields.bisWgr, QStringLiteral("999"));
    // Page 4 keeps the address and address group ranges of the previous state.
    if (page != 4) {
        f.vonAdresse = numberOrDefault(fields.vonAdresse, QStringLiteral("0"));
        f.bisAdresse = numberOrDefault(fields.bisAdresse, QStringLiteral("9999999"));
        f.vonAdrGr = numberOrDefault(fields.vonAdrGr, QStringLiteral("0"));
        f.bisAdrGr = numberOrDefault(fields.bisAdrGr, QStringLiteral("9999"));
    }
    // Derived after the defaults are in, so these values always agree with the dates. The day is
    // lost: from 15.03.2004 becomes "200403", and the period filter takes in the whole of March.
    f.vonJahr = f.vonDatum.year();
    f.bisJahr = f.bisDatum.year();
    f.vonMonat = f.vonDatum.month();
    f.bisMonat = f.bisDatum.month();
    f.vonJaMo = MakeJaMo(f.vonJahr, f.vonMonat);
    f.bisJaMo = MakeJaMo(f.bisJahr, f.bisMonat);
    f.kennzeichen.clear();
    return f;
}

// Only the month is padded; the year must have four digits for periods to compare correctly as
// text.
QString MakeJaMo(int year, int month)
{
    return QString::number(year) + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

QString viewName(StatQuery q)
{
    // Indexed by the enum value, so the names must keep the order of StatQuery. Note the step from
    // STAT_VAR2 to STAT_VAR5.
    static const char* const names[] = {"STAT_VKD1", "STAT_VKD2", "STAT_VKD3", "STAT_VKD4", "STAT_VKD5",
                                        "STAT_VLF1", "STAT_VLF2", "STAT_VLF3", "STAT_VLF4",
                                        "STAT_VAR1", "STAT_VAR2", "STAT_VAR5", "STAT_VAR6"};
    return QString::fromLatin1(names[int(q)]);
}

// Sales and purchase queries with the same number share a case; they differ only in the view. Each
// case adds its WHERE clause first, then the AND clauses, then the sort order.
BuiltQuery buildQuery(StatQuery q, const FilterState& f)
{
    BuiltQuery b;
    b.lines << QStringLiteral("SELECT * FROM ") + viewName(q);
    switch (q) {
    case StatQuery::KD1:
    case StatQuery::LF1:
        addNumberRange(b, "WHERE ADRESSE", f.vonAdresse, f.bisAdresse);
        addPeriodRange(b, f);
        b.lines << QStringLiteral("ORDER BY ADRESSE, JAHR, MONAT");
        break;
    case StatQuery::KD2:
    case StatQuery::LF2:
        addNumberRange(b, "WHERE ADRESSE", f.vonAdresse, f.bisAdresse);
        // The address range has already opened the WHERE clause, so the article range joins with
        // AND.
        addArticleRange(b, false, f);
        addPeriodRange(b, f);
        b.lines << QStringLiteral("ORDER BY ADRESSE, ARTIKEL, JAHR, MONAT");
        break;
    case StatQuery::KD3:
    case StatQuery::LF3:
        addNumberRange(b, "WHERE WGR", f.vonWgr, f.bisWgr);
        addPeriodRange(b, f);
        b.lines << QStringLiteral("ORDER BY WGR, JAHR, MONAT");
        break;
    case StatQuery::KD4:
    case StatQuery::LF4:
        addNumberRange(b, "WHERE ADRGR", f.vonAdrGr, f.bisAdrGr);
        addPeriodRange(b, f);
        b.lines << QStringLiteral("ORDER BY ADRGR, JAHR, MONAT");
        break;
    // Filters by year only, so a range starting in March still reads that whole year. The 7 sorts
    // by the view's seventh column, so the column order of the view matters here.
    case StatQuery::KD5:
        b.lines << QStringLiteral("WHERE JAHR BETWEEN ? AND ?");
        b.params << f.vonJahr << f.bisJahr;
        b.lines << QStringLiteral("ORDER BY JAHR, 7 DESC");
        break;
    case StatQuery::AR1:
        addArticleRange(b, true, f);
        addPeriodRange(b, f);
        b.lines << QStringLiteral("ORDER BY ARTIKEL,JAHR,QUARTAL,MONAT,KW");
        break;
    case StatQuery::AR2:
        addNumberRange(b, "WHERE WGR", f.vonWgr, f.bisWgr);
        addPeriodRange(b, f);
        b.lines << QStringLiteral("ORDER BY WGR,JAHR,MONAT,QUARTAL,KW");
        break;
    // No period is filtered for these two views; the date fields have no effect on them.
    case StatQuery::AR5:
    case StatQuery::AR6:
        addArticleRange(b, true, f);
        b.lines << QStringLiteral("ORDER BY ARTIKEL,JAHR,QUARTAL,MONAT,KW");
        break;
    }
    return b;
}

// Years and quarters are limited by year and ignore the month indexes; months and weeks use the
// period, so November 2004 to February 2005 is one unbroken range.
BuiltQuery buildFirmQuery(int zeit, int vonJahr, int bisJahr, int vonMonatIndex, int bisMonatIndex)
{
    // The view numbers run against the choice: 0, the year, reads STAT_VFIRM4 and 3, the week,
    // reads STAT_VFIRM1.
    static const char* const views[] = {"STAT_VFIRM4", "STAT_VFIRM3", "STAT_VFIRM2", "STAT_VFIRM1"};
    static const char* const orders[] = {" ORDER BY JAHR", " ORDER BY JAHR,QUARTAL", " ORDER BY JAHR,MONAT",
                                         " ORDER BY JAHR,MONAT,KW"};
    zeit = std::clamp(zeit, 0, 3);
    BuiltQuery b;
    b.lines << QStringLiteral("SELECT * FROM ") + QLatin1String(views[zeit]);
    if (zeit <= 1) {
        b.lines << QStringLiteral(" WHERE JAHR BETWEEN ?") << QStringLiteral(" AND ?");
        b.params << vonJahr << bisJahr;
    } else {
        b.lines << QStringLiteral(" WHERE JAMO BETWEEN ?") << QStringLiteral(" AND ?");
        // The indexes count from 0, so 2004 with index 2 gives "200403".
        b.params << MakeJaMo(vonJahr, vonMonatIndex + 1) << MakeJaMo(bisJahr, bisMonatIndex + 1);
    }
    b.lines << QLatin1String(orders[zeit]);
    return b;
}

FirmLayout firmLayout(int zeit)
{
    // Uses the same limits as buildFirmQuery, so grid and statement agree on an out-of-range
    // choice. The fixed columns are the year plus each period column shown: with the quarter, 2.
    switch (std::clamp(zeit, 0, 3)) {
    case 0: return {false, false, false, 1};
    case 1: return {true, false, false, 2};
    case 2: return {true, true, false, 3};
    default: return {true, true, true, 4};
    }
}

// Paired by position with reportParameterValues; an entry added, removed or moved here needs the
// same change there.
QStringList reportParameterNames()
{
    return {QStringLiteral("VonJaMo"),    QStringLiteral("BisJaMo"),    QStringLiteral("VonDatum"),
            QStringLiteral("Bisdatum"),   QStringLiteral("VonJahr"),    QStringLiteral("BisJahr"),
            QStringLiteral("VonMonat"),   QStringLiteral("BisMonat"),   QStringLiteral("VonArtikel"),
            QStringLiteral("BisArtikel"), QStringLiteral("VonAdresse"), QStringLiteral("BisAdresse"),
            QStringLiteral("VonWGR"),     QStringLiteral("BisWGR"),     QStringLiteral("VonAdrGr"),
            QStringLiteral("BisAdrGr"),   QStringLiteral("Kennzeichen")};
}

QStringList reportParameterValues(const FilterState& f)
{
    const QString dateFormat = QStringLiteral("dd.MM.yyyy");
    // The month numbers go out unpadded, so March is "3" here but "03" inside the period.
    return {f.vonJaMo, f.bisJaMo, f.vonDatum.toString(dateFormat), f.bisDatum.toString(dateFormat),
            QString::number(f.vonJahr), QString::number(f.bisJahr), QString::number(f.vonMonat),
            QString::number(f.bisMonat), f.vonArtikel, f.bisArtikel, f.vonAdresse, f.bisAdresse,
            f.vonWgr, f.bisWgr, f.vonAdrGr, f.bisAdrGr, f.kennzeichen};
}

} // namespace kh::statistikpaket
