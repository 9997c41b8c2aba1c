// Route lists and price lists on both engines: routes and dates bound, the
// route written through BELEG with its lock, and the three price-list views
// with their choices.
#include "stock/PriceLists.h"
#include "stock/TDMSTDRUCK.h"

#include "core/db/Field.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

namespace {

using namespace kh;

// Seven documents of one address number, where 2 to 7 each differ from document 1 in what a filter
// or the sort order looks at. Document 1 is a delivery note on route 01 within the dates; the
// tests tell from the numbers that come back which condition let a document through.
class RouteListsTest : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or a fatal failure in the base SetUp leaves only that function, so without this
        // check the lines below would go on with a database that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        test::createTables(db(), {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("KUNDEN"),
                                  QStringLiteral("KHBASIS")});
        test::createViews(db(), {QStringLiteral("TOBELEGE"), QStringLiteral("TOTOUR")});
        // Only route 01 gets a name. Route 7 stays without one, which the list has to make up for
        // by showing the number.
        test::insertRow(db(), QStringLiteral("KHBASIS"), {{"KH_ART", "TO"}, {"KH_IND1", "01"}, {"KH_A1", "Nord"}});
        test::insertRow(db(), QStringLiteral("KUNDEN"), {{"KD_NUMMER", 10}, {"KD_NAME1", "Meyer"}});
        beleg("V", "L", 1, "01", QDate(2025, 3, 3));
        beleg("V", "R", 2, "7", QDate(2025, 3, 3));
        beleg("V", "L", 3, "", QDate(2025, 3, 3));        // no route: below every from-route but ''
        beleg("V", "L", 4, "01", QDate(2025, 3, 9));       // outside the dates
        beleg("V", "A", 5, "01", QDate(2025, 3, 3));       // an order: not a route document
        beleg("E", "L", 6, "01", QDate(2025, 3, 3));       // purchase
        beleg("V", "L", 7, "01", QDate(2025, 3, 3), true); // cancelled
    }
    // Each document gets a header and two lines, an article line 'A' and a line 'T' without
    // article, quantity or price. The 'T' line is there to be left out of the route list.
    void beleg(const char* kz, const char* art, int nr, const char* tour, QDate lief, bool storno = false)
    {
        test::insertRow(db(), QStringLiteral("BELEG"),
                        {{"BE_KENNZEICHEN", kz}, {"BE_BELEGART", art}, {"BE_NUMMER", nr}, {"BE_TOUR", tour}, {"BE_ADRESSNR", 10},
                         {"BE_LIEFDAT", lief}, {"BE_STORNO", storno}, {"BE_NETTO", 10.5}});
        test::insertRow(db(), QStringLiteral("BELEGPOS"),
                        {{"BP_KENNZEICHEN", kz}, {"BP_BELEGART", art}, {"BP_BELEGNUMMER", nr}, {"BP_POSART", "A"},
                         {"BP_HAUPTARTIKEL", "A1"}, {"BP_MENGE", 2.0}, {"BP_EINZELPREIS", 1.25}});
        test::insertRow(db(), QStringLiteral("BELEGPOS"),
                        {{"BP_KENNZEICHEN", kz}, {"BP_BELEGART", art}, {"BP_BELEGNUMMER", nr}, {"BP_POSART", "T"}});
    }
    // Walks the whole dataset and leaves it at its end, so a test that needs a certain row has to
    // Locate it afterwards. The values are trimmed so that padding in character fields does not
    // matter.
    static QStringList column(kh::db::DataSet& ds, const char* name)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(QString::fromLatin1(name)).asString().trimmed();
        return out;
    }
    // Only the dates are set, to a single day; the routes keep their defaults, which the
    // preparation turns into the full range.
    TourKriterien kriterien()
    {
        TourKriterien k;
        k.vonDatum = k.bisDatum = QDate(2025, 3, 3);
        return k;
    }
};

