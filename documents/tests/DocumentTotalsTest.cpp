// Document totals: the slot and sum rules on plain lines, then the header
// rebuilt from real line tables on both engines.
#include "documents/rules/DocumentLocks.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/LineArithmetic.h"
#include "documents/tests/CalculatedLinesFixture.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/db/Table.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kh;
using kh::db::DataSet;

namespace {

// The parse result is dereferenced at once, so the text has to be a valid amount.
Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }
// Amounts are compared as text with four decimals, so a failed check prints both values in
// readable form.
std::string str(Currency c) { return c.toPlainString().toStdString(); }

// Only the first character of posart is used; an empty string yields the null character, which
// stands for a line without a kind. Goods value equals net here, so the two sums differ only by
// which lines they accept.
TotalsLine totalsLine(const char* posart, double rate, const char* netto)
{
    TotalsLine l;
    l.posart = QLatin1Char(*posart);
    l.stsatz = rate;
    l.netto = money(netto);
    l.warenwert = money(netto);
    return l;
}

struct SlotCase
{
    // Becomes the SCOPED_TRACE text, so a failure names its case.
    const char* name;
    std::vector<std::pair<double, const char*>> lines;   // rate, net
    // The three arrays are indexed by slot. Slot 0 collects net without VAT and its rate stays 0;
    // slots 1 to 4 belong to the rates found on the lines.
    std::array<double, 5> rates;
    std::array<const char*, 5> nets;
    std::array<const char*, 5> vat;   // slot 0 has none
    const char* brutto;
};

TEST(DocumentTotalsSlots, RatesInOrderOfFirstOccurrenceVatPerSlot)
{
    // First case traced: 7 % takes slot 1, 19 % slot 2, and the third line joins slot 1 for 10 +
    // 5.55 = 15.55. The line at 0 % goes to slot 0. VAT is 1.0885 -> 1.09 and 3.80, so the gross
    // is 38.55 + 4.89 = 43.44.
    const SlotCase cases[] = {
        {"7/19/7/0", {{7, "10"}, {19, "20"}, {7, "5.55"}, {0, "3"}}, {0, 7, 19, 0, 0},
         {"3", "15.55", "20", "0", "0"}, {"0", "1.09", "3.8", "0", "0"}, "43.44"},
        {"first rate decides slot 1", {{19, "1"}, {7, "1"}}, {0, 19, 7, 0, 0}, {"0", "1", "1", "0", "0"},
         {"0", "0.19", "0.07", "0", "0"}, "2.26"},
        // 0.0171 rounds to 0.02 once; three lines rounded each would give 0.03.
        {"VAT rounded per slot", {{19, "0.03"}, {19, "0.03"}, {19, "0.03"}}, {0, 19, 0, 0, 0},
         {"0", "0.09", "0", "0", "0"}, {"0", "0.02", "0", "0", "0"}, "0.11"},
        {"four rates fill four slots", {{5, "100"}, {7, "100"}, {16, "100"}, {19, "100"}, {7, "100"}},
         {0, 5, 7, 16, 19}, {"0", "100", "200", "100", "100"}, {"0", "5", "14", "16", "19"}, "554"},
        {"credit note amounts", {{7, "-10.05"}}, {0, 7, 0, 0, 0}, {"0", "-10.05", "0", "0", "0"},
         {"0", "-0.7", "0", "0", "0"}, "-10.75"},   // -0.7035 -> -0.70
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentTotals t;
        for (const auto& [rate, net] : c.lines)
            t.add(totalsLine("A", rate, net));
        // Slot 0 is included on purpose: steuer(0) has to answer 0 even when that slot holds a net
        // amount, as in the first case.
        for (int i = 0; i <= 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(t.slotSatz[size_t(i)], c.rates[size_t(i)]);
            // The expected text goes through money() as well, so "3" and "3.0000" compare equal.
            EXPECT_EQ(str(t.slotNetto[size_t(i)]), str(money(c.nets[size_t(i)])));
            EXPECT_EQ(str(t.steuer(i)), str(money(c.vat[size_t(i)])));
        }
        EXPECT_EQ(str(t.brutto()), str(money(c.brutto)));
    }
}

