/*
 * Lets an administrator edit the program's users: their login data, the menu entries locked for
 * them and their single rights. One dataset of users feeds the grid, the navigator and the bound
 * fields, and its events make the window redraw the rights of the current row. The menu tree is
 * built from the real menu, and a node's position in m_nodes is the entry number under which a
 * lock is stored. Marks in the tree and the list live on screen until a save button writes them to
 * the row; moving to another row replaces them. Writes of rights run through detached(), which
 * holds that redraw back while the row changes. A typed password is handed over by a hook in front
 * of the dataset's post.
 */
#include "core/ui/TFrm_Benutzer.h"

#include "core/app/Prompts.h"
#include "core/app/UserAdmin.h"
#include "core/app/UserRights.h"
#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/GridCursor.h"
#include "core/ui/MenuRights.h"
#include "core/ui/TFrm_Daten.h"
#include "core/ui/UiServices.h"

#include <QColor>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kh {

namespace {

using kh::db::DataSet;
using kh::db::DataSetEvent;

// The lock is kept in the node itself under this role; icon and colour merely display it.
constexpr int NodeLockedRole = Qt::UserRole + 1;

// The user list: a logged-in user shows a red cell in the column "S".
class UserListColours : public QIdentityProxyModel
{
public:
    UserListColours(kh::db::DataSetModel* source, QObject* parent)
        : QIdentityProxyModel(parent)
        , m_source(source)
    {
        setSourceModel(source);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The column is recognised by its field, so the colouring follows US_STATUS if the columns
        // are reordered.
        if (isStatusColumn(index.column())) {
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignCenter);
            // Compares the trimmed display text: "1 " turns the cell red, "0" or an empty value
            // leaves it as the source model has it.
            if (role == Qt::BackgroundRole
                && QIdentityProxyModel::data(index, Qt::DisplayRole).toString().trimmed() == QLatin1String("1"))
                return QColor(Qt::red);
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    bool isStatusColumn(int column) const
    {
        // A column without a field gives a negative index, which must not reach fields().
        const int field = m_source->fieldIndexOfColumn(column);
        return field >= 0 && m_source->dataSet().fields(field).name().toUpper() == QLatin1String("US_STATUS");
    }
    kh::db::DataSetModel* m_source;
};

QToolButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    // A tool button with an icon shows no text by default, so the tooltip is where the user reads
    // what it does.
    button->setToolTip(text);
    return button;
}

QLineEdit* addEdit(QFormLayout* form, QWidget* parent, const char* name, const QString& label)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    form->addRow(label, edit);
    return edit;
}

} // namespace

