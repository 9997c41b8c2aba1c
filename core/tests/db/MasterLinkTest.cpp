// A detail table follows its master: another master record or a changed link
// value shows the rows of that value; a post of the master that keeps the link
// values leaves the detail as it stands (position included), so posting a
// header does not read its lines again. While held, a detail stays where it
// is and follows once at the end.

#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <functional>

using namespace kh::db;

namespace {

class MasterLinkTest : public kh::test::DbEngineTest
{
protected:
    QString type(const char* name, int size = 0) { return TypeMap::columnType(engine(), name, size); }
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().exec(QString("CREATE TABLE KOPF (K_NR %1, K_TEXT %2)").arg(type("INTEGER"), type("CHAR", 20)));
        db().exec(QString("CREATE TABLE POS (P_KOPF %1, P_NR %2)").arg(type("INTEGER"), type("INTEGER")));
        for (int k : {1, 2})
            db().exec("INSERT INTO KOPF (K_NR, K_TEXT) VALUES (?, 'Kopf')", {k});
        for (int p = 1; p <= 3; ++p) db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (1, ?)", {p});
        db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (2, 20)");
    }
    // Opens the headers by number and their lines following the current header.
    static void openLinked(Table& kopf, Table& pos)
    {
        kopf.setIndexFieldNames("K_NR");
        kopf.Open();
        pos.setIndexFieldNames("P_KOPF;P_NR");
        pos.setMasterSource(&kopf, "K_NR", "P_KOPF");
        pos.Open();
    }
    static QList<int> numbers(Table& t)
    {
        QList<int> out;
        const int at = t.currentRow();
        for (t.First(); !t.Eof(); t.Next()) out << int(t.FieldByName("P_NR").asInteger());
        t.moveTo(at);
        return out;
    }
};

TEST_P(MasterLinkTest, APostOfTheMasterReadsTheDetailsAgainOnlyWhenALinkValueChanged)
{
    Table kopf(db(), "KOPF");
    Table pos(db(), "POS");
    openLinked(kopf, pos);
    ASSERT_EQ(numbers(pos), (QList<int>{1, 2, 3}));
    pos.Last();

    // the header's text posted: the lines stay, on the same line
    kopf.Edit();
    kopf.FieldByName("K_TEXT").setValue("Geändert");
    kopf.Post();
    EXPECT_EQ(pos.FieldByName("P_NR").asInteger(), 3);
    EXPECT_EQ(numbers(pos), (QList<int>{1, 2, 3}));

    // the link value posted: the lines of the new value
    kopf.Edit();
    kopf.FieldByName("K_NR").setValue(7);
    kopf.Post();
    EXPECT_TRUE(numbers(pos).isEmpty());

    // another master record and a refresh still read again
    db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (7, 70)");
    kopf.Next();
    EXPECT_EQ(numbers(pos), (QList<int>{20}));
    db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (2, 21)");
    kopf.Refresh();
    EXPECT_EQ(numbers(pos), (QList<int>{20, 21}));
    kopf.Last();
    EXPECT_EQ(kopf.FieldByName("K_NR").asInteger(), 7);
    EXPECT_EQ(numbers(pos), (QList<int>{70}));
}

TEST_P(MasterLinkTest, EnablingControlsReadsTheDetailsAgainOnlyWhenSomethingHappenedMeanwhile)
{
    Table kopf(db(), "KOPF");
    Table pos(db(), "POS");
    openLinked(kopf, pos);
    pos.Last();

    // a scan over the master's rows without moving: the detail stays on its line
    kopf.DisableControls();
    kopf.fetchAll();
    const int texts = kopf.FieldByName("K_TEXT").index();
    for (int r = 0; r < kopf.fetchedRowCount(); ++r)
        EXPECT_EQ(kopf.valueAt(r, texts).toString().trimmed(), "Kopf");
    kopf.EnableControls();
    EXPECT_EQ(pos.FieldByName("P_NR").asInteger(), 3);

    // a move while disabled is passed on when the controls come back
    kopf.DisableControls();
    kopf.DisableControls();
    kopf.Next();
    kopf.EnableControls();
    EXPECT_EQ(numbers(pos), (QList<int>{1, 2, 3}));
    kopf.EnableControls();
    EXPECT_EQ(numbers(pos), (QList<int>{20}));

    // a master without a link value has no details, whatever the table holds
    db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (NULL, 99)");
    kopf.Append();
    kopf.Post();
    EXPECT_TRUE(kopf.FieldByName("K_NR").isNull());
    EXPECT_TRUE(numbers(pos).isEmpty());
    ASSERT_TRUE(kopf.Locate("K_NR", 1));
    EXPECT_EQ(numbers(pos), (QList<int>{1, 2, 3}));
    ASSERT_TRUE(kopf.Locate("K_NR", 2));

    // and a post, too
    kopf.DisableControls();
    kopf.Edit();
    kopf.FieldByName("K_NR").setValue(1);
    kopf.Post();
    kopf.EnableControls();
    EXPECT_EQ(numbers(pos), (QList<int>{1, 2, 3}));
}

