// The sales document module: its datasets, the header events and the
// operations on the whole document.
#include "documents/TDMBelegVK.h"

#include "documents/rules/DocumentCodes.h"
#include "documents/rules/DocumentLocks.h"
#include "documents/DocumentModuleRules.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/LineArithmetic.h"
#include "documents/rules/MasterDataCopy.h"
#include "documents/TDMPROCS.h"

#include "core/app/DocumentContext.h"
#include "core/app/ErrorTags.h"
#include "core/app/NumberRanges.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"
#include "core/db/Dialect.h"
#include "core/db/StoredProc.h"

#include <QScopeGuard>

#include <limits>

namespace kh {

// The constructor leaves this pointer alone, so creating a module does not make it the program's
// module. The destructor clears it only when it still names the module being destroyed, so another
// instance can come and go without touching it.
TDMBelegVK* DMBelegVK = nullptr;

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1StringView(name));
}

// Builds the label that goes with errors of one step: tag("16.1") gives "DMVK-(16.1) ", with the
// trailing space that separates it from the message text.
QString tag(const char* n)
{
    return QStringLiteral("DMVK-(%1) ").arg(QLatin1String(n));
}

} // namespace

// The datasets are built closed and without rules; the setup calls then attach links, filters and
// handlers. Those handlers capture this, so the module must stay at one address for its whole
// life, which is why it cannot be copied.
TDMBelegVK::TDMBelegVK(kh::db::Connection& conn, SalesModuleServices services)
    : TB_BelegVK(conn, QStringLiteral("BELEG"))
    , Tb_BelegPosVK(conn, QStringLiteral("BELEGPOS"))
    , Tb_KdVK(conn, QStringLiteral("KUNDEN"))
    , Tb_KdLiefadr(conn, QStringLiteral("LIEFERADRESSEN"))
    , TB_ArtikelBelegVK(conn, QStringLiteral("ARTIKEL"))
    , Tb_PartieVK(conn, QStringLiteral("PARTIE"))
    , TB_HA(conn, QStringLiteral("HAUPTARTIKEL"))
    , TB_AR(conn, QStringLiteral("ARTIKEL"))
    , TB_PA(conn, QStringLiteral("PARTIE"))
    , Tb_BelegZ(conn, QStringLiteral("BELEGZ"))
    , Tb_Auftrag(conn, QStringLiteral("AUFTRAG"))
    , Tb_ZahlungVK(conn, QStringLiteral("ZAHLUNGEN"))
    , Qy_Firma(conn, QStringLiteral("SELECT * FROM PARAMETER"))
    , Qy_KdPfand(conn)
    , Qy_AdrArt(conn)
    , Qy_AdrArt1(conn)
    , Qy_AdrArt2(conn)
    , Qy_OPListe(conn)
    , Tb_Pfandart(conn, QStringLiteral("PFANDART"))
    , Tb_Steuer(conn, QStringLiteral("STEUER"))
    , Tb_Waehrung(conn, QStringLiteral("WAEHRUNG"))
    , Tb_Hauptartikel(conn, QStringLiteral("HAUPTARTIKEL"))
    , m_conn(conn)
    , m_services(std::move(services))
    , m_procs(std::make_unique<TDMPROCS>(conn))
{
    // The header's BeforeInsert calls neueBelegNummer without testing it, so an unset service has
    // to be filled before the first insert can happen.
    drawNumbersWithProcedureUnlessSet(m_services.neueBelegNummer, conn);
    setupHeader();
    setupLines();
    setupOthers();
    setupOrderRow();
}

TDMBelegVK::~TDMBelegVK()
{
    if (DMBelegVK == this)
        DMBelegVK = nullptr;
}

// The context is fetched anew at each call, so a changed option or document kind counts from the
// next handler on. A handler that needs one consistent view keeps its own copy in a local
// variable.
DocumentRulesContext TDMBelegVK::ctx() const
{
    DocumentRulesContext c = m_services.context ? m_services.context() : DocumentRulesContext{};
    // Only the direction has a fallback. The document kind may stay null, and the header's
    // BeforeInsert then refuses the insert.
    if (c.richtung.isNull())
        c.richtung = u'V';
    return c;
}

