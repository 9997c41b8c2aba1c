#pragma once
// The form storage of the satellite programs: a window's remembered
// settings in an INI file of the program, one key per property named
// "<component>_<property>" ("DirEdit_FIBU_Text", "CB_Prot_Checked") in the
// window's section. Every change is written at once and the file is read
// afresh before each read, so two instances never work on stale values.
// Booleans are written "TRUE"/"FALSE" and read as true for "TRUE", "YES",
// "Y" and as false for "FALSE", "NO", "N" (any case); anything else counts
// as no stored value.

#include <QString>

#include <optional>

namespace kh {

class FormStorage
{
public:
    FormStorage() = default;
    FormStorage(QString iniPath, QString section);

    const QString& path() const { return m_path; }
    static QString key(const QString& component, const QString& property);

    std::optional<QString> readString(const QString& component, const QString& property) const;
    std::optional<bool> readBool(const QString& component, const QString& property) const;
    // False when the file could not be written.
    bool writeString(const QString& component, const QString& property, const QString& value) const;
    bool writeBool(const QString& component, const QString& property, bool value) const;

private:
    QString m_path;
    QString m_section;
};

} // namespace kh
