/*
 * Converts single characters and whole entries between Unicode and ANSI bytes, and enlarges the
 * byte block when room() runs short.
 */
#include "exchange/khedi/edi/EdiBuffer.h"

#include "core/base/Codepage.h"

#include <algorithm>

namespace kh::khedi {

char ansiByteOf(char16_t c)
{
    return kh::toAnsi(QString(QChar(c))).at(0);
}

QStringList EdiBuffer::lines() const
{
    QStringList out;
    out.reserve(size());
    qsizetype from = 0;
    for (const qsizetype end : m_ends) {
        // Each end lies behind the CR LF, hence the two bytes less.
        out.append(kh::fromAnsi(QByteArray(m_data.get() + from, end - 2 - from)));
        from = end;
    }
    return out;
}

void EdiBuffer::grow(qsizetype n)
{
    // Doubling keeps copies rare; an empty buffer asked for 100000 bytes gets exactly those.
    const qsizetype capacity = std::max({m_capacity * 2, m_size + n, qsizetype(64 * 1024)});
    // Uninitialized: every byte is written before it is read.
    std::unique_ptr<char[]> data(new char[size_t(capacity)]);
    if (m_size > 0)
        std::memcpy(data.get(), m_data.get(), size_t(m_size));
    m_data = std::move(data);
    m_capacity = capacity;
}

} // namespace kh::khedi
