// The line side of the order module: numbering, the checks before a line is
// stored, the header totals, the deposit line and the walk over all lines.
// Order lines book nothing.
#include "documentflow/TDMAUFTRAG.h"
#include "documents/DocumentModuleRules.h"

#include "documents/rules/DocumentCodes.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/LineArithmetic.h"
#include "documents/LineWalk.h"
#include "documents/rules/MasterDataCopy.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/GlobalRounding.h"
#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"

namespace kh {

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

// Gives the error tag of this module: "30" becomes DAUF-(30).
QString tag(const char* n)
{
    return QStringLiteral("DAUF-(%1)").arg(QLatin1String(n));
}

} // namespace

// An order without lines yields 1, because MAX over no rows is null. Lines numbered 1, 2 and 5
// yield 6: gaps left by deleted lines are not filled again.
qint64 TDMAUFTRAG::nextPosNr()
{
    // The highest number + 1: a line inserted in the middle must not repeat
    // the number (and reference) of the line after it.
    kh::db::DataSet& be = Tb_Beleg;
    const QVariant max = m_conn.selectValue(
        QStringLiteral("SELECT MAX(BP_POSNR) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = 'F' "
                       "AND BP_BELEGNUMMER = ?"),
        {f(be, "BE_NUMMER").asInteger()});
    return max.isNull() ? 1 : max.toLongLong() + 1;
}

void TDMAUFTRAG::setupLines()
{
    Tb_BelegPos.setIndexFieldNames(QStringLiteral("BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER;BP_POSNR"));
    Tb_BelegPos.setMasterSource(&Tb_Beleg, QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                                QStringLiteral("BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER"));
    // The number is fetched before the new row exists and kept in m_nextPosNr, from where
    // OnNewRecord writes it into the line.
    Tb_BelegPos.BeforeInsert = [this](kh::db::DataSet&) { m_nextPosNr = int(nextPosNr()); };
    Tb_BelegPos.OnNewRecord = [this](kh::db::DataSet& bp) {
        const DocumentRulesContext c = ctx();
        const bool calc = bp.autoCalcFields();
        // Automatic calculation stays off while the defaults are filled in field by field. The
        // former setting is put back at the end, so a caller that had it off keeps it off.
        bp.setAutoCalcFields(false);
        f(bp, "BP_KENNZEICHEN").setValue(QStringLiteral("V"));
        f(bp, "BP_BELEGART").setValue(QStringLiteral("F"));
        f(bp, "BP_POSART").setValue(QStringLiteral("A"));
        f(bp, "BP_POSNR").setValue(m_nextPosNr);
        GB_INITBELEGPOS(bp, defaults());
        // Runs after the general defaults, so whatever it takes from the header wins over them.
        initLineFromHeader(bp, Tb_Beleg);
        f(bp, "BP_LAGER").setValue(c.vkOption(VkOpt::AuftragMitBestand));
        bp.setAutoCalcFields(calc);
    };
    // Refuses or completes the line and leaves behind what the after-post handler needs: the line
    // kind, the deposit source and the request for a deposit line. It is kept in a member so that
    // attachLineHandlers can take it off and put it back.
    m_lineBeforePost = [this](kh::db::DataSet& bp) {
        const DocumentRulesContext c = ctx();
        if (!TestPosition(bp)) {
            if (m_services.beep)
                m_services.beep();
            // The exception leaves before the post takes place, so a refused line is not stored.
            throw kh::db::Abort();
        }
        const std::optional<Posart> posart = posartOf(bp);
        if (posart != Posart::Text) {
            // Only a flag that is not set is filled from the customer; without a customer row it
            // becomes false.
            if (!f(bp, "BP_ADRART").asBoolean())
                f(bp, "BP_ADRART").setValue(Tb_KdVK.Active() && !Tb_KdVK.IsEmpty() && f(Tb_KdVK, "KD_ADRART").asBoolean());
            BelegPosRechnen(bp, c);
            // The net follows the quantity and value just computed.
            f(bp, "BP_NETTO").setAsCurrency(lineNetRounded(bp, Tb_Beleg, c));
            f(bp, "BP_KST").setValue(f(bp, "BP_POSNR").asInteger());
            GB_SetzeLager(Tb_Beleg, bp, c);
        } else {
            GB_INITBELEGPOSNULL(bp);
        }
        m_postedPosart = posart;
        // Remembered as plain values, because appending the deposit line moves the cursor off the
        // article line. While the deposit line itself is posted, the source must stay that of the
        // article.
        if (!m_inDepositLine) {
            m_depositSource.pfandNr = f(bp, "BP_PFANDNR").asInteger();
            m_depositSource.kolli = f(bp, "BP_KART_ANZAHL").asFloat();
        }
        const bool kundeOhnePfand = Tb_KdVK.Active() && !Tb_KdVK.IsEmpty() && f(Tb_KdVK, "KD_PFAND").asBoolean();
        // Only a newly inserted article line asks for a deposit line; posting a later edit of the
        // same line must not append a second one. A customer with KD_PFAND set gets none, nor does
        // a line whose BP_PFANDNR is 0.
        m_pfandRequest = bp.State() == kh::db::DataSetState::Insert && !m_inDepositLine && !kundeOhnePfand
                         && c.vkOption(VkOpt::AutomatischePfandzeile) && posart == Posart::Article
                         && f(bp, "BP_PFANDNR").asInteger() != 0;
    };
    m_lineAfterPost = [this](kh::db::DataSet& bp) {
        withTag(tag("30"), [&] {
            // Taken before the early return below, so text lines and deposit lines are remembered
            // too. When a deposit line follows, its own post overwrites the value.
            if (kh::db::Field* lfd = bp.FindField(QStringLiteral("BP_LFDNUMMER")))
                m_postedLfd = lfd->value();
            if (m_postedPosart == Posart::Text || m_inDepositLine)
                return;
            // NeuePfandkiste posts through this same handler. The inner call returns early because
            // of m_inDepositLine, so the totals are rebuilt once, after both lines are stored.
            if (m_pfandRequest) {
                m_pfandRequest = false;
                NeuePfandkiste();
            }
            UpdateBelegWerte(0, Tb_Beleg, Tb_BelegPos);
        });
    };
    // An attached BeforePost serves as the switch here: while the line handlers are detached, a
    // deletion leaves the header totals alone.
    Tb_BelegPos.AfterDelete = [this](kh::db::DataSet&) {
        if (Tb_BelegPos.BeforePost)
            UpdateBelegWerte(0, Tb_Beleg, Tb_BelegPos);
    };
    Tb_BelegPos.OnCalcFields = [this](kh::db::DataSet& bp) {
        if (Tb_Beleg.Active() && !Tb_Beleg.IsEmpty())
            UpdatePosCalcWerte(bp, Tb_Beleg, ctx());
    };
    // Must follow the two assignments above, since it installs what the members hold at this
    // moment; called earlier it would install empty handlers.
    attachLineHandlers(true);
}

