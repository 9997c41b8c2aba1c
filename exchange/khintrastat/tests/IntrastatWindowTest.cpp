// KHINTRASTAT as the program builds it: its start-up, the main window, the
// preparation, the diskette dialog driven by keys and a cover sheet printed
// to PDF; only the print dialog, the desktop and the sender are replaced.
#include "exchange/khintrastat/ui/TFrm_INTRASTAT.h"
#include "exchange/khintrastat/ui/TFrm_Online.h"
#include "exchange/khintrastat/ui/Tfrm_IntraDisk.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/PathEdit.h"

#include "core/app/Prompts.h"
#include "core/app/SystemIdentity.h"
#include "core/app/TDM_DB.h"
#include "core/app/TenantRegister.h"
#include "core/report/ReportFileOutput.h"
#include "core/report/TDMGLOBAL.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/PdfText.h"
#include "core/testsupport/RecordingPrompts.h"
#include "core/testsupport/tables/SatelliteTenant.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/StatusBar.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khintrastat;

namespace {

// Runs the INTRASTAT module against a small test tenant that holds one purchase document and
// checks what comes out: files, prompts, print requests and program starts. The fixture fills the
// tables and sets the hooks first; a test then opens the window, calls Aktivieren, prepares March
// 2009 and goes on by keys. What the module would show or start lands in the fixture's lists,
// which the test reads afterwards. A modal dialog blocks the key click that opens it, so its steps
// are queued with onModal before that key.
class ErrorRecorder
{
public:
    // The previous handler is copied before the body replaces it; the destructor depends on that
    // copy to put it back.
    ErrorRecorder() : m_saved(uiServices().reportError)
    {
        // The lambda holds this, so the recorder must stay at its address while it is installed.
        // The second text of a report is dropped.
        uiServices().reportError = [this](const QString& message, const QString&) { messages << message; };
    }
    ~ErrorRecorder() { uiServices().reportError = m_saved; }
    QStringList messages;

private:
    std::function<void(const QString&, const QString&)> m_saved;
};

class IntrastatWindow : public test::SatelliteTenantTest
{
protected:
    // The order matters: tables and views, then the rows, then the hooks. The window comes later,
    // in open(), because its start already reads the stored parameters and takes the hooks.
    void SetUp() override
    {
        SatelliteTenantTest::SetUp();
        // A skip or a fatal failure in the base class only leaves that function, not this one.
        // Without the check the code below would work on a tenant that was never set up; the same
        // holds after setUpTenant.
        if (IsSkipped() || HasFatalFailure())
            return;
        setUpTenant({"KHBASIS", "BELEG", "BELEGPOS", "KUNDEN", "LIEFER", "HAUPTARTIKEL", "WAEHRUNG"}, "12-Kunden");
        if (HasFatalFailure())
            return;
        test::createViews(db(), {"INTRAEK", "INTRAVK", "INTRAEKD", "INTRAVKD"});
        global = std::make_unique<TDMGLOBAL>();
        test::insertRow(db(), "PARAMETER", {{"PA_FIRMENNAME1", "Obsthof Berg"}});
        // The stored parameters come back in the results: KH_A6 as the file name EK0309.ASC and as
        // MATERIALNUMMER of the cover sheet, KH_A9 as the 12345 in the diskette record.
        test::insertRow(db(), "KHBASIS", {{"KH_ART", "IST"}, {"KH_IND1", "1"}, {"KH_A1", "11"}, {"KH_A2", "05"},
                                          {"KH_A4", "40000"}, {"KH_A5", "10000"}, {"KH_A6", "EK0309"},
                                          {"KH_A7", "VK0309"}, {"KH_A8", "05"}, {"KH_A9", "12345"}, {"KH_A11", "3"}});
        test::insertRow(db(), "LIEFER", {{"LI_NUMMER", 70001}, {"LI_LAENDERSCHLUESSEL", "NL"}, {"LI_STEUERART", "2"}});
        test::insertRow(db(), "HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "TOM"}, {"HA_WARENNUMMER", "07020000"}});
        // One purchase document dated 2 March 2009, inside the prepared month, and no sales
        // document: every preparation here can count one arrival at most and no dispatch.
        test::insertRow(db(), "BELEG", {{"BE_KENNZEICHEN", "E"}, {"BE_BELEGART", "R"}, {"BE_NUMMER", 1},
                                        {"BE_ADRESSNR", 70001}, {"BE_DATUM", QDate(2009, 3, 2)}, {"BE_WAEHRKZ", 1}});
        // The origin BP_ULAND is empty, yet the diskette record shows NL twice; the supplier's row
        // is the only place in this data where NL stands. The weight and the net amount both end
        // in .5, so the tests also see how they are rounded.
        test::insertRow(db(), "BELEGPOS", {{"BP_KENNZEICHEN", "E"}, {"BP_BELEGART", "R"}, {"BP_BELEGNUMMER", 1},
                                           {"BP_POSNR", 1}, {"BP_POSART", "A"}, {"BP_HAUPTARTIKEL", "TOM"},
                                           {"BP_BEZEICHNUNG", "Tomaten"}, {"BP_MASSE", 1234.5}, {"BP_NETTO", 1235.5},
                                           {"BP_ULAND", ""}});
        // A refused login. Tests that want a window therefore pass the arguments, as in {"4",
        // "ANNA"}, with which the start succeeds without it.
        hooks.login = [](QString&, QString&) { return false; };
        // Each print request is noted as mask and caption joined by a bar. Just the cover sheet's
        // mask goes on to a real PDF; for the lists the note is the whole result, and pdf and
        // ownWerte keep their values.
        hooks.druck = [this](report::DataSource* data, const QString& mask, const QString& caption) {
            printed << mask + QLatin1Char('|') + caption;
            if (mask != QLatin1String("ISID_*.rtm"))
                return;
            // The cover sheet as the print dialog prints it into a PDF file.
            report::Report r;
            r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/ISID_Begleitzettel.rtm"));
            report::Pipeline daten(QStringLiteral("BDEPDaten")), werte(QStringLiteral("BDEPWerte"));
            daten.setSource(data);
            werte.setSource(&DMGLOBAL->Qy_Werte);
            // The report gets the addresses of local pipelines, so the PDF has to be written
            // before this hook returns.
            r.Pipelines.add(&daten);
            r.Pipelines.add(&werte);
            // The module's own pipelines reach the report by name as well.
            for (report::Pipeline* p : DMGLOBAL->ReportGlobal.Pipelines.all())
                r.Pipelines.add(p);
            const report::Pipeline* own = DMGLOBAL->ReportGlobal.Pipelines.find(QStringLiteral("BDEP_Werte"));
            // The values are copied out while the print request is running, so the test can
            // compare them after the dialog has gone. Without the pipeline or its source the map
            // is empty and those comparisons fail.
            ownWerte = own && own->source() ? report::snapshotRecord(*own->source()) : QVariantMap();
            // The request is already in the list here, so the first cover sheet becomes cover1.pdf
            // if nothing was printed before, and a later one does not overwrite it.
            pdf = QDir(tempDir()).filePath(QStringLiteral("cover%1.pdf").arg(printed.size()));
            report::printPdfFile(r, pdf, false);
        };
        // Program and arguments go into one flat list: a single start with one argument gives two
        // entries, the program at 0 and the argument at 1.
        hooks.programm = [this](const QString& program, const QStringList& args) { started << program << args; };
    }
    // Taken down against the order of building: the window uses the global module and the
    // database, so it goes first. After an early return from SetUp both pointers may still be
    // null, and reset() accepts that.
    void TearDown() override
    {
        window.reset();
        global.reset();
        SatelliteTenantTest::TearDown();
    }

    // Returns a window object even when the start was refused, so callers check created() before
    // using it. The reference is good until the next open() or TearDown, since the fixture owns
    // just one window.
    TFrm_INTRASTAT& open(const QStringList& args)
    {
        window = createIntrastatWindow(*dm, args, hooks);
        return *window;
    }

    // The month preparation for March 2009 by the window's own buttons.
    void prepareMarch(TFrm_INTRASTAT& w)
    {
        // The month list counts from 0, so index 2 is March; the preparation then ends on 31 March
        // 2009.
        w.CB_Monat->setCurrentIndex(2);
        w.SE_Jahr->setValue(2009);
        // Space presses the button as a user would, and the click handler has finished when this
        // returns. A question on the way is answered by prompts.answer.
        QTest::keyClick(w.SB_DATEN, Qt::Key_Space);
    }

    QString pdf;
    QVariantMap ownWerte;
    std::unique_ptr<TDMGLOBAL> global;
    std::unique_ptr<TFrm_INTRASTAT> window;
    // A test that needs another hook replaces it before open(), which hands them to the window.
    IntrastatHooks hooks;
    QStringList printed, started;
    test::RecordingPrompts prompts;
    // Installed as long as the fixture lives, so errors reported while the window closes in
    // TearDown are caught too.
    ErrorRecorder errors;
};

// A file that cannot be opened reads as empty, so the comparison fails instead of the test
// crashing. Without text mode the CR LF at the end of a record stays as written.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs f on the modal window of type T once it shows.
template <class T>
void onModal(std::function<void(T&)> f)
{
    // The timer fires in the event loop of the dialog that the caller opens next, hence the call
    // before the key. f is copied into the lambda, but what f itself captures by reference must
    // still exist when the dialog runs. f also has to close the dialog, or the key click that
    // opened it does not return.
    QTimer::singleShot(0, [f] {
        // 200 rounds of 10 ms, so about two seconds before giving up. qWait handles events
        // meanwhile, which lets the window appear; a modal window of another type is passed over
        // and the search goes on.
        for (int i = 0; i < 200; ++i) {
            if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
                f(*w);
                return;
            }
            QTest::qWait(10);
        }
        // Fails the test without leaving a function: this runs inside a timer callback, where a
        // return would not end the test body.
        ADD_FAILURE() << "no modal window";
    });
}

} // namespace

