#pragma once
// Procedures on the lines and headers of a document:
//   SET_POSNR(TYP, ART, BELEGNR, START, SCHRITT, SRE): gives the lines of the
//       document (direction TYP, type ART, number BELEGNR) the position numbers
//       START, START + SCHRITT, ... in their present order (position number,
//       ties by line number). With SRE 1 (a collective invoice) the lines are
//       first grouped by their delivery note, oldest note first: by
//       BP_URDATUM, then BP_URBELEG; lines without a note come first.
//   checkbeleglieferant(NUMMER, LIEFERANT, LFDNR) -> OK: true when another
//       purchase header (BE_LFDNR other than LFDNR) of supplier LIEFERANT
//       already carries the supplier's document number NUMMER. An empty number
//       is never in use.

namespace kh::db { class ProcedureContext; class ProcedureRegistry; }

namespace kh {

void SET_POSNR(kh::db::ProcedureContext& ctx);
void checkbeleglieferant(kh::db::ProcedureContext& ctx);

void registerPositionProcedures(kh::db::ProcedureRegistry& registry);

} // namespace kh
