/*
 * Turns the rows of a batch table into lines of BELEGPOS and carries out the stock and account
 * bookings that follow from them. BUCHESTAPEL first checks the name, takes its locks and validates
 * the rows, and only then writes. It copies the rows with one INSERT, reads the new lines back and
 * books them one after the other. The copied lines are also the mark that the batch is booked,
 * since batchBooked looks for them. Errors leave as DbError, and undoing what was written is left
 * to the transaction of the call.
 */
#include "stock/BatchBooking.h"

#include "stock/BatchTables.h"

#include "documents/StockArticleRows.h"
#include "documents/BookingProcedures.h"
#include "documents/Bookings.h"
#include "documents/StockRules.h"

#include "core/app/ParameterValues.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/StoredProc.h"

#include <QSet>

namespace kh {

using kh::db::Connection;
using kh::db::DbError;

namespace {

QString upper(const QVariant& v) { return v.toString().trimmed().toUpper(); }

// The first row that cannot be booked, as the message naming it; empty when
// every row is fine.
QString firstBadRow(Connection& conn, const QString& table, const QString& posart)
{
    // The deposit kind needs more checks: an address, a known deposit type and an entry kind of 0
    // or 1. The table name goes into the SQL as it is, so the caller must pass it through
    // Dialect::identifier first.
    const bool deposit = posart == u"P";
    kh::db::Rows rows = conn.select(QStringLiteral("SELECT BP_LFDNUMMER, BP_BELEGART, BP_HAUPTARTIKEL, BP_KART_ANZAHL, "
                                                   "BP_ADRESSNR, BP_POSNR FROM %1 WHERE BP_POSART = ? ORDER BY BP_LFDNUMMER")
                                        .arg(table),
                                    {posart});
    // Loaded once instead of one query per row. The numbers are compared as plain decimal text:
    // PF_NUMMER 7 matches an article "7", but not "07".
    QSet<QString> pfandarten;
    if (deposit) {
        kh::db::Rows p = conn.select(QStringLiteral("SELECT PF_NUMMER FROM PFANDART"));
        while (p.next())
            pfandarten.insert(QString::number(p.value(0).toLongLong()));
    }
    while (rows.next()) {
        const QString id = rows.value(0).toString();
        const QString art = upper(rows.value(1));
        const QString artikel = rows.value(2).toString().trimmed();
        QString why;
        // The first rule that fails gives the message, so the order matters: an empty article is
        // reported as missing before it could be looked up as a deposit type. A NULL direction
        // becomes an empty text and fails here, while a NULL entry kind reads as 0 and passes.
        if (art != u"Z" && art != u"A")
            why = QStringLiteral("Richtung muss Z oder A sein");
        else if (artikel.isEmpty())
            why = deposit ? QStringLiteral("keine Pfandart") : QStringLiteral("kein Artikel");
        else if (rows.value(3).toDouble() == 0)
            why = QStringLiteral("Kolli ist 0");
        else if (deposit && rows.value(4).toLongLong() == 0)
            why = QStringLiteral("keine Adresse");
        else if (deposit && !pfandarten.contains(artikel))
            why = QStringLiteral("Pfandart %1 nicht vorhanden").arg(artikel);
        else if (deposit && rows.value(5).toLongLong() != 0 && rows.value(5).toLongLong() != 1)
            why = QStringLiteral("Erfassungsart %1 unbekannt").arg(rows.value(5).toLongLong());
        if (!why.isEmpty())
            return QStringLiteral("Stapel %1, Zeile %2: %3 - nichts verbucht").arg(table, id, why);
    }
    return {};
}

// The defaults apply when PARAMETER has no row: no lots, deposit stock booked for both sales and
// purchase.
struct Options
{
    bool lots = false;
    bool depositStockSales = true;
    bool depositStockPurchase = true;
};

Options options(Connection& conn)
{
    Options o;
    kh::db::Rows r = conn.select(QStringLiteral("SELECT PA_EK, PA_VK FROM PARAMETER"));
    if (r.next()) {
        const QString ek = r.value(0).toString(), vk = r.value(1).toString();
        o.lots = optionOn(ek, 4);
        // Any character other than '0' switches the option on, and a null character leaves it off.
        // Once a PARAMETER row exists, it therefore decides both deposit switches and the defaults
        // no longer count.
        const auto on = [](const QString& s, int n) { return !optionChar(s, n).isNull() && optionChar(s, n) != u'0'; };
        o.depositStockSales = on(vk, 5);
        o.depositStockPurchase = on(ek, 3);
    }
    return o;
}

} // namespace

void BUCHESTAPEL(kh::db::ProcedureContext& ctx)
{
    Connection& conn = ctx.connection();
    const QString name = ctx.inString(QStringLiteral("IFNAME")).trimmed().toUpper();
    const QString prefix = batchPrefix(int(ctx.inInteger(QStringLiteral("IBUCHART"))));
    // Compares the kind as well as the form: a stock batch called with IBUCHART 1 is refused here,
    // before the name gets near any SQL.
    if (!isBatchName(name, prefix))
        throw DbError(kh::db::ErrorCode::InvalidSql, QStringLiteral("%1 ist kein Stapel").arg(name));
    kh::db::Catalogue catalogue = conn.catalogue();
    if (!catalogue.tableExists(name))
        throw DbError(kh::db::ErrorCode::FileNotFound, name + QStringLiteral("nicht vorhanden!"));
    // Nobody may have the batch open while it books; a second booking waits
    // here for the first one's end and then finds the batch booked.
    BatchLock lock(conn, name);
    // The BatchLock ends with this function, before the transaction of the call does. This second
    // lock covers the gap until the copied lines are visible to others, so the test for a booked
    // batch must come after it.
    lockBalanceKey(conn, QStringLiteral("BUCHESTAPEL|") + name);
    if (batchBooked(conn, name))
        throw DbError(kh::db::ErrorCode::InvalidState, QStringLiteral("Stapel %1 ist bereits verbucht !").arg(name));
    const QString posart = batchPosart(prefix);
    // The quoted form is for SQL text; catalogue and lock calls keep using the plain name.
    const QString table = kh::db::Dialect::identifier(name);
    const QString bad = firstBadRow(conn, table, posart);
    if (!bad.isEmpty())
        throw DbError(kh::db::ErrorCode::InvalidState, bad);

    // The copy: the columns both tables have; direction, number and stock
    // flag are the booking's.
    static const QStringList own{QStringLiteral("BP_LFDNUMMER"), QStringLiteral("BP_KENNZEICHEN"),
                                 QStringLiteral("BP_BELEGNUMMER"), QStringLiteral("BP_LAGER")};
    const QStringList target = catalogue.fieldNames(QStringLiteral("BELEGPOS"));
    QStringList columns;
    // Columns found only in the batch or only in BELEGPOS are skipped, so the two tables may
    // differ in structure. The names in own must stay out: three of them are added to the INSERT
    // with fixed values and would appear twice, and BP_LFDNUMMER is left to BELEGPOS.
    for (const QString& c : catalogue.fieldNames(name))
        if (!own.contains(c.toUpper(), Qt::CaseInsensitive) && target.contains(c, Qt::CaseInsensitive))
            columns << kh::db::Dialect::identifier(c.toUpper());
    const qint64 nummer = batchNumber(name);
    const QString list = columns.join(QStringLiteral(", "));
    const qint64 count = conn.exec(QStringLiteral("INSERT INTO BELEGPOS (%1, BP_KENNZEICHEN, BP_BELEGNUMMER, BP_LAGER) "
                                                  "SELECT %1, 'L', ?, %2 FROM %3 WHERE BP_POSART = ? ORDER BY BP_LFDNUMMER")
                                       .arg(list, conn.dialect().booleanLiteral(true), table),
                                   {nummer, posart});

    const Options o = options(conn);
    // Only what the bookings read of the lines.
    QStringList read{QStringLiteral("BP_KENNZEICHEN"), QStringLiteral("BP_BELEGART"), QStringLiteral("BP_POSART"),
                     QStringLiteral("BP_HAUPTARTIKEL"), QStringLiteral("BP_ADRESSNR"), QStringLiteral("BP_PARTIE"),
                     QStringLiteral("BP_POSNR"), QStringLiteral("BP_DATUM"), QStringLiteral("BP_KART_ANZAHL"),
                     QStringLiteral("BP_MENGE"), QStringLiteral("BP_LMENGE"), QStringLiteral("BP_MASSE"),
                     QStringLiteral("BP_ST_KG"), QStringLiteral("BP_LWERT"), QStringLiteral("BP_LPREIS"),
                     QStringLiteral("BP_EKPREIS"), QStringLiteral("BP_KOLLIPREIS"), QStringLiteral("BP_LAGER"),
                     QStringLiteral("BP_ADRART")};
    // Adds the line columns a stock article is filled from, in case a booking has to create one;
    // the check keeps a column from being selected twice.
    for (const auto& [ar, bp] : stockArticleFromLine())
        if (!read.contains(QLatin1String(bp), Qt::CaseInsensitive))
            read << QString::fromLatin1(bp).toUpper();
    // Reads from BELEGPOS and not from the batch, so the bookings see the values as stored there.
    // BP_POSART is needed next to the number, because a stock and a deposit batch with the same
    // digits share one number.
    kh::db::Query lines(conn, QStringLiteral("SELECT %1 FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L' AND BP_BELEGNUMMER = "
                                             ":NR AND BP_POSART = :POSART ORDER BY BP_LFDNUMMER")
                                  .arg(read.join(QStringLiteral(", "))));
    lines.setParam(QStringLiteral("NR"), nummer);
    lines.setParam(QStringLiteral("POSART"), posart);
    lines.Open();
    // Fetching everything first makes the row count complete for reserve and lets the query close
    // before the bookings write on the same connection.
    lines.fetchAll();
    std::vector<BookingLine> booked;
    booked.reserve(size_t(lines.fetchedRowCount()));
    for (lines.First(); !lines.Eof(); lines.Next())
        booked.push_back(bookingLineOf(lines));
    lines.Close();
    for (const BookingLine& line : booked) {
        BookingSwitches sw;
        sw.lots = o.lots;
        // Entry kind 1 follows the purchase option, any other value the sales option.
        sw.depositStock = line.posnr == 1 ? o.depositStockPurchase : o.depositStockSales;
        // An inserted line has no earlier state to take back, hence the null pointer. An exception
        // from any line ends the loop and leaves the procedure before OANZAHL is set.
        runLineBookings(conn, planLineBookings(LineMode::Insert, &line, nullptr, sw), &line);
    }
    ctx.setOut(QStringLiteral("OANZAHL"), count);
}

} // namespace kh
