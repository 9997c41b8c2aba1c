// The monitor's component on both engines: other connections of the test
// database are the programs it watches.

#include "maintenance/khadsmgmt/rules/AdsMgmt.h"

#include "core/db/Table.h"
#include "maintenance/khadsmgmt/tests/MonitorDb.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

#include <thread>

using namespace kh;
using namespace kh::adsmgmt;

namespace {

// Runs TAdsMgmt against a test database whose further connections play the programs it watches,
// and compares its lists and figures with what those connections have just done. Where a test
// needs named users, it opens their connections first and then connects the monitor. UserNames
// returns TAB-separated entries, so names are cut out of the first field before they are counted.
// Branches on isPostgres() hold what differs between the engines, such as table marks and waiting
// locks, which are expected on a server but not on SQLite.
QStringList namesOf(const QStringList& entries)
{
    QStringList out;
    for (const QString& e : entries)
        out << e.section(u'\t', 0, 0);
    return out;
}

// mgmt is a member, so a test starts with a new, unconnected component. The path is filled by
// MonitorDb::SetUp.
class Monitor : public MonitorDb
{
protected:
    // The path has to come first: connecting with an empty one throws, and so does changing it
    // once connected.
    void connectMonitor()
    {
        mgmt.setConnectPath(path);
        mgmt.setIsConnected(true);
    }
    TAdsMgmt mgmt;
};

} // namespace

TEST(MonitorOffline, NothingBeforeConnectingAndNoEmptyPath)
{
    TAdsMgmt mgmt;
    // Both refreshes must return quietly without a connection; the window relies on this when it
    // fills its grids at start.
    mgmt.RefreshServerInfo();
    mgmt.RefreshActivity();
    EXPECT_EQ(mgmt.serverTypeName(), QString());
    EXPECT_EQ(mgmt.installInfo().userCount, 0);
    EXPECT_EQ(mgmt.activityInfo().connections.inUse, 0);
    EXPECT_EQ(mgmt.UserNames(), QStringList());
    EXPECT_EQ(mgmt.OpenTables(QStringLiteral("ANNA")), QStringList());
    // ADD_FAILURE is reached only if no exception came. An exception of another type leaves the
    // test body and fails it as well.
    try {
        mgmt.setIsConnected(true);
        ADD_FAILURE() << "connected without a path";
    } catch (const AdsMgmtError& e) {
        EXPECT_STREQ(e.what(), "ConnectPath darf nicht leer sein");
    }
    EXPECT_FALSE(mgmt.IsConnected());

    // 7 lies just past the highest named type and must fall back to "unknown" in the same way as
    // 0.
    const struct
    {
        int type;
        const char* text;
    } types[] = {{0, "unknown"}, {3, "Local"}, {6, "Linux"}, {7, "unknown"}};
    for (const auto& t : types)
        EXPECT_EQ(serverTypeText(t.type), QString::fromLatin1(t.text)) << t.type;
}

TEST_P(Monitor, ServerInformationWhileConnectedAndNoPathChange)
{
    connectMonitor();
    ASSERT_TRUE(mgmt.IsConnected());
    const InstallInfo& info = mgmt.installInfo();
    if (isPostgres()) {
        EXPECT_EQ(mgmt.serverTypeName(), QStringLiteral("Linux"));
        EXPECT_TRUE(info.version.startsWith(QLatin1String("PostgreSQL "))) << info.version.toStdString();
        EXPECT_EQ(info.userCount, db().selectValue(QStringLiteral("SELECT current_setting('max_connections')")).toInt());
        EXPECT_EQ(mgmt.configParams().connections, info.userCount);
        EXPECT_GT(mgmt.configParams().locks, 0);
        EXPECT_EQ(info.ansiCharset, db().selectValue(QStringLiteral("SELECT current_setting('server_encoding')")).toString());
        // The test server's role may read the control data: the date the
        // server's data were created, taken from the identifier.
        const quint64 id = db().selectValue(QStringLiteral("SELECT system_identifier::text FROM pg_control_system()"))
                               .toString()
                               .toULongLong();
        EXPECT_EQ(info.serialNumber, QString::number(id));
        // Shifting by 32 bits leaves the upper half of the identifier, which counts seconds since
        // 1970. An upper half of 1700000000 gives 14.11.2023 22:13 in UTC; the text shows the
        // local time.
        EXPECT_EQ(info.installDate, QDateTime::fromSecsSinceEpoch(qint64(id >> 32)).toString(QStringLiteral("dd.MM.yyyy hh:mm")));
        const QDateTime created = QDateTime::fromString(info.installDate, QStringLiteral("dd.MM.yyyy hh:mm"));
        // The text has no seconds, so the parsed time is rounded down to the minute and a server
        // created moments ago still passes.
        EXPECT_LE(created, QDateTime::currentDateTime());
        EXPECT_GT(created, QDateTime(QDate(2015, 1, 1), QTime(0, 0)));
    } else {
        EXPECT_EQ(mgmt.serverTypeName(), QStringLiteral("Local"));
        EXPECT_TRUE(info.version.startsWith(QLatin1String("SQLite 3."))) << info.version.toStdString();
        EXPECT_EQ(info.ansiCharset, QStringLiteral("UTF-8"));
    }

    try {
        mgmt.setConnectPath(QStringLiteral("/tmp"));
        ADD_FAILURE() << "path changed while connected";
    } catch (const AdsMgmtError& e) {
        EXPECT_STREQ(e.what(), "Diese Eigenschaft kann bei verbundenem Server nicht geändert werden");
    }
    // The refused change must leave the old path in place, not just throw.
    EXPECT_EQ(mgmt.ConnectPath(), path);

    mgmt.setIsConnected(false);
    EXPECT_EQ(mgmt.serverTypeName(), QString());
    EXPECT_EQ(mgmt.installInfo().version, QString());
}