void TDMAUFTRAG::attachLineHandlers(bool on)
{
    Tb_BelegPos.BeforePost = on ? m_lineBeforePost : nullptr;
    Tb_BelegPos.AfterPost = on ? m_lineAfterPost : nullptr;
}

// Appends the deposit line for the article line just posted. No line is made when the deposit
// table is closed, the number is not found or PF_PFANDOK is not set. An article line with
// BP_PFANDNR 7 and BP_KART_ANZAHL 3 gives a line of kind "P" for deposit 7 with quantity 3 at
// PF_PREIS.
void TDMAUFTRAG::NeuePfandkiste()
{
    withTag(tag("22"), [&] {
        const DepositSource src = m_depositSource;
        if (!Tb_Pfandart.Active() || !Tb_Pfandart.Locate(QStringLiteral("PF_NUMMER"), src.pfandNr))
            return;
        kh::db::DataSet& pf = Tb_Pfandart;
        if (!f(pf, "PF_PFANDOK").asBoolean())
            return;
        kh::db::DataSet& bp = Tb_BelegPos;
        // Has to be set before the append and reset on both ways out. If it stayed set after a
        // failed post, later article lines would get neither a deposit line nor new header totals.
        m_inDepositLine = true;
        try {
            bp.Append();
            f(bp, "BP_POSART").setValue(QStringLiteral("P"));
            f(bp, "BP_HAUPTARTIKEL").setValue(QString::number(src.pfandNr));
            f(bp, "BP_PFANDNR").setValue(src.pfandNr);
            f(bp, "BP_BEZEICHNUNG").setValue(f(pf, "PF_BEZEICHNUNG").value());
            f(bp, "BP_SS").setValue(f(pf, "PF_SS_VK").value());
            const bool kunde = Tb_KdVK.Active() && !Tb_KdVK.IsEmpty();
            // The customer's own key replaces that of the deposit only if it is above 0: with
            // PF_SS_VK 1, a KD_SSPFAND of 2 gives 2, while 0 keeps 1. The rate is looked up
            // afterwards, when the key is final.
            if (optionChar(ctx().vkOptionen, 18) == u'0' && kunde && f(Tb_KdVK, "KD_SSPFAND").asInteger() > 0)
                f(bp, "BP_SS").setValue(f(Tb_KdVK, "KD_SSPFAND").asInteger());
            f(bp, "BP_STSATZ").setValue(GB_SetSteuersatz(Tb_Steuer, f(bp, "BP_SS").asInteger()));
            f(bp, "BP_KART_ANZAHL").setValue(src.kolli);
            f(bp, "BP_MENGE").setValue(src.kolli);
            for (const char* n : {"BP_RABATT", "BP_ENTSORGUNG", "BP_VERGUETUNG", "BP_PROVISION", "BP_PFANDPREIS"})
                f(bp, n).setValue(0.0);
            f(bp, "BP_EINZELPREIS").setAsCurrency(f(pf, "PF_PREIS").asCurrency());
            f(bp, "BP_ADRART").setValue(f(pf, "PF_ADRART").value());
            bp.Post();
        } catch (...) {
            m_inDepositLine = false;
            throw;
        }
        m_inDepositLine = false;
    });
}

