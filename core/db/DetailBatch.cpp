#include "core/db/DetailBatch.h"

#include "core/db/Backend.h"
#include "core/db/Connection.h"

namespace kh::db::detail {

size_t DetailBatch::hashKey(const RowStore& s, const Cell* c) const
{
    size_t h = 0;
    for (int i = 0; i < m_linkCount; ++i) h = h * 1000003u ^ RowStore::hashValue(s, c[i]);
    return h;
}

// The key row whose cells equal the cells of c at the positions given; -1 when none.
int DetailBatch::keyOf(const RowStore& s, const Cell* c, const std::vector<int>& at) const
{
    size_t h = 0;
    for (int i = 0; i < m_linkCount; ++i) h = h * 1000003u ^ RowStore::hashValue(s, c[at[size_t(i)]]);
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
    m_ranges.emplace_back(0, 0);
    return true;
}

DetailBatch::Read DetailBatch::readRows(Cursor& rows, const std::vector<int>& linkCells, int maxRows)
{
    if (int(linkCells.size()) != m_linkCount) return Read::Unmatched;
    m_rows.reset(int(rows.columns().size()));
    std::vector<bool> seen(size_t(m_keys.rows()), false);
    int current = -1;
    while (rows.fetchInto(m_rows, m_rows.appendRow())) {
        const int r = m_rows.rows() - 1;
        if (r >= maxRows) return Read::TooMany;
        const int k = keyOf(m_rows, m_rows.row(r), linkCells);
        if (k < 0) return Read::Unmatched;
        if (k != current) {
            // the rows of a link value come together, or the batch cannot say which are its rows
            if (seen[size_t(k)]) return Read::Unmatched;
            seen[size_t(k)] = true;
            m_ranges[size_t(k)] = {r, r};
            current = k;
        }
        m_ranges[size_t(k)].second = r + 1;
    }
    m_rows.popRow();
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
    for (int i = 0; i < m_rows.stride(); ++i) {
        const Cell& c = in[i];
        switch (c.kind()) {
        case Cell::Text: to.setText(out[i], RowStore::bytes(c), qsizetype(c.len())); break;
        case Cell::Bytes: to.setBytes(out[i], RowStore::bytes(c), qsizetype(c.len())); break;
        case Cell::Other: to.set(out[i], m_rows.value(c)); break;
        default: out[i] = c; break;
        }
    }
}

} // namespace kh::db::detail
