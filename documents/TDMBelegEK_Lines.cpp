// The line side of the purchase document module: line events, the bookings
// of a line through the delta rule, the lot of a new delivery line, the
// automatic deposit line, the purchase price written back into the main
// article and the walks over all lines.
#include "documents/TDMBelegEK.h"

#include "documents/rules/DocumentCodes.h"
#include "documents/DocumentModuleRules.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/LineArithmetic.h"
#include "documents/LineWalk.h"
#include "documents/rules/MasterDataCopy.h"
#include "documents/StockRules.h"
#include "documents/TDMPROCS.h"

#include "core/app/ErrorTags.h"
#include "core/app/ParameterValues.h"
#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"
#include "core/db/DbError.h"

#include <QScopeGuard>

#include <utility>

namespace kh {

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1StringView(name));
}

// Builds the prefix that withTag gets for a step, so tag("17") yields "DBEK-(17) ". The trailing
// blank keeps it apart from the text that follows.
QString tag(const char* n)
{
    return QStringLiteral("DBEK-(%1) ").arg(QLatin1String(n));
}

// Off only when the character is "0" (or missing).
bool optionNotZero(const QString& options, int n)
{
    const QChar c = optionChar(options, n);
    return !c.isNull() && c != u'0';
}

} // namespace

void TDMBelegEK::setupLines()
{
    kh::db::Table& lines = TB_BELEGPOSEK;
    lines.setIndexName(QStringLiteral("IND_BP_BELEGNUMMER"));
    // The link uses direction, type and number together, so a header number that also exists under
    // another type does not bring in that type's lines.
    lines.setMasterSource(&TB_BelegEK, QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                          QStringLiteral("BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER"));
    // The purchase lines have no gross per line; the deposit type's short name is shown.
    for (const QString& name : lineCalcFieldNames())
        if (name != QLatin1String("BP_BRUTTO"))
            AddCalcField(lines, CalcFieldKind::Float, name, name, QString());
    lines.addCalculatedField(QStringLiteral("PFAND"), kh::db::FieldType::String, 10, QStringLiteral("PFAND"));

    lines.BeforeInsert = [this](kh::db::DataSet& bp) {
        // The position number has to be read here, while bp still stands on an existing row; in
        // OnNewRecord the fields already belong to the blank one. Standing on position 4 gives 5,
        // an empty document gives 1.
        m_lineMode = LineMode::Insert;
        m_nextPosNr = bp.IsEmpty() ? 1 : int(f(bp, "BP_POSNR").asInteger()) + 1;
    };
    lines.OnNewRecord = [this](kh::db::DataSet& bp) {
        withTag(tag("17"), [&] {
            const bool calc = bp.autoCalcFields();
            // Keeps the calculated fields from being recomputed on each assignment below, while
            // the row is only half filled.
            bp.setAutoCalcFields(false);
            f(bp, "BP_KENNZEICHEN").setValue(QStringLiteral("E"));
            f(bp, "BP_BELEGART").setValue(headerType().isEmpty() ? QString(ctx().belegArt) : headerType());
            f(bp, "BP_POSART").setValue(toStored(Posart::Article));
            f(bp, "BP_POSNR").setValue(m_nextPosNr);
            const RecordDefaultsContext d = m_services.defaults ? m_services.defaults() : RecordDefaultsContext{};
            GB_INITBELEGPOS(bp, d);
            // Comes after the general defaults, so where both set the same field the header's
            // value stays.
            initLineFromHeader(bp, TB_BelegEK);
            // 0 stands for "no lot". lotForNewLine creates a lot only while the line still has
            // this value.
            f(bp, "BP_PARTIE").setValue(0);
            bp.setAutoCalcFields(calc);
        });
    };
    // The snapshot must be taken before the first field changes: bookCurrentLine later hands it to
    // bookLine as the old state of the line.
    m_lineBeforeEdit = [this](kh::db::DataSet&) {
        m_lineMode = LineMode::Edit;
        BelegPosSpeichern();
    };
    // Prepares the row and leaves in m_postedLine, m_depositSource and m_pfandPending what
    // m_lineAfterPost needs. The order matters: check the line, take the header, compute the
    // values, and only then copy them for the bookings.
    m_lineBeforePost = [this](kh::db::DataSet& bp) {
        const DocumentRulesContext c = ctx();
        if (!TestPosition(bp)) {
            if (m_services.beep)
                m_services.beep();
            throw kh::db::Abort();
        }
        const std::optional<Posart> posart = posartOf(bp);
        // Taken before anything is written: a header held by another user
        // fails the post before its lot and deposit line exist.
        m_headerForTotals.takeIfRequested(TB_BelegEK, posart != Posart::Text);
        if (posart != Posart::Text) {
            BelegPosRechnen(bp, c);
            if (c.ekOption(EkOpt::EntsorgungAusPfand) && KeineEntsorgungAufPfand(bp))
                f(bp, "BP_ENTSORGUNG").setValue(0.0);
            // Needs the amounts BelegPosRechnen has just worked out, so it has to stay behind that
            // call.
            f(bp, "BP_NETTO").setAsCurrency(lineNetRounded(bp, TB_BelegEK, c));
            kh::db::DataSet& be = TB_BelegEK;
            refreshLineFromHeader(bp, be);
            // A line keeps supplier-article tracking only when the supplier has it.
            if (f(bp, "BP_ADRART").asBoolean())
                f(bp, "BP_ADRART").setValue(supplierFlag("LI_ADRART"));
            GB_SetzeLager(be, bp, c);
            checkVatRateSlots(bp);
            // The price goes into the main article while the line itself is not yet stored. This
            // relies on the surrounding transaction of PostLine to take it back when the post
            // fails afterwards.
            if (posart == Posart::Article && c.ekOption(EkOpt::EKPreisInHauptartikel))
                SetEKPreisInHauptartikel(bp, Tb_Hauptartikel);
        } else {
            // Text lines skip the amounts, the header refresh, the stock setting and the price
            // write-back.
            GB_INITBELEGPOSNULL(bp);
        }
        // Copied after the last computed field is set, so the bookings see the values that are
        // stored. A field changed below this line would be missing from them.
        m_postedLine = bookingLineOf(bp);
        // The automatic deposit line passes through this handler too. Without the condition it
        // would replace the article line's deposit number, count and BP_ART with its own.
        if (!m_inDepositLine) {
            m_depositSource.pfandNr = f(bp, "BP_PFANDNR").asInteger();
            m_depositSource.kolli = f(bp, "BP_KART_ANZAHL").asFloat();
            m_depositSource.art = f(bp, "BP_ART").isNull() ? QString() : f(bp, "BP_ART").asString();
        }
        const std::optional<DocumentType> art = headerKind();
        // Has to be decided before the post, because the Insert state is gone afterwards. A new
        // article line on a delivery note with BP_PFANDNR 3 qualifies when the option is on and
        // the supplier's LI_PFAND is not set; editing the same line later does not, so no second
        // deposit line appears.
        m_pfandPending = bp.State() == kh::db::DataSetState::Insert && !m_inWalk && !m_inDepositLine
                         && !supplierFlag("LI_PFAND") && posart == Posart::Article
                         && (art == DocumentType::DeliveryNote || art == DocumentType::Invoice)
                         && f(bp, "BP_PFANDNR").asInteger() != 0 && c.ekOption(EkOpt::AutomatischePfandzeile);
    };
    // Runs in a fixed order: bookings, lot, deposit line, header totals. An exception in one of
    // these steps leaves the handler and so skips the later ones.
    m_lineAfterPost = [this](kh::db::DataSet& bp) {
        withTag(tag("20"), [&] {
            // Keeps the key of the line the user entered and not that of the automatic deposit
            // line, so that PostLine can return to it.
            if (!m_inDepositLine)
                if (kh::db::Field* lfd = bp.FindField(QStringLiteral("BP_LFDNUMMER")))
                    m_postedLfd = lfd->value();
            const std::optional<Posart> posart = fromStored<Posart>(m_postedLine.posart);
            // A line whose kind changed takes its old bookings back: the delta
            // rule decides from both kinds, so it runs for every line.
            bookCurrentLine(m_lineMode == LineMode::Insert ? LineMode::Insert : LineMode::Edit);
            if (posart == Posart::Text)
                return;
            // Must follow the booking, which saw BP_PARTIE as 0. Linking the lot first would book
            // the line onto a lot that already starts with its values.
            if (posart == Posart::Article && m_lineMode == LineMode::Insert && m_postedLine.lager)
                lotForNewLine();
            if (posart == Posart::Deposit)
                m_pfandPending = false;
            if (m_pfandPending && m_postedLine.lager && posart != Posart::Inactive) {
                // Cleared before the call because posting the deposit line runs these handlers
                // again. That nested post also overwrites m_postedLine, so the code below must not
                // take it for the article line any more.
                m_pfandPending = false;
                NeuePfandkiste(bp);
            }
            m_pfandPending = false;
            // The header totals come last: posting the header re-reads the
            // lines, and a failure before it leaves the header untouched.
            if (!m_inWalk && !m_inDepositLine)
                UpdateBelegWerte(0, TB_BelegEK, TB_BELEGPOSEK);
        });
    };
    // The reversal is booked while the row still exists, since its old values come from the row
    // itself. The totals wait for AfterDelete, when the line no longer counts.
    lines.BeforeDelete = [this](kh::db::DataSet&) {
        m_lineMode = LineMode::Delete;
        BelegPosSpeichern();
        bookCurrentLine(LineMode::Delete);
    };
    lines.AfterDelete = [this](kh::db::DataSet&) {
        if (!m_inWalk)
            UpdateBelegWerte(0, TB_BelegEK, TB_BELEGPOSEK);
    };
    lines.OnCalcFields = [this](kh::db::DataSet& bp) {
        if (TB_BelegEK.Active() && !TB_BelegEK.IsEmpty())
            UpdatePosCalcWerte(bp, TB_BelegEK, ctx());
        // A deposit number without an entry in m_pfandKurz, such as 0 on a line without deposit,
        // shows an empty text.
        f(bp, "PFAND").setValue(m_pfandKurz.value(f(bp, "BP_PFANDNR").asInteger()));
    };
    attachLineHandlers(true);
}

