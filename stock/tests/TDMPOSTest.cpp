// The lot data module: the lot filter of lot management, the lines of the
// current lot, erasing settled lots, the report pipelines and the
// quality-assurance trace over GETQSSUM.
#include "stock/TDMPOS.h"
#include "stock/tests/LotFixture.h"

#include "core/db/DbError.h"
#include "core/report/DataPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kh;
using kh::db::DataSet;

namespace {

// Each test starts from the same four lots. They are mixed so that the filters cut differently:
// 800001 and 800004 are settled, 800002 is oversold, and 800004 still has stock although it is
// settled.
class DmPos : public kh::test::LotDbTest
{
protected:
    void SetUp() override
    {
        LotDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The third value is the last number taken: the next lot draws 800101, clear of the fixed
        // lots below.
        numberRange(800000, 999999, 800100);
        // Lots: number, article, supplier, purchase date, settled, stock.
        struct Lot { int nr; const char* art; int lief; QDate ek; bool erl; double bestand; };
        for (const Lot& l : {Lot{800001, "A1", 70002, QDate(2024, 3, 1), true, 0},
                             Lot{800002, "O'NEIL", 70001, QDate(2024, 3, 10), false, -5},
                             Lot{800003, "B2", 70001, QDate(2024, 4, 1), false, 20},
                             Lot{800004, "B2", 70001, QDate(2024, 3, 31), true, 0.5}})
            insertRow(QStringLiteral("PARTIE"),
                      {{"PA_NUMMER", l.nr}, {"PA_ARTIKEL", l.art}, {"PA_LIEFER", l.lief}, {"PA_EKDATUM", l.ek},
                       {"PA_ERLEDIGT", l.erl}, {"PA_EKMENGE", 100.0}, {"PA_VKMENGE", 100.0 - l.bestand},
                       {"PA_EKWERT", 200.0}, {"PA_VKWERT", 0.0}, {"PA_BESTAND", l.bestand}, {"PA_BELEGART", "L"},
                       {"PA_EKBELEG", l.nr - 800001 + 77}, {"PA_POSNR", 3}});
        pos = std::make_unique<TDMPOS>(db(), nummerZiehen());
    }
    void TearDown() override
    {
        // The module works on the fixture's connection, so it has to go before the base class
        // tears down.
        pos.reset();
        LotDbTest::TearDown();
    }

    // A document line written straight into the table.
    void line(const char* kz, const char* art, int beleg, int posnr, int partie, int adresse, const char* artikel,
              QDate datum, QDate liefdat, double kolli = 1)
    {
        // The text is built from the document number, "Zeile 1001" for 1001, so a test can tell
        // from it which line a row came from.
        insertRow(QStringLiteral("BELEGPOS"),
                  {{"BP_KENNZEICHEN", kz}, {"BP_BELEGART", art}, {"BP_BELEGNUMMER", beleg}, {"BP_POSNR", posnr},
                   {"BP_PARTIE", partie}, {"BP_ADRESSNR", adresse}, {"BP_HAUPTARTIKEL", artikel},
                   {"BP_BEZEICHNUNG", QStringLiteral("Zeile %1").arg(beleg)}, {"BP_DATUM", datum},
                   {"BP_LIEFDAT", liefdat}, {"BP_KART_ANZAHL", kolli}, {"BP_POSART", "A"}});
    }
    void header(const char* kz, const char* art, int nummer, const QString& name)
    {
        insertRow(QStringLiteral("BELEG"),
                  {{"BE_KENNZEICHEN", kz}, {"BE_BELEGART", art}, {"BE_NUMMER", nummer}, {"BE_NAME1", name}});
    }

    // Reads the field in the order of the data set, so the expected lists check the sorting as
    // well. The cursor ends behind the last row; a caller that then needs a row must call First or
    // Locate.
    static QList<qint64> column(DataSet& ds, const QString& field)
    {
        QList<qint64> values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values << ds.FieldByName(field).asInteger();
        return values;
    }
    // Like column, but trimmed, so that values padded to the column width equal the plain
    // literals.
    static QStringList texts(DataSet& ds, const QString& field)
    {
        QStringList values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values << ds.FieldByName(field).asString().trimmed();
        return values;
    }

