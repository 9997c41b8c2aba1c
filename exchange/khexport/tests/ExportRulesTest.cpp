// KHEXPORT without windows: the statement builder, the grids, the criteria
// types, the definition file, and the export step on both engines (text
// files byte-compared with hand-written fixtures, the dBASE table read back
// by python3-dbfread, the workbook and the document opened as zip files).
#include "exchange/khexport/rules/ExportAuswahl.h"
#include "exchange/khexport/rules/ExportDefinition.h"
#include "exchange/khexport/rules/ExportSchritt.h"

#include "core/base/Currency.h"
#include "core/db/Catalogue.h"
#include "core/db/Query.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khexport;

namespace {

// A missing fixture gives a text of its own instead of an empty array. Otherwise it would equal
// the empty result readFile gives for an export that was never written, and the comparison would
// pass.
QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(KH_SOURCE_DIR "/exchange/khexport/tests/fixtures/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing fixture");
}

// An unreadable file counts as empty; the comparisons with expected content then fail.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

db::ColumnInfo col(const char* name, db::FieldType type)
{
    db::ColumnInfo c;
    c.name = QString::fromLatin1(name);
    c.fieldType = type;
    return c;
}

// The field list given to anweisungErstellen in place of a database. The statement tests below
// accept only the names A, B and D, with their types.
const std::vector<db::ColumnInfo> Spalten{col("A", db::FieldType::String), col("B", db::FieldType::Integer),
                                          col("D", db::FieldType::Date)};

