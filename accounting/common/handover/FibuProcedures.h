#pragma once
// The database procedures of the accounting hand-over. The three preparation
// procedures add the rows of the selected sales documents, purchase documents
// and payments to the work table GDITAB and answer with ANZAHL, the number of
// rows they added; FIBU_SETFIBUKZ marks what the work table names as handed
// over (documents BE_GDI, payments ZA_GEBUCHT) and answers with OANZAHLBE and
// OANZAHLZA.
//
// Documents: invoices and credit notes (type R or G) of the direction that are
// not cancelled and lie in the ranges; GDIKZ leaves out the ones handed over
// before, ERZEUGERKZ (purchases) the suppliers that are members of a producer
// organisation. One row per line with a net value, text lines left out.
// The account of a row: a deposit line's deposit account, else the main
// article's special account, else the address's, else the tax key's account
// for the address's taxation kind.
//
// Payments: not yet booked ones in the ranges; the deduction's tax comes from
// the paid document's share of tax in its gross amount.

namespace kh::db { class ProcedureContext; class ProcedureRegistry; }

namespace kh::fibu {

void FIBU_VKDATEN(kh::db::ProcedureContext& ctx);
void FIBU_EKDATEN(kh::db::ProcedureContext& ctx);
void FIBU_ZADATEN(kh::db::ProcedureContext& ctx);
void FIBU_SETFIBUKZ(kh::db::ProcedureContext& ctx);

void registerFibuProcedures(kh::db::ProcedureRegistry& registry);

} // namespace kh::fibu
