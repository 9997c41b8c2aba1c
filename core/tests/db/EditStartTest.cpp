// An edit starts from the row as it is stored now. Where nothing was written
// since the rows were read, or nothing of the row's table since the dataset
// read or wrote the row itself, the dataset may trust what it holds; every
// way the stored row can move away from it must still be seen: another
// dataset or statement of the same connection, a trigger, a post rolled
// back, a table emptied at once.

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <functional>

using namespace kh::db;

namespace {

class EditStartTest : public kh::test::DbEngineTest
{
protected:
    QString type(const char* name, int size = 0) { return TypeMap::columnType(engine(), name, size); }
    // a unique key that allows NULLs: rows carry their identity and are
    // found again by the key where the identity moves with an update
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().exec(QString("CREATE TABLE KISTE (K_NR %1, K_NAME %2, K_MENGE %3)").arg(type("INTEGER"), type("CHAR", 20), type("INTEGER")));
        db().exec(QString("CREATE UNIQUE INDEX %1 ON KISTE (K_NR)").arg(db().dialect().physicalIndexName("KISTE", "PRIMARY")));
        for (int nr : {1, 2, 3})
            db().exec("INSERT INTO KISTE (K_NR, K_NAME, K_MENGE) VALUES (?, ?, 0)", {nr, QString("Kiste %1").arg(nr)});
    }
    // Opens the table, posts one edit of row 1 (so the dataset trusts its rows
    // at their best), lets `meanwhile` happen, then edits row `nr`.
    QString nameAtEdit(int nr, const std::function<void(Table&)>& meanwhile)
    {
        Table t(db(), "KISTE");
        t.setIndexFieldNames("K_NR");
        t.Open();
        t.Edit();
        t.FieldByName("K_MENGE").setValue(1);
        t.Post();
        meanwhile(t);
        if (!t.Locate("K_NR", nr)) return "row gone";
        t.Edit();
        const QString name = t.FieldByName("K_NAME").asString();
        t.Cancel();
        return name;
    }
};

TEST_P(EditStartTest, EveryWriteSinceTheRowsWereReadIsSeen)
{
    EXPECT_EQ(nameAtEdit(2, [](Table&) {}), "Kiste 2");

    EXPECT_EQ(nameAtEdit(2, [this](Table&) { db().exec("UPDATE KISTE SET K_NAME = 'Statement' WHERE K_NR = 2"); }), "Statement");

    EXPECT_EQ(nameAtEdit(3, [this](Table&) {
                  Table other(db(), "KISTE");
                  other.Open();
                  ASSERT_TRUE(other.Locate("K_NR", 3));
                  other.Edit();
                  other.FieldByName("K_NAME").setValue("Andere Tabelle");
                  other.Post();
              }),
              "Andere Tabelle");

    auto second = openSecondConnection();
    EXPECT_EQ(nameAtEdit(1, [&](Table&) { second->exec("UPDATE KISTE SET K_NAME = 'Zweiter' WHERE K_NR = 1"); }), "Zweiter");

    // the dataset's own post, undone with the transaction around it
    EXPECT_EQ(nameAtEdit(2, [this](Table& t) {
                  db().exec("UPDATE KISTE SET K_NAME = 'Kiste 2' WHERE K_NR = 2");
                  t.Refresh();
                  Transaction tx(db());
                  ASSERT_TRUE(t.Locate("K_NR", 2));
                  t.Edit();
                  t.FieldByName("K_NAME").setValue("Zurückgerollt");
                  t.Post();
                  tx.rollback();
              }),
              "Kiste 2");
}

TEST_P(EditStartTest, ATriggerWritingAnotherRowIsSeen)
{
    if (isPostgres()) {
        db().execScript("CREATE FUNCTION kiste_mit() RETURNS trigger LANGUAGE plpgsql AS "
                        "$$ BEGIN IF NEW.k_nr = 1 THEN UPDATE kiste SET k_name = 'Mitgezogen' WHERE k_nr = 3; END IF; RETURN NEW; END $$; "
                        "CREATE TRIGGER kiste_mit AFTER UPDATE ON kiste FOR EACH ROW EXECUTE FUNCTION kiste_mit()");
    } else {
        db().execScript("CREATE TRIGGER kiste_mit AFTER UPDATE OF K_MENGE ON KISTE WHEN NEW.K_NR = 1 "
                        "BEGIN UPDATE KISTE SET K_NAME = 'Mitgezogen' WHERE K_NR = 3; END");
    }
    EXPECT_EQ(nameAtEdit(3, [](Table&) {}), "Mitgezogen");
}

