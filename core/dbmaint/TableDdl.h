#pragma once
// Statements built from one table description of the structure file: the
// CREATE TABLE statement, the CREATE INDEX script and the ADD/ALTER column
// statement of the field update. The layout of the texts is the same on every
// engine; the column types come from the engine's own type writer, so one
// description gives each engine its own DDL.

#include "core/dbmaint/FieldDefinition.h"
#include "core/dbmaint/StructureFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace kh {

// One column as a statement needs it: the type name after the creation
// aliases (STRING -> CHAR, CURRENCY -> MONEY, DATETIME -> TIMESTAMP) and the
// length and decimals that the type takes in the statement (empty: none).
struct ColumnSpec
{
    QString type;
    QString size;
    QString decimals;
    QString defaultValue;
};

// Turns a column into the engine's column type text, e.g. "varchar(10)".
using ColumnTypeWriter = std::function<QString(const ColumnSpec&)>;

// Raised when a name from the structure file cannot be used as an SQL name.
class StructureNameError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Raised when a field line of the structure file cannot become a column:
// "<TABLE>.<FIELD>: <what is wrong>".
class StructureFieldError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What keeps a field definition from becoming a column, empty when nothing
// does: a type name outside the type table and its three aliases (exact case
// for creation, any case for the field update), a length or decimals that is
// no whole number from 0 to 10485760, a NUMERIC precision above 1000 or with
// more decimals than digits.
QString fieldDefinitionProblem(const FieldItems& items, bool exactCase);
// Checks every field line of a table; throws StructureFieldError for the first
// that fails.
void checkTableFields(const TableStructure& table, const QString& tableName);

// A table or column name that can stand unquoted in a statement.
bool isPlainSqlName(const QString& name);
QString checkedSqlName(const QString& name);
QString sqlStringLiteral(const QString& value);

// Creation reading of a field definition: aliases applied, the length or
// decimals clause chosen by the type name as written in the file (exact
// case); "0" and empty give no clause.
ColumnSpec creationColumn(const QString& definition);
// ADD/ALTER reading: CHAR, CICHAR and RAW take the length, DOUBLE the
// decimals, NUMERIC both (type names without regard to case); an absent
// length or decimals is "0".
ColumnSpec alterColumn(const FieldItems& items);

// "CREATE TABLE <name>" / "(" / one line per field, all but the last ending
// with "," / ")". Every field line is checked first (checkTableFields), so a
// table with an unusable line gets no statement at all.
QString createTableStatement(const TableStructure& table, const QString& sqlTableName, const ColumnTypeWriter& types);

// Index names are per table in the structure file but per database in the
// engines: the writer gives the engine's name of an index of a table.
using IndexNameWriter = std::function<QString(const QString& table, const QString& index)>;
// One statement per index entry in file order; PRIMARY is a unique index.
QStringList createIndexStatements(const TableStructure& table, const QString& sqlTableName,
                                  const IndexNameWriter& indexNames);

// The column type part of an ADD or ALTER statement, with its default clause.
QString columnDefinition(const QString& fieldName, const ColumnSpec& column, const ColumnTypeWriter& types);

} // namespace kh
