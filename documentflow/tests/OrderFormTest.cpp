// The order window offscreen, driven by keys: a new order from the button,
// customer and supplier typed, a line typed into the grid, Escape asking
// "Auftrag auslösen ?" and starting the activation; a done order shows red
// and its lines are read-only.
#include "documentflow/tests/OrdersFixture.h"

#include "documentflow/ui/OrderLinesModel.h"
#include "documentflow/ui/OrderInfoPages.h"
#include "documents/SalesEntryRules.h"
#include "documentflow/ui/TFrm_AUBeleg.h"
#include "documents/ui/LfdNrGrid.h"

#include "core/app/NumberRanges.h"
#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Runs the order window against a test database and checks the outcome in three places: the
// widgets, the datasets of the shared module, and the rows read back by SQL. The window works on
// the module it is given, so a test can move the module's cursor and expect the window to follow.
// Searches, sales windows and the activation are reached through the callbacks from services(),
// which record or fake the answer. Test data written by SQL bypasses the open datasets, so tests
// refresh them before looking at the window. Windows are locals of the test body and are therefore
// gone before TearDown releases the module.
class OrderForm : public test::OrdersDbTest
{
protected:
    // The base fixture comes first because db() and the master data tables belong to it. TB_HA has
    // to be open before a window is built, since the faked article search moves its cursor.
    void SetUp() override
    {
        // A skip or a failed assertion inside the base SetUp just returns from that function, so
        // it has to be asked for here. Without the early return the lines below would work on a
        // database that may not have been set up.
        OrdersDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        vkOptionen = options({});
        kunden = std::make_unique<kh::db::Table>(db(), QStringLiteral("KUNDEN"));
        kunden->Open();
        module = makeModule();
        module->TB_HA.Open();
        bounds.read(standardNumberRanges());
    }
    // Reverse order of SetUp: the module and the customer table were made on the base fixture's
    // connection and must be released before the base class takes it down. After an early return
    // from SetUp both pointers are empty and reset() does nothing.
    void TearDown() override
    {
        module.reset();
        kunden.reset();
        OrdersDbTest::TearDown();
    }
    // Returns a fresh copy, so a test can replace single callbacks before it hands the struct to a
    // window. The callbacks capture the fixture and the table pointers are plain ones, so no
    // window may outlive the fixture's members.
    OrderFormServices services()
    {
        OrderFormServices s;
        // The context is built at the moment of the call, so it carries the option values held
        // then. The number ranges are passed by address and stay owned by the fixture.
        s.context = [this] {
            DocumentRulesContext c = baseContext();
            c.vkOptionen = vkOptionen;
            c.richtung = u'V';
            c.belegArt = u'F';
            c.nummernkreise = &bounds;
            return c;
        };
        s.kunden = kunden.get();
        s.liefer = lieferStamm.get();
        // Takes the place of the article search window: it puts the TB_HA cursor on article A1 and
        // reports whether that worked. This is why typing the kind "A" into a new line ends up
        // with A1.
        s.sucheArtikel = [this] { return module->TB_HA.Locate(QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("A1")); };
        // Counts the calls and marks the order as done straight in the table. The update has no
        // WHERE clause and so touches every order; the test that gets this far has exactly one.
        s.aktivieren = [this] {
            ++activations;
            db().exec(QStringLiteral("UPDATE AUFTRAG SET AU_ERLEDIGT = ?"), {true});
        };
        // Hands back the previous state so that the caller can restore it later. The member starts
        // as true, which makes both the switching off and the restoring visible.
        s.partieSchalter = [this](bool on) {
            const bool before = lotSwitch;
            lotSwitch = on;
            return before;
        };
        return s;
    }
    // The end key decides how the field is left: Tab moves the focus on, which is what the address
    // fields need for their lookup. Pending events are processed before returning, so the caller
    // can check results at once.
    static void type(QWidget* w, const QString& text, Qt::Key end = Qt::Key_Return)
    {
        QTest::keyClicks(w, text);
        QTest::keyClick(w, end);
        QApplication::processEvents();
    }
    // The focus widget is asked for twice because the first typed key can open a cell editor that
    // takes the focus; Return then has to go to that editor and not to the grid. When the
    // application has no focus widget the grid gets the keys.
    static void gridType(QTableView* grid, const QString& text)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
        QTest::keyClicks(target, text);
        target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
        QTest::keyClick(target, Qt::Key_Return);
        QApplication::processEvents();
    }

    std::unique_ptr<kh::db::Table> kunden;
    std::unique_ptr<TDMAUFTRAG> module;
    NumberRangeBounds bounds;
    int activations = 0;
    bool lotSwitch = true;
};

