/*
 * Builds the small tenant the exchange tests work on and writes test documents into it. SetUp
 * seeds the tables and creates the two directories; after that a test adds headers and lines, with
 * depositLine building on articleLine. Rows go straight into the tables without any booking, so
 * stock and sales figures keep their seeded values until an import changes them. Defaults fill
 * each row, and the map passed by the test overrides them.
 */
#include "exchange/common/tests/ExchangeFixture.h"

#include "documents/BookingProcedures.h"

#include "core/base/Currency.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDate>
#include <QDir>

namespace kh::test {

// The expected figures in the tests are worked out from these rows, so a change here changes them
// too. An article APF line with default values takes the stock from 100 to 90 when it is imported.
void seedExchangeTenant(kh::db::Connection& conn)
{
    createTables(conn, {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("ARTIKEL"),
                        QStringLiteral("ADRARTIKEL"), QStringLiteral("PFANDART"), QStringLiteral("KUNDEN"),
                        QStringLiteral("PARTIE"), QStringLiteral("PARAMETER"), QStringLiteral("EXCHANGE_IMPORTS")});
    // The registry is global to the process and not tied to conn, while this function runs anew
    // for each test.
    kh::registerBookingProcedures(kh::db::ProcedureRegistry::global());
    insertRow(conn, QStringLiteral("KUNDEN"), {{QStringLiteral("KD_NUMMER"), 1001}, {QStringLiteral("KD_NAME1"), QStringLiteral("Obsthof Körner")}});
    insertRow(conn, QStringLiteral("KUNDEN"), {{QStringLiteral("KD_NUMMER"), 1002}, {QStringLiteral("KD_NAME1"), QStringLiteral("Gemüse Weiß")}});
    insertRow(conn, QStringLiteral("PFANDART"), {{QStringLiteral("PF_NUMMER"), 3}, {QStringLiteral("PF_BEZEICHNUNG"), QStringLiteral("Kiste")},
                                                 {QStringLiteral("PF_PFANDOK"), true}, {QStringLiteral("PF_VKMENGE"), 0.0},
                                                 {QStringLiteral("PF_EKMENGE"), 0.0}});
    // The counterpart of type 3: PF_PFANDOK is false, which lets the tests compare the two kinds
    // of deposit.
    insertRow(conn, QStringLiteral("PFANDART"), {{QStringLiteral("PF_NUMMER"), 4}, {QStringLiteral("PF_BEZEICHNUNG"), QStringLiteral("Palette")},
                                                 {QStringLiteral("PF_PFANDOK"), false}, {QStringLiteral("PF_VKMENGE"), 0.0},
                                                 {QStringLiteral("PF_EKMENGE"), 0.0}});
    // The sole article of the tenant; any other number in a line is unknown to it. The price 9.99
    // differs from the default line price 2.5, so a test can see whether an import replaced it.
    insertRow(conn, QStringLiteral("ARTIKEL"), {{QStringLiteral("AR_ARTIKELNUMMER"), QStringLiteral("APF")},
                                                {QStringLiteral("AR_BEZEICHNUNG"), QStringLiteral("Äpfel")},
                                                {QStringLiteral("AR_VKPREIS"), QVariant::fromValue(kh::Currency::fromDouble(9.99))},
                                                {QStringLiteral("AR_BESTAND"), 100.0}, {QStringLiteral("AR_VKMENGE"), 0.0},
                                                {QStringLiteral("AR_VKWERT"), 0.0}, {QStringLiteral("AR_KOLLIVK"), 0.0}});
}

void ExchangeDbTest::SetUp()
{
    DbEngineTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone. Without this
    // test the seeding would go on with a connection that may not exist.
    if (IsSkipped() || HasFatalFailure())
        return;
    seedExchangeTenant(db());
    // The export and the import tests write into separate directories, so a test can mix files of
    // two runs in IMPORT while EXPORT keeps a complete set.
    QDir(tempDir()).mkpath(QStringLiteral("EXPORT"));
    QDir(tempDir()).mkpath(QStringLiteral("IMPORT"));
}

QString ExchangeDbTest::exportDir() { return tempDir() + QStringLiteral("/EXPORT"); }
QString ExchangeDbTest::importDir() { return tempDir() + QStringLiteral("/IMPORT"); }

// Inserts a header alone; its lines are added separately. The amounts are fixed defaults and do
// not follow the lines a test adds.
void ExchangeDbTest::note(qint64 nummer, const QVariantMap& more, const QString& art)
{
    QVariantMap v{{QStringLiteral("BE_KENNZEICHEN"), QStringLiteral("V")},
                  {QStringLiteral("BE_BELEGART"), art},
                  {QStringLiteral("BE_NUMMER"), nummer},
                  {QStringLiteral("BE_ADRESSNR"), 1001},
                  {QStringLiteral("BE_NAME1"), QStringLiteral("Obsthof Körner")},
                  {QStringLiteral("BE_DATUM"), QDate(2026, 3, 2)},
                  {QStringLiteral("BE_ERLEDIGT"), false},
                  {QStringLiteral("BE_STORNO"), false},
                  {QStringLiteral("BE_GDI"), false},
                  {QStringLiteral("BE_NETTO"), QVariant::fromValue(kh::Currency::fromDouble(25))},
                  {QStringLiteral("BE_BRUTTO"), QVariant::fromValue(kh::Currency::fromDouble(26.75))}};
    // QVariantMap::insert replaces the value of a key that is already there, so the test's value
    // wins; a column without a default is added.
    for (auto it = more.begin(); it != more.end(); ++it)
        v.insert(it.key(), it.value());
    insertRow(db(), QStringLiteral("BELEG"), v);
}

// The defaults belong together: 10 x 2.5 = 25. Nothing is recalculated, so a test that changes the
// quantity or price has to pass the matching value too, as in 4 x 3.1 = 12.4. No header with this
// number needs to exist.
void ExchangeDbTest::articleLine(qint64 nummer, const QString& artikel, const QVariantMap& more)
{
    QVariantMap v{{QStringLiteral("BP_KENNZEICHEN"), QStringLiteral("V")},
                  {QStringLiteral("BP_BELEGART"), QStringLiteral("L")},
                  {QStringLiteral("BP_BELEGNUMMER"), nummer},
                  {QStringLiteral("BP_POSART"), QStringLiteral("A")},
                  {QStringLiteral("BP_HAUPTARTIKEL"), artikel},
                  {QStringLiteral("BP_BEZEICHNUNG"), QStringLiteral("Äpfel rot")},
                  {QStringLiteral("BP_ADRESSNR"), 1001},
                  {QStringLiteral("BP_DATUM"), QDate(2026, 3, 2)},
                  {QStringLiteral("BP_KART_ANZAHL"), 10.0},
                  {QStringLiteral("BP_MENGE"), 10.0},
                  {QStringLiteral("BP_LMENGE"), 10.0},
                  {QStringLiteral("BP_ST_KG"), 1.0},
                  {QStringLiteral("BP_EINZELPREIS"), QVariant::fromValue(kh::Currency::fromDouble(2.5))},
                  {QStringLiteral("BP_LPREIS"), QVariant::fromValue(kh::Currency::fromDouble(2.5))},
                  {QStringLiteral("BP_LWERT"), QVariant::fromValue(kh::Currency::fromDouble(25))},
                  {QStringLiteral("BP_LAGER"), true},
                  {QStringLiteral("BP_ADRART"), true},
                  {QStringLiteral("BP_POSNR"), 1}};
    for (auto it = more.begin(); it != more.end(); ++it)
        v.insert(it.key(), it.value());
    insertRow(db(), QStringLiteral("BELEGPOS"), v);
}

// A deposit line is an article line of type P with the number of the deposit type, as text, in
// BP_HAUPTARTIKEL. The value follows from the quantity: 4 x 1.5 = 6.
void ExchangeDbTest::depositLine(qint64 nummer, int pfand, double kolli, const QVariantMap& more)
{
    QVariantMap v{{QStringLiteral("BP_POSART"), QStringLiteral("P")},
                  {QStringLiteral("BP_BEZEICHNUNG"), QStringLiteral("Kiste")},
                  {QStringLiteral("BP_KART_ANZAHL"), kolli},
                  {QStringLiteral("BP_MENGE"), kolli},
                  {QStringLiteral("BP_LMENGE"), kolli},
                  {QStringLiteral("BP_EINZELPREIS"), QVariant::fromValue(kh::Currency::fromDouble(1.5))},
                  {QStringLiteral("BP_LPREIS"), QVariant::fromValue(kh::Currency::fromDouble(1.5))},
                  {QStringLiteral("BP_LWERT"), QVariant::fromValue(kh::Currency::fromDouble(1.5 * kolli))},
                  {QStringLiteral("BP_PFART"), true},
                  {QStringLiteral("BP_POSNR"), 9}};
    // Merged here first, because articleLine then lays the whole map over its own defaults. The
    // test's values thus win over those for deposits, and these over those for articles.
    for (auto it = more.begin(); it != more.end(); ++it)
        v.insert(it.key(), it.value());
    articleLine(nummer, QString::number(pfand), v);
}

// Limited to delivery notes, so an invoice in the tenant stays. Stock figures and the records in
// EXCHANGE_IMPORTS stay as well, which is why a set can still be recognised as read afterwards.
void ExchangeDbTest::removeNotes()
{
    db().exec(QStringLiteral("DELETE FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = 'L'"));
    db().exec(QStringLiteral("DELETE FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'L'"));
}

// Gives counts, quantities and amounts alike as a double. A null value counts as 0, so an expected
// 0 does not tell the two apart.
double ExchangeDbTest::number(const QString& sql, const QVariantList& params)
{
    const QVariant v = db().selectValue(sql, params);
    // An amount arrives as a Currency inside the QVariant and is converted by that type's own
    // method.
    if (v.typeId() == qMetaTypeId<kh::Currency>())
        return v.value<kh::Currency>().toDouble();
    return v.toDouble();
}

} // namespace kh::test
