// The document journal, the turnover statistics, the revenue list and the
// customer/supplier turnover on both engines: statements, ranges, signs,
// home currency, byte-wise article ranges and money sums that equal the
// amounts added as Currency.
#include "stock/lists/DocumentJournal.h"
#include "stock/lists/TDMKLUMSATZ.h"
#include "stock/lists/TDMSTATISTIK.h"

#include "core/app/StatementRunner.h"
#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Field.h"
#include "core/db/ReadingLogin.h"
#include "core/db/RoundRatio.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <stdexcept>

namespace {

using namespace kh;

// Read once when the program starts, so the stored lines and the ranges of all tests use the same
// day even if the run passes midnight.
const QDate kHeute = QDate::currentDate();

// Stores document lines and runs the turnover statistics over them. A test fills an UmsatzAuswahl
// as the user would, run() turns it into ranges, has the module prepare the page and hands back
// the page's result table.
class StatisticsLists : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // The base SetUp may skip or fail and still return here; without a database the statements
        // below must not run.
        if (IsSkipped() || HasFatalFailure()) return;
        test::createTables(db(), {"BELEG", "BELEGPOS", "KUNDEN", "LIEFER", "HAUPTARTIKEL", "ARTIKEL", "WAEHRUNG", "PROTOKOLL"});
        test::createViews(db(), {"BELEGJOURNAL", "ERLOESE"});
        // On PostgreSQL a separate reading login, named after the current database, is set up as
        // well. The other engine has no such step here.
        if (isPostgres()) {
            const QString database = db().selectValue(QStringLiteral("SELECT current_database()")).toString();
            ASSERT_TRUE(kh::db::setUpReadingLogin(db(), kh::db::readingLoginName(database)));
        }
        // The customer has a selection code but neither address group nor country key, and the
        // supplier has none of the three. The range tests rely on these gaps.
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_SELEKT) VALUES (10000, 'Obsthof Berger', 'A B')"));
        db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1) VALUES (70000, 'Gemüse Adler')"));
        article("A1", "Elstar", 1);
    }

    // Number and name go into both article tables, the product group only into HAUPTARTIKEL and
    // the price dekpreis only into ARTIKEL.
    void article(const char* nr, const char* name, int wgr, double dekpreis = 0)
    {
        db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_WGR) VALUES (?, ?, ?)"),
                  {QString::fromLatin1(nr), QString::fromUtf8(name), wgr});
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_DEKPREIS) VALUES (?, ?, ?)"),
                  {QString::fromLatin1(nr), QString::fromUtf8(name), dekpreis});
    }

    // The defaults make one sales invoice line of customer 10000, dated today. The tests fill the
    // members by position, so their order must not change, and a test that needs wgr has to give
    // all members before it. lagfakt is -1 where goods leave the stock and 1 where they come in.
    struct Pos
    {
        const char* kz = "V";
        const char* art = "R";
        qint64 beleg = 1;
        QString artikel = QStringLiteral("A1");
        qint64 adresse = 10000;
        double menge = 1;
        double preis = 0;
        int lagfakt = -1;
        QDate datum = kHeute;
        int wgr = 1;
    };
    // Net amount and goods value are both quantity times price, and the delivery date equals the
    // document date. The purchase price is fixed at 1.5, so a line of 5 pieces has a purchase
    // value of 7.5.
    void pos(const Pos& p)
    {
        const double netto = p.menge * p.preis;
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSART, BP_HAUPTARTIKEL,"
                                 " BP_BEZEICHNUNG, BP_ADRESSNR, BP_KART_ANZAHL, BP_MENGE, BP_EINZELPREIS, BP_WARENWERT, BP_NETTO,"
                                 " BP_LAGFAKT, BP_DATUM, BP_LIEFDAT, BP_WGR, BP_PREISART, BP_EKPREIS)"
                                 " VALUES (?, ?, ?, 'A', ?, 'Elstar', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1.5)"),
                  {QString::fromLatin1(p.kz), QString::fromLatin1(p.art), p.beleg, p.artikel, p.adresse, p.menge, p.menge,
                   p.preis, netto, netto, p.lagfakt, p.datum, p.datum, p.wgr});
    }
    // One article, customer and supplier, today: purchase invoice 10 at 2.345,
    // sales invoice 4, credit note 1 and delivery note 2 at 3.00, an offer of 5
    // and a stock batch receipt of 2.
    void tagesFixture()
    {
        // These make six lines in BELEGPOS, a number the test with the writing statement file
        // counts on.
        pos({"E", "R", 1, "A1", 70000, 10, 2.345, 1});
        pos({"V", "R", 2, "A1", 10000, 4, 3, -1});
        pos({"V", "G", 3, "A1", 10000, 1, 3, 1});
        pos({"V", "L", 4, "A1", 10000, 2, 3, -1});
        pos({"V", "N", 5, "A1", 10000, 5, 3, -1});
        pos({"L", "Z", 6, "A1", 0, 2, 0, 1});
    }

    UmsatzAuswahl auswahl(UmsatzSeite seite)
    {
        UmsatzAuswahl a;
        a.seite = seite;
        return a;
    }
    // The table returned belongs to the module and is filled anew by each run of the same page, so
    // a reference taken earlier shows the latest result. SetParameter comes first because it fills
    // the ranges that the statement is run with.
    kh::db::MemTable& run(TDMSTATISTIK& m, const UmsatzAuswahl& a)
    {
        // A new range object for each run keeps countries of an earlier run from staying in force
        // on the article page.
        UmsatzBereich b;
        SetParameter(a, b, kHeute);
        m.aufbereiten(runner(), a, b);
        return m.ergebnis(a.seite);
    }
    // Made on first use, since db() is not ready when the fixture is constructed; afterwards all
    // runs of a test share it.
    StatementRunner& runner()
    {
        if (!m_runner)
            m_runner = std::make_unique<StatementRunner>(db());
        return *m_runner;
    }
    static Currency money(kh::db::DataSet& ds, const char* f) { return ds.FieldByName(QString::fromLatin1(f)).asCurrency(); }
    static double number(kh::db::DataSet& ds, const char* f) { return ds.FieldByName(QString::fromLatin1(f)).asFloat(); }
    // The result of parse is used without a check, so the text must be a valid amount with a
    // decimal point.
    static Currency cur(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

    std::unique_ptr<StatementRunner> m_runner;
};

