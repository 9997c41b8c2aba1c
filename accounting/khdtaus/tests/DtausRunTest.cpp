// Payment selection, file run and closing on both engines.
#include "accounting/khdtaus/rules/DtausFileRun.h"
#include "accounting/khdtaus/rules/TDMDTAUS.h"

#include "core/app/Prompts.h"
#include "core/db/Field.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace kh;
using namespace kh::dtaus;

namespace {

const QDate Lauftag(2024, 3, 5);

// Records every message; a question is answered No when its text is in no, else Yes.
class Answers : public Prompts
{
public:
    // The instance built last receives the messages; the child tests below rely on this when their
    // own Answers takes over from the fixture's.
    Answers() { setPrompts(this); }
    ~Answers() override { setPrompts(nullptr); }
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        if (buttons & PromptYes)
            return no.contains(text) ? PromptNo : PromptYes;
        return PromptOk;
    }
    QStringList texts;
    QStringList no;
};

// A missing file and an empty one both give an empty array, so callers compare a size or the
// content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One row of ZAHLUNGEN. The defaults describe a payment that is flagged, open and dated 1 March
// 2024, so a row in the list names these fields only where it departs from them.
struct Zahlung
{
    const char* art;
    int zahlnr;
    const char* blz;
    const char* kto;
    const char* betrag;
    const char* name;
    bool kz = true;
    bool ok = false;
    QDate datum = QDate(2024, 3, 1);
};

// Fills the three tables the run reads. ZA_LFDNR is not set by the inserts, yet the tests address
// payments by it as the position in the list, so a new payment belongs at the end.
void fillDatabase(db::Connection& conn)
{
    test::createTables(conn, {"ZAHLUNGEN", "KHBASIS", "PARAMETER"});
    test::insertRow(conn, "KHBASIS", {{"KH_ART", "HB"}, {"KH_IND1", "1"}, {"KH_A1", "532013000"},
                                      {"KH_A2", "37040044"}, {"KH_A3", "Sparkasse Köln"}});
    const char* arten[][3] = {{"1", "Lastschrift", "L"}, {"2", "Überweisung", "U"}, {"3", "Bar", "B"}};
    for (const auto& a : arten)
        test::insertRow(conn, "KHBASIS", {{"KH_ART", "ZA"}, {"KH_IND1", a[0]}, {"KH_A1", QString::fromUtf8(a[1])},
                                          {"KH_A3", a[2]}});
    test::insertRow(conn, "PARAMETER", {{"PA_FIRMENNAME1", QString::fromUtf8("Müller & Söhne GmbH")}});
    const Zahlung zahlungen[] = {
        {"K", 1, "10020030", "1", "1.00", "Meier"},                  // 1
        {"K", 1, "20030040", "2", "2.50", "Schulze"},                // 2
        {"K", 1, "30040050", "3", "1234.56", "Obsthof Kunz"},        // 3
        {"K", 1, "1002003X", "4", "7.00", "Buchstabe"},              // 4: no bank code
        {"K", 1, "", "5", "7.00", "Ohne BLZ"},                       // 5
        {"K", 1, "10020030", "6", "0", "Null"},                      // 6
        {"K", 1, "10020030", "7", "5.00", "Schon gesendet", true, true},   // 7: closed
        {"K", 1, "10020030", "8", "5.00", "Nicht vorgesehen", false},     // 8: not flagged
        {"K", 3, "10020030", "9", "5.00", "Andere Zahlart"},         // 9: kind not chosen
        {"K", 1, "10020030", "10", "5.00", "Alt", true, false, QDate(2023, 12, 31)},   // 10
        {"L", 2, "50010517", "11", "99.90", "Gemüsebau Lang"},       // 11
        {"L", 2, "50010517", "123 456", "10.00", "Leerzeichen"},     // 12
    };
    for (const Zahlung& z : zahlungen)
        test::insertRow(conn, "ZAHLUNGEN",
                        {{"ZA_ART", z.art}, {"ZA_ZAHLNR", z.zahlnr}, {"ZA_BLZ", z.blz}, {"ZA_KTO", z.kto},
                         {"ZA_ZAHLBETRAG", QVariant::fromValue(*Currency::parse(z.betrag))},
                         {"ZA_HINWEIS", QString::fromUtf8(z.name)}, {"ZA_TEXT", "RE"}, {"ZA_DTAUSKZ", z.kz},
                         {"ZA_DTAUSOK", z.ok}, {"ZA_DATUM", z.datum}, {"ZA_ADRESSNR", 100}});
}

