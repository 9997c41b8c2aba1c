#pragma once
// F1 in every window of the program. The base form has a help action of its
// own; the plain dialogs (searches, pick lists, small entry dialogs) have
// none, so a key filter on the application answers F1 there: the dialog's
// own help context is loaded and its page shown.

class QWidget;

namespace kh {

// Installs the filter once for the application; further calls do nothing.
void installHelpKey();

// What F1 does for the window: its help context becomes the current one and
// the help shows that context's page.
void showHelpForWindow(QWidget* window);

} // namespace kh