TEST_P(StatisticsLists, CustomerAndSupplierStatisticCountInvoicesAndCreditNotesAndDeliveriesForOneRun)
{
    tagesFixture();
    TDMSTATISTIK m(db());
    // A copy of the statement from before the runs, to show below that the extra document kind
    // goes into one run's text and not into the holder.
    const QStringList holder = m.SQLKunden;
    auto& kunden = run(m, auswahl(Kundenumsatz));
    ASSERT_EQ(kunden.RecordCount(), 1);
    // Invoice 4 minus credit note 1 gives 3 pieces, 12 - 3 gives 9.00, and 9 / 3 the price of
    // 3.00. Delivery note, offer and stock batch do not count.
    EXPECT_DOUBLE_EQ(number(kunden, "MENGE"), 3);
    EXPECT_EQ(money(kunden, "UMSATZ"), cur("9"));
    EXPECT_EQ(money(kunden, "PREIS"), cur("3"));

    UmsatzAuswahl mitLS = auswahl(Kundenumsatz);
    mitLS.mitLieferscheinen = true;
    QVariantMap werte;
    UmsatzBereich b;
    SetParameter(mitLS, b, kHeute);
    // The statement is fetched as text first: the kinds with 'L' must appear in exactly one place.
    const QString text = m.anweisung(mitLS, b, werte);
    EXPECT_EQ(text.count(QStringLiteral("('R','G','L')")), 1) << text.toStdString();
    // The return value can be dropped because kunden refers to the same table. With the delivery
    // note the run gives 3 + 2 = 5 pieces and 9 + 6 = 15.00.
    run(m, mitLS);
    EXPECT_DOUBLE_EQ(number(kunden, "MENGE"), 5);
    EXPECT_EQ(money(kunden, "UMSATZ"), cur("15"));
    EXPECT_EQ(m.SQLKunden, holder) << "the holder keeps its kinds";
    run(m, auswahl(Kundenumsatz));
    EXPECT_DOUBLE_EQ(number(kunden, "MENGE"), 3) << "the next run has no delivery notes";

    auto& liefer = run(m, auswahl(Lieferantenumsatz));
    ASSERT_EQ(liefer.RecordCount(), 1);
    // 10 pieces at 2.345 make 23.45. Purchases count as positive on the supplier page although
    // their stock sign is the opposite of a sale's.
    EXPECT_DOUBLE_EQ(number(liefer, "MENGE"), 10);
    EXPECT_EQ(money(liefer, "UMSATZ"), cur("23.45"));
    EXPECT_EQ(liefer.FieldByName(QStringLiteral("LI_NAME1")).asString().trimmed(), QStringLiteral("Gemüse Adler"));

    // outside the period, or by delivery date outside it: nothing
    UmsatzAuswahl gestern = auswahl(Kundenumsatz);
    gestern.bisDatum = kHeute.addDays(-1);
    EXPECT_EQ(run(m, gestern).RecordCount(), 0);
    // The fixture gives both dates the same day, so switching to the delivery date must not bring
    // the lines back.
    gestern.nachLieferdatum = true;
    EXPECT_EQ(run(m, gestern).RecordCount(), 0);
}

TEST_P(StatisticsLists, SelectionCodesAndCountriesAreBoundValues)
{
    tagesFixture();
    TDMSTATISTIK m(db());
    UmsatzAuswahl a = auswahl(Kundenumsatz);
    // The code is typed in lower case and still finds 'A B': it is compared in capitals and as the
    // beginning of the stored code.
    a.selektion = QStringLiteral("a");
    EXPECT_EQ(run(m, a).RecordCount(), 1) << "'A%' matches 'A B'";
    a.selektion = QStringLiteral("x' OR '1'='1");
    EXPECT_EQ(run(m, a).RecordCount(), 0);
    a.selektion.clear();
    a.vonLand = QStringLiteral("D");
    EXPECT_EQ(run(m, a).RecordCount(), 0) << "no country key lies before 'D'";
    // With 'DE' the customer lies within 'D' to the default end 'ZZ'. The group 12 set here is for
    // the next two checks, where a range from 13 must exclude it.
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_LAENDERSCHLUESSEL = 'DE', KD_ADRGR = 12"));
    a.sortierung = 2;
    EXPECT_EQ(run(m, a).RecordCount(), 1);
    a.vonGruppe = QStringLiteral("13");
    EXPECT_EQ(run(m, a).RecordCount(), 0);
    // A group that is no number is refused before any statement runs, unlike an article or address
    // number, where text counts as an empty field.
    a.vonGruppe = QStringLiteral("1x");
    UmsatzBereich b;
    EXPECT_THROW(SetParameter(a, b, kHeute), std::invalid_argument);
}

// An address without group or country key, a line without product group:
// they count as group 0 and country '' against the ranges, set or not.
TEST_P(StatisticsLists, EmptyGroupsAndCountriesCountAsZeroAndEmptyInTheRanges)
{
    // Two addresses on each side: the base ones without group and country, the added ones with
    // group 3 and 'DE'. Each case below can be read as which of the two it lets in.
    pos({"V", "R", 2, "A1", 10000, 4, 3, -1});
    pos({"E", "R", 1, "A1", 70000, 10, 2.345, 1});
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_ADRGR, KD_LAENDERSCHLUESSEL) VALUES (10001, 'Hof Linde', 3, 'DE')"));
    db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_ADRGR, LI_LAENDERSCHLUESSEL) VALUES (70001, 'Gut Au', 3, 'DE')"));
    pos({"V", "R", 3, "A1", 10001, 1, 3, -1});
    pos({"E", "R", 4, "A1", 70001, 1, 3, 1});
    // pos() always stores a product group, so it is taken away afterwards.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_WGR = NULL"));
    struct Case
    {
        const char* vonGruppe;
        const char* bisGruppe;
        const char* vonLand;
        const char* bisLand;
        int adressen;     // rows of the customer and of the supplier page
        bool artikel;     // the article page shows the line without group
    };
    // Blank ends stand for the full range. With "0" to "2" and up to "A" only the address without
    // entries fits, as 3 lies above 2 and 'DE' above 'A'. With 4 to 9 both groups, 0 and 3, lie
    // below the range.
    const Case cases[] = {
        {"", "", "", "", 2, true},         // the full ranges
        {"0", "0", "", "", 1, true},       // group 0 only: the empty ones
        {"1", "", "", "", 1, false},       // from 1: not the empty ones
        {"", "", "A", "", 1, true},        // from 'A': not the empty country
        {"", "", "", "A", 1, true},        // up to 'A': the empty country only
        {"0", "2", "", "A", 1, true},
        {"4", "9", "", "", 0, false},
    };
    TDMSTATISTIK m(db());
    for (const Case& c : cases) {
        for (UmsatzSeite seite : {Kundenumsatz, Lieferantenumsatz}) {
            UmsatzAuswahl a = auswahl(seite);
            a.vonGruppe = QString::fromLatin1(c.vonGruppe);
            a.bisGruppe = QString::fromLatin1(c.bisGruppe);
            a.vonLand = QString::fromLatin1(c.vonLand);
            a.bisLand = QString::fromLatin1(c.bisLand);
            EXPECT_EQ(run(m, a).RecordCount(), c.adressen)
                << seite << " " << c.vonGruppe << ".." << c.bisGruppe << " " << c.vonLand << ".." << c.bisLand;
        }
        // The same group fields mean the product group on this page. Both sales lines are of
        // article A1, so they make one row or none.
        UmsatzAuswahl a = auswahl(Artikelumsatz);
        a.vonGruppe = QString::fromLatin1(c.vonGruppe);
        a.bisGruppe = QString::fromLatin1(c.bisGruppe);
        EXPECT_EQ(run(m, a).RecordCount(), c.artikel ? 1 : 0) << c.vonGruppe << ".." << c.bisGruppe;
    }
}

