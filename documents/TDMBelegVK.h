#pragma once
// The sales document data module: the open sales headers of the current
// direction and type, their lines and every table the sales entry needs
// beside them. Its handlers hold the rules of a sales document: numbering,
// defaults, the check before a header is stored, header changes pushed into
// the lines, the protocol of a deletion, currency conversion, and on the line
// side the completion of a line, its bookings and the automatic deposit line.
//
// One user action is one transaction: a line post with its bookings, the
// header totals and the automatic deposit line; a deletion with every
// reversal and its protocol row; a walk over the lines; a currency change.
// When one fails, everything is rolled back, the record stays in edit with
// its values, and the module re-reads its header, stock-article and lot rows
// (PostLine, DeleteLine, DeleteBeleg, BelegPosUpdate, Waehrungswechsel).
//
// Questions and messages go through Prompts; nothing here needs Widgets.

#include "documents/Bookings.h"
#include "documents/rules/DocumentCodes.h"
#include "documents/rules/DocumentRulesContext.h"
#include "documents/LinePost.h"
#include "documents/LineWalk.h"

#include "core/base/Currency.h"
#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "masterdata/RecordDefaults.h"

#include <QDate>
#include <QVariantList>

#include <functional>

namespace kh {

class TDMPROCS;

// What the module takes from the rest of the program; tests fill it by hand.
struct SalesModuleServices
{
    // Options, user, home factor and the document kind being entered.
    std::function<DocumentRulesContext()> context;
    // Defaults of new records (country of origin, user, clock, stock sign).
    std::function<RecordDefaultsContext()> defaults;
    // Draws the next document number; false when none was drawn. Default: GET_NUMMER.
    std::function<bool(const QString& typ, const QString& art, qint64& nummer)> neueBelegNummer;
    // The settled-until date PA_ABGBIS (null: none).
    std::function<QDate()> abgBis;
    // BE_LAGER of a new header, as decided when the document was started.
    std::function<bool()> lagerVorgabe;
    // The master-data customer table whose current row Kundenzuweisen copies.
    kh::db::DataSet* kundenStamm = nullptr;
    // The customer number range (from, to); unset: any number above 0.
    std::function<bool(qint64& von, qint64& bis)> kundenNummernkreis;
    // The beep of a refused line post.
    std::function<void()> beep;
    // Attaches the lot-row rules to a lot dataset the module holds.
    std::function<void(kh::db::DataSet&)> attachLotRules;
};

class TDMBelegVK
{
public:
    TDMBelegVK(kh::db::Connection& conn, SalesModuleServices services);
    ~TDMBelegVK();
    TDMBelegVK(const TDMBelegVK&) = delete;
    TDMBelegVK& operator=(const TDMBelegVK&) = delete;

    kh::db::Connection& DB() { return m_conn; }

    // --- datasets --------------------------------------------------------------
    kh::db::Table TB_BelegVK;
    kh::db::Table Tb_BelegPosVK;
    kh::db::Table Tb_KdVK;
    kh::db::Table Tb_KdLiefadr;
    kh::db::Table TB_ArtikelBelegVK;
    kh::db::Table Tb_PartieVK;
    kh::db::Table TB_HA;
    kh::db::Table TB_AR;
    kh::db::Table TB_PA;
    kh::db::Table Tb_BelegZ;
    // The order row of the header (AU_NR = BE_URAUFTRAG); opened by the entry
    // form for invoices and delivery notes.
    kh::db::Table Tb_Auftrag;
    // The document's customer payments (booked through the payments module).
    kh::db::Table Tb_ZahlungVK;
    kh::db::Query Qy_Firma;
    kh::db::Query Qy_KdPfand;
    kh::db::Query Qy_AdrArt;
    kh::db::Query Qy_AdrArt1;
    kh::db::Query Qy_AdrArt2;
    kh::db::Query Qy_OPListe;
    kh::db::MemTable MT_BelegPosPF;
    // Master rows the line rules look up by key.
    kh::db::Table Tb_Pfandart;
    kh::db::Table Tb_Steuer;
    kh::db::Table Tb_Waehrung;
    kh::db::Table Tb_Hauptartikel;

    // Opens header, lines, customer, stock article, lot and the look-up tables.
    void OpenTables();
    void CloseTables();

