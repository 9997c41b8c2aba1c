// The main-article window offscreen on both engines, driven by keys as a
// clerk would: the number entry, the deposit type from the number, kind "K",
// duplicating, deleting, the sales-price calculation and the kept page.
#include "masterdata/HauptartikelRules.h"
#include "masterdata/tests/ArticleFixture.h"
#include "masterdata/ui/TFrm_Hauptartikel.h"

#include "core/base/IniFile.h"
#include "core/ui/DBGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace kh;
using kh::test::ArticleDb;

// Calls the two rule functions directly on plain strings, so this case needs neither a database
// nor a window.
TEST(HauptartikelRules, DepositTypeFromDigitsAndSelectionCharacters)
{
    // Both bounds count from one and include their ends: characters 4 and 5 of AP123 are 2 and 3,
    // which gives 23.
    EXPECT_EQ(pfandAusNummer(QStringLiteral("AP123"), 4, 5), 23);
    // Characters 4 and 5 read 2X here; one character that is no digit makes the whole result 0,
    // not 2.
    EXPECT_EQ(pfandAusNummer(QStringLiteral("AP12X"), 4, 5), 0);
    EXPECT_EQ(pfandAusNummer(QStringLiteral("AP1"), 4, 5), 0);  // nothing there
    EXPECT_EQ(pfandAusNummer(QStringLiteral("AP123"), 0, 0), 0); // no range set
    // Lower case is raised, blanks and the hyphen drop out, the umlaut stays, and the result ends
    // after ten characters, so R, S and T are cut.
    EXPECT_EQ(selektNormalisieren(QStringLiteral("ab c-1 2ÄxyzQRST")), QStringLiteral("ABC12ÄXYZQ"));
}

namespace {

// Opens the window on two known articles, ABC as the first record and B7 as the last. The tests
// act through widgets and then compare three places: the scripted prompts, the open table and the
// rows stored in the database.
class Hauptartikel : public ArticleDb
{
protected:
    void SetUp() override
    {
        ArticleDb::SetUp();
        // A skip or a fatal failure in the base set-up only returns from that function, so it has
        // to be asked for here before its objects are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Sets the deposit digits to characters 4 to 5 of the number. The factors are percentages
        // added to the purchase price: with 10 and 0, a price of 1.00 gives 1.10 for HA_PREIS1,
        // while HA_PREIS2 equals the purchase price.
        db().exec(QStringLiteral("UPDATE PARAMETER SET PA_SP_PF_VS = 4, PA_SP_PF_BS = 5, PA_FAKTOR1 = 10, PA_FAKTOR2 = 0"));
        optionen({{3, '1'}, {14, '1'}});
        artikel(QStringLiteral("ABC"), "1.00");
        artikel(QStringLiteral("B7"), "2.00", 2);
        // With these columns filled, the column-by-column comparison after duplicating meets real
        // values and not just empty ones.
        db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_MARKENNAME = 'Sonne', HA_PFANDNR = 4, HA_SELEKT = 'XY', "
                                 "HA_MENGE3 = 12.5, HA_EANCODE = '4000' WHERE HA_ARTIKELNUMMER = 'ABC'"));
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BESTAND, AR_EKWERT) VALUES ('ABC', 1234.5, 0.1234)"));
        // The group's deposit type 6 differs from the 4 stored on ABC, so taking over the defaults
        // is visible in the record.
        db().exec(QStringLiteral("INSERT INTO WARENGRUPPEN (WG_NR, WG_BEZ, WG_VERSL, WG_URL, WG_PFAND, WG_SSEK, WG_SSVK, "
                                 "WG_PROVISION) VALUES (5, 'Obst', 'ES', 'IT', 6, 1, 2, 3.5)"));
        db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_BEZ, SS_SATZ) VALUES (1, 'ermäßigt', 7), (2, 'voll', 19)"));
        // The lookup rows above are in place before the window opens its tables. A test that adds
        // a product group or material later has to close the window and build a new one.
        form = std::make_unique<TFrm_Hauptartikel>(*stamm, *basis);
        // File and user name are set before show(), because showing the window already restores
        // the place and page kept under them.
        form->IniDatei = QDir(tempDir()).filePath(QStringLiteral("KISTENHOF.INI"));
        form->Benutzer = QStringLiteral("TESTER");
        form->show();
        form->FormActivate();
        // A fatal failure in SetUp keeps gtest from running the test body, so a window that
        // reported an error while opening is not driven any further.
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
    void TearDown() override
    {
        // The window was built on *stamm and *basis, so it is destroyed before the base class
        // tears down its part.
        form.reset();
        ArticleDb::TearDown();
    }
    // Reads the key from the table's current record, which can differ from what the number field
    // shows.
    QString aktuell() { return stamm->TB_Hauptartikel.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString(); }
    // Types into the number field and leaves it with Enter.
    void nummer(const QString& text)
    {
        QLineEdit* e = form->ED_Nummer;
        e->setFocus();
        e->selectAll();
        // Emptied by a key press, so the field goes through the same events as under a clerk's
        // hands.
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
        // An unknown number raises its question during this key press, so a test has to fill
        // prompts->answers before it calls nummer().
        QTest::keyClick(e, Qt::Key_Return);
    }
    std::unique_ptr<TFrm_Hauptartikel> form;
};