// The kind stored in the current header row, which is not necessarily the kind the context says is
// being entered. It is empty when the header table is closed or the stored code is unknown, so
// callers comparing it with a kind get "not equal" in both cases.
std::optional<DocumentType> TDMBelegVK::headerKind() const
{
    return fromStored<DocumentType>(headerType());
}

QString TDMBelegVK::headerType() const
{
    // The const_cast is there only to reach FieldByName from a const method; the field is read,
    // not written. A closed table answers a null string.
    return TB_BelegVK.Active() ? const_cast<kh::db::Table&>(TB_BelegVK).FieldByName(QStringLiteral("BE_BELEGART")).asString()
                               : QString();
}

// Links the side tables into chains: header to customer to delivery addresses, line to stock
// article and lot, and main article to its own stock articles and lots. Moving the master row
// moves everything below it, so a detail must not be positioned by hand while its link is in
// force.
void TDMBelegVK::setupOthers()
{
    Tb_KdVK.setIndexFieldNames(QStringLiteral("KD_NUMMER"));
    Tb_KdVK.setMasterSource(&TB_BelegVK, QStringLiteral("BE_ADRESSNR"), QStringLiteral("KD_NUMMER"));
    Tb_KdLiefadr.setIndexName(QStringLiteral("IND_LA_KUNDE"));
    Tb_KdLiefadr.setMasterSource(&Tb_KdVK, QStringLiteral("KD_NUMMER"), QStringLiteral("LA_KDNR"));
    TB_ArtikelBelegVK.setMasterSource(&Tb_BelegPosVK, QStringLiteral("BP_HAUPTARTIKEL"), QStringLiteral("AR_ARTIKELNUMMER"));
    TB_ArtikelBelegVK.OnNewRecord = [](kh::db::DataSet& ds) { GB_INITARTIKEL(ds); };
    Tb_PartieVK.setIndexFieldNames(QStringLiteral("PA_NUMMER"));
    Tb_PartieVK.setMasterSource(&Tb_BelegPosVK, QStringLiteral("BP_PARTIE"), QStringLiteral("PA_NUMMER"));
    if (m_services.attachLotRules) {
        m_services.attachLotRules(Tb_PartieVK);
        m_services.attachLotRules(TB_PA);
    }
    TB_HA.setIndexFieldNames(QStringLiteral("HA_ARTIKELNUMMER"));
    // The NULL branch is needed because in SQL a comparison with NULL is not true: without it,
    // articles whose lock flag was never filled would vanish from the list.
    TB_HA.setFilterCondition(QStringLiteral("(HA_SPERRE IS NULL OR HA_SPERRE = ?)"), {false});
    // The link is chosen at each opening, so a changed option takes effect only after TB_AR is
    // closed and opened again. Option character 29 being '0' or absent limits the stock articles
    // to the current main article; with another character the table stands unlinked.
    TB_AR.BeforeOpen = [this](kh::db::DataSet&) {
        withTag(tag("46"), [&] {
            if (optionChar(ctx().vkOptionen, 29) == u'0' || optionChar(ctx().vkOptionen, 29).isNull())
                TB_AR.setMasterSource(&TB_HA, QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("AR_ARTIKELNUMMER"));
            else
                TB_AR.setMasterSource(nullptr);
        });
    };
    TB_PA.setIndexFieldNames(QStringLiteral("PA_ARTIKEL"));
    TB_PA.setMasterSource(&TB_HA, QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("PA_ARTIKEL"));
    TB_PA.setFilterCondition(QStringLiteral("(PA_ERLEDIGT IS NULL OR PA_ERLEDIGT = ?)"), {false});

    // The deposit type number is an integer, the account's article a text.
    const QString cast = m_conn.engine() == kh::db::Engine::PostgreSQL ? QStringLiteral("CAST(P.PF_NUMMER AS VARCHAR)")
                                                                       : QStringLiteral("CAST(P.PF_NUMMER AS TEXT)");
    Qy_KdPfand.setSQL(QStringList{QStringLiteral("SELECT A.*,P.PF_BEZEICHNUNG FROM ADRARTIKEL A"),
                                  QStringLiteral("INNER JOIN PFANDART P ON (A.AA_HARTNR=%1)").arg(cast),
                                  QStringLiteral("WHERE"), QStringLiteral("A.AA_TYP ='K' AND A.AA_ART='P'"),
                                  QStringLiteral("AND A.AA_ADRNR=:KD_NUMMER"), QStringLiteral("ORDER BY A.AA_HARTNR")});
    // The parameter :KD_NUMMER has the name of a customer column, and that is how the master row
    // supplies it. The other linked queries here follow the same pattern, so renaming a parameter
    // breaks its link.
    Qy_KdPfand.setMasterSource(&Tb_KdVK);
    // This query has no master source: Art, ARTIKEL and ADRESSE must be set by its user before it
    // is opened.
    Qy_AdrArt.setSQL(QStringList{QStringLiteral("SELECT * FROM ADRARTIKEL"), QStringLiteral("WHERE AA_TYP='K' "),
                                 QStringLiteral("AND AA_ART=:Art"), QStringLiteral("AND AA_HARTNR=:ARTIKEL"),
                                 QStringLiteral("AND AA_ADRNR=:ADRESSE")});
    // The link by the line's address and article is written as parameters.
    Qy_AdrArt1.setSQL(QStringList{QStringLiteral("SELECT * FROM ADRARTIKEL"),
                                  QStringLiteral("WHERE AA_TYP='K'  AND AA_ART='A'"),
                                  QStringLiteral("AND AA_ADRNR=:BP_ADRESSNR AND AA_HARTNR=:BP_HAUPTARTIKEL"),
                                  QStringLiteral("ORDER BY AA_ADRNR, AA_HARTNR")});
    Qy_AdrArt1.setMasterSource(&Tb_BelegPosVK);
    Qy_AdrArt2.setSQL(QStringList{QStringLiteral("SELECT * FROM AABELEG"),
                                  QStringLiteral("WHERE AA_ADRNR=:BP_ADRESSNR AND AA_HARTNR=:BP_HAUPTARTIKEL"),
                                  QStringLiteral("ORDER BY AA_ADRNR, AA_HARTNR")});
    Qy_AdrArt2.setMasterSource(&Tb_BelegPosVK);
    Qy_OPListe.setSQL(QStringList{QStringLiteral("SELECT * FROM OPLISTE"), QStringLiteral("WHERE BE_KENNZEICHEN='V'"),
                                  QStringLiteral("AND BE_BELEGART ='R'"), QStringLiteral("AND BE_ADRESSNR=:BE_ADRESSNR"),
                                  QStringLiteral("ORDER BY BE_ADRESSNR")});
    // The link is by address alone, so the list shows the type R rows of the header's customer,
    // not just those of the current document.
    Qy_OPListe.setMasterSource(&TB_BelegVK);

    // Numbers repeat across document types, so the supplements follow the type as well.
    Tb_BelegZ.setIndexName(QStringLiteral("PRIMARY"));
    Tb_BelegZ.BeforeOpen = [this](kh::db::DataSet&) {
        Tb_BelegZ.setMasterSource(&TB_BelegVK, QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                                  QStringLiteral("BEZ_ART;BEZ_BTYP;BEZ_NUMMER"));
    };
    Tb_BelegZ.OnNewRecord = [this](kh::db::DataSet& ds) {
        f(ds, "BEZ_ART").setValue(QStringLiteral("V"));
        f(ds, "BEZ_BTYP").setValue(QString(ctx().belegArt));
        GB_INITBELEGZUSATZ(ds);
    };
    // A payment belongs to its document by direction, type, address and
    // number: customer payments of this document only.
    Tb_ZahlungVK.setIndexName(QStringLiteral("ADRESSBELEG"));
    Tb_ZahlungVK.setMasterSource(&TB_BelegVK, QStringLiteral("BE_ADRESSNR;BE_NUMMER;BE_BELEGART"),
                                 QStringLiteral("ZA_ADRESSNR;ZA_BELEG;ZA_TYP"));
    Tb_ZahlungVK.setFilterCondition(QStringLiteral("ZA_ART = ?"), {QStringLiteral("K")});
    Tb_ZahlungVK.OnNewRecord = [this](kh::db::DataSet& ds) {
        GB_INITZAHLUNG(ds, QStringLiteral("K"), m_services.defaults ? m_services.defaults() : RecordDefaultsContext{});
    };
    Tb_Pfandart.setIndexFieldNames(QStringLiteral("PF_NUMMER"));
    Tb_Steuer.setIndexFieldNames(QStringLiteral("SS_NR"));
    Tb_Waehrung.setIndexFieldNames(QStringLiteral("WA_NR"));
    Tb_Hauptartikel.setIndexFieldNames(QStringLiteral("HA_ARTIKELNUMMER"));
}

