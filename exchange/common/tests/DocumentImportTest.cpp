// Reading delivery notes in: the check run's findings, documents that exist
// or were read before, a set read twice, a booking that fails, the bookings
// of imported lines, and marking the documents of the view as done.
#include "exchange/common/DocumentExchange.h"
#include "exchange/common/ExchangeProtocol.h"
#include "exchange/common/tests/ExchangeFixture.h"

#include "core/testsupport/tables/StructureTables.h"

#include "core/app/NumberProcedures.h"
#include "core/base/Currency.h"
#include "core/db/Connection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace kh;
using namespace kh::exchange;

namespace {

// Each test starts from the tenant seeded in SetUp: article APF with 100 in stock, customers 1001
// and 1002, deposit types 3 and 4. The helpers turn that one tenant into sender and receiver in
// turn.
class DocumentImport : public test::ExchangeDbTest
{
protected:
    // Exports the notes of the tenant, then deletes them there: the files
    // now come from "another installation".
    std::vector<std::unique_ptr<ExchangeReader>> sendAndRemove()
    {
        // Export has to come before the delete, or the files would hold no notes. Stock stays at
        // 100 throughout, because the fixture inserts rows directly and books nothing.
        exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), {});
        removeNotes();
        return openImportSet(exportDir(), {kHeaderFile, kLineFile});
    }
    // The set holds its readers in the order the files were asked for: set[0] is the headers,
    // set[1] the lines. The readers stay open, so one set can be checked and read several times.
    ImportResult read(std::vector<std::unique_ptr<ExchangeReader>>& set, const QString& options = QStringLiteral("11111"))
    {
        ImportOptions o;
        o.user = QStringLiteral("ANNA");
        o.salesOptions = options;
        return importDocuments(db(), *set[0], *set[1], QStringLiteral("V"), QStringLiteral("L"), o);
    }
    // Sorted by number, so a test can compare the whole list. Invoices (BE_BELEGART 'R') do not
    // appear in it.
    QStringList notes()
    {
        QStringList out;
        kh::db::Rows r = db().select(QStringLiteral("SELECT BE_NUMMER FROM BELEG WHERE BE_BELEGART = 'L' ORDER BY BE_NUMMER"));
        while (r.next())
            out << r.value(0).toString();
        return out;
    }
};

// Three notes with 10 APF each go out; the tenant's own note 11 blocks the middle one. Taking 11
// out of the set must leave 10 and 12 readable, and a second run must not book them again.
TEST_P(DocumentImport, AnExistingNoteFailsTheCheckAndOnceDeletedFromTheFileTheOthersAreReadOnce)
{
    for (int n : {10, 11, 12}) {
        note(n);
        articleLine(n, QStringLiteral("APF"));
    }
    auto set = sendAndRemove();
    // Inserted after sendAndRemove, which would otherwise delete it along with the exported notes.
    note(11);   // the receiving tenant has its own note 11
    CheckResult check = checkDocuments(db(), *set[0], *set[1], QStringLiteral("V"), QStringLiteral("L"));
    EXPECT_TRUE(check.errors);
    // Notes 10 and 12 add no entry: their customer 1001 and article APF are both in the seed.
    EXPECT_EQ(check.log, QStringList{QStringLiteral("B:11- existiert bereits")});

    // Takes the header and its line out of the open set, so both readers go from three rows to
    // two. The tenant's own note 11 is untouched, as the list of notes further down shows.
    deleteImportedDocument(*set[0], *set[1], 11);
    EXPECT_EQ(set[0]->count(), 2);
    EXPECT_EQ(set[1]->count(QStringLiteral("BP_BELEGNUMMER = 11")), 0);
    EXPECT_EQ(set[1]->count(), 2);
    check = checkDocuments(db(), *set[0], *set[1], QStringLiteral("V"), QStringLiteral("L"));
    EXPECT_FALSE(check.errors) << check.log.join(u'|').toStdString();

    ImportResult r = read(set);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.log, QStringList({QStringLiteral("10-Obsthof Körner"), QStringLiteral("12-Obsthof Körner")}));
    EXPECT_EQ(notes(), QStringList({QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")}));
    // 100 - 10 - 10 = 80. The own note 11 was inserted directly and never booked, so its 10 do not
    // count.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), 80);

    // The same set again books nothing; its check reports the read notes without error.
    check = checkDocuments(db(), *set[0], *set[1], QStringLiteral("V"), QStringLiteral("L"));
    // Both notes now exist in BELEG just as note 11 did before, yet they are told apart from a
    // note of the tenant's own: a note that was read is reported but is no error.
    EXPECT_FALSE(check.errors);
    EXPECT_EQ(check.log, QStringList({QStringLiteral("B:10- bereits eingelesen"), QStringLiteral("B:12- bereits eingelesen")}));
    r = read(set);
    EXPECT_TRUE(r.nothingBooked);
    // Fatal, because the next lines index the first entry.
    ASSERT_EQ(r.log.size(), 1);
    // The text between start and end names when the set was read, which changes from run to run,
    // so just the two ends are compared.
    EXPECT_TRUE(r.log[0].startsWith(QStringLiteral("Diese Importdatei wurde bereits am ")));
    EXPECT_TRUE(r.log[0].endsWith(QStringLiteral(" eingelesen - nichts gebucht")));
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), 80);
    // One row for each of the notes 10 and 12; the repeated run added none.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM EXCHANGE_IMPORTS")), 2);
}

