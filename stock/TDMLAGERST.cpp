/*
 * Runs batches of stock and deposit bookings: two table datasets, one per posting kind, are
 * pointed at a batch table by name, filled through dataset event handlers and booked by a stored
 * procedure. The prefix argument picks the dataset together with its booked flag. The flag is read
 * before a batch is opened, because the handlers that refuse changes look at it. Creating,
 * opening, booking and deleting through the life-cycle methods first close the open batch of that
 * prefix, which also ends its exclusive use. Detail datasets open and close with their batch
 * through the AfterOpen and AfterClose handlers.
 */
#include "stock/TDMLAGERST.h"

#include "stock/BatchRows.h"
#include "stock/BatchTables.h"

#include "documents/rules/DocumentRulesContext.h"
#include "documents/rules/MasterDataCopy.h"
#include "masterdata/RecordDefaults.h"

#include "core/app/ErrorTags.h"
#include "core/app/ParameterValues.h"
#include "core/app/Prompts.h"
#include "core/db/DbError.h"
#include "core/db/Field.h"
#include "core/dbmaint/TDMREORG.h"

namespace kh {

TDMLAGERST* DMLAGERST = nullptr;

using kh::db::DataSet;

namespace {

// A column the dataset lacks is passed over silently, so the new-row defaults also work on a table
// that has just some of these fields.
void setIf(DataSet& ds, const char* name, const QVariant& v)
{
    if (kh::db::Field* f = ds.FindField(QLatin1String(name)))
        f->setValue(v);
}

// Booked batches are shown, never changed.
void guardBooked(DataSet& ds, const bool& gebucht)
{
    // The flag is captured by reference, not by value. The handlers are installed once in the
    // constructor and so see what StapelOeffnen writes later. Pass a lasting variable such as a
    // member, not a temporary.
    const auto refuse = [&gebucht](DataSet&) {
        if (gebucht)
            throw kh::db::Abort();
    };
    ds.BeforeInsert = refuse;
    ds.BeforeEdit = refuse;
    ds.BeforeDelete = refuse;
}

} // namespace

TDMLAGERST::TDMLAGERST(kh::db::Connection& conn)
    : DB(conn)
    , Tb_StapelA(conn)
    , Tb_StapelP(conn)
    , Tb_Artikel(conn, QStringLiteral("ARTIKEL"))
    , Tb_HAPartie(conn, QStringLiteral("PARTIE"))
    , Qy_Pfand(conn, QStringLiteral("SELECT PF_NUMMER, PF_BEZEICHNUNG, PF_EKMENGE, PF_VKMENGE, "
                                    "PF_EKMENGE-PF_VKMENGE AS SALDO FROM PFANDART ORDER BY PF_NUMMER"))
    , Qy_AdrArt(conn, QStringLiteral("Select * from PFANDBESTAND\nWHERE AA_ADRNR = :BP_ADRESSNR\nORDER BY AA_ADRNR,AA_HARTNR"))
    , SP_ADDSTAPEL(conn, QStringLiteral("BUCHESTAPEL"))
{
    Tb_StapelA.setName(QStringLiteral("Tb_StapelA"));
    Tb_StapelP.setName(QStringLiteral("Tb_StapelP"));
    Tb_Artikel.setIndexFieldNames(QStringLiteral("AR_ARTIKELNUMMER"));
    // The article table follows the batch: AR_ARTIKELNUMMER is matched with BP_HAUPTARTIKEL of the
    // current stock row, over the index field set just before.
    Tb_Artikel.setMasterSource(&Tb_StapelA, QStringLiteral("BP_HAUPTARTIKEL"), QStringLiteral("AR_ARTIKELNUMMER"));
    Tb_HAPartie.setIndexFieldNames(QStringLiteral("PA_ARTIKEL"));
    // The parameter :BP_ADRESSNR carries the name of a batch column, so its value comes from the
    // current deposit row. Renaming one without the other breaks the link.
    Qy_AdrArt.setMasterSource(&Tb_StapelP);
    wireStock();
    wireDeposit();
    // The first instance becomes the shared one; a further instance leaves the pointer alone, and
    // the destructor clears it only for the instance it names.
    if (!DMLAGERST)
        DMLAGERST = this;
}

TDMLAGERST::~TDMLAGERST()
{
    if (DMLAGERST == this)
        DMLAGERST = nullptr;
}

kh::db::Table& TDMLAGERST::stapel(const QString& prefix)
{
    // Any prefix other than DepositBatchPrefix means stock. StapelGebucht, StapelOeffnen and
    // StapelBuchen make the same choice for the flag and the booking kind, so a further prefix has
    // to be added in all of them.
    return prefix == DepositBatchPrefix ? Tb_StapelP : Tb_StapelA;
}

bool TDMLAGERST::StapelGebucht(const QString& prefix) const
{
    return prefix == DepositBatchPrefix ? m_gebuchtP : m_gebuchtA;
}

void TDMLAGERST::wireStock()
{
    Tb_StapelA.setFilterCondition(QStringLiteral("BP_POSART = 'A'"));
    guardBooked(Tb_StapelA, m_gebuchtA);
    Tb_StapelA.OnNewRecord = [this](DataSet& ds) {
        setIf(ds, "BP_KENNZEICHEN", QStringLiteral("L"));
        // A new stock row takes over the direction of the last posted row, so a run of like
        // bookings needs it entered once.
        setIf(ds, "BP_BELEGART", LetzteRichtung);
        setIf(ds, "BP_DATUM", heute ? heute() : QDate::currentDate());
        GB_INITBELEGPOS(ds, RecordDefaultsContext());
        // Set after GB_INITBELEGPOS, so the kind holds whatever the defaults wrote. A row of
        // another kind would fall outside the filter BP_POSART = 'A' of this table.
        setIf(ds, "BP_POSART", QStringLiteral("A"));
        setIf(ds, "BP_POSNR", 0);
    };
    Tb_StapelA.BeforePost = [this](DataSet& ds) {
        // The option text is fetched at each post, so a changed option applies from the next row
        // on. Without the ekOptionen function an empty text is tested.
        withTag(QStringLiteral("DBLST-(14) "),
                [&] { stockRowBeforePost(ds, optionOn(ekOptionen ? ekOptionen() : QString(), 19)); });
    };
    Tb_StapelA.AfterPost = [this](DataSet& ds) {
        withTag(QStringLiteral("DBLST-(12) "), [&] {
            // Runs after the post has succeeded, so a row that BeforePost refuses does not replace
            // the snapshot or the remembered direction.
            StapelSatzSpeichern(ds);
            LetzteRichtung = ds.FieldByName(QStringLiteral("BP_BELEGART")).asString();
        });
    };
    Tb_StapelA.AfterOpen = [this](DataSet&) { withTag(QStringLiteral("DBLST-(32) "), [&] { Tb_Artikel.Open(); }); };
    Tb_StapelA.AfterClose = [this](DataSet&) {
        withTag(QStringLiteral("DBLST-(36) "), [&] {
            Tb_Artikel.Close();
            // Repeated here although StapelSchliessen does it too: a table closed directly must
            // not stay marked exclusive for its next opening.
            Tb_StapelA.setExclusive(false);
        });
    };
}

void TDMLAGERST::wireDeposit()
{
    Tb_StapelP.setFilterCondition(QStringLiteral("BP_POSART = 'P'"));
    guardBooked(Tb_StapelP, m_gebuchtP);
    Tb_StapelP.OnNewRecord = [this](DataSet& ds) {
        setIf(ds, "BP_KENNZEICHEN", QStringLiteral("L"));
        // Deposit rows start with "A" each time and do not take up LetzteRichtung, though posting
        // one still writes it and so sets the start value of the next stock row.
        setIf(ds, "BP_BELEGART", QStringLiteral("A"));
        setIf(ds, "BP_DATUM", heute ? heute() : QDate::currentDate());
        GB_INITBELEGPOS(ds, RecordDefaultsContext());
        setIf(ds, "BP_POSART", QStringLiteral("P"));
        // Whose account the row books into is fixed here, when it is made.
        setIf(ds, "BP_POSNR", Erfassungsart);
    };
    Tb_StapelP.BeforePost = [](DataSet& ds) { withTag(QStringLiteral("DBLST-(18) "), [&] { depositRowBeforePost(ds); }); };
    Tb_StapelP.AfterPost = [this](DataSet& ds) {
        withTag(QStringLiteral("DBLST-(16) "), [&] {
            StapelSatzSpeichern(ds);
            LetzteRichtung = ds.FieldByName(QStringLiteral("BP_BELEGART")).asString();
        });
    };
    Tb_StapelP.AfterOpen = [this](DataSet&) {
        withTag(QStringLiteral("DBLST-(34) "), [&] {
            Qy_AdrArt.Open();
            Qy_Pfand.Open();
        });
    };
    Tb_StapelP.AfterClose = [this](DataSet&) {
        withTag(QStringLiteral("DBLST-(40) "), [&] {
            Qy_AdrArt.Close();
            Qy_Pfand.Close();
            Tb_StapelP.setExclusive(false);
        });
    };
}

QStringList TDMLAGERST::StapelTabellenLesen(const QString& prefix)
{
    return withTag(QStringLiteral("LBU-(0) "), [&] { return listBatches(DB, prefix); });
}

QString TDMLAGERST::CreateStapelName(const QString& prefix)
{
    // Reserves nothing, which is why NeuerStapel compares this name with the one it finally gets.
    return freeBatchName(DB, prefix, heute ? heute() : QDate::currentDate());
}

bool TDMLAGERST::StapelTabellenloeschen(const QString& name)
{
    return withTag(QStringLiteral("DBLST-(5) "), [&] {
        if (dropBatch(DB, name))
            return true;
        showInformation(name + QStringLiteral("nicht vorhanden!"));
        return false;
    });
}

void TDMLAGERST::StapelSatzSpeichern(DataSet& ds)
{
    // The snapshot is a plain list of values without field names, and both kinds of batch share
    // it: the latest post replaces it, whichever table it came from.
    withTag(QStringLiteral("DBLST-(02) "), [&] { GespeicherterSatz = rowValues(ds); });
}

void TDMLAGERST::StapelSatzLaden(DataSet& table)
{
    withTag(QStringLiteral("DBLST-(04) "), [&] { copyRow(table, GespeicherterSatz); });
}

void TDMLAGERST::SetHauptartikel(DataSet& row, DataSet& hauptartikel, DataSet* partie)
{
    DocumentRulesContext ctx;
    ctx.ekOptionen = ekOptionen ? ekOptionen() : QString();
    GB_Hauptzuweisen(row, hauptartikel, ctx);
    // The lot is optional. Without an open lot dataset standing on a row, BP_PARTIE stays as
    // GB_Hauptzuweisen left it.
    if (partie && partie->Active() && !partie->IsEmpty())
        row.FieldByName(QStringLiteral("BP_PARTIE")).setValue(partie->FieldByName(QStringLiteral("PA_NUMMER")).value());
}

void TDMLAGERST::SetPfand(DataSet& row, DataSet& pfandart)
{
    withTag(QStringLiteral("DBLST-(08) "), [&] {
        const auto pf = [&](const char* n) { return pfandart.FieldByName(QLatin1String(n)); };
        // The deposit number is stored twice: type 7 gives the text "7" in BP_HAUPTARTIKEL here
        // and its own value in BP_PFANDNR below.
        row.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setAsString(QString::number(pf("PF_NUMMER").asInteger()));
        row.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).setValue(pf("PF_BEZEICHNUNG").value());
        row.FieldByName(QStringLiteral("BP_SS")).setValue(pf("PF_SS_EK").value());
        row.FieldByName(QStringLiteral("BP_EINZELPREIS")).setAsCurrency(pf("PF_PREIS").asCurrency());
        row.FieldByName(QStringLiteral("BP_ADRART")).setAsBoolean(pf("PF_ADRART").asBoolean());
        row.FieldByName(QStringLiteral("BP_PFANDNR")).setValue(pf("PF_NUMMER").value());
        row.FieldByName(QStringLiteral("BP_PFART")).setAsBoolean(pf("PF_TAUSCHOK").asBoolean());
    });
}

