/*
 * Scans a dataset from its first row for a text prefix, and maps two flags to an index name.
 */
#include "masterdata/AdrArtRegeln.h"

#include "core/db/DataSet.h"
#include "core/db/Field.h"

#include <QDate>

namespace kh {

bool BeginntMitSuchen(kh::db::DataSet& ds, const QString& field, const QString& text)
{
    const QString gesucht = text.trimmed();
    if (gesucht.isEmpty() || !ds.Active())
        return false;
    const int feld = ds.FieldByName(field).index();
    ds.CheckBrowseMode();
    // Rows already fetched are tested first; 256 more are requested only when they run out, so an
    // early match spares loading the rest.
    for (int row = 0; row < ds.fetchedRowCount() || ds.fetchMore(256); ++row) {
        const QVariant wert = ds.valueAt(row, feld);
        if (wert.isNull())
            continue;
        QString t;
        // Dates compare as dd.MM.yyyy: "05.1" finds 05.12.2024, while "2024" does not.
        if (wert.typeId() == QMetaType::QDate)
            t = wert.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        else
            t = wert.toString();
        if (t.trimmed().startsWith(gesucht, Qt::CaseInsensitive)) {
            ds.moveTo(row);
            return true;
        }
    }
    return false;
}

QString AdrArtIndex(bool adressSeite, bool nachDatum)
{
    if (adressSeite)
        return nachDatum ? QStringLiteral("AA_DATUM") : QStringLiteral("AA_ADRNR");
    return nachDatum ? QStringLiteral("AA_DATUMART") : QStringLiteral("AA_HARTNR");
}

} // namespace kh
