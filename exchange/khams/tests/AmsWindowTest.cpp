// KHAMS's window as the program builds it, on both engines, with only the
// login, the mail dialog, the viewer and the file dialogs replaced: the
// refusal without arguments, the producer lists, the run's checks in order,
// a run by keys with its log, mail and settings.
#include "exchange/khams/rules/AmsLauf.h"
#include "exchange/khams/ui/TFrm_AMS.h"
#include "exchange/khams/ui/Tfrm_AMSdateien.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/PathEdit.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/IniFile.h"
#include "core/report/DataSetSource.h"
#include "core/report/Report.h"
#include "core/report/ReportDevices.h"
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
#include <QTabWidget>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khams;

namespace {

class Answers : public Prompts
{
public:
    Answers() { setPrompts(this); }
    ~Answers() override { setPrompts(nullptr); }
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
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
    const Case cases[] = {
        {{d, d.addDays(-1), false, false, "/nowhere", 0}, "Der ausgewählte Zeitraum ist nicht gültig."},
        {{d, d, false, false, "/nowhere", 0}, "Sie haben keine Art der Datenaufbereitung"},
        {{d, d, false, true, "/nowhere", 0}, "Das Verzeichnis /nowhere existiert nicht!"},
        {{d, d, false, true, dir.path(), 0}, "Bitte wählen Sie erst einen oder mehrere Erzeuger aus,"},
        {{d, d, true, false, dir.path(), 1}, ""},
    };
    for (const Case& c : cases) {
        const QString m = laufPruefen(c.e);
        EXPECT_TRUE(QString::fromUtf8(c.starts).isEmpty() ? m.isEmpty() : m.startsWith(QString::fromUtf8(c.starts)))
            << m.toStdString();
    }
    EXPECT_EQ(laufPruefen(cases[0].e), QString::fromUtf8("Der ausgewählte Zeitraum ist nicht gültig.\r\nDas Startdatum ist "
                                                         "größer als das Endedatum!\r\nStartdatum:  05.03.2024\r\n"
                                                         "Endedatum:  04.03.2024\r\n\r\nWählen Sie einen anderen Zeitraum."));
    EXPECT_EQ(laufKopfzeile(QDateTime(QDate(2024, 3, 9), QTime(8, 5)), d, d.addDays(1), "/x/"),
              "09.03.2024-08:05 | 05.03.2024-06.03.2024 | /x/");
}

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
        saved = uiServices().reportError;
        uiServices().reportError = [this](const QString& m, const QString&) { errors << m; };
        hooks.login = [this](QString&, QString&) { ++logins; return false; };
        hooks.mail = [this](const QString& s, const QString& d, const QString& r, const QString& a, const QString& b,
                            const QString& m) { mails << QStringList{s, d, r, a, b, m}; };
        hooks.viewer = [this](const QString& d) { viewed << d; };
    }
    void TearDown() override
    {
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
    EXPECT_EQ(viewed, QStringList{""});

    const QString out = tempDir() + "/ams";
    QDir().mkpath(out);
    // The output folder by its dialog, which starts at the folder shown.
    QString started;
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
    kh::ApplicationHint::instance()->setHint(QString());
    w->DateTimePickerVon->setDate(QDate(2024, 3, 5));
    w->DateTimePickerBis->setDate(QDate(2024, 3, 5));   // equal dates are a valid period

    // No: nothing starts, the wait label says the preparation ended.
    answers.ja = false;
    QTest::mouseClick(w->Bt_Starten, Qt::LeftButton);
    EXPECT_EQ(w->WartenLabel->text(), "Datenaufbereitung beendet ");
    EXPECT_FALSE(w->WartenLabel->isHidden());
    answers.ja = true;

    // Only "Verkauf" and no producer: the producer message, no file.
    w->RxCLB_Art->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(w->RG_Einkauf->isHidden());
    answers.texts.clear();
    QTest::mouseClick(w->Bt_Starten, Qt::LeftButton);
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_TRUE(answers.texts[1].startsWith("Bitte wählen Sie erst einen oder mehrere Erzeuger aus,"));
    EXPECT_FALSE(QFile::exists(out + "/Verkauf.txt"));
    w->RxCLB_Art->item(0)->setCheckState(Qt::Checked);

    // Both producers in, the second taken out again: its lines stay out.
    QTest::mouseClick(w->Bt_AlleUebernehmen, Qt::LeftButton);
    EXPECT_EQ(w->LB_Erzeuger->count(), 2);
    EXPECT_EQ(w->LB_Erzeuger->item(0)->text(), "12345 - Gut Wiese");
    w->LB_Erzeuger->setCurrentRow(0);
    QTest::mouseClick(w->Bt_Loeschen, Qt::LeftButton);
    EXPECT_EQ(w->erzeugerNummern(), QStringList{"77050"});
    w->LB_Erzeuger->setCurrentRow(-1);
    QTest::mouseClick(w->Bt_Loeschen, Qt::LeftButton);   // nothing chosen: the tagged error
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("AMS-(65)"));
    errors.clear();

    answers.texts.clear();
    w->Bt_Starten->setFocus();
    QTest::keyClick(w->Bt_Starten, Qt::Key_Space);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(answers.texts, QStringList{"Mit der Aufbereitung beginnen?"});
    const QByteArray ernte = [&] { QFile f(out + "/Ernte.txt"); f.open(QIODevice::ReadOnly); return f.readAll(); }();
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
    EXPECT_TRUE(w->MM_SQL->toPlainText().contains("AND BP_ADRESSNR IN (:E0)"));

    QTest::mouseClick(w->SB_Mail, Qt::LeftButton);
    EXPECT_EQ(mails.last()[1], out + "/");

    // Printing follows the inner page; the shipped template renders the rows.
    w->PageControl1->setCurrentIndex(0);
    QTest::mouseClick(w->SB_Drucken, Qt::LeftButton);
    EXPECT_TRUE(printed.isEmpty());
    w->PageControl1->setCurrentIndex(1);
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
    EXPECT_EQ(logFile.readAll().split('\n').size(), 3);

    // A new start reads the log and the settings back.
    auto again = createAmsWindow(*dm, {"4", "ANNA"}, hooks);
    EXPECT_EQ(again->MM_Protokoll->toPlainText().split('\n').size(), 3);
    ASSERT_TRUE(again->FormActivate());
    EXPECT_TRUE(again->Cb_Switchliste->isChecked());
    EXPECT_EQ(again->DateTimePickerVon->date(), QDate(2024, 3, 5));
}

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

TEST_P(AmsWindow, TheViewerShowsBothFilesAndTheCaretPosition)
{
    const QString dir = tempDir() + "/v";
    QDir().mkpath(dir);
    for (auto [name, text] : {std::pair{"Ernte.txt", "abc\r\ndef\r\n"}, {"Verkauf.txt", "xyz\r\n"}}) {
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    Tfrm_AMSdateien v(dir);
    v.OeffnenClick();
    EXPECT_EQ(v.RE_Ernte->toPlainText(), "abc\ndef\n");
    EXPECT_EQ(v.RE_Verkauf->toPlainText(), "xyz\n");
    QTextCursor c = v.RE_Ernte->textCursor();
    c.setPosition(6);
    v.RE_Ernte->setTextCursor(c);
    v.positionZeigen(v.RE_Ernte);
    EXPECT_EQ(v.LB_Position->text(), "Zeile:2 Spalte :3");
    v.SchliessenClick();
    EXPECT_TRUE(v.RE_Ernte->toPlainText().isEmpty());
    QFile::remove(dir + "/Verkauf.txt");
    v.OeffnenClick();   // a missing file: the tagged error
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("AMS-TXT(4)"));
}

KH_INSTANTIATE_DB_TEST(AmsWindow);

} // namespace
