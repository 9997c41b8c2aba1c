// Activating an order: purchase and sales documents with the order's lines
// (pairs share their reference, text lines carry kind, text and reference
// only, deposit lines copied one to one), BE_URAUFTRAG set, the order done;
// the choices and options that shape it; a failure that leaves nothing
// behind; and no second activation of a done order.
#include "documentflow/tests/OrdersFixture.h"

#include "documentflow/OrderActivation.h"
#include "documentflow/OrderActivationPrint.h"
#include "documentflow/PrinterAccess.h"
#include "documentflow/TDMREPORT.h"
#include "documentflow/SettlementPrices.h"
#include "documentflow/ui/TFrm_AUAbrechnung.h"
#include "documentflow/ui/TFrm_Aktiv.h"
#include "documentflow/TDMAUFAB.h"

#include "documents/BookingProcedures.h"
#include "documents/TDMBelegEK.h"
#include "documents/TDMBelegVK.h"

#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/report/Report.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/UiServices.h"

#include <QDir>
#include <QFile>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include "core/db/DataSetModel.h"
#include "core/ui/DBNavigator.h"
#include <QToolButton>
#include <QTableView>
#include <QButtonGroup>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kh;

namespace {

// One order with an article line, its deposit line and a text line, together with the purchase and
// sales modules it is activated into. The modules and the activation share state through this
// fixture: ctx() is built from the option strings and from richtung and art, and the callbacks
// handed out by activation() change those same members. Tests therefore check that the members are
// back at their old values after a run.
class OrderActivationTest : public test::OrdersDbTest
{
protected:
    void SetUp() override
    {
        OrdersDbTest::SetUp();
        // The base SetUp may have skipped or failed; its return does not end this function.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {QStringLiteral("BELEGPOSZ")});
        registerBookingProcedures(kh::db::ProcedureRegistry::global());
        // The purchase price of 1.1 differs from the sales price of 2.5 given to the line, so a
        // test can see which price went into which document.
        db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_EKPREIS = 1.1, HA_SS_EK = 1"));
        db().exec(QStringLiteral("UPDATE PFANDART SET PF_SS_EK = 1"));
        // Sales option 9 and purchase option 6 switch the automatic deposit lines on. The order
        // already has its deposit line, so the activation must turn them off while it copies, or
        // the line would come twice.
        vkOptionen = options({9});
        ekOptionen = options({6});
        auftrag = makeModule();
        // The order number is kept because the new documents point back to it in BE_URAUFTRAG.
        nr = newOrder(*auftrag);
        addLine(*auftrag, QStringLiteral("A"), 10, 2.5, 3);   // 1 and its deposit line 2
        addLine(*auftrag, QStringLiteral("T"), 0, 0);         // 3
        ek = makeEk();
        vk = makeVk();
    }
    // The modules work on the base fixture's database, so they go before it does.
    void TearDown() override
    {
        vk.reset();
        ek.reset();
        auftrag.reset();
        OrdersDbTest::TearDown();
    }
    // The modules ask for this context again whenever they need it and so see options and document
    // kind as they are at that moment. richtung and art must not be empty, since their first
    // character is taken.
    DocumentRulesContext ctx() const
    {
        DocumentRulesContext c = baseContext();
        c.vkOptionen = vkOptionen;
        c.ekOptionen = ekOptionen;
        c.richtung = richtung.at(0);
        c.belegArt = art.at(0);
        return c;
    }
    std::unique_ptr<TDMBelegEK> makeEk()
    {
        PurchaseModuleServices s;
        s.context = [this] { return ctx(); };
        return std::make_unique<TDMBelegEK>(db(), s);
    }
    std::unique_ptr<TDMBelegVK> makeVk()
    {
        SalesModuleServices s;
        s.context = [this] { return ctx(); };
        s.lagerVorgabe = [] { return true; };
        return std::make_unique<TDMBelegVK>(db(), s);
    }
    // Each call gives a new activation over the same order and modules, which lets a test run the
    // same order a second time.
    OrderActivation activation()
    {
        ActivationServices s;
        s.context = [this] { return ctx(); };
        // Writes the members that ctx() reads. Modules and activation thereby agree on the kind of
        // document being written.
        s.setBelegArt = [this](const QString& r, const QString& a) {
            richtung = r;
            art = a;
        };
        // Option n is the character at n - 1, so index 8 is sales option 9 and index 5 purchase
        // option 6. The old state is read before it is overwritten and returned, so the caller can
        // put it back.
        s.pfandAutomatik = [this](bool vkOn, bool ekOn) {
            const std::pair before{vkOptionen[8] == u'1', ekOptionen[5] == u'1'};
            vkOptionen[8] = vkOn ? u'1' : u'0';
            ekOptionen[5] = ekOn ? u'1' : u'0';
            return before;
        };
        // The same day is expected later as the order's completion date.
        s.heute = [] { return QDate(2024, 3, 20); };
        return OrderActivation(*auftrag, ek.get(), vk.get(), s);
    }
    // Gives the lines of one direction in position order as kind, reference, text, article and
    // price. Kind F is left out because those are the order's own lines, stored in the same table.
    // The price is formatted from a double, so 2.5000 reads as "2.5" and zero as "0".
    QList<QStringList> lines(const char* richtung)
    {
        QList<QStringList> out;
        kh::db::Rows r = db().select(QStringLiteral("SELECT BP_POSART, BP_KST, BP_BEZEICHNUNG, BP_HAUPTARTIKEL, BP_EINZELPREIS "
                                                    "FROM BELEGPOS WHERE BP_KENNZEICHEN = ? AND BP_BELEGART <> 'F' ORDER BY BP_POSNR"),
                                     {QString::fromLatin1(richtung)});
        while (r.next())
            out << QStringList{r.value(0).toString().trimmed(), r.value(1).toString(), r.value(2).toString().trimmed(),
                               r.value(3).toString().trimmed(), QString::number(Currency::fromVariant(r.value(4)).toDouble())};
        return out;
    }
    // Direction V and kind F belong to the order itself. A run switches them to the documents it
    // writes and has to return to these values.
    QString richtung = QStringLiteral("V"), art = QStringLiteral("F");
    QString ekOptionen;
    std::unique_ptr<TDMAUFTRAG> auftrag;
    std::unique_ptr<TDMBelegEK> ek;
    std::unique_ptr<TDMBelegVK> vk;
    qint64 nr = 0;
};

// The main case: a purchase document of kind L and a sales document of kind R from one order, with
// lines, links, completion data and the restored switches checked in turn.
TEST_P(OrderActivationTest, BothDocumentsCarryTheOrderLinesAndTheOrderIsDone)
{
    OrderActivation a = activation();
    ASSERT_TRUE(a.Ausloesen(QStringLiteral("L"), QStringLiteral("R")));
    const auto ekLines = lines("E");
    const auto vkLines = lines("V");
    // A fourth line would mean that the automatic deposit was still on during copying. This is an
    // ASSERT because the rows are indexed next.
    ASSERT_EQ(ekLines.size(), 3) << "no deposit line added";
    ASSERT_EQ(vkLines.size(), 3);
    EXPECT_EQ(ekLines[0], (QStringList{"A", "1", "Äpfel", "A1", "1.1"}));   // purchase price from the price finding
    EXPECT_EQ(vkLines[0], (QStringList{"A", "1", "Äpfel", "A1", "2.5"}));
    // The deposit line keeps its reference 2 and its price of 1.5 on both sides; the price finding
    // that gave the article 1.1 does not touch it.
    EXPECT_EQ(ekLines[1], (QStringList{"P", "2", "Kiste", "3", "1.5"}));
    EXPECT_EQ(vkLines[1], (QStringList{"P", "2", "Kiste", "3", "1.5"}));
    EXPECT_EQ(ekLines[2][0], QStringLiteral("T"));
    EXPECT_EQ(ekLines[2][2], QStringLiteral("Hinweis"));
    // A text line has no article number, so the column must come back empty.
    EXPECT_EQ(ekLines[2][3], QString());
    // Counts just the documents that point back to the order: one purchase, one sale.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_URAUFTRAG = ?"), {nr}), 2);
    kh::db::Rows r = db().select(QStringLiteral("SELECT AU_ERLEDIGT, AU_ERLDAT, AU_LIBELEG, AU_KDBELEG FROM AUFTRAG"));
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.value(0).toBool());
    EXPECT_EQ(r.value(1).toDate(), QDate(2024, 3, 20));
    // The order stores the numbers of both documents, and the activation offers the same numbers
    // to its caller.
    EXPECT_EQ(r.value(2).toLongLong(), a.EKNummer);
    EXPECT_EQ(r.value(3).toLongLong(), a.VKNummer);
    // The documents booked: the purchase brought 10, the sale took 10.
    EXPECT_EQ(number(QStringLiteral("SELECT COALESCE(SUM(PF_EKMENGE), 0) - COALESCE(SUM(PF_VKMENGE), 0) FROM PFANDART")), 0);
    // The run has turned the automatic deposit off and must have put it back, together with
    // direction and kind.
    EXPECT_EQ(vkOptionen[8], u'1');   // switches back
    EXPECT_EQ(richtung, QStringLiteral("V"));
    EXPECT_EQ(art, QStringLiteral("F"));

