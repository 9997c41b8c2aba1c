// Which stored row a dataset row stands for: edits and deletes hit exactly
// that row, a change made by someone else in between is not overwritten, and
// the fields read the right values through every change of state. Tables with
// a key of NOT NULL columns are read without a row identity; tables whose
// unique key allows NULLs, and tables without one, carry it.

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <functional>

using namespace kh::db;

namespace {

class RowIdentityTest : public kh::test::DbEngineTest
{
protected:
    QString type(const char* name, int size = 0) { return TypeMap::columnType(engine(), name, size); }
    // ARTIKEL: key A_NR NOT NULL; LISTE: unique key L_NR that allows NULLs
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().exec(QString("CREATE TABLE ARTIKEL (A_NR %1 NOT NULL, A_NAME %2, A_PREIS %3)")
                      .arg(type("INTEGER"), type("CHAR", 20), type("MONEY")));
        db().exec(QString("CREATE UNIQUE INDEX %1 ON ARTIKEL (A_NR)").arg(db().dialect().physicalIndexName("ARTIKEL", "PRIMARY")));
        for (int nr : {10, 20, 30})
            db().exec("INSERT INTO ARTIKEL (A_NR, A_NAME) VALUES (?, ?)", {nr, QString("Artikel %1").arg(nr)});
        db().exec(QString("CREATE TABLE LISTE (L_NR %1, L_TEXT %2)").arg(type("INTEGER"), type("CHAR", 10)));
        db().exec(QString("CREATE UNIQUE INDEX %1 ON LISTE (L_NR)").arg(db().dialect().physicalIndexName("LISTE", "PRIMARY")));
    }
    int count(const QString& sql) { return db().selectValue(sql).toInt(); }
};

TEST_P(RowIdentityTest, KeyedRowsAreEditedAndDeletedExactlyOnce)
{
    Table t(db(), "ARTIKEL");
    t.setIndexFieldNames("A_NR");
    t.Open();
    t.Next();
    t.Edit();
    t.FieldByName("A_NAME").setValue("Birnen");
    t.Post();
    EXPECT_EQ(db().selectValue("SELECT A_NAME FROM ARTIKEL WHERE A_NR = 20").toString(), "Birnen");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTIKEL WHERE A_NAME = 'Birnen'"), 1);

    // the same row again right after its post: the post's new version counts
    t.Edit();
    t.FieldByName("A_NAME").setValue("Quitten");
    t.Post();
    EXPECT_EQ(db().selectValue("SELECT A_NAME FROM ARTIKEL WHERE A_NR = 20").toString(), "Quitten");

    // a refresh finds the current row again by its key
    t.Last();
    t.Refresh();
    EXPECT_EQ(t.FieldByName("A_NR").asInteger(), 30);

    t.Prior();
    t.Delete();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTIKEL"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTIKEL WHERE A_NR = 20"), 0);
    EXPECT_EQ(t.FieldByName("A_NR").asInteger(), 30);

    // a row inserted through the dataset is edited and deleted like the others
    t.Append();
    t.FieldByName("A_NR").setValue(40);
    t.Post();
    t.Edit();
    t.FieldByName("A_NAME").setValue("Neu");
    t.Post();
    EXPECT_EQ(db().selectValue("SELECT A_NAME FROM ARTIKEL WHERE A_NR = 40").toString(), "Neu");
    t.Delete();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTIKEL"), 2);
}

TEST_P(RowIdentityTest, AChangeBySomeoneElseIsNotOverwritten)
{
    auto other = openSecondConnection();
    Table t(db(), "ARTIKEL");
    t.setIndexFieldNames("A_NR");
    t.Open();
    // changed after the scan, before the edit: the edit starts from the stored row
    other->exec("UPDATE ARTIKEL SET A_PREIS = 5 WHERE A_NR = 10");
    t.Edit();
    EXPECT_EQ(t.FieldByName("A_PREIS").asCurrency(), kh::Currency::fromInt(5));
    t.FieldByName("A_NAME").setValue("Mein Name");
    t.Post();
    EXPECT_EQ(db().selectValue("SELECT A_PREIS FROM ARTIKEL WHERE A_NR = 10").value<kh::Currency>(), kh::Currency::fromInt(5));

    // deleted after the scan: neither the edit nor the delete hits another row
    other->exec("DELETE FROM ARTIKEL WHERE A_NR = 20");
    t.Next();
    try {
        t.Edit();
        FAIL() << "edit of a deleted row was allowed";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::RecordChanged);
    }
    EXPECT_THROW(t.Delete(), DbError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTIKEL"), 2);

    if (!isPostgres()) return;   // SQLite keeps no row versions; record locks guard it
    // changed by a program that takes no record lock while this user edits:
    // the post is refused instead of overwriting the change
    t.Next();
    ASSERT_EQ(t.FieldByName("A_NR").asInteger(), 30);
    t.Edit();
    t.FieldByName("A_NAME").setValue("Meins");
    other->exec("UPDATE ARTIKEL SET A_NAME = 'Fremd' WHERE A_NR = 30");
    try {
        t.Post();
        FAIL() << "lost update";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::RecordChanged);
    }
    EXPECT_EQ(db().selectValue("SELECT A_NAME FROM ARTIKEL WHERE A_NR = 30").toString(), "Fremd");
    t.Cancel();
}

