/*
 * Fills the statistics tables through procedures that the registry calls by name. STAT_BELEGPOS
 * copies the counted document lines into STATISTIK, and the four STAT_MAKE procedures then sum
 * that table into one aggregate table each, so they must run after it. Both kinds work alike:
 * check the range, delete the old rows, then run one INSERT per month and add up its row counts.
 * After each statement the count goes to a callback kept per thread, the percentage goes to
 * Progress, and a requested abort leaves the procedure as a DbError. STAT_GETPARAM only reads.
 */
#include "office/khstatistik/rules/StatistikAufbereitung.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Progress.h"
#include "core/db/StoredProc.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace kh::statistikpaket {

using kh::db::Connection;
using kh::db::DbError;
using kh::db::Dialect;
using kh::db::ProcedureContext;
namespace ErrorCode = kh::db::ErrorCode;

namespace {

// Each thread has its own callback, so it must be set on the thread that runs the procedure; one
// set elsewhere is not seen here.
thread_local RowsWrittenFn t_rowsWritten;

QString numeric(const QString& e) { return QStringLiteral("CAST(%1 AS NUMERIC)").arg(e); }
QString money(const QString& e) { return QStringLiteral("CAST(%1 AS NUMERIC(19,4))").arg(e); }

// The percentage of an amount, to four decimals, halves to even.
QString percentOf(const QString& amount, const QString& percent)
{
    // Computes amount * percent / 100, so 250 at 3 percent gives 7.5. COALESCE turns a missing
    // amount or percentage into 0 instead of letting NULL spread into the sums.
    return QStringLiteral("_KH_ROUND_RATIO(%1, %2, 100, 4, 1)").arg(numeric(QStringLiteral("COALESCE(%1, 0)").arg(amount)),
                                                                     numeric(QStringLiteral("COALESCE(%1, 0)").arg(percent)));
}

// Where the lines counted by the statistics are: P the line, B its header.
const char* const CountedLines =
    "FROM BELEGPOS P JOIN BELEG B ON B.BE_KENNZEICHEN = P.BP_KENNZEICHEN AND B.BE_BELEGART = P.BP_BELEGART "
    "AND B.BE_NUMMER = P.BP_BELEGNUMMER "
    "WHERE P.BP_POSART = 'A' AND P.BP_KENNZEICHEN IN ('V', 'E') AND P.BP_BELEGART IN ('R', 'G') "
    "AND COALESCE(B.BE_STORNO, FALSE) = FALSE";

// Builds the INSERT for one date slice. It expects three bound values in this order: the home
// factor, the first day and the last day.
QString linesInsertSql(const Dialect& d)
{
    // The home factor is read from the one-row derived table H, so it is bound once although
    // several amounts use it.
    const auto home = [](const QString& amount) {
        return homeAmountSql(amount, QStringLiteral("B.BE_WAEHRKZ"), QStringLiteral("B.BE_WAEHRFAKT"),
                             QStringLiteral("B.BE_WAEHREURO"), QStringLiteral("H.HF"));
    };
    // Credit notes count negative in the packages and quantities as well as in the money columns,
    // so the sums come out net of them.
    const QString sign = QStringLiteral("CASE WHEN P.BP_BELEGART = 'G' THEN -1 ELSE 1 END");
    const QString signedMoney = QStringLiteral("CAST(%1 * %2 AS NUMERIC(19,4))");
    const QString ww = QStringLiteral("P.BP_WARENWERT");
    // BE_BUTTON: character 1 "0" charges the reimbursement, character 2 "0"
    // the disposal; an empty value charges both.
    const QString blank = QStringLiteral("TRIM(COALESCE(B.BE_BUTTON, '')) = ''");
    // With "01" the reimbursement is charged and the disposal is not; with "10" it is the other
    // way round.
    const QString vergCharged = QStringLiteral("(%1 OR %2 = '0')").arg(blank, d.substring(QStringLiteral("B.BE_BUTTON"), QStringLiteral("1"), QStringLiteral("1")));
    const QString entsCharged = QStringLiteral("(%1 OR %2 = '0')").arg(blank, d.substring(QStringLiteral("B.BE_BUTTON"), QStringLiteral("2"), QStringLiteral("1")));
    const QString date = QStringLiteral("P.BP_DATUM");
    // The first arg call fills %1 to %9 together and the second fills the remaining %10, so no
    // inserted fragment may contain a percent sign followed by a digit. JAMO is year * 100 + month
    // as text: 2004 and 3 give "200403", the form periodOf produces. The WHERE conditions repeat
    // those of CountedLines; change both together, or the two counts of STAT_GETPARAM no longer
    // speak of the same lines.
    return QStringLiteral(
               "INSERT INTO STATISTIK (RICHTUNG, DATUM, JAHR, QUARTAL, MONAT, KW, JAMO, ADRESSE, ADRGR, ARTIKEL, WGR, "
               "KOLLI, MENGE, WARENWERT, RABATT, VERG, ENTS, NETTO) "
               "SELECT P.BP_KENNZEICHEN, P.BP_DATUM, %1, %2, %3, %4, CAST(%1 * 100 + %3 AS VARCHAR(6)), B.BE_ADRESSNR, "
               "B.BE_ADRGR, P.BP_HAUPTARTIKEL, P.BP_WGR, %5 * COALESCE(P.BP_KART_ANZAHL, 0), %5 * COALESCE(P.BP_MENGE, 0), "
               "%6, %7, %8, %9, %10 "
               "FROM (SELECT CAST(? AS NUMERIC) AS HF) H CROSS JOIN BELEGPOS P JOIN BELEG B "
               "ON B.BE_KENNZEICHEN = P.BP_KENNZEICHEN AND B.BE_BELEGART = P.BP_BELEGART AND B.BE_NUMMER = P.BP_BELEGNUMMER "
               "WHERE P.BP_POSART = 'A' AND P.BP_KENNZEICHEN IN ('V', 'E') AND P.BP_BELEGART IN ('R', 'G') "
               "AND COALESCE(B.BE_STORNO, FALSE) = FALSE AND P.BP_DATUM BETWEEN ? AND ?")
        .arg(d.year(date), d.quarter(date), d.month(date), d.isoWeek(date), sign,
             signedMoney.arg(sign, home(QStringLiteral("COALESCE(%1, 0)").arg(ww))),
             signedMoney.arg(sign, home(percentOf(ww, QStringLiteral("P.BP_RABATT")))),
             signedMoney.arg(sign, QStringLiteral("CASE WHEN %1 THEN %2 ELSE 0 END")
                                       .arg(vergCharged, home(percentOf(ww, QStringLiteral("P.BP_VERGUETUNG"))))),
             signedMoney.arg(sign, QStringLiteral("CASE WHEN %1 THEN %2 ELSE 0 END")
                                       .arg(entsCharged, home(percentOf(ww, QStringLiteral("P.BP_ENTSORGUNG"))))))
        .arg(signedMoney.arg(sign, home(QStringLiteral("COALESCE(P.BP_NETTO, 0)"))));
}

// Leaves by exception, so no caller has to pass a cancel result upwards.
void checkCancel()
{
    if (kh::db::Progress::shouldAbort())
        throw DbError(ErrorCode::Cancelled, QStringLiteral("Abbruch"));
}

// The row count is told before the percentage, so a display refreshed by the report already has
// the new count. The division is whole-numbered: three months report 33, 66 and 100. The abort is
// checked last, so even the final month can still be cancelled.
void reportStep(qsizetype done, qsizetype total, qint64 rows)
{
    if (t_rowsWritten) t_rowsWritten(rows);
    kh::db::Progress::report(total > 0 ? int(done * 100 / total) : 100);
    checkCancel();
}

// Describes one target table for makeAggregate. The strings are literals and are not owned.
struct Aggregate
{
    const char* table;
    const char* keys;        // the key columns besides the period, in table order
    bool prices;             // min/max unit price
};

// Builds the INSERT that sums one period. Week and month are both grouped, so a week that crosses
// a month end gets a row in each month: week 14 of 2004 appears under 200403 and 200404.
QString aggregateInsertSql(const Dialect& d, const Aggregate& a)
{
    const QString keys = QString::fromLatin1(a.keys);
    // The separator belongs to the key list, so a table without extra keys leaves no stray comma
    // in the three places where the list is inserted.
    const QString keyList = keys.isEmpty() ? QString() : keys + QStringLiteral(", ");
    QString figures = QStringLiteral("SUM(KOLLI), SUM(MENGE), %1, %2, %3, %4, %5")
                          .arg(d.sumMoney(QStringLiteral("WARENWERT")), d.sumMoney(QStringLiteral("RABATT")),
                               d.sumMoney(QStringLiteral("VERG")), d.sumMoney(QStringLiteral("ENTS")),
                               d.sumMoney(QStringLiteral("NETTO")));
    // The columns must stay in the order of the figures above, because the INSERT matches them by
    // position.
    QString columns = QStringLiteral("KOLLI, MENGE, WARENWERT, RABATT, VERG, ENTS, NETTO");
    if (a.prices) {
        // The unit price is net / quantity per line. A credit note has both negative, so -30 / -4
        // still gives 7.5. Quantity 0 yields NULL, which MIN and MAX skip; a group with only such
        // lines gets NULL prices.
        const QString unit = QStringLiteral("CASE WHEN MENGE <> 0 THEN _KH_ROUND_RATIO(%1, 1, %2, 4, 1) END")
                                 .arg(numeric(QStringLiteral("NETTO")), numeric(QStringLiteral("MENGE")));
        figures += QStringLiteral(", %1, %2").arg(money(QStringLiteral("MIN(%1)").arg(unit)), money(QStringLiteral("MAX(%1)").arg(unit)));
        columns += QStringLiteral(", MINPREIS, MAXPREIS");
    }
    return QStringLiteral("INSERT INTO %1 (RICHTUNG, %2JAHR, QUARTAL, MONAT, KW, JAMO, %3) "
                          "SELECT RICHTUNG, %2JAHR, QUARTAL, MONAT, KW, JAMO, %4 FROM STATISTIK WHERE JAMO = ? "
                          "GROUP BY RICHTUNG, %2JAHR, QUARTAL, MONAT, KW, JAMO")
        .arg(QString::fromLatin1(a.table), keyList, columns, figures);
}

// The shared body of the four STAT_MAKE procedures, which differ only in the Aggregate they pass.
void makeAggregate(ProcedureContext& ctx, const Aggregate& a)
{
    const QString from = ctx.inString(QStringLiteral("VONJAMO")).trimmed();
    // Leaves before anything is deleted, and ANZAHL is not set.
    if (from == NotWanted)
        return;
    const QString to = ctx.inString(QStringLiteral("BISJAMO")).trimmed();
    QStringList periods;
    try {
        // Both periods are parsed before the DELETE, so a malformed text leaves the table as it
        // was. A start after the end is no error: the list is empty, nothing is inserted and
        // ANZAHL becomes 0.
        periods = periodsBetween(from, to);
    } catch (const std::invalid_argument&) {
        throw DbError(ErrorCode::InvalidSql, QStringLiteral("Zeitraum ist nicht korrekt: %1 - %2").arg(from, to));
    }
    Connection& conn = ctx.connection();
    const QString table = QString::fromLatin1(a.table);
    // BETWEEN on the text finds the right months because "yyyymm" has a fixed width and so sorts
    // by time. ERASE empties the whole table, including periods outside the range that are not
    // rebuilt here.
    if (ctx.inBoolean(QStringLiteral("ERASE")))
        conn.exec(QStringLiteral("DELETE FROM %1").arg(table));
    else
        conn.exec(QStringLiteral("DELETE FROM %1 WHERE JAMO BETWEEN ? AND ?").arg(table), {from, to});
    checkCancel();
    const QString sql = aggregateInsertSql(conn.dialect(), a);
    qint64 rows = 0;
    for (qsizetype i = 0; i < periods.size(); ++i) {
        rows += conn.exec(sql, {periods[i]});
        reportStep(i + 1, periods.size(), rows);
    }
    ctx.setOut(QStringLiteral("ANZAHL"), rows);
}

} // namespace