// The dataset, the menu and the hook on the dataset are used for the window's whole life. The
// dataset is not owned: the destructor gives its hook back, and dataSetDestroyed covers the case
// that it goes first.
TFrm_Benutzer::TFrm_Benutzer(DataSet& users, const QMenuBar* menu, QString userBaseDirectory, QWidget* parent)
    : TFrm_Standard(parent)
    , m_users(&users)
    , m_menu(menu)
    , m_userBase(std::move(userBaseDirectory))
{
    setObjectName(QStringLiteral("Frm_Benutzer"));
    setWindowTitle(QStringLiteral("Benutzerverwaltung"));
    DesignWidth = 630;
    DesignHeight = 530;

    runTagged(QStringLiteral("USER-(1) "), [&] {
        auto* body = new QHBoxLayout(Client);
        DBG_User = new DBGrid(Client);
        DBG_User->setObjectName(QStringLiteral("DBG_User"));
        DBG_User->setEditTriggers(QAbstractItemView::NoEditTriggers);
        DBG_User->setSelectionBehavior(QAbstractItemView::SelectRows);
        auto* model = new kh::db::DataSetModel(users, DBG_User);
        // The list is for choosing a user; changes are made in the bound fields beside it.
        model->setReadOnly(true);
        // This order fixes the column numbers used for the widths below: 0 login name, 1 user
        // name, 2 status.
        model->setColumns({QStringLiteral("US_BEDNAME"), QStringLiteral("US_NAME"), QStringLiteral("US_STATUS")});
        model->setColumnTitle(QStringLiteral("US_BEDNAME"), QStringLiteral("Anmeldename"));
        model->setColumnTitle(QStringLiteral("US_NAME"), QStringLiteral("Benutzernamen"));
        model->setColumnTitle(QStringLiteral("US_STATUS"), QStringLiteral("S"));
        DBG_User->setModel(new UserListColours(model, DBG_User));
        DBG_User->setColumnWidth(0, 100);
        DBG_User->setColumnWidth(1, 100);
        DBG_User->setColumnWidth(2, 18);
        DBG_User->setMaximumWidth(260);
        body->addWidget(DBG_User);

        auto* right = new QVBoxLayout;
        body->addLayout(right, 1);
        auto* tools = new QHBoxLayout;
        SB_Neu = makeButton(Client, "SB_Neu", QStringLiteral("Neuen Bediener anlegen"));
        SB_Neu->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tools->addWidget(SB_Neu);
        DBNavigator1 = new DBNavigator(Client);
        DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
        // Insert is taken out because a new user has to go through SB_NeuClick, which settles a
        // pending edit and unlocks the login name first.
        DBNavigator1->setVisibleButtons(DBNavigator::AllButtons & ~DBNavigator::Buttons(DBNavigator::Insert));
        DBNavigator1->beforeAction = [this](DBNavigator::Button b) { return DBNavigator1BeforeAction(b); };
        tools->addWidget(DBNavigator1);
        tools->addStretch(1);
        right->addLayout(tools);

        auto* fields = new QFormLayout;
        Binder = new DataBinder(users, this);
        ED_Anmeldename = addEdit(fields, Client, "ED_Anmeldename", QStringLiteral("Anmeldename"));
        Binder->bind(ED_Anmeldename, QStringLiteral("US_BEDNAME"));
        // What is stored is a hash: the field only takes a new password.
        ED_Passwort = addEdit(fields, Client, "ED_Passwort", QStringLiteral("Passwort"));
        ED_Passwort->setEchoMode(QLineEdit::Password);
        ED_Passwort->setMaxLength(10);
        // textEdited is sent for typing but not for clear(), so emptying the field by code does
        // not start an edit. The field is not bound, so typing has to put the row into edit mode
        // by hand, otherwise there would be nothing to post. If that fails, the typed text is
        // dropped.
        connect(ED_Passwort, &QLineEdit::textEdited, this, [this] {
            if (!runTagged(QString(), [this] {
                    if (m_users->Active() && !m_users->isEditing())
                        m_users->Edit();
                }))
                ED_Passwort->clear();
        });
        ED_Name = addEdit(fields, Client, "ED_Name", QStringLiteral("Name des Benutzers"));
        Binder->bind(ED_Name, QStringLiteral("US_NAME"));
        const std::pair<const char*, const char*> shown[] = {{"US_LOGIN", "Letzter Login"},
                                                             {"US_LOGOUT", "Letzter Logout"},
                                                             {"US_PCNAME", "PC-Name"},
                                                             {"US_AENDATE", "Änderungsdatum"}};
        // These values are for display: each edit is bound to its field and then locked. The field
        // name serves as object name too, and the labels are read as UTF-8 because of the umlaut.
        for (const auto& [field, label] : shown) {
            QLineEdit* edit = addEdit(fields, Client, field, QString::fromUtf8(label));
            Binder->bind(edit, QString::fromLatin1(field));
            Binder->setLocked(edit, true);
        }
        right->addLayout(fields);

        PC_Rechte = new QTabWidget(Client);
        PC_Rechte->setObjectName(QStringLiteral("PC_Rechte"));
        TS_Menuerechte = new QWidget;
        TS_Menuerechte->setObjectName(QStringLiteral("TS_Menuerechte"));
        auto* menuPage = new QVBoxLayout(TS_Menuerechte);
        auto* treeTools = new QHBoxLayout;
        SB_open = makeButton(TS_Menuerechte, "SB_open", QStringLiteral("alle öffnen"));
        sb_ZU = makeButton(TS_Menuerechte, "sb_ZU", QStringLiteral("alle schließen"));
        SB_Save = makeButton(TS_Menuerechte, "SB_Save", QStringLiteral("Einstellungen speichern"));
        SB_Laden = makeButton(TS_Menuerechte, "SB_Laden", QStringLiteral("Einstellungen eines anderen Users laden"));
        SB_Return = makeButton(TS_Menuerechte, "SB_Return", QStringLiteral("Einstellungen zuücksetzen"));
        SB_open->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
        sb_ZU->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
        SB_Save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
        SB_Laden->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        SB_Return->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
        for (QToolButton* b : {SB_open, sb_ZU, SB_Save, SB_Laden, SB_Return})
            treeTools->addWidget(b);
        treeTools->addStretch(1);
        menuPage->addLayout(treeTools);
        TV_Rechte = new QTreeWidget(TS_Menuerechte);
        TV_Rechte->setObjectName(QStringLiteral("TV_Rechte"));
        TV_Rechte->setHeaderHidden(true);
        TV_Rechte->setContextMenuPolicy(Qt::CustomContextMenu);
        // Needed for the space key, which eventFilter turns into a lock toggle.
        TV_Rechte->installEventFilter(this);
        menuPage->addWidget(TV_Rechte, 1);
        PM_Tree = new QMenu(this);
        PM_Tree->setObjectName(QStringLiteral("PM_Tree"));
        MI_Aktivieren = PM_Tree->addAction(QStringLiteral("aktivieren"));
        MI_Deaktivieren = PM_Tree->addAction(QStringLiteral("deaktivieren"));
        connect(MI_Aktivieren, &QAction::triggered, this, [this] { setSelectedNodeLocked(false); });
        connect(MI_Deaktivieren, &QAction::triggered, this, [this] { setSelectedNodeLocked(true); });
        connect(TV_Rechte, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { PM_Tree->popup(TV_Rechte->viewport()->mapToGlobal(at)); });
        PC_Rechte->addTab(TS_Menuerechte, QStringLiteral("Menürechte"));

        TS_Benutzerrechte = new QWidget;
        TS_Benutzerrechte->setObjectName(QStringLiteral("TS_Benutzerrechte"));
        auto* rightsPage = new QVBoxLayout(TS_Benutzerrechte);
        auto* rightsTools = new QHBoxLayout;
        SB_RechteSave = makeButton(TS_Benutzerrechte, "SB_RechteSave", QStringLiteral("Rechte speichern"));
        SB_RechteSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
        rightsTools->addWidget(SB_RechteSave);
        rightsTools->addStretch(1);
        SB_Memo = new QToolButton(TS_Benutzerrechte);
        SB_Memo->setObjectName(QStringLiteral("SB_Memo"));
        SB_Memo->setFixedSize(8, 8);
        rightsTools->addWidget(SB_Memo);
        rightsPage->addLayout(rightsTools);
        CLB_Rechte = new QListWidget(TS_Benutzerrechte);
        CLB_Rechte->setObjectName(QStringLiteral("CLB_Rechte"));
        // The order of the captions is the order of the switches: item i is read from and saved to
        // switch i, so the list must not be sorted or filtered.
        for (const QString& caption : singleRightCaptions()) {
            auto* item = new QListWidgetItem(caption, CLB_Rechte);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        rightsPage->addWidget(CLB_Rechte, 1);
        MM_Einstellungen = new QPlainTextEdit(TS_Benutzerrechte);
        MM_Einstellungen->setObjectName(QStringLiteral("MM_Einstellungen"));
        Binder->bind(MM_Einstellungen, QStringLiteral("US_EINSTELLUNGEN"));
        // Shows the stored text of the single rights as it is. Changes come from the check list,
        // so the memo stays locked and hidden until SB_Memo toggles it.
        Binder->setLocked(MM_Einstellungen, true);
        MM_Einstellungen->hide();
        rightsPage->addWidget(MM_Einstellungen);
        PC_Rechte->addTab(TS_Benutzerrechte, QStringLiteral("Benutzerrechte"));
        right->addWidget(PC_Rechte, 1);

        connect(SB_Neu, &QToolButton::clicked, this, [this] { SB_NeuClick(); });
        connect(SB_open, &QToolButton::clicked, TV_Rechte, &QTreeWidget::expandAll);
        connect(sb_ZU, &QToolButton::clicked, TV_Rechte, &QTreeWidget::collapseAll);
        connect(SB_Save, &QToolButton::clicked, this, [this] { SB_SaveClick(); });
        connect(SB_Laden, &QToolButton::clicked, this, [this] { SB_LadenClick(); });
        connect(SB_Return, &QToolButton::clicked, this, [this] { SB_ReturnClick(); });
        connect(SB_RechteSave, &QToolButton::clicked, this, [this] { SB_RechteSaveClick(); });
        connect(SB_Memo, &QToolButton::clicked, this,
                [this] { MM_Einstellungen->setVisible(!MM_Einstellungen->isVisible()); });
    });

    // A password typed in is taken by every post of the window, after the
    // table's own rules.
    m_rulesBeforePost = users.BeforePost;
    // The hook sits on the dataset, not on a button, so it also runs for posts by the navigator or
    // SB_NeuClick. The earlier rules go first; if they throw, the password is not taken over.
    users.BeforePost = [this](DataSet& ds) {
        if (m_rulesBeforePost)
            m_rulesBeforePost(ds);
        takeTypedPassword(ds, ED_Passwort->text());
    };
    users.addListener(this);
}

// The hook captures this window, so it must be off the dataset before the window is gone. When the
// dataset was destroyed earlier, m_users is null and there is nothing to restore.
TFrm_Benutzer::~TFrm_Benutzer()
{
    stopListening();
    if (m_users)
        m_users->BeforePost = m_rulesBeforePost;
}

// Runs a change while dataset events do not redraw the rights. Without this, an event in the
// middle of a save would reload tree and list from the row and discard marks not yet saved, such
// as those on the other page. The flag is put back on an exception as well. It is set to true
// rather than to its former value, so calls must not be nested.
template<class F>
void TFrm_Benutzer::detached(F&& change)
{
    m_following = false;
    try {
        change();
    } catch (...) {
        m_following = true;
        throw;
    }
    m_following = true;
}

void TFrm_Benutzer::dataSetEvent(DataSet&, DataSetEvent event, const kh::db::Field*)
{
    switch (event) {
    case DataSetEvent::Opened:
    case DataSetEvent::Scrolled:
    case DataSetEvent::DataChanged:
        // The typed text belongs to the row it was typed for; it must not be posted with another
        // user's row. This happens even while detached() holds the redraw back.
        ED_Passwort->clear();
        break;
    case DataSetEvent::StateChanged:
        // Stored or dropped: the next change starts without a password.
        if (m_users && !m_users->isEditing())
            ED_Passwort->clear();
        break;
    default:
        break;
    }
    // Closed leaves no row to read, and a mere change of state, such as the start of an edit, must
    // not overwrite marks the user has just set.
    if (m_following && event != DataSetEvent::Closed && event != DataSetEvent::StateChanged)
        DS_UserDataChange();
}

void TFrm_Benutzer::dataSetDestroyed(DataSet&)
{
    // The other methods test m_users before they use it, so the window can outlive its dataset.
    m_users = nullptr;
}

void TFrm_Benutzer::FormActivate()
{
    TFrm_Standard::FormActivate();
    // Activation comes again whenever the window gets the focus back, for instance after a
    // message. The loading below must happen once per opening, until FormClose resets the flag.
    if (m_opened || !isVisible() || !m_users)
        return;
    // Set before the work starts, so an activation that arrives during the loading returns at
    // once.
    m_opened = true;
    runTagged(QStringLiteral("USER-(4) "), [this] {
        InitFormular(this);
        if (!m_users->Active())
            m_users->Open();
        DBNavigator1->setDataSet(m_users);
        followCursor(DBG_User, *m_users);
        // Events fired by Open() above may find m_nodes still empty and then mark nothing. The
        // tree has to exist before the closing DS_UserDataChange, which sets the locks of the
        // first user.
        LadenInTree();
        m_users->First();
        DS_UserDataChange();
    });
}

void TFrm_Benutzer::FormClose()
{
    TFrm_Standard::FormClose();
    runTagged(QStringLiteral("USER-(6) "), [this] {
        // The navigator lets go of the dataset before it is closed.
        DBNavigator1->setDataSet(nullptr);
        if (m_users)
            m_users->Close();
    });
    m_opened = false;
}

bool TFrm_Benutzer::nodeLocked(const QTreeWidgetItem* node)
{
    return node && node->data(0, NodeLockedRole).toBool();
}

void TFrm_Benutzer::setNodeLocked(QTreeWidgetItem* node, bool locked)
{
    if (!node)
        return;
    node->setData(0, NodeLockedRole, locked);
    // The icon comes from the style of the tree the node is in, so a node has to be inserted
    // before it is marked; outside a tree it would get the colour but no icon.
    const QStyle* style = node->treeWidget() ? node->treeWidget()->style() : nullptr;
    if (style)
        node->setIcon(0, style->standardIcon(locked ? QStyle::SP_DialogCancelButton : QStyle::SP_DialogApplyButton));
    node->setForeground(0, locked ? QColor(Qt::red) : QColor(Qt::black));
}

// Builds the tree anew from the menu, with all nodes unlocked; the locks of a user are put on
// later by DS_UserDataChange.
void TFrm_Benutzer::LadenInTree()
{
    runTagged(QStringLiteral("USER-(12) "), [this] {
        TV_Rechte->clear();
        // clear() has deleted the nodes, so the pointers to them have to go as well.
        m_nodes.clear();
        // The walk the login's rights walk takes: the node's place in it is the entry number.
        QHash<const QAction*, QTreeWidgetItem*> parentOf;
        // A visited entry notes itself as parent of the entries in its submenu, so the walk must
        // reach a menu before what lies below it. Example: "File" has no noted parent and becomes
        // a top node; its entry "Print" is then found in parentOf and hangs below "File".
        walkMenu(m_menu, [&](QAction* entry) {
            QTreeWidgetItem* parent = parentOf.value(entry);
            auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TV_Rechte);
            node->setText(0, menuEntryCaption(entry));
            setNodeLocked(node, false);
            // Appended for every visited entry without exception; leaving one out would shift the
            // numbers of all that follow and lock the wrong entries.
            m_nodes << node;
            if (entry->menu())
                for (const QAction* below : entry->menu()->actions())
                    parentOf.insert(below, node);
        });
        TV_Rechte->expandAll();
    });
}

