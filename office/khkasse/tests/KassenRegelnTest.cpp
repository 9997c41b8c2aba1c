// The cash book's arithmetic and start-up decisions, without a database.
#include "office/khkasse/rules/KassenRegeln.h"

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::kasse;

namespace {
// The parse result is dereferenced unchecked, so the text must be an amount that parses.
Currency eur(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }
}

TEST(KassenRegeln, TaxContainedInTheGrossAmount)
{
    struct Case { const char* brutto; double satz; const char* steuer; const char* netto; };
    const Case cases[] = {
        {"119.00", 19, "19.00", "100.00"},
        {"10.00", 19, "1.60", "8.40"},
        {"119.00", 0, "0.00", "119.00"},
        {"107.00", 7, "7.00", "100.00"},
        {"-119.00", 19, "-19.00", "-100.00"},   // a counter-booking mirrors the booking
        {"0.01", 19, "0.00", "0.01"},
    };
    // Each amount runs as both kinds: "E" must fill only ein and "A" only aus, with the other side
    // left at zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brutto);
        const Buchungsbetraege e = buchungsbetraege("E", eur(c.brutto), c.satz);
        EXPECT_EQ(e.steuer, eur(c.steuer));
        EXPECT_EQ(e.netto, eur(c.netto));
        EXPECT_EQ(e.ein, eur(c.brutto));
        EXPECT_EQ(e.aus, Currency());
        const Buchungsbetraege a = buchungsbetraege("A", eur(c.brutto), c.satz);
        EXPECT_EQ(a.aus, eur(c.brutto));
        EXPECT_EQ(a.ein, Currency());
    }
    // At a rate of -100 the divisor 100 + rate is zero, so the call has to throw.
    EXPECT_THROW(enthalteneSteuer(eur("10"), -100), std::domain_error);
}

TEST(KassenRegeln, CountsAreWholeNumbersUpTo99999)
{
    struct Case { const char* text; std::optional<int> expected; };
    // An empty or blank field counts as 0, while a sign, a decimal or a letter gives nullopt, so
    // callers can tell "nothing counted" from "not a count".
    const Case cases[] = {{"", 0},        {"  ", 0},          {"7", 7},           {" 12 ", 12},
                          {"99999", 99999}, {"100000", std::nullopt}, {"-3", std::nullopt}, {"abc", std::nullopt},
                          {"1,5", std::nullopt}, {"1.5", std::nullopt}, {"+4", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zaehlung(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(KassenRegeln, DrawerCountSumsExactly)
{
    // One of each euro coin and note from 0.01 to 500 makes 888.88, so a missing or wrong
    // denomination shows here.
    Zaehlungen jede{};
    jede.fill(1);
    EXPECT_EQ(kassenbestand(jede), eur("888.88"));

    Zaehlungen z{};
    // The index picks the denomination: 3 * 0.50 + 2 * 20 = 41.50.
    z[5] = 3;    // 0.50
    z[10] = 2;   // 20
    EXPECT_EQ(kassenbestand(z), eur("41.50"));

    Zaehlungen zehner{};
    zehner[3] = 3;   // three coins of 0.10 are 0.30 exactly
    EXPECT_EQ(kassenbestand(zehner), eur("0.30"));

    Zaehlungen voll{};
    // The largest count in every slot must not overflow or round: 888.88 * 99999 = 88,887,111.12.
    voll.fill(MaxZaehlung);
    EXPECT_EQ(kassenbestand(voll), eur("888.88") * MaxZaehlung);
}

TEST(KassenRegeln, StartDecisionFromTodayAndTheLastDay)
{
    const QDate heute(2026, 12, 19);
    const auto tag = [](QDate d, bool zu, const char* bestand, const char* ende) {
        return std::optional<LetzterTag>(LetzterTag{d, zu, eur(bestand), eur(ende)});
    };
    struct Case {
        const char* name;
        std::optional<LetzterTag> letzter;
        StartSchritt schritt;
        const char* vortag;
        OeffnenSchritt oeffnen;
    };
    // A last day still open hands on its running balance (250, not 0), a closed one its closing
    // balance (75.5, not 80). The age of the last day does not matter, only whether it lies
    // before, on or after today.
    const Case cases[] = {
        {"no day", std::nullopt, StartSchritt::NeuerTag, "0", OeffnenSchritt::NeuerTag},
        {"yesterday open", tag(heute.addDays(-1), false, "250", "0"), StartSchritt::VortagAbschliessen, "250",
         OeffnenSchritt::VortagAbschliessen},
        {"last week closed", tag(heute.addDays(-7), true, "80", "75.5"), StartSchritt::NeuerTag, "75.5",
         OeffnenSchritt::NeuerTag},
        {"today closed", tag(heute, true, "10", "10"), StartSchritt::SchonAbgeschlossen, "0",
         OeffnenSchritt::Wiedereroeffnen},
        {"today open", tag(heute, false, "10", "0"), StartSchritt::Weiter, "0", OeffnenSchritt::Wiedereroeffnen},
        {"tomorrow", tag(heute.addDays(1), true, "10", "10"), StartSchritt::PcDatumFalsch, "0",
         OeffnenSchritt::PcDatumFalsch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartEntscheidung s = startEntscheidung(heute, c.letzter);
        EXPECT_EQ(s.schritt, c.schritt);
        EXPECT_EQ(s.vortag, eur(c.vortag));
        const OeffnenEntscheidung o = oeffnenEntscheidung(heute, c.letzter);
        EXPECT_EQ(o.schritt, c.oeffnen);
        // Only these two steps have their carried-over amount checked; for the others the case
        // table states it for startEntscheidung alone.
        if (o.schritt == OeffnenSchritt::NeuerTag || o.schritt == OeffnenSchritt::VortagAbschliessen) {
            EXPECT_EQ(o.vortag, eur(c.vortag));
        }
    }
}

TEST(KassenRegeln, PaymentKindEntriesAndRangeFields)
{
    EXPECT_EQ(zahlartNummer("3"), 3);
    EXPECT_EQ(zahlartNummer(" 12 "), 12);
    EXPECT_EQ(zahlartNummer("B"), std::nullopt);
    EXPECT_EQ(zahlartNummer("1;DROP"), std::nullopt);
    EXPECT_EQ(zahlartNummer(""), std::nullopt);
    EXPECT_EQ(zahlartEintrag(3, "Bar "), "3-Bar");
    // The number ends at the first hyphen, so a name with hyphens of its own still yields 3.
    EXPECT_EQ(zahlartAusEintrag("3-Bar-Kasse"), 3);
    EXPECT_EQ(zahlartAusEintrag("Bar"), std::nullopt);
    EXPECT_EQ(bereichsWert(""), std::nullopt);
    EXPECT_EQ(bereichsWert("1234567"), 1234567);
    // Text that merely begins with digits is no number; the whole field is dropped instead of
    // being cut to 12.
    EXPECT_EQ(bereichsWert("12 OR 1=1"), std::nullopt);
}
