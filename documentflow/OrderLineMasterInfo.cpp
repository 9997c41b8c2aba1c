/*
 * Looks up by key what an order line's deposit type and main article hold, and turns a price kind
 * into its caption. The two lookups are independent: each runs only with a usable key and sets its
 * own found flag, so one half of the result can be filled while the other keeps its defaults.
 */
#include "documentflow/OrderLineMasterInfo.h"

#include "core/db/Connection.h"

namespace kh {

OrderLineMasterInfo readOrderLineMasterInfo(kh::db::Connection& conn, const OrderLineKeys& keys)
{
    OrderLineMasterInfo info;
    if (!keys.pfandNr.isNull()) {
        // A deposit number that is no integer skips the query and leaves pfandGefunden false, just
        // as a missing row does.
        bool ok = false;
        const qint64 nr = keys.pfandNr.toLongLong(&ok);
        if (ok) {
            kh::db::Rows r = conn.select(
                QStringLiteral("SELECT PF_PREIS, PF_PFANDOK, PF_ADRART, PF_KURZ FROM PFANDART WHERE PF_NUMMER = ?"), {nr});
            if (r.next()) {
                info.pfandGefunden = true;
                info.pfandPreis = r.value(0);
                info.mitPfandberechnung = r.value(1).toBool();
                info.pfandAdrArt = r.value(2).toBool();
                info.pfandKurz = r.value(3).toString().trimmed();
            }
        }
    }
    const QString artikel = keys.hauptartikel.trimmed();
    if (!artikel.isEmpty()) {
        kh::db::Rows r = conn.select(QStringLiteral("SELECT HA_ADR_VERFOLGUNG, HA_SPEZ_ERTRKTO FROM HAUPTARTIKEL "
                                                    "WHERE HA_ARTIKELNUMMER = ?"),
                                     {artikel});
        if (r.next()) {
            info.artikelGefunden = true;
            info.artikelAdrArt = r.value(0).toBool();
            info.erloesKonto = r.value(1);
        }
    }
    return info;
}

QString preisartText(int preisart)
{
    static const char* const texte[] = {"Kolli", "kg", "Stück", "m²"};
    // The range is tested before the array is indexed: 3 gives "m²", 4 or -1 a null string.
    return preisart >= 0 && preisart < 4 ? QString::fromUtf8(texte[preisart]) : QString();
}

} // namespace kh
