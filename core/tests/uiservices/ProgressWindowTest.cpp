/*
 * Tests the progress window alone, around a report and around running database statements. A run
 * starts with ShowAbbruch or an AbbruchLauf object and makes kh::db::Progress active; HideAbbruch,
 * the end of the outermost AbbruchLauf or closing the window ends it. During a run
 * MyCallbackFunction carries the percentage to the window, and MySQLAbortFunc tells the working
 * code whether a cancel was requested. Clicks come from timers set before the work starts, because
 * the work blocks the test and the events are handled inside it.
 */
#include "core/ui/TFrm_Abbruch.h"

#include "core/db/DbError.h"
#include "core/db/Progress.h"
#include "core/report/Report.h"
#include "core/report/ReportError.h"
#include "core/report/ReportProgress.h"
#include "core/report/TemplateXml.h"
#include "core/ui/ReportProgressWindow.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/testsupport/DbTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace kh;
using kh::test::ScriptedPrompts;

namespace {

// Counts the paint and key events a widget receives.
struct EventCounter : QObject
{
    int paints = 0;
    int keys = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        if (event->type() == QEvent::KeyPress)
            ++keys;
        // False passes the event on; true would keep the widget from painting or taking the key,
        // and the tests would measure something else.
        return false;
    }
};

// A click on the cancel button as the window system delivers it.
void clickCancel(TFrm_Abbruch& window)
{
    // The click goes to the native window rather than to the button, so input blocking applies to
    // it. That needs the position in window coordinates.
    const QPoint centre = window.SB_Abbruch->mapTo(&window, window.SB_Abbruch->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre);
}

} // namespace

// ---- the window alone ------------------------------------------------------------

TEST(ProgressWindow, ShowBeforeTheWindowExistsDoesNothing)
{
    // The window registers itself in this global pointer, so the test holds only while no
    // TFrm_Abbruch is alive.
    ASSERT_EQ(Frm_Abbruch, nullptr);
    ShowAbbruch("Test", "läuft", "");
    EXPECT_FALSE(kh::db::Progress::active());
    AbbruchLauf lauf("Test", "läuft");
    // False means carry on: a loop driven by Schritt() runs through even when there is no window
    // to cancel it.
    EXPECT_FALSE(lauf.Schritt(50));
}

TEST(ProgressWindow, EqualPercentagesRepaintOnceAndMinusOneShowsABusyBar)
{
    TFrm_Abbruch window;
    ShowAbbruch("Statistik", "Umsätze werden gelesen", "Kunde 1");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Statistik");
    EXPECT_EQ(window.Lb_Abbruch->text(), "Umsätze werden gelesen");
    EXPECT_EQ(window.Lb_Progress->text(), "Kunde 1");
    // Lets the first painting finish before the counters are attached, or it would be counted too.
    QApplication::processEvents();

    EventCounter label, bar;
    window.Lb_Abbruch1->installEventFilter(&label);
    window.PB_Abbruch->installEventFilter(&bar);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(MyCallbackFunction(10), 0);
    // Three calls with 10 paint once. No event processing stands between the calls and this check,
    // so the painting happens inside the callback.
    EXPECT_EQ(label.paints, 1);
    EXPECT_EQ(bar.paints, 1);
    EXPECT_EQ(window.Lb_Abbruch1->text(), "10%");
    EXPECT_EQ(window.PB_Abbruch->value(), 10);

    MyCallbackFunction(-1);
    // A maximum of 0 puts a QProgressBar into its busy state; the label keeps the last known
    // percentage. The next real value has to restore the maximum of 100.
    EXPECT_EQ(window.PB_Abbruch->maximum(), 0); // busy
    EXPECT_EQ(window.Lb_Abbruch1->text(), "10%");
    MyCallbackFunction(20);
    EXPECT_EQ(window.PB_Abbruch->maximum(), 100);
    EXPECT_EQ(window.PB_Abbruch->value(), 20);
    HideAbbruch();
}

