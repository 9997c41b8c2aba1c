#pragma once
// The database procedures of the number ranges:
//   GET_NUMMER(FTYP, FART) -> FNummer: the next number of a range; 0 (and 1)
//       mean that no number was drawn. The range row stays locked until the
//       number is written, so two users never get the same number; a number
//       that already exists in the target table is skipped. SQLite runs the
//       rule below in a transaction of its own (or the caller's); PostgreSQL
//       runs its copy on the server in one statement (ServerNumberDraw.h).
//   CHANGE_NUMMER: fills an empty NUMMERNNEU with the standard ranges.

#include <QString>
#include <QStringList>

#include <vector>

namespace kh::db { class Connection; class ProcedureContext; class ProcedureRegistry; }

namespace kh {

// Customers, suppliers and lots have one range whatever the kind.
const QStringList& typesOfAnyKind();

// Where the numbers of a range end up: a number found in one of the tables
// of its type (and kind) is taken already. Both copies of the rule read this
// list; a table the database does not have takes no number.
struct NumberTarget
{
    QStringList types;          // range types (FTYP) whose numbers land here
    QString kind;               // only for this kind (FART); empty: any kind
    QString table;
    QString numberColumn;
    bool ofDirectionAndKind;    // only rows of the range's direction and kind count
    QString directionColumn;
    QString kindColumn;
};
const std::vector<NumberTarget>& numberTargets();

// The rule of GET_NUMMER, statement by statement, inside the caller's
// transaction; typ and art trimmed and upper case. 0: no number.
qint64 drawNumberInProcess(kh::db::Connection& conn, const QString& typ, const QString& art);

void GET_NUMMER(kh::db::ProcedureContext& ctx);
void CHANGE_NUMMER(kh::db::ProcedureContext& ctx);

void registerNumberProcedures(kh::db::ProcedureRegistry& registry);

} // namespace kh
