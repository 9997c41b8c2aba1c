// The order module: its datasets, the header and order-row events and the
// actions on the whole order.
#include "documentflow/TDMAUFTRAG.h"

#include "documentflow/OrderNumbers.h"

#include "documents/DocumentModuleRules.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/LineArithmetic.h"
#include "documents/rules/MasterDataCopy.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"

#include <QScopeGuard>

#include <utility>

namespace kh {

// Set from outside; the destructor clears it when it points to the module being destroyed.
TDMAUFTRAG* DMAUFTRAG = nullptr;

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

QString tag(const char* n)
{
    return QStringLiteral("DAUF-(%1)").arg(QLatin1String(n));
}

// Null, blank text and 0 all count as no number, so a field holding "0" is refused just like an
// empty one.
bool emptyNumber(kh::db::Field& fld)
{
    return fld.isNull() || fld.asString().trimmed().isEmpty() || fld.asInteger() == 0;
}

} // namespace

TDMAUFTRAG::TDMAUFTRAG(kh::db::Connection& conn, OrderModuleServices services)
    : Tb_Beleg(conn, QStringLiteral("BELEG"))
    , Tb_Auftrag(conn, QStringLiteral("AUFTRAG"))
    , Tb_BelegPos(conn, QStringLiteral("BELEGPOS"))
    , Tb_KdVK(conn, QStringLiteral("KUNDEN"))
    , Tb_KdLiefAdr(conn, QStringLiteral("LIEFERADRESSEN"))
    , Tb_Pfand(conn, QStringLiteral("PFANDART"))
    , Tb_AULiefer(conn, QStringLiteral("LIEFER"))
    , TB_HA(conn, QStringLiteral("HAUPTARTIKEL"))
    , TB_AR(conn, QStringLiteral("ARTIKEL"))
    , TB_PA(conn, QStringLiteral("PARTIE"))
    , Qy_KdArtikel(conn)
    , Qy_ArtikelBelegVK(conn)
    , Tb_Pfandart(conn, QStringLiteral("PFANDART"))
    , Tb_Steuer(conn, QStringLiteral("STEUER"))
    , Tb_Waehrung(conn, QStringLiteral("WAEHRUNG"))
    , m_conn(conn)
    , m_services(std::move(services))
{
    // The number services get their defaults before the handlers are set up, because those call
    // them without a test. The other services stay optional and are tested where they are used.
    // The default below holds conn by reference, so the connection must outlive the module.
    drawNumbersWithProcedureUnlessSet(m_services.neueBelegNummer, conn);
    if (!m_services.neueAuftragsNummer)
        m_services.neueAuftragsNummer = [&conn](qint64 l, qint64 a) { return kh::SetNeueAuftragsNummer(conn, l, a); };
    setupHeader();
    setupOrderRow();
    setupLines();
    setupOthers();
}

TDMAUFTRAG::~TDMAUFTRAG()
{
    // Tested so that destroying a second instance does not clear the pointer to the one in use.
    if (DMAUFTRAG == this)
        DMAUFTRAG = nullptr;
}

// Direction and kind are fixed to V and F whatever the service delivers, so the shared document
// rules treat this module's headers as orders. The context is fetched anew on each call, so a
// changed option takes effect at the next event.
DocumentRulesContext TDMAUFTRAG::ctx() const
{
    DocumentRulesContext c = m_services.context ? m_services.context() : DocumentRulesContext{};
    c.richtung = u'V';
    c.belegArt = u'F';
    return c;
}

RecordDefaultsContext TDMAUFTRAG::defaults() const
{
    return m_services.defaults ? m_services.defaults() : RecordDefaultsContext{};
}

