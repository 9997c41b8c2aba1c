#pragma once
// The document list data module: read access to documents of any direction
// and type for printing them again in batches. The headers chosen by the
// filter values, the lines of the current header, its deposit lines copied
// for the print, the customer's open invoices and exchange-container
// accounts, the document's order and supplement.
//
// The header filter runs in the database: the filter values become one
// condition with bound values, so no typed text ever becomes SQL.

#include "documents/rules/DocumentRulesContext.h"

#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/db/Table.h"

#include <QDate>
#include <QString>
#include <QVariantList>

#include <functional>

namespace kh {

// What the printing window chooses the headers by.
struct BelegListenFilter
{
    QString richtung;            // "V" or "E"
    QString belegArt;            // one type letter
    bool nurUngedruckt = false;  // skip printed headers
    QString adressNr;            // customer or supplier number; blank = any
    QDate datumVon;              // BE_DATUM from, included (null: no lower limit)
    QDate datumBis;              // BE_DATUM to, included (null: nothing matches)
};

// The header filter as a condition on BELEG with its bound values. An address
// text that is no whole number matches nothing.
struct SqlCondition
{
    QString sql;
    QVariantList params;
};
SqlCondition belegListenBedingung(const BelegListenFilter& filter);

class TDMBELEG
{
public:
    // context: options and home factor for the calculated fields.
    TDMBELEG(kh::db::Connection& conn, std::function<DocumentRulesContext()> context = {});
    ~TDMBELEG();
    TDMBELEG(const TDMBELEG&) = delete;
    TDMBELEG& operator=(const TDMBELEG&) = delete;

    // --- datasets --------------------------------------------------------------
    kh::db::Table TB_Beleg;
    kh::db::Table TB_BELEGPOS;
    kh::db::Table Tb_Kunden;
    kh::db::Table Tb_Lieferant;
    kh::db::Table Tb_Pfand;
    kh::db::Table Tb_AdrPfand;
    kh::db::Query Qy_BelegPosPF;
    kh::db::Table Tb_Auftrag;
    kh::db::MemTable MT_belegPosPF;
    kh::db::Query Qy_OPListe;
    kh::db::Table Tb_BelegZ;
    kh::db::Table TB_ArtikelBeleg;

    // --- filter values (set by the printing window) -------------------------------
    BelegListenFilter Filter;

    // Switches the header filter on (with the current filter values) or off;
    // an open header table re-reads its rows and stands on the first.
    void SetBelegFilter(bool on);
    bool BelegFilterAktiv() const { return m_belegFilter; }
    // Switches the line filter (no deposit lines) on or off.
    void SetPosFilter(bool on);

    // Fills MT_belegPosPF with the deposit lines the line table shows.
    void CopyBelegPosPFToMT();

private:
    DocumentRulesContext ctx() const;
    void setupHeader();
    void setupLines();
    void setupOthers();

    std::function<DocumentRulesContext()> m_context;
    bool m_belegFilter = false;
    // Set while the header table is re-opened to apply the filter: that close
    // keeps the filter.
    bool m_reapplying = false;
};

// The module of the running program (created at start-up; null before).
extern TDMBELEG* DMBELEG;

} // namespace kh