TEST_P(OrderForm, ANewOrderByKeysUpToTheActivation)
{
    {
        // The window lives in an inner block so that its destruction can be observed: the lot
        // switch is off while it exists and has to be on again after the closing brace.
        TFrm_AUBeleg w(*module, services());
        EXPECT_FALSE(lotSwitch);
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        w.FormActivate();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), w.Bt_NeuerBeleg);

        // Space presses the focused button like a user would. The Insert state proves that the
        // question led to a new header and was not merely shown.
        QTest::keyClick(w.Bt_NeuerBeleg, Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Wollen Sie einen neuen Auftrag erstellen?")));
        ASSERT_EQ(module->Tb_Beleg.State(), kh::db::DataSetState::Insert);
        w.DEd_BE_ADRESSNR->setFocus();
        type(w.DEd_BE_ADRESSNR, QStringLiteral("10001"), Qt::Key_Tab);
        EXPECT_EQ(module->Tb_Beleg.FieldByName(QStringLiteral("BE_NAME1")).asString(), QStringLiteral("Obsthof"));
        w.DBE_Liefer->setFocus();
        type(w.DBE_Liefer, QStringLiteral("70001"), Qt::Key_Tab);
        EXPECT_EQ(module->Tb_Auftrag.FieldByName(QStringLiteral("AU_LNAME")).asString(), QStringLiteral("Gemüsebau Lenz"));

        // Into the grid: the order is stored and its first line begins.
        w.DGr_BELEGPOS->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM AUFTRAG")), 1);
        ASSERT_EQ(module->Tb_BelegPos.State(), kh::db::DataSetState::Insert);
        gridType(w.DGr_BELEGPOS, QStringLiteral("A"));      // kind: the article is chosen and priced
        EXPECT_EQ(module->Tb_BelegPos.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).asString(), QStringLiteral("A1"));
        EXPECT_EQ(w.DGr_BELEGPOS->currentIndex().column(), OrderColumn::Kolli);
        gridType(w.DGr_BELEGPOS, QStringLiteral("4"));      // colli
        gridType(w.DGr_BELEGPOS, QStringLiteral("1"));      // pieces per colli: quantity 4
        EXPECT_EQ(module->Tb_BelegPos.FieldByName(QStringLiteral("BP_MENGE")).asFloat(), 4.0);
        // Return walks through the remaining cells until the line is stored, so the number of
        // columns behind the pieces need not be known here. The limit of eight makes a line that
        // never gets stored fail at the next check instead of looping forever. The focus widget is
        // looked up in each round because it changes between grid and editor.
        for (int i = 0; i < 8 && number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")) == 0; ++i) {
            QWidget* target = QApplication::focusWidget();
            QTest::keyClick(target ? target : w.DGr_BELEGPOS, Qt::Key_Return);
            QApplication::processEvents();
        }
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 1);
        EXPECT_EQ(number(QStringLiteral("SELECT BP_NETTO FROM BELEGPOS")), 10.0);   // 4 x 2.50 from the price list

        // Escape in the grid asks and activates.
        w.DGr_BELEGPOS->setFocus();
        QApplication::processEvents();
        QTest::keyClick(w.DGr_BELEGPOS, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Auftrag auslösen ?")));
        EXPECT_EQ(activations, 1);
        // The state is checked at several levels: what the window reports, whether the lines model
        // refuses edits, and the panel colour the user really sees.
        EXPECT_TRUE(w.statusRot());
        EXPECT_TRUE(w.LinesModel->readOnly());
        EXPECT_EQ(w.PN_Status->palette().color(QPalette::Window), QColor(Qt::red));

        // A done order is not activated again.
        w.BB_AusloesenClick();
        EXPECT_EQ(activations, 1);
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Auftrag bereits erledigt !")));
        w.close();
    }
    EXPECT_TRUE(lotSwitch);   // restored when the window is gone
}

TEST_P(OrderForm, EnterKeepsTheTypedCellWhileAnotherWindowIsActive)
{
    // After a modal search the program may have no active window for a
    // moment while the keys still reach the grid; Enter must take the typed
    // colli count then as well.
    TFrm_AUBeleg w(*module, services());
    w.show();
    QApplication::setActiveWindow(&w);
    w.FormActivate();
    QApplication::processEvents();
    QTest::keyClick(w.Bt_NeuerBeleg, Qt::Key_Space);
    QApplication::processEvents();
    w.DEd_BE_ADRESSNR->setFocus();
    type(w.DEd_BE_ADRESSNR, QStringLiteral("10001"), Qt::Key_Tab);
    w.DBE_Liefer->setFocus();
    type(w.DBE_Liefer, QStringLiteral("70001"), Qt::Key_Tab);
    w.DGr_BELEGPOS->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(module->Tb_BelegPos.State(), kh::db::DataSetState::Insert);
    gridType(w.DGr_BELEGPOS, QStringLiteral("A"));
    ASSERT_EQ(w.DGr_BELEGPOS->currentIndex().column(), OrderColumn::Kolli);

    // A second top-level window takes the activation away from the order window. From here on
    // QApplication::focusWidget() no longer names a widget of the order window, so the checks
    // below ask the window itself.
    QWidget anderes;
    anderes.show();
    QApplication::setActiveWindow(&anderes);
    QApplication::processEvents();
    ASSERT_NE(QApplication::activeWindow(), &w);
    QTest::keyClick(w.DGr_BELEGPOS, Qt::Key_1);
    // QWidget::focusWidget() returns the child that last received setFocus() in this window,
    // whether or not the window is active. An item view creates its cell editors inside the
    // viewport, so the ancestor check tells an open editor from the grid itself.
    QWidget* editor = w.focusWidget();
    ASSERT_TRUE(editor && w.DGr_BELEGPOS->viewport()->isAncestorOf(editor));
    // The first digit opened the editor and the second goes into it: 1 and then 2 must give 12. A
    // result of 1 or 2 would mean that a key was lost, an unchanged field that Return dropped the
    // text.
    QTest::keyClick(editor, Qt::Key_2);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(module->Tb_BelegPos.FieldByName(QStringLiteral("BP_KART_ANZAHL")).asFloat(), 12.0);
    // Besides taking the value, Return must move on from the colli column and give the focus back
    // to the grid, or the next key would not reach a cell.
    EXPECT_NE(w.DGr_BELEGPOS->currentIndex().column(), OrderColumn::Kolli);
    EXPECT_EQ(w.focusWidget(), w.DGr_BELEGPOS);
    w.close();
}

