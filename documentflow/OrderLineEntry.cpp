/*
 * Drives the entry of an order line column by column. When a column is left, columnExit copies the
 * line's quantities into a plain struct, lets one of the ...Verlassen rules recompute the
 * dependent ones, writes them back if the rule returned true, and names the column to go to next.
 * Choosing an article or deposit fills the line from master data, and an article is then priced.
 * The arithmetic is decimal, so repeated edits do not pick up binary rounding noise.
 */
#include "documentflow/OrderLineEntry.h"

#include "documentflow/TDMAUFTRAG.h"

#include "documents/rules/DocumentCodes.h"
#include "documents/rules/LineArithmetic.h"
#include "documents/rules/MasterDataCopy.h"
#include "documents/StockRules.h"
#include "documents/TDMPROCS.h"

#include "core/app/ErrorTags.h"
#include "core/base/Money.h"

#include <algorithm>
#include <cmath>

namespace kh {

namespace {

using i128 = __int128;

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

i128 pow10(int n)
{
    i128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// a × b exactly, as a double (the decimal product, not the binary one).
double decimalProduct(double a, double b)
{
    const auto da = exactDecimal(a);
    const auto db = exactDecimal(b);
    // Falls back to the binary product if a factor has no exact decimal form or the result would
    // need more than 18 places. Otherwise 0.1 × 3 gives 0.3, not 0.30000000000000004.
    if (!da || !db || da->scale + db->scale > 18)
        return a * b;
    return ExactAmount::fromDouble(a).times(b).roundedNumber(Rounding::Never, da->scale + db->scale);
}

bool sameDecimal(double a, double b)
{
    const auto da = exactDecimal(a);
    const auto db = exactDecimal(b);
    if (!da || !db || da->scale > 18 || db->scale > 18)
        return a == b;
    const int s = std::max(da->scale, db->scale);
    // Both values are brought to the larger scale and compared as integers: 5 at scale 1 against
    // 25 at scale 2 becomes 50 against 25. The limit of 18 above keeps the factor small enough for
    // 128 bits.
    return da->mantissa * pow10(s - da->scale) == db->mantissa * pow10(s - db->scale);
}

} // namespace

// Ties round away from zero on the exact product: 2.5 × 0.33 = 0.825 becomes 0.83.
double decimalProductRounded2(double a, double b)
{
    return ExactAmount::fromDouble(a).times(b).roundedNumber(Rounding::HalfAway, 2);
}

// Ties go to the even digit: 1 / 8 at two decimals gives 0.12, 3 / 8 gives 0.38. A zero divisor
// gives 0 instead of an error.
double decimalQuotientRoundedEven(double a, double b, int decimals)
{
    if (b == 0)
        return 0;
    return ExactAmount::fromDouble(a).dividedBy(b).roundedNumber(Rounding::HalfEven, decimals);
}

double wholeColli(double kolli)
{
    return ExactAmount::fromDouble(kolli).roundedNumber(Rounding::HalfAway, 0);
}

// The number of colli leads and the quantity follows: 10 colli of 12.5 give 125 for both quantity
// and weight. With a content of exactly 1 the weight comes from the weight per colli, so 10 colli
// at 4.2 give quantity 10 and weight 42. False means nothing was changed and the caller need not
// store.
bool kolliVerlassen(OrderLineQuantities& q)
{
    if (q.stKg == 0)
        return false;
    q.menge = decimalProductRounded2(q.stKg, q.kolli);
    q.masse = q.stKg != 1 ? q.menge : decimalProduct(q.kolli, q.gewicht);
    return true;
}

// Counts in whole colli, unlike kolliVerlassen: 2.5 colli with a content of 4 give 3 × 4 = 12. The
// product is not rounded.
bool stKgVerlassen(OrderLineQuantities& q)
{
    if (q.stKg == 0)
        return false;
    q.menge = decimalProduct(wholeColli(q.kolli), q.stKg);
    q.masse = q.menge;
    return true;
}

// Works backwards from the quantity to the colli: 10 at a content of 3 gives 3.3333. If content
// times colli already equals the quantity, nothing is touched, so merely passing through the
// column does not alter the colli. The weight is left alone.
bool mengeVerlassen(OrderLineQuantities& q)
{
    if (q.stKg <= 0 || sameDecimal(decimalProduct(q.stKg, q.kolli), q.menge))
        return false;
    q.kolli = decimalQuotientRoundedEven(q.menge, q.stKg, 4);
    return true;
}

bool gewichtVerlassen(OrderLineQuantities& q, bool salesOption25)
{
    // Without colli there is nothing to divide the weight by.
    if (q.preisart != 1 || !salesOption25 || q.stKg == 0 || q.kolli == 0)
        return false;
    // The content is derived from the entered weight and the quantity is then recomputed from it:
    // weight 10 on 3 colli gives a content of 3.33333, and 3 × 3.33333 rounds back to 10.00.
    // Weight and quantity end up equal.
    q.stKg = decimalQuotientRoundedEven(q.masse, q.kolli, 5);
    q.menge = decimalProductRounded2(wholeColli(q.kolli), q.stKg);
    q.masse = q.menge;
    return true;
}

QString orderColumnHint(int column)
{
    switch (column) {
    case OrderColumn::Kz: return QStringLiteral("Positionsart eingeben");
    case OrderColumn::Artikel: return QStringLiteral("Hauptartikelnummer eingeben");
    case OrderColumn::Bezeichnung: return QStringLiteral("Textposition eingeben");
    case OrderColumn::Erzeuger: return QStringLiteral("Erzeuger eingeben [F4]");
    case OrderColumn::Kolli: return QStringLiteral("Menge in Kartons eingeben");
    case OrderColumn::StKg: return QStringLiteral("Stück oder kg eingeben");
    case OrderColumn::Menge: return QStringLiteral("Menge eingeben");
    case OrderColumn::Gewicht: return QStringLiteral("Gewicht eingeben");
    case OrderColumn::Preis: return QStringLiteral("Einzelpreis eingeben");
    case OrderColumn::Rabatt: return QStringLiteral("Rabatt eingeben");
    case OrderColumn::PfandNr: return QStringLiteral("Pfand eingeben");
    default: return QString();
    }
}

OrderLineEntry::OrderLineEntry(TDMAUFTRAG& module, const DocumentRulesContext& context, TDMPROCS* procs)
    : m_module(module)
    , m_ctx(context)
    , m_procs(procs)
{
}

bool OrderLineEntry::columnVisible(int column) const
{
    switch (column) {
    case OrderColumn::Art: return m_ctx.vkOption(VkOpt::Art);
    case OrderColumn::Erzeuger: return m_ctx.stOption(StOpt::Erzeuger);
    case OrderColumn::Gewicht: return m_ctx.vkOption(VkOpt::Gewicht);
    // Only the character '0' hides the discount column; any other character shows it.
    // bezeichnungWidth tests the same character so that the description is 20 wider when the
    // column is gone.
    case OrderColumn::Rabatt: return optionChar(m_ctx.vkOptionen, 12) != u'0';
    default: return column >= 0 && column < OrderColumn::Count;
    }
}

int OrderLineEntry::bezeichnungWidth() const
{
    return optionChar(m_ctx.vkOptionen, 12) == u'0' ? 200 : 180;
}

// Finds the nearest column that may be entered, starting with the given one and wrapping at both
// ends. The discount column can be visible and still be passed over.
int OrderLineEntry::columnToEnter(int column, bool backwards) const
{
    // At most one full round, so the loop ends even if no column can be entered.
    for (int guard = 0; guard < OrderColumn::Count; ++guard) {
        const bool skip = !columnVisible(column) || (column == OrderColumn::Gewicht && !m_ctx.vkOption(VkOpt::Gewicht))
                          || (column == OrderColumn::Rabatt && m_ctx.vkOption(VkOpt::RabattNicht));
        if (!skip)
            return column;
        // Adding Count - 1 steps back by one without a negative remainder: from column 0 it leads
        // to the last column.
        column = backwards ? (column + OrderColumn::Count - 1) % OrderColumn::Count : (column + 1) % OrderColumn::Count;
    }
    return column;
}

// Gives the column to enter once an article or deposit has been taken into a new line.
int OrderLineEntry::afterKolli() const
{
    return m_ctx.stOption(StOpt::Erzeuger) ? OrderColumn::Erzeuger : OrderColumn::Kolli;
}

// Decides what leaving a column means for the current line. Quantities are recalculated only while
// the row is being edited, so moving through a stored line does not change it.
OrderLineEntry::Exit OrderLineEntry::columnExit(int column, bool chosen)
{
    kh::db::DataSet& bp = m_module.Tb_BelegPos;
    Exit exit;
    const bool editing = bp.isEditing();
    const bool inserting = bp.State() == kh::db::DataSetState::Insert;
    auto quantities = [&] {
        OrderLineQuantities q;
        q.kolli = f(bp, "BP_KART_ANZAHL").asFloat();
        q.stKg = f(bp, "BP_ST_KG").asFloat();
        q.menge = f(bp, "BP_MENGE").asFloat();
        q.masse = f(bp, "BP_MASSE").asFloat();
        q.gewicht = f(bp, "BP_GEWICHT").asFloat();
        q.preisart = int(f(bp, "BP_PREISART").asInteger());
        return q;
    };
    // Writes back only the four values the rules may change; the weight per colli and the price
    // kind are inputs to them.
    auto store = [&](const OrderLineQuantities& q) {
        f(bp, "BP_KART_ANZAHL").setValue(q.kolli);
        f(bp, "BP_ST_KG").setValue(q.stKg);
        f(bp, "BP_MENGE").setValue(q.menge);
        f(bp, "BP_MASSE").setValue(q.masse);
    };
    switch (column) {
    case OrderColumn::Kz: {
        const QString kz = f(bp, "BP_POSART").asString().left(1).toUpper();
        if (kz == QLatin1String("T")) {
            // Only a new row is filled from master data; leaving this column on an existing line
            // assigns nothing again. Without a chosen record the exit is refused and the line
            // stays as it is.
            exit.next = OrderColumn::Bezeichnung;
        } else if ((kz == QLatin1String("A") || kz == QLatin1String("P")) && inserting) {
            if (!chosen) {
                exit.refused = true;
                return exit;
            }
            if (kz == QLatin1String("A")) {
                // The article goes into the line first because PreisFindung looks the price up by
                // the line's BP_HAUPTARTIKEL.
                HauptArtikelzuweisen(m_module.TB_HA);
                PreisFindung();
            } else {
                Pfandzuweisen(m_module.Tb_Pfandart);
            }
            exit.next = afterKolli();
        }
        break;
    }
    case OrderColumn::Bezeichnung:
        if (posartOf(bp) == Posart::Text) {
            exit.finishLine = true;
            exit.next = OrderColumn::Kz;
        }
        break;
    case OrderColumn::Kolli:
        if (editing) {
            OrderLineQuantities q = quantities();
            if (kolliVerlassen(q)) {
                store(q);
                exit.next = columnVisible(OrderColumn::Gewicht) ? OrderColumn::Gewicht : OrderColumn::Preis;
            }
        }
        // Stands outside the block above on purpose: with this option the content column comes
        // next whatever was calculated.
        if (m_ctx.vkOption(VkOpt::StKgImmer))
            exit.next = OrderColumn::StKg;
        break;
    case OrderColumn::StKg:
        if (editing) {
            OrderLineQuantities q = quantities();
            if (stKgVerlassen(q)) {
                store(q);
                exit.next = m_ctx.vkOption(VkOpt::MengeImmer)                      ? OrderColumn::Menge
                            : columnVisible(OrderColumn::Gewicht) ? OrderColumn::Gewicht
                                                                  : OrderColumn::Preis;
            }
        }
        break;
    case OrderColumn::Menge:
        if (editing) {
            OrderLineQuantities q = quantities();
            if (mengeVerlassen(q))
                store(q);
        }
        break;
    case OrderColumn::Gewicht:
        if (editing) {
            OrderLineQuantities q = quantities();
            if (gewichtVerlassen(q, m_ctx.vkOption(VkOpt::Rueckrechnung)))
                store(q);
        }
        break;
    case OrderColumn::Warenwert:
        // A line that fails the test is not finished; the user gets the message and is sent back
        // to an earlier column.
        if (TestPosition(bp)) {
            exit.finishLine = true;
        } else {
            exit.message = QStringLiteral("Position fehlerhaft !");
            exit.next = OrderColumn::Erzeuger;
        }
        break;
    default: break;
    }
    return exit;
}

void OrderLineEntry::HauptArtikelzuweisen(kh::db::DataSet& ha)
{
    withTag(QStringLiteral("AUF-(28) "), [&] {
        kh::db::DataSet& bp = m_module.Tb_BelegPos;
        if (!bp.isEditing())
            bp.Edit();
        GB_HauptArtikelzuweisen(m_module.Tb_Beleg, bp, ha, m_module.Tb_Steuer, m_ctx);
        kh::db::DataSet& kd = m_module.Tb_KdVK;
        const qint64 kdSs = kd.Active() && !kd.IsEmpty() ? f(kd, "KD_SS").asInteger() : 0;
        // Set after the general assignment so that the customer's tax code wins: KD_SS 3 gives 3,
        // KD_SS 0 leaves the article's HA_SS_VK. The rate must follow, as it is looked up from the
        // final code.
        f(bp, "BP_SS").setValue(kdSs >= 1 ? kdSs : f(ha, "HA_SS_VK").asInteger());
        f(bp, "BP_STSATZ").setValue(GB_SetSteuersatz(m_module.Tb_Steuer, f(bp, "BP_SS").asInteger()));
    });
}

void OrderLineEntry::Pfandzuweisen(kh::db::DataSet& pf)
{
    kh::db::DataSet& bp = m_module.Tb_BelegPos;
    if (!bp.isEditing())
        bp.Edit();
    GB_NeuerPfandDatenSatz(bp, pf, m_module.Tb_Steuer);
    kh::db::DataSet& kd = m_module.Tb_KdVK;
    // The customer's deposit tax code replaces the one from the deposit record only if the option
    // character is '0' and the code is above 0.
    if (optionChar(m_ctx.vkOptionen, 18) == u'0' && kd.Active() && !kd.IsEmpty() && f(kd, "KD_SSPFAND").asInteger() > 0) {
        f(bp, "BP_SS").setValue(f(kd, "KD_SSPFAND").asInteger());
        f(bp, "BP_STSATZ").setValue(GB_SetSteuersatz(m_module.Tb_Steuer, f(bp, "BP_SS").asInteger()));
    }
}

void OrderLineEntry::PreisFindung()
{
    withTag(QStringLiteral("AUF-(30) "), [&] {
        kh::db::DataSet& bp = m_module.Tb_BelegPos;
        kh::db::DataSet& kd = m_module.Tb_KdVK;
        std::unique_ptr<TDMPROCS> own;
        TDMPROCS* procs = m_procs;
        // Uses the shared procedure module if one was given; otherwise creates one that lives for
        // this call only.
        if (!procs) {
            own = std::make_unique<TDMPROCS>(m_module.DB());
            procs = own.get();
        }
        Currency preis, preis2;
        double rab = 0, verg = 0, ents = 0, prov = 0;
        QString artikel, ean;
        // Without a customer record the price list number is 0.
        const qint64 pl = kd.Active() && !kd.IsEmpty() ? f(kd, "KD_PREISLISTE").asInteger() : 0;
        // The rates come back as discount, bonus, disposal, commission, not in the order used by
        // the purchase price finding.
        procs->SP_VKPREISFINDUNG(f(bp, "BP_HAUPTARTIKEL").asString(), f(bp, "BP_ADRESSNR").asInteger(), pl,
                                 f(bp, "BP_LIEFDAT").asDate(), preis, preis2, rab, verg, ents, prov, artikel, ean);
        if (!bp.isEditing())
            bp.Edit();
        // The found price is stored before SetEinzelPreis is called, because that function is
        // handed the line itself; its result then replaces the value.
        f(bp, "BP_EINZELPREIS").setAsCurrency(preis);
        f(bp, "BP_EINZELPREIS").setAsCurrency(SetEinzelPreis(m_module.Tb_Beleg, bp, m_ctx));
        if (f(bp, "BP_PREISART").asInteger() == 0)
            f(bp, "BP_KOLLIPREIS").setAsCurrency(f(bp, "BP_EINZELPREIS").asCurrency());
        // A rate the price finding does not give leaves the header's rate.
        if (rab != 0)
            f(bp, "BP_RABATT").setValue(rab);
        if (prov != 0)
            f(bp, "BP_PROVISION").setValue(prov);
        if (ents != 0)
            f(bp, "BP_ENTSORGUNG").setValue(ents);
        if (verg != 0)
            f(bp, "BP_VERGUETUNG").setValue(verg);
        // Unlike the rates, the article number is written in every case, even when the price
        // finding returns an empty one.
        f(bp, "BP_ARTIKEL").setValue(artikel);
    });
}

} // namespace kh