// Switches the edit and post handlers only. The insert, delete and calculation handlers set in
// setupLines stay attached.
void TDMBelegEK::attachLineHandlers(bool on)
{
    TB_BELEGPOSEK.BeforeEdit = on ? m_lineBeforeEdit : nullptr;
    TB_BELEGPOSEK.BeforePost = on ? m_lineBeforePost : nullptr;
    TB_BELEGPOSEK.AfterPost = on ? m_lineAfterPost : nullptr;
}

void TDMBelegEK::BelegPosSpeichern()
{
    m_lineSnapshot = recordSnapshot(TB_BELEGPOSEK);
}

// Answers false as well when the supplier table is closed or has no row, so a header without a
// supplier row counts as having none of these flags.
bool TDMBelegEK::supplierFlag(const char* field)
{
    return Tb_LieferEK.Active() && !Tb_LieferEK.IsEmpty() && f(Tb_LieferEK, field).asBoolean();
}

// Moves Tb_Hauptartikel onto the article as a side effect. An article that is not found counts as
// one without lots.
bool TDMBelegEK::mainArticleKeepsLots(const QString& artikel)
{
    return Tb_Hauptartikel.Active() && Tb_Hauptartikel.Locate(QStringLiteral("HA_ARTIKELNUMMER"), artikel.trimmed())
           && f(Tb_Hauptartikel, "HA_PARTIE").asBoolean();
}

