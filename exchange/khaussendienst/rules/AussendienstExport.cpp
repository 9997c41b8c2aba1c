/*
 * Writes invoices, their lines, payments and optionally master data from the live tables into
 * exchange files, and sets ZA_EXPORT on the payments written. Both exports follow the same path:
 * rows are read in a reading transaction and appended to the writers of one ExchangeRun, while the
 * ZA_LFDNR of each payment is collected. Then the reading transaction ends, the run is committed,
 * and last the collected payments are marked in a transaction of their own. Keep that order: an
 * error before the run's commit leaves the payments unsent in the database.
 */
#include "exchange/khaussendienst/rules/AussendienstExport.h"

#include "exchange/khaussendienst/rules/TDMAUSSENDIENST.h"

#include "core/base/Currency.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"

#include <QDate>
#include <QDir>

namespace kh::khaussendienst {

namespace {

// The sign of breite picks the side: -12 puts "4711" in front of eight blanks, 10 puts "12.50"
// behind five. Longer texts are not cut, so they push the rest of the line to the right.
QString fest(const QString& text, int breite)
{
    return breite < 0 ? text.leftJustified(-breite, u' ') : text.rightJustified(breite, u' ');
}

QString betrag(const QVariant& v)
{
    return fest(QString::number(kh::Currency::fromVariant(v).toDouble(), 'f', 2), 10);
}

// The payments written, by ZA_LFDNR, marked as sent: only those still unsent.
int markiereGesendet(kh::db::Connection& conn, const QList<qint64>& lfdnr)
{
    int n = 0;
    kh::db::Transaction tx(conn, true);
    // The condition on ZA_EXPORT is tested again here because another session may have marked a
    // payment since it was read. n counts the rows really changed and can be smaller than the
    // list.
    for (qint64 nr : lfdnr)
        n += int(conn.exec(QStringLiteral("UPDATE ZAHLUNGEN SET ZA_EXPORT = ? WHERE ZA_LFDNR = ? AND "
                                          "(ZA_EXPORT IS NULL OR ZA_EXPORT = ?)"),
                           {true, nr, false}));
    tx.commit();
    return n;
}

// The row's values in the live column order, ZA_EXPORT as given.
QVariantList zahlungsWerte(const kh::db::Rows& row, const std::vector<kh::db::ColumnInfo>& cols, const QVariant& export_)
{
    // The list carries no column names, so its order is all that ties a value to its column; it
    // must follow cols, not the order of the SELECT.
    QVariantList v;
    for (const kh::db::ColumnInfo& c : cols)
        v << (c.name.compare(QStringLiteral("ZA_EXPORT"), Qt::CaseInsensitive) == 0 ? export_ : row.value(row.indexOf(c.name)));
    return v;
}

} // namespace

// A text counts as a date only if it has exactly ten characters and parses as ISO: "2024-03-05"
// becomes "05.03.2024". The length test leaves longer texts that merely begin with a date
// unchanged. A null value gives an empty text.
QString protokollText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    const QString s = v.toString();
    if (s.size() == 10 && QDate::fromString(s, Qt::ISODate).isValid())
        return QDate::fromString(s, Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy"));
    QString t = s;
    while (t.endsWith(u' '))
        t.chop(1);
    return t;
}

FeldExportErgebnis feldExport(kh::db::Connection& conn, const QString& dir, const FeldExportOptionen& o)
{
    FeldExportErgebnis r;
    kh::exchange::ExchangeRun run(conn, dir);
    // Once the callback has said no, it is not asked again and all later loops end at once. The
    // loops ask before they fetch, so with three rows it sees the positions 0 to 3, and the last
    // one finds no row.
    const auto weiter = [&](int pos, int total) {
        if (!r.gestoppt && o.weiter && !o.weiter(pos, total))
            r.gestoppt = true;
        return !r.gestoppt;
    };
    const auto schritt = [&](const QString& text) {
        r.log << text;
        if (o.schritt)
            o.schritt(text);
    };
    // One reading transaction: the files show one state of the database.
    kh::db::Transaction lesen(conn, false);
    if (o.stammdaten) {
        // Runs parallel to exportTabellen(), in the same order. i is not checked against the end,
        // so a further table there needs its text here.
        static const char* const schritte[] = {"Export Hauptartikel", "Export Kunden", "Export Pfand", "Export Lieferadressen",
                                               "Export Preise"};
        int i = 0;
        for (const StammTabelle& t : exportTabellen()) {
            schritt(QString::fromLatin1(schritte[i++]));
            kh::exchange::ExchangeWriter& w = run.table(t.datei, t.tabelle, t.schluessel);
            const QString where = t.auswahl.isEmpty() ? QString() : QStringLiteral(" WHERE ") + t.auswahl;
            // Count and select share the same condition, so total is the number of rows the loop
            // will meet and the progress fits.
            const int total = conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM ") + t.tabelle + where).toInt();
            kh::db::Rows rows = conn.select(QStringLiteral("SELECT * FROM ") + t.tabelle + where);
            for (int pos = 0; weiter(pos, total) && rows.next(); ++pos) {
                if (o.satz)
                    o.satz(QStringLiteral("Satz : %1").arg(pos + 1));
                w.append(rows);
            }
        }
    }
    const kh::exchange::SqlCondition view = kh::exchange::documentView(kRichtung, kArt, o.auswahl);
    const int total = conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE ") + view.where, view.params).toInt();
    QList<qint64> gesendet;
    // Without invoices the three document files are not opened in this run at all, and the result
    // says so through keineBelege.
    if (total == 0) {
        r.keineBelege = true;
    } else {
        kh::exchange::ExchangeWriter& heads = run.table(kh::exchange::kHeaderFile, QStringLiteral("BELEG"));
        kh::exchange::ExchangeWriter& lines =
            run.table(kh::exchange::kLineFile, QStringLiteral("BELEGPOS"), {QStringLiteral("BP_BELEGNUMMER")});
        kh::exchange::ExchangeWriter& pays = run.table(kZahlungFile, QStringLiteral("ZAHLUNGEN"),
                                                       {QStringLiteral("ZA_ADRESSNR"), QStringLiteral("ZA_BELEG")});
        const std::vector<kh::db::ColumnInfo> zaCols = conn.catalogue().columns(QStringLiteral("ZAHLUNGEN"));
        kh::db::Rows h = conn.select(QStringLiteral("SELECT * FROM BELEG WHERE ") + view.where
                                         + QStringLiteral(" ORDER BY BE_NUMMER, BE_LFDNR"),
                                     view.params);
        for (int pos = 0; weiter(pos, total) && h.next(); ++pos) {
            const QVariant nummer = h.value(h.indexOf(QStringLiteral("BE_NUMMER")));
            if (o.satz)
                o.satz(protokollText(nummer));
            heads.append(h);
            // The columns are 12, 10, 10 and 30 wide with one blank between, 65 characters in all
            // unless a value is longer than its column.
            r.log << fest(protokollText(nummer), -12) + u' ' + fest(protokollText(h.value(h.indexOf(QStringLiteral("BE_DATUM")))), -10)
                         + u' ' + betrag(h.value(h.indexOf(QStringLiteral("BE_BRUTTO")))) + u' '
                         + fest(protokollText(h.value(h.indexOf(QStringLiteral("BE_NAME1")))), -30);
            kh::db::Rows l = conn.select(QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_KENNZEICHEN = ? AND BP_BELEGART = ? "
                                                        "AND BP_BELEGNUMMER = ? ORDER BY BP_POSNR, BP_LFDNUMMER"),
                                         {kRichtung, h.value(h.indexOf(QStringLiteral("BE_BELEGART"))), nummer});
            while (l.next())
                lines.append(l);
            // ZA_TYP is matched with the invoice's BE_BELEGART, so equal numbers of another
            // document type don't mix. NULL needs its own test because in SQL it never equals
            // false.
            kh::db::Rows z = conn.select(QStringLiteral("SELECT * FROM ZAHLUNGEN WHERE ZA_ART = 'K' AND ZA_TYP = ? AND "
                                                        "ZA_ADRESSNR = ? AND ZA_BELEG = ? AND "
                                                        "(ZA_EXPORT IS NULL OR ZA_EXPORT = ?) ORDER BY ZA_LFDNR"),
                                         {h.value(h.indexOf(QStringLiteral("BE_BELEGART"))),
                                          h.value(h.indexOf(QStringLiteral("BE_ADRESSNR"))), nummer, false});
            // In the file the payments are marked as sent already, so that the
            // head office never sends them back.
            while (z.next()) {
                pays.append(zahlungsWerte(z, zaCols, true));
                // Just remembered here; the database row is not changed until the files are in
                // place.
                gesendet << z.value(z.indexOf(QStringLiteral("ZA_LFDNR"))).toLongLong();
            }
            ++r.belege;
        }
    }
    lesen.commit();
    // A stop raises nothing, so it also arrives here: the rows written up to then are committed
    // and their payments marked.
    run.commit();
    r.zahlungen = gesendet.isEmpty() ? 0 : markiereGesendet(conn, gesendet);
    return r;
}