QString TDMLAGERST::NeuerStapel(const QString& prefix)
{
    return withTag(QStringLiteral("LBU-(8) "), [&]() -> QString {
        const QString name = CreateStapelName(prefix);
        if (!askYesNo(QStringLiteral("Wollen Sie %1 anlegen ?").arg(name)))
            return {};
        // Looked up before the open batch is closed, so that a missing maintenance module raises
        // its error with the current batch still open.
        TDMREORG* r = reorg ? reorg() : nullptr;
        if (!r)
            throw kh::db::DbError(kh::db::ErrorCode::InvalidState, QStringLiteral("Tabellenwartung fehlt"));
        StapelSchliessen(prefix);
        // The name asked about may be taken meanwhile: the batch made is the
        // next free one, named again when it differs.
        const QString made = createBatch(DB, *r, programmVerzeichnis ? programmVerzeichnis() : QString(),
                                         datenVerzeichnis ? datenVerzeichnis() : QString(), prefix,
                                         heute ? heute() : QDate::currentDate());
        // An empty name means that no batch was made. It ends in Abort, because an empty result of
        // this method stands for a user who said no.
        if (made.isEmpty())
            throw kh::db::Abort();
        if (made != name)
            showInformation(QStringLiteral("%1 angelegt").arg(made));
        return made;
    });
}

