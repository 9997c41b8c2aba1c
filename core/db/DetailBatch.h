#pragma once
// Inside the layer: the rows of a detail table for a window of link values
// (the master's rows from its current one on), read in one go, so that
// walking the master serves each of its rows' details from memory instead of
// a statement per row, for a table only browsed: the rows hold while they
// are young and their connection wrote nothing since.

#include "core/db/DbTypes.h"
#include "core/db/RowStore.h"

#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <unordered_map>
#include <utility>
#include <vector>


namespace kh::db::detail {

class Cursor;

class DetailBatch
{
public:
    // What the batch was read for (statement text and values).
    QString signature;
    QVariantList signatureParams;
    // The connection's write count and the time, both from before the read.
    qint64 writes = 0;
    QElapsedTimer age;

    // Takes the link values the rows are read for (each as many values as
    // the link has fields; one given twice counts once). False, and the key
    // not taken, when it has a null value (such a master row has no rows).
    bool addKey(const QVariantList& linkValues);
    int keyCount() const { return m_keys.rows(); }
    QVariant keyValue(int key, int field) const { return m_keys.value(key, field); }
    void setLinkCount(int fields);

    // A cell the rows of one link value are put in order by: numbers, money,
    // truth values, dates and times, compared as the server orders them
    // (a null after every value, NaN after every number; descending the
    // other way round).
    struct OrderCell
    {
        int cell = 0;
        bool descending = false;
    };
    enum class Read { Done, TooMany, Unmatched };
    // Reads the detail rows (stride cells each, their link values in the
    // cells at linkCells, in any order) and puts those of each link value
    // together, in the order the link values were taken; within a link value
    // by the cells of order, rows equal in them (all rows when order is
    // empty) as they came. TooMany when they are more than maxRows;
    // Unmatched when a row carries no link value taken or a cell of order
    // holds a value of another kind. Unless Done the batch cannot tell a
    // master row's details and must not be used.
    Read readRows(Cursor& rows, const std::vector<int>& linkCells, int maxRows, const std::vector<OrderCell>& order = {});
    // Whether a field of this type can be a cell of order.
    static bool orderable(FieldType type);
    // The rows [first, last) for the link values given; false when the batch
    // did not read them (an empty range when it did and there are none).
    bool find(const QVariantList& linkValues, std::pair<int, int>& range);

    const RowStore& rows() const { return m_rows; }
    // Copies row r into a row of another store of the same stride.
    void copyRow(int r, RowStore& to, Cell* out) const;

private:
    size_t hashKey(const RowStore& s, const Cell* c) const;
    int keyOf(const RowStore& s, const Cell* c, const std::vector<int>& at) const;
    // The probe row holding linkValues as read values compare.
    const Cell* probe(const QVariantList& linkValues);
    int m_linkCount = 0;
    RowStore m_keys;
    RowStore m_rows;
    RowStore m_probe;
    std::vector<std::pair<int, int>> m_ranges;   // per key row
    std::unordered_multimap<size_t, int> m_index;
};

} // namespace kh::db::detail