// Differs from the field export in two points: the rows go into the file just as they were read,
// ZA_EXPORT included, and there is no way to stop between payments. The file is opened before the
// query, so this path is the same with or without open payments.
ZahlungsExportErgebnis zahlungsExport(kh::db::Connection& conn, const QString& dir, qint64 mitarbeiter,
                                      const std::function<void(qint64 lfdnr)>& jeZahlung)
{
    ZahlungsExportErgebnis r;
    kh::exchange::ExchangeRun run(conn, dir);
    kh::exchange::ExchangeWriter& w = run.table(kZahlungFile, QStringLiteral("ZAHLUNGEN"),
                                                {QStringLiteral("ZA_ADRESSNR"), QStringLiteral("ZA_BELEG")});
    const kh::exchange::SqlCondition q = offeneZahlungen(mitarbeiter);
    QList<qint64> gesendet;
    {
        // The block ends the result set and the reading transaction before the run is committed
        // and the marking opens its writing transaction on the same connection.
        kh::db::Transaction lesen(conn, false);
        // q.where is passed as the whole statement here, not as a condition to be put behind a
        // WHERE as in the field export.
        kh::db::Rows z = conn.select(q.where, q.params);
        while (z.next()) {
            const qint64 lfdnr = z.value(z.indexOf(QStringLiteral("ZA_LFDNR"))).toLongLong();
            if (jeZahlung)
                jeZahlung(lfdnr);
            r.log << fest(QString::number(lfdnr), -12) + u' ' + fest(protokollText(z.value(z.indexOf(QStringLiteral("ZA_DATUM")))), -10)
                         + u' ' + betrag(z.value(z.indexOf(QStringLiteral("ZA_ZAHLBETRAG")))) + u' '
                         + fest(protokollText(z.value(z.indexOf(QStringLiteral("ZA_HINWEIS")))), -30);
            w.append(z);
            gesendet << lfdnr;
        }
        lesen.commit();
    }
    run.commit();
    r.zahlungen = gesendet.isEmpty() ? 0 : markiereGesendet(conn, gesendet);
    r.datei = QDir(dir).filePath(kZahlungFile + kh::exchange::kFileSuffix);
    return r;
}

} // namespace kh::khaussendienst
