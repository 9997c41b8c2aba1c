/*
 * Writes a log row on the connection of the calling context, cutting the strings before they are
 * bound.
 */
#include "core/app/ProtocolProcedures.h"

#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

#include <QDateTime>

namespace kh {

void SET_PROTOKOLL(kh::db::ProcedureContext& ctx)
{
    ctx.connection().exec(
        QStringLiteral("INSERT INTO PROTOKOLL (PR_DATUM, PR_USER, PR_AKTION, PR_BELEG, PR_TEXT) VALUES (?, ?, ?, ?, ?)"),
        {QDateTime::currentDateTime(), ctx.inString(QStringLiteral("IUSER")).left(10),
         ctx.inString(QStringLiteral("IAKTION")).left(10), ctx.inInteger(QStringLiteral("IBELEG")),
         ctx.inString(QStringLiteral("ITEXT")).left(100)});
}

void registerProtocolProcedures(kh::db::ProcedureRegistry& registry)
{
    // These names must match the ones SET_PROTOKOLL reads from its context; a parameter renamed in
    // one place has to change in both.
    registry.add(QStringLiteral("SET_PROTOKOLL"), SET_PROTOKOLL,
                 {QStringLiteral("IUSER"), QStringLiteral("IAKTION"), QStringLiteral("IBELEG"), QStringLiteral("ITEXT")});
}

} // namespace kh