    // A second activation of the same order.
    OrderActivation again = activation();
    // The order is marked done by now. The call is refused with a message, and the count below
    // shows that no further document was stored.
    EXPECT_FALSE(again.Ausloesen(QStringLiteral("L"), QStringLiteral("R")));
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Auftrag bereits erledigt !")));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_URAUFTRAG = ?"), {nr}), 2);
}

// Covers a call with nothing chosen, then a purchase document alone under option 40.
TEST_P(OrderActivationTest, ChoicesAndOptionsShapeTheRun)
{
    {
        OrderActivation a = activation();
        // Two empty choices are refused before anything is written; the successful run below on
        // the same order shows that it was not marked done.
        EXPECT_FALSE(a.Ausloesen(QString(), QString()));
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Markieren Sie erst eine oder mehrere Belegarten !")));
    }
    vkOptionen[39] = u'1';   // option 40: purchase article prices 0, deposit prices kept
    OrderActivation a = activation();
    ASSERT_TRUE(a.Ausloesen(QStringLiteral("L"), QString()));
    const auto ekLines = lines("E");
    ASSERT_EQ(ekLines.size(), 3);
    // The price finding would give 1.1 here, as in the first test; with option 40 the article line
    // gets 0.
    EXPECT_EQ(ekLines[0][4], QStringLiteral("0"));
    EXPECT_EQ(ekLines[1][4], QStringLiteral("1.5"));
    // An empty sales choice means no sales lines and, in the next check, no sales header. The
    // order's own header is V with kind F and has to be left out of the count.
    EXPECT_TRUE(lines("V").isEmpty());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART <> 'F'")), 0);
}

// Lets the run fail half way and checks that documents, lines, number ranges, deposit quantities
// and the order are as they were before.
TEST_P(OrderActivationTest, AFailureAtTheSecondSalesLineLeavesNothingBehind)
{
    // The order has already used numbers and stored a header, so the state before the run is
    // measured instead of assumed to be zero.
    const double counterBefore = number(QStringLiteral("SELECT SUM(LFD) FROM NUMMERNNEU"));
    const double docsBefore = number(QStringLiteral("SELECT COUNT(*) FROM BELEG"));
    int salesLines = 0;
    // The module's own handler is kept and called from the replacement, so the first sales line is
    // set up as usual and the failure strikes with work already done.
    const auto numbering = vk->Tb_BelegPosVK.BeforeInsert;
    vk->Tb_BelegPosVK.BeforeInsert = [&](kh::db::DataSet& ds) {
        // The order has three lines, so the second one is in the middle of the sales document.
        if (++salesLines == 2)
            throw std::runtime_error("disk full");
        numbering(ds);
    };
    OrderActivation a = activation();
    // The error must reach the caller after the changes have been undone, not be swallowed.
    EXPECT_ANY_THROW(a.Ausloesen(QStringLiteral("L"), QStringLiteral("R")));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), docsBefore);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'E'")), 0);
    // The counters belong to the same undo: a number drawn for a failed document is given back.
    EXPECT_EQ(number(QStringLiteral("SELECT SUM(LFD) FROM NUMMERNNEU")), counterBefore);
    EXPECT_EQ(number(QStringLiteral("SELECT COALESCE(SUM(PF_EKMENGE), 0) FROM PFANDART")), 0);
    EXPECT_FALSE(db().selectValue(QStringLiteral("SELECT AU_ERLEDIGT FROM AUFTRAG")).toBool());
    // Switches and document kind live in memory, where a database rollback does not reach them;
    // they must be restored on the failure path too.
    EXPECT_EQ(vkOptionen[8], u'1');
    EXPECT_EQ(art, QStringLiteral("F"));
}

