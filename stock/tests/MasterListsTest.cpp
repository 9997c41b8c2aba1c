// The master-data lists on both engines: the statement built from selection
// rows (shown with literals, run with bound values), refused rows, stored
// selections read back as written, and the fixed-criteria statements.
#include "stock/MasterLists.h"
#include "stock/TDMSTDRUCK.h"

#include "core/db/Field.h"
#include "core/db/Query.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <stdexcept>

namespace {

using namespace kh;

// Builds statements from selection rows or fixed criteria and runs them against a small set of
// customers, once per database engine. stammdruckStatement gives two forms of one query: the lines
// shown to the user, with literals in them, and the text to run, whose values travel separately as
// parameters. The two run overloads execute such a result and return one column, so a test can
// compare the wording and the rows found. The stored-selection and opening tests go through
// TDMSTDRUCK instead, which keeps a selection in KHBASIS and reads it back. SetUp must have
// created the tables before a test inserts rows of its own.
class MasterListsTest : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // The base SetUp may have skipped the test or failed. There is then nothing to build on,
        // so no table is created and no row written.
        if (IsSkipped() || HasFatalFailure()) return;
        test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFERADRESSEN"), QStringLiteral("KHBASIS"),
                                  QStringLiteral("HAUPTARTIKEL"), QStringLiteral("ARTIKEL")});
        // The three customers are chosen so that orders and filters can be told apart. By number
        // they run 1, 2, 3, by name 3, 1, 2 (Drei, Meyer, Zwei). The quote in O'Neil tests the
        // escaping, and the small b of bernau tests whether case counts.
        kunde(1, "Meyer", "10115", "Berlin", "O'Neil");
        kunde(2, "Zwei", "20095", "Hamburg", "Zwei");
        kunde(3, "Drei", "12000", "bernau", "Drei");
    }
    // The address group equals the customer number, so a group range up to 2 picks customers 1 and
    // 2. The search name is the name in capitals. Customer 2 alone gets the selection code "A B".
    // KD_TOUR and KD_LAENDERSCHLUESSEL are not written, and the tests for empty fields and for the
    // EG key rely on that.
    void kunde(int nr, const char* name, const char* plz, const char* ort, const char* name2)
    {
        test::insertRow(db(), QStringLiteral("KUNDEN"),
                        {{"KD_NUMMER", nr}, {"KD_NAME1", QString::fromUtf8(name)}, {"KD_PLZ", QString::fromLatin1(plz)},
                         {"KD_ORT", QString::fromUtf8(ort)}, {"KD_NAME2", QString::fromUtf8(name2)}, {"KD_ADRGR", nr},
                         {"KD_SUCHNAME", QString::fromUtf8(name).toUpper()}, {"KD_SELEKT", nr == 2 ? "A B" : "X"}});
    }
    // Fields of SelektZeile not set here keep their defaults. A test that needs an unticked row
    // changes it afterwards.
    static SelektZeile zeile(const char* logik, const char* feld, const char* op, const char* von, const char* bis = "")
    {
        SelektZeile z;
        z.logik = QString::fromUtf8(logik);
        z.feld = QString::fromUtf8(feld);
        z.op = QString::fromUtf8(op);
        z.vonWert = QString::fromUtf8(von);
        z.bisWert = QString::fromUtf8(bis);
        return z;
    }
    // Binds each entry of werte under its name before opening, then collects the column in result
    // order. Values are trimmed, so that padding in a fixed-width column does not make the engines
    // differ.
    QStringList run(const StammdruckSQL& s, const char* column = "KD_NUMMER")
    {
        kh::db::Query q(db(), s.sql);
        for (auto it = s.werte.cbegin(); it != s.werte.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(QString::fromLatin1(column)).asString().trimmed();
        return out;
    }
    // The lines of a fixed-criteria statement carry parameter names and not literals, so joined by
    // line breaks they are the statement itself and can run through the other overload.
    QStringList run(const StammdatenSQL& s, const char* column = "KD_NUMMER")
    {
        StammdruckSQL t;
        t.sql = s.zeilen.join(u'\n');
        t.werte = s.werte;
        return run(t, column);
    }
};

