// The article searches of document entry, worked by keys.
#include "masterdata/SearchRules.h"
#include "masterdata/TDMSUCHEN.h"
#include "masterdata/ui/TFrm_AdrArtSuche.h"
#include "masterdata/ui/SearchGrid.h"
#include "masterdata/ui/TFrm_Hauptsuche.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/db/Table.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kh;
using kh::test::ScriptedPrompts;
using kh::test::typeText;
using kh::test::whenShown;

namespace {

// Five articles and five lots for one search dialog at a time. haupt is the master; lager and
// partien follow its current row, so moving through the articles also changes the stock and lots
// on view. Options and document context stay as they are between two searches of the same test, so
// each step changes only what it needs.
class ArticleSearch : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {"HAUPTARTIKEL", "ARTIKEL", "PARTIE", "ADRARTIKEL"});
        // The numbers are chosen for prefix search in text order: "12" matches 12, 120 and 12Z9,
        // in that order, but not 13. Stocks cover positive, zero and negative, and 13 is the one
        // locked article.
        const struct
        {
            const char* nr;
            const char* suchname;
            bool gesperrt;
            double bestand;
        } artikel[] = {{"100", "APFEL", false, 5}, {"120", "BIRNE", false, -3}, {"12Z9", "KIWI", false, 0},
                       {"13", "ZITRONE", true, 8},  {"12", "MANGO", false, 1}};
        for (const auto& a : artikel) {
            db().exec("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_SUCHNAME, HA_BEZEICHNUNG, HA_SPERRE)"
                      " VALUES (?, ?, ?, ?)",
                      {a.nr, a.suchname, a.suchname, a.gesperrt});
            db().exec("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND, AR_SPERRE)"
                      " VALUES (?, ?, ?, ?)",
                      {a.nr, a.suchname, a.bestand, a.gesperrt});
        }
        // Lots of article 120: stock 0 (open), 4 (open), -2 (open), 6 (done); other supplier 9.
        const struct
        {
            int nr, lieferant;
            double bestand;
            bool erledigt;
        } lots[] = {{501, 7, 0, false}, {502, 7, 4, false}, {503, 7, -2, false}, {504, 7, 6, true},
                    {505, 9, 1, false}};
        // All lots hang on article 120, so any other article has an empty lot list.
        for (const auto& l : lots)
            db().exec("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_LIEFER, PA_BESTAND, PA_ERLEDIGT)"
                      " VALUES (?, '120', ?, ?, ?)",
                      {l.nr, l.lieferant, l.bestand, l.erledigt});
        haupt = std::make_unique<kh::db::Table>(db(), "HAUPTARTIKEL");
        lager = std::make_unique<kh::db::Table>(db(), "ARTIKEL");
        partien = std::make_unique<kh::db::Table>(db(), "PARTIE");
        lager->setIndexFieldNames("AR_ARTIKELNUMMER");
        lager->setMasterSource(haupt.get(), "HA_ARTIKELNUMMER", "AR_ARTIKELNUMMER");
        // The article leads the index because it is the link field; within one article the lots
        // then run by number, 501 first.
        partien->setIndexFieldNames("PA_ARTIKEL;PA_NUMMER");
        partien->setMasterSource(haupt.get(), "HA_ARTIKELNUMMER", "PA_ARTIKEL");
        // Setting the filter does not hide article 13 by itself: the tests still count five rows
        // once a search has closed. Option 4 or the dialog's check box brings it into play.
        haupt->OnFilterRecord = [](kh::db::DataSet& ds) { return !ds.FieldByName("HA_SPERRE").asBoolean(); };
        haupt->Open();
        lager->Open();
        partien->Open();
        suchen = std::make_unique<TDMSUCHEN>(db());
    }
    void TearDown() override
    {
        // The linked tables go before haupt, since they were given a plain pointer to it.
        suchen.reset();
        partien.reset();
        lager.reset();
        haupt.reset();
        DbEngineTest::TearDown();
    }
    QString artikel() { return haupt->FieldByName("HA_ARTIKELNUMMER").asString(); }
    // The steps are queued before the call because the search is modal and returns only when the
    // dialog closes. They must therefore end with a key that confirms or cancels. The tests expect
    // 1 for a choice and 2 for Escape.
    int suche(std::function<void(TFrm_Hauptsuche&)> steps)
    {
        whenShown<TFrm_Hauptsuche>(std::move(steps));
        return SucheHauptArtikel(*haupt, *lager, partien.get(), opt, beleg);
    }

    std::unique_ptr<kh::db::Table> haupt, lager, partien;
    std::unique_ptr<TDMSUCHEN> suchen;
    SuchOptionen opt;
    DocumentContext beleg;
    ScriptedPrompts prompts;
};

