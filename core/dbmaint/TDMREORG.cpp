/*
 * Builds SQL from the table description that the inherited readers leave in LetzteTabelle, and
 * runs it on one of two connections. Creation prepares the table and index statements in members
 * and then executes them on target(), which is CreateDB or else the tenant. The index rebuild and
 * the field update work on the tenant. The field update compares a structure line with the
 * catalogue and adds or alters the column; on SQLite an alteration becomes a rebuild of the whole
 * table. Failed field changes are logged and reported as false, while creation lets errors through
 * to the caller.
 */
#include "core/dbmaint/TDMREORG.h"

#include "core/base/GlobalText.h"
#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/dbmaint/ReorgErrorLog.h"

#include <QFileInfo>

#include <stdexcept>

TDMREORG* DMREORG = nullptr;

using namespace kh;
namespace db = kh::db;

namespace {
int itemNumber(const QString& item)
{
    return StrToInt(item);
}

ColumnTypeWriter typeWriter(db::Engine engine)
{
    // The engine is captured by value, so the writer can be passed on after this function returns.
    // An empty or non-numeric size or number of decimals reaches the type map as 0.
    return [engine](const ColumnSpec& c) {
        return db::TypeMap::columnType(engine, c.type, c.size.trimmed().toInt(), c.decimals.trimmed().toInt());
    };
}

IndexNameWriter indexNameWriter(db::Engine engine)
{
    // Index names are unique per schema in SQLite and PostgreSQL, not per table, so the dialect is
    // given the table along with the index name.
    return [engine](const QString& table, const QString& index) {
        return db::Dialect(engine).physicalIndexName(table, index);
    };
}
} // namespace

TDMREORG::TDMREORG(db::Connection* connection) : DB(connection) {}

db::Connection& TDMREORG::tenant() const
{
    // Throwing here lets the callers use the reference without a null test of their own.
    if (!DB)
        throw TaggedError(QStringLiteral("Keine Datenbankverbindung"));
    return *DB;
}

QString TDMREORG::reorgLogDirectory() const
{
    // The setting of this module wins over the directory of the open tenant. With neither, the
    // result is an empty string. It is worked out at each failure and not stored, so it follows a
    // change of tenant.
    if (!LogVerzeichnis.isEmpty())
        return LogVerzeichnis;
    return DM_DB ? DM_DB->LogVerzeichnis : QString();
}

db::Connection& TDMREORG::target() const
{
    return CreateDB ? *CreateDB : tenant();
}

// ---- creation ---------------------------------------------------------------

bool TDMREORG::TabellePerSQLAnlegen(const QString& programDirectory, const QString& /*dataDirectory*/,
                                    const QString& structureTable, const QString& tableFileName, bool execute)
{
    // Besides testing for the file, this fills LetzteTabelle, from which both statement builders
    // below read. structureTable selects the sections; tableFileName gives the name of the table
    // to be created.
    if (!CheckDBSDaten(structurePath(programDirectory), structureTable))
        return false;
    QString sqlName = tableFileName;
    // Only the part after the last dot is the suffix, and the extra 1 removes the dot itself:
    // "KUNDEN.ADT" has the suffix "ADT", so 4 characters go and "KUNDEN" remains.
    const QString suffix = QFileInfo(tableFileName).suffix();
    if (!suffix.isEmpty())
        sqlName.chop(suffix.size() + 1);
    CreateTableSQL(sqlName);
    CreateINDEXSQL(sqlName);
    if (execute)
        ExecuteCreateTable();
    return true;
}

void TDMREORG::CreateTableSQL(const QString& tableName)
{
    CreateTableText.clear();
    // Types are written for the engine of the creation connection, which may differ from that of
    // the open tenant. LetzteTabelle must already hold the wanted table.
    CreateTableText = createTableStatement(LetzteTabelle, tableName, typeWriter(target().engine()));
}

void TDMREORG::CreateINDEXSQL(const QString& tableName)
{
    // Cleared before the early return, so a table without indexes does not inherit the statements
    // of the table prepared before it.
    CreateIndexStatements.clear();
    CreateIndexText.clear();
    if (LetzteTabelle.indexes.isEmpty())
        return;
    CreateIndexStatements = createIndexStatements(LetzteTabelle, tableName, indexNameWriter(target().engine()));
    CreateIndexText = CreateIndexStatements.join(u'\n');
}

void TDMREORG::ExecuteCreateTable()
{
    db::Connection& conn = target();
    db::Transaction tx(conn);
    // The table comes first because the index statements refer to it. An error in any statement
    // leaves the function before the commit, so the table is not kept without its indexes.
    conn.exec(CreateTableText);
    // A single index entry (the primary index, mostly) is an index too.
    for (const QString& statement : CreateIndexStatements)
        conn.exec(statement);
    tx.commit();
}