// Postcode 10115 brings in Meyer and 12000 brings in Drei. Zwei has 20095, outside the range, and
// comes in through Hamburg in the OR row. Sorted by name this gives 3, 1, 2.
TEST_P(MasterListsTest, TheCustomerExampleGivesItsFiveLinesAndItsRows)
{
    const StammdruckSQL s = stammdruckStatement(5, -1,
                                                {zeile("und", "KD_PLZ", "><", "10000", "19999"),
                                                 zeile("oder", "KD_ORT", "A% beginnend mit", "Ham")},
                                                {SortZeile{QStringLiteral("KD_NAME1"), QStringLiteral("aufsteigend")}},
                                                GetParam());
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.zeilen, (QStringList{"SELECT * FROM KUNDEN WHERE 1=1", "AND KD_PLZ BETWEEN '10000' AND '19999'",
                                     "OR KD_ORT LIKE 'Ham%'", "ORDER BY", "KD_NAME1 ASC"}));
    // The literal stands in the shown lines checked above. Found in the text to run as well, it
    // would mean that the value had been spliced in.
    EXPECT_FALSE(s.sql.contains(QStringLiteral("10000"))) << "values are bound";
    EXPECT_EQ(run(s), (QStringList{"3", "1", "2"}));
}

TEST_P(MasterListsTest, OperatorsValuesAndOrder)
{
    struct Case
    {
        SelektZeile row;
        QString shown;
        QStringList rows;
    };
    // The operator is recognised from entries that carry an explanation, such as "= ist gleich". A
    // quote in a value is doubled in the shown line, while the bound value still finds O'Neil. "0
    // leer" drops both values, x and y, and finds all three customers because none has a tour. The
    // last case also finds all three: its OR stands beside 1=1, which is true for any row.
    const Case cases[] = {
        {zeile("und", "KD_NAME2", "= ist gleich", "O'Neil"), "AND KD_NAME2='O''Neil'", {"1"}},
        {zeile("und", "KD_NUMMER", "> größer", "1"), "AND KD_NUMMER>'1'", {"2", "3"}},
        {zeile("und", "KD_NUMMER", "<> ungleich", "2"), "AND KD_NUMMER<>'2'", {"1", "3"}},
        {zeile("und", "KD_TOUR", "0 leer", "x", "y"), "AND KD_TOUR IS NULL", {"1", "2", "3"}},
        {zeile("und", "KD_ORT", "%A endend mit", "burg"), "AND KD_ORT LIKE '%burg'", {"2"}},
        // with regard to case on both engines: "bernau" but not "Berlin"
        {zeile("und", "KD_ORT", "% enthält (groß/klein beachten)", "ber"), "AND KD_ORT LIKE '%ber%'", {"3"}},
        {zeile("oder", "KD_ORT", "A% beginnend mit", "B_r"), "OR KD_ORT LIKE 'B_r%'", {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        const StammdruckSQL s = stammdruckStatement(5, -1, {c.row}, {SortZeile{QStringLiteral("KD_NUMMER"), QStringLiteral("auf")}},
                                                    GetParam());
        ASSERT_TRUE(s.ok()) << s.grund.toStdString();
        EXPECT_EQ(s.zeilen.value(1), c.shown);
        EXPECT_EQ(run(s), c.rows);
    }
    // Unticked rows give nothing, not even their brackets; several sort rows get commas.
    SelektZeile aus = zeile("(", "", "", "");
    // The row holds a lone opening bracket. If it still counted, the brackets would not balance
    // and the statement would be refused, so ok() below shows that the row is left out before the
    // check.
    aus.g = false;
    // The comma goes to the end of each sort line but the last. "absteigend" becomes DESC, and a
    // sort row without a direction becomes ASC. The groups equal the numbers, so descending order
    // gives 3, 2, 1.
    const StammdruckSQL s = stammdruckStatement(5, -1, {aus},
                                                {SortZeile{QStringLiteral("KD_ADRGR"), QStringLiteral("absteigend")},
                                                 SortZeile{QStringLiteral("KD_NAME1"), QString()}},
                                                GetParam());
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.zeilen, (QStringList{"SELECT * FROM KUNDEN WHERE 1=1", "ORDER BY", "KD_ADRGR DESC,", "KD_NAME1 ASC"}));
    EXPECT_EQ(run(s), (QStringList{"3", "2", "1"}));
}

// Field names and operators go into the statement as text and cannot be bound, so they have to be
// checked. A refusal gives the index of the offending row and a reason, and leaves the statement
// text empty.
TEST_P(MasterListsTest, RowsThatWouldBreakTheStatementAreRefused)
{
    struct Case
    {
        QList<SelektZeile> rows;
        int refused;
    };
    // Indexes count from 0. A closing bracket with no partner is blamed itself, hence 1 in the
    // fourth case. A bracket left open is blamed on the row that opened it: in the last case the
    // single ")" closes the bracket of row 1, so row 0 is reported.
    const Case cases[] = {
        {{zeile("und", "KD_NAME1;X", "=", "a")}, 0},
        {{zeile("und", "KD_NAME1", "=", "a"), zeile("und", "KD_NAME1) OR (1", "=", "a")}, 1},
        {{zeile("und", "KD_NAME1", "LIKE", "a")}, 0},
        {{zeile("und", "KD_NAME1", "=", "a"), zeile(")", "", "", "")}, 1},
        {{zeile("und (", "KD_NAME1", "=", "a"), zeile("oder", "KD_NAME1", "=", "b")}, 0},
        {{zeile("(", "", "", ""), zeile("(", "", "", ""), zeile(")", "", "", "")}, 0},
    };
    for (const Case& c : cases) {
        const StammdruckSQL s = stammdruckStatement(5, -1, c.rows, {}, GetParam());
        EXPECT_EQ(s.abgelehnt, c.refused);
        EXPECT_FALSE(s.grund.isEmpty());
        EXPECT_TRUE(s.sql.isEmpty()) << "nothing to run";
    }
    // Balanced brackets run.
    const StammdruckSQL s = stammdruckStatement(
        5, -1, {zeile("und (", "KD_NUMMER", "=", "1"), zeile("oder", "KD_NUMMER", "=", "2"), zeile(")", "", "", "")}, {}, GetParam());
    ASSERT_TRUE(s.ok());
    // The bracket holds number 1 or number 2, so two customers match. Only the count is compared,
    // because without sort rows the order of the result is not defined.
    EXPECT_EQ(run(s).size(), 2);
}

// AND binds tighter than OR, so a selection row starting with "oder" could undo a join condition
// standing in the same WHERE. The builder therefore puts the rows in a bracket of their own that
// starts with 1=1.
TEST_P(MasterListsTest, AJoinedBaseKeepsItsJoinWhateverTheRows)
{
    // The address belongs to customer 1, but the row below names Zwei, customer 2. With the
    // bracket, the one address is found with customer 1. Without it, the OR would also pair the
    // address with customer 2 and give two rows.
    test::insertRow(db(), QStringLiteral("LIEFERADRESSEN"), {{"LA_KDNR", 1}, {"LA_NAME1", "Lager Meyer"}});
    const StammdruckSQL s = stammdruckStatement(8, -1, {zeile("oder", "KD_NAME1", "=", "Zwei")}, {}, GetParam());
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.zeilen, (QStringList{"SELECT * FROM LIEFERADRESSEN, KUNDEN", "WHERE LA_KDNR=KD_NUMMER AND (1=1",
                                     "OR KD_NAME1='Zwei'", ")"}));
    kh::db::Query q(db(), s.sql);
    for (auto it = s.werte.cbegin(); it != s.werte.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), 1) << "no address beside a foreign customer";

    // "Mit Bestandswerte" joins the stock article, left: articles without one stay.
    test::insertRow(db(), QStringLiteral("HAUPTARTIKEL"), {{"HA_ARTIKELNUMMER", "A1"}});
    test::insertRow(db(), QStringLiteral("HAUPTARTIKEL"), {{"HA_ARTIKELNUMMER", "A2"}});
    test::insertRow(db(), QStringLiteral("ARTIKEL"), {{"AR_ARTIKELNUMMER", "A1"}, {"AR_BESTAND", 4.0}});
    // For table 4 the second argument decides: 0 adds the stock article and 1 gives the plain
    // article list. A2 has no stock article, so its AR_BESTAND is null and reads as an empty text.
    const StammdruckSQL mit = stammdruckStatement(4, 0, {}, {SortZeile{QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("auf")}},
                                                  GetParam());
    EXPECT_EQ(run(mit, "AR_BESTAND"), (QStringList{"4", ""}));
    EXPECT_TRUE(stammdruckStatement(4, 1, {}, {}, GetParam()).zeilen == QStringList{"SELECT * FROM HAUPTARTIKEL WHERE  1=1"});
    EXPECT_EQ(stammdruckStatement(1, -1, {}, {}, GetParam()).zeilen, QStringList{"SELECT * FROM ADRARTIKEL WHERE  1=1"});
}

