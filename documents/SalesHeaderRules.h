#pragma once
// The header of the sales entry window without widgets: which header
// controls the options show, hide or lock, the delivery address taken from
// the customer's list, the currency change with its line conversion, the
// exchange factor, the header percentages pushed into the lines, the payment
// terms of a code-list row and the external number.

#include "documents/rules/DocumentRulesContext.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace kh::db { class DataSet; }

namespace kh {

class TDMBelegVK;

// What the options make of the header controls when the window is activated.
struct VKKopfAnzeige
{
    bool adresseAnspringen = false;  // address fields in the tab order (cash sale without option 63)
    bool adresseFrei = false;        // address fields editable (option 31 or cash sale)
    bool kritischeDaten = true;      // gross profit and price displays (hidden by option 66)
    bool tour = true;                // route choice (off in cash sale)
    bool preise = false;             // price display grid (option 27)
    bool mitarbeiterFrei = false;    // employee choice editable (option 32)
    bool zahlung = true;             // payment button (in cash sale only while option 64 is "0")
    bool auftragsSeite = false;      // the header pages open on the order page (option 59)
};
VKKopfAnzeige vkKopfAnzeige(const DocumentRulesContext& c);

// Whether the order panel may be edited: the header carries an order.
bool vkAuftragAktiv(kh::db::DataSet& kopf);

// The delivery address the module's delivery-address table stands on goes
// into the header (GB_LieferadresseZuweisen) with the header's calculated
// fields and before-edit step off; the header is posted and read again.
// Errors: "VK-(12) ".
void vkLieferadresseUebernehmen(TDMBelegVK& dm);

// The currency choice left with another currency than vorher (BE_WAEHRKZ
// when the choice was entered): the chosen currency's data are taken and
// "Währung ändern ?" is asked. No puts the remembered currency back with its
// data. Yes posts the header, shows "Neue Währung " with the new code and
// factor on lines of their own and converts the prices of all lines
// (Waehrungswechsel; a header not stored before has no lines yet). True
// when the currency was changed.
bool vkWaehrungWechseln(TDMBelegVK& dm, const QVariant& vorher);

// The exchange-factor button: a factor changed since vorher goes into the
// stock prices of all lines, else "Kurs wurde nicht geändert !".
// Errors: "VK-(50) ".
bool vkKursAnwenden(TDMBelegVK& dm, const QString& vorher);

// The question asked when a header percentage field is left changed; empty
// for other fields.
QString vkProzentFrage(const QString& feld);
// A header percentage field left with a value other than vorher: Yes puts
// it into the article lines (walk 5 to 8, the lines' calculated fields off)
// and answers true; No refuses the change, the field takes vorher again.
bool vkProzentVerlassen(TDMBelegVK& dm, const QString& feld, const QString& vorher);

// "Rabatt/Ents/RV/Prov": the percentages dialog on the header (see
// kopfProzentDialog); dialog is SetRabatte in the program.
bool vkRabatteDialog(TDMBelegVK& dm, const std::function<int(kh::db::DataSet&)>& dialog);

// The payment-terms choice left: the terms of the chosen code-list row
// ("ZB", key BE_ZB) go into BE_ZBTAGE, BE_ZBTAGE1, BE_ZBSK1, BE_ZBTAGE2,
// BE_ZBSK2 and the header is posted. False when the choice names no row.
// Errors: "VK-(42) ".
bool vkZahlungsbedingung(TDMBelegVK& dm);

// The external-number field: entering puts the header into edit (errors
// "VK-(220) "), leaving writes the text into BE_EXNUMMER (errors "VK-(230) ").
void vkExNummerBetreten(kh::db::DataSet& kopf);
void vkExNummerVerlassen(kh::db::DataSet& kopf, const QString& text);

} // namespace kh
