// The code-table windows offscreen, driven by keys and clicks as a clerk
// would: currencies with the home currency and the rate test, tax keys and
// their close question, deposit types with the list print, product groups,
// address groups and packaging materials.
#include "masterdata/TDMSTAMM.h"
#include "masterdata/WaehrungsTest.h"
#include "masterdata/tests/MasterDataFixture.h"
#include "masterdata/ui/TFrm_AdressGr.h"
#include "masterdata/ui/TFrm_DSD.h"
#include "masterdata/ui/TFrm_Pfandart.h"
#include "masterdata/ui/TFrm_Steuer.h"
#include "masterdata/ui/TFrm_Waehrung.h"
#include "masterdata/ui/TFrm_Warengruppen.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/report/Report.h"
#include "core/report/TDMGLOBAL.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/tests/report/ShippedTemplatePrint.h"
#include "core/tests/ui/UiTestHelpers.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace kh;
using kh::test::ScriptedPrompts;

namespace {

// Runs each form against a database that SetUp fills with empty tables. A test builds a form on
// the shared data module, calls open(), puts the answers to coming questions into prompts, then
// clicks and types. It checks three things: the widgets, the logged messages, and through stored()
// the rows that reached the database. The forms of one test share the datasets in stamm, so state
// left there by one form is seen by the next. Answers have to be set before the click that asks,
// because the question comes up during that click.
class CodeTableWindows : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {QStringLiteral("PARAMETER"), QStringLiteral("KHBASIS"), QStringLiteral("WAEHRUNG"),
                                      QStringLiteral("STEUER"), QStringLiteral("PFANDART"), QStringLiteral("WARENGRUPPEN"),
                                      QStringLiteral("ADRESSGRUPPEN"), QStringLiteral("GRUENERPUNKT")});
        services = std::make_unique<kh::test::RecordingServices>();
        env = std::make_unique<kh::test::TestUmgebung>(db());
        // The home country as a letter code. A new product group is expected to show "D -
        // Deutschland" in both country boxes, so this has to match a code in the country list.
        env->werte.ursprungsland = QStringLiteral("D");
        stamm = std::make_unique<TDMSTAMM>(*env);
        prompts = std::make_unique<ScriptedPrompts>();
    }
    void TearDown() override
    {
        // Taken down in reverse order of SetUp: stamm was built on env, and env on db(), so
        // neither may outlive what it refers to.
        prompts.reset();
        stamm.reset();
        env.reset();
        services.reset();
        DbEngineTest::TearDown();
    }

    template<class Form>
    void open(Form& form)
    {
        // The window is shown first and FormActivate is then called directly. What the tests
        // expect right after open(), such as the default rows and the first focus, is the state
        // after both steps.
        kh::test::showActive(&form);
        form.FormActivate();
    }
    static void press(CodeTableForm& form, DBNavigator::Button which)
    {
        // A real click on the button, not a call of the dataset, so a disabled button does nothing
        // and the checks that follow would show it.
        QTest::mouseClick(form.Navigator->button(which), Qt::LeftButton);
    }
    static void type(QWidget* field, const QString& text)
    {
        field->setFocus();
        // With the old text selected, the first key replaces it. In any other kind of widget the
        // keys go in at the cursor.
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
        QTest::keyClicks(field, text);
    }
    template<class T = QLineEdit>
    static T* field(QWidget& form, const char* name)
    {
        // The lookup goes by object name and exact case: the edit is "Pf_Kurz" although the column
        // is PF_KURZ. A wrong name fails the expectation and returns null.
        T* w = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Asks the database and not the dataset, so an edit that is typed but not yet posted does not
    // count as stored.
    QVariant stored(const QString& sql) { return db().selectValue(sql); }

    // Collects reported errors. Several tests end by expecting this list to be empty and print its
    // contents when it is not.
    std::unique_ptr<kh::test::RecordingServices> services;
    std::unique_ptr<kh::test::TestUmgebung> env;
    std::unique_ptr<TDMSTAMM> stamm;
    // Tests set answers ahead of a question and clear shown ahead of the step whose messages they
    // compare, so that texts() lists only what came after.
    std::unique_ptr<ScriptedPrompts> prompts;
};

