// Stock and deposit batches on both engines: names, the batch's lock, the
// booking through BUCHESTAPEL (all or nothing, once) and what it books.
#include "stock/BatchTables.h"
#include "stock/StockFigures.h"
#include "stock/TDMLAGERST.h"
#include "stock/tests/StockFixture.h"

#include "core/db/DbError.h"
#include "core/db/StoredProc.h"
#include "core/dbmaint/TDMREORG.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Puts stock and deposit batches through a real database and compares the stored figures with sums
// done by hand. A test has create() make a batch table, fills it with row() and books it with
// buchen() or refusal(); the results are read back from the article, the address accounts and
// BELEGPOS. Rows go into the batch table itself, so it must exist before row() is called. One
// fixed day stands behind the names and the rows, which makes a name like ST_20240315 and its
// number 2024031500 predictable.
const QDate Tag(2024, 3, 15);

class StockBatch : public kh::test::StockDbTest
{
protected:
    void SetUp() override
    {
        StockDbTest::SetUp();
        // The base set-up can skip or fail and still return here, so its outcome is asked before
        // db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        reorg = std::make_unique<TDMREORG>(&db());
    }
    QString create(kh::db::Connection& conn, const QString& prefix = StockBatchPrefix)
    {
        // Tied to the connection passed in, so that a second user's batch is created over the
        // second connection.
        TDMREORG r(&conn);
        return createBatch(conn, r, QStringLiteral(KH_SOURCE_DIR "/data"), tempDir(), prefix, Tag);
    }
    // Writes one batch row without booking it. The quantity goes into BP_MENGE and BP_LMENGE
    // alike, and the sign in BP_LAGFAKT follows from the first letter of the document type: A
    // gives -1 for an issue, Z gives 1 for a receipt.
    void row(const QString& batch, const char* art, double kolli, double menge, const char* artikel = "A1",
             const char* posart = "A", qint64 adresse = 0, int posnr = 0)
    {
        kh::test::insertRow(db(), batch,
                            {{QStringLiteral("BP_KENNZEICHEN"), "L"}, {QStringLiteral("BP_BELEGART"), art},
                             {QStringLiteral("BP_POSART"), posart}, {QStringLiteral("BP_HAUPTARTIKEL"), artikel},
                             {QStringLiteral("BP_DATUM"), Tag}, {QStringLiteral("BP_KART_ANZAHL"), kolli},
                             {QStringLiteral("BP_MENGE"), menge}, {QStringLiteral("BP_LMENGE"), menge},
                             {QStringLiteral("BP_LAGFAKT"), art[0] == 'A' ? -1 : 1}, {QStringLiteral("BP_ADRART"), true},
                             {QStringLiteral("BP_ADRESSNR"), adresse}, {QStringLiteral("BP_POSNR"), posnr},
                             {QStringLiteral("BP_LAGER"), true}});
    }
    // The booking kind is 0 for a stock batch and 1 for a deposit batch. The number of booked rows
    // comes back in OANZAHL; a refused batch throws DbError, which refusal() turns into text.
    qint64 buchen(const QString& batch, int art = 0)
    {
        kh::db::StoredProc sp(db(), QStringLiteral("BUCHESTAPEL"));
        sp.ParamByName(QStringLiteral("IFNAME")).setAsString(batch);
        sp.ParamByName(QStringLiteral("IBUCHART")).setAsInteger(art);
        sp.ExecProc();
        return sp.ParamByName(QStringLiteral("OANZAHL")).asInteger();
    }
    // Returns an empty string when the booking went through, so a test expecting some refusal
    // compares the result with QString().
    QString refusal(const QString& batch, int art = 0)
    {
        try {
            buchen(batch, art);
        } catch (const kh::db::DbError& e) {
            return e.message();
        }
        return {};
    }
    std::unique_ptr<TDMREORG> reorg;
};