TEST_P(Hauptartikel, NumberEntryFindsIgnoringCaseOrCreatesWithTheDepositTypeFromTheNumber)
{
    EXPECT_EQ(form->ED_Nummer->text(), QStringLiteral("ABC"));
    // Moving the table alone is enough to change the number field; nothing is typed here.
    stamm->TB_Hauptartikel.Last();
    EXPECT_EQ(form->ED_Nummer->text(), QStringLiteral("B7"));

    nummer(QStringLiteral("abc"));
    EXPECT_EQ(aktuell(), QStringLiteral("ABC"));
    // The field is rewritten in the stored spelling. That no prompt appeared shows that abc was
    // not taken for a new number.
    EXPECT_EQ(form->ED_Nummer->text(), QStringLiteral("ABC"));
    EXPECT_TRUE(prompts->shown.isEmpty());

    // Left without Enter: the text stays and nothing moves.
    form->ED_Nummer->setText(QStringLiteral("B7"));
    form->NummerVerlassen(false);
    // Field and record now differ: the text says B7 while the table still stands on ABC.
    EXPECT_EQ(aktuell(), QStringLiteral("ABC"));
    EXPECT_EQ(form->ED_Nummer->text(), QStringLiteral("B7"));

    // A new number, declined and then accepted.
    prompts->answers = {PromptNo};
    nummer(QStringLiteral("AP123"));
    EXPECT_EQ(prompts->texts(), QStringList{"Neuen Hauptartikel anlegen?"});
    // Declining puts the number of the current record back into the field and leaves no half-made
    // record in the table.
    EXPECT_EQ(form->ED_Nummer->text(), QStringLiteral("ABC"));
    EXPECT_FALSE(stamm->TB_Hauptartikel.isEditing());

    prompts->answers = {PromptYes};
    nummer(QStringLiteral("AP123"));
    // Accepting only opens an insert with the number filled in; the row is not stored until Post()
    // below.
    ASSERT_EQ(stamm->TB_Hauptartikel.State(), kh::db::DataSetState::Insert);
    EXPECT_EQ(aktuell(), QStringLiteral("AP123"));
    // Characters 4 and 5 of AP123 give 23, already set while the record is still unposted.
    EXPECT_EQ(stamm->TB_Hauptartikel.FieldByName(QStringLiteral("HA_PFANDNR")).asInteger(), 23);
    stamm->TB_Hauptartikel.Post();

    prompts->answers = {PromptYes};
    nummer(QStringLiteral("AP12X"));
    EXPECT_EQ(stamm->TB_Hauptartikel.FieldByName(QStringLiteral("HA_PFANDNR")).asInteger(), 0);

    // Esc in the number field asks to save: No drops the new article.
    prompts->answers = {PromptNo};
    QTest::keyClick(form->ED_Nummer, Qt::Key_Escape);
    // Looks at the last question alone, since the list still holds the one about creating the
    // article.
    EXPECT_TRUE(prompts->texts().endsWith(QStringLiteral("Änderungen speichern ?")));
    // The three rows are ABC, B7 and the posted AP123; the pending AP12X is gone.
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL")), 3);
    // With a record pending, Esc ends the record and not the window.
    EXPECT_TRUE(form->isVisible());
}

