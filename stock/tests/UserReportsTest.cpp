// The script files of the users' own evaluations: reading, parameters,
// the directory listing and deleting, values as typed.
#include "stock/lists/UserReports.h"

#include "core/db/MemTable.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace kh;

// Opening with WriteOnly empties an existing file, so a test can write the same path again with a
// new script. The ASSERT leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(UserReports, ScriptLinesAreDescriptionReportAndStatement)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SQL_UMSATZ.SQL");
    // The byte FC is ü in Latin-1 and not valid UTF-8, so the expected "München" depends on how
    // the reader decodes the file. The second "*" line stands inside the statement and must still
    // go to the description.
    writeFile(path, "  * Umsatz je Kunde\r\n\r\n# UMS_KUNDE.rtm \r\nSELECT KD_NAME1\r\n  FROM KUNDEN \r\n*  zweite Zeile\r\n"
                    "WHERE KD_ORT = 'M\xFC" "nchen'\r\n");
    const SqlScript s = ParseSQLScript(path);
    // Lines are trimmed at both ends, but the star and the spaces after it stay. The "#" of the
    // report line is removed.
    EXPECT_EQ(s.beschreibung, (QStringList{"* Umsatz je Kunde", "*  zweite Zeile"}));
    EXPECT_EQ(s.report, QStringLiteral("UMS_KUNDE.rtm"));
    EXPECT_EQ(s.sql, (QStringList{"SELECT KD_NAME1", "FROM KUNDEN", QStringLiteral("WHERE KD_ORT = 'München'")}));
    EXPECT_EQ(reportLabel(s), QStringLiteral("REPORT : UMS_KUNDE.rtm"));
    EXPECT_EQ(reportMask(s), QStringLiteral("UMS_KUNDE.rtm"));

    // only "*" and "#" lines: no statement; no "#": "***" and every template
    writeFile(path, "* nur Text\n");
    const SqlScript bare = ParseSQLScript(path);
    EXPECT_TRUE(bare.sql.isEmpty());
    EXPECT_EQ(reportLabel(bare), QStringLiteral("REPORT : ***"));
    EXPECT_EQ(reportMask(bare), QStringLiteral("*.rtm"));
    // A file that does not exist gives an empty script, not an exception.
    EXPECT_TRUE(ParseSQLScript(dir.filePath("FEHLT.SQL")).sql.isEmpty());
}

TEST(UserReports, ParametersInOrderOnceEachOutsideTextsAndCasts)
{
    struct Case
    {
        const char* sql;
        QStringList names;
    };
    // A name repeated in other capitals counts once, in its first spelling. Colons in quoted
    // texts, in comments and in the "::" of a cast start no parameter.
    const Case cases[] = {
        {"SELECT * FROM BELEG WHERE BE_DATUM BETWEEN :VonDatum AND :BisDatum AND BE_ADRESSNR = :Kunde",
         {"VonDatum", "BisDatum", "Kunde"}},
        {"SELECT * FROM BELEG WHERE BE_DATUM >= :von OR BE_LIEFDAT >= :VON", {"von"}},
        {"SELECT ':nicht', \":auch_nicht\" -- :kommentar\n FROM T /* :block */ WHERE X::text = :ja", {"ja"}},
        {"SELECT 1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ParameterLesen(QString::fromUtf8(c.sql)), c.names);
    }
}

TEST(UserReports, ScriptsListedInAnyCaseAndDeletedByPlainNameOnly)
{
    QTemporaryDir dir;
    for (const char* name : {"SQL_B.SQL", "sql_a.sql", "Sql_C.Sql", "LISTE.SQL", "SQL_X.TXT"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "SELECT 1\n");
    QDir(dir.path()).mkdir("SQL_ORDNER.SQL");
    // The order ignores case; by character code "SQL_B.SQL" would come before "sql_a.sql". The
    // directory is left out although its name fits.
    EXPECT_EQ(scriptFiles(dir.path()), (QStringList{"sql_a.sql", "SQL_B.SQL", "Sql_C.Sql"}));

    EXPECT_FALSE(deleteScript(dir.path(), "LISTE.SQL"));
    // This path leads back to an existing script in the same directory and is refused all the
    // same, because it is more than a plain file name.
    EXPECT_FALSE(deleteScript(dir.path(), "../" + QDir(dir.path()).dirName() + "/SQL_B.SQL"));
    EXPECT_FALSE(deleteScript(dir.path(), ""));
    EXPECT_TRUE(QFile::exists(dir.filePath("LISTE.SQL")));
    EXPECT_TRUE(deleteScript(dir.path(), "SQL_B.SQL"));
    EXPECT_EQ(scriptFiles(dir.path()), (QStringList{"sql_a.sql", "Sql_C.Sql"}));
    EXPECT_EQ(newScriptName(), QStringLiteral("SQL_NEU.SQL"));
}

TEST(UserReports, GermanDatesBecomeDatesOtherTextStaysAsTyped)
{
    EXPECT_EQ(parameterValue("31.12.2026"), QVariant(QDate(2026, 12, 31)));
    EXPECT_EQ(parameterValue(" 1.2.2026 "), QVariant(QDate(2026, 2, 1)));
    // Whatever is not a real date in day.month.year form comes back unchanged as text, including
    // 31 February and the ISO spelling.
    for (const char* text : {"31.02.2026", "2026-12-31", "x' OR '1'='1", "10000", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parameterValue(QString::fromUtf8(text)), QVariant(QString::fromUtf8(text)));
    }
    // Two names but only one value: the second name still gets an entry, holding an empty text.
    const QVariantMap values = parameterValues({"Von", "Name"}, {"01.01.2026"});
    EXPECT_EQ(values.value("Von"), QVariant(QDate(2026, 1, 1)));
    EXPECT_EQ(values.value("Name"), QVariant(QString()));
}

TEST(UserReports, ResultRowsFillTheMemoryTable)
{
    StatementResult r;
    // Columns of unknown type must take what the rows hold: a number in SUMME, nothing but nulls
    // in LEER.
    r.columns = {{"NR", kh::db::FieldType::Integer}, {"SUMME", kh::db::FieldType::Unknown}, {"LEER", kh::db::FieldType::Unknown}};
    r.rows = {{1, 2.5, QVariant()}, {2, 4.0, QVariant()}};
    kh::db::MemTable t;
    fillResult(t, r);
    ASSERT_TRUE(t.Active());
    // Read without calling First, so fillResult has to leave the table on its first row.
    EXPECT_EQ(t.FieldByName("NR").asInteger(), 1);
    EXPECT_DOUBLE_EQ(t.FieldByName("SUMME").asFloat(), 2.5);
    EXPECT_TRUE(t.FieldByName("LEER").isNull());
    t.Next();
    EXPECT_EQ(t.FieldByName("NR").asInteger(), 2);
    // a second result replaces the first with its own columns
    fillResult(t, StatementResult{false, {{"X", kh::db::FieldType::String}}, {{QStringLiteral("a")}}});
    EXPECT_EQ(t.FieldByName("X").asString(), QStringLiteral("a"));
    EXPECT_EQ(t.FindField("NR"), nullptr);
}

} // namespace
