// "Wareneingangsbeleg" on the offscreen platform, worked by keys: a new
// document with its supplier and two typed lines shows its totals, a
// supplier change rewrites the lines without booking again, and the status
// panel shows the lock state.
#include "documents/PurchaseLineEntry.h"
#include "documents/tests/PurchaseModuleFixture.h"
#include "documents/ui/EKZeilenModell.h"
#include "core/app/NumberRanges.h"
#include "documents/ui/TFrm_EKBeleg.h"

#include "documents/PriceFinding.h"

#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/UiServices.h"
#include "core/ui/DBGrid.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kh;

namespace {

// Runs the real entry window over a real module and a test database. openWindow hands the window
// callbacks in place of its dialogs, keys are sent to the focused control, and the tests then
// compare three places: the database rows, the module's dataset states and what the window
// displays. The callbacks write what they were asked into members, so a test can also check how
// often and with what the window called out.
class PurchaseEntryWindow : public kh::test::PurchaseModuleDbTest
{
protected:
    void SetUp() override
    {
        // The base creates the database and its first article and supplier, which the statements
        // below change or add to. After a skip or a fatal failure there, nothing further is built
        // and m and w stay null.
        PurchaseModuleDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Ten pieces per colli, priced per colli at 2.00; a second supplier.
        db().exec("UPDATE HAUPTARTIKEL SET HA_STCK_KG = 10, HA_PREISART = 0, HA_EKPREIS = 2, HA_SS_EK = 1, "
                  "HA_BEZEICHNUNG = 'Äpfel'");
        // Supplier 10002 is the target of the supplier change test; 10001 comes from the base
        // fixture.
        db().exec("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_PFAND, LI_ADRART, LI_PARTIE) "
                  "VALUES (10002, 'Hof Berger', ?, ?, ?)",
                  {true, false, false});
        // The window's context reads this member each time it is asked for, so a test that needs
        // other options assigns them before it calls openWindow.
        ekOptionen = options({2, 3, 5});
        // The header's look-ups read the code lists.
        kh::test::createTables(db(), {QStringLiteral("KHBASIS")});
        kh::registerPriceFindingProcedures(kh::db::ProcedureRegistry::global());
        // Errors end up here instead of in a message box.
        kh::uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
        m = makeModule("L");
    }
    // GoogleTest calls this even when SetUp skipped or failed, which is why both pointers may
    // still be null here. The window goes first because it was built on a reference to the module.
    void TearDown() override
    {
        w.reset();
        m.reset();
        // The handler captures this fixture, so it must not stay in the global services after the
        // test.
        kh::uiServices().reportError = nullptr;
        // Checked after window and module are gone, so that an error reported while they close
        // also fails the test.
        EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
        PurchaseModuleDbTest::TearDown();
    }

