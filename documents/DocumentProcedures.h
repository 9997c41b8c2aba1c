#pragma once
// The database procedures whose bodies belong to the document rules: price
// finding, line numbering, the supplier document-number check and the stock,
// lot, deposit and address-article bookings. The program registers them at
// start-up after the core catalogue, whose placeholders they replace.

namespace kh::db { class ProcedureRegistry; }

namespace kh {

void registerDocumentProcedures(kh::db::ProcedureRegistry& registry);

} // namespace kh
