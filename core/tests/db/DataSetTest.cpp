// Datasets on both engines: navigation, locate, editing with its events,
// row identity, master-detail, values that must round-trip exactly.

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"

#include <functional>
#include <map>

using namespace kh::db;
using kh::Currency;

namespace {

// SetUp builds a KUNDEN table whose rows are written in the order 3, 1, 2, 4, so that number
// order, insertion order and name order differ. The tests rely on 1 Anton, 2 berta, 3 Cäsar and 4
// Bernd, and on "berta" being in lower case. The other columns of these rows start out null.
class DataSetTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or a fatal failure in the base class returns just from its own SetUp, so it has
        // to be asked for here before the database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        const Engine e = engine();
        // The column types come from TypeMap because the engines name them differently; the tests
        // then work with the same logical types on both.
        db().exec(QString("CREATE TABLE KUNDEN (KD_NUMMER %1, KD_NAME1 %2, KD_UMSATZ %3, KD_SEIT %4, KD_AKTIV %5, KD_MEMO %6)")
                      .arg(TypeMap::columnType(e, "INTEGER"), TypeMap::columnType(e, "CHAR", 30), TypeMap::columnType(e, "MONEY"),
                           TypeMap::columnType(e, "DATE"), TypeMap::columnType(e, "LOGICAL"), TypeMap::columnType(e, "MEMO")));
        db().exec(QString("CREATE UNIQUE INDEX %1 ON KUNDEN (KD_NUMMER)").arg(db().dialect().physicalIndexName("KUNDEN", "PRIMARY")));
        for (auto [nr, name] : {std::pair{3, "Cäsar"}, {1, "Anton"}, {2, "berta"}, {4, "Bernd"}})
            db().exec("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (?, ?)", {nr, QString::fromUtf8(name)});
    }
    // Collects the names in the dataset's present order, filter and range. The walk leaves the
    // cursor at the end, so a test that needs a certain row afterwards has to move there itself.
    QStringList names(DataSet& ds)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) out << ds.FieldByName("KD_NAME1").asString();
        return out;
    }
};

TEST_P(DataSetTest, NavigationFollowsTheIndexOrder)
{
    Table t(db(), "KUNDEN");
    t.setIndexFieldNames("KD_NUMMER");
    t.Open();
    EXPECT_TRUE(t.Bof());
    // The field is asked for in lower case although the column was created in upper case: field
    // names are found regardless of case.
    EXPECT_EQ(t.FieldByName("kd_nummer").asInteger(), 1);
    t.Next();
    t.Next();
    // RecNo counts from 1, so two steps from the first row give 3. Prior then goes back to row 2,
    // which is berta.
    EXPECT_EQ(t.RecNo(), 3);
    t.Prior();
    EXPECT_EQ(t.FieldByName("KD_NAME1").asString(), "berta");
    t.Last();
    // Last sets Eof at once while the last row stays current and readable. This differs from a
    // loop with Next, where Eof appears after the step beyond the last row.
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.FieldByName("KD_NUMMER").asInteger(), 4);
    t.Next();   // past the end: stays on the last row
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.FieldByName("KD_NUMMER").asInteger(), 4);
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(names(t), QStringList({"Anton", "berta", QString::fromUtf8("Cäsar"), "Bernd"}));
}

TEST_P(DataSetTest, LocateOptions)
{
    Table t(db(), "KUNDEN");
    t.setIndexFieldNames("KD_NUMMER");
    t.Open();
    struct Case { QString value; int options; qint64 expected; };
    // The third value is the KD_NUMMER of the expected hit, or 0 for no hit. "Ber" with PartialKey
    // passes over "berta" because of its small letter and finds Bernd, number 4. "ber" with both
    // options matches the two names and must stop at berta, number 2, which comes first in index
    // order.
    const Case cases[] = {
        {"Berta", 0, 0},
        {"Berta", LocateOption::CaseInsensitive, 2},
        {"Ber", LocateOption::PartialKey, 4},
        {"ber", LocateOption::PartialKey | LocateOption::CaseInsensitive, 2},
        {"Bernd", 0, 4},
    };
    for (const Case& c : cases) {
        // Starting from the first row makes the outcome of a miss known: the cursor must still be
        // on number 1 afterwards.
        t.First();
        const bool found = t.Locate("KD_NAME1", c.value, c.options);
        EXPECT_EQ(found, c.expected != 0) << c.value.toStdString() << " " << c.options;
        // not found leaves the cursor where it was
        EXPECT_EQ(t.FieldByName("KD_NUMMER").asInteger(), c.expected ? c.expected : 1) << c.value.toStdString();
    }
    // With several fields, their names are separated by semicolons and the values are given in the
    // same order.
    EXPECT_TRUE(t.Locate("KD_NUMMER;KD_NAME1", {3, QString::fromUtf8("Cäsar")}));
    EXPECT_EQ(t.Lookup("KD_NUMMER", {2}, "KD_NAME1").toString(), "berta");
    // Lookup fetched berta from row 2, but the cursor must still be on row 3, where the Locate
    // before it went.
    EXPECT_EQ(t.FieldByName("KD_NUMMER").asInteger(), 3);
}

