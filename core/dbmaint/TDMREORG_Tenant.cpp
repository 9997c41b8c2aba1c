// Databases of new tenants: creating an empty one, copying the reference
// database, preparing the tenant directory.
#include "core/dbmaint/TDMREORG.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/DwFiles.h"
#include "core/base/ProgramEnvironment.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/ReadingLogin.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace kh;
namespace db = kh::db;

namespace {
const QString kDictionaryFile = QStringLiteral("KISTENHOF.ADD");
const QString kDescription = QStringLiteral("KISTENHOF 2000");

// Type 1 is the file engine and dataPath is then a directory; for every other type the methods
// below read dataPath as a connection string.
bool isServer(int serverTyp)
{
    return serverTyp != 1;
}

QString databaseName(const QString& connectionString)
{
    return db::ConnectionString::parse(connectionString).value(QStringLiteral("dbname"));
}

// Only the dbname entry is exchanged, so the building database and the maintenance database are
// reached with the other settings of the tenant's own string.
QString withDatabase(const QString& connectionString, const QString& database)
{
    db::ConnectionString cs = db::ConnectionString::parse(connectionString);
    cs.set(QStringLiteral("dbname"), database);
    return cs.toString();
}

// Database names go into CREATE DATABASE as quoted identifiers; only plain
// names are accepted, so the connection string cannot smuggle SQL in.
QString quotedDatabaseName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
    // 63 characters is the longest identifier PostgreSQL keeps; it would cut a longer one and
    // create a database under another name than the one looked up later. An empty name, as from a
    // connection string without dbname, is refused here too.
    if (!plain.match(name).hasMatch())
        throw TaggedError(QStringLiteral("Ungültiger Datenbankname: %1").arg(name));
    return u'"' + name + u'"';
}

// A connection to the server's maintenance database, for creating, renaming
// and dropping the tenant's database.
std::unique_ptr<db::Connection> serverAdmin(const QString& connectionString)
{
    // PostgreSQL neither renames nor drops the database a session is connected to, so these
    // statements have to come from a connection to another one. The callers use the returned
    // connection as a temporary, which lasts for just the one statement.
    auto admin = std::make_unique<db::Connection>();
    admin->open(db::ConnectionParams::forTenant(2, withDatabase(connectionString, QStringLiteral("postgres"))));
    return admin;
}

bool serverDatabaseExists(const QString& connectionString)
{
    // The name is compared with its case, which matches the statements below: they quote the name,
    // so the server does not fold it to lower case.
    return serverAdmin(connectionString)
        ->selectValue(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {databaseName(connectionString)})
        .isValid();
}

void createServerDatabase(const QString& connectionString, const QString& templateName)
{
    // Both names are checked while the text is put together, so a refused name throws before a
    // connection is opened. Without a template PostgreSQL copies its default one, template1.
    QString sql = QStringLiteral("CREATE DATABASE ") + quotedDatabaseName(databaseName(connectionString));
    if (!templateName.isEmpty())
        sql += QStringLiteral(" TEMPLATE ") + quotedDatabaseName(templateName);
    serverAdmin(connectionString)->exec(sql);
}

// A new tenant's database is built under a name of its own and moved to the
// tenant's name only when it is complete: a creation that fails or is killed
// half-way never leaves a database that the next creation would take over.
QString buildingServerName(const QString& name)
{
    quotedDatabaseName(name); // refused before anything is built
    // The hash is taken over the full name, so two tenants that share their first 48 characters
    // still build under different names. The length stays within the limit of 63: a name of 60
    // characters gives 48 + 5 + 8 = 61.
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return name.left(48) + QStringLiteral("_neu_") + QString::fromLatin1(hash);
}

QString buildingFile(const QString& dataPath)
{
    // The building file lies in the same directory as the final one, so giving it the tenant's
    // name is a plain rename within one file system and not a copy.
    return QDir(dataPath).filePath(kDictionaryFile + QStringLiteral(".neu"));
}

// The files SQLite and the lock layer keep next to a database file.
const QStringList kCompanionSuffixes = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                        QStringLiteral("-journal"), QStringLiteral("-locks")};
} // namespace

