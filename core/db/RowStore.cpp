#include "core/db/RowStore.h"

#include "core/db/Backend.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define KH_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KH_POOL_POISON 1
#endif
#endif
#ifdef KH_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace kh::db::detail {

namespace {
constexpr size_t FirstTextBlock = 4 * 1024;    // texts: blocks as large as all before them,
constexpr size_t LargestTextBlock = 256 * 1024; // up to this
constexpr size_t Page = 4096;
constexpr size_t HugePage = 2 * 1024 * 1024;
constexpr size_t FirstChunk = 64 * 1024;
constexpr size_t PooledChunk = 2 * FirstChunk;   // from here on chunks are page-aligned and kept in the pool
constexpr size_t LargestChunk = 64 * 1024 * 1024;
constexpr size_t PoolBytes = 256 * 1024 * 1024;

// Chunks that stores gave back, at most PoolBytes together. A kept chunk is
// marked as free to the kernel, which takes its pages back only when memory
// runs short; until then the next store writes into them without a page
// fault (a list of a few thousand rows opened again would otherwise fault in
// every page of its rows anew, the allocator handing chunks of this size back
// to the kernel). Never destroyed: stores of static objects may give their
// chunks back after the end of main.
class ChunkPool
{
public:
    // The smallest kept chunk of at least size bytes (size becomes its size),
    // or null. A chunk below a huge page is never served from a huge-page
    // one: a small store would hold the memory a large one wants.
    char* take(size_t& size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto best = m_free.end();
        for (auto it = m_free.begin(); it != m_free.end(); ++it)
            if (it->second >= size && (size >= HugePage || it->second < HugePage)
                && (best == m_free.end() || it->second < best->second))
                best = it;
        if (best == m_free.end())
            return nullptr;
        char* p = best->first;
        size = best->second;
        m_bytes -= size;
        m_free.erase(best);
#ifdef KH_POOL_POISON
        ASAN_UNPOISON_MEMORY_REGION(p, size);
#endif
        return p;
    }
    void give(char* p, size_t size)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bytes + size <= PoolBytes) {
#ifdef MADV_FREE
                ::madvise(p, size, MADV_FREE);
#endif
                m_free.emplace_back(p, size);
                m_bytes += size;
#ifdef KH_POOL_POISON
                // in the sanitizer build a read or write through a pointer
                // into a kept chunk is reported where it happens
                ASAN_POISON_MEMORY_REGION(p, size);
#endif
                return;
            }
        }
        std::free(p);
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<char*, size_t>> m_free;
    size_t m_bytes = 0;
};

ChunkPool& chunkPool()
{
    static ChunkPool* pool = new ChunkPool;
    return *pool;
}
} // namespace

RowStore::~RowStore() { releaseChunks(); }

void RowStore::releaseChunks()
{
    for (const Chunk& c : m_chunks) {
        if (c.size >= PooledChunk)
            chunkPool().give(c.p, c.size);
        else
            std::free(c.p);
    }
    m_chunks.clear();
}

void* RowStore::carve(size_t bytes)
{
    bytes = (bytes + 15) & ~size_t(15);
    if (bytes > m_chunkFree) {
        // each chunk as large as all before it: few chunks for many rows,
        // little waste for a handful
        size_t size = std::clamp(m_chunkBytes, FirstChunk, LargestChunk);
        size = std::max(size, bytes);
        m_chunks.reserve(m_chunks.size() + 1);   // the chunk is never lost to a failing push
        char* p;
        if (size >= PooledChunk) {
            const size_t align = size >= HugePage ? HugePage : Page;
            size = (size + align - 1) & ~(align - 1);
            p = chunkPool().take(size);
            if (!p) {
                p = static_cast<char*>(std::aligned_alloc(align, size));
                if (p && align == HugePage) ::madvise(p, size, MADV_HUGEPAGE);
            }
        } else {
            p = static_cast<char*>(std::malloc(size));
        }
        if (!p) throw std::bad_alloc();
        m_chunks.push_back({p, size});
        m_chunkPos = p;
        m_chunkFree = size;
        m_chunkBytes += size;
    }
    void* out = m_chunkPos;
    m_chunkPos += bytes;
    m_chunkFree -= bytes;
    return out;
}

void RowStore::reset(int stride)
{
    m_stride = stride;
    m_order.clear();
    m_order.shrink_to_fit();
    m_rowBlocks.clear();
    m_places = 0;
    m_placesInBlocks = 0;
    m_freePlace = NoPlace;
    releaseChunks();
    m_chunkPos = nullptr;
    m_chunkFree = 0;
    m_chunkBytes = 0;
    m_blockPos = nullptr;
    m_blockFree = 0;
    m_textBlockBytes = 0;
    m_others.clear();
}

quint32 RowStore::newPlace()
{
    quint32 p;
    if (m_freePlace != NoPlace) {
        p = m_freePlace;
        m_freePlace = NoPlace;
    } else {
        if (m_places == m_placesInBlocks) {
            const size_t k = m_rowBlocks.size();
            const quint32 rows = k < GrowingBlocks ? FirstBlockRows << k : RowsPerBlock;
            m_rowBlocks.push_back(static_cast<Cell*>(carve(sizeof(Cell) * size_t(rows) * size_t(std::max(m_stride, 1)))));
            m_placesInBlocks += rows;
        }
        p = m_places++;
    }
    return p;
}

void RowStore::clearRow(Cell* c)
{
    for (int i = 0; i < m_stride; ++i) {
        c[i].i = 0;
        c[i].setKind(Cell::Null);
    }
}

void RowStore::popRow()
{
    // the row a filter turned down: its place serves the next row
    m_freePlace = m_order.back();
    m_order.pop_back();
}

