// The stock figures and deposit balances recomputed from the lines agree with
// what the bookings wrote, the cut-offs of both (AR_INVDATUM, AA_VJDATUM), the
// stocktaking cycle and the availability on both engines.
#include "stock/StockFigures.h"
#include "stock/Stocktaking.h"
#include "stock/TakeOvers.h"
#include "stock/tests/StockFixture.h"

#include "core/db/DbError.h"
#include "core/db/StoredProc.h"
#include "core/db/Table.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Books lines of different kinds and dates and checks that the stored figures equal both hand-made
// sums and the recompute from the lines. The fixture's book() goes through the posting and changes
// the article or account, while insert() writes a bare line, for tests that look at the
// calculation alone. Two cut-offs run through the tests: the day of the last stocktaking for an
// article and the carry-forward date for a deposit account. Lines up to the cut-off are contained
// in the counted or carried figure, later ones are movements on top of it.
class StockFigures : public kh::test::StockDbTest
{
protected:
    // The stored figures of A1 equal the recompute.
    void expectRecomputed(const QString& artikel = QStringLiteral("A1"))
    {
        // Reads the figures from the lines afresh, so a booking and a recompute that treat a line
        // differently show up here.
        const ArticleFigures f = articleFigures(db(), artikel);
        EXPECT_DOUBLE_EQ(f.bestand(), article("AR_BESTAND", artikel));
        EXPECT_DOUBLE_EQ(f.kolliBestand(), article("AR_KOLLIBESTAND", artikel));
        EXPECT_DOUBLE_EQ(f.ekMenge, article("AR_EKMENGE", artikel));
        EXPECT_DOUBLE_EQ(f.vkMenge, article("AR_VKMENGE", artikel));
        EXPECT_DOUBLE_EQ(f.beMenge, article("AR_BEMENGE", artikel));
        EXPECT_DOUBLE_EQ(f.ekWert.toDouble(), article("AR_EKWERT", artikel));
        EXPECT_DOUBLE_EQ(f.vkWert.toDouble(), article("AR_VKWERT", artikel));
        EXPECT_DOUBLE_EQ(f.beWert.toDouble(), article("AR_BEWERT", artikel));
    }
    void invbuchen(bool nullWerte = false)
    {
        kh::db::runProcedure(db(), QStringLiteral("SET_INVBUCHEN"), {{"IEKPREIS", false}, {"INULL", nullWerte}});
    }
    // Selects the whole range of articles and groups, so the day is the one thing that varies. It
    // fills the expected figures and books nothing.
    void inventur(const QDate& tag)
    {
        kh::db::runProcedure(db(), QStringLiteral("SET_INVENTUR"),
                             {{"VARTIKEL", "0"}, {"BARTIKEL", "ZZZ"}, {"VWGR", 0}, {"BWGR", 9999}, {"IDATUM", tag},
                              {"ISELEKT", ""}});
    }
};

TEST_P(StockFigures, EachKindOfLineBooksAsTheRecomputeCountsIt)
{
    // A line and what it must leave behind, starting from zero: stock, purchased, sold and on
    // order. In the cases below the stock equals purchased less sold; what is on order does not
    // enter it.
    struct Case { const char* kz; const char* art; double menge; bool lager; double bestand, ek, vk, be; };
    const Case cases[] = {
        {"V", "K", 2, true, 2, 0, -2, 0},    // a sales complaint comes back, once
        {"E", "K", 3, true, 3, 3, 0, 0},     // a purchase complaint counts as received
        {"E", "B", 4, true, 0, 0, 0, 4},     // a purchase order is only on order
        {"V", "N", 5, true, 0, 0, 0, 0},     // offers, orders and lines without stock flag: nothing
        {"V", "F", 5, true, 0, 0, 0, 0},
        {"V", "L", 5, false, 0, 0, 0, 0},
        {"V", "L", 6, true, -6, 0, 6, 0},
        {"L", "Z", 7, true, 7, 7, 0, 0},     // batch rows book as receipt and issue
        {"L", "A", 1, true, -1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kz) + c.art);
        // A booking adds to what is stored, so the figures go back to zero before each case. The
        // lines are deleted too, or the recompute would still count those of earlier cases.
        db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_BESTAND = 0, AR_EKMENGE = 0, AR_VKMENGE = 0, AR_BEMENGE = 0, "
                                 "AR_KOLLIBESTAND = 0, AR_KOLLIEK = 0, AR_KOLLIVK = 0, AR_EKWERT = 0, AR_VKWERT = 0, "
                                 "AR_BEWERT = 0"));
        db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
        Line l;
        l.kz = c.kz; l.art = c.art; l.menge = l.kolli = c.menge; l.lager = c.lager;
        book(l);
        EXPECT_DOUBLE_EQ(article("AR_BESTAND"), c.bestand);
        EXPECT_DOUBLE_EQ(article("AR_EKMENGE"), c.ek);
        EXPECT_DOUBLE_EQ(article("AR_VKMENGE"), c.vk);
        EXPECT_DOUBLE_EQ(article("AR_BEMENGE"), c.be);
        // The numbers above fix the booking, this call ties the recompute to it.
        expectRecomputed();
    }
}