void TDMAUFTRAG::setupOthers()
{
    Tb_KdVK.setIndexFieldNames(QStringLiteral("KD_NUMMER"));
    // Links form a chain: the header's address number selects the customer, and the customer
    // selects its delivery addresses. Moving the header therefore moves both.
    Tb_KdVK.setMasterSource(&Tb_Beleg, QStringLiteral("BE_ADRESSNR"), QStringLiteral("KD_NUMMER"));
    Tb_KdLiefAdr.setIndexName(QStringLiteral("IND_LA_KUNDE"));
    Tb_KdLiefAdr.setMasterSource(&Tb_KdVK, QStringLiteral("KD_NUMMER"), QStringLiteral("LA_KDNR"));
    Tb_Pfand.setIndexFieldNames(QStringLiteral("PF_NUMMER"));
    Tb_Pfand.setMasterSource(&Tb_BelegPos, QStringLiteral("BP_PFANDNR"), QStringLiteral("PF_NUMMER"));
    Tb_AULiefer.setIndexFieldNames(QStringLiteral("LI_NUMMER"));
    Tb_AULiefer.setMasterSource(&Tb_Auftrag, QStringLiteral("AU_LIEFER"), QStringLiteral("LI_NUMMER"));
    TB_HA.setIndexFieldNames(QStringLiteral("HA_ARTIKELNUMMER"));
    TB_AR.setIndexFieldNames(QStringLiteral("AR_ARTIKELNUMMER"));
    TB_AR.setMasterSource(&TB_HA, QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("AR_ARTIKELNUMMER"));
    TB_PA.setIndexFieldNames(QStringLiteral("PA_ARTIKEL"));
    TB_PA.setMasterSource(&TB_HA, QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("PA_ARTIKEL"));
    // The parameter names are column names of BELEGPOS, so the master link can fill them from the
    // current line. Renaming one breaks the lookup.
    Qy_KdArtikel.setSQL(QStringList{QStringLiteral("SELECT * FROM ADRARTIKEL"), QStringLiteral("WHERE AA_TYP='K'"),
                                    QStringLiteral("AND AA_HARTNR=:BP_HAUPTARTIKEL"),
                                    QStringLiteral("AND AA_ADRNR=:BP_ADRESSNR"),
                                    QStringLiteral("ORDER BY AA_HARTNR,AA_ADRNR")});
    Qy_KdArtikel.setMasterSource(&Tb_BelegPos);
    Qy_ArtikelBelegVK.setSQL(QStringList{QStringLiteral("SELECT * FROM ARTIKEL"), QStringLiteral("WHERE"),
                                         QStringLiteral("AR_ARTIKELNUMMER=:BP_HAUPTARTIKEL"),
                                         QStringLiteral("ORDER BY AR_ARTIKELNUMMER")});
    Qy_ArtikelBelegVK.setMasterSource(&Tb_BelegPos);
    Tb_Pfandart.setIndexFieldNames(QStringLiteral("PF_NUMMER"));
    Tb_Steuer.setIndexFieldNames(QStringLiteral("SS_NR"));
    Tb_Waehrung.setIndexFieldNames(QStringLiteral("WA_NR"));
}

// Masters are opened before their details. The deposit, supplier, article and batch tables and the
// two line queries are not opened here; whoever needs them opens them, while CloseTables closes
// them as well.
void TDMAUFTRAG::OpenTables()
{
    Tb_Beleg.Open();
    Tb_Auftrag.Open();
    Tb_BelegPos.Open();
    Tb_KdVK.Open();
    Tb_KdLiefAdr.Open();
    for (kh::db::Table* t : {&Tb_Pfandart, &Tb_Steuer, &Tb_Waehrung})
        t->Open();
}

// Linked sets go before their masters, so closing a master does not make an open detail follow it.
void TDMAUFTRAG::CloseTables()
{
    for (kh::db::DataSet* d : std::initializer_list<kh::db::DataSet*>{
             &Qy_ArtikelBelegVK, &Qy_KdArtikel, &TB_PA, &TB_AR, &TB_HA, &Tb_AULiefer, &Tb_Pfand, &Tb_KdLiefAdr,
             &Tb_KdVK, &Tb_BelegPos, &Tb_Auftrag, &Tb_Beleg, &Tb_Pfandart, &Tb_Steuer, &Tb_Waehrung})
        d->Close();
}

