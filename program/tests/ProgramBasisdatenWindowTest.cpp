// The auxiliary-tables window behind the menu entry "Basisdaten", as the
// program builds it, on both engines: its tree and the navigator it moves,
// the key rules of the grids, the report templates, the function-key texts
// that document entry reads next, the company captions in KISTENHOF.INI,
// the country import and deletion and the tenant's script files. Only the
// file dialog is replaced.
#include "program/tests/ProgramWindowsFixture.h"

#include "core/app/TDM_DB.h"
#include "core/base/IniFile.h"
#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/TFRM_MENUE.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/ui/TFrm_Basisdaten.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

using namespace kh;

namespace {

// The open cell editor of the grid (null: none).
QLineEdit* cellEditor(QAbstractItemView* grid)
{
    // Qt hides a closed editor and deletes it later, so a line edit found under the viewport may
    // be a leftover. Visibility tells the open one apart.
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}
bool editing(QAbstractItemView* grid)
{
    return cellEditor(grid) != nullptr;
}

// Gives each test a logged-in program and sends every visit to the window through inWindow(). The
// steps run while the menu's trigger() is still waiting. Once it returns the window is closed, and
// a test can check what reached the database, the ini file or the script directory.
class ProgramBasisdatenWindow : public test::ProgramWindowsTest
{
protected:
    ProgramBasisdatenWindow() : ProgramWindowsTest({}) {}

    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // startLoggedIn() can fail fatally inside its own body, which would not stop this method
        // without the wrapper. The tests use DMBASIS without asking again.
        ASSERT_NO_FATAL_FAILURE(startLoggedIn());
        ASSERT_NE(DMBASIS, nullptr);
    }

    // Opens the window through the menu and runs steps in it; files the
    // window asks for come from chosen (in order).
    void inWindow(const std::function<void(TFrm_Basisdaten&)>& steps)
    {
        // Shows that the steps were carried out. Without it, a window that stayed away would let a
        // test pass with none of its checks made.
        bool ran = false;
        test::whenModalWindowShows([&](QWidget& window) {
            auto* w = qobject_cast<TFrm_Basisdaten*>(&window);
            // Not a fatal check: that would leave the handler before window.close() and keep the
            // modal window open. A fatal check within steps ends just steps, and the closing still
            // follows.
            EXPECT_NE(w, nullptr) << window.metaObject()->className();
            if (w) {
                EXPECT_EQ(w->windowTitle(), QStringLiteral("Hilfstabellen"));
                // Stands in for the file dialog. It notes directory and filter, joined by a blank,
                // and hands out the next prepared path. With none left it returns an empty string,
                // which the window takes as a cancelled dialog.
                w->DateiWaehlen = [this](const QString& dir, const QString& filter) {
                    asked << dir + u' ' + filter;
                    return chosen.isEmpty() ? QString() : chosen.takeFirst();
                };
                // Activated before the steps, which expect the tree and its lists to be filled.
                w->FormActivate();
                steps(*w);
                ran = true;
            }
            window.close();
        });
        QAction* action = menu->ActionList1.value(QStringLiteral("Basisdaten"));
        ASSERT_NE(action, nullptr);
        // Returns after the window has closed, so the handler's references to local variables stay
        // valid while it runs.
        action->trigger();
        EXPECT_TRUE(ran);
    }
    // The condition goes into the statement as it is, so it has to be a fixed text of the test.
    // KHBASIS holds many lists in one table, told apart by KH_ART.
    int count(const QString& where)
    {
        return db().selectValue(QStringLiteral("SELECT COUNT(*) FROM KHBASIS WHERE ") + where).toInt();
    }
    // Takes bytes rather than a QString, so a test decides the encoding of the file itself. The
    // file is closed when f goes out of scope, before the path is used.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(tempDir()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // chosen is used up from the front. asked is not cleared between visits, so its size counts
    // the dialogs of the whole test.
    QStringList chosen, asked;
};

} // namespace

