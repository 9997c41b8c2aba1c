// The payments window offscreen on both engines, over the real payments
// module: the status-bar sums, finding an address, F5 without open items,
// single and marked bookings (the date dialog cancelled books with today),
// deleting without right 6, the dunning guard and the account statement's
// pipelines per mode.
#include "documentflow/TDMOP.h"
#include "documentflow/ui/TFrm_Datum.h"
#include "documentflow/ui/TFrm_Zahlungen.h"
#include "documentflow/ui/Tfrm_BelegZAInfo.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/Table.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/tests/ui/UiTestHelpers.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/StatusBar.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace kh;
using kh::test::ScriptedPrompts;

namespace {

// Fixture for the window tests. SetUp creates and fills the tables and builds the payments module,
// fenster() opens a window on that module, and the tests drive it by key presses, clicks or direct
// calls, then compare window state with what the database holds. Prompts, service errors and
// dialog calls are recorded instead of shown, so a test can assert that something did not happen
// as well as that it did.
class PaymentsWindow : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A return or a failed assertion inside the base SetUp leaves only that function, so the
        // state has to be tested here before db() is used. TearDown still runs afterwards; the
        // reset calls there do nothing on pointers that were not set.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("BELEG"),
                                      QStringLiteral("ZAHLUNGEN"), QStringLiteral("KHBASIS"), QStringLiteral("PARAMETER"),
                                      QStringLiteral("PROTOKOLL")});
        // KD_MAHN is true for 10002 alone, which is the customer the dunning test expects to be
        // refused. By number the order is 10001, 10002, 20005, by name it would be 10002, 10001,
        // 20005; the Up key check relies on the difference.
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_ORT, KD_MAHN) VALUES "
                                 "(10001, 'Gemüse Müller', 'Hamburg', ?), (10002, 'Abel Obst', 'Nürnberg', ?), "
                                 "(20005, 'Zitrus Zentrale', 'Köln', ?)"),
                  {false, true, false});
        db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_ORT) VALUES (70001, 'Obsthof Berg', 'Lindau')"));
        // Customer 10001: three open items (40 + 1250.50 - 20), one paid, one due later;
        // supplier 70001 shares nothing with the customers.
        const char* sql = "INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                          "BE_FALLDAT, BE_BRUTTO, BE_ZAHLBETRAG, BE_SKBETRAG, BE_OP, BE_OPHAUS, BE_ZAHLUNG, BE_GDI, "
                          "BE_WAEHRFAKT, BE_WAEHRKZ) VALUES (?, ?, ?, ?, 'x', ?, ?, ?, ?, 0, ?, ?, ?, ?, 1, 1)";
        // Values follow the placeholders: kind, type, number, address, document date, due date,
        // gross, paid, open amount twice, paid flag, BE_GDI. The credit note 4713 has a positive
        // gross of 20 but an open amount of -20, so sums can simply add BE_OP. The due dates in
        // March 2026 and the one in 2099 lie on opposite sides of a limit of today.
        const QVariantList rows[] = {
            {"V", "R", 4711, 10001, QDate(2026, 3, 2), QDate(2026, 3, 16), 100.0, 60.0, 40.0, 40.0, false, false},
            {"V", "R", 4712, 10001, QDate(2026, 3, 9), QDate(2026, 3, 23), 1250.5, 0.0, 1250.5, 1250.5, false, false},
            {"V", "G", 4713, 10001, QDate(2026, 3, 10), QDate(2026, 3, 10), 20.0, 0.0, -20.0, -20.0, false, false},
            {"V", "R", 4700, 10001, QDate(2026, 1, 5), QDate(2026, 1, 19), 99.0, 99.0, 0.0, 0.0, true, false},
            {"V", "R", 4799, 10001, QDate(2026, 3, 30), QDate(2099, 1, 1), 500.0, 0.0, 500.0, 500.0, false, false},
            {"E", "R", 900, 70001, QDate(2026, 3, 2), QDate(2026, 3, 2), 300.0, 0.0, 300.0, 300.0, false, false},
        };
        for (const QVariantList& r : rows)
            db().exec(QString::fromUtf8(sql), r);
        PaymentModuleServices s;
        // Notes each right the module asks for and grants all but number 6. recht6 is read through
        // this at call time, so a test can grant the right halfway without building a new module.
        s.userRecht = [this](int recht) {
            rechteGefragt << recht;
            return recht != 6 || recht6;
        };
        dm = std::make_unique<TDMOP>(db(), s);
        prompts = std::make_unique<ScriptedPrompts>();
        services = std::make_unique<kh::test::RecordingServices>();
    }
    void TearDown() override
    {
        // The hook outlives a single test, and two tests replace it. Setting it back to null lets
        // the tests that need the real date dialog get it, whatever ran before.
        programmdatumDialog() = nullptr;
        services.reset();
        prompts.reset();
        // The module was built on db(), so it goes before the base class takes the connection
        // down.
        dm.reset();
        DbEngineTest::TearDown();
    }

    // Opens a window for the given mode on the shared module. The caller owns it, and as a local
    // of the test body it is destroyed before TearDown releases dm, to which it was given a
    // reference.
    std::unique_ptr<TFrm_Zahlungen> fenster(int modus)
    {
        auto f = std::make_unique<TFrm_Zahlungen>(*dm, modus);
        // Stands in for the payment dialog and logs caption, read-only flag and whether a document
        // was passed, for example "Kundenzahlung 0 1" for an editable payment with its document.
        // dialogErgebnis is read at each call, so a test may change it between two bookings.
        f->ZahlungsDialog = [this](bool nurLesen, const QString& caption, db::DataSet&, db::DataSet*, db::DataSet* beleg) {
            dialoge << QStringLiteral("%1 %2 %3").arg(caption).arg(nurLesen).arg(beleg != nullptr);
            return dialogErgebnis;
        };
        kh::test::showActive(f.get());
        f->FormActivate();
        return f;
    }
    // Returns the raw panel text, including the trailing space the window puts after an amount.
    // The tests read panel 2 for the sum of the listed open items and panel 4 for the sum of the
    // marked ones.
    static QString panel(TFrm_Zahlungen& f, int n)
    {
        return f.findChild<StatusBar*>(QStringLiteral("SP_INFOS"))->PanelText(n);
    }
    // Searches as a clerk would, key by key and then Return, so the field's own key handling runs.
    // The field is cleared first because typing would otherwise add to the previous search, and
    // pending events are processed so that callers see the settled state.
    static void suchen(TFrm_Zahlungen& f, const QString& text)
    {
        f.Ed_Suchen->setFocus();
        f.Ed_Suchen->clear();
        QTest::keyClicks(f.Ed_Suchen, text);
        QTest::keyClick(f.Ed_Suchen, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Adds one document to the marked rows. The selection flags contain no Clear, so earlier marks
    // stay and the order of calls is the marking order. Locate also moves the dataset cursor,
    // which leaves the document marked last as the current one. A number not in the list fails the
    // test but ends just this helper.
    static void markieren(TFrm_Zahlungen& f, qint64 nummer)
    {
        db::DataSet& b = f.Belege();
        ASSERT_TRUE(b.Locate(QStringLiteral("BE_NUMMER"), nummer));
        f.DBG_OP->selectionModel()->select(f.DBG_OP->model()->index(b.currentRow(), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Reads from the database and not from the window's datasets, so a change that was shown but
    // not stored is noticed.
    QVariant stored(const QString& sql) { return db().selectValue(sql); }
    double betrag(const QString& sql) { return Currency::fromVariant(stored(sql)).toDouble(); }

    std::unique_ptr<TDMOP> dm;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<kh::test::RecordingServices> services;
    QStringList dialoge;
    // 2 means cancelled and 1 confirmed, so a test that does not set this books nothing through
    // the dialog.
    int dialogErgebnis = 2;
    bool recht6 = false;
    QList<int> rechteGefragt;
};

} // namespace

// Walks one window through several addresses. The recorded prompts are not cleared on the way, so
// the comparison near the end also shows that the earlier searches, including the one without a
// match, raised no message.
TEST_P(PaymentsWindow, SumsFollowTheAddressAndTheMarkedItems)
{
    auto f = fenster(TFrm_Zahlungen::Kunden);
    EXPECT_EQ(f->LB_Suchen->text(), QStringLiteral("Suchen Kunden"));
    EXPECT_TRUE(f->BT_Mahnung->isEnabled());
    // A partial number is enough: "1000" fits 10001 and 10002, and the first of them is taken.
    suchen(*f, QStringLiteral("1000"));
    EXPECT_EQ(f->Adressen().FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), 10001);
    // Paid items and items due later are not listed.
    EXPECT_EQ(f->Belege().RecordCount(), 3);
    EXPECT_EQ(panel(*f, 2), QStringLiteral("1.270,50 "));
    // A document found by its number is the grid's current row and is not marked.
    f->Ed_Belegnummer->setFocus();
    QTest::keyClicks(f->Ed_Belegnummer, QStringLiteral("4712"));
    QTest::keyClick(f->Ed_Belegnummer, Qt::Key_Return);
    EXPECT_EQ(f->Belege().FieldByName(QStringLiteral("BE_NUMMER")).asInteger(), 4712);
    EXPECT_EQ(f->DBG_OP->currentIndex().row(), f->Belege().currentRow());
    EXPECT_TRUE(f->Markiert().isEmpty());
    // Amounts in the grid as "#,##0.00".
    const int brutto = 5;  // "Brutto"
    ASSERT_EQ(f->DBG_OP->model()->headerData(brutto, Qt::Horizontal).toString(), QStringLiteral("Brutto"));
    EXPECT_EQ(f->DBG_OP->model()->index(f->Belege().currentRow(), brutto).data().toString(), QStringLiteral("1.250,50"));
    markieren(*f, 4713);
    markieren(*f, 4711);
    EXPECT_EQ(f->Markiert().size(), 2);
    // 4713 and 4711 are marked, so the sum is -20 + 40 = 20.
    f->MarkierteSumme();
    EXPECT_EQ(panel(*f, 4), QStringLiteral("20,00 "));
    // Another address: its sum, the marked sum cleared; a failed search stays put.
    suchen(*f, QStringLiteral("2"));
    EXPECT_EQ(f->Adressen().FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), 20005);
    // The address grid shows the customer found, and follows Up and Down in the field.
    EXPECT_EQ(f->DBG_Adressen->currentIndex().row(), f->Adressen().currentRow());
    // One step up from 20005 leads to 10002, which holds for the order by number; by name 10001
    // would come first.
    QTest::keyClick(f->Ed_Suchen, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(f->Adressen().FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), 10002);
    EXPECT_EQ(f->DBG_Adressen->currentIndex().row(), f->Adressen().currentRow());
    QTest::keyClick(f->Ed_Suchen, Qt::Key_PageDown);
    QApplication::processEvents();
    EXPECT_EQ(f->DBG_Adressen->currentIndex().row(), f->Adressen().currentRow());
    // Neither 10002 nor 20005 has documents, so the open sum is zero wherever PageDown stopped.
    // The marked sum is blank and not "0,00 ", because the change of address cleared it.
    EXPECT_EQ(panel(*f, 2), QStringLiteral("0,00 "));
    EXPECT_EQ(panel(*f, 4), QString());
    // No customer number starts with 9. The cursor stays on 20005, which also shows that PageDown
    // had moved it there from 10002.
    suchen(*f, QStringLiteral("9"));
    EXPECT_EQ(f->Adressen().FieldByName(QStringLiteral("KD_NUMMER")).asInteger(), 20005);
    // F5 without open items.
    f->DBG_OP->setFocus();
    QTest::keyClick(f->DBG_OP, Qt::Key_F5);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("keine OP`s vorhanden !")});
    EXPECT_TRUE(dialoge.isEmpty());
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

