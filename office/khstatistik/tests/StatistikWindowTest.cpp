// KHSTATISTIK as the program builds it: start-up, the preparation page, the
// pages loaded by their button, printing and charts, with only the login,
// the tenant picker, the print dialog and the chart window replaced.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "StatistikFixture.h"

#include "office/khstatistik/ui/ChartAreas.h"
#include "office/khstatistik/ui/ChartWalls.h"
#include "office/khstatistik/ui/FirmTitleModel.h"
#include "office/khstatistik/ui/StatistikStart.h"
#include "office/khstatistik/ui/TFrm_Grafik.h"
#include "office/khstatistik/ui/TFrm_Statistik.h"

#include "core/app/Prompts.h"
#include "core/app/SystemIdentity.h"
#include "core/app/TDM_DB.h"
#include "core/app/TenantRegister.h"
#include "core/db/DataSet.h"
#include "core/report/DataPipeline.h"
#include "core/report/DataSetSource.h"
#include "core/report/Report.h"
#include "core/testsupport/PdfText.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/report/TDMGLOBAL.h"
#include "core/testsupport/ModalDialog.h"
#include "core/base/IniFile.h"
#include "core/ui/UiServices.h"

#include <QAbstractSeries>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QGraphicsTextItem>
#include <QGraphicsRectItem>
#include <QDialog>
#include <QButtonGroup>
#include <QRadioButton>
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QProgressBar>
#include <QTimer>
#include <QSemaphore>
#include <QPushButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kh;
using namespace kh::statistikpaket;

