// The filters of the pages: defaults, statement text and values, the value
// row for the templates and the progress arithmetic; the statements run
// against prepared figures on both engines.
#include "StatistikFixture.h"

#include "office/khstatistik/rules/StatistikAufbereitung.h"
#include "office/khstatistik/rules/StatistikFilter.h"
#include "office/khstatistik/rules/StatistikGrafik.h"

#include <gtest/gtest.h>

using namespace kh::statistikpaket;

namespace {

// Every call starts from a fresh FilterState, so the result depends on the page and the given
// fields alone. Tests about values carried from one page to the next call applyFilter directly
// with the earlier state.
FilterState pageFilter(int page, const FilterFields& fields = {}) { return applyFilter(FilterState{}, page, fields); }

TEST(StatistikFilter, EmptyFieldsTakeTheDefaults)
{
    const FilterState f = pageFilter(2);
    // Values and names are two parallel lists of 17 entries matched by position, so a new
    // parameter has to go into both at the same index. Years and months follow from the dates:
    // 01.01.1999 gives 1999, month 1 and period 199901.
    EXPECT_EQ(reportParameterValues(f),
              (QStringList{"199901", "209901", "01.01.1999", "01.01.2099", "1999", "2099", "1", "1", "", "ZZZZ", "0",
                           "9999999", "0", "999", "0", "9999", ""}));
    EXPECT_EQ(reportParameterNames(),
              (QStringList{"VonJaMo", "BisJaMo", "VonDatum", "Bisdatum", "VonJahr", "BisJahr", "VonMonat", "BisMonat",
                           "VonArtikel", "BisArtikel", "VonAdresse", "BisAdresse", "VonWGR", "BisWGR", "VonAdrGr",
                           "BisAdrGr", "Kennzeichen"}));

    const BuiltQuery kd1 = buildQuery(StatQuery::KD1, f);
    EXPECT_EQ(kd1.lines, (QStringList{"SELECT * FROM STAT_VKD1", "WHERE ADRESSE BETWEEN ? AND ?",
                                      "AND JAMO BETWEEN ? AND ?", "ORDER BY ADRESSE, JAHR, MONAT"}));
    // The parameters follow the placeholders from left to right. Periods are bound as six-digit
    // text, which sorts correctly because the year comes first and the width is fixed. Equality of
    // two QVariants compares numbers by value across integer types, so the separate typeId check
    // is what pins the 64-bit type.
    EXPECT_EQ(kd1.params, (QVariantList{qlonglong(0), qlonglong(9999999), "199901", "209901"}));
    // Numbers are bound as integers.
    EXPECT_EQ(kd1.params[0].typeId(), QMetaType::LongLong);
}

TEST(StatistikFilter, DatesAndUnreadableTextsFallBackAndDeriveThePeriods)
{
    struct Case { const char* von; const char* bis; const char* vonJaMo; const char* bisJaMo; };
    // Each bound falls back by itself: with 30.12.1899 and an empty text both take their defaults.
    // 31.02.2004 has the right form but is no calendar day, so it is treated like unreadable text
    // and not moved into March.
    const Case cases[] = {{"15.02.2004", "03.03.2005", "200402", "200503"},
                          {"30.12.1899", "", "199901", "209901"},      // the zero date is empty
                          {"31.02.2004", "kein Datum", "199901", "209901"},
                          {"01.01.2024", "01.01.2024", "202401", "202401"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.von);
        FilterFields fields;
        fields.vonDatum = QString::fromLatin1(c.von), fields.bisDatum = QString::fromLatin1(c.bis);
        const FilterState f = pageFilter(3, fields);
        EXPECT_EQ(f.vonJaMo, c.vonJaMo);
        EXPECT_EQ(f.bisJaMo, c.bisJaMo);
    }
}

TEST(StatistikFilter, NumberFieldsTakeOnlyDigitsAndPagesReadOnlyTheirFields)
{
    FilterFields fields;
    // A text with any non-digit is dropped as a whole; the leading 1 is not kept, and the upper
    // bound becomes the default 9999999.
    fields.vonAdresse = "10001", fields.bisAdresse = "1 OR 1=1";   // a hand-edited settings file
    // The minus sign is no digit either, so -5 turns into the lower default 0 while the 7 beside
    // it is still accepted.
    fields.vonWgr = "-5", fields.bisWgr = "7";
    fields.vonAdrGr = "2", fields.bisAdrGr = "3";
    const FilterState sales = pageFilter(2, fields);
    EXPECT_EQ(sales.vonAdresse, "10001");
    EXPECT_EQ(sales.bisAdresse, "9999999");
    EXPECT_EQ(sales.vonWgr, "0");
    EXPECT_EQ(sales.bisWgr, "7");

    // The article page keeps the address values it had; the overview reads nothing.
    FilterFields articles;
    // The address 5 is filled in on purpose: the article page must ignore it, although the field
    // is not empty.
    articles.vonAdresse = "5", articles.vonWgr = "4", articles.vonDatum = "01.05.2010";
    // The state from the sales page goes in, not a default one. Address 10001 and address group 2
    // therefore survive, while the goods group changes from 0 to 4 and the date 01.05.2010 moves
    // the lower period to 201005.
    const FilterState a = applyFilter(sales, 4, articles);
    EXPECT_EQ(a.vonAdresse, "10001");
    EXPECT_EQ(a.vonAdrGr, "2");
    EXPECT_EQ(a.vonWgr, "4");
    EXPECT_EQ(a.vonJaMo, "201005");
    EXPECT_EQ(reportParameterValues(applyFilter(a, 1, {})), reportParameterValues(a));
}

TEST(StatistikFilter, StatementsOfEveryTab)
{
    FilterFields fields;
    fields.vonArtikel = "A", fields.bisArtikel = "M";
    const FilterState f = pageFilter(2, fields);
    struct Case { StatQuery q; QStringList lines; };
    // KD5 sorts by the ordinal 7, the seventh column of SELECT *, so the column order of its view
    // is part of the contract: inserting a column before it would change the sorting without any
    // error.
    const Case cases[] = {
        {StatQuery::KD2, {"SELECT * FROM STAT_VKD2", "WHERE ADRESSE BETWEEN ? AND ?", "AND ARTIKEL BETWEEN ? AND ?",
                          "AND JAMO BETWEEN ? AND ?", "ORDER BY ADRESSE, ARTIKEL, JAHR, MONAT"}},
        {StatQuery::KD3, {"SELECT * FROM STAT_VKD3", "WHERE WGR BETWEEN ? AND ?", "AND JAMO BETWEEN ? AND ?", "ORDER BY WGR, JAHR, MONAT"}},
        {StatQuery::LF4, {"SELECT * FROM STAT_VLF4", "WHERE ADRGR BETWEEN ? AND ?", "AND JAMO BETWEEN ? AND ?", "ORDER BY ADRGR, JAHR, MONAT"}},
        {StatQuery::KD5, {"SELECT * FROM STAT_VKD5", "WHERE JAHR BETWEEN ? AND ?", "ORDER BY JAHR, 7 DESC"}},
        {StatQuery::AR1, {"SELECT * FROM STAT_VAR1", "WHERE ARTIKEL BETWEEN ? AND ?", "AND JAMO BETWEEN ? AND ?",
                          "ORDER BY ARTIKEL,JAHR,QUARTAL,MONAT,KW"}},
        {StatQuery::AR2, {"SELECT * FROM STAT_VAR2", "WHERE WGR BETWEEN ? AND ?", "AND JAMO BETWEEN ? AND ?",
                          "ORDER BY WGR,JAHR,MONAT,QUARTAL,KW"}},
        // Price development and revenue ignore the dates.
        {StatQuery::AR5, {"SELECT * FROM STAT_VAR5", "WHERE ARTIKEL BETWEEN ? AND ?", "ORDER BY ARTIKEL,JAHR,QUARTAL,MONAT,KW"}},
        {StatQuery::AR6, {"SELECT * FROM STAT_VAR6", "WHERE ARTIKEL BETWEEN ? AND ?", "ORDER BY ARTIKEL,JAHR,QUARTAL,MONAT,KW"}},
    };
    for (const Case& c : cases) {
        const BuiltQuery b = buildQuery(c.q, f);
        EXPECT_EQ(b.lines, c.lines) << viewName(c.q).toStdString();
        // Placeholders and values are produced side by side; a condition added without its values,
        // or the reverse, shows up here before a database is involved.
        EXPECT_EQ(b.sql().count(u'?'), b.params.size()) << viewName(c.q).toStdString();
    }
    // This statement filters on JAHR, so it binds the two years as numbers and not the period
    // texts.
    EXPECT_EQ(buildQuery(StatQuery::KD5, f).params, (QVariantList{1999, 2099}));
    EXPECT_EQ(buildQuery(StatQuery::AR5, f).params, (QVariantList{"A", "M"}));
    // An empty "bis" article sets no upper bound.
    EXPECT_EQ(buildQuery(StatQuery::AR5, pageFilter(4)).lines[1], "WHERE ARTIKEL >= ?");
}

TEST(StatistikFilter, OverviewByTimeGrouping)
{
    // The month arguments are zero-based list positions: 0 becomes January and 2 becomes March,
    // giving 200401 to 200503.
    BuiltQuery m = buildFirmQuery(2, 2004, 2005, 0, 2);
    EXPECT_EQ(m.lines, (QStringList{"SELECT * FROM STAT_VFIRM2", " WHERE JAMO BETWEEN ?", " AND ?", " ORDER BY JAHR,MONAT"}));
    EXPECT_EQ(m.params, (QVariantList{"200401", "200503"}));
    // Grouping by year filters on JAHR alone, so the month positions 5 and 2 have no influence on
    // the values.
    BuiltQuery j = buildFirmQuery(0, 2004, 2005, 5, 2);
    EXPECT_EQ(j.lines, (QStringList{"SELECT * FROM STAT_VFIRM4", " WHERE JAHR BETWEEN ?", " AND ?", " ORDER BY JAHR"}));
    EXPECT_EQ(j.params, (QVariantList{2004, 2005}));
    EXPECT_EQ(buildFirmQuery(1, 2004, 2004, 0, 0).lines.last(), " ORDER BY JAHR,QUARTAL");
    EXPECT_EQ(buildFirmQuery(3, 2004, 2004, 0, 0).lines.first(), "SELECT * FROM STAT_VFIRM1");
    // December to January of one year: stored as chosen, an empty range.
    EXPECT_EQ(buildFirmQuery(3, 2004, 2004, 11, 0).params, (QVariantList{"200412", "200401"}));
    // The year column is present in each layout, so fixedColumns is one more than the number of
    // flags set: the week layout has three flags and four fixed columns.
    const FirmLayout y = firmLayout(0), q = firmLayout(1), mo = firmLayout(2), kw = firmLayout(3);
    EXPECT_EQ(std::tuple(y.quartal, y.monat, y.kw, y.fixedColumns), std::tuple(false, false, false, 1));
    EXPECT_EQ(std::tuple(q.quartal, q.monat, q.kw, q.fixedColumns), std::tuple(true, false, false, 2));
    EXPECT_EQ(std::tuple(mo.quartal, mo.monat, mo.kw, mo.fixedColumns), std::tuple(true, true, false, 3));
    EXPECT_EQ(std::tuple(kw.quartal, kw.monat, kw.kw, kw.fixedColumns), std::tuple(true, true, true, 4));
}

TEST(StatistikFilter, ProgressAccumulatesAndResetsAtOneHundred)
{
    // The record carries state from call to call, so the order of these expectations matters. The
    // results are the reported values, 30 and then 70, and not their sum.
    ProgressRecord r;
    EXPECT_EQ(procProgress(r, 30), 30);
    EXPECT_EQ(procProgress(r, 70), 70);
    EXPECT_EQ(procProgress(r, 100), 0);   // a finished statement starts over
    EXPECT_EQ(r.last, 0);
    EXPECT_EQ(procProgress(r, 20), 20);
    // The number is padded to three places, which keeps the text equally long from 0 to 100.
    EXPECT_EQ(percentText(7), "  7 %");
    EXPECT_EQ(percentText(100), "100 %");
    EXPECT_EQ(rowCountText(1234), "Anzahl : 1234");
}

TEST(StatistikFilter, PeriodsBetweenTwoPeriods)
{
    // Both ends are included, and the month rolls over from 12 to 01 of the next year.
    EXPECT_EQ(periodsBetween("200411", "200502"), (QStringList{"200411", "200412", "200501", "200502"}));
    // A reversed range is valid input with an empty result; only a malformed period throws.
    EXPECT_TRUE(periodsBetween("200502", "200411").isEmpty());
    EXPECT_THROW(periodsBetween("200413", "200502"), std::invalid_argument);
    // Six characters are not enough: the apostrophe makes this no period, just as month 13 does
    // above.
    EXPECT_THROW(periodsBetween("2004'1", "200502"), std::invalid_argument);
    // Here the month is one-based and padded to two digits, unlike the list positions passed to
    // buildFirmQuery.
    EXPECT_EQ(MakeJaMo(2004, 3), "200403");
}

// The statements against prepared figures: quotes in an article stay a value,
// and lower-case articles are listed with empty filters.
class StatistikQueryTest : public kh::test::StatistikTest {};

TEST_P(StatistikQueryTest, FilterValuesStayValues)
{
    kh::test::Line tomato;
    kh::test::Line zucchini;
    zucchini.artikel = "zucchini";
    kh::test::Doc d;
    d.datum = QDate(2024, 3, 4);
    document(d, {tomato, zucchini});
    // The same date and number are reused under another kind and address, so supplier 20001 has
    // figures too and the loop over all statements further down can expect rows.
    d.kz = "E", d.adresse = 20001;
    document(d, {tomato});
    // The documents must be written before this call, since the views show prepared figures and
    // not the documents themselves.
    prepareAll({2024, 3, 1}, {2024, 3, 31}, true);

    // Returns the article numbers in row order, so the comparisons below also check the sorting.
    // The key is upper-case because rows() stores the column names that way.
    const auto articles = [&](StatQuery q, const FilterFields& fields) {
        const BuiltQuery b = buildQuery(q, applyFilter(FilterState{}, 4, fields));
        QStringList out;
        for (const QVariantMap& r : rows(b.sql(), b.params))
            out << r["ARTIKEL"].toString();
        return out;
    };
    for (StatQuery q : {StatQuery::AR1, StatQuery::AR5, StatQuery::AR6}) {
        SCOPED_TRACE(viewName(q).toStdString());
        // With no upper bound in the statement, zucchini is listed. An entered ZZZZ, as in the
        // last case of this loop, would cut it off.
        EXPECT_EQ(articles(q, {}), (QStringList{"10000", "zucchini"}));
        FilterFields evil;
        // Bound as a value, the text is merely an article number that does not exist, so the range
        // from it to itself matches nothing. Pasted into the statement, its quotes would end the
        // literal and the OR would apply.
        evil.vonArtikel = "x' OR '1'='1";
        evil.bisArtikel = "x' OR '1'='1";
        EXPECT_TRUE(articles(q, evil).isEmpty());
        // Byte-wise: upper-case letters sort before lower-case ones.
        FilterFields upper;
        upper.vonArtikel = "0", upper.bisArtikel = "ZZZZ";
        EXPECT_EQ(articles(q, upper), QStringList{"10000"});
    }
    // Every statement of the pages runs on the views.
    const FilterState all = applyFilter(FilterState{}, 2, {});
    // The loop relies on the enum running without gaps from 0 to AR6; a statement added behind AR6
    // is covered only when this bound moves.
    for (int i = 0; i <= int(StatQuery::AR6); ++i) {
        const BuiltQuery b = buildQuery(StatQuery(i), all);
        EXPECT_FALSE(rows(b.sql(), b.params).empty()) << viewName(StatQuery(i)).toStdString();
    }
    // Everything was booked on 4 March 2024, which lies in one year, one quarter, one month and
    // one week, so each grouping must yield exactly one row.
    for (int zeit = 0; zeit < 4; ++zeit) {
        const BuiltQuery b = buildFirmQuery(zeit, 2024, 2024, 0, 11);
        EXPECT_EQ(rows(b.sql(), b.params).size(), 1u) << zeit;
    }
}

// A TEST_P suite runs only once it is instantiated with parameters.
KH_INSTANTIATE_DB_TEST(StatistikQueryTest);

} // namespace

