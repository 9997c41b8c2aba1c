/*
 * Lets the user tick menu entries as favourites and stores them together with the toolbar switch
 * under the given path. ToolbarConfig hands the menu's candidates to setCandidates, the first
 * activation ticks those already stored, and the save button writes the ticked ones and closes the
 * window. Row i of the list belongs to entry i of m_candidates, which is how a tick leads back to
 * its candidate. The tree is filled from the same menu, but its page is hidden and plays no part
 * in saving.
 */
#include "core/ui/TFrm_Toolbar.h"

#include "core/app/Prompts.h"
#include "core/ui/FavouritesMenu.h"
#include "core/ui/MenuRights.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace kh {

namespace {

// The menu tree shows every level; headings and separators cannot be ticked.
void addTreeEntries(QTreeWidgetItem* parent, const QMenu* menu)
{
    for (const QAction* entry : menu->actions()) {
        auto* item = new QTreeWidgetItem(parent, QStringList{menuEntryCaption(entry)});
        // A separator gets no check state at all, and Qt draws a check box only for items that
        // have one.
        if (menuEntryCaption(entry) == QLatin1String("-"))
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        else
            item->setCheckState(0, Qt::Unchecked);
        // Recursion follows the submenus to any depth, each level hanging below its own entry.
        if (entry->menu())
            addTreeEntries(item, entry->menu());
    }
}

} // namespace

// Only the pointer to the menu is kept, and LadenTree reads it again on each call, so the menu
// must outlive the window.
TFrm_Toolbar::TFrm_Toolbar(const QMenuBar* menu, QString favouritesPath, QWidget* parent)
    : TFrm_Standard(parent)
    , m_menu(menu)
    , m_path(std::move(favouritesPath))
{
    setObjectName(QStringLiteral("Frm_Toolbar"));
    setWindowTitle(QStringLiteral("Toobar-Konfiguration"));
    DesignHeight = 450;
    DesignWidth = 420;

    auto* layout = new QVBoxLayout(Client);
    Label1 = new QLabel(QStringLiteral("Wählen Sie den Menüpunkt aus der in Ihrer Favoritenliste stehen soll !"),
                        Client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    auto* row = new QHBoxLayout;
    CB_Toolbar = new QCheckBox(QStringLiteral("Toolbar"), Client);
    CB_Toolbar->setObjectName(QStringLiteral("CB_Toolbar"));
    row->addWidget(CB_Toolbar);
    row->addStretch(1);
    SpeedButton1 = new QToolButton(Client);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("speichern"));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    row->addWidget(SpeedButton1);
    layout->addLayout(row);

    PageControl1 = new QTabWidget(Client);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Created without a parent because addTab hands the page to the tab widget, which then owns
    // it.
    CheckListBox1 = new QListWidget;
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    PageControl1->addTab(CheckListBox1, QStringLiteral("menüstruktur"));
    auto* treePage = new QWidget;
    auto* treeLayout = new QVBoxLayout(treePage);
    TreeView1 = new QTreeWidget(treePage);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    treeLayout->addWidget(TreeView1, 1);
    auto* treeButtons = new QHBoxLayout;
    BT_Laden = new QPushButton(QStringLiteral("Laden"), treePage);
    BT_Ex = new QPushButton(QStringLiteral("Ex"), treePage);
    BT_Im = new QPushButton(QStringLiteral("Im"), treePage);
    for (QPushButton* b : {BT_Laden, BT_Ex, BT_Im})
        treeButtons->addWidget(b);
    treeLayout->addLayout(treeButtons);
    connect(BT_Laden, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { LadenTree(); }); });
    connect(BT_Ex, &QPushButton::clicked, TreeView1, &QTreeWidget::collapseAll);
    connect(BT_Im, &QPushButton::clicked, TreeView1, &QTreeWidget::expandAll);
    PageControl1->addTab(treePage, QStringLiteral("Treeview"));
    // The tree is kept for a later use; the choice is made on the list.
    PageControl1->setTabVisible(1, false);
    layout->addWidget(PageControl1, 1);
    // The tree can be filled here since the menu is already known; the list stays empty until
    // setCandidates is called.
    LadenTree();
}

