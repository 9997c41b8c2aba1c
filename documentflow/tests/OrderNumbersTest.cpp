// Order numbers with and without the delivery-note composite (sales option
// 38): which number an order gets, where the counter of the order range
// stands afterwards, and that two processes never share a number nor lower
// the counter.
#include "documentflow/tests/OrdersFixture.h"

#include "documentflow/OrderNumbers.h"

#include "core/app/NumberProcedures.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// The function works on two numbers alone, so this is a plain TEST without a database.
TEST(OrderNumberCandidate, LastFourDigitsOfTheDeliveryNoteReplaceThoseOfTheOrder)
{
    // 1000123 loses its last four digits and takes 5678 from 245678, which gives 1005678. Zeros
    // count as digits: 240012 contributes 0012 and gives 1000012. If either number has fewer than
    // four digits, as 999 or 123, the result is 0, meaning that there is no candidate.
    struct Case { qint64 l, f, expected; } cases[] = {
        {245678, 1000123, 1005678}, {999, 1000123, 0},   {245678, 123, 0},
        {245678, 1234, 5678},       {1234, 56789, 51234}, {240012, 1000123, 1000012},
    };
    for (const Case& c : cases)
        EXPECT_EQ(auftragsNummerKandidat(c.l, c.f), c.expected) << c.l << " " << c.f;
}

class OrderNumbers : public test::OrdersDbTest
{
protected:
    void SetUp() override
    {
        OrdersDbTest::SetUp();
        // A return from the base SetUp does not end this one, so a skipped or failed setup has to
        // be noticed here.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Set after the base SetUp, which would otherwise overwrite it with option 9. It replaces
        // that option, so these orders run without automatic deposit lines.
        vkOptionen = options({38});
    }
};

TEST_P(OrderNumbers, CompositeNumberIsTakenOnlyAboveTheCounterAndInsideTheRange)
{
    // The composite is 1005678 except in the four-digit case, where 1234 becomes 5678. It is
    // refused when a header or order row already has it, when it lies above the upper limit
    // 1004999, or when the drawn 1006000 is already higher. A refusal keeps the number drawn.
    struct Case
    {
        const char* name;
        qint64 l;               // delivery-note number drawn
        qint64 fVon, fBis, f;   // order range and the order number drawn
        int taken;              // 0 none, 1 order header, 2 order row of a sales document
        qint64 expected, counterAfter;
    } cases[] = {
        {"composite", 245678, 1000000, 1999999, 1000123, 0, 1005678, 1005678},
        {"header exists", 245678, 1000000, 1999999, 1000123, 1, 1000123, 1000123},
        {"order row exists", 245678, 1000000, 1999999, 1000123, 2, 1000123, 1000123},
        {"outside the range", 245678, 1000000, 1004999, 1000123, 0, 1000123, 1000123},
        {"short delivery note", 999, 1000000, 1999999, 1000123, 0, 1000123, 1000123},
        {"four-digit order", 245678, 1000, 9999, 1234, 0, 5678, 5678},
        {"below the counter", 245678, 1000000, 1999999, 1006000, 0, 1006000, 1006000},
    };
    auto m = makeModule();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same numbers, so the orders of the previous case must go first or they
        // would count as taken.
        db().exec(QStringLiteral("DELETE FROM AUFTRAG"));
        db().exec(QStringLiteral("DELETE FROM BELEG"));
        // LFD holds the last number given out. Setting it to one less makes the next draw return
        // exactly the number named in the case.
        setRange(QStringLiteral("V"), QStringLiteral("L"), 1, 999999, c.l - 1);
        setRange(QStringLiteral("V"), QStringLiteral("F"), c.fVon, c.fBis, c.f - 1);
        if (c.taken == 1)
            db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR) "
                                     "VALUES ('V', 'F', 1005678, 10001)"));
        // The order row is planted without a matching order header, so a look at BELEG alone would
        // miss that the number is in use.
        if (c.taken == 2)
            db().exec(QStringLiteral("INSERT INTO AUFTRAG (AU_NR, AU_LIEFER) VALUES (1005678, 0)"));
        // The rows were changed by SQL, so the module, which is shared by all cases, has to reread
        // its headers.
        m->Tb_Beleg.Refresh();
        const qint64 nr = newOrder(*m);
        EXPECT_EQ(nr, c.expected);
        // An accepted composite lifts the counter from 1000123 to 1005678, so later draws start
        // above it. After a refusal the counter stays at the number drawn.
        EXPECT_EQ(counter(QStringLiteral("V"), QStringLiteral("F")), c.counterAfter);
        EXPECT_EQ(m->Tb_Auftrag.FieldByName(QStringLiteral("AU_NR")).asInteger(), c.expected);
        // The delivery-note number is kept in the order row even when the composite was refused.
        EXPECT_EQ(m->Tb_Auftrag.FieldByName(QStringLiteral("AU_KDBELEG")).asInteger(), c.l);
    }
}

