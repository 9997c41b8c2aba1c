// Four processes enter a delivery note each and post lines of one article at
// the same time through the sales module: every line arrives in the stock.
#include "documents/tests/SalesModuleFixture.h"

#include "documents/BookingProcedures.h"
#include "documents/PositionProcedures.h"

#include "core/app/ProtocolProcedures.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Both constants are shared by the parent test and the child, so the expected sums follow any
// change made here.
constexpr int Processes = 4;
constexpr int LinesEach = 50;   // 200 lines in all

// Cycles through 2 to 7 and then 1, so neighbouring lines differ in quantity. Seven full rounds of
// 28 plus a last line of 2 make 198 colli per process, 792 for all four; being whole numbers, the
// sums compare exactly.
double colliOf(int i)
{
    return i % 7 + 1;
}

class SalesModuleConcurrency : public test::SalesModuleDbTest {};

TEST_P(SalesModuleConcurrency, FourProcessesPostingLinesOfOneArticleAllArriveInTheStock)
{
    // The children run the disabled test below by its name, so renaming that test means changing
    // this string too.
    const std::vector<test::ChildResult> children = test::runChildTests(
        "SalesModuleChild.DISABLED_PostLines", Processes, test::childDbSettings(dbParams()), 300000);
    for (const test::ChildResult& child : children)
        ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();

    double perProcess = 0;
    for (int i = 1; i <= LinesEach; ++i)
        perProcess += colliOf(i);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), Processes * LinesEach);
    // All children post the same article, and that must not leave a second stock row for A1
    // behind.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'A1'")), 1);
    EXPECT_EQ(stock(), -Processes * perProcess);
    // Compares the stock with what the lines say was booked, independently of the quantities
    // computed above.
    EXPECT_EQ(stock(), -number(QStringLiteral("SELECT SUM(BP_LMENGE) FROM BELEGPOS")));
    // Each header carries the totals of its own lines (2.50 per colli).
    kh::db::Rows r = db().select(QStringLiteral("SELECT BE_NETTO FROM BELEG"));
    int headers = 0;
    while (r.next()) {
        ++headers;
        EXPECT_NEAR(test::toNumber(r.value(0)), 2.5 * perProcess, 1e-6);
    }
    EXPECT_EQ(headers, Processes);
}

// The prefix keeps the test out of a normal run, and the skip covers a run that includes disabled
// tests without a parent process.
TEST(SalesModuleChild, DISABLED_PostLines)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    // The child does not pass through the fixture's SetUp, so it registers procedures, opens its
    // connection and builds its services itself.
    registerBookingProcedures(kh::db::ProcedureRegistry::global());
    kh::db::Connection db;
    db.open(test::childDbParams());
    const qint64 index = test::childSetting(QStringLiteral("INDEX")).toLongLong();
    SalesModuleServices s;
    s.context = [] {
        DocumentRulesContext c;
        c.hauswaehrungFaktor = 1;
        c.benutzer = QStringLiteral("MEIER");
        c.vkOptionen = QString(80, u'0');
        c.vkOptionen[2] = u'1';
        c.ekOptionen = QString(80, u'0');
        c.richtung = u'V';
        c.belegArt = u'L';
        return c;
    };
    // The index offsets the number, so children with different indexes never draw the same
    // document number.
    s.neueBelegNummer = [index](const QString&, const QString&, qint64& n) {
        n = 1000 + index;
        return true;
    };
    s.lagerVorgabe = [] { return true; };
    TDMBelegVK m(db, s);
    m.OpenTables();
    m.TB_BelegVK.Append();
    m.TB_BelegVK.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(10001);
    m.TB_BelegVK.Post();
    kh::db::DataSet& bp = m.Tb_BelegPosVK;
    for (int i = 1; i <= LinesEach; ++i) {
        bp.Last();
        bp.Append();
        bp.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setValue(QStringLiteral("A1"));
        bp.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setValue(colliOf(i));
        bp.FieldByName(QStringLiteral("BP_MENGE")).setValue(colliOf(i));
        bp.FieldByName(QStringLiteral("BP_ST_KG")).setValue(1.0);
        bp.FieldByName(QStringLiteral("BP_EINZELPREIS")).setValue(2.5);
        bp.FieldByName(QStringLiteral("BP_SS")).setValue(1);
        bp.FieldByName(QStringLiteral("BP_STSATZ")).setValue(7.0);
        // The totals the parent checks come from this call; the child never writes BE_NETTO
        // itself.
        m.PostLine();
    }
}

KH_INSTANTIATE_DB_TEST(SalesModuleConcurrency);

} // namespace
