// The address-article module on both engines: the views fill type, kind and
// address of a new row, the graduated-price levels, two processes adding
// levels at once, and the stock-list rules (colours, display options,
// status bar, "begins with" filter, lot search, stored placement) and the
// message of a duplicated main article.
#include "masterdata/ArtikelDuplikat.h"
#include "masterdata/LagerListe.h"
#include "masterdata/TDMADRART.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Field.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace kh;

namespace {

// Creates the tables for both address sides, articles, prices and lots, and leaves them empty:
// each test inserts the rows it needs. The two helpers read and write price levels by direct SQL,
// so the functions under test are checked against the database itself.
class AdrArtDb : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // The base SetUp may have skipped or failed, and that ends only the base function;
        // creating tables would then have no usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("HAUPTARTIKEL"),
                                      QStringLiteral("ADRARTIKEL"), QStringLiteral("PREISE"), QStringLiteral("ARTIKEL"),
                                      QStringLiteral("PARTIE")});
    }
    // The levels stored for one address and article in ascending order, so that a gap or a double
    // entry shows in the list.
    QList<int> stufen(qint64 adr, const QString& art)
    {
        QList<int> out;
        auto rows = db().select(QStringLiteral("SELECT LISTE FROM PREISE WHERE ADRESSNR = ? AND ARTIKELNR = ? ORDER BY LISTE"),
                                {adr, art});
        while (rows.next())
            out << rows.value(0).toInt();
        return out;
    }
    // Inserts a level with price 1 and quantity 5. Levels made by the module start at 0, which
    // tells the two apart later.
    void stufe(qint64 adr, const QString& art, int liste)
    {
        db().exec(QStringLiteral("INSERT INTO PREISE (ARTIKELNR, LISTE, ADRESSNR, PREIS, MENGE) VALUES (?, ?, ?, 1, 5)"),
                  {art, liste, adr});
    }
};

