// Activating an order: purchase and sales documents with the order's lines
// (pairs share their reference, text lines carry kind, text and reference
// only, deposit lines copied one to one), BE_URAUFTRAG set, the order done;
// the choices and options that shape it; a failure that leaves nothing
// behind; and no second activation of a done order.
#include "documentflow/tests/OrdersFixture.h"

#include "documentflow/OrderActivation.h"
#include "documentflow/SettlementPrices.h"
#include "documentflow/ui/TFrm_AUAbrechnung.h"
#include "documentflow/ui/TFrm_Aktiv.h"
#include "documentflow/TDMAUFAB.h"

#include "documents/BookingProcedures.h"
#include "documents/TDMBelegEK.h"
#include "documents/TDMBelegVK.h"

#include "core/db/Connection.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QTableView>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kh;

namespace {

class OrderActivationTest : public test::OrdersDbTest
{
protected:
    void SetUp() override
    {
        OrdersDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {QStringLiteral("BELEGPOSZ")});
        registerBookingProcedures(kh::db::ProcedureRegistry::global());
        db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_EKPREIS = 1.1, HA_SS_EK = 1"));
        db().exec(QStringLiteral("UPDATE PFANDART SET PF_SS_EK = 1"));
        vkOptionen = options({9});
        ekOptionen = options({6});
        auftrag = makeModule();
        nr = newOrder(*auftrag);
        addLine(*auftrag, QStringLiteral("A"), 10, 2.5, 3);   // 1 and its deposit line 2
        addLine(*auftrag, QStringLiteral("T"), 0, 0);         // 3
        ek = makeEk();
        vk = makeVk();
    }
    void TearDown() override
    {
        vk.reset();
        ek.reset();
        auftrag.reset();
        OrdersDbTest::TearDown();
    }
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
    OrderActivation activation()
    {
        ActivationServices s;
        s.context = [this] { return ctx(); };
        s.setBelegArt = [this](const QString& r, const QString& a) {
            richtung = r;
            art = a;
        };
        s.pfandAutomatik = [this](bool vkOn, bool ekOn) {
            const std::pair before{vkOptionen[8] == u'1', ekOptionen[5] == u'1'};
            vkOptionen[8] = vkOn ? u'1' : u'0';
            ekOptionen[5] = ekOn ? u'1' : u'0';
            return before;
        };
        s.heute = [] { return QDate(2024, 3, 20); };
        return OrderActivation(*auftrag, ek.get(), vk.get(), s);
    }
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
    QString richtung = QStringLiteral("V"), art = QStringLiteral("F");
    QString ekOptionen;
    std::unique_ptr<TDMAUFTRAG> auftrag;
    std::unique_ptr<TDMBelegEK> ek;
    std::unique_ptr<TDMBelegVK> vk;
    qint64 nr = 0;
};

TEST_P(OrderActivationTest, BothDocumentsCarryTheOrderLinesAndTheOrderIsDone)
{
    OrderActivation a = activation();
    ASSERT_TRUE(a.Ausloesen(QStringLiteral("L"), QStringLiteral("R")));
    const auto ekLines = lines("E");
    const auto vkLines = lines("V");
    ASSERT_EQ(ekLines.size(), 3) << "no deposit line added";
    ASSERT_EQ(vkLines.size(), 3);
    EXPECT_EQ(ekLines[0], (QStringList{"A", "1", "Äpfel", "A1", "1.1"}));   // purchase price from the price finding
    EXPECT_EQ(vkLines[0], (QStringList{"A", "1", "Äpfel", "A1", "2.5"}));
    EXPECT_EQ(ekLines[1], (QStringList{"P", "2", "Kiste", "3", "1.5"}));
    EXPECT_EQ(vkLines[1], (QStringList{"P", "2", "Kiste", "3", "1.5"}));
    EXPECT_EQ(ekLines[2][0], QStringLiteral("T"));
    EXPECT_EQ(ekLines[2][2], QStringLiteral("Hinweis"));
    EXPECT_EQ(ekLines[2][3], QString());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_URAUFTRAG = ?"), {nr}), 2);
    kh::db::Rows r = db().select(QStringLiteral("SELECT AU_ERLEDIGT, AU_ERLDAT, AU_LIBELEG, AU_KDBELEG FROM AUFTRAG"));
    ASSERT_TRUE(r.next());
    EXPECT_TRUE(r.value(0).toBool());
    EXPECT_EQ(r.value(1).toDate(), QDate(2024, 3, 20));
    EXPECT_EQ(r.value(2).toLongLong(), a.EKNummer);
    EXPECT_EQ(r.value(3).toLongLong(), a.VKNummer);
    // The documents booked: the purchase brought 10, the sale took 10.
    EXPECT_EQ(number(QStringLiteral("SELECT COALESCE(SUM(PF_EKMENGE), 0) - COALESCE(SUM(PF_VKMENGE), 0) FROM PFANDART")), 0);
    EXPECT_EQ(vkOptionen[8], u'1');   // switches back
    EXPECT_EQ(richtung, QStringLiteral("V"));
    EXPECT_EQ(art, QStringLiteral("F"));

    // A second activation of the same order.
    OrderActivation again = activation();
    EXPECT_FALSE(again.Ausloesen(QStringLiteral("L"), QStringLiteral("R")));
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Auftrag bereits erledigt !")));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_URAUFTRAG = ?"), {nr}), 2);
}

