// The daily and monthly statistics on both engines: the lines of a day by
// their filters, the day closing weighed by the stock sign and written back,
// the lot purchase prices taken into the sales lines, the daily values of a
// period in home currency and the gross profit of each day.
#include "stock/lists/TDMTGSTAT.h"
#include "stock/tests/StockFixture.h"

#include "core/db/RoundRatio.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QRandomGenerator>

#include <cmath>
#include <functional>
#include <map>
#include <random>

namespace {

using namespace kh;

const QDate Tag(2024, 3, 15);

class DailyStatisticsTest : public test::StockDbTest
{
protected:
    void SetUp() override
    {
        StockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        test::createTables(db(), {QStringLiteral("ZAHLUNGEN"), QStringLiteral("WAEHRUNG")});
        test::createViews(db(), {QStringLiteral("MSBELEG"), QStringLiteral("MSEK"), QStringLiteral("MSVK"),
                                 QStringLiteral("MSEKLD"), QStringLiteral("MSVKLD"), QStringLiteral("MSZAHL"),
                                 QStringLiteral("TS001"), QStringLiteral("TS002"), QStringLiteral("TS003")});
        registerStatisticsProcedures(kh::db::ProcedureRegistry::global());
        db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_BEZEICHNUNG, WA_FAKTOR) VALUES (1, 'EUR', 1)"));
    }

    struct Doc
    {
        const char* kz;
        const char* art;
        qint64 nummer;
        double netto;
        QDate datum = Tag;
        QDate liefdat = Tag;
    };
    void header(const Doc& d, int waehrkz = 1, double faktor = 1, bool euro = false)
    {
        insert(QStringLiteral("BELEG"),
               {{"BE_KENNZEICHEN", d.kz}, {"BE_BELEGART", d.art}, {"BE_NUMMER", d.nummer},
                {"BE_ADRESSNR", *d.kz == 'E' ? 70001 : 10001}, {"BE_DATUM", d.datum.isValid() ? QVariant(d.datum) : QVariant()},
                {"BE_LIEFDAT", d.liefdat.isValid() ? QVariant(d.liefdat) : QVariant()},
                {"BE_NETTO", QVariant::fromValue(Currency::fromDouble(d.netto))},
                {"BE_NETTOWARENWERT", QVariant::fromValue(Currency::fromDouble(d.netto))},
                {"BE_WARENWERT", QVariant::fromValue(Currency::fromDouble(d.netto))},
                {"BE_BRUTTO", QVariant::fromValue(Currency::fromDouble(d.netto))}, {"BE_PFANDWERT", 0},
                {"BE_WAEHRKZ", waehrkz}, {"BE_WAEHRFAKT", faktor}, {"BE_WAEHREURO", euro}, {"BE_STORNO", false}});
    }
    struct Pos
    {
        const char* kz;
        const char* art;
        qint64 nummer;
        double kolli;
        double preis;
        int lagfakt;
        QString artikel = QStringLiteral("A1");
        qint64 partie = 0;
        const char* posart = "A";
        QDate datum = Tag;
        QDate liefdat = Tag;
        qint64 adresse = -1;
    };
    void line(const Pos& p)
    {
        insert(QStringLiteral("BELEGPOS"),
               {{"BP_KENNZEICHEN", p.kz}, {"BP_BELEGART", p.art}, {"BP_BELEGNUMMER", p.nummer}, {"BP_POSART", p.posart},
                {"BP_HAUPTARTIKEL", p.artikel}, {"BP_BEZEICHNUNG", "Elstar"}, {"BP_PARTIE", p.partie},
                {"BP_ADRESSNR", p.adresse >= 0 ? p.adresse : (*p.kz == 'E' ? 70001 : 10001)},
                {"BP_DATUM", p.datum}, {"BP_LIEFDAT", p.liefdat}, {"BP_KART_ANZAHL", p.kolli}, {"BP_MENGE", p.kolli},
                {"BP_LMENGE", p.kolli}, {"BP_LAGFAKT", p.lagfakt}, {"BP_PREISART", 0},
                {"BP_EINZELPREIS", QVariant::fromValue(Currency::fromDouble(p.preis))},
                {"BP_LAGER", p.lagfakt != 0}});
    }
    // The day of the shared example: a purchase invoice of 10 at 2.345, sales
    // invoice 4, credit note 1 and delivery note 2 at 3.00, an offer of 5 and
    // a stock batch receipt of 2.
    void beispielTag()
    {
        header({"E", "R", 1, 23.45});
        header({"V", "R", 1, 12});
        header({"V", "G", 2, 3});
        header({"V", "L", 3, 6});
        header({"V", "N", 4, 15});
        line({"E", "R", 1, 10, 2.345, 1});
        line({"V", "R", 1, 4, 3, -1});
        line({"V", "G", 2, 1, 3, 1});
        line({"V", "L", 3, 2, 3, -1});
        line({"V", "N", 4, 5, 3, 0});
        line({"L", "Z", 0, 2, 0, 1});
    }
    std::vector<QVariantMap> rows(kh::db::DataSet& ds, const QStringList& fields)
    {
        std::vector<QVariantMap> out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QVariantMap m;
            for (const QString& f : fields)
                m.insert(f, ds.FieldByName(f).value());
            out.push_back(m);
        }
        return out;
    }
    static double num(const QVariant& v)
    {
        return v.typeId() == qMetaTypeId<Currency>() ? v.value<Currency>().toDouble() : v.toDouble();
    }
    static Currency cur(const QVariant& v) { return Currency::fromVariant(v); }
};