TEST_P(RowIdentityTest, RowsWithANullKeyAreStillToldApart)
{
    // a unique index lets any number of rows have no key: only the row
    // identity tells them apart
    for (int i = 0; i < 3; ++i) db().exec("INSERT INTO LISTE (L_NR, L_TEXT) VALUES (NULL, 'x')");
    db().exec("INSERT INTO LISTE (L_NR, L_TEXT) VALUES (1, 'eins')");
    Table t(db(), "LISTE");
    t.Open();
    ASSERT_TRUE(t.Locate("L_TEXT", "x"));
    ASSERT_TRUE(t.FieldByName("L_NR").isNull());
    t.Edit();
    t.FieldByName("L_TEXT").setValue("y");
    t.Post();
    EXPECT_EQ(count("SELECT COUNT(*) FROM LISTE WHERE L_TEXT = 'y'"), 1);
    ASSERT_TRUE(t.Locate("L_TEXT", "x"));
    t.Delete();
    EXPECT_EQ(count("SELECT COUNT(*) FROM LISTE WHERE L_NR IS NULL"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LISTE WHERE L_TEXT = 'x'"), 1);
    ASSERT_TRUE(t.Locate("L_NR", 1));
    t.Edit();
    t.FieldByName("L_TEXT").setValue("EINS");
    t.Post();
    EXPECT_EQ(db().selectValue("SELECT L_TEXT FROM LISTE WHERE L_NR = 1").toString(), "EINS");
}

// An update is not read back where nothing can differ from what was written;
// what the server does change in the row (a trigger, a new rowid) must still
// reach the dataset, and the next edit and delete must hit the row.
TEST_P(RowIdentityTest, WhatTheServerChangesInAnUpdateReachesTheDataSet)
{
    if (engine() == Engine::SQLite) {
        db().exec("CREATE TRIGGER ARTIKEL_NAME AFTER UPDATE OF A_PREIS ON ARTIKEL BEGIN "
                  "UPDATE ARTIKEL SET A_NAME = A_NAME || '!' WHERE rowid = NEW.rowid; END");
    } else {
        db().execScript("CREATE FUNCTION artikel_name() RETURNS trigger LANGUAGE plpgsql AS "
                        "$$ BEGIN NEW.a_name := NEW.a_name || '!'; RETURN NEW; END $$; "
                        "CREATE TRIGGER artikel_name BEFORE UPDATE OF a_preis ON artikel FOR EACH ROW EXECUTE FUNCTION artikel_name()");
    }
    Table t(db(), "ARTIKEL");
    t.setIndexFieldNames("A_NR");
    t.Open();
    ASSERT_TRUE(t.Locate("A_NR", 20));
    for (const char* expected : {"Artikel 20!", "Artikel 20!!"}) {
        t.Edit();
        t.FieldByName("A_PREIS").setAsCurrency(kh::Currency::fromInt(3));
        t.Post();
        EXPECT_EQ(t.FieldByName("A_NAME").asString(), expected);
    }
    t.Close();

    // SQLite: the INTEGER PRIMARY KEY column is the rowid itself.
    db().exec("CREATE TABLE NUMMERN (N_ID INTEGER PRIMARY KEY, N_TEXT " + type("CHAR", 10) + ")");
    db().exec("INSERT INTO NUMMERN (N_ID, N_TEXT) VALUES (1, 'eins'), (2, 'zwei')");
    Table n(db(), "NUMMERN");
    n.setIndexFieldNames("N_ID");
    n.Open();
    n.Edit();
    n.FieldByName("N_ID").setAsInteger(5);
    n.Post();
    n.Edit();
    n.FieldByName("N_TEXT").setAsString("fünf");
    n.Post();
    EXPECT_EQ(db().selectValue("SELECT N_TEXT FROM NUMMERN WHERE N_ID = 5").toString(), QString::fromUtf8("fünf"));
    n.Delete();
    EXPECT_EQ(count("SELECT COUNT(*) FROM NUMMERN"), 1);
    EXPECT_EQ(db().selectValue("SELECT N_TEXT FROM NUMMERN").toString(), "zwei");
}

TEST_P(RowIdentityTest, TypedGettersFollowEveryChangeOfState)
{
    Table t(db(), "ARTIKEL");
    t.setIndexFieldNames("A_NR");
    t.addCalculatedField("DOPPELT", FieldType::Integer);
    t.OnCalcFields = [](DataSet& ds) { ds.FieldByName("DOPPELT").setValue(ds.FieldByName("A_NR").asInteger() * 2); };
    Field* nr = nullptr;
    Field* name = nullptr;
    Field* preis = nullptr;
    auto expectRow = [&](const char* step, const QVariant& wantNr, const QString& wantName) {
        SCOPED_TRACE(step);
        EXPECT_EQ(nr->isNull(), wantNr.isNull());
        EXPECT_EQ(nr->asInteger(), wantNr.toLongLong());
        EXPECT_EQ(nr->value(), wantNr.isNull() ? QVariant() : QVariant(wantNr.toLongLong()));
        EXPECT_EQ(name->asString(), wantName);
        EXPECT_TRUE(preis->isNull());
        EXPECT_EQ(t.FieldByName("DOPPELT").asInteger(), wantNr.toLongLong() * 2);
    };
    t.Open();
    nr = &t.FieldByName("A_NR");
    name = &t.FieldByName("A_NAME");
    preis = &t.FieldByName("A_PREIS");
    expectRow("open", 10, "Artikel 10");
    t.Next();
    expectRow("next", 20, "Artikel 20");
    t.Edit();
    name->setValue("Im Puffer");
    expectRow("edit", 20, "Im Puffer");
    t.Cancel();
    expectRow("cancel", 20, "Artikel 20");
    t.Insert();
    expectRow("insert", QVariant(), "");
    nr->setValue(15);
    name->setValue("Eingefügt");
    expectRow("insert with values", 15, "Eingefügt");
    t.Post();
    expectRow("post", 15, "Eingefügt");
    t.Delete();
    expectRow("delete", 20, "Artikel 20");
    t.sortBy("A_NR", false);
    expectRow("sort", 20, "Artikel 20");
    t.First();
    expectRow("first after sort", 30, "Artikel 30");
    t.OnFilterRecord = [&](DataSet&) { return nr->asInteger() != 30; };   // reads the row being filtered
    t.setFiltered(true);
    expectRow("filtered", 10, "Artikel 10");
    t.Close();
    EXPECT_TRUE(nr->isNull());
    EXPECT_EQ(name->asString(), "");
}

TEST_P(RowIdentityTest, ATriggerMadeAfterTheTableWasReadCountsFromTheNextOpen)
{
    // Triggers and keys are looked up once per table and connection; a
    // trigger made later must still have its change read back after a post.
    Table t(db(), "LISTE");
    t.Open();
    t.Append();
    t.FieldByName("L_NR").setValue(1);
    t.FieldByName("L_TEXT").setValue("alt");
    t.Post();
    t.Close();
    if (isPostgres()) {
        db().execScript("CREATE FUNCTION liste_setzt() RETURNS trigger LANGUAGE plpgsql AS "
                        "$$ BEGIN NEW.l_text := 'gesetzt'; RETURN NEW; END $$; "
                        "CREATE TRIGGER liste_setzt BEFORE UPDATE ON liste FOR EACH ROW EXECUTE FUNCTION liste_setzt()");
    } else {
        db().execScript("CREATE TRIGGER liste_setzt AFTER UPDATE OF L_TEXT ON LISTE WHEN NEW.L_TEXT = 'roh' "
                        "BEGIN UPDATE LISTE SET L_TEXT = 'gesetzt' WHERE rowid = NEW.rowid; END");
    }
    t.Open();
    t.Edit();
    t.FieldByName("L_TEXT").setValue("roh");
    t.Post();
    EXPECT_EQ(t.FieldByName("L_TEXT").asString().trimmed(), "gesetzt");
    EXPECT_EQ(db().selectValue("SELECT L_TEXT FROM LISTE WHERE L_NR = 1").toString().trimmed(), "gesetzt");
}

// A live query finds its rows again by a unique key its columns hold (on
// PostgreSQL then read without the row identity), else by the identity:
// either way an edit and a delete hit exactly their row, and a change made
// elsewhere while the row is in edit is not overwritten.
TEST_P(RowIdentityTest, LiveQueriesHitTheirRowWhetherFoundByKeyOrByIdentity)
{
    struct Case
    {
        const char* what;
        const char* sql;
        const char* table;
        bool nullKeyRow;         // LISTE gets a row without key first
    } cases[] = {
        {"NOT NULL key, all columns", "SELECT * FROM ARTIKEL ORDER BY A_NR", "ARTIKEL", false},
        {"NOT NULL key, aliased", "SELECT a.A_NR, a.A_NAME FROM ARTIKEL a WHERE a.A_NR >= 20 ORDER BY a.A_NR", "ARTIKEL", false},
        {"key not selected", "SELECT A_NAME, A_PREIS FROM ARTIKEL ORDER BY A_NAME", "ARTIKEL", false},
        {"key allowing NULLs, none stored", "SELECT L_NR, L_TEXT FROM LISTE ORDER BY L_NR", "LISTE", false},
        {"key allowing NULLs, one stored", "SELECT L_TEXT, L_NR FROM LISTE ORDER BY L_TEXT", "LISTE", true},
    };
    auto other = openSecondConnection();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec("DELETE FROM ARTIKEL");
        db().exec("DELETE FROM LISTE");
        for (int nr : {10, 20, 30}) {
            db().exec("INSERT INTO ARTIKEL (A_NR, A_NAME) VALUES (?, ?)", {nr, QString("Artikel %1").arg(nr)});
            db().exec("INSERT INTO LISTE (L_NR, L_TEXT) VALUES (?, ?)", {nr, QString("Liste %1").arg(nr)});
        }
        if (c.nullKeyRow) db().exec("INSERT INTO LISTE (L_NR, L_TEXT) VALUES (NULL, 'AAA')");
        const QString text = QString(c.table) == "ARTIKEL" ? "A_NAME" : "L_TEXT";
        const int before = count(QString("SELECT COUNT(*) FROM %1").arg(c.table));
        Query q(db(), c.sql);
        q.setRequestLive(true);
        q.Open();
        q.First();
        q.Edit();
        q.FieldByName(text).setValue("neu");
        q.Post();
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1 WHERE %2 = 'neu'").arg(c.table, text)), 1);
        if (c.nullKeyRow) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM LISTE WHERE L_NR IS NULL AND L_TEXT = 'neu'"), 1);
        }

        // the next row: changed elsewhere while in edit, the post is refused
        // (PostgreSQL; on SQLite the record lock guards it)
        q.Next();
        const QVariant stored = q.FieldByName(text).value();
        q.Edit();
        q.FieldByName(text).setValue("meins");
        if (isPostgres()) {
            other->exec(QString("UPDATE %1 SET %2 = 'fremd' WHERE %2 = ?").arg(c.table, text), {stored});
            EXPECT_THROW(q.Post(), DbError);
            q.Cancel();
            EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1 WHERE %2 = 'meins'").arg(c.table, text)), 0);
            EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1 WHERE %2 = 'fremd'").arg(c.table, text)), 1);
        } else {
            q.Post();
        }

        // the first row again, then deleted: one row goes, the right one
        q.First();
        q.Delete();
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1").arg(c.table)), before - 1);
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1 WHERE %2 = 'neu'").arg(c.table, text)), 0);
        q.Close();
    }
}

