/*
 * Compares the tables of an open database with a parsed structure file and adds the columns they
 * lack. datenkonvertierung drives the work: for each table name from the catalogue, tabelleLesen
 * reads the columns, vergleichen finds the missing ones, alterScript turns them into statements
 * and scriptAusfuehren runs these in one transaction. A table that cannot be read or has no
 * description is logged and passed over, while a failure in writing or running a script ends the
 * run with its text in the result. The caller supplies the connection, whose parameters
 * datenQuelle can build from a text.
 */
#include "maintenance/khstruktur/rules/StrukturAbgleich.h"

#include "core/db/Catalogue.h"
#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"
#include "core/db/ExclusiveOpen.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/dbmaint/FieldDefinition.h"
#include "core/dbmaint/TableDdl.h"

#include <QFileInfo>

namespace kh::khstruktur {

namespace {

// The engine is captured by value, so the writer stays usable after this call has returned.
ColumnTypeWriter typeWriter(db::Engine engine)
{
    // Size and decimals are texts; one that is empty or no number reaches the type map as 0.
    return [engine](const ColumnSpec& c) {
        return db::TypeMap::columnType(engine, c.type, c.size.trimmed().toInt(), c.decimals.trimmed().toInt());
    };
}

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

QString MitBackslash(const QString& directory)
{
    // An empty text must stay empty: with a "/" added it would name the root directory.
    if (directory.isEmpty() || directory.endsWith(u'/'))
        return directory;
    return directory + u'/';
}

db::ConnectionParams datenQuelle(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw std::runtime_error("Kein Datenverzeichnis angegeben");
    db::ConnectionParams params;
    // The directory test picks the engine: an existing directory gives SQLite parameters, any
    // other text PostgreSQL ones.
    if (QFileInfo(trimmed).isDir()) {
        params = db::ConnectionParams::forTenant(1, trimmed);
        // SQLite ordinarily creates a missing file on opening, so the file has to exist before
        // anything is opened.
        if (!QFileInfo(params.database).isFile())
            throw std::runtime_error(QStringLiteral("Datenbank nicht gefunden: %1").arg(params.database).toStdString());
    } else {
        // Not a directory: a server connection string, read by libpq's
        // parser (a path that does not exist reads as no connection string).
        db::ConnectionString::parse(trimmed);
        // The parser's result is dropped; the call above matters only for the exception it raises
        // on an unreadable text.
        params = db::ConnectionParams::forTenant(2, trimmed);
    }
    params.applicationName = QStringLiteral("KHSTRUKTUR");
    return params;
}

QString DDLTyp(const QString& line, db::Engine engine)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {};
    // Only the first "=" splits: "F=CHAR,30" hands on "CHAR,30". Split and alterColumn are the
    // same as in alterScript, so both arrive at the same type.
    const ColumnSpec column = alterColumn(splitFieldForComparison(line.mid(eq + 1)));
    return typeWriter(engine)(column);
}

TabellenLesung tabelleLesen(db::Connection& conn, const QString& table)
{
    db::Table dataset(conn, table);
    // Asked before the catalogue is read, so a table in use is refused without a partial result.
    if (!db::opensExclusively(dataset))
        throw LeseFehler(QStringLiteral("%1 wird von einem anderen Programm benutzt").arg(table).toStdString());
    TabellenLesung out;
    db::Catalogue catalogue = conn.catalogue();
    for (const db::ColumnInfo& c : catalogue.columns(table)) {
        // An empty type name marks a type without a name in the structure file; one such column
        // refuses the whole table.
        if (c.typeName.isEmpty())
            throw LeseFehler(QStringLiteral("%1.%2: unbekannter Feldtyp").arg(table, c.name).toStdString());
        out.felder << c.name;
        out.typen << c.typeName;
        out.groessen << c.length;
    }
    for (const db::IndexInfo& i : catalogue.indexes(table)) {
        // An index named PRIMARY, in any case, over AR_NR becomes "*=AR_NR".
        const bool primary = i.name.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
        out.indexe << (primary ? QStringLiteral("*") : i.name) + u'=' + i.expression;
    }
    return out;
}

Vergleich vergleichen(const TableStructure& datei, const QStringList& tabellenFelder)
{
    // With AR_NR and AR_PREIS in the file and AR_NR and AR_ALT in the table, fehlend holds
    // AR_PREIS and ueberzaehlig AR_ALT.
    Vergleich v;
    for (const StructureField& f : datei.fields)
        if (!tabellenFelder.contains(f.name, Qt::CaseInsensitive))
            v.fehlend << f.name;
    for (const QString& name : tabellenFelder)
        if (!datei.field(name))
            v.ueberzaehlig << name;
    return v;
}

QStringList alterScript(const QString& table, const TableStructure& datei, const QStringList& fehlend,
                        db::Engine engine)
{
    // Identifiers cannot be bound as parameters and go into the SQL text itself, hence the check.
    const QString tableName = checkedSqlName(table);
    const ColumnTypeWriter types = typeWriter(engine);
    QStringList statements;
    for (const QString& name : fehlend) {
        const StructureField* field = datei.field(name);
        // A name without a description yields neither a statement nor an error.
        if (!field)
            continue;
        const FieldItems items = splitFieldForComparison(field->definition);
        // Throwing discards the statements collected so far: the caller gets the script of all
        // fields or none.
        if (const QString problem = fieldDefinitionProblem(items, false); !problem.isEmpty())
            throw StructureFieldError(QStringLiteral("%1.%2: %3").arg(table, name, problem).toStdString());
        statements << QStringLiteral("ALTER TABLE ") + tableName + QStringLiteral(" ADD COLUMN ")
                + columnDefinition(name, alterColumn(items), types);
    }
    return statements;
}

void scriptAusfuehren(db::Connection& conn, const QStringList& statements,
                      const std::function<void(const QString&)>& statement)
{
    // Stands outside the try: if begin throws, there is no transaction to roll back.
    conn.begin();
    try {
        for (const QString& s : statements) {
            // Told before the statement runs, so a failing statement is the last one the hook
            // sees.
            if (statement)
                statement(s);
            conn.exec(s);
        }
        conn.commit();
    } catch (...) {
        // Both engines undo ALTER TABLE on rollback. An error of the rollback itself is swallowed
        // so that the rethrow below hands on the original one.
        try {
            conn.rollback();
        } catch (const std::exception&) {
            // the connection is gone; nothing was committed
        }
        throw;
    }
}

LaufErgebnis datenkonvertierung(db::Connection& conn, const StructureFile& datei, const LaufHooks& hooks)
{
    LaufErgebnis result;
    auto log = [&](const QString& line) {
        result.protokoll << line;
        if (hooks.protokoll)
            hooks.protokoll(line);
    };
    auto status = [&](const QString& text) {
        if (hooks.status)
            hooks.status(text);
    };

    QStringList tables;
    try {
        tables = conn.catalogue().tables();
    } catch (const std::exception& e) {
        result.fehler = errorText(e);
        return result;
    }
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QString& name = tables[i];
        if (hooks.tabelle)
            hooks.tabelle(int(i + 1), int(tables.size()), name);
        status(name);

        TabellenLesung gelesen;
        try {
            gelesen = tabelleLesen(conn, name);
        } catch (const std::exception&) {
            log(QStringLiteral("§§§ ") + name + QStringLiteral(" Felder konnten nicht gelesen werden"));
            continue;
        }
        const TableStructure beschreibung = datei.table(name);
        if (beschreibung.fields.isEmpty()) {
            log(QStringLiteral("<<< ") + name + QStringLiteral(" Strukturbeschreibung fehlt"));
            continue;
        }
        const Vergleich v = vergleichen(beschreibung, gelesen.felder);
        if (v.fehlend.isEmpty()) {
            log(name + QStringLiteral(" nicht geändert "));
            continue;
        }

        QStringList script;
        try {
            // The script is complete before the question is asked, so a bad field line ends the
            // run with this table untouched; tables changed earlier stay changed.
            script = alterScript(name, beschreibung, v.fehlend, conn.engine());
        } catch (const std::exception& e) {
            result.fehler = QString::fromLatin1(kScriptFehler) + u'\n' + errorText(e);
            return result;
        }
        if (hooks.script)
            hooks.script(script.join(QStringLiteral(";\n")));
        if (hooks.frage && !hooks.frage(QStringLiteral("Struktur von  ") + name + QStringLiteral(" anpassen  ?"))) {
            log(QStringLiteral("### ") + name + QStringLiteral(" geändert "));
            continue;
        }
        status(name + QStringLiteral(" wird angepasst"));
        try {
            scriptAusfuehren(conn, script, hooks.anweisung);
        } catch (const std::exception& e) {
            // The log of the tables done so far goes back with the error; the tables after this
            // one are not visited.
            result.fehler = errorText(e);
            return result;
        }
        log(QStringLiteral("*** ") + name + QStringLiteral(" geändert "));
    }
    return result;
}

} // namespace kh::khstruktur
