#pragma once
// Typing a sales document line into one of the two line grids, without the
// grid: the columns of the classic and the extended grid (shown, titles,
// prompts, the skip set), what leaving a column does to the line (kind and
// article, deposit type, quantities, prices) and where the cursor goes next,
// taking over a main article, the purchase price, price finding, the
// graduated price and finishing a line. The grids call it with the field of
// the column the user leaves; tests drive it on plain datasets.
//
// The rules of posting (numbering, bookings, the automatic deposit line) are
// the sales data module's; finishing a line only asks it to post.

#include "documents/rules/DocumentCodes.h"
#include "documents/rules/DocumentRulesContext.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace kh::db { class DataSet; }

namespace kh {

class TDMPROCS;
class TDMBelegVK;

// Which grid the lines are typed into (general option 33: the extended one).
enum class VKGrid { Klassisch, Erweitert };

struct VKGridSpalte
{
    QString field;
    QString title;
    bool shown = true;
};

// The grid's columns in design order, shown as the options make them; the
// extra columns (from vkErsteZusatzspalte to the last) only with zusatzspalten.
QVector<VKGridSpalte> vkGridSpalten(VKGrid grid, const DocumentRulesContext& ctx, bool zusatzspalten = false);
// The first of the extra columns "Zusatzspalten" shows: classic "PA" (14),
// extended "Gew./Kolli" (16).
int vkErsteZusatzspalte(VKGrid grid);
// The column showing a field (any case); -1 when the grid has none.
int vkSpalteVonFeld(VKGrid grid, const QString& field);
// The status text when a column is entered (classic: its prompt; extended:
// the title with " eingeben" and the key hints).
QString vkSpaltenStatus(VKGrid grid, const QString& field, const QString& title);
// The columns the cursor passes over while a line is typed (the extended
// grid's skip set; the classic grid shows them grey only).
QVector<int> vkSkipSet(VKGrid grid, const DocumentRulesContext& ctx);
// Classic grid: whether entering a shown column passes over it anyway.
bool vkKlassischUebersprungen(const QString& field, const DocumentRulesContext& ctx);

// The datasets the entry works on (the sales data module's).
struct VKEingabeTabellen
{
    kh::db::DataSet* kopf = nullptr;          // the document header
    kh::db::DataSet* positionen = nullptr;    // its lines
    kh::db::DataSet* kunde = nullptr;         // the header's customer (current row); may be null
    kh::db::DataSet* hauptartikel = nullptr;  // main articles (searched by HA_ARTIKELNUMMER)
    kh::db::DataSet* lagerartikel = nullptr;  // the chosen article's stock article; may be null
    kh::db::DataSet* partie = nullptr;        // the chosen lot (current row); may be null
    kh::db::DataSet* steuer = nullptr;        // tax keys
    kh::db::DataSet* pfandart = nullptr;      // deposit types (searched by PF_NUMMER)
    kh::db::DataSet* gruenerPunkt = nullptr;  // packaging-licence rates; may be null
};

// The tables of the sales data module.
VKEingabeTabellen vkEingabeTabellen(TDMBelegVK& dm);

// An article chosen in a look-up: its number and the lot chosen with it (0: none).
struct VKArtikelWahl
{
    QString artikel;
    qint64 partie = 0;
};

// What the entry takes from the window and the program. A look-up answers
// nothing (std::nullopt) when it was cancelled.
struct VKEingabeDienste
{
    std::function<std::optional<VKArtikelWahl>()> sucheHauptArtikel;   // main-article search
    std::function<std::optional<VKArtikelWahl>()> sucheLagerArtikel;   // stock-article search
    std::function<std::optional<VKArtikelWahl>()> sucheHaupt1Artikel;  // main articles by stock article
    // The customer's article list ("K", "A", customer).
    std::function<std::optional<QString>(qint64 kunde)> sucheAdressArtikel;
    std::function<std::optional<qint64>()> suchePfandkiste;            // deposit-type search
    std::function<std::optional<qint64>()> sucheLiefer;                // supplier search
    // GET_VKPREIS, GET_STPREIS and GET_PFANDPREIS; default: the stored-procedure
    // module on the lines' connection.
    struct VKPreis
    {
        Currency preis;
        double rabatt = 0, verguetung = 0, entsorgung = 0, provision = 0;
        QString artikel, ean;
    };
    std::function<VKPreis(const QString& artikel, qint64 adresse, qint64 preisliste, const QDate& datum)> vkPreis;
    std::function<Currency(qint64 adresse, const QString& artikel, double menge)> staffelPreis;
    std::function<Currency(const QString& artikel, qint64 adresse, const QDate& datum)> pfandPreis;
    // Posts the current line; default: Post of the lines dataset.
    std::function<void()> postLine;
};

// What leaving a column asks of the grid.
struct VKSpaltenSchritt
{
    // The field whose column takes the cursor next; empty: the grid moves as usual.
    QString naechstesFeld;
    // The line was finished and a new one appended (the cursor goes to the kind column).
    bool neueZeile = false;
    // The cursor stays in the column left.
    bool bleiben = false;
};

class SalesLineEntry
{
public:
    SalesLineEntry(VKGrid grid, VKEingabeTabellen tabellen, std::function<DocumentRulesContext()> context,
                   VKEingabeDienste dienste);
    ~SalesLineEntry();
    SalesLineEntry(const SalesLineEntry&) = delete;
    SalesLineEntry& operator=(const SalesLineEntry&) = delete;

