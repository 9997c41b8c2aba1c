/*
 * Decides, once on dates and once as SQL text, whether a line falls after a cut-off; both must
 * agree.
 */
#include "documents/rules/CutOff.h"

namespace kh {

bool countsAfterCutOff(const QDate& lineDate, const QDate& cutOff)
{
    return !cutOff.isValid() || !lineDate.isValid() || lineDate > cutOff;
}

QString countsAfterCutOffSql(const QString& lineDate, const QString& cutOff)
{
    return QStringLiteral("(%2 IS NULL OR %1 IS NULL OR %1 > %2)").arg(lineDate, cutOff);
}

} // namespace kh
