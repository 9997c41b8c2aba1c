// The customer, supplier and delivery-address searches, worked by keys.
#include "masterdata/SearchRules.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/tests/MasterDataFixture.h"
#include "masterdata/ui/TFrm_Adresssuche.h"

#include "core/db/Connection.h"
#include "core/db/MemTable.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/tests/uiservices/ModalSteps.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "core/ui/DBGrid.h"
#include <QTest>

using namespace kh;
using kh::test::ScriptedPrompts;
using kh::test::typeText;
using kh::test::whenShown;

namespace {

// Fills customers and suppliers with the same six rows and builds the master data module on them.
// The searches run as modal windows that move the module's own tables, so a test can read the
// current row while the window is open.
class AddressSearch : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {"KUNDEN", "LIEFER", "LIEFERADRESSEN"});
        // Number order and text order differ: 45 < 123 < 1230 < 1234, but "1230" < "45" as text.
        const struct
        {
            int nr;
            const char* suchname;
            bool gesperrt;
        } kunden[] = {{45, "ZANDER", false},  {1234, "ABEL", false}, {123, "MEIER", true},
                      {1230, "Müller", false}, {12, "mayer", false},  {7, "MUELLER", false}};
        for (const auto& k : kunden) {
            db().exec("INSERT INTO KUNDEN (KD_NUMMER, KD_SUCHNAME, KD_NAME1, KD_SPERRE) VALUES (?, ?, ?, ?)",
                      {k.nr, QString::fromUtf8(k.suchname), QString::fromUtf8(k.suchname), k.gesperrt});
            db().exec("INSERT INTO LIEFER (LI_NUMMER, LI_SUCHNAME, LI_NAME1, LI_SPERRE) VALUES (?, ?, ?, ?)",
                      {k.nr, QString::fromUtf8(k.suchname), QString::fromUtf8(k.suchname), k.gesperrt});
        }
        env = std::make_unique<kh::test::TestUmgebung>(db());
        // The module is built on *env, so env has to exist first.
        stamm = std::make_unique<TDMSTAMM>(*env);
    }
    void TearDown() override
    {
        // The module goes before the base class takes down the database it works on.
        stamm.reset();
        DbEngineTest::TearDown();
    }
    // Number of the row TB_Kunden stands on; the table must be open.
    qint64 kunde() { return stamm->TB_Kunden.FieldByName("KD_NUMMER").asInteger(); }

    std::unique_ptr<kh::test::TestUmgebung> env;
    std::unique_ptr<TDMSTAMM> stamm;
    ScriptedPrompts prompts;
};

} // namespace

// Numbers are matched as text: 1234 begins with "123", but 123 does not begin with "1234". Case is
// ignored for umlauts too, yet "ue" is not taken for "ü", and a null value does not match "1".
TEST(SearchRules, BeginsWithComparesNumbersByTheirDecimalTextAndIgnoresCase)
{
    const struct
    {
        QVariant value;
        const char* text;
        bool expected;
    } cases[] = {
        {QVariant(1234), "123", true},       {QVariant(45), "4", true},
        {QVariant(123), "1234", false},      {QVariant(qint64(1230)), "12", true},
        {QVariant(QString::fromUtf8("Müller")), "mü", true},
        {QVariant(QString::fromUtf8("MÜLLER")), "mü", true},
        {QVariant(QStringLiteral("Mueller")), "mü", false},
        {QVariant(), "1", false},            {QVariant(7.5), "7,", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(beginntMit(c.value, QString::fromUtf8(c.text)), c.expected) << c.value.toString().toStdString()
                                                                                << " / " << c.text;
}

TEST_P(AddressSearch, PresetFindsTheFirstNumberInNumberOrderAndOkTakesIt)
{
    int currentOnShow = 0;
    // The steps are registered before the search is called, because SucheKunden returns only after
    // its window has closed.
    whenShown<TFrm_Adresssuche>([&](TFrm_Adresssuche& w) {
        currentOnShow = int(kunde());
        // Customer 123 is locked, so Return leaves the window open and Escape is needed to end the
        // search.
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Escape);
    });
    EXPECT_EQ(SucheKunden(*stamm, "123"), 2) << "123 is locked: OK refused";
    EXPECT_EQ(currentOnShow, 123);
    EXPECT_TRUE(prompts.texts().contains("Kunde gesperrt !"));
    EXPECT_FALSE(stamm->TB_Kunden.Active()) << "the search opened the table, so it closes it";

    // "12": in number order 12 comes first, not 1230 or 1234.
    stamm->TB_Kunden.Open();
    // Customer 12 is not locked, so Return alone closes the window with result 1.
    whenShown<TFrm_Adresssuche>([&](TFrm_Adresssuche& w) { QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return); });
    EXPECT_EQ(SucheKunden(*stamm, "12"), 1);
    EXPECT_TRUE(stamm->TB_Kunden.Active()) << "the caller's open table stays open";
    EXPECT_EQ(kunde(), 12);
}

