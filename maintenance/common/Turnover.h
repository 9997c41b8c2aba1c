#pragma once
// The monthly turnover of addresses (ADUMSATZ) and main articles (ARUMSATZ),
// computed from the documents; these runs are the only writers of both
// tables. Turnover are the article lines (BP_POSART 'A') of invoices (+),
// credit notes and complaints (-) of either direction that are not
// cancelled, in the month of BE_DATUM, in home currency (documentToHome of
// each document's sum):
//   AD_U<m>            the address's BP_NETTO;
//   AR_EM<m>, AR_EW<m>  purchase quantity (BP_MENGE) and value (BP_NETTO);
//   AR_VM<m>, AR_VW<m>  the same of sales.
// Years up to the deletion year of the last year-end closing keep their rows
// (their documents are gone). The units (addresses, main articles) are
// written in batches, one transaction each: a killed run leaves every unit
// either old or new, and running again finishes it.

#include <functional>

#include <QString>

namespace kh::db { class Connection; class ProcedureContext; }

namespace kh {

// The dictionary property holding the deletion year of the last closing.
extern const QString DeletedUpToYearProperty;
int deletedUpToYear(kh::db::Connection& conn);   // 0 when nothing was deleted

// progress(percent) is told after each batch; it may throw to stop the run.
// Both answer the number of lines they read.
qint64 setAllAddressTurnover(kh::db::Connection& conn, const std::function<void(int)>& progress = {});
qint64 setAllArticleTurnover(kh::db::Connection& conn, const std::function<void(int)>& progress = {});

void SETALL_ADUMSATZ(kh::db::ProcedureContext& ctx);
void SETALL_ARUMSATZ(kh::db::ProcedureContext& ctx);

// The home currency's factor: the first currency row (1 without one).
double homeCurrencyFactor(kh::db::Connection& conn);

} // namespace kh