// PostgreSQL: a row read by its key whose key another user has since set to
// NULL is refused as changed, on edit and on delete, and nothing else is hit.
TEST_P(RowIdentityTest, ARowWhoseKeyWentNullElsewhereIsRefusedAsChanged)
{
    if (!isPostgres()) GTEST_SKIP() << "SQLite finds the row by its rowid, which stays";
    db().exec("INSERT INTO LISTE (L_NR, L_TEXT) VALUES (1, 'eins')");
    db().exec("INSERT INTO LISTE (L_NR, L_TEXT) VALUES (2, 'zwei')");
    auto other = openSecondConnection();
    Query q(db(), "SELECT * FROM LISTE ORDER BY L_NR");
    q.setRequestLive(true);
    q.Open();
    other->exec("UPDATE LISTE SET L_NR = NULL WHERE L_NR = 1");
    for (const auto& step : {std::function<void()>([&] { q.Edit(); }), std::function<void()>([&] { q.Delete(); })}) {
        q.First();
        try {
            step();
            FAIL() << "the changed row was taken";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), ErrorCode::RecordChanged);
        }
        EXPECT_EQ(q.State(), DataSetState::Browse);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM LISTE"), 2);
    EXPECT_EQ(db().selectValue("SELECT L_TEXT FROM LISTE WHERE L_NR IS NULL").toString(), "eins");
}

KH_INSTANTIATE_DB_TEST(RowIdentityTest);

} // namespace