int TDMBelegEK::PartieModus() const
{
    const DocumentRulesContext c = ctx();
    // The highest of the three lot modes that is set wins.
    int modus = 0;
    // Runs in ascending order and lets a later hit overwrite an earlier one: options 46 and 48
    // together give 2, 47 alone gives 1. With none set the result stays 0, the same as with 46
    // alone.
    for (VkOpt o : {VkOpt::PartieJedesPartieartikels, VkOpt::PartieManuellPartieartikel, VkOpt::PartieManuellJederArtikel})
        if (c.vkOption(o))
            modus = static_cast<int>(o) - static_cast<int>(VkOpt::PartieJedesPartieartikels);
    return modus;
}

// Article accounts and deposit stock are on unless their option character is "0" or missing,
// whereas lots need every one of their conditions. The lot condition moves Tb_Hauptartikel through
// mainArticleKeepsLots.
BookingSwitches TDMBelegEK::bookingSwitches(const QString& artikel)
{
    const DocumentRulesContext c = ctx();
    BookingSwitches s;
    s.stockArticles = TB_ArtikelBelegEK.Active();
    s.articleAccounts = optionNotZero(c.ekOptionen, 2);
    s.depositStock = optionNotZero(c.ekOptionen, 3);
    // A line books onto its lot only for a lot supplier and a lot article; the
    // same condition on post, edit and delete, so that a delete takes back
    // exactly what the post booked.
    s.lots = c.ekOption(EkOpt::Partien) && Tb_PartieEK.Active() && supplierFlag("LI_PARTIE") && mainArticleKeepsLots(artikel);
    return s;
}

