// KHADSMGMT's window as the program builds it, with the message boxes
// replaced; the timer's ticks are run by hand.

#include "maintenance/khadsmgmt/ui/TfrmMain.h"

#include "core/db/Table.h"
#include "core/testsupport/RecordingPrompts.h"
#include "maintenance/khadsmgmt/tests/MonitorDb.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace kh;
using namespace kh::adsmgmt;

namespace {

QString cell(QTableWidget* g, int row, int column)
{
    return g->item(row, column) ? g->item(row, column)->text() : QStringLiteral("<none>");
}

QStringList items(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class MonitorWindow : public MonitorDb
{
protected:
    void SetUp() override
    {
        MonitorDb::SetUp();
        // The return inside MonitorDb::SetUp leaves just that method, so the check is repeated
        // here; w stays null for a skipped test.
        if (IsSkipped() || HasFatalFailure())
            return;
        w = createMonitorWindow();
        w->show();
    }
    // The click runs btConnectClick before it returns, so the outcome can be checked right after
    // this call.
    void connectTo(const QString& text)
    {
        w->edConnectPath->setText(text);
        QTest::mouseClick(w->btConnect, Qt::LeftButton);
    }
    // Declared before w and therefore destroyed after it, so the recorder outlives the window.
    test::RecordingPrompts prompts;
    std::unique_ptr<TfrmMain> w;
};

} // namespace

TEST_P(MonitorWindow, BeforeConnectingTitlesEmptyValuesAndZeros)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ads Management Test"));
    EXPECT_EQ(w->PageControl1->currentIndex(), TfrmMain::TabInstallation);
    EXPECT_EQ(w->Timer1->interval(), 50);
    EXPECT_EQ(cell(w->sgInstallationInfo, 0, 0), QStringLiteral("Registrierter Benutzer"));
    EXPECT_EQ(cell(w->sgInstallationInfo, 8, 0), QStringLiteral("OEM Zeichensatz"));
    // Row 2 is the number of users, which shows as "0" without a server; the other values are
    // texts and stay empty.
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(cell(w->sgInstallationInfo, r, 1), r == 2 ? QStringLiteral("0") : QString()) << r;
    EXPECT_EQ(cell(w->sgConfigInfo, 0, 2), QStringLiteral("Max Used"));
    EXPECT_EQ(cell(w->sgConfigInfo, 7, 0), QStringLiteral("Workerthreads"));
    for (int r = 1; r < 8; ++r)
        for (int c = 1; c < 5; ++c)
            EXPECT_EQ(cell(w->sgConfigInfo, r, c), QStringLiteral("0")) << r << "," << c;

    connectTo(QString());
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("ConnectPath darf nicht leer sein")});

    connectTo(path);
    // Still the one message from the empty path: a successful connection adds none.
    EXPECT_EQ(prompts.texts.size(), 1);
    EXPECT_EQ(cell(w->sgInstallationInfo, 4, 1), isPostgres() ? QStringLiteral("Linux") : QStringLiteral("Local"));
    w->PageControl1->setCurrentIndex(TfrmMain::TabDatenbank);
    // The tick refreshes the figures because the database tab is in front. Row 2, column 1 is
    // "Connections", "Current".
    w->TimerTimer();
    EXPECT_NE(cell(w->sgConfigInfo, 2, 1), QStringLiteral("0"));   // the test's own connection

    // Closing goes through closeEvent, which disconnects the component.
    w->close();
    EXPECT_FALSE(w->AdsMgmt1->IsConnected());
}

TEST_P(MonitorWindow, EveryTitleFitsItsColumn)
{
    for (QTableWidget* g : {w->sgInstallationInfo, w->sgConfigInfo})
        for (int r = 0; r < g->rowCount(); ++r)
            for (int c = 0; c < g->columnCount(); ++c) {
                const QTableWidgetItem* item = g->item(r, c);
                if (!item)
                    continue;
                EXPECT_LE(g->fontMetrics().horizontalAdvance(item->text()) + 6, g->columnWidth(c))
                    << item->text().toStdString();
            }
    // The window holds its grids whole.
    EXPECT_GE(w->width(), w->sgInstallationInfo->columnWidth(0) + w->sgInstallationInfo->columnWidth(1));
}

