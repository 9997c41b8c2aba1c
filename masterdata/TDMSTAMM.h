#pragma once
// The master-data module: one dataset per master table, and the table rules
// that hold whoever edits them: defaults of new records, the numbers of new
// customers, suppliers, currencies, tax keys and deposit types, the follow-up
// records of a new customer or supplier, checks before posting, the texts of
// failed posts and the guards against deleting referenced rows. Nothing is
// opened by the module itself; the windows open what they show.

#include "masterdata/RecordDefaults.h"

#include "core/db/Query.h"
#include "core/db/Table.h"

#include <QHash>
#include <QString>
#include <QVariantList>

#include <bitset>
#include <functional>

namespace kh {

class StammUmgebung;

class TDMSTAMM
{
public:
    explicit TDMSTAMM(StammUmgebung& umgebung);
    ~TDMSTAMM();
    TDMSTAMM(const TDMSTAMM&) = delete;
    TDMSTAMM& operator=(const TDMSTAMM&) = delete;

    StammUmgebung& umgebung() const { return m_env; }

    // ---- datasets ----------------------------------------------------------------
    kh::db::Table TB_Hauptartikel, TB_Kunden, TB_Liefer, TB_AnspKunde, TB_AnspLiefer, TB_Lieferadr, TB_Waehrung,
        TB_Steuer, TB_Pfandart, Tb_Parameter, TB_Artikel, Tb_HA_Artikel, TB_AdrArtikel, Tb_AdrPfand, Tb_AdressGr,
        Tb_WarenGr, TB_GruenerPunkt, Tb_GPModell, Tb_ArUmsatz, Tb_KDNotiz, TB_LfNotiz, Tb_Preise;
    kh::db::Query Qy_Preise, Qy_KDArt, Qy_KDPfand, Qy_LIArt, Qy_LIPfand, Qy_KDUmsatz, Qy_LIUmsatz, Qy_CHKHA,
        Qy_ChkADRESSE, Qy_Nummer, Qy_Design;

    // ---- state -----------------------------------------------------------------------
    // The number a before-insert handler computed for the next new record.
    qint64 NeueNummer = 0;
    // A free number typed into the customer or supplier window: the next
    // insert of that table takes it instead of drawing one (the range's last
    // number stays untouched). Used up by that insert, asked or not.
    qint64 KundenNummerVorgabe = 0;
    qint64 LieferNummerVorgabe = 0;
    // Filters of the address-article views (AA_TYP "K"/"L", AA_ART "A"/"P").
    QString AdressTypFilter, ArtikelArtFilter, PfandArtFilter;
    // Price lists (0..255) whose rows the price query shows; empty: all.
    std::bitset<256> PreislistenFilter;
    // Home currency, taken from currency 1 whenever the currency table opens.
    double HauswaehrungFaktor = 1.95583;
    QString HauswaehrungSymbol = QString(QChar(0x20AC));

    // The values the record defaults take (country of origin, home currency,
    // money account, user).
    RecordDefaultsContext recordDefaultsContext() const;

    // Address-article balance before a post and stock columns of a stock
    // article (the document rules' GB_SETAABESTAND and GB_SETBESTAND).
    std::function<void(kh::db::DataSet&)> SetAABestand;
    std::function<void(kh::db::DataSet&)> SetBestand;
    // Stock sign of a document line (GB_SETLAGERFAKTOR), handed to the record
    // defaults of new lines; unset: BP_LAGFAKT stays as the line carries it.
    std::function<int(kh::db::DataSet&)> LagerFaktor;
    // Shows a database error of a failed post (ShowADSError); default: its text in an error box.
    std::function<void(const kh::db::DbError&, kh::db::DataSet&)> ShowADSError;

    // ---- interfaces ------------------------------------------------------------------
    static QVariantList DatensatzSpeichern(kh::db::DataSet& ds);
    static void DatensatzLaden(kh::db::DataSet& ds, const QVariantList& values);
    // Delete guards: true when no document line (document) refers to the
    // main article (address). Errors: "STD-(1)", "STD-(2)".
    bool CHeckHA(const QString& artikel);
    bool CHeckAdresse(qint64 adresse);
    // Deleting from the customer, supplier and main-article windows: refused
    // with "Löschen nicht möglich - Belegpositionen vorhanden !" while
    // documents refer to the row, otherwise deleted after the question. True
    // when the row was deleted.
    bool KundeLoeschen();
    bool LieferantLoeschen();
    bool HauptartikelLoeschen();
    // The current currency row into a header being edited. Errors: "STD-(22)".
    void Waehrungzuordnen(kh::db::DataSet& kopf);
    // Switches the price query's list filter on exactly when lists are chosen.
    void setPreislistenFilter(const std::bitset<256>& listen);

private:
    void setupHauptartikel();
    void setupKunden();
    void setupLiefer();
    void setupAnsprechpartner();
    void setupWaehrung();
    void setupSteuer();
    void setupPfandart();
    void setupGruppen();
    void setupArtikel();
    void setupAdrArtikel();
    void setupNotizen();
    void setupPreise();
    void setupParameter();
    void setupQueries();

    bool geprueftLoeschen(kh::db::DataSet& ds, bool frei, const QString& frage);
    // Post errors: the fixed text for a duplicate key, the database's own text otherwise.
    kh::db::ErrorAction doppelt(const kh::db::DbError& e, const QString& text);
    // Last number + 1 of a small code table (1 when empty), read under a table
    // lock when called inside a post.
    qint64 naechsteNummer(const QString& table, const QString& column, bool lock);
    // Before insert: remembers the number shown; before post: draws it again
    // inside the post's transaction when the user kept it.
    void nummerVorschlagen(kh::db::DataSet& ds, const QString& table, const QString& column);
    void nummerSichern(kh::db::DataSet& ds, const QString& table, const QString& column);
    void flush(kh::db::DataSet& ds);
    bool stOption(int n) const;

    StammUmgebung& m_env;
    bool m_waehrungOhneFrage = false;
    // Number a before-insert handler showed per code table (see naechsteNummer).
    QHash<QString, qint64> m_vorlaeufig;
};

// The instance of the program (null until created).
extern TDMSTAMM* DMSTAMM;

} // namespace kh