// Collects one field over the whole dataset, or over the rows with OK set when nurMarkiert is
// true. It leaves the cursor at the end, so a test has to use Locate before it edits a row.
QList<qint64> column(db::DataSet& ds, const char* field, bool nurMarkiert = false)
{
    QList<qint64> out;
    for (ds.First(); !ds.Eof(); ds.Next())
        if (!nurMarkiert || ds.FieldByName("OK").asBoolean())
            out << ds.FieldByName(field).asInteger();
    return out;
}

class DtausRunTest : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fillDatabase(db());
        out = tempDir() + "/out";
        QDir().mkpath(out);
        dm = std::make_unique<TDMDTAUS>(db());
        dm->Oeffnen();
        run = std::make_unique<DtausFileRun>(*dm);
        // A fixed day makes the file's dates and the date written at closing predictable.
        run->heute = [] { return Lauftag; };
        p.verzeichnis = out;
        p.kopie = "20240305";
    }

    void TearDown() override
    {
        // Reverse order of creation: run works on dm, and dm works on the connection that the base
        // TearDown gives up.
        run.reset();
        dm.reset();
        DbEngineTest::TearDown();
    }

    // Reads the table itself and not the prepared datasets, so it shows what was really written.
    // Payment 7 is closed from the start and appears in each expected result.
    QList<qint64> closed()
    {
        QList<qint64> r;
        db::Rows rows = db().select("SELECT ZA_LFDNR FROM ZAHLUNGEN WHERE ZA_DTAUSOK = ? ORDER BY ZA_LFDNR", {true});
        while (rows.next())
            r << rows.value(0).toLongLong();
        return r;
    }

    // Kinds 1 and 2 within the year 2024. An assertion failing here leaves only prepare; the
    // calling test continues.
    void prepare() { ASSERT_TRUE(dm->DatenAufbereiten({1, 2}, true, "01.01.2024", "31.12.2024")); }

    Answers a;
    QString out;
    std::unique_ptr<TDMDTAUS> dm;
    std::unique_ptr<DtausFileRun> run;
    DtaParameter p;
};

} // namespace

