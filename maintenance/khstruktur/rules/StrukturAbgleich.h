#pragma once
// KHSTRUKTUR's work: bring the tables of a database up to the structure file
// by adding the columns the file lists and a table lacks. Columns are only
// ever added, never removed or changed.
//
// The tables are those of the database the data directory names (its
// KISTENHOF.ADD) or of the server a connection string names. Each column is
// added by a statement of its own, written by the field update's writer, so an
// added column gets the same type a freshly created table gives it on that
// engine. The statements of one table run in one transaction: a table is
// either brought up to date whole or left as it was.

#include "core/db/Connection.h"
#include "core/dbmaint/StructureFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace kh::khstruktur {

// The directory with its separator at the end (an empty text stays empty).
QString MitBackslash(const QString& directory);

// What the text of the directory edit names: an existing directory is the
// database file KISTENHOF.ADD in it, any other text a server connection
// string. Throws std::runtime_error when neither (a missing database file,
// a text libpq cannot read), with the reason.
db::ConnectionParams datenQuelle(const QString& text);

// The column type of an added column from a structure-file line
// "<FIELD>=<TYPE>,<SIZE>,...", in the engine's types (as a fresh table of the
// structure file gets it); empty for a line without "=".
QString DDLTyp(const QString& line, db::Engine engine);

// One table read from the database: its columns and index lines.
struct TabellenLesung
{
    QStringList felder;   // column names in table order
    QStringList typen;    // the structure file's type name of each column
    QList<int> groessen;  // length (or precision) of each column, 0 where none
    QStringList indexe;   // "<name>=<columns>", "*=<columns>" for the primary key
};

// Raised when a table cannot be read: another program holds it, or a column
// has a type the structure file has no name for.
class LeseFehler : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads one table; another program holding it (it cannot be had
// exclusively) or a column of a foreign type throw LeseFehler, a database
// error goes on as it is.
TabellenLesung tabelleLesen(db::Connection& conn, const QString& table);

struct Vergleich
{
    QStringList fehlend;      // fields of the file the table lacks, in file order
    QStringList ueberzaehlig; // fields of the table the file lacks (kept as they are)
};
// Names compared without regard to case.
Vergleich vergleichen(const TableStructure& datei, const QStringList& tabellenFelder);

// One ALTER TABLE ... ADD COLUMN per missing field, in file order. Names are
// checked and every field line is checked before a statement is written:
// throws StructureNameError or StructureFieldError.
QStringList alterScript(const QString& table, const TableStructure& datei, const QStringList& fehlend,
                        db::Engine engine);

// Runs the statements of one table in one transaction; on an error the table
// is left as it was and the error goes on.
void scriptAusfuehren(db::Connection& conn, const QStringList& statements,
                      const std::function<void(const QString&)>& statement = {});

// What a run asks and tells on the way.
struct LaufHooks
{
    // The question before a table is changed; empty: no question, every
    // table is changed.
    std::function<bool(const QString& question)> frage;
    // Before each table: its position (from 1), the number of tables.
    std::function<void(int position, int anzahl, const QString& table)> tabelle;
    std::function<void(const QString& text)> status;       // the status text
    std::function<void(const QString& line)> protokoll;    // a line of the run log
    std::function<void(const QString& script)> script;     // the script of the table in work
    std::function<void(const QString& statement)> anweisung; // each statement as it runs
};

struct LaufErgebnis
{
    QStringList protokoll;
    // Empty when the run went through; otherwise what ended it.
    QString fehler;
};

inline constexpr const char* kScriptFehler = "Fehler bei SQL-Scripterstellung";

// "Start Datenkonvertierung": every table of the database in name order.
LaufErgebnis datenkonvertierung(db::Connection& conn, const StructureFile& datei, const LaufHooks& hooks);

} // namespace kh::khstruktur
