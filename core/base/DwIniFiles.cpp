/*
 * Each read or write first maps the file name to the spelling found on disk, then passes that path
 * with one section and key to the INI routines.
 */
#include "core/base/DwIniFiles.h"

#include "core/base/DwFiles.h"
#include "core/base/IniFile.h"

#include <QFileInfo>

namespace kh {

QString iniPathNoCase(const QString& file)
{
    if (file.isEmpty() || QFileInfo::exists(file))
        return file;
    const QFileInfo fi(file);
    const QString found = findFileNoCase(fi.path(), fi.fileName());
    return found.isEmpty() ? file : found;
}

int dwIniReadInteger(const QString& file, const QString& section, const QString& key)
{
    return iniReadInteger(iniPathNoCase(file), section, key, 0);
}

QString dwIniReadString(const QString& file, const QString& section, const QString& key)
{
    return iniReadString(iniPathNoCase(file), section, key);
}

bool dwIniWriteInteger(const QString& file, const QString& section, const QString& key, int value)
{
    // Resolved once, so the read-back goes to the same path as the write.
    const QString path = iniPathNoCase(file);
    if (!iniWriteInteger(path, section, key, value))
        return false;
    // A successful write of 0 gives false too, so the result alone does not tell a stored zero
    // from a failed write.
    return iniReadInteger(path, section, key, 0) != 0;
}

bool dwIniWriteString(const QString& file, const QString& section, const QString& key, const QString& value)
{
    return iniWriteString(iniPathNoCase(file), section, key, value);
}

} // namespace kh
