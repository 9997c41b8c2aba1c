#pragma once
// A dataset held in memory only (the data modules' memory tables). Its fields
// are declared before Open; its rows are gone when it closes.

#include "core/db/DataSet.h"

namespace kh::db {

class MemTable : public DataSet
{
public:
    MemTable();
    ~MemTable() override;

    void addField(const QString& name, FieldType type, int size = 0, int decimals = 0);
    void clearFields();
    // Rows to show when the table opens (e.g. a procedure's result set).
    void setInitialRows(std::vector<QVariantList> rows) { m_initial = std::move(rows); }

protected:
    void openSource(std::vector<SourceColumn>& columns) override;
    bool fetchSourceRow(QVariant* values, RowKey& key) override;
    bool fetchSourceRowInto(detail::RowStore& store, detail::Cell* row) override;
    void closeSource() override {}
    bool sourceEditable() const override { return true; }
    void writeInsert(std::vector<QVariant>& values, const std::vector<bool>&, RowKey& key) override;
    void writeUpdate(std::vector<QVariant>& values, const std::vector<bool>&, RowKey& key) override;
    void writeDelete(const RowKey& key) override;
    bool rereadRow(std::vector<QVariant>&, RowKey&) override { return true; }

private:
    std::vector<SourceColumn> m_defs;
    std::vector<QVariantList> m_initial;
    // The rows while open, with their ids: what the table reads again when
    // it re-reads its rows (a filter switched), so posted changes stay.
    std::vector<std::pair<qint64, std::vector<QVariant>>> m_store;
    size_t m_pos = 0;
    qint64 m_nextId = 1;
};

} // namespace kh::db