    // --- header side ----------------------------------------------------------------
    // On a stored header a different customer runs the rules of a changed
    // BE_ADRESSNR (range, lock, question) and moves header and lines in one
    // transaction; a failure leaves both on the old customer.
    void Kundenzuweisen(kh::db::DataSet& kopf);
    // The header's order row: refreshed from the header, or created with a
    // new order number that the header then carries in BE_URAUFTRAG.
    void AuftragAnlegen();
    void BelegSpeichern();
    void BelegLaden();
    void SetzeDruckKennzeichen(kh::db::DataSet& kopf);
    bool CheckBelegSperre();
    void Waehrungswechsel();
    // Walks every line after a header change, in one transaction.
    void BelegPosUpdate(HeaderChange change);
    kh::Currency PreisUmrechnen(kh::db::DataSet& kopf, kh::db::DataSet& position);
    // Field events of the header (the entry form calls them; the layer has no
    // field events). Validate throws a TaggedError with the refusal text;
    // Changed answers false when the user declined and the edit was cancelled.
    void ValidateHeaderField(const QString& field, const QVariant& value);
    bool HeaderFieldChanged(const QString& field);
    // Deletes the current header with its lines in one transaction.
    void DeleteBeleg();

    // --- line side ---------------------------------------------------------------------
    void BelegPosSpeichern();
    void NeuePfandkiste();
    bool KeineEntsorgungAufPfand();
    void BelegPosNeuNummerieren();
    void CopyBelegPosPFToMT();
    // Field events of the lines (the grid calls them, as the header's above):
    // an unknown line kind or price kind is refused with "Eingaben
    // fehlerhaft !"; a new tax key on a stored line takes its rate.
    void ValidateLineField(const QString& field, const QVariant& value);
    void LineFieldChanged(const QString& field);
    // The line post and deletion as one user action (see above).
    void PostLine();
    void DeleteLine();

    // The global last number drawn.
    qint64 LetzteNummer = 0;

private:
    friend struct SalesLineHandlers;
    friend struct SalesHeaderHandlers;

    void setupHeader();
    void setupLines();
    void setupOthers();
    void setupOrderRow();
    // The checks of a document moved to another customer: the re-booking
    // lock and the question; a refusal cancels the header edit.
    bool adressWechselFreigegeben();
    // After a failed move to another customer: header and lines as stored.
    void backToStoredDocument();
    // After a rolled-back action: re-read header, stock-article and lot rows.
    void reloadAfterFailure();
    // Runs f in one transaction; on failure rolls back, re-reads and rethrows.
    void oneAction(const std::function<void()>& f);
    void attachLineHandlers(bool on);
    void bookCurrentLine(LineMode mode);
    BookingSwitches bookingSwitches() const;
    DocumentRulesContext ctx() const;
    QString headerType() const;
    std::optional<DocumentType> headerKind() const;

    kh::db::Connection& m_conn;
    SalesModuleServices m_services;
    std::unique_ptr<TDMPROCS> m_procs;

    QVariantList m_headerSnapshot;
    int m_idxWaehrEuro = -1;
    int m_idxWaehrFakt = -1;
    QVariantList m_lineSnapshot;
    LineMode m_lineMode = LineMode::Insert;
    int m_nextPosNr = 1;
    bool m_pfandRequest = false;
    bool m_inWalk = false;
    // The line as it was stored, taken just before the write (the cursor may
    // stand elsewhere once a nested post has run).
    BookingLine m_postedLine;
    // What the automatic deposit line takes of its article line, taken with it.
    struct DepositSource
    {
        qint64 pfandNr = 0;
        double kolli = 0;
        QString art;
        qint64 erzeuger = 0;
        qint64 posnr = 0;
    } m_depositSource;
    bool m_inDepositLine = false;
    // The header a new line's post takes for its totals.
    HeaderForTotals m_headerForTotals;
    // The order number drawn for a new order row.
    qint64 m_auftragNummer = 0;
    // BP_LFDNUMMER of the line last posted (0: none).
    QVariant m_postedLfd;

    kh::db::DataSet::Handler m_lineBeforeEdit, m_lineBeforePost, m_lineAfterPost;
};

// The module of the running program (created at start-up; null before).
extern TDMBelegVK* DMBelegVK;

} // namespace kh
