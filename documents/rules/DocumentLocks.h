#pragma once
// Whether a document may still be changed, what every header gets just before
// it is stored, and the number range of the document kind being entered.

#include "documents/rules/DocumentRulesContext.h"

#include "core/base/Currency.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kh::db { class DataSet; }

namespace kh {

// True when the current document is locked against changes and deletion.
// Sales: handed over to accounting; paid while sales option 45 is set; printed
// invoice, delivery note or credit note while general option 36 is set;
// settled; cancelled. Other directions: handed over, paid, settled or cancelled.
bool GB_CheckBelegSperre(kh::db::DataSet& kopf, const DocumentRulesContext& ctx);

// True when the document is handed over, paid, settled or cancelled (it can no
// longer be moved to another address). Errors: "GB-(28) ".
bool GB_BELEGNotChange(kh::db::DataSet& kopf);

// The header's before-post rule: change stamp, open amount and its home-currency
// value, the paid flag, the due date. A foreign currency (key other than 1)
// without a positive factor is refused. Errors: "BEGL-(114) ".
void GB_BELEGBEFOREPOST(kh::db::DataSet& kopf, const DocumentRulesContext& ctx);

// What every stored header derives from its amounts, without the change
// stamp: the open amount and its home-currency value, the paid flag and the
// due date (the part of GB_BELEGBEFOREPOST after the stamp). Writers that
// keep their own stamps (takeover, collective invoices) call it before the
// header is stored. A foreign currency without a positive factor is refused.
void applyOpenItemRules(kh::db::DataSet& kopf, const DocumentRulesContext& ctx);
void checkDocumentCurrency(kh::db::DataSet& kopf);

// The open-amount step of the header rule, for an invoice, credit note or
// complaint: BE_OP is the gross less the paid and deducted sums (negated for
// credit notes and complaints), BE_OPHAUS its home-currency value, and while
// a sum is paid BE_ZAHLUNG tells whether no more than 0.00001 remains. Other
// types are left alone. Answers whether nothing remains for those three
// types, nullopt for the others.
std::optional<bool> updateOpenAmount(kh::db::DataSet& kopf, const DocumentRulesContext& ctx);
// BE_OP of an invoice, credit note or complaint (type art) from its amounts.
Currency openAmountOf(const QString& art, Currency brutto, Currency gezahlt, Currency skonto);

// The bounds of the range of the current direction and type. False (both
// outputs unchanged) when the program holds no range for that kind.
bool SetNummernkreis(const DocumentRulesContext& ctx, qint64& von, qint64& bis);

// Whether a typed number lies within von..bis; otherwise tells the user
// "Nummer ungültig !" with the range and answers false.
bool PruefeNummer(qint64 nummer, qint64 von, qint64 bis);

// A number typed for the current document kind: checked against the kind's
// range when one is held, accepted otherwise.
bool PruefeBelegNummer(const DocumentRulesContext& ctx, qint64 nummer);

} // namespace kh
