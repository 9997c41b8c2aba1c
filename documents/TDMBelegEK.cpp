// The purchase document module: its datasets, the header events and the
// operations on the whole document.
#include "documents/TDMBelegEK.h"

#include "documents/rules/DocumentCodes.h"
#include "documents/DocumentModuleRules.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/MasterDataCopy.h"
#include "documents/SupplementRules.h"
#include "documents/TDMPROCS.h"

#include "core/app/DocumentContext.h"
#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"

namespace kh {

TDMBelegEK* DMBelegEK = nullptr;

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1StringView(name));
}

// tag("10") gives "DBEK-(10) ", the prefix that marks which operation of this module an error came
// from.
QString tag(const char* n)
{
    return QStringLiteral("DBEK-(%1) ").arg(QLatin1String(n));
}

} // namespace

// The services are moved into m_services, so the body must use the member and not the parameter.
// The handlers installed below capture this and read the services when they run.
TDMBelegEK::TDMBelegEK(kh::db::Connection& conn, PurchaseModuleServices services)
    : TB_BelegEK(conn, QStringLiteral("BELEG"))
    , TB_BELEGPOSEK(conn, QStringLiteral("BELEGPOS"))
    , TB_ArtikelBelegEK(conn, QStringLiteral("ARTIKEL"))
    , Tb_LieferEK(conn, QStringLiteral("LIEFER"))
    , Tb_Auftrag(conn, QStringLiteral("AUFTRAG"))
    , TB_HA(conn, QStringLiteral("HAUPTARTIKEL"))
    , TB_AR(conn, QStringLiteral("ARTIKEL"))
    , TB_PA(conn, QStringLiteral("PARTIE"))
    , Tb_BelegZ(conn, QStringLiteral("BELEGZ"))
    , Tb_PartieEK(conn, QStringLiteral("PARTIE"))
    , Tb_ZahlungEK(conn, QStringLiteral("ZAHLUNGEN"))
    , Qy_AdrArtInfo(conn)
    , Tb_BelegPosZ(conn, QStringLiteral("BELEGPOSZ"))
    , Qy_CheckBelegLieferant(conn)
    , Tb_Pfandart(conn, QStringLiteral("PFANDART"))
    , Tb_Steuer(conn, QStringLiteral("STEUER"))
    , Tb_Waehrung(conn, QStringLiteral("WAEHRUNG"))
    , Tb_Hauptartikel(conn, QStringLiteral("HAUPTARTIKEL"))
    , m_conn(conn)
    , m_services(std::move(services))
    , m_procs(std::make_unique<TDMPROCS>(conn))
{
    // The BeforeInsert handler calls neueBelegNummer without testing it, so it has to be set
    // before the first insert.
    drawNumbersWithProcedureUnlessSet(m_services.neueBelegNummer, conn);
    setupHeader();
    setupLines();
    setupOthers();
}

TDMBelegEK::~TDMBelegEK()
{
    // Another module may be registered by now; its pointer is left alone.
    if (DMBelegEK == this)
        DMBelegEK = nullptr;
}

DocumentRulesContext TDMBelegEK::ctx() const
{
    DocumentRulesContext c = m_services.context ? m_services.context() : DocumentRulesContext{};
    // Whatever direction the supplied context carries, this module works on purchase documents, so
    // the rules called with it see "E".
    c.richtung = u'E';
    return c;
}

std::optional<DocumentType> TDMBelegEK::headerKind() const
{
    return fromStored<DocumentType>(headerType());
}

QString TDMBelegEK::headerType() const
{
    // The dataset's accessors are not const; the cast serves reading only, and nothing may be
    // changed through it.
    auto& be = const_cast<kh::db::Table&>(TB_BelegEK);
    // A closed or empty header table gives an empty text, which callers must handle; the
    // supplement's OnNewRecord falls back to the context's type.
    return be.Active() && !be.IsEmpty() ? f(be, "BE_BELEGART").asString().trimmed().toUpper() : QString();
}