TEST_P(RouteListsTest, RoutesAndDatesSelectTheSalesDocumentsAndTheirLines)
{
    TDMSTDRUCK dm(db());
    TourKriterien k = kriterien();
    // The criteria are changed by the call: the empty to-route comes back as "ZZZ". The routes
    // sort as text, '' before '01' before '7', which gives documents 3, 1, 2. Document 4 falls out
    // by its date, 5 by its kind, 6 as a purchase and 7 as cancelled.
    tourenAufbereiten(dm, k);
    EXPECT_EQ(k.bisTour, QStringLiteral("ZZZ")) << "shown in the edit afterwards";
    EXPECT_EQ(column(dm.Qy_TBelege, "BE_NUMMER"), (QStringList{"3", "1", "2"}));
    EXPECT_EQ(column(dm.Qy_Tour, "BE_NUMMER"), (QStringList{"3", "1", "2"})) << "article lines only";
    EXPECT_EQ(column(dm.Qy_Tour, "TOUR"), (QStringList{"", "Nord", "7"})) << "the route's name, else its number";
    EXPECT_EQ(column(dm.Qy_Tour, "BP_EINZELPREIS"), (QStringList{"1,25", "1,25", "1,25"}));

    // The view holds the same documents.
    kh::db::Query view(db(), QStringLiteral("SELECT BE_NUMMER FROM TOBELEGE ORDER BY BE_NUMMER"));
    view.Open();
    EXPECT_EQ(column(view, "BE_NUMMER"), (QStringList{"1", "2", "3", "4"}));

    k.vonTour = QStringLiteral("01");
    // Taken as a value, this text is just an upper bound: '01' is its beginning and sorts before
    // it, '7' sorts after it. The from-route '01' shuts out document 3 with its empty route, so
    // document 1 alone remains.
    k.bisTour = QStringLiteral("01' OR 'a'='a");
    k.sortierung = 1;
    tourenAufbereiten(dm, k);
    EXPECT_EQ(column(dm.Qy_TBelege, "BE_NUMMER"), QStringList{"1"}) << "a quote stays part of the value";
    k.vonDatum = QDate(2025, 3, 4);
    tourenAufbereiten(dm, k);
    EXPECT_TRUE(dm.Qy_TBelege.IsEmpty()) << "from-date after to-date";

    // The sort order is checked as text, without running a statement: list kind 1 of the loading
    // list sorts by date, route and article, kind 3 has no ORDER BY at all.
    k = kriterien();
    k.ladeliste = true;
    k.listart = 1;
    EXPECT_EQ(tourOrder(k), QStringLiteral(" ORDER BY BE_LIEFDAT,BE_TOUR,BP_HAUPTARTIKEL"));
    k.listart = 3;
    EXPECT_TRUE(tourOrder(k).isEmpty());
}

TEST_P(RouteListsTest, APickedRouteIsWrittenAsPickedAndOnlyRouteFieldsChange)
{
    TDMSTDRUCK dm(db());
    TourKriterien k = kriterien();
    tourenAufbereiten(dm, k);
    // belegTourSetzen works on the current row, so the document has to be found first.
    ASSERT_TRUE(dm.Qy_TBelege.Locate(QStringLiteral("BE_NUMMER"), 2));
    // The call puts the row into edit and sets the route but does not post. That lets the remark
    // typed next go into the same edit, and one Post stores both.
    belegTourSetzen(dm.Qy_TBelege, QStringLiteral("01"));
    EXPECT_TRUE(dm.Qy_TBelege.isEditing()) << "posted when the row is left";
    dm.Qy_TBelege.FieldByName(QStringLiteral("BE_BEM1")).setAsString(QStringLiteral("Rampe 2"));
    dm.Qy_TBelege.Post();
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT BE_TOUR FROM BELEG WHERE BE_NUMMER = 2")).toString().trimmed(), QStringLiteral("01"));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT BE_BEM1 FROM BELEG WHERE BE_NUMMER = 2")).toString().trimmed(),
              QStringLiteral("Rampe 2"));
    EXPECT_TRUE(dm.Qy_TBelege.FieldByName(QStringLiteral("BE_NETTO")).isReadOnly());
    EXPECT_FALSE(dm.Qy_TBelege.FieldByName(QStringLiteral("BE_KZ1")).isReadOnly());
}

