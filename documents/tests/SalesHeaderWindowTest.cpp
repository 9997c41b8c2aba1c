// The header of "Warenausgangsbeleg" on the offscreen platform, driven by
// keys where a clerk would type: the number entry during a new document,
// the delivery address by F4, a currency change, a percentage left changed,
// the percentages dialog of the line menu, the options of the activation,
// the stored header page and what the lock state leaves editable.
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/tests/SalesWindowFixture.h"

#include "core/app/NumberRanges.h"
#include "core/base/IniFile.h"
#include "core/db/Table.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace kh;
using kh::test::typeText;

namespace {

// Drives the sales document window with keys, clicks and focus changes, then compares widgets, the
// header dataset and the stored rows. SetUp adds a second currency and a delivery address, and
// openWindow passes in search and dialog callbacks that answer at once instead of opening a
// window. The members art and bar go into the context when ctx() is called, so a test sets them,
// like vkOptionen, before it opens the window. A test that opens several windows destroys the old
// one first; where rows were changed by SQL, it either drops the data module too or refreshes the
// header.
class SalesHeaderWindow : public kh::test::SalesWindowDbTest
{
protected:
    void SetUp() override
    {
        // The call names SalesModuleDbTest and not the direct base SalesWindowDbTest, so a SetUp
        // declared in the direct base would not run here.
        SalesModuleDbTest::SetUp();
        // A skip or a fatal assertion ends only the function it occurs in, so the outcome of the
        // base set-up has to be asked before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The currency test expects exactly two entries in the combo box, so another currency
        // added here breaks that count. The flag is bound as a parameter, which leaves the
        // spelling of a boolean to the driver.
        db().exec("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (2, 2, 'USD', 2, ?)", {false});
        // The id is stored as the text '7', while the F4 test reads BE_LIEFADR back as the number
        // 7. The name and the remark are what that test expects in BE_L_NAME1 and BE_BEM3.
        db().exec("INSERT INTO LIEFERADRESSEN (LA_KDNR, LA_ID, LA_NAME1, LA_ORT, LA_BEM1) "
                  "VALUES (10001, '7', 'Filiale Nord', 'Kiel', 'Rampe 3')");
        openCustomers();
    }

    DocumentRulesContext ctx() const override
    {
        DocumentRulesContext c = salesContext(art);
        c.barverkauf = bar;
        // Only the address goes into the context, so ranges is a member and not a local here; it
        // must live as long as anything that uses the context.
        c.nummernkreise = &ranges;
        return c;
    }

    void openWindow()
    {
        VKBelegUmgebung u;
        // The customer search runs on the customer table opened in SetUp: Locate moves its cursor
        // to the typed number, and its result says whether the customer exists.
        u.kundeFinden = [this](qint64 n) { return kunden->Locate(QStringLiteral("KD_NUMMER"), n); };
        u.benutzerVerzeichnis = tempDir();
        // Answers the address search with address 7 and counts the calls, so a test can tell that
        // a key or a click really started a search.
        u.lieferAdresseSuchen = [this](kh::db::DataSet& adressen) {
            ++lieferSuchen;
            return adressen.Locate(QStringLiteral("LA_ID"), QStringLiteral("7"));
        };
        // Plays the percentages dialog: it writes commission 4 into the header it is handed and
        // returns dialogErgebnis as the dialog's result.
        u.rabatte = [this](kh::db::DataSet& kopf) {
            kopf.FieldByName(QStringLiteral("BE_PROVISION")).setValue(4.0);
            return dialogErgebnis;
        };
        showWindow(windowServices(), u);
    }

    // A new invoice for customer 10001 typed from the keyboard.
    void newDocumentByKeys()
    {
        // keyClick sends press and release, and a push button fires on the release of Space.
        QTest::keyClick(w->Bt_NeuerBeleg, Qt::Key_Space);
        // A failed ASSERT leaves only this helper. The calling test goes on, so its later checks
        // may fail as a consequence.
        ASSERT_EQ(QApplication::focusWidget(), w->Ed_Kunde);
        typeText(w->Ed_Kunde, QStringLiteral("10001"));
        // Return ends the number entry and stores the header: the F4 test finds its row in BELEG
        // after the same keys, and the date test finds the dataset no longer editing.
        QTest::keyClick(w->Ed_Kunde, Qt::Key_Return);
    }
    // For a name that is not in Felder the lookup gives a null pointer, so callers must pass a
    // column the window has.
    QWidget* feld(const char* name) { return w->Felder.value(QLatin1String(name)); }
    void leave(QWidget* control)
    {
        control->setFocus();
        QTest::qWait(5);
        w->Ed_Nummer->setFocus();
        QTest::qWait(5);
    }