// Builds an option string of 70 characters from option numbers that count from 1: {4} sets s[3].
// Numbers must lie between 1 and 70.
QString optionen(std::initializer_list<int> an)
{
    QString s(70, QLatin1Char('0'));
    for (int n : an)
        s[n - 1] = QLatin1Char('1');
    return s;
}

} // namespace

// Runs all 48 combinations against the rule written out a second time. For example, 'R' in sales
// with lot management and option 50 shows the lots, while 'N' under the same conditions also needs
// option 70.
TEST(SearchRules, LotGridVisibility)
{
    // lot management × type × direction × sales options 50 and 70.
    for (bool pv : {false, true})
        for (char art : {'F', 'N', 'R'})
            for (char richtung : {'V', 'E'})
                for (bool o50 : {false, true})
                    for (bool o70 : {false, true}) {
                        bool erwartet = pv && art != 'F' && richtung != 'E' && o50;
                        if (art == 'N')
                            erwartet = erwartet && o70;
                        // Direction comes before type in the call, although the loops nest the
                        // other way round. Both are QChar, so the compiler would not notice a
                        // swap.
                        EXPECT_EQ(partieGridSichtbar(pv, QChar(richtung), QChar(art), o50, o70), erwartet)
                            << pv << art << richtung << o50 << o70;
                    }
}

// One dialog run for each outcome of Enter: nothing to choose, a filtered choice, a locked
// article, a negative stock in sales and the same stock in purchase.
TEST_P(ArticleSearch, ConfirmRefusesEmptyAndLockedAndWarnsOnNegativeStock)
{
    // Filter box on: "12" keeps 12, 120 and 12Z9, not 13 and 100.
    opt.st = optionen({15});
    QStringList gefiltert;
    const int leer = suche([&](TFrm_Hauptsuche& w) {
        typeText(w.Ed_Suchfeld, "12");
        // Walking the table itself shows what the filter box lets through, in number order: 12,
        // 120, 12Z9.
        for (haupt->First(); !haupt->Eof(); haupt->Next())
            gefiltert << artikel();
        typeText(w.Ed_Suchfeld, "x");   // "12x": nothing left
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
        // Enter on an empty list gives the message and leaves the dialog open, so Escape is needed
        // to end it with 2.
        EXPECT_TRUE(w.isVisible());
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Escape);
    });
    EXPECT_EQ(leer, 2);
    EXPECT_EQ(gefiltert, (QStringList{"12", "120", "12Z9"}));
    EXPECT_EQ(prompts.texts(), QStringList{"Keine Hauptartikel vorhanden"});
    haupt->First();
    // Five includes the locked 13, so neither the typed text nor the lock filter is still at work.
    EXPECT_EQ(haupt->RecordCount(), 5) << "the filter goes with the search";

    // A choice made under the filter box is where the table stands afterwards.
    prompts.shown.clear();
    // "12Z" leaves one row. Removing the filter on close must not move the table off it, or the
    // caller would read the wrong article.
    EXPECT_EQ(suche([&](TFrm_Hauptsuche& w) {
                  typeText(w.Ed_Suchfeld, "12Z");
                  QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
              }),
              1);
    EXPECT_EQ(artikel(), "12Z9");

    // Locked articles shown (option 4 off): confirming one is refused.
    prompts.shown.clear();
    // This also drops option 15, so "13" is now looked up in the full list instead of narrowing
    // it.
    opt.st.clear();
    EXPECT_EQ(suche([&](TFrm_Hauptsuche& w) {
                  typeText(w.Ed_Suchfeld, "13");
                  QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
                  EXPECT_TRUE(w.isVisible());
                  QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Escape);
              }),
              2);
    EXPECT_EQ(prompts.texts(), QStringList{"Hauptartikel gesperrt !"});

    // Sales, option 6, stock -3: warned, and still chosen.
    prompts.shown.clear();
    opt.vk = optionen({6});
    beleg.richtung = QLatin1Char('V');
    // 77 is none of the lots in the data; it plays a leftover from an earlier search that the next
    // one has to reset to 0.
    beleg.gewaehltePartie = 77;
    EXPECT_EQ(suche([&](TFrm_Hauptsuche& w) {
                  typeText(w.Ed_Suchfeld, "120");
                  QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
              }),
              1);
    EXPECT_EQ(prompts.texts(), QStringList{"Negativer Lagerbestand !"});
    EXPECT_EQ(artikel(), "120");
    EXPECT_EQ(beleg.gewaehltePartie, 0) << "each search starts without a chosen lot";

    // Purchase: no warning.
    prompts.shown.clear();
    // Option 6 and the stock of -3 stay as they were, so the direction alone accounts for the
    // missing warning.
    beleg.richtung = QLatin1Char('E');
    EXPECT_EQ(suche([&](TFrm_Hauptsuche& w) {
                  typeText(w.Ed_Suchfeld, "120");
                  QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
              }),
              1);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// Letters in the search field switch from number to name search, as the label shows, and "bi"