    // Builds the callbacks, shows the window and activates it. The letter in art becomes the
    // document type of the rules context and has to agree with the one the module was made with; a
    // test for "K" therefore replaces m before calling this.
    void openWindow(QChar art = u'L')
    {
        EKBelegUmgebung u;
        // Evaluated at every call rather than once, so later changes to the option members are
        // seen. The number ranges go in as a pointer to a member that is declared before w and so
        // outlives the window.
        u.context = [this, art] {
            DocumentRulesContext c = context();
            c.vkOptionen = vkOptionen;
            c.ekOptionen = ekOptionen;
            c.stOptionen = stOptionen;
            c.richtung = u'E';
            c.belegArt = art;
            c.nummernkreise = &ranges;
            return c;
        };
        // Writes down each code asked for and knows just the terms "5". The order of the values
        // matters: the look-up test finds the first one, 30, in BE_ZBTAGE, the third, 2.5, in
        // BE_ZBSK1 and the fourth, 20, in BE_ZBTAGE2.
        u.zahlungsbedingung = [this](const QString& code, QVariantList& werte) {
            zahlungsbedingungen << code;
            werte = {30, 10, 2.5, 20, 1.5};
            return code == u"5";
        };
        // Takes the place of the modal article search: it puts the module's article table on A1
        // and reports a choice if the row was found.
        u.sucheHauptArtikel = [this] { return m->TB_HA.Locate("HA_ARTIKELNUMMER", "A1"); };
        // Records the call as type, colon and the kinds of the rows it can see, for example "R:R",
        // with "+pos" added if a position dataset was passed. Walking z shows whether a filter was
        // in force during the call.
        u.belegZusatz = [this](kh::db::DataSet*, kh::db::DataSet*, kh::db::DataSet*, QChar typ, kh::db::DataSet* posZ,
                               kh::db::DataSet* z, kh::db::DataSet*) {
            QStringList kinds;
            for (z->First(); !z->Eof(); z->Next())
                kinds << z->FieldByName("BEZ_TYP").asString().trimmed();
            zusatzAufrufe << QString(typ) + ":" + kinds.join(",") + (posZ ? "+pos" : "");
            return 1;
        };
        w = std::make_unique<TFrm_EKBeleg>(*m, u);
        w->show();
        // Key tests depend on QApplication::focusWidget, which is null as long as no window of the
        // program is active. The wait lets the show and activation events arrive before
        // FormActivate is run by hand.
        QApplication::setActiveWindow(w.get());
        QTest::qWait(20);
        w->FormActivate();
    }

    // Types into the focused control and presses Enter there.
    void enter(const QString& text = {})
    {
        // A failed assertion returns from this helper alone, so the calling test goes on until it
        // checks for itself.
        QWidget* fokus = QApplication::focusWidget();
        ASSERT_TRUE(fokus);
        if (!text.isEmpty())
            kh::test::typeText(fokus, text);
        // The focus is asked for again because typing may have opened an editor that now holds it;
        // Enter has to go there and not to the control that had the focus before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(1);
    }
    int column() const { return w->DBG_Positionen->currentIndex().column(); }
    QString shown(int row, int col) const
    {
        return w->zeilenModell()->data(w->zeilenModell()->index(row, col)).toString();
    }
    // The cast is unchecked, so feld has to name a header field shown in a QLineEdit. The look-up
    // fields are combo boxes and are reached with qobject_cast in their own test.
    QString text(const char* feld) const
    {
        return static_cast<QLineEdit*>(w->Felder.value(QLatin1String(feld)))->text();
    }
    double stock()
    {
        return number("SELECT AR_BESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'A1'");
    }

    // A document for supplier 10001 with two lines (2,5 and 4 colli), typed.
    void typeDocument()
    {
        openWindow();
        w->BB_NeuerBeleg->click();
        // The whole sequence is typed blind into the focused control, so a wrong starting point is
        // reported here with the names of the widgets that have the focus.
        ASSERT_EQ(QApplication::focusWidget(), w->ED_Lieferant) << QApplication::focusWidget()->objectName().toStdString() << " / " << (w->focusWidget() ? w->focusWidget()->objectName().toStdString() : "-");
        enter("10001");
        QTest::qWait(5);
        // Entering the supplier already stores the header, before any line exists.
        ASSERT_EQ(number("SELECT COUNT(*) FROM BELEG"), 1);

        w->DBG_Positionen->setFocus();
        QTest::qWait(5);
        // Going into the grid of a document without lines starts a new line at once, with the
        // cursor on the line kind.
        ASSERT_EQ(m->TB_BELEGPOSEK.State(), kh::db::DataSetState::Insert);
        ASSERT_EQ(column(), EKSpalte::Posart);
        for (const char* kolli : {"2,5", "4"}) {
            // "A" makes it an article line; Enter then runs the article search callback, which
            // chooses A1.
            QTest::keyClick(w->DBG_Positionen, Qt::Key_A);
            enter();
            // The kind column is hidden, so the article is followed by the country of origin.
            ASSERT_EQ(column(), EKSpalte::ULand);
            enter();
            ASSERT_EQ(column(), EKSpalte::Kolli);
            // The first character goes to the grid and opens the cell editor, the rest goes to
            // that editor: "2" and then ",5". For "4" the rest is empty, so enter just presses the
            // key.
            QTest::keyClick(w->DBG_Positionen, kolli[0]);
            enter(QString::fromLatin1(kolli + 1));
            ASSERT_EQ(column(), EKSpalte::Einzelpreis);
            if (QLatin1String(kolli) == u"2,5") {
                // Whole colli for the quantity, the half colli for the weight.
                const int row = w->zeilenModell()->currentGridRow();

                // Before the post, 2.5 colli count as 2 whole packages: 2 x 10 = 20 pieces, while
                // the weight takes the half along: 2.5 x 10 = 25.
                EXPECT_EQ(shown(row, EKSpalte::Menge), "20");
                EXPECT_EQ(shown(row, EKSpalte::Masse), "25");
            }
            enter();
            ASSERT_EQ(column(), EKSpalte::Gesamt);
            // Enter in the total column finishes the line and starts the next one, so the loop
            // finds the cursor where its first key expects it.
            enter();
            ASSERT_EQ(column(), EKSpalte::Posart);
        }
        // Leaving the grid drops the empty new line.
        w->ED_Nummer->setFocus();
        QTest::qWait(5);
    }

