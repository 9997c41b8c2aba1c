/*
 * Wraps four handlers of a lot dataset so that one number drawn in BeforeInsert reaches the record
 * set up in OnNewRecord, through a counter both lambdas share. The shared pointer keeps that
 * counter alive for as long as the handlers exist.
 */
#include "stock/PartieRules.h"

#include "documents/StockRules.h"
#include "masterdata/RecordDefaults.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"

#include <memory>

namespace kh {

using kh::db::DataSet;

void attachPartieRules(DataSet& partie, NummerZiehen nummerZiehen, const PartieRegelTags& tags)
{
    // The number drawn before the insert is handed to the new record; a
    // failed draw leaves 0 behind so that no stale number is reused.
    auto nummer = std::make_shared<qint64>(0);

    partie.BeforeInsert = [prev = partie.BeforeInsert, nummer, nummerZiehen](DataSet& ds) {
        if (prev)
            prev(ds);
        *nummer = 0;
        qint64 neu = 0;
        if (!nummerZiehen || !nummerZiehen(QStringLiteral("P"), QString(), neu)) {
            showError(QStringLiteral("konnte keine Partienummer erzeugen !"));
            throw kh::db::Abort();
        }
        *nummer = neu;
    };

    partie.OnNewRecord = [prev = partie.OnNewRecord, nummer, tag = tags.neuerSatz](DataSet& ds) {
        withTag(tag, [&] {
            // The number is written after GB_INITPARTIE so that no starting value can overwrite
            // it. The earlier handler comes last and finds both in place.
            GB_INITPARTIE(ds);
            ds.FieldByName(QStringLiteral("PA_NUMMER")).setValue(*nummer);
        });
        if (prev)
            prev(ds);
    };

    partie.BeforePost = [prev = partie.BeforePost](DataSet& ds) {
        if (prev)
            prev(ds);
        // Runs after the earlier handler, so the balances are derived from whatever values that
        // handler still changed.
        UpdatePartieWerte(ds);
    };

    partie.AfterPost = [prev = partie.AfterPost, tag = tags.nachPost](DataSet& ds) {
        withTag(tag, [&] { ds.connection()->flush(); });
        if (prev)
            prev(ds);
    };
}

} // namespace kh
