#pragma once
// "Bestandsliste nach Datum": the stock of a range of articles recomputed
// up to a date from their movements and set against the stored stock.

#include <QDate>
#include <QString>
#include <QVariantList>

namespace kh {

class TDMQUERY;

struct BestanddatumAuswahl
{
    QDate bis = QDate::currentDate();
    QString vonArtikel = QStringLiteral("0");
    QString bisArtikel = QStringLiteral("9999");
    bool nachLieferdatum = true;   // false: cut off by document date
    bool nurLager = false;         // only lines with stock effect (BP_LAGER)
    bool ohneNull = false;         // leave out articles whose signed package sum is 0
};

// The statement of Qy_Bestanddatum for the choice, its values bound; opens it.
void BestanddatumAufbereiten(TDMQUERY& module, const BestanddatumAuswahl& auswahl);

// The choice as the print's value row: "BisDatum", "VonArtikel",
// "BisArtikel", "Abgrenzung" (the date it is cut off by), and "NurLager",
// "OhneNull" with the switch's caption when it is on.
QVariantList BestanddatumWertNamen();
QVariantList BestanddatumWerte(const BestanddatumAuswahl& auswahl);

} // namespace kh
