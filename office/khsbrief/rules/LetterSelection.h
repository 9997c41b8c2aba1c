#pragma once
// What the serial letters fetch: the address table, the fields, the ranges
// and the sort order the user chose, turned into one statement (its lines
// and bound parameters). Field names come only from the table's own columns;
// the "Von"/"Bis" texts are bound as values of their column's type.

#include "core/db/Catalogue.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace kh::khsbrief {

struct AddressTable
{
    QString table;        // KUNDEN, LIEFER
    QString emailColumn;  // KD_EMAIL, LI_EMAIL
    QString townColumn;
    QString streetColumn;
    QStringList defaultFields;  // always fetched: name, town, street, postal code, e-mail
};

const AddressTable& customerTable();
const AddressTable& supplierTable();

// A row of the selection grid ("Feldname", "Von", "Bis") and of the sort grid.
struct SelectionRow
{
    QString field, von, bis;
    bool operator==(const SelectionRow&) const = default;
};
struct SortRow
{
    QString field, order;
    bool operator==(const SortRow&) const = default;
};

inline const QString Aufsteigend = QStringLiteral("aufsteigend");
inline const QString Absteigend = QStringLiteral("absteigend");

// Dropping a field on a grid: nothing when the grid has it already; a new
// row only when the last row's field is filled, else the empty last row
// takes it. Sort rows start "aufsteigend". True when the field was added.
bool dropField(QList<SelectionRow>& rows, const QString& field);
bool dropField(QList<SortRow>& rows, const QString& field);

// The remove buttons: the row goes and the rows below move up; the last
// remaining row is emptied instead.
template <class Row>
void removeRow(QList<Row>& rows, int row)
{
    if (row < 0 || row >= rows.size())
        return;
    if (rows.size() == 1)
        rows[0] = Row();
    else
        rows.removeAt(row);
}

// The sort order cell as typed: "A" (any case) -> "aufsteigend", "D" ->
// "absteigend", anything else as typed.
QString sortOrderTyped(const QString& typed);

// The fields to fetch, in field-list order: the checked ones and the table's
// default fields.
QStringList fieldsToFetch(const QStringList& fieldList, const QSet<QString>& checked, const AddressTable& table);

struct LetterChoices
{
    AddressTable table;
    QStringList fields;   // from fieldsToFetch
    bool onlyWithEmail = false;  // CB1
    QList<SelectionRow> selection;
    QList<SortRow> sort;
};

struct LetterStatement
{
    QStringList lines;
    QVariantMap params;  // VON<field>, BIS<field> in their columns' types
    // Not empty: the choices were refused (a value that does not fit its
    // column, a field the table does not have); nothing is to be prepared.
    QString error;
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

// The statement of the choices; columns: the address table's columns.
LetterStatement buildLetterStatement(const LetterChoices& choices, const std::vector<kh::db::ColumnInfo>& columns);

// A typed text as a value of the column's type; false when it does not fit
// (a number column and "abc", a date column and "31.02.2026").
bool valueForColumn(const kh::db::ColumnInfo& column, const QString& text, QVariant* value);

} // namespace kh::khsbrief
