// The batch and list windows in the main program on both engines, opened
// through the menu as the program wires them: batch printing of invoices with
// copies and the PDF archive, the open-item list, payment media, lot
// management with its archive and the QS trace, each list printed to PDF
// through the print dialog and read back with pdftotext.
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/RechnerEdit.h"

#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/report/Report.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/DBGrid.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/TFrm_SQL.h"
#include "core/ui/UiServices.h"
#include "documentflow/PrinterAccess.h"
#include "documentflow/TDMOP.h"
#include "documentflow/ui/TFrm_Archiv.h"
#include "documentflow/ui/TFrm_Belegdruck.h"
#include "documentflow/ui/TFrm_ZTDruck.h"
#include "documents/TDMBELEG.h"
#include "documentflow/ui/TFrm_ZTraeger.h"
#include "masterdata/TDMQUERY.h"
#include "stock/TDMPOS.h"
#include "stock/ui/TFrm_OPListen.h"
#include "stock/ui/TFrm_Positionsverwaltung.h"
#include "stock/ui/TFrm_QSManagement.h"

#include <QAction>
#include <QLabel>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Returns the PDF's text through the external pdftotext, with "-" sending it to standard output.
// The result is empty when the tool can't be started or needs more than 30 seconds; the exit code
// isn't looked at. An empty text then makes the callers' content checks fail, with the text in the
// message.
QString pdfText(const QString& file)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!tool.waitForFinished(30000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Fixture for the windows that print. SetUp puts its own functions in place of the process-wide
// document opener and printer access, and TearDown puts the saved ones back. Paper output
// therefore ends up in jobs, while PDFs are really written to disk and read back with pdfText.
class ProgramBatchListWindows : public test::ProgramWindowsTest
{
protected:
    ProgramBatchListWindows() : ProgramWindowsTest({}) {}
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here. Going on would use a database and data module that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startLoggedIn());
        // The lists under test read from these views, which have to exist before a window opens
        // its query.
        kh::test::createViews(db(), {QStringLiteral("OPLISTE"), QStringLiteral("OPLISTEKD"), QStringLiteral("OPLISTELI"),
                                     QStringLiteral("ZTDRUCK"), QStringLiteral("GETQSSUM")});
        // The shipped templates in the tenant's REPORTS directory.
        ASSERT_TRUE(QDir().mkpath(dm->ReportVerzeichnis));
        ASSERT_TRUE(QDir().mkpath(dm->ArchivVerzeichnis));
        ASSERT_TRUE(QDir().mkpath(dm->ExportVerzeichnis));
        const QDir shipped(QStringLiteral(KH_SOURCE_DIR "/data/reports"));
        // QFile::copy doesn't overwrite: a template already in the directory stays as it is and
        // the call just returns false.
        for (const QString& f : shipped.entryList({QStringLiteral("*.rtm")}, QDir::Files))
            QFile::copy(shipped.filePath(f), QDir(dm->ReportVerzeichnis).filePath(f));
        db().exec(QStringLiteral("INSERT INTO PARAMETER (PA_FIRMENNAME1) VALUES ('Obsthof Lindenhain')"));
        // Saved before being replaced. A non-empty m_open or m_printers.print also tells TearDown
        // that SetUp came this far.
        m_open = report::Report::openDocument();
        // Does nothing, so a finished PDF starts no viewer on the test machine.
        report::Report::openDocument() = [](const QString&) {};
        m_printers = printerAccess();
        // One fixed printer name makes the windows independent of the printers installed on the
        // machine.
        printerAccess().printers = [] { return QStringList{QStringLiteral("Laser Büro")}; };
        // Records the job instead of printing and insists on at least one page. It holds this, so
        // it must not outlive the fixture; TearDown takes it out again.
        printerAccess().print = [this](const report::ReportDocument& doc, const DruckJob& job) {
            EXPECT_FALSE(doc.pages.isEmpty());
            jobs << job;
        };
    }
    // Runs even after a skipped or failed SetUp, because googletest calls TearDown in either case.
    void TearDown() override
    {
        // After an early return from SetUp both saved functions are empty. Writing them back then
        // would leave the process without a document opener and printer access for the tests that
        // follow.
        if (m_open || m_printers.print) {
            report::Report::openDocument() = m_open;
            printerAccess() = m_printers;
        }
        ProgramWindowsTest::TearDown();
    }
    // Starts the print dialog by press, writes the chosen template's PDF and
    // returns its text.
    QString printToPdf(const std::function<void()>& press, const QString& templ)
    {
        // Filled from inside the dialog's callback while press() is still running, and therefore
        // complete only once press() has returned.
        QString text;
        bool dialog = false;
        // The callback is armed before press(), since a modal dialog keeps press() from returning
        // until it is closed. Arming it afterwards would be too late.
        QPointer<QTimer> t = test::whenShown<TFrm_Drucken>([&](TFrm_Drucken& d) {
            dialog = true;
            // The dialog lists its templates when it becomes active.
            for (int i = 0; i < 200 && d.LB_Formulare->count() == 0; ++i)
                QTest::qWait(10);
            // MatchFixedString compares the whole entry but ignores case, so exactly one entry
            // must carry the template's name. The wait before it ends after about two seconds (200
            // times 10 ms); a list still empty then fails here.
            const QList<QListWidgetItem*> items = d.LB_Formulare->findItems(templ, Qt::MatchFixedString);
            EXPECT_EQ(items.size(), 1) << templ.toStdString();
            // A plain if instead of an ASSERT: an ASSERT would leave the callback before
            // d.close(), and the open dialog would keep the test hanging.
            if (items.size() == 1) {
                d.LB_Formulare->setCurrentItem(items.first());
                items.first()->setSelected(true);
                d.BB_PDF->click();
                // AusgabeName has no extension. The file is read right after the click, which
                // relies on the PDF being written before click() returns.
                text = pdfText(d.AusgabeName + QStringLiteral(".pdf"));
            }
            // Reached with and without a matching template, so that press() can return.
            d.close();
        });
        press();
        // If no dialog appeared, the timer is still waiting and would act on a later one with
        // references to locals that are gone. If it has already been deleted, the QPointer is null
        // and the delete does nothing.
        delete t.data();
        EXPECT_TRUE(dialog) << templ.toStdString();
        return text;
    }
    // Line breaks become single blanks too, so a phrase may run over two lines of the PDF. The
    // searched text itself must use single blanks, and is taken as UTF-8 for its umlauts.
    static bool contains(const QString& text, const char* what)
    {
        // pdftotext may widen the blanks of a line.
        return QString(text).simplified().contains(QString::fromUtf8(what));
    }
    // One entry for each copy, not for each document, in the order of printing: two invoices with
    // three copies give six entries.
    QList<DruckJob> jobs;