// finds BIRNE, which is article 120.
TEST_P(ArticleSearch, OptionFourHidesLockedAndNameSearchIgnoresCase)
{
    opt.st = optionen({4});
    QStringList sichtbar;
    EXPECT_EQ(suche([&](TFrm_Hauptsuche& w) {
                  // The list is read before anything is typed, while it is still in number order.
                  // 13 is missing because it is locked.
                  for (haupt->First(); !haupt->Eof(); haupt->Next())
                      sichtbar << artikel();
                  typeText(w.Ed_Suchfeld, "bi");
                  EXPECT_EQ(w.Lb_Suchen->text(), "Suchen nach Suchname");
                  QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
              }),
              1);
    EXPECT_EQ(sichtbar, (QStringList{"100", "12", "120", "12Z9"}));
    EXPECT_EQ(artikel(), "120");
}

TEST_P(ArticleSearch, LotGridEnterTakesTheLotAndF5TakesNone)
{
    // Together with option 50, direction 'V' and type 'L', this meets every condition of
    // partieGridSichtbar; option 70 matters only for type 'N'.
    opt.partieverwaltung = true;
    opt.vk = optionen({50});
    beleg.richtung = QLatin1Char('V');
    beleg.art = QLatin1Char('L');
    EXPECT_EQ(suche([&](TFrm_Hauptsuche& w) {
                  ASSERT_NE(w.PartieGrid, nullptr);
                  typeText(w.Ed_Suchfeld, "120");
                  QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);   // to the lots
                  EXPECT_TRUE(w.isVisible());
                  // The lots of 120 start at 501, so one step leads to 502, the number expected in
                  // the context afterwards.
                  partien->Next();
                  QTest::keyClick(w.PartieGrid, Qt::Key_Return);
              }),
              1);
    EXPECT_EQ(beleg.gewaehltePartie, 502);

    // F5 confirms the article without going through the lots. The 502 from the search before must
    // not survive, hence the check for 0.
    EXPECT_EQ(suche([&](TFrm_Hauptsuche& w) {
                  typeText(w.Ed_Suchfeld, "120");
                  QTest::keyClick(w.Ed_Suchfeld, Qt::Key_F5);
              }),
              1);
    EXPECT_EQ(beleg.gewaehltePartie, 0);

    // Orders never show the lots: Enter confirms at once.
    beleg.art = QLatin1Char('F');
    EXPECT_EQ(suche([&](TFrm_Hauptsuche& w) {
                  // For type 'F' the lot grid is not even created, so a single Enter is enough to
                  // close the dialog with 1.
                  EXPECT_EQ(w.PartieGrid, nullptr);
                  typeText(w.Ed_Suchfeld, "120");
                  QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
              }),
              1);
}

