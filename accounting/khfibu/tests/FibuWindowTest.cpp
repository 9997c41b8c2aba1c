// KHFIBU as the program builds it: its start-up, the wizard's pages, the
// hand-over run, the DATEV page and the check program, with only the login,
// the notice and the dialogs replaced.
#include "accounting/khfibu/ui/Tfrm_Fibu.h"

#include "accounting/common/formats/DatevExport.h"
#include "accounting/common/ui/TFrm_GDITemp.h"
#include "accounting/common/ui/TfrmMain.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/HelpContexts.h"
#include "core/base/IniFile.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/SatelliteTenant.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/UiServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <QTableView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khfibu;

namespace {

// Stands in for the message boxes while it lives and keeps their texts in order. It answers yes
// where yes is offered and OK otherwise, so confirmations let the tested step go on. A text equal
// to failOn is recorded first and then throws, which lets a test drive the error handling behind a
// message.
class Recording : public Prompts
{
public:
    Recording() { setPrompts(this); }
    ~Recording() override { setPrompts(nullptr); }
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        if (!failOn.isEmpty() && text == failOn)
            throw TaggedError(QStringLiteral("Meldung nicht darstellbar"));
        return (buttons & PromptYes) ? PromptYes : PromptOk;
    }
    QStringList texts;
    QString failOn;
};

// Catches what goes to the global error handler for the length of a scope. The old handler is
// saved in the initialiser, before the body replaces it, and comes back in the destructor; the
// lambda holds this, so the handler must not outlive the object.
class ErrorRecorder
{
public:
    ErrorRecorder() : m_saved(uiServices().reportError)
    {
        uiServices().reportError = [this](const QString& message, const QString&) { messages << message; };
    }
    ~ErrorRecorder() { uiServices().reportError = m_saved; }
    QStringList messages;

private:
    std::function<void(const QString&, const QString&)> m_saved;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    // A failed ASSERT leaves only this helper; the calling test goes on after it and fails at its
    // next check of the file.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A missing file reads as empty, so a comparison with expected content fails normally. Use
// QFile::exists where missing and empty must be told apart.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Owns the window under test and the hooks it is built with. Tests change hooks first and call
// open or started afterwards, because the hooks are handed over at creation. Each test gets a
// fresh fixture, so notices and prompts start empty.
class KhfibuWindow : public test::SatelliteTenantTest
{
protected:
    void SetUp() override
    {
        SatelliteTenantTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the tenant's tables are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        setUpTenant({"NUMMERNNEU", "KHBASIS", "PROTOKOLL", "BELEG", "BELEGPOS", "KUNDEN", "LIEFER", "HAUPTARTIKEL",
                     "PFANDART", "STEUER", "WAEHRUNG", "ZAHLUNGEN", "GDITAB"},
                    "12-Kunden");
        if (HasFatalFailure())
            return;
        test::createViews(db(), {"FIBUBEKD", "FIBUBELF"});
        hooks.notice = [this](const QString& t) { notices << t; };
        // No login is ever given here; the tests name tenant and user on the command line instead.
        hooks.login = [](QString&, QString&) { return false; };
    }
    void TearDown() override
    {
        // The window was built over the data module *dm, so it goes before the base class takes
        // its environment down.
        window.reset();
        SatelliteTenantTest::TearDown();
    }

    Tfrm_Fibu& open(const QStringList& args)
    {
        // The old window is destroyed before the new one is built. With the assignment alone the
        // new one would be created while the old one still existed.
        window.reset();
        window = createFibuWindow(*dm, args, hooks);
        return *window;
    }
    Tfrm_Fibu& started()
    {
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value; a
        // failed start is therefore reported, but the test still continues with this window.
        Tfrm_Fibu& w = open({"4", "ANNA"});
        EXPECT_TRUE(w.created());
        EXPECT_TRUE(w.FormActivate());
        return w;
    }

    // One sales invoice of today with one line at 7 %.
    void salesInvoice()
    {
        // The figures fit together: 10.00 net at 7 % is 0.70 tax and 10.70 gross. The line points
        // to tax key 1, whose first account 8300 the tests look for in the interface file. Header
        // and line belong together by the same V, R and 5.
        test::insertRow(db(), "KUNDEN", {{"KD_NUMMER", 10001}, {"KD_NAME1", "Kunde"}, {"KD_BESTEUERUNG", 1}});
        test::insertRow(db(), "STEUER", {{"SS_NR", 1}, {"SS_BEZ", "7 %"}, {"SS_SATZ", 7.0}, {"SS_KONTO1", "8300"},
                                         {"SS_KONTO2", "8310"}, {"SS_KONTO3", "8320"}, {"SS_KONTO4", "8330"},
                                         {"SS_SKONTO", "8730"}});
        test::insertRow(db(), "BELEG", {{"BE_KENNZEICHEN", "V"}, {"BE_BELEGART", "R"}, {"BE_NUMMER", 5},
                                        {"BE_ADRESSNR", 10001}, {"BE_DATUM", QDate::currentDate()},
                                        {"BE_NAME1", "Kunde"}, {"BE_NETTO", 10.0}, {"BE_BRUTTO", 10.7}});
        test::insertRow(db(), "BELEGPOS", {{"BP_KENNZEICHEN", "V"}, {"BP_BELEGART", "R"}, {"BP_BELEGNUMMER", 5},
                                           {"BP_POSART", "A"}, {"BP_SS", 1}, {"BP_STSATZ", 7.0}, {"BP_NETTO", 10.0}});
    }

    std::unique_ptr<Tfrm_Fibu> window;
    FibuWindowHooks hooks;
    QStringList notices;
    Recording prompts;
};

} // namespace

