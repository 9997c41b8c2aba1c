#pragma once
// What the database holds: tables, their columns with the structure file's
// type codes, indexes, and which tables other programs have open.

#include "core/db/DbTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kh::db {

class Connection;

struct ColumnInfo
{
    QString name;
    QString typeName;     // one of the twenty structure-file type names; empty when unknown
    int typeCode = -1;    // its code (TypeMap), -1 when unknown
    int length = 0;       // CHAR/CICHAR/RAW length, NUMERIC precision; 0 otherwise
    int decimals = 0;     // NUMERIC scale; 0 otherwise
    QString defaultValue; // the default as a plain value (quotes removed); empty when none
    FieldType fieldType = FieldType::Unknown;
    bool autoIncrement = false;
    // SQLite: declared the way older releases did (MEMO, DATE, RAW(n) ...),
    // with an affinity that turns texts into numbers. The field update
    // rebuilds such a table with the present declarations.
    bool outdatedDeclaration = false;
};

struct IndexInfo
{
    QString name;          // name as the program knows it ("PRIMARY", "IND_AP_ADRNR")
    QString physicalName;  // name in the engine's catalogue
    QStringList columns;   // empty for an expression index
    QList<bool> descending;  // per column: ordered descending ("DATUM DESC")
    QString expression;    // the column list or expression as created
    bool unique = false;
};

// What decides how single rows of a table are written and found again.
struct TableKeyInfo
{
    struct UniqueIndex
    {
        QStringList columns;   // key columns in index order
        bool notNull = false;  // every key column is NOT NULL
    };
    // SQLite: the table has triggers (main or temporary schema) or generated
    // columns; PostgreSQL: not looked at (always false).
    bool hasTriggers = false;
    // SQLite: the primary key's one INTEGER column (the rowid alias); empty
    // when the key has none or more than one column.
    QString integerPrimaryKey;
    // SQLite: the columns with a DEFAULT clause (an insert without them may
    // store something other than NULL); PostgreSQL: not looked at (empty).
    QStringList defaultedColumns;
    // Unique indexes over plain columns that hold for the whole table at every
    // moment (no partial, deferred or unfinished ones), the primary key first.
    std::vector<UniqueIndex> uniqueIndexes;
};

class Catalogue
{
public:
    explicit Catalogue(Connection& conn) : m_conn(conn) {}

    // User tables (not views, not the layer's own tables), in name order.
    QStringList tables();
    QStringList views();
    bool tableExists(const QString& table);
    // Column names in table order.
    QStringList fieldNames(const QString& table);
    std::vector<ColumnInfo> columns(const QString& table);
    std::optional<ColumnInfo> column(const QString& table, const QString& column);
    std::vector<IndexInfo> indexes(const QString& table);
    TableKeyInfo keyInfo(const QString& table);
    // Tables that another connection has open as a table dataset.
    QStringList tablesOpenByOthers();

private:
    Connection& m_conn;
};

} // namespace kh::db
