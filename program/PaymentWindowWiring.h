#pragma once
// The payments window behind its two menu entries.

namespace kh {

// "Zahlungen" of sales opens the window for customers (mode 1), that of
// purchase for suppliers (mode 2), modally over the payments module of the
// running program.
void registerPaymentWindows();

} // namespace kh