// Note 5 has one finding of each kind for missing records, note 6 refers to records that exist but
// was invoiced here. The findings are expected note by note, the header's before those of its
// lines.
TEST_P(DocumentImport, TheCheckRunReportsMissingCustomersArticlesDepositsAndInvoicedNotes)
{
    // The seed has customers 1001 and 1002, so 4444 is unknown. The name in the finding comes from
    // the note itself, as there is no customer record to take it from.
    note(5, {{QStringLiteral("BE_ADRESSNR"), 4444}, {QStringLiteral("BE_NAME1"), QStringLiteral("Neukunde")}});
    articleLine(5, QStringLiteral("BIR"), {{QStringLiteral("BP_BEZEICHNUNG"), QStringLiteral("Birnen")}});
    depositLine(5, 9, 2, {{QStringLiteral("BP_BEZEICHNUNG"), QStringLiteral("Korb")}});
    articleLine(5, QStringLiteral("ZZZ"), {{QStringLiteral("BP_POSART"), QStringLiteral("T")}});   // text: not checked
    note(6);
    articleLine(6, QStringLiteral("APF"));
    depositLine(6, 3, 2);
    auto set = sendAndRemove();
    // BE_URBELEG of the invoice points back to note 6. That alone gives the finding, since note 6
    // itself no longer exists in the tenant at this point.
    note(700, {{QStringLiteral("BE_URBELEG"), 6}}, QStringLiteral("R"));   // note 6 became an invoice here
    const CheckResult check = checkDocuments(db(), *set[0], *set[1], QStringLiteral("V"), QStringLiteral("L"));
    EXPECT_TRUE(check.errors);
    // ZZZ is no article of the tenant either, but its position type T keeps it out of the list.
    // APF and deposit type 3 of note 6 are found.
    EXPECT_EQ(check.log, QStringList({QStringLiteral("K:4444-Neukunde-existiert nicht"), QStringLiteral("A:BIR-Birnen-existiert nicht"),
                                      QStringLiteral("P:9-Korb-existiert nicht"), QStringLiteral("UrB:6-in RECHNUNG gewandelt")}));

    // A lookup that fails is no "found": the run fails.
    db().exec(QStringLiteral("DROP TABLE PFANDART"));
    EXPECT_ANY_THROW(checkDocuments(db(), *set[0], *set[1], QStringLiteral("V"), QStringLiteral("L")));
}

