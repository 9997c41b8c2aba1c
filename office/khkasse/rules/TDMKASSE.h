#pragma once
// The cash book's data module: the cash days and their bookings, the rules
// that keep a day's figures equal to its bookings, opening and closing of
// days and the take-over of cash payments. The windows only enter data and
// call these methods.
//
// What holds for the data (whatever a window does):
//  - A booking, once written, keeps its amounts, kind and day; only its two
//    accounts may change, and only while its day is open. No booking is ever
//    deleted: a correction is a counter-booking with the negated amount.
//  - A new booking adds its gross amount and tax to its day and recomputes the
//    day's balance in the same transaction, with the day row locked; a closed
//    day takes no booking.
//  - Opening, closing and each taken-over payment are one transaction each.

#include "office/khkasse/rules/KassenRegeln.h"

#include "core/base/Currency.h"
#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/db/Table.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kh::kasse {

// Our own messages beside the program's.
inline const QString MeldungFehlerhafteBuchung = QStringLiteral("fehlerhafte Buchung");
inline const QString MeldungBetragNichtKorrekt = QStringLiteral("Betrag nicht korrekt !");
inline const QString MeldungSollAbweichung = QStringLiteral("Kassenbestand stimmt nicht mit SOLL-Bestand überein !");
inline const QString MeldungKeineZahlarten = QStringLiteral("Keine Zahlarten ausgewählt");
inline const QString MeldungTagAbgeschlossen = QStringLiteral("Der Kassentag ist abgeschlossen !");
inline const QString MeldungTagGeaendert = QStringLiteral("Der Kassentag wurde inzwischen geändert !");
inline const QString MeldungNichtAenderbar =
    QStringLiteral("Gebuchte Beträge können nicht geändert werden - bitte Gegenbuchung erfassen !");
inline const QString MeldungNichtLoeschbar =
    QStringLiteral("Buchungen können nicht gelöscht werden - bitte Gegenbuchung erfassen !");

inline const QString TextBareinlage = QStringLiteral("BAREINLAGE-KASSENERÖFFNUNG");
inline const QString TextBarentnahme = QStringLiteral("BARENTNAHME-KASSENABSCHLUSS");

class TDMKASSE
{
public:
    explicit TDMKASSE(kh::db::Connection& conn);
    ~TDMKASSE();
    TDMKASSE(const TDMKASSE&) = delete;
    TDMKASSE& operator=(const TDMKASSE&) = delete;

    kh::db::Connection& connection() { return m_conn; }

    kh::db::Table Tb_Tage;     // KASSENTAGE by KT_DATUM
    kh::db::Table Tb_Kasse;    // KASSENBUCH of the current day
    kh::db::Query Qy_Parameter, Qy_Hauswaehrung, Qy_Zahlarten, Qy_Zahlungen, SQL_KASSE;
    kh::db::MemTable MM_Zahlungen;

    // Values held while the program runs.
    QString Geldkonto;
    int HauswaehrungNr = 1;
    QString HauswaehrungName;
    double HauswaehrungFaktor = 1.0;
    QString Benutzer;
    // The take-over's selection.
    QList<int> Zahlarten;
    int Adressauswahl = 0;          // 0 all, 1 customers, 2 suppliers
    QString Von, Bis;               // address range; an empty field sets no bound
    bool NurBisDatum = true;        // only payments dated up to the open day
    QDate Lesedatum;

    // The clock (tests set another day).
    std::function<QDateTime()> jetzt = [] { return QDateTime::currentDateTime(); };
    QDate heute() const { return jetzt().date(); }

    // Opens both tables (exclusively for the program: no second cash book
    // on the tenant) and the payment kinds; closes them again.
    void TabellenOeffnen(bool exklusiv);
    void TabellenSchliessen();

    // PA_GELDKONTO into Geldkonto; the entries of the kind list ("<nr>-<text>"). Errors "KAS-(6) ".
    QStringList LoadParameter();
    // The home currency (WA_NR 1). Errors "KAS-(8) ".
    void LoadHauswaehrung();