TEST_P(DtausRunTest, PreparationSelectsFlaggedOpenPaymentsAndMarksOnlyWhatTheFileTakes)
{
    prepare();
    // Payment 7 is closed, 8 is not flagged, 9 has kind 3 and 10 lies before the range. Payments 4
    // to 6 are listed although the file cannot take them, so that they can be corrected.
    EXPECT_EQ(column(dm->MD_KD, "ZA_LFDNR"), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    // Left unmarked are the letter in the bank code (4), the empty bank code (5) and the zero
    // amount (6). On the supplier side 12 fails on the blank inside its account.
    EXPECT_EQ(column(dm->MD_KD, "ZA_LFDNR", true), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(column(dm->MD_LF, "ZA_LFDNR", true), (QList<qint64>{11}));
    EXPECT_EQ(dm->SummeMarkierte(dm->MD_KD), *Currency::parse("1238.06"));
    EXPECT_EQ(a.texts.last(), "Die Daten wurden aufbereitet !\nSie können jetzt die Zahlungen für den DTA "
                              "bearbeiten\nund dann exportieren !");

    // Marking a refused row by hand takes the mark back with the message.
    a.texts.clear();
    ASSERT_TRUE(dm->MD_KD.Locate("ZA_LFDNR", 5));
    dm->MD_KD.Edit();
    dm->MD_KD.FieldByName("OK").setAsBoolean(true);
    dm->MD_KD.Post();
    EXPECT_FALSE(dm->MD_KD.FieldByName("OK").asBoolean());
    EXPECT_EQ(a.texts, QStringList{FehlerhafteDaten});

    // A correction makes it markable for this run only.
    dm->MD_KD.Edit();
    dm->MD_KD.FieldByName("ZA_BLZ").setAsString("10020030");
    dm->MD_KD.FieldByName("OK").setAsBoolean(true);
    dm->MD_KD.Post();
    EXPECT_TRUE(dm->MD_KD.FieldByName("OK").asBoolean());
    // The edit stays in the prepared dataset; the payment in the table keeps its empty bank code.
    EXPECT_EQ(db().selectValue("SELECT ZA_BLZ FROM ZAHLUNGEN WHERE ZA_LFDNR = 5").toString().trimmed(), "");

    dm->AlleDemarkieren(dm->MD_KD);
    EXPECT_TRUE(dm->SummeMarkierte(dm->MD_KD).isZero());
    dm->AlleMarkieren(dm->MD_KD);
    // Row 5 now counts as correct and is marked along with the others, while 4 and 6 are still
    // refused.
    EXPECT_EQ(column(dm->MD_KD, "ZA_LFDNR", true), (QList<qint64>{1, 2, 3, 5}));
}

TEST_P(DtausRunTest, PreparationRefusesMissingKindsAndDatesThatAreNoDates)
{
    // Preparing successfully first opens both datasets, so the checks below show that a refused
    // preparation closes them and leaves no old rows to send.
    prepare();
    const struct { QList<int> arten; bool mitFal; const char* von; const char* bis; const char* meldung; } cases[] = {
        {{}, false, "", "", "keine Zahlarten eingegeben"},
        {{1}, true, "01.01.2024", "32.01.2024", "fehlerhaftes Datum"},
        {{1}, true, "01.01.2024' OR '1'='1", "31.12.2024", "fehlerhaftes Datum"},
    };
    for (const auto& c : cases) {
        a.texts.clear();
        EXPECT_FALSE(dm->DatenAufbereiten(c.arten, c.mitFal, c.von, c.bis));
        EXPECT_EQ(a.texts, QStringList{c.meldung});
        EXPECT_FALSE(dm->MD_KD.Active());
        EXPECT_FALSE(dm->MD_LF.Active());
    }
    // The range applies to the payment date.
    ASSERT_TRUE(dm->DatenAufbereiten({1}, true, "01.12.2023", "31.12.2023"));
    EXPECT_EQ(column(dm->MD_KD, "ZA_LFDNR"), QList<qint64>{10});
    EXPECT_EQ(dm->MD_LF.RecordCount(), 0);
}

TEST_P(DtausRunTest, CustomerRunWritesTheMarkedPaymentsAndClosingMarksExactlyThose)
{
    prepare();
    // A row that reaches the run although the file cannot take it.
    dm->MD_KD.BeforePost = nullptr;
    ASSERT_TRUE(dm->MD_KD.Locate("ZA_LFDNR", 4));
    dm->MD_KD.Edit();
    dm->MD_KD.FieldByName("OK").setAsBoolean(true);
    dm->MD_KD.Post();

    ASSERT_TRUE(run->DisketteErstellen(DtaTab::Kunden, p));
    const QByteArray file = readAll(out + "/DTAUS0");
    ASSERT_EQ(file.size(), 128 + 3 * 256 + 128);
    EXPECT_EQ(file.left(128),
              "0128ALK3704004400000000MUELLER & SOEHNE GMBH      050324    05320130000000000000"
              "               05032024                        1");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(file.mid(128 + 256 * i + 44, 5), QByteArray("04000"));
        EXPECT_EQ(file.mid(128 + 256 * i + 61, 18), QByteArray("370400440532013000"));
    }
    EXPECT_EQ(file.mid(128 + 93, 27), QByteArray("MEIER                      "));
    EXPECT_EQ(file.right(128).mid(10, 67), QByteArray("0000003") + QByteArray(13, '0') + "00000000000000006"
                                                + "00000000060090120" + "0000000123806");

    const QStringList& log = run->Protokoll();
    EXPECT_EQ(log.first(), "------------- K o p f d a t e n ------------------");
    EXPECT_TRUE(log.contains("Kennzeichen       : LK"));
    EXPECT_TRUE(log.contains("10020030   1                               1,00 Meier                RE                            "));
    // The rejected payment is logged with its bank code as stored, so the user can find it; the
    // run itself still succeeds with the other three.
    EXPECT_EQ(log.filter("nicht übernommen").size(), 1);
    EXPECT_TRUE(log.filter("nicht übernommen").first().contains("1002003X"));
    EXPECT_TRUE(log.contains("Anzahl Datensätze : 3"));
    EXPECT_TRUE(log.contains("SummeEURO         : 1238,06"));
    EXPECT_TRUE(dm->DTAErstellt);
    EXPECT_EQ(closed(), QList<qint64>{7});   // the file run changes nothing in the database

    ASSERT_TRUE(run->AbschlussZahlungen(p));
    // Closing covers what went into the file, not what is marked: 4 was marked but rejected, so it
    // stays open, has no date and remains in the grid's dataset.
    EXPECT_EQ(closed(), (QList<qint64>{1, 2, 3, 7}));
    EXPECT_EQ(db().selectValue("SELECT ZA_DTAUSDATUM FROM ZAHLUNGEN WHERE ZA_LFDNR = 2").toDate(), Lauftag);
    EXPECT_TRUE(db().selectValue("SELECT ZA_DTAUSDATUM FROM ZAHLUNGEN WHERE ZA_LFDNR = 4").isNull());
    // The backup takes its name from p.kopie with .DAT added and lies beside the file, byte for
    // byte the same.
    EXPECT_EQ(readAll(out + "/20240305.DAT"), file);
    EXPECT_EQ(column(dm->MD_KD, "ZA_LFDNR"), (QList<qint64>{4, 5, 6}));
    EXPECT_TRUE(dm->DTAAbgeschlossen);
    EXPECT_EQ(a.texts.last(), "DTA-Procedure erfolgreich beendet !");

    // A second closing finds no file of its own.
    EXPECT_FALSE(run->AbschlussZahlungen(p));
    EXPECT_EQ(a.texts.last(), "Keine DTA-Datei erstellt !");
    EXPECT_EQ(closed(), (QList<qint64>{1, 2, 3, 7}));
}

TEST_P(DtausRunTest, ClosingCountsRowsClosedMeanwhileAndKeepsItsMarksWhenTheCopyFails)
{
    prepare();
    ASSERT_TRUE(run->DisketteErstellen(DtaTab::Kunden, p));
    // Closes payment 2 between file and closing, with a date of its own. The closing must leave
    // that 4 March in place and count the row separately: two marked, one already closed.
    db().exec("UPDATE ZAHLUNGEN SET ZA_DTAUSOK = ?, ZA_DTAUSDATUM = ? WHERE ZA_LFDNR = 2", {true, QDate(2024, 3, 4)});
    // The directory fehlt does not exist, so the copy fails. The payments are marked all the same,
    // and the failure is reported as a message while the call returns true.
    p.kopie = "fehlt/KOPIE";
    a.texts.clear();
    ASSERT_TRUE(run->AbschlussZahlungen(p));
    EXPECT_EQ(closed(), (QList<qint64>{1, 2, 3, 7}));
    EXPECT_EQ(db().selectValue("SELECT ZA_DTAUSDATUM FROM ZAHLUNGEN WHERE ZA_LFDNR = 2").toDate(), QDate(2024, 3, 4));
    EXPECT_TRUE(run->Protokoll().contains("Abschluss: 2 Zahlungen als übertragen gekennzeichnet"));
    EXPECT_TRUE(run->Protokoll().contains("Abschluss: 1 Zahlungen waren bereits abgeschlossen oder nicht mehr vorhanden"));
    ASSERT_EQ(a.texts.size(), 3);
    EXPECT_TRUE(a.texts[1].startsWith("Sicherheitskopie " + out + "/fehlt/KOPIE.DAT nicht erstellt")) << qPrintable(a.texts[1]);
    EXPECT_EQ(a.texts[2], "DTA-Procedure erfolgreich beendet !");
}

TEST_P(DtausRunTest, SupplierRunIsACreditTransfer)
{
    prepare();
    // Only payment 11 is marked, so the file is 128 + 256 + 128 = 512 bytes. Suppliers are paid,
    // hence GK and text key 51000 where the customer run has LK and 04000.
    ASSERT_TRUE(run->DisketteErstellen(DtaTab::Lieferanten, p));
    const QByteArray file = readAll(out + "/DTAUS0");
    ASSERT_EQ(file.size(), 512);
    EXPECT_EQ(file.mid(5, 2), QByteArray("GK"));
    EXPECT_EQ(file.mid(128 + 44, 5), QByteArray("51000"));
    EXPECT_EQ(file.mid(128 + 93, 27), QByteArray("GEMUESEBAU LANG            "));
    EXPECT_TRUE(run->Gutschriftlauf());
    ASSERT_TRUE(run->AbschlussZahlungen(p));
    EXPECT_EQ(closed(), (QList<qint64>{7, 11}));
}

TEST_P(DtausRunTest, RunsThatStopBeforeSavingLeaveTheOldFileAndCloseNothing)
{
    const QByteArray alt = "alte Datei";
    {
        QFile f(out + "/DTAUS0");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(alt);
    }
    prepare();
    const QString overwrite = out + "/DTAUS0 bereits vorhanden - Überschreiben ?";
    // Each row names the question answered No, the last message expected and whether the diskette
    // is the target. An empty text matches no question, so the fourth run gets past them and stops
    // at the missing directory.
    const struct { QString no; QString last; bool diskette; } cases[] = {
        {overwrite, "DTA nicht abgeschlossen !", false},
        {"Wollen Sie die Ausgabe starten ?", "Wollen Sie die Ausgabe starten ?", false},
        {"Legen Sie eine formatierte Diskette in das Laufwerk A:\\ - Weiter ?",
         "Legen Sie eine formatierte Diskette in das Laufwerk A:\\ - Weiter ?", true},
        {"", "Keine Diskette im Laufwerk !", true},   // the drive's directory is missing
    };
    for (const auto& c : cases) {
        a.texts.clear();
        a.no = QStringList{c.no};
        p.diskette = c.diskette;
        p.disketteVerzeichnis = out + "/fehlt";
        EXPECT_FALSE(run->DisketteErstellen(DtaTab::Kunden, p));
        EXPECT_EQ(a.texts.last(), c.last);
        EXPECT_EQ(readAll(out + "/DTAUS0"), alt);
        // A stopped run leaves nothing to close, so AbschlussZahlungen refuses and payment 7
        // remains the only closed one.
        EXPECT_FALSE(run->AbschlussZahlungen(p));
        EXPECT_EQ(a.texts.last(), "Keine DTA-Datei erstellt !");
        EXPECT_EQ(closed(), QList<qint64>{7});
    }
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"DTAUS0"});

    // The stand-in directory of drive A takes the file once it exists.
    a.no.clear();
    QDir().mkpath(out + "/fehlt");
    // p.diskette is still true from the last case, so the file goes to disketteVerzeichnis, which
    // now exists.
    ASSERT_TRUE(run->DisketteErstellen(DtaTab::Kunden, p));
    EXPECT_EQ(readAll(out + "/fehlt/DTAUS0").size(), 128 + 3 * 256 + 128);
}