// Each note is read as a unit. Note 1 stays booked, note 2 fails at its deposit line after its
// article line and must leave nothing behind, and note 3 is not tried in that run.
TEST_P(DocumentImport, ABookingThatFailsRollsItsNoteBackAndEndsTheRun)
{
    note(1);
    articleLine(1, QStringLiteral("APF"));
    note(2);
    articleLine(2, QStringLiteral("APF"));
    depositLine(2, 3, 4);
    note(3);
    articleLine(3, QStringLiteral("APF"));
    auto set = sendAndRemove();
    // The deposit booking of note 2 cannot reach its table.
    db().exec(QStringLiteral("ALTER TABLE PFANDART RENAME TO PFANDART_X"));
    // The rename went past the connection as plain SQL, so what it remembers of the table
    // structure has to be dropped. The same is needed after renaming back.
    db().invalidateMetadata();
    const ImportResult r = read(set);
    EXPECT_TRUE(r.failed);
    // The error begins with the number of the note that failed; the rest of the text is not
    // compared.
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("2-")));
    EXPECT_EQ(notes(), QStringList{QStringLiteral("1")});
    // The one line left is that of note 1. The article and deposit lines of note 2 went with the
    // rollback.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 1);
    // 100 - 10 for note 1. A stock of 80 would mean the article booking of note 2 had outlived its
    // rollback.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), 90);
    // Note 2 must not be recorded as read, or the rerun below would skip it.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM EXCHANGE_IMPORTS")), 1);

    // Mended, the rerun reads 2 and 3 and skips 1.
    db().exec(QStringLiteral("ALTER TABLE PFANDART_X RENAME TO PFANDART"));
    db().invalidateMetadata();
    const ImportResult again = read(set);
    EXPECT_FALSE(again.failed) << again.error.toStdString();
    // With part of the set still unread the skipped note gets an entry of its own, and the run
    // goes on to the others. The single message for the whole set appears when all of its notes
    // were read before.
    EXPECT_EQ(again.log.first(), QStringLiteral("1- bereits eingelesen"));
    EXPECT_EQ(notes(), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // 100 - 3 x 10 = 70: note 1 is not booked a second time, notes 2 and 3 once each.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), 70);
    // The 4 from the second attempt alone; the failed attempt left no deposit quantity.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT PF_VKMENGE FROM PFANDART WHERE PF_NUMMER = 3")), 4);
}

// One option string with the figures that depend on it. Figures that are the same for all rows,
// such as the stock of 86, stand as constants in the test.
struct BookingCase
{
    const char* name;
    // Read by position, the first character being option 1. The strings of five characters have no
    // option 17, and their rows expect the same prices as a "0" there.
    const char* options;      // PA_VK
    double vkpreis;           // AR_VKPREIS of APF after the import
    // pf4 is 0 in all rows, because the line for type 4 is written with BP_PFART false.
    double pf3, pf4;          // PF_VKMENGE of the deposit types
    bool customerArticle;     // a customer record of APF exists
    double neuPreis;          // AR_VKPREIS of the article the import creates
};

