/*
 * Holds the one PrinterAccess all callers share, created on first use.
 */
#include "documentflow/PrinterAccess.h"

namespace kh {

PrinterAccess& printerAccess()
{
    static PrinterAccess access;
    return access;
}

} // namespace kh