// ---- indexes ----------------------------------------------------------------

bool TDMREORG::DelIndizies(const QString& table)
{
    db::Connection& conn = tenant();
    // The exclusive opening is only a probe for other users of the table; no rows are read through
    // it.
    db::Table exclusive(conn, table);
    exclusive.setExclusive(true);
    try {
        exclusive.Open();
    } catch (const db::DbError&) {
        return false;
    }
    // The table was free for us alone; SQLite cannot change the schema of a
    // table while a statement of the same connection still reads it.
    exclusive.Close();
    // The list is fetched in full before the first drop, so the loop does not depend on a
    // catalogue that changes under it, and the error text can name every index. No transaction is
    // started here: a caller that wants to undo a partial drop must hold one, as NewIndex does.
    const std::vector<db::IndexInfo> indexes = conn.catalogue().indexes(table);
    QStringList names;
    for (const db::IndexInfo& index : indexes)
        names << index.name;
    for (const db::IndexInfo& index : indexes) {
        try {
            conn.exec(conn.dialect().dropIndex(table, index.name));
        } catch (const std::exception& e) {
            throw TaggedError(QStringLiteral("DIDX-(30)\n") + errorMessage(e) + QStringLiteral("\n\nIndexliste (Fehler bei: ")
                              + index.name + QStringLiteral("): \n") + names.join(u','));
        }
    }
    return true;
}

void TDMREORG::NewIndex(const QString& table, const QString& structurePath, QString& message)
{
    message.clear();
    // Loads LetzteTabelle for CreateINDEXSQL further down. When the file is missing, the user sees
    // a notice and message stays empty.
    if (!CheckDBSDaten(structurePath, table)) {
        showInformation(QStringLiteral("Nicht"));
        return;
    }
    try {
        // Dropping and re-creating in one transaction: a failing index leaves
        // the table with the indexes it had, not with none.
        db::Transaction tx(tenant());
        if (!DelIndizies(table)) {
            message = QStringLiteral("Die Tabelle %1 konnte nicht upgedatet werden werden.\nDies könnte daran liegen das "
                                     "sie nicht exklusiv geöffnet werden konnte.")
                          .arg(table);
            return;
        }
        // CreateINDEXSQL takes the engine from target(). With CreateDB set aside, that is the
        // tenant, where the statements are run, and not a tenant under creation with perhaps
        // another engine.
        db::Connection* previous = CreateDB;
        CreateDB = nullptr;
        CreateINDEXSQL(table);
        CreateDB = previous;
        for (const QString& statement : CreateIndexStatements)
            tenant().exec(statement);
        tx.commit();
    } catch (const std::exception& e) {
        message = errorMessage(e);
    }
}

// ---- field update -------------------------------------------------------------

bool TDMREORG::ADSNameToZiffer(const QString& typeName, int& code)
{
    // The type map answers with a negative code for an unknown name; code is set to it in that
    // case as well.
    code = db::TypeMap::codeOf(typeName);
    return code >= 0;
}