TEST_P(DataSetTest, EventsRunInOrderAndCancelDiscards)
{
    Table t(db(), "KUNDEN");
    t.setIndexFieldNames("KD_NUMMER");
    QStringList log;
    // Builds a handler that logs its own name. The log is captured by reference, so it must
    // outlive the handlers' use; the name is a copied pointer to a string literal, which lives as
    // long as the program.
    auto h = [&](const char* name) { return [&log, name](DataSet&) { log << name; }; };
    t.AfterOpen = h("AfterOpen");
    t.BeforeInsert = h("BeforeInsert");
    // Fills the key while the new record is being set up, between BeforeInsert and AfterInsert.
    // The test sets just the name afterwards, so the posted row gets its number 9 from here.
    t.OnNewRecord = [&](DataSet& ds) { log << "OnNewRecord"; ds.FieldByName("KD_NUMMER").setValue(9); };
    t.AfterInsert = h("AfterInsert");
    t.BeforeEdit = h("BeforeEdit");
    t.AfterEdit = h("AfterEdit");
    t.BeforePost = h("BeforePost");
    // Logs the state as a number as well, since handlers rely on it: by the time AfterPost runs,
    // the dataset must already have left insert mode.
    t.AfterPost = [&](DataSet& ds) { log << "AfterPost" << QString::number(int(ds.State())); };
    t.BeforeCancel = h("BeforeCancel");
    t.AfterCancel = h("AfterCancel");
    t.BeforeDelete = h("BeforeDelete");
    t.AfterDelete = h("AfterDelete");
    t.Open();
    // Drops the AfterOpen entry, so the comparison below sees just the events of the insert.
    log.clear();

    t.Append();
    t.FieldByName("KD_NAME1").setValue("Neu");
    t.Post();
    EXPECT_EQ(log, QStringList({"BeforeInsert", "OnNewRecord", "AfterInsert", "BeforePost", "AfterPost", "1"}));
    log.clear();

    t.Edit();
    t.FieldByName("KD_NAME1").setValue("Verworfen");
    t.Cancel();
    EXPECT_EQ(log, QStringList({"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
    // Cancel must bring back the posted value in memory too, not merely refrain from writing the
    // edited one.
    EXPECT_EQ(t.FieldByName("KD_NAME1").asString(), "Neu");
    log.clear();

    t.Delete();
    EXPECT_EQ(log, QStringList({"BeforeDelete", "AfterDelete"}));
    // The four rows from SetUp plus the appended one made five; deleting the appended row brings
    // the table back to four.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM KUNDEN").toInt(), 4);
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM KUNDEN WHERE KD_NAME1 = 'Verworfen'").toInt(), 0);

    // an insert cancelled before posting leaves no row; writing needs edit mode
    t.Insert();
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_THROW(t.FieldByName("KD_NAME1").setValue("x"), DbError);
}

TEST_P(DataSetTest, AbortInBeforeInsertLeavesNoRecord)
{
    Table t(db(), "KUNDEN");
    // An exception from BeforeInsert stops the insert before a record exists. It passes through
    // Append to the caller, so the dataset must still be in Browse with its four rows.
    t.BeforeInsert = [](DataSet&) { throw Abort(); };
    t.Open();
    EXPECT_THROW(t.Append(), Abort);
    EXPECT_EQ(t.State(), DataSetState::Browse);
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST_P(DataSetTest, DeleteInTableWithDuplicateRowsRemovesOneRow)
{
    // The three rows are equal in both columns and the table has no key, so a condition built from
    // column values would match them together. Deleting or updating one therefore needs an
    // identity of the row itself.
    db().exec("CREATE TABLE DUP (A INTEGER, B CHAR(5))");
    for (int i = 0; i < 3; ++i) db().exec("INSERT INTO DUP (A, B) VALUES (1, 'x')");
    Table t(db(), "DUP");
    t.Open();
    t.Next();
    t.Delete();
    // The stored rows and the rows in memory are checked separately: a delete that hit the equal
    // rows together would leave 0 in the database while the dataset still counted 2.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM DUP").toInt(), 2);
    EXPECT_EQ(t.RecordCount(), 2);
    // an update also hits exactly one of the equal rows
    t.First();
    t.Edit();
    t.FieldByName("B").setValue("y");
    t.Post();
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM DUP WHERE B = 'y'").toInt(), 1);
}

TEST_P(DataSetTest, MasterDetailFollowsTheMaster)
{
    db().exec(QString("CREATE TABLE ANSPRECHPARTNER (AP_ADRNR %1, AP_NAME %2)")
                  .arg(TypeMap::columnType(engine(), "INTEGER"), TypeMap::columnType(engine(), "CHAR", 30)));
    // Customer 1 has two contacts, customer 2 has one and customer 3 has none, so moving through
    // the master shows a full, a shorter and an empty detail.
    db().exec("INSERT INTO ANSPRECHPARTNER VALUES (1, 'A1'), (1, 'A2'), (2, 'B1')");
    Table master(db(), "KUNDEN");
    master.setIndexFieldNames("KD_NUMMER");
    Table detail(db(), "ANSPRECHPARTNER");
    // Links the master's KD_NUMMER to the detail's AP_ADRNR. Set before either table is open, it
    // limits the detail from its first read: 2 rows for customer 1.
    detail.setMasterSource(&master, "KD_NUMMER", "AP_ADRNR");
    master.Open();
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 2);
    master.Next();
    EXPECT_EQ(detail.RecordCount(), 1);
    EXPECT_EQ(detail.FieldByName("AP_NAME").asString(), "B1");
    master.Next();
    EXPECT_TRUE(detail.IsEmpty());
    // a new detail record gets the link value
    detail.Append();
    // The test sets the name alone. AP_ADRNR has to come from the master's current row, customer
    // 3, or the new contact would not belong to the detail it was entered in.
    detail.FieldByName("AP_NAME").setValue("Zentrale");
    detail.Post();
    EXPECT_EQ(db().selectValue("SELECT AP_ADRNR FROM ANSPRECHPARTNER WHERE AP_NAME = 'Zentrale'").toInt(), 3);

    // a query takes its parameters from the master's fields
    Query q(db(), "SELECT COUNT(*) AS ANZAHL FROM ANSPRECHPARTNER WHERE AP_ADRNR = :KD_NUMMER");
    // The parameter :KD_NUMMER is filled from the master's field of the same name. The query opens
    // on customer 3 and counts the new contact, 1; moving the master to customer 1 must run it
    // again and give 2.
    q.setMasterSource(&master);
    q.Open();
    EXPECT_EQ(q.FieldByName("ANZAHL").asInteger(), 1);
    master.First();
    EXPECT_EQ(q.FieldByName("ANZAHL").asInteger(), 2);
}

TEST_P(DataSetTest, ValuesRoundTripExactly)
{
    Table t(db(), "KUNDEN");
    t.setIndexFieldNames("KD_NUMMER");
    t.Open();
    // The raw value counts ten-thousandths, so four decimals are held exactly. An amount this
    // large with four decimals would show up rounding on the way through the database.
    const Currency money = Currency::fromRaw(12345678901234);   // 1.234.567.890,1234
    const QDate date(1999, 12, 31);
    t.Edit();
    t.FieldByName("KD_UMSATZ").setAsCurrency(money);
    t.FieldByName("KD_SEIT").setAsDate(date);
    t.FieldByName("KD_AKTIV").setAsBoolean(true);
    t.FieldByName("KD_MEMO").setValue("");          // empty, not null
    t.FieldByName("KD_NAME1").setNull();
    t.Post();
    // Closing and opening again makes the checks below read the stored values rather than those
    // still held in memory.
    t.Close();
    t.Open();
    EXPECT_EQ(t.FieldByName("KD_UMSATZ").asCurrency(), money);
    EXPECT_EQ(t.FieldByName("KD_SEIT").asDate(), date);
    EXPECT_TRUE(t.FieldByName("KD_AKTIV").asBoolean());
    EXPECT_FALSE(t.FieldByName("KD_MEMO").isNull());
    EXPECT_EQ(t.FieldByName("KD_MEMO").asString(), "");
    EXPECT_TRUE(t.FieldByName("KD_NAME1").isNull());
    // Customer 2 was not written to, so its memo is null, unlike the empty text stored for
    // customer 1. A null amount still reads as zero through asCurrency, which is why isNull is the
    // way to tell the two apart.
    t.Next();
    EXPECT_TRUE(t.FieldByName("KD_MEMO").isNull());
    EXPECT_EQ(t.FieldByName("KD_UMSATZ").asCurrency(), Currency());
    // small amounts and negative ones too
    for (qint64 raw : {qint64(1), qint64(-5), qint64(99999), qint64(-1234567890123)}) {
        t.Edit();
        t.FieldByName("KD_UMSATZ").setAsCurrency(Currency::fromRaw(raw));
        t.Post();
        // Reads past the dataset with a plain statement and compares the raw integers. Raw 1 is
        // 0.0001 and raw -5 is -0.0005, so a lost last digit or sign would be seen.
        EXPECT_EQ(Currency::fromVariant(db().selectValue("SELECT KD_UMSATZ FROM KUNDEN WHERE KD_NUMMER = 2")).raw(), raw);
    }
}

TEST_P(DataSetTest, ZeroAndEmptyValuesAreNotNull)
{
    // One row holds zero, empty and false values, the other nulls in the same columns. Reading
    // must not turn either kind into the other.
    db().exec("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_UMSATZ, KD_AKTIV, KD_MEMO) VALUES (0, '', 0, ?, '')", {false});
    db().exec("INSERT INTO KUNDEN (KD_NUMMER) VALUES (NULL)");
    Query q(db());
    q.setSQL("SELECT KD_NUMMER, KD_NAME1, KD_UMSATZ, KD_AKTIV, KD_MEMO FROM KUNDEN WHERE KD_NUMMER = 0 OR KD_NUMMER IS NULL"
             " ORDER BY KD_NUMMER");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    bool sawZero = false, sawNull = false;
    for (q.First(); !q.Eof(); q.Next()) {
        // SQLite sorts nulls first by default and PostgreSQL last, so the loop recognises the null
        // row by its content instead of its position, and the two flags prove that both rows were
        // met.
        const bool isNullRow = q.FieldByName("KD_NUMMER").isNull();
        (isNullRow ? sawNull : sawZero) = true;
        for (const char* f : {"KD_NAME1", "KD_UMSATZ", "KD_AKTIV", "KD_MEMO"})
            EXPECT_EQ(q.FieldByName(f).isNull(), isNullRow) << f;
        // This holds for both rows: the typed getters give zero for a null too. Code that must
        // tell them apart has to ask isNull on the field or on its value.
        EXPECT_EQ(q.FieldByName("KD_NUMMER").asInteger(), 0);
        EXPECT_EQ(q.FieldByName("KD_UMSATZ").asCurrency(), Currency());
        EXPECT_EQ(q.FieldByName("KD_NUMMER").value().isNull(), isNullRow);
    }
    EXPECT_TRUE(sawZero && sawNull);
}

TEST_P(DataSetTest, LogicalTextsOfOlderFilesReadByTheirFirstLetter)
{
    // SQLite keeps what was written: imports left texts and numbers in logical
    // columns. Datasets read them as single values do.
    if (engine() != Engine::SQLite) GTEST_SKIP() << "a logical column of the server holds only logical values";
    // Each entry pairs what is stored with what must be read. Among the texts, the first letters
    // T, Y and J in either case and the digit 1 mean true, the rest false. Among the numbers, 2 is
    // true while 0 and -0.5 are false. Null stays null and does not become false.
    const struct { QVariant stored; QVariant want; } cases[] = {
        {"T", true}, {"t", true}, {"1", true}, {"Y", true}, {"y", true}, {"J", true}, {"j", true}, {"Ja", true},
        {"F", false}, {"N", false}, {"0", false}, {"", false}, {"x", false},
        {qint64(2), true}, {qint64(0), false}, {-0.5, false}, {QVariant(), QVariant()},
    };
    db().exec("DELETE FROM KUNDEN");
    int nr = 0;
    // The running number makes ORDER BY KD_NUMMER return the rows in the order of the cases, which
    // the walk below depends on.
    for (const auto& c : cases) db().exec("INSERT INTO KUNDEN (KD_NUMMER, KD_AKTIV) VALUES (?, ?)", {++nr, c.stored});
    Query q(db(), "SELECT KD_NUMMER, KD_AKTIV FROM KUNDEN ORDER BY KD_NUMMER");
    q.Open();
    Table t(db(), "KUNDEN");
    t.setIndexFieldNames("KD_NUMMER");
    t.Open();
    // The same column is read in three ways: as single values, through a query and through a
    // table. They are stepped together, so a difference between them shows up on the case that
    // causes it.
    Rows single = db().select("SELECT KD_AKTIV FROM KUNDEN ORDER BY KD_NUMMER");
    ASSERT_EQ(q.RecordCount(), nr);
    ASSERT_EQ(t.RecordCount(), nr);
    q.First();
    t.First();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        ASSERT_TRUE(single.next());
        EXPECT_EQ(single.value(0), c.want);
        EXPECT_EQ(q.FieldByName("KD_AKTIV").value(), c.want);
        EXPECT_EQ(t.FieldByName("KD_AKTIV").value(), c.want);
        q.Next();
        t.Next();
    }
}

TEST_P(DataSetTest, FetchedRowsFollowInsertDeleteAndSort)
{
    Table t(db(), "KUNDEN");
    t.setIndexFieldNames("KD_NUMMER");
    t.Open();
    // The third row is Cäsar. Insert places the new record before it, so Dora takes position 3 and
    // stays there after the post, although its number 7 would come last in index order.
    t.setRecNo(3);   // KD_NUMMER 3
    t.Insert();      // goes before it in memory
    t.FieldByName("KD_NUMMER").setAsInteger(7);
    t.FieldByName("KD_NAME1").setAsString("Dora");
    t.FieldByName("KD_UMSATZ").setAsCurrency(Currency::fromRaw(-12345));
    t.Post();
    EXPECT_EQ(t.RecNo(), 3);
    t.setRecNo(1);
    t.Delete();      // Anton
    EXPECT_EQ(names(t), (QStringList{"berta", "Dora", QString::fromUtf8("Cäsar"), "Bernd"}));
    // The expected order puts Bernd before berta and berta before Cäsar, so the sort does not
    // separate capital and small letters. A sort by character code would put berta last.
    t.sortBy("KD_NAME1");
    EXPECT_EQ(names(t), (QStringList{"Bernd", "berta", QString::fromUtf8("Cäsar"), "Dora"}));
    // every row still carries its own identity: editing the sorted rows hits the right ones
    ASSERT_TRUE(t.Locate("KD_NAME1", "Dora"));
    EXPECT_EQ(t.FieldByName("KD_UMSATZ").asCurrency(), Currency::fromRaw(-12345));
    t.Edit();
    t.FieldByName("KD_UMSATZ").setAsCurrency(Currency::fromRaw(5));
    t.Post();
    ASSERT_TRUE(t.Locate("KD_NAME1", "Bernd"));
    t.Edit();
    t.FieldByName("KD_NAME1").setAsString("Bernhard");
    t.Post();
    EXPECT_EQ(Currency::fromVariant(db().selectValue("SELECT KD_UMSATZ FROM KUNDEN WHERE KD_NUMMER = 7")), Currency::fromRaw(5));
    EXPECT_EQ(db().selectValue("SELECT KD_NAME1 FROM KUNDEN WHERE KD_NUMMER = 4").toString(), "Bernhard");
    // Four rows, one inserted and one deleted: still four. A higher count would mean that an edit
    // after the sort had added a row instead of changing one.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM KUNDEN").toInt(), 4);
    t.Refresh();
    // Refresh reads the rows anew, yet the cursor must still be on the row that was edited last.
    EXPECT_EQ(t.FieldByName("KD_NAME1").asString(), "Bernhard");
}

TEST_P(DataSetTest, FailingAfterPostRollsTheWholePostBack)
{
    db().exec(QString("CREATE TABLE BUCHUNG (B_NR %1)").arg(TypeMap::columnType(engine(), "INTEGER")));
    Table lines(db(), "KUNDEN");
    Table bookings(db(), "BUCHUNG");
    bookings.Open();
    lines.Open();
    bool failBooking = true;
    // Writes a second table from within the post of the first, on the same connection. The booking
    // is already posted when the exception is thrown, so it disappears only if the whole post,
    // handler included, shares one transaction.
    lines.AfterPost = [&](DataSet& ds) {
        bookings.Append();
        bookings.FieldByName("B_NR").setValue(ds.FieldByName("KD_NUMMER").value());
        bookings.Post();
        if (failBooking) throw DbError(0, "Buchung fehlgeschlagen");
    };
    lines.Append();
    lines.FieldByName("KD_NUMMER").setValue(77);
    EXPECT_THROW(lines.Post(), DbError);
    EXPECT_EQ(lines.State(), DataSetState::Insert);   // the user can correct or cancel
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM KUNDEN WHERE KD_NUMMER = 77").toInt(), 0);
    // Rolling back the KUNDEN row alone would not be enough: the booking posted inside the handler
    // has to go with it.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM BUCHUNG").toInt(), 0);
    failBooking = false;
    // Posts the same pending record again without entering it anew. One booking at the end shows
    // that the failed attempt left none behind.
    lines.Post();
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM KUNDEN WHERE KD_NUMMER = 77").toInt(), 1);
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM BUCHUNG").toInt(), 1);
}

TEST_P(DataSetTest, SecondUsersEditFailsFastWhileTheFirstPosts)
{
    // Record locks work between connections, so the second user needs one of their own. Both
    // tables start on customer 1.
    auto other = openSecondConnection();
    Table mine(db(), "KUNDEN");
    Table theirs(*other, "KUNDEN");
    mine.setIndexFieldNames("KD_NUMMER");
    theirs.setIndexFieldNames("KD_NUMMER");
    mine.Open();
    theirs.Open();
    // Edit itself takes the record lock, before anything is changed or written. The second user is
    // therefore refused on entering edit mode and not after typing, when the post would come too
    // late.
    mine.Edit();
    mine.FieldByName("KD_NAME1").setValue("Erster");
    try {
        theirs.Edit();
        FAIL() << "second edit was allowed";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::RecordLocked);
        EXPECT_TRUE(e.text().contains("5035"));
    }
    // A refused edit must leave the dataset in Browse, so that the user can move on; the next row
    // is not locked.
    EXPECT_EQ(theirs.State(), DataSetState::Browse);
    theirs.Next();
    theirs.Edit();   // another row is free
    theirs.Cancel();
    mine.Post();
    EXPECT_EQ(db().selectValue("SELECT KD_NAME1 FROM KUNDEN WHERE KD_NUMMER = 1").toString(), "Erster");
    // The row in this dataset's memory was read before the first user posted. Edit has to fetch
    // the stored row, or the second user would start from "Anton" and could overwrite "Erster"
    // unseen.
    theirs.First();
    theirs.Edit();   // free again, and the edit starts from the stored row
    EXPECT_EQ(theirs.FieldByName("KD_NAME1").asString(), "Erster");
    theirs.Cancel();

    // the edit-error handler decides what happens with a locked record
    mine.Edit();
    QString seen;
    // By returning ErrorAction::Abort the handler turns the lock error into an Abort exception,
    // which is what the caller then receives in place of the DbError. The original error still
    // reaches the handler with its text.
    theirs.OnEditError = [&](DataSet&, const DbError& e) { seen = e.text(); return ErrorAction::Abort; };
    EXPECT_THROW(theirs.Edit(), Abort);
    EXPECT_TRUE(seen.contains("5035"));
    mine.Cancel();
}

// A post with handlers runs in a transaction; the record lock is given up
// with its commit, and the table is no longer held once the dataset closes.
TEST_P(DataSetTest, PostInATransactionFreesRecordAndTable)
{
    auto other = openSecondConnection();
    Table mine(db(), "KUNDEN");
    Table theirs(*other, "KUNDEN");
    mine.setIndexFieldNames("KD_NUMMER");
    theirs.setIndexFieldNames("KD_NUMMER");
    int afterPost = 0;
    // The handler is there to make Post take the path with a transaction; the counter confirms
    // below that it ran once for each of the two posts.
    mine.AfterPost = [&](DataSet&) { ++afterPost; };
    mine.Open();
    theirs.Open();
    for (const char* name : {"Erster", "Zweiter"}) {   // the same row twice: the lock is taken anew
        mine.Edit();
        mine.FieldByName("KD_NAME1").setValue(name);
        // While mine is in edit mode the lock must hold in the second round as well, although the
        // commit of the first round gave it up.
        EXPECT_THROW(theirs.Edit(), DbError);
        mine.Post();
        theirs.Refresh();
        theirs.Edit();
        EXPECT_EQ(theirs.FieldByName("KD_NAME1").asString(), name);
        theirs.Cancel();
    }
    EXPECT_EQ(afterPost, 2);
    // The post began its own transaction, so it must also have ended it; one left open would keep
    // its locks.
    EXPECT_FALSE(db().inTransaction());

    // inside an outer transaction the post is a savepoint, committed later
    {
        Transaction outer(db());
        mine.Edit();
        mine.FieldByName("KD_NAME1").setValue("Dritter");
        mine.Post();
        // With a transaction already open, Post may finish just its own level. The outer
        // transaction must still be running, and its commit is what stores "Dritter".
        EXPECT_TRUE(db().inTransaction());
        outer.commit();
    }
    EXPECT_EQ(db().selectValue("SELECT KD_NAME1 FROM KUNDEN WHERE KD_NUMMER = 1").toString(), "Dritter");

    mine.Close();
    theirs.Close();
    // An exclusive open from the other connection serves as the probe: it would be refused if a
    // post or a closed dataset had left a hold on the table.
    Table excl(*other, "KUNDEN");
    excl.setExclusive(true);
    EXPECT_NO_THROW(excl.Open());   // nothing of mine still holds the table
}

TEST_P(DataSetTest, ExclusiveOpenFailsWhileOthersHaveTheTableOpen)
{
    auto other = openSecondConnection();
    Table shared(*other, "KUNDEN");
    shared.Open();
    Table excl(db(), "KUNDEN");
    excl.setExclusive(true);
    // One shared opener on another connection is enough to refuse the exclusive open.
    EXPECT_THROW(excl.Open(), DbError);
    // reading the rows anew keeps the table open; a new read that fails closes it
    shared.Refresh();
    EXPECT_THROW(excl.Open(), DbError);
    // Choosing an index on an open table reads its rows anew. With an unknown name that read
    // fails, and the table ends up closed instead of staying open with the old rows.
    EXPECT_THROW(shared.setIndexName("NICHTDA"), DbError);
    EXPECT_FALSE(shared.Active());
    // This succeeds because the failed read also gave up the shared hold. Had the hold survived, a
    // table that looks closed would still block others.
    excl.Open();
    excl.Close();
    // The unknown index name is still set, so it has to be cleared before the table can be opened
    // again.
    shared.setIndexName({});
    shared.Open();
    shared.Close();
    excl.Open();
    Table late(*other, "KUNDEN");
    // The other direction: while one connection holds the table exclusively, a normal open is
    // refused as well, and it works once the holder has closed.
    EXPECT_THROW(late.Open(), DbError);
    excl.Close();
    late.Open();
}

TEST_P(DataSetTest, FilterAndCalculatedFields)
{
    Table t(db(), "KUNDEN");
    t.setIndexFieldNames("KD_NUMMER");
    t.addCalculatedField("DOPPELT", FieldType::Integer);
    t.OnCalcFields = [](DataSet& ds) { ds.FieldByName("DOPPELT").setValue(ds.FieldByName("KD_NUMMER").asInteger() * 2); };
    // Setting the handler filters nothing by itself: the count stays at 4 until setFiltered(true)
    // switches it on. It then keeps berta and Bernd, since the comparison ignores case.
    t.OnFilterRecord = [](DataSet& ds) { return ds.FieldByName("KD_NAME1").asString().startsWith("B", Qt::CaseInsensitive); };
    t.Open();
    EXPECT_EQ(t.RecordCount(), 4);
    t.setFiltered(true);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(names(t), QStringList({"berta", "Bernd"}));
    t.First();
    // The calculated values have to match the rows left by the filter: berta has number 2 and
    // gives 4, Bernd has number 4 and gives 8. Values kept by the old row positions would give 2
    // for the first row.
    EXPECT_EQ(t.FieldByName("DOPPELT").asInteger(), 4);
    t.Next();
    EXPECT_EQ(t.FieldByName("DOPPELT").asInteger(), 8);
    t.setFiltered(false);
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST_P(DataSetTest, AssignmentsWithCalculationsHeldCalculateOnceAtTheEnd)
{
    Table t(db(), "KUNDEN");
    t.setIndexFieldNames("KD_NUMMER");
    t.addCalculatedField("SUMME", FieldType::Integer);
    int runs = 0;
    // Counts its runs, so the test can tell when the calculation happens and not merely that the
    // sum is right.
    t.OnCalcFields = [&](DataSet& ds) {
        ++runs;
        ds.FieldByName("SUMME").setValue(ds.FieldByName("KD_NUMMER").asInteger() + ds.FieldByName("KD_UMSATZ").asInteger());
    };
    t.Open();
    t.First();
    // For customer 1 this is 1 plus 0, because the null amount reads as 0.
    const qint64 stored = t.FieldByName("KD_NUMMER").asInteger() + t.FieldByName("KD_UMSATZ").asInteger();
    t.Edit();
    EXPECT_EQ(t.FieldByName("SUMME").asInteger(), stored);   // the record's own, before any assignment
    runs = 0;
    // Three assignments run while the automatic calculation is held, and one calculation follows
    // them: 10 + 5 = 15 with runs at 1.
    withCalculationsHeld(t, [&] {
        t.FieldByName("KD_NUMMER").setValue(10);
        t.FieldByName("KD_UMSATZ").setValue(5);
        t.FieldByName("KD_NAME1").setValue("Anna");
    });
    EXPECT_EQ(t.FieldByName("SUMME").asInteger(), 15);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(t.autoCalcFields());
    // Outside the hold an assignment makes the sum out of date again: 10 + 7 = 17, and runs goes
    // to 2.
    t.FieldByName("KD_UMSATZ").setValue(7);   // single assignments calculate again
    EXPECT_EQ(t.FieldByName("SUMME").asInteger(), 17);
    EXPECT_EQ(runs, 2);

    // Without a hold too, the calculation runs when a calculated field is
    // read next: once for a series of assignments, not again for a second read.
    runs = 0;
    t.FieldByName("KD_NUMMER").setValue(1);
    t.FieldByName("KD_UMSATZ").setValue(2);
    t.FieldByName("KD_NAME1").setValue("Berta");
    // The assignments have merely marked the sum as out of date. The first read below calculates 1
    // + 2 = 3, and the second read finds it up to date, so runs ends at 1.
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(t.FieldByName("SUMME").asInteger(), 3);
    EXPECT_EQ(t.FieldByName("SUMME").asInteger(), 3);
    EXPECT_EQ(runs, 1);
    // a value set by hand stands until the next assignment, over a pending calculation
    t.FieldByName("KD_UMSATZ").setValue(4);
    // The assignment before this one left a calculation pending. Setting the field by hand must
    // cancel it, or the next read would replace 99. The following assignment starts a new
    // calculation: 10 + 4 = 14.
    t.FieldByName("SUMME").setValue(99);
    EXPECT_EQ(t.FieldByName("SUMME").asInteger(), 99);
    t.FieldByName("KD_NUMMER").setValue(10);
    EXPECT_EQ(t.FieldByName("SUMME").asInteger(), 14);

    // a failing assignment gives the automatic calculation back, and what was
    // assigned before it is calculated
    EXPECT_THROW(withCalculationsHeld(t, [&] {
                     t.FieldByName("KD_UMSATZ").setValue(20);
                     // The unknown field name throws in the middle of the hold. The assignment
                     // before it stands, so the sum read afterwards is 10 + 20 = 30.
                     t.FieldByName("GIBTESNICHT").setValue(1);
                 }),
                 DbError);
    EXPECT_TRUE(t.autoCalcFields());
    EXPECT_EQ(t.FieldByName("SUMME").asInteger(), 30);
    // Leaves edit mode without writing the numbers tried above to customer 1.
    t.Cancel();
}

TEST_P(DataSetTest, CalculatedFieldsComeAndGoBetweenOpens)
{
    Table t(db(), "KUNDEN");
    t.setIndexFieldNames("KD_NUMMER");
    t.addCalculatedField("DOPPELT", FieldType::Integer, 0, "Doppelt", "#,##0");
    t.addCalculatedField("HALB", FieldType::Float);
    EXPECT_TRUE(t.hasCalculatedField("doppelt"));   // seen before the first Open
    EXPECT_FALSE(t.hasCalculatedField("KD_NUMMER"));
    t.OnCalcFields = [](DataSet& ds) {
        // The handler stays attached after DOPPELT is removed. FindField then returns a null
        // pointer, where FieldByName would throw for a missing field, so the check lets one
        // handler serve both sets of fields.
        if (Field* f = ds.FindField("DOPPELT")) f->setValue(ds.FieldByName("KD_NUMMER").asInteger() * 2);
        if (Field* f = ds.FindField("HALB")) f->setValue(ds.FieldByName("KD_NUMMER").asInteger() / 2.0);
    };
    t.Open();
    EXPECT_EQ(t.FieldByName("DOPPELT").displayLabel(), "Doppelt");
    EXPECT_EQ(t.FieldByName("DOPPELT").displayFormat(), "#,##0");
    // A stored column and a calculated one are both given settings from the program, since the
    // rebuild on the next Open has to keep them for either kind.
    t.FieldByName("KD_UMSATZ").setDisplayFormat("#,##0.00");
    t.FieldByName("HALB").setDisplayLabel("Hälfte");
    // The refused removal must leave HALB in place: it is still expected after the close and in
    // the second opening.
    EXPECT_THROW(t.removeCalculatedField("HALB"), DbError);   // only while closed
    t.Close();

    // Removing the first of two: the other must still find its own value.
    EXPECT_TRUE(t.removeCalculatedField("doppelt"));
    // The first removal found the field in spite of the lower-case name. The second finds nothing
    // and reports that with false instead of throwing.
    EXPECT_FALSE(t.removeCalculatedField("DOPPELT"));
    EXPECT_FALSE(t.hasCalculatedField("DOPPELT"));
    EXPECT_EQ(t.FindField("DOPPELT"), nullptr);
    EXPECT_NE(t.FindField("HALB"), nullptr);
    t.addCalculatedField("DREIFACH", FieldType::Integer, 0, "Dreifach");
    t.Open();
    EXPECT_EQ(t.FindField("DOPPELT"), nullptr);
    t.Locate("KD_NUMMER", 3);
    // Customer 3 gives 3 / 2.0 = 1.5. HALB was the second calculated field and is now the first,
    // so a value looked up by its old position would be wrong here.
    EXPECT_DOUBLE_EQ(t.FieldByName("HALB").asFloat(), 1.5);
    // The handler does not fill the new field, so it must be null and not carry over a value from
    // the removed one.
    EXPECT_TRUE(t.FieldByName("DREIFACH").isNull());
    EXPECT_EQ(t.FieldByName("DREIFACH").displayLabel(), "Dreifach");
    // What the program set on fields survives the rebuild of the fields.
    EXPECT_EQ(t.FieldByName("HALB").displayLabel(), QString::fromUtf8("Hälfte"));
    EXPECT_EQ(t.FieldByName("KD_UMSATZ").displayFormat(), "#,##0.00");
    EXPECT_EQ(t.FieldByName("KD_NAME1").displayLabel(), "KD_NAME1");
}

TEST_P(DataSetTest, RangesOnTheIndexFields)
{
    Table t(db(), "KUNDEN");
    t.setIndexFieldNames("KD_NUMMER");
    t.Open();
    // Both ends belong to the range: 2 to 3 yields berta and Cäsar. cancelRange brings back the
    // four rows.
    t.setRange({2}, {3});
    EXPECT_EQ(names(t), QStringList({"berta", QString::fromUtf8("Cäsar")}));
    t.cancelRange();
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST_P(DataSetTest, DescendingIndexOrdersAndRangesDownwards)
{
    // Customers 1 and 2 share a group; per group the newest date first.
    const Engine e = engine();
    db().exec(QString("CREATE TABLE ZA (ZA_ADR %1, ZA_DATUM %2, ZA_TEXT %3)")
                  .arg(TypeMap::columnType(e, "INTEGER"), TypeMap::columnType(e, "DATE"), TypeMap::columnType(e, "CHAR", 10)));
    // The second column runs downwards. The rows below are inserted out of order, so the expected
    // sequence can come from the index order alone.
    db().exec(QString("CREATE INDEX %1 ON ZA (ZA_ADR, ZA_DATUM DESC)").arg(db().dialect().physicalIndexName("ZA", "ADRDESC")));
    const struct { int adr; QDate datum; const char* text; } rows[] = {
        {1, QDate(2024, 3, 1), "1-03"}, {2, QDate(2024, 1, 5), "2-01"}, {1, QDate(2024, 1, 1), "1-01"},
        {1, QDate(2024, 5, 9), "1-05"}, {2, QDate(2024, 7, 7), "2-07"},
    };
    for (const auto& r : rows) db().exec("INSERT INTO ZA (ZA_ADR, ZA_DATUM, ZA_TEXT) VALUES (?, ?, ?)", {r.adr, r.datum, QString(r.text)});
    const auto idx = db().catalogue().indexes("ZA");
    ASSERT_EQ(idx.size(), 1u);
    EXPECT_EQ(idx[0].columns, QStringList({"ZA_ADR", "ZA_DATUM"}));
    // The flags run parallel to the column names: ZA_ADR ascends and ZA_DATUM descends. The range
    // limits depend on knowing this for each column.
    EXPECT_EQ(idx[0].descending, QList<bool>({false, true}));

    Table t(db(), "ZA");
    t.setIndexName("ADRDESC");
    t.Open();
    auto texts = [&] {
        QStringList out;
        for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName("ZA_TEXT").asString();
        return out;
    };
    EXPECT_EQ(texts(), QStringList({"1-05", "1-03", "1-01", "2-07", "2-01"}));
    // In index order the start of a descending column is its later date.
    const struct { QVariantList von, bis; QStringList expected; } cases[] = {
        {{1, QDate(2024, 4, 1)}, {1, QDate(2024, 1, 1)}, {"1-03", "1-01"}},
        {{1, QDate(2024, 3, 1)}, {2, QDate(2024, 7, 7)}, {"1-03", "1-01", "2-07"}},
        {{1}, {1}, {"1-05", "1-03", "1-01"}},
    };
    for (const auto& c : cases) {
        // The first case starts at 1 April and goes down to 1 January, so the row of 9 May lies
        // before the start and is left out. The second begins inside group 1 and ends at 7 July in
        // group 2, so "2-01" falls behind the end. The third gives just the leading column and
        // takes the whole group.
        t.setRange(c.von, c.bis);
        EXPECT_EQ(texts(), c.expected) << c.von.value(1).toString().toStdString();
    }
    // The range must be gone before the filter condition is set, or the rows of address 2 would
    // still be limited by the last range on address 1.
    t.cancelRange();
    // A detail of an address follows the descending order too.
    t.setFilterCondition("ZA_ADR = ?", {2});
    EXPECT_EQ(texts(), QStringList({"2-07", "2-01"}));
}

TEST_P(DataSetTest, LiveQueryWritesBackToItsTable)
{
    // ZEHN is computed by the statement and has no column to be written back to, which is why it
    // has to be read-only in a query that is otherwise editable.
    Query q(db(), "SELECT KD_NUMMER, KD_NAME1, KD_NUMMER * 10 AS ZEHN FROM KUNDEN WHERE KD_NUMMER >= :VON ORDER BY KD_NUMMER");
    q.setRequestLive(true);
    q.ParamByName("VON").setValue(3);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_TRUE(q.FieldByName("ZEHN").isReadOnly());
    q.Edit();
    q.FieldByName("KD_NAME1").setValue("Caesar");
    q.Post();
    EXPECT_EQ(db().selectValue("SELECT KD_NAME1 FROM KUNDEN WHERE KD_NUMMER = 3").toString(), "Caesar");
    // After the post the computed column still has its value, 3 * 10, for the row that was
    // written.
    EXPECT_EQ(q.FieldByName("ZEHN").asInteger(), 30);
    // a plain query without RequestLive is read-only
    Query ro(db(), "SELECT * FROM KUNDEN");
    ro.Open();
    EXPECT_THROW(ro.Edit(), DbError);
}

TEST_P(DataSetTest, MemTableKeepsRowsUntilClosed)
{
    MemTable m;
    m.addField("ZusatzText1", FieldType::String, 80);
    m.addField("Betrag", FieldType::Currency);
    m.Open();
    m.Append();
    m.FieldByName("ZUSATZTEXT1").setValue("Hallo");
    // The text is converted to the field's type on assignment, with the comma as decimal sign:
    // "12,34" becomes raw 123400 in ten-thousandths.
    m.FieldByName("Betrag").setValue("12,34");
    m.Post();
    EXPECT_EQ(m.RecordCount(), 1);
    EXPECT_EQ(m.FieldByName("Betrag").asCurrency(), Currency::fromRaw(123400));
    // Switching a filter reads the rows again: what was posted, changed or deleted stays so.
    m.Append();
    m.FieldByName("ZUSATZTEXT1").setValue("Weg");
    m.Post();
    m.Append();
    m.FieldByName("ZUSATZTEXT1").setValue("Nein");
    m.Post();
    ASSERT_TRUE(m.Locate("ZUSATZTEXT1", "Weg"));
    m.Delete();
    ASSERT_TRUE(m.Locate("ZUSATZTEXT1", "Hallo"));
    m.Edit();
    m.FieldByName("ZUSATZTEXT1").setValue("Ja");
    m.Post();
    m.OnFilterRecord = [](DataSet& ds) { return ds.FieldByName("ZUSATZTEXT1").asString() != "Nein"; };
    m.setFiltered(true);
    // Of the rows "Ja" and "Nein" the filter leaves one. A re-read from older content would show
    // "Hallo" or bring the deleted "Weg" back.
    ASSERT_EQ(m.RecordCount(), 1);
    EXPECT_EQ(m.FieldByName("ZUSATZTEXT1").asString(), "Ja");
    m.setFiltered(false);
    EXPECT_EQ(m.RecordCount(), 2);
    m.Close();
    // These rows were entered by hand and belong to the opening in which they were made, so a new
    // opening starts empty.
    m.Open();
    EXPECT_TRUE(m.IsEmpty());
}

// A memory table opened with a statement holds each value as its field's
// type, exactly as the same values given as rows: the statement's columns
// come in their own types (an integer column into a float or money field, a
// text into a number or a date, a float sum into money), nulls stay null and
// fields beyond the columns are null.
TEST_P(DataSetTest, MemTableOpenedWithAStatementHoldsTheFieldsTypesAsRowsGivenAsValues)
{
    const Engine e = engine();
    // W_ZAHL uses the same character type as W_TEXT: its numbers are stored as texts, with and
    // without blanks, so that reading them into an integer field needs a real conversion.
    db().exec(QString("CREATE TABLE WERTE (W_G %1, W_TEXT %2, W_BETRAG %3, W_TAG %4, W_MENGE %5, W_JA %6, W_ZAHL %2)")
                  .arg(TypeMap::columnType(e, "INTEGER"), TypeMap::columnType(e, "CHAR", 20), TypeMap::columnType(e, "MONEY"),
                       TypeMap::columnType(e, "DATE"), TypeMap::columnType(e, "DOUBLE"), TypeMap::columnType(e, "LOGICAL")));
    const QVariant null;
    struct Row { QVariant g, text, betrag, tag, menge, ja, zahl; };
    const Row data[] = {
        {1, QString::fromUtf8("Cäsar"), QVariant::fromValue(*Currency::parse("2.50")), QDate(2024, 3, 15), 4.0, true, "42"},
        {1, "Birnen", QVariant::fromValue(*Currency::parse("0.25")), null, 0.5, false, " 7 "},
        {2, null, null, QDate(2024, 2, 29), null, null, null},
        {3, QString::fromUtf8("Äpfel"), QVariant::fromValue(*Currency::parse("-1.0001")), QDate(1999, 12, 31), -2.25, true, "0"},
    };
    for (const Row& r : data)
        db().exec("INSERT INTO WERTE (W_G, W_TEXT, W_BETRAG, W_TAG, W_MENGE, W_JA, W_ZAHL) VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {r.g, r.text, r.betrag, r.tag, r.menge, r.ja, r.zahl});
    // per group: its number into a float and into money, the first text, the
    // sums of the amounts and quantities (the latter also into money), the
    // last day, the number text into an integer
    const QString sql = "SELECT W_G, W_G AS G_FLOAT, W_G AS G_MONEY, MIN(W_TEXT), SUM(W_BETRAG), MAX(W_TAG), SUM(W_MENGE),"
                        " SUM(W_MENGE) AS MENGE_MONEY, MAX(W_ZAHL) FROM WERTE WHERE W_G >= :VON GROUP BY W_G ORDER BY W_G";
    const auto felder = [](MemTable& t) {
        t.addField("G", FieldType::Integer);
        t.addField("G_FLOAT", FieldType::Float);
        t.addField("G_MONEY", FieldType::Currency);
        t.addField("TEXT", FieldType::String, 20);
        t.addField("BETRAG", FieldType::Currency);
        t.addField("TAG", FieldType::Date);
        t.addField("MENGE", FieldType::Float);
        t.addField("MENGE_MONEY", FieldType::Currency);
        t.addField("ZAHL", FieldType::Integer);
    };
    MemTable byStatement, byValues;
    felder(byStatement);
    felder(byValues);
    byStatement.addField("FEHLT", FieldType::Float);   // beyond the columns: null
    byValues.addField("FEHLT", FieldType::Float);
    const QVariantMap von{{"VON", 1}};
    // The statement's columns are matched to the fields by position and not by name: MIN(W_TEXT),
    // the fourth column, goes into TEXT, the fourth field.
    byStatement.openWith(db().select(sql, von));
    std::vector<QVariantList> rows;
    // Runs the same statement again and collects its values as plain rows. The second table takes
    // them through setInitialRows and serves as the yardstick for the first.
    for (Rows r = db().select(sql, von); r.next();) {
        QVariantList row;
        for (int c = 0; c < r.columnCount(); ++c) row << r.value(c);
        rows.push_back(row);
    }
    byValues.setInitialRows(std::move(rows));
    byValues.Open();

    ASSERT_EQ(byStatement.RecordCount(), 3);
    ASSERT_EQ(byValues.RecordCount(), 3);
    const QStringList names{"G", "G_FLOAT", "G_MONEY", "TEXT", "BETRAG", "TAG", "MENGE", "MENGE_MONEY", "ZAHL", "FEHLT"};
    for (byStatement.First(), byValues.First(); !byStatement.Eof(); byStatement.Next(), byValues.Next()) {
        for (const QString& n : names) {
            SCOPED_TRACE(QString("row %1, %2").arg(byStatement.RecNo()).arg(n).toStdString());
            const QVariant got = byStatement.FieldByName(n).value(), want = byValues.FieldByName(n).value();
            EXPECT_EQ(got.isNull(), want.isNull());
            if (!want.isNull()) {
                // The type is compared for values that are not null, because equality alone could
                // hold between, say, a whole number and a float of the same size.
                EXPECT_EQ(got.typeId(), want.typeId());
            }
            EXPECT_EQ(got, want);
        }
    }
    // and what that is: the fields' own types
    byStatement.First();
    EXPECT_EQ(byStatement.FieldByName("G_FLOAT").value().typeId(), QMetaType::Double);
    EXPECT_EQ(byStatement.FieldByName("G_MONEY").value().value<Currency>(), Currency::fromInt(1));
    // Group 1 has the amounts 2.50 and 0.25, which give 2.75. Its quantities 4.0 and 0.5 give the
    // 4.5 expected in the money field below.
    EXPECT_EQ(byStatement.FieldByName("BETRAG").value().value<Currency>(), *Currency::parse("2.75"));
    EXPECT_EQ(byStatement.FieldByName("TEXT").asString(), QString::fromUtf8("Birnen"));
    EXPECT_EQ(byStatement.FieldByName("MENGE").value().typeId(), QMetaType::Double);
    EXPECT_EQ(byStatement.FieldByName("MENGE_MONEY").value().value<Currency>(), *Currency::parse("4.5"));
    EXPECT_EQ(byStatement.FieldByName("ZAHL").value().toLongLong(), 42);
    EXPECT_TRUE(byStatement.FieldByName("FEHLT").isNull());
    // Group 2 consists of a single row with a day and otherwise nulls, so its text and its sum of
    // quantities are null and not empty or 0.
    byStatement.Next();
    EXPECT_TRUE(byStatement.FieldByName("TEXT").isNull());
    EXPECT_TRUE(byStatement.FieldByName("MENGE").isNull());
    EXPECT_EQ(byStatement.FieldByName("TAG").asDate(), QDate(2024, 2, 29));
    // a column that does not convert is refused, and the table stays closed
    MemTable bad;
    bad.addField("TAG", FieldType::Date);
    EXPECT_THROW(bad.openWith(db().select("SELECT W_TEXT FROM WERTE WHERE W_G = 1", QVariantMap{})), DbError);
    EXPECT_FALSE(bad.Active());
}

// The rows of a statement across several blocks (a column beyond the fields
// left out): deleting, editing and
// appending find their row however many came before, a re-read keeps what
// was posted, and opening again shows the statement's rows as they came.
TEST_P(DataSetTest, MemTableOpenedWithAStatementEditsItsRowsAndOpensAgainAsItCame)
{
    const Engine e = engine();
    db().exec(QString("CREATE TABLE NUMMERN (N_NR %1, N_TEXT %2)")
                  .arg(TypeMap::columnType(e, "INTEGER"), TypeMap::columnType(e, "CHAR", 10)));
    for (int nr = 1; nr <= 300; ++nr) db().exec("INSERT INTO NUMMERN (N_NR, N_TEXT) VALUES (?, ?)", {nr, QString("n%1").arg(nr)});
    MemTable m;
    m.addField("NR", FieldType::Integer);
    m.addField("TEXT", FieldType::String, 10);
    // a column beyond the fields is left out
    m.openWith(db().select("SELECT N_NR, N_TEXT, N_NR * 2 AS DOPPELT FROM NUMMERN ORDER BY N_NR", QVariantMap{}));
    ASSERT_EQ(m.RecordCount(), 300);
    // The statement delivers three columns for two fields; DOPPELT must not create a field of its
    // own.
    EXPECT_EQ(m.fieldCount(), 2);
    // The rows are keyed by their number, so the comparison checks which text belongs to which
    // number, wherever the row stands.
    const auto texts = [&] {
        std::map<qint64, QString> out;
        for (m.First(); !m.Eof(); m.Next()) out[m.FieldByName("NR").asInteger()] = m.FieldByName("TEXT").asString();
        return out;
    };
    ASSERT_TRUE(m.Locate("NR", 10));
    // Row 10 is deleted before the edits, so the rows behind it move up by one. An edit that went
    // by the old position would change the neighbouring row.
    m.Delete();
    for (int nr : {1, 64, 65, 200, 300}) {
        ASSERT_TRUE(m.Locate("NR", nr));
        m.Edit();
        m.FieldByName("TEXT").setValue(QString("x%1").arg(nr));
        m.Post();
    }
    m.Append();
    m.FieldByName("NR").setValue(301);
    m.FieldByName("TEXT").setValue("neu");
    m.Post();
    // Edits a row that was appended here and did not come from the statement; its change has to be
    // kept in the same way.
    ASSERT_TRUE(m.Locate("NR", 301));
    m.Edit();
    m.FieldByName("TEXT").setValue("neu2");
    m.Post();
    std::map<qint64, QString> want;
    for (int nr = 1; nr <= 300; ++nr) want[nr] = QString("n%1").arg(nr);
    want.erase(10);
    for (int nr : {1, 64, 65, 200, 300}) want[nr] = QString("x%1").arg(nr);
    want[301] = "neu2";
    EXPECT_EQ(texts(), want);
    m.OnFilterRecord = [](DataSet& ds) { return ds.FieldByName("NR").asInteger() % 2 == 0; };
    // Switching the filter on and off reads the rows again twice, and the changes made so far must
    // survive both.
    m.setFiltered(true);
    m.setFiltered(false);
    EXPECT_EQ(texts(), want);
    m.Close();
    // Unlike a table filled by hand, this one starts again with the statement's rows: number 10 is
    // back, the edited texts read "n1" and so on, and 301 is gone.
    m.Open();
    std::map<qint64, QString> came;
    for (int nr = 1; nr <= 300; ++nr) came[nr] = QString("n%1").arg(nr);
    EXPECT_EQ(texts(), came);
    // an empty result opens an empty table
    m.openWith(db().select("SELECT N_NR, N_TEXT FROM NUMMERN WHERE N_NR < 0", QVariantMap{}));
    EXPECT_TRUE(m.Active());
    EXPECT_TRUE(m.IsEmpty());
}

TEST_P(DataSetTest, RowsRevisionStaysOnlyWhileRowsAreAddedBehindTheLast)
{
    Table t(db(), "KUNDEN");
    t.setIndexFieldNames("KD_NUMMER");
    t.Open();
    // Loads the remaining rows first, so that the cases below measure their own step and not rows
    // still being fetched.
    t.fetchAll();
    Table other(db(), "KUNDEN");
    other.Open();
    EXPECT_NE(t.rowsRevision(), other.rowsRevision());   // never the same for two datasets
    struct Case
    {
        const char* step;
        bool keeps;
        std::function<void()> run;
    };
    // The cases build on one another and must keep their order: the edit changes the row inserted
    // just before it, and the delete removes the row with number 9 that the first case appended.
    const std::vector<Case> cases{
        {"append behind the last", true, [&] { t.Append(); t.FieldByName("KD_NUMMER").setValue(9); t.Post(); }},
        {"moving", true, [&] { t.First(); t.Last(); }},
        {"insert before a row", false, [&] { t.First(); t.Insert(); t.FieldByName("KD_NUMMER").setValue(8); t.Post(); }},
        {"edit posted", false, [&] { t.Edit(); t.FieldByName("KD_NAME1").setValue("Y"); t.Post(); }},
        {"delete", false, [&] { t.Last(); t.Delete(); }},
        {"refresh", false, [&] { t.Refresh(); }},
        {"sort", false, [&] { t.sortBy("KD_NAME1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const quint64 before = t.rowsRevision();
        c.run();
        // Tested in both directions: a revision that changes without need fails here just like one
        // that stays the same after rows have moved or changed.
        EXPECT_EQ(t.rowsRevision() == before, c.keeps);
    }
}

// Computed columns: a first row with a whole number must not cut the
// decimals of the rows after it (grouped sums, rates).
TEST_P(DataSetTest, ComputedColumnsKeepTheDecimalsOfLaterRows)
{
    db().exec(QString("CREATE TABLE ZAHL (G %1, BETRAG %2)")
                  .arg(TypeMap::columnType(engine(), "INTEGER"), TypeMap::columnType(engine(), "MONEY")));
    struct Row { int g; const char* betrag; };
    for (const Row& r : {Row{1, "40.00"}, Row{1, "56.00"}, Row{2, "96.52"}, Row{3, "0.25"}})
        db().exec("INSERT INTO ZAHL (G, BETRAG) VALUES (?, ?)", {r.g, QVariant::fromValue(*Currency::parse(r.betrag))});
    Query q(db());
    // Group 1 adds up to 40 + 56 = 96, a whole number, and its rate is 2. If the column type were
    // taken from that first row as an integer, group 2 would lose the decimals of 96.52 and 2.5.
    q.setSQL("SELECT G, SUM(BETRAG) AS S, CASE G WHEN 1 THEN 2 WHEN 2 THEN 2.5 ELSE 0 END AS R, COUNT(*) AS N "
             "FROM ZAHL GROUP BY G ORDER BY G");
    q.Open();
    struct Expected { const char* sum; double rate; qint64 count; };
    const Expected expected[] = {{"96.00", 2.0, 2}, {"96.52", 2.5, 1}, {"0.25", 0.0, 1}};
    for (const Expected& e : expected) {
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("S").asCurrency(), *Currency::parse(e.sum)) << e.sum;
        EXPECT_DOUBLE_EQ(q.FieldByName("R").asFloat(), e.rate) << e.sum;
        EXPECT_EQ(q.FieldByName("N").asInteger(), e.count) << e.sum;
        q.Next();
    }
}

// Amounts at the edge of what a money column holds come back exactly; beyond
// it they are refused when written and reported when read, never read back
// as another amount.
TEST_P(DataSetTest, AmountsBeyondTheMoneyRangeAreRefusedOnWriteAndReportedOnRead)
{
    const Currency largest = Currency::fromRaw(Currency::MaxStoredRaw);
    // The integer division drops the fraction, leaving the largest whole amount that can be
    // stored. Its negative counterpart is tested with it.
    const Currency largestWhole = Currency::fromInt(Currency::MaxStoredRaw / Currency::Scale);
    for (Currency c : {largestWhole, -largestWhole, *Currency::parse("12345678901.2345")}) {
        db().exec("UPDATE KUNDEN SET KD_UMSATZ = ? WHERE KD_NUMMER = 1", {QVariant::fromValue(c)});
        Query q(db());
        q.setSQL("SELECT KD_UMSATZ FROM KUNDEN WHERE KD_NUMMER = 1");
        q.Open();
        EXPECT_EQ(q.FieldByName("KD_UMSATZ").asCurrency(), c) << c.toPlainString().toStdString();
    }

    // Runs the step and compares the code of the DbError it must throw. A step that ends without
    // an error is reported as a failure, and the test goes on with the next one.
    const auto expectCode = [](auto&& run, int code) {
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), code) << e.what();
        }
    };
    // One ten-thousandth above the limit, the smallest possible step beyond it. The negative
    // amount goes through a plain statement and the positive one through a table's Post, so both
    // ways of writing are checked.
    const Currency beyond = largest + Currency::fromRaw(1);
    expectCode([&] { db().exec("UPDATE KUNDEN SET KD_UMSATZ = ? WHERE KD_NUMMER = 2", {QVariant::fromValue(-beyond)}); },
               ErrorCode::OutOfRange);
    Table t(db(), "KUNDEN");
    t.setIndexFieldNames("KD_NUMMER");
    t.Open();
    ASSERT_TRUE(t.Locate("KD_NUMMER", 2));
    t.Edit();
    t.FieldByName("KD_UMSATZ").setValue(QVariant::fromValue(beyond));
    expectCode([&] { t.Post(); }, ErrorCode::OutOfRange);
    // The failed post leaves the record in edit mode, so it is given up here. The column was null
    // from the start and must still be null after the two refused writes.
    t.Cancel();
    EXPECT_TRUE(db().selectValue("SELECT KD_UMSATZ FROM KUNDEN WHERE KD_NUMMER = 2").isNull());

    // Written past the layer (another program, a hand-made statement): the
    // column takes it, the read must not turn it into 0 or a negative amount.
    for (const char* literal : {"999999999999999.9999", "-999999999999999", "100000000000000"}) {
        SCOPED_TRACE(literal);
        // The amount stands in the statement's text and is not bound as a value, so the check on
        // written amounts does not see it. The last one, 100000000000000, is 10 to the power of 18
        // in ten-thousandths, which still fits 64 bits: the limit on reading is tighter than an
        // overflow.
        db().exec(QString("UPDATE KUNDEN SET KD_UMSATZ = %1 WHERE KD_NUMMER = 3").arg(literal));
        // Opening and reading are both inside the step, so the error may come from either, as long
        // as no wrong amount is handed out.
        expectCode([&] {
            Query q(db());
            q.setSQL("SELECT KD_UMSATZ FROM KUNDEN WHERE KD_NUMMER = 3");
            q.Open();
            (void)q.FieldByName("KD_UMSATZ").asCurrency();
        }, ErrorCode::OutOfRange);
    }
}

KH_INSTANTIATE_DB_TEST(DataSetTest);

} // namespace
