// The preparation procedures and the views on both engines.
// Documents are written with designated initialisers naming only what a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "StatistikFixture.h"

#include "office/khstatistik/rules/StatistikAufbereitung.h"
#include "office/khstatistik/rules/StatistikFilter.h"
#include "office/khstatistik/rules/StatistikLauf.h"

#include "documents/rules/LineArithmetic.h"

#include "core/base/Currency.h"
#include "core/db/Locks.h"
#include "core/db/StoredProc.h"

#include <QRandomGenerator>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

using namespace kh::statistikpaket;
using kh::Currency;

namespace kh::test {
namespace {

Currency money(const QVariant& v) { return Currency::fromVariant(v); }
// The parse result is dereferenced unchecked, so text must be a valid amount.
Currency eur(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

// A tenant with the lines of March 2024 of the worked example: an invoice
// with a discount and a deposit line, a credit note, a delivery note and a
// cancelled invoice of customer 10001, and a purchase invoice of 20001.
void marchExample(StatistikTest& t, auto&& document)
{
    (void)t;
    // The discount of 10 percent on 25.00 is 2.50, which leaves the net value of 22.50.
    Line invoice;
    invoice.kolli = 10, invoice.menge = 10, invoice.warenwert = 25, invoice.rabatt = 10, invoice.netto = 22.5;
    Line deposit;
    deposit.posart = QStringLiteral("P"), deposit.kolli = 10, deposit.menge = 10, deposit.warenwert = 5, deposit.netto = 5;
    document(Doc{.nr = 1, .datum = {2024, 3, 4}}, {invoice, deposit});
    Line credit;
    credit.kolli = 1, credit.menge = 1, credit.warenwert = 2.5, credit.netto = 2.5;
    document(Doc{.ba = QStringLiteral("G"), .nr = 2, .datum = {2024, 3, 5}}, {credit});
    // The delivery note and the cancelled invoice carry a default line, so a procedure that
    // wrongly counted them would change the expected figures.
    document(Doc{.ba = QStringLiteral("L"), .nr = 3, .datum = {2024, 3, 4}}, {Line{}});
    document(Doc{.nr = 4, .datum = {2024, 3, 4}, .storno = true}, {Line{}});
    Line purchase;
    purchase.kolli = 10, purchase.menge = 10, purchase.warenwert = 12, purchase.netto = 12;
    document(Doc{.kz = QStringLiteral("E"), .nr = 1, .adresse = 20001, .adrgr = 1, .datum = {2024, 3, 4}}, {purchase});
}

// Adds the worked example and a comparable table dump to the fixture. The cases are parameterised
// and therefore run once per engine.
class StatistikPrepTest : public StatistikTest
{
protected:
    void example()
    {
        // marchExample is a free function, so the fixture's document() reaches it wrapped in a
        // lambda.
        marchExample(*this, [this](const Doc& d, const std::vector<Line>& l) { document(d, l); });
    }
    // Turns each row into one line of "column=value" cells, so two states of a table can be
    // compared as string lists.
    QStringList dump(const QString& table)
    {
        QStringList out;
        for (const QVariantMap& r : rows(QStringLiteral("SELECT * FROM %1").arg(table))) {
            QStringList cells;
            // LFDNR is left out, so that rows which differ only in that number compare as equal.
            // NULL is written as "-" to tell it from an empty text.
            for (auto it = r.cbegin(); it != r.cend(); ++it)
                if (it.key() != u"LFDNR")
                    cells << it.key() + u'=' + (it.value().isNull() ? QStringLiteral("-") : it.value().toString());
            out << cells.join(u'|');
        }
        // The SELECT has no ORDER BY, so the rows are sorted here to make two dumps comparable.
        out.sort();
        return out;
    }
};

// Prepares March once and reads the same few lines back through many views. The sales figures are
// the invoice less the credit note, and the purchase stands beside them.
TEST_P(StatistikPrepTest, CountsInvoicesLessCreditNotesAndLeavesOutDepositDeliveryAndCancelled)
{
    example();
    prepareAll({2024, 3, 1}, {2024, 3, 31}, true);

    const auto kd1 = rows("SELECT * FROM STAT_VKD1 WHERE ADRESSE = ?", {10001});
    ASSERT_EQ(kd1.size(), 1u);
    const QVariantMap& r = kd1.front();
    EXPECT_EQ(r["JAHR"].toInt(), 2024);
    EXPECT_EQ(r["QUARTAL"].toInt(), 1);
    EXPECT_EQ(r["MONAT"].toInt(), 3);
    // 4 and 5 March 2024 are the Monday and Tuesday of ISO week 10, so the documents share one
    // weekly row.
    EXPECT_EQ(r["KW"].toInt(), 10);
    EXPECT_EQ(r["JAMO"].toString(), "202403");
    EXPECT_EQ(r["NAME"].toString(), "Obsthof Berger");
    // Packages are 10 - 1 = 9, the goods value is 25.00 - 2.50 = 22.50 and the net value 22.50 -
    // 2.50 = 20.00. The credit note has no discount, so the 2.50 of the invoice stays whole.
    EXPECT_DOUBLE_EQ(r["KOLLI"].toDouble(), 9);
    EXPECT_EQ(money(r["WARENWERT"]), eur("22.50"));
    EXPECT_EQ(money(r["RABATT"]), eur("2.50"));
    EXPECT_EQ(money(r["NETTO"]), eur("20.00"));

    const auto firm = rows("SELECT * FROM STAT_VFIRM1 WHERE KW = ?", {10});
    ASSERT_EQ(firm.size(), 1u);
    EXPECT_EQ(money(firm[0]["VKNWERT"]), eur("20.00"));
    EXPECT_EQ(money(firm[0]["EKNWERT"]), eur("12.00"));
    // Proceeds are net sales less net purchases: 20.00 - 12.00 = 8.00.
    EXPECT_EQ(money(firm[0]["ERNWERT"]), eur("8.00"));
    EXPECT_EQ(money(firm[0]["VKWERT"]), eur("2.50"));    // the deductions
    EXPECT_EQ(money(firm[0]["VKWWERT"]), eur("22.50"));  // the goods value
    EXPECT_DOUBLE_EQ(firm[0]["VKKOLLI"].toDouble(), 9);
    EXPECT_DOUBLE_EQ(firm[0]["EKKOLLI"].toDouble(), 10);

    // The coarser overviews label their periods.
    EXPECT_EQ(rows("SELECT JAMO FROM STAT_VFIRM2")[0]["JAMO"].toString(), "202403");
    const auto q = rows("SELECT * FROM STAT_VFIRM3");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0]["JAMO"].toString(), "2024Q1");
    // A quarter covers several months, so its row has no month and the period label carries the
    // quarter instead.
    EXPECT_TRUE(q[0]["MONAT"].isNull());
    EXPECT_EQ(money(q[0]["ERNWERT"]), eur("8.00"));
    EXPECT_EQ(rows("SELECT JAMO FROM STAT_VFIRM4")[0]["JAMO"].toString(), "2024");

