/*
 * Binds one dataset to each master table or view of it and supplies the steps that the table rules
 * and the windows share. A new number takes two steps: a proposal read without a lock and
 * remembered per table, then a second draw under a lock when the record is posted. Deleting runs
 * from the window methods through a counting query to geprueftLoeschen, which refuses, asks or
 * deletes. Row copying, currency transfer and the price-list filter act on whatever row or choice
 * is current at the call. The environment is held by reference and must outlive the module.
 */
#include "masterdata/TDMSTAMM.h"

#include "masterdata/StammUmgebung.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"

namespace kh {

TDMSTAMM* DMSTAMM = nullptr;

using kh::db::DataSet;
using kh::db::DbError;
using kh::db::ErrorAction;

// ANSPRECHPARTNER, ARTIKEL, ADRARTIKEL and NOTIZEN are each bound to two datasets, so two views of
// one table can stand on different rows at the same time.
TDMSTAMM::TDMSTAMM(StammUmgebung& env)
    : TB_Hauptartikel(env.connection(), QStringLiteral("HAUPTARTIKEL")),
      TB_Kunden(env.connection(), QStringLiteral("KUNDEN")),
      TB_Liefer(env.connection(), QStringLiteral("LIEFER")),
      TB_AnspKunde(env.connection(), QStringLiteral("ANSPRECHPARTNER")),
      TB_AnspLiefer(env.connection(), QStringLiteral("ANSPRECHPARTNER")),
      TB_Lieferadr(env.connection(), QStringLiteral("LIEFERADRESSEN")),
      TB_Waehrung(env.connection(), QStringLiteral("WAEHRUNG")),
      TB_Steuer(env.connection(), QStringLiteral("STEUER")),
      TB_Pfandart(env.connection(), QStringLiteral("PFANDART")),
      Tb_Parameter(env.connection(), QStringLiteral("PARAMETER")),
      TB_Artikel(env.connection(), QStringLiteral("ARTIKEL")),
      Tb_HA_Artikel(env.connection(), QStringLiteral("ARTIKEL")),
      TB_AdrArtikel(env.connection(), QStringLiteral("ADRARTIKEL")),
      Tb_AdrPfand(env.connection(), QStringLiteral("ADRARTIKEL")),
      Tb_AdressGr(env.connection(), QStringLiteral("ADRESSGRUPPEN")),
      Tb_WarenGr(env.connection(), QStringLiteral("WARENGRUPPEN")),
      TB_GruenerPunkt(env.connection(), QStringLiteral("GRUENERPUNKT")),
      Tb_GPModell(env.connection(), QStringLiteral("GPMODELL")),
      Tb_ArUmsatz(env.connection(), QStringLiteral("ARUMSATZ")),
      Tb_KDNotiz(env.connection(), QStringLiteral("NOTIZEN")),
      TB_LfNotiz(env.connection(), QStringLiteral("NOTIZEN")),
      Tb_Preise(env.connection(), QStringLiteral("PREISE")),
      Qy_Preise(env.connection()), Qy_KDArt(env.connection()), Qy_KDPfand(env.connection()),
      Qy_LIArt(env.connection()), Qy_LIPfand(env.connection()), Qy_KDUmsatz(env.connection()),
      Qy_LIUmsatz(env.connection()), Qy_CHKHA(env.connection()), Qy_ChkADRESSE(env.connection()),
      Qy_Nummer(env.connection()), Qy_Design(env.connection()),
      m_env(env)
{
    if (!DMSTAMM)
        DMSTAMM = this;
    // Set before the table rules are wired, so a handler is present from the start; a program may
    // replace it later.
    ShowADSError = [](const DbError& e, DataSet&) { showError(e.text()); };

    setupHauptartikel();
    setupKunden();
    setupLiefer();
    setupAnsprechpartner();
    setupWaehrung();
    setupSteuer();
    setupPfandart();
    setupGruppen();
    setupArtikel();
    setupAdrArtikel();
    setupNotizen();
    setupPreise();
    setupParameter();
    setupQueries();
}

TDMSTAMM::~TDMSTAMM()
{
    if (DMSTAMM == this)
        DMSTAMM = nullptr;
}

// Returns a snapshot: later changes to the parameters, the user or the home currency do not reach
// a context already handed out, so fetch a new one for each use.
RecordDefaultsContext TDMSTAMM::recordDefaultsContext() const
{
    RecordDefaultsContext ctx;
    const ParameterValues& p = m_env.parameter();
    ctx.ursprungsland = p.ursprungsland;
    ctx.geldkonto = p.geldkonto;
    ctx.benutzer = m_env.benutzerName();
    // The home currency comes from the module's own members, not from the parameters, and so
    // follows the last values stored there.
    ctx.hauswaehrungFaktor = HauswaehrungFaktor;
    ctx.hauswaehrungSymbol = HauswaehrungSymbol;
    ctx.lagerFaktor = LagerFaktor;
    return ctx;
}

bool TDMSTAMM::stOption(int n) const
{
    return optionOn(m_env.parameter().stOptionen, n);
}

// Flushes the whole connection, not just this dataset, which must have a connection assigned.
void TDMSTAMM::flush(DataSet& ds)
{
    ds.connection()->flush();
}

// Returns Abort for every cause, since the message has already been shown here.
ErrorAction TDMSTAMM::doppelt(const DbError& e, const QString& text)
{
    // The fixed text names the one cause it knows; anything else keeps the
    // database's own message so that the user learns what really failed.
    showError(e.code() == kh::db::ErrorCode::DuplicateKey ? text : e.text());
    return ErrorAction::Abort;
}

// Continues from the highest number and does not fill gaps: 1, 2 and 5 lead to 6. Deleting the
// highest row makes its number available again.
qint64 TDMSTAMM::naechsteNummer(const QString& table, const QString& column, bool lock)
{
    // On PostgreSQL this lock mode excludes other writers and other holders of the same lock,
    // while plain reads go on. It lasts until the transaction ends, so a locking call must be made
    // inside one. On another engine no lock is taken here.
    kh::db::Connection& conn = m_env.connection();
    // Table and column are the module's own constants.
    if (lock && conn.engine() == kh::db::Engine::PostgreSQL)
        conn.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table));
    const QVariant last = conn.selectValue(QStringLiteral("SELECT MAX(%1) FROM %2").arg(column, table));
    // MAX over an empty table is null, which starts the numbering at 1.
    return last.isNull() ? 1 : last.toLongLong() + 1;
}

