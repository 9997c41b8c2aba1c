/*
 * Exports the shared fixture grid in five formats to a temporary directory and reads the results
 * back without help from the export code. CSV and HTML are compared byte for byte with fixture
 * files, Excel and Word are unzipped and parsed, and XML is parsed directly. The column list comes
 * from shownColumns and goes into exportGridRows together with the model. The last two tests cover
 * cancelled and failing exports and the quoting of single CSV fields.
 */
#include "GridFixture.h"

#include "core/ui/GridExport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <zip.h>

using namespace kh;
using kh::test::FixtureGrid;

namespace {

// A file that cannot be opened gives the same empty result as a file without content, so callers
// that care check for existence separately.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One member of a zip file, empty when missing.
QByteArray unzipEntry(const QString& archivePath, const char* entry)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray data;
    zip_stat_t st;
    // zip_stat supplies the uncompressed size, which is needed to size the buffer before reading.
    if (zip_stat(archive, entry, 0, &st) == 0) {
        if (zip_file_t* file = zip_fopen(archive, entry, 0)) {
            data.resize(qsizetype(st.size));
            zip_fread(file, data.data(), st.size);
            zip_fclose(file);
        }
    }
    // zip_discard closes the archive without trying to write anything back, which suits an archive
    // opened for reading.
    zip_discard(archive);
    return data;
}

// Cells of the first worksheet: reference -> "type:value" (s string, n number, b flag).
QMap<QString, QString> worksheetCells(const QString& path)
{
    // Text cells in a worksheet hold an index into the shared string table, so that table has to
    // be read before the sheet.
    QStringList shared;
    QXmlStreamReader strings(unzipEntry(path, "xl/sharedStrings.xml"));
    QString current;
    bool inSi = false;
    while (!strings.atEnd()) {
        strings.readNext();
        if (strings.isStartElement() && strings.name() == u"si") {
            inSi = true;
            current.clear();
        } else if (strings.isStartElement() && strings.name() == u"t" && inSi) {
            // One string item may be split into several formatted runs with a t element each;
            // their texts are joined until the item ends.
            current += strings.readElementText();
        } else if (strings.isEndElement() && strings.name() == u"si") {
            // The position in the list is the index the cells refer to, so an item without text
            // must still be appended.
            shared << current;
            inSi = false;
        }
    }
    QMap<QString, QString> cells;
    QXmlStreamReader sheet(unzipEntry(path, "xl/worksheets/sheet1.xml"));
    QString ref, type;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (sheet.isStartElement() && sheet.name() == u"c") {
            ref = sheet.attributes().value("r").toString();
            type = sheet.attributes().value("t").toString();
        } else if (sheet.isStartElement() && sheet.name() == u"v") {
            // A cell gets into the map when it has a v element, so a blank cell is simply absent.
            // An index outside the shared table yields an empty text through value() instead of an
            // assertion.
            const QString v = sheet.readElementText();
            if (type == "s")
                cells[ref] = "s:" + shared.value(v.toInt());
            else if (type == "b")
                cells[ref] = "b:" + v;
            else
                cells[ref] = "n:" + v;
        }
    }
    return cells;
}

// The texts of the document's table, row by row.
QList<QStringList> documentTable(const QString& path)
{
    QList<QStringList> rows;
    QXmlStreamReader xml(unzipEntry(path, "word/document.xml"));
    QString cell;
    // A cell is gathered from its w:t texts and added to the latest row when w:tc ends. An empty
    // cell is added as an empty string, so a row keeps its number of columns.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.qualifiedName() == u"w:tr")
            rows << QStringList();
        else if (xml.isStartElement() && xml.qualifiedName() == u"w:tc")
            cell.clear();
        else if (xml.isStartElement() && xml.qualifiedName() == u"w:t")
            cell += xml.readElementText();
        else if (xml.isEndElement() && xml.qualifiedName() == u"w:tc")
            rows.last() << cell;
    }
    return rows;
}

} // namespace

