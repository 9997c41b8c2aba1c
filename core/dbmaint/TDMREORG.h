#pragma once
// The table maintenance data module: turns the structure file into
// statements for the tenant's engine and runs them (creating tables and
// indexes, the field update, the index rebuild), and runs the procedure script
// and the database update. Statements that fail go to REORG_ERROR.LOG.

#include "core/dbmaint/StructureReaders.h"
#include "core/dbmaint/TableDdl.h"
#include "core/dbmaint/VersionCheck.h"

#include "core/db/Connection.h"

#include <QString>
#include <QStringList>

#include <memory>

class TDMREORG : public kh::StructureReaders
{
public:
    explicit TDMREORG(kh::db::Connection* db = nullptr);

    // The open tenant (single statements, catalogue, field update).
    kh::db::Connection* DB = nullptr;
    // Where the table and index statements run; null means DB. The new-tenant
    // creation points it at the connection of the tenant it builds.
    kh::db::Connection* CreateDB = nullptr;
    // Where REORG_ERROR.LOG goes; empty: the LOG directory of the tenant
    // open at the time of the failure (the module outlives tenant changes).
    QString LogVerzeichnis;
    QString reorgLogDirectory() const;

    // ---- creation --------------------------------------------------------
    // Builds the statements of one table from the structure file of the
    // program directory and, with execute, creates the table and its indexes
    // (in one transaction). False when the structure file is missing.
    bool TabellePerSQLAnlegen(const QString& programDirectory, const QString& dataDirectory,
                              const QString& structureTable, const QString& tableFileName, bool execute);
    void CreateTableSQL(const QString& tableName);
    void CreateINDEXSQL(const QString& tableName);
    QString CreateTableText;         // the last CREATE TABLE statement
    QStringList CreateIndexStatements; // the last index script, one statement each
    QString CreateIndexText;         // the same joined by line breaks; empty without index entries
    // Runs the prepared statements on the creation connection.
    void ExecuteCreateTable();

    // ---- indexes ---------------------------------------------------------
    // Drops every index of the table; false when the table cannot be had
    // exclusively.
    bool DelIndizies(const QString& table);
    // Drops the indexes of the table and creates those of the structure file,
    // both in one transaction; message stays empty on success.
    void NewIndex(const QString& table, const QString& structurePath, QString& message);

    // ---- field update ----------------------------------------------------
    // Compares one "<FIELD>=<definition>" line with the column of that name
    // and adds or alters the column; the outcome goes to StrH_Update.
    void CheckName(const QString& fieldLine, const QString& table);
    bool SQLBuildUpdate(bool alter, const QString& table, const QString& defaultValue, const QString& decimals,
                        const QString& length, const QString& type, const QString& field);
    static bool ADSNameToZiffer(const QString& typeName, int& code);
    QStringList StrH_Update;

    // Runs one statement on the tenant; a failure is logged and gives false.
    bool Create_Sql(const QString& statement);

    // ---- procedure script and versions -------------------------------------
    // Collects the drop statements of one kind of object (1 functions,
    // 2 triggers, 3 procedures, 4 views) as one entry of StrH_Proc2.
    void DropFormDatabase(int kind, bool keepReserved);
    QStringList StrH_Proc2;
    // Runs a text as one execution on the tenant; errors propagate.
    void Query_exec(const QString& text);

    int GetVersionMajor();
    int GetVersionMinor();
    void SetVersionMajor(int value);
    void SetVersionMinor(int value);
    static int GetVersionMajor(kh::db::Connection& dictionary);
    static int GetVersionMinor(kh::db::Connection& dictionary);
    static void SetVersionMajor(kh::db::Connection& dictionary, int value);
    static void SetVersionMinor(kh::db::Connection& dictionary, int value);

    // Compares the structure file's version with the open tenant's; keeps
    // MAV and MIV for the version stamp of the database update.
    void Versionsvergleich(bool equalMeansNoUpdate, bool& updatePossible, QString& report);
    QString VersionMajorText;
    QString VersionMinorText;

    // ---- databases of new tenants ------------------------------------------
    // Where the dictionary of a tenant under creation lives: server type 1 is
    // the file KISTENHOF.ADD in the data directory, types 2 and 3 a database
    // on a server, the data path being its connection string.
    int AD1ServerTyp = 1;
    QString AD1User = QStringLiteral("ADSSYS");
    // The second connection, to the tenant under creation.
    std::unique_ptr<kh::db::Connection> AC1;

    // Creates the tenant's database (version 0.0, description "KISTENHOF 2000")
    // and connects AC1 to it. False when one is already there (it is left
    // alone) or the creation failed. The database is built under a name of
    // its own: CompleteDictionary gives it the tenant's name (closing AC1),
    // DiscardDictionary removes it.
    bool DictionaryAnlegen(const QString& dataPath);
    void CompleteDictionary(const QString& dataPath);
    void DiscardDictionary(const QString& dataPath);
    // Whether a tenant database exists at the data path.
    bool DictionaryExists(const QString& dataPath);
    // Whether the existing database at the data path is a complete tenant:
    // it opens as a database of ours and holds the dictionary's version.
    // False for an empty or foreign file; other errors (server down, file
    // in use) are thrown, never taken for an incomplete tenant.
    bool DictionaryComplete(const QString& dataPath);
    // What to do with a database found where a tenant is to be made: a
    // complete one is taken over when the user says so; an incomplete one is
    // never taken over, the user is told and may have it rebuilt, for which it
    // is moved aside under another name (never deleted).
    enum class ExistingDictionary { TakeOver, Rebuild, Cancel };
    ExistingDictionary AskAboutExistingDictionary(const QString& dataPath);
    // Connects AC1 to an existing tenant database.
    void ConnectAC1(const QString& dataPath);
    void DisconnectAC1();
    // Prepares a tenant directory, asking where needed.
    void CheckNewMandant(const QString& directory, bool& create, bool& takeOver, bool& exists);
    // Copies the reference database of the program directory (or, on a
    // server, the database kistenhof_referenz as a template) to the tenant.
    bool CopyADDToMandant(const QString& tenantDirectory, const QString& dataPath);
    // Copies FACTUR/REPORTS and FACTUR/SQL of the program into the tenant directory.
    void CopyReportundSQL(const QString& tenantDirectory);
    QString ReferenzDatenbank = QStringLiteral("kistenhof_referenz");

private:
    kh::db::Connection& tenant() const;
    kh::db::Connection& target() const;
    bool alterColumnSQLite(const QString& table, const QString& field, const kh::ColumnSpec& column,
                           QString& statement);
};

// The instance of the program (null until created).
extern TDMREORG* DMREORG;
