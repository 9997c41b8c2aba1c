// The order values of the settlement: goods and deposit sums of the order's
// sales and purchase documents in the home currency, one transaction per
// order, and an order held by another user reported and skipped.
#include "documentflow/tests/OrdersFixture.h"

#include "documentflow/TDMAUFAB.h"

#include "core/db/Connection.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Orders, documents and lines are written by SQL, so the sums depend on these rows alone and not
// on the order module.
class OrderSettlement : public test::OrdersDbTest
{
protected:
    // The 99 is a marker: a calculated order overwrites it, a skipped one still shows it.
    void order(int nr) { db().exec(QStringLiteral("INSERT INTO AUFTRAG (AU_NR, AU_LIEFER, AU_WERT1) VALUES (?, 70001, 99)"), {nr}); }
    // BE_URAUFTRAG ties the document to its order. The defaults describe a document in the home
    // currency with factor 1.
    void document(const char* richtung, const char* art, int nr, int auftrag, int waehrkz = 1, double faktor = 1,
                  bool euro = true)
    {
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_URAUFTRAG, BE_WAEHRKZ, "
                                 "BE_WAEHRFAKT, BE_WAEHREURO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(richtung), QString::fromLatin1(art), nr, auftrag, waehrkz, faktor, euro});
    }
    // A line does not know its order. It belongs to a document through direction, type and number
    // together, so the number alone is not enough.
    void line(const char* richtung, const char* art, int nr, const char* posart, double netto)
    {
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSART, BP_NETTO) "
                                 "VALUES (?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(richtung), QString::fromLatin1(art), nr, QString::fromLatin1(posart), netto});
    }
    QList<Currency> values(int nr)
    {
        kh::db::Rows r = db().select(QStringLiteral("SELECT AU_WERT1, AU_WERT2, AU_WERT3, AU_WERT4 FROM AUFTRAG WHERE AU_NR = ?"), {nr});
        QList<Currency> out;
        if (r.next())
            for (int i = 0; i < 4; ++i)
                out << Currency::fromVariant(r.value(i));
        return out;
    }
    static Currency c(double v) { return Currency::fromDouble(v); }
};

TEST_P(OrderSettlement, ValuesAreSumsOfTheOrdersDocumentsInTheHomeCurrency)
{
    order(1);
    order(2);
    document("V", "R", 300001, 1);
    line("V", "R", 300001, "A", 0.10);
    line("V", "R", 300001, "A", 0.20);
    line("V", "R", 300001, "P", 4.50);
    line("V", "R", 300001, "T", 0);
    document("V", "R", 300002, 1);
    line("V", "R", 300002, "A", 0.30);
    line("V", "R", 300002, "P", 4.50);
    document("E", "L", 300001, 1, 2, 2, false);     // same number, other direction: its own document
    line("E", "L", 300001, "A", 6.00);
    line("E", "L", 300001, "P", 1.50);
    document("V", "R", 300003, 7);                  // another order's document
    line("V", "R", 300003, "A", 50);

    TDMAUFAB m(db(), [] { return 1.0; });
    m.Tb_Auftrag.Open();
    // Order 7 has a document but no row in AUFTRAG, so it is not counted, and its 50 must not turn
    // up in the values of the others.
    EXPECT_EQ(m.AlleAuftraegeRechnen(), 2);
    // The order is purchase goods, purchase deposits, sales goods, sales deposits. Purchase is
    // converted with factor 2: 6.00 * 2 = 12.00 and 1.50 * 2 = 3.00. Sales adds up two documents:
    // 0.10 + 0.20 + 0.30 = 0.60 and 4.50 + 4.50 = 9.00.
    EXPECT_EQ(values(1), (QList<Currency>{c(12.00), c(3.00), c(0.60), c(9.00)}));
    // An order without documents is set to zeros, so the 99 from the setup must be gone.
    EXPECT_EQ(values(2), (QList<Currency>{c(0), c(0), c(0), c(0)}));
}

TEST_P(OrderSettlement, AnOrderHeldByAnotherUserIsReportedAndTheRunGoesOn)
{
    order(1);
    order(2);
    document("V", "R", 300001, 2);
    line("V", "R", 300001, "A", 5);
    // The other user is a second connection, whose open edit holds the record against the first
    // one.
    auto other = openSecondConnection();
    kh::db::Table held(*other, QStringLiteral("AUFTRAG"));
    held.setIndexFieldNames(QStringLiteral("AU_NR"));
    held.Open();
    // Sorted by AU_NR, the first record is order 1, so the run meets the held order before the
    // free one.
    held.First();
    held.Edit();

    TDMAUFAB m(db(), [] { return 1.0; });
    m.Tb_Auftrag.Open();
    // The held order is included in the count: 2 is returned although only order 2 was calculated.
    EXPECT_EQ(m.AlleAuftraegeRechnen(), 2);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Auftrag 1 gesperrt!")));
    EXPECT_EQ(values(1)[0], c(99));                 // untouched
    EXPECT_EQ(values(2)[2], c(5));
    // The edit is given up before the connections and tables are taken down.
    held.Cancel();
}

KH_INSTANTIATE_DB_TEST(OrderSettlement);

} // namespace
