/*
 * Keeps a list of distinct text lines in memory and in a file that other processes may also
 * extend. Additions are noted separately, so saving can merge just these into the file's current
 * content.
 */
#include "office/khkasse/rules/Textverlauf.h"

#include "core/base/Codepage.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>

namespace kh::kasse {

Textverlauf::Textverlauf(QString datei) : m_datei(std::move(datei)) {}

QStringList Textverlauf::lesen(const QString& datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The editor saves UTF-8 with a byte-order mark what Windows-1252 cannot hold.
    const QString all = decodeUtf8Or(f.readAll(), Codepage::Windows1252);
    QStringList texte;
    for (QString line : all.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.trimmed().isEmpty() && !texte.contains(line))
            texte << line;
    }
    return texte;
}

void Textverlauf::laden()
{
    m_texte = lesen(m_datei);
    // Additions not yet saved are dropped here.
    m_neu.clear();
}

bool Textverlauf::hinzufuegen(const QString& text)
{
    // The comparison is exact: texts differing only in case or outer blanks both stay.
    if (text.trimmed().isEmpty() || m_texte.contains(text))
        return false;
    m_texte << text;
    m_neu << text;
    return true;
}

bool Textverlauf::speichern()
{
    QLockFile lock(m_datei + QStringLiteral(".lck"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(5000))
        return false;
    // Read again under the lock: with A, B loaded, C added here and D saved elsewhere, the result
    // is A, B, D, C.
    QStringList merged = lesen(m_datei);
    for (const QString& t : m_neu)
        if (!merged.contains(t))
            merged << t;
    QSaveFile f(m_datei);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString text = merged.isEmpty() ? QString() : merged.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const QByteArray bytes = canEncode(text, Codepage::Windows1252) ? toAnsi(text) : "\xEF\xBB\xBF" + text.toUtf8();
    f.write(bytes);
    // Until commit succeeds the old file stays, and m_neu keeps its entries for another attempt.
    if (!f.commit())
        return false;
    m_texte = merged;
    m_neu.clear();
    return true;
}

} // namespace kh::kasse