TEST_P(StatisticsLists, EmptyFieldsFallBackToTheFullRanges)
{
    struct Case
    {
        UmsatzSeite seite;
        qint64 bisNummer, bisGruppe;
        const char* bisLand;
    };
    // The highest group differs by page, 9999 for customers and 99999 for suppliers.
    for (const Case& c : {Case{Kundenumsatz, 999999, 9999, "ZZ"}, Case{Lieferantenumsatz, 999999, 99999, "ZZ"}}) {
        UmsatzAuswahl a;
        a.seite = c.seite;
        // Text that is no number counts like an empty field here, so the range starts at 0.
        a.vonNummer = QStringLiteral("abc");
        UmsatzBereich b;
        SetParameter(a, b, kHeute);
        EXPECT_EQ(b.vonNummer, 0);
        EXPECT_EQ(b.bisNummer, c.bisNummer);
        EXPECT_EQ(b.vonGruppe, 0);
        EXPECT_EQ(b.bisGruppe, c.bisGruppe);
        EXPECT_EQ(b.vonLand, QString());
        EXPECT_EQ(b.bisLand, QString::fromLatin1(c.bisLand));
        EXPECT_EQ(b.vonDatum, QDate(1899, 12, 31));
        EXPECT_EQ(b.bisDatum, kHeute);
    }
    UmsatzAuswahl a;
    a.seite = Artikelumsatz;
    UmsatzBereich b;
    // The range object is both input and output: the article page has no countries of its own and
    // leaves those it finds, so 'AT' must still be there after SetParameter.
    b.vonLand = QStringLiteral("AT");   // the last address run's countries stay
    SetParameter(a, b, kHeute);
    EXPECT_EQ(b.vonArtikel, QStringLiteral("0"));
    EXPECT_EQ(b.bisArtikel, QStringLiteral("ZZZZZZZZZZ"));
    EXPECT_EQ(b.bisGruppe, 99999);
    // Names and values are two lists of the same order, so index 4 is VonLand and index 6
    // VonDatum. Dates are handed over as text in the form dd.MM.yyyy.
    QVariantList names, values;
    SetSQLTemp(a, b, names, values);
    EXPECT_EQ(names, (QVariantList{"VonArtikel", "BisArtikel", "VonWGR", "BisWGR", "VonLand", "BisLand", "VonDatum", "BisDatum"}));
    EXPECT_EQ(values.value(4).toString(), QStringLiteral("AT"));
    EXPECT_EQ(values.value(6).toString(), QStringLiteral("31.12.1899"));
}

TEST_P(StatisticsLists, ArticleStatisticPerDirectionAndByteWiseArticleRanges)
{
    article("10000", "Zwiebeln", 2);
    article("9999", "Lauch", 3);
    tagesFixture();
    // All members up to the date are spelled out here only to reach the last one, the product
    // group of the line.
    pos({"V", "R", 7, "10000", 10000, 1, 2, -1, kHeute, 2});
    pos({"V", "R", 8, "9999", 10000, 1, 4, -1, kHeute, 3});
    TDMSTATISTIK m(db());
    UmsatzAuswahl a = auswahl(Artikelumsatz);
    // Reads the selection by reference and runs the statement anew on each call, so changes to a
    // made in between take effect. It leaves the result table at its end.
    const auto rows = [&](const char* field) {
        QStringList l;
        auto& t = run(m, a);
        for (t.First(); !t.Eof(); t.Next())
            l << t.FieldByName(QString::fromLatin1(field)).asString().trimmed();
        return l;
    };
    // "0".."ZZZZZZZZZZ" holds every number; "10000" sorts before "9999"
    EXPECT_EQ(rows("BP_HAUPTARTIKEL"), (QStringList{"10000", "9999", "A1"}));
    // Compared byte by byte, "10000" lies below "9" because its first character is smaller, and
    // "A1" lies above "9999". Only "9999" is inside, while a numeric comparison would put 10000
    // above 9.
    a.vonNummer = QStringLiteral("9");
    a.bisNummer = QStringLiteral("9999");
    EXPECT_EQ(rows("BP_HAUPTARTIKEL"), (QStringList{"9999"}));
    a.vonNummer = QStringLiteral("A");
    // The empty end becomes "ZZZZZZZZZZ", so the range from "A" holds A1 and leaves out both
    // numeric articles.
    a.bisNummer.clear();
    auto& t = run(m, a);
    ASSERT_EQ(t.RecordCount(), 1);
    // NETTO adds the amounts as stored, 12 + 3 = 15, while UMSATZ takes the credit note off, 12 -
    // 3 = 9.
    EXPECT_EQ(money(t, "NETTO"), cur("15")) << "12 + 3, unsigned";
    EXPECT_EQ(money(t, "UMSATZ"), cur("9"));
    // With purchases the article has one row for each direction, 'E' before 'V'.
    a.mitEinkauf = true;
    EXPECT_EQ(rows("BP_KENNZEICHEN"), (QStringList{"E", "V"}));
    // rows() went through to the end, so the table is set back to the purchase row. Its turnover
    // is 10 times 2.345 with the sign reversed.
    t.First();
    EXPECT_EQ(money(m.Qy_Artikel, "UMSATZ"), cur("-23.45")) << "purchases enter with the opposite sign";
    a.mitEinkauf = false;
    // The three articles have the product groups 1, 2 and 3, so this order differs from the one by
    // number.
    a.sortierung = 1;
    a.vonNummer.clear();
    EXPECT_EQ(rows("BP_HAUPTARTIKEL"), (QStringList{"A1", "10000", "9999"})) << "by product group";
}

