/*
 * Computes the quantity, goods value, deductions, VAT and stock figures of one document line and
 * converts its unit price between the document's and the home currency. Routines taking datasets
 * read the current row, pass plain values to the compute functions and write the results back; the
 * compute functions touch no dataset. BP_MENGE, which BelegPosRechnen may derive, feeds
 * GB_SetzeLager, and the BP_LPREIS set there feeds the package price in UpdatePosCalcWerte, so
 * after a change of price or package count they belong in that order.
 */
#include "documents/rules/LineArithmetic.h"
#include "documents/rules/DocumentCodes.h"

#include "core/app/ErrorTags.h"
#include "core/base/Money.h"
#include "core/db/DataSet.h"

namespace kh {

using kh::db::DataSet;
using kh::db::Field;

namespace {

const QString kKennzeichen = QStringLiteral("BP_KENNZEICHEN");
const QString kPosart = QStringLiteral("BP_POSART");
const QString kHauptartikel = QStringLiteral("BP_HAUPTARTIKEL");
const QString kKartAnzahl = QStringLiteral("BP_KART_ANZAHL");
const QString kStKg = QStringLiteral("BP_ST_KG");
const QString kMenge = QStringLiteral("BP_MENGE");
const QString kPreisart = QStringLiteral("BP_PREISART");
const QString kEinzelpreis = QStringLiteral("BP_EINZELPREIS");
const QString kWarenwert = QStringLiteral("BP_WARENWERT");
const QString kLpreis = QStringLiteral("BP_LPREIS");

// An empty string gives a null character, which matches no code letter; lower case counts as upper
// case.
QChar firstChar(const QString& s) { return s.isEmpty() ? QChar() : s.at(0).toUpper(); }

// A column the dataset lacks reads the same as a NULL one, so queries with fewer columns still
// work and the result is simply empty.
OptNumber numberOf(DataSet& ds, const QString& name)
{
    const Field* f = ds.FindField(name);
    if (!f || f->isNull())
        return std::nullopt;
    return f->asFloat();
}

// Stays a Currency rather than a double, so that the line total can be computed exactly from it.
OptMoney moneyOf(DataSet& ds, const QString& name)
{
    const Field* f = ds.FindField(name);
    if (!f || f->isNull())
        return std::nullopt;
    return f->asCurrency();
}

OptNumber number(OptMoney m)
{
    return m ? OptNumber(m->toDouble()) : std::nullopt;
}

// Floating products as the stored values combine them: NULL in, NULL out.
OptNumber times(OptNumber a, OptNumber b)
{
    if (!a || !b)
        return std::nullopt;
    return *a * *b;
}

// An amount of 25 at 10 percent gives 2.5. A missing percentage gives an empty result, not 0.
OptNumber percentOf(OptNumber amount, OptNumber percent)
{
    if (!amount || !percent)
        return std::nullopt;
    return *amount * *percent / 100.0;
}

// An empty value is written as NULL, which keeps "not known" apart from a computed 0. The field
// must exist, so callers check for it first.
void setOpt(DataSet& ds, const QString& name, OptNumber v)
{
    ds.FieldByName(name).setValue(v ? QVariant(*v) : QVariant());
}

void setOpt(DataSet& ds, const QString& name, OptMoney v)
{
    setOpt(ds, name, number(v));
}

} // namespace

// --- currency conversion ----------------------------------------------------------------

DocumentCurrency documentCurrencyOf(DataSet& header)
{
    DocumentCurrency c;
    c.key = int(header.FieldByName(QStringLiteral("BE_WAEHRKZ")).asInteger());
    c.factor = header.FieldByName(QStringLiteral("BE_WAEHRFAKT")).asFloat();
    c.euro = header.FieldByName(QStringLiteral("BE_WAEHREURO")).asBoolean();
    return c;
}

// With amount 100, factor 2 and home factor 4, a euro currency gives 100 / 2 x 4 = 200, a non-euro
// one 100 x 2 = 200 without using the home factor.
Currency documentToHome(Currency amount, const DocumentCurrency& currency, double homeFactor)
{
    // Written as a negated comparison so that a factor that is not a number is also caught, before
    // it could be divided by.
    if (currency.key == 1 || !(currency.factor > 0))
        return amount;
    if (!currency.euro)
        return amount.times(currency.factor, Rounding::HalfEven, 4);
    // Both steps run on the exact amount and only the end result is rounded; rounding after the
    // division would carry its error into the multiplication.
    ExactAmount a(amount);
    a.dividedBy(currency.factor);
    if (homeFactor != 0)
        a.times(homeFactor);
    return a.rounded(Rounding::HalfEven, 4);
}

// The inverse of documentToHome, but not to the last digit, as each direction rounds to four
// decimals: 1.0000 at a non-euro factor of 3 becomes 0.3333 and converts back to 0.9999.
Currency homeToDocument(Currency amount, const DocumentCurrency& currency, double homeFactor)
{
    if (currency.key == 1 || !(currency.factor > 0))
        return amount;
    if (!currency.euro)
        return amount.dividedBy(currency.factor, Rounding::HalfEven, 4);
    ExactAmount a(amount);
    a.times(currency.factor);
    if (homeFactor != 0)
        a.dividedBy(homeFactor);
    return a.rounded(Rounding::HalfEven, 4);
}

// --- plain arithmetic ----------------------------------------------------------------------

LineCalcRules lineCalcRules(const QString& beButton, bool generalOption13)
{
    LineCalcRules r;
    r.provisionDeducted = generalOption13;
    if (beButton.trimmed().isEmpty())
        return r;   // a blank (padded) value counts as empty
    // Positions count in the value as stored, not trimmed. "01" charges reimbursement only, "10"
    // disposal only, and a lone "0" charges reimbursement but not disposal, since the second
    // character is missing.
    r.verguetungCharged = beButton.at(0) == u'0';
    r.entsorgungCharged = beButton.size() > 1 && beButton.at(1) == u'0';
    return r;
}

// A header without the column gives an empty string and so charges both deductions. The option is
// read outside the try block and therefore applies even when BE_BUTTON can't be read.
LineCalcRules headerLineRules(DataSet& header, const DocumentRulesContext& ctx)
{
    QString button;
    try {
        if (const Field* f = header.FindField(QStringLiteral("BE_BUTTON")))
            button = f->asString();
    } catch (const std::exception&) {
        button.clear();   // unreadable: both deductions are charged
    }
    return lineCalcRules(button, ctx.stOption(StOpt::ProvisionInErzeugerpreis));
}

LineCalcValues computeLineCalcValues(const LineValues& line, const LineCalcRules& rules, const LineCalcFields& fields)
{
    // Text lines return with every value empty, which is different from the zero total an unpriced
    // line gets below.
    LineCalcValues out;
    if (fromStored<Posart>(line.posart) == Posart::Text)
        return out;

    // These four are computed together or not at all, because the total depends on the three
    // deductions. UpdatePosCalcWerte tests the same group before writing.
    if (fields.gesamt && fields.rabattDM && fields.entsorgungDM && fields.vergDM) {
        // Price kind 0 multiplies by packages, any other by quantity: at 2.50 with 10 packages
        // holding 50 units, the goods value is 25.00 or 125.00.
        const OptNumber basis = line.preisart == 0 ? line.kartAnzahl : line.menge;
        const OptNumber g = times(number(line.einzelpreis), basis);
        out.rabattDM = percentOf(g, line.rabatt);
        // A deduction that is not charged becomes 0 rather than empty, and this 0 is what makes
        // deduct skip it even though the line has a percentage.
        out.vergDM = rules.verguetungCharged ? percentOf(g, line.verguetung) : OptNumber(0.0);
        out.entsorgungDM = rules.entsorgungCharged ? percentOf(g, line.entsorgung) : OptNumber(0.0);
        if (fields.provDM && line.provision)
            out.provDM = percentOf(g, line.provision);
        // The total exactly: the goods value less the deductions charged (an
        // empty percentage deducts nothing), rounded once.
        out.gesamt = Currency();
        if (g) {
            const ExactAmount value = ExactAmount(*line.einzelpreis).times(*basis);
            ExactAmount total = value;
            // The amount only decides whether to deduct; the deduction is recomputed exactly from
            // the percentage, since the amount is a double. Each one is taken from a copy of the
            // full goods value, because times and dividedBy change their object: 100.00 with 10
            // and 5 percent gives 85.00, not 85.50.
            const auto deduct = [&](const OptNumber& amount, const OptNumber& percent) {
                if (amount && percent && *amount != 0)
                    total.minus(ExactAmount(value).times(*percent).dividedBy(100.0));
            };
            deduct(out.rabattDM, line.rabatt);
            deduct(out.vergDM, line.verguetung);
            deduct(out.entsorgungDM, line.entsorgung);
            // Commission lowers the total only on purchase lines under the option, whereas provDM
            // above is filled for other lines too. A value of 3.45 at 1.5 percent gives 0.05175,
            // rounded to 0.0518, leaving 3.3982 and a total of 3.40.
            if (rules.provisionDeducted && firstChar(line.kennzeichen) == u'E' && fields.provision && line.provision) {
                // The commission leaves the producer's price as a currency amount.
                const Currency c = ExactAmount(value).times(*line.provision).dividedBy(100.0).rounded(Rounding::HalfEven, 4);
                total.minus(ExactAmount(c));
            }
            // Without a price or a basis this step is skipped and the total stays at zero, not
            // NULL.
            out.gesamt = total.rounded(Rounding::HalfAway, 2);
        }
    }

    if (fields.pfandDM)
        out.pfandDM = times(line.kartAnzahl, number(line.pfandpreis));

    // VAT builds on the rounded total: 22.50 at 19 percent gives 4.275 and a gross of 26.775.
    // Without a rate the gross equals the total; if the total was not computed, both stay empty.
    if (fields.mwst && fields.brutto) {
        const OptNumber gesamt = number(out.gesamt);
        out.mwst = percentOf(gesamt, line.stsatz);
        if (gesamt)
            out.brutto = *gesamt + out.mwst.value_or(0);
    }

    if (fields.gbpreis) {
        // The package price: the stock price times the pieces or kilograms of a package.
        const double st = line.stKg.value_or(0);
        // Price kind 0 with 12 pieces at 0.40 gives 4.80, and with exactly 1 piece the stock price
        // itself. Below 1, or with BP_ST_KG empty, the package price of such a line is zero.
        const bool perPackage = line.preisart != 0 || st > 1;
        out.gbpreis = Currency();
        if (line.lpreis && (line.preisart != 0 || st >= 1))
            out.gbpreis = line.lpreis->times(perPackage ? st : 1.0, Rounding::HalfAway, 2);
    }
    return out;
}

// Five packages of 10 give a quantity of 50; at 1.20 the value is 60.00 per unit or 6.00 per
// package. With the option set, or a package content of 0, the quantity passed in stands.
LineQuantityValue computeQuantityAndValue(double kartAnzahl, double stKg, double menge, int preisart,
                                          Currency einzelpreis, bool salesOption51)
{
    LineQuantityValue r;
    r.menge = (!salesOption51 && stKg != 0) ? kartAnzahl * stKg : menge;
    r.warenwert = einzelpreis.times(preisart != 0 ? r.menge : kartAnzahl, Rounding::HalfAway, 2);
    return r;
}

// The option decides whether stock is kept in the line's quantity or in packages. Five packages of
// 10 at 1.20 per unit are stocked as 50 or as 5, and the value is 60.00 either way, because the
// package branch multiplies by the content.
LineStockValues computeStockValues(double kartAnzahl, double stKg, double menge, int preisart, Currency lpreis,
                                   bool purchaseOption19)
{
    LineStockValues r;
    r.lmenge = purchaseOption19 ? menge : kartAnzahl;
    r.lpreis = lpreis;
    ExactAmount wert(lpreis);
    if (purchaseOption19)
        wert.times(preisart != 0 ? r.lmenge : kartAnzahl);
    else if (preisart != 0)
        wert.times(r.lmenge).times(stKg);
    else
        wert.times(r.lmenge);
    r.lwert = wert.rounded(Rounding::HalfAway, 2);
    // A price per unit is scaled to the package, 1.20 x 10 = 12.00, and rounded to two decimals; a
    // price per package is taken over unrounded.
    r.kollipreis = preisart != 0 ? lpreis.times(stKg, Rounding::HalfAway, 2) : lpreis;
    return r;
}

// Negative quantities pass, only zero is refused. Kinds other than article and deposit need no
// article.
bool linePostable(const QString& posart, bool hasArticle, double menge)
{
    const std::optional<Posart> k = fromStored<Posart>(posart);
    if (k == Posart::Text)
        return true;
    if ((k == Posart::Article || k == Posart::Deposit) && !hasArticle)
        return false;
    return menge != 0;
}

// --- the routines on the datasets ---------------------------------------------------------

bool TestPosition(DataSet& line)
{
    // A line that can't be read counts as not postable, so callers get false instead of an
    // exception. An article number of blanks counts as missing.
    try {
        const Field& article = line.FieldByName(kHauptartikel);
        return linePostable(line.FieldByName(kPosart).asString(), !article.isNull() && !article.asString().trimmed().isEmpty(),
                            line.FieldByName(kMenge).asFloat());
    } catch (const std::exception&) {
        return false;
    }
}

void BelegPosRechnen(DataSet& line, const DocumentRulesContext& ctx)
{
    withTag(QStringLiteral("GLOB-(40) "), [&] {
        const bool option51 = ctx.vkOption(VkOpt::MengeFest);
        const double stKg = line.FieldByName(kStKg).asFloat();
        const LineQuantityValue r = computeQuantityAndValue(
            line.FieldByName(kKartAnzahl).asFloat(), stKg, line.FieldByName(kMenge).asFloat(),
            int(line.FieldByName(kPreisart).asInteger()), line.FieldByName(kEinzelpreis).asCurrency(), option51);
        // Must stay the same condition as in computeQuantityAndValue, or the stored quantity and
        // the goods value computed from it would disagree.
        if (!option51 && stKg != 0)
            line.FieldByName(kMenge).setAsFloat(r.menge);
        line.FieldByName(kWarenwert).setAsCurrency(r.warenwert);
    });
}

// Which fields exist is determined first and steers both computing and writing, so a dataset with
// only some of the calculated fields is served too.
void UpdatePosCalcWerte(DataSet& line, DataSet& header, const DocumentRulesContext& ctx)
{
    LineValues v;
    v.posart = line.FieldByName(kPosart).asString();
    // Leaves before the header is read and writes nothing to the calculated fields of a text line.
    if (fromStored<Posart>(v.posart) == Posart::Text)
        return;

    const LineCalcRules rules = headerLineRules(header, ctx);

    LineCalcFields has;
    has.gesamt = line.FindField(QStringLiteral("BP_GESAMT"));
    has.rabattDM = line.FindField(QStringLiteral("BP_RABATTDM"));
    has.vergDM = line.FindField(QStringLiteral("BP_VERGDM"));
    has.entsorgungDM = line.FindField(QStringLiteral("BP_ENTSORGUNGDM"));
    has.provDM = line.FindField(QStringLiteral("BP_PROVDM"));
    has.pfandDM = line.FindField(QStringLiteral("BP_PFANDDM"));
    has.mwst = line.FindField(QStringLiteral("BP_MWST"));
    has.brutto = line.FindField(QStringLiteral("BP_BRUTTO"));
    has.gbpreis = line.FindField(QStringLiteral("BP_GBPREIS"));
    has.provision = line.FindField(QStringLiteral("BP_PROVISION"));

    v.kennzeichen = line.FieldByName(kKennzeichen).asString();
    v.preisart = int(line.FieldByName(kPreisart).asInteger());
    v.einzelpreis = moneyOf(line, kEinzelpreis);
    v.kartAnzahl = numberOf(line, kKartAnzahl);
    v.menge = numberOf(line, kMenge);
    v.stKg = numberOf(line, kStKg);
    v.rabatt = numberOf(line, QStringLiteral("BP_RABATT"));
    v.verguetung = numberOf(line, QStringLiteral("BP_VERGUETUNG"));
    v.entsorgung = numberOf(line, QStringLiteral("BP_ENTSORGUNG"));
    v.provision = numberOf(line, QStringLiteral("BP_PROVISION"));
    v.stsatz = numberOf(line, QStringLiteral("BP_STSATZ"));
    v.pfandpreis = moneyOf(line, QStringLiteral("BP_PFANDPREIS"));
    v.lpreis = moneyOf(line, kLpreis);

    const LineCalcValues c = computeLineCalcValues(v, rules, has);
    if (has.gesamt && has.rabattDM && has.entsorgungDM && has.vergDM) {
        setOpt(line, QStringLiteral("BP_GESAMT"), c.gesamt);
        setOpt(line, QStringLiteral("BP_RABATTDM"), c.rabattDM);
        setOpt(line, QStringLiteral("BP_VERGDM"), c.vergDM);
        setOpt(line, QStringLiteral("BP_ENTSORGUNGDM"), c.entsorgungDM);
        // Without a commission percentage the field is not written at all, unlike the others,
        // which are set to NULL when empty.
        if (has.provDM && v.provision)
            setOpt(line, QStringLiteral("BP_PROVDM"), c.provDM);
    }
    if (has.pfandDM)
        setOpt(line, QStringLiteral("BP_PFANDDM"), c.pfandDM);
    if (has.mwst && has.brutto) {
        setOpt(line, QStringLiteral("BP_MWST"), c.mwst);
        setOpt(line, QStringLiteral("BP_BRUTTO"), c.brutto);
    }
    if (has.gbpreis)
        setOpt(line, QStringLiteral("BP_GBPREIS"), c.gbpreis);
}

const QStringList& lineCalcFieldNames()
{
    // Adding and removing fields both go by this list, and UpdatePosCalcWerte uses the same names
    // as literals; a new calculated field has to be entered in both places.
    static const QStringList names{QStringLiteral("BP_GESAMT"),  QStringLiteral("BP_RABATTDM"),
                                   QStringLiteral("BP_ENTSORGUNGDM"), QStringLiteral("BP_VERGDM"),
                                   QStringLiteral("BP_PROVDM"),  QStringLiteral("BP_PFANDDM"),
                                   QStringLiteral("BP_MWST"),    QStringLiteral("BP_BRUTTO"),
                                   QStringLiteral("BP_GBPREIS")};
    return names;
}

void AddCalcField(DataSet& dataset, int fieldKind, const QString& name, const QString& displayLabel,
                  const QString& displayFormat)
{
    using kh::db::FieldType;
    FieldType type = FieldType::Unknown;
    switch (fieldKind) {
    case CalcFieldKind::Integer:
    case CalcFieldKind::Word: type = FieldType::Integer; break;
    case CalcFieldKind::Float: type = FieldType::Float; break;
    case CalcFieldKind::Currency: type = FieldType::Currency; break;
    case CalcFieldKind::Date: type = FieldType::Date; break;
    case CalcFieldKind::Time: type = FieldType::Time; break;
    case CalcFieldKind::DateTime: type = FieldType::DateTime; break;
    default:
        throw kh::db::DbError(kh::db::ErrorCode::InvalidState,
                              QStringLiteral("Feldart %1 für berechnetes Feld %2 nicht vorgesehen").arg(fieldKind).arg(name));
    }
    // Makes repeated calls harmless. The kind is checked earlier, so an unsupported kind throws
    // even when the field already exists.
    if (dataset.hasCalculatedField(name) || dataset.FindField(name))
        return;
    const bool temporal = type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
    dataset.addCalculatedField(name, type, 0, displayLabel, temporal ? displayFormat : QString());
}

void AddCalcFieldPos(DataSet& dataset)
{
    for (const QString& name : lineCalcFieldNames())
        AddCalcField(dataset, CalcFieldKind::Float, name, name, QString());
}

void ClearCalcFieldPos(DataSet& dataset)
{
    for (const QString& name : lineCalcFieldNames())
        dataset.removeCalculatedField(name);
}

Currency GB_SetLagerpreis(DataSet& header, DataSet& line, const DocumentRulesContext& ctx)
{
    return SetLagerPreis(header, line, ctx);
}

// Reads the same column as SetLagerPreis but converts the opposite way. Both only return the
// price; storing it is up to the caller.
Currency SetEinzelPreis(DataSet& header, DataSet& line, const DocumentRulesContext& ctx)
{
    return homeToDocument(line.FieldByName(kEinzelpreis).asCurrency(), documentCurrencyOf(header),
                          ctx.hauswaehrungFaktor);
}

Currency SetLagerPreis(DataSet& header, DataSet& line, const DocumentRulesContext& ctx)
{
    return documentToHome(line.FieldByName(kEinzelpreis).asCurrency(), documentCurrencyOf(header),
                          ctx.hauswaehrungFaktor);
}

void GB_SetzeLager(DataSet& header, DataSet& line, const DocumentRulesContext& ctx)
{
    // All inputs are read before the first write. BP_MENGE is used as stored, so when stock is
    // kept in the price unit, a changed package count must have gone through BelegPosRechnen
    // first.
    const LineStockValues s = computeStockValues(
        line.FieldByName(kKartAnzahl).asFloat(), line.FieldByName(kStKg).asFloat(), line.FieldByName(kMenge).asFloat(),
        int(line.FieldByName(kPreisart).asInteger()), GB_SetLagerpreis(header, line, ctx), ctx.ekOption(EkOpt::BestandInPreiseinheit));
    // The stock values come from the line's own columns, never from its
    // calculated fields: those follow once after all four are set.
    kh::db::withCalculationsHeld(line, [&] {
        line.FieldByName(QStringLiteral("BP_LMENGE")).setAsFloat(s.lmenge);
        line.FieldByName(kLpreis).setAsCurrency(s.lpreis);
        line.FieldByName(QStringLiteral("BP_LWERT")).setAsCurrency(s.lwert);
        line.FieldByName(QStringLiteral("BP_KOLLIPREIS")).setAsCurrency(s.kollipreis);
    });
}

} // namespace kh
