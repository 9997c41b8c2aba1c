// After an insert or an update the record holds what is stored, column for
// column, whether the layer read the row back or knew its values already:
// a fresh read of the row gives the same values, defaults and numbering
// filled in by the engine included.

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <QDateTime>

using namespace kh::db;

namespace {

class WrittenRowTest : public kh::test::DbEngineTest
{
protected:
    QString type(const char* name, int size = 0) { return TypeMap::columnType(engine(), name, size); }
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().exec(QString("CREATE TABLE W (W_ID %1, W_TEXT %2, W_MEMO %3, W_INT %4, W_FLOAT %5, W_MONEY %6, W_FLAG %7, "
                          "W_DATE %8, W_STAMP %9, W_TIME %10, W_FIXED %11, W_DEFAULT %2 DEFAULT 'vorgabe')")
                      .arg(type("AUTOINC"), type("CHAR", 20), type("MEMO"), type("INTEGER"), type("DOUBLE"),
                           type("MONEY"), type("LOGICAL"), type("DATE"), type("TIMESTAMP"), type("TIME"),
                           type("CICHAR", 4)));
    }
    // Every field of the current record against the same row read afresh.
    void expectStored(Table& w, const char* table = "W", const char* id = "W_ID")
    {
        Table fresh(db(), table);
        fresh.Open();
        ASSERT_TRUE(fresh.Locate(id, w.FieldByName(id).value()));
        for (int i = 0; i < w.fieldCount(); ++i) {
            const Field& f = w.fields(i);
            EXPECT_EQ(f.value(), fresh.FieldByName(f.name()).value()) << f.name().toStdString();
        }
    }
};

TEST_P(WrittenRowTest, TheRecordHoldsWhatIsStoredAfterInsertAndUpdate)
{
    Table w(db(), "W");
    w.Open();
    w.Append();
    w.FieldByName("W_TEXT").setValue("Äpfel");
    w.FieldByName("W_MEMO").setValue("1e5");
    w.FieldByName("W_INT").setValue(42);
    w.FieldByName("W_FLOAT").setValue(0.1 + 0.2);
    w.FieldByName("W_MONEY").setAsCurrency(kh::Currency::fromRaw(123456));
    w.FieldByName("W_FLAG").setValue(true);
    w.FieldByName("W_DATE").setValue(QDate(2024, 2, 29));
    w.FieldByName("W_STAMP").setValue(QDateTime(QDate(2024, 3, 15), QTime(10, 11, 12, 345)));
    w.FieldByName("W_TIME").setValue(QTime(23, 59, 58, 7));
    w.FieldByName("W_FIXED").setValue("ab");
    w.Post();
    EXPECT_FALSE(w.FieldByName("W_ID").isNull());
    EXPECT_EQ(w.FieldByName("W_DEFAULT").asString().trimmed(), "vorgabe");
    expectStored(w);

    w.Edit();
    w.FieldByName("W_TEXT").setValue("Birnen");
    w.FieldByName("W_FLOAT").setValue(1.0 / 3);
    w.FieldByName("W_STAMP").setValue(QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 999)));
    w.FieldByName("W_FIXED").setValue("c");
    w.FieldByName("W_DEFAULT").setValue(QVariant());
    w.Post();
    expectStored(w);

    // a second row with only the default and the numbering left to the engine
    w.Append();
    w.Post();
    expectStored(w);
}

// An update of date-time and time columns alone: the record holds them as a
// fresh read gives them, time zone, UTC or offset, and milliseconds included.
TEST_P(WrittenRowTest, DateTimesAndTimesUpdatedAloneHoldWhatAFreshReadGives)
{
    Table w(db(), "W");
    w.Open();
    w.Append();
    w.FieldByName("W_TEXT").setValue("Zeiten");
    w.Post();
    struct Case
    {
        const char* what;
        QDateTime stamp;
        QTime time;
    };
    const Case cases[] = {
        {"local with milliseconds", QDateTime(QDate(2024, 3, 15), QTime(10, 11, 12, 345)), QTime(23, 59, 58, 7)},
        {"whole seconds", QDateTime(QDate(2024, 3, 15), QTime(10, 11, 12)), QTime(0, 0)},
        {"UTC", QDateTime(QDate(2024, 7, 1), QTime(8, 30, 0, 1), Qt::UTC), QTime(12, 0, 0, 500)},
        {"offset", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, 7200),
         QTime(1, 2, 3, 40)},
        {"first year", QDateTime(QDate(1, 1, 1), QTime(0, 0)), QTime(6, 0)},
        {"last year", QDateTime(QDate(9999, 12, 31), QTime(23, 0, 0, 10)), QTime(18, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Edit();
        w.FieldByName("W_STAMP").setValue(c.stamp);
        w.FieldByName("W_TIME").setValue(c.time);
        w.Post();
        Table fresh(db(), "W");
        fresh.Open();
        ASSERT_TRUE(fresh.Locate("W_ID", w.FieldByName("W_ID").value()));
        const QDateTime held = w.FieldByName("W_STAMP").value().toDateTime();
        const QDateTime read = fresh.FieldByName("W_STAMP").value().toDateTime();
        EXPECT_EQ(held, read);
        EXPECT_EQ(held.date(), read.date());
        EXPECT_EQ(held.time(), read.time());
        EXPECT_EQ(held.timeSpec(), read.timeSpec());
        EXPECT_EQ(held.offsetFromUtc(), read.offsetFromUtc());
        EXPECT_EQ(w.FieldByName("W_TIME").value(), fresh.FieldByName("W_TIME").value());
        expectStored(w);
    }
}

// Columns left out of an insert: those with a default of any kind come back
// filled, those without one as NULL, whichever columns the insert gives.
TEST_P(WrittenRowTest, ColumnsLeftOutComeBackAsTheEngineStoredThem)
{
    const QString stampNow = engine() == Engine::PostgreSQL ? "LOCALTIMESTAMP(0)" : "CURRENT_TIMESTAMP";
    db().exec(QString("CREATE TABLE D (D_ID %1, D_TEXT %2, D_COUNT %3 DEFAULT 7, D_SUM %3 DEFAULT (2 * 3), "
                      "D_STAMP %4 DEFAULT %5, D_NODEFAULT %3, D_NOSTAMP %4, D_NULLDEFAULT %2 DEFAULT NULL)")
                  .arg(type("AUTOINC"), type("CHAR", 10), type("INTEGER"), type("TIMESTAMP"), stampNow));
    struct Case { const char* given; QVariant value; };
    const Case cases[] = {{"D_TEXT", "a"}, {"D_NODEFAULT", 5}, {"D_COUNT", 1}, {nullptr, {}}};
    Table d(db(), "D");
    d.Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "nothing given");
        d.Append();
        if (c.given) d.FieldByName(c.given).setValue(c.value);
        d.Post();
        EXPECT_FALSE(d.FieldByName("D_ID").isNull());
        EXPECT_EQ(d.FieldByName("D_COUNT").asInteger(), c.given == QLatin1String("D_COUNT") ? 1 : 7);
        EXPECT_EQ(d.FieldByName("D_SUM").asInteger(), 6);
        EXPECT_TRUE(d.FieldByName("D_STAMP").value().toDateTime().isValid());
        EXPECT_TRUE(d.FieldByName("D_NOSTAMP").isNull());
        EXPECT_EQ(d.FieldByName("D_NODEFAULT").isNull(), c.given != QLatin1String("D_NODEFAULT"));

        expectStored(d, "D", "D_ID");
    }
}

KH_INSTANTIATE_DB_TEST(WrittenRowTest);

} // namespace
