/*
 * Turns the choices made on the letter grids into one SQL statement with bound values. The grid
 * helpers keep a field from being dropped twice, fieldsToFetch settles the column list, and
 * buildLetterStatement looks each field name up among the table's columns before joining it into
 * the text. The typed range ends pass through valueForColumn and travel as parameters. The first
 * problem found ends the build with an error and no lines. Apart from the two constant table
 * descriptions nothing is kept between calls.
 */
#include "office/khsbrief/rules/LetterSelection.h"

#include "core/base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

namespace kh::khsbrief {

using kh::db::ColumnInfo;
using kh::db::FieldType;

// The static local lives until the program ends, so a caller may hold a pointer to it, as
// SerialLetters does.
const AddressTable& customerTable()
{
    static const AddressTable t{QStringLiteral("KUNDEN"), QStringLiteral("KD_EMAIL"), QStringLiteral("KD_ORT"),
                                QStringLiteral("KD_STRASSE"),
                                QStringLiteral("KD_NAME1,KD_ORT,KD_STRASSE,KD_PLZ,KD_EMAIL").split(QLatin1Char(','))};
    return t;
}

const AddressTable& supplierTable()
{
    static const AddressTable t{QStringLiteral("LIEFER"), QStringLiteral("LI_EMAIL"), QStringLiteral("LI_ORT"),
                                QStringLiteral("LI_STRASSE"),
                                QStringLiteral("LI_NAME1,LI_ORT,LI_STRASSE,LI_PLZ,LI_EMAIL").split(QLatin1Char(','))};
    return t;
}

namespace {

// Shared by both grids. Only the last row is tested for being empty: a grid of one empty row still
// has one row after the first drop and two after the second. The empty row is replaced whole, so a
// Von or Bis already typed on it is cleared.
template <class Row>
bool dropOn(QList<Row>& rows, const QString& field, const QString& order)
{
    if (field.isEmpty())
        return false;
    for (const Row& r : rows)
        if (r.field.compare(field, Qt::CaseInsensitive) == 0)
            return false;
    Row row;
    row.field = field;
    // SelectionRow has no order member, so this assignment must not be compiled for it; a plain if
    // would not build.
    if constexpr (std::is_same_v<Row, SortRow>)
        row.order = order;
    if (!rows.isEmpty() && rows.last().field.isEmpty())
        rows.last() = row;
    else
        rows.append(row);
    return true;
}

// The result points into the caller's vector and is valid only as long as that vector stays
// unchanged; nullptr means the table has no such column.
const ColumnInfo* columnNamed(const std::vector<ColumnInfo>& columns, const QString& name)
{
    for (const ColumnInfo& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace

bool dropField(QList<SelectionRow>& rows, const QString& field)
{
    return dropOn(rows, field, QString());
}

bool dropField(QList<SortRow>& rows, const QString& field)
{
    return dropOn(rows, field, Aufsteigend);
}

// Other texts are kept, but buildLetterStatement sorts descending only for exactly "absteigend";
// whatever else stands in the cell sorts ascending.
QString sortOrderTyped(const QString& typed)
{
    if (typed.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0)
        return Aufsteigend;
    if (typed.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
        return Absteigend;
    return typed;
}

QStringList fieldsToFetch(const QStringList& fieldList, const QSet<QString>& checked, const AddressTable& table)
{
    QStringList out;
    // Walking the field list, not the checked set, gives the column order. Checked names must
    // match in case, default names need not; a default field the list lacks is simply not fetched.
    for (const QString& f : fieldList) {
        bool take = checked.contains(f);
        for (const QString& d : table.defaultFields)
            take = take || d.compare(f, Qt::CaseInsensitive) == 0;
        if (take)
            out.append(f);
    }
    return out;
}

// Leaves *value untouched whenever it returns false. Numbers, dates and times are read from the
// trimmed text.
bool valueForColumn(const ColumnInfo& column, const QString& text, QVariant* value)
{
    const QString t = text.trimmed();
    bool ok = false;
    switch (column.fieldType) {
    case FieldType::Integer: {
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            *value = n;
        return ok;
    }
    case FieldType::Float: {
        // German notation goes first because the point is its group separator: "1.234" becomes
        // 1234. Only a text it rejects is read with a decimal point.
        double d = QLocale(QLocale::German).toDouble(t, &ok);
        if (!ok)
            d = t.toDouble(&ok);
        if (ok)
            *value = d;
        return ok;
    }
    case FieldType::Currency: {
        auto c = kh::Currency::parseGerman(t);
        if (!c)
            c = kh::Currency::parse(t);
        if (c)
            *value = QVariant::fromValue(*c);
        return c.has_value();
    }
    case FieldType::Boolean: {
        const QString l = t.toLower();
        if (l == u"t" || l == u"true" || l == u"1" || l == u"ja" || l == u"j")
            *value = true;
        else if (l == u"f" || l == u"false" || l == u"0" || l == u"nein" || l == u"n")
            *value = false;
        else
            return false;
        return true;
    }
    case FieldType::Date: {
        // The strict two-digit form comes first, then "1.2.2026", then ISO "2026-02-01". A day
        // that does not exist, such as 31.02.2026, fails all three.
        QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid())
            d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
        if (!d.isValid())
            d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            *value = d;
        return d.isValid();
    }
    case FieldType::DateTime: {
        QDateTime dt = QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy hh:mm"));
        if (!dt.isValid()) {
            // A date without a time counts as midnight at the start of that day.
            const QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (!dt.isValid())
            dt = QDateTime::fromString(t, Qt::ISODate);
        if (dt.isValid())
            *value = dt;
        return dt.isValid();
    }
    case FieldType::Time: {
        QTime tm = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
        if (!tm.isValid())
            tm = QTime::fromString(t, QStringLiteral("hh:mm"));
        if (tm.isValid())
            *value = tm;
        return tm.isValid();
    }
    case FieldType::Blob:
        return false;
    // Text columns take the typed text itself, not the trimmed copy, so blanks around it stay part
    // of the value.
    default:
        *value = text;
        return true;
    }
}

LetterStatement buildLetterStatement(const LetterChoices& choices, const std::vector<ColumnInfo>& columns)
{
    LetterStatement st;
    // A fresh object is returned, so lines and parameters gathered before the problem never reach
    // the caller.
    auto refuse = [&](const QString& error) {
        LetterStatement refused;
        refused.error = error;
        return refused;
    };
    // Every name that reaches the text is one of the table's columns.
    auto checked = [&](const QString& field) -> const ColumnInfo* { return columnNamed(columns, field); };
    for (const QString& f : choices.fields)
        if (!checked(f))
            return refuse(QStringLiteral("Unbekanntes Feld ") + f);
    if (choices.fields.isEmpty())
        return refuse(QStringLiteral("Es wurden keine Datensätze ausgewählt"));

    // The constant TRUE becomes the first column, OK, so every fetched row starts out marked.
    st.lines << QStringLiteral("SELECT TRUE as OK, K. ") + choices.fields.join(QLatin1Char(',')) + QStringLiteral(" FROM ")
                    + choices.table.table + QStringLiteral(" K");
    bool haveCondition = false;
    if (choices.onlyWithEmail) {
        if (!checked(choices.table.emailColumn))
            return refuse(QStringLiteral("Unbekanntes Feld ") + choices.table.emailColumn);
        // In SQL a NULL address compared with '' is not true, so this drops rows with NULL as well
        // as those with an empty address.
        st.lines << QStringLiteral("WHERE ") + choices.table.emailColumn + QStringLiteral(" <> ''");
        haveCondition = true;
    }
    for (const SelectionRow& row : choices.selection) {
        // This test stands before the column lookup, so an unfinished grid row is passed over
        // rather than refused.
        if (row.field.isEmpty() || row.von.isEmpty())
            continue;
        const ColumnInfo* column = checked(row.field);
        if (!column)
            return refuse(QStringLiteral("Unbekanntes Feld ") + row.field);
        QVariant von, bis;
        if (!valueForColumn(*column, row.von, &von))
            return refuse(QStringLiteral("Ungültiger Wert für %1: %2").arg(column->name, row.von));
        // An empty Bis next to a filled Von is refused on number and date columns, because an
        // empty text does not convert.
        if (!valueForColumn(*column, row.bis, &bis))
            return refuse(QStringLiteral("Ungültiger Wert für %1: %2").arg(column->name, row.bis));
        st.lines << (haveCondition ? QStringLiteral("AND") : QStringLiteral("WHERE"));
        haveCondition = true;
        // Parameter names are built from the catalogue's spelling, not the typed one, and the map
        // keys below repeat them without the colon: KD_PLZ gives :VONKD_PLZ and the key VONKD_PLZ.
        st.lines << column->name + QStringLiteral(" BETWEEN :VON") + column->name + QStringLiteral(" AND :BIS") + column->name;
        st.params.insert(QStringLiteral("VON") + column->name, von);
        st.params.insert(QStringLiteral("BIS") + column->name, bis);
    }
    bool firstSort = true;
    for (const SortRow& row : choices.sort) {
        if (row.field.isEmpty())
            continue;
        const ColumnInfo* column = checked(row.field);
        if (!column)
            return refuse(QStringLiteral("Unbekanntes Feld ") + row.field);
        // Separators are lines of their own; two sort fields give "ORDER BY", "KD_ORT DESC", ",",
        // "KD_NAME1 ASC".
        st.lines << (firstSort ? QStringLiteral("ORDER BY") : QStringLiteral(","));
        firstSort = false;
        st.lines << column->name + (row.order == Absteigend ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    return st;
}

} // namespace kh::khsbrief
