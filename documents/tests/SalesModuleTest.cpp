// The sales document module on both engines: line posts with their bookings
// and automatic deposit line, edits and deletions booking differences, the
// header rules, one transaction per user action, and a header locked by
// another user.
#include "documents/tests/SalesModuleFixture.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::test::SalesModuleDbTest;

namespace {

class SalesModule : public SalesModuleDbTest {};

// One PostLine has to store two lines, book both and renew the header totals; the test itself
// enters only the article line.
TEST_P(SalesModule, DeliveryNoteLineGetsDepositLineRightAfterItAndBooksBoth)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 10);
    m->PostLine();

    EXPECT_EQ(lineCount(), 2);
    kh::db::Rows r = db().select(QStringLiteral("SELECT BP_POSART, BP_POSNR, BP_HAUPTARTIKEL, BP_KART_ANZAHL, BP_MENGE, "
                                                "BP_EINZELPREIS, BP_SS, BP_STSATZ FROM BELEGPOS ORDER BY BP_POSNR"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("A"));
    EXPECT_EQ(r.value(1).toInt(), 1);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("P"));
    EXPECT_EQ(r.value(1).toInt(), 2);
    // On a deposit line the article field holds the number of the deposit type as text, not a main
    // article.
    EXPECT_EQ(r.value(2).toString(), QStringLiteral("3"));
    EXPECT_EQ(test::toNumber(r.value(3)), 10);
    EXPECT_EQ(test::toNumber(r.value(4)), 10);
    EXPECT_EQ(test::toNumber(r.value(5)), 1.5);
    EXPECT_EQ(r.value(6).toInt(), 1);
    EXPECT_EQ(test::toNumber(r.value(7)), 7);
    // The two bookings run in opposite directions: the article stock falls below zero by the 10
    // colli sold, while PF_VKMENGE counts the crates handed out upwards.
    EXPECT_EQ(stock(), -10);
    EXPECT_EQ(depositStock(), 10);
    // Header totals: 10 x 2.50 + 10 x 1.50.
    EXPECT_NEAR(number(QStringLiteral("SELECT BE_NETTO FROM BELEG")), 40.0, 1e-9);
}

// The grid's "Gesamt" column and the header's deposit VAT read the lines'
// calculated amounts.
TEST_P(SalesModule, LinesCarryTheirCalculatedAmountsAndTheHeaderTheDepositVat)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 10);
    m->PostLine();

    kh::db::DataSet& bp = m->Tb_BelegPosVK;
    ASSERT_NE(bp.FindField(QStringLiteral("BP_GESAMT")), nullptr);
    ASSERT_NE(bp.FindField(QStringLiteral("BP_MWST")), nullptr);
    struct Line { const char* posart; double gesamt, mwst; };
    // At 7 % the article line of 10 x 2.50 = 25.00 carries 1.75 tax and the deposit line of 10 x
    // 1.50 = 15.00 carries 1.05.
    const Line lines[] = {{"A", 25.0, 1.75}, {"P", 15.0, 1.05}};
    bp.First();
    for (const Line& l : lines) {
        SCOPED_TRACE(l.posart);
        ASSERT_FALSE(bp.Eof());
        EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_POSART")).asString(), QString::fromLatin1(l.posart));
        EXPECT_NEAR(bp.FieldByName(QStringLiteral("BP_GESAMT")).asFloat(), l.gesamt, 1e-9);
        EXPECT_NEAR(bp.FieldByName(QStringLiteral("BP_MWST")).asFloat(), l.mwst, 1e-9);
        bp.Next();
    }
    // Only the deposit line counts towards these two fields, whereas the gross takes both lines:
    // 40.00 net plus 1.75 and 1.05 tax.
    EXPECT_NEAR(number(QStringLiteral("SELECT BE_PFANDWERT FROM BELEG")), 15.0, 1e-9);
    EXPECT_NEAR(number(QStringLiteral("SELECT BE_PFANDSTEUER FROM BELEG")), 1.05, 1e-9);
    EXPECT_NEAR(number(QStringLiteral("SELECT BE_BRUTTO FROM BELEG")), 42.80, 1e-9);
}

