// The article-price window offscreen on both engines: the calculation table
// driven by keys, the filter, price from price, the weekly price lists, the
// automatic calculation on post and two users at once.
#include "masterdata/ArtikelpreisLauf.h"
#include "masterdata/tests/ArticleFixture.h"
#include "masterdata/ui/TFrm_Artikelpreise.h"

#include "core/ui/DBGrid.h"
#include "core/ui/StatusBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace kh;
using kh::test::ArticleDb;

namespace {

class Artikelpreise : public ArticleDb
{
protected:
    void SetUp() override
    {
        ArticleDb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        laufKalkulation().reset();
        // Markups of 0 everywhere: each test sets its own.
        QStringList null;
        for (int n = 1; n <= 10; ++n)
            null << QStringLiteral("PA_FAKTOR%1 = 0, PA_AUFSCHLAG%1 = 0").arg(n);
        db().exec(QStringLiteral("UPDATE PARAMETER SET ") + null.join(QStringLiteral(", ")));
        artikel(QStringLiteral("A1"), "1.99");
        artikel(QStringLiteral("A2"), "2.345", 5, false, QStringLiteral("O'Neil"));
        artikel(QStringLiteral("A3"), "1.21", 7);
        artikel(QStringLiteral("A4"), "1.26", 7);
        artikel(QStringLiteral("G9"), "5.00", 1, true);
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BESTAND, AR_KOLLIBESTAND) VALUES ('A1', 12.5, 3)"));
    }
    void TearDown() override
    {
        form.reset();
        laufKalkulation().reset();
        ArticleDb::TearDown();
    }
    void oeffnen()
    {
        form = std::make_unique<TFrm_Artikelpreise>(*stamm);
        form->show();
        form->FormActivate();
    }
    QStringList sichtbar()
    {
        QStringList out;
        DataSet& ha = stamm->TB_Hauptartikel;
        ha.First();
        while (!ha.Eof()) {
            out << ha.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString().trimmed();
            ha.Next();
        }
        ha.First();
        return out;
    }
    void tippen(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    // Types a purchase price into the first row of the price grid and leaves it with Enter.
    void GR_PreiseEingeben(const QString& text)
    {
        DBGrid* grid = form->GR_Preise;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 7));
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* editor = nullptr;
        for (QObject* child : grid->viewport()->children())
            if (auto* w = qobject_cast<QWidget*>(child); w && w->isVisible())
                editor = w;
        ASSERT_TRUE(editor);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        else if (auto* le = editor->findChild<QLineEdit*>())
            le->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    using DataSet = kh::db::DataSet;
    std::unique_ptr<TFrm_Artikelpreise> form;
};

