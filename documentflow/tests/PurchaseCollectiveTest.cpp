// The purchase collective invoice on both engines: invoices per supplier run,
// line numbering, dates, notes other users hold, a failing number range.
#include "documentflow/TDMSAMMELEK.h"
#include "documentflow/tests/FlowFixture.h"

#include "core/db/Table.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Builds supplier delivery notes (kind 'L') and reads back the invoices (kind 'R') that
// Sammelrechnung makes of them.
class PurchaseCollective : public test::FlowDbTest
{
protected:
    DocumentFlowServices numbered()
    {
        // Replaces the number range with a counter and checks that "E" and "R" are what is asked
        // for. The counter runs on through all runs of one test, so a test finds its invoices
        // relative to next and not by fixed numbers.
        DocumentFlowServices s = services();
        s.neueBelegNummer = [this](const QString& t, const QString& a, qint64& n) {
            EXPECT_EQ(t + a, "ER");
            n = next++;
            return true;
        };
        return s;
    }
    // Suppliers A, A, B: notes 1 and 2 of 70001 (two lines each), note 3 of 70002.
    QList<qint64> threeNotes()
    {
        // Note i is dated i March and gets lines of i and i + 1 colli, so notes 1 and 2 together
        // hold 1+2+2+3 = 8. The returned header keys are what Sammelrechnung takes as its marked
        // notes.
        QList<qint64> marked;
        const qint64 sup[] = {70001, 70001, 70002};
        for (int i = 1; i <= 3; ++i) {
            marked << header("E", "L", i, sup[i - 1], QDate(2024, 3, i));
            line("E", "L", i, "A", i, 7);
            line("E", "L", i, "A", i + 1, 9);
        }
        return marked;
    }
    QStringList positions(qint64 rechnung)
    {
        // Each entry reads "position:source note"; "3:2" is position 3 of the invoice, taken from
        // note 2.
        QStringList out;
        kh::db::Rows r = db().select("SELECT BP_POSNR, BP_URBELEG FROM BELEGPOS WHERE BP_KENNZEICHEN = 'E' AND BP_BELEGART = 'R' "
                                     "AND BP_BELEGNUMMER = ? ORDER BY BP_POSNR",
                                     {rechnung});
        while (r.next())
            out << r.value(0).toString() + ":" + r.value(1).toString();
        return out;
    }
    int count(const QString& where, const QVariantList& p = {})
    {
        // The argument starts with the table name, since it is appended directly behind FROM.
        return int(number(QStringLiteral("SELECT COUNT(*) FROM ") + where, p));
    }
    qint64 next = 8000;
};

TEST_P(PurchaseCollective, SuppliersAABGiveTwoInvoicesNumberedInTheOrderMoved)
{
    // The second pass switches on option 18, with which the invoice lines keep the date of their
    // note instead of taking the day of the run.
    for (bool keep : {false, true}) {
        db().exec("DELETE FROM BELEG");
        db().exec("DELETE FROM BELEGPOS");
        stOptionen = keep ? options({18}) : options({});
        const QList<qint64> marked = threeNotes();
        TDMSAMMELEK m(db(), numbered());
        m.OpenTables();
        EXPECT_EQ(m.Sammelrechnung(marked), 2);
        // Two numbers were drawn: in the first pass 8000 and 8001, with next now at 8002.
        const qint64 a = next - 2, b = next - 1;
        EXPECT_EQ(m.Belege, (QStringList{QStringLiteral("70001-%1").arg(a), QStringLiteral("70002-%1").arg(b)}));
        // Positions run on across the notes of one supplier and start again at 1 with the next
        // supplier.
        EXPECT_EQ(positions(a), (QStringList{"1:1", "2:1", "3:2", "4:2"}));
        EXPECT_EQ(positions(b), (QStringList{"1:3", "2:3"}));
        EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L'"), 0);
        // Totals are the lines': (1+2 + 2+3) colli at 2.50 and 7 %; open as an invoice.
        EXPECT_NEAR(number("SELECT BE_NETTO FROM BELEG WHERE BE_NUMMER = ?", {a}), 20, 1e-9);
        // 8 colli at 2.50 give 20.00 net; 7 % adds 1.40, so 21.40 is open.
        EXPECT_NEAR(number("SELECT BE_OP FROM BELEG WHERE BE_NUMMER = ?", {a}), 21.4, 1e-9);
        EXPECT_EQ(db().selectValue("SELECT BE_DATUM FROM BELEG WHERE BE_NUMMER = ?", {a}).toDate(), jetzt.date());
        EXPECT_EQ(text("SELECT BE_ERFUSER FROM BELEG WHERE BE_NUMMER = ?", {a}), "MEIER");
        EXPECT_EQ(number("SELECT BE_DRUCKZAHL FROM BELEG WHERE BE_NUMMER = ?", {a}), 0);
        EXPECT_EQ(db().selectValue("SELECT BP_DATUM FROM BELEGPOS WHERE BP_URBELEG = 2 AND BP_POSNR = 3").toDate(),
                  keep ? QDate(2024, 3, 2) : jetzt.date())
            << keep;
        // The source date is that of the note in both passes, whatever the option does to the
        // line's own date.
        EXPECT_EQ(db().selectValue("SELECT BP_URDATUM FROM BELEGPOS WHERE BP_URBELEG = 2 AND BP_POSNR = 3").toDate(),
                  QDate(2024, 3, 2));
        EXPECT_EQ(prompts.texts.last(), "Belegerstellung beende. Es wurden 2 erstellt.");
    }
}

