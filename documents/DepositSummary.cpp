/*
 * Rebuilds a memory table from the stored fields of a line dataset and fills it with one row per
 * deposit line, sorted once all rows are in. Guards hold the source's filter and display only
 * while it is walked, so both are back before the sort.
 */
#include "documents/DepositSummary.h"

#include "documents/rules/DocumentCodes.h"

#include "core/db/DataSetGuards.h"
#include "core/db/MemTable.h"

namespace kh {

void CopyBelegPosPFToMT(kh::db::DataSet& bp, kh::db::MemTable& mt)
{
    // Only these nine columns get a value; the other stored fields exist in mt but stay unset.
    static const char* const columns[] = {"BP_POSART",      "BP_HAUPTARTIKEL", "BP_EANCODE",
                                          "BP_BEZEICHNUNG", "BP_KART_ANZAHL",  "BP_EINZELPREIS",
                                          "BP_NETTO",       "BP_SS",           "BP_STSATZ"};
    mt.Close();
    mt.clearFields();
    for (int i = 0; i < bp.fieldCount(); ++i) {
        const kh::db::Field& fld = bp.fields(i);
        if (!fld.isCalculated())
            mt.addField(fld.name(), fld.type(), fld.size(), fld.decimals());
    }
    mt.Open();
    {
        kh::db::FilterKept unfiltered(bp);
        kh::db::ControlsDisabled still(bp);
        for (bp.First(); !bp.Eof(); bp.Next()) {
            if (posartOf(bp) != Posart::Deposit)
                continue;
            mt.Append();
            for (const char* n : columns)
                mt.FieldByName(QLatin1String(n)).setValue(bp.FieldByName(QLatin1String(n)).value());
            mt.Post();
        }
    }
    mt.sortBy(QStringLiteral("BP_HAUPTARTIKEL"), true);
}

} // namespace kh