private:
    std::function<void(const QString&)> m_open;
    PrinterAccess m_printers;
};

// Marks two of three invoices, prints three copies of each, then archives the same marked rows as
// PDF. The middle invoice, 4712, stays unmarked and shows that nothing else is touched.
TEST_P(ProgramBatchListWindows, BatchPrintingMarkedInvoicesWithCopiesAndTheArchive)
{
    const QDate heute = QDate::currentDate();
    for (int n : {4711, 4712, 4713})
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, "
                                 "BE_DATUM, BE_BRUTTO, BE_AUSGEDRUCKT, BE_DRUCKZAHL) "
                                 "VALUES ('V', 'R', ?, 10001, 'Gemüse Meier', ?, 1234.5, ?, 0)"),
                  {n, heute, false});
    // Reads the print counter from the table itself, not from the window's dataset, so it sees
    // only what was really stored.
    const auto count = [&](int n) {
        return db().selectValue(QStringLiteral("SELECT BE_DRUCKZAHL FROM BELEG WHERE BE_NUMMER = ?"), {n}).toInt();
    };
    // All options off. The string is indexed from 0, so option n is character n - 1 and option 52
    // is vkOptionen[51].
    dm->Parameter.vkOptionen = QString(80, u'0');
    inWindow<TFrm_Belegdruck>("Belegdruck", [&](TFrm_Belegdruck& w) {
        // Every kind offers a template of its own mask.
        for (int k = 0; k < w.CB_Belegarten->count(); ++k) {
            w.CB_Belegarten->setCurrentIndex(k);
            EXPECT_GE(w.LB_Formulare->count(), 1) << w.CB_Belegarten->itemText(k).toStdString();
            EXPECT_EQ(w.CB_PfandExtra->isEnabled(), k >= 4) << k;
        }
        // Entry 7 is the kind that lists the rows inserted above, those with 'V' and 'R'.
        w.CB_Belegarten->setCurrentIndex(7);
        w.SB_Aktualisieren->click();
        ASSERT_EQ(w.GridBelege->model()->rowCount(), 3) << errors.join(u'\n').toStdString();
        // Marked the third, then the first: printed in that order.
        w.GridBelege->selectionModel()->select(w.GridBelege->model()->index(2, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.GridBelege->selectionModel()->select(w.GridBelege->model()->index(0, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Markiert() keeps the order of marking, not that of the rows: row 2 was marked first, so
        // 4713 comes before 4711.
        ASSERT_EQ(w.Markiert().size(), 2);
        EXPECT_EQ(w.Markiert()[0].nummer, 4713);
        // Takes VKRechnung.rtm if the list offers it, otherwise the first template, so that a
        // template is chosen in either case.
        w.LB_Formulare->setCurrentRow(w.LB_Formulare->findItems(QStringLiteral("VKRechnung.rtm"), Qt::MatchFixedString)
                                          .isEmpty()
                                          ? 0
                                          : w.LB_Formulare->row(w.LB_Formulare->findItems(QStringLiteral("VKRechnung.rtm"),
                                                                                          Qt::MatchFixedString)
                                                                    .first()));
        // The number counts the original: 3 gives one print without a suffix, then " 1.Kopie" and
        // " 2.Kopie".
        w.SE_Kopien->setValue(3);
        w.SB_Drucken->click();
        // Without option 52 no archive.
        w.SB_PDF->click();
        // Changed while the window is open: the second click has to read the option afresh. The
        // first click must only have left the message checked below.
        dm->Parameter.vkOptionen[51] = u'1';
        w.SB_PDF->click();
        // Ordered by a column title: by address there is an index, by name none.
        w.SortierenNach(4);
        EXPECT_TRUE(DMBELEG->TB_Beleg.indexFieldNames().startsWith(QStringLiteral("BE_ADRESSNR")));
        // Column 8 is the name. With no index for it the window answers with a message, which is
        // checked after it has closed.
        w.SortierenNach(8);
    });
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("BE_NAME1 nicht vorhanden !")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // 2 invoices times 3 copies. Writing the archive PDFs adds no printer job.
    ASSERT_EQ(jobs.size(), 6);
    EXPECT_EQ(jobs[0].documentName, QString());
    EXPECT_EQ(jobs[1].documentName, QStringLiteral(" 1.Kopie"));
    EXPECT_EQ(jobs[2].documentName, QStringLiteral(" 2.Kopie"));
    // The counter goes up by one for a print run, whatever the number of copies, and archiving as
    // PDF doesn't raise it: three copies plus the PDF still give 1.
    EXPECT_EQ(count(4711), 1);
    EXPECT_EQ(count(4712), 0);
    EXPECT_EQ(count(4713), 1);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Mit Druck beginnen ?")));
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Parameter für den PDF-Export nicht gesetzt")));
    // The archive name is made of BE_KENNZEICHEN, BE_BELEGART and the number: 'V', 'R' and 4713
    // give VR_4713.pdf.
    const QString archived = QDir(dm->ArchivVerzeichnis).filePath(QStringLiteral("VR_4713.pdf"));
    ASSERT_TRUE(QFile::exists(archived));
    EXPECT_TRUE(QFile::exists(QDir(dm->ArchivVerzeichnis).filePath(QStringLiteral("VR_4711.pdf"))));
    const QString text = pdfText(archived);
    EXPECT_TRUE(contains(text, "4713")) << text.toStdString();
    EXPECT_TRUE(contains(text, "1.234,50")) << text.toStdString();
}

// Goes through the filters of the open-item list first, then prints with no payment kind checked,
// so that the PDF has to show both invoices and their sum.
TEST_P(ProgramBatchListWindows, OpenItemsByDueDatePrintedThroughTheDialog)
{
    // The kind with the index 'X' is no number and must be left out of the window's list, which
    // leaves two of the three.
    db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1) VALUES ('ZA', '1', 'Bar'), ('ZA', 'X', 'kaputt'), "
                             "('ZA', '3', 'Überweisung')"));
    // Both invoices are due on 2025-03-10 and fully open, but differ in payment kind: 1 with
    // 1234.50 and 3 with 99.00.
    for (const auto& [nr, za, brutto] : {std::tuple{1, 1, 1234.5}, std::tuple{2, 3, 99.0}})
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_ORT, "
                                 "BE_DATUM, BE_FALLDAT, BE_ZAHLART, BE_BRUTTO, BE_ZAHLBETRAG, BE_OP, BE_ZAHLUNG) "
                                 "VALUES ('V', 'R', ?, 10001, 'Gemüse Meier', 'Leer', '2025-03-01', '2025-03-10', ?, ?, 0, ?, ?)"),
                  {nr, za, brutto, brutto, false});
    QString text;
    inWindow<TFrm_OPListen>("OPListe", [&](TFrm_OPListen& w) {
        w.FormActivate();   // back from a dialog: no second set of kinds
        ASSERT_EQ(w.CLB_Zahlarten->count(), 2);
        w.CLB_Zahlarten->item(1)->setCheckState(Qt::Checked);
        // 31 February has the right form but is no date. The query must stay closed and a message
        // appear, instead of a list for some other day.
        w.E_Faellig->setText(QStringLiteral("31.02.2025"));
        w.SB_Daten->click();
        EXPECT_FALSE(DMQUERY->Qy_OPListe.Active());
        w.E_Faellig->setText(QStringLiteral("15.03.2025"));
        // Empty address bounds don't shut anything out: the invoices of address 10001 are still
        // found below.
        w.E_VonAdresse->clear();
        w.E_BisAdresse->clear();
        w.SB_Daten->click();
        EXPECT_EQ(w.Grid->model()->rowCount(), 1);
        // No kind checked means no restriction by kind, not an empty list: the count goes from 1
        // to 2.
        w.CLB_Zahlarten->item(1)->setCheckState(Qt::Unchecked);
        w.SB_Daten->click();
        EXPECT_EQ(w.Grid->model()->rowCount(), 2);
        text = printToPdf([&] { w.SB_Drucken->click(); }, QStringLiteral("OP_Faelligkeiten.rtm"));
        // Changing from receivables to payables closes the query, so rows of the one side can't
        // stand under the heading of the other.
        w.RB_Verbindlichkeiten->click();
        EXPECT_FALSE(DMQUERY->Qy_OPListe.Active());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("ungültiges Datum")));
    // The sum covers both rows, 1.234,50 + 99,00 = 1.333,50, and the due date is the one typed
    // into the window.
    for (const char* what : {"Forderungen", "fällig bis 15.03.2025", "Fälligkeitsdatum", "Gemüse Meier", "1.234,50",
                             "1.333,50", "2 Belege"})
        EXPECT_TRUE(contains(text, what)) << what << "\n" << text.toStdString();
}

