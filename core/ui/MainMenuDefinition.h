#pragma once
// The main menu of the main program: every entry in menu order with its
// caption, action, keys, help context and what choosing it does. The
// position of an entry in this list is its menu entry number, the number a
// user's rights list holds.

#include <QString>

#include <vector>

namespace kh {

enum class MenuEffect {
    Heading,     // top-level menu heading
    Separator,   // "-"
    NoAction,    // an entry without action (clicking it does nothing)
    OpenWindow,  // opens windowClass modally with windowCaption
    StartProgram,// starts program with the standard satellite arguments and waits
    Special,     // handled by its action (log-off, tenant change, document entry ...)
};

struct MenuEntryDef
{
    int level = 1;           // 0 top-level heading, 1 entry of a heading
    QString caption;
    QString action;          // empty: no action
    QString keys;            // shortcut in portable text form ("F2", "Ctrl+F8")
    int helpContext = 0;     // 0: none
    MenuEffect effect = MenuEffect::NoAction;
    QString windowClass;     // OpenWindow
    QString windowCaption;   // OpenWindow
    QString program;         // StartProgram (and the backup)
    QString errorTag;        // tag of errors raised by the action ("HP-(38) ")
    QString hint;
    bool designEnabled = true; // false: disabled until the rights' release pass
};

// The 116 entries, numbered 0 to 115 by their position.
const std::vector<MenuEntryDef>& mainMenuDefinition();

// An action that no menu entry carries: a button or key of the main window,
// or another window, reaches it.
struct ExtraActionDef
{
    QString action;
    QString caption;
    QString keys;
    QString program;
    QString errorTag;
    // A window the action opens under its caption (no menu entry reaches it).
    QString windowClass = {};
    QString windowCaption = {};
};
const std::vector<ExtraActionDef>& mainWindowExtraActions();

} // namespace kh
