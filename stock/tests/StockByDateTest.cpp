// The stock by date: the signed package sums of the movements up to the
// date against the stored stock, on both engines.
#include "stock/lists/StockByDate.h"

#include "masterdata/TDMQUERY.h"

#include "core/db/Field.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

namespace {

using namespace kh;

// Checks the list that sets an article's stored stock against the packages summed from its
// document lines. A test writes articles and lines straight into the two tables, so nothing is
// booked and the stored stock stays as given. run() then has BestanddatumAufbereiten fill the
// query for a selection and copies the result into plain rows, in the order the query delivers
// them. That order is part of what is tested, since the expected rows are compared by position.
class StockByDateTest : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // No tables may be created when the base set-up skipped the engine or failed.
        if (IsSkipped() || HasFatalFailure()) return;
        test::createTables(db(), {QStringLiteral("ARTIKEL"), QStringLiteral("BELEGPOS")});
    }
    // The stored stock is given freely and need not fit the lines; the gap between them is what
    // Kollidifferenz reports.
    void article(const char* nr, double bestand)
    {
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND) VALUES (?, 'Elstar', ?)"),
                  {QString::fromLatin1(nr), bestand});
    }
    // one article line as the posting leaves it: kind, document type, packages, stock sign
    void line(const char* nr, const char* kz, const char* art, double kolli, int lagfakt, QVariant lager = true,
              QDate liefdat = QDate::currentDate(), QDate datum = QDate::currentDate())
    {
        // The package count is bound twice, as packages and as quantity. An empty QVariant for the
        // stock flag is written as NULL, which differs from false in the table.
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_HAUPTARTIKEL, BP_KENNZEICHEN, BP_BELEGART, BP_POSART, BP_KART_ANZAHL,"
                                 " BP_MENGE, BP_LAGFAKT, BP_LIEFDAT, BP_DATUM, BP_LAGER) VALUES (?, ?, ?, 'A', ?, ?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(nr), QString::fromLatin1(kz), QString::fromLatin1(art), kolli, kolli, lagfakt,
                   liefdat, datum, lager});
    }
    struct Row
    {
        QString artikel;
        double kolliIst;
        double kollidifferenz;
    };
    // Uses a new query object per call, so one selection leaves nothing behind for the next. The
    // article number is trimmed because a column padded with blanks would not equal the expected
    // text.
    std::vector<Row> run(const BestanddatumAuswahl& a)
    {
        TDMQUERY q(db());
        BestanddatumAufbereiten(q, a);
        std::vector<Row> rows;
        for (q.Qy_Bestanddatum.First(); !q.Qy_Bestanddatum.Eof(); q.Qy_Bestanddatum.Next())
            rows.push_back({q.Qy_Bestanddatum.FieldByName(QStringLiteral("Artikel")).asString().trimmed(),
                            q.Qy_Bestanddatum.FieldByName(QStringLiteral("KolliIST")).asFloat(),
                            q.Qy_Bestanddatum.FieldByName(QStringLiteral("Kollidifferenz")).asFloat()});
        return rows;
    }
};

TEST_P(StockByDateTest, SignedPackagesOfTheDayAgainstTheStoredStock)
{
    // purchase invoice 10, sales invoice 4, credit note 1, delivery note 2,
    // an offer of 5 that never counts, a stock batch receipt of 2
    article("A1", 9);
    line("A1", "E", "R", 10, 1);
    line("A1", "V", "R", 4, -1);
    line("A1", "V", "G", 1, 1);
    line("A1", "V", "L", 2, -1);
    line("A1", "V", "N", 5, -1);
    line("A1", "L", "Z", 2, 1);
    // an article whose movements cancel out
    article("B2", 0);
    // 3 - 3 leaves 0, so this article tells the plain selection from the one without zero rows.
    line("B2", "E", "R", 3, 1);
    line("B2", "V", "R", 3, -1);

    BestanddatumAuswahl alle;
    // The upper end must lie above the letters used here: as text A1 and B2 sort behind 9999 but
    // before Z.
    alle.bisArtikel = QStringLiteral("Z");
    std::vector<Row> rows = run(alle);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].artikel, QStringLiteral("A1"));
    // 10 - 4 + 1 - 2 + 2 = 7; the offer of 5 stays out although its line carries a stock sign.
    EXPECT_DOUBLE_EQ(rows[0].kolliIst, 7);
    // Stored less computed: 9 - 7 = 2. A positive difference means the article shows more than its
    // lines explain.
    EXPECT_DOUBLE_EQ(rows[0].kollidifferenz, 2);
    EXPECT_DOUBLE_EQ(rows[1].kolliIst, 0);

    BestanddatumAuswahl ohneNull = alle;
    // Drops B2, whose sum is 0, and keeps A1.
    ohneNull.ohneNull = true;
    rows = run(ohneNull);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].artikel, QStringLiteral("A1"));
}

TEST_P(StockByDateTest, DateBasisStockLinesAndArticleRangeByBytes)
{
    const QDate today = QDate::currentDate();
    article("10000", 0);
    article("9999", 0);
    article("A1", 0);
    line("10000", "E", "R", 5, 1);
    // The three lines of 9999 differ in their stock flag alone and add up to 3 + 4 + 2 = 9.
    // Restricted to stock lines, 3 remains, so a NULL flag is treated like false there.
    line("9999", "E", "R", 3, 1);
    line("9999", "E", "R", 4, 1, false);                                 // a line without stock effect
    line("9999", "E", "R", 2, 1, QVariant());                            // one whose flag was never set
    line("A1", "E", "R", 1, 1, true, today.addDays(5), today.addDays(-5)); // delivered later, entered earlier

    // One selection with the rows it must give, in order; the text names the case when a check
    // fails.
    struct Case
    {
        const char* what;
        BestanddatumAuswahl auswahl;
        std::vector<std::pair<QString, double>> expected;
    };
    BestanddatumAuswahl alle;
    alle.bisArtikel = QStringLiteral("Z");
    BestanddatumAuswahl lager = alle;
    lager.nurLager = true;
    // By document date A1 counts with 1, as it was entered five days ago. By delivery date it
    // drops out, because the goods are due five days from now.
    BestanddatumAuswahl beleg = alle;
    beleg.nachLieferdatum = false;
    // The expected order 10000, 9999, A1 is a comparison of characters, not of numbers. The
    // default selection and the one up to Z give the same rows, since A1 is kept out of the latter
    // by its delivery date.
    const Case cases[] = {
        // "10000" lies between "0" and "9999" as text, on both engines
        {"default range", BestanddatumAuswahl{}, {{"10000", 5}, {"9999", 9}}},
        {"by delivery date", alle, {{"10000", 5}, {"9999", 9}}},
        {"only stock lines", lager, {{"10000", 5}, {"9999", 3}}},
        {"by document date", beleg, {{"10000", 5}, {"9999", 9}, {"A1", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Row> rows = run(c.auswahl);
        // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
        ASSERT_EQ(rows.size(), c.expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].artikel, c.expected[i].first);
            EXPECT_DOUBLE_EQ(rows[i].kolliIst, c.expected[i].second);
        }
    }
}

KH_INSTANTIATE_DB_TEST(StockByDateTest);

} // namespace