TEST_P(Hauptartikel, KindKClearsTheStockFlagAtOnce)
{
    EXPECT_TRUE(form->CB_Lager->isChecked());
    form->CB_Art->setFocus();
    // Typing the first letters selects the entry in the closed box, and the change reaches the
    // record without the field being left.
    QTest::keyClicks(form->CB_Art, QStringLiteral("Neb"));
    EXPECT_EQ(form->CB_Art->currentText(), QStringLiteral("Nebenkosten"));
    ASSERT_TRUE(stamm->TB_Hauptartikel.isEditing());
    // The box shows the word Nebenkosten, but the column stores the letter K.
    EXPECT_EQ(stamm->TB_Hauptartikel.FieldByName(QStringLiteral("HA_ART")).asString(), QStringLiteral("K"));
    EXPECT_FALSE(form->CB_Lager->isChecked());
    // Set again by hand, the post still stores it cleared.
    QTest::mouseClick(form->CB_Lager, Qt::LeftButton, {}, QPoint(5, 5));
    stamm->TB_Hauptartikel.Post();
    // One of the two articles still carries the flag, which is B7; ABC lost it in spite of the
    // click. The flag is bound as a parameter, so the SQL text holds no engine's own spelling of
    // true.
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL WHERE HA_LAGER = ?"), {true}), 1);
}

TEST_P(Hauptartikel, DuplicatingRefusesAnExistingNumberInAnyCaseAndCopiesEveryColumn)
{
    QString antwort = QStringLiteral("b7");
    // Replaces the input question by a scripted answer. The lambda holds antwort by reference, so
    // assigning to the variable later changes what the next click receives.
    form->Eingabe = [&](const QString& caption, const QString& prompt) -> std::optional<QString> {
        EXPECT_EQ(caption, QStringLiteral("ABC duplizieren"));
        EXPECT_EQ(prompt, QStringLiteral("Neue Artikelnummer"));
        return antwort;
    };
    form->SB_Duplizieren->click();
    EXPECT_EQ(prompts->texts(), QStringList{"Artikelnummer schon vorhanden !"});
    // The refusal also moves the table to the article that was found, B7, although b7 was typed.
    EXPECT_EQ(aktuell(), QStringLiteral("B7"));
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL")), 2);

    // Back to ABC: it is the record to copy, and the handler above expects its number in the
    // caption.
    stamm->TB_Hauptartikel.First();
    antwort = QStringLiteral("ABC2");
    form->SB_Duplizieren->click();
    EXPECT_EQ(aktuell(), QStringLiteral("ABC2"));
    kh::db::Rows a = db().select(QStringLiteral("SELECT * FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = 'ABC'"));
    kh::db::Rows b = db().select(QStringLiteral("SELECT * FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = 'ABC2'"));
    ASSERT_TRUE(a.next());
    ASSERT_TRUE(b.next());
    // Both rows come from the same SELECT *, so index i means the same column in each. A column
    // added to the table later is compared without changing the test.
    for (int i = 0; i < a.columnCount(); ++i) {
        // Engines may report column names in different letter case, so the key column is
        // recognised without regard to it.
        if (a.columnName(i).compare(QStringLiteral("HA_ARTIKELNUMMER"), Qt::CaseInsensitive) != 0) {
            EXPECT_EQ(a.value(i), b.value(i)) << a.columnName(i).toStdString();
        }
    }
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM ARTIKEL")), 1); // the stock article is not copied
}

TEST_P(Hauptartikel, AnArticleUsedByADocumentLineIsNotDeletedAndNotAsked)
{
    db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_HAUPTARTIKEL) VALUES ('ABC')"));
    form->SB_Loeschen->click();
    // One notice is the whole exchange: the delete question that B7 gets below does not appear for
    // ABC.
    EXPECT_EQ(prompts->texts(), QStringList{"Löschen nicht möglich - Belegpositionen vorhanden !"});
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL")), 2);

    stamm->TB_Hauptartikel.Last();
    // texts() is compared as a whole list below, so the notice of the first attempt has to be
    // dropped first.
    prompts->shown.clear();
    prompts->answers = {PromptYes};
    form->SB_Loeschen->click();
    EXPECT_EQ(prompts->texts(), QStringList{"Hauptartikel wirklich löschen ?"});
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = 'B7'")), 0);
}

