#pragma once
// The names of the printers installed on the system. Reading them needs the
// print part of Qt, which belongs to the windows: the windows library
// installs the source at start-up. Without one no printer is known.

#include <QStringList>

#include <functional>

namespace kh {

using PrinterNameSource = std::function<QStringList()>;

// Installs the source of the printer names; an empty one removes it.
void setPrinterNameSource(PrinterNameSource source);

// The printer names of the installed source; empty without one.
QStringList installedPrinterNames();

} // namespace kh
