#pragma once
// A dataset held in memory only (the data modules' memory tables). Its fields
// are declared before Open; its rows are gone when it closes.

#include "core/db/DataSet.h"
#include "core/db/RowStore.h"

#include <QVariantMap>

namespace kh::db {

class MemTable : public DataSet
{
public:
    MemTable();
    ~MemTable() override;

    void addField(const QString& name, FieldType type, int size = 0, int decimals = 0);
    void clearFields();
    // Rows to show when the table opens (e.g. a procedure's result set).
    void setInitialRows(std::vector<QVariantList> rows);
    // Opens the table (closing it first) with the rows of a statement that
    // are not read yet (Connection::select before its first next()): each
    // row's columns, in order, are the fields' values, converted to the
    // fields' types as setInitialRows converts (columns beyond the fields are
    // left out, fields beyond the columns are null). The rows are read to the
    // end here, straight into cells; they are the rows the table shows
    // whenever it opens again.
    void openWith(Rows&& rows);

protected:
    void openSource(std::vector<SourceColumn>& columns) override;
    bool fetchSourceRow(QVariant* values, RowKey& key) override;
    bool fetchSourceRowInto(detail::RowStore& store, detail::Cell* row) override;
    void closeSource() override {}   // a re-read closes the source too: the held rows stay
    bool sourceEditable() const override { return true; }
    void writeInsert(std::vector<QVariant>& values, const std::vector<bool>&, RowKey& key) override;
    void writeUpdate(std::vector<QVariant>& values, const std::vector<bool>&, RowKey& key) override;
    void writeDelete(const RowKey& key) override;
    bool rereadRow(std::vector<QVariant>&, RowKey&) override { return true; }

private:
    // The place of the row with this id in m_held, -1 when there is none.
    int rowOf(const RowKey& key) const;
    void setValues(detail::Cell* row, const std::vector<QVariant>& values);

    std::vector<SourceColumn> m_defs;
    // The rows shown on open: given as values, or read from a statement into
    // cells of the fields' types (m_fromStatement), one cell per column.
    std::vector<QVariantList> m_initial;
    detail::RowStore m_statementRows;
    bool m_fromStatement = false;
    // The rows while open, each its id then its fields' cells, in ascending
    // order of id: what the table reads again when it re-reads its rows (a
    // filter switched), so posted changes stay.
    detail::RowStore m_held;
    int m_pos = 0;
    qint64 m_nextId = 1;
};

} // namespace kh::db
