#pragma once
// The complaint reasons of document lines, for the sales and the purchase
// entry: the code list "Reklamationen" as it stands when a window asks.

#include <QStringList>

namespace kh {

// Items and values of the list "Reklamationen" of the code-list module
// (DMBASIS); nothing without it. The module reads its value lists when the
// keyboard row opens: it is opened and closed once here unless it is open.
void reklamationsgruende(QStringList& items, QStringList& values);

} // namespace kh
