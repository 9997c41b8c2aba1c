#pragma once
// What the transfer window needs from the outside: the exchange windows'
// hooks under the program's instance name.

#include "exchange/common/ui/ExchangeWindowHooks.h"

namespace kh::khbtrans {

struct BTransHooks : kh::exchange::ExchangeWindowHooks
{
    BTransHooks() : ExchangeWindowHooks(QStringLiteral("KHBTRANS")) {}
};

// The real dialogs, with the exchange mail dialog.
BTransHooks programHooks();

} // namespace kh::khbtrans
