#include "documentflow/DocumentMoves.h"

#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/Locks.h"
#include "core/db/StoredProc.h"

namespace kh {

UnitLocks::~UnitLocks()
{
    try {
        releaseAll();
    } catch (...) {
    }
}

// The record lock an edit of the row takes. The record number is the row's
// key: on PostgreSQL the layer names the lock by the key column, on SQLite by
// the row id, which the auto-increment column is.
bool UnitLocks::lock(const QString& table, qint64 id)
{
    const QString key = m_conn.engine() == kh::db::Engine::PostgreSQL ? QStringLiteral("U:") + QString::number(id)
                                                                       : QString::number(id);
    if (!m_conn.locks().lockRecord(table, key))
        return false;
    m_held.append({table, key});
    return true;
}

bool UnitLocks::lockDocument(qint64 lfdnr, const DocumentKey& key)
{
    const qsizetype mark = m_held.size();
    auto undo = [&] {
        while (m_held.size() > mark) {
            const auto h = m_held.takeLast();
            m_conn.locks().unlockRecord(h.first, h.second);
        }
        return false;
    };
    if (!lock(QStringLiteral("BELEG"), lfdnr))
        return undo();
    QList<qint64> lines;
    kh::db::Rows r = m_conn.select(QStringLiteral("SELECT BP_LFDNUMMER FROM BELEGPOS WHERE BP_KENNZEICHEN = ? AND "
                                                  "BP_BELEGART = ? AND BP_BELEGNUMMER = ?"),
                                   {key.richtung, key.art, key.nummer});
    while (r.next())
        lines << r.value(0).toLongLong();
    r = kh::db::Rows();
    for (qint64 id : lines)
        if (!lock(QStringLiteral("BELEGPOS"), id))
            return undo();
    return true;
}

void UnitLocks::releaseAll()
{
    while (!m_held.isEmpty()) {
        const auto h = m_held.takeLast();
        if (m_conn.isOpen())
            m_conn.locks().unlockRecord(h.first, h.second);
    }
}

bool headerStillIs(kh::db::Connection& conn, qint64 lfdnr, const DocumentKey& key)
{
    kh::db::Rows r = conn.select(QStringLiteral("SELECT BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER FROM BELEG WHERE BE_LFDNR = ?"),
                                 {lfdnr});
    if (!r.next())
        return false;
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
        kh::db::Field* to = target.FindField(from.name());
        if (to && !to->isCalculated() && !to->isAutoIncrement())
            to->setValue(from.value());
    }
}

void moveSupplements(kh::db::Connection& conn, const DocumentKey& from, const DocumentKey& to)
{
    conn.exec(QStringLiteral("UPDATE BELEGZ SET BEZ_BTYP = ?, BEZ_NUMMER = ? WHERE BEZ_ART = ? AND BEZ_BTYP = ? AND "
                             "BEZ_NUMMER = ?"),
              {to.art, to.nummer, from.richtung, from.art, from.nummer});
    conn.exec(QStringLiteral("UPDATE BELEGPOSZ SET BP_KENNZEICHEN = ?, BP_BELEGART = ?, BP_BELEGNUMMER = ? WHERE "
                             "BP_KENNZEICHEN = ? AND BP_BELEGART = ? AND BP_BELEGNUMMER = ?"),
              {to.richtung, to.art, to.nummer, from.richtung, from.art, from.nummer});
}

} // namespace kh
