/*
 * Answers whether a document header is locked, derives its open amount, paid flag and due date
 * before it is stored, and checks typed numbers against a number range. Before a post the currency
 * is validated first, then the change stamp is set, then the amounts and the due date follow. The
 * header functions work on the dataset's current row and set fields, but leave posting to the
 * caller.
 */
#include "documents/rules/DocumentLocks.h"

#include "documents/rules/LineArithmetic.h"

#include "core/app/ErrorTags.h"
#include "core/app/NumberRanges.h"
#include "core/app/Prompts.h"
#include "core/base/Currency.h"
#include "core/base/CurrencyFactor.h"
#include "core/db/DataSet.h"

namespace kh {

using kh::db::DataSet;

namespace {

bool flag(DataSet& ds, const char* field)
{
    return ds.FieldByName(QLatin1StringView(field)).asBoolean();
}

QString text(DataSet& ds, const char* field)
{
    return ds.FieldByName(QLatin1StringView(field)).asString().trimmed();
}

Currency money(DataSet& ds, const char* field)
{
    return ds.FieldByName(QLatin1StringView(field)).asCurrency();
}

// Lets payments and discounts reduce the remainder whichever sign they are stored with.
Currency absolute(Currency c)
{
    return c < Currency() ? -c : c;
}

// Handed over, paid, settled or cancelled.
bool gesperrtDurchKennzeichen(DataSet& kopf)
{
    return flag(kopf, "BE_GDI") || flag(kopf, "BE_ZAHLUNG") || flag(kopf, "BE_ERLEDIGT") || flag(kopf, "BE_STORNO");
}

} // namespace

bool GB_CheckBelegSperre(DataSet& kopf, const DocumentRulesContext& ctx)
{
    // Directions other than V, an empty one included, take the stricter rule: payment locks them
    // whatever the option says.
    if (text(kopf, "BE_KENNZEICHEN") != u"V")
        return gesperrtDurchKennzeichen(kopf);
    if (flag(kopf, "BE_GDI"))
        return true;
    if (flag(kopf, "BE_ZAHLUNG") && ctx.vkOption(VkOpt::BezahlteBelegeSperren))
        return true;
    // Printing locks only these three types; a printed offer (N) stays open unless a flag below
    // locks it.
    if (ctx.stOption(StOpt::BelegNachDruckSperren) && flag(kopf, "BE_AUSGEDRUCKT")) {
        const QString art = text(kopf, "BE_BELEGART");
        if (art == u"R" || art == u"L" || art == u"G")
            return true;
    }
    return flag(kopf, "BE_ERLEDIGT") || flag(kopf, "BE_STORNO");
}

bool GB_BELEGNotChange(DataSet& kopf)
{
    return withTag(QStringLiteral("GB-(28) "), [&] { return gesperrtDurchKennzeichen(kopf); });
}

void GB_BELEGBEFOREPOST(DataSet& kopf, const DocumentRulesContext& ctx)
{
    withTag(QStringLiteral("BEGL-(114) "), [&] {
        // Checked before the stamp so that a refused header keeps its fields untouched;
        // applyOpenItemRules checks again because it is also called on its own.
        checkDocumentCurrency(kopf);
        // The open-item rules read stored columns only: the header's
        // calculated fields follow once at the end.
        kh::db::withCalculationsHeld(kopf, [&] {
            kopf.FieldByName(QStringLiteral("BE_AENDAT")).setValue(ctx.now());
            kopf.FieldByName(QStringLiteral("BE_USER")).setValue(ctx.benutzer);
            applyOpenItemRules(kopf, ctx);
        });
    });
}

void checkDocumentCurrency(DataSet& kopf)
{
    const DocumentCurrency waehrung = documentCurrencyOf(kopf);
    // Every conversion of this document into the home currency would pass
    // its amounts through unchanged: better no post than wrong open items.
    if (waehrung.key != 1 && !(waehrung.factor > 0))
        throw TaggedError(QStringLiteral("Währungsfaktor ungültig !"));
    // Runs second, so zero, negative and NaN factors have already been refused with the other
    // message.
    if (waehrung.key != 1 && !waehrungsfaktorZulaessig(waehrung.factor))
        throw TaggedError(waehrungsfaktorZuKlein());
}

void applyOpenItemRules(DataSet& kopf, const DocumentRulesContext& ctx)
{
    checkDocumentCurrency(kopf);
    // Must precede updateOpenAmount, which subtracts this column; null becomes a stored zero.
    kh::db::Field& skonto = kopf.FieldByName(QStringLiteral("BE_SKBETRAG"));
    if (skonto.isNull())
        skonto.setAsCurrency(Currency());

    updateOpenAmount(kopf, ctx);

    kh::db::Field& datum = kopf.FieldByName(QStringLiteral("BE_DATUM"));
    // Dated 10 March with 30 days gives 9 April; without a document date an old due date is
    // cleared.
    kh::db::Field& faellig = kopf.FieldByName(QStringLiteral("BE_FALLDAT"));
    if (datum.isNull())
        faellig.setNull();
    else
        faellig.setValue(datum.asDate().addDays(kopf.FieldByName(QStringLiteral("BE_ZBTAGE")).asInteger()));
}

Currency openAmountOf(const QString& art, Currency brutto, Currency gezahlt, Currency skonto)
{
    // What is still to be paid, whatever the sign the document shows it with.
    const Currency rest = brutto - absolute(gezahlt) - absolute(skonto);
    // Gross 100, paid 30, discount 2 leave 68: an invoice returns 68, a credit note -68.
    return (art == u"R") ? rest : -rest;
}

std::optional<bool> updateOpenAmount(DataSet& kopf, const DocumentRulesContext& ctx)
{
    const QString art = text(kopf, "BE_BELEGART");
    if (art != u"R" && art != u"K" && art != u"G")
        return std::nullopt;
    const DocumentCurrency waehrung = documentCurrencyOf(kopf);
    const Currency gezahlt = money(kopf, "BE_ZAHLBETRAG");
    const Currency op = openAmountOf(art, money(kopf, "BE_BRUTTO"), gezahlt, money(kopf, "BE_SKBETRAG"));
    // Takes back the negation, so the settled test sees -68 as 68 still due. An overpaid document
    // gives a negative rest and counts as settled.
    const Currency rest = (art == u"R") ? op : -op;
    kopf.FieldByName(QStringLiteral("BE_OP")).setAsCurrency(op);
    kopf.FieldByName(QStringLiteral("BE_OPHAUS")).setAsCurrency(documentToHome(op, waehrung, ctx.hauswaehrungFaktor));
    const bool settled = rest.toDouble() <= 0.00001;
    // With nothing paid the flag keeps its value, even when the result is true, as for a gross of
    // zero.
    if (!gezahlt.isZero())
        kopf.FieldByName(QStringLiteral("BE_ZAHLUNG")).setValue(settled);
    return settled;
}

bool SetNummernkreis(const DocumentRulesContext& ctx, qint64& von, qint64& bis)
{
    // Only documents: "K", "L" and "P" alone name the customer, supplier and
    // lot ranges, which a stock batch ("L") must not pick up.
    if (!ctx.nummernkreise || (ctx.richtung != u'V' && ctx.richtung != u'E') || ctx.belegArt.isNull())
        return false;
    const RangeBounds* b = ctx.nummernkreise->find(QString(ctx.richtung), QString(ctx.belegArt));
    if (!b)
        return false;
    von = b->von;
    bis = b->bis;
    return true;
}

bool PruefeNummer(qint64 nummer, qint64 von, qint64 bis)
{
    if (von <= nummer && nummer <= bis)
        return true;
    showInformation(QStringLiteral("Nummer ungültig !") + QStringLiteral("\n\n") + QString::number(von)
                    + QStringLiteral(" - ") + QString::number(bis));
    return false;
}

bool PruefeBelegNummer(const DocumentRulesContext& ctx, qint64 nummer)
{
    qint64 von = 0, bis = 0;
    // No range means no restriction; von and bis are then still 0 and must not be tested, or
    // nearly every number would be refused.
    if (!SetNummernkreis(ctx, von, bis))
        return true;
    return PruefeNummer(nummer, von, bis);
}

} // namespace kh
