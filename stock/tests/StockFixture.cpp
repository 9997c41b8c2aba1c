/*
 * Builds a small stock database for each test and takes document lines through insert, change and
 * delete with their bookings. The write helpers open a transaction, touch BELEGPOS, hand the
 * line's old and new state to kh::bookLine and commit, so a row and its bookings land together.
 * Those states are read back from the table, not taken from the arguments. The fixture registers
 * procedures first, then makes tables, views and master rows, and installs its prompts last; its
 * read helpers turn single values into numbers for the expectations.
 */
#include "stock/tests/StockFixture.h"

#include "stock/StockProcedures.h"

#include "documents/DocumentProcedures.h"

#include "core/app/NumberProcedures.h"
#include "core/app/ProcedureCatalog.h"
#include "core/base/Currency.h"
#include "core/db/Query.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

namespace kh::test {

namespace {

// Takes the state of one line as the table holds it at this moment. Callers choose the moment:
// ahead of their statement for the old state, after it for the new one.
kh::BookingLine lineOf(kh::db::Connection& conn, qint64 id)
{
    kh::db::Query q(conn, QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_LFDNUMMER = :ID"));
    q.setParam(QStringLiteral("ID"), id);
    q.Open();
    return kh::bookingLineOf(q);
}

// Insert, edit and delete book under the same switches, so a change is taken back under the
// settings it was booked with. Lots are on to match the PARAMETER row from SetUp; the other
// switches keep their defaults.
kh::BookingSwitches switches()
{
    kh::BookingSwitches s;
    s.lots = true;
    return s;
}

} // namespace

void StockDbTest::SetUp()
{
    DbEngineTest::SetUp();
    // A skip or fatal failure in the base SetUp does not end this function by itself, and without
    // this return the code below would use a database that may not be there.
    if (IsSkipped() || HasFatalFailure())
        return;
    auto& registry = kh::db::ProcedureRegistry::global();
    kh::registerDatabaseProcedures(registry);
    kh::registerDocumentProcedures(registry);
    kh::registerStockProcedures(registry);
    // Tables go first because the views below read from them.
    createTables(db(), {QStringLiteral("BELEGPOS"), QStringLiteral("BELEG"), QStringLiteral("ARTIKEL"),
                        QStringLiteral("HAUPTARTIKEL"), QStringLiteral("ADRARTIKEL"), QStringLiteral("PFANDART"),
                        QStringLiteral("PARAMETER"), QStringLiteral("PARTIE"), QStringLiteral("KUNDEN"),
                        QStringLiteral("LIEFER"), QStringLiteral("INVENTUR"), QStringLiteral("VERFUEGBAR")});
    createViews(db(), {QStringLiteral("PFANDBESTAND"), QStringLiteral("KTAUSZUGART"), QStringLiteral("BESTELLUNGEN")});
    // Deposit stock on for sales (option 5) and purchases (option 3), lots on.
    db().exec(QStringLiteral("INSERT INTO PARAMETER (PA_VK, PA_EK) VALUES ('11111', '1111')"));
    db().exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG, PF_PREIS, PF_EKMENGE, PF_VKMENGE, "
                             "PF_ADRART, PF_PFANDOK) VALUES (3, 'Kiste', 1.5, 0, 0, ?, ?)"),
              {true, true});
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS, HA_SELEKT) "
                             "VALUES ('A1', 'Elstar', 1.2, 'X'), ('B2', 'Birnen', 2, '')"));
    // The stock columns start at 0 and not NULL: in SQL, NULL plus 12 stays NULL, while 0 plus 12
    // gives 12.
    db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_WGR, AR_BESTAND, "
                             "AR_KOLLIBESTAND, AR_EKMENGE, AR_KOLLIEK, AR_EKWERT, AR_VKMENGE, AR_KOLLIVK, AR_VKWERT, "
                             "AR_VORJAHR, AR_INVENTUR, AR_KOLLIINV, AR_VJKOLLI, AR_INVDIFF) VALUES "
                             "('A1', 'Elstar', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "
                             "('B2', 'Birnen', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10001, 'Meier')"));
    db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1) VALUES (70001, 'Sommer')"));
    kh::setPrompts(&prompts);
}

// The prompts object is a member of the fixture, so the global pointer to it is cleared before the
// fixture goes away. This also runs when SetUp returned early.
void StockDbTest::TearDown()
{
    kh::setPrompts(nullptr);
    DbEngineTest::TearDown();
}

