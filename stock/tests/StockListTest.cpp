// The stock list: criterion, lock flag, selection mark, product group range
// and sort over the per-article and per-lot views, and the guarded write of
// the two purchase prices, on both engines.
#include "stock/lists/StockList.h"

#include "masterdata/TDMQUERY.h"

#include "core/db/Catalogue.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/Field.h"
#include "core/db/Query.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <stdexcept>

namespace {

using namespace kh;

// Fills the three base tables by hand and reads the result through the views. No stock procedures
// are involved, so an article's stock is just the number a test writes, and it need not agree with
// the sum of its lots.
class StockListTest : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        test::createTables(db(), {QStringLiteral("HAUPTARTIKEL"), QStringLiteral("ARTIKEL"), QStringLiteral("PARTIE")});
        test::createViews(db(), {QStringLiteral("BESTANDSLISTE"), QStringLiteral("BESTANDMITPARTIE")});
    }
    // An article needs a row in both tables: lock flag, mark and product group sit in
    // HAUPTARTIKEL, stock and ordered quantity in ARTIKEL. The two purchase prices differ on
    // purpose, 1.5 and 1.25, so a test can tell which table was read or written. A default
    // QVariant for sperre stores NULL.
    void article(const char* nr, const char* name, double bestand, int wgr = 1, QVariant sperre = false,
                 const char* selekt = "", double bemenge = 0)
    {
        db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_WGR, HA_SPERRE, HA_SELEKT, HA_EKPREIS)"
                                 " VALUES (?, ?, ?, ?, ?, 1.5)"),
                  {QString::fromLatin1(nr), QString::fromUtf8(name), wgr, sperre, QString::fromLatin1(selekt)});
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND, AR_BEMENGE, AR_EKPREIS)"
                                 " VALUES (?, ?, ?, ?, 1.25)"),
                  {QString::fromLatin1(nr), QString::fromUtf8(name), bestand, bemenge});
    }
    void lot(int nummer, const char* artikel, double bestand)
    {
        db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_BESTAND) VALUES (?, ?, ?)"),
                  {nummer, QString::fromLatin1(artikel), bestand});
    }
    // Gives one column of the list in row order, so a comparison checks filter and sort together.
    // Each call starts with a new TDMQUERY, so no parameters or rows carry over from the call
    // before. An exception for a bad selection passes through to the test.
    QStringList run(const BestandslisteAuswahl& a, const char* column = "HA_ARTIKELNUMMER")
    {
        TDMQUERY q(db());
        bestandslisteAufbereiten(q.Qy_Bestandg, a);
        QStringList rows;
        // There is no Open here: the loop starts on the query as bestandslisteAufbereiten leaves
        // it.
        for (q.Qy_Bestandg.First(); !q.Qy_Bestandg.Eof(); q.Qy_Bestandg.Next())
            rows << q.Qy_Bestandg.FieldByName(QString::fromLatin1(column)).asString().trimmed();
        return rows;
    }
    // Takes the first column of the first row, so the statement needs no condition while the test
    // has a single article.
    double price(const char* sql)
    {
        kh::db::Query q(db(), QString::fromLatin1(sql));
        q.Open();
        return q.fields(0).asFloat();
    }
};