TEST_P(StockFigures, ValuesAreSummedLineByLineEachRoundedAwayFromZeroWithItsSign)
{
    // Values with a half in the fifth decimal (SQLite keeps them; PostgreSQL's
    // money column rounds them the same way on the way in). Each line counts
    // rounded to ten-thousandths, halves away from zero, with the sign of its
    // side: rounding the sum instead, or a half towards plus infinity after
    // the sign, gives another figure.
    struct Row { const char* kz; const char* art; double wert; };
    const Row rows[] = {{"V", "L", 1.00005}, {"V", "L", 1.00005}, {"V", "L", 1.00005}, {"V", "K", 0.00005},
                        {"E", "L", 2.00005}, {"E", "L", 2.00005}, {"E", "G", 0.00005},
                        {"L", "Z", 3.00005}, {"L", "A", 4.00005}, {"E", "B", 5.00005}, {"E", "B", 5.00005}};
    // Written without the posting, because the test is about how the recompute sums the values.
    for (const Row& r : rows)
        insert(QStringLiteral("BELEGPOS"),
               {{"BP_KENNZEICHEN", r.kz}, {"BP_BELEGART", r.art}, {"BP_POSART", "A"}, {"BP_HAUPTARTIKEL", "A1"},
                {"BP_DATUM", QDate(2024, 3, 15)}, {"BP_KART_ANZAHL", 1.0}, {"BP_MENGE", 1.0}, {"BP_LMENGE", 1.0},
                {"BP_LWERT", r.wert}, {"BP_LAGER", true}});
    const ArticleFigures f = articleFigures(db(), QStringLiteral("A1"));
    // Line by line: 3.0003 - 0.0001 + 4.0001 = 7.0003. Rounding the exact sum 7.00015 would give
    // 7.0002, and turning the -0.00005 of the complaint into 0 would give 7.0004. The batch issue
    // counts as a sale.
    EXPECT_EQ(f.vkWert, kh::Currency::fromDouble(3 * 1.0001 - 0.0001 + 4.0001));
    // 4.0002 - 0.0001 + 3.0001 = 7.0002, with the credit note taken off and the batch receipt
    // added.
    EXPECT_EQ(f.ekWert, kh::Currency::fromDouble(2 * 2.0001 - 0.0001 + 3.0001));
    // 10.0002, where the rounded sum of both lines would be 10.0001.
    EXPECT_EQ(f.beWert, kh::Currency::fromDouble(2 * 5.0001));
}

TEST_P(StockFigures, ALineOnOrBeforeTheCarryForwardDateMovesTheCarriedBalance)
{
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VORJAHR, AA_VJDATUM, "
                             "AA_VKMENGE, AA_BESTAND) VALUES ('K', 'P', 10001, '3', 20, '2024-01-31', 0, 20)"));
    Line v;
    v.posart = "P"; v.artikel = QStringLiteral("3"); v.adresse = 10001; v.kolli = v.menge = 5; v.adrart = true;
    // Exactly the carry-forward day, the edge that still belongs to the carried balance.
    v.datum = QDate(2024, 1, 31);
    const qint64 id = book(v);
    const auto account = [this](const char* c) {
        return number(QStringLiteral("SELECT %1 FROM ADRARTIKEL WHERE AA_TYP = 'K'").arg(QLatin1String(c)));
    };
    // 20 + 5 carried and no movement; the balance is their sum.
    EXPECT_DOUBLE_EQ(account("AA_VORJAHR"), 25);
    EXPECT_DOUBLE_EQ(account("AA_VKMENGE"), 0);
    EXPECT_DOUBLE_EQ(account("AA_BESTAND"), 25);
    // One day later the line is a movement: the 5 leave the carried balance and appear in
    // AA_VKMENGE, while the balance stays at 25.
    redate(id, QDate(2024, 2, 1));
    EXPECT_DOUBLE_EQ(account("AA_VORJAHR"), 20);
    EXPECT_DOUBLE_EQ(account("AA_VKMENGE"), 5);
    EXPECT_DOUBLE_EQ(account("AA_BESTAND"), 25);
    // The statement's balance at a day: carried balance plus the movements up to it.
    EXPECT_DOUBLE_EQ(depositBalance(db(), QStringLiteral("K"), 10001, QStringLiteral("3"), QDate(2024, 1, 31)).bestand(), 20);
    EXPECT_DOUBLE_EQ(depositBalance(db(), QStringLiteral("K"), 10001, QStringLiteral("3")).bestand(), 25);
}