// The header's BE_BUTTON decides which deductions a line's stored net takes:
// character 1 the reimbursement, character 2 the disposal charge ("0" = charged).
TEST_P(SalesModule, StoredLineNetTakesOnlyTheDeductionsTheHeaderCharges)
{
    const struct
    {
        const char* button;
        double netto;
    } cases[] = {{"0000000000", 8.50}, {"1000000000", 9.50}, {"0100000000", 9.00}, {"1100000000", 10.00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The net is read without naming a document, so the previous case's rows have to go first.
        db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
        db().exec(QStringLiteral("DELETE FROM BELEG"));
        auto m = makeModule(QStringLiteral("L"));
        newDocument(*m);
        m->TB_BelegVK.Edit();
        m->TB_BelegVK.FieldByName(QStringLiteral("BE_BUTTON")).setValue(QString::fromLatin1(c.button));
        m->TB_BelegVK.Post();
        // 4 colli at 2.50 less 10 % reimbursement and 5 % disposal where charged.
        appendArticleLine(*m, 4, 0);
        // Set on the open line, so that the first post already has to work out the net with both
        // deductions.
        m->Tb_BelegPosVK.FieldByName(QStringLiteral("BP_VERGUETUNG")).setValue(10.0);
        m->Tb_BelegPosVK.FieldByName(QStringLiteral("BP_ENTSORGUNG")).setValue(5.0);
        m->PostLine();
        EXPECT_NEAR(number(QStringLiteral("SELECT BP_NETTO FROM BELEGPOS WHERE BP_POSART = 'A'")), c.netto, 1e-9);
        // Recomputing every line keeps it.
        m->BelegPosUpdate(HeaderChange::NetOnly);
        // The walk must start again from quantity and price. Taking the deductions off the stored
        // net would lower 8.50 a second time.
        EXPECT_NEAR(number(QStringLiteral("SELECT BP_NETTO FROM BELEGPOS WHERE BP_POSART = 'A'")), c.netto, 1e-9);
    }
}

// Type N gets its deposit line only with option 42, and type F is checked without it. Neither may
// touch stock or deposit, whether a line is posted or deleted.
TEST_P(SalesModule, OffersAndOrdersBookNothingAndOffersGetDepositLineOnlyWithOption42)
{
    const struct
    {
        QString art;
        bool option42;
        int lines;
    } cases[] = {{QStringLiteral("N"), false, 1}, {QStringLiteral("N"), true, 2}, {QStringLiteral("F"), false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.art.toStdString() + (c.option42 ? " with 42" : ""));
        db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
        // Each case sets the whole option string anew, so option 42 does not carry over into the
        // type F case.
        vkOptionen = c.option42 ? options({3, 5, 9, 42}) : options({3, 5, 9});
        auto m = makeModule(c.art);
        newDocument(*m);
        appendArticleLine(*m, 10);
        m->PostLine();
        EXPECT_EQ(lineCount(), c.lines);
        EXPECT_EQ(stock(), 0);
        EXPECT_EQ(depositStock(), 0);
        m->Tb_BelegPosVK.First();
        // Deleting must not take back a booking that was never made; otherwise the stock would
        // rise to 10 here.
        m->DeleteLine();
        EXPECT_EQ(stock(), 0);
        EXPECT_EQ(depositStock(), 0);
    }
}

// Follows one line through its life: the stock goes from -10 to -12 when the quantity rises by 2,
// stays there on a change of text, and returns to 0 on deletion.
TEST_P(SalesModule, EditsBookTheDifferenceAndDeletionTakesItBack)
{
    vkOptionen = options({3, 5});   // no deposit line
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 10);
    m->PostLine();
    ASSERT_EQ(stock(), -10);

    kh::db::DataSet& bp = m->Tb_BelegPosVK;
    bp.First();
    bp.Edit();
    bp.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setValue(12.0);
    m->PostLine();
    EXPECT_EQ(stock(), -12);

    // There is no First() here: the test relies on PostLine leaving the cursor on the line just
    // stored.
    bp.Edit();
    bp.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).setValue(QStringLiteral("Boskop"));
    m->PostLine();
    // A post that changes no quantity must book a difference of zero and not the 12 colli again.
    EXPECT_EQ(stock(), -12);

    // Takes back the current 12 colli, not the 10 first entered; a deletion that used the old
    // quantity would leave -2.
    m->DeleteLine();
    EXPECT_EQ(stock(), 0);
    EXPECT_EQ(lineCount(), 0);
    EXPECT_NEAR(number(QStringLiteral("SELECT BE_NETTO FROM BELEG")), 0.0, 1e-9);
}