TEST(BatchNames, PatternNumberAndPrefix)
{
    EXPECT_TRUE(isBatchName(QStringLiteral("ST_20240315"), StockBatchPrefix));
    EXPECT_TRUE(isBatchName(QStringLiteral("STP_20240315_12"), DepositBatchPrefix));
    // Suffixes 0 and 100 fail, as do a date of seven digits, lower case, text behind the date and
    // a deposit name tested against the stock prefix.
    for (const char* bad : {"ST_2024031", "ST_20240315_0", "ST_20240315_100", "STP_20240315", "ST_20240315;DROP",
                            "st_20240315", "BELEGPOS"})
        EXPECT_FALSE(isBatchName(QString::fromLatin1(bad), StockBatchPrefix)) << bad;
    // The number is the date times 100 plus the suffix: 2024031500 without one, 2024031502 for _2.
    EXPECT_EQ(batchNumber(QStringLiteral("ST_20240315")), 2024031500);
    EXPECT_EQ(batchNumber(QStringLiteral("ST_20240315_2")), 2024031502);
}

TEST_P(StockBatch, NamesOfADayAreTakenInTurnAndABookedDroppedNameIsSkipped)
{
    auto second = openSecondConnection();
    EXPECT_EQ(create(db()), QStringLiteral("ST_20240315"));
    // The first name is held by a batch of the other connection, so this user gets the next
    // suffix.
    EXPECT_EQ(create(*second), QStringLiteral("ST_20240315_1"));
    // The two prefixes are counted apart: two stock batches exist by now, yet the first deposit
    // batch gets the plain name.
    EXPECT_EQ(create(db(), DepositBatchPrefix), QStringLiteral("STP_20240315"));
    EXPECT_EQ(listBatches(db(), StockBatchPrefix), (QStringList{"ST_20240315", "ST_20240315_1"}));
    // The first batch is booked and dropped: its name stays used.
    row(QStringLiteral("ST_20240315"), "Z", 1, 1);
    buchen(QStringLiteral("ST_20240315"));
    ASSERT_TRUE(dropBatch(db(), QStringLiteral("ST_20240315")));
    // _1 still exists and the plain name was booked, so _2 is next. Giving the plain name out
    // again would use the number 2024031500 twice.
    EXPECT_EQ(create(db()), QStringLiteral("ST_20240315_2"));
    EXPECT_FALSE(dropBatch(db(), QStringLiteral("ST_20240315")));
}

TEST_P(StockBatch, AReceiptAndAnIssueBookStockPurchaseAndSalesOnce)
{
    const QString b = create(db());
    row(b, "Z", 10, 10);
    row(b, "A", 4, 4);
    EXPECT_EQ(buchen(b), 2);
    // 10 received less 4 issued; the two sides also stay readable one by one in the columns below.
    EXPECT_DOUBLE_EQ(article("AR_BESTAND"), 6);
    EXPECT_DOUBLE_EQ(article("AR_KOLLIEK"), 10);
    EXPECT_DOUBLE_EQ(article("AR_KOLLIVK"), 4);
    EXPECT_DOUBLE_EQ(article("AR_EKMENGE"), 10);
    EXPECT_DOUBLE_EQ(article("AR_VKMENGE"), 4);
    // The booked rows stand in BELEGPOS under the number derived from the batch name, which ties
    // them to their batch.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L' AND BP_BELEGNUMMER = ? "
                                    "AND BP_LAGER = ?"),
                     {2024031500, true}),
              2);
    // Once only, also after the batch was kept.
    EXPECT_EQ(refusal(b), QStringLiteral("Stapel %1 ist bereits verbucht !").arg(b));
    EXPECT_DOUBLE_EQ(article("AR_BESTAND"), 6);
}

TEST_P(StockBatch, ABadRowIsNamedAndNothingIsBooked)
{
    const QString b = create(db());
    row(b, "Z", 10, 10);
    // A quantity of 5 in 0 packages makes this row bad. It comes second, so a good row has been
    // accepted before the refusal.
    row(b, "Z", 0, 5);
    const QString why = refusal(b);
    EXPECT_TRUE(why.contains(QStringLiteral("Zeile 2"))) << why.toStdString();
    EXPECT_DOUBLE_EQ(article("AR_BESTAND"), 0);
    // The good first row must not be left behind either.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 0);
    EXPECT_FALSE(batchBooked(db(), b));
    // A table whose name does not follow the batch pattern is refused, even though it exists.
    EXPECT_NE(refusal(QStringLiteral("BELEGPOS")), QString());
    EXPECT_NE(refusal(b, 1), QString());   // a stock batch is no deposit batch
}