// Two ways in which two users meet on one document: first the other one still holds the row, then
// the other one has already changed it.
TEST_P(RouteListsTest, ARouteEditedWhileTheSalesWindowHoldsTheDocumentChangesNothing)
{
    // The lock has to come from a connection of its own, as it is meant to stop other connections
    // and not the one that holds it.
    auto other = openSecondConnection();
    kh::db::Table sales(*other, QStringLiteral("BELEG"));
    sales.Open();
    ASSERT_TRUE(sales.Locate(QStringLiteral("BE_NUMMER"), 1));
    sales.Edit();   // the sales window holds document 1

    TDMSTDRUCK dm(db());
    TourKriterien k = kriterien();
    tourenAufbereiten(dm, k);
    ASSERT_TRUE(dm.Qy_TBelege.Locate(QStringLiteral("BE_NUMMER"), 1));
    // The attempt must fail on entering the edit and leave the list browsing. A list left in edit
    // would carry a route that might be posted later.
    EXPECT_THROW(belegTourSetzen(dm.Qy_TBelege, QStringLiteral("7")), std::exception);
    EXPECT_FALSE(dm.Qy_TBelege.isEditing());
    // Cancel gives the document free without writing, so the stored route must still be the '01'
    // from the start.
    sales.Cancel();
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT BE_TOUR FROM BELEG WHERE BE_NUMMER = 1")).toString().trimmed(), QStringLiteral("01"));

    // Someone else changed the row since it was read: the post is refused.
    sales.Edit();
    sales.FieldByName(QStringLiteral("BE_KZ1")).setAsString(QStringLiteral("9"));
    sales.Post();
    // The lock is gone, so the edit starts, but the list was last prepared before the other user's
    // post.
    belegTourSetzen(dm.Qy_TBelege, QStringLiteral("7"));
    // Both outcomes are accepted. If the post is refused, the route stays '01'; if it goes
    // through, the route is '7'. In either case BE_KZ1 must keep the '9', which a post writing
    // back the whole row as first read would lose.
    bool refused = false;
    try {
        dm.Qy_TBelege.Post();
    } catch (const std::exception&) {
        refused = true;
        dm.Qy_TBelege.Cancel();
    }
    const QString tour = db().selectValue(QStringLiteral("SELECT BE_TOUR FROM BELEG WHERE BE_NUMMER = 1")).toString().trimmed();
    const QString kz = db().selectValue(QStringLiteral("SELECT BE_KZ1 FROM BELEG WHERE BE_NUMMER = 1")).toString().trimmed();
    EXPECT_EQ(kz, QStringLiteral("9")) << "the other user's change is never overwritten";
    if (!refused)
        EXPECT_EQ(tour, QStringLiteral("7"));
    else
        EXPECT_EQ(tour, QStringLiteral("01"));
}

// Each fixture needs an instantiation of its own; the one further down covers the price lists
// only.
KH_INSTANTIATE_DB_TEST(RouteListsTest);

// Three articles that differ in product group, selection code, lock and stock, and prices that
// differ in list, time of change and address. Article 200 has no stock, article 300 is locked and
// has no row in PREISE.
class PriceListsTest : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        test::createTables(db(), {QStringLiteral("HAUPTARTIKEL"), QStringLiteral("ARTIKEL"), QStringLiteral("PREISE")});
        test::createViews(db(), {QStringLiteral("PREISLISTE"), QStringLiteral("PREISLISTEW"), QStringLiteral("PREISLISTEAEND")});
        artikel("100", 1, "ABC", false, 5);
        artikel("200", 2, "XZB", false, 0);
        artikel("300", 1, "ABC", true, 5);
        // The times lie on both sides of midnight: today at 8:00 counts as changed since today,
        // yesterday at 23:59 does not. The address price 9.5 is the newer one for article 200 in
        // list 2 and would show up wherever address prices were let in.
        preis("100", 2, 1.5, QDateTime(QDate::currentDate(), QTime(8, 0)));
        preis("100", 3, 2.5, QDateTime(QDate::currentDate(), QTime(9, 0)));
        preis("200", 2, 3.5, QDateTime(QDate::currentDate().addDays(-1), QTime(23, 59)));
        preis("200", 2, 9.5, QDateTime(QDate::currentDate(), QTime(9, 0)), 4711);   // an address's price
    }
    // Purchase price and price 2 are the same for each article, so the tests can tell rows apart
    // by number only, not by these prices.
    void artikel(const char* nr, int wgr, const char* selekt, bool sperre, double bestand)
    {
        test::insertRow(db(), QStringLiteral("HAUPTARTIKEL"),
                        {{"HA_ARTIKELNUMMER", nr}, {"HA_WGR", wgr}, {"HA_SELEKT", selekt}, {"HA_SPERRE", sperre},
                         {"HA_EKPREIS", 1.1}, {"HA_PREIS2", 2.2}, {"HA_BEZEICHNUNG", nr}});
        test::insertRow(db(), QStringLiteral("ARTIKEL"), {{"AR_ARTIKELNUMMER", nr}, {"AR_BESTAND", bestand}});
    }
    void preis(const char* nr, int liste, double p, const QDateTime& aend, int adresse = 0)
    {
        test::insertRow(db(), QStringLiteral("PREISE"),
                        {{"ARTIKELNR", nr}, {"LISTE", liste}, {"PREIS", p}, {"ADRESSNR", adresse}, {"AENDDATUM", aend}});
    }
    // Each call prepares a new query, so nothing carries over from one selection to the next. An
    // empty return text means that the list was opened without a notice.
    QStringList run(const PreislistenAuswahl& a, const char* column = "HA_ARTIKELNUMMER")
    {
        kh::db::Query q(db());
        EXPECT_TRUE(preislisteAufbereiten(q, a).isEmpty());
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(QString::fromLatin1(column)).asString().trimmed();
        return out;
    }
};

