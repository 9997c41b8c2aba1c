/*
 * Builds the monitor's window in code and keeps it up to date from one TAdsMgmt, which does the
 * reading. The button connects and fills the installation grid; after that the timer refreshes
 * whichever of the other two tabs is in front, and selecting a user reads that user's open tables.
 * Errors are caught in the slots and shown as messages. A failed poll also sets m_pollStopped,
 * which silences the timer until the next click on the button.
 */
#include "maintenance/khadsmgmt/ui/TfrmMain.h"

#include "core/app/Prompts.h"

#include <algorithm>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kh::adsmgmt {

namespace {

// The grid is created without a parent; the tab widget that it is added to takes ownership.
QTableWidget* grid(int rows, int columns)
{
    auto* g = new QTableWidget(rows, columns);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < rows; ++r)
        g->setRowHeight(r, 21);
    return g;
}

// An existing item is reused, so the flags that SetupConfigGrid sets on the titles survive and a
// tick changes nothing but the text. The grid owns the items given to it.
void setCell(QTableWidget* g, int row, int column, const QString& text)
{
    auto* item = g->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        g->setItem(row, column, item);
    }
    item->setText(text);
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Ads Management Test"));
    AdsMgmt1 = new TAdsMgmt(this);
    AdsMgmt1->setObjectName(QStringLiteral("AdsMgmt1"));

    edConnectPath = new QLineEdit;
    btConnect = new QPushButton(QStringLiteral("Verbinden"));
    btConnect->setDefault(true);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Verbindungspfad")));
    top->addWidget(edConnectPath, 1);
    top->addWidget(btConnect);

    sgInstallationInfo = grid(9, 2);
    sgInstallationInfo->setColumnWidth(0, 130);
    sgInstallationInfo->setColumnWidth(1, 200);
    sgConfigInfo = grid(8, 5);
    sgConfigInfo->setColumnWidth(0, 100);
    for (int c = 1; c < 5; ++c)
        sgConfigInfo->setColumnWidth(c, 60);

    auto* users = new QWidget;
    lbUser = new QListWidget;
    lbTables = new QListWidget;
    auto* usersLayout = new QVBoxLayout(users);
    usersLayout->addWidget(lbUser);
    usersLayout->addWidget(new QLabel(QStringLiteral("geöffnete Tabellen")));
    usersLayout->addWidget(lbTables);

    // The order of these calls gives the tabs their indexes, which TimerTimer compares with
    // TabDatenbank and TabBenutzer. Moving a tab means changing those constants too.
    PageControl1 = new QTabWidget;
    PageControl1->addTab(sgInstallationInfo, QStringLiteral("Installationsinformationen"));
    PageControl1->addTab(sgConfigInfo, QStringLiteral("Datenbankinformationen"));
    PageControl1->addTab(users, QStringLiteral("Benutzer"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(50);

    connect(btConnect, &QPushButton::clicked, this, &TfrmMain::btConnectClick);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::TimerTimer);
    connect(lbUser, &QListWidget::itemSelectionChanged, this, &TfrmMain::lbUserClick);

    PageControl1->setCurrentIndex(TabInstallation);
    // Nothing is connected yet, so these calls write titles, empty texts and zeros. They must run
    // before the columns are measured below.
    ShowInstallationInfo();
    SetupConfigGrid();
    ShowActivity();
    // The design widths, widened where this screen's font needs more for a
    // title; the window grows with them.
    for (QTableWidget* g : {sgInstallationInfo, sgConfigInfo})
        for (int c = 0; c < g->columnCount(); ++c) {
            // A title that needs 150 pixels widens a column of 130 to 150, while one that needs 90
            // leaves it at 130.
            const int design = g->columnWidth(c);
            g->resizeColumnToContents(c);
            g->setColumnWidth(c, std::max(design, g->columnWidth(c)));
        }
    Timer1->start();
    setFixedSize(sizeHint().expandedTo(QSize(420, 300)));
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::ShowInstallationInfo()
{
    static const char* const titles[] = {"Registrierter Benutzer", "Seriennummer", "Anzahl Benutzer",
                                         "ADS Version", "Server-Betriebsystem", "Installationsdatum",
                                         "EVAL Ablaufdatum", "ANSI Zeichensatz", "OEM Zeichensatz"};
    for (int r = 0; r < 9; ++r)
        setCell(sgInstallationInfo, r, 0, QString::fromUtf8(titles[r]));
    // The refresh comes before the values are read, and it can throw; btConnectClick catches that.
    AdsMgmt1->RefreshServerInfo();
    const InstallInfo& info = AdsMgmt1->installInfo();
    // The values stand in the order of the titles above. A new line needs an entry in both arrays,
    // the loop bounds and the row count given to grid().
    const QString values[] = {info.registeredOwner.left(36), info.serialNumber, QString::number(info.userCount),
                              info.version,                  AdsMgmt1->serverTypeName(), info.installDate,
                              info.evalExpiry,               info.ansiCharset, info.oemCharset};
    for (int r = 0; r < 9; ++r)
        setCell(sgInstallationInfo, r, 1, values[r]);
}

void TfrmMain::SetupConfigGrid()
{
    static const char* const columns[] = {"", "Current", "Max Used", "Configured", "Rejected"};
    static const char* const rows[] = {"", "User", "Connections", "Workareas", "Tables", "Indexfiles", "Datalocks",
                                       "Workerthreads"};
    // The title cells are written before their flags are set, because item() returns null for a
    // cell that was never filled.
    for (int c = 0; c < 5; ++c)
        setCell(sgConfigInfo, 0, c, QString::fromLatin1(columns[c]));
    for (int r = 1; r < 8; ++r)
        setCell(sgConfigInfo, r, 0, QString::fromLatin1(rows[r]));
    // The title row and column are fixed.
    for (int c = 0; c < 5; ++c)
        sgConfigInfo->item(0, c)->setFlags(Qt::ItemIsEnabled);
    for (int r = 1; r < 8; ++r)
        sgConfigInfo->item(r, 0)->setFlags(Qt::ItemIsEnabled);
}

void TfrmMain::ShowActivity()
{
    AdsMgmt1->RefreshActivity();
    const ActivityInfo& a = AdsMgmt1->activityInfo();
    const ConfigParams& c = AdsMgmt1->configParams();
    // The entries refer to the component's own figures and are used up within this call.
    // ConfigParams has no limit for users, so that line takes the number from the installation
    // information.
    const struct
    {
        const ActivityItem& item;
        int configured;
    } lines[] = {{a.users, AdsMgmt1->installInfo().userCount},
                 {a.connections, c.connections},
                 {a.workAreas, c.workAreas},
                 {a.tables, c.tables},
                 {a.indexes, c.indexes},
                 {a.locks, c.locks},
                 {a.workerThreads, c.workerThreads}};
    // Row 0 holds the titles, hence r + 1: the connections are entry 1 and go to row 2.
    for (int r = 0; r < 7; ++r) {
        setCell(sgConfigInfo, r + 1, 1, QString::number(lines[r].item.inUse));
        setCell(sgConfigInfo, r + 1, 2, QString::number(lines[r].item.maxUsed));
        setCell(sgConfigInfo, r + 1, 3, QString::number(lines[r].configured));
        setCell(sgConfigInfo, r + 1, 4, QString::number(lines[r].item.rejected));
    }
}

void TfrmMain::btConnectClick()
{
    m_pollStopped = false;
    try {
        // An open connection has to be closed first, since setConnectPath throws while connected.
        if (AdsMgmt1->IsConnected())
            AdsMgmt1->setIsConnected(false);
        AdsMgmt1->setConnectPath(edConnectPath->text());
        AdsMgmt1->setIsConnected(true);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    // This block also runs after a failed attempt, so the grid does not keep showing the previous
    // server's values. It has its own try because a failure here stops the polling, unlike one
    // while connecting.
    try {
        ShowInstallationInfo();
    } catch (const std::exception& e) {
        pollFailed(e);
    }
}

void TfrmMain::TimerTimer()
{
    // The timer runs from the start, so this test is what keeps ticks idle before connecting and
    // after a failed poll.
    if (!AdsMgmt1->IsConnected() || m_pollStopped)
        return;
    // Qt does not support exceptions that leave a slot, so they have to end here.
    try {
        if (PageControl1->currentIndex() == TabDatenbank)
            ShowActivity();
        else if (PageControl1->currentIndex() == TabBenutzer)
            RefreshUserList();
    } catch (const std::exception& e) {
        pollFailed(e);
    }
}

void TfrmMain::pollFailed(const std::exception& e)
{
    // Shown once; the next poll waits for "Verbinden".
    m_pollStopped = true;
    // The flag is set before the message appears: if the box runs an event loop, Timer1 goes on
    // ticking and would otherwise raise a further message at each tick.
    showError(QString::fromUtf8(e.what()));
}

void TfrmMain::RefreshUserList()
{
    // The current item can be unselected, for example after clearSelection(), so both conditions
    // are needed before its name counts as the selection.
    const QString selected = lbUser->currentItem() && lbUser->currentItem()->isSelected() ? lbUser->currentItem()->text()
                                                                                           : QString();
    QStringList names;
    for (const QString& entry : AdsMgmt1->UserNames())
        names << entry.section(u'\t', 0, 0);
    // Without the blocker, changes to the list would fire itemSelectionChanged and run
    // lbUserClick, with its query, from within a tick. It lasts until the method returns.
    const QSignalBlocker block(lbUser);
    // Going backwards keeps the remaining indexes valid while lines are taken out. takeItem hands
    // the item over, so it has to be deleted here.
    for (int i = lbUser->count() - 1; i >= 0; --i)
        if (!names.contains(lbUser->item(i)->text()))
            delete lbUser->takeItem(i);
    // Lines added in this loop are found too, so ANNA, ANNA, BERT becomes two lines. Existing
    // lines stay where they are.
    for (const QString& name : names)
        if (lbUser->findItems(name, Qt::MatchExactly).isEmpty())
            lbUser->addItem(name);
    if (selected.isEmpty())
        return;
    const auto again = lbUser->findItems(selected, Qt::MatchExactly);
    if (!again.isEmpty()) {
        lbUser->setCurrentItem(again.first());
    } else {
        // The selected user has gone, and removing the line may have moved the selection to a
        // neighbour. Signals are blocked here, so lbUserClick is called by hand; finding nothing
        // selected, it empties the tables.
        lbUser->clearSelection();
        lbUserClick();
    }
}

void TfrmMain::lbUserClick()
{
    QListWidgetItem* current = lbUser->currentItem();
    if (!current || !current->isSelected()) {
        lbTables->clear();
        return;
    }
    // Cleared before the query, so a failure leaves an empty list and not the previous user's
    // tables.
    lbTables->clear();
    try {
        lbTables->addItems(AdsMgmt1->OpenTables(current->text()));
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The timer stops first, so no tick polls while the connection is being closed.
    Timer1->stop();
    if (AdsMgmt1->IsConnected()) {
        try {
            // A failure to disconnect is dropped so that the window still closes.
            AdsMgmt1->setIsConnected(false);
        } catch (const std::exception&) {
        }
    }
    QDialog::closeEvent(event);
}

// The window gets no parent, so the returned pointer is its sole owner.
std::unique_ptr<TfrmMain> createMonitorWindow()
{
    return std::make_unique<TfrmMain>();
}

} // namespace kh::adsmgmt
