#pragma once
// The payments data module: customers and suppliers with their open items
// and payments, the due invoices, the dunning copy of a customer's open
// items, the payments selected for payment media and the house banks.
//
// A payment reaches a document only through this module: booking an entered
// payment, the automatic full payment and the deletion of a payment each run
// as one transaction that writes the payment row and the document's sums
// together. The document is read again under its row lock first, so the
// payments of two users on one document both count. After the sums change
// the open amount is derived again; a document counts as paid only when
// nothing remains open.
//
// A payment belongs to its document by ZA_ART (K: sales, L: purchase),
// ZA_TYP, ZA_ADRESSNR and ZA_BELEG; every payments dataset here is restricted
// to its ZA_ART, so a customer and a supplier of one number never mix.
//
// Questions and messages go through Prompts; nothing here needs Widgets.

#include "documents/rules/DocumentRulesContext.h"

#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/report/DataPipeline.h"
#include "core/report/DataSetSource.h"
#include "masterdata/RecordDefaults.h"

#include <QDate>
#include <QHash>
#include <QList>

#include <functional>

namespace kh {

// What the module takes from the rest of the program; tests fill it by hand.
struct PaymentModuleServices
{
    // Options, user and home factor for the document rules.
    std::function<DocumentRulesContext()> context;
    // Defaults of a new payment row (user, PA_GELDKONTO, today).
    std::function<RecordDefaultsContext()> defaults;
    // CheckUserRecht of the logged-in user (tells the user when refused).
    // Unset: no right.
    std::function<bool(int recht)> userRecht;
    // Writes a line to the error log (a failed protocol row). Unset: the
    // program's warning output.
    std::function<void(const QString& message)> logError;
};

// One open item of a marked selection: type letter and number (the address
// and direction are those of the open-items table).
struct OffenerPosten
{
    QString art;
    qint64 nummer = 0;
};

// How a marked run ended.
struct MarkierteZahlung
{
    int gebucht = 0;        // documents booked
    qint64 fehlerBeleg = 0; // number of the document that failed (0: none)
    QString fehler;         // its message, tagged "DOP-(40)"
};

class TDMOP
{
public:
    TDMOP(kh::db::Connection& conn, PaymentModuleServices services);
    ~TDMOP();
    TDMOP(const TDMOP&) = delete;
    TDMOP& operator=(const TDMOP&) = delete;

    kh::db::Connection& DB() { return m_conn; }

    // --- datasets --------------------------------------------------------------------
    kh::db::Table Tb_Kunden;
    kh::db::Table Tb_Liefer;     // read-only
    // Open items of the current customer / supplier: invoices and credit notes
    // not paid, due on or before the due limit (a bound condition on the
    // address index). No new rows. Each post derives the open amount again.
    kh::db::Table Tb_BelegK;
    kh::db::Table Tb_BelegL;
    // Payments of the current customer / supplier, index "ADRESSBELEG".
    kh::db::Table Tb_ZahlungK;
    kh::db::Table Tb_ZahlungL;
    // Due invoices of one direction: parameters KZ and FAELLIG.
    kh::db::Query Qy_FAELLIG;
    // The dunning copy of the current customer's open items (MahnListeLaden).
    kh::db::MemTable MD_MAHNUNG;
    // Payments for payment media (view ZTDRUCK) and their working copy.
    kh::db::Query Qy_ZTDruck;
    kh::db::MemTable MD_ZAHLUNGEN;
    kh::db::Query Qy_Hausbank;
    // Account statement pipelines: the address ("BDEPKunden" or
    // "BDEPLieferant" as user name) and the payments.
    kh::report::Pipeline BDEPAdresse;
    kh::report::Pipeline BDEPZahlungen;

    // --- due limits ------------------------------------------------------------------
    // Both today when the module is created. Setting one re-opens the open items.
    QDate faelligK() const { return m_faelligK; }
    QDate faelligL() const { return m_faelligL; }
    void setFaelligK(const QDate& datum);
    void setFaelligL(const QDate& datum);

    // --- payment media bounds (read by Qy_ZTDruck before it opens) -------------------
    struct ZTGrenzen
    {
        qint64 vonAdresse = 0, bisAdresse = 99;
        QDate vonBelegdatum, bisBelegdatum;
        QDate vonZahldatum, bisZahldatum;
        QDate vonFaellig, bisFaellig;
        qint64 vonZahlart = 0, bisZahlart = 9999;
    } ZT;

    // --- opening -------------------------------------------------------------------------
    // Customer mode: customers, their open items and payments; supplier mode likewise.
    void OpenKunden();
    void CloseKunden();
    void OpenLieferanten();
    void CloseLieferanten();
    // Binds the account-statement pipelines to the customer or supplier side.
    void KontoauszugBinden(bool kunden);