// The refusal has to come before anything is added. Otherwise a caller that catches the error
// would go on with sums that hold part of the refused line.
TEST(DocumentTotalsSlots, FifthRateIsRefusedAndChangesNothing)
{
    DocumentTotals t;
    for (double rate : {5.0, 7.0, 16.0, 19.0})
        t.add(totalsLine("A", rate, "1"));
    const DocumentTotals before = t;
    try {
        // Kind U is used here to show that other lines need a rate slot too, not only articles.
        t.add(totalsLine("U", 10, "1"));
        FAIL() << "fifth rate accepted";
    } catch (const TaggedError& e) {
        // The wording is spelled out here, while the table test further down compares with
        // fifthVatRateMessage(); together they pin the text users see.
        EXPECT_EQ(e.message(), QStringLiteral("Mehr als vier Steuersätze sind in einem Beleg nicht möglich !"));
    }
    EXPECT_EQ(t.netto(), before.netto());
    EXPECT_EQ(t.warenwert, before.warenwert);
    EXPECT_EQ(t.articleLines, before.articleLines);
    // A rate already held, no rate, or a text line still fit.
    EXPECT_NO_THROW(t.add(totalsLine("A", 7, "1")));
    // Rate 0 is collected in slot 0, so it fits even when slots 1 to 4 are taken.
    EXPECT_NO_THROW(t.add(totalsLine("A", 0, "1")));
    // A text line counts into nothing, so its 10 % is not looked at although it would be a fifth
    // rate.
    EXPECT_NO_THROW(t.add(totalsLine("T", 10, "1")));
}

// One line of each kind, with amounts chosen so that a line counted into the wrong sum changes the
// result. Slot 1 gets 20 + 10 + 8 = 38 at 7 %, slot 2 gets 5 + 2 = 7 at 19 %, and goods value is
// the 45 of both.
TEST(DocumentTotalsSlots, WhatEachKindOfLineCountsInto)
{
    TotalsLine article = totalsLine("A", 7, "20");
    article.kartAnzahl = 4;
    article.menge = 40;
    // Price type 1 multiplies the purchase price by the quantity: 0.375 x 40 = 15. By packages it
    // would be only 1.50.
    article.preisart = 1;
    article.ekpreis = money("0.375");
    TotalsLine packagePrice = totalsLine("A", 7, "10");
    packagePrice.kartAnzahl = 2;
    // Must not matter, since this line is priced per package: 3.33 x 2 = 6.66. The large quantity
    // would make a mix-up obvious.
    packagePrice.menge = 99;
    packagePrice.ekpreis = money("3.33");
    TotalsLine cost = totalsLine("A", 7, "8");
    // Marks a cost article. Its net goes to nkwert instead of nettowarenwert, and neither its 5
    // packages nor its purchase price may reach kolli or ekwert, yet it still counts as an article
    // line.
    cost.art = u'K';
    cost.kartAnzahl = 5;
    cost.ekpreis = money("1");
    TotalsLine deposit = totalsLine("P", 19, "5");
    deposit.kartAnzahl = 10;
    // The deposit VAT is summed from the VAT the line itself carries, here 5 x 19 % = 0.95, so the
    // test has to supply it.
    deposit.mwst = 0.95;
    TotalsLine other = totalsLine("U", 19, "2");
    other.kartAnzahl = 3;
    TotalsLine text = totalsLine("T", 16, "100");
    // A line without a kind is ignored like a text line. Both carry 100 at 16 %, so counting
    // either would show in the sums and in slot 3.
    TotalsLine noKind = totalsLine("", 16, "100");

    DocumentTotals t;
    for (const TotalsLine& l : {article, packagePrice, cost, deposit, other, text, noKind})
        t.add(l);
    EXPECT_EQ(t.articleLines, 3);
    EXPECT_DOUBLE_EQ(t.kolli, 6);                         // no cost article, deposit or other line
    EXPECT_EQ(str(t.nettowarenwert), "30.0000");
    EXPECT_EQ(str(t.ekwert), "21.6600");                 // 0.375 x 40 + 3.33 x 2
    EXPECT_EQ(str(t.nkwert), "8.0000");
    EXPECT_EQ(str(t.pfandwert), "5.0000");
    EXPECT_EQ(str(t.pfandsteuer), "0.9500");
    EXPECT_EQ(str(t.warenwert), "45.0000");               // A, P and U lines
    EXPECT_EQ(str(t.slotNetto[1]), "38.0000");
    EXPECT_EQ(str(t.slotNetto[2]), "7.0000");
    EXPECT_EQ(t.slotSatz[3], 0);                          // the text line's 16 % takes no slot
}

// --- on the tables ------------------------------------------------------------------------------

struct StoredLine
{
    // Calls use designated initializers, which have to name members in declaration order;
    // reordering the members here breaks those calls.
    const char* posart = "A";
    double stsatz = 7;
    const char* netto = "0";
    double kolli = 1;
    const char* art = "";
    const char* ekpreis = "0";
    // With price type 1 as the default, the purchase value is price x this quantity and does not
    // depend on the number of packages.
    double menge = 1;
    int preisart = 1;
};

