/*
 * Takes payments for a sales document, either through a dialog or directly as cash. Both ways let
 * TDMOP start a new payment record and then book it, passing a callback that writes the paid state
 * into the document header. A payment that is abandoned before booking is cancelled, so no
 * half-entered record stays in edit.
 */
#include "documentflow/SalesPayment.h"

#include "documentflow/TDMOP.h"
#include "documents/SalesEntryRules.h"

#include "core/app/Prompts.h"
#include "core/db/DataSet.h"

namespace kh {

int VKZahlung(TDMOP& op, kh::db::DataSet& zahlungen, kh::db::DataSet& kopf, kh::db::DataSet& kunde,
              const DocumentRulesContext& ctx, const std::function<int()>& dialog)
{
    const QString nein = vkZahlungVerweigert(kopf);
    if (!nein.isEmpty()) {
        showInformation(nein);
        return 0;
    }
    op.NeueZahlung(zahlungen, kopf, kunde);
    // Without a dialog the result stays 2, which counts as cancelled; only 1 leads to booking.
    int ergebnis = 2;
    try {
        ergebnis = dialog ? dialog() : 2;
    } catch (...) {
        if (zahlungen.isEditing())
            zahlungen.Cancel();
        throw;
    }
    if (ergebnis != 1) {
        if (zahlungen.isEditing())
            zahlungen.Cancel();
        return 2;
    }
    // Decided before booking, from the open amount as it stands now, because the callback needs
    // the answer while ZahlungBuchen runs.
    const bool voll = vkVollBezahlt(zahlungen.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).asCurrency(),
                                    kopf.FieldByName(QStringLiteral("BE_OP")).asCurrency());
    op.ZahlungBuchen(zahlungen, kopf, [&](kh::db::DataSet& k) { setBelegOkWerte(k, zahlungen, voll, ctx); });
    return 1;
}

void VKBarZahlung(TDMOP& op, kh::db::DataSet& zahlungen, kh::db::DataSet& kopf, kh::db::DataSet& kunde,
                  Currency betrag, Currency gegeben, const DocumentRulesContext& ctx)
{
    if (!zahlungen.Active())
        zahlungen.Open();
    op.NeueZahlung(zahlungen, kopf, kunde);
    try {
        zahlungen.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).setAsCurrency(betrag);
        zahlungen.FieldByName(QStringLiteral("ZA_GEGEBEN")).setAsCurrency(gegeben);
        // Passes true without comparing betrag with BE_OP: a cash payment marks the document as
        // fully paid.
        op.ZahlungBuchen(zahlungen, kopf, [&](kh::db::DataSet& k) { setBelegOkWerte(k, zahlungen, true, ctx); });
    } catch (...) {
        if (zahlungen.isEditing())
            zahlungen.Cancel();
        throw;
    }
}

} // namespace kh
