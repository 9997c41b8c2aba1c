// Printing marked documents again in a batch: the copies' jobs and one
// printed mark per document, a document another user edits is named and
// skipped, a cancel stops after the current document, a printer failure
// leaves the document unmarked, the PDF export into the archive, and two
// programs printing the same fifty documents at once.
#include "documentflow/Belegdruck.h"
#include "documentflow/DocumentPrintRun.h"
#include "documentflow/TDMREPORT.h"

#include "documents/TDMBELEG.h"

#include "core/db/Connection.h"
#include "core/db/Table.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

using namespace kh;

namespace {

const QStringList kTables{"BELEG", "BELEGPOS", "BELEGZ", "ADRARTIKEL", "AUFTRAG", "KHBASIS", "PARAMETER"};

report::ReportDocument onePage()
{
    report::ReportDocument doc;
    report::RenderedPage page;
    report::PageElement text;
    text.rect = QRectF(10, 10, 80, 6);
    text.lines = QStringList{QStringLiteral("Rechnung")};
    page.elements << text;
    doc.pages << page;
    return doc;
}

// The document list and report modules of one program, the sales invoices listed.
struct PrintProgram
{
    explicit PrintProgram(kh::db::Connection& conn)
        : belege(conn)
        , report(conn, services())
    {
        belege.Filter = BelegListenFilter{QStringLiteral("V"), QStringLiteral("R"), false, QString(), QDate(),
                                          QDate(2099, 12, 31)};
        belege.SetBelegFilter(true);
        belege.TB_Beleg.Open();
        belege.TB_BELEGPOS.Open();
    }
    static ReportModuleServices services()
    {
        ReportModuleServices s;
        s.jetzt = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 30)); };
        return s;
    }
    // The marks of the listed documents with these numbers, in this order.
    QList<BelegMarke> marks(const QList<qint64>& nummern)
    {
        QList<BelegMarke> m;
        for (qint64 n : nummern) {
            if (!belege.TB_Beleg.Locate(QStringLiteral("BE_NUMMER"), n))
                ADD_FAILURE() << "not listed " << n;
            m << BelegMarke{belege.TB_Beleg.FieldByName(QStringLiteral("BE_LFDNR")).asInteger(), n};
        }
        return m;
    }
    Belegdruck lauf(std::function<bool(int, const QString&)> schritt = {})
    {
        BelegdruckDienste d;
        d.erzeugen = [] { return onePage(); };
        d.meldung = [this](const QString& text) { meldungen << text; };
        d.schritt = std::move(schritt);
        return Belegdruck(belege, report, d);
    }
    TDMBELEG belege;
    TDMREPORT report;
    QStringList meldungen;
};

void createDocuments(kh::db::Connection& conn, int count)
{
    for (int i = 0; i < count; ++i)
        kh::test::insertRow(conn, QStringLiteral("BELEG"),
                            {{"BE_KENNZEICHEN", "V"}, {"BE_BELEGART", "R"}, {"BE_NUMMER", 4711 + i},
                             {"BE_ADRESSNR", 10001}, {"BE_NAME1", "Obsthof Sonnenhang"}, {"BE_DATUM", QDate(2026, 3, 2)},
                             {"BE_BRUTTO", 100.0 + i}, {"BE_AUSGEDRUCKT", false}, {"BE_DRUCKZAHL", 2}});
}

class BatchPrint : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), kTables);
        createDocuments(db(), 5);
        m_saved = printerAccess();
        printerAccess().print = [this](const report::ReportDocument& doc, const DruckJob& job) {
            if (failFor.contains(job.documentName))
                throw std::runtime_error("Papierstau");
            EXPECT_FALSE(doc.pages.isEmpty());
            jobs << job;
        };
        run = std::make_unique<PrintProgram>(db());
    }
    void TearDown() override
    {
        run.reset();
        printerAccess() = m_saved;
        DbEngineTest::TearDown();
    }
    // BE_DRUCKZAHL by document number, 4711 first.
    QList<int> printCounts()
    {
        QList<int> counts;
        kh::db::Rows r = db().select(QStringLiteral("SELECT BE_DRUCKZAHL FROM BELEG ORDER BY BE_NUMMER"));
        while (r.next())
            counts << r.value(0).toInt();
        return counts;
    }
    QStringList jobNames() const
    {
        QStringList names;
        for (const DruckJob& j : jobs)
            names << j.documentName;
        return names;
    }

    QList<DruckJob> jobs;
    QStringList failFor;
    std::unique_ptr<PrintProgram> run;

private:
    PrinterAccess m_saved;
};