// Runs selections through anweisungErstellen without a database and compares the statement line by
// line, including the trailing blanks of "SELECT " and "FROM T ". Parameters are compared
// separately, because the user's values must travel as parameters and not inside the text.
TEST(ExportAnweisung, BuilderTable)
{
    struct Case
    {
        const char* what;
        QStringList felder;
        GridCells selekt, sort;
        QStringList zeilen;
        QStringList parameter;
    };
    // Row 0 of each grid is the header; criteria and sort fields start at row 1.
    const QStringList sh{"Feldname", "Von", "Bis"};
    const QStringList oh{"Feldname", "Sortierfolge"};
    // In the third case row A has a Bis but no Von and yields no criterion, so WHERE belongs to
    // row B. In the fifth, "a" and "b" are matched to A and B regardless of case, while Z and the
    // names carrying SQL disappear together with their values.
    const std::vector<Case> cases{
        {"nothing chosen", {}, leererSelektGrid(), leererSortGrid(), {"SELECT ", "*", "FROM T "}, {}},
        {"fields in list order with a comma line between", {"B", "A"}, leererSelektGrid(), leererSortGrid(),
         {"SELECT ", "B", ",", "A", "FROM T "}, {}},
        {"only row 2 has Von: WHERE before row 2", {}, {sh, {"A", "", "x"}, {"B", "1", "5"}}, leererSortGrid(),
         {"SELECT ", "*", "FROM T ", "WHERE", "B BETWEEN :VONB AND :BISB"}, {"VONB=1", "BISB=5"}},
        {"a second criterion adds AND; an empty Bis leaves the range open", {},
         {sh, {"A", "m", "n"}, {"D", "01.03.2024", ""}}, leererSortGrid(),
         {"SELECT ", "*", "FROM T ", "WHERE", "A BETWEEN :VONA AND :BISA", "AND", "D >= :VOND"},
         {"VONA=m", "BISA=n", "VOND=01.03.2024"}},
        {"names that are no field of the table never reach the text", {"A", "X; DROP TABLE T"},
         {sh, {"A) OR (1=1", "1", "2"}, {"a", "k", ""}}, {oh, {"Z", "absteigend"}, {"b", "absteigend"}},
         {"SELECT ", "A", "FROM T ", "WHERE", "A >= :VONA", "ORDER BY", "B DESC"}, {"VONA=k"}},
        {"only the exact word sorts descending", {}, leererSelektGrid(),
         {oh, {"A", "Absteigend"}, {"B", "absteigend"}, {"D", ""}},
         {"SELECT ", "*", "FROM T ", "ORDER BY", "A ASC", ",", "B DESC", ",", "D ASC"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportAuswahl a;
        a.tabelle = "T";
        a.felder = c.felder;
        a.selekt = c.selekt;
        a.sort = c.sort;
        const Anweisung s = anweisungErstellen(a, Spalten);
        EXPECT_EQ(s.zeilen, c.zeilen);
        QStringList p;
        // Name and text are joined to one string such as "VONB=1", so one list comparison covers
        // order, names and values.
        for (const Kriterium& k : s.kriterien)
            p << k.name + "=" + k.text;
        EXPECT_EQ(p, c.parameter);
    }
    // The table name stands in the statement itself and cannot be a parameter, so a bad one must
    // throw instead of being dropped like an unknown field. "usertable" is refused in lower case
    // too.
    ExportAuswahl bad;
    bad.tabelle = "T; DELETE FROM T";
    EXPECT_THROW(anweisungErstellen(bad, Spalten), std::exception);
    bad.tabelle = "usertable";
    EXPECT_THROW(anweisungErstellen(bad, Spalten), std::invalid_argument);
}

// kriteriumWert turns the typed text into a value of the field's type, or refuses it. An expected
// value that is an invalid QVariant marks a text that has to be refused.
TEST(ExportAnweisung, CriteriaAreTypedByTheirField)
{
    struct Case
    {
        db::FieldType type;
        const char* text;
        // Makes a difference in the DateTime cases only: the same day gives 23:59:59.999 as upper
        // bound and 00:00 as lower bound.
        bool bis;
        QVariant expected;   // invalid: refused
    };
    // Dates are day, month, year with points and must exist, so 31.02.2024 is refused. Numbers use
    // the decimal comma, with the point for thousands: "1.234,5" is 1234.5. Currency keeps four
    // decimals in its raw number, so 12,5 is 125000. The quote text in the last case comes back
    // unchanged, as a plain value.
    const std::vector<Case> cases{
        {db::FieldType::Date, "01.03.2024", false, QDate(2024, 3, 1)},
        {db::FieldType::Date, "2024-03-01", false, {}},
        {db::FieldType::Date, "31.02.2024", false, {}},
        {db::FieldType::Integer, " 42 ", false, qint64(42)},
        {db::FieldType::Integer, "12a", false, {}},
        {db::FieldType::Float, "12,5", false, 12.5},
        {db::FieldType::Float, "1.234,5", false, 1234.5},
        {db::FieldType::Currency, "12,5", false, QVariant::fromValue(Currency::fromRaw(125000))},
        {db::FieldType::Currency, "zwölf", false, {}},
        {db::FieldType::Boolean, "t", false, true},
        {db::FieldType::Boolean, "Falsch", false, false},
        {db::FieldType::Boolean, "vielleicht", false, {}},
        // A day as the upper bound of a time stamp takes in the whole day.
        {db::FieldType::DateTime, "05.03.2024", true, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999))},
        {db::FieldType::DateTime, "05.03.2024", false, QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {db::FieldType::String, "' OR 1=1 --", false, QString("' OR 1=1 --")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Kriterium k{"VONF", c.text, c.type, c.bis};
        if (!c.expected.isValid()) {
            // Written out instead of EXPECT_THROW because the message is checked as well: it has
            // to repeat the text that was refused.
            try {
                kriteriumWert(k);
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.text)) << e.what();
            }
            continue;
        }
        const QVariant v = kriteriumWert(k);
        // The Currency is taken out of the variant first, so that its own comparison decides and
        // not that of QVariant.
        if (c.type == db::FieldType::Currency)
            EXPECT_EQ(v.value<Currency>(), c.expected.value<Currency>());
        else
            EXPECT_EQ(v, c.expected);
    }
}

