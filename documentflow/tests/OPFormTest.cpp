// The open-items window on both engines over the shipped view OPLISTE: which
// documents it lists and in what order, the sum, printing through the list
// dialog with the shipped template, and opening by ShowOPForm.
#include "documentflow/OPListe.h"
#include "documentflow/ui/TFrm_OPForm.h"

#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/report/DataPipeline.h"
#include "core/report/DataSetSource.h"
#include "core/report/Report.h"
#include "core/report/ReportDevices.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/tests/ui/UiTestHelpers.h"
#include "core/ui/DBGrid.h"
#include "masterdata/TDMQUERY.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace kh;

namespace {

// Each test stores documents with beleg(), opens the window on a query of its own and compares
// what the grid and the sum field show. Errors the window reports end up in services->errors, so a
// test has to look there to notice them.
class OPForm : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp does not end this function by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The table comes before the view that reads it.
        test::createTables(db(), {QStringLiteral("BELEG"), QStringLiteral("PARAMETER")});
        test::createViews(db(), {QStringLiteral("OPLISTE")});
        services = std::make_unique<test::RecordingServices>();
    }
    void TearDown() override
    {
        services.reset();
        DbEngineTest::TearDown();
    }

    // The open amount is passed in, not calculated from gross and payment, so a paid document can
    // still carry one. Name, document date and payment kind are the same for every document; the
    // tests tell them apart by number, address and due date.
    void beleg(const char* richtung, const char* art, int nummer, int adresse, QDate faellig, const char* brutto,
               const char* gezahlt, const char* op, bool bezahlt = false)
    {
        // The amounts go into the SQL as text, so 50.1234 reaches the money column without passing
        // through a double. The three-argument arg() fills its places in one pass.
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                                 "BE_FALLDAT, BE_BRUTTO, BE_ZAHLBETRAG, BE_OP, BE_ZAHLUNG, BE_ZAHLART) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, %1, %2, %3, ?, 2)")
                      .arg(QLatin1String(brutto), QLatin1String(gezahlt), QLatin1String(op)),
                  {QString::fromLatin1(richtung), QString::fromLatin1(art), nummer, adresse,
                   QStringLiteral("Obsthof Lindenhain"), QDate(2026, 3, 1), faellig, bezahlt});
    }

    // The numbers of the documents the grid shows, top to bottom.
    static QList<int> gridNumbers(TFrm_OPForm& form)
    {
        // Column 1 is the document number; the title check in the first test holds that position.
        QList<int> out;
        QAbstractItemModel* m = form.DG_OP->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 1).data().toInt();
        return out;
    }

    std::unique_ptr<test::RecordingServices> services;
};

