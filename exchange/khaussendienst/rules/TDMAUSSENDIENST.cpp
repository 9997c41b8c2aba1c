/*
 * Supplies the fixed tables, lookups and statements on which the field-sales export and import
 * runs rest. The import list is assembled from the export list, so both directions share file
 * names, merge keys and row filters. The database functions work on the connection passed in and
 * bind their values as parameters. The two table lists are static and built on first use;
 * TriggerPause instead changes the connection's own state for the length of a scope.
 */
#include "exchange/khaussendienst/rules/TDMAUSSENDIENST.h"

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"

namespace kh::khaussendienst {

namespace {

StammTabelle tabelle(const char* datei, const char* live, const char* keys, const char* auswahl = "")
{
    return {QString::fromLatin1(datei), QString::fromLatin1(live), QString::fromLatin1(keys).split(u';'),
            QString::fromLatin1(auswahl)};
}

} // namespace

const std::vector<StammTabelle>& exportTabellen()
{
    // The representative sends only customer prices.
    static const std::vector<StammTabelle> t{
        tabelle("HAUPTARTIKEL", "HAUPTARTIKEL", "HA_ARTIKELNUMMER"), tabelle("Kunden", "KUNDEN", "KD_NUMMER"),
        tabelle("Pfandart", "PFANDART", "PF_NUMMER"), tabelle("LIEFERADRESSEN", "LIEFERADRESSEN", "LA_ID"),
        tabelle("PREISE", "PREISE", "ADRESSNR;ARTIKELNR;LISTE", "ADRESSNR > 0")};
    return t;
}

const std::vector<StammTabelle>& importTabellen()
{
    // The indexes are positions in exportTabellen(): 1 is Kunden, 0 HAUPTARTIKEL, 4 PREISE.
    // Reordering that list reorders this one too, and a table added there is not read until its
    // index is added here.
    static const std::vector<StammTabelle> t = [] {
        const std::vector<StammTabelle>& e = exportTabellen();
        return std::vector<StammTabelle>{e[1], e[0], e[2], e[4], e[3]};
    }();
    return t;
}

bool BelegVorhanden(kh::db::Connection& conn, const QString& typ, qint64 nummer)
{
    return kh::exchange::documentExists(conn, kRichtung, typ.trimmed(), nummer);
}

bool ZahlungVorhanden(kh::db::Connection& conn, const QString& typ, qint64 adressnr, qint64 beleg)
{
    // The amount is not compared: one payment of 40 on a document also answers true for a further
    // one of 30.
    return conn
        .selectValue(QStringLiteral("SELECT 1 FROM ZAHLUNGEN WHERE ZA_TYP = ? AND ZA_ADRESSNR = ? AND ZA_BELEG = ?"),
                     {typ.trimmed(), adressnr, beleg})
        .isValid();
}

void SatzAktualisieren(kh::db::Connection& conn, const QString& table, const QStringList& keyColumns,
                       const QVariantMap& values)
{
    QStringList sets, where;
    QVariantList params;
    // Walking the catalogue instead of the values drops names the table does not have.
    for (const kh::db::ColumnInfo& c : conn.catalogue().columns(table)) {
        if (c.autoIncrement || keyColumns.contains(c.name, Qt::CaseInsensitive))
            continue;
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key().compare(c.name, Qt::CaseInsensitive) == 0) {
                sets << c.name + QStringLiteral(" = ?");
                params << it.value();
                break;
            }
    }
    // An empty SET list would be invalid SQL.
    if (sets.isEmpty())
        return;
    for (const QString& k : keyColumns) {
        where << k + QStringLiteral(" = ?");
        // Keys are bound after the SET values because placeholders are positional. A key absent
        // from values stays null, and "= NULL" matches no row.
        QVariant v;
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key().compare(k, Qt::CaseInsensitive) == 0)
                v = it.value();
        params << v;
    }
    // Column names come from the catalogue and the fixed key lists only.
    conn.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
              params);
}

kh::exchange::SqlCondition offeneZahlungen(qint64 mitarbeiter)
{
    // Only customers' payments on sales documents: a supplier's payment of
    // the same type, address and number belongs to another document.
    kh::exchange::SqlCondition c;
    // The WHERE on BE_MITARBEITER also drops payments without a matching invoice, despite the LEFT
    // JOIN.
    c.where = QStringLiteral("SELECT z.* FROM ZAHLUNGEN z "
                             "LEFT JOIN BELEG b ON (z.ZA_TYP = b.BE_BELEGART AND z.ZA_ADRESSNR = b.BE_ADRESSNR AND "
                             "z.ZA_BELEG = b.BE_NUMMER AND b.BE_KENNZEICHEN = 'V') "
                             "WHERE b.BE_MITARBEITER = ? AND z.ZA_ART = 'K' AND (z.ZA_EXPORT IS NULL OR z.ZA_EXPORT = ?) "
                             "ORDER BY z.ZA_LFDNR");
    c.params = {mitarbeiter, false};
    return c;
}

TriggerPause::TriggerPause(kh::db::Connection& conn) : m_conn(conn), m_was(conn.triggersEnabled())
{
    conn.setTriggersEnabled(false);
}

TriggerPause::~TriggerPause()
{
    // An exception leaving a destructor would end the program.
    try {
        m_conn.setTriggersEnabled(m_was);
    } catch (...) {
    }
}

} // namespace kh::khaussendienst
