#pragma once
// The arithmetic and checks of the payment dialog, without the window.

#include "core/base/Currency.h"

#include <QString>

namespace kh::db { class DataSet; }

namespace kh {

// A discount amount shown as a hint: rate per cent of the amount, with the
// exact rate (2.6 % of 100 is 2.60), rounded to cents.
Currency rabattBetrag(double satzProzent, Currency betrag);

// The computed hints of the document block.
struct ZahlungsHinweise
{
    Currency sk1;    // CE_SK1betrag: ZA_ZBSK1 % of the open amount (without document: of ZA_ZAHLBETRAG)
    Currency sk2;    // CE_SK2Betrag
    Currency ents;   // CE_ENTS: BE_ENTSORGUNG % of BE_NETTOWARENWERT
    Currency rv;     // CE_RV: BE_VERGUETUNG % of BE_NETTOWARENWERT
    Currency sum() const { return ents + rv; }
};
// beleg may be null (no document: disposal and refund stay 0).
ZahlungsHinweise zahlungsHinweise(kh::db::DataSet& zahlung, kh::db::DataSet* beleg);

// Leaving the deduction field with "Mit Skonto/Rabatte" on: the amount
// becomes the open amount less the deduction.
Currency zahlbetragNachAbzug(Currency offen, Currency abzug);

// What "Zahlung buchen" decides.
enum class BuchenPruefung {
    Buchen,        // result 1
    BetragNull,    // "Zahlbetrag = 0 !", the dialog stays open
    UeberOP,       // ask "Zahlbetrag größer als OP - Weiter ?"
};
// Amount plus deduction exceeding the open amount is judged on magnitudes:
// a credit note carries negative amounts. betragPruefen false when the
// amount field is disabled.
BuchenPruefung pruefeZahlung(Currency zahlbetrag, Currency abzug, Currency offen, bool betragPruefen);

// A payment handed over (accounting, cash book or bank file) opens read-only.
bool zahlungUebergeben(kh::db::DataSet& zahlung);

QString zahlbetragNullText();
QString ueberOPText();
QString uebergebenText();

} // namespace kh
