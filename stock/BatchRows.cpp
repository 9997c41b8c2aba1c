/*
 * Checks and completes a batch row while it is being edited, working directly on the fields of the
 * dataset's current row. The two functions for posting refuse an incomplete row before they change
 * anything, then work out quantities and net amount and hand over to common for the fields both
 * kinds share. The cell functions run earlier, as a cell is left, and bring the dependent cells
 * back into line. rowValues and copyRow go by column position, so both must see the same column
 * order.
 */
#include "stock/BatchRows.h"

#include "documents/rules/StockSigns.h"

#include "core/base/GlobalRounding.h"
#include "core/db/DataSet.h"
#include "core/db/DbError.h"
#include "core/db/Field.h"

namespace kh {

using kh::db::DataSet;

namespace {

kh::db::Field& f(DataSet& ds, const char* name) { return ds.FieldByName(QLatin1String(name)); }
double num(DataSet& ds, const char* name) { return f(ds, name).asFloat(); }
QString text(DataSet& ds, const char* name) { return f(ds, name).asString().trimmed(); }
double r4(double x) { return BereinigtXNK(4, x); }

[[noreturn]] void refuse()
{
    throw kh::db::DbError(kh::db::ErrorCode::InvalidState, QStringLiteral("fehlerhafte Buchung"));
}

// Must run after BP_NETTO has been set, because two of the values are copied from it.
void common(DataSet& row)
{
    f(row, "BP_LPREIS").setAsCurrency(f(row, "BP_EINZELPREIS").asCurrency());
    f(row, "BP_LIEFDAT").setValue(f(row, "BP_DATUM").value());
    f(row, "BP_WARENWERT").setAsCurrency(f(row, "BP_NETTO").asCurrency());
    f(row, "BP_LWERT").setAsCurrency(f(row, "BP_NETTO").asCurrency());
    f(row, "BP_LAGFAKT").setAsInteger(GB_SETLAGERFAKTOR(row));
    f(row, "BP_LAGER").setAsBoolean(true);
}

} // namespace

void stockRowBeforePost(DataSet& row, bool ekOption19)
{
    if (text(row, "BP_HAUPTARTIKEL").isEmpty() || text(row, "BP_BELEGART").isEmpty() || num(row, "BP_KART_ANZAHL") == 0)
        refuse();
    f(row, "BP_LMENGE").setAsFloat(ekOption19 ? num(row, "BP_MENGE") : num(row, "BP_KART_ANZAHL"));
    const kh::Currency preis = f(row, "BP_EINZELPREIS").asCurrency();
    // Price type 0 charges by package, any other by quantity. With 3 packages, a quantity of 7.5
    // and a price of 1.333, type 0 gives 3.999, rounded to 4.00; otherwise 9.9975, rounded to
    // 10.00.
    const double menge = f(row, "BP_PREISART").asInteger() == 0 ? num(row, "BP_KART_ANZAHL") : num(row, "BP_MENGE");
    f(row, "BP_NETTO").setAsCurrency(Bereinigt2NK(kh::Currency::fromDouble(menge * preis.toDouble())));
    common(row);
}

void depositRowBeforePost(DataSet& row)
{
    if (text(row, "BP_HAUPTARTIKEL").isEmpty() || f(row, "BP_ADRESSNR").asInteger() == 0 ||
        num(row, "BP_KART_ANZAHL") == 0 || text(row, "BP_BELEGART").isEmpty())
        refuse();
    const double anzahl = num(row, "BP_KART_ANZAHL");
    f(row, "BP_MENGE").setAsFloat(anzahl);
    f(row, "BP_LMENGE").setAsFloat(anzahl);
    f(row, "BP_NETTO").setAsCurrency(kh::Currency::fromDouble(anzahl * f(row, "BP_EINZELPREIS").asCurrency().toDouble()));
    common(row);
}

QVariantList rowValues(DataSet& row)
{
    QVariantList v;
    for (int i = 0; i < row.fieldCount(); ++i)
        v << row.fields(i).value();
    return v;
}

bool copyRow(DataSet& row, const QVariantList& saved)
{
    // Only a row being inserted is filled, so an existing row cannot be overwritten by the copy.
    if (row.State() != kh::db::DataSetState::Insert || saved.isEmpty())
        return false;
    for (int i = 1; i < row.fieldCount() && i < saved.size(); ++i) {
        QVariant v = saved.at(i);
        // Z becomes A; anything else, even an empty direction, becomes Z.
        if (i == 2)
            v = v.toString().trimmed().toUpper() == u"Z" ? QStringLiteral("A") : QStringLiteral("Z");
        row.fields(i).setValue(v);
    }
    return true;
}

void stockKolliLeft(DataSet& row)
{
    const double stkg = num(row, "BP_ST_KG");
    // With St/kg 0 the quantity typed by the user stays. Example: St/kg 2.5 and 4 packages give
    // BP_MENGE and BP_MASSE 10; St/kg 1 with BP_GEWICHT 0.8 gives BP_MENGE 4 and BP_MASSE 3.2.
    if (stkg != 0)
        f(row, "BP_MENGE").setAsFloat(r4(stkg * num(row, "BP_KART_ANZAHL")));
    if (stkg != 1)
        f(row, "BP_MASSE").setAsFloat(num(row, "BP_MENGE"));
    else
        f(row, "BP_MASSE").setAsFloat(r4(num(row, "BP_KART_ANZAHL") * num(row, "BP_GEWICHT")));
}

void stockMengeLeft(DataSet& row)
{
    const double stkg = num(row, "BP_ST_KG");
    const double menge = num(row, "BP_MENGE");
    // The test on St/kg also prevents a division by zero. A quantity of 10 at St/kg 4 gives 2.5
    // packages, so fractions are possible.
    if (menge != num(row, "BP_KART_ANZAHL") * stkg && stkg > 0)
        f(row, "BP_KART_ANZAHL").setAsFloat(r4(menge / stkg));
}

void stockGewichtLeft(DataSet& row, bool vkOption25)
{
    if (f(row, "BP_PREISART").asInteger() != 1)
        return;
    // A provisional value: the branch for less than one package divides it by St/kg, and the end
    // of the function computes it anew.
    f(row, "BP_MENGE").setAsFloat(num(row, "BP_MASSE"));
    const double kolli = num(row, "BP_KART_ANZAHL");
    // With packages present, option 25 adapts St/kg: weight 50 on 4 packages gives 12.5. With less
    // than one package St/kg stays and the packages follow: 50 / 12.5 = 4.
    if (kolli >= 1) {
        if (vkOption25 && num(row, "BP_ST_KG") != 0)
            f(row, "BP_ST_KG").setAsFloat(r4(num(row, "BP_MASSE") / kolli));
    } else if (num(row, "BP_ST_KG") != 0) {
        f(row, "BP_KART_ANZAHL").setAsFloat(r4(num(row, "BP_MENGE") / num(row, "BP_ST_KG")));
    }
    f(row, "BP_MENGE").setAsFloat(r4(num(row, "BP_KART_ANZAHL") * num(row, "BP_ST_KG")));
    f(row, "BP_MASSE").setAsFloat(num(row, "BP_MENGE"));
}

bool directionLeft(DataSet& row)
{
    const QString v = text(row, "BP_BELEGART").toUpper();
    if (v == u"A" || v == u"Z") {
        f(row, "BP_BELEGART").setAsString(v);
        return true;
    }
    // An emptied direction also makes a later post fail, since both posting functions refuse a row
    // without one.
    f(row, "BP_BELEGART").setAsString(QString());
    return false;
}

} // namespace kh
