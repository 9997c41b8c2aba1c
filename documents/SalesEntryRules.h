#pragma once
// The rules of the sales entry window and its commands that need no widgets:
// which type a new document gets, what the lock state enables, closing an
// unfinished document, the payment state of a header, splitting the deposit
// lines off into an invoice of their own, recomputing a header, and the row
// height steps of the line grid.

#include "documents/rules/DocumentRulesContext.h"

#include "core/base/Currency.h"

#include <QChar>
#include <QString>

#include <functional>

namespace kh::db { class DataSet; }

namespace kh {

class TDMBelegVK;

// Whether starting a new document of the context's type asks for the customer
// first, so that the customer decides between invoice and delivery note:
// invoices, delivery notes and orders outside cash sale with option 7 or 44.
bool vkKundeZuerst(const DocumentRulesContext& c);

// The type of a new document for the chosen customer (collective-invoice flag
// and payment kind): delivery note "L" when the flag is set under option 7 or
// the payment kind is set under option 44, else invoice "R"; barzahler tells
// whether "Kunde ist Barzahler - Rechnung !" is to be shown (option 44).
struct VKTypWahl
{
    QChar typ;
    bool barzahler = false;
};
VKTypWahl vkTypFuerKunde(const DocumentRulesContext& c, qint64 sammelrechnung, qint64 zahlart);
inline const QString BarzahlerMeldung = QStringLiteral("Kunde ist Barzahler - Rechnung !");

// What the lock state of the current document enables.
struct VKSperrZustand
{
    QString farbe;              // status panel: "red" locked, "lime" open
    bool loeschen = false;      // navigator delete button shown
    bool zahlung = false;       // payment button
    bool uebernahme = false;    // takeover button
    bool bearbeiten = false;    // header/line auto edit, grid append, header groups
};
VKSperrZustand vkSperrZustand(bool gesperrt, QChar typ);

// Closing with a document in entry, after the user agreed to drop it: an
// invoice header in insert or edit whose net is 0 leaves the protocol row
// "NULLBELEG" (its failure ignored); line and header changes are cancelled.
// Answers whether the protocol row was asked for.
using VKProtokoll = std::function<void(const QString& aktion, qint64 nummer, const QString& text)>;
bool vkBelegVerwerfen(kh::db::DataSet& kopf, kh::db::DataSet& zeilen, const VKProtokoll& protokoll);

// "Zeilenhöhe": the next row height of the line grid (17, 34, 51, then 17 again).
int naechsteZeilenhoehe(int hoehe);

// Why the payment command refuses the current document (empty: it may go on):
// "keine Beleg vorhanden !", "Belegwert = 0.00 !", "Beleg bereits ausgeglichen !".
QString vkZahlungVerweigert(kh::db::DataSet& kopf);
// Whether a payment settles the document outright: its amount exceeds the
// open amount, both compared without sign.
bool vkVollBezahlt(Currency zahlbetrag, Currency offen);
// The payment state of the header in edit from the payment row: fully paid
// sets BE_ZAHLBETRAG to the gross (negated for every type but the invoice)
// and BE_ZAHLUNG; otherwise the payment's amount and deduction are added.
// The open amount follows in both cases.
void setBelegOkWerte(kh::db::DataSet& kopf, kh::db::DataSet& zahlung, bool voll, const DocumentRulesContext& c);
// SetBELEGOK: puts the header into edit, sets the payment state and posts it.
// Errors: "VK-(36) ".
void SetBELEGOK(kh::db::DataSet& kopf, kh::db::DataSet& zahlung, bool voll, const DocumentRulesContext& c);

// Why the deposit invoice is refused (empty: it may go on):
// "Beleg bereits an FIBU übergeben !", "keine Pfandpositionen vorhanden !".
QString vkPfandrechnungVerweigert(kh::db::DataSet& kopf, kh::db::DataSet& zeilen);
// Moves the deposit lines of the module's current document into a new
// document of the same type and customer with the drawn number, in one
// transaction: no line rule runs and nothing is booked; both headers get
// their totals. The new header does not take payments, paid state, print
// marks or hand-over flags. Answers the new number (0 when none was drawn);
// on failure nothing is stored and the error goes on, tagged "VK-(38) ".
qint64 vkPfandrechnung(TDMBelegVK& dm, const std::function<bool(qint64& nummer)>& neueNummer,
                       const DocumentRulesContext& c);

// "Neu Berechnen": the header totals rebuilt from its lines with force, the
// open amount and paid state with them; the header's own before-edit and
// before-post rules stay detached (user and change stamp stay).
void vkNeuBerechnen(kh::db::DataSet& kopf, kh::db::DataSet& zeilen, const DocumentRulesContext& c);

} // namespace kh
