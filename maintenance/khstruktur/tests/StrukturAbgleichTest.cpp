// The structure run on both engines: tables written from a structure text,
// then the run with a later structure text that lists more columns.

#include "maintenance/khstruktur/rules/StrukturAbgleich.h"

#include "core/db/Catalogue.h"
#include "core/db/Table.h"
#include "core/db/TypeMap.h"
#include "core/dbmaint/TableDdl.h"
#include "core/testsupport/DbTest.h"

#include <QDir>
#include <QFile>

using namespace kh;
using namespace kh::khstruktur;

namespace {

// Stands in for the type writer of the rules, which is local to its source file. Sizes are not
// trimmed here, so the field lines of these tests carry no blanks around them.
ColumnTypeWriter writer(db::Engine engine)
{
    return [engine](const ColumnSpec& c) {
        return db::TypeMap::columnType(engine, c.type, c.size.toInt(), c.decimals.toInt());
    };
}

// Creates a table the way the table creation does, from the fields of a section text.
void createFromStructure(db::Connection& conn, const QString& table, const QString& fieldLines)
{
    // Both %1 take the table name: ARTIKEL gives "[TABELLEN]", "ARTIKEL=" and "[ARTIKEL.FELDER]",
    // followed by the field lines. The two-argument arg replaces in one pass, so a percent sign in
    // the field lines would not be taken for a place marker.
    const StructureFile file = StructureFile::fromText(
        QStringLiteral("[TABELLEN]\n%1=\n[%1.FELDER]\n%2\n").arg(table, fieldLines));
    conn.exec(createTableStatement(file.table(table), table, writer(conn.engine())));
}

// What the catalogue reports of a column apart from its name. The defaulted comparison covers all
// four members, so two columns are equal only if type, length, decimals and default agree.
struct ColumnShape
{
    QString typeName;
    int length;
    int decimals;
    QString defaultValue;
    bool operator==(const ColumnShape&) const = default;
};

// Keys are upper case because PostgreSQL folds unquoted names to lower case; lookups must use
// upper case too.
std::map<QString, ColumnShape> shapes(db::Connection& conn, const QString& table)
{
    std::map<QString, ColumnShape> out;
    for (const db::ColumnInfo& c : conn.catalogue().columns(table))
        out[c.name.toUpper()] = {c.typeName, c.length, c.decimals, c.defaultValue};
    return out;
}

// Upper case for the same reason as in shapes, but in table order, so a test can also check where
// a column was added.
QStringList fieldNames(db::Connection& conn, const QString& table)
{
    QStringList out;
    for (const QString& f : conn.catalogue().fieldNames(table))
        out << f.toUpper();
    return out;
}

// Runs the conversion on the engine of the test parameter and gathers the questions asked. Google
// Test builds a new fixture for each test, so questions starts empty, but it goes on growing over
// several runs within one test.
class StrukturRun : public test::DbEngineTest
{
protected:
    LaufErgebnis run(const QString& structureText, std::function<bool(const QString&)> frage = {})
    {
        LaufHooks hooks;
        // The callback is copied into the hook, while questions is reached through the fixture,
        // which outlives the run.
        hooks.frage = [&, frage](const QString& q) {
            questions << q;
            return frage ? frage(q) : true;
        };
        // Without a callback the hook is removed altogether, so the run takes its path without
        // questions and records none.
        if (!frage)
            hooks.frage = nullptr;
        return datenkonvertierung(db(), StructureFile::fromText(structureText), hooks);
    }
    QStringList questions;
};

// The later structure: ARTIKEL gains a currency and a text column, KUNDEN is
// unchanged, the section of ARTIKEL is written in lower case.
const char* const kLaterStructure =
    "[TABELLEN]\nARTIKEL=\nKUNDEN=\n"
    "[artikel.FELDER]\nAR_NR=INTEGER,0\nAR_NAME=CHAR,40\nAR_PREIS=CURRENCY,0\nAR_TEXT=STRING,30\n"
    "AR_NOTIZ=MEMO,240\nAR_STAND=DATETIME,0,0\n"
    "[ARTIKEL.INDEX]\n*=AR_NR\n"
    "[KUNDEN.FELDER]\nKD_NR=INTEGER,0\nKD_NAME=CHAR,40\n";

} // namespace