TEST_P(Artikelpreise, OpensWithUnlockedArticlesAndRecalculatesTheCheckedListsAsTyped)
{
    oeffnen();
    EXPECT_EQ(sichtbar(), (QStringList{"A1", "A2", "A3", "A4"}));
    EXPECT_EQ(form->LB_Filter->text(), QStringLiteral("Filter setzen"));
    EXPECT_EQ(form->SB1->PanelText(0), QStringLiteral("Nr.: A1"));
    EXPECT_EQ(form->SB1->PanelText(6), QStringLiteral("12,50"));
    EXPECT_EQ(form->SB1->PanelText(7), QStringLiteral("3,00 Kolli"));

    // The clerk types 10 % for list 1, unchecks list 2 and runs the calculation.
    form->PC_Seiten->setCurrentIndex(1);
    tippen(form->ED_Prozent[0], QStringLiteral("10"));
    QTest::mouseClick(form->CB_Liste[1], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(form->CB_Liste[1]->isChecked());
    prompts->answers = {PromptYes};
    form->SB_NeuBerechnen->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(prompts->texts(), (QStringList{"Neuberechnung starten?", "Neuberechnung beendet !"}));
    EXPECT_EQ(form->ED_Prozent[0]->text(), QStringLiteral("10"));
    EXPECT_EQ(preis("A1", "HA_PREIS1"), geld("2.19"));
    EXPECT_EQ(preis("A2", "HA_PREIS1"), geld("2.58")); // 2.5795
    EXPECT_EQ(preis("A2", "HA_PREIS3"), geld("2.35")); // 0 %: the purchase price in cents
    EXPECT_EQ(preis("A1", "HA_PREIS2"), geld("9"));    // unchecked: never changed
    EXPECT_EQ(preis("G9", "HA_PREIS1"), geld("9"));    // locked: not in the view

    // Rounding up, amount mode.
    QTest::mouseClick(form->CB_Aufrunden, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(form->CB_Betrag, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(form->CB_Prozent->isChecked());
    prompts->answers = {PromptYes};
    form->NeuBerechnenClick();
    EXPECT_EQ(preis("A3", "HA_PREIS3"), geld("1.25"));
    EXPECT_EQ(preis("A4", "HA_PREIS3"), geld("1.30"));

    // Declined: nothing runs.
    prompts->shown.clear();
    db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_PREIS3 = 0"));
    prompts->answers = {PromptNo};
    form->NeuBerechnenClick();
    EXPECT_EQ(prompts->texts(), QStringList{"Neuberechnung starten?"});
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL WHERE HA_PREIS3 <> 0")), 0);
}

TEST_P(Artikelpreise, FilterIsBuiltFromTheTypedValuesAndLimitsTheView)
{
    oeffnen();
    form->PC_Seiten->setCurrentIndex(1);
    tippen(form->ED_WGRVon, QStringLiteral("7")); // "bis WGR" empty: no group range
    tippen(form->ED_Herkunft, QStringLiteral("O'Neil"));
    form->FilterSetzenClick();
    EXPECT_EQ(sichtbar(), QStringList{"A2"});

    form->ED_Herkunft->clear();
    QTest::mouseClick(form->CB_OhneGesperrte, Qt::LeftButton, {}, QPoint(5, 5));
    form->SB_FilterSetzen->click();
    EXPECT_EQ(sichtbar(), (QStringList{"A1", "A2", "A3", "A4", "G9"}));

    tippen(form->ED_WGRBis, QStringLiteral("7"));
    form->FilterSetzenClick();
    EXPECT_EQ(sichtbar(), (QStringList{"A3", "A4"}));

    // A group bound that is no whole number: an error, the filter stays as it was.
    tippen(form->ED_WGRBis, QStringLiteral("sieben"));
    form->FilterSetzenClick();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].toStdString(), "ARP-(18)ARP-(16)'sieben' ist kein gültiger ganzzahliger Wert");
    EXPECT_EQ(sichtbar(), (QStringList{"A3", "A4"}));

    form->SB_FilterAufheben->click();
    EXPECT_EQ(form->LB_Filter->text(), QStringLiteral("Filter nicht gesetzt"));
    EXPECT_EQ(sichtbar(), (QStringList{"A1", "A2", "A3", "A4", "G9"}));

    // Closing gives the module its own filter handler back.
    form->FormClose();
    form.reset();
    EXPECT_TRUE(static_cast<bool>(stamm->TB_Hauptartikel.OnFilterRecord));
    stamm->TB_Hauptartikel.Open();
    stamm->TB_Hauptartikel.setFiltered(true);
    EXPECT_EQ(sichtbar(), (QStringList{"A1", "A2", "A3", "A4"}));
}

TEST_P(Artikelpreise, PriceFromPriceAndItsEmptyMarkups)
{
    db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_PREIS1 = 2"));
    oeffnen();
    form->PC_Seiten->setCurrentIndex(1);
    form->SB_FilterAufheben->click();
    form->CB_Quelle->setCurrentIndex(1);
    form->CB_Ziel->setCurrentIndex(2);
    form->ED_AufProzent->setText(QStringLiteral("0,00"));
    form->ED_AufBetrag->setText(QStringLiteral("0"));
    form->SB_Ausfuehren->click();
    EXPECT_EQ(prompts->texts(), QStringList{"Keine Aufschläge eingegeben"});
    EXPECT_EQ(preis("A1", "HA_PREIS2"), geld("9"));

    tippen(form->ED_AufProzent, QStringLiteral("10"));
    tippen(form->ED_AufBetrag, QStringLiteral("0,05"));
    prompts->answers = {PromptYes};
    form->SB_Ausfuehren->click();
    for (const char* nr : {"A1", "A2", "G9"})
        EXPECT_EQ(preis(QString::fromLatin1(nr), "HA_PREIS2"), geld("2.25")) << nr;
    EXPECT_EQ(preis("A1", "HA_PREIS1"), geld("2"));
}

TEST_P(Artikelpreise, AutomaticCalculationOnPostWhileTheWindowIsOpen)
{
    db().exec(QStringLiteral("UPDATE PARAMETER SET PA_FAKTOR1 = 20"));
    oeffnen();
    form->PC_Seiten->setCurrentIndex(1);
    EXPECT_EQ(form->ED_Prozent[0]->text(), QStringLiteral("20,00"));
    QTest::mouseClick(form->CB_Automatisch, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(form->CB_Automatisch->isChecked());
    DataSet& ha = stamm->TB_Hauptartikel;
    ASSERT_TRUE(ha.Locate(QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("A1")));
    ha.Edit();
    ha.FieldByName(QStringLiteral("HA_EKPREIS")).setValue(10);
    ha.Post();
    EXPECT_EQ(preis("A1", "HA_PREIS1"), geld("12"));

    // In the price grid: a new purchase price and Enter move to the next row
    // in the same column; the row is posted and recalculated.
    form->PC_Seiten->setCurrentIndex(0);
    GR_PreiseEingeben(QStringLiteral("5"));
    EXPECT_EQ(preis("A1", "HA_EKPREIS"), geld("5"));
    EXPECT_EQ(preis("A1", "HA_PREIS1"), geld("6"));
    EXPECT_EQ(form->GR_Preise->currentIndex().row(), 1);
    EXPECT_EQ(form->GR_Preise->currentIndex().column(), 7);
    form->PC_Seiten->setCurrentIndex(1);

    // The values typed stay for the run, although opening re-reads the parameter row.
    tippen(form->ED_Prozent[0], QStringLiteral("30"));
    form->FormClose();
    form.reset();
    ha.Open();
    ha.Locate(QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("A1"));
    ha.Edit();
    ha.FieldByName(QStringLiteral("HA_EKPREIS")).setValue(20);
    ha.Post();
    EXPECT_EQ(preis("A1", "HA_PREIS1"), geld("6")); // the hook went with the window
    ha.Close();
    oeffnen();
    EXPECT_EQ(form->ED_Prozent[0]->text(), QStringLiteral("30,00"));
}

TEST_P(Artikelpreise, WeeklyListsAreCreatedOnceAndTakeValidityAndPrices)
{
    db().exec(QStringLiteral("INSERT INTO PREISE (ARTIKELNR, LISTE, PREIS, ADRESSNR) VALUES ('A1', 1, 1.5, 0), ('A1', 2, 2.5, 0)"));
    oeffnen();
    // Only list 1 shown.
    for (int i = 1; i < form->LB_Listen->count(); ++i)
        form->LB_Listen->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(stamm->Qy_Preise.RecordCount(), 1);
    form->SB_Anlegen->click();
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM PREISE WHERE ARTIKELNR = 'A1' AND ADRESSNR = 0")), 10);
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM PREISE WHERE ARTIKELNR = 'A1' AND LISTE = 2")), 1);
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM PREISE WHERE USERID = 'TESTER'")), 8);

    // Unchecking every list shows all rows again.
    form->LB_Listen->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(stamm->Qy_Preise.RecordCount(), 10);

    // F5 with an empty "bis": nothing changes, the focus goes to "von".
    form->PC_Seiten->setCurrentIndex(2);
    form->ED_Bis->clear();
    form->GR_Wochen->setFocus();
    QTest::keyClick(form->GR_Wochen, Qt::Key_F5);
    EXPECT_EQ(form->focusWidget(), form->ED_Von);
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM PREISE WHERE VONDATUM IS NOT NULL OR BISDATUM IS NOT NULL")), 0);
    // "Geltungsbereich übernehmen" checks the dates too and asks nothing.
    form->SB_Geltung->click();
    EXPECT_FALSE(prompts->texts().contains(QStringLiteral("Geltungsbereich für alle Artikel jetzt übernehmen")));

    // F6 with both dates: every row of the article.
    form->ED_Von->setText(QStringLiteral("01.03.2027"));
    form->ED_Bis->setText(QStringLiteral("07.03.2027"));
    form->GR_Wochen->setFocus();
    QTest::keyClick(form->GR_Wochen, Qt::Key_F6);
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM PREISE WHERE VONDATUM = ? AND BISDATUM = ?"),
                     {QDate(2027, 3, 1), QDate(2027, 3, 7)}),
              10);
    // With validity in place, an empty "bis" must not wipe it even when the clerk would say Yes;
    // with both dates the rows of the view take them after the question.
    form->ED_Bis->clear();
    prompts->answers = {PromptYes};
    form->SB_Geltung->click();
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM PREISE WHERE VONDATUM = ? AND BISDATUM = ?"),
                     {QDate(2027, 3, 1), QDate(2027, 3, 7)}),
              10);
    form->ED_Bis->setText(QStringLiteral("14.03.2027"));
    prompts->answers = {PromptYes};
    form->SB_Geltung->click();
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("Geltungsbereich für alle Artikel jetzt übernehmen")));
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM PREISE WHERE VONDATUM = ? AND BISDATUM = ?"),
                     {QDate(2027, 3, 1), QDate(2027, 3, 14)}),
              10);
    stamm->TB_Hauptartikel.First(); // the run went through every article of the view
    form->GR_Wochen->setFocus();

    // F7 standard into weekly, F8 weekly into standard.
    QTest::keyClick(form->GR_Wochen, Qt::Key_F7);
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM PREISE WHERE PREIS = 9")), 10);
    db().exec(QStringLiteral("UPDATE PREISE SET PREIS = LISTE + 0.5"));
    stamm->Qy_Preise.Refresh();
    QTest::keyClick(form->GR_Wochen, Qt::Key_F8);
    EXPECT_EQ(preis("A1", "HA_PREIS1"), geld("1.5"));
    EXPECT_EQ(preis("A1", "HA_PREIS10"), geld("10.5"));
}

