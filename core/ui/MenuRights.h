#pragma once
// Menu rights: a user's rights list holds menu entry numbers, the position
// of an entry in a depth-first walk of the main menu (an entry, then its
// sub-entries, down to four levels), counted from 0 with separators and
// entries without action included. An entry whose number is in the list is
// locked: the entry is disabled and so is its action, with every button and
// key bound to it; a locked heading locks every entry below it that way.

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenuBar;

namespace kh {

// A menu entry and the action it carries are separate objects, as buttons
// share the action: choosing the entry triggers the action, and the entry
// follows the action's enabled state.
void bindEntryToAction(QAction* entry, QAction* action);
// The action behind an entry; null for headings, separators and entries without action.
QAction* entryAction(const QAction* entry);

// Visits the entries of the menu bar in depth-first order, down to four levels.
void walkMenu(const QMenuBar* menu, const std::function<void(QAction* entry)>& visit);
QList<QAction*> menuEntriesInOrder(const QMenuBar* menu);
// The caption of an entry as the menu walkers compare it: a heading's title,
// "-" for a separator (drawn as a line, it has no text), otherwise the text
// without the shortcut shown after a tab.
QString menuEntryCaption(const QAction* entry);

// The numbers of a rights list in list order; parts that are not whole
// numbers are left out.
QList<int> rightsNumbers(const QString& rightsList);

// The two masters whose locking the document windows check.
struct MasterLocks
{
    bool kundenGesperrt = false;     // an entry of the action "Kunden" is locked
    bool lieferantenGesperrt = false; // an entry of the action "Lieferanten" is locked
    bool operator==(const MasterLocks&) const = default;
};

// Locks the entry when its running number is the locked number; an entry
// with sub-entries (a heading) locks them all, with their actions.
void SetzteRecht(int runningNumber, int lockedNumber, QAction* entry, MasterLocks& locks);

// Enables every entry and action, then locks the entries of the rights list.
MasterLocks SetzeMenueRechte(QMenuBar* menu, const QString& rightsList);

} // namespace kh
