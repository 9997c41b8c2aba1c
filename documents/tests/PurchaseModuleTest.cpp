// The purchase document module on both engines: bookings of every type and
// line kind and their reversal, lots, the automatic deposit line, the price
// written back into the main article, the header rules, the supplier's
// document-number check, one transaction per user action, deletion and
// unlocking with right and password, and the supplement sum.
#include "documents/tests/PurchaseModuleFixture.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::test::PurchaseModuleDbTest;

namespace {

class PurchaseModule : public PurchaseModuleDbTest {};

// Writes one field of the current row, which must already be in edit or insert state. Names are
// plain Latin-1 literals.
void setField(kh::db::DataSet& ds, const char* name, const QVariant& v)
{
    ds.FieldByName(QString::fromLatin1(name)).setValue(v);
}

TEST_P(PurchaseModule, EveryTypeAndKindBooksByItsSignAndDeletingTakesEverythingBack)
{
    // The sign multiplies each expected quantity: 10 colli give +10 for L, R and K, -10 for G and
    // 0 for B, whose 10 show up in AR_BEMENGE instead.
    const struct
    {
        const char* art;
        int sign;        // stock and purchase columns
        bool ordered;    // a purchase order books what is on order only
    } types[] = {{"B", 0, true}, {"L", +1, false}, {"R", +1, false}, {"G", -1, false}, {"K", +1, false}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.art);
        // Balances are compared with this snapshot after the deletion. Because each type must
        // return to it, the next type in the loop can again expect plain figures such as 10 and 4.
        const auto start = balances();
        auto m = makeModule(QString::fromLatin1(t.art));
        newDocument(*m);
        appendLine(*m, 10);
        m->PostLine();
        appendLine(*m, 4, QStringLiteral("P"));
        m->PostLine();
        // These 7 colli are on article A1 too, yet the stock expected below stays at 10, so a U
        // line must not book. The T line carries no quantity at all.
        appendLine(*m, 7, QStringLiteral("U"));
        m->PostLine();
        appendLine(*m, 0, QStringLiteral("T"));
        m->PostLine();
        ASSERT_EQ(lineCount(), 4);

        auto b = balances();
        EXPECT_EQ(b["AR_BESTAND A1"], 10 * t.sign);
        EXPECT_EQ(b["AR_EKMENGE A1"], 10 * t.sign);
        EXPECT_EQ(b["AR_BEMENGE A1"], t.ordered ? 10 : 0);
        EXPECT_EQ(b["PF_EKMENGE"], 4 * t.sign);
        // The account is kept per line kind and number, so the article's 10 and the deposit's 4
        // land in separate entries.
        EXPECT_EQ(b["AA_EKMENGE A A1"], 10 * t.sign);
        EXPECT_EQ(b["AA_EKMENGE P 3"], 4 * t.sign);

        // 10 -> 12 books 2 more; a text edit books nothing.
        kh::db::DataSet& bp = m->TB_BELEGPOSEK;
        // The cursor still stands on the T line posted last, so the article line has to be found
        // before it is edited. The second Edit further down relies on PostLine leaving the cursor
        // on that line.
        ASSERT_TRUE(bp.Locate(QStringLiteral("BP_POSART"), QStringLiteral("A")));
        bp.Edit();
        setField(bp, "BP_KART_ANZAHL", 12.0);
        setField(bp, "BP_MENGE", 12.0);
        m->PostLine();
        bp.Edit();
        setField(bp, "BP_BEZEICHNUNG", QStringLiteral("Boskop"));
        m->PostLine();
        b = balances();
        EXPECT_EQ(b["AR_BESTAND A1"], 12 * t.sign);
        EXPECT_EQ(b["AA_EKMENGE A A1"], 12 * t.sign);
        EXPECT_EQ(b["AR_BEMENGE A1"], t.ordered ? 12 : 0);

        // Deletion has to reverse the edited quantity, 12, and not the 10 first posted; otherwise
        // 2 colli would remain and the snapshot would not match.
        m->DeleteBeleg();
        EXPECT_EQ(balances(), start);
        EXPECT_EQ(lineCount(), 0);
    }
}

