#pragma once
// The purchase collective invoice: marked goods-receipt delivery notes of
// one supplier, taken in list order, become one purchase invoice; the lines
// move into it numbered 1, 2, 3 ... in the order moved, the note headers are
// deleted and the invoice totals recomputed. Notes of another currency, tax
// kind or order get an invoice of their own.
//
// One invoice is one unit: its notes are locked first (for a note someone
// holds in edit the user chooses to skip it or to end the run, before
// anything of the invoice is written), then one transaction draws the number
// (when the first line moves in), moves the lines, deletes the notes and
// writes the totals, or undoes all of it.

#include "documentflow/DocumentMoves.h"

#include "core/db/Query.h"
#include "core/db/Table.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace kh {

class TDMSAMMELEK
{
public:
    TDMSAMMELEK(kh::db::Connection& conn, DocumentFlowServices services);
    ~TDMSAMMELEK();
    TDMSAMMELEK(const TDMSAMMELEK&) = delete;
    TDMSAMMELEK& operator=(const TDMSAMMELEK&) = delete;

    kh::db::Table Tb_EKBelege;
    kh::db::Table Tb_EKBelegPos;
    kh::db::Table Tb_Liefer;
    kh::db::Table Tb_BelegREEK;
    kh::db::Table Tb_BelegPosREEK;

    // The number of the invoice being filled, the entries made ("<supplier>-<nr>").
    qint64 RechnungsNummer = 0;
    QStringList Belege;

    void OpenTables();
    void CloseTables();
    // The lock test of the opening: false when another user holds the
    // document table (the run is not offered then).
    bool TabellenTest();
    // Moves the list to the first delivery note of the supplier; false when there is none.
    bool SucheLieferant(qint64 lieferant);

    // The run over the marked delivery notes (BE_LFDNR, in list order).
    // Answers the number of invoices made.
    int Sammelrechnung(const QList<qint64>& markiert, const RunProgress& progress = {});

private:
    struct Note;
    enum class Unit { Done, Ended, NoNumber };
    Unit invoiceUnit(const QList<Note>& notes, const RunProgress& progress, int& position);
    DocumentRulesContext ctx() const;
    QDateTime now() const;

    kh::db::Connection& m_conn;
    DocumentFlowServices m_services;
    kh::db::Query m_note;
};

// The program's instance (null before start-up created it).
extern TDMSAMMELEK* DMSAMMELEK;

} // namespace kh
