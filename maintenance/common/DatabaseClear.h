#pragma once
// Clearing a tenant ("Datenbank löschen") and deleting done appointments.
//   DBCLEAR(IMODUS, IUSER): 0 empties the movement tables (documents, lines,
//   supplements, payments, lots, orders, turnover, locks; a table the tenant
//   lacks is skipped), drops the stock and deposit batch tables and zeroes every balance they fed (stock articles,
//   deposit types, address accounts); 1 also deletes the masters and the
//   notes. All in one transaction; the protocol row "DBCLEAR" goes with it.

#include <QStringList>

namespace kh::db { class Connection; class ProcedureContext; }

namespace kh {

const QStringList& movementTables();
const QStringList& masterTables();

void clearDatabase(kh::db::Connection& conn, int modus, const QString& user);
void DBCLEAR(kh::db::ProcedureContext& ctx);

// Qy_Erasetermine: deletes the done appointments (NO_ART 'T', NO_ERLEDIGT);
// the number deleted.
qint64 eraseDoneAppointments(kh::db::Connection& conn);

} // namespace kh
