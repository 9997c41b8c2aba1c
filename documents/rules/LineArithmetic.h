#pragma once
// Everything that belongs to one document line (a BELEGPOS row): whether it
// may be posted, its quantity and goods value, the calculated amounts the
// line grids show, its stock quantity, price and value, and the conversion of
// a unit price between the home currency and the document's currency.
//
// The arithmetic itself works on plain values (LineValues and friends) so
// that it is computed in one place; the routines with the system's names read
// the line and header datasets, call it and write the results back.
//
// Line values are computed exactly and rounded once to two decimals, halves
// away from zero; amounts kept "as currency" are rounded to four decimals,
// halves to even (Money.h). Nothing else is rounded.

#include "documents/rules/DocumentRulesContext.h"

#include "core/base/Currency.h"

#include <QString>

#include <optional>

namespace kh::db { class DataSet; }

namespace kh {

// --- currency conversion ---------------------------------------------------------

// The currency data of a document header (BE_WAEHRKZ, BE_WAEHRFAKT, BE_WAEHREURO).
struct DocumentCurrency
{
    int key = 1;          // 1: the home currency
    double factor = 1;
    bool euro = false;    // a euro currency with a fixed rate
};
DocumentCurrency documentCurrencyOf(kh::db::DataSet& header);

// The one convention of the system for converting amounts. homeFactor is the
// home currency's factor. The home currency and a factor of 0 or below leave
// the amount unchanged. Results are four decimals, halves to even.
//   document -> home: non-euro x factor; euro / factor x homeFactor (homeFactor 0: / factor)
//   home -> document: non-euro / factor; euro x factor / homeFactor (homeFactor 0: x factor)
Currency documentToHome(Currency amount, const DocumentCurrency& currency, double homeFactor);
Currency homeToDocument(Currency amount, const DocumentCurrency& currency, double homeFactor);

// --- plain line arithmetic -----------------------------------------------------------

using OptNumber = std::optional<double>;   // empty: the column is NULL
using OptMoney = std::optional<Currency>;

// The stored line values the calculated fields are computed from.
struct LineValues
{
    QString kennzeichen;      // BP_KENNZEICHEN: "V" sales, "E" purchase
    QString posart;           // BP_POSART: A, P, T, U
    int preisart = 0;         // BP_PREISART: 0 price per package, else per quantity unit
    OptMoney einzelpreis;     // BP_EINZELPREIS
    OptNumber kartAnzahl;     // BP_KART_ANZAHL
    OptNumber menge;          // BP_MENGE
    OptNumber stKg;           // BP_ST_KG
    OptNumber rabatt;         // BP_RABATT (percent)
    OptNumber verguetung;     // BP_VERGUETUNG (percent)
    OptNumber entsorgung;     // BP_ENTSORGUNG (percent)
    OptNumber provision;      // BP_PROVISION (percent)
    OptNumber stsatz;         // BP_STSATZ (percent)
    OptMoney pfandpreis;      // BP_PFANDPREIS
    OptMoney lpreis;          // BP_LPREIS
};

// Which calculated fields the line dataset has; only those are computed.
struct LineCalcFields
{
    bool gesamt = true, rabattDM = true, vergDM = true, entsorgungDM = true;
    bool provDM = true, pfandDM = true, mwst = true, brutto = true, gbpreis = true;
    bool provision = true;    // the dataset has the column BP_PROVISION
    static LineCalcFields all() { return {}; }
};

// What the header and the options decide for a line's deductions.
struct LineCalcRules
{
    bool verguetungCharged = true;    // BE_BUTTON character 1 is "0" (or unreadable)
    bool entsorgungCharged = true;    // BE_BUTTON character 2 is "0" (or unreadable)
    bool provisionDeducted = false;   // general option 13 (applies to purchase lines)
};
// The deductions BE_BUTTON charges: reimbursement when character 1 is "0",
// disposal when character 2 is "0"; an empty (or null) value charges both.
LineCalcRules lineCalcRules(const QString& beButton, bool generalOption13);
// The rules of the lines of a header: its BE_BUTTON (unreadable: both
// deductions charged) and general option 13.
LineCalcRules headerLineRules(kh::db::DataSet& header, const DocumentRulesContext& ctx);

// The calculated fields of a line; empty where NULL or not computed. The
// line total and the package price are amounts of two decimals; the
// deductions, the deposit amount, VAT and gross stay as computed, unrounded.
struct LineCalcValues
{
    OptMoney gesamt;
    OptNumber rabattDM, vergDM, entsorgungDM, provDM, pfandDM, mwst, brutto;
    OptMoney gbpreis;
};
LineCalcValues computeLineCalcValues(const LineValues& line, const LineCalcRules& rules,
                                     const LineCalcFields& fields = LineCalcFields::all());

// BelegPosRechnen on plain values (NULL reads as 0).
struct LineQuantityValue
{
    double menge = 0;
    Currency warenwert;
};
LineQuantityValue computeQuantityAndValue(double kartAnzahl, double stKg, double menge, int preisart,
                                          Currency einzelpreis, bool salesOption51);

// GB_SetzeLager on plain values; lpreis is the stock price already converted.
struct LineStockValues
{
    double lmenge = 0;
    Currency lpreis;
    Currency lwert;
    Currency kollipreis;
};
LineStockValues computeStockValues(double kartAnzahl, double stKg, double menge, int preisart,
                                   Currency lpreis, bool purchaseOption19);

// TestPosition on plain values.
bool linePostable(const QString& posart, bool hasArticle, double menge);

// --- the routines on the datasets -------------------------------------------------------

// Whether the current line may be posted.
bool TestPosition(kh::db::DataSet& line);
// Sets BP_MENGE (unless sales option 51) and BP_WARENWERT of the current line
// (edit or insert state). Errors come out as "GLOB-(40) " + message.
void BelegPosRechnen(kh::db::DataSet& line, const DocumentRulesContext& ctx);
// The calculated fields of the current line; the body of the line datasets'
// calculate-fields handler. The header must be on the line's document.
void UpdatePosCalcWerte(kh::db::DataSet& line, kh::db::DataSet& header, const DocumentRulesContext& ctx);

// Field kinds of AddCalcField.
namespace CalcFieldKind {
constexpr int Integer = 3;
constexpr int Word = 4;
constexpr int Float = 6;
constexpr int Currency = 7;
constexpr int Date = 9;
constexpr int Time = 10;
constexpr int DateTime = 11;
} // namespace CalcFieldKind

// The names of the calculated line fields.
const QStringList& lineCalcFieldNames();

// Adds one calculated field (kind as CalcFieldKind) to a closed dataset
// unless a field of that name exists. Date, time and date-time fields also
// get the display format. Another kind fails with DbError.
void AddCalcField(kh::db::DataSet& dataset, int fieldKind, const QString& name, const QString& displayLabel,
                  const QString& displayFormat);
// The calculated line fields as float fields labelled with their names, each only when missing.
void AddCalcFieldPos(kh::db::DataSet& dataset);
// Removes those of the calculated line fields that are declared (closed dataset).
void ClearCalcFieldPos(kh::db::DataSet& dataset);

// BP_LMENGE, BP_LPREIS, BP_LWERT, BP_KOLLIPREIS of the current line (edit or insert state).
void GB_SetzeLager(kh::db::DataSet& header, kh::db::DataSet& line, const DocumentRulesContext& ctx);
// The line's unit price in the home currency.
Currency GB_SetLagerpreis(kh::db::DataSet& header, kh::db::DataSet& line, const DocumentRulesContext& ctx);
// The line's unit price taken as a home-currency price, in the document's currency.
Currency SetEinzelPreis(kh::db::DataSet& header, kh::db::DataSet& line, const DocumentRulesContext& ctx);
// The line's unit price taken as a document-currency price, in the home currency.
Currency SetLagerPreis(kh::db::DataSet& header, kh::db::DataSet& line, const DocumentRulesContext& ctx);

} // namespace kh