TEST_P(BatchPrint, ThreeCopiesAreThreeJobsAndOneMark)
{
    run->lauf().Drucken(run->marks({4712}), kopienJobs(QStringLiteral("Laser"), 3, false, 1), false);
    EXPECT_EQ(jobNames(), (QStringList{"", " 1.Kopie", " 2.Kopie"}));
    EXPECT_EQ(printCounts(), (QList<int>{2, 3, 2, 2, 2}));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT BE_DRUCKDATUM FROM BELEG WHERE BE_NUMMER = 4712")).toDate(),
              QDate(2026, 3, 5));
    EXPECT_TRUE(db().selectValue(QStringLiteral("SELECT BE_AUSGEDRUCKT FROM BELEG WHERE BE_NUMMER = 4712")).toBool());
    EXPECT_TRUE(run->meldungen.isEmpty()) << run->meldungen.join(u'\n').toStdString();
    EXPECT_FALSE(run->belege.TB_Beleg.isEditing());
}

TEST_P(BatchPrint, ADocumentInEditElsewhereIsNamedAndSkipped)
{
    auto other = openSecondConnection();
    kh::db::Table held(*other, QStringLiteral("BELEG"));
    held.setFilterCondition(QStringLiteral("BE_NUMMER = ?"), {4712});
    held.Open();
    held.Edit();
    // Marked in this order: the run follows it.
    const BelegdruckErgebnis e =
        run->lauf().Drucken(run->marks({4713, 4712, 4711}), kopienJobs(QString(), 1, false, 1), false);
    EXPECT_EQ(run->meldungen, QStringList{"Beleg 4712 gerade in Bearbeitung !"});
    EXPECT_EQ(e.gedruckt, (QList<qint64>{4713, 4711}));
    EXPECT_EQ(e.uebersprungen, QList<qint64>{4712});
    EXPECT_EQ(printCounts(), (QList<int>{3, 2, 3, 2, 2}));
    EXPECT_EQ(jobs.size(), 2);
}

TEST_P(BatchPrint, CancelStopsAfterTheCurrentDocument)
{
    int steps = 0;
    const BelegdruckErgebnis e =
        run->lauf([&](int position, const QString&) {
               EXPECT_EQ(position, steps);
               return ++steps == 3;   // pressed while the second document printed
           }).Drucken(run->marks({4711, 4712, 4713, 4714, 4715}), kopienJobs(QString(), 2, false, 1), false);
    EXPECT_TRUE(e.abgebrochen);
    EXPECT_EQ(e.gedruckt, (QList<qint64>{4711, 4712}));
    EXPECT_EQ(printCounts(), (QList<int>{3, 3, 2, 2, 2}));
    EXPECT_EQ(jobs.size(), 4);
}

TEST_P(BatchPrint, APrinterFailureLeavesTheDocumentUnmarkedAndFree)
{
    failFor << QStringLiteral(" 1.Kopie");
    const BelegdruckErgebnis e = run->lauf().Drucken(run->marks({4711, 4712}), kopienJobs(QString(), 2, false, 1), false);
    EXPECT_EQ(run->meldungen, (QStringList{"Beleg 4711 - Druckerfehler\nPapierstau", "Beleg 4712 - Druckerfehler\nPapierstau"}));
    EXPECT_TRUE(e.gedruckt.isEmpty());
    EXPECT_EQ(printCounts(), (QList<int>{2, 2, 2, 2, 2}));
    // The lock went with the failure: another user can edit the document.
    auto other = openSecondConnection();
    kh::db::Table t(*other, QStringLiteral("BELEG"));
    t.Open();
    EXPECT_NO_THROW(t.Edit());
}

TEST_P(BatchPrint, PdfExportWritesTheArchiveAndMarksNothing)
{
    const QString archiv = QDir(tempDir()).filePath(QStringLiteral("ARCHIV"));
    ASSERT_TRUE(QDir().mkpath(archiv));
    const BelegdruckErgebnis e = run->lauf().PdfExport(run->marks({4712, 4711}), archiv, false);
    EXPECT_EQ(e.gedruckt, (QList<qint64>{4712, 4711}));
    run->lauf().PdfExport(run->marks({4712}), archiv, false);
    EXPECT_EQ(QDir(archiv).entryList(QDir::Files, QDir::Name),
              (QStringList{"VR_4711.pdf", "VR_4712.pdf", "VR_4712_1.pdf"}));
    EXPECT_TRUE(jobs.isEmpty());
    EXPECT_EQ(printCounts(), (QList<int>{2, 2, 2, 2, 2}));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QDir(archiv).filePath(QStringLiteral("VR_4712.pdf"))});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Author:\\s+KISTENHOF2000")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Title:\\s+VR_4712")))) << text.toStdString();

    // A write failure ends the export, tagged.
    const QString missing = QDir(tempDir()).filePath(QStringLiteral("fehlt/ARCHIV"));
    try {
        run->lauf().PdfExport(run->marks({4713, 4714}), missing, false);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& ex) {
        EXPECT_TRUE(QString::fromUtf8(ex.what()).startsWith(QStringLiteral("BD-(6) "))) << ex.what();
    }
}

