// Switching a table's order while it is open: the rows come in the order a
// fresh read gives, the cursor stays on its row, and whatever someone else
// added, removed or changed meanwhile is there as after a fresh read. Both
// kinds of row identity: a key of NOT NULL columns, and identity cells.

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <functional>

using namespace kh::db;

namespace {

class IndexSwitchTest : public kh::test::DbEngineTest
{
protected:
    QString type(const char* name, int size = 0) { return TypeMap::columnType(engine(), name, size); }
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // OBST: key NR NOT NULL (rows found by it); KORB: a key that allows NULLs (identity cells)
        const QStringList names{"Kiwi", "Apfel", "Mango", "Birne", "Apfel", "Zitrone"};
        for (const char* table : {"OBST", "KORB"}) {
            db().exec(QString("CREATE TABLE %1 (NR %2 %3, NAME %4, PREIS %5)")
                          .arg(table, type("INTEGER"), QString(table) == "OBST" ? "NOT NULL" : "", type("CHAR", 20), type("MONEY")));
            db().exec(QString("CREATE UNIQUE INDEX %1 ON %2 (NR)").arg(db().dialect().physicalIndexName(table, "PRIMARY"), table));
            for (int i = 0; i < names.size(); ++i)
                db().exec(QString("INSERT INTO %1 (NR, NAME, PREIS) VALUES (?, ?, ?)").arg(table), {i + 1, names[i], 1});
        }
    }
    static QStringList rows(Table& t)
    {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << QString("%1:%2").arg(t.FieldByName("NR").asInteger()).arg(t.FieldByName("NAME").asString());
        return out;
    }
    // Back to the six rows of SetUp after a case added row 7, removed or
    // renamed row 2, or renamed row 1 or 6.
    static void restoreSixRows(Connection& c, const QString& table)
    {
        c.exec(QString("DELETE FROM %1 WHERE NR IN (2, 7)").arg(table));
        c.exec(QString("INSERT INTO %1 (NR, NAME, PREIS) VALUES (2, 'Apfel', 1)").arg(table));
        c.exec(QString("UPDATE %1 SET NAME = 'Kiwi' WHERE NR = 1").arg(table));
        c.exec(QString("UPDATE %1 SET NAME = 'Zitrone' WHERE NR = 6").arg(table));
    }
    QStringList freshRows(const QString& table, const QString& order)
    {
        Table fresh(db(), table);
        fresh.setIndexFieldNames(order);
        fresh.Open();
        return rows(fresh);
    }
};

TEST_P(IndexSwitchTest, TheNewOrderIsTheOneAFreshReadGivesWhateverChangedMeanwhile)
{
    struct Case
    {
        const char* name;
        const char* otherUser;   // what another user does while the table is open
    };
    const Case cases[] = {
        {"nothing changed", nullptr},
        {"row added", "INSERT INTO %1 (NR, NAME, PREIS) VALUES (7, 'Banane', 1)"},
        {"row removed", "DELETE FROM %1 WHERE NR = 2"},
        {"order field changed", "UPDATE %1 SET NAME = 'Aprikose' WHERE NR = 6"},
        {"two rows swapped their names", "UPDATE %1 SET NAME = CASE NR WHEN 1 THEN 'Apfel' ELSE 'Kiwi' END WHERE NR IN (1, 2)"},
    };
    auto other = openSecondConnection();
    for (const char* table : {"OBST", "KORB"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1, %2").arg(table, c.name).toStdString());
            Table t(db(), table);
            t.setIndexFieldNames("NR");
            t.Open();
            ASSERT_TRUE(t.Locate("NR", 4));
            if (c.otherUser) other->exec(QString(c.otherUser).arg(table));

            t.setIndexFieldNames("NAME");
            EXPECT_EQ(t.FieldByName("NR").asInteger(), 4) << "the cursor left its row";
            EXPECT_EQ(rows(t), freshRows(table, "NAME"));
            t.setIndexFieldNames("NAME;NR");
            EXPECT_EQ(rows(t), freshRows(table, "NAME;NR"));
            t.setIndexFieldNames("NR");
            EXPECT_EQ(rows(t), freshRows(table, "NR"));
            t.Close();
            restoreSixRows(*other, table);
        }
    }
}