// Returns the BP_LFDNUMMER of the new line, which the change and delete helpers take as their id.
// The delivered quantity equals the quantity, and the value is twice the quantity: 12 gives 24.
qint64 bookStockLine(kh::db::Connection& conn, const StockLine& l)
{
    kh::db::Transaction tx(conn);
    insertRow(conn, QStringLiteral("BELEGPOS"),
              {{QStringLiteral("BP_KENNZEICHEN"), l.kz}, {QStringLiteral("BP_BELEGART"), l.art},
               {QStringLiteral("BP_POSART"), l.posart}, {QStringLiteral("BP_HAUPTARTIKEL"), l.artikel},
               {QStringLiteral("BP_ADRESSNR"), l.adresse}, {QStringLiteral("BP_DATUM"), l.datum},
               {QStringLiteral("BP_LIEFDAT"), l.datum}, {QStringLiteral("BP_KART_ANZAHL"), l.kolli},
               {QStringLiteral("BP_MENGE"), l.menge}, {QStringLiteral("BP_LMENGE"), l.menge},
               {QStringLiteral("BP_LWERT"), QVariant::fromValue(kh::Currency::fromDouble(l.menge * 2))},
               {QStringLiteral("BP_LAGER"), l.lager}, {QStringLiteral("BP_ADRART"), l.adrart},
               {QStringLiteral("BP_POSNR"), l.posnr}, {QStringLiteral("BP_BELEGNUMMER"), 1},
               {QStringLiteral("BP_KTR"), l.tag}});
    // The highest number is the new line as long as nobody else inserts meanwhile. With a tag the
    // line is found by BP_KTR instead, so the tag must be unique among the lines.
    const qint64 id =
        l.tag.isEmpty()
            ? conn.selectValue(QStringLiteral("SELECT MAX(BP_LFDNUMMER) FROM BELEGPOS")).toLongLong()
            : conn.selectValue(QStringLiteral("SELECT BP_LFDNUMMER FROM BELEGPOS WHERE BP_KTR = ?"), {l.tag}).toLongLong();
    const kh::BookingLine now = lineOf(conn, id);
    kh::bookLine(conn, kh::LineMode::Insert, &now, nullptr, switches());
    tx.commit();
    return id;
}

namespace {

// Changes one line by sql (the id bound last) and books the change.
void changeLine(kh::db::Connection& conn, qint64 id, const QString& sql, QVariantList params)
{
    kh::db::Transaction tx(conn);
    // The old state must be read before the statement runs, since bookLine needs both states and
    // the row holds just the new one afterwards.
    const kh::BookingLine before = lineOf(conn, id);
    // The id is appended to this function's own copy of the list, so the last placeholder in sql
    // must be the line number.
    params << id;
    conn.exec(sql, params);
    const kh::BookingLine now = lineOf(conn, id);
    kh::bookLine(conn, kh::LineMode::Edit, &now, &before, switches());
    tx.commit();
}

} // namespace

// Both dates move together, as bookStockLine also writes one date into both.
void redateStockLine(kh::db::Connection& conn, qint64 id, const QDate& datum)
{
    changeLine(conn, id, QStringLiteral("UPDATE BELEGPOS SET BP_DATUM = ?, BP_LIEFDAT = ? WHERE BP_LFDNUMMER = ?"),
               {datum, datum});
}

// Quantity and delivered quantity stay equal; BP_LWERT keeps the value from the insert.
void changeStockLine(kh::db::Connection& conn, qint64 id, double kolli, double menge)
{
    changeLine(conn, id,
               QStringLiteral("UPDATE BELEGPOS SET BP_KART_ANZAHL = ?, BP_MENGE = ?, BP_LMENGE = ? WHERE BP_LFDNUMMER = ?"),
               {kolli, menge, menge});
}

void retypeStockLine(kh::db::Connection& conn, qint64 id, const QString& art)
{
    changeLine(conn, id, QStringLiteral("UPDATE BELEGPOS SET BP_BELEGART = ? WHERE BP_LFDNUMMER = ?"), {art});
}

void deleteStockLine(kh::db::Connection& conn, qint64 id)
{
    kh::db::Transaction tx(conn);
    // Once the row is gone this snapshot is the one source for taking its bookings back.
    const kh::BookingLine before = lineOf(conn, id);
    conn.exec(QStringLiteral("DELETE FROM BELEGPOS WHERE BP_LFDNUMMER = ?"), {id});
    kh::bookLine(conn, kh::LineMode::Delete, nullptr, &before, switches());
    tx.commit();
}

void StockDbTest::insert(const QString& table, Values values)
{
    // A name given twice keeps its last value, as the map holds one entry per column.
    QVariantMap row;
    for (const auto& [name, value] : values)
        row.insert(QString::fromLatin1(name), value);
    insertRow(db(), table, row);
}

QVariant StockDbTest::scalar(const QString& sql, const QVariantList& params) { return db().selectValue(sql, params); }

double StockDbTest::number(const QString& sql, const QVariantList& params)
{
    const QVariant v = scalar(sql, params);
    if (v.typeId() == qMetaTypeId<kh::Currency>())
        return v.value<kh::Currency>().toDouble();
    return v.toDouble();
}

double StockDbTest::article(const char* column, const QString& artikel)
{
    // A column name cannot be a bound parameter, so it is put into the text; the article number is
    // bound.
    return number(QStringLiteral("SELECT %1 FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?").arg(QLatin1String(column)), {artikel});
}

} // namespace kh::test