TEST_P(IntrastatWindow, StartWithoutArgumentsEndsAndASecondInstanceHandsOver)
{
    EXPECT_FALSE(open({}).created());
    EXPECT_EQ(prompts.texts, QStringList{"Programm kann nur aus KISTENHOF gestartet werden !"});

    hooks.einzigeInstanz = true;
    // A name of this run's own: tests of other engines run beside it.
    hooks.instanzName = QStringLiteral("KHINTRASTAT-TEST-%1").arg(QCoreApplication::applicationPid());
    QStringList handedOver;
    // handedOver is declared before the first window and so outlives it; the hook writes to it by
    // reference.
    hooks.zweiterStart = [&](const QStringList& a) { handedOver = a; };
    // Built directly and not with open(), because both windows must exist at once and the fixture
    // holds just one.
    auto first = createIntrastatWindow(*dm, {"4", "ANNA"}, hooks);
    ASSERT_TRUE(first->created());
    // The message of the refused start above is still in the list and would hide whether the
    // second start says something.
    prompts.texts.clear();
    auto second = createIntrastatWindow(*dm, {"4", "BERND"}, hooks);
    EXPECT_FALSE(second->created());
    EXPECT_TRUE(prompts.texts.isEmpty()); // the second start says nothing and ends
    // The hand-over reaches the first window through the event loop of this same process, so the
    // test has to keep it turning: at most 100 times 20 ms, less once the arguments are there.
    for (int i = 0; i < 100 && handedOver.isEmpty(); ++i)
        QTest::qWait(20);
    EXPECT_EQ(handedOver, (QStringList{"4", "BERND"}));
}