TEST_P(StatisticsLists, StatementFilesReplaceTheBuiltInOnesAndNeverWrite)
{
    // the shipped files are the built-in statements
    const QStringList builtIn[] = {TDMSTATISTIK::standardKunden(), TDMSTATISTIK::standardLiefer(),
                                   TDMSTATISTIK::standardArtikel(), TDMSTATISTIK::standardArtikelEK()};
    // The comparison is exact to the byte: lines end in CR LF, the last one too, and the text is
    // UTF-8. A statement changed in the code has to be changed in its file as well, and an editor
    // that converts line ends breaks the match.
    for (int i = 0; i < 4; ++i) {
        QFile f(QStringLiteral(KH_SOURCE_DIR "/data/sql/") + TDMSTATISTIK::dateiName(i));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << i;
        EXPECT_EQ(QString::fromUtf8(f.readAll()), builtIn[i].join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")) << i;
    }

    tagesFixture();
    QTemporaryDir dir;
    // The file is a local object, so it is closed and written out on leaving the lambda, before
    // the module reads it. The ASSERT ends only the lambda, not the test.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // All four files have to be in the folder, because LoadSQLScripte returns false as soon as one
    // is missing.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/sql/") + TDMSTATISTIK::dateiName(i),
                                dir.filePath(TDMSTATISTIK::dateiName(i))));
    TDMSTATISTIK m(db());
    EXPECT_TRUE(m.LoadSQLScripte(dir.path()));

    // markers of other names: bound by position all the same
    write(QStringLiteral("EIGEN.SQL"),
          "SELECT B.BP_ADRESSNR, K.KD_NAME1, SUM(B.BP_MENGE) AS MENGE\r\nFROM BELEGPOS B, KUNDEN K, HAUPTARTIKEL A\r\n"
          "WHERE B.BP_ADRESSNR = K.KD_NUMMER AND A.HA_ARTIKELNUMMER = B.BP_HAUPTARTIKEL AND B.BP_BELEGART IN ('R','G')\r\n"
          "and B.BP_ADRESSNR BETWEEN :a AND :b\r\nand COALESCE(K.KD_ADRGR, 0) BETWEEN :c AND :d\r\n"
          "and COALESCE(K.KD_LAENDERSCHLUESSEL, '') BETWEEN :e AND :f\r\n");
    // Replaces the statement of the customer page only. The file has six markers, one for each end
    // of the ranges number, group and country, in that order.
    m.LoadExternesSQL(Kundenumsatz, dir.filePath(QStringLiteral("EIGEN.SQL")));
    UmsatzAuswahl a = auswahl(Kundenumsatz);
    auto& k = run(m, a);
    ASSERT_EQ(k.RecordCount(), 1);
    // This statement adds the quantities without a sign, so invoice and credit note make 4 + 1 =
    // 5, where the built-in one gives 3. That shows which of the two has run.
    EXPECT_DOUBLE_EQ(number(k, "MENGE"), 5);

    // a writing file: refused, nothing deleted
    write(QStringLiteral("SSQL_US001.SQL"), "delete from BELEGPOS AS B where B.BP_ADRESSNR between :a and :b\r\n"
                                           "and B.BP_WGR <> :c + :d and B.BP_BEZEICHNUNG NOT BETWEEN :e and :f\r\n");
    m.LoadSQLScripte(dir.path());
    a.sortierung = 99;   // no grouping lines
    // The kind of error is left open. What counts is the line below: all six lines of the fixture
    // are still stored.
    EXPECT_ANY_THROW(run(m, a));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")).toInt(), 6);

    // a file with the wrong number of markers
    write(QStringLiteral("SSQL_US002.SQL"), "SELECT * FROM LIEFER WHERE LI_NUMMER = :nur\r\n");
    m.LoadSQLScripte(dir.path());
    EXPECT_THROW(run(m, auswahl(Lieferantenumsatz)), std::invalid_argument);

    // a missing file: the notice, its holder keeps what it had
    m.LoadExternesSQL(Artikelumsatz, dir.filePath(QStringLiteral("EIGEN.SQL")));
    QFile::remove(dir.filePath(QStringLiteral("SSQL_US003.SQL")));
    EXPECT_FALSE(m.LoadSQLScripte(dir.path()));
    EXPECT_TRUE(m.SQLArtikel.join(u' ').contains(QStringLiteral(":a"))) << "the external statement stays";
    EXPECT_EQ(m.SQLArtikelEK, TDMSTATISTIK::standardArtikelEK());
}

TEST_P(StatisticsLists, TwentyThousandRandomAmountsSumAsCurrency)
{
    // The fixed seed makes the same amounts on each run, so a failure can be repeated.
    QRandomGenerator rng(36);
    Currency umsatz, warenwert, ents, rv, netto;
    // ten-thousandths of a term x percent/10 / 100, halves away from zero
    const auto prozent = [](qint64 raw, int zehntel) {
        const __int128 n = __int128(raw) * zehntel;
        const __int128 d = 1000;
        const __int128 q = (2 * (n < 0 ? -n : n) + d) / (2 * d);
        return Currency::fromRaw(std::int64_t(n < 0 ? -q : q));
    };
    {
        // One transaction around all inserts, as a commit for each of the 20000 rows would take
        // far longer.
        kh::db::Transaction t(db());
        for (int i = 0; i < 20000; ++i) {
            const qint64 raw = qint64(rng.bounded(2000000001)) - 1000000000;   // -100000.0000 .. 100000.0000
            const bool gutschrift = rng.bounded(4) == 0;
            // A credit note brings goods back, so its stock sign is 1 and its amount enters the
            // turnover with -1.
            const int lagfakt = gutschrift ? 1 : -1;
            // The percentages are drawn in tenths, 0 to 19.9, so that the expected sums can be
            // worked out in whole numbers.
            const int pe = int(rng.bounded(200)), pv = int(rng.bounded(200));
            const Currency c = Currency::fromRaw(raw);
            db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSART,"
                                     " BP_HAUPTARTIKEL, BP_ADRESSNR, BP_EINZELPREIS, BP_WARENWERT, BP_NETTO, BP_ENTSORGUNG,"
                                     " BP_VERGUETUNG, BP_LAGFAKT, BP_DATUM, BP_LIEFDAT, BP_WGR)"
                                     " VALUES ('V', ?, ?, 'A', 'A1', 10000, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                      {gutschrift ? QStringLiteral("G") : QStringLiteral("R"), i, c.toDouble(), c.toDouble(), c.toDouble(),
                       pe / 10.0, pv / 10.0, lagfakt, kHeute, kHeute});
            // The expected sums follow the rules of the columns: turnover and goods value are
            // signed, the net amount is not, and the two percentage amounts are rounded for each
            // line before they are added. Rounding the total just once would give a different sum.
            umsatz = umsatz + c * std::int64_t(-lagfakt);
            warenwert = warenwert + c * std::int64_t(-lagfakt);
            netto = netto + c;
            ents = ents + prozent(raw * -lagfakt, pe);
            rv = rv + prozent(raw * -lagfakt, pv);
        }
        t.commit();
    }
    // 0.01 at 0.5 % disposal: 0.00005, a half, away from zero
    pos({"V", "R", 99999, "A1", 10000, 1, 0.01, -1});
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_ENTSORGUNG = 0.5, BP_VERGUETUNG = 0 WHERE BP_BELEGNUMMER = 99999"));
    umsatz = umsatz + cur("0.01");
    warenwert = warenwert + cur("0.01");
    netto = netto + cur("0.01");
    ents = ents + cur("0.0001");

    TDMSTATISTIK m(db());
    // one address row holding every money column's exact sum
    const auto alleSummen = [&](UmsatzSeite seite) {
        auto& r = run(m, auswahl(seite));
        ASSERT_EQ(r.RecordCount(), 1);
        EXPECT_EQ(money(r, "UMSATZ"), umsatz);
        EXPECT_EQ(money(r, "WARENWERT"), warenwert);
        EXPECT_EQ(money(r, "ENTS"), ents);
        EXPECT_EQ(money(r, "RV"), rv);
    };
    alleSummen(Kundenumsatz);
    auto& a = run(m, auswahl(Artikelumsatz));
    ASSERT_EQ(a.RecordCount(), 1);
    EXPECT_EQ(money(a, "NETTO"), netto);
    EXPECT_EQ(money(a, "UMSATZ"), umsatz);

    // the revenue lines, added as Currency, make the same turnover
    erloeseAufbereiten(m.Qy_Erloese, QStringLiteral("A1"), QStringLiteral("A1"), kHeute, kHeute, false);
    Currency erloes;
    for (m.Qy_Erloese.First(); !m.Qy_Erloese.Eof(); m.Qy_Erloese.Next())
        erloes = erloes + money(m.Qy_Erloese, "UMSATZ");
    EXPECT_EQ(erloes, umsatz);

    // the same lines bought from the supplier (stock signs turned round): the supplier page
    // adds them up alike
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_KENNZEICHEN = 'E', BP_ADRESSNR = 70000, BP_LAGFAKT = -BP_LAGFAKT"));
    alleSummen(Lieferantenumsatz);
    // The lines are turned back into sales, as the last check runs on the customer page again.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_KENNZEICHEN = 'V', BP_ADRESSNR = 10000, BP_LAGFAKT = -BP_LAGFAKT"));

    // a single sale of 0.01 at 0.5 %
    db().exec(QStringLiteral("DELETE FROM BELEGPOS WHERE BP_BELEGNUMMER <> 99999"));
    // With one line left, no other amount can hide the rounding: 0.5 % of 0.01 is 0.00005 and must
    // show as 0.0001.
    run(m, auswahl(Kundenumsatz));
    EXPECT_EQ(money(m.Qy_Kunden, "ENTS"), cur("0.0001"));
}