// Covers the tree first, then typing in two grids with different key rules, and last the Insert
// key. The later parts build on the node chosen before them.
TEST_P(ProgramBasisdatenWindow, TreeCaptionNavigatorAndTheKeysTheGridsTake)
{
    inWindow([&](TFrm_Basisdaten& w) {
        QStringList top;
        for (int i = 0; i < w.TV_Basis->topLevelItemCount(); ++i)
            top << w.TV_Basis->topLevelItem(i)->text(0);
        EXPECT_EQ(top.size(), 15);
        EXPECT_EQ(top.first(), QStringLiteral("Mitarbeiter"));
        EXPECT_EQ(top.last(), QStringLiteral("SQL-Scripte"));
        QTreeWidgetItem* erzeuger = w.TV_Basis->topLevelItem(7);
        EXPECT_EQ(erzeuger->text(0), QStringLiteral("Erzeugerdaten"));
        EXPECT_EQ(erzeuger->childCount(), 7);
        EXPECT_TRUE(erzeuger->isExpanded());

        // The numbers run through the whole tree, children included. With 15 top nodes and 7
        // children they go from 0 to 21: node 7 is the producer parent, 8 to 14 are its children,
        // and 21 is the scripts node at the end.
        w.KnotenWaehlen(16);
        EXPECT_EQ(w.LB_Titel->text(), QStringLiteral("Zahlarten (0=BARVERKAUF)"));
        EXPECT_EQ(w.Navigator->dataSet(), &DMBASIS->Qy_B_Za);
        // The producer parent leaves the navigator where it was.
        w.KnotenWaehlen(7);
        EXPECT_EQ(w.Navigator->dataSet(), &DMBASIS->Qy_B_Za);
        EXPECT_EQ(w.LB_Titel->text(), QStringLiteral("Erzeugerdaten"));

        // The employee number takes digits only.
        w.KnotenWaehlen(0);
        db::Query& ma = DMBASIS->QY_B_MA;
        // The grid needs a row to type in. It is posted straight through the query, so the key
        // rules of the grid are not involved yet.
        ma.Append();
        ma.FieldByName(QStringLiteral("KH_IND1")).setValue(QStringLiteral("1"));
        ma.FieldByName(QStringLiteral("KH_A1")).setValue(QStringLiteral("Meier"));
        ma.Post();
        DBGrid* grid = w.Grids[0];
        ASSERT_NE(grid, nullptr);
        w.activateWindow();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClicks(grid, QStringLiteral("x"));
        EXPECT_FALSE(editing(grid)) << "a letter opens no editor";
        // The digit that opens the editor is also its first character, and it replaces the old
        // "1".
        QTest::keyClicks(grid, QStringLiteral("4"));
        QLineEdit* editor = cellEditor(grid);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QStringLiteral("4"));
        // The "b" is refused and the "2" taken, so "4" becomes "42". Return then writes the row to
        // the table, where the next check reads it.
        QTest::keyClicks(editor, QStringLiteral("b2"));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_IND1 FROM KHBASIS WHERE KH_ART = 'MA'")).toString(),
                  QStringLiteral("42"));

        // The payment-method marker takes B, E, L, U only; "KZ" is not edited.
        w.KnotenWaehlen(16);
        DBGrid* za = w.Grids[16];
        ASSERT_GT(za->model()->rowCount(), 0) << "the cash payment seeded";
        za->setFocus();
        za->setCurrentIndex(za->model()->index(0, 2));
        QTest::keyClicks(za, QStringLiteral("x"));
        EXPECT_FALSE(editing(za));
        // A small letter is accepted as well and is stored as typed, not turned into a capital.
        QTest::keyClicks(za, QStringLiteral("l"));
        editor = cellEditor(za);
        ASSERT_NE(editor, nullptr);
        // The rule also holds inside the open editor: "q" is dropped and "l" remains.
        QTest::keyClicks(editor, QStringLiteral("q"));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_A2 FROM KHBASIS WHERE KH_ART = 'ZA'")).toString(),
                  QStringLiteral("l"));
        za->setCurrentIndex(za->model()->index(0, 6));
        // "B" is a letter the marker column accepts, so it is this column that refuses to open,
        // not the key.
        QTest::keyClicks(za, QStringLiteral("B"));
        EXPECT_FALSE(editing(za));

        // Insert in the grid adds a record to the list shown.
        w.activateWindow();
        // The key press is meant for the grid of an active window, so the test waits until
        // activation has happened.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        za->setFocus();
        QTest::keyClick(za, Qt::Key_Insert);
        EXPECT_EQ(DMBASIS->Qy_B_Za.State(), db::DataSetState::Insert);
        // Discards the empty record. Closing with it still pending would bring up the question
        // about saving.
        DMBASIS->Qy_B_Za.Cancel();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Types a whole new row by keyboard, picks the picture with the button inside the cell, and then
