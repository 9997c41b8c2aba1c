#pragma once
// The AMS export files without windows: the harvest file Ernte.txt (344
// characters a record) and the sales file Verkauf.txt (232 characters), the
// producer-number rules, the sales amounts and the run totals. Each build
// copies the rows of its view field by field into its memory table and
// writes that table with a fixed-width text table. A failed build leaves the
// file of the previous run as it was.

#include "core/base/Currency.h"
#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "exchange/common/TTextTable.h"

#include <QDate>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace kh::khams {

struct AmsFeld
{
    const char* name;
    int width;
};
// The record layouts in file order.
const std::vector<AmsFeld>& ernteFelder();
const std::vector<AmsFeld>& verkaufFelder();

// The switch list [ERZEUGER] of ERZSWITCH.INI: old number -> new number.
// A missing or unreadable file gives an empty list.
class ErzeugerSwitch
{
public:
    static ErzeugerSwitch load(const QString& path);
    void set(const QString& alt, const QString& neu) { m_map.insert(alt, neu); }
    QString neueNummer(const QString& alt) const { return m_map.value(alt); }

private:
    QMap<QString, QString> m_map;
};

// Producer number of the harvest file (4 characters) and of the sales file
// (5 characters, the fixed table's and the cut numbers with a leading blank).
// sw null: the switch list is not in use.
QString anbauerNummer(const QString& nummer, const ErzeugerSwitch* sw);
QString erzeugerNummer(const QString& nummer, const ErzeugerSwitch* sw);

// Characters a to b (counted from 1) of a text; fewer when it is shorter.
QString zeichen(const QString& text, int a, int b);
QString artikelNummer(const QString& hauptartikel);
QString variantenCode(const QString& hauptartikel);   // "0" when there is none
QString pfandCode(const QString& pfandNr);

// Numbers in general format: no trailing zeros, no thousands, decimal comma
// ("12,5", "3", "-0,25").
QString allgemein(double value);
QString allgemein(Currency value);
// Exactly four decimals with the decimal comma ("94,0000").
QString vierStellen(Currency value);

struct VerkaufBetraege
{
    Currency entsorgung;      // E = W x BP_EntSorgung / 100
    Currency rueckverguetung; // R + V
    Currency auszahlung;      // W - E - (R + V)
};
// Each part rounded to four decimals, halves to the even digit.
VerkaufBetraege verkaufBetraege(Currency lagerWert, double entsorgung, double verguetung, double rabatt);

// The summary lines of the run log.
QString ernteZeile(int saetze, double kolli);
QString verkaufZeile(int saetze, double kolli, Currency wert);

class TDMAMS
{
public:
    explicit TDMAMS(kh::db::Connection& conn);

    kh::db::Query Qy_Ernte;
    kh::db::Query Qy_Verkauf;
    kh::db::MemTable MD_Ernte;
    kh::db::MemTable MD_Verkauf;
    TTextTable tbl_Ernte_ASC;
    TTextTable tbl_VK_ASC;

    // Run parameters, set before a run.
    QString Ausgabeverzeichnis;   // with a trailing separator
    int ErnteArt = 0;             // 0 contract products, 1 others
    QDate ErnteVon, ErnteBis;
    QString ErzeugerListe;        // supplier numbers joined by ","
    int VerkaufArt = 0;           // 0 without contract products, 1 with
    QDate VerkaufVon, VerkaufBis;
    bool SwitchListe = false;
    QString SwitchDatei;          // ERZSWITCH.INI of the tenant's data directory

    // Totals of the last builds.
    int ErnteSaetze = 0;
    double ErnteKolli = 0;
    int VerkaufSaetze = 0;
    double VerkaufKolli = 0;
    Currency VerkaufWert;

    // The wait label: a text to show, or hidden (visible false).
    std::function<void(const QString& text, bool visible)> Warten;

    // Statement and bound values of the two selections (also for the
    // query display); a producer number that is no whole number throws.
    void ErnteAbfrageSetzen();
    void VerkaufAbfrageSetzen();

    void ErnteErzeugen();
    void VerkaufErzeugen();

private:
    void warten(const QString& text, bool visible = true)
    {
        if (Warten)
            Warten(text, visible);
    }
    std::optional<ErzeugerSwitch> switchListe() const;
};

} // namespace kh::khams