TEST_P(PriceListsTest, ChangeWeeklyAndNormalLists)
{
    PreislistenAuswahl a;
    a.geaendertSeit = QDate::currentDate();
    kh::db::Query q(db());
    // With the price lists ticked by default a change list is turned down: the caller gets the
    // notice text and the query stays closed.
    EXPECT_EQ(preislisteAufbereiten(q, a), PreislistenEinHinweis);
    EXPECT_FALSE(q.Active());

    // One price list: the first ticked after "EK-Preise", changed since the day's start.
    a.listen.fill(false);
    // Index 1 stands for price list 2, as the index counts from 0. Article 100 therefore shows 1.5
    // from list 2 and not 2.5 from list 3. Article 200 is missing because its own price changed
    // yesterday and today's belongs to an address.
    a.listen[1] = true;
    EXPECT_EQ(run(a), QStringList{"100"});
    EXPECT_EQ(run(a, "PREIS"), QStringList{"1,5"});

    PreislistenAuswahl w;
    // The weekly list reaches back beyond today, so article 200 appears with yesterday's 3.5. It
    // has no stock, which shows that nurBestand has no effect here.
    w.woche = true;
    w.wochenListe = 2;
    w.nurBestand = true;   // not for the weekly table
    EXPECT_EQ(run(w), (QStringList{"100", "200"}));
    EXPECT_EQ(run(w, "PREIS"), (QStringList{"1,5", "3,5"})) << "no address's price";

    PreislistenAuswahl n;
    n.nurBestand = true;
    // Article 200 falls out for its stock of 0 and article 300 for its lock, which is left out
    // unless ohneGesperrte is turned off.
    EXPECT_EQ(run(n), QStringList{"100"});
    n.nurBestand = false;
    n.ohneGesperrte = false;
    // Sort 1 goes by product group and then by number: 100 and 300 are in group 1, 200 in group 2.
    n.sortierung = 1;
    EXPECT_EQ(run(n), (QStringList{"100", "300", "200"}));
    EXPECT_EQ(run(n, "P2"), (QStringList{"2,2", "2,2", "2,2"}));

    // Only "Preisliste 2": P2 shown, EK and the others hidden.
    n.ek = false;
    n.listen.fill(false);
    n.listen[1] = true;
    EXPECT_TRUE(preislistenSpalteSichtbar(n, QStringLiteral("P2")));
    EXPECT_FALSE(preislistenSpalteSichtbar(n, QStringLiteral("P1")));
    // "P10" must be told from "P1" by its whole name. Columns that hold no price, such as HA_WGR,
    // stay visible whatever is ticked.
    EXPECT_FALSE(preislistenSpalteSichtbar(n, QStringLiteral("P10")));
    EXPECT_FALSE(preislistenSpalteSichtbar(n, QStringLiteral("EK")));
    EXPECT_TRUE(preislistenSpalteSichtbar(n, QStringLiteral("HA_WGR")));
    EXPECT_EQ(preislistenTitel(QStringLiteral("HA_WGR")), QStringLiteral("WGR"));
    EXPECT_EQ(preislistenTitel(QStringLiteral("P2")), QStringLiteral("P2"));
}

TEST_P(PriceListsTest, RangesAndSelectionAreValues)
{
    PreislistenAuswahl a;
    a.ohneGesperrte = false;
    // The article numbers are compared from "150" with an open end, so 200 and 300 remain; 300
    // counts because locked articles are let in above.
    a.vonArt = QStringLiteral("150");
    EXPECT_EQ(run(a), (QStringList{"200", "300"}));
    a.vonArt = QStringLiteral("0");
    // The product group narrows the same selection further: only article 200 is in group 2.
    a.vonWgr = QStringLiteral("2");
    EXPECT_EQ(run(a), QStringList{"200"});
    a.vonWgr = QStringLiteral("0");
    // "B" typed in the second position compares only there.
    a.selektion = QStringLiteral(" B");
    a.absolut = true;
    EXPECT_EQ(run(a), (QStringList{"100", "300"}));
    // Here too the quotes are characters to compare with the code, and no article has them, so the
    // list is empty and does not hold every article.
    a.selektion = QStringLiteral("' OR '1'='1");
    EXPECT_TRUE(run(a).isEmpty());
    a.absolut = false;
    EXPECT_EQ(run(a).size(), 3) << "without absolute positions the code is not used";
}

KH_INSTANTIATE_DB_TEST(PriceListsTest);

} // namespace