TEST_P(IntrastatWindow, TheWindowsHelpContextHasItsOwnPage)
{
    TFrm_INTRASTAT& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    EXPECT_EQ(dm->HilfeKontext, IntrastatHelpContext);
    // The page's file name is the context number itself; whoever changes the constant has to
    // rename the page with it.
    QFile page(QStringLiteral(KH_SOURCE_DIR "/data/help/KISTENHOF2000/%1.html").arg(IntrastatHelpContext));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains("<h1>INTRASTAT (KHINTRASTAT)</h1>"));
}

TEST_P(IntrastatWindow, PreparationCountsWhatWasOpenedAndAnswersNoStillRefreshes)
{
    TFrm_INTRASTAT& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    ASSERT_TRUE(w.Aktivieren()) << errors.messages.join('\n').toStdString();
    EXPECT_EQ(w.SB1->PanelCount(), 2);
    EXPECT_EQ(w.SB1->PanelText(0), "ANNA");
    // Locked before a preparation. The message that the same button gives further down shows that
    // a preparation releases it, even when it found nothing.
    EXPECT_FALSE(w.SB_DISK->isEnabled());
    // Item 0 stands for the arrivals, item 1 for the dispatches. A kind not ticked is not queried
    // at all: its query stays closed and its count is 0.
    w.RxCLB_Art->item(0)->setCheckState(Qt::Unchecked);
    prepareMarch(w);
    EXPECT_FALSE(w.dm().QY_INTRASTAT_EK.Active());
    EXPECT_EQ(w.anzahlEingang, 0);
    EXPECT_EQ(w.dm().DatumBis, QDate(2009, 3, 31));
    EXPECT_TRUE(w.MM_Prot->toPlainText().contains("Datensätze Eingang    : 0"));
    EXPECT_TRUE(w.SB_Online->isEnabled());
    // The notice on the code lists shows while one of their edits has the focus.
    w.show();
    // Widgets get their focus events in the active window, so the notice could not react to
    // setFocus() before the window is active.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.PC_Intrastat->setCurrentWidget(w.TS_PARAMTER);
    w.edits.value("KH_A4")->setFocus();
    EXPECT_TRUE(w.Lb_Info->isVisibleTo(&w));
    w.edits.value("KH_A9")->setFocus();
    EXPECT_FALSE(w.Lb_Info->isVisibleTo(&w));
    // Both counts 0: nothing for the diskette.
    w.PC_Intrastat->setCurrentWidget(w.TS_Einkauf);
    QTest::keyClick(w.SB_DISK, Qt::Key_Space);
    EXPECT_EQ(prompts.texts.last(), "keine Daten für die Diskettenausgabe vorhanden !");

    // Arrivals wanted again; No to the question keeps the queries as they
    // were but counts them anew.
    w.RxCLB_Art->item(0)->setCheckState(Qt::Checked);
    // Run with the recorder's default answer, this preparation opens the arrivals and takes the
    // count from 0 to 1. The answer is changed to No after it.
    prepareMarch(w);
    EXPECT_EQ(w.anzahlEingang, 1);
    prompts.answer = PromptNo;
    QTest::keyClick(w.SB_DATEN, Qt::Key_Space);
    EXPECT_EQ(w.anzahlEingang, 1);
    EXPECT_EQ(w.LB_AnzahlEK->text(), "1");

    // Neither kind: the message and nothing else.
    w.RxCLB_Art->item(0)->setCheckState(Qt::Unchecked);
    w.RxCLB_Art->item(1)->setCheckState(Qt::Unchecked);
    QTest::keyClick(w.SB_DATEN, Qt::Key_Space);
    EXPECT_EQ(prompts.texts.last(), "Wählen Sie ein Datenart aus (Versendung, Eingang)");
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
}

