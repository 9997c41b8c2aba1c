/*
 * Copies values between the current rows of datasets: a line into its stock article, a deposit
 * type into a line, a line into a new lot, a document header and address into a payment. It also
 * derives the balances of lots and of AA_ rows. Only GB_PartieAnlegen appends and posts a record
 * itself; the other rules just set fields and leave posting to the caller. wireStockRules hands
 * three rules to TDMSTAMM as callbacks.
 */
#include "documents/StockRules.h"

#include "documents/StockArticleRows.h"
#include "documents/rules/StockSigns.h"

#include "masterdata/TDMSTAMM.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/Field.h"

namespace kh {

using kh::db::DataSet;

namespace {

QVariant get(DataSet& ds, const char* name) { return ds.FieldByName(QLatin1String(name)).value(); }
void put(DataSet& ds, const char* name, const QVariant& v) { ds.FieldByName(QLatin1String(name)).setValue(v); }
QString text(DataSet& ds, const char* name) { return ds.FieldByName(QLatin1String(name)).asString(); }

} // namespace

// Uses the same column pairs as the SQL in ensureStockArticle and fillStockArticle, so a pair
// added to that list takes effect on both paths.
void GB_BelegPosArtikelZuweisen(DataSet& artikel, DataSet& line)
{
    put(artikel, "AR_ARTIKELNUMMER", get(line, "BP_HAUPTARTIKEL"));
    for (const auto& [ar, bp] : stockArticleFromLine())
        put(artikel, ar, get(line, bp));
}

// Nothing is searched here: pfandart has to stand on the wanted deposit type and steuer on the tax
// key that this type carries for the line's direction, because SS_SATZ is read from whatever row
// is current.
void GB_NeuerPfandDatenSatz(DataSet& line, DataSet& pfandart, DataSet& steuer)
{
    const QVariant nummer = get(pfandart, "PF_NUMMER");
    put(line, "BP_HAUPTARTIKEL", QString::number(nummer.toLongLong()));
    put(line, "BP_BEZEICHNUNG", get(pfandart, "PF_BEZEICHNUNG"));
    // The direction decides between the purchase and the sales tax key; anything other than E
    // counts as sales.
    const bool einkauf = text(line, "BP_KENNZEICHEN").trimmed().toUpper() == u"E";
    put(line, "BP_SS", get(pfandart, einkauf ? "PF_SS_EK" : "PF_SS_VK"));
    put(line, "BP_STSATZ", get(steuer, "SS_SATZ"));
    put(line, "BP_EINZELPREIS", get(pfandart, "PF_PREIS"));
    put(line, "BP_ADRART", get(pfandart, "PF_ADRART"));
    put(line, "BP_PFANDNR", nummer);
    put(line, "BP_PFART", get(pfandart, "PF_TAUSCHOK"));
    put(line, "BP_EANCODE", get(pfandart, "PF_EAN"));
    // Clears the conditions that an article entered earlier in the same line may have left behind.
    for (const char* zero : {"BP_RABATT", "BP_ENTSORGUNG", "BP_VERGUETUNG", "BP_PROVISION"})
        put(line, zero, 0);
}

// Returns true only after the lot has been posted. The lot's number is not written into BP_PARTIE
// here, so the check for an existing lot takes effect only once the caller has stored it in the
// line.
bool GB_PartieAnlegen(DataSet* partie, DataSet* kopf, DataSet& line, const DocumentRulesContext& ctx)
{
    if (!ctx.ekOption(EkOpt::Partien))
        return false;
    return withTag(QStringLiteral("GB-(40) "), [&]() -> bool {
        const QString art = text(line, "BP_BELEGART").trimmed().toUpper();
        // Purchase lines of document types B and G get no lot and no message; the same types with
        // another BP_KENNZEICHEN carry on.
        if (text(line, "BP_KENNZEICHEN").trimmed().toUpper() == u"E" && (art == u"B" || art == u"G"))
            return false;
        if (line.FieldByName(QStringLiteral("BP_PARTIE")).asInteger() != 0) {
            showInformation(QStringLiteral("Partie bereits angelegt !"));
            return false;
        }
        if (!partie || !partie->Active())
            return false;
        partie->Append();
        put(*partie, "PA_ARTIKEL", get(line, "BP_HAUPTARTIKEL"));
        put(*partie, "PA_EKBELEG", get(line, "BP_BELEGNUMMER"));
        put(*partie, "PA_LIEFER", get(line, "BP_ADRESSNR"));
        put(*partie, "PA_BELEGART", get(line, "BP_BELEGART"));
        put(*partie, "PA_POSNR", get(line, "BP_POSNR"));
        put(*partie, "PA_EKDATUM", get(line, "BP_DATUM"));
        put(*partie, "PA_EKMENGE", get(line, "BP_LMENGE"));
        put(*partie, "PA_EKKOLLI", get(line, "BP_KART_ANZAHL"));
        put(*partie, "PA_EKWERT", get(line, "BP_LWERT"));
        put(*partie, "PA_EKPREIS", get(line, "BP_LPREIS"));
        // The calculation price starts out equal to the purchase price, both taken from BP_LPREIS.
        put(*partie, "PA_EKKALK", get(line, "BP_LPREIS"));
        put(*partie, "PA_ST_KG", get(line, "BP_ST_KG"));
        if (ctx.ekOption(EkOpt::PartietextMitLieferant)) {
            QString t = text(line, "BP_BEZEICHNUNG").trimmed();
            if (kopf)
                t += u'/' + text(*kopf, "BE_NAME1").trimmed();
            // Cuts the joined text to 80 characters: a description of 70 leaves room for the slash
            // and 9 characters of the name. Without a header the text is the description alone.
            put(*partie, "PA_TEXT", t.left(80));
        }
        if (ctx.vkOption(VkOpt::PartieEAN))
            put(*partie, "PA_EAN", get(line, "BP_EANCODE"));
        partie->Post();
        return true;
    });
}

// Reads the purchase and sales totals from the row, so they must be up to date before the call.
// With 10 packages bought and 4 sold, PA_KOLLI becomes 6; selling more than was bought gives a
// negative balance.
void UpdatePartieWerte(DataSet& partie)
{
    const LotBalances b = lotBalances(
        partie.FieldByName(QStringLiteral("PA_EKMENGE")).asFloat(), partie.FieldByName(QStringLiteral("PA_VKMENGE")).asFloat(),
        partie.FieldByName(QStringLiteral("PA_EKKOLLI")).asFloat(), partie.FieldByName(QStringLiteral("PA_VKKOLLI")).asFloat(),
        partie.FieldByName(QStringLiteral("PA_EKWERT")).asCurrency(),
        partie.FieldByName(QStringLiteral("PA_VKWERT")).asCurrency());
    put(partie, "PA_BESTAND", b.bestand);
    put(partie, "PA_KOLLI", b.kolli);
    partie.FieldByName(QStringLiteral("PA_ERLOES")).setAsCurrency(b.erloes);
    if (b.hasErlproz)
        put(partie, "PA_ERLPROZ", b.erlproz);
}

void GB_SETAABESTAND(DataSet& aa)
{
    kh::db::Field* vorjahr = aa.FindField(QStringLiteral("AA_VORJAHR"));
    if (!vorjahr)
        return;
    // The zero is stored in the row itself, even when AA_TYP is neither K nor L and no balance
    // follows.
    if (vorjahr->isNull())
        vorjahr->setValue(0.0);
    const QString typ = text(aa, "AA_TYP").trimmed().toUpper();
    // The year's quantity is added to the carried-over one, not subtracted: 100 from AA_VORJAHR
    // and 25 in AA_VKMENGE give 125. K counts sales and L purchases.
    if (typ == u"K")
        put(aa, "AA_BESTAND", vorjahr->asFloat() + aa.FieldByName(QStringLiteral("AA_VKMENGE")).asFloat());
    else if (typ == u"L")
        put(aa, "AA_BESTAND", vorjahr->asFloat() + aa.FieldByName(QStringLiteral("AA_EKMENGE")).asFloat());
}

// ZA_ART must be set before the call, since it selects the KD_ or LI_ fields, and adresse must be
// the matching customer or supplier row. With any other kind the bank fields stay as they are.
void GB_SETZAHLUNG(DataSet& za, DataSet& kopf, DataSet& adresse, const DocumentRulesContext& ctx)
{
    withTag(QStringLiteral("BEGL-(112) "), [&] {
        put(za, "ZA_TYP", get(kopf, "BE_BELEGART"));
        put(za, "ZA_ZAHLBETRAG", get(kopf, "BE_OP"));
        put(za, "ZA_BELEG", get(kopf, "BE_NUMMER"));
        put(za, "ZA_BELEGDATUM", get(kopf, "BE_DATUM"));
        put(za, "ZA_ADRESSNR", get(kopf, "BE_ADRESSNR"));
        put(za, "ZA_WAEHRUNG", get(kopf, "BE_WAEHRKZ"));
        put(za, "ZA_ZAHLNR", get(kopf, "BE_ZAHLART"));
        put(za, "ZA_FALLDAT", get(kopf, "BE_FALLDAT"));
        put(za, "ZA_ZBTAGE", get(kopf, "BE_ZBTAGE"));
        put(za, "ZA_ZBTAGE1", get(kopf, "BE_ZBTAGE1"));
        put(za, "ZA_ZBTAGE2", get(kopf, "BE_ZBTAGE2"));
        put(za, "ZA_ZBSK1", get(kopf, "BE_ZBSK1"));
        put(za, "ZA_ZBSK2", get(kopf, "BE_ZBSK2"));
        const QString nummer = QString::number(kopf.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
        // Document 1205 for address 310 gives "BN:1205/AN:310"; payments of kind L overwrite this
        // text further down.
        put(za, "ZA_TEXT", QStringLiteral("BN:%1/AN:%2")
                               .arg(nummer)
                               .arg(kopf.FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger()));
        const QString art = text(za, "ZA_ART").trimmed().toUpper();
        if (art == u"K") {
            if (ctx.vkOption(VkOpt::KundennameInZahlhinweis))
                put(za, "ZA_HINWEIS", get(kopf, "BE_NAME1"));
            put(za, "ZA_KTO", get(adresse, "KD_KTO"));
            put(za, "ZA_BLZ", get(adresse, "KD_BLZ"));
            put(za, "ZA_INST", get(adresse, "KD_INST"));
            put(za, "ZA_DTAUSKZ", get(adresse, "KD_DTAUSKZ"));
        } else if (art == u"L") {
            // Both texts go into a single arg() call, so a percent sign followed by a digit in the
            // supplier's document number is not taken for a placeholder.
            put(za, "ZA_TEXT", QStringLiteral("BN:%1/KN:%2")
                                   .arg(text(kopf, "BE_NUMMER_LIEFERANT").trimmed(),
                                        text(adresse, "LI_KDNUMMER").trimmed()));
            if (ctx.ekOption(EkOpt::LieferantennameInZahlhinweis))
                put(za, "ZA_HINWEIS", get(kopf, "BE_NAME1"));
            put(za, "ZA_KTO", get(adresse, "LI_KTO"));
            put(za, "ZA_BLZ", get(adresse, "LI_BLZ"));
            put(za, "ZA_INST", get(adresse, "LI_INST"));
            put(za, "ZA_DTAUSKZ", get(adresse, "LI_DTAUSKZ"));
        }
        // The flag is only ever switched on here; when the condition fails, ZA_GEBUCHT keeps the
        // value it had.
        if (!ctx.stOption(StOpt::ZahlungenGebuchterBelege) && kopf.FieldByName(QStringLiteral("BE_GDI")).asBoolean())
            put(za, "ZA_GEBUCHT", true);
        put(za, "ZA_EXPORT", false);
    });
}

void GB_SETBESTAND(DataSet&) {}

// Has to run before stamm uses these callbacks; a second call simply assigns the same three again.
void wireStockRules(TDMSTAMM& stamm)
{
    stamm.SetAABestand = GB_SETAABESTAND;
    stamm.SetBestand = GB_SETBESTAND;
    stamm.LagerFaktor = GB_SETLAGERFAKTOR;
}

} // namespace kh
