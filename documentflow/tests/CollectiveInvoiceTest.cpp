// The sales collective invoice run on both engines: what an invoice gathers,
// deposit invoices, marked notes, delivery addresses, currencies, locked
// notes and a customer that fails.
#include "documentflow/TDMSAMMEL.h"
#include "documentflow/tests/FlowFixture.h"

#include "core/db/Table.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Seeds customers and delivery notes through SQL, lets TDMSAMMEL turn them into invoices, then
// checks the tables, the returned counts, the module's document list and its log. note() builds
// the usual two-line input, module() opens the tables and fixes the invoice date, numbered()
// supplies invoice numbers, and positions() shows which note each invoice line came from. The
// tests steer a run through Lauf and the two lists passed to Sammelrechnung, customers first and
// marked notes second. The number counter lives in the fixture, so a second run within a test
// continues where the first stopped.
class CollectiveInvoice : public test::FlowDbTest
{
protected:
    std::unique_ptr<TDMSAMMEL> module(DocumentFlowServices s)
    {
        auto m = std::make_unique<TDMSAMMEL>(db(), s);
        m->OpenTables();
        // The invoice date, 31 March, is later than the date of any note the tests create, so a
        // line carrying the invoice date cannot be mistaken for one that kept its note's date.
        m->Lauf.belegdatum = belegdatum;
        return m;
    }
    DocumentFlowServices numbered()
    {
        DocumentFlowServices s = services();
        // The lambda captures the fixture, which outlives the module a test holds locally. Deposit
        // invoices draw from the same counter as collective ones, and both must ask for V and R.
        s.neueBelegNummer = [this](const QString& t, const QString& a, qint64& n) {
            EXPECT_EQ(t + a, "VR");
            n = next++;
            return true;
        };
        return s;
    }
    // A delivery note with two article lines (kolli k and k+1) for the customer.
    qint64 note(qint64 kunde, qint64 nr, int day, const QVariantMap& values = {})
    {
        // The last digit of the number sets the kolli: note 12 gets lines of 2 and 3, note 13
        // lines of 3 and 4. The returned key is what a test passes to Sammelrechnung to mark this
        // note.
        const qint64 lfd = header("V", "L", nr, kunde, QDate(2024, 3, day), values);
        line("V", "L", nr, "A", nr % 10, 1);
        line("V", "L", nr, "A", nr % 10 + 1, 2);
        return lfd;
    }
    int count(const QString& where, const QVariantList& p = {})
    {
        // The argument starts with the table name, not with a condition, because it is appended
        // directly after FROM.
        return int(number(QStringLiteral("SELECT COUNT(*) FROM ") + where, p));
    }
    QStringList positions(qint64 rechnung)
    {
        QStringList out;
        // An entry "5:12" means position 5, taken over from note 12. Sorting by position makes the
        // list show the sequence of the lines on the invoice.
        kh::db::Rows r = db().select("SELECT BP_POSNR, BP_URBELEG FROM BELEGPOS WHERE BP_BELEGART = 'R' AND BP_BELEGNUMMER = ? "
                                     "ORDER BY BP_POSNR",
                                     {rechnung});
        while (r.next())
            out << r.value(0).toString() + ":" + r.value(1).toString();
        return out;
    }
    qint64 next = 5000;
    const QDate belegdatum{2024, 3, 31};
};

