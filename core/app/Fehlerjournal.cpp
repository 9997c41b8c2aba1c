/*
 * Loads, deletes and writes back a log that other programs may extend in the meantime. m_geladen
 * holds the raw bytes of the last known state and is the baseline for telling the window's edits
 * from foreign lines. laden therefore comes before zurueckschreiben.
 */
#include "core/app/Fehlerjournal.h"

#include "core/app/ErrorLog.h"
#include "core/base/Codepage.h"

#include <QFile>
#include <QSaveFile>

namespace kh {

QByteArray Fehlerjournal::kodiert(const QString& text)
{
    QString crlf = text;
    // Existing CRLF pairs are reduced first; otherwise the next step would turn them into CR CR
    // LF.
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    return toAnsi(crlf);
}

QString Fehlerjournal::dekodiert(const QByteArray& bytes)
{
    QString text = fromAnsi(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

bool Fehlerjournal::laden(QString& text)
{
    bool ok = false;
    withErrorLogLocked(m_path, [&] {
        QFile file(m_path);
        if (!file.exists() && !file.open(QIODevice::WriteOnly))
            return;
        file.close();
        if (!file.open(QIODevice::ReadOnly))
            return;
        m_geladen = file.readAll();
        ok = file.error() == QFileDevice::NoError;
    });
    if (ok)
        text = dekodiert(m_geladen);
    return ok;
}

bool Fehlerjournal::loeschen()
{
    bool ok = false;
    withErrorLogLocked(m_path, [&] { ok = QFile::remove(m_path); });
    // With an empty baseline, everything in a log created after the deletion counts as appended
    // and is kept.
    if (ok)
        m_geladen.clear();
    return ok;
}

bool Fehlerjournal::zurueckschreiben(const QString& text)
{
    const QByteArray neu = kodiert(text);
    bool ok = false;
    withErrorLogLocked(m_path, [&] {
        QFile file(m_path);
        QByteArray jetzt;
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                return;
            jetzt = file.readAll();
            file.close();
        }
        // Unchanged text leaves the file alone, including lines appended since; the write-only
        // open is reached just when the file is missing.
        if (neu == m_geladen) {
            ok = file.exists() || file.open(QIODevice::WriteOnly);
            return;
        }
        // What was added behind the loaded journal is not the window's to drop.
        QByteArray angehaengt = jetzt.startsWith(m_geladen) ? jetzt.mid(m_geladen.size()) : QByteArray();
        // Example: "A" CRLF was loaded, the file now also holds "B" CRLF, and the text was changed
        // to "C". The result is "C" CRLF "B" CRLF; the added break keeps both from running
        // together.
        QByteArray inhalt = neu;
        if (!angehaengt.isEmpty() && !inhalt.isEmpty() && !inhalt.endsWith("\r\n"))
            inhalt += "\r\n";
        inhalt += angehaengt;
        // QSaveFile replaces the journal only on commit, so a failed write leaves the old one in
        // place.
        QSaveFile out(m_path);
        if (!out.open(QIODevice::WriteOnly) || out.write(inhalt) != inhalt.size() || !out.commit())
            return;
        m_geladen = inhalt;
        ok = true;
    });
    return ok;
}

} // namespace kh