// The quantity stays 10 through both posts, so a plain new-minus-old difference would be 0.
// Expecting 10 shows that a line whose flag was off counts as nothing booked before. The account
// ends at 10 and not 20, so it too is booked once.
TEST_P(PurchaseModule, TickingStockFlagBooksInFullAndUntickedLinesBookNothing)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendLine(*m, 10);
    setField(m->TB_BELEGPOSEK, "BP_LAGER", false);
    m->PostLine();
    EXPECT_EQ(balances()["AR_BESTAND A1"], 0);
    m->TB_BELEGPOSEK.Edit();
    setField(m->TB_BELEGPOSEK, "BP_LAGER", true);
    m->PostLine();
    EXPECT_EQ(balances()["AR_BESTAND A1"], 10);
    EXPECT_EQ(balances()["AA_EKMENGE A A1"], 10);
}

TEST_P(PurchaseModule, NewDeliveryLineCreatesOneLinkedLotAndLaterPostsBookDifferences)
{
    // Option 4 is added to the default set here, as in the other tests that expect lot bookings.
    ekOptionen = options({2, 3, 4});
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendLine(*m, 10);
    m->PostLine();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PARTIE WHERE PA_NUMMER <> 500")), 1);
    // The fixture's lot counter starts at 700, so the first lot drawn has that number, and the
    // line must carry it after the post.
    EXPECT_EQ(lineValue(QStringLiteral("BP_PARTIE")).toLongLong(), 700);
    EXPECT_EQ(number(QStringLiteral("SELECT PA_EKMENGE FROM PARTIE WHERE PA_NUMMER = 700")), 10);
    EXPECT_EQ(number(QStringLiteral("SELECT PA_LIEFER FROM PARTIE WHERE PA_NUMMER = 700")), 10001);

    kh::db::DataSet& bp = m->TB_BELEGPOSEK;
    bp.Edit();
    setField(bp, "BP_KART_ANZAHL", 12.0);
    setField(bp, "BP_MENGE", 12.0);
    m->PostLine();
    EXPECT_EQ(number(QStringLiteral("SELECT PA_EKMENGE FROM PARTIE WHERE PA_NUMMER = 700")), 12);
    // The two lots are the seeded 500 and the new 700. Posting the line again adds 2 to lot 700
    // and must not draw another.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PARTIE")), 2);

    // A second lot for the same line is refused.
    m->PartieAnlegen();
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Partie bereits angelegt !")));
    EXPECT_EQ(lineValue(QStringLiteral("BP_PARTIE")).toLongLong(), 700);

    // The lot stands at 12 after the edit, so deleting the line has to take off all 12.
    m->DeleteLine();
    EXPECT_EQ(number(QStringLiteral("SELECT PA_EKMENGE FROM PARTIE WHERE PA_NUMMER = 700")), 0);
}

TEST_P(PurchaseModule, LotsAreCreatedOnlyForDeliveriesInModeZeroOfLotSuppliersAndArticles)
{
    // The first row meets every condition and gets a lot. The later rows change the document type,
    // the option or one of the two lot flags. For invoices the option decides: 46 alone gives a
    // lot, 48 gives none.
    const struct
    {
        const char* name;
        const char* art;
        QString vk;
        bool supplier;
        bool article;
        int lots;
    } cases[] = {
        {"delivery, mode 0", "L", options({}), true, true, 1},
        {"invoice, 48 last", "R", options({48}), true, true, 0},
        {"invoice, 46 alone", "R", options({46}), true, true, 1},
        {"manual mode", "L", options({47}), true, true, 0},
        {"order", "B", options({}), true, true, 0},
        {"credit note", "G", options({}), true, true, 0},
        {"supplier without lots", "L", options({}), false, true, 0},
        {"article without lots", "L", options({}), true, false, 0},
    };
    ekOptionen = options({2, 3, 4});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lots of the previous case are cleared so that each count starts at zero. Lot numbers
        // keep rising across the cases, which is why lots are counted here and not looked up by
        // number.
        db().exec(QStringLiteral("DELETE FROM PARTIE WHERE PA_NUMMER <> 500"));
        db().exec(QStringLiteral("UPDATE LIEFER SET LI_PARTIE = ?"), {c.supplier});
        db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_PARTIE = ?"), {c.article});
        vkOptionen = c.vk;
        auto m = makeModule(QString::fromLatin1(c.art));
        newDocument(*m);
        appendLine(*m, 10);
        m->PostLine();
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PARTIE WHERE PA_NUMMER <> 500")), c.lots);
        m->DeleteBeleg();
    }
}

