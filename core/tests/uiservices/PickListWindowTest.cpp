// The pick-list window driven by keys as a clerk uses it.

#include "PickListFixture.h"
#include "TestPrompts.h"

#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/Tfrm_Pickliste.h"
#include "core/ui/UiServices.h"

#include "../ui/UiTestHelpers.h"

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace kh;

namespace {

class PickListWindowTest : public kh::test::PickListDbTest
{
protected:
    QStringList shownKeys(Tfrm_Pickliste& w)
    {
        QStringList out;
        auto* model = w.DBGrid1->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 0).data().toString();
        return out;
    }
    // Keys go where the focus is, as with a keyboard: the first letter to the
    // grid, the following ones to the search editor it opened.
    static void type(Tfrm_Pickliste& w, const QString& text)
    {
        for (QChar c : text) {
            QWidget* target = w.searchEditor() ? static_cast<QWidget*>(w.searchEditor()) : w.DBGrid1;
            QTest::keyClick(target, c.toLatin1());
        }
    }
    void selectColumn(Tfrm_Pickliste& w, const QString& title)
    {
        auto* model = w.DBGrid1->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == title)
                w.DBGrid1->setCurrentIndex(model->index(0, c));
    }
};

} // namespace

TEST_P(PickListWindowTest, TypingSearchesEnterPicksEscapeCancels)
{
    kh::test::RecordingServices services;
    kh::test::DecliningPrompts prompts;
    Tfrm_Pickliste w(db(), QString(), script());
    kh::test::showActive(&w);
    ASSERT_FALSE(w.openError());
    // The file's columns with their titles and widths.
    EXPECT_EQ(w.DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), "Bezeichnung");
    EXPECT_EQ(w.DBGrid1->horizontalHeader()->sectionSize(1), 200);
    EXPECT_EQ(shownKeys(w), (QStringList{"A1", "A2", "A3", "A4", "A5"}));

    // Typing into the name column opens the editor; Escape drops it.
    selectColumn(w, "Bezeichnung");
    type(w, "zz");
    ASSERT_NE(w.searchEditor(), nullptr);
    EXPECT_EQ(w.searchEditor()->text(), "zz");
    QTest::keyClick(w.searchEditor(), Qt::Key_Escape);
    EXPECT_EQ(w.searchEditor(), nullptr);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(shownKeys(w), (QStringList{"A1", "A2", "A3", "A4", "A5"}));

    // Enter searches; the column stays selected.
    type(w, "ma");
    QTest::keyClick(w.searchEditor(), Qt::Key_Return);
    EXPECT_EQ(w.searchEditor(), nullptr);
    EXPECT_EQ(shownKeys(w), (QStringList{"A2", "A3"}));
    EXPECT_EQ(w.DBGrid1->currentIndex().column(), 1);
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join(",").toStdString();

    // Leaving the column while typing drops the value.
    type(w, "x");
    ASSERT_NE(w.searchEditor(), nullptr);
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, 2));
    EXPECT_EQ(w.searchEditor(), nullptr);

    // Enter in the grid picks the current row.
    w.DBGrid1->setFocus();
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(1, 0));
    QTest::keyClick(w.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.key().toString(), "A3");
    EXPECT_EQ(w.row().toList().value(1).toString().trimmed(), "Maier");
    EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join('\n').toStdString();
}

TEST_P(PickListWindowTest, NullKeysAndCancelling)
{
    db().exec("INSERT INTO ARTIKEL (AR_BEZEICHNUNG, AR_BESTAND) VALUES ('Ohne Nummer', 1)");
    kh::test::RecordingServices services;
    auto nullRow = [](Tfrm_Pickliste& w) {
        auto* model = w.DBGrid1->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 1).data().toString().trimmed() == "Ohne Nummer")
                w.DBGrid1->setCurrentIndex(model->index(r, 0));
    };
    {
        // Enter takes the key whatever it is: Null.
        Tfrm_Pickliste w(db(), QString(), script());
        kh::test::showActive(&w);
        nullRow(w);
        QTest::keyClick(w.DBGrid1, Qt::Key_Enter);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_TRUE(w.key().isNull());
        EXPECT_EQ(w.row().toList().value(1).toString().trimmed(), "Ohne Nummer");
    }
    {
        // OK takes nothing on a Null key, and the window still closes.
        Tfrm_Pickliste w(db(), QString(), script());
        kh::test::showActive(&w);
        nullRow(w);
        w.SB_OK->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(w.key().isNull());
        EXPECT_TRUE(w.row().isNull());
    }
    {
        Tfrm_Pickliste w(db(), QString(), script());
        kh::test::showActive(&w);
        QTest::keyClick(w.DBGrid1, Qt::Key_Escape);
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_TRUE(w.key().isNull());
    }
    {
        // Sorting by a title, then the navigator.
        Tfrm_Pickliste w(db(), QString(), script());
        kh::test::showActive(&w);
        w.DBGrid1->horizontalHeader()->sectionClicked(2);
        EXPECT_EQ(w.DBGrid1->model()->index(0, 1).data().toString().trimmed(), "Ohne Nummer");
        w.DBNavigator1->click(DBNavigator::Last);
        EXPECT_EQ(w.pickList().currentKey().toString(), "A5");
    }
    EXPECT_TRUE(services.errors.isEmpty()) << services.errors.join('\n').toStdString();
}

TEST_P(PickListWindowTest, ShowPicklisteOpensTheFileOrSaysItIsMissing)
{
    kh::test::RecordingServices services;
    kh::test::DecliningPrompts prompts;
    const QString file = tempDir() + "/PGD_TEST.SQL";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script().toLatin1());
    }
    QVariant key = "unchanged";
    QVariant row = "unchanged";
    const QString missing = tempDir() + "/PGD_NICHTDA.SQL";
    ShowPickliste(db(), QString(), missing, key, row);
    EXPECT_EQ(prompts.texts, QStringList{missing + " not Found !"});
    EXPECT_EQ(key.toString(), "unchanged");
    EXPECT_EQ(row.toString(), "unchanged");

    // Tenant files are found whatever the case of their names.
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<Tfrm_Pickliste*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w->DBGrid1, Qt::Key_Down);
        QTest::keyClick(w->DBGrid1, Qt::Key_Return);
    });
    ShowPickliste(db(), QString(), tempDir() + "/pgd_test.sql", key, row);
    EXPECT_EQ(key.toString(), "A2");
    EXPECT_EQ(row.toList().size(), 4);

    // A statement the database refuses reaches the caller.
    EXPECT_ANY_THROW(ShowPickliste(db(), QStringLiteral("SELECT * FROM NICHTDA"), QString(), key, row));
    EXPECT_TRUE(key.isNull());
}

KH_INSTANTIATE_DB_TEST(PickListWindowTest);
