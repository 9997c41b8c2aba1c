#pragma once
// The preparation of the turnover statistics: the work table STATISTIK holds
// one row per counted document line, the aggregate tables STATFIRMA, STATADR,
// STATART and STATADRART its sums per direction, key and period. The views
// of the statistics pages read only the aggregates.
//
// Counted are the article lines (BP_POSART 'A') of invoices 'R' (+) and
// credit notes 'G' (-) of sales 'V' and purchase 'E' that are not cancelled,
// dated by BP_DATUM; deposit lines never. Money is in home currency.
//
// Each procedure is one transaction of set-based INSERT ... SELECT statements
// run month by month: progress is reported after each month, and a cancel
// between two months or inside a statement rolls the whole step back. Each
// step first deletes the rows of its range (or everything with ERASE), so a
// range prepared twice keeps its figures.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace kh::db { class Connection; class Dialect; class ProcedureContext; class ProcedureRegistry; }

namespace kh::statistikpaket {

// A document amount in home currency, as documentToHome converts it: the home
// currency (key 1) and a factor of 0 or below leave it unchanged, a non-euro
// currency is multiplied by its factor, a euro currency divided by its factor
// and multiplied by the home factor; four decimals, halves to even.
// amount, key, factor, euro: SQL expressions (the document header's
// BE_WAEHRKZ, BE_WAEHRFAKT, BE_WAEHREURO); homeFactor: an expression for the
// home currency's factor.
QString homeAmountSql(const QString& amount, const QString& key, const QString& factor, const QString& euro,
                      const QString& homeFactor);

// The home currency's factor: the first currency row's, 1 without one (or at 0 or below).
double homeFactor(kh::db::Connection& conn);

// "yyyymm" of the first day of the date's month.
QString periodOf(const QDate& date);
// The periods from .. to, both "yyyymm" ("200411" .. "200502": four periods);
// empty when from lies after to. Throws std::invalid_argument for a text that
// is no period.
QStringList periodsBetween(const QString& from, const QString& to);

// The marker of an aggregation step that is not wanted.
inline const QString NotWanted = QStringLiteral("999999");

// The procedures, registered by name.
void STAT_BELEGPOS(kh::db::ProcedureContext& ctx);   // VDATUM, BDATUM, ERASE
void STAT_MAKEFIRM(kh::db::ProcedureContext& ctx);   // ERASE, VONJAMO, BISJAMO
void STAT_MAKEADR(kh::db::ProcedureContext& ctx);
void STAT_MAKEART(kh::db::ProcedureContext& ctx);
void STAT_MAKEADRART(kh::db::ProcedureContext& ctx);
void STAT_GETPARAM(kh::db::ProcedureContext& ctx);   // out: VDATUM, BDATUM, ANZAHL, ANZAHLBP
void registerStatistikProcedures(kh::db::ProcedureRegistry& registry);

// Rows written so far by the running step of this thread, told after each
// statement (the count the progress window shows after "Anzahl : ").
using RowsWrittenFn = std::function<void(qint64 rows)>;
void setRowsWrittenCallback(RowsWrittenFn fn);

// The progress arithmetic of the preparation and of the page loading: the
// last percentage reported and the accumulator, kept across the procedures
// of a run and across runs; a report of 100 puts both back to 0.
struct ProgressRecord
{
    quint16 last = 0;
    double accumulator = 0;
};
// Feeds one report (0..100) and answers the accumulator rounded up, as shown.
int procProgress(ProgressRecord& record, int percent);
// "%3d %": the shown percentage, three places right-aligned.
QString percentText(int shown);
// "Anzahl : <rows>".
QString rowCountText(qint64 rows);

} // namespace kh::statistikpaket