// Follows one grid through inserting and removing rows; each step builds on the state the step
// before left behind, so their order matters.
TEST(ExportGrids, DroppedFieldsRemovedRowsAndSortInput)
{
    GridCells g = leererSelektGrid();
    // The empty grid is not without rows: it has the header and one blank data row. A goes into
    // that blank row, B is appended, which makes three rows in all.
    EXPECT_TRUE(ohneZeilen(g));
    feldEinfuegen(g, "A");
    feldEinfuegen(g, "B");
    feldEinfuegen(g, "A");   // already there: nothing
    EXPECT_EQ(g, (GridCells{{"Feldname", "Von", "Bis"}, {"A", "", ""}, {"B", "", ""}}));
    // Blanks the field name of the last row, so that the next insert reuses this row instead of
    // adding a fourth.
    g[2][0].clear();
    feldEinfuegen(g, "C");   // the empty last row takes it
    EXPECT_EQ(g.size(), 3);
    EXPECT_EQ(g[2][0], "C");
    // Index 1 is the first data row, since 0 is the header. A goes and C moves up.
    zeileEntfernen(g, 1);
    EXPECT_EQ(g, (GridCells{{"Feldname", "Von", "Bis"}, {"C", "", ""}}));
    g[1][1] = "5";
    // A grid keeps at least one data row, so removing the last one clears its cells, here the "5",
    // and ends at the same state as a new grid.
    zeileEntfernen(g, 1);   // the only data row is emptied
    EXPECT_EQ(g, leererSelektGrid());

    // A single a or d in either case is completed to the full word; everything else stays as
    // typed. "Absteigend" is therefore not corrected, and the statement builder sorts it
    // ascending.
    for (auto [in, out] : std::vector<std::pair<QString, QString>>{
             {"a", "aufsteigend"}, {"A", "aufsteigend"}, {"D", "absteigend"}, {"d", "absteigend"},
             {"ab", "ab"}, {"", ""}, {"Absteigend", "Absteigend"}})
        EXPECT_EQ(sortEingabe(in), out) << in.toStdString();
}

