/*
 * Keeps the total BEZ_EO of the "K" and "C" supplement rows in step with their ten entries by
 * recalculating it from the row about to be posted.
 */
#include "documents/SupplementRules.h"

#include "core/base/Currency.h"
#include "core/db/DataSet.h"

namespace kh {

void belegZusatzVorPost(kh::db::DataSet& bez)
{
    const QString typ = bez.FieldByName(QStringLiteral("BEZ_TYP")).asString().trimmed().toUpper();
    if (typ != QLatin1String("K") && typ != QLatin1String("C"))
        return;
    kh::Currency summe;
    for (int zeile : {1, 2})
        for (int spalte = 1; spalte <= 5; ++spalte) {
            const QString n = QString::number(zeile * 10 + spalte);
            const QString az = bez.FieldByName(QStringLiteral("BEZ_AZ") + n).asString().trimmed();
            const kh::Currency w = bez.FieldByName(QStringLiteral("BEZ_W") + n).asCurrency();
            // A blank sign adds like "0": 10 with "0" and 4 with "1" give 6.
            const bool minus = !az.isEmpty() && az != QLatin1String("0");
            summe = minus ? summe - w : summe + w;
        }
    bez.FieldByName(QStringLiteral("BEZ_EO")).setAsCurrency(summe);
}

} // namespace kh