// Looks for the tenant's final name only. A building database left by an interrupted creation does
// not count, which lets DictionaryAnlegen start over.
bool TDMREORG::DictionaryExists(const QString& dataPath)
{
    if (isServer(AD1ServerTyp))
        return serverDatabaseExists(dataPath);
    return !findFileNoCase(dataPath, kDictionaryFile).isEmpty();
}

// Opens the database with a connection of its own, leaving AC1 alone, and takes it for complete
// when it carries a major version. The "0" that DictionaryAnlegen writes counts as a version; only
// a missing or empty property means incomplete.
bool TDMREORG::DictionaryComplete(const QString& dataPath)
{
    db::Connection probe;
    try {
        probe.open(db::ConnectionParams::forTenant(AD1ServerTyp, dataPath));
    } catch (const db::DbError& e) {
        // Only this code means that the database is unusable as a tenant. Other errors, such as a
        // server that cannot be reached, go on to the caller; answering false would make
        // AskAboutExistingDictionary offer to move a good database aside.
        if (e.code() == db::ErrorCode::NotADictionary)
            return false;
        throw;
    }
    return !probe.dictionaryProperty(db::DictionaryProperty::VersionMajor).isEmpty();
}

// Taking over is offered only for a complete database. Rebuild is returned only after the old
// database has been moved aside, so the caller may create a new one under the tenant's name at
// once.
TDMREORG::ExistingDictionary TDMREORG::AskAboutExistingDictionary(const QString& dataPath)
{
    if (DictionaryComplete(dataPath))
        return askYesNo(QStringLiteral("Im Verzeichnis existiert bereits ein Mandant - übernehmen ?")) ? ExistingDictionary::TakeOver
                                                                                                   : ExistingDictionary::Cancel;
    if (!askYesNo(QStringLiteral("Die vorhandene Datenbank ist kein vollständiger Mandant und kann nicht übernommen werden.\n"
                                 "Soll der Mandant neu aufgebaut werden ?\n(Die vorhandene Datenbank wird umbenannt und bleibt erhalten.)")))
        return ExistingDictionary::Cancel;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    if (isServer(AD1ServerTyp)) {
        // The name is cut to 40 characters to make room for the suffix: 40 + 8 for "_defekt_" + 14
        // for the time stamp = 62, still within the 63 that quotedDatabaseName accepts.
        const QString name = databaseName(dataPath);
        serverAdmin(dataPath)->exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                        .arg(quotedDatabaseName(name), quotedDatabaseName(name.left(40) + QStringLiteral("_defekt_") + stamp)));
        return ExistingDictionary::Rebuild;
    }
    const QString file = findFileNoCase(dataPath, kDictionaryFile);
    const QString aside = file + QStringLiteral(".defekt-") + stamp;
    // The main file goes first, and a failure here stops with nothing changed.
    if (!QFile::rename(file, aside))
        throw TaggedError(QStringLiteral("Datenbank %1 kann nicht umbenannt werden").arg(file));
    // SQLite finds a journal or WAL by the name of its database file. Left behind, it would be cut
    // off from the renamed file and lie beside the new database of the old name. Results are not
    // checked because most of these files need not exist.
    for (const QString& suffix : kCompanionSuffixes)
        if (!suffix.isEmpty())
            QFile::rename(file + suffix, aside + suffix);
    return ExistingDictionary::Rebuild;
}

// Opens AC1 on the database under the tenant's final name, unlike DictionaryAnlegen, which opens
// it on the one being built.
void TDMREORG::ConnectAC1(const QString& dataPath)
{
    if (!AC1)
        AC1 = std::make_unique<db::Connection>();
    db::ConnectionParams params = db::ConnectionParams::forTenant(AD1ServerTyp, dataPath);
    params.userName = AD1User;
    AC1->open(params);
}

// Closes the connection but keeps the object for the next open. Does nothing when AC1 was never
// created, so the other methods can call it as their first step.
void TDMREORG::DisconnectAC1()
{
    if (AC1)
        AC1->close();
}