// With option 38 the sales document takes its number from AU_KDBELEG instead of the number range,
// and a number already in use is refused.
TEST_P(OrderActivationTest, WithOption38TheSalesDocumentTakesTheDeliveryNoteNumberOnce)
{
    vkOptionen[37] = u'1';
    db().exec(QStringLiteral("UPDATE AUFTRAG SET AU_KDBELEG = 245678"));
    // The row was changed by plain SQL, behind the open dataset's back; without the refresh the
    // activation would work with the old value.
    auftrag->Tb_Auftrag.Refresh();
    OrderActivation a = activation();
    ASSERT_TRUE(a.Ausloesen(QString(), QStringLiteral("R")));
    EXPECT_EQ(a.VKNummer, 245678);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R' "
                                    "AND BE_NUMMER = 245678")), 1);
    // Another order with the same delivery-note number is refused.
    db().exec(QStringLiteral("UPDATE AUFTRAG SET AU_ERLEDIGT = ?"), {false});
    // The same order, reopened, plays the second order here. It still carries number 245678, for
    // which a V/R document now exists.
    auftrag->Tb_Auftrag.Refresh();
    OrderActivation b = activation();
    EXPECT_FALSE(b.Ausloesen(QString(), QStringLiteral("R")));
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Belegnummer schon vorhanden - Nummernkreise prüfen")));
}

// The second constructor argument stands for option 55. It locks the purchase group and leaves it
// at choice 0, which means no purchase document.
TEST_P(OrderActivationTest, TheDialogOffersOnlyASalesDocumentWithOption55)
{
    OrderActivation a = activation();
    TFrm_Aktiv d(a, true);
    EXPECT_FALSE(d.GB_Einkauf->isEnabled());
    EXPECT_EQ(d.RG_EK->checkedId(), 0);
    // With sales at choice 0 too, nothing is chosen at all, and the dialog must show the same
    // message as a direct call without choices.
    d.RG_VK->button(0)->setChecked(true);
    d.BB_OKClick();
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Markieren Sie erst eine oder mehrere Belegarten !")));
    // Choice 2 on the sales side produces a document of kind R, as the count below confirms.
    d.RG_VK->button(2)->setChecked(true);
    d.BB_OKClick();
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Wollen Sie mit der Bearbeitung beginnen?")));
    // The button stays disabled after a successful run, so the same dialog cannot start the
    // activation twice.
    EXPECT_FALSE(d.BB_OK->isEnabled());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R'")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'E'")), 0);
}

// Checks the dialog's information fields before the run, then the two document numbers that the
// run adds.
TEST_P(OrderActivationTest, TheDialogShowsTheOrderAndTheNumbersOfTheDocumentsMade)
{
    auftrag->Tb_Auftrag.Edit();
    auftrag->Tb_Auftrag.FieldByName(QStringLiteral("AU_LADEORT")).setValue(QStringLiteral("Rampe 3"));
    auftrag->Tb_Auftrag.FieldByName(QStringLiteral("AU_LNAME")).setValue(QStringLiteral("Gemüsebau Lenz"));
    auftrag->Tb_Auftrag.Post();
    auftrag->Tb_Beleg.Edit();
    auftrag->Tb_Beleg.FieldByName(QStringLiteral("BE_NAME1")).setValue(QStringLiteral("Obsthof"));
    // The order row was posted above; this call also stores the name typed into the document
    // header, which is still in edit mode.
    auftrag->AuftragSpeichern();
    OrderActivation a = activation();
    TFrm_Aktiv d(a, false);
    auto shown = [&](const char* field) {
        auto* e = d.findChild<QLineEdit*>(QStringLiteral("INF_") + QLatin1String(field));
        return e ? e->text().trimmed() : QStringLiteral("<none>");
    };
    // Only the order's box is looked up with the GB_ prefix; the two others carry their name as it
    // stands.
    for (const char* box : {"Auftrag", "Lieferanten-INFO", "Kunden-INFO"})
        EXPECT_NE(d.findChild<QGroupBox*>(QLatin1String(box == std::string("Auftrag") ? "GB_Auftrag" : box)), nullptr) << box;
    // Numbers are shown with dots between the thousands, so the dots are removed before comparing.
    EXPECT_EQ(shown("AU_NR").remove(u'.'), QString::number(nr));
    EXPECT_EQ(shown("AU_LADEORT"), QStringLiteral("Rampe 3"));
    EXPECT_EQ(shown("AU_LNAME"), QStringLiteral("Gemüsebau Lenz"));
    EXPECT_EQ(shown("BE_NAME1"), QStringLiteral("Obsthof"));
    // The numbers of the documents appear once they are made.
    d.RG_EK->button(3)->setChecked(true);
    d.RG_VK->button(2)->setChecked(true);
    // This dialog gets no print services, so both print boxes are switched off before the run.
    d.CB_EKDruck->setChecked(false);
    d.CB_VKDruck->setChecked(false);
    d.BB_OKClick();
    EXPECT_EQ(shown("AU_LIBELEG").remove(u'.'), QString::number(a.EKNummer));
    EXPECT_EQ(shown("AU_KDBELEG").remove(u'.'),
              QString::number(qint64(number(QStringLiteral("SELECT BE_NUMMER FROM BELEG WHERE BE_KENNZEICHEN = 'V' "
                                                           "AND BE_BELEGART = 'R'")))));
}

