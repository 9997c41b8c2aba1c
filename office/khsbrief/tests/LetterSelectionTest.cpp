// The statement of the serial letters: its lines and bound parameters from
// the choices, on the customer table as a tenant has it, and the rows it
// fetches on both engines.
#include "office/khsbrief/rules/LetterData.h"
#include "office/khsbrief/rules/LetterSelection.h"
#include "office/khsbrief/rules/SerialLetters.h"

#include "core/db/Connection.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

using namespace kh::khsbrief;
using kh::db::ColumnInfo;
using kh::db::FieldType;

namespace {

// The fields follow customerColumns, where KD_PLZ stands before KD_ORT, and not the order of the
// table's default fields.
const QString Select = QStringLiteral("SELECT TRUE as OK, K. KD_NAME1,KD_PLZ,KD_ORT,KD_STRASSE,KD_EMAIL FROM KUNDEN K");

// A hand-made catalogue, so the statement tests need no database. Its integer, currency and date
// columns exist to exercise the value conversion.
std::vector<ColumnInfo> customerColumns()
{
    auto col = [](const char* name, FieldType type) {
        ColumnInfo c;
        c.name = QString::fromLatin1(name);
        c.fieldType = type;
        return c;
    };
    return {col("KD_NUMMER", FieldType::Integer), col("KD_NAME1", FieldType::String), col("KD_PLZ", FieldType::String),
            col("KD_ORT", FieldType::String),     col("KD_STRASSE", FieldType::String), col("KD_EMAIL", FieldType::String),
            col("KD_UMSATZ", FieldType::Currency), col("KD_SEIT", FieldType::Date)};
}

// The starting point of the cases: customer table, nothing checked, no conditions. With an empty
// checked set only the five default fields remain of the eight columns.
LetterChoices defaults()
{
    LetterChoices c;
    c.table = customerTable();
    QStringList list;
    for (const auto& col : customerColumns())
        list << col.name;
    c.fields = fieldsToFetch(list, {}, c.table);
    return c;
}

} // namespace

