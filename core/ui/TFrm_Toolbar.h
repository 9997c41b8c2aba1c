#pragma once
// "Toobar-Konfiguration": the user picks the menu entries of the favourites
// toolbar from a check list of menu paths and whether the toolbar shows; the
// choice goes to the user's KHTOOLBAR.INI.

#include "core/app/FavouritesFile.h"
#include "core/ui/TFrm_Standard.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kh {

class TFrm_Toolbar : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_Toolbar(const QMenuBar* menu, QString favouritesPath, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QCheckBox* CB_Toolbar = nullptr;
    QToolButton* SpeedButton1 = nullptr;   // "speichern"
    QTabWidget* PageControl1 = nullptr;
    QListWidget* CheckListBox1 = nullptr;  // page "menüstruktur": one line per candidate
    QTreeWidget* TreeView1 = nullptr;      // page "Treeview", hidden
    QPushButton* BT_Laden = nullptr;
    QPushButton* BT_Ex = nullptr;
    QPushButton* BT_Im = nullptr;

    // The candidates in list order (line and action name).
    const QList<FavouriteCandidate>& candidates() const { return m_candidates; }
    void setCandidates(QList<FavouriteCandidate> candidates);

    void FormActivate() override;
    void FormClose() override;
    void ReadFavoriten();
    void SaveFavoriten();
    void SpeedButton1Click();
    int AnzahlChecked() const;
    // Rebuilds the menu tree of the second page.
    void LadenTree();

private:
    const QMenuBar* m_menu;
    QString m_path;
    QList<FavouriteCandidate> m_candidates;
    bool m_read = false;
};

// Shows the configuration for the main menu modally and frees it.
void ToolbarConfig(const QMenuBar* menu, const QString& favouritesPath, QWidget* parent = nullptr);

} // namespace kh
