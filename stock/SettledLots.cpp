/*
 * Deletes settled lots in one statement; a given date is inclusive, and lots with a NULL purchase
 * date then stay.
 */
#include "stock/SettledLots.h"

#include "core/db/Connection.h"

namespace kh {

qint64 eraseSettledLots(kh::db::Connection& conn, const std::optional<QDate>& boughtUpTo)
{
    if (!boughtUpTo)
        return conn.exec(QStringLiteral("DELETE FROM PARTIE WHERE PA_ERLEDIGT = ?"), {true});
    return conn.exec(QStringLiteral("DELETE FROM PARTIE WHERE PA_ERLEDIGT = ? AND PA_EKDATUM <= ?"), {true, *boughtUpTo});
}

} // namespace kh