namespace kh::test {
namespace {

// Stands in for the message boxes of a test: the constructor registers the object as the program's
// prompts, so a question is answered at once without a window and its text is kept. The destructor
// registers null, not the prompts that were set before, so one object at a time can serve.
class Recording : public Prompts
{
public:
    Recording() { setPrompts(this); }
    ~Recording() override { setPrompts(nullptr); }
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        // The buttons are a bit mask. Yes wins wherever it is offered, so a question such as the
        // one before a long preparation is agreed to and the run starts; a plain message gets OK.
        return (buttons & PromptYes) ? PromptYes : PromptOk;
    }
    // Grows over the whole test and is not cleared between starts. A comparison with the full list
    // therefore also proves that no earlier step has shown a message.
    QStringList texts;
};

// Builds the real window on a tenant with one sale and one purchase and puts recorders in place of
// the login, the picker, printing and charts. A test drives the window by its buttons and then
// reads the recorders. The recorders capture the fixture, so the window must be gone before the
// fixture is.
class StatistikWindow : public StatistikTest
{
protected:
    // The base set-up and the tenant set-up can end in a skip or a fatal failure, but that only
    // leaves the function it happened in. The state is asked after each of them so that the rest
    // does not run on half a tenant.
    void SetUp() override
    {
        StatistikTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setUpTenant({"NUMMERNNEU", "KHBASIS", "PROTOKOLL"}, "12-Kunden", 1);
        if (HasFatalFailure())
            return;
        // Counts the question and refuses it. A window started without a user name therefore fails
        // its FormActivate, and a count that stays put shows that a start did not ask.
        hooks.login = [this](QString&, QString&) { ++logins; return false; };
        hooks.mandStart = [this] { ++pickers; return pickerAnswer; };
        // Keeps mask, title and row count as one text, for example "KHST_KD*.rtm|Kundenumsatz|1".
        // Mask and title are filled in by one arg call, so a percent sign in the mask would not be
        // taken for a place to fill.
        hooks.drucken = [this](kh::db::DataSet& ds, const QString& mask, const QString& title) {
            printed << QStringLiteral("%1|%2|%3").arg(mask, title).arg(ds.RecordCount());
        };
        hooks.grafik = [this](int kind, kh::db::DataSet& ds) { charts << QStringLiteral("%1|%2").arg(kind).arg(ds.RecordCount()); };
        hooks.sqlWerte = [this](const QStringList&, const QStringList& values) { werte = values; };

        // The sale all the figures come from: 25 less 10 percent is 22.5 net, and 22.5 for a
        // quantity of 10 gives the price 2.25 that the price report shows.
        Line invoice;
        invoice.kolli = 10, invoice.menge = 10, invoice.warenwert = 25, invoice.rabatt = 10, invoice.netto = 22.5;
        document(Doc{.nr = 1, .datum = {2024, 3, 4}}, {invoice});
        // No discount, so value and net are both 12. With the sale of the same day the revenue is
        // 22.5 - 12 = 10.5, the figure the charts and reports are checked against.
        Line purchase;
        purchase.warenwert = 12, purchase.netto = 12;
        document(Doc{.kz = "E", .nr = 1, .adresse = 20001, .datum = {2024, 3, 4}}, {purchase});
    }
    // The order matters: the window was built on the data module and uses it until its end, and
    // the data module goes before the base class clears up beneath it.
    void TearDown() override
    {
        window.reset();
        dm.reset();
        StatistikTest::TearDown();
    }
    // The new window is built before the old one is destroyed, because the assignment comes after
    // the call. A test that needs the old one gone first resets it itself. The reference returned
    // is good until the next open or reset.
    TFrm_Statistik& open(const QStringList& args)
    {
        window = createStatistikWindow(*dm, args, hooks);
        return *window;
    }
    // Opens the window for tenant 4 as ANNA, activated.
    TFrm_Statistik& started()
    {
        // Tenant and user are both given, so the login is not asked. The checks are EXPECT because
        // the ASSERT macros return without a value and cannot stand in a function that returns a
        // reference.
        TFrm_Statistik& w = open({"4", "ANNA"});
        EXPECT_TRUE(w.created());
        w.show();
        EXPECT_TRUE(w.FormActivate());
        return w;
    }
    // Runs a preparation as a user would: page, dates, tables, button. It comes back when the run
    // has ended and the window has handled what the run sent it, so the labels can be read
    // directly afterwards. With dates that are refused nothing is started and it returns as well.
    void prepare(TFrm_Statistik& w, const QString& von, const QString& bis)
    {
        w.PC_Main->setCurrentIndex(0);
        w.DE_VDATUM->setText(von);
        w.DE_BDATUM->setText(bis);
        // Ticked anew on each call, so that the run does not depend on what an earlier window left
        // in the saved settings.
        for (int i = 0; i < 5; ++i)
            w.CB_TABELLEN->item(i)->setCheckState(Qt::Checked);
        // The click just starts the work, which goes on in another thread. Waiting for its end is
        // not enough: its messages to the window lie in the event queue until the events are
        // processed, and without that the labels would still show the old state.
        QTest::mouseClick(w.BB_StatNeu, Qt::LeftButton);
        w.dmstatistik()->waitForRun();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TFrm_Statistik> window;
    // Handed over when the window is created. A test that wants another hook sets it before open()
    // or started().
    StatistikHooks hooks;
    int logins = 0, pickers = 0;
    QString pickerAnswer = "0";
    QStringList printed, charts, werte;
    Recording prompts;
};

TEST_P(StatistikWindow, StartPickerUnknownTenantAndUser)
{
    // No argument: the picker; its "0" ends the program without a window.
    EXPECT_FALSE(open({}).created());
    // The picker's answer "0" leaves the window uncreated without a message, while "4" goes on as
    // if the tenant had been given as an argument.
    EXPECT_EQ(pickers, 1);
    EXPECT_TRUE(prompts.texts.isEmpty());
    pickerAnswer = "4";
    EXPECT_TRUE(open({}).created());
    EXPECT_EQ(pickers, 2);
    window.reset();

    EXPECT_FALSE(open({"99"}).created());
    // The whole list is compared, so this also shows that the second start through the picker was
    // silent.
    EXPECT_EQ(prompts.texts, QStringList{"99 Konnte Mandantennummer nicht finden"});

    // One argument: the user is TEMP and the login asks.
    TFrm_Statistik& w = open({"4"});
    ASSERT_TRUE(w.created());
    EXPECT_EQ(w.user(), "TEMP");
    // The activation asks the login, the hook says no, and the refusal comes back as false. This
    // is the one login of the test; the count must still be 1 at its end.
    EXPECT_FALSE(w.FormActivate());
    EXPECT_EQ(logins, 1);
    window.reset();
    // The data module outlives the window and keeps its database open. It is closed by hand before
    // the next start on the same module.
    dm->CloseDatenbank();
    // A user name is cut to ten characters: the twelve letters given here lose their last two.
    EXPECT_EQ(open({"4", "ANNABERGMANN"}).user(), "ANNABERGMA");
    window.reset();
    dm->CloseDatenbank();
    TFrm_Statistik& anna = started();
    EXPECT_EQ(anna.windowTitle(), " - [" + QDir(tempDir()).filePath("mandant4") + "]");
    EXPECT_EQ(dm->Benutzer.name, "ANNA");
    // Unchanged from the first start, so neither of the two starts with a user name has asked the
    // login.
    EXPECT_EQ(logins, 1);
    ApplicationHint::instance()->setHint("Daten aufbereiten");
    EXPECT_EQ(anna.statusBar()->currentMessage(), "Daten aufbereiten");
    // The hint object is shared by the whole process. It is emptied so that the text does not
    // reach the window of a later test.
    ApplicationHint::instance()->setHint(QString());
}

TEST_P(StatistikWindow, PreparesFromThePageAndRefusesReversedDates)
{
    TFrm_Statistik& w = started();
    // The placeholder that stands there while no summary has been made; a finished preparation
    // puts a count in its place.
    EXPECT_EQ(w.ST2->text(), "* * * ");
    prepare(w, "31.03.2024", "01.03.2024");
    EXPECT_EQ(prompts.texts, QStringList{"Datum ist nicht korrekt gesetzt !"});
    // The refusal must come before the work starts: no line may have been written.
    EXPECT_EQ(number("SELECT COUNT(*) FROM STATISTIK"), 0);

    // With this box ticked even a single month is asked about first. The recorder answers Yes, so
    // the run goes ahead and its results can be checked below.
    w.cb_gesamteDB->setChecked(true);
    prepare(w, "01.03.2024", "31.03.2024");
    EXPECT_TRUE(prompts.texts.contains("Die Aufbereitung kann lange dauern - möchten Sie trotzdem starten ? "));
    // Two counted lines, the sale and the purchase. The period shown below is that of the
    // documents found, 4 March at both ends, and not the 1st to the 31st that was entered.
    EXPECT_EQ(w.ST2->text(), "2");
    EXPECT_EQ(w.ST4->text(), "2");
    EXPECT_EQ(w.ST3->text(), "04.03.2024 - 04.03.2024");
    EXPECT_FALSE(w.ST1->text().isEmpty());
    EXPECT_EQ(number("SELECT COUNT(*) FROM STATFIRMA"), 2);
    // Year and month of the start date without a separator: 01.03.2024 becomes 202403.
    EXPECT_EQ(w.dmstatistik()->aktVonJaMo, "202403");

    // The settings are kept for the next start.
    const QString st1 = w.ST1->text();
    // The first window has to be gone before the second start, so that the second one can only
    // know the values from what was stored. The text of ST1 is compared with a copy because it has
    // no fixed wording to test against.
    window.reset();
    dm->CloseDatenbank();
    TFrm_Statistik& again = started();
    again.PC_Main->setCurrentIndex(2);
    QTest::mouseClick(again.SB_Daten, Qt::LeftButton);
    EXPECT_EQ(again.DE_VDATUM->text(), "01.03.2024");
    EXPECT_EQ(again.ST1->text(), st1);
}

TEST_P(StatistikWindow, TheProgressWindowsCancelStopsTheRunningStep)
{
    TFrm_Statistik& w = started();
    // A complete first run gives the figures that the cancelled one must leave alone.
    prepare(w, "01.03.2024", "31.03.2024");
    const double firmBefore = number("SELECT COUNT(*) FROM STATFIRMA");
    Line more;
    // A third document, so that the second run has something new to do. Its effect is seen in ST2,
    // which goes from 2 to 3, while the company table has to stay as it was.
    document(Doc{.nr = 7, .adresse = 10002, .datum = {2024, 3, 10}}, {more});
    QStringList infos;
    // The worker's texts, as it sends them; the cancel button is pressed
    // when the company step begins.
    QObject::connect(w.dmstatistik(), &TDMSTATISTIK::infoText, w.dmstatistik(), [&](const QString& t) {
        // Runs in the worker's own thread because the connection is direct. The cancel therefore
        // falls exactly at the start of the company step; a queued call would wait for the test's
        // event loop and come after the run. The list is read when the run is over, so it needs no
        // lock.
        infos << t;
        if (t == u"Umsatz wird aufbereitet")
            w.dmstatistik()->STThreadDialogPressCancel();
    }, Qt::DirectConnection);
    prepare(w, "01.03.2024", "31.03.2024");
    EXPECT_TRUE(w.dmstatistik()->lastResult().cancelled);
    EXPECT_TRUE(infos.contains("Abbruch"));
    EXPECT_FALSE(w.STThreadDialog->isVisible());
    EXPECT_EQ(w.ST2->text(), "3");   // the lines step went through
    // The step that was stopped may not leave its table emptied or half filled: the count is that
    // of the first run.
    EXPECT_EQ(number("SELECT COUNT(*) FROM STATFIRMA"), firmBefore);
}

// While a run is under way the button is still there, but a click on it
// neither checks the dates nor asks nor starts anything; the run ends as if
// it had not been clicked.
TEST_P(StatistikWindow, AClickOnPrepareDuringARunDoesNothing)
{
    TFrm_Statistik& w = started();
    // The worker releases the first one when it has reached its first text and then waits for the
    // second, so the test can click for as long as it likes with a run that is certain to be under
    // way.
    QSemaphore blocked, go;
    // An ASSERT that fails leaves the test early. Without this release the worker would wait for
    // ever and the clearing up with it. It is declared after the semaphores and so ends before
    // them.
    struct Release { QSemaphore& s; ~Release() { s.release(100); } } release{go};
    // Lets just the first text block; later ones find false and pass. It is atomic because the
    // worker's thread changes it.
    std::atomic<bool> first{true};
    // The worker waits at its first text until the clicks are done.
    QObject::connect(w.dmstatistik(), &TDMSTATISTIK::infoText, w.dmstatistik(), [&](const QString&) {
        if (first.exchange(false)) {
            blocked.release();
            go.acquire();
        }
    }, Qt::DirectConnection);
    // The steps of prepare() written out, since prepare() waits for the end of the run, which
    // cannot come while the worker is being held.
    w.PC_Main->setCurrentIndex(0);
    w.DE_VDATUM->setText("01.03.2024");
    w.DE_BDATUM->setText("31.03.2024");
    for (int i = 0; i < 5; ++i)
        w.CB_TABELLEN->item(i)->setCheckState(Qt::Checked);
    QTest::mouseClick(w.BB_StatNeu, Qt::LeftButton);
    // Waits at most 20 seconds, so a run that does not start ends the test with a failure instead
    // of hanging it.
    ASSERT_TRUE(blocked.tryAcquire(1, 20000));
    ASSERT_TRUE(w.dmstatistik()->running());
    ASSERT_TRUE(w.BB_StatNeu->isEnabled());
    // A marker: should a click get as far as starting or summing up, this text would be replaced.
    w.ST1->setText("vorher");

    w.DE_VDATUM->setText("31.03.2024");   // reversed: would be refused with a message
    w.DE_BDATUM->setText("01.03.2024");
    QTest::mouseClick(w.BB_StatNeu, Qt::LeftButton);
    w.DE_VDATUM->setText("01.01.2024");   // would ask first
    w.DE_BDATUM->setText("31.12.2024");
    w.cb_gesamteDB->setChecked(true);
    QTest::mouseClick(w.BB_StatNeu, Qt::LeftButton);
    // Two clicks, one with reversed dates and one with the whole year, would each have brought a
    // message. An empty list shows that both ended before the dates were looked at.
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join('|').toStdString();
    EXPECT_EQ(w.ST1->text(), "vorher");

    go.release();
    w.dmstatistik()->waitForRun();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.dmstatistik()->lastResult().cancelled);
    // The month of the dates that stood there at the first click. The fields now say January to
    // December, which the running job must not pick up.
    EXPECT_EQ(w.dmstatistik()->aktVonJaMo, "202403");
    EXPECT_EQ(number("SELECT COUNT(*) FROM STATFIRMA"), 2);
    EXPECT_EQ(w.ST2->text(), "2");
}

// The progress window of a page load: shown centred on the main window with
// its text while the statements run, hidden after; its cancel button sets the
// flag the statements are stopped by, and a new showing clears it.
TEST_P(StatistikWindow, PageLoadingShowsItsProgressWindowWithACancel)
{
    TFrm_Statistik& w = started();
    prepare(w, "01.03.2024", "31.03.2024");
    ASSERT_NE(w.PB, nullptr);
    EXPECT_EQ(w.PB->windowTitle(), "Datenaufbereitung läuft...");
    EXPECT_FALSE(w.PB->isVisible());
    EXPECT_EQ(w.PB_Bar->value(), 100);   // the summary after the preparation

    // The load shows and hides the window within one click, so the test cannot look at it in
    // between. The filter sees the show event and takes the text at that moment, which also proves
    // that the text is set before the window appears. Returning false lets the event go on as
    // usual.
    struct ShowWatch : QObject
    {
        QStringList texts;
        QLabel* text = nullptr;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                texts << text->text();
            return false;
        }
    } watch;
    // Set before the filter is installed, because the filter reads the label at the first show
    // event.
    watch.text = w.PB_Text;
    w.PB->installEventFilter(&watch);
    w.PC_Main->setCurrentIndex(2);
    QTest::mouseClick(w.SB_Daten, Qt::LeftButton);
    // One entry means one showing for the whole page, although the page fills several tabs.
    EXPECT_EQ(watch.texts, QStringList{"Bitte warten!"});
    EXPECT_FALSE(w.PB->isVisible());
    EXPECT_EQ(w.grids.value("DBG_KD1")->model()->rowCount(), 1);

