#include "exchange/khedi/edi/EdiBuffer.h"

#include "core/base/Codepage.h"

namespace kh::khedi {

char* toAnsiAt(QStringView text, char* out)
{
    const char16_t* u = text.utf16();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = u[i];
        // ASCII and U+00A0..U+00FF keep their values; the rest by the code page's table.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
            *out++ = char(c);
        else
            *out++ = kh::toAnsi(QString(QChar(c))).at(0);
    }
    return out;
}

void EdiBuffer::clear()
{
    // The memory stays for the next list (a list runs to many megabytes).
    m_bytes.resize(0);
    m_ends.clear();
}

QStringList EdiBuffer::lines() const
{
    QStringList out;
    out.reserve(size());
    qsizetype from = 0;
    for (const qsizetype end : m_ends) {
        out.append(kh::fromAnsi(m_bytes.sliced(from, end - 2 - from)));
        from = end;
    }
    return out;
}

void EdiBuffer::append(QStringView text)
{
    const qsizetype at = m_bytes.size();
    m_bytes.resize(at + text.size());
    toAnsiAt(text, m_bytes.data() + at);
}

void EdiBuffer::endEntry()
{
    m_bytes.append("\r\n", 2);
    m_ends.push_back(m_bytes.size());
}

} // namespace kh::khedi