// Without a lock two users can be shown the same number, so this is only a proposal. One value is
// kept per table name, and a newer proposal replaces it.
void TDMSTAMM::nummerVorschlagen(DataSet&, const QString& table, const QString& column)
{
    NeueNummer = naechsteNummer(table, column, false);
    m_vorlaeufig[table] = NeueNummer;
}

// If two users were both shown 12, the first post stores 12 and the second draws 13. The table
// name must be the one given to nummerVorschlagen, because it is the key under which the proposal
// is found.
void TDMSTAMM::nummerSichern(DataSet& ds, const QString& table, const QString& column)
{
    // An existing record keeps its number when it is edited.
    if (ds.State() != kh::db::DataSetState::Insert)
        return;
    kh::db::Field& key = ds.FieldByName(column);
    const auto it = m_vorlaeufig.constFind(table);
    // A number typed over the proposal is the user's choice; a duplicate is
    // then reported by the post error.
    if (it == m_vorlaeufig.constEnd() || key.isNull() || key.asInteger() != it.value())
        return;
    // The post runs in one transaction: drawing the number here keeps two
    // users from getting the same one.
    const qint64 nummer = naechsteNummer(table, column, true);
    // The stored number can therefore differ from the one the user saw while typing.
    if (nummer != key.asInteger())
        key.setValue(nummer);
}