TEST_P(DailyStatisticsTest, LinesOfTheDayByKindDateRangesAndDeposit)
{
    line({"V", "R", 1, 4, 3, -1});
    line({"V", "G", 2, 1, 3, 1});
    line({"V", "K", 3, 1, 3, 1});
    line({"V", "N", 4, 5, 3, 0});
    line({"V", "R", 5, 1, 3, -1, QStringLiteral("10000")});
    line({"V", "R", 6, 1, 3, -1, QStringLiteral("9999"), 0, "A", Tag.addDays(-1), Tag});   // entered the day before
    line({"V", "R", 7, 1, 0.5, -1, QStringLiteral("3"), 0, "P"});                          // a deposit line
    line({"V", "R", 8, 1, 3, -1, QStringLiteral("A1"), 0, "A", Tag, Tag, 20000});          // another customer
    line({"E", "R", 1, 10, 2.345, 1});

    struct Case
    {
        const char* what;
        std::function<void(TagesAuswahl&)> change;
        std::vector<qint64> belege;
    };
    const Case cases[] = {
        {"defaults: article lines of invoices, credit notes, complaints, delivery notes", [](TagesAuswahl&) {}, {1, 2, 3, 5, 8}},
        {"no kind checked counts as all four",
         [](TagesAuswahl& a) { a.lieferscheine = a.rechnungen = a.gutschriften = a.reklamationen = false; }, {1, 2, 3, 5, 8}},
        {"credit notes only", [](TagesAuswahl& a) { a.lieferscheine = a.rechnungen = a.reklamationen = false; }, {2}},
        {"by delivery date", [](TagesAuswahl& a) { a.nachLieferdatum = true; }, {1, 2, 3, 5, 6, 8}},
        {"with deposit lines", [](TagesAuswahl& a) { a.mitPfand = true; }, {1, 2, 3, 5, 7, 8}},
        // "10000" lies between "0" and "9999" as text, on both engines
        {"article range by bytes", [](TagesAuswahl& a) { a.vonArtikel = QStringLiteral("1"); a.bisArtikel = QStringLiteral("9999"); },
         {5}},
        {"address range", [](TagesAuswahl& a) { a.vonAdresse = 15000; }, {8}},
        {"document range", [](TagesAuswahl& a) { a.vonBeleg = 2; a.bisBeleg = 3; }, {2, 3}},
    };
    TDMTGSTAT m(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TagesAuswahl a;
        a.tag = Tag;
        a.bisArtikel = QStringLiteral("ZZZ");
        c.change(a);
        a.sortierung = Tagessortierung::Belegnummer;
        tagesAufbereiten(m.Qy_TagVK, Tagesrichtung::Verkauf, a);
        std::vector<qint64> got;
        for (const QVariantMap& r : rows(m.Qy_TagVK, {QStringLiteral("BP_BELEGNUMMER")}))
            got.push_back(r.value(QStringLiteral("BP_BELEGNUMMER")).toLongLong());
        EXPECT_EQ(got, c.belege);
    }
    // the purchase lines carry the supplier's name, the sales lines the customer's
    TagesAuswahl a;
    a.tag = Tag;
    a.bisArtikel = QStringLiteral("ZZZ");   // "A1" lies above "99999999"
    tagesAufbereiten(m.Qy_TagEK, Tagesrichtung::Einkauf, a);
    ASSERT_EQ(m.Qy_TagEK.RecordCount(), 1);
    EXPECT_EQ(m.Qy_TagEK.FieldByName(QStringLiteral("LI_NAME1")).asString(), QStringLiteral("Sommer"));
    tagesAufbereiten(m.Qy_TagVK, Tagesrichtung::Verkauf, a);
    EXPECT_EQ(m.Qy_TagVK.FieldByName(QStringLiteral("KD_NAME1")).asString(), QStringLiteral("Meier"));
}

