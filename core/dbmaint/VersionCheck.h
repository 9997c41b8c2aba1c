#pragma once
// Comparison of the structure version a tenant database carries with the one
// the structure file describes (MAV/MIV), and the report both the table
// service and the system information show.

#include <QString>

namespace kh {

struct DatabaseVersion
{
    int major = 0;
    int minor = 0;
};

// Appends the report to report and sets updatePossible. With
// equalMeansNoUpdate false, equal versions still allow an update.
// A MAV or MIV that is not a decimal integer raises std::invalid_argument.
void Versionsvergleich(bool equalMeansNoUpdate, const DatabaseVersion& database, const QString& fileMajor,
                       const QString& fileMinor, bool& updatePossible, QString& report);

} // namespace kh
