#pragma once
// Order numbers. With sales option 38 the order number is built from the
// delivery-note number drawn for the order: the digits of the drawn order
// number without its last four, followed by the last four digits of the
// delivery-note number. The composite number is only taken when it lies
// above the counter of the order range and inside the range, and when no
// order header nor order row carries it yet; the counter is raised to it in
// the same locked step, so that no later draw hands it out again and the
// counter never falls.
//
//   SET_AUFTRAGNUMMER(IL, IF) -> ONUMMER: that step as a database procedure
//       (runs under the lock of the order range's counter row).

#include <QtGlobal>

namespace kh::db { class Connection; class ProcedureContext; class ProcedureRegistry; }

namespace kh {

// The composite candidate of delivery-note number l and order number f;
// 0 when either has three digits or fewer.
qint64 auftragsNummerKandidat(qint64 l, qint64 f);

// The order number for l and f (f when the candidate cannot be taken).
qint64 SetNeueAuftragsNummer(kh::db::Connection& conn, qint64 l, qint64 f);

void SET_AUFTRAGNUMMER(kh::db::ProcedureContext& ctx);
void registerOrderProcedures(kh::db::ProcedureRegistry& registry);

} // namespace kh