// Writes a selection through one TDMSTDRUCK and reads it through another. The two share nothing
// but the database, so whatever comes back must have gone through KHBASIS.
TEST_P(MasterListsTest, StoredSelectionsReadBackAsWrittenPerTable)
{
    TDMSTDRUCK dm(db());
    dm.MD_SELEKT.Open();
    dm.MD_SORT.Open();
    // The key is set before TB_BASIS is opened, so the table starts out limited to the selections
    // of list 5.
    dm.setFilterKey(QStringLiteral("5"));
    dm.TB_BASIS.Open();
    // The values hold a semicolon and a backslash on purpose. Semicolons separate the parts of a
    // stored line, so both characters must be escaped on writing and restored on reading. " x "
    // shows that outer blanks are not kept.
    const QList<SelektZeile> rows{zeile("und", "KD_NAME1", "= ist gleich", "a;b", "c\\d"), zeile("oder (", "KD_ORT", "%", " x ")};
    for (const SelektZeile& z : rows) {
        dm.MD_SELEKT.Append();
        dm.MD_SELEKT.FieldByName(QStringLiteral("LOGIK")).setAsString(z.logik);
        dm.MD_SELEKT.FieldByName(QStringLiteral("FELD")).setAsString(z.feld);
        dm.MD_SELEKT.FieldByName(QStringLiteral("OP")).setAsString(z.op);
        dm.MD_SELEKT.FieldByName(QStringLiteral("VonWert")).setAsString(z.vonWert);
        dm.MD_SELEKT.FieldByName(QStringLiteral("BisWert")).setAsString(z.bisWert);
        dm.MD_SELEKT.Post();
    }
    // After the loop the second row is still current, so this unticks that one. The first row's
    // tick is not written here, yet it reads back as set, so new rows start ticked.
    dm.MD_SELEKT.Edit();
    dm.MD_SELEKT.FieldByName(QStringLiteral("G")).setAsBoolean(false);
    dm.MD_SELEKT.Post();
    // No direction is written for the sort rows. The second one is expected back as "absteigend",
    // so a change to how new sort rows are filled shows up here.
    for (const char* s : {"KD_NAME1", "KD_ORT"}) {
        dm.MD_SORT.Append();
        dm.MD_SORT.FieldByName(QStringLiteral("Sortierung")).setAsString(QString::fromLatin1(s));
        dm.MD_SORT.Post();
    }
    // A new record already has KH_ART filled with SDS. The list key KH_IND1 and the name KH_A1 are
    // set by hand.
    dm.TB_BASIS.Append();
    EXPECT_EQ(dm.TB_BASIS.FieldByName(QStringLiteral("KH_ART")).asString(), QStringLiteral("SDS"));
    dm.TB_BASIS.FieldByName(QStringLiteral("KH_IND1")).setAsString(QStringLiteral("5"));
    dm.TB_BASIS.FieldByName(QStringLiteral("KH_A1")).setAsString(QStringLiteral("Berliner"));
    // Takes the rows of MD_SELEKT and MD_SORT into the current TB_BASIS record. It has to run
    // between Append and Post, or the posted record would lack them.
    dm.GetSelektion();
    dm.TB_BASIS.Post();
    // another table's selection is not shown
    test::insertRow(db(), QStringLiteral("KHBASIS"), {{"KH_ART", "SDS"}, {"KH_IND1", "7"}, {"KH_A1", "Lieferanten"}});

    TDMSTDRUCK other(db());
    other.setFilterKey(QStringLiteral("5"));
    other.TB_BASIS.Open();
    // KHBASIS now holds two SDS records, for keys 5 and 7. One is visible, so the filter key is at
    // work.
    ASSERT_EQ(other.TB_BASIS.RecordCount(), 1);
    // The counterpart of GetSelektion: it fills the selection and sort rows from the current
    // TB_BASIS record. MD_SELEKT and MD_SORT were not opened here beforehand.
    other.SetSelektion();
    const QList<SelektZeile> back = other.selektZeilen();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].vonWert, QStringLiteral("a;b"));
    EXPECT_EQ(back[0].bisWert, QStringLiteral("c\\d"));
    EXPECT_EQ(back[0].op, QStringLiteral("= ist gleich"));
    EXPECT_TRUE(back[0].g);
    EXPECT_EQ(back[1].logik, QStringLiteral("oder ("));
    EXPECT_EQ(back[1].vonWert, QStringLiteral("x")) << "values are stored trimmed";
    EXPECT_FALSE(back[1].g);
    const QList<SortZeile> sort = other.sortZeilen();
    ASSERT_EQ(sort.size(), 2);
    EXPECT_EQ(sort[0].sortierung, QStringLiteral("KD_NAME1"));
    EXPECT_EQ(sort[1].art, QStringLiteral("absteigend"));

    // Lines stored without escapes read part by part as always.
    const QList<SelektZeile> alt = selektionAusText(QStringLiteral("und;KD_PLZ;>< zwischen;1;2;T\r\noder;KD_ORT;=;B;;X"));
    // A stored line has six parts: logic, field, operator, from, to and tick. The second line has
    // no to-value, and its empty part must still be counted, or X would be read as the to-value.
    ASSERT_EQ(alt.size(), 2);
    EXPECT_EQ(alt[0].bisWert, QStringLiteral("2"));
    EXPECT_TRUE(alt[0].g);
    EXPECT_FALSE(alt[1].g) << "a flag other than T is no tick";
}