// Creates an empty database under the building name and leaves AC1 open on it. The tenant's name
// is not taken until CompleteDictionary runs; DiscardDictionary drops the work instead. False
// stands both for a tenant that already exists and for a failure, whose error text is not passed
// on.
bool TDMREORG::DictionaryAnlegen(const QString& dataPath)
{
    DisconnectAC1();
    try {
        if (DictionaryExists(dataPath))
            return false;
        // What a creation that died half-way left behind is started afresh.
        DiscardDictionary(dataPath);
        if (!AC1)
            AC1 = std::make_unique<db::Connection>();
        db::ConnectionParams params = db::ConnectionParams::forTenant(AD1ServerTyp, dataPath);
        if (isServer(AD1ServerTyp)) {
            const QString building = withDatabase(dataPath, buildingServerName(databaseName(dataPath)));
            createServerDatabase(building, QString());
            // params was made from the tenant's final name, so its database has to be pointed at
            // the one just created.
            params.database = db::ConnectionParams::forTenant(AD1ServerTyp, building).database;
        } else {
            QDir().mkpath(dataPath);
            params.database = buildingFile(dataPath);
            // DiscardDictionary has removed the earlier building file, so the open has to make a
            // new one.
            params.create = true;
        }
        params.userName = AD1User;
        AC1->open(params);
        AC1->setDictionaryProperty(QStringLiteral("DESCRIPTION"), kDescription);
        // Version 0.0 marks a database that holds no structure version yet, but it is already
        // enough for DictionaryComplete.
        SetVersionMajor(*AC1, 0);
        SetVersionMinor(*AC1, 0);
        return true;
    } catch (const std::exception&) {
        // The half-built database stays where it is; the next DictionaryAnlegen or a
        // DiscardDictionary removes it.
        DisconnectAC1();
        return false;
    }
}

// Last step of a creation: gives the finished building database the tenant's name. AC1 has to be
// closed first, since PostgreSQL refuses to rename a database with open sessions and SQLite folds
// its WAL into the main file when the last connection closes.
void TDMREORG::CompleteDictionary(const QString& dataPath)
{
    DisconnectAC1();
    if (isServer(AD1ServerTyp)) {
        const QString name = databaseName(dataPath);
        {
            // The reading login for the users' own evaluations, where this
            // login may create one; without it they run only for a login
            // that is no superuser.
            db::Connection building;
            // This connection lives in a block of its own so that it is gone before the rename.
            // The login is named after the final database name, not the building name, because it
            // stays in use after the rename.
            building.open(db::ConnectionParams::forTenant(AD1ServerTyp, withDatabase(dataPath, buildingServerName(name))));
            db::setUpReadingLogin(building, db::readingLoginName(name));
        }
        serverAdmin(dataPath)->exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                                        .arg(quotedDatabaseName(buildingServerName(name)), quotedDatabaseName(name)));
        return;
    }
    // A -wal or -journal file with content means that some connection still works on the database,
    // and renaming the main file alone would part it from those pages. A missing file has size 0
    // and passes.
    const QString building = buildingFile(dataPath);
    // Closing the last connection moved everything into the file itself.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")})
        if (QFileInfo(building + suffix).size() > 0)
            throw TaggedError(QStringLiteral("Datenbank %1 ist noch in Gebrauch").arg(building));
    // rename() never replaces a file: a tenant made meanwhile stays untouched.
    if (!QFile::rename(building, QDir(dataPath).filePath(kDictionaryFile)))
        throw TaggedError(QStringLiteral("Datenbank kann nicht nach %1 umbenannt werden")
                              .arg(QDir(dataPath).filePath(kDictionaryFile)));
    // The main file has its new name by now, so the empty suffix finds nothing to remove; only
    // leftovers such as -shm and -locks go.
    for (const QString& suffix : kCompanionSuffixes)
        QFile::remove(building + suffix);
}

// Works on the building name only, so the tenant's finished database is out of its reach. It may
// be called when nothing was built: IF EXISTS and the unchecked remove() let missing databases and
// files pass.
void TDMREORG::DiscardDictionary(const QString& dataPath)
{
    DisconnectAC1();
    if (isServer(AD1ServerTyp)) {
        // FORCE: the server may still hold the session of a killed creation.
        serverAdmin(dataPath)->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                        .arg(quotedDatabaseName(buildingServerName(databaseName(dataPath)))));
        return;
    }
    const QString building = buildingFile(dataPath);
    for (const QString& suffix : kCompanionSuffixes)
        QFile::remove(building + suffix);
}

