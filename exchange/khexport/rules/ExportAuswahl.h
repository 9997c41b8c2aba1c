#pragma once
// What the user chooses on the selection page of KHEXPORT and the statement
// made of it: the table, the checked fields, the criteria grid (field, from,
// to) and the sort grid (field, order). Table and field names reach the SQL
// text only when they are a table or a field of the tenant database and a
// plain identifier; the criteria texts are bound, converted to the field's
// type ("dd.mm.yyyy" for dates).

#include "core/db/DbTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace kh::db {
class Connection;
class Query;
struct ColumnInfo;
}

namespace kh::khexport {

// A grid as its cells, row by row; row 0 is the header row.
using GridCells = QList<QStringList>;

inline const QString Aufsteigend = QStringLiteral("aufsteigend");
inline const QString Absteigend = QStringLiteral("absteigend");

// The two grids with their header row and one empty data row.
GridCells leererSelektGrid();
GridCells leererSortGrid();

// Whether the grid holds a single data row whose name is empty (no criteria).
bool ohneZeilen(const GridCells& grid);
// A field dropped on a grid: nothing when it is in the first column already;
// into the last row when that row's name is empty, else into a new last row.
void feldEinfuegen(GridCells& grid, const QString& feld);
// Removes a data row (1-based as in the grid); the only data row is emptied instead.
void zeileEntfernen(GridCells& grid, int row);
// A sort cell as typed: "a" / "d" (any case) become the order words, anything else stays.
QString sortEingabe(const QString& text);

// The tables offered for export: every table of the tenant database but the
// user table (it holds the password hashes), in name order.
QStringList exportTabellen(db::Connection& conn);

struct ExportAuswahl
{
    QString tabelle;
    QStringList felder;   // checked fields in list order; none: all
    GridCells selekt = leererSelektGrid();
    GridCells sort = leererSortGrid();
};

struct Kriterium
{
    QString name;   // parameter name ("VONBE_DATUM")
    QString text;   // as typed
    db::FieldType type = db::FieldType::String;
    bool obereGrenze = false;
};

struct Anweisung
{
    QStringList zeilen;   // the statement line by line
    std::vector<Kriterium> kriterien;
    QString text() const { return zeilen.join(QLatin1Char('\n')); }
};

// The statement for the table's columns (see the header). Throws
// std::invalid_argument when the table is no export table.
Anweisung anweisungErstellen(const ExportAuswahl& auswahl, const std::vector<db::ColumnInfo>& spalten);
Anweisung anweisungErstellen(db::Connection& conn, const ExportAuswahl& auswahl);

// A criterion text as the value of its field's type; throws
// std::invalid_argument with the reason when it does not convert.
QVariant kriteriumWert(const Kriterium& k);

// Closes the query, gives it the statement, binds every criterion converted
// to its field's type and opens it. A text that does not convert throws
// std::invalid_argument before anything is opened: the result stays closed.
void ergebnisOeffnen(db::Query& q, const Anweisung& a);

} // namespace kh::khexport