void TDMREORG::CheckName(const QString& fieldLine, const QString& table)
{
    // Only the first "=" separates name and definition, so a default value may contain one itself.
    const qsizetype eq = fieldLine.indexOf(u'=');
    const QString field = fieldLine.left(eq).trimmed();
    const FieldItems items = splitFieldForComparison(eq < 0 ? QString() : fieldLine.mid(eq + 1));

    // No column of that name in the catalogue means that it is to be added. That branch returns
    // before the comparison, which needs the existing column.
    const std::optional<db::ColumnInfo> column = tenant().catalogue().column(table, field);
    if (!column) {
        const bool ok = SQLBuildUpdate(false, table, items.defaultValue, items.decimals, items.size, items.type, field);
        // A failed ADD is reported as a failure, never as a new column.
        StrH_Update << (ok ? QStringLiteral("-%1-%2 Geändert: Neuanlage")
                           : QStringLiteral("-Fehler->%1-%2 Änderung: Neuanlage"))
                               .arg(table, field);
        return;
    }

    QString properties;
    // An item left empty in the structure line is not compared. A default that exists only in the
    // database is therefore no difference and stays.
    if (!items.type.isEmpty()) {
        int code = -1;
        if (!ADSNameToZiffer(items.type, code)) {
            const QString notice = items.type + QStringLiteral(" -1 in der Typendeklaration nicht gefunden.");
            showInformation(notice);
            throw TaggedError(notice);
        }
        // A column declared the way older releases did on SQLite loses texts
        // that look like numbers: its table is built anew.
        if (code != column->typeCode || column->outdatedDeclaration)
            properties += QStringLiteral("Feldtyp,");
    }
    // For DOUBLE, a size or number of decimals in the structure line does not count as a
    // difference; only type and default can lead to an alteration.
    const bool isDouble = items.type.compare(QLatin1String("DOUBLE"), Qt::CaseInsensitive) == 0;
    if (!items.size.isEmpty() && !isDouble && itemNumber(items.size) != column->length)
        properties += QStringLiteral("Feldlänge,");
    if (!items.decimals.isEmpty() && !isDouble && itemNumber(items.decimals) != column->decimals)
        properties += QStringLiteral("Nachkommastellen,");
    if (!items.defaultValue.isEmpty() && items.defaultValue != column->defaultValue)
        properties += QStringLiteral("Default-Wert,");
    // Surplus items bring a notice only; the differences found so far are still carried out below.
    if (!items.surplus.isEmpty())
        showInformation(QStringLiteral("Zuviele Eigenschaften in: %1 - %2").arg(table, field));

    if (properties.isEmpty())
        return;
    // Removes the trailing comma. With "CHAR,10" against a CHAR column NAME of length 8 in KUNDEN,
    // properties goes from "Feldlänge," to "Feldlänge" and the entry reads "-KUNDEN-NAME Geändert:
    // Feldlänge". Several differences still lead to a single alteration.
    properties.chop(1);
    if (SQLBuildUpdate(true, table, items.defaultValue, items.decimals, items.size, items.type, field))
        StrH_Update << QStringLiteral("-%1-%2 Geändert: %3").arg(table, field, properties);
    else
        StrH_Update << QStringLiteral("-Fehler->%1-%2 Änderung: %3").arg(table, field, properties);
}

bool TDMREORG::SQLBuildUpdate(bool alter, const QString& table, const QString& defaultValue, const QString& decimals,
                              const QString& length, const QString& type, const QString& field)
{
    FieldItems items;
    items.type = type;
    items.size = length;
    items.decimals = decimals;
    items.defaultValue = defaultValue;
    // The comparison items are turned into the form that the type writer and the SQLite rebuild
    // expect.
    const ColumnSpec column = alterColumn(items);
    db::Connection& conn = tenant();
    // The engines differ in what they accept (SQLite takes any type name and
    // length); a line neither can use properly is refused before any statement.
    if (const QString problem = fieldDefinitionProblem(items, false); !problem.isEmpty()) {
        appendReorgErrorLog(reorgLogDirectory(), QStringLiteral("%1.%2: %3").arg(table, field, problem), QString());
        return false;
    }
    const ColumnTypeWriter types = typeWriter(conn.engine());

    // Declared outside the try block so that the handler can log the text as far as it was built;
    // it is empty if the failure came earlier.
    QString statement;
    try {
        // Identifiers cannot be bound as parameters, so both names pass the check before they
        // become part of the SQL text.
        const QString tableName = checkedSqlName(table);
        const QString fieldName = checkedSqlName(field);
        QString defaultClause;
        if (!defaultValue.isEmpty())
            defaultClause = QStringLiteral("    DEFAULT ") + sqlStringLiteral(defaultValue);
        if (!alter) {
            statement = QStringLiteral("ALTER TABLE ") + tableName + QStringLiteral("  ADD column ") + fieldName + u' '
                + types(column) + defaultClause;
            return Create_Sql(statement);
        }
        // The rebuild fills statement through the reference and logs its own errors, so a false
        // from it needs no second entry here.
        if (conn.engine() == db::Engine::SQLite)
            return alterColumnSQLite(tableName, fieldName, column, statement);
        const QString columnType = types(column);
        // USING casts the existing values explicitly. Without it PostgreSQL refuses changes that
        // have no automatic conversion, such as text to integer.
        statement = QStringLiteral("ALTER TABLE ") + tableName + QStringLiteral("  ALTER column ") + fieldName
            + QStringLiteral(" TYPE ") + columnType + QStringLiteral(" USING ") + fieldName + QStringLiteral("::")
            + columnType;
        // Type and default go into one ALTER TABLE, so both take effect or neither does. The
        // clause built for ADD serves here too, giving "SET    DEFAULT '...'".
        if (!defaultValue.isEmpty())
            statement += QStringLiteral(",  ALTER column ") + fieldName + QStringLiteral(" SET") + defaultClause;
        return Create_Sql(statement);
    } catch (const std::exception& e) {
        appendReorgErrorLog(reorgLogDirectory(), errorMessage(e), statement);
        return false;
    }
}