// Links the remaining tables in three groups: those following the header, those following the
// current line, and TB_AR and TB_PA, which follow TB_HA and so are independent of the document
// shown. ARTIKEL, PARTIE and HAUPTARTIKEL are each opened through two tables for that reason;
// moving one does not move the other.
void TDMBelegEK::setupOthers()
{
    TB_ArtikelBelegEK.BeforeOpen = [this](kh::db::DataSet&) {
        TB_ArtikelBelegEK.setMasterSource(&TB_BELEGPOSEK, QStringLiteral("BP_HAUPTARTIKEL"),
                                          QStringLiteral("AR_ARTIKELNUMMER"));
    };
    TB_ArtikelBelegEK.AfterOpen = [this](kh::db::DataSet& ds) {
        if (m_services.setFieldFormat)
            m_services.setFieldFormat(ds);
    };
    TB_ArtikelBelegEK.OnNewRecord = [](kh::db::DataSet& ds) { GB_INITARTIKEL(ds); };
    Tb_LieferEK.setIndexFieldNames(QStringLiteral("LI_NUMMER"));
    Tb_LieferEK.setMasterSource(&TB_BelegEK, QStringLiteral("BE_ADRESSNR"), QStringLiteral("LI_NUMMER"));
    Tb_Auftrag.setIndexFieldNames(QStringLiteral("AU_NR"));
    Tb_Auftrag.setMasterSource(&TB_BelegEK, QStringLiteral("BE_URAUFTRAG"), QStringLiteral("AU_NR"));
    TB_HA.setIndexFieldNames(QStringLiteral("HA_ARTIKELNUMMER"));
    // A main article whose block flag was never set counts as not blocked, so NULL is accepted
    // beside false.
    TB_HA.setFilterCondition(QStringLiteral("(HA_SPERRE IS NULL OR HA_SPERRE = ?)"), {false});
    TB_AR.setMasterSource(&TB_HA, QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("AR_ARTIKELNUMMER"));
    TB_PA.setIndexFieldNames(QStringLiteral("PA_ARTIKEL"));
    TB_PA.setMasterSource(&TB_HA, QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("PA_ARTIKEL"));
    Tb_PartieEK.setIndexFieldNames(QStringLiteral("PA_NUMMER"));
    Tb_PartieEK.setMasterSource(&TB_BELEGPOSEK, QStringLiteral("BP_PARTIE"), QStringLiteral("PA_NUMMER"));
    // Both tables on PARTIE get the rules, so a lot is treated alike whether it is reached from a
    // line or from the main article.
    if (m_services.attachLotRules) {
        m_services.attachLotRules(Tb_PartieEK);
        m_services.attachLotRules(TB_PA);
    }
    Tb_ZahlungEK.setIndexName(QStringLiteral("ADRESSBELEG"));
    Tb_ZahlungEK.setMasterSource(&TB_BelegEK, QStringLiteral("BE_ADRESSNR;BE_NUMMER"),
                                 QStringLiteral("ZA_ADRESSNR;ZA_BELEG"));
    // Payments are shown here, booked elsewhere.
    Tb_ZahlungEK.BeforeInsert = Tb_ZahlungEK.BeforeEdit = Tb_ZahlungEK.BeforeDelete = [](kh::db::DataSet&) {
        throw kh::db::Abort();
    };
    // The three parameters are not linked to any table; whoever opens the query has to set Art,
    // Artikel and Adresse first.
    Qy_AdrArtInfo.setSQL(QStringList{QStringLiteral("SELECT * FROM ADRARTIKEL"),
                                     QStringLiteral("WHERE AA_TYP='L' AND AA_ART=:Art"),
                                     QStringLiteral("AND AA_HARTNR=:Artikel AND AA_ADRNR=:Adresse")});
    Tb_BelegPosZ.setIndexName(QStringLiteral("IND_BPZ_REF"));
    Tb_BelegPosZ.setMasterSource(&TB_BELEGPOSEK, QStringLiteral("BP_LFDNUMMER"), QStringLiteral("BP_LFDNUMMER"));
    // The document key is copied from the line together with its running number. The header's
    // BeforeDelete finds these rows by that key, so a row without it would outlive its document.
    Tb_BelegPosZ.OnNewRecord = [this](kh::db::DataSet& z) {
        kh::db::DataSet& bp = TB_BELEGPOSEK;
        for (const char* n : {"BP_LFDNUMMER", "BP_KENNZEICHEN", "BP_BELEGART", "BP_BELEGNUMMER"})
            f(z, n).setValue(f(bp, n).value());
    };
    // The number is checked against the supplier's other purchase documents,
    // not against every supplier's, nor against the document itself.
    Qy_CheckBelegLieferant.setSQL(
        QStringLiteral("EXECUTE PROCEDURE checkbeleglieferant(:Nummer, :Lieferant, :LfdNr)"));

    // Numbers repeat across document types, so the supplements follow the type as well.
    Tb_BelegZ.setIndexName(QStringLiteral("PRIMARY"));
    // The link is set again before each open, so the supplement starts out tied to the header even
    // if the master was changed in between.
    Tb_BelegZ.BeforeOpen = [this](kh::db::DataSet&) {
        Tb_BelegZ.setMasterSource(&TB_BelegEK, QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                                  QStringLiteral("BEZ_ART;BEZ_BTYP;BEZ_NUMMER"));
    };
    // Direction and type are filled here because they are part of the link to the header. For
    // example, an empty headerType() with context type "R" stores "R".
    Tb_BelegZ.OnNewRecord = [this](kh::db::DataSet& ds) {
        f(ds, "BEZ_ART").setValue(QStringLiteral("E"));
        f(ds, "BEZ_BTYP").setValue(headerType().isEmpty() ? QString(ctx().belegArt) : headerType());
        GB_INITBELEGZUSATZ(ds);
    };
    // Recalculates BEZ_EO at each post through this table, so a total typed by hand in a "K" or
    // "C" row is overwritten.
    Tb_BelegZ.BeforePost = [](kh::db::DataSet& ds) { belegZusatzVorPost(ds); };
    Tb_Pfandart.setIndexFieldNames(QStringLiteral("PF_NUMMER"));
    Tb_Steuer.setIndexFieldNames(QStringLiteral("SS_NR"));
    Tb_Waehrung.setIndexFieldNames(QStringLiteral("WA_NR"));
    Tb_Hauptartikel.setIndexFieldNames(QStringLiteral("HA_ARTIKELNUMMER"));
}

