// The hand-over run on both engines: the whole run, what a failure or a kill
// leaves, the close-out and reset rules, and two users on one tenant.
#include "accounting/common/tests/HandoverFixture.h"

#include "accounting/common/handover/FibuProcedures.h"
#include "accounting/common/handover/HandoverRun.h"
#include "accounting/common/handover/TDMFIBU.h"

#include "core/app/ErrorTags.h"
#include "core/db/StoredProc.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace kh;
using namespace kh::fibu;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Stands in for the user: it keeps the texts the run shows and answers its questions with ja. The
// callbacks hold a pointer to this object, so it must outlive the run and stay where it is.
struct Answers
{
    QStringList hinweise, fehler, fragen;
    bool ja = true;
    void attach(HandoverRun& run)
    {
        run.hinweis = [this](const QString& t) { hinweise << t; };
        run.fehler = [this](const QString& t) { fehler << t; };
        // ja is read when the question comes, so a test can change the answer between two calls on
        // the same run.
        run.frage = [this](const QString& t) { fragen << t; return ja; };
        run.frageJaNeinAbbruch = [this](const QString& t) { fragen << t; return ja; };
    }
};

// Starts each test with a filled tenant, an empty output directory, a separate log directory and
// settings that switch on purchases, sales and payments for the whole of 2007. Tests narrow these
// settings where they need to.
class HandoverRunTest : public test::HandoverTest
{
protected:
    void SetUp() override
    {
        HandoverTest::SetUp();
        // The return in the base method doesn't end this one, and without tables fillTenant can't
        // insert anything.
        if (IsSkipped() || HasFatalFailure())
            return;
        fillTenant();
        out = tempDir() + "/FIBU";
        QDir().mkpath(out);
        logs = tempDir() + "/LOG";
        QDir().mkpath(logs);
        for (KindRange* k : {&s.we, &s.wa, &s.za}) {
            k->aktiv = true;
            k->vonDatum = QDate(2007, 1, 1);
            k->bisDatum = QDate(2007, 12, 31);
        }
        s.verzeichnis = out;
    }

    // The data module goes back through dm because the run is built on a reference to it; keep
    // both together and let the run go first. recht2 is the right that resetting asks for.
    std::unique_ptr<HandoverRun> makeRun(db::Connection& conn, std::unique_ptr<TDMFIBU>& dm, Answers& a,
                                         bool recht2 = true)
    {
        dm = std::make_unique<TDMFIBU>(conn);
        auto run = std::make_unique<HandoverRun>(*dm, HandoverUser{"ANNA", "Anna Berg", "Kistenhof Test", recht2});
        a.attach(*run);
        return run;
    }

    // Counts marks on documents and payments together. The flag is bound as a parameter, which
    // leaves the form of a boolean to each engine.
    int marked()
    {
        return db().selectValue("SELECT COUNT(*) FROM BELEG WHERE BE_GDI = ?", {true}).toInt()
               + db().selectValue("SELECT COUNT(*) FROM ZAHLUNGEN WHERE ZA_GEBUCHT = ?", {true}).toInt();
    }
    // Before any close-out: document 7 and one payment are marked.
    static constexpr int MarkedBefore = 2;

    void writeOld()
    {
        QFile f(out + "/GDIFIBU2.STD");
        // Inside a helper ASSERT_TRUE leaves only the helper; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(oldFile);
    }

    // Its single booking starts with [XX] and so doesn't count as open. A test that wants the
    // overwrite question has to append a [Bu] line.
    const QByteArray oldFile = "[GDI-Fibu]\r\n[ANSI]\r\n[WAEHRUNG]=2\r\n\r\n[XX]=1<Art>=R\r\n";
    HandoverSettings s;
    QString out, logs;
    Answers a;
    std::unique_ptr<TDMFIBU> dm;
};

} // namespace

