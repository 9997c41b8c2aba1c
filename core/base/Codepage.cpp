/*
 * Converts between file bytes and QString, using tables for the upper half of Windows-1252 and
 * CP850. decode indexes these tables directly, while encode searches their inversions, which
 * reverseTable builds. Values below 0x80 are the same in both pages and bypass the tables; UTF-8
 * is left to Qt.
 */
#include "core/base/Codepage.h"

#include <QHash>

namespace kh {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned
// bytes map to the C1 controls of the same value, as Windows itself does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// CP850: the whole upper half.
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

const QHash<char16_t, unsigned char>& reverseTable(Codepage cp)
{
    // Both inversions are built on the first call, whichever page is asked for, and only read
    // afterwards. Being static, they outlive the call, so returning a reference is valid.
    static const QHash<char16_t, unsigned char> r1252 = [] {
        QHash<char16_t, unsigned char> h;
        // The place in the table gives the byte: U+20AC at index 0 goes back to 0x80.
        for (int i = 0; i < 32; ++i)
            h.insert(kCp1252High[i], static_cast<unsigned char>(0x80 + i));
        // From 0xA0 on, byte and code point are equal, so 0xE4 stands for U+00E4 and needs no
        // table.
        for (int b = 0xA0; b < 0x100; ++b)
            h.insert(static_cast<char16_t>(b), static_cast<unsigned char>(b));
        return h;
    }();
    static const QHash<char16_t, unsigned char> r850 = [] {
        QHash<char16_t, unsigned char> h;
        for (int i = 0; i < 128; ++i)
            h.insert(kCp850High[i], static_cast<unsigned char>(0x80 + i));
        return h;
    }();
    return cp == Codepage::Cp850 ? r850 : r1252;
}

} // namespace

QString decode(const QByteArray& bytes, Codepage cp)
{
    if (cp == Codepage::Utf8)
        return QString::fromUtf8(bytes);
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // char may be signed; without the cast 0xE4 would be negative and pass the test for values
        // below 0x80. As an example of the branches, byte 0x84 is index 4 and gives U+00E4 in
        // CP850 but U+201E in Windows-1252.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out.append(QChar(b));
        else if (cp == Codepage::Cp850)
            out.append(QChar(kCp850High[b - 0x80]));
        else if (b < 0xA0)
            out.append(QChar(kCp1252High[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

QByteArray encode(const QString& text, Codepage cp)
{
    if (cp == Codepage::Utf8)
        return text.toUtf8();
    const auto& table = reverseTable(cp);
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        // Works on UTF-16 units, one byte for each, so a character stored as a surrogate pair
        // becomes two question marks.
        const char16_t u = ch.unicode();
        if (u < 0x80)
            out.append(static_cast<char>(u));
        else
            out.append(static_cast<char>(table.value(u, '?')));
    }
    return out;
}

} // namespace kh