TEST_P(OrderActivationTest, ChoicesAndOptionsShapeTheRun)
{
    {
        OrderActivation a = activation();
        EXPECT_FALSE(a.Ausloesen(QString(), QString()));
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Markieren Sie erst eine oder mehrere Belegarten !")));
    }
    vkOptionen[39] = u'1';   // option 40: purchase article prices 0, deposit prices kept
    OrderActivation a = activation();
    ASSERT_TRUE(a.Ausloesen(QStringLiteral("L"), QString()));
    const auto ekLines = lines("E");
    ASSERT_EQ(ekLines.size(), 3);
    EXPECT_EQ(ekLines[0][4], QStringLiteral("0"));
    EXPECT_EQ(ekLines[1][4], QStringLiteral("1.5"));
    EXPECT_TRUE(lines("V").isEmpty());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART <> 'F'")), 0);
}

TEST_P(OrderActivationTest, AFailureAtTheSecondSalesLineLeavesNothingBehind)
{
    const double counterBefore = number(QStringLiteral("SELECT SUM(LFD) FROM NUMMERNNEU"));
    const double docsBefore = number(QStringLiteral("SELECT COUNT(*) FROM BELEG"));
    int salesLines = 0;
    const auto numbering = vk->Tb_BelegPosVK.BeforeInsert;
    vk->Tb_BelegPosVK.BeforeInsert = [&](kh::db::DataSet& ds) {
        if (++salesLines == 2)
            throw std::runtime_error("disk full");
        numbering(ds);
    };
    OrderActivation a = activation();
    EXPECT_ANY_THROW(a.Ausloesen(QStringLiteral("L"), QStringLiteral("R")));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), docsBefore);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'E'")), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT SUM(LFD) FROM NUMMERNNEU")), counterBefore);
    EXPECT_EQ(number(QStringLiteral("SELECT COALESCE(SUM(PF_EKMENGE), 0) FROM PFANDART")), 0);
    EXPECT_FALSE(db().selectValue(QStringLiteral("SELECT AU_ERLEDIGT FROM AUFTRAG")).toBool());
    EXPECT_EQ(vkOptionen[8], u'1');
    EXPECT_EQ(art, QStringLiteral("F"));
}

TEST_P(OrderActivationTest, WithOption38TheSalesDocumentTakesTheDeliveryNoteNumberOnce)
{
    vkOptionen[37] = u'1';
    db().exec(QStringLiteral("UPDATE AUFTRAG SET AU_KDBELEG = 245678"));
    auftrag->Tb_Auftrag.Refresh();
    OrderActivation a = activation();
    ASSERT_TRUE(a.Ausloesen(QString(), QStringLiteral("R")));
    EXPECT_EQ(a.VKNummer, 245678);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R' "
                                    "AND BE_NUMMER = 245678")), 1);
    // Another order with the same delivery-note number is refused.
    db().exec(QStringLiteral("UPDATE AUFTRAG SET AU_ERLEDIGT = ?"), {false});
    auftrag->Tb_Auftrag.Refresh();
    OrderActivation b = activation();
    EXPECT_FALSE(b.Ausloesen(QString(), QStringLiteral("R")));
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Belegnummer schon vorhanden - Nummernkreise prüfen")));
}

