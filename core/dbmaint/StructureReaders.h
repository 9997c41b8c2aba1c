#pragma once
// The readers of the structure file as the table maintenance uses them: they
// fill lists that the creation, the field update and the index rebuild work
// through afterwards. None of them writes the file.

#include "core/dbmaint/StructureFile.h"

#include <QString>
#include <QStringList>

namespace kh {

class StructureReaders
{
public:
    // "<program directory>/KISTENHOF.DBS".
    static QString structurePath(const QString& directory);

    // Clears list and fills it with the keys of [TABELLEN], in file order.
    static void LeseKHDBSTabellen(const QString& path, QStringList& list);
    // [TABELLEN] of "<directory>/KISTENHOF.DBS" into Tabellen.
    void DBSLesen(const QString& directory);
    // False when the file does not exist; otherwise LeseKHDBS.
    bool CheckDBSDaten(const QString& path, const QString& table);
    // The field names and "<FIELD>=<definition>" lines, the index names and
    // "<NAME>=<expression>" lines of one table. True also when the file holds
    // no section for the table; the lists are then empty.
    bool LeseKHDBS(const QString& path, const QString& table);
    // [DATENBANK] with its defaults.
    void LeseDBSDatenbank(const QString& path);
    // [TABELLEN] of the program directory's file into UpdateTabellen.
    void DBSLeseAlleTabellenAus();
    // Fields of the table at position index of UpdateTabellen.
    void DBSLeseFeldAus(int index);

    QString ProgrammVerzeichnis; // where KISTENHOF.DBS and KHProcedure.sql ship

    QStringList Tabellen;        // table list of the new-tenant creation
    QStringList UpdateTabellen;  // table list of the field update
    QStringList FeldNamen;
    QStringList FeldZeilen;
    QStringList IndexNamen;
    QStringList IndexZeilen;
    StructureDatabaseInfo Datenbank;

    // The last table read, as the statement builders use it.
    TableStructure LetzteTabelle;
};

} // namespace kh
