// Exchange files: a file written by hand from the layout (table, SOURCE_ROW,
// EXCHANGE_INFO) is read by name into the live tables; what the export
// writes is a plain SQLite file another tool reads; a round trip through the
// file gives the same documents; sets of two runs, missing files and foreign
// files are refused.
#include "exchange/common/DocumentExchange.h"
#include "exchange/common/ExchangeFile.h"
#include "exchange/common/ExchangeImport.h"
#include "exchange/common/tests/ExchangeFixture.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

using namespace kh;
using namespace kh::exchange;

namespace {

// Writes an exchange file the way the layout describes it, with plain SQL.
void writeFixture(const QString& path, const QString& table, const QString& columns, const QStringList& rows,
                  const QString& setId, const QString& sender = QStringLiteral("SENDER-A"))
{
    // Goes straight to the SQLite library rather than through the export code, so the reader is
    // tested against the layout and not against its own writer.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &h), SQLITE_OK);
    // SOURCE_ROW is added as the last column, so the values of a row must end with the sender's
    // row number. The structure version is fixed at 1.2, and the table name is stored in capitals
    // in EXCHANGE_INFO even where the table is called "Beleg".
    QString sql = QStringLiteral("CREATE TABLE \"%1\" (%2, SOURCE_ROW INTEGER);"
                                 "CREATE TABLE EXCHANGE_INFO (SET_ID TEXT, SENDER_ID TEXT, VERSION_MAJOR INTEGER, "
                                 "VERSION_MINOR INTEGER, TABLE_NAME TEXT, CREATED TEXT);"
                                 "INSERT INTO EXCHANGE_INFO VALUES ('%3', '%4', 1, 2, '%5', '2026-03-02T10:00:00');")
                      .arg(table, columns, setId, sender, table.toUpper());
    // A row is a ready list of SQL values and goes in as it stands, so the caller sets the quotes
    // and keeps to the order of the columns.
    for (const QString& r : rows)
        sql += QStringLiteral("INSERT INTO \"%1\" VALUES (%2);").arg(table, r);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // err stays null on success, and a null char pointer must not be streamed. sqlite3_free
    // accepts null.
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(h);
}

// Gives back the message of an ExchangeError, or an empty text if nothing was thrown, so a refusal
// that does not come fails the comparison. Exceptions of other types pass through and fail the
// test.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ExchangeError& e) {
        return e.message();
    }
    return {};
}

// Adds nothing to the base fixture; it gives the tests of this file a suite name of their own to
// be instantiated under.
class ExchangeFile : public test::ExchangeDbTest {};

