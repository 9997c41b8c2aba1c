#pragma once
// Splits RTF into its tokens: group braces, control words with their
// optional number, control symbols, \'hh bytes and plain text bytes. Line
// breaks in the file are no text. A malformed control (a \' without two hex
// digits, a word or number longer than RTF allows) is a fault, the end of
// the bytes is the end: the reader keeps what came before either.

#include <QByteArray>

namespace kh::richtext {

struct RtfToken
{
    enum Kind { GroupOpen, GroupClose, Word, Symbol, HexByte, Text, End, Fault };
    Kind kind = End;
    QByteArray word;      // Word: the name
    bool hasNumber = false;
    int number = 0;       // Word: the number, clamped to the int range
    char symbol = 0;      // Symbol: the character after the backslash
    unsigned char byte = 0; // HexByte, Text
    qsizetype offset = 0; // where the token starts
};

class RtfTokenizer
{
public:
    explicit RtfTokenizer(const QByteArray& bytes) : m_bytes(bytes) {}

    RtfToken next();
    // Skips n raw bytes (the data of \binN); false when fewer are left.
    bool skipBytes(long long n);
    qsizetype position() const { return m_pos; }

private:
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

} // namespace kh::richtext
