/*
 * Copies the current row of a master table into a document's header or line, column by column,
 * from lists of target and source names. Customers and suppliers share helpers that build the
 * source names from a prefix, KD_ or LI_. The main-article functions read BP_KENNZEICHEN and
 * BP_BELEGART from the line itself, so both must be filled before an article is assigned.
 * Functions that set BP_STSATZ take the rate from wherever the tax table stands, so the search for
 * the tax key has to come first.
 */
#include "documents/rules/MasterDataCopy.h"

#include "core/app/ErrorTags.h"
#include "core/db/DataSet.h"

#include <initializer_list>
#include <limits>
#include <utility>

namespace kh {

using kh::db::DataSet;

namespace {

using Pair = std::pair<const char*, const char*>; // target, source

kh::db::Field& field(DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1StringView(name));
}

// Pairs run in list order and each value is written before the next one is read, so when a target
// column appears twice the later pair wins.
void copy(DataSet& ziel, DataSet& quelle, std::initializer_list<Pair> pairs)
{
    for (const Pair& p : pairs)
        field(ziel, p.first).setValue(field(quelle, p.second).value());
}

// Trimming lets a padded column compare equal to a bare letter: "K  " matches K. Case is kept, so
// a lower-case k does not.
QString text(DataSet& ds, const char* name)
{
    return field(ds, name).asString().trimmed();
}

// The copy of the address columns that customers and suppliers share.
void adresseZuweisen(DataSet& kopf, DataSet& adresse, const char* p)
{
    const auto c = [p](const char* name) { return QByteArray(p) + name; };
    // The pairs hold bare char pointers, so these arrays must stay alive until copy() returns.
    // With the prefix "KD_" the first one reads "KD_NUMMER".
    const QByteArray nummer = c("NUMMER"), adrgr = c("ADRGR"), name1 = c("NAME1"), name2 = c("NAME2"),
                     strasse = c("STRASSE"), lkz = c("LKZ"), plz = c("PLZ"), ort = c("ORT");
    copy(kopf, adresse,
         {{"BE_ADRESSNR", nummer.constData()},
          {"BE_ADRGR", adrgr.constData()},
          {"BE_NAME1", name1.constData()},
          {"BE_NAME2", name2.constData()},
          {"BE_STRASSE", strasse.constData()},
          {"BE_LKZ", lkz.constData()},
          {"BE_PLZ", plz.constData()},
          {"BE_ORT", ort.constData()}});
}

// Payment terms, currency key and the other conditions, in the order both
// copies write them.
void konditionenZuweisen(DataSet& kopf, DataSet& adresse, const char* p)
{
    const auto c = [p](const char* name) { return QByteArray(p) + name; };
    const qint64 waehrung = adresse.FieldByName(QString::fromLatin1(c("WAEHRUNG"))).asInteger();
    // A key of 0 or below leaves BE_WAEHRKZ as it was, so a currency already set in the header
    // survives: 3 is written, 0 is not.
    if (waehrung > 0)
        field(kopf, "BE_WAEHRKZ").setValue(waehrung);
    const QByteArray mitarbeiter = c("MITARBEITER"), zahlart = c("ZAHLART"), zb = c("ZB"), tage = c("ZBTAGE"),
                     tage1 = c("ZBTAGE1"), sk1 = c("ZBSK1"), tage2 = c("ZBTAGE2"), sk2 = c("ZBSK2");
    copy(kopf, adresse,
         {{"BE_MITARBEITER", mitarbeiter.constData()},
          {"BE_ZAHLART", zahlart.constData()},
          {"BE_ZB", zb.constData()},
          {"BE_ZBTAGE", tage.constData()},
          {"BE_ZBTAGE1", tage1.constData()},
          {"BE_ZBSK1", sk1.constData()},
          {"BE_ZBTAGE2", tage2.constData()},
          {"BE_ZBSK2", sk2.constData()}});
}

// The VAT id of an address: country key and id joined without a separator.
QString ustNummer(DataSet& adresse, const char* p)
{
    // Each part is trimmed before joining, so padding in the country key cannot end up inside the
    // id: "DE " and "123456789" give "DE123456789". Two blank parts give an empty string.
    const QString prefix = QString::fromLatin1(p);
    return adresse.FieldByName(prefix + QStringLiteral("LAENDERSCHLUESSEL")).asString().trimmed()
        + adresse.FieldByName(prefix + QStringLiteral("EG_UST_ID")).asString().trimmed();
}

// The rate of the tax table's current row; a closed or empty table has none.
QVariant aktuellerSteuersatz(DataSet& steuer)
{
    // The fallback is the number 0.0 rather than an empty variant, so BP_STSATZ receives a real
    // zero.
    if (!steuer.Active() || steuer.IsEmpty())
        return 0.0;
    return field(steuer, "SS_SATZ").value();
}

bool istVerkauf(DataSet& position)
{
    return text(position, "BP_KENNZEICHEN") == u"V";
}

} // namespace

