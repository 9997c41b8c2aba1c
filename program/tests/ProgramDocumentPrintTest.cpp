// Document printing in the main program, on both engines: an invoice opened
// in the sales entry and written to a PDF through its print dialog holds its
// number, customer, lines and totals, in a fresh session as well as after the
// collective-invoice window was opened and closed; the first print of a
// session finds its print form without a message.
#include "program/CodeTableWiring.h"
#include "program/CollectiveWiring.h"
#include "program/DocumentPrintWiring.h"
#include "program/DocumentWiring.h"
#include "program/MasterDataWiring.h"
#include "program/SalesEntryWiring.h"
#include "core/report/Report.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/testsupport/PdfText.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Hinweis.h"
#include "documentflow/PrinterAccess.h"
#include "documentflow/ui/TFrm_Sammelrechnung.h"
#include "documentflow/ui/TFrm_Standarddruck.h"
#include "documents/ui/TFrm_VKBeleg.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest/QTest>

using namespace kh;

namespace {

using test::pdfText;

// Fixture for both tests. It swaps the process-wide print and open hooks for harmless ones, starts
// the data modules, stores one invoice and drives the real windows from the menu actions. The
// tests must log in, start the modules and insert the invoice before they print.
class ProgramDocumentPrint : public test::ProgramWindowsTest
{
protected:
    ProgramDocumentPrint()
        : ProgramWindowsTest({VKBelegFensterKlasse, QStringLiteral("TFrm_Sammelrechnung"),
                              QStringLiteral("TFrm_SammelREEK")})
    {
    }
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        // A return inside the base SetUp leaves only that function, so a skip or fatal failure
        // there has to be checked again here.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Copies of the process-wide hooks are taken before anything is replaced, since TearDown
        // puts these copies back.
        m_printers = printerAccess();
        m_services = standarddruckServices();
        m_open = report::Report::openDocument();
        // One printer name is offered and print jobs are swallowed, so the test depends on no
        // installed printer and puts nothing on paper.
        PrinterAccess recorder;
        recorder.printers = [] { return QStringList{QStringLiteral("Laser Lager")}; };
        recorder.print = [](const report::ReportDocument&, const DruckJob&) {};
        printerAccess() = recorder;
        report::Report::openDocument() = [](const QString&) {};
    }
    void TearDown() override
    {
        // The modules go first, while the replaced hooks are still in place, and the base fixture
        // is torn down last.
        modules.reset();
        printerAccess() = m_printers;
        standarddruckServices() = m_services;
        report::Report::openDocument() = m_open;
        ProgramWindowsTest::TearDown();
    }

    // The program's modules of the sales entry, its printing and the collective invoices.
    void startPrintModules()
    {
        // This object holds the modules' lifetime: resetting it in TearDown ends them. The
        // factories are only collected by the add calls; the modules themselves come into being in
        // createDataModules.
        modules = std::make_unique<QObject>();
        QHash<QString, std::function<QObject*(QObject*)>> factories;
        addMasterDataModules(factories);
        addQueryModules(factories);
        addDocumentModules(factories);
        addDocumentPrintModules(factories);
        addCollectiveModules(factories);
        createDataModules(modules.get(), dataModuleSlots(factories));
    }

    // Stores the one invoice both tests print and lays out the folders printing needs. The figures
    // agree with each other: 493.8 at 2.5 gives 1234.5 net, and 7 percent on top gives 1320.915,
    // rounded to 1320.92 gross.
    void insertInvoice()
    {
        test::createViews(db(), {QStringLiteral("AABELEG"), QStringLiteral("OPLISTE")});
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_STRASSE, KD_PLZ, KD_ORT) "
                                 "VALUES (10001, 'Obsthof Sonnenhang', 'Am Hang 3', '88045', 'Friedrichshafen')"));
        db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ) VALUES (1, 7)"));
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, "
                                 "BE_STRASSE, BE_PLZ, BE_ORT, BE_DATUM, BE_LIEFDAT, BE_NETTO1, BE_STSATZ1, "
                                 "BE_NETTO, BE_BRUTTO) VALUES ('V', 'R', 4712, 10001, 'Obsthof Sonnenhang', "
                                 "'Am Hang 3', '88045', 'Friedrichshafen', ?, ?, 1234.5, 7, 1234.5, 1320.92)"),
                  {QDate(2026, 3, 2), QDate(2026, 3, 2)});
        // The line belongs to the header through the same three values, V, R and 4712. The umlaut
        // in the article text also puts non-ASCII characters through the database and the PDF.
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                 "BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_KART_ANZAHL, BP_MENGE, BP_EINZELPREIS, BP_NETTO, "
                                 "BP_SS, BP_STSATZ, BP_ADRESSNR) VALUES ('V', 'R', 4712, 1, 'A', 'A1', 'Äpfel Elstar', "
                                 "10, 493.8, 2.5, 1234.5, 1, 7, 10001)"));
        const QDir reports(dm->ReportVerzeichnis);
        QDir().mkpath(reports.path());
        // The print forms are copied from the source tree into the session's report folder, so a
        // test can delete one without touching the original. QFile::copy does not overwrite a form
        // that is already there.
        for (const QString& t : QDir(QStringLiteral(KH_SOURCE_DIR "/data/reports")).entryList({QStringLiteral("*.rtm")}))
            QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + t, reports.filePath(t));
        QDir().mkpath(dm->ExportVerzeichnis);
    }

    void openCollectiveWindowAndClose(TFRM_MENUE& menu)
    {
        bool shown = false;
        // The reminder to back up the data first, shown on the window's activation.
        test::whenShown<TFrm_Hinweis>([](TFrm_Hinweis& notice) { notice.OKButton->click(); });
        // Both steps are registered before the action is triggered, because the flag is checked as
        // soon as trigger returns.
        test::whenShown<TFrm_Sammelrechnung>([&](TFrm_Sammelrechnung& w) {
            // Offscreen, the activation may come after this step; it runs once.
            w.FormActivate();
            shown = true;
            w.close();
        });
        menu.ActionList1.value(QStringLiteral("SammelrechnungVK"))->trigger();
        ASSERT_TRUE(shown);
    }

    // F11, the number typed, "Drucken", "In PDF-File"; answers the PDF's text.
    QString printInvoiceToPdf(TFRM_MENUE& menu)
    {
        const QString pdf = QDir(dm->ExportVerzeichnis).filePath(QStringLiteral("VR_4712.pdf"));
        // Each run writes to the same path. Without the removal, a print that failed could pass on
        // the PDF of an earlier run.
        QFile::remove(pdf);
        bool printed = false;
        // The steps are nested: this one runs when the sales entry appears, and registers the step
        // for the print dialog before the click that opens it.
        test::whenShown<TFrm_VKBeleg>([&](TFrm_VKBeleg& form) {
            form.FormActivate();
            QTest::keyClicks(form.Ed_Nummer, QStringLiteral("4712"));
            // Return completes the entry of the typed number, so the print button is pressed with
            // invoice 4712 chosen.
            QTest::keyClick(form.Ed_Nummer, Qt::Key_Return);
            test::whenShown<TFrm_Standarddruck>([&](TFrm_Standarddruck& d) {
                d.BB_PDF->click();
                printed = true;
                d.close();
            });
            form.Bt_Drucken->click();
            form.close();
        });
        menu.ActionList1.value(QStringLiteral("RechnungVK"))->trigger();
        // This proves only that the print dialog appeared and its PDF button was clicked; whether
        // the file is right is left to the caller, who gets its text.
        EXPECT_TRUE(printed) << prompts.texts.join(u'\n').toStdString() << errors.join(u'\n').toStdString();
        return pdfText(pdf);
    }

