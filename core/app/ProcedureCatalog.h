#pragma once
// The database procedures that the programs call by name. Each is written in
// C++ and registered once at start-up; a procedure whose body has not been
// written yet is registered all the same and answers with a clear error.

#include <QStringList>

namespace kh::db { class ProcedureRegistry; }

namespace kh {

// Every procedure name the programs call.
const QStringList& databaseProcedureNames();

// Registers the written procedures and a placeholder for every other name
// (a procedure registered before keeps its body). The bodies that belong to
// the document rules are registered by that library afterwards
// (registerDocumentProcedures), replacing their placeholders.
void registerDatabaseProcedures(kh::db::ProcedureRegistry& registry);

} // namespace kh
