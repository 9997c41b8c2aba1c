#pragma once
// Shared fixtures of the report tests: a customer list with a long note,
// the company row, and running poppler's tools on written PDFs.

#include "core/report/DataPipeline.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure output for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace kh::report::test {

QString fixturePath(const QString& name);

// Five customers in three towns (sorted by town); the Hamburg customer
// carries a note of 130 lines.
MemoryDataSource customerRows();
MemoryDataSource companyRow();

inline QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 12, 17), QTime(9, 30));
}

// Output of a command line tool; empty when the tool fails.
QString runTool(const QString& program, const QStringList& args);

} // namespace kh::report::test
