// The document takeover on both engines: what a taken-over document carries,
// the bookings of offers, documents other users hold, failing number ranges
// and a failing booking in the middle of a document.
#include "documentflow/TDMWANDELN.h"
#include "documentflow/tests/FlowFixture.h"

#include "documents/TDMBelegVK.h"

#include "core/db/Table.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Seeds headers and lines in BELEG and BELEGPOS, runs TDMWANDELN::Uebernahme over a list of
// BE_LFDNR keys and reads the result back with SQL. A takeover rewrites the rows in place: the key
// stays, while kind, number and date change and the old number and date move to the UR columns.
// The return value is the number of documents taken over, so a skipped or refused document shows
// there as well as in the prompts. New numbers come from the seeded number range or from a
// neueBelegNummer callback, which a case sets before it constructs the module.
class Takeover : public test::FlowDbTest
{
protected:
    // Uses the fixture's services unchanged. Cases with their own number source fill a
    // DocumentFlowServices and construct TDMWANDELN themselves.
    std::unique_ptr<TDMWANDELN> module()
    {
        return std::make_unique<TDMWANDELN>(db(), services());
    }
    // The text is pasted behind FROM, so it has to start with the table name, as in "BELEG WHERE
    // ...".
    int count(const QString& where, const QVariantList& p = {})
    {
        return int(number(QStringLiteral("SELECT COUNT(*) FROM ") + where, p));
    }
    // The takeover date. It differs from the dates of the seeded documents, so an old date left
    // standing is noticed.
    const QDate d{2024, 3, 18};
};