// The line names lot 500 itself, so no new lot is involved: the credit note takes 10 off it and
// the complaint adds 10. With LI_PARTIE off the same credit note must leave the lot alone, even
// though the line names it.
TEST_P(PurchaseModule, CreditNoteAndComplaintBookOntoTheChosenLotOfALotSupplierAndTheirDeletionTakesItBack)
{
    ekOptionen = options({2, 3, 4});
    const struct
    {
        const char* art;
        bool lotSupplier;
        int sign;
    } cases[] = {{"G", true, -1}, {"K", true, +1}, {"G", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.art) + (c.lotSupplier ? "" : " without lots"));
        db().exec(QStringLiteral("UPDATE LIEFER SET LI_PARTIE = ?"), {c.lotSupplier});
        auto m = makeModule(QString::fromLatin1(c.art));
        newDocument(*m);
        appendLine(*m, 10, QStringLiteral("A"), 500);
        m->PostLine();
        EXPECT_EQ(balances()["PA_EKMENGE"], 10 * c.sign);
        // Taking the line back returns the lot to 0, which is also the starting point the next
        // case needs.
        m->DeleteLine();
        EXPECT_EQ(balances()["PA_EKMENGE"], 0);
    }
}

// The expected line count is 2 where the post adds a deposit line to the article line, and 1 where
// it does not. LI_PFAND works in reverse: true means that the supplier gets no deposit line.
TEST_P(PurchaseModule, DepositLineOnlyForDeliveriesAndInvoicesOfSuppliersChargedForDeposit)
{
    ekOptionen = options({2, 3, 6});
    const struct
    {
        const char* art;
        bool lieferantOhnePfand;
        int lines;
    } cases[] = {{"L", false, 2}, {"R", false, 2}, {"B", false, 1}, {"G", false, 1}, {"K", false, 1}, {"L", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.art) + (c.lieferantOhnePfand ? " LI_PFAND" : ""));
        // This removes the lines directly in the table, past the module, so nothing is booked
        // back. The deposit stock therefore keeps the quantities of earlier cases and is set to 0
        // before it is checked further down.
        db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
        db().exec(QStringLiteral("UPDATE LIEFER SET LI_PFAND = ?"), {c.lieferantOhnePfand});
        auto m = makeModule(QString::fromLatin1(c.art));
        newDocument(*m);
        appendLine(*m, 10);
        m->PostLine();
        EXPECT_EQ(lineCount(), c.lines);
    }

    // The deposit line: deposit type's price and tax key (option 9 set), the
    // article line's colli, booked into the deposit stock.
    db().exec(QStringLiteral("UPDATE LIEFER SET LI_PFAND = ?"), {false});
    db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
    db().exec(QStringLiteral("UPDATE PFANDART SET PF_EKMENGE = 0"));
    // With option 9 the deposit line takes the deposit type's key, 1. The supplier's key is 2, so
    // the check on BP_SS below tells the two sources apart.
    ekOptionen = options({2, 3, 6, 9});
    {
        auto m = makeModule(QStringLiteral("L"));
        newDocument(*m);
        appendLine(*m, 10);
        m->PostLine();
        EXPECT_EQ(lineValue(QStringLiteral("BP_HAUPTARTIKEL"), QStringLiteral("P")).toString().trimmed(), QStringLiteral("3"));
        EXPECT_EQ(test::toNumber(lineValue(QStringLiteral("BP_EINZELPREIS"), QStringLiteral("P"))), 1.5);
        EXPECT_EQ(test::toNumber(lineValue(QStringLiteral("BP_KART_ANZAHL"), QStringLiteral("P"))), 10);
        EXPECT_EQ(lineValue(QStringLiteral("BP_SS"), QStringLiteral("P")).toInt(), 1);
        // The article line has position 1, and the deposit line comes directly after it.
        EXPECT_EQ(lineValue(QStringLiteral("BP_POSNR"), QStringLiteral("P")).toInt(), 2);
        EXPECT_EQ(balances()["PF_EKMENGE"], 10);
        // Header totals: 10 x 2.50 + 10 x 1.50.
        EXPECT_NEAR(number(QStringLiteral("SELECT BE_NETTO FROM BELEG")), 40.0, 1e-9);
    }
    // Option 9 off: the supplier's deposit tax key (2, 19 %) wins.
    db().exec(QStringLiteral("DELETE FROM BELEGPOS"));
    // The options change before the new module posts. The rate must follow the key: key 2 belongs
    // to 19 % in the tax table, while the article line itself was entered with 7 %.
    ekOptionen = options({2, 3, 6});
    auto m = makeModule(QStringLiteral("R"));
    newDocument(*m);
    appendLine(*m, 5);
    m->PostLine();
    EXPECT_EQ(lineValue(QStringLiteral("BP_SS"), QStringLiteral("P")).toInt(), 2);
    EXPECT_EQ(test::toNumber(lineValue(QStringLiteral("BP_STSATZ"), QStringLiteral("P"))), 19);
}