// Reports through three flags. create alone means a new tenant can be built; exists means a
// database was found and kept, with takeOver telling whether the user accepted it; all three stay
// false when the user declines a new directory.
void TDMREORG::CheckNewMandant(const QString& directory, bool& create, bool& takeOver, bool& exists)
{
    create = takeOver = exists = false;
    if (QFileInfo(directory).isDir()) {
        const QString dataPath = resolvePathNoCase(directory, QStringLiteral("DATEN"));
        if (!findFileNoCase(dataPath, kDictionaryFile).isEmpty()) {
            const ExistingDictionary what = AskAboutExistingDictionary(dataPath);
            // After Rebuild the old database no longer has the tenant's name, so the code goes on
            // below as for a directory without a database.
            if (what != ExistingDictionary::Rebuild) {
                takeOver = what == ExistingDictionary::TakeOver;
                exists = true;
                return;
            }
        }
        DM_DB->CheckVerzeichnisse(QString(), directory);
        create = true;
        return;
    }
    if (!askYesNo(QStringLiteral("Neues Verzeichnis %1 anlegen ?").arg(directory)))
        return;
    // mkdir() makes one level only, so the parent directory has to exist already.
    if (!QDir().mkdir(directory))
        throw TaggedError(QStringLiteral("konnte Datenverzeichnisse nicht anlegen !"));
    DM_DB->CheckVerzeichnisse(QString(), directory);
    create = true;
}

// The server branch uses only dataPath, the file branch only tenantDirectory. False means that the
// reference file was not found, which the user has already been told; other failures throw.
bool TDMREORG::CopyADDToMandant(const QString& tenantDirectory, const QString& dataPath)
{
    const QString failed = QStringLiteral("Die Referenzdatenbank konnte nicht kopiert werden\nWenden Sie sich an ihren Systembetreuer!");
    if (isServer(AD1ServerTyp)) {
        try {
            // The reference database serves as the template and the copy gets the tenant's name
            // directly. PostgreSQL refuses this when the name is taken or while other sessions are
            // connected to the template, and its message is added to the text shown.
            createServerDatabase(dataPath, ReferenzDatenbank);
        } catch (const std::exception& e) {
            throw TaggedError(failed + u'\n' + errorMessage(e));
        }
        return true;
    }
    // The reference database is one SQLite file; it is copied whole.
    const QString reference = findFileNoCase(ProgrammVerzeichnis, kDictionaryFile);
    if (reference.isEmpty()) {
        showInformation(QStringLiteral("Die Referenzdatenbank ist nicht vollständig\nWenden Sie sich an ihren Systembetreuer!"));
        return false;
    }
    const QString targetDir = resolvePathNoCase(tenantDirectory, QStringLiteral("DATEN"));
    QDir().mkpath(targetDir);
    // Copied beside the target and renamed: a copy broken off half-way is
    // never taken for a tenant, and a tenant already there is not replaced.
    const QString building = buildingFile(targetDir);
    // QFile::copy() does not overwrite, so a file left by a broken copy would block this one.
    for (const QString& suffix : kCompanionSuffixes)
        QFile::remove(building + suffix);
    if (!QFile::copy(reference, building))
        throw TaggedError(failed);
    // The copy takes over the permissions of the reference file; from a read-only reference the
    // tenant would get a database that cannot be written.
    QFile(building).setPermissions(QFile(building).permissions() | QFileDevice::WriteOwner);
    if (!QFile::rename(building, QDir(targetDir).filePath(kDictionaryFile))) {
        QFile::remove(building);
        throw TaggedError(failed);
    }
    return true;
}

void TDMREORG::CopyReportundSQL(const QString& tenantDirectory)
{
    const QString factur = resolvePathNoCase(ProgrammVerzeichnis, QStringLiteral("FACTUR"));
    for (const QString& sub : {QStringLiteral("REPORTS"), QStringLiteral("SQL")}) {
        // A subdirectory missing from the program directory is skipped without a message.
        const QString source = findFileNoCase(factur, sub);
        if (!source.isEmpty())
            dwCopyDirFile(source, tenantDirectory);
    }
}
