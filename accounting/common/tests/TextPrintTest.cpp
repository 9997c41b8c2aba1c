// The text print preview and the work-table viewer as the hand-over programs open them.
#include "accounting/common/tests/HandoverFixture.h"

#include "accounting/common/handover/TDMFIBU.h"
#include "accounting/common/ui/TFrm_GDITemp.h"
#include "accounting/common/ui/Tfrm_memoprint.h"

#include "documentflow/PrinterAccess.h"

#include "core/db/StoredProc.h"
#include "core/report/ReportDevices.h"

#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::fibu;

// Sends the preview's print job into a PDF and reads its text back with pdftotext, which has to be
// installed. The margin fields are checked on the same window afterwards.
TEST(TextPrint, ProtocolPrintedThroughThePrinterAccessToPdf)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("prot.pdf");
    // The printer access is shared by the whole process, so it is kept here and put back after the
    // click. The replacement refers to local variables of this test and must not outlive them.
    PrinterAccess saved = printerAccess();
    int jobs = 0;
    printerAccess().print = [&](const report::ReportDocument& doc, const DruckJob&) {
        ++jobs;
        report::writeReportPdf(doc, pdf);
    };
    // 126 lines with the head and the closing count, enough for a second page. The number is set
    // right-aligned in four places, so the last line holds " 119".
    QStringList lines{"", "FIBU-Übergabe 15.01.2007 14:15", "ANNA/Anna Berg", "Obsthof Müller", ""};
    for (int i = 0; i < 120; ++i)
        lines << QStringLiteral("10001  R    %1           150107    Müller & Söhne              90.02").arg(i, 4);
    lines << "Anzahl Rechnungssätze :             120";
    Tfrm_memoprint w(lines);
    w.show();
    EXPECT_GE(w.Preview->pageCount(), 2);
    w.btn2->click();
    printerAccess() = saved;
    // Stands after the restore because a failed ASSERT leaves the test at once.
    ASSERT_EQ(jobs, 1);

    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Columns as pdftotext sees them: blanks between words folded to one.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    EXPECT_TRUE(text.contains("FIBU-Übergabe 15.01.2007 14:15")) << text.toStdString();
    EXPECT_TRUE(text.contains("10001 R 119 150107 Müller & Söhne 90.02")) << text.toStdString();
    EXPECT_TRUE(text.contains("Anzahl Rechnungssätze : 120"));
    EXPECT_TRUE(text.contains("Seite 1 von "));

    // Margins in millimetres, 0 to 50; a negative value is not taken.
    w.SE_1->setValue(-5);
    EXPECT_EQ(w.SE_1->value(), 0);
    // A change reaches the page layout immediately, here the top margin. The field corrects a bad
    // value to its limit, while textPages() refuses one with an exception, both below 0 and above
    // 50.
    w.SE_3->setValue(50);
    EXPECT_DOUBLE_EQ(w.document().page.marginTop, 50.0);
    EXPECT_THROW(textPages({"x"}, {-1, 10, 10, 10}), std::invalid_argument);
    EXPECT_THROW(textPages({"x"}, {10, 51, 10, 10}), std::invalid_argument);
}

namespace {

// Gives the viewer test its own suite on top of the shared database fixture, so that it can be
// instantiated by itself at the end of the file.
class GdiViewer : public test::HandoverTest
{
};

} // namespace

TEST_P(GdiViewer, PaymentsOrDocumentsOfTheWorkTable)
{
    fillTenant();
    TDMFIBU dm(db());
    dm.VDatum = QDate(2007, 1, 1);
    dm.BDatum = QDate(2007, 12, 31);
    // Both procedures run over the same date range, so VDatum and BDatum are set before. Together
    // they leave 11 records in the work table.
    for (db::StoredProc* p : {&dm.GDI_PROCVK, &dm.GDI_PROCZA}) {
        dm.bindRange(*p);
        p->ParamByName("GDIKZ").setValue(true);
        p->ExecProc();
    }
    // The window works on dm's table, which is why dm is declared first and destroyed last.
    TFrm_GDITemp w(dm);
    // Before any transfer the filter is off: the choice changes nothing visible.
    w.SB_OPne->click();
    EXPECT_EQ(dm.Tb_GDI.RecordCount(), 11);
    w.SB_Close->click();
    EXPECT_FALSE(dm.Tb_GDI.Active());
    w.SB_OPne->click();
    w.RB_Zahlungen->click();
    EXPECT_TRUE(dm.Tb_GDI.Active());
    // The two choices divide the table without overlap: 3 payments and 8 documents make the 11
    // records seen without a filter.
    EXPECT_EQ(dm.Tb_GDI.RecordCount(), 3);
    w.RB_Belege->click();
    EXPECT_EQ(dm.Tb_GDI.RecordCount(), 8);
    // "Öffnen" on another tab does nothing.
    w.SB_Close->click();
    w.PC1->setCurrentIndex(1);
    w.SB_OPne->click();
    EXPECT_FALSE(dm.Tb_GDI.Active());
}

KH_INSTANTIATE_DB_TEST(GdiViewer);
