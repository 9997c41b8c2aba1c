#pragma once
// What the field-sales window needs from the outside: the exchange windows'
// hooks under the program's instance name, and the payment check.

#include "exchange/common/ui/ExchangeWindowHooks.h"

#include <functional>

namespace kh::db { class DataSet; }

namespace kh::khaussendienst {

struct AussendienstHooks : kh::exchange::ExchangeWindowHooks
{
    AussendienstHooks() : ExchangeWindowHooks(QStringLiteral("KHAUSSENDIENST")) {}

    // The payment check for a second payment on an invoice; true: book it.
    std::function<bool(kh::db::DataSet& beleg, kh::db::DataSet& zahlung)> zahlungskontrolle;
};

// The real dialogs, with the suite's mail composer and the payment check.
AussendienstHooks programHooks();

} // namespace kh::khaussendienst
