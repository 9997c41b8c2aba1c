/*
 * Keeps one replaceable callback for the whole process and calls it at every query, so no list is
 * cached.
 */
#include "core/app/PrinterNames.h"

#include <utility>

namespace kh {

namespace {

PrinterNameSource& nameSource()
{
    static PrinterNameSource source;
    return source;
}

} // namespace

void setPrinterNameSource(PrinterNameSource source)
{
    nameSource() = std::move(source);
}

QStringList installedPrinterNames()
{
    return nameSource() ? nameSource()() : QStringList();
}

} // namespace kh
