// Statements of users and files: one statement, read-only on a connection of
// their own, writing ones only through the logged path, a time limit and
// cancel that leave the runner usable.
#include "core/app/StatementRunner.h"

#include "core/base/IniFile.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/Progress.h"
#include "core/db/ReadingLogin.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QElapsedTimer>
#include <QScopeGuard>

namespace {

using kh::StatementResult;
using kh::StatementRunner;
using kh::db::DbError;
namespace ErrorCode = kh::db::ErrorCode;

// Gives each test two customers, numbers 1 and 2, and an empty PROTOKOLL, so "nothing was changed"
// reads as counts of 2 and 0. Both counts go through db(), the tenant connection, not through the
// runner under test.
class StatementRunnerTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or a fatal failure in the base set-up ends just that function, not this one.
        // Without the check the table calls would run on a database that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("PROTOKOLL")});
        kh::test::insertRow(db(), QStringLiteral("KUNDEN"), {{QStringLiteral("KD_NUMMER"), 1}, {QStringLiteral("KD_NAME1"), QStringLiteral("Obsthof Berger")}});
        kh::test::insertRow(db(), QStringLiteral("KUNDEN"), {{QStringLiteral("KD_NUMMER"), 2}, {QStringLiteral("KD_NAME1"), QStringLiteral("Gemüse Adler")}});
        if (isPostgres())
            setUpLogin();
    }

    // The login's name is derived from the database name, so a test can work it out again with
    // readingLoginName() instead of sharing it through the fixture.
    void setUpLogin()
    {
        const QString database = db().selectValue(QStringLiteral("SELECT current_database()")).toString();
        ASSERT_TRUE(kh::db::setUpReadingLogin(db(), kh::db::readingLoginName(database)));
    }

    qint64 customers() { return db().selectValue(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")).toLongLong(); }
    qint64 protocolRows() { return db().selectValue(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL")).toLongLong(); }
};

TEST_P(StatementRunnerTest, ValuesAreBoundNeverSpliced)
{
    StatementRunner runner(db());
    const QString sql = QStringLiteral("SELECT KD_NUMMER, KD_NAME1 FROM KUNDEN WHERE KD_NAME1 = :Name ORDER BY KD_NUMMER");
    // Spliced into the text, this value would make the condition true for both customers. Bound,
    // it is compared as one odd name and matches none. The parameter is :Name in the statement,
    // NAME here and "name" below, so its case must not matter.
    StatementResult r = runner.read(sql, {{QStringLiteral("NAME"), QStringLiteral("x' OR '1'='1")}});
    EXPECT_FALSE(r.writes);
    EXPECT_TRUE(r.rows.empty());
    // The columns must be described even when no row came back. The name is compared in upper case
    // because PostgreSQL folds unquoted names to lower case.
    ASSERT_EQ(r.columns.size(), 2u);
    EXPECT_EQ(r.columns[1].name.toUpper(), QStringLiteral("KD_NAME1"));

    r = runner.read(sql, {{QStringLiteral("name"), QStringLiteral("Gemüse Adler")}});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].toLongLong(), 2);
    // a closing ";" and a comment after it are no second statement
    EXPECT_EQ(runner.read(QStringLiteral("SELECT KD_NUMMER FROM KUNDEN; -- alle")).rows.size(), 2u);
}

TEST_P(StatementRunnerTest, RefusesEverythingButOneStatementOnTheTables)
{
    StatementRunner runner(db());
    const char* const refused[] = {
        "select 1; delete from KUNDEN",
        "SELECT 'a;b' AS X; DELETE FROM KUNDEN",
        "",
        "  -- nur ein Kommentar",
        "COMMIT",
        "begin",
        "SET ROLE postgres",
        "ATTACH DATABASE 'x.db' AS x",
        "PRAGMA journal_mode=DELETE",
        "COPY KUNDEN TO '/tmp/kunden.txt'",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        try {
            runner.read(QString::fromUtf8(sql));
            ADD_FAILURE() << "ran";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), ErrorCode::InvalidSql);
        }
        // The writing path must turn down the same texts, so it is no way round the check in
        // read(). Here just the type of the error is compared, not its code.
        EXPECT_THROW(runner.runWriting(QString::fromUtf8(sql), {}, QStringLiteral("ANNA")), DbError);
    }
    // The first two entries carry a DELETE behind a harmless SELECT; a count of 2 shows that this
    // second half never ran.
    EXPECT_EQ(customers(), 2);
    EXPECT_EQ(protocolRows(), 0);
    // a ";" inside a literal or a quoted name belongs to the statement
    EXPECT_EQ(runner.read(QStringLiteral("SELECT 'a;b' AS \"x;y\" FROM KUNDEN")).rows.size(), 2u);
}

