#pragma once
// The payment command of the sales entry: a payment row for the current
// document, the payment dialog, and on confirmation the row and the
// document's payment state booked together by the payments module. A payment
// above the open amount (compared without sign) marks the document fully
// paid; any other adds its amount and deduction.

#include "documents/rules/DocumentRulesContext.h"

#include "core/base/Currency.h"

#include <functional>

namespace kh::db { class DataSet; }

namespace kh {

class TDMOP;

// Answers 1 when booked, 2 when the dialog was cancelled (the row is
// dropped), 0 when the document refuses a payment (the reason was shown).
// dialog shows the payment dialog on the appended row (1: confirmed).
// A failed booking stores nothing and passes the error on.
int VKZahlung(TDMOP& op, kh::db::DataSet& zahlungen, kh::db::DataSet& kopf, kh::db::DataSet& kunde,
              const DocumentRulesContext& ctx, const std::function<int()>& dialog);

// The payment that ends a cash sale's entry: a payment row of betrag with the
// amount given beside it, booked with the document marked fully paid, in one
// transaction. A failed booking stores nothing, drops the row and passes the error on.
void VKBarZahlung(TDMOP& op, kh::db::DataSet& zahlungen, kh::db::DataSet& kopf, kh::db::DataSet& kunde,
                  Currency betrag, Currency gegeben, const DocumentRulesContext& ctx);

} // namespace kh
