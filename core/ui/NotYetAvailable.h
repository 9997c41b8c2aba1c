#pragma once
// The one message for a part of the program that this release does not
// contain yet (a window, a module, a satellite program): the clerk learns
// it before anything else happens, instead of a click that does nothing or
// a technical error about a missing file.

#include <QString>

namespace kh {

// "<what> ist in diesem Programmstand noch nicht vorhanden !"
QString notYetAvailableText(const QString& what);
void reportNotYetAvailable(const QString& what);

} // namespace kh
