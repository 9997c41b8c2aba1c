// A dataset, its listeners, its details, its master and its connection may be
// destroyed in any order: whichever goes first lets the others go, and what
// remains keeps working without ever reaching back to it. (Windows hold their
// datasets as members and their controls as children; the data modules go
// after the central module that holds the connection.)

#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <optional>

using namespace kh::db;

namespace {

struct Recorder : DataSetListener
{
    std::vector<DataSetEvent> events;
    std::vector<quintptr> destroyed;
    void dataSetEvent(DataSet&, DataSetEvent event, const Field*) override { events.push_back(event); }
    void dataSetDestroyed(DataSet& ds) override { destroyed.push_back(quintptr(&ds)); }
};

class DataSetLifetimeTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const QString integer = TypeMap::columnType(engine(), "INTEGER", 0);
        db().exec(QString("CREATE TABLE KOPF (K_NR %1, K_TEXT %2)").arg(integer, TypeMap::columnType(engine(), "CHAR", 20)));
        db().exec(QString("CREATE TABLE POS (P_KOPF %1, P_NR %1)").arg(integer));
        for (int k : {1, 2}) db().exec("INSERT INTO KOPF (K_NR, K_TEXT) VALUES (?, 'Kopf')", {k});
        for (int p : {1, 2, 3}) db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (1, ?)", {p});
        db().exec("INSERT INTO POS (P_KOPF, P_NR) VALUES (2, 20)");
    }
    static QList<int> lines(Table& pos)
    {
        QList<int> out;
        for (pos.First(); !pos.Eof(); pos.Next()) out << int(pos.FieldByName("P_NR").asInteger());
        return out;
    }
};

TEST_P(DataSetLifetimeTest, MasterAndDetailGoInEitherOrder)
{
    for (const bool masterFirst : {true, false}) {
        SCOPED_TRACE(masterFirst ? "master first" : "detail first");
        std::optional<Table> kopf(std::in_place, db(), "KOPF");
        std::optional<Table> pos(std::in_place, db(), "POS");
        kopf->setIndexFieldNames("K_NR");
        kopf->Open();
        pos->setIndexFieldNames("P_KOPF;P_NR");
        pos->setMasterSource(&*kopf, "K_NR", "P_KOPF");
        pos->Open();
        ASSERT_EQ(lines(*pos), (QList<int>{1, 2, 3}));
        if (masterFirst) {
            kopf.reset();
            // the closing master emptied the detail, which follows no master any more
            EXPECT_EQ(pos->masterSource(), nullptr);
            EXPECT_TRUE(pos->Active());
            EXPECT_TRUE(lines(*pos).isEmpty());
            pos.reset();
        } else {
            pos.reset();
            // moving the master tells no detail
            kopf->Next();
            EXPECT_EQ(kopf->FieldByName("K_NR").asInteger(), 2);
            kopf.reset();
        }
    }
}

TEST_P(DataSetLifetimeTest, ListenerAndDataSetGoInEitherOrder)
{
    // the listener goes first: the dataset tells only the ones that are left
    {
        Table kopf(db(), "KOPF");
        Recorder staying;
        kopf.addListener(&staying);
        {
            Recorder leaving;
            kopf.addListener(&leaving);
        }
        kopf.Open();
        kopf.Next();
        EXPECT_FALSE(staying.events.empty());
    }
    // the dataset goes first: the listener learns it, hears no more of it and
    // goes later without touching it; the listener's other dataset still talks
    Recorder recorder;
    Table pos(db(), "POS");
    pos.addListener(&recorder);
    std::optional<Table> kopf(std::in_place, db(), "KOPF");
    const quintptr gone = quintptr(&*kopf);
    kopf->addListener(&recorder);
    kopf->Open();
    recorder.events.clear();
    kopf.reset();
    EXPECT_EQ(recorder.destroyed, (std::vector<quintptr>{gone}));
    EXPECT_EQ(recorder.events, (std::vector<DataSetEvent>{DataSetEvent::Closed}));
    recorder.events.clear();
    pos.Open();
    EXPECT_EQ(recorder.events, (std::vector<DataSetEvent>{DataSetEvent::Opened}));
}

TEST_P(DataSetLifetimeTest, DataSetsOutliveTheirConnection)
{
    std::unique_ptr<Connection> conn = openSecondConnection();
    Table browsing(*conn, "KOPF");
    Table editing(*conn, "POS");
    Query query(*conn, "SELECT K_NR FROM KOPF");
    browsing.Open();
    editing.setIndexFieldNames("P_KOPF;P_NR");
    editing.Open();
    editing.Edit();
    editing.FieldByName("P_NR").setValue(9);
    query.Open();
    conn.reset();

    for (DataSet* ds : std::initializer_list<DataSet*>{&browsing, &editing, &query}) {
        SCOPED_TRACE(ds == &query ? "query" : ds == &editing ? "editing table" : "browsing table");
        EXPECT_FALSE(ds->Active());
        EXPECT_EQ(ds->connection(), nullptr);
        try {
            ds->Open();
            ADD_FAILURE() << "opened without a connection";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), ErrorCode::ServerAccess);
        }
    }
    // the edit was given up and its record lock went with the connection
    Table pos(db(), "POS");
    pos.setIndexFieldNames("P_KOPF;P_NR");
    pos.Open();
    pos.Edit();
    EXPECT_EQ(pos.FieldByName("P_NR").asInteger(), 1);
    pos.Cancel();
}

KH_INSTANTIATE_DB_TEST(DataSetLifetimeTest);

} // namespace