bool TDMREORG::Create_Sql(const QString& statement)
{
    // The error ends here as a log entry and false, which lets the field update go on with the
    // next column.
    try {
        tenant().exec(statement);
        return true;
    } catch (const std::exception& e) {
        appendReorgErrorLog(reorgLogDirectory(), errorMessage(e), statement);
        return false;
    }
}

// SQLite cannot change a column's type in place: the table is built anew with
// the changed column, the rows are copied over, and the indexes and triggers
// of the old table are created again, all in one transaction.
bool TDMREORG::alterColumnSQLite(const QString& table, const QString& field, const ColumnSpec& column,
                                 QString& statement)
{
    db::Connection& conn = tenant();
    const QString newType = typeWriter(conn.engine())(column);
    QStringList statements;
    try {
        const QString tableSql =
            conn.selectValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                             {table})
                .toString();
        const bool autoIncrement = tableSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
        QStringList definitions;
        QStringList names;
        db::Rows info = conn.select(QStringLiteral("PRAGMA table_info(") + table + u')');
        // The rows come in column order, and definitions and names grow in step, so the rebuilt
        // table keeps the order of the old one.
        while (info.next()) {
            const QString name = info.value(QStringLiteral("name")).toString();
            const QVariant oldDefault = info.value(QStringLiteral("dflt_value"));
            QString definition = name + u' ';
            if (name.compare(field, Qt::CaseInsensitive) == 0) {
                definition += newType;
                // A new default is plain text and has to be quoted. The old one comes from
                // dflt_value, which already holds SQL text with its quotes, and is appended as it
                // stands; quoting it again would change the value.
                if (!column.defaultValue.isEmpty())
                    definition += QStringLiteral(" DEFAULT ") + sqlStringLiteral(column.defaultValue);
                else if (!oldDefault.isNull())
                    definition += QStringLiteral(" DEFAULT ") + oldDefault.toString();
            } else {
                // Columns of an older release's declaration are brought up to
                // date with the same rebuild.
                definition += db::TypeMap::currentSqliteDeclaration(info.value(QStringLiteral("type")).toString());
                if (info.value(QStringLiteral("pk")).toInt() == 1)
                    definition += autoIncrement ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT") : QStringLiteral(" PRIMARY KEY");
                if (info.value(QStringLiteral("notnull")).toInt() != 0)
                    definition += QStringLiteral(" NOT NULL");
                if (!oldDefault.isNull())
                    definition += QStringLiteral(" DEFAULT ") + oldDefault.toString();
            }
            definitions << definition;
            names << name;
        }
        // The new table needs a name of its own while the old one still exists: KUNDEN is built as
        // KUNDEN_KHNEU.
        const QString rebuilt = table + QStringLiteral("_KHNEU");
        statements << QStringLiteral("CREATE TABLE ") + rebuilt + QStringLiteral("\n(\n") + definitions.join(QStringLiteral(",\n"))
                + QStringLiteral("\n)");
        // Both column lists are the same text, so values are matched by name and not by position:
        // "INSERT INTO KUNDEN_KHNEU (NR,NAME) SELECT NR,NAME FROM KUNDEN".
        statements << QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(rebuilt, names.join(u','), table);
        // The drop must follow the copy and precede the rename, which needs the old name to be
        // free.
        statements << QStringLiteral("DROP TABLE ") + table;
        statements << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, table);
        // Read now because DROP TABLE removes the indexes and triggers with their table. Entries
        // without sql are the indexes SQLite makes itself for keys and unique columns; they come
        // back with CREATE TABLE. The rest are queued after the rename, since their text refers to
        // the old table name.
        db::Rows dependents = conn.select(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE "
                                                         "AND type IN ('index', 'trigger') AND sql IS NOT NULL"),
                                          {table});
        while (dependents.next())
            statements << dependents.value(0).toString();
        // Set before anything runs, so that a failure is logged with the whole script.
        statement = statements.join(QStringLiteral(";\n"));

        // Views that read the table are checked at the rename otherwise; they
        // stay as they are and see the rebuilt table under its old name.
        conn.exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
        try {
            db::Transaction tx(conn);
            for (const QString& s : statements)
                conn.exec(s);
            tx.commit();
        } catch (...) {
            // The setting belongs to the connection and would outlast the rebuild. By now the
            // transaction object has already been destroyed by the unwinding; the error then goes
            // on to the outer handler, which logs it.
            conn.exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
            throw;
        }
        conn.exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        return true;
    } catch (const std::exception& e) {
        // Still empty when a catalogue query failed before the script was complete; the log then
        // gets the statements collected up to that point.
        if (statement.isEmpty())
            statement = statements.join(QStringLiteral(";\n"));
        appendReorgErrorLog(reorgLogDirectory(), errorMessage(e), statement);
        return false;
    }
}
