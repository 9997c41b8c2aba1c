#pragma once
// A SELECT whose rows are wanted together with those of the statements that
// follow it: on PostgreSQL (outside a transaction still to begin) it goes
// ahead of the next statement in one round trip; elsewhere it runs at once.

#include "core/db/Connection.h"

#include <QString>
#include <QVariantList>

#include <functional>

namespace kh::db {

// Sends sql ahead of next's first statement and returns its rows once next
// has run. next's failure is thrown and the rows dropped; a failed SELECT is
// thrown before next runs where it ran at once, else from next's first
// statement, or once next has run when next ran no statement.
Rows selectAhead(Connection& conn, const QString& sql, const QVariantList& params, const std::function<void()>& next);

} // namespace kh::db