bool TDMLAGERST::StapelOeffnen(const QString& prefix, const QString& name)
{
    kh::db::Table& t = stapel(prefix);
    // Closing comes before the name check, so a refused name also leaves this prefix without an
    // open batch.
    StapelSchliessen(prefix);
    if (!isBatchName(name, prefix))
        return false;
    bool& gebucht = prefix == DepositBatchPrefix ? m_gebuchtP : m_gebuchtA;
    // Read before Open, so the guards know the state as soon as rows can be touched. A booked
    // batch still opens, but insert, edit and delete are refused.
    gebucht = batchBooked(DB, name);
    t.setTableName(name);
    t.setExclusive(true);
    try {
        t.Open();
    } catch (const kh::db::DbError& e) {
        // The error can come when the table is already active, since AfterOpen opens the detail
        // datasets within the same call.
        if (t.Active())
            t.Close();
        t.setExclusive(false);
        // A lock held elsewhere is an ordinary answer and becomes a message with false; any other
        // database error goes on to the caller.
        if (!e.isLockError())
            throw;
        showInformation(QStringLiteral("Stapel schon in Bearbeitung"));
        return false;
    }
    return true;
}

void TDMLAGERST::StapelSchliessen(const QString& prefix)
{
    kh::db::Table& t = stapel(prefix);
    if (t.Active())
        t.Close();
    t.setExclusive(false);
}

