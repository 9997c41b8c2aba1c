// The server engine's binary values, written here byte by byte from their
// layouts (network byte order; numeric: digit count, weight, sign, display
// scale, then base-10000 digits; dates in days and times in microseconds since
// 2000-01-01; ctid as a 32-bit block and a 16-bit offset), must read as the
// same values their text gives. A table and a query read in binary and the
// same rows read as text must agree on every type the structure file knows.

#include "core/db/PgBinary.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>

using namespace kh::db;
using kh::db::detail::Cell;
using kh::db::detail::RowStore;
namespace pgbinary = kh::db::detail::pgbinary;

namespace {

QByteArray be16(quint16 v) { QByteArray b(2, '\0'); qToBigEndian(v, b.data()); return b; }
QByteArray be32(quint32 v) { QByteArray b(4, '\0'); qToBigEndian(v, b.data()); return b; }
QByteArray be64(quint64 v) { QByteArray b(8, '\0'); qToBigEndian(v, b.data()); return b; }

QByteArray numeric(qint16 weight, quint16 sign, quint16 dscale, std::initializer_list<quint16> digits)
{
    QByteArray b = be16(quint16(digits.size())) + be16(quint16(weight)) + be16(sign) + be16(dscale);
    for (quint16 d : digits) b += be16(d);
    return b;
}

constexpr quint16 Pos = 0x0000, Neg = 0x4000, NaN = 0xC000;

TEST(PgBinary, NumericReadsAsMoneyAndText)
{
    const struct { QByteArray bytes; qint64 raw; const char* text; } cases[] = {
        {numeric(0, Pos, 4, {12, 3456}), 123456, "12.3456"},
        {numeric(-1, Neg, 1, {5000}), -5000, "-0.5000"},
        {numeric(1, Pos, 0, {1}), 100000000, "10000"},                          // trailing zero groups are not sent
        {numeric(2, Pos, 4, {12, 3456, 7890, 1234}), 12345678901234, "1234567890.1234"},
        {numeric(-2, Pos, 5, {5000}), 1, "0.00005000"},                        // fifth decimal rounds up
        {numeric(-2, Neg, 5, {5000}), -1, "-0.00005000"},                      // away from zero
        {numeric(-2, Pos, 8, {4999, 9999}), 0, "0.000049999999"},
        {numeric(0, Pos, 5, {7, 1, 5000}), 70002, "7.00015000"},
        {numeric(0, Pos, 0, {}), 0, "0"},
        {numeric(0, NaN, 0, {}), 0, "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pgbinary::numericMoney(c.bytes.constData(), int(c.bytes.size())).raw(), c.raw);
        EXPECT_EQ(pgbinary::numericText(c.bytes.constData(), int(c.bytes.size())), QByteArray(c.text));
    }
    // cut short: no number rather than reading past the value
    const QByteArray shortValue = numeric(0, Pos, 0, {1, 2}).left(10);
    EXPECT_EQ(pgbinary::numericMoney(shortValue.constData(), int(shortValue.size())).raw(), 0);
}

TEST(PgBinary, ValuesOfEachTypeReadAsTheirText)
{
    enum : unsigned { Bool = 16, Bytea = 17, Int8 = 20, Int2 = 21, Int4 = 23, Oid = 26, Tid = 27, Xid = 28, Float8 = 701,
                      Bpchar = 1042, Varchar = 1043, Date = 1082, Time = 1083, Timestamp = 1114, Numeric = 1700 };
    const qint64 day = 86400LL * 1000000;
    const struct { unsigned oid; FieldType type; QByteArray bytes; QVariant want; } cases[] = {
        {Bool, FieldType::Boolean, QByteArray(1, '\1'), true},
        {Bool, FieldType::Boolean, QByteArray(1, '\0'), false},
        {Int2, FieldType::Integer, be16(quint16(-2)), qint64(-2)},
        {Int4, FieldType::Integer, be32(quint32(-70000)), qint64(-70000)},
        {Int8, FieldType::Integer, be64(quint64(-5000000000LL)), qint64(-5000000000LL)},
        {Oid, FieldType::Integer, be32(4000000000u), qint64(4000000000LL)},
        {Float8, FieldType::Float, be64(0x3FF8000000000000ull), 1.5},
        {Date, FieldType::Date, be32(0), QDate(2000, 1, 1)},
        {Date, FieldType::Date, be32(quint32(-1)), QDate(1999, 12, 31)},
        {Date, FieldType::Date, be32(0x7FFFFFFF), QVariant()},                 // infinity
        {Date, FieldType::Date, be32(quint32(-730120)), QVariant()},           // 1 BC
        {Date, FieldType::Date, be32(quint32(-730119)), QDate(1, 1, 1)},       // the first day and the last
        {Date, FieldType::Date, be32(2921939), QDate(9999, 12, 31)},
        {Date, FieldType::Date, be32(2921940), QVariant()},                   // 10000-01-01
        {Time, FieldType::Time, be64(45296789999ull), QTime(12, 34, 56, 789)},  // microseconds cut to milliseconds
        {Timestamp, FieldType::DateTime, be64(quint64(-1)), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))},
        {Timestamp, FieldType::DateTime, be64(quint64(8 * day + 3600000000LL)), QDateTime(QDate(2000, 1, 9), QTime(1, 0))},
        {Tid, FieldType::String, be32(70000) + be16(3), QStringLiteral("(70000,3)")},
        {Xid, FieldType::String, be32(4294967295u), QStringLiteral("4294967295")},
        {Bpchar, FieldType::String, QByteArray("ab  "), QStringLiteral("ab")},
        {Varchar, FieldType::String, QByteArray("ab  "), QStringLiteral("ab  ")},
        {Varchar, FieldType::String, QByteArray(), QString("")},
        {Bytea, FieldType::Blob, QByteArray("a\0b", 3), QByteArray("a\0b", 3)},
        {Bpchar, FieldType::String, QByteArray("    "), QString("")},
        {Varchar, FieldType::String, QByteArray(300, 'x') + "\xc3\xa4", QString(300, 'x') + QChar(0x00e4)},
        {Int8, FieldType::Integer, be64(0x8000000000000000ull), qint64(std::numeric_limits<qint64>::min())},
        // a numeric column with four decimals reads as money, one with more as a float
        {Numeric, FieldType::Currency, numeric(2, Neg, 4, {12, 3456, 7890, 1234}), QVariant::fromValue(kh::Currency::fromRaw(-12345678901234))},
        {Numeric, FieldType::Float, numeric(0, Neg, 6, {1, 2345, 6000}), -1.23456},
        {Numeric, FieldType::Float, numeric(4, Pos, 0, {1, 0, 0, 0, 1}), 10000000000000001.0},   // the nearest double
    };
    RowStore store;
    store.reset(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.oid) + " " + c.want.toString().toStdString());
        Cell* cell = store.appendRow();
        pgbinary::decode(store, *cell, pgbinary::reading(c.oid, c.type), c.bytes.constData(), int(c.bytes.size()));
        const QVariant got = store.value(*cell);
        EXPECT_EQ(got.isNull(), c.want.isNull());
        if (!c.want.isNull()) {
            EXPECT_EQ(got, c.want);
        }
    }
}

