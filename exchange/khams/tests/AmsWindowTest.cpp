// KHAMS's window as the program builds it, on both engines, with only the
// login, the mail dialog, the viewer and the file dialogs replaced: the
// refusal without arguments, the producer lists, the run's checks in order,
// a run by keys with its log, mail and settings; then, with the program's
// own hooks, the exchange mail dialog and the file viewer.
#include "exchange/khams/rules/AmsLauf.h"
#include "exchange/khams/ui/TFrm_AMS.h"
#include "exchange/khams/ui/Tfrm_AMSdateien.h"
#include "exchange/common/ui/Tfrm_mail.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/PathEdit.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/IniFile.h"
#include "core/report/DataSetSource.h"
#include "core/report/Report.h"
#include "core/report/ReportDevices.h"
#include "core/testsupport/ModalDialog.h"
#include "core/testsupport/PdfText.h"
#include "core/testsupport/tables/SatelliteTenant.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khams;

namespace {

// Installs itself as the program's prompts for as long as it lives and answers without a window. A
// test declares it before the window it creates, so it is still there when the window is
// destroyed.
class Answers : public Prompts
{
public:
    Answers() { setPrompts(this); }
    ~Answers() override { setPrompts(nullptr); }
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        // A prompt that offers Yes is a question and gets the answer set in ja; any other is a
        // message and gets OK.
        if (buttons & PromptYes)
            return ja ? PromptYes : PromptNo;
        return PromptOk;
    }
    QStringList texts;
    bool ja = true;
};

TEST(AmsChecks, FirstFailingCheckInOrder)
{
    QTemporaryDir dir;
    const QDate d(2024, 3, 5);
    struct Case { LaufEingaben e; const char* starts; };
    // Each row mends the first fault of the row before and leaves the later ones in, so the
    // message names the check that comes first: the first row has wrong dates, no kind of data, a
    // missing directory and no producer, and only the dates are reported. Equal dates pass.
    const Case cases[] = {
        {{d, d.addDays(-1), false, false, "/nowhere", 0}, "Der ausgewählte Zeitraum ist nicht gültig."},
        {{d, d, false, false, "/nowhere", 0}, "Sie haben keine Art der Datenaufbereitung"},
        {{d, d, false, true, "/nowhere", 0}, "Das Verzeichnis /nowhere existiert nicht!"},
        {{d, d, false, true, dir.path(), 0}, "Bitte wählen Sie erst einen oder mehrere Erzeuger aus,"},
        {{d, d, true, false, dir.path(), 1}, ""},
    };
    for (const Case& c : cases) {
        const QString m = laufPruefen(c.e);
        // Every text starts with an empty one, so the case without a message has to be tested with
        // isEmpty.
        EXPECT_TRUE(QString::fromUtf8(c.starts).isEmpty() ? m.isEmpty() : m.startsWith(QString::fromUtf8(c.starts)))
            << m.toStdString();
    }
    EXPECT_EQ(laufPruefen(cases[0].e), QString::fromUtf8("Der ausgewählte Zeitraum ist nicht gültig.\r\nDas Startdatum ist "
                                                         "größer als das Endedatum!\r\nStartdatum:  05.03.2024\r\n"
                                                         "Endedatum:  04.03.2024\r\n\r\nWählen Sie einen anderen Zeitraum."));
    EXPECT_EQ(laufKopfzeile(QDateTime(QDate(2024, 3, 9), QTime(8, 5)), d, d.addDays(1), "/x/"),
              "09.03.2024-08:05 | 05.03.2024-06.03.2024 | /x/");
}

