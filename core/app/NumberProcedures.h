#pragma once
// The database procedures of the number ranges:
//   GET_NUMMER(FTYP, FART) -> FNummer: the next number of a range; 0 (and 1)
//       mean that no number was drawn. Runs in the procedure transaction with
//       the range row locked, so two users never get the same number; a number
//       that already exists in the target table is skipped.
//   CHANGE_NUMMER: fills an empty NUMMERNNEU with the standard ranges.

namespace kh::db { class ProcedureContext; class ProcedureRegistry; }

namespace kh {

void GET_NUMMER(kh::db::ProcedureContext& ctx);
void CHANGE_NUMMER(kh::db::ProcedureContext& ctx);

void registerNumberProcedures(kh::db::ProcedureRegistry& registry);

} // namespace kh
