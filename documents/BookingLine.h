#pragma once
// What the bookings read of a document line: the delta rule (Bookings.h)
// plans with it, the balance rows (StockArticleRows.h) are created from it.

#include "core/base/Currency.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace kh {

// What the bookings read of a line.
struct BookingLine
{
    QString kennzeichen;    // BP_KENNZEICHEN
    QString belegart;       // BP_BELEGART
    QString posart;         // BP_POSART
    QString hauptartikel;   // BP_HAUPTARTIKEL
    qint64 adressnr = 0;    // BP_ADRESSNR
    qint64 partie = 0;      // BP_PARTIE
    int posnr = 0;          // BP_POSNR (batch deposit rows: 0 customer, 1 supplier)
    QDate datum;            // BP_DATUM
    double kartAnzahl = 0;  // BP_KART_ANZAHL
    double menge = 0;       // BP_MENGE
    double lmenge = 0;      // BP_LMENGE
    double masse = 0;       // BP_MASSE
    double stKg = 0;        // BP_ST_KG
    kh::Currency lwert;     // BP_LWERT
    kh::Currency lpreis;    // BP_LPREIS
    kh::Currency ekpreis;   // BP_EKPREIS
    kh::Currency kollipreis;// BP_KOLLIPREIS
    bool lager = false;     // BP_LAGER
    bool adrart = false;    // BP_ADRART
    // The stock-article columns a missing stock article is created with
    // (GB_BelegPosArtikelZuweisen), by column name.
    QVariantMap stockArticle;
};

} // namespace kh