// Checks the texts by themselves first, then a whole definition through the file and back. The
// cells are chosen to need both layers: blanks, commas and quotes for the comma text, & and < for
// the XML.
TEST(ExportDefinitionFile, GridTextAndRoundTrip)
{
    // Column by column, header cells included; blanks, commas and quotes quoted.
    const GridCells selekt{{"Feldname", "Von", "Bis"}, {"KD_NAME", "A & B", "<Z>"}, {"KD_NR", "", "1,5"}};
    // 3 columns and 3 rows, then the column of field names, the Von column and the Bis column. The
    // empty Von of KD_NR is the gap between the two commas.
    EXPECT_EQ(gridText(selekt), QString("3,3,Feldname,KD_NAME,KD_NR,Von,\"A & B\",,Bis,<Z>,\"1,5\""));
    EXPECT_EQ(commaText({"a\"b", "", "c d"}), QString("\"a\"\"b\",,\"c d\""));
    // Reads the text of the line before with one more item, so the empty item in the middle must
    // survive and not shift the rest.
    EXPECT_EQ(commaItems("\"a\"\"b\",,\"c d\",x"), (QStringList{"a\"b", "", "c d", "x"}));
    EXPECT_EQ(gridAusText(gridText(selekt)), selekt);
    // The first text has a column count that is no number. The second has two valid counts whose
    // product, 10 to the power of 10, lies far above the limit and would not fit into an int.
    EXPECT_THROW(gridAusText("x,2,a"), std::invalid_argument);
    EXPECT_THROW(gridAusText("100000,100000"), std::invalid_argument);

    QTemporaryDir dir;
    // All six values differ from the defaults of the struct, so a value lost on the way cannot be
    // hidden by a default.
    ExportDefinition d;
    d.tabelle = "KUNDEN";
    d.felder = {"KD_NR", "KD_NAME"};
    d.selekt = selekt;
    d.sort = {{"Feldname", "Sortierfolge"}, {"KD_NAME", "absteigend"}};
    d.typ = 4;
    d.trenn = 2;
    const QString file = dir.filePath("def.xml");
    definitionSchreiben(file, d);
    const QByteArray xml = readFile(file);
    EXPECT_TRUE(xml.contains("<Configuration>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<Frm_Export>"));
    EXPECT_TRUE(xml.contains("<TABELLE>KUNDEN</TABELLE>"));
    EXPECT_TRUE(xml.contains("<FELDER>KD_NR,KD_NAME</FELDER>"));
    // Both layers at once: the quotes put around the cell by commaText are themselves escaped as
    // XML text.
    EXPECT_TRUE(xml.contains("&quot;A &amp; B&quot;,,Bis,&lt;Z&gt;")) << xml.constData();
    EXPECT_TRUE(xml.contains("<TYP>4</TYP>"));
    EXPECT_TRUE(xml.contains("<TRENN>2</TRENN>"));
    const ExportDefinition back = definitionLesen(file);
    EXPECT_EQ(back.tabelle, d.tabelle);
    EXPECT_EQ(back.felder, d.felder);
    EXPECT_EQ(back.selekt, d.selekt);
    EXPECT_EQ(back.sort, d.sort);
    EXPECT_EQ(back.typ, 4);
    EXPECT_EQ(back.trenn, 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"def.xml"}) << "no temporary file left";

    QFile other(dir.filePath("anders.xml"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Well-formed XML with another root, so the refusal comes from the test of the root name and
    // not from the parser. The file missing below fails earlier, at opening.
    other.write("<html><body/></html>");
    other.close();
    EXPECT_THROW(definitionLesen(other.fileName()), std::runtime_error);
    EXPECT_THROW(definitionLesen(dir.filePath("fehlt.xml")), std::runtime_error);
}

TEST(ExportSchritte, ExtensionsSeparatorsAndTargetPath)
{
    struct Case { ExportTyp typ; int sub; const char* ext; };
    for (const Case& c : {Case{ExportTyp::DBase, 0, ".DBF"}, Case{ExportTyp::DBase, 1, ".DBF"},
                          Case{ExportTyp::Text, 0, ".TXT"}, Case{ExportTyp::Text, 1, ".CSV"},
                          Case{ExportTyp::Excel, 0, ".XLSX"}, Case{ExportTyp::Word, 0, ".DOCX"},
                          Case{ExportTyp::Html, 0, ".HTM"}, Case{ExportTyp::Xml, 0, ".XML"}}) {
        ExportOptionen o;
        o.typ = c.typ;
        // The same sub type is set for all formats at once; only Text reacts to it, with .CSV for
        // 1.
        o.dbaseTyp = o.textTyp = o.excelTyp = o.wordTyp = c.sub;
        EXPECT_EQ(dateiEndung(o), QString(c.ext));
    }
    // The empty QString in front makes each + join text. Choice 1 and -1 both give the pipe, which
    // is why it appears twice.
    EXPECT_EQ(QString() + trennzeichen(0) + trennzeichen(1) + trennzeichen(2) + trennzeichen(3) + trennzeichen(4)
                  + trennzeichen(-1),
              QString(",|; \t|"));
    // The blanks around name and extension go, and the slash is added only if the directory lacks
    // it, as the next line shows.
    EXPECT_EQ(zielPfad("/x/export", " EX_KUNDEN ", ".CSV "), QString("/x/export/EX_KUNDEN.CSV"));
    EXPECT_EQ(zielPfad("/x/export/", "a", ".DBF"), QString("/x/export/a.DBF"));
}

// On both engines: NOTIZEN holds the types a table export meets.
class ExportDb : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // The base class may skip the test or fail while it sets up the database. Then db() must
        // not be used, so the tables are not created.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {"NOTIZEN", "KHBASIS", "USERTABLE"});
        // Each value serves a later test: the umlaut checks the code page, the semicolon and
        // quotes the quoting of text files, and the 300 characters exceed the 254 of a dBASE text
        // column.
        test::insertRow(db(), "NOTIZEN",
                        {{"NO_TYP", "N"}, {"NO_REFERENZ", 10001}, {"NO_REFERENZ1", QString::fromUtf8("Müller")},
                         {"NO_BETREFF", "Kisten; \"rot\""}, {"NO_TEXT", QString(300, 'x')}, {"NO_GELESEN", true},
                         {"NO_TERMINDAT", QDate(2024, 3, 15)},
                         {"NO_SENDDAT", QDateTime(QDate(2024, 3, 1), QTime(8, 30))}});
        test::insertRow(db(), "NOTIZEN",
                        {{"NO_TYP", "N"}, {"NO_REFERENZ", 10002}, {"NO_REFERENZ1", "Maier"}, {"NO_BETREFF", "a,b"},
                         {"NO_TEXT", "kurz"}, {"NO_GELESEN", false}});
        // Leaves most columns unset and has another NO_TYP, so the selection of notizen() skips
        // it, while the dBASE test gets its null values from it.
        test::insertRow(db(), "NOTIZEN", {{"NO_TYP", "T"}, {"NO_REFERENZ", 5}});
        // Two rows with KH_A6 filled: the export must blank it in this one and keep it in the
        // next.
        test::insertRow(db(), "KHBASIS", {{"KH_ART", "FI"}, {"KH_IND1", "1"}, {"KH_IND2", "MAIL"},
                                          {"KH_A5", "smtpuser"}, {"KH_A6", "geheim"}, {"KH_C1", "12.3456"}});
        test::insertRow(db(), "KHBASIS", {{"KH_ART", "IST"}, {"KH_IND1", "1"}, {"KH_A6", "4711"}});
    }

    // vonTyp is both lower and upper bound, so the BETWEEN works as an equality. With "N" it
    // selects records 10001 and 10002, in this order.
    ExportAuswahl notizen(const QString& vonTyp = "N")
    {
        ExportAuswahl a;
        a.tabelle = "NOTIZEN";
        a.felder = {"NO_REFERENZ", "NO_REFERENZ1", "NO_BETREFF", "NO_GELESEN", "NO_TERMINDAT"};
        a.selekt = {{"Feldname", "Von", "Bis"}, {"NO_TYP", vonTyp, vonTyp}};
        a.sort = {{"Feldname", "Sortierfolge"}, {"NO_REFERENZ", "aufsteigend"}};
        return a;
    }
};

