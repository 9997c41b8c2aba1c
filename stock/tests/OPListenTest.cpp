// The open-item lists by due date over the views OPLISTEKD and OPLISTELI:
// receivables or payables due up to a date, payment kinds, address range and
// order, every value bound. The two views hold exactly the numbered items of
// their side that OPLISTE holds.
#include "stock/OPListen.h"

#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace kh;

namespace {

// Fills BELEG with nine documents and checks which of them the open-item lists return.
// OPListeSetzen turns a choice of date, payment kinds, address range and order into the statement
// and parameters of a query, which the test then opens. The view tests read OPLISTEKD and
// OPLISTELI directly and compare them with OPLISTE. Most documents differ from a listed one in a
// single property, so a wrong result points to the condition that failed.
class OPListen : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The views select from BELEG, so the table has to exist before they are created.
        kh::test::createTables(db(), {QStringLiteral("BELEG")});
        kh::test::createViews(db(), {QStringLiteral("OPLISTE"), QStringLiteral("OPLISTEKD"), QStringLiteral("OPLISTELI")});
        // Direction, type, number, address, name, due date, payment kind, open amount, paid.
        struct Doc { const char* kz; const char* art; int nr; int adr; const char* name; QDate fall; int za; double op; bool bezahlt; };
        // With the default choice, 1, 2 and 3 are listed. Document 4 is due in time, but its
        // address 100000 lies outside the default range. Number 9 is the one payable. The gross
        // amount is the open amount plus 1, matching the payment of 1.0 stored with it.
        for (const Doc& d : {Doc{"V", "R", 1, 10001, "Meier", QDate(2025, 3, 1), 1, 10.10, false},
                             Doc{"V", "R", 2, 10002, "Albers", QDate(2025, 3, 10), 3, 20.20, false},
                             Doc{"V", "G", 3, 10003, "Zander", QDate(2025, 2, 20), 2, -5, false},
                             Doc{"V", "R", 4, 100000, "Fern", QDate(2025, 3, 1), 1, 7, false},
                             Doc{"V", "R", 5, 10001, "Meier", QDate(2025, 4, 1), 1, 8, false},   // due later
                             Doc{"V", "R", 6, 10001, "Meier", QDate(2025, 3, 1), 1, 0, false},   // nothing open
                             Doc{"V", "R", 7, 10001, "Meier", QDate(2025, 3, 1), 1, 9, true},    // paid
                             Doc{"V", "L", 8, 10001, "Meier", QDate(2025, 3, 1), 1, 9, false},   // no invoice
                             Doc{"E", "R", 9, 70001, "Obsthof", QDate(2025, 3, 2), 3, 30, false}})
            kh::test::insertRow(db(), QStringLiteral("BELEG"),
                                {{"BE_KENNZEICHEN", d.kz}, {"BE_BELEGART", d.art}, {"BE_NUMMER", d.nr},
                                 {"BE_ADRESSNR", d.adr}, {"BE_NAME1", d.name}, {"BE_PLZ", "26789"}, {"BE_ORT", "Leer"},
                                 {"BE_DATUM", QDate(2025, 1, 15)}, {"BE_FALLDAT", d.fall}, {"BE_ZAHLART", d.za},
                                 {"BE_BRUTTO", d.op + 1}, {"BE_ZAHLBETRAG", 1.0}, {"BE_OP", d.op},
                                 {"BE_ZAHLUNG", d.bezahlt}});
    }
    // Leaves the data set behind its last row. A caller that wants to read fields afterwards has
    // to call First() again.
    QList<qint64> numbers(kh::db::DataSet& ds)
    {
        QList<qint64> n;
        for (ds.First(); !ds.Eof(); ds.Next())
            n << ds.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
        return n;
    }
};