TEST_P(MasterLinkTest, AHeldDetailFollowsItsMasterOnceAtTheEndAndOnlyWhereItsLinkMoved)
{
    Table kopf(db(), "KOPF");
    Table pos(db(), "POS");
    openLinked(kopf, pos);
    pos.Last();

    // moves while held leave the detail where it was; at the end it follows
    {
        MasterLinksHeld held({&pos});
        kopf.Next();
        EXPECT_EQ(numbers(pos), (QList<int>{1, 2, 3}));
        kopf.Prior();
        kopf.Next();
    }
    EXPECT_EQ(numbers(pos), (QList<int>{20}));

    // back on the first value before the end: nothing to follow, the row stays
    pos.Last();
    db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (2, 21)");
    {
        MasterLinksHeld held({&pos});
        kopf.Prior();
        kopf.Next();
    }
    EXPECT_EQ(numbers(pos), (QList<int>{20}));

    // a refresh while held reads for the master's current row; nothing after it
    {
        MasterLinksHeld held({&pos});
        kopf.Prior();
        pos.Refresh();
        EXPECT_EQ(numbers(pos), (QList<int>{1, 2, 3}));
        pos.Last();
    }
    EXPECT_EQ(pos.FieldByName("P_NR").asInteger(), 3);

    // nested holds: only the outermost end follows; a failing step ends them too
    try {
        MasterLinksHeld outer({&pos});
        {
            MasterLinksHeld inner({&pos});
            kopf.Next();
        }
        EXPECT_EQ(numbers(pos), (QList<int>{1, 2, 3}));
        throw std::runtime_error("step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(numbers(pos), (QList<int>{20, 21}));
    kopf.Prior();
    EXPECT_EQ(numbers(pos), (QList<int>{1, 2, 3}));
}

// A master value whose details were read again and again finding none (a
// line without a lot, say): every way a detail row can come since is seen at
// the next move onto that value.
TEST_P(MasterLinkTest, ADetailFoundEmptyBeforeSeesEveryRowThatCameSince)
{
    db().exec("INSERT INTO KOPF (K_NR, K_TEXT) VALUES (9, 'Leer')");
    db().exec(QString("CREATE TABLE ANDERE (A_NR %1)").arg(type("INTEGER")));
    struct Case
    {
        const char* what;
        std::function<void(Table& pos)> meanwhile;
        QList<int> shown;
        bool sqliteOnly = false;
    };
    const Case cases[] = {
        {"nothing", [](Table&) {}, {}},
        {"statement", [this](Table&) { db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (9, 91)"); }, {91}},
        {"other dataset",
         [this](Table&) {
             Table other(db(), "POS");
             other.Open();
             other.Append();
             other.FieldByName("P_KOPF").setValue(9);
             other.FieldByName("P_NR").setValue(92);
             other.Post();
         },
         {92}},
        {"second connection",
         [this](Table&) { openSecondConnection()->exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (9, 93)"); }, {93}},
        {"another row's link moved",
         [this](Table&) { db().exec("UPDATE POS SET P_KOPF = 9 WHERE P_NR = 20"); }, {20}},
        {"own insert rolled back",
         [this](Table&) {
             Transaction tx(db());
             db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (9, 94)");
             tx.rollback();
         },
         {}},
        {"savepoint undone by a statement",
         [this](Table&) {
             db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (9, 95)");
             db().exec("SAVEPOINT von_hand");
             db().exec("DELETE FROM POS WHERE P_NR = 95");
             db().exec("ROLLBACK TO von_hand");
             db().exec("RELEASE von_hand");
         },
         {95}, true},
        {"trigger of another table",
         [this](Table&) {
             if (isPostgres()) {
                 db().execScript("CREATE FUNCTION andere_pos() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN INSERT INTO pos (p_kopf, p_nr) VALUES (9, 96); RETURN NEW; END $$; "
                                 "CREATE TRIGGER andere_pos AFTER INSERT ON andere FOR EACH ROW EXECUTE FUNCTION andere_pos()");
             } else {
                 db().execScript("CREATE TRIGGER andere_pos AFTER INSERT ON ANDERE "
                                 "BEGIN INSERT INTO POS (P_KOPF, P_NR) VALUES (9, 96); END");
             }
             db().exec("INSERT INTO ANDERE (A_NR) VALUES (1)");
         },
         {96}},
    };
    for (const Case& c : cases) {
        if (c.sqliteOnly && isPostgres()) continue;
        SCOPED_TRACE(c.what);
        db().exec("DELETE FROM POS WHERE P_KOPF = 9 OR P_NR = 20");
        db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (2, 20)");
        Table kopf(db(), "KOPF");
        Table pos(db(), "POS");
        openLinked(kopf, pos);
        // the empty value read several times, as between the lines of a document
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(kopf.Locate("K_NR", 9));
            EXPECT_TRUE(numbers(pos).isEmpty());
            ASSERT_TRUE(kopf.Locate("K_NR", 1));
            EXPECT_EQ(numbers(pos), (QList<int>{1, 2, 3}));
        }
        c.meanwhile(pos);
        ASSERT_TRUE(kopf.Locate("K_NR", 9));
        EXPECT_EQ(numbers(pos), c.shown);
        // and a refresh on the value itself
        db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (9, 99)");
        pos.Refresh();
        QList<int> more = c.shown;
        more << 99;
        EXPECT_EQ(numbers(pos), more);
        db().exec("DELETE FROM POS WHERE P_NR = 99");
    }
}

KH_INSTANTIATE_DB_TEST(MasterLinkTest);

} // namespace