// F8 copies the current article, passes the copy to a callback for its new number and stores it
// only if the callback accepts and the number is free.
TEST_P(ArticleSearch, F8DuplicatesTheArticleAndRefusesATakenNumberInAnyCase)
{
    // The cases share one database, so their order counts: the accepted 777 comes last because it
    // raises the rows from 5 to 6. "12z9" differs from the stored 12Z9 in case alone and must
    // still be refused.
    const struct
    {
        const char* neu;
        int maske;
        const char* meldung;
        int zeilen;
    } cases[] = {
        {"120", QDialog::Accepted, "Artikelnummer schon vorhanden !", 5},
        {"12z9", QDialog::Accepted, "Artikelnummer schon vorhanden !", 5},
        {"777", QDialog::Rejected, nullptr, 5},
        {"777", QDialog::Accepted, nullptr, 6},
    };
    for (const auto& c : cases) {
        prompts.shown.clear();
        // Stands in for the entry mask: it receives the copied record, enters the new number and
        // returns the dialog result. It captures the loop's case by reference, so it is set anew
        // for each round.
        setNeuerHauptartikel([&](kh::db::DataSet& ha) {
            EXPECT_EQ(ha.FieldByName("HA_SUCHNAME").asString(), "BIRNE") << "the values are copied";
            ha.FieldByName("HA_ARTIKELNUMMER").setValue(c.neu);
            return c.maske;
        });
        EXPECT_EQ(suche([&](TFrm_Hauptsuche& w) {
                      typeText(w.Ed_Suchfeld, "120");
                      QTest::keyClick(w.Ed_Suchfeld, Qt::Key_F8);
                      EXPECT_TRUE(w.isVisible());
                      QTest::keyClick(w.ArtikelGrid, Qt::Key_Escape);
                  }),
                  2);
        EXPECT_EQ(prompts.texts(), c.meldung ? QStringList{c.meldung} : QStringList{}) << c.neu;
        EXPECT_EQ(db().selectValue("SELECT COUNT(*) FROM HAUPTARTIKEL").toInt(), c.zeilen) << c.neu;
    }
    // The callback is global and refers to variables of the loop, so it has to be cleared before
    // anything else could call it.
    setNeuerHauptartikel({});
    EXPECT_EQ(db().selectValue("SELECT HA_SUCHNAME FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = '777'").toString(),
              "BIRNE");
}

TEST_P(ArticleSearch, StockSearchBoxesApplyWhileOpenAndGoAway)
{
    // Without this the stock table would show only the row of the current main article. This
    // search runs the other way, with lager as the list.
    lager->setMasterSource(nullptr);
    opt.st = optionen({4, 16});
    QStringList sichtbar;
    whenShown<TFrm_Haupt1Suche>([&](TFrm_Haupt1Suche& w) {
        for (lager->First(); !lager->Eof(); lager->Next())
            sichtbar << lager->FieldByName("AR_ARTIKELNUMMER").asString();
        w.CB_Filter->setChecked(true);
        typeText(w.Ed_Suchfeld, "12");
        // The count goes into the same list as the article numbers, so the final 1 in "100,12,1"
        // is a number of rows: of 100 and 12, the text "12" keeps one.
        sichtbar << QString::number(lager->RecordCount());
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
    });
    EXPECT_EQ(SucheHaupt1Artikel(*lager, *haupt, opt), 1);
    // Not locked (13 out), stock > 0 (120 with -3 and 12Z9 with 0 out).
    EXPECT_EQ(sichtbar.join(","), "100,12,1");
    EXPECT_EQ(lager->FieldByName("AR_ARTIKELNUMMER").asString(), "12");
    EXPECT_EQ(lager->RecordCount(), 5) << "the conditions are removed on close";
}

// The choices are all lots of the supplier, open ones with stock of zero or more, open ones with
// zero or less, and finished ones. Lot 501 with stock 0 therefore appears under both 1 and 2, and
// 505 under none, as it belongs to supplier 9.
TEST_P(ArticleSearch, LotSearchChoicesIncludeStockZeroBothWays)
{
    const struct
    {
        int auswahl;
        QList<int> lots;
    } cases[] = {{0, {501, 502, 503, 504}}, {1, {501, 502}}, {2, {501, 503}}, {3, {504}}};
    for (const auto& c : cases) {
        QList<int> gesehen;
        whenShown<TFrm_ArtikelSuche>([&](TFrm_ArtikelSuche& w) {
            EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Suchen nach Partien für Lieferant :7"));
            w.CB_Auswahl->setCurrentIndex(c.auswahl);
            kh::db::Query& q = suchen->Qy_LFPartie;
            for (q.First(); !q.Eof(); q.Next())
                gesehen << int(q.FieldByName("PA_NUMMER").asInteger());
            // Sorting makes the comparison independent of the order in which the query returns the
            // lots.
            std::sort(gesehen.begin(), gesehen.end());
            // The last lot of each case is on view under its own choice, so Enter can confirm it
            // and its number must come back in partie.
            typeText(w.Ed_Suchfeld, QString::number(c.lots.last()));
            QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
        });
        // No lot has the number -1, so the check below shows that the search wrote the result.
        qint64 partie = -1;
        EXPECT_EQ(SucheArtikel(*suchen, 7, "120", partie), 1);
        EXPECT_EQ(gesehen, c.lots) << c.auswahl;
        EXPECT_EQ(partie, c.lots.last());
    }

    // Supplier 0: every supplier's lots; "alle Artikel" after "erledigt" changes nothing.
    QList<int> gesehen;
    whenShown<TFrm_ArtikelSuche>([&](TFrm_ArtikelSuche& w) {
        EXPECT_EQ(w.windowTitle(), "Suchen nach Partienummer");
        // Choice 3 narrows the list to the finished lot 504, and going back to 0 keeps it that
        // way. That is why 504 alone is expected, although a dialog opened at 0 lists open lots
        // too.
        w.CB_Auswahl->setCurrentIndex(3);
        w.CB_Auswahl->setCurrentIndex(0);
        kh::db::Query& q = suchen->Qy_LFPartie;
        for (q.First(); !q.Eof(); q.Next())
            gesehen << int(q.FieldByName("PA_NUMMER").asInteger());
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Escape);
    });
    qint64 partie = -1;
    EXPECT_EQ(SucheArtikel(*suchen, 0, "120", partie), 2);
    EXPECT_EQ(gesehen, QList<int>{504});
    // Cancelling overwrites the -1 with 0, meaning no lot.
    EXPECT_EQ(partie, 0);
}

