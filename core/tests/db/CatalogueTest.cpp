// Catalogue and type map: the structure file's type names survive a round
// trip through each engine's catalogue; dialect pieces give the same answers.

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Progress.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <atomic>
#include <thread>

using namespace kh::db;

namespace {

// The TEST_P bodies run once for each engine set up by the macro at the end; engine() tells which
// one is in use.
class CatalogueTest : public kh::test::DbEngineTest {};

TEST_P(CatalogueTest, EveryTypeNameComesBackWithItsCodeLengthAndDecimals)
{
    // type, size and dec go into TypeMap::columnType; code, len and decs are what the catalogue
    // must report. The two sides may differ: STRING, CURRENCY and DATETIME return the codes of
    // CHAR, MONEY and TIMESTAMP, and the 2 decimals given for DOUBLE come back as 0.
    struct Col { const char* name; const char* type; int size; int dec; int code; int len; int decs; };
    const Col cols[] = {
        {"F_LOG", "LOGICAL", 0, 0, 1, 0, 0},      {"F_NUM", "NUMERIC", 10, 2, 2, 10, 2},
        {"F_DAT", "DATE", 0, 0, 3, 0, 0},         {"F_CHR", "CHAR", 20, 0, 4, 20, 0},
        {"F_CIC", "CICHAR", 8, 0, 20, 8, 0},      {"F_MEM", "MEMO", 0, 0, 5, 0, 0},
        {"F_BLB", "BLOB", 0, 0, 6, 0, 0},         {"F_VCH", "VARCHAR", 0, 0, 8, 0, 0},
        {"F_CDT", "COMPACTDATE", 0, 0, 9, 0, 0},  {"F_DBL", "DOUBLE", 0, 2, 10, 0, 0},
        {"F_INT", "INTEGER", 0, 0, 11, 0, 0},     {"F_SHT", "SHORT", 0, 0, 12, 0, 0},
        {"F_TIM", "TIME", 0, 0, 13, 0, 0},        {"F_TST", "TIMESTAMP", 0, 0, 14, 0, 0},
        {"F_AUT", "AUTOINC", 0, 0, 15, 0, 0},     {"F_CUD", "CURDOUBLE", 0, 0, 17, 0, 0},
        {"F_MON", "MONEY", 0, 0, 18, 0, 0},       {"F_ROW", "ROWVERSION", 0, 0, 21, 0, 0},
        {"F_MOD", "MODTIME", 0, 0, 22, 0, 0},     {"F_STR", "STRING", 12, 0, 4, 12, 0},
        {"F_CUR", "CURRENCY", 0, 0, 18, 0, 0},    {"F_DTT", "DATETIME", 0, 0, 14, 0, 0},
    };
    QStringList defs;
    for (const Col& c : cols) defs << QString("%1 %2").arg(c.name, TypeMap::columnType(engine(), c.type, c.size, c.dec));
    db().exec("CREATE TABLE ALLE (" + defs.join(", ") + ")");
    const auto info = db().catalogue().columns("ALLE");
    // Must stop the test on a mismatch: the loop runs over info and uses the same index for cols,
    // so a surplus column would read past the array. It also relies on columns being listed in the
    // order they were created.
    ASSERT_EQ(info.size(), std::size(cols));
    for (size_t i = 0; i < info.size(); ++i) {
        // PostgreSQL folds unquoted names to lower case, hence the upper-casing before the
        // comparison.
        EXPECT_EQ(info[i].name.toUpper(), cols[i].name);
        EXPECT_EQ(info[i].typeCode, cols[i].code) << cols[i].type;
        EXPECT_EQ(info[i].length, cols[i].len) << cols[i].type;
        EXPECT_EQ(info[i].decimals, cols[i].decs) << cols[i].type;
    }
    EXPECT_TRUE(db().catalogue().tables().contains("ALLE", Qt::CaseInsensitive));
    EXPECT_FALSE(db().catalogue().tables().contains("DD_PROPERTIES", Qt::CaseInsensitive));
}

TEST_P(CatalogueTest, IndexesDefaultsAndAutoIncrement)
{
    db().exec(QString("CREATE TABLE KUNDEN (KD_ID %1, KD_NUMMER INTEGER, KD_LAND %2 DEFAULT 'D', KD_RABATT %3 DEFAULT 0)")
                  .arg(TypeMap::columnType(engine(), "AUTOINC"), TypeMap::columnType(engine(), "CHAR", 3),
                       TypeMap::columnType(engine(), "MONEY")));
    const Dialect& d = db().dialect();
    // Index names must be unique across tables in SQLite and within a schema in PostgreSQL, so a
    // second table could not have its own "PRIMARY". The dialect builds the physical name from
    // table and index, and the catalogue gives the short one back.
    db().exec(QString("CREATE UNIQUE INDEX %1 ON KUNDEN (KD_NUMMER)").arg(d.physicalIndexName("KUNDEN", "PRIMARY")));
    db().exec(QString("CREATE INDEX %1 ON KUNDEN (KD_LAND, KD_NUMMER)").arg(d.physicalIndexName("KUNDEN", "IND_LAND")));
    const auto idx = db().catalogue().indexes("KUNDEN");
    ASSERT_EQ(idx.size(), 2u);
    // IND_LAND comes first although it was created second, and its columns keep the order of the
    // index, not that of the table.
    EXPECT_EQ(idx[0].name, "IND_LAND");
    EXPECT_EQ(idx[0].columns, QStringList({"KD_LAND", "KD_NUMMER"}));
    EXPECT_FALSE(idx[0].unique);
    EXPECT_EQ(idx[1].name, "PRIMARY");
    EXPECT_TRUE(idx[1].unique);
    const auto land = db().catalogue().column("KUNDEN", "kd_land");
    ASSERT_TRUE(land.has_value());
    // The default is reported as the plain value, without the quotes it had in the SQL text.
    EXPECT_EQ(land->defaultValue, "D");
    EXPECT_TRUE(db().catalogue().column("KUNDEN", "KD_ID")->autoIncrement);
    db().exec(d.dropIndex("KUNDEN", "IND_LAND"));
    EXPECT_EQ(db().catalogue().indexes("KUNDEN").size(), 1u);
}

TEST_P(CatalogueTest, DialectPiecesAgreeOnBothEngines)
{
    const Dialect& d = db().dialect();
    struct Case { QString expr; QVariant expected; };
    // 3 January 2021 is a Sunday and still belongs to week 53 of 2020, so the week cannot be
    // worked out from the day of the year alone. Positions count from 1 on both engines: "lo"
    // starts at 4 in "Hallo".
    const Case cases[] = {
        {d.year(d.dateLiteral(QDate(2024, 12, 30))), 2024},
        {d.month(d.dateLiteral(QDate(2024, 12, 30))), 12},
        {d.quarter(d.dateLiteral(QDate(2024, 8, 1))), 3},
        {d.isoWeek(d.dateLiteral(QDate(2024, 12, 30))), 1},   // ISO week 1 of 2025
        {d.isoWeek(d.dateLiteral(QDate(2021, 1, 3))), 53},
        {d.position("'lo'", "'Hallo'"), 4},
        {d.substring("'Kistenhof'", "1", "5"), "Kiste"},
        {d.concat({"'A'", "'B'"}), "AB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db().selectValue("SELECT " + c.expr).toString(), c.expected.toString()) << c.expr.toStdString();
    // SQLite's own LIKE ignores case for ASCII letters only, so Ä against ä shows whether the
    // dialect handles the rest.
    EXPECT_TRUE(db().selectValue("SELECT CASE WHEN " + d.likeInsensitive("'Äpfel'", "?") + " THEN 1 ELSE 0 END", {"äp%"}).toInt());
    // Names cannot be bound as parameters like values, so a text that is more than a name must be
    // refused before it gets into a statement.
    EXPECT_THROW(Dialect::identifier("KUNDEN; DROP TABLE X"), DbError);
}

TEST_P(CatalogueTest, ProgressCallbackCancelsAStatementAndTheConnectionStaysUsable)
{
    int reports = 0;
    // The first callback counts the reports; the second asks for the stop once two have arrived,
    // so the statement has demonstrably been running by then.
    Progress::setCallbacks([&](int) { ++reports; }, [&] { return reports >= 2; });
    // Both statements run far longer than two reports take: one counts 200 million generated rows,
    // the other sleeps for 20 seconds.
    const QString slow = engine() == Engine::SQLite
        ? "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 200000000) SELECT COUNT(*) FROM N"
        : "SELECT pg_sleep(20)";
    try {
        db().selectValue(slow);
        ADD_FAILURE() << "not cancelled";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::Cancelled);
    }
    // Has to come before the next statement: reports is already 2, so the callback would cancel
    // SELECT 1 + 1 as well. The callbacks also refer to a local variable that ends with this test.
    Progress::clearCallbacks();
    EXPECT_GE(reports, 2);
    EXPECT_EQ(db().selectValue("SELECT 1 + 1").toInt(), 2);
}

TEST_P(CatalogueTest, ProgressCallbacksBelongToTheThreadThatSetThem)
{
    // A worker with its own connection cancels its statement; the callbacks
    // of this thread neither hear of it nor stop this thread's statements.
    int mine = 0;
    // This callback asks for a stop at once, so if it reached the worker, the worker's statement
    // would be cancelled through it and mine would not stay 0.
    Progress::setCallbacks([&](int) { ++mine; }, [] { return true; });
    std::atomic<int> workerReports{0};
    std::atomic<int> workerCode{0};
    // Starts as true so that the check below fails unless the worker has really looked and found
    // no callbacks.
    std::atomic<bool> workerSawMine{true};
    std::thread worker([&] {
        workerSawMine = Progress::active();
        auto conn = openSecondConnection();
        Progress::setCallbacks([&](int) { ++workerReports; }, [&] { return workerReports >= 2; });
        try {
            conn->selectValue(engine() == Engine::SQLite
                                  ? "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 200000000) "
                                    "SELECT COUNT(*) FROM N"
                                  : "SELECT pg_sleep(20)");
        } catch (const DbError& e) {
            workerCode = e.code();
        }
        // Clears the worker's callbacks only; those of the main thread must still be active after
        // the join.
        Progress::clearCallbacks();
    });
    // The results are read after the join, and the lambda's references stay valid because the
    // worker has ended by then.
    worker.join();
    EXPECT_FALSE(workerSawMine.load());
    EXPECT_EQ(workerCode.load(), ErrorCode::Cancelled);
    EXPECT_GE(workerReports.load(), 2);
    EXPECT_EQ(mine, 0);
    EXPECT_TRUE(Progress::active());
    // Left in place, these callbacks would cancel later statements on this thread and refer to a
    // variable that no longer exists.
    Progress::clearCallbacks();
}

KH_INSTANTIATE_DB_TEST(CatalogueTest);

} // namespace