// Hands bookLine the states the mode has: a deletion the old one, an insert the new one, an edit
// both. If a quantity goes from 10 to 12, the snapshot supplies the 10 and m_postedLine the 12. An
// edit without a snapshot is booked like an insert.
void TDMBelegEK::bookCurrentLine(LineMode mode)
{
    kh::db::DataSet& bp = TB_BELEGPOSEK;
    if (mode == LineMode::Delete) {
        const BookingLine before = bookingLineOf(bp, m_lineSnapshot);
        // The switches come from the old row's article, as a deletion has no new state;
        // m_postedLine may still describe a different line here.
        bookLine(m_conn, mode, nullptr, &before, bookingSwitches(before.hauptartikel));
    } else if (mode == LineMode::Edit && !m_lineSnapshot.isEmpty()) {
        const BookingLine before = bookingLineOf(bp, m_lineSnapshot);
        bookLine(m_conn, mode, &m_postedLine, &before, bookingSwitches(m_postedLine.hauptartikel));
    } else {
        bookLine(m_conn, LineMode::Insert, &m_postedLine, nullptr, bookingSwitches(m_postedLine.hauptartikel));
    }
    // The bookings never post these tables; read their rows back.
    if (TB_ArtikelBelegEK.Active())
        TB_ArtikelBelegEK.Refresh();
    if (Tb_PartieEK.Active())
        Tb_PartieEK.Refresh();
}

// Leaves the line as it is when it already names a lot, when the document is neither delivery note
// nor invoice, when a manual lot mode is set, or when supplier or article keeps no lots.
void TDMBelegEK::lotForNewLine()
{
    const DocumentRulesContext c = ctx();
    const std::optional<DocumentType> art = headerKind();
    if (!c.ekOption(EkOpt::Partien) || !Tb_PartieEK.Active() || m_postedLine.partie != 0)
        return;
    if (art != DocumentType::DeliveryNote && art != DocumentType::Invoice)
        return;
    if (PartieModus() != 0 || !supplierFlag("LI_PARTIE") || !mainArticleKeepsLots(m_postedLine.hauptartikel))
        return;
    // The new lot starts with the line's values, so nothing is booked on it.
    withTag(tag("5.1"), [&] {
        if (!GB_PartieAnlegen(&Tb_PartieEK, &TB_BelegEK, TB_BELEGPOSEK, c))
            return;
        // Relies on GB_PartieAnlegen leaving Tb_PartieEK on the lot it created.
        const qint64 nummer = f(Tb_PartieEK, "PA_NUMMER").asInteger();
        linkLotToLine(nummer);
        m_postedLine.partie = nummer;
        Tb_PartieEK.Refresh();
    });
}

// This is a second edit and post of a line that is already booked. With its handlers attached, the
// line would be checked and booked again and m_lineAfterPost would run inside itself.
void TDMBelegEK::linkLotToLine(qint64 nummer)
{
    kh::db::DataSet& bp = TB_BELEGPOSEK;
    kh::db::HandlersDetached detached(bp, {&kh::db::DataSet::BeforeEdit, &kh::db::DataSet::BeforePost,
                                           &kh::db::DataSet::AfterPost});
    try {
        bp.Edit();
        f(bp, "BP_PARTIE").setValue(nummer);
        bp.Post();
    } catch (...) {
        // Takes the line out of edit while the handlers are still detached, then passes the error
        // on so that the surrounding transaction can roll back.
        if (bp.isEditing())
            bp.Cancel();
        throw;
    }
}