// The deposit stock is moved by the colli and not by the quantity: with 0 colli and a quantity of
// 3, nothing may be booked.
TEST_P(PurchaseModule, DepositLineWithoutColliBooksNoDepositStock)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendLine(*m, 0, QStringLiteral("P"));
    setField(m->TB_BELEGPOSEK, "BP_MENGE", 3.0);
    m->PostLine();
    EXPECT_EQ(balances()["PF_EKMENGE"], 0);
}

TEST_P(PurchaseModule, PurchasePriceIsWrittenBackAndWithOption8TheSalesPricesFollow)
{
    // The markup factor is 50 and option 14 makes it a percentage, so a purchase price of 3.00
    // gives a sales price of 3.00 x 1.5 = 4.50.
    db().exec(QStringLiteral("INSERT INTO PARAMETER (PA_FAKTOR1) VALUES (50)"));
    stOptionen = options({14});   // markups in percent
    ekOptionen = options({2, 3, 5});
    {
        auto m = makeModule(QStringLiteral("L"));
        newDocument(*m);
        appendLine(*m, 10);
        m->PostLine();
    }
    EXPECT_EQ(number(QStringLiteral("SELECT HA_EKPREIS FROM HAUPTARTIKEL")), 2.5);
    // Without option 8 only the purchase price moves. The sales price may still be NULL at this
    // point, which COALESCE turns into 0.
    EXPECT_EQ(number(QStringLiteral("SELECT COALESCE(HA_PREIS1, 0) FROM HAUPTARTIKEL")), 0);

    ekOptionen = options({2, 3, 5, 8});
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendLine(*m, 10);
    // A price other than the 2.50 already stored is needed, or the check could not tell a new
    // write from the old value.
    setField(m->TB_BELEGPOSEK, "BP_EINZELPREIS", 3.0);
    m->PostLine();
    EXPECT_EQ(number(QStringLiteral("SELECT HA_EKPREIS FROM HAUPTARTIKEL")), 3.0);
    EXPECT_EQ(number(QStringLiteral("SELECT HA_PREIS1 FROM HAUPTARTIKEL")), 4.5);
}

