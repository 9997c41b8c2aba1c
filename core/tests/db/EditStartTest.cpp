// An edit starts from the row as it is stored now. Where nothing was written
// since the rows were read, the dataset may trust what it holds; every way
// the stored row can move away from it must still be seen: another dataset
// or statement of the same connection, a trigger, a post rolled back.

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

KH_INSTANTIATE_DB_TEST(EditStartTest);

} // namespace
