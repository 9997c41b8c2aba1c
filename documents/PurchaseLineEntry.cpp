/*
 * Runs the entry of purchase lines in a grid: it describes the columns and decides, when the user
 * leaves one, what is calculated and where the cursor goes next. leaveColumn is the centre;
 * leaving the kind column of a new line starts the search for an article or deposit and fills the
 * line from it, and later columns derive quantity and weight. The line, the header and the master
 * data are datasets supplied by the caller, so results are written directly into the current line.
 * Options are read through a context function at the time of use, and searches, posting and
 * purchase prices go through replaceable callbacks.
 */
#include "documents/PurchaseLineEntry.h"

#include "documents/rules/LineArithmetic.h"
#include "documents/LineEntryRows.h"
#include "documents/LineEntryShared.h"
#include "documents/rules/MasterDataCopy.h"
#include "documents/StockRules.h"
#include "documents/TDMPROCS.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/GlobalRounding.h"
#include "core/db/DataSet.h"

#include <array>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetState;

namespace {


// Field name, heading and status-line text of one grid column.
struct Design
{
    const char* field;
    const char* title;
    const char* status;
};

// The position in this table is the column number, so the rows must stand in the order of the
// EKSpalte constants. The table is built once, on the first call. Headings and status texts hold
// umlauts and are decoded as UTF-8 by the readers.
const std::array<Design, EKSpalte::Anzahl>& design()
{
    static const std::array<Design, EKSpalte::Anzahl> d{{
        {"BP_POSART", "Kz", "Positionsart eingeben"},
        {"BP_HAUPTARTIKEL", "Artikel-Nr.", "Hauptartikelnummer eingeben"},
        {"BP_BEZEICHNUNG", "Bezeichnung", "Textposition eingeben"},
        {"BP_ART", "Art", "Artikelart eingeben"},
        {"BP_ULAND", "ULand", "Ursprungsland eingeben"},
        {"BP_KART_ANZAHL", "Kolli/Anz", "Menge in Kartons eingeben"},
        {"BP_ST_KG", "St/Kg", "Stück oder kg eingeben"},
        {"BP_MENGE", "Menge", "Menge eingeben"},
        {"BP_MASSE", "Gewicht", "Masse eingeben"},
        {"BP_PROVISION", "Prov.", "Provision eingeben"},
        {"BP_PFANDNR", "PfandNr", "Pfand eingeben"},
        {"BP_EINZELPREIS", "Einzelpreis", "Einzelpreis eingeben"},
        {"BP_RABATT", "Rab.%", ""},
        {"BP_EKPREIS", "VK-Preis", "VK-Preis eingeben"},
        {"BP_GESAMT", "Gesamt", "Gesamtpositionsbetrag "},
    }};
    return d;
}

const QString kPosart = QStringLiteral("BP_POSART");
const QString kHauptartikel = QStringLiteral("BP_HAUPTARTIKEL");
const QString kBezeichnung = QStringLiteral("BP_BEZEICHNUNG");
const QString kArt = QStringLiteral("BP_ART");
const QString kKolli = QStringLiteral("BP_KART_ANZAHL");
const QString kStKg = QStringLiteral("BP_ST_KG");
const QString kMenge = QStringLiteral("BP_MENGE");
const QString kMasse = QStringLiteral("BP_MASSE");
const QString kGewicht = QStringLiteral("BP_GEWICHT");
const QString kProvision = QStringLiteral("BP_PROVISION");
const QString kEinzelpreis = QStringLiteral("BP_EINZELPREIS");
const QString kSS = QStringLiteral("BP_SS");
const QString kStSatz = QStringLiteral("BP_STSATZ");
const QString kPartie = QStringLiteral("BP_PARTIE");

kh::db::Field& f(DataSet& ds, const QString& name)
{
    return ds.FieldByName(name);
}

double num(DataSet& ds, const QString& name)
{
    return ds.FieldByName(name).asFloat();
}

} // namespace

// Columns are shown unless an option governs them. An unknown column number gives an empty
// description instead of reading past the table.
EKGridSpalte ekGridSpalte(int column, const DocumentRulesContext& ctx)
{
    if (column < 0 || column >= EKSpalte::Anzahl)
        return {};
    const Design& d = design()[size_t(column)];
    EKGridSpalte s{QString::fromLatin1(d.field), QString::fromUtf8(d.title), true};
    switch (column) {
    case EKSpalte::Art: s.shown = ctx.ekOption(EkOpt::Artikelart); break;
    case EKSpalte::Provision: s.shown = ctx.ekOption(EkOpt::Provision); break;
    case EKSpalte::PfandNr: s.shown = ctx.ekOption(EkOpt::Pfand); break;
    case EKSpalte::Rabatt: s.shown = ctx.ekOption(EkOpt::Rabatt); break;
    case EKSpalte::EKPreis: s.shown = ctx.ekOption(EkOpt::VKPreis); break;
    case EKSpalte::Gesamt:
        // The last column can show another field. Code that looks for it by name must therefore go
        // through this function, as ekSpalteVonFeld does.
        if (ctx.ekOption(EkOpt::Warenwert)) {
            s.field = QStringLiteral("BP_WARENWERT");
            s.title = QStringLiteral("Warenwert");
        }
        break;
    default: break;
    }
    return s;
}