// Masters are opened before the tables that follow them. TB_HA, TB_AR, TB_PA, Tb_BelegZ,
// Tb_Auftrag and the queries stay closed here, and code that uses a table which may be closed has
// to test Active() first.
void TDMBelegVK::OpenTables()
{
    TB_BelegVK.Open();
    Tb_BelegPosVK.Open();
    Tb_KdVK.Open();
    Tb_KdLiefadr.Open();
    TB_ArtikelBelegVK.Open();
    Tb_PartieVK.Open();
    Tb_ZahlungVK.Open();
    for (kh::db::Table* t : {&Tb_Pfandart, &Tb_Steuer, &Tb_Waehrung, &Tb_Hauptartikel})
        t->Open();
}

void TDMBelegVK::CloseTables()
{
    // Details come before their masters, so closing a master does not move a detail that is still
    // open. The list also covers tables OpenTables leaves closed, but not Qy_Firma and
    // MT_BelegPosPF.
    for (kh::db::DataSet* d : std::initializer_list<kh::db::DataSet*>{
             &Tb_Auftrag, &Qy_OPListe, &Qy_AdrArt2, &Qy_AdrArt1, &Qy_AdrArt, &Qy_KdPfand, &Tb_ZahlungVK, &Tb_BelegZ, &TB_PA, &TB_AR, &TB_HA,
             &Tb_PartieVK, &TB_ArtikelBelegVK, &Tb_KdLiefadr, &Tb_KdVK, &Tb_BelegPosVK, &TB_BelegVK, &Tb_Pfandart,
             &Tb_Steuer, &Tb_Waehrung, &Tb_Hauptartikel})
        d->Close();
}