// The quantity is 10 before and after the edit, so a plain difference would book nothing. The old
// state has to count as 0 because the line was not stock-effective, which gives the full -10.
TEST_P(SalesModule, LineMadeStockEffectiveIsBookedInFull)
{
    vkOptionen = options({3, 5});
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 10);
    // Overrides the stock flag on the open line before it is first posted, so this line starts
    // without any booking.
    m->Tb_BelegPosVK.FieldByName(QStringLiteral("BP_LAGER")).setValue(false);
    m->PostLine();
    EXPECT_EQ(stock(), 0);
    m->Tb_BelegPosVK.First();
    m->Tb_BelegPosVK.Edit();
    m->Tb_BelegPosVK.FieldByName(QStringLiteral("BP_LAGER")).setValue(true);
    m->PostLine();
    EXPECT_EQ(stock(), -10);
}

// The two documents share one database. The deposit stock of 4 at the end therefore also shows
// that the half colli of the first document booked no deposit.
TEST_P(SalesModule, HalfColliGetsNoDepositLineAndBalanceOnlyCustomerGetsFreeOne)
{
    {
        auto m = makeModule(QStringLiteral("L"));
        newDocument(*m);
        appendArticleLine(*m, 0.5);
        m->PostLine();
        EXPECT_EQ(lineCount(), 1);
    }
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_NURSALDO = ?"), {true});
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 4);
    m->PostLine();
    // For such a customer the deposit line is still written and its crates are still booked; only
    // its price is zero.
    EXPECT_EQ(number(QStringLiteral("SELECT BP_EINZELPREIS FROM BELEGPOS WHERE BP_POSART = 'P'")), 0);
    EXPECT_EQ(depositStock(), 4);
}

// Covers two ways to fail: a rule that refuses the line before anything is stored, and a booking
// that breaks while the post is under way. Both must leave the database as it was.
TEST_P(SalesModule, RefusedOrFailedLinePostLeavesNothingInDatabaseOrModule)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 10);
    m->Tb_BelegPosVK.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setValue(QString());
    // An article line without an article number is refused with one beep and Abort.
    EXPECT_THROW(m->PostLine(), kh::db::Abort);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(lineCount(), 0);

    // A failing booking (the deposit type's row is gone under the deposit line's feet).
    m->Tb_BelegPosVK.Cancel();
    db().exec(QStringLiteral("CREATE TABLE KH_FAIL (X INTEGER)"));
    // From here on depositStock() cannot be used in this test, since it reads the dropped table.
    db().exec(QStringLiteral("DROP TABLE PFANDART"));
    appendArticleLine(*m, 10);
    EXPECT_ANY_THROW(m->PostLine());
    // The line stays open with the quantity that was typed, so the user can correct or repeat the
    // post without entering it again.
    EXPECT_TRUE(m->Tb_BelegPosVK.isEditing());
    EXPECT_EQ(m->Tb_BelegPosVK.FieldByName(QStringLiteral("BP_KART_ANZAHL")).asFloat(), 10);
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(stock(), 0);
    EXPECT_NEAR(number(QStringLiteral("SELECT BE_NETTO FROM BELEG")), 0.0, 1e-9);
    // The module's own copy of the header is checked besides the stored row, because undoing the
    // database work alone would not reset totals already written into the dataset.
    EXPECT_NEAR(m->TB_BelegVK.FieldByName(QStringLiteral("BE_NETTO")).asFloat(), 0.0, 1e-9);
}

