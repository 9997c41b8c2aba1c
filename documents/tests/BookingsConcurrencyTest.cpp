// Eight processes post, edit and delete lines on one article, lot, deposit
// type and customer at the same time: every delta arrives, and the article
// and the account rows are created once. A stock article created by another
// booking just after a line's update missed it still takes the line.
#include "documents/tests/BookingsFixture.h"

#include "documents/BookingProcedures.h"

#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kh;
using kh::test::BookingsDbTest;

namespace {

constexpr int Processes = 8;
constexpr int Lines = 20;

// One process's work; returns what it booked: article quantity, colli, value, deposit quantity.
struct Totals
{
    double menge = 0, kolli = 0, wert = 0, pfand = 0;
};

Totals work(kh::db::Connection* conn)
{
    Totals t;
    for (int i = 1; i <= Lines; ++i) {
        BookingLine line = BookingsDbTest::articleLine(QStringLiteral("V"), QStringLiteral("L"), QStringLiteral("C1"));
        line.kartAnzahl = line.menge = line.lmenge = i;
        line.lwert = Currency::fromInt(2 * i);
        const BookingLine crates = BookingsDbTest::depositLine(QStringLiteral("V"), QStringLiteral("L"), i);
        qint64 lfd = 0, crateLfd = 0;
        if (conn) {
            lfd = test::postLine(*conn, LineMode::Insert, &line, nullptr, 0, BookingsDbTest::allSwitches());
            crateLfd = test::postLine(*conn, LineMode::Insert, &crates, nullptr, 0, BookingsDbTest::allSwitches());
        }
        t.menge += i;
        t.kolli += i;
        t.wert += 2 * i;
        t.pfand += i;
        if (i % 4 == 0) {   // one colli more
            BookingLine more = line;
            more.kartAnzahl = more.menge = more.lmenge = i + 1;
            more.lwert = Currency::fromInt(2 * i + 2);
            if (conn)
                test::postLine(*conn, LineMode::Edit, &more, &line, lfd, BookingsDbTest::allSwitches());
            t.menge += 1;
            t.kolli += 1;
            t.wert += 2;
        }
        if (i % 5 == 0) {   // the crates go again
            if (conn)
                test::postLine(*conn, LineMode::Delete, nullptr, &crates, crateLfd, BookingsDbTest::allSwitches());
            t.pfand -= i;
        }
    }
    return t;
}

class BookingsConcurrency : public BookingsDbTest {};

TEST_P(BookingsConcurrency, EightProcessesAddUpOnOneArticleLotDepositAndCustomer)
{
    const std::vector<test::ChildResult> children = test::runChildTests(
        "BookingsChild.DISABLED_PostLines", Processes, test::childDbSettings(dbParams()), 300000);
    for (const test::ChildResult& child : children)
        ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();

    const Totals one = work(nullptr);
    const double n = Processes;
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'C1'")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ADRARTIKEL WHERE AA_HARTNR = 'C1'")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ADRARTIKEL WHERE AA_HARTNR = '3'")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL")), -n * one.menge);
    EXPECT_EQ(number(QStringLiteral("SELECT AR_KOLLIVK FROM ARTIKEL")), n * one.kolli);
    EXPECT_NEAR(number(QStringLiteral("SELECT AR_VKWERT FROM ARTIKEL")), n * one.wert, 1e-6);
    EXPECT_EQ(number(QStringLiteral("SELECT PA_VKMENGE FROM PARTIE WHERE PA_NUMMER = 500")), n * one.menge);
    EXPECT_EQ(number(QStringLiteral("SELECT PA_BESTAND FROM PARTIE WHERE PA_NUMMER = 500")), -n * one.menge);
    EXPECT_EQ(number(QStringLiteral("SELECT PF_VKMENGE FROM PFANDART WHERE PF_NUMMER = 3")), n * one.pfand);
    EXPECT_EQ(number(QStringLiteral("SELECT AA_VKMENGE FROM ADRARTIKEL WHERE AA_HARTNR = 'C1'")), n * one.menge);
    EXPECT_EQ(number(QStringLiteral("SELECT AA_BESTAND FROM ADRARTIKEL WHERE AA_HARTNR = '3'")), n * one.pfand);
}

TEST(BookingsChild, DISABLED_PostLines)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    registerBookingProcedures(kh::db::ProcedureRegistry::global());
    kh::db::Connection db;
    db.open(test::childDbParams());
    work(&db);
}

KH_INSTANTIATE_DB_TEST(BookingsConcurrency);

class ArticleRowRace : public BookingsDbTest
{
protected:
    void TearDown() override
    {
        articleUpdateMissedHook() = nullptr;
        BookingsDbTest::TearDown();
    }
};

// A purchase delivery of menge on the article, dated datum.
QVariantMap delivery(const QString& artikel, double menge, const QDate& datum)
{
    return {{"ITYP", "E"},   {"IART", "L"},          {"IARTIKEL", artikel}, {"IKOLLI", menge},
            {"IMENGE", menge}, {"IMASSE", 0.0},      {"IPREIS", 2.0},       {"IEKPREIS", 2.0},
            {"IKOLLIPREIS", 2.0}, {"IWERT", 2 * menge}, {"IDATUM", datum}};
}

TEST_P(ArticleRowRace, ARowCreatedAfterTheUpdateMissedTakesTheLineUnlessItsCountHoldsIt)
{
    const QDate day(2024, 3, 15);
    struct Case
    {
        const char* name;
        const char* artikel;
        // What the other booking does once the line's update found no row.
        std::function<void(kh::db::Connection& other, const QString& artikel)> create;
        double bestand;   // the article's stock afterwards
    };
    const Case cases[] = {
        {"another delivery creates the article", "R1",
         [day](kh::db::Connection& other, const QString& artikel) {
             kh::db::runProcedure(other, QStringLiteral("SET_ARTIKELBESTAND"), delivery(artikel, 5, day));
         },
         5 + 10},
        {"the new row is counted on the line's day", "R2",
         [day](kh::db::Connection& other, const QString& artikel) {
             other.exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BESTAND, AR_EKMENGE, AR_INVDATUM) "
                                       "VALUES (?, 5, 5, ?)"),
                        {artikel, day});
         },
         5},
    };
    // On PostgreSQL the other booking commits from a connection of its own;
    // on SQLite the line's write transaction keeps every other writer out,
    // so the row can only appear through the booking's own connection.
    const std::unique_ptr<kh::db::Connection> second = isPostgres() ? openSecondConnection() : nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString artikel = QString::fromLatin1(c.artikel);
        bool raced = false;
        articleUpdateMissedHook() = [&](kh::db::Connection& conn, const QString& missed) {
            if (raced || missed != artikel)
                return;
            raced = true;
            c.create(second ? *second : conn, missed);
        };
        const QVariantMap out =
            kh::db::runProcedure(db(), QStringLiteral("SET_ARTIKELBESTAND"), delivery(artikel, 10, day)).outputs();
        articleUpdateMissedHook() = nullptr;
        ASSERT_TRUE(raced);
        EXPECT_FALSE(out.value(QStringLiteral("ANGELEGT")).toBool());
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?"), {artikel}), 1);
        EXPECT_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?"), {artikel}),
                  c.bestand);
        EXPECT_EQ(number(QStringLiteral("SELECT AR_EKMENGE FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?"), {artikel}),
                  c.bestand);
    }
}

KH_INSTANTIATE_DB_TEST(ArticleRowRace);

} // namespace