// Booking with F5 passes two gates, the payment dialog and then the question, and a refusal at
// either one must leave no row and no half-entered payment behind.
TEST_P(PaymentsWindow, F5BooksThroughTheDialogOnlyWhenConfirmedTwice)
{
    auto f = fenster(TFrm_Zahlungen::Kunden);
    suchen(*f, QStringLiteral("10001"));
    ASSERT_TRUE(f->Belege().Locate(QStringLiteral("BE_NUMMER"), 4711));
    // Dialog result, answer to the question and the number of payments expected afterwards. The
    // count is cumulative, which works because the two refused cases come first and leave it at 0.
    struct Fall { int dialog; int frage; int zeilen; };
    // Dialog cancelled; confirmed but "Zahlung verbuchen?" declined; both confirmed.
    for (const Fall& fall : {Fall{2, PromptYes, 0}, Fall{1, PromptNo, 0}, Fall{1, PromptYes, 1}}) {
        dialogErgebnis = fall.dialog;
        // Assigning replaces the list, so the answer left over when the dialog was cancelled and
        // no question came up does not reach the next case.
        prompts->answers = {fall.frage};
        f->DBG_OP->setFocus();
        QTest::keyClick(f->DBG_OP, Qt::Key_F5);
        EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN")).toInt(), fall.zeilen);
        // The payment is already in the dataset while the dialog is open. After a refusal it has
        // to be cancelled, otherwise the dataset would stay in edit mode and disturb the next
        // booking.
        EXPECT_FALSE(f->Zahlungen().isEditing());
    }
    EXPECT_EQ(dialoge.value(0), QStringLiteral("Kundenzahlung 0 1"));
    // The full open amount 40 was proposed and booked: 4711 is paid and gone from the list.
    EXPECT_EQ(betrag(QStringLiteral("SELECT ZA_ZAHLBETRAG FROM ZAHLUNGEN")), 40.0);
    EXPECT_TRUE(stored(QStringLiteral("SELECT BE_ZAHLUNG FROM BELEG WHERE BE_NUMMER = 4711")).toBool());
    // 1270.50 less the 40 just booked leaves 1230.50.
    EXPECT_EQ(panel(*f, 2), QStringLiteral("1.230,50 "));
    EXPECT_EQ(f->Belege().RecordCount(), 2);
    EXPECT_FALSE(f->Belege().Locate(QStringLiteral("BE_NUMMER"), 4711));
    // The payments grid shows the amounts to the cent.
    f->PC_Unter->setCurrentIndex(1);
    QAbstractItemModel* za = f->DBG_Zahlungen->model();
    ASSERT_EQ(za->rowCount(), 1);
    ASSERT_EQ(za->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Betrag"));
    EXPECT_EQ(za->index(0, 4).data().toString(), QStringLiteral("40,00"));
    EXPECT_EQ(za->index(0, 5).data().toString(), QStringLiteral("0,00"));
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

// Covers a run over several marked documents: one date and one question for all of them, bookings
// in the order of marking, and both grids standing on the right rows afterwards.
TEST_P(PaymentsWindow, MarkedItemsAreBookedInMarkingOrderWithTodayWhenTheDateDialogIsCancelled)
{
    auto f = fenster(TFrm_Zahlungen::Kunden);
    suchen(*f, QStringLiteral("10001"));
    markieren(*f, 4712);
    markieren(*f, 4711);
    // The real date dialog comes up; the clerk cancels it.
    QString titel;
    int versuche = 0;
    // The modal dialog runs its own event loop inside MarkierteZahlung, so it can be reached just
    // from a timer. The function looks for it every 20 ms and schedules itself again, up to 1500
    // tries or about 30 seconds; it captures by reference so that it can name itself and hand back
    // the title.
    std::function<void()> abbrechen = [&] {
        if (auto* d = qobject_cast<TFrm_Datum*>(QApplication::activeModalWidget())) {
            titel = d->windowTitle();
            d->reject();
            return;
        }
        if (++versuche < 1500)
            QTimer::singleShot(20, abbrechen);
    };
    // Has to be scheduled before MarkierteZahlung, which does not return while the dialog is open.
    QTimer::singleShot(0, abbrechen);
    prompts->answers = {PromptYes};
    f->MarkierteZahlung();
    EXPECT_EQ(titel, QStringLiteral("Zahldatum"));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Zahlung verbuchen?")});
    QList<QVariantList> zeilen;
    // ZA_LFDNR gives the order of booking. 4712 was marked first and must come first, which is the
    // reverse of the order by number.
    auto rows = db().select(QStringLiteral("SELECT ZA_BELEG, ZA_DATUM, ZA_ZAHLBETRAG, ZA_ART FROM ZAHLUNGEN ORDER BY ZA_LFDNR"));
    while (rows.next())
        zeilen.append({rows.value(0), rows.value(1), rows.value(2), rows.value(3)});
    ASSERT_EQ(zeilen.size(), 2);
    EXPECT_EQ(zeilen[0][0].toLongLong(), 4712);
    EXPECT_EQ(zeilen[1][0].toLongLong(), 4711);
    for (const QVariantList& z : zeilen) {
        // Cancelling the date dialog does not stop the run; the payments are booked with the
        // current date.
        EXPECT_EQ(z[1].toDate(), QDate::currentDate());
        EXPECT_EQ(z[3].toString(), QStringLiteral("K"));
    }
    EXPECT_EQ(Currency::fromVariant(zeilen[0][2]).toDouble(), 1250.5);
    // 4711 and 4712 are paid in full, so 1270.50 - 40 - 1250.50 = -20 remains, the credit note.
    EXPECT_EQ(panel(*f, 2), QStringLiteral("-20,00 "));
    EXPECT_TRUE(f->Markiert().isEmpty());
    // Only the credit note is left in the list, and the grid stands on it.
    EXPECT_EQ(f->Belege().RecordCount(), 1);
    EXPECT_EQ(f->DBG_OP->model()->rowCount(), 1);
    EXPECT_EQ(f->DBG_OP->currentIndex().row(), f->Belege().currentRow());

    // The payments grid shows the payment the cursor stands on after the
    // bookings, and a double click opens the payment clicked.
    f->PC_Unter->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_EQ(f->DBG_Zahlungen->model()->rowCount(), 2);
    EXPECT_EQ(f->DBG_Zahlungen->currentIndex().row(), f->Zahlungen().currentRow());
    QList<qint64> gezeigt;
    // Replaces the stub from fenster() to note which payment the dataset stands on when the dialog
    // opens. That tells whether a double click moved the cursor to the clicked row or opened the
    // one that was current before.
    f->ZahlungsDialog = [&](bool, const QString&, db::DataSet& zahlung, db::DataSet*, db::DataSet*) {
        gezeigt << zahlung.FieldByName(QStringLiteral("ZA_BELEG")).asInteger();
        return 2;
    };
    // Going to row 1 and back to row 0 makes the cursor move in both directions, so a window that
    // kept showing the same payment would fail.
    for (int zeile : {0, 1, 0}) {
        const QModelIndex i = f->DBG_Zahlungen->model()->index(zeile, 0);
        const QPoint p = f->DBG_Zahlungen->visualRect(i).center();
        QTest::mouseClick(f->DBG_Zahlungen->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(f->DBG_Zahlungen->viewport(), Qt::LeftButton, {}, p);
    }
    QList<qint64> erwartet;
    for (int zeile : {0, 1, 0})
        erwartet << f->DBG_Zahlungen->model()->index(zeile, 0).data().toLongLong();
    EXPECT_EQ(gezeigt, erwartet);
    // Guards the comparison above: if both rows held the same document number, equal lists would
    // prove nothing.
    EXPECT_NE(erwartet[0], erwartet[1]);

    // Nothing marked: nothing asked, nothing booked.
    prompts->shown.clear();
    // The run before has emptied the selection, so this call must end before the date dialog and
    // the question. The timer function is no longer active and would not close a dialog.
    f->MarkierteZahlung();
    EXPECT_TRUE(prompts->shown.isEmpty());
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

// Needs no database and so is a plain test. It works on the real dialog, which relies on the
// fixture having put the date hook back to null.
TEST(PaymentDateDialog, ShowsGermanNamesAndEnterTakesTheChosenDay)
{
    QString monat;
    int versuche = 0;
    // Runs from a timer while Programmdatum blocks in its modal loop, and tries again every 20 ms
    // until the dialog is up. The month name is read before the keys are sent, because Enter
    // closes the dialog.
    std::function<void()> waehlen = [&] {
        auto* d = qobject_cast<TFrm_Datum*>(QApplication::activeModalWidget());
        if (!d) {
            if (++versuche < 1500)
                QTimer::singleShot(20, waehlen);
            return;
        }
        // Qt gives the month button of its calendar widget this object name; the widget offers no
        // public access to the button.
        if (auto* b = d->Kalender->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton")))
            monat = b->text();
        auto* tage = d->Kalender->findChild<QAbstractItemView*>();
        ASSERT_NE(tage, nullptr);
        // Left moves one day back from the preset 18 December, so Return must deliver the 17th.
        // Accepting the preset unchanged would not show that the selection is used.
        QTest::keyClick(tage, Qt::Key_Left);
        QTest::keyClick(tage, Qt::Key_Return);
        // Should Enter not close it, the dialog must not stay up.
        QTimer::singleShot(500, d, [d] { d->reject(); });
    };
    QTimer::singleShot(0, waehlen);
    EXPECT_EQ(Programmdatum(QStringLiteral("Zahldatum"), QDate(2026, 12, 18)), QDate(2026, 12, 17));
    EXPECT_EQ(monat, QStringLiteral("Dezember"));
}

// Deletes the same payment twice, first without and then with right 6, and checks that the
// document's paid amount and flag follow the payment.
TEST_P(PaymentsWindow, DeletingAPaymentNeedsRightSix)
{
    auto f = fenster(TFrm_Zahlungen::Kunden);
    suchen(*f, QStringLiteral("10001"));
    ASSERT_TRUE(f->Belege().Locate(QStringLiteral("BE_NUMMER"), 4712));
    markieren(*f, 4712);
    // Answers with the proposed date at once, so no modal dialog opens and no timer is needed.
    programmdatumDialog() = [](const QString&, const QDate& d) { return d; };
    prompts->answers = {PromptYes};
    f->MarkierteZahlung();
    ASSERT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN")).toInt(), 1);
    f->PC_Unter->setCurrentIndex(1);
    ASSERT_FALSE(f->Zahlungen().IsEmpty());
    EXPECT_FALSE(f->BT_Kontoauszug->isEnabled());
    EXPECT_FALSE(f->BT_Mahnung->isEnabled());

    f->Nav_Zahlungen->click(DBNavigator::Delete);
    EXPECT_TRUE(rechteGefragt.contains(6));
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN")).toInt(), 1);
    // The refusal must leave the document alone too: a payment kept while its amount was taken off
    // again would make the two tables disagree.
    EXPECT_EQ(betrag(QStringLiteral("SELECT BE_ZAHLBETRAG FROM BELEG WHERE BE_NUMMER = 4712")), 1250.5);

    // With the right the payment goes and the item is open again.
    recht6 = true;
    // A default answer covers whatever confirmation deleting asks for, without fixing the number
    // or order of the prompts.
    prompts->defaultAnswer = PromptYes;
    f->Nav_Zahlungen->click(DBNavigator::Delete);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN")).toInt(), 0);
    EXPECT_FALSE(stored(QStringLiteral("SELECT BE_ZAHLUNG FROM BELEG WHERE BE_NUMMER = 4712")).toBool());
    f->PC_Unter->setCurrentIndex(0);
    // With 4712 open again the sum is back at 40 + 1250.50 - 20 = 1270.50.
    EXPECT_EQ(panel(*f, 2), QStringLiteral("1.270,50 "));
}

// Tries three customers in turn: one barred from dunning, one without open items and one with
// them. The hook collects one entry per dunning window, so the list size tells how often it was
// opened.
TEST_P(PaymentsWindow, DunningIsRefusedForAMarkedCustomerAndGetsTheOpenItemsColumns)
{
    auto f = fenster(TFrm_Zahlungen::Kunden);
    QList<QList<GridColumnState>> aufrufe;
    f->MahnungDialog = [&](const QList<GridColumnState>& layout) {
        aufrufe << layout;
        return 0;
    };
    suchen(*f, QStringLiteral("10002"));
    QTest::mouseClick(f->BT_Mahnung, Qt::LeftButton);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Kunde darf nicht gemahnt werden!")});
    EXPECT_TRUE(aufrufe.isEmpty());
    // No open items: no window either.
    suchen(*f, QStringLiteral("20005"));
    QTest::mouseClick(f->BT_Mahnung, Qt::LeftButton);
    EXPECT_TRUE(aufrufe.isEmpty());
    suchen(*f, QStringLiteral("10001"));
    QTest::mouseClick(f->BT_Mahnung, Qt::LeftButton);
    ASSERT_EQ(aufrufe.size(), 1);
    QStringList felder;
    for (const GridColumnState& s : aufrufe[0])
        felder << s.field;
    EXPECT_TRUE(felder.contains(QStringLiteral("BE_NUMMER"))) << felder.join(u',').toStdString();
    EXPECT_TRUE(felder.contains(QStringLiteral("BE_OP"))) << felder.join(u',').toStdString();
    // Still the one prompt from 10002: the customer without open items is passed over silently.
    EXPECT_EQ(prompts->shown.size(), 1);

    auto l = fenster(TFrm_Zahlungen::Lieferanten);
    EXPECT_EQ(l->LB_Suchen->text(), QStringLiteral("Suchen Lieferanten"));
    EXPECT_FALSE(l->BT_Mahnung->isEnabled());
}

// Runs the same check for customers and suppliers, since the mode decides which address pipeline
// the report finds.
TEST_P(PaymentsWindow, TheAccountStatementReadsTheModesAddressPipeline)
{
    // The window is never handed this object, yet its pipelines turn up in ReportGlobal here, so
    // it has to exist before the first window opens and outlast both.
    TDMGLOBAL global;
    struct Fall { int modus; const char* suche; const char* pipeline; const char* feld; qint64 nummer; qint64 beleg; };
    const Fall faelle[] = {{TFrm_Zahlungen::Kunden, "10001", "BDEPKunden", "KD_NUMMER", 10001, 4711},
                           {TFrm_Zahlungen::Lieferanten, "70001", "BDEPLieferant", "LI_NUMMER", 70001, 900}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.pipeline);
        auto f = fenster(fall.modus);
        suchen(*f, QString::fromLatin1(fall.suche));
        int gedruckt = 0;
        // The checks sit inside the hook because the pipelines can be reached while the window is
        // open. A failed ASSERT leaves just the lambda, so the counter is raised first and the
        // count after the click stays right.
        f->DruckDialog = [&](report::DataSource* daten, const QString& mask, const QString& caption) {
            ++gedruckt;
            EXPECT_EQ(mask, QStringLiteral("ZAKA*.rtm"));
            EXPECT_EQ(caption, QStringLiteral("Kontoauszug"));
            report::Pipeline* adresse = global.ReportGlobal.Pipelines.find(QString::fromLatin1(fall.pipeline));
            ASSERT_NE(adresse, nullptr);
            EXPECT_EQ(adresse->records().value(0).value(QString::fromLatin1(fall.feld)).toLongLong(), fall.nummer);
            EXPECT_NE(global.ReportGlobal.Pipelines.find(QStringLiteral("BDEPZahlungen")), nullptr);
            // first() puts the source on its first document. For 10001 that is 4711 although the
            // paid 4700 has a lower number, so paid documents do not lead the statement.
            ASSERT_TRUE(daten && daten->first());
            EXPECT_EQ(daten->value(QStringLiteral("BE_NUMMER")).toLongLong(), fall.beleg);
        };
        QTest::mouseClick(f->BT_Kontoauszug, Qt::LeftButton);
        EXPECT_EQ(gedruckt, 1);
        // Closing alone must withdraw the pipelines; the window object still exists at this point
        // and is destroyed at the end of the loop pass.
        f->reject();
        // Closed: the report no longer reaches the statement pipelines.
        EXPECT_EQ(global.ReportGlobal.Pipelines.find(QStringLiteral("BDEPZahlungen")), nullptr);
    }
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

// GoogleTest applies this to the whole suite, so the TEST_P cases defined further down run on the
// engines as well.
KH_INSTANTIATE_DB_TEST(PaymentsWindow);

TEST_P(PaymentsWindow, TheDueLimitListsLaterItemsAndAnInvalidDateFallsBackToToday)
{
    auto f = fenster(TFrm_Zahlungen::Kunden);
    suchen(*f, QStringLiteral("10001"));
    EXPECT_EQ(f->Ed_Faellig->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    f->Ed_Faellig->setText(QStringLiteral("01.01.2099"));
    QTest::mouseClick(f->BT_Faellig, Qt::LeftButton);
    EXPECT_EQ(dm->faelligK(), QDate(2099, 1, 1));
    // 4799 is due on exactly 1 January 2099, so a document due on the limit day itself is listed.
    // The sum grows by its 500 to 1770.50.
    EXPECT_EQ(f->Belege().RecordCount(), 4);
    EXPECT_EQ(panel(*f, 2), QStringLiteral("1.770,50 "));
    EXPECT_TRUE(prompts->shown.isEmpty());

    // There is no month 13. The window reports it once and sets the module's limit back to today,
    // so the 2099 document drops out and the old sum returns.
    f->Ed_Faellig->setText(QStringLiteral("31.13.2026"));
    QTest::mouseClick(f->BT_Faellig, Qt::LeftButton);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("ungültiges Datum")});
    EXPECT_EQ(dm->faelligK(), QDate::currentDate());
    EXPECT_EQ(f->Belege().RecordCount(), 3);
    EXPECT_EQ(panel(*f, 2), QStringLiteral("1.270,50 "));
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

// The same button serves both sub pages: on the first it takes the current open item, on the
// second the document of the current payment.
TEST_P(PaymentsWindow, DocumentInfoFollowsTheSubPage)
{
    auto f = fenster(TFrm_Zahlungen::Kunden);
    QStringList gezeigt;
    f->BelegInfo = [&](const QString& richtung, const QString& art, qint64 nummer) {
        gezeigt << QStringLiteral("%1 %2 %3").arg(richtung, art).arg(nummer);
    };
    suchen(*f, QStringLiteral("10001"));
    ASSERT_TRUE(f->Belege().Locate(QStringLiteral("BE_NUMMER"), 4713));
    QTest::mouseClick(f->BT_Beleginfo, Qt::LeftButton);
    // The second row has the same address number but ZA_ART 'L'. Customer and supplier numbers can
    // coincide, so the list must filter by kind as well as by address.
    db().exec(QStringLiteral("INSERT INTO ZAHLUNGEN (ZA_ART, ZA_TYP, ZA_ADRESSNR, ZA_BELEG, ZA_ZAHLBETRAG) "
                             "VALUES ('K', 'R', 10001, 4700, 99), ('L', 'R', 10001, 555, 1)"));
    f->PC_Unter->setCurrentIndex(1);
    // The rows were inserted past the window's dataset, which does not know them until it is read
    // again.
    f->Zahlungen().Refresh();
    // Only the customer's payment is listed; its document is a sales one.
    EXPECT_EQ(f->Zahlungen().RecordCount(), 1);
    QTest::mouseClick(f->BT_Beleginfo, Qt::LeftButton);
    EXPECT_EQ(gezeigt, (QStringList{QStringLiteral("V G 4713"), QStringLiteral("V R 4700")}));
    // A double click shows the payment read-only, without document.
    f->ZahlungZeigen();
    EXPECT_EQ(dialoge, QStringList{QStringLiteral("Kundenzahlung 1 0")});
}

// The info window works on the payments window's own document dataset. It is tried on two
// documents, once with a changed amount and once with a paid flag set by hand.
TEST_P(PaymentsWindow, PaymentInfoStoresEditedSumsWithTheOpenAmountAndKeepsAHandTickedPaidFlag)
{
    auto f = fenster(TFrm_Zahlungen::Kunden);
    suchen(*f, QStringLiteral("10001"));
    ASSERT_TRUE(f->Belege().Locate(QStringLiteral("BE_NUMMER"), 4712));
    {
        Tfrm_BelegZAInfo info(*dm, f->Belege());
        kh::test::showActive(&info);
        EXPECT_TRUE(info.DBE_Zahlbetrag->isReadOnly());
        QTest::mouseClick(info.BT_Betraege, Qt::LeftButton);
        ASSERT_FALSE(info.DBE_Zahlbetrag->isReadOnly());
        info.DBE_Zahlbetrag->setFocus();
        // Selects the old amount so that the typed digits replace it instead of being added to it.
        info.DBE_Zahlbetrag->selectAll();
        QTest::keyClicks(info.DBE_Zahlbetrag, QStringLiteral("1000"));
        QTest::mouseClick(info.BT_Schliessen, Qt::LeftButton);
    }
    EXPECT_EQ(betrag(QStringLiteral("SELECT BE_ZAHLBETRAG FROM BELEG WHERE BE_NUMMER = 4712")), 1000.0);
    // Closing stores the new amount and derives the rest: 1250.50 - 1000 = 250.50. As something is
    // left, the document stays unpaid.
    EXPECT_EQ(betrag(QStringLiteral("SELECT BE_OP FROM BELEG WHERE BE_NUMMER = 4712")), 250.5);
    EXPECT_FALSE(stored(QStringLiteral("SELECT BE_ZAHLUNG FROM BELEG WHERE BE_NUMMER = 4712")).toBool());

    ASSERT_TRUE(f->Belege().Locate(QStringLiteral("BE_NUMMER"), 4711));
    {
        Tfrm_BelegZAInfo info(*dm, f->Belege());
        kh::test::showActive(&info);
        info.DBC_Zahlung->click();
        // The click must reach the dataset at once and put it into edit mode; otherwise closing
        // the window would find nothing to store.
        EXPECT_TRUE(f->Belege().isEditing());
        EXPECT_TRUE(f->Belege().FieldByName(QStringLiteral("BE_ZAHLUNG")).asBoolean());
        QTest::mouseClick(info.BT_Schliessen, Qt::LeftButton);
    }
    EXPECT_TRUE(stored(QStringLiteral("SELECT BE_ZAHLUNG FROM BELEG WHERE BE_NUMMER = 4711")).toBool());
    // The hand-set flag survives the closing although 100 - 60 = 40 is still open, so storing must
    // not derive the flag from the amounts here.
    EXPECT_EQ(betrag(QStringLiteral("SELECT BE_OP FROM BELEG WHERE BE_NUMMER = 4711")), 40.0);
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

TEST_P(PaymentsWindow, RecomputingDerivesTheListedOpenAmountsAndTheSum)
{
    auto f = fenster(TFrm_Zahlungen::Kunden);
    suchen(*f, QStringLiteral("10001"));
    // Sums changed behind the window's back (another program): the open amounts follow on request.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_ZAHLBETRAG = 250.5 WHERE BE_NUMMER = 4712"));
    // Reading again fetches the changed paid amount, but BE_OP is a stored column and keeps its
    // old value. The sum therefore stays at 1270.50 until the button recomputes it.
    f->Belege().Refresh();
    EXPECT_EQ(panel(*f, 2), QStringLiteral("1.270,50 "));
    QTest::mouseClick(f->BT_OPNeu, Qt::LeftButton);
    EXPECT_EQ(betrag(QStringLiteral("SELECT BE_OP FROM BELEG WHERE BE_NUMMER = 4712")), 1000.0);
    // 4712 now has 1250.50 - 250.50 = 1000 open, which gives 1000 + 40 - 20 = 1020.
    EXPECT_EQ(panel(*f, 2), QStringLiteral("1.020,00 "));
    // Unchanged items stay as they were.
    EXPECT_EQ(betrag(QStringLiteral("SELECT BE_OP FROM BELEG WHERE BE_NUMMER = 4711")), 40.0);
    EXPECT_EQ(betrag(QStringLiteral("SELECT BE_OP FROM BELEG WHERE BE_NUMMER = 4713")), -20.0);
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

// Two cases where a booking does not go through: a document flagged BE_GDI whose extra question is
// declined, and a marked run in which one document cannot be changed.
TEST_P(PaymentsWindow, HandedOverDocumentsAskFirstAndAFailedMarkedRunNamesTheDocument)
{
    db().exec(QStringLiteral("UPDATE BELEG SET BE_GDI = ? WHERE BE_NUMMER = 4712"), {true});
    auto f = fenster(TFrm_Zahlungen::Kunden);
    suchen(*f, QStringLiteral("10001"));
    ASSERT_TRUE(f->Belege().Locate(QStringLiteral("BE_NUMMER"), 4712));
    // Declining this first question must end the booking before the payment dialog opens and
    // before a payment is left in edit mode.
    prompts->answers = {PromptNo};
    f->EinzelZahlung();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Beleg bereits an die FIBU übergeben !\n"
                                                           "Wollen Sie die Zahlung trotzdem buchen!")});
    EXPECT_TRUE(dialoge.isEmpty());
    EXPECT_FALSE(f->Zahlungen().isEditing());

    // The second document of a marked run fails (another user holds it): the
    // first stays booked, the error names the one that failed.
    auto zweiter = openSecondConnection();
    db::Table gesperrt(*zweiter, QStringLiteral("BELEG"));
    gesperrt.Open();
    ASSERT_TRUE(gesperrt.Locate(QStringLiteral("BE_NUMMER"), 4713));
    // Edit on the second connection holds the record of 4713 until the Cancel at the end, so the
    // run on the first connection fails there.
    gesperrt.Edit();
    programmdatumDialog() = [](const QString&, const QDate& d) { return d; };
    // 4711 comes first so that one booking has succeeded when 4713 fails. The single answer covers
    // the whole run.
    markieren(*f, 4711);
    markieren(*f, 4713);
    prompts->answers = {PromptYes};
    f->MarkierteZahlung();
    ASSERT_EQ(services->errors.size(), 1);
    EXPECT_TRUE(services->errors[0].startsWith(QStringLiteral("DOP-(40) 4713"))) << services->errors[0].toStdString();
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN")).toInt(), 1);
    EXPECT_TRUE(stored(QStringLiteral("SELECT BE_ZAHLUNG FROM BELEG WHERE BE_NUMMER = 4711")).toBool());
    EXPECT_FALSE(stored(QStringLiteral("SELECT BE_ZAHLUNG FROM BELEG WHERE BE_NUMMER = 4713")).toBool());
    // Each document is booked on its own, so the failure does not take 4711 back: 1270.50 - 40 =
    // 1230.50, with 4713 still counted at -20.
    EXPECT_EQ(panel(*f, 2), QStringLiteral("1.230,50 "));
    gesperrt.Cancel();
}