TEST_P(Hauptartikel, SalesPricesFromThePurchasePriceThroughTheProcedure)
{
    form->PC_Seiten->setCurrentIndex(2);
    auto* ek = qobject_cast<QLineEdit*>(form->Felder.value(QStringLiteral("HA_EKPREIS")));
    // Felder finds a widget by its column name; a missing or different widget would give null here
    // and end the test before it is used.
    ASSERT_TRUE(ek);
    ek->setFocus();
    ek->selectAll();
    QTest::keyClick(ek, Qt::Key_Backspace);
    QTest::keyClicks(ek, QStringLiteral("1,99"));
    prompts->answers = {PromptYes};
    // The typed 1,99 is still pending at this click. The stored purchase price checked below shows
    // that it was posted as part of the calculation.
    form->SB_VKRechnen->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(VkPreiseUeberschreibenFrage)});
    EXPECT_EQ(preis(QStringLiteral("ABC"), QStringLiteral("HA_EKPREIS")), geld("1.99"));
    // 1.99 plus 10 percent is 2.189, rounded to 2.19. The second factor is 0, so HA_PREIS2 equals
    // the purchase price.
    EXPECT_EQ(preis(QStringLiteral("ABC"), QStringLiteral("HA_PREIS1")), geld("2.19"));
    EXPECT_EQ(preis(QStringLiteral("ABC"), QStringLiteral("HA_PREIS2")), geld("1.99"));
    // The field shows the new price without a refresh by the test, so the window has read the
    // record again.
    EXPECT_EQ(qobject_cast<QLineEdit*>(form->Felder.value(QStringLiteral("HA_PREIS1")))->text(), QStringLiteral("2,19"));
    // The stock group shows its figures with optional decimals and thousands.
    EXPECT_EQ(form->Lagerwerte.value(QStringLiteral("AR_BESTAND"))->text(), QStringLiteral("1.234,50"));
    // The value 0.1234 keeps all four decimals, while the stock of 1234.5 above is filled up to
    // two.
    EXPECT_EQ(form->Lagerwerte.value(QStringLiteral("AR_EKWERT"))->text(), QStringLiteral("0,1234"));
}

