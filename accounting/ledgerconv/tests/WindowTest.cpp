// The converter's windows offscreen, built as the program builds them; only
// the modal showing, the boxes and the end of the program are recorded.
#include "accounting/ledgerconv/ui/LedgerconvWindows.h"

#include "core/base/IniFile.h"

#include "LedgerconvFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QElapsedTimer>
#include <QTimer>

using namespace kh::ledgerconv;

// Each test opens a real TwndMain through open() and drives its widgets. The hooks answer every
// dialog at once instead of blocking and leave a record in the members below. open() does not show
// the window, so a test that needs the settings in the edits calls FormActivate() itself.
class Window : public LedgerconvFixture
{
protected:
    void SetUp() override
    {
        LedgerconvFixture::SetUp();
        services() = {};  // the window installs its own
        // The window passes its protocol a bare file name, so the working directory has to be the
        // temporary one before open() runs.
        oldDir = QDir::currentPath();
        QDir::setCurrent(tmp.path());
        // Stands in for exec(): the dialog is never shown, its type decides what is recorded, and
        // the return value is what the caller sees as the user's answer.
        hooks.showModal = [this](QDialog& d) {
            shown << d.windowTitle();
            if (auto* e = dynamic_cast<TwndException*>(&d))
                errorBoxes.push_back({e->lbModule->text(), e->lbRoutine->text(), e->lbMessage->text(), e->lbGoOn->text()});
            // Clicking the dialog's own OK button runs its handler, which stores the directory and
            // accepts, so result() is Accepted just as for a user. A chosenDir naming no existing
            // directory gets through as well.
            if (auto* p = dynamic_cast<TdlgPath*>(&d)) {
                p->setDirectory(chosenDir);
                p->findChild<QPushButton*>("btOK")->click();
                return p->result();
            }
            if (auto* r = dynamic_cast<TwndResults*>(&d))
                resultText = r->mmResult->toPlainText();
            return int(QDialog::Accepted);
        };
        hooks.box = [this](MessageIcon, const QString& caption, const QString& text, int buttons) {
            boxTexts << caption + QStringLiteral(": ") + text;
            // The button mask tells questions from notices: a box offering Yes is answered from
            // the member yes, others get Ok, even one that offers Ok and Cancel.
            return buttons & QMessageBox::Yes ? (yes ? int(QMessageBox::Yes) : int(QMessageBox::No)) : int(QMessageBox::Ok);
        };
        hooks.quit = [this](int code) { quitCode = code; };
        // Only the title and the first line of the document are kept, which is enough to tell
        // which text was handed over.
        hooks.print = [this](QTextDocument& doc, const QString& title) {
            printed << title + QStringLiteral(": ") + doc.toPlainText().section(QLatin1Char('\n'), 0, 0);
        };
        // A fixed year keeps the year question predictable: batch number 0107 means 2007 and
        // raises none, while 0299 means 1999 and does.
        hooks.currentYear = 2007;
    }
    void TearDown() override
    {
        // The window goes first, while the fixture its hooks point to is still whole, and its
        // destructor takes its services away. The temporary directory is left before the base
        // class tears down.
        window.reset();
        QDir::setCurrent(oldDir);
        LedgerconvFixture::TearDown();
    }
    TwndMain& open(const QStringList& args = {"ledgerconv"})
    {
        // The new window is built before the assignment destroys the old one, so two exist for a
        // moment and a reference from an earlier open() is dead afterwards. The hooks are copied
        // here: replacing one later does not reach an open window, but changing yes or chosenDir
        // does, as the lambdas read them through this.
        window = createMainWindow(args, prog(), hooks);
        return *window;
    }
    QString iniValue(const char* key) const
    {
        // Reads the file anew on each call, so a test sees what was really saved and not what the
        // window holds.
        return kh::IniFile(prog() + "PARAMETER.INI").readString("PARAMETER", QString::fromLatin1(key));
    }
    void writeIni(const QList<std::pair<const char*, QString>>& values) const
    {
        // Starts from the file as it is, so keys that are not passed keep what an earlier save
        // wrote.
        kh::IniFile ini(prog() + "PARAMETER.INI");
        for (const auto& [k, v] : values)
            ini.writeString("PARAMETER", QString::fromLatin1(k), v);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(ini.save());
    }
    // Fills what a run needs except the account length, which must already come from
    // FormActivate(). The batch number is a parameter because it decides whether the check fails,
    // asks about the year or passes.
    void fillValid(TwndMain& w, const char* batch)
    {
        w.edSource->setText(source());
        w.edDest->setText(tmp.filePath("ziel"));
        w.edTag->setText("A");
        w.edBeraternummer->setText("1234");
        w.edMandantennummer->setText("42");
        w.edAbrechnungsnummer->setText(QString::fromLatin1(batch));
    }

