// The commission window offscreen: the presets from the number ranges,
// "Starten" opening the checked lists only, and a page printed to PDF with
// the shipped template and its sum.
#include "documentflow/tests/OrdersFixture.h"

#include "documentflow/ui/TFrm_AUProvision.h"

#include "core/db/Connection.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/TFrm_Drucken.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Waits up to 30 seconds and returns what the tool wrote to standard output. A tool that does not
// start gives an empty string, which the text checks then report.
QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class CommissionWindow : public test::OrdersDbTest
{
protected:
    void SetUp() override
    {
        OrdersDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createViews(db(), {QStringLiteral("PROVBASIS"), QStringLiteral("PROVMA"), QStringLiteral("PROVKD"), QStringLiteral("PROVLF")});
        // The lines carry today's date so that they fall into the period the window presets,
        // whenever the test runs.
        const QDate today = QDate::currentDate();
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_MITARBEITER) "
                                 "VALUES ('V', 'R', 300001, 10001, 1)"));
        // 5 percent of the goods value 125 is 6.25; from the net 122.5 it would be 6.13, so the
        // printed figure also shows which base was used.
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                 "BP_ADRESSNR, BP_DATUM, BP_WARENWERT, BP_NETTO, BP_PROVISION, BP_BEZEICHNUNG) "
                                 "VALUES ('V', 'R', 300001, 1, 'A', 10001, ?, 125, 122.5, 5, 'Frühäpfel')"),
                  {today});
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                 "BP_ADRESSNR, BP_DATUM, BP_WARENWERT, BP_NETTO, BP_PROVISION, BP_BEZEICHNUNG) "
                                 "VALUES ('V', 'R', 300001, 2, 'A', 10001, ?, 33.33, 33.33, 7.5, 'Birnen')"),
                  {today});
    }
};

TEST_P(CommissionWindow, StartsTheCheckedListsAndPrintsTheCustomerPageToPdf)
{
    QTemporaryDir root;
    const QString reports = QDir(QStringLiteral(KH_SOURCE_DIR)).filePath(QStringLiteral("data/reports"));
    const QString exports = root.filePath(QStringLiteral("EXPORT"));
    QDir().mkpath(exports);
    TDMGLOBAL dm;
    // The callbacks refer to the local strings, so these are declared before dm and outlive it.
    dm.reportDirectory = [&] { return reports; };
    dm.exportDirectory = [&] { return exports; };
    dm.checkRight = [](int) { return true; };
    // Replaces the hook that would open the finished PDF, so no viewer starts during the test. The
    // hook is shared by all reports in the process and stays replaced after this test.
    report::Report::openDocument() = [](const QString&) {};

    TFrm_AUProvision w(db());
    // The window is not shown here, so its activation is called by hand; it has to run before the
    // presets are read.
    w.FormActivate();
    // Customers and suppliers from their number ranges.
    EXPECT_EQ(w.CE_KDVon->text(), QStringLiteral("10000"));
    EXPECT_EQ(w.CE_KDBis->text(), QStringLiteral("49999"));
    EXPECT_EQ(w.CE_Von->text(), QStringLiteral("50000"));
    EXPECT_EQ(w.CE_Bis->text(), QStringLiteral("79999"));
    EXPECT_EQ(w.CE_MAVon->text(), QStringLiteral("1"));
    // Only the day is compared, because month and year depend on when the test runs.
    EXPECT_EQ(w.DE_Von->date().day(), 1);

    w.CB_MA->setChecked(false);
    w.CB_LF->setChecked(false);
    w.StartenExecute();
    EXPECT_FALSE(w.Queries.Qy_Provision_MA.Active());
    EXPECT_FALSE(w.Queries.QY_Provision_LF.Active());
    // Fatal, because the record count below means something only for an open query.
    ASSERT_TRUE(w.Queries.QY_Provision_KD.Active());
    EXPECT_EQ(w.Queries.QY_Provision_KD.RecordCount(), 2);

    QString pdf;
    // Stands in for running the print dialog: it builds the real one, picks the shipped template
    // and presses the PDF button without a user. An ASSERT in here leaves only the lambda, so pdf
    // stays empty and the check after DruckenExecute() stops the test.
    w.DruckDialog = [&](report::DataSource* data, report::DataSource*, const QString& mask, const QString& caption) {
        TFrm_Drucken d(dm, data, mask, caption);
        d.FormActivate();
        const auto items = d.LB_Formulare->findItems(QStringLiteral("PROVKD_Kunden.rtm"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        d.LB_Formulare->setCurrentItem(items.first());
        d.BB_PDFClick();
        pdf = exports + QStringLiteral("/LISTE_.pdf");
    };
    // The current page decides which list is printed: index 1 is customers and index 2 suppliers.
    w.PC_Provision->setCurrentIndex(1);
    w.DruckenExecute();
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Provisionen Kunden"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Obsthof"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("6,25"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("8,75"))) << text.toStdString();   // 6.25 + 2.50

    // The supplier page was never started: printing reads it first, finds nothing and prints nothing.
    pdf.clear();
    w.PC_Provision->setCurrentIndex(2);
    w.DruckenExecute();
    // The supplier box is still unchecked; printing opened the query by itself, since "Starten"
    // had left it closed.
    EXPECT_TRUE(w.Queries.QY_Provision_LF.Active());
    EXPECT_TRUE(pdf.isEmpty());
}

KH_INSTANTIATE_DB_TEST(CommissionWindow);

} // namespace