TEST_P(ExchangeFile, AFileWrittenFromTheLayoutIsReadByNameWithDefaultsForMissingColumns)
{
    // Header file of another structure version: an extra column, BE_BEM1
    // missing, the columns in another order, its own running numbers.
    writeFixture(importDir() + QStringLiteral("/beleg.ADT"), QStringLiteral("Beleg"),
                 QStringLiteral("BE_LFDNR INTEGER PRIMARY KEY AUTOINCREMENT, BE_NAME1 CHAR_TEXT(50), BE_NUMMER INTEGER, "
                                "BE_KENNZEICHEN CHAR_TEXT(1), BE_BELEGART CHAR_TEXT(1), BE_EXTRA CHAR_TEXT(10), "
                                "BE_DATUM DATE_TEXT, BE_BRUTTO CURDOUBLE, BE_ADRESSNR INTEGER, BE_GDI LOGICAL"),
                 {QStringLiteral("1, 'Gärtnerei Ölmann', 4711, 'V', 'L', 'xx', '2026-03-02', 119.1234, 1001, 1, 88")},
                 QStringLiteral("SET-1"));
    // Two lines, but the header file knows 4711 alone. The line of 4712 has 99 in its quantities
    // so that a wrong booking would show at once. The last values, 31 and 32, are the sender's row
    // numbers.
    writeFixture(importDir() + QStringLiteral("/BelegPos.adt"), QStringLiteral("BelegPos"),
                 QStringLiteral("BP_LFDNUMMER INTEGER PRIMARY KEY AUTOINCREMENT, BP_KENNZEICHEN CHAR_TEXT(1), "
                                "BP_BELEGART CHAR_TEXT(1), BP_BELEGNUMMER INTEGER, BP_POSART CHAR_TEXT(1), "
                                "BP_HAUPTARTIKEL CHAR_TEXT(15), BP_LMENGE DOUBLE, BP_MENGE DOUBLE, BP_LWERT CURDOUBLE, "
                                "BP_EINZELPREIS MONEY, BP_LAGER LOGICAL, BP_ADRART LOGICAL, BP_ADRESSNR INTEGER"),
                 {QStringLiteral("7, 'V', 'L', 4711, 'A', 'APF', 4, 4, 10, 2.5, 1, 0, 1001, 31"),
                  QStringLiteral("8, 'V', 'L', 4712, 'A', 'APF', 99, 99, 99, 1, 1, 0, 1001, 32")},
                 QStringLiteral("SET-1"));
    // The header file was written as beleg.ADT and is found all the same: upper and lower case in
    // the file name do not matter.
    auto set = openImportSet(importDir(), {kHeaderFile, kLineFile});
    EXPECT_EQ(set[0]->info().senderId, QStringLiteral("SENDER-A"));
    EXPECT_EQ(set[0]->info().versionMinor, 2);

    // Read with default options: neither a user nor sales options are set, and the stock is booked
    // nevertheless.
    const ImportResult r = importDocuments(db(), *set[0], *set[1], QStringLiteral("V"), QStringLiteral("L"), {});
    ASSERT_FALSE(r.failed) << r.error.toStdString();
    kh::db::Rows h = db().select(QStringLiteral("SELECT BE_NAME1, BE_DATUM, BE_BRUTTO, BE_BEM1, BE_GDI, BE_LFDNR FROM BELEG "
                                                "WHERE BE_NUMMER = 4711"));
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toString().trimmed(), QStringLiteral("Gärtnerei Ölmann"));
    EXPECT_EQ(h.value(1).toDate(), QDate(2026, 3, 2));
    // Currency counts in ten-thousandths, so 119.1234 must arrive as 1191234 with no digit lost to
    // rounding.
    EXPECT_EQ(h.value(2).value<Currency>(), Currency::fromRaw(1191234));
    // BE_BEM1 is not in the file. Null and blank are both accepted for it.
    EXPECT_TRUE(h.value(3).isNull() || h.value(3).toString().trimmed().isEmpty());
    // The file has 1 in BE_GDI, so the import sets the flag back rather than copying it.
    EXPECT_FALSE(h.value(4).toBool());   // an imported document is not handed over
    // Only the line of 4711 belongs to it; it books 4 kg out of stock.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_BELEGNUMMER = 4711")), 1);
    // The total is 1 as well, so the line of 4712 was not read in under some other number.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 1);
    // 100 - 4 = 96, from the single line that belongs to a header.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), 96);
}