// opens the cell again to decline the dialog.
TEST_P(ProgramBasisdatenWindow, TheLanguagePictureIsChosenInItsCellAndStoredByName)
{
    // Lies outside the language directory, so the checks show that just the file name is kept and
    // not the path.
    chosen << QStringLiteral("/woanders/bilder/flagge_de.bmp");
    inWindow([&](TFrm_Basisdaten& w) {
        w.KnotenWaehlen(19);
        db::Query& sr = DMBASIS->Qy_B_Sprache;
        DBGrid* grid = w.Grids[19];
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Bilddatei"));
        EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("SB_Bilddatei")), nullptr) << "no button below the grid";
        // A new language typed into the grid's new row; the picture chosen in
        // its cell goes with the row.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        grid->setFocus();
        sr.Append();
        // Lets the grid follow the query to the new row before its current index is read.
        QCoreApplication::processEvents();
        const int row = grid->model()->rowCount() - 1;
        ASSERT_EQ(grid->currentIndex().row(), row);
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QTest::keyClicks(grid, QStringLiteral("3"));
        ASSERT_NE(cellEditor(grid), nullptr);
        // Tab closes the cell and opens the next: from column 0 to the name in 1, across 2, which
        // stays empty, to the picture in 3.
        QTest::keyClick(cellEditor(grid), Qt::Key_Tab);
        ASSERT_NE(cellEditor(grid), nullptr) << "Tab opens the next cell";
        QTest::keyClicks(cellEditor(grid), QStringLiteral("Deutsch"));
        QTest::keyClick(cellEditor(grid), Qt::Key_Tab);
        QTest::keyClick(cellEditor(grid), Qt::Key_Tab);
        ASSERT_EQ(grid->currentIndex().column(), 3);
        // Moving between cells does not store the row; it is still one pending insert.
        EXPECT_EQ(sr.State(), db::DataSetState::Insert);
        QLineEdit* cell = cellEditor(grid);
        ASSERT_NE(cell, nullptr);
        // The button is a child of the cell's editor, so it can be found just while that cell is
        // being edited.
        auto* knopf = cell->findChild<QAbstractButton*>(QStringLiteral("SB_Bilddatei"));
        ASSERT_NE(knopf, nullptr);
        knopf->click();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first(), dm->SprachVerzeichnis + QStringLiteral(" Alle Dateien|*.*"));
        EXPECT_EQ(cell->text(), QStringLiteral("flagge_de.bmp")) << errors.join(u'|').toStdString();
        // Return ends the cell and posts the row, which takes the query from Insert back to
        // Browse.
        QTest::keyClick(cell, Qt::Key_Return);
        EXPECT_EQ(sr.State(), db::DataSetState::Browse);
        EXPECT_EQ(grid->model()->data(grid->model()->index(row, 1)).toString(), QStringLiteral("Deutsch"));
        EXPECT_EQ(count(QStringLiteral("KH_ART = 'SR' AND KH_A3 = 'flagge_de.bmp'")), 1);
        // Declining the dialog leaves the name as it is.
        grid->edit(grid->model()->index(row, 3));
        cell = cellEditor(grid);
        ASSERT_NE(cell, nullptr);
        // The one prepared path is used up, so this dialog returns an empty string.
        cell->findChild<QAbstractButton*>(QStringLiteral("SB_Bilddatei"))->click();
        EXPECT_EQ(asked.size(), 2);
        EXPECT_EQ(cell->text(), QStringLiteral("flagge_de.bmp"));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Counted again after closing, which must neither lose the row nor store it twice.
    EXPECT_EQ(count(QStringLiteral("KH_ART = 'SR' AND KH_A3 = 'flagge_de.bmp'")), 1);
}