TEST_P(IndexSwitchTest, AnOrderMetBeforeIsReadAgainWhenAnythingWasWrittenSince)
{
    // The second switch to an order may use what the first one read; every
    // write in between, committed or in this connection's open transaction,
    // must show as after a fresh read.
    struct Case
    {
        const char* name;
        std::function<void(Connection& other, Table& self, const QString& table)> write;
    };
    const Case cases[] = {
        {"nothing written", {}},
        {"another user changes an order field",
         [](Connection& o, Table&, const QString& t) { o.exec(QString("UPDATE %1 SET NAME = 'Aprikose' WHERE NR = 6").arg(t)); }},
        {"another user adds a row",
         [](Connection& o, Table&, const QString& t) { o.exec(QString("INSERT INTO %1 (NR, NAME, PREIS) VALUES (7, 'Banane', 1)").arg(t)); }},
        {"another user removes a row", [](Connection& o, Table&, const QString& t) { o.exec(QString("DELETE FROM %1 WHERE NR = 2").arg(t)); }},
        {"the table posts an order field",
         [](Connection&, Table& self, const QString&) {
             ASSERT_TRUE(self.Locate("NR", 6));
             self.Edit();
             self.FieldByName("NAME").setValue("Aprikose");
             self.Post();
         }},
        {"this connection writes past the table",
         [this](Connection&, Table&, const QString& t) { db().exec(QString("UPDATE %1 SET NAME = 'Aprikose' WHERE NR = 6").arg(t)); }},
    };
    auto other = openSecondConnection();
    for (const char* table : {"OBST", "KORB"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1, %2").arg(table, c.name).toStdString());
            Table t(db(), table);
            t.setIndexFieldNames("NR");
            t.Open();
            t.setIndexFieldNames("NAME");
            t.setIndexFieldNames("NR");
            if (c.write) c.write(*other, t, table);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(t.Locate("NR", 4));
            t.setIndexFieldNames("NAME");
            EXPECT_EQ(t.FieldByName("NR").asInteger(), 4) << "the cursor left its row";
            EXPECT_EQ(rows(t), freshRows(table, "NAME"));
            t.setIndexFieldNames("NR");
            EXPECT_EQ(rows(t), freshRows(table, "NR"));
            t.Close();
            restoreSixRows(*other, table);
        }
        // Inside one transaction that has written already, each further write
        // of it counts as well.
        SCOPED_TRACE(QString("%1, a transaction writing between the switches").arg(table).toStdString());
        Table t(db(), table);
        t.setIndexFieldNames("NR");
        t.Open();
        Transaction tx(db());
        db().exec(QString("UPDATE %1 SET PREIS = 2 WHERE NR = 1").arg(table));
        t.setIndexFieldNames("NAME");
        EXPECT_EQ(rows(t), freshRows(table, "NAME"));
        t.setIndexFieldNames("NR");
        db().exec(QString("UPDATE %1 SET NAME = 'Aprikose' WHERE NR = 6").arg(table));
        t.setIndexFieldNames("NAME");
        EXPECT_EQ(rows(t), freshRows(table, "NAME"));
        tx.rollback();
    }
}

TEST_P(IndexSwitchTest, AnEditInProgressIsPostedAndAValueChangedElsewhereShowsWhereRowsCarryAVersion)
{
    Table t(db(), "KORB");
    t.setIndexFieldNames("NR");
    t.Open();
    ASSERT_TRUE(t.Locate("NR", 3));
    t.Edit();
    t.FieldByName("NAME").setValue("Ananas");
    t.setIndexFieldNames("NAME");
    EXPECT_EQ(db().selectValue("SELECT NAME FROM KORB WHERE NR = 3").toString(), "Ananas");
    EXPECT_EQ(t.FieldByName("NR").asInteger(), 3);
    EXPECT_EQ(rows(t), freshRows("KORB", "NAME"));

    if (!isPostgres()) return;   // SQLite rows carry no version; an edit re-reads its row
    auto other = openSecondConnection();
    other->exec("UPDATE KORB SET PREIS = 9 WHERE NR = 5");
    t.setIndexFieldNames("NR");
    ASSERT_TRUE(t.Locate("NR", 5));
    EXPECT_EQ(t.FieldByName("PREIS").asCurrency(), kh::Currency::fromInt(9));
}

TEST_P(IndexSwitchTest, RowsAddedAndRemovedThroughTheTableItselfKeepTheirPlaceInEachOrder)
{
    // rows posted or deleted here sit elsewhere in memory than in the order
    for (const char* table : {"OBST", "KORB"}) {
        SCOPED_TRACE(table);
        Table t(db(), table);
        t.setIndexFieldNames("NAME");
        t.Open();
        t.Append();
        t.FieldByName("NR").setValue(8);
        t.FieldByName("NAME").setValue("Aal");
        t.Post();
        ASSERT_TRUE(t.Locate("NR", 3));
        t.Delete();
        t.setIndexFieldNames("NR");
        EXPECT_EQ(rows(t), freshRows(table, "NR"));
        t.setIndexFieldNames("NAME");
        EXPECT_EQ(rows(t), freshRows(table, "NAME"));
        ASSERT_TRUE(t.Locate("NR", 8));
        t.setIndexFieldNames("NR");
        EXPECT_EQ(t.FieldByName("NR").asInteger(), 8) << "the cursor left its row";
    }
}

TEST_P(IndexSwitchTest, AnIndexNameFollowsIndexesMadeAndDroppedWhileTheProgramRuns)
{
    // Index columns are looked up once per table and connection: a new or
    // rebuilt index must still give its own order from the next read on.
    Table t(db(), "OBST");
    t.setIndexName("PRIMARY");
    t.Open();
    EXPECT_EQ(rows(t).first(), "1:Kiwi");
    EXPECT_THROW(t.setIndexName("NACHNAME"), DbError);
    const QString name = db().dialect().physicalIndexName("OBST", "NACHNAME");
    db().exec(QString("CREATE INDEX %1 ON OBST (NAME)").arg(name));
    t.setIndexName("NACHNAME");
    t.Open();
    EXPECT_EQ(rows(t), freshRows("OBST", "NAME"));
    t.Close();
    db().exec(QString("DROP INDEX %1").arg(name));
    db().exec(QString("CREATE INDEX %1 ON OBST (PREIS, NR)").arg(name));
    t.Open();
    EXPECT_EQ(rows(t), freshRows("OBST", "PREIS;NR"));
}

KH_INSTANTIATE_DB_TEST(IndexSwitchTest);

} // namespace
