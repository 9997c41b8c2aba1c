// Money in SQL on both engines: the exact rounding function, and Dialect's
// sum, average and cent helpers compared with Currency arithmetic.

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/RoundRatio.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <QRandomGenerator>

#include <cmath>
#include <optional>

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
    // an amount re-rounded (factor 1) has the same range
    EXPECT_EQ(money(QStringLiteral("SELECT _KH_ROUND_RATIO(CAST(99999999999999 AS NUMERIC), 1, 1, 4, 0)")), c("99999999999999"));
    try {
        db().selectValue(QStringLiteral("SELECT _KH_ROUND_RATIO(CAST(100000000000000 AS NUMERIC), 1, 1, 4, 0)"));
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

TEST_P(MoneySql, SumsAtTheEndsOfTheMoneyRangeAndBeyond)
{
    // Halves of the fifth place from exact products, negative ones away from
    // zero; a running sum beyond the range that comes back into it; a total
    // and a single term beyond it are OutOfRange on both engines.
    const Dialect& d = db().dialect();
    amounts({c("0.0001"), c("-0.0001"), c("0.0003")}, 1);
    db().exec(QStringLiteral("UPDATE M SET MENGE = 0.5 WHERE GRP = 1"));
    // 0.00005 → 0.0001, -0.00005 → -0.0001, 0.00015 → 0.0002
    EXPECT_EQ(money(QStringLiteral("SELECT %1 FROM M WHERE GRP = 1").arg(d.sumMoney(QStringLiteral("BETRAG * MENGE")))), c("0.0002"));
    EXPECT_EQ(money(QStringLiteral("SELECT %1 FROM M WHERE GRP = 1 AND BETRAG < 0").arg(d.sumMoney(QStringLiteral("BETRAG * MENGE")))),
              c("-0.0001"));
    // the average of the rounded terms: 0.0002 / 3
    EXPECT_EQ(money(QStringLiteral("SELECT %1 FROM M WHERE GRP = 1").arg(d.avgMoney(QStringLiteral("BETRAG * MENGE")))), c("0.0001"));
    // averages of exact halves, away from zero: ±0.0003 / 2
    amounts({c("0.0001"), c("0.0002")}, 5);
    amounts({c("-0.0001"), c("-0.0002")}, 6);
    Rows avg = db().select(QStringLiteral("SELECT %1 FROM M WHERE GRP IN (5, 6) GROUP BY GRP ORDER BY GRP").arg(d.avgMoney(QStringLiteral("BETRAG"))));
    QList<Currency> averages;
    while (avg.next())
        averages << Currency::fromVariant(avg.value(0));
    EXPECT_EQ(averages, (QList<Currency>{c("0.0002"), c("-0.0002")}));
    amounts({c("99999999999999"), c("99999999999999"), c("-99999999999999")}, 2);
    EXPECT_EQ(money(QStringLiteral("SELECT %1 FROM M WHERE GRP = 2").arg(d.sumMoney(QStringLiteral("BETRAG")))), c("99999999999999"));
    amounts({c("99999999999999.9999"), c("0.0001")}, 3);
    const QString beyond[] = {QStringLiteral("SELECT %1 FROM M WHERE GRP = 3").arg(d.sumMoney(QStringLiteral("BETRAG"))),
                              QStringLiteral("SELECT %1 FROM M WHERE GRP = 2").arg(d.sumMoney(QStringLiteral("BETRAG * 2")))};
    for (const QString& sql : beyond) {
        try {
            db().selectValue(sql);
            ADD_FAILURE() << "no error: " << sql.toStdString();
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), ErrorCode::OutOfRange) << e.text().toStdString();
        }
    }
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

