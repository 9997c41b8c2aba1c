/*
 * Reads the structure file into lists and a table description that later maintenance steps pick up
 * from the members. Each reader loads the file again, so nothing is carried over between calls
 * except those members. For the field update, ProgrammVerzeichnis must be set and the table list
 * read before a table is chosen by its position.
 */
#include "core/dbmaint/StructureReaders.h"

#include "core/base/DwFiles.h"

#include <QDir>
#include <QFileInfo>

namespace kh {

QString StructureReaders::structurePath(const QString& directory)
{
    // Shipped files may come in any case on a case-sensitive file system.
    return resolvePathNoCase(directory, QString::fromLatin1(kStructureFileName));
}

void StructureReaders::LeseKHDBSTabellen(const QString& path, QStringList& list)
{
    list = StructureFile::load(path).tableNames();
}

void StructureReaders::DBSLesen(const QString& directory)
{
    LeseKHDBSTabellen(structurePath(directory), Tabellen);
}

bool StructureReaders::CheckDBSDaten(const QString& path, const QString& table)
{
    // The test has to come first: a missing file loads as an empty structure, and LeseKHDBS
    // returns true for that too.
    if (!QFileInfo::exists(path))
        return false;
    return LeseKHDBS(path, table);
}

bool StructureReaders::LeseKHDBS(const QString& path, const QString& table)
{
    FeldNamen.clear();
    FeldZeilen.clear();
    IndexNamen.clear();
    IndexZeilen.clear();
    LetzteTabelle = StructureFile::load(path).table(table);
    for (const StructureField& f : LetzteTabelle.fields) {
        FeldNamen << f.name;
        FeldZeilen << f.name + u'=' + f.definition;
    }
    for (const StructureIndex& i : LetzteTabelle.indexes) {
        IndexNamen << i.name;
        IndexZeilen << i.name + u'=' + i.expression;
    }
    return true;
}

void StructureReaders::LeseDBSDatenbank(const QString& path)
{
    Datenbank = StructureFile::load(path).database();
}

void StructureReaders::DBSLeseAlleTabellenAus()
{
    LeseKHDBSTabellen(structurePath(ProgrammVerzeichnis), UpdateTabellen);
}

void StructureReaders::DBSLeseFeldAus(int index)
{
    // index must lie within UpdateTabellen, from 0 to size - 1, since at() does no fallback for
    // other values.
    LeseKHDBS(structurePath(ProgrammVerzeichnis), UpdateTabellen.at(index));
}

} // namespace kh