// Runs the rebuild against a stored header and its lines. Each test appends lines, calls
// UpdateBelegWerte() and then reads the header back through a second table, so it checks what
// reached the database and not what the header dataset holds in memory.
class DocumentTotalsDb : public kh::test::CalculatedLinesDbTest
{
protected:
    void SetUp() override
    {
        CalculatedLinesDbTest::SetUp();
        // A skip or fatal failure in the base SetUp() only leaves that function, so it has to be
        // asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The fixture owns the table through a unique_ptr, so this pointer stays valid when
        // further tables are opened, until TearDown() clears the list.
        header = &newHeader(QStringLiteral("V"), QStringLiteral("R"));
        // Set before the first Post(), so that post runs the rule too. The lambda reads ctx when
        // it is called, so a test that moves ctx.jetzt changes the date stamped by the next post.
        header->BeforePost = [this](DataSet& h) { GB_BELEGBEFOREPOST(h, ctx); };
        header->Post();
        openLines();
    }

    // Posts the line but does not touch the header; the totals change only when the test calls
    // UpdateBelegWerte().
    void append(const StoredLine& s)
    {
        lines->Append();
        setLine(s);
        lines->Post();
    }

    // Needs a record in Append or Edit and leaves it unposted, so a test can override single
    // fields or check the record before it is stored.
    void setLine(const StoredLine& s)
    {
        // The three key fields set first match the V / R / 1 that the fixture gives the header.
        auto set = [this](const char* f, const QVariant& v) { lines->FieldByName(QString::fromLatin1(f)).setValue(v); };
        set("BP_KENNZEICHEN", QStringLiteral("V"));
        set("BP_BELEGART", QStringLiteral("R"));
        set("BP_BELEGNUMMER", 1);
        set("BP_POSART", QString::fromLatin1(s.posart));
        set("BP_ART", QString::fromLatin1(s.art));
        set("BP_STSATZ", s.stsatz);
        set("BP_KART_ANZAHL", s.kolli);
        set("BP_MENGE", s.menge);
        set("BP_PREISART", s.preisart);
        set("BP_EKPREIS", QVariant::fromValue(money(s.ekpreis)));
        // A price that gives the net as total, so the calculated VAT agrees.
        set("BP_EINZELPREIS", QVariant::fromValue(money(s.netto)));
        set("BP_RABATT", 0.0);
        set("BP_VERGUETUNG", 0.0);
        set("BP_ENTSORGUNG", 0.0);
        set("BP_PROVISION", 0.0);
        set("BP_NETTO", QVariant::fromValue(money(s.netto)));
        set("BP_WARENWERT", QVariant::fromValue(money(s.netto)));
    }

    // The header as stored, read by a table of its own.
    std::unique_ptr<kh::db::Table> storedHeader()
    {
        // The tests keep a single header row, so the newly opened table already stands on it. The
        // caller owns the table and has to call again after a rebuild to see new values.
        auto t = std::make_unique<kh::db::Table>(db(), QStringLiteral("BELEG"));
        t->Open();
        return t;
    }

    static std::string cur(DataSet& ds, const char* f)
    {
        return str(ds.FieldByName(QString::fromLatin1(f)).asCurrency());
    }
};

// 0.10 has no exact binary form, so a sum kept in double could drift over a thousand lines. The
// totals have to come out at exactly 100.00 net and 107.00 gross.
TEST_P(DocumentTotalsDb, ThousandSmallLinesSumExactly)
{
    {
        // One transaction around all appends, so the thousand posts are committed together.
        kh::db::Transaction tx(db());
        for (int i = 0; i < 1000; ++i)
            append({.netto = "0.10"});
        tx.commit();
    }
    lines->First();
    lines->MoveBy(500);
    // The cursor is parked in the middle because the rebuild walks all lines and has to put the
    // user back on the same row.
    const int recNo = lines->RecNo();
    // The first argument selects the mode: 0 posts the header only if a total changed, 1 posts it
    // in any case.
    UpdateBelegWerte(0, *header, *lines);
    EXPECT_EQ(lines->RecNo(), recNo);
    EXPECT_EQ(articleLineCount(), 1000);

    auto h = storedHeader();
    EXPECT_EQ(cur(*h, "BE_NETTO1"), "100.0000");
    EXPECT_EQ(cur(*h, "BE_NETTO"), "100.0000");
    EXPECT_EQ(cur(*h, "BE_BRUTTO"), "107.0000");
    EXPECT_EQ(h->FieldByName(QStringLiteral("BE_STSATZ1")).asFloat(), 7);
    EXPECT_EQ(cur(*h, "BE_WARENWERT"), "100.0000");
    EXPECT_DOUBLE_EQ(h->FieldByName(QStringLiteral("BE_KOLLI")).asFloat(), 1000);
    EXPECT_EQ(str(h->FieldByName(QStringLiteral("BE_BRUTTO")).asCurrency() - h->FieldByName(QStringLiteral("BE_NETTO")).asCurrency()),
              "7.0000");
    // Stored without binary noise on either engine.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_NETTO = 100 AND BE_BRUTTO = 107")).toInt(), 1);
}