// A price of 1.2 for 10 units must give 12 in each place that depends on it: the sales document's
// purchase value, the stock value and the order's first value.
TEST_P(OrderActivationTest, APurchasePriceEnteredLaterReachesSalesLinesStockAndOrderValues)
{
    vkOptionen[39] = u'1';   // activation leaves the purchase price at 0
    vkOptionen[68] = u'1';   // orders with stock keeping: the lines book stock
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_LAGER = ?"), {true});
    // The flag was set on the order's lines by plain SQL; the activation copies from the open
    // dataset, so that has to be reloaded first.
    auftrag->Tb_BelegPos.Refresh();
    OrderActivation a = activation();
    ASSERT_TRUE(a.Ausloesen(QStringLiteral("R"), QStringLiteral("R")));
    SettlementServices s;
    s.context = [this] { return ctx(); };
    s.setBelegArt = [this](const QString& r, const QString& x) {
        richtung = r;
        art = x;
    };
    s.homeFactor = 1;
    // The activation may already have left a value in stock, so the test compares the difference
    // and not the total.
    const double ekWertBefore = number(QStringLiteral("SELECT COALESCE(SUM(AR_EKWERT), 0) FROM ARTIKEL"));
    // Raw currency values count ten-thousandths: 12000 is 1.2. The line is found by document kind,
    // document number and reference 1.
    ASSERT_TRUE(EinkaufspreisUebernehmen(*ek, *vk, s, QStringLiteral("R"), a.EKNummer, 1, Currency::fromRaw(12000)));
    // The sales line is reached through the reference number that it shares with the purchase
    // line.
    EXPECT_EQ(number(QStringLiteral("SELECT BP_EKPREIS FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = 'R' "
                                    "AND BP_KST = 1")), 1.2);
    // 10 * 1.2 = 12. The deposit of 10 * 1.5 = 15 is not part of this value.
    EXPECT_EQ(number(QStringLiteral("SELECT BE_EKWERT FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R'")), 12.0);
    EXPECT_EQ(number(QStringLiteral("SELECT AR_EKPREIS FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'A1'")), 1.2);
    EXPECT_NEAR(number(QStringLiteral("SELECT COALESCE(SUM(AR_EKWERT), 0) FROM ARTIKEL")) - ekWertBefore, 12.0, 1e-9);
    EXPECT_EQ(number(QStringLiteral("SELECT AU_WERT1 FROM AUFTRAG")), 12.0);
    // Nothing is paid, so the open amount has to move together with the new gross.
    EXPECT_EQ(number(QStringLiteral("SELECT BE_OP FROM BELEG WHERE BE_KENNZEICHEN = 'E'")),
              number(QStringLiteral("SELECT BE_BRUTTO FROM BELEG WHERE BE_KENNZEICHEN = 'E'")));
    // The gross also contains the deposit line, so it must exceed the 12 of the goods.
    EXPECT_GT(number(QStringLiteral("SELECT BE_BRUTTO FROM BELEG WHERE BE_KENNZEICHEN = 'E'")), 12.0);
    EXPECT_EQ(art, QStringLiteral("F"));

    // A purchase document handed over to accounting is locked here.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_GDI = ? WHERE BE_KENNZEICHEN = 'E'"), {true});
    // Both the query and the takeover itself must respect the lock: the attempt returns false and
    // the price stays at 1.2.
    EXPECT_TRUE(EinkaufGesperrt(*ek, s, QStringLiteral("R"), a.EKNummer));
    EXPECT_FALSE(EinkaufspreisUebernehmen(*ek, *vk, s, QStringLiteral("R"), a.EKNummer, 1, Currency::fromInt(2)));
    EXPECT_EQ(number(QStringLiteral("SELECT BP_EINZELPREIS FROM BELEGPOS WHERE BP_KENNZEICHEN = 'E' AND BP_KST = 1")), 1.2);
}

// Drives the settlement window through its methods: filtering lines, computing the order values,
// taking over a price, and showing a purchase document that has been locked in the meantime.
TEST_P(OrderActivationTest, TheSettlementWindowComputesTakesPricesAndShowsALockedPurchase)
{
    vkOptionen[39] = u'1';
    OrderActivation a = activation();
    ASSERT_TRUE(a.Ausloesen(QStringLiteral("R"), QStringLiteral("R")));
    TDMAUFAB aufab(db(), [] { return 1.0; });
    SettlementServices s;
    s.context = [this] { return ctx(); };
    s.setBelegArt = [this](const QString& r, const QString& x) {
        richtung = r;
        art = x;
    };
    s.homeFactor = 1;
    TFrm_AUAbrechnung w(aufab, ek.get(), vk.get(), s);
    w.FormActivate();
    EXPECT_EQ(w.DBG_Auftrag->model()->rowCount(), 1);
    EXPECT_EQ(w.DBG_EKPos->model()->rowCount(), 1);    // without deposit lines
    // The check box is set from code, so the test asks for the reload itself. Unfiltered, the
    // deposit and text lines come back and make three rows.
    w.CB_EKFilter->setChecked(false);
    w.DokumenteZeigen();
    EXPECT_EQ(w.DBG_EKPos->model()->rowCount(), 3);
    // With the filter on, the article line is the only row. EKPreisSetzen() gets no line as an
    // argument, so this fixes which one it works on.
    w.CB_EKFilter->setChecked(true);
    w.DokumenteZeigen();
    w.Start_AlleExecute();
    // 10 units at the sales price of 2.5 make 25; the deposit in the next check is 10 * 1.5 = 15.
    EXPECT_EQ(number(QStringLiteral("SELECT AU_WERT3 FROM AUFTRAG")), 25.0);
    EXPECT_EQ(number(QStringLiteral("SELECT AU_WERT4 FROM AUFTRAG")), 15.0);
    EXPECT_TRUE(w.EKPreisSetzen(Currency::fromRaw(12000)));
    EXPECT_EQ(number(QStringLiteral("SELECT AU_WERT1 FROM AUFTRAG")), 12.0);
    // The window is never shown, so isVisible() would be false in either case. isVisibleTo() tells
    // whether the label would appear if the window were shown.
    EXPECT_FALSE(w.LB_Gesperrt->isVisibleTo(&w));

    db().exec(QStringLiteral("UPDATE BELEG SET BE_GDI = ? WHERE BE_KENNZEICHEN = 'E'"), {true});
    // The lock was set by plain SQL; the window notices it when it reloads its documents.
    w.DokumenteZeigen();
    EXPECT_TRUE(w.LB_Gesperrt->isVisibleTo(&w));
    EXPECT_FALSE(w.DBG_EKPos->isEnabled());
    EXPECT_FALSE(w.EKPreisSetzen(Currency::fromInt(2)));
}