namespace {

TEST(StatistikGrafik, KindsTypesAndMarks)
{
    EXPECT_EQ(initialValueType(23), 2);
    EXPECT_EQ(initialValueType(41), 2);
    EXPECT_EQ(initialValueType(43), NoValueType);
    EXPECT_EQ(initialValueType(0), NoValueType);
    EXPECT_FALSE(chartLayout(22).known);   // no chart for that tab
    EXPECT_EQ(chartLayout(43).series[0].valueColumn, "DPreis");
    EXPECT_EQ(chartLayout(44).series[0].titleColumn, "ARTIKEL");
    EXPECT_EQ(seriesKind(5), SeriesKind::HorizontalBar);
    EXPECT_EQ(seriesKind(9), SeriesKind::Bar);
    // The first two arguments are compared with the last two: equal pairs need no rebuild, while 2
    // against 0 in the second place is enough to require one.
    EXPECT_FALSE(needsRebuild(1, 99, 1, 99));
    EXPECT_TRUE(needsRebuild(1, 2, 1, 0));
    EXPECT_EQ(marksStyleOf(9), "Value");   // the blank item
    // The arguments are style, label, value and total. Style 1 shows the share, 20 of 80 being 25
    // %, and a total of zero yields 0 % instead of a division.
    EXPECT_EQ(marksText(0, "202403", 20, 80), "20.00");
    EXPECT_EQ(marksText(1, "202403", 20, 80), "25 %");
    EXPECT_EQ(marksText(4, "202403", 20, 80), "202403 20.00");
    EXPECT_EQ(marksText(1, "202403", 20, 0), "0 %");
    EXPECT_FALSE(axisLabelsVisible(1));
    EXPECT_TRUE(axisLabelsVisible(0));
    EXPECT_EQ(exportSuffix(2), "pdf");
}

TEST(StatistikGrafik, LegendTextsByLegendAndTextStyle)
{
    struct Case { int style, text; const char* expected; };
    // Styles 0 and 1 ignore the text style; with 2 and 3 it decides what stands beside the series
    // name, or replaces it in the last row.
    const Case cases[] = {
        {0, 1, "VK-Netto"},          // lsAuto and lsSeries name the series whatever the text style
        {1, 4, "VK-Netto"},
        {2, 0, "VK-Netto"},          // tsPlain
        {3, 1, "20.00 VK-Netto"},    // left value
        {3, 2, "VK-Netto 20.00"},    // right value
        {2, 3, "25 % VK-Netto"},     // left percent of the total
        {2, 4, "VK-Netto 25 %"},
        {3, 5, "202403"},            // x value: the last label
    };
    for (const Case& c : cases)
        EXPECT_EQ(legendText(c.style, c.text, "VK-Netto", 20, 80, "202403"), c.expected) << c.style << "/" << c.text;
    EXPECT_EQ(legendText(3, 3, "VK-Netto", 20, 0, "202403"), "0 % VK-Netto");
}

} // namespace