// One criteria object is carried through the steps. Each step clears what it filled in when the
// next must not be limited by it, while the group limit of 2 stays in force through the EG step.
TEST_P(MasterListsTest, FixedCriteriaAreBound)
{
    StammdatenKriterien k;
    k.tab = 0;
    k.vonNr = QStringLiteral("1");
    k.bisNr = QStringLiteral("99999");
    k.vonGruppe = QStringLiteral("0");
    k.bisGruppe = QStringLiteral("99");
    StammdatenSQL s = stammdatenStatement(k);
    EXPECT_EQ(s.zeilen, (QStringList{"SELECT * FROM KUNDEN", "WHERE", "KD_NUMMER Between :VonNr and :BisNr", "and",
                                     "KD_ADRGR Between :VonAg and :BisAdr", "and", "KD_SUCHNAME Between :VonSuch and :BisSuch",
                                     "ORDER BY KD_NUMMER"}));
    // An unfilled search name still takes part in the BETWEEN. It runs from the empty text to 26
    // times Z, so the names in capitals all lie inside it.
    EXPECT_EQ(s.werte.value(QStringLiteral("VonSuch")).toString(), QString());
    EXPECT_EQ(s.werte.value(QStringLiteral("BisSuch")).toString(), QString(26, u'Z'));
    EXPECT_EQ(run(s), (QStringList{"1", "2", "3"}));

    // An empty from-number is 0, an empty to-number has no end; a quote stays a value.
    k.vonNr.clear();
    k.bisNr.clear();
    k.bisGruppe = QStringLiteral("2");
    k.vonSuch = QStringLiteral("x' OR '1'='1");
    // Bound as the lower limit of the search name, the text matches no customer. Spliced into the
    // statement, its OR would have made the condition true and brought rows.
    EXPECT_TRUE(run(stammdatenStatement(k)).isEmpty());
    k.vonSuch.clear();
    EXPECT_EQ(run(stammdatenStatement(k)), (QStringList{"1", "2"}));

    // The selection code: letters in positions 1 and 3 give "A%B%".
    k.selektion = QStringLiteral("A B");
    s = stammdatenStatement(k);
    EXPECT_TRUE(s.zeilen.contains(QStringLiteral("KD_SELEKT LIKE :Selekt")));
    EXPECT_EQ(s.werte.value(QStringLiteral("Selekt")).toString(), QStringLiteral("A%B%"));
    // Customer 1 passes the group limit too but has the code X, so customer 2 alone is left.
    EXPECT_EQ(run(s), QStringList{"2"});
    k.selektion.clear();

    // The EG key filters only when filled.
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_LAENDERSCHLUESSEL = 'DE' WHERE KD_NUMMER = 1"));
    k.vonEG = QStringLiteral("DE");
    EXPECT_EQ(run(stammdatenStatement(k)), QStringList{"1"});
    k.vonEG.clear();

    // A group that is not a number is refused while the statement is built, before anything
    // reaches the database.
    k.bisGruppe = QStringLiteral("9x");
    EXPECT_THROW(stammdatenStatement(k), std::invalid_argument);

    // Articles with stock only, blocked ones left out.
    test::insertRow(db(), QStringLiteral("HAUPTARTIKEL"), {{"HA_ARTIKELNUMMER", "10"}, {"HA_WGR", 1}, {"HA_SPERRE", false}});
    test::insertRow(db(), QStringLiteral("HAUPTARTIKEL"), {{"HA_ARTIKELNUMMER", "11"}, {"HA_WGR", 1}, {"HA_SPERRE", true}});
    test::insertRow(db(), QStringLiteral("HAUPTARTIKEL"), {{"HA_ARTIKELNUMMER", "12"}, {"HA_WGR", 1}, {"HA_SPERRE", false}});
    test::insertRow(db(), QStringLiteral("ARTIKEL"), {{"AR_ARTIKELNUMMER", "10"}, {"AR_BESTAND", 5.0}});
    test::insertRow(db(), QStringLiteral("ARTIKEL"), {{"AR_ARTIKELNUMMER", "11"}, {"AR_BESTAND", 5.0}});
    test::insertRow(db(), QStringLiteral("ARTIKEL"), {{"AR_ARTIKELNUMMER", "12"}, {"AR_BESTAND", 0.0}});
    StammdatenKriterien h;
    h.tab = 2;
    h.vonNr = QStringLiteral("1");
    h.bisNr = QStringLiteral("99999");
    h.nurBestand = true;
    h.ohneGesperrte = true;
    // Each article fails at most one test: 11 has stock but is blocked, 12 is free but has a stock
    // of 0. With both filters on, 10 remains. Without the stock filter 12 comes back, while 11
    // stays out.
    EXPECT_EQ(run(stammdatenStatement(h), "HA_ARTIKELNUMMER"), QStringList{"10"});
    h.nurBestand = false;
    EXPECT_EQ(run(stammdatenStatement(h), "HA_ARTIKELNUMMER"), (QStringList{"10", "12"}));
}

