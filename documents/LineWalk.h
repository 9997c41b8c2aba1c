#pragma once
// The walk of a document's lines after a header change: which header change
// the lines follow (by the number the modules and their callers have always
// used for it), what each change carries into a line, and the one walk the
// sales, purchase and order modules run.

#include "documents/rules/DocumentRulesContext.h"

#include <functional>
#include <optional>

namespace kh::db { class DataSet; }

namespace kh {

// The header changes the lines follow. The numbers are the stored ones.
enum class HeaderChange : int {
    Address = 0,          // BE_ADRESSNR
    Date = 1,             // BE_DATUM
    Currency = 2,         // the prices converted into the header's new currency (the module's own part)
    DeliveryDate = 3,     // BE_LIEFDAT
    SupplierNumber = 4,   // BE_NUMMER_LIEFERANT
    Discount = 5,         // BE_RABATT
    Disposal = 6,         // BE_ENTSORGUNG
    Compensation = 7,     // BE_VERGUETUNG
    Commission = 8,       // BE_PROVISION
    StockPrice = 9,       // the stock price of article and deposit lines
    StockFlag = 10,       // the lines' stock flag from their main article (the sales module's own part)
    NetOnly = 99,         // the line net only
};

constexpr int toStored(HeaderChange c)
{
    return static_cast<int>(c);
}
// The change of a stored number; none for a number no change has.
std::optional<HeaderChange> headerChangeFromStored(int stored);

// What a change carries from the header into the line in edit:
//   address, date, delivery date, the supplier's document number;
//   discount, disposal, compensation, commission: the header's rate into
//     article lines that are no cost article, and the line net;
//   the stock price of article and deposit lines; the line net only.
// False for the changes whose part is the module's own (currency, stock flag).
bool setLineFromHeader(HeaderChange change, kh::db::DataSet& line, kh::db::DataSet& header,
                       const DocumentRulesContext& ctx);

// Whether the walk of that change ends with the header totals rebuilt.
bool walkRebuildsTotals(HeaderChange change);

// Walks every line from the first: puts it into edit, sets what the change
// carries from the header (setLineFromHeader), lets perLine add the module's
// own part (it runs for every line, after the common part), and posts it.
// The lines' handlers stay as the caller left them. A line a failure left in
// edit is cancelled and the error goes on; the caller runs the walk inside
// its transaction.
void walkLines(kh::db::DataSet& lines, kh::db::DataSet& header, HeaderChange change,
               const DocumentRulesContext& ctx, const std::function<void(kh::db::DataSet&)>& perLine = {});

} // namespace kh