// Everything done to the payment rows here lives in the in-memory dataset. The sum of ZAHLUNGEN
// and the supplier's account number are compared at the end to show that the tables stayed as they
// were.
TEST_P(ProgramBatchListWindows, PaymentMediaPrintOnlyTheMarkedRowsAndChangeNothing)
{
    db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_KTO, LI_BLZ, LI_INST) VALUES "
                             "(70001, 'Obsthof Süd', '12345', '60050101', 'Landesbank'), (50, 'Kleinlieferant', '1', '2', 'Bank')"));
    db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1, KH_A2, KH_A3) VALUES "
                             "('HB', '1', '998877', '70050000', 'Hausbank Mitte')"));
    const QDate heute = QDate::currentDate();
    int lfd = 1;
    // The comma after exec's closing parenthesis raises lfd once the row is written, so the rows
    // get the numbers 1 to 3 and the documents 901 to 903.
    for (const auto& [adr, betrag] : {std::pair{70001, 1500.25}, std::pair{70001, 80.0}, std::pair{50, 10.0}})
        db().exec(QStringLiteral("INSERT INTO ZAHLUNGEN (ZA_LFDNR, ZA_ART, ZA_ADRESSNR, ZA_ZAHLNR, ZA_HBANKNR, ZA_BELEG, "
                                 "ZA_BELEGDATUM, ZA_DATUM, ZA_FALLDAT, ZA_ZAHLBETRAG, ZA_TEXT) "
                                 "VALUES (?, 'L', ?, 1, 1, ?, ?, ?, ?, ?, 'Rechnung')"),
                  {lfd, adr, 900 + lfd, heute.addDays(-2), heute, heute.addDays(5), betrag}), ++lfd;
    // 1500.25 + 80.00 + 10.00, taken as text before the window opens, for comparison with the same
    // query at the end.
    const QString before = db().selectValue(QStringLiteral("SELECT SUM(ZA_ZAHLBETRAG) FROM ZAHLUNGEN")).toString();
    QString text;
    inWindow<TFrm_ZTDruck>("Zahlungstraegerdruck", [&](TFrm_ZTDruck& w) {
        // A reference to the dataset the window itself works on: edits made here are what it
        // prints, and rows it adds show up here.
        kh::db::DataSet& rows = DMOP->MD_ZAHLUNGEN;
        // The first list is that of the edits: suppliers 70000 to 99999.
        ASSERT_EQ(rows.RecordCount(), 2) << errors.join(u'\n').toStdString();
        // The first row is the payment of 1500.25. It alone is marked through KZ, and its changed
        // account number must reach the print without reaching LIEFER.
        rows.First();
        rows.Edit();
        rows.FieldByName(QStringLiteral("KZ")).setValue(true);
        rows.FieldByName(QStringLiteral("LI_KTO")).setValue(QStringLiteral("54321"));
        rows.Post();
        QMenu* m = w.SB_Drucken->menu();
        text = printToPdf([&] { m->actions().at(1)->trigger(); }, QStringLiteral("ZTD_Zahlungstraeger.rtm"));
        // Only the marked row is printed, but afterwards no filter may remain and both rows must
        // be there again.
        EXPECT_FALSE(rows.Filtered());
        EXPECT_EQ(rows.RecordCount(), 2);

        // A free row: marked for printing, the house bank picked into it alone.
        QPointer<QTimer> t = test::whenShown<TFrm_ZTraeger>([&](TFrm_ZTraeger& d) {
            // Return moves the focus on to the next field, Shift+Return back to the one before.
            d.E_Name->setFocus();
            test::typeText(d.E_Name, QStringLiteral("Freie Zahlung"));
            QTest::keyClick(d.E_Name, Qt::Key_Return);
            EXPECT_EQ(d.focusWidget(), d.E_Kto);   // the window need not be active on a busy test machine
            QTest::keyClick(d.E_Kto, Qt::Key_Return, Qt::ShiftModifier);
            EXPECT_EQ(d.focusWidget(), d.E_Name);
            // The amount takes only an amount's characters and shows as one once shown again.
            test::typeText(d.E_Betrag, QStringLiteral("12x34,5"));
            EXPECT_EQ(d.E_Betrag->text(), QStringLiteral("1234,5"));
            // F3 opens the calculator, whose result replaces the amount.
            QString gerechnet;
            // Stands in for the calculator: it notes the text the field holds when F3 is pressed
            // and returns a fixed result.
            d.E_Betrag->rechner = [&](kh::RechnerEdit& e) {
                gerechnet = e.text();
                return kh::Currency::parse(QStringLiteral("1234.5"));
            };
            QTest::keyClick(d.E_Betrag, Qt::Key_F3);
            EXPECT_EQ(gerechnet, QStringLiteral("1234,5"));
            // While the field has the focus the amount shows two decimals but no thousands
            // separator.
            EXPECT_EQ(d.E_Betrag->text(), QStringLiteral("1234,50"));
            d.GridHausbank->setCurrentIndex(d.GridHausbank->model()->index(0, 0));
            d.HausbankUebernehmen();
            // The separator appears only once the focus has left the field. On a machine where it
            // hasn't moved, the check is left out instead of failing.
            if (!d.E_Betrag->hasFocus()) {
                EXPECT_EQ(d.E_Betrag->text(), QStringLiteral("1.234,50"));
            }
            d.BB_OK->click();
        });
        w.SB_Neu->click();
        delete t.data();
        // Two listed rows plus the free one. An ASSERT, because the checks after it read the
        // located row.
        ASSERT_EQ(rows.RecordCount(), 3);
        ASSERT_TRUE(rows.Locate(QStringLiteral("LI_NAME1"), QStringLiteral("Freie Zahlung")));
        EXPECT_TRUE(rows.FieldByName(QStringLiteral("KZ")).asBoolean());
        EXPECT_EQ(rows.FieldByName(QStringLiteral("PA_INST")).asString().trimmed(), QStringLiteral("Hausbank Mitte"));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).asCurrency(), kh::Currency::fromDouble(1234.5));
        // Back on the first row: adding the free payment must not have undone the account number
        // edited earlier.
        rows.First();
        EXPECT_EQ(rows.FieldByName(QStringLiteral("LI_KTO")).asString().trimmed(), QStringLiteral("54321"));
        // A fresh list drops it.
        w.SB_Daten->click();
        EXPECT_EQ(rows.RecordCount(), 2);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    for (const char* what : {"Zahlungsträger", "Obsthof Süd", "54321", "1.500,25", "Hausbank Mitte", "1 Zahlungen"})
        EXPECT_TRUE(contains(text, what)) << what << "\n" << text.toStdString();
    // The second payment of the same supplier wasn't marked, so its amount must not turn up in the
    // print.
    EXPECT_FALSE(contains(text, "80,00")) << text.toStdString();
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT SUM(ZA_ZAHLBETRAG) FROM ZAHLUNGEN")).toString(), before);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT LI_KTO FROM LIEFER WHERE LI_NUMMER = 70001")).toString().trimmed(),
              QStringLiteral("12345"));
}