// A1 and A4 lie half a thousandth either side of zero, A2 and A5 clearly beyond it, and A3 is
// exactly zero. A5 alone has an ordered quantity, so Bestellbestand must look at AR_BEMENGE and
// not at the stock.
TEST_P(StockListTest, CriteriaIgnoreAmountsBelowAThousandth)
{
    article("A1", "Elstar", -0.0005);
    article("A2", "Boskoop", -2);
    article("A3", "Cox", 0);
    article("A4", "Jonagold", 0.0005);
    article("A5", "Braeburn", 3, 1, false, "", 7);

    struct Case
    {
        Bestandsart art;
        QStringList expected;
    };
    // The tolerance applies to three criteria. KleinerGleichNull compares with plain 0, so -0.0005
    // counts there although KleinerNull leaves it out; +0.0005 shows up under Alle alone.
    const Case cases[] = {
        {Bestandsart::Alle, {"A1", "A2", "A3", "A4", "A5"}},
        {Bestandsart::Bestellbestand, {"A5"}},
        // -0.0005 is not "kleiner 0"
        {Bestandsart::KleinerNull, {"A2"}},
        {Bestandsart::KleinerGleichNull, {"A1", "A2", "A3"}},
        {Bestandsart::GroesserNull, {"A5"}},
        {Bestandsart::UngleichNull, {"A2", "A5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.art));
        BestandslisteAuswahl a;
        a.art = c.art;
        // Sorting by article number makes the row order fixed; without a sort the engines may
        // return rows in any order.
        a.sortierung = Bestandsortierung::Artikelnummer;
        EXPECT_EQ(run(a), c.expected);
    }
}

TEST_P(StockListTest, LockSelectionMarkAndProductGroups)
{
    article("A1", "Elstar", 1, 1, false, "OBST");
    article("A2", "Boskoop", 1, 2, true, "OBST");
    article("A3", "Cox", 1, 3, QVariant(), "GEM");   // never locked: no flag stored
    BestandslisteAuswahl a;
    a.sortierung = Bestandsortierung::Artikelnummer;
    // Locked articles are left out by default. NULL = FALSE is not true in SQL, so expecting A3
    // here pins that a missing flag counts as unlocked.
    EXPECT_EQ(run(a), (QStringList{"A1", "A3"}));
    a.ohneGesperrte = false;
    EXPECT_EQ(run(a), (QStringList{"A1", "A2", "A3"}));

    // the mark is a value, never statement text
    a.selektion = QStringLiteral("obst");
    // The lower-case mark finds OBST, so case does not matter. A2 is locked but appears because
    // the lock filter is still off.
    EXPECT_EQ(run(a), (QStringList{"A1", "A2"}));
    // The quotes stay part of the value that is compared, and no article carries such a mark. Were
    // the text pasted into the statement, its OR would match rows.
    a.selektion = QStringLiteral("x' OR '1'='1");
    EXPECT_TRUE(run(a).isEmpty());
    // Without this the mark would still empty the results of the range checks below.
    a.selektion.clear();

    a.vonWgr = QStringLiteral("2");
    EXPECT_EQ(run(a).size(), 3) << "one field empty: no range";
    a.bisWgr = QStringLiteral("3");
    // Both ends belong to the range: groups 2 and 3 are in, group 1 is out.
    EXPECT_EQ(run(a), (QStringList{"A2", "A3"}));
    a.bisWgr = QStringLiteral("3x");
    // A limit that is not a number is refused with an exception, where an empty one just switches
    // the range off.
    EXPECT_THROW(run(a), std::invalid_argument);
}

TEST_P(StockListTest, SortsAndTheStatementLines)
{
    article("10000", "apfel", 5, 2);
    article("9999", "Zwiebel", -1, 1);
    article("B1", "Birne", 2, 1);
    BestandslisteAuswahl a;
    a.sortierung = Bestandsortierung::Artikelnummer;
    // Article numbers compare as text, so 10000 comes before 9999 because '1' is less than '9'.
    EXPECT_EQ(run(a), (QStringList{"10000", "9999", "B1"}));
    a.sortierung = Bestandsortierung::Warengruppe;
    // 9999 and B1 share group 1 and are ordered by article number within it; 10000 follows with
    // group 2.
    EXPECT_EQ(run(a), (QStringList{"9999", "B1", "10000"}));
    a.sortierung = Bestandsortierung::Bezeichnung; // byte-wise: capitals first
    EXPECT_EQ(run(a), (QStringList{"B1", "9999", "10000"}));
    a.sortierung = Bestandsortierung::Bestand;
    EXPECT_EQ(run(a), (QStringList{"9999", "B1", "10000"}));

    // An untouched selection gives the default statement. The stock condition holds for any
    // number, which gives WHERE a first term, so later conditions can simply follow an AND. The
    // empty last line is the place of the sort.
    BestandslisteAuswahl ohne;
    EXPECT_EQ(bestandslisteZeilen(ohne),
              (QStringList{"SELECT * FROM BESTANDSLISTE WHERE", "((AR_BESTAND <> 0) OR (AR_BESTAND = 0))", "AND",
                           "HA_SPERRE=FALSE", QString()}));
}

// The statement's lines for each criterion and sort, the lots' view, and the
// selection mark and product group range as bound values.
TEST(StockListLines, EachChoiceGivesItsLines)
{
    const struct
    {
        Bestandsart art;
        const char* line;
    } criteria[] = {
        {Bestandsart::Alle, "((AR_BESTAND <> 0) OR (AR_BESTAND = 0))"},
        {Bestandsart::Bestellbestand, "(AR_BEMENGE <> 0)"},
        {Bestandsart::KleinerNull, "(AR_BESTAND <:NB1)"},
        {Bestandsart::KleinerGleichNull, "(AR_BESTAND <= 0)"},
        {Bestandsart::GroesserNull, "(AR_BESTAND >:NB2)"},
        {Bestandsart::UngleichNull, "((AR_BESTAND<:NB1) OR (AR_BESTAND>:NB2))"},
    };
    for (const auto& c : criteria) {
        BestandslisteAuswahl a;
        a.art = c.art;
        // With the lock filter off nothing follows the criterion, so exactly three lines remain.
        a.ohneGesperrte = false;
        EXPECT_EQ(bestandslisteZeilen(a), (QStringList{"SELECT * FROM BESTANDSLISTE WHERE", c.line, QString()})) << c.line;
    }
    const struct
    {
        Bestandsortierung sortierung;
        const char* line;
    } sorts[] = {
        {Bestandsortierung::Warengruppe, "ORDER BY HA_WGR, HA_ARTIKELNUMMER"},
        {Bestandsortierung::Artikelnummer, "ORDER BY HA_ARTIKELNUMMER"},
        {Bestandsortierung::Bezeichnung, "ORDER BY HA_BEZEICHNUNG"},
        {Bestandsortierung::Bestand, "ORDER BY AR_BESTAND"},
    };
    for (const auto& s : sorts) {
        BestandslisteAuswahl a;
        a.sortierung = s.sortierung;
        // The sort is the last line whatever conditions come before it.
        EXPECT_EQ(bestandslisteZeilen(a).last(), QString::fromLatin1(s.line));
    }
    // With everything switched on, the order is criterion, lock, mark, range, sort. The mark and
    // the group limits appear as parameter names, not as their values.
    BestandslisteAuswahl alles;
    alles.mitPartien = true;
    alles.art = Bestandsart::KleinerNull;
    alles.selektion = QStringLiteral(" x' OR '1'='1 ");
    alles.vonWgr = QStringLiteral("1");
    alles.bisWgr = QStringLiteral("4");
    alles.sortierung = Bestandsortierung::Bestand;
    EXPECT_EQ(bestandslisteZeilen(alles),
              (QStringList{"SELECT * FROM BESTANDMITPARTIE WHERE", "(AR_BESTAND <:NB1)", "AND", "HA_SPERRE=FALSE", "AND",
                           "HA_SELEKT=:SELEKT", "AND", "HA_WGR BETWEEN :VWGR AND :BWGR", "ORDER BY AR_BESTAND"}));
    // one product group alone is no range
    alles.bisWgr = QStringLiteral(" ");
    EXPECT_FALSE(bestandslisteZeilen(alles).contains(QStringLiteral("HA_WGR BETWEEN :VWGR AND :BWGR")));
}

// The list reads both tables in its byte-wise order through indexes of
// that order: a new tenant's tables have them, an older database gets them
// from the index rebuild of its tables, and the list is the same with them.
TEST_P(StockListTest, ByteWiseArticleIndexesComeWithNewTablesAndTheIndexRebuild)
{
    // Looks for indexes by their expression, not by name, so an index with the right name on the
    // plain column would not count. Spaces and case are evened out first, as the catalogue's
    // spelling may differ.
    const auto byteWise = [&](const char* table, const char* column) {
        QStringList names;
        for (const kh::db::IndexInfo& i : db().catalogue().indexes(QString::fromLatin1(table)))
            if (i.expression.simplified().toUpper() == QLatin1String(column) + QLatin1String(" COLLATE \"BINARY\""))
                names << i.name.toUpper();
        return names;
    };
    EXPECT_EQ(byteWise("HAUPTARTIKEL", "HA_ARTIKELNUMMER"), QStringList{"HA_BYTEWEISE"});
    EXPECT_EQ(byteWise("ARTIKEL", "AR_ARTIKELNUMMER"), QStringList{"IND_AR_BYTEWEISE"});

    // Dropping both indexes puts the database into the state of an older one.
    db().exec(db().dialect().dropIndex(QStringLiteral("HAUPTARTIKEL"), QStringLiteral("HA_BYTEWEISE")));
    db().exec(db().dialect().dropIndex(QStringLiteral("ARTIKEL"), QStringLiteral("IND_AR_BYTEWEISE")));
    // If the drop had no effect, the checks after the rebuild would prove nothing, so the test
    // stops here.
    ASSERT_TRUE(byteWise("HAUPTARTIKEL", "HA_ARTIKELNUMMER").isEmpty());
    TDMREORG reorg(&db());
    for (const char* table : {"HAUPTARTIKEL", "ARTIKEL"}) {
        QString message;
        reorg.NewIndex(QString::fromLatin1(table), QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"), message);
        // An empty message means that the rebuild reported no problem.
        EXPECT_EQ(message, QString()) << table;
    }
    EXPECT_EQ(byteWise("HAUPTARTIKEL", "HA_ARTIKELNUMMER"), QStringList{"HA_BYTEWEISE"});
    EXPECT_EQ(byteWise("ARTIKEL", "AR_ARTIKELNUMMER"), QStringList{"IND_AR_BYTEWEISE"});

    // b1 and B1 differ in case alone and must stay two articles. In byte order 'B' (66) comes
    // before 'b' (98), so the result tells this order from one that ignores case.
    article("b1", "Birne", 1);
    article("B1", "Birne", 1);
    article("10000", "Apfel", 1);
    article("9999", "Zwiebel", 1);
    BestandslisteAuswahl a;
    a.sortierung = Bestandsortierung::Artikelnummer;
    EXPECT_EQ(run(a), (QStringList{"10000", "9999", "B1", "b1"}));
}

TEST_P(StockListTest, PerLotTheLotsStockIsShownFilteredAndSorted)
{
    article("A1", "Elstar", 10);
    article("A2", "Boskoop", 0);   // no lots: not in the lot list
    lot(7, "A1", 4);
    lot(8, "A1", -0.0005);
    lot(9, "A1", 6);
    BestandslisteAuswahl a;
    a.mitPartien = true;
    a.art = Bestandsart::UngleichNull;
    a.sortierung = Bestandsortierung::Bestand;
    // Lot 8 holds -0.0005 and falls within the tolerance, so the criterion works on the lot's
    // stock.
    EXPECT_EQ(run(a, "PA_NUMMER"), (QStringList{"7", "9"}));
    // In the lot view AR_BESTAND is the stock of the lot: 4 and 6, not the article's 10.
    EXPECT_EQ(run(a, "AR_BESTAND"), (QStringList{"4", "6"}));
    a.art = Bestandsart::Alle;
    // Under Alle lot 8 returns and sorts first, as -0.0005 is less than 4. A2 stays out even here.
    EXPECT_EQ(run(a, "PA_NUMMER"), (QStringList{"8", "7", "9"}));
}

// bestandPreisSchreiben takes the value the user saw and the new one, and reports whether it
// wrote. The first old values, 1.25 and 1.5, are those that article() stores.
TEST_P(StockListTest, PurchasePricesWriteThroughOnlyOverTheShownValue)
{
    article("A1", "Elstar", 1);
    EXPECT_TRUE(bestandPreisSchreiben(db(), QStringLiteral("AR_EKPREIS"), QStringLiteral("A1"), 1.25, 1.4));
    EXPECT_TRUE(bestandPreisSchreiben(db(), QStringLiteral("HA_EKPREIS"), QStringLiteral("A1"), 1.5, 1.6));
    EXPECT_DOUBLE_EQ(price("SELECT AR_EKPREIS FROM ARTIKEL"), 1.4);
    EXPECT_DOUBLE_EQ(price("SELECT HA_EKPREIS FROM HAUPTARTIKEL"), 1.6);
    // someone else wrote meanwhile: the stale value loses, nothing is written
    EXPECT_FALSE(bestandPreisSchreiben(db(), QStringLiteral("AR_EKPREIS"), QStringLiteral("A1"), 1.25, 9));
    EXPECT_DOUBLE_EQ(price("SELECT AR_EKPREIS FROM ARTIKEL"), 1.4);
    db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_EKPREIS = NULL"));
    // A null old value has to match a stored NULL, which a plain equals sign in SQL would not do.
    EXPECT_TRUE(bestandPreisSchreiben(db(), QStringLiteral("HA_EKPREIS"), QStringLiteral("A1"), QVariant(), 2));
    // The old value 1 is the stock really stored, so the refusal comes from the column, not from a
    // stale value.
    EXPECT_THROW(bestandPreisSchreiben(db(), QStringLiteral("AR_BESTAND"), QStringLiteral("A1"), 1, 100), std::invalid_argument);
}

// The TEST_P cases run only through this instantiation; StockListLines does not need it.
KH_INSTANTIATE_DB_TEST(StockListTest);

} // namespace