// Slots are worked out anew on each rebuild and not remembered from the stored header, so a rate
// that disappears from the lines gives its slot back.
TEST_P(DocumentTotalsDb, SlotsFollowTheLinesAndFreeUp)
{
    append({.stsatz = 7, .netto = "10"});
    append({.stsatz = 19, .netto = "20"});
    append({.stsatz = 7, .netto = "5"});
    append({.stsatz = 0, .netto = "3"});
    UpdateBelegWerte(0, *header, *lines);
    auto h = storedHeader();
    EXPECT_EQ(h->FieldByName(QStringLiteral("BE_STSATZ1")).asFloat(), 7);
    EXPECT_EQ(h->FieldByName(QStringLiteral("BE_STSATZ2")).asFloat(), 19);
    EXPECT_EQ(h->FieldByName(QStringLiteral("BE_STSATZ3")).asFloat(), 0);
    EXPECT_EQ(cur(*h, "BE_NETTO0"), "3.0000");
    EXPECT_EQ(cur(*h, "BE_NETTO1"), "15.0000");
    EXPECT_EQ(cur(*h, "BE_NETTO2"), "20.0000");
    EXPECT_EQ(cur(*h, "BE_BRUTTO"), "42.8500");   // 38 + 1.05 + 3.80

    // Deleting the 7 % lines moves 19 % up to slot 1.
    lines->First();
    lines->Delete();
    // The first Delete() took one of the two 7 % lines; this finds the one that is left.
    lines->Locate(QStringLiteral("BP_STSATZ"), 7.0);
    lines->Delete();
    UpdateBelegWerte(0, *header, *lines);
    // Read again through a new table, since the earlier one was opened before the second rebuild.
    h = storedHeader();
    EXPECT_EQ(h->FieldByName(QStringLiteral("BE_STSATZ1")).asFloat(), 19);
    // The slot that became free has to be written back as 0. A leftover 19 % here would show the
    // same rate twice.
    EXPECT_EQ(h->FieldByName(QStringLiteral("BE_STSATZ2")).asFloat(), 0);
    EXPECT_EQ(cur(*h, "BE_NETTO2"), "0.0000");
    // 3 + 20 net plus 3.80 VAT.
    EXPECT_EQ(cur(*h, "BE_BRUTTO"), "26.8000");
}

// checkVatRateSlots() looks at the record being entered together with the stored lines, so the
// user is stopped while the line can still be corrected. The rebuild refuses the same situation a
// second time.
TEST_P(DocumentTotalsDb, FifthRateIsRefusedBeforeThePost)
{
    for (double rate : {5.0, 7.0, 16.0, 19.0})
        append({.stsatz = rate, .netto = "1"});
    UpdateBelegWerte(0, *header, *lines);
    const std::string brutto = cur(*storedHeader(), "BE_BRUTTO");

    // A new line with a fifth rate.
    lines->Append();
    // Left unposted on purpose: the check has to see the values in the edit buffer.
    setLine({.stsatz = 10, .netto = "1"});
    try {
        checkVatRateSlots(*lines);
        FAIL() << "fifth rate accepted";
    } catch (const TaggedError& e) {
        EXPECT_EQ(e.message(), fifthVatRateMessage());
    }
    lines->Cancel();
    EXPECT_EQ(lines->RecordCount(), 4);

    // Changing the only 5 % line to 10 % frees its slot: accepted.
    lines->Locate(QStringLiteral("BP_STSATZ"), 5.0);
    lines->Edit();
    lines->FieldByName(QStringLiteral("BP_STSATZ")).setValue(10.0);
    // The edited record counts with its new rate and not its stored one: 10, 7, 16 and 19 are four
    // rates. Counting the stored 5 % as well would refuse a valid change.
    EXPECT_NO_THROW(checkVatRateSlots(*lines));
    lines->Cancel();
    // A new line at a rate already held: accepted.
    lines->Append();
    setLine({.stsatz = 16, .netto = "1"});
    EXPECT_NO_THROW(checkVatRateSlots(*lines));
    lines->Cancel();

    // A fifth rate that reached the table anyway: the totals stop, the header keeps its values.
    kh::db::Table other(db(), QStringLiteral("BELEGPOS"));
    other.Open();
    other.Append();
    other.FieldByName(QStringLiteral("BP_POSART")).setValue(QStringLiteral("A"));
    other.FieldByName(QStringLiteral("BP_STSATZ")).setValue(10.0);
    other.FieldByName(QStringLiteral("BP_NETTO")).setValue(1.0);
    other.Post();
    // The row was added through another table, so lines has to be read again before the rebuild
    // can meet it.
    lines->Refresh();
    // Forced mode would post even unchanged totals, so the old gross below shows that the error
    // came before any write.
    EXPECT_THROW(UpdateBelegWerte(1, *header, *lines), TaggedError);
    EXPECT_EQ(cur(*storedHeader(), "BE_BRUTTO"), brutto);
    // The header must not be left in Edit after the error, or a later step would find a
    // half-finished change.
    EXPECT_EQ(header->State(), kh::db::DataSetState::Browse);
}