TEST(GridExport, CsvAndHtmlMatchTheHandWrittenFiles)
{
    FixtureGrid f;
    QTemporaryDir dir;
    // The titles come in the order seen on screen: Datum stands before Betrag although the model
    // has it after, and the hidden Intern is left out.
    const GridExportColumns columns = shownColumns(*f.grid);
    EXPECT_EQ(columns.titles, (QStringList{"Name", "Datum", "Betrag", "Bemerkung", "Aktiv"}));

    const QString csv = dir.filePath("liste.csv");
    const QString html = dir.filePath("liste.html");
    ASSERT_EQ(exportGridRows(*f.model, columns, GridExportFormat::Csv, csv), GridExportResult::Written);
    ASSERT_EQ(exportGridRows(*f.model, columns, GridExportFormat::Html, html), GridExportResult::Written);
    // Comparing raw bytes also covers encoding and line ends, which a comparison of decoded text
    // could miss.
    EXPECT_EQ(readFile(csv), kh::test::fixtureBytes("grid.csv"));
    EXPECT_EQ(readFile(html), kh::test::fixtureBytes("grid.html"));
    // The export reads; the grid's data stays as it was.
    EXPECT_EQ(f.table.RecordCount(), 3);
}

TEST(GridExport, SpreadsheetHoldsTypedCells)
{
    FixtureGrid f;
    QTemporaryDir dir;
    const QString file = dir.filePath("liste.xlsx");
    ASSERT_EQ(exportGridRows(*f.model, shownColumns(*f.grid), GridExportFormat::Excel, file),
              GridExportResult::Written);
    const QMap<QString, QString> cells = worksheetCells(file);
    // Dates are stored as day numbers, 15.03.2024 as 45366 and 31.12.2024 as 45657, and amounts
    // without their display format. B3 and D3 are missing because the second record has no date
    // and no remark.
    const QMap<QString, QString> expected{
        {"A1", "s:Name"}, {"B1", "s:Datum"}, {"C1", "s:Betrag"}, {"D1", "s:Bemerkung"}, {"E1", "s:Aktiv"},
        {"A2", QString::fromUtf8("s:Müller")}, {"B2", "n:45366"}, {"C2", "n:1234.5"},
        {"D2", "s:Kisten; Paletten"}, {"E2", "b:1"},
        {"A3", "s:Maier \"Obst\""}, {"C3", "n:2"}, {"E3", "b:0"},
        {"A4", QString::fromUtf8("s:Zoë & <Söhne>")}, {"B4", "n:45657"}, {"C4", "n:-0.5"},
        {"D4", "s:zwei\nZeilen"}, {"E4", "b:1"},
    };
    EXPECT_EQ(cells, expected);
}

TEST(GridExport, WordDocumentHoldsOneTableOfTheShownValues)
{
    FixtureGrid f;
    QTemporaryDir dir;
    const QString file = dir.filePath("liste.docx");
    ASSERT_EQ(exportGridRows(*f.model, shownColumns(*f.grid), GridExportFormat::Word, file),
              GridExportResult::Written);
    EXPECT_FALSE(unzipEntry(file, "[Content_Types].xml").isEmpty());
    EXPECT_FALSE(unzipEntry(file, "_rels/.rels").isEmpty());
    // Here the cells carry display texts: 1234.5 with the format "#,##0.0" becomes "1.234,5", and
    // nulls become empty. The helper joins nothing but w:t texts, so the line break in the last
    // record has to be inside the text itself.
    const QList<QStringList> expected{
        {"Name", "Datum", "Betrag", "Bemerkung", "Aktiv"},
        {QString::fromUtf8("Müller"), "15.03.2024", "1.234,5", "Kisten; Paletten", "True"},
        {"Maier \"Obst\"", "", "2,0", "", "False"},
        {QString::fromUtf8("Zoë & <Söhne>"), "31.12.2024", "-0,5", "zwei\nZeilen", "True"},
    };
    EXPECT_EQ(documentTable(file), expected);
}

