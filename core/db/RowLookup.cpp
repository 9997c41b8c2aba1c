#include "core/db/RowLookup.h"

#include "core/db/Field.h"

namespace kh::db::detail {

namespace {
// What a locate compares a text field's cell with: its text form.
QString textOf(const RowStore& store, const Cell& c)
{
    return c.kind() == Cell::Text ? RowStore::text(c) : displayString(store.value(c));
}
} // namespace

void RowLookup::add(const RowStore& store, const Cell* row)
{
    const int r = m_rows++;
    const Cell& c = row[m_cell];
    if (c.kind() == Cell::Null) return;   // never equal to a value
    if (m_compare == Compare::Text) {
        const QString text = textOf(store, c);
        if (!m_texts.contains(text)) m_texts.insert(text, r);   // the first row holding it wins
        return;
    }
    if (c.kind() != Cell::Int) {
        m_otherRows.push_back(r);
        return;
    }
    const qint64 n = c.i;   // by value: a cell's members are packed, not aligned
    if (!m_numbers.contains(n)) m_numbers.insert(n, r);
}

QVariant RowLookup::keyOf(const RowStore& store, const Cell& c) const
{
    if (c.kind() == Cell::Null) return {};
    if (m_compare == Compare::Text) return textOf(store, c);
    return store.value(c);
}

} // namespace kh::db::detail