// The shown rate is the currency's factor divided by the home factor, with four decimals, padded
// on the left to ten characters. 0.8 / 1 gives "0,8000" with four blanks of padding, while
// 12345,6789 fills the ten exactly. A zero on either side gives the error text instead of a rate.
TEST(WaehrungsTest, RateOfTheCurrencyAgainstTheHomeCurrency)
{
    const QString euro = QString(QChar(0x20AC));
    struct Case { double faktor, hausFaktor; QString text; };
    const Case cases[] = {
        {0.8, 1, QStringLiteral("1 $ =     0,8000") + euro},
        {1.95583, 1, QStringLiteral("1 $ =     1,9558") + euro},
        {1.6, 2, QStringLiteral("1 $ =     0,8000") + euro},   // the current factor over the home factor
        {12345.67891, 1, QStringLiteral("1 $ = 12345,6789") + euro},
        {0, 1, QStringLiteral("Fehler")},
        {0.8, 0, QStringLiteral("Fehler")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(waehrungsTestText(QStringLiteral("$"), c.faktor, euro, c.hausFaktor), c.text) << c.faktor;
}

TEST_P(CodeTableWindows, FreshCurrencyTableGetsTheEuroAndTheTestShowsTheRate)
{
    TFrm_Waehrung form(*stamm, nullptr);
    open(form);
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("EURO wird als Hauswährung angelegt !")));
    // SetUp left the table empty, so the row read here can only come from opening the form. The
    // message alone would not prove that it was stored.
    kh::db::Rows euro = db().select(QStringLiteral("SELECT WA_NR, WA_BEZEICHNUNG, WA_FAKTOR, WA_KUEZEL, WA_NK FROM WAEHRUNG"));
    ASSERT_TRUE(euro.next());
    EXPECT_EQ(euro.value(0).toInt(), 1);
    EXPECT_EQ(euro.value(1).toString().trimmed(), QStringLiteral("Euro"));
    // A factor of 1 for the home currency means that dividing by it leaves the other factors as
    // they were typed.
    EXPECT_DOUBLE_EQ(euro.value(2).toDouble(), 1.0);
    EXPECT_EQ(euro.value(3).toString().trimmed(), QString(QChar(0x20AC)));
    EXPECT_EQ(euro.value(4).toInt(), 2);
    EXPECT_EQ(QApplication::focusWidget(), field(form, "WA_NR"));
    EXPECT_TRUE(field(form, "WA_NR")->isReadOnly());

    // A new currency: the question, the focus in the name, the number from the module.
    prompts->answers = {PromptYes};
    // Insert asks first, and the queued yes lets the new record start. Without it the state check
    // below would not test the path of a clerk who agrees.
    press(form, DBNavigator::Insert);
    ASSERT_EQ(stamm->TB_Waehrung.State(), kh::db::DataSetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), field(form, "WA_BEZEICHNUNG"));
    // The keys go to whatever has the focus, so the name arrives in the right column only if
    // Insert moved the focus there.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Dollar"));
    type(field(form, "WA_KUEZEL"), QStringLiteral("$"));
    // Typed with a decimal comma. The rate text further down, 0.8 / 1 as "0,8000", shows that it
    // was read as 0.8 and not as 8 or 0.
    type(field(form, "WA_FAKTOR"), QStringLiteral("0,8"));
    press(form, DBNavigator::Post);
    // The number was not typed: the Euro holds 1, so the new row has to get 2.
    EXPECT_EQ(stored(QStringLiteral("SELECT WA_NR FROM WAEHRUNG WHERE WA_BEZEICHNUNG = 'Dollar'")).toInt(), 2);

    // Drops the opening message and the question from the log, since the next check compares the
    // whole list.
    prompts->shown.clear();
    QTest::mouseClick(form.SB_Test, Qt::LeftButton);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("1 $ =     0,8000") + QChar(0x20AC)});
    EXPECT_EQ(stamm->TB_Waehrung.FieldByName(QStringLiteral("WA_NR")).asInteger(), 1) << "stays on the home currency";

    // A factor of 0 typed on the current row is refused; one stored before
    // the entry refused it makes the test show an error.
    stamm->TB_Waehrung.Last();
    // The rate test left the cursor on record 1. With two rows, Last is enough to reach the dollar
    // again.
    prompts->shown.clear();
    type(field(form, "WA_FAKTOR"), QStringLiteral("0"));
    press(form, DBNavigator::Post);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Der Währungsfaktor muss größer als 0,0000005 sein !")});
    // Throws away the typed 0, so the record is no longer being edited. The select below then
    // proves that the refused factor never replaced the 0.8.
    press(form, DBNavigator::Cancel);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT WA_FAKTOR FROM WAEHRUNG WHERE WA_NR = 2")).toDouble(), 0.8);
    // Written by SQL because the form refuses this value. The dataset still holds the old row
    // until Refresh, and without that the rate test would work with 0.8.
    db().exec(QStringLiteral("UPDATE WAEHRUNG SET WA_FAKTOR = 0 WHERE WA_NR = 2"));
    stamm->TB_Waehrung.Refresh();
    stamm->TB_Waehrung.Last();
    prompts->shown.clear();
    QTest::mouseClick(form.SB_Test, Qt::LeftButton);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Fehler")});
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