    // The same figures by goods group, address group, article and supplier.
    EXPECT_EQ(money(rows("SELECT NETTO FROM STAT_VKD3 WHERE WGR = 5")[0]["NETTO"]), eur("20.00"));
    const auto kd4 = rows("SELECT * FROM STAT_VKD4 WHERE ADRGR = 3");
    ASSERT_EQ(kd4.size(), 1u);
    EXPECT_EQ(kd4[0]["BEZEICHNUNG"].toString(), "Grosshandel");
    EXPECT_EQ(money(kd4[0]["WERT"]), eur("20.00"));
    EXPECT_EQ(money(rows("SELECT NETTO FROM STAT_VLF1 WHERE ADRESSE = 20001")[0]["NETTO"]), eur("12.00"));
    // Sales and purchases of the same article meet in one row, although they come from different
    // documents and addresses.
    const auto ar1 = rows("SELECT * FROM STAT_VAR1");
    ASSERT_EQ(ar1.size(), 1u);
    EXPECT_EQ(ar1[0]["NAME"].toString(), "Tomaten");
    EXPECT_EQ(money(ar1[0]["VKWERT"]), eur("20.00"));
    EXPECT_EQ(money(ar1[0]["EKNETTO"]), eur("12.00"));
    EXPECT_EQ(money(ar1[0]["VKRABATT"]), eur("2.50"));
    EXPECT_EQ(money(rows("SELECT * FROM STAT_VAR6")[0]["ERNETTO"]), eur("8.00"));