// The same note 30 is sent and read once per row of the table, so everything an import changes has
// to be put back at the start of each round.
TEST_P(DocumentImport, ImportedLinesBookByTheSalesOptionsAndTheDepositTypes)
{
    const BookingCase cases[] = {
        {"all on, option 17 0", "11111111111111110", 9.99, 6, 0, true, 2.5},
        {"option 17 1: the line's unit price", "11111111111111111", 3.10, 6, 0, true, 2.75},
        {"option 3 0: no customer article record", "11011", 9.99, 6, 0, false, 2.5},
        {"option 5 0: no deposit stock", "11110", 9.99, 0, 0, true, 2.5},
    };
    for (const BookingCase& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM EXCHANGE_IMPORTS"));
        // The third case expects no record for APF; one left over from an earlier case would be
        // counted.
        db().exec(QStringLiteral("DELETE FROM ADRARTIKEL"));
        // NEU has to be missing again, otherwise the import would find the article of the round
        // before and not create it.
        db().exec(QStringLiteral("DELETE FROM ARTIKEL WHERE AR_ARTIKELNUMMER <> 'APF'"));
        // Needs no WHERE, since the delete before it left APF as the sole article.
        db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_VKPREIS = 9.99, AR_BESTAND = 100, AR_VKMENGE = 0, AR_VKWERT = 0, AR_KOLLIVK = 0"));
        db().exec(QStringLiteral("UPDATE PFANDART SET PF_VKMENGE = 0"));
        note(30);
        // Two lines of one article for one customer: one record, the second's price.
        articleLine(30, QStringLiteral("APF"), {{QStringLiteral("BP_POSNR"), 1}});
        articleLine(30, QStringLiteral("APF"), {{QStringLiteral("BP_POSNR"), 2}, {QStringLiteral("BP_LMENGE"), 4.0},
                                                 {QStringLiteral("BP_MENGE"), 4.0}, {QStringLiteral("BP_KART_ANZAHL"), 4.0},
                                                 {QStringLiteral("BP_LWERT"), QVariant::fromValue(Currency::fromDouble(12.4))},
                                                 {QStringLiteral("BP_LPREIS"), QVariant::fromValue(Currency::fromDouble(3.1))},
                                                 {QStringLiteral("BP_EINZELPREIS"), QVariant::fromValue(Currency::fromDouble(3.1))},
                                                 {QStringLiteral("BP_DATUM"), QDate(2026, 3, 3)}});
        // An article the tenant lacks is created from the line.
        articleLine(30, QStringLiteral("NEU"), {{QStringLiteral("BP_POSNR"), 3}, {QStringLiteral("BP_BEZEICHNUNG"), QStringLiteral("Quitten")},
                                                 {QStringLiteral("BP_EINZELPREIS"), QVariant::fromValue(Currency::fromDouble(2.75))}});
        // A line not booked to stock.
        articleLine(30, QStringLiteral("APF"), {{QStringLiteral("BP_POSNR"), 4}, {QStringLiteral("BP_LAGER"), false},
                                                 {QStringLiteral("BP_ADRART"), false}});
        // Deposit type 3 is booked with 6 and type 4 with 7, so the two cannot be mixed up in the
        // results.
        depositLine(30, 3, 6);
        depositLine(30, 4, 7, {{QStringLiteral("BP_PFART"), false}});   // a deposit type not kept in stock
        auto set = sendAndRemove();
        const ImportResult r = read(set, QString::fromLatin1(c.options));
        ASSERT_FALSE(r.failed) << r.error.toStdString();
        // 100 - 10 - 4 = 86. The line with BP_LAGER false has a quantity of 10 as well; were it
        // booked, the stock would be 76.
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), 86);
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_VKMENGE FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), 14);
        // 25 from the first line plus 12.4 from the second.
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_VKWERT FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), 37.4);
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_KOLLIVK FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), 14);
        // With option 17 "1" the unit price 3.10 of the second line replaces 9.99. The later line
        // with BP_LAGER false has 2.5 and must not overwrite it.
        EXPECT_NEAR(number(QStringLiteral("SELECT AR_VKPREIS FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), c.vkpreis, 1e-9);
        // The line that creates the article is also booked to it, with the default quantity 10.
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_VKMENGE FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'NEU'")), 10);
        // A new article has the line's price, with option 17 "1" its unit price.
        EXPECT_NEAR(number(QStringLiteral("SELECT AR_VKPREIS FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'NEU'")), c.neuPreis, 1e-9);
        // Trimmed because a text column of fixed width can come back padded with blanks.
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT AR_BEZEICHNUNG FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'NEU'")).toString().trimmed(),
                  QStringLiteral("Quitten"));
        // 6 from the deposit line, or 0 where option 5 is "0".
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT PF_VKMENGE FROM PFANDART WHERE PF_NUMMER = 3")), c.pf3);
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT PF_VKMENGE FROM PFANDART WHERE PF_NUMMER = 4")), c.pf4);
        // Two booked lines of one article and customer share one record, so the count is 1 and not
        // 2.
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ADRARTIKEL WHERE AA_ART = 'A' AND AA_HARTNR = 'APF'")),
                  c.customerArticle ? 1 : 0);
        if (c.customerArticle) {
            kh::db::Rows aa = db().select(QStringLiteral("SELECT AA_VKMENGE, AA_LPREIS, AA_LDATUM FROM ADRARTIKEL "
                                                         "WHERE AA_TYP = 'K' AND AA_ART = 'A' AND AA_ADRNR = 1001 AND AA_HARTNR = 'APF'"));
            ASSERT_TRUE(aa.next());
            // 10 + 4. The line with BP_ADRART false would make it 24.
            EXPECT_DOUBLE_EQ(aa.value(0).toDouble(), 14);
            // Price and date come from the second line, the quantity from both.
            EXPECT_DOUBLE_EQ(aa.value(1).toDouble(), 3.1);
            EXPECT_EQ(aa.value(2).toDate(), QDate(2026, 3, 3));
        }
        // The customer's deposit records: booked whether or not the type is kept in stock.
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AA_VKMENGE FROM ADRARTIKEL WHERE AA_ART = 'P' AND AA_HARTNR = '3'")), 6);
        // 7 although the stock figure of type 4 stays 0. Options 3 and 5 do not suppress these
        // records: the checks hold in all four cases.
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AA_VKMENGE FROM ADRARTIKEL WHERE AA_ART = 'P' AND AA_HARTNR = '4'")), 7);
        // Type 3 has both PF_PFANDOK and BP_PFART set, type 4 has neither.
        EXPECT_TRUE(db().selectValue(QStringLiteral("SELECT AA_TAUSCHOK FROM ADRARTIKEL WHERE AA_ART = 'P' AND AA_HARTNR = '3'")).toBool());
        EXPECT_FALSE(db().selectValue(QStringLiteral("SELECT AA_TAUSCHOK FROM ADRARTIKEL WHERE AA_ART = 'P' AND AA_HARTNR = '4'")).toBool());
        // The next round writes note 30 anew; without this its export would also contain the rows
        // of this round.
        removeNotes();
    }
}

