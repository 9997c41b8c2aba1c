/*
 * Maintains the report dictionary in RBTABLE and RBFIELD from the database catalogue, and copies
 * report folders and items from a demo database into a tenant's. Clearing, rebuilding and copying
 * each write inside one transaction and commit at the end, so an exception on the way leaves the
 * commit unreached. demoConnection supplies the parameters with which demoDatabaseExists probes a
 * remote demo, while copyDemoTree expects a demo connection that is already open.
 */
#include "office/khexplorer/rules/ReportDictionary.h"

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/ReadingConnection.h"
#include "core/db/TypeMap.h"

#include <QFileInfo>
#include <QHash>

#include <stdexcept>

namespace kh::khexplorer {

QString dataTypeOfCode(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("dtBoolean");
    case 3:
        return QStringLiteral("dtDate");
    case 4:
        return QStringLiteral("dtString");
    case 5:
        return QStringLiteral("dtMemo");
    case 10:
    case 17:
    case 18:
        return QStringLiteral("dtDouble");
    case 11:
        return QStringLiteral("dtInteger");
    case 12:
        return QStringLiteral("dtShortInt");
    default:
        break;
    }
    // There are two fallbacks: a code for which TypeMap has no name counts as a string, while one
    // it can name but the switch does not list becomes dtUnknown.
    if (kh::db::TypeMap::nameOfCode(code).isEmpty())
        return QStringLiteral("dtString");
    return QStringLiteral("dtUnknown");
}

QList<QPair<QString, QString>> dictionaryTables(kh::db::Connection& conn)
{
    QList<QPair<QString, QString>> out;
    auto rows = conn.select(QStringLiteral("SELECT TABLENAME, TABLEALIAS FROM RBTABLE ORDER BY TABLENAME"));
    while (rows.next())
        out.append({rows.value(0).toString().trimmed(), rows.value(1).toString().trimmed()});
    return out;
}

void clearDictionary(kh::db::Connection& conn)
{
    // Both tables are emptied in one transaction, so that fields are not left behind without their
    // tables.
    kh::db::Transaction tx(conn);
    conn.exec(QStringLiteral("DELETE FROM RBTABLE "));
    conn.exec(QStringLiteral("DELETE FROM RBFIELD "));
    tx.commit();
}

int rebuildDictionary(kh::db::Connection& conn, const std::function<void(int, int)>& progress)
{
    // The report system's own tables stay out of the dictionary. Names are compared in upper case,
    // so "rbitem" is left out as well.
    const QStringList own = {QStringLiteral("RBFOLDER"), QStringLiteral("RBITEM"), QStringLiteral("RBTABLE"),
                             QStringLiteral("RBFIELD")};
    QStringList tables;
    for (const QString& t : conn.catalogue().tables())
        if (!own.contains(t.toUpper()))
            tables << t.toUpper();
    // The old entries are deleted in the same transaction that writes the new ones, so the change
    // takes effect as a whole at the commit.
    kh::db::Transaction tx(conn);
    conn.exec(QStringLiteral("DELETE FROM RBTABLE "));
    conn.exec(QStringLiteral("DELETE FROM RBFIELD "));
    int done = 0;
    for (const QString& table : tables) {
        // The alias starts out equal to the table name; the fields below get their own name as
        // alias in the same way.
        conn.exec(QStringLiteral("INSERT INTO RBTABLE (TABLENAME, TABLEALIAS) VALUES (?, ?)"), {table, table});
        for (const kh::db::ColumnInfo& c : conn.catalogue().columns(table)) {
            const QString field = c.name.toUpper();
            conn.exec(QStringLiteral("INSERT INTO RBFIELD (TABLENAME, FIELDNAME, FIELDALIAS, DATATYPE, SELECTABLE, "
                                     "SEARCHABLE, SORTABLE, AUTOSEARCH) VALUES (?, ?, ?, ?, 'T', 'T', 'T', 'F')"),
                      {table, field, field, dataTypeOfCode(c.typeCode)});
        }
        ++done;
        // Reported after a table and its fields are written: three tables give (1, 3), (2, 3) and
        // (3, 3), and none gives no call. The transaction is still open here, so a callback that
        // throws prevents the commit.
        if (progress)
            progress(done, int(tables.size()));
    }
    tx.commit();
    return int(tables.size());
}

