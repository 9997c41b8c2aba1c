/*
 * Keeps a table's rows in m_held, each row an id cell followed by one cell per field in the order
 * of m_defs. Opening fills m_held from m_statementRows or m_initial, whichever m_fromStatement
 * picks, and the fetch methods then walk it with m_pos. Posted inserts, updates and deletes change
 * m_held directly and leave both sources alone, so closing and opening again brings back the
 * starting rows. Ids come from m_nextId, which only grows, and new rows go to the end; rowOf
 * relies on that order.
 */
#include "core/db/MemTable.h"

#include "core/db/Backend.h"

#include <algorithm>

namespace kh::db {

using detail::Cell;
using detail::RowStore;

namespace {

// A cell as convertToFieldType turns its value into the field's type: the
// kinds that already are the type's stay as they are, whole numbers of a
// float field become floats, anything else goes through the conversion.
void toFieldType(RowStore& s, Cell& c, FieldType t)
{
    // Null stays null whatever the field's type, so the conversion never sees it.
    const Cell::Kind k = c.kind();
    if (k == Cell::Null) return;
    switch (t) {
    case FieldType::Unknown: return;
    case FieldType::String:
    case FieldType::Memo:
        if (k == Cell::Text) return;
        break;
    case FieldType::Integer:
        if (k == Cell::Int) return;
        break;
    case FieldType::Float:
        if (k == Cell::Float) return;
        if (k == Cell::Int) {
            RowStore::setFloat(c, double(c.i));
            return;
        }
        break;
    case FieldType::Currency:
        if (k == Cell::Money) return;
        break;
    case FieldType::Boolean:
        if (k == Cell::Bool) return;
        break;
    case FieldType::Date:
        if (k == Cell::Date) return;
        break;
    default: break;
    }
    // Types without a case of their own also end here, as does a whole number meant for a currency
    // field.
    s.set(c, convertToFieldType(s.value(c), t));
}

} // namespace

MemTable::MemTable() : DataSet(nullptr) {}

MemTable::~MemTable()
{
    // An exception must not leave a destructor. Closing here, not in the base class, still reaches
    // this class's overrides.
    try { Close(); } catch (...) {}
}

void MemTable::addField(const QString& name, FieldType type, int size, int decimals)
{
    // The width of a held row and the fetch loops follow m_defs, so the fields may not change
    // under an open table.
    if (Active()) Close();
    SourceColumn c;
    c.name = name;
    c.type = type;
    c.size = size;
    c.decimals = decimals;
    m_defs.push_back(c);
}

void MemTable::clearFields()
{
    if (Active()) Close();
    m_defs.clear();
}

void MemTable::setInitialRows(std::vector<QVariantList> rows)
{
    // An open table goes on showing m_held; these rows appear at the next real open.
    m_initial = std::move(rows);
    m_fromStatement = false;
    m_statementRows.reset(0);
}

void MemTable::openWith(Rows&& rows)
{
    // Must come before Open: openSource keeps the old held rows while the table is active.
    Close();
    m_initial.clear();
    m_fromStatement = false;
    // Owned locally, the cursor is destroyed on every way out, also when a fetch or conversion
    // throws.
    const std::unique_ptr<detail::Cursor> cursor = std::move(rows.m_cursor);
    rows = Rows();
    m_statementRows.reset(0);
    if (!cursor) {
        m_fromStatement = true;
        Open();
        return;
    }
    const int columns = int(cursor->columns().size());
    const int fields = int(m_defs.size());
    // a cell for every column the cursor writes, of which the fields' are kept
    m_statementRows.reset(std::max(columns, fields));
    try {
        for (;;) {
            // The fetch needs a row to write into, so one is added first and taken off again when
            // no data came.
            Cell* row = m_statementRows.appendRow();
            if (!cursor->fetchInto(m_statementRows, row)) {
                m_statementRows.popRow();
                break;
            }
            // With 2 columns and 4 fields, cells 2 and 3 are set null; with 5 columns and 3 fields
            // this loop does nothing and the last two cells stay unconverted.
            for (int i = columns; i < fields; ++i) RowStore::setNull(row[i]);
            for (int i = 0; i < fields; ++i) toFieldType(m_statementRows, row[i], m_defs[size_t(i)].type);
        }
    } catch (...) {
        // A half-read result is dropped whole; m_initial is already empty, so a later open shows
        // no rows.
        m_statementRows.reset(0);
        throw;
    }
    m_fromStatement = true;
    Open();
}

void MemTable::openSource(std::vector<SourceColumn>& columns)
{
    columns = m_defs;
    m_pos = 0;
    if (Active()) return;   // rows read again: the held rows stay
    const int fields = int(m_defs.size());
    m_held.reset(1 + fields);
    if (m_fromStatement) {
        for (int r = 0; r < m_statementRows.rows(); ++r) {
            const Cell* in = m_statementRows.row(r);
            Cell* out = m_held.appendRow();
            // The counter is not set back on reopening: three rows with ids 1 to 3 get 4 to 6 the
            // next time.
            RowStore::setInt(out[0], m_nextId++);
            for (int i = 0; i < fields; ++i) m_held.setFrom(m_statementRows, in[i], out[1 + i]);
        }
        return;
    }
    for (const QVariantList& r : m_initial) {
        Cell* out = m_held.appendRow();
        RowStore::setInt(out[0], m_nextId++);
        // For a list shorter than the fields, value(i) gives an invalid QVariant instead of
        // reading past the end.
        for (int i = 0; i < fields; ++i) m_held.set(out[1 + i], convertToFieldType(r.value(i), m_defs[size_t(i)].type));
    }
}

bool MemTable::fetchSourceRow(QVariant* values, RowKey& key)
{
    if (m_pos >= m_held.rows()) return false;
    const Cell* r = m_held.row(m_pos++);
    key.id = r[0].i;
    for (size_t i = 0; i < m_defs.size(); ++i) values[i] = m_held.value(r[1 + i]);
    return true;
}

// As fetchSourceRow, straight into the row's cells.
bool MemTable::fetchSourceRowInto(RowStore& store, Cell* row)
{
    if (m_pos >= m_held.rows()) return false;
    const Cell* r = m_held.row(m_pos++);
    // The target may have more key cells than the single id held here, so fields start at
    // row[keys] there but at r[1] here.
    const int keys = rowKeyCells();
    RowStore::setInt(row[0], r[0].i);
    if (keys > 1) RowStore::setNull(row[1]);
    Cell* cells = row + keys;
    for (size_t i = 0; i < m_defs.size(); ++i) store.setFrom(m_held, r[1 + i], cells[i]);
    return true;
}

// Binary search for the first id not below the wanted one. With ids 1, 2, 4, 7, looking for 4 ends
// at place 2; looking for 5 ends at place 3, whose id 7 differs, so the result is -1.
int MemTable::rowOf(const RowKey& key) const
{
    const qint64 id = key.id.toLongLong();
    int lo = 0, hi = m_held.rows();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (m_held.row(mid)[0].i < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < m_held.rows() && m_held.row(lo)[0].i == id ? lo : -1;
}

void MemTable::setValues(Cell* row, const std::vector<QVariant>& values)
{
    for (size_t i = 0; i < m_defs.size(); ++i) {
        if (i < values.size())
            m_held.set(row[1 + i], values[i]);
        else
            RowStore::setNull(row[1 + i]);
    }
}

void MemTable::writeInsert(std::vector<QVariant>& values, const std::vector<bool>&, RowKey& key)
{
    // The caller learns the new id through key, the same number that goes into the row's first
    // cell.
    key.id = m_nextId;
    Cell* row = m_held.appendRow();
    RowStore::setInt(row[0], m_nextId++);
    setValues(row, values);
}

void MemTable::writeUpdate(std::vector<QVariant>& values, const std::vector<bool>&, RowKey& key)
{
    // An unknown id changes nothing and raises no error; a known row keeps its id and place.
    const int r = rowOf(key);
    if (r >= 0) setValues(m_held.row(r), values);
}

void MemTable::writeDelete(const RowKey& key)
{
    const int r = rowOf(key);
    if (r >= 0) m_held.removeRow(r);
}

} // namespace kh::db
