#pragma once
// Erasing the settled lots (PA_ERLEDIGT): all of them, or only those bought
// (PA_EKDATUM) up to a date. The lot window and the data check use it.

#include <QDate>

#include <optional>

namespace kh::db { class Connection; }

namespace kh {

// The number of lots erased.
qint64 eraseSettledLots(kh::db::Connection& conn, const std::optional<QDate>& boughtUpTo = std::nullopt);

} // namespace kh
