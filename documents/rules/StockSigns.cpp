#include "documents/rules/StockSigns.h"

#include "core/db/DataSet.h"
#include "core/db/Field.h"

namespace kh {

namespace {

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

bool movesStock(const QString& richtung, const QString& belegart)
{
    const QChar r = first(richtung), a = first(belegart);
    if (r == u'V')
        return a != u'N' && a != u'F';
    if (r == u'E')
        return a != u'B';
    return true;
}

int GB_SETLAGERFAKTOR(kh::db::DataSet& line)
{
    return stockSign(line.FieldByName(QStringLiteral("BP_KENNZEICHEN")).asString(),
                     line.FieldByName(QStringLiteral("BP_BELEGART")).asString(),
                     line.FieldByName(QStringLiteral("BP_POSART")).asString());
}

} // namespace kh
