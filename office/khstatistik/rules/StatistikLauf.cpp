/*
 * Checks a requested date range, turns the checked steps into procedure parameters and runs the
 * procedures one after another on one connection. makeRunRequest marks an unwanted step with
 * NotWanted or an invalid date, and runPreparation reads these marks back when it builds its call
 * list. The exclusive lock on STATISTIK spans the whole run, while the progress callbacks are set
 * anew for each step. The first cancel or database error ends the loop.
 */
#include "office/khstatistik/rules/StatistikLauf.h"

#include "office/khstatistik/rules/StatistikAufbereitung.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Locks.h"
#include "core/db/Progress.h"
#include "core/db/StoredProc.h"

namespace kh::statistikpaket {

// With 4 March to 5 April 2024 and only StepGesamt checked, vonJamo is "202403" at index 0 and
// NotWanted at 1 to 3, and vdatum stays invalid. bisJamo is filled for unchecked steps too, so
// vonJamo alone decides.
RunRequest makeRunRequest(const QDate& von, const QDate& bis, const std::array<bool, 5>& checked, bool erase)
{
    RunRequest r;
    if (!von.isValid() || !bis.isValid() || von > bis) {
        r.message = QStringLiteral("Datum ist nicht korrekt gesetzt !");
        return r;
    }
    r.ok = true;
    RunParameters& p = r.params;
    p.erase = erase;
    if (checked[StepTabelle]) {
        p.vdatum = von;
        p.bdatum = bis;
    }
    p.vonPeriode = periodOf(von);
    p.bisPeriode = periodOf(bis);
    for (int i = 0; i < 4; ++i) {
        p.vonJamo[size_t(i)] = checked[size_t(i + 1)] ? p.vonPeriode : NotWanted;
        p.bisJamo[size_t(i)] = p.bisPeriode;
    }
    return r;
}

namespace {

// The callbacks hold a reference to hooks, so they must not outlive it; the destructor clears them
// even when the procedure throws.
struct CallbacksSet
{
    CallbacksSet(const RunHooks& hooks)
    {
        kh::db::Progress::setCallbacks(
            [&hooks](int percent) {
                // Negative reports are dropped, and an empty hook is tested first because calling
                // an empty std::function throws.
                if (percent >= 0 && hooks.progress) hooks.progress(percent);
            },
            [&hooks] { return hooks.abort && hooks.abort(); });
        setRowsWrittenCallback(hooks.rows);
    }
    ~CallbacksSet()
    {
        kh::db::Progress::clearCallbacks();
        setRowsWrittenCallback({});
    }
};

// Only a granted lock is closed again, on early return and on exceptions alike.
struct ExclusiveTable
{
    ExclusiveTable(kh::db::Connection& c) : conn(c) { held = conn.locks().openTable(QStringLiteral("STATISTIK"), true); }
    ~ExclusiveTable()
    {
        if (held) conn.locks().closeTable(QStringLiteral("STATISTIK"), true);
    }
    kh::db::Connection& conn;
    bool held = false;
};

} // namespace

RunResult runPreparation(kh::db::Connection& conn, const RunParameters& params, const RunHooks& hooks)
{
    RunResult result;
    ExclusiveTable lock(conn);
    if (!lock.held) {
        result.busy = true;
        return result;
    }
    struct Call { QString proc; QString info; QVariantMap inputs; };
    std::vector<Call> calls;
    if (params.vdatum.isValid())
        calls.push_back({QStringLiteral("STAT_BELEGPOS"), QString(),
                         {{QStringLiteral("VDATUM"), params.vdatum}, {QStringLiteral("BDATUM"), params.bdatum},
                          {QStringLiteral("ERASE"), params.erase}}});
    // index addresses vonJamo and bisJamo, not the place in the run: the article step (2) runs
    // before the address step (1).
    struct Agg { int index; const char* proc; const char* info; };
    static const Agg order[] = {{0, "STAT_MAKEFIRM", "Umsatz wird aufbereitet"},
                                {2, "STAT_MAKEART", "Artikelumsatz wird aufbereitet"},
                                {1, "STAT_MAKEADR", "Adressumsatz wird aufbereitet"},
                                {3, "STAT_MAKEADRART", "Adress/Artikelumsatz wird aufbereitet"}};
    for (const Agg& a : order) {
        const QString& von = params.vonJamo[size_t(a.index)];
        if (von == NotWanted || von.isEmpty())
            continue;
        calls.push_back({QString::fromLatin1(a.proc), QString::fromUtf8(a.info),
                         {{QStringLiteral("ERASE"), params.erase}, {QStringLiteral("VONJAMO"), von},
                          {QStringLiteral("BISJAMO"), params.bisJamo[size_t(a.index)]}}});
    }
    for (const Call& c : calls) {
        // Stops between two steps; during a step the same hook is asked through the callbacks.
        if (hooks.abort && hooks.abort()) {
            result.cancelled = true;
            break;
        }
        if (!c.info.isEmpty() && hooks.info)
            hooks.info(c.info);
        try {
            CallbacksSet callbacks(hooks);
            kh::db::runProcedure(conn, c.proc, c.inputs);
        } catch (const kh::db::DbError& e) {
            if (e.code() == kh::db::ErrorCode::Cancelled)
                result.cancelled = true;
            else
                result.error = e.message();
            break;
        }
        result.ran << c.proc;
    }
    return result;
}

} // namespace kh::statistikpaket