TEST_P(MoneySql, EdgeValuesRoundAsTheirExactDecimal)
{
    // The shortcuts for the usual calls must give what the exact computation
    // gives: halves from floating input (1.00005 is 1.0000499999... or
    // 1.0000500000...1 as a double), negative halves, the ends of the money
    // range, NULL in any place. expected: the result, "NULL", or "range" for
    // an OutOfRange error.
    struct Case
    {
        QVariant a, m, d, places, halfEven;
        const char* expected;
        bool postgresOnly = false;   // SQLite holds such an amount as a double, not exactly
    };
    const QVariant null;
    auto cur = [](const char* t) { return QVariant::fromValue(*Currency::parse(QString::fromLatin1(t))); };
    const Case cases[] = {
        {1.00005, 1, 1, 4, 0, "1.0001"},
        {-1.00005, 1, 1, 4, 0, "-1.0001"},
        {2.00005, 1, 1, 4, 0, "2.0001"},
        {1234567.00005, 1, 1, 4, 0, "1234567.0001"},
        {0.00005, 1, 1, 4, 0, "0.0001"},
        {-0.00005, 1, 1, 4, 0, "-0.0001"},
        {1.00005, 1, 1, 4, 1, "1"},
        {1.00015, 1, 1, 4, 1, "1.0002"},
        {-0.00005, 1, 1, 4, 1, "0"},
        {-0.00015, 1, 1, 4, 1, "-0.0002"},
        {1.00005, 10000, 1, 0, 0, "10001"},    // a term of a sum in ten-thousandths
        {-1.00005, 10000, 1, 0, 0, "-10001"},
        {1.00005, 10000, 1, 0, 1, "10000"},
        {-2.00015, 10000, 1, 0, 1, "-20002"},
        {-0.125, 1, 1, 2, 0, "-0.13"},
        {-0.125, 1, 1, 2, 1, "-0.12"},
        {-0.135, 1, 1, 2, 1, "-0.14"},
        {0.1 * 3, 1, 1, 4, 0, "0.3"},           // 0.30000000000000004
        {qint64(-10001), 1, 10000, 4, 0, "-1.0001"},
        {qint64(5), 1, 10000, 4, 1, "0.0005"},
        {qint64(99999999999999), 1, 1, 4, 0, "99999999999999"},
        {qint64(-99999999999999), 10000, 1, 0, 0, "-999999999999990000"},
        {qint64(100000000000000), 1, 1, 4, 0, "range"},
        {qint64(-100000000000000), 10000, 1, 0, 0, "range"},
        {qint64(100000000000000), 1, 1, 4, 1, "range"},   // exact already, still beyond the range
        {cur("12.34"), 1, 1, 2, 1, "12.34"},
        {cur("-0.0005"), 1, 1, 4, 1, "-0.0005"},   // halves to even with nothing to round: the amount itself
        {qint64(-7), 1, 1, 0, 1, "-7"},
        {cur("2.5"), 1, 1, 0, 1, "2"},
        {cur("-3.5"), 1, 1, 0, 1, "-4"},
        {cur("-12.345"), 1, 1, 2, 1, "-12.34"},
        {qint64(999999999999999999), 1, 10000, 4, 0, "99999999999999.9999", true},
        {cur("99999999999999.9999"), 1, 1, 4, 0, "99999999999999.9999", true},
        {cur("-99999999999999.9999"), 1, 1, 4, 1, "-99999999999999.9999", true},
        {cur("99999999999999.9999"), 10, 10, 4, 0, "99999999999999.9999", true},
        {cur("99999999999999.9999"), 10000, 1, 0, 0, "999999999999999999", true},
        {cur("99999999999999.9999"), 1.00000001, 1, 4, 0, "range", true},
        {cur("-99999999999999.99995"), 1, 1, 4, 0, "range", true},
        {null, 1, 1, 4, 0, "NULL"},
        {1.5, null, 1, 4, 0, "NULL"},
        {1.5, 1, null, 4, 0, "NULL"},
        {1.5, 1, 1, null, 0, "NULL"},
        {1.5, 1, 1, 4, null, "NULL"},
        {null, 10000, 1, 0, 0, "NULL"},
        {null, 1, 10000, 4, 0, "NULL"},
    };
    // read as text: the bare function result has no scale on PostgreSQL and would come back as a double
    const QString sql = QStringLiteral("SELECT CAST(_KH_ROUND_RATIO(CAST(? AS NUMERIC), CAST(? AS NUMERIC), CAST(? AS NUMERIC), "
                                       "CAST(? AS INTEGER), CAST(? AS INTEGER)) AS TEXT)");
    for (const Case& k : cases) {
        if (k.postgresOnly && !isPostgres())
            continue;
        SCOPED_TRACE(QStringLiteral("%1 x %2 / %3 at %4, %5")
                         .arg(k.a.toString(), k.m.toString(), k.d.toString(), k.places.toString(), k.halfEven.toString())
                         .toStdString());
        const QVariantList params{k.a, k.m, k.d, k.places, k.halfEven};
        const QString expected = QString::fromLatin1(k.expected);
        if (expected == QLatin1String("range")) {
            try {
                db().selectValue(sql, params);
                ADD_FAILURE() << "no error";
            } catch (const DbError& e) {
                EXPECT_EQ(e.code(), ErrorCode::OutOfRange) << e.text().toStdString();
            }
            continue;
        }
        const QVariant got = db().selectValue(sql, params);
        if (expected == QLatin1String("NULL"))
            EXPECT_TRUE(got.isNull()) << got.toString().toStdString();
        else if (k.places.toInt() == 0)
            EXPECT_EQ(got.toString(), expected);
        else
            EXPECT_EQ(Currency::parse(got.toString()), c(k.expected)) << got.toString().toStdString();
    }
}