// Keeps the values by position and without names, calculated fields included, so the list only
// fits a dataset with the same field order.
QVariantList TDMSTAMM::DatensatzSpeichern(DataSet& ds)
{
    QVariantList values;
    values.reserve(ds.fieldCount());
    for (int i = 0; i < ds.fieldCount(); ++i)
        values << ds.fields(i).value();
    return values;
}

// The dataset must already be in edit or insert state. A list shorter than the row leaves the
// remaining fields as they are.
void TDMSTAMM::DatensatzLaden(DataSet& ds, const QVariantList& values)
{
    for (int i = 0; i < ds.fieldCount() && i < values.size(); ++i) {
        kh::db::Field& f = ds.fields(i);
        // Skipped fields still use up their position, which keeps the following values aligned. A
        // key that is not auto-increment is copied like any other field, so a duplicated record
        // needs a new number from the caller.
        if (f.isCalculated() || f.isAutoIncrement())
            continue;
        f.setValue(values.at(i));
    }
}

bool TDMSTAMM::CHeckHA(const QString& artikel)
{
    return withTag(QStringLiteral("STD-(1)"), [&] {
        // Closed first so that the new parameter takes effect with a fresh execution instead of an
        // earlier count being read.
        Qy_CHKHA.Close();
        Qy_CHKHA.setParam(QStringLiteral("ARTIKEL"), artikel);
        try {
            Qy_CHKHA.Open();
            // COUNT gives exactly one row even when nothing matches, so no test for an empty
            // result is needed.
            const bool frei = Qy_CHKHA.FieldByName(QStringLiteral("ANZAHL")).asInteger() == 0;
            Qy_CHKHA.Close();
            return frei;
        } catch (...) {
            // Closes on failure too, then passes the error on so that withTag can handle it.
            Qy_CHKHA.Close();
            throw;
        }
    });
}

// Counts document headers by address number without asking whether it is a customer or a supplier,
// which is why both delete methods can use it.
bool TDMSTAMM::CHeckAdresse(qint64 adresse)
{
    return withTag(QStringLiteral("STD-(2)"), [&] {
        Qy_ChkADRESSE.Close();
        Qy_ChkADRESSE.setParam(QStringLiteral("ADRESSE"), adresse);
        try {
            Qy_ChkADRESSE.Open();
            const bool frei = Qy_ChkADRESSE.FieldByName(QStringLiteral("ANZAHL")).asInteger() == 0;
            Qy_ChkADRESSE.Close();
            return frei;
        } catch (...) {
            Qy_ChkADRESSE.Close();
            throw;
        }
    });
}

// The caller has already run the check when this is entered, so the question appears only for a
// row that may go. False means either refused or declined.
bool TDMSTAMM::geprueftLoeschen(DataSet& ds, bool frei, const QString& frage)
{
    if (!frei) {
        showError(QStringLiteral("Löschen nicht möglich - Belegpositionen vorhanden !"));
        return false;
    }
    if (!askYesNo(frage))
        return false;
    ds.Delete();
    return true;
}

// Checks and deletes the row the table currently stands on, so the window must not move it in
// between.
bool TDMSTAMM::KundeLoeschen()
{
    return geprueftLoeschen(TB_Kunden, CHeckAdresse(TB_Kunden.FieldByName(QStringLiteral("KD_NUMMER")).asInteger()),
                            QStringLiteral("Kunden wirklich löschen ?"));
}

bool TDMSTAMM::LieferantLoeschen()
{
    return geprueftLoeschen(TB_Liefer, CHeckAdresse(TB_Liefer.FieldByName(QStringLiteral("LI_NUMMER")).asInteger()),
                            QStringLiteral("Lieferanten wirklich löschen ?"));
}

bool TDMSTAMM::HauptartikelLoeschen()
{
    return geprueftLoeschen(TB_Hauptartikel,
                            CHeckHA(TB_Hauptartikel.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString()),
                            QStringLiteral("Hauptartikel wirklich löschen ?"));
}