// A new header passes BeforeInsert, which draws the number, and then OnNewRecord, which writes it
// into the row. A stored header passes BeforeEdit, which keeps the old values for the currency
// conversion, and then the check in BeforePost.
void TDMBelegVK::setupHeader()
{
    // The context goes in as a function, not as a value, so that the kind can be asked for when it
    // is needed instead of being fixed at construction.
    keepHeadersOfKind(TB_BelegVK, [this] { return ctx(); });
    TB_BelegVK.BeforeInsert = [this](kh::db::DataSet&) {
        const DocumentRulesContext c = ctx();
        // Without a document kind there is no range to draw from. The test stands before the draw,
        // so a refused insert uses up no number.
        if (c.belegArt.isNull())
            throw kh::db::Abort();
        qint64 nummer = 0;
        const bool drawn = m_services.neueBelegNummer(QString(c.richtung), QString(c.belegArt), nummer);
        // The number travels to OnNewRecord through this member. It is overwritten even when the
        // draw fails, and is then 0 unless the service wrote something else, so after an aborted
        // insert it does not hold the previous number.
        LetzteNummer = nummer;
        if (!drawn)
            throw kh::db::Abort();
    };
    TB_BelegVK.OnNewRecord = [this](kh::db::DataSet& be) {
        withTag(tag("10"), [&] {
            const DocumentRulesContext c = ctx();
            const RecordDefaultsContext d = m_services.defaults ? m_services.defaults() : RecordDefaultsContext{};
            initNewHeader(be, LetzteNummer, c, d, [&] {
                if (m_services.lagerVorgabe)
                    f(be, "BE_LAGER").setValue(m_services.lagerVorgabe());
                // With the option set, the delivery date is the day after the clock's date, else
                // the same day. addDays carries over month ends: the 31st becomes the 1st of the
                // next month.
                f(be, "BE_LIEFDAT").setValue(c.vkOption(VkOpt::LieferdatumMorgen) ? d.today().addDays(1) : d.today());
            });
        });
    };
    TB_BelegVK.BeforeEdit = [this](kh::db::DataSet&) { BelegSpeichern(); };
    TB_BelegVK.BeforePost = [this](kh::db::DataSet& be) { checkHeaderBeforePost(be, &Tb_Waehrung, ctx()); };
    TB_BelegVK.BeforeDelete = [this](kh::db::DataSet& be) {
        // The lines go first, while the header row they are linked to still exists; an exception
        // here stops the header's own deletion. The handler opens no transaction of its own, so a
        // deletion belongs in DeleteBeleg, which wraps header and lines together.
        withTag(tag("16"), [&] {
            deleteHeaderWithLines(be, Tb_BelegPosVK, *m_procs, ctx(), QStringLiteral("VK-Beleg gelöscht"), tag("16.1"));
        });
    };
    refuseHeaderLockedElsewhere(TB_BelegVK);
    // VAT per slot, gross profit and its percentage, gross in home currency.
    for (const char* n : {"BE_STEUER1", "BE_STEUER2", "BE_STEUER3", "BE_STEUER4", "BE_STGESAMT", "BE_ERLOES",
                          "BE_BRUTTO_EUR", "BE_ERLPROZ"})
        TB_BelegVK.addCalculatedField(QString::fromLatin1(n), kh::db::FieldType::Currency);
    TB_BelegVK.OnCalcFields = [this](kh::db::DataSet& be) { UpdateCalcWerte(be, ctx()); };
}

