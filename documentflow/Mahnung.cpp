/*
 * Formats the fee and period of a dunning letter, hands them to the report globals, and reads or
 * raises the customer's dunning state.
 */
#include "documentflow/Mahnung.h"

#include "core/db/DataSet.h"
#include "core/db/Field.h"
#include "core/report/TDMGLOBAL.h"

namespace kh {

QString MahngebuehrText(double gebuehr)
{
    // A fee of 5 becomes "5.00" with four leading blanks.
    return QString::asprintf("%8.2f", gebuehr);
}

QString ZahlfristText(double tage)
{
    return QString::asprintf("%8.0f", tage);
}

void MahnWerteSetzen(TDMGLOBAL& global, double gebuehr, double tage)
{
    // Names and values pair up by position, so both lists must keep the same order.
    global.SetSQLWerte({QStringLiteral("Mahngebuehr"), QStringLiteral("Zahlfrist")},
                       {MahngebuehrText(gebuehr), ZahlfristText(tage)});
}

bool DarfNichtGemahntWerden(db::DataSet& kunden)
{
    if (!kunden.Active() || kunden.IsEmpty())
        return false;
    return kunden.FieldByName(QStringLiteral("KD_MAHN")).asBoolean();
}

void MahnstufeSetzen(db::DataSet& kunden, const QDate& heute)
{
    if (!kunden.Active() || kunden.IsEmpty())
        return;
    kunden.Edit();
    try {
        db::Field& stufe = kunden.FieldByName(QStringLiteral("KD_MAHNSTUFE"));
        kunden.FieldByName(QStringLiteral("KD_MAHNLAST")).setAsDate(heute);
        stufe.setAsInteger(stufe.asInteger() + 1);
        kunden.Post();
    } catch (...) {
        // Cancelling takes the row out of edit state before the error goes on to the caller.
        kunden.Cancel();
        throw;
    }
}

} // namespace kh