// Changes quantity, pieces and reference one after the other on the same purchase line. Each step
// starts from the result of the one before, so their order matters for the expected numbers.
TEST_P(OrderActivationTest, ReferenceQuantityAndPiecesOfAPurchaseLineArePostedWithTheirFollowUps)
{
    vkOptionen[39] = u'1';
    vkOptionen[68] = u'1';   // orders with stock keeping: the lines have follow-ups
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_LAGER = ?"), {true});
    auftrag->Tb_BelegPos.Refresh();
    OrderActivation a = activation();
    ASSERT_TRUE(a.Ausloesen(QStringLiteral("R"), QStringLiteral("R")));
    SettlementServices s;
    s.context = [this] { return ctx(); };
    s.setBelegArt = [this](const QString& r, const QString& x) {
        richtung = r;
        art = x;
    };
    s.homeFactor = 1;
    // Starting point for the steps below: 10 units at 1.2, net 12.
    ASSERT_TRUE(EinkaufspreisUebernehmen(*ek, *vk, s, QStringLiteral("R"), a.EKNummer, 1, Currency::fromRaw(12000)));
    // The line is remembered by its serial number because its reference number, used to find it
    // here, is changed further down.
    const QVariant lfd = db().selectValue(QStringLiteral("SELECT BP_LFDNUMMER FROM BELEGPOS WHERE BP_KENNZEICHEN = 'E' "
                                                         "AND BP_KST = 1"));
    // A column name cannot be bound as a parameter, so it is put into the SQL text; the line's key
    // is bound.
    auto ekLine = [&](const char* column) {
        return number(QStringLiteral("SELECT %1 FROM BELEGPOS WHERE BP_LFDNUMMER = ?").arg(QLatin1String(column)), {lfd});
    };
    // Purchase price held by the sales line with the given reference.
    auto vkEkPreis = [&](int kst) {
        return number(QStringLiteral("SELECT BP_EKPREIS FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = 'R' "
                                     "AND BP_KST = ?"), {kst});
    };

    // Each of these records carries just the values to be changed; the line keeps its others.
    EinkaufsPositionsWerte menge;
    menge.menge = 20;
    ASSERT_TRUE(EinkaufspositionUebernehmen(*ek, *vk, s, QStringLiteral("R"), a.EKNummer, lfd, menge));
    EXPECT_EQ(ekLine("BP_MENGE"), 20.0);
    EXPECT_EQ(ekLine("BP_KART_ANZAHL"), 20.0);   // the colli follow the quantity
    // Twice the quantity at the same price must lift the net above the 12 from before.
    EXPECT_GT(ekLine("BP_NETTO"), 12.0);
    // The order's purchase value follows the changed line at once.
    EXPECT_EQ(number(QStringLiteral("SELECT AU_WERT1 FROM AUFTRAG")), ekLine("BP_NETTO"));

    EinkaufsPositionsWerte stKg;
    stKg.stKg = 2;
    ASSERT_TRUE(EinkaufspositionUebernehmen(*ek, *vk, s, QStringLiteral("R"), a.EKNummer, lfd, stKg));
    EXPECT_EQ(ekLine("BP_ST_KG"), 2.0);
    EXPECT_EQ(ekLine("BP_MENGE"), 40.0);   // 20 colli of 2

    // A new reference number pairs the line with other sales lines: the
    // line that had its old number keeps the price it got.
    EinkaufsPositionsWerte kst;
    kst.kst = 9;
    kst.preis = Currency::fromRaw(15000);
    ASSERT_TRUE(EinkaufspositionUebernehmen(*ek, *vk, s, QStringLiteral("R"), a.EKNummer, lfd, kst));
    EXPECT_EQ(ekLine("BP_KST"), 9.0);
    EXPECT_EQ(ekLine("BP_EINZELPREIS"), 1.5);
    EXPECT_EQ(vkEkPreis(1), 1.2);
    EXPECT_EQ(art, QStringLiteral("F"));
}