    // Prices: purchase unprefixed, sales with "V"; the mean price is the sum
    // of the net values over the sum of the quantities.
    const auto ar5 = rows("SELECT * FROM STAT_VAR5");
    ASSERT_EQ(ar5.size(), 1u);
    // The purchase has a single line, 12.00 for 10 units, so the mean and the lowest price are
    // equal.
    EXPECT_EQ(money(ar5[0]["DPREIS"]), eur("1.20"));
    EXPECT_EQ(money(ar5[0]["MINPREIS"]), eur("1.20"));
    // 20.00 over 9 units is 2.2222 to four decimals; the credit note lowers both the sum and the
    // quantity.
    EXPECT_EQ(money(ar5[0]["VDPREIS"]), eur("2.2222"));
    EXPECT_EQ(money(ar5[0]["VMINPREIS"]), eur("2.25"));
    EXPECT_EQ(money(ar5[0]["VMAXPREIS"]), eur("2.50"));

    const auto kd2 = rows("SELECT * FROM STAT_VKD2");
    ASSERT_EQ(kd2.size(), 1u);
    EXPECT_EQ(kd2[0]["BEZEICHNUNG"].toString(), "Tomaten");
    EXPECT_EQ(money(kd2[0]["PREIS"]), eur("2.2222"));

    // "Renner/Penner": the seventh column is the goods value.
    const auto kd5 = rows("SELECT * FROM STAT_VKD5 ORDER BY JAHR, 7 DESC");
    ASSERT_EQ(kd5.size(), 1u);
    EXPECT_EQ(money(kd5[0]["WARENWERT"]), eur("22.50"));
}

// Puts one document per button value into a month of its own, so that the rows ordered by JAMO
// match the order of the cases.
TEST_P(StatistikPrepTest, DeductionsFollowTheHeadersButton)
{
    // BE_BUTTON character 1 "0" charges the reimbursement, character 2 "0"
    // the disposal; an empty value charges both.
    struct Case { const char* button; const char* verg; const char* ents; };
    const Case cases[] = {{"", "1.25", "0.50"}, {"00", "1.25", "0.50"}, {"10", "0.00", "0.50"}, {"01", "1.25", "0.00"}};
    qint64 nr = 0;
    for (const Case& c : cases) {
        Line l;
        // The rates are percentages of the goods value: 5 percent gives 1.25 and 2 percent gives
        // 0.50, hence a goods value of 25.00 and a net value of 25.00 - 1.25 - 0.50 = 23.25.
        l.verg = 5, l.ents = 2, l.netto = 23.25;
        // nr is still the case index here, 0 for January to 3 for April; it is raised only when
        // the document is built.
        l.datum = QDate(2024, 1, 1).addMonths(int(nr));
        document(Doc{.nr = ++nr, .datum = l.datum, .button = QString::fromLatin1(c.button)}, {l});
    }
    prepareAll({2024, 1, 1}, {2024, 4, 30}, true);
    const auto r = rows("SELECT VERG, ENTS FROM STAT_VKD1 ORDER BY JAMO");
    ASSERT_EQ(r.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].button);
        EXPECT_EQ(money(r[i]["VERG"]), eur(cases[i].verg));
        EXPECT_EQ(money(r[i]["ENTS"]), eur(cases[i].ents));
    }
}