TEST_P(MoneySql, FloatingValuesRoundAsTheExactComputationDoes)
{
    // Many doubles, a good part of them a hair away from a half of the last
    // place, through the calls the views make; the reference is the exact
    // computation on the double's fifteen-digit decimal.
    QRandomGenerator rng(20261219);
    std::vector<double> values;
    for (int i = 0; i < 1500; ++i) {
        const double magnitude = std::pow(10.0, double(rng.bounded(9)) - 2);
        const double half = (double(rng.bounded(1000000)) * 10 + 5) / 100000.0;   // x.xxxx5
        values.push_back(rng.bounded(2) ? half * magnitude / 100 : -half);
        values.push_back((rng.generateDouble() - 0.5) * magnitude);
        values.push_back(double(rng.bounded(100000)) / 100 * (double(rng.bounded(2000)) / 1000));   // price × quantity
    }
    {
        Transaction tx(db());
        for (size_t i = 0; i < values.size(); ++i)
            db().exec(QStringLiteral("INSERT INTO M (ID, MENGE) VALUES (?, ?)"), {qint64(i), values[i]});
        tx.commit();
    }
    Rows r = db().select(QStringLiteral("SELECT ID, _KH_ROUND_RATIO(CAST(MENGE AS NUMERIC), 1, 1, 4, 0),"
                                        " _KH_ROUND_RATIO(CAST(MENGE AS NUMERIC), 1, 1, 4, 1),"
                                        " _KH_ROUND_RATIO(CAST(MENGE AS NUMERIC), 10000, 1, 0, 0),"
                                        " _KH_ROUND_RATIO(CAST(MENGE AS NUMERIC), 10000, 1, 0, 1),"
                                        " _KH_ROUND_RATIO(CAST(MENGE AS NUMERIC), 1, 1, 2, 0) FROM M ORDER BY ID"));
    int mismatches = 0;
    size_t rows = 0;
    while (r.next()) {
        ++rows;
        const double v = values[size_t(r.value(0).toLongLong())];
        const ExactOperand a = exactOperand(v), one = exactOperand(qint64(1)), units = exactOperand(qint64(10000));
        const qint64 want[] = {roundRatio(a, one, one, 4, false), roundRatio(a, one, one, 4, true),
                               roundRatio(a, units, one, 0, false), roundRatio(a, units, one, 0, true),
                               roundRatio(a, one, one, 2, false)};
        const qint64 got[] = {Currency::fromVariant(r.value(1)).raw(), Currency::fromVariant(r.value(2)).raw(),
                              Currency::fromVariant(r.value(3)).raw() / 10000, Currency::fromVariant(r.value(4)).raw() / 10000,
                              Currency::fromVariant(r.value(5)).raw() / 100};
        for (int i = 0; i < 5; ++i)
            if (got[i] != want[i] && ++mismatches <= 10)
                ADD_FAILURE() << "value " << QString::number(v, 'g', 17).toStdString() << " call " << i << ": got " << got[i]
                              << ", exact " << want[i];
    }
    EXPECT_EQ(rows, values.size());
    EXPECT_EQ(mismatches, 0);
}