// What a run made comes back from the run itself: a run that never starts
// (declined, or nothing chosen) reports nothing finished, whatever an earlier
// run of the same module left in its log.
TEST_P(CollectiveInvoice, TheRunAnswersWhatItMadeAndWhetherItFinished)
{
    customer(10001, 2);
    note(10001, 11, 5);
    note(10001, 12, 1);
    auto m = module(numbered());
    m->SetFaelligkeit(1);
    m->Lauf.kundenAuswahl = 2;

    const CollectiveRunResult made = m->Sammelrechnung({}, {});
    EXPECT_TRUE(made.finished);
    EXPECT_EQ(made.count, 1);
    // An entry joins the document kind, its number and the customer number: S for the collective
    // invoice, then 5000 and 10001.
    EXPECT_EQ(made.documents, QStringList{"S-5000/10001"});

    const struct
    {
        const char* name;
        int kundenAuswahl;
        bool declined;
    } notStarted[] = {{"declined", 2, true}, {"no customer marked", 1, false}};
    for (const auto& c : notStarted) {
        SCOPED_TRACE(c.name);
        m->Lauf.kundenAuswahl = c.kundenAuswahl;
        // Clearing the queue keeps an unused answer of one case from deciding the next one.
        prompts.answers.clear();
        if (c.declined)
            prompts.answers.enqueue(false);
        const CollectiveRunResult none = m->Sammelrechnung({}, {});
        EXPECT_FALSE(none.finished);
        EXPECT_EQ(none.count, 0);
        EXPECT_TRUE(none.documents.isEmpty());
    }
}

TEST_P(CollectiveInvoice, WeeklyCustomerGetsOneInvoiceOfAllNotesInNoteOrder)
{
    customer(10001, 2);
    customer(10002, 4);   // monthly: not in the weekly run
    // The dates run against the note numbers: 12 is from the 1st, 13 from the 3rd and 11 from the
    // 5th. A run that sorted by number would therefore fail the position check below.
    note(10001, 11, 5);
    note(10001, 12, 1);
    note(10001, 13, 3);
    note(10002, 14, 3);
    // Gives both lines of note 13 a supplement row under the same BP_LFDNUMMER. The two
    // supplements must follow their lines to the invoice.
    db().exec("INSERT INTO BELEGPOSZ (BP_LFDNUMMER, BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_KOST1) "
              "SELECT BP_LFDNUMMER, 'V', 'L', 13, 1 FROM BELEGPOS WHERE BP_BELEGNUMMER = 13");
    auto m = module(numbered());
    m->SetFaelligkeit(1);
    m->Lauf.kundenAuswahl = 2;

    EXPECT_EQ(m->Sammelrechnung({}, {}).count, 1);

    EXPECT_EQ(m->Belege, QStringList{"S-5000/10001"});
    // The notes are used up by the run: the three of customer 10001 are gone, and the one delivery
    // note left is 14 of the monthly customer.
    EXPECT_EQ(count("BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'L' AND BE_ADRESSNR = 10001"), 0);
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L'"), 1);
    // Lines in the order of their notes' dates, numbered in steps of five.
    EXPECT_EQ(positions(5000), (QStringList{"5:12", "10:12", "15:13", "20:13", "25:11", "30:11"}));
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGNUMMER = 5000 AND BP_DATUM = ?", {belegdatum}), 6);
    EXPECT_EQ(count("BELEGPOSZ WHERE BP_BELEGART = 'R' AND BP_BELEGNUMMER = 5000"), 2);
    // A line takes the invoice date but remembers the note's own date in BP_URDATUM; the two lines
    // of note 12 carry 1 March there.
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGNUMMER = 5000 AND BP_URDATUM = ?", {QDate(2024, 3, 1)}), 2);
    // Totals are the lines': (2+3 + 3+4 + 1+2) colli at 2.50, 7 % VAT.
    EXPECT_NEAR(number("SELECT BE_NETTO FROM BELEG WHERE BE_NUMMER = 5000"), 37.5, 1e-9);
    // 37.50 plus 7 % is 40.125, which is rounded to 40.13. Nothing is paid yet, so the open amount
    // equals the gross.
    EXPECT_NEAR(number("SELECT BE_BRUTTO FROM BELEG WHERE BE_NUMMER = 5000"), 40.13, 1e-9);
    EXPECT_NEAR(number("SELECT BE_OP FROM BELEG WHERE BE_NUMMER = 5000"), 40.13, 1e-9);
    EXPECT_EQ(db().selectValue("SELECT BE_DATUM FROM BELEG WHERE BE_NUMMER = 5000").toDate(), belegdatum);
    EXPECT_EQ(db().selectValue("SELECT BE_FALLDAT FROM BELEG WHERE BE_NUMMER = 5000").toDate(), belegdatum.addDays(14));
    EXPECT_EQ(number("SELECT BE_DRUCKZAHL FROM BELEG WHERE BE_NUMMER = 5000"), 0);
    EXPECT_FALSE(db().selectValue("SELECT BE_AUSGEDRUCKT FROM BELEG WHERE BE_NUMMER = 5000").toBool());
    EXPECT_TRUE(db().selectValue("SELECT BE_URBELEG FROM BELEG WHERE BE_NUMMER = 5000").isNull());
    // The copy keeps the note's users.
    EXPECT_EQ(text("SELECT BE_ERFUSER FROM BELEG WHERE BE_NUMMER = 5000"), "HUBER");

    const QStringList& log = m->Protokoll;
    const qsizetype k = log.indexOf("Kunden-Nr :10001");
    // Stops here when the customer's entry is missing, since a slice taken from index -1 would
    // only produce a confusing mismatch.
    ASSERT_GE(k, 0);
    EXPECT_EQ(log.mid(k, 8), (QStringList{"Kunden-Nr :10001", "  Sammelbeleg : 5000 erstellt", "    LS : 12 ok",
                                          "    Lieferschein gelöscht", "    LS : 13 ok", "    Lieferschein gelöscht",
                                          "    LS : 11 ok", "    Lieferschein gelöscht"}));
    EXPECT_TRUE(log.first().startsWith("Start Sammelrechnung "));
    EXPECT_TRUE(log.last().startsWith("Ende Sammelrechnung "));
    // The file name carries 20240320-1030 and not the invoice date of 31 March, so the name does
    // not depend on belegdatum.
    EXPECT_TRUE(QFile::exists(tempDir() + "/LOG/SARE-20240320-1030.txt"));
    EXPECT_EQ(m->LogDatei, tempDir() + "/LOG/SARE-20240320-1030.txt");
}