TEST_P(DtausRunTest, ChecksBeforeTheRun)
{
    prepare();
    const struct { const char* feld; QString wert; const char* meldung; } cases[] = {
        {"vol", "", "Keine VOL-Nummer angegeben"},
        {"datei", "", "Kein Dateiname angegeben"},
        {"vz", "/nicht/vorhanden", "Ausgabeverzeichnis nicht vorhanden !"},
    };
    // Each case changes one setting in a fresh copy of p. The complete list of messages is
    // compared, so these checks must come before the run asks its first question.
    for (const auto& c : cases) {
        DtaParameter q = p;
        if (QByteArray(c.feld) == "vol") q.vol = c.wert;
        if (QByteArray(c.feld) == "datei") q.dateiname = c.wert;
        if (QByteArray(c.feld) == "vz") q.verzeichnis = c.wert;
        a.texts.clear();
        EXPECT_FALSE(run->DisketteErstellen(DtaTab::Kunden, q));
        EXPECT_EQ(a.texts, QStringList{c.meldung});
    }
    dm->MD_LF.Close();
    // No supplier payment has kind 3, so this leaves the supplier dataset without rows. The range
    // is switched off, which is why empty dates are accepted.
    dm->DatenAufbereiten({3}, false, {}, {});
    a.texts.clear();
    EXPECT_FALSE(run->DisketteErstellen(DtaTab::Lieferanten, p));
    EXPECT_EQ(a.texts, QStringList{"Keine Daten vorhanden !"});

    // A house bank the record cannot carry stops the run before the file.
    prepare();
    for (const char* blz : {"90000000", "3704004A", ""}) {
        db().exec("UPDATE KHBASIS SET KH_A2 = ? WHERE KH_ART = 'HB'", {blz});
        // The open query still holds the old house bank; only reopening it makes the run see the
        // updated code.
        dm->Qy_Hausbank.Close();
        dm->Qy_Hausbank.Open();
        a.texts.clear();
        EXPECT_FALSE(run->DisketteErstellen(DtaTab::Kunden, p));
        EXPECT_EQ(a.texts.last(), "Hausbank: BLZ oder Konto-Nr fehlerhaft !") << blz;
    }
    EXPECT_FALSE(QFile::exists(out + "/DTAUS0"));
}