TEST_P(OrderForm, CustomerAndSupplierAreFoundWhenTheirTablesWereClosedBefore)
{
    // Closing another window closes every table of the connection.
    kunden->Close();
    lieferStamm->Close();
    QStringList errors;
    // Collects what would otherwise be reported to the user. The names found below show that the
    // lookups work on tables that were closed; the empty list shows that they do so without an
    // error on the way.
    kh::uiServices().reportError = [&errors](const QString& message, const QString&) { errors << message; };
    TFrm_AUBeleg w(*module, services());
    w.show();
    QApplication::setActiveWindow(&w);
    w.FormActivate();
    QTest::keyClick(w.Bt_NeuerBeleg, Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_EQ(module->Tb_Beleg.State(), kh::db::DataSetState::Insert);
    w.DEd_BE_ADRESSNR->setFocus();
    type(w.DEd_BE_ADRESSNR, QStringLiteral("10001"), Qt::Key_Tab);
    w.DBE_Liefer->setFocus();
    type(w.DBE_Liefer, QStringLiteral("70001"), Qt::Key_Tab);
    EXPECT_EQ(module->Tb_Beleg.FieldByName(QStringLiteral("BE_NAME1")).asString(), QStringLiteral("Obsthof"));
    EXPECT_EQ(module->Tb_Auftrag.FieldByName(QStringLiteral("AU_LNAME")).asString(), QStringLiteral("Gemüsebau Lenz"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The handler refers to the local list and must be gone before that list is.
    kh::uiServices().reportError = nullptr;
    w.close();
}

TEST_P(OrderForm, ClosingWithoutSupplierAsksAndTypedNumbersAreChecked)
{
    TFrm_AUBeleg w(*module, services());
    // The window is not shown in this test; the handlers are called directly, so the results do
    // not depend on focus or activation.
    w.FormActivate();
    w.Bt_NeuerBelegClick();
    // The question is whether to abandon the entry, so "no" means carry on: CheckAuftrag returns
    // false and the window would stay. "Yes" returns true and leaves the header out of edit mode,
    // with the unfinished order given up.
    prompts.answerYes = false;
    EXPECT_FALSE(w.CheckAuftrag());
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Lieferantennummer fehlt - Bearbeitung abbrechen ?")));
    prompts.answerYes = true;
    EXPECT_TRUE(w.CheckAuftrag());
    EXPECT_FALSE(module->Tb_Beleg.isEditing());

    // The number typed below belongs to an order that is already stored, so the duplicate message
    // is due. 999 takes the other branch; its message is compared by its beginning, and on the
    // last prompt, because the list still holds the earlier ones.
    const qint64 nr = newOrder(*module);
    w.Ed_Nummer->setText(QString::number(nr));
    w.Ed_NummerExit();
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Belegnummer schon vorhanden - Nummernkreise prüfen")));
    w.Ed_Nummer->setText(QStringLiteral("999"));
    w.Ed_NummerExit();
    EXPECT_TRUE(prompts.texts.last().startsWith(QStringLiteral("Nummer ungültig !"))) << prompts.texts.last().toStdString();

    // F4: the document search makes the chosen order current.
    const qint64 zweite = newOrder(*module);
    // Creating the second order leaves its own traces on the cursor. Going back to the first one
    // makes sure that the later match on the second number comes from the search.
    module->Tb_Beleg.First();
    OrderFormServices s = services();
    // The chosen number goes back through the reference, and true says that something was chosen.
    s.sucheBeleg = [&](qint64& n) {
        n = zweite;
        return true;
    };
    TFrm_AUBeleg w2(*module, s);
    w2.FormActivate();
    w2.Bt_BelegnummerClick();
    EXPECT_EQ(module->Tb_Beleg.FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), zweite);
    EXPECT_EQ(w2.Ed_Nummer->text(), QString::number(zweite));
}

TEST_P(OrderForm, ACurrencyChangeIsAskedForDeclinedItKeepsTheCode)
{
    const qint64 nr = newOrder(*module);
    addLine(*module, QStringLiteral("A"), 10, 2.5);
    TFrm_AUBeleg w(*module, services());
    w.FormActivate();
    ASSERT_TRUE(module->Tb_Beleg.Locate(QStringLiteral("BE_NUMMER"), nr));
    // The list is searched by the currency code kept as item data, not by its text. The order
    // starts with code 1, so choosing 2 is a real change.
    const int chf = w.DLB_BE_WAEHRKZ->findData(2);
    ASSERT_GE(chf, 0);
    w.DLB_BE_WAEHRKZ->setFocus();
    QApplication::setActiveWindow(&w);
    // The window is never shown here, so the widget cannot count on a real focus-in event and gets
    // one sent by hand, as if the user had entered the list.
    QFocusEvent focusIn(QEvent::FocusIn);
    QCoreApplication::sendEvent(w.DLB_BE_WAEHRKZ, &focusIn);

    prompts.answerYes = false;
    // Qt emits activated() for a choice made by the user and not for setCurrentIndex(), so the
    // signal is raised directly. After "no" both the code in the dataset and the stored line price
    // must be as before.
    emit w.DLB_BE_WAEHRKZ->activated(chf);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Währung ändern ?")));
    EXPECT_EQ(module->Tb_Beleg.FieldByName(QStringLiteral("BE_WAEHRKZ")).asInteger(), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT BP_EINZELPREIS FROM BELEGPOS")), 2.5);

    prompts.answerYes = true;
    // Stores what may still be pending, so the second attempt starts from a saved order.
    module->AuftragSpeichern();
    emit w.DLB_BE_WAEHRKZ->activated(chf);
    // Accepting changes more than the code: the stored line price is converted too, here from 2.50
    // to 1.25.
    EXPECT_EQ(number(QStringLiteral("SELECT BE_WAEHRKZ FROM BELEG")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT BP_EINZELPREIS FROM BELEGPOS")), 1.25);
}

// The activation stores a pending change first; when that store fails the
// user is told why and nothing is activated.
TEST_P(OrderForm, AChangeThatCannotBeStoredBeforeTheActivationIsToldAndStopsIt)
{
    const qint64 nr = newOrder(*module);
    addLine(*module, QStringLiteral("A"), 10, 2.5);
    QStringList errors;
    // The handler set below refers to a local list, so the former one is kept and put back at the
    // end.
    const auto reportBefore = uiServices().reportError;
    uiServices().reportError = [&](const QString& message, const QString&) { errors << message; };
    {
        TFrm_AUBeleg w(*module, services());
        w.FormActivate();
        ASSERT_TRUE(module->Tb_Beleg.Locate(QStringLiteral("BE_NUMMER"), nr));
        // From here on the database refuses each update of a header row, in the trigger syntax of
        // the database in use. The trigger is created after newOrder and addLine because those
        // must still be able to write.
        if (isPostgres())
            db().execScript(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                           "$$ BEGIN RAISE EXCEPTION 'refused'; END $$; "
                                           "CREATE TRIGGER refuse BEFORE UPDATE ON beleg FOR EACH ROW "
                                           "EXECUTE FUNCTION refuse()"));
        else
            db().execScript(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON BELEG "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // Leaves an unsaved change in the header, which is what makes the activation ask about
        // storing first.
        module->Tb_Beleg.Edit();
        module->Tb_Beleg.FieldByName(QStringLiteral("BE_LIEFDAT")).setValue(QDate(2024, 5, 2));
        QTest::mouseClick(w.BB_Ausloesen, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Änderung im Auftrag speichern ?")));
        EXPECT_EQ(activations, 0);
        // Exactly one message is expected. It has to carry both the program's own prefix and the
        // text raised by the trigger, so the user learns the reason and not just that something
        // failed.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("AUF-(4) "))) << errors.first().toStdString();
        EXPECT_TRUE(errors.first().contains(QStringLiteral("refused"))) << errors.first().toStdString();
        w.close();
    }
    uiServices().reportError = reportBefore;
}

// The line pop-up menu and the information pages: totals recomputed and
// stored even when unchanged, the sales-side windows and the grid layout
// reached through their services, the row height cycle, and pages that
// follow the current line and header.
TEST_P(OrderForm, TheLineMenuAndTheInformationPagesWorkOnTheCurrentOrder)
{
    const qint64 nr = newOrder(*module);
    addLine(*module, QStringLiteral("A"), 10, 2.5);
    addLine(*module, QStringLiteral("A"), 4, 3);
    // The totals are set to zero behind the program's back while the lines stay untouched. A
    // recalculation that wrote only after a change to a line would leave these zeros standing.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_NETTO = 0, BE_BRUTTO = 0"));
    // Just the second line gets an EAN code, so the text on the page tells which line is current:
    // filled on the last line, empty on the first.
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_EANCODE = '4001234' WHERE BP_POSNR = 2"));
    OrderFormServices s = services();
    QStringList calls;
    s.positionsInfo = [&](kh::db::DataSet& lines) { calls << QStringLiteral("info ") + lines.FieldByName(QStringLiteral("BP_EANCODE")).asString(); };
    s.kalkulation = [&](kh::db::DataSet& header, kh::db::DataSet&) {
        calls << QStringLiteral("kalkulation ") + header.FieldByName(QStringLiteral("BE_NUMMER")).asString();
    };
    s.gridLoeschen = [&](QTableView* grid) {
        calls << QStringLiteral("grid ") + grid->objectName();
        return true;
    };
    TFrm_AUBeleg w(*module, s);
    w.FormActivate();
    ASSERT_TRUE(module->Tb_Beleg.Locate(QStringLiteral("BE_NUMMER"), nr));
    // The SQL updates above went past the datasets, which may still hold the old rows.
    module->Tb_Beleg.Refresh();
    module->Tb_BelegPos.Refresh();
    module->Tb_BelegPos.Last();

    QStringList tabs;
    for (int i = 0; i < w.PC_Pos->count(); ++i)
        tabs << w.PC_Pos->tabText(i);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Belegpositionen"), QStringLiteral("Positionsinformationen"),
                                 QStringLiteral("Beleginformationen"), QStringLiteral("Auftragsinformation")}));
    auto* ean = w.findChild<QLineEdit*>(QStringLiteral("INF_BP_EANCODE"));
    ASSERT_NE(ean, nullptr);
    EXPECT_EQ(ean->text().trimmed(), QStringLiteral("4001234"));
    EXPECT_TRUE(ean->isReadOnly());
    module->Tb_BelegPos.First();
    EXPECT_EQ(ean->text().trimmed(), QString());
    module->Tb_BelegPos.Last();

    // Finds an entry by its visible text. The literals contain umlauts, so they are converted as
    // UTF-8.
    const auto action = [&w](const char* text) -> QAction* {
        for (QAction* a : w.PM_Pos->actions())
            if (a->text() == QString::fromUtf8(text))
                return a;
        return nullptr;
    };
    for (const char* entry : {"Neu Berechnen", "Neu Nummerieren", "Positionsinfo", "Adress-Artikel-Info", "Kalkulation",
                              "Rab./Ents./RV/Prov.", "Grideinstellungen löschen", "Zeilenhöhe"})
        EXPECT_NE(action(entry), nullptr) << entry;

    action("Neu Berechnen")->trigger();
    // The expected value is summed from the stored lines and not written as a constant, so it
    // follows whatever addLine stores. The gross amount merely has to be larger, which leaves the
    // tax calculation to other checks.
    const double summe = number(QStringLiteral("SELECT SUM(BP_NETTO) FROM BELEGPOS WHERE BP_BELEGART = 'F'"));
    EXPECT_GT(summe, 0);
    EXPECT_EQ(number(QStringLiteral("SELECT BE_NETTOWARENWERT FROM BELEG")), summe);
    EXPECT_GT(number(QStringLiteral("SELECT BE_BRUTTO FROM BELEG")), summe);
    auto* netto = w.findChild<QLineEdit*>(QStringLiteral("INF_BE_NETTOWARENWERT"));
    ASSERT_NE(netto, nullptr);
    EXPECT_FALSE(netto->text().trimmed().isEmpty());

    action("Neu Nummerieren")->trigger();
    action("Adress-Artikel-Info")->trigger();
    action("Positionsinfo")->trigger();
    action("Kalkulation")->trigger();
    action("Grideinstellungen löschen")->trigger();
    // Five entries were triggered, but three calls reach a recording callback. The EAN code in the
    // first one also shows that recalculating and renumbering left the second line current.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("info 4001234"), QStringLiteral("kalkulation ") + QString::number(nr),
                                  QStringLiteral("grid DGr_BELEGPOS")}));

    // Each step adds 17 and 51 goes back to 17: 17, 34, 51, 17. A height outside the cycle is
    // simply raised, so 20 becomes 37.
    const std::pair<int, int> hoehen[] = {{17, 34}, {34, 51}, {51, 17}, {20, 37}};
    for (const auto& [vorher, nachher] : hoehen)
        EXPECT_EQ(naechsteZeilenhoehe(vorher), nachher) << vorher;
    // The header keeps its default row height at or above the minimum section size, which depends
    // on the style. Lowering the minimum lets the cycle really arrive at 17.
    w.DGr_BELEGPOS->verticalHeader()->setMinimumSectionSize(1);
    w.DGr_BELEGPOS->verticalHeader()->setDefaultSectionSize(34);
    action("Zeilenhöhe")->trigger();
    EXPECT_EQ(w.DGr_BELEGPOS->verticalHeader()->defaultSectionSize(), 51);
    action("Zeilenhöhe")->trigger();
    EXPECT_EQ(w.DGr_BELEGPOS->verticalHeader()->defaultSectionSize(), 17);
}

