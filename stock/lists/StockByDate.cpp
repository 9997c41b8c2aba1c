/*
 * Prepares and opens the stock-by-date query, and supplies the same choice as a row of names and
 * values for printing. The query itself belongs to the data module; here its clause is chosen
 * first, then its parameters are bound, then it is opened.
 */
#include "stock/lists/StockByDate.h"

#include "masterdata/TDMQUERY.h"

namespace kh {

void BestanddatumAufbereiten(TDMQUERY& q, const BestanddatumAuswahl& a)
{
    q.setBestanddatumKlausel(a.ohneNull ? TDMQUERY::Bestandfilter::OhneNullBestaende : TDMQUERY::Bestandfilter::Alle);
    // Both date ranges are bound on every run, but only one cuts off. By delivery date up to
    // 31.3.2026, BisLDatum gets that day while BisBDatum stays at 31.12.2099.
    const QDate first(1900, 1, 1), open(2099, 12, 31);
    kh::db::Query& b = q.Qy_Bestanddatum;
    b.setPlanning(kh::db::Planning::PerRun);   // ranges that mostly span everything
    b.setParam(QStringLiteral("VonArt"), a.vonArtikel);
    b.setParam(QStringLiteral("BisArt"), a.bisArtikel);
    b.setParam(QStringLiteral("VonLDatum"), first);
    b.setParam(QStringLiteral("BisLDatum"), a.nachLieferdatum ? a.bis : open);
    b.setParam(QStringLiteral("VonBDatum"), first);
    b.setParam(QStringLiteral("BisBDatum"), a.nachLieferdatum ? open : a.bis);
    // true and the switch: only stock lines when it is on, every line otherwise
    b.setParam(QStringLiteral("VonLG"), true);
    b.setParam(QStringLiteral("BisLG"), a.nurLager);
    b.Open();
}

// Names and values are paired by position, so a change here needs the same change in
// BestanddatumWerte.
QVariantList BestanddatumWertNamen()
{
    return {QStringLiteral("BisDatum"),   QStringLiteral("VonArtikel"), QStringLiteral("BisArtikel"),
            QStringLiteral("Abgrenzung"), QStringLiteral("NurLager"),   QStringLiteral("OhneNull")};
}

// A switch that is off still contributes a null value, which keeps the row at six entries.
QVariantList BestanddatumWerte(const BestanddatumAuswahl& a)
{
    return {a.bis,
            a.vonArtikel,
            a.bisArtikel,
            a.nachLieferdatum ? QStringLiteral("Lieferdatum") : QStringLiteral("Belegdatum"),
            a.nurLager ? QVariant(QStringLiteral("Nur Lagerartikel")) : QVariant(),
            a.ohneNull ? QVariant(QStringLiteral("ohne NULL-Bestände")) : QVariant()};
}

} // namespace kh