TEST_P(SalesModule, HeaderRules)
{
    auto m = makeModule(QStringLiteral("R"));
    // Customer 0 is refused; the drawn number stays used.
    m->TB_BelegVK.Append();
    // No address was entered, so the post is refused after number 100 has already been drawn. That
    // is why the next header, stored below, gets 101.
    EXPECT_THROW(m->TB_BelegVK.Post(), kh::db::Abort);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Beleg nicht korrekt !")));
    m->TB_BelegVK.Cancel();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 0);
    newDocument(*m);
    EXPECT_EQ(m->TB_BelegVK.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), 101);

    abgBis = QDate(2024, 1, 31);
    // The closing date itself is still allowed: 30 January is refused and 31 January passes. The
    // date is set after the module was built and still counts, because the service asks the
    // fixture each time.
    EXPECT_THROW(m->ValidateHeaderField(QStringLiteral("BE_DATUM"), QDate(2024, 1, 30)), kh::TaggedError);
    EXPECT_NO_THROW(m->ValidateHeaderField(QStringLiteral("BE_DATUM"), QDate(2024, 1, 31)));
    EXPECT_THROW(m->ValidateHeaderField(QStringLiteral("BE_ADRESSNR"), QVariant()), kh::TaggedError);

    // Handed over: no deletion, no new address.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_GDI = ?"), {true});
    // The flag was set by SQL behind the module's back, so the header must be read again before
    // the rules can see it.
    m->TB_BelegVK.Refresh();
    m->TB_BelegVK.Edit();
    m->TB_BelegVK.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(10002);
    // A refused address change is reported by the return value and a prompt, whereas the refused
    // deletion below throws Abort.
    EXPECT_FALSE(m->HeaderFieldChanged(QStringLiteral("BE_ADRESSNR")));
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Umbuchen ist nicht mehr möglich")));
    EXPECT_THROW(m->DeleteBeleg(), kh::db::Abort);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Beleg bereits übergeben !")));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 1);
}

// Two posts leave four lines, the article lines of 10 and 5 colli and a deposit line for each. The
// deletion has to take back all of their bookings but writes a single ERASE row for the document,
// not one for each line.
TEST_P(SalesModule, DeletingDocumentRestoresEveryBookingAndWritesOneProtocolRow)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 10);
    m->PostLine();
    appendArticleLine(*m, 5);
    m->PostLine();
    ASSERT_EQ(stock(), -15);
    ASSERT_EQ(depositStock(), 15);
    m->DeleteBeleg();
    EXPECT_EQ(stock(), 0);
    EXPECT_EQ(depositStock(), 0);
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL WHERE PR_AKTION = 'ERASE' AND PR_BELEG = 100")), 1);
}