// Keeps the header as it was before the edit, for BelegLaden, PreisUmrechnen and Waehrungswechsel.
// Those use field indices as snapshot positions, which holds only while the calculated fields
// stand behind the stored ones: one calculated field at index 5 would shift each later value by
// one.
void TDMBelegVK::BelegSpeichern()
{
    m_headerSnapshot.clear();
    // Minus one marks a column that was not found. PreisUmrechnen then leaves prices unconverted,
    // and Waehrungswechsel falls back to the factor 1.
    m_idxWaehrEuro = m_idxWaehrFakt = -1;
    for (int i = 0; i < TB_BelegVK.fieldCount(); ++i) {
        const kh::db::Field& field = TB_BelegVK.fields(i);
        if (!field.isCalculated())
            m_headerSnapshot << field.value();
        // the first field of each name, as the field list gives them
        if (m_idxWaehrEuro < 0 && field.name() == QLatin1String("BE_WAEHREURO"))
            m_idxWaehrEuro = i;
        if (m_idxWaehrFakt < 0 && field.name() == QLatin1String("BE_WAEHRFAKT"))
            m_idxWaehrFakt = i;
    }
}

// Puts the snapshot back into the current row, leaving the first four fields as they are, along
// with read-only and auto-increment fields. A snapshot of four values or fewer, including an empty
// one, changes nothing.
void TDMBelegVK::BelegLaden()
{
    for (int i = 4; i < m_headerSnapshot.size() && i < TB_BelegVK.fieldCount(); ++i)
        if (!TB_BelegVK.fields(i).isReadOnly() && !TB_BelegVK.fields(i).isAutoIncrement())
            TB_BelegVK.fields(i).setValue(m_headerSnapshot[i]);
}