void TDMAUFTRAG::setupHeader()
{
    keepHeadersOfKind(Tb_Beleg, [this] { return ctx(); });
    // Numbers are drawn before the new record exists, so an Abort here prevents the insert. Both
    // members are reset first, so a refused insert leaves no number of an earlier order behind.
    // OnNewRecord of header and order row read them afterwards.
    Tb_Beleg.BeforeInsert = [this](kh::db::DataSet&) {
        AuftragsNummer = 0;
        LieferscheinNummer = 0;
        const bool option38 = ctx().vkOption(VkOpt::LieferscheinGleichAuftrag);
        if (option38) {
            qint64 l = 0;
            const bool drawn = m_services.neueBelegNummer(QStringLiteral("V"), QStringLiteral("L"), l);
            if (!drawn) {
                showInformation(QStringLiteral("Lieferscheinummer konnte nicht generiert werden - Nummerkreis bitte prüfen"));
                throw kh::db::Abort();
            }
            LieferscheinNummer = l;
        }
        qint64 nr = 0;
        if (!m_services.neueBelegNummer(QStringLiteral("V"), QStringLiteral("F"), nr)) {
            showInformation(QStringLiteral("Auftragsnummer konnte nicht generiert werden - Nummerkreis bitte prüfen"));
            throw kh::db::Abort();
        }
        AuftragsNummer = nr;
        // With option 38 the number drawn for kind F is only an input: the service derives the
        // final order number from it and the delivery note number.
        if (option38)
            withTag(tag("17"), [&] { AuftragsNummer = m_services.neueAuftragsNummer(LieferscheinNummer, nr); });
    };
    Tb_Beleg.OnNewRecord = [this](kh::db::DataSet& be) {
        withTag(tag("18"), [&] {
            const DocumentRulesContext c = ctx();
            initNewHeader(be, AuftragsNummer, c, defaults(), [&] {
                // Orders keep stock only with sales option 69.
                f(be, "BE_LAGER").setValue(c.vkOption(VkOpt::AuftragMitBestand));
            });
        });
    };
    // Takes the snapshot of the old values before the first change. KundeZuweisen,
    // KopfFeldVerlassen, PreisUmrechnen and Waehrungswechsel compare with it or convert from it.
    Tb_Beleg.BeforeEdit = [this](kh::db::DataSet&) { BelegSpeichern(); };
    Tb_Beleg.BeforePost = [this](kh::db::DataSet& be) {
        // AuftragSpeichern makes the same test earlier; this one also covers direct posts such as
        // the one in RabatteUebernehmen.
        if (emptyNumber(f(be, "BE_ADRESSNR")) || f(be, "BE_NUMMER").asInteger() == 0) {
            showInformation(QStringLiteral("Beleg nicht korrekt !"));
            throw kh::db::Abort();
        }
        withTag(tag("14"), [&] {
            if (Tb_Waehrung.Active())
                GB_SetWaehrung(Tb_Waehrung, be);
            f(be, "BE_USER").setValue(ctx().benutzer);
        });
    };
    // Clears the dependent rows before the header goes. DeleteAuftrag wraps the whole in one
    // action, so a failure at a line brings back the order row as well; a direct Tb_Beleg.Delete
    // does not get that wrapping here.
    Tb_Beleg.BeforeDelete = [this](kh::db::DataSet&) {
        if (Erledigt()) {
            showInformation(QStringLiteral("Auftrag bereits erledigt - Löschen nicht möglich!"));
            throw kh::db::Abort();
        }
        withTag(tag("10"), [&] {
            if (Tb_Auftrag.Active() && !Tb_Auftrag.IsEmpty())
                Tb_Auftrag.Delete();
            // Posts made while the lines are being deleted do not run the line's own post rules;
            // its delete handlers stay attached.
            kh::db::HandlersDetached detached(Tb_BelegPos, {&kh::db::DataSet::BeforePost, &kh::db::DataSet::AfterPost});
            // Deleting moves the cursor to a remaining line, so the loop needs no Next and ends
            // when the set is empty.
            Tb_BelegPos.First();
            while (!Tb_BelegPos.IsEmpty())
                Tb_BelegPos.Delete();
        });
    };
    refuseHeaderLockedElsewhere(Tb_Beleg);
    // The tax of each rate slot and their sum, shown on the order's value block.
    for (const char* n : {"BE_STEUER1", "BE_STEUER2", "BE_STEUER3", "BE_STEUER4", "BE_STGESAMT"})
        Tb_Beleg.addCalculatedField(QString::fromLatin1(n), kh::db::FieldType::Currency);
    Tb_Beleg.OnCalcFields = [this](kh::db::DataSet& be) { UpdateCalcWerte(be, ctx()); };
}