TEST_P(SalesModule, CustomerChangeReachesEveryLineAndCurrencyChangeConvertsPrices)
{
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10002, 'Zweiter')"));
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (2, 2, 'CHF', 2, ?)"), {false});
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (3, 4, 'USD', 2, ?)"), {false});
    // Without the automatic deposit line the document has just one line, so the queries below can
    // read its fields without a condition.
    vkOptionen = options({3, 5});
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 4);
    m->PostLine();
    kh::db::DataSet& be = m->TB_BelegVK;
    be.Edit();
    be.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(10002);
    // The module is told of the new address while the header is still in edit; the line is checked
    // only after the header's post.
    ASSERT_TRUE(m->HeaderFieldChanged(QStringLiteral("BE_ADRESSNR")));
    be.Post();
    EXPECT_EQ(number(QStringLiteral("SELECT BP_ADRESSNR FROM BELEGPOS")), 10002);

    // 10.00 in currency 2 (factor 2) becomes 5.00 in currency 3 (factor 4), and back.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_EINZELPREIS = 10"));
    db().exec(QStringLiteral("UPDATE BELEG SET BE_WAEHRKZ = 2, BE_WAEHRFAKT = 2, BE_WAEHREURO = ?"), {false});
    // Both datasets are read again because price and currency were just changed by SQL; the
    // conversion would otherwise start from old values.
    be.Refresh();
    m->Tb_BelegPosVK.Refresh();
    // The second pass starts from what the first one stored: 10 x 2 / 4 = 5, then 5 x 4 / 2 = 10.
    // The price goes through the old factor and then the new one.
    for (const auto& [key, expected] : {std::pair{3, 5.0}, std::pair{2, 10.0}}) {
        be.Edit();
        be.FieldByName(QStringLiteral("BE_WAEHRKZ")).setValue(key);
        m->HeaderFieldChanged(QStringLiteral("BE_WAEHRKZ"));
        // Runs after the new key has been reported and before the header is posted, so header and
        // prices change within the same edit.
        m->Waehrungswechsel();
        be.Post();
        EXPECT_NEAR(number(QStringLiteral("SELECT BP_EINZELPREIS FROM BELEGPOS")), expected, 1e-9);
    }
}

// The second module is built on a connection of its own, as only another session can run into the
// header held by the first.
TEST_P(SalesModule, HeaderInEditElsewhereIsRefused)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    expectHeaderRefusedElsewhere(*m, &kh::TDMBelegVK::TB_BelegVK,
                                 [this](kh::db::Connection& other) { return makeModule(QStringLiteral("L"), &other); });
}

// A line's post carries its bookings, its deposit line and the header totals
// in one transaction: the totals take the header as another user left it
// between two lines, and while another user holds the header the post fails
// as a whole and goes through once they let go.
TEST_P(SalesModule, LinePostTakesTheHeaderAsAnotherUserLeftItAndFailsWholeWhileTheyHoldIt)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 10);
    m->PostLine();

    kh::db::Connection other;
    other.open(dbParams());
    auto theirs = makeModule(QStringLiteral("L"), &other);
    // The name is changed over the second connection, so the header held by the first module is
    // now out of date.
    kh::db::DataSet& kopf = theirs->TB_BelegVK;
    kopf.First();
    kopf.Edit();
    kopf.FieldByName(QStringLiteral("BE_NAME1")).setValue(QStringLiteral("Von nebenan"));
    kopf.Post();

    const auto stored = [this](const char* column) {
        return db().selectValue(QStringLiteral("SELECT %1 FROM BELEG").arg(QLatin1String(column)));
    };
    appendArticleLine(*m, 4);
    m->PostLine();
    // Writing the totals from the old copy would wipe out the other user's name. It must survive
    // in the table and also appear in the first module.
    EXPECT_EQ(stored("BE_NAME1").toString().trimmed(), QStringLiteral("Von nebenan"));
    EXPECT_EQ(m->TB_BelegVK.FieldByName(QStringLiteral("BE_NAME1")).asString().trimmed(), QStringLiteral("Von nebenan"));
    // 14 colli at 2.50 and their 14 crates at 1.50.
    EXPECT_NEAR(test::toNumber(stored("BE_NETTO")), 56.0, 1e-9);
    EXPECT_EQ(stock(), -14);

    // The other user now holds the header in edit, so the next line's totals cannot be written.
    // The line, its deposit line and both bookings must fail along with them.
    kopf.Edit();
    appendArticleLine(*m, 2);
    EXPECT_ANY_THROW(m->PostLine());
    EXPECT_TRUE(m->Tb_BelegPosVK.isEditing());
    // Still the four lines of the two earlier posts; neither the new article line nor its deposit
    // line may remain.
    EXPECT_EQ(lineCount(), 4);
    EXPECT_EQ(stock(), -14);
    EXPECT_EQ(depositStock(), 14);
    EXPECT_NEAR(test::toNumber(stored("BE_NETTO")), 56.0, 1e-9);

    kopf.Cancel();
    // Posts the same open line again without entering it anew. With 2 more colli the net is 16 x
    // 2.50 + 16 x 1.50 = 64.00.
    m->PostLine();
    EXPECT_EQ(lineCount(), 6);
    EXPECT_EQ(stock(), -16);
    EXPECT_NEAR(test::toNumber(stored("BE_NETTO")), 64.0, 1e-9);
}