TEST_P(DtausRunTest, SecondWorkplaceIsRefusedAndPaymentsClosedMeanwhileStayOut)
{
    prepare();
    // The first run is left without its closing on purpose: until AbschlussZahlungen, payment
    // processing stays reserved for this workplace.
    ASSERT_TRUE(run->DisketteErstellen(DtaTab::Kunden, p));

    auto other = openSecondConnection();
    TDMDTAUS dm2(*other);
    dm2.Oeffnen();
    DtausFileRun run2(dm2);
    DtaParameter p2 = p;
    p2.dateiname = "ZWEITE";
    // Has to happen before the first workplace closes, so that dm2 holds rows 1 to 3 as marked and
    // open although they are sent by the time run2 succeeds.
    ASSERT_TRUE(dm2.DatenAufbereiten({1, 2}, true, "01.01.2024", "31.12.2024"));
    a.texts.clear();
    EXPECT_FALSE(run2.DisketteErstellen(DtaTab::Kunden, p2));
    EXPECT_EQ(a.texts.last(), "Zahlungsverkehr wird an einem anderen Arbeitsplatz bearbeitet !");
    EXPECT_FALSE(QFile::exists(out + "/ZWEITE"));

    // The first workplace closes; the second one's prepared rows are now sent.
    ASSERT_TRUE(run->AbschlussZahlungen(p));
    ASSERT_TRUE(run2.DisketteErstellen(DtaTab::Kunden, p2));
    // The run checks each marked row against the table again. All three are closed by now, so
    // header and trailer are left, 2 * 128 bytes, and the log names three skipped payments.
    EXPECT_EQ(readAll(out + "/ZWEITE").size(), 256);
    EXPECT_EQ(run2.Protokoll().filter("bereits abgeschlossen").size(), 3);
}

