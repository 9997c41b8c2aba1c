/*
 * Writes protocol files as encoded text lines and reads them back. append and save both go through
 * encoded and hold the same lock file while writing; lines undoes that form and takes no lock.
 */
#include "exchange/common/ExchangeProtocol.h"

#include "core/base/Codepage.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>

namespace kh::exchange {

QString stamped(const QString& text, const QDateTime& when)
{
    return QStringLiteral("***") + when.toString(QStringLiteral("dd.MM.yyyy/HH:mm")) + text;
}

namespace {

QByteArray encoded(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines) {
        QString line = l;
        // A line break inside an entry would turn it into two lines on reading, so CR is dropped
        // and LF becomes a blank.
        line.remove(u'\r');
        line.replace(u'\n', u' ');
        out += kh::toAnsi(line);
        out += "\r\n";
    }
    return out;
}

} // namespace

bool ProtocolFile::append(const QStringList& lines) const
{
    QLockFile lock(m_path + QStringLiteral(".lck"));
    lock.setStaleLockTime(30000);
    // Waits up to 10 seconds; a lock older than 30 seconds counts as left behind and may be taken
    // over.
    if (!lock.tryLock(10000))
        return false;
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = encoded(lines);
    return f.write(bytes) == bytes.size() && f.flush();
}

QStringList ProtocolFile::lines() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = kh::fromAnsi(f.readAll());
    text.remove(u'\r');
    QStringList out = text.split(u'\n');
    // The CR LF that closes the last line leaves one empty piece after the split.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

bool ProtocolFile::clear() const
{
    return save({});
}

bool ProtocolFile::save(const QStringList& lines) const
{
    QLockFile lock(m_path + QStringLiteral(".lck"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(10000))
        return false;
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A failed write shows in commit, which then returns false and leaves the old file in place.
    f.write(encoded(lines));
    return f.commit();
}

} // namespace kh::exchange
