// The line side of the sales document module: line events, the bookings of a
// line through the delta rule, the automatic deposit line, the walks over
// all lines and the deposit list for printing.
#include "documents/TDMBelegVK.h"

#include "documents/DepositSummary.h"
#include "documents/rules/DocumentCodes.h"
#include "documents/DocumentModuleRules.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/LineArithmetic.h"
#include "documents/LineWalk.h"
#include "documents/rules/MasterDataCopy.h"
#include "documents/TDMPROCS.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"

#include <QScopeGuard>

#include <utility>

namespace kh {

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1StringView(name));
}

QString tag(const char* n)
{
    return QStringLiteral("DMVK-(%1) ").arg(QLatin1String(n));
}

} // namespace

// A line post runs through three stages. BeforeEdit keeps the stored values, BeforePost works out
// the amounts and notes what is to be booked, and AfterPost books, adds the deposit line and
// renews the header totals. The stages pass their results on through members, because a nested
// deposit post moves the cursor.
void TDMBelegVK::setupLines()
{
    Tb_BelegPosVK.setIndexName(QStringLiteral("IND_BP_BELEGNUMMER"));
    Tb_BelegPosVK.setMasterSource(&TB_BelegVK, QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                                  QStringLiteral("BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER"));
    Tb_BelegPosVK.BeforeInsert = [this](kh::db::DataSet& bp) {
        m_lineMode = LineMode::Insert;
        m_nextPosNr = bp.IsEmpty() ? 1 : int(f(bp, "BP_POSNR").asInteger()) + 1;
    };
    Tb_BelegPosVK.OnNewRecord = [this](kh::db::DataSet& bp) {
        const DocumentRulesContext c = ctx();
        const bool calc = bp.autoCalcFields();
        bp.setAutoCalcFields(false);
        f(bp, "BP_KENNZEICHEN").setValue(QString(c.richtung));
        // The header's own type goes before the type being entered, so the line matches the key it
        // is linked by. The context serves only when the header is closed or has no type.
        f(bp, "BP_BELEGART").setValue(headerType().isEmpty() ? QString(c.belegArt) : headerType());
        f(bp, "BP_POSART").setValue(toStored(Posart::Article));
        f(bp, "BP_POSNR").setValue(m_nextPosNr);
        RecordDefaultsContext d = m_services.defaults ? m_services.defaults() : RecordDefaultsContext{};
        GB_INITBELEGPOS(bp, d);
        // This follows the general defaults, so where both write the same column the header's
        // value stands.
        initLineFromHeader(bp, TB_BelegVK);
        bp.setAutoCalcFields(calc);
    };
    m_lineBeforeEdit = [this](kh::db::DataSet&) {
        // Mode and old values must be kept now: once the row is posted, its former quantity and
        // article can no longer be read from it, and bookCurrentLine needs them for the
        // difference.
        m_lineMode = LineMode::Edit;
        BelegPosSpeichern();
    };
    m_lineBeforePost = [this](kh::db::DataSet& bp) {
        const DocumentRulesContext c = ctx();
        // A refused line ends here, before the header is taken and before a column is worked out,
        // so the row keeps what the user typed.
        if (!TestPosition(bp)) {
            if (m_services.beep)
                m_services.beep();
            throw kh::db::Abort();
        }
        const std::optional<Posart> posart = posartOf(bp);
        // A new line's post ends with the header totals: the header is taken
        // for them here, in the post's transaction and before anything is
        // written, so that a header held by another user fails the post
        // before its deposit line exists, and the line is worked out from
        // the header as stored now.
        m_headerForTotals.takeIfRequested(TB_BelegVK, posart != Posart::Text);
        if (posart != Posart::Text) {
            // Value, net, header columns and stock values are worked out from
            // the line's own columns: its calculated fields follow once.
            kh::db::withCalculationsHeld(bp, [&] {
                BelegPosRechnen(bp, c);
                // The disposal charge is settled before the net amount is worked out, so BP_NETTO
                // is calculated from the line as it will be stored.
                if (c.vkOption(VkOpt::EntsorgungAusPfand) && KeineEntsorgungAufPfand())
                    f(bp, "BP_ENTSORGUNG").setValue(0.0);
                f(bp, "BP_NETTO").setAsCurrency(lineNetRounded(bp, TB_BelegVK, c));
                kh::db::DataSet& be = TB_BelegVK;
                refreshLineFromHeader(bp, be);
                // The flag can only be taken back here, not set: it survives if the current
                // customer has KD_ADRART, and becomes false if not or if there is no customer row.
                if (f(bp, "BP_ADRART").asBoolean())
                    f(bp, "BP_ADRART").setValue(Tb_KdVK.Active() && !Tb_KdVK.IsEmpty()
                                                && f(Tb_KdVK, "KD_ADRART").asBoolean());
                GB_SetzeLager(be, bp, c);
            });
            checkVatRateSlots(bp);
        } else {
            GB_INITBELEGPOSNULL(bp);
        }
        m_postedLine = bookingLineOf(bp);
        // The automatic deposit line passes through this same handler. Without the test it would
        // overwrite the data of the article line it is being made from.
        if (!m_inDepositLine) {
            m_depositSource.pfandNr = f(bp, "BP_PFANDNR").asInteger();
            m_depositSource.kolli = f(bp, "BP_KART_ANZAHL").asFloat();
            m_depositSource.art = f(bp, "BP_ART").asString();
            m_depositSource.erzeuger = f(bp, "BP_ERZEUGER").asInteger();
            m_depositSource.posnr = f(bp, "BP_POSNR").asInteger();
        }
        const std::optional<DocumentType> art = headerKind();
        // A true KD_PFAND switches the automatic deposit line off for this customer.
        const bool kundeOhnePfand = Tb_KdVK.Active() && !Tb_KdVK.IsEmpty() && f(Tb_KdVK, "KD_PFAND").asBoolean();
        // The decision is made here because the row is no longer in insert state after the post. A
        // new article line on an invoice with deposit number 3 asks for a deposit line if the
        // option is on; editing that line later does not.
        m_pfandRequest = bp.State() == kh::db::DataSetState::Insert && !m_inWalk && !kundeOhnePfand
                         && c.vkOption(VkOpt::AutomatischePfandzeile) && posart == Posart::Article
                         && (art == DocumentType::Offer || art == DocumentType::DeliveryNote
                             || art == DocumentType::Invoice)
                         && f(bp, "BP_PFANDNR").asInteger() != 0;
    };
    m_lineAfterPost = [this](kh::db::DataSet& bp) {
        withTag(tag("20"), [&] {
            if (kh::db::Field* lfd = bp.FindField(QStringLiteral("BP_LFDNUMMER")))
                m_postedLfd = lfd->value();
            const std::optional<Posart> posart = fromStored<Posart>(m_postedLine.posart);
            // Text lines neither book nor count, so their post leaves the header totals alone.
            if (posart == Posart::Text)
                return;
            // The header totals come last: posting the header re-reads the
            // lines, and a failure before it leaves the header untouched.
            const bool totals = !m_inWalk && !m_inDepositLine;
            const std::optional<DocumentType> art = headerKind();
            // An offer gets through here only with its option set, and bookCurrentLine still
            // returns at once for it. What the option brings about is thus the automatic deposit
            // line, not a stock booking.
            const bool books = posart != Posart::Inactive && art != DocumentType::Order
                               && !(art == DocumentType::Offer && !ctx().vkOption(VkOpt::AngebotPfandbuchung));
            if (books) {
                bookCurrentLine(m_lineMode == LineMode::Insert ? LineMode::Insert : LineMode::Edit);
                if (posart == Posart::Deposit)
                    m_pfandRequest = false;
                if (m_pfandRequest) {
                    // The request is cleared before the call because NeuePfandkiste posts another
                    // line, which comes back into this handler.
                    m_pfandRequest = false;
                    NeuePfandkiste();
                }
            }
            if (totals)
                UpdateBelegWerte(0, TB_BelegVK, Tb_BelegPosVK);
        });
    };
    Tb_BelegPosVK.BeforeDelete = [this](kh::db::DataSet& bp) {
        const std::optional<Posart> posart = posartOf(bp);
        m_lineMode = LineMode::Delete;
        // The booking is reversed from this snapshot, taken while the row still exists. Text and
        // inactive lines have nothing to reverse.
        BelegPosSpeichern();
        if (posart != Posart::Text && posart != Posart::Inactive)
            bookCurrentLine(LineMode::Delete);
    };
    Tb_BelegPosVK.AfterDelete = [this](kh::db::DataSet&) {
        // The totals wait until the row is gone; taken in BeforeDelete they would still include
        // it.
        if (!m_inWalk)
            UpdateBelegWerte(0, TB_BelegVK, Tb_BelegPosVK);
    };
    // The line amounts the grid shows (total, VAT, gross ...) and the deposit
    // VAT of the header totals are calculated fields of the lines.
    AddCalcFieldPos(Tb_BelegPosVK);
    Tb_BelegPosVK.OnCalcFields = [this](kh::db::DataSet& bp) {
        if (TB_BelegVK.Active() && !TB_BelegVK.IsEmpty())
            UpdatePosCalcWerte(bp, TB_BelegVK, ctx());
    };
    // Leaves out deposit lines only. A line whose kind is unknown gives an empty optional, which
    // is unequal to Deposit, so it stays visible.
    Tb_BelegPosVK.OnFilterRecord = [](kh::db::DataSet& bp) {
        return posartOf(bp) != Posart::Deposit;
    };
    attachLineHandlers(true);
}