// Evaluates the SQL expression in the database and compares it exactly with documentToHome, so the
// two conversions cannot drift apart unnoticed.
TEST_P(StatistikPrepTest, HomeCurrencyTextConvertsLikeTheDocumentRules)
{
    struct Case { int key; double factor; bool euro; double home; const char* amount; };
    const Case cases[] = {
        {1, 2.0, false, 1.0, "10.00"},       // the home currency: unchanged
        {2, 2.0, false, 1.0, "10.00"},       // non-euro: times the factor
        {2, 2.0, true, 1.0, "10.00"},        // euro: over the factor, times the home factor
        {2, 1.95583, true, 1.0, "100.00"},
        {2, 1.95583, false, 1.0, "33.3333"},
        {2, 0.0, false, 1.0, "7.77"},        // no factor: unchanged
        {2, -1.5, true, 1.0, "7.77"},
        {3, 3.0, true, 1.95583, "-12.3456"},
        {3, 0.7, false, 1.0, "0.0005"},      // halves to even
        {3, 0.3, true, 0.0, "1.0001"},       // home factor 0: over the factor only
    };
    // The derived table X supplies the amount and the home factor as columns, because
    // homeAmountSql takes SQL expressions. The join with BELEG picks up currency key, factor and
    // euro flag from the one document with that number.
    const QString sql = QStringLiteral("SELECT %1 FROM (SELECT CAST(? AS NUMERIC) AS A, CAST(? AS NUMERIC) AS HF) X "
                                       "CROSS JOIN BELEG WHERE BE_NUMMER = ?")
                            .arg(homeAmountSql(QStringLiteral("X.A"), QStringLiteral("BE_WAEHRKZ"), QStringLiteral("BE_WAEHRFAKT"),
                                               QStringLiteral("BE_WAEHREURO"), QStringLiteral("X.HF")));
    qint64 nr = 0;
    for (const Case& c : cases) {
        // Only the document header matters to the expression, so no lines are needed.
        document(Doc{.nr = ++nr, .datum = {2024, 1, 1}, .waehrung = c.key, .faktor = c.factor, .euro = c.euro}, {});
        const Currency amount = eur(c.amount);
        const Currency expected = kh::documentToHome(amount, kh::DocumentCurrency{c.key, c.factor, c.euro}, c.home);
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.key).arg(c.factor).arg(c.euro).arg(c.amount).toStdString());
        // The amount goes in as plain text and is cast to NUMERIC by the database, which avoids a
        // detour through a double.
        EXPECT_EQ(money(db().selectValue(sql, {amount.toPlainString(), c.home, nr})), expected);
    }
}

// Both documents have a net value of 10.00 and the factor 2. The non-euro one is multiplied to
// 20.00, the euro one divided to 5.00. Different addresses keep the two results in separate rows.
TEST_P(StatistikPrepTest, ForeignDocumentsArePreparedInHomeCurrency)
{
    Line l;
    l.warenwert = 10, l.netto = 10;
    document(Doc{.nr = 1, .datum = {2024, 3, 4}, .waehrung = 2, .faktor = 2}, {l});
    document(Doc{.nr = 2, .adresse = 10002, .datum = {2024, 3, 4}, .waehrung = 2, .faktor = 2, .euro = true}, {l});
    prepareAll({2024, 3, 1}, {2024, 3, 31}, true);
    EXPECT_EQ(money(db().selectValue("SELECT NETTO FROM STAT_VKD1 WHERE ADRESSE = 10001")), eur("20.00"));
    EXPECT_EQ(money(db().selectValue("SELECT NETTO FROM STAT_VKD1 WHERE ADRESSE = 10002")), eur("5.00"));
}

// Both dates lie in an ISO week that belongs to another year than the calendar date, so year and
// week must be derived separately.
TEST_P(StatistikPrepTest, CalendarYearMonthAndIsoWeek)
{
    document(Doc{.nr = 1, .datum = {2021, 1, 3}}, {Line{}});
    document(Doc{.nr = 2, .datum = {2024, 12, 30}}, {Line{}});
    prepareAll({2021, 1, 1}, {2024, 12, 31}, true);
    const auto r = rows("SELECT JAHR, QUARTAL, MONAT, KW, JAMO FROM STATISTIK ORDER BY DATUM");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["JAHR"].toInt(), 2021);
    EXPECT_EQ(r[0]["MONAT"].toInt(), 1);
    // 3 January 2021 is the Sunday that closes ISO week 53 of 2020, yet JAHR and JAMO stay in
    // 2021.
    EXPECT_EQ(r[0]["KW"].toInt(), 53);
    EXPECT_EQ(r[0]["JAMO"].toString(), "202101");
    EXPECT_EQ(r[1]["JAHR"].toInt(), 2024);
    EXPECT_EQ(r[1]["QUARTAL"].toInt(), 4);
    EXPECT_EQ(r[1]["MONAT"].toInt(), 12);
    // 30 December 2024 is the Monday that opens ISO week 1 of 2025, while JAHR, QUARTAL and MONAT
    // still say 2024.
    EXPECT_EQ(r[1]["KW"].toInt(), 1);
    EXPECT_EQ(rows("SELECT KW FROM STAT_VFIRM1 WHERE JAMO = '202412'")[0]["KW"].toInt(), 1);
}