TEST_P(OPListen, DueItemsByKindRangeAndOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(OPListenAuswahl&)> set;
        QList<qint64> belege;
    };
    // By due date the order is 3 (20 February), 1 (1 March), 2 (10 March, the limit itself). The
    // range 10002 to 100000 shows that addresses compare as numbers: as texts, "100000" sorts
    // before "10002" and the range would be empty. By name the order is Albers, Meier, Zander. The
    // last case gives the date without leading zeros, and document 1, due that very day, is still
    // listed.
    const Case cases[] = {
        {"receivables due, by due date", [](OPListenAuswahl&) {}, {3, 1, 2}},
        {"kinds 1 and 3", [](OPListenAuswahl& a) { a.zahlarten = {1, 3}; }, {1, 2}},
        {"one kind", [](OPListenAuswahl& a) { a.zahlarten = {2}; }, {3}},
        {"range given", [](OPListenAuswahl& a) { a.vonAdresse = "10002"; a.bisAdresse = "100000"; }, {3, 4, 2}},
        {"by address", [](OPListenAuswahl& a) { a.sortierung = 1; }, {1, 2, 3}},
        {"by name", [](OPListenAuswahl& a) { a.sortierung = 2; }, {2, 1, 3}},
        {"by kind", [](OPListenAuswahl& a) { a.sortierung = 3; }, {1, 3, 2}},
        {"payables", [](OPListenAuswahl& a) { a.forderungen = false; }, {9}},
        {"due date inclusive", [](OPListenAuswahl& a) { a.faelligkeit = "1.3.2025"; }, {3, 1}},
    };
    // One query serves all cases and is still open when the next one sets it. OPListeSetzen must
    // therefore replace the whole statement and leave no parameter of the previous case behind.
    kh::db::Query q(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OPListenAuswahl a;
        a.faelligkeit = QStringLiteral("10.03.2025");
        a.vonAdresse = QStringLiteral(" ");
        // Runs after the common values are set, so a case can override them. The blank
        // from-address stands for a field left empty and must not be refused as a bad number.
        c.set(a);
        ASSERT_TRUE(OPListeSetzen(q, a));
        q.Open();
        EXPECT_EQ(numbers(q), c.belege);
        // The year would appear in the text if the date were written into the statement instead of
        // bound.
        EXPECT_FALSE(q.SQL().contains(QStringLiteral("2025")));
    }
    // The columns the list shows, the money rounded as stored.
    OPListenAuswahl a;
    a.faelligkeit = QStringLiteral("01.03.2025");
    // Document 3 is due by this date too but has payment kind 2, so number 1 is the only one left
    // to read fields from.
    a.zahlarten = {1};
    ASSERT_TRUE(OPListeSetzen(q, a));
    q.Open();
    ASSERT_EQ(numbers(q), QList<qint64>{1});
    // numbers() has run to the end, so the query must go back to the row before its fields are
    // read.
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("BE_PLZ")).asString().trimmed(), QStringLiteral("26789"));
    // The fixture stored 10.10 + 1 as a floating-point sum. Compared as Currency, any remainder
    // beyond its decimals is gone.
    EXPECT_EQ(q.FieldByName(QStringLiteral("BE_BRUTTO")).asCurrency(), Currency::fromDouble(11.10));
    EXPECT_EQ(q.FieldByName(QStringLiteral("BE_FALLDAT")).asDate(), QDate(2025, 3, 1));
}

// If a view looked up the postcode by document number alone, both documents numbered 20 would
// match each other as well, giving four rows instead of two.
TEST_P(OPListen, ADocumentNumberGivenTwiceListsEachOpenItemOnceWithItsOwnPostcode)
{
    // The number index does not make numbers unique; each document of the
    // pair is one open item with its own address, not one per partner.
    for (const auto& [adr, plz, op] : {std::tuple{10005, "11111", 3.0}, std::tuple{10006, "22222", 4.0}})
        kh::test::insertRow(db(), QStringLiteral("BELEG"),
                            {{"BE_KENNZEICHEN", "V"}, {"BE_BELEGART", "R"}, {"BE_NUMMER", 20}, {"BE_ADRESSNR", adr},
                             {"BE_NAME1", "Doppelt"}, {"BE_PLZ", plz}, {"BE_FALLDAT", QDate(2025, 3, 5)}, {"BE_ZAHLART", 1},
                             {"BE_BRUTTO", op}, {"BE_OP", op}, {"BE_ZAHLUNG", false}});
    kh::db::Query q(db());
    OPListenAuswahl a;
    a.faelligkeit = QStringLiteral("10.03.2025");
    a.vonAdresse = QStringLiteral("10005");
    a.bisAdresse = QStringLiteral("10006");
    // Both documents fall due on the same day, so only the order by address gives the two rows a
    // fixed sequence.
    a.sortierung = 1;
    ASSERT_TRUE(OPListeSetzen(q, a));
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << QStringLiteral("%1 %2 %3").arg(q.FieldByName(QStringLiteral("BE_NUMMER")).asInteger())
                    .arg(q.FieldByName(QStringLiteral("BE_PLZ")).asString().trimmed(),
                         q.FieldByName(QStringLiteral("BE_OP")).asCurrency().toPlainString());
    EXPECT_EQ(rows, (QStringList{QStringLiteral("20 11111 3.0000"), QStringLiteral("20 22222 4.0000")}));
}

