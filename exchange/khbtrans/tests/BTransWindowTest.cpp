// KHBTRANS as the program builds it: start-up refusals, then one
// installation's export, marking and the other's check, delete-one and read
// run driven through the window's controls by keys and clicks; the settings
// file keeps the page and the import log switch. Only the dialogs that talk
// to the user (boxes, directory and file choosers) are replaced.
#include "exchange/khbtrans/ui/Tfrm_BTrans.h"

#include "exchange/common/ExchangeFile.h"

#include "documents/BookingProcedures.h"

#include "core/app/TDM_DB.h"
#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/db/Table.h"
#include "core/testsupport/RecordingPrompts.h"
#include "core/testsupport/tables/SatelliteTenant.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khbtrans;

namespace {

// Fixture for the whole window: a tenant with one customer and one stocked article, and hooks that
// record instead of opening dialogs. The tests seed documents with note(), get a running window
// from open() and compare the controls, the collected messages and the database.
class BTransWindow : public test::SatelliteTenantTest
{
protected:
    void SetUp() override
    {
        // Calls the engine's SetUp and not that of the direct base class, because the tenant is
        // prepared below with the tables this window needs.
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setUpTenant({QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("ARTIKEL"), QStringLiteral("ADRARTIKEL"),
                     QStringLiteral("PFANDART"), QStringLiteral("KUNDEN"), QStringLiteral("PARTIE"),
                     QStringLiteral("EXCHANGE_IMPORTS"), QStringLiteral("KHBASIS")},
                    QStringLiteral("12-Kunden"));
        kh::registerBookingProcedures(kh::db::ProcedureRegistry::global());
        test::insertRow(db(), QStringLiteral("PARAMETER"), {{QStringLiteral("PA_VK"), QStringLiteral("11111")}});
        // note() refers to this customer and this article. The stock of 100 is the starting point
        // for the 90 and 95 expected after the read runs.
        test::insertRow(db(), QStringLiteral("KUNDEN"), {{QStringLiteral("KD_NUMMER"), 1001}});
        test::insertRow(db(), QStringLiteral("ARTIKEL"), {{QStringLiteral("AR_ARTIKELNUMMER"), QStringLiteral("APF")},
                                                          {QStringLiteral("AR_BESTAND"), 100.0}});
        // Fills in neither argument and refuses. The tests that open a window pass tenant and user
        // as start arguments instead.
        hooks.login = [](QString&, QString&) { return false; };
        hooks.hinweis = [this](const QString& t) { notices << t; };
        // Gives "12" only when caption and prompt both fit the number column. A search started
        // from another column gets an empty text, though the dialog still counts as confirmed.
        hooks.eingabe = [](const QString& caption, const QString& prompt, QString& value) {
            value = caption == u"Suchen Beleg" && prompt == u"Belegnummer BE_NUMMER" ? QStringLiteral("12") : QString();
            return true;
        };
        hooks.mail = [this](const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                            const QString& f) { mails << QStringList{a, b, c, d, e, f}.join(u'|'); };
        // The handler belongs to services shared beyond this fixture, so the old one is kept for
        // TearDown().
        savedError = uiServices().reportError;
        uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
    }
    void TearDown() override
    {
        // Empty when SetUp() returned early; then nothing was replaced and nothing may be put
        // back. Otherwise the replacement has to go, because it holds a pointer to this fixture.
        if (savedError)
            uiServices().reportError = savedError;
        SatelliteTenantTest::TearDown();
    }
    // Inserts an open delivery note with a single article line of 5 APF. Reading such a note in
    // lowers the stock by 5.
    void note(qint64 n)
    {
        test::insertRow(db(), QStringLiteral("BELEG"),
                        {{QStringLiteral("BE_KENNZEICHEN"), QStringLiteral("V")}, {QStringLiteral("BE_BELEGART"), QStringLiteral("L")},
                         {QStringLiteral("BE_NUMMER"), n}, {QStringLiteral("BE_ADRESSNR"), 1001},
                         {QStringLiteral("BE_NAME1"), QStringLiteral("Obsthof")}, {QStringLiteral("BE_ERLEDIGT"), false},
                         {QStringLiteral("BE_DATUM"), QDate(2026, 3, 2)}});
        test::insertRow(db(), QStringLiteral("BELEGPOS"),
                        {{QStringLiteral("BP_KENNZEICHEN"), QStringLiteral("V")}, {QStringLiteral("BP_BELEGART"), QStringLiteral("L")},
                         {QStringLiteral("BP_BELEGNUMMER"), n}, {QStringLiteral("BP_POSART"), QStringLiteral("A")},
                         {QStringLiteral("BP_HAUPTARTIKEL"), QStringLiteral("APF")}, {QStringLiteral("BP_ADRESSNR"), 1001},
                         {QStringLiteral("BP_MENGE"), 5.0}, {QStringLiteral("BP_LMENGE"), 5.0}, {QStringLiteral("BP_LAGER"), true},
                         {QStringLiteral("BP_LWERT"), QVariant::fromValue(Currency::fromDouble(10))}});
    }
    // Takes a window through the full start: create, show, activate. EXPECT is used because the
    // ASSERT macros cannot leave a function that returns a value.
    std::unique_ptr<Tfrm_BTrans> open()
    {
        auto w = createBTransWindow(*dm, {QStringLiteral("4"), QStringLiteral("ANNA")}, hooks);
        EXPECT_TRUE(w->created());
        w->show();
        EXPECT_TRUE(w->Aktivieren());
        return w;
    }
    // Runs a query for a single value. Counts come back as double too, which is exact for numbers
    // this small.
    double number(const QString& sql) { return db().selectValue(sql).toDouble(); }

