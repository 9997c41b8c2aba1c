#pragma once
// The users' own evaluations: script files SQL_*.SQL in the tenant's SQL
// directory, each with description lines ("*"), a report line ("#") naming
// the print template and one statement with ":Name" parameters. What the
// window needs from them, without the window.

#include "core/app/StatementRunner.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace kh::db { class MemTable; }

namespace kh {

struct SqlScript
{
    QStringList beschreibung;   // the "*" lines, with their "*", in file order
    QString report;             // the "#" line's name; empty when the script has none
    QStringList sql;            // the statement lines in file order
};

// Reads a script. A file that cannot be read (or stops being readable) gives
// what was read up to there.
SqlScript ParseSQLScript(const QString& path);

// The text of the report label: "REPORT : " + name, "***" for a script without "#".
QString reportLabel(const SqlScript& script);
// The print dialog's template mask: the script's report name, "*.rtm" without one.
QString reportMask(const SqlScript& script);

// The parameters of a statement in order of first appearance, one entry per
// name whatever its case (the first spelling kept). Markers inside texts,
// quoted names and comments and "::" casts are none.
QStringList ParameterLesen(const QString& statement);

// The scripts of a directory, "SQL_*.SQL" in any case, sorted by name.
QStringList scriptFiles(const QString& directory);
// The name a new script gets.
inline QString newScriptName() { return QStringLiteral("SQL_NEU.SQL"); }
// Deletes a script of the directory by its plain file name; false when the
// name is no script of the list (a path, another pattern) or removal failed.
bool deleteScript(const QString& directory, const QString& fileName);

// A value typed into the parameter grid: a German date ("31.12.2026") is a
// date, everything else the text as typed.
QVariant parameterValue(const QString& text);
// The grid's names and texts as bound values.
QVariantMap parameterValues(const QStringList& names, const QStringList& texts);

// The result of a run as the rows of a memory table (closed, fields and rows replaced).
void fillResult(kh::db::MemTable& table, const StatementResult& result);

} // namespace kh