// Covers three outcomes in one run: ARTIKEL lacks four columns, KUNDEN matches its description and
// LAGER has none.
TEST_P(StrukturRun, AddsMissingColumnsWithTheTypesOfAFreshTableAndKeepsTheRest)
{
    createFromStructure(db(), QStringLiteral("ARTIKEL"), QStringLiteral("AR_NR=INTEGER,0\nAR_NAME=CHAR,40\nAR_ALT=CHAR,5"));
    createFromStructure(db(), QStringLiteral("KUNDEN"), QStringLiteral("KD_NR=INTEGER,0\nKD_NAME=CHAR,40"));
    createFromStructure(db(), QStringLiteral("LAGER"), QStringLiteral("LG_NR=INTEGER,0"));
    // AR_ALT is not in the later structure; its value must outlast the run along with the other
    // two.
    test::insertRow(db(), QStringLiteral("ARTIKEL"), {{"AR_NR", 7}, {"AR_NAME", "Äpfel"}, {"AR_ALT", "alt"}});
    // What a table of the later structure gets when it is created fresh.
    createFromStructure(db(), QStringLiteral("FRISCH"),
                        QStringLiteral("AR_PREIS=CURRENCY,0\nAR_TEXT=STRING,30\nAR_NOTIZ=MEMO,240\nAR_STAND=DATETIME,0,0"));
    // The shapes are read and FRISCH is dropped before the run; left in place, it would add a line
    // of its own to the log compared below.
    const auto fresh = shapes(db(), QStringLiteral("FRISCH"));
    db().exec(QStringLiteral("DROP TABLE FRISCH"));

    const LaufErgebnis r = run(QString::fromLatin1(kLaterStructure));

    EXPECT_EQ(r.fehler, QString());
    // One line for each table, in name order.
    EXPECT_EQ(r.protokoll, (QStringList{QStringLiteral("*** ARTIKEL geändert "), QStringLiteral("KUNDEN nicht geändert "),
                                        QStringLiteral("<<< LAGER Strukturbeschreibung fehlt")}));
    // ADD COLUMN appends, so the new columns follow AR_ALT, among themselves in the order of the
    // file.
    EXPECT_EQ(fieldNames(db(), QStringLiteral("ARTIKEL")),
              (QStringList{"AR_NR", "AR_NAME", "AR_ALT", "AR_PREIS", "AR_TEXT", "AR_NOTIZ", "AR_STAND"}));
    const auto added = shapes(db(), QStringLiteral("ARTIKEL"));
    for (const char* column : {"AR_PREIS", "AR_TEXT", "AR_NOTIZ", "AR_STAND"}) {
        SCOPED_TRACE(column);
        ASSERT_TRUE(added.count(QString::fromLatin1(column)));
        EXPECT_EQ(added.at(QString::fromLatin1(column)), fresh.at(QString::fromLatin1(column)));
    }
    // A memo stays a text column: a text written and read back is the text.
    EXPECT_EQ(added.at("AR_NOTIZ").typeName, QStringLiteral("MEMO"));
    // The leading zero is the point of this value: a column that SQLite treats as numeric would
    // turn it into 171234567. The price has four decimals, which a column rounding to two would
    // lose.
    db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_NOTIZ = ?, AR_PREIS = ? WHERE AR_NR = 7"),
              {QStringLiteral("0171234567"), 12.3456});
    db::Rows rows = db().select(QStringLiteral("SELECT AR_NAME, AR_ALT, AR_NOTIZ, AR_PREIS FROM ARTIKEL"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("Äpfel"));
    EXPECT_EQ(rows.value(1).toString(), QStringLiteral("alt"));
    EXPECT_EQ(rows.value(2).toString(), QStringLiteral("0171234567"));
    // The comparison is left to the database, so it tests the stored value and not its conversion
    // on reading.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM ARTIKEL WHERE AR_PREIS = 12.3456")).toInt(), 1);

    // A second run finds nothing to add.
    const LaufErgebnis again = run(QString::fromLatin1(kLaterStructure));
    // The columns added by the first run now count as present, which makes the run repeatable.
    EXPECT_TRUE(again.protokoll.contains(QStringLiteral("ARTIKEL nicht geändert ")));
}