    // Called directly, since after a load by the button the window would be hidden again before
    // its cancel button could be clicked.
    w.PBShow("x");
    EXPECT_TRUE(w.PB->isVisible());
    // Horizontal and vertical distance of the two centres are added, and up to 40 pixels are let
    // pass.
    EXPECT_LE((w.PB->frameGeometry().center() - w.frameGeometry().center()).manhattanLength(), 40);
    QTest::mouseClick(w.PB_Cancel, Qt::LeftButton);
    EXPECT_TRUE(w.loadCancelled());
    w.PBShow("y");
    // The flag of an earlier cancel would otherwise stop the next load at once.
    EXPECT_FALSE(w.loadCancelled());
    w.PB->removeEventFilter(&watch);
}

TEST_P(StatistikWindow, LoadsPagesPrintsAndChartsByTheirButtons)
{
    TFrm_Statistik& w = started();
    prepare(w, "01.03.2024", "31.03.2024");
    EXPECT_FALSE(w.SB_Daten->isEnabled());   // page 0

    w.PC_Main->setCurrentIndex(2);
    EXPECT_TRUE(w.SB_Daten->isEnabled());
    EXPECT_FALSE(w.BB_GRAFIK->isEnabled());
    // The lower end of the customer range. The customer of the sale lies within it, so the grid
    // keeps one row and the number must turn up in the value row for the reports.
    w.fields.value("CE_VONKD")->setText("10000");
    QTest::mouseClick(w.SB_Daten, Qt::LeftButton);
    EXPECT_EQ(w.grids.value("DBG_KD1")->model()->rowCount(), 1);
    EXPECT_EQ(werte.value(10), "10000");   // VonAdresse in the value row
    // The navigator works on the query of the tab in front, so it has to change with page and tab.
    EXPECT_EQ(w.navigatorSource(), &w.dmstatistik()->query(StatQuery::KD1));
    QTest::mouseClick(w.BB_DRUCKEN, Qt::LeftButton);
    EXPECT_EQ(printed, QStringList{"KHST_KD*.rtm|Kundenumsatz|1"});
    w.actGrafik->trigger();
    // The first figure is the kind of chart: 21 is the first customer tab, 41 the first article
    // tab and 43 the third. The second one is the number of rows handed over.
    EXPECT_EQ(charts, QStringList{"21|1"});
    w.PC_Kunden->setCurrentIndex(1);   // "Kunden/Artikel" has no chart
    w.actGrafik->trigger();
    // Still the one entry from before: the action ran and was ignored.
    EXPECT_EQ(charts.size(), 1);

    w.PC_Main->setCurrentIndex(3);   // the purchase page has none
    QTest::mouseClick(w.SB_Daten, Qt::LeftButton);
    w.actGrafik->trigger();
    EXPECT_EQ(charts.size(), 1);

    w.PC_Main->setCurrentIndex(4);
    QTest::mouseClick(w.SB_Daten, Qt::LeftButton);
    w.PC_Artikel->setCurrentIndex(2);
    // The numbers of query, grid and tab differ here: the third tab shows the query AR5 in the
    // grid DBG_AR3 and its chart is kind 43.
    EXPECT_EQ(w.navigatorSource(), &w.dmstatistik()->query(StatQuery::AR5));
    // The grid's context menu: "Grafik" chosen from it.
    QStringList items;
    // Queued before the menu is opened, because opening it runs an event loop of its own and comes
    // back when the menu is closed. The function runs inside that loop, notes the entries, marks
    // one and presses Return, which also closes the menu.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        for (QAction* a : menu->actions())
            if (a->text() == u"Grafik")
                menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    kh::DBGrid* ar3 = w.grids.value("DBG_AR3");
    // The signal of a right click is sent directly. The call returns after the queued function has
    // closed the menu, so the entries are complete in the next line.
    emit ar3->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(items, (QStringList{"Drucken", "Grafik", "-", "AutoSize Spalten"}));
    EXPECT_EQ(charts.last(), "43|1");
    w.PC_Artikel->setCurrentIndex(3);
    w.DruckenExecute();
    EXPECT_EQ(printed.last(), "KHST_AR*.rtm|Artikelerlöse|1");

    w.PC_Main->setCurrentIndex(1);
    // Enabled here but not on the customer page above, where the chart was reached through the
    // action instead.
    EXPECT_TRUE(w.BB_GRAFIK->isEnabled());
    w.SE_JAHRVON->setValue(2024);
    w.SE_JahrBIS->setValue(2024);
    QTest::mouseClick(w.SB_Daten, Qt::LeftButton);
    QAbstractItemModel* firm = w.grids.value("DBG_FIRMA")->model();
    // Must hold before the loop, which reads the first row.
    ASSERT_EQ(firm->rowCount(), 1);
    QStringList shown;
    // The column is found by its title and not by its place. Since the hits are collected in a
    // list, the comparison also fails if the column is missing or there twice.
    for (int c = 0; c < firm->columnCount(); ++c)
        if (firm->headerData(c, Qt::Horizontal).toString().compare("VKNWERT", Qt::CaseInsensitive) == 0)
            shown << firm->index(0, c).data().toString();
    EXPECT_EQ(shown, QStringList{"23"});   // 22.50 as a whole number
    QTest::mouseClick(w.BB_GRAFIK, Qt::LeftButton);
    EXPECT_EQ(charts.last(), "0|1");
    QTest::mouseClick(w.BB_DRUCKEN, Qt::LeftButton);
    EXPECT_EQ(printed.last(), "KHST_FI*.rtm|Firmenumsatz Verkauf|1");
}

// The program's start creates the grid service after the report globals;
// every grid of the window then keeps its columns per user, shows the
// service's title menu and exports the grid of the tab in front.
TEST_P(StatistikWindow, EveryGridIsBoundToTheProgramsGridService)
{
    // The fixture has already made the data module and it is the registered one. Its factory is
    // taken out of the list below so that the program's start does not make a second.
    ASSERT_EQ(DM_DB, dm.get());
    ASSERT_EQ(DMGRID, nullptr);
    // Owns the modules made by the start. It ends with this function, before TearDown, which is
    // why the window is reset by hand in the last line.
    QObject programm;
    ModuleFactories factories = statistikModuleFactories();
    factories.remove(QStringLiteral("TDM_DB"));
    ASSERT_TRUE(createProgramModules(programm, factories, installStatistikServices));
    ASSERT_NE(DMGRID, nullptr);
    QStringList names;
    for (QObject* m : programm.children())
        names << m->objectName();
    // Qt lists children in the order in which they were added, so the positions tell which module
    // was created first.
    EXPECT_LT(names.indexOf("DMGLOBAL"), names.indexOf("DMGRID"));
    QString exportTo;
    // Answers the question for a file name without a dialog. The name is read when the export
    // runs, so it can be filled in later.
    DMGRID->askFileName = [&](const QString&, const QStringList&, int) { return std::optional<QString>(exportTo); };

    TFrm_Statistik& w = started();
    // As many as the views printed by the template test further down: one overview, five for
    // customers, four for suppliers and four for articles.
    ASSERT_EQ(w.grids.size(), 14);
    for (DBGrid* g : w.grids) {
        SCOPED_TRACE(g->objectName().toStdString());
        EXPECT_TRUE(g->alternatingRowColors());
        EXPECT_EQ(g->palette().color(QPalette::AlternateBase), QColor(0xEE, 0xED, 0xD0));
        EXPECT_TRUE(g->horizontalHeader()->isSortIndicatorShown());
        EXPECT_EQ(g->horizontalHeader()->contextMenuPolicy(), Qt::CustomContextMenu);
    }
    // The name of the form; the grid settings are stored under it, as the section read from the
    // INI file below shows.
    EXPECT_EQ(DMGRID->key(), "Frm_Statistik");

    // The export grid follows the page and the tab.
    prepare(w, "01.03.2024", "31.03.2024");
    w.PC_Main->setCurrentIndex(4);
    w.PC_Artikel->setCurrentIndex(2);
    // Choosing page and tab is enough to move the export; this page has not been loaded.
    EXPECT_EQ(DMGRID->exportGrid(), w.grids.value("DBG_AR3"));
    w.PC_Main->setCurrentIndex(2);
    QTest::mouseClick(w.SB_Daten, Qt::LeftButton);
    EXPECT_EQ(DMGRID->exportGrid(), w.grids.value("DBG_KD1"));

    // The title menu of a grid not in front acts on that grid.
    DBGrid* kd3 = w.grids.value("DBG_KD3");
    emit kd3->horizontalHeader()->customContextMenuRequested(QPoint(2, 2));
    EXPECT_TRUE(DMGRID->GridPopupMenu->isVisible());
    DMGRID->GridPopupMenu->hide();
    // Hiding the menu does not give the export back to the tab in front: the grid whose menu was
    // opened stays chosen for the actions that follow.
    EXPECT_EQ(DMGRID->exportGrid(), kd3);

    // Its CSV export writes that grid's rows.
    dm->Benutzer.einstellungen = QString(100, QLatin1Char('1'));
    // The file is named after KD1, but the rows in it are those of DBG_KD3, whose title menu was
    // opened last. That grid was filled by the load of the page though its tab was not in front.
    exportTo = QDir(tempDir()).filePath("kd1.csv");
    DMGRID->CSVExport->trigger();
    QFile csv(exportTo);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << "no export written";
    const QByteArray written = csv.readAll();
    EXPECT_TRUE(written.startsWith("WGR;BEZEICHNUNG;JAHR")) << written.constData();
    EXPECT_TRUE(written.contains("5;Gemuese;2024;1;3;10")) << written.constData();

    // Column widths are kept in the user's directory of the tenant and come back.
    DBGrid* kd1 = w.grids.value("DBG_KD1");
    // An uneven width that a default is unlikely to hit, so finding it again means that it was
    // read back.
    kd1->horizontalHeader()->resizeSection(1, 143);
    DMGRID->EinstellungenSpeichern->trigger();
    const QString ini = QDir(tempDir()).filePath("mandant4/USER/ANNA/GRIDDEF.INI");
    // The tenant's directory, then USER, the user's name and the file: two users of one tenant do
    // not share their columns.
    ASSERT_TRUE(QFile::exists(ini));
    EXPECT_FALSE(IniFile(ini).readString("Frm_Statistik", "DBG_KD1.NAME").isEmpty());
    window.reset();
    dm->CloseDatenbank();
    TFrm_Statistik& again = started();
    again.PC_Main->setCurrentIndex(2);
    QTest::mouseClick(again.SB_Daten, Qt::LeftButton);
    // Checked after a load, so the stored width has also survived the grid getting its data.
    EXPECT_EQ(again.grids.value("DBG_KD1")->horizontalHeader()->sectionSize(1), 143);
    // The grids are bound to the service, which ends with the modules of this function. Waiting
    // for TearDown would let the window outlive it.
    window.reset();
}

