/*
 * Flattens the menu bar into lists, walking each heading, its entries and one level of submenu.
 * favouriteCandidates returns readable paths with action names, while toolbarEntries returns the
 * actions themselves. Both follow menu order.
 */
#include "core/ui/FavouritesMenu.h"

#include "core/ui/MenuRights.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace kh {

namespace {

const QString PathSeparator = QStringLiteral(" - ");

QString actionNameOf(const QAction* entry)
{
    const QAction* action = entryAction(entry);
    // An entry without an action behind it gets the placeholder NoFavouriteAction in place of a
    // name.
    return action ? action->objectName() : NoFavouriteAction;
}

QList<QAction*> entriesOf(const QAction* parent)
{
    return parent && parent->menu() ? parent->menu()->actions() : QList<QAction*>{};
}

} // namespace

QString favouriteCaption(const QAction* entry)
{
    // Removes every ampersand, so "&Verkauf" reads "Verkauf".
    return menuEntryCaption(entry).remove(QLatin1Char('&'));
}

QList<FavouriteCandidate> favouriteCandidates(const QMenuBar* menu)
{
    QList<FavouriteCandidate> candidates;
    if (!menu)
        return candidates;
    for (const QAction* heading : menu->actions()) {
        const QString top = favouriteCaption(heading);
        for (const QAction* entry : entriesOf(heading)) {
            const QList<QAction*> subEntries = entriesOf(entry);
            // An entry with a filled submenu is replaced by its sub-entries, giving three-part
            // paths such as "Verkauf - Listen - Umsatz"; one with an empty submenu counts as a
            // plain entry. Captions of "-" are left out.
            if (!subEntries.isEmpty()) {
                for (const QAction* sub : subEntries)
                    if (menuEntryCaption(sub) != QLatin1String("-"))
                        candidates.append({top + PathSeparator + favouriteCaption(entry) + PathSeparator
                                               + favouriteCaption(sub),
                                           actionNameOf(sub)});
            } else if (menuEntryCaption(entry) != QLatin1String("-")) {
                candidates.append({top + PathSeparator + favouriteCaption(entry), actionNameOf(entry)});
            }
        }
    }
    return candidates;
}

// Unlike favouriteCandidates this keeps entries captioned "-", so positions in the two lists need
// not match. The pointers still belong to the menu.
QList<QAction*> toolbarEntries(const QMenuBar* menu)
{
    QList<QAction*> entries;
    if (!menu)
        return entries;
    for (const QAction* heading : menu->actions())
        for (QAction* entry : entriesOf(heading)) {
            const QList<QAction*> subEntries = entriesOf(entry);
            if (subEntries.isEmpty())
                entries << entry;
            else
                entries << subEntries;
        }
    return entries;
}

} // namespace kh
