#include "accounting/ledgerconv/rules/Protocol.h"

#include "core/base/Codepage.h"

#include <QDateTime>
#include <QLocale>

namespace kh::ledgerconv {

namespace {

QString systemStamp()
{
    return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

} // namespace

Protocol::Protocol(const QString& fileName, bool append) : stamp(systemStamp), m_file(fileName)
{
    m_file.open(append ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate));
}

Protocol::Protocol() : stamp(systemStamp) {}

Protocol::~Protocol() = default;

void Protocol::WriteLine(const QString& text)
{
    if (!m_file.isOpen())
        return;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QByteArray out;
    const QString s = stamp() + QStringLiteral(" - ");
    for (const QString& part : t.split(QLatin1Char('\n')))
        out += kh::toAnsi(s + part) + "\r\n";
    m_file.write(out);
    m_file.flush();
}

} // namespace kh::ledgerconv
