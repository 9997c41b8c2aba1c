/*
 * Groups detail rows by the link values of several master rows, so that the rows of one master row
 * are found as an index range. setLinkCount comes first, then addKey for the link values, then
 * readRows, after which find gives a range and copyRow hands out its rows. Keys are rows of
 * m_keys; m_index leads from a hash to a key row and m_ranges has one entry per key row, so the
 * three must grow together. The public signature, write count and age are for the owner to compare
 * and are not tested here.
 */
#include "core/db/DetailBatch.h"

#include "core/db/Backend.h"
#include "core/db/Connection.h"

#include <algorithm>
#include <cmath>

namespace kh::db::detail {

size_t DetailBatch::hashKey(const RowStore& s, const Cell* c) const
{
    size_t h = 0;
    // Must mix the cells exactly as keyOf does, in link order, or keys stored under this hash are
    // not found again.
    for (int i = 0; i < m_linkCount; ++i) h = h * 1000003u ^ RowStore::hashValue(s, c[i]);
    return h;
}

// The key row whose cells equal the cells of c at the positions given; -1 when none.
int DetailBatch::keyOf(const RowStore& s, const Cell* c, const std::vector<int>& at) const
{
    size_t h = 0;
    for (int i = 0; i < m_linkCount; ++i) h = h * 1000003u ^ RowStore::hashValue(s, c[at[size_t(i)]]);
    // Different values can share a hash, so the cells themselves decide.
    const auto [first, last] = m_index.equal_range(h);
    for (auto it = first; it != last; ++it) {
        const Cell* k = m_keys.row(it->second);
        bool same = true;
        for (int i = 0; same && i < m_linkCount; ++i) same = RowStore::sameValue(m_keys, k[i], s, c[at[size_t(i)]]);
        if (same) return it->second;
    }
    return -1;
}

void DetailBatch::setLinkCount(int fields)
{
    m_linkCount = fields;
    m_keys.reset(m_linkCount);
    m_index.clear();
    m_ranges.clear();
}

const Cell* DetailBatch::probe(const QVariantList& linkValues)
{
    m_probe.reset(m_linkCount);
    Cell* c = m_probe.appendRow();
    for (int i = 0; i < m_linkCount; ++i) {
        // a number set by the program compares as the number read
        const QVariant& v = linkValues[i];
        const int t = v.typeId();
        if (t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::Short || t == QMetaType::Long)
            m_probe.set(c[i], QVariant(v.toLongLong()));
        else
            m_probe.set(c[i], v);
    }
    // The pointer holds until the next probe, which resets the store.
    return c;
}

bool DetailBatch::addKey(const QVariantList& linkValues)
{
    if (int(linkValues.size()) != m_linkCount) return false;
    for (const QVariant& v : linkValues)
        if (v.isNull()) return false;
    const Cell* c = probe(linkValues);
    std::vector<int> at(static_cast<size_t>(m_linkCount));
    for (int i = 0; i < m_linkCount; ++i) at[size_t(i)] = i;
    if (keyOf(m_probe, c, at) >= 0) return true;
    Cell* k = m_keys.appendRow();
    for (int i = 0; i < m_linkCount; ++i) m_keys.set(k[i], m_probe.value(c[i]));
    const int row = m_keys.rows() - 1;
    m_index.emplace(hashKey(m_keys, m_keys.row(row)), row);
    // An empty range until readRows fills it; it stays empty in effect for a key without rows.
    m_ranges.emplace_back(0, 0);
    return true;
}

namespace {

bool orderableKind(Cell::Kind k)
{
    switch (k) {
    case Cell::Null:
    case Cell::Int:
    case Cell::Float:
    case Cell::Money:
    case Cell::Bool:
    case Cell::Date:
    case Cell::Time: return true;
    default: return false;
    }
}

// Below zero when a comes first in ascending order, as the server orders:
// a null after every value, NaN after every other number.
int compareAscending(const Cell& a, const Cell& b)
{
    const bool an = a.kind() == Cell::Null, bn = b.kind() == Cell::Null;
    // A null against a value gives 1, so it sorts behind; two nulls give 0.
    if (an || bn) return int(an) - int(bn);
    // Compared as integers, because a double would round beyond 2^53.
    if (a.kind() != Cell::Float && b.kind() != Cell::Float) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const double x = a.kind() == Cell::Float ? a.d : double(a.i);
    const double y = b.kind() == Cell::Float ? b.d : double(b.i);
    const bool xn = std::isnan(x), yn = std::isnan(y);
    // NaN compares false both ways, which would break the consistent order the sort relies on.
    if (xn || yn) return int(xn) - int(yn);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

bool DetailBatch::orderable(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Boolean:
    case FieldType::Date:
    case FieldType::Time: return true;
    default: return false;
    }
}

DetailBatch::Read DetailBatch::readRows(Cursor& rows, const std::vector<int>& linkCells, int maxRows,
                                        const std::vector<OrderCell>& order)
{
    if (int(linkCells.size()) != m_linkCount) return Read::Unmatched;
    m_rows.reset(int(rows.columns().size()));
    for (const OrderCell& o : order)
        if (o.cell < 0 || o.cell >= m_rows.stride()) return Read::Unmatched;
    std::vector<int> keyOfRow;
    while (rows.fetchInto(m_rows, m_rows.appendRow())) {
        const int r = m_rows.rows() - 1;
        // r counts from 0: with maxRows 100 the 101st row, r = 100, ends the read.
        if (r >= maxRows) return Read::TooMany;
        const Cell* c = m_rows.row(r);
        const int k = keyOf(m_rows, c, linkCells);
        if (k < 0) return Read::Unmatched;
        for (const OrderCell& o : order)
            if (!orderableKind(c[o.cell].kind())) return Read::Unmatched;
        keyOfRow.push_back(k);
    }
    // The last row appended was not filled, as fetchInto returned false for it.
    m_rows.popRow();
    // the rows of each link value together, in the order the values were taken
    const int keys = m_keys.rows();
    // A counting sort. Rows with keys 1, 0, 1 give first = 0, 1, 3 and placed = 1, 0, 2: key 0 has
    // the range [0, 1), key 1 has [1, 3).
    std::vector<int> first(size_t(keys) + 1, 0);
    for (int k : keyOfRow) ++first[size_t(k) + 1];
    for (int k = 0; k < keys; ++k) first[size_t(k) + 1] += first[size_t(k)];
    std::vector<int> next(first.begin(), first.end() - 1);
    std::vector<int> placed(keyOfRow.size());
    for (size_t r = 0; r < keyOfRow.size(); ++r) placed[size_t(next[size_t(keyOfRow[r])]++)] = int(r);
    if (!order.empty()) {
        const auto before = [&](int x, int y) {
            const Cell* a = m_rows.row(x);
            const Cell* b = m_rows.row(y);
            for (const OrderCell& o : order) {
                const int d = compareAscending(a[o.cell], b[o.cell]);
                if (d != 0) return o.descending ? d > 0 : d < 0;
            }
            return false;
        };
        // Sorted within one key's range at a time, so that rows stay with their link value; the
        // stable sort keeps equal rows as they came.
        for (int k = 0; k < keys; ++k)
            if (first[size_t(k) + 1] - first[size_t(k)] > 1)
                std::stable_sort(placed.begin() + first[size_t(k)], placed.begin() + first[size_t(k) + 1], before);
    }
    // Rows that already stand in place are not moved at all.
    bool moved = false;
    for (size_t i = 0; !moved && i < placed.size(); ++i) moved = placed[i] != int(i);
    if (moved) m_rows.permute(placed);
    // Written last: after an early return the ranges do not belong to the rows in m_rows.
    for (int k = 0; k < keys; ++k) m_ranges[size_t(k)] = {first[size_t(k)], first[size_t(k) + 1]};
    return Read::Done;
}

bool DetailBatch::find(const QVariantList& linkValues, std::pair<int, int>& range)
{
    if (int(linkValues.size()) != m_linkCount) return false;
    const Cell* c = probe(linkValues);
    std::vector<int> at(static_cast<size_t>(m_linkCount));
    for (int i = 0; i < m_linkCount; ++i) at[size_t(i)] = i;
    const int k = keyOf(m_probe, c, at);
    if (k < 0) return false;
    range = m_ranges[size_t(k)];
    return true;
}

void DetailBatch::copyRow(int r, RowStore& to, Cell* out) const
{
    const Cell* in = m_rows.row(r);
    // A cell is copied together with the store it belongs to, so both stores take part.
    for (int i = 0; i < m_rows.stride(); ++i) to.setFrom(m_rows, in[i], out[i]);
}

} // namespace kh::db::detail