TEST_P(BatchPrint, TheSearchStopsAtEachMatchUntilTheUserStays)
{
    db().exec(QStringLiteral("UPDATE BELEG SET BE_NAME1 = 'Gemüse Meier' WHERE BE_NUMMER IN (4712, 4714)"));
    db().exec(QStringLiteral("UPDATE BELEG SET BE_DATUM = '2026-03-09' WHERE BE_NUMMER = 4713"));
    run->belege.SetBelegFilter(true);
    kh::db::DataSet& be = run->belege.TB_Beleg;
    const auto nummer = [&] { return be.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(); };
    struct Case { const char* field; const char* answer; int weiter; bool found; qint64 at; bool keinDatum; };
    const Case cases[] = {
        {"BE_NAME1", "gemüse MEIER", 0, true, 4712, false},   // without regard to case, stays at the first
        {"BE_NAME1", "Gemüse Meier", 1, true, 4714, false},   // "weiter" once: the second
        {"BE_NAME1", "Gemüse Meier", 2, false, 0, false},     // past the last
        {"BE_DATUM", "9.3.2026", 0, true, 4713, false},
        {"BE_DATUM", "31.02.2026", 0, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.answer);
        int asked = 0;
        bool keinDatum = false;
        const bool found = BelegSuchen(be, QString::fromLatin1(c.field), QString::fromUtf8(c.answer),
                                       [&] { return asked++ < c.weiter; }, &keinDatum);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(keinDatum, c.keinDatum);
        if (c.found) {
            EXPECT_EQ(nummer(), c.at);
        }
    }
}

// Two programs print the same fifty documents at once: every document's count
// rises by exactly the runs that printed it, and every run names each
// document it skipped.
TEST_P(BatchPrint, TwoProgramsPrintingTheSameDocuments)
{
    db().exec(QStringLiteral("DELETE FROM BELEG"));
    createDocuments(db(), 50);
    const auto children = kh::test::runChildTests(QStringLiteral("BatchPrintChild.DISABLED_PrintAll"), 2,
                                                  kh::test::childDbSettings(dbParams()), 300000);
    QMap<qint64, int> printed;
    for (const auto& c : children) {
        ASSERT_EQ(c.exitCode, 0) << c.output.toStdString();
        QSet<qint64> seen;
        static const QRegularExpression done(QStringLiteral("^GEDRUCKT (\\d+)$"), QRegularExpression::MultilineOption);
        static const QRegularExpression named(QStringLiteral("^MELDUNG Beleg (\\d+) gerade in Bearbeitung !$"),
                                              QRegularExpression::MultilineOption);
        const QString out = QString::fromUtf8(c.output);
        for (auto it = done.globalMatch(out); it.hasNext();) {
            const qint64 n = it.next().captured(1).toLongLong();
            ++printed[n];
            seen << n;
        }
        for (auto it = named.globalMatch(out); it.hasNext();) {
            const qint64 n = it.next().captured(1).toLongLong();
            EXPECT_FALSE(seen.contains(n)) << n;
            seen << n;
        }
        EXPECT_EQ(seen.size(), 50) << out.toStdString();
    }
    kh::db::Rows r = db().select(QStringLiteral("SELECT BE_NUMMER, BE_DRUCKZAHL FROM BELEG ORDER BY BE_NUMMER"));
    int rows = 0;
    while (r.next()) {
        ++rows;
        EXPECT_EQ(r.value(1).toInt(), 2 + printed.value(r.value(0).toLongLong())) << r.value(0).toLongLong();
    }
    EXPECT_EQ(rows, 50);
}

TEST(BatchPrintChild, DISABLED_PrintAll)
{
    if (!kh::test::isChildProcess())
        GTEST_SKIP();
    kh::db::Connection conn;
    conn.open(kh::test::childDbParams());
    const PrinterAccess saved = printerAccess();
    printerAccess().print = [](const report::ReportDocument&, const DruckJob&) { QThread::msleep(3); };
    {
        PrintProgram run(conn);
        QList<qint64> all;
        for (qint64 n = 4711; n < 4761; ++n)
            all << n;
        const BelegdruckErgebnis e = run.lauf().Drucken(run.marks(all), kopienJobs(QString(), 2, false, 1), false);
        for (const QString& m : run.meldungen)
            std::printf("MELDUNG %s\n", m.toUtf8().constData());
        for (qint64 n : e.gedruckt)
            std::printf("GEDRUCKT %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
    printerAccess() = saved;
}

KH_INSTANTIATE_DB_TEST(BatchPrint);

} // namespace