TEST_P(AdrArtDb, GraduatedLevelsFillGapsAppendAfterTheLastAndStopAtTen)
{
    // Levels 1 and 3 leave a gap at 2, where "append" and "fill up" give different results.
    stufe(10001, QStringLiteral("A1"), 1);
    stufe(10001, QStringLiteral("A1"), 3);
    stufe(10002, QStringLiteral("A1"), 2); // another customer is left alone

    EXPECT_EQ(AAPreisNeuAnlegen(db(), 10001, QStringLiteral("A1")), 4); // last + 1, not the gap
    EXPECT_EQ(stufen(10001, QStringLiteral("A1")), (QList<int>{1, 3, 4}));

    // Returns only the levels it created: 2 closes the gap and 5 to 10 follow, while 1, 3 and 4
    // were there already.
    EXPECT_EQ(AAPreiseZehnAnlegen(db(), 10001, QStringLiteral("A1")), (QList<int>{2, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(stufen(10001, QStringLiteral("A1")), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Level 10 exists now, so nothing can be appended and 0 stands for "none created".
    EXPECT_EQ(AAPreisNeuAnlegen(db(), 10001, QStringLiteral("A1")), 0); // "weiterer Preis nicht möglich"
    EXPECT_TRUE(AAPreiseZehnAnlegen(db(), 10001, QStringLiteral("A1")).isEmpty());
    // The other customer's single level must survive both calls.
    EXPECT_EQ(stufen(10002, QStringLiteral("A1")), QList<int>{2});
    // Existing levels keep their quantity and price; new ones start at 0.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT MENGE FROM PREISE WHERE ADRESSNR = 10001 AND LISTE = 3")).toDouble(), 5.0);
    // Level 2 was created by the fill-up, so its price is 0 and not the 1 that stufe writes.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT PREIS FROM PREISE WHERE ADRESSNR = 10001 AND LISTE = 2")).toDouble(), 0.0);

    // Without any level the count starts at 1.
    EXPECT_EQ(AAPreisNeuAnlegen(db(), 10003, QStringLiteral("B7")), 1); // empty list
}

// Both processes fill the same list at once, and the result must hold every level exactly once.
TEST_P(AdrArtDb, TwoProcessesAddingTheTenLevelsCreateEachOnce)
{
    stufe(10001, QStringLiteral("A1"), 3);
    // The child processes get the connection data of this test's database through their
    // environment, so they work on the same tables.
    auto env = kh::test::childDbSettings(dbParams());
    // Starts the disabled test below by its full name, in two processes.
    const auto results = kh::test::runChildTests("AdrArtChild.DISABLED_ZehnStufen", 2, env);
    // A child that hit an error ends with a code other than 0; its output is shown, as its own
    // messages would otherwise be lost.
    for (const auto& r : results)
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(stufen(10001, QStringLiteral("A1")), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// The work of one child process. The DISABLED_ prefix keeps it out of ordinary runs.
TEST(AdrArtChild, DISABLED_ZehnStufen)
{
    // Skips when someone runs the disabled tests directly, where no parent has supplied connection
    // data.
    if (!kh::test::isChildProcess())
        GTEST_SKIP();
    kh::db::Connection conn;
    conn.open(kh::test::childDbParams());
    // Repeating the call gives the two processes more chances to meet; a round that finds the list
    // full has nothing to add.
    for (int i = 0; i < 5; ++i)
        AAPreiseZehnAnlegen(conn, 10001, QStringLiteral("A1"));
}

TEST_P(AdrArtDb, ViewsShowTheirSideAndFillANewRowFromTheMaster)
{
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10001, 'Meier'), (10002, 'Huber')"));
    db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1) VALUES (70001, 'Obstbau Sommer')"));
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_PREISART) VALUES "
                             "('A1', 'Äpfel', 1), ('F3', 'Folie', 3)"));
    // The rows are mixed on purpose: number 10001 has two customer articles, a "P" row and an "L"
    // row, so a view that filters by number alone shows too much. F3 is inserted before A1, so the
    // expected order cannot come from insertion.
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_LDATUM) VALUES "
                             "('K', 'A', 10001, 'F3', '2024-05-01'), ('K', 'A', 10001, 'A1', '2024-03-01'), "
                             "('K', 'P', 10001, 'A1', NULL), ('L', 'A', 10001, 'A1', NULL), ('K', 'A', 10002, 'A1', NULL), "
                             "('L', 'A', 70001, 'A1', NULL)"));
    TDMADRART dm(db());
    // The masters stand ahead of the views in this list, so they are already on a row when the
    // views open.
    for (kh::db::DataSet* ds : std::initializer_list<kh::db::DataSet*>{&dm.Tb_Kunden, &dm.Tb_Lieferanten, &dm.Tb_Hauptartikel,
                                                                       &dm.Tb_Artikel, &dm.Tb_AdrArtKD, &dm.Tb_AdrArtLF,
                                                                       &dm.Tb_ArtAdrKD, &dm.Tb_ArtAdrLF})
        ds->Open();
    // Walks the set from the first row and leaves it at the end; code that needs a certain row has
    // to move there again. Trimming makes blank-padded column text compare equal.
    auto reihe = [](kh::db::DataSet& ds, const QString& feld) {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(feld).asString().trimmed();
        return out;
    };
    // Customer 10001: its two articles (no deposit row, no supplier row), in index order, names and price unit.
    EXPECT_EQ(reihe(dm.Tb_AdrArtKD, QStringLiteral("AA_HARTNR")), (QStringList{"A1", "F3"}));
    EXPECT_EQ(reihe(dm.Tb_AdrArtKD, QStringLiteral("AA_NAME")), (QStringList{"Äpfel", "Folie"}));
    // The last row is F3 with price unit 3, the first is A1 with 1; only the former allows
    // graduated prices.
    dm.Tb_AdrArtKD.Last();
    EXPECT_TRUE(StaffelpreiseMoeglich(true, dm.Tb_AdrArtKD.FieldByName(QStringLiteral("AA_PA")).value()));
    dm.Tb_AdrArtKD.First();
    EXPECT_FALSE(StaffelpreiseMoeglich(true, dm.Tb_AdrArtKD.FieldByName(QStringLiteral("AA_PA")).value()));
    // With false as first argument even price unit 3 is refused, and so is a null unit in the next
    // check.
    EXPECT_FALSE(StaffelpreiseMoeglich(false, 3));
    EXPECT_FALSE(StaffelpreiseMoeglich(true, QVariant()));
    // Article A1: its customers with their names; the date order (AA_HARTNR, AA_LDATUM) is an index.
    EXPECT_EQ(reihe(dm.Tb_ArtAdrKD, QStringLiteral("AA_NAME")), (QStringList{"Meier", "Huber"}));
    // Supplier 10001 does not exist: its relation shows without a name.
    EXPECT_EQ(reihe(dm.Tb_ArtAdrLF, QStringLiteral("AA_NAME")), (QStringList{"", "Obstbau Sommer"}));
    // Only the number of rows is checked after the change of index, so the test shows that the
    // index can be used and that no row is lost.
    dm.Tb_ArtAdrKD.setIndexName(QStringLiteral("AA_DATUMART"));
    dm.Tb_ArtAdrKD.Refresh();
    EXPECT_EQ(reihe(dm.Tb_ArtAdrKD, QStringLiteral("AA_ADRNR")).size(), 2);

    // A new row on the supplier side: "L", "A" and the supplier's number without further input.
    dm.Tb_Lieferanten.First();
    dm.Tb_AdrArtLF.Append();
    // The article number is the only field set by hand; the query below finds the row only if
    // type, kind and address were filled in as well.
    dm.Tb_AdrArtLF.FieldByName(QStringLiteral("AA_HARTNR")).setValue(QStringLiteral("F3"));
    dm.Tb_AdrArtLF.Post();
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM ADRARTIKEL WHERE AA_TYP = 'L' AND AA_ART = 'A' "
                                              "AND AA_ADRNR = 70001 AND AA_HARTNR = 'F3'")).toInt(), 1);
}