kh::db::ConnectionParams demoConnection(const QString& pathOrConnection, bool remote)
{
    kh::db::ConnectionParams p;
    p.engine = remote ? kh::db::Engine::PostgreSQL : kh::db::Engine::SQLite;
    p.database = pathOrConnection;
    p.applicationName = QStringLiteral("KHEXPLORER");
    // Opening must not create a database, or a mistyped path would yield an empty demo.
    p.create = false;
    return p;
}

bool demoDatabaseExists(const QString& pathOrConnection, bool remote)
{
    if (pathOrConnection.trimmed().isEmpty())
        return false;
    // For a local demo the file's existence is enough; its content is not examined. A remote one
    // counts as present only if a connection can be opened, and a std::exception while trying
    // means no.
    if (!remote)
        return QFileInfo(pathOrConnection).isFile();
    try {
        kh::db::ReadingConnection probe;
        probe.open(demoConnection(pathOrConnection, remote));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

DemoCopyResult copyDemoTree(kh::db::ReadingConnection& demo, kh::db::Connection& tenant,
                            const std::function<void(const QString&)>& status)
{
    struct Folder
    {
        qint64 id, parent;
        QString name;
    };
    // The folders are read into a list because they are walked twice, once to insert them and once
    // to link them.
    QList<Folder> folders;
    {
        auto rows = demo.select(QStringLiteral("SELECT FOLDERID, NAME, PARENTID FROM RBFOLDER ORDER BY FOLDERID"));
        while (rows.next())
            folders.append({rows.value(0).toLongLong(), rows.value(2).toLongLong(), rows.value(1).toString()});
    }
    DemoCopyResult result;
    kh::db::Transaction tx(tenant);
    // Maps demo folder numbers to the tenant's new ones. If demo folder 7 with parent 9 is stored
    // as 21, and folder 9 as 22, the second loop sets PARENTID 22 on row 21.
    QHash<qint64, qint64> newId;
    // Each folder goes in with parent 0 at first, and RETURNING delivers the number the tenant
    // database gave it.
    const QString insertFolder = QStringLiteral("INSERT INTO RBFOLDER (NAME, PARENTID) VALUES (?, 0) RETURNING FOLDERID");
    for (const Folder& f : folders) {
        if (status)
            status(QStringLiteral("Folder : ") + QString::number(f.id));
        newId.insert(f.id, tenant.selectValue(insertFolder, {f.name}).toLongLong());
        ++result.folders;
    }
    // Parents only now: a parent later in number order has its new number too.
    for (const Folder& f : folders) {
        // A top-level folder already has parent 0 from the insert.
        if (f.parent == 0)
            continue;
        // A missing parent aborts the whole copy before the commit, whereas an item without a
        // copied folder is merely skipped below.
        if (!newId.contains(f.parent))
            throw std::runtime_error(QStringLiteral("Ordner %1: übergeordneter Ordner %2 fehlt").arg(f.id).arg(f.parent).toStdString());
        tenant.exec(QStringLiteral("UPDATE RBFOLDER SET PARENTID = ? WHERE FOLDERID = ?"), {newId.value(f.parent), newId.value(f.id)});
    }
    auto items = demo.select(QStringLiteral("SELECT FOLDERID, NAME, SIZE, ITEMTYPE, MODIFIED, DELETED, TEMPLATE FROM RBITEM "
                                            "ORDER BY ITEMID"));
    while (items.next()) {
        const qint64 folder = items.value(0).toLongLong();
        // An item of no copied folder stays behind, as the tree shows it nowhere.
        if (!newId.contains(folder))
            continue;
        // ITEMID is not among the inserted columns, so the demo's item numbers are not carried
        // over; only the folder number is translated, and the other values pass unchanged.
        tenant.exec(QStringLiteral("INSERT INTO RBITEM (FOLDERID, NAME, SIZE, ITEMTYPE, MODIFIED, DELETED, TEMPLATE) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {newId.value(folder), items.value(1), items.value(2), items.value(3), items.value(4), items.value(5),
                     items.value(6)});
        ++result.items;
    }
    tx.commit();
    return result;
}

} // namespace kh::khexplorer