    WindowHooks hooks;
    std::unique_ptr<TwndMain> window;
    QString oldDir, chosenDir, resultText;
    QStringList shown, boxTexts, printed;
    std::vector<RecordedBox> errorBoxes;
    // -1 means that the quit hook was never called.
    int quitCode = -1;
    bool yes = true;
};

TEST_F(Window, CaptionsByArgumentAndTheStartProtocol)
{
    // The second argument selects the variant; a name that is not known, like "anders", falls back
    // to the GDI caption.
    const std::pair<const char*, const char*> cases[] = {{"tessmann", "Datev-Konverter Rel. 1.72"},
                                                        {"ZIRON", "Ziron-Datev-Konvertierung Rel. 1.72"},
                                                        {"anders", "GDI-Datev-Konvertierung Rel. 1.72"}};
    for (const auto& [arg, caption] : cases) {
        TwndMain& w = open({"ledgerconv", arg});
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(caption)) << arg;
    }
    // With no second argument the variant is taken from an empty string, which gives the same
    // fallback.
    EXPECT_EQ(open().windowTitle(), "GDI-Datev-Konvertierung Rel. 1.72");
    const QStringList p = protocolLines();
    EXPECT_EQ(p.mid(0, 6), (QStringList{QString(46, '='), "GDI-Datev-Konvertierung Rel. 1.72", QString(46, '='),
                                        "Starte Anwendung ", "Parameter 0 = <ledgerconv>",
                                        "Aktuelles Verzeichnis = " + QDir::currentPath()}));
    // The host name follows at index 6 because this start had one argument; each further one would
    // push it down a line. Its value depends on the machine, so only the prefix is compared.
    EXPECT_TRUE(p[6].startsWith("Rechnername = "));
    // Started again: the protocol of the earlier start is gone.
    EXPECT_FALSE(p.contains("Parameter 1 = <anders>"));
}

TEST_F(Window, MissingSettingsGiveTheDefaults)
{
    TwndMain& w = open();
    ASSERT_TRUE(w.FormActivate());
    EXPECT_EQ(w.edSource->text(), "");
    EXPECT_EQ(w.edDest->text(), "");
    EXPECT_EQ(w.edBeraternummer->text(), "0");
    EXPECT_EQ(w.edMandantennummer->text(), "0");
    EXPECT_EQ(w.edAbrechnungsnummer->text(), "0");
    EXPECT_EQ(w.edWaehrung->text(), "1");
    EXPECT_EQ(w.edSKLength->text(), "4");
    EXPECT_TRUE(w.KNE->isChecked());
    EXPECT_TRUE(w.edSKLength->isEnabled());
    // isHidden() reports the explicit hiding. isVisible() would be false for every widget here,
    // since the window itself is not shown.
    EXPECT_TRUE(w.OBE->isHidden());
    EXPECT_TRUE(protocolLines().contains("Standard-Damo-Pfad definiert: " + prog()));
    // A real click goes through the connection that passes true, hence the box; calling
    // btSaveClick(false) would save silently.
    w.btSave->click();
    EXPECT_EQ(boxTexts, QStringList{"Einstellungen speichern: Einstellungen gespeichert."});
    // No widget shows DeleteSource or DamoPath, so these values reach the file only by way of what
    // the window kept from loading.
    EXPECT_EQ(iniValue("DeleteSource"), "true");
    EXPECT_EQ(iniValue("DamoPath"), prog());
    // Compares the names together with their order in the file.
    EXPECT_EQ(kh::IniFile(prog() + "PARAMETER.INI").keys("PARAMETER"),
              (QStringList{"SourceFile", "DestPath", "DamoPath", "UserTag", "DeleteSource", "Konversionsart", "BeraterID",
                           "MandantenID", "AbrechnungsID", "Waehrung", "Sachkontenlaenge"}));
}