TEST_P(StatisticsLists, RevenueLinesAreSalesInHomeCurrencySignedByKind)
{
    // The 0.8 given here is what the list must show as LEKPREIS for this article.
    article("10000", "Zwiebeln", 2, 0.8);
    article("9999", "Lauch", 3);
    // Currency 1 is the home currency, here with factor 1.
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR) VALUES (1, 1)"));
    const auto beleg = [&](const char* art, qint64 nr, int kz, double faktor, bool euro) {
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_WAEHRKZ, BE_WAEHRFAKT, BE_WAEHREURO)"
                                 " VALUES ('V', ?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(art), nr, kz, faktor, euro});
    };
    // Both invoices have a net amount of 10 and factor 2. Without the euro flag the amount is
    // multiplied, 10 * 2 = 20; with it the home factor is divided by the document's, 10 * 1 / 2 =
    // 5.
    beleg("R", 1, 2, 2, false);
    beleg("R", 2, 2, 2, true);
    beleg("G", 3, 1, 1, false);
    pos({"V", "R", 1, "10000", 10000, 5, 2, -1});   // net 10 at factor 2
    pos({"V", "R", 2, "9999", 10000, 5, 2, -1});    // the same, euro-flagged
    pos({"V", "G", 3, "10000", 10000, 2, 3, 1, kHeute.addDays(-1)});
    // This document gets no header in BELEG. Its line must still appear, with the amount unchanged
    // and negative like a credit note. Offer 'N', kind 'F' and the purchase that follow must not
    // appear.
    pos({"V", "K", 4, "10000", 10000, 1, 3, 1, kHeute.addDays(-2)});
    pos({"V", "N", 5, "10000", 10000, 1, 3, -1});
    pos({"V", "F", 6, "10000", 10000, 1, 3, -1});
    pos({"E", "R", 7, "10000", 70000, 1, 3, 1});
    TDMSTATISTIK m(db());
    kh::db::Query& q = m.Qy_Erloese;
    // Puts article, kind, turnover and purchase value into one text, such as
    // "10000/R/20.0000/7.5000", so that order, sign and amounts are checked together.
    const auto rows = [&]() {
        QStringList l;
        for (q.First(); !q.Eof(); q.Next())
            l << q.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).asString().trimmed() + u'/'
                     + q.FieldByName(QStringLiteral("BP_BELEGART")).asString() + u'/'
                     + money(q, "UMSATZ").toPlainString() + u'/' + money(q, "EKWERT").toPlainString();
        return l;
    };
    // Within article 10000 the lines follow by date, from two days ago to today, and "10000" comes
    // before "9999" as text. The purchase values are quantity times 1.5 with the sign of the line:
    // 5 * 1.5 = 7.5 and -(2 * 1.5) = -3.
    erloeseAufbereiten(q, QStringLiteral("0"), QStringLiteral("Z"), kHeute.addDays(-2), kHeute, false);
    EXPECT_EQ(rows(), (QStringList{"10000/K/-3.0000/-1.5000", "10000/G/-6.0000/-3.0000", "10000/R/20.0000/7.5000",
                                   "9999/R/5.0000/7.5000"}));
    ASSERT_TRUE(q.Locate(QStringLiteral("BP_BELEGART"), QStringLiteral("R")));
    EXPECT_DOUBLE_EQ(number(q, "LEKPREIS"), 0.8);

    // by delivery date, yesterday only; from after to: nothing
    erloeseAufbereiten(q, QStringLiteral("0"), QStringLiteral("Z"), kHeute.addDays(-1), kHeute.addDays(-1), true);
    EXPECT_EQ(rows(), (QStringList{"10000/G/-6.0000/-3.0000"}));
    erloeseAufbereiten(q, QStringLiteral("0"), QStringLiteral("Z"), kHeute, kHeute.addDays(-1), false);
    EXPECT_EQ(q.RecordCount(), 0);
    // empty fields are the range '' to '', a quote is a value
    erloeseAufbereiten(q, QString(), QString(), kHeute, kHeute, false);
    EXPECT_EQ(q.RecordCount(), 0);
    // As a plain value this from-article sorts after the to-article "Z", so the range is empty.
    erloeseAufbereiten(q, QStringLiteral("Z' OR '1'='1"), QStringLiteral("Z"), kHeute, kHeute, false);
    EXPECT_EQ(rows().size(), 0);
    erloeseAufbereiten(q, QStringLiteral("9"), QStringLiteral("9999"), kHeute, kHeute, false);
    EXPECT_EQ(rows(), (QStringList{"9999/R/5.0000/7.5000"}));
}