TEST_P(KhfibuWindow, StartNeedsTheCommandLineAndNamesTheTenant)
{
    EXPECT_FALSE(open({}).created());
    // The whole list is compared, so a second message would fail the test as well as a wrong one.
    EXPECT_EQ(prompts.texts, QStringList{"Programm kann nur aus KISTENHOF gestartet werden !"});
    prompts.texts.clear();
    EXPECT_FALSE(open({"77", "ANNA"}).created());
    EXPECT_EQ(prompts.texts, QStringList{"Konnte Mandantennummer nicht finden"});
    EXPECT_FALSE(QFile::exists(prog + "/KHDatev.ini"));   // an ending program leaves no settings behind

    Tfrm_Fibu& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    EXPECT_EQ(w.windowTitle(), "FIBU-Schnittstelle-[Obsthof Müller]");
    // The DATEV page exists from creation on, with its grids still hidden.
    EXPECT_FALSE(w.Datev->gridsShown());
    ASSERT_TRUE(w.FormActivate());
    // One entry over three starts: the two that ended during creation showed no backup notice.
    // Activation also replaces the tenant in the caption by the country.
    EXPECT_EQ(notices, QStringList{"Führen Sie vorher unbedingt eine Datensicherung durch !!"});
    EXPECT_EQ(w.windowTitle(), "FIBU - Übergabe [Germany]");
}

TEST_P(KhfibuWindow, ErrorsOfCreationAndActivationCarryTheWizardsTags)
{
    ErrorRecorder errors;
    // The message about the unknown tenant throws here, which puts an error into the middle of
    // creation. It must arrive at the error handler with tag 10, and created() must still be
    // false.
    prompts.failOn = "Konnte Mandantennummer nicht finden";
    EXPECT_FALSE(open({"77", "ANNA"}).created());
    EXPECT_EQ(errors.messages, QStringList{"FIBU-(10) Meldung nicht darstellbar"});
    errors.messages.clear();
    // The notice belongs to activation, so creation succeeds this time and the error carries tag
    // 12. The hook has to be set before open hands it to the window.
    hooks.notice = [](const QString&) { throw TaggedError("Hinweisfenster fehlt"); };
    Tfrm_Fibu& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    EXPECT_FALSE(w.FormActivate());
    EXPECT_EQ(errors.messages, QStringList{"FIBU-(12) Hinweisfenster fehlt"});
    // After a failed activation there is no run object, so callers of run() have to expect null.
    EXPECT_EQ(w.run(), nullptr);
}