void TDMAUFTRAG::setupOrderRow()
{
    Tb_Auftrag.setIndexFieldNames(QStringLiteral("AU_NR"));
    Tb_Auftrag.setMasterSource(&Tb_Beleg, QStringLiteral("BE_NUMMER"), QStringLiteral("AU_NR"));
    Tb_Auftrag.OnNewRecord = [this](kh::db::DataSet& au) {
        withTag(tag("34"), [&] {
            const DocumentRulesContext c = ctx();
            if (c.vkOption(VkOpt::LieferscheinGleichAuftrag))
                f(au, "AU_KDBELEG").setValue(LieferscheinNummer);
            // The supplier is filled in only if the option is on, a number is set and the open
            // master table contains it. Otherwise AU_LIEFER stays empty and BeforePost refuses the
            // row until a supplier is chosen.
            if (c.vkOption(VkOpt::Standardlieferant) && StandardLieferant != 0 && m_services.lieferStamm && m_services.lieferStamm->Active()
                && m_services.lieferStamm->Locate(QStringLiteral("LI_NUMMER"), StandardLieferant))
                Lieferanten_Fuellen(*m_services.lieferStamm);
            f(au, "AU_DATUM").setValue(defaults().today());
            f(au, "AU_USER").setValue(c.benutzer.left(10));
            f(au, "AU_ERLEDIGT").setValue(false);
        });
    };
    Tb_Auftrag.BeforePost = [](kh::db::DataSet& au) {
        if (emptyNumber(f(au, "AU_LIEFER"))) {
            showInformation(QStringLiteral("Lieferantennummer fehlt im Auftrag !"));
            throw kh::db::Abort();
        }
    };
}

// A closed table or a missing order row counts as not finished, so the header can still be
// deleted.
bool TDMAUFTRAG::Erledigt()
{
    return Tb_Auftrag.Active() && !Tb_Auftrag.IsEmpty() && f(Tb_Auftrag, "AU_ERLEDIGT").asBoolean();
}

void TDMAUFTRAG::Lieferanten_Fuellen()
{
    if (m_services.lieferStamm)
        Lieferanten_Fuellen(*m_services.lieferStamm);
}

// Copies from the record li stands on and leaves the order row in edit; storing it is up to the
// caller. The values are copies, so later changes in the supplier master do not reach the order by
// themselves.
void TDMAUFTRAG::Lieferanten_Fuellen(kh::db::DataSet& li)
{
    withTag(QStringLiteral("AUF-(48) "), [&] {
        kh::db::DataSet& au = Tb_Auftrag;
        if (!au.isEditing())
            au.Edit();
        withTag(QStringLiteral("AUF-(50) "), [&] {
            static const char* const pairs[][2] = {
                {"AU_LIEFER", "LI_NUMMER"}, {"AU_LNAME", "LI_NAME1"},  {"AU_LNAME2", "LI_NAME2"},
                {"AU_LSTRASSE", "LI_STRASSE"}, {"AU_LLKZ", "LI_LKZ"}, {"AU_LPLZ", "LI_PLZ"},
                {"AU_LORT", "LI_ORT"},      {"AU_LBEM1", "LI_BEM1"},   {"AU_LBEM2", "LI_BEM2"},
                {"AU_PROVISION", "LI_PROVISION"}};
            for (const auto& p : pairs)
                f(au, p[0]).setValue(f(li, p[1]).value());
        });
    });
}

// Works like Lieferanten_Fuellen for the customer columns, and likewise stores nothing.
// KundeZuweisen calls it so that header and order row name the same customer.
void TDMAUFTRAG::Kunden_Fuellen(kh::db::DataSet& kd)
{
    withTag(QStringLiteral("AUF-(52) "), [&] {
        kh::db::DataSet& au = Tb_Auftrag;
        if (!au.isEditing())
            au.Edit();
        withTag(QStringLiteral("AUF-(54) "), [&] {
            static const char* const pairs[][2] = {
                {"AU_KUNDE", "KD_NUMMER"}, {"AU_KNAME", "KD_NAME1"}, {"AU_KNAME2", "KD_NAME2"},
                {"AU_KSTRASSE", "KD_STRASSE"}, {"AU_KLKZ", "KD_LKZ"}, {"AU_KPLZ", "KD_PLZ"},
                {"AU_KORT", "KD_ORT"},      {"AU_KBEM1", "KD_BEM1"},  {"AU_KBEM2", "KD_BEM2"}};
            for (const auto& p : pairs)
                f(au, p[0]).setValue(f(kd, p[1]).value());
        });
    });
}

qint64 TDMAUFTRAG::SetNeueAuftragsNummer(qint64 lieferschein, qint64 auftrag)
{
    return m_services.neueAuftragsNummer(lieferschein, auftrag);
}

