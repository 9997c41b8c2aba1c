/*
 * Turns a typed date into a QDate, with DatumOK checked first because the split parts are indexed
 * unchecked.
 */
#include "stock/ListDates.h"

#include "core/base/GlobalText.h"

#include <QStringList>

namespace kh {

QDate listenDatum(const QString& text)
{
    if (!DatumOK(text))
        return {};
    const QStringList p = text.trimmed().split(u'.');
    int year = p[2].toInt();
    if (p[2].size() == 2)
        year += 2000;
    return QDate(year, p[1].toInt(), p[0].toInt());
}

} // namespace kh
