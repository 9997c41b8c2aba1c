// Two programs booking into one cash day at the same time (the exclusive
// open left out, as two connections of one cash book would be), and the
// exclusive open that keeps a second cash book out.
#include "KassenTestSupport.h"

#include "core/db/DbError.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <cstdio>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::kasse;
using namespace kh::kasse::test;

namespace {

constexpr int Processes = 2;
// Must be even: receipts and payments alternate, and the expected sum counts exactly half of the
// bookings as receipts.
constexpr int BookingsEach = 500;
// The children book into this day while the parent reads heute, so both must name the same day. A
// child fails at ZumTag() when the day does not exist.
const QDate Tag(2026, 12, 18);

class KassenNebenlaeufigkeit : public KassenTest
{
};

// Compares the running totals in the day row with sums over the bookings; an update lost between
// the processes would make them differ. Expected: 1000 bookings, 500 receipts of 1.19 = 595 and
// 500 payments of 0.10 = 50, so 100 + 595 - 50 = 645.
TEST_P(KassenNebenlaeufigkeit, TwoProcessesBookingIntoOneDayAllCount)
{
    dm->NeuerTag(eur("100"), Currency());
    const std::vector<kh::test::ChildResult> children = kh::test::runChildTests(
        "KassenKind.DISABLED_Bucht500Mal", Processes, kh::test::childDbSettings(dbParams()), 300000);
    for (const kh::test::ChildResult& child : children)
        ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();
    // A set, so a KA_LFD given out twice would bring the size below 1000.
    QSet<qint64> nummern;
    kh::db::Rows r = db().select("SELECT KA_LFD FROM KASSENBUCH");
    while (r.next())
        nummern.insert(r.value(0).toLongLong());
    EXPECT_EQ(nummern.size(), Processes * BookingsEach);
    const Summen s = buchungsSummen(db(), heute);
    const TagZeile t = tagZeile(db(), heute);
    EXPECT_EQ(s.anzahl, Processes * BookingsEach);
    EXPECT_EQ(t.ein, s.ein);
    EXPECT_EQ(t.aus, s.aus);
    EXPECT_EQ(t.ust, s.ust);
    EXPECT_EQ(t.vst, s.vst);
    EXPECT_EQ(t.bestand, eur("100") + s.ein - s.aus);
    EXPECT_EQ(s.ein, eur("1.19") * (Processes * BookingsEach / 2));
}

TEST_P(KassenNebenlaeufigkeit, ASecondCashBookCannotOpenTheTables)
{
    dm->TabellenSchliessen();
    dm->TabellenOeffnen(true);
    auto other = openSecondConnection();
    TDMKASSE second(*other);
    try {
        second.TabellenOeffnen(true);
        ADD_FAILURE() << "opened twice";
    } catch (const kh::db::DbError& e) {
        EXPECT_EQ(e.code(), kh::db::ErrorCode::RecordLocked);
    }
    // The refused open must leave neither table open; the same object succeeds once the first cash
    // book has closed.
    EXPECT_FALSE(second.Tb_Tage.Active());
    EXPECT_FALSE(second.Tb_Kasse.Active());
    dm->TabellenSchliessen();
    second.TabellenOeffnen(true);
    EXPECT_TRUE(second.Tb_Tage.Active());
}

TEST_P(KassenNebenlaeufigkeit, AKilledCashBookFreesTheTables)
{
    dm->TabellenSchliessen();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KH_CHILD_TEST", "1");
    const QMap<QString, QString> settings = kh::test::childDbSettings(dbParams());
    for (auto it = settings.begin(); it != settings.end(); ++it)
        env.insert("KH_CHILD_" + it.key().toUpper(), it.value());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=KassenKind.DISABLED_HaeltDieTabellen", "--gtest_also_run_disabled_tests"});
    QByteArray out;
    // Waits up to 300 × 100 ms for the child's marker. Trying sooner could succeed before the
    // child holds the tables.
    for (int i = 0; i < 300 && !out.contains("TABELLEN OFFEN"); ++i) {
        child.waitForReadyRead(100);
        out += child.readAll();
    }
    ASSERT_TRUE(out.contains("TABELLEN OFFEN")) << out.toStdString();
    EXPECT_THROW(dm->TabellenOeffnen(true), kh::db::DbError);
    child.kill();   // SIGKILL: no clean-up of its own
    ASSERT_TRUE(child.waitForFinished(10000));
    bool geoeffnet = false;
    // The database may notice the dead connection with a delay, so the open is retried for about 5
    // seconds.
    for (int i = 0; i < 50 && !geoeffnet; ++i) {
        try {
            dm->TabellenOeffnen(true);
            geoeffnet = true;
        } catch (const kh::db::DbError&) {
            QThread::msleep(100);
        }
    }
    EXPECT_TRUE(geoeffnet);
}

// Not a test by itself: the parent starts it by name as a child process, and in a normal run it is
// disabled or skips.
TEST(KassenKind, DISABLED_HaeltDieTabellen)
{
    if (!kh::test::isChildProcess())
        GTEST_SKIP();
    kh::db::Connection db;
    db.open(kh::test::childDbParams());
    TDMKASSE dm(db);
    dm.TabellenOeffnen(true);
    std::printf("TABELLEN OFFEN\n");
    // Output to a pipe is buffered; unflushed, the marker would not reach the parent while the
    // child sleeps. The 60 seconds outlast the parent's wait.
    std::fflush(stdout);
    QThread::sleep(60);
}

TEST(KassenKind, DISABLED_Bucht500Mal)
{
    if (!kh::test::isChildProcess())
        GTEST_SKIP();
    kh::db::Connection db;
    db.open(kh::test::childDbParams());
    TDMKASSE dm(db);
    dm.jetzt = [] { return QDateTime(Tag, QTime(10, 0)); };
    dm.Benutzer = QStringLiteral("KIND");
    // Not exclusive, or the second child could not open the tables.
    dm.TabellenOeffnen(false);
    ASSERT_TRUE(dm.ZumTag(Tag));
    for (int i = 0; i < BookingsEach; ++i) {
        dm.NeueBuchung();
        dm.Tb_Kasse.FieldByName("KA_ART").setAsString(i % 2 ? QStringLiteral("A") : QStringLiteral("E"));
        dm.Tb_Kasse.FieldByName("KA_BRUTTO").setAsCurrency(i % 2 ? eur("0.10") : eur("1.19"));
        dm.Tb_Kasse.FieldByName("KA_STSATZ").setAsFloat(19);
        ASSERT_TRUE(dm.BuchungSpeichern(QStringLiteral("Kind")));
    }
}

KH_INSTANTIATE_DB_TEST(KassenNebenlaeufigkeit);

} // namespace