TEST_F(Window, SettingsGoThroughTheFile)
{
    struct Case
    {
        const char* deleteSource;
        const char* saved;
    };
    // Only the word false, in either case, switches deleting off: "0" is read as true and is saved
    // back as "true".
    for (const Case c : {Case{"FALSE", "false"}, Case{"0", "true"}, Case{"false", "false"}}) {
        writeIni({{"DeleteSource", c.deleteSource}, {"DamoPath", damo()}, {"Konversionsart", "OBE"}});
        TwndMain& w = open();
        ASSERT_TRUE(w.FormActivate());
        // The OBE button takes the setting although it is hidden, and the account length is then
        // locked.
        EXPECT_TRUE(w.OBE->isChecked());
        EXPECT_FALSE(w.edSKLength->isEnabled());
        w.edBeraternummer->setText("0012345");
        w.edMandantennummer->setText("kein");  // an edit without a number saves 0
        w.btSaveClick(false);
        EXPECT_EQ(iniValue("DeleteSource"), c.saved) << c.deleteSource;
        EXPECT_EQ(iniValue("Konversionsart"), "OBE");
        // Loading again overwrites the edits, so the texts compared next have been through the
        // file: 0012345 has lost its leading zeros and "kein" has become 0.
        ASSERT_TRUE(w.FormActivate());
        EXPECT_EQ(w.edBeraternummer->text(), "12345");
        EXPECT_EQ(w.edMandantennummer->text(), "0");
        EXPECT_TRUE(w.btStart->isEnabled());
    }
    EXPECT_TRUE(boxTexts.isEmpty());  // saving without a click shows no box
}

TEST_F(Window, InputCheckAndYearQuestion)
{
    writeSource({QStringLiteral("[GDI-Fibu]")});
    QString m;
    // The question callback records its text and gives the wanted answer; clearing the list first
    // lets each call be judged alone.
    auto check = [&](const char* batch, int year, bool answer) {
        questions.clear();
        return CheckInput(source(), "/ziel", "A", "4", batch, "42", "1234", m,
                          [&](const QString& q) {
                              questions << q;
                              return answer;
                          },
                          year);
    };
    // "99" would be a year without a number before it, two digits where three are the minimum, so
    // it fails whatever the answer would be.
    EXPECT_FALSE(check("99", 2007, true));
    EXPECT_TRUE(m.startsWith("Abrechnungsnummer muss eine Zahl mit mindestens 3 und maximal 6 Stellen sein, wobei die "
                             "letzten beiden Stellen das Abrechnungsjahr angeben (z.B. \"399\" für das Jahr 1999)."));
    // In "199" the last two digits give 1999. That equals the year passed in, so nothing is asked;
    // with 2007 the same number raises the question.
    EXPECT_TRUE(check("199", 1999, true));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(check("199", 2007, true));
    EXPECT_EQ(questions, QStringList{QStringLiteral(
                             "Sie haben als Abrechnungsnummer \"199\" und damit das Abrechnungsjahr 1999 angegeben. Ist "
                             "das korrekt?")});
    EXPECT_FALSE(check("199", 2007, false));
    EXPECT_EQ(m, "Ungültiges Jahr angegeben.\n");
    // Every value but the batch number is wrong, and each adds its own line: a blank path, three
    // letters, eight digits where seven are allowed, six where five are, and a length of "x". 0107
    // matches 2007, so the empty callback is not needed.
    EXPECT_FALSE(CheckInput(tmp.filePath("fehlt.std"), " ", "ABC", "x", "0107", "123456", "12345678", m, {}, 2007));
    EXPECT_EQ(m, QStringLiteral("Quelldatei existiert nicht.\nZielpfad fehlt.\nBenutzerkürzel muss ein- oder zweistellig "
                                "sein.\nBeraternummer muss eine Zahl mit maximal 7 Stellen sein.\nMandantennummer muss "
                                "eine Zahl mit maximal 5 Stellen sein.\nDie Länge der Sachkonten muss numerisch sein.\n"));

    // Through the window: the failed check is shown in one box and the window stays usable.
    TwndMain& w = open();
    ASSERT_TRUE(w.FormActivate());
    fillValid(w, "99");
    w.btStart->click();
    ASSERT_EQ(boxTexts.size(), 1);
    EXPECT_TRUE(boxTexts[0].startsWith(QStringLiteral("Fehler: Ungültige Eingabe: \nAbrechnungsnummer")));
    EXPECT_TRUE(w.btStart->isEnabled());
    EXPECT_EQ(w.sbState->currentMessage(), "Bereit.");
}

