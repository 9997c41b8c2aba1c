#include "documentflow/PaymentEntryRules.h"

#include "core/db/DataSet.h"

namespace kh {

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

Currency magnitude(Currency c)
{
    return c < Currency() ? -c : c;
}

} // namespace

Currency rabattBetrag(double satzProzent, Currency betrag)
{
    // The exact rate; the hint shows cents, halves away from zero.
    return betrag.percent(satzProzent, Rounding::HalfAway, 2);
}

ZahlungsHinweise zahlungsHinweise(kh::db::DataSet& zahlung, kh::db::DataSet* beleg)
{
    ZahlungsHinweise h;
    const bool mitBeleg = beleg && beleg->Active() && !beleg->IsEmpty();
    // The discount the terms allow on what is open, not on the amount the
    // user has already reduced by it.
    const Currency basis = mitBeleg ? f(*beleg, "BE_OP").asCurrency() : f(zahlung, "ZA_ZAHLBETRAG").asCurrency();
    h.sk1 = rabattBetrag(f(zahlung, "ZA_ZBSK1").asFloat(), basis);
    h.sk2 = rabattBetrag(f(zahlung, "ZA_ZBSK2").asFloat(), basis);
    if (mitBeleg) {
        const Currency warenwert = f(*beleg, "BE_NETTOWARENWERT").asCurrency();
        h.ents = rabattBetrag(f(*beleg, "BE_ENTSORGUNG").asFloat(), warenwert);
        h.rv = rabattBetrag(f(*beleg, "BE_VERGUETUNG").asFloat(), warenwert);
    }
    return h;
}

Currency zahlbetragNachAbzug(Currency offen, Currency abzug)
{
    return offen - abzug;
}

BuchenPruefung pruefeZahlung(Currency zahlbetrag, Currency abzug, Currency offen, bool betragPruefen)
{
    if (betragPruefen && zahlbetrag.isZero())
        return BuchenPruefung::BetragNull;
    // A credit note's amounts are negative: compare what is paid and what is open as magnitudes.
    if (magnitude(zahlbetrag) + magnitude(abzug) > magnitude(offen))
        return BuchenPruefung::UeberOP;
    return BuchenPruefung::Buchen;
}

bool zahlungUebergeben(kh::db::DataSet& zahlung)
{
    return f(zahlung, "ZA_GEBUCHT").asBoolean() || f(zahlung, "ZA_KASSE").asBoolean() || f(zahlung, "ZA_DTAUSOK").asBoolean();
}

QString zahlbetragNullText() { return QStringLiteral("Zahlbetrag = 0 !"); }
QString ueberOPText() { return QStringLiteral("Zahlbetrag größer als OP - Weiter ?"); }
QString uebergebenText() { return QStringLiteral("Zahlung bereits übergeben"); }

} // namespace kh