TEST_P(Hauptartikel, StoredSalesPricesAreOnlyRecalculatedAfterTheQuestion)
{
    // Reopened on "Preise/Lager": the first key must not reach the button.
    form->PC_Seiten->setCurrentIndex(2);
    // Writes the current page to the ini file and closes the tables, both of which the next window
    // depends on.
    form->FormClose();
    form->close();
    // The new window is built before the assignment destroys the old one, so for a moment both
    // exist on the same data modules.
    form = std::make_unique<TFrm_Hauptartikel>(*stamm, *basis);
    form->IniDatei = QDir(tempDir()).filePath(QStringLiteral("KISTENHOF.INI"));
    form->Benutzer = QStringLiteral("TESTER");
    form->show();
    form->FormActivate();
    form->activateWindow();
    // Keyboard focus is only settled once the window is active, so the focus check below waits for
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The button lies on this page; had another page come up, the key press below would prove
    // nothing.
    ASSERT_EQ(form->PC_Seiten->currentIndex(), 2);
    EXPECT_EQ(form->focusWidget(), form->ED_Suche);
    QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(prompts->shown.isEmpty());
    EXPECT_EQ(preis(QStringLiteral("ABC"), QStringLiteral("HA_PREIS1")), geld("9.00"));

    // Enter on the button itself asks; No keeps all ten prices, and a pending
    // change of the purchase price stays unposted.
    auto* ek = qobject_cast<QLineEdit*>(form->Felder.value(QStringLiteral("HA_EKPREIS")));
    ek->setFocus();
    ek->selectAll();
    QTest::keyClicks(ek, QStringLiteral("1,99"));
    form->SB_VKRechnen->setFocus();
    prompts->answers = {PromptNo};
    QTest::keyClick(form->SB_VKRechnen, Qt::Key_Return);
    EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(VkPreiseUeberschreibenFrage)});
    // The typed 1,99 lives only in the open edit: the table is still editing and the stored
    // purchase price further down is 1.00.
    EXPECT_TRUE(stamm->TB_Hauptartikel.isEditing());
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(preis(QStringLiteral("ABC"), QStringLiteral("HA_PREIS%1").arg(n)), geld("9.00")) << n;
    EXPECT_EQ(preis(QStringLiteral("ABC"), QStringLiteral("HA_EKPREIS")), geld("1.00"));
    // Drops the pending 1,99, so the last part calculates from the stored 1.00.
    stamm->TB_Hauptartikel.Cancel();

    // An article without sales prices has nothing to lose: no question.
    db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_PREIS1 = NULL, HA_PREIS2 = NULL, HA_PREIS3 = NULL, "
                             "HA_PREIS4 = NULL, HA_PREIS5 = NULL, HA_PREIS6 = NULL, HA_PREIS7 = NULL, HA_PREIS8 = NULL, "
                             "HA_PREIS9 = NULL, HA_PREIS10 = 0 WHERE HA_ARTIKELNUMMER = 'ABC'"));
    // The update went past the open table, which therefore has to be read again. Nine prices are
    // now null and HA_PREIS10 is 0, and both count as no price.
    stamm->TB_Hauptartikel.Refresh();
    prompts->shown.clear();
    // Calls the rule itself without the button; the stored 1.00 plus 10 percent gives 1.10.
    EXPECT_TRUE(vkPreiseAusEkPreis(*stamm));
    EXPECT_TRUE(prompts->shown.isEmpty());
    EXPECT_EQ(preis(QStringLiteral("ABC"), QStringLiteral("HA_PREIS1")), geld("1.10"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(Hauptartikel, AmountsOnThePagesShowToTheCent)
{
    db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_EKPREIS = 1.5, HA_PREIS1 = 1234.5, HA_PREIS10 = 0.1, "
                             "HA_EJEVL = 0.25, HA_SOCKELHALLE = 3 WHERE HA_ARTIKELNUMMER = 'ABC'"));
    stamm->TB_Hauptartikel.Refresh();
    // The checks below read the fields of the current record, so the table has to stand on ABC.
    ASSERT_TRUE(stamm->TB_Hauptartikel.Locate(QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("ABC")));
    // Pairs each column with its expected text: two decimals after a comma and a point between
    // thousands, so 1234.5 reads 1.234,50. HA_PREIS2 is not part of the update and shows the 9.00
    // it was created with.
    const struct
    {
        const char* field;
        const char* shown;
    } cases[] = {
        {"HA_EKPREIS", "1,50"}, {"HA_PREIS1", "1.234,50"}, {"HA_PREIS2", "9,00"},
        {"HA_PREIS10", "0,10"}, {"HA_EJEVL", "0,25"},      {"HA_SOCKELHALLE", "3,00"},
    };
    for (const auto& c : cases) {
        auto* edit = qobject_cast<QLineEdit*>(form->Felder.value(QLatin1String(c.field)));
        ASSERT_TRUE(edit) << c.field;
        EXPECT_EQ(edit->text().toStdString(), c.shown) << c.field;
    }
}

TEST_P(Hauptartikel, TitleClickOrdersByAnIndexOnly)
{
    // The search names run against the article numbers, ZZZ for ABC and AAA for B7, so B7 comes
    // first only if the order really changed.
    db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_SUCHNAME = 'ZZZ' WHERE HA_ARTIKELNUMMER = 'ABC'"));
    db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_SUCHNAME = 'AAA' WHERE HA_ARTIKELNUMMER = 'B7'"));
    QHeaderView* header = form->Grid->horizontalHeader();
    // Emits the header's signal directly, so no pixel position is needed; the section numbers do
    // depend on the order of the grid's columns.
    emit header->sectionClicked(17); // Suchname
    stamm->TB_Hauptartikel.First();
    EXPECT_EQ(aktuell(), QStringLiteral("B7"));
    emit header->sectionClicked(4); // EAN-Code: no index
    EXPECT_EQ(prompts->texts(), QStringList{"HA_EANCODE nicht vorhanden !"});
    stamm->TB_Hauptartikel.First();
    // The refused click leaves the previous order in force, so B7 is still first.
    EXPECT_EQ(aktuell(), QStringLiteral("B7"));
}

