#pragma once
// The stored-procedure data module: one component per database procedure on
// the central connection, and one wrapper per call that takes its values from
// a document line or from its arguments, sets the procedure's parameters by
// name, runs it and hands the outputs back. The bookings decide nothing here:
// the callers pass the values (a new line's stock values or an edited line's
// differences) and the procedures find the sign from TYP and ART.
//
// The booking, renumbering, purchase-price and protocol wrappers let errors
// through unchanged; the price-finding wrappers put their tag in front
// ("DMPROC-(10) ", "DMPROC-(11) "), except SP_EKPREISFINDUNG. No wrapper
// reads an ERROR output.

#include "core/base/Currency.h"
#include "core/db/Query.h"
#include "core/db/StoredProc.h"

#include <QDate>
#include <QString>

namespace kh::db { class Connection; class DataSet; }

namespace kh {

class TDMPROCS
{
public:
    // The first module created becomes the program's instance DMPROCS.
    explicit TDMPROCS(kh::db::Connection& conn);
    ~TDMPROCS();
    TDMPROCS(const TDMPROCS&) = delete;
    TDMPROCS& operator=(const TDMPROCS&) = delete;

    // ---- components ----------------------------------------------------------------
    kh::db::StoredProc SP_ARTIKELBESTAND;   // SET_ARTIKELBESTAND
    kh::db::StoredProc SP_PFANDBESTAND;     // SET_PFANDBESTAND
    kh::db::StoredProc SP_PARTIEBESTAND;    // SET_PARTIEBESTAND
    kh::db::StoredProc SP_ADRARTBESTAND;    // SET_ADRARTBESTAND
    kh::db::StoredProc SP_UPDATEBESTAND;    // SET_UPDATEBESTAND
    kh::db::StoredProc SP_SETEKPREISINHA;   // SET_EKPREISINHA
    kh::db::StoredProc SP_SETPOSNR;         // SET_POSNR
    kh::db::StoredProc SP_PROTOKOLL;        // SET_PROTOKOLL
    kh::db::StoredProc SP_GETVKPREIS;       // GET_VKPREIS
    kh::db::StoredProc SP_GETSTPREIS;       // GET_STPREIS
    kh::db::StoredProc SP_GETEKPREIS;       // GET_EKPREIS
    kh::db::StoredProc SP_INVBUCHEN;        // SET_INVBUCHEN (run by the stocktaking window)
    kh::db::StoredProc SP_INVDATEN;         // SET_INVENTUR (run by the stocktaking window)
    kh::db::StoredProc SP_ALLADUMSATZ;      // SETALL_ADUMSATZ
    kh::db::StoredProc SP_ALLARUMSATZ;      // SETALL_ARUMSATZ
    kh::db::StoredProc SP_ADDARCHIV;        // ADDARCHIV
    kh::db::StoredProc SP_LOCKING;          // SET_LOCKING
    kh::db::Query Qy_Preis;                 // "EXECUTE PROCEDURE" texts of the price finding

    // ---- bookings of one line (the line dataset stands on the posted line) -----------
    // SET_ARTIKELBESTAND: ITYP, IART, IARTIKEL, IPREIS, IEKPREIS, IKOLLIPREIS, IDATUM
    // from the line; IKOLLI, IMENGE, IMASSE, IWERT given.
    void SP_SETARTIKELBESTAND(kh::db::DataSet& line, double kolli, double menge, double masse, Currency wert);
    // SET_PFANDBESTAND: TYP, ART, PFAND (BP_HAUPTARTIKEL as a whole number; any
    // other text fails before the procedure runs); MENGE given.
    void SP_SETPFANDBESTAND(kh::db::DataSet& line, double menge);
    // SET_PARTIEBESTAND: ITYP, IART, IPARTIE from the line; IKOLLI, IMENGE,
    // IPREIS, IWERT, ISTKG given.
    void SP_SETPARTIEBESTAND(kh::db::DataSet& line, double kolli, double menge, Currency preis, Currency wert,
                             double stKg);
    // SET_ADRARTBESTAND: TYP, ART, ARTART, ARTIKEL, ADRESSE, DATUM, PREIS and
    // KOLLI (absolute) from the line; MENGE, WERT given.
    void SP_SETADRARTBESTAND(kh::db::DataSet& line, double menge, Currency wert);
    // SET_UPDATEBESTAND: the line's full values (takeover of documents).
    void SP_SETUPDATEBESTAND(kh::db::DataSet& line);

    // ---- other wrappers ----------------------------------------------------------------
    // SET_POSNR with START 5, SCHRITT 5 and SRE = sammel (1: collective invoice).
    void SP_NEUNUMMERIERN(const QString& typ, const QString& art, qint64 belegnummer, int sammel);
    // SET_EKPREISINHA(ARTIKEL, ART, PREIS).
    void SP_EKPREISINHA(const QString& artikel, const QString& art, Currency preis);
    // GET_VKPREIS opened as a result set; OPREIS goes into both prices.
    void SP_VKPREISFINDUNG(const QString& artikel, qint64 adresse, qint64 preisliste, const QDate& datum,
                           Currency& preis, Currency& preis2, double& rabatt, double& verguetung, double& entsorgung,
                           double& provision, QString& artikelNr, QString& ean);
    // GET_STPREIS opened as a result set.
    void SP_STAFFELPREIS(qint64 adresse, const QString& artikel, double menge, Currency& preis);
    // "EXECUTE PROCEDURE GET_EKPREIS (:IARTIKEL,:IADRESSE)" on Qy_Preis.
    void SP_EKPREISFINDUNG(const QString& artikel, qint64 adresse, Currency& preis, double& rabatt,
                           double& entsorgung, double& provision, double& verguetung);
    // "EXECUTE PROCEDURE GET_PFANDPREIS (:IART,:IARTIKEL,:IADRESSE,:IDATUM)" on Qy_Preis.
    void SP_PFPREISFINDUNG(const QString& art, const QString& artikel, qint64 adresse, const QDate& datum,
                           Currency& preis);
    // SET_PROTOKOLL: user and action cut to 10 characters, text to 100.
    void SP_SETPROTOKOLL(const QString& benutzer, const QString& aktion, qint64 belegnummer, const QString& text);
};

// The program's instance (null until created).
extern TDMPROCS* DMPROCS;

} // namespace kh