// Masters are opened before the tables that follow them: header, lines, then supplier, article and
// lot. Order, payments and supplements are not opened here; AuftragDesBelegs opens the order when
// it is needed.
void TDMBelegEK::OpenTables()
{
    TB_BelegEK.Open();
    TB_BELEGPOSEK.Open();
    Tb_LieferEK.Open();
    TB_ArtikelBelegEK.Open();
    Tb_PartieEK.Open();
    for (kh::db::Table* t : {&Tb_Pfandart, &Tb_Steuer, &Tb_Waehrung, &Tb_Hauptartikel})
        t->Open();
    // The short names the lines show beside their deposit type.
    m_pfandKurz.clear();
    kh::db::Rows r = m_conn.select(QStringLiteral("SELECT PF_NUMMER, PF_KURZ FROM PFANDART"));
    while (r.next())
        m_pfandKurz.insert(r.value(0).toLongLong(), r.value(1).toString().trimmed());
}

// Runs against the direction of the links: what hangs on a line closes before the lines, and the
// lines before the header. A master closed first would still have open followers. The lookup
// tables have no link and come last.
void TDMBelegEK::CloseTables()
{
    for (kh::db::DataSet* d : std::initializer_list<kh::db::DataSet*>{
             &Qy_CheckBelegLieferant, &Tb_BelegPosZ, &Qy_AdrArtInfo, &Tb_ZahlungEK, &Tb_BelegZ, &TB_PA, &TB_AR,
             &TB_HA, &Tb_Auftrag, &Tb_PartieEK, &TB_ArtikelBelegEK, &Tb_LieferEK, &TB_BELEGPOSEK, &TB_BelegEK,
             &Tb_Pfandart, &Tb_Steuer, &Tb_Waehrung, &Tb_Hauptartikel})
        d->Close();
}

