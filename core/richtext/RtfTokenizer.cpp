/*
 * Splits RTF bytes into tokens, one per call of next(): braces, control words with their numbers,
 * control symbols, \'hh bytes and single text bytes. It neither matches braces nor interprets
 * words; that is left to the caller, who must call skipBytes() directly after a \bin word, while
 * the position stands on the first data byte.
 */
#include "core/richtext/RtfTokenizer.h"

#include <climits>

namespace kh::richtext {

namespace {

// Limits of the RTF syntax: control words have at most 32 letters, their
// numbers at most 10 digits.
constexpr int MaxWordLetters = 32;
constexpr int MaxNumberDigits = 10;

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for anything but a hexadecimal digit, so the caller can tell it from a zero.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

RtfToken RtfTokenizer::next()
{
    const qsizetype size = m_bytes.size();
    // Plain line ends only wrap the file and are no text; one behind a backslash is returned as a
    // symbol further down.
    while (m_pos < size && (m_bytes[m_pos] == '\r' || m_bytes[m_pos] == '\n'))
        ++m_pos;
    RtfToken token;
    token.offset = m_pos;
    if (m_pos >= size)
        return token;
    const char c = m_bytes[m_pos++];
    if (c == '{') {
        token.kind = RtfToken::GroupOpen;
        return token;
    }
    if (c == '}') {
        token.kind = RtfToken::GroupClose;
        return token;
    }
    if (c != '\\') {
        token.kind = RtfToken::Text;
        token.byte = static_cast<unsigned char>(c);
        return token;
    }
    if (m_pos >= size)
        return token; // a lone backslash at the end: the file broke off
    const char first = m_bytes[m_pos];
    if (!isLetter(first)) {
        ++m_pos;
        if (first == '\'') {
            // Too few bytes left means the file broke off, whereas two bytes that are not
            // hexadecimal are a fault.
            if (m_pos + 2 > size) {
                token.kind = RtfToken::End;
                return token;
            }
            const int high = hexValue(m_bytes[m_pos]);
            const int low = hexValue(m_bytes[m_pos + 1]);
            if (high < 0 || low < 0) {
                token.kind = RtfToken::Fault;
                return token;
            }
            m_pos += 2;
            token.kind = RtfToken::HexByte;
            // \'e4 gives 14 * 16 + 4 = 228.
            token.byte = static_cast<unsigned char>(high * 16 + low);
            return token;
        }
        token.kind = RtfToken::Symbol;
        token.symbol = first;
        return token;
    }
    const qsizetype wordStart = m_pos;
    while (m_pos < size && isLetter(m_bytes[m_pos]))
        ++m_pos;
    if (m_pos - wordStart > MaxWordLetters) {
        token.kind = RtfToken::Fault;
        return token;
    }
    token.word = m_bytes.mid(wordStart, m_pos - wordStart);
    bool negative = false;
    // A hyphen is a sign only before a digit; in "\b-x" it stays behind as text.
    if (m_pos < size && m_bytes[m_pos] == '-' && m_pos + 1 < size && isDigit(m_bytes[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    const qsizetype digitStart = m_pos;
    long long value = 0;
    while (m_pos < size && isDigit(m_bytes[m_pos])) {
        value = value * 10 + (m_bytes[m_pos] - '0');
        ++m_pos;
        // The eleventh digit is a fault, and stopping there keeps the sum far within a long long.
        if (m_pos - digitStart > MaxNumberDigits) {
            token.kind = RtfToken::Fault;
            return token;
        }
    }
    if (m_pos > digitStart) {
        token.hasNumber = true;
        value = negative ? -value : value;
        // Ten digits can exceed an int: 9999999999 becomes INT_MAX.
        token.number = int(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
    }
    // One blank after a control word belongs to it.
    if (m_pos < size && m_bytes[m_pos] == ' ')
        ++m_pos;
    token.kind = RtfToken::Word;
    return token;
}

bool RtfTokenizer::skipBytes(long long n)
{
    // Compares with the bytes left instead of adding to the position, so a huge count cannot
    // overflow. On failure the position moves to the end, and no data is mistaken for RTF.
    if (n < 0 || n > m_bytes.size() - m_pos) {
        m_pos = m_bytes.size();
        return false;
    }
    m_pos += qsizetype(n);
    return true;
}

} // namespace kh::richtext
