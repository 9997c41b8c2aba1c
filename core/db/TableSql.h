#pragma once
// Inside the layer: the statements that read and write single rows of a
// table by their row identity (rowid on SQLite; ctid plus xmin on
// PostgreSQL, so that a row changed since it was read is not hit). Tables
// with a unique key of NOT NULL columns are scanned without the identity: a
// row gets it when it is read again by its key to be edited or deleted.

#include "core/db/Connection.h"
#include "core/db/DataSet.h"

#include <QHash>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace kh::db::detail {

class RowWriter
{
public:
    RowWriter(Connection& conn, const QString& table, const QStringList& columns, const std::vector<FieldType>& types);

    // "rowid" / "ctid, xmin" with a table qualifier when given
    QString keySelect(const QString& qualifier = {}) const;
    int keyColumns() const;
    // Reads key and values from a cursor row laid out as keySelect() + columns.
    static void split(const std::vector<QVariant>& raw, int keyCols, QVariant* values, size_t n, RowKey& key);

    // columns: the dataset's data fields; writable[i] false for fields not in the table.
    void insert(std::vector<QVariant>& values, const std::vector<bool>& assigned, const std::vector<bool>& autoInc, RowKey& key);
    void update(std::vector<QVariant>& values, const std::vector<bool>& changed, RowKey& key);
    void remove(const RowKey& key);
    bool reread(std::vector<QVariant>& values, RowKey& key);
    // reread for several rows in one statement, by a unique key of one
    // column: found[i] says whether row i is still there. False, reading
    // nothing, for a key of more columns (or none) or a row whose key is NULL.
    bool rereadMany(std::vector<std::vector<QVariant>>& rows, std::vector<RowKey>& keys, std::vector<bool>& found);

    std::vector<bool> writable;
    // Columns of a unique index: on PostgreSQL any (a row version, ctid,
    // changes with every update; with a unique key the current version is
    // found again and other users lock the same record), on SQLite only one of
    // NOT NULL columns (its rowid stays, so it needs a key only to read rows
    // without it).
    std::vector<int> uniqueColumns;
    void findUniqueKey();
    // The unique key has only NOT NULL columns: every row is found by its
    // values, so a scan needs no row identity (reread brings identity and
    // version when a row goes into edit or is deleted).
    bool rowsFoundByKey() const { return m_keyNotNull && !uniqueColumns.empty(); }
    QString lockKey(const QVariant* values, const RowKey& key) const;
    // PostgreSQL: the unique key findUniqueKey will take when a select list
    // over table (qualifier: its alias or name) holds all its columns as plain
    // columns ("*" holds them all), provided its rows can be found by it: its
    // columns are NOT NULL, or no row has a NULL in them now. Then the rows
    // are read without ctid and xmin. Empty otherwise, and always on SQLite,
    // where the rowid costs nothing to read.
    static QStringList selectedKey(Connection& conn, const QString& table, const QString& selectList, const QString& qualifier);
    // Whether uniqueColumns are these columns.
    bool keyIs(const QStringList& columns) const;

private:
    QString whereKey() const;
    QVariantList keyParams(const RowKey& key) const;
    QString returning() const;
    void readBack(Cursor& c, std::vector<QVariant>& values, RowKey& key);
    // SQLite without triggers: a column given or changed with a value of a
    // kind it stores as it is comes back as written, one left out of an
    // insert without a default as NULL; only the others (and those the engine
    // fills: defaults, the rowid alias) are read back.
    bool partialReadBack() const { return !m_pg && !m_hasTriggers; }
    bool storedAsWritten(int column) const;
    // Of the columns marked '+' in given (or those not marked, unmarked):
    // the ones that must be read back after the write.
    std::vector<int> readBackColumns(const QByteArray& marks, bool markedOnly) const;
    QString returningOf(const std::vector<int>& columns) const;
    void readBackOf(Cursor& c, const std::vector<int>& columns, std::vector<QVariant>& values, RowKey& key);
    QHash<QByteArray, std::vector<int>> m_insertReadBack;   // by the columns given, with m_insertSql

    // Whether an update can leave the stored row other than written: then
    // it reads the row back (triggers; on SQLite an update of the rowid
    // alias, and values whose stored text form may not come back alike).
    // When not, storedTimes holds what the date-time and time columns
    // written come back as (column, value).
    bool updateNeedsReadBack(const std::vector<bool>& changed, const std::vector<QVariant>& values,
                             std::vector<std::pair<size_t, QVariant>>& storedTimes) const;
    // SQLite without triggers: what a date-time or time column gives back
    // for the value written (its text form read as the column is read);
    // empty for any other column or value.
    std::optional<QVariant> storedTimeValue(int column, const QVariant& value) const;
    const QString& rereadSql(bool byKey);

    QHash<QByteArray, QString> m_insertSql;   // by the columns given ('+')
    QHash<QByteArray, QString> m_updateSql;   // by the columns changed ('+'), and whether read back
    QString m_rereadSql[2];                   // by identity, by unique key
    bool m_hasTriggers = true;                // until findUniqueKey has looked
    int m_rowidAlias = -1;                    // SQLite: the INTEGER PRIMARY KEY column
    // SQLite: per column whether an insert without it may store other than
    // NULL (a DEFAULT clause); all until findUniqueKey has looked.
    std::vector<bool> m_defaulted;
    // An insert leaving the column out: it comes back from the engine (a
    // default, the rowid alias) rather than stored as NULL.
    bool filledByEngine(int column) const { return column == m_rowidAlias || m_defaulted[size_t(column)]; }
    Connection& m_conn;
    QString m_table;
    QStringList m_columns;
    std::vector<FieldType> m_types;
    bool m_pg;
    bool m_keyNotNull = false;
};

} // namespace kh::db::detail
