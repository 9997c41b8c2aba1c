/*
 * Drives the entry of a sales line column by column: leaving a grid column works out what follows
 * from the typed value and answers which field comes next. leaveColumn is the way in and hands
 * over to one of two rule sets, for the classic or the extended grid. A chosen article brings main
 * article data, tax, lot and purchase price into the line before the selling price is looked up;
 * the quantity columns then keep colli, pieces/kg, quantity and weight in step, and the total
 * column checks and posts the line. The tables are shared with the caller, and lookups move their
 * current records, so later steps read whatever record an earlier one located. Options are fetched
 * through m_context when a step needs them, and searches and price lookups go through services the
 * caller can replace.
 */
#include "documents/SalesLineEntry.h"

#include "documents/rules/LineArithmetic.h"
#include "documents/LineEntryRows.h"
#include "documents/LineEntryShared.h"
#include "documents/rules/MasterDataCopy.h"
#include "documents/StockRules.h"
#include "documents/TDMBelegVK.h"
#include "documents/TDMPROCS.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/GlobalRounding.h"
#include "core/db/DataSet.h"
#include "core/db/DbError.h"

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetState;

namespace {


// One grid column: the line field and its heading. The place in the array is the column number, on
// which the first extra column, the skip set and the classic prompts rely, so inserting a column
// shifts all of them.
struct Design
{
    const char* field;
    const char* title;
};

// The total is column 13 here and the extra columns start behind it with BP_PREISART. There is no
// BP_KOLLIPREIS in this grid.
const Design kKlassisch[] = {
    {"BP_POSART", "KZ"},          {"BP_HAUPTARTIKEL", "Artikel-Nr"}, {"BP_BEZEICHNUNG", "Bezeichnung"},
    {"BP_ART", "Art"},            {"BP_ERZEUGER", "Erzeuger[F4]"},   {"BP_ARTIKEL", "Schlag/Zyklus"},
    {"BP_KART_ANZAHL", "Kolli/Anz."}, {"BP_ST_KG", "St/kg"},         {"BP_MENGE", "Menge"},
    {"BP_MASSE", "Gewicht"},      {"BP_EINZELPREIS", "Einz.Preis"},  {"BP_RABATT", "Rabatt"},
    {"BP_PFANDNR", "PfandNr"},    {"BP_GESAMT", "Gesamt"},           {"BP_PREISART", "PA"},
    {"BP_EKPREIS", "EK-Preis"},   {"BP_LMENGE", "LMenge"},           {"BP_LPREIS", "LPreis"},
    {"BP_LWERT", "LWert"}};

// Here BP_PREISART is a regular column, number 6, just before the colli. The total is column 15
// and the extra columns start with BP_GEWICHT.
const Design kErweitert[] = {
    {"BP_POSART", "KZ"},          {"BP_HAUPTARTIKEL", "Artikel"},    {"BP_BEZEICHNUNG", "Text"},
    {"BP_ART", "Art"},            {"BP_ERZEUGER", "Erzeuger [F4]"},  {"BP_ARTIKEL", "Schlag/Zyklus"},
    {"BP_PREISART", "Preisart"},  {"BP_KART_ANZAHL", "Kolli"},       {"BP_ST_KG", "St/kg"},
    {"BP_MENGE", "Menge"},        {"BP_MASSE", "Masse"},             {"BP_KOLLIPREIS", "Kollipreis"},
    {"BP_EINZELPREIS", "Preis"},  {"BP_RABATT", "Rabatt"},           {"BP_PFANDNR", "Pfand"},
    {"BP_GESAMT", "Gesamt"},      {"BP_GEWICHT", "Gew./Kolli"},      {"BP_EKPREIS", "EK-Preis"},
    {"BP_LMENGE", "Lagermenge"},  {"BP_LWERT", "Lagerwert"},         {"BP_LPREIS", "Lagerpreis"}};

// The classic grid's prompts by column.
const char* const kKlassischStatus[] = {"Positionsart A=Artikel, P=Pfand, T=Text",
                                        "Hauptartikelnummer eingeben [Enter] oder [F5]",
                                        "Textposition eingeben (Funktionstasten)",
                                        "Artikelart eingeben",
                                        "Erzeuger auswählen [F4])",
                                        "Schlag/Zyklus eingeben",
                                        "Menge in Kolli eingeben",
                                        "Stück oder kg eingeben [F5-Preisartänderung]",
                                        "Menge eingeben [F5-Mengenkalkulator]",
                                        "Gewicht eingeben",
                                        "Einzelpreis eingeben",
                                        "Rabatt eingeben",
                                        "Pfandartennummer [F4])",
                                        "Gesamtbetrag wird automatisch errechnet"};

// Takes the array by reference so that its length comes from the type. Every column starts as
// shown; vkGridSpalten narrows that down.
template<size_t N>
QVector<VKGridSpalte> spalten(const Design (&d)[N])
{
    QVector<VKGridSpalte> s;
    for (const Design& x : d)
        s.push_back({QString::fromLatin1(x.field), QString::fromUtf8(x.title), true});
    return s;
}

// Both lists are built once, on the first call, and handed out as const references. A caller that
// wants to change the shown flags needs its own copy.
const QVector<VKGridSpalte>& design(VKGrid grid)
{
    static const QVector<VKGridSpalte> k = spalten(kKlassisch);
    static const QVector<VKGridSpalte> e = spalten(kErweitert);
    return grid == VKGrid::Klassisch ? k : e;
}

const QString kPosart = QStringLiteral("BP_POSART");
const QString kHauptartikel = QStringLiteral("BP_HAUPTARTIKEL");
const QString kBezeichnung = QStringLiteral("BP_BEZEICHNUNG");
const QString kErzeuger = QStringLiteral("BP_ERZEUGER");
const QString kArtikel = QStringLiteral("BP_ARTIKEL");
const QString kPreisart = QStringLiteral("BP_PREISART");
const QString kKolli = QStringLiteral("BP_KART_ANZAHL");
const QString kStKg = QStringLiteral("BP_ST_KG");
const QString kMenge = QStringLiteral("BP_MENGE");
const QString kMasse = QStringLiteral("BP_MASSE");
const QString kGewicht = QStringLiteral("BP_GEWICHT");
const QString kKollipreis = QStringLiteral("BP_KOLLIPREIS");
const QString kEinzelpreis = QStringLiteral("BP_EINZELPREIS");
const QString kRabatt = QStringLiteral("BP_RABATT");
const QString kPfandNr = QStringLiteral("BP_PFANDNR");
const QString kGesamt = QStringLiteral("BP_GESAMT");
const QString kEKPreis = QStringLiteral("BP_EKPREIS");
const QString kSS = QStringLiteral("BP_SS");
const QString kStSatz = QStringLiteral("BP_STSATZ");
const QString kAdressNr = QStringLiteral("BP_ADRESSNR");

kh::db::Field& f(DataSet& ds, const QString& name)
{
    return ds.FieldByName(name);
}

kh::db::Field& f(DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1String(name));
}