// Installs the life cycle of a header. BeforeInsert draws the number, OnNewRecord puts it into the
// row, BeforePost checks the row and BeforeDelete clears what belongs to it.
void TDMBelegEK::setupHeader()
{
    keepHeadersOfKind(TB_BelegEK, [this] { return ctx(); });
    TB_BelegEK.BeforeInsert = [this](kh::db::DataSet&) {
        const DocumentRulesContext c = ctx();
        // Without a document type there is no number range to draw from, so the insert ends before
        // a number is used up.
        if (c.belegArt.isNull() || c.belegArt.isSpace())
            throw kh::db::Abort();
        qint64 nummer = 0;
        const bool drawn = m_services.neueBelegNummer(QString(c.richtung), QString(c.belegArt), nummer);
        // Carries the number from here to OnNewRecord, which runs next in the same insert. It is
        // also set when drawing failed, so a value here is no proof that a document exists.
        LetzteNummer = nummer;
        if (!drawn) {
            showInformation(QStringLiteral("konnte keine neue Belegnummer erzeugen !"));
            throw kh::db::Abort();
        }
    };
    TB_BelegEK.OnNewRecord = [this](kh::db::DataSet& be) {
        withTag(tag("10"), [&] {
            const DocumentRulesContext c = ctx();
            const RecordDefaultsContext d = m_services.defaults ? m_services.defaults() : RecordDefaultsContext{};
            // The presets are passed as a callback, so initNewHeader decides when they are written
            // relative to its own defaults. BE_LAGER is touched only when a service supplies it.
            initNewHeader(be, LetzteNummer, c, d, [&] {
                f(be, "BE_LAGERORT").setValue(LagerortVorgabe);
                f(be, "BE_ERNTEFIRMA").setValue(ErntefirmaVorgabe);
                if (m_services.lagerVorgabe)
                    f(be, "BE_LAGER").setValue(m_services.lagerVorgabe());
            });
        });
    };
    TB_BelegEK.BeforePost = [this](kh::db::DataSet& be) {
        // Written at each post, so the field names the user who last saved the header and not the
        // one who created it.
        f(be, "BE_USER").setValue(ctx().benutzer);
        checkHeaderBeforePost(be, &Tb_Waehrung, ctx());
    };
    // The deletions here are several statements. DeleteBeleg wraps them in one action so that they
    // succeed or fail together; a direct Delete on the table does not do that by itself.
    TB_BelegEK.BeforeDelete = [this](kh::db::DataSet& be) {
        withTag(tag("12"), [&] {
            // The supplements go with the document.
            const QVariantList key{f(be, "BE_KENNZEICHEN").value(), f(be, "BE_BELEGART").value(),
                                   f(be, "BE_NUMMER").value()};
            // The key was copied into values beforehand, so the two statements below do not depend
            // on where the header stands after this call.
            deleteHeaderWithLines(be, TB_BELEGPOSEK, *m_procs, ctx(), QStringLiteral("Einkaufsbeleg gelöscht"));
            m_conn.exec(QStringLiteral("DELETE FROM BELEGZ WHERE BEZ_ART = ? AND BEZ_BTYP = ? AND BEZ_NUMMER = ?"), key);
            m_conn.exec(QStringLiteral("DELETE FROM BELEGPOSZ WHERE BP_KENNZEICHEN = ? AND BP_BELEGART = ? "
                                       "AND BP_BELEGNUMMER = ?"),
                        key);
        });
    };
    refuseHeaderLockedElsewhere(TB_BelegEK);
    TB_BelegEK.OnCalcFields = [this](kh::db::DataSet& be) { UpdateCalcWerte(be, ctx()); };
}