TEST_P(DailyStatisticsTest, DayClosingWeighsByStockSignAndWritesTheStock)
{
    beispielTag();
    db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_BESTAND = 5, AR_VTBESTAND = 1, AR_VTDATUM = ? WHERE AR_ARTIKELNUMMER = 'A1'"),
              {Tag.addDays(-1)});
    // a line of an article that is not in the article table, entered later at another price
    line({"V", "R", 9, 2, 4.5, -1, QStringLiteral("X9")});
    line({"V", "R", 10, 1, 4.75, -1, QStringLiteral("X9")});
    // an invoice line that moves no stock counts as neither receipt nor issue
    line({"V", "R", 1, 7, 3, 0});

    TDMTGSTAT m(db());
    TagesAuswahl a;
    a.tag = Tag;
    a.bisArtikel = QStringLiteral("ZZZ");   // "A1" lies above "99999999"
    abschlussAufbereiten(db(), a, a, false, Abschlusssortierung::Hauptartikel, m.MD_Abschluss);
    const QStringList f{"ARTIKELNR", "BELEGNR", "BESTAND", "VTBESTAND", "VORTAG", "ZUGANG", "ZGPREIS", "ABGANG", "AGPREIS",
                        "BESTANDNEU"};
    std::vector<QVariantMap> r = rows(m.MD_Abschluss, f);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["ARTIKELNR"].toString(), QStringLiteral("A1"));
    EXPECT_DOUBLE_EQ(num(r[0]["ZUGANG"]), 10);
    EXPECT_DOUBLE_EQ(num(r[0]["ABGANG"]), 5);   // 4 - 1 (credit note) + 2
    EXPECT_DOUBLE_EQ(num(r[0]["BESTANDNEU"]), 5);
    EXPECT_EQ(r[0]["BELEGNR"].toLongLong(), 1);    // the purchase document
    EXPECT_EQ(cur(r[0]["ZGPREIS"]), Currency::fromDouble(2.345));
    EXPECT_DOUBLE_EQ(num(r[0]["BESTAND"]), 5);
    EXPECT_DOUBLE_EQ(num(r[0]["VTBESTAND"]), 1);
    EXPECT_EQ(r[0]["VORTAG"].toDate(), Tag.addDays(-1));
    // the missing article: no stock, no closing date; sales only: the lowest sales document
    EXPECT_EQ(r[1]["ARTIKELNR"].toString(), QStringLiteral("X9"));
    EXPECT_DOUBLE_EQ(num(r[1]["VTBESTAND"]), 0);
    EXPECT_TRUE(r[1]["VORTAG"].isNull());
    EXPECT_EQ(r[1]["BELEGNR"].toLongLong(), 9);
    EXPECT_EQ(cur(r[1]["AGPREIS"]), Currency::fromDouble(4.75));   // the last entered line
    EXPECT_DOUBLE_EQ(num(r[1]["BESTANDNEU"]), -3);
    // every value in its field's type, whatever type the statement gave it
    const std::pair<const char*, int> typen[] = {{"ARTIKELNR", QMetaType::QString}, {"BELEGNR", QMetaType::LongLong},
                                                 {"BESTAND", QMetaType::Double},   {"VORTAG", QMetaType::QDate},
                                                 {"ZUGANG", QMetaType::Double},    {"ZGPREIS", qMetaTypeId<Currency>()},
                                                 {"ABGANG", QMetaType::Double},    {"BESTANDNEU", QMetaType::Double}};
    for (const auto& [feld, typ] : typen)
        EXPECT_EQ(r[0][QString::fromLatin1(feld)].typeId(), typ) << feld;

    // "Belegnummer" sorts by the document number
    abschlussAufbereiten(db(), a, a, false, Abschlusssortierung::Belegnummer, m.MD_Abschluss);
    r = rows(m.MD_Abschluss, f);
    EXPECT_EQ(r[0]["BELEGNR"].toLongLong(), 1);
    EXPECT_EQ(r[1]["BELEGNR"].toLongLong(), 9);

    // a line posted after the list was built: the closing writes the stock as it is now
    db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_BESTAND = 4 WHERE AR_ARTIKELNUMMER = 'A1'"));
    const QDate heute(2024, 3, 16);
    EXPECT_EQ(tagesabschlussSchreiben(db(), m.MD_Abschluss, heute), 1);
    EXPECT_DOUBLE_EQ(article("AR_VTBESTAND"), 4);
    EXPECT_DOUBLE_EQ(article("AR_BESTAND"), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT AR_VTDATUM FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'A1'")).toDate(), heute);
    r = rows(m.MD_Abschluss, f);
    const auto a1 = std::find_if(r.begin(), r.end(), [](const QVariantMap& x) { return x["ARTIKELNR"] == "A1"; });
    const auto x9 = std::find_if(r.begin(), r.end(), [](const QVariantMap& x) { return x["ARTIKELNR"] == "X9"; });
    EXPECT_DOUBLE_EQ(num((*a1)["VTBESTAND"]), 4);
    EXPECT_EQ((*a1)["VORTAG"].toDate(), heute);
    EXPECT_TRUE((*x9)["VORTAG"].isNull());
}

// Receipts come from the lines the purchase selection takes, issues from
// those the sales selection takes, whether the two selections agree or not.
TEST_P(DailyStatisticsTest, DayClosingTakesEachDirectionsOwnSelection)
{
    line({"E", "R", 1, 10, 2, 1});
    line({"E", "L", 5, 3, 2, 1, QStringLiteral("B2")});
    line({"V", "R", 1, 4, 3, -1});
    line({"V", "L", 6, 7, 3, -1, QStringLiteral("B2")});
    line({"V", "R", 8, 6, 3, -1, QStringLiteral("B2"), 0, "A", Tag.addDays(1), Tag.addDays(1)});
    TagesAuswahl alle;
    alle.tag = Tag;
    alle.bisArtikel = QStringLiteral("ZZZ");
    struct Fall
    {
        const char* name;
        std::function<void(TagesAuswahl& einkauf, TagesAuswahl& verkauf)> auswahl;
        std::map<QString, std::pair<double, double>> zugangAbgang;
    };
    const std::vector<Fall> faelle{
        {"the same selection", [](TagesAuswahl&, TagesAuswahl&) {}, {{"A1", {10, 4}}, {"B2", {3, 7}}}},
        {"purchases of A1 only", [](TagesAuswahl& e, TagesAuswahl&) { e.bisArtikel = QStringLiteral("A9"); },
         {{"A1", {10, 4}}, {"B2", {0, 7}}}},
        {"sales of B2 only", [](TagesAuswahl&, TagesAuswahl& v) { v.vonArtikel = QStringLiteral("B"); },
         {{"A1", {10, 0}}, {"B2", {3, 7}}}},
        {"sales invoices only", [](TagesAuswahl&, TagesAuswahl& v) { v.lieferscheine = false; },
         {{"A1", {10, 4}}, {"B2", {3, 0}}}},
        {"purchase delivery notes only", [](TagesAuswahl& e, TagesAuswahl&) { e.rechnungen = false; },
         {{"A1", {0, 4}}, {"B2", {3, 7}}}},
        {"sales of the next day", [](TagesAuswahl&, TagesAuswahl& v) { v.tag = Tag.addDays(1); },
         {{"A1", {10, 0}}, {"B2", {3, 6}}}},
        {"sales from document 6", [](TagesAuswahl&, TagesAuswahl& v) { v.vonBeleg = 6; },
         {{"A1", {10, 0}}, {"B2", {3, 7}}}},
    };
    TDMTGSTAT m(db());
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TagesAuswahl e = alle, v = alle;
        f.auswahl(e, v);
        abschlussAufbereiten(db(), e, v, false, Abschlusssortierung::Hauptartikel, m.MD_Abschluss);
        std::map<QString, std::pair<double, double>> got;
        for (const QVariantMap& r : rows(m.MD_Abschluss, {"ARTIKELNR", "ZUGANG", "ABGANG"}))
            got[r["ARTIKELNR"].toString()] = {num(r["ZUGANG"]), num(r["ABGANG"])};
        EXPECT_EQ(got, f.zugangAbgang);
    }
}