TEST_F(Window, RunCountsTheBatchNumberUpAndShowsTheResult)
{
    // The source has to survive the run, because its changed first line is read further down.
    writeIni({{"DamoPath", damo()}, {"DeleteSource", "false"}});
    // The posting balances: 119.00 against 100.00 net and 19.00 tax. Its date lies in 1999, the
    // year named by batch number 0299.
    writeSource({QStringLiteral("[Bu]=10001<BNr>=4711<Dat>=150199<Txt>=Rechnung<Btr>=119.00"),
                 QStringLiteral("<GKt>=8400<Btr>=-100.00<StB>=-19.00")});
    TwndMain& w = open({"ledgerconv", "TESSMANN"});
    ASSERT_TRUE(w.FormActivate());
    fillValid(w, "0299");
    yes = true;  // the year question for 1999, answered yes
    w.btStart->click();
    EXPECT_TRUE(boxTexts.first().startsWith(QStringLiteral("Frage: Sie haben als Abrechnungsnummer \"0299\"")));
    EXPECT_EQ(quitCode, -1);
    // 0299 is number 02 of year 99, so the next is 3 followed by 99. The leading zero is gone, and
    // field and settings file agree.
    EXPECT_EQ(w.edAbrechnungsnummer->text(), "399");
    EXPECT_EQ(iniValue("AbrechnungsID"), "399");
    EXPECT_TRUE(shown.contains("Ergebnis"));
    EXPECT_TRUE(resultText.contains(QStringLiteral("Bedienerkürzel = <A>")));
    EXPECT_TRUE(resultText.contains(QStringLiteral("Die Zwischendateien wurden erfolgreich erzeugt.")));
    EXPECT_TRUE(QFile::exists(dest() + "ED00002"));
    // The source file is still there, but its opening tag now reads [XX] instead of [Bu].
    EXPECT_TRUE(kh::fromAnsi(readBytes(source())).startsWith("[XX]=10001"));

    // Saving the result into a directory that does not exist.
    chosenDir = tmp.filePath("gibt-es-nicht");
    boxTexts.clear();
    // The result window keeps its lines after the run, so its buttons can be clicked without
    // showing it again.
    w.wndResults->btSave->click();
    EXPECT_EQ(boxTexts, QStringList{QStringLiteral("Fehler: Ungültiger Pfad.")});
    EXPECT_FALSE(QFile::exists(chosenDir));
    EXPECT_TRUE(w.wndResults->btSave->isEnabled());
    // And into one that does.
    chosenDir = tmp.filePath("ziel");
    boxTexts.clear();
    w.wndResults->btSave->click();
    EXPECT_TRUE(boxTexts.isEmpty());
    // The saved file puts a heading and an empty line before the result text, so "Parameter", the
    // first line of the result, is the third here. The print below has no such heading.
    const QStringList saved = kh::fromAnsi(readBytes(dest() + "ledgerconv.prt")).split("\r\n");
    EXPECT_TRUE(saved[0].startsWith("Ergebnis der GDI-Datev Konvertierung vom "));
    EXPECT_EQ(saved[1], "");
    EXPECT_EQ(saved[2], "Parameter");
    // Printing hands the result text to the printer with the title "Bericht".
    w.wndResults->btPrint->click();
    EXPECT_EQ(printed, QStringList{"Bericht: Parameter"});

}

