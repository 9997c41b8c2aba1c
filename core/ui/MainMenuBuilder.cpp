/*
 * Turns the ordered menu definition into menus and a table of actions by name. One pass goes
 * through the list: a heading opens a menu, and the entries after it go there until the next
 * heading. An entry with an action yields two objects, the visible menu item and an action owned
 * by the window, which bindEntryToAction ties together. Help context and the no-action mark travel
 * as dynamic properties, which the query functions further down read back.
 */
#include "core/ui/MainMenuBuilder.h"

#include "core/ui/MainMenuDefinition.h"
#include "core/ui/MenuRights.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QWidget>

namespace kh {

namespace {

const char HelpContextProperty[] = "khHelpContext";
const char NoActionProperty[] = "khNoAction";

QAction* makeAction(QWidget* window, const QString& name, const QString& caption,
                    const QString& keys, int helpContext, QSet<QKeySequence>& usedKeys)
{
    auto* action = new QAction(caption, window);
    action->setObjectName(name);
    action->setProperty(HelpContextProperty, helpContext);
    if (!keys.isEmpty()) {
        const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
        // Qt treats one sequence on two enabled actions of a window as ambiguous and triggers
        // neither, so the first taker keeps it. "Ctrl+F8" goes to GutschriftenEK; OPEK comes later
        // and gets no shortcut.
        if (!usedKeys.contains(sequence)) {
            usedKeys.insert(sequence);
            action->setShortcut(sequence);
            action->setShortcutContext(Qt::WindowShortcut);
        }
    }
    window->addAction(action);
    return action;
}

QString captionOfAction(const MenuEntryDef& entry)
{
    // The invoice entry of the sales menu carries the action "Warenausgang".
    if (entry.action == QLatin1String("RechnungVK"))
        return QStringLiteral("Warenausgang");
    return entry.caption;
}

} // namespace

ActionList buildMainMenu(QMenuBar* menu, QWidget* window)
{
    ActionList actions;
    QSet<QKeySequence> usedKeys;
    QMenu* current = nullptr;
    for (const MenuEntryDef& entry : mainMenuDefinition()) {
        if (entry.effect == MenuEffect::Heading) {
            current = menu->addMenu(entry.caption);
            continue;
        }
        if (!current)
            continue;
        if (entry.effect == MenuEffect::Separator) {
            // A line; the menu walk reports it as "-" (menuEntryCaption).
            current->addSeparator();
            continue;
        }
        // Qt shows the text after the tab in the shortcut column, so the item displays its key
        // without registering it a second time.
        const QString label =
            entry.keys.isEmpty() ? entry.caption
                                 : entry.caption + QLatin1Char('\t')
                                       + QKeySequence::fromString(entry.keys, QKeySequence::PortableText)
                                             .toString(QKeySequence::NativeText);
        QAction* item = current->addAction(label);
        if (entry.action.isEmpty()) {
            // The mark lets menuEntriesWithoutAction find these items later, since they are
            // missing from the action list.
            item->setProperty(NoActionProperty, true);
            item->setEnabled(entry.designEnabled);
            continue;
        }
        QAction* action = makeAction(window, entry.action, captionOfAction(entry), entry.keys,
                                     entry.helpContext, usedKeys);
        if (!entry.hint.isEmpty()) {
            action->setToolTip(entry.hint);
            action->setStatusTip(entry.hint);
            item->setStatusTip(entry.hint);
        }
        action->setEnabled(entry.designEnabled);
        bindEntryToAction(item, action);
        actions.insert(entry.action, action);
    }
    // These come after the menu entries, so a menu entry wins a key that both name.
    for (const ExtraActionDef& extra : mainWindowExtraActions())
        actions.insert(extra.action,
                       makeAction(window, extra.action, extra.caption, extra.keys, 0, usedKeys));
    return actions;
}

const MenuEntryDef* menuEntryOfAction(const QString& actionName)
{
    for (const MenuEntryDef& entry : mainMenuDefinition())
        if (entry.action == actionName)
            return &entry;
    return nullptr;
}

QList<QAction*> menuEntriesWithoutAction(QMenuBar* menu)
{
    QList<QAction*> items;
    for (QMenu* sub : menu->findChildren<QMenu*>())
        for (QAction* item : sub->actions())
            if (item->property(NoActionProperty).toBool())
                items << item;
    return items;
}

int actionHelpContext(const QAction* action)
{
    // An action without the property gives an invalid variant, which toInt turns into 0.
    return action ? action->property(HelpContextProperty).toInt() : 0;
}

} // namespace kh
