// Connections, plain statements, transactions and dictionary properties.

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace kh::db;

namespace {

class ConnectionTest : public kh::test::DbEngineTest {};

TEST_P(ConnectionTest, EventsRunAroundConnectAndDisconnect)
{
    QStringList log;
    Connection c;
    c.AfterConnect = [&](Connection& conn) { log << "after connect" << QString::number(conn.isOpen()); };
    c.BeforeDisconnect = [&](Connection& conn) { log << "before disconnect" << QString::number(conn.isOpen()); };
    c.AfterDisconnect = [&](Connection& conn) { log << "after disconnect" << QString::number(conn.isOpen()); };
    c.open(dbParams());
    c.close();
    c.close();   // closing a closed connection runs nothing
    EXPECT_EQ(log, QStringList({"after connect", "1", "before disconnect", "1", "after disconnect", "0"}));
}

TEST_P(ConnectionTest, NestedTransactionRollsBackOnlyInnerPart)
{
    db().exec("CREATE TABLE T (N INTEGER)");
    {
        Transaction outer(db());
        db().exec("INSERT INTO T (N) VALUES (?)", {1});
        {
            Transaction inner(db());
            db().exec("INSERT INTO T (N) VALUES (?)", {2});
        }   // not committed: rolled back
        db().exec("INSERT INTO T (N) VALUES (?)", {3});
        outer.commit();
    }
    Rows r = db().select("SELECT N FROM T ORDER BY N");
    QList<qint64> got;
    while (r.next()) got << r.value(0).toLongLong();
    EXPECT_EQ(got, QList<qint64>({1, 3}));
    EXPECT_EQ(db().transactionDepth(), 0);
}

// The first statement of a transaction may travel together with its start:
// it must still be inside the transaction, fail cleanly, and a transaction
// that sent nothing must still run what its commit carries.
TEST_P(ConnectionTest, TheFirstStatementOfATransactionIsPartOfIt)
{
    auto other = openSecondConnection();
    db().exec("CREATE TABLE T (N INTEGER)");
    db().exec("CREATE UNIQUE INDEX T_PRIMARY ON T (N)");
    const QString insert = QStringLiteral("INSERT INTO T (N) VALUES (?)");
    db().exec(insert, {1});   // the statement is known to the server before the transactions below
    {
        Transaction t(db());
        db().exec(insert, {2});
        EXPECT_EQ(other->selectValue("SELECT COUNT(*) FROM T").toLongLong(), 1) << "visible before the commit";
    }   // rolled back
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM T").toLongLong(), 1);
    {
        Transaction t(db());
        try {
            db().exec(insert, {1});
            FAIL() << "duplicate accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), ErrorCode::DuplicateKey);
        }
    }
    EXPECT_EQ(db().transactionDepth(), 0);
    db().exec(insert, {3});   // the connection goes on as before
    {
        Transaction t(db());
        t.commitThen(QStringLiteral("INSERT INTO T (N) VALUES (4)"));
    }
    {
        Transaction t(db());
        db().exec(insert, {5});
        t.commit();
    }
    Rows r = other->select("SELECT N FROM T ORDER BY N");
    QList<qint64> got;
    while (r.next()) got << r.value(0).toLongLong();
    EXPECT_EQ(got, QList<qint64>({1, 3, 4, 5}));
}

// Savepoints may wait for the statement that follows them and travel with
// it: whatever runs inside one is undone by its rollback and kept by its
// release, also when nothing ran between them, when levels follow one
// another under the same name, and when the first statement inside fails.
TEST_P(ConnectionTest, SavepointsHoldWhateverTravelsWithThem)
{
    auto other = openSecondConnection();
    db().exec("CREATE TABLE T (N INTEGER)");
    db().exec("CREATE UNIQUE INDEX T_PRIMARY ON T (N)");
    const QString insert = QStringLiteral("INSERT INTO T (N) VALUES (?)");
    db().exec(insert, {1});
    {
        Transaction outer(db());
        { Transaction empty(db()); empty.commit(); }   // released with nothing inside
        { Transaction empty(db()); }                   // rolled back with nothing inside
        {
            Transaction kept(db());
            db().exec(insert, {2});
            kept.commit();
        }
        {
            Transaction undone(db());   // the same level again, after a release
            db().exec(insert, {3});
            {
                Transaction deeper(db());
                db().exec(insert, {4});
                deeper.commit();
            }
        }   // undoes 3 and 4
        {
            Transaction failing(db());
            EXPECT_THROW(db().exec(insert, {1}), DbError);   // the first statement inside fails
        }
        db().exec(insert, {5});   // the transaction goes on after the failed savepoint
        EXPECT_EQ(other->selectValue("SELECT COUNT(*) FROM T").toLongLong(), 1) << "visible before the commit";
        outer.commit();
    }
    EXPECT_EQ(db().transactionDepth(), 0);
    Rows r = other->select("SELECT N FROM T ORDER BY N");
    QList<qint64> got;
    while (r.next()) got << r.value(0).toLongLong();
    EXPECT_EQ(got, QList<qint64>({1, 2, 5}));
}

TEST_P(ConnectionTest, NamedParametersAreBoundNotSpliced)
{
    db().exec("CREATE TABLE T (S CHAR(40), N INTEGER)");
    const QString evil = "x'); DROP TABLE T; --";
    db().exec("INSERT INTO T (S, N) VALUES (:S, :N)", QVariantMap{{"s", evil}, {"N", 5}});
    EXPECT_EQ(db().selectValue("SELECT S FROM T WHERE N = ?", {5}).toString(), evil);
    // a colon inside a literal and a cast are no parameters
    Rows r = db().select("SELECT ':X' AS A FROM T WHERE N = :N", QVariantMap{{"N", 5}});
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value("a").toString(), ":X");
}

