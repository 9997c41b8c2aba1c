#pragma once
// The record rules around stock: a stock article filled from a line, a deposit
// line from a deposit type, a purchase line's lot, a lot's derived balances,
// the balance of an address-article record, a payment from its document, and
// the wiring of these rules into the master-data module's hooks.

#include "documents/rules/DocumentRulesContext.h"

#include <utility>

namespace kh::db { class Connection; class DataSet; }

namespace kh {

class TDMSTAMM;

// Fills the new stock article from the line.
void GB_BelegPosArtikelZuweisen(kh::db::DataSet& artikel, kh::db::DataSet& line);

// Fills a deposit line from the deposit type's current row; the tax table
// stands on the line's tax key.
void GB_NeuerPfandDatenSatz(kh::db::DataSet& line, kh::db::DataSet& pfandart, kh::db::DataSet& steuer);

// Creates the lot of a purchase line (lot management on): appends to the lot
// table and posts it (the table's own rules draw the number). Nothing for a
// purchase order or credit note, nor when the lot table is missing or closed;
// a line that has a lot already gets "Partie bereits angelegt !". True when
// a lot was created (the lot table stands on it). Errors: "GB-(40) ".
bool GB_PartieAnlegen(kh::db::DataSet* partie, kh::db::DataSet* kopf, kh::db::DataSet& line,
                      const DocumentRulesContext& ctx);

// PA_BESTAND, PA_KOLLI, PA_ERLOES, PA_ERLPROZ of the lot in edit.
void UpdatePartieWerte(kh::db::DataSet& partie);

// AA_BESTAND of an address-article record before its post.
void GB_SETAABESTAND(kh::db::DataSet& adrArtikel);

// Fills a new payment (ZA_ART set) from its document and the customer or
// supplier record. Errors: "BEGL-(112) ".
void GB_SETZAHLUNG(kh::db::DataSet& zahlung, kh::db::DataSet& kopf, kh::db::DataSet& adresse,
                   const DocumentRulesContext& ctx);

// Before-post hook of the stock-article tables: stock columns are written by
// the booking procedures only, so there is nothing to do.
void GB_SETBESTAND(kh::db::DataSet& artikel);

// Installs GB_SETAABESTAND, GB_SETBESTAND and GB_SETLAGERFAKTOR into the
// master-data module's hooks.
void wireStockRules(TDMSTAMM& stamm);

} // namespace kh