TEST_P(CollectiveInvoice, DepositLinesGoToADepositInvoiceOnlyWhenTheirNoteIsTaken)
{
    customer(10001, 2, true);
    const qint64 a = note(10001, 21, 1);
    const qint64 b = note(10001, 22, 2);
    // Four crates at position 3, behind the two article lines that note() wrote.
    line("V", "L", 22, "P", 4, 3);
    auto m = module(numbered());
    m->Tb_Kunden.Locate("KD_NUMMER", 10001);
    m->Lauf.kundenAuswahl = 0;
    // With belegArt 1 and no marked notes the run takes all notes of the customer; further down,
    // belegArt 0 restricts it to the marked one.
    m->Lauf.belegArt = 1;

    EXPECT_EQ(m->Sammelrechnung({10001}, {}).count, 2);
    EXPECT_EQ(m->Belege, (QStringList{"S-5000/10001", "P-5001/10001"}));
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGNUMMER = 5001"), 1);
    // The deposit line is moved, not copied: it appears on 5001 with note 22 as its source and is
    // absent from 5000.
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGNUMMER = 5001 AND BP_POSART = 'P' AND BP_URBELEG = 22"), 1);
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGNUMMER = 5000 AND BP_POSART = 'P'"), 0);
    EXPECT_NEAR(number("SELECT BE_NETTO FROM BELEG WHERE BE_NUMMER = 5001"), 6.0, 1e-9);
    // 4 crates at 1.50 with 7 % VAT.
    EXPECT_NEAR(number("SELECT BE_PFANDWERT FROM BELEG WHERE BE_NUMMER = 5001"), 6.0, 1e-9);
    EXPECT_NEAR(number("SELECT BE_PFANDSTEUER FROM BELEG WHERE BE_NUMMER = 5001"), 0.42, 1e-9);
    EXPECT_NEAR(number("SELECT BE_BRUTTO FROM BELEG WHERE BE_NUMMER = 5001"), 6.42, 1e-9);
    // The deposit invoice has MEIER as its user, whereas a collective invoice keeps HUBER from the
    // note it was copied from.
    EXPECT_EQ(text("SELECT BE_ERFUSER FROM BELEG WHERE BE_NUMMER = 5001"), "MEIER");
    // Numbering starts afresh on the deposit invoice: the line was position 3 on its note and is
    // position 5 here.
    EXPECT_EQ(positions(5001), QStringList{"5:22"});
    (void)a;
    (void)b;

    // The deposit line of a note that is not taken opens nothing.
    const qint64 c = note(10001, 23, 3);
    note(10001, 24, 4);
    line("V", "L", 24, "P", 2, 3);
    // The new notes were inserted by SQL after the module opened its tables, so the open dataset
    // has to be read again before the next run.
    m->Tb_Beleg.Refresh();
    m->Lauf.belegArt = 0;
    EXPECT_EQ(m->Sammelrechnung({10001}, {c}).count, 1);
    EXPECT_EQ(m->Belege, QStringList{"S-5002/10001"});
    // Note 24 keeps its two article lines and its deposit line, and the run draws no number for a
    // deposit invoice.
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGNUMMER = 24"), 3);
}

