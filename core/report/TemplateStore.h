#pragma once
// The report templates of a tenant: the *.rtm files of its REPORTS
// directory, listed by a file mask without regard to case, renamed and
// deleted from the print dialog.
//
// Every name that comes from a user or from the database is a plain file name:
// no path can lead out of the REPORTS directory.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kh::report {

inline const QString NewTemplateName = QStringLiteral("Neuer_Report.rtm");

// Names of the files in dir that match mask ("KDPB*.rtm"), sorted; without
// those that also match exceptMask, when given (a list whose prefix begins
// another list's: "BSL*.rtm" without "BSLZ_*.rtm").
QStringList listTemplates(const QString& dir, const QString& mask, const QString& exceptMask = {});

// True for a plain file name: not empty, no "/" or "\", not "." or "..",
// no control characters.
bool isPlainFileName(const QString& name);

// The file name a rename answer becomes: blanks trimmed and the extension
// replaced by ".rtm" ("Kundenliste" -> "Kundenliste.rtm", "x.txt" -> "x.rtm").
// Empty when the answer is empty or not a plain file name.
QString renamedTemplateName(const QString& answer);

// dir joined with a template name; empty when the name is no plain file name.
QString templatePath(const QString& dir, const QString& name);

// The bytes of a regular file; nullopt (and the reason in error) for anything
// else. A named pipe or device is refused without waiting on it; with
// noSymlink a symbolic link is refused too.
std::optional<QByteArray> readRegularFile(const QString& path, bool noSymlink, QString* error = nullptr);

// A picture of a template: a plain file name of a regular file in the
// template's folder (no link). nullopt when the name or the file is not one.
std::optional<QByteArray> readTemplateAsset(const QString& dir, const QString& name);

// Renames/deletes a template of dir; false when the name is not plain or the
// file system refuses.
bool renameTemplate(const QString& dir, const QString& oldName, const QString& newName);
bool deleteTemplate(const QString& dir, const QString& name);

} // namespace kh::report
