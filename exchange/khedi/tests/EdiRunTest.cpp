// The run: list-number questions, the export's all-or-nothing file, the
// closing (exactly the exported documents, counter under its row lock) and
// the mail hand-over.
#include "EdiFixture.h"

#include "core/base/Codepage.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"
#include "core/db/Query.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <csignal>

namespace kh::test {
namespace {

using namespace kh::khedi;

const QString kWiederholung = QStringLiteral("Sie haben die Absicht eine Rechnungsliste zu wiederholen !\r\nIst das richtig ?");

class EdiRunTest : public EdiTest {};

// The last list is 7: 8 is new and passes without a question, 7 asks first, 0 and 9 are refused.
TEST_P(EdiRunTest, ListNumberDecidesBetweenNewListRepetitionAndRefusal)
{
    EXPECT_TRUE(prepare(8));
    EXPECT_FALSE(prompts->texts.contains(kWiederholung));
    EXPECT_TRUE(run->RE_PROT.contains(QStringLiteral("Neue RL-Nr   : 8")));
    EXPECT_TRUE(run->RE_PROT.contains(QStringLiteral("Dateiname    : RL00008.TXT")));

    // The recorder collects texts until cleared, and the exact comparison below needs an empty
    // list.
    prompts->texts.clear();
    EXPECT_TRUE(prepare(7));
    EXPECT_EQ(prompts->texts, QStringList{kWiederholung});

    // The answer stays for the rest of the test. The invalid numbers below are refused before the
    // repetition question, so it does not matter there.
    prompts->answer = PromptNo;
    EXPECT_FALSE(prepare(7));
    EXPECT_EQ(prompts->texts.last(), QStringLiteral("Abbruch - oder Parameter fehlerhaft"));

    for (int n : {0, 9}) {
        prompts->texts.clear();
        EXPECT_FALSE(prepare(n)) << n;
        EXPECT_EQ(prompts->texts, (QStringList{QStringLiteral("RL-Nummer ist ungültig !"),
                                               QStringLiteral("Abbruch - oder Parameter fehlerhaft")}));
        // the selection protocol is written all the same
        EXPECT_TRUE(run->RE_PROT.contains(QStringLiteral("Neue RL-Nr   : ") + QString::number(n)));
    }
}

// Customer and list number are fine here, the missing converter alone makes the preparation fail.
TEST_P(EdiRunTest, ACustomerWithoutConverterCannotBePrepared)
{
    setConverter(QString());
    EXPECT_FALSE(prepare(8));
    EXPECT_EQ(prompts->texts.last(), QStringLiteral("Abbruch - oder Parameter fehlerhaft"));
}

TEST_P(EdiRunTest, EdiViewsHoldEdiCustomersAndTheirOpenSalesDocuments)
{
    // a second EDI customer without counter row still reaches the list
    insertRow(db(), QStringLiteral("KUNDEN"), {{"KD_NUMMER", 10300}, {"KD_NAME1", "Neu"}, {"KD_EDIOK", true}});
    dm->openKunden();
    // 10102 and 10300; customer 10200 has no EDI flag.
    EXPECT_EQ(dm->Qy_Kunden().RecordCount(), 2);
    ASSERT_TRUE(dm->Qy_Kunden().Locate(QStringLiteral("KD_NR"), 10300));
    EdiKunde neu = readKunde(dm->Qy_Kunden());
    // Without a counter row the last list reads as 0, so list 1 would be the first new one.
    EXPECT_EQ(neu.lastRL, 0);
    EXPECT_EQ(neu.kdNummer, QStringLiteral("10300"));   // no own number at the receiver: the customer number
    EXPECT_TRUE(neu.typ.isEmpty());
    const EdiKunde k = kunde10102();
    EXPECT_EQ(k.email, QStringLiteral("edi@frischmarkt.example"));
    EXPECT_EQ(k.kdNummer, QStringLiteral("K-77"));
    EXPECT_TRUE(k.mitRL);
    EXPECT_EQ(k.lastRL, 7);

    // cancelled documents and documents of other customers stay out; marked ones stay in
    db().exec(QStringLiteral("UPDATE BELEG SET BE_EDIOK = TRUE WHERE BE_BELEGART = 'G'"));
    ASSERT_TRUE(prepare(8));
    QStringList docs;
    auto& q = dm->Qy_Beleg();
    for (q.First(); !q.Eof(); q.Next())
        docs << q.FieldByName(QStringLiteral("BE_BELEGART")).asString() + q.FieldByName(QStringLiteral("BE_NUMMER")).asString();
    // G comes before R although the credit note has the later date, so the order is not by date.
    EXPECT_EQ(docs, (QStringList{QStringLiteral("G100"), QStringLiteral("R100")}));
    ASSERT_TRUE(q.Locate(QStringLiteral("BE_BELEGART"), QStringLiteral("R")));
    // Raw currency has four decimals: 7 % of 94.00 is 6.58, raw 65800, and 19 % of 24.00 is 4.56,
    // raw 45600.
    EXPECT_EQ(q.FieldByName(QStringLiteral("STEUER1")).asCurrency(), Currency::fromRaw(65800));
    EXPECT_EQ(q.FieldByName(QStringLiteral("STEUER2")).asCurrency(), Currency::fromRaw(45600));
}

// Both documents carry number 100, so marking by number alone would also hit the credit note that
// was not exported.
TEST_P(EdiRunTest, ClosingMarksExactlyTheExportedDocumentsAndMovesTheCounter)
{
    const EdiKunde k = kunde10102();
    EdiEingaben e = eingaben(8);
    // The end date is included: the invoice of 01.12. is still selected.
    e.bisDatum = QDate(2026, 12, 1);    // the credit note 100 (02.12.) stays out
    ASSERT_TRUE(run->Aufbereiten(&k, e));
    // Gets the same inputs as the preparation; exportNow would use the fixture's dates and select
    // the credit note too.
    ASSERT_TRUE(run->Exportieren(&k, e));
    ASSERT_TRUE(run->Abschliessen());
    EXPECT_TRUE(ediOk("R", 100));
    EXPECT_FALSE(ediOk("G", 100));
    EXPECT_EQ(counter(), 8);
    // The list date from the inputs is stored, not today's date.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT KH_D1 FROM KHBASIS WHERE KH_IND2 = '10102'")).toDate(), QDate(2026, 12, 5));
    EXPECT_TRUE(run->RE_PROT.contains(QStringLiteral("RL-Nummer : 8")));
}

// Closing list 7 again marks both documents, but the counter moves only for a new number and stays
// at 7.
TEST_P(EdiRunTest, ARepeatedListMarksButKeepsTheCounter)
{
    ASSERT_TRUE(exportNow(7));
    ASSERT_TRUE(run->Abschliessen());
    EXPECT_TRUE(ediOk("R", 100));
    EXPECT_TRUE(ediOk("G", 100));
    EXPECT_EQ(counter(), 7);
}

TEST_P(EdiRunTest, ClosingBeforeAnExportOrAfterAFailedOneChangesNothing)
{
    // an earlier list file under the output name
    {
        // Has the very name the export will use, so a write that is not all-or-nothing would
        // damage it.
        QFile old(exportDir() + QStringLiteral("/RL00008.TXT"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("alte Liste\r\n");
    }
    // The state after each failure: closing refuses with one message, no document is marked, the
    // counter stays at 7 and the old file keeps its bytes.
    const auto expectNothingClosed = [this](const char* what) {
        prompts->texts.clear();
        EXPECT_FALSE(run->Abschliessen()) << what;
        EXPECT_EQ(prompts->texts, QStringList{QStringLiteral("Beleg müssen erst exportiert werden !")}) << what;
        EXPECT_FALSE(ediOk("R", 100)) << what;
        EXPECT_FALSE(ediOk("G", 100)) << what;
        EXPECT_EQ(counter(), 7) << what;
        QFile f(exportDir() + QStringLiteral("/RL00008.TXT"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("alte Liste\r\n")) << what;
    };
    expectNothingClosed("before any export");

    // the disk refuses the file
    run->beforeCommit = [](QSaveFile& f) { f.cancelWriting(); };
    // cancelWriting makes QSaveFile's commit fail, so the old file is not replaced and the export
    // reports it by an exception.
    EXPECT_THROW(exportNow(8), std::runtime_error);
    expectNothingClosed("failed write");

    // cancelled after the second of three documents
    insertRow(db(), QStringLiteral("BELEG"),
              {{"BE_KENNZEICHEN", "V"}, {"BE_BELEGART", "R"}, {"BE_NUMMER", 101}, {"BE_ADRESSNR", 10102},
               {"BE_DATUM", QDate(2026, 12, 4)}, {"BE_ILN", "4388410000008"}, {"BE_NETTO", 5.0}, {"BE_BRUTTO", 5.35},
               {"BE_EDIOK", false}});
    // The hook stays set on run and would make the following exports fail too.
    run->beforeCommit = nullptr;
    int steps = 0;
    // Returning true asks for the cancel. It happens on the third call, when two documents have
    // already been handled.
    run->progress.step = [&steps](const QString&) { return ++steps == 3; };
    // A cancel is not an error for the caller, the export still returns true. That nothing may be
    // closed shows only in Abschliessen.
    EXPECT_TRUE(exportNow(8));
    EXPECT_EQ(steps, 3);
    expectNothingClosed("cancelled");
    EXPECT_FALSE(ediOk("R", 101));

    // a successful export after the failures closes normally
    run->progress.step = nullptr;
    // The earlier failures must not block the run: the same object can prepare, export and close
    // again, and 8 is still the next number.
    ASSERT_TRUE(exportNow(8));
    EXPECT_TRUE(run->Abschliessen());
    EXPECT_EQ(counter(), 8);
}

// The pane shows the list as written: one entry per record (a VMR group is
// one entry, its lines joined by CR LF), read back from the file's code page.
TEST_P(EdiRunTest, ThePaneHoldsTheEntriesOfTheWrittenList)
{
    // A length of -1 stands for entries without a fixed length; only the SEE records are all 800
    // characters.
    struct Case { const char* typ; qsizetype entries; qsizetype length; const char* first; };
    const Case cases[] = {
        {"SEE", 22, 800, "100381100"},
        {"RWE", 18, -1, "100;381;4012345000009;;100;"},
        {"VMR", 10, -1, "0UNB"},
    };
    for (const Case& c : cases) {
        setConverter(QString::fromLatin1(c.typ));
        // Nothing is closed between the cases, so the counter stays at 7 and 8 is a new list for
        // each converter.
        ASSERT_TRUE(exportNow(8)) << c.typ;
        const QStringList& pane = run->RE_EDI;
        EXPECT_EQ(pane.size(), c.entries) << c.typ;
        ASSERT_FALSE(pane.isEmpty()) << c.typ;
        EXPECT_TRUE(pane.first().startsWith(QLatin1String(c.first))) << c.typ;
        for (const QString& entry : pane) {
            if (c.length > 0) {
                EXPECT_EQ(entry.size(), c.length) << c.typ;
            }
        }
        // The entries come without their final line end, so CR LF goes between them and once after
        // the last.
        const QString text = pane.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        EXPECT_TRUE(text.contains(QStringLiteral("Äpfel Elstar")) && text.contains(QStringLiteral("Bananen € Aktion"))) << c.typ;
        // the pane is the file
        EXPECT_EQ(kh::toAnsi(text), exportedFile()) << c.typ;
    }
}

// A value holding the RWE separator fails the export: no file under the
// output name, nothing to close.
TEST_P(EdiRunTest, AnRweValueHoldingTheSeparatorFailsTheExport)
{
    setConverter(QStringLiteral("RWE"));
    // A semicolon in the name would shift the fields after it in an RWE record, so the export has
    // to stop.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_BEZEICHNUNG = 'Bananen; lose' WHERE BP_HAUPTARTIKEL = 'BAN'"));
    EXPECT_THROW(exportNow(8), std::runtime_error);
    // The directory is new for this test, so a file under this name could only come from the
    // failed export.
    EXPECT_FALSE(QFile::exists(exportDir() + QStringLiteral("/RL00008.TXT")));
    prompts->texts.clear();
    // The failed export must not leave the run in a state that can be closed.
    EXPECT_FALSE(run->Abschliessen());
    EXPECT_EQ(prompts->texts, QStringList{QStringLiteral("Beleg müssen erst exportiert werden !")});
    EXPECT_FALSE(ediOk("R", 100));
}

// Every place a GLN or EAN comes in: the check step's finding, and the
// export refused before its first byte, naming the documents (all of them
// for the issuer's own GLN; the credit note 100 holds the customer article).
TEST_P(EdiRunTest, AnInvalidGlnOrEanRefusesTheExportBeforeTheFirstByte)
{
    struct Case { const char* sql; const char* finding; const char* documents; };
    // Each wrong key differs from a valid one only in its check digit. Credit note and invoice
    // share number 100, hence the text 100, 100 when both are affected.
    const Case cases[] = {
        {"UPDATE BELEG SET BE_ILN = '4388410000009' WHERE BE_BELEGART = 'R'", "100 - ILN ungültig", "100"},
        {"UPDATE BELEG SET BE_L_ILN = '4388410000009' WHERE BE_BELEGART = 'R'", "100 - ILN ungültig", "100"},
        {"UPDATE BELEGPOS SET BP_EANCODE = '96385075' WHERE BP_HAUPTARTIKEL = 'PET'", "-A: EAN ungültig", "100"},
        {"UPDATE ADRARTIKEL SET AA_EAN = '4000000000007'", "-A: EAN ungültig", "100, 100"},
        {"UPDATE PARAMETER SET PA_ILN = '4012345000008'", "4012345000008 - ILN ungültig", "100, 100"},
    };
    for (const Case& c : cases) {
        // The four resets undo the previous case, so each case has exactly one wrong key.
        db().exec(QStringLiteral("UPDATE BELEG SET BE_ILN = '4388410000008', BE_L_ILN = NULL"));
        db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_EANCODE = '96385074' WHERE BP_HAUPTARTIKEL = 'PET'"));
        db().exec(QStringLiteral("UPDATE ADRARTIKEL SET AA_EAN = '4000000000006'"));
        db().exec(QStringLiteral("UPDATE PARAMETER SET PA_ILN = '4012345000009'"));
        db().exec(QString::fromLatin1(c.sql));
        QFile::remove(exportDir() + QStringLiteral("/RL00008.TXT"));
        ASSERT_TRUE(prepare(8)) << c.sql;
        // The check step only writes its finding to the protocol. The refusal below comes from
        // Exportieren, which does not rely on this step having been run.
        run->Pruefen();
        EXPECT_TRUE(run->RE_PROT.contains(QString::fromUtf8(c.finding))) << c.sql;
        prompts->texts.clear();
        const EdiKunde k = kunde10102();
        EXPECT_FALSE(run->Exportieren(&k, eingaben(8))) << c.sql;
        EXPECT_EQ(prompts->texts, QStringList{QStringLiteral("GLN/EAN ungültig in Beleg ") + QString::fromLatin1(c.documents)
                                              + QStringLiteral(" - Export abgebrochen")})
            << c.sql;
        EXPECT_FALSE(QFile::exists(exportDir() + QStringLiteral("/RL00008.TXT"))) << c.sql;
        // Both lists must still be empty: the refusal comes before a document or record is
        // gathered, which is why the closing below finds nothing.
        EXPECT_TRUE(dm->SH_BELEGE.isEmpty()) << c.sql;
        EXPECT_TRUE(dm->SH_EDI.isEmpty()) << c.sql;
        prompts->texts.clear();
        EXPECT_FALSE(run->Abschliessen()) << c.sql;
        EXPECT_FALSE(ediOk("R", 100)) << c.sql;
    }
}

TEST_P(EdiRunTest, CheckStepReportsEveryFindingOfALine)
{
    ASSERT_TRUE(prepare(8));
    run->Pruefen();
    const QStringList& p = run->RE_PROT;
    // the banana line has no customer article record: reported after its other findings
    const auto ban = p.indexOf(QStringLiteral("3.BAN/Bananen € Aktion"));
    // indexOf gives -1 for a missing entry, and at(ban + 1) would then read the first protocol
    // line instead.
    ASSERT_GE(ban, 0);
    EXPECT_EQ(p.at(ban + 1), QStringLiteral("-AA: Adress/Artikel-Info fehlt"));
    const auto pf = p.indexOf(QStringLiteral("4.PF/Pfandkiste"));
    ASSERT_GE(pf, 0);
    EXPECT_EQ(p.at(pf + 1), QStringLiteral("-A: EAN fehlt"));
    // the apple line has its customer article record: nothing to report
    EXPECT_FALSE(p.contains(QStringLiteral("1.APF/Äpfel Elstar")));

    // the issuer data missing: the check names each empty field and stops
    dm->firma().ustId.clear();
    dm->firma().steuerNummer.clear();
    // The issuer data is changed in dm only. Pruefen uses that copy, without a new preparation.
    run->Pruefen();
    // Compares everything after the two heading entries. Any document finding behind the abort
    // text would fail the test, which proves that the check stops.
    EXPECT_EQ(run->RE_PROT.mid(2), (QStringList{QStringLiteral("Kopfdaten fehlerhaft - siehe Parameter"),
                                                QStringLiteral("UST-Rechnungsempfänger fehlt"),
                                                QStringLiteral("Steuernummer Rechnungsempfänger fehlt"),
                                                QStringLiteral("A b b r u c h"), kTrennlinie}));
}

TEST_P(EdiRunTest, MailCarriesTheListFile)
{
    ASSERT_TRUE(exportNow(8));
    // The date in the subject is this argument, the sending day 06.12., not the list date 05.12.
    const EdiMail m = run->Mail(kunde10102(), exportDir(), QDate(2026, 12, 6));
    EXPECT_EQ(m.subject, QStringLiteral("EDI-Versand vom 06.12.2026"));
    EXPECT_EQ(m.recipient, QStringLiteral("edi@frischmarkt.example"));
    EXPECT_EQ(m.body, QStringLiteral("Sehr geehrte Damen und Herren\r\n\r\nanbei die EDI-DateiRL00008.TXT"));
    EXPECT_EQ(m.attachment, exportDir() + QStringLiteral("/RL00008.TXT"));
    EXPECT_EQ(m.mask, QStringLiteral("*.*"));
}

// --- several processes ------------------------------------------------------

TEST_P(EdiRunTest, TwoUsersClosingTheSameNewListMarkOnce)
{
    const QString barrier = tempDir() + QStringLiteral("/barrier");
    QDir().mkpath(barrier);
    auto env = childDbSettings(dbParams());
    env.insert(QStringLiteral("EXPORT"), exportDir());
    env.insert(QStringLiteral("BARRIER"), barrier);
    // The child tests carry DISABLED_ so that a normal run leaves them out; they are started here
    // by name.
    const auto results = runChildTests(QStringLiteral("EdiChild.DISABLED_ExportAndCloseList8"), 2, env);
    int closed = 0, refused = 0;
    for (const ChildResult& r : results) {
        // A failed assertion in a child shows as an exit code other than 0; the child's output
        // explains it.
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        closed += r.output.contains("CLOSED");
        refused += r.output.contains("RL-Nummer 8 wurde inzwischen vergeben - bitte neu aufbereiten");
    }
    // Which process wins is open, so only the totals are checked. The counter at 8 also rules out
    // a second step to 9.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(counter(), 8);
}

// The child dies after writing its data but before the new file takes the old one's name, so the
// old list must be unchanged and no document marked.
TEST_P(EdiRunTest, AKilledExportLeavesTheOldFile)
{
    {
        QFile old(exportDir() + QStringLiteral("/RL00008.TXT"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("alte Liste\r\n");
    }
    auto env = childDbSettings(dbParams());
    env.insert(QStringLiteral("EXPORT"), exportDir());
    const auto results = runChildTests(QStringLiteral("EdiChild.DISABLED_KilledBeforeRename"), 1, env);
    ASSERT_EQ(results.size(), 1u);
    // The child has to end abnormally. Exit code 0 would mean that the kill was not reached and
    // the test proved nothing.
    EXPECT_NE(results[0].exitCode, 0);
    QFile f(exportDir() + QStringLiteral("/RL00008.TXT"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("alte Liste\r\n"));
    EXPECT_FALSE(ediOk("R", 100));
}

KH_INSTANTIATE_DB_TEST(EdiRunTest);

// A user's run in a process of its own (started by the tests above).
struct ChildRun
{
    // Declared first and so destroyed last: run goes before dm and dm before the connection it was
    // built on.
    kh::db::Connection db;
    std::unique_ptr<TDMEDI> dm;
    std::unique_ptr<EdiRun> run;
    EdiKunde kunde;
    EdiEingaben e;

    // Repeats the fixture's inputs for list 8, because a child has no EdiTest around it. It opens
    // the parent's database and must not create the tenant again.
    ChildRun()
    {
        db.open(childDbParams());
        dm = std::make_unique<TDMEDI>(db);
        const QString dir = childSetting(QStringLiteral("EXPORT"));
        run = std::make_unique<EdiRun>(*dm, dir, dir);
        dm->openKunden();
        dm->Qy_Kunden().Locate(QStringLiteral("KD_NR"), 10102);
        kunde = readKunde(dm->Qy_Kunden());
        e.vonDatum = QDate(2026, 11, 1);
        e.bisDatum = QDate(2026, 12, 31);
        e.rlDatum = QDate(2026, 12, 5);
        e.rlNummer = 8;
        e.dateiname = QStringLiteral("RL");
        e.exportDir = dir;
    }
};

TEST(EdiChild, DISABLED_ExportAndCloseList8)
{
    // Run by hand, without a parent to hand over the settings, the test skips.
    if (!isChildProcess())
        GTEST_SKIP();
    RecordingPrompts prompts;
    ChildRun c;
    // Both children must start from counter 7, or list 8 would not be new for each of them.
    ASSERT_EQ(c.kunde.lastRL, 7);
    ASSERT_TRUE(c.run->Aufbereiten(&c.kunde, c.e));
    // each process writes its own file name, so only the closing meets
    c.run->exportVerzeichnis = c.e.exportDir;
    // INDEX differs per child. With a common name the two would also compete for the output file.
    c.e.dateiname = QStringLiteral("RL") + childSetting(QStringLiteral("INDEX"));
    ASSERT_TRUE(c.run->Exportieren(&c.kunde, c.e));
    // both have exported list 8 before either closes
    const QString barrier = childSetting(QStringLiteral("BARRIER"));
    // The file's mere existence reports this child as ready; the temporary QFile closes it at
    // once.
    QFile(barrier + QStringLiteral("/") + childSetting(QStringLiteral("INDEX"))).open(QIODevice::WriteOnly);
    QElapsedTimer t;
    t.start();
    // Waits for both marks, but at most 60 seconds, so that a partner that failed earlier does not
    // leave this child hanging.
    while (QDir(barrier).entryList(QDir::Files).size() < 2 && t.elapsed() < 60000)
        QThread::msleep(20);
    // The parent sees a child only through its output: CLOSED or the refusal among the prompts
    // below.
    if (c.run->Abschliessen())
        std::printf("CLOSED\n");
    for (const QString& s : prompts.texts)
        std::printf("%s\n", s.toUtf8().constData());
}

TEST(EdiChild, DISABLED_KilledBeforeRename)
{
    if (!isChildProcess())
        GTEST_SKIP();
    RecordingPrompts prompts;
    ChildRun c;
    ASSERT_TRUE(c.run->Aufbereiten(&c.kunde, c.e));
    // Runs when the list is written but not yet renamed. flush hands the data to the system first,
    // so the temporary file holds it.
    c.run->beforeCommit = [](QSaveFile& f) {
        f.flush();
        // SIGKILL cannot be caught, so no destructor runs and nothing is tidied up, as when the
        // process is killed from outside.
        std::raise(SIGKILL);
    };
    c.run->Exportieren(&c.kunde, c.e);
}

} // namespace
} // namespace kh::test