    QChar art = u'R';
    bool bar = false;
    int lieferSuchen = 0;
    int dialogErgebnis = 1;
    NumberRangeBounds ranges;
};

TEST_P(SalesHeaderWindow, NewDocumentShowsItsNumberAndTakesTheDeliveryAddressByF4)
{
    openWindow();
    QTest::keyClick(w->Bt_NeuerBeleg, Qt::Key_Space);
    ASSERT_EQ(m->TB_BelegVK.State(), kh::db::DataSetState::Insert);
    // The number drawn for the new header shows before anything is stored.
    EXPECT_EQ(w->Ed_Nummer->text(), QStringLiteral("100"));
    typeText(w->Ed_Kunde, QStringLiteral("10001"));
    QTest::keyClick(w->Ed_Kunde, Qt::Key_Return);
    // The header was in Insert state above, so this one row shows that Return stored it.
    ASSERT_EQ(number("SELECT COUNT(*) FROM BELEG WHERE BE_ADRESSNR = 10001"), 1);

    auto* liefadr = feld("BE_LIEFADR");
    liefadr->setFocus();
    QTest::keyClick(liefadr, Qt::Key_F4);
    EXPECT_EQ(lieferSuchen, 1);
    // Taking the address also posts the header. Only then does the SELECT below see the new
    // values, because it reads the database and not the edit buffer.
    EXPECT_FALSE(m->TB_BelegVK.isEditing());
    auto r = db().select("SELECT BE_LIEFADR, BE_L_NAME1, BE_BEM3 FROM BELEG");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toLongLong(), 7);
    EXPECT_EQ(r.value(1).toString().trimmed(), QStringLiteral("Filiale Nord"));
    EXPECT_EQ(r.value(2).toString().trimmed(), QStringLiteral("Rampe 3"));
    EXPECT_EQ(static_cast<QLineEdit*>(liefadr)->text(), QStringLiteral("7"));
    // The button does the same.
    w->Bt_Lieferadresse->click();
    EXPECT_EQ(lieferSuchen, 2);
    EXPECT_EQ(w->Ed_Nummer->text(), QStringLiteral("100"));
}

TEST_P(SalesHeaderWindow, ChoosingAnotherCurrencyAsksAndConvertsTheLines)
{
    openWindow();
    newDocumentByKeys();
    appendArticleLine(*m, 4);
    // The line has to be stored before the currency changes, since the converted price is read
    // back from BELEGPOS.
    m->PostLine();
    auto* waehrung = qobject_cast<QComboBox*>(feld("BE_WAEHRKZ"));
    ASSERT_TRUE(waehrung);
    ASSERT_EQ(waehrung->count(), 2);
    // A control on a tab page that is not showing cannot take the keyboard focus, so the page
    // comes to the front before setFocus.
    w->PC_Pos->setCurrentIndex(2);
    waehrung->setFocus();
    // qWait runs the event loop, so whatever the focus change has queued is handled before the key
    // arrives.
    QTest::qWait(5);
    // Down picks the next currency, as a clerk does in a closed list.
    QTest::keyClick(waehrung, Qt::Key_Down);
    EXPECT_TRUE(prompts.texts.contains("Währung ändern ?"));
    // The second message names the chosen currency and its factor, the USD and 2 inserted in
    // SetUp. The line breaks belong to the compared text.
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Neue Währung \r\nUSD\r\n2"))) << prompts.texts.join("|").toStdString();
    EXPECT_EQ(qint64(number("SELECT BE_WAEHRKZ FROM BELEG")), 2);
    // From the euro home currency into USD at factor 2.
    EXPECT_DOUBLE_EQ(number("SELECT BP_EINZELPREIS FROM BELEGPOS WHERE BP_POSART = 'A'"), 1.25);
}