// Compares whole table dumps, so a doubled or lost row in any of the five tables shows up, not
// just a wrong total.
TEST_P(StatistikPrepTest, ARangePreparedAgainKeepsItsFiguresAndEraseDropsOtherPeriods)
{
    example();
    Line april;
    april.netto = 7;
    document(Doc{.nr = 9, .datum = {2024, 4, 2}}, {april});
    prepareAll({2024, 3, 1}, {2024, 4, 30}, true);
    const QStringList tables{"STATISTIK", "STATFIRMA", "STATADR", "STATART", "STATADRART"};
    std::map<QString, QStringList> before;
    for (const QString& t : tables)
        before[t] = dump(t);

    // March is prepared a second time without erase: its rows must be replaced rather than added
    // to, and April must stay as it was.
    prepareAll({2024, 3, 1}, {2024, 3, 31}, false);
    for (const QString& t : tables)
        EXPECT_EQ(dump(t), before[t]) << t.toStdString();

    // With erase set, the periods outside the range go as well, so no April row may remain in any
    // table.
    prepareAll({2024, 3, 1}, {2024, 3, 31}, true);
    for (const QString& t : tables)
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE JAMO = '202404'").arg(t)), 0) << t.toStdString();
    // The erasing run must still build March anew; empty tables would pass the loop above.
    EXPECT_EQ(money(db().selectValue("SELECT VKNWERT FROM STAT_VFIRM2 WHERE JAMO = '202403'")), eur("20.00"));
}

// Separates what was prepared from what could be: the June invoice lies outside the prepared range
// but is among the countable lines.
TEST_P(StatistikPrepTest, SummaryReportsRangeRowsAndCountedLines)
{
    example();
    document(Doc{.nr = 9, .datum = {2024, 6, 1}}, {Line{}});
    run("STAT_BELEGPOS", {{"VDATUM", QDate(2024, 3, 1)}, {"BDATUM", QDate(2024, 3, 31)}, {"ERASE", true}});
    const QVariantMap p = run("STAT_GETPARAM", {});
    // The range comes from the prepared rows, not from the request: the first document is of 4
    // March and the last of 5 March, although the whole month was asked for.
    EXPECT_EQ(p["VDATUM"].toDate(), QDate(2024, 3, 4));
    EXPECT_EQ(p["BDATUM"].toDate(), QDate(2024, 3, 5));
    // One row each for the goods line of the invoice, the credit note and the purchase.
    EXPECT_EQ(p["ANZAHL"].toLongLong(), 3);
    EXPECT_EQ(p["ANZAHLBP"].toLongLong(), 4);   // June counts too; deposit, delivery note and cancelled never
}

// Follows the unchecked steps from the request to the run: their start period is the "not wanted"
// mark, so no aggregate procedure is called.
TEST_P(StatistikPrepTest, OnlyTheTableStepRunsWhenOnlyItIsChecked)
{
    example();
    const RunRequest req = makeRunRequest({2024, 3, 1}, {2024, 3, 31}, {true, false, false, false, false}, false);
    ASSERT_TRUE(req.ok);
    for (const QString& v : req.params.vonJamo)
        EXPECT_EQ(v, "999999");
    const RunResult res = runPreparation(db(), req.params, {});
    EXPECT_EQ(res.ran, QStringList{"STAT_BELEGPOS"});
    EXPECT_EQ(number("SELECT COUNT(*) FROM STATISTIK"), 3);
    // The company table stays empty although STATISTIK now has rows to aggregate.
    EXPECT_EQ(number("SELECT COUNT(*) FROM STATFIRMA"), 0);
}