TEST_P(DtausRunTest, FileRunOfAnotherProcessIsRefused)
{
    prepare();
    ASSERT_TRUE(run->DisketteErstellen(DtaTab::Kunden, p));
    // Has to match the name the test framework builds from the instantiation prefix, fixture, test
    // and engine; renaming DISABLED_SecondRun means changing it here too.
    const QString name = QStringLiteral("Engines/DtausRunTest.DISABLED_SecondRun/")
                         + (isPostgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    auto settings = test::childDbSettings(dbParams());
    settings.insert("OUT", out + "/zweit");
    QDir().mkpath(out + "/zweit");
    const auto results = test::runChildTests(name, 1, settings);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].output.contains("REFUSED: Zahlungsverkehr wird an einem anderen Arbeitsplatz bearbeitet !"))
        << results[0].output.constData();
    EXPECT_TRUE(QDir(out + "/zweit").entryList(QDir::Files).isEmpty());
}

// The child's half of the test above. The DISABLED_ prefix keeps it out of normal runs, and the
// isChildProcess check skips it when disabled tests are run by hand.
TEST_P(DtausRunTest, DISABLED_SecondRun)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    db::Connection conn;
    // Connects to the parent's database, whose reservation is to be met, using the parameters
    // handed over in the settings.
    conn.open(test::childDbParams());
    Answers yes;
    TDMDTAUS dmc(conn);
    dmc.Oeffnen();
    ASSERT_TRUE(dmc.DatenAufbereiten({1, 2}, false, {}, {}));
    DtausFileRun runc(dmc);
    DtaParameter pc;
    pc.verzeichnis = test::childSetting("OUT");
    // The parent sees only the output, so the refusal is passed on as text, taken from the last
    // message that yes recorded.
    if (!runc.DisketteErstellen(DtaTab::Kunden, pc))
        std::printf("REFUSED: %s\n", qPrintable(yes.texts.last()));
    std::fflush(stdout);
}