TEST(GridExport, XmlNamesColumnsAndKeepsNulls)
{
    FixtureGrid f;
    QTemporaryDir dir;
    const QString file = dir.filePath("liste.xml");
    ASSERT_EQ(exportGridRows(*f.model, shownColumns(*f.grid), GridExportFormat::Xml, file),
              GridExportResult::Written);
    QXmlStreamReader xml(readFile(file));
    QStringList titles, cells;
    int nulls = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"column")
            titles << xml.attributes().value("title").toString();
        if (xml.isStartElement() && xml.name() == u"cell") {
            // The attribute must be read before readElementText, which moves the reader on to the
            // end tag. The comparison adds 1 for a null cell and 0 otherwise.
            nulls += xml.attributes().value("null") == u"true";
            cells << xml.readElementText();
        }
    }
    // atEnd also turns true at a parse error, so the loop alone would not reveal a document that
    // breaks off.
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(titles, (QStringList{"Name", "Datum", "Betrag", "Bemerkung", "Aktiv"}));
    // Three records of five columns make 15 cells, and index 5 is the first cell of the second
    // record. Its date and remark are the two nulls.
    EXPECT_EQ(cells.size(), 15);
    EXPECT_EQ(cells.value(5), QString::fromUtf8("Maier \"Obst\""));
    EXPECT_EQ(nulls, 2);
}

TEST(GridExport, CancelledOrFailedExportsLeaveNoFile)
{
    FixtureGrid f;
    QTemporaryDir dir;
    const GridExportColumns columns = shownColumns(*f.grid);
    for (GridExportFormat format : {GridExportFormat::Csv, GridExportFormat::Html, GridExportFormat::Xml,
                                    GridExportFormat::Excel, GridExportFormat::Word}) {
        SCOPED_TRACE(int(format));
        const QString file = dir.filePath("abgebrochen");
        QList<int> records;
        // The callback gets record numbers counted from 1 and returns false at 2, so the third
        // record must not be reported.
        const auto stopAtTwo = [&](int record) {
            records << record;
            return record < 2;
        };
        EXPECT_EQ(exportGridRows(*f.model, columns, format, file, stopAtTwo), GridExportResult::Cancelled);
        EXPECT_EQ(records, (QList<int>{1, 2}));
        EXPECT_FALSE(QFile::exists(file));
        // The directory does not exist, so the target cannot be created; the export has to throw
        // and must not create the directory either.
        EXPECT_THROW(exportGridRows(*f.model, columns, format, dir.filePath("fehlt/liste")), std::runtime_error);
        EXPECT_FALSE(QFile::exists(dir.filePath("fehlt")));
    }
    // A file that was there stays whole when the new export is cancelled.
    const QString old = dir.filePath("alt.csv");
    {
        QFile fOld(old);
        ASSERT_TRUE(fOld.open(QIODevice::WriteOnly));
        fOld.write("alt");
    }
    exportGridRows(*f.model, columns, GridExportFormat::Csv, old, [](int) { return false; });
    EXPECT_EQ(readFile(old), "alt");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).contains("alt.csv"));
    // The one entry is the old file, so neither the cancelled export nor the rounds above left a
    // partial or temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(GridExport, CsvQuotesOnlyWhereNeeded)
{
    struct Case { const char* in; const char* out; };
    // Separator, quote or line break leads to quoting, and inner quotes are doubled: sagt "ja"
    // becomes "sagt ""ja""". Blanks at the ends and an empty text need none.
    for (const Case& c : {Case{"plain", "plain"}, Case{"a;b", "\"a;b\""}, Case{"sagt \"ja\"", "\"sagt \"\"ja\"\"\""},
                          Case{"a\r\nb", "\"a\r\nb\""}, Case{" blank ", " blank "}, Case{"", ""}})
        EXPECT_EQ(csvField(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
