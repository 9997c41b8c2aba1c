#pragma once
// Document printing on the printers of the system (QPrinterInfo, QPrinter).

#include "documentflow/PrinterAccess.h"

namespace kh {

// The printers of the system.
PrinterAccess systemPrinterAccess();
// Makes them the printer access of document printing (program start).
void installSystemPrinterAccess();

} // namespace kh