TEST_P(Artikelpreise, PriceCellsOpenWithTheStoredAmountAndEscDropsTheTypedText)
{
    oeffnen();
    DBGrid* grid = form->GR_Preise;
    const auto zelle = [&](int row, int column) -> QLineEdit* {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, column));
        QTest::keyClick(grid, Qt::Key_F2);
        for (QObject* child : grid->viewport()->children())
            if (auto* e = qobject_cast<QLineEdit*>(child); e && e->isVisible())
                return e;
        return nullptr;
    };

    // The purchase price of A2 as stored; Enter without a change writes nothing
    // (no rounding to the two decimals shown) and goes to the next row.
    QLineEdit* editor = zelle(1, 7);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("2,345"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(preis("A2", "HA_EKPREIS"), geld("2.345"));
    EXPECT_EQ(grid->currentIndex().row(), 2);

    // Esc drops what was typed: the price stays, the focus goes to the search field.
    editor = zelle(0, 8);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("9,00"));
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("7,5"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(form->focusWidget(), form->ED_Suche);
    EXPECT_EQ(preis("A1", "HA_PREIS1"), geld("9"));
    EXPECT_FALSE(db().selectValue(QStringLiteral("SELECT HA_PREIS1 FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = 'A1'")).isNull());

    // Enter on the last row stores the typed purchase price there.
    editor = zelle(3, 7);
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("1,40"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(preis("A4", "HA_EKPREIS"), geld("1.40"));
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(form->focusWidget(), grid);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(Artikelpreise, ValidityKeysActOnTheWeeklyRowTheClerkStandsOn)
{
    oeffnen();
    form->PC_Seiten->setCurrentIndex(2);
    form->SB_Anlegen->click();
    ASSERT_EQ(stamm->Qy_Preise.RecordCount(), 10);
    const auto listenMitDatum = [&](const QDate& von) {
        QList<int> listen;
        kh::db::Rows r = db().select(QStringLiteral("SELECT LISTE FROM PREISE WHERE VONDATUM = ? ORDER BY LISTE"), {von});
        while (r.next())
            listen << r.value(0).toInt();
        return listen;
    };

    // The clerk goes to the top of the grid and one row down: list 2.
    DBGrid* grid = form->GR_Wochen;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Down);
    form->ED_Von->setText(QStringLiteral("01.03.2027"));
    form->ED_Bis->setText(QStringLiteral("07.03.2027"));
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(listenMitDatum(QDate(2027, 3, 1)), QList<int>{2});

    // F7 runs through every row and leaves the grid on the last; one row up is list 9.
    QTest::keyClick(grid, Qt::Key_F7);
    EXPECT_EQ(grid->currentIndex().row(), stamm->Qy_Preise.currentRow());
    QTest::keyClick(grid, Qt::Key_Up);
    form->ED_Von->setText(QStringLiteral("08.03.2027"));
    form->ED_Bis->setText(QStringLiteral("14.03.2027"));
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(listenMitDatum(QDate(2027, 3, 8)), QList<int>{9});
}

TEST_P(Artikelpreise, TheKeyHintOfTheWeeklyGridMovesNothing)
{
    oeffnen();
    form->resize(800, 550);
    form->PC_Seiten->setCurrentIndex(2);
    QApplication::setActiveWindow(form.get());
    form->ED_Von->setFocus();
    QApplication::processEvents();
    const QRect artikel = form->GR_Artikel->geometry(), wochen = form->GR_Wochen->geometry();
    form->GR_Wochen->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(form->LB_Tasten->isVisible());
    EXPECT_EQ(form->GR_Artikel->geometry(), artikel);
    EXPECT_EQ(form->GR_Wochen->geometry(), wochen);
}

TEST_P(Artikelpreise, TabGoesFromTheFilterToThePriceCalculationBelowIt)
{
    oeffnen();
    form->PC_Seiten->setCurrentIndex(1);
    QApplication::setActiveWindow(form.get());
    form->ED_Herkunft->setFocus();
    QApplication::processEvents();
    const QList<QWidget*> erwartet{form->CB_OhneGesperrte, form->SB_FilterSetzen, form->SB_FilterAufheben,
                                   form->CB_Quelle,        form->CB_Ziel,         form->ED_AufProzent,
                                   form->ED_AufBetrag,     form->SB_Ausfuehren,   form->CB_Prozent};
    for (QWidget* naechstes : erwartet) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), naechstes) << erwartet.indexOf(naechstes);
    }
}

