#pragma once
// The printed deposit account statement of one address: per deposit account
// the balance at "von", each movement from "von" to "bis" with the running
// balance, and the balance at "bis", all from the one balance function
// (StockFigures.h), so the printed balances are those the accounts hold.

#include <QDate>
#include <QString>

namespace kh::db { class Connection; class MemTable; }

namespace kh {

// Fills rows (its fields are set here) with one row per movement, each
// carrying its account's PF_NUMMER, VONSALDO, BISSALDO and the running SALDO;
// an account without movements in the range gets one row without a movement.
void depositStatement(kh::db::Connection& conn, const QString& typ, qint64 adresse, const QDate& von, const QDate& bis,
                      kh::db::MemTable& rows);

} // namespace kh
