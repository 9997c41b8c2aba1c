#pragma once
// The daily and monthly statistics: the lines, documents and payments of a
// day, the day closing per article (written back as the articles' stock at
// the last closing), the lot commission settlement, the daily purchase and
// sales values of a period and their gross profit.
//
// Every list is one statement over the views MSEK, MSVK, MSEKLD, MSVKLD,
// MSZAHL, TS001, TS002 and TS003 (data/KHProcedure.sql); the two memory
// tables (the day closing, the daily revenue) are filled from one grouped
// statement each. Values are always bound.

#include "core/base/Currency.h"
#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/db/StoredProc.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kh::db { class Connection; class Dialect; class ProcedureContext; class ProcedureRegistry; }

namespace kh {

// --- the day ------------------------------------------------------------------------

enum class Tagesrichtung { Einkauf, Verkauf };
enum class Tagessortierung { Hauptartikel, Belegnummer, Adressnummer };

// The choice of one direction on the page "Artikelstatistik".
struct TagesAuswahl
{
    QDate tag = QDate::currentDate();
    QString vonArtikel = QStringLiteral("0");
    QString bisArtikel = QStringLiteral("99999999");
    qint64 vonAdresse = 1, bisAdresse = 99999999;
    qint64 vonBeleg = 1, bisBeleg = 99999999;
    bool lieferscheine = true, rechnungen = true, gutschriften = true, reklamationen = true;
    bool mitPfand = false;          // deposit lines (position kind "P") beside the article lines
    bool nachLieferdatum = false;   // the day is the delivery date, else the document date
    Tagessortierung sortierung = Tagessortierung::Hauptartikel;
};

// The line "AND BP_BELEGART IN (...)" of the checked kinds (all four when none is).
QString belegartZeile(const TagesAuswahl& a);

// The statement of the purchase (TS002) or sales lines (TS001) of the day and
// its values by name.
QStringList tagesZeilen(Tagesrichtung richtung, const TagesAuswahl& a);
QVariantMap tagesWerte(const TagesAuswahl& a);
void tagesAufbereiten(kh::db::Query& q, Tagesrichtung richtung, const TagesAuswahl& a);

// Documents of one direction of the day.
enum class Belegsortierung { Belegart, Adressnummer, Mitarbeiter, Benutzer };
QStringList belegZeilen(Tagesrichtung richtung, bool nachLieferdatum, Belegsortierung sort);

// Payments of the day.
enum class Kassensortierung { Belegnummer, Adressnummer, Zahlart, Benutzer };
QStringList kassenZeilen(Kassensortierung sort);

// The lot commission settlement of the day.
enum class Kommissionssortierung { Hauptartikel, WgrPartie, WgrArtikel };
QStringList kommissionZeilen(bool nachLieferdatum, Kommissionssortierung sort);

// --- the day closing ------------------------------------------------------------------

enum class Abschlusssortierung { Hauptartikel, Belegnummer, Adressnummer };

// Defines the fields of the closing table (MD_Abschluss).
void abschlussFelder(kh::db::MemTable& t);

// Fills the closing table with one row per article of the day's purchase and
// sales lines (per article and lot with lot management), from one grouped
// statement: receipts and issues weighed by the lines' stock sign, the
// prices of the last entered receipt and issue line, the article's stock
// and its stock at the last closing (0 and no date for an article that is
// missing). Opens the table.
void abschlussAufbereiten(kh::db::Connection& conn, const TagesAuswahl& einkauf, const TagesAuswahl& verkauf,
                          bool mitPartie, Abschlusssortierung sort, kh::db::MemTable& t);

// Writes the day closing: the listed articles' stock at the last closing
// becomes their present stock, dated heute, in one transaction; the table's
// rows show what was written. Answers the number of articles written.
int tagesabschlussSchreiben(kh::db::Connection& conn, kh::db::MemTable& t, const QDate& heute);

// The database procedure: the sales lines of a day (IART 0 by document date,
// 1 by delivery date) whose lot has a purchase price take it as their own;
// the purchase value of the documents touched is computed again.
void SET_EKINVK(kh::db::ProcedureContext& ctx);
void registerStatisticsProcedures(kh::db::ProcedureRegistry& registry);

// --- the period -------------------------------------------------------------------

// A year and a month (0: the whole year) as the first and last day.
struct Periode
{
    int jahr = QDate::currentDate().year();
    int monat = QDate::currentDate().month();   // 0: the whole year
    QDate von() const { return QDate(jahr, monat == 0 ? 1 : monat, 1); }
    QDate bis() const { return monat == 0 ? QDate(jahr, 12, 31) : von().addMonths(1).addDays(-1); }
};

enum class Monatswerte { Einkauf, Verkauf, Zahlungen };

// The statement of a view of daily values within the period (bound :Von,
// :Bis), with calendar week, quarter and year of each day.
QString monatStatement(const kh::db::Dialect& d, Monatswerte welche, bool nachLieferdatum);
void monatAufbereiten(kh::db::Query& q, Monatswerte welche, bool nachLieferdatum, const Periode& p);

// Defines the fields of the revenue table (MD_MOSUMME).
void moSummeFelder(kh::db::MemTable& t);

// The rule before every post of a revenue row: gross profit and its
// percentage of the sales (two decimals); with no sales the percentage
// keeps its value.
struct MoSumme
{
    Currency nettoEK, nettoEK1, nettoVK, nettoVK1;
    Currency roherloes, roherloes1;
    double re = 0, re1 = 0;
};
void moSummeNachrechnen(MoSumme& s);

// Fills the revenue table: a row for every day of the period on which a
// purchase or sales delivery note, invoice or credit note was dated, and for
// every day the views carry values on (evaluation by delivery date), with
// the day's purchase and sales net amounts and net goods values; one
// statement. Opens the table.
void erloeseAufbereiten(kh::db::Connection& conn, bool nachLieferdatum, const Periode& p, kh::db::MemTable& t);

// The data module of both windows.
class TDMTGSTAT
{
public:
    explicit TDMTGSTAT(kh::db::Connection& conn);
    ~TDMTGSTAT();
    TDMTGSTAT(const TDMTGSTAT&) = delete;
    TDMTGSTAT& operator=(const TDMTGSTAT&) = delete;

    kh::db::Connection& connection() const { return m_conn; }

    // The period both windows set.
    quint16 FilterJahr = 0, FilterMonat = 0, FilterTag = 0;
    void setFilterDatum(const QDate& d);
    Periode periode() const { return {int(FilterJahr), int(FilterMonat)}; }

    kh::db::Query Qy_MonatEK, Qy_MonatVK, Qy_MonatZA;
    kh::db::MemTable MD_MOSUMME;
    kh::db::Query Qy_TagEK, Qy_TagVK, Qy_BelegEK, Qy_BelegVK, Qy_Kasse;
    kh::db::MemTable MD_Abschluss;
    kh::db::Query Qy_GesamtBeleg, Qy_GesamtKAsse, Qy_Kommision;
    kh::db::StoredProc SP_TSKOMM;

    // Closes every dataset of the module.
    void schliessen();

private:
    kh::db::Connection& m_conn;
};

extern TDMTGSTAT* DMTGSTAT;

} // namespace kh