// Held by another program, or with a column of a type the structure file
// has no name for: the table cannot be read and is skipped.
TEST_P(StrukturRun, TableThatCannotBeReadIsSkippedAndTheRunGoesOn)
{
    // The tables come up as ARTIKEL, FREMD, KUNDEN. The only readable one is last and lacks
    // KD_NAME, so its log line proves that the run went on after both failures.
    createFromStructure(db(), QStringLiteral("ARTIKEL"), QStringLiteral("AR_NR=INTEGER,0\nAR_NAME=CHAR,40"));
    createFromStructure(db(), QStringLiteral("KUNDEN"), QStringLiteral("KD_NR=INTEGER,0"));
    db().exec(isPostgres() ? QStringLiteral("CREATE TABLE FREMD (FR_NR INTEGER, FR_DATEN jsonb)")
                           : QStringLiteral("CREATE TABLE FREMD (FR_NR INTEGER, FR_DATEN JSONB)"));
    // A second connection plays the other program; the table opened on it keeps ARTIKEL from being
    // had exclusively until it is closed.
    auto other = openSecondConnection();
    db::Table held(*other, QStringLiteral("ARTIKEL"));
    held.Open();

    // FREMD gets a section with a new field, so it is passed over for its column type and not for
    // a missing description.
    const LaufErgebnis r = run(QString::fromLatin1(kLaterStructure) + QStringLiteral("[FREMD.FELDER]\nFR_NR=INTEGER,0\nFR_NEU=CHAR,4\n"));

    // A skipped table is no error of the run: it shows in the log only.
    EXPECT_EQ(r.fehler, QString());
    EXPECT_EQ(r.protokoll, (QStringList{QStringLiteral("§§§ ARTIKEL Felder konnten nicht gelesen werden"),
                                        QStringLiteral("§§§ FREMD Felder konnten nicht gelesen werden"),
                                        QStringLiteral("*** KUNDEN geändert ")}));
    EXPECT_EQ(fieldNames(db(), QStringLiteral("FREMD")), (QStringList{"FR_NR", "FR_DATEN"}));
    EXPECT_EQ(fieldNames(db(), QStringLiteral("ARTIKEL")), (QStringList{"AR_NR", "AR_NAME"}));
    EXPECT_EQ(fieldNames(db(), QStringLiteral("KUNDEN")), (QStringList{"KD_NR", "KD_NAME"}));

    // Once the other program lets go, the table is brought up to date.
    held.Close();
    // Table and connection are both given up before the next run asks for ARTIKEL again.
    other->close();
    const LaufErgebnis later = run(QString::fromLatin1(kLaterStructure));
    // ARTIKEL comes first in name order, so its line is at position 0; the others do not matter
    // here.
    EXPECT_EQ(later.protokoll.value(0), QStringLiteral("*** ARTIKEL geändert "));
}