TEST_P(Hauptartikel, TaxKeyChoicesListEveryKeyWithItsName)
{
    for (QComboBox* box : {form->CB_SSEK, form->CB_SSVK}) {
        ASSERT_EQ(box->count(), 2);
        EXPECT_EQ(box->itemText(0), QStringLiteral("1 ermäßigt"));
        EXPECT_EQ(box->itemText(1), QStringLiteral("2 voll"));
        // The key is kept as item data beside the text, so code using the box need not take 2 out
        // of "2 voll".
        EXPECT_EQ(box->itemData(1).toInt(), 2);
    }
}

TEST_P(Hauptartikel, PageButtonsProductGroupDefaultsAndTheKeptPage)
{
    EXPECT_TRUE(form->SB_Duplizieren->isEnabled());
    // Leaving the master-data page with a change asks to save it; Yes posts.
    auto* suchname = qobject_cast<QLineEdit*>(form->Felder.value(QStringLiteral("HA_SUCHNAME")));
    QTest::keyClicks(suchname, QStringLiteral("TOM"));
    prompts->answers = {PromptYes};
    // Changing the page raises the question inside this call, and the answer Yes posts before it
    // returns.
    form->PC_Seiten->setCurrentIndex(1);
    EXPECT_EQ(prompts->texts(), QStringList{"Änderungen speichern ?"});
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL WHERE HA_SUCHNAME = 'TOM'")), 1);
    for (QPushButton* b : {form->SB_Loeschen, form->SB_Neu, form->SB_Duplizieren})
        EXPECT_FALSE(b->isEnabled());
    // Between the other pages nothing is asked.
    stamm->TB_Hauptartikel.Edit();
    form->PC_Seiten->setCurrentIndex(2);
    // Still the one question from leaving page 0, although a record is open for editing.
    EXPECT_EQ(prompts->shown.size(), 1);
    // Ends the open edit, which would otherwise still be pending on the way back to page 0.
    stamm->TB_Hauptartikel.Cancel();
    prompts->shown.clear();

    // Changing the group of a record being edited offers its defaults.
    form->PC_Seiten->setCurrentIndex(0);
    stamm->TB_Hauptartikel.Edit();
    const int obst = form->CB_WGR->findText(QStringLiteral("Obst"));
    // findText() returns -1 when nothing matches, and that must not be used as an index below.
    ASSERT_GE(obst, 0);
    // Setting the index in code does not send activated(), which Qt keeps for a choice by the
    // user; hence the signal is emitted by hand below.
    form->CB_WGR->setCurrentIndex(obst);
    prompts->answers = {PromptYes};
    emit form->CB_WGR->activated(obst);
    EXPECT_EQ(prompts->texts(), QStringList{"Sollen Standardwerte für die Warengruppe übernommen werden ?"});
    // The test never calls Post(), so reading the row from the database shows that accepting the
    // defaults also stored them.
    kh::db::Rows r = db().select(QStringLiteral("SELECT HA_WGR, HA_VERSLAND, HA_ULAND, HA_PFANDNR, HA_PROVISION "
                                                "FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = 'ABC'"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toInt(), 5);
    // Trimmed because a fixed-width column may come back padded with blanks.
    EXPECT_EQ(r.value(1).toString().trimmed(), QStringLiteral("ES"));
    EXPECT_EQ(r.value(2).toString().trimmed(), QStringLiteral("IT"));
    EXPECT_EQ(r.value(3).toInt(), 6);
    EXPECT_DOUBLE_EQ(r.value(4).toDouble(), 3.5);

    form->PC_Seiten->setCurrentIndex(3);
    form->FormClose();
    const IniFile ini(form->IniDatei);
    // The page is kept in a section per user name. The fallback -1 is no page, so a missing entry
    // cannot pass for a kept one.
    EXPECT_EQ(ini.readInteger(QStringLiteral("HAUPTARTIKEL\\TESTER"), QStringLiteral("PAGEINDEX"), -1), 3);
    EXPECT_FALSE(stamm->TB_Hauptartikel.Active());
}

TEST_P(Hauptartikel, StepsThroughTheProductGroupsByKeysAskOnceWhenTheFieldIsLeft)
{
    db().exec(QStringLiteral("INSERT INTO WARENGRUPPEN (WG_NR, WG_BEZ, WG_PROVISION) VALUES (6, 'Kohl', 4), (7, 'Salat', 9)"));
    form->FormClose(); // closes the tables, so the new group is read
    form = std::make_unique<TFrm_Hauptartikel>(*stamm, *basis);
    form->show();
    form->FormActivate();
    ASSERT_EQ(form->CB_WGR->count(), 3);
    ASSERT_EQ(form->CB_WGR->itemText(2), QStringLiteral("Salat"));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->CB_WGR->setFocus();
    QTest::keyClick(form->CB_WGR, Qt::Key_Home);
    QTest::keyClick(form->CB_WGR, Qt::Key_Down);
    // Home selects the first of the three groups and two steps down reach the third, passing the
    // middle one.
    QTest::keyClick(form->CB_WGR, Qt::Key_Down);
    EXPECT_EQ(form->CB_WGR->currentText(), QStringLiteral("Salat"));
    EXPECT_TRUE(prompts->shown.isEmpty()); // not for the groups passed on the way
    prompts->answers = {PromptYes};
    // Leaving the field is what raises the question, so the answer is set just before Tab. The
    // commission of 9 checked below belongs to Salat; the other two groups have 3.5 and 4.
    QTest::keyClick(form->CB_WGR, Qt::Key_Tab);
    EXPECT_EQ(prompts->texts(), QStringList{"Sollen Standardwerte für die Warengruppe übernommen werden ?"});
    EXPECT_EQ(anzahl(QStringLiteral("SELECT COUNT(*) FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = 'ABC' AND HA_WGR = 7 "
                                    "AND HA_PROVISION = 9")),
              1);
    // Leaving the field again without a change asks nothing.
    form->CB_WGR->setFocus();
    QTest::keyClick(form->CB_WGR, Qt::Key_Tab);
    EXPECT_EQ(prompts->shown.size(), 1);
}

TEST_P(Hauptartikel, PackagingChoicesShowTheirNamesAtTheSmallestWindowSize)
{
    db().exec(QStringLiteral("INSERT INTO GRUENERPUNKT (GP_MATNR, GP_MATBEZ) VALUES ('002', 'Papier, Pappe, Karton')"));
    db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_GPMATERIAL = '002' WHERE HA_ARTIKELNUMMER = 'ABC'"));
    form->FormClose(); // closes the tables, so the new material is read
    form = std::make_unique<TFrm_Hauptartikel>(*stamm, *basis);
    form->show();
    form->FormActivate();
    form->resize(form->minimumSize());
    form->PC_Seiten->setCurrentIndex(1);
    // The new size and page are laid out through queued events, so these have to run before the
    // width is measured.
    QApplication::processEvents();
    QComboBox* material = form->CB_GPMaterial;
    ASSERT_EQ(material->currentText(), QStringLiteral("002 Papier, Pappe, Karton"));
    // Compares the whole box with the bare text width in the box's own font, so the check adapts
    // to the font in use.
    EXPECT_GE(material->width(), material->fontMetrics().horizontalAdvance(material->currentText()));
}

TEST_P(Hauptartikel, TurnoverPanelsShowAllFourRowsOfEachYear)
{
    db().exec(QStringLiteral("INSERT INTO ARUMSATZ (AR_NR, AR_JAHR, AR_EM1, AR_EW1, AR_VM12, AR_VW12) "
                             "VALUES ('ABC', 2025, 10, 123.45, 8, 150.55), ('ABC', 2026, 5, 61.7, 0, 0)"));
    // The turnover table was already open when the rows were inserted, so it is reopened to see
    // them.
    stamm->Tb_ArUmsatz.Close();
    stamm->Tb_ArUmsatz.Open();
    form->PC_Seiten->setCurrentIndex(3);
    QApplication::processEvents();
    const QList<QTableWidget*> jahre = form->PC_Seiten->currentWidget()->findChildren<QTableWidget*>();
    ASSERT_EQ(jahre.size(), 2);
    for (QTableWidget* t : jahre) {
        // Row 3 is the fourth and last. Its rectangle is in viewport coordinates, so a bottom edge
        // beyond the viewport height means that it is cut off.
        const QRect letzte = t->visualRect(t->model()->index(3, 0));
        EXPECT_LE(letzte.bottom(), t->viewport()->height()) << "the last row is cut off";
    }
    EXPECT_EQ(jahre[0]->item(1, 0)->text(), QStringLiteral("123"));
    // Rows 1 and 3 hold AR_EW1 and AR_VW12, and columns count months from 0, so month 12 is column
    // 11. Amounts are rounded to whole numbers: 123.45 shows as 123 and 150.55 as 151.
    EXPECT_EQ(jahre[0]->item(3, 11)->text(), QStringLiteral("151"));
}

TEST_P(Hauptartikel, TheFocusedFieldIsYellowAndTheWindowOpensAtTheNumber)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // A number typed right after opening replaces the shown one and is found.
    ASSERT_EQ(form->focusWidget(), form->ED_Nummer);
    QTest::keyClicks(form->focusWidget(), QStringLiteral("b7"));
    QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(prompts->shown.isEmpty());
    EXPECT_EQ(aktuell(), QStringLiteral("B7"));

    const QColor gelb(255, 255, 0);
    QWidget* bezeichnung = form->Felder.value(QStringLiteral("HA_BEZEICHNUNG"));
    QWidget* suchname = form->Felder.value(QStringLiteral("HA_SUCHNAME"));
    // Covers the number field, a column's own entry field and a combo box; the casts give the list
    // one common pointer type.
    for (QWidget* feld : {static_cast<QWidget*>(form->ED_Nummer), bezeichnung, static_cast<QWidget*>(form->CB_Art)}) {
        feld->setFocus();
        EXPECT_EQ(feld->palette().color(QPalette::Base), gelb) << feld->objectName().toStdString();
        // Moving on to the search name takes the focus away, so the same step checks that the
        // colour is removed again.
        suchname->setFocus();
        EXPECT_NE(feld->palette().color(QPalette::Base), gelb) << feld->objectName().toStdString();
    }
    EXPECT_EQ(suchname->palette().color(QPalette::Base), gelb);
    form->Grid->setFocus();
    EXPECT_NE(form->Grid->palette().color(QPalette::Base), gelb);
    form->PC_Seiten->setCurrentIndex(3);
    QWidget* umsatz = form->PC_Seiten->currentWidget();
    umsatz->setFocus();
    // Without this the colour check below would also pass for a page that never got the focus.
    ASSERT_TRUE(umsatz->hasFocus());
    EXPECT_NE(umsatz->palette().color(QPalette::Base), gelb);
}