// Goes through the refusals one after another in the same import directory; each step changes the
// files the one before it left there.
TEST_P(ExchangeFile, SetsOfTwoRunsMissingFilesAndForeignFilesAreRefused)
{
    note(1);
    articleLine(1, QStringLiteral("APF"));
    exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), {});
    const QString first = QDir(exportDir()).filePath(QStringLiteral("Beleg.adt"));
    // Just the header file is copied, so the set lacks its line file.
    ASSERT_TRUE(QFile::copy(first, importDir() + QStringLiteral("/Beleg.adt")));
    EXPECT_EQ(errorOf([&] { openImportSet(importDir(), {kHeaderFile, kLineFile}); }),
              QStringLiteral("Fehlende Import-Datei: BelegPos.adt !"));
    // The notes are unchanged, but a new export gives the set a new id. The header file of the
    // first run and the line file of the second therefore do not match, although their contents
    // would.
    exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), {});
    ASSERT_TRUE(QFile::copy(QDir(exportDir()).filePath(QStringLiteral("BelegPos.adt")), importDir() + QStringLiteral("/BelegPos.adt")));
    EXPECT_EQ(errorOf([&] { openImportSet(importDir(), {kHeaderFile, kLineFile}); }),
              QStringLiteral("Die Importdateien stammen nicht aus demselben Export !"));

    // Now the other half is missing: BelegPos.adt stays, and the message has to name the header
    // file.
    QFile::remove(importDir() + QStringLiteral("/Beleg.adt"));
    EXPECT_EQ(errorOf([&] { openImportSet(importDir(), {kHeaderFile, kLineFile}); }),
              QStringLiteral("Fehlende Import-Datei: Beleg.adt !"));

    // A text file, an SQLite file of something else, a file whose table is another one.
    QFile t(importDir() + QStringLiteral("/Beleg.adt"));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("BE_NUMMER;BE_NAME1\r\n1;x\r\n");
    // Closed before the set is opened, so that the text is on disk when the reader looks at it.
    t.close();
    // The message shows the path with the separators of the platform, so the expected text has to
    // be built the same way.
    const QString native = QDir::toNativeSeparators(t.fileName());
    EXPECT_EQ(errorOf([&] { openImportSet(importDir(), {kHeaderFile, kLineFile}); }), native + QStringLiteral(" ist keine Austauschdatei"));
    // QFile::copy does not overwrite, so the old file has to go first.
    QFile::remove(t.fileName());
    ASSERT_TRUE(QFile::copy(importDir() + QStringLiteral("/BelegPos.adt"), t.fileName()));
    // The copied file is a proper exchange file, but its table is BELEGPOS. The name Beleg.adt
    // does not make it a header file.
    EXPECT_EQ(errorOf([&] { openImportSet(importDir(), {kHeaderFile, kLineFile}); }), native + QStringLiteral(" ist keine Austauschdatei"));
}