void RowStore::insertRow(int at)
{
    const quint32 p = newPlace();
    clearRow(place(p));
    m_order.insert(m_order.begin() + at, p);
}

void RowStore::removeRow(int at)
{
    m_order.erase(m_order.begin() + at);
}

void RowStore::permute(const std::vector<int>& order)
{
    std::vector<quint32> places;
    places.reserve(order.size());
    for (int r : order) places.push_back(m_order[size_t(r)]);
    m_order = std::move(places);
}

std::vector<int> RowStore::rowsInMemoryOrder() const
{
    std::vector<int> atPlace(m_places, -1);
    for (size_t r = 0; r < m_order.size(); ++r) atPlace[m_order[r]] = int(r);
    std::vector<int> out;
    out.reserve(m_order.size());
    for (int r : atPlace)
        if (r >= 0) out.push_back(r);
    return out;
}

void RowStore::newBlock(size_t atLeast)
{
    const size_t size = std::max(std::clamp(m_textBlockBytes, FirstTextBlock, LargestTextBlock), atLeast);
    m_textBlockBytes += size;
    m_blockPos = static_cast<char*>(carve(size));
    m_blockFree = size;
}

void RowStore::setIsoDate(Cell& c, const char* s, int len)
{
    auto digit = [s](int i) { return unsigned(s[i] - '0'); };
    if (len >= 10 && s[4] == '-' && s[7] == '-' && (len == 10 || s[10] == ' ' || s[10] == 'T')) {
        const unsigned d0 = digit(0), d1 = digit(1), d2 = digit(2), d3 = digit(3), m0 = digit(5), m1 = digit(6),
                       t0 = digit(8), t1 = digit(9);
        if (d0 < 10 && d1 < 10 && d2 < 10 && d3 < 10 && m0 < 10 && m1 < 10 && t0 < 10 && t1 < 10) {
            const int y = int(d0 * 1000 + d1 * 100 + d2 * 10 + d3), m = int(m0 * 10 + m1), d = int(t0 * 10 + t1);
            static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            static constexpr int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
            const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
            if (y < 1 || m < 1 || m > 12 || d < 1 || d > days[m - 1] + (m == 2 && leap ? 1 : 0)) {
                setNull(c);
                return;
            }
            // day number of the proleptic Gregorian calendar, as QDate counts
            // (1721426: 0001-01-01)
            const int y1 = y - 1;
            c.i = 1721426 + 365 * qint64(y1) + y1 / 4 - y1 / 100 + y1 / 400 + before[m - 1] + (m > 2 && leap ? 1 : 0) + d - 1;
            c.setKind(Cell::Date);
            return;
        }
    }
    setDate(c, parseIsoDate(s, len));
}

void RowStore::setOther(Cell& c, const QVariant& v)
{
    m_others.push_back(v);
    c.i = qint64(m_others.size() - 1);
    c.setKind(Cell::Other);
}

void RowStore::setLong(Cell& c, const char* data, qsizetype len, bool text)
{
    setOther(c, text ? QVariant(QString::fromUtf8(data, len)) : QVariant(QByteArray(data, len)));
}

bool RowStore::sameValue(const RowStore& a, const Cell& x, const RowStore& b, const Cell& y)
{
    if (x.meta != y.meta) return false;
    switch (x.kind()) {
    case Cell::Null: return true;
    case Cell::Text:
    case Cell::Bytes: return x.len() == 0 || std::memcmp(x.p, y.p, x.len()) == 0;
    case Cell::Other: return a.other(x) == b.other(y);
    default: return x.i == y.i;
    }
}

size_t RowStore::hashValue(const RowStore& s, const Cell& c)
{
    switch (c.kind()) {
    case Cell::Null: return 0;
    case Cell::Text:
    case Cell::Bytes: return qHash(QByteArrayView(bytes(c), qsizetype(c.len())));
    case Cell::Other: return qHash(s.other(c).toString());
    default: return qHash(c.i);
    }
}

QVariant RowStore::value(const Cell& c) const
{
    switch (c.kind()) {
    case Cell::Null: return QVariant();
    case Cell::Int: return QVariant(c.i);
    case Cell::Float: return QVariant(c.d);
    case Cell::Money: return QVariant::fromValue(money(c));
    case Cell::Bool: return QVariant(c.i != 0);
    case Cell::Date: return QVariant(date(c));
    case Cell::Time: return QVariant(time(c));
    case Cell::Text: return QVariant(text(c));
    case Cell::Bytes: return QVariant(QByteArray(bytes(c), qsizetype(c.len())));
    case Cell::Other: return m_others[size_t(c.i)];
    }
    return QVariant();
}

void RowStore::set(Cell& c, const QVariant& v)
{
    if (v.isNull()) {
        setNull(c);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong: setInt(c, v.toLongLong()); return;
    case QMetaType::Double: setFloat(c, v.toDouble()); return;
    case QMetaType::Bool: setBool(c, v.toBool()); return;
    case QMetaType::QDate: setDate(c, *static_cast<const QDate*>(v.constData())); return;
    case QMetaType::QTime: setTime(c, *static_cast<const QTime*>(v.constData())); return;
    case QMetaType::QString: {
        const QByteArray u = static_cast<const QString*>(v.constData())->toUtf8();
        setText(c, u.constData(), u.size());
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray* b = static_cast<const QByteArray*>(v.constData());
        setBytes(c, b->constData(), b->size());
        return;
    }
    default:
        if (v.typeId() == qMetaTypeId<kh::Currency>()) {
            setMoney(c, *static_cast<const kh::Currency*>(v.constData()));
            return;
        }
        setOther(c, v);
    }
}

} // namespace kh::db::detail
