#pragma once
// Typing a purchase document line into the line grid, without the grid: the
// fifteen columns (which are shown, their titles and status texts), what
// leaving a column does to the line (choosing article, lot or deposit type,
// finding the purchase price, quantity and weight from colli, pieces per
// colli and weight) and which column the cursor goes to next, and finishing
// a line. The window feeds it the column the user leaves; tests drive it on
// plain datasets.
//
// The rules of posting (bookings, deposit line, price write-back) are the
// data module's; finishing a line only asks it to post.

#include "documents/rules/DocumentCodes.h"
#include "documents/rules/DocumentRulesContext.h"

#include <QString>

#include <functional>
#include <memory>

namespace kh::db { class DataSet; }

namespace kh {

class TDMPROCS;

// The grid columns in design order.
namespace EKSpalte {
constexpr int Posart = 0;
constexpr int Hauptartikel = 1;
constexpr int Bezeichnung = 2;
constexpr int Art = 3;
constexpr int ULand = 4;
constexpr int Kolli = 5;
constexpr int StKg = 6;
constexpr int Menge = 7;
constexpr int Masse = 8;
constexpr int Provision = 9;
constexpr int PfandNr = 10;
constexpr int Einzelpreis = 11;
constexpr int Rabatt = 12;
constexpr int EKPreis = 13;
constexpr int Gesamt = 14;
constexpr int Anzahl = 15;
} // namespace EKSpalte

struct EKGridSpalte
{
    QString field;
    QString title;
    bool shown = true;
};

// Column c (0..14) as the options make it: its field, title and whether it is shown.
EKGridSpalte ekGridSpalte(int column, const DocumentRulesContext& ctx);
// The status text shown when a column is entered (empty for none).
QString ekSpaltenStatus(int column);
// Whether the cursor passes over a shown column while a line is typed
// (the country of origin with purchase option 10).
bool ekSpalteUebersprungen(int column, const DocumentRulesContext& ctx);
// The column showing a field (any case); -1 when the grid has none.
int ekSpalteVonFeld(const QString& field, const DocumentRulesContext& ctx);

// The datasets the entry works on (the purchase data module's).
struct EKEingabeTabellen
{
    kh::db::DataSet* kopf = nullptr;          // the document header
    kh::db::DataSet* positionen = nullptr;    // its lines
    kh::db::DataSet* hauptartikel = nullptr;  // main articles, on the picked one after a pick
    kh::db::DataSet* steuer = nullptr;        // tax keys
    kh::db::DataSet* pfandart = nullptr;      // deposit types, on the picked one after a pick
    kh::db::DataSet* lieferant = nullptr;     // suppliers (searched by LI_NUMMER); may be null
    kh::db::DataSet* lagerartikel = nullptr;  // stock articles, on the picked one after a pick; may be null
};

// What the entry takes from the window and the program.
struct EKEingabeDienste
{
    // The article pick; true when confirmed (the main-article table, and the
    // stock-article table where it shows one, stand on the choice).
    std::function<bool()> sucheHauptArtikel;
    // The lot search for a supplier and main article; true with the chosen lot.
    std::function<bool(qint64 lieferant, const QString& artikel, qint64& partie)> suchePartie;
    // The deposit-type pick; true when confirmed (the deposit table stands on it).
    std::function<bool()> suchePfandkiste;
    // GET_EKPREIS for article and supplier; default: the stored-procedure module
    // on the lines' connection.
    std::function<void(const QString& artikel, qint64 adresse, Currency& preis, double& rabatt, double& entsorgung,
                       double& provision, double& verguetung)>
        ekPreis;
    // Posts the current line; default: Post of the lines dataset.
    std::function<void()> postLine;
};

// What leaving a column asks of the grid.
struct EKSpaltenSchritt
{
    // The field whose column takes the cursor next; empty: the grid moves as usual.
    QString naechstesFeld;
    // The line was finished and a new one appended (the cursor goes to column 0).
    bool neueZeile = false;
};

class PurchaseLineEntry
{
public:
    PurchaseLineEntry(EKEingabeTabellen tabellen, std::function<DocumentRulesContext()> context,
                      EKEingabeDienste dienste);
    ~PurchaseLineEntry();
    PurchaseLineEntry(const PurchaseLineEntry&) = delete;
    PurchaseLineEntry& operator=(const PurchaseLineEntry&) = delete;

    // Runs the logic of leaving column (only some columns have one);
    // withEnter: the column was left with Enter. Errors come tagged.
    EKSpaltenSchritt leaveColumn(int column, bool withEnter);

    // GET_EKPREIS into the current line (edit or insert state): price in
    // the document's currency, discount, commission, disposal and
    // reimbursement where the answer is not 0. Errors: "EK-(26) ".
    void Preisfindung();

    // Finishes the current line: a line in edit is posted; a line being
    // inserted is posted, the cursor goes to the last line and a new line is
    // appended. True when a new line was appended. Errors: "EK-(24) ".
    bool NeuePosition();

    // Column 0 takes input only while a line is being inserted; column 1
    // only on a new line of kind A, P or U.
    bool kindColumnEditable() const;
    bool articleColumnEditable() const;

private:
    EKSpaltenSchritt leaveKind();
    EKSpaltenSchritt newArticleLine();
    EKSpaltenSchritt newDepositLine();
    EKSpaltenSchritt newUnbookedLine();
    void setzeSteuersatz(qint64 schluessel);
    // The supplier of the header as the current row of the supplier table; false when none.
    bool lieferantDesKopfes();
    bool partienFuerTyp() const;
    QString typ() const;
    std::optional<Posart> kind() const;
    void inBearbeitung();

    EKEingabeTabellen m_t;
    std::function<DocumentRulesContext()> m_context;
    EKEingabeDienste m_d;
    // The stored-procedure module of the price finding when the program's is
    // on another connection (or none exists).
    std::unique_ptr<TDMPROCS> m_procs;
};

} // namespace kh