// The first branch must stay first: it takes out factors of 0 or below before a later branch
// divides by the factor. A NULL key counts as home currency and a NULL euro flag as not euro. For
// a euro currency with factor 2 and home factor 4, 100 becomes 100 * 4 / 2 = 200, rounded once at
// the end; without a home factor it is only divided.
QString homeAmountSql(const QString& amount, const QString& key, const QString& factor, const QString& euro,
                      const QString& homeFactor)
{
    return QStringLiteral("CASE WHEN COALESCE(%2, 1) = 1 OR COALESCE(%3, 0) <= 0 THEN _KH_ROUND_RATIO(%1, 1, 1, 4, 1) "
                          "WHEN COALESCE(%4, FALSE) = FALSE THEN _KH_ROUND_RATIO(%1, %5, 1, 4, 1) "
                          "WHEN COALESCE(%6, 0) = 0 THEN _KH_ROUND_RATIO(%1, 1, %5, 4, 1) "
                          "ELSE _KH_ROUND_RATIO(%1, %7, %5, 4, 1) END")
        .arg(numeric(amount), key, factor, euro, numeric(factor), homeFactor, numeric(homeFactor));
}

double homeFactor(Connection& conn)
{
    // The sort by WA_NR decides which row is the first; the dialect's limit clause has to follow
    // it.
    const QVariant f = conn.selectValue(QStringLiteral("SELECT WA_FAKTOR FROM WAEHRUNG ORDER BY WA_NR") + conn.dialect().limit(1));
    return f.isValid() && !f.isNull() && f.toDouble() > 0 ? f.toDouble() : 1.0;
}