TEST_F(Window, ErrorBoxWithoutGoOnLogsItsBlockAndEndsTheProgram)
{
    writeIni({{"DamoPath", damo()}});
    writeSource({QStringLiteral("[GDI-Fibu]")});
    TwndMain& w = open();
    ASSERT_TRUE(w.FormActivate());
    fillValid(w, "0107");
    // The input check lets this path through, as it is not blank; the failure comes only when the
    // run tries to create its files.
    w.edDest->setText(tmp.filePath("fehlt"));  // the intermediate files cannot be created there
    w.btStart->click();
    // Exactly one box: ending the program afterwards must not report the same error again.
    ASSERT_EQ(errorBoxes.size(), 1u);
    EXPECT_EQ(errorBoxes[0].module, "GDISource");
    EXPECT_EQ(errorBoxes[0].routine, "TSource.Create()");
    EXPECT_TRUE(errorBoxes[0].message.contains("PK-Datei " + tmp.filePath("fehlt") + "/Pk.asc"));
    EXPECT_EQ(errorBoxes[0].goOn, QStringLiteral("Der Programmlauf muß daher abgebrochen werden."));
    // The ProgramEnd thrown in the run is caught in btStartClick(), which passes 1 to the quit
    // hook.
    EXPECT_EQ(quitCode, 1);
    const QStringList p = protocolLines();
    EXPECT_TRUE(p.contains("Modul    : GDISource"));
    EXPECT_TRUE(p.contains("Function : TSource.Create()"));
    EXPECT_TRUE(p.contains(QStringLiteral("Abbruch? : Der Programmlauf muß daher abgebrochen werden.")));
    EXPECT_EQ(w.wndException->windowTitle(), "Fehler");
}

TEST_F(Window, MissingDamoDirectoryWarnsAndGoesOn)
{
    writeIni({{"DamoPath", tmp.filePath("kein-damo")}});
    TwndMain& w = open();
    EXPECT_TRUE(w.FormActivate());
    // The recorder joins caption and text, so the first "Warnung" is the caption and the second
    // belongs to the text.
    EXPECT_EQ(boxTexts, QStringList{QStringLiteral("Warnung: Warnung: Es wurden keine gültigen Startupinformationen gefunden.")});
    ASSERT_EQ(errorBoxes.size(), 1u);
    EXPECT_EQ(errorBoxes[0].routine, "GetStartupInfo()");
    // Neither notice ends the program: FormActivate() returned true and the quit hook was not
    // called.
    EXPECT_EQ(quitCode, -1);
}

TEST_F(Window, ClosingTheWindowEndsAWaitingOutsideConverter)
{
    writeIni({{"DamoPath", damo()}, {"DeleteSource", "false"}, {"Konversionsart", "OBE"}});
    // With exec the shell itself becomes the sleeping process, so cancelling the started process
    // ends the sleep and leaves no child behind.
    writeBytes(damo() + "damo", "#!/bin/sh\nexec sleep 30\n");
    QFile::setPermissions(damo() + "damo", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeSource({QStringLiteral("[Bu]=10001<BNr>=4711<Dat>=150107<Txt>=Rechnung<Btr>=119.00"),
                 QStringLiteral("<GKt>=8400<Btr>=-100.00<StB>=-19.00")});
    TwndMain& w = open();
    ASSERT_TRUE(w.FormActivate());
    ASSERT_TRUE(w.OBE->isChecked());
    fillValid(w, "0107");
    // Has to be set up before the click, which returns only when the run is over. The timer fires
    // while the run waits for the converter, and closing the window then cancels it.
    QTimer::singleShot(300, &w, [&w] {
        EXPECT_FALSE(w.btStart->isEnabled());  // the controls wait with the run
        w.close();
    });
    QElapsedTimer t;
    t.start();
    w.btStart->click();
    // Far below the 30 seconds of the script, so the wait was cut short and did not run out.
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(resultText.contains("Phase 2"));
    EXPECT_TRUE(w.btStart->isEnabled());
}