// The revenue of a home-currency line is its net amount at four places,
// halves to even, as the exact computation takes it from the stored value:
// halves a hair above or below from doubles, negatives, credit notes, the
// largest amounts and many random ones.
TEST_P(StatisticsLists, RevenueInHomeCurrencyRoundsAsTheExactRuleAtTheEdges)
{
    // Most of these have no exact binary form, so what looks like a half at the fifth place may
    // lie slightly above or below it. Products such as 0.1 * 3 differ from the decimal number they
    // seem to be.
    std::vector<double> values{1.00005,  -1.00005, 1.00015, -0.00015, 0.00005, -0.00005,          2.675,
                               0.1 * 3,  12.3456,  -12.3456, 0,       1234567.00005, -1234567.00015, 99999999999.9999,
                               -99999999999.9999, 9999999999.99995, 0.29 * 3};
    QRandomGenerator rng(20261220);
    for (int i = 0; i < 300; ++i) {
        const double magnitude = std::pow(10.0, double(rng.bounded(9)) - 2);
        // The factor 10 plus 5 puts a 5 behind the last place kept. For example, 1 drawn with
        // magnitude 100 gives 15 / 100000 = 0.00015. The line after it adds amounts with no
        // pattern at all.
        values.push_back((double(rng.bounded(1000000)) * 10 + 5) / 100000.0 * magnitude / 100 * (rng.bounded(2) ? 1 : -1));
        values.push_back((rng.generateDouble() - 0.5) * magnitude);
    }
    {
        kh::db::Transaction tx(db());
        // The line number is the index into values, so a mismatch can be traced back to its input.
        // Each third line is a credit note. No header is stored, so the amounts are taken at
        // factor 1.
        for (size_t i = 0; i < values.size(); ++i)
            db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART,"
                                     " BP_HAUPTARTIKEL, BP_NETTO, BP_DATUM) VALUES ('V', ?, 1, ?, 'A', 'A1', ?, ?)"),
                      {i % 3 ? QStringLiteral("R") : QStringLiteral("G"), qint64(i), values[i], kHeute});
        tx.commit();
    }
    // the stored amount: PostgreSQL keeps four places, SQLite the double
    std::map<qint64, kh::db::ExactOperand> stored;
    // Both forms are read and the engine decides which one counts. PostgreSQL's REAL has only
    // about six digits and would spoil large amounts, so there the text is used.
    kh::db::Rows s = db().select(QStringLiteral("SELECT BP_POSNR, CAST(BP_NETTO AS REAL), CAST(BP_NETTO AS TEXT) FROM BELEGPOS"));
    while (s.next())
        stored[s.value(0).toLongLong()] = isPostgres() ? kh::db::exactOperand(s.value(2).toString())
                                                       : kh::db::exactOperand(s.value(1).toDouble());
    kh::db::Rows r = db().select(QStringLiteral("SELECT BP_POSNR, BP_BELEGART, UMSATZ FROM ERLOESE"));
    const kh::db::ExactOperand one = kh::db::exactOperand(qint64(1));
    size_t rows = 0;
    int mismatches = 0;
    while (r.next()) {
        ++rows;
        const qint64 posnr = r.value(0).toLongLong();
        // The expected value is net times 1 divided by 1, rounded to four places and given in
        // ten-thousandths, which is the unit of Currency::raw(). The sign is applied after
        // rounding, and that changes nothing because halves to even treats both signs alike.
        const qint64 want = (r.value(1).toString() == u"G" ? -1 : 1) * kh::db::roundRatio(stored.at(posnr), one, one, 4, true);
        const qint64 got = Currency::fromVariant(r.value(2)).raw();
        // Each mismatch is counted, but only the first ten are printed.
        if (got != want && ++mismatches <= 10)
            ADD_FAILURE() << "net " << QString::number(values[size_t(posnr)], 'g', 17).toStdString() << ": got " << got
                          << ", exact " << want;
    }
    // Without this count a view that dropped lines would pass, since only the rows it returns are
    // compared.
    EXPECT_EQ(rows, values.size());
    EXPECT_EQ(mismatches, 0);
}

// A euro-flagged line's revenue is its net amount times the home currency's
// factor over the document's, at four places, halves to even; a home currency
// without a row, without a factor or with factor 0 counts as factor 1, another
// currency's factor never. Each state of the home currency over halves,
// negatives, credit notes and large amounts.
TEST_P(StatisticsLists, EuroFlaggedRevenueTakesTheHomeCurrencyFactorAsTheExactRule)
{
    // Each net amount meets each document factor, so every state of the home currency is checked
    // against all pairs.
    const double nets[] = {10, 1.00005, -1.00005, 0.00015, -2.67505, 12.3456, 0.1 * 3, 123456.78915, -9876543.21045};
    const double faktoren[] = {2, 1.95583, 0.5, 3};
    struct Heimat
    {
        const char* name;
        const char* insert;   // the home currency's row, if any
        double faktor;        // the factor the rule takes
    };
    const Heimat heimaten[] = {{"no row", nullptr, 1},
                               {"no factor", "INSERT INTO WAEHRUNG (WA_NR) VALUES (1)", 1},
                               {"factor 0", "INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR) VALUES (1, 0)", 1},
                               {"factor 1.95583", "INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR) VALUES (1, 1.95583)", 1.95583},
                               {"factor 40.3399", "INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR) VALUES (1, 40.3399)", 40.3399}};
    // This row stays through all states, as only currency 1 is deleted between them. If the view
    // took the factor of any row it found, the 7 would show in the amounts.
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR) VALUES (2, 7)"));   // never the home currency
    qint64 nr = 0;
    std::map<qint64, std::pair<double, double>> lines;   // document: net, document factor
    {
        kh::db::Transaction tx(db());
        for (double net : nets)
            for (double faktor : faktoren) {
                ++nr;
                const QString art = nr % 3 ? QStringLiteral("R") : QStringLiteral("G");
                // The documents are in currency 3, which has no row in WAEHRUNG: the document's
                // factor comes from its own header.
                db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_WAEHRKZ, BE_WAEHRFAKT,"
                                         " BE_WAEHREURO) VALUES ('V', ?, ?, 3, ?, TRUE)"),
                          {art, nr, faktor});
                db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART,"
                                         " BP_HAUPTARTIKEL, BP_NETTO, BP_DATUM) VALUES ('V', ?, ?, 1, 'A', 'A1', ?, ?)"),
                          {art, nr, net, kHeute});
                // The factor is needed again for the expected value, the net amount only for the
                // failure message.
                lines[nr] = {net, faktor};
            }
        tx.commit();
    }
    // the stored amount: PostgreSQL keeps four places, SQLite the double
    std::map<qint64, kh::db::ExactOperand> stored;
    kh::db::Rows s = db().select(QStringLiteral("SELECT BP_BELEGNUMMER, CAST(BP_NETTO AS REAL), CAST(BP_NETTO AS TEXT) FROM BELEGPOS"));
    while (s.next())
        stored[s.value(0).toLongLong()] = isPostgres() ? kh::db::exactOperand(s.value(2).toString())
                                                       : kh::db::exactOperand(s.value(1).toDouble());
    for (const Heimat& h : heimaten) {
        SCOPED_TRACE(h.name);
        // Removes the home currency row of the state before, so that "no row" and the inserts that
        // follow start from the same point.
        db().exec(QStringLiteral("DELETE FROM WAEHRUNG WHERE WA_NR = 1"));
        if (h.insert)
            db().exec(QString::fromLatin1(h.insert));
        kh::db::Rows r = db().select(QStringLiteral("SELECT BP_BELEGNUMMER, BP_BELEGART, UMSATZ FROM ERLOESE"));
        size_t rows = 0;
        while (r.next()) {
            ++rows;
            const qint64 n = r.value(0).toLongLong();
            // The whole ratio goes into one rounding, net times home factor over document factor.
            // For net 10, home factor 40.3399 and document factor 2 that is 201.6995, or 2016995
            // in ten-thousandths. Rounding the factor first would give other results.
            const qint64 want = (r.value(1).toString() == u"G" ? -1 : 1)
                * kh::db::roundRatio(stored.at(n), kh::db::exactOperand(h.faktor), kh::db::exactOperand(lines.at(n).second), 4, true);
            EXPECT_EQ(Currency::fromVariant(r.value(2)).raw(), want)
                << "net " << QString::number(lines.at(n).first, 'g', 17).toStdString() << " at " << lines.at(n).second;
        }
        EXPECT_EQ(rows, lines.size());
    }
}