TEST_P(KhfibuWindow, BackAndNextWalkAllPagesInEitherDirection)
{
    Tfrm_Fibu& w = started();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QAbstractButton* next = w.button(QWizard::NextButton);
    QAbstractButton* back = w.button(QWizard::BackButton);
    EXPECT_EQ(next->text(), "Next >");
    EXPECT_EQ(back->text(), "< Back");
    for (QWizard::WizardButton gone : {QWizard::CancelButton, QWizard::FinishButton, QWizard::HelpButton})
        EXPECT_FALSE(w.button(gone)->isVisible()) << gone;
    EXPECT_EQ(w.LB_Seiten->count(), 4);
    struct Page
    {
        const char* title;
        const char* subtitle;
    };
    const Page pages[] = {{"Parameter", "Auswahl von Parametern für die Datenaufbereitung"},
                          {"Datenaufbereitung", "Bereitet die Daten für die Übergebe auf"},
                          {"DATEV-Export", "Exportiert Daten in das DATEV-Format"},
                          {"Abschluss Übergabe", " "}};
    EXPECT_EQ(w.currentId(), 0);
    EXPECT_FALSE(back->isEnabled());
    // Each page is checked before the click that leaves it. Next is clicked three times for four
    // pages, so the loop ends on page 3 with the list row, title and subtitle compared on every
    // one.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.currentId(), i);
        EXPECT_EQ(w.LB_Seiten->currentRow(), i);
        EXPECT_EQ(w.currentPage()->title(), QString::fromUtf8(pages[i].title));
        EXPECT_EQ(w.currentPage()->subTitle(), QString::fromUtf8(pages[i].subtitle));
        if (i < 3)
            QTest::mouseClick(next, Qt::LeftButton);
    }
    EXPECT_FALSE(next->isVisible());   // the last page has nothing after it
    // Back from the close-out to the parameters, nothing locked on the way.
    for (int i = 3; i > 0; --i) {
        // ASSERT stops at the first page that Back did not leave, rather than clicking on from a
        // wrong place.
        ASSERT_EQ(w.currentId(), i);
        QTest::mouseClick(back, Qt::LeftButton);
    }
    EXPECT_EQ(w.currentId(), 0);
    EXPECT_EQ(w.LB_Seiten->currentRow(), 0);
    // The pages' texts of the close-out.
    EXPECT_TRUE(w.MEMO_Abschluss->isReadOnly());
    EXPECT_TRUE(w.MEMO_Abschluss->toPlainText().contains("erledigt"));
    // Enter moves between the parameter edits.
    QLineEdit* von = w.edits.value("Ed_VonBelegEK");
    // Next is normally a wizard's default button, so Return in an edit could turn the page. The
    // focus has to move on while page 0 stays current.
    von->setFocus();
    QTest::keyClick(von, Qt::Key_Return);
    EXPECT_NE(w.focusWidget(), von);
    EXPECT_EQ(w.currentId(), 0);
    // No caption is cut on any page.
    for (int i = 0; i < 4; ++i) {
        w.setCurrentId(i);
        // The layout of the new page is applied through pending events; without handling them the
        // widths could still be those from before the change.
        QCoreApplication::processEvents();
        for (QPushButton* b : w.currentPage()->findChildren<QPushButton*>()) {
            if (b->isVisible()) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << i << " " << b->text().toStdString();
            }
        }
    }
    // Closing the wizard closes the database.
    ASSERT_TRUE(dm->Connected());
    w.close();
    EXPECT_FALSE(dm->Connected());
}

TEST_P(KhfibuWindow, FolderDialogMailAndProtocolFile)
{
    QStringList asked;
    // The stub keeps the caption and start directory it was given and answers with a fixed
    // directory, so both directions of the hook can be checked.
    hooks.verzeichnisWahl = [&](const QString& caption, const QString& start) {
        asked << caption << start;
        return tempDir() + "/gewaehlt";
    };
    QStringList mailed;
    hooks.mail = [&](const QString& subject, const QString& dir, const QString& body, const QString& mask) {
        mailed << subject << dir << body << mask;
    };
    // The save hook reads this variable by reference. Its value can therefore change after the
    // window is built: first a path in a missing directory, later one that can be written.
    QString saveAs = tempDir() + "/fehlt/prot.txt";
    hooks.speichernUnter = [&] { return saveAs; };
    QList<int> shown;
    hooks.hilfe = [&shown](int context) { shown << context; };
    ErrorRecorder errors;
    Tfrm_Fibu& w = started();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // F1 shows the wizard's own help page.
    QTest::keyClick(&w, Qt::Key_F1);
    // ASSERT protects the access to shown[0] below. The page number itself is not fixed here: it
    // must differ from the default and have a help file in the source tree.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_NE(shown[0], DefaultHelpContext);
    EXPECT_TRUE(QFile::exists(QStringLiteral(KH_SOURCE_DIR "/data/help/KISTENHOF2000/%1.html").arg(shown[0])));
    // The edit's present text has to reach the dialog as its start directory, and the dialog's
    // answer has to come back into the same edit.
    w.DirEdit_FIBU->setText("/alt");
    w.SB_DirEdit->click();
    EXPECT_EQ(asked, (QStringList{"Bitte ein Verzeichnis für die Schnittstelle auswählen.", "/alt"}));
    EXPECT_EQ(w.DirEdit_FIBU->text(), tempDir() + "/gewaehlt");
    w.BB_Mail->click();
    // The mail takes its directory from the edit, which holds the directory just chosen, so the
    // order of these clicks matters.
    EXPECT_EQ(mailed, (QStringList{"DATEV-Dateien über Outlook", tempDir() + "/gewaehlt", "FIBU - Übergabe", "*.*"}));

    // The protocol into a file: a directory that is not there is reported with the wizard's tag.
    w.ProtokollMemo->setPlainText("Übergabe\nZeile 2");
    w.BB_ProtSave->click();
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_TRUE(errors.messages[0].startsWith("FIBU-(120) ")) << errors.messages[0].toStdString();
    saveAs = tempDir() + "/prot.txt";
    w.BB_ProtSave->click();
    // The file is written in a single-byte encoding, with Ü as DC, with CR LF line ends and one
    // after the last line too. The literal is split after \xDC because the following "be" are hex
    // digits and would be read as part of the escape.
    EXPECT_EQ(readFile(saveAs), QByteArray("\xDC" "bergabe\r\nZeile 2\r\n"));
}