// Compares the tables before the export and after the import, column by column. The values are
// picked to suffer in a careless conversion: characters outside Latin-1, an amount with four
// decimals, a time with seconds and a null date.
TEST_P(ExchangeFile, RoundTripGivesTheSameDocumentsButTheirRunningNumbersAndAnotherToolReadsEveryColumn)
{
    note(20, {{QStringLiteral("BE_BEM1"), QStringLiteral("Anlieferung Tor 3 – bitte €")},
              {QStringLiteral("BE_NETTO"), QVariant::fromValue(Currency::fromRaw(123456789))},
              {QStringLiteral("BE_ERFDAT"), QDateTime(QDate(2026, 3, 2), QTime(7, 45, 12))},
              {QStringLiteral("BE_LIEFDAT"), QVariant()}});
    // A text made of digits: treated as a number it would lose its leading zero.
    articleLine(20, QStringLiteral("APF"), {{QStringLiteral("BP_BEZEICHNUNG"), QStringLiteral("0171234567")}});
    depositLine(20, 3, 5);
    note(21, {{QStringLiteral("BE_ADRESSNR"), 1002}});
    articleLine(21, QStringLiteral("APF"));
    note(22, {}, QStringLiteral("R"));   // an invoice is no delivery note
    // Reads a query into rows of values and leaves out the two running numbers, which the import
    // assigns anew. Rows are compared in order, so the queries passed in have to sort.
    const auto snapshot = [&](const QString& sql) {
        std::vector<QVariantList> out;
        kh::db::Rows r = db().select(sql);
        while (r.next()) {
            QVariantList row;
            for (int i = 0; i < r.columnCount(); ++i)
                if (r.columnName(i).compare(QStringLiteral("BE_LFDNR"), Qt::CaseInsensitive) != 0
                    && r.columnName(i).compare(QStringLiteral("BP_LFDNUMMER"), Qt::CaseInsensitive) != 0)
                    row << r.value(i);
            out.push_back(row);
        }
        return out;
    };
    const QString heads = QStringLiteral("SELECT * FROM BELEG WHERE BE_BELEGART = 'L' ORDER BY BE_NUMMER");
    const QString lines = QStringLiteral("SELECT * FROM BELEGPOS ORDER BY BP_BELEGNUMMER, BP_POSNR");
    const auto headsBefore = snapshot(heads);
    const auto linesBefore = snapshot(lines);
    // Taken before the export. Note 20 was inserted first, so this is its running number.
    const qint64 firstLfd = db().selectValue(QStringLiteral("SELECT MIN(BE_LFDNR) FROM BELEG")).toLongLong();

    const ExportResult ex = exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), {});
    // Notes 20 and 21; the invoice 22 is left out.
    EXPECT_EQ(ex.documents, 2);
    // Note 21 belongs to customer 1002, whose record says "Gemüse Weiß". The log shows the name in
    // the note's own header, where the fixture's default stands.
    EXPECT_EQ(ex.log, QStringList({QStringLiteral("20-Obsthof Körner"), QStringLiteral("21-Obsthof Körner")}));

    {
        // The reader lives in this block alone, so the file is closed again before others open it.
        ExchangeReader r(QDir(exportDir()).filePath(QStringLiteral("Beleg.adt")));
        // Every column of BELEG in its order, then the sender's row.
        QStringList live = db().catalogue().fieldNames(QStringLiteral("BELEG"));
        // SOURCE_ROW stands behind the live columns and is the one column BELEG does not have.
        live << kSourceRow;
        EXPECT_EQ(r.columns(), live);
        const auto rows = r.rows();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].value(QStringLiteral("BE_LFDNR")).toLongLong(), 1);   // the file's own numbering
        // BE_LFDNR restarts at 1 in the file, so the row number of the sender survives through
        // SOURCE_ROW alone.
        EXPECT_EQ(rows[0].sourceRow(), firstLfd);
    }
    // Where no python3 is installed this part is skipped and the test goes on with the import.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!python.isEmpty()) {
        // Each file by itself, as a receiver without this program would read it.
        for (const auto& [file, table, count] : {std::tuple{QStringLiteral("Beleg.adt"), QStringLiteral("Beleg"), 2},
                                                 std::tuple{QStringLiteral("BelegPos.adt"), QStringLiteral("BelegPos"), 3}}) {
            QProcess q;
            // Prints the number of rows, of columns and of values that are not null. Fetching all
            // rows makes SQLite decode each value, so a damaged file would show here.
            q.start(python, {QStringLiteral("-c"),
                             QStringLiteral("import sqlite3,sys\n"
                                            "c=sqlite3.connect(sys.argv[1])\n"
                                            "cur=c.execute('SELECT * FROM '+sys.argv[2])\n"
                                            "rows=cur.fetchall()\n"
                                            "print(len(rows), len(cur.description), sum(1 for r in rows for v in r if v is not None))\n"),
                             QDir(exportDir()).filePath(file), table});
            ASSERT_TRUE(q.waitForFinished(30000));
            const QStringList out = QString::fromUtf8(q.readAllStandardOutput()).split(u' ');
            // A script that fails prints nothing to standard output, so the split gives fewer than
            // three parts; its error text is then shown.
            ASSERT_EQ(out.size(), 3) << q.readAllStandardError().toStdString();
            // Two headers; three lines, of which two belong to note 20 and one to note 21.
            EXPECT_EQ(out[0].toInt(), count) << file.toStdString();
            // One more than the live table, for SOURCE_ROW.
            EXPECT_EQ(out[1].toInt(), db().catalogue().fieldNames(table.toUpper()).size() + 1);
        }
    }

    // Back into the tenant the notes came from, after they were deleted there.
    removeNotes();
    auto set = openImportSet(exportDir(), {kHeaderFile, kLineFile});
    const ImportResult im = importDocuments(db(), *set[0], *set[1], QStringLiteral("V"), QStringLiteral("L"), {});
    ASSERT_FALSE(im.failed) << im.error.toStdString();
    EXPECT_EQ(im.read, 2);
    // Equal although the rows were deleted and written again; the differing running numbers are
    // not part of the snapshot.
    EXPECT_EQ(snapshot(heads), headsBefore);
    EXPECT_EQ(snapshot(lines), linesBefore);
}