// Brings the sets back to what is stored after a failed action, without touching one in edit, so
// typed values survive. A line in edit stops everything, since rereading its header could move the
// line set. With the header in edit only the lines are reread. Errors here are swallowed so that
// they do not hide the failure that led here.
void TDMAUFTRAG::reloadAfterFailure()
{
    auto reread = [](kh::db::DataSet& d) {
        try {
            if (d.Active() && !d.isEditing())
                d.Refresh();
        } catch (const std::exception&) {
        }
    };
    if (Tb_BelegPos.isEditing())
        return;
    if (Tb_Beleg.Active() && !Tb_Beleg.isEditing()) {
        reread(Tb_Beleg);
        reread(Tb_Auftrag);
    }
    reread(Tb_BelegPos);
}

// Calls can nest: linesFollowHeader runs AuftragSpeichern, which opens an action of its own inside
// the outer one. runAsOneAction must therefore accept being called within a running action.
void TDMAUFTRAG::oneAction(const std::function<void()>& fn)
{
    runAsOneAction(m_conn, fn, [this] { reloadAfterFailure(); });
}

// The header comes first because its insert draws the numbers the order row uses. If the row
// cannot be appended the header is cancelled too, so no header is left without its order row.
// Nothing is stored until AuftragSpeichern.
void TDMAUFTRAG::NeuerAuftrag()
{
    Tb_Beleg.Append();
    try {
        Tb_Auftrag.Append();
    } catch (...) {
        Tb_Beleg.Cancel();
        throw;
    }
}

void TDMAUFTRAG::AuftragSpeichern()
{
    // The order row needs its header stored first; a refused order row rolls
    // the header back with it, and both stay in edit with what was typed.
    const bool beEdit = Tb_Beleg.isEditing();
    // Both states are noted before the first post, since posting one set may change the other's
    // state.
    const bool auEdit = Tb_Auftrag.isEditing();
    if (!beEdit && !auEdit)
        return;
    // Repeats the tests of the two BeforePost handlers, so that neither row is written when the
    // other would be refused.
    if (auEdit && emptyNumber(f(Tb_Auftrag, "AU_LIEFER"))) {
        showInformation(QStringLiteral("Lieferantennummer fehlt im Auftrag !"));
        throw kh::db::Abort();
    }
    if (beEdit && (emptyNumber(f(Tb_Beleg, "BE_ADRESSNR")) || f(Tb_Beleg, "BE_NUMMER").asInteger() == 0)) {
        showInformation(QStringLiteral("Beleg nicht korrekt !"));
        throw kh::db::Abort();
    }
    // The order row goes first: it already carries the header's number, and
    // posting the header re-reads its detail. Both checks above ran before
    // anything was written, so a refusal keeps every entry.
    oneAction([&] {
        if (auEdit)
            withTag(tag("40"), [&] { Tb_Auftrag.Post(); });
        if (beEdit)
            withTag(tag("6"), [&] { Tb_Beleg.Post(); });
    });
}

// The order row is cancelled first, while its header still stands on the same order. Sets not in
// edit are left alone, so calling this without pending input does nothing.
void TDMAUFTRAG::AuftragVerwerfen()
{
    if (Tb_Auftrag.isEditing())
        Tb_Auftrag.Cancel();
    if (Tb_Beleg.isEditing())
        Tb_Beleg.Cancel();
}

void TDMAUFTRAG::DeleteAuftrag()
{
    oneAction([&] { Tb_Beleg.Delete(); });
}

// Stores nothing in the database: it copies the header's field values into memory. Position i in
// the snapshot belongs to field i of Tb_Beleg, which is why the readers look up positions in
// Tb_Beleg.fieldNames().
void TDMAUFTRAG::BelegSpeichern()
{
    m_headerSnapshot.clear();
    for (int i = 0; i < Tb_Beleg.fieldCount(); ++i)
        m_headerSnapshot << Tb_Beleg.fields(i).value();
}

// An unknown field or a snapshot not yet taken gives an invalid QVariant, which reads as 0 or
// empty text.
QVariant TDMAUFTRAG::storedHeaderValue(const QString& field) const
{
    const int i = int(Tb_Beleg.fieldNames().indexOf(field));
    return i >= 0 ? m_headerSnapshot.value(i) : QVariant();
}

