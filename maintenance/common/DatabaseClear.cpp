/*
 * Empties a tenant database inside one transaction: the batch tables are dropped first, the
 * movement tables are emptied next, and then modus decides between deleting the master tables and
 * zeroing balance columns. The catalogue tells which tables and columns the tenant has, so absent
 * ones are passed over instead of failing. DBCLEAR is the stored-procedure entry to clearDatabase
 * and hands it the two inputs. eraseDoneAppointments stands apart and runs a single DELETE of its
 * own.
 */
#include "maintenance/common/DatabaseClear.h"

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Progress.h"
#include "core/db/StoredProc.h"
#include "stock/BatchTables.h"

namespace kh {

using kh::db::Connection;

const QStringList& movementTables()
{
    static const QStringList t{QStringLiteral("BELEG"),     QStringLiteral("BELEGPOS"), QStringLiteral("BELEGZ"),
                               QStringLiteral("BELEGPOSZ"), QStringLiteral("ZAHLUNGEN"), QStringLiteral("PARTIE"),
                               QStringLiteral("AUFTRAG"),   QStringLiteral("ADUMSATZ"), QStringLiteral("ARUMSATZ"),
                               QStringLiteral("LOCKING")};
    return t;
}

const QStringList& masterTables()
{
    static const QStringList t{QStringLiteral("HAUPTARTIKEL"),    QStringLiteral("ARTIKEL"),
                               QStringLiteral("KUNDEN"),          QStringLiteral("LIEFER"),
                               QStringLiteral("ANSPRECHPARTNER"), QStringLiteral("LIEFERADRESSEN"),
                               QStringLiteral("ADRARTIKEL"),      QStringLiteral("PREISE"),
                               QStringLiteral("NOTIZEN")};
    return t;
}

namespace {

// The balances the movement tables fed, by table.
struct Balances { const char* table; QStringList columns; };
// A column listed here need not exist in every tenant: clearDatabase compares the list with the
// real fields before it builds the UPDATE.
const std::vector<Balances>& balances()
{
    static const std::vector<Balances> b{
        {"ARTIKEL",
         {"AR_BESTAND", "AR_KOLLIBESTAND", "AR_MASSE", "AR_MENGE", "AR_EKMENGE", "AR_EKWERT", "AR_VKMENGE",
          "AR_VKWERT", "AR_KOLLIEK", "AR_KOLLIVK", "AR_BEMENGE", "AR_BEWERT", "AR_VORJAHR", "AR_VJKOLLI",
          "AR_INVENTUR", "AR_INVDIFF", "AR_KOLLIINV", "AR_VTBESTAND", "AR_ZAHL", "AR_ZAHLKOLLI"}},
        {"PFANDART", {"PF_EKMENGE", "PF_VKMENGE"}},
        {"ADRARTIKEL", {"AA_EKMENGE", "AA_EKWERT", "AA_VKMENGE", "AA_VKWERT", "AA_VORJAHR", "AA_BESTAND"}},
    };
    return b;
}

} // namespace

void clearDatabase(Connection& conn, int modus, const QString& user)
{
    kh::db::Catalogue cat(conn);
    const QStringList present = cat.tables();
    // Compares without regard to case, because the catalogue may spell a table name differently
    // from the upper-case lists here.
    const auto has = [&](const QString& t) { return present.contains(t, Qt::CaseInsensitive); };
    // A cancel from the progress window is polled between the statements as
    // well: a short statement ends before the engine asks, and the clearing
    // must stop wherever the cancel finds it (the transaction undoes it all).
    const auto exec = [&conn](const QString& sql) {
        if (kh::db::Progress::shouldAbort())
            throw kh::db::DbError(kh::db::ErrorCode::Cancelled, QStringLiteral("Die Abfrage wurde abgebrochen"));
        conn.exec(sql);
    };
    kh::db::Transaction tx(conn);
    // The stock and deposit batches go with the lines they booked; their
    // names are checked batch names from the catalogue.
    for (const QString& prefix : {StockBatchPrefix, DepositBatchPrefix})
        for (const QString& batch : listBatches(conn, prefix))
            exec(QStringLiteral("DROP TABLE ") + kh::db::Dialect::identifier(batch));
    for (const QString& t : movementTables())
        if (has(t))
            exec(QStringLiteral("DELETE FROM ") + kh::db::Dialect::identifier(t));
    // Only 1 deletes the masters; every other value, not just 0, takes the branch that keeps the
    // rows and zeroes their balances.
    if (modus == 1) {
        for (const QString& t : masterTables())
            if (has(t))
                exec(QStringLiteral("DELETE FROM ") + kh::db::Dialect::identifier(t));
    } else {
        for (const Balances& b : balances()) {
            const QString table = QString::fromLatin1(b.table);
            if (!has(table))
                continue;
            const QStringList fields = cat.fieldNames(table);
            // Collects one assignment per column that is really there. A PFANDART with PF_EKMENGE
            // alone gives "UPDATE PFANDART SET PF_EKMENGE = 0"; with none of the columns the list
            // stays empty and no statement is sent, since an UPDATE with an empty SET is not valid
            // SQL.
            QStringList sets;
            for (const QString& c : b.columns)
                if (fields.contains(c, Qt::CaseInsensitive))
                    sets << c + QStringLiteral(" = 0");
            if (!sets.isEmpty())
                exec(QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", "))));
        }
    }
    // The last poll, for a cancel that came during the final statement. From here on a cancel is
    // no longer asked for in this function.
    if (kh::db::Progress::shouldAbort())
        throw kh::db::DbError(kh::db::ErrorCode::Cancelled, QStringLiteral("Die Abfrage wurde abgebrochen"));
    // Written before the commit, so the row exists only if the clearing does. A tenant without
    // PROTOKOLL is cleared without a row; otherwise modus 1 leaves the text "Modus 1" with
    // document number 0.
    if (has(QStringLiteral("PROTOKOLL")))
        kh::db::runProcedure(conn, QStringLiteral("SET_PROTOKOLL"),
                             {{QStringLiteral("IUSER"), user},
                              {QStringLiteral("IAKTION"), QStringLiteral("DBCLEAR")},
                              {QStringLiteral("IBELEG"), 0},
                              {QStringLiteral("ITEXT"), QStringLiteral("Modus %1").arg(modus)}});
    tx.commit();
}

void DBCLEAR(kh::db::ProcedureContext& ctx)
{
    clearDatabase(ctx.connection(), int(ctx.inInteger(QStringLiteral("IMODUS"))), ctx.inString(QStringLiteral("IUSER")));
}

// A null NO_ERLEDIGT counts as not done, so such an appointment stays. Notes of another NO_ART are
// not touched.
qint64 eraseDoneAppointments(Connection& conn)
{
    return conn.exec(QStringLiteral("DELETE FROM NOTIZEN WHERE NO_ART = 'T' AND COALESCE(NO_ERLEDIGT, FALSE) = TRUE"));
}

} // namespace kh
