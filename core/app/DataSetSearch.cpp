/*
 * Walks the dataset on the calling thread, handling pending events at each record, and leaves the
 * cursor where the walk ended.
 */
#include "core/app/DataSetSearch.h"

#include "core/app/Prompts.h"
#include "core/db/DataSet.h"

#include <QCoreApplication>

namespace kh {

namespace {

constexpr int ProgressMaximum = 100;

} // namespace

bool DatabaseSearch(kh::db::DataSet& dataset, const QString& fieldName, const QString& text, SearchProgress* progress)
{
    if (progress)
        progress->start(QStringLiteral("Suchen nach : ") + fieldName);
    dataset.DisableControls();
    bool stoppedOnMatch = false;
    try {
        const QString wanted = text.toLower();
        int position = 0;
        dataset.First();
        while (!dataset.Eof()) {
            QCoreApplication::processEvents();
            const QString value = dataset.FieldByName(fieldName).asString();
            // The record count is unknown, so the position cycles: 98 gives 99, then 99 gives 0.
            position = position + 1 >= ProgressMaximum ? 0 : position + 1;
            // Cancelling comes before the comparison, so it returns false even on a matching
            // record.
            if (progress && progress->step(position, value))
                break;
            // Answering no breaks out before Next(), which keeps the cursor on the match.
            if (value.toLower() == wanted && !askYesNo(QStringLiteral("weiter"))) {
                stoppedOnMatch = true;
                break;
            }
            dataset.Next();
        }
    } catch (...) {
        // Balances DisableControls() when a step throws.
        dataset.EnableControls();
        if (progress)
            progress->finish();
        throw;
    }
    dataset.EnableControls();
    if (progress)
        progress->finish();
    return stoppedOnMatch;
}

} // namespace kh