// The three handlers are kept in members so that they can be taken off and put back unchanged. The
// insert, delete and calculation handlers are not affected.
void TDMBelegVK::attachLineHandlers(bool on)
{
    Tb_BelegPosVK.BeforeEdit = on ? m_lineBeforeEdit : nullptr;
    Tb_BelegPosVK.BeforePost = on ? m_lineBeforePost : nullptr;
    Tb_BelegPosVK.AfterPost = on ? m_lineAfterPost : nullptr;
}

void TDMBelegVK::BelegPosSpeichern()
{
    m_lineSnapshot = recordSnapshot(Tb_BelegPosVK);
}

BookingSwitches TDMBelegVK::bookingSwitches() const
{
    const DocumentRulesContext c = ctx();
    BookingSwitches s;
    s.stockArticles = TB_ArtikelBelegVK.Active();
    // An option character switches the booking on unless it is '0' or absent, so an option string
    // that is too short means off. The same holds for the deposit stock.
    s.articleAccounts = optionChar(c.vkOptionen, 3) != u'0' && !optionChar(c.vkOptionen, 3).isNull();
    s.depositStock = optionChar(c.vkOptionen, 5) != u'0' && !optionChar(c.vkOptionen, 5).isNull();
    s.lots = c.ekOption(EkOpt::Partien) && Tb_PartieVK.Active();
    return s;
}

