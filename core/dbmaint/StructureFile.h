#pragma once
// The table-structure file KISTENHOF.DBS: an INI file that describes every
// table of a tenant database. [DATENBANK] states the structure version,
// [TABELLEN] lists the tables, "[<TABLE>.FELDER]" holds one line per column in
// column order ("<TYPE>,<SIZE>,<DECIMALS>,<DEFAULT>") and "[<TABLE>.INDEX]" one
// line per index ("<NAME>=<expression>"). Key order is significant throughout,
// which is why the file goes through our own ordered INI reader.
//
// One reader and writer for every program: the table creation reads it, the
// structure tool writes it.

#include "core/base/IniFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kh {

inline constexpr const char* kStructureFileName = "KISTENHOF.DBS";

// [DATENBANK] with the values used when a key is missing. The password key of
// old files is never read into memory nor written: the database credentials
// come from the tenant register.
struct StructureDatabaseInfo
{
    QString name = QStringLiteral("KISTENHOF.ADD");
    QString user = QStringLiteral("ADMIN");
    QString majorVersion = QStringLiteral("1"); // MAV, as written
    QString minorVersion = QStringLiteral("1"); // MIV, as written
};

struct StructureField
{
    QString name;
    QString definition; // the text behind "=", e.g. "CHAR,10"
};

struct StructureIndex
{
    QString name;
    QString expression; // copied verbatim between the parentheses of CREATE INDEX
};

struct TableStructure
{
    QString name;
    QList<StructureField> fields;
    QList<StructureIndex> indexes;

    bool isEmpty() const { return fields.isEmpty() && indexes.isEmpty(); }
    const StructureField* field(const QString& fieldName) const;
};

class StructureFile
{
public:
    StructureFile() = default;

    // Reads the file; a missing file reads as an empty structure with the
    // default [DATENBANK] values (existed() tells the two apart).
    static StructureFile load(const QString& path);
    static StructureFile fromText(const QString& text);

    bool existed() const { return m_ini.existed(); }

    StructureDatabaseInfo database() const;
    void setDatabase(const StructureDatabaseInfo& info);

    // Keys of [TABELLEN] in file order.
    QStringList tableNames() const;
    // The sections of one table; a table the file does not describe reads as
    // a table without fields and indexes.
    TableStructure table(const QString& tableName) const;
    QList<TableStructure> tables() const;

    // Writer side (structure tool): replaces or appends a table, keeping the
    // position of a table that is already listed.
    void setTable(const TableStructure& table);
    void removeTable(const QString& tableName);

    QString toText() const;
    // Windows-1252, CRLF, written atomically.
    bool save(const QString& path) const;

private:
    IniFile m_ini;
};

} // namespace kh
