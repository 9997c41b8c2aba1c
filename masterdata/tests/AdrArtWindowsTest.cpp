// The address-article windows, the graduated-price dialog and the stock list
// offscreen on both engines, driven by clicks and keys.
#include "masterdata/LagerListe.h"
#include "masterdata/TDMADRART.h"
#include "masterdata/tests/ArticleFixture.h"
#include "masterdata/ui/TFrm_AAPreise.h"
#include "masterdata/ui/TFrm_AdrArt.h"
#include "masterdata/ui/TFrm_ArtAdr.h"
#include "masterdata/ui/TFrm_Artikel.h"

#include "core/base/Currency.h"
#include "core/db/DataSetModel.h"
#include "core/report/TDMGLOBAL.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/StatusBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kh;

namespace {

// Drives the windows with real clicks and keys and checks the result in datasets, database,
// prompts and reported errors. SetUp adds customers, a supplier and their article relations to the
// base fixture's data and creates the TDMADRART module the relation windows work on. The stock
// list windows take the base fixture's stamm instead. Dialogs, pick lists and printing are
// replaced by callbacks on the form, so a test can record a call and choose its answer.
class AdrArtWindows : public kh::test::ArticleDb
{
protected:
    void SetUp() override
    {
        ArticleDb::SetUp();
        // The base SetUp can only return from itself on a skip or fatal failure, so this stops the
        // rest from touching a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("ADRARTIKEL"),
                                      QStringLiteral("PARTIE")});
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10001, 'Meier'), (10020, 'Huber'), "
                                 "(11000, 'Krause')"));
        db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1) VALUES (70001, 'Obstbau Sommer')"));
        // The price unit HA_PREISART decides about graduated prices: A1 has 1 and gets none, F3
        // has 3 and gets them. The prices 1.5 and 2.25 show up again in the status bar of the
        // stock list.
        db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_PREISART, HA_EKPREIS, "
                                 "HA_PREIS1) VALUES ('A1', 'Äpfel', 1, 1.5, 2.25), ('F3', 'Folie', 3, 0.1, 0.2)"));
        // Three relations to start with: customer 10020 has A1 and F3, supplier 70001 has F3.
        // Later row counts build on this number.
        db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR) VALUES "
                                 "('K', 'A', 10020, 'A1'), ('K', 'A', 10020, 'F3'), ('L', 'A', 70001, 'F3')"));
        dm = std::make_unique<TDMADRART>(db());
        // The global only points to the module; dm owns it. TearDown clears the pointer before the
        // module is destroyed, so it never dangles between tests.
        DMADRART = dm.get();
    }
    void TearDown() override
    {
        DMADRART = nullptr;
        dm.reset();
        ArticleDb::TearDown();
    }
    // Reads the price levels straight from the database, so it sees what was stored and not what
    // the grid shows. It doesn't filter by article, which works as long as a test stores prices
    // for one article of customer 10020 only.
    QList<int> stufen()
    {
        QList<int> out;
        auto rows = db().select(QStringLiteral("SELECT LISTE FROM PREISE WHERE ADRESSNR = 10020 ORDER BY LISTE"));
        while (rows.next())
            out << rows.value(0).toInt();
        return out;
    }
    std::unique_ptr<TDMADRART> dm;
};