TEST_P(DtausRunTest, KilledRunLeavesNoFileAndMarksNothing)
{
    prepare();
    const QString name = QStringLiteral("Engines/DtausRunTest.DISABLED_RunAndDie/")
                         + (isPostgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"));
    auto settings = test::childDbSettings(dbParams());
    settings.insert("OUT", out);
    const auto results = test::runChildTests(name, 1, settings);
    ASSERT_EQ(results.size(), 1u);
    // POSTED proves that the child got as far as the moment before renaming; without it an empty
    // directory would also fit a run that had failed early.
    EXPECT_TRUE(results[0].output.contains("POSTED")) << results[0].output.constData();
    // Hidden files are listed too, so a half-written file under a temporary name would be found as
    // well.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_EQ(closed(), QList<qint64>{7});
}

TEST_P(DtausRunTest, DISABLED_RunAndDie)
{
    if (!test::isChildProcess())
        GTEST_SKIP();
    db::Connection conn;
    conn.open(test::childDbParams());
    Answers yes;
    TDMDTAUS dmc(conn);
    dmc.Oeffnen();
    ASSERT_TRUE(dmc.DatenAufbereiten({1, 2}, true, "1.1.2024", "31.12.2024"));
    DtausFileRun runc(dmc);
    DtaParameter pc;
    pc.verzeichnis = test::childSetting("OUT");
    // Called when the file's content is written but does not yet have its final name. SIGKILL
    // cannot be caught, so no destructor or cleanup code gets a chance to run.
    dmc.DT.VorDemUmbenennen = [] {
        std::fputs("POSTED\n", stdout);
        // A killed process does not flush its buffers, so POSTED has to be out before the signal.
        std::fflush(stdout);
        std::raise(SIGKILL);
    };
    runc.DisketteErstellen(DtaTab::Kunden, pc);
}

// TEST_P bodies run only once they are instantiated. This supplies the engines, whose names
// PostgreSQL and SQLite end the child test names above.
KH_INSTANTIATE_DB_TEST(DtausRunTest);