TEST_P(PurchaseModule, FailedBookingUndoesLineLotAndStock)
{
    ekOptionen = options({2, 3, 4});
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    // Dropping the account table makes the booking fail in the middle of the post. The header was
    // stored before, so it remains, and only the effects of the line have to vanish.
    db().exec(QStringLiteral("DROP TABLE ADRARTIKEL"));
    appendLine(*m, 10);
    EXPECT_ANY_THROW(m->PostLine());
    // The line stays in edit, so what was entered is not lost and the post can be tried again.
    EXPECT_TRUE(m->TB_BELEGPOSEK.isEditing());
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PARTIE WHERE PA_NUMMER <> 500")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COALESCE(SUM(AR_BESTAND), 0) FROM ARTIKEL")), 0);
    EXPECT_NEAR(number(QStringLiteral("SELECT BE_NETTO FROM BELEG")), 0.0, 1e-9);

    // Refused by the line check: only a beep.
    m->TB_BELEGPOSEK.Cancel();
    appendLine(*m, 10);
    setField(m->TB_BELEGPOSEK, "BP_HAUPTARTIKEL", QString());
    EXPECT_THROW(m->PostLine(), kh::db::Abort);
    // The count is 1 over the whole test, so the failed booking above gave no beep and the refused
    // line gave exactly one. The Abort type separates this refusal from a database error.
    EXPECT_EQ(beeps, 1);
}

TEST_P(PurchaseModule, HeaderRules)
{
    auto m = makeModule(QStringLiteral("R"));
    numberFails = true;
    // The number is drawn when the header is appended, not when it is posted, so a failed draw
    // already stops here.
    EXPECT_THROW(m->TB_BelegEK.Append(), kh::db::Abort);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("konnte keine neue Belegnummer erzeugen !")));
    numberFails = false;

    m->TB_BelegEK.Append();
    // No supplier has been entered, so the header is refused. This Append has drawn number 100,
    // and Cancel does not give it back, which is why the stored document further down has number
    // 101.
    EXPECT_THROW(m->TB_BelegEK.Post(), kh::db::Abort);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Beleg nicht korrekt !")));
    m->TB_BelegEK.Cancel();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 0);

    m->LagerortVorgabe = QStringLiteral("H1");
    newDocument(*m);
    kh::db::Rows r = db().select(QStringLiteral("SELECT BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_LAGERORT, BE_ERFUSER FROM BELEG"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("E"));
    EXPECT_EQ(r.value(1).toString(), QStringLiteral("R"));
    EXPECT_EQ(r.value(2).toInt(), 101);   // a failed draw uses no number
    EXPECT_EQ(r.value(3).toString().trimmed(), QStringLiteral("H1"));
    EXPECT_EQ(r.value(4).toString().trimmed(), QStringLiteral("MEIER"));

    // An unknown kind raises an error, while a known one is accepted in lower case as well.
    EXPECT_THROW(m->ValidateLineField(QStringLiteral("BP_POSART"), QStringLiteral("X")), kh::TaggedError);
    EXPECT_NO_THROW(m->ValidateLineField(QStringLiteral("BP_POSART"), QStringLiteral("u")));

    // Handed over to accounting: no deletion.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_GDI = ?"), {true});
    // The flag was set by SQL behind the module's back, so the header has to be read again before
    // the module can see it.
    m->TB_BelegEK.Refresh();
    EXPECT_THROW(m->DeleteBeleg(), kh::db::Abort);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Beleg bereits übergeben !")));
    // The two ways to delete differ in how they refuse: DeleteBeleg throws, BelegLoeschen returns
    // false. The empty caption list shows that the refusal comes before any password question.
    EXPECT_FALSE(m->BelegLoeschen());
    EXPECT_TRUE(passwordCaptions.isEmpty());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 1);
}