TEST_P(SalesHeaderWindow, APercentageLeftChangedAndTheMenuDialogReachTheLines)
{
    openWindow();
    newDocumentByKeys();
    appendArticleLine(*m, 4);
    m->PostLine();
    w->PC_Pos->setCurrentIndex(2);
    auto* rabatt = static_cast<QLineEdit*>(feld("BE_RABATT"));
    rabatt->setFocus();
    QTest::qWait(5);
    // With everything selected the typed 5 replaces the old percentage instead of being added to
    // its digits.
    rabatt->selectAll();
    typeText(rabatt, QStringLiteral("5"));
    // Another window in front for a while is no leaving and no new entering.
    for (QEvent::Type art : {QEvent::FocusOut, QEvent::FocusIn}) {
        QFocusEvent wechsel(art, Qt::ActiveWindowFocusReason);
        // sendEvent calls the handlers directly, so they have finished when the prompts are
        // checked.
        QApplication::sendEvent(rabatt, &wechsel);
    }
    // The 5 is still unconfirmed here. If the FocusIn counted as a new entering, the 5 could pass
    // for the starting value and the question expected below would not come.
    EXPECT_TRUE(prompts.texts.filter("Rabatt").isEmpty());
    w->Ed_Nummer->setFocus();
    QTest::qWait(5);
    EXPECT_TRUE(prompts.texts.contains("Wollen Sie den Rabatt wirklich ändern ?")) << prompts.texts.join("|").toStdString();
    // The filter on 'A' leaves out the deposit line that belongs to the article.
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS WHERE BP_POSART = 'A' AND BP_RABATT = 5"), 1);

    // "Rabatt/Ents/RV/Prov": the dialog's commission goes into the line and the header is stored.
    QAction* menue = w->Menue.value(QStringLiteral("Rabatt/Ents/RV/Prov"));
    ASSERT_TRUE(menue);
    // Triggering the action runs the rabatte callback, which puts 4 into BE_PROVISION. The checks
    // below follow that 4 into the stored header and into the article line.
    menue->trigger();
    EXPECT_TRUE(prompts.texts.contains("Wollen Sie die Werte ändern ?"));
    EXPECT_FALSE(m->TB_BelegVK.isEditing());
    EXPECT_DOUBLE_EQ(number("SELECT BE_PROVISION FROM BELEG"), 4);
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS WHERE BP_POSART = 'A' AND BP_PROVISION = 4"), 1);
}

TEST_P(SalesHeaderWindow, ChangedHeaderFieldsPassTheirChangeIntoTheLines)
{
    openWindow();
    newDocumentByKeys();
    appendArticleLine(*m, 4);
    m->PostLine();
    struct Fall
    {
        const char* feld;
        const char* text;
        // Null when the case requires no particular question; then only the row count is checked
        // on the first leaving.
        const char* frage;
        const char* zeilen;
        int anzahl;
    };
    // The cases run in this order on one document, so the second starts from the header the first
    // one left behind.
    const Fall faelle[] = {
        {"BE_NUMMER_LIEFERANT", "K-17", "Wollen Sie die interne Nummer ändern ?",
         "SELECT COUNT(*) FROM BELEGPOS WHERE BP_INTERNENR = 'K-17'", 2},   // the article and its deposit line
        {"BE_LIEFADR", "9", nullptr, "SELECT COUNT(*) FROM BELEG WHERE BE_LIEFADR = 9 AND COALESCE(BE_L_NAME1, '') = ''", 1},
    };
    // The delivery-address copy of another address goes when another number is typed.
    db().exec("UPDATE BELEG SET BE_L_NAME1 = 'Alt'");
    // The UPDATE went past the dataset, so the header must be read again before the window knows
    // the copied name 'Alt'.
    m->TB_BelegVK.Refresh();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.feld);
        prompts.texts.clear();
        auto* e = static_cast<QLineEdit*>(feld(f.feld));
        e->setFocus();
        QTest::qWait(5);
        e->selectAll();
        typeText(e, QString::fromUtf8(f.text));
        w->Ed_Nummer->setFocus();
        QTest::qWait(5);
        if (f.frage) {
            EXPECT_TRUE(prompts.texts.contains(QString::fromUtf8(f.frage))) << prompts.texts.join("|").toStdString();
        }
        // The count below reads the database, so a header still in edit state is posted first.
        if (m->TB_BelegVK.isEditing())
            m->TB_BelegVK.Post();
        EXPECT_EQ(number(QString::fromUtf8(f.zeilen)), f.anzahl);
        // Leaving it again unchanged asks nothing.
        prompts.texts.clear();
        e->setFocus();
        QTest::qWait(5);
        w->Ed_Nummer->setFocus();
        QTest::qWait(5);
        EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join("|").toStdString();
    }
}

