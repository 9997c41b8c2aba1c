/*
 * Applies a user's rights list to the main menu and ties menu entries to the shared actions behind
 * them. The binding keeps the action in a property of the entry, and reading it back is how a lock
 * on an entry reaches the action. Setting the rights enables everything first and then walks the
 * menu once per listed number, comparing it with a running count. Since the numbers are walk
 * positions, adding, moving or removing an entry changes what stored lists mean.
 */
#include "core/ui/MenuRights.h"

#include "core/ui/UiServices.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace kh {

namespace {

const char EntryActionProperty[] = "khEntryAction";
constexpr int MenuLevels = 4;

void walkEntries(const QList<QAction*>& entries, int level,
                 const std::function<void(QAction*)>& visit)
{
    for (QAction* entry : entries) {
        // The visit comes before the descent, so a heading is numbered ahead of its entries: a
        // first heading with two entries takes 0, 1 and 2, and the next heading gets 3.
        visit(entry);
        if (level < MenuLevels && entry->menu())
            walkEntries(entry->menu()->actions(), level + 1, visit);
    }
}

} // namespace

void bindEntryToAction(QAction* entry, QAction* action)
{
    entry->setProperty(EntryActionProperty, QVariant::fromValue(static_cast<QObject*>(action)));
    entry->setEnabled(action->isEnabled());
    // The receiver is passed as context object, so Qt drops the connection when either side is
    // destroyed and the lambda never runs on a dead pointer.
    QObject::connect(entry, &QAction::triggered, action, [action] { action->trigger(); });
    QObject::connect(action, &QAction::changed, entry,
                     [entry, action] { entry->setEnabled(action->isEnabled()); });
}

QAction* entryAction(const QAction* entry)
{
    const QVariant value = entry ? entry->property(EntryActionProperty) : QVariant();
    return value.isValid() ? qobject_cast<QAction*>(value.value<QObject*>()) : nullptr;
}

void walkMenu(const QMenuBar* menu, const std::function<void(QAction*)>& visit)
{
    if (menu)
        walkEntries(menu->actions(), 1, visit);
}

QList<QAction*> menuEntriesInOrder(const QMenuBar* menu)
{
    QList<QAction*> entries;
    walkMenu(menu, [&entries](QAction* entry) { entries << entry; });
    return entries;
}

QString menuEntryCaption(const QAction* entry)
{
    if (!entry)
        return QString();
    if (entry->isSeparator())
        return QStringLiteral("-");
    if (entry->menu())
        return entry->menu()->title();
    return entry->text().section(QLatin1Char('\t'), 0, 0);
}

QList<int> rightsNumbers(const QString& rightsList)
{
    QList<int> numbers;
    for (const QString& part : rightsList.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.toInt(&ok);
        // Blanks around a number do not matter: "3, x,7" gives 3 and 7. An empty list splits into
        // one empty part, which does not convert, so nothing gets locked.
        if (ok)
            numbers << number;
    }
    return numbers;
}

namespace {

void lockEntry(QAction* entry, MasterLocks& locks)
{
    QAction* action = entryAction(entry);
    // Several entries can share an action. Only the first one locked finds it enabled and sets the
    // master flag; later ones just disable themselves.
    const bool actionWasEnabled = action && action->isEnabled();
    entry->setEnabled(false);
    if (actionWasEnabled) {
        action->setEnabled(false);
        if (action->objectName() == QLatin1String("Kunden"))
            locks.kundenGesperrt = true;
        if (action->objectName() == QLatin1String("Lieferanten"))
            locks.lieferantenGesperrt = true;
    }
    // A locked heading (or an entry with sub-entries) locks what lies below
    // it: a disabled menu alone would leave their keys and buttons working.
    if (entry->menu())
        for (QAction* below : entry->menu()->actions())
            lockEntry(below, locks);
}

} // namespace

void SetzteRecht(int runningNumber, int lockedNumber, QAction* entry, MasterLocks& locks)
{
    if (runningNumber == lockedNumber)
        lockEntry(entry, locks);
}

MasterLocks SetzeMenueRechte(QMenuBar* menu, const QString& rightsList)
{
    MasterLocks locks;
    // Release pass: everything a previous login locked (and what the design
    // leaves disabled) becomes usable again.
    walkMenu(menu, [](QAction* entry) {
        entry->setEnabled(true);
        if (QAction* action = entryAction(entry))
            action->setEnabled(true);
    });
    runIgnoringErrors([&] {
        for (int locked : rightsNumbers(rightsList)) {
            // The count restarts for each listed number because each walk starts at the first
            // entry. A number beyond the last entry matches nothing, and a repeated one locks the
            // same entry again without further effect.
            int running = 0;
            walkMenu(menu, [&](QAction* entry) { SetzteRecht(running++, locked, entry, locks); });
        }
    });
    return locks;
}

} // namespace kh
