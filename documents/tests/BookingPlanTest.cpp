// The delta rule on plain values: which bookings a line operation calls and
// with which quantities.
#include "documents/Bookings.h"
#include "documents/tests/BookingsFixture.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::test::BookingsDbTest;

namespace {

// "ART A1 12" (article stock, article, quantity), "AA 10001 A1 2 K12" (account,
// address, article, quantity, colli), "LOT 500 2 P2.5 S1" (lot, quantity, price,
// pieces per colli), "PF 3 10" (deposit type, quantity).
QStringList summary(const std::vector<BookingCall>& calls)
{
    // The calls keep their order in the list, so a comparison checks the sequence of bookings as
    // well as their content.
    QStringList out;
    for (const BookingCall& c : calls) {
        const auto p = [&](const char* n) { return c.params.value(QLatin1String(n)); };
        // Whole numbers print without decimals and fractions as they are, which is why the
        // expected texts read "10", "P2.5" and "S0". The default format keeps six significant
        // digits, enough for the small quantities used here.
        const auto num = [](const QVariant& v) { return QString::number(test::toNumber(v)); };
        // A procedure without a branch here leaves no entry, so a new kind of booking stays
        // invisible to the comparison until it gets one.
        if (c.procedure == u"SET_ARTIKELBESTAND")
            out << QStringLiteral("ART %1 %2").arg(p("IARTIKEL").toString(), num(p("IMENGE")));
        else if (c.procedure == u"SET_ADRARTBESTAND")
            out << QStringLiteral("AA %1 %2 %3 K%4")
                       .arg(p("ADRESSE").toString(), p("ARTIKEL").toString(), num(p("MENGE")), num(p("KOLLI")));
        else if (c.procedure == u"SET_PARTIEBESTAND")
            out << QStringLiteral("LOT %1 %2 P%3 S%4")
                       .arg(p("IPARTIE").toString(), num(p("IMENGE")), num(p("IPREIS")), num(p("ISTKG")));
        else if (c.procedure == u"SET_PFANDBESTAND")
            out << QStringLiteral("PF %1 %2").arg(p("PFAND").toString(), num(p("MENGE")));
    }
    return out;
}

// The base line the cases vary: as their expected texts show, article A1, quantity and colli 10,
// address 10001, lot 500 and price 2.5.
BookingLine sales() { return BookingsDbTest::articleLine(QStringLiteral("V"), QStringLiteral("L")); }
BookingLine purchase()
{
    BookingLine l = BookingsDbTest::articleLine(QStringLiteral("E"), QStringLiteral("L"));
    // A value other than 0 makes the pieces per colli visible in the lot booking: S1.5 here
    // against S0 for the sales line.
    l.stKg = 1.5;
    return l;
}
// The line is taken by value, so each case changes a copy of its own and the shared base lines
// stay as they are.
BookingLine with(BookingLine l, const std::function<void(BookingLine&)>& change)
{
    change(l);
    return l;
}

TEST(BookingPlan, SkipRulesConditionsAndKeys)
{
    const BookingSwitches all = BookingsDbTest::allSwitches();
    // Raises colli and both quantities from 10 to 12. Article and lot then show the difference, 12
    // - 10 = 2, while the account shows quantity 2 beside the full colli, K12.
    const auto more = [](BookingLine& l) { l.kartAnzahl = l.menge = l.lmenge = 12; };
    // Deposit type 3 with 10 crates; on the account the deposit type stands in the article's
    // place, as in "AA 10001 3 10 K10".
    const BookingLine crates = BookingsDbTest::depositLine(QStringLiteral("V"), QStringLiteral("L"));
    struct Case
    {
        const char* name;
        LineMode mode;
        // An empty optional stands for a line that does not exist on that side, such as the state
        // before an insert or after a delete.
        std::optional<BookingLine> now, before;
        BookingSwitches switches;
        QStringList calls;
    };
    // A changed key is booked as a removal under the old key followed by a full booking under the
    // new one: address 10002 for 10001 gives -10 and then +10, and the lot and article rows stay
    // out of it. A line that was outside stock before counts as 0 there, so making it effective
    // books 10 - 0 = 10 on article and lot, while its account, kept all along, has no difference
    // to book.
    const std::vector<Case> cases = {
        {"sales insert books everything", LineMode::Insert, sales(), {}, all,
         {"ART A1 10", "AA 10001 A1 10 K10", "LOT 500 10 P2.5 S0"}},
        {"edit of the text only books nothing", LineMode::Edit, sales(), sales(), all, {}},
        {"edit passes differences, the account the colli as they are", LineMode::Edit, with(sales(), more), sales(), all,
         {"ART A1 2", "AA 10001 A1 2 K12", "LOT 500 2 P2.5 S0"}},
        {"a sales delete takes back at price 0", LineMode::Delete, {}, sales(), all,
         {"ART A1 -10", "AA 10001 A1 -10 K10", "LOT 500 -10 P0 S0"}},
        {"a purchase line passes its pieces per colli to the lot", LineMode::Insert, purchase(), {}, all,
         {"ART A1 10", "AA 10001 A1 10 K10", "LOT 500 10 P2.5 S1.5"}},
        {"a purchase delete passes price and pieces 0", LineMode::Delete, {}, purchase(), all,
         {"ART A1 -10", "AA 10001 A1 -10 K10", "LOT 500 -10 P0 S0"}},
        {"a line made stock-effective books in full", LineMode::Edit, sales(),
         with(sales(), [](BookingLine& l) { l.lager = false; }), all, {"ART A1 10", "LOT 500 10 P2.5 S0"}},
        {"a sales line outside stock still keeps the account, and takes it back", LineMode::Delete, {},
         with(sales(), [](BookingLine& l) { l.lager = false; }), all, {"AA 10001 A1 -10 K10"}},
        {"a purchase line outside stock books nothing", LineMode::Insert,
         with(purchase(), [](BookingLine& l) { l.lager = false; }), {}, all, {}},
        {"another address moves the account only", LineMode::Edit,
         with(sales(), [](BookingLine& l) { l.adressnr = 10002; }), sales(), all,
         {"AA 10001 A1 -10 K10", "AA 10002 A1 10 K10"}},
        {"another lot moves the lot only", LineMode::Edit, with(sales(), [](BookingLine& l) { l.partie = 501; }),
         sales(), all, {"LOT 500 -10 P0 S0", "LOT 501 10 P2.5 S0"}},
        {"offers book nothing", LineMode::Insert, with(sales(), [](BookingLine& l) { l.belegart = "N"; }), {}, all, {}},
        {"sales orders book nothing", LineMode::Delete, {}, with(sales(), [](BookingLine& l) { l.belegart = "F"; }),
         all, {}},
        {"purchase orders book no lot", LineMode::Insert, with(purchase(), [](BookingLine& l) { l.belegart = "B"; }),
         {}, all, {"ART A1 10", "AA 10001 A1 10 K10"}},
        {"quantity 0 books no stock article", LineMode::Insert, with(sales(), [](BookingLine& l) { l.menge = 0; }), {},
         all, {"AA 10001 A1 10 K10", "LOT 500 10 P2.5 S0"}},
        {"text and ineffective lines book nothing", LineMode::Insert,
         with(sales(), [](BookingLine& l) { l.posart = "U"; }), with(sales(), [](BookingLine& l) { l.posart = "T"; }),
         all, {}},
        {"without lot management and options only the stock article", LineMode::Insert, sales(), {},
         BookingSwitches{true, false, false, false, true}, {"ART A1 10"}},
        {"a purchase insert for a supplier or article without lots books no lot", LineMode::Insert, purchase(), {},
         BookingSwitches{true, true, true, true, false}, {"ART A1 10", "AA 10001 A1 10 K10"}},
        {"deposit: a new value alone moves the account, not the stock", LineMode::Edit,
         with(crates, [](BookingLine& l) { l.lwert = Currency::fromInt(20); }), crates, all, {"AA 10001 3 0 K10"}},
        {"deposit: no colli, no deposit stock", LineMode::Insert,
         with(crates, [](BookingLine& l) { l.kartAnzahl = 0; }), {}, all, {"AA 10001 3 10 K0"}},
        {"deposit: insert", LineMode::Insert, crates, {}, all, {"PF 3 10", "AA 10001 3 10 K10"}},
    };
    for (const Case& c : cases) {
        // Puts the case's name into a failure message. EXPECT_EQ does not stop the test, so the
        // remaining cases still run after a mismatch.
        SCOPED_TRACE(c.name);
        // The planner takes plain pointers, so an empty optional is passed as null and a filled
        // one as the address of the line it holds, which lives as long as the table of cases.
        const auto calls = planLineBookings(c.mode, c.now ? &*c.now : nullptr, c.before ? &*c.before : nullptr,
                                            c.switches);
        EXPECT_EQ(summary(calls), c.calls);
    }
}

} // namespace