TEST_P(ExchangeFile, ASecondExportReplacesTheFilesAndAFailedOneLeavesTheEarlierFiles)
{
    note(1);
    note(2);
    exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), {});
    // The reader is a temporary and closes at the end of the statement, so it does not hold the
    // file during the next export.
    const QString before = ExchangeReader(QDir(exportDir()).filePath(QStringLiteral("Beleg.adt"))).info().setId;

    // A failure in the middle (the line table is gone) leaves the first set whole.
    db().exec(QStringLiteral("ALTER TABLE BELEGPOS RENAME TO BELEGPOS_OLD"));
    db().invalidateMetadata();
    // Headers can still be read, lines cannot. The files in the directory must be replaced
    // together or not at all.
    EXPECT_ANY_THROW(exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), {}));
    db().exec(QStringLiteral("ALTER TABLE BELEGPOS_OLD RENAME TO BELEGPOS"));
    db().invalidateMetadata();
    auto set = openImportSet(exportDir(), {kHeaderFile, kLineFile});
    // The id is still that of the first run, and openImportSet accepted the pair, so neither file
    // was replaced.
    EXPECT_EQ(set[0]->info().setId, before);
    EXPECT_EQ(set[0]->count(), 2);
    // Closes both files before the next export replaces them; Windows refuses to replace a file
    // that is open.
    set.clear();
    // Hidden files are listed too, so a leftover under a hidden name would be counted. The two are
    // Beleg.adt and BelegPos.adt.
    EXPECT_EQ(QDir(exportDir()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file stays";

    // The second export with the filter on the range 2..2 replaces both files.
    DocumentSelection only2;
    only2.filtered = true;
    only2.von = only2.bis = 2;
    const ExportResult second = exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), only2);
    set = openImportSet(exportDir(), {kHeaderFile, kLineFile});
    EXPECT_EQ(set[0]->info().setId, second.setId);
    // Note 2 alone. Had the export appended to the old file, there would be three headers.
    EXPECT_EQ(set[0]->count(), 1);
}

// Stopping is no failure: the files are still put in place and form a valid set, cut off after a
// whole document.
TEST_P(ExchangeFile, AStoppedExportKeepsTheDocumentsWrittenSoFarWithTheirLines)
{
    for (int n = 1; n <= 5; ++n) {
        note(n);
        articleLine(n, QStringLiteral("APF"), {{QStringLiteral("BP_POSNR"), 1}});
        articleLine(n, QStringLiteral("APF"), {{QStringLiteral("BP_POSNR"), 2}});
    }
    // Returning false stops the export, here at position 3. The total is tested in the same
    // expression, so a wrong total would stop the run at the first call and fail the count below.
    const ExportResult r = exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), {},
                                           [](int pos, int total) { return total == 5 && pos < 3; });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.documents, 3);
    auto set = openImportSet(exportDir(), {kHeaderFile, kLineFile});
    EXPECT_EQ(set[0]->count(), 3);
    // Two lines for each of the three notes. Lines of notes 4 and 5 would have no header in the
    // set.
    EXPECT_EQ(set[1]->count(), 6);
    EXPECT_EQ(set[1]->count(QStringLiteral("BP_BELEGNUMMER > 3")), 0);
}

KH_INSTANTIATE_DB_TEST(ExchangeFile);

} // namespace