TEST_P(PurchaseModule, SupplierDocumentNumberIsCheckedOnlyWithOption29AgainstTheSuppliersOtherDocuments)
{
    db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1) VALUES (10002, 'Zweiter')"));
    auto m = makeModule(QStringLiteral("R"));
    newDocument(*m);   // 100: supplier 10001, LS-1
    kh::db::DataSet& be = m->TB_BelegEK;
    be.Edit();
    setField(be, "BE_NUMMER_LIEFERANT", QStringLiteral("LS-1"));
    be.Post();
    // After these two calls the cursor is on document 102, which has the same supplier as 100. The
    // checks below depend on which header is current.
    newDocument(*m, 10002);   // 101: another supplier
    newDocument(*m);          // 102: supplier 10001

    const QVariant nummer = QStringLiteral("LS-1");
    EXPECT_NO_THROW(m->ValidateHeaderField(QStringLiteral("BE_NUMMER_LIEFERANT"), nummer));   // option off
    // The module already exists, but it asks for its options anew, so the change takes effect at
    // once.
    ekOptionen = options({2, 3, 29});
    try {
        m->ValidateHeaderField(QStringLiteral("BE_NUMMER_LIEFERANT"), nummer);
        ADD_FAILURE() << "number in use accepted";
    } catch (const kh::TaggedError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nummer schon vorhanden"));
    }
    // Document 101 belongs to supplier 10002, for whom LS-1 is still free. Document 100 holds LS-1
    // itself and must not collide with its own entry.
    ASSERT_TRUE(be.Locate(QStringLiteral("BE_NUMMER"), 101));
    EXPECT_NO_THROW(m->ValidateHeaderField(QStringLiteral("BE_NUMMER_LIEFERANT"), nummer));
    ASSERT_TRUE(be.Locate(QStringLiteral("BE_NUMMER"), 100));
    EXPECT_NO_THROW(m->ValidateHeaderField(QStringLiteral("BE_NUMMER_LIEFERANT"), nummer));
}

TEST_P(PurchaseModule, DeletionNeedsRightAndPasswordAndRemovesLinesSupplementsAndLogsOnce)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendLine(*m, 10);
    m->PostLine();
    // Both supplements have number 100 and differ only in document type. Deleting delivery 100
    // must remove the L row and leave the R row of an invoice with the same number.
    db().exec(QStringLiteral("INSERT INTO BELEGZ (BEZ_ART, BEZ_BTYP, BEZ_NUMMER, BEZ_TYP) VALUES ('E', 'L', 100, 'E')"));
    db().exec(QStringLiteral("INSERT INTO BELEGZ (BEZ_ART, BEZ_BTYP, BEZ_NUMMER, BEZ_TYP) VALUES ('E', 'R', 100, 'E')"));
    db().exec(QStringLiteral("INSERT INTO BELEGPOSZ (BP_LFDNUMMER, BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER) "
                             "VALUES (1, 'E', 'L', 100)"));

    // Each refusal is tried alone, first the missing right and then the wrong password. Both must
    // leave the document and its stock of 10 as they were.
    rights = false;
    EXPECT_FALSE(m->BelegLoeschen());
    rights = true;
    passwordGiven = false;
    EXPECT_FALSE(m->BelegLoeschen());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 1);
    EXPECT_EQ(balances()["AR_BESTAND A1"], 10);

    passwordGiven = true;
    EXPECT_TRUE(m->BelegLoeschen());
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Wollen Sie den Beleg wirklich löschen ?")));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 0);
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(balances()["AR_BESTAND A1"], 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGZ WHERE BEZ_BTYP = 'L'")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGZ WHERE BEZ_BTYP = 'R'")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOSZ")), 0);
    kh::db::Rows r = db().select(QStringLiteral("SELECT PR_AKTION, PR_BELEG, PR_TEXT FROM PROTOKOLL"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString().trimmed(), QStringLiteral("ERASE"));
    EXPECT_EQ(r.value(1).toInt(), 100);
    EXPECT_EQ(r.value(2).toString().trimmed(), QStringLiteral("Einkaufsbeleg gelöscht"));
    // A second row would mean that a refused attempt was logged too, or that the deletion was
    // logged twice.
    EXPECT_FALSE(r.next());
}

TEST_P(PurchaseModule, DeletionThatFailsAtItsProtocolRowLeavesDocumentAndBookings)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendLine(*m, 10);
    m->PostLine();
    // Without its table the protocol row cannot be written, so the deletion fails after it has
    // begun. Document, line and stock must all come back, and so must the line in the module's own
    // dataset, which the last check reads.
    db().exec(QStringLiteral("DROP TABLE PROTOKOLL"));
    EXPECT_ANY_THROW(m->DeleteBeleg());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 1);
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(balances()["AR_BESTAND A1"], 10);
    EXPECT_EQ(m->TB_BELEGPOSEK.RecordCount(), 1);
}