// A tab printed to PDF the way the program does it: the program's print and
// value-row hooks, the report globals of its start, the list print dialog
// with the tenant's templates and its "PDF" button.
TEST_P(StatistikWindow, PrintsATabToPdfThroughTheListPrintDialog)
{
    QObject programm;
    ModuleFactories factories = statistikModuleFactories();
    factories.remove(QStringLiteral("TDM_DB"));
    ASSERT_TRUE(createProgramModules(programm, factories, installStatistikServices));
    ASSERT_NE(DMGLOBAL, nullptr);
    // The hooks the program itself uses. Two of them replace the recorders before the window is
    // made; login, picker and chart stay those of the fixture.
    const StatistikHooks program = programHooks(*dm);
    hooks.drucken = program.drucken;
    hooks.sqlWerte = program.sqlWerte;
    // Keeps the finished PDF from being opened in a viewer. The setting belongs to the class and
    // not to one report, so it stays in force after this test.
    report::Report::openDocument() = [](const QString&) {};
    TFrm_Statistik& w = started();
    dm->Benutzer.einstellungen = QString(100, QLatin1Char('1'));
    prepare(w, "01.03.2024", "31.03.2024");
    ASSERT_FALSE(dm->ReportVerzeichnis.isEmpty());
    QDir().mkpath(dm->ReportVerzeichnis);
    QDir().mkpath(dm->ExportVerzeichnis);
    const QString firmenname = db().selectValue("SELECT PA_FIRMENNAME1 FROM PARAMETER").toString().trimmed();
    // An empty name would be found in any text, and the check of the PDF at the end would prove
    // nothing.
    ASSERT_FALSE(firmenname.isEmpty());
    // One customer template and one article template. The customer tab prints with the mask
    // KHST_KD*, so the dialog has to offer the first and leave the second out.
    for (const char* t : {"KHST_KD_Monatsumsatz.rtm", "KHST_AR_Artikelumsatz.rtm"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + QString::fromLatin1(t),
                                QDir(dm->ReportVerzeichnis).filePath(QString::fromLatin1(t))));

    QString caption, pdf;
    QStringList offered;
    // Set up before the print button is clicked, because the click does not return while the
    // dialog is open. What the checks need is copied out here, as the dialog is gone afterwards.
    kh::test::whenModal<TFrm_Drucken>([&](TFrm_Drucken& d) {
        d.FormActivate();   // as on its activation (once)
        caption = d.windowTitle();
        for (int i = 0; i < d.LB_Formulare->count(); ++i)
            offered << d.LB_Formulare->item(i)->text();
        // Without a template there is nothing to choose or print. The empty list then shows in the
        // comparison below instead of stopping the test here.
        if (d.LB_Formulare->count() > 0) {
            d.LB_Formulare->setCurrentRow(0);
            d.BB_PDFClick();
            pdf = d.AusgabeName + ".pdf";
        }
        // Ends the dialog; without it the click on the print button would not come back.
        d.reject();
    });
    w.PC_Main->setCurrentIndex(2);
    w.fields.value("CE_VONKD")->setText("10000");
    QTest::mouseClick(w.SB_Daten, Qt::LeftButton);
    QTest::mouseClick(w.BB_DRUCKEN, Qt::LeftButton);
    EXPECT_EQ(caption, "Kundenumsatz");
    EXPECT_EQ(offered, QStringList{"KHST_KD_Monatsumsatz.rtm"});
    ASSERT_FALSE(pdf.isEmpty());
    // The file has to lie under the tenant's export directory, whichever name the dialog chose for
    // it.
    EXPECT_TRUE(pdf.startsWith(QDir(dm->ExportVerzeichnis).absolutePath())) << pdf.toStdString();
    ASSERT_TRUE(QFile::exists(pdf)) << prompts.texts.join('|').toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Kundenumsatz monatlich")) << text.toStdString();
    EXPECT_TRUE(text.contains("Obsthof Berger")) << text.toStdString();
    EXPECT_TRUE(text.contains("22,50")) << text.toStdString();
    EXPECT_TRUE(text.contains("199901")) << text.toStdString();   // the value row's period
    EXPECT_TRUE(text.contains(firmenname)) << text.toStdString();   // the tenant's company
    window.reset();
}

// The overview's titles: purchase white on purple, sales white on blue,
// revenue on silver, the period columns plain.
TEST_P(StatistikWindow, OverviewTitlesAreColouredByPurchaseSalesAndRevenue)
{
    TFrm_Statistik& w = started();
    prepare(w, "01.03.2024", "31.03.2024");
    w.PC_Main->setCurrentIndex(1);
    QTest::mouseClick(w.SB_Daten, Qt::LeftButton);
    auto* model = dynamic_cast<db::DataSetModel*>(w.grids.value("DBG_FIRMA")->model());
    ASSERT_NE(model, nullptr);
    const QStringList fieldNames = model->dataSet().fieldNames();
    // Goes from the column to its field and from there to the name, as columns and fields need not
    // have the same order. A name that is not there gives -1, which the loop below turns into a
    // failure.
    const auto column = [&](const QString& name) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (fieldNames.value(model->fieldIndexOfColumn(c)).toUpper() == name)
                return c;
        return -1;
    };
    // An empty QVariant stands for a title the model gives no colour for, so that the style draws
    // it as it likes.
    struct Case { const char* field; QVariant text; QVariant background; };
    const Case cases[] = {
        {"EKKOLLI", QBrush(Qt::white), QBrush(QColor(0x80, 0x00, 0x80))},
        {"EKNWERT", QBrush(Qt::white), QBrush(QColor(0x80, 0x00, 0x80))},
        {"VKWWERT", QBrush(Qt::white), QBrush(QColor(0x00, 0x00, 0xFF))},
        {"ERNWERT", QVariant(), QBrush(QColor(0xC0, 0xC0, 0xC0))},
        {"JAHR", QVariant(), QVariant()},
        {"KW", QVariant(), QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const int col = column(c.field);
        ASSERT_GE(col, 0);
        EXPECT_EQ(model->headerData(col, Qt::Horizontal, Qt::ForegroundRole), c.text);
        EXPECT_EQ(model->headerData(col, Qt::Horizontal, Qt::BackgroundRole), c.background);
        EXPECT_FALSE(model->headerData(col, Qt::Horizontal).toString().isEmpty());
    }
    // The title row as drawn (the style shades the colour a little).
    w.resize(3200, 700);
    QCoreApplication::processEvents();
    QHeaderView* header = w.grids.value("DBG_FIRMA")->horizontalHeader();
    const QImage image = header->grab().toImage();
    // Takes the pixel three to the right of the title's left edge at half height, clear of the
    // border line.
    const auto drawn = [&](const char* field) {
        return image.pixelColor(header->sectionViewportPosition(column(field)) + 3, header->height() / 2);
    };
    const QColor ek = drawn("EKNWERT"), vk = drawn("VKNWERT"), er = drawn("ERNWERT"), jahr = drawn("JAHR");
    // Hue, not the exact colour, because the style shades it: 0x80 red with 0x80 blue is hue 300,
    // pure blue is 240. Silver has no useful hue and is told by low saturation and a brightness
    // near 192. The plain title must be above 216, beyond the 208 that silver may reach.
    EXPECT_NEAR(ek.hue(), 300, 10);   // purple
    EXPECT_GT(ek.saturation(), 128);
    EXPECT_NEAR(vk.hue(), 240, 10);   // blue
    EXPECT_GT(vk.saturation(), 128);
    EXPECT_LT(er.saturation(), 10);   // silver
    EXPECT_NEAR(er.value(), 0xC0, 16);
    EXPECT_LT(jahr.saturation(), 10); // the plain title, lighter than silver
    EXPECT_GT(jahr.value(), 0xC0 + 24);
}