private:
    PrinterAccess m_printers;
    StandarddruckServices m_services;
    std::function<void(const QString&)> m_open;
};

} // namespace

TEST_P(ProgramDocumentPrint, AnInvoicePdfIsWholeWhetherOrNotTheCollectiveWindowWasOpenedBefore)
{
    registerSalesEntryWindows(*dm);
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    startPrintModules();
    insertInvoice();
    // The desktop's PDF viewer, there or not.
    bool viewer = false;
    QStringList opened;
    // The return value tells the program whether a viewer took the file. The lambda reads the
    // local flag by reference, so each step can change the answer without setting the hook again.
    standarddruckServices().pdfOeffnen = [&](const QString& file) {
        if (viewer)
            opened << file;
        return viewer;
    };
    const QString pdf = QDir(dm->ExportVerzeichnis).filePath(QStringLiteral("VR_4712.pdf"));

    // The first print of the session, one after the collective window, one more.
    struct Step { bool collectiveFirst; bool viewer; };
    // The third step repeats the print without opening the collective window again, so an effect
    // that outlasts the second step would show up here.
    for (const Step step : {Step{false, false}, Step{true, true}, Step{false, true}}) {
        SCOPED_TRACE(step.collectiveFirst ? "after the collective window" : "without it");
        viewer = step.viewer;
        opened.clear();
        // Prompts are cleared per step, before the collective window opens, so its messages count
        // towards the step. Errors are not cleared and are checked once after all three.
        prompts.texts.clear();
        if (step.collectiveFirst)
            openCollectiveWindowAndClose(menu);
        const QString text = printInvoiceToPdf(menu);
        EXPECT_TRUE(text.contains(QStringLiteral("4712"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Obsthof Sonnenhang"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Äpfel Elstar"))) << text.toStdString();
        // The gross total is expected in German notation, so the stored 1320.92 must read
        // 1.320,92.
        EXPECT_TRUE(text.contains(QStringLiteral("1.320,92"))) << text.toStdString();
        // No viewer: the clerk is told where the file is.
        EXPECT_EQ(prompts.texts.contains(pdfAblageHinweis(pdf)), !step.viewer) << prompts.texts.join(u'\n').toStdString();
        // With a viewer the file must be handed over exactly once and under the expected path;
        // without one the list stays empty.
        EXPECT_EQ(opened, step.viewer ? QStringList{pdf} : QStringList{});
        EXPECT_FALSE(prompts.texts.join(u'\n').contains(QStringLiteral("Formular konnte nicht geladen werden")))
            << prompts.texts.join(u'\n').toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramDocumentPrint, AMissingFormIsReportedOnce)
{
    registerSalesEntryWindows(*dm);
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    startPrintModules();
    insertInvoice();
    // This has to follow insertInvoice, which copies the forms. The assertion also shows that the
    // form was there to be removed.
    ASSERT_TRUE(QFile::remove(QDir(dm->ReportVerzeichnis).filePath(QStringLiteral("VKRechnung.rtm"))));
    standarddruckServices().pdfOeffnen = [](const QString&) { return true; };

    printInvoiceToPdf(menu);
    // The count compares whole entries, so the message must match exactly, and a second showing
    // would fail the test as well as none.
    EXPECT_EQ(prompts.texts.count(QStringLiteral("Formular konnte nicht geladen werden - siehe Basisdaten !")), 1)
        << prompts.texts.join(u'\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramDocumentPrint);
