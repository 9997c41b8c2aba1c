/*
 * Builds a composite order number from two drawn numbers and claims it in the counter row of its
 * range. SetNeueAuftragsNummer passes both numbers to the database procedure, which computes the
 * candidate, locks the counter row, tests the candidate against range and existing rows, and only
 * then raises the counter. Whichever test fails, the caller gets the drawn order number back.
 */
#include "documentflow/OrderNumbers.h"

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"

namespace kh {

qint64 auftragsNummerKandidat(qint64 l, qint64 f)
{
    const QString sl = QString::number(l);
    const QString sf = QString::number(f);
    if (l <= 0 || f <= 0 || sl.size() <= 3 || sf.size() <= 3)
        return 0;
    // Joined as text so that leading zeros survive: l = 80012 and f = 705678 give "70" + "0012" =
    // 700012. With a four-digit f the left part is empty and only the digits of l remain.
    return (sf.left(sf.size() - 4) + sl.right(4)).toLongLong();
}

void SET_AUFTRAGNUMMER(kh::db::ProcedureContext& ctx)
{
    kh::db::Connection& conn = ctx.connection();
    const qint64 l = ctx.inInteger(QStringLiteral("IL"));
    const qint64 f = ctx.inInteger(QStringLiteral("IF"));
    // Set before any test, so that every early return below hands back f with the counter
    // untouched.
    ctx.setOut(QStringLiteral("ONUMMER"), f);
    const qint64 candidate = auftragsNummerKandidat(l, f);
    if (candidate <= 0 || candidate == f)
        return;
    // The row is read with the dialect's locking clause because the tests and the update below
    // rely on LFD not moving in between.
    kh::db::Rows range = conn.select(QStringLiteral("SELECT VON, BIS, LFD FROM NUMMERNNEU WHERE TYP = 'V' AND ART = 'F'")
                                     + ctx.dialect().forUpdate());
    if (!range.next())
        return;
    const qint64 von = range.value(0).toLongLong();
    // An upper bound of 0 or less, which NULL also converts to, means the range has no upper end.
    const qint64 bis = range.value(1).toLongLong();
    const qint64 lfd = range.value(2).toLongLong();
    range = kh::db::Rows();
    // Below the counter the number may have been handed out already (or may be
    // next); outside the range it belongs to another range.
    if (candidate <= lfd || candidate < von || (bis > 0 && candidate > bis))
        return;
    if (conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'F' "
                                        "AND BE_NUMMER = ?"),
                         {candidate})
            .toLongLong()
        > 0)
        return;
    // The catalogue is asked first, since selecting from a missing AUFTRAG table would fail.
    if (conn.catalogue().tableExists(QStringLiteral("AUFTRAG"))
        && conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM AUFTRAG WHERE AU_NR = ?"), {candidate}).toLongLong() > 0)
        return;
    conn.exec(QStringLiteral("UPDATE NUMMERNNEU SET LFD = ? WHERE TYP = 'V' AND ART = 'F'"), {candidate});
    ctx.setOut(QStringLiteral("ONUMMER"), candidate);
}

qint64 SetNeueAuftragsNummer(kh::db::Connection& conn, qint64 l, qint64 f)
{
    kh::db::StoredProc proc(conn, QStringLiteral("SET_AUFTRAGNUMMER"));
    // The parameter names must match those SET_AUFTRAGNUMMER reads and sets.
    proc.ParamByName(QStringLiteral("IL")).setValue(l);
    proc.ParamByName(QStringLiteral("IF")).setValue(f);
    proc.ExecProc();
    return proc.ParamByName(QStringLiteral("ONUMMER")).asInteger();
}

void registerOrderProcedures(kh::db::ProcedureRegistry& registry)
{
    registry.add(QStringLiteral("SET_AUFTRAGNUMMER"), SET_AUFTRAGNUMMER, {QStringLiteral("IL"), QStringLiteral("IF")});
}

} // namespace kh
