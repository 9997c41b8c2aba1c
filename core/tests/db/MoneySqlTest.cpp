// Money in SQL on both engines: the exact rounding function, and Dialect's
// sum, average and cent helpers compared with Currency arithmetic.

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <QRandomGenerator>

using namespace kh;
using namespace kh::db;

namespace {

class MoneySql : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(QStringLiteral("CREATE TABLE M (ID INTEGER, GRP INTEGER, BETRAG %1, MENGE %2)")
                      .arg(TypeMap::columnType(engine(), QStringLiteral("MONEY"), 0, 0),
                           TypeMap::columnType(engine(), QStringLiteral("DOUBLE"), 0, 0)));
    }

    void amounts(const QList<Currency>& values, int group = 0)
    {
        Transaction tx(db());
        for (const Currency& v : values)
            db().exec(QStringLiteral("INSERT INTO M (ID, GRP, BETRAG) VALUES (?, ?, ?)"), {++m_id, group, QVariant::fromValue(v)});
        tx.commit();
    }

    Currency money(const QString& sql, const QVariantList& params = {})
    {
        return Currency::fromVariant(db().selectValue(sql, params));
    }

    static Currency c(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

    int m_id = 0;
};

TEST_P(MoneySql, TheRoundingFunctionIsExactAndAgreesOnBothEngines)
{
    // a × m / d at the given places; floating operands travel as doubles.
    struct Case
    {
        double a, m, d;
        int places;
        bool halfEven;
        const char* expected;
    };
    const Case cases[] = {
        {10000, 2.12345, 100, 2, false, "212.35"},        // a rate with five decimals: an exact half
        {-10000, 2.12345, 100, 2, false, "-212.35"},
        {0.125, 1, 1, 2, false, "0.13"},
        {0.125, 1, 1, 2, true, "0.12"},
        {0.135, 1, 1, 2, true, "0.14"},
        {2.675, 1, 1, 2, false, "2.68"},                  // 2.67499999... as a double
        {1.00005, 1, 1, 4, false, "1.0001"},
        {0.0001, 1, 2, 4, true, "0"},                     // half a ten-thousandth, to even
        {0.0001, 1, 2, 4, false, "0.0001"},
        {0.0003, 1, 2, 4, true, "0.0002"},
        {2, 1, 3, 4, false, "0.6667"},
        {-2, 1, 3, 4, true, "-0.6667"},
        {999999999.99, 1.9558305, 1, 4, true, "1955830499.9804"},
        {999999999.99, 1.95583, 1.9558305, 4, true, "999999744.3441"},
        {100, 1, 0.0000005, 4, true, "200000000"},
        {0.0000005, 100, 1, 4, false, "0.0001"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 / %3").arg(k.a, 0, 'g', 17).arg(k.m, 0, 'g', 17).arg(k.d, 0, 'g', 17).toStdString());
        const Currency got = money(QStringLiteral("SELECT _KH_ROUND_RATIO(CAST(? AS NUMERIC), CAST(? AS NUMERIC), "
                                                  "CAST(? AS NUMERIC), ?, ?)"),
                                   {k.a, k.m, k.d, k.places, k.halfEven ? 1 : 0});
        EXPECT_EQ(got, c(k.expected)) << got.toPlainString().toStdString();
    }
    EXPECT_TRUE(db().selectValue(QStringLiteral("SELECT _KH_ROUND_RATIO(NULL, 1, 1, 2, 0)")).isNull());
}

TEST_P(MoneySql, AResultBeyondTheMoneyRangeIsAnOutOfRangeErrorOnBothEngines)
{
    const QString sql = QStringLiteral("SELECT _KH_ROUND_RATIO(CAST(? AS NUMERIC), 10, 1, 4, 0)");
    EXPECT_EQ(money(sql, {QVariant::fromValue(c("99999999999.9999"))}), c("999999999999.999"));
    try {
        db().selectValue(sql, {QVariant::fromValue(c("99999999999999.9999"))});
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::OutOfRange) << e.text().toStdString();
    }
    EXPECT_THROW(db().selectValue(QStringLiteral("SELECT _KH_ROUND_RATIO(1, 1, 0, 2, 0)")), DbError);
}

