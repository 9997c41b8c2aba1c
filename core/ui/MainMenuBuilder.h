#pragma once
// Builds the main menu and the action list of the main window from the menu
// definition.

#include <QHash>
#include <QList>
#include <QString>

class QAction;
class QMenuBar;
class QWidget;

namespace kh {

struct MenuEntryDef;

// The action list: one action per name, owned by and reachable in the window.
using ActionList = QHash<QString, QAction*>;

// Fills the menu bar and creates the actions on `window` (their shortcuts work
// anywhere in it). A shortcut that an earlier entry already has is shown in
// the menu but answered by that earlier entry only.
ActionList buildMainMenu(QMenuBar* menu, QWidget* window);

// The definition behind an action (null for an unknown name).
const MenuEntryDef* menuEntryOfAction(const QString& actionName);
// The menu items that buildMainMenu made for entries without an action.
QList<QAction*> menuEntriesWithoutAction(QMenuBar* menu);

// Help context of an action (0 for none).
int actionHelpContext(const QAction* action);

} // namespace kh
