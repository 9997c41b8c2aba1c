#pragma once
// The totals a document header carries of its lines: net per VAT slot, the
// slot rates, net and gross, goods values, packages, deposit value and
// deposit VAT, value of kind-K articles and purchase value; the header's
// calculated VAT, margin and home-currency gross; the article-line count.
//
// A document has five net slots: slot 0 for lines without VAT and slots 1 to
// 4 for up to four distinct rates, in the order the rates first occur in the
// lines. VAT is computed per slot on the slot's net and rounded once there.

#include "documents/rules/DocumentRulesContext.h"
#include "documents/rules/LineArithmetic.h"

#include "core/base/Currency.h"

#include <QString>

#include <array>

namespace kh::db { class DataSet; }

namespace kh {

// The message for a document that would need a fifth VAT rate.
QString fifthVatRateMessage();

// The stored values of one line that the totals read.
struct TotalsLine
{
    QChar posart;           // first character of BP_POSART (upper case)
    QChar art;              // first character of BP_ART ("K": a cost article)
    double kartAnzahl = 0;  // BP_KART_ANZAHL
    double menge = 0;       // BP_MENGE
    int preisart = 0;       // BP_PREISART
    double stsatz = 0;      // BP_STSATZ
    Currency warenwert;     // BP_WARENWERT
    Currency netto;         // BP_NETTO
    Currency ekpreis;       // BP_EKPREIS
    OptNumber mwst;         // calculated BP_MWST (deposit lines)
};

// Sums the lines of one document.
class DocumentTotals
{
public:
    // Adds a line; a fifth distinct non-zero rate throws a TaggedError with
    // fifthVatRateMessage() and leaves the sums as they were.
    void add(const TotalsLine& line);

    std::array<Currency, 5> slotNetto{};
    std::array<double, 5> slotSatz{};   // slot 0 stays 0
    int articleLines = 0;
    double kolli = 0;
    Currency warenwert;
    Currency nettowarenwert;
    Currency ekwert;
    Currency nkwert;
    Currency pfandwert;
    Currency pfandsteuer;

    Currency netto() const;
    // VAT of slot 1..4: the slot's net times its rate, rounded to two decimals.
    Currency steuer(int slot) const;
    Currency brutto() const;
};

// VAT of a slot: vatOf (Money.h) of its net at its rate.
Currency slotVat(Currency netto, double satz);

// Rebuilds the stored totals of the header from all lines of the document
// (lines shows exactly that document's lines). force 1 writes and posts the
// header always; force 0 only when a total it writes differs from the stored
// one. A fifth VAT rate throws before the header is touched; the lines keep
// their position in any case.
void UpdateBelegWerte(int force, kh::db::DataSet& header, kh::db::DataSet& lines);

// The header's calculated fields: BE_STEUER1..4, BE_STGESAMT, BE_ERLOES,
// BE_ERLPROZ, BE_BRUTTO_EUR (each when the dataset has it).
void UpdateCalcWerte(kh::db::DataSet& header, const DocumentRulesContext& ctx);

// Number of article lines (kind A) of the lines dataset; also kept as the
// program's article-line count.
int GetAnzahlInBeleg(kh::db::DataSet& lines, int& count);
// The article-line count of the document last counted.
int articleLineCount();

// Refuses, before a line is posted, a line whose VAT rate would be the
// document's fifth: lines is in edit or insert state with that line.
// Throws a TaggedError with fifthVatRateMessage().
void checkVatRateSlots(kh::db::DataSet& lines);

} // namespace kh