TEST_P(ConnectionTest, DictionaryPropertiesPersistAcrossConnections)
{
    EXPECT_EQ(db().versionMajor(), 0);
    db().setDictionaryProperty(DictionaryProperty::VersionMajor, "3");
    db().setDictionaryProperty(DictionaryProperty::VersionMinor, "4");
    db().setDictionaryProperty(DictionaryProperty::VersionMinor, "5");
    auto other = openSecondConnection();
    EXPECT_EQ(other->versionMajor(), 3);
    EXPECT_EQ(other->versionMinor(), 5);
    EXPECT_EQ(other->dictionaryProperty("missing", "dflt"), "dflt");
}

TEST_P(ConnectionTest, EngineErrorsCarryTheSystemsCodes)
{
    db().exec("CREATE TABLE T (N INTEGER)");
    db().exec("CREATE UNIQUE INDEX T_PRIMARY ON T (N)");
    db().exec("INSERT INTO T (N) VALUES (1)");
    try {
        db().exec("INSERT INTO T (N) VALUES (1)");
        FAIL() << "duplicate accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::DuplicateKey);
        EXPECT_TRUE(e.text().contains("7057"));
    }
    try {
        db().select("SELECT * FROM NOSUCHTABLE");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::FileNotFound);
    }
}

TEST_P(ConnectionTest, ATextWithASecondStatementIsRefusedAndRunsNothing)
{
    db().exec("CREATE TABLE T (N INTEGER)");
    db().exec("INSERT INTO T (N) VALUES (1)");
    const auto tableCount = [&] { return db().catalogue().tables().size(); };
    const qsizetype tablesBefore = tableCount();
    // SQLite would run the first statement and drop the rest unseen.
    const char* refused[] = {
        "CREATE TABLE ERSTE (A INTEGER); CREATE TABLE ZWEITE (B INTEGER)",
        "DELETE FROM T; INSERT INTO T (N) VALUES (2)",
        "UPDATE T SET N = 5;\n-- second\nUPDATE T SET N = 6",
        "DELETE FROM T /* x */ ; /* y */ DELETE FROM T",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(db().exec(sql), DbError);
        EXPECT_THROW(db().select(sql), DbError);
    }
    EXPECT_EQ(tableCount(), tablesBefore);
    EXPECT_EQ(db().selectValue("SELECT N FROM T").toInt(), 1);

    // Blanks, comments and semicolons after the statement are no statement.
    const char* accepted[] = {
        "UPDATE T SET N = N + 1;",
        "UPDATE T SET N = N + 1 ;; -- done\n",
        "; UPDATE T SET N = N + 1 /* one */ ;\n/* more */",
    };
    for (const char* sql : accepted) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(db().exec(sql), 1);
    }
    EXPECT_EQ(db().selectValue("SELECT N FROM T; -- the value").toInt(), 4);

    // Scripts are the way to run several statements at once.
    db().execScript("CREATE TABLE ERSTE (A INTEGER); CREATE TABLE ZWEITE (B INTEGER)");
    EXPECT_EQ(tableCount(), tablesBefore + 2);
}