// Notes 99 to 106 surround the range 100 to 105 by one on either side. 102 is already done, 103 is
// cancelled and 104 has BE_GDI set; of these three just the done one is outside the view.
TEST_P(DocumentImport, MarkingSetsOnlyTheDoneFlagOfTheViewsDocuments)
{
    for (int n = 99; n <= 106; ++n)
        note(n, {{QStringLiteral("BE_ERLEDIGT"), n == 102}, {QStringLiteral("BE_STORNO"), n == 103}, {QStringLiteral("BE_GDI"), n == 104}});
    DocumentSelection range;
    range.filtered = true;
    range.von = 100;
    range.bis = 105;
    // Captures range by reference, so each call shows the selection as it stands then. The later
    // changes to range rely on this.
    const auto view = [&] {
        const SqlCondition c = documentView(QStringLiteral("V"), QStringLiteral("L"), range);
        QStringList out;
        kh::db::Rows r = db().select(QStringLiteral("SELECT BE_NUMMER FROM BELEG WHERE ") + c.where + QStringLiteral(" ORDER BY BE_NUMMER"), c.params);
        while (r.next())
            out << r.value(0).toString();
        return out.join(u',');
    };
    EXPECT_EQ(view(), QStringLiteral("100,101,103,104,105"));

    // Stopped after two documents.
    MarkResult m = markDone(db(), QStringLiteral("V"), QStringLiteral("L"), range, [](int pos, int) { return pos < 2; });
    // The callback returns false at position 2, which ends the run. 100 and 101 are marked and
    // stay so; a stop does not undo them.
    EXPECT_TRUE(m.stopped);
    EXPECT_EQ(m.marked, 2);
    EXPECT_EQ(view(), QStringLiteral("103,104,105"));
    m = markDone(db(), QStringLiteral("V"), QStringLiteral("L"), range);
    // Without a callback the run goes to the end. The two notes marked before are no longer in the
    // view and are not counted again.
    EXPECT_EQ(m.marked, 3);
    EXPECT_EQ(view(), QString());
    EXPECT_TRUE(db().selectValue(QStringLiteral("SELECT BE_STORNO FROM BELEG WHERE BE_NUMMER = 103")).toBool());
    EXPECT_TRUE(db().selectValue(QStringLiteral("SELECT BE_GDI FROM BELEG WHERE BE_NUMMER = 104")).toBool());
    // 99 is below the range and must not be touched.
    EXPECT_FALSE(db().selectValue(QStringLiteral("SELECT BE_ERLEDIGT FROM BELEG WHERE BE_NUMMER = 99")).toBool());

    // The list: numbers as texts, one that is no number matches nothing.
    DocumentSelection list;
    // With einzelbeleg the list of numbers decides instead of von and bis.
    list.filtered = list.einzelbeleg = true;
    list.belege = {QStringLiteral("99"), QStringLiteral("x'; DROP TABLE BELEG; --"), QStringLiteral("106")};
    range = list;
    // Both numbers lie outside the earlier range and are not done, so they show that the range no
    // longer applies.
    EXPECT_EQ(view(), QStringLiteral("99,106"));
    range.filtered = false;   // unfiltered: every note, done or not
    EXPECT_EQ(view(), QStringLiteral("99,100,101,102,103,104,105,106"));
}