    // --- days ----------------------------------------------------------------------
    // Moves to the last day by date; nullopt when there is none.
    std::optional<LetzterTag> ZumLetztenTag();
    // Moves to the day of that date; false (staying where it was) when there is none.
    bool ZumTag(const QDate& datum);
    QDate aktuellerTag();
    bool IsKasseAbgeschlossen();

    // Today's day with the previous balance as opening balance, and the deposit
    // as a receipt when above 0: one transaction. A negative deposit is refused.
    void NeuerTag(Currency vortag, Currency bareinlage);
    // Closes the current (earlier) day with its balance, which must still be
    // the one shown to the user. Errors "KAS-(14) ".
    void TagAutomatischAbschliessen(Currency angezeigterBestand);
    // Reopens the current day: KT_OK false, KT_ENDE 0, bookings kept. tag: the caller's error tag.
    void TagWiederOeffnen(const QString& tag);
    // The closing: withdrawal, KT_ENDE = counted − withdrawal, KT_OK, in one
    // transaction that re-reads the day under its lock. Refused with
    // "Betrag nicht korrekt !" for a negative withdrawal or one above the
    // counted cash, and when the counted cash is not the book balance.
    // Errors "KAS-(60) ".
    void Kassenabschluss(Currency soll, Currency gezaehlt, Currency entnahme);
    // All four sums of the current day from its bookings. Errors "KAS-(105) ".
    void NeuRechnen();

    // --- bookings ------------------------------------------------------------------
    // Appends a booking to the current day (defaults).
    void NeueBuchung();
    // Saves the booking being entered with its text. False when it was not
    // saved: "fehlerhafte Buchung" for amount 0 (the record stays in editing),
    // or an error (the booking is cancelled, the error goes on).
    bool BuchungSpeichern(const QString& text);
    // Bookings of the opening and the closing (inside the caller's transaction).
    void BucheBareinlage(Currency betrag);
    void BucheBarentnahme(Currency betrag);
    // Reads the current day anew after its figures changed (bookings stay).
    void TagAuffrischen();

    // --- take-over of cash payments -------------------------------------------------
    // Lists the payments not yet in the cash book by the selection. False with
    // "Keine Zahlarten ausgewählt" when no kind is chosen. Errors "KAS-(65) ".
    bool ZahlungenEinlesen();
    // Books each marked payment with an amount as one transaction and reads
    // the list again, also after an error. Returns the number booked. A
    // payment flagged meanwhile is skipped. The first failure stops with "KAS-(70) ".
    int ZahlungenUebernehmen();
    void AlleMarkieren(bool markiert);
    // The statement text of the list as it last ran.
    QString ZahlungenText() const { return Qy_Zahlungen.SQL(); }

private:
    struct Tag;
    std::optional<Tag> tagGesperrt(const QDate& datum);
    // The open day, locked; a missing or closed day is refused.
    std::optional<Tag> offenerTagGesperrt(const QDate& datum);
    // One day step: a transaction with the tag; after an error the datasets
    // are read anew, after success the day figures.
    template<class F>
    void tagSchritt(const QString& tag, F&& schritt);
    void tagSchreiben(const Tag& tag);
    void nachFehler();
    void buchungAnhaengen(const QString& art, Currency betrag, const QString& text);

    void Tb_TageNewRecord(kh::db::DataSet& ds);
    void Tb_TageBeforePost(kh::db::DataSet& ds);
    void Tb_TageCalcFields(kh::db::DataSet& ds);
    void Tb_KasseNewRecord(kh::db::DataSet& ds);
    void Tb_KasseBeforePost(kh::db::DataSet& ds);
    void Tb_KasseAfterPost(kh::db::DataSet& ds);

    kh::db::Connection& m_conn;
    bool m_neueBuchung = false;
};

} // namespace kh::kasse