// BE_AENDAT serves as the witness: posting the header stamps it with ctx.jetzt, so moving the
// clock between rebuilds reveals whether a post took place. The later steps change one input each,
// to show that every one of these totals takes part in the comparison.
TEST_P(DocumentTotalsDb, WritesOnlyWhatChangedUnlessForced)
{
    append({.stsatz = 7, .netto = "10", .kolli = 2});
    ctx.jetzt = QDateTime(QDate(2024, 3, 16), QTime(10, 0));
    UpdateBelegWerte(0, *header, *lines);
    const QDateTime first = storedHeader()->FieldByName(QStringLiteral("BE_AENDAT")).asDateTime();
    EXPECT_EQ(first, ctx.jetzt);

    // Unchanged document: not posted, change date stays.
    ctx.jetzt = ctx.jetzt.addSecs(60);
    UpdateBelegWerte(0, *header, *lines);
    EXPECT_EQ(storedHeader()->FieldByName(QStringLiteral("BE_AENDAT")).asDateTime(), first);

    // Only the packages change (price per kg, same value): the totals are written.
    lines->First();
    lines->Edit();
    // Net, VAT and gross stay the same here, so a comparison of the amounts alone would miss the
    // change.
    lines->FieldByName(QStringLiteral("BP_KART_ANZAHL")).setValue(3.0);
    lines->Post();
    UpdateBelegWerte(0, *header, *lines);
    EXPECT_DOUBLE_EQ(storedHeader()->FieldByName(QStringLiteral("BE_KOLLI")).asFloat(), 3);

    // Only the purchase price changes: BE_EKWERT follows.
    lines->Edit();
    lines->FieldByName(QStringLiteral("BP_EKPREIS")).setValue(QVariant::fromValue(money("4")));
    lines->Post();
    UpdateBelegWerte(0, *header, *lines);
    EXPECT_EQ(cur(*storedHeader(), "BE_EKWERT"), "4.0000");   // 4 x quantity 1

    // Only the rate changes: slot rate and gross follow.
    lines->Edit();
    lines->FieldByName(QStringLiteral("BP_STSATZ")).setValue(19.0);
    lines->Post();
    UpdateBelegWerte(0, *header, *lines);
    auto h = storedHeader();
    // The net stays 10.00, so only the rate and the VAT can trigger this write: 10 + 1.90 = 11.90.
    EXPECT_EQ(h->FieldByName(QStringLiteral("BE_STSATZ1")).asFloat(), 19);
    EXPECT_EQ(cur(*h, "BE_BRUTTO"), "11.9000");

    // Forced: posted although nothing changed.
    ctx.jetzt = ctx.jetzt.addSecs(60);
    UpdateBelegWerte(1, *header, *lines);
    EXPECT_EQ(storedHeader()->FieldByName(QStringLiteral("BE_AENDAT")).asDateTime(), ctx.jetzt);
}

