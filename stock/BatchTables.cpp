/*
 * Manages batches as tables of their own whose name says everything about them: the kind in the
 * prefix, then eight digits and an optional suffix. One pattern both recognises the names and
 * supplies the parts for the document number. createBatch picks a free name and creates the table
 * under one lock, and dropBatch removes a table only while holding it exclusively. Whether a batch
 * is booked is read from BELEGPOS, so the answer outlives the table.
 */
#include "stock/BatchTables.h"

#include "documents/StockArticleRows.h"
#include "documents/BookingProcedures.h"

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Locks.h"
#include "core/dbmaint/TDMREORG.h"

#include <QRegularExpression>

namespace kh {

using kh::db::Connection;
using kh::db::DbError;

namespace {

const QRegularExpression& pattern()
{
    // Group 1 is the prefix, group 2 the eight digits, group 3 the suffix from 1 to 99 without a
    // leading zero. Letters must be upper case, so callers convert names first. The digits are not
    // checked for being a real day.
    static const QRegularExpression re(QStringLiteral("^(STP?_)([0-9]{8})(?:_([1-9][0-9]?))?$"));
    return re;
}

} // namespace

ExclusiveTableLock::ExclusiveTableLock(Connection& conn, const QString& table, const QString& refusal)
    : m_conn(conn), m_name(table)
{
    // When the constructor throws, the destructor does not run, so a lock that was never obtained
    // is not given back.
    if (!m_conn.locks().openTable(m_name, true))
        throw DbError(kh::db::ErrorCode::RecordLocked, refusal);
}

BatchLock::BatchLock(Connection& conn, const QString& name)
    : ExclusiveTableLock(conn, name, QStringLiteral("Stapel schon in Bearbeitung"))
{
}

ExclusiveTableLock::~ExclusiveTableLock()
{
    // The connection must outlive this object, but it may have been closed by then, and in that
    // case there is nothing to release through it.
    if (m_conn.isOpen())
        m_conn.locks().closeTable(m_name, true);
}

bool isBatchName(const QString& name, const QString& prefix)
{
    const QRegularExpressionMatch m = pattern().match(name);
    return m.hasMatch() && m.captured(1) == prefix;
}

QString batchPrefix(int buchart) { return buchart == 1 ? DepositBatchPrefix : StockBatchPrefix; }

QString batchPosart(const QString& prefix) { return prefix == DepositBatchPrefix ? QStringLiteral("P") : QStringLiteral("A"); }

qint64 batchNumber(const QString& name)
{
    const QRegularExpressionMatch m = pattern().match(name);
    if (!m.hasMatch())
        return 0;
    // Two places are kept for the suffix: ST_12345678_7 gives 1234567807, and without a suffix the
    // empty group counts as 0, giving 1234567800. Such numbers can exceed 32 bits.
    return m.captured(2).toLongLong() * 100 + m.captured(3).toLongLong();
}

QStringList listBatches(Connection& conn, const QString& prefix)
{
    QStringList out;
    for (const QString& table : conn.catalogue().tables())
        if (isBatchName(table.toUpper(), prefix))
            out << table.toUpper();
    // Sorted as text, so suffix _10 comes before _2.
    out.sort();
    return out;
}

bool batchBooked(Connection& conn, const QString& name)
{
    const QString prefix = name.startsWith(DepositBatchPrefix) ? DepositBatchPrefix : StockBatchPrefix;
    // Expects an upper-case name, because the prefix test above is case-sensitive. One matching
    // line is enough to call the batch booked.
    return conn.selectValue(QStringLiteral("SELECT 1 FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L' AND BP_BELEGNUMMER = ? "
                                           "AND BP_POSART = ?") + conn.dialect().limit(1),
                            {batchNumber(name), batchPosart(prefix)})
        .isValid();
}

QString freeBatchName(Connection& conn, const QString& prefix, const QDate& day)
{
    const QString base = prefix + day.toString(QStringLiteral("yyyyMMdd"));
    const QStringList existing = listBatches(conn, prefix);
    // Tries the plain name and then _1 to _99, exactly the suffixes the pattern accepts.
    for (int n = 0; n < 100; ++n) {
        const QString name = n == 0 ? base : QStringLiteral("%1_%2").arg(base).arg(n);
        // A booked batch whose table was dropped still blocks its name; a new table under that
        // name would count as booked from the start.
        if (!existing.contains(name) && !batchBooked(conn, name))
            return name;
    }
    throw DbError(kh::db::ErrorCode::InvalidState, QStringLiteral("Kein freier Stapelname für %1").arg(base));
}

QString createBatch(Connection& conn, TDMREORG& reorg, const QString& programDirectory, const QString& dataDirectory,
                    const QString& prefix, const QDate& day)
{
    // Taking the name and creating the table is one step for everybody:
    // SQLite's write transaction and PostgreSQL's lock keep a second user
    // out until the first one's table exists.
    kh::db::Transaction tx(conn);
    lockBalanceKey(conn, QStringLiteral("STAPEL|") + prefix);
    const QString name = freeBatchName(conn, prefix, day);
    // On failure the transaction is left without a commit and the caller gets an empty name.
    if (!reorg.TabellePerSQLAnlegen(programDirectory, dataDirectory, QStringLiteral("BELEGPOS"), name, true))
        return {};
    tx.commit();
    // Makes the next catalogue query see the new table; this comes after the commit, when the
    // table is final.
    conn.invalidateMetadata();
    return name;
}

bool dropBatch(Connection& conn, const QString& name)
{
    const QString upper = name.toUpper();
    // The name goes into a DROP TABLE, so anything that is not a batch name is turned away first;
    // a missing table also returns false. A batch that someone has open makes the BatchLock throw
    // instead.
    if (!(isBatchName(upper, StockBatchPrefix) || isBatchName(upper, DepositBatchPrefix)) ||
        !conn.catalogue().tableExists(upper))
        return false;
    BatchLock lock(conn, upper);
    conn.exec(QStringLiteral("DROP TABLE ") + kh::db::Dialect::identifier(upper));
    conn.invalidateMetadata();
    return true;
}

} // namespace kh