// Replaces list and candidates together so that their indexes keep matching. Call it before the
// window is first activated: the stored favourites are ticked only once, and rows added later
// would stay unticked.
void TFrm_Toolbar::setCandidates(QList<FavouriteCandidate> candidates)
{
    m_candidates = std::move(candidates);
    CheckListBox1->clear();
    for (const FavouriteCandidate& c : m_candidates) {
        auto* item = new QListWidgetItem(c.line, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Needed although unticked looks like the default: without a check state the row would
        // show no box.
        item->setCheckState(Qt::Unchecked);
    }
}

void TFrm_Toolbar::LadenTree()
{
    // Cleared first so that loading again does not double the entries. Without a menu the tree
    // stays empty.
    TreeView1->clear();
    if (!m_menu)
        return;
    for (const QAction* heading : m_menu->actions()) {
        auto* root = new QTreeWidgetItem(TreeView1, QStringList{menuEntryCaption(heading)});
        root->setFlags(root->flags() & ~Qt::ItemIsUserCheckable);
        if (heading->menu())
            addTreeEntries(root, heading->menu());
    }
    TreeView1->expandAll();
}

void TFrm_Toolbar::FormActivate()
{
    TFrm_Standard::FormActivate();
    // Once: later activations (after a message of this window) keep what the user ticked.
    if (m_read)
        return;
    // Set before the work below, so an activation arriving during it, or after it failed, does not
    // start it again.
    m_read = true;
    InitFormular(this);
    ReadFavoriten();
}

// Finds stored favourites by the row's text, not by its position, so they are still recognised
// after entries have moved in the menu. Rows without a match are unticked explicitly.
void TFrm_Toolbar::ReadFavoriten()
{
    const QStringList keys = favouriteKeys(m_path);
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        QListWidgetItem* item = CheckListBox1->item(i);
        item->setCheckState(isChosenFavourite(keys, item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

int TFrm_Toolbar::AnzahlChecked() const
{
    int checked = 0;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            ++checked;
    return checked;
}

// Writes the ticked candidates in list order. An empty choice is reported but still saved: with 0
// ticks and the toolbar box set, the box is cleared and an empty list is written with the switch
// off.
void TFrm_Toolbar::SaveFavoriten()
{
    if (AnzahlChecked() == 0) {
        showInformation(QStringLiteral("Keine Favoriten ausgewählt !"));
        CB_Toolbar->setChecked(false);
    }
    QList<FavouriteCandidate> chosen;
    // The second bound keeps at(i) within m_candidates should the list ever have more rows.
    for (int i = 0; i < CheckListBox1->count() && i < m_candidates.size(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            chosen << m_candidates.at(i);
    // A failed write becomes an exception, so that SpeedButton1Click can tell it from success.
    if (!writeFavourites(m_path, chosen, CB_Toolbar->isChecked()))
        throw std::runtime_error(QStringLiteral("%1 konnte nicht gespeichert werden").arg(m_path).toStdString());
}

void TFrm_Toolbar::SpeedButton1Click()
{
    // Closes only after a successful save; on an error the window stays open with the ticks as
    // they were.
    if (runTagged(QString(), [this] { SaveFavoriten(); }))
        close();
}

void TFrm_Toolbar::FormClose()
{
    TFrm_Standard::FormClose();
    // Appears at every close, whether or not anything was saved.
    showInformation(QStringLiteral("Die Änderungen werden erst nach dem \r\nnächsten Programmstart wirksam !"));
}

void ToolbarConfig(const QMenuBar* menu, const QString& favouritesPath, QWidget* parent)
{
    TFrm_Toolbar window(menu, favouritesPath, parent);
    // Must precede exec, whose first activation reads the stored favourites into these rows.
    window.setCandidates(favouriteCandidates(menu));
    window.exec();
}

} // namespace kh
