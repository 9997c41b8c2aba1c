/*
 * Posts one line and borrows the document header for the totals meanwhile. The order is fixed:
 * request before the post, takeIfRequested from the line's handler during it, giveBack afterwards
 * on success and failure alike. The two flags in HeaderForTotals carry this state between the
 * calls.
 */
#include "documents/LinePost.h"

#include "documents/DocumentModuleRules.h"

#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetGuards.h"

#include <utility>

namespace kh {

void HeaderForTotals::request(bool totalsFollow)
{
    m_requested = totalsFollow;
    m_taken = false;
}

void HeaderForTotals::takeIfRequested(kh::db::DataSet& kopf, bool lineHasTotals)
{
    // The exchange uses up the request even when another condition fails, so a further post within
    // the same action cannot take the header.
    if (std::exchange(m_requested, false) && lineHasTotals && kopf.Active() && !kopf.IsEmpty() && !kopf.isEditing()) {
        kopf.Edit();
        m_taken = true;
    }
}

void HeaderForTotals::giveBack(kh::db::DataSet& kopf, kh::db::DataSet& lines)
{
    m_requested = false;
    // Only a header taken here is cancelled; one the user already had in edit is left alone.
    if (std::exchange(m_taken, false) && kopf.isEditing()) {
        kh::db::MasterLinksHeld held({&lines});
        kopf.Cancel();
    }
}

void postTypedLine(kh::db::Connection& conn, kh::db::DataSet& lines, kh::db::DataSet& kopf, HeaderForTotals& header,
                   bool totalsFollow, const std::function<void()>& rereadAfterRollback)
{
    header.request(totalsFollow);
    const auto giveBackQuietly = [&] {
        // The post's error is what the caller must see.
        try {
            header.giveBack(kopf, lines);
        } catch (...) {
        }
    };
    try {
        if (conn.inTransaction() || !(lines.BeforePost || lines.AfterPost)) {
            runAsOneAction(conn, [&] { lines.Post(); }, [&] {
                giveBackQuietly();
                if (rereadAfterRollback)
                    rereadAfterRollback();
            });
        } else {
            try {
                lines.Post();
            } catch (...) {
                // Comes before the reread, so that the header is out of edit by then. The outer
                // handler calls it again, which does nothing once m_taken is cleared.
                giveBackQuietly();
                if (rereadAfterRollback)
                    rereadAfterRollback();
                throw;
            }
        }
    } catch (...) {
        giveBackQuietly();
        throw;
    }
    header.giveBack(kopf, lines);
}

} // namespace kh