// Cancels in the third of five steps and checks both sides: finished steps keep their new figures,
// while the cancelled one leaves its table as it was.
TEST_P(StatistikPrepTest, ACancelInTheArticleStepKeepsTheArticleTurnoverAndTheCompanyStepsResult)
{
    example();
    prepareAll({2024, 3, 1}, {2024, 3, 31}, true);
    const QStringList artBefore = dump("STATART");
    Line more;
    more.netto = 100;
    // This invoice makes the second run differ from the first. Without it, an unchanged STATART
    // would not prove a rollback.
    document(Doc{.nr = 10, .datum = {2024, 3, 20}}, {more});

    bool stop = false;
    QStringList infos;
    RunHooks hooks;
    hooks.info = [&](const QString& text) {
        infos << text;
        // runPreparation asks for an abort before it sends the text, so the flag set here takes
        // effect only inside the article procedure.
        stop = text == u"Artikelumsatz wird aufbereitet";
    };
    hooks.abort = [&] { return stop; };
    const RunRequest req = makeRunRequest({2024, 3, 1}, {2024, 3, 31}, {true, true, true, true, true}, false);
    const RunResult res = runPreparation(db(), req.params, hooks);
    EXPECT_TRUE(res.cancelled);
    // The article step is missing because a procedure is listed only after it has run to its end.
    EXPECT_EQ(res.ran, (QStringList{"STAT_BELEGPOS", "STAT_MAKEFIRM"}));
    // STAT_BELEGPOS has no info text, so the first text belongs to the company step.
    EXPECT_EQ(infos, (QStringList{"Umsatz wird aufbereitet", "Artikelumsatz wird aufbereitet"}));
    EXPECT_EQ(dump("STATART"), artBefore);
    // The company step finished before the cancel and includes the new invoice: 20.00 + 100.00.
    EXPECT_EQ(money(db().selectValue("SELECT VKNWERT FROM STAT_VFIRM2")), eur("120.00"));
}

// Holds the lock from a second connection, checks that the run changes nothing, then releases it
// and repeats the same request.
TEST_P(StatistikPrepTest, ASecondPreparerIsTurnedAwayWhileOneRuns)
{
    example();
    auto other = openSecondConnection();
    ASSERT_TRUE(other->locks().openTable(QStringLiteral("STATISTIK"), true));
    const RunRequest req = makeRunRequest({2024, 3, 1}, {2024, 3, 31}, {true, true, true, true, true}, true);
    RunResult res = runPreparation(db(), req.params, {});
    EXPECT_TRUE(res.busy);
    EXPECT_TRUE(res.ran.isEmpty());
    // The request has erase set and all steps checked, so a zero here shows that not even the
    // first procedure started.
    EXPECT_EQ(number("SELECT COUNT(*) FROM STATISTIK"), 0);
    other->locks().closeTable(QStringLiteral("STATISTIK"), true);
    res = runPreparation(db(), req.params, {});
    EXPECT_FALSE(res.busy);
    // The refused attempt leaves no lock behind, so all five procedures now run.
    EXPECT_EQ(res.ran.size(), 5);
}

// Runs only the table step, so that the reports come from a single procedure.
TEST_P(StatistikPrepTest, ProgressReachesOneHundredAfterTheLastMonth)
{
    example();
    std::vector<int> reports;
    RunHooks hooks;
    hooks.progress = [&](int p) { reports.push_back(p); };
    qint64 rowsSeen = 0;
    hooks.rows = [&](qint64 r) { rowsSeen = r; };
    // The range touches three months, although the first one only from its 15th day.
    const RunRequest req = makeRunRequest({2024, 1, 15}, {2024, 3, 31}, {true, false, false, false, false}, true);
    runPreparation(db(), req.params, hooks);
    // One report per month, cut to whole percents: 100 / 3 gives 33, 200 / 3 gives 66, and the
    // last month gives 100. January and February report too, although they hold no documents.
    EXPECT_EQ(reports, (std::vector<int>{33, 66, 100}));
    // rowsSeen keeps the last report, which has to be the total for the step.
    EXPECT_EQ(rowsSeen, 3);
}

