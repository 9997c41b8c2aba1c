#pragma once
// The change of the home currency: another currency of the currency table
// becomes number 1. The currency numbers stored in documents, payments and
// cash-book days follow (and, on request, those of customers and suppliers),
// and the stored prices and values of articles, stock, deposit types,
// address articles, packaging-levy rates and document lines are divided by
// the old home currency's factor.
//
// Each of the twelve steps runs in a transaction of its own, together with a
// mark in the tenant of how many steps are done (HWUmstellungStand). A
// failure leaves the steps before it done and its own untouched; the next
// start takes the currencies from the mark and runs only the steps left, so
// no table is converted twice. The window shows the log lines this class
// hands out.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kh::db { class Connection; class DataSet; class Query; class Table; }

namespace kh {

class TDMBASIS;
class TDMSTAMM;

// A currency as the change keeps it.
struct WA_REC
{
    qint64 Nummer = 0;
    QString Bezeichnung;
    QString Kuerzel;
    double Faktor = 0;
    int NK = 0;
    bool EuroKZ = false;
};

// The current row of a currency dataset.
WA_REC waehrungAusZeile(kh::db::DataSet& waehrung);

// The instructions the window shows before the run, line by line.
QStringList hwumHinweise();

class HWUmstellung
{
public:
    HWUmstellung(TDMSTAMM& stamm, TDMBASIS& basis);

    // Where the log lines go; clearing happens once when the run starts.
    std::function<void(const QString&)> Protokoll;
    std::function<void()> ProtokollLeeren;
    // Called whenever a new home currency has been taken.
    std::function<void(const WA_REC&)> NeueWaehrungAnzeigen;
    // Called once the steps are over, successful or not, before the end line.
    std::function<void()> AmEnde;

    // Renumber customers and suppliers as well.
    bool KundenUmsetzen = false;
    bool LieferantenUmsetzen = false;

    // Taken by Aktivieren; empty while the activation has not got that far.
    std::optional<WA_REC> AlteWaehrung;
    WA_REC NeueWaehrung;
    // Set once the run has begun; a window allows one run only.
    bool Gelaufen = false;
    // An interrupted change is pending: Aktivieren took both currencies from
    // its mark, and the start runs the steps left (from ErledigteSchritte on).
    bool Fortsetzung = false;
    int ErledigteSchritte = 0;

    // Checks that nobody else works with the documents and takes the old
    // home currency (the first row of the currency table). False, with the
    // notice shown, when another user holds the documents or there is no
    // currency.
    bool Aktivieren();
    // Takes the current row of the currency table as the new home currency
    // (while a change is pending, the one of its first start stays).
    void NeueWaehrungUebernehmen();
    // The start: the checks, the question, the steps and the end notices.
    // True when the change ran through; a failed step's error is raised
    // again after the notice, false for a refusal or a No.
    bool Starten();
    // The twelve steps in order, from the first one not done yet, each in
    // its own transaction with the mark; each raises its error with its tag.
    void Schritte();
    // Brings the currency table back (refreshed or opened) so that the
    // master-data module takes the new home currency.
    void Schliessen();

private:
    void log(const QString& line);
    void waehrungstabelle();
    void waehrungenUmstellen(kh::db::Table& t, double kurs);
    void nummern(kh::db::Query& statement, bool mitAlterNummer, const QString& letzterTeil);
    void dividieren(kh::db::Query& statement);
    bool tabelleVorhanden(const QString& name);
    kh::db::Connection& verbindung();

    TDMSTAMM& m_stamm;
    TDMBASIS& m_basis;
};

} // namespace kh
