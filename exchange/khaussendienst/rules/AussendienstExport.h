#pragma once
// The two exports of the field-sales exchange: the representative's field
// export (master data, his invoices with their lines and the payments not
// sent yet) and the head office's payment export for one employee. Each is
// one exchange run: its files replace the earlier ones only when all are
// written, and only then are exactly the written payments marked as sent,
// in one transaction. A failed run leaves the earlier files and marks nothing.

#include "exchange/common/DocumentExchange.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kh::db { class Connection; }

namespace kh::khaussendienst {

struct FeldExportOptionen
{
    bool stammdaten = true;                       // "Stammdaten mit exportieren"
    kh::exchange::DocumentSelection auswahl;      // the invoice view
    // Before each row of a table or invoice (position from 0, total); false stops the run.
    kh::exchange::GoOn weiter;
    // The step now running ("Export Kunden" ...), before its table.
    std::function<void(const QString& schritt)> schritt;
    // What the progress window shows for the row being written: "Satz : <n>"
    // for a master-data record, the number of an invoice.
    std::function<void(const QString& text)> satz;
};

struct FeldExportErgebnis
{
    QStringList log;            // the steps, one line per invoice
    int belege = 0;
    int zahlungen = 0;          // written and marked
    bool keineBelege = false;   // the view held no invoice
    bool gestoppt = false;
};

// Writes into dir: with master data "HAUPTARTIKEL", "Kunden", "Pfandart",
// "LIEFERADRESSEN" and "PREISE" (customer prices only); when the view holds
// invoices "Beleg", "BelegPos" and "ZAHLUNGEN" (payments whose ZA_EXPORT is
// not set, written as sent). Raises on an error.
FeldExportErgebnis feldExport(kh::db::Connection& conn, const QString& dir, const FeldExportOptionen& optionen);

struct ZahlungsExportErgebnis
{
    QStringList log;    // one line per payment
    int zahlungen = 0;
    QString datei;      // the file written
};

// Writes the open payments of the employee (offeneZahlungen) to
// "<dir>/ZAHLUNGEN.adt". jeZahlung runs before each payment (ZA_LFDNR).
ZahlungsExportErgebnis zahlungsExport(kh::db::Connection& conn, const QString& dir, qint64 mitarbeiter,
                                      const std::function<void(qint64 lfdnr)>& jeZahlung = {});

// A value as the export protocols show it: dates "dd.MM.yyyy", texts without trailing blanks.
QString protokollText(const QVariant& v);

} // namespace kh::khaussendienst