// The lock is looked at first: a locked article is orange even with stock 0 or -1. Otherwise zero
// or null stock is red, negative blue and positive black, and a null lock counts as not locked.
TEST(LagerFarbe, LockedFirstThenByStock)
{
    struct Fall { QVariant gesperrt, bestand; QColor farbe; };
    const Fall faelle[] = {
        {true, 0.0, LagerOrange},      {true, -1.0, LagerOrange}, {false, 0.0, QColor(Qt::red)},
        {QVariant(), -1.0, QColor(Qt::blue)}, {false, 0.5, QColor(Qt::black)}, {false, QVariant(), QColor(Qt::red)},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(LagerFarbe(f.gesperrt, f.bestand), f.farbe) << f.gesperrt.toString().toStdString() << " "
                                                              << f.bestand.toString().toStdString();
}

TEST_P(AdrArtDb, DisplayOptionsFilterBeginsWithLotSearchAndStatusTexts)
{
    // The five flags fill the placeholders in row order, so "13" is the only locked article.
    // Stocks are 5, -1, 0, 0 and 2.
    db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BESTAND, AR_SPERRE) VALUES "
                             "('120', 5, ?), ('12Z9', -1, ?), ('13', 0, ?), ('1%', 0, ?), ('x12', 2, ?)"),
              {false, false, true, false, false});
    kh::db::Table ar(db(), QStringLiteral("ARTIKEL"));
    ar.setIndexFieldNames(QStringLiteral("AR_ARTIKELNUMMER"));
    ar.Open();
    // Reads what the filter in force lets through, so it is called again after each change.
    auto nummern = [&] {
        QStringList out;
        for (ar.First(); !ar.Eof(); ar.Next())
            out << ar.FieldByName(QStringLiteral("AR_ARTIKELNUMMER")).asString().trimmed();
        return out;
    };
    LagerAnzeigeSetzen(ar, LagerOptionMitBestand);
    EXPECT_EQ(nummern(), (QStringList{"120", "12Z9", "x12"})); // negative stock included
    // Option 2 shows the articles with stock 0, which are "13" and "1%".
    LagerAnzeigeSetzen(ar, 2);
    QStringList ohne = nummern();
    // Where "%" sorts relative to digits can differ between engines, so the list is sorted here
    // before it is compared.
    ohne.sort();
    EXPECT_EQ(ohne, (QStringList{"1%", "13"}));
    // Option 3 leaves the locked article, and option 0 below brings all five back.
    LagerAnzeigeSetzen(ar, 3);
    EXPECT_EQ(nummern(), (QStringList{"13"}));
    LagerAnzeigeSetzen(ar, 0);
    EXPECT_EQ(nummern().size(), 5);

    // "x12" contains the text but does not begin with it, so it stays out.
    BeginntMitFiltern(ar, QStringLiteral("AR_ARTIKELNUMMER"), QStringLiteral("12"));
    EXPECT_EQ(nummern(), (QStringList{"120", "12Z9"}));
    // A capital "X" finds "x12": the filter ignores case.
    BeginntMitFiltern(ar, QStringLiteral("AR_ARTIKELNUMMER"), QStringLiteral("X"));
    EXPECT_EQ(nummern(), (QStringList{"x12"}));
    BeginntMitFiltern(ar, QStringLiteral("AR_ARTIKELNUMMER"), QStringLiteral("1%"));
    EXPECT_EQ(nummern(), (QStringList{"1%"})); // "%" is no wildcard
    // An empty text lifts the filter.
    BeginntMitFiltern(ar, QStringLiteral("AR_ARTIKELNUMMER"), QString());
    EXPECT_EQ(nummern().size(), 5);

    // Lots of one article: the typed number finds PA_NUMMER; no match keeps the row.
    db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL) VALUES (501, 'A1'), (502, 'A1'), (610, 'A1')"));
    kh::db::Table pa(db(), QStringLiteral("PARTIE"));
    // All three lots share the article A1, so this index says nothing about the order of their
    // numbers.
    pa.setIndexFieldNames(QStringLiteral("PA_ARTIKEL"));
    pa.Open();
    EXPECT_TRUE(PartieSuchen(pa, QStringLiteral("610")));
    EXPECT_EQ(pa.FieldByName(QStringLiteral("PA_NUMMER")).asInteger(), 610);
    // Neither an unknown number nor a text that is no number may move the table; the check after
    // both still finds lot 610.
    EXPECT_FALSE(PartieSuchen(pa, QStringLiteral("999")));
    EXPECT_FALSE(PartieSuchen(pa, QStringLiteral("A1")));
    EXPECT_EQ(pa.FieldByName(QStringLiteral("PA_NUMMER")).asInteger(), 610);

    // HA_PREIS10 is null on purpose, to show what the status bar makes of a missing price.
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_EKPREIS, HA_PREIS1, HA_PREIS10) "
                             "VALUES ('A1', 1234.5, 0.99, NULL)"));
    kh::db::Table ha(db(), QStringLiteral("HAUPTARTIKEL"));
    ha.Open();
    const QStringList texte = LagerStatusTexte(ha);
    // Eleven texts: the purchase price at index 0, then P1 to P10 at their own numbers. An
    // assertion, because the lines below index into the list.
    ASSERT_EQ(texte.size(), 11);
    EXPECT_EQ(texte[0], QStringLiteral("EK: 1.234,50"));
    EXPECT_EQ(texte[1], QStringLiteral("P1: 0,99"));
    // A null price is shown as 0,00 and not left blank.
    EXPECT_EQ(texte[10], QStringLiteral("P10: 0,00"));
}