// Hands bookLine the line before and after the change: a deletion has only a before, an insert
// only an after, an edit both. For an edit from 5 to 8 pieces, both states are needed to arrive at
// the difference of 3.
void TDMBelegVK::bookCurrentLine(LineMode mode)
{
    // Offers and orders book nothing; the deletion books only what a post booked.
    const std::optional<DocumentType> art = headerKind();
    if (art == DocumentType::Offer || art == DocumentType::Order)
        return;
    const BookingSwitches s = bookingSwitches();
    const auto article = [](const BookingLine& l) { return fromStored<Posart>(l.posart) == Posart::Article; };
    bool articleLine = false;
    if (mode == LineMode::Delete) {
        const BookingLine before = bookingLineOf(Tb_BelegPosVK, m_lineSnapshot);
        articleLine = article(before);
        bookLine(m_conn, mode, nullptr, &before, s);
    } else if (mode == LineMode::Edit && !m_lineSnapshot.isEmpty()) {
        // In the walk for the stock flag BeforePost is detached, so m_postedLine still holds an
        // earlier line. The current values are then read from the row itself.
        const BookingLine now = m_inWalk && !Tb_BelegPosVK.BeforePost ? bookingLineOf(Tb_BelegPosVK) : m_postedLine;
        const BookingLine before = bookingLineOf(Tb_BelegPosVK, m_lineSnapshot);
        // One side is enough: a line changed from article to deposit still moves the stock of the
        // article it used to carry.
        articleLine = article(now) || article(before);
        bookLine(m_conn, mode, &now, &before, s);
    } else {
        const BookingLine now = m_postedLine;
        articleLine = article(now);
        bookLine(m_conn, LineMode::Insert, &now, nullptr, s);
    }
    // Only article lines book the stock article and the lot; a deposit line
    // leaves both rows as they were read.
    if (!articleLine)
        return;
    // The bookings never post the stock-article table; read its row back and warn.
    if (TB_ArtikelBelegVK.Active()) {
        TB_ArtikelBelegVK.Refresh();
        // This only warns; the booking stands. A stock of exactly 0 gives no message, -0.5 does.
        if (ctx().vkOption(VkOpt::NegativerBestand) && !TB_ArtikelBelegVK.IsEmpty()
            && f(TB_ArtikelBelegVK, "AR_BESTAND").asFloat() < 0)
            prompts().show(PromptKind::Warning, QString(), QStringLiteral("Negativer Lagerbestand !"), PromptOk);
    }
    if (s.lots && Tb_PartieVK.Active())
        Tb_PartieVK.Refresh();
}