TEST_P(CollectiveInvoice, MarkedNotesAndDeliveryAddressesAndCurrenciesMakeTheirOwnInvoices)
{
    customer(10001, 2);
    // The differing names reveal which note the invoice header was copied from.
    note(10001, 31, 1, {{"BE_NAME1", "Erster"}, {"BE_LIEFADR", 1}});
    const qint64 m2 = note(10001, 32, 2, {{"BE_NAME1", "Zweiter"}, {"BE_LIEFADR", 1}});
    note(10001, 33, 3, {{"BE_NAME1", "Dritter"}, {"BE_LIEFADR", 2}});
    const qint64 m4 = note(10001, 34, 4, {{"BE_NAME1", "Vierter"}, {"BE_LIEFADR", 2}});
    auto m = module(numbered());
    m->Tb_Kunden.Locate("KD_NUMMER", 10001);

    // Two of four marked: those two, the header from the first marked one.
    EXPECT_EQ(m->Sammelrechnung({10001}, {m2, m4}).count, 1);
    EXPECT_EQ(text("SELECT BE_NAME1 FROM BELEG WHERE BE_BELEGART = 'R'"), "Zweiter");
    EXPECT_EQ(positions(5000), (QStringList{"5:32", "10:32", "15:34", "20:34"}));
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L'"), 2);
    EXPECT_TRUE(prompts.texts.contains("2 Belege ausgewählt !"));

    // All notes per delivery address: 1, 1, 2 (+ one in another currency).
    note(10001, 35, 5, {{"BE_LIEFADR", 1}});
    note(10001, 36, 6, {{"BE_LIEFADR", 1}, {"BE_WAEHRKZ", 2}});
    note(10001, 37, 7, {{"BE_LIEFADR", 1}, {"BE_URAUFTRAG", 555}});   // another order
    m->SetLieferadressOrdnung(true);
    m->Lauf.belegArt = 1;
    m->Lauf.lieferadresse = true;
    // Notes 31, 33, 35, 36 and 37 are left. 31 and 35 share address, currency and order; 33
    // differs by address, 36 by currency and 37 by order, which makes four invoices.
    EXPECT_EQ(m->Sammelrechnung({10001}, {}).count, 4);
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'R' AND BE_URAUFTRAG = 555"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS WHERE BP_URBELEG = 37 AND BP_BELEGNUMMER = "
                     "(SELECT BE_NUMMER FROM BELEG WHERE BE_URAUFTRAG = 555)"),
              2);
    // Numbers above 5000 leave out the first run's invoice, which also has address 1 from the
    // header of note 32. A missing order may be stored as null or as 0.
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'R' AND BE_NUMMER > 5000 AND BE_LIEFADR = 1 AND BE_WAEHRKZ = 1 AND "
                    "(BE_URAUFTRAG IS NULL OR BE_URAUFTRAG = 0)"),
              1);
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'R' AND BE_LIEFADR = 1 AND BE_WAEHRKZ = 2"), 1);
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'R' AND BE_NUMMER > 5000 AND BE_LIEFADR = 2"), 1);
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'R' AND BP_URBELEG IN (31, 35)"), 4);
    // Four lines on one distinct invoice number prove that notes 31 and 35 were really put
    // together.
    EXPECT_EQ(number("SELECT COUNT(DISTINCT BP_BELEGNUMMER) FROM BELEGPOS WHERE BP_URBELEG IN (31, 35)"), 1);
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L'"), 0);
}

