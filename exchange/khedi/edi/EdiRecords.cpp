/*
 * Copies the current row of a documents or lines query into plain structs, so that checks and
 * writers work on values instead of fields. Small typed helpers look up each column by name and
 * fall back to an empty or zero value when the query lacks it. The functions neither move the
 * cursor nor open anything: the caller positions the dataset first and calls again after each
 * move.
 */
#include "exchange/khedi/edi/EdiRecords.h"

#include "core/db/DataSet.h"
#include "core/db/Field.h"

namespace kh::khedi {

namespace {
// FindField returns null for an unknown column, so a query with fewer columns still yields a
// usable record. A misspelt name therefore shows up as an empty value, not as an error.
QString text(kh::db::DataSet& ds, const char* name)
{
    kh::db::Field* f = ds.FindField(QLatin1String(name));
    return f ? f->asString() : QString();
}
double number(kh::db::DataSet& ds, const char* name)
{
    kh::db::Field* f = ds.FindField(QLatin1String(name));
    return f ? f->asFloat() : 0.0;
}
Currency money(kh::db::DataSet& ds, const char* name)
{
    kh::db::Field* f = ds.FindField(QLatin1String(name));
    return f ? f->asCurrency() : Currency();
}
qint64 integer(kh::db::DataSet& ds, const char* name)
{
    kh::db::Field* f = ds.FindField(QLatin1String(name));
    return f ? f->asInteger() : 0;
}
QDate date(kh::db::DataSet& ds, const char* name)
{
    kh::db::Field* f = ds.FindField(QLatin1String(name));
    return f ? f->asDate() : QDate();
}
} // namespace

EdiBeleg readBeleg(kh::db::DataSet& ds)
{
    EdiBeleg b;
    b.kennzeichen = text(ds, "BE_KENNZEICHEN");
    b.belegart = text(ds, "BE_BELEGART");
    b.nummer = integer(ds, "BE_NUMMER");
    b.adressnr = integer(ds, "BE_ADRESSNR");
    b.datum = date(ds, "BE_DATUM");
    b.liefdat = date(ds, "BE_LIEFDAT");
    b.button = text(ds, "BE_BUTTON");
    // Zero stands for no original document and becomes an empty string: 0 gives "", 4711 gives
    // "4711".
    b.urbeleg = integer(ds, "BE_URBELEG") != 0 ? QString::number(integer(ds, "BE_URBELEG")) : QString();
    b.nummerLieferant = text(ds, "BE_NUMMER_LIEFERANT");
    b.auftrag = text(ds, "BE_AUFTRAG");
    b.exnummer = text(ds, "BE_EXNUMMER");
    b.waehrbez = text(ds, "BE_WAEHRBEZ");
    // Trimmed because the checks test isEmpty() and the check digit; a column of blanks has to
    // count as no ILN.
    b.iln = text(ds, "BE_ILN").trimmed();
    b.name1 = text(ds, "BE_NAME1");
    b.strasse = text(ds, "BE_STRASSE");
    b.plz = text(ds, "BE_PLZ");
    b.ort = text(ds, "BE_ORT");
    b.lIln = text(ds, "BE_L_ILN").trimmed();
    b.lName1 = text(ds, "BE_L_NAME1");
    b.lStrasse = text(ds, "BE_L_STRASSE");
    b.lPlz = text(ds, "BE_L_PLZ");
    b.lOrt = text(ds, "BE_L_ORT");
    b.warenwert = money(ds, "BE_WARENWERT");
    b.netto = money(ds, "BE_NETTO");
    b.brutto = money(ds, "BE_BRUTTO");
    b.rabatt = number(ds, "BE_RABATT");
    b.verguetung = number(ds, "BE_VERGUETUNG");
    b.zb = int(integer(ds, "BE_ZB"));
    b.zbTage1 = int(integer(ds, "BE_ZBTAGE1"));
    b.zbSk1 = number(ds, "BE_ZBSK1");
    b.zbTage = int(integer(ds, "BE_ZBTAGE"));
    // Index i ties rate, net and tax of one slot together across the three lists, so their order
    // must match. The tax columns carry no BE_ prefix.
    static const char* const satz[] = {"BE_STSATZ1", "BE_STSATZ2", "BE_STSATZ3", "BE_STSATZ4"};
    static const char* const netto[] = {"BE_NETTO1", "BE_NETTO2", "BE_NETTO3", "BE_NETTO4"};
    static const char* const steuer[] = {"STEUER1", "STEUER2", "STEUER3", "STEUER4"};
    for (int i = 0; i < 4; ++i) {
        b.stsatz[size_t(i)] = number(ds, satz[i]);
        b.nettoSlot[size_t(i)] = money(ds, netto[i]);
        b.steuer[size_t(i)] = money(ds, steuer[i]);
    }
    return b;
}

// Leaves aaFound, aaArtikel and aaEan at their defaults. Callers that need the customer's article
// data pass the result to findAdrArt afterwards.
EdiPosition readPosition(kh::db::DataSet& ds)
{
    EdiPosition p;
    p.posnr = int(integer(ds, "BP_POSNR"));
    p.posart = text(ds, "BP_POSART");
    p.adressnr = integer(ds, "BP_ADRESSNR");
    p.hauptartikel = text(ds, "BP_HAUPTARTIKEL");
    p.bezeichnung = text(ds, "BP_BEZEICHNUNG");
    p.eancode = text(ds, "BP_EANCODE").trimmed();
    p.preisart = int(integer(ds, "BP_PREISART"));
    p.kartAnzahl = number(ds, "BP_KART_ANZAHL");
    p.stKg = number(ds, "BP_ST_KG");
    p.menge = number(ds, "BP_MENGE");
    p.einzelpreis = money(ds, "BP_EINZELPREIS");
    p.warenwert = money(ds, "BP_WARENWERT");
    p.netto = money(ds, "BP_NETTO");
    p.rabatt = number(ds, "BP_RABATT");
    p.stsatz = number(ds, "BP_STSATZ");
    p.verguetung = number(ds, "BP_VERGUETUNG");
    p.entsorgung = number(ds, "BP_ENTSORGUNG");
    return p;
}

} // namespace kh::khedi
