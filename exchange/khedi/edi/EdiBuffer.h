#pragma once
// The export buffer of an invoice list: the file's bytes (Windows-1252, each
// entry ended by CR LF) written straight by the record writers, and where each
// entry ends. An entry is one record, or a group of records the writer joins
// with CR LF itself (VMR).

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace kh::khedi {

class EdiBuffer
{
public:
    EdiBuffer() = default;

    // Empties the buffer; its memory stays for the next list.
    void clear();
    // The number of entries.
    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    // The file's bytes so far.
    const QByteArray& bytes() const { return m_bytes; }
    // The entries as texts, without their line end.
    QStringList lines() const;

    // --- writing the current entry ------------------------------------------
    // The text in Windows-1252 (a character the code page lacks becomes '?').
    void append(QStringView text);
    void append(QLatin1StringView ascii) { m_bytes.append(ascii.data(), ascii.size()); }
    void append(char c) { m_bytes.append(c); }
    void fill(char c, qsizetype n) { m_bytes.append(n, c); }
    void appendBytes(const char* data, qsizetype n) { m_bytes.append(data, n); }
    // The size of the bytes; back to an earlier size (a record given up).
    qsizetype byteCount() const { return m_bytes.size(); }
    void truncate(qsizetype byteCount) { m_bytes.truncate(byteCount); }
    // Ends the entry with CR LF.
    void endEntry();

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_ends;   // offset after each entry's CR LF
};

// The Windows-1252 bytes of the text at out (one byte per UTF-16 unit; a
// character the code page lacks becomes '?'); the end of the bytes written.
char* toAnsiAt(QStringView text, char* out);

} // namespace kh::khedi