    std::unique_ptr<TDMPOS> pos;
};

// Selektion 1 keeps settled lots, 2 open ones and 3 those with stock of at most 0; 0 and the
// unlisted 7 restrict nothing. Supplier 0 and an empty article add no condition, and the dates
// count only when both are set.
TEST_P(DmPos, LotFilter)
{
    struct Case
    {
        const char* name;
        int selektion;
        qint64 lieferant;
        const char* artikel;
        QDate von, bis;
        QList<qint64> lots;
    };
    const QDate none;
    // In "dates inclusive" lots 800002 and 800004 lie exactly on the two bounds, while 1 March and
    // 1 April fall just outside. In "all together" 800003 is bought on the upper bound, and
    // 800004, equal in supplier and article, drops out because it is settled.
    const Case cases[] = {
        {"all", 0, 0, "", none, none, {800001, 800002, 800003, 800004}},
        {"settled", 1, 0, "", none, none, {800001, 800004}},
        {"open", 2, 0, "", none, none, {800002, 800003}},
        {"stock at most 0", 3, 0, "", none, none, {800001, 800002}},
        {"other mode", 7, 0, "", none, none, {800001, 800002, 800003, 800004}},
        {"supplier", 0, 70001, "", none, none, {800002, 800003, 800004}},
        {"article", 0, 0, "B2", none, none, {800003, 800004}},
        {"article with a quote", 0, 0, "O'NEIL", none, none, {800002}},
        {"dates inclusive", 0, 0, "", QDate(2024, 3, 10), QDate(2024, 3, 31), {800002, 800004}},
        {"only from", 0, 0, "", QDate(2024, 3, 10), none, {800001, 800002, 800003, 800004}},
        {"only to", 0, 0, "", none, QDate(2024, 3, 1), {800001, 800002, 800003, 800004}},
        {"all together", 2, 70001, "B2", QDate(2024, 3, 1), QDate(2024, 4, 1), {800003}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pos->Selektion = c.selektion;
        pos->Lieferant = c.lieferant;
        pos->Artikel = QString::fromUtf8(c.artikel);
        pos->DatumVon = c.von;
        pos->DatumBis = c.bis;
        // The query is opened anew for each case, because the Close at the end also drops the
        // filter of that case.
        pos->Qy_Partie.Open();
        pos->PartieFilter(true);
        EXPECT_EQ(column(pos->Qy_Partie, QStringLiteral("PA_NUMMER")), c.lots);
        pos->Qy_Partie.Close();
    }
    // Closing switches the filter off.
    pos->Selektion = 1;
    pos->Qy_Partie.Open();
    pos->PartieFilter(true);
    pos->Qy_Partie.Close();
    pos->Qy_Partie.Open();
    // Selektion still asks for settled lots, which would be two. Four rows therefore show that
    // closing dropped the filter, not a changed field.
    EXPECT_FALSE(pos->PartieFilterAktiv());
    EXPECT_EQ(pos->Qy_Partie.RecordCount(), 4);
}

TEST_P(DmPos, LotsFromLotManagementPostWithTheirBalancesAndSettledOnesAreErased)
{
    pos->Qy_Partie.Open();
    ASSERT_TRUE(pos->Qy_Partie.Locate(QStringLiteral("PA_NUMMER"), 800003));
    pos->Qy_Partie.Edit();
    pos->Qy_Partie.FieldByName(QStringLiteral("PA_VKMENGE")).setValue(30.0);
    pos->Qy_Partie.FieldByName(QStringLiteral("PA_VKWERT")).setValue(90.0);
    pos->Qy_Partie.Post();
    const QString where = QStringLiteral(" FROM PARTIE WHERE PA_NUMMER = 800003");
    // Posting computes the balances from the stored amounts: stock 100 - 30 = 70, proceeds 90 -
    // 200 = -110, and -110 on a purchase value of 200 is -55 percent.
    EXPECT_EQ(number(QStringLiteral("SELECT PA_BESTAND") + where), 70);
    EXPECT_EQ(number(QStringLiteral("SELECT PA_ERLOES") + where), -110);
    EXPECT_EQ(number(QStringLiteral("SELECT PA_ERLPROZ") + where), -55);

    // A lot added here draws its number too.
    pos->Qy_Partie.Append();
    pos->Qy_Partie.Post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PARTIE WHERE PA_NUMMER = 800101")).toInt(), 1);

    pos->Qy_Partie.Close();
    // Only the settled flag decides: 800004 goes although 0.5 is left in stock, and 800002 stays
    // although its stock is negative. The result is the number of lots erased.
    EXPECT_EQ(pos->ErledigteLoeschen(), 2);
    pos->Qy_Partie.Open();
    EXPECT_EQ(column(pos->Qy_Partie, QStringLiteral("PA_NUMMER")), (QList<qint64>{800002, 800003, 800101}));
}

// Checks the two detail queries against the current lot, first on 800001 and then on 800002, and
// after that when the report can find the pipelines.
TEST_P(DmPos, LinesOfTheCurrentLotAndThePipelines)
{
    insertRow(QStringLiteral("KUNDEN"), {{"KD_NUMMER", 10001}, {"KD_NAME1", "Gemüse Meier"}});
    const QDate d(2024, 3, 5);
    line("V", "L", 1001, 1, 800001, 10001, "A1", d, d);
    line("L", "A", 5, 1, 800001, 0, "A1", d, d);
    line("V", "R", 1002, 1, 800002, 10001, "O'NEIL", d, d);
    line("E", "L", 77, 3, 800001, 70002, "A1", d, d);
    line("E", "L", 90, 1, 800002, 70001, "O'NEIL", d, d);
    header("E", "L", 77, QStringLiteral("Obsthof Süd"));
    // Same number and kind as the header above but another document type. A join without the type
    // would show the purchase line twice, once under this name.
    header("E", "R", 77, QStringLiteral("andere Rechnung"));

    pos->Qy_Partie.Open();
    // The details are opened while the lot query stands on its first row, 800001, and take their
    // lot from there. The stock line of kind L belongs to the sales side.
    pos->Qy_BelegPosVK.Open();
    pos->Qy_BelegPosEK.Open();
    EXPECT_EQ(texts(pos->Qy_BelegPosVK, QStringLiteral("BP_KENNZEICHEN")), (QStringList{"V", "L"}));
    pos->Qy_BelegPosVK.First();
    // This test writes no header for document 1001, so the name has to come from KUNDEN through
    // the address number 10001.
    EXPECT_EQ(pos->Qy_BelegPosVK.FieldByName(QStringLiteral("NAME")).asString().trimmed(), QStringLiteral("Gemüse Meier"));
    EXPECT_EQ(column(pos->Qy_BelegPosEK, QStringLiteral("BE_NUMMER")), QList<qint64>{77});
    EXPECT_EQ(texts(pos->Qy_BelegPosEK, QStringLiteral("BE_NAME1")), QStringList{"Obsthof Süd"});

    // The details follow the lot; a purchase line without its header is not shown.
    pos->Qy_Partie.Next();
    EXPECT_EQ(column(pos->Qy_BelegPosVK, QStringLiteral("BP_BELEGNUMMER")), QList<qint64>{1002});
    EXPECT_TRUE(pos->Qy_BelegPosEK.IsEmpty());

    // The pipelines are there for the report only while a lot window shows them.
    report::PipelineSet set;
    pos->PipelinesAnmelden(set);
    // Registering the same set a second time must not add the pipelines again; the count stays at
    // 4.
    pos->PipelinesAnmelden(set);
    EXPECT_EQ(set.all().size(), 4);
    // A hidden pipeline is still listed by all(), but find() does not return it.
    EXPECT_EQ(set.find(QStringLiteral("BDEP_PPartie")), nullptr);
    pos->PipelinesZeigen(true);
    for (const char* name : {"BDEP_PPartie", "BDEP_PBelegPosEK", "BDEP_PBelegPosVK", "BDEP_QSSUM"})
        EXPECT_NE(set.find(QString::fromLatin1(name)), nullptr) << name;
    // The pipeline delivers all four lots although the query stands on the second one.
    EXPECT_EQ(set.find(QStringLiteral("BDEP_PPartie"))->records().size(), 4);
    pos->PipelinesZeigen(false);
    EXPECT_EQ(set.find(QStringLiteral("BDEP_QSSUM")), nullptr);
}

// Adds the view GETQSSUM and the document lines it joins: two purchases that created lots, four
// sales that belong to the trace, and lines that resemble them but must stay out.
class QsTrace : public DmPos
{
protected:
    void SetUp() override
    {
        DmPos::SetUp();
        // DmPos::SetUp may have returned early without creating the module, so the same check is
        // needed again.
        if (IsSkipped() || HasFatalFailure())
            return;
        createQsView();
        // The purchase lines that created lots 800001 (document 77) and 800002 (78),
        // and lines that share a number or line number with them.
        line("E", "L", 77, 3, 800001, 70002, "A1", QDate(2024, 3, 1), QDate(2024, 3, 2), 10);
        line("E", "L", 78, 3, 800002, 70001, "O'NEIL", QDate(2024, 3, 10), QDate(2024, 3, 11), 10);
        // This line differs from the purchase of lot 800001 only in the type, the next one only in
        // the line number. A join that left out either would repeat the sales of that lot with
        // supplier 70009.
        line("E", "G", 77, 3, 0, 70009, "A1", QDate(2024, 3, 1), QDate(2024, 3, 2));
        line("E", "L", 77, 4, 0, 70009, "A1", QDate(2024, 3, 1), QDate(2024, 3, 2));
        header("E", "L", 77, QStringLiteral("Obsthof Süd"));
        // Only documents 77 and 1001 get a header. The other sales are expected in the trace all
        // the same, so a missing header must not drop a row.
        header("V", "L", 1001, QStringLiteral("Gemüse Meier"));
        // Sales lines: number, type, lot, customer, article, date, delivery date.
        line("V", "L", 1001, 1, 800001, 10003, "A1", QDate(2024, 3, 5), QDate(2024, 3, 9), 4);
        // Customers, dates and delivery dates each run in a different order across the four sales,
        // so sorting or filtering by the wrong column gives a different result.
        line("V", "R", 1002, 1, 800001, 10001, "A1", QDate(2024, 3, 7), QDate(2024, 3, 8));
        line("V", "L", 1006, 1, 800002, 10004, "O'NEIL", QDate(2024, 3, 12), QDate(2024, 3, 6));
        line("V", "G", 1007, 1, 800002, 10002, "O'NEIL", QDate(2024, 3, 20), QDate(2024, 3, 7));
        // Not part of the trace: offer, order, a line without lot, a stock batch line.
        line("V", "N", 1003, 1, 800001, 10001, "A1", QDate(2024, 3, 5), QDate(2024, 3, 5));
        line("V", "F", 1004, 1, 800001, 10001, "A1", QDate(2024, 3, 5), QDate(2024, 3, 5));
        line("V", "L", 1005, 2, 0, 10001, "A1", QDate(2024, 3, 5), QDate(2024, 3, 5));
        line("L", "A", 1008, 1, 800001, 0, "A1", QDate(2024, 3, 5), QDate(2024, 3, 5));
    }

    // Sets ranges wide enough for all four sales; a test then narrows the one it is about.
    // Selektion is left as it is and has to be set by the test.
    void everything()
    {
        pos->LieferantVon = 0;
        pos->LieferantBis = 99999;
        pos->KundeVon = 0;
        pos->KundeBis = 99999;
        pos->ArtikelVon = QString();
        pos->ArtikelBis = QStringLiteral("ZZZ");
        pos->DatumVon = QDate(2024, 1, 1);
        pos->DatumBis = QDate(2024, 12, 31);
    }
};

TEST_P(QsTrace, EachSaleOfALotWithThePurchaseThatCreatedIt)
{
    kh::db::Query q(db(), QStringLiteral("SELECT * FROM GETQSSUM ORDER BY VKBELEGNR"));
    q.Open();
    EXPECT_EQ(column(q, QStringLiteral("VKBELEGNR")), (QList<qint64>{1001, 1002, 1006, 1007}));
    EXPECT_EQ(column(q, QStringLiteral("EKBELEGNR")), (QList<qint64>{77, 77, 78, 78}));
    // Supplier 70009 of the similar purchase lines must not turn up here.
    EXPECT_EQ(column(q, QStringLiteral("EKADRESSNR")), (QList<qint64>{70002, 70002, 70001, 70001}));
    EXPECT_EQ(column(q, QStringLiteral("VKPARTIE")), column(q, QStringLiteral("EKPARTIE")));
    ASSERT_TRUE(q.Locate(QStringLiteral("VKBELEGNR"), 1001));
    const struct { const char* field; QVariant value; } expected[] = {
        {"VKARTIKEL", "A1"}, {"VKTEXT", "Zeile 1001"}, {"VKDATUM", QDate(2024, 3, 5)},
        {"VKLIEFDAT", QDate(2024, 3, 9)}, {"VKADRESSNR", 10003}, {"VKNAME", "Gemüse Meier"}, {"VKKOLLI", 4.0},
        {"VKTYP", "V"}, {"VKART", "L"}, {"EKDATUM", QDate(2024, 3, 1)}, {"EKLIEFDAT", QDate(2024, 3, 2)},
        {"EKNAME", "Obsthof Süd"}, {"EKTYP", "E"}, {"EKART", "L"}, {"EKPARTIE", 800001}};
    for (const auto& e : expected) {
        const QVariant v = q.FieldByName(QLatin1String(e.field)).value();
        // Texts are compared trimmed, dates as dates and the rest as doubles, so the test does not
        // depend on the exact number type the driver returns for a column.
        if (e.value.typeId() == QMetaType::QString)
            EXPECT_EQ(v.toString().trimmed(), e.value.toString()) << e.field;
        else if (e.value.typeId() == QMetaType::QDate)
            EXPECT_EQ(v.toDate(), e.value.toDate()) << e.field;
        else
            EXPECT_EQ(v.toDouble(), e.value.toDouble()) << e.field;
    }
}

TEST_P(QsTrace, RangesAndDatesAreBoundValues)
{
    struct Case
    {
        const char* name;
        std::function<void(TDMPOS&)> set;
        QList<qint64> belege;
    };
    // Customers 10002 to 10003 are the buyers of 1007 and 1001. The date case tells the date
    // columns apart: documents 1002 and 1006 are dated 7 and 12 March, whereas the delivery dates
    // in that range belong to 1001, 1002 and 1007.
    const Case cases[] = {
        {"everything", [](TDMPOS&) {}, {1001, 1002, 1006, 1007}},
        {"article range with quotes", [](TDMPOS& p) { p.ArtikelVon = "O'"; p.ArtikelBis = "O'ZZ"; }, {1006, 1007}},
        {"quote that would close a literal", [](TDMPOS& p) { p.ArtikelVon = "' OR ''='"; p.ArtikelBis = "' OR ''='"; }, {}},
        {"one article", [](TDMPOS& p) { p.ArtikelVon = "A1"; p.ArtikelBis = "A1"; }, {1001, 1002}},
        {"customers", [](TDMPOS& p) { p.KundeVon = 10002; p.KundeBis = 10003; }, {1001, 1007}},
        {"supplier", [](TDMPOS& p) { p.LieferantVon = 70001; p.LieferantBis = 70001; }, {1006, 1007}},
        {"dates inclusive",
         [](TDMPOS& p) { p.DatumVon = QDate(2024, 3, 7); p.DatumBis = QDate(2024, 3, 12); }, {1002, 1006}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields keep the values of the case before, so the ranges are opened again first.
        everything();
        // 99 is no sort order, so the rows come in no fixed order and are sorted below before
        // comparing.
        pos->Selektion = 99;
        c.set(*pos);
        pos->QsSumOeffnen();
        QList<qint64> belege = column(pos->Qy_QsSum, QStringLiteral("VKBELEGNR"));
        std::sort(belege.begin(), belege.end());
        EXPECT_EQ(belege, c.belege);
    }
    // The quotes of the article cases must not reach the statement: without any apostrophe in it,
    // the values can only have gone in as parameters.
    EXPECT_FALSE(pos->QsSumSQL().contains(u'\''));
    EXPECT_FALSE(pos->QsSumSQL().contains(QStringLiteral("ORDER BY")));
}

// Selektion, which picks the lots in PartieFilter, picks the sort column here.
TEST_P(QsTrace, SortOrders)
{
    everything();
    const struct { int mode; const char* column; } orders[] = {
        {0, "VKADRESSNR"}, {1, "EKADRESSNR"}, {2, "VKARTIKEL"}, {3, "VKLIEFDAT"}, {4, "EKLIEFDAT"}};
    for (const auto& o : orders) {
        SCOPED_TRACE(o.mode);
        pos->Selektion = o.mode;
        pos->QsSumOeffnen();
        QStringList values = texts(pos->Qy_QsSum, QString::fromLatin1(o.column));
        if (o.mode == 3 || o.mode == 4) {   // dates as sortable text
            values.clear();
            for (pos->Qy_QsSum.First(); !pos->Qy_QsSum.Eof(); pos->Qy_QsSum.Next())
                values << pos->Qy_QsSum.FieldByName(QLatin1String(o.column)).asDate().toString(Qt::ISODate);
        }
        // Comparing with a sorted copy lets equal values stand in any order, such as supplier
        // 70001, which occurs twice. Address numbers can be compared as text because they all have
        // five digits.
        QStringList sorted = values;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(values, sorted);
        EXPECT_EQ(values.size(), 4);
    }
    pos->Selektion = 3;
    pos->QsSumOeffnen();
    // By delivery date the sales run 6, 7, 8 and 9 March; by customer, below, they run from 10001
    // to 10004.
    EXPECT_EQ(column(pos->Qy_QsSum, QStringLiteral("VKBELEGNR")), (QList<qint64>{1006, 1007, 1002, 1001}));
    pos->Selektion = 0;
    pos->QsSumOeffnen();
    EXPECT_EQ(column(pos->Qy_QsSum, QStringLiteral("VKBELEGNR")), (QList<qint64>{1002, 1007, 1001, 1006}));
}

TEST_P(DmPos, TheFilterIsABoundConditionAndKeepsTheQueryOpen)
{
    // Compared as one value this text matches no article, so the list must be empty although lots
    // with article B2 exist.
    pos->Artikel = QStringLiteral("B2' OR ''='");
    pos->Selektion = 1;
    pos->Qy_Partie.Open();
    pos->PartieFilter(true);
    EXPECT_TRUE(pos->Qy_Partie.Active());
    EXPECT_TRUE(pos->Qy_Partie.IsEmpty());
    EXPECT_FALSE(pos->Qy_Partie.SQL().contains(u'\''));
    // Off again: every lot, the query still open; by article the order follows.
    pos->NachArtikel = true;
    // Artikel and Selektion are still set, but with false they no longer count. By article the
    // lots run A1, then B2 twice, then O'NEIL with 800002.
    pos->PartieFilter(false);
    EXPECT_TRUE(pos->Qy_Partie.Active());
    EXPECT_EQ(column(pos->Qy_Partie, QStringLiteral("PA_NUMMER")), (QList<qint64>{800001, 800003, 800004, 800002}));
}

TEST_P(DmPos, TheCheckCountsTheLotsShown)
{
    // Gives one of the two open lots a sales value, so that each of the last two pairs in the
    // check counts one lot on either side.
    db().exec(QStringLiteral("UPDATE PARTIE SET PA_VKWERT = 12.5 WHERE PA_NUMMER = 800003"));
    pos->Selektion = 2;
    pos->Qy_Partie.Open();
    pos->PartieFilter(true);
    pos->Qy_Partie.Last();
    // Lot 800002 with stock -5 counts as "ohne Bestand". The count covers both lots although the
    // cursor stood on the last one.
    EXPECT_EQ(pos->PartiePruefen(), (QStringList{"Protokoll", "----------------", "Erledigt            0",
                                                 "offen               2", "Mit Bestand         1",
                                                 "ohne Bestand        1", "Mit VK-Wert         1",
                                                 "ohne VK-Wert        1"}));
    // The check leaves the cursor on the first lot shown, not on 800003 where it was before.
    EXPECT_EQ(pos->Qy_Partie.FieldByName(QStringLiteral("PA_NUMMER")).asInteger(), 800002);
}

// Marking is all or nothing: one lot locked elsewhere stops it for every lot, and lots hidden by
// the filter are left alone.
TEST_P(DmPos, MarkingAllSettlesTheLotsShownOrNoneWhenOneIsInEditElsewhere)
{
    // Reads the flags from the table with a query of its own, independent of the filter and of the
    // rows the module holds.
    const auto settled = [&] {
        kh::db::Query q(db(), QStringLiteral("SELECT PA_NUMMER FROM PARTIE WHERE PA_ERLEDIGT = TRUE ORDER BY PA_NUMMER"));
        q.Open();
        return column(q, QStringLiteral("PA_NUMMER"));
    };
    // Another user holds lot 800003 in edit.
    auto other = openSecondConnection();
    kh::db::Query held(*other, QStringLiteral("SELECT * FROM PARTIE WHERE PA_NUMMER = 800003"));
    // Only a live query can be edited; Edit then holds the lock on the row until Cancel.
    held.setRequestLive(true);
    held.Open();
    held.Edit();

    pos->Qy_Partie.Open();
    try {
        pos->AlleKennzeichnen();
        ADD_FAILURE() << "no lock error";
    } catch (const kh::db::DbError& e) {
        EXPECT_TRUE(e.isLockError()) << e.what();
    }
    // Lot 800002 comes before the locked one and must not stay marked from a run that broke off.
    EXPECT_EQ(settled(), (QList<qint64>{800001, 800004}));
    // The rows shown are the stored ones again.
    ASSERT_TRUE(pos->Qy_Partie.Locate(QStringLiteral("PA_NUMMER"), 800002));
    EXPECT_FALSE(pos->Qy_Partie.FieldByName(QStringLiteral("PA_ERLEDIGT")).asBoolean());

    // Released: with the filter on only the lots shown are marked.
    held.Cancel();
    pos->Lieferant = 70001;
    pos->Selektion = 2;
    pos->PartieFilter(true);
    pos->AlleKennzeichnen();
    EXPECT_EQ(settled(), (QList<qint64>{800001, 800002, 800003, 800004}));
    db().exec(QStringLiteral("UPDATE PARTIE SET PA_ERLEDIGT = FALSE"));
    // All flags are cleared first, so the result shows just what this run marked: supplier 70002
    // has only lot 800001. PartieFilter is called again because a changed field takes effect only
    // through it.
    pos->Lieferant = 70002;
    pos->Selektion = 0;
    pos->PartieFilter(true);
    pos->AlleKennzeichnen();
    EXPECT_EQ(settled(), QList<qint64>{800001});
}

// QsSelektion fills blank bounds in the structure passed to it and takes the values over into the
// module, or throws and leaves the module as it was.
TEST_P(DmPos, TheQsSelectionGetsItsDefaultsAndRefusesABadDate)
{
    TDMPOS::QsFelder f;
    f.datumVon = QStringLiteral("01.03.2024");
    f.datumBis = QStringLiteral("31.03.2024");
    f.sortierung = 2;
    pos->QsSelektion(f);
    // Reads f itself, not the module: the defaults are written back to the caller.
    EXPECT_EQ((QStringList{f.lieferantVon, f.lieferantBis, f.kundeVon, f.kundeBis, f.artikelVon, f.artikelBis}),
              (QStringList{"0", "99999", "0", "99999", "0", "ZZZ"}));
    EXPECT_EQ(pos->LieferantBis, 99999);
    EXPECT_EQ(pos->ArtikelBis, QStringLiteral("ZZZ"));
    EXPECT_EQ(pos->DatumBis, QDate(2024, 3, 31));
    EXPECT_EQ(pos->Selektion, 2);

    // A day that does not exist, a missing date, and a customer number with a letter behind valid
    // dates. Each of them must be refused.
    for (const auto& [von, kunde] : {std::pair{"31.02.2024", "10"}, std::pair{"", "10"}, std::pair{"01.03.2024", "1x"}}) {
        SCOPED_TRACE(von);
        TDMPOS::QsFelder bad = f;
        bad.datumVon = QString::fromLatin1(von);
        bad.kundeBis = QString::fromLatin1(kunde);
        // The sort order, like the upper customer 10, differs from the accepted selection, so a
        // partial takeover would show in the checks below.
        bad.sortierung = 4;
        try {
            pos->QsSelektion(bad);
            ADD_FAILURE() << "taken over";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("QS-(2) "))) << e.what();
        }
        // Nothing of the refused selection was taken over.
        EXPECT_EQ(pos->KundeBis, 99999);
        EXPECT_EQ(pos->Selektion, 2);
    }
}

} // namespace

// A TEST_P suite runs only when it is instantiated. QsTrace needs a line of its own although it
// derives from DmPos, and it does not repeat the tests of DmPos.
KH_INSTANTIATE_DB_TEST(DmPos);
KH_INSTANTIATE_DB_TEST(QsTrace);
