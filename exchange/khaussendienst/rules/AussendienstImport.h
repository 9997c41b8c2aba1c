#pragma once
// The imports of the field-sales exchange. At the head office: the
// representative's master data, merged table by table on each table's key
// (one transaction per table), and his invoices, each with its lines, their
// bookings and its payments from the payments file one unit. At the
// representative: the payments the head office sent, each booked on its
// invoice through the payments module (paid sum and open amount move
// together) and recorded, so that the same file read again books nothing.

#include "exchange/khaussendienst/rules/TDMAUSSENDIENST.h"

#include "exchange/common/DocumentExchange.h"

#include "core/base/Currency.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kh { class TDMOP; }
namespace kh::db { class Connection; class DataSet; }

namespace kh::khaussendienst {

struct StammImportErgebnis
{
    QString datei;            // the table's file name ("Kunden")
    bool vorhanden = false;   // the file was there
    int neu = 0;
    int vorhandene = 0;
};

// Merges "<dir>/<datei>.adt" into its live table: a row whose key the live
// table holds overwrites it by name, any other row is appended. A missing
// file merges nothing. One transaction; an error rolls the table back and
// is raised.
StammImportErgebnis stammImport(kh::db::Connection& conn, const QString& dir, const StammTabelle& tabelle);

// All master-data tables in their order, triggers off for this connection
// meanwhile; nachTabelle after each table (its position from 1). The first
// error ends the run and is raised.
void stammdatenImport(kh::db::Connection& conn, const QString& dir,
                      const std::function<void(const StammImportErgebnis&, int position)>& nachTabelle);

// Reads the invoices of heads with their lines and, from payments, the
// payments of each invoice (by type, address and number). An invoice keeps
// the sums it was sent with: the payments are stored as they come, with the
// triggers of this connection off during the run.
kh::exchange::ImportResult belegImport(kh::db::Connection& conn, const kh::exchange::ExchangeReader& heads,
                                       const kh::exchange::ExchangeReader& lines,
                                       const kh::exchange::ExchangeReader& payments,
                                       kh::exchange::ImportOptions options);

// What the payment check shows for an invoice: the hint and whether OK may be pressed.
struct Zahlungskontrolle
{
    QString hinweis;
    bool buchen = false;
};
Zahlungskontrolle zahlungskontrolle(bool bezahlt, kh::Currency offen);

struct ZahlungsImportErgebnis
{
    QStringList log;
    int gebucht = 0;
    bool nichtsGebucht = false;   // the file was read whole before
    QString fehler;               // the error that ended the run (the payment's booking undone)
};

// Asked before a payment is booked on an invoice that has one already:
// beleg positioned on the invoice, zahlung holding the new payment. True: book it.
using ZahlungFrage = std::function<bool(kh::db::DataSet& beleg, kh::db::DataSet& zahlung)>;

// Books the payments of the file on their invoices (TDMOP::ZahlungBuchen),
// each with its row in EXCHANGE_IMPORTS in one transaction. An error ends
// the run; what was booked before it stays.
ZahlungsImportErgebnis zahlungsImport(kh::db::Connection& conn, kh::TDMOP& op,
                                      const kh::exchange::ExchangeReader& zahlungen, const QString& user,
                                      const ZahlungFrage& frage);

} // namespace kh::khaussendienst
