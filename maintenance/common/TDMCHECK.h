#pragma once
// The data module of the data check ("Datenprüfung") and of the maintenance
// jobs on its page "Datencheck": the check queries, the master-check
// procedures, the turnover, clearing and appointment jobs, and the checks
// themselves with their protocol. The window shows the datasets and the
// protocol and asks the questions.

#include "core/db/Query.h"
#include "core/db/StoredProc.h"

#include <QDate>
#include <QStringList>

#include <functional>

namespace kh {

class TDMCHECK
{
public:
    explicit TDMCHECK(kh::db::Connection& conn);

    kh::db::Connection& DB;

    kh::db::Query Qy_Beleg, Qy_BelegTest, Qy_Ref_Kunden, Qy_Ref_Liefer, qy_ref_Artikel, Qy_Ref_Pfand, Qy_Ref_Lager,
        Qy_Ref_Lagererase, Qy_Partie, Qy_Erasetermine;
    kh::db::StoredProc SP_KUNDEN, SP_LIEFER, SP_ARTIKEL, SP_ADUMSATZ, SP_ARUMSATZ, SP_DBCLEAR;
    QStringList SH_STAMMCHECK;

    // ---- protocol -------------------------------------------------------
    // Lines beyond ProtokollMax are dropped; the protocol says so once.
    QStringList Protokoll;
    int ProtokollMax = 100000;
    bool ProtokollVoll = false;
    void MEMOADD(const QString& text);
    void ProtokollLoeschen();
    std::function<void(const QString&)> protokollGeaendert;   // the window shows the line

    // ---- checks ---------------------------------------------------------
    struct Kriterien
    {
        bool lagerfaktor = true, posInhalt = true;                    // Belegpositionsprüfung
        bool belegInhalt = true, belegwerte = true, adressDatum = true; // Belegprüfung
        bool refKunden = true, refLiefer = true, refArtikel = true, refPfand = true, refLager = true;
        bool stammKunden = true, stammLiefer = true, stammArtikel = true;
    } kriterien;
    int Fehler = 0;
    // Asked after each walked page; true stops the walk ("Abbruch Datenprüfung...").
    std::function<bool(int percent)> schritt;

    void Belegpruefung();      // "CHECK-(44) "
    void Belegpospruefung();   // "CHECK-(16) "
    void Referenztest();       // "CHECK-(42) "
    void Stammdatencheck();    // "CHECK-(24) "
    void Partienpruefung();    // "CHECK-(18) "
    void StammFehlerInsProtokoll();
    // Qy_PartieErase: the settled lots bought up to the date.
    qint64 PartienLoeschen(const QDate& bis);
    qint64 LagerreferenzLoeschen();

private:
    bool stop(int percent);
    bool m_abgebrochen = false;
};

// The instance of the program (null until created).
extern TDMCHECK* DMCHECK;

} // namespace kh