// A tenant with two suppliers and one delivery with a contract line for each, both of 6 units. The
// hooks record calls in the fields below instead of opening dialogs, and tests add further hooks
// before they create the window.
class AmsWindow : public test::SatelliteTenantTest
{
protected:
    void SetUp() override
    {
        SatelliteTenantTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setUpTenant({"BELEG", "BELEGPOS", "HAUPTARTIKEL", "PFANDART", "KHBASIS", "LIEFER"}, "12-Kunden");
        if (HasFatalFailure())
            return;
        test::createViews(db(), {"AMSEK1", "AMSEK2", "AMSVK2", "AMSVK1"});
        test::insertRow(db(), "LIEFER", {{"LI_NUMMER", 77050}, {"LI_NAME1", "Hof Sonne"}});
        test::insertRow(db(), "LIEFER", {{"LI_NUMMER", 12345}, {"LI_NAME1", "Gut Wiese"}});
        test::insertRow(db(), "BELEG", {{"BE_KENNZEICHEN", "E"}, {"BE_BELEGART", "L"}, {"BE_NUMMER", 1}});
        for (auto [pos, adr] : {std::pair{1, 77050}, {2, 12345}})
            test::insertRow(db(), "BELEGPOS",
                            {{"BP_KENNZEICHEN", "E"}, {"BP_BELEGART", "L"}, {"BP_BELEGNUMMER", 1}, {"BP_POSNR", pos},
                             {"BP_POSART", "A"}, {"BP_ART", "V"}, {"BP_ADRESSNR", adr}, {"BP_KART_ANZAHL", 6.0},
                             {"BP_DATUM", QDate(2024, 3, 5)}, {"BP_LIEFDAT", QDate(2024, 3, 5)},
                             {"BP_HAUPTARTIKEL", "1234-5678"}});
        // The services are shared by the program, so the old reporter is kept for TearDown. The
        // new one captures this fixture and must not outlive it.
        saved = uiServices().reportError;
        uiServices().reportError = [this](const QString& m, const QString&) { errors << m; };
        hooks.login = [this](QString&, QString&) { ++logins; return false; };
        hooks.mail = [this](const QString& s, const QString& d, const QString& r, const QString& a, const QString& b,
                            const QString& m) { mails << QStringList{s, d, r, a, b, m}; };
        hooks.viewer = [this](const QString& d) { viewed << d; };
    }
    void TearDown() override
    {
        // saved is empty when SetUp returned before replacing the reporter; then there is nothing
        // to put back.
        if (saved)
            uiServices().reportError = saved;
        SatelliteTenantTest::TearDown();
    }

    std::function<void(const QString&, const QString&)> saved;
    QStringList errors, viewed;
    QList<QStringList> mails;
    int logins = 0;
    AmsWindowHooks hooks;
};

// Without arguments the window object exists but created() is false: one prompt gives the refusal
// and no data module is made, so callers must ask created() before they use the window.
TEST_P(AmsWindow, WithoutArgumentsTheProgramRefusesToStart)
{
    Answers answers;
    auto w = createAmsWindow(*dm, {}, hooks);
    EXPECT_FALSE(w->created());
    EXPECT_EQ(answers.texts, QStringList{"Programm kann nur aus KISTENHOF gestartet werden !"});
    EXPECT_EQ(w->dmams(), nullptr);
}