TEST_P(PurchaseModule, UnlockingNeedsRightTwoAndPasswordAndIsLogged)
{
    auto m = makeModule(QStringLiteral("R"));
    newDocument(*m);
    rights = false;
    EXPECT_FALSE(m->BelegEntsperren());
    rights = true;
    passwordGiven = false;
    EXPECT_FALSE(m->BelegEntsperren());
    // Neither refusal may leave a protocol row. The successful call afterwards must leave exactly
    // one, carrying the document number.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL")), 0);
    passwordGiven = true;
    EXPECT_TRUE(m->BelegEntsperren());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PROTOKOLL WHERE PR_AKTION = 'ENTSPERRT' AND PR_BELEG = 100")), 1);
}

TEST_P(PurchaseModule, HeaderChangesWalkIntoTheLinesWithoutBooking)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendLine(*m, 10);
    m->PostLine();
    appendLine(*m, 4);
    // The cost article is the line that the discount has to pass over, which is why only one of
    // the two lines is expected to carry 10 % later.
    setField(m->TB_BELEGPOSEK, "BP_ART", QStringLiteral("K"));   // a cost article
    m->PostLine();
    const auto booked = balances();

    kh::db::DataSet& be = m->TB_BelegEK;
    be.Edit();
    setField(be, "BE_DATUM", QDate(2024, 4, 2));
    ASSERT_TRUE(m->HeaderFieldChanged(QStringLiteral("BE_DATUM")));
    be.Post();
    // Posting the header is enough to bring the date into both lines. The discount further down is
    // carried over by an explicit BelegPosUpdate after the post.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_DATUM = ?"), {QDate(2024, 4, 2)}), 2);

    be.Edit();
    setField(be, "BE_RABATT", 10.0);
    be.Post();
    m->BelegPosUpdate(HeaderChange::Discount);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_RABATT = 10")), 1);
    // 25.00 less 10 % + 10.00 for the cost article.
    EXPECT_NEAR(number(QStringLiteral("SELECT BE_NETTO FROM BELEG")), 22.5 + 10, 1e-9);
    // The snapshot was taken after both lines were posted, so any booking caused by rewriting the
    // lines would show up here.
    EXPECT_EQ(balances(), booked);
}

TEST_P(PurchaseModule, CostSupplementsSumTheirEntriesAndTheProducerRowKeepsItsResult)
{
    auto m = makeModule(QStringLiteral("R"));
    newDocument(*m);
    m->Tb_BelegZ.Open();
    // Both rows get the same entries and differ only in type. For K the sum replaces the 950
    // entered: 100 - 30 = 70, the second amount being deducted with its BEZ_AZ12 at 1. For E the
    // 950 stays.
    for (const char* typ : {"K", "E"}) {
        m->Tb_BelegZ.Append();
        setField(m->Tb_BelegZ, "BEZ_TYP", QString::fromLatin1(typ));
        setField(m->Tb_BelegZ, "BEZ_W11", 100.0);
        setField(m->Tb_BelegZ, "BEZ_W12", 30.0);
        setField(m->Tb_BelegZ, "BEZ_AZ12", QStringLiteral("1"));
        setField(m->Tb_BelegZ, "BEZ_EO", 950.0);
        m->Tb_BelegZ.Post();
    }
    EXPECT_EQ(number(QStringLiteral("SELECT BEZ_EO FROM BELEGZ WHERE BEZ_TYP = 'K'")), 70);
    EXPECT_EQ(number(QStringLiteral("SELECT BEZ_EO FROM BELEGZ WHERE BEZ_TYP = 'E'")), 950);
    // The test never fills these three key columns, so the rows must have taken them from the
    // current header.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGZ WHERE BEZ_ART = 'E' AND BEZ_BTYP = 'R' AND BEZ_NUMMER = 100")), 2);
}

