#pragma once
// The cash book's arithmetic and decisions as plain functions: the tax in a
// gross amount, the drawer count in fifteen denominations, what the program
// does at start and at "Kasseneröffnung", and the payment-kind entries.

#include "core/base/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kh::kasse {

// Amounts of one booking derived from its kind, gross amount and tax rate.
struct Buchungsbetraege
{
    Currency steuer, netto, ein, aus;
};

// Tax contained in a gross amount: gross × rate ÷ (100 + rate), to the cent.
// An empty rate counts as 0. A rate of −100 or below has no such share and throws.
Currency enthalteneSteuer(Currency brutto, double satz);
// "E" is a receipt; any other kind a payment.
Buchungsbetraege buchungsbetraege(const QString& art, Currency brutto, double satz);

// The drawer count.
inline constexpr int AnzahlStueckelungen = 15;
inline constexpr int MaxZaehlung = 99999;
struct Stueckelung
{
    const char* label;      // text in front of the count field
    const char* zaehlFeld;  // name of the count field
    const char* wertFeld;   // name of the value field
    Currency wert;          // worth of one piece
};
const std::array<Stueckelung, AnzahlStueckelungen>& stueckelungen();
// A typed count: whole numbers 0 to 99,999 (blanks around allowed); an empty
// field is 0; anything else (a sign, a comma, letters, too many) is no count.
std::optional<int> zaehlung(const QString& text);
using Zaehlungen = std::array<int, AnzahlStueckelungen>;
Currency zaehlWert(int stueckelung, int anzahl);
Currency kassenbestand(const Zaehlungen& zaehlungen);

// What is known of the last cash day when the program starts.
struct LetzterTag
{
    QDate datum;
    bool abgeschlossen = false;
    Currency bestand;   // KT_BESTAND
    Currency ende;      // KT_ENDE
};

enum class StartSchritt {
    PcDatumFalsch,       // today lies before the last cash day: notice, end, nothing changed
    NeuerTag,            // a new day with the previous balance
    VortagAbschliessen,  // close the open earlier day with its balance, then a new day
    SchonAbgeschlossen,  // today's day is closed: ask whether to go on (reopen)
    Weiter,              // today's day is open
};
struct StartEntscheidung
{
    StartSchritt schritt = StartSchritt::NeuerTag;
    Currency vortag;     // previous balance of the new day
};
StartEntscheidung startEntscheidung(const QDate& heute, const std::optional<LetzterTag>& letzter);

// "Kasseneröffnung" while the day shown is closed: the last day is today's and
// is reopened, or it is an earlier one and today's day is created as at start.
enum class OeffnenSchritt { PcDatumFalsch, Wiedereroeffnen, NeuerTag, VortagAbschliessen };
struct OeffnenEntscheidung
{
    OeffnenSchritt schritt = OeffnenSchritt::NeuerTag;
    Currency vortag;
};
OeffnenEntscheidung oeffnenEntscheidung(const QDate& heute, const std::optional<LetzterTag>& letzter);

// Payment kinds: an entry of the kind list is "<number>-<text>"; a kind whose
// number is no whole number is not offered.
std::optional<int> zahlartNummer(const QString& ind1);
QString zahlartEintrag(int nummer, const QString& text);
// The number in front of the first "-" of an entry; nullopt when none.
std::optional<int> zahlartAusEintrag(const QString& eintrag);

// A range field of the take-over: digits only; empty gives no bound.
std::optional<qint64> bereichsWert(const QString& text);

} // namespace kh::kasse
