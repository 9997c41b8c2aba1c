#pragma once
// The purchase document data module: the purchase headers of the current
// type, their lines and every table purchase entry needs beside them. Its
// handlers hold the rules of a purchase document: numbering and defaults of a
// new header, the supplier's document-number check, the check before a header
// is stored, header values pushed into the lines, the stock, deposit, lot and
// supplier-account bookings of a line, the lot of a new delivery line, the
// automatic deposit line and the purchase price written back into the main
// article.
//
// One user action is one transaction: a line post with its bookings, its lot,
// its deposit line and the header totals; a header deletion with every
// reversal and its protocol row; a walk over the lines; a move to another
// supplier with all lines. When one fails, everything is rolled back, the
// record stays in edit with its values (a move: header and lines show what is
// stored), and the module re-reads its header, stock-article and lot rows.
//
// Questions and messages go through Prompts; nothing here needs Widgets.

#include "documents/Bookings.h"
#include "documents/rules/DocumentCodes.h"
#include "documents/rules/DocumentRulesContext.h"
#include "documents/LinePost.h"
#include "documents/LineWalk.h"

#include "core/db/Query.h"
#include "core/db/Table.h"
#include "masterdata/RecordDefaults.h"

#include <QDate>
#include <QHash>
#include <QVariantList>

#include <functional>
#include <memory>

namespace kh {

class TDMPROCS;
struct DocumentCurrency;

// What the module takes from the rest of the program; tests fill it by hand.
struct PurchaseModuleServices
{
    // Options, user, home factor and the document kind being entered.
    std::function<DocumentRulesContext()> context;
    // Defaults of new records (user, clock, ...).
    std::function<RecordDefaultsContext()> defaults;
    // Draws the next number of a range; false when none was drawn. Default: GET_NUMMER.
    std::function<bool(const QString& typ, const QString& art, qint64& nummer)> neueBelegNummer;
    // The settled-until date PA_ABGBIS (null: none).
    std::function<QDate()> abgBis;
    // The beep of a refused line post.
    std::function<void()> beep;
    // Attaches the lot-row rules to a lot dataset the module holds.
    std::function<void(kh::db::DataSet&)> attachLotRules;
    // Whether the logged-in user holds right n (tells the user when not).
    std::function<bool(int recht)> checkRight;
    // Asks for the system password with the caption; true when it was given.
    std::function<bool(const QString& caption)> askPassword;
    // Gives a dataset's fields their display formats (the stock-article table on opening).
    std::function<void(kh::db::DataSet&)> setFieldFormat;
    // BE_LAGER of a new header, as decided when the document was started
    // (a complaint's answer); unset: the header defaults' true.
    std::function<bool()> lagerVorgabe;
};

class TDMBelegEK
{
public:
    TDMBelegEK(kh::db::Connection& conn, PurchaseModuleServices services);
    ~TDMBelegEK();
    TDMBelegEK(const TDMBelegEK&) = delete;
    TDMBelegEK& operator=(const TDMBelegEK&) = delete;

    kh::db::Connection& DB() { return m_conn; }

    // --- datasets --------------------------------------------------------------
    kh::db::Table TB_BelegEK;          // BELEG, restricted to direction E and the current type
    kh::db::Table TB_BELEGPOSEK;       // BELEGPOS of the current header
    kh::db::Table TB_ArtikelBelegEK;   // ARTIKEL of the current line's main article
    kh::db::Table Tb_LieferEK;         // LIEFER of the header
    kh::db::Table Tb_Auftrag;          // AUFTRAG of the header (opened by AuftragDesBelegs)
    kh::db::Table TB_HA;               // main articles offered for line entry (not blocked)
    kh::db::Table TB_AR;               // their stock articles
    kh::db::Table TB_PA;               // their lots
    kh::db::Table Tb_BelegZ;           // header supplements
    kh::db::Table Tb_PartieEK;         // lot of the current line
    kh::db::Table Tb_ZahlungEK;        // payments of the header (read only)
    kh::db::Query Qy_AdrArtInfo;       // supplier-article record (:Art, :Artikel, :Adresse)
    kh::db::Table Tb_BelegPosZ;        // line supplement of the current line
    kh::db::Query Qy_CheckBelegLieferant;   // checkbeleglieferant(:Nummer, :Lieferant, :LfdNr) -> OK
    // Master rows the line rules look up by key.
    kh::db::Table Tb_Pfandart;
    kh::db::Table Tb_Steuer;
    kh::db::Table Tb_Waehrung;
    kh::db::Table Tb_Hauptartikel;

    // Defaults of every new header (BE_LAGERORT, BE_ERNTEFIRMA); the entry
    // form sets them when it opens, from the first row of their code lists.
    QString LagerortVorgabe;
    QString ErntefirmaVorgabe;