// Adds document headers to the tables and views of the statistics fixture and reads the document
// journal from them.
class Journal : public StatisticsLists
{
protected:
    // Cancellation, print date and accounting mark are passed as QVariant so that a test can store
    // none at all, which the switches must tell from false. The one date serves as document and
    // delivery date.
    void beleg(const char* kz, const char* art, qint64 nr, qint64 adresse, const char* name, double op, QVariant storno,
               QVariant druck, QVariant gdi, const char* tour = "", QDate datum = kHeute)
    {
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_OP,"
                                 " BE_STORNO, BE_DRUCKDATUM, BE_GDI, BE_TOUR, BE_DATUM, BE_LIEFDAT, BE_NETTO1, BE_STSATZ1)"
                                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 100.005, 7)"),
                  {QString::fromLatin1(kz), QString::fromLatin1(art), nr, adresse, QString::fromUtf8(name), op, storno, druck,
                   gdi, QString::fromLatin1(tour), datum, datum});
    }
    // Opens the journal with a new query and returns the document numbers in the order of the
    // list, so one comparison covers both selection and sorting.
    QStringList nummern(const BelegjournalAuswahl& a)
    {
        kh::db::Query q(db());
        belegjournalOeffnen(q, a);
        QStringList l;
        for (q.First(); !q.Eof(); q.Next())
            l << q.FieldByName(QStringLiteral("BE_NUMMER")).asString();
        return l;
    }
};

TEST_P(Journal, TheStatementLinesAsTheUserSeesThem)
{
    BelegjournalAuswahl a;
    a.arten[2] = a.arten[4] = true;
    a.vonBeleg = QStringLiteral("10");   // the other end empty: no range
    a.vonDatum = QStringLiteral("1.2.2026");
    // The 30th of February is no date, so the whole date range is dropped, just like the number
    // range with its empty end. The expected lines therefore hold neither.
    a.bisDatum = QStringLiteral("30.2.2026");
    // With true the values are written into the lines as the user reads them; with false, further
    // down, the lines hold markers and the values come separately.
    EXPECT_EQ(belegjournalAnweisung(a, true).zeilen,
              (QStringList{"SELECT * FROM BELEGJOURNAL WHERE ", "BE_BELEGART IN ('R','G')", "and", "BE_KENNZEICHEN IN ('V')",
                           "Order By BE_NUMMER"}));
    BelegjournalAuswahl e;
    e.einkauf = true;
    e.arten[0] = true;
    e.vonBeleg = QStringLiteral("5");
    // Numbers and dates are brought into one form: "0900" becomes 900 and the short year in
    // "1.2.26" becomes 2026.
    e.bisBeleg = QStringLiteral("0900");
    e.vonLieferdatum = QStringLiteral("1.2.26");
    e.bisLieferdatum = QStringLiteral("28.02.2026");
    e.nurOP = e.ohneStorno = e.nichtGedruckt = e.nurFibu = true;
    e.sortierung = 9;
    EXPECT_EQ(belegjournalAnweisung(e, true).zeilen,
              (QStringList{"SELECT * FROM BELEGJOURNAL WHERE ", "BE_BELEGART IN ('B')", "and", "BE_KENNZEICHEN IN ('E')", "And",
                           "BE_NUMMER >=5", "And", "BE_NUMMER <=900", "And",
                           "BE_LIEFDAT BETWEEN '2026-02-01' And '2026-02-28'", "AND BE_OP > 0.01", "AND BE_STORNO=FALSE",
                           "AND BE_DRUCKDATUM IS NULL", "AND BE_GDI=TRUE", "Order By BE_TOUR, BE_DATUM"}));
    // The lines keep their places in both forms, so index 5 is again the condition on the
    // from-number, now with a marker.
    const BelegjournalAnweisung bound = belegjournalAnweisung(e, false);
    EXPECT_EQ(bound.zeilen.value(5), QStringLiteral("BE_NUMMER >=:VonBeleg"));
    EXPECT_EQ(bound.werte.value(QStringLiteral("BisLieferdat")).toDate(), QDate(2026, 2, 28));
    // The first line of the kind list means something else on each side, 'B' for purchases and 'N'
    // for sales.
    EXPECT_EQ(belegjournalArt(true, 0), u'B');
    EXPECT_EQ(belegjournalArt(false, 0), u'N');
    EXPECT_EQ(belegjournalErsteZeile(true), QStringLiteral("Bestellung"));
}