TEST_P(Takeover, DeliveryNoteBecomesAnOpenInvoiceInPlaceWithoutBookingAgain)
{
    // 899 is the last number used, so the invoice gets 900.
    numberRange(QStringLiteral("V"), QStringLiteral("R"), 899);
    const qint64 lfd = header("V", "L", 4711, 10001, QDate(2024, 3, 1), {{"BE_ZBTAGE", 10}});
    line("V", "L", 4711, "A", 10, 1);
    line("V", "L", 4711, "P", 4, 2);
    line("V", "L", 4711, "T", 0, 3);
    // The two side tables find their document by kind and number rather than by key, so they have
    // to be renumbered together with it or their rows would be orphaned.
    db().exec(QStringLiteral("INSERT INTO BELEGZ (BEZ_ART, BEZ_BTYP, BEZ_NUMMER, BEZ_TYP, BEZ_P11) VALUES ('V', 'L', 4711, 'A', 'x')"));
    db().exec("INSERT INTO BELEGPOSZ (BP_LFDNUMMER, BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_KOST1) "
              "SELECT BP_LFDNUMMER, 'V', 'L', 4711, 1 FROM BELEGPOS WHERE BP_POSNR = 1");
    const double stockBefore = stock();

    EXPECT_EQ(module()->Uebernahme("V", "L", "R", {lfd}, d), 1);

    EXPECT_EQ(text("SELECT BE_BELEGART FROM BELEG WHERE BE_LFDNR = ?", {lfd}), "R");
    EXPECT_EQ(number("SELECT BE_NUMMER FROM BELEG WHERE BE_LFDNR = ?", {lfd}), 900);
    EXPECT_EQ(number("SELECT BE_URBELEG FROM BELEG WHERE BE_LFDNR = ?", {lfd}), 4711);
    EXPECT_EQ(db().selectValue("SELECT BE_URDATUM FROM BELEG WHERE BE_LFDNR = ?", {lfd}).toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(db().selectValue("SELECT BE_DATUM FROM BELEG WHERE BE_LFDNR = ?", {lfd}).toDate(), d);
    // The print marks belong to the delivery note; as an invoice the document has not been printed
    // yet.
    EXPECT_FALSE(db().selectValue("SELECT BE_AUSGEDRUCKT FROM BELEG WHERE BE_LFDNR = ?", {lfd}).toBool());
    EXPECT_TRUE(db().selectValue("SELECT BE_DRUCKDATUM FROM BELEG WHERE BE_LFDNR = ?", {lfd}).isNull());
    // An invoice is an open item from now on, due by its own date.
    EXPECT_EQ(number("SELECT BE_OP FROM BELEG WHERE BE_LFDNR = ?", {lfd}), 107);
    // Ten days of payment term count from the invoice date: 18 March gives 28 March, whereas the
    // delivery note's 1 March would give 11 March.
    EXPECT_EQ(db().selectValue("SELECT BE_FALLDAT FROM BELEG WHERE BE_LFDNR = ?", {lfd}).toDate(), d.addDays(10));
    EXPECT_EQ(text("SELECT BE_USER FROM BELEG WHERE BE_LFDNR = ?", {lfd}), "HUBER");

    // The text line, which has no quantity, moves along with the article and deposit lines.
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'R' AND BP_BELEGNUMMER = 900 AND BP_URBELEG = 4711 AND BP_DATUM = ?", {d}), 3);
    EXPECT_EQ(count("BELEGPOS WHERE BP_URDATUM = ?", {QDate(2024, 3, 1)}), 3);
    EXPECT_EQ(count("BELEGZ WHERE BEZ_BTYP = 'R' AND BEZ_NUMMER = 900"), 1);
    EXPECT_EQ(count("BELEGPOSZ WHERE BP_BELEGART = 'R' AND BP_BELEGNUMMER = 900"), 1);
    EXPECT_EQ(stock(), stockBefore);
    // The document was moved, not copied, so no delivery note is left.
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L'"), 0);
}

TEST_P(Takeover, OfferBecomesDeliveryNoteBookingItsStockLinesOnceAndItsDeletionRestoresAll)
{
    // The module that deletes the document later gets these same option strings, so booking and
    // reversal work under equal settings.
    ekOptionen = options({4});
    vkOptionen = options({5});
    const qint64 lfd = header("V", "N", 50, 10001, QDate(2024, 3, 1));
    line("V", "N", 50, "A", 10, 1, {{"BP_PARTIE", 500}});
    line("V", "N", 50, "P", 4, 2);
    line("V", "N", 50, "T", 0, 3);
    line("V", "N", 50, "A", 5, 4, {{"BP_LAGER", false}});   // the target would not book it either
    auto m = module();
    services();
    DocumentFlowServices s = services();
    // The number must be requested for the target kind L, not for the offer's kind N.
    s.neueBelegNummer = [](const QString& t, const QString& a, qint64& n) {
        EXPECT_EQ(t, "V");
        EXPECT_EQ(a, "L");
        n = 777;
        return true;
    };
    TDMWANDELN w(db(), s);
    EXPECT_EQ(w.Uebernahme("V", "N", "L", {lfd}, d), 1);

    // Only the first article line counts: 10 leave the stock, while the 5 of the line without
    // stock booking stay out, so the result is -10 and not -15.
    EXPECT_EQ(stock(), -10);
    EXPECT_EQ(number("SELECT PA_VKMENGE FROM PARTIE WHERE PA_NUMMER = 500"), 10);
    EXPECT_EQ(number("SELECT PF_VKMENGE FROM PFANDART WHERE PF_NUMMER = 3"), 4);
    // All four lines change kind and number, including the two that book nothing.
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'L' AND BP_BELEGNUMMER = 777"), 4);
    EXPECT_TRUE(db().selectValue("SELECT BE_LAGER FROM BELEG WHERE BE_LFDNR = ?", {lfd}).toBool());
    // The stock article was made from the line, as a line post makes it.
    EXPECT_EQ(text("SELECT AR_BEZEICHNUNG FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'A1'"), "Äpfel");

    // The delivery note's own deletion takes back exactly what the takeover booked.
    SalesModuleServices vs;
    vs.context = [this] {
        DocumentRulesContext c;
        c.hauswaehrungFaktor = 1;
        c.vkOptionen = vkOptionen;
        c.ekOptionen = ekOptionen;
        c.stOptionen = stOptionen;
        c.richtung = u'V';
        // The deletion rules are told the kind the document has now; it is no longer an offer.
        c.belegArt = u'L';
        return c;
    };
    TDMBelegVK vk(db(), vs);
    vk.OpenTables();
    // DeleteBeleg takes no argument and works on the current record, so the test must stop if the
    // document is not found.
    ASSERT_TRUE(vk.TB_BelegVK.Locate("BE_NUMMER", 777));
    vk.DeleteBeleg();
    EXPECT_EQ(stock(), 0);
    EXPECT_EQ(number("SELECT PA_VKMENGE FROM PARTIE WHERE PA_NUMMER = 500"), 0);
    EXPECT_EQ(number("SELECT PF_VKMENGE FROM PFANDART WHERE PF_NUMMER = 3"), 0);
}

TEST_P(Takeover, PurchaseLinesTakeTheNewDateUnlessOption18KeepsThem)
{
    for (bool keep : {false, true}) {
        stOptionen = keep ? options({18}) : options({});
        // Each round uses its own number, because the document of the first round stays in the
        // tables: 1 becomes 601 and 2 becomes 602.
        const qint64 nr = keep ? 2 : 1;
        const qint64 lfd = header("E", "B", nr, 70001, QDate(2024, 3, 1));
        // The line date differs from both the header date and the takeover date, so the check can
        // tell which of the three was written.
        line("E", "B", nr, "A", 10, 1, {{"BP_DATUM", QDate(2024, 2, 28)}});
        DocumentFlowServices s = services();
        s.neueBelegNummer = [nr](const QString&, const QString&, qint64& n) {
            n = 600 + nr;
            return true;
        };
        TDMWANDELN w(db(), s);
        ASSERT_EQ(w.Uebernahme("E", "B", "R", {lfd}, d), 1);
        EXPECT_EQ(db().selectValue("SELECT BP_DATUM FROM BELEGPOS WHERE BP_BELEGNUMMER = ?", {600 + nr}).toDate(),
                  keep ? QDate(2024, 2, 28) : d)
            << keep;
        // The header takes the new date in both rounds; the option affects the lines only.
        EXPECT_EQ(db().selectValue("SELECT BE_DATUM FROM BELEG WHERE BE_LFDNR = ?", {lfd}).toDate(), d);
    }
    // Purchase orders book their stock as the invoice would.
    EXPECT_EQ(stock(), 20);
}

TEST_P(Takeover, ADocumentAnotherUserHoldsIsSkippedWhole)
{
    // In the second round the header of document 2 is free and only its second line is held, so
    // the takeover must leave the whole document alone because of one line.
    for (const char* held : {"header", "line"}) {
        db().exec("DELETE FROM BELEG");
        db().exec("DELETE FROM BELEGPOS");
        prompts.texts.clear();
        QList<qint64> marked;
        for (int i = 1; i <= 3; ++i) {
            marked << header("V", "L", i, 10001, QDate(2024, 3, 1));
            line("V", "L", i, "A", 1, 1);
            line("V", "L", i, "A", 2, 2);
        }
        auto other = openSecondConnection();
        kh::db::Table t(*other, QString::fromLatin1(held) == u"header" ? "BELEG" : "BELEGPOS");
        // Narrows the table to the single row to be held, since Edit works on the current record.
        t.setFilterCondition(QString::fromLatin1(held) == u"header" ? "BE_NUMMER = 2" : "BP_BELEGNUMMER = 2 AND BP_POSNR = 2");
        t.Open();
        // Keeps the row in edit on the second connection until Cancel at the end of the round.
        t.Edit();

        DocumentFlowServices s = services();
        qint64 next = 100;
        s.neueBelegNummer = [&next](const QString&, const QString&, qint64& n) {
            n = next++;
            return true;
        };
        TDMWANDELN w(db(), s);
        // The run goes on after the held document: 1 and 3 are taken over, which makes 2.
        EXPECT_EQ(w.Uebernahme("V", "L", "R", marked, d), 2) << held;
        EXPECT_TRUE(prompts.texts.contains("Beleg 2 gerade in Bearbeitung !")) << held;
        EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'R'"), 2) << held;
        EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'L' AND BP_BELEGNUMMER = 2"), 2) << held;
        EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L' AND BE_NUMMER = 2"), 1) << held;
        // Lets go of the row before the next round empties both tables, which would otherwise run
        // into it.
        t.Cancel();
    }
}

TEST_P(Takeover, ANumberRangeWithoutNumberStopsTheRunAndLeavesTheRestUntouched)
{
    // Both codes come with a false return, so the refusal is recognised even when the number is
    // not 0.
    for (qint64 code : {0, 1}) {
        db().exec("DELETE FROM BELEG");
        db().exec("DELETE FROM BELEGPOS");
        prompts.texts.clear();
        QList<qint64> marked;
        for (int i = 1; i <= 3; ++i) {
            marked << header("V", "L", i, 10001, QDate(2024, 3, 1));
            line("V", "L", i, "A", 1, 1);
        }
        DocumentFlowServices s = services();
        int calls = 0;
        s.neueBelegNummer = [&calls, code](const QString&, const QString&, qint64& n) {
            // The first call delivers 300 and succeeds; the second hands back the code and fails.
            n = ++calls == 1 ? 300 : code;
            return n == 300;
        };
        TDMWANDELN w(db(), s);
        EXPECT_EQ(w.Uebernahme("V", "L", "R", marked, d), 1);
        // Three documents are marked but only two numbers are requested, so the run ends at the
        // refusal and does not try the third.
        EXPECT_EQ(calls, 2);
        ASSERT_FALSE(prompts.texts.isEmpty());
        EXPECT_TRUE(prompts.texts.last().startsWith(QStringLiteral("Code %1  Fehler - Bitte Nummernkreis prüfen!").arg(code)))
            << prompts.texts.last().toStdString();
        EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L'"), 2);
        EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'L'"), 2);
    }
}

TEST_P(Takeover, AFailingBookingLeavesDocumentStockAndNumberRangeAsTheyWere)
{
    numberRange(QStringLiteral("V"), QStringLiteral("L"), 899);
    const qint64 lfd = header("V", "N", 50, 10001, QDate(2024, 3, 1));
    // This line could be booked by itself. It comes before the failing one, so a stock of 0 at the
    // end shows that its booking was taken back too.
    line("V", "N", 50, "A", 10, 1);
    line("V", "N", 50, "P", 4, 2, {{"BP_HAUPTARTIKEL", "99"}});   // no such deposit type
    auto m = module();
    try {
        m->Uebernahme("V", "N", "L", {lfd}, d);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("BW-(6) ")) << e.what();
    }
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'N' AND BE_NUMMER = 50"), 1);
    EXPECT_EQ(count("BELEGPOS WHERE BP_BELEGART = 'N' AND BP_BELEGNUMMER = 50"), 2);
    EXPECT_EQ(stock(), 0);
    // The number drawn for the failed document is returned with the rest, so the range keeps no
    // gap.
    EXPECT_EQ(number("SELECT LFD FROM NUMMERNNEU WHERE TYP = 'V' AND ART = 'L'"), 899);
}