TEST_P(MonitorWindow, UserListedOnceTheirTablesAndLeaving)
{
    auto anna1 = openSecondConnection(QStringLiteral("ANNA"));
    auto anna2 = openSecondConnection(QStringLiteral("ANNA"));
    auto bert = openSecondConnection(QStringLiteral("BERT"));
    connectTo(path);
    w->PageControl1->setCurrentIndex(TfrmMain::TabBenutzer);
    w->TimerTimer();
    QStringList shown = items(w->lbUser);
    // ANNA has two connections, but the list shows a name once.
    EXPECT_EQ(shown.count(QStringLiteral("ANNA")), 1);
    EXPECT_EQ(shown.count(QStringLiteral("BERT")), 1);

    db::Table artikel(*bert, QStringLiteral("ARTIKEL"));
    artikel.Open();
    // Selecting the line fires itemSelectionChanged, which fills lbTables at once, without a tick.
    w->lbUser->setCurrentItem(w->lbUser->findItems(QStringLiteral("BERT"), Qt::MatchExactly).value(0));
    EXPECT_EQ(items(w->lbTables), isPostgres() ? QStringList{QStringLiteral("ARTIKEL")} : QStringList());
    // A refresh keeps the selection.
    w->TimerTimer();
    ASSERT_TRUE(w->lbUser->currentItem());
    EXPECT_EQ(w->lbUser->currentItem()->text(), QStringLiteral("BERT"));

    artikel.Close();
    bert->close();
    w->TimerTimer();
    EXPECT_FALSE(items(w->lbUser).contains(QStringLiteral("BERT")));
    // Qt may move the current item to a neighbour when a line is removed; that user must not end
    // up selected in BERT's place.
    EXPECT_EQ(w->lbUser->selectedItems().size(), 0);
    EXPECT_EQ(items(w->lbTables), QStringList());
    EXPECT_EQ(prompts.texts, QStringList());
}

TEST_P(MonitorWindow, ServerGoneShowsOneMessageUntilConnectingAgain)
{
    if (!isPostgres())
        GTEST_SKIP() << "a local database has no server to lose";
    connectTo(path);
    w->PageControl1->setCurrentIndex(TfrmMain::TabDatenbank);
    w->TimerTimer();
    ASSERT_EQ(prompts.texts, QStringList());

    // The filter on the application name ends the monitor's connection and spares the test's own,
    // which runs this query. count() folds the calls into a single value.
    db().selectValue(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity"
                                    " WHERE application_name = 'KHADSMGMT' AND datname = current_database()"));
    const QDeadlineTimer deadline(5000);
    // The server ends the connection in its own time, so ticks are repeated until one of them
    // fails.
    while (prompts.texts.isEmpty() && !deadline.hasExpired()) {
        QThread::msleep(20);
        w->TimerTimer();
    }
    // Further ticks, also on another tab, must stay silent, because the first failure has stopped
    // the polling.
    for (int i = 0; i < 5; ++i)
        w->TimerTimer();
    w->PageControl1->setCurrentIndex(TfrmMain::TabBenutzer);
    w->TimerTimer();
    EXPECT_EQ(prompts.texts.size(), 1);

    // "Verbinden" connects anew and the polling goes on.
    connectTo(path);
    // The users tab is still in front, so this tick fills lbUser over the new connection.
    w->TimerTimer();
    EXPECT_EQ(prompts.texts.size(), 1) << prompts.texts.join(u'\n').toStdString();
    EXPECT_TRUE(items(w->lbUser).contains(QStringLiteral("TEST")));
}

KH_INSTANTIATE_DB_TEST(MonitorWindow);
