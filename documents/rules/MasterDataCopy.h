#pragma once
// Copying master data into documents: a chosen customer, supplier or delivery
// address into the header, a main article or stock article into a line, and
// the look-ups of a VAT rate, a currency and a packaging-levy rate. The
// caller positions the master tables and puts the header or line into edit or
// insert state; nothing here posts.

#include "documents/rules/DocumentRulesContext.h"

#include "core/base/Currency.h"

#include <QString>

namespace kh::db { class DataSet; }

namespace kh {

// Customer into a sales header. The currency key is copied only when the
// customer names one (> 0); factor and code are the caller's to assign.
void GB_KundenZuweisen(kh::db::DataSet& kopf, kh::db::DataSet& kunde);
// Supplier into a purchase header (no tour, no free marks).
void GB_LieferantenZuweisen(kh::db::DataSet& kopf, kh::db::DataSet& lieferant);
// Delivery address into a sales or trade-order header. BE_LIEFADR is the
// address's LA_ID read as a whole number (0 when it is none); an empty tour
// keeps the header's.
void GB_LieferadresseZuweisen(kh::db::DataSet& kopf, kh::db::DataSet& lieferadresse);

// Main article into a line. An article line of a complaint, an order or a
// cash sale is stock-effective as its document is (BE_LAGER of kopf); other
// lines follow the article's HA_LAGER, as do those lines when no header is given.
void GB_Hauptzuweisen(kh::db::DataSet& position, kh::db::DataSet& hauptartikel, const DocumentRulesContext& ctx,
                      kh::db::DataSet* kopf = nullptr);
// GB_Hauptzuweisen, then address number, tax key by direction and the rate of
// the tax table's current row (the table is not searched).
void GB_HauptArtikelzuweisen(kh::db::DataSet& kopf, kh::db::DataSet& position, kh::db::DataSet& hauptartikel,
                             kh::db::DataSet& steuer, const DocumentRulesContext& ctx);
// Stock article into a line.
void GB_Artzuweisen(kh::db::DataSet& position, kh::db::DataSet& artikel);
// GB_Artzuweisen, then address number, the rate of the tax table's current
// row and address-article tracking on.
void GB_Artikelzuweisen(kh::db::DataSet& kopf, kh::db::DataSet& position, kh::db::DataSet& artikel,
                        kh::db::DataSet& steuer);

// The VAT rate of a tax key: 0 when the tax table is closed or has no such
// key; when found the table stays on that row.
double GB_SetSteuersatz(kh::db::DataSet& steuer, qint64 schluessel);
// Factor, code, euro flag and decimals of the header's currency key; nothing
// changes when the currency table is closed or lacks the key. Errors: "STD-(20)".
void GB_SetWaehrung(kh::db::DataSet& waehrung, kh::db::DataSet& kopf);
// The packaging-levy rate of a material: 0 when the table is closed or lacks
// the material. Errors: "STD-(21)".
Currency GB_SetDSDDaten(kh::db::DataSet& gruenerPunkt, const QString& materialNummer);

} // namespace kh