// Brings the rights on screen in line with the current row. Marks not yet saved are overwritten.
void TFrm_Benutzer::DS_UserDataChange()
{
    if (!m_users || !m_users->Active())
        return;
    runIgnoringErrors([this] {
        // For the superuser the login name cannot be changed and both rights pages are disabled;
        // for other users all three are released again.
        const bool superuser = isSuperuserRow(*m_users);
        Binder->setLocked(ED_Anmeldename, superuser);
        TS_Menuerechte->setEnabled(!superuser);
        TS_Benutzerrechte->setEnabled(!superuser);

        const QList<int> locked =
            rightsNumbers(menuRightsList(m_users->FieldByName(QStringLiteral("US_RECHTE")).asString(),
                                         QStringLiteral("-")));
        // Visits all nodes, so locks of the previous user are removed too. With locked = {0, 2}
        // and four nodes, 0 and 2 turn red while 1 and 3 turn black.
        for (int i = 0; i < m_nodes.size(); ++i)
            setNodeLocked(m_nodes[i], locked.contains(i));

        const QList<bool> switches =
            singleRightSwitches(m_users->FieldByName(QStringLiteral("US_EINSTELLUNGEN")).asString());
        // Stops at the shorter of the two lists, so a stored text with more or fewer switches than
        // captions does not run past either end.
        for (int i = 0; i < CLB_Rechte->count() && i < switches.size(); ++i)
            CLB_Rechte->item(i)->setCheckState(switches[i] ? Qt::Checked : Qt::Unchecked);
    });
}

