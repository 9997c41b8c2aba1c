/*
 * Renumbers the lines of a document and checks whether a supplier's document number is already
 * taken, both as procedures called by name through a registry. The renumbering reads the lines
 * under a lock, sorts them in memory, refuses the whole job if the last number would not fit, and
 * only then writes the numbers that differ. Inputs and outputs pass through the ProcedureContext,
 * which also supplies the connection.
 */
#include "documents/PositionProcedures.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"

#include <QDate>

#include <algorithm>
#include <vector>

namespace kh {

namespace {

// What the sort needs of one line, plus lfdnummer, the key by which the updates find the line
// again.
struct LineOrder
{
    qint64 lfdnummer = 0;
    qint64 posnr = 0;
    QDate urdatum;      // invalid: no delivery note
    qint64 urbeleg = 0;
};

} // namespace

void SET_POSNR(kh::db::ProcedureContext& ctx)
{
    kh::db::Connection& conn = ctx.connection();
    const QString typ = ctx.inString(QStringLiteral("TYP")).trimmed().toUpper();
    const QString art = ctx.inString(QStringLiteral("ART")).trimmed().toUpper();
    const qint64 belegnr = ctx.inInteger(QStringLiteral("BELEGNR"));
    const qint64 start = ctx.inInteger(QStringLiteral("START"));
    const qint64 schritt = ctx.inInteger(QStringLiteral("SCHRITT"));
    const bool sammel = ctx.inInteger(QStringLiteral("SRE")) == 1;

    // Rows are locked for the renumbering so that two renumberings of one
    // document queue up on either engine.
    kh::db::Rows rows = conn.select(QStringLiteral("SELECT BP_LFDNUMMER, BP_POSNR, BP_URDATUM, BP_URBELEG FROM BELEGPOS "
                                                   "WHERE BP_KENNZEICHEN = ? AND BP_BELEGART = ? AND BP_BELEGNUMMER = ?")
                                        + ctx.dialect().forUpdate(),
                                    {typ, art, belegnr});
    std::vector<LineOrder> lines;
    while (rows.next()) {
        LineOrder l;
        l.lfdnummer = rows.value(0).toLongLong();
        l.posnr = rows.value(1).toLongLong();
        l.urdatum = rows.value(2).toDate();
        l.urbeleg = rows.value(3).toLongLong();
        lines.push_back(l);
    }
    // Drops the finished read before the updates use the same connection.
    rows = kh::db::Rows();

    // The order is decided here, not by the engine, so that empty values sort
    // alike on both (first).
    std::sort(lines.begin(), lines.end(), [sammel](const LineOrder& a, const LineOrder& b) {
        // Delivery note date and number lead only for a collective invoice; lines of the same note
        // then fall through to the common order below.
        if (sammel) {
            // Two invalid dates compare equal, so lines without a note go on to the next
            // criterion. That keeps the comparison a strict ordering, which std::sort requires.
            if (a.urdatum != b.urdatum)
                return !a.urdatum.isValid() || (b.urdatum.isValid() && a.urdatum < b.urdatum);
            if (a.urbeleg != b.urbeleg)
                return a.urbeleg < b.urbeleg;
        }
        if (a.posnr != b.posnr)
            return a.posnr < b.posnr;
        // std::sort is not stable, so equal position numbers need this tie-break for a repeatable
        // result.
        return a.lfdnummer < b.lfdnummer;
    });

    // BP_POSNR is a small integer: a number beyond it would wrap on one
    // engine and fail on the other, so the renumbering is refused whole.
    if (!lines.empty() && start + schritt * qint64(lines.size() - 1) > 32767)
        throw kh::db::DbError(kh::db::ErrorCode::InvalidState,
                              QStringLiteral("Positionsnummer über 32767 - Beleg %1 hat zu viele Positionen").arg(belegnr));
    // The changed numbers go out in few statements (a collective invoice
    // renumbers every line it gathered).
    std::vector<std::pair<qint64, qint64>> changes;   // line, number
    // The number advances for unchanged lines too. With START 10 and SCHRITT 10, stored numbers
    // 10, 20, 25, 30 become 10, 20, 30, 40, and only the last two lines are written.
    qint64 nummer = start;
    for (const LineOrder& l : lines) {
        if (l.posnr != nummer)
            changes.emplace_back(l.lfdnummer, nummer);
        nummer += schritt;
    }
    // Each line takes three placeholders, so a statement carries at most 300 parameters. 250
    // changes go out as 100, 100 and 50.
    constexpr size_t chunk = 100;
    for (size_t from = 0; from < changes.size(); from += chunk) {
        const size_t to = std::min(changes.size(), from + chunk);
        // A remainder of one line, such as the last of 101 changes, needs no CASE.
        if (to - from == 1) {
            conn.exec(QStringLiteral("UPDATE BELEGPOS SET BP_POSNR = ? WHERE BP_LFDNUMMER = ?"),
                      {changes[from].second, changes[from].first});
            continue;
        }
        // Two lists are kept because the CASE placeholders all precede those of the IN list;
        // params + keyParams must follow that order.
        QString cases, keys;
        QVariantList params, keyParams;
        for (size_t i = from; i < to; ++i) {
            cases += QStringLiteral(" WHEN ? THEN CAST(? AS SMALLINT)");
            params << changes[i].first << changes[i].second;
            keys += i == from ? QStringLiteral("?") : QStringLiteral(", ?");
            keyParams << changes[i].first;
        }
        // The WHERE must name the same lines as the CASE: a line without a matching WHEN would get
        // NULL.
        conn.exec(QStringLiteral("UPDATE BELEGPOS SET BP_POSNR = CASE BP_LFDNUMMER") + cases
                      + QStringLiteral(" END WHERE BP_LFDNUMMER IN (") + keys + u')',
                  params + keyParams);
    }
}

// OK answers "already taken", not "acceptable". Both sides are trimmed before comparing, and the
// header LFDNR is left out so that a document does not collide with itself.
void checkbeleglieferant(kh::db::ProcedureContext& ctx)
{
    const QString nummer = ctx.inString(QStringLiteral("NUMMER")).trimmed();
    bool vergeben = false;
    if (!nummer.isEmpty()) {
        vergeben = ctx.connection()
                       .selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'E' "
                                                   "AND BE_ADRESSNR = ? AND TRIM(BE_NUMMER_LIEFERANT) = ? "
                                                   "AND BE_LFDNR <> ?"),
                                    {ctx.inInteger(QStringLiteral("LIEFERANT")), nummer,
                                     ctx.inInteger(QStringLiteral("LFDNR"))})
                       .toLongLong()
                   > 0;
    }
    // The answer goes out twice, as an output parameter and as a one-row result.
    ctx.setOut(QStringLiteral("OK"), vergeben);
    ctx.setResultColumns({QStringLiteral("OK")}, {kh::db::FieldType::Boolean});
    ctx.addResultRow({vergeben});
}

void registerPositionProcedures(kh::db::ProcedureRegistry& registry)
{
    // The names must match those the procedure reads from its context.
    registry.add(QStringLiteral("SET_POSNR"), SET_POSNR,
                 {QStringLiteral("TYP"), QStringLiteral("ART"), QStringLiteral("BELEGNR"), QStringLiteral("START"),
                  QStringLiteral("SCHRITT"), QStringLiteral("SRE")});
    registry.add(QStringLiteral("checkbeleglieferant"), checkbeleglieferant,
                 {QStringLiteral("NUMMER"), QStringLiteral("LIEFERANT"), QStringLiteral("LFDNR")});
}

} // namespace kh
