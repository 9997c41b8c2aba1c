#pragma once
// The stock figures of stock articles and the balances of deposit accounts,
// computed from the lines booked into them. Every place that recomputes a
// balance (the stock values window, the statements, the stocktaking, the
// batch and stocktaking checks) asks here, so they all count what the
// bookings count:
//
// Stock article: the lines that book into it (article lines with BP_LAGER and
// a quantity, no sales offer or order) dated after its AR_INVDATUM (all of
// them without one; a line without a date always counts), with the sign and
// side of the bookings (StockSigns.h bookedSide):
//   EK  = sum of s x (BP_LMENGE, BP_KART_ANZAHL, BP_LWERT) on the purchase side
//         (purchase lines, batch receipts), purchase orders left out;
//   VK  = sum of -s x the same on the sales side (sales lines, batch issues);
//   BE  = BP_LMENGE and BP_LWERT of purchase orders;
//   AR_BESTAND      = AR_VORJAHR + AR_INVENTUR + EK - VK,
//   AR_KOLLIBESTAND = AR_VJKOLLI + AR_KOLLIINV + EK-Kolli - VK-Kolli.
//
// Deposit account (ADRARTIKEL, AA_ART "P"): the deposit lines with BP_ADRART
// (purchase lines also with BP_LAGER), no offer, order or purchase order, of
// its deposit type and address on its side ("K": sales lines and batch rows
// with BP_POSNR 0; "L": purchase lines and batch rows with BP_POSNR 1),
// dated after AA_VJDATUM:
//   AA_BESTAND = AA_VORJAHR + sum of BP_LMENGE x (customer: -s, supplier: s).

#include "core/base/Currency.h"

#include <QDate>
#include <QString>
#include <QVariantList>

#include <map>
#include <tuple>

namespace kh::db { class Connection; }

namespace kh {

struct ArticleFigures
{
    // From the stock article.
    double vorjahr = 0, vjKolli = 0, inventur = 0, kolliInv = 0;
    QDate invDatum;
    // From the movements.
    double beMenge = 0;
    kh::Currency beWert;
    double ekMenge = 0, ekKolli = 0;
    kh::Currency ekWert;
    double vkMenge = 0, vkKolli = 0;
    kh::Currency vkWert;
    double bestand() const { return vorjahr + inventur + ekMenge - vkMenge; }
    double kolliBestand() const { return vjKolli + kolliInv + ekKolli - vkKolli; }
    bool operator==(const ArticleFigures&) const = default;
};

// Which stock articles: a condition on ARTIKEL (written by the program, never
// from input; values bound), empty for all.
struct ArticleSelection
{
    QString condition;
    QVariantList params;
    // Movements up to this day only (the stock on a day); invalid: all.
    QDate bis;
    // Counts from this cut-off instead of each article's AR_INVDATUM, with
    // the stock article's inventory and carried-forward figures left out
    // (what the movements after a count add to it).
    bool fromDate = false;
    QDate ab;
    // Without values the value sums (BEWERT, EKWERT, VKWERT) are left 0.
    bool values = true;
};

// The figures of every selected stock article, by article number.
std::map<QString, ArticleFigures> articleFigures(kh::db::Connection& conn, const ArticleSelection& selection = {});
// One stock article; its figures are all 0 when it does not exist.
ArticleFigures articleFigures(kh::db::Connection& conn, const QString& artikel);

// The movements part as SQL (for tests and benchmarks that compare): one row
// per article number with BEMENGE, BEWERT, EKMENGE, EKKOLLI, EKWERT, VKMENGE,
// VKKOLLI, VKWERT over BELEGPOS joined to ARTIKEL as A.
QString articleMovementSql(kh::db::Connection& conn, const ArticleSelection& selection);

// A deposit account: (AA_TYP, AA_ADRNR, AA_HARTNR).
using DepositAccountKey = std::tuple<QString, qint64, QString>;

struct DepositBalance
{
    double vorjahr = 0;
    QDate vjDatum;
    double bewegungen = 0;   // the movements after AA_VJDATUM (up to bis)
    double bestand() const { return vorjahr + bewegungen; }
};

// Deposit accounts: a condition on ADRARTIKEL as AA (program text, values
// bound), empty for all deposit accounts; bis limits the movements to a day.
struct DepositSelection
{
    QString condition;
    QVariantList params;
    QDate bis;
    // Counts from this day instead of each account's AA_VJDATUM (invalid: all).
    bool fromDate = false;
    QDate ab;
};
std::map<DepositAccountKey, DepositBalance> depositBalances(kh::db::Connection& conn,
                                                             const DepositSelection& selection = {});
// One account; nullopt-like: vorjahr 0 and no movements when it does not exist.
DepositBalance depositBalance(kh::db::Connection& conn, const QString& typ, qint64 adresse, const QString& pfand,
                              const QDate& bis = {});

// A deposit line's contribution to the balance of an account of type typ
// ("K" or "L") as an SQL expression over BELEGPOS columns.
QString depositContributionSql(const QString& typColumn);

} // namespace kh
