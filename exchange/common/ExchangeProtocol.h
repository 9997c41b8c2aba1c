#pragma once
// The import and export protocols of the exchange programs: plain text files
// in the tenant's log directory (Windows-1252, CR LF). Lines are appended to
// the file at once, under a lock file, so that two programs writing the same
// protocol lose nothing of each other.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kh::exchange {

inline const QString kImportProtocol = QStringLiteral("BTRANS_IMP.TXT");
inline const QString kExportProtocol = QStringLiteral("BTRANS_EXP.TXT");

// "***dd.MM.yyyy/HH:mm" followed by text (the transfer program's form).
QString stamped(const QString& text, const QDateTime& when = QDateTime::currentDateTime());

class ProtocolFile
{
public:
    explicit ProtocolFile(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }
    // Appends the lines; false when the file could not be written.
    bool append(const QStringList& lines) const;
    bool append(const QString& line) const { return append(QStringList{line}); }
    // The whole text (lines without CR LF); empty when missing.
    QStringList lines() const;
    // Empties the file.
    bool clear() const;
    // Replaces the file by the lines (saving an edited protocol).
    bool save(const QStringList& lines) const;

private:
    QString m_path;
};

} // namespace kh::exchange