// read() does not throw for a writing statement. It returns a result with writes set and no rows,
// and the data stays as it was.
TEST_P(StatementRunnerTest, TheEngineTellsAWritingStatementAndNothingIsWritten)
{
    StatementRunner runner(db());
    struct Case
    {
        const char* sql;
        bool writes;
    };
    // The first word cannot decide: the WITH entry starts like a query and still deletes. The last
    // entry is the counterpart, a pure query with CREATED and DELETE in a name and a text.
    std::vector<Case> cases = {
        {"delete from KUNDEN", true},
        {"UPDATE KUNDEN SET KD_NAME1 = 'x'", true},
        {"INSERT INTO KUNDEN (KD_NUMMER) VALUES (3)", true},
        {"WITH alt AS (SELECT KD_NUMMER FROM KUNDEN) DELETE FROM KUNDEN WHERE KD_NUMMER IN (SELECT KD_NUMMER FROM alt)", true},
        {"CREATE TABLE NEU (A INTEGER)", true},
        {"DROP TABLE KUNDEN", true},
        // the words in names and texts make no writer
        {"SELECT KD_NAME1 AS CREATED, 'DELETE' AS X FROM KUNDEN", false},
    };
    // PostgreSQL accepts a DELETE inside WITH, SQLite does not. The outer SELECT would return one
    // row with the count, but the statement must be reported as writing and give no rows.
    if (isPostgres())
        cases.push_back({"WITH d AS (DELETE FROM KUNDEN RETURNING KD_NUMMER) SELECT COUNT(*) FROM d", true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const StatementResult r = runner.read(QString::fromUtf8(c.sql));
        EXPECT_EQ(r.writes, c.writes);
        EXPECT_EQ(r.rows.size(), c.writes ? 0u : 2u);
    }
    // This also covers the DROP: had the table gone, the count itself would fail. The UPDATE
    // leaves the number of rows alone, so the next line looks for its new name instead.
    EXPECT_EQ(customers(), 2);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM KUNDEN WHERE KD_NAME1 = 'x'")).toLongLong(), 0);
    EXPECT_EQ(protocolRows(), 0);
}

TEST_P(StatementRunnerTest, AWritingStatementRunsWithItsLogRowOrNotAtAll)
{
    StatementRunner runner(db());
    // Customer 1 is deleted through a bound number and customer 2 stays, hence the count of 1. The
    // statement starts with WITH, so the writing path must accept more than a leading DELETE,
    // UPDATE or INSERT.
    runner.runWriting(QStringLiteral("WITH alt AS (SELECT KD_NUMMER FROM KUNDEN WHERE KD_NUMMER = :NR) "
                                     "DELETE FROM KUNDEN WHERE KD_NUMMER IN (SELECT KD_NUMMER FROM alt)"),
                      {{QStringLiteral("NR"), 1}}, QStringLiteral("ANNA"));
    EXPECT_EQ(customers(), 1);
    kh::db::Rows log = db().select(QStringLiteral("SELECT PR_USER, PR_AKTION, PR_TEXT FROM PROTOKOLL"));
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.value(0).toString(), QStringLiteral("ANNA"));
    EXPECT_EQ(log.value(1).toString(), QStringLiteral("SQL"));
    EXPECT_TRUE(log.value(2).toString().startsWith(QStringLiteral("WITH alt AS")));
    // No second row: one statement makes exactly one log row.
    EXPECT_FALSE(log.next());

    // a statement the engine rejects leaves neither changes nor a log row
    EXPECT_THROW(runner.runWriting(QStringLiteral("UPDATE KUNDEN SET KD_FEHLT = 1"), {}, QStringLiteral("ANNA")), DbError);
    // The one row is still that of the DELETE above; the rejected UPDATE added none.
    EXPECT_EQ(protocolRows(), 1);
}

