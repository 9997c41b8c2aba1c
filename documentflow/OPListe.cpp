/*
 * Opens the open-items list of one address, latest due date first, and adds up the BE_OP column of
 * such a dataset.
 */
#include "documentflow/OPListe.h"

#include "core/db/DataSet.h"
#include "core/db/Field.h"
#include "core/db/Query.h"

#include <QStringList>

namespace kh {

void OeffneOPListe(kh::db::Query& query, OPArt art, qint64 adressNr)
{
    // The query is closed first because it may still be open for another address.
    query.Close();
    query.setSQL(QStringList{QStringLiteral("SELECT * FROM OPLISTE"), QStringLiteral("WHERE"),
                             art == OPArt::Einkauf ? QStringLiteral("BE_KENNZEICHEN='E'") : QStringLiteral("BE_KENNZEICHEN='V'"),
                             QStringLiteral("AND BE_ADRESSNR=:ADRESSNR"), QStringLiteral("ORDER BY BE_FALLDAT DESC")});
    query.setParam(QStringLiteral("ADRESSNR"), adressNr);
    query.Open();
}

Currency SummeOP(kh::db::DataSet& ds)
{
    Currency summe;
    if (!ds.Active())
        return summe;
    const kh::db::Field* op = &ds.FieldByName(QStringLiteral("BE_OP"));
    int feld = 0;
    // Finds the column index by comparing field addresses, since valueAt takes an index and not a
    // name.
    while (&ds.fields(feld) != op)
        ++feld;
    const int zeilen = ds.RecordCount();
    // Rows are read by index, without First or Next.
    for (int i = 0; i < zeilen; ++i)
        summe += Currency::fromVariant(ds.valueAt(i, feld));
    return summe;
}

} // namespace kh