TEST_P(HandoverRunTest, WholeRunThenCloseOut)
{
    auto run = makeRun(db(), dm, a);
    // One call prepares the table, writes the file and saves the log, steps that other tests take
    // singly through Aufbereiten and Starten. The close-out isn't part of it, so no marks are set
    // yet.
    ASSERT_TRUE(run->Deutschland(s, logs));
    const QByteArray file = readAll(out + "/GDIFIBU2.STD");
    EXPECT_TRUE(file.startsWith("[GDI-Fibu]\r\n[ANSI]\r\n[WAEHRUNG]=2\r\n\r\n[ETW]=,1\r\n[ETW]=2,1.5\r\n[Pk]=10001 "));
    EXPECT_TRUE(file.contains("\r\n[Bu]=10001<Art>=R<BNr>=1<Dat>=150107<Txt>=M\xFCller & S\xF6hne<Btr>=99.66<BDa>=150107"
                              "<NTg>=30\r\n<GKt>=8300<Txt>=M\xFCller & S\xF6hne<Btr>=-10.00<StB>=-0.70\r\n"));
    // Invoice 3 is the one in currency 2, hence the <WKz> at the end of its line.
    EXPECT_TRUE(file.contains("\r\n[Bu]=10002<Art>=R<BNr>=3<Dat>=150107<Txt>=M\xFCller & S\xF6hne<Btr>=20.00"
                              "<BDa>=150107<NTg>=30<WKz>=2\r\n"));
    EXPECT_TRUE(file.contains("\r\n[Bu]=20001<Art>=R<BNr>=1<Dat>=150107<Txt>=M\xFCller & S\xF6hne<Btr>=-53.50"
                              "<BDa>=150107<BIL>=L-1<NTg>=30\r\n"));
    // Payments by number, then kind: the supplier's payment of purchase 1 comes before payment 3.
    EXPECT_TRUE(file.contains("\r\n[Bu]=20001<Art>=Z<BNr>=1<Dat>=220107<Txt>=BN:1/AN:20001<Btr>=53.50<BDa>=220107\r\n"
                              "<GKt>=1600<Btr>=-53.50\r\n"));
    // The payment's own money account 1810 takes the place of the payment kind's account, and as
    // the highest number it ends the file.
    EXPECT_TRUE(file.endsWith("\r\n[Bu]=10002<Art>=Z<BNr>=3<Dat>=210107<Txt>=BN:3/AN:10002<Btr>=-20.00<BDa>=210107\r\n"
                              "<GKt>=1810<Btr>=20.00\r\n"));
    // The count is of rows, not documents: two lines of purchase 1 and one of purchase 2. The list
    // is searched for a whole entry, so the text must match completely.
    EXPECT_TRUE(run->Ablaufprotokoll.contains("Anzahl Datensätze 3"));   // purchases, also the producer member
    EXPECT_TRUE(run->Ablaufprotokoll.contains("ohne sofortigen Abschluss !!"));
    // Sales 1, 2, 3 and 5 and purchases 1 and 2.
    EXPECT_EQ(run->belege(), 6);
    EXPECT_EQ(run->zahlungen(), 3);
    EXPECT_TRUE(run->Protokoll.contains("Anzahl Rechnungssätze :               6"));
    EXPECT_TRUE(run->Protokoll.contains("Anzahl Zahlungen      :               3"));
    EXPECT_TRUE(run->Protokoll.contains("ANNA/Anna Berg"));
    EXPECT_EQ(marked(), MarkedBefore);
    const QStringList saved = QDir(logs).entryList({"FIBU_*.txt"});
    // Must stop the test on a mismatch, because the next line reads the first entry.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(readAll(logs + "/" + saved[0]).contains("GDI-Tabelle gel\xF6scht\r\n"));

    // "Nein" / cancel to the close-out marks nothing.
    a.ja = false;
    // A refusal doesn't use up the close-out: the same run can be closed out once the answer is
    // yes.
    EXPECT_FALSE(run->Abschliessen());
    EXPECT_EQ(marked(), MarkedBefore);
    a.ja = true;
    ASSERT_TRUE(run->Abschliessen());
    EXPECT_TRUE(run->Ablaufprotokoll.contains("6 Belege gekennzeichnet"));
    EXPECT_TRUE(run->Ablaufprotokoll.contains("3 Zahlungen gekennzeichnet"));
    // Six documents and three payments on top of the two marked before.
    EXPECT_EQ(marked(), MarkedBefore + 9);
    // The entry keeps the number of documents in PR_BELEG; the payments aren't counted in it.
    EXPECT_EQ(db().selectValue("SELECT PR_BELEG FROM PROTOKOLL WHERE PR_AKTION = 'FIBU'").toInt(), 6);
    // Closed out once: a second close-out needs a new transfer.
    EXPECT_FALSE(run->Abschliessen());
}