TEST_P(DailyStatisticsTest, DayClosingPerLotWithLotManagement)
{
    line({"E", "R", 7, 10, 2, 1, QStringLiteral("A1"), 101});
    line({"V", "R", 3, 4, 3, -1, QStringLiteral("A1"), 101});
    line({"V", "R", 2, 6, 3, -1, QStringLiteral("A1"), 102});
    db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_BESTAND = 0 WHERE AR_ARTIKELNUMMER = 'A1'"));
    TDMTGSTAT m(db());
    TagesAuswahl a;
    a.tag = Tag;
    a.bisArtikel = QStringLiteral("ZZZ");   // "A1" lies above "99999999"
    abschlussAufbereiten(db(), a, a, true, Abschlusssortierung::Hauptartikel, m.MD_Abschluss);
    std::vector<QVariantMap> r = rows(m.MD_Abschluss, {"PARTIE", "BELEGNR", "ZUGANG", "ABGANG"});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["PARTIE"].toLongLong(), 101);
    EXPECT_EQ(r[0]["BELEGNR"].toLongLong(), 7);
    EXPECT_DOUBLE_EQ(num(r[0]["ZUGANG"]), 10);
    EXPECT_DOUBLE_EQ(num(r[0]["ABGANG"]), 4);
    EXPECT_EQ(r[1]["PARTIE"].toLongLong(), 102);
    EXPECT_EQ(r[1]["BELEGNR"].toLongLong(), 2);
    EXPECT_DOUBLE_EQ(num(r[1]["ABGANG"]), 6);
    // the closing writes the article once and shows it on each of its lots' rows
    db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_BESTAND = 3 WHERE AR_ARTIKELNUMMER = 'A1'"));
    const QDate heute(2024, 3, 16);
    EXPECT_EQ(tagesabschlussSchreiben(db(), m.MD_Abschluss, heute), 1);
    r = rows(m.MD_Abschluss, {"PARTIE", "VTBESTAND", "VORTAG"});
    ASSERT_EQ(r.size(), 2u);
    for (const QVariantMap& x : r) {
        EXPECT_DOUBLE_EQ(num(x["VTBESTAND"]), 3) << x["PARTIE"].toLongLong();
        EXPECT_EQ(x["VORTAG"].toDate(), heute) << x["PARTIE"].toLongLong();
    }
    // without lot management one row for the article
    abschlussAufbereiten(db(), a, a, false, Abschlusssortierung::Hauptartikel, m.MD_Abschluss);
    EXPECT_EQ(m.MD_Abschluss.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(m.MD_Abschluss.FieldByName(QStringLiteral("ABGANG")).asFloat(), 10);
}

TEST_P(DailyStatisticsTest, LotPurchasePricesIntoTheSalesLinesOfTheDay)
{
    insert(QStringLiteral("PARTIE"), {{"PA_NUMMER", 101}, {"PA_ARTIKEL", "A1"}, {"PA_EKPREIS", QVariant::fromValue(Currency::fromDouble(1.25))}});
    insert(QStringLiteral("PARTIE"), {{"PA_NUMMER", 102}, {"PA_ARTIKEL", "A1"}, {"PA_EKPREIS", 0}});
    header({"V", "R", 1, 0});
    header({"V", "R", 2, 0, Tag.addDays(-1), Tag});
    header({"V", "R", 3, 0});
    line({"V", "R", 1, 4, 3, -1, QStringLiteral("A1"), 101});
    line({"V", "R", 1, 3, 3, -1, QStringLiteral("A1"), 0});                      // no lot
    line({"V", "R", 2, 2, 3, -1, QStringLiteral("A1"), 101, "A", Tag.addDays(-1), Tag}); // entered the day before
    line({"V", "R", 3, 5, 3, -1, QStringLiteral("A1"), 102});                    // lot without price
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_EKPREIS = 0.5"));
    db().exec(QStringLiteral("UPDATE BELEG SET BE_EKWERT = 99"));
    const auto ekpreis = [&](qint64 beleg) {
        return number(QStringLiteral("SELECT MAX(BP_EKPREIS) FROM BELEGPOS WHERE BP_BELEGNUMMER = ? AND BP_PARTIE > 0"), {beleg});
    };
    const auto ekwert = [&](qint64 beleg) {
        return number(QStringLiteral("SELECT BE_EKWERT FROM BELEG WHERE BE_NUMMER = ?"), {beleg});
    };

    kh::db::StoredProc sp(db(), QStringLiteral("SET_EKINVK"));
    sp.ParamByName(QStringLiteral("IDATUM")).setValue(Tag);
    sp.ParamByName(QStringLiteral("IART")).setValue(0);
    sp.ExecProc();
    EXPECT_DOUBLE_EQ(ekpreis(1), 1.25);
    EXPECT_DOUBLE_EQ(ekpreis(2), 0.5);
    EXPECT_DOUBLE_EQ(ekpreis(3), 0.5);
    EXPECT_DOUBLE_EQ(ekwert(1), 4 * 1.25 + 3 * 0.5);   // the touched document computed again
    EXPECT_DOUBLE_EQ(ekwert(2), 99);
    EXPECT_DOUBLE_EQ(ekwert(3), 99);

    // by delivery date the line entered the day before counts
    sp.ParamByName(QStringLiteral("IART")).setValue(1);
    sp.ExecProc();
    EXPECT_DOUBLE_EQ(ekpreis(2), 1.25);
    EXPECT_DOUBLE_EQ(ekwert(2), 2.5);

    // the settlement shows the lot lines with their purchase value: price times packages, or
    // times the quantity for a line priced by quantity
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_PREISART = 1, BP_MENGE = 12.5 WHERE BP_PARTIE = 102"));
    TDMTGSTAT m(db());
    m.Qy_Kommision.setSQL(kommissionZeilen(false, Kommissionssortierung::WgrPartie));
    m.Qy_Kommision.setParam(QStringLiteral("Datum"), Tag);
    m.Qy_Kommision.Open();
    std::vector<QVariantMap> r = rows(m.Qy_Kommision, {"PA_NUMMER", "BP_EKWERT", "KD_NAME1"});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["PA_NUMMER"].toLongLong(), 101);
    EXPECT_EQ(cur(r[0]["BP_EKWERT"]), Currency::fromDouble(5));
    EXPECT_EQ(r[0]["KD_NAME1"].toString(), QStringLiteral("Meier"));
    EXPECT_EQ(r[1]["PA_NUMMER"].toLongLong(), 102);
    EXPECT_EQ(cur(r[1]["BP_EKWERT"]), Currency::fromDouble(6.25));   // 0.50 x 12.5
}