void TFrm_Benutzer::setSelectedNodeLocked(bool locked)
{
    QTreeWidgetItem* node = TV_Rechte->currentItem();
    // A "-" is a separator in the menu; the context menu does not lock it.
    if (!node || node->text(0) == QLatin1String("-"))
        return;
    setNodeLocked(node, locked);
}

void TFrm_Benutzer::toggleSelectedNode()
{
    if (QTreeWidgetItem* node = TV_Rechte->currentItem())
        setNodeLocked(node, !nodeLocked(node));
}

bool TFrm_Benutzer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TV_Rechte && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        toggleSelectedNode();
        // Consumes the key, so the tree does not act on the space as well.
        return true;
    }
    return TFrm_Standard::eventFilter(watched, event);
}

// Writes the marks of the whole tree to the current row, not just the changed ones.
void TFrm_Benutzer::SB_SaveClick()
{
    runTagged(QStringLiteral("USER-(16) "), [this] {
        if (!m_users || !m_users->Active())
            return;
        QList<RightsNode> tree;
        // The index goes along as the entry number. It has to be the one the login's walk gives
        // the same entry, which holds as long as m_nodes is in walk order.
        for (int i = 0; i < m_nodes.size(); ++i)
            tree.append({i, m_nodes[i]->text(0), nodeLocked(m_nodes[i])});
        detached([&] { storeMenuRights(*m_users, menuRightsMemo(tree)); });
    });
}

