/*
 * Takes exchange files into the live tables in three ways: master data is merged by key, invoices
 * go in through importDocuments with their payments hooked to each header, and single payments are
 * booked through TDMOP. The first two hold a TriggerPause for the whole run. The payment import
 * works without one and guards against repeats itself, first for the set as a whole and then row
 * by row. Errors are raised to the caller, except that a failed booking is returned in the result.
 */
#include "exchange/khaussendienst/rules/AussendienstImport.h"

#include "exchange/common/ExchangeImport.h"

#include "documentflow/TDMOP.h"

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"
#include "core/db/Table.h"

#include <QDir>

namespace kh::khaussendienst {

namespace {

// Drops trailing blanks, so a padded "AB  " from a file is compared and bound as "AB". Leading
// blanks stay.
QString text(const QVariant& v)
{
    QString s = v.toString();
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

// Compares each name because the map's own lookup is case-sensitive. A column that is not in the
// map gives an invalid value.
QVariant valueOf(const QVariantMap& values, const QString& name)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

} // namespace

StammImportErgebnis stammImport(kh::db::Connection& conn, const QString& dir, const StammTabelle& t)
{
    StammImportErgebnis r;
    r.datei = t.datei;
    const QString path = kh::exchange::findExchangeFile(dir, t.datei);
    // Returns before a transaction is opened; vorhanden stays false and both counts 0.
    if (path.isEmpty())
        return r;
    r.vorhanden = true;
    kh::exchange::ExchangeReader file(path);
    const std::vector<kh::db::ColumnInfo> cols = conn.catalogue().columns(t.tabelle);
    QStringList where;
    for (const QString& k : t.schluessel)
        where << k + QStringLiteral(" = ?");
    // Two key columns K1 and K2 give "WHERE K1 = ? AND K2 = ?". The values are bound by position,
    // so the key list below must be built in the order of t.schluessel.
    const QString find = QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(t.tabelle, where.join(QStringLiteral(" AND ")));
    kh::db::Transaction tx(conn, true);
    file.forEach({}, {}, [&](const kh::exchange::ExchangeRecord& rec) {
        // The key's values in the types of the live columns, bound.
        const QVariantMap values = kh::exchange::liveValuesOf(rec, cols);
        QVariantList key;
        for (const QString& k : t.schluessel)
            key << valueOf(values, k);
        // The query selects the constant 1, so a valid value means that a row exists. A null in
        // the key matches nothing in SQL, and such a row is inserted. If a key comes twice in the
        // file, the second row finds the first and overwrites it, counting once as new and once as
        // existing.
        if (conn.selectValue(find, key).isValid()) {
            ++r.vorhandene;
            SatzAktualisieren(conn, t.tabelle, t.schluessel, values);
        } else {
            ++r.neu;
            kh::exchange::insertLive(conn, t.tabelle, values);
        }
        return true;
    });
    tx.commit();
    return r;
}

void stammdatenImport(kh::db::Connection& conn, const QString& dir,
                      const std::function<void(const StammImportErgebnis&, int position)>& nachTabelle)
{
    // Lives until the function is left, also by an exception. The transactions are per table, so
    // the tables merged before an error stay merged.
    TriggerPause triggers(conn);
    int position = 0;
    for (const StammTabelle& t : importTabellen()) {
        const StammImportErgebnis r = stammImport(conn, dir, t);
        // Also called for a table whose file is missing, so the positions run on without gaps.
        if (nachTabelle)
            nachTabelle(r, ++position);
    }
}

kh::exchange::ImportResult belegImport(kh::db::Connection& conn, const kh::exchange::ExchangeReader& heads,
                                       const kh::exchange::ExchangeReader& lines,
                                       const kh::exchange::ExchangeReader& payments, kh::exchange::ImportOptions options)
{
    const std::vector<kh::db::ColumnInfo> zaCols = conn.catalogue().columns(QStringLiteral("ZAHLUNGEN"));
    // Replaces any withHeader the caller has set, on this function's own copy of the options. The
    // lambda refers to local variables and must not outlive this call. It inserts through the
    // connection it is handed, so the payments go in alongside their invoice.
    options.withHeader = [&](kh::db::Connection& c, const kh::exchange::ExchangeRecord& h) {
        // The file's values typed as the file holds them: numbers as numbers.
        payments.forEach(QStringLiteral("ZA_ADRESSNR = ? AND ZA_BELEG = ? AND ZA_TYP = ?"),
                         {h.value(QStringLiteral("BE_ADRESSNR")).toLongLong(), h.value(QStringLiteral("BE_NUMMER")).toLongLong(),
                          text(h.value(QStringLiteral("BE_BELEGART")))},
                         [&](const kh::exchange::ExchangeRecord& z) {
                             kh::exchange::insertLive(c, QStringLiteral("ZAHLUNGEN"), kh::exchange::liveValuesOf(z, zaCols));
                             return true;
                         });
    };
    TriggerPause triggers(conn);
    return kh::exchange::importDocuments(conn, heads, lines, kRichtung, kArt, options);
}

Zahlungskontrolle zahlungskontrolle(bool bezahlt, kh::Currency offen)
{
    if (bezahlt)
        return {QStringLiteral("Beleg bereits ausgeglichen"), false};
    if (offen > kh::Currency())
        return {QStringLiteral("***"), true};
    return {QStringLiteral("OP-Betrag <= 0"), false};
}

ZahlungsImportErgebnis zahlungsImport(kh::db::Connection& conn, kh::TDMOP& op, const kh::exchange::ExchangeReader& zahlungen,
                                      const QString& user, const ZahlungFrage& frage)
{
    ZahlungsImportErgebnis r;
    const kh::exchange::ExchangeInfo& info = zahlungen.info();
    const QString tabelle = QStringLiteral("ZAHLUNGEN");
    // Stops before the first row when this sender's set is already known with the same number of
    // rows; the log then tells when it was read.
    if (const std::optional<QDateTime> when =
            kh::exchange::setReadBefore(conn, info.senderId, tabelle, info.setId, zahlungen.count())) {
        r.nichtsGebucht = true;
        r.log << kh::exchange::alreadyReadText(*when);
        return r;
    }
    const std::vector<kh::db::ColumnInfo> zaCols = conn.catalogue().columns(tabelle);
    for (const kh::exchange::ExchangeRecord& z : zahlungen.rows()) {
        const QString typ = text(z.value(QStringLiteral("ZA_TYP")));
        const qint64 adresse = z.value(QStringLiteral("ZA_ADRESSNR")).toLongLong();
        const qint64 nummer = z.value(QStringLiteral("ZA_BELEG")).toLongLong();
        const QString vorne = QString::number(adresse) + QStringLiteral(" - ") + QString::number(nummer) + QStringLiteral(" - ");
        const QString zaText = text(z.value(QStringLiteral("ZA_TEXT")));
        // A payment is recognised by sender, table and row in the source, not by its contents, so
        // two equal payments from different rows are both booked.
        const kh::exchange::ImportUnit unit{info.senderId, tabelle, z.sourceRow()};
        if (kh::exchange::unitRecorded(conn, unit)) {
            r.log << vorne + QStringLiteral("bereits eingelesen");
            continue;
        }
        // Skipped without a record, so this row does not count as booked when it is read again.
        if (!BelegVorhanden(conn, typ, nummer)) {
            r.log << vorne + QStringLiteral(" Beleg nicht vorhanden");
            continue;
        }
        kh::db::Table beleg(conn, QStringLiteral("BELEG"));
        beleg.setFilterCondition(QStringLiteral("BE_KENNZEICHEN = ? AND BE_BELEGART = ? AND BE_NUMMER = ?"), {kRichtung, typ, nummer});
        beleg.Open();
        kh::db::Table buchung(conn, tabelle);
        buchung.setFilterCondition(QStringLiteral("ZA_TYP = ? AND ZA_ADRESSNR = ? AND ZA_BELEG = ?"), {typ, adresse, nummer});
        buchung.Open();
        // Has to be taken before Append, since afterwards the table holds the new row as well.
        const bool schonBezahlt = !buchung.IsEmpty();
        buchung.Append();
        const QVariantMap werte = kh::exchange::liveValuesOf(z, zaCols);
        for (auto it = werte.begin(); it != werte.end(); ++it)
            buchung.FieldByName(it.key()).setValue(it.value());
        // Without a callback the answer is no: a further payment on the same invoice is then left
        // out. The first payment is booked without asking. The new row is already filled at this
        // point because the question is given it to show.
        if (schonBezahlt && !(frage && frage(beleg, buchung))) {
            buchung.Cancel();
            r.log << vorne + zaText + QStringLiteral(" nicht hinzugefügt.");
            continue;
        }
        try {
            kh::db::Transaction tx(conn, true);
            // Second check, now under a lock: while the question was open, another session may
            // have booked the same row.
            if (kh::exchange::lockAndCheckUnit(conn, unit)) {
                tx.rollback();
                buchung.Cancel();
                r.log << vorne + QStringLiteral("bereits eingelesen");
                continue;
            }
            op.ZahlungBuchen(buchung, beleg);
            // Shares the transaction with the booking, so there is no booking without its record
            // and no record without its booking.
            kh::exchange::recordUnit(conn, unit, info.setId, user);
            tx.commit();
        } catch (const std::exception& e) {
            // Catches what the booking block raises; errors from opening or filling the tables
            // above leave the function as exceptions.
            r.fehler = vorne + QString::fromStdString(e.what());
            r.log << r.fehler;
            break;
        }
        ++r.gebucht;
        r.log << vorne + zaText + QStringLiteral(" hinzugefügt.");
    }
    return r;
}

} // namespace kh::khaussendienst