TEST_P(StockBatch, ASecondUserCannotOpenOrBookAnOpenBatch)
{
    const QString b = create(db());
    row(b, "Z", 3, 3);
    TDMLAGERST mine(db());
    ASSERT_TRUE(mine.StapelOeffnen(StockBatchPrefix, b));
    auto second = openSecondConnection();
    TDMLAGERST theirs(*second);
    EXPECT_FALSE(theirs.StapelOeffnen(StockBatchPrefix, b));
    // value() gives an empty string for an index out of range, so a missing prompt fails the
    // comparison instead of crashing.
    EXPECT_EQ(prompts.texts.value(prompts.texts.size() - 1), QStringLiteral("Stapel schon in Bearbeitung"));
    // The open batch blocks the procedure as well as the opening, with the same text. ADD_FAILURE
    // reports a booking that got through, which the catch alone would let pass.
    try {
        kh::db::runProcedure(*second, QStringLiteral("BUCHESTAPEL"), {{"IFNAME", b}, {"IBUCHART", 0}});
        ADD_FAILURE() << "booked while open";
    } catch (const kh::db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Stapel schon in Bearbeitung"));
    }
    mine.StapelSchliessen(StockBatchPrefix);
    EXPECT_TRUE(theirs.StapelOeffnen(StockBatchPrefix, b));
}

TEST_P(StockBatch, DepositRowsBookTheAddressAccountsAsDepositLinesSeenFromTheAddress)
{
    // Customer 20 carried forward, a delivery of 5 crates, a batch issue of 3;
    // the same for a supplier.
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VORJAHR, AA_VJDATUM, "
                             "AA_VKMENGE, AA_EKMENGE, AA_BESTAND) VALUES ('K', 'P', 10001, '3', 20, '2023-12-31', 0, 0, 20), "
                             "('L', 'P', 70001, '3', 20, '2023-12-31', 0, 0, 20)"));
    Line v;
    v.kz = "V"; v.art = "L"; v.posart = "P"; v.artikel = QStringLiteral("3"); v.adresse = 10001;
    v.kolli = v.menge = 5; v.adrart = true; v.datum = QDate(2024, 1, 10);
    book(v);
    // The supplier's line is a copy of the customer's, so both accounts start from the same 20 and
    // move by the same 5.
    Line e = v;
    e.kz = "E"; e.adresse = 70001;
    book(e);
    // Offers, orders and purchase orders never reach the accounts.
    for (const char* a : {"F", "N"}) {
        Line o = v;
        o.art = a;
        book(o);
    }
    Line o = e;
    o.art = "B";
    book(o);
    const QString b = create(db(), DepositBatchPrefix);
    row(b, "A", 3, 3, "3", "P", 10001, 0);
    row(b, "A", 3, 3, "3", "P", 70001, 1);
    EXPECT_EQ(buchen(b, 1), 2);
    // The same issue of 3 acts in opposite directions: 20 + 5 - 3 = 22 for the customer, 20 + 5 +
    // 3 = 28 for the supplier.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AA_BESTAND FROM ADRARTIKEL WHERE AA_TYP = 'K'")), 22);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AA_BESTAND FROM ADRARTIKEL WHERE AA_TYP = 'L'")), 28);
    // The recompute from the lines must reach the stored balances. Movements leave out the carried
    // 20: 5 - 3 = 2 for the customer and 5 + 3 = 8 for the supplier.
    const DepositBalance k = depositBalance(db(), QStringLiteral("K"), 10001, QStringLiteral("3"));
    const DepositBalance l = depositBalance(db(), QStringLiteral("L"), 70001, QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(k.bewegungen, 2);
    EXPECT_DOUBLE_EQ(k.bestand(), 22);
    EXPECT_DOUBLE_EQ(l.bewegungen, 8);
    EXPECT_DOUBLE_EQ(l.bestand(), 28);
}

KH_INSTANTIATE_DB_TEST(StockBatch);

} // namespace