// A statement that cannot run must reach the caller as an exception with the list's own message
// prefix and leave the query closed. The same module must then still open a valid list.
TEST_P(MasterListsTest, OpeningTheFixedListsReportsAStatementThatCannotRun)
{
    TDMSTDRUCK dm(db());
    StammdatenKriterien k;
    k.tab = 3;   // no choice: the statement is incomplete
    try {
        dm.StammdatenOeffnen(k);
        // Reached only if no exception came. Without this line the test would pass silently when
        // the open succeeds.
        ADD_FAILURE() << "opened";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("STDR-(14) ")));
    }
    EXPECT_FALSE(dm.Qy_Daten.Active());
    k.tab = 5;
    k.basisArt = QStringLiteral("SDS");
    test::insertRow(db(), QStringLiteral("KHBASIS"), {{"KH_ART", "SDS"}, {"KH_IND1", "2"}, {"KH_A1", "b"}});
    test::insertRow(db(), QStringLiteral("KHBASIS"), {{"KH_ART", "SDS"}, {"KH_IND1", "1"}, {"KH_A1", "c"}});
    test::insertRow(db(), QStringLiteral("KHBASIS"), {{"KH_ART", "TO"}, {"KH_IND1", "0"}, {"KH_A1", "a"}});
    // The rows are built so that kind and order both show. Sorted by KH_A1, "b" comes first,
    // whereas by KH_IND1 it would be "c". The TO row has "a" and would lead if the kind were not
    // filtered.
    k.sortierung = 1;
    dm.StammdatenOeffnen(k);
    EXPECT_EQ(dm.Qy_Daten.RecordCount(), 2);
    EXPECT_EQ(dm.Qy_Daten.FieldByName(QStringLiteral("KH_A1")).asString(), QStringLiteral("b"));
    EXPECT_TRUE(stammdatenWerte(k).first.isEmpty()) << "the codes list hands an empty value row";
}