// Documents 104 to 107 each miss one condition: paid, wrong kind, other address, other direction.
// They are due in June, later than the three expected ones, so one that slipped through would
// stand at the top. 104 still carries an open amount of 70, so it is the paid flag that must keep
// it out.
TEST_P(OPForm, ListsTheOpenDocumentsOfOneAddressLatestDueDateFirst)
{
    beleg("V", "R", 101, 10001, QDate(2026, 4, 10), "119", "0", "119");
    beleg("V", "G", 102, 10001, QDate(2026, 5, 20), "-20.2", "0", "-20.2");
    beleg("V", "R", 103, 10001, QDate(2026, 3, 15), "50.1234", "10", "40.1234");
    beleg("V", "R", 104, 10001, QDate(2026, 6, 1), "70", "70", "70", true);   // paid
    beleg("V", "L", 105, 10001, QDate(2026, 6, 2), "30", "0", "30");          // delivery note
    beleg("V", "R", 106, 10002, QDate(2026, 6, 3), "80", "0", "80");          // another customer
    beleg("E", "R", 107, 10001, QDate(2026, 6, 4), "90", "0", "90");          // purchase, same number

    kh::db::Query query(db());
    TFrm_OPForm form(query, OPArt::Verkauf, 10001);
    test::showActive(&form);
    // Called directly, so the test does not depend on the window system delivering an activation
    // event.
    form.FormActivate();

    // Due dates 20.05., 10.04. and 15.03. give this order; the credit note 102 is listed with the
    // invoices.
    EXPECT_EQ(gridNumbers(form), (QList<int>{102, 101, 103}));
    QStringList titel;
    for (int c = 0; c < form.DG_OP->model()->columnCount(); ++c)
        titel << form.DG_OP->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titel, (QStringList{"Art", "Beleg-Nr", "Belegdatum", "Fälligkeit", "Bruttobetrag", "Zahlbetrag",
                                  "OP-Betrag", "Zahlart"}));
    // 119 - 20.20 + 40.1234, up to four decimals shown.
    EXPECT_EQ(form.ME_OP->text(), QStringLiteral("138,9234"));
    // The amounts of the rows in the sum's format.
    QAbstractItemModel* m = form.DG_OP->model();
    // Row 1 is invoice 101 and row 2 invoice 103. Two decimals are the minimum, and further ones
    // appear only where the amount has them: 10,00 but 40,1234.
    EXPECT_EQ(m->index(1, 5).data().toString(), QStringLiteral("0,00"));
    EXPECT_EQ(m->index(1, 4).data().toString(), QStringLiteral("119,00"));
    EXPECT_EQ(m->index(2, 5).data().toString(), QStringLiteral("10,00"));
    EXPECT_EQ(m->index(2, 6).data().toString(), QStringLiteral("40,1234"));
    EXPECT_TRUE(form.ME_OP->isReadOnly());
    EXPECT_EQ(form.ED_Adressnr->text(), QStringLiteral("10001"));
    EXPECT_EQ(form.ED_Name1->text(), QStringLiteral("Obsthof Lindenhain"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("offene Posten"));

    // Purchases of the same address number are a list of their own.
    kh::db::Query einkauf(db());
    // Uses a second query, because the first window still has its own open.
    TFrm_OPForm lieferant(einkauf, OPArt::Einkauf, 10001);
    test::showActive(&lieferant);
    lieferant.FormActivate();
    EXPECT_EQ(gridNumbers(lieferant), QList<int>{107});
    EXPECT_EQ(lieferant.ME_OP->text(), QStringLiteral("90,00"));

    // The query is still alive here, so its state can be checked after the window has closed.
    form.close();
    EXPECT_FALSE(query.Active()) << "closing the window closes the query";
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

// The one document is paid but still has 70 as its open amount; neither the list nor the sum may
// take it in.
TEST_P(OPForm, WithoutOpenItemsTheListIsEmptyAndTheSumZero)
{
    beleg("V", "R", 104, 10001, QDate(2026, 6, 1), "70", "70", "70", true);
    kh::db::Query query(db());
    TFrm_OPForm form(query, OPArt::Verkauf, 10001);
    test::showActive(&form);
    form.FormActivate();
    EXPECT_EQ(form.DG_OP->model()->rowCount(), 0);
    EXPECT_EQ(form.ME_OP->text(), QStringLiteral("0,00"));
    // Asks the sum function directly as well: over no rows it must give zero.
    EXPECT_EQ(SummeOP(query), Currency());
}

TEST_P(OPForm, PrintsTheListWithTheShippedTemplate)
{
    // The company name reaches the template through the BDEPFirma pipeline filled below.
    db().exec(QStringLiteral("INSERT INTO PARAMETER (PA_FIRMENNAME1) VALUES ('Kistenhof Großmarkt GmbH')"));
    // Open amounts of 1000 and 119 make 1119, so the printed sum also shows the thousands
    // separator.
    beleg("V", "R", 4711, 10001, QDate(2026, 4, 10), "1234.5", "234.5", "1000");
    beleg("V", "R", 4712, 10001, QDate(2026, 5, 10), "119", "0", "119");
    kh::db::Query query(db());
    TFrm_OPForm form(query, OPArt::Verkauf, 10001);
    test::showActive(&form);
    form.FormActivate();

    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("op.pdf"));
    QString maske, titel;
    // Stands in for the list dialog and writes the PDF at once. Query, sources, pipelines and
    // report are locals of this lambda, so the report has to be generated before it returns.
    form.DruckDialog = [&](report::DataSource* data, const QString& mask, const QString& caption) {
        maske = mask;
        titel = caption;
        kh::db::Query firmaQuery(db(), QStringLiteral("SELECT * FROM PARAMETER"));
        firmaQuery.Open();
        report::DataSetSource firma(firmaQuery);
        // The template finds its data by these names, so they must match the ones used in
        // OPListe.rtm.
        report::Pipeline pDaten{QStringLiteral("BDEPGlobal")}, pFirma{QStringLiteral("BDEPFirma")};
        pDaten.setSource(data);
        pFirma.setSource(&firma);
        report::Report r;
        r.MainPipeline = pDaten.userName();
        r.Pipelines.add(&pDaten);
        r.Pipelines.add(&pFirma);
        // A fixed clock makes the printed date, 07.04.2026, checkable.
        r.Now = QDateTime(QDate(2026, 4, 7), QTime(9, 0));
        r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/OPListe.rtm"));
        report::writeReportPdf(r.Generate(), pdf);
    };
    QTest::mouseClick(form.SB_druck, Qt::LeftButton);
    // The window reports a failed print instead of throwing, so this check comes before the PDF is
    // read and shows the real message.
    ASSERT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
    EXPECT_EQ(maske, QStringLiteral("OP*.rtm"));
    EXPECT_EQ(titel, QStringLiteral("OP-Listen"));

    QProcess tool;
    // With -layout the columns of a row stay on one text line, which the row pattern below needs;
    // the final dash sends the text to standard output. The tool must be installed, or the wait
    // fails.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    for (const char* e : {"Kistenhof Großmarkt GmbH", "Posten", "10001", "Obsthof Lindenhain", "07.04.2026",
                          "Seite 1 von 1", "1.234,50", "Summe OP :"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << e << "\n" << text.toStdString();
    // The gaps between columns depend on the layout, so the pattern accepts any run of white space
    // but fixes the order of the values.
    static const QRegularExpression zeile(QStringLiteral("R\\s+4712\\s+01\\.03\\.2026\\s+10\\.05\\.2026\\s+119,00\\s+0,00\\s+119,00"));
    EXPECT_TRUE(text.contains(zeile)) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Summe OP :\\s+1\\.119,00")))) << text.toStdString();
    // 4712 is due on 10.05. and 4711 on 10.04., so 4712 is printed first although it was stored
    // second.
    EXPECT_LT(text.indexOf(QStringLiteral("4712")), text.indexOf(QStringLiteral("4711"))) << "latest due date first";

    // A failing print is reported with the window's tag.
    form.DruckDialog = [](report::DataSource*, const QString&, const QString&) { throw std::runtime_error("kein Drucker"); };
    // The exception must be caught inside the window, as it may not travel through Qt's event
    // handling. The error list was empty before, so exactly one entry is expected.
    QTest::mouseClick(form.SB_druck, Qt::LeftButton);
    ASSERT_EQ(services->errors.size(), 1);
    EXPECT_TRUE(services->errors.first().startsWith(QStringLiteral("OPL-(8) "))) << services->errors.first().toStdString();
}

