// Money and decimal cells typed straight into a grid over a live table: the
// editor shows the stored value, leaving it unchanged writes nothing, and
// only a readable German number replaces the stored one.

#include "core/base/Currency.h"
#include "core/db/DataSetModel.h"
#include "core/db/Table.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/DBGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <optional>

using namespace kh;
using kh::test::DbEngineTest;

namespace {

// Gives the test an ARTIKEL table in the database under test. stored reads article A1 with a
// select of its own, so it sees what reached the database and not what the dataset holds in
// memory.
class GridNumberCells : public DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base class returns from that function alone, so this one
        // has to stop by itself before it creates tables.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("ARTIKEL")});
    }

    QVariant stored(const char* column)
    {
        return db().selectValue(QStringLiteral("SELECT %1 FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'A1'")
                                    .arg(QLatin1String(column)));
    }
};

} // namespace

TEST_P(GridNumberCells, CellsOpenWithTheStoredValueAndStoreOnlyWhatWasTyped)
{
    // AR_EKPREIS is money (exact to four decimals), AR_BESTAND a decimal number.
    struct Fall
    {
        const char* spalte;
        QVariant gespeichert;
        std::optional<QString> getippt;   // nullopt: opened and left as shown
        QString gezeigt;
        QVariant erwartet;                // null: the column is NULL afterwards
    };
    const QVariant null;
    // Money opens with at least two decimals, 2.5 as "2,50" but 2.3456 in full, and without
    // thousands dots. Typed text may have them: "1.234,567" is stored as 1234.567. An emptied cell
    // becomes NULL, while "abc" and "1,2,3" are no numbers and leave the old value.
    const Fall faelle[] = {
        {"AR_EKPREIS", 2.5, std::nullopt, "2,50", 2.5},
        {"AR_EKPREIS", 2.3456, std::nullopt, "2,3456", 2.3456},
        {"AR_EKPREIS", 1234.5, std::nullopt, "1234,50", 1234.5},
        {"AR_EKPREIS", null, std::nullopt, "", null},
        {"AR_EKPREIS", 9.0, "2,5", "9,00", 2.5},
        {"AR_EKPREIS", 9.0, "1.234,567", "9,00", 1234.567},
        {"AR_EKPREIS", 9.0, "", "9,00", null},
        {"AR_EKPREIS", 9.0, "abc", "9,00", 9.0},
        {"AR_EKPREIS", null, "0,5", "", 0.5},
        {"AR_BESTAND", 1.2345, std::nullopt, "1,2345", 1.2345},
        {"AR_BESTAND", -12.5, std::nullopt, "-12,5", -12.5},
        {"AR_BESTAND", 1.2345, "0,125", "1,2345", 0.125},
        {"AR_BESTAND", 1.2345, "", "1,2345", null},
        {"AR_BESTAND", 1.2345, "1,2,3", "1,2345", 1.2345},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.spalte) + " " + fall.gezeigt.toStdString() + " <- "
                     + (fall.getippt ? fall.getippt->toStdString() : std::string("(unchanged)")));
        // Starting from a single row makes model row 0 the article A1 in each round.
        db().exec(QStringLiteral("DELETE FROM ARTIKEL"));
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, %1) VALUES ('A1', ?)")
                      .arg(QLatin1String(fall.spalte)),
                  QVariantList{fall.gespeichert});

        // Table, model and grid are declared in this order so that at the end of the round the
        // grid goes first and the table last.
        kh::db::Table artikel(db(), QStringLiteral("ARTIKEL"));
        artikel.Open();
        int posts = 0;
        // Counting posts exposes a needless write of the same value, which the stored value alone
        // would not show.
        artikel.AfterPost = [&](kh::db::DataSet&) { ++posts; };
        kh::db::DataSetModel model(artikel);
        model.setColumns({QStringLiteral("AR_ARTIKELNUMMER"), QString::fromLatin1(fall.spalte)});
        DBGrid grid;
        grid.setModel(&model);
        grid.show();

        // Column 1 is the tested field, since setColumns put the article number at 0.
        const QModelIndex zelle = model.index(0, 1);
        grid.setCurrentIndex(zelle);
        grid.edit(zelle);
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->text(), fall.gezeigt);
        if (fall.getippt) {
            // With the old text selected, typing replaces it. An empty text would send no key at
            // all, so Backspace removes the selection instead.
            editor->selectAll();
            if (fall.getippt->isEmpty())
                QTest::keyClick(editor, Qt::Key_Backspace);
            else
                QTest::keyClicks(editor, *fall.getippt);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();   // the delegate commits queued

        const QVariant jetzt = stored(fall.spalte);
        if (fall.erwartet.isNull()) {
            EXPECT_TRUE(jetzt.isNull()) << jetzt.toString().toStdString();
        } else if (jetzt.isNull()) {
            ADD_FAILURE() << "the value was wiped";
        } else {
            // Both sides pass through the same conversion, so the type in which the database
            // returns the column does not matter.
            EXPECT_EQ(Currency::fromVariant(jetzt), Currency::fromVariant(fall.erwartet));
        }
        // A cell left as it was shown, or given no number, writes nothing.
        const bool geaendert = fall.getippt && fall.erwartet != fall.gespeichert;
        // Typing "abc" over 9.0 expects 9.0 again and so no post; clearing it expects NULL and so
        // one.
        EXPECT_EQ(posts, geaendert ? 1 : 0);
    }
}

KH_INSTANTIATE_DB_TEST(GridNumberCells);