void TFrm_Benutzer::SB_RechteSaveClick()
{
    runTagged(QStringLiteral("USER-(17) "), [this] {
        if (!m_users || !m_users->Active())
            return;
        QList<bool> switches;
        for (int i = 0; i < CLB_Rechte->count(); ++i)
            switches << (CLB_Rechte->item(i)->checkState() == Qt::Checked);
        // The switches are collected before the change starts, so nothing the dataset does during
        // the write can alter them.
        detached([&] { storeSingleRights(*m_users, singleRightsText(switches)); });
    });
}

// Copies the rights of another user, chosen from a list, to the current row. The superuser's row
// is refused as a target.
void TFrm_Benutzer::SB_LadenClick()
{
    runTagged(QStringLiteral("USER-(17) "), [this] {
        if (!m_users || !m_users->Active() || isSuperuserRow(*m_users))
            return;
        // A query of its own on the same connection, so choosing a user in the list does not move
        // the cursor of m_users away from the target row.
        kh::db::Query Qy_UserLaden(*m_users->connection(),
                                   QStringLiteral("SELECT US_BEDNAME, US_NAME, US_EINSTELLUNGEN, US_RECHTE "
                                                  "FROM USERTABLE ORDER BY US_BEDNAME"));
        Qy_UserLaden.setName(QStringLiteral("Qy_UserLaden"));
        Qy_UserLaden.Open();
        // Any answer other than 1 ends here, with the current row unchanged.
        if (GetDaten(Qy_UserLaden) != 1)
            return;
        detached([&] { copyRights(*m_users, Qy_UserLaden); });
        m_users->Refresh();
        // The events of the copy were held back, so tree and list are redrawn here from the
        // refreshed row.
        DS_UserDataChange();
    });
}

