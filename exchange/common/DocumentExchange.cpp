/*
 * Turns a document selection into one WHERE condition for marking and exporting, and checks or
 * reads received header and line records into BELEG and BELEGPOS. Marking and export share
 * documentView; with the filter on, marking takes documents out of that view, so an export of the
 * same selection has to run first. The check only looks up and logs, while the import commits
 * document by document. Both recognise an earlier reading by the unit of sender, table name and
 * source row, and both find a header's lines through BP_BELEGNUMMER.
 */
#include "exchange/common/DocumentExchange.h"

#include "exchange/common/ExchangeImport.h"
#include "exchange/common/LineBooking.h"

#include "core/db/Connection.h"

namespace kh::exchange {

namespace {

// Cuts blanks at the end only; blanks in front stay, and a null value gives an empty string.
QString text(const QVariant& v)
{
    QString s = v.toString();
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

} // namespace

// The question marks and params must grow in the same order, as they are matched by position. With
// the filter on and the list "12", " 15 ", "x", the condition ends in BE_NUMMER IN (?,?) and
// params hold richtung, art, false, 12, 15.
SqlCondition documentView(const QString& richtung, const QString& art, const DocumentSelection& selection)
{
    SqlCondition c;
    c.where = QStringLiteral("BE_KENNZEICHEN = ? AND BE_BELEGART = ?");
    c.params = {richtung, art};
    if (!selection.filtered)
        return c;
    // A null BE_ERLEDIGT counts as not done; a plain comparison with false would drop those rows.
    c.where += QStringLiteral(" AND (BE_ERLEDIGT IS NULL OR BE_ERLEDIGT = ?)");
    c.params << false;
    if (selection.einzelbeleg) {
        QStringList marks;
        for (const QString& entry : selection.belege) {
            bool ok = false;
            const qint64 n = entry.trimmed().toLongLong(&ok);
            if (!ok)
                continue;   // a text that is no number matches no document
            marks << QStringLiteral("?");
            c.params << n;
        }
        // With no usable number on the list nothing may match. Leaving the condition out would
        // select every open document of the type.
        c.where += marks.isEmpty() ? QStringLiteral(" AND 1 = 0")
                                   : QStringLiteral(" AND BE_NUMMER IN (%1)").arg(marks.join(u','));
    } else {
        // Both ends belong to the range: 5 to 7 takes 5, 6 and 7, while a von above bis matches
        // nothing.
        c.where += QStringLiteral(" AND BE_NUMMER BETWEEN ? AND ?");
        c.params << selection.von << selection.bis;
    }
    return c;
}

MarkResult markDone(kh::db::Connection& conn, const QString& richtung, const QString& art,
                    const DocumentSelection& selection, const GoOn& goOn)
{
    const SqlCondition view = documentView(richtung, art, selection);
    // The ids are read to the end before the first update, because with the filter on each update
    // removes its row from the view being read.
    std::vector<qint64> ids;
    {
        kh::db::Rows r = conn.select(QStringLiteral("SELECT BE_LFDNR FROM BELEG WHERE ") + view.where
                                         + QStringLiteral(" ORDER BY BE_NUMMER, BE_LFDNR"),
                                     view.params);
        while (r.next())
            ids.push_back(r.value(0).toLongLong());
    }
    MarkResult result;
    for (size_t i = 0; i < ids.size(); ++i) {
        // Asked before the update, so the document at position i stays untouched on a stop, while
        // those before it have already been updated.
        if (goOn && !goOn(int(i), int(ids.size()))) {
            result.stopped = true;
            break;
        }
        result.marked += int(conn.exec(QStringLiteral("UPDATE BELEG SET BE_ERLEDIGT = ? WHERE BE_LFDNR = ?"), {true, ids[i]}));
    }
    return result;
}

ExportResult exportDocuments(kh::db::Connection& conn, const QString& dir, const QString& richtung, const QString& art,
                             const DocumentSelection& selection, const GoOn& goOn)
{
    ExportResult result;
    ExchangeRun run(conn, dir);
    ExchangeWriter& heads = run.table(kHeaderFile, QStringLiteral("BELEG"));
    ExchangeWriter& lines = run.table(kLineFile, QStringLiteral("BELEGPOS"), {QStringLiteral("BP_BELEGNUMMER")});
    const SqlCondition view = documentView(richtung, art, selection);
    // The total only goes to goOn; the loop itself ends with the header rows.
    const int total = conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE ") + view.where, view.params).toInt();
    // One reading transaction: headers and lines of one state of the database.
    kh::db::Transaction tx(conn, false);
    kh::db::Rows h = conn.select(QStringLiteral("SELECT * FROM BELEG WHERE ") + view.where
                                     + QStringLiteral(" ORDER BY BE_NUMMER, BE_LFDNR"),
                                 view.params);
    const int nummer = h.indexOf(QStringLiteral("BE_NUMMER"));
    const int name = h.indexOf(QStringLiteral("BE_NAME1"));
    int position = 0;
    while (h.next()) {
        if (goOn && !goOn(position, total)) {
            // Leaves only the loop: the commits below still run, so the files then hold the
            // documents written so far.
            result.stopped = true;
            break;
        }
        ++position;
        heads.append(h);
        result.log << QString::number(h.value(nummer).toLongLong()) + u'-' + text(h.value(name));
        // Lines are fetched by direction, type and number together, the same three values
        // documentExists tests, as the number alone does not identify a document.
        kh::db::Rows l = conn.select(QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_KENNZEICHEN = ? AND BP_BELEGART = ? "
                                                    "AND BP_BELEGNUMMER = ? ORDER BY BP_POSNR, BP_LFDNUMMER"),
                                     {richtung, art, h.value(nummer)});
        while (l.next())
            lines.append(l);
        ++result.documents;
    }
    tx.commit();
    run.commit();
    result.setId = run.info().setId;
    return result;
}

bool documentExists(kh::db::Connection& conn, const QString& richtung, const QString& art, qint64 nummer)
{
    // Selecting the constant 1 makes the answer depend on the row alone, not on a column that
    // could be null.
    return conn
        .selectValue(QStringLiteral("SELECT 1 FROM BELEG WHERE BE_KENNZEICHEN = ? AND BE_BELEGART = ? AND BE_NUMMER = ?"),
                     {richtung, art, nummer})
        .isValid();
}

bool sourceDocumentUsed(kh::db::Connection& conn, qint64 nummer)
{
    // Direction and type are fixed in the statement, so the answer does not depend on the richtung
    // and art being checked.
    return conn
        .selectValue(QStringLiteral("SELECT 1 FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R' AND BE_URBELEG = ?"),
                     {nummer})
        .isValid();
}

CheckResult checkDocuments(kh::db::Connection& conn, const ExchangeReader& heads, const ExchangeReader& lines,
                           const QString& richtung, const QString& art)
{
    CheckResult result;
    const QString sender = heads.info().senderId;
    heads.forEach({}, {}, [&](const ExchangeRecord& h) {
        const qint64 nummer = h.value(QStringLiteral("BE_NUMMER")).toLongLong();
        const QString nr = QString::number(nummer);
        // This has to come before the existence test: a document read in earlier is also in BELEG
        // and would otherwise be reported as an error.
        if (unitRecorded(conn, {sender, QStringLiteral("BELEG"), h.sourceRow()})) {
            result.log << QStringLiteral("B:") + nr + QStringLiteral("- bereits eingelesen");
            return true;
        }
        if (documentExists(conn, richtung, art, nummer)) {
            result.log << QStringLiteral("B:") + nr + QStringLiteral("- existiert bereits");
            result.errors = true;
            // True moves on to the next header, so one run reports the problems of all documents.
            // A number already taken skips the remaining tests of this document, whereas a missing
            // customer does not.
            return true;
        }
        if (sourceDocumentUsed(conn, nummer)) {
            result.log << QStringLiteral("UrB:") + nr + QStringLiteral("-in RECHNUNG gewandelt");
            result.errors = true;
        }
        const QVariant adresse = h.value(QStringLiteral("BE_ADRESSNR"));
        // An address that is null or no number becomes 0 and is looked up as customer 0.
        if (!conn.selectValue(QStringLiteral("SELECT 1 FROM KUNDEN WHERE KD_NUMMER = ?"), {adresse.toLongLong()}).isValid()) {
            result.log << QStringLiteral("K:") + QString::number(adresse.toLongLong()) + u'-'
                              + text(h.value(QStringLiteral("BE_NAME1"))) + QStringLiteral("-existiert nicht");
            result.errors = true;
        }
        lines.forEach(QStringLiteral("BP_BELEGNUMMER = ?"), {nummer}, [&](const ExchangeRecord& l) {
            // Trimmed and in upper case, so "p " is tested as P. Kinds other than P and A pass
            // without a look-up.
            const QString kind = l.value(QStringLiteral("BP_POSART")).toString().trimmed().toUpper();
            const QString artikel = l.value(QStringLiteral("BP_HAUPTARTIKEL")).toString().trimmed();
            const QString bez = text(l.value(QStringLiteral("BP_BEZEICHNUNG")));
            if (kind == u"P") {
                bool ok = false;
                const qint64 pf = artikel.toLongLong(&ok);
                // A text that is no number is reported without a query, since the test stops at
                // !ok.
                if (!ok || !conn.selectValue(QStringLiteral("SELECT 1 FROM PFANDART WHERE PF_NUMMER = ?"), {pf}).isValid()) {
                    result.log << QStringLiteral("P:") + artikel + u'-' + bez + QStringLiteral("-existiert nicht");
                    result.errors = true;
                }
            } else if (kind == u"A") {
                if (!conn.selectValue(QStringLiteral("SELECT 1 FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?"), {artikel}).isValid()) {
                    result.log << QStringLiteral("A:") + artikel + u'-' + bez + QStringLiteral("-existiert nicht");
                    result.errors = true;
                }
            }
            return true;
        });
        return true;
    });
    return result;
}

ImportResult importDocuments(kh::db::Connection& conn, const ExchangeReader& heads, const ExchangeReader& lines,
                             const QString& richtung, const QString& art, const ImportOptions& options)
{
    ImportResult result;
    const ExchangeInfo& info = heads.info();
    const int total = int(heads.count());
    // Asked once for the whole set before any document is touched; a hit returns with read still
    // 0.
    if (const std::optional<QDateTime> when = setReadBefore(conn, info.senderId, QStringLiteral("BELEG"), info.setId, total)) {
        result.nothingBooked = true;
        result.log << alreadyReadText(*when);
        return result;
    }
    const std::vector<kh::db::ColumnInfo> headCols = conn.catalogue().columns(QStringLiteral("BELEG"));
    const std::vector<kh::db::ColumnInfo> lineCols = conn.catalogue().columns(QStringLiteral("BELEGPOS"));
    int done = 0;
    heads.forEach({}, {}, [&](const ExchangeRecord& h) {
        const qint64 nummer = h.value(QStringLiteral("BE_NUMMER")).toLongLong();
        const QString nr = QString::number(nummer);
        try {
            // Declared inside the try, so an exception destroys the transaction before the handler
            // runs.
            kh::db::Transaction tx(conn, true);
            const ImportUnit unit{info.senderId, QStringLiteral("BELEG"), h.sourceRow()};
            if (lockAndCheckUnit(conn, unit)) {
                tx.rollback();
                result.log << nr + QStringLiteral("- bereits eingelesen");
            } else if (documentExists(conn, richtung, art, nummer)) {
                // A skipped document is no failure: the run goes on, but no unit is recorded for
                // it here.
                tx.rollback();
                result.log << nr + QStringLiteral("- existiert bereits");
            } else {
                // The two inserts below replace whatever the file brought for these columns, so
                // they must stay between this call and insertLive.
                QVariantMap head = liveValuesOf(h, headCols);
                // An imported document is neither cancelled nor handed over here.
                head.insert(QStringLiteral("BE_STORNO"), false);
                head.insert(QStringLiteral("BE_GDI"), false);
                insertLive(conn, QStringLiteral("BELEG"), head);
                if (options.withHeader)
                    options.withHeader(conn, h);
                lines.forEach(QStringLiteral("BP_BELEGNUMMER = ?"), {nummer}, [&](const ExchangeRecord& l) {
                    const QVariantMap line = liveValuesOf(l, lineCols);
                    // The line is stored before it is booked, both in the header's transaction: if
                    // the third line fails, the header and the first two lines go with it.
                    insertLive(conn, QStringLiteral("BELEGPOS"), line);
                    bookImportedLine(conn, line, options.salesOptions);
                    return true;
                });
                // Recorded in the same transaction as the document, so the unit counts as read
                // only if header, lines and bookings were stored too.
                recordUnit(conn, unit, info.setId, options.user);
                tx.commit();
                ++result.read;
                result.log << nr + u'-' + text(h.value(QStringLiteral("BE_NAME1")));
            }
        } catch (const std::exception& e) {
            // Returning false ends the run, and documents committed before stay. If the third of
            // five headers throws, done remains 2 and progress is not called for the third.
            result.failed = true;
            result.error = nr + QStringLiteral("-") + QString::fromStdString(e.what());
            result.log << result.error;
            return false;
        }
        // Skipped documents count here but not in read: ten headers with three skipped end with
        // done 10 and read 7.
        ++done;
        if (options.progress)
            options.progress(done, total);
        return true;
    });
    return result;
}

void deleteImportedDocument(ExchangeReader& heads, ExchangeReader& lines, qint64 nummer)
{
    // Called on heads, so {table} is the header file and {other} the line file. Only the number
    // selects, so every header with this number goes, together with its lines; BELEG and BELEGPOS
    // are not touched.
    heads.changeInOneTransaction(lines, {{QStringLiteral("DELETE FROM {other} WHERE BP_BELEGNUMMER = ?"), {nummer}},
                                         {QStringLiteral("DELETE FROM {table} WHERE BE_NUMMER = ?"), {nummer}}});
}

} // namespace kh::exchange