// Lot 800001 is settled and 800002 is not. The filter therefore leaves one lot for the archive,
// while the list printed after lifting it has both.
TEST_P(ProgramBatchListWindows, LotManagementMarksArchivesAndPrints)
{
    for (const auto& [nr, erl] : {std::pair{800001, true}, std::pair{800002, false}})
        db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_TEXT, PA_LIEFER, PA_EKDATUM, PA_ERLEDIGT, "
                                 "PA_EKMENGE, PA_VKMENGE, PA_EKWERT, PA_VKWERT, PA_BESTAND) "
                                 "VALUES (?, 'A1', 'Elstar', 70001, '2025-03-01', ?, 100, 100, 1234.5, 1500, 0)"),
                  {nr, erl});
    // Declared before the query that uses it, so the query is destroyed first and the connection
    // after it.
    auto other = openSecondConnection();
    kh::db::Query held(*other, QStringLiteral("SELECT * FROM PARTIE WHERE PA_NUMMER = 800002"));
    held.setRequestLive(true);
    held.Open();
    // Putting the row into edit mode on the second connection holds lot 800002 until Cancel(),
    // which makes the window's marking fail.
    held.Edit();
    QString text;
    inWindow<TFrm_Positionsverwaltung>("Positionsabrechnung", [&](TFrm_Positionsverwaltung& w) {
        ASSERT_EQ(w.GridPartie->model()->rowCount(), 2) << errors.join(u'\n').toStdString();
        // Held elsewhere: none marked.
        w.SB_Kennzeichnen->click();
        // One error for the whole attempt. The count of settled lots at the end is still 1, so
        // nothing was marked halfway.
        EXPECT_EQ(errors.size(), 1);
        held.Cancel();
        // Only the settled lots, archived twice.
        w.RG_Filter[1]->click();
        EXPECT_TRUE(w.SB_Archivieren->isEnabled());
        w.SB_Filter->click();
        EXPECT_EQ(w.SB_Filter->text(), QStringLiteral("Filter aufheben"));
        EXPECT_EQ(w.GridPartie->model()->rowCount(), 1);
        // The second run meets the file of the first. It must not replace it but write
        // PA_800001_1.pdf beside PA_800001.pdf.
        for (int run = 0; run < 2; ++run) {
            // Armed anew in each run, since the callback serves one dialog and the click on
            // SB_Archivieren returns only when that dialog is closed.
            QPointer<QTimer> t = test::whenShown<TFrm_Archiv>([&](TFrm_Archiv& a) {
                EXPECT_TRUE(a.M_Protokoll->toPlainText().contains(QStringLiteral("Anzahl Partien : 1")));
                a.SB_Start->click();   // no template chosen
                a.LB_Reports->setCurrentRow(0);
                a.SB_Start->click();
                EXPECT_TRUE(a.M_Protokoll->toPlainText().contains(QStringLiteral("800001 exportiert")));
                a.close();
            });
            w.SB_Archivieren->click();
            delete t.data();
        }
        // The same button lifts the filter again, so the following print covers both lots.
        w.SB_Filter->click();
        text = printToPdf([&] { w.SB_Drucken->menu()->actions().at(0)->trigger(); },
                          QStringLiteral("POS_Partieabrechnung.rtm"));
    });
    // value(0) gives an empty string when there is no error, where errors[0] would be out of
    // range; the check then fails with its message.
    EXPECT_TRUE(errors.value(0).startsWith(QStringLiteral("POS-(28) "))) << errors.join(u'\n').toStdString();
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM PARTIE WHERE PA_ERLEDIGT = TRUE")).toInt(), 1);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Formular auswählen !")));
    // Compares the whole directory listing, so a surplus file fails the test as well as a missing
    // one.
    EXPECT_EQ(QDir(dm->ArchivVerzeichnis).entryList(QDir::Files, QDir::Name),
              (QStringList{"PA_800001.pdf", "PA_800001_1.pdf"}));
    for (const char* what : {"Partieabrechnung", "800001", "800002", "1.234,50", "2 Partien"})
        EXPECT_TRUE(contains(text, what)) << what << "\n" << text.toStdString();
}