// The information pages against a small fixture: an article line whose main
// article keeps address-article data and has a revenue account, a deposit
// line whose deposit type charges no deposit, a header with net amounts at
// two VAT rates, and an order row with remarks and its state. A deposit
// number also names a main article "4": a deposit line must not show it.
TEST_P(OrderForm, TheInformationPagesShowTheLineItsDepositTypeAndArticleAndTheHeaderValues)
{
    db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_ADR_VERFOLGUNG = ?, HA_SPEZ_ERTRKTO = 8400 WHERE HA_ARTIKELNUMMER = 'A1'"),
              {true});
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_ADR_VERFOLGUNG, HA_SPEZ_ERTRKTO) "
                             "VALUES ('4', 'Vier', ?, 9999)"),
              {true});
    db().exec(QStringLiteral("UPDATE PFANDART SET PF_KURZ = 'KI' WHERE PF_NUMMER = 3"));
    db().exec(QStringLiteral("UPDATE PFANDART SET PF_KURZ = 'PAL', PF_ADRART = ? WHERE PF_NUMMER = 4"), {false});
    const qint64 nr = newOrder(*module);
    // The last argument is the number of the deposit type: 3 for the article line and 4 for the
    // deposit line. That is why the page has to show "KI" for the first line and "PAL" for the
    // second.
    addLine(*module, QStringLiteral("A"), 10, 2.5, 3);
    addLine(*module, QStringLiteral("P"), 2, 9, 4);
    // The price kind is a zero-based position in the list checked further down (Kolli, kg, Stück,
    // m²), so 1 reads as "kg" and 3 as "m²".
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_PREISART = CASE WHEN BP_POSART = 'A' THEN 1 ELSE 3 END"));
    // The amounts fit together: 3 + 25 + 13.37 gives the net 41.37, and with taxes of 1.75 and
    // 2.54 the gross is 45.66. The third slot is zero on purpose, to show that it appears as "0"
    // and not as an empty field.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_NETTO0 = 3, BE_STSATZ1 = 7, BE_NETTO1 = 25, BE_STSATZ2 = 19, "
                             "BE_NETTO2 = 13.37, BE_STSATZ3 = 0, BE_NETTO3 = 0, BE_BRUTTO = 45.66, BE_NETTOWARENWERT = 25, "
                             "BE_PFANDWERT = 18, BE_NETTO = 41.37, BE_NKWERT = 1.25, BE_AUSGEDRUCKT = ?"),
              {true});
    db().exec(QStringLiteral("UPDATE AUFTRAG SET AU_LBEM1 = 'nur vormittags', AU_FRACHTSATZ = 120.5, AU_NEBENKOSTEN = 7, "
                             "AU_WERT3 = 25, AU_ERLEDIGT = ?"),
              {true});

    OrderFormServices s = services();
    QStringList infos;
    s.positionsInfo = [&](kh::db::DataSet& lines) { infos << lines.FieldByName(QStringLiteral("BP_POSART")).asString(); };
    TFrm_AUBeleg w(*module, s);
    w.show();
    w.FormActivate();
    ASSERT_TRUE(module->Tb_Beleg.Locate(QStringLiteral("BE_NUMMER"), nr));
    module->Tb_Beleg.Refresh();
    module->Tb_Auftrag.Refresh();
    module->Tb_BelegPos.Refresh();
    module->Tb_BelegPos.First();

    // A missing field yields a marker text with its name, so the comparison fails with a readable
    // message instead of dereferencing null.
    const auto text = [&w](const char* name) {
        auto* e = w.findChild<QLineEdit*>(QString::fromLatin1(name));
        return e ? e->text().trimmed() : QStringLiteral("<fehlt %1>").arg(QString::fromLatin1(name));
    };
    // Reports a missing check box as a failure of its own and then counts it as not checked.
    const auto checked = [&w](const char* name) {
        auto* c = w.findChild<QCheckBox*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c && c->isChecked();
    };
    auto* preisart = w.findChild<QComboBox*>(QStringLiteral("INF_BP_PREISART"));
    ASSERT_NE(preisart, nullptr);
    QStringList arten;
    for (int i = 0; i < preisart->count(); ++i)
        arten << preisart->itemText(i);
    EXPECT_EQ(arten, (QStringList{QStringLiteral("Kolli"), QStringLiteral("kg"), QStringLiteral("Stück"), QStringLiteral("m²")}));

    // The lines are moved while the page is hidden: shown, it has caught up.
    module->Tb_BelegPos.Last();
    module->Tb_BelegPos.First();
    w.PC_Pos->setCurrentIndex(1);
    QApplication::processEvents();
    struct Erwartet
    {
        const char* posart;
        const char* preisart;
        const char* pfandPreis;
        bool mitPfand, pfandAdrArt;
        const char* kurz;
        bool artikelAdrArt;
        const char* konto;
    };
    // One row for each line of the order, in cursor order, since the loop moves on with Next().
    // Article "4" was given the account 9999 and a set flag; the empty account and the false in
    // the second row show that the deposit line picks up neither. Decimals are expected with a
    // comma.
    const Erwartet zeilen[] = {{"A", "kg", "1,5", true, true, "KI", true, "8400"},
                               {"P", "m²", "9", false, false, "PAL", false, ""}};
    for (const Erwartet& z : zeilen) {
        SCOPED_TRACE(z.posart);
        // Makes sure the cursor is on the line this row describes; otherwise the differences below
        // would point at the wrong cause.
        ASSERT_EQ(module->Tb_BelegPos.FieldByName(QStringLiteral("BP_POSART")).asString(), QString::fromLatin1(z.posart));
        EXPECT_EQ(preisart->currentText(), QString::fromUtf8(z.preisart));
        EXPECT_EQ(text("INF_PF_PREIS"), QString::fromLatin1(z.pfandPreis));
        EXPECT_EQ(checked("INF_PF_PFANDOK"), z.mitPfand);
        EXPECT_EQ(checked("INF_PF_ADRART"), z.pfandAdrArt);
        EXPECT_EQ(text("INF_PF_KURZ"), QString::fromLatin1(z.kurz));
        EXPECT_EQ(checked("INF_HA_ADR_VERFOLGUNG"), z.artikelAdrArt);
        EXPECT_EQ(text("INF_HA_SPEZ_ERTRKTO"), QString::fromLatin1(z.konto));
        auto* zusatz = w.findChild<QPushButton*>(QStringLiteral("Bt_Zusatzinfo"));
        ASSERT_NE(zusatz, nullptr);
        EXPECT_EQ(zusatz->text(), QStringLiteral("Zusatzinfo ->"));
        // The button passes on the current line, so clicking it once per line must record "A" and
        // then "P".
        zusatz->click();
        module->Tb_BelegPos.Next();
    }
    EXPECT_EQ(infos, (QStringList{QStringLiteral("A"), QStringLiteral("P")}));

    // "Belegwerte": rate, net amount and tax of each slot; the taxes are computed.
    const std::pair<const char*, const char*> werte[] = {
        {"INF_BE_NETTO0", "3"},       {"INF_BE_STSATZ1", "7"},    {"INF_BE_NETTO1", "25"},
        {"INF_BE_STEUER1", "1,75"},   {"INF_BE_STSATZ2", "19"},   {"INF_BE_NETTO2", "13,37"},
        {"INF_BE_STEUER2", "2,54"},   {"INF_BE_STEUER3", "0"},    {"INF_BE_BRUTTO", "45,66"},
        {"INF_BE_NETTOWARENWERT", "25"}, {"INF_BE_PFANDWERT", "18"}, {"INF_BE_NETTO", "41,37"},
        {"INF_BE_NKWERT", "1,25"},    {"INF_AU_FRACHTSATZ", "120,5"}, {"INF_AU_NEBENKOSTEN", "7"},
        {"INF_AU_WERT3", "25"},       {"DBE_AU_LBEM1", "nur vormittags"}};
    // The tax fields have no stored counterpart among the values set above: 7 % of 25 is 1.75, and
    // 19 % of 13.37 is 2.5403, shown rounded as 2,54.
    for (const auto& [name, wert] : werte)
        EXPECT_EQ(text(name), QString::fromLatin1(wert)) << name;
    EXPECT_TRUE(checked("INF_BE_AUSGEDRUCKT"));
    EXPECT_TRUE(checked("INF_AU_ERLEDIGT"));
}

