#pragma once
// Test fixture for everything that talks to a database. Each test gets a
// fresh, empty database on the engine of its parameter:
//   SQLite:     KISTENHOF.ADD in a temporary directory of its own;
//   PostgreSQL: a new database on the server named by the libpq connection
//               string in KH_TEST_PG, dropped afterwards.
// Without KH_TEST_PG the PostgreSQL cases are skipped, unless
// KH_TEST_PG_REQUIRED=1 is set; then they fail.
//
//   class MyTest : public kh::test::DbEngineTest {};
//   TEST_P(MyTest, Something) { db().exec("CREATE TABLE ..."); ... }
//   KH_INSTANTIATE_DB_TEST(MyTest);
//
// A fixture that overrides SetUp calls DbEngineTest::SetUp() first and returns
// when IsSkipped() or HasFatalFailure().

#include "core/db/Connection.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <string>
#include <vector>

namespace kh::test {

class DbEngineTest : public ::testing::TestWithParam<kh::db::Engine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    kh::db::Engine engine() const { return GetParam(); }
    bool isPostgres() const { return GetParam() == kh::db::Engine::PostgreSQL; }
    // The test's connection, open.
    kh::db::Connection& db() { return *m_conn; }
    // Parameters of the test database (for more connections or child processes).
    const kh::db::ConnectionParams& dbParams() const { return m_params; }
    // Another open connection to the same database: "a second user".
    std::unique_ptr<kh::db::Connection> openSecondConnection(const QString& userName = QStringLiteral("USER2"));
    // A temporary directory of the test (also the SQLite data directory).
    QString tempDir() const { return m_dir->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    kh::db::ConnectionParams m_params;
    std::unique_ptr<kh::db::Connection> m_conn;
    QString m_pgDatabase;
    QString m_pgAdmin;
};

// Test names "SQLite" and "PostgreSQL".
std::string engineTestName(const ::testing::TestParamInfo<kh::db::Engine>& info);

// Inserts one row into table: a column for each key of values, the values bound.
void insertRow(kh::db::Connection& conn, const QString& table, const QVariantMap& values);

// Connection string of the test server, empty when none is configured.
QString testServerConnectionString();
// The same connection string naming another database.
QString withServerDatabase(const QString& connectionString, const QString& database);

// Child processes for concurrency tests: the test binary runs itself again,
// executing only one test (written with the DISABLED_ prefix so that normal
// runs leave it out). The child reads its settings from the environment.
struct ChildResult
{
    int exitCode = -1;
    QByteArray output;
};
std::vector<ChildResult> runChildTests(const QString& testName, int count,
                                       const QMap<QString, QString>& env, int timeoutMs = 120000);
// The settings a child was started with; empty when not running as a child.
QString childSetting(const QString& name);
bool isChildProcess();
// Settings for a child to reach the parent's test database.
QMap<QString, QString> childDbSettings(const kh::db::ConnectionParams& params);
kh::db::ConnectionParams childDbParams();

} // namespace kh::test

#define KH_INSTANTIATE_DB_TEST(Suite)                                                    \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                           \
                             ::testing::Values(kh::db::Engine::SQLite, kh::db::Engine::PostgreSQL), \
                             kh::test::engineTestName)