// Prints the same two marked invoices twice, first with the print dialog and then without it,
// after walking the list from the search field.
TEST_P(ProgramBatchListWindows, BatchPrintingWithThePrintDialogAndTheSearchFieldKeys)
{
    const QDate heute = QDate::currentDate();
    for (int n : {4711, 4712, 4713})
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, "
                                 "BE_DATUM, BE_BRUTTO, BE_AUSGEDRUCKT, BE_DRUCKZAHL) "
                                 "VALUES ('V', 'R', ?, 10001, 'Gemüse Meier', ?, 99.5, ?, 0)"),
                  {n, heute, false});
    const auto count = [&](int n) {
        return db().selectValue(QStringLiteral("SELECT BE_DRUCKZAHL FROM BELEG WHERE BE_NUMMER = ?"), {n}).toInt();
    };
    // The first dialog is cancelled, the second picks another printer.
    QStringList dialogs;
    // Its list of printers also counts the calls: the first returns false, which cancels that
    // invoice, and later ones change the job's printer. It refers to locals of this test; TearDown
    // replaces the whole printer access again.
    printerAccess().printDialog = [&](DruckJob& job) {
        dialogs << job.printer;
        if (dialogs.size() == 1)
            return false;
        job.printer = QStringLiteral("Etiketten");
        return true;
    };
    dm->Parameter.vkOptionen = QString(80, u'0');
    inWindow<TFrm_Belegdruck>("Belegdruck", [&](TFrm_Belegdruck& w) {
        w.CB_Belegarten->setCurrentIndex(7);
        w.SB_Aktualisieren->click();
        ASSERT_EQ(w.GridBelege->model()->rowCount(), 3) << errors.join(u'\n').toStdString();
        kh::db::DataSet& be = DMBELEG->TB_Beleg;
        // The steps build on one another, each starting where the last one ended: last row, first
        // row, then down, down and up to 4712.
        const struct { Qt::Key key; int nummer; } keys[] = {
            {Qt::Key_PageDown, 4713}, {Qt::Key_PageUp, 4711}, {Qt::Key_Down, 4712}, {Qt::Key_Down, 4713}, {Qt::Key_Up, 4712}};
        for (const auto& k : keys) {
            // The key goes to the search field, not the grid, and must still move the dataset's
            // current row.
            QTest::keyClick(w.E_Suchen, k.key);
            EXPECT_EQ(be.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), k.nummer) << k.key;
        }
        // Row 2 before row 0, so 4713 is the first to be printed and the one whose dialog is
        // cancelled.
        for (int row : {2, 0})
            w.GridBelege->selectionModel()->select(w.GridBelege->model()->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.LB_Formulare->setCurrentRow(0);
        w.SE_Kopien->setValue(2);
        w.CB_Druckdialog->setChecked(true);
        w.SB_Drucken->click();
        // One dialog for each invoice, not for each copy: two invoices with two copies ask twice.
        EXPECT_EQ(dialogs.size(), 2);
        // Without the box no dialog, the chosen printer as it is.
        w.CB_Druckdialog->setChecked(false);
        w.SB_Drucken->click();
        EXPECT_EQ(dialogs.size(), 2);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The first run gives 2 jobs, as only 4711 gets through; the second gives 2 invoices times 2
    // copies = 4.
    ASSERT_EQ(jobs.size(), 6);
    // 4713 (marked first) was cancelled: 4711's two copies on the printer of its dialog.
    for (int i : {0, 1})
        EXPECT_EQ(jobs[i].printer, QStringLiteral("Etiketten"));
    EXPECT_EQ(jobs[1].documentName, QStringLiteral(" 1.Kopie"));
    // The printer picked in the dialog holds for that invoice only and must not carry over to the
    // next run.
    for (int i : {2, 3, 4, 5})
        EXPECT_NE(jobs[i].printer, QStringLiteral("Etiketten"));
    // A cancelled print doesn't count: 4713 was printed in the second run only, 4711 in both.
    EXPECT_EQ(count(4713), 1);
    EXPECT_EQ(count(4711), 2);
    EXPECT_EQ(count(4712), 0);
}

// Moves through purchase lines and lots by way of the datasets and checks that the window's labels
// follow, then opens the archive dialog for its help key.
TEST_P(ProgramBatchListWindows, LotLabelsFollowThePurchaseLineAndTheArchiveHasItsHelp)
{
    for (int nr : {800001, 800002})
        db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_TEXT, PA_LIEFER, PA_EKDATUM, PA_ERLEDIGT) "
                                 "VALUES (?, 'A1', 'Elstar', 70001, '2025-03-01', ?)"),
                  {nr, false});
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM) "
                             "VALUES ('E', 'L', 501, 70001, 'Obsthof Süd', '2025-03-01')"));
    const struct { int pos; const char* haupt; const char* text; } lines[] = {
        {1, "HA100", "Elstar 70+"}, {2, "HA200", "Boskoop lose"}};
    // Both lines belong to lot 800001. Lot 800002 gets none and serves as the empty case.
    for (const auto& l : lines)
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_PARTIE, "
                                 "BP_HAUPTARTIKEL, BP_BEZEICHNUNG) VALUES ('E', 'L', 501, ?, 800001, ?, ?)"),
                  {l.pos, QString::fromLatin1(l.haupt), QString::fromUtf8(l.text)});
    // This test replaces a service that the fixture's own TearDown doesn't restore. An ASSERT
    // inside the window's callback leaves only the callback, so the restoring line after it is
    // still reached.
    const UiServices saved = uiServices();
    QList<int> help;
    uiServices().showContextHelp = [&](int context) { help << context; };
    inWindow<TFrm_Positionsverwaltung>("Positionsabrechnung", [&](TFrm_Positionsverwaltung& w) {
        ASSERT_EQ(w.GridPartie->model()->rowCount(), 2) << errors.join(u'\n').toStdString();
        ASSERT_EQ(w.GridEK->model()->rowCount(), 2);
        // Joins both labels with a bar, so two empty labels read "|" and one comparison covers
        // both.
        const auto labels = [&] { return w.LB_Hauptartikel->text() + u'|' + w.LB_Bezeichnung->text(); };
        // The line's own texts, by its position number (the lines come in no fixed order).
        kh::db::DataSet& ek = DMPOS->Qy_BelegPosEK;
        const auto expected = [&] {
            return ek.FieldByName(QStringLiteral("BP_POSNR")).asInteger() == 1 ? QStringLiteral("HA100|Elstar 70+")
                                                                               : QStringLiteral("HA200|Boskoop lose");
        };
        EXPECT_EQ(labels(), expected());
        const QString first = labels();
        ek.Next();
        EXPECT_EQ(labels(), expected());
        // Without this, labels that never change could pass unnoticed if the expected text didn't
        // change either.
        EXPECT_NE(labels(), first);
        // A lot without purchase lines clears them; back on the first lot they show again.
        DMPOS->Qy_Partie.Last();
        EXPECT_EQ(ek.RecordCount(), 0);
        EXPECT_EQ(labels(), QStringLiteral("|"));
        DMPOS->Qy_Partie.First();
        ASSERT_EQ(ek.RecordCount(), 2);
        EXPECT_EQ(labels(), expected());

        bool archiv = false;
        QPointer<QTimer> t = test::whenShown<TFrm_Archiv>([&](TFrm_Archiv& a) {
            archiv = true;
            // The help call is only recorded in the list, so no help window opens to hold up the
            // close that follows.
            QTest::keyClick(&a, Qt::Key_F1);
            a.close();
        });
        w.SB_Archivieren->click();
        delete t.data();
        EXPECT_TRUE(archiv);
    });
    uiServices() = saved;
    EXPECT_EQ(help, QList<int>{10280});
}

