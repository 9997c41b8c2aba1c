#pragma once
// The procedures of the year-end closing.
//   SET_ABSCHLUSSCHECK(IJAHR [, ILOESCHJAHR]): the protocol lines "label: n"
//       in OCOUNT1..OCOUNT5 and OCOUNT7..OCOUNT12: what year Y holds and what
//       a deletion up to ILOESCHJAHR (default Y - 1) removes and keeps.
//   SET_ABSCHLUSSKZ(IDATUM, IVONJAHR, IBISJAHR, IJAHR): every document dated
//       up to IDATUM is done (BE_ERLEDIGT); the parameter row gets the new
//       fiscal year and IDATUM as settled-until date.
//   SET_ABSCHLUSSDEL(IJAHR): deletes the documents dated up to 31.12.IJAHR
//       with their lines, supplements and payments, except the open items
//       (what OPLISTE lists). A deleted line dated after a balance's cut-off
//       moves what it booked from the movement column into the carry-over
//       (BalanceReplay.h), so that no balance and no recomputation changes.
//       The booked rows of the stock and deposit batches made up to that day
//       go the same way, and so do the booked batch tables; a batch not
//       booked yet stays.
//       The year is kept as the dictionary property of Turnover.h.
//   SET_ABSCHLUSSPACK: the table service's pack over every table.

#include <QDate>
#include <QString>
#include <QStringList>

namespace kh::db { class Connection; class ProcedureContext; }

namespace kh {

// The protocol lines of the check, in output order.
QStringList yearEndCheckLines(kh::db::Connection& conn, int year, int deletionYear);

void markYearClosed(kh::db::Connection& conn, const QDate& datum, const QDate& von, const QDate& bis);

struct DeletionCounts
{
    qint64 documents = 0, lines = 0, payments = 0, kept = 0;
};
DeletionCounts deleteUpTo(kh::db::Connection& conn, int year);

void SET_ABSCHLUSSCHECK(kh::db::ProcedureContext& ctx);
void SET_ABSCHLUSSKZ(kh::db::ProcedureContext& ctx);
void SET_ABSCHLUSSDEL(kh::db::ProcedureContext& ctx);
void SET_ABSCHLUSSPACK(kh::db::ProcedureContext& ctx);

} // namespace kh