// Works through the grid models as a user's typing would: which cells accept input, what a typed
// value sets off, and how the sales grid follows the purchase grid.
TEST_P(OrderActivationTest, TheSettlementGridsEditOnlyTheirColumnsAndPairTheLines)
{
    vkOptionen[39] = u'1';
    vkOptionen[68] = u'1';   // orders with stock keeping: the lines have follow-ups
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_LAGER = ?"), {true});
    auftrag->Tb_BelegPos.Refresh();
    OrderActivation a = activation();
    ASSERT_TRUE(a.Ausloesen(QStringLiteral("R"), QStringLiteral("R")));
    TDMAUFAB aufab(db(), [] { return 1.0; });
    SettlementServices s;
    s.context = [this] { return ctx(); };
    s.setBelegArt = [this](const QString& r, const QString& x) {
        richtung = r;
        art = x;
    };
    s.homeFactor = 1;
    TFrm_AUAbrechnung w(aufab, ek.get(), vk.get(), s);
    w.FormActivate();
    // Looks a column up by its title, so the test does not depend on the column order; -1 means
    // there is no such title.
    auto column = [](QTableView* g, const QString& title) {
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (g->model()->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        return -1;
    };
    // The order list: freight, extra costs and revenue are typed, the values are not.
    QAbstractItemModel* au = w.DBG_Auftrag->model();
    for (const auto& [title, editable] : {std::pair{"Frachtsatz", true}, {"Nebenkosten", true}, {"Erlös", true},
                                          {"Auftrag", false}, {"EK-Ware", false}, {"VK-Pfand", false}}) {
        SCOPED_TRACE(title);
        const int c = column(w.DBG_Auftrag, QString::fromUtf8(title));
        ASSERT_GE(c, 0);
        // The view opens an editor only where the model reports this flag, so checking the flag
        // covers typing without a visible window.
        EXPECT_EQ(au->flags(au->index(0, c)).testFlag(Qt::ItemIsEditable), editable);
    }
    // The value is read back with separate SQL next, so setData() must have posted the row and not
    // just changed the edit buffer.
    ASSERT_TRUE(au->setData(au->index(0, column(w.DBG_Auftrag, QStringLiteral("Frachtsatz"))), 45.5));
    ASSERT_TRUE(au->setData(au->index(0, column(w.DBG_Auftrag, QStringLiteral("Erlös"))), 120.0));
    EXPECT_EQ(number(QStringLiteral("SELECT AU_FRACHTSATZ FROM AUFTRAG")), 45.5);
    EXPECT_EQ(number(QStringLiteral("SELECT AU_WERT5 FROM AUFTRAG")), 120.0);

    // The purchase lines: P-Nr, St/kg, quantity and price, posted with the follow-ups.
    QAbstractItemModel* ekm = w.DBG_EKPos->model();
    for (const auto& [title, editable] : {std::pair{"P-Nr", true}, {"St/kg", true}, {"Menge", true}, {"EK-Preis", true},
                                          {"Artikel", false}, {"Kolli", false}, {"Nettowert", false}}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(ekm->flags(ekm->index(0, column(w.DBG_EKPos, QString::fromUtf8(title)))).testFlag(Qt::ItemIsEditable),
                  editable);
    }
    // Passed as text with a decimal comma, the way it is typed; it must arrive as 1.2 and reach
    // the sales line with reference 1.
    ASSERT_TRUE(ekm->setData(ekm->index(0, column(w.DBG_EKPos, QStringLiteral("EK-Preis"))), QStringLiteral("1,20")));
    EXPECT_EQ(number(QStringLiteral("SELECT BP_EKPREIS FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = 'R' "
                                    "AND BP_KST = 1")), 1.2);
    // Quantity 8 is posted with its follow-ups: the order's purchase value must equal the line's
    // new net amount.
    ASSERT_TRUE(ekm->setData(ekm->index(0, column(w.DBG_EKPos, QStringLiteral("Menge"))), 8));
    EXPECT_EQ(number(QStringLiteral("SELECT BP_MENGE FROM BELEGPOS WHERE BP_KENNZEICHEN = 'E' AND BP_KST = 1")), 8.0);
    EXPECT_EQ(number(QStringLiteral("SELECT AU_WERT1 FROM AUFTRAG")),
              number(QStringLiteral("SELECT BP_NETTO FROM BELEGPOS WHERE BP_KENNZEICHEN = 'E' AND BP_KST = 1")));

    // Moving along the purchase lines brings the sales line with the same reference.
    w.CB_EKFilter->setChecked(false);
    w.Cb_VKFilter->setChecked(false);
    w.DokumenteZeigen();
    // Moving the dataset behind the grid stands for a user moving through the rows.
    kh::db::DataSet& ekPos = qobject_cast<kh::db::DataSetModel*>(ekm)->dataSet();
    kh::db::DataSet& vkPos = qobject_cast<kh::db::DataSetModel*>(w.DBG_VKPos->model())->dataSet();
    // Going to 2 and then back to 1 shows that the sales side follows each move and does not just
    // happen to stand on the right line.
    for (int kst : {2, 1}) {   // the deposit line, then the article line
        SCOPED_TRACE(kst);
        ASSERT_TRUE(ekPos.Locate(QStringLiteral("BP_KST"), kst));
        EXPECT_EQ(vkPos.FieldByName(QStringLiteral("BP_KST")).asInteger(), kst);
    }
    // The header blocks show the current documents.
    auto* ekNummer = w.NAV_EK->parentWidget()->findChild<QLineEdit*>(QStringLiteral("BE_NUMMER"));
    ASSERT_NE(ekNummer, nullptr);
    EXPECT_EQ(ekNummer->text().remove(u'.').toLongLong(), a.EKNummer);

    // A locked purchase document takes no typing.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_GDI = ? WHERE BE_KENNZEICHEN = 'E'"), {true});
    // The reload picks up the lock, after which even the quantity, editable before, must refuse
    // input.
    w.DokumenteZeigen();
    EXPECT_FALSE(ekm->flags(ekm->index(0, column(w.DBG_EKPos, QStringLiteral("Menge")))).testFlag(Qt::ItemIsEditable));

    // The list templates reach orders, documents and lines while the window is open.
    for (report::Pipeline* p : {&aufab.BDEP, &aufab.BDEP_EK, &aufab.BDEP_VK, &aufab.BDEP_VKP, &aufab.BDEP_EKP}) {
        SCOPED_TRACE(p->userName().toStdString());
        // A template needs both: the pipeline must be offered and must have data behind it.
        EXPECT_TRUE(p->isVisible() && p->isBound());
    }
    const QList<QVariantMap> ekRows = aufab.BDEP_EK.records();
    ASSERT_EQ(ekRows.size(), 1);
    EXPECT_EQ(ekRows[0].value(QStringLiteral("BE_NUMMER")).toLongLong(), a.EKNummer);
    // Closing must release the pipeline, which otherwise would stay tied to a closed window's
    // data.
    w.FormClose();
    EXPECT_FALSE(aufab.BDEP_EKP.isVisible() || aufab.BDEP_EKP.isBound());
}

// Gives the order a second sales document and checks that header fields and line grid change
// together when moving between the two.
TEST_P(OrderActivationTest, AnOrderWithTwoSalesDocumentsShowsThemOneAtATime)
{
    OrderActivation a = activation();
    ASSERT_TRUE(a.Ausloesen(QStringLiteral("R"), QStringLiteral("R")));
    // A second sales document of the same order with one article line of its own.
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_URAUFTRAG) "
                             "VALUES ('V', 'L', 900001, 10001, 'Zweitkunde', ?)"),
              {nr});
    // This line has reference 1, like the article line of the first document. The lines must
    // therefore be selected by their document and not by reference alone.
    db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                             "BP_KST, BP_BEZEICHNUNG) VALUES ('V', 'L', 900001, 1, 'A', 1, 'Birnen')"));
    TDMAUFAB aufab(db(), [] { return 1.0; });
    SettlementServices s;
    s.context = [this] { return ctx(); };
    // No price is taken over in this test, so the callback for switching the document kind is left
    // unset.
    s.homeFactor = 1;
    TFrm_AUAbrechnung w(aufab, ek.get(), vk.get(), s);
    w.FormActivate();
    kh::db::DataSet& vkPos = qobject_cast<kh::db::DataSetModel*>(w.DBG_VKPos->model())->dataSet();
    auto* name = w.NAV_VK->parentWidget()->findChild<QLineEdit*>(QStringLiteral("BE_NAME1"));
    ASSERT_NE(name, nullptr);
    // The first document: the order's own invoice with its article line.
    EXPECT_EQ(w.DBG_VKPos->model()->rowCount(), 1);
    EXPECT_EQ(vkPos.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).asString().trimmed(), QStringLiteral("Äpfel"));
    // Clicks the real navigator button. The header moves to the next document, and the line grid
    // has to follow without a reload by the test.
    w.NAV_VK->button(DBNavigator::Next)->click();
    EXPECT_EQ(name->text().trimmed(), QStringLiteral("Zweitkunde"));
    EXPECT_EQ(w.DBG_VKPos->model()->rowCount(), 1);
    EXPECT_EQ(vkPos.FieldByName(QStringLiteral("BP_BELEGNUMMER")).asInteger(), 900001);
    EXPECT_EQ(vkPos.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).asString().trimmed(), QStringLiteral("Birnen"));
}

KH_INSTANTIATE_DB_TEST(OrderActivationTest);

} // namespace

