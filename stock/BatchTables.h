#pragma once
// Stock and deposit batches ("Stapel") are tables of the tenant database with
// the structure of BELEGPOS, named ST_<yyyymmdd>[_<n>] (stock) or
// STP_<yyyymmdd>[_<n>] (deposits) after the day they were made. Names come
// from the catalogue and are checked against the pattern before any
// statement uses them, so neither a listing nor a caller can smuggle another
// table into a DROP or a booking.
//
// A booked batch leaves its rows in BELEGPOS with direction L, the batch kind
// (BP_POSART "A" stock, "P" deposits) and the batch number yyyymmdd x 100 + n
// (no suffix: n = 0) in BP_BELEGNUMMER. A name is free when neither a table
// nor booked rows carry it, so a dropped batch's name is never used again.

#include <QDate>
#include <QString>
#include <QStringList>

namespace kh::db { class Connection; }

class TDMREORG;

namespace kh {

inline const QString StockBatchPrefix = QStringLiteral("ST_");
inline const QString DepositBatchPrefix = QStringLiteral("STP_");

// Whether name (upper case, no extension) is a batch name of that prefix.
bool isBatchName(const QString& name, const QString& prefix);
// The prefix of a batch kind (IBUCHART 0 stock, 1 deposits) and its BP_POSART.
QString batchPrefix(int buchart);
QString batchPosart(const QString& prefix);
// yyyymmdd x 100 + n; 0 for a name that is no batch name.
qint64 batchNumber(const QString& name);

// The batch tables of a prefix, in name order.
QStringList listBatches(kh::db::Connection& conn, const QString& prefix);
// Whether rows of the batch are booked.
bool batchBooked(kh::db::Connection& conn, const QString& name);
// The first free name of the day: base, base_1, base_2 ... (n up to 99).
QString freeBatchName(kh::db::Connection& conn, const QString& prefix, const QDate& day);

// Makes the next free batch of the day under the structure of BELEGPOS from
// the structure file of the program directory; the name is taken and the
// table created in one transaction under a lock, so two users creating at
// once get two batches. Empty when the structure file is missing.
QString createBatch(kh::db::Connection& conn, TDMREORG& reorg, const QString& programDirectory,
                    const QString& dataDirectory, const QString& prefix, const QDate& day);

// A table's exclusive lock (the lock of an exclusively open table dataset,
// which the system frees when a program dies) while the guard lives; refused
// with the message (a RecordLocked error) while another user has the table open.
class ExclusiveTableLock
{
public:
    ExclusiveTableLock(kh::db::Connection& conn, const QString& table, const QString& refusal);
    ~ExclusiveTableLock();
    ExclusiveTableLock(const ExclusiveTableLock&) = delete;
    ExclusiveTableLock& operator=(const ExclusiveTableLock&) = delete;

private:
    kh::db::Connection& m_conn;
    QString m_name;
};

// A batch's lock: refused with "Stapel schon in Bearbeitung".
class BatchLock : public ExclusiveTableLock
{
public:
    BatchLock(kh::db::Connection& conn, const QString& name);
};

// Drops the batch under its exclusive lock; false when no such batch exists.
// Throws "Stapel schon in Bearbeitung" while another user has it open.
bool dropBatch(kh::db::Connection& conn, const QString& name);

} // namespace kh