// Leaves a new employee without posting it, so the close in inWindow() meets a pending record and
// has to ask.
TEST_P(ProgramBasisdatenWindow, ClosingAsksForAChangeStillBeingTyped)
{
    const auto typeEmployee = [&](const char* number) {
        inWindow([&](TFrm_Basisdaten& w) {
            w.KnotenWaehlen(0);
            db::Query& ma = DMBASIS->QY_B_MA;
            ma.Append();
            ma.FieldByName(QStringLiteral("KH_IND1")).setValue(QString::fromLatin1(number));
            ma.FieldByName(QStringLiteral("KH_A1")).setValue(QStringLiteral("Meier"));
        });
    };
    // The question is not listed in nein yet, so it is answered with yes and number 7 is stored.
    typeEmployee("7");
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Änderungen speichern ?")));
    EXPECT_EQ(count(QStringLiteral("KH_ART = 'MA' AND KH_IND1 = '7'")), 1);
    // From here on the same question is answered with no, and number 8 is dropped.
    prompts.nein << QStringLiteral("Änderungen speichern ?");
    typeEmployee("8");
    EXPECT_EQ(count(QStringLiteral("KH_ART = 'MA' AND KH_IND1 = '8'")), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Changes templates, function-key texts and company captions in one visit, then checks after
// closing where each has gone: KHBASIS, the ini file or the data module.
TEST_P(ProgramBasisdatenWindow, TemplatesKeysAndCaptionsTakeEffectAfterClosing)
{
    // Kept from before the visit, to compare with the statement the query has after the window has
    // closed.
    const QString formulareSql = DMBASIS->Qy_B_Formulare.SQL();
    chosen << QStringLiteral("/woanders/REPORTS2/RECHNUNG_NEU.rtm");
    inWindow([&](TFrm_Basisdaten& w) {
        w.KnotenWaehlen(6);
        ASSERT_EQ(w.TV_Formulare->topLevelItemCount(), 6);
        QTreeWidgetItem* verkauf = w.TV_Formulare->topLevelItem(1);
        EXPECT_EQ(verkauf->text(0), QStringLiteral("Verkauf"));
        ASSERT_GT(verkauf->childCount(), 0) << "the seeded templates";
        // A group node enables nothing.
        w.VorlagenKlick(verkauf);
        EXPECT_FALSE(w.PN_Formular->isEnabled());
        QTreeWidgetItem* vorlage = verkauf->child(0);
        w.TV_Formulare->setCurrentItem(vorlage);
        EXPECT_TRUE(w.PN_Formular->isEnabled());
        // The node carries the KH_INC of its record. Selecting the node must move the query to
        // that same record.
        const qint64 inc = vorlage->data(0, Qt::UserRole + 2).toLongLong();
        EXPECT_EQ(DMBASIS->Qy_B_Formulare.FieldByName(QStringLiteral("KH_INC")).value().toLongLong(), inc);
        w.ED_Titel->setFocus();
        // Typing then replaces the old title instead of adding to it.
        w.ED_Titel->selectAll();
        QTest::keyClicks(w.ED_Titel, QStringLiteral("Rechnung A4"));
        EXPECT_EQ(vorlage->text(0), QStringLiteral("Rechnung A4")) << "the node follows while typing";
        QTest::mouseClick(w.SB_Report, Qt::LeftButton);
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_A1 FROM KHBASIS WHERE KH_ART = 'FO' AND KH_INC = ?"), {inc})
                      .toString(),
                  QStringLiteral("RECHNUNG_NEU.rtm"));
        // The title typed before is in the table too, although nothing but the report button was
        // pressed since.
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_A2 FROM KHBASIS WHERE KH_ART = 'FO' AND KH_INC = ?"), {inc})
                      .toString(),
                  QStringLiteral("Rechnung A4"));
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first(), dm->ReportVerzeichnis + QStringLiteral(" Reportdateien|*rtm"));

        w.KnotenWaehlen(18);
        EXPECT_EQ(w.Navigator->dataSet(), &DMBASIS->Qy_B_Tastatur);
        w.ED_FTasten[0]->setText(QStringLiteral("Ware einwandfrei"));
        w.ED_FTasten[10]->setText(QStringLiteral("Zwölf"));
        QTest::mouseClick(w.SB_TexteSpeichern, Qt::LeftButton);
        const QString memo = db().selectValue(QStringLiteral("SELECT KH_M1 FROM KHBASIS WHERE KH_ART = 'TM'")).toString();
        // Eleven fields give eleven lines joined by ten line breaks. Empty fields keep their line,
        // so the text of index 10 stays in the eleventh place, and no break follows the last one.
        EXPECT_EQ(memo, QStringLiteral("Ware einwandfrei\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nZwölf"));

        w.KnotenWaehlen(20);
        w.ED_Zusatz[0]->setText(QStringLiteral("Lieferhinweis"));
        w.ED_Firma[0]->setFocus();
        QTest::keyClicks(w.ED_Firma[0], QStringLiteral("Tor 3"));
        // Stores the company record. The caption set above goes to the ini file instead.
        w.Navigator->click(DBNavigator::Post);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Closing closed the lists and put the template list back.
    EXPECT_FALSE(DMBASIS->Qy_B_Tastatur.Active());
    EXPECT_FALSE(DMBASIS->Qy_B_Formulare.Active());
    EXPECT_EQ(DMBASIS->Qy_B_Formulare.SQL(), formulareSql);
    // Document entry opens the keyboard row again and finds the new texts.
    DMBASIS->Qy_B_Tastatur.Open();
    // Opening the query fills FTasten from the stored memo, and the empty lines in between keep
    // index 10 where it was.
    EXPECT_EQ(DMBASIS->FTasten[0], QStringLiteral("Ware einwandfrei"));
    EXPECT_EQ(DMBASIS->FTasten[10], QStringLiteral("Zwölf"));
    DMBASIS->Qy_B_Tastatur.Close();
    // The key counts from one, so field 0 is "Ed_Zusatz1".
    EXPECT_EQ(IniFile(dm->KHIniFileStorage).readString(QStringLiteral("Frm_Basisdaten"), QStringLiteral("Ed_Zusatz1")),
              QStringLiteral("Lieferhinweis"));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_A1 FROM KHBASIS WHERE KH_ART = 'FI' AND KH_IND2 = 'INFO'")).toString(),
              QStringLiteral("Tor 3"));
    // The caption is shown again next time.
    inWindow([&](TFrm_Basisdaten& w) { EXPECT_EQ(w.ED_Zusatz[0]->text(), QStringLiteral("Lieferhinweis")); });
}