bool TDMBelegEK::CheckBelegSperre()
{
    return headerLockFree(TB_BelegEK);
}

bool TDMBelegEK::AuftragDesBelegs()
{
    kh::db::DataSet& be = TB_BelegEK;
    // A new header in an otherwise empty table still counts, hence the isEditing test. A missing
    // order number reads as 0 and ends here, before the order table is opened.
    if (!be.Active() || (be.IsEmpty() && !be.isEditing()) || f(be, "BE_URAUFTRAG").asInteger() <= 0)
        return false;
    // Opened on first use: most purchase documents carry no order.
    if (!Tb_Auftrag.Active())
        Tb_Auftrag.Open();
    // The order table follows BE_URAUFTRAG, so being empty means that the number points to no
    // existing order.
    return !Tb_Auftrag.IsEmpty();
}

// Rejects a value by throwing and accepts it by returning. Fields other than the two named here
// pass unchecked. HeaderFieldChanged handles the consequences of an accepted value separately.
void TDMBelegEK::ValidateHeaderField(const QString& field, const QVariant& value)
{
    if (field == QLatin1String("BE_DATUM")) {
        checkHeaderDate(value, m_services.abgBis ? m_services.abgBis() : QDate());
    } else if (field == QLatin1String("BE_NUMMER_LIEFERANT")) {
        const QString nummer = value.toString().trimmed();
        // A blank number is allowed, and with the option off no query is run.
        if (nummer.isEmpty() || !ctx().ekOption(EkOpt::BelegnummerPruefen))
            return;
        kh::db::DataSet& be = TB_BelegEK;
        Qy_CheckBelegLieferant.setParam(QStringLiteral("Nummer"), nummer);
        Qy_CheckBelegLieferant.setParam(QStringLiteral("Lieferant"), f(be, "BE_ADRESSNR").asInteger());
        Qy_CheckBelegLieferant.setParam(QStringLiteral("LfdNr"), f(be, "BE_LFDNR").asInteger());
        Qy_CheckBelegLieferant.Open();
        // The procedure's OK column is read as "already taken": true leads to the refusal.
        const bool vergeben = f(Qy_CheckBelegLieferant, "OK").asBoolean();
        Qy_CheckBelegLieferant.Close();
        if (vergeben)
            throw TaggedError(QStringLiteral("Nummer schon vorhanden"));
    }
}

// Returns false only when the user declined, and the header edit is then already cancelled. While
// a header is being inserted the questions are skipped and the lines are left alone, because they
// have nothing old to follow.
bool TDMBelegEK::HeaderFieldChanged(const QString& field)
{
    kh::db::DataSet& be = TB_BelegEK;
    const bool edit = be.State() == kh::db::DataSetState::Edit;
    auto walkAfterYes = [&](const QString& frage, HeaderChange change) {
        if (!edit)
            return true;
        if (!askYesNo(frage)) {
            // Cancel drops all unsaved changes of the header, not just the field that was asked
            // about.
            be.Cancel();
            return false;
        }
        BelegPosUpdate(change);
        return true;
    };
    if (field == QLatin1String("BE_DATUM"))
        return walkAfterYes(QStringLiteral("Wollen Sie den Beleg auf das neue Datum umbuchen ?"), HeaderChange::Date);
    if (field == QLatin1String("BE_LIEFDAT"))
        return walkAfterYes(QStringLiteral("Wollen Sie das Lieferdatum ändern ?"), HeaderChange::DeliveryDate);
    if (field == QLatin1String("BE_NUMMER_LIEFERANT"))
        return walkAfterYes(QStringLiteral("Wollen Sie die LS-Nummer ändern ?"), HeaderChange::SupplierNumber);
    if (field == QLatin1String("BE_WAEHRKZ") && Tb_Waehrung.Active())
        GB_SetWaehrung(Tb_Waehrung, be);
    return true;
}