// The rules for each kind of line again, this time through stored fields. Goods value is 20 + 8 +
// 5 + 2 = 35, packages come from the first line alone, and the text line's 100 at 16 % reaches
// neither a sum nor slot 3.
TEST_P(DocumentTotalsDb, DepositCostAndOtherLinesOnTheHeader)
{
    append({.stsatz = 7, .netto = "20", .kolli = 4, .ekpreis = "0.375", .menge = 40});
    append({.stsatz = 7, .netto = "8", .kolli = 5, .art = "K", .ekpreis = "1"});
    append({.posart = "P", .stsatz = 19, .netto = "5", .kolli = 1, .preisart = 0});
    append({.posart = "U", .stsatz = 19, .netto = "2", .kolli = 3});
    append({.posart = "T", .stsatz = 16, .netto = "100"});
    UpdateBelegWerte(0, *header, *lines);
    auto h = storedHeader();
    EXPECT_DOUBLE_EQ(h->FieldByName(QStringLiteral("BE_KOLLI")).asFloat(), 4);
    EXPECT_EQ(cur(*h, "BE_NETTOWARENWERT"), "20.0000");
    EXPECT_EQ(cur(*h, "BE_EKWERT"), "15.0000");
    EXPECT_EQ(cur(*h, "BE_NKWERT"), "8.0000");
    EXPECT_EQ(cur(*h, "BE_PFANDWERT"), "5.0000");
    EXPECT_EQ(cur(*h, "BE_PFANDSTEUER"), "0.9500");   // the deposit line's calculated VAT
    EXPECT_EQ(cur(*h, "BE_WARENWERT"), "35.0000");
    EXPECT_EQ(cur(*h, "BE_NETTO"), "35.0000");
    EXPECT_EQ(h->FieldByName(QStringLiteral("BE_STSATZ3")).asFloat(), 0);

    // Starts at -1 so that an output argument left unwritten cannot pass for a count.
    int count = -1;
    // The article and the cost article count; deposit, other and text lines do not. The result is
    // both returned and written to the argument.
    EXPECT_EQ(GetAnzahlInBeleg(*lines, count), 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(articleLineCount(), 2);
}

// A purchase value beyond what an amount holds (99,999,999,999 x 1e9) is an
// error, not a wrapped-around total on the header.
TEST_P(DocumentTotalsDb, ValueBeyondTheRangeThrowsAndLeavesTheHeader)
{
    // Gives the header known values first, purchase value 1 x 3 and net 20, so that a partial
    // update by the failing rebuild would be visible.
    append({.stsatz = 7, .netto = "20", .ekpreis = "1", .menge = 3});
    UpdateBelegWerte(1, *header, *lines);
    append({.stsatz = 7, .netto = "1", .ekpreis = "99999999999", .menge = 1e9});
    EXPECT_THROW(UpdateBelegWerte(1, *header, *lines), std::range_error);
    auto h = storedHeader();
    EXPECT_EQ(cur(*h, "BE_EKWERT"), "3.0000");
    // The second line's net of 1 is valid in itself, but 21 here would mean that some totals were
    // written before the purchase value failed.
    EXPECT_EQ(cur(*h, "BE_NETTO"), "20.0000");
}

TEST_P(DocumentTotalsDb, CalculatedHeaderFields)
{
    // A header dataset with the calculated fields the modules declare.
    kh::db::Table h(db(), QStringLiteral("BELEG"));
    // Calculated fields have to be declared before Open().
    for (const char* f : {"BE_STEUER1", "BE_STEUER2", "BE_STEUER3", "BE_STEUER4", "BE_STGESAMT", "BE_ERLOES",
                          "BE_ERLPROZ", "BE_BRUTTO_EUR"})
        h.addCalculatedField(QString::fromLatin1(f), kh::db::FieldType::Currency);
    h.OnCalcFields = [this](DataSet& ds) { UpdateCalcWerte(ds, ctx); };
    h.Open();
    auto set = [&h](const char* f, const QVariant& v) { h.FieldByName(QString::fromLatin1(f)).setValue(v); };
    auto get = [&h](const char* f) -> kh::db::Field& { return h.FieldByName(QString::fromLatin1(f)); };

    struct Case
    {
        // Each case edits the same header row; only the currency, goods value and purchase value
        // differ.
        const char* name;
        double factor;
        bool euro;
        const char* nettowarenwert;
        const char* ekwert;
        const char* erloes;
        const char* erlproz;   // nullptr: empty
        const char* bruttoEur; // nullptr: empty
    };
    // A euro factor divides, 33.38 / 2 = 16.69, and a non-euro factor multiplies, 33.38 x 2 =
    // 66.76. Revenue is goods value less purchase value, and its percentage is of the goods value:
    // 10 / 30 = 33.3333. With goods value 0 or factor 0 there is nothing to divide by, so the
    // field stays empty.
    const Case cases[] = {
        {"home currency", 1, false, "30", "20", "10", "33.3333", "33.38"},
        {"euro factor 2", 2, true, "30", "20", "10", "33.3333", "16.69"},
        {"non-euro factor 2", 2, false, "30", "20", "10", "33.3333", "66.76"},
        {"no goods value, factor 0", 0, true, "0", "20", "-20", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.Edit();
        set("BE_WAEHRKZ", c.factor == 1 ? 1 : 3);
        set("BE_WAEHRFAKT", c.factor);
        set("BE_WAEHREURO", c.euro);
        set("BE_NETTO1", 10.0);
        set("BE_STSATZ1", 7.0);
        set("BE_NETTO2", 20.05);
        set("BE_STSATZ2", 19.0);
        set("BE_BRUTTO", 33.38);
        set("BE_NETTOWARENWERT", QVariant::fromValue(money(c.nettowarenwert)));
        set("BE_EKWERT", QVariant::fromValue(money(c.ekwert)));
        h.Post();
        EXPECT_EQ(str(get("BE_STEUER1").asCurrency()), "0.7000");
        EXPECT_EQ(str(get("BE_STEUER2").asCurrency()), "3.8100");   // 3.8095
        // The sum of the rounded slot amounts, 0.70 + 3.81.
        EXPECT_EQ(str(get("BE_STGESAMT").asCurrency()), "4.5100");
        EXPECT_EQ(str(get("BE_ERLOES").asCurrency()), str(money(c.erloes)));
        if (c.erlproz) {
            EXPECT_EQ(str(get("BE_ERLPROZ").asCurrency()), str(money(c.erlproz)));
        } else {
            // Empty and not 0, since 0 would read as a calculated percentage.
            EXPECT_TRUE(get("BE_ERLPROZ").isNull());
        }
        if (c.bruttoEur) {
            EXPECT_EQ(str(get("BE_BRUTTO_EUR").asCurrency()), str(money(c.bruttoEur)));
        } else {
            EXPECT_TRUE(get("BE_BRUTTO_EUR").isNull());
        }
    }
}

TEST_P(DocumentTotalsDb, SumsAfterEveryStepEqualAFullWalk)
{
    // After each step the header is rebuilt as a line post does; a forced
    // rebuild over a fresh read of the lines must then find nothing to change.
    lines->setIndexFieldNames(QStringLiteral("BP_LFDNUMMER"));
    // Every total compared after each step; a new total on the header has to be added here to be
    // covered.
    const QStringList totals{"BE_NETTO0", "BE_NETTO1", "BE_NETTO2", "BE_NETTO3", "BE_NETTO4", "BE_STSATZ1",
                             "BE_STSATZ2", "BE_STSATZ3", "BE_STSATZ4", "BE_NETTO", "BE_BRUTTO", "BE_KOLLI",
                             "BE_WARENWERT", "BE_PFANDWERT", "BE_NETTOWARENWERT", "BE_PFANDSTEUER", "BE_NKWERT",
                             "BE_EKWERT"};
    auto stored = [&] {
        auto h = storedHeader();
        QStringList out;
        // Field name and value together, so a mismatch shows which total differs.
        for (const QString& f : totals)
            out << f + QLatin1Char('=') + h->FieldByName(f).asString();
        return out.join(QLatin1Char(' ')).toStdString();
    };
    // Not done through append(), because setLine() writes 0 into BP_ENTSORGUNG and the real value
    // has to follow it before the post.
    auto depositWithDisposal = [&] {
        lines->Append();
        setLine({.posart = "P", .stsatz = 19, .netto = "5", .kolli = 2, .preisart = 0});
        lines->FieldByName(QStringLiteral("BP_ENTSORGUNG")).setValue(10.0);
        lines->Post();
    };
    struct Step
    {
        const char* name;
        std::function<void()> run;
    };
    // The steps build on each other, so their order matters. The rates in line order go from 7, 19
    // to 16, 7, 19, then 16, 7, 19, 5; deleting the 7 % line gives 16, 19, 5, and the cost article
    // brings 7 back into slot 4. Package counts such as 0.1 and 0.7 have no exact binary form, so
    // a sum kept by adding and subtracting could differ from a full walk.
    const std::vector<Step> steps{
        {"article", [&] { append({.stsatz = 7, .netto = "10", .kolli = 0.1, .ekpreis = "0.3"}); }},
        {"second article", [&] { append({.stsatz = 7, .netto = "2.35", .kolli = 0.2}); }},
        {"deposit line with disposal", depositWithDisposal},
        {"new rate", [&] { append({.stsatz = 19, .netto = "4", .kolli = 0.7}); }},
        {"first line changed to a third rate",
         [&] {
             lines->First();
             lines->Edit();
             lines->FieldByName(QStringLiteral("BP_STSATZ")).setValue(16.0);
             lines->Post();
         }},
        {"line after that", [&] { append({.stsatz = 5, .netto = "1", .kolli = 0.3}); }},
        {"second line deleted",
         [&] {
             lines->First();
             lines->Next();
             lines->Delete();
         }},
        {"cost article at the end", [&] { append({.stsatz = 7, .netto = "8", .kolli = 5, .art = "K", .ekpreis = "1"}); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        UpdateBelegWerte(0, *header, *lines);
        const std::string afterPost = stored();
        kh::db::Table fresh(db(), QStringLiteral("BELEGPOS"));
        // The rebuild reads calculated line fields such as the deposit VAT, so the fresh table
        // needs the same fields and handler as lines.
        for (const QString& name : lineCalcFieldNames())
            fresh.addCalculatedField(name, kh::db::FieldType::Float);
        fresh.OnCalcFields = [this](DataSet& l) { UpdatePosCalcWerte(l, *header, ctx); };
        fresh.setIndexFieldNames(QStringLiteral("BP_LFDNUMMER"));
        fresh.Open();
        UpdateBelegWerte(1, *header, fresh);
        EXPECT_EQ(afterPost, stored());
        // the sums the next step starts from are those of these lines again
        UpdateBelegWerte(0, *header, *lines);
    }
    auto h = storedHeader();
    EXPECT_EQ(cur(*h, "BE_NKWERT"), "8.0000");
    // Slot 1 still belongs to the changed first line, although 7 % was the first rate entered.
    EXPECT_EQ(h->FieldByName(QStringLiteral("BE_STSATZ1")).asFloat(), 16);
}

TEST_P(DocumentTotalsDb, HeaderButtonChangeGivesTheTotalsOfAFreshReadOfTheLines)
{
    // A deposit line 1 x 10.00 at 19 % with 10 % compensation: its calculated
    // VAT is 1.71 while BE_BUTTON charges the compensation and 1.90 once it
    // does not. The open lines still hold the value worked out before the
    // header changed, on the row last read and in a record being edited.
    const struct
    {
        const char* name;
        bool lineInEdit;
    } cases[] = {{"cursor on the deposit line", false}, {"deposit line in edit", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
        // The rows were deleted by SQL, past the open dataset, which would otherwise go on showing
        // them.
        lines->Refresh();
        header->Edit();
        // The first character decides about the compensation: 0 charges it, 1 does not.
        header->FieldByName(QStringLiteral("BE_BUTTON")).setValue(QStringLiteral("0000000000"));
        header->Post();
        lines->Append();
        setLine({.posart = "P", .stsatz = 19, .netto = "9", .kolli = 1, .preisart = 0});
        // Overrides the price setLine() took from the net: 10.00 less 10 % compensation gives the
        // 9.00, and 9.00 x 19 % = 1.71.
        lines->FieldByName(QStringLiteral("BP_EINZELPREIS")).setValue(QVariant::fromValue(money("10")));
        lines->FieldByName(QStringLiteral("BP_VERGUETUNG")).setValue(10.0);
        lines->Post();
        UpdateBelegWerte(0, *header, *lines);
        // The starting values are asserted, because the comparison after the header change means
        // nothing without them.
        ASSERT_EQ(cur(*storedHeader(), "BE_PFANDSTEUER"), "1.7100");
        ASSERT_NEAR(lines->FieldByName(QStringLiteral("BP_MWST")).asFloat(), 1.71, 1e-9);
        if (c.lineInEdit)
            lines->Edit();

        header->Edit();
        header->FieldByName(QStringLiteral("BE_BUTTON")).setValue(QStringLiteral("1000000000"));
        header->Post();
        UpdateBelegWerte(0, *header, *lines);
        EXPECT_EQ(cur(*storedHeader(), "BE_PFANDSTEUER"), "1.9000");
        // The open line itself has to show the new VAT too, not only the header sum.
        EXPECT_NEAR(lines->FieldByName(QStringLiteral("BP_MWST")).asFloat(), 1.90, 1e-9);
        EXPECT_NEAR(lines->FieldByName(QStringLiteral("BP_VERGDM")).asFloat(), 0.0, 1e-9);
        if (c.lineInEdit)
            lines->Cancel();

        // A fresh read of the same rows finds nothing to change.
        auto totals = [&] {
            auto h = storedHeader();
            return cur(*h, "BE_PFANDSTEUER") + " " + cur(*h, "BE_BRUTTO");
        };
        const std::string before = totals();
        kh::db::Table fresh(db(), QStringLiteral("BELEGPOS"));
        for (const QString& name : lineCalcFieldNames())
            fresh.addCalculatedField(name, kh::db::FieldType::Float);
        fresh.OnCalcFields = [this](DataSet& l) { UpdatePosCalcWerte(l, *header, ctx); };
        fresh.Open();
        // Forced, so the header is written from the fresh rows whatever it held; equal totals then
        // mean that both ways agree.
        UpdateBelegWerte(1, *header, fresh);
        EXPECT_EQ(before, totals());
    }
}

// TEST_P bodies run only through an instantiation, which supplies the engines as parameters.
KH_INSTANTIATE_DB_TEST(DocumentTotalsDb);

} // namespace
