#pragma once
// The database update of the table service: drop the objects the system
// made, create them again from KHProcedure.sql, run DBUPDATE with triggers
// off, and stamp the structure version. Every step writes to the service's log.

#include <QString>

#include <functional>

class TDMREORG;

namespace kh {

enum class LogColour { Black, Red, Blue, Green, DarkRed };
using ReorgLog = std::function<void(const QString& text, LogColour colour)>;

// The procedure the update runs after the script; it brings the data of an
// updated database into shape. Registered once at program start.
void registerDatabaseUpdateProcedure();

// Runs the update on reorg.DB. Returns true when the script ran without a
// failed block and DBUPDATE succeeded; only then is the version stamped.
// A missing script shows "KHProcedure.sql nicht gefunden" and gives false.
// Errors of the drop and script steps come out tagged "IDX-(35)IDX-(30)".
bool UpdateDatenbank(TDMREORG& reorg, const ReorgLog& log);

} // namespace kh
