// Eight processes post, edit and delete lines on one article, lot, deposit
// type and customer at the same time: every delta arrives, and the article
// and the account rows are created once.
#include "documents/tests/BookingsFixture.h"

#include "documents/BookingProcedures.h"

#include "core/db/StoredProc.h"

#include <gtest/gtest.h>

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

} // namespace
