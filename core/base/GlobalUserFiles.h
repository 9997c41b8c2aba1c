#pragma once
// Files the system keeps per user in the tenant's USER directory (one
// sub-directory per user): window positions in KHFORM.INI, grid column
// layouts, and presence markers that tell other users which function a user
// has open. Also the per-run log files of the tenant's LOG directory and a
// few checks on files of the program directory.
//
// Every routine takes the directory it works in; the windows pass the
// current user's or tenant's directory.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kh {

inline constexpr char FormSizeFileName[] = "KHFORM.INI";

// Height, width, top and left of a window in pixels (keys HO, BR, TO, LE).
struct FormGeometry
{
    int hoehe = 0;
    int breite = 0;
    int oben = 0;
    int links = 0;
    bool operator==(const FormGeometry&) const = default;
};

// Writes the geometry under the form's name into the user's KHFORM.INI.
// False when the file could not be written.
bool writeFormSize(const QString& userDirectory, const QString& formName, const FormGeometry& geometry);
// Reads it back; each value is 0 when the file, section or key is missing.
FormGeometry readFormSize(const QString& userDirectory, const QString& formName);

// The grid layout file: user directory + prefix + "_" + grid name + ".gri".
QString gridLayoutFile(const QString& userDirectory, const QString& prefix, const QString& gridName);

// Presence markers: user name + "." + kind + "$" in the user's directory.
// Creates the marker unless it exists (errors are ignored).
void SetDummy(const QString& userDirectory, const QString& kind, const QString& name);
// Deletes every marker of that kind of the user; false when there was none.
bool DelDummy(const QString& userDirectory, const QString& kind);
// The markers of that kind of all users below the tenant's USER directory,
// each as "<user directory>/<marker>" followed by a line break; empty when
// there is none.
QString IsUserInDummy(const QString& usersDirectory, const QString& kind);

// LOG directory + prefix + "-" + "yyyyMMdd-hhmm" + ".txt"; without the
// directory when the LOG directory does not exist.
QString GetLogFileName(const QString& logDirectory, const QString& prefix,
                       const QDateTime& now = QDateTime::currentDateTime());
// Saves the lines to a new log file; the file name, or empty when it could
// not be written (the caller shows file name + " nicht gespeichert").
QString SaveAutoLogFile(const QString& logDirectory, const QString& prefix, const QStringList& lines,
                        const QDateTime& now = QDateTime::currentDateTime());

// Date and time of a file of the program directory ("dd.MM.yyyy hh:mm:ss"),
// "***" when it does not exist.
QString SetFileAge(const QString& programDirectory, const QString& file);

// Whether another program holds the file: false when it does not exist;
// true when it cannot be opened for reading and writing or another process
// holds a lock on it.
bool IsFileInUse(const QString& file);

// Network paths need no translation here: the path is returned unchanged.
QString GetUNCPfad(const QString& path);

} // namespace kh