TEST_P(StockFigures, AStocktakingHoldsTheLinesUpToItsDayAndSollEqualsIstAfterwards)
{
    Line l;
    l.kz = "E"; l.art = "L"; l.menge = l.kolli = 10; l.datum = QDate(2024, 3, 1);
    book(l);
    l.kz = "V"; l.menge = l.kolli = 3; l.datum = QDate(2024, 3, 5);
    book(l);
    l.datum = QDate(2024, 3, 20);   // after the count
    l.menge = l.kolli = 2;
    book(l);
    inventur(QDate(2024, 3, 10));
    // 10 - 3 = 7. The sale of 2 on 20 March lies after the count and is left out.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT IV_SOLLMENGE FROM INVENTUR WHERE IV_HAUPTARTIKEL = 'A1'")), 7);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT IV_SOLLPREIS FROM INVENTUR WHERE IV_HAUPTARTIKEL = 'A1'")), 1.2);
    db().exec(QStringLiteral("UPDATE INVENTUR SET IV_ISTMENGE = 6, IV_ISTKOLLI = 6 WHERE IV_HAUPTARTIKEL = 'A1'"));
    const auto booked = kh::db::runProcedure(db(), QStringLiteral("SET_INVBUCHEN"), {{"IEKPREIS", false}, {"INULL", false}});
    EXPECT_EQ(booked.outputs().value(QStringLiteral("OANZAHL")).toInt(), 1);   // B2 counted nothing
    EXPECT_DOUBLE_EQ(article("AR_INVENTUR"), 6);
    // Counted less expected: 6 - 7 = -1.
    EXPECT_DOUBLE_EQ(article("AR_INVDIFF"), -1);
    EXPECT_DOUBLE_EQ(article("AR_BESTAND"), 4);   // 6 counted, 2 sold later
    // Movements start anew with the count: the sale of 3 before it is contained in the counted 6,
    // the later 2 remain.
    EXPECT_DOUBLE_EQ(article("AR_VKMENGE"), 2);
    expectRecomputed();
    // A sale dated before the count changes neither the stock nor the SOLL.
    l.datum = QDate(2024, 3, 9);
    // This adds a third sale of 2, but on 9 March the goods had left the house before they were
    // counted, so taking them off again would subtract them twice.
    book(l);
    EXPECT_DOUBLE_EQ(article("AR_BESTAND"), 4);
    expectRecomputed();
    inventur(QDate(2024, 3, 25));
    // The next stocktaking starts from the booked count: 6 less the 2 sold on 20 March, which
    // agrees with the stored stock.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT IV_SOLLMENGE FROM INVENTUR WHERE IV_HAUPTARTIKEL = 'A1'")), 4);
}

TEST_P(StockFigures, StocktakingNeedsTheTableAlone)
{
    auto second = openSecondConnection();
    kh::db::Table theirs(*second, QStringLiteral("INVENTUR"));
    // An open INVENTUR table on another connection is what blocks the procedures below.
    theirs.Open();
    for (const char* proc : {"SET_INVENTUR", "SET_INVBUCHEN"}) {
        try {
            kh::db::runProcedure(db(), QString::fromLatin1(proc), {{"IDATUM", QDate(2024, 3, 1)}});
            // Reached when the procedure was not refused; the catch alone would let that pass.
            ADD_FAILURE() << proc;
        } catch (const kh::db::DbError& e) {
            EXPECT_EQ(e.message(), InventurBesetzt);
        }
    }
    EXPECT_THROW(emptyInventur(db()), kh::db::DbError);
    // Closing the table gives it free, and the same call that was refused now goes through.
    theirs.Close();
    EXPECT_NO_THROW(emptyInventur(db()));
}