TEST_P(MoneySql, SumsOfAmountsThatCancelAreExactlyZero)
{
    amounts({c("10.10"), c("20.20"), c("-30.30")}, 1);
    amounts({c("0.10"), c("0.20"), c("-0.30"), c("0.0001")}, 2);
    const Dialect& d = db().dialect();
    EXPECT_EQ(money(QStringLiteral("SELECT %1 FROM M WHERE GRP = 1").arg(d.sumMoney(QStringLiteral("BETRAG")))), Currency());
    EXPECT_EQ(money(QStringLiteral("SELECT %1 FROM M WHERE GRP = 2").arg(d.sumMoney(QStringLiteral("BETRAG")))), c("0.0001"));
    // Each term is rounded before it is added: a floating product of
    // quantity and price counts as its four-decimal amount.
    db().exec(QStringLiteral("UPDATE M SET MENGE = 3 WHERE GRP = 1"));
    EXPECT_EQ(money(QStringLiteral("SELECT %1 FROM M WHERE GRP = 1").arg(d.sumMoney(QStringLiteral("BETRAG * MENGE")))),
              Currency());
    // Grouped: a whole sum in one group says nothing about the next.
    Rows r = db().select(QStringLiteral("SELECT GRP, %1 FROM M GROUP BY GRP ORDER BY GRP").arg(d.sumMoney(QStringLiteral("BETRAG"))));
    QList<Currency> sums;
    while (r.next())
        sums << Currency::fromVariant(r.value(1));
    EXPECT_EQ(sums, (QList<Currency>{Currency(), c("0.0001")}));
    EXPECT_TRUE(db().selectValue(QStringLiteral("SELECT %1 FROM M WHERE GRP = 9").arg(d.sumMoney(QStringLiteral("BETRAG")))).isNull());
}

TEST_P(MoneySql, HundredThousandRandomAmountsSumAsCurrencyDoes)
{
    QRandomGenerator rng(20261218);
    QList<Currency> values;
    Currency total;
    for (int i = 0; i < 100000; ++i) {
        // up to ±1,000,000 with four decimals, many with fewer
        std::int64_t raw = std::int64_t(rng.bounded(10000000000LL));
        if (i % 3 == 0)
            raw -= raw % 100;
        if (rng.bounded(2))
            raw = -raw;
        values << Currency::fromRaw(raw);
        total = total + Currency::fromRaw(raw);
    }
    amounts(values);
    const Dialect& d = db().dialect();
    EXPECT_EQ(money(QStringLiteral("SELECT %1 FROM M").arg(d.sumMoney(QStringLiteral("BETRAG")))), total);
    // The average is the sum over the count, halves away from zero.
    const std::int64_t n = values.size();
    const std::int64_t avg = (total.raw() >= 0 ? total.raw() + n / 2 : total.raw() - n / 2) / n;
    EXPECT_EQ(money(QStringLiteral("SELECT %1 FROM M").arg(d.avgMoney(QStringLiteral("BETRAG")))), Currency::fromRaw(avg));
}

TEST_P(MoneySql, CentsAndTenThousandthsRoundHalvesAwayFromZero)
{
    amounts({c("0.125"), c("-0.125"), c("2.675"), c("1.005"), c("-1.005"), c("0.0049")});
    const Dialect& d = db().dialect();
    Rows r = db().select(QStringLiteral("SELECT %1, %2 FROM M ORDER BY ID")
                             .arg(d.roundCent(QStringLiteral("BETRAG")), d.roundMoney(QStringLiteral("BETRAG / 3"))));
    QList<Currency> cents, fourths;
    while (r.next()) {
        cents << Currency::fromVariant(r.value(0));
        fourths << Currency::fromVariant(r.value(1));
    }
    EXPECT_EQ(cents, (QList<Currency>{c("0.13"), c("-0.13"), c("2.68"), c("1.01"), c("-1.01"), c("0")}));
    // 0.125 / 3 = 0.041666..., 2.675 / 3 = 0.891666..., 1.005 / 3 = 0.335
    EXPECT_EQ(fourths, (QList<Currency>{c("0.0417"), c("-0.0417"), c("0.8917"), c("0.335"), c("-0.335"), c("0.0016")}));
}

KH_INSTANTIATE_DB_TEST(MoneySql);

} // namespace
