#pragma once
// The history of booking texts in "KHKAHISTLIST.INI" of the program
// directory: one text per line, Windows-1252, CR LF. Several cash books of
// one installation share the file, so closing merges: under a lock file the
// file is read again and the texts this run added are appended to what it
// holds, written through QSaveFile (a killed run leaves the old file whole).

#include <QString>
#include <QStringList>

namespace kh::kasse {

inline constexpr const char* TextverlaufDatei = "KHKAHISTLIST.INI";

class Textverlauf
{
public:
    explicit Textverlauf(QString datei);

    const QString& datei() const { return m_datei; }
    // Reads the file; a missing or unreadable file leaves the history empty.
    void laden();
    const QStringList& texte() const { return m_texte; }
    // A non-empty text that is not yet in the history goes to its end.
    // True when it was added.
    bool hinzufuegen(const QString& text);
    // Merges into the file: its current texts, then those added since the
    // last laden() that it does not hold. False when the file could not be
    // locked or written (the history in memory stays as it is).
    bool speichern();

    static QStringList lesen(const QString& datei);

private:
    QString m_datei;
    QStringList m_texte;
    QStringList m_neu;
};

} // namespace kh::kasse
