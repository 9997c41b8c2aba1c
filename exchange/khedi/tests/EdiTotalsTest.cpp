// The VAT totals of a list: rows in the order their rates are first met,
// credit notes subtracted, rates matched at four decimals.
#include "EdiFixture.h"

#include "core/base/Money.h"

namespace kh::test {
namespace {

using namespace kh::khedi;

// Builds invoices and credit notes from pairs of rate and net, runs them through SummenMwSt and
// compares the three VAT rows and the grand totals. doc derives a document's own net and gross
// from its four slots, so that parts and sums agree. Each case goes through Reset, one Add per
// document and Close before it reads the results, because the cases of a run share one dm.
EdiBeleg doc(const char* art, std::array<double, 4> rates, std::array<double, 4> nets)
{
    EdiBeleg b;
    b.belegart = QString::fromLatin1(art);
    Currency net, gross;
    for (size_t i = 0; i < 4; ++i) {
        b.stsatz[i] = rates[i];
        b.nettoSlot[i] = Currency::fromDouble(nets[i]);
        net += b.nettoSlot[i];
        gross += b.nettoSlot[i] + vatOf(b.nettoSlot[i], rates[i]);
    }
    b.netto = net;
    b.brutto = gross;
    return b;
}

class EdiTotalsTest : public EdiTest {};

TEST_P(EdiTotalsTest, SlotsFollowTheOrderOfFirstAppearance)
{
    struct Case
    {
        const char* what;
        std::vector<EdiBeleg> docs;
        std::array<double, 3> rates;
        std::array<const char*, 3> nets, vats;
        const char* net;
        const char* gross;
    };
    // In the second case the unused slots of the first document carry rate 0, so 0 takes row two
    // and 19 lands in row three: 10 + 5 at 7 % gives 1.05, 20 at 19 % gives 3.8, and 35 + 4.85
    // makes 39.85.
    const Case cases[] = {
        {"7 and 19 in one document",
         {doc("R", {7, 19, 0, 0}, {100, 50, 0, 0})},
         {7, 19, 0}, {"100", "50", "0"}, {"7", "9.5", "0"}, "150", "166.5"},
        {"first document only 7",
         {doc("R", {7, 0, 0, 0}, {10, 0, 0, 0}), doc("R", {19, 7, 0, 0}, {20, 5, 0, 0})},
         {7, 0, 19}, {"15", "0", "20"}, {"1.05", "0", "3.8"}, "35", "39.85"},
        {"invoice and credit note of equal net",
         {doc("R", {7, 0, 0, 0}, {33.33, 0, 0, 0}), doc("G", {7, 0, 0, 0}, {33.33, 0, 0, 0})},
         {7, 0, 0}, {"0", "0", "0"}, {"0", "0", "0"}, "0", "0"},
        {"a rate off by binary noise shares the row",
         {doc("R", {7, 0, 0, 0}, {10, 0, 0, 0}), doc("R", {7.000000000001, 0, 0, 0}, {10, 0, 0, 0})},
         {7, 0, 0}, {"20", "0", "0"}, {"1.4", "0", "0"}, "20", "21.4"},
    };
    for (const Case& c : cases) {
        dm->SummenMwSt(TDMEDI::Summen::Reset);
        for (const EdiBeleg& b : c.docs)
            dm->SummenMwSt(TDMEDI::Summen::Add, &b);
        dm->SummenMwSt(TDMEDI::Summen::Close);
        for (size_t i = 0; i < 3; ++i) {
            // Compared exactly: the row keeps the rate it was opened with, so 7.000000000001 joins
            // it without changing the 7.
            EXPECT_EQ(dm->slot[i].satz, c.rates[i]) << c.what << " slot " << i + 1;
            EXPECT_EQ(dm->slot[i].netto, *Currency::parse(QString::fromLatin1(c.nets[i]))) << c.what << " slot " << i + 1;
            EXPECT_EQ(dm->slot[i].mwst, *Currency::parse(QString::fromLatin1(c.vats[i]))) << c.what << " slot " << i + 1;
            EXPECT_EQ(dm->slot[i].brutto, dm->slot[i].netto + dm->slot[i].mwst) << c.what;
        }
        EXPECT_EQ(dm->sumNetto, *Currency::parse(QString::fromLatin1(c.net))) << c.what;
        EXPECT_EQ(dm->sumBrutto, *Currency::parse(QString::fromLatin1(c.gross))) << c.what;
    }
}

KH_INSTANTIATE_DB_TEST(EdiTotalsTest);

} // namespace
} // namespace kh::test