class TableReadTest : public kh::test::DbEngineTest
{
};

TEST_P(TableReadTest, TableAndQueryRowsEqualTheirTextForEveryType)
{
    // the rows of a table and of a query come in the engine's binary form
    // where it has one, those of a plain select as text: all must give the
    // same values
    const Engine e = engine();
    db().exec(QString("CREATE TABLE ALLE (NR %1, L %2, N %3, D %4, C %5, M %6, B %7, DB %8, S %9, T %10, TS %11, CUR %12, "
                      "MO %13, CI %14, VC %15, RV %16)")
                  .arg(TypeMap::columnType(e, "INTEGER"), TypeMap::columnType(e, "LOGICAL"), TypeMap::columnType(e, "NUMERIC", 12),
                       TypeMap::columnType(e, "DATE"), TypeMap::columnType(e, "CHAR", 10), TypeMap::columnType(e, "MEMO"),
                       TypeMap::columnType(e, "BLOB"), TypeMap::columnType(e, "DOUBLE"), TypeMap::columnType(e, "SHORT"))
                  .arg(TypeMap::columnType(e, "TIME"), TypeMap::columnType(e, "TIMESTAMP"), TypeMap::columnType(e, "CURDOUBLE"),
                       TypeMap::columnType(e, "MONEY"), TypeMap::columnType(e, "CICHAR", 6), TypeMap::columnType(e, "VARCHAR"),
                       TypeMap::columnType(e, "ROWVERSION")));
    const QString insert = "INSERT INTO ALLE (NR, L, N, D, C, M, B, DB, S, T, TS, CUR, MO, CI, VC, RV) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    db().exec(insert, {1, true, QVariant::fromValue(kh::Currency::fromRaw(-12345)), QDate(1999, 12, 31), "Äpfel", "lang\ntext",
                       QByteArray("\0\1\2", 3), 0.1, -3, QTime(23, 59, 58, 120), QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1)),
                       QVariant::fromValue(kh::Currency::fromRaw(99999999)), QVariant::fromValue(kh::Currency::fromRaw(12345678901234)),
                       "ab", "varchar", 7});
    db().exec(insert, {2, false, QVariant::fromValue(kh::Currency()), QDate(2024, 2, 29), "", "", QByteArray(), -1e300, 0,
                       QTime(0, 0), QDateTime(QDate(2100, 6, 30), QTime(12, 0)), QVariant::fromValue(kh::Currency::fromRaw(-1)),
                       QVariant::fromValue(kh::Currency::fromRaw(5)), "", "", 0});
    db().exec("INSERT INTO ALLE (NR) VALUES (3)");
    Table t(db(), "ALLE");
    t.setIndexFieldNames("NR");
    t.Open();
    Query q(db(), "SELECT * FROM ALLE ORDER BY NR");
    q.Open();
    // a column without a binary reading (float4 on the server engine) sends
    // the whole row as text into the same cells
    Query asText(db(), "SELECT A.*, CAST(A.NR AS REAL) AS R4 FROM ALLE A ORDER BY A.NR");
    asText.Open();
    ASSERT_EQ(t.RecordCount(), 3);
    ASSERT_EQ(q.RecordCount(), 3);
    ASSERT_EQ(asText.RecordCount(), 3);
    ASSERT_EQ(t.fieldCount(), q.fieldCount());
    ASSERT_EQ(t.fieldCount() + 1, asText.fieldCount());
    Rows text = db().select("SELECT * FROM ALLE ORDER BY NR");
    ASSERT_EQ(text.columnCount(), t.fieldCount());
    for (int r = 0; r < 3; ++r) {
        ASSERT_TRUE(text.next());
        for (int f = 0; f < t.fieldCount(); ++f) {
            SCOPED_TRACE(QString("row %1 field %2").arg(r).arg(t.fields(f).name()).toStdString());
            const QVariant a = t.valueAt(r, f), b = q.valueAt(r, f), d = asText.valueAt(r, f), c = text.value(f);
            EXPECT_EQ(a.isNull(), c.isNull());
            EXPECT_EQ(b.isNull(), c.isNull());
            EXPECT_EQ(d.isNull(), c.isNull());
            EXPECT_EQ(displayString(a), displayString(c));
            EXPECT_EQ(displayString(b), displayString(c));
            EXPECT_EQ(displayString(d), displayString(c));
        }
    }
    EXPECT_FALSE(text.next());
}