// GB_SetWaehrung looks up BE_WAEHRKZ, which konditionenZuweisen may change here, so factor and
// code fit the customer's currency only when it is called after this function.
void GB_KundenZuweisen(DataSet& kopf, DataSet& kunde)
{
    adresseZuweisen(kopf, kunde, "KD_");
    copy(kopf, kunde,
         {{"BE_ENTSORGUNG", "KD_ENTSORGUNG"},
          {"BE_VERGUETUNG", "KD_VERGUETUNG"},
          {"BE_PROVISION", "KD_PROVISION"},
          {"BE_RABATT", "KD_RABATT"},
          {"BE_TOUR", "KD_TOUR"},
          {"BE_BEM1", "KD_BEM1"},
          {"BE_BEM2", "KD_BEM2"},
          {"BE_VERSANDART", "KD_VERSANDART"},
          {"BE_ZB", "KD_ZB"}});
    konditionenZuweisen(kopf, kunde, "KD_");
    copy(kopf, kunde, {{"BE_STEUERNUMMER", "KD_STEUERNUMMER"}, {"BE_ILN", "KD_ILN"}});
    field(kopf, "BE_USTNUMMER").setValue(ustNummer(kunde, "KD_"));
    copy(kopf, kunde,
         {{"BE_STEUERART", "KD_STEUERART"}, {"BE_BUTTON", "KD_BUTTON"}, {"BE_KZ1", "KD_KZ1"}, {"BE_KZ2", "KD_KZ2"}});
}

// BE_TOUR, BE_KZ1 and BE_KZ2 are not written and keep whatever the header already held.
void GB_LieferantenZuweisen(DataSet& kopf, DataSet& lieferant)
{
    adresseZuweisen(kopf, lieferant, "LI_");
    copy(kopf, lieferant,
         {{"BE_ENTSORGUNG", "LI_ENTSORGUNG"},
          {"BE_VERGUETUNG", "LI_VERGUETUNG"},
          {"BE_RABATT", "LI_RABATT"},
          {"BE_PROVISION", "LI_PROVISION"},
          {"BE_BEM1", "LI_BEM1"},
          {"BE_BEM2", "LI_BEM2"},
          {"BE_ZB", "LI_ZB"},
          {"BE_VERSANDART", "LI_VERSANDART"}});
    konditionenZuweisen(kopf, lieferant, "LI_");
    copy(kopf, lieferant, {{"BE_ILN", "LI_ILN"}, {"BE_STEUERNUMMER", "LI_STEUERNUMMER"}});
    field(kopf, "BE_USTNUMMER").setValue(ustNummer(lieferant, "LI_"));
    copy(kopf, lieferant, {{"BE_STEUERART", "LI_STEUERART"}, {"BE_BUTTON", "LI_BUTTON"}});
}

void GB_LieferadresseZuweisen(DataSet& kopf, DataSet& lieferadresse)
{
    // LA_ID is text; only a whole number fits the header's address reference.
    bool ok = false;
    const qint64 id = text(lieferadresse, "LA_ID").toLongLong(&ok);
    // Parsing in 64 bits lets the range be checked before the value is stored: "42" gives 42,
    // "3000000000" parses but exceeds 2147483647 and gives 0, and "12a" or a blank fails to parse
    // and gives 0.
    const bool passt = ok && id >= std::numeric_limits<qint32>::min() && id <= std::numeric_limits<qint32>::max();
    field(kopf, "BE_LIEFADR").setValue(passt ? id : 0);
    // The test uses the trimmed text, so a tour of blanks counts as empty; the copy itself takes
    // the untrimmed value.
    if (!text(lieferadresse, "LA_TOUR").isEmpty())
        copy(kopf, lieferadresse, {{"BE_TOUR", "LA_TOUR"}});
    // The address's two remarks go to BE_BEM3 and BE_BEM4, because BE_BEM1 and BE_BEM2 hold those
    // of the customer.
    copy(kopf, lieferadresse,
         {{"BE_L_NAME1", "LA_NAME1"},
          {"BE_L_NAME2", "LA_NAME2"},
          {"BE_L_STRASSE", "LA_STRASSE"},
          {"BE_L_LKZ", "LA_LKZ"},
          {"BE_L_PLZ", "LA_PLZ"},
          {"BE_L_ORT", "LA_ORT"},
          {"BE_L_ILN", "LA_ILN"},
          {"BE_BEM3", "LA_BEM1"},
          {"BE_BEM4", "LA_BEM2"},
          {"BE_L_FRACHT", "LA_FRACHT"}});
}

