#pragma once
// The tenant's error journal LOG/ERROR.LOG as the journal window edits it:
// Windows-1252 with CRLF line ends, like the lines the error handler
// appends. The window's text is written back only when it differs from what
// was loaded, and lines that other programs appended in the meantime are
// kept behind it; both happen under the log's lock (withErrorLogLocked).

#include <QByteArray>
#include <QString>

namespace kh {

class Fehlerjournal
{
public:
    explicit Fehlerjournal(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }

    // Creates the file empty when it is missing, then reads it; the text has
    // "\n" line ends. False when the file could not be read.
    bool laden(QString& text);
    // Deletes the file; false when it could not be deleted. The text the
    // window shows from now on starts from an empty journal.
    bool loeschen();
    // Writes the window's text back when it differs from what was loaded
    // (or left after deleting), followed by the lines appended since; an
    // erased journal exists again as an empty file. False when it could not
    // be written.
    bool zurueckschreiben(const QString& text);

    // The bytes of a text as the journal holds them.
    static QByteArray kodiert(const QString& text);
    static QString dekodiert(const QByteArray& bytes);

private:
    QString m_path;
    QByteArray m_geladen;
};

} // namespace kh
