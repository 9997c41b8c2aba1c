/*
 * Drives the small modal windows of the UI as a user would, with key presses and button clicks.
 * Each test first registers a step with whenShown and then makes the call that opens the window;
 * the step runs while that call is still waiting, and has to close the window for the call to
 * return. Values seen inside the window are copied into locals and compared after the call. The
 * script window tests need no database, while the tests on datasets run on both engines with small
 * tables made in SetUp.
 */
#include "core/ui/DBGrid.h"
#include "core/ui/TFrm_Daten.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/TFrm_SQL.h"
#include "core/ui/UiServices.h"

#include "core/db/Query.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/testsupport/DbTest.h"

#include <gtest/gtest.h>

#include <QToolButton>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kh;
using kh::test::whenShown;

namespace {

// A file that cannot be opened reads as empty, so a missing file fails the comparison with the
// expected bytes.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT leaves only this helper, not the test that called it.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// ---- text window ---------------------------------------------------------------------

TEST(SqlScriptWindow, ClosedWithSchliessenReturnsTheGivenLinesTakenOverTheEditedText)
{
    const QStringList lines{"SELECT *", "FROM KUNDEN"};
    for (const bool takeOver : {false, true}) {
        QString caption;
        // Registered before GetSQLScript is called, since that call does not return until the
        // window is closed.
        whenShown<TFrm_SQL>([&](TFrm_SQL& w) {
            caption = w.windowTitle();
            w.Memo->setFocus();
            // With the cursor at the end, the typed text continues the last line and starts no new
            // one.
            w.Memo->moveCursor(QTextCursor::End);
            QTest::keyClicks(w.Memo, " WHERE KD_NUMMER > 10");
            click(takeOver ? w.SB_Uebernehmen : w.SB_Schliessen);
        });
        // Differs from both expected texts, so the comparison below also proves that closing with
        // SB_Schliessen writes the result.
        QString result = "unverändert?";
        GetSQLScript(lines, "KUNDEN.SQL", result);
        EXPECT_EQ(caption, "SQL -[KUNDEN.SQL]");
        EXPECT_EQ(result, takeOver ? QString("SELECT *\nFROM KUNDEN WHERE KD_NUMMER > 10")
                                   : QString("SELECT *\nFROM KUNDEN"));
    }
}

TEST(SqlScriptWindow, SavesAndLoadsThroughTheFileDialogsInTheSqlDirectory)
{
    QTemporaryDir dir;
    QString proposed;
    whenShown<TFrm_SQL>([&](TFrm_SQL& w) {
        w.Verzeichnis = dir.path();
        // The click on SB_Speichern opens the file dialog and waits in it, so the step for the
        // inner dialog has to be in place before the click.
        whenShown<QFileDialog>([&](QFileDialog& d) {
            proposed = d.selectedFiles().value(0);
            // accept() is protected in QFileDialog but public in QDialog; the cast makes it
            // callable, and the virtual call still runs the file dialog's own version.
            static_cast<QDialog&>(d).accept();
        });
        click(w.SB_Speichern);
        // Emptied after saving, so the text taken over at the end can only come from the loaded
        // file.
        w.Memo->clear();
        whenShown<QFileDialog>([&](QFileDialog& d) {
            // Typed into the name field as a clerk would: the dialog's own
            // directory listing, read in the background, is not waited for.
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(dir.filePath("PREISE.SQL"));
            // done() closes the dialog directly, without the checks on the file name that accept()
            // would make.
            static_cast<QDialog&>(d).done(QDialog::Accepted);
        });
        click(w.SB_Laden);
        click(w.SB_Uebernehmen);
    });
    QString result;
    GetSQLScript({"SELECT 'Müller'", "FROM KUNDEN"}, "PREISE.SQL", result);
    EXPECT_EQ(QFileInfo(proposed).fileName(), "PREISE.SQL");
    // On disk the ü is the single byte FC and the lines are parted by CR LF, with none after the
    // last line; loading turns this back into plain line feeds.
    EXPECT_EQ(readBytes(dir.filePath("PREISE.SQL")), QByteArray("SELECT 'M\xFCller'\r\nFROM KUNDEN"));
    EXPECT_EQ(result, "SELECT 'Müller'\nFROM KUNDEN");
}

TEST(SqlScriptWindow, ScriptFilesAreAnsiUnlessMarkedUtf8)
{
    QTemporaryDir dir;
    // The first file is Windows-1252, where byte 80 is the euro sign. The second starts with the
    // UTF-8 mark EF BB BF and holds letters such as Ł that Windows-1252 lacks. Its literal is
    // split before the d, which would otherwise be read as one more digit of the hex escape.
    const struct
    {
        QByteArray bytes;
        QString text;
    } files[] = {
        {"SELECT '\x80 M\xFCller'\r\nFROM X", "SELECT '€ Müller'\nFROM X"},
        {"\xEF\xBB\xBFSELECT '\xE2\x82\xAC \xC5\x81\xC3\xB3" "d\xC5\xBA'\r\n", "SELECT '€ Łódź'\n"},
    };
    for (const auto& f : files) {
        writeBytes(dir.filePath("A.SQL"), f.bytes);
        EXPECT_EQ(ladeTextdatei(dir.filePath("A.SQL")), f.text);
        // Saved back byte for byte.
        ASSERT_TRUE(speichereTextdatei(dir.filePath("B.SQL"), f.text));
        // The text carries no mark, so for the second file the saving has to choose UTF-8 and
        // write the mark by itself.
        EXPECT_EQ(readBytes(dir.filePath("B.SQL")), f.bytes);
    }
    // The directory does not exist, and the failure has to come back as false.
    EXPECT_FALSE(speichereTextdatei(dir.filePath("fehlt/B.SQL"), "x"));
}

TEST(SqlScriptWindow, InfoTextShowsTheLinesUnderInfo)
{
    QString caption, text;
    whenShown<TFrm_SQL>([&](TFrm_SQL& w) {
        caption = w.windowTitle();
        text = w.Memo->toPlainText();
        QTest::keyClick(w.Memo, Qt::Key_Escape);
    });
    GetInfoText({"Zeile 1", "Zeile 2"});
    EXPECT_EQ(caption, "Info");
    EXPECT_EQ(text, "Zeile 1\nZeile 2");
}

// ---- windows on datasets, both engines ---------------------------------------------------

class SmallDialogsDbTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or failure in the base class returns only from its own SetUp. Without this check
        // db() would then dereference a connection that was never made.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A lot table of its own: the windows take any lot dataset.
        db().exec("CREATE TABLE PARTIE_T (PA_NUMMER INTEGER, PA_LIEFER INTEGER, PA_TEXT VARCHAR(40), "
                  "PA_BESTAND DOUBLE PRECISION, PA_EKPREIS DOUBLE PRECISION, PA_VKPREIS DOUBLE PRECISION, "
                  "PA_MEMO TEXT)");
        // Lot 101 is the first row in the order the tests use and the only one with a memo; the
        // line break in it is stored as a real one.
        db().exec("INSERT INTO PARTIE_T VALUES (101, 7, 'erste', 10, 1.5, 2.0, 'Zeile 1\nZeile 2')");
        db().exec("INSERT INTO PARTIE_T VALUES (102, 8, 'zweite', 20, 1.6, 2.1, NULL)");
        db().exec("INSERT INTO PARTIE_T VALUES (103, 7, 'dritte', 30, 1.7, 2.2, NULL)");
        db().exec("CREATE TABLE HA_T (HA_ARTIKELNUMMER VARCHAR(15), HA_BEZEICHNUNG VARCHAR(50))");
        db().exec("INSERT INTO HA_T VALUES ('A1', 'Äpfel Elstar')");
    }
};