// ShowOPForm() does not return while the window is open, so a timer callback reads the window and
// closes it from inside the modal event loop.
TEST_P(OPForm, ShowOPFormOpensModallyOnTheQueryModuleAndEscapeCloses)
{
    beleg("V", "R", 101, 10001, QDate(2026, 4, 10), "119", "0", "119");
    TDMQUERY module(db());
    // Creating the module sets the global DMQUERY. ShowOPForm() is given no query, so the module
    // must exist before the call.
    ASSERT_EQ(DMQUERY, &module);
    QString summe;
    bool gesehen = false;
    int versuche = 0;
    // Looks for the modal window every 20 ms and gives up after 250 attempts, about five seconds.
    // Once found, it loads the list, keeps the sum and sends Escape, which lets ShowOPForm()
    // return.
    std::function<void()> treibe = [&] {
        auto* form = qobject_cast<TFrm_OPForm*>(QApplication::activeModalWidget());
        if (!form) {
            if (++versuche < 250)
                QTimer::singleShot(20, treibe);
            return;
        }
        form->FormActivate();
        summe = form->ME_OP->text();
        gesehen = true;
        QTest::keyClick(form, Qt::Key_Escape);
    };
    // Has to be queued before the blocking call; it first runs when the window's event loop
    // starts.
    QTimer::singleShot(0, treibe);
    ShowOPForm(0, 10001);
    // Shows that the callback reached the window; otherwise summe would just be empty.
    ASSERT_TRUE(gesehen);
    EXPECT_EQ(summe, QStringLiteral("119,00"));
    EXPECT_FALSE(module.Qy_OPListe.Active());
}

KH_INSTANTIATE_DB_TEST(OPForm);

} // namespace
