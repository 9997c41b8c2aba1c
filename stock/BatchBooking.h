#pragma once
// BUCHESTAPEL(IFNAME, IBUCHART) -> OANZAHL: books a stock (IBUCHART 0) or
// deposit (1) batch, all or nothing, in the transaction of the call:
//   1. the name must be a batch of that kind in the catalogue;
//   2. the batch's exclusive lock (nobody has it open) and, for concurrent
//      bookings, a lock held to the end of the transaction;
//   3. a booked batch is refused ("Stapel %s ist bereits verbucht !");
//   4. every row is checked; the first bad one is named and nothing is booked;
//   5. the rows of the batch's kind are copied into BELEGPOS by the columns
//      both tables have, as direction L with the batch number and BP_LAGER;
//   6. each copied line books through the delta rule (Bookings.h) as an
//      inserted line: stock article (created when missing), lot under lot
//      management, deposit stock and the address's deposit account (created
//      when missing). Batch rows set no last or average price.
// OANZAHL is the number of rows booked.

namespace kh::db { class ProcedureContext; class ProcedureRegistry; }

namespace kh {

void BUCHESTAPEL(kh::db::ProcedureContext& ctx);

} // namespace kh
