/*
 * Maps the table-structure INI file to table descriptions and back, with the ordered INI object as
 * its one piece of state. Reading goes from the list of table names to two sections per table,
 * whose lines become fields and indexes. The descriptions are built anew on each call, so a later
 * read sees what the writers changed. The writers work on the INI object in memory; only save()
 * puts it on disk.
 */
#include "core/dbmaint/StructureFile.h"

namespace kh {

namespace {
const QString kDatabaseSection = QStringLiteral("DATENBANK");
const QString kTablesSection = QStringLiteral("TABELLEN");

QString fieldsSection(const QString& table) { return table + QStringLiteral(".FELDER"); }
QString indexSection(const QString& table) { return table + QStringLiteral(".INDEX"); }

// "key=value" lines as the INI reader gives them: split at the first "=".
QPair<QString, QString> splitLine(const QString& line)
{
    // The first "=" ends the key and later ones stay in the value: "IDX=A=B" gives "IDX" and
    // "A=B".
    const qsizetype eq = line.indexOf(u'=');
    return {line.left(eq), line.mid(eq + 1)};
}
} // namespace

// The first match wins, whatever its case. The pointer leads into fields, so it holds only until
// that list changes, and callers must test for null.
const StructureField* TableStructure::field(const QString& fieldName) const
{
    for (const StructureField& f : fields)
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

StructureFile StructureFile::load(const QString& path)
{
    StructureFile file;
    file.m_ini = IniFile(path, Codepage::Windows1252);
    return file;
}

StructureFile StructureFile::fromText(const QString& text)
{
    StructureFile file;
    file.m_ini = IniFile::fromText(text);
    return file;
}

StructureDatabaseInfo StructureFile::database() const
{
    StructureDatabaseInfo info;
    // The initialisers of the struct serve as fallbacks: a file without MAV yields "1" there and
    // leaves the other values as read.
    info.name = m_ini.readString(kDatabaseSection, QStringLiteral("NAME"), info.name);
    info.user = m_ini.readString(kDatabaseSection, QStringLiteral("USER"), info.user);
    info.majorVersion = m_ini.readString(kDatabaseSection, QStringLiteral("MAV"), info.majorVersion);
    info.minorVersion = m_ini.readString(kDatabaseSection, QStringLiteral("MIV"), info.minorVersion);
    return info;
}

void StructureFile::setDatabase(const StructureDatabaseInfo& info)
{
    m_ini.writeString(kDatabaseSection, QStringLiteral("NAME"), info.name);
    m_ini.writeString(kDatabaseSection, QStringLiteral("USER"), info.user);
    m_ini.writeString(kDatabaseSection, QStringLiteral("MAV"), info.majorVersion);
    m_ini.writeString(kDatabaseSection, QStringLiteral("MIV"), info.minorVersion);
    // A password has no place in a file that ships with every installation.
    m_ini.deleteKey(kDatabaseSection, QStringLiteral("PASS"));
}

QStringList StructureFile::tableNames() const
{
    return m_ini.keys(kTablesSection);
}

TableStructure StructureFile::table(const QString& tableName) const
{
    TableStructure t;
    t.name = tableName;
    for (const QString& line : m_ini.sectionLines(fieldsSection(tableName))) {
        const auto [name, definition] = splitLine(line);
        t.fields.append({name, definition});
    }
    for (const QString& line : m_ini.sectionLines(indexSection(tableName))) {
        const auto [name, expression] = splitLine(line);
        t.indexes.append({name, expression});
    }
    return t;
}

QList<TableStructure> StructureFile::tables() const
{
    QList<TableStructure> out;
    for (const QString& name : tableNames())
        out.append(table(name));
    return out;
}

void StructureFile::setTable(const TableStructure& table)
{
    if (!m_ini.hasKey(kTablesSection, table.name))
        m_ini.writeString(kTablesSection, table.name, QString());
    // Both sections are emptied first, so columns and indexes missing from the new description do
    // not survive in the file.
    m_ini.eraseSection(fieldsSection(table.name));
    m_ini.eraseSection(indexSection(table.name));
    for (const StructureField& f : table.fields)
        m_ini.writeString(fieldsSection(table.name), f.name, f.definition);
    for (const StructureIndex& i : table.indexes)
        m_ini.writeString(indexSection(table.name), i.name, i.expression);
}

void StructureFile::removeTable(const QString& tableName)
{
    // The list entry and the two sections are separate in the file: table() would still read a
    // section left behind.
    m_ini.deleteKey(kTablesSection, tableName);
    m_ini.eraseSection(fieldsSection(tableName));
    m_ini.eraseSection(indexSection(tableName));
}

QString StructureFile::toText() const
{
    return m_ini.toText();
}

bool StructureFile::save(const QString& path) const
{
    return m_ini.saveAs(path);
}

} // namespace kh
