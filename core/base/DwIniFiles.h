#pragma once
// Single-value INI reads and writes on a file named by path. The file name is
// looked up without regard to case; reads never create anything.

#include <QString>

namespace kh {

// 0 when the file, section or key is missing or the value is no number.
int dwIniReadInteger(const QString& file, const QString& section, const QString& key);
// The key's text, empty when missing.
QString dwIniReadString(const QString& file, const QString& section, const QString& key);
// Writes the value and answers it read back as a flag (true for non-zero);
// false as well when the file could not be written.
bool dwIniWriteInteger(const QString& file, const QString& section, const QString& key, int value);
// Writes a text value; false when the file could not be written.
bool dwIniWriteString(const QString& file, const QString& section, const QString& key, const QString& value);

// The existing spelling of an INI file's name, or the name as given.
QString iniPathNoCase(const QString& file);

} // namespace kh