// Restoring the main window restores the shared progress window and, when it
// is shown, brings it to the front; a hidden one stays hidden.
TEST_P(StatistikWindow, RestoringTheWindowRestoresTheProgressWindow)
{
    TFrm_Statistik& w = started();
    TFrm_Abbruch abbruch;
    // Creating the window has registered it as the shared one, which is how the main window finds
    // it.
    ASSERT_EQ(Frm_Abbruch, &abbruch);
    abbruch.show();
    abbruch.setWindowState(Qt::WindowMinimized);
    w.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(abbruch.windowState() & Qt::WindowMinimized);   // minimising alone does nothing
    // Maximised is one way out of the minimised state and the plain state below is the other; both
    // have to restore the progress window. No events are processed in between, so the effect must
    // come within the call.
    w.setWindowState(Qt::WindowMaximized);
    EXPECT_FALSE(abbruch.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(abbruch.isVisible());

    abbruch.hide();
    abbruch.setWindowState(Qt::WindowMinimized);
    w.setWindowState(Qt::WindowMinimized);
    w.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(abbruch.windowState() & Qt::WindowMinimized);
    // Its state was put back but it was not shown: restoring must not bring up a progress window
    // while nothing is in progress.
    EXPECT_FALSE(abbruch.isVisible());
}

TEST_P(StatistikWindow, ALoadingErrorReachesTheErrorHandler)
{
    QStringList errors;
    // The handler is shared by the process and the new one writes into a local list. The old one
    // is therefore put back before the first ASSERT, which could leave the function.
    auto saved = uiServices().reportError;
    uiServices().reportError = [&](const QString& message, const QString&) { errors << message; };
    TFrm_Statistik& w = started();
    // Removed after the start, so that start-up goes through and the error arises while the
    // customer page loads.
    db().exec("DROP VIEW STAT_VKD3");
    w.PC_Main->setCurrentIndex(2);
    QTest::mouseClick(w.SB_Daten, Qt::LeftButton);
    uiServices().reportError = saved;
    // One message for the whole page, with the number of the failing place in front of the text.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("STAT-(18) ")) << errors[0].toStdString();
}

TEST_P(StatistikWindow, RestoredNumberFieldsAreCheckedLikeTypedOnes)
{
    {
        // In a block of its own so that the file is closed, and with that written out, before the
        // window starts and reads its settings.
        QFile ini(prog + "/KHSTATISTIK.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Frm_Statistik]\r\nCE_VONKD_Text=1 OR 1=1\r\nCE_BISKD_Text=20000\r\nCE_VONART_Text=x' OR '1'='1\r\n"
                  "CB_MonatVON_Text=Dezember\r\nCB_MonatBIS_Text=Januar\r\n");
    }
    TFrm_Statistik& w = started();
    // A stored text that is not a number is dropped as a whole and not cut down to its digits.
    // Typing is filtered key by key: "12a3'" leaves 123.
    EXPECT_EQ(w.fields.value("CE_VONKD")->text(), "");
    EXPECT_EQ(w.fields.value("CE_BISKD")->text(), "20000");
    EXPECT_EQ(w.fields.value("CE_VONART")->text(), "x' OR '1'='1");   // an article is a value, bound as such
    // Typed: the number fields let only digits through, the article fields anything.
    QLineEdit* bisKd = w.fields.value("CE_BISKD");
    bisKd->clear();
    QTest::keyClicks(bisKd, "12a3'");
    EXPECT_EQ(bisKd->text(), "123");
    QTest::keyClicks(w.fields.value("CE_BISART"), "b'c");
    EXPECT_EQ(w.fields.value("CE_BISART")->text(), "b'c");
    // The two months come back as stored although the first is later than the second; reading the
    // settings does not put them in order.
    EXPECT_EQ(w.CB_MonatVON->currentText(), "Dezember");
    EXPECT_EQ(w.CB_MonatBIS->currentText(), "Januar");
}

// The chart view over the loaded views.
class StatistikChart : public StatistikWindow
{
protected:
    // Prepares March and loads overview, customers and articles, the pages whose views the chart
    // tests draw. The supplier page is left out; a test that needs it loads it itself.
    TFrm_Statistik& loaded()
    {
        TFrm_Statistik& w = started();
        prepare(w, "01.03.2024", "31.03.2024");
        w.SE_JAHRVON->setValue(2024);
        w.SE_JahrBIS->setValue(2024);
        for (int page : {1, 2, 4}) {
            w.PC_Main->setCurrentIndex(page);
            w.SB_DatenClick();
        }
        return w;
    }
    // Set by a test before it creates a chart window. They often point to locals of that test, and
    // the chart window, a local too, is declared after those.
    GrafikHooks grafikHooks;
};

TEST_P(StatistikChart, SeriesTitlesAndPointsPerKind)
{
    TFrm_Statistik& w = loaded();
    // Kind 0 has three fixed series, one for each value column. Kinds 21 and 41 take the name of
    // their series from the data: the customer or the article.
    struct Case { int kind; kh::db::DataSet* data; QStringList titles; };
    const Case cases[] = {
        {0, &w.dmstatistik()->Qy_Firm, {"VK-Nettowert", "EK-Nettowert", "Erlös-Wert"}},
        {21, &w.dmstatistik()->query(StatQuery::KD1), {"Obsthof Berger"}},
        {41, &w.dmstatistik()->query(StatQuery::AR1), {"Tomaten"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TFrm_Grafik g(c.kind, c.data, grafikHooks);
        g.show();
        QStringList titles;
        for (QAbstractSeries* s : g.chart()->series()) {
            titles << s->name();
            auto* bars = qobject_cast<QAbstractBarSeries*>(s);
            ASSERT_NE(bars, nullptr);   // bars at start
            // One bar for each row of the view, so a row left out or drawn twice is noticed.
            EXPECT_EQ(bars->barSets().value(0)->count(), c.data->RecordCount());
        }
        EXPECT_EQ(titles, c.titles);
        auto* labels = qobject_cast<QBarCategoryAxis*>(g.chart()->axes(Qt::Horizontal).value(0));
        ASSERT_NE(labels, nullptr);
        EXPECT_EQ(labels->categories(), QStringList{"202403"});
        // The article chart starts with value type 2; the other two have no choice of value and
        // carry NoValueType.
        EXPECT_EQ(g.valueType, c.kind == 41 ? 2 : NoValueType);
    }
    QStringList sourcePrints;
    grafikHooks.drucken = [&](kh::db::DataSet& ds, const QString& mask, const QString& title) {
        sourcePrints << QStringLiteral("%1|%2|%3").arg(mask, title).arg(ds.RecordCount());
    };
    TFrm_Grafik firm(0, &w.dmstatistik()->Qy_Firm, grafikHooks);
    firm.show();
    firm.SB_QuellenClick();   // page "Daten": the source rows
    EXPECT_EQ(sourcePrints, QStringList{"KHST_DS*.rtm|Ergebnisdaten|1"});
    EXPECT_EQ(firm.chart()->title(), "Firmenstatistik");
    auto* values = qobject_cast<QValueAxis*>(firm.chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->titleText(), QString("Umsatz in ") + QChar(0x20AC));

    // An empty view: the titles, no points.
    w.dmstatistik()->filter.vonAdresse = "99999";
    // The filter takes effect when the query is opened again. No customer has this number, so the
    // view is empty, and the chart must still come up with its title and one series.
    w.dmstatistik()->openQuery(StatQuery::KD1);
    TFrm_Grafik empty(21, &w.dmstatistik()->query(StatQuery::KD1), grafikHooks);
    empty.show();
    EXPECT_EQ(empty.chart()->title(), "Kundenstatistik (Monat)");
    ASSERT_EQ(empty.chart()->series().size(), 1);
}

// The overview's chart plots the net values of the view, month by month, not
// the deductions beside them.
TEST_P(StatistikChart, OverviewPlotsTheNetValuesOfTheView)
{
    Line sale;
    sale.warenwert = 40, sale.rabatt = 5, sale.verg = 2, sale.netto = 36;
    // A second month beside the March of the set-up, with discounts on both sides. Two months show
    // whether the order is right, and net values that differ from the goods values show which
    // column is drawn.
    document(Doc{.nr = 2, .datum = {2024, 4, 8}}, {sale});
    Line purchase;
    purchase.warenwert = 30, purchase.rabatt = 10, purchase.netto = 27;
    document(Doc{.kz = "E", .nr = 2, .adresse = 20001, .datum = {2024, 4, 9}}, {purchase});
    TFrm_Statistik& w = started();
    prepare(w, "01.03.2024", "30.04.2024");
    w.PC_Main->setCurrentIndex(1);
    w.SE_JAHRVON->setValue(2024);
    w.SE_JahrBIS->setValue(2024);
    QTest::mouseClick(w.SB_Daten, Qt::LeftButton);
    kh::db::DataSet& view = w.dmstatistik()->Qy_Firm;
    ASSERT_EQ(view.RecordCount(), 2);

    TFrm_Grafik g(0, &view, grafikHooks);
    g.show();
    const QList<QAbstractSeries*> series = g.chart()->series();
    ASSERT_EQ(series.size(), 3);
    const auto plotted = [&](int i) {
        std::vector<double> v;
        const QBarSet* set = qobject_cast<QAbstractBarSeries*>(series[i])->barSets().value(0);
        for (int p = 0; p < set->count(); ++p)
            v.push_back(set->at(p));
        return v;
    };
    const char* columns[] = {"VKNWERT", "EKNWERT", "ERNWERT"};
    // The third pair is the first less the second: 22.5 - 12 = 10.5 for March and 36 - 27 = 9 for
    // April.
    const std::vector<double> expected[] = {{22.5, 36}, {12, 27}, {10.5, 9}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(columns[i]);
        std::vector<double> inView;
        // Moves the view's cursor to its end. The chart has been filled before this, and the view
        // is set back to the first row before it is read again below.
        for (view.First(); !view.Eof(); view.Next())
            inView.push_back(view.FieldByName(QString::fromLatin1(columns[i])).asFloat());
        // Compared exactly, without a tolerance: whole numbers and halves have an exact form in a
        // double.
        EXPECT_EQ(inView, expected[i]);
        EXPECT_EQ(plotted(i), inView);
    }
    // The deductions differ, so plotting them would show.
    view.First();
    EXPECT_NE(view.FieldByName("VKWERT").asFloat(), 22.5);
}

TEST_P(StatistikChart, SettingsDialogKeepsOrRebuildsTheSeries)
{
    TFrm_Statistik& w = loaded();
    TFrm_Grafik g(0, &w.dmstatistik()->Qy_Firm, grafikHooks);
    g.show();
    // The pointers themselves are kept. The same pointers after a setting mean that the series
    // were left in place; others mean that they were built anew.
    const QList<QAbstractSeries*> before = g.chart()->series();
    bool wertetypShown = true;
    // Takes the place of the running dialog: it gets the dialog, works its controls and closes it
    // by returning. The flag below starts as true so that a hook that was not called fails the
    // test.
    g.chartDialogHook = [&](TFrm_Chart& d) {
        d.show();
        // isHidden tells whether the box itself was hidden. isVisible would also be false for a
        // box on a tab that is not in front.
        wertetypShown = !d.werteBox->isHidden();
        EXPECT_EQ(d.CLB_Series->count(), 3);
        EXPECT_FALSE(d.stilBox->isHidden());   // "Balken"
    };
    g.SB_ChartDefClick();
    EXPECT_FALSE(wertetypShown);   // value type 99
    EXPECT_EQ(g.chart()->series(), before);
    EXPECT_EQ(g.valueType, NoValueType);

    // Settings that act on the chart at once and keep the series.
    g.chartDialogHook = [&](TFrm_Chart& d) {
        d.SE_MAxPOs->setValue(100);
        d.Cb_Legende->setChecked(false);
        d.Ed_Titel->setText("Umsatz 2024");
        // setText does not send textEdited, which Qt keeps for the user's typing. The signal is
        // sent by hand so that the change reaches the chart.
        emit d.Ed_Titel->textEdited("Umsatz 2024");
        d.CB_Titelart->setCurrentIndex(1);
        // The list now stands on the foot, so the same field writes there. The text comes from the
        // signal, as the field itself is not changed.
        emit d.Ed_Titel->textEdited("Stand März");
        d.CLB_Series->item(1)->setCheckState(Qt::Unchecked);
        d.CB_Achse->setCurrentIndex(3);
        d.CB_Unten->setCurrentIndex(1);
    };
    g.SB_ChartDefClick();
    EXPECT_EQ(g.chart()->series(), before);
    EXPECT_DOUBLE_EQ(qobject_cast<QValueAxis*>(g.chart()->axes(Qt::Vertical).value(0))->max(), 100);
    EXPECT_FALSE(g.chart()->legend()->isVisible());
    EXPECT_EQ(g.chart()->title(), "Umsatz 2024");
    EXPECT_EQ(g.foot()->text(), "Stand März");
    EXPECT_FALSE(g.chart()->series().at(1)->isVisible());
    EXPECT_FALSE(g.chart()->axes(Qt::Horizontal).value(0)->labelsVisible());

    // Going from bars to lines needs series of another class, so this setting cannot keep the old
    // ones.
    g.chartDialogHook = [](TFrm_Chart& d) { d.RG_ChartArt->button(2)->click(); };
    g.SB_ChartDefClick();
    EXPECT_EQ(g.chartType, 2);
    EXPECT_EQ(g.chart()->series().size(), 3);
    // Just the address is compared; the earlier series may be gone and are not used.
    EXPECT_NE(g.chart()->series().first(), before.first());
    EXPECT_EQ(g.chart()->series().first()->type(), QAbstractSeries::SeriesTypeLine);
}

// Title, foot, legend and background settings act on the chart at once; the
// colour and font dialogs answer through the hooks, a cancelled one changes
// nothing; the title keeps its alignment when the chart lays out again, and
// the legend texts survive a rebuilt series.
TEST_P(StatistikChart, TitleLegendAndBackgroundSettingsActOnTheChart)
{
    TFrm_Statistik& w = loaded();
    // Empty stands for a dialog closed by cancel. The hooks read both answers at the time of the
    // click, so the test can change them between two clicks.
    std::optional<QColor> colourAnswer;
    std::optional<QFont> fontAnswer;
    QList<QColor> colourAsked;
    grafikHooks.chooseColour = [&](const QColor& initial) { colourAsked << initial; return colourAnswer; };
    grafikHooks.chooseFont = [&](const QFont&) { return fontAnswer; };
    TFrm_Grafik g(0, &w.dmstatistik()->Qy_Firm, grafikHooks);
    g.resize(900, 600);
    g.show();
    QCoreApplication::processEvents();
    QChart* chart = g.chart();
    const QBrush backgroundBefore = chart->backgroundBrush();
    QFont big;
    big.setPointSize(20);
    const QList<QAbstractSeries*> before = chart->series();
    g.chartDialogHook = [&](TFrm_Chart& d) {
        // Cancelled dialogs: nothing changes.
        d.SB_Hintergrund->click();
        d.SB_TitelSchriftart->click();
        EXPECT_EQ(chart->backgroundBrush(), backgroundBefore);

        d.tabs->setCurrentIndex(3);   // "Titel": the title is chosen
        EXPECT_EQ(d.CB_Titelart->currentIndex(), 0);
        // The alignments are numbered 0 for left, 1 for right and 2 for centred.
        EXPECT_EQ(d.RG_TitelAusrichtung->checkedId(), 2);   // centred at start
        d.RG_TitelAusrichtung->button(1)->click();          // right
        colourAnswer = QColor(Qt::red);
        d.SB_TitelBack->click();
        fontAnswer = big;
        d.SB_TitelSchriftart->click();
        d.CB_Titelart->setCurrentIndex(1);                  // the foot
        // Title and foot each have their own alignment: the title has just gone to the right, and
        // the foot still shows centred.
        EXPECT_EQ(d.RG_TitelAusrichtung->checkedId(), 2);
        d.RG_TitelAusrichtung->button(0)->click();          // left

        d.CB_LegendenStil->setCurrentIndex(3);              // lsLastValues
        d.CB_LegendenText->setCurrentIndex(2);              // right value
        colourAnswer = QColor(Qt::yellow);
        d.SB_LEG_Farbe->click();
        fontAnswer = QFont(QStringLiteral("Sans"), 7);
        d.SB_LEG_FONT->click();
        colourAnswer = QColor(0, 128, 0);
        d.SB_Hintergrund->click();
        d.CB_Einzeldatensatz->setChecked(true);             // no effect
    };
    g.SB_ChartDefClick();
    // Entry 0 is the cancelled question for the chart's background, so the title's background is
    // entry 1.
    EXPECT_EQ(colourAsked.value(1), QColor(Qt::white));     // the title's background starts white
    EXPECT_EQ(chart->series(), before);
    EXPECT_EQ(chart->titleFont().pointSize(), 20);
    EXPECT_EQ(chart->backgroundBrush().color(), QColor(0, 128, 0));
    EXPECT_TRUE(chart->legend()->isBackgroundVisible());
    EXPECT_EQ(chart->legend()->brush().color(), QColor(Qt::yellow));
    EXPECT_EQ(chart->legend()->font().pointSize(), 7);
    const auto labels = [&] {
        QStringList l;
        for (QAbstractSeries* s : chart->series())
            l << chart->legend()->markers(s).value(0)->label();
        return l;
    };
    // Name first, then the last value of the series, as the style and the "right value" setting
    // ask. With one month in the view the last value is its only one.
    EXPECT_EQ(labels(), (QStringList{"VK-Nettowert 22.50", "EK-Nettowert 12.00", "Erlös-Wert 10.50"}));

    // The title stays at the right, also when the chart lays out anew; the
    // foot at the left; the title's background is drawn behind it.
    const auto titleAtTheRight = [&] {
        // The layout of the chart runs with the events; before that the places would be those of
        // the old size.
        QCoreApplication::processEvents();
        QGraphicsTextItem* title = chartTitleItem(*chart);
        ASSERT_NE(title, nullptr);
        EXPECT_NEAR(title->x() + title->boundingRect().width(), chart->rect().right() - 8, 1);
        EXPECT_NEAR(g.foot()->x(), chart->rect().left() + 8, 1);
        const QImage image = g.chartView()->grab().toImage();
        // The text's corner is taken from the item over the chart and the scene to the view, and
        // the pixel one step outside it is read. The background reaches a little beyond the text,
        // so no letter can cover that spot.
        const QPointF corner = chart->mapToScene(chart->mapFromItem(title, title->boundingRect().topLeft()));
        const QPoint at = g.chartView()->mapFromScene(corner) - QPoint(1, 1);
        EXPECT_EQ(image.pixelColor(at), QColor(Qt::red));
    };
    titleAtTheRight();
    g.resize(700, 500);
    titleAtTheRight();

    // Rebuilt series keep the legend texts.
    g.chartDialogHook = [](TFrm_Chart& d) { d.RG_ChartArt->button(2)->click(); };
    g.SB_ChartDefClick();
    EXPECT_NE(chart->series().first(), before.first());
    EXPECT_EQ(labels(), (QStringList{"VK-Nettowert 22.50", "EK-Nettowert 12.00", "Erlös-Wert 10.50"}));
}

// The walls of the flat chart: the back wall is the plot area, the left and
// the bottom wall bands along its edges; visible and white with the window,
// coloured from the colour dialog, put back to white by "zurücksetzen", hidden
// together. The zoom scales the plot's ranges and stays with rebuilt series.
TEST_P(StatistikChart, WallsAndZoomActOnTheChart)
{
    TFrm_Statistik& w = loaded();
    std::optional<QColor> colourAnswer;
    grafikHooks.chooseColour = [&](const QColor&) { return colourAnswer; };
    TFrm_Grafik g(0, &w.dmstatistik()->Qy_Firm, grafikHooks);
    g.resize(900, 600);
    g.show();
    QCoreApplication::processEvents();
    QChart* chart = g.chart();
    auto* values = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(values, nullptr);
    // The range before any zoom, as the measure for the checks below: zoom 200 has to halve it and
    // zoom 100 to bring it back.
    const double span = values->max() - values->min();

    // What is drawn: the middle of each band, and a spot of the plot area
    // away from the bars and the grid lines.
    const auto drawn = [&] {
        // The axes of replaced series go when the event loop deletes them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // processEvents alone does not carry out deferred deletions, which is why they are sent
        // separately in the line before.
        QCoreApplication::processEvents();
        const QImage image = g.chartView()->grab().toImage();
        const auto at = [&](QPointF p) {
            return image.pixelColor(g.chartView()->mapFromScene(chart->mapToScene(p)));
        };
        const QRectF plot = chart->plotArea();
        // The walls lie outside the plot area, the left one beside it and the bottom one beneath
        // it. Half a band's width from the edge is therefore the middle of the band. The answer is
        // in the order left, bottom, back.
        const double half = WallBandWidth / 2;
        return std::array<QColor, 3>{at({plot.left() - half, plot.top() + plot.height() * 0.4}),
                                     at({plot.left() + plot.width() * 0.6, plot.bottom() + half}),
                                     at({plot.right() - plot.width() * 0.03, plot.top() + plot.height() * 0.4})};
    };
    const QColor white(Qt::white), red(Qt::red), blue(Qt::blue), yellow(Qt::yellow), silver(192, 192, 192);
    EXPECT_TRUE(chart->isPlotAreaBackgroundVisible());
    EXPECT_EQ(chart->plotAreaBackgroundBrush().color(), white);
    EXPECT_EQ(drawn(), (std::array{white, white, white}));

    g.chartDialogHook = [&](TFrm_Chart& d) {
        EXPECT_EQ(d.tabs->tabText(5), "3D/Wände");
        EXPECT_TRUE(d.CB_WANDOK->isChecked());
        EXPECT_EQ(d.SE_Zoom->value(), 100);
        d.SB_Links->click();   // cancelled: nothing changes
        EXPECT_EQ(wallColour(*chart, ChartWall::Left), white);
        // Ticked first so that there is something to undo: choosing a colour for the bottom wall
        // must take the tick away again.
        d.CB_untenTrans->setChecked(true);
        colourAnswer = red;
        d.SB_Links->click();
        colourAnswer = blue;
        d.SB_Unten->click();
        EXPECT_FALSE(d.CB_untenTrans->isChecked());   // a chosen colour is no longer the default
        colourAnswer = yellow;
        d.SB_Back->click();
        d.SE_Zoom->setValue(200);
    };
    g.SB_ChartDefClick();
    EXPECT_EQ(chart->plotAreaBackgroundBrush().color(), yellow);
    EXPECT_EQ(wallBand(*chart, ChartWall::Left)->brush().color(), red);
    EXPECT_EQ(wallBand(*chart, ChartWall::Bottom)->brush().color(), blue);
    EXPECT_EQ(drawn(), (std::array{red, blue, yellow}));
    EXPECT_NEAR(values->max() - values->min(), span / 2, span * 1e-6);
    // No events are processed here because drawn() does that before it takes the picture.
    g.resize(700, 450);   // the bands follow the plot area
    EXPECT_EQ(drawn(), (std::array{red, blue, yellow}));

    // A rebuilt series keeps walls and zoom.
    g.chartDialogHook = [](TFrm_Chart& d) { d.RG_ChartArt->button(2)->click(); };
    g.SB_ChartDefClick();
    // The rebuilt series came with new axes. The pointer from before must not be used any more and
    // is fetched again.
    values = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(values, nullptr);
    EXPECT_NEAR(values->max() - values->min(), span / 2, span * 1e-6);
    EXPECT_EQ(drawn()[0], red);

    g.chartDialogHook = [&](TFrm_Chart& d) {
        // A new dialog starts from what the chart has, not from the defaults.
        EXPECT_EQ(d.SE_Zoom->value(), 200);
        d.CB_backTrans->setChecked(true);
        EXPECT_EQ(chart->plotAreaBackgroundBrush().color(), white);
        // Taking the tick away does not bring the yellow back: the chosen colour is forgotten with
        // the reset.
        d.CB_backTrans->setChecked(false);   // stays at the default
        d.CB_LinksTrans->setChecked(true);
        d.SE_Zoom->setValue(100);
    };
    g.SB_ChartDefClick();
    EXPECT_EQ(chart->plotAreaBackgroundBrush().color(), white);
    // Left and back are at their default again, and the bottom wall, which was not touched, keeps
    // its blue.
    EXPECT_EQ(drawn(), (std::array{white, blue, white}));
    EXPECT_NEAR(values->max() - values->min(), span, span * 1e-6);

    // Walls hidden: the chart's silver shows where they were.
    g.chartDialogHook = [](TFrm_Chart& d) { d.CB_WANDOK->setChecked(false); };
    g.SB_ChartDefClick();
    EXPECT_FALSE(chart->isPlotAreaBackgroundVisible());
    EXPECT_FALSE(wallBand(*chart, ChartWall::Bottom)->isVisible());
    EXPECT_EQ(drawn(), (std::array{silver, silver, silver}));
    // Opened once more just to see that the dialog shows the walls as hidden when the chart hides
    // them.
    g.chartDialogHook = [](TFrm_Chart& d) { EXPECT_FALSE(d.CB_WANDOK->isChecked()); };
    g.SB_ChartDefClick();
}

TEST_P(StatistikChart, ExportsPngAndPdfWholeOrNotAtAll)
{
    TFrm_Statistik& w = loaded();
    TFrm_Grafik g(0, &w.dmstatistik()->Qy_Firm, grafikHooks);
    g.resize(800, 500);
    g.show();
    QCoreApplication::processEvents();
    const QString png = QDir(tempDir()).filePath("chart.png");
    // The number chooses the format: 0 is BMP, 1 is PNG and 2 is PDF.
    ASSERT_TRUE(exportChart(*g.chartView(), 1, png));
    const QImage image(png);
    EXPECT_EQ(image.size(), g.chartView()->size() * g.chartView()->devicePixelRatio());
    // Every seventh pixel in both directions is enough to tell a drawn chart from an area of one
    // colour.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 1);

    const QString pdf = QDir(tempDir()).filePath("chart.pdf");
    ASSERT_TRUE(exportChart(*g.chartView(), 2, pdf));
    // The words can be read from the PDF, so the chart was written as text and shapes and not as a
    // picture.
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Firmenstatistik")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString("Umsatz in ") + QChar(0x20AC))) << text.toStdString();
    EXPECT_TRUE(text.contains("202403")) << text.toStdString();

    // A file that cannot be written leaves nothing behind.
    const QString bad = QDir(tempDir()).filePath("missing/chart.png");
    // The directory does not exist and the export must not create it; it answers false.
    EXPECT_FALSE(exportChart(*g.chartView(), 1, bad));
    EXPECT_FALSE(QFile::exists(bad));
}

// Runs write in a child process whose files may not grow beyond a few bytes:
// the system kills the child (SIGXFSZ) at the write that goes further.
// Answers the signal that ended the child, 0 when it ended by itself, -1
// when it hung.
int killedWhileWriting(const std::function<void()>& write)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // Its output must not count as writing (a test log may be a file).
        const int null = open("/dev/null", O_WRONLY);
        // The limit set below counts for regular files, not for a device, so messages sent here
        // cannot end the child early.
        dup2(null, 1);
        dup2(null, 2);
        // An ignored signal is inherited through fork. The write would then fail with an error
        // instead of ending the child, and nothing would be killed.
        std::signal(SIGXFSZ, SIG_DFL);
        // The signal normally writes a core file, which is switched off. The limit of 16 bytes
        // lets a file be created and begun, so the child dies with the export half done.
        const rlimit noCore{0, 0}, limit{16, 16};
        setrlimit(RLIMIT_CORE, &noCore);
        setrlimit(RLIMIT_FSIZE, &limit);
        write();
        // Ends the child without exit handlers and destructors: they belong to the parent, whose
        // database connection and windows the child merely has a copy of.
        _exit(0);
    }
    int status = 0;
    // 3000 looks at 10 milliseconds each give the child about 30 seconds. It is asked without
    // blocking so that a hanging child cannot hold up the test.
    for (int i = 0; i < 3000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        usleep(10000);
    }
    // The second wait takes in the killed child, so that no dead process is left over.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// An export killed in the middle of writing leaves no file under its name:
// the chart in each format, and a grid's export through the grid service.
TEST_P(StatistikChart, AnExportKilledWhileWritingLeavesNoFile)
{
    QObject programm;
    ModuleFactories factories = statistikModuleFactories();
    factories.remove(QStringLiteral("TDM_DB"));
    ASSERT_TRUE(createProgramModules(programm, factories, installStatistikServices));
    ASSERT_NE(DMGRID, nullptr);
    QString gridFile;
    DMGRID->askFileName = [&](const QString&, const QStringList&, int) { return std::optional<QString>(gridFile); };
    TFrm_Statistik& w = loaded();
    dm->Benutzer.einstellungen = QString(100, QLatin1Char('1'));
    w.PC_Main->setCurrentIndex(2);
    // The charts' preparation ended on the article page, so the page was changed back; the export
    // has to follow to this grid.
    ASSERT_EQ(DMGRID->exportGrid(), w.grids.value("DBG_KD1"));
    TFrm_Grafik g(0, &w.dmstatistik()->Qy_Firm, grafikHooks);
    // Small enough that the image is converted in one piece: a forked child
    // has none of the threads that convert bigger ones.
    g.resize(400, 300);
    g.show();
    QCoreApplication::processEvents();
    // 400 by 300 are 120000 pixels, below the 131072 allowed here.
    ASSERT_LT(g.chartView()->width() * g.chartView()->height(), 2 * 65536);

    const QDir dir(tempDir());
    struct Case { const char* file; std::function<void(const QString&)> write; };
    const Case cases[] = {
        {"chart.bmp", [&](const QString& path) { exportChart(*g.chartView(), 0, path); }},
        {"chart.png", [&](const QString& path) { exportChart(*g.chartView(), 1, path); }},
        {"chart.pdf", [&](const QString& path) { exportChart(*g.chartView(), 2, path); }},
        {"kd1.csv", [&](const QString& path) { gridFile = path; DMGRID->CSVExport->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        // The same export without a limit first. It shows that the export works and that its file
        // is bigger than 16 bytes, so the limited one is certain to reach the limit.
        c.write(path);   // not killed: written
        EXPECT_GT(QFileInfo(path).size(), 16);
        // Removed so that a file found after the killed run can only come from that run.
        ASSERT_TRUE(QFile::remove(path));
        EXPECT_EQ(killedWhileWriting([&] { c.write(path); }), SIGXFSZ);
        EXPECT_FALSE(QFile::exists(path));
        // The star also catches names with something added, as a temporary file beside the target
        // would have.
        EXPECT_EQ(dir.entryList({QString::fromLatin1(c.file) + "*"}, QDir::Files), QStringList{});
    }
    window.reset();   // before the grid service ends
}

// Every shipped template prints its tab's loaded view: the title, the period
// of the value row and the figures of the prepared lines.
TEST_P(StatistikChart, EveryTabsTemplatePrintsItsView)
{
    TFrm_Statistik& w = loaded();
    // The supplier page is missing from loaded(), and four of the templates print its views.
    w.PC_Main->setCurrentIndex(3);
    w.SB_DatenClick();
    // Hides the fixture's member of the same name: from here on dm is the window's statistics
    // module with its queries and its filter.
    TDMSTATISTIK& dm = *w.dmstatistik();
    struct Case { const char* file; kh::db::DataSet* data; const char* title; const char* figure; };
    // The figures follow from the two prepared lines: 2,25 is 22.50 for a quantity of 10, and
    // 10,50 is 22.50 less the purchase of 12. The last template uses the overview's view a second
    // time.
    const Case cases[] = {
        {"KHST_FI_Firmenumsatz.rtm", &dm.Qy_Firm, "Firmenumsatz", "22,50"},
        {"KHST_KD_Monatsumsatz.rtm", &dm.query(StatQuery::KD1), "Kundenumsatz monatlich", "Obsthof Berger"},
        {"KHST_KD_KundenArtikel.rtm", &dm.query(StatQuery::KD2), "Kunden/Artikel", "Tomaten"},
        {"KHST_KD_Warengruppe.rtm", &dm.query(StatQuery::KD3), "Warengruppe", "22,50"},
        {"KHST_KD_Adressgruppe.rtm", &dm.query(StatQuery::KD4), "Adressgruppe", "Grosshandel"},
        {"KHST_KD_RennerPenner.rtm", &dm.query(StatQuery::KD5), "Renner/Penner", "25,00"},
        {"KHST_LI_Monatsumsatz.rtm", &dm.query(StatQuery::LF1), "Lieferantenumsatz monatlich", "Gemuesebau Lang"},
        {"KHST_LI_LieferantArtikel.rtm", &dm.query(StatQuery::LF2), "Lieferant/Artikel", "12,00"},
        {"KHST_LI_Warengruppe.rtm", &dm.query(StatQuery::LF3), "Warengruppe", "12,00"},
        {"KHST_LI_Adressgruppe.rtm", &dm.query(StatQuery::LF4), "Adressgruppe", "12,00"},
        {"KHST_AR_Artikelumsatz.rtm", &dm.query(StatQuery::AR1), "Artikelumsatz", "Tomaten"},
        {"KHST_AR_Warengruppenumsatz.rtm", &dm.query(StatQuery::AR2), "Warengruppenumsatz", "22,50"},
        {"KHST_AR_Preisentwicklung.rtm", &dm.query(StatQuery::AR5), "Preisentwicklung", "2,25"},
        {"KHST_AR_Erloese.rtm", &dm.query(StatQuery::AR6), "Artikelerlöse", "10,50"},
        {"KHST_DS_Ergebnisdaten.rtm", &dm.Qy_Firm, "Ergebnisdaten", "202403"},
    };
    // One row with a value for each parameter name, made from the current filter. The function is
    // called on the spot because the values come as strings and the source takes variants.
    kh::report::MemoryDataSource werteRow(reportParameterNames(), {[&] {
                                              QVariantList v;
                                              for (const QString& s : reportParameterValues(dm.filter)) v << s;
                                              return v;
                                          }()});
    kh::report::MemoryDataSource firma({"PA_FIRMENNAME1"}, {{"Kistenhof GmbH"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        kh::report::DataSetSource data(*c.data);
        // The names by which the report tells its three sources apart: the view, the value row and
        // the company.
        kh::report::Pipeline main{"BDEPDaten"}, werte{"BDEPWerte"}, company{"BDEPFirma"};
        main.setSource(&data);
        werte.setSource(&werteRow);
        company.setSource(&firma);
        // A new report for each template, so nothing of the one before remains. It is declared
        // after the sources and pipelines it points to and so ends before them.
        kh::report::Report r;
        r.LoadFromFile(QStringLiteral(KH_SOURCE_DIR "/data/reports/") + QString::fromLatin1(c.file));
        for (kh::report::Pipeline* p : {&main, &werte, &company})
            r.Pipelines.add(p);
        r.DeviceType = kh::report::DevicePdf;
        r.TextFileName = QDir(tempDir()).filePath("tab.pdf");
        // All cases write to the same name. If a file were left, a template that printed nothing
        // would be checked against the output of the one before.
        QFile::remove(r.TextFileName);
        r.Print();
        const QString text = pdfText(r.TextFileName);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.title))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.figure))) << text.toStdString();
        EXPECT_TRUE(text.contains("Kistenhof GmbH")) << text.toStdString();
    }
}

// Parameterised tests run for the parameters named here. The chart tests inherit the fixture but
// form a suite of their own, so they need their own line.
KH_INSTANTIATE_DB_TEST(StatistikWindow);
KH_INSTANTIATE_DB_TEST(StatistikChart);

} // namespace
} // namespace kh::test