TEST_P(AdrArtWindows, GraduatedPriceDialogAddsLevelsByButtons)
{
    // Levels 1 and 3 leave a gap at 2, which tells the two buttons apart further down.
    db().exec(QStringLiteral("INSERT INTO PREISE (ARTIKELNR, LISTE, ADRESSNR, PREIS, MENGE) VALUES "
                             "('F3', 1, 10020, 1, 0), ('F3', 3, 10020, 0.8, 100)"));
    dm->Tb_Kunden.Open();
    dm->Tb_Hauptartikel.Open();
    dm->Tb_AdrArtKD.Open();
    // The customer has to be found first: the relation table shows the rows of the current
    // customer, so F3 can only be located once 10020 is current.
    ASSERT_TRUE(dm->Tb_Kunden.Locate(QStringLiteral("KD_NUMMER"), 10020));
    ASSERT_TRUE(dm->Tb_AdrArtKD.Locate(QStringLiteral("AA_HARTNR"), QStringLiteral("F3")));
    TFrm_AAPreise form(*dm, dm->Tb_Kunden, dm->Tb_AdrArtKD);
    form.show();
    // Calling FormActivate directly runs the activation step whether or not the offscreen platform
    // activates the window.
    form.FormActivate();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kunden/Artikel-Preise"));
    EXPECT_EQ(form.DBG_Preise->model()->rowCount(), 2);
    EXPECT_EQ(form.DBG_Preise->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ab MENGE"));

    QTest::mouseClick(form.SB_Neu, Qt::LeftButton);
    // One new level goes after the highest one, 3 + 1 = 4; the gap at 2 stays open.
    EXPECT_EQ(stufen(), (QList<int>{1, 3, 4}));
    QTest::mouseClick(form.SB_Zehn, Qt::LeftButton);
    // The other button fills up to ten levels and closes the gap: 2 and 5 to 10 are added to 1, 3
    // and 4.
    EXPECT_EQ(stufen(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(form.DBG_Preise->model()->rowCount(), 10);
    QTest::mouseClick(form.SB_Neu, Qt::LeftButton);
    // Ten is the limit: the next click brings the message and leaves the ten levels as they are.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("weiterer Preis nicht möglich")});
    EXPECT_EQ(stufen().size(), 10);
    form.close();
    EXPECT_FALSE(dm->Qy_AAPreise.Active());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(AdrArtWindows, AddressWindowSearchesPricesButtonPagesAndAdding)
{
    // Has to exist before the window, which renames the first BDEPDaten pipeline on opening and
    // gives the name back on closing. Being declared first, it also outlives the form.
    TDMGLOBAL global;
    TFrm_AdrArt form(*dm);
    // The templates find the relation rows under "BDEPAdrArt" while the window is open.
    EXPECT_EQ(global.BDEPDaten[0].userName(), QStringLiteral("BDEPAdrArt"));
    EXPECT_TRUE(global.BDEPDaten[0].isVisible());
    int staffelAufrufe = 0;
    // Stands in for the price dialog: it checks that the window hands over the F3 relation and
    // counts the calls, so a later trigger that must do nothing can be noticed.
    form.Staffelpreise = [&](kh::db::DataSet&, kh::db::DataSet& rel) {
        EXPECT_EQ(rel.FieldByName(QStringLiteral("AA_HARTNR")).asString().trimmed(), QStringLiteral("F3"));
        return ++staffelAufrufe;
    };
    QStringList eingaben;
    // Stands in for the input box: it records the prompt and answers with a lower-case "f", which
    // must still find F3.
    form.Eingabe = [&](const QString&, const QString& prompt) -> std::optional<QString> {
        eingaben << prompt;
        return QStringLiteral("f");
    };
    form.show();
    form.FormActivate();

    // "100" + Enter: the first customer whose number begins with 100 (in number order).
    form.ED_Suchen->setFocus();
    // "1002" is the beginning of 10020 alone, so Enter makes Huber current and 10001 is passed
    // over.
    QTest::keyClicks(form.ED_Suchen, QStringLiteral("1002"));
    QTest::keyClick(form.ED_Suchen, Qt::Key_Return);
    EXPECT_EQ(dm->Tb_Kunden.FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), 10020);
    QTest::keyClick(form.ED_Suchen, Qt::Key_Down);
    EXPECT_EQ(dm->Tb_Kunden.FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), 11000);
    QTest::keyClick(form.ED_Suchen, Qt::Key_Up);
    form.ED_Suchen->setText(QStringLiteral("999"));
    QTest::keyClick(form.ED_Suchen, Qt::Key_Return); // no match leaves the row
    EXPECT_EQ(dm->Tb_Kunden.FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), 10020);

    // Price unit 1 (A1): no graduated prices; F3 (price unit 3) has them.
    dm->Tb_AdrArtKD.First();
    // Button and menu entry are checked as a pair throughout, since both have to follow the
    // current relation.
    EXPECT_FALSE(form.SB_Staffelpreise->isEnabled());
    EXPECT_FALSE(form.AdrArtPreise->isEnabled());
    // F3 in the grid on the article-name column asks nothing; on the article number it finds the row.
    form.Kunden.Relationen->setFocus();
    // Column 1 holds the article name. The empty prompt list shows that the key was ignored there,
    // before column 0 makes it ask.
    form.Kunden.Relationen->setCurrentIndex(form.Kunden.RelationModell->index(0, 1));
    QTest::keyClick(form.Kunden.Relationen, Qt::Key_F3);
    EXPECT_TRUE(eingaben.isEmpty());
    form.Kunden.Relationen->setCurrentIndex(form.Kunden.RelationModell->index(0, 0));
    QTest::keyClick(form.Kunden.Relationen, Qt::Key_F3);
    EXPECT_EQ(eingaben, QStringList{QStringLiteral("Suchen nach : AA_HARTNR")});
    EXPECT_EQ(dm->Tb_AdrArtKD.FieldByName(QStringLiteral("AA_HARTNR")).asString().trimmed(), QStringLiteral("F3"));
    EXPECT_TRUE(form.SB_Staffelpreise->isEnabled());
    EXPECT_TRUE(form.AdrArtPreise->isEnabled());
    QTest::mouseClick(form.SB_Staffelpreise, Qt::LeftButton);
    EXPECT_EQ(staffelAufrufe, 1);

    // An added article becomes the current relation: the button follows it.
    dm->Tb_AdrArtKD.First();
    EXPECT_FALSE(form.SB_Staffelpreise->isEnabled());
    // F3 is already a relation of this customer, so this adds a second F3 row; it counts in the
    // total of six below.
    form.SucheArtikel = [] { return QVariant(QStringLiteral("F3")); };
    QTest::mouseClick(form.SB_Hinzufuegen, Qt::LeftButton);
    EXPECT_EQ(dm->Tb_AdrArtKD.FieldByName(QStringLiteral("AA_HARTNR")).asString().trimmed(), QStringLiteral("F3"));
    EXPECT_TRUE(form.SB_Staffelpreise->isEnabled());
    EXPECT_TRUE(form.AdrArtPreise->isEnabled());

    // "Lieferanten": the menu entry is off although the supplier's article has price unit 3.
    form.PC_Seiten->setCurrentIndex(1);
    EXPECT_EQ(dm->Tb_AdrArtLF.FieldByName(QStringLiteral("AA_HARTNR")).asString().trimmed(), QStringLiteral("F3"));
    EXPECT_FALSE(form.AdrArtPreise->isEnabled());
    // Triggering a disabled action has no effect, so the call count stays at 1.
    form.AdrArtPreise->trigger();
    EXPECT_EQ(staffelAufrufe, 1);
    EXPECT_EQ(form.Lieferanten.Zeilen->dataSet(), &dm->Tb_AdrArtLF);
    EXPECT_EQ(form.Navigator->dataSet(), &dm->Tb_Lieferanten);

    // Adding an article on "Lieferanten": type "L", kind "A", the current supplier; twice is allowed.
    form.SucheArtikel = [] { return QVariant(QStringLiteral("A1")); };
    // Two clicks must give two rows: the same article may be added to a partner more than once.
    QTest::mouseClick(form.SB_Hinzufuegen, Qt::LeftButton);
    QTest::mouseClick(form.SB_Hinzufuegen, Qt::LeftButton);
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM ADRARTIKEL WHERE AA_TYP = 'L' AND AA_ART = 'A' "
                                    "AND AA_ADRNR = 70001 AND AA_HARTNR = 'A1'")), 2);
    // A pick list that returns nothing changes nothing.
    form.SucheArtikel = [] { return QVariant(); };
    QTest::mouseClick(form.SB_Hinzufuegen, Qt::LeftButton);
    // Three rows from SetUp, one F3 for the customer and two A1 for the supplier make six. An
    // invalid QVariant from the pick list adds none.
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM ADRARTIKEL")), 6);

    // Printing on "Lieferanten": the supplier list with its relations behind "BDEPAdrArt".
    QString maske, titel;
    kh::db::DataSet* hauptDaten = nullptr;
    // Keeps the address of the dataset, so the check below proves that it is the module's own
    // supplier table and not another one with equal rows.
    form.Drucken = [&](kh::db::DataSet& d, const QString& m, const QString& t) { hauptDaten = &d; maske = m; titel = t; };
    QTest::mouseClick(form.SB_Drucken, Qt::LeftButton);
    EXPECT_EQ(hauptDaten, &dm->Tb_Lieferanten);
    EXPECT_EQ(maske, QStringLiteral("LFA*.rtm"));
    EXPECT_EQ(titel, QStringLiteral("Adress-Artikel-Lieferanten"));
    // Fatal on failure, because source() is dereferenced on the next line.
    ASSERT_TRUE(global.BDEPDaten[0].isBound());
    EXPECT_TRUE(global.BDEPDaten[0].source()->first());
    EXPECT_EQ(global.BDEPDaten[0].source()->value(QStringLiteral("AA_ADRNR")).toLongLong(), 70001);

    // Closing with a typed partner number asks; "Ja" keeps it.
    dm->Tb_AdrArtLF.Edit();
    // The row is left in edit mode, so closing the window has an unsaved change to ask about.
    dm->Tb_AdrArtLF.FieldByName(QStringLiteral("AA_ARTIKEL")).setValue(QStringLiteral("LF-77"));
    prompts->answers = {PromptYes};
    form.close();
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("Änderungen speichern ?")));
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM ADRARTIKEL WHERE AA_ARTIKEL = 'LF-77'")), 1);
    EXPECT_FALSE(dm->Tb_Kunden.Active());
    // Closing returns the pipeline to its former name and hides it, so a later window finds it as
    // this one did.
    EXPECT_EQ(global.BDEPDaten[0].userName(), QStringLiteral("BDEPDaten_1"));
    EXPECT_FALSE(global.BDEPDaten[0].isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(AdrArtWindows, ArticleWindowWorksOnTheCustomerRelationsAndSortsByDate)
{
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_LDATUM) VALUES "
                             "('K', 'A', 10001, 'F3', '2024-06-01'), ('K', 'A', 11000, 'F3', '2024-01-15')"));
    // Together with the two rows above, the dates run against the numbers: 11000 in January, 10020
    // in March, 10001 in June. Order by number and order by date are therefore exact opposites.
    db().exec(QStringLiteral("UPDATE ADRARTIKEL SET AA_LDATUM = '2024-03-01' WHERE AA_ADRNR = 10020 AND AA_HARTNR = 'F3'"));
    TFrm_ArtAdr form(*dm);
    form.show();
    form.FormActivate();
    EXPECT_EQ(form.Zeilen->dataSet(), &dm->Tb_ArtAdrKD);
    form.ED_Artikel->setFocus();
    QTest::keyClicks(form.ED_Artikel, QStringLiteral("f"));
    QTest::keyClick(form.ED_Artikel, Qt::Key_Return);
    EXPECT_EQ(dm->Tb_Artikel.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString().trimmed(), QStringLiteral("F3"));
    // Reads the first column through the edit role, which gives the number itself and not its
    // display text.
    auto adressen = [&] {
        QList<qint64> out;
        for (int r = 0; r < form.DBG_Kunden->model()->rowCount(); ++r)
            out << form.DBG_Kunden->model()->index(r, 0).data(Qt::EditRole).toLongLong();
        return out;
    };
    EXPECT_EQ(adressen(), (QList<qint64>{10001, 10020, 11000}));
    EXPECT_EQ(form.DBG_Kunden->model()->index(0, 1).data().toString().trimmed(), QStringLiteral("Meier"));
    // Entry 1 of the sort box switches the relation table to the date index, oldest first; entry 0
    // listed the partners by number.
    form.CB_Sortierung->setCurrentIndex(1);
    EXPECT_EQ(dm->Tb_ArtAdrKD.indexName(), QStringLiteral("AA_DATUMART"));
    EXPECT_EQ(adressen(), (QList<qint64>{11000, 10020, 10001}));
    form.PC_Seiten->setCurrentIndex(1);
    EXPECT_EQ(form.Zeilen->dataSet(), &dm->Tb_ArtAdrLF);
    form.close();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(AdrArtWindows, StockListShowsStockStatesLotsStatusAndKeepsItsPlacement)
{
    // The four articles cover the filters: stock above zero, below zero and twice zero. Only F3
    // has AR_SPERRE set.
    db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND, AR_SPERRE) VALUES "
                             "('A1', 'Äpfel', 12, ?), ('B2', 'Birnen', -1, ?), ('F3', 'Folie', 0, ?), ('G4', 'Gurken', 0, ?)"),
              {false, false, true, false});
    // The lots 4 and 8 add up to A1's stock of 12; the other articles have no lots.
    db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_BESTAND) VALUES (501, 'A1', 4), (502, 'A1', 8)"));
    // Switches lot management on, and with it the lot grid; the second window at the end runs with
    // it off.
    env->werte.ekOption4 = true;
    QTemporaryDir benutzer;
    {
        // The block ends the first window's life before the stored placement is read and a second
        // window opens on the same module.
        TFrm_Artikel form(*stamm);
        form.BenutzerVerzeichnis = [&] { return benutzer.path(); };
        QList<qint64> gezeigt;
        form.ShowPartie = [&](kh::db::DataSet& partie) { gezeigt << partie.FieldByName(QStringLiteral("PA_NUMMER")).asInteger(); };
        form.show();
        form.FormActivate();
        auto nummern = [&] {
            QStringList out;
            for (int r = 0; r < form.DBArtikelGrid->model()->rowCount(); ++r)
                out << form.DBArtikelGrid->model()->index(r, 0).data().toString().trimmed();
            return out;
        };
        EXPECT_EQ(form.CB_Anzeige->currentText(), QStringLiteral("Mit Bestand"));
        // "Mit Bestand" means stock other than zero, so B2 with -1 is listed as well.
        EXPECT_EQ(nummern(), (QStringList{"A1", "B2"}));
        // isVisibleTo() answers for the grid itself, relative to the form, whatever the state of
        // the form on screen.
        EXPECT_TRUE(form.DBG_Partie->isVisibleTo(&form));
        EXPECT_EQ(form.DBG_Partie->model()->rowCount(), 2);
        // The ARTIKEL row was inserted without prices; 1,50 and 2,25 are the values of the main
        // article A1.
        EXPECT_EQ(form.SB1->PanelText(0), QStringLiteral("EK: 1,50"));
        EXPECT_EQ(form.SB1->PanelText(1), QStringLiteral("P1: 2,25"));

        // The lot search field finds the lot by its number; "Zusatzinformationen" opens it.
        form.ED_Partie->setText(QStringLiteral("502"));
        QTest::keyClick(form.ED_Partie, Qt::Key_Return);
        EXPECT_EQ(form.Tb_Partie.FieldByName(QStringLiteral("PA_NUMMER")).asInteger(), 502);
        form.ZusatzClick();
        EXPECT_EQ(gezeigt, QList<qint64>{502});

        // Search field: "b" chooses the name and finds Birnen.
        form.ED_Suche->setFocus();
        QTest::keyClicks(form.ED_Suche, QStringLiteral("b"));
        EXPECT_EQ(form.ED_Suche->text(), QStringLiteral("B"));
        EXPECT_EQ(stamm->TB_Artikel.FieldByName(QStringLiteral("AR_ARTIKELNUMMER")).asString().trimmed(), QStringLiteral("B2"));
        EXPECT_TRUE(gezeigt.size() == 1);
        // Birnen has no lots: nothing to show.
        form.ZusatzClick();
        EXPECT_EQ(gezeigt.size(), 1);

        form.CB_Anzeige->setCurrentIndex(2);
        // The handler is called directly as well, so the filter is applied whichever signal of the
        // box it is wired to.
        form.AnzeigeChange(2);
        EXPECT_EQ(nummern(), (QStringList{"F3", "G4"}));
        form.AnzeigeChange(3);
        // Entry 3 leaves only F3, the one article with AR_SPERRE set.
        EXPECT_EQ(nummern(), QStringList{"F3"});
        // A filter that leaves nothing: printing says so.
        db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_SPERRE = ?"), {false});
        // The update went past the window's dataset, so the filter is applied again. With no flag
        // left it gives an empty list.
        form.AnzeigeChange(3);
        bool gedruckt = false;
        form.Drucken = [&](kh::db::DataSet&, kh::db::DataSet&, const QString&, const QString&) { gedruckt = true; };
        QTest::mouseClick(form.SB_Drucken, Qt::LeftButton);
        EXPECT_FALSE(gedruckt);
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Keine Daten vorhanden !")});
        form.AnzeigeChange(0);
        QString maske, titel;
        form.Drucken = [&](kh::db::DataSet&, kh::db::DataSet&, const QString& m, const QString& t) { maske = m; titel = t; };
        QTest::mouseClick(form.SB_Drucken, Qt::LeftButton);
        EXPECT_EQ(maske, QStringLiteral("BSDE*.rtm"));
        EXPECT_EQ(titel, QStringLiteral("Bestandsliste"));
        form.Splitter->setSizes({333, 152});
        form.close();
        EXPECT_FALSE(stamm->TB_Artikel.Active());
    }
    const LagerPlatz platz = LagerPlatzLesen(benutzer.path());
    // Only that a height and a geometry were stored is checked, because a splitter adapts the
    // sizes it is given to the space it has.
    EXPECT_GT(platz.artikelHoehe, 0);
    EXPECT_FALSE(platz.geometrie.isEmpty());

    // Without lot management the lot grid is hidden.
    env->werte.ekOption4 = false;
    TFrm_Artikel ohne(*stamm);
    // Uses the same directory, so this window opens with the placement the first one stored.
    ohne.BenutzerVerzeichnis = [&] { return benutzer.path(); };
    ohne.show();
    ohne.FormActivate();
    EXPECT_FALSE(ohne.DBG_Partie->isVisibleTo(&ohne));
    ohne.close();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The test after the namespace belongs to this suite too: gtest brings tests and instantiations