    VKGrid grid() const { return m_grid; }
    const VKEingabeDienste& dienste() const { return m_d; }

    // Runs the logic of leaving the column showing field; withEnter: left with
    // Enter. Errors other than a silent abort come as "VK-(1111)" + message.
    VKSpaltenSchritt leaveColumn(const QString& field, bool withEnter);

    // F3 in the classic kind column: the next article look-up goes to the
    // customer's article list (once).
    void kundenArtikelBeimNaechstenMal() { m_adressArtikelEinmal = true; }
    void resetEinmalig() { m_adressArtikelEinmal = false; }

    // F2/F3/F4 in the article column of the extended grid: a chosen number
    // is written when it is a main article ("Hauptartikel nicht gefunden !"
    // otherwise). True when written (the cursor goes to the text column).
    bool artikelGewaehlt(const std::optional<VKArtikelWahl>& wahl);

    // Copies the main article standing in the main-article table into the
    // line, with tax key, packaging levy, lot and purchase price.
    void HauptArtikelzuweisen(qint64 partie);
    // The line's purchase price from the main article, lot or stock article. Errors "VK-(24) ".
    void EKPreisermitteln();
    // GET_VKPREIS into the line. Errors "VK-(26) ".
    void PreisFindung();
    // The graduated price for a quantity, or preis when graduated prices do
    // not apply. Errors "VK-(28) ".
    Currency SetStaffelPreis(double menge, Currency preis);
    // Posts the line; a line that was inserted is followed by a new one at the
    // end. True when a new line was appended.
    bool NeuePosition();

    // Column 0 (and in the extended grid column 1) take input only while a
    // line is inserted; the article column only on a new line of kind A, P, U.
    bool kindColumnEditable() const;
    bool articleColumnEditable() const;

private:
    VKSpaltenSchritt leaveKlassisch(const QString& field, bool withEnter);
    VKSpaltenSchritt leaveErweitert(const QString& field, bool withEnter);
    VKSpaltenSchritt klassischNeueZeile();
    void hauptArtikelKopieren(qint64 partie);
    VKSpaltenSchritt erweitertArtikel();
    VKSpaltenSchritt nachArtikel() const;
    bool pfandDaten(qint64 pfandNr);
    VKSpaltenSchritt gesamtVerlassen(bool withEnter, const QString& kolliFeld);
    bool hauptartikelDa(const QString& nummer);
    void inBearbeitung();
    bool partienMitPreis() const;
    std::optional<Posart> kind() const;
    QString typ() const;
    double kundenWert(const char* feld) const;
    bool spalteGezeigt(const QString& field) const;

    VKGrid m_grid;
    VKEingabeTabellen m_t;
    std::function<DocumentRulesContext()> m_context;
    VKEingabeDienste m_d;
    bool m_adressArtikelEinmal = false;
    // The article chosen by F2/F3/F4 in the extended grid's article column and its lot.
    VKArtikelWahl m_gewaehltePartie;
    // The price kind the line had when its article was taken (extended grid).
    int m_preisartBeimArtikel = 0;
    std::unique_ptr<TDMPROCS> m_procs;
};

} // namespace kh