double num(DataSet& ds, const QString& name)
{
    return ds.FieldByName(name).asFloat();
}

// Field names from a grid may come in another case, so lookups by column compare without it.
bool gleich(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- columns --------------------------------------------------------------------------------

int vkErsteZusatzspalte(VKGrid grid)
{
    // The first column behind BP_GESAMT, which is number 13 in the classic and 15 in the extended
    // grid. It has to move along when a column is added before it.
    return grid == VKGrid::Klassisch ? 14 : 16;
}

QVector<VKGridSpalte> vkGridSpalten(VKGrid grid, const DocumentRulesContext& ctx, bool zusatzspalten)
{
    // A copy, so the flags set below do not leak into the shared list.
    QVector<VKGridSpalte> s = design(grid);
    for (int c = 0; c < s.size(); ++c) {
        const QString& fd = s[c].field;
        bool shown = true;
        if (fd == u"BP_ART")
            shown = ctx.vkOption(VkOpt::Art);
        else if (fd == kErzeuger)
            shown = ctx.stOption(StOpt::Erzeuger);
        else if (fd == kArtikel)
            shown = ctx.stOption(StOpt::Schlag);
        else if (fd == kMasse)
            shown = ctx.vkOption(VkOpt::Gewicht);
        else if (fd == kPfandNr)
            shown = ctx.vkOption(VkOpt::Pfand);
        else if (fd == kKollipreis)
            shown = ctx.vkOption(VkOpt::Kollipreis);
        // The extra columns come only with "Zusatzspalten".
        if (c >= vkErsteZusatzspalte(grid))
            shown = zusatzspalten;
        s[c].shown = shown;
    }
    return s;
}

int vkSpalteVonFeld(VKGrid grid, const QString& field)
{
    const QVector<VKGridSpalte>& d = design(grid);
    for (int c = 0; c < d.size(); ++c)
        if (gleich(d[c].field, field))
            return c;
    // Reached when the grid lacks the field, for example BP_KOLLIPREIS in the classic grid.
    return -1;
}

QString vkSpaltenStatus(VKGrid grid, const QString& field, const QString& title)
{
    if (grid == VKGrid::Klassisch) {
        const int c = vkSpalteVonFeld(grid, field);
        // The prompts cover columns 0 to 13. An extra column such as BP_PREISART, number 14, or an
        // unknown field gives an empty prompt instead of reading past the array.
        if (c < 0 || c >= int(std::size(kKlassischStatus)))
            return {};
        return QString::fromUtf8(kKlassischStatus[c]);
    }
    // The extended grid builds its prompt from the heading and adds the keys of the column:
    // "Preisart" becomes "Preisart eingeben [Space - Auswahl]".
    QString s = title + QStringLiteral(" eingeben");
    if (gleich(field, kPosart))
        s += QStringLiteral(" [A,P,T,U]");
    else if (gleich(field, kHauptartikel))
        s += QStringLiteral(" [F2] [F3] [F4]");
    else if (gleich(field, kErzeuger) || gleich(field, kPfandNr))
        s += QStringLiteral(" [F4]");
    else if (gleich(field, kPreisart))
        s += QStringLiteral(" [Space - Auswahl]");
    return s;
}

QVector<int> vkSkipSet(VKGrid grid, const DocumentRulesContext& ctx)
{
    QVector<int> set;
    // Collects column numbers, not field names. The four fields asked for below exist in both
    // grids, so -1 does not get into the set. Note the direction: the first three columns are
    // skipped while their option is off, the discount while its option is on.
    auto add = [&](const QString& field, bool on) {
        if (on)
            set.push_back(vkSpalteVonFeld(grid, field));
    };
    add(kBezeichnung, !ctx.vkOption(VkOpt::Bezeichnung));
    add(kStKg, !ctx.vkOption(VkOpt::StKgImmer));
    add(kMenge, !ctx.vkOption(VkOpt::MengeImmer));
    add(kRabatt, ctx.vkOption(VkOpt::RabattNicht));
    return set;
}

bool vkKlassischUebersprungen(const QString& field, const DocumentRulesContext& ctx)
{
    return (gleich(field, kMasse) && !ctx.vkOption(VkOpt::Gewicht))
        || (gleich(field, kRabatt) && ctx.vkOption(VkOpt::RabattNicht));
}

VKEingabeTabellen vkEingabeTabellen(TDMBelegVK& dm)
{
    // The tables are plain pointers into the module, which keeps owning them, so dm has to outlive
    // every entry that uses them.
    VKEingabeTabellen t;
    t.kopf = &dm.TB_BelegVK;
    t.positionen = &dm.Tb_BelegPosVK;
    t.kunde = &dm.Tb_KdVK;
    t.hauptartikel = &dm.Tb_Hauptartikel;
    t.lagerartikel = &dm.TB_AR;
    t.partie = &dm.TB_PA;
    t.steuer = &dm.Tb_Steuer;
    t.pfandart = &dm.Tb_Pfandart;
    return t;
}

// ---- the entry --------------------------------------------------------------------------------

SalesLineEntry::SalesLineEntry(VKGrid grid, VKEingabeTabellen tabellen, std::function<DocumentRulesContext()> context,
                               VKEingabeDienste dienste)
    : m_grid(grid)
    , m_t(tabellen)
    , m_context(std::move(context))
    , m_d(std::move(dienste))
{
    // Services the caller left empty get defaults working on the line table. These lambdas capture
    // this, so the object must stay at its address while they are in use.
    if (!m_d.postLine)
        m_d.postLine = [this] { m_t.positionen->Post(); };
    // Called from inside the default lookups, so the procedures are fetched at the first price
    // lookup and not during construction.
    auto procs = [this]() -> TDMPROCS& { return prozedurenDerZeilen(*m_t.positionen, m_procs); };
    if (!m_d.vkPreis) {
        m_d.vkPreis = [procs](const QString& artikel, qint64 adresse, qint64 pl, const QDate& datum) {
            VKEingabeDienste::VKPreis p;
            // The procedure also returns a second price, which is not passed on.
            Currency preis2;
            procs().SP_VKPREISFINDUNG(artikel, adresse, pl, datum, p.preis, preis2, p.rabatt, p.verguetung,
                                      p.entsorgung, p.provision, p.artikel, p.ean);
            return p;
        };
    }
    if (!m_d.staffelPreis) {
        m_d.staffelPreis = [procs](qint64 adresse, const QString& artikel, double menge) {
            Currency preis;
            procs().SP_STAFFELPREIS(adresse, artikel, menge, preis);
            return preis;
        };
    }
    if (!m_d.pfandPreis) {
        m_d.pfandPreis = [procs](const QString& artikel, qint64 adresse, const QDate& datum) {
            Currency preis;
            procs().SP_PFPREISFINDUNG(QStringLiteral("V"), artikel, adresse, datum, preis);
            return preis;
        };
    }
}

SalesLineEntry::~SalesLineEntry() = default;

std::optional<Posart> SalesLineEntry::kind() const
{
    return posartOf(*m_t.positionen);
}

QString SalesLineEntry::typ() const
{
    return belegTypDesKopfes(*m_t.kopf);
}

// Reads a number from the record of the document's customer. The result is 0 when there is no
// customer table, no record or no match, so callers must take 0 as "nothing set". It may move the
// customer table to that customer.
double SalesLineEntry::kundenWert(const char* feld) const
{
    DataSet* kd = m_t.kunde;
    if (!kd || !kd->Active() || kd->IsEmpty())
        return 0;
    const qint64 nr = m_t.kopf->FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger();
    if (f(*kd, "KD_NUMMER").asInteger() != nr && !kd->Locate(QStringLiteral("KD_NUMMER"), nr))
        return 0;
    return f(*kd, feld).asFloat();
}

// Goes by the options in force at the moment of the call. A field the grid does not have counts as
// not shown.
bool SalesLineEntry::spalteGezeigt(const QString& field) const
{
    const QVector<VKGridSpalte> s = vkGridSpalten(m_grid, m_context());
    const int c = vkSpalteVonFeld(m_grid, field);
    return c >= 0 && s[c].shown;
}

void SalesLineEntry::inBearbeitung()
{
    zeileInBearbeitung(*m_t.positionen);
}

// When both options are on, the selling price belongs to the lot: PreisFindung and SetStaffelPreis
// then leave the price of the line alone.
bool SalesLineEntry::partienMitPreis() const
{
    const DocumentRulesContext ctx = m_context();
    return ctx.ekOption(EkOpt::Partien) && ctx.vkOption(VkOpt::PartiePreis);
}

bool SalesLineEntry::kindColumnEditable() const
{
    return artSpalteEditierbar(*m_t.positionen);
}

bool SalesLineEntry::articleColumnEditable() const
{
    return artikelSpalteEditierbar(*m_t.positionen);
}

// More than a check: on success the main article table stands on this article, and the copy and
// price steps read their values from that record. A blank number or a closed table answers false
// without moving it. Locate is spared when the record already fits.
bool SalesLineEntry::hauptartikelDa(const QString& nummer)
{
    DataSet& ha = *m_t.hauptartikel;
    if (nummer.trimmed().isEmpty() || !ha.Active())
        return false;
    if (!ha.IsEmpty() && f(ha, "HA_ARTIKELNUMMER").asString().trimmed() == nummer.trimmed())
        return true;
    return ha.Locate(QStringLiteral("HA_ARTIKELNUMMER"), nummer.trimmed());
}

// Puts only the article number into the line; the remaining data follow when the article column is
// left. No choice is a quiet cancel, while a number that is not in the main article table is
// reported.
bool SalesLineEntry::artikelGewaehlt(const std::optional<VKArtikelWahl>& wahl)
{
    if (!wahl)
        return false;
    if (!hauptartikelDa(wahl->artikel)) {
        showError(QStringLiteral("Hauptartikel nicht gefunden !"));
        return false;
    }
    m_t.positionen->FieldByName(kHauptartikel).setValue(wahl->artikel.trimmed());
    // The lot chosen with it goes to the line when the article column is left.
    m_gewaehltePartie = {wahl->artikel.trimmed(), wahl->partie};
    return true;
}

// ---- article, purchase price, prices ------------------------------------------------------------

void SalesLineEntry::HauptArtikelzuweisen(qint64 partie)
{
    // The main article, tax, lot and purchase price are one step: the line's
    // calculated fields follow once at the end.
    kh::db::withCalculationsHeld(*m_t.positionen, [&] { hauptArtikelKopieren(partie); });
}

// Expects the main article table to stand on the chosen article already, which hauptartikelDa sees
// to. The general copy comes first, because the steps after it replace single values for this
// customer, document type and lot.
void SalesLineEntry::hauptArtikelKopieren(qint64 partie)
{
    DataSet& pos = *m_t.positionen;
    DataSet& ha = *m_t.hauptartikel;
    const DocumentRulesContext ctx = m_context();
    GB_HauptArtikelzuweisen(*m_t.kopf, pos, ha, *m_t.steuer, ctx);
    const qint64 kdSS = qint64(kundenWert("KD_SS"));
    // The customer's tax key wins from 1 upwards. With KD_SS 2 and HA_SS_VK 1 the line gets 2;
    // with KD_SS 0 it gets 1. The rate is then looked up for the key that won.
    const qint64 ss = kdSS >= 1 ? kdSS : f(ha, "HA_SS_VK").asInteger();
    f(pos, kSS).setValue(ss);
    f(pos, kStSatz).setValue(GB_SetSteuersatz(*m_t.steuer, ss));
    // Without the gruenerPunkt table the price is set to zero, so no value from an earlier article
    // is left in the line.
    f(pos, "BP_DSDPREIS").setAsCurrency(m_t.gruenerPunkt ? GB_SetDSDDaten(*m_t.gruenerPunkt, f(pos, "BP_DSDNR").asString())
                                                         : Currency());
    // An offer takes no lot and no purchase price unless offers choose lots.
    if (typ() == u"N" && !ctx.vkOption(VkOpt::AngebotPartie))
        return;
    DataSet* pa = m_t.partie;
    // The lot table is moved only if it does not already stand on the wanted lot. No lot, or one
    // that cannot be found, ends in the branch that sets BP_PARTIE to 0.
    if (partie != 0 && pa && pa->Active()
        && (f(*pa, "PA_NUMMER").asInteger() == partie || pa->Locate(QStringLiteral("PA_NUMMER"), partie))) {
        if (f(*pa, "PA_NUMMER").asInteger() != 0)
            f(pos, "BP_PARTIE").setValue(f(*pa, "PA_NUMMER").asInteger());
        f(pos, kEKPreis).setValue(f(*pa, "PA_EKPREIS").value());
        if (ctx.vkOption(VkOpt::PartieEAN) && !f(*pa, "PA_EAN").asString().trimmed().isEmpty())
            f(pos, "BP_EANCODE").setValue(f(*pa, "PA_EAN").asString());
        // PreisFindung picks this price up again from the line and prefers it to the one it finds,
        // as long as it is not zero.
        if (ctx.vkOption(VkOpt::PartiePreis))
            f(pos, kEinzelpreis).setValue(f(*pa, "PA_VKPREIS").value());
        f(pos, kStKg).setValue(f(*pa, "PA_ST_KG").value());
    } else {
        f(pos, "BP_PARTIE").setValue(0);
    }
    // Has to come last, since it reads the lot and the pieces/kg that were written to the line
    // just above.
    EKPreisermitteln();
}

// Works from the general to the particular: the main article's purchase price is set first as a
// fallback, then replaced by the lot's or, without a lot, by that of the stock article. Price type
// 0 means a price per colli; the other types go by piece or kilogram.
void SalesLineEntry::EKPreisermitteln()
{
    withTag(QStringLiteral("VK-(24) "), [&] {
        DataSet& pos = *m_t.positionen;
        DataSet& ha = *m_t.hauptartikel;
        const DocumentRulesContext ctx = m_context();
        const QString artikel = f(pos, kHauptartikel).asString().trimmed();
        auto setzeEK = [&](Currency preis) { f(pos, kEKPreis).setAsCurrency(preis); };
        if (hauptartikelDa(artikel))
            setzeEK(f(ha, "HA_EKPREIS").asCurrency());
        const int linePA = int(f(pos, kPreisart).asInteger());
        DataSet* ar = m_t.lagerartikel;
        // Like the main article check, this leaves the stock article table on the article of the
        // line, and the prices below are read from that record.
        const bool arDa = ar && ar->Active() && !ar->IsEmpty()
                          && (f(*ar, "AR_ARTIKELNUMMER").asString().trimmed() == artikel
                              || ar->Locate(QStringLiteral("AR_ARTIKELNUMMER"), artikel));
        // Stays 0 without a stock article, but is used for a conversion only where arDa holds.
        const int arPA = arDa ? int(f(*ar, "AR_PREISART").asInteger()) : 0;
        DataSet* pa = m_t.partie;
        const qint64 partie = f(pos, "BP_PARTIE").asInteger();
        const bool paDa = ctx.ekOption(EkOpt::Partien) && partie != 0 && pa && pa->Active() && !pa->IsEmpty()
                          && (f(*pa, "PA_NUMMER").asInteger() == partie || pa->Locate(QStringLiteral("PA_NUMMER"), partie));
        // A price per colli and a price per kilogram convert by the pieces/kg
        // of the colli, rounded once to the cent.
        if (paDa) {
            const Currency ek = f(*pa, "PA_EKPREIS").asCurrency();
            const double stKg = f(*pa, "PA_ST_KG").asFloat();
            setzeEK(ek);
            // The stock article's price type stands for the one the lot price is meant in. With 5
            // kg per colli, a lot price of 1.20 per kg becomes 6.00 on a line priced per colli,
            // and 6.00 per colli becomes 1.20 on a line priced per kg. Two different types that
            // are both not 0 need no conversion, and without pieces/kg the price stays as it is.
            if (arDa && linePA != arPA && stKg != 0) {
                if (arPA != 0 && linePA == 0)
                    setzeEK(ek.times(stKg, Rounding::HalfAway, 2));
                else if (arPA == 0 && linePA != 0)
                    setzeEK(ek.dividedBy(stKg, Rounding::HalfAway, 2));
            }
            // The lot's price is final; going on would let the stock article overwrite it.
            return;
        }
        if (!arDa)
            return;
        if (linePA == arPA) {
            if (linePA != 0) {
                const Currency dek = f(*ar, "AR_DEKPREIS").asCurrency();
                const Currency ek = f(*ar, "AR_EKPREIS").asCurrency();
                // The option decides between AR_DEKPREIS and AR_EKPREIS. There is no falling back
                // from one to the other: if the chosen one is zero, the main article's price set
                // above stays.
                if (ctx.vkOption(VkOpt::DEK)) {
                    if (!dek.isZero())
                        setzeEK(dek);
                } else if (!ek.isZero()) {
                    setzeEK(ek);
                }
            } else if (!f(*ar, "AR_KOLLIPREIS").asCurrency().isZero()) {
                setzeEK(f(*ar, "AR_KOLLIPREIS").asCurrency());
            }
        } else {
            // With differing types the colli price is the base. A colli price of 6.00 with 5 kg
            // per colli gives 1.20 on a line priced per kg; without pieces/kg the main article's
            // price stays.
            const Currency kp = f(*ar, "AR_KOLLIPREIS").asCurrency();
            const double stKg = num(pos, kStKg);
            if (linePA != 0 && stKg != 0)
                setzeEK(kp.dividedBy(stKg, Rounding::HalfAway, 2));
            else if (linePA == 0)
                setzeEK(kp);
        }
    });
}

void SalesLineEntry::PreisFindung()
{
    // The lot's selling price is already in the line and must not be replaced by the customer's
    // price.
    if (partienMitPreis())
        return;
    withTag(QStringLiteral("VK-(26) "), [&] {
        DataSet& pos = *m_t.positionen;
        const DocumentRulesContext ctx = m_context();
        // Taken before the lookup results are written, because the line field is overwritten
        // below.
        const Currency gemerkt = ctx.vkOption(VkOpt::PartiePreis) ? f(pos, kEinzelpreis).asCurrency() : Currency();
        // The lookup goes by the delivery date of the line. Without a customer record the price
        // list number is 0.
        const VKEingabeDienste::VKPreis p
            = m_d.vkPreis(f(pos, kHauptartikel).asString(), f(pos, kAdressNr).asInteger(),
                          qint64(kundenWert("KD_PREISLISTE")), f(pos, "BP_LIEFDAT").asDate());
        // The found price and its conditions are one step: the line's
        // calculated fields follow once at the end.
        kh::db::withCalculationsHeld(pos, [&] {
            f(pos, kEinzelpreis).setAsCurrency(ctx.vkOption(VkOpt::PartiePreis) && !gemerkt.isZero() ? gemerkt : p.preis);
            // SetEinzelPreis is given the line and not the price, so the found price has to be
            // written to the line first and is then replaced by the result.
            f(pos, kEinzelpreis).setAsCurrency(SetEinzelPreis(*m_t.kopf, pos, ctx));
            // For price type 0 the unit price is a price per colli, so both fields have to agree.
            if (f(pos, kPreisart).asInteger() == 0)
                f(pos, kKollipreis).setValue(f(pos, kEinzelpreis).value());
            // A condition of 0 means that the lookup found none, and the value already in the line
            // stays. The same holds for the three conditions after it and for a blank EAN, while
            // BP_ARTIKEL is always taken over.
            if (p.rabatt != 0)
                f(pos, kRabatt).setValue(p.rabatt);
            if (p.provision != 0)
                f(pos, "BP_PROVISION").setValue(p.provision);
            if (p.entsorgung != 0)
                f(pos, "BP_ENTSORGUNG").setValue(p.entsorgung);
            if (p.verguetung != 0)
                f(pos, "BP_VERGUETUNG").setValue(p.verguetung);
            f(pos, kArtikel).setValue(p.artikel);
            if (!p.ean.trimmed().isEmpty())
                f(pos, "BP_EANCODE").setValue(p.ean);
        });
    });
}

// Hands back the given price unchanged when graduated prices are off or the price comes from the
// lot or the stock. The column rules call it for price type 3 and pass the colli count as menge.
Currency SalesLineEntry::SetStaffelPreis(double menge, Currency preis)
{
    const DocumentRulesContext ctx = m_context();
    if (!ctx.vkOption(VkOpt::Staffel) || partienMitPreis() || ctx.vkOption(VkOpt::LagerPreis))
        return preis;
    return withTag(QStringLiteral("VK-(28) "), [&] {
        DataSet& pos = *m_t.positionen;
        return m_d.staffelPreis(f(pos, kAdressNr).asInteger(), f(pos, kHauptartikel).asString(), menge);
    });
}

// Posts the line and answers true only if a fresh line was appended behind it. An existing line
// that was merely changed is posted and keeps the cursor. The insert state is noted first, because
// posting ends it. An error while posting goes on to the caller, and nothing is appended.
bool SalesLineEntry::NeuePosition()
{
    DataSet& pos = *m_t.positionen;
    const bool neu = pos.State() == DataSetState::Insert;
    if (!pos.isEditing())
        return false;
    m_d.postLine();
    if (!neu)
        return false;
    // Only a line entered at the end is followed by another new one. After a line inserted further
    // up, the cursor moves to the line that comes next and the answer is false.
    pos.Next();
    if (pos.Eof()) {
        pos.Append();
        return true;
    }
    return false;
}

// ---- column exits ------------------------------------------------------------------------------

VKSpaltenSchritt SalesLineEntry::leaveColumn(const QString& field, bool withEnter)
{
    if (!m_t.positionen->Active())
        return {};
    return withTag(QStringLiteral("VK-(1111)"), [&] {
        // The rule sets compare field names exactly, so the name is put into upper case here.
        return m_grid == VKGrid::Klassisch ? leaveKlassisch(field.toUpper(), withEnter)
                                           : leaveErweitert(field.toUpper(), withEnter);
    });
}

// The next stop after the article is the first of producer, Schlag/Zyklus and colli that the
// options allow; the colli column is the one that is left in any case.
VKSpaltenSchritt SalesLineEntry::nachArtikel() const
{
    const DocumentRulesContext ctx = m_context();
    if (ctx.stOption(StOpt::Erzeuger))
        return {kErzeuger};
    if (ctx.stOption(StOpt::Schlag))
        return {kArtikel};
    return {kKolli};
}

// Fills the line from a deposit type. An unknown number answers false before the line is put into
// edit, so the caller can abort with the line unchanged.
bool SalesLineEntry::pfandDaten(qint64 pfandNr)
{
    DataSet& pos = *m_t.positionen;
    DataSet& pf = *m_t.pfandart;
    if (!pf.Active() || !pf.Locate(QStringLiteral("PF_NUMMER"), pfandNr))
        return false;
    inBearbeitung();
    // The price lookup below reads the address from the line, so it must be there before.
    f(pos, kAdressNr).setValue(m_t.kopf->FieldByName(QStringLiteral("BE_ADRESSNR")).value());
    GB_NeuerPfandDatenSatz(pos, pf, *m_t.steuer);
    const DocumentRulesContext ctx = m_context();
    // Such a customer gets deposit lines at price 0, and this goes before the deposit price
    // lookup. If neither case applies, the price from the deposit type stays.
    if (kundenWert("KD_NURSALDO") != 0)
        f(pos, kEinzelpreis).setValue(0.0);
    else if (ctx.vkOption(VkOpt::PfandPreis))
        f(pos, kEinzelpreis).setAsCurrency(
            m_d.pfandPreis(f(pos, kHauptartikel).asString(), f(pos, kAdressNr).asInteger(), f(pos, "BP_DATUM").asDate()));
    const qint64 kdSS = qint64(kundenWert("KD_SSPFAND"));
    // The customer's deposit tax key replaces the copied one only if it is set and the option does
    // not forbid it. The rate is fetched afterwards, so that it fits the key finally in the line.
    if (!ctx.vkOption(VkOpt::PfandSteuer) && kdSS > 0)
        f(pos, kSS).setValue(kdSS);
    f(pos, kStSatz).setValue(GB_SetSteuersatz(*m_t.steuer, f(pos, kSS).asInteger()));
    return true;
}

// Only Enter finishes a line; leaving the column in another way neither checks nor posts. A line
// that fails TestPosition is not posted and the cursor goes back to the colli. Otherwise the
// answer also tells whether a new line was appended.
VKSpaltenSchritt SalesLineEntry::gesamtVerlassen(bool withEnter, const QString& kolliFeld)
{
    if (!withEnter)
        return {};
    DataSet& pos = *m_t.positionen;
    if (!TestPosition(pos)) {
        showInformation(QStringLiteral("Position fehlerhaft !"));
        return {kolliFeld};
    }
    return {kPosart, NeuePosition()};
}

// In the classic grid, leaving the kind column of a new line opens the search that suits the kind,
// and the find is copied at once. A search that ends without a usable result throws Abort, before
// this method has written anything to the line.
VKSpaltenSchritt SalesLineEntry::klassischNeueZeile()
{
    DataSet& pos = *m_t.positionen;
    const DocumentRulesContext ctx = m_context();
    const std::optional<Posart> k = kind();
    if (k == Posart::Article) {
        std::optional<VKArtikelWahl> wahl;
        if (ctx.vkOption(VkOpt::AdressArtikel) || m_adressArtikelEinmal) {
            // The one-time request is used up even if the search is cancelled, so the next line
            // goes by the options again.
            m_adressArtikelEinmal = false;
            if (m_d.sucheAdressArtikel) {
                if (auto nr = m_d.sucheAdressArtikel(m_t.kopf->FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger())) {
                    // The check also moves the main article table to the number found, from which
                    // HauptArtikelzuweisen copies. The lot is 0, as this search returns only an
                    // article number.
                    if (hauptartikelDa(*nr))
                        wahl = VKArtikelWahl{*nr, 0};
                    else
                        showError(QStringLiteral("Hauptartikel nicht gefunden !"));
                }
            }
        } else if (ctx.vkOption(VkOpt::LagerSuche)) {
            if (m_d.sucheLagerArtikel)
                wahl = m_d.sucheLagerArtikel();
            if (wahl && !hauptartikelDa(wahl->artikel))
                wahl.reset();
        } else if (m_d.sucheHauptArtikel) {
            wahl = m_d.sucheHauptArtikel();
            if (wahl && !hauptartikelDa(wahl->artikel))
                wahl.reset();
        }
        if (!wahl)
            throw kh::db::Abort();
        inBearbeitung();
        HauptArtikelzuweisen(wahl->partie);
        PreisFindung();
        if (ctx.vkOption(VkOpt::Bezeichnung))
            return {kBezeichnung};
        return nachArtikel();
    }
    if (k == Posart::Deposit) {
        const std::optional<qint64> nr = m_d.suchePfandkiste ? m_d.suchePfandkiste() : std::nullopt;
        // A cancelled search and a number without a deposit type end the same way.
        if (!nr || !pfandDaten(*nr))
            throw kh::db::Abort();
        return nachArtikel();
    }
    if (k == Posart::Inactive) {
        std::optional<VKArtikelWahl> wahl;
        // With the stock search option this kind has a search of its own, unlike article lines. It
        // takes over the article data but runs no price lookup.
        auto& suche = ctx.vkOption(VkOpt::LagerSuche) ? m_d.sucheHaupt1Artikel : m_d.sucheHauptArtikel;
        if (suche)
            wahl = suche();
        if (!wahl || !hauptartikelDa(wahl->artikel))
            throw kh::db::Abort();
        inBearbeitung();
        HauptArtikelzuweisen(wahl->partie);
        if (ctx.vkOption(VkOpt::Bezeichnung))
            return {kBezeichnung};
        return nachArtikel();
    }
    (void)pos;
    return {};
}

// Rules of the classic grid for each column. The kind and the edit state are read once on entry,
// before a step changes the line. An empty answer names no next field.
VKSpaltenSchritt SalesLineEntry::leaveKlassisch(const QString& field, bool withEnter)
{
    DataSet& pos = *m_t.positionen;
    const DocumentRulesContext ctx = m_context();
    const bool bearbeitet = pos.isEditing();
    const std::optional<Posart> k = kind();
    if (field == kPosart) {
        if (k == Posart::Text)
            return {kBezeichnung};
        // Coming back to the kind column of a stored line must not open the search again and
        // replace its article.
        if (pos.State() != DataSetState::Insert)
            return {};
        return klassischNeueZeile();
    }
    if (field == kBezeichnung) {
        if (k != Posart::Text)
            return {};
        // A text line has nothing to enter after its text, so it is posted right here.
        return {kPosart, NeuePosition()};
    }
    if (field == kKolli) {
        VKSpaltenSchritt s;
        if (bearbeitet) {
            const double stKg = num(pos, kStKg);
            const double kolli = num(pos, kKolli);
            // Quantity, weight and graduated price from the typed colli: the
            // line's calculated fields follow once at the end.
            kh::db::withCalculationsHeld(pos, [&] {
                // With 5 pieces/kg, 3 colli and a colli weight of 5.2 the quantity becomes 15 and
                // the weight 15.6. Without pieces/kg there is nothing to multiply, and both fields
                // keep their values.
                if (stKg != 0) {
                    f(pos, kMenge).setValue(Bereinigt2NK(stKg * kolli));
                    f(pos, kMasse).setValue(num(pos, kGewicht) * kolli);
                }
                if (f(pos, kPreisart).asInteger() == 3)
                    f(pos, kEinzelpreis).setAsCurrency(SetStaffelPreis(kolli, f(pos, kEinzelpreis).asCurrency()));
            });
            // With a colli count the quantity is settled and its column can be passed over, unless
            // the option always asks for it. Without one, the quantity has to be typed.
            if (kolli != 0 && !ctx.vkOption(VkOpt::MengeImmer))
                s.naechstesFeld = spalteGezeigt(kMasse) ? kMasse : kEinzelpreis;
            else
                s.naechstesFeld = kMenge;
        }
        // Comes after the choice above and overrides it; it also applies when the line is not in
        // edit.
        if (ctx.vkOption(VkOpt::StKgImmer))
            s.naechstesFeld = kStKg;
        return s;
    }
    // The columns below calculate from typed values, so merely passing through a stored line
    // changes nothing. The total is let through because NeuePosition checks the edit state itself.
    if (!bearbeitet && field != kGesamt)
        return {};
    if (field == kStKg) {
        const double stKg = num(pos, kStKg);
        // Without pieces/kg no quantity can be worked out, so the exit ends here with the last
        // flag set and the other fields untouched.
        if (stKg == 0)
            return {{}, false, true};
        // Turns a price per colli into a price per piece. The price lookup has to run while the
        // price type is still 0, so that the colli price is stored too. A found price of 12.00
        // with 8 pieces becomes 1.50 per piece, while BP_KOLLIPREIS keeps 12.00. Since the type is
        // 2 afterwards, the step does not repeat.
        if (k == Posart::Article && f(pos, kPreisart).asInteger() == 0 && ctx.vkOption(VkOpt::Untermenge) && stKg >= 1) {
            PreisFindung();
            f(pos, kPreisart).setValue(2);
            f(pos, kEinzelpreis).setValue(BereinigtXNK(4, num(pos, kEinzelpreis) / stKg));
        }
        const double kolli = num(pos, kKolli);
        // The quantity uses the colli count through ganzeKolli, the weight uses it as typed.
        f(pos, kMenge).setValue(Bereinigt2NK(stKg * ganzeKolli(kolli)));
        f(pos, kMasse).setValue(num(pos, kGewicht) * kolli);
        if (ctx.vkOption(VkOpt::MengeImmer))
            return {kMenge};
        return {spalteGezeigt(kMasse) ? kMasse : kEinzelpreis};
    }
    if (field == kMenge) {
        const double stKg = num(pos, kStKg);
        const double menge = num(pos, kMenge);
        // A typed quantity leads and the colli follow: 12 with 5 pieces/kg gives 2.4 colli.
        // MengeFest keeps the colli as entered.
        if (!ctx.vkOption(VkOpt::MengeFest) && stKg > 0 && menge != num(pos, kKolli) * stKg)
            f(pos, kKolli).setValue(BereinigtXNK(4, menge / stKg));
        // Price type 1 is charged by weight, so quantity and weight carry the same number.
        if (f(pos, kPreisart).asInteger() == 1)
            f(pos, kMasse).setValue(num(pos, kMenge));
        return {};
    }
    if (field == kMasse) {
        // For other price types the weight is only information and has no effect on the quantity.
        if (f(pos, kPreisart).asInteger() != 1)
            return {};
        f(pos, kMenge).setValue(num(pos, kMasse));
        const double kolli = num(pos, kKolli);
        const double stKg = num(pos, kStKg);
        // The weighed amount corrects the pieces/kg: 4 colli of 10 kg that weigh 42 get 10.5, and
        // the product formed below is 42 again.
        if (kolli >= 1 && ctx.vkOption(VkOpt::Rueckrechnung) && stKg != 0)
            f(pos, kStKg).setValue(BereinigtXNK(4, num(pos, kMasse) / kolli));
        // For less than one colli it is the count that follows: 5 kg with 10 kg per colli gives
        // 0.5. BP_MENGE already holds the typed weight at this point.
        if (kolli < 1 && stKg != 0)
            f(pos, kKolli).setValue(BereinigtXNK(4, num(pos, kMenge) / stKg));
        const double menge = BereinigtXNK(4, num(pos, kStKg) * num(pos, kKolli));
        f(pos, kMenge).setValue(menge);
        f(pos, kMasse).setValue(menge);
        return {};
    }
    if (field == kEinzelpreis) {
        const QString t = typ();
        // Applies to article lines of the types "L", "R" and "G". A negative price is first set to
        // 0 and then refused like a zero price.
        if (ctx.vkOption(VkOpt::PreisPruefen) && k == Posart::Article && (t == u"L" || t == u"R" || t == u"G")) {
            const double preis = num(pos, kEinzelpreis);
            if (preis < 0)
                f(pos, kEinzelpreis).setValue(0.0);
            if (preis <= 0) {
                showError(QStringLiteral("Preis ungültig"));
                return {{}, false, true};
            }
        }
        return {};
    }
    if (field == kGesamt)
        return gesamtVerlassen(withEnter, kKolli);
    return {};
}

// In the extended grid the article number is typed or picked in its own column, and this step
// brings in the data when that column is left. Unlike in the classic grid, inactive lines go
// through the price lookup too.
VKSpaltenSchritt SalesLineEntry::erweitertArtikel()
{
    DataSet& pos = *m_t.positionen;
    const std::optional<Posart> k = kind();
    if (k == Posart::Article || k == Posart::Inactive) {
        qint64 partie = 0;
        // The lot counts only if the line still holds the article it was picked with. If the user
        // typed another number over it, the line starts without a lot.
        if (m_gewaehltePartie.artikel == f(pos, kHauptartikel).asString().trimmed())
            partie = m_gewaehltePartie.partie;
        // Cleared in either case, so the lot cannot turn up in a later line with the same article.
        m_gewaehltePartie = {};
        // A blank number opens the search. If that is cancelled, the check below fails on the
        // blank number and sends the user back to the kind column.
        if (f(pos, kHauptartikel).asString().trimmed().isEmpty() && m_d.sucheHauptArtikel) {
            const std::optional<VKArtikelWahl> wahl = m_d.sucheHauptArtikel();
            if (wahl && hauptartikelDa(wahl->artikel)) {
                f(pos, kHauptartikel).setValue(wahl->artikel.trimmed());
                partie = wahl->partie;
            }
        }
        if (!hauptartikelDa(f(pos, kHauptartikel).asString())) {
            showError(QStringLiteral("Hauptartikel nicht gefunden !"));
            return {kPosart};
        }
        inBearbeitung();
        HauptArtikelzuweisen(partie);
        PreisFindung();
        // Kept because the user may change the price type of the line afterwards, while the
        // quantity column also needs the type the article came with.
        m_preisartBeimArtikel = int(f(pos, kPreisart).asInteger());
        return {};
    }
    if (k == Posart::Deposit) {
        if (f(pos, kHauptartikel).asString().trimmed().isEmpty() && m_d.suchePfandkiste) {
            if (const std::optional<qint64> nr = m_d.suchePfandkiste())
                f(pos, kHauptartikel).setValue(QString::number(*nr));
        }
        bool ok = false;
        // For a deposit line the article column holds the number of the deposit type. Text that is
        // not a number aborts just like an unknown deposit type.
        const qint64 nr = f(pos, kHauptartikel).asString().trimmed().toLongLong(&ok);
        if (!ok || !pfandDaten(nr))
            throw kh::db::Abort();
        return {kKolli};
    }
    return {};
}

// Rules of the extended grid for each column. Kind, article, text and total are handled before the
// edit check, since they look at the line's state themselves or only name the next field; the
// columns after it calculate and need a line in edit.
VKSpaltenSchritt SalesLineEntry::leaveErweitert(const QString& field, bool withEnter)
{
    DataSet& pos = *m_t.positionen;
    const DocumentRulesContext ctx = m_context();
    const bool bearbeitet = pos.isEditing();
    const std::optional<Posart> k = kind();
    if (field == kPosart)
        return k == Posart::Text ? VKSpaltenSchritt{kBezeichnung} : VKSpaltenSchritt{};
    if (field == kHauptartikel)
        return pos.State() == DataSetState::Insert ? erweitertArtikel() : VKSpaltenSchritt{};
    if (field == kBezeichnung) {
        if (k != Posart::Text)
            return {};
        return {kPosart, NeuePosition()};
    }
    if (field == kGesamt)
        return gesamtVerlassen(withEnter, kKolli);
    if (!bearbeitet)
        return {};
    const int pa = int(f(pos, kPreisart).asInteger());
    if (field == kPreisart) {
        // The purchase price depends on whether the line is priced per colli or by weight, so a
        // changed price type calls for a new one.
        EKPreisermitteln();
        return {};
    }
    if (field == kKolli) {
        const double kolli = num(pos, kKolli);
        f(pos, kMasse).setValue(num(pos, kGewicht) * kolli);
        // A price per colli needs a colli count. The user is sent to the price type, the column
        // just before, where another type can be chosen instead.
        if (pa == 0 && kolli == 0) {
            showError(QStringLiteral("Bitte Kollianzahl eingeben !"));
            return {kPreisart};
        }
        const double stKg = num(pos, kStKg);
        // Without pieces/kg the quantity stays as it is.
        if (stKg != 0)
            f(pos, kMenge).setValue(Bereinigt2NK(stKg * kolli));
        if (pa == 3)
            f(pos, kEinzelpreis).setAsCurrency(SetStaffelPreis(kolli, f(pos, kEinzelpreis).asCurrency()));
        if (k == Posart::Deposit)
            return {kKollipreis};
        return {};
    }
    if (field == kStKg) {
        const double kolli = num(pos, kKolli);
        f(pos, kMenge).setValue(Bereinigt2NK(num(pos, kStKg) * ganzeKolli(kolli)));
        f(pos, kMasse).setValue(Bereinigt2NK(num(pos, kGewicht) * kolli));
        return {};
    }
    if (field == kMenge) {
        const double kolli = num(pos, kKolli);
        const double menge = num(pos, kMenge);
        if (kolli != 0 && pa == 1) {
            f(pos, kMasse).setValue(menge);
            const double stKg = num(pos, kStKg);
            // Only for price type 1, where quantity and weight are the same: 42 on 4 colli of 10
            // changes the pieces/kg to 10.5.
            if (ctx.vkOption(VkOpt::Rueckrechnung) && menge != kolli * stKg && stKg > 0)
                f(pos, kStKg).setValue(BereinigtXNK(4, menge / kolli));
        }
        // Read again because the step above may have changed it. With the corrected 10.5 a
        // quantity of 42 gives 4 colli as before; with the old 10 it gives 4.2.
        const double stKg = num(pos, kStKg);
        if ((pa == 1 || pa == 2) && stKg != 0) {
            if (!ctx.vkOption(VkOpt::MengeFest))
                f(pos, kKolli).setValue(BereinigtXNK(4, menge / stKg));
            if (ctx.vkOption(VkOpt::PreisartWechsel) && m_preisartBeimArtikel == 0)
                f(pos, kEinzelpreis).setValue(BereinigtXNK(4, num(pos, kEinzelpreis) / stKg));
        }
        return {};
    }
    if (field == kKollipreis) {
        const double stKg = num(pos, kStKg);
        const double kp = num(pos, kKollipreis);
        // A price typed per colli sets the price per piece or kg: 12.00 with 8 per colli gives
        // 1.50. An empty colli price leaves the unit price as it stands.
        if ((pa == 1 || pa == 2) && stKg != 0 && ctx.vkOption(VkOpt::PreisartWechsel) && kp != 0)
            f(pos, kEinzelpreis).setValue(BereinigtXNK(4, kp / stKg));
        return {};
    }
    if (field == kEinzelpreis) {
        const QString t = typ();
        // Covers article lines of the types "L" and "R" and refuses only a price of exactly 0;
        // negative prices pass here.
        if (ctx.vkOption(VkOpt::PreisPruefen) && k == Posart::Article && (t == u"L" || t == u"R")
            && num(pos, kEinzelpreis) == 0) {
            f(pos, kEinzelpreis).setValue(0.0);
            showError(QStringLiteral("Preis ungültig"));
            return {{}, false, true};
        }
        return {};
    }
    return {};
}

} // namespace kh