TEST_P(TableReadTest, FirstOpenOfAStatementReportsItsErrorAndLeavesTheConnectionUsable)
{
    // The rows of a dataset: their statement is prepared and asked whether
    // its rows can come in binary on its first open, inside the transaction
    // if one is open; a failure of either comes through as the engine words
    // it, and the connection goes on.
    db().exec(QString("CREATE TABLE KISTE (NR %1, NAME %2)")
                  .arg(TypeMap::columnType(engine(), "INTEGER"), TypeMap::columnType(engine(), "CHAR", 10)));
    db().exec("INSERT INTO KISTE (NR, NAME) VALUES (1, 'eins')");
    const auto expectFailure = [&](const QString& sql) {
        Query bad(db(), sql);
        try {
            bad.Open();
            ADD_FAILURE() << "opened: " << sql.toStdString();
        } catch (const DbError& e) {
            EXPECT_TRUE(e.engineText().contains("NICHTDA", Qt::CaseInsensitive)) << e.engineText().toStdString();
        }
    };
    expectFailure("SELECT NICHTDA FROM KISTE");
    {
        Transaction tx(db());
        expectFailure("SELECT NR, NICHTDA FROM KISTE");   // the first statement of the transaction
        tx.rollback();
    }
    {
        Transaction tx(db());
        db().exec("INSERT INTO KISTE (NR, NAME) VALUES (2, 'zwei')");
        Query inside(db(), "SELECT NR, NAME FROM KISTE ORDER BY NR");
        inside.Open();
        EXPECT_EQ(inside.RecordCount(), 2);   // it sees the transaction's row
        inside.Close();
        tx.rollback();
    }
    Query after(db(), "SELECT NAME, NR FROM KISTE ORDER BY NR");
    after.Open();
    ASSERT_EQ(after.RecordCount(), 1);
    EXPECT_EQ(after.FieldByName("NAME").asString(), QString("eins"));
    expectFailure("SELECT NICHTDA FROM KISTE");   // failed before: prepared anew, fails again
}

