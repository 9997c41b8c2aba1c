#pragma once
// The delta rule: which booking procedures a line operation calls and with
// which values. The sales and the purchase module both call it after a line
// was posted (insert, edit) and before it is deleted, inside the transaction
// of that post, so that a failing booking undoes the line as well.
//
// A line contributes to a balance when the booking's condition holds for it;
// the contribution is keyed (article; lot; deposit type; address and article;
// direction and type always). For an operation:
//   insert  books the line's values;
//   delete  books the line's values as they were (the snapshot), negated;
//   edit    books new - snapshot, when condition and key are unchanged, and
//           skips the booking when what it compares did not change (stock
//           quantity and value; for the deposit stock the quantity only);
//           when the key or the condition changed (another article, lot,
//           deposit type or address, the stock flag switched, ...), the old
//           contribution is reversed in full and the new one booked in full.
// Cut-offs: the stock article counts only lines dated after its AR_INVDATUM
// (the stocktaking holds the rest), an address account moves AA_VORJAHR for a
// line dated on or before its AA_VJDATUM. The procedures decide that by the
// date they are given, so a line whose date moves could cross a cut-off; the
// plan cannot see the cut-offs, so for these balances a changed date counts as
// a key change: the old contribution goes with the old date, the new with the
// new one, which is the difference wherever no cut-off lies between.
// Booked batch rows (direction L) book as StockSigns.h bookedSide says.
// The same condition decides whether a line books on post and whether its
// delete reverses, so that insert + delete always leaves every balance as it was.
//
// Conditions (both directions): nothing for text (T) and ineffective (U)
// lines, nor for sales offers and orders.
//   article stock     kind A, BP_LAGER, BP_MENGE not 0, the stock-article table open
//   article account   kind A, BP_ADRART, the article-account option; purchase: BP_LAGER
//   lot               kind A, BP_LAGER, BP_PARTIE not 0, lot management;
//                     purchase: not an order (B)
//   deposit stock     kind P, BP_KART_ANZAHL not 0, the deposit-stock option;
//                     purchase: BP_LAGER
//   deposit account   kind P, BP_ADRART; purchase: BP_LAGER
// A purchase line of a new lot (types L, R with lot 0) books nothing on the
// lot: the lot is created afterwards with the line's values, and the lot
// number is stored into the line without a booking (the module's handlers
// are detached meanwhile); the line's next edit then books differences.

#include "documents/BookingLine.h"

#include "core/base/Currency.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace kh::db { class Connection; class DataSet; }

namespace kh {

enum class LineMode { Insert = 0, Edit = 1, Delete = 2 };

// The line's current record, or its snapshot (values in field order of the dataset).
BookingLine bookingLineOf(kh::db::DataSet& line);
BookingLine bookingLineOf(kh::db::DataSet& line, const QVariantList& snapshot);
// A line given as values by column name (an imported line).
BookingLine bookingLineOf(const QVariantMap& values);

// What the module knows besides the line.
struct BookingSwitches
{
    bool stockArticles = true;    // the stock-article table is open
    bool articleAccounts = true;  // sales option 3 / purchase option 2 not "0"
    bool depositStock = true;     // sales option 5 / purchase option 3 not "0"
    bool lots = false;            // lot management (purchase option 4) and the lot table open
    // Purchase inserts book onto a lot only when supplier and main article
    // keep lots (LI_PARTIE and HA_PARTIE).
    bool lotOnInsert = true;
};

struct BookingCall
{
    QString procedure;
    QVariantMap params;
};

// The calls of one line operation, in the order the modules make them
// (article stock, account, lot; deposit stock, deposit account). now is the
// line after an insert or edit, before its snapshot (edit, delete).
std::vector<BookingCall> planLineBookings(LineMode mode, const BookingLine* now, const BookingLine* before,
                                          const BookingSwitches& switches);

// Runs the calls inside the caller's transaction (one of their own when there
// is none): on an exception the caller rolls back the line and its bookings.
// A stock article that an article-stock call has to create (under a key lock,
// so that concurrent posts create one row) gets the line's data
// (GB_BelegPosArtikelZuweisen).
void runLineBookings(kh::db::Connection& conn, const std::vector<BookingCall>& calls, const BookingLine* now);

// planLineBookings + runLineBookings.
void bookLine(kh::db::Connection& conn, LineMode mode, const BookingLine* now, const BookingLine* before,
              const BookingSwitches& switches);

} // namespace kh