// A NUL would end the text on one engine and not on the other: refused on
// both, before anything runs.
TEST_P(ConnectionTest, ANulInAStatementOrABoundTextIsRefusedAndRunsNothing)
{
    db().exec("CREATE TABLE T (A INTEGER, S VARCHAR(20))");
    for (int a : {1, 2, 99}) db().exec("INSERT INTO T (A, S) VALUES (?, 'x')", {a});
    const QString nul(QChar(0));
    const QString statement = "DELETE FROM T WHERE A >= 1" + nul + " AND A = 99";
    EXPECT_THROW(db().exec(statement), DbError);
    EXPECT_THROW(db().select(statement), DbError);
    EXPECT_THROW(db().execScript(statement), DbError);
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM T").toInt(), 3);

    EXPECT_THROW(db().exec("UPDATE T SET S = ? WHERE A = 1", {QString("ab" + nul + "cd")}), DbError);
    EXPECT_THROW(db().exec("UPDATE T SET S = :S WHERE A = 1", QVariantMap{{"S", QString("ab" + nul)}}), DbError);
    EXPECT_THROW(db().select("SELECT A FROM T WHERE S = ?", {QString(nul)}), DbError);
    EXPECT_EQ(db().selectValue("SELECT S FROM T WHERE A = 1").toString(), "x");
    try {
        db().exec("UPDATE T SET S = ? WHERE A = 1", {QString("ab" + nul)});
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::InvalidSql);
    }
    // Bytes may hold anything.
    db().exec(QString("CREATE TABLE B (D %1)").arg(TypeMap::columnType(engine(), "BLOB")));
    EXPECT_NO_THROW(db().exec("INSERT INTO B (D) VALUES (?)", {QByteArray("a\0b", 3)}));
}

TEST_P(ConnectionTest, ConnectedUsersListsLiveSessionsOnly)
{
    auto second = openSecondConnection("MEIER");
    auto users = db().connectedUsers();
    QStringList names;
    for (const auto& u : users) names << u.userName;
    EXPECT_TRUE(names.contains("TEST"));
    EXPECT_TRUE(names.contains("MEIER"));
    second->close();
    names.clear();
    for (const auto& u : db().connectedUsers()) names << u.userName;
    EXPECT_FALSE(names.contains("MEIER"));
}

TEST_P(ConnectionTest, MissingDatabaseIsReportedAndNeverMade)
{
    ConnectionParams p = dbParams();
    p.create = false;
    QString missing;
    if (isPostgres()) {
        missing = QStringLiteral("kh_fehlt_%1").arg(QCoreApplication::applicationPid());
        p.database = kh::test::withServerDatabase(kh::test::testServerConnectionString(), missing);
    } else {
        ASSERT_TRUE(QDir(tempDir()).mkpath("LEER"));
        missing = QDir(tempDir()).filePath("LEER/KISTENHOF.ADD");
        p.database = missing;
    }
    // The second try finds nothing the first one left behind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Connection c;
        try {
            c.open(p);
            ADD_FAILURE() << "opened a missing database";
        } catch (const DbError& e) {
            if (!isPostgres()) {
                EXPECT_EQ(e.code(), ErrorCode::FileNotFound);
                EXPECT_EQ(e.message(), "Datenbank nicht gefunden: " + missing);
            }
        }
        EXPECT_FALSE(c.isOpen());
    }
    if (isPostgres()) {
        EXPECT_FALSE(db().selectValue("SELECT 1 FROM pg_database WHERE datname = ?", {missing}).isValid());
        return;
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    // Only the explicit switch makes the file.
    p.create = true;
    Connection c;
    c.open(p);
    EXPECT_TRUE(QFileInfo(missing).isFile());
}

KH_INSTANTIATE_DB_TEST(ConnectionTest);

} // namespace
