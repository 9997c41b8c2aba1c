#pragma once
// The procedure script KHProcedure.sql: blocks of SQL, each creating one
// database object, ended by a line that is exactly "/*--*/". Names beginning
// with "_" are reserved: the database update neither drops nor runs them.
//
// Each block runs as it stands on either engine; nothing is expanded per
// engine. Where the engines' SQL would differ (money: exact rounding and
// sums), the block calls a function that both engines provide under the
// same name (_KH_ROUND_RATIO, core/db/RoundRatio.h), in the very text that
// Dialect's money helpers give (Dialect::sumMoney, roundMoney, roundCent).

#include <QString>
#include <QStringList>

namespace kh {

inline constexpr const char* kProcedureScriptName = "KHProcedure.sql";
inline constexpr const char* kBlockSeparator = "/*--*/";

struct ScriptBlocks
{
    QStringList blocks;      // the terminated blocks, in file order, lines joined by "\n"
    QString unterminated;    // text after the last separator line (not a block for the update)
};

ScriptBlocks splitScriptBlocks(const QString& scriptText);

// Reads a script file (Windows-1252, or UTF-8 with a byte-order mark).
// False when the file cannot be read.
bool readScriptFile(const QString& path, QString& text);

// The object name of a block: "PROCEDURE NAME", "VIEW NAME", or the first
// line for functions and triggers. bare removes the kind word ("PROCEDURE ",
// "VIEW ", or "Function " spelled in exactly this case).
QString GetName(const QString& blockText, bool bare);

// True when the block names a reserved object, which the update never runs.
bool isReservedBlock(const QString& blockText);

} // namespace kh
