#pragma once
// The order data module: the brokerage orders (headers "V"/"F" in BELEG,
// their lines in BELEGPOS, one AUFTRAG row each) with the look-ups the order
// form needs. It numbers new orders, copies supplier and customer into the
// order row, keeps the lines in step with header changes, appends deposit
// lines, refuses to delete a finished order and checks the order row before
// it is stored. Orders book nothing: no stock, deposit, lot or
// customer-article booking happens here.
//
// One user action is one transaction: a line post with the header totals and
// its deposit line, a walk over the lines, a currency change, a deletion.
// When one fails, everything is rolled back and the datasets are re-read.
//
// Questions and messages go through Prompts; nothing here needs Widgets.

#include "documents/rules/DocumentCodes.h"
#include "documents/rules/DocumentRulesContext.h"
#include "documents/LineWalk.h"

#include "core/base/Currency.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "masterdata/RecordDefaults.h"

#include <QVariantList>

#include <functional>

namespace kh {

// What the module takes from the rest of the program; tests fill it by hand.
struct OrderModuleServices
{
    // Options, user, home factor (the document kind is "V"/"F" here).
    std::function<DocumentRulesContext()> context;
    // Defaults of new records.
    std::function<RecordDefaultsContext()> defaults;
    // Draws the next number of a range; false when none was drawn. Default: GET_NUMMER.
    std::function<bool(const QString& typ, const QString& art, qint64& nummer)> neueBelegNummer;
    // The composite order number of sales option 38. Default: SET_AUFTRAGNUMMER.
    std::function<qint64(qint64 lieferschein, qint64 auftrag)> neueAuftragsNummer;
    // The master-data supplier table (located by the standard supplier).
    kh::db::DataSet* lieferStamm = nullptr;
    // The beep of a refused line post.
    std::function<void()> beep;
};

class TDMAUFTRAG
{
public:
    TDMAUFTRAG(kh::db::Connection& conn, OrderModuleServices services);
    ~TDMAUFTRAG();
    TDMAUFTRAG(const TDMAUFTRAG&) = delete;
    TDMAUFTRAG& operator=(const TDMAUFTRAG&) = delete;

    kh::db::Connection& DB() { return m_conn; }

    // --- datasets --------------------------------------------------------------
    kh::db::Table Tb_Beleg;
    kh::db::Table Tb_Auftrag;
    kh::db::Table Tb_BelegPos;
    kh::db::Table Tb_KdVK;
    kh::db::Table Tb_KdLiefAdr;
    kh::db::Table Tb_Pfand;
    kh::db::Table Tb_AULiefer;
    kh::db::Table TB_HA;
    kh::db::Table TB_AR;
    kh::db::Table TB_PA;
    kh::db::Query Qy_KdArtikel;
    kh::db::Query Qy_ArtikelBelegVK;
    // Master rows the rules look up by key.
    kh::db::Table Tb_Pfandart;
    kh::db::Table Tb_Steuer;
    kh::db::Table Tb_Waehrung;

    void OpenTables();
    void CloseTables();

    // --- order row ----------------------------------------------------------------
    // Copies the current row of the supplier table (default: the master data's).
    void Lieferanten_Fuellen();
    void Lieferanten_Fuellen(kh::db::DataSet& liefer);
    void Kunden_Fuellen(kh::db::DataSet& kunden);
    // The order number of sales option 38 (see OrderNumbers.h).
    qint64 SetNeueAuftragsNummer(qint64 lieferschein, qint64 auftrag);

    // --- user actions ------------------------------------------------------------------
    // Appends a header (numbering) and its order row; both stay in insert.
    void NeuerAuftrag();
    // Posts a pending header and order row in one transaction.
    void AuftragSpeichern();
    // Cancels a pending header and order row.
    void AuftragVerwerfen();
    // Deletes the current order (order row, lines, header) in one transaction.
    void DeleteAuftrag();
    void PostLine();
    void DeleteLine();

    // --- header side --------------------------------------------------------------------
    void BelegSpeichern();
    // Header field events (the form calls them; the layer has no field
    // events). False when the user declined and the header edit was
    // cancelled. Accepted, the lines follow the header and both are stored
    // in one transaction.
    bool HeaderFieldChanged(const QString& field);
    // The customer chosen in the given table goes into header and order row;
    // on a stored order whose customer changes, the lines are moved to it
    // after the question (HeaderFieldChanged). False when declined.
    bool KundeZuweisen(kh::db::DataSet& kunde);
    // The delivery address current in the given table goes into the header,
    // which is stored.
    void LieferadresseZuweisen(kh::db::DataSet& adresse);
    // Leaving a header field of a stored order: when it differs from the
    // stored value, its change event runs. False when declined.
    bool KopfFeldVerlassen(const QString& field);
    // Walks every line after a header change, in one transaction.
    void AuftragPosUpdate(HeaderChange change);
    void Waehrungswechsel();
    Currency PreisUmrechnen(kh::db::DataSet& kopf, kh::db::DataSet& position);
    // The discount dialog's outcome: the lines take each header rate that
    // differs from the one remembered, then the header is posted; one transaction.
    void RabatteUebernehmen(double rabatt, double provision, double entsorgung, double verguetung);

    // --- line side --------------------------------------------------------------------
    void NeuePfandkiste();
    // Tax key change of the current line (BP_SS): its rate.
    void SteuerschluesselGeaendert();

    bool Erledigt();

    // The standard supplier (0: none), set by the order form.
    qint64 StandardLieferant = 0;
    // Numbers drawn for the order being created.
    qint64 AuftragsNummer = 0;
    qint64 LieferscheinNummer = 0;

private:
    void setupHeader();
    void setupOrderRow();
    void setupLines();
    void setupOthers();
    void oneAction(const std::function<void()>& f);
    void reloadAfterFailure();
    void attachLineHandlers(bool on);
    DocumentRulesContext ctx() const;
    RecordDefaultsContext defaults() const;
    qint64 nextPosNr();
    QVariant storedHeaderValue(const QString& field) const;
    void linesFollowHeader(HeaderChange change, bool suspendCalcFields);

    kh::db::Connection& m_conn;
    OrderModuleServices m_services;

    QVariantList m_headerSnapshot;
    int m_nextPosNr = 1;
    bool m_pfandRequest = false;
    bool m_inDepositLine = false;
    struct DepositSource
    {
        qint64 pfandNr = 0;
        double kolli = 0;
    } m_depositSource;
    std::optional<Posart> m_postedPosart;
    QVariant m_postedLfd;
    kh::db::DataSet::Handler m_lineBeforePost, m_lineAfterPost;
};

// The module of the running program (created at start-up; null before).
extern TDMAUFTRAG* DMAUFTRAG;

} // namespace kh
