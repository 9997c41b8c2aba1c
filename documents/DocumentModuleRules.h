#pragma once
// The steps the document modules (sales, purchase, orders, collective
// invoices) take alike: drawing a document number, the headers of one kind
// and what a new one takes, the header date rule and the check before a
// header is stored, a header deletion with its lines and protocol row, the
// values a new line takes from its header, a currency change, the line net,
// the disposal charge dropped on exchange containers, the automatic deposit line, the probes of a header
// lock and of an exclusive open, and one user action as one transaction.

#include "documents/rules/DocumentRulesContext.h"

#include "core/base/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <initializer_list>

namespace kh::db { class Connection; class DataSet; class MemTable; class Table; }

namespace kh {

struct DocumentCurrency;
struct LineCalcRules;
struct RecordDefaultsContext;

class TDMPROCS;

// The values of every stored (not calculated) field, in field order.
QVariantList recordSnapshot(kh::db::DataSet& ds);

// Whether a typed line kind is one of A, P, T, U (a single character, any case).
bool isLineKind(const QVariant& value);

// Draws the next number of (typ, art) with GET_NUMMER; false when none came.
bool drawNumberWithProcedure(kh::db::Connection& conn, const QString& typ, const QString& art, qint64& nummer);
// A module given no way of drawing numbers draws them with GET_NUMMER on conn.
void drawNumbersWithProcedureUnlessSet(std::function<bool(const QString&, const QString&, qint64&)>& draw,
                                       kh::db::Connection& conn);

// The header table shows the headers of one direction and type only: in key
// order, ranged to the direction and type kind() gives whenever it opens,
// the range dropped when it closes.
void keepHeadersOfKind(kh::db::Table& kopf, std::function<DocumentRulesContext()> kind);

// What every new header takes, its calculated fields not computed meanwhile:
// the number, the direction and type of ctx, the record defaults, then what
// the module adds (moduleValues), then the user of ctx as the one who entered
// and last changed it.
void initNewHeader(kh::db::DataSet& kopf, qint64 nummer, const DocumentRulesContext& ctx,
                   const RecordDefaultsContext& defaults, const std::function<void()>& moduleValues);

// BP_GESAMT of the line recomputed from its buffer (it is a calculated
// field) under the rules of its header, rounded to two decimals: the
// line's BP_NETTO.
kh::Currency lineNetRounded(kh::db::DataSet& line, kh::db::DataSet& header, const DocumentRulesContext& ctx);
kh::Currency lineNetRounded(kh::db::DataSet& line, const LineCalcRules& rules);

// The header's date rule: a date before the closing date abgBis (null: none)
// is refused with "Datum nicht im gültigen Geschäftsjahr"; an empty date passes.
void checkHeaderDate(const QVariant& value, const QDate& abgBis);

// The header's before-post rule: no address or no number → "Beleg nicht
// korrekt !" and the post is cancelled; a new header gets the currency data of
// its currency (when the currency table is open); then GB_BELEGBEFOREPOST.
void checkHeaderBeforePost(kh::db::DataSet& kopf, kh::db::DataSet* waehrung, const DocumentRulesContext& ctx);

// The header's before-delete rule: a header handed over to accounting is
// refused ("Beleg bereits übergeben !"); otherwise every line is deleted
// (through the lines' own delete rules) and, when the header has a number,
// SET_PROTOKOLL records "ERASE" with protocolText (its errors tagged protocolTag).
void deleteHeaderWithLines(kh::db::DataSet& kopf, kh::db::DataSet& lines, TDMPROCS& procs,
                           const DocumentRulesContext& ctx, const QString& protocolText,
                           const QString& protocolTag = QString());

// What a new line takes from its header: delivery date, discount, disposal,
// compensation, date, address, the supplier's document number, tax kind.
void initLineFromHeader(kh::db::DataSet& line, kh::db::DataSet& kopf);

// What a line takes from its header again before every post: date, address,
// tax kind; a new line also the supplier's document number.
void refreshLineFromHeader(kh::db::DataSet& line, kh::db::DataSet& kopf);

// A currency change of the header: walk converts every line, with the
// lines' display suspended meanwhile. A factor 0 would turn every price into
// 0, so the change is refused before any line changes (refusalTag +
// "Währungsfaktor 0") when the new currency is no home currency and has no
// factor, or the old one (altHeim: the home currency) had none.
void changeLinesCurrency(kh::db::DataSet& lines, const DocumentCurrency& neu, bool altHeim, double altFaktor,
                         const QString& refusalTag, const std::function<void()>& walk);

// True for an article line (no cost article) whose deposit type, found in the
// deposit-type table (which is moved to it), is an exchange container.
bool keineEntsorgungAufPfand(kh::db::DataSet& line, kh::db::Table& pfandart);

// What the automatic deposit line of an article line carries besides the
// deposit type's own data.
struct AutoDepositLine
{
    qint64 pfandNr = 0;          // the article line's deposit type
    double kolli = 0;            // its colli: the deposit line's colli and quantity
    QString art;                 // its article kind
    qint64 steuerSchluessel = 0; // the deposit line's tax key
    kh::Currency preis;          // the deposit line's unit price
};
// Fills the line just appended as a stock-effective deposit line ("P") of the
// deposit type on which pfandart stands: number, name, exchange flag, account
// flag and EAN of the type, the tax key with its rate from steuer, no
// discount, disposal, compensation, commission or deposit price.
void fillAutomaticDepositLine(kh::db::DataSet& line, kh::db::DataSet& pfandart, kh::db::DataSet& steuer,
                              const AutoDepositLine& values);
// Appends and posts the automatic deposit line of deposit type pfandNr when
// pfandart finds the type and it is kept as deposit (PF_PFANDOK); nothing
// otherwise. values, called on the line just appended with pfandart standing
// on the type, gives what the line carries (and may set fields of the
// module's own); inDepositLine is set while the line is written.
void appendAutomaticDepositLine(kh::db::DataSet& lines, kh::db::Table& pfandart, kh::db::DataSet& steuer,
                                qint64 pfandNr, bool& inDepositLine, const std::function<AutoDepositLine()>& values);

// Whether the header can be put into edit here (no one else holds it), tried
// without the header's edit rules; a header in edit here counts as free.
bool headerLockFree(kh::db::Table& kopf);

// The edit-error rule of a header: a lock held by another user is told as
// "Beleg wird von einem anderen User gesperrt" and the edit is cancelled.
void refuseHeaderLockedElsewhere(kh::db::DataSet& kopf);

// Runs the action in one transaction unless one is open already. On failure
// everything is rolled back, the datasets are re-read (rereadAfterRollback)
// and the error goes on.
void runAsOneAction(kh::db::Connection& conn, const std::function<void()>& action,
                    const std::function<void()>& rereadAfterRollback);

// After a rolled-back action: re-reads the given plain datasets, then the
// header (which re-reads its lines) or only the lines while the header is in
// edit; nothing of header and lines while a line is still in edit (it keeps
// what the user typed). A re-read that fails itself is dropped: the action's
// error is what the caller must see.
void rereadAfterRollback(std::initializer_list<kh::db::DataSet*> plain, kh::db::DataSet& kopf,
                         kh::db::DataSet& lines);

// The deposit lines of a document for its print: the memory table is emptied
// (its fields taken anew from the stored fields of lines), lines is walked
// from its first row as it stands (a switched-on filter hides what it hides)
// with its display suspended, and every line of kind "P" gives one row with
// the given columns; the rows end sorted by BP_HAUPTARTIKEL, ignoring case.
// One row per deposit line, never summed by deposit type.
void copyDepositLinesToMemTable(kh::db::DataSet& lines, kh::db::MemTable& mem, const QStringList& columns);

// After a line post: back onto the line posted (its BP_LFDNUMMER) when the
// lines were read anew meanwhile; nothing to do while the cursor stands on it.
void backOntoPostedLine(kh::db::DataSet& lines, const QVariant& lfdNummer);

} // namespace kh