    QStringList errors;
    NumberRangeBounds ranges;
    QStringList zusatzAufrufe;
    QStringList zahlungsbedingungen;   // codes the payment terms were asked for
    std::unique_ptr<TDMBelegEK> m;
    std::unique_ptr<TFrm_EKBeleg> w;
};

TEST_P(PurchaseEntryWindow, ADocumentTypedByKeysShowsItsTotalsAndBooksItsLines)
{
    typeDocument();
    // The assertions in typeDocument end the helper but not this test, so a document typed halfway
    // has to be caught here.
    if (HasFatalFailure())
        return;
    EXPECT_EQ(lineCount(), 2);
    // No insert may be left open by the empty line that followed the second one.
    EXPECT_EQ(m->TB_BELEGPOSEK.State(), kh::db::DataSetState::Browse);
    // The post computes the quantity from the colli as typed.
    EXPECT_EQ(number("SELECT BP_MENGE FROM BELEGPOS WHERE BP_KART_ANZAHL = 2.5"), 25);
    EXPECT_EQ(number("SELECT BP_MASSE FROM BELEGPOS WHERE BP_KART_ANZAHL = 2.5"), 25);
    EXPECT_EQ(number("SELECT BP_ADRESSNR FROM BELEGPOS WHERE BP_KART_ANZAHL = 4"), 10001);
    EXPECT_GT(stock(), 0);
    // The stock has to match the stored line quantities exactly; a line booked twice or not at all
    // would break this.
    EXPECT_EQ(stock(), number("SELECT SUM(BP_LMENGE) FROM BELEGPOS"));
    // 2.5 colli x 2.00 + 4 colli x 2.00 = 5 + 8 = 13, as the article is priced per colli.
    const double netto = number("SELECT BE_NETTO FROM BELEG");
    EXPECT_EQ(netto, 13);
    EXPECT_EQ(text("BE_NETTO"), "13");
    EXPECT_EQ(text("BE_NAME1"), "Erzeuger Huber");
    // Option 5 wrote the purchase price back into the article.
    EXPECT_EQ(number("SELECT HA_EKPREIS FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = 'A1'"), 2);
    EXPECT_EQ(w->PN_Status->property("sperrfarbe").toString(), "lime");
    // The line details name the line's article.
    m->TB_BELEGPOSEK.First();
    EXPECT_EQ(w->ZeilenInfo.value("Artikelbezeichnung")->text(), "Äpfel");
}

TEST_P(PurchaseEntryWindow, ASupplierChangeRewritesTheLinesAndKeepsTheStock)
{
    typeDocument();
    if (HasFatalFailure())
        return;
    // The lines are rewritten for the new supplier, but the goods came in once. Stock and the
    // number of ADRARTIKEL rows are taken before the change and must be the same after it, while
    // both lines and the header carry the new number.
    const double before = stock();
    const double accountBefore = number("SELECT COUNT(*) FROM ADRARTIKEL");
    w->ED_Lieferant->setFocus();
    w->ED_Lieferant->clear();
    enter("10002");
    EXPECT_TRUE(prompts.texts.contains("Wollen Sie wirklich den Lieferanten wechseln ?"));
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS WHERE BP_ADRESSNR = 10002"), 2);
    EXPECT_EQ(number("SELECT BE_ADRESSNR FROM BELEG"), 10002);
    EXPECT_EQ(text("BE_NAME1"), "Hof Berger");
    EXPECT_EQ(stock(), before);
    EXPECT_EQ(number("SELECT COUNT(*) FROM ADRARTIKEL"), accountBefore);
}

TEST_P(PurchaseEntryWindow, TheStatusPanelShowsTheLockState)
{
    newDocument(*m);
    // The lock is written past the module, directly into the table, so the module has to read its
    // row again before the window opens on it.
    db().exec("UPDATE BELEG SET BE_GDI = ?", {true});
    m->TB_BelegEK.Refresh();
    openWindow();
    EXPECT_EQ(w->PN_Status->text(), "L");
    EXPECT_EQ(w->PN_Status->property("sperrfarbe").toString(), "red");
    EXPECT_FALSE(w->GB_Flags->isEnabled());
    EXPECT_FALSE(w->BB_LiefNr->isEnabled());

    // The system password (with right 2) unlocks the flags.
    w->StatusDoppelklick();
    // The password was asked for exactly once, and the panel turned from red to lime although
    // BE_GDI is still set in the row.
    EXPECT_EQ(passwordCaptions.size(), 1);
    EXPECT_EQ(w->PN_Status->property("sperrfarbe").toString(), "lime");
    EXPECT_TRUE(w->GB_Flags->isEnabled());

    // Clears the first lock and cancels the document instead, which has a colour of its own.
    // Sperranzeige then derives the panel from the refreshed header.
    db().exec("UPDATE BELEG SET BE_GDI = ?, BE_STORNO = ?", {false, true});
    m->TB_BelegEK.Refresh();
    w->Sperranzeige();
    EXPECT_EQ(w->PN_Status->property("sperrfarbe").toString(), "teal");
}

TEST_P(PurchaseEntryWindow, TheDocumentTypeDecidesWhatTheHeaderOffers)
{
    ekOptionen = options({1, 2, 3, 4});
    struct Case
    {
        char16_t art;
        bool offen;
    };
    for (const Case& c : {Case{u'B', false}, Case{u'L', true}}) {
        // Assigning m destroys the old module, and the window of the previous round still refers
        // to it, so the window has to go first.
        w.reset();
        m = makeModule(QString(QChar(c.art)));
        openWindow(c.art);
        EXPECT_EQ(w->Felder.value("BE_NUMMER_LIEFERANT")->isEnabled(), c.offen) << char(c.art);
        EXPECT_EQ(w->BB_Uebernahme->isEnabled(), c.offen);
        EXPECT_EQ(w->ZeilenMenue.value("Partie")->isEnabled(), c.offen);
        // Neither type in this loop is a complaint, so the complaint box is hidden both times.
        // isVisibleTo asks about the box itself, relative to the window.
        EXPECT_FALSE(w->GB_Reklamation->isVisibleTo(w.get()));
    }
}

TEST_P(PurchaseEntryWindow, TheNumberFieldFindsDocumentsOfItsRangeOnly)
{
    // The range runs from 100 to 199, so the two new documents get 100 and 101 and the window
    // opens on the later one.
    ranges.read({NumberRange{"E", "L", 100, 199, 0}});
    newDocument(*m);
    newDocument(*m);
    openWindow();
    EXPECT_EQ(w->ED_Nummer->text(), "101");
    w->ED_Nummer->setFocus();
    w->ED_Nummer->clear();
    enter("100");
    // Still two documents: typing a number that exists moves to it and creates nothing.
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEG"), 2);
    EXPECT_EQ(m->TB_BelegEK.FieldByName("BE_NUMMER").asInteger(), 100);
    EXPECT_EQ(w->ED_Nummer->text(), "100");

    // Another range: refused, the focus stays.
    w->ED_Nummer->setFocus();
    w->ED_Nummer->clear();
    enter("5000");
    EXPECT_EQ(QApplication::focusWidget(), w->ED_Nummer);
    EXPECT_TRUE(prompts.texts.filter("Nummer ungültig").size() == 1) << prompts.texts.join("|").toStdString();
    // A number of the range without a document offers a new one.
    w->ED_Nummer->clear();
    enter("150");
    EXPECT_TRUE(prompts.texts.contains("Wollen Sie einen neuen Wareneingangsbeleg erstellen?"));
    EXPECT_EQ(m->TB_BelegEK.State(), kh::db::DataSetState::Insert);
    // Drops the started document 150, so the step below and the closing of the window don't meet
    // an open insert.
    m->TB_BelegEK.Cancel();

    // "Kurs" without a changed factor only says so.
    w->BB_Kurs->click();
    EXPECT_EQ(prompts.texts.last(), "Kurs wurde nicht geändert !");
}

// Asks for four kinds of supplement on a complaint that has rows of kind R and C. One request gets
// through, for R, and during that call the dataset holds the R row alone, as "R:R" shows.
// Afterwards the filter must be off again, so that both rows can be seen.
TEST_P(PurchaseEntryWindow, SupplementsOpenByTypeAndAComplaintSeesItsComplaintRowOnly)
{
    m = makeModule("K");
    newDocument(*m);
    for (const char* typ : {"R", "C"})
        db().exec("INSERT INTO BELEGZ (BEZ_ART, BEZ_BTYP, BEZ_NUMMER, BEZ_TYP) VALUES ('E', 'K', 100, ?)", {typ});
    openWindow(u'K');
    for (char16_t art : {u'E', u'K', u'C', u'R'})
        w->Zusatz(QChar(art));
    EXPECT_EQ(zusatzAufrufe, QStringList{"R:R"});
    EXPECT_FALSE(m->Tb_BelegZ.Filtered());
    EXPECT_EQ(m->Tb_BelegZ.RecordCount(), 2);
}

TEST_P(PurchaseEntryWindow, HeaderLookupsShowTheStoredCodesTextAndWriteTheChosenCode)
{
    // Same keys in other lists must not leak in; lists run in key order as text ("12" before "7").
    db().exec("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1) VALUES ('LO', 'K1', 'Kühlhaus'), ('LO', 'H2', 'Halle 2'), "
              "('EF', 'K1', 'Erntehof Ost'), ('MA', '7', 'Frau Adler'), ('MA', '12', 'Herr Brandt'), "
              "('ZB', '3', '30 Tage netto'), ('ZB', '5', '30 Tage, 2,5 % Skonto'), ('AB', 'F1', 'Fahrer Kurz'), ('SL', 'S9', 'Schlag Nord'), "
              "('EW', 'W1', 'Wagen 1')");
    ekOptionen = options({2, 3, 22});   // employees may be chosen
    newDocument(*m);
    // Covers the ways a code can meet its list: known text codes, known numbers, NULL, and "XX",
    // which the list lacks.
    db().exec("UPDATE BELEG SET BE_LAGERORT = 'H2', BE_MITARBEITER = 12, BE_ZB = 3, BE_ERNTEFIRMA = NULL, "
              "BE_ABFAHRER = 'F1', BE_SCHLAGNR = 'S9', BE_EWL = 'XX'");
    m->TB_BelegEK.Refresh();
    openWindow();
    // Gives null if the field's control isn't a combo box; the loop below asserts on that before
    // using it.
    const auto combo = [this](const char* feld) { return qobject_cast<QComboBox*>(w->Felder.value(QLatin1String(feld))); };
    const auto items = [](QComboBox* c) {
        QStringList t;
        for (int i = 0; i < c->count(); ++i)
            t << c->itemText(i);
        return t;
    };
    struct Case
    {
        const char* feld;
        QStringList eintraege;
        QString gezeigt;
    };
    // Each row names the field, the entries in list order and the text on display. The code K1
    // exists for both LO and EF, so a list that ignored KH_ART would show here.
    const Case cases[] = {
        {"BE_LAGERORT", {"Halle 2", "Kühlhaus"}, "Halle 2"},
        {"BE_ERNTEFIRMA", {"Erntehof Ost"}, ""},          // no code stored
        {"BE_EWL", {"Wagen 1"}, ""},                      // a code the list does not know
        {"BE_ABFAHRER", {"Fahrer Kurz"}, "Fahrer Kurz"},
        {"BE_SCHLAGNR", {"Schlag Nord"}, "Schlag Nord"},
        {"BE_MITARBEITER", {"Herr Brandt", "Frau Adler"}, "Herr Brandt"},
        {"BE_ZB", {"30 Tage netto", "30 Tage, 2,5 % Skonto"}, "30 Tage netto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feld);
        QComboBox* box = combo(c.feld);
        ASSERT_TRUE(box);
        EXPECT_EQ(items(box), c.eintraege);
        EXPECT_EQ(box->currentText(), c.gezeigt);
    }
    EXPECT_TRUE(combo("BE_MITARBEITER")->isEnabled());

    // Focused it turns yellow; a space opens the list; choosing writes the code.
    w->PC_Kopf->setCurrentIndex(1);
    QComboBox* lagerort = combo("BE_LAGERORT");
    lagerort->setFocus();
    QTest::qWait(5);
    EXPECT_EQ(lagerort->palette().color(QPalette::Base), QColor(Qt::yellow));
    QTest::keyClick(lagerort, Qt::Key_Space);
    QTest::qWait(5);
    ASSERT_TRUE(lagerort->view()->isVisible());
    // Row 1 is the second entry in key order, "Kühlhaus" with the code K1, after H2.
    lagerort->view()->setCurrentIndex(lagerort->model()->index(1, 0));
    QTest::keyClick(lagerort->view(), Qt::Key_Return);
    QTest::qWait(5);
    EXPECT_FALSE(lagerort->view()->isVisible());
    EXPECT_EQ(lagerort->currentText(), "Kühlhaus");

    QComboBox* mitarbeiter = combo("BE_MITARBEITER");
    mitarbeiter->setFocus();
    QTest::qWait(5);
    // The yellow has to leave with the focus, or two fields would look active.
    EXPECT_NE(lagerort->palette().color(QPalette::Base), QColor(Qt::yellow));
    QTest::keyClick(mitarbeiter, Qt::Key_Space);
    QTest::qWait(5);
    ASSERT_TRUE(mitarbeiter->view()->isVisible());
    mitarbeiter->view()->setCurrentIndex(mitarbeiter->model()->index(1, 0));
    QTest::keyClick(mitarbeiter->view(), Qt::Key_Return);
    QTest::qWait(5);
    // Both choices have put the header into edit without storing it; the codes reach the table
    // with the post.
    ASSERT_EQ(m->TB_BelegEK.State(), kh::db::DataSetState::Edit);
    m->TB_BelegEK.Post();
    // Trimmed because the database may pad the code with blanks.
    EXPECT_EQ(db().selectValue("SELECT BE_LAGERORT FROM BELEG").toString().trimmed(), "K1");
    EXPECT_EQ(number("SELECT BE_MITARBEITER FROM BELEG"), 7);

    // Payment terms: opening the list is no leaving; leaving after a choice takes the terms' days and rates.
    w->PC_Unten->setCurrentIndex(2);
    w->PC_Info->setCurrentIndex(3);
    QComboBox* zb = combo("BE_ZB");
    zb->setFocus();
    QTest::qWait(5);
    QTest::keyClick(zb, Qt::Key_Space);
    QTest::qWait(5);
    ASSERT_TRUE(zb->view()->isVisible());
    // The open list takes the focus away from the box. If that counted as leaving, the terms would
    // be fetched for the old code 3.
    EXPECT_TRUE(zahlungsbedingungen.isEmpty());
    zb->view()->setCurrentIndex(zb->model()->index(1, 0));
    QTest::keyClick(zb->view(), Qt::Key_Return);
    QTest::qWait(5);
    w->ED_Nummer->setFocus();
    QTest::qWait(5);
    // One request, with the new code: the choice alone asks for nothing, leaving the field does,
    // and it also posts the header.
    EXPECT_EQ(zahlungsbedingungen, QStringList{"5"});
    EXPECT_EQ(m->TB_BelegEK.State(), kh::db::DataSetState::Browse);
    EXPECT_EQ(number("SELECT BE_ZB FROM BELEG"), 5);
    EXPECT_EQ(number("SELECT BE_ZBTAGE FROM BELEG"), 30);
    EXPECT_EQ(number("SELECT BE_ZBSK1 FROM BELEG"), 2.5);
    EXPECT_EQ(number("SELECT BE_ZBTAGE2 FROM BELEG"), 20);

    // Without the employee option the employee is shown but not chosen.
    w.reset();
    // The window is closed and opened again so that it sets up its header without option 22.
    ekOptionen = options({2, 3});
    openWindow();
    EXPECT_EQ(combo("BE_MITARBEITER")->currentText(), "Frau Adler");
    EXPECT_FALSE(combo("BE_MITARBEITER")->isEnabledTo(w.get()));
}

TEST_P(PurchaseEntryWindow, EnterKeepsTheTypedCellWhileAnotherWindowIsActive)
{
    // After a modal search the program may have no active window for a
    // moment while the keys still reach the grid; the typed colli count must
    // not be dropped by Enter then.
    openWindow();
    w->BB_NeuerBeleg->click();
    enter("10001");
    w->DBG_Positionen->setFocus();
    QTest::qWait(5);
    ASSERT_EQ(m->TB_BELEGPOSEK.State(), kh::db::DataSetState::Insert);
    QTest::keyClick(w->DBG_Positionen, Qt::Key_A);
    enter();
    enter();
    ASSERT_EQ(column(), EKSpalte::Kolli);

    QWidget anderes;
    anderes.show();
    QApplication::setActiveWindow(&anderes);
    QTest::qWait(5);
    // Makes sure the situation is real: the grid's window isn't the active one when the keys
    // arrive.
    ASSERT_NE(QApplication::activeWindow(), w.get());
    QTest::keyClick(w->DBG_Positionen, Qt::Key_1);
    // QApplication::focusWidget looks at the active window, so the enter helper is of no use here.
    // The window's own focusWidget still names its cell editor, and the next check confirms that
    // it lies inside the grid.
    QWidget* editor = w->focusWidget();
    ASSERT_TRUE(editor && w->DBG_Positionen->viewport()->isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_2);
    QTest::keyClick(editor, Qt::Key_Return);
    // "1" opened the editor and "2" was added to it, giving 12 colli and 12 x 10 = 120 pieces.
    EXPECT_EQ(m->TB_BELEGPOSEK.FieldByName("BP_KART_ANZAHL").asFloat(), 12);
    EXPECT_EQ(shown(w->zeilenModell()->currentGridRow(), EKSpalte::Menge), "120");
    EXPECT_EQ(column(), EKSpalte::Einzelpreis);
}

} // namespace

// TEST_P tests run for the parameters of an instantiation; without this line the suite above would
// have none.
KH_INSTANTIATE_DB_TEST(PurchaseEntryWindow);
