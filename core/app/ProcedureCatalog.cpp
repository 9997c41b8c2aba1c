/*
 * Fills the procedure registry in two steps: first the procedures that have a body here, then a
 * throwing placeholder for every listed name that is still free. The order matters, because the
 * placeholder loop skips whatever is already registered. A second run therefore finds all names
 * taken and adds nothing.
 */
#include "core/app/ProcedureCatalog.h"

#include "core/app/NumberProcedures.h"
#include "core/app/ProtocolProcedures.h"
#include "core/db/DbError.h"
#include "core/db/StoredProc.h"

namespace kh {

const QStringList& databaseProcedureNames()
{
    // Built once at the first call and kept until the program ends, so callers may hold the
    // reference. A name added here without a registered body gets a placeholder by itself.
    static const QStringList names{
        QStringLiteral("GET_NUMMER"),       QStringLiteral("CHANGE_NUMMER"),
        QStringLiteral("GET_VKPREIS"),      QStringLiteral("GET_EKPREIS"),
        QStringLiteral("GET_STPREIS"),      QStringLiteral("GET_PFANDPREIS"),
        QStringLiteral("SET_ARTIKELBESTAND"), QStringLiteral("SET_PFANDBESTAND"),
        QStringLiteral("SET_PARTIEBESTAND"), QStringLiteral("SET_ADRARTBESTAND"),
        QStringLiteral("SET_UPDATEBESTAND"), QStringLiteral("SET_POSNR"),
        QStringLiteral("SET_PROTOKOLL"),    QStringLiteral("SET_EKPREISINHA"),
        QStringLiteral("DBUPDATE"),         QStringLiteral("SET_ABSCHLUSSCHECK"),
        QStringLiteral("SET_ABSCHLUSSDEL"), QStringLiteral("SET_ABSCHLUSSPACK"),
        QStringLiteral("SET_ABSCHLUSSKZ"),  QStringLiteral("CHECK_KUNDEN"),
        QStringLiteral("CHECK_LIEFER"),     QStringLiteral("CHECK_ARTIKEL"),
        QStringLiteral("SETALL_ADUMSATZ"),  QStringLiteral("SETALL_ARUMSATZ"),
        QStringLiteral("DBCLEAR"),
        // Called by later parts of the programs; answered once they are written.
        QStringLiteral("BUCHESTAPEL"),      QStringLiteral("SET_VERFUEGBAR"),
        QStringLiteral("SET_INVENTUR"),     QStringLiteral("SET_INVBUCHEN"),
        QStringLiteral("SET_EKINVK"),       QStringLiteral("ADDARCHIV"),
        QStringLiteral("SET_LOCKING"),
        // The supplier document-number check of purchase entry.
        QStringLiteral("checkbeleglieferant"),
    };
    return names;
}

void registerDatabaseProcedures(kh::db::ProcedureRegistry& registry)
{
    // One missing name of the two is enough to run the shared registration.
    if (!registry.contains(QStringLiteral("GET_NUMMER")) || !registry.contains(QStringLiteral("CHANGE_NUMMER")))
        registerNumberProcedures(registry);
    if (!registry.contains(QStringLiteral("SET_PROTOKOLL")))
        registerProtocolProcedures(registry);
    for (const QString& name : databaseProcedureNames()) {
        if (registry.contains(name))
            continue;
        // The error is raised when the procedure is called, not while registering, so start-up
        // succeeds with bodies still unwritten. The lambda holds its own copy of the name because
        // it runs long after the loop.
        registry.add(name, [name](kh::db::ProcedureContext&) {
            throw kh::db::DbError(kh::db::ErrorCode::ProcedureNotFound,
                                  QStringLiteral("Die Datenbankprozedur %1 ist in dieser Programmversion "
                                                 "noch nicht enthalten.")
                                      .arg(name));
        });
    }
}

} // namespace kh
