#include "documentflow/Mahnung.h"

#include "core/db/DataSet.h"
#include "core/db/Field.h"
#include "core/db/MemTable.h"
#include "core/report/TDMGLOBAL.h"

#include <vector>

namespace kh {

void MahnlisteLaden(db::DataSet& offenePosten, db::MemTable& liste)
{
    liste.Close();
    liste.clearFields();
    const int felder = offenePosten.fieldCount();
    for (int f = 1; f < felder; ++f) {
        db::Field& feld = offenePosten.fields(f);
        liste.addField(feld.name(), feld.type(), feld.size(), feld.decimals());
    }
    std::vector<QVariantList> zeilen;
    if (offenePosten.Active()) {
        // Read through the row store: the payments window's grid keeps its row.
        offenePosten.fetchAll();
        const int anzahl = offenePosten.fetchedRowCount();
        zeilen.reserve(size_t(anzahl));
        for (int r = 0; r < anzahl; ++r) {
            QVariantList zeile;
            zeile.reserve(felder - 1);
            for (int f = 1; f < felder; ++f)
                zeile.append(offenePosten.valueAt(r, f));
            zeilen.push_back(std::move(zeile));
        }
    }
    liste.setInitialRows(std::move(zeilen));
    liste.Open();
}

QString MahngebuehrText(double gebuehr)
{
    return QString::asprintf("%8.2f", gebuehr);
}

QString ZahlfristText(double tage)
{
    return QString::asprintf("%8.0f", tage);
}

void MahnWerteSetzen(TDMGLOBAL& global, double gebuehr, double tage)
{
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
        kunden.Cancel();
        throw;
    }
}

} // namespace kh