TEST_P(HandoverRunTest, FailuresLeaveTheOldFileAndNoMarks)
{
    struct Case
    {
        const char* what;
        // Called between Aufbereiten and Starten, so whatever it changes affects the transfer
        // alone.
        std::function<void(HandoverRun&, HandoverSettings&, Answers&)> arrange;
        // A failed write leaves Starten as an exception, a refused overwrite as false; afterwards
        // the same state is expected for both.
        bool throws;
        HandoverProgram program = HandoverProgram::Khgdi;
        const char* tag = "Fehler bei Datenaufbereitung-(40)\n";   // how the error starts
    };
    auto failAt3 = [](HandoverRun& r, HandoverSettings&, Answers&) {
        // The hook gets the running number of the document just written, so the error comes when
        // part of the output already exists.
        r.nachBeleg = [](int n) {
            if (n == 3)
                throw kh::TaggedError("Datenträger voll");
        };
    };
    const Case cases[] = {
        {"write fails at document 3", failAt3, true},
        {"Nein to the overwrite question", [](HandoverRun&, HandoverSettings&, Answers& a) { a.ja = false; }, false},
        // The wizard's fixed tag, straight before the message.
        {"write fails in the wizard", failAt3, true, HandoverProgram::Khfibu, "FIBU-(56)Datenträger voll"},
    };
    for (const Case& c : cases) {
        // The old file still holds a booking not taken over: the question comes.
        writeOld();
        {
            QFile f(out + "/GDIFIBU2.STD");
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("[Bu]=5<Art>=R\r\n");
        }
        // Read after the block above has closed the file, so the appended booking is included in
        // the comparison.
        const QByteArray before = readAll(out + "/GDIFIBU2.STD");
        Answers answers;
        auto run = makeRun(db(), dm, answers);
        run->program = c.program;
        ASSERT_TRUE(run->Aufbereiten(s)) << c.what;
        c.arrange(*run, s, answers);
        if (c.throws) {
            try {
                run->Starten(s);
                // ADD_FAILURE doesn't leave the test, so the checks on file and marks still run
                // for this case.
                ADD_FAILURE() << c.what << ": no error";
            } catch (const TaggedError& e) {
                EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.tag))) << e.message().toStdString();
            }
        } else {
            EXPECT_FALSE(run->Starten(s)) << c.what;
        }
        EXPECT_EQ(readAll(out + "/GDIFIBU2.STD"), before) << c.what;
        // Nothing may remain beside the old file, neither a lock nor a partial copy.
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"GDIFIBU2.STD"}) << c.what;
        // With the answer set to yes, a refused close-out can only come from the transfer that
        // didn't finish, not from the user.
        answers.ja = true;
        EXPECT_FALSE(run->Abschliessen()) << c.what;
        EXPECT_EQ(marked(), MarkedBefore) << c.what;
    }

    // A missing directory: the preparation stops and the table keeps its rows.
    db().exec("DELETE FROM GDITAB");
    // A row that the tenant's data would never produce; if it is still the only one afterwards,
    // the directory was checked before the table was cleared.
    db().exec("INSERT INTO GDITAB (K, A, NR) VALUES ('V', 'R', 99)");
    Answers answers;
    auto run = makeRun(db(), dm, answers);
    s.verzeichnis = tempDir() + "/fehlt";
    EXPECT_FALSE(run->Aufbereiten(s));
    EXPECT_EQ(answers.hinweise, QStringList{"FIBU-Ausgabeverzeichnis nicht vorhanden !"});
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM GDITAB").toInt(), 1);
}

