#pragma once
// The action log: SET_PROTOKOLL(IUSER, IAKTION, IBELEG, ITEXT) writes one
// PROTOKOLL row with the time of the call. User and action keep their first
// 10 characters, the text its first 100, so a long text never fails the
// deletion or save it records.

namespace kh::db { class ProcedureContext; class ProcedureRegistry; }

namespace kh {

void SET_PROTOKOLL(kh::db::ProcedureContext& ctx);

void registerProtocolProcedures(kh::db::ProcedureRegistry& registry);

} // namespace kh
