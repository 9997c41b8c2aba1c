#pragma once
// The master-data lists' data module: the list query both list windows fill,
// the stored selections (KHBASIS rows "SDS") with the selection and sort rows
// being edited, and the route and loading lists (routes are KHBASIS rows
// "TO"). Created once at start-up (DMSTDRUCK).

#include "stock/MasterLists.h"

#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/db/Table.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kh {

class TDMSTDRUCK
{
public:
    explicit TDMSTDRUCK(db::Connection& conn);
    ~TDMSTDRUCK();

    db::Connection& DB;

    // --- lists -------------------------------------------------------------------
    db::Query Qy_Daten;
    db::Table TB_BASIS;        // the stored selections of the chosen table
    db::MemTable MD_SELEKT;    // LOGIK, FELD, OP, G, VonWert, BisWert
    db::MemTable MD_SORT;      // Sortierung, Art
    QStringList SH_FELDER;     // the chosen table's column names
    // The chosen table's index as text; "-1": none.
    QString FilterKey() const { return m_filterKey; }
    void setFilterKey(const QString& key);

    // Reads the column names of a table into SH_FELDER.
    void LeseFelder(const QString& table);
    // The rows of MD_SELEKT / MD_SORT into KH_M1 / KH_M2 of the current
    // TB_BASIS record (in edit or insert). Errors: "STDR-(2)".
    void GetSelektion();
    // The stored rows of the current TB_BASIS record into MD_SELEKT and
    // MD_SORT. Errors: "STDR-(4)".
    void SetSelektion();
    QList<SelektZeile> selektZeilen();
    QList<SortZeile> sortZeilen();
    // Builds the list statement of a table into Qy_Daten (not opened). A
    // refused row leaves Qy_Daten without statement.
    StammdruckSQL StatementBauen(int tabelle, int wahl);
    // The code-list kinds of KHBASIS, ascending.
    QStringList Basisarten();
    // Builds and opens the list of fixed criteria. Errors: "STDR-(14) ".
    void StammdatenOeffnen(const StammdatenKriterien& k);

    // --- routes and loading lists ----------------------------------------------
    db::Query Qy_Basistour;    // the routes (editable)
    db::Query Qy_Tourkunden;   // customers with a route (editable)
    db::Query Qy_TBelege;      // the documents of the lists, edited in BELEG itself
    db::Query Qy_Tour;         // the article lines of those documents (TOTOUR)

private:
    QString m_filterKey = QStringLiteral("-1");
};

// What the route lists are built from, as the window holds it.
struct TourKriterien
{
    QString vonTour, bisTour;   // an empty to-route becomes "ZZZ"
    QDate vonDatum, bisDatum;
    int sortierung = 0;         // 0 "Tour, Datum", 1 "Datum,Tour"
    bool ladeliste = false;     // the loading page is the active page
    int listart = 0;            // 0..3 as the list-kind choice
};

// The order line of the loading list and of the document list.
QString tourOrder(const TourKriterien& k);
QString tourBelegOrder(const TourKriterien& k);

// Builds and opens both lists (routes and dates bound). The documents are
// read from BELEG as TOBELEGE holds them, so their edits keep the row's lock
// and version; only route, priority and the three remarks can be changed.
void tourenAufbereiten(TDMSTDRUCK& dm, TourKriterien& k);

// A route picked for the current document: BE_TOUR takes it as picked; the
// row stays in edit until it is posted.
void belegTourSetzen(db::DataSet& belege, const QString& tour);

// The instance of the program (null until created).
extern TDMSTDRUCK* DMSTDRUCK;

} // namespace kh