// The helper receives the header dataset as a member pointer and a factory for a second module, so
// that the same document can be opened over another connection.
TEST_P(PurchaseModule, HeaderInEditElsewhereIsRefused)
{
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    expectHeaderRefusedElsewhere(*m, &kh::TDMBelegEK::TB_BelegEK,
                                 [this](kh::db::Connection& other) { return makeModule(QStringLiteral("L"), &other); });
}

// A line's post carries its bookings, its lot, its deposit line and the
// header totals in one transaction: the totals take the header as another
// user left it between two lines, and while another user holds the header
// the post fails as a whole (no lot, no deposit line left behind in the
// module's lines) and goes through once they let go.
TEST_P(PurchaseModule, LinePostTakesTheHeaderAsAnotherUserLeftItAndFailsWholeWhileTheyHoldIt)
{
    ekOptionen = options({2, 3, 4, 6});
    auto m = makeModule(QStringLiteral("L"));
    newDocument(*m);
    appendLine(*m, 10);
    m->PostLine();

    // The second user needs a connection of their own, since a change made over the first would
    // belong to the same session.
    kh::db::Connection other;
    other.open(dbParams());
    auto theirs = makeModule(QStringLiteral("L"), &other);
    kh::db::DataSet& kopf = theirs->TB_BelegEK;
    kopf.First();
    kopf.Edit();
    setField(kopf, "BE_NAME1", QStringLiteral("Von nebenan"));
    kopf.Post();

    // Both readers go to the database and not to the module's datasets. The document is the only
    // one stored, so no condition is needed.
    const auto stored = [this](const char* column) {
        return db().selectValue(QStringLiteral("SELECT %1 FROM BELEG").arg(QLatin1String(column)));
    };
    const auto lots = [this] { return number(QStringLiteral("SELECT COUNT(*) FROM PARTIE WHERE PA_NUMMER <> 500")); };
    appendLine(*m, 4);
    m->PostLine();
    EXPECT_EQ(stored("BE_NAME1").toString().trimmed(), QStringLiteral("Von nebenan"));
    // The module's own header must show the other user's name as well, or its next post could
    // write the old one back.
    EXPECT_EQ(m->TB_BelegEK.FieldByName(QStringLiteral("BE_NAME1")).asString().trimmed(), QStringLiteral("Von nebenan"));
    // 14 colli at 2.50 and their 14 crates at 1.50.
    EXPECT_NEAR(test::toNumber(stored("BE_NETTO")), 56.0, 1e-9);
    EXPECT_EQ(balances()["AR_BESTAND A1"], 14);
    EXPECT_EQ(lots(), 2);

    // From here the other user holds the header, so the post cannot update the totals and has to
    // give up its line, lot and deposit line with them.
    kopf.Edit();
    appendLine(*m, 2);
    EXPECT_ANY_THROW(m->PostLine());
    EXPECT_TRUE(m->TB_BELEGPOSEK.isEditing());
    // Four lines are the two article lines and their two deposit lines. The stocks stay at 14, and
    // 14 x (2.50 + 1.50) = 56.00.
    EXPECT_EQ(lineCount(), 4);
    EXPECT_EQ(balances()["AR_BESTAND A1"], 14);
    EXPECT_EQ(balances()["PF_EKMENGE"], 14);
    EXPECT_EQ(lots(), 2);
    EXPECT_NEAR(test::toNumber(stored("BE_NETTO")), 56.0, 1e-9);

    kopf.Cancel();
    // The refused line is still in edit, so posting again is enough and nothing is entered twice.
    // It adds two lines, one lot and 2 x 4.00, which brings the total to 64.00.
    m->PostLine();
    EXPECT_EQ(lineCount(), 6);
    EXPECT_EQ(balances()["AR_BESTAND A1"], 16);
    EXPECT_EQ(balances()["PF_EKMENGE"], 16);
    EXPECT_EQ(lots(), 3);
    EXPECT_NEAR(test::toNumber(stored("BE_NETTO")), 64.0, 1e-9);
}

// A TEST_P suite runs only when it is instantiated with parameters, so without this line none of
// the tests above would be executed.
KH_INSTANTIATE_DB_TEST(PurchaseModule);

} // namespace