TEST_P(Artikelpreise, ThePriceGridDrawsTheCurrentRowSilverAndTheOthersWhite)
{
    oeffnen();
    form->resize(800, 550);
    DBGrid* grid = form->GR_Preise;
    grid->setCurrentIndex(grid->model()->index(1, 2));
    form->ED_Suche->setFocus();
    QApplication::processEvents();
    const QImage bild = grid->viewport()->grab().toImage();
    const auto farbe = [&](int row) {
        const QRect zelle = grid->visualRect(grid->model()->index(row, 3));
        return QColor(bild.pixel(zelle.left() + 2, zelle.center().y()));
    };
    EXPECT_EQ(farbe(1), QColor(Qt::lightGray));
    EXPECT_EQ(farbe(0), QColor(Qt::white));
    EXPECT_EQ(farbe(2), QColor(Qt::white));
}

TEST_P(Artikelpreise, TheTenPricesOfTheWeeklyPageShowToTheCent)
{
    db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_PREIS2 = 2.1, HA_PREIS3 = NULL WHERE HA_ARTIKELNUMMER = 'A1'"));
    oeffnen();
    form->PC_Seiten->setCurrentIndex(2);
    QApplication::setActiveWindow(form.get());
    EXPECT_EQ(form->ED_PL[0]->text(), QStringLiteral("9,00"));
    EXPECT_EQ(form->ED_PL[1]->text(), QStringLiteral("2,10"));
    EXPECT_EQ(form->ED_PL[2]->text(), QString());

    // Typed and left: stored, and shown to the cent again.
    tippen(form->ED_PL[0], QStringLiteral("2,5"));
    EXPECT_EQ(form->ED_PL[0]->text(), QStringLiteral("2,5"));
    form->ED_PL[1]->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(form->ED_PL[0]->text(), QStringLiteral("2,50"));
    stamm->TB_Hauptartikel.Post();
    EXPECT_EQ(preis("A1", "HA_PREIS1"), geld("2.5"));

    // The next article (the field with the focus keeps what the clerk may type).
    stamm->TB_Hauptartikel.Next();
    EXPECT_EQ(form->ED_PL[0]->text(), QStringLiteral("9,00"));
}

