#pragma once
// Inside the layer: the fetched rows of a dataset. Every row is a fixed run
// of cells, the row identity first, then the data fields. Numbers, money,
// dates and times sit in the cell itself; texts and bytes are copied as the
// engine delivers them (UTF-8) into blocks that live as long as the rows, so
// reading a row allocates nothing per value and closing frees a few blocks.
// A value of any other type is kept as it came, in a side list. Rows are
// kept in blocks that never move; the order of the rows is a list of their
// places, so inserting, removing and sorting move only that list.

#include "core/base/Currency.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace kh::db::detail {

// Twelve bytes: the value, then the kind in the low four bits of a word whose
// upper bits hold the length of a text or bytes value (longer values than
// MaxLength go to the side list).
#pragma pack(push, 4)
struct Cell
{
    enum Kind : quint8 { Null, Int, Float, Money, Bool, Date, Time, Text, Bytes, Other };
    static constexpr quint32 MaxLength = (1u << 28) - 1;
    union {
        qint64 i;
        double d;
        const char* p;
    };
    quint32 meta;

    Kind kind() const { return Kind(meta & 15u); }
    quint32 len() const { return meta >> 4; }
    void setKind(Kind k) { meta = k; }
    void setKind(Kind k, quint32 length) { meta = (length << 4) | k; }
};
#pragma pack(pop)
static_assert(sizeof(Cell) == 12);

class RowStore
{
public:
    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Drops every row; stride: cells per row.
    void reset(int stride);
    int stride() const { return m_stride; }
    int rows() const { return int(m_order.size()); }

    // A new last row whose cells the caller fills, every one of them; the
    // pointer holds until the next row is added or removed. Inline: a scan
    // calls it once per row, and only the first row of a block needs one.
    Cell* appendRow()
    {
        quint32 p;
        if (m_freePlace != NoPlace) {
            p = m_freePlace;
            m_freePlace = NoPlace;
        } else if (m_places != m_placesInBlocks) {
            p = m_places++;
        } else {
            p = newPlace();
        }
        m_order.push_back(p);
        return place(p);
    }
    void popRow();
    void insertRow(int at);
    void removeRow(int at);
    // New order: row i of the result is row order[i] of now.
    void permute(const std::vector<int>& order);

    // The rows in the order they sit in memory: a pass over every row in this
    // order reads the blocks front to back instead of jumping between them.
    std::vector<int> rowsInMemoryOrder() const;

    Cell* row(int r) { return place(m_order[size_t(r)]); }
    const Cell* row(int r) const { return const_cast<RowStore*>(this)->place(m_order[size_t(r)]); }

    QVariant value(int r, int c) const { return value(row(r)[c]); }
    QVariant value(const Cell& cell) const;
    void set(int r, int c, const QVariant& v) { set(row(r)[c], v); }
    void set(Cell& cell, const QVariant& v);

    // Writers for the engines' cursors.
    static void setNull(Cell& c) { c.setKind(Cell::Null); }
    static void setInt(Cell& c, qint64 v) { c.i = v; c.setKind(Cell::Int); }
    static void setFloat(Cell& c, double v) { c.d = v; c.setKind(Cell::Float); }
    static void setMoney(Cell& c, kh::Currency v) { c.i = v.raw(); c.setKind(Cell::Money); }
    static void setBool(Cell& c, bool v) { c.i = v ? 1 : 0; c.setKind(Cell::Bool); }
    // Invalid dates and times are stored as null.
    static void setDate(Cell& c, const QDate& v)
    {
        if (v.isValid()) { c.i = v.toJulianDay(); c.setKind(Cell::Date); } else { c.setKind(Cell::Null); }
    }
    // A date in the engines' text "YYYY-MM-DD" (anything after the day is
    // ignored); the plain form is turned into its day number here, any other
    // spelling goes through parseIsoDate. Impossible dates are stored as null.
    static void setIsoDate(Cell& c, const char* s, int len);
    static void setTime(Cell& c, const QTime& v)
    {
        if (v.isValid()) { c.i = v.msecsSinceStartOfDay(); c.setKind(Cell::Time); } else { c.setKind(Cell::Null); }
    }
    void setText(Cell& c, const char* utf8, qsizetype len)
    {
        if (size_t(len) > Cell::MaxLength) return setLong(c, utf8, len, true);
        c.p = copy(utf8, len);
        c.setKind(Cell::Text, quint32(len));
    }
    void setBytes(Cell& c, const char* data, qsizetype len)
    {
        if (size_t(len) > Cell::MaxLength) return setLong(c, data, len, false);
        c.p = copy(data, len);
        c.setKind(Cell::Bytes, quint32(len));
    }
    void setOther(Cell& c, const QVariant& v);
    // A cell of another store as a cell of this one (texts and bytes copied).
    void setFrom(const RowStore& from, const Cell& c, Cell& out)
    {
        switch (c.kind()) {
        case Cell::Text: setText(out, bytes(c), qsizetype(c.len())); break;
        case Cell::Bytes: setBytes(out, bytes(c), qsizetype(c.len())); break;
        case Cell::Other: setOther(out, from.other(c)); break;
        default: out = c; break;
        }
    }