// One line is already booked and one is not, so the walk has to tell them apart: booking both
// again would give -24 instead of -14.
TEST_P(SalesModule, MakingTheDocumentStockEffectiveBooksOnlyTheLinesThatWereNotAndFailsAsAWhole)
{
    vkOptionen = options({3, 5});
    ekOptionen = options({4});   // lot management
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 10);
    m->PostLine();   // stock-effective: -10
    appendArticleLine(*m, 4);
    m->Tb_BelegPosVK.FieldByName(QStringLiteral("BP_LAGER")).setValue(false);
    // The lot number makes this line depend on the PARTIE table once it is booked. While the line
    // is not stock-effective, its post leaves the stock alone.
    m->Tb_BelegPosVK.FieldByName(QStringLiteral("BP_PARTIE")).setValue(500);
    m->PostLine();
    ASSERT_EQ(stock(), -10);

    // A failing booking (the lot table is gone) undoes the whole walk: no
    // line, no flag, no stock moved.
    db().exec(QStringLiteral("DROP TABLE PARTIE"));
    EXPECT_ANY_THROW(m->BelegPosUpdate(HeaderChange::StockFlag));
    EXPECT_EQ(stock(), -10);
    // Only the first line carries the flag, as before the attempt. The second must not keep a flag
    // for a booking that was undone.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_LAGER = ?"), {true}), 1);
    EXPECT_FALSE(m->TB_BelegVK.isEditing());
    EXPECT_FALSE(m->Tb_BelegPosVK.isEditing());

    test::createTables(db(), {QStringLiteral("PARTIE")});
    // The lot starts with zero quantities, so the 4 read at the end can only come from the walk.
    db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_EKMENGE, PA_VKMENGE, PA_EKKOLLI, PA_VKKOLLI, "
                             "PA_EKWERT, PA_VKWERT) VALUES (500, 'A1', 0, 0, 0, 0, 0, 0)"));
    if (!m->Tb_PartieVK.Active())
        m->Tb_PartieVK.Open();
    // Puts the header back to not stock-effective, so that the flag found at the end was set by
    // the walk itself.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_LAGER = ?"), {false});
    m->TB_BelegVK.Refresh();
    m->BelegPosUpdate(HeaderChange::StockFlag);
    EXPECT_EQ(stock(), -14);
    EXPECT_EQ(number(QStringLiteral("SELECT PA_VKMENGE FROM PARTIE WHERE PA_NUMMER = 500")), 4);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_LAGER = ?"), {true}), 1);
}

