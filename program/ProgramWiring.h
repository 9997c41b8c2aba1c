#pragma once
// Plugs the program's real services into the hooks the libraries leave
// open: messages and questions as message boxes, the application's error
// handler with its log, help contexts, the user's window sizes and grid
// layouts, the page-control painting switches, the printers of documents and
// reports, the report globals and the database procedures.

class TDM_DB;
class QString;

namespace kh {

class TDMGLOBAL;

// Installs the services that need only the central data module. The
// prompts stay installed until the program ends.
void installProgramServices(TDM_DB& dm);

// Registers the procedures the database update runs and the document rules'
// procedures (the data module has registered the catalogue, with placeholders,
// on its creation).
void registerProgramProcedures();

// The report globals read the open tenant's directories and the user's rights.
void connectReportGlobals(TDMGLOBAL& reports, TDM_DB& dm);

} // namespace kh