TEST_P(SalesHeaderWindow, ATypedDocumentDateReachesTheHeaderAndIsBookedOnLeaving)
{
    openWindow();
    newDocumentByKeys();
    // The header is already stored at this point, so the question further down concerns moving an
    // existing document and not creating one.
    ASSERT_FALSE(m->TB_BelegVK.isEditing());
    // Yesterday: in the business year and not the date a new document starts with.
    const QDate gestern = QDate::currentDate().addDays(-1);
    QWidget* datum = feld("BE_DATUM");
    datum->setFocus();
    QTest::qWait(5);
    // The cast gives null when the date control is not a line edit; the date is then typed without
    // selecting first.
    if (auto* e = qobject_cast<QLineEdit*>(datum))
        e->selectAll();
    typeText(datum, gestern.toString(QStringLiteral("dd.MM.yyyy")));
    // The typed date is in the dataset while the control still has the focus. The booking question
    // is expected only after leaving it.
    EXPECT_EQ(m->TB_BelegVK.FieldByName(QStringLiteral("BE_DATUM")).asDate(), gestern);

    w->Ed_Nummer->setFocus();
    QTest::qWait(5);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Wollen Sie den Beleg wirklich auf das neue Datum umbuchen ?")))
        << prompts.texts.join("|").toStdString();
    if (m->TB_BelegVK.isEditing())
        m->TB_BelegVK.Post();
    auto r = db().select("SELECT BE_DATUM FROM BELEG");
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toDate(), gestern);
}

TEST_P(SalesHeaderWindow, ActivationFollowsTheOptionsAndTheStoredPage)
{
    // Cash sale with options 63, 64 and 66: address editable but skipped,
    // no route, no payment button, no gross profit.
    bar = true;
    vkOptionen = options({3, 5, 9, 63, 64, 66});
    openWindow();
    auto* name1 = static_cast<QLineEdit*>(feld("BE_NAME1"));
    EXPECT_FALSE(name1->isReadOnly());
    // ClickFocus means that Tab passes over the field while a mouse click still enters it.
    EXPECT_EQ(name1->focusPolicy(), Qt::ClickFocus);
    EXPECT_FALSE(feld("BE_TOUR")->isEnabled());
    EXPECT_FALSE(feld("BE_MITARBEITER")->isEnabled());
    // isVisibleTo also considers the parents between button and window, while isHidden below looks
    // only at the panel's own state. Neither depends on the window being on screen.
    EXPECT_FALSE(w->BB_Zahlung->isVisibleTo(w.get()));
    EXPECT_TRUE(w->P_Rohgewinn->isHidden());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Barverkauf"));
    // The page shown on closing is the page shown on the next opening.
    w->PC_Belegkopf->setCurrentIndex(1);
    w->close();
    // The default of -1 is no valid page index, so a missing entry fails the check instead of
    // passing for a stored page.
    EXPECT_EQ(IniFile(QDir(tempDir()).filePath("KHFORM.INI")).readInteger("VKBELEG", "PC_Belegkopf", -1), 1);
    w.reset();

    bar = false;
    vkOptionen = options({3, 5, 9, 31, 32});
    openWindow();
    // This is the 1 written when the first window closed; both windows use the same temporary
    // directory.
    EXPECT_EQ(w->PC_Belegkopf->currentIndex(), 1);
    EXPECT_FALSE(static_cast<QLineEdit*>(feld("BE_NAME1"))->isReadOnly());
    EXPECT_TRUE(feld("BE_TOUR")->isEnabled());
    EXPECT_TRUE(feld("BE_MITARBEITER")->isEnabled());
    EXPECT_TRUE(w->BB_Zahlung->isVisibleTo(w.get()));
    EXPECT_FALSE(w->P_Rohgewinn->isHidden());
    w.reset();

    // Option 59 opens on the order page whatever was stored. Without options
    // 31 and 32 address and employee stay locked, also once the header is
    // shown again after a new document.
    vkOptionen = options({3, 5, 9, 59});
    openWindow();
    EXPECT_EQ(w->PC_Belegkopf->currentWidget(), w->P_Auftrag);
    newDocumentByKeys();
    m->TB_BelegVK.Refresh();
    EXPECT_TRUE(static_cast<QLineEdit*>(feld("BE_NAME1"))->isReadOnly());
    EXPECT_EQ(static_cast<QLineEdit*>(feld("BE_NAME1"))->focusPolicy(), Qt::ClickFocus);
    EXPECT_FALSE(feld("BE_MITARBEITER")->isEnabled());
    EXPECT_TRUE(feld("BE_TOUR")->isEnabled());
}