TEST_P(MoneySql, SumsOfFloatingTermsAreSumsOfTheRoundedTerms)
{
    // A thousand times 0.1 is 100 exactly, not 99.9999999999986; a thousand
    // times 0.00005 is a thousand rounded terms of 0.0001, not 0.05 rounded
    // once at the end.
    const struct
    {
        double term;
        const char* sum;
    } groups[] = {{0.1, "100"}, {0.00005, "0.1"}, {-0.00005, "-0.1"}, {1.00005, "1000.1"}, {0.29 * 3, "870"}};
    {
        Transaction tx(db());
        for (int g = 0; g < int(std::size(groups)); ++g)
            for (int i = 0; i < 1000; ++i)
                db().exec(QStringLiteral("INSERT INTO M (ID, GRP, MENGE) VALUES (?, ?, ?)"), {++m_id, g, groups[g].term});
        tx.commit();
    }
    const Dialect& d = db().dialect();
    Rows r = db().select(QStringLiteral("SELECT GRP, %1 FROM M GROUP BY GRP ORDER BY GRP").arg(d.sumMoney(QStringLiteral("MENGE"))));
    for (const auto& g : groups) {
        ASSERT_TRUE(r.next());
        EXPECT_EQ(Currency::fromVariant(r.value(1)), c(g.sum)) << "term " << g.term;
    }
}

TEST_P(MoneySql, TheUsualCallsPlanWithoutAFunctionCallOnPostgreSQL)
{
    // The planner inlines the function and folds its constant arguments: an
    // amount re-rounded to its places and a sum in ten-thousandths are built-in
    // casts, a half to even one call of the exact computation, and a sum over
    // such a term still inlines. Anything that stops the inlining (a STRICT,
    // a volatile part, a term that counts as expensive) makes every row call
    // the SQL function again.
    if (!isPostgres())
        GTEST_SKIP() << "SQLite calls its C++ function";
    const Dialect& d = db().dialect();
    for (const QString& expr :
         {d.roundMoney(QStringLiteral("BETRAG")), d.sumMoney(QStringLiteral("BETRAG * MENGE")), d.roundCent(QStringLiteral("MENGE")),
          d.sumMoney(QStringLiteral("CASE WHEN GRP = 1 THEN _KH_ROUND_RATIO(CAST(MENGE AS NUMERIC), 1, 1, 4, 1)"
                                    " ELSE _KH_ROUND_RATIO(CAST(BETRAG AS NUMERIC), CAST(MENGE AS NUMERIC), 1, 4, 1) END")),
          d.avgMoney(QStringLiteral("BETRAG"))}) {
        QString plan;
        Rows r = db().select(QStringLiteral("EXPLAIN VERBOSE SELECT %1 FROM M").arg(expr));
        while (r.next())
            plan += r.value(0).toString() + u'\n';
        EXPECT_FALSE(plan.contains(QLatin1String("_kh_round_ratio("), Qt::CaseInsensitive)) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("_kh_money_"), Qt::CaseInsensitive)) << plan.toStdString();
    }
    // An amount of a four-place column to four places, halves to even (a
    // home-currency amount of the monthly views), needs no rounding: the
    // exact computation stays in the plan only for the value that has more
    // places, and a sum over the amount adds four-place numerics.
    Rows r = db().select(QStringLiteral("EXPLAIN VERBOSE SELECT %1 FROM M")
                             .arg(d.sumMoney(QStringLiteral("_KH_ROUND_RATIO(CAST(BETRAG AS NUMERIC), 1, 1, 4, 1)"))));
    QString plan;
    while (r.next())
        plan += r.value(0).toString() + u'\n';
    EXPECT_TRUE(plan.contains(QLatin1String("scale("), Qt::CaseInsensitive)) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QLatin1String("_kh_round_ratio("), Qt::CaseInsensitive)) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QLatin1String("* '10000'"), Qt::CaseInsensitive)) << plan.toStdString();
}