TEST_P(StatementRunnerTest, TheTimeLimitAndCancelStopAQueryAndTheNextRuns)
{
    StatementRunner runner(db());
    // The recursion has no end condition, so the engine never finishes by itself and a normal
    // return can only mean that the test is broken.
    const QString endless = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c");
    runner.setTimeLimitSeconds(1);
    QElapsedTimer clock;
    clock.start();
    try {
        runner.read(endless);
        ADD_FAILURE() << "ran to the end";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::Cancelled);
        // Time limit and user cancel share the code Cancelled. The word "Zeitlimit" in the message
        // is what tells them apart, so the cancel case below checks that it is missing.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Zeitlimit"))) << e.message().toStdString();
    }
    // The limit is one second; ten leave room for a slow machine and still catch a statement that
    // was not stopped by it.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(runner.read(QStringLiteral("SELECT KD_NUMMER FROM KUNDEN")).rows.size(), 2u);

    // without a limit the progress window's cancel stops it
    runner.setTimeLimitSeconds(0);
    int asked = 0;
    // The second callback answers no to the first three questions and yes from the fourth on, so
    // the statement must ask repeatedly while it runs. It holds a reference to the local variable
    // asked.
    kh::db::Progress::setCallbacks([](int) {}, [&] { return ++asked > 3; });
    try {
        runner.read(endless);
        ADD_FAILURE() << "ran to the end";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::Cancelled);
        EXPECT_FALSE(e.message().contains(QStringLiteral("Zeitlimit")));
    }
    // The callbacks must go before the next read, which would otherwise be cancelled at its first
    // question, and before asked goes out of scope.
    kh::db::Progress::clearCallbacks();
    EXPECT_EQ(runner.read(QStringLiteral("SELECT KD_NUMMER FROM KUNDEN")).rows.size(), 2u);

    // a writing statement after the password runs under the same limit: stopped, it leaves
    // neither its changes nor a log row, and the tenant connection runs on without a limit
    const QString endlessDelete = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                                 "DELETE FROM KUNDEN WHERE KD_NUMMER IN (SELECT x FROM c)");
    runner.setTimeLimitSeconds(1);
    clock.restart();
    try {
        runner.runWriting(endlessDelete, {}, QStringLiteral("ANNA"));
        ADD_FAILURE() << "ran to the end";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::Cancelled);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Zeitlimit"))) << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 10000);
    // The recursion yields 1 and 2 right at its start, the numbers of both customers. Any part of
    // the DELETE that survived the stop would show here.
    EXPECT_EQ(customers(), 2);
    EXPECT_EQ(protocolRows(), 0);
    clock.restart();
    // The recursion starts at 1 and adds its last value from 5999999, so it counts exactly 6000000
    // rows. It goes through db() directly, the connection the stopped DELETE was meant for.
    EXPECT_EQ(db().selectValue(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 6000000) "
                                              "SELECT COUNT(*) FROM c"))
                  .toLongLong(),
              6000000);
    // The count proves something only if it took longer than the one-second limit, hence a lower
    // bound. The size of the recursion is there to fill that time.
    EXPECT_GT(clock.elapsed(), 1100) << "a statement longer than the limit shows the tenant connection has none";
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")).toLongLong(), 2);

    // and the progress window's cancel stops it too
    runner.setTimeLimitSeconds(0);
    // After the first cancel the counter is already above 3; without the reset the callback would
    // say yes at once.
    asked = 0;
    kh::db::Progress::setCallbacks([](int) {}, [&] { return ++asked > 3; });
    EXPECT_THROW(runner.runWriting(endlessDelete, {}, QStringLiteral("ANNA")), DbError);
    kh::db::Progress::clearCallbacks();
    EXPECT_EQ(customers(), 2);
    EXPECT_EQ(protocolRows(), 0);
}

