#pragma once
// The filter of the article-price window: the typed values of its filter
// group become a condition with bound parameters on the main-article table.
// Nothing the user types ever becomes SQL text.

#include <QString>
#include <QVariantList>

namespace kh::db { class Dialect; }

namespace kh {

struct ArtikelpreisFilter
{
    QString wgrVon, wgrBis;         // product-group range, whole numbers
    QString artikelVon, artikelBis; // article-number range
    QString ursprungsland, versandland, herkunft;
    bool ohneGesperrte = true;      // "ohne gesperrte Artikel "
};

struct FilterBedingung
{
    QString sql;          // condition text with "?" placeholders
    QVariantList params;  // one value per placeholder, in order
};

// A range counts only when both of its bounds are filled; a blank field is
// left out. Throws a TaggedError "ARP-(16)..." when a filled group bound is
// no whole number.
FilterBedingung filterBedingung(const ArtikelpreisFilter& filter, const kh::db::Dialect& dialect);

} // namespace kh
