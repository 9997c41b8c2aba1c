/*
 * Gives each database test its own new database and removes it afterwards, and starts copies of
 * the test program for tests that need several processes. SetUp fills m_params for the engine of
 * the test and opens m_conn from it; TearDown closes that connection before it drops the server
 * database and deletes the directory. Further connections are opened from the same m_params. A
 * parent hands settings to its children as environment variables starting with KH_CHILD_, which
 * childSetting reads back on the other side.
 */
#include "core/testsupport/DbTest.h"

#include "core/db/Connection.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/ReadingLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>

namespace kh::test {

using kh::db::Connection;
using kh::db::ConnectionParams;
using kh::db::Engine;

QString testServerConnectionString() { return qEnvironmentVariable("KH_TEST_PG"); }

QString withServerDatabase(const QString& connectionString, const QString& database)
{
    kh::db::ConnectionString cs = kh::db::ConnectionString::parse(connectionString);
    cs.set(QStringLiteral("dbname"), database);
    return cs.toString();
}

// Names, marks and values are collected in one pass, so they keep the same order. The keys KH_ART
// and KH_IND1 give "(KH_ART,KH_IND1) VALUES (?,?)". Only the values are bound; table and column
// names go into the statement as they stand.
void insertRow(kh::db::Connection& conn, const QString& table, const QVariantMap& values)
{
    QStringList cols, marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        cols << it.key();
        marks << QStringLiteral("?");
        params << it.value();
    }
    conn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), marks.join(u',')), params);
}

std::string engineTestName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

void DbEngineTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    m_params = ConnectionParams();
    m_params.engine = GetParam();
    m_params.applicationName = QStringLiteral("khtest");
    m_params.userName = QStringLiteral("TEST");
    if (GetParam() == Engine::SQLite) {
        m_params.database = QDir(m_dir->path()).filePath(QStringLiteral("KISTENHOF.ADD"));
        // The directory is new, so the database file has yet to be made.
        m_params.create = true;
    } else {
        m_pgAdmin = testServerConnectionString();
        if (m_pgAdmin.isEmpty()) {
            // FAIL and GTEST_SKIP both return from SetUp here, leaving m_conn null and
            // m_pgDatabase empty; TearDown tests for both.
            if (qEnvironmentVariable("KH_TEST_PG_REQUIRED") == QLatin1String("1"))
                FAIL() << "KH_TEST_PG is not set, but PostgreSQL tests are required";
            GTEST_SKIP() << "no PostgreSQL test server (KH_TEST_PG)";
        }
        // Process id and random number keep test runs apart that use the same server at the same
        // time.
        m_pgDatabase = QStringLiteral("kh_test_%1_%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::global()->generate64() % 100000000000ULL);
        ConnectionParams admin;
        admin.engine = Engine::PostgreSQL;
        admin.database = m_pgAdmin;
        try {
            Connection c;
            c.open(admin);
            c.execScript(QStringLiteral("CREATE DATABASE ") + m_pgDatabase);
            c.close();
        } catch (const kh::db::DbError& e) {
            // Without a name TearDown does not try to drop a database that was never created.
            m_pgDatabase.clear();
            FAIL() << "cannot create test database: " << e.what();
        }
        // For PostgreSQL this field holds a whole connection string, not just the database name.
        m_params.database = withServerDatabase(m_pgAdmin, m_pgDatabase);
    }
    m_conn = std::make_unique<Connection>();
    try {
        m_conn->open(m_params);
    } catch (const kh::db::DbError& e) {
        FAIL() << "cannot open test database: " << e.what();
    }
}

void DbEngineTest::TearDown()
{
    if (m_conn) {
        // An error while closing is swallowed so that the database and the directory are still
        // removed.
        try { m_conn->close(); } catch (...) {}
        m_conn.reset();
    }
    if (!m_pgDatabase.isEmpty()) {
        ConnectionParams admin;
        admin.engine = Engine::PostgreSQL;
        admin.database = m_pgAdmin;
        try {
            Connection c;
            c.open(admin);
            // FORCE ends sessions still connected to the database, such as a second connection a
            // test kept open; otherwise the server would refuse the drop.
            c.execScript(QStringLiteral("DROP DATABASE IF EXISTS ") + m_pgDatabase + QStringLiteral(" WITH (FORCE)"));
            // the reading login a test set up goes with its database
            if (const QString reader = kh::db::readingLoginName(m_pgDatabase); !reader.isEmpty())
                c.execScript(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(reader));
            c.close();
        } catch (const kh::db::DbError& e) {
            ADD_FAILURE() << "cannot drop test database: " << e.what();
        }
        m_pgDatabase.clear();
    }
    // Comes last because the SQLite file lies in this directory and has to be closed before it is
    // deleted.
    m_dir.reset();
}

std::unique_ptr<Connection> DbEngineTest::openSecondConnection(const QString& userName)
{
    auto c = std::make_unique<Connection>();
    ConnectionParams p = m_params;
    p.userName = userName;
    c->open(p);
    return c;
}

// --- child processes -----------------------------------------------------------

namespace {
const char* const ChildMarker = "KH_CHILD_TEST";
}

bool isChildProcess() { return qEnvironmentVariableIsSet(ChildMarker); }

QString childSetting(const QString& name) { return qEnvironmentVariable(("KH_CHILD_" + name.toUpper()).toLatin1().constData()); }

// All children are started before the first is waited for, so they run side by side. Results come
// back in the order of KH_CHILD_INDEX, from 0 to count - 1.
std::vector<ChildResult> runChildTests(const QString& testName, int count, const QMap<QString, QString>& env, int timeoutMs)
{
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QString::fromLatin1(ChildMarker), QStringLiteral("1"));
        e.insert(QStringLiteral("KH_CHILD_INDEX"), QString::number(i));
        // Inserted after the index, so a key INDEX in env would replace the number.
        for (auto it = env.begin(); it != env.end(); ++it) e.insert(QStringLiteral("KH_CHILD_") + it.key().toUpper(), it.value());
        p->setProcessEnvironment(e);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=") + testName, QStringLiteral("--gtest_also_run_disabled_tests")});
        procs.push_back(std::move(p));
    }
    std::vector<ChildResult> out;
    for (auto& p : procs) {
        ChildResult r;
        // The time limit applies to each child in turn, so the waits can add up. After a kill the
        // second wait lets the process end before its output and status are read.
        if (!p->waitForFinished(timeoutMs)) p->kill(), p->waitForFinished(5000);
        r.output = p->readAll();
        // A crashed or killed child has no exit code of its own and is reported as -1.
        r.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        out.push_back(r);
    }
    return out;
}

// Counterpart of childDbParams: DB_ENGINE travels as KH_CHILD_DB_ENGINE with "sqlite" or "pg", and
// the child takes everything but "pg" as SQLite.
QMap<QString, QString> childDbSettings(const ConnectionParams& params)
{
    return {{QStringLiteral("DB_ENGINE"), params.engine == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("pg")},
            {QStringLiteral("DB_DATABASE"), params.database}};
}

ConnectionParams childDbParams()
{
    ConnectionParams p;
    p.engine = childSetting(QStringLiteral("DB_ENGINE")) == QLatin1String("pg") ? Engine::PostgreSQL : Engine::SQLite;
    p.database = childSetting(QStringLiteral("DB_DATABASE"));
    p.applicationName = QStringLiteral("khtest-child");
    // Each child gets its own user name: CHILD0, CHILD1 and so on.
    p.userName = QStringLiteral("CHILD") + childSetting(QStringLiteral("INDEX"));
    return p;
}

} // namespace kh::test
