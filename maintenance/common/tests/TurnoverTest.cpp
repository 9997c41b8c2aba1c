// The turnover runs and the database clearing on both engines.
#include "maintenance/common/tests/MaintenanceFixture.h"

#include "maintenance/common/DatabaseClear.h"
#include "maintenance/common/Turnover.h"
#include "stock/BatchTables.h"

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Progress.h"
#include "core/db/StoredProc.h"

using namespace kh;

namespace {

// Supplies documents of which some must count as turnover and others must not. Their amounts
// differ, so a document counted by mistake shows up in the sum: with the note of 77, April of
// address 10001 would be 67 instead of -10.
class Turnover : public test::MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The deposit line of 9 is no article turnover: this invoice counts 60 + 40 = 100 for the
        // address.
        document("V", "R", 1, 10001, QDate(2024, 3, 3), {{"A", "4711", 1, 10, 60}, {"A", "4712", 1, 5, 40},
                                                         {"P", "3", 2, 2, 9}});
        document("V", "G", 2, 10001, QDate(2024, 3, 20), {{"A", "4711", 1, 3, 30}});
        document("V", "K", 3, 10001, QDate(2024, 4, 2), {{"A", "4711", 1, 1, 10}});
        document("V", "L", 4, 10001, QDate(2024, 4, 2), {{"A", "4711", 1, 1, 77}});           // a note
        document("V", "N", 5, 10001, QDate(2024, 4, 2), {{"A", "4711", 1, 1, 66}});           // an offer
        document("V", "R", 6, 10001, QDate(2024, 4, 2), {{"A", "4711", 1, 1, 55}}, 1, 1, true); // cancelled
        document("E", "R", 1, 20001, QDate(2024, 2, 1), {{"A", "4711", 2, 20, 44}});
        document("V", "R", 7, 10002, QDate(2024, 5, 1), {{"A", "4712", 1, 1, 10}}, 2, 2.0);  // 10 CHF = 20 EUR
    }
};

} // namespace

// Checks the sums of a first run, then uses its dumps as the reference for everything after: a
// rerun, documents posted or deleted without a run, and years protected by an earlier deletion.
TEST_P(Turnover, InvoicesCountCreditNotesAndComplaintsTakeOffAndTwoRunsGiveTheSameRows)
{
    runProcedure(db(), QStringLiteral("SETALL_ADUMSATZ"), {});
    runProcedure(db(), QStringLiteral("SETALL_ARUMSATZ"), {});
    // March holds the invoice with 60 + 40 less the credit note of 30, so 70. April holds only the
    // complaint of 10 taken off; note, offer and cancelled invoice add nothing.
    EXPECT_EQ(number(QStringLiteral("SELECT AD_U3 FROM ADUMSATZ WHERE AD_NR = 10001 AND AD_JAHR = 2024")), 70);
    EXPECT_EQ(number(QStringLiteral("SELECT AD_U4 FROM ADUMSATZ WHERE AD_NR = 10001 AND AD_JAHR = 2024")), -10);
    EXPECT_EQ(number(QStringLiteral("SELECT AD_U2 FROM ADUMSATZ WHERE AD_NR = 20001")), 44);
    // The amount is converted with the document's factor: 10 times 2.0.
    EXPECT_EQ(number(QStringLiteral("SELECT AD_U5 FROM ADUMSATZ WHERE AD_NR = 10002")), 20);
    // Quantities follow the same signs as values: 10 sold less 3 credited give 7, and 60 less 30
    // give 30 in the value column.
    EXPECT_EQ(number(QStringLiteral("SELECT AR_VM3 FROM ARUMSATZ WHERE AR_NR = '4711'")), 7);
    EXPECT_EQ(number(QStringLiteral("SELECT AR_VW3 FROM ARUMSATZ WHERE AR_NR = '4711'")), 30);
    EXPECT_EQ(number(QStringLiteral("SELECT AR_VW4 FROM ARUMSATZ WHERE AR_NR = '4711'")), -10);
    EXPECT_EQ(number(QStringLiteral("SELECT AR_EM2 FROM ARUMSATZ WHERE AR_NR = '4711'")), 20);
    EXPECT_EQ(number(QStringLiteral("SELECT AR_EW2 FROM ARUMSATZ WHERE AR_NR = '4711'")), 44);
    // Deposit type 3 was on an invoice, but gets no row among the articles.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ARUMSATZ WHERE AR_NR = '3'")), 0);
    const QStringList ad = dump(QStringLiteral("ADUMSATZ")), ar = dump(QStringLiteral("ARUMSATZ"));
    // A row left from an address without documents goes; rerunning changes nothing else.
    db().exec(QStringLiteral("INSERT INTO ADUMSATZ (AD_NR, AD_JAHR, AD_U1) VALUES (99999, 2024, 5)"));
    runProcedure(db(), QStringLiteral("SETALL_ADUMSATZ"), {});
    runProcedure(db(), QStringLiteral("SETALL_ARUMSATZ"), {});
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ADUMSATZ WHERE AD_NR = 99999")), 0);
    EXPECT_EQ(dump(QStringLiteral("ADUMSATZ")), ad);
    EXPECT_EQ(dump(QStringLiteral("ARUMSATZ")), ar);
    // Posting and deleting documents leave the turnover tables as they are.
    document("V", "R", 8, 10001, QDate(2024, 6, 1), {{"A", "4711", 1, 1, 500}});
    // The sums come from a run only, so neither the new invoice of 500 nor the missing credit note
    // may show before the next one.
    db().exec(QStringLiteral("DELETE FROM BELEG WHERE BE_NUMMER = 2"));
    EXPECT_EQ(dump(QStringLiteral("ADUMSATZ")), ad);
    EXPECT_EQ(dump(QStringLiteral("ARUMSATZ")), ar);
    // Years up to the last deletion keep their rows.
    db().exec(QStringLiteral("INSERT INTO ADUMSATZ (AD_NR, AD_JAHR, AD_U1) VALUES (10001, 2022, 5)"));
    // No document of 2022 exists, so without this property the run would drop the row as it
    // dropped the one of address 99999. Its documents may have been deleted, and the sums could
    // not be worked out again.
    db().setDictionaryProperty(DeletedUpToYearProperty, QStringLiteral("2022"));
    setAllAddressTurnover(db());
    EXPECT_EQ(number(QStringLiteral("SELECT AD_U1 FROM ADUMSATZ WHERE AD_NR = 10001 AND AD_JAHR = 2022")), 5);
}