namespace {

// The text of every page of a laid-out report.
QString pageText(const report::ReportDocument& doc)
{
    // Each laid-out line stays a line of its own, so a text that the layout wrapped is not found
    // as one piece.
    QStringList out;
    for (const report::RenderedPage& page : doc.pages)
        for (const report::PageElement& e : page.elements)
            out << e.lines;
    return out.join(u'\n');
}

// An order form: the header's number, the order row's number and
// supplier, and the lines' texts.
const char* const AuftragVorlage = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="Auftrag">
  <page width="210" height="297" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <section pipeline="BDEP_Beleg">
    <detail height="12">
      <field x="0" y="0" width="60" height="5" pipeline="BDEP_Beleg" field="BE_NUMMER"/>
      <field x="70" y="0" width="60" height="5" pipeline="BDEP_Auftrag" field="AU_NR"/>
      <field x="140" y="0" width="60" height="5" pipeline="BDEP_Auftrag" field="AU_LNAME"/>
    </detail>
    <section pipeline="BDEP_BelegPos">
      <detail height="5">
        <field x="0" y="0" width="100" height="5" field="BP_BEZEICHNUNG"/>
      </detail>
    </section>
  </section>
</report>
)";

// Adds printing to the activation tests. The supplier's form gets a small template file, the
// customer's form none, and the printer is replaced by a function that collects the page text.
// Choices are stored in an ini file in the test's directory.
class OrderActivationPrintTest : public OrderActivationTest
{
protected:
    void SetUp() override
    {
        OrderActivationTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {QStringLiteral("PARAMETER")});
        db().exec(QStringLiteral("UPDATE AUFTRAG SET AU_LNAME = 'Gemüsebau Lenz'"));
        // The supplier name was set by plain SQL and is printed from the open dataset, so that has
        // to be reloaded.
        auftrag->Tb_Auftrag.Refresh();
        vorlage = QDir(tempDir()).filePath(QStringLiteral("EKLieferschein.rtm"));
        QFile f(vorlage);
        // A failed ASSERT leaves SetUp here, before the error handler is saved; TearDown has to
        // cope with that.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AuftragVorlage);
        // Closing writes the template out before a report loads it.
        f.close();
        ini = QDir(tempDir()).filePath(QStringLiteral("KISTENHOF.INI"));
        // The error handler is global. The old one is kept for TearDown, because the replacement
        // captures this fixture.
        m_reportError = uiServices().reportError;
        uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
        ReportModuleServices rs;
        rs.sprachCode = [] { return QStringLiteral("NTV"); };
        rs.programmVerzeichnis = [this] { return tempDir(); };
        rs.benutzer = [] { return QStringLiteral("ADMIN"); };
        rs.benutzerName = [] { return QStringLiteral("Administrator"); };
        rs.userListe = [] { return QStringList{}; };
        rs.userNamenListe = [] { return QStringList{}; };
        rs.jetzt = [] { return QDateTime(QDate(2024, 3, 20), QTime(9, 0)); };
        rep = std::make_unique<TDMREPORT>(db(), rs);
        // druckerDefekt is read at print time, so a test can make the printer fail after SetUp has
        // run.
        drucker.print = [this](const report::ReportDocument& doc, const DruckJob&) {
            if (druckerDefekt)
                throw std::runtime_error("Drucker offline");
            gedruckt << pageText(doc);
        };
    }
    void TearDown() override
    {
        // The activation refers to the order and the modules that the base TearDown destroys, so
        // it has to go first.
        activation_.reset();
        rep.reset();
        // Empty if SetUp ended early; restoring it then would wipe out the global handler.
        if (m_reportError)
            uiServices().reportError = m_reportError;
        OrderActivationTest::TearDown();
    }
    // Only the supplier's form has a template.
    AktivReportLader lader()
    {
        // Returning false means that the form has no template; the dialog then shows it as
        // missing, and nothing is printed on it.
        return [this](const QString& key, report::Report& r) {
            if (key != AktivDruckEK)
                return false;
            r.TemplateFile = vorlage;
            r.LoadFromFile(vorlage);
            return true;
        };
    }
    // formularName tells the dialog which template a form has, and drucken prints the order on it.
    // The key is noted before printing starts, so gedruckteFormulare also lists forms that have no
    // template or whose print fails, while gedruckt holds what reached the printer.
    AktivDialogServices dialogServices()
    {
        AktivDialogServices d;
        d.iniDatei = ini;
        d.formularName = [this](const QString& key) { return aktivFormularName(key, lader()); };
        d.drucken = [this](const QString& key) {
            gedruckteFormulare << key;
            druckeAuftrag(*rep, *auftrag, key, lader(), drucker);
        };
        return d;
    }

    QString vorlage, ini;
    // The dialogs are built on a reference to this object, so it is kept here to outlive them.
    std::unique_ptr<OrderActivation> activation_;
    std::unique_ptr<TDMREPORT> rep;
    PrinterAccess drucker;
    bool druckerDefekt = false;
    QStringList gedruckt, gedruckteFormulare, errors;
    std::function<void(const QString&, const QString&)> m_reportError;
};