TEST_P(Journal, SwitchesRangesAndSortsSelectTheHeaders)
{
    // Each document fails or passes for its own reason: 1 has nothing stored for cancellation and
    // print date, 2 is printed and has a negative open amount, 3 is cancelled and stays below
    // 0.01. Documents 4 to 6 are of another kind or side and must not show in a sales journal of
    // 'R' and 'G'.
    beleg("V", "R", 1, 10001, "Zander", 5, QVariant(), QVariant(), true, "T2");
    beleg("V", "R", 2, 10000, "apfelhof", -3, false, kHeute, false, "T1");
    beleg("V", "G", 3, 10002, "Berger", 0.005, true, QVariant(), QVariant(), "T1", kHeute.addDays(-2));
    beleg("V", "L", 4, 10000, "Berger", 9, false, QVariant(), false);
    beleg("E", "R", 5, 70000, "Adler", 9, false, QVariant(), false);
    beleg("E", "B", 6, 70000, "Adler", 9, false, QVariant(), false);
    BelegjournalAuswahl a;
    a.arten[2] = a.arten[4] = true;
    EXPECT_EQ(nummern(a), (QStringList{"1", "2", "3"}));
    // Each case changes one thing on the basic selection through its function and names the
    // documents expected, in order.
    struct Case
    {
        const char* what;
        std::function<void(BelegjournalAuswahl&)> set;
        QStringList expected;
    };
    // Byte by byte, capitals come before small letters, so "apfelhof" follows "Zander". By tour
    // and date, T1 comes first with 3 before 2, as 3 is two days older, and then T2 with 1. By
    // address, 10000 belongs to document 2, 10001 to 1 and 10002 to 3.
    const Case cases[] = {
        {"only open amounts above 0.01", [](auto& x) { x.nurOP = true; }, {"1"}},
        {"without cancelled ones; none stored counts as not cancelled", [](auto& x) { x.ohneStorno = true; }, {"1", "2"}},
        {"never printed", [](auto& x) { x.nichtGedruckt = true; }, {"1", "3"}},
        {"handed to accounting", [](auto& x) { x.nurFibu = true; }, {"1"}},
        {"numbers", [](auto& x) { x.vonBeleg = "2"; x.bisBeleg = "3"; }, {"2", "3"}},
        {"addresses", [](auto& x) { x.vonAdresse = "10001"; x.bisAdresse = "99999"; }, {"1", "3"}},
        {"document dates", [&](auto& x) { x.vonDatum = kHeute.addDays(-3).toString("dd.MM.yyyy"); x.bisDatum = kHeute.addDays(-1).toString("dd.MM.yyyy"); }, {"3"}},
        {"one date edit invalid: no condition", [](auto& x) { x.vonDatum = "1.1.2000"; x.bisDatum = "31.2.2000"; }, {"1", "2", "3"}},
        {"names byte by byte", [](auto& x) { x.sortierung = 6; }, {"3", "1", "2"}},
        {"tour, then date", [](auto& x) { x.sortierung = 9; }, {"3", "2", "1"}},
        {"address, then number", [](auto& x) { x.sortierung = 1; }, {"2", "1", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy for each case, so that no switch stays on for the next one.
        BelegjournalAuswahl x = a;
        c.set(x);
        EXPECT_EQ(nummern(x), c.expected);
    }
    BelegjournalAuswahl e;
    e.einkauf = true;
    e.arten[0] = e.arten[2] = true;
    EXPECT_EQ(nummern(e), (QStringList{"5", "6"})) << "line 0 of a purchase journal is the order 'B'";
}

TEST_P(StatisticsLists, CustomerTurnoverSignsCreditNotesAndLeavesOutOffersAndOrders)
{
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10001, 'Zander')"));
    // Stores a header with one tax rate of 7 %: the gross amount is 1.07 times the net, and the
    // whole net amount is in the first tax group.
    const auto beleg = [&](const char* kz, const char* art, qint64 nr, qint64 adresse, double netto, QDate datum) {
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NETTO, BE_BRUTTO,"
                                 " BE_NETTO1, BE_STSATZ1, BE_DATUM) VALUES (?, ?, ?, ?, ?, ?, ?, 7, ?)"),
                  {QString::fromLatin1(kz), QString::fromLatin1(art), nr, adresse, netto, netto * 1.07, netto, datum});
    };
    const QDate jan(2026, 1, 15);
    // For customer 10000 only documents 1 and 2 are expected in 2026: 3 and 4 are of kinds left
    // out, 5 lies one day before the year and 6 belongs to the other customer.
    beleg("V", "R", 1, 10000, 100, jan);
    beleg("V", "G", 2, 10000, 10, jan);
    beleg("V", "N", 3, 10000, 50, jan);
    beleg("V", "F", 4, 10000, 50, jan);
    beleg("V", "R", 5, 10000, 70, QDate(2025, 12, 31));
    beleg("V", "R", 6, 10001, 30, jan);
    beleg("E", "R", 7, 70000, 20, jan);
    beleg("E", "B", 8, 70000, 20, jan);
    beleg("E", "G", 9, 70000, 5, jan);
    pos({"V", "G", 2, "A1", 10000, 1, 10, 1, jan});
    pos({"V", "R", 1, "A1", 10000, 2, 50, -1, jan});

    TDMKLUMSATZ m(db());
    // The first argument picks the side, true for customers and false for suppliers. The period is
    // set before the tables are opened.
    m.Filtersetzen(true, QDate(2026, 1, 1), QDate(2026, 12, 31));
    m.oeffnen(true);
    // The document table follows the current customer, so the right one has to be found before the
    // documents are read.
    ASSERT_TRUE(m.Tb_Kunden.Locate(QStringLiteral("KD_NUMMER"), 10000));
    QStringList seen;
    kh::db::Table& b = m.Tb_BelegKunde;
    for (b.First(); !b.Eof(); b.Next())
        seen << b.FieldByName(QStringLiteral("BE_BELEGART")).asString() + u' '
                    + money(b, "BE_NEWERT").toPlainString() + u' ' + money(b, "BE_BRWERT").toPlainString() + u' '
                    + money(b, "BE_STGESAMT").toPlainString();
    // The credit note turns net and gross negative, while the tax total of 0.70 is shown without a
    // sign.
    EXPECT_EQ(seen, (QStringList{"R 100.0000 107.0000 7.0000", "G -10.0000 -10.7000 0.7000"}));
    // The table of lines follows the current document in turn: on document 2 it holds that credit
    // note's line alone, not the line of invoice 1.
    ASSERT_TRUE(b.Locate(QStringLiteral("BE_NUMMER"), 2));
    EXPECT_EQ(m.Tb_BelegPosKunde.RecordCount(), 1);
    EXPECT_EQ(m.Tb_BelegPosKunde.FieldByName(QStringLiteral("BP_BELEGART")).asString(), QStringLiteral("G"));

    m.Filtersetzen(true, QDate(2025, 1, 1), QDate(2025, 12, 31));
    // The tables stay open; the new period takes effect with the Refresh. Only document 5 of 31
    // December 2025 falls into it.
    b.Refresh();
    EXPECT_EQ(b.RecordCount(), 1) << "the period is bound, not typed";
    m.schliessen(true);

    m.Filtersetzen(false, QDate(2026, 1, 1), QDate(2026, 12, 31));
    m.oeffnen(false);
    QStringList lief;
    for (m.Tb_BelegLief.First(); !m.Tb_BelegLief.Eof(); m.Tb_BelegLief.Next())
        lief << m.Tb_BelegLief.FieldByName(QStringLiteral("BE_BELEGART")).asString();
    // Sorted because only the kinds matter here, not their order: invoice 7 and credit note 9
    // remain, the order 8 is left out.
    lief.sort();
    EXPECT_EQ(lief, (QStringList{"G", "R"})) << "purchase orders never show";
}

KH_INSTANTIATE_DB_TEST(StatisticsLists);
// Journal inherits the fixture but not the tests of StatisticsLists, so it needs a line of its own
// and runs only the tests written for it.
KH_INSTANTIATE_DB_TEST(Journal);

} // namespace