// Random lines: every money column of the views equals the sums of the
// same lines computed here with Currency and the document rules.
TEST_P(StatistikPrepTest, RandomLinesSumToTheCurrencySums)
{
    // A fixed seed gives the same documents on each run, so a failure can be repeated.
    QRandomGenerator rnd(4711);
    struct Cur { int key; double factor; bool euro; };
    const Cur curs[] = {{1, 1, false}, {2, 1.5, false}, {3, 1.95583, true}, {4, 0.8, false}, {5, 13.7603, true}};
    const double rabatte[] = {0, 2.5, 10, 3};
    const char* const buttons[] = {"", "00", "10", "01"};
    struct Sums { Currency ww, rab, verg, ents, netto; };
    // Keys look like "V202311": the direction from the document, then the period.
    std::map<QString, Sums> expected;   // direction + period
    // One transaction around all the inserts spares a commit per document; it must be committed
    // before the preparation starts.
    db().begin();
    int lines = 0;
    // The loop counts lines, not documents. The inner loop checks the same limit, so the last
    // document may be cut short.
    for (qint64 nr = 1; lines < 20000; ++nr) {
        Doc d;
        d.kz = rnd.bounded(3) == 0 ? QStringLiteral("E") : QStringLiteral("V");
        d.ba = rnd.bounded(5) == 0 ? QStringLiteral("G") : QStringLiteral("R");
        d.nr = nr;
        d.adresse = d.kz == u"V" ? 10001 + rnd.bounded(20) : 20001 + rnd.bounded(5);
        // Day offsets run from 0 to 119, so the last possible date is 28 February 2024, inside the
        // range prepared below.
        d.datum = QDate(2023, 11, 1).addDays(rnd.bounded(120));
        const Cur& c = curs[rnd.bounded(5)];
        d.waehrung = c.key, d.faktor = c.factor, d.euro = c.euro;
        d.button = QString::fromLatin1(buttons[rnd.bounded(4)]);
        const auto rules = kh::lineCalcRules(d.button, false);
        // Credit notes count negative; the sign is applied after the conversion, in home().
        const int sign = d.ba == u"G" ? -1 : 1;
        std::vector<Line> ls;
        // The upper bound of bounded() is exclusive, so a document gets one to eight lines.
        for (int n = int(rnd.bounded(1, 9)); n > 0 && lines < 20000; --n, ++lines) {
            Line l;
            l.artikel = QString::number(10000 + rnd.bounded(30));
            l.wgr = int(rnd.bounded(1, 8));
            l.kolli = double(rnd.bounded(1, 50));
            l.menge = l.kolli * double(rnd.bounded(1, 12));
            l.warenwert = double(rnd.bounded(1, 500000)) / 100.0;
            // The net value is drawn independently of goods value and deductions and may be
            // negative, so a view that mixed up its columns would not match by chance.
            l.netto = double(rnd.bounded(-1000, 500000)) / 100.0;
            l.rabatt = rabatte[rnd.bounded(4)];
            l.verg = rnd.bounded(2) ? 1.5 : 0;
            l.ents = rnd.bounded(2) ? 2 : 0;
            ls.push_back(l);
            const kh::DocumentCurrency dc{c.key, c.factor, c.euro};
            // Each amount is converted and rounded on its own before it is summed. Converting the
            // finished sums instead could differ in the last decimals.
            const auto home = [&](Currency x) { return kh::documentToHome(x, dc, 1.0) * sign; };
            const Currency ww = Currency::fromDouble(l.warenwert);
            Sums& s = expected[d.kz + periodOf(d.datum)];
            s.ww += home(ww);
            // The percentage is rounded to four decimals, half to even, in document currency
            // before the conversion. This order has to match the procedure's for the sums to be
            // equal.
            s.rab += home(ww.percent(l.rabatt, kh::Rounding::HalfEven, 4));
            // Whether this deduction counts depends on the document's button value, as in the test
            // of the header's button above.
            if (rules.verguetungCharged) s.verg += home(ww.percent(l.verg, kh::Rounding::HalfEven, 4));
            if (rules.entsorgungCharged) s.ents += home(ww.percent(l.ents, kh::Rounding::HalfEven, 4));
            s.netto += home(Currency::fromDouble(l.netto));
        }
        document(d, ls);
    }
    db().commit();
    prepareAll({2023, 11, 1}, {2024, 2, 29}, true);

    for (const QVariantMap& r : rows("SELECT * FROM STAT_VFIRM2")) {
        const QString jamo = r["JAMO"].toString();
        SCOPED_TRACE(jamo.toStdString());
        // The direction letter is also the start of the column names: "V" leads to VKNWERT, "E" to
        // EKNWERT.
        for (const char* dir : {"V", "E"}) {
            const Sums& s = expected[QString::fromLatin1(dir) + jamo];
            const QString p = QString::fromLatin1(dir) + u'K';
            EXPECT_EQ(money(r[p + "NWERT"]), s.netto);
            EXPECT_EQ(money(r[p + "WWERT"]), s.ww);
            // The company view carries the three deductions as one sum, so it cannot show which of
            // them is off; the next block checks them singly.
            EXPECT_EQ(money(r[p + "WERT"]), s.rab + s.verg + s.ents);
        }
    }
    // The article views by goods group: the three deductions one by one.
    std::map<QString, Sums> got;
    for (const QVariantMap& r : rows("SELECT * FROM STAT_VAR2"))
        for (const char* dir : {"V", "E"}) {
            const QString p = QString::fromLatin1(dir) + u'K';
            // The view has several rows per month, one for each goods group, so they are added up
            // under the same kind of key as in expected.
            Sums& s = got[QString::fromLatin1(dir) + r["JAMO"].toString()];
            s.rab += money(r[p + "RABATT"]);
            s.verg += money(r[p + "RV"]);
            s.ents += money(r[p + "ENTS"]);
            s.netto += money(r[p + "NETTO"]);
        }
    // Equal sizes ensure that the view has no period or direction beyond the expected ones; the
    // loop below only visits the expected keys.
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [key, s] : expected) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(got[key].rab, s.rab);
        EXPECT_EQ(got[key].verg, s.verg);
        EXPECT_EQ(got[key].ents, s.ents);
        EXPECT_EQ(got[key].netto, s.netto);
    }
}

