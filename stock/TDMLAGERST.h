#pragma once
// The batch data module: the open stock and deposit batch, the detail
// datasets the entry windows show under them, and the batch life cycle
// (new, open, book, drop) with its questions and messages. The windows only
// call in here.

#include "core/db/Query.h"
#include "core/db/StoredProc.h"
#include "core/db/Table.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class TDMREORG;

namespace kh {

class TDMLAGERST
{
public:
    explicit TDMLAGERST(kh::db::Connection& conn);
    ~TDMLAGERST();

    kh::db::Connection& DB;
    kh::db::Table Tb_StapelA;   // open stock batch (rows of kind "A")
    kh::db::Table Tb_StapelP;   // open deposit batch (rows of kind "P")
    kh::db::Table Tb_Artikel;   // stock articles of the current stock row
    kh::db::Table Tb_HAPartie;  // lots of a main article (the article search binds it)
    kh::db::Query Qy_Pfand;     // deposit types with their balance
    kh::db::Query Qy_AdrArt;    // PFANDBESTAND of the current deposit row's address
    kh::db::StoredProc SP_ADDSTAPEL;   // BUCHESTAPEL

    QString LetzteRichtung = QStringLiteral("A");   // BP_BELEGART of the last posted row
    int Erfassungsart = 0;                           // 0 customer, 1 supplier deposit
    QVariantList GespeicherterSatz;                  // the last posted row

    // What the module needs of the program.
    std::function<QString()> ekOptionen;     // PA_EK
    std::function<QDate()> heute;            // today
    std::function<TDMREORG*()> reorg;        // the table maintenance module
    std::function<QString()> programmVerzeichnis;
    std::function<QString()> datenVerzeichnis;

    // The batch of a prefix, in name order.
    QStringList StapelTabellenLesen(const QString& prefix);
    // The next free name of today.
    QString CreateStapelName(const QString& prefix);
    // Drops the batch; false (with "<name>nicht vorhanden!") when it is gone.
    bool StapelTabellenloeschen(const QString& name);
    void StapelSatzSpeichern(kh::db::DataSet& ds);
    void StapelSatzLaden(kh::db::DataSet& table);
    // Fills a stock row from the current main article and, when the search
    // chose one, its lot; a deposit row from the current deposit type.
    void SetHauptartikel(kh::db::DataSet& row, kh::db::DataSet& hauptartikel, kh::db::DataSet* partie);
    void SetPfand(kh::db::DataSet& row, kh::db::DataSet& pfandart);

    // ---- the life cycle (prefix ST_ or STP_) ---------------------------------
    // "Neuer Stapel": asks, creates; the new batch's name, empty when cancelled.
    QString NeuerStapel(const QString& prefix);
    // "Stapel öffnen": the batch dataset of the prefix opened exclusively;
    // false with "Stapel schon in Bearbeitung" when another user has it.
    // A booked batch opens read-only.
    bool StapelOeffnen(const QString& prefix, const QString& name);
    // Whether the open batch is booked (read-only).
    bool StapelGebucht(const QString& prefix) const;
    // "Stapel buchen": checks, asks, books; true when booked. progress shows
    // and hides the progress text around the booking.
    bool StapelBuchen(const QString& prefix, const QString& name,
                      const std::function<void(bool show, const QString& text)>& progress = {});
    // "Stapel löschen": asks and drops; true when dropped.
    bool StapelLoeschen(const QString& prefix, const QString& name);
    void StapelSchliessen(const QString& prefix);

    kh::db::Table& stapel(const QString& prefix);

private:
    void wireStock();
    void wireDeposit();
    bool m_gebuchtA = false;
    bool m_gebuchtP = false;
};

// The instance of the program (null until created).
extern TDMLAGERST* DMLAGERST;

} // namespace kh
