#pragma once
// The sales collective invoice: customers by billing cycle, their delivery
// notes with lines, and the collective and deposit invoices being built for
// them; how a new invoice header is made from a delivery note; and the run
// that moves the lines of the chosen delivery notes into collective invoices
// (deposit lines into a deposit invoice of their own for customers who want
// one), deletes the emptied notes, computes totals and position numbers and
// writes the run log.
//
// One customer is one unit: its notes are locked first (a note someone holds
// in edit is skipped with a log line), then one transaction re-reads them,
// draws the numbers (an invoice only when its first line moves in), moves the
// lines, deletes the notes and completes the invoices; a failure rolls the
// customer back, logs it and ends the run. Notes of another currency, tax
// kind or order never share an invoice.

#include "documentflow/DocumentMoves.h"

#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/db/Table.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kh {

class TDMPROCS;

// The choices of one run, as the window holds them at its start.
struct SammelEinstellung
{
    int faelligkeit = 0;        // RG_Faelligkeit item (0..5)
    int belegArt = 0;           // RG_BelegArt: 0 marked notes, 1 all notes
    int kundenAuswahl = 0;      // RG_Auswahl: 0 current, 1 marked, 2 all customers
    bool lieferadresse = false; // one invoice per delivery address (only with 0 and 1 above)
    bool filter = false;        // the period filter is on
    bool nachLieferdatum = false;
    QDate von;
    QDate bis;
    QDate belegdatum;
};

// What a collective invoicing run made.
struct CollectiveRunResult
{
    QStringList documents;   // "S-<nr>/<kd>", "P-<nr>/<kd>"
    int count = 0;           // documents made
    bool finished = false;   // the run went to its end and wrote its log; false when it never started
};

class TDMSAMMEL
{
public:
    TDMSAMMEL(kh::db::Connection& conn, DocumentFlowServices services);
    ~TDMSAMMEL();
    TDMSAMMEL(const TDMSAMMEL&) = delete;
    TDMSAMMEL& operator=(const TDMSAMMEL&) = delete;

    kh::db::Table Tb_Kunden;
    kh::db::Table Tb_Beleg;
    kh::db::Table Tb_BelegPos;
    kh::db::Table Tb_BelegRE;
    kh::db::Table Tb_BelegPosRE;
    kh::db::Table Tb_BelegPF;
    kh::db::Table TB_BelegPosPF;
    kh::db::Query Qy_Kunden;
    kh::db::Query Qy_Firma;
    kh::db::MemTable MT_belegPosPF;
    QStringList SHFelder;

    // The run's choices and what it made.
    SammelEinstellung Lauf;
    qint64 SammelNummer = 0;
    qint64 PfandNummer = 0;
    QStringList Protokoll;   // SR_PROTOKOLL
    QStringList Belege;      // LB_Belege: "S-<nr>/<kd>", "P-<nr>/<kd>"
    int Anzahl = 0;
    QString LogDatei;        // the log file written, empty when none

    // Marks the current record of a header table as printed (through the
    // print module when the program wired one).
    std::function<void(kh::db::DataSet&)> setBelegDruckdatum;

    void OpenTables();
    void CloseTables();
    // Customers filtered by billing cycle (RG_Faelligkeit item 0..5).
    void SetFaelligkeit(int item);
    // The delivery-note list: all sales notes, or those of the period.
    void SetPeriode(bool on, bool nachLieferdatum, const QDate& von, const QDate& bis);
    // Order of the notes: by delivery address or by date.
    void SetLieferadressOrdnung(bool on);
    // The exclusive-open test of the note table; false when other users hold it.
    bool ExklusivTest();
    // Shows or hides the deposit lines of the invoice lines.
    void SetPfandFilter(bool on);

    // --- the invoice header and the deposit summary ------------------------------
    // Copies the current delivery note into target (insert state). Errors "DASR-(2) ".
    void CopyBelegKopf(kh::db::DataSet& target);
    // Marks the current record of the header table as printed. Errors "DASR-(1) ".
    void SetDruckKZ(kh::db::DataSet& kopf);
    // The deposit lines of the current collective invoice into MT_belegPosPF.
    void CopyBelegPosPFToMT();

    // --- the run -----------------------------------------------------------------
    // Runs the collective invoicing for the customers of the choice (current
    // or marked customers by KD_NUMMER; all listed ones when kundenAuswahl is
    // 2) and, for the current customer, the marked notes (BE_LFDNR). Shows
    // the choice messages and the question; answers what the run made (also
    // kept in Belege and Anzahl). A failing unit is logged and ends the run,
    // which still counts as finished; errors other than a failing number
    // range are raised after the log was written.
    CollectiveRunResult Sammelrechnung(const QList<qint64>& kunden, const QSet<qint64>& markierteBelege,
                       const RunProgress& progress = {});

private:
    struct Note;
    struct Invoice;
    struct UnitResult;
    void setupDatasets();
    DocumentRulesContext ctx() const;
    QDateTime now() const;
    // The listed notes of a customer (the list's filter and order).
    QList<Note> notesOf(qint64 kunde);
    // One customer; false when the run has to end.
    bool customerUnit(qint64 kunde, bool pfandrechnung, const QList<Note>& notes, const RunProgress& progress);
    void openInvoice(Invoice& inv, bool deposit, qint64 kunde, UnitResult& unit);
    void completeInvoice(const Invoice& inv);
    void newHeaderRules(kh::db::DataSet& kopf, qint64 nummer, bool deposit);
    void refreshAfterFailure();

    kh::db::Connection& m_conn;
    DocumentFlowServices m_services;
    std::unique_ptr<TDMPROCS> m_procs;
    kh::db::Query m_note;   // a note re-read by BE_LFDNR inside its unit
    kh::db::Table m_kopf;   // the invoice being made or completed
    kh::db::Query m_pos;    // what its totals read of its lines
    bool m_nachLieferadresse = false;
    QString m_periodeCondition;
    QVariantList m_periodeParams;
    QString m_fehler;
};

// The program's instance (null before start-up created it).
extern TDMSAMMEL* DMSAMMEL;

} // namespace kh
