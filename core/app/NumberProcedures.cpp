/*
 * Draws document and master-data numbers from the ranges in NUMMERNNEU and fills that table when
 * it is empty. GET_NUMMER normalises its inputs and either lets the PostgreSQL server draw or runs
 * drawNumberInProcess in a transaction. The latter takes the range row, lets firstFree step over
 * numbers already used in the target tables, and stores the result as the new LFD. The target list
 * is shared data, so a new table holding such numbers belongs in numberTargets().
 */
#include "core/app/NumberProcedures.h"

#include "core/app/NumberRanges.h"
#include "core/app/ServerNumberDraw.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"

#include <algorithm>
#include <vector>

namespace kh {

namespace {

using kh::db::Connection;

// The first free number from candidate on (up to last, 0 = no limit) in one target.
qint64 firstFreeIn(Connection& conn, const NumberTarget& target, const QString& typ, const QString& art,
                   qint64 candidate, qint64 last)
{
    if (!conn.catalogue().tableExists(target.table))
        return candidate;
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 >= ?").arg(target.numberColumn, target.table);
    QVariantList params{candidate};
    // With a limit, the result can still be last + 1 when everything up to it is taken; the caller
    // has to check for that.
    if (last > 0) {
        sql += QStringLiteral(" AND %1 <= ?").arg(target.numberColumn);
        params << last;
    }
    if (target.ofDirectionAndKind) {
        sql += QStringLiteral(" AND %1 = ? AND %2 = ?").arg(target.directionColumn, target.kindColumn);
        params << typ << art;
    }
    sql += QStringLiteral(" ORDER BY %1").arg(target.numberColumn);
    kh::db::Rows taken = conn.select(sql, params);
    // This relies on the ascending order: from candidate 100 with 100, 101 and 103 taken, it moves
    // to 101, then 102, and stops at 103. Duplicate numbers lie below the candidate by then and
    // change nothing.
    while (taken.next()) {
        const qint64 used = taken.value(0).toLongLong();
        if (used > candidate)
            break;
        if (used == candidate)
            ++candidate;
    }
    return candidate;
}

// The first free number from candidate on (up to last, 0 = no limit).
qint64 firstFree(Connection& conn, const QString& typ, const QString& art, qint64 candidate, qint64 last)
{
    std::vector<const NumberTarget*> targets;
    for (const NumberTarget& t : numberTargets())
        if (t.types.contains(typ) && (t.kind.isEmpty() || t.kind == art))
            targets.push_back(&t);
    // A number free in one target may be taken in another, so the rounds go on until one changes
    // nothing. Example for V/F from 150000: BELEG holds 150000 and 150002, AUFTRAG holds 150001.
    // Round one ends at 150002, round two at 150003, and round three confirms it. A single target
    // needs one pass.
    for (;;) {
        const qint64 before = candidate;
        for (const NumberTarget* t : targets)
            candidate = firstFreeIn(conn, *t, typ, art, candidate, last);
        if (candidate == before || targets.size() <= 1)
            return candidate;
    }
}

} // namespace

const QStringList& typesOfAnyKind()
{
    static const QStringList types{QStringLiteral("K"), QStringLiteral("L"), QStringLiteral("P")};
    return types;
}

const std::vector<NumberTarget>& numberTargets()
{
    // In BELEG a number is taken only within its own direction and kind, so a delivery and an
    // invoice may carry the same one.
    static const std::vector<NumberTarget> targets{
        {{QStringLiteral("V"), QStringLiteral("E")}, {}, QStringLiteral("BELEG"), QStringLiteral("BE_NUMMER"), true,
         QStringLiteral("BE_KENNZEICHEN"), QStringLiteral("BE_BELEGART")},
        // Order numbers live in the order headers and in the order rows: an
        // order row of a sales document has no header and must not be drawn again.
        {{QStringLiteral("V")}, QStringLiteral("F"), QStringLiteral("AUFTRAG"), QStringLiteral("AU_NR"), false, {}, {}},
        {{QStringLiteral("K")}, {}, QStringLiteral("KUNDEN"), QStringLiteral("KD_NUMMER"), false, {}, {}},
        {{QStringLiteral("L")}, {}, QStringLiteral("LIEFER"), QStringLiteral("LI_NUMMER"), false, {}, {}},
        {{QStringLiteral("P")}, {}, QStringLiteral("PARTIE"), QStringLiteral("PA_NUMMER"), false, {}, {}},
    };
    return targets;
}

qint64 drawNumberInProcess(Connection& conn, const QString& typ, const QString& art)
{
    if (typ.isEmpty())
        return 0;

    const bool anyKind = typesOfAnyKind().contains(typ);
    QString sql = QStringLiteral("SELECT TYP, ART, VON, BIS, LFD FROM NUMMERNNEU WHERE UPPER(TRIM(TYP)) = ?");
    QVariantList params{typ};
    // For K, L and P the kind is left out of the search, and the first row by ART is used. For
    // other types a null ART counts as empty.
    if (!anyKind) {
        sql += QStringLiteral(" AND UPPER(TRIM(COALESCE(ART, ''))) = ?");
        params << art;
    }
    sql += QStringLiteral(" ORDER BY ART") + conn.dialect().limit(1) + conn.dialect().forUpdate();
    kh::db::Rows range = conn.select(sql, params);
    if (!range.next())
        return 0;
    // The stored spelling is kept for the UPDATE below: the search trims and upper-cases, but the
    // UPDATE compares exactly and would miss a padded or lower-case row if given typ and art.
    const QVariant rowTyp = range.value(0);
    const QVariant rowArt = range.value(1);
    const qint64 von = range.value(2).toLongLong();
    const qint64 bis = range.value(3).toLongLong();
    const qint64 lfd = range.value(4).toLongLong();
    // The values have been copied, so the result is dropped before further statements run on this
    // connection.
    range = kh::db::Rows();

    // The answers 0 and 1 mean "no number" to every caller: never hand them out.
    qint64 candidate = std::max<qint64>({lfd + 1, von, 2});
    // The search starts at the larger of LFD + 1 and VON: with VON 100000, an LFD of 0 starts at
    // 100000 and an LFD of 100004 at 100005.
    candidate = firstFree(conn, typ, art, candidate, bis);
    // A BIS of 0 means no upper limit. Returning here leaves LFD unchanged.
    if (bis > 0 && candidate > bis)
        return 0; // range used up

    // In SQL "ART = NULL" matches no row, so a null kind needs its own statement.
    if (rowArt.isNull())
        conn.exec(QStringLiteral("UPDATE NUMMERNNEU SET LFD = ? WHERE TYP = ? AND ART IS NULL"), {candidate, rowTyp});
    else
        conn.exec(QStringLiteral("UPDATE NUMMERNNEU SET LFD = ? WHERE TYP = ? AND ART = ?"),
                  {candidate, rowTyp, rowArt});
    return candidate;
}

void GET_NUMMER(kh::db::ProcedureContext& ctx)
{
    Connection& conn = ctx.connection();
    const QString typ = ctx.inString(QStringLiteral("FTYP")).trimmed().toUpper();
    const QString art = ctx.inString(QStringLiteral("FART")).trimmed().toUpper();
    qint64 nummer = 0;
    if (conn.engine() == kh::db::Engine::PostgreSQL) {
        nummer = drawNumberOnServer(conn, typ, art);
    } else {
        // Reading the range row and writing LFD belong in one transaction; a second draw in
        // between could start from the same LFD.
        kh::db::Transaction tx(conn, true);
        nummer = drawNumberInProcess(conn, typ, art);
        tx.commit();
    }
    ctx.setOut(QStringLiteral("FNummer"), nummer);
}

void CHANGE_NUMMER(kh::db::ProcedureContext& ctx)
{
    Connection& conn = ctx.connection();
    // A single existing row is enough to stop, so ranges already set up are neither changed nor
    // doubled.
    if (conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM NUMMERNNEU")).toLongLong() > 0)
        return;
    for (const NumberRange& r : standardNumberRanges())
        conn.exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES (?, ?, ?, ?, ?)"),
                  {r.typ, r.art, r.von, r.bis, r.lfd});
}

void registerNumberProcedures(kh::db::ProcedureRegistry& registry)
{
    registry.add(QStringLiteral("GET_NUMMER"), GET_NUMMER, {QStringLiteral("FTYP"), QStringLiteral("FART")},
                 kh::db::ProcedureRegistry::Atomicity::OwnTransaction);
    registry.add(QStringLiteral("CHANGE_NUMMER"), CHANGE_NUMMER);
}

} // namespace kh