// Runs two imports, a cancelled one and two deletions in one visit. The counts build on each
// other, starting from the countries already in the table.
TEST_P(ProgramBasisdatenWindow, CountryImportCasesAndDeletingAsksFirst)
{
    const QString egNeu = QStringLiteral("KH_ART = 'EG'");
    // Header, three countries, an empty third field, a comma at the end, a
    // name cut at its blank; then a line of too few fields stops the import.
    chosen << writeFile(QStringLiteral("LAENDER.CSV"),
                        "Kuerzel,Name,STNR,KFZ,Waehrung,Vorwahl,ISO\r\n"
                        "QD,Deutschland,,D,EUR,49,276\r\n"
                        "QA,\"\xD6sterreich\",1,A,EUR,43,040,\r\n"
                        "QN,Neder land,1,NL,EUR,31,528\r\n")
           << writeFile(QStringLiteral("KURZ.CSV"),
                        "Kuerzel,Name,STNR,KFZ,Waehrung,Vorwahl,ISO\r\n"
                        "QF,Frankreich,2,F,EUR,33,250\r\n"
                        "QI,Italien,2\r\n"
                        "QE,Spanien,2,E,EUR,34,724\r\n");
    // Makes the first deletion a declined one; it is taken out again before the second.
    prompts.nein << QStringLiteral("Alle Länderschlüssel löschen ?");
    inWindow([&](TFrm_Basisdaten& w) {
        w.KnotenWaehlen(4);
        EXPECT_EQ(w.Navigator->dataSet(), &DMBASIS->Qy_B_EGNEU);
        // The number of countries from the start is read rather than assumed; the later counts are
        // relative to it.
        const int seeded = count(egNeu);
        QTest::mouseClick(w.SB_Einlesen, Qt::LeftButton);
        EXPECT_EQ(count(egNeu), seeded + 3);
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_A1 FROM KHBASIS WHERE KH_ART = 'EG' AND KH_IND2 = 'QD'")).toString(),
                  QStringLiteral("Deutschland"));
        // The empty third field arrives as an empty text and does not pull the following fields
        // forward.
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_A2 FROM KHBASIS WHERE KH_ART = 'EG' AND KH_IND2 = 'QD'")).toString(),
                  QString());
        // The seventh field is kept as text with its leading zero, and the comma at the end does
        // not move it.
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_IND1 FROM KHBASIS WHERE KH_ART = 'EG' AND KH_IND2 = 'QA'")).toString(),
                  QStringLiteral("040"));
        // The quotes are removed and the single byte D6 is read as "Ö".
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_A1 FROM KHBASIS WHERE KH_ART = 'EG' AND KH_IND2 = 'QA'")).toString(),
                  QStringLiteral("Österreich"));
        // The name cut at its blank: every later field one place on.
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_A1 FROM KHBASIS WHERE KH_ART = 'EG' AND KH_IND2 = 'QN'")).toString(),
                  QStringLiteral("Neder"));
        // The blank separates too, giving QN, Neder, land, 1, NL, EUR, 31, 528. The seventh field
        // is then 31 and no longer 528.
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_IND1 FROM KHBASIS WHERE KH_ART = 'EG' AND KH_IND2 = 'QN'")).toString(),
                  QStringLiteral("31"));
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

        QTest::mouseClick(w.SB_Einlesen, Qt::LeftButton);
        // QF is stored, the short line of QI stops the run, and QE behind it is not read: three
        // from the first file and one from the second.
        EXPECT_EQ(count(egNeu), seeded + 4) << "the row before the short line stays";
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("BAD-(24) "))) << errors.first().toStdString();
        // The expected message is removed, so the check at the end sees just what comes after it.
        errors.clear();
        // Cancelling the file dialog imports nothing.
        QTest::mouseClick(w.SB_Einlesen, Qt::LeftButton);
        EXPECT_EQ(count(egNeu), seeded + 4);
        // The cancelled dialog was shown as well and counts as the third.
        ASSERT_EQ(asked.size(), 3);
        EXPECT_EQ(asked.first(), dm->ImportVerzeichnis + QStringLiteral(" CSV-Dateien|*.CSV|Alle Dateien|*.*"));

        // Declined: every country stays; confirmed: none is left.
        QTest::mouseClick(w.SB_LaenderLoeschen, Qt::LeftButton);
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Alle Länderschlüssel löschen ?")));
        EXPECT_EQ(count(egNeu), seeded + 4);
        // Without the entry, the same question is now answered with yes.
        prompts.nein.clear();
        QTest::mouseClick(w.SB_LaenderLoeschen, Qt::LeftButton);
        EXPECT_EQ(count(egNeu), 0);
        EXPECT_GT(count(QStringLiteral("KH_ART <> 'EG'")), 0) << "other lists untouched";
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Works on real files in the tenant's script directory: which are listed, what opening shows and
// where saving writes.
TEST_P(ProgramBasisdatenWindow, ScriptFilesListedOpenedAndSavedInPlace)
{
    ASSERT_FALSE(dm->SQLVerzeichnis.isEmpty());
    // Creates the directory with its parents; one that is already there does no harm.
    QDir().mkpath(dm->SQLVerzeichnis);
    const auto put = [&](const QString& name, const QByteArray& text) {
        QFile f(QDir(dm->SQLVerzeichnis).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    put(QStringLiteral("SSQL_KUNDEN.SQL"), "SELECT * FROM KUNDEN");
    put(QStringLiteral("PGD_ARTIKEL.SQL"), "SELECT * FROM ARTIKEL");
    // Has neither of the two prefixes, so it must appear in neither list.
    put(QStringLiteral("ANDERES.SQL"), "x");
    inWindow([&](TFrm_Basisdaten& w) {
        w.KnotenWaehlen(16);
        // The scripts node has no query of its own, so the navigator must keep the one from the
        // payment methods.
        db::DataSet* before = w.Navigator->dataSet();
        w.KnotenWaehlen(21);
        EXPECT_EQ(w.Navigator->dataSet(), before);
        EXPECT_TRUE(w.RB_Standard->isChecked());
        ASSERT_EQ(w.LB_Scripte->count(), 1);
        EXPECT_EQ(w.LB_Scripte->item(0)->text(), QStringLiteral("SSQL_KUNDEN.SQL"));
        // Without a chosen file both buttons do nothing.
        w.ME_Script->setPlainText(QStringLiteral("unverändert"));
        QTest::mouseClick(w.SB_ScriptOeffnen, Qt::LeftButton);
        QTest::mouseClick(w.SB_ScriptSpeichern, Qt::LeftButton);
        EXPECT_EQ(w.ME_Script->toPlainText(), QStringLiteral("unverändert"));

        // Switching the kind fills the list anew. A row must then be chosen, since the buttons act
        // on the chosen file.
        w.RB_Pickliste->setChecked(true);
        ASSERT_EQ(w.LB_Scripte->count(), 1);
        EXPECT_EQ(w.LB_Scripte->item(0)->text(), QStringLiteral("PGD_ARTIKEL.SQL"));
        w.LB_Scripte->setCurrentRow(0);
        QTest::mouseClick(w.SB_ScriptOeffnen, Qt::LeftButton);
        EXPECT_EQ(w.ME_Script->toPlainText(), QStringLiteral("SELECT * FROM ARTIKEL"));
        w.ME_Script->setPlainText(QStringLiteral("SELECT AR_NUMMER FROM ARTIKEL"));
        QTest::mouseClick(w.SB_ScriptSpeichern, Qt::LeftButton);
    });
    QFile f(QDir(dm->SQLVerzeichnis).filePath(QStringLiteral("PGD_ARTIKEL.SQL")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds exactly the text of the editor, with no line end added.
    EXPECT_EQ(f.readAll(), QByteArray("SELECT AR_NUMMER FROM ARTIKEL"));
    // Still the three files put there: saving replaced one in place and left no copy beside it.
    EXPECT_EQ(QDir(dm->SQLVerzeichnis).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramBasisdatenWindow);