    // Equal kind and value (texts and bytes by their bytes), and a hash that
    // agrees with it: what finds a row of one store in another.
    static bool sameValue(const RowStore& a, const Cell& x, const RowStore& b, const Cell& y);
    static size_t hashValue(const RowStore& s, const Cell& c);

    // Typed reads of the native kinds.
    static QString text(const Cell& c) { return QString::fromUtf8(bytes(c), qsizetype(c.len())); }
    // The stored bytes of a text or bytes cell. The sanitizer build reads
    // their first and last byte here, in checked code: the library's decoders
    // are not checked and would read memory the store gave back unseen.
    static const char* bytes(const Cell& c)
    {
#if defined(KH_SANITIZED)
        if (c.len() > 0) {
            const volatile char* v = c.p;
            static_cast<void>(v[0]);
            static_cast<void>(v[c.len() - 1]);
        }
#endif
        return c.p;
    }
    static QDate date(const Cell& c) { return QDate::fromJulianDay(c.i); }
    static QTime time(const Cell& c) { return QTime::fromMSecsSinceStartOfDay(int(c.i)); }
    static kh::Currency money(const Cell& c) { return kh::Currency::fromRaw(c.i); }
    const QVariant& other(const Cell& c) const { return m_others[size_t(c.i)]; }

private:
    // Row blocks grow: the first holds FirstBlockRows rows, each next one
    // twice as many up to RowsPerBlock, then all RowsPerBlock. A query of a
    // few rows (a document's lines) takes a few kilobytes, not megabytes.
    static constexpr quint32 FirstBlockRows = 64;
    static constexpr quint32 RowsPerBlock = 4096;
    static constexpr quint32 GrowingBlocks = 6;                                 // 64 .. 2048 rows
    static constexpr quint32 RowsInGrowingBlocks = FirstBlockRows * ((1u << GrowingBlocks) - 1);   // 4032
    static_assert(FirstBlockRows << GrowingBlocks == RowsPerBlock);
    static constexpr quint32 NoPlace = 0xffffffffu;
    Cell* place(quint32 p)
    {
        if (p < RowsInGrowingBlocks) {
            const unsigned k = unsigned(std::bit_width(p / FirstBlockRows + 1)) - 1;
            const quint32 first = FirstBlockRows * ((1u << k) - 1);
            return m_rowBlocks[k] + size_t(p - first) * size_t(m_stride);
        }
        const quint32 q = p - RowsInGrowingBlocks;
        return m_rowBlocks[GrowingBlocks + q / RowsPerBlock] + size_t(q % RowsPerBlock) * size_t(m_stride);
    }
    quint32 newPlace();
    void clearRow(Cell* c);
    void setLong(Cell& c, const char* data, qsizetype len, bool text);
    // Memory for row blocks and texts, carved from chunks that grow with the
    // store; large chunks sit on huge pages, so that filling a million rows
    // takes a few page faults instead of tens of thousands. A store that is
    // reset or destroyed hands its large chunks to a pool of the process that
    // the next growing store takes them from: a list opened again writes into
    // pages it already has instead of waiting for the kernel to clear new ones.
    void* carve(size_t bytes);
    void releaseChunks();
    struct Chunk
    {
        char* p;
        size_t size;
    };

    const char* copy(const char* data, qsizetype len)
    {
        if (len <= 0) return "";
        if (size_t(len) > m_blockFree) newBlock(size_t(len));
        char* out = m_blockPos;
        std::memcpy(out, data, size_t(len));
        m_blockPos += len;
        m_blockFree -= size_t(len);
        return out;
    }
    void newBlock(size_t atLeast);

    int m_stride = 0;
    std::vector<quint32> m_order;                  // row -> place
    std::vector<Cell*> m_rowBlocks;                // carved from m_chunks
    quint32 m_places = 0;                          // places handed out
    quint32 m_placesInBlocks = 0;                  // places the row blocks hold
    quint32 m_freePlace = NoPlace;                 // a place given back by popRow
    std::vector<Chunk> m_chunks;
    char* m_chunkPos = nullptr;
    size_t m_chunkFree = 0;
    size_t m_chunkBytes = 0;                       // all chunks together
    char* m_blockPos = nullptr;                    // text block being filled
    size_t m_blockFree = 0;
    size_t m_textBlockBytes = 0;                   // all text blocks together
    std::vector<QVariant> m_others;
};

} // namespace kh::db::detail
