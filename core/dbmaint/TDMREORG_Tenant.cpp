// Databases of new tenants: creating an empty one, copying the reference
// database, preparing the tenant directory.
#include "core/dbmaint/TDMREORG.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/DwFiles.h"
#include "core/base/ProgramEnvironment.h"
#include "core/db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace kh;
namespace db = kh::db;

namespace {
const QString kDictionaryFile = QStringLiteral("KISTENHOF.ADD");
const QString kDescription = QStringLiteral("KISTENHOF 2000");

bool isServer(int serverTyp)
{
    return serverTyp != 1;
}

// The database name of a libpq "key=value" connection string, and the same
// string pointing at another database.
const QRegularExpression& dbnamePattern()
{
    static const QRegularExpression re(QStringLiteral("(^|\\s)dbname\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'|\\S+)"));
    return re;
}

QString databaseName(const QString& connectionString)
{
    const QRegularExpressionMatch m = dbnamePattern().match(connectionString);
    if (!m.hasMatch())
        return {};
    QString name = m.captured(2);
    if (name.startsWith(u'\''))
        name = name.mid(1, name.size() - 2).replace(QLatin1String("\\'"), QLatin1String("'"));
    return name;
}

QString withDatabase(const QString& connectionString, const QString& database)
{
    QString s = connectionString;
    s.remove(dbnamePattern());
    return s.trimmed() + QStringLiteral(" dbname=") + database;
}

// Database names go into CREATE DATABASE as quoted identifiers; only plain
// names are accepted, so the connection string cannot smuggle SQL in.
QString quotedDatabaseName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,63}$"));
    if (!plain.match(name).hasMatch())
        throw TaggedError(QStringLiteral("Ungültiger Datenbankname: %1").arg(name));
    return u'"' + name + u'"';
}

bool serverDatabaseExists(const QString& connectionString)
{
    db::Connection admin;
    admin.open(db::ConnectionParams::forTenant(2, withDatabase(connectionString, QStringLiteral("postgres"))));
    return admin.selectValue(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {databaseName(connectionString)})
        .isValid();
}

void createServerDatabase(const QString& connectionString, const QString& templateName)
{
    db::Connection admin;
    admin.open(db::ConnectionParams::forTenant(2, withDatabase(connectionString, QStringLiteral("postgres"))));
    QString sql = QStringLiteral("CREATE DATABASE ") + quotedDatabaseName(databaseName(connectionString));
    if (!templateName.isEmpty())
        sql += QStringLiteral(" TEMPLATE ") + quotedDatabaseName(templateName);
    admin.exec(sql);
}
} // namespace

bool TDMREORG::DictionaryExists(const QString& dataPath)
{
    if (isServer(AD1ServerTyp))
        return serverDatabaseExists(dataPath);
    return !findFileNoCase(dataPath, kDictionaryFile).isEmpty();
}

void TDMREORG::ConnectAC1(const QString& dataPath)
{
    if (!AC1)
        AC1 = std::make_unique<db::Connection>();
    db::ConnectionParams params = db::ConnectionParams::forTenant(AD1ServerTyp, dataPath);
    params.userName = AD1User;
    AC1->open(params);
}

void TDMREORG::DisconnectAC1()
{
    if (AC1)
        AC1->close();
}

bool TDMREORG::DictionaryAnlegen(const QString& dataPath)
{
    DisconnectAC1();
    try {
        if (DictionaryExists(dataPath))
            return false;
        if (isServer(AD1ServerTyp))
            createServerDatabase(dataPath, QString());
        else
            QDir().mkpath(dataPath);
        ConnectAC1(dataPath);
        AC1->setDictionaryProperty(QStringLiteral("DESCRIPTION"), kDescription);
        SetVersionMajor(*AC1, 0);
        SetVersionMinor(*AC1, 0);
        return true;
    } catch (const std::exception&) {
        DisconnectAC1();
        return false;
    }
}

void TDMREORG::CheckNewMandant(const QString& directory, bool& create, bool& takeOver, bool& exists)
{
    create = takeOver = exists = false;
    if (QFileInfo(directory).isDir()) {
        const QString dataPath = resolvePathNoCase(directory, QStringLiteral("DATEN"));
        if (!findFileNoCase(dataPath, kDictionaryFile).isEmpty()) {
            takeOver = askYesNo(QStringLiteral("Im Verzeichnis existiert bereits ein Mandant - übernehmen ?"));
            exists = true;
            return;
        }
        DM_DB->CheckVerzeichnisse(QString(), directory);
        create = true;
        return;
    }
    if (!askYesNo(QStringLiteral("Neues Verzeichnis %1 anlegen ?").arg(directory)))
        return;
    if (!QDir().mkdir(directory))
        throw TaggedError(QStringLiteral("konnte Datenverzeichnisse nicht anlegen !"));
    DM_DB->CheckVerzeichnisse(QString(), directory);
    create = true;
}

bool TDMREORG::CopyADDToMandant(const QString& tenantDirectory, const QString& dataPath)
{
    const QString failed = QStringLiteral("Die Referenzdatenbank konnte nicht kopiert werden\nWenden Sie sich an ihren Systembetreuer!");
    if (isServer(AD1ServerTyp)) {
        try {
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
    const QString target = QDir(targetDir).filePath(kDictionaryFile);
    QFile::remove(target);
    if (!QFile::copy(reference, target))
        throw TaggedError(failed);
    QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
    return true;
}

void TDMREORG::CopyReportundSQL(const QString& tenantDirectory)
{
    const QString factur = resolvePathNoCase(ProgrammVerzeichnis, QStringLiteral("FACTUR"));
    for (const QString& sub : {QStringLiteral("REPORTS"), QStringLiteral("SQL")}) {
        const QString source = findFileNoCase(factur, sub);
        if (!source.isEmpty())
            dwCopyDirFile(source, tenantDirectory);
    }
}