TEST_P(IntrastatWindow, DiskDialogByKeysWritesCopiesAndPrintsTheCoverSheet)
{
    TFrm_INTRASTAT& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    ASSERT_TRUE(w.Aktivieren());
    // With dispatches off there is one direction, so one file and one cover sheet are expected
    // below.
    w.RxCLB_Art->item(1)->setCheckState(Qt::Unchecked);
    prepareMarch(w);
    ASSERT_EQ(w.anzahlEingang, 1);
    const QString out = QDir(tempDir()).filePath("A");
    QDir().mkpath(out);
    QString status, protocol;
    // Queued here, run when SB_DISK is pressed near the end of the test. The locals captured by
    // reference live in the test body and are still there then.
    onModal<Tfrm_IntraDisk>([&](Tfrm_IntraDisk& d) {
        EXPECT_EQ(d.LB_Meldemonat->text(), "Meldemonat : März/2009");
        // The portal's address goes to the browser; nothing there to take it: the message.
        QTest::keyClick(d.LB_Link, Qt::Key_Space);
        EXPECT_EQ(prompts.texts.last(), "Fehler beim Aufrufen der Seite !");
        // Before the files: the cover sheet asks for them first.
        QTest::keyClick(d.btnPrintReport, Qt::Key_Space);
        // The folder through its dialog: a cancelled one keeps the folder shown.
        const QString shown = d.DirectoryEdit1->text();
        QString asked, answer;
        // Stands in for the folder dialog. It returns answer by reference, so the same chooser
        // first gives an empty text, which counts as cancelled, and after the assignment below
        // gives the folder.
        d.DirectoryEdit1->chooser = [&](const QString& title, const QString& start) {
            asked = title + "|" + start;
            return answer;
        };
        QTest::keyClick(d.DirectoryEdit1, Qt::Key_F4);
        EXPECT_EQ(asked, "Wählen Sie das Ausgabeverzeichnis|" + shown);
        EXPECT_EQ(d.DirectoryEdit1->text(), shown);
        answer = out;
        QTest::keyClick(d.DirectoryEdit1, Qt::Key_F4);
        EXPECT_EQ(d.DirectoryEdit1->text(), out);
        // The dialog shows the hint of the control under the mouse.
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        // Another control is entered and left first, so the expected text has to come from
        // entering the folder field.
        QCoreApplication::sendEvent(d.btnClose, &enter);
        QCoreApplication::sendEvent(d.btnClose, &leave);
        QCoreApplication::sendEvent(d.DirectoryEdit1, &enter);
        EXPECT_EQ(d.StatusBar1->currentMessage(), "Wählen Sie das Ausgabeverzeichnis");
        // The files come first now, so the second press on the print button gets past the message
        // that stopped the first one.
        QTest::keyClick(d.btnCreateFile, Qt::Key_Space);
        QTest::keyClick(d.btnPrintReport, Qt::Key_Space);
        // Both texts are copied before the close key, because the test checks them after the
        // dialog has ended.
        status = d.LB_Status->text();
        protocol = d.Memo1->toPlainText();
        QTest::keyClick(d.btnClose, Qt::Key_Space);
    });
    w.PC_Intrastat->setCurrentWidget(w.TS_Einkauf);
    QTest::keyClick(w.SB_DISK, Qt::Key_Space);
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
    EXPECT_TRUE(prompts.texts.contains("Bitte erzeugen Sie erst die Ausgabedateien, Button <Ausgabedatei erzeugen>."));
    // The whole file is compared: one record of fixed columns with CR LF. The weight 1234.5
    // appears as 1234 and the amount 1235.5 as 1236, the results of rounding a half to the even
    // neighbour; plain rounding up would give 1235 for the weight.
    EXPECT_EQ(readAll(QDir(out).filePath("EK0309.ASC")),
              QByteArray("110300001001  0512345000000001  NL05  1136            07020000 NL40000       1234"
                         "                    1236       123603092       \r\n"));
    EXPECT_TRUE(status.startsWith("Begleitzettel wurden gedruckt."));
    EXPECT_TRUE(protocol.contains("Begleitzetteldruck Eingang"));
    // Exactly one entry also proves that the first press on the print button never reached the
    // print hook.
    EXPECT_EQ(printed, QStringList{"ISID_*.rtm|INTRASTAT-Aufkleber Eingang"});
    EXPECT_EQ(ownWerte.value("MATERIALNUMMER").toString(), "EK0309");
    EXPECT_EQ(ownWerte.value("ANZAHLSAETZE").toString(), "1");
    const QString text = test::pdfText(pdf);
    // An empty text is taken as a missing tool. The skip stands after the checks that need no PDF,
    // so those still count.
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext missing";
    EXPECT_TRUE(text.contains("INTRASTAT - Begleitzettel"));
    EXPECT_TRUE(text.contains("Eingang"));
    EXPECT_TRUE(text.contains("EK0309"));
    EXPECT_TRUE(text.contains("03.2009"));
    // The amount 1236 with the German thousands point.
    EXPECT_TRUE(text.contains("1.236"));
    EXPECT_TRUE(text.contains("12345"));
}

