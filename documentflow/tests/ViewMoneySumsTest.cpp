// The shipped views' money columns summed in SQL on both engines:
// 10.10 + 20.20 - 30.30 is exactly 0 through every view (SQLite's doubles
// alone give -3.6e-15). SUMPFAND sums deposit quantities and holds no money.
#include "documentflow/tests/OrdersFixture.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Stores the three amounts so that each view under test must return exactly three rows. Documents,
// lines, payments and address articles get the same amounts, so one expected count and one
// expected sum serve all the columns.
class ViewMoneySums : public test::OrdersDbTest
{
protected:
    void SetUp() override
    {
        OrdersDbTest::SetUp();
        // A return inside the base SetUp leaves only that function. The skip or failure has to be
        // asked for here, or the statements below would run without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createViews(db(), {QStringLiteral("OPLISTE"), QStringLiteral("AABELEG"), QStringLiteral("ZTDRUCK"),
                                 QStringLiteral("PROVBASIS"), QStringLiteral("PROVMA"), QStringLiteral("PROVKD"),
                                 QStringLiteral("PROVLF")});
        // Staff number 7 is the one the V documents carry in BE_MITARBEITER.
        db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1, KH_C1) VALUES ('MA', '7', 'Huber', 100)"));
        // None of these amounts has an exact binary form, so a plain sum of doubles keeps a
        // residue.
        const double values[] = {10.10, 20.20, -30.30};
        for (int i = 0; i < 3; ++i) {
            const double v = values[i];
            db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_BRUTTO, "
                                     "BE_ZAHLBETRAG, BE_OP, BE_OPHAUS, BE_ZAHLUNG, BE_MITARBEITER, BE_WAEHRKZ) "
                                     "VALUES (?, 'R', ?, 10001, ?, ?, ?, ?, ?, 7, 1)"),
                      {QStringLiteral("V"), i + 1, v, v, v, v, false});
            // The E documents carry no amounts of their own; on that side the money stands in the
            // lines and payments.
            db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_WAEHRKZ) "
                                     "VALUES ('E', 'R', ?, 70001, 1)"),
                      {i + 1});
            // Both directions use document numbers 1 to 3, so BP_KENNZEICHEN is what tells their
            // lines apart. BP_PROVISION is the same in all lines: a commission scaled by it still
            // cancels.
            for (const char* richtung : {"V", "E"})
                db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, "
                                         "BP_POSART, BP_ADRESSNR, BP_DATUM, BP_WARENWERT, BP_NETTO, BP_EINZELPREIS, "
                                         "BP_PROVISION) VALUES (?, 'R', ?, 1, 'A', ?, ?, ?, ?, ?, 100)"),
                          {QString::fromLatin1(richtung), i + 1, QLatin1String(richtung) == QLatin1String("V") ? 10001 : 70001,
                           QDate(2024, 3, 15), v, v, v});
            db().exec(QStringLiteral("INSERT INTO ZAHLUNGEN (ZA_ART, ZA_ADRESSNR, ZA_ZAHLBETRAG) VALUES ('L', 70001, ?)"), {v});
            // The loop index makes the article numbers A0, A1 and A2, one row per amount.
            db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_PREIS, AA_EKWERT) "
                                     "VALUES ('K', 'A', 10001, ?, ?, ?)"),
                      {QStringLiteral("A%1").arg(i), v, v});
        }
    }
};

TEST_P(ViewMoneySums, CancellingAmountsSumToExactlyZeroThroughEveryView)
{
    const struct
    {
        const char* view;
        const char* column;
    } cases[] = {
        {"OPLISTE", "BE_BRUTTO"},      {"OPLISTE", "BE_ZAHLBETRAG"}, {"OPLISTE", "BE_OP"},     {"OPLISTE", "BE_OPHAUS"},
        {"ZTDRUCK", "ZA_ZAHLBETRAG"},  {"AABELEG", "AA_PREIS"},      {"AABELEG", "AA_EKWERT"},
        {"PROVKD", "BP_WARENWERT"},    {"PROVKD", "BP_NETTO"},       {"PROVKD", "PROV"},
        {"PROVLF", "BP_EINZELPREIS"},  {"PROVLF", "PROV"},
        {"PROVMA", "ARTPROV"},         {"PROVMA", "MAPROV"},
    };
    const kh::db::Dialect& d = db().dialect();
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.view) + "." + k.column);
        const QString from = QStringLiteral(" FROM %1").arg(QLatin1String(k.view));
        // A sum of zero alone proves little: a join that doubled each row would also cancel out.
        // Three rows show that each amount came through once.
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*)") + from).toInt(), 3);
        // The dialect supplies the SQL expression for the sum, so the same test runs with each
        // engine's own form of it.
        const QVariant sum = db().selectValue(QStringLiteral("SELECT ") + d.sumMoney(QLatin1String(k.column)) + from);
        // SUM over no values is NULL in SQL, which must not pass for a zero below.
        ASSERT_FALSE(sum.isNull());
        EXPECT_EQ(Currency::fromVariant(sum).raw(), 0);
        // The value is also compared as the double it converts to, where a residue of -3.6e-15
        // would still show.
        EXPECT_EQ(sum.toDouble(), 0.0);
    }
}

KH_INSTANTIATE_DB_TEST(ViewMoneySums);

} // namespace