TEST_P(KhfibuWindow, RemembersItsSettingsWithoutTheFiveControls)
{
    {
        // Creation alone is enough here: the settings are loaded without FormActivate, which this
        // test never calls.
        Tfrm_Fibu& w = open({"4", "ANNA"});
        ASSERT_TRUE(w.created());
        // The window is never shown, so isVisible would be false for every control. isVisibleTo
        // asks whether the box would appear if the window did.
        EXPECT_FALSE(w.boxes.value("CB_DATEVEXPORT")->isVisibleTo(&w));
        EXPECT_FALSE(w.boxes.value("CB_ABVERSION6")->isVisibleTo(&w));
        EXPECT_EQ(w.boxes.value("CB_FIBUKZ")->text(), "FIBU-Kennzeichen berücksichtigen");
        w.DirEdit_FIBU->setText("/daten/fibu");
        // Remembered and left-out controls are changed side by side, each to a value other than
        // its design value. That way the second window shows for each one whether it came from the
        // file.
        w.edits.value("Ed_BisBelegEK")->setText("4711");
        w.edits.value("Ed_VonBelegZA")->setText("12");
        w.edits.value("Ed_BisBelegVK")->setText("815");
        w.boxes.value("CB_Prot")->setChecked(true);
        w.boxes.value("CB_WEAlles")->setChecked(true);
    }
    // The block above ends only the reference; the window still lives in the fixture while the
    // file is read.
    const QByteArray ini = readFile(prog + "/KHFIBU.INI");
    EXPECT_TRUE(ini.contains("[Schnittstelle]"));
    EXPECT_TRUE(ini.contains("DirEdit_FIBU_Text=/daten/fibu"));
    EXPECT_TRUE(ini.contains("Ed_BisBelegVK_Text=815"));
    EXPECT_TRUE(ini.contains("CB_Prot_Checked=TRUE"));
    // The first three names must not appear at all, whatever their value. The last entry looks for
    // one exact line: the \r closes the value, so 1 would match but 15 would not.
    for (const char* gone : {"Ed_BisBelegEK", "Ed_VonBelegZA", "CB_WEAlles", "Ed_VonBelegEK_Text=1\r"})
        EXPECT_FALSE(ini.contains(gone)) << gone;

    // open destroys the first window before building this one, so the values below can only come
    // from KHFIBU.INI or the design.
    Tfrm_Fibu& w = open({"4", "ANNA"});
    EXPECT_EQ(w.DirEdit_FIBU->text(), "/daten/fibu");
    EXPECT_EQ(w.edits.value("Ed_BisBelegVK")->text(), "815");
    EXPECT_EQ(w.edits.value("Ed_BisBelegEK")->text(), "999999999");   // its design value again
    // 12 was entered in the first window; 1 is the design value, as this edit is among those not
    // kept.
    EXPECT_EQ(w.edits.value("Ed_VonBelegZA")->text(), "1");
    EXPECT_TRUE(w.boxes.value("CB_Prot")->isChecked());
    EXPECT_FALSE(w.boxes.value("CB_WEAlles")->isChecked());
}

