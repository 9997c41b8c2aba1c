// The views of open items and customer accounts, created from the shipped
// procedure script on both engines: which documents are open, and amounts
// that add up like Currency even where SQLite stores binary doubles.
#include "documents/tests/DocumentsFixture.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/testsupport/tables/StructureTables.h"


#include <gtest/gtest.h>

using namespace kh;

namespace {

class SalesViews : public test::DocumentsDbTest
{
protected:
    void SetUp() override
    {
        DocumentsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {QStringLiteral("ADRARTIKEL")});
        test::createViews(db(), {QStringLiteral("OPLISTE"), QStringLiteral("AABELEG")});
    }

    // A header whose open amount is the given SQL expression (evaluated by the engine).
    void header(const char* richtung, const char* art, int nummer, const char* opExpr, bool bezahlt, int adresse = 10001)
    {
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                                 "BE_BRUTTO, BE_ZAHLBETRAG, BE_OP, BE_ZAHLUNG) VALUES (?, ?, ?, ?, 'Obsthof', ?, 100, 0, %1, ?)")
                      .arg(QLatin1String(opExpr)),
                  {QString::fromLatin1(richtung), QString::fromLatin1(art), nummer, adresse, QDate(2024, 3, 1), bezahlt});
    }
};

TEST_P(SalesViews, OpenItemsAreUnpaidInvoicesCreditsAndComplaintsWithAnOpenAmount)
{
    header("V", "R", 1, "10.10", false);
    header("V", "R", 2, "10.10 + 20.20 - 30.30", false);   // 0 on paper; a binary double is not
    header("V", "R", 3, "55.55", true);                    // paid
    header("V", "L", 4, "12.00", false);                   // delivery notes are no open items
    header("V", "G", 5, "-20.20", false);
    header("E", "K", 6, "0.10 + 0.20", false);
    header("E", "R", 7, "33.33", false);

    kh::db::Rows r = db().select(QStringLiteral("SELECT BE_NUMMER, BE_OP FROM OPLISTE ORDER BY BE_NUMMER"));
    QList<int> numbers;
    Currency sum;
    while (r.next()) {
        numbers << r.value(0).toInt();
        sum += Currency::fromVariant(r.value(1));
    }
    EXPECT_EQ(numbers, (QList<int>{1, 5, 6, 7}));
    EXPECT_EQ(sum, Currency::fromDouble(10.10) - Currency::fromDouble(20.20) + Currency::fromDouble(0.30)
                       + Currency::fromDouble(33.33));
    // A sum in SQL over the view's rounded amounts is exact to the cent.
    const QVariant sqlSum = db().selectValue(QStringLiteral("SELECT %1 FROM OPLISTE WHERE BE_KENNZEICHEN = 'V'")
                                                 .arg(db().dialect().sumMoney(QStringLiteral("BE_OP"))));
    EXPECT_EQ(Currency::fromVariant(sqlSum), Currency::fromDouble(10.10) - Currency::fromDouble(20.20));
}

TEST_P(SalesViews, CustomerAccountsCarryTheCustomersName)
{
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_ORT) VALUES (10001, 'Obsthof', 'Bonn')"));
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VKMENGE) VALUES ('K', 'A', 10001, 'A1', 12)"));
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VKMENGE) VALUES ('L', 'A', 10001, 'A1', 5)"));
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VKMENGE) VALUES ('K', 'A', 20002, 'A1', 7)"));
    kh::db::Rows r = db().select(QStringLiteral("SELECT AA_ADRNR, AA_HARTNR, KD_NAME1, KD_ORT, AA_VKMENGE FROM AABELEG"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toInt(), 10001);
    EXPECT_EQ(r.value(2).toString(), QStringLiteral("Obsthof"));
    EXPECT_EQ(r.value(3).toString(), QStringLiteral("Bonn"));
    EXPECT_EQ(r.value(4).toDouble(), 12);
    EXPECT_FALSE(r.next());   // supplier accounts and accounts without a customer stay out
}

KH_INSTANTIATE_DB_TEST(SalesViews);

} // namespace