TEST(ProgressWindow, NestedShowOnlyChangesTextsAndTheOuterRunHidesOnEveryExit)
{
    ScriptedPrompts prompts;
    // Declared outside the try block so that it survives the exception and can be checked after
    // the outer run has been unwound.
    TFrm_Abbruch window;
    try {
        AbbruchLauf outer("Lauf", "außen");
        window.SB_Abbruch->click();
        EXPECT_EQ(prompts.texts(), QStringList{"Abbruch"});
        {
            AbbruchLauf inner("Lauf", "innen", "Schritt 2");
            EXPECT_EQ(window.Lb_Abbruch->text(), "innen");
            EXPECT_EQ(window.Lb_Progress->text(), "Schritt 2");
            // The inner run neither clears the cancel request nor ends the outer run.
            EXPECT_TRUE(inner.Abgebrochen());
        }
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(kh::db::Progress::active());
        // The request made in the outer run is still reported to the database after the inner run
        // has ended.
        EXPECT_EQ(MySQLAbortFunc(), 1);
        // Leaves the block without an explicit hide: only the destructor of the outer run can end
        // it.
        throw std::runtime_error("Fehler im Lauf");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(kh::db::Progress::active());

    // The next run starts without the cancel request.
    AbbruchLauf next("Lauf", "neu");
    EXPECT_FALSE(next.Abgebrochen());
    EXPECT_EQ(MySQLAbortFunc(), 0);
    EXPECT_EQ(window.Lb_Abbruch1->text(), QString());
}

TEST(ProgressWindow, DuringARunOnlyTheProgressWindowTakesInputAndALoopStopsOnCancel)
{
    ScriptedPrompts prompts;
    QLineEdit other;
    other.show();
    TFrm_Abbruch window;
    EventCounter intoOther;
    other.installEventFilter(&intoOther);

    int steps = 0;
    {
        AbbruchLauf lauf("Lauf", "Schleife");
        // Fires while the loop below handles events. The key is sent first, while the run still
        // blocks the other window, and only then the cancel.
        QTimer::singleShot(50, [&] {
            QTest::keyClick(other.windowHandle(), Qt::Key_A);
            clickCancel(window);
        });
        // i / 1000 gives percentages from 0 to 99, each held for 1000 steps. The loop ends early
        // only when Schritt() reports the cancel, which the step count below proves.
        for (int i = 0; i < 100000 && !lauf.Schritt(i / 1000); ++i) {
            ++steps;
            QTest::qWait(1);
        }
    }
    EXPECT_LT(steps, 100000);
    EXPECT_EQ(intoOther.keys, 0);
    EXPECT_TRUE(other.text().isEmpty());
    EXPECT_EQ(prompts.texts(), QStringList{"Abbruch"});

    // Without a run the other window takes its keys again.
    QTest::keyClick(other.windowHandle(), Qt::Key_A);
    EXPECT_EQ(other.text(), "a");
}

TEST(ProgressWindow, AReportOutputRunsInTheWindowAndItsCancelStopsIt)
{
    ScriptedPrompts prompts;
    TFrm_Abbruch window;
    // Connects report output to the window through a global hook, which is set back after Print()
    // so that later reports do not use it.
    installReportProgress();

    // Six sections of ten records within each other: a print without end.
    report::Report r;
    QByteArray xml = "<report>";
    for (int level = 1; level <= 6; ++level)
        xml += "<section pipeline=\"P" + QByteArray::number(level)
               + "\"><detail height=\"5\"><field width=\"20\" height=\"5\" field=\"N\"/></detail>";
    // All six sections are closed only here, which nests them: ten records on each level make 10^6
    // = 1000000 rows in the innermost one.
    xml += QByteArray("</section>").repeated(6) + "</report>";
    r.Template = report::readTemplate(xml);
    // High enough that the page limit does not end the print before the click arrives.
    r.MaxPages = 100000;
    QList<QVariantList> rows;
    for (int n = 1; n <= 10; ++n)
        rows.append(QVariantList{n});
    // The pipelines and the report receive plain pointers, so these vectors own the objects and
    // must live until Print() has returned.
    std::vector<std::unique_ptr<report::MemoryDataSource>> sources;
    std::vector<std::unique_ptr<report::Pipeline>> pipelines;
    for (int level = 1; level <= 6; ++level) {
        sources.push_back(std::make_unique<report::MemoryDataSource>(QStringList{QStringLiteral("N")}, rows));
        pipelines.push_back(std::make_unique<report::Pipeline>(QStringLiteral("P%1").arg(level)));
        pipelines.back()->setSource(sources.back().get());
        r.Pipelines.add(pipelines.back().get());
    }
    r.MainPipeline = QStringLiteral("P1");

    QTemporaryDir dir;
    r.DeviceType = report::DevicePdf;
    r.TextFileName = dir.filePath(QStringLiteral("LISTE.pdf"));
    bool shown = false;
    QTimer::singleShot(300, [&] {
        // Noted during the print, because the window is hidden again by the time Print() has
        // thrown.
        shown = window.isVisible();
        clickCancel(window);
    });
    EXPECT_THROW(r.Print(), report::ReportCancelled);
    report::outputProgress() = report::OutputProgress();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(prompts.texts(), QStringList{"Abbruch"});
    // A cancelled print leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(r.TextFileName));
}

TEST(ProgressWindow, ClosingTheWindowRemovesBothCallbacks)
{
    TFrm_Abbruch window;
    ShowAbbruch("Lauf", "läuft", "");
    EXPECT_TRUE(kh::db::Progress::active());
    // Neither HideAbbruch nor a run object is involved: closing the window has to end the run by
    // itself.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(kh::db::Progress::active());
}

// ---- statements on both engines ------------------------------------------------------

class ProgressDbTest : public kh::test::DbEngineTest
{
protected:
    // A statement that runs far longer than any test waits.
    QString longStatement() const
    {
        // PostgreSQL sleeps for two minutes; the other engine counts up to 2000000000, which keeps
        // it busy instead of waiting.
        return isPostgres() ? QStringLiteral("SELECT COUNT(*) FROM (SELECT pg_sleep(120)) s")
                            : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                             "WHERE x < 2000000000) SELECT COUNT(*) FROM c");
    }
    // A statement long enough to ask the callbacks several times; 300000.
    QString shortRun() const
    {
        // The sleep yields a single row, so the cross join still counts 300000, the same result as
        // the recursion on the other engine.
        return isPostgres() ? QStringLiteral("SELECT COUNT(*) FROM generate_series(1, 300000) g, "
                                             "(SELECT pg_sleep(0.3)) s")
                            : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                             "WHERE x < 300000) SELECT COUNT(*) FROM c");
    }
    // Runs the long statement and presses "Abbruch" while it runs; the error code.
    int cancelledRun(kh::db::Connection& conn, TFrm_Abbruch& window)
    {
        // The timer can fire only if events are handled while selectValue() is busy, so this also
        // tests that the statement keeps calling back.
        QTimer::singleShot(150, [&] { clickCancel(window); });
        try {
            conn.selectValue(longStatement());
        } catch (const kh::db::DbError& e) {
            return e.code();
        }
        // Reached when the statement ends without an error; 0 then fails the comparison with
        // Cancelled in the tests.
        return 0;
    }

    ScriptedPrompts prompts;
};

