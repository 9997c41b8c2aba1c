/*
 * Stores and fetches single settings of one window, each call working on its own IniFile object.
 * The boolean methods only translate to and from text and leave the file access to readString and
 * writeString. A default-constructed object has no path: its reads give no value and its writes
 * give false.
 */
#include "core/base/FormStorage.h"

#include "core/base/IniFile.h"

namespace kh {

FormStorage::FormStorage(QString iniPath, QString section) : m_path(std::move(iniPath)), m_section(std::move(section)) {}

QString FormStorage::key(const QString& component, const QString& property)
{
    return component + QLatin1Char('_') + property;
}

std::optional<QString> FormStorage::readString(const QString& component, const QString& property) const
{
    if (m_path.isEmpty())
        return std::nullopt;
    const IniFile ini(m_path);
    const QString k = key(component, property);
    // Tells a key stored with empty text, which is returned as an empty string, from a key that is
    // missing.
    if (!ini.hasKey(m_section, k))
        return std::nullopt;
    return ini.readString(m_section, k);
}

std::optional<bool> FormStorage::readBool(const QString& component, const QString& property) const
{
    const std::optional<QString> v = readString(component, property);
    if (!v)
        return std::nullopt;
    // " yes " is read as true, while "1" matches neither list and gives no value.
    const QString t = v->trimmed().toUpper();
    if (t == QLatin1String("TRUE") || t == QLatin1String("YES") || t == QLatin1String("Y"))
        return true;
    if (t == QLatin1String("FALSE") || t == QLatin1String("NO") || t == QLatin1String("N"))
        return false;
    return std::nullopt;
}

bool FormStorage::writeString(const QString& component, const QString& property, const QString& value) const
{
    if (m_path.isEmpty())
        return false;
    IniFile ini(m_path);
    // Success needs both steps: the value accepted by the object and the file saved.
    if (!ini.writeString(m_section, key(component, property), value))
        return false;
    return ini.save();
}

bool FormStorage::writeBool(const QString& component, const QString& property, bool value) const
{
    return writeString(component, property, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

} // namespace kh