TEST_P(Artikelpreise, ARecalculationStopsAtTheArticleAnotherUserEdits)
{
    // B, on a connection of its own, edits the third article.
    auto conn2 = openSecondConnection();
    kh::test::TestUmgebung env2(*conn2);
    TDMSTAMM stammB(env2);
    stammB.TB_Hauptartikel.Open();
    ASSERT_TRUE(stammB.TB_Hauptartikel.Locate(QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("A3")));
    stammB.TB_Hauptartikel.Edit();

    oeffnen();
    form->PC_Seiten->setCurrentIndex(1);
    // Locked articles too: five in the run, the third one held by B.
    QTest::mouseClick(form->CB_OhneGesperrte, Qt::LeftButton, {}, QPoint(5, 5));
    form->FilterSetzenClick();
    ASSERT_EQ(sichtbar(), (QStringList{"A1", "A2", "A3", "A4", "G9"}));
    tippen(form->ED_Prozent[0], QStringLiteral("100"));
    prompts->answers = {PromptYes};
    form->SB_NeuBerechnen->click();
    EXPECT_EQ(preis("A1", "HA_PREIS1"), geld("3.98"));
    EXPECT_EQ(preis("A2", "HA_PREIS1"), geld("4.69"));
    EXPECT_EQ(preis("A3", "HA_PREIS1"), geld("9"));
    EXPECT_EQ(preis("A4", "HA_PREIS1"), geld("9"));
    EXPECT_EQ(preis("G9", "HA_PREIS1"), geld("9"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].toStdString(), "ARP-(14)Fehler 5035: TB_Hauptartikel: Der Datensatz wird gerade von einem anderen Benutzer bearbeitet");
    EXPECT_FALSE(prompts->texts().contains(QStringLiteral("Neuberechnung beendet !")));
    // The window is usable afterwards: the failed article is not left in edit state.
    EXPECT_FALSE(stamm->TB_Hauptartikel.isEditing());
    stammB.TB_Hauptartikel.Cancel();
}

} // namespace

KH_INSTANTIATE_DB_TEST(Artikelpreise);