TEST_P(StatementRunnerTest, ReadsUnderTheReadingLoginOrRefusesASuperuserWithoutIt)
{
    // SQLite has no logins, so the name is empty and reading must work without one.
    if (!isPostgres()) {
        // SQLite: the file itself is opened read-only
        StatementRunner runner(db());
        EXPECT_TRUE(runner.readingLogin().isEmpty());
        EXPECT_EQ(runner.read(QStringLiteral("SELECT KD_NUMMER FROM KUNDEN")).rows.size(), 2u);
        return;
    }
    const QString database = db().selectValue(QStringLiteral("SELECT current_database()")).toString();
    const QString login = kh::db::readingLoginName(database);
    const QString tenantLogin = db().selectValue(QStringLiteral("SELECT session_user")).toString();
    {
        StatementRunner runner(db());
        // Both names are asked for because they differ after a mere SET ROLE: session_user would
        // still be the tenant's login. Equal names show a connection opened by the reading login
        // itself.
        const StatementResult r = runner.read(QStringLiteral("SELECT current_user, session_user"));
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0][0].toString(), login);
        EXPECT_EQ(r.rows[0][1].toString(), login);
        EXPECT_EQ(runner.readingLogin(), login);
        // a statement cannot take the tenant's login back, nor read the server's files with it
        const QStringList escapes = {
            QStringLiteral("SELECT set_config('role', '%1', true)").arg(tenantLogin),
            QStringLiteral("SELECT set_config('session_authorization', '%1', true)").arg(tenantLogin),
            QStringLiteral("SELECT set_config('role', '%1', true), query_to_xml('select count(*) from pg_ls_dir(''.'')', true, false, '')").arg(tenantLogin),
            QStringLiteral("SELECT count(*) FROM pg_ls_dir('.')")};
        // set_config() is an ordinary function, so a plain SELECT can try to change the role with
        // it. The third text does so and lists a server directory in the same statement; the
        // fourth lists it without changing the role.
        for (const QString& escape : escapes) {
            EXPECT_THROW(runner.read(escape), DbError) << escape.toStdString();
            // After each failed attempt the same runner must still answer, and under the reading
            // login. This would fail if the error left a broken transaction or a changed role
            // behind.
            EXPECT_EQ(runner.read(QStringLiteral("SELECT current_user")).rows[0][0].toString(), login);
        }
    }
    // pg_authid holds the stored passwords and is readable for superusers only, so the look into
    // it is left out under another login.
    if (db().selectValue(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool()) {
        // the server keeps only a verifier, for a minute
        kh::db::Rows kept = db().select(
            QStringLiteral("SELECT rolcanlogin, rolpassword LIKE 'SCRAM-SHA-256$%' OR rolpassword LIKE 'md5%',"
                           " rolvaliduntil > now() AND rolvaliduntil <= now() + interval '61 seconds'"
                           " FROM pg_authid WHERE rolname = ?"),
            {login});
        // The three values say that the role may log in, that its password is stored as a hash,
        // and that it expires within 61 seconds, one minute plus a second of slack.
        ASSERT_TRUE(kept.next());
        EXPECT_TRUE(kept.value(0).toBool());
        EXPECT_TRUE(kept.value(1).toBool());
        EXPECT_TRUE(kept.value(2).toBool());
    }
    // the test server's login is a superuser: without the reading login it may not run them
    db().exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM \"%1\"").arg(login));
    db().exec(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON TABLES FROM \"%1\"").arg(login));
    db().exec(QStringLiteral("REVOKE ALL ON SCHEMA public FROM \"%1\"").arg(login));
    // PostgreSQL refuses to drop a role that privileges still refer to. The rights on tables, on
    // future tables and on the schema therefore have to be revoked first.
    db().exec(QStringLiteral("DROP ROLE \"%1\"").arg(login));
    StatementRunner runner(db());
    try {
        runner.read(QStringLiteral("SELECT 1"));
        ADD_FAILURE() << "ran as superuser";
    } catch (const DbError& e) {
        // SELECT 1 touches no table and is refused all the same: what counts is the missing login,
        // which the message names.
        EXPECT_EQ(e.message(), QStringLiteral("Für eigene Auswertungen fehlt der Lesezugang %1").arg(login));
    }
}