TEST_P(ArticleSearch, AddressArticleSearchF3SwitchesAndEmptiesTheField)
{
    // Four relations of type 'K', but 999 has no main article and drops out, which leaves three
    // rows. The 'L' row for 13 must not show up in a search for 'K'.
    for (const char* nr : {"100", "120", "12", "999"})
        db().exec("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR) VALUES ('K', 'A', 4711, ?)", {nr});
    db().exec("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR) VALUES ('L', 'A', 4711, '13')");
    QStringList gesehen;
    bool nachName = true;
    whenShown<TFrm_AdrArtSuche>([&](TFrm_AdrArtSuche& w) {
        kh::db::Query& q = suchen->Qy_AdrArtikel;
        EXPECT_EQ(w.windowTitle(), "Suchen in Adress-Artikel-Information[4711]");
        EXPECT_EQ(q.RecordCount(), 3) << "999 is no main article, 13 another relation type";
        // "12" lands on article 12 and not on 120, because the shorter number sorts first.
        typeText(w.Ed_Suchfeld, "12");
        gesehen << q.FieldByName("AA_HARTNR").asString();
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_F3);
        EXPECT_TRUE(w.Ed_Suchfeld->text().isEmpty());
        EXPECT_EQ(w.Lb_Suchen->text(), "Suchen Suchname");
        // After F3 the same field searches by name: "bir" leads to BIRNE, article 120.
        typeText(w.Ed_Suchfeld, "bir");
        gesehen << q.FieldByName("AA_HARTNR").asString();
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_F3);
        // The dialog's state is copied out here, since w cannot be relied on once the search has
        // returned.
        nachName = w.nachSuchname();
        gesehen << w.Ed_Suchfeld->text() << w.Lb_Suchen->text();
        // Page up moves the row while the field stays empty, and Enter then does nothing. The
        // dialog is still open for the "1" that follows, which finds 100, the first number
        // beginning with it.
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_PageUp);
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);   // empty field: nothing
        typeText(w.Ed_Suchfeld, "1");
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
    });
    QString hartnr = "x";
    EXPECT_EQ(SucheAdressArtikel(*suchen, "K", "A", 4711, hartnr), 1);
    EXPECT_FALSE(nachName);
    EXPECT_EQ(gesehen, (QStringList{"12", "120", "", "Suchen Artikel-Nr"}));
    EXPECT_EQ(hartnr, "100");
}

