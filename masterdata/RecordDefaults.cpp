/*
 * Fills the current record field by field, finding each field by its name and overwriting what it
 * held. Most values are constants; those that depend on the user, the parameters or the clock come
 * from RecordDefaultsContext, so that has to be loaded before a routine is called. Order matters
 * for document lines, where the stock flag is derived from the line kind already in the record and
 * the stock sign is asked for near the end. The two routines for document head and supplement run
 * without a location tag, so their errors pass through unchanged.
 */
#include "masterdata/RecordDefaults.h"

#include "core/app/ErrorTags.h"
#include "core/base/Currency.h"
#include "core/db/DataSet.h"

#include <initializer_list>

namespace kh {

namespace {

using kh::db::DataSet;

// Writes one value into several fields, in the order given.
void setAll(DataSet& ds, std::initializer_list<const char*> fields, const QVariant& value)
{
    for (const char* f : fields)
        ds.FieldByName(QLatin1StringView(f)).setValue(value);
}

void set(DataSet& ds, const char* field, const QVariant& value)
{
    ds.FieldByName(QLatin1StringView(field)).setValue(value);
}

// Holds a Currency rather than an integer 0, so the fields written with it, quantities and weights
// included, receive a Currency value.
const QVariant kZeroMoney = QVariant::fromValue(Currency());
// A default-constructed QVariant, for which isNull() is true; GB_INITBELEGPOSNULL writes it to
// empty fields.
const QVariant kNull;

QString text(const char* s) { return QString::fromLatin1(s); }

} // namespace

const QList<int>& belegZusatzGruppen()
{
    // The tens digit is the block and the units digit the row: 35 is row 5 of block 3. The numbers
    // also serve as field-name suffixes, so a new entry needs matching BEZ_ columns. The list is
    // built on the first call and shared afterwards, hence the const reference.
    static const QList<int> groups{11, 12, 13, 14, 15, 21, 22, 23, 24, 25, 31, 32, 33, 34, 35, 41, 42, 43};
    return groups;
}

// Of the currency fields only factor and symbol follow the context. BE_WaehrKz, BE_WaehrNK and
// BE_WaehrEURO are constants here and stay the same when the context carries another home
// currency.
void GB_INITBELEG(DataSet& be, const RecordDefaultsContext& ctx)
{
    setAll(be, {"BE_Ausgedruckt", "BE_Zahlung", "BE_Erledigt", "BE_GDI", "BE_STORNO"}, false);
    set(be, "BE_Datum", ctx.today());
    set(be, "BE_Liefdat", ctx.today());
    setAll(be, {"BE_Entsorgung", "BE_Verguetung", "BE_Rabatt", "BE_Provision", "BE_ZAHLBETRAG", "BE_SKBETRAG",
                "BE_OP", "BE_OPHAUS", "BE_NETTO", "BE_NETTO0", "BE_NETTO1", "BE_NETTO2", "BE_NETTO3", "BE_NETTO4",
                "BE_BRUTTO", "BE_STSATZ1", "BE_STSATZ2", "BE_STSATZ3", "BE_STSATZ4"},
           kZeroMoney);
    set(be, "BE_WaehrKz", 1);
    set(be, "BE_Waehrfakt", ctx.hauswaehrungFaktor);
    set(be, "BE_WaehrBez", ctx.hauswaehrungSymbol);
    set(be, "BE_WaehrNK", 2);
    set(be, "BE_WaehrEURO", true);
    set(be, "BE_ERFDAT", ctx.now());
    set(be, "BE_STEUERART", text("N"));
    set(be, "BE_EDIOK", false);
    set(be, "BE_LAGER", true);
}

void GB_INITBELEGZUSATZ(DataSet& bez)
{
    // Each of the 18 groups has five fields, 90 in all; group 11 sets BEZ_AZ11, BEZ_CF11, BEZ_F11,
    // BEZ_CW11 and BEZ_W11.
    for (int g : belegZusatzGruppen()) {
        const QString n = QString::number(g);
        // This field gets the text "0", unlike the amounts below, which get a Currency zero.
        bez.FieldByName(QStringLiteral("BEZ_AZ") + n).setValue(QStringLiteral("0"));
        bez.FieldByName(QStringLiteral("BEZ_CF") + n).setValue(false);
        bez.FieldByName(QStringLiteral("BEZ_F") + n).setValue(kZeroMoney);
        bez.FieldByName(QStringLiteral("BEZ_CW") + n).setValue(false);
        bez.FieldByName(QStringLiteral("BEZ_W") + n).setValue(kZeroMoney);
    }
}

// BP_POSART is read but not written here. A caller that wants a text line must set it to "T"
// beforehand, otherwise BP_LAGER becomes true.
void GB_INITBELEGPOS(DataSet& bp, const RecordDefaultsContext& ctx)
{
    withTag(QStringLiteral("GB-(16) "), [&] {
        set(bp, "BP_WGR", 0);
        set(bp, "BP_Kart_Anzahl", 0);
        set(bp, "BP_ST_KG", 1);
        set(bp, "BP_Preisart", 0);
        set(bp, "BP_Lagerart", 0);
        setAll(bp, {"BP_Menge", "BP_EKPreis", "BP_Einzelpreis", "BP_WARENWERT", "BP_LMenge", "BP_LPreis", "BP_LWert",
                    "BP_Rabatt", "BP_Entsorgung", "BP_Verguetung", "BP_Provision", "BP_Kaliber", "BP_Gewicht"},
               kZeroMoney);
        set(bp, "BP_ART", QString(""));
        set(bp, "BP_MASSE", 0);
        set(bp, "BP_KJEP", 0);
        set(bp, "BP_SOCKELHALLE", kZeroMoney);
        set(bp, "BP_KULTURCODE", QString(""));
        set(bp, "BP_FRACHTGR", 0);
        set(bp, "BP_SS", 0);
        set(bp, "BP_STSatz", 0);
        set(bp, "BP_VersLand", ctx.ursprungsland);
        set(bp, "BP_ULand", ctx.ursprungsland);
        set(bp, "BP_AdrArt", false);
        // A line whose kind is not set yet is no text line.
        set(bp, "BP_LAGER", bp.FieldByName(QStringLiteral("BP_POSART")).asString() != u"T");
        set(bp, "BP_PfandNr", 0);
        set(bp, "BP_PfandPreis", kZeroMoney);
        set(bp, "BP_Pfart", false);
        set(bp, "BP_EZOK", false);
        // Calling an empty std::function would throw, hence the test. The callback gets the line
        // after the defaults above are in place, so it can read BP_LAGER and BP_Lagerart;
        // BP_Steuerart is written only afterwards.
        if (ctx.lagerFaktor)
            set(bp, "BP_LagFakt", ctx.lagerFaktor(bp));
        set(bp, "BP_Steuerart", text("N"));
    });
}

// The counterpart of GB_INITBELEGPOS for a line that shall show no values: quantities and prices
// become null instead of zero. It also clears fields the other routine does not write, such as
// BP_Netto and BP_EANCODE. Fields named in neither list, such as BP_POSART, keep their content.
void GB_INITBELEGPOSNULL(DataSet& bp)
{
    withTag(QStringLiteral("GB-(22) "), [&] {
        // Null differs from zero for later code: a null quantity means nothing was entered.
        // BP_LAGER, BP_Preisart and BP_Lagerart are the exceptions and get a definite value.
        setAll(bp, {"BP_Kart_Anzahl", "BP_ST_KG", "BP_Menge", "BP_Einzelpreis", "BP_LMenge", "BP_LPreis", "BP_SS",
                    "BP_Rabatt", "BP_Entsorgung", "BP_Verguetung", "BP_VersLand", "BP_ULand"},
               kNull);
        set(bp, "BP_LAGER", false);
        // Some names are spelled in another case than in GB_INITBELEGPOS, for example BP_StSatz
        // and BP_STSatz. Both routines reach the same field only as long as FieldByName ignores
        // case.
        setAll(bp, {"BP_LAGFAKT", "BP_ART", "BP_MASSE", "BP_KJEP", "BP_SOCKELHALLE", "BP_KULTURCODE", "BP_FRACHTGR",
                    "BP_EKPreis", "BP_Netto", "BP_StSatz", "BP_Provision", "BP_Pfandpreis", "BP_Kaliber",
                    "BP_Warenwert", "BP_Gewicht"},
               kNull);
        set(bp, "BP_Preisart", 0);
        set(bp, "BP_PfandNr", kNull);
        set(bp, "BP_Lagerart", 0);
        setAll(bp, {"BP_EANCODE", "BP_KST", "BP_KART", "BP_KTR", "BP_STEUERART", "BP_KOLLIPREIS"}, kNull);
    });
}

void GB_INITARTIKEL(DataSet& ar)
{
    withTag(QStringLiteral("GB-(18) "), [&] {
        // Quantities, values, prices and weights alike start from the same Currency zero, so sums
        // built on a new record do not begin with null.
        setAll(ar, {"AR_BEMENGE", "AR_BEWERT", "AR_EKMENGE", "AR_EKWERT", "AR_EKPREIS", "AR_DEKPREIS", "AR_VKMENGE",
                    "AR_VKWERT", "AR_VKPREIS", "AR_DVKPREIS", "AR_VORJAHR", "AR_INVENTUR", "AR_INVDIFF", "AR_KOLLIEK",
                    "AR_KOLLIVK", "AR_KOLLIBESTAND", "AR_VTBESTAND", "AR_MASSE", "AR_BESTAND", "AR_MENGE",
                    "AR_STCK_KG", "AR_GEWICHT"},
               kZeroMoney);
        set(ar, "AR_SPERRE", false);
    });
}

// HA_Sperre is written as false, so a new article passes the price window's filter for articles
// that are not locked; that filter accepts null as well.
void GB_INITHAUPTARTIKEL(DataSet& ha, const RecordDefaultsContext& ctx)
{
    withTag(QStringLiteral("GB-(19) "), [&] {
        set(ha, "HA_Stck_kg", 1);
        set(ha, "HA_WGR", 0);
        set(ha, "HA_VersLand", ctx.ursprungsland);
        set(ha, "HA_ULand", ctx.ursprungsland);
        set(ha, "HA_Art", text("S"));
        set(ha, "HA_PfandNr", 0);
        set(ha, "HA_EKPreis", kZeroMoney);
        // Covers HA_Preis1 to HA_Preis10. The 10 is written out and not tied to PreislistenAnzahl,
        // so a change in the number of price lists has to be made here too.
        for (int i = 1; i <= 10; ++i)
            ha.FieldByName(QStringLiteral("HA_Preis%1").arg(i)).setValue(kZeroMoney);
        set(ha, "HA_Provision", 0);
        set(ha, "HA_Herkunft", text("D"));
        set(ha, "HA_SS_EK", 1);
        set(ha, "HA_SS_VK", 2);
        set(ha, "HA_Adr_Verfolgung", true);
        set(ha, "HA_Lager", true);
        set(ha, "HA_Sperre", false);
        set(ha, "HA_Handelsklasse", text("I"));
        set(ha, "HA_Kaliber", 1);
        set(ha, "HA_Preisart", 0);
        set(ha, "HA_Lagerart", 0);
    });
}

// Only Kd_Laenderschluessel follows the context. Kd_LKZ and KD_LCode are constants and do not
// change with ctx.ursprungsland.
void GB_INITKUNDEN(DataSet& kd, const RecordDefaultsContext& ctx)
{
    withTag(QStringLiteral("GB-(20)"), [&] {
        set(kd, "KD_Ort", QString(""));
        set(kd, "Kd_EG_Personenkennung", 0);
        set(kd, "Kd_LKZ", text("D"));
        set(kd, "Kd_Laenderschluessel", ctx.ursprungsland);
        // These get a plain integer 0, not the Currency zero used for the document fields; the
        // same holds for the supplier's four.
        setAll(kd, {"Kd_Entsorgung", "Kd_Rabatt", "Kd_Provision", "Kd_Verguetung"}, 0);
        set(kd, "Kd_Waehrung", 1);
        set(kd, "Kd_Sammelrechnung", 0);
        set(kd, "Kd_Preisliste", 1);
        set(kd, "KD_Besteuerung", 1);
        set(kd, "KD_Adrgr", 0);
        set(kd, "KD_LCode", text("0049"));
        set(kd, "KD_FAXVERSAND", false);
        set(kd, "KD_AdrArt", true);
        setAll(kd, {"Kd_Pfandrechnung", "Kd_SammelREDruck", "Kd_Pfand", "Kd_Sperre", "Kd_DTAUSKZ", "Kd_EDIOK",
                    "Kd_NurSaldo", "Kd_Mahn"},
               false);
        set(kd, "Kd_Versandart", 0);
        set(kd, "Kd_Zb", 0);
        set(kd, "Kd_Button", text("0000000000"));
        set(kd, "Kd_Steuerart", text("N"));
    });
}

// Largely mirrors GB_INITKUNDEN with the LI_ fields, so a changed default for addresses usually
// concerns both routines. Here too only LI_Laenderschluessel depends on the context.
void GB_INITLIEFER(DataSet& li, const RecordDefaultsContext& ctx)
{
    withTag(QStringLiteral("GB-(21)"), [&] {
        set(li, "LI_Laenderschluessel", ctx.ursprungsland);
        set(li, "LI_LaenderKz", text("D"));
        set(li, "LI_Waehrung", 1);
        set(li, "LI_Besteuerung", 1);
        set(li, "LI_LKZ", text("D"));
        setAll(li, {"LI_Entsorgung", "LI_Rabatt", "LI_Provision", "LI_Verguetung"}, 0);
        set(li, "LI_Adrgr", 0);
        set(li, "LI_Zb", 0);
        set(li, "LI_Versandart", 0);
        setAll(li, {"LI_Pfand", "LI_DTAUSKZ", "LI_EDIOK"}, false);
        set(li, "LI_AdrArt", true);
        set(li, "LI_Mahn", false);
        set(li, "LI_Button", text("0000000000"));
        set(li, "LI_Steuerart", text("N"));
    });
}

// art is stored as given, without a check, so the caller must pass one of the two codes. Account
// and user come straight from the context, where both are empty strings until someone fills them.
void GB_INITZAHLUNG(DataSet& za, const QString& art, const RecordDefaultsContext& ctx)
{
    withTag(QStringLiteral("GB-(24) "), [&] {
        set(za, "ZA_ART", art);
        set(za, "ZA_TYP", text("R"));
        set(za, "ZA_DATUM", ctx.today());
        set(za, "ZA_GEBUCHT", false);
        set(za, "ZA_KASSE", false);
        set(za, "ZA_GELDKONTO", ctx.geldkonto);
        setAll(za, {"ZA_ZAHLBETRAG", "ZA_GEGEBEN", "ZA_SKBETRAG"}, kZeroMoney);
        set(za, "ZA_ZAHLART", text("B"));
        set(za, "ZA_ZAHLNR", 0);
        setAll(za, {"ZA_DTAUSOK", "ZA_DTAUSKZ", "ZA_SKONTO"}, false);
        set(za, "ZA_HBANKNR", 1);
        set(za, "ZA_EXPORT", false);
        set(za, "ZA_USER", ctx.benutzer);
    });
}

void GB_INITPARTIE(DataSet& pa)
{
    // These PA_ fields belong to the dataset passed in; the parameter row's columns, such as
    // PA_FAKTOR1, merely share the prefix.
    withTag(QStringLiteral("GB-(26) "), [&] {
        set(pa, "PA_ERLEDIGT", false);
        setAll(pa, {"PA_EKMENGE", "PA_EKKOLLI", "PA_EKWERT", "PA_EKPREIS", "PA_EKKALK", "PA_VKMENGE", "PA_VKKOLLI",
                    "PA_VKWERT", "PA_VKPREIS"},
               kZeroMoney);
    });
}

} // namespace kh