TEST_P(Monitor, UsersAndTheTablesEachHasOpen)
{
    auto anna1 = openSecondConnection(QStringLiteral("ANNA"));
    auto anna2 = openSecondConnection(QStringLiteral("ANNA"));
    auto bert = openSecondConnection(QStringLiteral("BERT"));
    connectMonitor();

    QStringList names = namesOf(mgmt.UserNames());
    EXPECT_EQ(names.count(QStringLiteral("ANNA")), 2);   // one entry per connection
    EXPECT_EQ(names.count(QStringLiteral("BERT")), 1);
    EXPECT_EQ(names.count(QStringLiteral("TEST")), 1);
    EXPECT_FALSE(names.contains(QString()));

    db::Table artikel(*bert, QStringLiteral("ARTIKEL"));
    artikel.Open();
    // The TAB in the pattern keeps out longer names that begin with BERT. OpenTables cuts its
    // argument at the first TAB, so the whole entry works as well as the bare name.
    const QString bertEntry = mgmt.UserNames().filter(QRegularExpression(QStringLiteral("^BERT\t"))).value(0);
    if (isPostgres()) {
        EXPECT_EQ(mgmt.OpenTables(bertEntry), QStringList{QStringLiteral("ARTIKEL")});
        EXPECT_EQ(mgmt.OpenTables(QStringLiteral("ANNA")), QStringList());
        EXPECT_EQ(namesOf(mgmt.UserNames(QStringLiteral("ARTIKEL"))), QStringList{QStringLiteral("BERT")});
        // A table read inside an open transaction is held by that user too.
        anna1->begin(false);
        // Even a plain read locks its table until the transaction ends, so KUNDEN still shows
        // after the query is done. Without begin() the lock would be gone before OpenTables could
        // see it.
        anna1->select(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")).next();
        EXPECT_EQ(mgmt.OpenTables(QStringLiteral("ANNA")), QStringList{QStringLiteral("KUNDEN")});
        anna1->rollback();
        EXPECT_EQ(mgmt.OpenTables(QStringLiteral("ANNA")), QStringList());
    } else {
        EXPECT_EQ(mgmt.OpenTables(bertEntry), QStringList());
    }
    artikel.Close();
    EXPECT_EQ(mgmt.OpenTables(bertEntry), QStringList());

    bert->close();
    names = namesOf(mgmt.UserNames());
    EXPECT_FALSE(names.contains(QStringLiteral("BERT")));
    EXPECT_EQ(names.count(QStringLiteral("ANNA")), 2);
}

TEST_P(Monitor, ActivityKeepsTheMostUsedAndCountsWaitingLocksAsRejected)
{
    auto anna = openSecondConnection(QStringLiteral("ANNA"));
    auto bert = openSecondConnection(QStringLiteral("BERT"));
    connectMonitor();
    mgmt.RefreshActivity();
    // ANNA, BERT and the test's own connection make three. The lower bound leaves open whether
    // further connections count.
    EXPECT_GE(mgmt.activityInfo().connections.inUse, 3);
    EXPECT_GE(mgmt.activityInfo().users.inUse, 3);
    if (!isPostgres())
        return;

    {
        // The block ends the life of both tables, which closes them: inUse goes from 2 back to 0
        // while maxUsed stays at 2.
        db::Table artikel(*bert, QStringLiteral("ARTIKEL"));
        db::Table kunden(*bert, QStringLiteral("KUNDEN"));
        artikel.Open();
        kunden.Open();
        mgmt.RefreshActivity();
        EXPECT_EQ(mgmt.activityInfo().workAreas.inUse, 2);
    }
    mgmt.RefreshActivity();
    EXPECT_EQ(mgmt.activityInfo().workAreas.inUse, 0);
    EXPECT_EQ(mgmt.activityInfo().workAreas.maxUsed, 2);
    EXPECT_EQ(mgmt.activityInfo().tables.rejected, 0);

    // ANNA holds KUNDEN alone; BERT's read waits for it.
    anna->begin(false);
    // This lock mode conflicts even with a plain SELECT, so BERT's read has to queue.
    anna->exec(QStringLiteral("LOCK TABLE KUNDEN IN ACCESS EXCLUSIVE MODE"));
    // The read blocks until ANNA lets go, so it needs its own thread. bert belongs to that thread
    // until join().
    std::thread reader([&] { bert->selectValue(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")); });
    const QDeadlineTimer deadline(10000);
    int waiting = 0;
    // The reader may not have reached the server yet, so early polls can find 0. The deadline
    // keeps a missing wait from hanging the test.
    while (waiting == 0 && !deadline.hasExpired()) {
        QThread::msleep(20);
        mgmt.RefreshActivity();
        waiting = mgmt.activityInfo().tables.rejected;
    }
    // EXPECT and not ASSERT: leaving here would skip the rollback and the join, and destroying a
    // thread that is still joinable ends the program.
    EXPECT_EQ(waiting, 1);
    EXPECT_GE(mgmt.activityInfo().tables.inUse, 1);
    // The rollback must precede join(), since the reader cannot finish while ANNA holds the table.
    anna->rollback();
    reader.join();
    mgmt.RefreshActivity();
    EXPECT_EQ(mgmt.activityInfo().tables.rejected, 0);
}

KH_INSTANTIATE_DB_TEST(Monitor);
