#pragma once
// A dataset over an SQL statement with named parameters (":NAME").
// With RequestLive on, a query over one table can be edited like a table.
// "EXECUTE PROCEDURE name(args)" runs a registered procedure and shows its
// result rows.

#include "core/db/DataSet.h"
#include "core/db/Param.h"

namespace kh::db {

namespace detail { class Cursor; class RowWriter; }

class Query : public DataSet
{
public:
    explicit Query(Connection& conn, const QString& sql = {});
    ~Query() override;

    const QString& SQL() const { return m_sql; }
    void setSQL(const QString& sql);   // closes the query; parameters keep their values by name
    void setSQL(const QStringList& lines) { setSQL(lines.join(QLatin1Char('\n'))); }

    Param& ParamByName(const QString& name) { return m_params.byName(name); }
    ParamList& Params() { return m_params; }
    void setParam(const QString& name, const QVariant& value) { m_params.byName(name).setValue(value); }

    void setRequestLive(bool on) { m_live = on; }
    bool requestLive() const { return m_live; }

    // How the statement is planned when it runs again (see Planning).
    void setPlanning(Planning planning) { m_planning = planning; }
    Planning planning() const { return m_planning; }

    // Runs a statement that returns no rows; returns the rows affected.
    qint64 ExecSQL();
    qint64 RowsAffected() const { return m_rowsAffected; }

protected:
    void openSource(std::vector<SourceColumn>& columns) override;
    bool fetchSourceRow(QVariant* values, RowKey& key) override;
    bool fetchSourceRowInto(detail::RowStore& store, detail::Cell* row) override;
    void closeSource() override;
    bool sourceEditable() const override { return !m_updateTable.isEmpty(); }
    void writeInsert(std::vector<QVariant>& values, const std::vector<bool>& assigned, RowKey& key) override;
    void writeUpdate(std::vector<QVariant>& values, const std::vector<bool>& changed, RowKey& key) override;
    void writeDelete(const RowKey& key) override;
    bool rereadRow(std::vector<QVariant>& values, RowKey& key) override;
    QString rowLockKey(const QVariant* values, const RowKey& key) const override;
    QString lockTable() const override { return m_updateTable; }

private:
    QVariantMap boundParams() const;
    QString m_sql;
    ParamList m_params;
    bool m_live = false;
    Planning m_planning = Planning::Reused;
    QString m_updateTable;
    QStringList m_columnNames;
    std::unique_ptr<detail::Cursor> m_cursor;
    int m_keyColumns = 0;
    // A live query on PostgreSQL whose rows are found again by a unique key in
    // its select list (RowWriter::selectedKey) reads them without ctid and
    // xmin: those make the server build every output row.
    bool m_rowsByKey = false;
    QStringList m_readKey;
    bool m_identityNeeded = false;   // the key was not found among the columns after all
    qint64 m_rowsAffected = 0;
    bool m_isProc = false;
    std::vector<bool> m_autoInc;
    std::vector<QVariant> m_raw;
    std::unique_ptr<detail::RowWriter> m_writer;
    qint64 m_rowSeq = 0;
};

} // namespace kh::db
