// Bound entry fields on a window: a field with a display format shows it
// while the clerk is elsewhere and the plain number while typing into it,
// without ever touching the record for it.

#include "core/tests/ui/UiTestHelpers.h"

#include "core/base/Currency.h"
#include "core/db/Dialect.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/testsupport/DbTest.h"
#include "core/ui/DataBinder.h"

#include <QFormLayout>
#include <QLineEdit>

using namespace kh;
using namespace kh::db;

namespace {

// Runs for each instantiated engine against KISTE, which has one filled row and one row holding
// only its key. The four line edits are bound through the binder and looked up by field name in
// edits. The extra edit is not bound, so focusing it means leaving a bound field without entering
// another.
class BoundFieldFormat : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the statements below would still run.
        if (IsSkipped() || HasFatalFailure())
            return;
        const Engine e = engine();
        // %3 is used twice, so K_RABATT and K_GEWICHT share the DOUBLE type, and %4 is the text
        // column of length 20.
        db().exec(QString("CREATE TABLE KISTE (K_NR %1, K_PREIS %2, K_RABATT %3, K_GEWICHT %3, K_NAME %4)")
                      .arg(TypeMap::columnType(e, "INTEGER"), TypeMap::columnType(e, "MONEY"),
                           TypeMap::columnType(e, "DOUBLE"), TypeMap::columnType(e, "CHAR", 20)));
        db().exec(QString("CREATE UNIQUE INDEX %1 ON KISTE (K_NR)").arg(db().dialect().physicalIndexName("KISTE", "PRIMARY")));
        db().exec("INSERT INTO KISTE VALUES (?, ?, ?, ?, ?)",
                  {1, QVariant::fromValue(*Currency::parse("1234.5")), 2.5, 1.5, QString::fromUtf8("Äpfel")});
        // Every column but the key stays NULL here, which gives the tests their empty values.
        db().exec("INSERT INTO KISTE (K_NR) VALUES (2)");

        table = std::make_unique<Table>(db(), "KISTE");
        table->setIndexFieldNames("K_NR");
        table->Open();
        table->FieldByName("K_PREIS").setDisplayFormat("#,##0.00");
        // The stored 2.5 is expected as "2,50 %", so the percent sign is only appended and does
        // not multiply by 100. K_GEWICHT and K_NAME get no format, as the counter-check.
        table->FieldByName("K_RABATT").setDisplayFormat("0.00#,## %");

        auto* form = new QFormLayout(&window);
        binder = std::make_unique<DataBinder>(*table);
        for (const char* field : {"K_PREIS", "K_RABATT", "K_GEWICHT", "K_NAME"}) {
            auto* edit = new QLineEdit(&window);
            form->addRow(field, edit);
            binder->bind(edit, field);
            // The window owns the edits as their parent; the hash only points to them.
            edits.insert(field, edit);
        }
        elsewhere = new QLineEdit(&window);
        form->addRow("elsewhere", elsewhere);
        kh::test::showActive(&window);
        // The window hands its focus to the first field; the tests start elsewhere.
        elsewhere->setFocus();
    }
    void TearDown() override
    {
        // The binder was built on *table and the table on db(), so they go in reverse order,
        // before the base class tears down.
        binder.reset();
        table.reset();
        DbEngineTest::TearDown();
    }

    std::unique_ptr<Table> table;
    std::unique_ptr<DataBinder> binder;
    QWidget window;
    QHash<QString, QLineEdit*> edits;
    QLineEdit* elsewhere = nullptr;
};

TEST_P(BoundFieldFormat, FormattedUntilFocusedAndShowingNeverWrites)
{
    struct Case
    {
        int nr;
        const char* field;
        const char* shown;     // without the focus
        const char* focused;   // to type over
    };
    const Case cases[] = {
        {1, "K_PREIS", "1.234,50", "1234,5"},
        {1, "K_RABATT", "2,50 %", "2,5"},
        {1, "K_GEWICHT", "1,5", "1,5"},   // no display format: as before
        {1, "K_NAME", "Äpfel", "Äpfel"},
        {2, "K_PREIS", "", ""},           // NULL stays empty, not "0,00"
        {2, "K_RABATT", "", ""},
        {2, "K_GEWICHT", "", ""},
    };
    for (const Case& c : cases) {
        // Moving the record is all that happens here; the bound edits have to follow without a
        // refresh() call.
        ASSERT_TRUE(table->Locate("K_NR", c.nr));
        QLineEdit* edit = edits.value(c.field);
        const std::string where = std::string(c.field) + " of row " + std::to_string(c.nr);
        EXPECT_EQ(edit->text().toStdString(), c.shown) << where;
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->text().toStdString(), c.focused) << where;
        elsewhere->setFocus();
        EXPECT_EQ(edit->text().toStdString(), c.shown) << where << " after leaving";
        // Swapping the text on focus changes must not count as input: a table in Edit state or
        // marked modified would mean the binder took the swap for typing.
        EXPECT_EQ(table->State(), DataSetState::Browse) << where;
        EXPECT_FALSE(table->Modified()) << where;
    }
    // Asks the database itself, past the table's buffer. 2.5 and 1.5 are exact in binary, so
    // comparing with = is reliable for these DOUBLE columns.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM KISTE WHERE K_NR = 1 AND K_RABATT = 2.5 AND K_GEWICHT = 1.5").toInt(), 1);
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM KISTE WHERE K_NR = 2 AND K_PREIS IS NULL AND K_RABATT IS NULL").toInt(), 1);
}

TEST_P(BoundFieldFormat, TypedTextStaysWhileTypingAndIsStoredAsTheNumber)
{
    QLineEdit* preis = edits.value("K_PREIS");
    preis->setFocus();
    // The focused field holds "1234,5"; with all of it selected, the first key replaces it.
    preis->selectAll();
    QTest::keyClicks(preis, "2,5");
    // The value reaches the field with the keys, before the focus leaves or Post runs.
    EXPECT_EQ(table->State(), DataSetState::Edit);
    EXPECT_EQ(table->FieldByName("K_PREIS").asCurrency(), *Currency::parse("2.5"));
    // A refresh while the clerk types shows neither the format nor the
    // stored notation ("2,5") over what was typed.
    QTest::keyClicks(preis, "0");
    binder->refresh();
    EXPECT_EQ(preis->text().toStdString(), "2,50");
    // Two steps back: "2,50" becomes "2,5" and then "2,".
    QTest::keyClick(preis, Qt::Key_Backspace);
    QTest::keyClick(preis, Qt::Key_Backspace);
    binder->refresh();
    EXPECT_EQ(preis->text().toStdString(), "2,") << "half a number stays for the next key";
    QTest::keyClicks(preis, "5");
    // Leaving brings the format back while the change is not yet posted: "2,5" shows as "2,50".
    elsewhere->setFocus();
    EXPECT_EQ(preis->text().toStdString(), "2,50");
    table->Post();
    EXPECT_EQ(preis->text().toStdString(), "2,50");
    EXPECT_EQ(Currency::fromVariant(db().selectValue("SELECT K_PREIS FROM KISTE WHERE K_NR = 1")), *Currency::parse("2.5"));
}

KH_INSTANTIATE_DB_TEST(BoundFieldFormat);

} // namespace