TEST_P(StrukturRun, DeclinedTableIsLoggedAndLeftAsItWas)
{
    createFromStructure(db(), QStringLiteral("ARTIKEL"), QStringLiteral("AR_NR=INTEGER,0"));
    createFromStructure(db(), QStringLiteral("KUNDEN"), QStringLiteral("KD_NR=INTEGER,0"));

    // Says yes only to the question that names KUNDEN, so one run shows both answers.
    const LaufErgebnis r = run(QString::fromLatin1(kLaterStructure),
                               [](const QString& q) { return q.contains(QLatin1String("KUNDEN")); });

    // A refusal does not end the run: the question for KUNDEN still follows.
    EXPECT_EQ(questions, (QStringList{QStringLiteral("Struktur von  ARTIKEL anpassen  ?"),
                                      QStringLiteral("Struktur von  KUNDEN anpassen  ?")}));
    // The mark in front tells the outcome: ### for a declined table, *** for a changed one.
    EXPECT_EQ(r.protokoll, (QStringList{QStringLiteral("### ARTIKEL geändert "), QStringLiteral("*** KUNDEN geändert ")}));
    EXPECT_EQ(fieldNames(db(), QStringLiteral("ARTIKEL")), (QStringList{"AR_NR"}));
    EXPECT_EQ(fieldNames(db(), QStringLiteral("KUNDEN")), (QStringList{"KD_NR", "KD_NAME"}));
}

// The second column of B_ZWEITE is one the engine refuses to add: SQLite
// adds no key column, PostgreSQL no integer with a text default.
TEST_P(StrukturRun, FailingStatementLeavesItsTableUnchangedAndEndsTheRun)
{
    // The first letters fix the order of the run: one table before the failing one and one after
    // it.
    createFromStructure(db(), QStringLiteral("A_ERSTE"), QStringLiteral("A_NR=INTEGER,0"));
    createFromStructure(db(), QStringLiteral("B_ZWEITE"), QStringLiteral("B_NR=INTEGER,0"));
    createFromStructure(db(), QStringLiteral("C_DRITTE"), QStringLiteral("C_NR=INTEGER,0"));
    test::insertRow(db(), QStringLiteral("B_ZWEITE"), {{"B_NR", 1}});
    const QString refused = isPostgres() ? QStringLiteral("INTEGER,0,0,abc") : QStringLiteral("AUTOINC,0");
    // B_GUT stands before the refused column, so its statement has already succeeded when the next
    // one fails. Only a rollback can make it vanish again.
    const QString structure = QStringLiteral("[A_ERSTE.FELDER]\nA_NR=INTEGER,0\nA_NEU=CHAR,10\n"
                                             "[B_ZWEITE.FELDER]\nB_NR=INTEGER,0\nB_GUT=CHAR,10\nB_BOESE=%1\n"
                                             "[C_DRITTE.FELDER]\nC_NR=INTEGER,0\nC_NEU=CHAR,10\n")
                                  .arg(refused);

    const LaufErgebnis r = run(structure);

    // The text comes from the engine and differs between the two, so only its presence is checked.
    EXPECT_NE(r.fehler, QString());
    // A_ERSTE was committed in its own transaction and keeps its column. B_ZWEITE gets no log
    // line, and C_DRITTE is never reached.
    EXPECT_EQ(r.protokoll, (QStringList{QStringLiteral("*** A_ERSTE geändert ")}));
    EXPECT_EQ(fieldNames(db(), QStringLiteral("A_ERSTE")), (QStringList{"A_NR", "A_NEU"}));
    EXPECT_EQ(fieldNames(db(), QStringLiteral("B_ZWEITE")), (QStringList{"B_NR"}));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM B_ZWEITE")).toInt(), 1);
    EXPECT_EQ(fieldNames(db(), QStringLiteral("C_DRITTE")), (QStringList{"C_NR"}));
    // The connection is usable afterwards (no transaction left open).
    EXPECT_FALSE(db().inTransaction());
}