// The lines are numbered 1 to 4 in the order article, deposit, article, deposit, and the later
// steps work on that same set.
TEST_P(SalesModule, DiscountWalkRenumberingAndDepositListForPrinting)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 10);
    m->PostLine();
    appendArticleLine(*m, 4);
    m->Tb_BelegPosVK.FieldByName(QStringLiteral("BP_ART")).setValue(QStringLiteral("K"));   // a cost article
    m->PostLine();
    ASSERT_EQ(lineCount(), 4);   // two article lines, each with its deposit line

    kh::db::DataSet& be = m->TB_BelegVK;
    be.Edit();
    be.FieldByName(QStringLiteral("BE_RABATT")).setValue(10.0);
    be.Post();
    m->BelegPosUpdate(HeaderChange::Discount);
    // Of the four lines only the ordinary article line takes the header's discount; the cost
    // article and the two deposit lines keep their full amounts.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_RABATT = 10")), 1);
    // 25.00 less 10 % + 10.00 + two deposit lines of 15.00 and 6.00.
    EXPECT_NEAR(number(QStringLiteral("SELECT BE_NETTO FROM BELEG")), 22.5 + 10 + 15 + 6, 1e-9);

    // Renumbers in steps of 5 and keeps the order, so each deposit line stays behind its article
    // line: 1, 2, 3, 4 become 5, 10, 15, 20.
    m->BelegPosNeuNummerieren();
    kh::db::Rows r = db().select(QStringLiteral("SELECT BP_POSNR, BP_POSART FROM BELEGPOS ORDER BY BP_POSNR"));
    QStringList order;
    while (r.next())
        order << r.value(0).toString() + r.value(1).toString();
    EXPECT_EQ(order, (QStringList{QStringLiteral("5A"), QStringLiteral("10P"), QStringLiteral("15A"), QStringLiteral("20P")}));

    m->CopyBelegPosPFToMT();
    // Both deposit lines are of type 3 and still stay separate, with 10 first; they are not merged
    // into one row of 14.
    EXPECT_EQ(m->MT_BelegPosPF.RecordCount(), 2);
    m->MT_BelegPosPF.First();
    EXPECT_EQ(m->MT_BelegPosPF.FieldByName(QStringLiteral("BP_KART_ANZAHL")).asFloat() + 0, 10);
}

// Supplements belong to a document by type and number together. The row inserted here has the same
// number 100 but type R, so the delivery note must not show it.
TEST_P(SalesModule, SupplementsFollowTheDocumentTypeAndNegativeStockOnlyWarns)
{
    db().exec(QStringLiteral("INSERT INTO BELEGZ (BEZ_ART, BEZ_BTYP, BEZ_NUMMER, BEZ_TYP) VALUES ('V', 'R', 100, 'E')"));
    vkOptionen = options({3, 5, 6});
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);   // delivery note 100
    m->Tb_BelegZ.Open();
    EXPECT_TRUE(m->Tb_BelegZ.IsEmpty());   // invoice 100's supplement is not this document's
    m->Tb_BelegZ.Append();
    // Only the kind is entered; document type and number have to be filled in by the module, as
    // the count below shows.
    m->Tb_BelegZ.FieldByName(QStringLiteral("BEZ_TYP")).setValue(QStringLiteral("E"));
    m->Tb_BelegZ.Post();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGZ WHERE BEZ_BTYP = 'L' AND BEZ_NUMMER = 100")), 1);

    appendArticleLine(*m, 3, 0);
    m->PostLine();
    // The warning does not stop the post: the 3 colli are booked and the stock goes to -3.
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Negativer Lagerbestand !")));
    EXPECT_EQ(stock(), -3);
}

// The conversion divides by the new factor, so a factor of 0 has no valid result and has to be
// refused before the first line is touched.
TEST_P(SalesModule, CurrencyWithFactorZeroIsRefusedBeforeAnyPriceChanges)
{
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (2, 0, 'XXX', 2, ?)"), {false});
    vkOptionen = options({});
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendArticleLine(*m, 4);
    m->PostLine();
    kh::db::DataSet& be = m->TB_BelegVK;
    be.Edit();
    be.FieldByName(QStringLiteral("BE_WAEHRKZ")).setValue(2);
    m->HeaderFieldChanged(QStringLiteral("BE_WAEHRKZ"));
    EXPECT_ANY_THROW(m->Waehrungswechsel());
    EXPECT_EQ(number(QStringLiteral("SELECT BP_EINZELPREIS FROM BELEGPOS")), 2.5);
    // The header is still in edit with the refused key; cancelling drops it without storing.
    be.Cancel();
}