TEST_P(ExportDb, TablesOfferedAndCriteriaBoundOnTheEngine)
{
    const QStringList tables = exportTabellen(db());
    EXPECT_TRUE(tables.contains("NOTIZEN", Qt::CaseInsensitive));
    EXPECT_FALSE(tables.contains("USERTABLE", Qt::CaseInsensitive));
    ExportAuswahl user;
    user.tabelle = "USERTABLE";
    EXPECT_THROW(anweisungErstellen(db(), user), std::invalid_argument);

    db::Query q(db());
    ExportAuswahl a = notizen();
    // The same day on both sides has to find the record of that day. The other record of type N
    // has no date and falls out.
    a.selekt << QStringList{"NO_TERMINDAT", "15.03.2024", "15.03.2024"};
    ergebnisOeffnen(q, anweisungErstellen(db(), a));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("NO_REFERENZ").asInteger(), 10001);

    // An open upper bound, and a descending sort.
    a = notizen();
    // Also shows that the bound is a number: compared as text, "5" would lie above "10", and the
    // third record would be found too.
    a.selekt = {{"Feldname", "Von", "Bis"}, {"NO_REFERENZ", "10", ""}};
    a.sort = {{"Feldname", "Sortierfolge"}, {"NO_REFERENZ", "absteigend"}};
    ergebnisOeffnen(q, anweisungErstellen(db(), a));
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("NO_REFERENZ").asInteger(), 10002);

    // A text that is no date: refused before anything opens; the old result is gone.
    a.selekt << QStringList{"NO_TERMINDAT", "15.3.24x", ""};
    // q is still open from the query before, so the check below proves that a refused criterion
    // also closes the old result.
    EXPECT_THROW(ergebnisOeffnen(q, anweisungErstellen(db(), a)), std::invalid_argument);
    EXPECT_FALSE(q.Active());
}

TEST_P(ExportDb, TheMailPasswordLeavesEmpty)
{
    db::Query q(db());
    ExportAuswahl a;
    a.tabelle = "KHBASIS";
    a.sort = {{"Feldname", "Sortierfolge"}, {"KH_ART", ""}};
    // Without a field list the statement selects all columns, with one it names KH_A6 itself; the
    // value has to stay hidden on both ways.
    for (const QStringList& felder : {QStringList{}, QStringList{"KH_ART", "KH_A6"}}) {
        a.felder = felder;
        ergebnisOeffnen(q, anweisungErstellen(db(), a));
        ASSERT_EQ(q.RecordCount(), 2);
        // An empty sort direction means ascending, which puts FI before IST and fixes which row is
        // checked first.
        q.First();
        EXPECT_EQ(q.FieldByName("KH_ART").asString().trimmed(), "FI");
        EXPECT_EQ(q.FieldByName("KH_A6").asString().trimmed(), "");
        q.Next();
        EXPECT_EQ(q.FieldByName("KH_A6").asString().trimmed(), "4711") << "other rows keep the column";
    }
    // Nor can a criterion or the order on the column tell anything.
    a.selekt = {{"Feldname", "Von", "Bis"}, {"KH_A6", "geheim", "geheim"}};
    // A range on the column would reveal its value through the number of rows found, so the
    // criterion is dropped. As it is the only one, no WHERE remains.
    EXPECT_FALSE(anweisungErstellen(db(), a).text().contains("WHERE"));
}