    BTransHooks hooks;
    QStringList notices, errors, mails;
    std::function<void(const QString&, const QString&)> savedError;
};

// A refused start does not throw. The window object exists, created() is false, and the reason has
// been shown as a message, one for each of the two attempts.
TEST_P(BTransWindow, AStartWithoutArgumentsOrWithAnUnknownTenantEnds)
{
    test::RecordingPrompts prompts;
    EXPECT_FALSE(createBTransWindow(*dm, {}, hooks)->created());
    EXPECT_FALSE(createBTransWindow(*dm, {QStringLiteral("77")}, hooks)->created());
    EXPECT_EQ(prompts.texts, QStringList({QStringLiteral("Programm kann nur aus KISTENHOF gestartet werden !"),
                                          QStringLiteral("Konnte Mandantennummer nicht finden")}));
}

// One tenant plays both sides. It exports notes 10 to 12 and marks them, then loses its documents
// except number 11 and reads the files back. Its own 11 blocks the read run until that note is
// deleted from the import files.
TEST_P(BTransWindow, ExportMarkThenCheckDeleteOneAndReadOnTheOtherSide)
{
    // Number 13 lies outside the range filtered below, so it shows whether the filter works.
    for (int n : {10, 11, 12, 13})
        note(n);
    // Must exist before the first click, because the handlers ask yes/no questions and show
    // messages that would otherwise wait for a user.
    test::RecordingPrompts prompts;
    auto w = open();
    EXPECT_EQ(notices, QStringList{QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!")});
    // The fields show native separators, so the paths are turned back before they are used.
    const QString exportDir = QDir::fromNativeSeparators(w->DE_EXPORT->text());
    const QString importDir = QDir::fromNativeSeparators(w->DE_IMPORT->text());
    // The window refuses an export or import directory that does not exist.
    QDir().mkpath(exportDir);
    QDir().mkpath(importDir);

    // Sending: range 10..12, export, mark as done.
    w->PC1->setCurrentIndex(1);
    EXPECT_EQ(w->Lb_Main->text(), QStringLiteral("Belegtransfer KISTENHOF - Export"));
    QTest::keyClicks(w->Ed_vonBeleg, QStringLiteral("10"));
    QTest::keyClicks(w->Ed_bisBeleg, QStringLiteral("12"));
    QTest::mouseClick(w->Bt_Filter, Qt::LeftButton);
    EXPECT_EQ(w->Bt_Filter->text(), QStringLiteral("Filter aufheben"));
    EXPECT_EQ(w->CDBG_Beleg->model()->rowCount(), 3);
    // Only the done flag of the grid can be changed.
    EXPECT_FALSE(w->CDBG_Beleg->model()->flags(w->CDBG_Beleg->model()->index(0, 5)) & Qt::ItemIsEditable);
    // The click returns after the whole export, including its question and closing message, so the
    // results can be compared right away.
    QTest::mouseClick(w->SB_EXPOpen, Qt::LeftButton);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Prüfen Sie den Belegexport und kennzeichnen Sie die Belege als erledigt !")))
        << prompts.texts.join(u'|').toStdString() << errors.join(u'|').toStdString();
    EXPECT_TRUE(w->RE_Protokoll_EXP->toPlainText().contains(QStringLiteral("Belegtransfer von : 10 bis 12\n10-Obsthof\n11-Obsthof\n12-Obsthof\n")));
    EXPECT_TRUE(w->RE_Protokoll_EXP->toPlainText().endsWith(QStringLiteral("-Export beendet")));
    // F3 searches the current column; "Mailen" opens the mail dialog on the export directory.
    w->CDBG_Beleg->setFocus();
    // F3 searches the column of the current cell. Column 3 is BE_NUMMER, the one for which the
    // input stub has an answer, and the cursor has to move from the first row to 12.
    w->CDBG_Beleg->setCurrentIndex(w->CDBG_Beleg->model()->index(0, 3));
    QTest::keyClick(w->CDBG_Beleg, Qt::Key_F3);
    EXPECT_EQ(w->belege()->FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), 12);
    QTest::mouseClick(w->SpeedButton3, Qt::LeftButton);
    // The third and fourth arguments are empty, hence the three bars in a row.
    EXPECT_EQ(mails, QStringList{QStringLiteral("Lieferscheintransfer|") + exportDir + QStringLiteral("|||Belegtransfer|*.adt")});
    // The marked notes leave the filtered view at once, so the grid is empty. Note 13 stays
    // unmarked, which makes the count 3 and not 4.
    QTest::mouseClick(w->sb_ok, Qt::LeftButton);
    EXPECT_EQ(w->CDBG_Beleg->model()->rowCount(), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_ERLEDIGT = TRUE")), 3);
    // The export log is also on disk, in the Windows code page.
    QFile log(QDir(dm->LogVerzeichnis).filePath(QStringLiteral("BTRANS_EXP.TXT")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("\r\n10-Obsthof\r\n"));

    // Receiving: the files travel, this tenant lost the notes but has an 11 of its own.
    for (const QString& f : {QStringLiteral("Beleg.adt"), QStringLiteral("BelegPos.adt")})
        ASSERT_TRUE(QFile::copy(QDir(exportDir).filePath(f), QDir(importDir).filePath(f)));
    // Leaves a single header, 11, and no lines at all. The counts after the read run build on
    // this.
    db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
    db().exec(QStringLiteral("DELETE FROM BELEG WHERE BE_NUMMER <> 11"));
    w->PC1->setCurrentIndex(0);
    EXPECT_FALSE(w->SB_IMPTest->isEnabled());
    QTest::mouseClick(w->SB_IMPopen, Qt::LeftButton);
    ASSERT_TRUE(w->SB_IMPTest->isEnabled());
    EXPECT_EQ(w->DBGrid3->rowCount(), 3);
    // The lower grid holds the lines of the selected document, not those of the whole file; each
    // note has one.
    EXPECT_EQ(w->DBGrid4->rowCount(), 1);
    // The check finds 11 both in the file and in the database, so reading stays locked.
    QTest::mouseClick(w->SB_IMPTest, Qt::LeftButton);
    EXPECT_TRUE(w->RE_PROTOKOLL_IMP->toPlainText().contains(QStringLiteral("B:11- existiert bereits")));
    EXPECT_FALSE(w->SB_IMPLesen->isEnabled());
    // The rows are 10, 11, 12, so row 1 is the note in conflict.
    w->DBGrid3->setCurrentCell(1, 0);
    QTest::mouseClick(w->SB_SATZERASE, Qt::LeftButton);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Beleg mit Nummer : 11 löschen ?")));
    EXPECT_EQ(w->DBGrid3->rowCount(), 2);
    // Deleting the note does not unlock reading by itself; the check has to run again and find
    // nothing.
    QTest::mouseClick(w->SB_IMPTest, Qt::LeftButton);
    ASSERT_TRUE(w->SB_IMPLesen->isEnabled());
    QTest::mouseClick(w->SB_IMPLesen, Qt::LeftButton);
    EXPECT_TRUE(w->RE_PROTOKOLL_IMP->toPlainText().endsWith(QStringLiteral("-Import beendet")));
    // The remaining 11 plus 10 and 12 from the files make 3 headers. Only the two notes read in
    // have lines, and their 5 each take the stock from 100 to 90.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 3);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 2);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL")), 90);
    EXPECT_FALSE(w->SB_IMPTest->isEnabled());
    // The read run goes on to the deletion of the import files, which the recorded prompt
    // confirms.
    EXPECT_FALSE(QFile::exists(QDir(importDir).filePath(QStringLiteral("Beleg.adt"))));
}

// Each note is read as a unit: a failure undoes the note it happens in and leaves those before it
// booked. The failure is provoked by taking away a table that only note 2 needs.
TEST_P(BTransWindow, AReadingThatFailsInTheSecondNoteKeepsTheFirstAndLogsTheFailure)
{
    test::insertRow(db(), QStringLiteral("PFANDART"), {{QStringLiteral("PF_NUMMER"), 3}, {QStringLiteral("PF_BEZEICHNUNG"), QStringLiteral("Kiste")},
                                                       {QStringLiteral("PF_PFANDOK"), true}, {QStringLiteral("PF_VKMENGE"), 0.0}});
    note(1);
    note(2);
    // A second line for note 2, of kind P and pointing to deposit type 3. Note 1 has no such line,
    // so its booking does not depend on PFANDART.
    test::insertRow(db(), QStringLiteral("BELEGPOS"),
                    {{QStringLiteral("BP_KENNZEICHEN"), QStringLiteral("V")}, {QStringLiteral("BP_BELEGART"), QStringLiteral("L")},
                     {QStringLiteral("BP_BELEGNUMMER"), 2}, {QStringLiteral("BP_POSART"), QStringLiteral("P")},
                     {QStringLiteral("BP_HAUPTARTIKEL"), QStringLiteral("3")}, {QStringLiteral("BP_ADRESSNR"), 1001},
                     {QStringLiteral("BP_KART_ANZAHL"), 4.0}, {QStringLiteral("BP_MENGE"), 4.0}, {QStringLiteral("BP_LAGER"), true},
                     {QStringLiteral("BP_POSNR"), 2}});
    test::RecordingPrompts prompts;
    auto w = open();
    const QString exportDir = QDir::fromNativeSeparators(w->DE_EXPORT->text());
    const QString importDir = QDir::fromNativeSeparators(w->DE_IMPORT->text());
    QDir().mkpath(exportDir);
    QDir().mkpath(importDir);
    w->PC1->setCurrentIndex(1);
    // No filter is set, so both notes go into the files.
    QTest::mouseClick(w->SB_EXPOpen, Qt::LeftButton);
    for (const QString& f : {QStringLiteral("Beleg.adt"), QStringLiteral("BelegPos.adt")})
        ASSERT_TRUE(QFile::copy(QDir(exportDir).filePath(f), QDir(importDir).filePath(f)));
    db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
    db().exec(QStringLiteral("DELETE FROM BELEG"));

    w->PC1->setCurrentIndex(0);
    QTest::mouseClick(w->SB_IMPopen, Qt::LeftButton);
    QTest::mouseClick(w->SB_IMPTest, Qt::LeftButton);
    ASSERT_TRUE(w->SB_IMPLesen->isEnabled()) << w->RE_PROTOKOLL_IMP->toPlainText().toStdString();
    // After the check the deposit booking of note 2 loses its table.
    db().exec(QStringLiteral("ALTER TABLE PFANDART RENAME TO PFANDART_X"));
    // The rename was done by plain SQL, so the connection's metadata is dropped here, and again
    // after the table gets its name back.
    db().invalidateMetadata();
    QTest::mouseClick(w->SB_IMPLesen, Qt::LeftButton);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Das Einlesen war fehlerhaft !\r\nPrüfen Sie Ihren Datenbestand und spielen Sie "
                                                      "wenn notwendig\r\ndie letzte gültige Datensicherung ein !")))
        << prompts.texts.join(u'|').toStdString();
    EXPECT_TRUE(w->RE_PROTOKOLL_IMP->toPlainText().endsWith(QStringLiteral("-Import fehlerhaft")))
        << w->RE_PROTOKOLL_IMP->toPlainText().toStdString();
    // Note 1 whole with its booking; nothing of note 2.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT BE_NUMMER FROM BELEG")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 1);
    // 100 less the 5 of note 1. The article line of note 2 would have made it 90, so its booking
    // was undone together with its header and lines.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL")), 95);
    // Gives the table its name back for whatever uses this database next.
    db().exec(QStringLiteral("ALTER TABLE PFANDART_X RENAME TO PFANDART"));
    db().invalidateMetadata();
}

// Settings are written when a window closes and read when the next one is constructed, so the test
// needs two windows in turn.
TEST_P(BTransWindow, TheSettingsFileKeepsThePageAndTheImportLogSwitch)
{
    test::RecordingPrompts prompts;
    {
        // The block destroys the first window before the second one starts. close() has to be
        // called in it, because destroying the window does not save.
        auto w = open();
        w->PC1->setCurrentIndex(2);
        w->CB_IMP_ERA->setChecked(true);
        w->close();
    }
    auto w = open();
    EXPECT_EQ(w->PC1->currentIndex(), 2);
    EXPECT_EQ(w->Lb_Main->text(), QStringLiteral("Belegtransfer KISTENHOF - Protokoll"));
    EXPECT_TRUE(w->CB_IMP_ERA->isChecked());
    // The export switch is not among the stored settings and starts unchecked each time.
    EXPECT_FALSE(w->CB_EXP_ERA->isChecked());
}

KH_INSTANTIATE_DB_TEST(BTransWindow);

} // namespace