// The article sums are grouped per article and per the documents' month,
// direction, type and currency together: documents of one article and
// month in two currencies, both directions, two years and an invoice next
// to a credit note each keep their own conversion and column.
TEST_P(Turnover, ArticleSumsKeepEachCurrencyDirectionTypeAndYearApart)
{
    // Article 4712 already has 40 for 5 units in March 2024 from SetUp. These documents share the
    // month, so a grouping that leaves out currency, direction, type or year would mix them up.
    document("V", "R", 20, 10002, QDate(2024, 3, 9), {{"A", "4712", 1, 4, 10}}, 2, 2.0);   // 10 CHF = 20 EUR
    document("V", "G", 21, 10002, QDate(2024, 3, 10), {{"A", "4712", 1, 1, 3}}, 2, 2.0);   // 3 CHF = 6 EUR back
    document("E", "R", 22, 20001, QDate(2024, 3, 11), {{"A", "4712", 1, 6, 12}});
    document("V", "R", 23, 10001, QDate(2023, 3, 12), {{"A", "4712", 1, 2, 7}});
    setAllArticleTurnover(db());
    // The column name goes in as text because only values can be bound as parameters.
    const auto at = [&](const char* column, int jahr) {
        return number(QStringLiteral("SELECT %1 FROM ARUMSATZ WHERE AR_NR = '4712' AND AR_JAHR = ?")
                          .arg(QString::fromLatin1(column)),
                      {jahr});
    };
    // The terms follow the documents: March 2024 is 40 from SetUp, plus 10 times 2, less 3 times
    // 2, so 54; the quantity is 5 + 4 - 1 = 8. The 0 for purchases in 2023 shows that the purchase
    // of 2024 stays in its year.
    const struct { const char* column; int jahr; double expected; } cases[] = {
        {"AR_VW3", 2024, 40 + 20 - 6}, {"AR_VM3", 2024, 5 + 4 - 1}, {"AR_EW3", 2024, 12}, {"AR_EM3", 2024, 6},
        {"AR_VW5", 2024, 20},          {"AR_VW3", 2023, 7},         {"AR_VM3", 2023, 2}, {"AR_EW3", 2023, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(at(c.column, c.jahr), c.expected) << c.column << " " << c.jahr;
}

TEST_P(Turnover, ACancelledRunLeavesEveryAddressOldOrNewAndARerunFinishes)
{
    for (int k = 0; k < 1200; ++k)
        db().exec(QStringLiteral("INSERT INTO ADUMSATZ (AD_NR, AD_JAHR, AD_U1) VALUES (?, 2024, 1)"), {50000 + k});
    // Stopped after the first batch: that batch is new, the rest old.
    int batches = 0;
    // The callback throws at its first call, after the first batch. What that batch wrote has to
    // survive the exception, while the later batches never start.
    EXPECT_THROW(setAllAddressTurnover(db(), [&](int) {
                     if (++batches == 1)
                         throw kh::db::DbError(kh::db::ErrorCode::Cancelled, QStringLiteral("Abbruch"));
                 }),
                 kh::db::DbError);
    // The first batch of 500 addresses is new, the rest old.
    const double left = number(QStringLiteral("SELECT COUNT(*) FROM ADUMSATZ WHERE AD_NR >= 50000"));
    // A batch of 500 removes at most 500 of the 1200 stale rows. Some must be left, and fewer than
    // 1200, or the first batch was undone as well.
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 1200);
    // Cancelled from the progress window, the procedure fails with the cancel error.
    kh::db::Progress::setCallbacks([](int) {}, [] { return true; });
    try {
        runProcedure(db(), QStringLiteral("SETALL_ADUMSATZ"), {});
        ADD_FAILURE() << "not cancelled";
    } catch (const kh::db::DbError& e) {
        EXPECT_EQ(e.code(), kh::db::ErrorCode::Cancelled);
    }
    // Left in place, the callback would cancel the rerun below too.
    kh::db::Progress::clearCallbacks();
    runProcedure(db(), QStringLiteral("SETALL_ADUMSATZ"), {});
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ADUMSATZ WHERE AD_NR >= 50000")), 0);
}

// Runs the clearing twice on the same database: mode 0 takes the movements and sets balances to
// zero but keeps the masters, mode 1 then takes the masters as well.
TEST_P(Turnover, ClearingEmptiesMovementsAndZeroesBalancesOrTakesTheMastersToo)
{
    // Three notes: a done T, an open T and a done N. Only the first is both a T and done, so one
    // row goes and two stay.
    db().exec(QStringLiteral("INSERT INTO NOTIZEN (NO_ART, NO_ERLEDIGT) VALUES ('T', ?), ('T', ?), ('N', ?)"),
              {true, false, true});
    EXPECT_EQ(eraseDoneAppointments(db()), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM NOTIZEN")), 2);
    db().exec(QStringLiteral("DROP TABLE AUFTRAG"));   // a missing movement table is skipped
    // A booked and an unbooked batch of each kind.
    for (const char* name : {"ST_20240301", "ST_20240302", "STP_20240301"})
        db().exec(QStringLiteral("CREATE TABLE %1 (BP_LFDNUMMER INTEGER)").arg(QString::fromLatin1(name)));
    // Number 2024030100 is the day 20240301 followed by 00, which ties these lines to the batches
    // of that day; ST_20240302 has none and is the unbooked one.
    db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_POSART, BP_BELEGNUMMER) VALUES "
                             "('L', 'A', 'A', 2024030100), ('L', 'A', 'P', 2024030100)"));
    db().exec(QStringLiteral("CREATE TABLE STAPELNOTIZ (X INTEGER)"));   // no batch name
    runProcedure(db(), QStringLiteral("DBCLEAR"), {{"IMODUS", 0}, {"IUSER", QStringLiteral("CHEF")}});
    EXPECT_TRUE(listBatches(db(), StockBatchPrefix).isEmpty());
    EXPECT_TRUE(listBatches(db(), DepositBatchPrefix).isEmpty());
    // Begins with ST like the batches, yet must survive: the prefix alone does not make a batch.
    // Engines may fold unquoted names differently, hence the comparison without case.
    EXPECT_TRUE(db().catalogue().tables().contains(QStringLiteral("STAPELNOTIZ"), Qt::CaseInsensitive));
    for (const char* t : {"BELEG", "BELEGPOS", "ZAHLUNGEN", "ADUMSATZ"})
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ") + t), 0) << t;
    EXPECT_EQ(number(QStringLiteral("SELECT SUM(AR_BESTAND) FROM ARTIKEL")), 0);
    // Summed as absolute values, since a positive and a negative balance could otherwise cancel
    // out and pass for cleared.
    EXPECT_EQ(number(QStringLiteral("SELECT SUM(ABS(AA_BESTAND)) FROM ADRARTIKEL")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL WHERE PR_AKTION = 'DBCLEAR'")), 1);
    runProcedure(db(), QStringLiteral("DBCLEAR"), {{"IMODUS", 1}, {"IUSER", QStringLiteral("CHEF")}});
    for (const char* t : {"KUNDEN", "ARTIKEL", "HAUPTARTIKEL", "NOTIZEN"})
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ") + t), 0) << t;
    // Even the clearing with masters leaves the tax key from SetUp in place.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM STEUER")), 1);
}

KH_INSTANTIATE_DB_TEST(Turnover);