void TDMSTAMM::Waehrungzuordnen(DataSet& kopf)
{
    withTag(QStringLiteral("STD-(22)"), [&] {
        // Does nothing, and reports nothing, when the currency table is closed or the header is
        // not being edited.
        if (!TB_Waehrung.Active() || !kopf.isEditing())
            return;
        // The factor, symbol, euro flag and WA_NK are copied into the header, so a later change in
        // the currency table leaves this document as it is. The caller must first place the
        // currency table on the wanted row.
        kopf.FieldByName(QStringLiteral("BE_WaehrFakt")).setValue(TB_Waehrung.FieldByName(QStringLiteral("WA_FAKTOR")).value());
        kopf.FieldByName(QStringLiteral("BE_WaehrBez")).setValue(TB_Waehrung.FieldByName(QStringLiteral("WA_KUEZEL")).value());
        kopf.FieldByName(QStringLiteral("BE_WaehrEuro")).setValue(TB_Waehrung.FieldByName(QStringLiteral("WA_EUROKZ")).value());
        kopf.FieldByName(QStringLiteral("BE_WaehrNK")).setValue(TB_Waehrung.FieldByName(QStringLiteral("WA_NK")).value());
    });
}

void TDMSTAMM::setPreislistenFilter(const std::bitset<256>& listen)
{
    // Stored before the filter is switched, so that filtering already works with the new choice.
    // With no list chosen any() is false and all rows show.
    PreislistenFilter = listen;
    Qy_Preise.setFiltered(listen.any());
}

void TDMSTAMM::setupQueries()
{
    Qy_CHKHA.setName(QStringLiteral("Qy_CHKHA"));
    // CHeckHA reads the result by the alias ANZAHL, so statement and method must change together;
    // the address check below has the same tie.
    Qy_CHKHA.setSQL(QStringLiteral("SELECT COUNT(*)  AS ANZAHL FROM BELEGPOS WHERE BP_HAUPTARTIKEL=:ARTIKEL"));
    Qy_ChkADRESSE.setName(QStringLiteral("Qy_ChkADRESSE"));
    Qy_ChkADRESSE.setSQL(QStringLiteral("SELECT COUNT(*)  AS ANZAHL FROM BELEG WHERE BE_ADRESSNR=:ADRESSE"));

    Qy_Nummer.setName(QStringLiteral("Qy_Nummer"));
    Qy_Nummer.setSQL(QStringLiteral("SELECT * FROM NUMMERNNEU"));
    Qy_Nummer.setRequestLive(true);
    Qy_Nummer.AfterPost = [this](DataSet& ds) { withTag(QStringLiteral("STD-(32)"), [&] { flush(ds); }); };

    // Turnover per year of the current customer or supplier.
    Qy_KDUmsatz.setName(QStringLiteral("Qy_KDUmsatz"));
    // The parameter carries the name of the customer table's key field, through which the master
    // source supplies its value as the customer changes. The supplier query does the same with
    // LI_NUMMER.
    Qy_KDUmsatz.setSQL(QStringLiteral("SELECT * FROM ADUMSATZ WHERE AD_NR=:KD_NUMMER ORDER BY AD_NR, AD_JAHR"));
    Qy_KDUmsatz.setRequestLive(true);
    Qy_KDUmsatz.setMasterSource(&TB_Kunden);
    Qy_LIUmsatz.setName(QStringLiteral("Qy_LIUmsatz"));
    Qy_LIUmsatz.setSQL(QStringLiteral("SELECT * FROM ADUMSATZ WHERE AD_NR=:LI_NUMMER ORDER BY AD_NR, AD_JAHR"));
    Qy_LIUmsatz.setRequestLive(true);
    Qy_LIUmsatz.setMasterSource(&TB_Liefer);
}

} // namespace kh
