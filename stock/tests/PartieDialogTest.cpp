// The lot dialog "Aktuelle Partie" on the offscreen platform, worked by keys.
#include "stock/PartieRules.h"
#include "stock/tests/LotFixture.h"
#include "stock/ui/TFrm_Partie.h"

#include "documents/StockRules.h"

#include "core/db/Table.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/DBNavigator.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kh;
using kh::db::Table;
using kh::test::whenShown;

namespace {

// Opens the lot dialog on real tables and works it by keys and mouse clicks. The fixture holds one
// purchase line without a lot and one lot, 800500, that belongs to no line. The dialog is modal,
// so each test first hands its steps to whenShown and then calls ShowPartie. The steps copy what
// they see into local variables and close the dialog with Escape, and the checks follow. What the
// dialog may do beyond showing comes in through PartieDialogUmgebung, as a lot creator and a
// question about rights.
class PartieDialog : public kh::test::LotDbTest
{
protected:
    void SetUp() override
    {
        LotDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // 800000 is the last number used, so the first lot created gets 800001.
        numberRange(800000, 999999, 800000);
        // A stored purchase line without lot and a lot of another line.
        insertRow(QStringLiteral("BELEGPOS"),
                  {{"BP_KENNZEICHEN", "E"}, {"BP_BELEGART", "L"}, {"BP_BELEGNUMMER", 77}, {"BP_POSNR", 3},
                   {"BP_HAUPTARTIKEL", "A1"}, {"BP_BEZEICHNUNG", "Äpfel"}, {"BP_PARTIE", 0}, {"BP_LMENGE", 100.0},
                   {"BP_KART_ANZAHL", 10.0}, {"BP_LWERT", 250.0}, {"BP_LPREIS", 2.5}, {"BP_POSART", "A"}});
        // 40 units bought for 80 and nothing sold. The balances are not stored here, so the
        // editing test can see them being worked out when the lot is posted.
        insertRow(QStringLiteral("PARTIE"), {{"PA_NUMMER", 800500}, {"PA_ARTIKEL", "B2"}, {"PA_ERLEDIGT", false},
                                             {"PA_EKMENGE", 40.0}, {"PA_EKWERT", 80.0}});
        // The purchase module's pair: the lines and the lot of the current line.
        zeilen = std::make_unique<Table>(db(), QStringLiteral("BELEGPOS"));
        partie = std::make_unique<Table>(db(), QStringLiteral("PARTIE"));
        // The lot table follows the current line: it shows the lot whose PA_NUMMER equals the
        // line's BP_PARTIE. The line starts with 0, which no lot has, so the table begins empty.
        partie->setMasterSource(zeilen.get(), QStringLiteral("BP_PARTIE"), QStringLiteral("PA_NUMMER"));
        attachPartieRules(*partie, nummerZiehen());
        zeilen->Open();
        partie->Open();
    }
    void TearDown() override
    {
        // The lot table refers to the line table as its master and is released first. Both go
        // before the base class takes down the database they work on.
        partie.reset();
        zeilen.reset();
        LotDbTest::TearDown();
    }

    // What the purchase module's PartieAnlegen does for its current line.
    void partieAnlegen()
    {
        DocumentRulesContext ctx;
        ctx.ekOptionen = QStringLiteral("0001");
        // Without a new lot the line must keep its old number, so nothing is written.
        if (!GB_PartieAnlegen(partie.get(), nullptr, *zeilen, ctx))
            return;
        // Read before the line changes. The lot table is tied to BP_PARTIE, so posting the line
        // makes it look up its row anew.
        const qint64 nummer = partie->FieldByName(QStringLiteral("PA_NUMMER")).asInteger();
        zeilen->Edit();
        zeilen->FieldByName(QStringLiteral("BP_PARTIE")).setValue(nummer);
        zeilen->Post();
    }

    static QString text(TFrm_Partie& w, const char* feld)
    {
        // The cast is not checked at run time. The name must be one in Felder whose widget is a
        // QLineEdit.
        return static_cast<QLineEdit*>(w.Felder.value(QLatin1String(feld)))->text();
    }