TEST_P(OrderActivationTest, TheDialogOffersOnlyASalesDocumentWithOption55)
{
    OrderActivation a = activation();
    TFrm_Aktiv d(a, true);
    EXPECT_FALSE(d.GB_Einkauf->isEnabled());
    EXPECT_EQ(d.RG_EK->checkedId(), 0);
    d.RG_VK->button(0)->setChecked(true);
    d.BB_OKClick();
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Markieren Sie erst eine oder mehrere Belegarten !")));
    d.RG_VK->button(2)->setChecked(true);
    d.BB_OKClick();
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Wollen Sie mit der Bearbeitung beginnen?")));
    EXPECT_FALSE(d.BB_OK->isEnabled());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R'")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'E'")), 0);
}

TEST_P(OrderActivationTest, APurchasePriceEnteredLaterReachesSalesLinesStockAndOrderValues)
{
    vkOptionen[39] = u'1';   // activation leaves the purchase price at 0
    vkOptionen[68] = u'1';   // orders with stock keeping: the lines book stock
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
    const double ekWertBefore = number(QStringLiteral("SELECT COALESCE(SUM(AR_EKWERT), 0) FROM ARTIKEL"));
    ASSERT_TRUE(EinkaufspreisUebernehmen(*ek, *vk, s, QStringLiteral("R"), a.EKNummer, 1, 1.20));
    EXPECT_EQ(number(QStringLiteral("SELECT BP_EKPREIS FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = 'R' "
                                    "AND BP_KST = 1")), 1.2);
    EXPECT_EQ(number(QStringLiteral("SELECT BE_EKWERT FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R'")), 12.0);
    EXPECT_EQ(number(QStringLiteral("SELECT AR_EKPREIS FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'A1'")), 1.2);
    EXPECT_NEAR(number(QStringLiteral("SELECT COALESCE(SUM(AR_EKWERT), 0) FROM ARTIKEL")) - ekWertBefore, 12.0, 1e-9);
    EXPECT_EQ(number(QStringLiteral("SELECT AU_WERT1 FROM AUFTRAG")), 12.0);
    EXPECT_EQ(number(QStringLiteral("SELECT BE_OP FROM BELEG WHERE BE_KENNZEICHEN = 'E'")),
              number(QStringLiteral("SELECT BE_BRUTTO FROM BELEG WHERE BE_KENNZEICHEN = 'E'")));
    EXPECT_GT(number(QStringLiteral("SELECT BE_BRUTTO FROM BELEG WHERE BE_KENNZEICHEN = 'E'")), 12.0);
    EXPECT_EQ(art, QStringLiteral("F"));

    // A purchase document handed over to accounting is locked here.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_GDI = ? WHERE BE_KENNZEICHEN = 'E'"), {true});
    EXPECT_TRUE(EinkaufGesperrt(*ek, s, QStringLiteral("R"), a.EKNummer));
    EXPECT_FALSE(EinkaufspreisUebernehmen(*ek, *vk, s, QStringLiteral("R"), a.EKNummer, 1, 2.0));
    EXPECT_EQ(number(QStringLiteral("SELECT BP_EINZELPREIS FROM BELEGPOS WHERE BP_KENNZEICHEN = 'E' AND BP_KST = 1")), 1.2);
}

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
    w.CB_EKFilter->setChecked(false);
    w.DokumenteZeigen();
    EXPECT_EQ(w.DBG_EKPos->model()->rowCount(), 3);
    w.CB_EKFilter->setChecked(true);
    w.DokumenteZeigen();
    w.Start_AlleExecute();
    EXPECT_EQ(number(QStringLiteral("SELECT AU_WERT3 FROM AUFTRAG")), 25.0);
    EXPECT_EQ(number(QStringLiteral("SELECT AU_WERT4 FROM AUFTRAG")), 15.0);
    EXPECT_TRUE(w.EKPreisSetzen(1.2));
    EXPECT_EQ(number(QStringLiteral("SELECT AU_WERT1 FROM AUFTRAG")), 12.0);
    EXPECT_FALSE(w.LB_Gesperrt->isVisibleTo(&w));

    db().exec(QStringLiteral("UPDATE BELEG SET BE_GDI = ? WHERE BE_KENNZEICHEN = 'E'"), {true});
    w.DokumenteZeigen();
    EXPECT_TRUE(w.LB_Gesperrt->isVisibleTo(&w));
    EXPECT_FALSE(w.DBG_EKPos->isEnabled());
    EXPECT_FALSE(w.EKPreisSetzen(2.0));
}

KH_INSTANTIATE_DB_TEST(OrderActivationTest);

} // namespace