TEST(LagerPlatz, PlacementAndHeightsComeBackFromTheUsersIni)
{
    QTemporaryDir dir;
    // Nothing has been written to the directory yet, and -1 reports that no height is stored.
    EXPECT_EQ(LagerPlatzLesen(dir.path()).artikelHoehe, -1);
    LagerPlatz p;
    p.geometrie = QRect(20, 30, 900, 600);
    p.artikelHoehe = 280;
    p.partieHoehe = 152;
    ASSERT_TRUE(LagerPlatzSchreiben(dir.path(), p));
    const LagerPlatz q = LagerPlatzLesen(dir.path());
    EXPECT_EQ(q.geometrie, p.geometrie);
    EXPECT_EQ(q.artikelHoehe, 280);
    EXPECT_EQ(q.partieHoehe, 152);
    QFile ini(dir.filePath(QStringLiteral("KISTENHOF.INI")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // Reading back alone would still succeed if writer and reader changed their names together;
    // the raw text pins the section and key names in the file.
    const QString text = QString::fromLatin1(ini.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[Frm_Artikel]")));
    EXPECT_TRUE(text.contains(QStringLiteral("DBG_Partie.Height=152")));
}

} // namespace


namespace {

// An insert of a taken number can be reported as a locked record, so the text depends on whether
// the number exists and not on the error code alone.
TEST_P(AdrArtDb, DuplicateArticleMessageOnlyForATakenNumberInAnyCase)
{
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER) VALUES ('Apfel1')"));
    struct Fall { const char* nummer; int code; const char* text; };
    // RecordLocked gives the duplicate message for the stored "Apfel1" in either spelling, but
    // keeps the database's text for the free "Birne7". DuplicateKey gives the duplicate message
    // even though "Birne7" is not in the table.
    const Fall faelle[] = {
        {"APFEL1", kh::db::ErrorCode::RecordLocked, "Artikelnummer schon vorhanden !"}, // other letter case
        {"Apfel1", kh::db::ErrorCode::RecordLocked, "Artikelnummer schon vorhanden !"},
        {"Birne7", kh::db::ErrorCode::RecordLocked, "Satz gesperrt durch Benutzer X"},  // the database's text
        {"Birne7", kh::db::ErrorCode::DuplicateKey, "Artikelnummer schon vorhanden !"},
    };
    for (const Fall& f : faelle) {
        // The two texts differ, so the third case shows that the longer one, naming the user, is
        // passed on.
        const kh::db::DbError fehler(f.code, QStringLiteral("Satz gesperrt"), QStringLiteral("Satz gesperrt durch Benutzer X"));
        EXPECT_EQ(DuplikatFehlerText(db(), QString::fromLatin1(f.nummer), fehler), QString::fromUtf8(f.text)) << f.nummer;
    }
    // An empty number does not count as taken.
    EXPECT_FALSE(ArtikelnummerVergeben(db(), QString()));
}

// Has to stand for the suite's TEST_P cases to run; the plain TEST cases in between do not depend
// on it.
KH_INSTANTIATE_DB_TEST(AdrArtDb);

} // namespace