// A line still in edit is posted as an action of its own before the lot is created. If creating
// the lot then fails, that line stays stored.
void TDMBelegEK::PartieAnlegen()
{
    kh::db::DataSet& bp = TB_BELEGPOSEK;
    // A line still being entered is stored first (with its own lot, when it gets one).
    if (bp.isEditing())
        PostLine();
    if (bp.IsEmpty())
        return;
    withTag(tag("5.1"), [&] {
        oneAction([&] {
            if (!GB_PartieAnlegen(&Tb_PartieEK, &TB_BelegEK, bp, ctx()))
                return;
            linkLotToLine(f(Tb_PartieEK, "PA_NUMMER").asInteger());
            Tb_PartieEK.Refresh();
        });
    });
}

bool TDMBelegEK::KeineEntsorgungAufPfand(kh::db::DataSet& position)
{
    return withTag(QStringLiteral("DMEK-(18-1) "), [&] { return keineEntsorgungAufPfand(position, Tb_Pfandart); });
}

// Copies BP_LPREIS of an article line into HA_EKPREIS. Other line kinds and articles that are not
// found are passed over without a message, so the line post goes on.
void TDMBelegEK::SetEKPreisInHauptartikel(kh::db::DataSet& bp, kh::db::Table& ha)
{
    withTag(tag("18"), [&] {
        if (posartOf(bp) != Posart::Article)
            return;
        const QString artikel = f(bp, "BP_HAUPTARTIKEL").asString().trimmed();
        if (!ha.Active() || !ha.Locate(QStringLiteral("HA_ARTIKELNUMMER"), artikel))
            return;
        ha.Edit();
        f(ha, "HA_EKPREIS").setAsCurrency(f(bp, "BP_LPREIS").asCurrency());
        ha.Post();
        const DocumentRulesContext c = ctx();
        if (c.ekOption(EkOpt::VKPreisberechnung)) {
            const QChar art = optionChar(c.stOptionen, 14);
            // Called after the post, so the new purchase price is already written. The refresh
            // then shows the row as the procedure left it.
            m_procs->SP_EKPREISINHA(artikel, art.isNull() ? QString() : QString(art), f(bp, "BP_LPREIS").asCurrency());
            ha.Refresh();
        }
    });
}

void TDMBelegEK::NeuePfandkiste(kh::db::DataSet& bp)
{
    withTag(tag("16"), [&] {
        // A local copy, so the values stay fixed while the deposit line is being inserted and
        // posted.
        const DepositSource src = m_depositSource;
        // The callback reads the current row of Tb_Pfandart, so it must run only once that table
        // stands on src.pfandNr.
        appendAutomaticDepositLine(bp, Tb_Pfandart, Tb_Steuer, src.pfandNr, m_inDepositLine, [&] {
            kh::db::DataSet& pf = Tb_Pfandart;
            AutoDepositLine pfand;
            pfand.pfandNr = src.pfandNr;
            pfand.kolli = src.kolli;
            pfand.art = src.art;
            pfand.preis = f(pf, "PF_PREIS").asCurrency();
            pfand.steuerSchluessel = f(pf, "PF_SS_EK").asInteger();
            const qint64 ssLieferant = Tb_LieferEK.Active() && !Tb_LieferEK.IsEmpty()
                                           ? f(Tb_LieferEK, "LI_SSPFAND").asInteger()
                                           : 0;
            // The supplier's tax key replaces the deposit type's only when the option character is
            // exactly "0" and the key is above 0. With PF_SS_EK 1 and LI_SSPFAND 2, "0" gives 2,
            // while "1" or a missing character gives 1.
            if (optionChar(ctx().ekOptionen, 9) == u'0' && ssLieferant > 0)
                pfand.steuerSchluessel = ssLieferant;
            return pfand;
        });
    });
}

void TDMBelegEK::ValidateLineField(const QString& field, const QVariant& value)
{
    if (field == QLatin1String("BP_POSART") && !isLineKind(value))
        throw TaggedError(QStringLiteral("fehlerhafte Eingabe"));
}