TEST_P(SmallDialogsDbTest, LotChooserShowsTheArticleAndTheChosenLotIsTheCurrentRow)
{
    kh::db::Query ha(db(), "SELECT * FROM HA_T");
    kh::db::Query partien(db(), "SELECT * FROM PARTIE_T ORDER BY PA_NUMMER");
    ha.Open();
    partien.Open();

    QString label;
    QStringList titles;
    QVariant purchaseColour;
    whenShown<TFrm_PartieSuche>([&](TFrm_PartieSuche& w) {
        label = w.Lb_Artikel->text();
        auto* model = w.DBG_Partie->model();
        for (int c = 0; c < model->columnCount(); ++c)
            titles << model->headerData(c, Qt::Horizontal).toString();
        // The column is found by its title, so the colour check does not depend on the column's
        // position.
        purchaseColour = model->data(model->index(0, titles.indexOf("EK-Preis")), Qt::BackgroundRole);
        w.DBG_Partie->setFocus();
        // The window opens on lot 101; two steps down lead over 102 to 103, the number expected
        // after the call.
        QTest::keyClick(w.DBG_Partie, Qt::Key_Down);
        QTest::keyClick(w.DBG_Partie, Qt::Key_Down);
        click(w.BB_OK);
    });
    EXPECT_EQ(SuchePartie(ha, partien), QDialog::Accepted);
    EXPECT_EQ(label, "PA :A1 Äpfel Elstar");
    EXPECT_EQ(titles, (QStringList{"Partie", "Lieferant", "Textinfo", "Bestand", "EK-Preis", "letzter VK-Preis"}));
    EXPECT_EQ(purchaseColour.value<QColor>(), QColor(204, 255, 204));
    EXPECT_EQ(partien.FieldByName("PA_NUMMER").asInteger(), 103);

    // Escape closes without a choice.
    whenShown<TFrm_PartieSuche>([](TFrm_PartieSuche& w) { QTest::keyClick(w.DBG_Partie, Qt::Key_Escape); });
    EXPECT_EQ(SuchePartie(ha, partien), QDialog::Rejected);
}