QString ekSpaltenStatus(int column)
{
    if (column < 0 || column >= EKSpalte::Anzahl)
        return {};
    return QString::fromUtf8(design()[size_t(column)].status);
}

// Searches the fields as the current options set them: with Warenwert on, BP_WARENWERT is found
// and BP_GESAMT gives -1. Hidden columns are found too.
int ekSpalteVonFeld(const QString& field, const DocumentRulesContext& ctx)
{
    for (int c = 0; c < EKSpalte::Anzahl; ++c)
        if (ekGridSpalte(c, ctx).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool ekSpalteUebersprungen(int column, const DocumentRulesContext& ctx)
{
    return column == EKSpalte::ULand && ctx.ekOption(EkOpt::ULandSkip);
}

PurchaseLineEntry::PurchaseLineEntry(EKEingabeTabellen tabellen, std::function<DocumentRulesContext()> context,
                                     EKEingabeDienste dienste)
    : m_t(tabellen)
    , m_context(std::move(context))
    , m_d(std::move(dienste))
{
    // Callbacks the caller left empty get a default. Both defaults capture this, so they are tied
    // to this very object and must not outlive it.
    if (!m_d.postLine)
        m_d.postLine = [this] { m_t.positionen->Post(); };
    if (!m_d.ekPreis) {
        m_d.ekPreis = [this](const QString& artikel, qint64 adresse, Currency& preis, double& rabatt,
                             double& entsorgung, double& provision, double& verguetung) {
            prozedurenDerZeilen(*m_t.positionen, m_procs)
                .SP_EKPREISFINDUNG(artikel, adresse, preis, rabatt, entsorgung, provision, verguetung);
        };
    }
}

PurchaseLineEntry::~PurchaseLineEntry() = default;

QString PurchaseLineEntry::typ() const
{
    return belegTypDesKopfes(*m_t.kopf);
}

std::optional<Posart> PurchaseLineEntry::kind() const
{
    return posartOf(*m_t.positionen);
}

// Parties come into play only with the option on and a document of type G or K.
bool PurchaseLineEntry::partienFuerTyp() const
{
    const QString t = typ();
    return m_context().ekOption(EkOpt::Partien) && (t == u"G" || t == u"K");
}

void PurchaseLineEntry::inBearbeitung()
{
    zeileInBearbeitung(*m_t.positionen);
}

bool PurchaseLineEntry::kindColumnEditable() const
{
    return artSpalteEditierbar(*m_t.positionen);
}

bool PurchaseLineEntry::articleColumnEditable() const
{
    return artikelSpalteEditierbar(*m_t.positionen);
}

// Puts the supplier dataset on the supplier of the header, so a true result also means that its
// fields may be read. Locate is skipped when the right row is already current. Without an open
// dataset the answer is false, and the callers keep their other tax key.
bool PurchaseLineEntry::lieferantDesKopfes()
{
    DataSet* li = m_t.lieferant;
    if (!li || !li->Active())
        return false;
    const qint64 nummer = m_t.kopf->FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger();
    if (!li->IsEmpty() && f(*li, QStringLiteral("LI_NUMMER")).asInteger() == nummer)
        return true;
    return li->Locate(QStringLiteral("LI_NUMMER"), nummer);
}

// Key and rate are written together so that the line never carries the rate of another key.
void PurchaseLineEntry::setzeSteuersatz(qint64 schluessel)
{
    f(*m_t.positionen, kSS).setValue(schluessel);
    f(*m_t.positionen, kStSatz).setValue(GB_SetSteuersatz(*m_t.steuer, schluessel));
}

// Article and address are read from the line itself, so they must be in place beforehand;
// newArticleLine calls this after assigning the article.
void PurchaseLineEntry::Preisfindung()
{
    withTag(QStringLiteral("EK-(26) "), [&] {
        DataSet& pos = *m_t.positionen;
        Currency preis;
        double rabatt = 0, entsorgung = 0, provision = 0, verguetung = 0;
        m_d.ekPreis(f(pos, kHauptartikel).asString(), f(pos, QStringLiteral("BP_ADRESSNR")).asInteger(), preis,
                    rabatt, entsorgung, provision, verguetung);
        // The found price is stored first because SetEinzelPreis is given the line, not the price.
        // Its result then replaces the stored value.
        f(pos, kEinzelpreis).setAsCurrency(preis);
        const DocumentRulesContext ctx = m_context();
        f(pos, kEinzelpreis).setAsCurrency(SetEinzelPreis(*m_t.kopf, pos, ctx));
        // A 0 keeps what the line took from the header.
        if (rabatt != 0)
            f(pos, QStringLiteral("BP_RABATT")).setValue(rabatt);
        if (provision != 0)
            f(pos, kProvision).setValue(provision);
        if (entsorgung != 0)
            f(pos, QStringLiteral("BP_ENTSORGUNG")).setValue(entsorgung);
        if (verguetung != 0)
            f(pos, QStringLiteral("BP_VERGUETUNG")).setValue(verguetung);
    });
}

// Returns true only when a fresh line was appended. A changed existing line is posted and the
// cursor stays on it; a line neither edited nor inserted is left alone.
bool PurchaseLineEntry::NeuePosition()
{
    return withTag(QStringLiteral("EK-(24) "), [&] {
        DataSet& pos = *m_t.positionen;
        if (pos.State() == DataSetState::Edit) {
            m_d.postLine();
            return false;
        }
        if (pos.State() != DataSetState::Insert)
            return false;
        m_d.postLine();
        // Goes to the end first, so the new line is appended after the last one.
        pos.Last();
        pos.Append();
        return true;
    });
}

// The order counts: search, assign the article, find the price, then settle the tax key, each step
// using what the previous one left in the datasets.
EKSpaltenSchritt PurchaseLineEntry::newArticleLine()
{
    qint64 partie = 0;
    // The search runs before the line is touched, so a cancelled search leaves it as it was.
    if (!m_d.sucheHauptArtikel || !m_d.sucheHauptArtikel())
        return {};
    DataSet& pos = *m_t.positionen;
    DataSet& ha = *m_t.hauptartikel;
    const bool mitPartie = partienFuerTyp();
    if (mitPartie && m_d.suchePartie) {
        m_d.suchePartie(m_t.kopf->FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger(),
                        f(ha, QStringLiteral("HA_ARTIKELNUMMER")).asString(), partie);
    }
    inBearbeitung();
    const DocumentRulesContext ctx = m_context();
    GB_HauptArtikelzuweisen(*m_t.kopf, pos, ha, *m_t.steuer, ctx);
    // 0 means that no party was chosen, and the field is then not written.
    if (mitPartie && partie != 0)
        f(pos, kPartie).setValue(partie);
    Preisfindung();
    // The supplier's tax key takes precedence, and 0 counts as not set: LI_SS 0 with HA_SS_EK 2
    // gives 2.
    qint64 ss = 0;
    if (lieferantDesKopfes())
        ss = f(*m_t.lieferant, QStringLiteral("LI_SS")).asInteger();
    if (ss == 0)
        ss = f(ha, QStringLiteral("HA_SS_EK")).asInteger();
    setzeSteuersatz(ss);
    return {ctx.ekOption(EkOpt::Bezeichnung) ? kBezeichnung : kArt, false};
}

EKSpaltenSchritt PurchaseLineEntry::newDepositLine()
{
    if (!m_d.suchePfandkiste || !m_d.suchePfandkiste())
        return {};
    DataSet& pos = *m_t.positionen;
    inBearbeitung();
    GB_NeuerPfandDatenSatz(pos, *m_t.pfandart, *m_t.steuer);
    // Starts from the key the new deposit record brought along. With PfandSteuer on that key
    // stays; otherwise the supplier's LI_SSPFAND replaces it if it is above 0.
    qint64 ss = f(pos, kSS).asInteger();
    if (!m_context().ekOption(EkOpt::PfandSteuer) && lieferantDesKopfes()) {
        const qint64 liSS = f(*m_t.lieferant, QStringLiteral("LI_SSPFAND")).asInteger();
        if (liSS > 0)
            ss = liSS;
    }
    setzeSteuersatz(ss);
    return {kArt, false};
}

// Fills the line from the stock article where parties apply and that dataset is present, otherwise
// from the main article. Unlike newArticleLine it neither runs Preisfindung nor picks a tax key.
EKSpaltenSchritt PurchaseLineEntry::newUnbookedLine()
{
    if (!m_d.sucheHauptArtikel || !m_d.sucheHauptArtikel())
        return {};
    DataSet& pos = *m_t.positionen;
    inBearbeitung();
    const DocumentRulesContext ctx = m_context();
    if (!partienFuerTyp() || !m_t.lagerartikel)
        GB_HauptArtikelzuweisen(*m_t.kopf, pos, *m_t.hauptartikel, *m_t.steuer, ctx);
    else
        GB_Artikelzuweisen(*m_t.kopf, pos, *m_t.lagerartikel, *m_t.steuer);
    return {kArt, false};
}

// Text is tested before the state, so an existing text line also moves on to its description. The
// searches start only for a line being inserted; passing through the kind column of a stored line
// must not refill it.
EKSpaltenSchritt PurchaseLineEntry::leaveKind()
{
    DataSet& pos = *m_t.positionen;
    const std::optional<Posart> k = kind();
    if (k == Posart::Text)
        return {kBezeichnung, false};
    if (pos.State() != DataSetState::Insert)
        return {};
    if (k == Posart::Article)
        return newArticleLine();
    if (k == Posart::Deposit)
        return newDepositLine();
    if (k == Posart::Inactive)
        return newUnbookedLine();
    return {};
}

// Returns the field to go to next; an empty step names none. Some columns also write calculated
// values into the line before returning.
EKSpaltenSchritt PurchaseLineEntry::leaveColumn(int column, bool withEnter)
{
    DataSet& pos = *m_t.positionen;
    if (!pos.Active())
        return {};
    const DocumentRulesContext ctx = m_context();
    // Guards the calculations: merely passing through a line that is not being edited changes
    // nothing.
    const bool bearbeitet = pos.isEditing();
    switch (column) {
    case EKSpalte::Posart:
        return leaveKind();
    case EKSpalte::Bezeichnung:
        if (kind() == Posart::Text) {
            NeuePosition();
            return {kPosart, true};
        }
        return {};
    case EKSpalte::Kolli: {
        if (!bearbeitet)
            return {};
        const double stKg = num(pos, kStKg);
        // Without a content per Kolli there is nothing to multiply, so the user is sent to that
        // column first.
        if (stKg == 0)
            return {kStKg, false};
        const double kolli = num(pos, kKolli);
        f(pos, kMenge).setValue(Bereinigt2NK(ganzeKolli(kolli) * stKg));
        const double gewicht = num(pos, kGewicht);
        // The weight uses the Kolli as typed, without ganzeKolli. 3 Kolli with BP_GEWICHT 13 weigh
        // 39; with BP_GEWICHT 0 and BP_ST_KG 12.5 the result is 37.5.
        f(pos, kMasse).setValue(gewicht > 0 ? kolli * gewicht : kolli * stKg);
        // The first option that is on decides the next column, so the order of these tests is the
        // order of precedence.
        if (ctx.ekOption(EkOpt::GewichtImmer))
            return {kGewicht, false};
        if (ctx.ekOption(EkOpt::StKgImmer))
            return {kStKg, false};
        if (ctx.ekOption(EkOpt::Provision))
            return {kProvision, false};
        return {kEinzelpreis, false};
    }
    case EKSpalte::StKg: {
        if (!bearbeitet)
            return {};
        const double stKg = num(pos, kStKg);
        // Leaves the quantity as it stands instead of setting it to 0.
        if (stKg == 0)
            return {};
        f(pos, kMenge).setValue(ganzeKolli(num(pos, kKolli)) * stKg);
        if (ctx.ekOption(EkOpt::GewichtImmer))
            return {kGewicht, false};
        if (ctx.ekOption(EkOpt::Provision))
            return {kProvision, false};
        return {kEinzelpreis, false};
    }
    // Calculates backwards from a typed weight to the content per Kolli. The test for 0 Kolli also
    // protects the division below.
    case EKSpalte::Masse: {
        const double kolli = num(pos, kKolli);
        if (!bearbeitet || f(pos, QStringLiteral("BP_PREISART")).asInteger() != 1
            || !ctx.ekOption(EkOpt::Rueckrechnung) || kolli == 0)
            return {};
        // A weight of 100 over 3 Kolli gives 33.3333. The quantity is then formed from this
        // shortened value and written back as the weight, so that all three fields agree with each
        // other.
        const double stKg = BereinigtXNK(4, num(pos, kMasse) / kolli);
        f(pos, kStKg).setValue(stKg);
        const double menge = Bereinigt2NK(ganzeKolli(kolli) * stKg);
        f(pos, kMenge).setValue(menge);
        f(pos, kMasse).setValue(menge);
        return {};
    }
    case EKSpalte::Gesamt:
        // Only Enter completes a line; leaving the column in another way does nothing.
        if (!withEnter)
            return {};
        // The line is tested before posting. If it fails, nothing is posted and the user goes back
        // to the Kolli column.
        if (TestPosition(pos)) {
            const bool neu = NeuePosition();
            return {kPosart, neu};
        }
        showError(QStringLiteral("Position fehlerhaft !"));
        return {kKolli, false};
    default:
        return {};
    }
}

} // namespace kh
