#pragma once
// The database procedure of the purchase-price update:
//   SET_EKPREISINHA(ARTIKEL, PREIS, ART): stores PREIS as HA_EKPREIS of the
//       main article ARTIKEL and recomputes all ten sales prices from it with
//       the markups of the parameter row, PA_FAKTOR1..10 in percent when ART
//       is "1", PA_AUFSCHLAG1..10 as amounts otherwise (empty markups count
//       as 0), rounded to whole cents like the article-price window does,
//       without rounding up to 5 cents. An unknown article changes nothing.

namespace kh::db { class ProcedureContext; class ProcedureRegistry; }

namespace kh {

void SET_EKPREISINHA(kh::db::ProcedureContext& ctx);

void registerArticlePriceProcedures(kh::db::ProcedureRegistry& registry);

} // namespace kh