TEST_P(HandoverRunTest, CloseOutIsOneTransactionWithItsProtocolEntry)
{
    // The marking fails after it marked rows: none of them stay marked.
    db::ProcedureRegistry& reg = db::ProcedureRegistry::global();
    // Adding under an existing name replaces the procedure for the whole process, so the real one
    // has to be registered again further down.
    reg.add("FIBU_SETFIBUKZ", [](db::ProcedureContext& ctx) {
        // There is no filter on the kind, so both sales document 1 and purchase 1 are marked
        // before the error; the rollback has something to undo.
        ctx.connection().exec("UPDATE BELEG SET BE_GDI = ? WHERE BE_NUMMER = 1", {true});
        throw kh::TaggedError("Abbruch nach einer Zeile");
    });
    auto run = makeRun(db(), dm, a);
    ASSERT_TRUE(run->Aufbereiten(s));
    ASSERT_TRUE(run->Starten(s));
    EXPECT_THROW(run->Abschliessen(), TaggedError);
    EXPECT_EQ(marked(), MarkedBefore);
    // The last entry is still the one from the transfer, so the failed close-out has logged no
    // success.
    EXPECT_EQ(run->Ablaufprotokoll.last(), "Übernahme beendet... !");

    // The protocol entry fails: the marks go back as well.
    fibu::registerFibuProcedures(reg);
    // The real marking procedure is registered again and does its work, so now it is the missing
    // table that stops the close-out. The first failure left the run ready for this second try.
    db().exec("DROP TABLE PROTOKOLL");
    EXPECT_THROW(run->Abschliessen(), TaggedError);
    EXPECT_EQ(marked(), MarkedBefore);
}

TEST_P(HandoverRunTest, EmptyRangeAndProtocolFile)
{
    s.we.aktiv = s.za.aktiv = false;
    s.wa.vonDatum = QDate(2008, 1, 1);
    s.wa.bisDatum = QDate(2008, 12, 31);
    auto run = makeRun(db(), dm, a);
    ASSERT_TRUE(run->Aufbereiten(s));
    // Exactly one entry, because kinds that are switched off don't report a count, not even 0.
    EXPECT_EQ(run->Ablaufprotokoll.count("Anzahl Datensätze 0"), 1);
    // Preparing an empty range is no error; it is the transfer that declines, and it does so
    // before a file is created.
    EXPECT_FALSE(run->Starten(s));
    EXPECT_EQ(a.hinweise, QStringList{"Keine Daten vorhanden !"});
    EXPECT_FALSE(QFile::exists(out + "/GDIFIBU2.STD"));

    // Sales of 2007 with the protocol straight into GDIPROT.TXT.
    s.wa.vonDatum = QDate(2006, 12, 1);
    s.wa.bisDatum = QDate(2007, 12, 31);
    s.sofortprotokoll = true;
    // The same run is prepared again after the empty attempt. The range now begins in 2006 and
    // ends in 2007, which is noted in the log but doesn't stop the preparation.
    ASSERT_TRUE(run->Aufbereiten(s));
    EXPECT_TRUE(run->Ablaufprotokoll.contains("VK-Datum problematisch"));
    ASSERT_TRUE(run->Starten(s));
    const QByteArray prot = readAll(out + "/GDIPROT.TXT");
    // Columns: Konto 7, Art 5, Beleg 12, Datum 10, Text 25, Betrag 15 right, GKto 7 right, StS 5 right,
    // Steuer 8 right (7 on contra lines); trailing blanks dropped.
    auto sp = [](int n) { return QByteArray(n, ' '); };
    const QByteArray name = "M\xFCller & S\xF6hne";   // 14 characters
    // The blanks fill each column to its width: "Konto" and 2 make 7, "Betrag" after 9 makes 15.
    // On the contra line sp(5) is the empty StS column, and "-0.70" after 2 fills the narrower tax
    // column of 7.
    const QByteArray expected = "\r\nKonto" + sp(2) + "Art" + sp(2) + "Beleg" + sp(7) + "Datum" + sp(5) + "Text" + sp(21)
                                + sp(9) + "Betrag" + sp(3) + "GKto" + sp(2) + "StS" + sp(2) + "Steuer\r\n\r\n"
                                + "10001" + sp(2) + "R" + sp(4) + "1" + sp(11) + "150107" + sp(4) + name + sp(11)
                                + sp(10) + "99.66\r\n"
                                + "8300" + sp(3) + "R" + sp(4) + "1" + sp(11) + "150107" + sp(4) + name + sp(11)
                                + sp(9) + "-10.00" + sp(2) + "10001" + sp(5) + sp(2) + "-0.70\r\n";
    EXPECT_TRUE(prot.startsWith(expected)) << prot.constData();
    // The credit note is subtracted: 99.66 + 5.35 + 20.00 - 10.70 is 114.31.
    EXPECT_TRUE(prot.contains("Gesamt Brutto         :          114.31\r\n")) << prot.constData();
    // The header stays in the memo.
    EXPECT_EQ(run->Protokoll.size(), 4);
}