// "lfd.Nr anzeigen" shows the lines' own position numbers in a narrow strip
// beside the grid and sets its check mark; a second click hides both. The
// strip keeps the grid's row height.
TEST_P(OrderForm, TheRunningNumberStripIsToggledWithItsCheckMark)
{
    newOrder(*module);
    for (int i = 0; i < 3; ++i)
        addLine(*module, QStringLiteral("A"), 1 + i, 2.5);
    // Deleting the middle of three lines leaves a gap in the position numbers. The strip must then
    // read 1 and 3; a strip that merely counted its rows would show 1 and 2.
    ASSERT_TRUE(module->Tb_BelegPos.Locate(QStringLiteral("BP_POSNR"), 2));
    module->DeleteLine();
    TFrm_AUBeleg w(*module, services());
    w.show();
    w.FormActivate();
    module->Tb_BelegPos.Refresh();
    QApplication::processEvents();

    QAction* anzeigen = nullptr;
    for (QAction* a : w.PM_Pos->actions())
        if (a->text() == QStringLiteral("lfd.Nr anzeigen"))
            anzeigen = a;
    ASSERT_NE(anzeigen, nullptr);
    ASSERT_NE(w.DBG_LfdNr, nullptr);
    // isVisible() is true only when the parents are visible too, so this check means something
    // only because the window was shown before.
    EXPECT_FALSE(w.DBG_LfdNr->isVisible());
    EXPECT_FALSE(anzeigen->isChecked());

    anzeigen->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(w.DBG_LfdNr->isVisible());
    EXPECT_TRUE(anzeigen->isChecked());
    // Keeps the strip narrow in relation to the grid without fixing a pixel width that would
    // depend on the font.
    EXPECT_LE(w.DBG_LfdNr->width(), w.DGr_BELEGPOS->width() / 4);
    QAbstractItemModel* nummern = w.DBG_LfdNr->model();
    ASSERT_EQ(nummern->rowCount(), 2);
    EXPECT_EQ(nummern->data(nummern->index(0, 0)).toString().trimmed(), QStringLiteral("1"));
    EXPECT_EQ(nummern->data(nummern->index(1, 0)).toString().trimmed(), QStringLiteral("3"));

    w.DGr_BELEGPOS->verticalHeader()->setMinimumSectionSize(1);
    w.DGr_BELEGPOS->verticalHeader()->setDefaultSectionSize(17);
    // The handler steps the grid from 17 to 34, and the strip has to follow; with different
    // heights the numbers would no longer stand beside their lines.
    w.Zeilenhhe1Click();
    EXPECT_EQ(w.DBG_LfdNr->verticalHeader()->defaultSectionSize(), 34);

    anzeigen->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(w.DBG_LfdNr->isVisible());
    EXPECT_FALSE(anzeigen->isChecked());
}

