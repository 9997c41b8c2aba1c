#pragma once
// A typed line's post in the sales and purchase modules: one transaction
// with the line's bookings, its lot and deposit line and the header totals.
// A new line takes the header for its totals in its before-post handler,
// before anything is written, so that a header held by another user fails
// the post before any row of it exists (a deposit line posted and rolled
// back would stay in the module's lines and count in the next totals), and
// the line is worked out from the header as stored now.

#include <functional>

namespace kh::db { class Connection; class DataSet; }

namespace kh {

// The header taken for a line's totals: asked for before the post, taken by
// the line's before-post handler, given back once the post is through or
// has failed.
class HeaderForTotals
{
public:
    // Before the post: whether its totals follow (a new line, not one of a
    // walk or an automatic deposit line).
    void request(bool totalsFollow);
    // In the line's before-post handler: puts the header into edit (its own
    // edit rules refuse a header held elsewhere) when asked for, once, and
    // only when the line has totals (no text line) and the header is open,
    // not empty and not in edit already.
    void takeIfRequested(kh::db::DataSet& kopf, bool lineHasTotals);
    // The header taken back to browsing (totals that came out as stored leave
    // it unwritten); the lines stay as they are, a line still in edit keeps
    // what was typed.
    void giveBack(kh::db::DataSet& kopf, kh::db::DataSet& lines);

private:
    bool m_requested = false;
    bool m_taken = false;
};

// Posts the line in edit as one user action, the header for its totals asked
// for when totalsFollow. The line's handlers make the post one transaction
// of its own: no second one around it unless one is open already (then the
// post runs inside it) or the lines have no handlers. On failure everything
// is rolled back, the header is given back, rereadAfterRollback runs and the
// error goes on.
void postTypedLine(kh::db::Connection& conn, kh::db::DataSet& lines, kh::db::DataSet& kopf, HeaderForTotals& header,
                   bool totalsFollow, const std::function<void()>& rereadAfterRollback);

} // namespace kh