KH_INSTANTIATE_DB_TEST(MasterListsTest);

} // namespace

namespace {

// Needs no database, so it is a plain test and does not run per engine.
TEST(StammdatenPickliste, EachRangeFieldGetsThePickListOfItsTabAndChoice)
{
    using kh::stammdatenPickliste;
    struct Case
    {
        int tab;
        const char* feld;
        int wahl;
        const char* liste;
    };
    // A choice of -1 means that none was made. Tab 3 shows why it matters: its number field gets
    // no list without a choice, the customers with 1 and the suppliers with 2. Tab 0 gets its
    // customer list without any choice.
    const Case cases[] = {
        {0, "Nr", -1, "Kunden"},    {0, "Such", -1, "Kunden"},  {1, "Such", -1, "Liefer"},  {0, "Gruppe", -1, "ADGR"},
        {1, "EG", -1, "EGS"},       {2, "Versand", -1, "EGS"},  {2, "Marke", -1, ""},       {2, "Nr", -1, "Artikel"},
        {2, "Gruppe", -1, "WGR"},   {3, "Gruppe", -1, "Artikel"}, {3, "Nr", -1, ""},        {3, "Nr", 1, "Kunden"},
        {3, "Nr", 2, "Liefer"},     {6, "Nr", -1, "Kunden"},    {7, "Such", -1, ""},        {7, "Such", 1, "Liefer"},
        {7, "Gruppe", -1, "ADGR"},  {4, "Nr", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stammdatenPickliste(c.tab, QString::fromLatin1(c.feld), c.wahl), QString::fromLatin1(c.liste))
            << c.tab << " " << c.feld << " " << c.wahl;
}

} // namespace
