#pragma once
// Help contexts: which page of the help F1 opens for a window. The table is
// kept as "form name=context" lines; form names are matched without regard
// to case.

#include <QString>
#include <QStringList>

namespace kh {

inline constexpr int DefaultHelpContext = 1000;

// The table delivered with the program, in its fixed order.
const QStringList& embeddedHelpContexts();

// The program's own contexts for windows that the delivered table leaves
// without a page of their own (no entry, or an entry shared with the main
// window or another window). Looked up before the delivered table, so every
// window of the program opens its own help page.
const QStringList& windowHelpContexts();

// The context of a form: its entry converted to an integer; 1000 when the
// form has no entry, the entry is 0 or not a whole number.
int helpContextFor(const QStringList& table, const QString& formName);

} // namespace kh
