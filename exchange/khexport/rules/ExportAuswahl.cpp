/*
 * Turns the selection made for an export into a SELECT statement with bound parameters and opens a
 * query on it. The grid helpers keep the criteria and sort grids in shape, with a header in row 0
 * and data rows below. anweisungErstellen() looks up each chosen field among the table's columns,
 * writes the statement line by line and collects one Kriterium per placeholder. ergebnisOeffnen()
 * then has kriteriumWert() convert each text to its field's type and binds it under the same name.
 * Input that cannot be used ends in std::invalid_argument, thrown by refuse().
 */
#include "exchange/khexport/rules/ExportAuswahl.h"

#include "core/base/Currency.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <stdexcept>

namespace kh::khexport {

namespace {

const QString UserTable = QStringLiteral("USERTABLE");

// Because it is marked noreturn, the lambda in kriteriumWert() can end with this call although it
// declares a QVariant result.
[[noreturn]] void refuse(const QString& reason)
{
    throw std::invalid_argument(reason.toStdString());
}

// QList::value() gives an empty default outside the list, so a missing row or a short one reads as
// empty cells.
QString cell(const GridCells& grid, int row, int column)
{
    return grid.value(row).value(column);
}

// The pointer leads into the caller's vector and is valid only as long as that is unchanged.
// Callers go on with the column's own name rather than the spelling in the grid; blank and unknown
// names give nullptr.
const db::ColumnInfo* findColumn(const std::vector<db::ColumnInfo>& spalten, const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return nullptr;
    for (const db::ColumnInfo& c : spalten)
        if (c.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The stored SMTP password of the mail row of KHBASIS leaves the program
// empty; the other rows keep the column.
bool geheimeSpalte(const QString& tabelle, const QString& feld)
{
    return tabelle.compare(QStringLiteral("KHBASIS"), Qt::CaseInsensitive) == 0
           && feld.compare(QStringLiteral("KH_A6"), Qt::CaseInsensitive) == 0;
}

// The masked column keeps its name through the alias, so the result has the same columns as the
// table. arg() fills both %1 places, and TRIM lets a padded 'MAIL ' match too.
QString ausgewaehlt(const QString& tabelle, const QString& feld)
{
    const QString f = db::Dialect::identifier(feld);
    if (!geheimeSpalte(tabelle, feld))
        return f;
    return QStringLiteral("CASE WHEN KH_ART = 'FI' AND TRIM(KH_IND2) = 'MAIL' THEN '' ELSE %1 END AS %1").arg(f);
}

// No value means the text is neither a yes nor a no word, which lets the caller tell unreadable
// input from a plain false.
std::optional<bool> flag(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    for (const char* yes : {"T", "TRUE", "WAHR", "J", "JA", "Y", "YES", "1"})
        if (t == QLatin1String(yes))
            return true;
    for (const char* no : {"F", "FALSE", "FALSCH", "N", "NEIN", "NO", "0"})
        if (t == QLatin1String(no))
            return false;
    return std::nullopt;
}

QDate datum(const QString& text)
{
    QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    // Days and months without a leading zero, as in 5.3.2024, are caught by this second format.
    if (!d.isValid())
        d = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
    return d;
}

} // namespace

GridCells leererSelektGrid()
{
    return {{QStringLiteral("Feldname"), QStringLiteral("Von"), QStringLiteral("Bis")}, {QString(), QString(), QString()}};
}

GridCells leererSortGrid()
{
    return {{QStringLiteral("Feldname"), QStringLiteral("Sortierfolge")}, {QString(), QString()}};
}

bool ohneZeilen(const GridCells& grid)
{
    // A grid with only its header, or without any row, counts as empty too. Two or more data rows
    // do not, even with blank names; the statement loops skip such rows one by one.
    return grid.size() <= 1 || (grid.size() == 2 && cell(grid, 1, 0).isEmpty());
}

void feldEinfuegen(GridCells& grid, const QString& feld)
{
    // Without a header row there is no column count to build a new row from.
    if (grid.isEmpty())
        return;
    for (int r = 1; r < grid.size(); ++r)
        if (cell(grid, r, 0) == feld)
            return;
    const qsizetype columns = grid.first().size();
    if (grid.size() > 1 && cell(grid, int(grid.size()) - 1, 0).isEmpty()) {
        QStringList& last = grid.last();
        // The last row may be shorter than the header, so it is padded before cell 0 is written.
        // Bounds already typed in that row are kept.
        while (last.size() < columns)
            last << QString();
        last[0] = feld;
        return;
    }
    QStringList row(columns);
    row[0] = feld;
    grid << row;
}

void zeileEntfernen(GridCells& grid, int row)
{
    // Row 0 is the header and cannot be removed.
    if (row < 1 || row >= grid.size())
        return;
    // Two rows are the header and the only data row. Blanking that one leaves a row into which the
    // next field can go.
    if (grid.size() == 2) {
        grid[1] = QStringList(grid.first().size());
        return;
    }
    grid.removeAt(row);
}

QString sortEingabe(const QString& text)
{
    // The whole text has to be the single letter, so "asc" stays as typed.
    if (text.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0)
        return Aufsteigend;
    if (text.compare(QLatin1String("d"), Qt::CaseInsensitive) == 0)
        return Absteigend;
    return text;
}

QStringList exportTabellen(db::Connection& conn)
{
    QStringList tables;
    for (const QString& t : db::Catalogue(conn).tables())
        if (t.compare(UserTable, Qt::CaseInsensitive) != 0)
            tables << t;
    tables.sort(Qt::CaseInsensitive);
    return tables;
}

Anweisung anweisungErstellen(const ExportAuswahl& auswahl, const std::vector<db::ColumnInfo>& spalten)
{
    // Without columns there would be nothing to check the field names against. The user table is
    // refused here as well, because this overload can be called without the table list.
    if (auswahl.tabelle.compare(UserTable, Qt::CaseInsensitive) == 0 || spalten.empty())
        refuse(QStringLiteral("Tabelle %1 kann nicht exportiert werden").arg(auswahl.tabelle));
    const QString tabelle = db::Dialect::identifier(auswahl.tabelle);
    Anweisung a;
    a.zeilen << QStringLiteral("SELECT ");
    QStringList felder;
    // Names that are not columns are dropped. If none is left, the statement takes all fields,
    // just as with nothing checked.
    for (const QString& f : auswahl.felder)
        if (const db::ColumnInfo* c = findColumn(spalten, f))
            felder << c->name;
    // The mail row's password is masked in the statement, so "all fields" are named one by one.
    if (felder.isEmpty() && geheimeSpalte(tabelle, QStringLiteral("KH_A6")) && findColumn(spalten, QStringLiteral("KH_A6")))
        for (const db::ColumnInfo& c : spalten)
            felder << c.name;
    if (felder.isEmpty()) {
        a.zeilen << QStringLiteral("*");
    } else {
        for (int i = 0; i < felder.size(); ++i) {
            if (i > 0)
                a.zeilen << QStringLiteral(",");
            a.zeilen << ausgewaehlt(tabelle, felder[i]);
        }
    }
    a.zeilen << QStringLiteral("FROM ") + tabelle + QStringLiteral(" ");

    if (!ohneZeilen(auswahl.selekt)) {
        bool erste = true;
        for (int r = 1; r < auswahl.selekt.size(); ++r) {
            const db::ColumnInfo* c = findColumn(spalten, cell(auswahl.selekt, r, 0));
            const QString von = cell(auswahl.selekt, r, 1);
            const QString bis = cell(auswahl.selekt, r, 2);
            // A row counts only with a known field and a lower bound; an upper bound alone is
            // ignored. The masked column takes no condition, since the rows found would tell
            // something about its content.
            if (!c || von.isEmpty() || geheimeSpalte(tabelle, c->name))
                continue;
            const QString f = db::Dialect::identifier(c->name);
            // The flag follows the first row accepted, not the first row of the grid, so a skipped
            // row does not leave the statement starting with AND.
            a.zeilen << (erste ? QStringLiteral("WHERE") : QStringLiteral("AND"));
            erste = false;
            a.kriterien.push_back({QStringLiteral("VON") + f, von, c->fieldType, false});
            // An empty upper bound leaves the range open above.
            if (bis.isEmpty()) {
                a.zeilen << QStringLiteral("%1 >= :VON%1").arg(f);
            } else {
                // BE_DATUM from 01.01.2024 to 31.01.2024 gives "BE_DATUM BETWEEN :VONBE_DATUM AND
                // :BISBE_DATUM" and two criteria. Their names must equal the placeholders, so both
                // are built from the same f.
                a.zeilen << QStringLiteral("%1 BETWEEN :VON%1 AND :BIS%1").arg(f);
                a.kriterien.push_back({QStringLiteral("BIS") + f, bis, c->fieldType, true});
            }
        }
    }

    if (!ohneZeilen(auswahl.sort)) {
        bool erste = true;
        for (int r = 1; r < auswahl.sort.size(); ++r) {
            const db::ColumnInfo* c = findColumn(spalten, cell(auswahl.sort, r, 0));
            // Sorting by the masked column is left out too, as the order of the rows would depend
            // on the hidden value.
            if (!c || geheimeSpalte(tabelle, c->name))
                continue;
            a.zeilen << (erste ? QStringLiteral("ORDER BY") : QStringLiteral(","));
            erste = false;
            // Only the exact word Absteigend sorts downwards; an empty cell or any other text
            // sorts upwards. A typed "d" therefore has to pass through sortEingabe() first.
            a.zeilen << db::Dialect::identifier(c->name)
                            + (cell(auswahl.sort, r, 1) == Absteigend ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
        }
    }
    return a;
}

Anweisung anweisungErstellen(db::Connection& conn, const ExportAuswahl& auswahl)
{
    // The table must be in the export list before its columns are read from the catalogue.
    if (!exportTabellen(conn).contains(auswahl.tabelle, Qt::CaseInsensitive))
        refuse(QStringLiteral("Tabelle %1 kann nicht exportiert werden").arg(auswahl.tabelle));
    return anweisungErstellen(auswahl, db::Catalogue(conn).columns(auswahl.tabelle));
}

QVariant kriteriumWert(const Kriterium& k)
{
    const QString t = k.text.trimmed();
    // VON and BIS are both three letters long, so cutting three leaves the field name for the
    // message: VONBE_DATUM becomes BE_DATUM.
    const QString feld = k.name.mid(3);
    // The return type is there only so that the call fits into the conditional expressions below;
    // refuse() throws before anything is returned.
    const auto falsch = [&](const QString& was) -> QVariant {
        refuse(QStringLiteral("\"%1\" ist %2 für %3").arg(k.text, was, feld));
    };
    switch (k.type) {
    case db::FieldType::Integer: {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        return ok ? QVariant(v) : falsch(QStringLiteral("keine ganze Zahl"));
    }
    case db::FieldType::Float: {
        bool ok = false;
        QString n = t;
        // A comma marks German notation: "1.234,56" loses its dot and becomes 1234.56. Without a
        // comma the dot is the decimal point, so "1.234" is read as 1.234.
        if (n.contains(QLatin1Char(',')))
            n = n.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        const double v = QLocale::c().toDouble(n, &ok);
        return ok ? QVariant(v) : falsch(QStringLiteral("keine Zahl"));
    }
    case db::FieldType::Currency: {
        std::optional<Currency> v = t.contains(QLatin1Char(',')) ? Currency::parseGerman(t) : Currency::parse(t);
        // A text without a comma that the plain form rejects gets a second try in German notation
        // before it is refused.
        if (!v)
            v = Currency::parseGerman(t);
        return v ? QVariant::fromValue(*v) : falsch(QStringLiteral("keine Zahl"));
    }
    case db::FieldType::Boolean: {
        const std::optional<bool> v = flag(t);
        return v ? QVariant(*v) : falsch(QStringLiteral("kein Wahrheitswert (T/F)"));
    }
    case db::FieldType::Date: {
        const QDate d = datum(t);
        return d.isValid() ? QVariant(d) : falsch(QStringLiteral("kein Datum (TT.MM.JJJJ)"));
    }
    case db::FieldType::DateTime: {
        // A time of day with or without seconds is tried first; a text that fits neither format
        // has to be a plain date.
        for (const char* format : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
            if (dt.isValid())
                return dt;
        }
        const QDate d = datum(t);
        if (!d.isValid())
            return falsch(QStringLiteral("kein Datum (TT.MM.JJJJ)"));
        // A day as the upper bound takes in the whole day.
        return k.obereGrenze ? QDateTime(d, QTime(23, 59, 59, 999)) : QDateTime(d, QTime(0, 0));
    }
    case db::FieldType::Time: {
        QTime time = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(t, QStringLiteral("hh:mm"));
        return time.isValid() ? QVariant(time) : falsch(QStringLiteral("keine Uhrzeit (hh:mm)"));
    }
    case db::FieldType::Blob:
        return falsch(QStringLiteral("kein Suchwert"));
    default:
        // Other types get the text exactly as typed, with its outer blanks, not the trimmed copy
        // used above.
        return k.text;
    }
}

void ergebnisOeffnen(db::Query& q, const Anweisung& a)
{
    q.Close();
    q.setSQL(a.zeilen);
    // The criteria are converted in the order of the grid, so the first unreadable text is the one
    // reported.
    for (const Kriterium& k : a.kriterien)
        q.setParam(k.name, kriteriumWert(k));
    q.Open();
}

} // namespace kh::khexport