void TDMBelegEK::reloadAfterFailure()
{
    rereadAfterRollback({&TB_ArtikelBelegEK, &Tb_PartieEK, &Tb_Hauptartikel}, TB_BelegEK, TB_BELEGPOSEK);
}

// Lines are cancelled before the header, since they depend on it. Pending edits have to end before
// the tables are read again.
void TDMBelegEK::backToStoredDocument()
{
    for (kh::db::Table* d : {&TB_BELEGPOSEK, &TB_BelegEK})
        if (d->isEditing())
            d->Cancel();
    reloadAfterFailure();
}

void TDMBelegEK::LieferantUmbuchen(kh::db::DataSet& lieferant)
{
    kh::db::DataSet& be = TB_BelegEK;
    kh::db::DataSet& bp = TB_BELEGPOSEK;
    // Determined before umbuchen changes the header's state. A header still being inserted has no
    // stored lines to carry along.
    const bool mitZeilen = bp.Active() && !bp.IsEmpty() && be.State() != kh::db::DataSetState::Insert;
    auto umbuchen = [&] {
        // Assigning a supplier sets the header with calculated fields held back, so they are not
        // worked out on a half-changed row.
        kh::db::withCalculationsHeld(be, [&] {
            if (!be.isEditing())
                be.Edit();
            GB_LieferantenZuweisen(be, lieferant);
        });
        // The lines follow the supplier without booking anything again.
        if (mitZeilen)
            BelegPosUpdate(HeaderChange::Address);
        be.Post();
    };
    // A new header is handled directly, because backToStoredDocument would cancel the insert and
    // lose what was entered. For a stored document, header and lines change as one action and
    // return to the stored state on failure.
    if (be.State() == kh::db::DataSetState::Insert)
        umbuchen();
    else
        runAsOneAction(m_conn, umbuchen, [this] { backToStoredDocument(); });
}

// Inside this method f is the passed action and hides the field helper of the same name. After a
// failure the tables are reread, but pending edits are not cancelled as in backToStoredDocument.
void TDMBelegEK::oneAction(const std::function<void()>& f)
{
    runAsOneAction(m_conn, f, [this] { reloadAfterFailure(); });
}

void TDMBelegEK::DeleteBeleg()
{
    oneAction([&] { TB_BelegEK.Delete(); });
}

// Returns true only after the deletion went through. Each step before it can end the call with
// nothing changed, and a missing right or password service counts as a refusal.
bool TDMBelegEK::BelegLoeschen()
{
    if (TB_BelegEK.IsEmpty())
        return false;
    if (!m_services.checkRight || !m_services.checkRight(1))
        return false;
    // Refused before anyone is asked for a password.
    if (f(TB_BelegEK, "BE_GDI").asBoolean()) {
        showInformation(QStringLiteral("Beleg bereits übergeben !"));
        return false;
    }
    if (!askYesNo(QStringLiteral("Wollen Sie den Beleg wirklich löschen ?")))
        return false;
    if (!m_services.askPassword || !m_services.askPassword(QStringLiteral("Beleg löschen")))
        return false;
    DeleteBeleg();
    return true;
}

// Asks for its own right and then the password, with no yes/no question between. The header row is
// not written here; true tells the caller that the release was granted and logged.
bool TDMBelegEK::BelegEntsperren()
{
    if (TB_BelegEK.IsEmpty())
        return false;
    if (!m_services.checkRight || !m_services.checkRight(2))
        return false;
    if (!m_services.askPassword || !m_services.askPassword(QStringLiteral("Beleg entsperren")))
        return false;
    // Changes after the hand-over to accounting are traceable.
    withTag(tag("13"), [&] {
        // The user name is cut to ten characters for the log entry, so longer names that share
        // their first ten cannot be told apart there.
        m_procs->SP_SETPROTOKOLL(ctx().benutzer.left(10), QStringLiteral("ENTSPERRT"),
                                 f(TB_BelegEK, "BE_NUMMER").asInteger(), QStringLiteral("Einkaufsbeleg entsperrt"));
    });
    return true;
}

} // namespace kh