// The header's code lists on "Beleginformationen": a stored key shows its
// text; leaving the payment terms after choosing them copies their days and
// rates into the header and stores it, also when the list's key is "02".
TEST_P(OrderForm, LeavingThePaymentTermsListTakesTheirDaysAndRates)
{
    // KH_ART groups the rows into lists and KH_IND1 is the key inside a list. The terms use the
    // keys "1" and "02", so a stored number has to match both a plain key and one with a leading
    // zero.
    db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1, KH_I1, KH_I2, KH_C2, KH_I3, KH_C3) VALUES "
                             "('ZB', '1', 'sofort netto', 0, 0, 0, 0, 0), "
                             "('ZB', '02', '14 Tage 2 %', 30, 14, 2, 21, 1.5), "
                             "('VA', '1', 'Spedition', 0, 0, 0, 0, 0), ('VA', '2', 'Abholung', 0, 0, 0, 0, 0), "
                             "('ZA', '3', 'Lastschrift', 0, 0, 0, 0, 0)"));
    const qint64 nr = newOrder(*module);
    // These keys must show as "Abholung", "Lastschrift" and "sofort netto" once the header has
    // been refreshed.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_VERSANDART = 2, BE_ZAHLART = 3, BE_ZB = 1"));
    TFrm_AUBeleg w(*module, services());
    w.show();
    w.FormActivate();
    ASSERT_TRUE(module->Tb_Beleg.Locate(QStringLiteral("BE_NUMMER"), nr));
    module->Tb_Beleg.Refresh();
    w.PC_Pos->setCurrentIndex(2);
    QApplication::processEvents();

    auto* zb = w.findChild<QComboBox*>(QStringLiteral("DBLC_ZB"));
    auto* va = w.findChild<QComboBox*>(QStringLiteral("DBLC_VERSANDART"));
    auto* za = w.findChild<QComboBox*>(QStringLiteral("DBLC_ZAHLART"));
    ASSERT_TRUE(zb && va && za);
    EXPECT_EQ(va->currentText(), QStringLiteral("Abholung"));
    EXPECT_EQ(za->currentText(), QStringLiteral("Lastschrift"));
    EXPECT_EQ(zb->currentText(), QStringLiteral("sofort netto"));

    const int vierzehn = zb->findText(QStringLiteral("14 Tage 2 %"));
    ASSERT_GE(vierzehn, 0);
    // setCurrentIndex() alone does not count as a user's choice, so activated() follows by hand.
    // The values are taken over when the list loses the focus, hence the focus-out event.
    zb->setCurrentIndex(vierzehn);
    emit zb->activated(vierzehn);
    QFocusEvent raus(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(zb, &raus);
    // Leaving the list must have stored the header already; the select below reads the table and
    // would not see a pending edit.
    EXPECT_FALSE(module->Tb_Beleg.isEditing());
    kh::db::Rows r = db().select(QStringLiteral("SELECT BE_ZB, BE_ZBTAGE, BE_ZBTAGE1, BE_ZBSK1, BE_ZBTAGE2, BE_ZBSK2 "
                                                "FROM BELEG WHERE BE_NUMMER = ?"),
                                 {nr});
    ASSERT_TRUE(r.next());
    // In the order of the selected columns: key "02" is stored as the number 2, followed by 30
    // days, 14 days at 2 % and 21 days at 1.5 %.
    const double erwartet[] = {2, 30, 14, 2, 21, 1.5};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(r.value(i).toDouble(), erwartet[i]) << i;
}

