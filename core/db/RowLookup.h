#pragma once
// Inside the layer: where the rows of a dataset hold one exact value of one
// field, so that a locate on that field need not compare every row. Built
// from the rows in their order and only ever extended by rows behind the
// last one taken; whoever changes, removes or moves a row drops it.

#include "core/db/RowStore.h"

#include <QHash>
#include <QString>

#include <vector>

namespace kh::db::detail {

class RowLookup
{
public:
    // How the field's values are compared: as their text form, or as whole
    // numbers (a row whose cell holds another kind is kept apart and
    // compared as the scan compares it).
    enum class Compare { Text, Integer };

    RowLookup(int cell, Compare compare) : m_cell(cell), m_compare(compare) {}

    int cell() const { return m_cell; }
    Compare compare() const { return m_compare; }
    // Rows 0 .. rows() - 1 are taken.
    int rows() const { return m_rows; }
    // Takes the next row (row number rows()).
    void add(const RowStore& store, const Cell* row);
    // What the lookup files a cell under (null for a NULL): a row whose
    // cell keeps it, type and value, stays where the lookup has it.
    QVariant keyOf(const RowStore& store, const Cell& cell) const;

    // The first row taken that holds the value; -1 when none.
    int first(const QString& text) const { return m_texts.value(text, -1); }
    int first(qint64 number) const { return m_numbers.value(number, -1); }
    // Rows of an integer field whose cell is neither a whole number nor
    // NULL, in their order.
    const std::vector<int>& otherRows() const { return m_otherRows; }

private:
    int m_cell;
    Compare m_compare;
    int m_rows = 0;
    QHash<QString, int> m_texts;
    QHash<qint64, int> m_numbers;
    std::vector<int> m_otherRows;
};

} // namespace kh::db::detail