void TDMBelegVK::Kundenzuweisen(kh::db::DataSet& kopf)
{
    withTag(tag("44"), [&] {
        if (!m_services.kundenStamm)
            return;
        const QVariant neu = f(*m_services.kundenStamm, "KD_NUMMER").value();
        // A stored document moved to another customer takes the rules of a
        // changed customer number: range, the re-booking lock, the question,
        // and its lines follow in the same transaction as the header.
        const bool andereNummer = neu.toLongLong() != f(kopf, "BE_ADRESSNR").asInteger();
        // A move needs four things together: a different number, the module's own header table, a
        // row that is not being inserted, and a table that is not empty. Another dataset passed as
        // kopf just gets the customer's data, without question or line walk.
        const bool umbuchen = andereNummer && &kopf == &TB_BelegVK && kopf.State() != kh::db::DataSetState::Insert
                              && !kopf.IsEmpty();
        // The number's own check holds for a new document as well.
        if (andereNummer)
            ValidateHeaderField(QStringLiteral("BE_ADRESSNR"), neu);
        const bool calc = kopf.autoCalcFields();
        kopf.setAutoCalcFields(false);
        // The guard restores automatic calculation on each way out: the declined question, an
        // exception and the normal end.
        const auto calcBack = qScopeGuard([&] { kopf.setAutoCalcFields(calc); });
        if (!kopf.isEditing()) {
            // Taking a customer is no change the header's edit rule stands guard over.
            kh::db::HandlersDetached detached(kopf, {&kh::db::DataSet::BeforeEdit});
            kopf.Edit();
        }
        // The question comes after Edit because a refusal answers with Cancel, and before
        // runAsOneAction so that no transaction is held open while the user thinks.
        if (umbuchen && !adressWechselFreigegeben())
            return;
        // The order of steps matters. The customer is copied first so that the order row and the
        // lines take the new address from the header, and AuftragAnlegen must precede Post because
        // it can write a new order number into BE_URAUFTRAG.
        auto zuweisen = [&] {
            GB_KundenZuweisen(kopf, *m_services.kundenStamm);
            const std::optional<DocumentType> art = fromStored<DocumentType>(f(kopf, "BE_BELEGART").asString());
            if (ctx().vkOption(VkOpt::AutomatischeAuftragsanlage) && (art == DocumentType::Invoice || art == DocumentType::DeliveryNote))
                AuftragAnlegen();
            if (umbuchen)
                BelegPosUpdate(HeaderChange::Address);
            kopf.Post();
        };
        // A plain assignment has no such recovery: if it throws, the header stays in edit with the
        // values entered so far.
        if (umbuchen)
            runAsOneAction(m_conn, zuweisen, [this] { backToStoredDocument(); });
        else
            zuweisen();
    });
}

// Shared by Kundenzuweisen and by the change event of BE_ADRESSNR. The lock is tested first, so a
// document that cannot be moved brings a message and no question. After false the header edit is
// already cancelled, and callers must not go on writing to the row.
bool TDMBelegVK::adressWechselFreigegeben()
{
    kh::db::DataSet& be = TB_BelegVK;
    if (GB_BELEGNotChange(be)) {
        showInformation(QStringLiteral("Umbuchen ist nicht mehr möglich"));
        be.Cancel();
        return false;
    }
    if (!askYesNo(QStringLiteral("Wollen Sie den Beleg wirklich auf die neue Adresse umbuchen ?\r\nBeachten Sie , "
                                 "daß mögliche Adress-Artikel-Informationen\r\nnicht umgebucht werden !"))) {
        be.Cancel();
        return false;
    }
    return true;
}

void TDMBelegVK::backToStoredDocument()
{
    // The edits of header and lines are dropped with the rolled-back writes:
    // both show the stored document again.
    for (kh::db::DataSet* d : {static_cast<kh::db::DataSet*>(&Tb_BelegPosVK), static_cast<kh::db::DataSet*>(&TB_BelegVK)})
        if (d->isEditing())
            d->Cancel();
    if (Tb_Auftrag.Active() && Tb_Auftrag.isEditing())
        Tb_Auftrag.Cancel();
    reloadAfterFailure();
}

void TDMBelegVK::SetzeDruckKennzeichen(kh::db::DataSet& kopf)
{
    withTag(tag("8"), [&] {
        // Setting the printed flag is not treated as an edit of the document: with both handlers
        // detached, no snapshot is taken and checkHeaderBeforePost does not run.
        kh::db::HandlersDetached detached(kopf, {&kh::db::DataSet::BeforeEdit, &kh::db::DataSet::BeforePost});
        try {
            kopf.Edit();
            f(kopf, "BE_AUSGEDRUCKT").setValue(true);
            kopf.Post();
        } catch (...) {
            // Without this the header would stay in edit after a failed post. If it was already
            // being edited when the method was called, those other changes are dropped too.
            if (kopf.isEditing())
                kopf.Cancel();
            throw;
        }
    });
}