TEST_P(StatementRunnerTest, ALoginThatMayNotGiveThePasswordTakesTheReadingRoleOn)
{
    if (!isPostgres()) GTEST_SKIP() << "logins of a server";
    if (!db().selectValue(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool())
        GTEST_SKIP() << "making a login needs a superuser";
    const QString database = db().selectValue(QStringLiteral("SELECT current_database()")).toString();
    const QString login = kh::db::readingLoginName(database);
    // a tenant login without the right to change logins, a member of the reading login
    const QString clerk = database.left(50) + QStringLiteral("_buero");
    // Membership in the reading login is what lets the clerk take that role on. The clerk also
    // gets full rights on the tables, so the DELETE below does not fail for lack of them. Cutting
    // the database name to 50 characters keeps the name with its suffix within PostgreSQL's limit
    // of 63 bytes.
    db().execScript(QStringLiteral("CREATE ROLE \"%1\" LOGIN; GRANT \"%2\" TO \"%1\"; GRANT ALL ON SCHEMA public TO \"%1\";"
                                   " GRANT ALL ON ALL TABLES IN SCHEMA public TO \"%1\"")
                        .arg(clerk, login));
    // DROP OWNED takes back the clerk's grants, without which DROP ROLE would be refused. As a
    // scope guard it also runs when an ASSERT leaves the test early, and after the tenant
    // connection of the inner block is gone.
    const auto dropClerk = qScopeGuard([&] {
        db().execScript(QStringLiteral("DROP OWNED BY \"%1\"; DROP ROLE \"%1\"").arg(clerk));
    });
    kh::db::ConnectionParams params = dbParams();
    // Only the user is exchanged; server, database and the other options stay those of the test.
    kh::db::ConnectionString options = kh::db::ConnectionString::parse(params.database);
    options.set(QStringLiteral("user"), clerk);
    params.database = options.toString();
    {
        kh::db::Connection tenant;
        tenant.open(params);
        StatementRunner runner(tenant);
        const StatementResult r = runner.read(QStringLiteral("SELECT current_user, session_user"));
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0][0].toString(), login);
        // Here session_user stays the clerk while current_user is the reading login: the role was
        // taken on within a session of the clerk. In the test before, both names were the reading
        // login.
        EXPECT_EQ(r.rows[0][1].toString(), clerk);
        EXPECT_EQ(runner.read(QStringLiteral("SELECT KD_NUMMER FROM KUNDEN")).rows.size(), 2u);
        EXPECT_TRUE(runner.read(QStringLiteral("DELETE FROM KUNDEN")).writes);
        tenant.close();
    }
    // The DELETE was just reported as writing, although the clerk has the right to run it.
    EXPECT_EQ(customers(), 2);
}

TEST_P(StatementRunnerTest, EachRunOfAReportIsPlannedForItsOwnValues)
{
    if (!isPostgres()) GTEST_SKIP() << "SQLite plans every run anew";
    // From the sixth run of one prepared statement the server may keep a
    // generic plan, which guesses the rows of a range instead of counting them.
    StatementRunner runner(db());
    const QString ranged = QStringLiteral("SELECT KD_NUMMER FROM KUNDEN WHERE KD_NUMMER BETWEEN :Von AND :Bis");
    for (int run = 0; run < 8; ++run)
        EXPECT_EQ(runner.read(ranged, {{QStringLiteral("VON"), 1}, {QStringLiteral("BIS"), 2}}).rows.size(), 2u);
    // pg_prepared_statements shows the current session alone, so this works because the runner
    // reads on the same connection and keeps the statement prepared. The second condition leaves
    // out this very query, whose text contains the first pattern too.
    const StatementResult plans = runner.read(QStringLiteral(
        "SELECT generic_plans, custom_plans FROM pg_prepared_statements "
        "WHERE statement LIKE '%KD_NUMMER BETWEEN%' AND statement NOT LIKE '%pg_prepared_statements%'"));
    ASSERT_EQ(plans.rows.size(), 1u);
    EXPECT_EQ(plans.rows[0][0].toLongLong(), 0);
    // The 8 is the number of loop runs above: each was planned with its own values. The loop must
    // stay longer than five runs to reach the point where a generic plan is possible.
    EXPECT_EQ(plans.rows[0][1].toLongLong(), 8);
}

TEST(StatementRunnerSettings, TimeLimitComesFromTheSettingsFile)
{
    // The three lines cover a set value, an explicit zero and a missing entry. Section and key are
    // found in either case. Zero stays zero, meaning no limit, and is not replaced by the default
    // of 600 seconds, which applies when the entry is absent.
    EXPECT_EQ(StatementRunner::timeLimitFrom(kh::IniFile::fromText(QStringLiteral("[SQL]\nZEITLIMIT=5\n"))), 5);
    EXPECT_EQ(StatementRunner::timeLimitFrom(kh::IniFile::fromText(QStringLiteral("[sql]\nzeitlimit=0\n"))), 0);
    EXPECT_EQ(StatementRunner::timeLimitFrom(kh::IniFile::fromText(QString())), 600);
}

// Runs the TEST_P tests with the database engines as parameter, which is why they ask isPostgres()
// at run time.
KH_INSTANTIATE_DB_TEST(StatementRunnerTest);

} // namespace