void TDMBelegEK::LineFieldChanged(const QString& field)
{
    kh::db::DataSet& bp = TB_BELEGPOSEK;
    // Restricted to the Edit state: while a line is being inserted, a changed BP_SS does not touch
    // BP_STSATZ here.
    if (field == QLatin1String("BP_SS") && bp.State() == kh::db::DataSetState::Edit && Tb_Steuer.Active())
        f(bp, "BP_STSATZ").setValue(GB_SetSteuersatz(Tb_Steuer, f(bp, "BP_SS").asInteger()));
}

void TDMBelegEK::PostLine()
{
    // Forgets the previous line's key, so that it cannot be taken for the line posted now.
    m_postedLfd.clear();
    kh::db::DataSet& bp = TB_BELEGPOSEK;
    postTypedLine(m_conn, bp, TB_BelegEK, m_headerForTotals,
                  !m_inWalk && !m_inDepositLine && bp.State() == kh::db::DataSetState::Insert,
                  [this] { reloadAfterFailure(); });
    // The deposit line and the re-read after the totals can move the cursor, so it is put back
    // onto the line the user entered.
    backOntoPostedLine(bp, m_postedLfd);
}

void TDMBelegEK::DeleteLine()
{
    // The reversal and the new totals hang on BeforeDelete and AfterDelete, so they fall into the
    // same transaction as the deletion.
    oneAction([&] { TB_BELEGPOSEK.Delete(); });
}

void TDMBelegEK::BelegPosUpdate(HeaderChange change)
{
    withTag(tag("14"), [&] {
        oneAction([&] {
            kh::db::DataSet& bp = TB_BELEGPOSEK;
            kh::db::DataSet& be = TB_BelegEK;
            const DocumentRulesContext c = ctx();
            // The prices were in the currency the header is stored with.
            const DocumentCurrency alt = change == HeaderChange::Currency ? storedHeaderCurrency() : DocumentCurrency{};
            // The walk books nothing and recomputes nothing but what the change sets.
            kh::db::HandlersDetached detached(bp, {&kh::db::DataSet::BeforeEdit, &kh::db::DataSet::BeforePost,
                                                   &kh::db::DataSet::AfterPost});
            // The former value is restored instead of false, so a walk started inside another one
            // does not end the outer one. The guard also does this when a line throws.
            const bool walkBefore = std::exchange(m_inWalk, true);
            const auto walkEnds = qScopeGuard([&] { m_inWalk = walkBefore; });
            walkLines(bp, be, change, c, [&](kh::db::DataSet& line) {
                if (change != HeaderChange::Currency)
                    return;
                const std::optional<Posart> posart = posartOf(line);
                if (posart != Posart::Article && posart != Posart::Deposit)
                    return;
                const double h = c.hauswaehrungFaktor;
                // Converts by way of the home currency: the old price with the stored header data,
                // then the result with the data the header holds now. Amounts and net follow,
                // since they depend on the new price.
                const Currency home = documentToHome(f(line, "BP_EINZELPREIS").asCurrency(), alt, h);
                f(line, "BP_EINZELPREIS").setAsCurrency(homeToDocument(home, documentCurrencyOf(be), h));
                BelegPosRechnen(line, c);
                f(line, "BP_NETTO").setAsCurrency(lineNetRounded(line, be, c));
            });
            // Runs after the last line is stored and inside the same action, so a failure here
            // takes the changed lines back as well.
            if (walkRebuildsTotals(change))
                UpdateBelegWerte(1, be, bp);
        });
    });
}

DocumentCurrency TDMBelegEK::storedHeaderCurrency()
{
    DocumentCurrency stored = documentCurrencyOf(TB_BelegEK);
    // Read from the database because TB_BelegEK may already hold the new currency in edit. A
    // header without a stored row keeps the values of the dataset.
    kh::db::Rows r = m_conn.select(
        QStringLiteral("SELECT BE_WAEHRKZ, BE_WAEHRFAKT, BE_WAEHREURO FROM BELEG WHERE BE_LFDNR = ?"),
        {f(TB_BelegEK, "BE_LFDNR").value()});
    if (r.next()) {
        stored.key = r.value(0).isNull() ? 1 : r.value(0).toInt();
        stored.factor = r.value(1).toDouble();
        stored.euro = r.value(2).toBool();
    }
    return stored;
}

} // namespace kh