// Returns false only when the user declines the move, and then the pending changes are already
// cancelled. With 1001 stored and customer 1002 chosen, the question is asked and the lines
// follow. With 1001 chosen again, the address data are copied and the header stays in edit for a
// later save.
bool TDMAUFTRAG::KundeZuweisen(kh::db::DataSet& kunde)
{
    kh::db::DataSet& be = Tb_Beleg;
    // Going into edit takes the snapshot that the comparison below needs.
    if (!be.isEditing())
        be.Edit();
    // Only a stored order moves its lines; a new one has none yet.
    const bool umbuchen = be.State() == kh::db::DataSetState::Edit
                          && storedHeaderValue(QStringLiteral("BE_ADRESSNR")).toLongLong()
                                 != f(kunde, "KD_NUMMER").asInteger();
    GB_KundenZuweisen(be, kunde);
    Kunden_Fuellen(kunde);
    return !umbuchen || HeaderFieldChanged(QStringLiteral("BE_ADRESSNR"));
}

// Called when a header field is left; true lets the input go on. A new header has no stored value
// to compare with, so it passes without a question.
bool TDMAUFTRAG::KopfFeldVerlassen(const QString& field)
{
    kh::db::DataSet& be = Tb_Beleg;
    if (be.State() != kh::db::DataSetState::Edit)
        return true;
    const QVariant jetzt = be.FieldByName(field).value();
    const QVariant vorher = storedHeaderValue(field);
    // Unchanged means both null, or both set with equal text. Null against an empty text counts as
    // a change, because only one of them is null.
    if (jetzt.isNull() == vorher.isNull() && (jetzt.isNull() || jetzt.toString() == vorher.toString()))
        return true;
    return HeaderFieldChanged(field);
}

void TDMAUFTRAG::LieferadresseZuweisen(kh::db::DataSet& adresse)
{
    // Copying an address is no change of the order's data the lines follow:
    // the header is edited without its edit rules and stored at once.
    kh::db::DataSet& be = Tb_Beleg;
    // Without BeforeEdit the snapshot is not taken again. If the header was already in edit, the
    // save below also stores its other pending changes.
    kh::db::HandlersDetached detached(be, {&kh::db::DataSet::BeforeEdit});
    const bool calc = be.autoCalcFields();
    be.setAutoCalcFields(false);
    // Puts the calculation setting back on any way out, including an error from the copy or the
    // save.
    const auto calcBack = qScopeGuard([&] { be.setAutoCalcFields(calc); });
    withTag(QStringLiteral("AUF-(16) "), [&] {
        if (!be.isEditing())
            be.Edit();
        GB_LieferadresseZuweisen(be, adresse);
        AuftragSpeichern();
    });
}

// The lines are updated while the header still holds its new values in edit, and the header is
// stored after them. If either step fails, the action is undone and the error passed on.
void TDMAUFTRAG::linesFollowHeader(HeaderChange change, bool suspendCalcFields)
{
    // The lines and the header change together or not at all: the header
    // (with a pending order row) is stored in the same transaction.
    const bool calc = Tb_BelegPos.autoCalcFields();
    // Switched off for the date changes only; both the normal and the error path restore the
    // earlier setting.
    if (suspendCalcFields)
        Tb_BelegPos.setAutoCalcFields(false);
    try {
        oneAction([&] {
            AuftragPosUpdate(change);
            AuftragSpeichern();
        });
    } catch (...) {
        Tb_BelegPos.setAutoCalcFields(calc);
        throw;
    }
    Tb_BelegPos.setAutoCalcFields(calc);
}

// True means the caller may go on, false that the user declined and the change was dropped.
// Address and dates ask first and then move the lines; other fields pass without a question.
bool TDMAUFTRAG::HeaderFieldChanged(const QString& field)
{
    kh::db::DataSet& be = Tb_Beleg;
    const bool edit = be.State() == kh::db::DataSetState::Edit;
    auto ask = [&](const QString& text) {
        if (askYesNo(text))
            return true;
        // The whole pending change goes, the order row's part of it too.
        withTag(tag("19"), [&] {
            be.Cancel();
            if (Tb_Auftrag.isEditing())
                Tb_Auftrag.Cancel();
        });
        return false;
    };
    if (field == QLatin1String("BE_ADRESSNR")) {
        // Outside edit state nothing is asked and the result is true; in edit state a "no" makes
        // the same expression false. The short circuit keeps the question from appearing for a new
        // order.
        if (!edit || !ask(QStringLiteral("Wollen Sie den Beleg wirklich auf die neue Adresse umbuchen ?")))
            return !edit;
        linesFollowHeader(HeaderChange::Address, false);
        return true;
    }
    if (field == QLatin1String("BE_DATUM") || field == QLatin1String("BE_LIEFDAT")) {
        const bool datum = field == QLatin1String("BE_DATUM");
        if (!edit || !ask(datum ? QStringLiteral("Wollen Sie den Beleg wirklich auf das neue Datum umbuchen ?")
                                : QStringLiteral("Wollen Sie das Lieferdatum wirklich ändern ?")))
            return !edit;
        linesFollowHeader(datum ? HeaderChange::Date : HeaderChange::DeliveryDate, true);
        return true;
    }
    // Only the header's currency data are refreshed here; converting the line prices is left to
    // Waehrungswechsel.
    if (field == QLatin1String("BE_WAEHRKZ")) {
        if (Tb_Waehrung.Active())
            GB_SetWaehrung(Tb_Waehrung, be);
        return true;
    }
    return true;
}