TEST_P(AmsWindow, ARunByKeysWithChecksLogMailAndSettings)
{
    Answers answers;
    QStringList printed;
    QString pdf;
    // Prints through the shipped report template into a PDF whose text can be searched. The source
    // and the pipeline are local objects and are used until Generate has finished, so the report
    // is written within the hook.
    hooks.druck = [&](kh::db::DataSet& data, const QString& mask, const QString& caption) {
        printed << mask + " " + caption;
        report::DataSetSource source(data);
        report::Pipeline daten{"BDEPDaten"};
        daten.setSource(&source);
        report::Report r;
        r.Pipelines.add(&daten);
        r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/AMS_Ernte-Datei.rtm"));
        pdf = tempDir() + "/ernte.pdf";
        report::writeReportPdf(r.Generate(), pdf);
    };
    auto w = createAmsWindow(*dm, {"4", "ANNA"}, hooks);
    ASSERT_TRUE(w->created());
    EXPECT_TRUE(w->windowTitle().startsWith("AMS-System - [")) << w->windowTitle().toStdString();
    w->show();
    // The test calls FormActivate itself. With the arguments given at creation the login hook is
    // not called.
    ASSERT_TRUE(w->FormActivate()) << errors.join('\n').toStdString();
    EXPECT_EQ(logins, 0);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // Before the first run, mail and viewer get an empty directory.
    w->PageControl->setCurrentIndex(1);
    ASSERT_TRUE(w->SB_Mail->isEnabled());
    QTest::mouseClick(w->SB_Mail, Qt::LeftButton);
    QTest::mouseClick(w->SB_AMS, Qt::LeftButton);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0], QStringList({"Versand AMS-Dateien über Outlook", "", "", "",
                                     "AMS-Dateien vom" + QDate::currentDate().toString("dd.MM.yyyy"), "*.TXT"}));
    // One entry with an empty text, not an empty list: the viewer was opened, but there is no last
    // output folder yet.
    EXPECT_EQ(viewed, QStringList{""});

    const QString out = tempDir() + "/ams";
    QDir().mkpath(out);
    // The output folder by its dialog, which starts at the folder shown.
    QString started;
    // F4 in the field opens this chooser in place of the folder dialog. It keeps the start folder
    // it is given and returns the new one without a trailing slash; the run adds the slash, as the
    // log and the mail show further down.
    w->DE_OutputPath->chooser = [&](const QString&, const QString& start) {
        started = start;
        return out;
    };
    const QString shown = w->DE_OutputPath->text();
    QTest::keyClick(w->DE_OutputPath, Qt::Key_F4);
    EXPECT_EQ(started, shown);
    EXPECT_EQ(w->DE_OutputPath->text(), out);
    // The window's status bar shows the application's hints.
    kh::ApplicationHint::instance()->setHint(QStringLiteral("Erzeugt die AMS-Dateien"));
    EXPECT_EQ(w->SB1->currentMessage(), QStringLiteral("Erzeugt die AMS-Dateien"));
    // The hint belongs to one object for the whole program, so it is cleared before the test goes
    // on.
    kh::ApplicationHint::instance()->setHint(QString());
    w->DateTimePickerVon->setDate(QDate(2024, 3, 5));
    w->DateTimePickerBis->setDate(QDate(2024, 3, 5));   // equal dates are a valid period

    // No: nothing starts, the wait label says the preparation ended.
    answers.ja = false;
    QTest::mouseClick(w->Bt_Starten, Qt::LeftButton);
    // This is the same text as after a finished run, so the label alone does not tell whether
    // files were written.
    EXPECT_EQ(w->WartenLabel->text(), "Datenaufbereitung beendet ");
    EXPECT_FALSE(w->WartenLabel->isHidden());
    answers.ja = true;

    // Only "Verkauf" and no producer: the producer message, no file.
    w->RxCLB_Art->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(w->RG_Einkauf->isHidden());
    answers.texts.clear();
    QTest::mouseClick(w->Bt_Starten, Qt::LeftButton);
    // The question comes first and the checks follow after the Yes, so texts[0] is the question
    // and texts[1] the failed check.
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_TRUE(answers.texts[1].startsWith("Bitte wählen Sie erst einen oder mehrere Erzeuger aus,"));
    EXPECT_FALSE(QFile::exists(out + "/Verkauf.txt"));
    w->RxCLB_Art->item(0)->setCheckState(Qt::Checked);

    // Both producers in, the second taken out again: its lines stay out.
    QTest::mouseClick(w->Bt_AlleUebernehmen, Qt::LeftButton);
    EXPECT_EQ(w->LB_Erzeuger->count(), 2);
    // The list is in order of number, though 77050 was inserted first. Removing row 0 therefore
    // leaves 77050.
    EXPECT_EQ(w->LB_Erzeuger->item(0)->text(), "12345 - Gut Wiese");
    w->LB_Erzeuger->setCurrentRow(0);
    QTest::mouseClick(w->Bt_Loeschen, Qt::LeftButton);
    EXPECT_EQ(w->erzeugerNummern(), QStringList{"77050"});
    // Row -1 means no selection. The error goes to the reporter and the producer stays in the
    // list; errors is cleared afterwards because the run below is expected to report none.
    w->LB_Erzeuger->setCurrentRow(-1);
    QTest::mouseClick(w->Bt_Loeschen, Qt::LeftButton);   // nothing chosen: the tagged error
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("AMS-(65)"));
    errors.clear();

    answers.texts.clear();
    w->Bt_Starten->setFocus();
    // The space key on the focused button has to start the run just as a click does. The single
    // prompt that follows shows that the checks passed without a message.
    QTest::keyClick(w->Bt_Starten, Qt::Key_Space);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(answers.texts, QStringList{"Mit der Aufbereitung beginnen?"});
    const QByteArray ernte = [&] { QFile f(out + "/Ernte.txt"); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // 344 characters and the line end make one record: the line of the removed 12345 is not in the
    // file.
    EXPECT_EQ(ernte.size(), 346);
    EXPECT_EQ(ernte.mid(6, 4), "7100");
    EXPECT_TRUE(QFile::exists(out + "/Verkauf.txt"));
    const QStringList log = w->MM_Protokoll->toPlainText().split('\n');
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].endsWith(" | 05.03.2024-05.03.2024 | " + out + "/")) << log[0].toStdString();
    EXPECT_EQ(log[1], QString::fromUtf8("ERNTE Sätze   :      1 | Kolli =        6,00"));
    EXPECT_TRUE(log[2].startsWith(QString::fromUtf8("VERKAUF Sätze :      0 |")));
    EXPECT_EQ(w->WartenLabel->text(), "Datenaufbereitung beendet ");

    // The query display shows the harvest statement with bound values only.
    w->SB_SqlErnte->click();
    // Each producer gets a numbered placeholder, so one number left in the list gives :E0 alone
    // and its value does not appear in the condition.
    EXPECT_TRUE(w->MM_SQL->toPlainText().contains("AND BP_ADRESSNR IN (:E0)"));

    QTest::mouseClick(w->SB_Mail, Qt::LeftButton);
    EXPECT_EQ(mails.last()[1], out + "/");

    // Printing follows the inner page; the shipped template renders the rows.
    w->PageControl1->setCurrentIndex(0);
    QTest::mouseClick(w->SB_Drucken, Qt::LeftButton);
    EXPECT_TRUE(printed.isEmpty());
    w->PageControl1->setCurrentIndex(1);
    // Printing from page 0 of the inner pages does nothing; page 1 holds the harvest rows and
    // hands them to the druck hook with template mask and caption.
    QTest::mouseClick(w->SB_Drucken, Qt::LeftButton);
    EXPECT_EQ(printed, QStringList{"AMS_*.rtm Ernte-Datei"});
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains("AMS-Schnittstelle Ernte")) << text.toStdString();
    EXPECT_TRUE(text.contains("1234-5678")) << text.toStdString();

    answers.texts.clear();
    QTest::mouseClick(w->SB_Online, Qt::LeftButton);
    EXPECT_EQ(answers.texts, QStringList{QString::fromUtf8("noch nicht verfügbar")});

    w->Cb_Switchliste->setChecked(true);
    w->close();
    const IniFile ini(QDir(dm->ProgrammVerzeichnis).filePath("KHAMS.INI"));
    EXPECT_EQ(ini.readString("frmAMS", "Cb_Switchliste.Checked"), "TRUE");
    EXPECT_EQ(ini.readString("frmAMS", "DateTimePickerVon.Date"), "05.03.2024");
    QFile logFile(QDir(dm->LogVerzeichnis).filePath("AMS.LOG"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    // Three parts from splitting mean that the file holds the three log lines without a line break
    // after the last one.
    EXPECT_EQ(logFile.readAll().split('\n').size(), 3);

    // A new start reads the log and the settings back.
    auto again = createAmsWindow(*dm, {"4", "ANNA"}, hooks);
    // The log is read when the window is created, so it is there before FormActivate; the settings
    // are looked at only after that call.
    EXPECT_EQ(again->MM_Protokoll->toPlainText().split('\n').size(), 3);
    ASSERT_TRUE(again->FormActivate());
    EXPECT_TRUE(again->Cb_Switchliste->isChecked());
    EXPECT_EQ(again->DateTimePickerVon->date(), QDate(2024, 3, 5));
}

// Opens one list, changes it, and saves it to the tenant's data directory. The opened file says
// 4444 and the saved one 9999, so the number in Ernte.txt tells which of them the run has read.
TEST_P(AmsWindow, TheSwitchListIsEditedAsTextAndTheRunReadsTheTenantsFile)
{
    Answers answers;
    const QString edited = tempDir() + "/edited.ini";
    QStringList asked;
    hooks.oeffnenDialog = [&](const QString& dir, const QString& name) { asked << dir + "|" + name; return edited; };
    hooks.speichernDialog = [&](const QString& dir, const QString& name) {
        asked << dir + "|" + name;
        return QDir(dir).filePath(name);
    };
    {
        QFile f(edited);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[ERZEUGER]\r\n77050=4444\r\n");
    }
    auto w = createAmsWindow(*dm, {"4", "ANNA"}, hooks);
    ASSERT_TRUE(w->FormActivate());
    w->SwitchOeffnenClick();
    EXPECT_EQ(w->RE_Switchliste->toPlainText(), "[ERZEUGER]\n77050=4444\n");
    w->RE_Switchliste->setPlainText("[ERZEUGER]\n77050=9999\n");
    w->SwitchSpeichernClick();
    EXPECT_EQ(asked, QStringList({dm->DatenVerzeichnis + "|ERZSWITCH.INI", dm->DatenVerzeichnis + "|ERZSWITCH.INI"}));

    const QString out = tempDir() + "/sw";
    QDir().mkpath(out);
    w->DE_OutputPath->setText(out);
    w->DateTimePickerVon->setDate(QDate(2024, 3, 1));
    w->DateTimePickerBis->setDate(QDate(2024, 3, 31));
    w->Cb_Switchliste->setChecked(true);
    w->PageControl->setCurrentIndex(1);
    w->AlleUebernehmenClick();
    w->Bt_StartenClick();
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    QFile f(out + "/Ernte.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.mid(6, 4), "9999");          // 77050 from the tenant's list
    EXPECT_EQ(bytes.mid(346 + 6, 4), "2345");    // 12345 has no entry
}

// The program's own wiring around a finished run: the run writes both files
// into a fresh folder, which becomes the last output folder.
class AmsProgram : public AmsWindow
{
protected:
    // Starts from the program's own hooks and replaces just the login, then makes a full run. On a
    // failed start it returns the window early, which is why the tests check created() and errors
    // before they go on.
    std::unique_ptr<TFrm_AMS> runWindow()
    {
        AmsWindowHooks program = programHooks();
        program.login = hooks.login;
        auto w = createAmsWindow(*dm, {"4", "ANNA"}, program);
        if (!w->created())
            return w;
        w->show();
        if (!w->FormActivate())
            return w;
        out = tempDir() + "/lauf";
        QDir().mkpath(out);
        w->DE_OutputPath->setText(out);
        w->DateTimePickerVon->setDate(QDate(2024, 3, 1));
        w->DateTimePickerBis->setDate(QDate(2024, 3, 31));
        w->PageControl->setCurrentIndex(1);
        w->AlleUebernehmenClick();
        w->Bt_StartenClick();
        return w;
    }
    static QStringList items(const QListWidget* list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }

    // As a member this is in place before the window exists and goes after it, because the tests
    // hold the window in a local variable.
    Answers answers;
    QString out;
};

TEST_P(AmsProgram, MailGoesThroughTheExchangeMailDialog)
{
    auto w = runWindow();
    ASSERT_TRUE(w->created());
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_TRUE(QFile::exists(out + "/Ernte.txt"));
    bool exchangeDialog = false;
    QString caption, subject, body;
    QStringList files, said;
    // The handler must be set before the click, as the click returns only when the modal dialog
    // has closed. It collects values in outer variables, and the checks follow after it: a failed
    // ASSERT inside would leave just the handler.
    test::whenModal<QDialog>([&](QDialog& d) {
        if (auto* m = qobject_cast<kh::exchange::Tfrm_mail*>(&d)) {
            exchangeDialog = true;
            caption = m->windowTitle();
            subject = m->Ed_Subject->text();
            body = m->MM_Text->toPlainText();
            files = items(m->FLB);
            answers.texts.clear();
            m->Sb_SendOutlook->click();   // no recipient: the exchange dialog's check
            said = answers.texts;
        }
        // Rejecting any dialog, also an unexpected one, lets the click return; otherwise the test
        // would hang.
        d.reject();
    });
    QTest::mouseClick(w->SB_Mail, Qt::LeftButton);
    ASSERT_TRUE(exchangeDialog);
    EXPECT_EQ(caption, "Mailversand");
    EXPECT_EQ(subject, QString::fromUtf8("Versand AMS-Dateien über Outlook"));
    EXPECT_EQ(body, "AMS-Dateien vom" + QDate::currentDate().toString("dd.MM.yyyy"));
    EXPECT_TRUE(files.contains("Ernte.txt")) << files.join(',').toStdString();
    EXPECT_TRUE(files.contains("Verkauf.txt")) << files.join(',').toStdString();
    EXPECT_EQ(said, QStringList{"Mail nicht korrekt !"});
}

TEST_P(AmsProgram, TheViewerOpensCentredOnTheLastFolderAndShowsBothFilesAndTheCaret)
{
    auto w = runWindow();
    ASSERT_TRUE(w->created());
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    for (auto [name, text] : {std::pair{"Ernte.txt", "abc\r\ndef\r\n"}, {"Verkauf.txt", "xyz\r\n"}}) {
        QFile f(out + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    bool met = false, active = false;
    QString shown, caption, ernte, verkauf, position;
    QPoint centre, screenCentre;
    bool emptied = false;
    QStringList tagged;
    test::whenModal<QDialog>([&](QDialog& d) {
        auto* v = qobject_cast<Tfrm_AMSdateien*>(&d);
        if (v) {
            met = true;
            active = QTest::qWaitForWindowActive(v);
            caption = v->windowTitle();
            shown = v->DE_AMS->text();
            centre = v->frameGeometry().center();
            screenCentre = v->screen()->availableGeometry().center();
            QTest::mouseClick(v->Bt_Oeffnen, Qt::LeftButton);
            ernte = v->RE_Ernte->toPlainText();
            verkauf = v->RE_Verkauf->toPlainText();
            QTextCursor c = v->RE_Ernte->textCursor();
            c.setPosition(6);
            v->RE_Ernte->setTextCursor(c);
            v->positionZeigen(v->RE_Ernte);
            position = v->LB_Position->text();
            QTest::mouseClick(v->Bt_Schliessen, Qt::LeftButton);
            emptied = v->RE_Ernte->toPlainText().isEmpty() && v->RE_Verkauf->toPlainText().isEmpty();
            // The sales file is removed to force an error on the second opening; the harvest file
            // stays for the check that it was not changed.
            QFile::remove(out + "/Verkauf.txt");
            QTest::mouseClick(v->Bt_Oeffnen, Qt::LeftButton);   // a missing file: the tagged error
            tagged = errors;
        }
        d.reject();
    });
    QTest::mouseClick(w->SB_AMS, Qt::LeftButton);
    ASSERT_TRUE(met);
    ASSERT_TRUE(active);
    EXPECT_EQ(caption, "AMS-Schnittstellendateien");
    EXPECT_EQ(shown, out + "/");
    EXPECT_LE(std::abs(centre.x() - screenCentre.x()), 4) << centre.x() << " " << screenCentre.x();
    EXPECT_LE(std::abs(centre.y() - screenCentre.y()), 4) << centre.y() << " " << screenCentre.y();
    EXPECT_EQ(ernte, "abc\ndef\n");
    EXPECT_EQ(verkauf, "xyz\n");
    EXPECT_EQ(position, "Zeile:2 Spalte :3");
    EXPECT_TRUE(emptied);
    ASSERT_EQ(tagged.size(), 1);
    EXPECT_TRUE(tagged[0].startsWith("AMS-TXT(4)")) << tagged[0].toStdString();
    // Nothing is written back.
    QFile f(out + "/Ernte.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "abc\r\ndef\r\n");
}

// AmsProgram inherits the fixture but not the tests of AmsWindow, so each needs its own line to
// run on both engines.
KH_INSTANTIATE_DB_TEST(AmsProgram);

KH_INSTANTIATE_DB_TEST(AmsWindow);

} // namespace