TEST_P(TableReadTest, AStatementPlannedForEachRunReadsWhatAReusedOneReads)
{
    // A list selected by ranges is planned for each run's values: it reads
    // the same rows as the statement planned once, run after run (past the
    // runs after which the server engine would settle on one plan), inside a
    // transaction, and after another program rebuilt its table with a column
    // that has no binary reading.
    db().exec(QString("CREATE TABLE KISTE (NR %1, NAME %2)")
                  .arg(TypeMap::columnType(engine(), "INTEGER"), TypeMap::columnType(engine(), "CHAR", 10)));
    for (int i = 1; i <= 30; ++i) db().exec("INSERT INTO KISTE (NR, NAME) VALUES (?, ?)", {i, QString("k%1").arg(i)});
    const QString sql = "SELECT NR, NAME FROM KISTE WHERE NR BETWEEN :VON AND :BIS ORDER BY NR";
    Query perRun(db(), sql), reused(db(), sql + ", NAME");
    perRun.setPlanning(Planning::PerRun);
    const auto rows = [](Query& q, const QVariant& von, const QVariant& bis) {
        q.Close();
        q.setParam("VON", von);
        q.setParam("BIS", bis);
        q.Open();
        QStringList r;
        for (q.First(); !q.Eof(); q.Next()) r << q.FieldByName("NR").asString() + '=' + q.FieldByName("NAME").asString().trimmed();
        return r;
    };
    const std::vector<std::pair<int, int>> ranges{{1, 30}, {5, 7}, {0, 99999999}, {30, 1}, {12, 12}, {-5, 3},
                                                  {1, 30}, {29, 40}, {0, 99999999}, {7, 7}};
    for (const auto& [von, bis] : ranges) {
        SCOPED_TRACE(QString("%1..%2").arg(von).arg(bis).toStdString());
        const QStringList a = rows(perRun, von, bis);
        EXPECT_EQ(a, rows(reused, von, bis));
        EXPECT_EQ(a.size(), std::max(0, std::min(bis, 30) - std::max(von, 1) + 1));
    }
    EXPECT_TRUE(rows(perRun, QVariant(), 30).isEmpty());   // a null bound matches nothing
    if (engine() == Engine::PostgreSQL) {
        // no plan of the statement kept for the description is ever run,
        // while the other one's plans are reused by name
        Rows plans = db().select("SELECT statement, generic_plans + custom_plans FROM pg_prepared_statements "
                                 "WHERE statement LIKE 'SELECT NR, NAME FROM KISTE%' ORDER BY statement");
        ASSERT_TRUE(plans.next());
        EXPECT_FALSE(plans.value(0).toString().endsWith("NAME"));
        EXPECT_EQ(plans.value(1).toInt(), 0);
        ASSERT_TRUE(plans.next());
        EXPECT_TRUE(plans.value(0).toString().endsWith("NAME"));
        EXPECT_EQ(plans.value(1).toInt(), int(ranges.size()));
        EXPECT_FALSE(plans.next());
    }
    {
        Transaction tx(db());
        db().exec("INSERT INTO KISTE (NR, NAME) VALUES (31, 'neu')");
        EXPECT_EQ(rows(perRun, 30, 31), QStringList({"30=k30", "31=neu"}));   // its own transaction's row
        tx.rollback();
    }
    EXPECT_EQ(rows(perRun, 30, 31), QStringList({"30=k30"}));

    std::unique_ptr<Connection> other = openSecondConnection();
    other->exec("DROP TABLE KISTE");
    other->exec(QString("CREATE TABLE KISTE (NR %1, NAME %2)").arg(TypeMap::columnType(engine(), "INTEGER"), "REAL"));
    other->exec("INSERT INTO KISTE (NR, NAME) VALUES (3, 2.5)");
    rows(perRun, 1, 30);
    ASSERT_EQ(perRun.RecordCount(), 1);
    EXPECT_EQ(perRun.FieldByName("NR").asInteger(), 3);
    EXPECT_DOUBLE_EQ(perRun.FieldByName("NAME").asFloat(), 2.5);
}

KH_INSTANTIATE_DB_TEST(TableReadTest);

} // namespace