// Runs the dialog with both print boxes on, although only one form has a template: that one is
// printed, and the missing one is passed over without an error.
TEST_P(OrderActivationPrintTest, AfterTheCommitTheOrderPrintsOnTheFormsThatLoad)
{
    // The order's own number, kept before the run, is to appear on the print next to the number of
    // its document header.
    const QString auNr = auftrag->Tb_Auftrag.FieldByName(QStringLiteral("AU_NR")).asString();
    activation_ = std::make_unique<OrderActivation>(activation());
    TFrm_Aktiv d(*activation_, false, dialogServices());
    EXPECT_EQ(d.LB_EKReport->text(), QStringLiteral("EKLieferschein.rtm"));
    EXPECT_EQ(d.LB_VKReport->text(), QStringLiteral("REPORT nicht vorhanden"));
    // No choices are stored yet, so both boxes start checked, the one whose form is missing
    // included.
    EXPECT_TRUE(d.CB_EKDruck->isChecked());
    EXPECT_TRUE(d.CB_VKDruck->isChecked());
    d.RG_EK->button(3)->setChecked(true);
    d.RG_VK->button(2)->setChecked(true);
    d.BB_OKClick();
    // A disabled button shows that the run went through; the checks on the print make sense only
    // then.
    ASSERT_FALSE(d.BB_OK->isEnabled());
    EXPECT_EQ(d.LB_Fortschritt->text(), QStringLiteral("Auftrag erledigt !"));
    EXPECT_EQ(d.PB_Fortschritt->value(), 100);
    // Both forms were asked for; only the supplier's loads, and it shows the
    // order (its number, supplier and lines), not the new documents.
    EXPECT_EQ(gedruckteFormulare, (QStringList{AktivDruckEK, AktivDruckVK}));
    ASSERT_EQ(gedruckt.size(), 1);
    const QString text = gedruckt.first();
    EXPECT_TRUE(text.contains(QString::number(nr))) << text.toStdString();
    EXPECT_TRUE(text.contains(auNr)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Gemüsebau Lenz"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Kiste"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Äpfel")));
    EXPECT_TRUE(text.contains(QStringLiteral("Hinweis")));
    // The pipelines are free again for the print dialog.
    EXPECT_EQ(rep->BDEP_Beleg.range(), report::PipelineRange::AllRecords);
    EXPECT_EQ(rep->BDEP_Beleg.source(), nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
}

// Three runs with different print settings must store the same sales document and complete the
// order, whatever happens to the print.
TEST_P(OrderActivationPrintTest, PrintBoxesAndFailuresLeaveTheDocumentsAlone)
{
    struct Case
    {
        const char* name;
        bool ekDruck, vkDruck, defekt;
        int ekTyp; // 0: no purchase document
        QStringList formulare;
    };
    // In the second case the box is checked but purchase choice 0 makes no document, so its form
    // is not requested. In the third, the form is listed although the printer fails, because the
    // request is noted first.
    const Case cases[] = {
        {"no box checked", false, false, false, 3, {}},
        {"no purchase document, nothing to print on its form", true, false, false, 0, {}},
        {"printer fails after the commit", true, false, true, 3, {AktivDruckEK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the order back for the next case: the documents made go, the order's own header and
        // lines of kind F stay, and the completion mark is cleared. Otherwise the next run would
        // be refused as already done.
        db().exec(QStringLiteral("DELETE FROM BELEG WHERE BE_KENNZEICHEN IN ('E', 'V') AND BE_BELEGART <> 'F'"));
        db().exec(QStringLiteral("DELETE FROM BELEGPOS WHERE BP_BELEGART <> 'F'"));
        db().exec(QStringLiteral("UPDATE AUFTRAG SET AU_ERLEDIGT = ?"), {false});
        auftrag->Tb_Auftrag.Refresh();
        gedruckt.clear();
        gedruckteFormulare.clear();
        errors.clear();
        druckerDefekt = c.defekt;
        activation_ = std::make_unique<OrderActivation>(activation());
        TFrm_Aktiv d(*activation_, false, dialogServices());
        // The ini file is shared by all three cases, so each choice and box is set here and does
        // not depend on what was stored before.
        d.RG_EK->button(c.ekTyp)->setChecked(true);
        d.RG_VK->button(2)->setChecked(true);
        d.CB_EKDruck->setChecked(c.ekDruck);
        d.CB_VKDruck->setChecked(c.vkDruck);
        d.BB_OKClick();
        EXPECT_EQ(gedruckteFormulare, c.formulare);
        // Holds for the failing printer too: printing comes after the commit and cannot undo the
        // documents.
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R'")), 1);
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM AUFTRAG WHERE AU_ERLEDIGT = ?"), {true}), 1);
        EXPECT_FALSE(d.BB_OK->isEnabled());
        if (c.defekt) {
            // A print failure is reported once, under the dialog's own tag, instead of being
            // thrown out of the click.
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors.first().startsWith(QStringLiteral("AUA-(50) "))) << errors.first().toStdString();
            // The pipeline must be released on the failure path as well.
            EXPECT_EQ(rep->BDEP_Beleg.source(), nullptr);
        } else {
            EXPECT_TRUE(errors.isEmpty());
        }
    }
}

// Follows the stored choices through presets, saving, reloading and the override by option 55.
TEST_P(OrderActivationPrintTest, TheChoicesAreKeptBetweenRuns)
{
    // Nothing stored yet, and values no group has: the presets.
    for (const char* inhalt : {"", "[AUFTRAGAKTIV]\r\nRG_EK=7\r\nRG_VK=-1\r\n"}) {
        QFile f(ini);
        // Truncating matters in the second round, where the new content must replace the old.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(inhalt);
        f.close();
        const AktivAuswahl a = ladeAktivAuswahl(ini);
        // The presets are purchase 2 and sales 1 with both prints on. The stored 7 and -1 match no
        // button, so they fall back to these and are not used as an index.
        EXPECT_EQ(a.ek, 2);
        EXPECT_EQ(a.vk, 1);
        EXPECT_TRUE(a.ekDrucken && a.vkDrucken);
    }
    activation_ = std::make_unique<OrderActivation>(activation());
    {
        TFrm_Aktiv d(*activation_, false, dialogServices());
        d.RG_EK->button(1)->setChecked(true);
        d.RG_VK->button(0)->setChecked(true);
        d.CB_EKDruck->setChecked(false);
        // Leaving the dialog without a run is enough to store the choices.
        d.reject();
    }
    {
        TFrm_Aktiv d(*activation_, false, dialogServices());
        EXPECT_EQ(d.RG_EK->checkedId(), 1);
        EXPECT_EQ(d.RG_VK->checkedId(), 0);
        EXPECT_FALSE(d.CB_EKDruck->isChecked());
        // This box was not touched before, so it comes back checked; the other three values are
        // the ones set above.
        EXPECT_TRUE(d.CB_VKDruck->isChecked());
    }
    // Sales option 55 overrides a stored purchase choice and its print box.
    {
        // The stored purchase choice is 1, yet the locked group must show 0.
        TFrm_Aktiv d(*activation_, true, dialogServices());
        EXPECT_EQ(d.RG_EK->checkedId(), 0);
        EXPECT_FALSE(d.GB_Einkauf->isEnabled());
    }
    // Stores purchase 3 and sales 2 with only the purchase print on. Under option 55 both purchase
    // values are overridden, to 0 and unchecked, while the sales values are taken as stored.
    speichereAktivAuswahl(ini, {3, 2, true, false});
    TFrm_Aktiv d(*activation_, true, dialogServices());
    EXPECT_EQ(d.RG_EK->checkedId(), 0);
    EXPECT_FALSE(d.CB_EKDruck->isChecked());
    EXPECT_EQ(d.RG_VK->checkedId(), 2);
    EXPECT_FALSE(d.CB_VKDruck->isChecked());
}

KH_INSTANTIATE_DB_TEST(OrderActivationPrintTest);

} // namespace
