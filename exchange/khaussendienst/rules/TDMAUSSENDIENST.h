#pragma once
// The field-sales exchange's data: its documents are sales invoices; the
// master-data tables a representative sends with their merge keys; the
// lookups the imports rely on; the payments of one employee not yet sent.

#include "exchange/common/DocumentExchange.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace kh::db { class Connection; }

namespace kh::khaussendienst {

inline const QString kRichtung = QStringLiteral("V");
inline const QString kArt = QStringLiteral("R");
inline const QString kZahlungFile = QStringLiteral("ZAHLUNGEN");
inline const QString kIniFile = QStringLiteral("KHAUSSENDIENST.INI");

// A master-data table as it travels: the file's name, the live table, the
// columns a row is merged on and the rows that go (empty: all).
struct StammTabelle
{
    QString datei;
    QString tabelle;
    QStringList schluessel;
    QString auswahl;
};

// The tables in the order the field export writes them.
const std::vector<StammTabelle>& exportTabellen();
// The tables in the order the head office reads them.
const std::vector<StammTabelle>& importTabellen();

// A sales invoice of this type and number exists.
bool BelegVorhanden(kh::db::Connection& conn, const QString& typ, qint64 nummer);
// A payment is booked on the document (type, address, number).
bool ZahlungVorhanden(kh::db::Connection& conn, const QString& typ, qint64 adressnr, qint64 beleg);

// Overwrites the live rows of table whose key columns hold the keys with
// the values by name (only the columns given; AutoInc columns never).
void SatzAktualisieren(kh::db::Connection& conn, const QString& table, const QStringList& keyColumns,
                       const QVariantMap& values);

// The payments of employee mitarbeiter on sales invoices that were not
// sent yet (the statement of the head office's payment page).
kh::exchange::SqlCondition offeneZahlungen(qint64 mitarbeiter);

// Triggers of this connection off while it lives; the earlier state is put
// back at its end, also when the scope is left by an error.
class TriggerPause
{
public:
    explicit TriggerPause(kh::db::Connection& conn);
    ~TriggerPause();
    TriggerPause(const TriggerPause&) = delete;
    TriggerPause& operator=(const TriggerPause&) = delete;

private:
    kh::db::Connection& m_conn;
    bool m_was;
};

} // namespace kh::khaussendienst