bool TDMBelegVK::CheckBelegSperre()
{
    return headerLockFree(TB_BelegVK);
}

// Checks only the address number and the date; other field names pass. It runs before the value is
// accepted and refuses by throwing, while HeaderFieldChanged deals with the consequences
// afterwards.
void TDMBelegVK::ValidateHeaderField(const QString& field, const QVariant& value)
{
    if (field == QLatin1String("BE_ADRESSNR")) {
        const qint64 nr = value.toLongLong();
        // Both limits are inclusive. With a range of 10000 to 19999, 19999 passes and 20000 is
        // refused. Without any range, 1 is the lowest number, so text that is no number, which
        // toLongLong turns into 0, is refused as well.
        qint64 von = 1, bis = std::numeric_limits<qint64>::max();
        if (m_services.kundenNummernkreis) {
            m_services.kundenNummernkreis(von, bis);
        } else if (const DocumentRulesContext c = ctx(); c.nummernkreise) {
            // The customer range of the number ranges the program holds.
            if (const RangeBounds* b = c.nummernkreise->find(QStringLiteral("K"))) {
                von = b->von;
                bis = b->bis;
            }
        }
        // Null and blank are tested separately because toLongLong makes 0 of them, which a range
        // starting at 0 would let through.
        if (value.isNull() || value.toString().trimmed().isEmpty() || nr < von || nr > bis)
            throw TaggedError(QStringLiteral("Nummer ungültig !"));
    } else if (field == QLatin1String("BE_DATUM")) {
        checkHeaderDate(value, m_services.abgBis ? m_services.abgBis() : QDate());
    }
}

// For a header still being inserted, the address, date, delivery date and supplier number are
// accepted without a question or a line walk. On a stored header the user confirms first, then the
// change is pushed into the lines.
bool TDMBelegVK::HeaderFieldChanged(const QString& field)
{
    kh::db::DataSet& be = TB_BelegVK;
    const bool edit = be.State() == kh::db::DataSetState::Edit;
    auto ask = [&](const QString& text) {
        if (askYesNo(text))
            return true;
        // Cancel drops the whole header edit, not just the field that was asked about.
        be.Cancel();
        return false;
    };
    if (field == QLatin1String("BE_ADRESSNR")) {
        if (!edit)
            return true;
        return withTag(tag("34"), [&] {
            if (!adressWechselFreigegeben())
                return false;
            BelegPosUpdate(HeaderChange::Address);
            return true;
        });
    }
    if (field == QLatin1String("BE_DATUM")) {
        if (!edit)
            return true;
        if (!ask(QStringLiteral("Wollen Sie den Beleg wirklich auf das neue Datum umbuchen ?")))
            return false;
        // The calculated fields of the lines are held during the walk and switched back on both
        // paths, after success and before the exception travels on.
        const bool calc = Tb_BelegPosVK.autoCalcFields();
        Tb_BelegPosVK.setAutoCalcFields(false);
        try {
            BelegPosUpdate(HeaderChange::Date);
        } catch (...) {
            Tb_BelegPosVK.setAutoCalcFields(calc);
            throw;
        }
        Tb_BelegPosVK.setAutoCalcFields(calc);
        return true;
    }
    if (field == QLatin1String("BE_LIEFDAT")) {
        if (!edit)
            return true;
        return withTag(tag("40"), [&] {
            if (!ask(QStringLiteral("Wollen Sie das Lieferdatum wirklich ändern ?")))
                return false;
            BelegPosUpdate(HeaderChange::DeliveryDate);
            return true;
        });
    }
    if (field == QLatin1String("BE_NUMMER_LIEFERANT")) {
        if (!edit)
            return true;
        return withTag(tag("36"), [&] {
            if (!ask(QStringLiteral("Wollen Sie die interne Nummer ändern ?")))
                return false;
            BelegPosUpdate(HeaderChange::SupplierNumber);
            return true;
        });
    }
    if (field == QLatin1String("BE_LIEFADR")) {
        // The delivery address columns in the header describe the previous choice. They are
        // emptied in insert as well as edit, so that an old name or street does not stay beside a
        // new address number.
        for (const char* n : {"BE_L_NAME1", "BE_L_NAME2", "BE_L_LKZ", "BE_L_ORT", "BE_L_PLZ", "BE_L_STRASSE", "BE_L_ILN"})
            f(be, n).setValue(QString());
        return true;
    }
    if (field == QLatin1String("BE_WAEHRKZ")) {
        // Only the header takes the new currency here. The prices of the lines are converted by
        // Waehrungswechsel, which compares the header with its snapshot.
        if (Tb_Waehrung.Active())
            GB_SetWaehrung(Tb_Waehrung, be);
        return true;
    }
    return true;
}