namespace {

void hauptartikelKopieren(DataSet& bp, DataSet& ha, const DocumentRulesContext& ctx, DataSet* kopf);

} // namespace

// Only the writes inside the lambda are held together. What GB_HauptArtikelzuweisen adds to the
// line afterwards lies outside the hold.
void GB_Hauptzuweisen(DataSet& bp, DataSet& ha, const DocumentRulesContext& ctx, DataSet* kopf)
{
    // Some thirty columns: the line's calculated fields follow once at the end.
    kh::db::withCalculationsHeld(bp, [&] { hauptartikelKopieren(bp, ha, ctx, kopf); });
}

namespace {

// The order of steps matters: BP_LAGER and BP_PROVISION are first taken from the article and may
// then be overwritten by the rules below, so moving the copy down would undo those rules.
void hauptartikelKopieren(DataSet& bp, DataSet& ha, const DocumentRulesContext& ctx, DataSet* kopf)
{
    copy(bp, ha,
         {{"BP_HAUPTARTIKEL", "HA_ARTIKELNUMMER"},
          {"BP_BEZEICHNUNG", "HA_BEZEICHNUNG"},
          {"BP_HANDELSKLASSE", "HA_HANDELSKLASSE"},
          {"BP_HERKUNFT", "HA_HERKUNFT"},
          {"BP_VERSLAND", "HA_VERSLAND"},
          {"BP_ULAND", "HA_ULAND"},
          {"BP_REGION", "HA_REGION"},
          {"BP_PFANDNR", "HA_PFANDNR"},
          {"BP_ST_KG", "HA_STCK_KG"},
          {"BP_PROVISION", "HA_PROVISION"},
          {"BP_WGR", "HA_WGR"},
          {"BP_KALIBER", "HA_KALIBER"},
          {"BP_LAGER", "HA_LAGER"}});

    // A complaint entered without stock change must not book stock because of
    // its article; likewise orders and cash sales follow their document.
    const QString art = text(bp, "BP_BELEGART");
    // K and F count in either direction, a cash sale only on a V line. With barverkauf set, an E
    // line of type L therefore keeps the article's HA_LAGER.
    const bool wieBeleg = art == u"K" || art == u"F" || (ctx.barverkauf && istVerkauf(bp));
    if (wieBeleg && kopf)
        field(bp, "BP_LAGER").setValue(field(*kopf, "BE_LAGER").asBoolean());

    // BP_ART is copied on its own first because the next test reads it back from the line.
    copy(bp, ha, {{"BP_ART", "HA_ART"}});
    // This K is the article's kind, not the complaint type tested above. All four columns end at
    // 0: an HA_PROVISION of 3 copied earlier is lost, and so are values the line held before in
    // the other three.
    if (text(bp, "BP_ART") == u"K") {
        for (const char* f : {"BP_RABATT", "BP_ENTSORGUNG", "BP_VERGUETUNG", "BP_PROVISION"})
            field(bp, f).setValue(0.0);
    }
    copy(bp, ha,
         {{"BP_KULTURCODE", "HA_KULTURCODE"},
          {"BP_FRACHTGR", "HA_FRACHTGR"},
          {"BP_QUALISTUFE", "HA_QUALISTUFE"},
          {"BP_SOCKELHALLE", "HA_SOCKELHALLE"},
          {"BP_KJEP", "HA_KJEP"},
          {"BP_GEWICHT", "HA_GEWICHT"},
          {"BP_PREISART", "HA_PREISART"},
          {"BP_EKPREIS", "HA_EKPREIS"},
          {"BP_ADRART", "HA_ADR_VERFOLGUNG"},
          {"BP_LAGERART", "HA_LAGERART"},
          {"BP_EANCODE", "HA_EANCODE"}});
    // Only E selects HA_KSTEK; V and anything else, a blank direction included, take HA_KSTVK.
    copy(bp, ha, {{"BP_KST", text(bp, "BP_KENNZEICHEN") == u"E" ? "HA_KSTEK" : "HA_KSTVK"}});
    copy(bp, ha, {{"BP_KART", "HA_KART"}, {"BP_KTR", "HA_KTR"}, {"BP_KOLLIPREIS", "HA_KOLLIPREIS"}});
    // On other lines BP_DSDNR and BP_DSDFAKT are left untouched, not cleared.
    if (istVerkauf(bp))
        copy(bp, ha, {{"BP_DSDNR", "HA_GPMATERIAL"}, {"BP_DSDFAKT", "HA_GEWSTCK"}});
}

} // namespace

