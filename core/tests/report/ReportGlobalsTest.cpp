// The report globals and the template store of the print dialog.

#include "ReportFixtures.h"

#include "core/app/ErrorTags.h"
#include "core/report/Report.h"
#include "core/report/ReportError.h"
#include "core/report/TDMGLOBAL.h"
#include "core/report/TemplateStore.h"
#include "core/ui/ReportPrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kh;
using namespace kh::report;

TEST(TDMGLOBAL, SetSQLWerteBuildsTheStatementAndTheValueRow)
{
    TDMGLOBAL dm;
    // Names and values are paired by position, so both lists need the same length.
    dm.SetSQLWerte({QStringLiteral("VON"), QStringLiteral("BIS")}, {1, 99});
    // Each value is quoted as text, even a number. From the second column on, the comma leads the
    // line, so the first one has none.
    EXPECT_EQ(dm.SQLWerte, (QStringList{QStringLiteral("SELECT "), QStringLiteral("'1' as VON"),
                                        QStringLiteral(",'99' as BIS"), QStringLiteral("FROM PARAMETER")}));
    ASSERT_EQ(dm.Qy_Werte.rowCount(), 1);
    // The row has to be made current before its fields are read.
    dm.Qy_Werte.first();
    // The field was stored as BIS and is found as bis; its value is the text 99, no longer a
    // number.
    EXPECT_EQ(dm.Qy_Werte.value(QStringLiteral("bis")), QVariant(QStringLiteral("99")));

    // A quote inside a value is doubled in the statement and kept as it is in the row.
    dm.SetSQLWerte({QStringLiteral("KUNDE")}, {QStringLiteral("O'Neill")});
    // Entry 0 is "SELECT ", so entry 1 holds the first column.
    EXPECT_EQ(dm.SQLWerte.value(1), QStringLiteral("'O''Neill' as KUNDE"));
    dm.Qy_Werte.first();
    EXPECT_EQ(dm.Qy_Werte.value(QStringLiteral("KUNDE")).toString(), QStringLiteral("O'Neill"));

    dm.SetSQLWerte({QStringLiteral("BETRAG"), QStringLiteral("TAG")}, {1234.5, QDate(2026, 12, 17)});
    dm.Qy_Werte.first();
    // Numbers get a decimal comma but neither a thousands separator nor padded decimals: 1234,5,
    // where formatValue would give 1.234,50.
    EXPECT_EQ(dm.Qy_Werte.value(QStringLiteral("BETRAG")).toString(), QStringLiteral("1234,5"));
    EXPECT_EQ(dm.Qy_Werte.value(QStringLiteral("TAG")).toString(), QStringLiteral("17.12.2026"));
}

TEST(TDMGLOBAL, SetSQLWerteRejectsBadInputWithItsTag)
{
    TDMGLOBAL dm;
    // Two names for one value, a name that is more than a plain column name, and an empty name.
    // Names stand unquoted behind "as" in the statement, so unlike values they cannot be made to
    // fit by doubling quotes.
    const QList<std::pair<QVariantList, QVariantList>> cases = {
        {{QStringLiteral("A"), QStringLiteral("B")}, {1}},
        {{QStringLiteral("1 as X FROM KUNDEN --")}, {1}},
        {{QString()}, {1}},
    };
    for (const auto& [names, values] : cases) {
        try {
            dm.SetSQLWerte(names, values);
            ADD_FAILURE() << "accepted " << names.value(0).toString().toStdString();
        } catch (const TaggedError& e) {
            // The message has to begin with the tag, including the blank after it.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("DMGL-(4) "))) << e.message().toStdString();
        }
        EXPECT_EQ(dm.Qy_Werte.rowCount(), 0) << "no stale values after a failure";
    }
}