void TDMBelegVK::reloadAfterFailure()
{
    // The rolled-back transaction leaves these rows as the failed action wrote them.
    rereadAfterRollback({&TB_ArtikelBelegVK, &Tb_PartieVK}, TB_BelegVK, Tb_BelegPosVK);
}

void TDMBelegVK::oneAction(const std::function<void()>& f)
{
    runAsOneAction(m_conn, f, [this] { reloadAfterFailure(); });
}

void TDMBelegVK::DeleteBeleg()
{
    // The transaction spans the BeforeDelete handler too, so lines already removed come back if
    // the header row itself cannot be deleted.
    oneAction([&] { TB_BelegVK.Delete(); });
}

// Converts a line price from the currency in the header snapshot to the one now in kopf. It relies
// on BelegSpeichern having run before the currency was changed, because the old factor is no
// longer in the header.
Currency TDMBelegVK::PreisUmrechnen(kh::db::DataSet& kopf, kh::db::DataSet& position)
{
    // The snapshot must reach past both indices: with 12 as the larger one it needs at least 13
    // values. Otherwise the price is returned as it stands.
    if (m_idxWaehrEuro < 0 || m_idxWaehrFakt < 0 || m_headerSnapshot.size() <= std::max(m_idxWaehrEuro, m_idxWaehrFakt))
        return f(position, "BP_EINZELPREIS").asCurrency();
    DocumentCurrency alt;
    // value() answers a null variant for an index out of range, so a missing currency column gives
    // key 0 here instead of a bad access.
    alt.key = m_headerSnapshot.value(TB_BelegVK.fieldNames().indexOf(QStringLiteral("BE_WAEHRKZ"))).toInt();
    alt.factor = m_headerSnapshot[m_idxWaehrFakt].toDouble();
    alt.euro = m_headerSnapshot[m_idxWaehrEuro].toBool();
    const DocumentCurrency neu = documentCurrencyOf(kopf);
    const double h = ctx().hauswaehrungFaktor;
    // Through the home currency by the one conversion convention of the system.
    const Currency home = documentToHome(f(position, "BP_EINZELPREIS").asCurrency(), alt, h);
    return homeToDocument(home, neu, h);
}

void TDMBelegVK::Waehrungswechsel()
{
    const DocumentCurrency neu = documentCurrencyOf(TB_BelegVK);
    const int idxKz = int(TB_BelegVK.fieldNames().indexOf(QStringLiteral("BE_WAEHRKZ")));
    // Key 1 counts as the home currency, and so does a header without a currency column. The old
    // side has to come from the snapshot, since the header already carries the new key.
    const bool altHeim = idxKz < 0 || m_headerSnapshot.value(idxKz).toInt() == 1;
    const double altFaktor = m_idxWaehrFakt >= 0 ? m_headerSnapshot.value(m_idxWaehrFakt).toDouble() : 1;
    changeLinesCurrency(Tb_BelegPosVK, neu, altHeim, altFaktor, tag("42"),
                        [this] { BelegPosUpdate(HeaderChange::Currency); });
}

} // namespace kh