// Acts on the row through resetRights and then reads it back, so marks set on screen but not saved
// are lost too.
void TFrm_Benutzer::SB_ReturnClick()
{
    runTagged(QStringLiteral("USER-(17) "), [this] {
        if (!m_users || !m_users->Active())
            return;
        detached([&] { resetRights(*m_users); });
        m_users->Refresh();
        DS_UserDataChange();
    });
}

void TFrm_Benutzer::SB_NeuClick()
{
    runTagged(QStringLiteral("USER-(18) "), [this] {
        if (!m_users || !m_users->Active())
            return;
        // A pending change is settled before the new row starts: Yes posts it, any other answer
        // drops it. If the post throws, the lines below are skipped and no new row is begun.
        if (m_users->isEditing()) {
            if (prompts().show(PromptKind::Warning, QString(), QStringLiteral("Änderungen speichern ?"),
                               PromptYes | PromptNo)
                == PromptYes)
                m_users->Post();
            else
                m_users->Cancel();
        }
        // The row left behind may have been the superuser's, whose login name is locked; a new
        // user needs one typed in.
        Binder->setLocked(ED_Anmeldename, false);
        ED_Anmeldename->setFocus();
        m_users->Append();
    });
}

// Offers to create the user's directory before the row is posted. The answer is true in every
// case, so neither a "No" nor an error in this step keeps the navigator from posting.
bool TFrm_Benutzer::DBNavigator1BeforeAction(int button)
{
    if (button != DBNavigator::Post)
        return true;
    runTagged(QStringLiteral("USER-(8) "), [this] {
        // Without a login name no directory is offered.
        if (!m_users || !m_users->Active()
            || m_users->FieldByName(QStringLiteral("US_BEDNAME")).asString().trimmed().isEmpty())
            return;
        const QString dir = userDirectoryOf(*m_users, m_userBase);
        // An existing directory raises no question, so later posts for the same user go through
        // quietly.
        if (QDir(dir).exists())
            return;
        if (askYesNo(QStringLiteral("Neues Verzeichnis %1 anlegen ?").arg(dir)))
            QDir().mkpath(dir);
    });
    return true;
}

} // namespace kh