bool TDMBelegVK::KeineEntsorgungAufPfand()
{
    return keineEntsorgungAufPfand(Tb_BelegPosVK, Tb_Pfandart);
}

void TDMBelegVK::NeuePfandkiste()
{
    withTag(tag("18"), [&] {
        kh::db::DataSet& bp = Tb_BelegPosVK;
        // A copy is taken because appending the deposit line runs the line handlers again while
        // these values are still being read.
        const DepositSource src = m_depositSource;
        // Less than one package brings no deposit line: 0.5 ends here, 1 goes on.
        if (src.kolli < 1)
            return;
        appendAutomaticDepositLine(bp, Tb_Pfandart, Tb_Steuer, src.pfandNr, m_inDepositLine, [&] {
            // The article line's number + 1 places it right after the article line.
            f(bp, "BP_POSNR").setValue(src.posnr + 1);
            f(bp, "BP_ERZEUGER").setValue(src.erzeuger);
            kh::db::DataSet& pf = Tb_Pfandart;
            const bool kunde = Tb_KdVK.Active() && !Tb_KdVK.IsEmpty();
            AutoDepositLine pfand;
            pfand.pfandNr = src.pfandNr;
            pfand.kolli = src.kolli;
            pfand.art = src.art;
            pfand.steuerSchluessel = f(pf, "PF_SS_VK").asInteger();
            // The customer's own tax key replaces that of the deposit type if it is above 0 and
            // option character 18 is not '1'. With key 1 on the type and 2 on the customer the
            // line gets 2; with 0 on the customer it keeps 1.
            if (optionChar(ctx().vkOptionen, 18) != u'1' && kunde && f(Tb_KdVK, "KD_SSPFAND").asInteger() > 0)
                pfand.steuerSchluessel = f(Tb_KdVK, "KD_SSPFAND").asInteger();
            // A customer with KD_NURSALDO still gets the line with its quantity, but the price
            // stays at the default of AutoDepositLine.
            if (!(kunde && f(Tb_KdVK, "KD_NURSALDO").asBoolean()))
                pfand.preis = f(pf, "PF_PREIS").asCurrency();
            return pfand;
        });
    });
}

void TDMBelegVK::ValidateLineField(const QString& field, const QVariant& value)
{
    bool ok = true;
    if (field == QLatin1String("BP_POSART")) {
        // Only the first character is judged, so a value that carries more text behind its code is
        // accepted.
        ok = isLineKind(value.toString().left(1));
    } else if (field == QLatin1String("BP_PREISART")) {
        const QString v = value.toString().trimmed();
        // The length is tested as well because contains() looks for a substring: "12" and an empty
        // text are both found in "0123" but are no price kinds.
        ok = v.size() == 1 && QStringLiteral("0123").contains(v);
    }
    if (!ok)
        throw TaggedError(QStringLiteral("Eingaben fehlerhaft !"));
}

void TDMBelegVK::LineFieldChanged(const QString& field)
{
    kh::db::DataSet& bp = Tb_BelegPosVK;
    // Acts only on a stored line in edit; on a line being inserted the rate is not looked up here.
    if (field == QLatin1String("BP_SS") && bp.State() == kh::db::DataSetState::Edit && Tb_Steuer.Active())
        f(bp, "BP_STSATZ").setValue(GB_SetSteuersatz(Tb_Steuer, f(bp, "BP_SS").asInteger()));
}

void TDMBelegVK::PostLine()
{
    // The stock article and the lot follow the posted line once, after its
    // bookings (bookCurrentLine reads the stock article again anyway), not
    // on each move of the lines in between.
    kh::db::MasterLinksHeld held({&TB_ArtikelBelegVK, &Tb_PartieVK});
    m_postedLfd.clear();
    kh::db::DataSet& bp = Tb_BelegPosVK;
    // The header is asked for in advance only for a new line outside walks and deposit posts;
    // BeforePost then takes it through m_headerForTotals.
    postTypedLine(m_conn, bp, TB_BelegVK, m_headerForTotals,
                  !m_inWalk && !m_inDepositLine && bp.State() == kh::db::DataSetState::Insert,
                  [this] { reloadAfterFailure(); });
    // The nested deposit post and the totals can leave the cursor on another row, so it is moved
    // back by BP_LFDNUMMER. A failed post throws before this point.
    backOntoPostedLine(bp, m_postedLfd);
}