void GB_HauptArtikelzuweisen(DataSet& kopf, DataSet& bp, DataSet& ha, DataSet& steuer,
                             const DocumentRulesContext& ctx)
{
    GB_Hauptzuweisen(bp, ha, ctx, &kopf);
    copy(bp, kopf, {{"BP_ADRESSNR", "BE_ADRESSNR"}});
    copy(bp, ha, {{"BP_SS", istVerkauf(bp) ? "HA_SS_VK" : "HA_SS_EK"}});
    // The rate does not depend on the BP_SS just written. The two agree only if the caller has
    // placed the tax table on that same key, for example through GB_SetSteuersatz.
    field(bp, "BP_STSATZ").setValue(aktuellerSteuersatz(steuer));
}

// Copies fewer columns than the main-article path: BP_LAGER is not set, no column is zeroed for
// kind K, and the writes are not held together.
void GB_Artzuweisen(DataSet& bp, DataSet& ar)
{
    copy(bp, ar,
         {{"BP_HAUPTARTIKEL", "AR_ARTIKELNUMMER"},
          {"BP_BEZEICHNUNG", "AR_BEZEICHNUNG"},
          {"BP_ST_KG", "AR_STCK_KG"},
          {"BP_WGR", "AR_WGR"},
          {"BP_ART", "AR_ART"},
          {"BP_GEWICHT", "AR_GEWICHT"},
          {"BP_PREISART", "AR_PREISART"},
          {"BP_EKPREIS", "AR_EKPREIS"},
          {"BP_LAGERART", "AR_LAGERART"},
          {"BP_KOLLIPREIS", "AR_KOLLIPREIS"}});
}

void GB_Artikelzuweisen(DataSet& kopf, DataSet& bp, DataSet& ar, DataSet& steuer)
{
    GB_Artzuweisen(bp, ar);
    copy(bp, kopf, {{"BP_ADRESSNR", "BE_ADRESSNR"}});
    field(bp, "BP_STSATZ").setValue(aktuellerSteuersatz(steuer));
    // Tracking is switched on for every stock article, while a main article brings its own setting
    // in HA_ADR_VERFOLGUNG.
    field(bp, "BP_ADRART").setValue(true);
}

// A key whose stored rate is 0 gives the same result as a missing key, so callers cannot tell the
// two apart by the return value.
double GB_SetSteuersatz(DataSet& steuer, qint64 schluessel)
{
    if (!steuer.Active())
        return 0;
    if (!steuer.Locate(QStringLiteral("SS_NR"), schluessel))
        return 0;
    return field(steuer, "SS_SATZ").asFloat();
}

void GB_SetWaehrung(DataSet& waehrung, DataSet& kopf)
{
    withTag(QStringLiteral("STD-(20)"), [&] {
        if (!waehrung.Active())
            return;
        // The return leaves only the lambda. The four columns are written together from one row,
        // so factor, code, euro flag and decimals belong to the same currency.
        if (!waehrung.Locate(QStringLiteral("WA_NR"), field(kopf, "BE_WAEHRKZ").asInteger()))
            return;
        copy(kopf, waehrung,
             {{"BE_WAEHRFAKT", "WA_FAKTOR"},
              {"BE_WAEHRBEZ", "WA_KUEZEL"},
              {"BE_WAEHREURO", "WA_EUROKZ"},
              {"BE_WAEHRNK", "WA_NK"}});
    });
}

Currency GB_SetDSDDaten(DataSet& gruenerPunkt, const QString& materialNummer)
{
    return withTag(QStringLiteral("STD-(21)"), [&] {
        // The order of the test matters: a closed table is never searched.
        if (!gruenerPunkt.Active() || !gruenerPunkt.Locate(QStringLiteral("GP_MATNR"), materialNummer))
            return Currency();
        return field(gruenerPunkt, "GP_DMKG").asCurrency();
    });
}

} // namespace kh
