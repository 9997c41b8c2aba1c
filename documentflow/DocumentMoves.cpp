/*
 * Locks a document with its lines, confirms its key, draws numbers and carries data over to a new
 * key. A caller keeps one UnitLocks per unit and calls lockDocument before headerStillIs, because
 * the header may have been re-keyed before the locks were held. Locks gather in m_held until
 * releaseAll or the destructor gives them back. The SQL runs on the caller's connection and starts
 * no transaction here, so beginning and committing stay with the caller.
 */
#include "documentflow/DocumentMoves.h"

#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/Locks.h"
#include "core/db/StoredProc.h"

#include <utility>

namespace kh {

UnitLocks::~UnitLocks()
{
    // An exception leaving a destructor would end the program, so a failed unlock is dropped here.
    try {
        releaseAll();
    } catch (...) {
    }
}

// The record lock an edit of the row takes. The record number is the row's
// key: on PostgreSQL the layer names the lock by the key column, on SQLite by
// the row id, which the auto-increment column is.
QPair<QString, QString> UnitLocks::recordOf(const QString& table, qint64 id) const
{
    // Row 4711 is named "U:4711" on PostgreSQL and plain "4711" otherwise.
    const QString key = m_conn.engine() == kh::db::Engine::PostgreSQL ? QStringLiteral("U:") + QString::number(id)
                                                                       : QString::number(id);
    return {table, key};
}

// The lines are read, then header and lines are locked together, all or
// none, in one round trip where the engine allows.
bool UnitLocks::lockDocument(qint64 lfdnr, const DocumentKey& key)
{
    QList<QPair<QString, QString>> records{recordOf(QStringLiteral("BELEG"), lfdnr)};
    kh::db::Rows r = m_conn.select(QStringLiteral("SELECT BP_LFDNUMMER FROM BELEGPOS WHERE BP_KENNZEICHEN = ? AND "
                                                  "BP_BELEGART = ? AND BP_BELEGNUMMER = ?"),
                                   {key.richtung, key.art, key.nummer});
    while (r.next())
        records << recordOf(QStringLiteral("BELEGPOS"), r.value(0).toLongLong());
    r = kh::db::Rows();
    if (!m_conn.locks().lockRecords(records))
        return false;
    // Records are noted only once their locks are held, so a refused document leaves m_held as it
    // was and the unit's earlier documents stay locked.
    m_held << records;
    return true;
}

void UnitLocks::releaseAll()
{
    // The list is emptied before unlocking, so a second call, such as the destructor after an
    // explicit release, finds nothing to do.
    const QList<QPair<QString, QString>> held = std::exchange(m_held, {});
    if (!held.isEmpty() && m_conn.isOpen())
        m_conn.locks().unlockRecords(held);
}

bool headerStillIs(kh::db::Connection& conn, qint64 lfdnr, const DocumentKey& key)
{
    kh::db::Rows r = conn.select(QStringLiteral("SELECT BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER FROM BELEG WHERE BE_LFDNR = ?"),
                                 {lfdnr});
    if (!r.next())
        return false;
    // The stored texts are trimmed but the key is not, so key must come without padding.
    return r.value(0).toString().trimmed() == key.richtung && r.value(1).toString().trimmed() == key.art
        && r.value(2).toLongLong() == key.nummer;
}

bool drawNumber(kh::db::Connection& conn, const DocumentFlowServices& s, const QString& typ, const QString& art,
                qint64& nummer)
{
    if (s.neueBelegNummer)
        return s.neueBelegNummer(typ, art, nummer);
    kh::db::StoredProc sp(conn, QStringLiteral("GET_NUMMER"));
    sp.ParamByName(QStringLiteral("FTYP")).setAsString(typ);
    sp.ParamByName(QStringLiteral("FART")).setAsString(art);
    sp.ExecProc();
    nummer = sp.ParamByName(QStringLiteral("FNummer")).asInteger();
    // The codes 0 and 1 stay in nummer, where the caller can pass them to numberRangeMessage.
    return nummer != 0 && nummer != 1;
}

QString numberRangeMessage(qint64 code)
{
    return QStringLiteral("Code ") + QString::number(code) + QStringLiteral("  Fehler - Bitte Nummernkreis prüfen!")
        + QStringLiteral("\n") + QStringLiteral("Code = 0 - Updatefehler") + QStringLiteral("\n")
        + QStringLiteral("Code = 1 - Nummer schon vorhanden");
}

void copyLikeNamedColumns(kh::db::DataSet& source, kh::db::DataSet& target)
{
    for (int i = 0; i < source.fieldCount(); ++i) {
        kh::db::Field& from = source.fields(i);
        if (from.isCalculated() || from.isAutoIncrement())
            continue;
        // Columns are matched by name, so their order may differ and a column the target lacks is
        // skipped.
        kh::db::Field* to = target.FindField(from.name());
        if (to && !to->isCalculated() && !to->isAutoIncrement())
            to->setValue(from.value());
    }
}

void moveSupplements(kh::db::Connection& conn, const DocumentKey& from, const DocumentKey& to)
{
    // The new key fills the SET part and the old one the WHERE part; BEZ_ART only selects and
    // keeps its value.
    conn.exec(QStringLiteral("UPDATE BELEGZ SET BEZ_BTYP = ?, BEZ_NUMMER = ? WHERE BEZ_ART = ? AND BEZ_BTYP = ? AND "
                             "BEZ_NUMMER = ?"),
              {to.art, to.nummer, from.richtung, from.art, from.nummer});
    conn.exec(QStringLiteral("UPDATE BELEGPOSZ SET BP_KENNZEICHEN = ?, BP_BELEGART = ?, BP_BELEGNUMMER = ? WHERE "
                             "BP_KENNZEICHEN = ? AND BP_BELEGART = ? AND BP_BELEGNUMMER = ?"),
              {to.richtung, to.art, to.nummer, from.richtung, from.art, from.nummer});
}

} // namespace kh