TEST_P(CodeTableWindows, ClosingOverANewTaxKeyAsksAndNoDropsIt)
{
    // No comes first on purpose: the count of 0 then proves that the record was dropped. After a
    // yes pass the row would already be there and the count could not tell.
    for (const bool save : {false, true}) {
        // Names the pass in a failure message, as both run through the same lines.
        SCOPED_TRACE(save);
        TFrm_Steuer form(*stamm);
        open(form);
        prompts->answers = {PromptYes};
        press(form, DBNavigator::Insert);
        EXPECT_EQ(QApplication::focusWidget(), field(form, "SS_BEZ"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ermaessigt"));
        type(field(form, "SS_SATZ"), QStringLiteral("7"));
        prompts->shown.clear();
        // Replaces the yes given to the insert question, so the close question gets the answer of
        // this pass.
        prompts->answers = {save ? PromptYes : PromptNo};
        QTest::mouseClick(form.SB_CLOSE, Qt::LeftButton);
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Änderungen speichern ?")});
        // Holds for both answers: closing the window also closes the dataset, which the form of
        // the next pass opens again.
        EXPECT_FALSE(stamm->TB_Steuer.Active());
        EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM STEUER WHERE SS_BEZ = 'ermaessigt'")).toInt(), save ? 1 : 0);
    }
    // Reads the rate of the row kept by the second pass, 7 as it was typed.
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT SS_SATZ FROM STEUER")).toDouble(), 7.0);
}

TEST_P(CodeTableWindows, DepositTypesStartWithNoDepositAndAnEmptyTablePrintsNothing)
{
    TFrm_Pfandart form(*stamm);
    int dialogs = 0;
    // Stands in for the print dialog, so no modal window blocks the test and each request to print
    // is counted. It is set before the form is opened.
    form.DruckDialog = [&](report::DataSource*, const QString&, const QString&) { ++dialogs; };
    open(form);
    // SetUp inserted nothing, so deposit type 0 was created by opening the form. This is why the
    // next insert gets number 1.
    EXPECT_EQ(stored(QStringLiteral("SELECT PF_BEZEICHNUNG FROM PFANDART WHERE PF_NUMMER = 0")).toString().trimmed(),
              QStringLiteral("ohne Pfand"));
    EXPECT_TRUE(field(form, "Pf_EKMENGE")->isReadOnly());

    // The next one needs the question and gets number 1; the focus goes to the short sign.
    prompts->answers = {PromptYes};
    press(form, DBNavigator::Insert);
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("Wollen Sie eine neue Pfandart anlegen ?")));
    EXPECT_EQ(QApplication::focusWidget(), field(form, "Pf_Kurz"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("E6"));
    press(form, DBNavigator::Post);
    EXPECT_EQ(stored(QStringLiteral("SELECT PF_NUMMER FROM PFANDART WHERE PF_KURZ = 'E6'")).toInt(), 1);

    // In the grid only the price can be typed into, and it stands out.
    QAbstractItemModel* grid = form.Grid->model();
    // The columns are found by their titles, so the test does not depend on their order. -1 stands
    // for a title that was not found.
    int preis = -1, name = -1;
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Preis"))
            preis = c;
        if (grid->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Bezeichnung"))
            name = c;
    }
    ASSERT_GE(preis, 0);
    // The grid row is taken from the dataset's cursor, which is still on the record just posted.
    const int zeile = stamm->TB_Pfandart.currentRow();
    EXPECT_FALSE(grid->flags(grid->index(zeile, name)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(grid->flags(grid->index(zeile, preis)).testFlag(Qt::ItemIsEditable));
    // A valid value here means that the cell carries a background colour of its own, whatever the
    // colour is.
    EXPECT_TRUE(grid->data(grid->index(zeile, preis), Qt::BackgroundRole).isValid());
    form.Grid->setFocus();
    form.Grid->setCurrentIndex(grid->index(zeile, preis));
    QTest::keyClick(form.Grid, Qt::Key_2);   // the first key opens the cell's editor
    ASSERT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    // The 2 that opened the editor is already its text, so these keys complete it to "2,5".
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(",5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Lets queued events run, so that a commit which Enter left in the event loop reaches the
    // dataset before the next line.
    QApplication::processEvents();
    // Ends an edit that is still pending. The select below reads the table and would otherwise see
    // the old price.
    stamm->TB_Pfandart.CheckBrowseMode();
    EXPECT_EQ(stored(QStringLiteral("SELECT PF_PREIS FROM PFANDART WHERE PF_KURZ = 'E6'")).value<Currency>(),
              Currency::fromDouble(2.5));

    QTest::mouseClick(form.SB_Drucken, Qt::LeftButton);
    EXPECT_EQ(dialogs, 1);

    // The cursor is on E6, so this click deletes it. First then moves to type 0 for the second
    // delete, which leaves the table empty.
    press(form, DBNavigator::Delete);
    press(form, DBNavigator::First);
    press(form, DBNavigator::Delete);
    ASSERT_TRUE(stamm->TB_Pfandart.IsEmpty());
    // Clears the questions asked so far, so that the list below holds only the message from the
    // print button.
    prompts->shown.clear();
    QTest::mouseClick(form.SB_Drucken, Qt::LeftButton);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Keine Daten vorhanden !")});
    EXPECT_EQ(dialogs, 1) << "no dialog for an empty table";
}

TEST_P(CodeTableWindows, TheDepositPriceCellOpensWithTheStoredAmount)
{
    TFrm_Pfandart form(*stamm);
    open(form);
    // The three decimals matter. The column shows two, so an editor filled from the shown text
    // would lose the last digit, and leaving it with Enter would store a changed price.
    db().exec(QStringLiteral("UPDATE PFANDART SET PF_PREIS = 2.345"));
    stamm->TB_Pfandart.Refresh();
    QAbstractItemModel* grid = form.Grid->model();
    int preis = -1;
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Preis"))
            preis = c;
    ASSERT_GE(preis, 0);
    // Puts the focus on the price cell of the first row and opens its editor with F2. Returns null
    // if the focus did not end up in a line edit, which the callers assert before using it.
    const auto zelle = [&]() -> QLineEdit* {
        form.Grid->setFocus();
        form.Grid->setCurrentIndex(grid->index(0, preis));
        QTest::keyClick(form.Grid, Qt::Key_F2);
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    };
    const auto gespeichert = [&] { return stored(QStringLiteral("SELECT PF_PREIS FROM PFANDART")); };

    // Opened and left with Enter: the amount as stored, to the last decimal.
    QLineEdit* editor = zelle();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("2,345"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Rules out an emptied column first, so that the comparison below rests on a stored amount.
    EXPECT_FALSE(gespeichert().isNull());
    EXPECT_EQ(Currency::fromVariant(gespeichert()), Currency::fromDouble(2.345));

    // A price typed the German way.
    editor = zelle();
    ASSERT_TRUE(editor);
    editor->selectAll();
    // The point groups the thousands and the comma starts the decimals, so 1.234,5 has to be
    // stored as 1234.5 and not as 1.2345.
    QTest::keyClicks(editor, QStringLiteral("1.234,5"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Currency::fromVariant(gespeichert()), Currency::fromDouble(1234.5));
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

TEST_P(CodeTableWindows, PriceColumnsShowAmountsToTheCent)
{
    // Inserted with PPK first, while the window is expected to list KST first, so the order of the
    // material numbers is tested along with the format.
    db().exec(QStringLiteral("INSERT INTO GRUENERPUNKT (GP_MATNR, GP_MATBEZ, GP_DMKG) VALUES ('PPK', 'Papier', 0.2), "
                             "('KST', 'Kunststoff', 1.2083)"));
    // Gathers the displayed texts of the column with this title, row by row. An unknown title
    // gives an empty list, so the comparison fails instead of passing unnoticed.
    const auto spalte = [](CodeTableForm& form, const QString& titel) {
        QAbstractItemModel* grid = form.Grid->model();
        QStringList texte;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->headerData(c, Qt::Horizontal).toString() == titel)
                for (int r = 0; r < grid->rowCount(); ++r)
                    texte << grid->data(grid->index(r, c)).toString();
        return texte;
    };
    {
        TFrm_Pfandart form(*stamm);
        open(form);
        db().exec(QStringLiteral("UPDATE PFANDART SET PF_PREIS = 2.5"));
        stamm->TB_Pfandart.Refresh();
        EXPECT_EQ(spalte(form, QStringLiteral("Preis")), QStringList{QStringLiteral("2,50")});
        // Closed before the next form is opened, as both work on the same data module.
        form.close();
    }
    TFrm_DSD form(*stamm);
    open(form);
    // Two decimals are the least that is shown, not a limit: 0.2 is filled up to "0,20", while
    // 1.2083 keeps all four.
    EXPECT_EQ(spalte(form, QStringLiteral("Preis / kg")), (QStringList{QStringLiteral("1,2083"), QStringLiteral("0,20")}));
}

TEST_P(CodeTableWindows, FormattedFieldsShowTheirFormatUntilTypedInto)
{
    TFrm_AdressGr form(*stamm);
    open(form);
    QLineEdit* rabatt = field(form, "AG_RAB");
    QLineEdit* name = field(form, "AG_BEZ");
    EXPECT_EQ(rabatt->text(), QStringLiteral("0,00 %"));

    // In the field the plain number is typed over; left, the format comes back.
    rabatt->setFocus();
    // Taking the focus swaps "0,00 %" for the bare number, so the clerk does not have to type
    // around the percent sign.
    EXPECT_EQ(rabatt->text(), QStringLiteral("0"));
    rabatt->selectAll();
    QTest::keyClicks(rabatt, QStringLiteral("2,5"));
    // Moving the focus away is what brings the format back. This happens before the post, so the
    // display does not depend on saving.
    name->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(rabatt->text(), QStringLiteral("2,50 %"));
    press(form, DBNavigator::Post);
    // The percentage is stored as the number typed, 2.5, not as the fraction 0.025. Group 0 is the
    // row that opening the form created.
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT AG_RAB FROM ADRESSGRUPPEN WHERE AG_NR = 0")).toDouble(), 2.5);
    EXPECT_EQ(rabatt->text(), QStringLiteral("2,50 %"));
    // The address-group window is closed before the deposit window opens on the same module.
    form.close();

    TFrm_Pfandart pfand(*stamm);
    open(pfand);
    db().exec(QStringLiteral("UPDATE PFANDART SET PF_PREIS = 2.5"));
    stamm->TB_Pfandart.Refresh();
    // The same rule for an edit that never had the focus: the refreshed 2.5 shows with two
    // decimals.
    EXPECT_EQ(field(pfand, "Pf_PREIS")->text(), QStringLiteral("2,50"));
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

TEST_P(CodeTableWindows, TheShippedDepositListPrintsThroughTheDialogAsPdf)
{
    db().exec(QStringLiteral("INSERT INTO PARAMETER (PA_FIRMENNAME1) VALUES ('Obsthof Lindenhain')"));
    // Both rows exist before the form opens. The six bound values fill the three yes/no columns
    // row by row: all false for type 0, then true, false, true for type 4, which the list has to
    // print as Ja, Nein, Ja.
    db().exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_KURZ, PF_BEZEICHNUNG, PF_PREIS, PF_EKMENGE, PF_VKMENGE, "
                             "PF_PFANDOK, PF_TAUSCHOK, PF_ADRART) VALUES (0, '', 'ohne Pfand', 0, 0, 0, ?, ?, ?), "
                             "(4, 'E2', 'Euro-Kiste E2', 3.5, 1250, 480, ?, ?, ?)"),
              {false, false, false, true, false, true});

    // Set up before the form, so that DMGLOBAL already points to its report module when the print
    // button is clicked.
    test::ShippedTemplatePrint print(db(), QStringLiteral("PF_Pfandkisten.rtm"));
    ASSERT_TRUE(print.copied);
    ASSERT_EQ(DMGLOBAL, &print.global);

    TFrm_Pfandart form(*stamm);
    open(form);
    // The dialog is modal: the test acts in it once it is up, then closes it.
    print.print(&form, form.SB_Drucken, 250);

    // If the dialog was never worked, the checks below would have no list to read. The other texts
    // that were collected are printed as a hint to the cause.
    ASSERT_TRUE(print.driven) << print.others.join(u'\n').toStdString();
    EXPECT_EQ(print.templates, QStringList{QStringLiteral("PF_Pfandkisten.rtm")});
    EXPECT_TRUE(print.others.isEmpty()) << print.others.join(u'\n').toStdString();
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
    const QString text = print.listText();
    EXPECT_TRUE(text.contains(QStringLiteral("Obsthof Lindenhain"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ohne Pfand")));
    // Number, short sign, name, price, purchased, sold and the stock 1250 - 480.
    static const QRegularExpression row(
        QStringLiteral("4\\s+E2\\s+Euro-Kiste E2.*3,50\\s+1\\.250\\s+480\\s+770\\s+Ja\\s+Nein\\s+Ja"));
    EXPECT_TRUE(text.contains(row)) << text.toStdString();
}

TEST_P(CodeTableWindows, ProductGroupCountriesAreThereOnAFreshTenant)
{
    const QStringList codes{"BE", "DE", "DK", "ES", "FR", "GB", "GR", "IT", "NL", "TU"};
    // The second opening finds the countries already stored. It must list the same ten and not add
    // them again, which the count of 10 after the loop confirms.
    for (int opening = 1; opening <= 2; ++opening) {
        TFrm_Warengruppen form(*stamm, db());
        open(form);
        for (QComboBox* box : {form.CB_Versland, form.CB_ULand}) {
            QStringList listed;
            for (int i = 0; i < box->count(); ++i)
                if (!box->itemData(i).toString().trimmed().isEmpty())
                    listed << box->itemData(i).toString().trimmed();
            EXPECT_EQ(listed, codes) << "opening " << opening;
            EXPECT_GE(box->findText(QStringLiteral("TU - Türkei")), 0);
        }
        form.close();
        EXPECT_FALSE(form.Qy_Land.Active());
    }
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM KHBASIS WHERE KH_ART = 'EG'")).toInt(), 10);
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

TEST_P(CodeTableWindows, ProductGroupsTakeTheHomeCountryAndKeepGroupZeroWithoutName)
{
    // D has the higher KH_IND1, 4 against 1 for NL. It still has to come first in the box, which
    // shows that the list is sorted by the letter code and not by that number.
    db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_IND2, KH_A1) VALUES ('EG', '4', 'D', 'Deutschland'), "
                             "('EG', '1', 'NL', 'Niederlande')"));
    TFrm_Warengruppen form(*stamm, db());
    open(form);
    EXPECT_EQ(stored(QStringLiteral("SELECT WG_BEZ FROM WARENGRUPPEN WHERE WG_NR = 0")).toString().trimmed(),
              QStringLiteral("<ohne>"));
    EXPECT_EQ(form.CB_ULand->itemText(0), QStringLiteral("D - Deutschland")) << "countries by letter code";
    EXPECT_TRUE(form.NummerFeld->isReadOnly());

    press(form, DBNavigator::Insert);
    EXPECT_EQ(QApplication::focusWidget(), form.NummerFeld);
    // The group number can be typed only while a record is being inserted. It is read-only before
    // the insert, after the post and while an existing group is edited.
    EXPECT_FALSE(form.NummerFeld->isReadOnly());
    // Both boxes start on the home country from the environment. Only the first is emptied later,
    // so the stored row can show the two cases side by side.
    EXPECT_EQ(form.CB_Versland->currentText(), QStringLiteral("D - Deutschland"));
    EXPECT_EQ(form.CB_ULand->currentText(), QStringLiteral("D - Deutschland"));
    EXPECT_EQ(field(form, "WG_PROVISION")->text(), QStringLiteral("0"));
    QTest::keyClicks(form.NummerFeld, QStringLiteral("12"));
    type(field(form, "WG_BEZ"), QStringLiteral("Steinobst"));
    // Space opens a look-up's list, Delete empties the look-up.
    form.CB_Versland->setFocus();
    QTest::keyClick(form.CB_Versland, Qt::Key_Space);
    EXPECT_TRUE(form.CB_Versland->view()->isVisible());
    // The open list would take the keys meant for the box, so it is hidden and the focus set again
    // before Delete is pressed.
    form.CB_Versland->hidePopup();
    form.CB_Versland->setFocus();
    QTest::keyClick(form.CB_Versland, Qt::Key_Delete);
    press(form, DBNavigator::Post);
    EXPECT_TRUE(form.NummerFeld->isReadOnly()) << "after the post";
    // The emptied box stores null, not an empty text, while the untouched one below keeps the
    // default D.
    EXPECT_TRUE(stored(QStringLiteral("SELECT WG_VERSL FROM WARENGRUPPEN WHERE WG_NR = 12")).isNull());
    EXPECT_EQ(stored(QStringLiteral("SELECT WG_URL FROM WARENGRUPPEN WHERE WG_NR = 12")).toString().trimmed(),
              QStringLiteral("D"));

    // Group 0 keeps its name whatever is typed.
    press(form, DBNavigator::First);
    type(field(form, "WG_BEZ"), QStringLiteral("Sonstiges"));
    EXPECT_TRUE(form.NummerFeld->isReadOnly()) << "editing is no insert";
    // Saving is agreed to on purpose: the name still reads "<ohne>" afterwards, so the old name is
    // kept by the save itself and not by a dropped edit.
    prompts->answers = {PromptYes};
    QTest::mouseClick(form.SB_CLOSE, Qt::LeftButton);
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("Änderungen speichern ?")));
    EXPECT_EQ(stored(QStringLiteral("SELECT WG_BEZ FROM WARENGRUPPEN WHERE WG_NR = 0")).toString().trimmed(),
              QStringLiteral("<ohne>"));
    EXPECT_FALSE(form.Qy_Land.Active());
    EXPECT_TRUE(services->errors.isEmpty()) << services->errors.join(u'\n').toStdString();
}

TEST_P(CodeTableWindows, AddressGroupsPriceListsAndAChangeAnsweredNo)
{
    TFrm_AdressGr form(*stamm);
    open(form);
    QStringList listen;
    for (int i = 0; i < form.CB_Preisliste->count(); ++i)
        listen << form.CB_Preisliste->itemText(i);
    // Position 0 is the stock table and position 10 is price list 10, so up to there the position
    // equals the list number. The last entry stands apart and is found through its data value.
    EXPECT_EQ(listen.first(), QStringLiteral("Lagertabelle"));
    EXPECT_EQ(listen.at(10), QStringLiteral("Preisliste 10"));
    EXPECT_EQ(listen.last(), QStringLiteral("ohne Preisliste"));
    EXPECT_TRUE(form.NummerFeld->isReadOnly());

    press(form, DBNavigator::Insert);
    EXPECT_EQ(QApplication::focusWidget(), form.NummerFeld);
    QTest::keyClicks(form.NummerFeld, QStringLiteral("3"));
    type(field(form, "AG_BEZ"), QStringLiteral("Grosskunden"));
    EXPECT_EQ(form.CB_Preisliste->currentText(), QStringLiteral("Preisliste 1"));
    form.CB_Preisliste->setCurrentIndex(form.CB_Preisliste->findData(99));
    // In Qt, setCurrentIndex does not emit activated, which is kept for a choice made by the user.
    // Without this line the form would not be told of the selection in the way a click tells it.
    emit form.CB_Preisliste->activated(form.CB_Preisliste->currentIndex());
    type(field(form, "AG_RAB"), QStringLiteral("2,5"));
    press(form, DBNavigator::Post);
    // 99 is the data value of the chosen entry, not its position in the box.
    EXPECT_EQ(stored(QStringLiteral("SELECT AG_PLISTE FROM ADRESSGRUPPEN WHERE AG_NR = 3")).toInt(), 99);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT AG_RAB FROM ADRESSGRUPPEN WHERE AG_NR = 3")).toDouble(), 2.5);
    // The grid shows the percentages with optional decimals.
    QAbstractItemModel* grid = form.Grid->model();
    // Called on the spot, so the column can be const. -1 means that no column has this title, and
    // the assertion below stops the test before it is used.
    const int rabatt = [&] {
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Rabatt"))
                return c;
        return -1;
    }();
    ASSERT_GE(rabatt, 0);
    EXPECT_EQ(grid->data(grid->index(stamm->Tb_AdressGr.currentRow(), rabatt)).toString(), QStringLiteral("2,50 %"));
    EXPECT_TRUE(form.NummerFeld->isReadOnly());

    // Typing into a posted record starts an edit, and this is what makes the close button ask.
    type(field(form, "AG_BEZ"), QStringLiteral("Kleinkunden"));
    prompts->answers = {PromptNo};
    QTest::mouseClick(form.SB_CLOSE, Qt::LeftButton);
    // No drops the change but does not keep the window open. The old name is then read from the
    // table.
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(stored(QStringLiteral("SELECT AG_BEZ FROM ADRESSGRUPPEN WHERE AG_NR = 3")).toString().trimmed(),
              QStringLiteral("Grosskunden"));
}

TEST_P(CodeTableWindows, PackagingMaterialNumbersTakeThreeCharacters)
{
    TFrm_DSD form(*stamm);
    open(form);
    EXPECT_EQ(form.Seiten->tabText(1), QStringLiteral("Information"));
    EXPECT_TRUE(form.ME_Information->isReadOnly());
    press(form, DBNavigator::Insert);
    // One character more than the column takes: PPKX has to end up as PPK, without an error.
    type(field(form, "GP_MatNr"), QStringLiteral("PPKX"));
    type(field(form, "GP_MatBez"), QStringLiteral("Papier, Pappe, Karton"));
    // Three decimals, to show that the price per kilogram is not rounded to cents when it is
    // stored.
    type(field(form, "GP_DMKg"), QStringLiteral("0,178"));
    press(form, DBNavigator::Post);
    EXPECT_EQ(stored(QStringLiteral("SELECT GP_MATNR FROM GRUENERPUNKT")).toString().trimmed(), QStringLiteral("PPK"));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("SELECT GP_DMKG FROM GRUENERPUNKT")).toDouble(), 0.178);
    QTest::mouseClick(form.SB_CLOSE, Qt::LeftButton);
    EXPECT_FALSE(stamm->TB_GruenerPunkt.Active());
}

} // namespace

// The TEST_P bodies run only through this line, which supplies their database parameter.
KH_INSTANTIATE_DB_TEST(CodeTableWindows);