TEST_P(SmallDialogsDbTest, DataViewerHandsItsGridToTheGridService)
{
    // The services are shared by the whole program. The copy is put back after the call, because
    // the function set below refers to a local of this test.
    const UiServices saved = uiServices();
    QStringList prepared;
    uiServices().prepareGrid = [&](QWidget* form, DBGrid* grid) {
        prepared << form->objectName() + "/" + grid->objectName();
    };
    kh::db::Query partien(db(), "SELECT PA_NUMMER, PA_TEXT FROM PARTIE_T ORDER BY PA_NUMMER");
    partien.Open();
    int rows = 0, afterLast = 0;
    bool onlyMoving = false;
    QToolButton* lastRow = nullptr;
    QString caption;
    whenShown<TFrm_Daten>([&](TFrm_Daten& w) {
        caption = w.windowTitle();
        rows = w.DBG_DATEN->model()->rowCount();
        // The navigator moves only: no insert, delete or edit on a viewer.
        lastRow = w.DBNavigator1->button(DBNavigator::Last);
        // Compared for equality, so one extra button would fail as well.
        onlyMoving = w.DBNavigator1->visibleButtons() == DBNavigator::Moving;
        lastRow->click();
        // Read before the next key: the navigator has moved the dataset to 103, then Up in the
        // grid takes it to 102, which is still the current row after the window has closed.
        afterLast = partien.FieldByName("PA_NUMMER").asInteger();
        w.DBG_DATEN->setFocus();
        QTest::keyClick(w.DBG_DATEN, Qt::Key_Up);
        click(w.BB_OK);
    });
    EXPECT_EQ(GetDaten(partien), QDialog::Accepted);
    uiServices() = saved;
    EXPECT_EQ(caption, "Datenanzeige");
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(onlyMoving);
    EXPECT_EQ(afterLast, 103);
    // Exactly one entry, so the grid was handed over once, together with its form.
    EXPECT_EQ(prepared, QStringList{"Frm_Daten/DBG_DATEN"});
    EXPECT_EQ(partien.FieldByName("PA_NUMMER").asInteger(), 102);
}

TEST_P(SmallDialogsDbTest, MemoInfoShowsTheFieldReadOnlyAndEnterCloses)
{
    kh::db::Query partien(db(), "SELECT * FROM PARTIE_T ORDER BY PA_NUMMER");
    partien.Open();
    QString text;
    bool readOnly = false, buttonsOff = false;
    whenShown<TFrm_SQL>([&](TFrm_SQL& w) {
        text = w.DBMemo->toPlainText();
        readOnly = w.DBMemo->isReadOnly() && !w.Memo->isVisible();
        buttonsOff = !w.SB_Speichern->isEnabled() && !w.SB_Laden->isEnabled() && !w.SB_Uebernehmen->isEnabled();
        // Typing into a writable memo would change the text and put the dataset into edit state;
        // the checks after the call rule out both.
        QTest::keyClicks(w.DBMemo, "x");
        QTest::keyClick(w.DBMemo, Qt::Key_Return);
    });
    GetMemoInfo(partien, "PA_MEMO");
    EXPECT_EQ(text, "Zeile 1\nZeile 2");
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(buttonsOff);
    EXPECT_EQ(partien.State(), kh::db::DataSetState::Browse);
    // Asks the database again instead of the open dataset, so the stored value is what gets
    // compared.
    EXPECT_EQ(db().selectValue("SELECT PA_MEMO FROM PARTIE_T WHERE PA_NUMMER = 101").toString(), "Zeile 1\nZeile 2");
}

KH_INSTANTIATE_DB_TEST(SmallDialogsDbTest);