bool TDMLAGERST::StapelBuchen(const QString& prefix, const QString& name,
                              const std::function<void(bool, const QString&)>& progress)
{
    kh::db::Table& t = stapel(prefix);
    // Rows are counted in the open table while the procedure gets the name, so the caller must
    // pass the name of the batch that is open. With no batch open the count is 0 and booking stops
    // here.
    const int rows = t.Active() ? t.RecordCount() : 0;
    if (rows == 0) {
        showInformation(QStringLiteral("keine Buchungen vorhanden!"));
        return false;
    }
    if (name.isEmpty())
        return false;
    if (!askYesNo(QStringLiteral("Wollen Sie %1 jetzt verbuchen?").arg(name)))
        return false;
    if (progress)
        progress(true, QStringLiteral("%1 Datensätze vorhanden - Aufbereitung starten ?").arg(rows));
    // A row still being edited is settled first, so the procedure finds it in the stored table.
    // Closing then gives up the exclusive use before the procedure works on that table.
    t.CheckBrowseMode();
    StapelSchliessen(prefix);
    try {
        SP_ADDSTAPEL.ParamByName(QStringLiteral("IFNAME")).setAsString(name);
        SP_ADDSTAPEL.ParamByName(QStringLiteral("IBUCHART")).setAsInteger(prefix == DepositBatchPrefix ? 1 : 0);
        SP_ADDSTAPEL.ExecProc();
    } catch (...) {
        // The progress text is taken down on the error path as well, otherwise it would stay up
        // after a failed booking.
        if (progress)
            progress(false, {});
        throw;
    }
    if (progress)
        progress(false, {});
    // The rows are booked by now, so the result is true whatever is answered here and whether or
    // not the batch is dropped.
    if (askYesNo(QStringLiteral("Die Daten wurden verbucht -  Wollen Sie %1 jetzt löschen?").arg(name)))
        StapelTabellenloeschen(name);
    return true;
}

bool TDMLAGERST::StapelLoeschen(const QString& prefix, const QString& name)
{
    if (name.isEmpty() || !askYesNo(QStringLiteral("Wollen Sie %1 wirklich löschen?").arg(name)))
        return false;
    StapelSchliessen(prefix);
    return StapelTabellenloeschen(name);
}

} // namespace kh
