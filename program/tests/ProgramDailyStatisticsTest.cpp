// The daily and monthly statistics in the main program on both engines,
// opened through the menu as the program wires them: the lines, the day
// closing and its writing, the lot prices, the day summary, the monthly
// gross profit, and every list printed to PDF through the print dialog with
// its shipped template (read back with pdftotext).
#include "program/tests/ProgramWindowsFixture.h"

#include "core/app/TDM_DB.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/DBGrid.h"
#include "core/ui/TFrm_Drucken.h"
#include "stock/lists/TDMTGSTAT.h"
#include "stock/lists/ui/TFrm_Monat.h"
#include "stock/lists/ui/TFrm_TgStatistik.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

using namespace kh;

namespace {

// Seeds one small set of documents for today and lets both statistics windows compute and print
// from it. SetUp() logs in, inserts one article, one lot, five single-line documents and one
// payment, and copies the report templates. Each test then works inside a window opened by
// inWindow(), compares the data module's tables with figures worked out from that set, and passes
// each print click to printed(), whose text goes to check(). Steps in a test build on one another,
// so changing a seeded number or the order of pages changes later expectations.
class ProgramDailyStatistics : public test::ProgramWindowsTest
{
protected:
    ProgramDailyStatistics() : ProgramWindowsTest({}) {}
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns only from that function, so it has
        // to be asked for here before the tenant is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startLoggedIn());
        test::createViews(db(), {QStringLiteral("MSBELEG"), QStringLiteral("MSEK"), QStringLiteral("MSVK"),
                                 QStringLiteral("MSEKLD"), QStringLiteral("MSVKLD"), QStringLiteral("MSZAHL"),
                                 QStringLiteral("TS001"), QStringLiteral("TS002"), QStringLiteral("TS003")});
        // Taken once, so that all rows carry the same day.
        const QDate heute = QDate::currentDate();
        // The stock of 5 is entered directly and agrees with the documents below: 10 bought, 4
        // sold, 1 returned, 2 delivered.
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND) VALUES ('100', 'Elstar', 5)"));
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10001, 'Obsthof Sonnenhang')"));
        db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1) VALUES (70001, 'Gärtnerei Sommer')"));
        db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_EKPREIS, PA_EKKOLLI) VALUES (501, '100', 2.345, 10)"));
        db().exec(QStringLiteral("INSERT INTO ZAHLUNGEN (ZA_ART, ZA_TYP, ZA_BELEG, ZA_DATUM, ZA_ADRESSNR, ZA_ZAHLBETRAG, ZA_HINWEIS)"
                                 " VALUES ('K', 'Z', 1, ?, 10001, 9, 'bar')"),
                  {heute});
        // the shared example: purchase invoice 10 at 2.345, sales invoice 4, credit note 1, delivery note 2 at 3.00
        struct Doc { const char* kz; const char* art; int nr; double kolli; double preis; int lagfakt; qint64 adr; };
        const Doc docs[] = {{"E", "R", 1, 10, 2.345, 1, 70001}, {"V", "R", 1, 4, 3, -1, 10001},
                            {"V", "G", 2, 1, 3, 1, 10001}, {"V", "L", 3, 2, 3, -1, 10001}, {"V", "N", 4, 5, 3, 0, 10001}};
        for (const Doc& d : docs) {
            // Positive for the credit note too (1 x 3.00 = 3.00). The statistics have to turn it
            // negative themselves, as the -3,00 expected in the monthly sales list shows.
            const double netto = d.kolli * d.preis;
            db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM,"
                                     " BE_LIEFDAT, BE_NETTO, BE_NETTOWARENWERT, BE_WARENWERT, BE_BRUTTO, BE_WAEHRKZ)"
                                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                      {d.kz, d.art, d.nr, d.adr, *d.kz == 'E' ? "Gärtnerei Sommer" : "Obsthof Sonnenhang", heute, heute, netto,
                       netto, netto, netto});
            // One line per document, all on lot 501, with the same figure in the three quantity
            // columns. BP_EKPREIS is not filled, so that the commission page can be seen to write
            // it.
            db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART,"
                                     " BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_ADRESSNR, BP_DATUM, BP_LIEFDAT, BP_KART_ANZAHL, BP_MENGE,"
                                     " BP_LMENGE, BP_LAGFAKT, BP_PREISART, BP_EINZELPREIS, BP_NETTO, BP_PARTIE)"
                                     " VALUES (?, ?, ?, 1, 'A', '100', 'Elstar', ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 501)"),
                      {d.kz, d.art, d.nr, d.adr, heute, heute, d.kolli, d.kolli, d.kolli, d.lagfakt, d.preis, netto});
        }
        const QDir reports(dm->ReportVerzeichnis);
        QDir().mkpath(reports.path());
        // The print dialog picks a template by its file name. One that is not copied shows up
        // later as the "no PDF" text of printed().
        for (const QString& t : QDir(QStringLiteral(KH_SOURCE_DIR "/data/reports")).entryList({QStringLiteral("*.rtm")}))
            QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + t, reports.filePath(t));
        QDir().mkpath(dm->ExportVerzeichnis);
    }
    // Prints through the print dialog with the template to a PDF; its text.
    QString printed(const std::function<void()>& print, const QString& vorlage)
    {
        const QString pdf = QDir(dm->ExportVerzeichnis).filePath(QStringLiteral("LISTE_.pdf"));
        // Every list is written to the same file name, so an older PDF must go first or it could
        // be read as the result of this print.
        QFile::remove(pdf);
        QString caption;
        // Set up before print() is called, because the steps have to run while the dialog is open.
        QPointer<QTimer> dialog = test::whenShown<TFrm_Drucken>([&](TFrm_Drucken& d) {
            caption = d.windowTitle();
            d.FormActivate();   // offscreen the activation may come later; it runs once
            // Without exactly one match nothing is printed and the dialog is just closed, so the
            // call returns and the missing PDF is reported below.
            const auto items = d.LB_Formulare->findItems(vorlage, Qt::MatchExactly);
            if (items.size() == 1) {
                d.LB_Formulare->setCurrentItem(items.first());
                d.BB_PDFClick();
            }
            d.close();
        });
        print();
        // If the dialog never showed, the timer is still waiting and would act on a later dialog
        // with references to locals that are gone. If it has already been deleted, the QPointer is
        // null and the delete does nothing.
        delete dialog.data();
        // The failure is returned as text: check() does not find its expected words in it and
        // prints it, with the dialog's caption and the recorded errors.
        if (!QFile::exists(pdf))
            return QStringLiteral("no PDF for ") + vorlage + QStringLiteral(" (dialog: ") + caption + u')' + errors.join(u'|');
        QProcess tool;
        // -layout keeps the columns of the list side by side, and the last "-" sends the text to
        // standard output. If the tool cannot start, the text is empty and check() fails.
        tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        tool.waitForFinished(30000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    static void check(const QString& text, const QStringList& expected)
    {
        for (const QString& e : expected)
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
        // Every list of this small data set must fit on one page; a second page changes this
        // footer.
        EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1"))) << text.toStdString();
    }
    // click() rather than setChecked(), because only a click also emits the group's clicked
    // signals.
    static void choose(QGroupBox* box, int id) { box->findChild<QButtonGroup*>()->button(id)->click(); }
};

TEST_P(ProgramDailyStatistics, DayStatisticsThroughTheMenuRunCloseAndPrintEveryPage)
{
    const QString heute = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    inWindow<TFrm_TgStatistik>("Tagesstatistik", [&](TFrm_TgStatistik& w) {
        EXPECT_EQ(w.DE_TAGESDATUM->date(), QDate::currentDate());
        // the closing needs the lines first
        w.PageControl1->setCurrentIndex(TFrm_TgStatistik::Tagesabschluss);
        w.BB_Aufbereiten->click();
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("bereiten Sie erst die Artikelstatistik auf !")));

        w.PageControl1->setCurrentIndex(TFrm_TgStatistik::Artikelstatistik);
        w.BB_Aufbereiten->click();
        ASSERT_TRUE(DMTGSTAT->Qy_TagVK.Active());
        // Invoice, credit note and delivery note make the three sales lines; the single purchase
        // invoice makes the other.
        EXPECT_EQ(DMTGSTAT->Qy_TagVK.RecordCount(), 3);   // no offer
        EXPECT_EQ(DMTGSTAT->Qy_TagEK.RecordCount(), 1);
        EXPECT_EQ(w.DBG_Tages->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Kundenname"));
        check(printed([&] { w.BB_Drucken->click(); }, QStringLiteral("TAGTagesstatistik_VK.rtm")),
              {QStringLiteral("Tagesstatistik VK"), QStringLiteral("Obsthof Sonnenhang"), QStringLiteral("12,00"), heute});
        // Page 0 is the purchase side. The same grid then shows the other query, which the changed
        // heading of column 5 proves.
        w.PageControl2->setCurrentIndex(0);
        EXPECT_EQ(w.DBG_Tages->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Lieferantenname"));
        check(printed([&] { w.BB_Drucken->click(); }, QStringLiteral("TAGTagesstatistik_EK.rtm")),
              {QStringLiteral("Tagesstatistik EK"), QStringLiteral("Gärtnerei Sommer"), QStringLiteral("23,45")});

        w.PageControl1->setCurrentIndex(TFrm_TgStatistik::Tagesabschluss);
        w.BB_Aufbereiten->click();
        ASSERT_EQ(DMTGSTAT->MD_Abschluss.RecordCount(), 1);
        // In: the 10 bought. Out: 4 sold - 1 returned + 2 delivered = 5. The new stock of 10 - 5 =
        // 5 equals the stock seeded for the article.
        EXPECT_DOUBLE_EQ(DMTGSTAT->MD_Abschluss.FieldByName(QStringLiteral("ZUGANG")).asFloat(), 10);
        EXPECT_DOUBLE_EQ(DMTGSTAT->MD_Abschluss.FieldByName(QStringLiteral("ABGANG")).asFloat(), 5);
        EXPECT_DOUBLE_EQ(DMTGSTAT->MD_Abschluss.FieldByName(QStringLiteral("BESTANDNEU")).asFloat(), 5);
        EXPECT_TRUE(w.SB_Abschluss->isEnabled());
        EXPECT_TRUE(w.ST_TEXT->isHidden());
        // a closing list of another day warns; the closing still stamps today
        w.DE_TAGESDATUM->setDate(QDate::currentDate().addDays(-1));
        w.BB_Aufbereiten->click();
        EXPECT_FALSE(w.ST_TEXT->isHidden());
        EXPECT_TRUE(w.ST_TEXT->text().startsWith(QStringLiteral("ACHTUNG - Statistikdatum ungleich aktuellem Tagesdatum ")));
        // Back to today and computed again, so that the closing below is run on today's list and
        // without the warning.
        w.DE_TAGESDATUM->setDate(QDate::currentDate());
        w.BB_Aufbereiten->click();
        EXPECT_TRUE(w.ST_TEXT->isHidden());
        w.SB_Abschluss->click();
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Mit Tagesabschluss beginnen ?")));
        // The closing must reach the database: the new stock and today's date are read back from
        // the table. The tenant has one article, so no WHERE is needed.
        EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT AR_VTBESTAND FROM ARTIKEL")).toDouble(), 5);
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT AR_VTDATUM FROM ARTIKEL")).toDate(), QDate::currentDate());
        check(printed([&] { w.BB_Drucken->click(); }, QStringLiteral("TAGTagesabschluss.rtm")),
              {QStringLiteral("Tagesabschluss"), QStringLiteral("Elstar"), QStringLiteral("10,00"), QStringLiteral("5,00")});

        w.PageControl1->setCurrentIndex(TFrm_TgStatistik::Belegstatistik);
        w.BB_Aufbereiten->click();
        check(printed([&] { w.BB_Drucken->click(); }, QStringLiteral("TAGBelegstatistik_VK.rtm")),
              {QStringLiteral("Belegstatistik VK"), QStringLiteral("15,00"), QStringLiteral("Obsthof Sonnenhang")});
        // Button 0 selects the purchase documents. The choice alone has to switch the list, since
        // BB_Aufbereiten is not clicked again before printing.
        choose(w.RG_ArtBeleg, 0);
        check(printed([&] { w.BB_Drucken->click(); }, QStringLiteral("TAGBelegstatistik_EK.rtm")),
              {QStringLiteral("Belegstatistik EK"), QStringLiteral("23,45")});

        w.PageControl1->setCurrentIndex(TFrm_TgStatistik::Zahlungen);
        w.BB_Aufbereiten->click();
        check(printed([&] { w.BB_Drucken->click(); }, QStringLiteral("TAGKassenstatistik.rtm")),
              {QStringLiteral("Kassenstatistik"), QStringLiteral("9,00"), QStringLiteral("bar")});

        w.PageControl1->setCurrentIndex(TFrm_TgStatistik::Kommissionsabrechnung);
        w.BB_Aufbereiten->click();
        ASSERT_EQ(DMTGSTAT->Qy_Kommision.RecordCount(), 3);
        // click() does nothing on a disabled button, so it is enabled here by hand.
        w.SB_EKUpdate->setEnabled(true);
        w.SB_EKUpdate->click();
        // MIN shows up a sales line left at a lower price than the lot's 2.345; the offer is
        // excluded because the commission list does not hold it.
        EXPECT_DOUBLE_EQ(db().selectValue(QStringLiteral("SELECT MIN(BP_EKPREIS) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V'"
                                                         " AND BP_BELEGART <> 'N'"))
                             .toDouble(),
                         2.345);
        // The price update must leave the list open, as the print that follows uses it.
        ASSERT_TRUE(DMTGSTAT->Qy_Kommision.Active());
        check(printed([&] { w.BB_Drucken->click(); }, QStringLiteral("TAGKommisionsabrechnug_Partie.rtm")),
              {QStringLiteral("Kommisionsabrechnug (Partie)"), QStringLiteral("9,38")});   // 4 x 2.345

        w.PageControl1->setCurrentIndex(TFrm_TgStatistik::Tageszusammfassung);
        w.BB_Aufbereiten->click();
        // The four seeded documents other than the offer.
        EXPECT_EQ(DMTGSTAT->Qy_GesamtBeleg.RecordCount(), 4);
        check(printed([&] { w.BB_Drucken->click(); }, QStringLiteral("TAGTagesgesamtauswertung.rtm")),
              {QStringLiteral("Tagesgesamtauswertung"), QStringLiteral("Belege"), QStringLiteral("Zahlungen"),
               QStringLiteral("23,45"), QStringLiteral("9,00")});
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramDailyStatistics, MonthlyStatisticsThroughTheMenuComputeTheGrossProfitAndPrint)
{
    inWindow<TFrm_Monat>("Monatsstatistik", [&](TFrm_Monat& w) {
        // Rows count from 0 and months from 1, so March is row 2.
        EXPECT_EQ(w.LB_MONATE->currentRow(), QDate::currentDate().month() - 1);
        // a month change before any run sets the period and leaves the revenue table closed
        w.LB_MONATE->setCurrentRow(w.LB_MONATE->currentRow() == 0 ? 1 : 0);
        EXPECT_FALSE(DMTGSTAT->MD_MOSUMME.Active());
        // Back to the month that holds the seeded documents. The change above goes to row 0, or to
        // row 1 in January, so the row really changes in every month.
        w.LB_MONATE->setCurrentRow(QDate::currentDate().month() - 1);
        w.SB_START->click();
        ASSERT_TRUE(DMTGSTAT->MD_MOSUMME.Active());
        ASSERT_EQ(DMTGSTAT->MD_MOSUMME.RecordCount(), 1);
        kh::db::DataSet& t = DMTGSTAT->MD_MOSUMME;
        // Purchases are 10 x 2.345 = 23.45, sales 12 - 3 + 6 = 15. The gross profit is 15 - 23.45
        // = -8.45, and -8.45 / 15 x 100 = -56.333. The last check allows hardly any tolerance, so
        // the percentage must be rounded to two places in the table itself.
        EXPECT_EQ(t.FieldByName(QStringLiteral("NETTOEK")).asCurrency(), Currency::fromDouble(23.45));
        EXPECT_EQ(t.FieldByName(QStringLiteral("NETTOVK")).asCurrency(), Currency::fromDouble(15));
        EXPECT_EQ(t.FieldByName(QStringLiteral("ROHERLOES")).asCurrency(), Currency::fromDouble(-8.45));
        EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("RE%")).asFloat(), -56.33);

        // Read while the current month is selected; the printed list must name it.
        const QString monat = w.LB_MONATE->currentItem()->text();
        check(printed([&] { w.SB_DRUCKEN->click(); }, QStringLiteral("MOSMonatsstatistik_EK.rtm")),
              {QStringLiteral("Monatsstatistik EK"), QStringLiteral("23,45"), monat});
        w.PC_1->setCurrentIndex(TFrm_Monat::VKUmsaetze);
        check(printed([&] { w.SB_DRUCKEN->click(); }, QStringLiteral("MOSMonatsstatistik_VK.rtm")),
              {QStringLiteral("Monatsstatistik VK"), QStringLiteral("-3,00"), QStringLiteral("15,00")});
        w.PC_1->setCurrentIndex(TFrm_Monat::Roherloese);
        check(printed([&] { w.SB_DRUCKEN->click(); }, QStringLiteral("MOSMonatsstatistik_Erloese.rtm")),
              {QStringLiteral("Monatsstatistik Erlöse"), QStringLiteral("-8,45"), QStringLiteral("-56,33")});
        // the year page hides the months and covers the whole year
        w.PC_1->setCurrentIndex(TFrm_Monat::Jahresumsatz);
        // isHidden() tells whether the list itself was hidden, whatever the state of its parents.
        EXPECT_TRUE(w.LB_MONATE->isHidden());
        // Month 0 stands for no single month. Leaving the page must bring the month list back,
        // which is checked next.
        EXPECT_EQ(DMTGSTAT->FilterMonat, 0);
        EXPECT_EQ(DMTGSTAT->MD_MOSUMME.RecordCount(), 1);
        w.PC_1->setCurrentIndex(TFrm_Monat::Zahlungsverkehr);
        EXPECT_FALSE(w.LB_MONATE->isHidden());
        check(printed([&] { w.SB_DRUCKEN->click(); }, QStringLiteral("MOSMonatsstatistik_Zahlungsverkehr.rtm")),
              {QStringLiteral("Monatsstatistik Zahlungsverkehr"), QStringLiteral("9,00")});
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// TEST_P only defines the tests; without this line none of them would run.
KH_INSTANTIATE_DB_TEST(ProgramDailyStatistics);

} // namespace