// Table-driven: each case changes the default choices and names the exact lines and parameters it
// expects, so a change in how the statement is split into lines shows up here.
TEST(LetterStatement, LinesAndParametersOfTheChoices)
{
    struct Case
    {
        const char* name;
        // Receives the defaults by reference and alters only what its case is about.
        std::function<void(LetterChoices&)> choose;
        QStringList lines;
        QVariantMap params;
    };
    const QList<Case> cases = {
        {"nothing checked: the five default fields in column order", [](LetterChoices&) {}, {Select}, {}},
        {"only with e-mail and a postal-code range",
         [](LetterChoices& c) {
             c.onlyWithEmail = true;
             // The e-mail line already holds the WHERE, so the range has to be joined by AND. The
             // postal code is a text column, hence string parameters.
             c.selection = {{QStringLiteral("KD_PLZ"), QStringLiteral("10000"), QStringLiteral("19999")}};
         },
         {Select, QStringLiteral("WHERE KD_EMAIL <> ''"), QStringLiteral("AND"),
          QStringLiteral("KD_PLZ BETWEEN :VONKD_PLZ AND :BISKD_PLZ")},
         {{QStringLiteral("VONKD_PLZ"), QStringLiteral("10000")}, {QStringLiteral("BISKD_PLZ"), QStringLiteral("19999")}}},
        {"an empty Von adds no condition, whatever Bis holds",
         [](LetterChoices& c) { c.selection = {{QStringLiteral("KD_PLZ"), QString(), QStringLiteral("5")}}; },
         {Select},
         {}},
        {"two ranges without the e-mail line: WHERE, then AND",
         [](LetterChoices& c) {
             // The blank row between the two ranges must leave no trace, neither a stray AND nor a
             // parameter. KD_NUMMER is an integer column, so its ends are expected as qlonglong,
             // while KD_ORT keeps strings.
             c.selection = {{QStringLiteral("KD_NUMMER"), QStringLiteral("1"), QStringLiteral("20")},
                            {QString(), QString(), QString()},
                            {QStringLiteral("KD_ORT"), QStringLiteral("A"), QStringLiteral("M")}};
         },
         {Select, QStringLiteral("WHERE"), QStringLiteral("KD_NUMMER BETWEEN :VONKD_NUMMER AND :BISKD_NUMMER"),
          QStringLiteral("AND"), QStringLiteral("KD_ORT BETWEEN :VONKD_ORT AND :BISKD_ORT")},
         {{QStringLiteral("VONKD_NUMMER"), qlonglong(1)},
          {QStringLiteral("BISKD_NUMMER"), qlonglong(20)},
          {QStringLiteral("VONKD_ORT"), QStringLiteral("A")},
          {QStringLiteral("BISKD_ORT"), QStringLiteral("M")}}},
        {"sort: absteigend gives DESC, an empty order ASC",
         [](LetterChoices& c) {
             // The trailing blank row must not add another comma line after KD_NAME1.
             c.sort = {{QStringLiteral("KD_ORT"), Absteigend}, {QStringLiteral("KD_NAME1"), QString()}, {QString(), QString()}};
         },
         {Select, QStringLiteral("ORDER BY"), QStringLiteral("KD_ORT DESC"), QStringLiteral(","),
          QStringLiteral("KD_NAME1 ASC")},
         {}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so no choice carries over into the next one.
        LetterChoices choices = defaults();
        c.choose(choices);
        const LetterStatement st = buildLetterStatement(choices, customerColumns());
        // Checked first and with its text, because a refusal would otherwise appear only as
        // missing lines.
        EXPECT_TRUE(st.error.isEmpty()) << c.name << ": " << st.error.toStdString();
        EXPECT_EQ(st.lines, c.lines) << c.name;
        EXPECT_EQ(st.params, c.params) << c.name;
    }
}

// Covers both ways to be refused, a value that does not convert and a name the table lacks, and
// then the accepted notations of a date.
TEST(LetterStatement, ValuesThatDoNotFitTheirColumnAndForeignNamesAreRefused)
{
    // The first two rows put the bad value once in Von and once in Bis, since each end is
    // converted separately. The date has the right shape but names a day that does not exist.
    const QList<SelectionRow> refused = {
        {QStringLiteral("KD_NUMMER"), QStringLiteral("abc"), QStringLiteral("5")},
        {QStringLiteral("KD_NUMMER"), QStringLiteral("1"), QStringLiteral("x")},
        {QStringLiteral("KD_SEIT"), QStringLiteral("31.02.2026"), QStringLiteral("01.03.2026")},
        {QStringLiteral("KD_UMSATZ"), QStringLiteral("viel"), QStringLiteral("1")},
        // Only the table's own column names ever reach the text.
        {QStringLiteral("KD_NAME1; DROP TABLE KUNDEN"), QStringLiteral("a"), QStringLiteral("b")},
    };
    for (const SelectionRow& row : refused) {
        LetterChoices choices = defaults();
        choices.selection = {row};
        const LetterStatement st = buildLetterStatement(choices, customerColumns());
        EXPECT_FALSE(st.error.isEmpty()) << row.field.toStdString() << " " << row.von.toStdString();
        // A refusal must not hand out the SELECT line that was already built when the range was
        // examined.
        EXPECT_TRUE(st.lines.isEmpty());
    }
    LetterChoices sorted = defaults();
    // Sort fields run through a lookup of their own, so they need their own check beside the
    // selection rows.
    sorted.sort = {{QStringLiteral("1; DELETE FROM KUNDEN"), Aufsteigend}};
    EXPECT_FALSE(buildLetterStatement(sorted, customerColumns()).error.isEmpty());

    // Typed values in German notation bind as their type.
    LetterChoices typed = defaults();
    // One range mixes German and ISO notation; both ends must arrive as QDate values.
    typed.selection = {{QStringLiteral("KD_SEIT"), QStringLiteral("01.02.2026"), QStringLiteral("2026-03-31")}};
    const LetterStatement st = buildLetterStatement(typed, customerColumns());
    EXPECT_EQ(st.params.value(QStringLiteral("VONKD_SEIT")), QVariant(QDate(2026, 2, 1)));
    EXPECT_EQ(st.params.value(QStringLiteral("BISKD_SEIT")), QVariant(QDate(2026, 3, 31)));
}

TEST(LetterStatement, DefaultFieldsAreWholeNamesNotPartsOfThem)
{
    // KD_NAME is the beginning of the default field KD_NAME1 and must not be taken for it.
    // KD_STRASSE and KD_PLZ are left out on purpose: defaults missing from the list do not appear
    // in the result.
    const QStringList list = {QStringLiteral("KD_NUMMER"), QStringLiteral("KD_NAME"), QStringLiteral("KD_NAME1"),
                              QStringLiteral("KD_ORT"), QStringLiteral("KD_EMAIL"), QStringLiteral("KD_FAX")};
    // KD_FAX comes last because it is last in the list, not because it was checked by hand.
    EXPECT_EQ(fieldsToFetch(list, {QStringLiteral("KD_FAX")}, customerTable()),
              (QStringList{QStringLiteral("KD_NAME1"), QStringLiteral("KD_ORT"), QStringLiteral("KD_EMAIL"),
                           QStringLiteral("KD_FAX")}));
}

// Follows the grids through a user's steps; every expectation builds on the rows the steps before
// it left behind.
TEST(LetterGrids, DroppingRemovingAndTypingTheOrder)
{
    // The grid begins with one empty row, which the first drop fills. The second field finds the
    // last row filled and is appended, giving two rows.
    QList<SelectionRow> sel{SelectionRow()};
    EXPECT_TRUE(dropField(sel, QStringLiteral("KD_PLZ")));
    EXPECT_FALSE(dropField(sel, QStringLiteral("KD_PLZ"))) << "dragged twice gives one row";
    EXPECT_TRUE(dropField(sel, QStringLiteral("KD_ORT")));
    EXPECT_EQ(sel, (QList<SelectionRow>{{QStringLiteral("KD_PLZ"), {}, {}}, {QStringLiteral("KD_ORT"), {}, {}}}));
    removeRow(sel, 0);
    EXPECT_EQ(sel, (QList<SelectionRow>{{QStringLiteral("KD_ORT"), {}, {}}}));
    removeRow(sel, 0);
    EXPECT_EQ(sel, (QList<SelectionRow>{SelectionRow()})) << "the last row is emptied, not removed";
    // An index beyond the end is ignored, so the single emptied row stays.
    removeRow(sel, 5);
    EXPECT_EQ(sel.size(), 1);

    QList<SortRow> sort{SortRow()};
    // Besides the field, the dropped row must have received its ascending order.
    dropField(sort, QStringLiteral("KD_NAME1"));
    EXPECT_EQ(sort, (QList<SortRow>{{QStringLiteral("KD_NAME1"), Aufsteigend}}));

    EXPECT_EQ(sortOrderTyped(QStringLiteral("d")), Absteigend);
    EXPECT_EQ(sortOrderTyped(QStringLiteral("A")), Aufsteigend);
    // An unknown word comes back unchanged instead of being replaced by a default.
    EXPECT_EQ(sortOrderTyped(QStringLiteral("rückwärts")), QStringLiteral("rückwärts"));
}

TEST(LetterFiles, FormNamesAndListsOfTheReportDirectory)
{
    EXPECT_EQ(newFormFileName(QStringLiteral("Weihnachten")), QStringLiteral("SEBRWeihnachten.rtm"));
    // Only the last path part may survive, so a typed path cannot lead the new form out of the
    // report directory.
    EXPECT_EQ(newFormFileName(QStringLiteral("../../etc/x")), QStringLiteral("SEBRx.rtm"));
    // Blanks alone leave no usable name, so the result is empty and not "SEBR.rtm".
    EXPECT_EQ(newFormFileName(QStringLiteral("  ")), QString());
}

// Gives each database test four customers, of whom only Ahrens is complete: Bauer lacks the
// street, Claasen the e-mail address and Dörr the town.
class LetterAddresses : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this test the tables would still be created here.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("PARAMETER")});
        auto customer = [&](int nr, const char* name, const char* plz, const char* ort, const char* strasse, const char* mail) {
            kh::test::insertRow(db(), QStringLiteral("KUNDEN"),
                                {{QStringLiteral("KD_NUMMER"), nr},
                                 {QStringLiteral("KD_NAME1"), QString::fromUtf8(name)},
                                 {QStringLiteral("KD_PLZ"), QString::fromLatin1(plz)},
                                 {QStringLiteral("KD_ORT"), QString::fromUtf8(ort)},
                                 {QStringLiteral("KD_STRASSE"), QString::fromUtf8(strasse)},
                                 {QStringLiteral("KD_EMAIL"), QString::fromLatin1(mail)}});
        };
        customer(1, "Ahrens", "10115", "Berlin", "Hauptstr. 1", "ahrens@kunde.test");
        customer(2, "Bauer", "20095", "Hamburg", "", "bauer@kunde.test");
        customer(3, "Claasen", "12043", "Berlin", "Ring 3", "");
        // The code 19999 sits exactly on the upper end of the range used below, which shows that
        // BETWEEN includes its ends.
        customer(4, "Dörr", "19999", "", "Weg 4", "doerr@kunde.test");
    }
};