    // Opens header, lines, supplier, stock article, lot and the look-up tables.
    void OpenTables();
    void CloseTables();

    // --- header side -----------------------------------------------------------
    // Field events of the header (the entry form calls them). Validate throws a
    // TaggedError with the refusal text ("Datum nicht im gültigen
    // Geschäftsjahr", "Nummer schon vorhanden"); Changed answers false when the
    // user declined and the header edit was cancelled.
    void ValidateHeaderField(const QString& field, const QVariant& value);
    bool HeaderFieldChanged(const QString& field);
    // Whether no one else holds the current header.
    bool CheckBelegSperre();
    // Whether the current header names an order (BE_URAUFTRAG) that exists;
    // Tb_Auftrag then stands on it for the order information.
    bool AuftragDesBelegs();
    // Walks all lines of the header after a header change, in one
    // transaction, booking nothing. A currency change converts the prices of
    // article and deposit lines from the currency the header is stored with.
    void BelegPosUpdate(HeaderChange change);
    // Moves the document onto the supplier on which lieferant stands: the
    // header takes the supplier's data and a stored document's lines its
    // number, in one transaction and booking nothing. A failure leaves header
    // and lines on the old supplier, both showing what is stored.
    void LieferantUmbuchen(kh::db::DataSet& lieferant);
    // Deletes the current header: needs right 1, refuses a header handed over
    // to accounting, asks "Wollen Sie den Beleg wirklich löschen ?" and the
    // system password; then the lines with their reversals, the supplements
    // and the protocol row in one transaction. False when refused or declined.
    bool BelegLoeschen();
    // The deletion itself without questions (one transaction).
    void DeleteBeleg();
    // Unlocks a header handed over to accounting for changes: needs right 2
    // and the system password, writes the protocol row "ENTSPERRT". False when
    // refused.
    bool BelegEntsperren();

    // --- line side -------------------------------------------------------------
    // Field events of the line: BP_POSART takes A, P, T or U only
    // ("fehlerhafte Eingabe"); a changed BP_SS of a line in edit sets BP_STSATZ.
    void ValidateLineField(const QString& field, const QVariant& value);
    void LineFieldChanged(const QString& field);
    void BelegPosSpeichern();
    // Creates the current line's lot and links it (key F5, lot dialog).
    void PartieAnlegen();
    void NeuePfandkiste(kh::db::DataSet& position);
    void SetEKPreisInHauptartikel(kh::db::DataSet& position, kh::db::Table& hauptartikel);
    bool KeineEntsorgungAufPfand(kh::db::DataSet& position);
    // The line post and deletion as one user action each.
    void PostLine();
    void DeleteLine();

    // Lot creation mode of sales options 46..48 (0 automatic, 1, 2 manual).
    int PartieModus() const;

    // The last header number drawn.
    qint64 LetzteNummer = 0;

private:
    void setupHeader();
    void setupLines();
    void setupOthers();
    void reloadAfterFailure();
    // After a failed move to another supplier: header and lines as stored.
    void backToStoredDocument();
    // The currency data of the current header as stored.
    DocumentCurrency storedHeaderCurrency();
    void oneAction(const std::function<void()>& f);
    void attachLineHandlers(bool on);
    void bookCurrentLine(LineMode mode);
    void lotForNewLine();
    // Links lot nummer to the current line, posted without the line rules.
    void linkLotToLine(qint64 nummer);
    bool supplierFlag(const char* field);
    bool mainArticleKeepsLots(const QString& artikel);
    BookingSwitches bookingSwitches(const QString& artikel);
    DocumentRulesContext ctx() const;
    QString headerType() const;
    std::optional<DocumentType> headerKind() const;

    kh::db::Connection& m_conn;
    PurchaseModuleServices m_services;
    std::unique_ptr<TDMPROCS> m_procs;

    QVariantList m_lineSnapshot;
    LineMode m_lineMode = LineMode::Insert;
    int m_nextPosNr = 1;
    bool m_pfandPending = false;
    bool m_inWalk = false;
    bool m_inDepositLine = false;
    // The header a new line's post takes for its totals.
    HeaderForTotals m_headerForTotals;
    BookingLine m_postedLine;
    // What the automatic deposit line takes of its article line.
    struct DepositSource
    {
        qint64 pfandNr = 0;
        double kolli = 0;
        QString art;
    } m_depositSource;
    QVariant m_postedLfd;
    QHash<qint64, QString> m_pfandKurz;

    kh::db::DataSet::Handler m_lineBeforeEdit, m_lineBeforePost, m_lineAfterPost;
};

// The module of the running program (created at start-up; null before).
extern TDMBelegEK* DMBelegEK;

} // namespace kh