TEST_P(Takeover, GuardsStopBeforeAnythingIsWritten)
{
    const qint64 lfd = header("V", "L", 1, 10001, QDate(2024, 3, 1));
    auto m = module();
    EXPECT_EQ(m->Uebernahme("V", "L", "R", {}, d), 0);
    // Closes the period up to 31 March, which includes the takeover date of 18 March. The null
    // date set afterwards lifts the limit again.
    abgBis = QDate(2024, 3, 31);
    EXPECT_EQ(m->Uebernahme("V", "L", "R", {lfd}, d), 0);
    abgBis = QDate();
    // Answers the start question with no. It is the last guard, reached only with a selection and
    // a valid date.
    prompts.answers.enqueue(false);
    EXPECT_EQ(m->Uebernahme("V", "L", "R", {lfd}, d), 0);
    // One message per attempt and in this order, so each call stopped at its own guard.
    EXPECT_EQ(prompts.texts, (QStringList{"Wählen Sie einen Beleg aus!", "Datum nicht im gültigen Geschäftsjahr",
                                          "Mit der Belegübernahme beginnen ?"}));
    EXPECT_EQ(count("BELEG WHERE BE_BELEGART = 'L'"), 1);
}

TEST(TakeoverNames, SourceTypesAndCaptions)
{
    struct Case { const char* r; const char* ziel; const char* quelle; const char* caption; };
    // The captions are compared literally, including the space after the arrow that only the
    // purchase order row has. Target X stands for an unknown kind: its source falls back to L and
    // its caption names Lieferschein on both sides.
    const Case cases[] = {
        {"V", "L", "N", "Belegwandlung VK-Beleg von Angebot ->Lieferschein"},
        {"E", "L", "B", "Belegwandlung EK-Beleg von Bestellung -> Lieferschein"},
        {"V", "G", "K", "Belegwandlung VK-Beleg von Reklamation ->Gutschrift"},
        {"E", "R", "L", "Belegwandlung EK-Beleg von Lieferschein ->Rechnung"},
        {"V", "X", "L", "Belegwandlung VK-Beleg von Lieferschein ->Lieferschein"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TDMWANDELN::QuellArt(c.r, c.ziel), c.quelle) << c.ziel;
        EXPECT_EQ(TDMWANDELN::Caption(c.r, c.quelle, c.ziel), c.caption) << c.ziel;
    }
}

KH_INSTANTIATE_DB_TEST(Takeover);

} // namespace
