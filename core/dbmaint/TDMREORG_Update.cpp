// The procedure-script side of the table maintenance: dropping the database
// objects the system made, single executions, the version properties.
#include "core/dbmaint/TDMREORG.h"

#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/dbmaint/ProcedureScript.h"

using namespace kh;
namespace db = kh::db;

namespace {
struct CatalogueObject
{
    QString name;
    QString table; // triggers: the table they belong to
};

// The objects of one kind as the engine's catalogue lists them. SQLite has
// neither functions nor procedures in SQL; its triggers and views are in
// sqlite_master. On PostgreSQL only the current schema counts.
std::vector<CatalogueObject> objectsOfKind(db::Connection& conn, int kind)
{
    // Kinds are 1 functions, 2 triggers, 3 procedures and 4 views. Where no query is set, as for 1
    // and 3 on SQLite or an unknown kind, the text stays empty and the result is an empty list,
    // not an error.
    QString sql;
    if (conn.engine() == db::Engine::SQLite) {
        if (kind == 2)
            sql = QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger' ORDER BY rowid");
        else if (kind == 4)
            sql = QStringLiteral("SELECT name, '' FROM sqlite_master WHERE type = 'view' ORDER BY rowid");
    } else {
        switch (kind) {
        case 1:
        case 3:
            // The prokind filter keeps aggregates and window functions out. The pg_depend
            // condition leaves out functions that belong to an extension, which PostgreSQL refuses
            // to drop one by one.
            sql = QStringLiteral("SELECT p.proname, '' FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                 "WHERE n.nspname = current_schema() AND p.prokind = '%1' "
                                 "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = p.oid AND d.deptype = 'e') "
                                 "ORDER BY p.oid")
                      .arg(kind == 1 ? QLatin1String("f") : QLatin1String("p"));
            break;
        case 2:
            // Internal triggers are those PostgreSQL makes itself for constraints such as foreign
            // keys; they go only with their constraint.
            sql = QStringLiteral("SELECT t.tgname, c.relname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                                 "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                 "WHERE n.nspname = current_schema() AND NOT t.tgisinternal ORDER BY t.oid");
            break;
        case 4:
            sql = QStringLiteral("SELECT c.relname, '' FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                 "WHERE n.nspname = current_schema() AND c.relkind = 'v' ORDER BY c.oid");
            break;
        default:
            break;
        }
    }
    std::vector<CatalogueObject> out;
    if (sql.isEmpty())
        return out;
    db::Rows rows = conn.select(sql);
    while (rows.next())
        out.push_back({rows.value(0).toString(), rows.value(1).toString()});
    return out;
}

// Takes any name, since these come from the catalogue and may hold any character. A quote inside
// is doubled: a"b becomes "a""b".
QString quotedName(const QString& name)
{
    QString n = name;
    n.replace(u'"', QLatin1String("\"\""));
    return u'"' + n + u'"';
}

// IF EXISTS is needed because of CASCADE: the list is read before anything is dropped, so an
// earlier statement may already have taken a later object with it. Every kind other than 1 to 3 is
// dropped as a view.
QString dropStatement(db::Engine engine, int kind, const CatalogueObject& object)
{
    const bool pg = engine == db::Engine::PostgreSQL;
    switch (kind) {
    case 1:
        // Triggers that call the function go with it; the script makes them again.
        return QStringLiteral("DROP FUNCTION IF EXISTS ") + quotedName(object.name) + (pg ? QStringLiteral(" CASCADE;") : QStringLiteral(";"));
    case 2:
        // PostgreSQL trigger names are unique only within their table, so the statement has to
        // name it; in SQLite the trigger name is enough.
        return pg ? QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2;").arg(quotedName(object.name), quotedName(object.table))
                  : QStringLiteral("DROP TRIGGER IF EXISTS ") + quotedName(object.name) + u';';
    case 3:
        return QStringLiteral("DROP PROCEDURE IF EXISTS ") + quotedName(object.name) + u';';
    default:
        // A view that another view reads goes with it; the script makes both again.
        return QStringLiteral("DROP VIEW IF EXISTS ") + quotedName(object.name) + (pg ? QStringLiteral(" CASCADE;") : QStringLiteral(";"));
    }
}
} // namespace

// Drops nothing itself: it appends the DROP statements to StrH_Proc2 as one block, and appends
// nothing when no object qualifies. With keepReserved, objects whose name starts with an
// underscore are left out and so survive.
void TDMREORG::DropFormDatabase(int kind, bool keepReserved)
{
    db::Connection& conn = tenant();
    QStringList lines;
    for (const CatalogueObject& object : objectsOfKind(conn, kind)) {
        if (keepReserved && object.name.startsWith(u'_'))
            continue;
        lines << dropStatement(conn.engine(), kind, object);
    }
    if (!lines.isEmpty())
        StrH_Proc2 << lines.join(u'\n');
}

void TDMREORG::Query_exec(const QString& text)
{
    tenant().execScript(text);
}

int TDMREORG::GetVersionMajor(db::Connection& dictionary)
{
    return dictionary.versionMajor();
}

int TDMREORG::GetVersionMinor(db::Connection& dictionary)
{
    return dictionary.versionMinor();
}

void TDMREORG::SetVersionMajor(db::Connection& dictionary, int value)
{
    // Only the low 16 bits are stored, so a value outside 0 to 65535 wraps: 65537 is written as 1
    // and -1 as 65535.
    dictionary.setDictionaryProperty(db::DictionaryProperty::VersionMajor, QString::number(value & 0xFFFF));
}

void TDMREORG::SetVersionMinor(db::Connection& dictionary, int value)
{
    dictionary.setDictionaryProperty(db::DictionaryProperty::VersionMinor, QString::number(value & 0xFFFF));
}

// The forms without a connection work on the tenant's database. The others take the connection to
// use, as when DictionaryAnlegen marks a database still being built through AC1.
int TDMREORG::GetVersionMajor() { return GetVersionMajor(tenant()); }
int TDMREORG::GetVersionMinor() { return GetVersionMinor(tenant()); }
void TDMREORG::SetVersionMajor(int value) { SetVersionMajor(tenant(), value); }
void TDMREORG::SetVersionMinor(int value) { SetVersionMinor(tenant(), value); }

// Compares the version in the structure file of the program directory with the one stored in the
// tenant's database; the verdict and the text come back through updatePossible and report.
void TDMREORG::Versionsvergleich(bool equalMeansNoUpdate, bool& updatePossible, QString& report)
{
    // Has to come first: the versions copied from Datenbank below are those of the structure file
    // read here.
    LeseDBSDatenbank(structurePath(ProgrammVerzeichnis));
    VersionMajorText = Datenbank.majorVersion;
    VersionMinorText = Datenbank.minorVersion;
    const DatabaseVersion current{GetVersionMajor(), GetVersionMinor()};
    // The kh:: is required; without it the name would find this method itself and not the free
    // function.
    kh::Versionsvergleich(equalMeansNoUpdate, current, VersionMajorText, VersionMinorText, updatePossible, report);
}
