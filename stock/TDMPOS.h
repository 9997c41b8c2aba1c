#pragma once
// The lot data module: every lot with its filter for lot management, the
// sales and purchase lines of the current lot, the erasing of settled lots
// and the quality-assurance trace over the view GETQSSUM, each with the
// report pipeline the lot lists print from. One instance lives from start-up
// to exit (DMPOS); the windows that use it open and close its queries and
// set the selection values before they do.

#include "stock/PartieRules.h"

#include "core/db/Query.h"
#include "core/report/DataPipeline.h"
#include "core/report/DataSetSource.h"

#include <QDate>
#include <QString>

namespace kh {

class TDMPOS
{
public:
    // nummerZiehen draws lot numbers for rows inserted through Qy_Partie.
    explicit TDMPOS(kh::db::Connection& conn, NummerZiehen nummerZiehen = {});
    ~TDMPOS();
    TDMPOS(const TDMPOS&) = delete;
    TDMPOS& operator=(const TDMPOS&) = delete;

    // --- datasets ----------------------------------------------------------------
    // All lots ordered by PA_NUMMER, editable; the lot rules are attached.
    kh::db::Query Qy_Partie;
    // Sales and stock-booking lines of the current lot with the customer's name.
    kh::db::Query Qy_BelegPosVK;
    // Purchase lines of the current lot with their headers.
    kh::db::Query Qy_BelegPosEK;
    // Erases every settled lot.
    kh::db::Query Qy_PAErase;
    // The quality-assurance trace; its statement is written by QsSumOeffnen.
    kh::db::Query Qy_QsSum;

    // --- report pipelines (hidden until a lot window shows them) --------------------
    report::Pipeline BDEP_PPartie{QStringLiteral("BDEP_PPartie")};
    report::Pipeline BDEP_PBelegPosEK{QStringLiteral("BDEP_PBelegPosEK")};
    report::Pipeline BDEP_PBelegPosVK{QStringLiteral("BDEP_PBelegPosVK")};
    report::Pipeline BDEP_QSSUM{QStringLiteral("BDEP_QSSUM")};
    // Adds the four pipelines to the report's set (once, at start-up).
    void PipelinesAnmelden(report::PipelineSet& set);
    // Shown while a lot window is open, hidden again when it closes.
    void PipelinesZeigen(bool sichtbar);

    // --- selection values ------------------------------------------------------------
    // Lot management: 0 all, 1 settled only, 2 open only, 3 stock at most 0.
    // QS trace: order 0 customer, 1 supplier, 2 article, 3 sales delivery
    // date, 4 purchase delivery date; other values no order.
    int Selektion = 0;
    qint64 Lieferant = 0;       // lot management, 0 = any
    QString Artikel;            // lot management, empty = any
    QDate DatumVon, DatumBis;   // purchase date (lots) or sales document date (QS)
    qint64 LieferantVon = 0, LieferantBis = 0;
    qint64 KundeVon = 0, KundeBis = 0;
    QString ArtikelVon, ArtikelBis;

    // Lot management's order: by lot number, or by article (then lot number).
    bool NachArtikel = false;

    // --- lot filter ------------------------------------------------------------------
    // Switches the lot filter of Qy_Partie on or off. The filter runs in the
    // database with the selection values bound; an open query reads its rows
    // again and stands on the first. Closing the query switches it off.
    void PartieFilter(bool an);
    bool PartieFilterAktiv() const { return m_filterAn; }
    // The statement of Qy_Partie for the present selection values and order,
    // the filter on or off; its values are bound by name.
    QString PartieSQL(bool gefiltert) const;
    // Whether the current row of a lot dataset passes the filter.
    bool PartieSichtbar(kh::db::DataSet& partie) const;

    // --- lot management runs ------------------------------------------------------------
    // The check report over the lots shown: "Protokoll", a rule, then six
    // counters, each label left-aligned in 20 characters. The query stands on
    // its first lot afterwards.
    QStringList PartiePruefen();
    // Marks every lot shown as settled, all in one transaction: when one of
    // them is in edit elsewhere none is marked, the rows are read again and
    // the lock error is passed on. The query stands on its first lot.
    void AlleKennzeichnen();

    // --- QS trace ---------------------------------------------------------------------
    // The statement of the trace for the current selection values; the
    // ranges and dates are parameters (:EKVON, :EKBIS, :KDVON, :KDBIS,
    // :ARTVON, :ARTBIS, :DATVON, :DATBIS).
    QString QsSumSQL() const;
    // Writes the statement, binds the values and opens Qy_QsSum.
    void QsSumOeffnen();

    // The QS selection as typed: empty ranges get their defaults (suppliers
    // and customers 0 to 99999, articles "0" to "ZZZ"), written back; the
    // dates must be dates ("QS-(2) " + message otherwise, nothing taken
    // over). Sets the selection values and the order.
    struct QsFelder
    {
        QString datumVon, datumBis;
        QString lieferantVon, lieferantBis;
        QString kundeVon, kundeBis;
        QString artikelVon, artikelBis;
        int sortierung = 0;
    };
    void QsSelektion(QsFelder& felder);

    // Erases the settled lots; the number of rows erased.
    qint64 ErledigteLoeschen();

private:
    void partieNeuLesen();

    bool m_filterAn = false;
    bool m_reapplying = false;
    report::DataSetSource m_srcPartie, m_srcPosEK, m_srcPosVK, m_srcQsSum;
};

// The instance of the program (null until created).
extern TDMPOS* DMPOS;

} // namespace kh
