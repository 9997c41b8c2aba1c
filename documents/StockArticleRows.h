#pragma once
// The balance rows the bookings write into, below the delta rule, the
// booking procedures and the record rules alike: the key lock that makes
// concurrent writers create one row, the stock article created or filled
// from a line, and a lot's derived balances.

#include "documents/BookingLine.h"

#include "core/base/Currency.h"

#include <QString>

#include <utility>
#include <vector>

namespace kh::db { class Connection; }

namespace kh {

// The stock-article columns and the line columns they are filled from
// (GB_BelegPosArtikelZuweisen), besides AR_ARTIKELNUMMER := BP_HAUPTARTIKEL.
using ColumnPair = std::pair<const char*, const char*>;
const std::vector<ColumnPair>& stockArticleFromLine();

// Creates the stock article of a line unless it exists (with the defaults of
// a new stock article and the line's data), inside the caller's transaction
// and under a key lock so that concurrent posts create one row. True when created.
bool ensureStockArticle(kh::db::Connection& conn, const BookingLine& line);

// Writes the line's data (GB_BelegPosArtikelZuweisen) into its stock article.
void fillStockArticle(kh::db::Connection& conn, const BookingLine& line);

// Serialises the creation of one balance row among concurrent writers until
// the transaction ends (PostgreSQL; on SQLite the write transaction already
// excludes other writers).
void lockBalanceKey(kh::db::Connection& conn, const QString& key);

// Makes sure a stock-article row exists for the number (inside a transaction);
// true when it had to be created with only its number.
bool ensureStockArticleRow(kh::db::Connection& conn, const QString& artikel);

// The derived lot balances of UpdatePartieWerte on plain values.
struct LotBalances
{
    double bestand = 0;
    double kolli = 0;
    kh::Currency erloes;
    bool hasErlproz = false;   // false: PA_ERLPROZ keeps its value (purchase value 0)
    double erlproz = 0;
};
LotBalances lotBalances(double ekmenge, double vkmenge, double ekkolli, double vkkolli, kh::Currency ekwert,
                        kh::Currency vkwert);

} // namespace kh
