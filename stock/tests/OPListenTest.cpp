// The open-item lists by due date over the views OPLISTEKD and OPLISTELI:
// receivables or payables due up to a date, payment kinds, address range and
// order, every value bound.
#include "stock/OPListen.h"

#include "core/db/MemTable.h"
#include "core/db/Query.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace kh;

namespace {

class OPListen : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("BELEG")});
        kh::test::createViews(db(), {QStringLiteral("OPLISTE"), QStringLiteral("OPLISTEKD"), QStringLiteral("OPLISTELI")});
        // Direction, type, number, address, name, due date, payment kind, open amount, paid.
        struct Doc { const char* kz; const char* art; int nr; int adr; const char* name; QDate fall; int za; double op; bool bezahlt; };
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
    kh::db::Query q(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OPListenAuswahl a;
        a.faelligkeit = QStringLiteral("10.03.2025");
        a.vonAdresse = QStringLiteral(" ");
        c.set(a);
        ASSERT_TRUE(OPListeSetzen(q, a));
        q.Open();
        EXPECT_EQ(numbers(q), c.belege);
        EXPECT_FALSE(q.SQL().contains(QStringLiteral("2025")));
    }
    // The columns the list shows, the money rounded as stored.
    OPListenAuswahl a;
    a.faelligkeit = QStringLiteral("01.03.2025");
    a.zahlarten = {1};
    ASSERT_TRUE(OPListeSetzen(q, a));
    q.Open();
    ASSERT_EQ(numbers(q), QList<qint64>{1});
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("BE_PLZ")).asString().trimmed(), QStringLiteral("26789"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("BE_BRUTTO")).asCurrency(), Currency::fromDouble(11.10));
    EXPECT_EQ(q.FieldByName(QStringLiteral("BE_FALLDAT")).asDate(), QDate(2025, 3, 1));
}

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

TEST_P(OPListen, ABadDateRunsNothingAndABadAddressIsRefused)
{
    kh::db::Query q(db());
    OPListenAuswahl a;
    a.faelligkeit = QStringLiteral("10.03.2025");
    ASSERT_TRUE(OPListeSetzen(q, a));
    q.Open();
    for (const char* text : {"31.02.2025", "", "morgen"}) {
        SCOPED_TRACE(text);
        a.faelligkeit = QString::fromLatin1(text);
        EXPECT_FALSE(OPListeSetzen(q, a));
        EXPECT_TRUE(q.Active());   // the last list stays as it was
    }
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