// Prepares three times on one object: a full set of choices, a refused one and a new range.
TEST_P(LetterAddresses, SameRowsOnBothEngines)
{
    SerialLetters letters(db(), tempDir());
    EXPECT_EQ(letters.prepare({}, true, {{QStringLiteral("KD_PLZ"), QStringLiteral("10000"), QStringLiteral("19999")}},
                              {{QStringLiteral("KD_NAME1"), Absteigend}}),
              QString());
    AddressList& list = letters.addresses();
    EXPECT_EQ(list.columns.first(), QStringLiteral("OK"));
    // Of the codes from 10000 to 19999, Claasen's 12043 drops out for want of an address and
    // Bauer's 20095 lies outside, leaving Ahrens and Dörr. Descending names put Dörr first.
    ASSERT_EQ(list.rows.size(), 2);
    EXPECT_EQ(list.text(0, QStringLiteral("KD_NAME1")), QStringLiteral("Dörr"));
    EXPECT_EQ(list.text(1, QStringLiteral("KD_NAME1")), QStringLiteral("Ahrens"));
    EXPECT_TRUE(list.marked(0) && list.marked(1));

    // A refused value leaves the prepared data as they were.
    EXPECT_FALSE(letters.prepare({}, false, {{QStringLiteral("KD_NUMMER"), QStringLiteral("abc"), {}}}, {}).isEmpty());
    EXPECT_EQ(letters.addresses().rows.size(), 2);

    // Numbers 2 and 3 are Bauer and Claasen; without the e-mail condition Claasen is fetched too.
    EXPECT_EQ(letters.prepare({}, false, {{QStringLiteral("KD_NUMMER"), QStringLiteral("2"), QStringLiteral("3")}}, {}),
              QString());
    EXPECT_EQ(letters.addresses().rows.size(), 2);
}

