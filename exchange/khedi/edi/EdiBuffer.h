#pragma once
// The export buffer of an invoice list: the file's bytes (Windows-1252, each
// entry ended by CR LF) written straight by the record writers, and where each
// entry ends. An entry is one record, or a group of records the writer joins
// with CR LF itself (VMR).

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <memory>
#include <vector>

namespace kh::khedi {

// The Windows-1252 byte of a character that is neither ASCII nor U+00A0..U+00FF
// ('?' when the code page lacks it).
char ansiByteOf(char16_t c);

// The Windows-1252 byte of one UTF-16 unit: ASCII and U+00A0..U+00FF keep
// their values; the rest by the code page's table.
inline char ansiByte(char16_t c)
{
    return c < 0x80 || (c >= 0xA0 && c <= 0xFF) ? char(c) : ansiByteOf(c);
}

#ifdef __SSE2__
// Whether all eight UTF-16 units keep their values as Windows-1252 bytes
// (ASCII or U+00A0..U+00FF).
[[gnu::always_inline]] inline bool keepTheirValues(__m128i v)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii = _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x7F)), zero);
    const __m128i latin = _mm_cmpeq_epi16(
        _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(0xA0)), _mm_set1_epi16(0x5F)), zero);
    return _mm_movemask_epi8(_mm_or_si128(ascii, latin)) == 0xFFFF;
}
#endif

// The Windows-1252 bytes of the text at out (one byte per UTF-16 unit; a
// character the code page lacks becomes '?'); the end of the bytes written.
[[gnu::always_inline]] inline char* toAnsiAt(QStringView text, char* out)
{
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    // Eight units at a time while they all keep their values (ASCII or
    // U+00A0..U+00FF): narrowed as they are.
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
        if (!keepTheirValues(v)) {
            for (qsizetype k = i; k < i + 8; ++k)
                out[k] = ansiByte(u[k]);
            continue;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
    }
    // The units after the last block: the last eight again where they all
    // keep their values (the bytes before them written once more alike).
    if (i < n && n >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + n - 8));
        if (keepTheirValues(v)) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n - 8), _mm_packus_epi16(v, v));
            return out + n;
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = ansiByte(u[i]);
    return out + n;
}

// n bytes copied; up to thirty-two by two overlapping stores of a fixed
// size (most record values are short), without a library call.
inline void copyBytes(char* out, const char* in, qsizetype n)
{
    if (n >= 8) {
        if (n > 16) {
            if (n > 32) {
                std::memcpy(out, in, size_t(n));
                return;
            }
            std::memcpy(out, in, 16);
            std::memcpy(out + n - 16, in + n - 16, 16);
            return;
        }
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else if (n > 0) {
        out[0] = in[0];
        out[n / 2] = in[n / 2];
        out[n - 1] = in[n - 1];
    }
}

// n bytes c; up to sixteen by two overlapping stores of a fixed size, within
// the n bytes (a field's neighbours stay as they are).
inline void fillBytes(char* out, char c, qsizetype n)
{
    if (n >= 8) {
        if (n > 16) {
            std::memset(out, c, size_t(n));
            return;
        }
        std::memset(out, c, 8);
        std::memset(out + n - 8, c, 8);
    } else if (n >= 4) {
        std::memset(out, c, 4);
        std::memset(out + n - 4, c, 4);
    } else if (n > 0) {
        out[0] = c;
        out[n / 2] = c;
        out[n - 1] = c;
    }
}

// toAnsiAt that also tells whether the bytes written hold the ASCII byte c
// (what a delimited record refuses in a value).
[[gnu::always_inline]] inline char* toAnsiAtFinding(QStringView text, char* out, char c, bool& found)
{
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool hit = false;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i target = _mm_set1_epi16(short(static_cast<unsigned char>(c)));
    __m128i hits = zero;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
        if (!keepTheirValues(v)) {
            for (qsizetype k = i; k < i + 8; ++k) {
                out[k] = ansiByte(u[k]);
                hit |= out[k] == c;
            }
            continue;
        }
        // The units are the bytes here.
        hits = _mm_or_si128(hits, _mm_cmpeq_epi16(v, target));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
    }
    // The units after the last block: the last eight again where they all
    // keep their values (the bytes before them written and looked at once
    // more alike).
    if (i < n && n >= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + n - 8));
        if (keepTheirValues(v)) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi16(v, target));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n - 8), _mm_packus_epi16(v, v));
            i = n;
        }
    }
    hit |= _mm_movemask_epi8(hits) != 0;
#endif
    for (; i < n; ++i) {
        out[i] = ansiByte(u[i]);
        hit |= out[i] == c;
    }
    found = hit;
    return out + n;
}

class EdiBuffer
{
public:
    EdiBuffer() = default;

    // Empties the buffer; its memory stays for the next list.
    void clear()
    {
        m_size = 0;
        m_ends.clear();
    }
    // The number of entries.
    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    // The file's bytes so far.
    QByteArrayView bytes() const { return QByteArrayView(m_data.get(), m_size); }
    // The entries as texts, without their line end.
    QStringList lines() const;

    // --- writing the current entry ------------------------------------------
    // The text in Windows-1252 (a character the code page lacks becomes '?').
    void append(QStringView text) { m_size = toAnsiAt(text, room(text.size())) - m_data.get(); }
    void append(QLatin1StringView ascii) { appendBytes(ascii.data(), ascii.size()); }
    void append(char c) { *room(1) = c; ++m_size; }
    void fill(char c, qsizetype n)
    {
        // Up to sixteen stored at once (room made for them).
        char* out = room(std::max<qsizetype>(n, 16));
        if (n <= 16)
            std::memset(out, c, 16);
        else
            std::memset(out, c, size_t(n));
        m_size += n;
    }
    void appendBytes(const char* data, qsizetype n)
    {
        copyBytes(room(n), data, n);
        m_size += n;
    }
    // Room for n more bytes, to be written in place; then written() with the
    // end of what was written there.
    char* reserve(qsizetype n) { return room(n); }
    void written(const char* end) { m_size = end - m_data.get(); }
    // The bytes from an offset on, to be changed in place.
    char* at(qsizetype offset) { return m_data.get() + offset; }
    // The size of the bytes; back to an earlier size (a record given up).
    qsizetype byteCount() const { return m_size; }
    void truncate(qsizetype byteCount) { m_size = std::min(m_size, byteCount); }
    // Ends the entry with CR LF.
    void endEntry()
    {
        appendBytes("\r\n", 2);
        m_ends.push_back(m_size);
    }
    // Ends the entry whose bytes, its CR LF included, were written in place
    // up to end.
    void endEntryAt(const char* end)
    {
        written(end);
        m_ends.push_back(m_size);
    }

private:
    // Room for n more bytes at the end.
    char* room(qsizetype n)
    {
        if (m_capacity - m_size < n)
            grow(n);
        return m_data.get() + m_size;
    }
    void grow(qsizetype n);

    std::unique_ptr<char[]> m_data;
    qsizetype m_size = 0, m_capacity = 0;
    std::vector<qsizetype> m_ends;   // offset after each entry's CR LF
};

} // namespace kh::khedi