TEST_P(AddressSearch, TypingChoosesTheModeAndLocatesByBeginning)
{
    struct Step
    {
        const char* typed;
        int expected;
        bool nummer;
    };
    const Step steps[] = {
        {"4", 45, true},        // digit first: number mode
        {"4a", 45, true},       // the letter is ignored, no move
        {"mü", 1230, false},    // letter first: name mode, case ignored, umlaut matched
        {"ma", 12, false},      // "mayer" written small
        {"mue", 7, false},
        {"müx", 1230, false},   // "müx" matches nothing: the row stays on Müller
    };
    for (const Step& s : steps) {
        // No customer has the number -1, so a step whose window never ran cannot pass by accident.
        int found = -1;
        bool nummer = false;
        whenShown<TFrm_Adresssuche>([&](TFrm_Adresssuche& w) {
            // Read after typing and before Escape, since the search closes the table it opened.
            typeText(w.Ed_Suchfeld, QString::fromUtf8(s.typed));
            found = int(kunde());
            nummer = w.nummernModus();
            QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Escape);
        });
        // An empty preset starts each step afresh; leaving by Escape gives 2.
        EXPECT_EQ(SucheKunden(*stamm, {}), 2);
        EXPECT_EQ(found, s.expected) << s.typed;
        EXPECT_EQ(nummer, s.nummer) << s.typed;
    }
}

TEST_P(AddressSearch, LockedSupplierKeepsTheSearchOpenUntilEscape)
{
    bool offen = false;
    // Starts as something other than empty, so the check below proves that the field was read and
    // had been cleared after the refusal.
    QString feld = "x";
    whenShown<TFrm_Adresssuche>([&](TFrm_Adresssuche& w) {
        // "MEI" leads to MEIER, number 123, which is locked among the suppliers as well.
        typeText(w.Ed_Suchfeld, "MEI");
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);
        offen = w.isVisible();
        feld = w.Ed_Suchfeld->text();
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Escape);
    });
    EXPECT_EQ(SucheLiefer(*stamm, {}), 2);
    EXPECT_TRUE(offen);
    EXPECT_EQ(feld, "");
    EXPECT_EQ(prompts.texts(), QStringList{"Lieferant gesperrt !"});
}

TEST_P(AddressSearch, NavigationKeysMoveTenRowsAndToTheEnds)
{
    // Adds 10000 to 12900 in steps of 100, which makes 36 customers, enough for whole pages.
    for (int i = 100; i < 130; ++i)
        db().exec("INSERT INTO KUNDEN (KD_NUMMER, KD_SUCHNAME) VALUES (?, 'N')", {i * 100});
    QList<int> seen;
    whenShown<TFrm_Adresssuche>([&](TFrm_Adresssuche& w) {
        // Counting from 0 at customer 7, PageDown lands on row 10 (10400), Down on row 11 (10500)
        // and PageUp on row 1 (12). End gives 12900, Up 12800 and Home 7.
        for (auto k : {Qt::Key_PageDown, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Up, Qt::Key_Home}) {
            QTest::keyClick(w.Ed_Suchfeld, k);
            seen << int(kunde());
        }
        QTest::keyClick(w.Ed_Suchfeld, Qt::Key_Return);   // empty field: nothing
        // The closing 1 in the list means that the window was still open after Return.
        seen << (w.isVisible() ? 1 : 0);
        w.BB_OK->click();
    });
    EXPECT_EQ(SucheKunden(*stamm, {}), 1);
    // Number order: 7, 12, 45, 123, 1230, 1234, 10000, 10100, ...
    EXPECT_EQ(seen, (QList<int>{10400, 10500, 12, 12900, 12800, 7, 1}));
}

TEST_P(AddressSearch, DeliveryAddressEscapeAsksAndNoDiscardsTheEdit)
{
    db().exec("INSERT INTO LIEFERADRESSEN (LA_KDNR, LA_NAME1, LA_ORT) VALUES (1, 'Lager Nord', 'Kiel'),"
              " (1, 'Lager Süd', 'Ulm')");
    kh::db::Table adressen(db(), "LIEFERADRESSEN");
    // By name "Lager Nord" comes first, so that is the row the first search edits.
    adressen.setIndexFieldNames("LA_NAME1");
    adressen.Open();
    prompts.answers = {PromptNo};
    whenShown<TFrm_Lieferadressen>([&](TFrm_Lieferadressen&) {
        adressen.Edit();
        adressen.FieldByName("LA_ORT").setValue("Hamburg");
        // The key goes to whichever modal window is active at that moment.
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(LieferAdresseSuchen(adressen), 2);
    EXPECT_EQ(prompts.texts(), QStringList{"Änderungen speichern ?"});
    EXPECT_EQ(adressen.State(), kh::db::DataSetState::Browse);
    // Asked of the database and not of the table, so it shows that the discarded "Hamburg" was
    // never stored.
    EXPECT_EQ(db().selectValue("SELECT LA_ORT FROM LIEFERADRESSEN WHERE LA_NAME1 = 'Lager Nord'").toString(), "Kiel");

    // Yes posts; Enter in the grid while browsing chooses the address.
    prompts.answers = {PromptYes};
    whenShown<TFrm_Lieferadressen>([&](TFrm_Lieferadressen& w) {
        // The table still stands on "Lager Nord" from the first search, so one step leads to
        // "Lager Süd".
        adressen.Next();
        adressen.Edit();
        adressen.FieldByName("LA_ORT").setValue("Augsburg");
        QTest::keyClick(w.Grid, Qt::Key_Return);   // editing: moves a column, stays
        // The edit is still pending at this click; afterwards the search returns 1 and the
        // database holds "Augsburg".
        w.BB_OK->click();
    });
    EXPECT_EQ(LieferAdresseSuchen(adressen), 1);
    EXPECT_EQ(adressen.FieldByName("LA_NAME1").asString(), QString::fromUtf8("Lager Süd"));
    EXPECT_EQ(db().selectValue("SELECT LA_ORT FROM LIEFERADRESSEN WHERE LA_ORT = 'Augsburg'").toString(), "Augsburg");
}

// TEST_P cases run only once their suite is instantiated; the plain SearchRules test needs neither
// this nor a database.
KH_INSTANTIATE_DB_TEST(AddressSearch);