TEST_P(OrderNumbers, DrawingAnOrderNumberSkipsNumbersOfOrderRows)
{
    vkOptionen = options({});
    // The counter stands at 150000. 150001 is used by an order row and 150002 by a header, so the
    // draw has to pass both and return 150003.
    setRange(QStringLiteral("V"), QStringLiteral("F"), 150000, 199999, 150000);
    db().exec(QStringLiteral("INSERT INTO AUFTRAG (AU_NR, AU_LIEFER) VALUES (150001, 0)"));
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER) VALUES ('V', 'F', 150002)"));
    auto m = makeModule();
    EXPECT_EQ(newOrder(*m), 150003);
    // Without option 38 no delivery-note number is drawn, and the field stays 0.
    EXPECT_EQ(m->Tb_Auftrag.FieldByName(QStringLiteral("AU_KDBELEG")).asInteger(), 0);
}

TEST_P(OrderNumbers, AFailedDrawLeavesNoHeader)
{
    // The counter already stands at the upper limit, so the range has no number left to give.
    setRange(QStringLiteral("V"), QStringLiteral("L"), 200000, 200001, 200001);
    auto m = makeModule();
    EXPECT_ANY_THROW(m->NeuerAuftrag());
    // The new header must not stay behind in edit, where a later post could store it without a
    // number.
    EXPECT_FALSE(m->Tb_Beleg.isEditing());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 0);
    EXPECT_TRUE(prompts.texts.contains(
        QStringLiteral("Lieferscheinummer konnte nicht generiert werden - Nummerkreis bitte prüfen")));
}

TEST_P(OrderNumbers, OrderNumberIsUniqueInTheOrderTable)
{
    db().exec(QStringLiteral("INSERT INTO AUFTRAG (AU_NR, AU_LIEFER) VALUES (5, 1)"));
    // The inserts go straight to the database with different suppliers, so the table itself has to
    // refuse the number and no module check is involved.
    EXPECT_ANY_THROW(db().exec(QStringLiteral("INSERT INTO AUFTRAG (AU_NR, AU_LIEFER) VALUES (5, 2)")));
}

// Shared by parent and child: each child creates this many orders and the parent expects twice as
// many, 400.
constexpr int OrdersEach = 200;

TEST_P(OrderNumbers, TwoProcessesCreatingOrdersGetDistinctNumbersAndTheCounterNeverFalls)
{
    // Option 38 draws from both ranges for each order, so both need room for 400 draws.
    setRange(QStringLiteral("V"), QStringLiteral("L"), 200000, 299999, 245000);
    setRange(QStringLiteral("V"), QStringLiteral("F"), 1000000, 1999999, 1000000);
    // The name must match the child test further down exactly, as it selects what the new
    // processes run.
    const std::vector<test::ChildResult> children = test::runChildTests(
        "OrderNumbersChild.DISABLED_CreateOrders", 2, test::childDbSettings(dbParams()), 600000);
    for (const test::ChildResult& child : children)
        ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 2 * OrdersEach);
    // Equal counts with and without DISTINCT prove that no number was given out twice.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(DISTINCT BE_NUMMER) FROM BELEG")), 2 * OrdersEach);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(DISTINCT AU_NR) FROM AUFTRAG")), 2 * OrdersEach);
    EXPECT_GE(counter(QStringLiteral("V"), QStringLiteral("F")), number(QStringLiteral("SELECT MAX(BE_NUMMER) FROM BELEG")));
    // Each child checked after every order that the counter had not fallen.
    for (const test::ChildResult& child : children)
        EXPECT_FALSE(child.output.contains("counter fell")) << child.output.toStdString();
}

// The DISABLED_ prefix keeps googletest from running this in a normal pass; it is the program of
// the two child processes.
TEST(OrderNumbersChild, DISABLED_CreateOrders)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    // The registry lives in the memory of one process, so the child cannot use what the parent's
    // fixture registered.
    auto& reg = kh::db::ProcedureRegistry::global();
    registerNumberProcedures(reg);
    registerOrderProcedures(reg);
    kh::db::Connection db;
    db.open(test::childDbParams());
    OrderModuleServices s;
    s.context = [] {
        DocumentRulesContext c;
        c.hauswaehrungFaktor = 1;
        c.benutzer = QStringLiteral("MEIER");
        c.vkOptionen = QString(80, u'0');
        // Options are counted from 1 and the string from 0, so option 38 is at index 37.
        c.vkOptionen[37] = u'1';
        return c;
    };
    TDMAUFTRAG m(db, s);
    m.OpenTables();
    qint64 last = 0;
    for (int i = 0; i < OrdersEach; ++i) {
        m.NeuerAuftrag();
        m.Tb_Beleg.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(10001);
        m.Tb_Auftrag.FieldByName(QStringLiteral("AU_LIEFER")).setValue(70001);
        m.AuftragSpeichern();
        // The other process may raise the counter between saving and reading, which is fine; only
        // a value below the one read last is a fall.
        const qint64 lfd =
            db.selectValue(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'V' AND ART = 'F'")).toLongLong();
        if (lfd < last)
            std::printf("counter fell %lld -> %lld\n", static_cast<long long>(last), static_cast<long long>(lfd));
        last = lfd;
    }
    std::fflush(stdout);
}

// This covers the TEST_P cases only; the plain TESTs for the candidate and the child need no
// instantiation.
KH_INSTANTIATE_DB_TEST(OrderNumbers);

} // namespace
