// A batch books once, all or nothing, when programs race or die: two
// processes booking one batch at once book it once; a booking killed with
// SIGKILL part way through leaves nothing, and the next run books it once.
#include "stock/BatchTables.h"
#include "stock/StockProcedures.h"
#include "stock/tests/StockFixture.h"

#include "documents/DocumentProcedures.h"

#include "core/app/ProcedureCatalog.h"
#include "core/db/DbError.h"
#include "core/db/StoredProc.h"
#include "core/dbmaint/TDMREORG.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace kh;

namespace {

// Each test fills a batch in the parent process, then starts StockBatchChild.DISABLED_Book from
// this same file in separate processes, so that bookings compete or die as real programs do. The
// batch name and kill point travel to the child as settings; its printed line and exit code come
// back. The parent then checks the database itself, comparing summed stock and BELEGPOS rows with
// the number of rows in the batch.
class StockBatchConcurrency : public kh::test::StockDbTest
{
protected:
    QString batchOf(int rows)
    {
        TDMREORG r(&db());
        const QString name =
            createBatch(db(), r, QStringLiteral(KH_SOURCE_DIR "/data"), tempDir(), StockBatchPrefix, QDate(2024, 3, 15));
        // The rows must be committed before a child starts, since it reads them through its own
        // connection.
        kh::db::Transaction tx(db());
        for (int i = 0; i < rows; ++i)
            insertRowInto(name, i);
        tx.commit();
        return name;
    }
    // Every row has quantity 1 and the articles alternate, even i giving B2 and odd i A1. A batch
    // of 400 thus adds 200 to each, and stock() must sum both to equal the row count.
    void insertRowInto(const QString& name, int i)
    {
        db().exec(QStringLiteral("INSERT INTO %1 (BP_KENNZEICHEN, BP_BELEGART, BP_POSART, BP_HAUPTARTIKEL, BP_DATUM, "
                                 "BP_KART_ANZAHL, BP_MENGE, BP_LMENGE, BP_LAGFAKT, BP_LAGER, BP_POSNR) "
                                 "VALUES ('L', 'Z', 'A', ?, '2024-03-15', 1, 1, 1, 1, ?, 0)")
                      .arg(name),
                  {i % 2 ? QStringLiteral("A1") : QStringLiteral("B2"), true});
    }
    // A killAfter of 0 lets the child book to the end.
    QMap<QString, QString> settings(const QString& batch, int killAfter = 0)
    {
        QMap<QString, QString> s = test::childDbSettings(dbParams());
        s.insert(QStringLiteral("BATCH"), batch);
        s.insert(QStringLiteral("KILL_AFTER"), QString::number(killAfter));
        return s;
    }
    double stock() { return article("AR_BESTAND") + article("AR_BESTAND", QStringLiteral("B2")); }
};

TEST_P(StockBatchConcurrency, TwoProcessesBookingOneBatchBookItOnce)
{
    const QString b = batchOf(400);
    const std::vector<test::ChildResult> children =
        test::runChildTests("StockBatchChild.DISABLED_Book", 2, settings(b), 300000);
    int booked = 0;
    for (const test::ChildResult& child : children) {
        // The losing child must also exit with 0: it catches the DbError and prints REFUSED, so a
        // nonzero code means a crash or a failed test.
        ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();
        booked += child.output.contains("BOOKED 400") ? 1 : 0;
    }
    EXPECT_EQ(booked, 1);
    EXPECT_DOUBLE_EQ(stock(), 400);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L'")), 400);
}

TEST_P(StockBatchConcurrency, AKilledBookingLeavesNothingAndTheNextRunBooksOnce)
{
    const int rows = 10000;
    const QString b = batchOf(rows);
    // All runs reuse one batch, so anything a killed run left behind would show in the next
    // checks. The kill point moves from 500 in run 0 to 9050 in run 19, still below the 10000
    // rows.
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        const std::vector<test::ChildResult> killed =
            test::runChildTests("StockBatchChild.DISABLED_Book", 1, settings(b, 500 + run * 450), 300000);
        ASSERT_EQ(killed.size(), 1u);
        // An exit code of 0 would mean that the kill never happened and the run proved nothing.
        EXPECT_NE(killed.front().exitCode, 0) << killed.front().output.toStdString();
        EXPECT_FALSE(killed.front().output.contains("BOOKED"));
        ASSERT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 0);
        ASSERT_DOUBLE_EQ(stock(), 0);
    }
    const std::vector<test::ChildResult> last = test::runChildTests("StockBatchChild.DISABLED_Book", 1, settings(b), 300000);
    ASSERT_EQ(last.front().exitCode, 0) << last.front().output.toStdString();
    EXPECT_TRUE(last.front().output.contains("BOOKED 10000"));
    EXPECT_DOUBLE_EQ(stock(), rows);
    EXPECT_TRUE(batchBooked(db(), b));
}

// Started as a child: books the batch of BATCH; with KILL_AFTER the process
// kills itself after that many stock bookings, inside the booking.
TEST(StockBatchChild, DISABLED_Book)
{
    // Without a parent there are no settings to read, even if disabled tests are run by hand.
    if (!test::isChildProcess())
        GTEST_SKIP();
    auto& registry = kh::db::ProcedureRegistry::global();
    kh::registerDatabaseProcedures(registry);
    kh::registerDocumentProcedures(registry);
    kh::registerStockProcedures(registry);
    const int killAfter = test::childSetting(QStringLiteral("KILL_AFTER")).toInt();
    if (killAfter > 0) {
        // The original is copied out before the name is registered again; looking it up inside the
        // wrapper would find the wrapper itself.
        const kh::db::ProcedureFn real = *registry.find(QStringLiteral("SET_ARTIKELBESTAND"));
        registry.add(QStringLiteral("SET_ARTIKELBESTAND"), [real, killAfter](kh::db::ProcedureContext& ctx) {
            static int calls = 0;
            // With KILL_AFTER 500, calls 1 to 500 go through and call 501 dies before it reaches
            // the real procedure. SIGKILL cannot be caught, so no destructor or rollback runs in
            // the child.
            if (++calls > killAfter)
                ::raise(SIGKILL);
            real(ctx);
        });
    }
    kh::db::Connection db;
    db.open(test::childDbParams());
    try {
        const auto out = kh::db::runProcedure(db, QStringLiteral("BUCHESTAPEL"),
                                              {{"IFNAME", test::childSetting(QStringLiteral("BATCH"))}, {"IBUCHART", 0}});
        printf("BOOKED %lld\n", out.outputs().value(QStringLiteral("OANZAHL")).toLongLong());
    } catch (const kh::db::DbError& e) {
        printf("REFUSED %s\n", e.message().toUtf8().constData());
    }
    fflush(stdout);
}

KH_INSTANTIATE_DB_TEST(StockBatchConcurrency);

} // namespace