TEST_P(DailyStatisticsTest, MonthlyValuesAndGrossProfitOfTheExampleDay)
{
    beispielTag();
    // another day in the month with purchases only, one in the next month
    header({"E", "R", 2, 7, Tag.addDays(2), Tag.addDays(2)});
    header({"V", "R", 9, 100, QDate(2024, 4, 2), QDate(2024, 4, 2)});
    header({"V", "R", 10, 50, QDate(), QDate()});   // no date: in no period

    TDMTGSTAT m(db());
    const Periode maerz{2024, 3};
    monatAufbereiten(m.Qy_MonatVK, Monatswerte::Verkauf, false, maerz);
    std::vector<QVariantMap> vk = rows(m.Qy_MonatVK, {"DATUM", "ART", "NETTO", "WOCHE", "QUARTAL", "JAHR"});
    ASSERT_EQ(vk.size(), 3u);   // credit note, delivery note, invoice; no offer
    EXPECT_EQ(vk[0]["ART"].toString(), QStringLiteral("G"));
    EXPECT_EQ(cur(vk[0]["NETTO"]), Currency::fromDouble(-3));
    EXPECT_EQ(vk[0]["WOCHE"].toInt(), 11);
    EXPECT_EQ(vk[0]["QUARTAL"].toInt(), 1);
    EXPECT_EQ(vk[0]["JAHR"].toInt(), 2024);

    erloeseAufbereiten(db(), false, maerz, m.MD_MOSUMME);
    const QStringList f{"DATUM", "NETTOEK", "NETTOVK", "ROHERLOES", "RE%", "RE%1", "WOCHE"};
    std::vector<QVariantMap> r = rows(m.MD_MOSUMME, f);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["DATUM"].toDate(), Tag);
    EXPECT_EQ(cur(r[0]["NETTOEK"]), Currency::fromDouble(23.45));
    EXPECT_EQ(cur(r[0]["NETTOVK"]), Currency::fromDouble(15));
    EXPECT_EQ(cur(r[0]["ROHERLOES"]), Currency::fromDouble(-8.45));
    EXPECT_DOUBLE_EQ(r[0]["RE%"].toDouble(), -56.33);
    // purchases only: the negative purchase amount, no percentage
    EXPECT_EQ(cur(r[1]["ROHERLOES"]), Currency::fromDouble(-7));
    EXPECT_DOUBLE_EQ(r[1]["RE%"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(r[1]["RE%1"].toDouble(), 0);

    // the whole year has the April day too
    erloeseAufbereiten(db(), false, Periode{2024, 0}, m.MD_MOSUMME);
    EXPECT_EQ(m.MD_MOSUMME.RecordCount(), 3);
    erloeseAufbereiten(db(), false, Periode{2023, 0}, m.MD_MOSUMME);
    EXPECT_EQ(m.MD_MOSUMME.RecordCount(), 0);
}

TEST_P(DailyStatisticsTest, DeliveryDateDaysAreAppendedAndForeignCurrencyComesHome)
{
    // delivered two days after the document date, in a currency at factor 2
    const QDate liefer = Tag.addDays(2);
    header({"V", "R", 1, 10, Tag, liefer}, 2, 2, false);
    header({"V", "R", 2, 10, Tag, liefer}, 3, 2, true);
    TDMTGSTAT m(db());
    monatAufbereiten(m.Qy_MonatVK, Monatswerte::Verkauf, false, Periode{2024, 3});
    ASSERT_EQ(m.Qy_MonatVK.RecordCount(), 1);
    EXPECT_EQ(cur(m.Qy_MonatVK.FieldByName(QStringLiteral("NETTO")).value()), Currency::fromDouble(25));

    const auto single = [&](bool euro) {
        db().exec(QStringLiteral("DELETE FROM BELEG"));
        header({"V", "R", 1, 10, Tag, liefer}, 2, 2, euro);
        monatAufbereiten(m.Qy_MonatVK, Monatswerte::Verkauf, false, Periode{2024, 3});
        return cur(m.Qy_MonatVK.FieldByName(QStringLiteral("NETTO")).value());
    };
    EXPECT_EQ(single(false), Currency::fromDouble(20));
    EXPECT_EQ(single(true), Currency::fromDouble(5));

    // by delivery date: the document date has a row without values, the delivery day its values
    erloeseAufbereiten(db(), true, Periode{2024, 3}, m.MD_MOSUMME);
    std::vector<QVariantMap> r = rows(m.MD_MOSUMME, {"DATUM", "NETTOVK"});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["DATUM"].toDate(), Tag);
    EXPECT_EQ(cur(r[0]["NETTOVK"]), Currency());
    EXPECT_EQ(r[1]["DATUM"].toDate(), liefer);
    EXPECT_EQ(cur(r[1]["NETTOVK"]), Currency::fromDouble(5));
}