TEST_P(IntrastatWindow, OnlineWindowPreparesTheMessageAndHandsTheDirectoryToTheSender)
{
    TFrm_INTRASTAT& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    ASSERT_TRUE(w.Aktivieren());
    db().exec("UPDATE BELEGPOS SET BP_ULAND = 'ES'"); // the message takes the origin as it stands
    prepareMarch(w);
    QString protocol;
    onModal<TFrm_Online>([&](TFrm_Online& o) {
        EXPECT_EQ(o.LB_ZaehlerEingang->text(), "100000");
        EXPECT_EQ(o.LB_ZaehlerAusgang->text(), "200000");
        const char* values[][2] = {{"KH_A1", "M1"}, {"KH_A3", "Obsthof"}, {"KH_A4", "12345"}, {"KH_A5", "Bonn"},
                                   {"KH_A6", "Weg"}, {"KH_A7", "1"},      {"KH_A8", "Berg"},  {"KH_A9", "0228"},
                                   {"KH_A12", "BE1"}};
        // The edits are found by column name. value() gives a null pointer for a name that is not
        // there, so these keys must match the window's.
        for (const auto& v : values)
            o.edits.value(v[0])->setText(QString::fromUtf8(v[1]));
        o.CB_Empfaenger->setCurrentIndex(o.CB_Empfaenger->findData("99"));
        EXPECT_EQ(o.CB_Berichtsempfaenger->currentData().toString(), "00");
        // Two steps: the first key builds the message file, the second starts the sender on its
        // directory. The protocol is read before accept() ends the dialog.
        QTest::keyClick(o.SB_Daten, Qt::Key_Space);
        QTest::keyClick(o.SB_Online, Qt::Key_Space);
        protocol = o.MM_Protokoll->toPlainText();
        o.accept();
    });
    QTest::keyClick(w.SB_Online, Qt::Key_Space);
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
    EXPECT_TRUE(protocol.endsWith("Export beendet")) << protocol.toStdString();
    const QByteArray xml = readAll(QDir(dm->ExportVerzeichnis).filePath("IOM_200903.XML"));
    EXPECT_TRUE(xml.contains("<kennung klasse=\"INTRASTAT\">XGTEST</kennung>")); // a new row is a test message
    // The counter for arrivals shown above was 100000; the one arrival gets the next number.
    EXPECT_TRUE(xml.contains("<wert>100001</wert>"));
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(QFileInfo(started[0]).fileName(), "TSMINTRACONNECT.EXE");
    // cleanPath takes a trailing separator off and one is added again, so the sender gets exactly
    // one, in the system's own form.
    EXPECT_EQ(started[1], QDir::toNativeSeparators(QDir::cleanPath(dm->ExportVerzeichnis)) + QDir::separator());
    EXPECT_FALSE(QDir(dm->LogVerzeichnis).entryList({"INTRA*"}, QDir::Files).isEmpty());
}

