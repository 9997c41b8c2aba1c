#pragma once
// The document takeover: turns documents of a source type into the target
// type in place (offer -> delivery note or invoice, delivery note ->
// invoice, complaint -> credit note; purchase order in purchase). Header and
// lines keep their records and get the target type, a new number of the
// target's range, the new date and the old number and date as their source.
// Offers and purchase orders book their stock lines on the way (as the
// target would have); a delivery note books nothing again.
//
// One document is one unit: its header and lines are locked first (one that
// another user holds in edit is skipped with "Beleg %s gerade in Bearbeitung
// !"), then one transaction draws the number and writes lines, bookings,
// supplements and header; an error undoes the whole document.

#include "documentflow/DocumentMoves.h"

#include "core/db/Query.h"
#include "core/db/Table.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

namespace kh {

class TDMPROCS;

class TDMWANDELN
{
public:
    TDMWANDELN(kh::db::Connection& conn, DocumentFlowServices services);
    ~TDMWANDELN();
    TDMWANDELN(const TDMWANDELN&) = delete;
    TDMWANDELN& operator=(const TDMWANDELN&) = delete;

    kh::db::Query Qy_Beleg;
    kh::db::Table Tb_BelegPos;
    kh::db::Table Tb_Artikel;
    kh::db::Table Tb_AdrArt;
    kh::db::Table Tb_Pfand;

    // The source type of a target type ("L" <- "N"/"B", "G" <- "K", else "L").
    static QString QuellArt(const QString& richtung, const QString& zielArt);
    // The window caption for direction, source and target.
    static QString Caption(const QString& richtung, const QString& quellArt, const QString& zielArt);

    // Re-reads the header list: every document of the source type.
    void BelegListeLesen(const QString& richtung, const QString& quellArt);
    // Opens lines and articles, and what an offer or purchase-order source needs.
    void OpenTables(const QString& richtung, const QString& quellArt);
    void CloseTables();

    // The run of the "Übernahme" button over the marked headers (BE_LFDNR, in
    // list order): the guards (nothing marked, the closing date, the
    // question), then one unit per document. Answers the number taken over.
    // A failing number range stops with its message; any other error ends the
    // run as "BW-(6) " + message (the document it hit stays as it was).
    int Uebernahme(const QString& richtung, const QString& quellArt, const QString& zielArt,
                   const QList<qint64>& markiert, const QDate& belegdatum, const RunProgress& progress = {});

private:
    enum class Unit { Done, Skipped, NoNumber };
    Unit takeOne(qint64 lfdnr, const DocumentKey& quelle, const QString& zielArt, const QDate& datum);
    void bookLine(kh::db::DataSet& line, const QString& richtung, const QString& quellArt);
    DocumentRulesContext ctx() const;

    kh::db::Connection& m_conn;
    DocumentFlowServices m_services;
    std::unique_ptr<TDMPROCS> m_procs;
};

// The program's instance (null before start-up created it).
extern TDMWANDELN* DMWANDELN;

} // namespace kh