// Empty currency marks take their defaults: no mark or no factor is home
// currency, no euro flag a plain foreign currency; a euro-flagged document
// without a usable home-currency factor (empty, 0, no row) converts by 1 over
// its own factor. An empty amount counts 0. The daily values and the gross
// profit read the same terms.
TEST_P(DailyStatisticsTest, EmptyCurrencyMarksAndAmountsTakeTheirDefaults)
{
    struct Case
    {
        const char* what;
        int waehrkz;
        bool euro;
        const char* change;   // after the header of amounts 10 (deposit 0) at factor 2
        double netto, andere;   // the net amount, the other three
    };
    const Case cases[] = {
        {"no currency mark", 2, false, "UPDATE BELEG SET BE_WAEHRKZ = NULL", 10, 10},
        {"no factor", 2, false, "UPDATE BELEG SET BE_WAEHRFAKT = NULL", 10, 10},
        {"no euro flag", 2, false, "UPDATE BELEG SET BE_WAEHREURO = NULL", 20, 20},
        {"euro-flagged, home factor 4", 3, true, "UPDATE WAEHRUNG SET WA_FAKTOR = 4", 20, 20},
        {"euro-flagged, empty home factor", 3, true, "UPDATE WAEHRUNG SET WA_FAKTOR = NULL", 5, 5},
        {"euro-flagged, home factor 0", 3, true, "UPDATE WAEHRUNG SET WA_FAKTOR = 0", 5, 5},
        {"euro-flagged, no home currency", 3, true, "DELETE FROM WAEHRUNG", 5, 5},
        {"empty amount at home", 1, false, "UPDATE BELEG SET BE_NETTO = NULL", 0, 10},
        {"empty amount abroad", 2, false, "UPDATE BELEG SET BE_NETTO = NULL", 0, 20},
    };
    TDMTGSTAT m(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(QStringLiteral("DELETE FROM BELEG"));
        db().exec(QStringLiteral("DELETE FROM WAEHRUNG"));
        db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_BEZEICHNUNG, WA_FAKTOR) VALUES (1, 'EUR', 1)"));
        header({"V", "R", 1, 10}, c.waehrkz, 2, c.euro);
        db().exec(QLatin1String(c.change));
        monatAufbereiten(m.Qy_MonatVK, Monatswerte::Verkauf, false, Periode{2024, 3});
        ASSERT_EQ(m.Qy_MonatVK.RecordCount(), 1);
        const QVariant netto = m.Qy_MonatVK.FieldByName(QStringLiteral("NETTO")).value();
        EXPECT_FALSE(netto.isNull());
        EXPECT_EQ(cur(netto), Currency::fromDouble(c.netto));
        for (const char* f : {"NETTOWARENWERT", "WARENWERT", "BRUTTO"})
            EXPECT_EQ(cur(m.Qy_MonatVK.FieldByName(QLatin1String(f)).value()), Currency::fromDouble(c.andere)) << f;
        EXPECT_EQ(cur(m.Qy_MonatVK.FieldByName(QStringLiteral("PFANDWERT")).value()), Currency());
        erloeseAufbereiten(db(), false, Periode{2024, 3}, m.MD_MOSUMME);
        ASSERT_EQ(m.MD_MOSUMME.RecordCount(), 1);
        EXPECT_EQ(cur(m.MD_MOSUMME.FieldByName(QStringLiteral("NETTOVK")).value()), Currency::fromDouble(c.netto));
        EXPECT_EQ(cur(m.MD_MOSUMME.FieldByName(QStringLiteral("NETTOVK1")).value()), Currency::fromDouble(c.andere));
    }
}