TEST_P(OrderForm, EmployeeForwarderAndVehicleAreChosenFromTheirLists)
{
    db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1) VALUES "
                             "('MA', '4', 'Berger'), ('MA', '7', 'Kraus'), ('SP', '1', 'Nordfracht'), "
                             "('SP', '2', 'Kühltrans'), ('KFZ', '1', 'KI-AB 12')"));
    const qint64 nr = newOrder(*module);
    // With two employees in the list, key 7 must show "Kraus"; falling back to the first entry
    // would give "Berger".
    db().exec(QStringLiteral("UPDATE BELEG SET BE_MITARBEITER = 7"));
    TFrm_AUBeleg w(*module, services());
    w.show();
    w.FormActivate();
    ASSERT_TRUE(module->Tb_Beleg.Locate(QStringLiteral("BE_NUMMER"), nr));
    module->Tb_Beleg.Refresh();
    QApplication::processEvents();
    // The lists are registered under the name of the field they edit. QHash and QMap return a null
    // pointer for an unknown name, which the assertion below catches.
    QComboBox* ma = w.Listen.value(QStringLiteral("BE_MITARBEITER"));
    QComboBox* sp = w.Listen.value(QStringLiteral("AU_SPEDITEUR"));
    QComboBox* kfz = w.Listen.value(QStringLiteral("AU_KFZ"));
    ASSERT_TRUE(ma && sp && kfz);
    EXPECT_EQ(ma->currentText(), QStringLiteral("Kraus"));
    EXPECT_GE(kfz->findText(QStringLiteral("KI-AB 12")), 0);

    // A forwarder chosen by keys is stored by its text with the order.
    sp->setFocus();
    const int kuehl = sp->findText(QStringLiteral("Kühltrans"));
    ASSERT_GE(kuehl, 0);
    sp->setCurrentIndex(kuehl);
    emit sp->activated(kuehl);
    // Posts just when the choice left the order in edit mode; it may have been stored by then.
    if (module->Tb_Auftrag.isEditing())
        module->Tb_Auftrag.Post();
    // The column must hold the text "Kühltrans", not its list key 2.
    kh::db::Rows r = db().select(QStringLiteral("SELECT AU_SPEDITEUR FROM AUFTRAG"));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString().trimmed(), QStringLiteral("Kühltrans"));
}

