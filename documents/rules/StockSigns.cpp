/*
 * Decides the direction in which a line moves stock from one ordered table of rules. stockSign
 * scans the table for a single line, stockSignSql turns its rows into an SQL expression, and
 * bookedSide builds on the sign to choose the side. movesStock keeps its own short list of types,
 * so a new type that only promises goods must be added there as well.
 */
#include "documents/rules/StockSigns.h"

#include "core/db/DataSet.h"
#include "core/db/Field.h"

#include <QStringList>

namespace kh {

namespace {

// Narrow rows stand before the '*' row of their direction: with V and '*' first, a sales credit
// note would give -1 instead of +1. Rows of one direction must also stay together, because
// stockSignSql opens a new CASE whenever the direction changes.
const StockSignRow kSigns[] = {
    {'*', '*', 'T', 0, "a text line carries no goods"},
    {'V', 'G', '*', +1, "sales credit note: the customer sends goods back"},
    {'V', 'K', '*', +1, "sales complaint: the goods come back"},
    {'V', '*', '*', -1, "every other sales type (offer, order, delivery note, invoice) issues goods"},
    {'E', 'G', '*', -1, "purchase credit note: goods go back to the supplier"},
    {'E', '*', '*', +1, "every other purchase type (order, delivery note, invoice, complaint) receives goods"},
    {'L', 'A', '*', -1, "stock batch issue"},
    {'L', '*', '*', +1, "stock batch receipt (Z) and every other batch type"},
};

// A blank gives a null character, which only a '*' in the table matches: direction V with an empty
// type yields -1.
QChar first(const QString& s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? QChar() : t.at(0).toUpper();
}

} // namespace

const StockSignRow* stockSignTable(int* count)
{
    if (count)
        *count = int(sizeof(kSigns) / sizeof(kSigns[0]));
    return kSigns;
}

int stockSign(const QString& richtung, const QString& belegart, const QString& posart)
{
    const QChar r = first(richtung), a = first(belegart), k = first(posart);
    for (const StockSignRow& row : kSigns) {
        if (row.richtung != u'*' && row.richtung != r)
            continue;
        if (row.belegart != u'*' && row.belegart != a)
            continue;
        if (row.posart != u'*' && row.posart != k)
            continue;
        return row.sign;
    }
    return 0;
}

// Looks at direction and type alone, so a text line can still give true; its sign of 0 is what
// keeps stock unchanged.
bool movesStock(const QString& richtung, const QString& belegart)
{
    const QChar r = first(richtung), a = first(belegart);
    if (r == u'V')
        return a != u'N' && a != u'F';
    if (r == u'E')
        return a != u'B';
    return true;
}

BookedSide bookedSide(const QString& richtung, const QString& belegart, const QString& posart, int posnr)
{
    const int s = stockSign(richtung, belegart, posart);
    if (first(richtung) != u'L')
        return {richtung.trimmed().toUpper(), s};
    // Deposit rows must be caught before the side is chosen by sign: type Z with posnr 0 has s =
    // +1 and becomes V with -1, while a stock row of type Z becomes E with +1.
    if (first(posart) == u'P')
        return {posnr == 1 ? QStringLiteral("E") : QStringLiteral("V"), -s};
    return {s > 0 ? QStringLiteral("E") : QStringLiteral("V"), s};
}

QString stockSignSql(QChar posart, const QString& alias)
{
    // One simple CASE per direction, in the table's order: each line's
    // direction and type are compared once, which large sums feel.
    const QString k = alias + QStringLiteral("BP_KENNZEICHEN");
    const QString a = alias + QStringLiteral("BP_BELEGART");
    QString sql = QStringLiteral("CASE %1").arg(k);
    QChar richtung;
    bool inner = false;   // a direction's CASE is open
    for (const StockSignRow& row : kSigns) {
        if (row.posart != u'*' && row.posart != posart.toUpper())
            continue;
        if (row.richtung != richtung) {
            if (inner)
                sql += QStringLiteral(" ELSE 0 END");
            richtung = row.richtung;
            sql += QStringLiteral(" WHEN '%1' THEN CASE %2").arg(row.richtung).arg(a);
            inner = true;
        }
        if (!inner)
            continue;   // rows after the direction's catch-all never match
        // The catch-all becomes the ELSE and closes the inner CASE. For V and kind A this gives
        // WHEN 'G' THEN 1 WHEN 'K' THEN 1 ELSE -1 END.
        if (row.belegart == u'*') {
            sql += QStringLiteral(" ELSE %1 END").arg(row.sign);
            inner = false;
        } else {
            sql += QStringLiteral(" WHEN '%1' THEN %2").arg(row.belegart).arg(row.sign);
        }
    }
    if (inner)
        sql += QStringLiteral(" ELSE 0 END");
    return sql + QStringLiteral(" ELSE 0 END");
}

int GB_SETLAGERFAKTOR(kh::db::DataSet& line)
{
    return stockSign(line.FieldByName(QStringLiteral("BP_KENNZEICHEN")).asString(),
                     line.FieldByName(QStringLiteral("BP_BELEGART")).asString(),
                     line.FieldByName(QStringLiteral("BP_POSART")).asString());
}

} // namespace kh