// Each header's amounts in the daily values are the exact rule's: in home
// currency the stored amount at four places, halves to even; in a foreign
// currency the amount times the document's factor (euro-flagged: times the
// home currency's factor over the document's), at four places, halves to
// even; credit notes negative. Halves a hair above or below from doubles,
// negatives, the largest amounts and many random ones, one header a day, on
// the document date (sales) and the delivery date (purchases).
TEST_P(DailyStatisticsTest, HeaderAmountsInHomeCurrencyRoundAsTheExactRuleAtTheEdges)
{
    std::vector<double> values{1.00005,  -1.00005, 1.00015,  -0.00015, 0.00005,       -0.00005,       2.675,
                               0.1 * 3,  12.3456,  -12.3456, 0,        1234567.00005, -1234567.00015, 99999999999.9999,
                               -99999999999.9999,   9999999999.99995,  0.29 * 3,      7.77775,        -7.77785};
    QRandomGenerator rng(36);
    for (int i = 0; i < 150; ++i) {
        const double magnitude = std::pow(10.0, double(rng.bounded(9)) - 2);
        values.push_back((double(rng.bounded(1000000)) * 10 + 5) / 100000.0 * magnitude / 100 * (rng.bounded(2) ? 1 : -1));
        values.push_back((rng.generateDouble() - 0.5) * magnitude);
    }
    struct Waehrung
    {
        int kz;
        double faktor;
        bool euro;
    };
    // home currency (also a foreign one without a factor), foreign, euro-flagged
    const Waehrung waehrungen[] = {{1, 1, false}, {1, 1, false}, {2, 0, false}, {2, 1.95583, false},
                                   {3, 2, false}, {3, 0.5, true}, {4, 40.3399, true}};
    const double waFaktor = 1.95583;
    db().exec(QStringLiteral("UPDATE WAEHRUNG SET WA_FAKTOR = ?"), {waFaktor});
    const char* const spalten[] = {"BE_NETTOWARENWERT", "BE_PFANDWERT", "BE_WARENWERT", "BE_NETTO", "BE_BRUTTO"};
    const size_t n = values.size();
    {
        kh::db::Transaction tx(db());
        for (size_t i = 0; i < n; ++i) {
            const Waehrung& w = waehrungen[i % std::size(waehrungen)];
            const QDate d = QDate(2024, 1, 1).addDays(qint64(i));
            // an amount times a factor beyond eleven places before the point has
            // more digits than SQLite's doubles carry: large ones in home currency only
            bool gross = false;
            for (size_t c = 0; c < 5; ++c)
                gross = gross || std::abs(values[(i + c) % n]) > 1e9;
            db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_DATUM, BE_LIEFDAT,"
                                     " BE_NETTOWARENWERT, BE_PFANDWERT, BE_WARENWERT, BE_NETTO, BE_BRUTTO, BE_WAEHRKZ,"
                                     " BE_WAEHRFAKT, BE_WAEHREURO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {i % 2 ? QStringLiteral("E") : QStringLiteral("V"), i % 3 ? QStringLiteral("R") : QStringLiteral("G"),
                       qint64(i), d, d, values[i], values[(i + 1) % n], values[(i + 2) % n], values[(i + 3) % n],
                       values[(i + 4) % n], gross ? 1 : w.kz, gross ? 1.0 : w.faktor, gross ? false : w.euro});
        }
        tx.commit();
    }
    // the stored values: PostgreSQL keeps amounts at four places, SQLite the
    // double; factors are doubles on both
    const auto operand = [&](const kh::db::Rows& r, int real) {
        return isPostgres() ? kh::db::exactOperand(r.value(real + 1).toString()) : kh::db::exactOperand(r.value(real).toDouble());
    };
    QString columns;
    for (const char* c : spalten)
        columns += QStringLiteral(", CAST(%1 AS REAL), CAST(%1 AS TEXT)").arg(QLatin1String(c));
    std::map<QDate, std::vector<qint64>> want;
    kh::db::Rows s = db().select(QStringLiteral("SELECT BE_DATUM, BE_BELEGART, BE_WAEHRKZ, BE_WAEHRFAKT, BE_WAEHREURO") + columns
                                 + QStringLiteral(" FROM BELEG"));
    const kh::db::ExactOperand one = kh::db::exactOperand(qint64(1));
    while (s.next()) {
        const int sign = s.value(1).toString() == u"G" ? -1 : 1;
        const double faktor = s.value(3).toDouble();
        std::vector<qint64>& w = want[s.value(0).toDate()];
        for (int c = 0; c < 5; ++c) {
            const kh::db::ExactOperand a = operand(s, 5 + 2 * c);
            qint64 v = 0;
            if (s.value(2).toInt() == 1 || faktor <= 0)
                v = kh::db::roundRatio(a, one, one, 4, true);
            else if (!s.value(4).toBool())
                v = kh::db::roundRatio(a, kh::db::exactOperand(faktor), one, 4, true);
            else
                v = kh::db::roundRatio(a, kh::db::exactOperand(waFaktor), kh::db::exactOperand(faktor), 4, true);
            w.push_back(sign * v);
        }
    }
    ASSERT_EQ(want.size(), n);
    size_t rows = 0;
    int mismatches = 0;
    for (const char* view : {"MSVK", "MSEKLD"}) {
        kh::db::Rows r = db().select(QStringLiteral("SELECT DATUM, NETTOWARENWERT, PFANDWERT, WARENWERT, NETTO, BRUTTO FROM %1")
                                         .arg(QLatin1String(view)));
        while (r.next()) {
            ++rows;
            const QDate d = r.value(0).toDate();
            for (int c = 0; c < 5; ++c) {
                const qint64 got = Currency::fromVariant(r.value(1 + c)).raw();
                if (got != want.at(d)[size_t(c)] && ++mismatches <= 10)
                    ADD_FAILURE() << view << " " << d.toString(Qt::ISODate).toStdString() << " " << spalten[c] << ": got " << got
                                  << ", exact " << want.at(d)[size_t(c)];
            }
        }
    }
    EXPECT_EQ(rows, n);
    EXPECT_EQ(mismatches, 0);

    // The gross profit's days add the same exact terms: net and net goods
    // value of the day's purchase (odd) or sales (even) header, the other
    // side empty, by document and by delivery date.
    TDMTGSTAT m(db());
    for (const bool nachLieferdatum : {false, true}) {
        erloeseAufbereiten(db(), nachLieferdatum, Periode{2024, 0}, m.MD_MOSUMME);
        EXPECT_EQ(size_t(m.MD_MOSUMME.RecordCount()), n);
        for (const QVariantMap& r : this->rows(m.MD_MOSUMME, {"DATUM", "NETTOEK", "NETTOEK1", "NETTOVK", "NETTOVK1"})) {
            const QDate d = r["DATUM"].toDate();
            const bool einkauf = QDate(2024, 1, 1).daysTo(d) % 2 != 0;
            const std::vector<qint64>& w = want.at(d);
            const auto got = [&](const char* f) { return Currency::fromVariant(r[QLatin1String(f)]); };
            const Currency netto = Currency::fromRaw(w[3]), warenwert = Currency::fromRaw(w[0]);
            SCOPED_TRACE(d.toString(Qt::ISODate).toStdString() + (nachLieferdatum ? " by delivery date" : ""));
            EXPECT_EQ(got(einkauf ? "NETTOEK" : "NETTOVK"), netto);
            EXPECT_EQ(got(einkauf ? "NETTOEK1" : "NETTOVK1"), warenwert);
            EXPECT_EQ(got(einkauf ? "NETTOVK" : "NETTOEK"), Currency());
            if (HasFailure())
                return;
        }
    }
}