// Lot 800001 is bought with document 77 and sold with document 1001. The trace has to join the two
// into one row, with the customer and the supplier.
TEST_P(ProgramBatchListWindows, TheQsTraceTakesItsDefaultsAndKeepsItsResultOnABadDate)
{
    // The lot points to its purchase line through document kind, number and position: 'L', 77 and
    // 1.
    db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_BELEGART, PA_EKBELEG, PA_POSNR) "
                             "VALUES (800001, 'A1', 'L', 77, 1)"));
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_NAME1) VALUES "
                             "('E', 'L', 77, 'Obsthof Süd'), ('V', 'L', 1001, 'Gemüse Meier')"));
    db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_PARTIE, "
                             "BP_ADRESSNR, BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_DATUM, BP_LIEFDAT, BP_KART_ANZAHL, BP_POSART) "
                             "VALUES ('E', 'L', 77, 1, 800001, 70001, 'A1', 'Elstar', '2025-03-01', '2025-03-01', 10, 'A'), "
                             "('V', 'L', 1001, 1, 800001, 10001, 'A1', 'Elstar', '2025-03-05', '2025-03-05', 4, 'A')"));
    QString text;
    inWindow<TFrm_QSManagement>("QSManagement", [&](TFrm_QSManagement& w) {
        w.DE_Von->setText(QStringLiteral("01.03.2025"));
        w.DE_Bis->setText(QStringLiteral("31.03.2025"));
        w.SB_Daten->click();
        // Bounds left empty are filled in by the click, and the values then stand in the fields
        // themselves.
        EXPECT_EQ(w.CE_BLieferant->text(), QStringLiteral("99999"));
        EXPECT_EQ(w.CE_VArtikel->text(), QStringLiteral("0"));
        EXPECT_EQ(w.CE_BArtikel->text(), QStringLiteral("ZZZ"));
        ASSERT_EQ(w.Grid->model()->rowCount(), 1) << errors.join(u'\n').toStdString();
        w.DE_Bis->setText(QStringLiteral("31.02.2025"));
        w.SB_Daten->click();
        // The bad date must be reported without closing or emptying the earlier result.
        EXPECT_EQ(w.Grid->model()->rowCount(), 1);
        // A valid date again before printing. The print shows the range's end "ZZZ" and the 4
        // cartons of the sale as "4,00".
        w.DE_Bis->setText(QStringLiteral("31.03.2025"));
        text = printToPdf([&] { w.SB_Drucken->click(); }, QStringLiteral("QS_Rueckverfolgung.rtm"));
    });
    // Exactly one error, from the bad date: neither the first query nor the print may add another.
    ASSERT_EQ(errors.size(), 1);
    // The message carries two prefixes, QS-(14) in front of QS-(2), followed by the text itself.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("QS-(14) QS-(2) ungültiges Datum"))) << errors[0].toStdString();
    for (const char* what : {"QS-Rückverfolgung", "Gemüse Meier", "Obsthof Süd", "01.03.2025", "ZZZ", "4,00"})
        EXPECT_TRUE(contains(text, what)) << what << "\n" << text.toStdString();
}

// Supplies the parameter for the TEST_P cases above, which don't run without an instantiation.
KH_INSTANTIATE_DB_TEST(ProgramBatchListWindows);

} // namespace