TEST_P(LetterAddresses, CheckUnmarksFaultyRowsAndStopsOnNo)
{
    SerialLetters letters(db(), tempDir());
    // Sorting by name fixes the row numbers the checks rely on: Ahrens 0, Bauer 1, Claasen 2, Dörr
    // 3.
    ASSERT_EQ(letters.prepare({}, false, {}, {{QStringLiteral("KD_NAME1"), Aufsteigend}}), QString());
    AddressList& list = letters.addresses();
    QList<int> asked;
    // Bauer has no street, Dörr no town; Claasen's missing address only counts with the e-mail check.
    EXPECT_EQ(checkAddresses(list, customerTable(), false, [&](int r) { asked << r; return true; }), 2);
    // The callback is asked only about the faulty rows, in list order.
    EXPECT_EQ(asked, (QList<int>{1, 3}));
    EXPECT_EQ((QList<bool>{list.marked(0), list.marked(1), list.marked(2), list.marked(3)}),
              (QList<bool>{true, false, true, false}));

    // The first check took two marks away, so they are restored before the second run.
    list.markAll(true);
    asked.clear();
    EXPECT_EQ(checkAddresses(list, customerTable(), true, [&](int r) { asked << r; return false; }), 1);
    EXPECT_EQ(asked, QList<int>{1}) << "No ends the check";
    // Claasen would fail the e-mail check now switched on, but the walk ended at row 1, so the
    // mark is still there.
    EXPECT_TRUE(list.marked(2));
}

TEST_P(LetterAddresses, SuppliersUseTheirOwnTableAndColumns)
{
    // Town and street are not given; the fetch must work without them, since only the e-mail
    // address is a condition here.
    kh::test::insertRow(db(), QStringLiteral("LIEFER"),
                        {{QStringLiteral("LI_NUMMER"), 7}, {QStringLiteral("LI_NAME1"), QStringLiteral("Obsthof")},
                         {QStringLiteral("LI_EMAIL"), QStringLiteral("obst@hof.test")}});
    SerialLetters letters(db(), tempDir());
    // Has to come before fieldList and prepare, as both read the table chosen at that moment.
    letters.chooseSuppliers(true);
    EXPECT_TRUE(letters.fieldList().contains(QStringLiteral("LI_EMAIL")));
    // The e-mail condition must now use LI_EMAIL, taken from the supplier table's description.
    ASSERT_EQ(letters.prepare({}, true, {}, {}), QString());
    EXPECT_TRUE(letters.statement().lines.first().endsWith(QStringLiteral(" FROM LIEFER K")));
    ASSERT_EQ(letters.addresses().rows.size(), 1);
    EXPECT_EQ(letters.addresses().text(0, QStringLiteral("LI_NAME1")), QStringLiteral("Obsthof"));
}

KH_INSTANTIATE_DB_TEST(LetterAddresses);
