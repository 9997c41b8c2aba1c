/*
 * Carries header changes into the lines of a document. walkLines drives the loop and calls
 * setLineFromHeader for each line, which copies a header field or works out a price or net with
 * the line arithmetic. walkRebuildsTotals only answers a question; the walk itself does not touch
 * the totals. No state is kept between calls.
 */
#include "documents/LineWalk.h"

#include "documents/rules/DocumentCodes.h"
#include "documents/DocumentModuleRules.h"
#include "documents/rules/LineArithmetic.h"

#include "core/db/DataSet.h"

namespace kh {

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1StringView(name));
}

QString kindOf(kh::db::DataSet& line, const char* field)
{
    return f(line, field).asString().left(1).toUpper();
}

} // namespace

std::optional<HeaderChange> headerChangeFromStored(int stored)
{
    // 10 and 99 pass, while the gap from 11 to 98 and negative numbers give none, so the cast
    // yields only declared values.
    if ((stored >= 0 && stored <= 10) || stored == 99)
        return static_cast<HeaderChange>(stored);
    return std::nullopt;
}

bool setLineFromHeader(HeaderChange change, kh::db::DataSet& bp, kh::db::DataSet& be, const DocumentRulesContext& c)
{
    const std::optional<Posart> posart = posartOf(bp);
    switch (change) {
    case HeaderChange::Address: f(bp, "BP_ADRESSNR").setValue(f(be, "BE_ADRESSNR").value()); return true;
    case HeaderChange::Date: f(bp, "BP_DATUM").setValue(f(be, "BE_DATUM").value()); return true;
    case HeaderChange::DeliveryDate: f(bp, "BP_LIEFDAT").setValue(f(be, "BE_LIEFDAT").value()); return true;
    case HeaderChange::SupplierNumber: f(bp, "BP_INTERNENR").setValue(f(be, "BE_NUMMER_LIEFERANT").value()); return true;
    case HeaderChange::Discount:
    case HeaderChange::Disposal:
    case HeaderChange::Compensation:
    case HeaderChange::Commission: {
        static const char* const pairs[4][2] = {{"BP_RABATT", "BE_RABATT"},
                                                {"BP_ENTSORGUNG", "BE_ENTSORGUNG"},
                                                {"BP_VERGUETUNG", "BE_VERGUETUNG"},
                                                {"BP_PROVISION", "BE_PROVISION"}};
        // Relies on the four rates having consecutive numbers in the order of pairs: Compensation
        // is 7, 7 - 5 = 2, which selects BP_VERGUETUNG.
        const int i = toStored(change) - toStored(HeaderChange::Discount);
        if (posart == Posart::Article && kindOf(bp, "BP_ART") != QLatin1String("K"))
            f(bp, pairs[i][0]).setValue(f(be, pairs[i][1]).value());
        // Runs after the rate is set, so the net can take it in, and also for lines that did not
        // receive the rate.
        f(bp, "BP_NETTO").setAsCurrency(lineNetRounded(bp, be, c));
        return true;
    }
    case HeaderChange::StockPrice:
        // Other kinds keep their stock price, yet the change still counts as handled.
        if (posart == Posart::Article || posart == Posart::Deposit)
            f(bp, "BP_LPREIS").setAsCurrency(SetLagerPreis(be, bp, c));
        return true;
    case HeaderChange::NetOnly: f(bp, "BP_NETTO").setAsCurrency(lineNetRounded(bp, be, c)); return true;
    case HeaderChange::Currency:
    case HeaderChange::StockFlag: return false;
    }
    return false;
}

bool walkRebuildsTotals(HeaderChange change)
{
    // The remaining changes, StockPrice among them, fall to the default and leave the totals as
    // they are.
    switch (change) {
    case HeaderChange::Currency:
    case HeaderChange::Discount:
    case HeaderChange::Disposal:
    case HeaderChange::Compensation:
    case HeaderChange::Commission:
    case HeaderChange::NetOnly: return true;
    default: return false;
    }
}

void walkLines(kh::db::DataSet& lines, kh::db::DataSet& header, HeaderChange change, const DocumentRulesContext& ctx,
               const std::function<void(kh::db::DataSet&)>& perLine)
{
    try {
        lines.First();
        while (!lines.Eof()) {
            lines.Edit();
            // The result is not needed here: for currency and stock flag nothing is set, and
            // perLine does the work within the same edit and post.
            setLineFromHeader(change, lines, header, ctx);
            if (perLine)
                perLine(lines);
            lines.Post();
            lines.Next();
        }
    } catch (...) {
        // Drops only the failed line's edit. Lines before it are already posted, and only the
        // caller's rollback takes them back.
        if (lines.isEditing())
            lines.Cancel();
        throw;
    }
}

} // namespace kh