TEST_P(Hauptartikel, PlaceAndPageComeBackOnTheNextOpening)
{
    form->move(130, 90);
    form->resize(900, 640);
    QApplication::processEvents();
    // Place and size are read back after the events ran, since the window system may not grant
    // exactly what was asked for.
    const QPoint ort = form->pos();
    const QSize groesse = form->size();
    form->PC_Seiten->setCurrentIndex(2);
    form->FormClose();
    form->close();

    // Opened and closed twice: the window must not wander by its frame.
    for (int mal = 0; mal < 2; ++mal) {
        // Only show() is called on this window, not FormActivate(), so place and page have to come
        // back while it is being shown.
        TFrm_Hauptartikel neu(*stamm, *basis);
        neu.IniDatei = form->IniDatei;
        neu.Benutzer = form->Benutzer;
        neu.show();
        QApplication::processEvents();
        EXPECT_EQ(neu.pos(), ort) << mal;
        EXPECT_EQ(neu.size(), groesse) << mal;
        EXPECT_EQ(neu.PC_Seiten->currentIndex(), 2) << mal;
        // Writes the place again, so the second turn starts from what the first one stored and a
        // small shift would add up.
        neu.FormClose();
    }
}

} // namespace

// Supplies the engines as parameters; without it the TEST_P cases above would have nothing to run
// on.
KH_INSTANTIATE_DB_TEST(Hauptartikel);
