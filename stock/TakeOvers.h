#pragma once
// The two take-overs of recomputed balances, each in one transaction and
// refused ("Bestand inzwischen geändert - bitte neu rechnen") when a
// recompute under the row's lock differs from the one the user was shown:
//   "Lager setzen" writes the stock values window's figures into the stock
//   article (AR_INVDATUM stays);
//   "In Bestand übernehmen " makes the deposit balance up to today the new
//   carried-forward balance dated today, the lines dated after today staying
//   the movements since.

#include "stock/StockFigures.h"

#include "core/base/Currency.h"

#include <QDate>
#include <QString>

namespace kh::db { class Connection; }

namespace kh {

inline const QString BestandGeaendert = QStringLiteral("Bestand inzwischen geändert - bitte neu rechnen");

// The right group of the stock values window.
struct LagerWerte
{
    ArticleFigures figures;   // Vorjahr, INV and the recomputed EK/VK/BE
    kh::Currency ekPreis, vkPreis;
    double bestand = 0, kolliBestand = 0;
};

// What "Rechnen" shows: the recompute with the stored prices.
LagerWerte lagerWerteRechnen(kh::db::Connection& conn, const QString& artikel);
void lagerSetzen(kh::db::Connection& conn, const QString& artikel, const ArticleFigures& shown, const LagerWerte& werte);

// What "Aktuellen Bestand berechnen" shows: the balance up to today.
DepositBalance pfandBestandRechnen(kh::db::Connection& conn, const QString& typ, qint64 adresse, const QString& pfand,
                                   const QDate& heute);
// False when there is no such account.
bool pfandBestandUebernehmen(kh::db::Connection& conn, const QString& typ, qint64 adresse, const QString& pfand,
                             double shown, const QDate& heute);

} // namespace kh
