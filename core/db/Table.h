#pragma once
// A dataset over one table: its rows in index order, optionally limited to a
// range, a condition or the rows of a master record.

#include "core/db/DataSet.h"

namespace kh::db {

namespace detail { class Cursor; class DetailBatch; class RowWriter; }

class Table : public DataSet
{
public:
    explicit Table(Connection& conn, const QString& tableName = {});
    ~Table() override;

    const QString& tableName() const { return m_table; }
    void setTableName(const QString& name);

    // Order by fields ("AD_NR;AD_JAHR"); empty: the table's physical order.
    void setIndexFieldNames(const QString& fields);
    const QString& indexFieldNames() const { return m_indexFields; }
    // Order by a named index of the table (its columns from the catalogue,
    // each ascending or descending as the index has it).
    void setIndexName(const QString& indexName);
    const QString& indexName() const { return m_indexName; }

    // Opening exclusively fails with ErrorCode::RecordLocked while any other
    // connection has the table open; while open, nobody else can open it.
    void setExclusive(bool on);
    bool exclusive() const { return m_exclusive; }

    // Rows whose index fields lie between start and end (inclusive, compared as
    // a row of values in the index's order, so a shorter list limits the
    // leading fields only; on a descending column start is the larger value).
    void setRange(const QVariantList& start, const QVariantList& end);
    void cancelRange();
    // A condition written by the program (never from user input); values bound.
    void setFilterCondition(const QString& sqlCondition, const QVariantList& params = {});

    // A table that is only browsed (a statistics window refreshed by a
    // button): followed as a detail, its rows read for every master row at
    // once serve the master's moves for up to maxAgeMs without asking the
    // server whether anything changed, while this connection writes nothing
    // and opens no transaction. Another user's change shows at the first
    // move after that time (on SQLite, where details are read at every move
    // as they cost no round trip, at once); this connection's own at the
    // next move.
    void setBrowseOnly(bool on, int maxAgeMs = 1000);
    bool browseOnly() const { return m_browseOnly; }

    // Deletes every row (needs the table exclusively or no other user).
    void EmptyTable();

protected:
    void openSource(std::vector<SourceColumn>& columns) override;
    bool fetchSourceRow(QVariant* values, RowKey& key) override;
    bool fetchSourceRowInto(detail::RowStore& store, detail::Cell* row) override;
    void closeSource() override;
    void closeCursor() override;
    bool sourceEditable() const override { return true; }
    void writeInsert(std::vector<QVariant>& values, const std::vector<bool>& assigned, RowKey& key) override;
    void writeUpdate(std::vector<QVariant>& values, const std::vector<bool>& changed, RowKey& key) override;
    void writeDelete(const RowKey& key) override;
    bool rereadRow(std::vector<QVariant>& values, RowKey& key) override;
    void rereadRows(std::vector<std::vector<QVariant>>& rows, std::vector<RowKey>& keys, std::vector<bool>& found) override;
    QString rowLockKey(const QVariant* values, const RowKey& key) const override;
    QString lockTable() const override { return m_table; }

private:
    // columns: the select list; empty: identity and every column.
    QString selectSql(QVariantList& params, const QString& columns = {}) const;
    // The conditions of the rows shown; without the link, all but the link
    // to the master's current row.
    QStringList whereTerms(QVariantList& params, bool withLink = true) const;
    QStringList orderBySql() const;
    // Serves the rows for the master's current row from the details read for
    // a window of the master's rows (reading the window from the current row
    // on when nothing served holds any more); false when they are read as usual.
    bool openFromBatch();
    // The link values of the window read from master row `from` on (or, going
    // backwards, down from it), added to the batch: at most `count`.
    void windowKeys(const Table& master, int from, bool backwards, int count, detail::DetailBatch& batch) const;
    std::unique_ptr<detail::DetailBatch> m_batch;
    struct BatchStatement;
    std::unique_ptr<BatchStatement> m_batchStatement;
    QString m_batchRefused;          // the statement a batch could not be made of
    int m_batchRow = 0, m_batchEnd = 0;
    int m_batchMoves = 0;            // moves served by the batch
    int m_singleReads = 0;           // moves still read one at a time
    int m_window = 0;                // master rows a window asks for; 0: not yet known
    int m_windowFrom = -1;           // the master row the window was read from
    quint64 m_windowRevision = 0;    // and the master's rows then
    bool m_serving = false;
    bool m_servedFromBatch = false;  // the rows of the last open came from the batch
    bool m_browseOnly = false;
    int m_browseMaxAgeMs = 1000;
    bool reorderFetchedRows();
    // An order's identities as read before, with the database's change mark
    // from just before that read (see reorderFetchedRows).
    struct KnownOrder;
    std::vector<std::unique_ptr<KnownOrder>> m_knownOrders;
    void reloadRowsFirst();
    std::vector<FieldType> m_types;
    std::vector<bool> m_autoInc;
    std::vector<QVariant> m_raw;
    std::unique_ptr<detail::RowWriter> m_writer;
    // The order's columns; descending, when given, gets per column whether it runs downwards.
    QStringList orderFields(QList<bool>* descending = nullptr) const;
    QStringList m_columnNames;
    // "SELECT <identity>, <columns> FROM <table>" as last made, and what of
    mutable QString m_selectHead;
    mutable QStringList m_selectHeadColumns;
    mutable int m_selectHeadKeys = -1;
    QStringList m_sourceNames;       // the columns as the catalogue names them
    bool m_sourceKept = false;       // open: the columns and writer hold for the next read
    QString m_table;
    QString m_indexFields;
    QString m_indexName;
    bool m_exclusive = false;
    bool m_tableLocked = false;
    QVariantList m_rangeStart, m_rangeEnd;
    QString m_condition;
    QVariantList m_conditionParams;
    std::unique_ptr<detail::Cursor> m_cursor;
    int m_keyColumns = 0;
    // The last read that found no row: its statement, parameters and (from
    // the second such read on) the table's stamp from just before it. The
    // same statement while the stamp stands finds no row again (SQLite).
    struct EmptyRead;
    std::unique_ptr<EmptyRead> m_emptyRead;
    std::unique_ptr<EmptyRead> m_readUnderWay;   // the cursor's read, until it ends
    bool m_readFoundRow = false;
    bool knownEmpty(const QString& sql, const QVariantList& params);
    void readEnded();
};

} // namespace kh::db
