#pragma once
// GET_NUMMER on a PostgreSQL server in one round trip. The rule is the one of
// drawNumberInProcess (NumberProcedures.h); here it runs as a function on the
// server, so the range row stays locked for the time of one statement instead
// of four round trips. The function is installed on first use; its name
// begins with "_", so the database update keeps it, and ends with a digest
// of its body, so a changed rule comes as a new function.

#include <QString>

namespace kh::db { class Connection; }

namespace kh {

// Draws the next number of range (typ, art), both trimmed and upper case;
// 0 when none was drawn. PostgreSQL only. Atomic on its own: outside a
// transaction it needs none, inside one it joins it.
qint64 drawNumberOnServer(kh::db::Connection& conn, const QString& typ, const QString& art);

// The name of the function on the server.
QString serverNumberFunctionName();

} // namespace kh