// Takes a line price from the old currency to that of kopf by way of the home currency. The old
// currency comes from the snapshot, so the header must have gone into edit before its currency was
// changed.
Currency TDMAUFTRAG::PreisUmrechnen(kh::db::DataSet& kopf, kh::db::DataSet& position)
{
    const QStringList names = Tb_Beleg.fieldNames();
    const int kz = int(names.indexOf(QStringLiteral("BE_WAEHRKZ")));
    const int euro = int(names.indexOf(QStringLiteral("BE_WAEHREURO")));
    const int fakt = int(names.indexOf(QStringLiteral("BE_WAEHRFAKT")));
    // Without a usable snapshot the old currency is unknown, and the price is returned
    // unconverted.
    if (kz < 0 || euro < 0 || fakt < 0 || m_headerSnapshot.size() <= std::max({kz, euro, fakt}))
        return f(position, "BP_EINZELPREIS").asCurrency();
    DocumentCurrency alt;
    alt.key = m_headerSnapshot[kz].toInt();
    alt.factor = m_headerSnapshot[fakt].toDouble();
    alt.euro = m_headerSnapshot[euro].toBool();
    const double h = ctx().hauswaehrungFaktor;
    return homeToDocument(documentToHome(f(position, "BP_EINZELPREIS").asCurrency(), alt, h), documentCurrencyOf(kopf), h);
}

// Expects the new currency in the header and the old one in the snapshot. Key 1 stands for the
// home currency, and a missing key column is treated the same way.
void TDMAUFTRAG::Waehrungswechsel()
{
    const DocumentCurrency neu = documentCurrencyOf(Tb_Beleg);
    const int kz = int(Tb_Beleg.fieldNames().indexOf(QStringLiteral("BE_WAEHRKZ")));
    const int fakt = int(Tb_Beleg.fieldNames().indexOf(QStringLiteral("BE_WAEHRFAKT")));
    const bool altHeim = kz < 0 || m_headerSnapshot.value(kz).toInt() == 1;
    const double altFaktor = fakt >= 0 ? m_headerSnapshot.value(fakt).toDouble() : 1;
    changeLinesCurrency(Tb_BelegPos, neu, altHeim, altFaktor, tag("38") + u' ',
                        [this] { AuftragPosUpdate(HeaderChange::Currency); });
}

void TDMAUFTRAG::RabatteUebernehmen(double rabatt, double provision, double entsorgung, double verguetung)
{
    oneAction([&] {
        kh::db::DataSet& be = Tb_Beleg;
        const std::pair<const char*, double> rates[] = {
            {"BE_RABATT", rabatt}, {"BE_ENTSORGUNG", entsorgung}, {"BE_VERGUETUNG", verguetung}, {"BE_PROVISION", provision}};
        const HeaderChange changes[] = {HeaderChange::Discount, HeaderChange::Disposal, HeaderChange::Compensation,
                                        HeaderChange::Commission};
        // Position i links a rate to its kind of change, so both arrays must keep the same order.
        // A passed rate that differs from the header's current value triggers the update: with
        // BE_RABATT at 3 and rabatt 2 the Discount update runs, with 3 and 3 it does not. The
        // passed values are only compared, not written.
        for (size_t i = 0; i < std::size(rates); ++i)
            if (f(be, rates[i].first).asFloat() != rates[i].second)
                AuftragPosUpdate(changes[i]);
        // The header is stored after the line updates in the same action, so a refused header
        // takes them back as well.
        if (be.isEditing())
            be.Post();
    });
}

} // namespace kh