QString periodOf(const QDate& date)
{
    // Zero padding keeps every period at six characters, which the text comparisons on JAMO rely
    // on.
    return QStringLiteral("%1%2").arg(date.year(), 4, 10, QLatin1Char('0')).arg(date.month(), 2, 10, QLatin1Char('0'));
}

QStringList periodsBetween(const QString& from, const QString& to)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})(\\d{2})$"));
    // Turns a period into a running month number, so stepping over a year end is plain counting.
    // "200411" gives 2004 * 12 + 10 = 24058 and "200502" gives 24061, hence four periods.
    const auto parse = [](const QString& p) {
        const auto m = re.match(p);
        // A text that does not match gets month 0 and is rejected by the same check as month 13.
        const int month = m.hasMatch() ? m.captured(2).toInt() : 0;
        if (month < 1 || month > 12)
            throw std::invalid_argument("no period");
        return m.captured(1).toInt() * 12 + month - 1;
    };
    const int a = parse(from), b = parse(to);
    QStringList out;
    for (int i = a; i <= b; ++i)
        out << QStringLiteral("%1%2").arg(i / 12, 4, 10, QLatin1Char('0')).arg(i % 12 + 1, 2, 10, QLatin1Char('0'));
    return out;
}

// Rebuilds STATISTIK for the dates VDATUM to BDATUM, both included.
void STAT_BELEGPOS(ProcedureContext& ctx)
{
    const QDate von = ctx.inDate(QStringLiteral("VDATUM"));
    const QDate bis = ctx.inDate(QStringLiteral("BDATUM"));
    // An invalid start date ends the step before the DELETE, with ANZAHL not set.
    if (!von.isValid())
        return;   // the step is not wanted
    if (!bis.isValid() || bis < von)
        throw DbError(ErrorCode::InvalidSql, QStringLiteral("Datum ist nicht korrekt gesetzt !"));
    Connection& conn = ctx.connection();
    if (ctx.inBoolean(QStringLiteral("ERASE")))
        conn.exec(QStringLiteral("DELETE FROM STATISTIK"));
    else
        conn.exec(QStringLiteral("DELETE FROM STATISTIK WHERE DATUM BETWEEN ? AND ?"), {von, bis});
    checkCancel();
    const QString sql = linesInsertSql(conn.dialect());
    // Read once, so all months of a run are converted with the same home factor.
    const double hf = homeFactor(conn);
    // Cuts the range at month ends and clips the first and last slice: 15.01.2004 to 10.03.2004
    // gives 15.01. to 31.01., 01.02. to 29.02. and 01.03. to 10.03.
    QList<QPair<QDate, QDate>> months;
    for (QDate first(von.year(), von.month(), 1); first <= bis; first = first.addMonths(1))
        months.append({std::max(first, von), std::min(first.addMonths(1).addDays(-1), bis)});
    qint64 rows = 0;
    for (qsizetype i = 0; i < months.size(); ++i) {
        rows += conn.exec(sql, {hf, months[i].first, months[i].second});
        reportStep(i + 1, months.size(), rows);
    }
    ctx.setOut(QStringLiteral("ANZAHL"), rows);
}

