#pragma once
// The report designer's data dictionary (RBTABLE, RBFIELD) filled from the
// tenant's own tables, and the copy of a demonstration tenant's report tree
// (RBFOLDER, RBITEM) into the tenant.

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

#include "core/db/Connection.h"

namespace kh::db { class ReadingConnection; }

namespace kh::khexplorer {

// The designer's data type of a field-type code: 1 dtBoolean, 3 dtDate, 4
// and every code the structure file does not name dtString, 5 dtMemo, 10, 17,
// 18 dtDouble, 11 dtInteger, 12 dtShortInt, all others dtUnknown.
QString dataTypeOfCode(int code);

// The dictionary's tables (name, alias) in name order.
QList<QPair<QString, QString>> dictionaryTables(kh::db::Connection& conn);

// "Löschen": the dictionary emptied; the report tree stays.
void clearDictionary(kh::db::Connection& conn);

// "Aktualisieren": emptied and refilled with every table of the tenant (the
// report tables and the layer's own left out) in one transaction, so that a
// failure leaves the dictionary as it was. progress(done, total) after each
// table. Returns the number of tables.
int rebuildDictionary(kh::db::Connection& conn, const std::function<void(int, int)>& progress = {});

// The demonstration tenant's database: "lokal" the SQLite file KISTENHOF.ADD
// chosen in the dialog, "remote" a PostgreSQL connection string.
kh::db::ConnectionParams demoConnection(const QString& pathOrConnection, bool remote);
// Whether the dialog's answer names a demonstration database: "lokal" an
// existing file, "remote" a server database that opens.
bool demoDatabaseExists(const QString& pathOrConnection, bool remote);

struct DemoCopyResult
{
    int folders = 0;
    int items = 0;
};

// "Aus DEMO übernehmen": appends the demonstration tree to the tenant's in
// one transaction: every folder first (new numbers), then each parent
// mapped to its new number, then the items with their folder's new number;
// names, types, sizes, dates and templates kept byte for byte. Nothing is
// written when any step fails. status gets "Folder : <old number>".
DemoCopyResult copyDemoTree(kh::db::ReadingConnection& demo, kh::db::Connection& tenant,
                            const std::function<void(const QString&)>& status = {});

} // namespace kh::khexplorer