TEST_P(CollectiveInvoice, AFailingCustomerIsUndoneLoggedAndEndsTheRun)
{
    customer(10001, 2);
    customer(10002, 2);
    customer(10003, 2);
    note(10001, 41, 1);
    note(10002, 42, 1);
    // With the 7 % of the two standard lines these make five different tax rates on one invoice,
    // which is what makes customer 10002 fail.
    const double rates[] = {19, 5, 10, 16};
    for (int i = 0; i < 4; ++i)   // a fifth rate beside 7 %
        line("V", "L", 42, "A", 1, 3 + i, {{"BP_STSATZ", rates[i]}});
    note(10003, 43, 1);
    auto m = module(numbered());
    m->Lauf.kundenAuswahl = 2;
    EXPECT_THROW(m->Sammelrechnung({}, {}), std::exception);

    // Work is kept per customer: the invoice finished before the failure stays, while the failing
    // customer's changes are rolled back.
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'R' AND BE_ADRESSNR = 10001"), 1);
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'R' AND BE_ADRESSNR = 10002"), 0);
    // Two standard lines and four with other rates are all delivery note lines again. Note 43 is
    // untouched because the run ended before its customer.
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'L' AND BP_BELEGNUMMER = 42"), 6);
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L' AND BE_NUMMER IN (42, 43)"), 2);
    EXPECT_EQ(m->Belege, QStringList{"S-5000/10001"});
    EXPECT_EQ(m->Anzahl, 1);
    EXPECT_TRUE(m->Protokoll.contains("Fehler beim Aktualisieren des Belegposition"));
    EXPECT_FALSE(m->Protokoll.contains("Kunden-Nr :10003"));
    // The log must reach the disk even though the run threw, and it must not report the undone
    // invoice 5001 as created.
    QFile f(m->LogDatei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(saved.contains("Fehler beim Aktualisieren des Belegposition"));
    EXPECT_FALSE(saved.contains("Sammelbeleg : 5001"));
}

TEST_P(CollectiveInvoice, NoNumberUndoesTheCustomerAndEndsTheRunQuietly)
{
    customer(10001, 2);
    customer(10002, 2);
    note(10001, 51, 1);
    note(10002, 52, 1);
    DocumentFlowServices s = services();
    int calls = 0;
    s.neueBelegNummer = [&calls](const QString&, const QString&, qint64& n) {
        // The first customer gets 6000; the second call yields 0 and returns false. Unlike the
        // failure above, this ends the run without an exception.
        n = ++calls == 1 ? 6000 : 0;
        return n != 0;
    };
    auto m = module(s);
    m->Lauf.kundenAuswahl = 2;
    EXPECT_EQ(m->Sammelrechnung({}, {}).count, 1);
    // The 0 in the message is the number that the service left behind.
    EXPECT_TRUE(m->Protokoll.contains("  0 konnte nicht erstellt werden - Abbruch"));
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L' AND BE_NUMMER = 52"), 1);
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'L' AND BP_BELEGNUMMER = 52"), 2);
}

TEST_P(CollectiveInvoice, ANoteAnotherUserHoldsIsSkippedAndLogged)
{
    customer(10001, 2);
    note(10001, 61, 1);
    note(10001, 62, 2);
    auto other = openSecondConnection();
    kh::db::Table t(*other, "BELEGPOS");
    // One line of note 62 is enough. The filter is set before Open so that this line is the
    // current record when Edit takes hold of it.
    t.setFilterCondition("BP_BELEGNUMMER = 62 AND BP_POSNR = 2");
    t.Open();
    t.Edit();
    auto m = module(numbered());
    m->Lauf.kundenAuswahl = 2;
    EXPECT_EQ(m->Sammelrechnung({}, {}).count, 1);
    EXPECT_TRUE(m->Protokoll.contains("    LS : 62 gesperrt - übersprungen"));
    // Both lines stay on the note although only the second is held: a note is taken whole or not
    // at all.
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'L' AND BP_BELEGNUMMER = 62"), 2);
    EXPECT_EQ(positions(5000), (QStringList{"5:61", "10:61"}));
    t.Cancel();
}

TEST_P(CollectiveInvoice, DepositSummaryHoldsTheDepositLinesByMainArticle)
{
    customer(10001, 2);
    note(10001, 71, 1);
    // Main article 7 comes before 3 by position, so the summary order checked below can only come
    // from sorting by main article.
    line("V", "L", 71, "P", 2, 3, {{"BP_HAUPTARTIKEL", "7"}});
    line("V", "L", 71, "P", 3, 4, {{"BP_HAUPTARTIKEL", "3"}});
    db().exec("INSERT INTO PFANDART (PF_NUMMER, PF_PREIS) VALUES (7, 1)");
    auto m = module(numbered());
    m->Lauf.kundenAuswahl = 2;
    ASSERT_EQ(m->Sammelrechnung({}, {}).count, 1);
    // The customer and the invoice are made current first, because the filter and the copy take no
    // arguments and work on the module's own tables.
    m->Tb_Kunden.Locate("KD_NUMMER", 10001);
    ASSERT_TRUE(m->Tb_BelegRE.Locate("BE_NUMMER", 5000));
    m->SetPfandFilter(true);
    m->CopyBelegPosPFToMT();
    // The invoice holds four lines, two article and two deposit. The filter leaves two in the line
    // table, and the summary has the two deposit lines.
    EXPECT_EQ(m->Tb_BelegPosRE.RecordCount(), 2);
    ASSERT_EQ(m->MT_belegPosPF.RecordCount(), 2);
    m->MT_belegPosPF.First();
    EXPECT_EQ(m->MT_belegPosPF.FieldByName("BP_HAUPTARTIKEL").asString().trimmed(), "3");
    m->MT_belegPosPF.Next();
    EXPECT_EQ(m->MT_belegPosPF.FieldByName("BP_HAUPTARTIKEL").asString().trimmed(), "7");

    // Marking raises the print count from 0 to 1 and sets the printed flag in the same call.
    m->SetDruckKZ(m->Tb_BelegRE);
    EXPECT_EQ(number("SELECT BE_DRUCKZAHL FROM BELEG WHERE BE_NUMMER = 5000"), 1);
    EXPECT_TRUE(db().selectValue("SELECT BE_AUSGEDRUCKT FROM BELEG WHERE BE_NUMMER = 5000").toBool());
}

TEST_P(CollectiveInvoice, AnInvoiceBeyondTheLastPositionNumberIsRefusedNotWrapped)
{
    customer(10001, 2);
    header("V", "L", 81, 10001, QDate(2024, 3, 1));
    // 6,554 lines: from 5 in steps of 5 the last would be 32,770.
    db().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6554) "
              "INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSART, BP_POSNR, BP_ADRESSNR, BP_DATUM, "
              "BP_KART_ANZAHL, BP_MENGE, BP_EINZELPREIS, BP_NETTO, BP_WARENWERT, BP_SS, BP_STSATZ) "
              "SELECT 'V', 'L', 81, 'A', i, 10001, ?, 1, 1, 1, 1, 1, 1, 7 FROM n",
              {QDate(2024, 3, 1)});
    auto m = module(numbered());
    m->Lauf.kundenAuswahl = 2;
    // 6,553 lines would end at 32,765, still below 32,767, the largest signed 16-bit value. One
    // more line passes it, and the run has to throw.
    EXPECT_THROW(m->Sammelrechnung({}, {}), std::exception);
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'L' AND BP_BELEGNUMMER = 81"), 6554);
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'R'"), 0);
    // The highest position is still the note's own 6554, so no line kept a number from the
    // abandoned renumbering.
    EXPECT_EQ(number("SELECT MAX(BP_POSNR) FROM BELEGPOS"), 6554);
}

KH_INSTANTIATE_DB_TEST(CollectiveInvoice);

} // namespace