// Without extra keys the rows are totals per direction and period.
void STAT_MAKEFIRM(ProcedureContext& ctx) { makeAggregate(ctx, {"STATFIRMA", "", false}); }
void STAT_MAKEADR(ProcedureContext& ctx) { makeAggregate(ctx, {"STATADR", "ADRESSE, ADRGR", false}); }
// The only aggregate that also fills MINPREIS and MAXPREIS.
void STAT_MAKEART(ProcedureContext& ctx) { makeAggregate(ctx, {"STATART", "ARTIKEL, WGR", true}); }
void STAT_MAKEADRART(ProcedureContext& ctx) { makeAggregate(ctx, {"STATADRART", "ADRESSE, ADRGR, ARTIKEL, WGR", false}); }

void STAT_GETPARAM(ProcedureContext& ctx)
{
    Connection& conn = ctx.connection();
    // An aggregate query without GROUP BY returns exactly one row, so the result of next() needs
    // no check. On an empty table the two dates are NULL and the count is 0.
    kh::db::Rows r = conn.select(QStringLiteral("SELECT MIN(DATUM) AS VD, MAX(DATUM) AS BD, COUNT(*) AS N FROM STATISTIK"));
    r.next();
    ctx.setOut(QStringLiteral("VDATUM"), r.value(0));
    ctx.setOut(QStringLiteral("BDATUM"), r.value(1));
    ctx.setOut(QStringLiteral("ANZAHL"), r.value(2).toLongLong());
    // Counts the source lines without a date limit, so it can exceed ANZAHL when only part of the
    // time has been prepared.
    ctx.setOut(QStringLiteral("ANZAHLBP"),
               conn.selectValue(QStringLiteral("SELECT COUNT(*) ") + QLatin1String(CountedLines)).toLongLong());
}