TEST_P(KhfibuWindow, GermanyRunInTheProgramDirectoryWhenNoDirectoryIsGiven)
{
    Tfrm_Fibu& w = started();
    salesInvoice();
    // Blanks count as no directory: the text is trimmed to nothing, the program directory takes
    // its place and a slash is added.
    w.DirEdit_FIBU->setText("  ");
    w.boxes.value("cb_WAAlles")->setChecked(true);
    w.boxes.value("CB_WE")->setChecked(false);
    EXPECT_EQ(w.ausgabeVerzeichnis(), prog + "/");
    w.BB_GDI->click();
    // The sales invoice arrives on account 8300 with the signs turned: 10.00 net becomes -10.00
    // and its 7 % tax -0.70. On failure the messages shown so far are printed, as they usually
    // name the reason.
    EXPECT_TRUE(readFile(prog + "/GDIFIBU2.STD").contains("<GKt>=8300<Txt>=Kunde<Btr>=-10.00<StB>=-0.70\r\n"))
        << prompts.texts.join('|').toStdString();
    // The wizard's run log: no time stamps, saved as an automatic log "FIBU...".
    EXPECT_EQ(w.MEMO_START->toPlainText().section('\n', 0, 0), "***  Start  Datenaufbereitung  ***");
    EXPECT_FALSE(QDir(dm->LogVerzeichnis).entryList({"FIBU*.txt"}).isEmpty());
    EXPECT_TRUE(QDir(dm->LogVerzeichnis).entryList({"FIBU_*Mon*.txt", "FIBU_*Tue*.txt"}).isEmpty());
    // The close-out is only offered after a hand-over. Once it has marked the invoice in BE_GDI,
    // the button is locked again.
    ASSERT_TRUE(w.BB_FIBU_OK->isEnabled());
    w.BB_FIBU_OK->click();
    EXPECT_EQ(db().selectValue("SELECT BE_GDI FROM BELEG").toBool(), true);
    EXPECT_FALSE(w.BB_FIBU_OK->isEnabled());

    // A directory that is not there: the message, and the step ends.
    prompts.texts.clear();
    w.DirEdit_FIBU->setText(tempDir() + "/fehlt");
    w.BB_Aufbereiten->click();
    EXPECT_EQ(prompts.texts, QStringList{"FIBU-Ausgabeverzeichnis nicht vorhanden !"});
    // The handler is called directly, since Germany is the chosen country and its page does not
    // offer this button.
    w.SB_EXPORT_POLENClick();
    EXPECT_EQ(prompts.texts.size(), 2);
}

TEST_P(KhfibuWindow, PreparationAndTransferAlsoRunAsTheirOwnSteps)
{
    Tfrm_Fibu& w = started();
    salesInvoice();
    const QString out = tempDir() + "/FIBU";
    QDir().mkpath(out);
    w.DirEdit_FIBU->setText(out);
    w.boxes.value("cb_WAAlles")->setChecked(true);
    // With cb_WAAlles on and CB_WE off the run is narrowed to the invoice inserted above.
    w.boxes.value("CB_WE")->setChecked(false);
    // The payments count from the run's page too, where the parameters are not shown.
    w.show();
    w.boxes.value("CB_Za")->setChecked(true);
    w.setCurrentId(1);
    EXPECT_TRUE(w.settings().za.aktiv);
    // Country 2 is Romania. The box stays checked throughout; the country alone switches the
    // payments off in settings(), so Germany is chosen again before the run.
    w.RG_AreaClick(2);
    EXPECT_FALSE(w.settings().za.aktiv);   // Romania hands over no payments
    w.RG_AreaClick(0);
    w.boxes.value("CB_Za")->setChecked(false);
    w.BB_Aufbereiten->click();
    // Preparing alone neither writes the interface file nor offers the close-out; both come with
    // BB_Starten. In the run above BB_GDI did the two steps with one click.
    EXPECT_FALSE(QFile::exists(out + "/GDIFIBU2.STD"));
    EXPECT_FALSE(w.BB_FIBU_OK->isEnabled());
    EXPECT_TRUE(w.MEMO_START->toPlainText().endsWith("Datenaufbereitung beendet !"));
    w.BB_Starten->click();
    EXPECT_TRUE(QFile::exists(out + "/GDIFIBU2.STD"));
    EXPECT_TRUE(w.BB_FIBU_OK->isEnabled());
    EXPECT_EQ(w.PC_Logs->currentIndex(), 1);
    // The protocol's head: the hand-over's time and the tenant, no user line.
    const QStringList prot = w.ProtokollMemo->toPlainText().split('\n');
    // Guards the indexed lines below: a protocol that is too short ends the test here instead of
    // reading past the list.
    ASSERT_GE(prot.size(), 4);
    EXPECT_TRUE(prot[1].startsWith("FIBU-Übergabe ")) << prot[1].toStdString();
    EXPECT_EQ(prot[2], dm->MandantName);
    // Reads the interface file back into the memo, so it has to come after the step that wrote it.
    w.BB_SSLesenClick();
    EXPECT_TRUE(w.GDIMemo->toPlainText().contains("<GKt>=8300"));
}