// A row read again at its edit and then posted is held as stored while
// other tables are written, as a document's header is between its lines:
// the next edit of it must still see every way its own table moved.
class HeldRowTest : public EditStartTest
{
protected:
    void SetUp() override
    {
        EditStartTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().exec(QString("CREATE TABLE ANDERE (A_NR %1)").arg(type("INTEGER")));
    }
    void writeOtherTable() { db().exec("INSERT INTO ANDERE (A_NR) VALUES (1)"); }

    // Edits and posts row 1 with the other table written before, between
    // and after, lets `meanwhile` happen, then edits row 1 again: its name
    // then, or what the edit refused.
    QString nameAtNextEdit(const std::function<void(Table&)>& meanwhile)
    {
        Table t(db(), "KISTE");
        t.setIndexFieldNames("K_NR");
        t.Open();
        writeOtherTable();
        t.Edit();
        writeOtherTable();
        t.FieldByName("K_MENGE").setValue(1);
        t.Post();
        writeOtherTable();
        meanwhile(t);
        if (!t.Locate("K_NR", 1)) return "row gone";
        try {
            t.Edit();
        } catch (const DbError& e) {
            return e.code() == ErrorCode::RecordChanged ? "row changed" : "edit failed";
        }
        const QString name = t.FieldByName("K_NAME").asString().trimmed();
        t.Cancel();
        return name;
    }
};

TEST_P(HeldRowTest, EveryWriteOfTheRowsTableSinceItsPostIsSeen)
{
    struct Case
    {
        const char* what;
        std::function<void(Table&)> meanwhile;
        QString name;
        bool sqliteOnly = false;
    };
    const Case cases[] = {
        {"nothing", [](Table&) {}, "Kiste 1"},
        {"statement", [this](Table&) { db().exec("UPDATE KISTE SET K_NAME = 'Statement' WHERE K_NR = 1"); }, "Statement"},
        {"other dataset",
         [this](Table&) {
             Table other(db(), "KISTE");
             other.Open();
             ASSERT_TRUE(other.Locate("K_NR", 1));
             other.Edit();
             other.FieldByName("K_NAME").setValue("Andere Tabelle");
             other.Post();
         },
         "Andere Tabelle"},
        {"second connection",
         [this](Table&) { openSecondConnection()->exec("UPDATE KISTE SET K_NAME = 'Zweiter' WHERE K_NR = 1"); }, "Zweiter"},
        {"own post rolled back",
         [this](Table& t) {
             Transaction tx(db());
             ASSERT_TRUE(t.Locate("K_NR", 1));
             t.Edit();
             t.FieldByName("K_NAME").setValue("Zurückgerollt");
             t.Post();
             writeOtherTable();
             tx.rollback();
         },
         "Kiste 1"},
        {"own post undone by a statement",
         [this](Table& t) {
             db().exec("SAVEPOINT von_hand");
             ASSERT_TRUE(t.Locate("K_NR", 1));
             t.Edit();
             t.FieldByName("K_NAME").setValue("Zurückgerollt");
             t.Post();
             db().exec("ROLLBACK TO von_hand");
             db().exec("RELEASE von_hand");
         },
         "Kiste 1", true},
        {"table emptied at once", [this](Table&) { db().exec("DELETE FROM KISTE"); }, "row changed"},
        {"trigger of another table",
         [this](Table&) {
             if (isPostgres()) {
                 db().execScript("CREATE FUNCTION andere_mit() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN UPDATE kiste SET k_name = 'Mitgezogen' WHERE k_nr = 1; RETURN NEW; END $$; "
                                 "CREATE TRIGGER andere_mit AFTER INSERT ON andere FOR EACH ROW EXECUTE FUNCTION andere_mit()");
             } else {
                 db().execScript("CREATE TRIGGER andere_mit AFTER INSERT ON ANDERE "
                                 "BEGIN UPDATE KISTE SET K_NAME = 'Mitgezogen' WHERE K_NR = 1; END");
             }
             writeOtherTable();
         },
         "Mitgezogen"},
    };
    for (const Case& c : cases) {
        if (c.sqliteOnly && isPostgres()) continue;
        SCOPED_TRACE(c.what);
        db().exec("DELETE FROM KISTE");
        db().exec("INSERT INTO KISTE (K_NR, K_NAME, K_MENGE) VALUES (1, 'Kiste 1', 0)");
        EXPECT_EQ(nameAtNextEdit(c.meanwhile), c.name);
    }
}

KH_INSTANTIATE_DB_TEST(EditStartTest);
KH_INSTANTIATE_DB_TEST(HeldRowTest);

} // namespace