// "Belegpositionen" is not left while a line is edited or typed; an untouched
// new line is dropped on the way out.
TEST_P(OrderForm, TheLinesPageIsNotLeftWhileALineIsEdited)
{
    newOrder(*module);
    addLine(*module, QStringLiteral("A"), 2, 2.5);
    TFrm_AUBeleg w(*module, services());
    w.show();
    w.FormActivate();
    kh::db::DataSet& bp = module->Tb_BelegPos;
    bp.Refresh();

    // First case, an existing line with a changed value: the page switch is taken back to index 0
    // and the edit goes on, so the typed count is not lost. It is then stored for the checks
    // further down.
    bp.Edit();
    bp.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setValue(5.0);
    w.PC_Pos->setCurrentIndex(1);
    EXPECT_EQ(w.PC_Pos->currentIndex(), 0);
    EXPECT_EQ(bp.State(), kh::db::DataSetState::Edit);
    module->PostLine();

    bp.Last();
    // Second case, a new line nobody has typed into: the switch goes through, the insert is
    // cancelled, and the table still holds the single line with its count of 5.
    bp.Append();
    w.PC_Pos->setCurrentIndex(2);
    EXPECT_EQ(w.PC_Pos->currentIndex(), 2);
    EXPECT_FALSE(bp.isEditing());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT BP_KART_ANZAHL FROM BELEGPOS")), 5.0);

    w.PC_Pos->setCurrentIndex(0);
    bp.Append();
    // Third case, the same new line with just its kind filled in. That one value is enough to make
    // it count as typed, so the page stays and the insert remains open.
    bp.FieldByName(QStringLiteral("BP_POSART")).setValue(QStringLiteral("T"));
    w.PC_Pos->setCurrentIndex(3);
    EXPECT_EQ(w.PC_Pos->currentIndex(), 0);
    EXPECT_EQ(bp.State(), kh::db::DataSetState::Insert);
}

KH_INSTANTIATE_DB_TEST(OrderForm);

} // namespace

// GoogleTest combines parameterised tests with their parameters at registration, after static
// initialisation, so a test defined below the instantiation still runs for the fixture's
// databases.
TEST_P(OrderForm, APriceCellOfAStoredLineOpensWithItsAmountAndLeavingItKeepsThePrice)
{
    const qint64 nr = newOrder(*module);
    addLine(*module, QStringLiteral("A"), 10, 2.345);
    TFrm_AUBeleg w(*module, services());
    w.show();
    QApplication::setActiveWindow(&w);
    w.FormActivate();
    ASSERT_TRUE(module->Tb_Beleg.Locate(QStringLiteral("BE_NUMMER"), nr));
    module->Tb_Beleg.Refresh();
    module->Tb_BelegPos.Refresh();
    QApplication::processEvents();
    // Reads the stored price afresh on each call. A lost price would come back as NULL, which is
    // checked apart from the amount because a conversion could turn it into a plain number.
    const auto preis = [&] { return db().selectValue(QStringLiteral("SELECT BP_EINZELPREIS FROM BELEGPOS")); };
    ASSERT_FALSE(preis().isNull());

    QTableView* grid = w.DGr_BELEGPOS;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, OrderColumn::Preis));
    // F2 opens the cell editor without typing anything, so the editor has to show the stored
    // amount by itself. The price 2.345 has three decimals, so rounding it to cents for display
    // would be noticed.
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && grid->viewport()->isAncestorOf(editor));
    EXPECT_EQ(editor->text(), QStringLiteral("2,345"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // If leaving the cell put the line into edit mode, the change is posted so that the query sees
    // what the editor wrote back.
    if (module->Tb_BelegPos.isEditing())
        module->Tb_BelegPos.Post();
    EXPECT_FALSE(preis().isNull());
    // Both sides are compared as Currency, so the way the database returns the number, or a binary
    // rounding difference, does not matter.
    EXPECT_EQ(Currency::fromVariant(preis()), Currency::fromDouble(2.345));
    w.close();
}