// Imported notes keep the sender's numbers, so the tenant's own counter can run into them and has
// to step over.
TEST_P(DocumentImport, TheNumberRangeSkipsTheNumbersOfImportedNotes)
{
    test::createTables(db(), {QStringLiteral("NUMMERNNEU")});
    // The counter stands at 9, so 10 would be next. 10 and 11 are taken by the import, which
    // leaves 12.
    test::insertRow(db(), QStringLiteral("NUMMERNNEU"), {{QStringLiteral("TYP"), QStringLiteral("V")}, {QStringLiteral("ART"), QStringLiteral("L")},
                                                         {QStringLiteral("VON"), 1}, {QStringLiteral("BIS"), 999}, {QStringLiteral("LFD"), 9}});
    note(10);
    note(11);
    auto set = sendAndRemove();
    ASSERT_FALSE(read(set).failed);
    // The number is drawn inside a transaction that this test opens and commits itself.
    kh::db::Transaction tx(db(), true);
    EXPECT_EQ(drawNumberInProcess(db(), QStringLiteral("V"), QStringLiteral("L")), 12);
    tx.commit();
}

KH_INSTANTIATE_DB_TEST(DocumentImport);

// A plain TEST, since the protocol is a text file and needs no database.
TEST(ExchangeProtocol, LinesAreAppendedInWindows1252WithCrLfAndStamped)
{
    QTemporaryDir dir;
    ProtocolFile p(dir.filePath(QStringLiteral("BTRANS_IMP.TXT")));
    EXPECT_EQ(stamped(QStringLiteral("-Import gestartet"), QDateTime(QDate(2026, 3, 2), QTime(7, 5))),
              QStringLiteral("***02.03.2026/07:05-Import gestartet"));
    ASSERT_TRUE(p.append(QStringLiteral("10-Gärtnerei")));
    // A second writer (another program) appends; nothing of the first is lost.
    ProtocolFile other(p.path());
    // The line break inside the second entry becomes a blank, so that one entry stays one line of
    // the file.
    ASSERT_TRUE(other.append({QStringLiteral("11-Öl"), QStringLiteral("zwei\nZeilen")}));
    QFile f(p.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // In Windows-1252 ä is the byte E4 and Ö is D6; in UTF-8 each would take two bytes.
    EXPECT_EQ(f.readAll(), QByteArray("10-G\xe4rtnerei\r\n11-\xd6l\r\nzwei Zeilen\r\n"));
    // Read through the first object, which therefore sees what the second one appended.
    EXPECT_EQ(p.lines(), QStringList({QStringLiteral("10-Gärtnerei"), QStringLiteral("11-Öl"), QStringLiteral("zwei Zeilen")}));
    ASSERT_TRUE(p.clear());
    EXPECT_TRUE(p.lines().isEmpty());
}

} // namespace