TEST(TDMGLOBAL, SparePipelinesAndRangeReset)
{
    TDMGLOBAL dm;
    // Constructing a TDMGLOBAL sets the global pointer, so code that goes through DMGLOBAL reaches
    // this instance.
    EXPECT_EQ(DMGLOBAL, &dm);
    MemoryDataSource rows({QStringLiteral("N")}, {{1}, {2}});
    // Visibility, name, source and range are all moved off their standard first, so that the reset
    // below has something to undo in each.
    dm.BDEPDaten[1].setVisible(true);
    dm.BDEPDaten[1].setUserName(QStringLiteral("Belege"));
    dm.BDEPDaten[1].setSource(&rows);
    dm.BDEPDaten[1].setRange(PipelineRange::CurrentRecord);
    // The set finds the pipeline by its present user name, ignoring case, and returns the very
    // object in the array.
    EXPECT_EQ(dm.ReportGlobal.Pipelines.find(QStringLiteral("belege")), &dm.BDEPDaten[1]);

    dm.SetBDEPStandard();
    EXPECT_EQ(dm.ReportGlobal.Pipelines.find(QStringLiteral("Belege")), nullptr);
    // The standard names count from one while the array counts from zero, so index 1 is
    // BDEPDATEN_2.
    EXPECT_EQ(dm.BDEPDaten[1].userName(), QStringLiteral("BDEPDATEN_2"));
    EXPECT_FALSE(dm.BDEPDaten[1].isVisible());
    // The reset also drops the pointer to rows, which as the later local is destroyed before dm.
    EXPECT_FALSE(dm.BDEPDaten[1].isBound());
    EXPECT_EQ(dm.BDEPDaten[1].range(), PipelineRange::AllRecords);

    // The switch acts on BDEPGlobal and works in both directions.
    dm.SetCurrentRecord(true);
    EXPECT_EQ(dm.BDEPGlobal.range(), PipelineRange::CurrentRecord);
    dm.SetCurrentRecord(false);
    EXPECT_EQ(dm.BDEPGlobal.range(), PipelineRange::AllRecords);
}

TEST(TemplateStore, ListsByMaskWithoutRegardToCase)
{
    QTemporaryDir dir;
    // Opening for writing is enough to create each file. The names vary the case, add a further
    // suffix and use a foreign prefix.
    for (const char* name : {"KDPB_Liste.rtm", "kdpb_klein.RTM", "KDPBX.rtm.bak", "LIPB_Liste.rtm", "Neuer_Report.rtm"})
        QFile(dir.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    // A directory whose name fits the mask must not be listed as a template.
    QDir(dir.path()).mkdir(QStringLiteral("KDPB_Ordner.rtm"));
    // Names keep their spelling on disk but are sorted without regard to case, so kdpb_klein comes
    // before KDPB_Liste. The mask has to cover the whole name, which leaves out KDPBX.rtm.bak.
    EXPECT_EQ(listTemplates(dir.path(), QStringLiteral("KDPB*.rtm")),
              (QStringList{QStringLiteral("kdpb_klein.RTM"), QStringLiteral("KDPB_Liste.rtm")}));
    EXPECT_TRUE(listTemplates(dir.path(), QStringLiteral("ZZ*.rtm")).isEmpty());
    // a list whose prefix begins another's leaves the other's templates out
    EXPECT_EQ(listTemplates(dir.path(), QStringLiteral("KDPB*.rtm"), QStringLiteral("KDPB_*.rtm")), QStringList{});
    // The third argument excludes by mask, again ignoring case: kdpb_L*.rtm removes KDPB_Liste.rtm
    // but not kdpb_klein.RTM.
    EXPECT_EQ(listTemplates(dir.path(), QStringLiteral("*.rtm"), QStringLiteral("kdpb_L*.rtm")),
              (QStringList{QStringLiteral("kdpb_klein.RTM"), QStringLiteral("LIPB_Liste.rtm"), QStringLiteral("Neuer_Report.rtm")}));
}

TEST(TemplateStore, RenameKeepsTemplatesInTheirDirectory)
{
    struct Case
    {
        QString answer;
        QString expected;  // empty: refused
    };
    // Blanks around the answer are trimmed and only the last suffix is replaced, so a.b.c becomes
    // a.b.rtm. Both kinds of slash are refused, whatever the platform.
    const Case cases[] = {
        {QStringLiteral("Kundenliste"), QStringLiteral("Kundenliste.rtm")},
        {QStringLiteral("x.txt"), QStringLiteral("x.rtm")},
        {QStringLiteral(" KDPB_Neu.rtm "), QStringLiteral("KDPB_Neu.rtm")},
        {QStringLiteral("a.b.c"), QStringLiteral("a.b.rtm")},
        {QString(), QString()},
        {QStringLiteral("../x"), QString()},
        {QStringLiteral("..\\x"), QString()},
        {QStringLiteral("/tmp/x"), QString()},
        {QStringLiteral(".."), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(renamedTemplateName(c.answer), c.expected) << c.answer.toStdString();

    QTemporaryDir root;
    // The reports directory lies one level below the temporary root, so a file moved to
    // "../weg.rtm" would still land where the test can look for it.
    QDir(root.path()).mkdir(QStringLiteral("REPORTS"));
    const QString reports = root.filePath(QStringLiteral("REPORTS"));
    QFile(reports + QStringLiteral("/Neuer_Report.rtm")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(renameTemplate(reports, QStringLiteral("Neuer_Report.rtm"), QStringLiteral("../weg.rtm")));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("weg.rtm"))));
    EXPECT_TRUE(renameTemplate(reports, QStringLiteral("Neuer_Report.rtm"), QStringLiteral("KDPB_Neu.rtm")));
    EXPECT_TRUE(QFile::exists(reports + QStringLiteral("/KDPB_Neu.rtm")));
    // This path leads back to a file that exists, so the refusal comes from the path in the name
    // and not from a missing file.
    EXPECT_FALSE(deleteTemplate(reports, QStringLiteral("../REPORTS/KDPB_Neu.rtm")));
    EXPECT_TRUE(deleteTemplate(reports, QStringLiteral("KDPB_Neu.rtm")));
    // Deleting a file that is already gone reports false.
    EXPECT_FALSE(deleteTemplate(reports, QStringLiteral("KDPB_Neu.rtm")));
}

TEST(Report, FileDevicesWriteWhereTheyAreTold)
{
    using namespace kh::report::test;
    QTemporaryDir dir;
    Report report;
    MemoryDataSource rows = customerRows();
    Pipeline daten(QStringLiteral("BDEPDaten"));
    daten.setSource(&rows);
    report.Pipelines.add(&daten);
    report.LoadFromFile(fixturePath(QStringLiteral("KDPB_Umsatz.rtm")));
    report.Now = fixedNow();
    QStringList opened;
    // The hook is shared by all reports, so the old one is kept and put back at the end. The
    // replacement refers to the local list opened and must not outlive this test.
    const auto previous = Report::openDocument();
    Report::openDocument() = [&](const QString& f) { opened << f; };

    report.DeviceType = DevicePdf;
    report.TextFileName = dir.filePath(QStringLiteral("LISTE_.pdf"));
    report.OpenFile = true;
    report.Print();
    EXPECT_TRUE(QFile::exists(report.TextFileName));
    // The document is handed over exactly once, under the same path it was written to.
    EXPECT_EQ(opened, QStringList{report.TextFileName});

    // The same report object prints a second time; only the device and the file name change.
    report.DeviceType = DeviceTextFile;
    report.TextFileName = dir.filePath(QStringLiteral("LISTE_.TXT"));
    report.Print();
    QFile text(report.TextFileName);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().startsWith("Kundenumsatz nach Ort"));

    // A device name that is not known throws and does not fall back to another device.
    report.DeviceType = QStringLiteral("Fax");
    EXPECT_THROW(report.Print(), ReportError);
    Report::openDocument() = previous;
}