// Lines the file should not hold never reach the database: the run ends
// before the table's first statement.
TEST_P(StrukturRun, UnusableFieldLineEndsTheRunBeforeAnyStatement)
{
    // Each line fails a different check: the name, the type or the size.
    const struct
    {
        const char* line;
    } cases[] = {
        {"A_X;DROP=CHAR,10"},       // not a name
        {"A_X=CHAR(10) NOT NULL,1"}, // not a type
        {"A_X=CHAR,-4"},            // no length
    };
    createFromStructure(db(), QStringLiteral("A_ERSTE"), QStringLiteral("A_NR=INTEGER,0"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A_GUT is valid and precedes the bad line. It must still not be added, since the
        // statements of a table run only after all its fields have passed.
        const LaufErgebnis r =
            run(QStringLiteral("[A_ERSTE.FELDER]\nA_NR=INTEGER,0\nA_GUT=CHAR,4\n%1\n").arg(QString::fromLatin1(c.line)));
        // The fixed text comes first and the reason follows on a new line, so only the start is
        // compared.
        EXPECT_TRUE(r.fehler.startsWith(QString::fromLatin1(kScriptFehler))) << r.fehler.toStdString();
        EXPECT_EQ(fieldNames(db(), QStringLiteral("A_ERSTE")), (QStringList{"A_NR"}));
    }
}

TEST_P(StrukturRun, DirectoryTextNamesTheDatabase)
{
    if (isPostgres()) {
        // On PostgreSQL the database member holds the connection string, which is the text a user
        // would enter.
        const db::ConnectionParams p = datenQuelle(dbParams().database);
        EXPECT_EQ(p.engine, db::Engine::PostgreSQL);
        db::Connection conn;
        conn.open(p);
        EXPECT_TRUE(conn.isOpen());
        return;
    }
    const db::ConnectionParams p = datenQuelle(MitBackslash(tempDir()));
    EXPECT_EQ(p.engine, db::Engine::SQLite);
    // Canonical paths are compared because the same file may be spelled differently, for instance
    // through a symbolic link.
    EXPECT_EQ(QFileInfo(p.database).canonicalFilePath(), QFileInfo(dbParams().database).canonicalFilePath());
    // A directory without a database is no database, and a missing
    // directory no connection string.
    QDir(tempDir()).mkdir(QStringLiteral("leer"));
    // The two texts fail in different branches: "leer" is a directory without the database file,
    // "fehlt" is no directory and goes to the connection string parser.
    EXPECT_THROW(datenQuelle(tempDir() + QStringLiteral("/leer")), std::runtime_error);
    EXPECT_THROW(datenQuelle(tempDir() + QStringLiteral("/fehlt/")), std::runtime_error);
    // The failed lookup must not leave a new, empty database behind.
    EXPECT_FALSE(QFile::exists(tempDir() + QStringLiteral("/leer/KISTENHOF.ADD")));
}

// Tests written with TEST_P need an instantiation that supplies their parameter, here the engine.
KH_INSTANTIATE_DB_TEST(StrukturRun);

// Needs no database, as DDLTyp works on the line and the engine alone. Type names in lower or
// mixed case count too, "F=NUMERIC,10,2" keeps 10 and 2 as precision and scale, and a line without
// "=" gives an empty text on both engines.
TEST(StrukturTypen, ColumnTypeOfAnAddedColumn)
{
    const struct
    {
        const char* line;
        const char* sqlite;
        const char* postgres;
    } cases[] = {
        {"F=CURRENCY,0", "MONEY", "kh_money"},
        {"F=memo,240", "MEMO_TEXT", "text"},     // a memo, not bytes
        {"F=DateTime,0", "TIMESTAMP_TEXT", "timestamp"},
        {"F=CHAR,30", "CHAR(30)", "varchar(30)"},
        {"F=NUMERIC,10,2", "NUMERIC(10,2)", "NUMERIC(10,2)"},
        {"ohne Gleichheitszeichen", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(DDLTyp(QString::fromLatin1(c.line), db::Engine::SQLite), QString::fromLatin1(c.sqlite));
        EXPECT_EQ(DDLTyp(QString::fromLatin1(c.line), db::Engine::PostgreSQL), QString::fromLatin1(c.postgres));
    }
}
