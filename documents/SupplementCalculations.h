#pragma once
// The calculations of the document supplements: the working table of the
// article lines (MD_KalkPos), the extra costs of a purchase invoice turned
// into landed purchase prices, a trade order's freight split over the lines,
// the cost calculation per purchase line and the producer settlement.
//
// Every two-decimal rounding is Bereinigt2NK; pallets per line are rounded
// halves to even. Each run that writes into lines, lots or the header is one
// transaction: it is written whole or not at all. Lines are found by their
// BP_LFDNUMMER (position numbers can repeat). While a run writes the lines,
// their dataset's edit, post and delete handlers are detached, so the values
// are stored as computed and nothing is booked; they are attached again
// afterwards in every case.

#include "documents/rules/DocumentRulesContext.h"

#include <QString>
#include <QStringList>

namespace kh::db { class Connection; class DataSet; class MemTable; }

namespace kh {

// --- working table -------------------------------------------------------------

// Declares the fields of the working table (closed) and fills it with one row
// per article line ("A") of the lines dataset, in line order. Besides the
// fields of the supplement window it keeps LFDNUMMER (BP_LFDNUMMER).
// Errors: "BEZ-(14) ".
void KalkPosFuellen(kh::db::MemTable& kalkPos, kh::db::DataSet& lines);

// --- extra costs (kind "K") ----------------------------------------------------

// Posts the supplement row when it is being edited, then computes K_ANTEIL,
// K_P1..K_P10, K_LWERT and K_PREIS of every working row from the header's
// BE_NETTO and the row's ten cost entries. A header net of 0 is told
// ("Belegwert = 0.00 !") and nothing is computed: false. Errors: "BEZ-(18) ".
bool NebenkostenKalkulieren(kh::db::MemTable& kalkPos, kh::db::DataSet& kopf, kh::db::DataSet& zusatz);

// After "Kalkuliert Preise aktualisieren ?": each working row's line gets
// BP_EKPREIS := K_PREIS; with lot management (purchase option 4) the row's lot
// (above 0, when it exists) PA_EKKALK := K_PREIS. False when declined.
bool EKPreiseAktualisieren(kh::db::Connection& conn, kh::db::MemTable& kalkPos, kh::db::DataSet& lines,
                           const DocumentRulesContext& ctx);

// --- freight ("F") ------------------------------------------------------------

// Splits the order's freight amount over the working rows that take part (all,
// or only the article kinds "Z" and "N" with nurZN): by colli, or by pallets
// with nachPaletten; totals count the rows taking part only. K_LWERT := share
// in per cent, K_PREIS := amount. A freight amount not above 0 is told
// ("keine Frachtkosten im Auftrag angegeben !"): false. Errors: "BEZ-(26) ".
bool FrachtanteileBerechnen(kh::db::MemTable& kalkPos, double frachtsatz, bool nurZN, bool nachPaletten);

// After "Frachtanteile übernehmen ?": each working row's line gets
// BP_DSDFAKT := K_LWERT and BP_DSDPREIS := K_PREIS. False when declined.
bool FrachtanteileUebernehmen(kh::db::Connection& conn, kh::db::MemTable& kalkPos, kh::db::DataSet& lines);

// --- cost calculation per line ("C") --------------------------------------------

struct PreiskalkulationOptionen
{
    bool provisionBeruecksichtigen = false;   // CB_1: commission counted as cost (reported only)
    bool umlageNachPaletten = false;          // CB_2: document costs by pallets, else by goods value
};

// Posts the "C" row when it is being edited and asks "Kalkuliert Preise
// aktualisieren ?"; then every article line that is no cost article gets its
// landed purchase price BP_EKPREIS, its supplement row (created when missing)
// BP_UMLKOST and BP_PROVKOST, and with lot management its lot PA_EKKALK. The
// steps go into protokoll. A foreign currency without a positive factor is
// refused before anything is written. False when declined. Errors: "BEZ-(30) ".
bool Preiskalkulation(kh::db::Connection& conn, kh::db::DataSet& kopf, kh::db::DataSet& lines, kh::db::DataSet& zusatzC,
                      const PreiskalkulationOptionen& optionen, const DocumentRulesContext& ctx,
                      QStringList& protokoll);

// --- producer settlement ("E") --------------------------------------------------

// Computes the producer row from the header (BEZ_NETTO, BEZ_EO, BEZ_ERZ,
// BEZ_NETTOAZ, BEZ_MWST, BEZ_BRUTTOAZ, BEZ_AUSZAHLUNG and BEZ_W43) and posts
// it. A closed table is told ("Datentabelle nicht geöffnet !"). Errors: "BEZ-(10) ".
void ErzeugerRechnen(kh::db::DataSet& zusatzE, kh::db::DataSet& kopf);

// Writes the settlement into the header: BE_NETTO := BEZ_NETTOAZ, BE_BRUTTO :=
// BEZ_BRUTTOAZ, BE_NKWERT := BEZ_NETTO - BEZ_NETTOAZ, posted through the
// header's rules. The values stand until the totals are next rebuilt from the
// lines. Errors: "BEZ-(12) ".
void BelegAktualisieren(kh::db::Connection& conn, kh::db::DataSet& kopf, kh::db::DataSet& zusatzE);

} // namespace kh
