#pragma once
// The master-data checks of the tenant database. Each answers with rows of
// one text column "Text": "<number> ... <finding>", a finding being
// "<what> <stored> statt <expected>" (amounts with two decimals, off by more
// than 0.001) or "<what> <key> fehlt".
//   CHECK_ARTIKEL  stock articles: "Bestand", "Kolli" against the replayed
//                  lines (BalanceReplay.h), "doppelt" for a number held twice
//   CHECK_KUNDEN   customers: "Konto <AA_HARTNR>" (account balance against
//                  the replay), "Währung" and "Steuer" (keys without a row)
//   CHECK_LIEFER   suppliers: the same

#include <QString>
#include <QStringList>

namespace kh::db { class Connection; class ProcedureContext; }

namespace kh {

QStringList checkArticles(kh::db::Connection& conn);
QStringList checkCustomers(kh::db::Connection& conn);
QStringList checkSuppliers(kh::db::Connection& conn);

void CHECK_ARTIKEL(kh::db::ProcedureContext& ctx);
void CHECK_KUNDEN(kh::db::ProcedureContext& ctx);
void CHECK_LIEFER(kh::db::ProcedureContext& ctx);

// "101,00": how the findings show amounts.
QString checkAmount(double v);
// Whether stored and expected differ by more than 0.001.
bool checkDiffers(double stored, double expected);

} // namespace kh