TEST_P(SalesModule, ChosenCustomerIsCopiedIntoTheHeaderAndStored)
{
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_ORT) VALUES (10002, 'Gemüse Krause', 'Köln')"));
    kh::db::Table& kunden = open(QStringLiteral("KUNDEN"));
    // The module copies from the row this table stands on, so the cursor must be on customer 10002
    // before the assignment.
    ASSERT_TRUE(kunden.Locate(QStringLiteral("KD_NUMMER"), 10002));
    // Has to come before makeModule, which hands the pointer over when the services are built.
    kundenStamm = &kunden;
    auto m = makeModule(QStringLiteral("R"));
    newDocument(*m);
    m->Kundenzuweisen(m->TB_BelegVK);
    // Kundenzuweisen posts the header itself, so the test can read the stored row without a Post
    // of its own.
    EXPECT_FALSE(m->TB_BelegVK.isEditing());
    kh::db::Rows r = db().select(QStringLiteral("SELECT BE_ADRESSNR, BE_NAME1, BE_ORT FROM BELEG"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toInt(), 10002);
    EXPECT_EQ(r.value(1).toString(), QStringLiteral("Gemüse Krause"));
    EXPECT_EQ(r.value(2).toString(), QStringLiteral("Köln"));
}

// No line exists while the cases run: ValidateLineField judges the value handed to it. Price kinds
// 0 to 3 pass, their neighbours -1 and 4 do not, and a null value is refused rather than read as
// 0.
TEST_P(SalesModule, LineKindAndPriceKindAreCheckedAndANewTaxKeyTakesItsRate)
{
    db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ) VALUES (2, 19)"));
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    const struct
    {
        const char* field;
        QVariant value;
        bool ok;
    } cases[] = {
        {"BP_POSART", QStringLiteral("A"), true},   {"BP_POSART", QStringLiteral("T"), true},
        {"BP_POSART", QStringLiteral("X"), false},  {"BP_POSART", QString(), false},
        {"BP_PREISART", 0, true},                   {"BP_PREISART", 3, true},
        {"BP_PREISART", 4, false},                  {"BP_PREISART", -1, false},
        {"BP_PREISART", QVariant(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value.toString().toStdString());
        try {
            m->ValidateLineField(QLatin1String(c.field), c.value);
            // Together with the check in the handler this catches both mistakes, a wrong value
            // that passes and a right one that is refused.
            EXPECT_TRUE(c.ok);
        } catch (const kh::TaggedError& e) {
            EXPECT_FALSE(c.ok);
            EXPECT_EQ(e.message(), QStringLiteral("Eingaben fehlerhaft !"));
        }
    }

    // A stored line takes the new key's rate; a line being inserted keeps its own.
    vkOptionen = options({});
    appendArticleLine(*m, 4);
    m->PostLine();
    kh::db::DataSet& bp = m->Tb_BelegPosVK;
    bp.Edit();
    bp.FieldByName(QStringLiteral("BP_SS")).setValue(2);
    m->LineFieldChanged(QStringLiteral("BP_SS"));
    EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_STSATZ")).asFloat(), 19);
    m->PostLine();
    EXPECT_EQ(number(QStringLiteral("SELECT BP_STSATZ FROM BELEGPOS")), 19);
    appendArticleLine(*m, 1);
    bp.FieldByName(QStringLiteral("BP_SS")).setValue(2);
    m->LineFieldChanged(QStringLiteral("BP_SS"));
    // The line is still being inserted, so it keeps the 7 it was given even though key 2 stands
    // for 19.
    EXPECT_EQ(bp.FieldByName(QStringLiteral("BP_STSATZ")).asFloat(), 7);
    bp.Cancel();
}

KH_INSTANTIATE_DB_TEST(SalesModule);

} // namespace