// Every column of the rows a statement gives, one text per row.
QStringList rowTexts(kh::db::Connection& conn, const QString& sql)
{
    QStringList out;
    kh::db::Rows r = conn.select(sql);
    while (r.next()) {
        QStringList cols;
        for (int i = 0; i < r.columnCount(); ++i) {
            // A Currency value sits in the QVariant as its own type and is written through
            // toPlainString. Null gets a text of its own, so a null in one view and an empty text
            // in another do not pass as equal.
            const QVariant v = r.value(i);
            cols << (v.typeId() == qMetaTypeId<Currency>() ? v.value<Currency>().toPlainString()
                     : v.isNull()                          ? QStringLiteral("<null>")
                                                           : v.toString().trimmed());
        }
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// The views are checked in three ways: against a written list of items, value by value against
// OPLISTE limited to the same side, and for the postcode that belongs to each address.
TEST_P(OPListen, TheCustomerAndSupplierListsHoldTheNumberedOpenItemsOfTheirSide)
{
    // Besides the documents of the fixture: cancelled, settled, unnumbered,
    // not invoiced and a supplier's number that a customer's document has too.
    struct Doc { const char* kz; const char* art; QVariant nr; int adr; double op; bool bezahlt; bool storno; };
    // The open amount decides, not the cancellation: 31 and 42 are cancelled but still open and
    // are listed, while 32 stands at 0 and is not. Credits count as open, down to -0.01. 40 is
    // paid, types N and L are left out, and rows without a number are dropped by the two views.
    // Supplier document 1 shares its number with a customer document and must stay on its own
    // side.
    for (const Doc& d : {Doc{"V", "R", 31, 10001, 12, false, true},   // cancelled, still open
                         Doc{"V", "R", 32, 10001, 0, false, true},    // cancelled and cleared
                         Doc{"V", "K", 35, 10002, 6.5, false, false},
                         Doc{"V", "N", 36, 10002, 6.5, false, false},
                         Doc{"V", "R", QVariant(), 10002, 4, false, false},
                         Doc{"V", "R", 20, 10005, 3, false, false},
                         Doc{"V", "R", 20, 10006, -0.01, false, false},
                         Doc{"E", "R", 1, 70002, 15, false, false},
                         Doc{"E", "R", 40, 70001, 15, true, false},
                         Doc{"E", "G", 41, 70001, -2.5, false, false},
                         Doc{"E", "K", 42, 70003, 1, false, true},
                         Doc{"E", "L", 43, 70001, 15, false, false},
                         Doc{"E", "R", QVariant(), 70001, 15, false, false}})
        kh::test::insertRow(db(), QStringLiteral("BELEG"),
                            {{"BE_KENNZEICHEN", d.kz}, {"BE_BELEGART", d.art}, {"BE_NUMMER", d.nr},
                             {"BE_ADRESSNR", d.adr}, {"BE_NAME1", "Name"}, {"BE_PLZ", QString::number(d.adr)},
                             {"BE_ORT", "Emden"}, {"BE_DATUM", QDate(2025, 1, 20)}, {"BE_FALLDAT", QDate(2025, 3, 3)},
                             {"BE_ZAHLART", 2}, {"BE_BRUTTO", d.op + 2}, {"BE_ZAHLBETRAG", 2.0}, {"BE_OP", d.op},
                             {"BE_ZAHLUNG", d.bezahlt}, {"BE_STORNO", d.storno}});
    // The fixture gave its documents one common postcode. Replaced by the address number, as in
    // the rows added above, a postcode shows which address it came from.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_PLZ = CAST(BE_ADRESSNR AS VARCHAR(10)) WHERE BE_PLZ = '26789'"));

    const QString columns = QStringLiteral("BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_DATUM, BE_ADRESSNR, BE_NAME1, "
                                           "BE_ORT, BE_FALLDAT, BE_BRUTTO, BE_ZAHLBETRAG, BE_ZAHLART, BE_OP");
    // Type and number are the same for the two documents numbered 20. The address as third key
    // makes the order definite, which the row-by-row comparison needs.
    const QString order = QStringLiteral(" ORDER BY BE_BELEGART, BE_NUMMER, BE_ADRESSNR");
    struct Side { const char* view; const char* kz; QStringList items; };
    // R 5 is listed although it is due in April: the views hold open items whatever their date,
    // and the date limit comes from OPListeSetzen.
    for (const Side& side : {Side{"OPLISTEKD", "V", {"G 3", "K 35", "R 1", "R 2", "R 4", "R 5", "R 20", "R 20", "R 31"}},
                             Side{"OPLISTELI", "E", {"G 41", "K 42", "R 1", "R 9"}}}) {
        SCOPED_TRACE(side.view);
        const QString view = QString::fromLatin1(side.view);
        QStringList items;
        for (const QString& row : rowTexts(db(), QStringLiteral("SELECT BE_BELEGART, BE_NUMMER FROM ") + view + order))
            items << QString(row).replace(QLatin1Char('|'), QLatin1Char(' '));
        EXPECT_EQ(items, side.items);
        // Row by row the values of OPLISTE, and each item's own postcode.
        EXPECT_EQ(rowTexts(db(), QStringLiteral("SELECT %1 FROM %2").arg(columns, view) + order),
                  rowTexts(db(), QStringLiteral("SELECT %1 FROM OPLISTE WHERE BE_KENNZEICHEN = '%2' AND BE_NUMMER IS "
                                                "NOT NULL").arg(columns, QLatin1String(side.kz)) + order));
        const QStringList plz = rowTexts(db(), QStringLiteral("SELECT BE_PLZ, BE_ADRESSNR FROM ") + view + order);
        // An empty result would let the loop below pass without checking anything.
        ASSERT_FALSE(plz.isEmpty());
        for (const QString& row : plz)
            EXPECT_EQ(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1, 1));
    }
}

// The two errors are reported differently. An unreadable date makes OPListeSetzen return false and
// leaves the query alone, while an address that is not a number raises an exception.
TEST_P(OPListen, ABadDateRunsNothingAndABadAddressIsRefused)
{
    kh::db::Query q(db());
    OPListenAuswahl a;
    a.faelligkeit = QStringLiteral("10.03.2025");
    ASSERT_TRUE(OPListeSetzen(q, a));
    q.Open();
    // "31.02.2025" has the right form but names no existing day, so checking the pattern alone
    // would not be enough.
    for (const char* text : {"31.02.2025", "", "morgen"}) {
        SCOPED_TRACE(text);
        a.faelligkeit = QString::fromLatin1(text);
        EXPECT_FALSE(OPListeSetzen(q, a));
        EXPECT_TRUE(q.Active());   // the last list stays as it was
    }
    // The date is made valid again first. With the bad one still in place the call could return
    // false before it gets to the address.
    a.faelligkeit = QStringLiteral("10.03.2025");
    a.bisAdresse = QStringLiteral("12a");
    EXPECT_ANY_THROW(OPListeSetzen(q, a));
}

TEST_P(OPListen, OnlyKindsWithAWholeNumberAreOffered)
{
    kh::db::MemTable za;
    za.addField(QStringLiteral("KH_IND1"), kh::db::FieldType::String, 10);
    za.addField(QStringLiteral("KH_A1"), kh::db::FieldType::String, 40);
    za.Open();
    // " 3" counts as 3 despite the blank, and X is dropped because it is no number. The result
    // keeps the order of the table, so Bar with 3 stands before Überweisung with 1.
    for (const auto& [ind, name] : {std::pair{" 3", "Bar"}, std::pair{"X", "Scheck"}, std::pair{"1", "Überweisung"}}) {
        za.Append();
        za.FieldByName(QStringLiteral("KH_IND1")).setAsString(QString::fromLatin1(ind));
        za.FieldByName(QStringLiteral("KH_A1")).setAsString(QString::fromUtf8(name));
        za.Post();
    }
    EXPECT_EQ(opZahlarten(za), (QList<QPair<QString, int>>{{"Bar", 3}, {"Überweisung", 1}}));
}

KH_INSTANTIATE_DB_TEST(OPListen);

} // namespace