// Two programs preparing at the same time: the one that holds the work
// table runs (and takes its time), the other is told and changes nothing.
TEST_P(StatistikPrepTest, TwoProgramsPreparingAtOnceOneRunsTheOtherIsTold)
{
    example();
    // Starts the disabled child test in two processes against this test's database, so that the
    // lock is tried between real programs and not just between two connections.
    const auto children = runChildTests("StatistikPrepChild.DISABLED_Prepare", 2, childDbSettings(dbParams()), 120000);
    ASSERT_EQ(children.size(), 2u);
    int ran = 0, busy = 0;
    for (const ChildResult& c : children) {
        ASSERT_EQ(c.exitCode, 0) << c.output.toStdString();
        // contains() yields 0 or 1, so the sums count the children with each outcome.
        ran += c.output.contains("RESULT RAN");
        busy += c.output.contains("RESULT BUSY");
    }
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(busy, 1);
    // Three rows and a turnover of 20.00 show that the figures were written once, not doubled by
    // the second program.
    EXPECT_EQ(number("SELECT COUNT(*) FROM STATISTIK"), 3);
    EXPECT_EQ(money(db().selectValue("SELECT VKNWERT FROM STAT_VFIRM2")), eur("20.00"));
}

// Value-parameterised cases run only when the suite is instantiated; the child test below is a
// plain TEST and stays outside.
KH_INSTANTIATE_DB_TEST(StatistikPrepTest);

// The body of one competing program. The DISABLED_ prefix keeps it out of a normal run; the parent
// test starts it by name and reads its RESULT line.
TEST(StatistikPrepChild, DISABLED_Prepare)
{
    if (!isChildProcess())
        GTEST_SKIP();
    // The procedure registry lives in each process, so the child has to register the procedures
    // itself.
    kh::statistikpaket::registerStatistikProcedures(kh::db::ProcedureRegistry::global());
    kh::db::Connection conn;
    conn.open(childDbParams());
    RunHooks hooks;
    bool slept = false;
    // The pause falls between two steps, outside their transactions.
    hooks.info = [&](const QString&) {
        // Sleeps only on the first text, after STAT_BELEGPOS and before STAT_MAKEFIRM. STATISTIK
        // is still held then, which gives the other process time to find it busy.
        if (!slept) {
            slept = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        }
    };
    const RunRequest req = makeRunRequest({2024, 3, 1}, {2024, 3, 31}, {true, true, true, true, true}, false);
    const RunResult r = runPreparation(conn, req.params, hooks);
    // RAN requires all five procedures; a cancelled or failed run prints OTHER and so fails the
    // parent's count.
    std::printf("RESULT %s\n", r.busy ? "BUSY" : r.ran.size() == 5 ? "RAN" : "OTHER");
    std::fflush(stdout);
}

} // namespace
} // namespace kh::test
