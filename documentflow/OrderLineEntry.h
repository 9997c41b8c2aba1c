#pragma once
// The rules of the order line grid, without widgets: what leaving a column
// does to the line's quantities, where the cursor goes next, the hint of a
// column, the article and deposit choice filling a new line, and the sales
// price found by the database. The order form only forwards its grid events.
//
// Quantities are multiplied and divided as the decimals the user sees (12.5 ×
// 3 is 37.5, 1.115 × 3 is 3.345 before rounding), never as binary products,
// and then rounded as each column says: two decimals halves away from zero,
// the colli count to four and pieces/kg to five decimals halves to even, a
// colli count to a whole number halves away from zero.

#include "documents/rules/DocumentRulesContext.h"

#include <QString>

namespace kh::db { class DataSet; }

namespace kh {

class TDMAUFTRAG;
class TDMPROCS;

// Column indices of the order line grid.
namespace OrderColumn {
constexpr int Kz = 0, Artikel = 1, Bezeichnung = 2, Art = 3, Erzeuger = 4, Kolli = 5, StKg = 6, Menge = 7,
              Gewicht = 8, Preis = 9, Rabatt = 10, PfandNr = 11, Warenwert = 12;
constexpr int Count = 13;
} // namespace OrderColumn

// The quantity columns of a line.
struct OrderLineQuantities
{
    double kolli = 0;    // BP_KART_ANZAHL
    double stKg = 0;     // BP_ST_KG
    double menge = 0;    // BP_MENGE
    double masse = 0;    // BP_MASSE
    double gewicht = 0;  // BP_GEWICHT
    int preisart = 0;    // BP_PREISART
};

// Decimal arithmetic of the columns (see above).
double decimalProductRounded2(double a, double b);     // a × b, two decimals, halves away from zero
double decimalQuotientRoundedEven(double a, double b, int decimals);
double wholeColli(double kolli);                       // halves away from zero

// The column exits on plain values; each returns whether it changed anything.
bool kolliVerlassen(OrderLineQuantities& q);                          // column 5
bool stKgVerlassen(OrderLineQuantities& q);                           // column 6
bool mengeVerlassen(OrderLineQuantities& q);                          // column 7
bool gewichtVerlassen(OrderLineQuantities& q, bool salesOption25);    // column 8

// The input hint of a column ("" for the value and kind columns).
QString orderColumnHint(int column);

// The grid rules on the order module's datasets.
class OrderLineEntry
{
public:
    OrderLineEntry(TDMAUFTRAG& module, const DocumentRulesContext& context, TDMPROCS* procs = nullptr);

    void setContext(const DocumentRulesContext& context) { m_ctx = context; }

    // Which columns the grid shows (set when the form is activated).
    bool columnVisible(int column) const;
    int bezeichnungWidth() const;
    // Entering a column: the column to stand in (hidden and skipped columns
    // are passed in the direction of travel).
    int columnToEnter(int column, bool backwards) const;

    // Leaving column `column` of the current line: the column to go to next,
    // or -1 to stay (refused exit or no move of its own). For the line kinds
    // "A" and "P" on a new line the caller has made the choice first
    // (chosen: a row is current in the module's main-article or deposit-type
    // table); refused when nothing was chosen.
    struct Exit
    {
        bool refused = false;
        int next = -1;
        bool finishLine = false;   // NeuePosition: post and go on to a new line
        QString message;           // "Position fehlerhaft !"
    };
    Exit columnExit(int column, bool chosen = true);

    // The article chosen in the main-article table into the current line.
    void HauptArtikelzuweisen(kh::db::DataSet& hauptartikel);
    // The deposit type chosen into the current line.
    void Pfandzuweisen(kh::db::DataSet& pfandart);
    // The sales price of the current line (GET_VKPREIS).
    void PreisFindung();

private:
    int afterKolli() const;
    TDMAUFTRAG& m_module;
    DocumentRulesContext m_ctx;
    TDMPROCS* m_procs;
};

} // namespace kh