TEST(Report, PrinterDeviceGoesToTheInstalledPrinterOutput)
{
    using namespace kh::report::test;
    Report report;
    MemoryDataSource rows = customerRows();
    Pipeline daten(QStringLiteral("BDEPDaten"));
    daten.setSource(&rows);
    report.Pipelines.add(&daten);
    report.LoadFromFile(fixturePath(QStringLiteral("KDPB_Umsatz.rtm")));
    report.Now = fixedNow();
    report.DeviceType = DevicePrinter;
    report.PrinterName = QStringLiteral("Laser Lager");
    report.Copies = 2;
    report.DocumentName = QStringLiteral(" 1.Kopie");
    // The printer output is shared as well; the lambda below refers to locals of this test and
    // must not stay installed.
    const Report::PrinterOutput previous = Report::printerOutput();

    Report::printerOutput() = nullptr;
    EXPECT_THROW(report.Print(), ReportError) << "without a printer output nothing is printed";

    QStringList jobs;
    int pages = 0;
    Report::printerOutput() = [&](const PageStream& stream, const QString& printer, int copies,
                                  const QString& documentName) {
        jobs << QStringLiteral("%1|%2|%3").arg(printer).arg(copies).arg(documentName);
        // The output receives a stream, not finished pages, and has to call produce to get them
        // one by one.
        stream.produce([&pages](const RenderedPage&) { ++pages; });
    };
    report.Print();
    // Two copies arrive as one job with a count of 2, and the leading blank of the document name
    // is kept.
    EXPECT_EQ(jobs, QStringList{QStringLiteral("Laser Lager|2| 1.Kopie")});
    EXPECT_GT(pages, 0);

    // The system's printers: a printer that is not there is reported.
    installReportPrinter();
    // From here on the real printer output is in place, so the name must be one that no system has
    // installed.
    report.PrinterName = QStringLiteral("kein solcher Drucker");
    EXPECT_THROW(report.Print(), ReportError);
    Report::printerOutput() = previous;
}
