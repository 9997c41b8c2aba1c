/*
 * Adds up and picks open items by reading dataset rows by index. The whole-list sum loads every
 * row and passes all indexes to the per-row sum; the per-row functions load only as far as an
 * index requires. A closed dataset gives a zero sum or an empty list.
 */
#include "documentflow/OffenePostenSummen.h"

#include "documentflow/TDMOP.h"

#include "core/base/FormatPicture.h"
#include "core/db/DataSet.h"
#include "core/db/Field.h"

namespace kh {

namespace {

Currency betragAn(db::DataSet& belege, int zeile, int feld)
{
    return Currency::fromVariant(belege.valueAt(zeile, feld));
}

} // namespace

Currency summeOP(db::DataSet& belege)
{
    if (!belege.Active())
        return {};
    belege.fetchAll();
    QList<int> alle;
    for (int r = 0; r < belege.fetchedRowCount(); ++r)
        alle.append(r);
    return summeOP(belege, alle);
}

Currency summeOP(db::DataSet& belege, const QList<int>& zeilen)
{
    Currency summe;
    if (!belege.Active())
        return summe;
    const int op = belege.FieldByName(QStringLiteral("BE_OP")).index();
    for (int r : zeilen) {
        // Asks for 256 more rows at a time: with 256 loaded, index 300 needs another fetch. An
        // index past the end stops the loop once everything is loaded.
        while (r >= belege.fetchedRowCount() && !belege.allFetched())
            belege.fetchMore(256);
        // A negative index causes no fetch and is dropped here; an index given twice counts twice.
        if (r >= 0 && r < belege.fetchedRowCount())
            summe = summe + betragAn(belege, r, op);
    }
    return summe;
}

QString summenText(Currency summe)
{
    return formatNumber(summe.raw(), QStringLiteral("#,##0.00 "));
}

QList<OffenerPosten> markiertePosten(db::DataSet& belege, const QList<int>& zeilen)
{
    QList<OffenerPosten> posten;
    if (!belege.Active())
        return posten;
    const int art = belege.FieldByName(QStringLiteral("BE_BELEGART")).index();
    const int nummer = belege.FieldByName(QStringLiteral("BE_NUMMER")).index();
    for (int r : zeilen) {
        while (r >= belege.fetchedRowCount() && !belege.allFetched())
            belege.fetchMore(256);
        if (r >= 0 && r < belege.fetchedRowCount())
            posten.append({belege.valueAt(r, art).toString(), belege.valueAt(r, nummer).toLongLong()});
    }
    return posten;
}

} // namespace kh