TEST_P(ProgressDbTest, CancelStopsTheStatementWith9001AndTheNextRunGoesToItsEnd)
{
    TFrm_Abbruch window;
    // Opened before the cancel, so it shows that a connection already open at that time is not
    // affected later.
    auto second = openSecondConnection();
    {
        AbbruchLauf lauf("Statistik", "läuft");
        EXPECT_EQ(cancelledRun(db(), window), kh::db::ErrorCode::Cancelled);
        EXPECT_EQ(prompts.texts(), QStringList{"Abbruch"});
    }
    {
        // The next run is not cancelled, on this connection or another one.
        AbbruchLauf lauf("Statistik", "noch einmal");
        // Lasts long enough for the callbacks to be asked, so a leftover cancel request would stop
        // it here.
        EXPECT_EQ(db().selectValue(shortRun()).toInt(), 300000);
        EXPECT_EQ(second->selectValue(shortRun()).toInt(), 300000);
        EXPECT_FALSE(lauf.Abgebrochen());
    }
    // Outside any run the connection still answers, although one of its statements was broken off.
    EXPECT_EQ(db().selectValue("SELECT 1").toInt(), 1);
}

TEST_P(ProgressDbTest, AfterCancelAndHideAStatementRunsToItsEnd)
{
    TFrm_Abbruch window;
    ShowAbbruch("Statistik", "läuft", "");
    EXPECT_EQ(cancelledRun(db(), window), kh::db::ErrorCode::Cancelled);
    HideAbbruch();
    EXPECT_FALSE(kh::db::Progress::active());
    // Unlike in the test above, no run is active here: the old request must not reach statements
    // that run without the window, nor a connection opened afterwards.
    EXPECT_EQ(db().selectValue(shortRun()).toInt(), 300000);
    EXPECT_EQ(openSecondConnection()->selectValue(shortRun()).toInt(), 300000);
}

KH_INSTANTIATE_DB_TEST(ProgressDbTest);