    std::unique_ptr<Table> zeilen, partie;
};

TEST_P(PartieDialog, LineWithoutLotOffersNeuePartieOnlyWhenTheCallerCanCreateOne)
{
    // From the sales side: no lot creator, so nothing to offer.
    bool panel = true, offered = true;
    // The variables start with the opposite of what is expected, so the test also fails if these
    // steps are never run.
    whenShown<TFrm_Partie>([&](TFrm_Partie& w) {
        QTest::qWait(20);
        panel = w.PN_Partie->isEnabled();
        offered = w.BB_NeuePartie->isVisible();
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    // The empty environment has no neuePartie, and the missing function is what keeps the button
    // hidden.
    ShowPartie(partie.get(), zeilen.get(), {});
    EXPECT_FALSE(panel);
    EXPECT_FALSE(offered);

    // From the purchase form: "Neue Partie" creates the line's lot and shows it.
    PartieDialogUmgebung umgebung;
    umgebung.neuePartie = [this] { partieAnlegen(); };
    QString status, nummer, bestand, zeilenPartie;
    bool panelBefore = true, panelAfter = false, offeredAfter = true;
    whenShown<TFrm_Partie>([&](TFrm_Partie& w) {
        QTest::qWait(20);
        panelBefore = w.PN_Partie->isEnabled();
        EXPECT_TRUE(w.BB_NeuePartie->isVisible());
        w.BB_NeuePartie->setFocus();
        // Space presses the focused button, and its click handler has finished when keyClick
        // returns. The widgets can therefore be read straight away.
        QTest::keyClick(w.BB_NeuePartie, Qt::Key_Space);
        panelAfter = w.PN_Partie->isEnabled();
        offeredAfter = w.BB_NeuePartie->isVisible();
        status = w.LB_Status->text();
        nummer = text(w, "PA_NUMMER");
        bestand = text(w, "PA_BESTAND");
        zeilenPartie = text(w, "BP_PARTIE");
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    ShowPartie(partie.get(), zeilen.get(), umgebung);
    EXPECT_FALSE(panelBefore);
    EXPECT_TRUE(panelAfter);
    EXPECT_FALSE(offeredAfter);
    EXPECT_EQ(status, QStringLiteral("***"));
    EXPECT_EQ(nummer, QStringLiteral("800001"));
    // The whole purchased quantity of 100 is still in stock.
    EXPECT_EQ(bestand, QStringLiteral("100"));
    EXPECT_EQ(zeilenPartie, QStringLiteral("800001"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT BP_PARTIE FROM BELEGPOS WHERE BP_BELEGNUMMER = 77")).toInt(), 800001);
    // Nothing has been sold yet, so the lot's proceeds are 0 less the purchase value of 250.
    EXPECT_EQ(number(QStringLiteral("SELECT PA_ERLOES FROM PARTIE WHERE PA_NUMMER = 800001")), -250);
}

TEST_P(PartieDialog, WithoutLinesTheLineBoxIsGone)
{
    // Opened without a master, so the table holds all lots. The dialog shows the current one,
    // hence the Locate below.
    Table alle(db(), QStringLiteral("PARTIE"));
    alle.Open();
    ASSERT_TRUE(alle.Locate(QStringLiteral("PA_NUMMER"), 800500));
    QString status, nummer;
    bool box = true, panel = false;
    int height = -1;
    whenShown<TFrm_Partie>([&](TFrm_Partie& w) {
        QTest::qWait(20);
        status = w.LB_Status->text();
        box = w.GB_Position->isVisible();
        height = w.PN_Position->height();
        panel = w.PN_Partie->isEnabled();
        nummer = text(w, "PA_NUMMER");
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    ShowPartie(&alle, nullptr, {});
    EXPECT_EQ(status, QStringLiteral("keine Partie angelegt !"));
    EXPECT_FALSE(box);
    EXPECT_EQ(height, 0);
    EXPECT_TRUE(panel);
    EXPECT_EQ(nummer, QStringLiteral("800500"));
}

TEST_P(PartieDialog, EditingAndDeletingTheLot)
{
    Table alle(db(), QStringLiteral("PARTIE"));
    attachPartieRules(alle, nummerZiehen());
    alle.Open();
    ASSERT_TRUE(alle.Locate(QStringLiteral("PA_NUMMER"), 800500));
    QList<int> asked;
    bool right = false;
    PartieDialogUmgebung umgebung;
    // right is captured by reference, so the second round can grant the right without a new
    // environment.
    umgebung.recht = [&](int r) {
        asked << r;
        return right;
    };
    whenShown<TFrm_Partie>([&](TFrm_Partie& w) {
        QTest::qWait(20);
        // A text typed into the lot and posted; the balances come along.
        auto* t = static_cast<QLineEdit*>(w.Felder.value(QStringLiteral("PA_TEXT")));
        t->setFocus();
        kh::test::typeText(t, "Charge Süd");
        QTest::mouseClick(w.DBNavigator1->button(DBNavigator::Post), Qt::LeftButton);
        // Delete without right 8: the lot stays.
        QTest::mouseClick(w.DBNavigator1->button(DBNavigator::Delete), Qt::LeftButton);
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    ShowPartie(&alle, nullptr, umgebung);
    // One entry means that deleting asked for right 8 once and that posting the text asked for
    // nothing.
    EXPECT_EQ(asked, QList<int>{8});
    const QString where = QStringLiteral(" FROM PARTIE WHERE PA_NUMMER = 800500");
    EXPECT_EQ(scalar(QStringLiteral("SELECT PA_TEXT") + where).toString().trimmed(), QStringLiteral("Charge Süd"));
    EXPECT_EQ(number(QStringLiteral("SELECT PA_BESTAND") + where), 40);
    // A purchase value of 80 against no sales is a loss of 100 percent.
    EXPECT_EQ(number(QStringLiteral("SELECT PA_ERLPROZ") + where), -100);

    right = true;
    whenShown<TFrm_Partie>([&](TFrm_Partie& w) {
        QTest::qWait(20);
        QTest::mouseClick(w.DBNavigator1->button(DBNavigator::Delete), Qt::LeftButton);
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    ShowPartie(&alle, nullptr, umgebung);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*)") + where).toInt(), 0);
}

} // namespace

KH_INSTANTIATE_DB_TEST(PartieDialog);