TEST(MoSummeRule, GrossProfitAndPercentages)
{
    struct Case
    {
        double ek, ek1, vk, vk1;
        double re, re1;   // the percentages before
        double roh, wantRe, wantRe1;
    };
    const Case cases[] = {
        {23.45, 23.45, 15, 15, 0, 0, -8.45, -56.33, -56.33},
        {10, 8, 0, 0, 7, 9, -10, 7, 9},        // no sales: both percentages keep their values
        {10, 8, 20, 0, 7, 9, 10, 50, 9},       // no goods sales: only the second keeps it
        {0, 0, 3, 3, 0, 0, 3, 100, 100},
    };
    for (const Case& c : cases) {
        MoSumme s;
        s.nettoEK = Currency::fromDouble(c.ek);
        s.nettoEK1 = Currency::fromDouble(c.ek1);
        s.nettoVK = Currency::fromDouble(c.vk);
        s.nettoVK1 = Currency::fromDouble(c.vk1);
        s.re = c.re;
        s.re1 = c.re1;
        moSummeNachrechnen(s);
        EXPECT_EQ(s.roherloes, Currency::fromDouble(c.roh));
        EXPECT_DOUBLE_EQ(s.re, c.wantRe);
        EXPECT_DOUBLE_EQ(s.re1, c.wantRe1);
    }
}

TEST_P(DailyStatisticsTest, RandomAmountsAddUpExactly)
{
    std::mt19937_64 rnd(36);
    std::uniform_int_distribution<qint64> raw(-99999999, 99999999);   // four decimals
    std::map<QDate, Currency> netto, zahl;
    {
        kh::db::Transaction tx(db());
        for (int i = 0; i < 20000; ++i) {
            const QDate d = QDate(2024, 5, 1).addDays(i % 7);
            const Currency a = Currency::fromRaw(raw(rnd));
            const Currency z = Currency::fromRaw(raw(rnd));
            db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_DATUM, BE_LIEFDAT, BE_NETTO,"
                                     " BE_NETTOWARENWERT, BE_WAEHRKZ) VALUES ('V', 'R', ?, ?, ?, ?, ?, 1)"),
                      {i, d, d, QVariant::fromValue(a), QVariant::fromValue(a)});
            db().exec(QStringLiteral("INSERT INTO ZAHLUNGEN (ZA_ART, ZA_DATUM, ZA_ZAHLBETRAG) VALUES ('K', ?, ?)"),
                      {d, QVariant::fromValue(z)});
            netto[d] = netto[d] + a;
            zahl[d] = zahl[d] + z;
        }
        tx.commit();
    }
    TDMTGSTAT m(db());
    monatAufbereiten(m.Qy_MonatVK, Monatswerte::Verkauf, false, Periode{2024, 5});
    for (const QVariantMap& r : rows(m.Qy_MonatVK, {"DATUM", "NETTO", "NETTOWARENWERT"})) {
        EXPECT_EQ(cur(r["NETTO"]), netto[r["DATUM"].toDate()]);
        EXPECT_EQ(cur(r["NETTOWARENWERT"]), netto[r["DATUM"].toDate()]);
    }
    monatAufbereiten(m.Qy_MonatZA, Monatswerte::Zahlungen, false, Periode{2024, 0});
    EXPECT_EQ(m.Qy_MonatZA.RecordCount(), 7);
    for (const QVariantMap& r : rows(m.Qy_MonatZA, {"DATUM", "ZAHLBETRAG"}))
        EXPECT_EQ(cur(r["ZAHLBETRAG"]), zahl[r["DATUM"].toDate()]);
    erloeseAufbereiten(db(), false, Periode{2024, 5}, m.MD_MOSUMME);
    EXPECT_EQ(m.MD_MOSUMME.RecordCount(), 7);
    for (const QVariantMap& r : rows(m.MD_MOSUMME, {"DATUM", "NETTOVK", "ROHERLOES"})) {
        EXPECT_EQ(cur(r["NETTOVK"]), netto[r["DATUM"].toDate()]);
        EXPECT_EQ(cur(r["ROHERLOES"]), netto[r["DATUM"].toDate()]);
    }
}

KH_INSTANTIATE_DB_TEST(DailyStatisticsTest);

} // namespace