// The info window opens only if the relation query has a row; otherwise a message takes its place.
TEST_P(ArticleSearch, AddressArticleInfoWithoutRowsShowsOnlyTheMessage)
{
    EXPECT_EQ(adrArtInfoKopf("K", "P"), "Kunden/Pfand - Info");
    EXPECT_EQ(adrArtInfoKopf("L", "A"), "Lieferanten/Artikel - Info");
    kh::db::Query rel(db(), "SELECT * FROM ADRARTIKEL WHERE AA_TYP='K' AND AA_ART=:Art AND AA_HARTNR=:ARTIKEL "
                            "AND AA_ADRNR=:ADRESSE");
    rel.setParam("Art", "A");
    rel.setParam("ARTIKEL", "120");
    rel.setParam("ADRESSE", 4711);
    // A constant row is enough for the positions here, so no document tables are needed.
    kh::db::Query pos(db(), "SELECT 'Birnen' AS BP_BEZEICHNUNG");
    // No window steps are queued for this call, because just the message is expected.
    ZeigeAdrArtInfo(rel, pos);
    EXPECT_EQ(prompts.texts(), QStringList{"keine Adress-Artikel-Info vorhanden !"});

    db().exec("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR) VALUES ('K', 'A', 4711, '120')");
    // The query has already run without a result. Closing it makes the next call execute it again
    // and find the new row.
    rel.Close();
    QString kopf;
    whenShown<TFrm_AdrArtinfo>([&](TFrm_AdrArtinfo& w) {
        kopf = w.Lb_Kopf->text();
        w.reject();
    });
    ZeigeAdrArtInfo(rel, pos);
    EXPECT_EQ(kopf, "Kunden/Artikel - Info");
    // The one prompt is still that of the first call; the second showed the window without a
    // message.
    EXPECT_EQ(prompts.shown.size(), 1);
}

// gtest expands parameterised tests at start-up, so the TEST_P bodies below this line are run as
// well.
KH_INSTANTIATE_DB_TEST(ArticleSearch);

// Column 0 is the price type, column 1 the purchase price, and price level n stands in column n +
// 1, so level 10 is column 11. The grid holds a single row that changes with the current article.
TEST_P(ArticleSearch, PriceRowFollowsTheArticleAndOption21TitlesThePurchasePricePL0)
{
    db().exec("UPDATE HAUPTARTIKEL SET HA_PREISART = 3, HA_EKPREIS = 0.8, HA_PREIS1 = 1.5, HA_PREIS10 = 9.25"
              " WHERE HA_ARTIKELNUMMER = '120'");
    db().exec("UPDATE HAUPTARTIKEL SET HA_PREIS1 = 2 WHERE HA_ARTIKELNUMMER = '100'");
    // The prices were changed by SQL behind the open table, so it has to read its rows again.
    haupt->Refresh();
    for (bool option21 : {false, true}) {
        SCOPED_TRACE(option21);
        opt.st = option21 ? optionen({21}) : QString();
        EXPECT_EQ(suche([&](TFrm_Hauptsuche& w) {
                      QAbstractItemModel* m = w.PreisGrid->model();
                      EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "PA");
                      EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), option21 ? "PL0" : "EKPreis");
                      EXPECT_EQ(m->headerData(11, Qt::Horizontal).toString(), "PL10");
                      ASSERT_EQ(m->rowCount(), 1);
                      typeText(w.Ed_Suchfeld, "100");
                      ASSERT_EQ(m->rowCount(), 1);
                      EXPECT_EQ(m->data(m->index(0, 2)).toString(), "2");
                      // typeText adds to what is already in the field; without clearing, the
                      // search would be for "100120".
                      w.Ed_Suchfeld->clear();
                      typeText(w.Ed_Suchfeld, "120");
                      ASSERT_EQ(m->rowCount(), 1);
                      EXPECT_EQ(m->data(m->index(0, 0)).toString(), "3");
                      EXPECT_EQ(m->data(m->index(0, 1)).toString(), "0,8");
                      EXPECT_EQ(m->data(m->index(0, 2)).toString(), "1,5");
                      EXPECT_EQ(m->data(m->index(0, 11)).toString(), "9,25");
                      // The price lists are cream; the purchase price only as level 0.
                      EXPECT_EQ(zellenFarbe(w.PreisGrid, m->index(0, 2)).hintergrund, kPreislistenFarbe);
                      // An invalid QColor means the cell has no colour of its own. With option 21
                      // the purchase price counts as level 0 and takes the colour of the price
                      // lists.
                      EXPECT_EQ(zellenFarbe(w.PreisGrid, m->index(0, 1)).hintergrund,
                                option21 ? kPreislistenFarbe : QColor());
                      EXPECT_FALSE(zellenFarbe(w.PreisGrid, m->index(0, 0)).hintergrund.isValid());
                      QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Escape);
                  }),
                  2);
    }
}

