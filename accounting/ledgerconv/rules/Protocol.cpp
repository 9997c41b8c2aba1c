/*
 * Writes time-stamped lines to a log file in the ANSI code page. A file that could not be opened
 * turns WriteLine into a no-op, so callers need no check.
 */
#include "accounting/ledgerconv/rules/Protocol.h"

#include "core/base/Codepage.h"

#include <QDateTime>
#include <QLocale>

namespace kh::ledgerconv {

namespace {

// The system's date-time text; made anew only when the second changes.
QString systemStamp()
{
    // Kept per thread, so no lock is needed; -1 forces the text to be made on the first call.
    thread_local qint64 second = -1;
    thread_local QString text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (now != second) {
        second = now;
        text = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    }
    return text;
}

} // namespace

TProtocol::TProtocol(const QString& fileName, bool append) : stamp(systemStamp), m_file(fileName)
{
    m_file.open(append ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate));
}

TProtocol::TProtocol() : stamp(systemStamp) {}

TProtocol::~TProtocol() = default;

void TProtocol::WriteLine(const QString& text)
{
    if (!m_file.isOpen())
        return;
    QString t = text;
    // CR LF is reduced to LF first, so the split leaves no stray CR; "a\r\nb" gives two lines with
    // the same stamp.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QByteArray out;
    const QString s = stamp() + QStringLiteral(" - ");
    for (const QString& part : t.split(QLatin1Char('\n')))
        out += kh::toAnsi(s + part) + "\r\n";
    m_file.write(out);
    m_file.flush();
}

} // namespace kh::ledgerconv