TEST_P(HandoverRunTest, ResetNeedsRightTwoAndClearsTheChosenKinds)
{
    // Marks all rows, also the cancelled document and the delivery note: nine documents and four
    // payments make the 13 checked below.
    db().exec("UPDATE BELEG SET BE_GDI = ?", {true});
    db().exec("UPDATE ZAHLUNGEN SET ZA_GEBUCHT = ?", {true});
    Answers none;
    std::unique_ptr<TDMFIBU> dm2;
    auto ohne = makeRun(db(), dm2, none, false);
    // No password callback is set on this run; the missing right alone decides.
    EXPECT_FALSE(ohne->Ruecksetzen(s));
    EXPECT_EQ(none.hinweise, QStringList{"Sie haben nicht genügend Rechte"});
    EXPECT_EQ(marked(), 13);

    auto run = makeRun(db(), dm, a);
    bool asked = false;
    run->systemPasswort = [&] { asked = true; return true; };
    s.we.aktiv = s.wa.aktiv = false;
    // The range takes in both payments numbered 1 and the one numbered 2, so three marks go and
    // only the payment of invoice 3 keeps its mark.
    s.za.vonBeleg = "1";
    s.za.bisBeleg = "2";
    ASSERT_TRUE(run->Ruecksetzen(s));
    EXPECT_TRUE(asked);
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM ZAHLUNGEN WHERE ZA_GEBUCHT = ?", {true}).toInt(), 1);   // beleg 3
    // Documents were switched off, so all nine keep their marks.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM BELEG WHERE BE_GDI = ?", {true}).toInt(), 9);
    EXPECT_EQ(a.hinweise.last(), "Rücksetzten beendet !");
    EXPECT_EQ(db().selectValue("SELECT PR_TEXT FROM PROTOKOLL").toString(), "Rücksetzten beendet !");

    // A wrong system password changes nothing.
    s.wa.aktiv = true;
    run->systemPasswort = [] { return false; };
    EXPECT_FALSE(run->Ruecksetzen(s));
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM BELEG WHERE BE_GDI = ?", {true}).toInt(), 9);
}

TEST_P(HandoverRunTest, SecondUserIsRefusedUntilTheFirstEnds)
{
    auto run = makeRun(db(), dm, a);
    ASSERT_TRUE(run->Aufbereiten(s));
    const int rows = db().selectValue("SELECT COUNT(*) FROM GDITAB").toInt();

    // A connection of its own is needed, as the second user has to be another session to the
    // database.
    auto other = openSecondConnection();
    Answers b;
    std::unique_ptr<TDMFIBU> dmB;
    auto runB = makeRun(*other, dmB, b);
    EXPECT_FALSE(runB->Aufbereiten(s));
    // Resetting is refused in the same way although this user has the right, so both ways in check
    // for a running hand-over.
    EXPECT_FALSE(runB->Ruecksetzen(s));
    EXPECT_EQ(b.hinweise, (QStringList{"FIBU-Übergabe läuft bereits an einem anderen Arbeitsplatz !",
                                       "FIBU-Übergabe läuft bereits an einem anderen Arbeitsplatz !"}));
    // GDITAB is shared by all users. A second preparation would have replaced the rows the first
    // run is about to transfer.
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM GDITAB").toInt(), rows);

    ASSERT_TRUE(run->Starten(s));
    ASSERT_TRUE(run->Abschliessen());
    EXPECT_EQ(marked(), MarkedBefore + 9);
    // The close-out has freed the hand-over. There may be nothing left to transfer by then, but
    // preparing still succeeds.
    EXPECT_TRUE(runB->Aufbereiten(s));
}