// Checks that an exception thrown in a table callback while the dialog is open reaches the error
// handler with a tag for its place, and that a failure on opening leaves the search as an
// exception instead.
TEST_P(ArticleSearch, ErrorsInsideTheSearchCarryTheirPlace)
{
    QStringList fehler;
    auto vorher = uiServices().reportError;
    uiServices().reportError = [&](const QString& text, const QString&) { fehler << text; };
    opt.st = optionen({4, 15});
    // The flags arm a failure for a single key stroke, so the rest of the dialog runs normally.
    bool filterKaputt = false, scrollKaputt = false;
    // This has to be a copy: the next statement replaces the callback, and a reference would make
    // the new one call itself.
    auto filter = haupt->OnFilterRecord;
    haupt->OnFilterRecord = [&](kh::db::DataSet& ds) {
        if (filterKaputt)
            throw std::runtime_error("kaputt");
        return filter(ds);
    };
    haupt->AfterScroll = [&](kh::db::DataSet&) {
        if (scrollKaputt)
            throw std::runtime_error("kaputt");
    };
    EXPECT_EQ(suche([&](TFrm_Hauptsuche& w) {
                  // Ordered by number with the filter box on, a text change refreshes the list.
                  filterKaputt = true;
                  // Press and release are sent separately so that the failure is active for the
                  // press alone, which gives exactly one message.
                  QTest::keyPress(w.Ed_Suchfeld, Qt::Key_1);
                  filterKaputt = false;
                  QTest::keyRelease(w.Ed_Suchfeld, Qt::Key_1);
                  EXPECT_EQ(fehler, QStringList{"PHA-(14)kaputt"});
                  fehler.clear();
                  scrollKaputt = true;
                  // Page down moves the current row, which fires AfterScroll and so the second
                  // tag.
                  QTest::keyClick(w.Ed_Suchfeld, Qt::Key_PageDown);
                  EXPECT_EQ(fehler, QStringList{"PHA-(16)kaputt"});
                  scrollKaputt = false;
                  QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Escape);
              }),
              2);
    // The handler and both table callbacks capture local variables by reference, so they must be
    // taken out before the test returns.
    uiServices().reportError = vorher;
    haupt->AfterScroll = nullptr;
    haupt->OnFilterRecord = filter;

    // Opening the article table fails: the search does not open, the error names the activation.
    haupt->Close();
    // A condition on a column that does not exist makes the opening itself fail, before a dialog
    // could be shown.
    haupt->setFilterCondition("KEINE_SPALTE = 1");
    try {
        SucheHauptArtikel(*haupt, *lager, partien.get(), opt, beleg);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // The test compares the tag alone, since the text after it comes from the database and may
        // differ between engines.
        EXPECT_TRUE(errorMessage(e).startsWith("PHA-(6)")) << errorMessage(e).toStdString();
    }
    haupt->setFilterCondition(QString());
}

// Option 4 starts the dialog with locked articles hidden, and unticking the box brings 13 back
// while it is open: 4 rows become 5.
TEST_P(ArticleSearch, CountsRespectTheFilterAndGridsShowWhereTheFocusIs)
{
    opt.st = optionen({4});
    opt.vk = optionen({50});
    EXPECT_EQ(suche([&](TFrm_Hauptsuche& w) {
                  EXPECT_EQ(haupt->RecordCount(), 4) << "the locked article is not counted";
                  w.CB_Gesperrt->setChecked(false);
                  EXPECT_EQ(haupt->RecordCount(), 5);
                  // A widget gets the focus only in an active window, and the change arrives
                  // through the event loop, so QTRY_VERIFY waits for it before colours and key
                  // hints are checked.
                  w.activateWindow();
                  w.ArtikelGrid->setFocus();
                  QTRY_VERIFY(w.ArtikelGrid->hasFocus());
                  EXPECT_EQ(w.Lb_Tasten->text(), QString::fromUtf8("[ENTER]-OK  [ESC]-zurück  [F5]-OK"));
                  EXPECT_EQ(w.ArtikelGrid->palette().color(QPalette::Base), QColor(Qt::yellow));
                  w.Ed_Suchfeld->setFocus();
                  QTRY_VERIFY(w.Ed_Suchfeld->hasFocus());
                  EXPECT_TRUE(w.Lb_Tasten->text().isEmpty());
                  // Without the focus the grid takes the window's own background, so yellow marks
                  // the place where keys currently go.
                  EXPECT_EQ(w.ArtikelGrid->palette().color(QPalette::Base), w.palette().color(QPalette::Window));
                  QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Escape);
              }),
              2);
}