// The country pages' buttons run the exports into the output directory;
// after a complete Romania export the close-out page marks its document.
TEST_P(KhfibuWindow, CountryPagesRunTheirExports)
{
    // Only this hook is taken from the program; notice and login stay the fixture's replacements.
    hooks.ergebnisse = programHooks(*dm).ergebnisse;   // the program's own viewer
    Tfrm_Fibu& w = started();
    test::insertRow(db(), "KUNDEN", {{"KD_NUMMER", 10001}, {"KD_NAME1", "Kunde"}, {"KD_BESTEUERUNG", 1}});
    // The article carries its own account 8400. The line names the article and no tax key, and the
    // same 8400 is expected in the column "Cont" further down.
    test::insertRow(db(), "HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "4711"}, {"HA_SPEZ_ERTRKTO", 8400}});
    test::insertRow(db(), "BELEG", {{"BE_KENNZEICHEN", "V"}, {"BE_BELEGART", "R"}, {"BE_NUMMER", 5},
                                    {"BE_ADRESSNR", 10001}, {"BE_DATUM", QDate::currentDate()}, {"BE_NAME1", "Kunde"},
                                    {"BE_WAEHRKZ", 1}, {"BE_NETTO", 10.0}, {"BE_BRUTTO", 10.7}});
    test::insertRow(db(), "BELEGPOS", {{"BP_KENNZEICHEN", "V"}, {"BP_BELEGART", "R"}, {"BP_BELEGNUMMER", 5},
                                       {"BP_POSART", "A"}, {"BP_HAUPTARTIKEL", "4711"}, {"BP_ADRESSNR", 10001},
                                       {"BP_DATUM", QDate::currentDate()}, {"BP_STSATZ", 7.0}, {"BP_NETTO", 10.0}});
    const QString out = tempDir() + "/FIBU";
    QDir().mkpath(out);
    w.DirEdit_FIBU->setText(out);
    w.boxes.value("cb_WAAlles")->setChecked(true);
    w.boxes.value("CB_WE")->setChecked(false);

    w.show();
    w.RG_Area[1]->click();
    EXPECT_EQ(w.windowTitle(), "FIBU - Übergabe [Poland]");
    // Checks all five pictures, so that the chosen country's is shown and no other is left over.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.IMG_Land[i]->isVisible(), i == 1) << i;
    ASSERT_EQ(w.NB_LAND->currentWidget(), w.SB_EXPORT_POLEN);
    w.SB_EXPORT_POLEN->click();
    EXPECT_EQ(readFile(out + "/KHPOLEN.TXT").count("\r\n"), 3) << prompts.texts.join('|').toStdString();

    w.RG_Area[2]->click();
    // isHidden looks at the widget's own state, so the answer does not depend on which page is
    // open.
    EXPECT_TRUE(w.Pn_ZA->isHidden());
    EXPECT_FALSE(w.SB_RO_LESEN->isHidden());
    ASSERT_EQ(w.NB_LAND->currentWidget(), w.SB_EXPORT_ROM);
    w.SB_EXPORT_ROM->click();
    EXPECT_TRUE(QFile::exists(out + "/KHDATEN.DBF")) << prompts.texts.join('|').toStdString();

    // "Ergebnisse": the viewer's "ROM-Tabelle" tab lists the exported rows.
    QString tab;
    QStringList headers, row;
    // -1 means the viewer was never found or had another grid on that tab; an empty table would
    // give 0.
    int rows = -1;
    // Queued before the click because the viewer keeps the click from returning until it is
    // closed. The timer fires in the viewer's own event loop, copies headings and first row into
    // the locals above and then rejects the dialog. Without reject the test would hang.
    QTimer::singleShot(0, [&] {
        for (QWidget* t : QApplication::topLevelWidgets()) {
            auto* v = qobject_cast<kh::fibu::TFrm_GDITemp*>(t);
            if (!v || !v->isVisible())
                continue;
            v->PC1->setCurrentIndex(1);
            tab = v->PC1->tabText(1);
            if (v->PC1->currentWidget() == v->DBGrid_ROM) {
                QAbstractItemModel* m = v->DBGrid_ROM->model();
                rows = m->rowCount();
                for (int c = 0; c < m->columnCount(); ++c) {
                    headers << m->headerData(c, Qt::Horizontal).toString();
                    row << m->index(0, c).data().toString();
                }
            }
            v->reject();
        }
    });
    w.BB_Ergebnisse->click();
    EXPECT_EQ(tab, "ROM-Tabelle");
    EXPECT_EQ(rows, 1);
    // A wrong number of columns ends the test here, with the headings printed, before single
    // columns are compared.
    ASSERT_EQ(headers.size(), 35) << headers.join('|').toStdString();
    EXPECT_EQ(headers.mid(0, 7), (QStringList{"Gestiune", "Cont_cor", "Tip_Doc", "Fel_Misc", "CodFur", "Numar", "Data"}));
    EXPECT_EQ(headers.mid(23, 3), (QStringList{"KZ", "BA", "ART"}));
    // Columns are found by heading and not by position. If a heading is missing, indexOf gives -1
    // and value returns an empty text, so the check fails without an invalid access.
    EXPECT_EQ(row.value(headers.indexOf("Numar")), "5");
    EXPECT_EQ(row.value(headers.indexOf("Data")), QDate::currentDate().toString("ddMMyyyy"));
    EXPECT_EQ(row.value(headers.indexOf("Cont")), "8400");
    EXPECT_EQ(row.value(headers.indexOf("Fel_Misc")), "2");
    EXPECT_EQ(row.value(headers.indexOf("KZ")), "V");
    ASSERT_TRUE(w.BB_FIBU_OK->isEnabled());
    w.BB_FIBU_OK->click();
    // The Romanian export leads to the same mark in BE_GDI as the German one, and the log counts
    // the one document.
    EXPECT_EQ(db().selectValue("SELECT BE_GDI FROM BELEG").toBool(), true);
    EXPECT_TRUE(w.MEMO_START->toPlainText().contains("1 Belege gekennzeichnet"));
}

TEST_P(KhfibuWindow, CheckProgramIsWaitedForOrReportedMissing)
{
    Tfrm_Fibu& w = started();
    w.show();
    // The program directory holds no check program yet, so the click must end in the message.
    w.Button1->click();
    EXPECT_EQ(prompts.texts.last(), "SELFPP.EXE konnte nicht starte");

    // A recording stand-in of the check program: it notes its arguments, takes
    // a while and notes its end.
    const QString log = tempDir() + "/selfpp.log";
    // The script writes the number of its arguments at once and "ende" after 0.4 seconds, so the
    // log shows both how it was started and whether it had finished. Its name has neither the
    // capitals nor the ending of SELFPP.EXE; it still has to be found for the default name.
    writeFile(prog + "/selfpp", ("#!/bin/sh\necho \"args:$#\" > '" + log + "'\nsleep 0.4\necho ende >> '" + log + "'\n")
                                    .toUtf8());
    QFile::setPermissions(prog + "/selfpp", QFile::permissions(prog + "/selfpp") | QFileDevice::ExeOwner);
    prompts.texts.clear();
    bool painted = false;
    // Fires after 0.1 seconds, while the script still sleeps. It can only run if events are
    // handled during the wait; a blocking wait would leave painted false at the check below.
    QTimer::singleShot(100, &w, [&] { painted = w.isVisible(); });
    w.Button1->click();
    EXPECT_EQ(readFile(log), "args:0\nende\n");   // back only after its end
    EXPECT_TRUE(painted);                         // the window lived on meanwhile
    EXPECT_TRUE(prompts.texts.isEmpty());

    // Another program configured in KHFIBU.INI.
    writeFile(prog + "/pruefen.sh", ("#!/bin/sh\necho anders > '" + log + "'\n").toUtf8());
    // Takes over the permissions of the first script, including the right to execute set above.
    QFile::setPermissions(prog + "/pruefen.sh", QFile::permissions(prog + "/selfpp"));
    {
        IniFile ini(prog + "/KHFIBU.INI");
        // A name without a directory, so it is looked for in the program directory. The window is
        // already open: the setting is read at the click and needs no new start.
        ini.writeString("DATEV", "Pruefprogramm", "pruefen.sh");
        ASSERT_TRUE(ini.save());
    }
    w.Button1->click();
    // The script opens the log with a single >, which replaces the earlier content, so exactly
    // this line shows that the other program ran.
    EXPECT_EQ(readFile(log), "anders\n");
}

TEST_P(KhfibuWindow, DatevPageReadsTheFibuDirectoryAndStaysOnFailure)
{
    const QString out = QDir(prog).filePath("datev");
    QDir().mkpath(out);
    const QString fibu = tempDir() + "/FIBU";
    QDir().mkpath(fibu);
    const QString ini = QDir(prog).filePath("KHDatev.ini");
    // The settings file is created before the window, so the page starts with the number written
    // below instead of a fresh default.
    ASSERT_TRUE(datev::DatevIniAnlegen(ini));
    {
        IniFile again(ini);
        again.writeString("Userdata", "edANum_Text", "0006");
        ASSERT_TRUE(again.save());
    }
    Tfrm_Fibu& w = started();
    w.show();
    w.setCurrentId(2);
    kh::fibu::TfrmMain* d = w.Datev;
    EXPECT_FALSE(d->cmClose->isVisibleTo(&w));
    EXPECT_FALSE(d->edQuelle->isVisibleTo(&w));
    EXPECT_EQ(d->cb_Belegfeld2->text(), "BELEGFELD2 für Belegnummer des Lieferanten verwenden");
    // The file holds the last number used and the edit shows the next one: 0006 gives 0007.
    EXPECT_EQ(d->edANum->text(), "0007");
    // The page's own source edit is hidden, so the interface file is looked for in the wizard's
    // directory.
    w.DirEdit_FIBU->setText(fibu);
    QTest::keyClicks(d->edBNum, "1234567");
    QTest::keyClicks(d->edDFV, "ab");
    QTest::keyClicks(d->edOutPath, out);

    // No interface file in the FIBU directory yet.
    QTest::mouseClick(d->cmMD, Qt::LeftButton);
    EXPECT_EQ(prompts.texts.last(), QDir::toNativeSeparators(fibu + "/GDIFIBU2.STD") + " nicht vorhanden");

    // A file without booking lines: the message, nothing written, the wizard stays.
    writeFile(fibu + "/GDIFIBU2.STD", "[GDI-Fibu]\r\n[Pk]=10001 <Nam>=Kunde Eins <Ort>=12345 Berlin \r\n");
    QTest::mouseClick(d->cmMD, Qt::LeftButton);
    EXPECT_EQ(prompts.texts.last(), "Datum kann nicht bestimmt werden. Konvertierung wird abgebrochen!");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.currentId(), 2);
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_EQ(IniFile(ini).readString("Userdata", "edANum_Text"), "0006");

    // With a booking: person account and booking, the batch counted once.
    writeFile(fibu + "/GDIFIBU2.STD",
              "[GDI-Fibu]\r\n[Pk]=10001 <Nam>=Kunde Eins <Ort>=12345 Berlin <Str>=Weg 1 \r\n"
              "[Bu]=10001<Art>=R<BNr>=1<Dat>=150107<Txt>=Rechnung<Btr>=119.00<BDa>=150107\r\n"
              "<GKt>=8400<Txt>=Erloese<Btr>=-100.00<StB>=-19.00\r\n");
    QTest::mouseClick(d->cmMD, Qt::LeftButton);
    // The format kind is shown before the person accounts are written.
    EXPECT_EQ(prompts.texts.mid(prompts.texts.size() - 2), (QStringList{"KNE", "Konvertierung erfolgreich!"}))
        << prompts.texts.join('|').toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"ED00001", "ED00002", "EV01"}));
    // The number that was shown, 0007, is now stored as used, and the edit moves on to 0008.
    EXPECT_EQ(IniFile(ini).readString("Userdata", "edANum_Text"), "0007");
    EXPECT_EQ(d->edANum->text(), "0008");

    // "Protokoll" double-clicked shows the grids, twice hides them again.
    QTest::mouseDClick(d->lbProtokoll, Qt::LeftButton);
    EXPECT_TRUE(d->gridsShown());
    EXPECT_EQ(d->grBU->rowCount(), 1);
    QTest::mouseDClick(d->lbProtokoll, Qt::LeftButton);
    EXPECT_FALSE(d->gridsShown());
    EXPECT_TRUE(w.isVisible());

    // Failures go to the error handler with the wizard's tags, not into message boxes.
    ErrorRecorder errors;
    // Remembers how many messages there are, so that mid(shown) below gives only those added
    // later; it has to stay empty up to the end.
    const qsizetype shown = prompts.texts.size();
    // The booking date 320107 reads as day 32 of January 2007, which does not exist; the second
    // date, 150107, is valid.
    writeFile(fibu + "/GDIFIBU2.STD",
              "[GDI-Fibu]\r\n[Pk]=10001 <Nam>=Kunde Eins <Ort>=12345 Berlin \r\n"
              "[Bu]=10001<Art>=R<BNr>=1<Dat>=320107<Txt>=Rechnung<Btr>=119.00<BDa>=150107\r\n"
              "<GKt>=8400<Txt>=Erloese<Btr>=-100.00<StB>=-19.00\r\n");
    QTest::mouseClick(d->cmMD, Qt::LeftButton);
    EXPECT_EQ(errors.messages, QStringList{QString::fromUtf8("Konvertierung ohne Erfolg abgebrochen!\nFIBU-(200) "
                                                             "FIBU-(210) Zeile 3: Buchungsdatum \"320107\" ungültig")});
    EXPECT_EQ(prompts.texts.mid(shown), QStringList());
    EXPECT_TRUE(d->memLog->toPlainText().endsWith("Konvertierung ohne Erfolg abgebrochen!"));
    // A failed conversion uses up no number: file and edit keep the values of the last success.
    EXPECT_EQ(IniFile(ini).readString("Userdata", "edANum_Text"), "0007");
    EXPECT_EQ(d->edANum->text(), "0008");
    EXPECT_TRUE(w.isVisible());

    // "Einstellungen speichern" when KHDatev.ini cannot be written.
    errors.messages.clear();
    // A directory in the file's place makes writing fail for every user, which taking away write
    // permission would not do for an administrator.
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkpath(ini));
    QTest::mouseClick(d->cmSave, Qt::LeftButton);
    EXPECT_EQ(errors.messages, QStringList{"FIBU-(300) Fehler beim Erzeugen der KHDatev.ini"});
    EXPECT_EQ(prompts.texts.mid(shown), QStringList());
}

// The TEST_P cases above get their parameters here; without an instantiation none of them would
// run.
KH_INSTANTIATE_DB_TEST(KhfibuWindow);