// The input names must match those the procedures ask their context for.
void registerStatistikProcedures(kh::db::ProcedureRegistry& registry)
{
    const auto s = [](const char* n) { return QString::fromLatin1(n); };
    const QStringList aggregateInputs{s("ERASE"), s("VONJAMO"), s("BISJAMO")};
    registry.add(s("STAT_BELEGPOS"), STAT_BELEGPOS, {s("VDATUM"), s("BDATUM"), s("ERASE")});
    registry.add(s("STAT_MAKEFIRM"), STAT_MAKEFIRM, aggregateInputs);
    registry.add(s("STAT_MAKEADR"), STAT_MAKEADR, aggregateInputs);
    registry.add(s("STAT_MAKEART"), STAT_MAKEART, aggregateInputs);
    registry.add(s("STAT_MAKEADRART"), STAT_MAKEADRART, aggregateInputs);
    registry.add(s("STAT_GETPARAM"), STAT_GETPARAM);
}

// Replaces the callback of the calling thread; an empty function turns the notices off.
void setRowsWrittenCallback(RowsWrittenFn fn) { t_rowsWritten = std::move(fn); }

// Adds the difference to the last report, so 30 and then 60 answer 30 and 60, and a lower report
// takes the value back down. A report of 100 answers 0, not 100, and the next procedure starts
// counting from 0 again.
int procProgress(ProgressRecord& record, int percent)
{
    percent = std::clamp(percent, 0, 100);
    const int delta = percent - int(record.last);
    record.last = percent == 100 ? 0 : quint16(percent);
    record.accumulator += delta;
    if (percent == 100)
        record.accumulator = 0;
    return int(std::ceil(record.accumulator));
}

QString percentText(int shown) { return QString::asprintf("%3d %%", shown); }

QString rowCountText(qint64 rows) { return QStringLiteral("Anzahl : %1").arg(rows); }

} // namespace kh::statistikpaket
