// Table creation, field update, index rebuild and the procedure script on
// both engines.
#include "ReorgFixture.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/ReadingLogin.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/dbmaint/DatabaseUpdate.h"
#include "core/dbmaint/FieldDefinition.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/testsupport/DbTest.h"

#include <QDir>
#include <QFile>

using namespace kh;
namespace db = kh::db;

namespace {

// Returns void because ASSERT_TRUE can only be used in such functions. A failed assertion leaves
// this helper, not the calling test. Truncate matters since tests write the same file several
// times, and a shorter text must not keep the tail of a longer one.
void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The helpers put the structure file and the procedure script into the program directory, where
// the object under test looks for them. A test calls useStructure before createAll, and calls it
// again to play the part of a newer file that meets an older database.
class TableMaintenance : public test::ReorgFixture
{
protected:
    void useStructure(const QByteArray& dbs) { writeText(QDir(program).filePath("KISTENHOF.DBS"), dbs); }
    void useScript(const QByteArray& script) { writeText(QDir(program).filePath("KHProcedure.sql"), script); }
    // DBSLesen refreshes the table list from the file as it is now, and the tables are then made
    // in that order. The first failure ends the loop.
    void createAll()
    {
        reorg.DBSLesen(program);
        for (const QString& t : reorg.Tabellen)
            ASSERT_TRUE(reorg.TabellePerSQLAnlegen(program, QString(), t, t, true)) << t.toStdString();
    }
    // A log that does not exist reads as an empty text, so comparing with QString() means that
    // nothing has been logged.
    QString errorLog() const
    {
        QFile f(QDir(reorg.LogVerzeichnis).filePath("REORG_ERROR.LOG"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

};

// Every table, column and index of a structure file is in the catalogue.
void expectCatalogueMatches(db::Connection& conn, const StructureFile& dbs)
{
    db::Catalogue cat = conn.catalogue();
    for (const TableStructure& t : dbs.tables()) {
        SCOPED_TRACE(t.name.toStdString());
        ASSERT_TRUE(cat.tableExists(t.name));
        // Joining the names makes the comparison cover their order and number as well. Upper case
        // is needed because PostgreSQL stores unquoted names in lower case.
        EXPECT_EQ(cat.fieldNames(t.name).join(',').toUpper(), [&] {
            QStringList names;
            for (const StructureField& f : t.fields)
                names << f.name;
            return names.join(',');
        }());
        for (const StructureField& f : t.fields) {
            SCOPED_TRACE(f.name.toStdString());
            const FieldItems items = splitFieldForComparison(f.definition);
            const auto col = cat.column(t.name, f.name);
            ASSERT_TRUE(col.has_value());
            // Both sides are compared as type codes after aliases are resolved, so a type written
            // under another name in the file still matches.
            EXPECT_EQ(col->typeCode, db::TypeMap::codeOf(db::TypeMap::resolveAlias(items.type)));
            // A length is checked only where the file states one; otherwise the engine's own value
            // is accepted. The decimals below follow the same rule.
            if (!items.size.isEmpty()) {
                EXPECT_EQ(col->length, items.size.toInt());
            }
            if (!items.decimals.isEmpty()) {
                EXPECT_EQ(col->decimals, items.decimals.toInt());
            }
        }
        QStringList expected, actual;
        for (const StructureIndex& i : t.indexes)
            expected << i.name.toUpper();
        for (const db::IndexInfo& i : cat.indexes(t.name))
            actual << i.name.toUpper();
        // Both lists are sorted because the order of the indexes does not matter here. A missing
        // or surplus index still shows up as a difference.
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual, expected);
    }
}
} // namespace

TEST_P(TableMaintenance, ShippedStructureCreatesEveryTableAndAFieldUpdateFindsNothingToDo)
{
    QFile shipped(QStringLiteral(KH_SOURCE_DIR) + "/data/KISTENHOF.DBS");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    // The shipped file is copied into the test's program directory, so the tests work on the copy
    // and leave the source tree alone.
    useStructure(shipped.readAll());
    createAll();
    const StructureFile dbs = StructureFile::load(QDir(program).filePath("KISTENHOF.DBS"));
    ASSERT_FALSE(dbs.tableNames().isEmpty());
    expectCatalogueMatches(db(), dbs);

    reorg.DBSLeseAlleTabellenAus();
    // This is the course of a field update: DBSLeseFeldAus loads the lines of one table, and
    // CheckName compares each line with the column in the database, altering it where they differ.
    for (int i = 0; i < reorg.UpdateTabellen.size(); ++i) {
        reorg.DBSLeseFeldAus(i);
        for (const QString& line : reorg.FeldZeilen)
            reorg.CheckName(line, reorg.UpdateTabellen[i]);
    }
    // CheckName adds an entry for a changed or failed column and none for a matching one. An empty
    // list therefore shows that creation and comparison agree on every definition in the file.
    EXPECT_EQ(reorg.StrH_Update, QStringList());
    EXPECT_EQ(errorLog(), QString());
}

TEST_P(TableMaintenance, FieldUpdateAddsAndAltersColumnsWithoutLosingRows)
{
    useStructure("[TABELLEN]\nKUNDE=\n[KUNDE.FELDER]\nKD_NR=INTEGER\nKD_NAME=CHAR,10\nKD_ALT=CHAR,5\n"
                 "[KUNDE.INDEX]\nPRIMARY=KD_NR\n");
    createAll();
    // The rows are there before the update so that a rebuild of the table has something to lose.
    // The second one holds "Name 2", which is checked afterwards.
    for (int i = 1; i <= 3; ++i)
        db().exec("INSERT INTO KUNDE (KD_NR, KD_NAME, KD_ALT) VALUES (?, ?, ?)", {i, QString("Name %1").arg(i), "x"});

    // The new file: KD_NAME longer with a default, a new column KD_PLZ, and
    // KD_ALT no longer listed (it stays).
    useStructure("[TABELLEN]\nKUNDE=\n[KUNDE.FELDER]\nKD_NR=INTEGER\nKD_NAME=CHAR,40,0,neu\nKD_PLZ=CHAR,5,0,00000\n"
                 "[KUNDE.INDEX]\nPRIMARY=KD_NR\n");
    // The file has been replaced, so the lists must be read again before the lines are checked.
    // KUNDE is the only table and has position 0.
    reorg.DBSLeseAlleTabellenAus();
    reorg.DBSLeseFeldAus(0);
    for (const QString& line : reorg.FeldZeilen)
        reorg.CheckName(line, "KUNDE");
    // The entry names the properties that differ. KD_NAME went from CHAR,10 without a default to
    // CHAR,40 with "neu", hence length and default. KD_NR is unchanged and has no entry.
    EXPECT_EQ(reorg.StrH_Update, (QStringList{"-KUNDE-KD_NAME Geändert: Feldlänge,Default-Wert",
                                              "-KUNDE-KD_PLZ Geändert: Neuanlage"}));
    EXPECT_EQ(errorLog(), QString());

    db::Catalogue cat = db().catalogue();
    EXPECT_EQ(cat.column("KUNDE", "KD_NAME")->length, 40);
    EXPECT_EQ(cat.column("KUNDE", "KD_NAME")->defaultValue, "neu");
    ASSERT_TRUE(cat.column("KUNDE", "KD_ALT").has_value());
    EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM KUNDE").toInt(), 3);
    EXPECT_EQ(db().selectValue("SELECT KD_NAME FROM KUNDE WHERE KD_NR = 2").toString(), "Name 2");
    // Rows that existed before the column was added carry its default.
    EXPECT_EQ(db().selectValue("SELECT KD_PLZ FROM KUNDE WHERE KD_NR = 3").toString(), "00000");
    // The primary index survived the rebuild: a duplicate key is refused.
    EXPECT_ANY_THROW(db().exec("INSERT INTO KUNDE (KD_NR) VALUES (1)"));

    // Running it again finds nothing to change.
    reorg.StrH_Update.clear();
    // The lines read earlier are still loaded. Entries pile up in StrH_Update, which is why it is
    // emptied before the second pass.
    for (const QString& line : reorg.FeldZeilen)
        reorg.CheckName(line, "KUNDE");
    EXPECT_EQ(reorg.StrH_Update, QStringList());
}

TEST_P(TableMaintenance, FieldUpdateFailuresAreReportedAsFailures)
{
    useStructure("[TABELLEN]\nT=\n[T.FELDER]\nT_NR=INTEGER\nT_TEXT=CHAR,10\n");
    createAll();
    db().exec("INSERT INTO T (T_NR, T_TEXT) VALUES (1, 'abc')");

    // An ADD the server rejects is no new column.
    reorg.CheckName("T_NEU=INTEGER", "FEHLT");
    // A failure has its own prefix and wording, so it cannot be mistaken for the "Geändert" entry
    // of a successful change.
    EXPECT_EQ(reorg.StrH_Update, QStringList{"-Fehler->FEHLT-T_NEU Änderung: Neuanlage"});
    EXPECT_TRUE(errorLog().contains("T_NEU"));
    // A logged failure ends with the same mark that separates the blocks of the procedure script.
    EXPECT_TRUE(errorLog().trimmed().endsWith("/*--*/"));

    // A line written with ";" is one unknown type name for an existing column.
    EXPECT_ANY_THROW(reorg.CheckName("T_TEXT=CHAR;20", "T"));
    EXPECT_TRUE(prompts.texts.contains("CHAR;20 -1 in der Typendeklaration nicht gefunden."));

    // Type, length, decimals and default take the first four items, so "b" is one too many. The
    // user is told, and the stored value must come through unharmed.
    reorg.CheckName("T_TEXT=CHAR,10,0,a,b", "T");
    EXPECT_TRUE(prompts.texts.contains("Zuviele Eigenschaften in: T - T_TEXT"));
    EXPECT_EQ(db().selectValue("SELECT T_TEXT FROM T").toString(), "abc");
}

TEST_P(TableMaintenance, UnusableFieldLinesCreateNoTableOnEitherEngine)
{
    struct Case
    {
        const char* line;
        const char* message; // empty: the table is made
    };
    // The cases come in pairs around the limits. 10485760 is the longest length accepted, and
    // NUMERIC takes up to 1000 digits with at most as many decimals as digits, so 1000,1000 passes
    // while 1001,1000 and 5,6 do not.
    const Case cases[] = {
        {"FOOBAR", "X.X_BAD: Feldtyp \"FOOBAR\" unbekannt"},
        {"CHARR,10", "X.X_BAD: Feldtyp \"CHARR\" unbekannt"},
        {"char,10", "X.X_BAD: Feldtyp \"char\" unbekannt"}, // creation knows the names in capitals only
        {"CHAR,-5", "X.X_BAD: Feldlänge \"-5\" ungültig (0 bis 10485760)"},
        {"CHAR,99999999999999", "X.X_BAD: Feldlänge \"99999999999999\" ungültig (0 bis 10485760)"},
        {"CHAR,zehn", "X.X_BAD: Feldlänge \"zehn\" ungültig (0 bis 10485760)"},
        {"MEMO,0,-1", "X.X_BAD: Nachkommastellen \"-1\" ungültig (0 bis 10485760)"},
        {"NUMERIC,1001,1000", "X.X_BAD: NUMERIC mit 1001 Stellen, höchstens 1000 möglich"},
        {"NUMERIC,5,6", "X.X_BAD: NUMERIC mit 6 Nachkommastellen bei 5 Stellen"},
        {"CHAR,10485760", ""},
        {"NUMERIC,1000,1000", ""},
        {"STRING,20", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The bad line comes after a good one: nothing of the table is made.
        useStructure(QByteArray("[TABELLEN]\nX=\n[X.FELDER]\nX_NR=INTEGER\nX_BAD=") + c.line + "\n[X.INDEX]\nPRIMARY=X_NR\n");
        // Each case has its own structure file, so it has to be read again before the table is
        // made.
        reorg.DBSLesen(program);
        QString error;
        // Creation reports an unusable line by exception. The text is caught for comparison, and
        // it stays empty when the table is made, which matches the empty message of the good
        // cases.
        try {
            EXPECT_TRUE(reorg.TabellePerSQLAnlegen(program, QString(), "X", "X", true));
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        EXPECT_EQ(error, c.message);
        // The first character of the message is zero exactly when no error is expected, so the
        // table must exist in those cases and in no other.
        EXPECT_EQ(db().catalogue().tableExists("X"), !*c.message);
        // The next case uses the same table name and has to start without it.
        if (!*c.message)
            db().exec("DROP TABLE X");
    }

    // A new column of the field update goes through the same check.
    useStructure("[TABELLEN]\nT=\n[T.FELDER]\nT_NR=INTEGER\n");
    createAll();
    // Here the bad definition does not reach the caller as an exception, as it does when a table
    // is created. It is recorded as a failed change, and the next line is still handled.
    reorg.CheckName("T_NEU=CHAR,-5", "T");
    reorg.CheckName("T_NR=NUMERIC,2000", "T");
    EXPECT_EQ(reorg.StrH_Update, (QStringList{"-Fehler->T-T_NEU Änderung: Neuanlage",
                                              "-Fehler->T-T_NR Änderung: Feldtyp,Feldlänge"}));
    EXPECT_FALSE(db().catalogue().column("T", "T_NEU").has_value());
    // The failed change from INTEGER to NUMERIC leaves the column as it was.
    EXPECT_EQ(db().catalogue().column("T", "T_NR")->typeName, "INTEGER");
    EXPECT_TRUE(errorLog().contains("T.T_NEU: Feldlänge \"-5\" ungültig"));
}

TEST_P(TableMaintenance, ABlockOfTwoStatementsFailsAndTheVersionStaysOnBothEngines)
{
    registerDatabaseUpdateProcedure();
    useStructure("[DATENBANK]\nMAV=2\nMIV=0\n[TABELLEN]\nT=\n[T.FELDER]\nT_NR=INTEGER\n");
    createAll();
    useScript("CREATE VIEW \nV_EINS\nAS\nSELECT T_NR FROM T\n/*--*/\n"
              "CREATE TABLE ERSTE (A INTEGER);\nCREATE TABLE ZWEITE (B INTEGER)\n/*--*/\n");
    QStringList red, black;
    // Errors arrive in red. Sorting the lines by colour lets the checks below tell a reported
    // failure from a reported success.
    EXPECT_FALSE(UpdateDatenbank(reorg, [&](const QString& text, LogColour colour) {
        (colour == LogColour::Red ? red : black) << text;
    }));
    EXPECT_TRUE(black.contains(" - VIEW V_EINS wurde erstellt."));
    EXPECT_TRUE(red.contains(" - Fehler beim erstellen von: TABLE ERSTE (A INTEGER);"));
    EXPECT_FALSE(black.join('\n').contains("ERSTE"));
    // Even the first statement of the refused block must leave nothing behind.
    EXPECT_FALSE(db().catalogue().tableExists("ERSTE"));
    EXPECT_FALSE(db().catalogue().tableExists("ZWEITE"));
    EXPECT_TRUE(errorLog().contains("CREATE TABLE ZWEITE"));
    // The file asks for version 2.0, but one failed block is enough to leave the database at 0,
    // although the view was made.
    EXPECT_EQ(reorg.GetVersionMajor(), 0);
}

TEST_P(TableMaintenance, IndexRebuildFollowsTheFileAndKeepsIndexesOnFailure)
{
    useStructure("[TABELLEN]\nA=\n[A.FELDER]\nA_NR=INTEGER\nA_TXT=CHAR,10\n[A.INDEX]\nPRIMARY=A_NR\n");
    createAll();
    // A single index entry is created with the table.
    ASSERT_EQ(db().catalogue().indexes("A").size(), 1u);

    // The file now has a second index and lists it before the primary one, so the rebuild has to
    // add one index without doubling the other.
    useStructure("[TABELLEN]\nA=\n[A.FELDER]\nA_NR=INTEGER\nA_TXT=CHAR,10\n[A.INDEX]\nA_TXT=A_TXT\nPRIMARY=A_NR\n");
    QString message;
    // The outcome comes back through the last argument, where an empty text means success.
    reorg.NewIndex("A", QDir(program).filePath("KISTENHOF.DBS"), message);
    EXPECT_EQ(message, QString());
    EXPECT_EQ(db().catalogue().indexes("A").size(), 2u);

    // The index names a column that does not exist, so it cannot be made. The file also no longer
    // lists the two earlier indexes, which would be lost if the old ones went for good before the
    // new ones worked.
    useStructure("[TABELLEN]\nA=\n[A.FELDER]\nA_NR=INTEGER\n[A.INDEX]\nKAPUTT=GIBTESNICHT\n");
    reorg.NewIndex("A", QDir(program).filePath("KISTENHOF.DBS"), message);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(db().catalogue().indexes("A").size(), 2u);

    // Another user holding the table open: it cannot be had exclusively.
    auto second = openSecondConnection();
    // The table object uses the second connection, so it is declared after it and destroyed before
    // it.
    db::Table open(*second, "A");
    open.Open();
    reorg.NewIndex("A", QDir(program).filePath("KISTENHOF.DBS"), message);
    EXPECT_TRUE(message.startsWith("Die Tabelle A konnte nicht upgedatet werden werden."));
}

TEST_P(TableMaintenance, DatabaseUpdateRunsGoodBlocksLogsFailuresAndStampsOnlyOnSuccess)
{
    registerDatabaseUpdateProcedure();
    // The version in the file is ahead of the database, which has not been stamped yet.
    useStructure("[DATENBANK]\nMAV=3\nMIV=2\n[TABELLEN]\nT=\n[T.FELDER]\nT_NR=INTEGER\n");
    createAll();
    // A leading underscore marks a name as reserved. Of these two views, the update may drop only
    // ALTVIEW.
    db().exec("CREATE VIEW _EIGEN AS SELECT T_NR FROM T");
    db().exec("CREATE VIEW ALTVIEW AS SELECT T_NR FROM T");
    // The four blocks cover a good view, one with broken SQL, one with a reserved name and one
    // without the closing mark. The run must go on after a bad block and still return false at the
    // end.
    useScript("CREATE VIEW \nV_EINS\nAS\nSELECT T_NR FROM T\n/*--*/\n"
              "CREATE VIEW \nV_KAPUTT\nAS\nSELECT FROM WHERE\n/*--*/\n"
              "CREATE VIEW \n_RESERVIERT\nAS\nSELECT 1 AS X\n/*--*/\n"
              "CREATE VIEW \nV_OHNEENDE\nAS\nSELECT 2 AS X\n");
    QStringList lines;
    QStringList red;
    bool update = false;
    QString report;
    // The second argument receives the answer whether an update is due, and the third receives the
    // text for the user.
    reorg.Versionsvergleich(false, update, report);
    EXPECT_TRUE(update);
    EXPECT_FALSE(UpdateDatenbank(reorg, [&](const QString& text, LogColour colour) {
        lines << text;
        if (colour == LogColour::Red)
            red << text;
    }));
    QStringList views = db().catalogue().views();
    for (QString& v : views)
        v = v.toUpper();
    // In this order "V" comes before "_", so V_EINS precedes _EIGEN. _RESERVIERT is absent from
    // the expected list too: a block with a reserved name makes no view.
    views.sort();
    // The old view is gone, the reserved one kept, the good block made, the
    // broken and the unterminated ones not.
    EXPECT_EQ(views, (QStringList{"V_EINS", "_EIGEN"}));
    EXPECT_TRUE(lines.contains(" - VIEW V_EINS wurde erstellt."));
    EXPECT_TRUE(red.contains(" - Fehler beim erstellen von: VIEW V_KAPUTT"));
    EXPECT_TRUE(red.contains("Es sind Fehler aufgetreten - Bitte das Protokoll prüfen !"));
    EXPECT_TRUE(errorLog().contains("V_KAPUTT"));
    EXPECT_EQ(reorg.GetVersionMajor(), 0); // not stamped after a failure

    // V_EINS still exists from the failed run, so this run succeeds only if the old view is
    // dropped first.
    useScript("CREATE VIEW \nV_EINS\nAS\nSELECT T_NR FROM T\n/*--*/\n");
    lines.clear();
    EXPECT_TRUE(UpdateDatenbank(reorg, [&](const QString& text, LogColour) { lines << text; }));
    // The reading login is a database role, which SQLite does not have, so this part applies to
    // PostgreSQL alone.
    if (db().engine() == db::Engine::PostgreSQL) {
        // a tenant made before the reading login existed gets it with the update
        const QString login = db::readingLoginName(db().selectValue("SELECT current_database()").toString());
        EXPECT_TRUE(lines.contains(QStringLiteral("Lesezugang %1 eingerichtet").arg(login))) << lines.join('\n').toStdString();
        EXPECT_TRUE(db().selectValue("SELECT pg_has_role(current_user, ?, 'USAGE')", {login}).toBool());
    }
    // With every block done, the version from the file, 3.2, is now in the database.
    EXPECT_EQ(reorg.GetVersionMajor(), 3);
    EXPECT_EQ(reorg.GetVersionMinor(), 2);
    // The text of the first comparison must not count for the check below.
    report.clear();
    reorg.Versionsvergleich(true, update, report);
    EXPECT_FALSE(update);
    EXPECT_TRUE(report.contains("Es ist kein Update notwendig."));

    // Without the script the update returns false and tells the user which file is missing.
    QFile::remove(QDir(program).filePath("KHProcedure.sql"));
    EXPECT_FALSE(UpdateDatenbank(reorg, [](const QString&, LogColour) {}));
    EXPECT_TRUE(prompts.texts.contains("KHProcedure.sql nicht gefunden"));
}

TEST_P(TableMaintenance, FieldUpdateComparesEachPropertyAsTheFileStatesIt)
{
    useStructure("[TABELLEN]\nW=\n[W.FELDER]\nW_NR=INTEGER\nW_DBL=DOUBLE\nW_NUM=NUMERIC,10,2\nW_TXT=CHAR,10\n");
    createAll();
    db().exec("INSERT INTO W (W_NR, W_DBL, W_NUM, W_TXT) VALUES (1, 1.5, 12.25, 'abc')");
    struct Case
    {
        const char* line;
        const char* message; // empty: nothing to change
    };
    // The order matters, since a case works on what the earlier ones left. The last line matches
    // only because the case before it has already set the default "leer".
    const Case cases[] = {
        {"W_DBL=DOUBLE,20,5", ""},                 // a DOUBLE is never compared by length or decimals
        {"W_NUM=NUMERIC,10,2", ""},
        {"W_NUM=NUMERIC,12", "-W-W_NUM Geändert: Feldlänge"},
        {"W_TXT=CHAR,10,0,leer", "-W-W_TXT Geändert: Default-Wert"},
        {"w_txt = char , 10 , 0 , leer", ""},      // blanks around items and the case of the type do not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Emptied for each case, so that an entry from an earlier one is not counted again.
        reorg.StrH_Update.clear();
        reorg.CheckName(c.line, "W");
        EXPECT_EQ(reorg.StrH_Update, *c.message ? QStringList{c.message} : QStringList());
    }
    db::Catalogue cat = db().catalogue();
    // Altered for the default only, the column keeps the length and decimals of the file.
    EXPECT_EQ(cat.column("W", "W_TXT")->length, 10);
    EXPECT_EQ(cat.column("W", "W_NUM")->length, 12);
    // NUMERIC,12 states no decimals, so the comparison reported the length alone. The alter
    // statement writes a missing item as 0, which turns NUMERIC(10,2) into NUMERIC(12,0).
    EXPECT_EQ(cat.column("W", "W_NUM")->decimals, 0);
    EXPECT_EQ(db().selectValue("SELECT W_TXT FROM W").toString(), "abc");
    EXPECT_EQ(errorLog(), QString());

    // A length that is no number ends the field update with the conversion error.
    EXPECT_ANY_THROW(reorg.CheckName("W_TXT=CHAR,zehn", "W"));
}

TEST_P(TableMaintenance, DropStepKeepsReservedObjectsOfEveryKind)
{
    useStructure("[TABELLEN]\nT=\n[T.FELDER]\nT_NR=INTEGER\n");
    createAll();
    // These two exist on both engines. The names are in upper case because the names found later
    // are converted the same way.
    QStringList kept{"_EIGEN_V", "_EIGEN_TR"};
    // SQLite has no stored functions or procedures, so those kinds can be set up on PostgreSQL
    // only.
    if (isPostgres()) {
        // Both triggers call _eigen_trf, which is kept. That way alt_trf has no trigger depending
        // on it, and PostgreSQL does not refuse to drop it.
        db().execScript("CREATE FUNCTION _eigen_f() RETURNS integer LANGUAGE sql AS 'SELECT 1';"
                        "CREATE FUNCTION alt_f() RETURNS integer LANGUAGE sql AS 'SELECT 2';"
                        "CREATE FUNCTION alt_trf() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';"
                        "CREATE FUNCTION _eigen_trf() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';"
                        "CREATE PROCEDURE _eigen_p() LANGUAGE sql AS 'SELECT 1';"
                        "CREATE PROCEDURE alt_p() LANGUAGE sql AS 'SELECT 1';"
                        "CREATE TRIGGER _eigen_tr BEFORE INSERT ON t FOR EACH ROW EXECUTE FUNCTION _eigen_trf();"
                        "CREATE TRIGGER alt_tr BEFORE INSERT ON t FOR EACH ROW EXECUTE FUNCTION _eigen_trf();");
        kept << "_EIGEN_F" << "_EIGEN_TRF" << "_EIGEN_P" << "_KH_ROUND_RATIO" << "_KH_ROUND_RATIO_EXACT" << "_KH_MONEY_TERM"
             << "_KH_MONEY_TOTAL" << "_KH_MONEY_AVG";   // the last five are the layer's
    } else {
        db().exec("CREATE TRIGGER _EIGEN_TR AFTER INSERT ON T BEGIN SELECT 1; END");
        db().exec("CREATE TRIGGER ALT_TR AFTER INSERT ON T BEGIN SELECT 2; END");
    }
    db().exec("CREATE VIEW _EIGEN_V AS SELECT T_NR FROM T");
    db().exec("CREATE VIEW ALT_V AS SELECT T_NR FROM T");

    // DropFormDatabase collects its DROP statements in this list, so leftovers would be run along
    // with them.
    reorg.StrH_Proc2.clear();
    // Runs through the four kinds with the keep option set. Nothing is dropped until the collected
    // text is executed below.
    for (int kind = 1; kind <= 4; ++kind)
        reorg.DropFormDatabase(kind, true);
    reorg.Query_exec(reorg.StrH_Proc2.join('\n'));

    // pg_proc covers functions and procedures alike. Internal triggers are left out because
    // PostgreSQL makes them itself, for example for foreign keys.
    const QString objects = isPostgres()
        ? QStringLiteral("SELECT proname FROM pg_proc WHERE pronamespace = current_schema()::regnamespace "
                         "UNION ALL SELECT tgname FROM pg_trigger WHERE NOT tgisinternal "
                         "UNION ALL SELECT viewname FROM pg_views WHERE schemaname = current_schema()")
        : QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('trigger', 'view')");
    QStringList left;
    db::Rows rows = db().select(objects);
    while (rows.next())
        left << rows.value(0).toString().toUpper();
    // Neither query fixes an order, so both lists are sorted before they are compared.
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept);

    // Without the keep option everything of the kind goes.
    reorg.StrH_Proc2.clear();
    // Kind 4 is the views. This time _EIGEN_V has to go as well, so the view list ends up empty.
    reorg.DropFormDatabase(4, false);
    reorg.Query_exec(reorg.StrH_Proc2.join('\n'));
    EXPECT_TRUE(db().catalogue().views().isEmpty());
}

TEST_P(TableMaintenance, DatabaseUpdateRunsAgainOnTheSameScript)
{
    // Every object the script makes is dropped before it is made again, so a
    // second update over the same script goes through without a failed block.
    registerDatabaseUpdateProcedure();
    useStructure("[DATENBANK]\nMAV=1\nMIV=4\n[TABELLEN]\nT=\n[T.FELDER]\nT_NR=INTEGER\nT_DOPPELT=INTEGER\n");
    createAll();
    // The trigger function comes before the trigger that names it, as PostgreSQL requires. The
    // SQLite trigger has semicolons inside its body and must still pass as a single statement.
    if (isPostgres())
        useScript("CREATE Function verdoppeln(x integer) RETURNS integer LANGUAGE sql AS 'SELECT 2 * x'\n/*--*/\n"
                  "CREATE Function t_doppelt() RETURNS trigger LANGUAGE plpgsql AS\n"
                  "'BEGIN NEW.t_doppelt := verdoppeln(NEW.t_nr); RETURN NEW; END'\n/*--*/\n"
                  "CREATE TRIGGER tr_t BEFORE INSERT ON t FOR EACH ROW EXECUTE FUNCTION t_doppelt()\n/*--*/\n"
                  "CREATE PROCEDURE\nleer()\nLANGUAGE sql AS 'SELECT 1'\n/*--*/\n"
                  "CREATE VIEW \nV_T\nAS\nSELECT T_NR FROM T\n/*--*/\n");
    else
        useScript("CREATE TRIGGER TR_T AFTER INSERT ON T BEGIN UPDATE T SET T_DOPPELT = 2 * NEW.T_NR WHERE rowid = NEW.rowid; END\n"
                  "/*--*/\nCREATE VIEW \nV_T\nAS\nSELECT T_NR FROM T\n/*--*/\n");
    // The first run makes the objects and the second meets them all again. A block whose object
    // had not been dropped would fail there and show up in red.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        QStringList red;
        EXPECT_TRUE(UpdateDatenbank(reorg, [&](const QString& text, LogColour colour) {
            if (colour == LogColour::Red)
                red << text;
        }));
        EXPECT_EQ(red, QStringList());
    }
    EXPECT_EQ(errorLog(), QString());
    EXPECT_EQ(reorg.GetVersionMinor(), 4);
    // The trigger doubles the number, so 21 gives 42. This shows that the objects still work after
    // being dropped and made again, not merely that no error was reported.
    db().exec("INSERT INTO T (T_NR) VALUES (21)");
    EXPECT_EQ(db().selectValue("SELECT T_DOPPELT FROM T").toInt(), 42);
}

TEST_P(TableMaintenance, FailedStatementsGoToTheLogOfTheTenantOpenAtTheTime)
{
    // The module is made at program start, before any tenant is open; it
    // has no directory of its own then and writes where the open tenant logs.
    TDM_DB dm(program);
    // Making the data module also sets the global pointer, through which the open tenant's log
    // directory is found.
    ASSERT_EQ(DM_DB, &dm);
    // With no directory of its own, the object has to fall back on that of the data module.
    reorg.LogVerzeichnis.clear();
    dm.LogVerzeichnis = QDir(tempDir()).filePath("MANDANT1/LOG/");
    // The statement breaks off after the bracket, so it fails on either engine and has to be
    // logged.
    EXPECT_FALSE(reorg.Create_Sql("CREATE TABLE KAPUTT ("));
    // Only the data module changes here, while the reorg object stays the same. The directory must
    // therefore be looked up at each failure and not remembered from the first one.
    dm.LogVerzeichnis = QDir(tempDir()).filePath("MANDANT2/LOG/");
    EXPECT_FALSE(reorg.Create_Sql("CREATE TABLE AUCHKAPUTT ("));
    const auto logOf = [&](const char* tenant) {
        QFile f(QDir(tempDir()).filePath(QString(tenant) + "/LOG/REORG_ERROR.LOG"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    EXPECT_TRUE(logOf("MANDANT1").contains("CREATE TABLE KAPUTT ("));
    // The second failure must not end up with the first tenant.
    EXPECT_FALSE(logOf("MANDANT1").contains("AUCHKAPUTT"));
    EXPECT_TRUE(logOf("MANDANT2").contains("CREATE TABLE AUCHKAPUTT ("));

    // No tenant open: no stray log in the directory the program runs in.
    dm.LogVerzeichnis.clear();
    // The working directory belongs to the whole process. It is remembered here and put back
    // before the final check, so that later tests do not run in the wrong place.
    const QString previous = QDir::currentPath();
    const QString workDir = QDir(tempDir()).filePath("ARBEIT");
    QDir().mkpath(workDir);
    ASSERT_TRUE(QDir::setCurrent(workDir));
    EXPECT_FALSE(reorg.Create_Sql("CREATE TABLE NIRGENDS ("));
    QDir::setCurrent(previous);
    // With an empty directory the bare file name would be resolved against the working directory,
    // and this is where the log would appear.
    EXPECT_FALSE(QFile::exists(QDir(workDir).filePath("REORG_ERROR.LOG")));
}

// Tests written with TEST_P do not run until they are instantiated with parameters, which here
// select the engine.
KH_INSTANTIATE_DB_TEST(TableMaintenance);