void TDMAUFTRAG::SteuerschluesselGeaendert()
{
    withTag(tag("46"), [&] {
        if (Tb_Steuer.Active() && Tb_BelegPos.isEditing())
            f(Tb_BelegPos, "BP_STSATZ").setValue(GB_SetSteuersatz(Tb_Steuer, f(Tb_BelegPos, "BP_SS").asInteger()));
    });
}

// The remembered line is cleared first, so that the return to the posted line cannot use a value
// from an earlier post.
void TDMAUFTRAG::PostLine()
{
    m_postedLfd.clear();
    oneAction([&] { Tb_BelegPos.Post(); });
    backOntoPostedLine(Tb_BelegPos, m_postedLfd);
}

// The totals follow in the same transaction, through the AfterDelete handler.
void TDMAUFTRAG::DeleteLine()
{
    oneAction([&] { Tb_BelegPos.Delete(); });
}

void TDMAUFTRAG::AuftragPosUpdate(HeaderChange change)
{
    // An order's lines carry no supplier's number, stock price or stock flag.
    if (change == HeaderChange::SupplierNumber || change == HeaderChange::StockPrice
        || change == HeaderChange::StockFlag)
        return;
    withTag(tag("38"), [&] {
        oneAction([&] {
            kh::db::DataSet& bp = Tb_BelegPos;
            kh::db::DataSet& be = Tb_Beleg;
            const DocumentRulesContext c = ctx();
            // With the handlers attached, each stored line would rebuild the header totals; here
            // they are rebuilt once, after the walk.
            kh::db::HandlersDetached detached(bp, {&kh::db::DataSet::BeforePost, &kh::db::DataSet::AfterPost});
            walkLines(bp, be, change, c, [&](kh::db::DataSet& line) {
                if (change != HeaderChange::Currency)
                    return;
                // The price is converted before the line is computed, and the net comes last
                // because it rests on both. A text line has its price converted but is not
                // computed.
                f(line, "BP_EINZELPREIS").setAsCurrency(PreisUmrechnen(be, line));
                if (posartOf(line) != Posart::Text) {
                    BelegPosRechnen(line, c);
                    f(line, "BP_NETTO").setAsCurrency(lineNetRounded(line, be, c));
                }
            });
            if (walkRebuildsTotals(change))
                UpdateBelegWerte(1, be, bp);
        });
    });
}

} // namespace kh