TEST_P(PurchaseCollective, ANoteInEditAsksBeforeAnythingOfItsInvoiceIsWritten)
{
    for (bool end : {false, true}) {
        db().exec("DELETE FROM BELEG");
        db().exec("DELETE FROM BELEGPOS");
        // The texts are cleared so that the lock question of the first pass cannot satisfy the
        // check in the second.
        prompts.texts.clear();
        const QList<qint64> marked = threeNotes();
        // An edit on a second connection holds note 2, as another user would. Note 2 shares its
        // supplier with note 1, so the lock concerns an invoice that has a free note as well.
        auto other = openSecondConnection();
        kh::db::Table t(*other, "BELEG");
        t.setFilterCondition("BE_KENNZEICHEN = 'E' AND BE_NUMMER = 2");
        t.Open();
        t.Edit();
        prompts.answers.clear();
        prompts.answers << true << end;   // start the run; then the answer to the lock question
        TDMSAMMELEK m(db(), numbered());
        m.OpenTables();
        const int made = m.Sammelrechnung(marked);
        EXPECT_TRUE(prompts.texts.contains("Beleg 2 gesperrt - abbrechen"));
        // Ending the run leaves all three notes and their six lines. Going on leaves out only note
        // 2: supplier 70001 is invoiced with note 1 alone, and 70002 gets its invoice as usual.
        if (end) {
            EXPECT_EQ(made, 0);
            EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L'"), 3);
            EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'L'"), 6);
        } else {
            EXPECT_EQ(made, 2);
            EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L'"), 1);
            EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'L' AND BP_BELEGNUMMER = 2"), 2);
            EXPECT_EQ(positions(next - 2), (QStringList{"1:1", "2:1"}));
        }
        // The edit has to end before the next pass deletes and rebuilds the same rows.
        t.Cancel();
    }
}

TEST_P(PurchaseCollective, ANumberRangeWithoutNumberUndoesTheInvoiceAndSaysSo)
{
    const QList<qint64> marked = threeNotes();
    DocumentFlowServices s = services();
    // The return value decides, not n: a number is filled in here, yet the run must treat the call
    // as failed.
    s.neueBelegNummer = [](const QString&, const QString&, qint64& n) {
        n = 1;
        return false;
    };
    bool hidden = false;
    RunProgress p;
    // finish must be called on the failing path too, or a progress display would stay open.
    p.finish = [&hidden] { hidden = true; };
    TDMSAMMELEK m(db(), s);
    m.OpenTables();
    EXPECT_EQ(m.Sammelrechnung(marked, p), 0);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(prompts.texts.last().startsWith("Code 1  Fehler - Bitte Nummernkreis prüfen!"));
    // The notes and lines are all back as delivery notes, and no invoice header remains.
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L'"), 3);
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'L'"), 6);
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'R'"), 0);
}

KH_INSTANTIATE_DB_TEST(PurchaseCollective);

} // namespace