// together at start-up, whatever their order in the source.
KH_INSTANTIATE_DB_TEST(AdrArtWindows);

} // namespace

// Opening a cell and leaving it unchanged must not round the stored value, so price and stock get
// more decimals than two. Only then is a new price typed with a decimal comma.
TEST_P(AdrArtWindows, StockListCellsOpenWithTheStoredPriceAndStockAndTakeGermanInput)
{
    db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND, AR_EKPREIS, AR_SPERRE) "
                             "VALUES ('A1', 'Äpfel', 12.345, 2.3456, ?)"),
              {false});
    QTemporaryDir benutzer;
    TFrm_Artikel form(*stamm);
    form.BenutzerVerzeichnis = [&] { return benutzer.path(); };
    form.show();
    form.FormActivate();
    auto* model = qobject_cast<kh::db::DataSetModel*>(form.DBArtikelGrid->model());
    ASSERT_TRUE(model);
    // Finds the grid column by field name, since the columns need not follow the field order. For
    // a missing field it returns -1, which leads to an invalid index, no editor and a failed
    // ASSERT at the caller.
    const auto spalte = [&](const char* feld) {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->dataSet().fields(model->fieldIndexOfColumn(c)).name() == QLatin1String(feld))
                return c;
        return -1;
    };
    // Works without a WHERE clause because the test stores a single article.
    const auto gespeichert = [&](const char* feld) {
        return db().selectValue(QStringLiteral("SELECT %1 FROM ARTIKEL").arg(QLatin1String(feld)));
    };
    // F2 opens the editor in the current cell. Hidden line edits are passed over, since the editor
    // of an earlier cell may still be a child of the viewport.
    const auto zelle = [&](const char* feld) -> QLineEdit* {
        form.DBArtikelGrid->setFocus();
        form.DBArtikelGrid->setCurrentIndex(model->index(0, spalte(feld)));
        QTest::keyClick(form.DBArtikelGrid, Qt::Key_F2);
        for (QLineEdit* e : form.DBArtikelGrid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    // The commit after Return may be queued, so the pending events are processed before the caller
    // reads the database.
    const auto verlassen = [](QLineEdit* editor) {
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    };

    QLineEdit* editor = zelle("AR_EKPREIS");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("2,3456"));
    verlassen(editor);
    // Both sides are compared as Currency, so the four decimals must come back in full.
    EXPECT_EQ(Currency::fromVariant(gespeichert("AR_EKPREIS")), Currency::fromDouble(2.3456));

    editor = zelle("AR_BESTAND");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("12,345"));
    verlassen(editor);
    EXPECT_DOUBLE_EQ(gespeichert("AR_BESTAND").toDouble(), 12.345);

    editor = zelle("AR_EKPREIS");
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("1,5"));
    verlassen(editor);
    EXPECT_EQ(Currency::fromVariant(gespeichert("AR_EKPREIS")), Currency::fromDouble(1.5));
    form.close();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}