void TDMBelegVK::DeleteLine()
{
    // BeforeDelete reverses the bookings and AfterDelete renews the totals, both inside this
    // transaction, so a failure in either brings the line back.
    oneAction([&] { Tb_BelegPosVK.Delete(); });
}

// Carries a header change into the lines. Except for the stock flag the line handlers are
// detached, so nothing is booked or checked per line and the callback has to work out whatever
// depends on the changed value.
void TDMBelegVK::BelegPosUpdate(HeaderChange change)
{
    withTag(tag("42"), [&] {
        oneAction([&] {
            kh::db::DataSet& bp = Tb_BelegPosVK;
            kh::db::DataSet& be = TB_BelegVK;
            const DocumentRulesContext c = ctx();
            // The stock flag books each line as it is posted: its edit handler
            // takes the line as it was, its after-post handler books the difference.
            const bool books = change == HeaderChange::StockFlag;
            kh::db::HandlersDetached detached =
                books ? kh::db::HandlersDetached(bp, {&kh::db::DataSet::BeforePost})
                      : kh::db::HandlersDetached(bp, {&kh::db::DataSet::BeforeEdit, &kh::db::DataSet::BeforePost,
                                                      &kh::db::DataSet::AfterPost});
            // The former value is restored rather than plain false, so a walk started within
            // another one does not end the outer one early. The guard does this after an exception
            // too.
            const bool walkBefore = std::exchange(m_inWalk, true);
            const auto walkEnds = qScopeGuard([&] { m_inWalk = walkBefore; });
            walkLines(bp, be, change, c, [&](kh::db::DataSet& line) {
                if (change == HeaderChange::Currency) {
                    const std::optional<Posart> posart = posartOf(line);
                    // Other line kinds keep their price. The order is fixed: the converted price
                    // first, then the amounts worked out from it, then the rounded net.
                    if (posart == Posart::Article || posart == Posart::Deposit) {
                        f(line, "BP_EINZELPREIS").setAsCurrency(PreisUmrechnen(be, line));
                        BelegPosRechnen(line, c);
                        f(line, "BP_NETTO").setAsCurrency(lineNetRounded(line, TB_BelegVK, c));
                    }
                } else if (books) {
                    // A line whose article is not found, or any line while Tb_Hauptartikel is
                    // closed, counts as not kept in stock.
                    bool lager = false;
                    const QString artikel = f(line, "BP_HAUPTARTIKEL").asString();
                    if (Tb_Hauptartikel.Active() && Tb_Hauptartikel.Locate(QStringLiteral("HA_ARTIKELNUMMER"), artikel))
                        lager = f(Tb_Hauptartikel, "HA_LAGER").asBoolean();
                    f(line, "BP_LAGER").setValue(lager);
                }
            });
            if (walkRebuildsTotals(change))
                UpdateBelegWerte(1, be, bp);
            if (books) {
                UpdateBelegWerte(0, be, bp);
                // The header may or may not be in edit after the totals, so Edit is called only
                // when needed. BE_LAGER becomes true last, once the lines have been booked, and is
                // rolled back with them on failure.
                if (!be.isEditing())
                    be.Edit();
                f(be, "BE_LAGER").setValue(true);
                be.Post();
            }
        });
    });
}

void TDMBelegVK::BelegPosNeuNummerieren()
{
    withTag(tag("0"), [&] {
        kh::db::HandlersDetached detached(Tb_BelegPosVK, {&kh::db::DataSet::BeforeEdit, &kh::db::DataSet::BeforePost,
                                                          &kh::db::DataSet::AfterPost});
        kh::db::DataSet& be = TB_BelegVK;
        // The numbers are changed by the procedure in the database, so the loaded lines show the
        // old ones until the Refresh below.
        m_procs->SP_NEUNUMMERIERN(f(be, "BE_KENNZEICHEN").asString(), f(be, "BE_BELEGART").asString(),
                                  f(be, "BE_NUMMER").asInteger(), 0);
        Tb_BelegPosVK.Refresh();
    });
}

void TDMBelegVK::CopyBelegPosPFToMT()
{
    // The qualifier is needed: inside the class the plain name would find this method again, not
    // the free function that does the copying.
    kh::CopyBelegPosPFToMT(Tb_BelegPosVK, MT_BelegPosPF);
}

} // namespace kh
