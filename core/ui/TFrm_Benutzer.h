#pragma once
// "Benutzerverwaltung": the program users of the open tenant, with the menu
// rights on a tree that mirrors the main menu (node i is menu entry number
// i, the number the login locks) and the twenty single rights. The window
// edits the current row of a user table the caller owns, with the user table
// rules installed; the password field never shows what is stored.

#include "core/db/DataSet.h"
#include "core/ui/TFrm_Standard.h"

class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kh {

class DataBinder;
class DBGrid;
class DBNavigator;

class TFrm_Benutzer : public TFrm_Standard, private kh::db::DataSetListener
{
    Q_OBJECT
public:
    // userBaseDirectory: the tenant's USER directory.
    TFrm_Benutzer(kh::db::DataSet& users, const QMenuBar* menu, QString userBaseDirectory,
                  QWidget* parent = nullptr);
    ~TFrm_Benutzer() override;

    DBNavigator* DBNavigator1 = nullptr;
    DBGrid* DBG_User = nullptr;
    DataBinder* Binder = nullptr;
    QToolButton* SB_Neu = nullptr;
    QLineEdit* ED_Anmeldename = nullptr;
    QLineEdit* ED_Passwort = nullptr;
    QLineEdit* ED_Name = nullptr;
    QTabWidget* PC_Rechte = nullptr;
    QWidget* TS_Menuerechte = nullptr;
    QWidget* TS_Benutzerrechte = nullptr;
    QTreeWidget* TV_Rechte = nullptr;
    QMenu* PM_Tree = nullptr;
    QAction* MI_Aktivieren = nullptr;
    QAction* MI_Deaktivieren = nullptr;
    QToolButton* SB_open = nullptr;
    QToolButton* sb_ZU = nullptr;
    QToolButton* SB_Save = nullptr;
    QToolButton* SB_Laden = nullptr;
    QToolButton* SB_Return = nullptr;
    QListWidget* CLB_Rechte = nullptr;
    QToolButton* SB_RechteSave = nullptr;
    QToolButton* SB_Memo = nullptr;
    QPlainTextEdit* MM_Einstellungen = nullptr;

    void FormActivate() override;
    void FormClose() override;
    void LadenInTree();
    void DS_UserDataChange();
    void SB_NeuClick();
    bool DBNavigator1BeforeAction(int button);
    void SB_SaveClick();
    void SB_RechteSaveClick();
    void SB_LadenClick();
    void SB_ReturnClick();
    // The pop-up menu on the selected node ("aktivieren" allows, "deaktivieren" locks).
    void setSelectedNodeLocked(bool locked);
    // The space key on the tree.
    void toggleSelectedNode();

    // The user table the window edits (null once it is gone).
    kh::db::DataSet* userTable() const { return m_users; }
    // The tree nodes in menu-walk order (node i is entry number i).
    const QList<QTreeWidgetItem*>& nodes() const { return m_nodes; }
    static bool nodeLocked(const QTreeWidgetItem* node);
    static void setNodeLocked(QTreeWidgetItem* node, bool locked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dataSetEvent(kh::db::DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field* field) override;
    void dataSetDestroyed(kh::db::DataSet& ds) override;
    // Runs a change of the current row without the row display following it.
    template<class F>
    void detached(F&& change);

    kh::db::DataSet* m_users;
    const QMenuBar* m_menu;
    QString m_userBase;
    kh::db::DataSet::Handler m_rulesBeforePost;
    QList<QTreeWidgetItem*> m_nodes;
    bool m_following = true;
    bool m_opened = false;
};

} // namespace kh