// Compares whole files byte by byte, so separators, quoting, line ends and encoding are all
// covered. Each case opens the result anew with its own selection.
TEST_P(ExportDb, TextFilesMatchTheHandWrittenFiles)
{
    db::Query q(db());
    ergebnisOeffnen(q, anweisungErstellen(db(), notizen()));
    QTemporaryDir dir;
    struct Case
    {
        const char* fixture;
        int trenn;
        bool quoted, header, descending;
    };
    // The third case chooses no separator and therefore gets the pipe, despite the name of its
    // fixture.
    for (const Case& c : {Case{"komma-header.csv", 0, false, true, false},
                          Case{"semikolon-hochkomma.txt", 2, true, false, true},
                          Case{"ohne-trenner.txt", -1, false, false, false}}) {
        SCOPED_TRACE(c.fixture);
        ExportAuswahl a = notizen();
        // Row 1, column 1 is the direction of the only sort field, NO_REFERENZ, so 10002 comes
        // before 10001 in this file.
        if (c.descending)
            a.sort[1][1] = Absteigend;
        // Replaces the criterion on NO_TYP by one on the number, which leaves a single record in
        // this file.
        if (QByteArray(c.fixture) == "ohne-trenner.txt")
            a.selekt[1] = QStringList{"NO_REFERENZ", "10001", "10001"};
        ergebnisOeffnen(q, anweisungErstellen(db(), a));
        ExportOptionen o;
        o.typ = ExportTyp::Text;
        o.trenn = c.trenn;
        o.textQuoted = c.quoted;
        o.textColumn = c.header;
        const QString file = dir.filePath(c.fixture);
        QList<int> steps;
        // The callback gets the running record number starting at 1, once per record, so the
        // number of calls must equal saetze.
        const ExportErgebnis e = exportieren(q, o, file, [&](int n) { steps << n; });
        EXPECT_EQ(readFile(file), fixture(c.fixture));
        EXPECT_EQ(e.saetze, int(steps.size()));
        EXPECT_EQ(steps.value(0), 1);
    }
}