TEST_P(HandoverRunTest, KilledTransferLeavesTheOldFileAndFreesTheRun)
{
    writeOld();
    // Must match the full name of the child test further down, with the instance prefix and the
    // engine, or the child process finds nothing to run.
    const QString name = QStringLiteral("Engines/HandoverRunTest.DISABLED_TransferAndDie/")
                         + (isPostgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    auto settings = test::childDbSettings(dbParams());
    settings.insert("OUT", out);
    const auto results = test::runChildTests(name, 1, settings);
    ASSERT_EQ(results.size(), 1u);
    // Proves that the child was killed in the middle of the transfer; without this the unchanged
    // file could just mean that it never got so far.
    EXPECT_TRUE(results[0].output.contains("WRITING")) << results[0].output.constData();
    EXPECT_EQ(readAll(out + "/GDIFIBU2.STD"), oldFile);
    QStringList files = QDir(out).entryList(QDir::Files);
    files.removeAll("GDIFIBU2.STD.lock");   // the dead run's lock file, taken over by the next run
    EXPECT_EQ(files, QStringList{"GDIFIBU2.STD"});
    EXPECT_EQ(marked(), MarkedBefore);

    // The server ends the dead program's session a moment after the kill.
    auto run = makeRun(db(), dm, a);
    bool prepared = false;
    // Stops at the first success and otherwise gives up after 100 tries 50 ms apart, about five
    // seconds.
    for (int i = 0; i < 100 && !(prepared = run->Aufbereiten(s)); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(prepared);
    ASSERT_TRUE(run->Starten(s));
    EXPECT_TRUE(readAll(out + "/GDIFIBU2.STD").endsWith("<GKt>=1810<Btr>=20.00\r\n"));
}

// The child's part of the killed transfer. The DISABLED_ prefix keeps it out of a normal run, and
// the check on the process skips it when disabled tests are requested by hand.
TEST_P(HandoverRunTest, DISABLED_TransferAndDie)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    db::Connection conn;
    // Opens the parent's database, so it transfers the tenant that the parent has filled.
    conn.open(test::childDbParams());
    kh::fibu::registerFibuProcedures(db::ProcedureRegistry::global());
    TDMFIBU dmc(conn);
    HandoverRun run(dmc, {"KIND", "Kind", "Test", true});
    run.frage = [](const QString&) { return true; };
    run.nachBeleg = [](int n) {
        if (n == 3) {
            std::fputs("WRITING\n", stdout);
            // SIGKILL ends the process without flushing stdout, so the word would otherwise be
            // lost. No destructors run either, which is why the lock file stays behind.
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    };
    HandoverSettings cs;
    for (KindRange* k : {&cs.we, &cs.wa, &cs.za})
        k->aktiv = true;
    cs.verzeichnis = test::childSetting("OUT");
    // The result isn't checked here; if the preparation failed, the parent would miss the word
    // WRITING.
    run.Aufbereiten(cs);
    run.Starten(cs);
}

KH_INSTANTIATE_DB_TEST(HandoverRunTest);

TEST(HandoverRunLog, TimeStampInCNamesAndNextFreeName)
{
    const QDateTime t(QDate(2007, 1, 15), QTime(14, 15));
    // Month and day names are English whatever the locale; 15 January 2007 was a Monday. The stamp
    // has no seconds, so two logs saved within a minute would get the same name.
    EXPECT_EQ(GetZeitStempel(t), "2007JanMon_1415");
    QTemporaryDir dir;
    // Never opened: saving the log needs no database.
    db::Connection none;
    TDMFIBU dm(none);
    HandoverRun run(dm, {});
    run.Ablaufprotokoll = QStringList{"Zeile ä"};
    EXPECT_EQ(run.AblaufprotokollSpeichern(dir.path(), t), dir.filePath("FIBU_2007JanMon_1415.txt"));
    // The same time again: a suffix is added, counting from 2, and the first file isn't
    // overwritten.
    EXPECT_EQ(run.AblaufprotokollSpeichern(dir.path(), t), dir.filePath("FIBU_2007JanMon_1415_2.txt"));
    EXPECT_EQ(readAll(dir.filePath("FIBU_2007JanMon_1415_2.txt")), QByteArray("Zeile \xE4\r\n"));
}
