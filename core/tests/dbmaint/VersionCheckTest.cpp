/*
 * Tests two things: the comparison of a database's version with the one given as text, and the log
 * of failed reorganisation statements. The comparison is judged by its two outputs, the update
 * flag and the text added to a report. The log is written twice and then read back as raw bytes
 * and through the script splitter, so that the entry format and the splitter's block separator
 * stay in step.
 */
#include "core/dbmaint/ProcedureScript.h"
#include "core/dbmaint/ReorgErrorLog.h"
#include "core/dbmaint/VersionCheck.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using namespace kh;

TEST(Versionsvergleich, VerdictsAndUpdateFlag)
{
    const QString stars(36, u'*');
    struct Case
    {
        DatabaseVersion database;
        const char* mav;
        const char* miv;
        bool equalMeansNoUpdate;
        const char* verdict;
        bool update;
    };
    // The first argument matters for equal versions: 1.1 against 1.1 gives the same verdict twice,
    // but the flag is true with false and false with true. The major number decides before the
    // minor one, so 1.9 is older than 2.0.
    const Case cases[] = {
        {{1, 1}, "1", "1", false, "Es ist kein Update notwendig.", true},
        {{1, 1}, "1", "1", true, "Es ist kein Update notwendig.", false},
        {{2, 0}, "1", "9", false, "Ihre Datenbankversion ist größer als die aktuelle.\nBitte wenden sie sich an den Support!", false},
        {{1, 5}, "1", "4", false, "Ihre Datenbankversion ist größer als die aktuelle.\nBitte wenden sie sich an den Support!", false},
        {{0, 0}, "1", "0", true, "Es ist eine neuere Version vorhanden.\n Ein Datenbankupdate wird empfohlen.", true},
        {{1, 9}, "2", "0", false, "Es ist eine neuere Version vorhanden.\n Ein Datenbankupdate wird empfohlen.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        // Starts as the opposite of the expected value, so a call that leaves the flag untouched
        // fails.
        bool update = !c.update;
        QString report = "Start";
        Versionsvergleich(c.equalMeansNoUpdate, c.database, c.mav, c.miv, update, report);
        EXPECT_EQ(update, c.update);
        EXPECT_EQ(report, QStringLiteral("Start\nIhre Datenbank-Version: %1.%2\nAktuelle Datenbank-Version: %3.%4\n\n")
                                  .arg(c.database.major)
                                  .arg(c.database.minor)
                                  .arg(c.mav, c.miv)
                              + stars + "\n" + QString::fromUtf8(c.verdict) + "\n" + stars + "\n");
    }
}

TEST(Versionsvergleich, FileVersionAsWrittenAndConversionError)
{
    bool update = false;
    QString report;
    // The numbers are compared as integers, so 07 equals 7, while the report keeps the text as
    // given.
    Versionsvergleich(false, {1, 7}, "1", "07", update, report);
    EXPECT_TRUE(report.contains("Aktuelle Datenbank-Version: 1.07"));
    EXPECT_TRUE(report.contains("Es ist kein Update notwendig."));
    EXPECT_THROW(Versionsvergleich(false, {1, 0}, "1a", "0", update, report), std::invalid_argument);
}

TEST(ReorgErrorLog, EntriesAppendAndEndWithTheBlockSeparator)
{
    QTemporaryDir dir;
    const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 3));
    // The LOG directory does not exist yet; the first call has to create it.
    appendReorgErrorLog(dir.filePath("LOG"), "kaputt", "CREATE TABLE X\n(\n)", when);
    appendReorgErrorLog(dir.filePath("LOG"), "wieder", "ALTER TABLE Y", when);
    QFile f(dir.filePath("LOG/REORG_ERROR.LOG"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Line feeds inside the statement stay as they are; the lines added by the log end in CR LF.
    EXPECT_TRUE(bytes.startsWith("09.03.2024 07:05:03\r\nkaputt\r\nCREATE TABLE X\n(\n)\r\n\r\n/*--*/\r\n\r\n09.03.2024"));
    EXPECT_TRUE(bytes.endsWith("ALTER TABLE Y\r\n\r\n/*--*/\r\n\r\n"));
    EXPECT_EQ(splitScriptBlocks(QString::fromLatin1(bytes)).blocks.size(), 2);
}