TEST_P(StockFigures, TakeOversAreRefusedWhenTheBalanceChangedMeanwhile)
{
    Line l;
    l.kz = "E"; l.menge = l.kolli = 10;
    book(l);
    LagerWerte w = lagerWerteRechnen(db(), QStringLiteral("A1"));
    // The figures as a user saw them, with 10 in stock. The line booked next makes them out of
    // date, so taking values over on their basis must fail.
    const ArticleFigures shown = w.figures;
    l.menge = l.kolli = 1;
    book(l);
    try {
        lagerSetzen(db(), QStringLiteral("A1"), shown, w);
        ADD_FAILURE();
    } catch (const kh::db::DbError& e) {
        EXPECT_EQ(e.message(), BestandGeaendert);
    }
    // A fresh calculation matches the present stock of 11 and the take-over is accepted. The 12
    // set by hand is what gets stored, not the calculated figure.
    w = lagerWerteRechnen(db(), QStringLiteral("A1"));
    w.bestand = 12;
    lagerSetzen(db(), QStringLiteral("A1"), w.figures, w);
    EXPECT_DOUBLE_EQ(article("AR_BESTAND"), 12);

    // Deposits: the balance up to today becomes the carried balance, a line
    // dated later stays a movement since.
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VORJAHR, AA_VKMENGE, "
                             "AA_BESTAND) VALUES ('K', 'P', 10001, '3', 0, 0, 0)"));
    Line d;
    d.posart = "P"; d.artikel = QStringLiteral("3"); d.adresse = 10001; d.adrart = true;
    d.kolli = d.menge = 4; d.datum = QDate(2024, 3, 1);
    book(d);
    d.kolli = d.menge = 1; d.datum = QDate(2024, 4, 1);
    book(d);
    const QDate heute(2024, 3, 15);
    const DepositBalance b = pfandBestandRechnen(db(), QStringLiteral("K"), 10001, QStringLiteral("3"), heute);
    EXPECT_DOUBLE_EQ(b.bestand(), 4);
    // 3 is not the balance of that day, so the call is refused; with the 4 just computed it
    // succeeds below.
    EXPECT_THROW(pfandBestandUebernehmen(db(), QStringLiteral("K"), 10001, QStringLiteral("3"), 3, heute),
                 kh::db::DbError);
    EXPECT_TRUE(pfandBestandUebernehmen(db(), QStringLiteral("K"), 10001, QStringLiteral("3"), 4, heute));
    // The 4 of 1 March are carried, the 1 of 1 April stays a movement, and the balance is 4 + 1 =
    // 5.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AA_VORJAHR FROM ADRARTIKEL")), 4);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AA_VKMENGE FROM ADRARTIKEL")), 1);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AA_BESTAND FROM ADRARTIKEL")), 5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT AA_VJDATUM FROM ADRARTIKEL")).toDate(), heute);
}

TEST_P(StockFigures, AvailabilityRunsFromTheStockThroughOrdersAndSales)
{
    // Sets the packages in stock directly. The lines below are inserted without posting, so this
    // 10 stands for a stock from which the sale has already been taken off.
    db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_KOLLIBESTAND = 10 WHERE AR_ARTIKELNUMMER = 'A1'"));
    const QDate heute(2024, 3, 15);
    // A sale booked for delivery on the 16th is still in the house.
    insert(QStringLiteral("BELEGPOS"),
              {{"BP_KENNZEICHEN", "V"}, {"BP_BELEGART", "L"}, {"BP_POSART", "A"}, {"BP_HAUPTARTIKEL", "A1"},
               {"BP_LIEFDAT", heute.addDays(1)}, {"BP_KART_ANZAHL", 4.0}, {"BP_LAGER", true}});
    insert(QStringLiteral("BELEGPOS"),
              {{"BP_KENNZEICHEN", "E"}, {"BP_BELEGART", "B"}, {"BP_POSART", "A"}, {"BP_HAUPTARTIKEL", "A1"},
               {"BP_LIEFDAT", heute.addDays(2)}, {"BP_KART_ANZAHL", 6.0}, {"BP_LAGER", true}});
    kh::db::runProcedure(db(), QStringLiteral("SET_VERFUEGBAR"), {{"VDATUM", heute}, {"BDATUM", heute.addDays(5)}});
    kh::db::Rows r = db().select(QStringLiteral("SELECT VB_DATUM, VB_EKMENGE, VB_VKMENGE, VB_MENGE FROM VERFUEGBAR "
                                                "ORDER BY VB_DATUM"));
    ASSERT_TRUE(r.next());
    // The period starts on the 15th, but the first row is for the 16th: a day without movement
    // gets none.
    EXPECT_EQ(r.value(0).toDate(), heute.addDays(1));
    EXPECT_DOUBLE_EQ(r.value(3).toDouble(), 10);   // 10 + 4 still here - 4 delivered
    ASSERT_TRUE(r.next());
    EXPECT_DOUBLE_EQ(r.value(1).toDouble(), 6);
    // The 10 of the day before plus the 6 ordered for this day.
    EXPECT_DOUBLE_EQ(r.value(3).toDouble(), 16);
    // Two days with movements give two rows, although the period runs to the 20th.
    EXPECT_FALSE(r.next());
}

KH_INSTANTIATE_DB_TEST(StockFigures);

} // namespace