TEST_P(MoneySql, AnOlderFunctionBodyIsReplacedWhenProgramsConnectAtOnce)
{
    if (!isPostgres())
        GTEST_SKIP() << "SQLite registers the function with each connection";
    // An older release's body (a PL/pgSQL function; this one answers 42 so
    // that it shows if it stays).
    db().execScript(QStringLiteral(
        "CREATE OR REPLACE FUNCTION _kh_round_ratio(a numeric, m numeric, d numeric, places integer, half_even integer)"
        " RETURNS numeric LANGUAGE plpgsql IMMUTABLE STRICT AS $f$ BEGIN RETURN 42; END $f$"));
    // The release before had no parts of the money sum.
    db().execScript(QStringLiteral("DROP FUNCTION _kh_money_term(numeric); DROP FUNCTION _kh_money_total(numeric);"
                                   " DROP FUNCTION _kh_money_avg(numeric, numeric)"));
    ASSERT_EQ(db().selectValue(QStringLiteral("SELECT _KH_ROUND_RATIO(1.5, 1, 1, 4, 0)")).toString(), QStringLiteral("42"));
    const auto results = test::runChildTests(QStringLiteral("Engines/MoneySql.DISABLED_ConnectAndRound/PostgreSQL"), 4,
                                             test::childDbSettings(dbParams()));
    ASSERT_EQ(results.size(), 4u);
    for (const auto& child : results) {
        EXPECT_EQ(child.exitCode, 0) << child.output.constData();
        EXPECT_TRUE(child.output.contains("ROUNDED 1.5000")) << child.output.constData();
        EXPECT_TRUE(child.output.contains("SUMMED 1.5001")) << child.output.constData();
    }
    EXPECT_EQ(Currency::fromVariant(db().selectValue(QStringLiteral("SELECT _KH_ROUND_RATIO(1.23456, 1, 1, 4, 0)"))),
              c("1.2346"));
    amounts({c("1.25"), c("-0.0001")});
    EXPECT_EQ(money(QStringLiteral("SELECT %1 FROM M").arg(db().dialect().sumMoney(QStringLiteral("BETRAG")))), c("1.2499"));
    // A connection that finds the current body leaves it as it is.
    const QVariant before = db().selectValue(QStringLiteral("SELECT xmin::text FROM pg_proc WHERE proname = '_kh_round_ratio'"));
    auto again = openSecondConnection();
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT xmin::text FROM pg_proc WHERE proname = '_kh_round_ratio'")), before);
}

TEST_P(MoneySql, DISABLED_ConnectAndRound)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    Connection conn;
    conn.open(test::childDbParams());
    std::printf("ROUNDED %s\n", Currency::fromVariant(conn.selectValue(QStringLiteral("SELECT _KH_ROUND_RATIO(1.5, 1, 1, 4, 0)"))).toPlainString().toUtf8().constData());
    const QString sum = conn.dialect().sumMoney(QStringLiteral("X.V"));
    std::printf("SUMMED %s\n", Currency::fromVariant(conn.selectValue(QStringLiteral("SELECT %1 FROM (SELECT 1.5 AS V UNION ALL SELECT 0.00005) X").arg(sum)))
                                    .toPlainString().toUtf8().constData());
    std::fflush(stdout);
}

KH_INSTANTIATE_DB_TEST(MoneySql);

} // namespace
