#pragma once
// The price-finding procedures that document entry calls by name. Every price
// comes back in the home currency, as the master data hold it; the document
// windows convert it into the document's currency. Percentages (discount,
// commission, disposal, reimbursement) are 0 unless an address row gives them.
//
//   GET_VKPREIS(IARTIKEL, IADRESSE, IPL, IDATUM)
//       -> OPREIS, ORAB, OPROV, OENTS, OVERG, OARTIKEL, OEAN
//     1. the customer's article row (ADRARTIKEL "K"/"A") whose AA_ADPREIS > 0
//        and whose AA_VONDATUM..AA_BISDATUM holds IDATUM (an empty date is
//        open): its price and percentages;
//     2. else the weekly price list IPL of the article (PREISE without address)
//        whose VONDATUM..BISDATUM holds IDATUM: its price (a list without both
//        dates or with price 0 is not in force);
//     3. else the article's price level HA_PREIS<IPL>.
//     A price list outside 1..10 (a customer without one) means list 1.
//     OARTIKEL is the stock article's number (the main article's), OEAN the
//     article's EAN; the customer's own number and EAN from his article row
//     replace them where he has them, whatever price applies (both empty for
//     an unknown article).
//   GET_STPREIS(IADRESSE, IARTIKEL, IMENGE) -> OPREIS
//     The customer's graduated price (PREISE with his address) with the
//     greatest MENGE not above the quantity (its amount; a credit's negative
//     quantity finds the same level), levels with price 0 are not set;
//     else HA_PREIS<KD_PREISLISTE>.
//   GET_EKPREIS(IARTIKEL, IADRESSE) -> OPREIS, ORAB, OVERG, OENTS, OPROV
//     The supplier's article row ("L"/"A") with AA_PREIS > 0 and its
//     percentages, else HA_EKPREIS; all outputs with two decimals.
//   GET_PFANDPREIS(IART, IARTIKEL, IADRESSE, IDATUM) -> OPREIS
//     IARTIKEL is the deposit-type number. Sales ("V"): the customer's deposit
//     row ("K"/"P") as in GET_VKPREIS step 1; purchase ("E"): the supplier's
//     deposit row ("L"/"P") with AA_PREIS > 0; else PF_PREIS of the type.
//
// Each procedure sets its outputs and answers with one result row of the same
// columns, so callers may execute it or open it as a result set.

namespace kh::db { class ProcedureContext; class ProcedureRegistry; }

namespace kh {

void GET_VKPREIS(kh::db::ProcedureContext& ctx);
void GET_STPREIS(kh::db::ProcedureContext& ctx);
void GET_EKPREIS(kh::db::ProcedureContext& ctx);
void GET_PFANDPREIS(kh::db::ProcedureContext& ctx);

// Registers the four with their input order for "EXECUTE PROCEDURE" texts.
void registerPriceFindingProcedures(kh::db::ProcedureRegistry& registry);

} // namespace kh