// Has the table read by python3 with dbfread instead of the project's own code, so an error shared
// by writer and reader cannot hide. No fields and no criteria are chosen: all columns and all
// three rows are exported.
TEST_P(ExportDb, DbaseTableReadBackByAnIndependentReader)
{
    db::Query q(db());
    ExportAuswahl a;
    a.tabelle = "NOTIZEN";
    a.sort = {{"Feldname", "Sortierfolge"}, {"NO_REFERENZ", ""}};
    ergebnisOeffnen(q, anweisungErstellen(db(), a));
    QTemporaryDir dir;
    // The defaults already mean dBASE, so dateiEndung gives .DBF and exportieren takes the dBASE
    // way.
    ExportOptionen o;
    const QString file = zielPfad(dir.path(), "EX_NOTIZEN", dateiEndung(o));
    ASSERT_EQ(exportPruefen(q, "EX_NOTIZEN", file), ExportPruefung::Ok);
    const ExportErgebnis e = exportieren(q, o, file);
    EXPECT_EQ(e.saetze, 3);
    EXPECT_EQ(e.gekuerzt, 1) << "the 300 characters of NO_TEXT";
    EXPECT_EQ(abschlussText(e), QString::fromUtf8("Export beendet !\n1 Texte auf ihre Spaltenbreite gekürzt"));
    // Hidden files are listed too, so that a temporary file left behind under a hidden name would
    // be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"EX_NOTIZEN.DBF"});

    QProcess p;
    // The script prints one JSON object with byte 29 of the header (the language driver), the
    // field descriptions and the rows. Dates are turned into ISO text because JSON has no date
    // type. The strict setting makes a byte invalid in cp1252 an error.
    p.start("/usr/bin/python3",
            {"-c",
             "import sys, json, dbfread\n"
             "t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')\n"
             "print(json.dumps({'ldid': open(sys.argv[1], 'rb').read()[29],"
             " 'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],"
             " 'rows': [{k: (v.isoformat() if hasattr(v, 'isoformat') else v) for k, v in r.items()} for r in t]}))\n",
             file});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    const QJsonObject out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(out["ldid"].toInt(), 0x57) << "Windows-1252";
    QStringList fields;
    for (const QJsonValue& f : out["fields"].toArray()) {
        const QJsonArray a = f.toArray();
        fields << QString("%1 %2 %3 %4").arg(a[0].toString(), a[1].toString()).arg(a[2].toInt()).arg(a[3].toInt());
    }
    // Shows the name rule of dbfSpalten on real columns: NO_REFERENZ is cut to NO_REFEREN,
    // NO_REFERENZ1 has to give way to NO_REFER_1, and NO_TERMINDAT becomes NO_TERMIND. Time stamps
    // are text of width 19.
    EXPECT_EQ(fields, (QStringList{"NO_LFNR N 19 0", "NO_TYP C 1 0", "NO_ART C 1 0", "NO_REFEREN N 19 0",
                                   "NO_REFER_1 C 15 0", "NO_BETREFF C 50 0", "NO_TEXT C 254 0", "NO_MAIL C 254 0",
                                   "NO_GELESEN L 1 0", "NO_ERLEDIG L 1 0", "NO_SENDDAT C 19 0", "NO_TERMIND D 8 0",
                                   "NO_AENDAT C 19 0", "NO_USER C 10 0", "NO_USERID C 10 0"}));
    const QJsonArray rows = out["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    // The names follow NO_REFERENZ: sorted ascending, 5 comes first, then 10001 and 10002.
    const QJsonObject r5 = rows[0].toObject(), r1 = rows[1].toObject(), r2 = rows[2].toObject();
    EXPECT_EQ(r5["NO_REFEREN"].toInt(), 5);
    // An unset date must arrive as null and not as some default day.
    EXPECT_TRUE(r5["NO_TERMIND"].isNull());
    EXPECT_EQ(r1["NO_REFEREN"].toInt(), 10001);
    EXPECT_EQ(r1["NO_REFER_1"].toString(), QString::fromUtf8("Müller"));
    EXPECT_EQ(r1["NO_BETREFF"].toString(), "Kisten; \"rot\"");
    // Exactly the column width is left of the 300 characters; this is the one text counted in
    // gekuerzt above.
    EXPECT_EQ(r1["NO_TEXT"].toString(), QString(254, 'x'));
    EXPECT_EQ(r1["NO_GELESEN"].toBool(), true);
    EXPECT_EQ(r1["NO_TERMIND"].toString(), "2024-03-15");
    EXPECT_EQ(r1["NO_SENDDAT"].toString(), "01.03.2024 08:30:00");
    EXPECT_EQ(r2["NO_GELESEN"].toBool(), false);
    EXPECT_EQ(r2["NO_TEXT"].toString(), "kurz");

    // A second run onto the same name is refused before anything is written.
    EXPECT_EQ(exportPruefen(q, "EX_NOTIZEN", file), ExportPruefung::Vorhanden);
    EXPECT_EQ(pruefungsText(ExportPruefung::Vorhanden), "Zieltabelle schon vorhanden - Abbruch !");
    // The file exists here as well, so this also fixes the order of the checks: the blank name is
    // reported before the existing target. After Close, the closed result comes before both.
    EXPECT_EQ(exportPruefen(q, " ", file), ExportPruefung::KeinName);
    q.Close();
    EXPECT_EQ(exportPruefen(q, "EX_NOTIZEN", file), ExportPruefung::NichtOffen);
}

// TEST_P only defines the tests; without an instantiation none of the ExportDb tests would run.
KH_INSTANTIATE_DB_TEST(ExportDb);

} // namespace