    // --- payments --------------------------------------------------------------------------
    // Appends a payment row to zahlungen (defaults of a new payment) and fills
    // it from the current document of beleg and the address.
    void NeueZahlung(kh::db::DataSet& zahlungen, kh::db::DataSet& beleg, kh::db::DataSet& adresse);
    // Books the payment row zahlungen holds in insert or edit state against the
    // current document of beleg: the row is stored and the document's paid and
    // deducted sums raised, in one transaction. On failure nothing is stored,
    // the row stays in its state and the document is read again; the error is
    // passed on.
    void ZahlungBuchen(kh::db::DataSet& zahlungen, kh::db::DataSet& beleg);
    // The same booking with the document's sums set by kopfRegel (the header
    // in edit, the row not yet stored) instead of adding the payment's.
    void ZahlungBuchen(kh::db::DataSet& zahlungen, kh::db::DataSet& beleg,
                       const std::function<void(kh::db::DataSet& beleg)>& kopfRegel);
    // Books the full open amount of the current document of beleg with the
    // given payment date (today when invalid). Failure: nothing is stored, the
    // row is cancelled, the error is raised tagged "DOP-(40)".
    void AutoZahlung(kh::db::DataSet& beleg, kh::db::DataSet& adresse, const QDate& datum, kh::db::DataSet& zahlungen);
    // AutoZahlung for each listed open item of beleg in the given order, each
    // in its own transaction; stops at the first failure (reported in the result).
    MarkierteZahlung AutoZahlungMarkiert(kh::db::DataSet& beleg, kh::db::DataSet& adresse,
                                         const QList<OffenerPosten>& posten, const QDate& datum,
                                         kh::db::DataSet& zahlungen);
    // Deletes the current payment of zahlungen after the guards (right 6; a
    // payment handed over asks first). Its amounts are taken off its document
    // in the same transaction and the protocol row "ERASE" is written. True
    // when the row was deleted.
    bool ZahlungLoeschen(kh::db::DataSet& zahlungen);

    // --- open amounts ------------------------------------------------------------------------
    // "OP neu berechnen": every listed document of beleg is stored again with
    // its open amount derived anew, in list order.
    void OPNeuBerechnen(kh::db::DataSet& beleg);
    // Stores the document payment information edited in beleg (edit state):
    // the open amount follows the edited sums; a paid flag ticked or cleared
    // by hand in this edit is kept, otherwise it is derived again.
    void BelegZAInfoSpeichern(kh::db::DataSet& beleg);

    // --- dunning and payment media -------------------------------------------------------------
    // Fills MD_MAHNUNG with a copy of the customer's open items (Tb_BelegK).
    void MahnListeLaden();
    // Opens Qy_ZTDruck with the bounds in ZT and loads MD_ZAHLUNGEN from it.
    void ZTDruckOeffnen();
    // Switches the working copy's filter to the rows marked "KZ".
    void ZTDruckNurMarkierte(bool on);

private:
    void setupAdressen();
    void setupZahlungen(kh::db::Table& t, const QString& art, kh::db::Table& adresse, const char* tagPost);
    void setupBelege(kh::db::Table& t, kh::db::Table& adresse, const QString& kennzeichen, const char* tagPost);
    void setupAbfragen();
    void applyOpenItemsCondition(kh::db::Table& t, const QString& kennzeichen, const QDate& faellig);
    // Books in one transaction: locks and re-reads the document, raises its
    // sums by the payment's, derives the open amount, stores both.
    // fullAmount: the payment takes the open amount as re-read.
    void bookInTransaction(kh::db::DataSet& zahlungen, kh::db::DataSet& beleg, bool fullAmount,
                           const std::function<void(kh::db::DataSet&)>& kopfRegel = {});
    // Right 6, and the question for a payment handed over.
    bool deleteAllowed(kh::db::DataSet& zahlungen);
    void beforePaymentDelete(kh::db::DataSet& zahlungen);
    void afterPaymentDelete(kh::db::DataSet& zahlungen);
    DocumentRulesContext ctx() const;

    kh::db::Connection& m_conn;
    PaymentModuleServices m_services;
    QDate m_faelligK;
    QDate m_faelligL;
    std::unique_ptr<kh::report::DataSetSource> m_srcKunden, m_srcLiefer, m_srcZahlungK, m_srcZahlungL;
    // The document a deleted payment belongs to, edited within the delete.
    kh::db::Query m_belegZuZahlung;
    // The same document, held in edit while a delete runs (its record lock).
    kh::db::Query m_belegSperre;
    bool m_guardsPassed = false;
    // The paid flag of an open item as its edit began.
    QHash<const kh::db::DataSet*, bool> m_bezahltBeimEdit;
    // The payment being deleted (taken before the delete, written after it).
    QVariantList m_deleting;
};

// The module of the running program (null before start-up).
extern TDMOP* DMOP;

} // namespace kh