TEST_P(SalesHeaderWindow, LockedDocumentsKeepTheHeaderGroupsClosedAndOrdersOpenTheOrderPanel)
{
    // The document is made through a module of its own, which is gone before the lock is set by
    // SQL, so openWindow reads the locked row afresh.
    auto vorher = makeModule(QStringLiteral("R"));
    newDocument(*vorher);
    vorher.reset();
    db().exec("UPDATE BELEG SET BE_GDI = ?", {true});
    openWindow();
    // The list type is spelled out because the controls have different classes and a bare braced
    // list would not deduce a common pointer type.
    for (QWidget* gruppe : std::initializer_list<QWidget*>{w->GB_Kunde, w->GB_Beleg, w->GB_Waehrung, w->GB_Prozente,
                                                           w->Bt_Lieferadresse})
        EXPECT_FALSE(gruppe->isEnabled()) << gruppe->objectName().toStdString();
    EXPECT_FALSE(w->P_Auftrag->isEnabled());
    w.reset();
    // The module goes as well as the window, so that the rows changed by the next UPDATE are
    // loaded anew.
    m.reset();

    // Open again, with an order: everything open, the order panel too.
    db().exec("UPDATE BELEG SET BE_GDI = ?, BE_URAUFTRAG = 900", {false});
    openWindow();
    for (QWidget* gruppe : std::initializer_list<QWidget*>{w->GB_Kunde, w->GB_Beleg, w->GB_Waehrung, w->GB_Prozente,
                                                           w->Bt_Lieferadresse, w->P_Auftrag})
        EXPECT_TRUE(gruppe->isEnabled()) << gruppe->objectName().toStdString();
    w.reset();
    m.reset();
    // The lock stays off from the UPDATE before, so the missing order number alone must close the
    // panel.
    db().exec("UPDATE BELEG SET BE_URAUFTRAG = 0");
    openWindow();
    EXPECT_FALSE(w->P_Auftrag->isEnabled());
}

TEST_P(SalesHeaderWindow, PriceStripShowsTheLineArticleAndTheCustomersLastPriceUnlessHidden)
{
    auto vorher = makeModule(QStringLiteral("R"));
    newDocument(*vorher);
    appendArticleLine(*vorher, 4);
    vorher->PostLine();
    vorher.reset();
    db().exec("UPDATE ARTIKEL SET AR_EKPREIS = 1.25, AR_DEKPREIS = 1.3125, AR_VKPREIS = 2.4 WHERE AR_ARTIKELNUMMER = 'A1'");
    db().exec("UPDATE ADRARTIKEL SET AA_LPREIS = 2.35 WHERE AA_ADRNR = 10001 AND AA_HARTNR = 'A1' AND AA_ART = 'A'");
    // An UPDATE that matches no row reports no error. This makes sure that posting the line left a
    // row to take the 2.35.
    ASSERT_EQ(number("SELECT COUNT(*) FROM ADRARTIKEL WHERE AA_ADRNR = 10001 AND AA_HARTNR = 'A1' AND AA_ART = 'A'"), 1);
    openWindow();
    m->Tb_BelegPosVK.First();
    const auto text = [this](const char* name) {
        auto* e = w->P_Preise->findChild<QLineEdit*>(QStringLiteral("DB_") + QLatin1String(name));
        // Turns German number text into plain form: "1.234,50" loses its point and then becomes
        // "1234.50". The checks compare only the beginning, so a price shown as "2,40" still
        // matches 2.4.
        return e ? e->text().remove(u'.').replace(u',', u'.') : QStringLiteral("<missing>");
    };
    EXPECT_TRUE(text("AR_EKPREIS").startsWith(QStringLiteral("1.25"))) << text("AR_EKPREIS").toStdString();
    EXPECT_TRUE(text("AR_DEKPREIS").startsWith(QStringLiteral("1.3125"))) << text("AR_DEKPREIS").toStdString();
    EXPECT_TRUE(text("AR_VKPREIS").startsWith(QStringLiteral("2.4"))) << text("AR_VKPREIS").toStdString();
    EXPECT_TRUE(text("AA_LPREIS").startsWith(QStringLiteral("2.35"))) << text("AA_LPREIS").toStdString();
    EXPECT_FALSE(w->P_Preise->isHidden());
    // The grid of the customer's account comes with its option only.
    EXPECT_TRUE(w->DBG_Preise->isHidden());
    w.reset();
    m.reset();

    vkOptionen = options({3, 5, 9, 27, 66});
    openWindow();
    EXPECT_TRUE(w->P_Preise->isHidden());
    EXPECT_FALSE(w->DBG_Preise->isHidden());
    m->Tb_BelegPosVK.First();
    EXPECT_EQ(w->DBG_Preise->model()->rowCount(), 1);
}

// TEST_P only describes the tests; without an instantiation of the fixture none of them would run.
KH_INSTANTIATE_DB_TEST(SalesHeaderWindow);

} // namespace
