#pragma once
// REORG_ERROR.LOG in the tenant's log directory: one entry per statement the
// table maintenance could not run. Entries are separated like the blocks of
// the procedure script, so a failed statement can be copied out and re-run.

#include <QDateTime>
#include <QString>

namespace kh {

inline constexpr const char* kReorgErrorLogName = "REORG_ERROR.LOG";

QString reorgErrorLogEntry(const QDateTime& when, const QString& errorText, const QString& statement);
// Appends an entry; errors while writing are ignored (the log must never
// turn a reported failure into a second one). No directory: nothing is written.
void appendReorgErrorLog(const QString& logDirectory, const QString& errorText, const QString& statement,
                         const QDateTime& when = QDateTime::currentDateTime());

} // namespace kh