TEST_P(IntrastatWindow, SenderOfTheIniGetsTheExportDirectoryAndAMissingOneShowsTheSystemsText)
{
    // The real program start: the sender named in KHINTRASTAT.INI, a script
    // that writes down what it was given.
    hooks.programm = programHooks().programm;
    const QString record = QDir(tempDir()).filePath("sender.txt");
    {
        QFile script(QDir(prog).filePath("fake-sender.sh"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes the number of its arguments and the first one, so "1|" followed by the
        // directory shows that a path arrives as a single argument. Where no sh exists it cannot
        // run.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n").arg(record).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        QFile ini(QDir(prog).filePath("KHINTRASTAT.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The INI names the sender without a path, and both files lie in prog.
        ini.write("[Online]\r\nSender=fake-sender.sh\r\n");
    }
    TFrm_INTRASTAT& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    ASSERT_TRUE(w.Aktivieren());
    prepareMarch(w);
    onModal<TFrm_Online>([&](TFrm_Online& o) {
        // The data button is not pressed here: the sender gets the directory even when no message
        // was built.
        QTest::keyClick(o.SB_Online, Qt::Key_Space);
        o.accept();
    });
    QTest::keyClick(w.SB_Online, Qt::Key_Space);
    // Read without waiting, so the script must have finished by the time the dialog is closed.
    EXPECT_EQ(QString::fromUtf8(readAll(record)),
              "1|" + QDir::toNativeSeparators(QDir::cleanPath(dm->ExportVerzeichnis)) + QDir::separator());

    // No sender at all: the system's text, and the protocol is still kept.
    QFile::remove(QDir(prog).filePath("fake-sender.sh"));
    // Clears the protocols of the first run; a file found at the end can then come from the failed
    // start alone.
    for (const QString& f : QDir(dm->LogVerzeichnis).entryList({"INTRA*"}, QDir::Files))
        QFile::remove(QDir(dm->LogVerzeichnis).filePath(f));
    prompts.texts.clear();
    onModal<TFrm_Online>([&](TFrm_Online& o) {
        QTest::keyClick(o.SB_Online, Qt::Key_Space);
        o.accept();
    });
    QTest::keyClick(w.SB_Online, Qt::Key_Space);
    EXPECT_EQ(prompts.texts.size(), 1);
    EXPECT_FALSE(QDir(dm->LogVerzeichnis).entryList({"INTRA*"}, QDir::Files).isEmpty());
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
}

TEST_P(IntrastatWindow, ExportWritesTheWorkbookOfTheActivePage)
{
    TFrm_INTRASTAT& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    ASSERT_TRUE(w.Aktivieren());
    prepareMarch(w);
    // The export follows the active page, so the page is chosen before the key. The data holds no
    // sales, and this page gives a message.
    w.PC_Intrastat->setCurrentWidget(w.TS_Verkauf);
    QTest::keyClick(w.SB_EXPORT, Qt::Key_Space);
    EXPECT_EQ(prompts.texts.last(), "keine Verkaufsdaten vorhanden !");
    w.PC_Intrastat->setCurrentWidget(w.TS_Einkauf);
    QTest::keyClick(w.SB_EXPORT, Qt::Key_Space);
    const QString file = QDir(dm->ExportVerzeichnis).filePath("ISEK_März2009.xlsx");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(readAll(file).startsWith("PK")); // a workbook is a zip archive
    EXPECT_TRUE(prompts.texts.last().startsWith("Einkaufsdaten in : "));
    EXPECT_TRUE(w.MM_Prot->toPlainText().contains("ISEK_März2009.xlsx"));
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
}

TEST_P(IntrastatWindow, PrintingTakesThePagesQueryAndTheTenantsFederalStateLists)
{
    // The tenant's own lists replace the built-in federal states.
    test::insertRow(db(), "KHBASIS", {{"KH_ART", "TM"}, {"KH_M2", "77=Testland\r\n05=NRW"}, {"KH_M3", "88=Region X"}});
    TFrm_INTRASTAT& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    ASSERT_TRUE(w.Aktivieren());
    EXPECT_EQ(w.DBC_Bundesland->count(), 2);
    // The 05 is the second entry of the list, so the selection goes by the stored key and not by
    // position.
    EXPECT_EQ(w.DBC_Bundesland->currentData().toString(), "05"); // the stored parameter
    EXPECT_EQ(w.DBC_Region->itemData(0).toString(), "88");

    prepareMarch(w);
    w.PC_Intrastat->setCurrentWidget(w.TS_PARAMTER);
    // Called directly, so the check does not depend on whether the button takes a key on this
    // page.
    w.SB_DRUCKENClick(); // nothing is printed from the parameters
    EXPECT_TRUE(printed.isEmpty());
    w.PC_Intrastat->setCurrentWidget(w.TS_Einkauf);
    QTest::keyClick(w.SB_DRUCKEN, Qt::Key_Space);
    EXPECT_EQ(printed, QStringList{"INTRA*.rtm|INTRASTAT - Einkaufsdaten"});
    w.PC_Intrastat->setCurrentWidget(w.TS_Ergebnis);
    // On the result page the inner tab decides: index 1 prints the sales, and the request reaches
    // the print hook although there are no sales rows.
    w.PC_Ergebnis->setCurrentIndex(1);
    QTest::keyClick(w.SB_DRUCKEN, Qt::Key_Space);
    EXPECT_EQ(printed.last(), "INTRA*.rtm|INTRASTAT - Verkaufsdaten");
    const QVariantMap werte = report::snapshotRecord(DMGLOBAL->Qy_Werte);
    EXPECT_EQ(werte.value("JAHR").toString(), "2009");
    EXPECT_EQ(werte.value("MONAT").toString(), "März");
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
}

// Needs neither tenant nor window: the list template is laid out from two sources in memory, added
// under the names BDEPDaten and BDEPWerte as in the print hook above.
TEST(IntrastatTemplates, MonthListLaysOutFromAMonthView)
{
    report::Report r;
    r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/INTRA_Monatsdaten.rtm"));
    report::MemoryDataSource rows({"KZ", "LAND", "ULAND", "WARENNUMMER", "BEZEICHNUNG", "GEWICHT", "GESAMTBETRAG"},
                                  {{"E", "NL", "ES", "07020000", "Tomaten", 1234.5, 1235.5}});
    report::MemoryDataSource werte({"Jahr", "Monat"}, {{"2009", "März"}});
    report::Pipeline daten(QStringLiteral("BDEPDaten")), w(QStringLiteral("BDEPWerte"));
    daten.setSource(&rows);
    w.setSource(&werte);
    r.Pipelines.add(&daten);
    r.Pipelines.add(&w);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("liste.pdf");
    report::printPdfFile(r, pdf, false);
    const QString text = test::pdfText(pdf);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext missing";
    EXPECT_TRUE(text.contains("07020000"));
    EXPECT_TRUE(text.contains("März"));
    // The list keeps the cents, 1235.5 as 1.235,50, where the cover sheet shows the rounded 1.236.
    EXPECT_TRUE(text.contains("1.235,50"));
}

// Gives the parameterised tests above their database engines; without it they would not run
// against any. The template test is a plain TEST and does not depend on it.
KH_INSTANTIATE_DB_TEST(IntrastatWindow);
