// The stock windows in the main program on both engines, built by the
// program's wiring: a stock batch made, typed, booked and dropped in the
// batch window; a stocktaking prepared and booked in the stocktaking window.
#include "program/tests/ProgramWindowsFixture.h"
#include "core/db/Field.h"
#include "core/ui/TFRM_MENUE.h"
#include "stock/TDMBESTAND.h"
#include "stock/TDMLAGERST.h"
#include "stock/ui/TFrm_Inventur.h"
#include "stock/ui/TFrm_LagerStapel.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>

using namespace kh;

namespace {

class ProgramStockWindows : public test::ProgramWindowsTest
{
protected:
    ProgramStockWindows() : ProgramWindowsTest({}) {}
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startProgram());
        menu = std::make_unique<TFRM_MENUE>(*session);
        logIn(*menu);
        ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
        db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS, HA_LAGER) "
                                 "VALUES ('A1', 'Elstar', 1.2, ?)"),
                  {true});
        db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_BEZEICHNUNG, AR_BESTAND, AR_KOLLIBESTAND, "
                                 "AR_EKMENGE, AR_KOLLIEK, AR_VKMENGE, AR_KOLLIVK, AR_VORJAHR, AR_INVENTUR) "
                                 "VALUES ('A1', 'Elstar', 0, 0, 0, 0, 0, 0, 0, 0)"));
    }
    void TearDown() override
    {
        menu.reset();
        ProgramWindowsTest::TearDown();
    }
    template<class Window>
    void inWindow(const char* action, const std::function<void(Window&)>& steps)
    {
        bool shown = false;
        test::whenModalWindowShows([&](QWidget& window) {
            if (auto* form = qobject_cast<Window*>(&window)) {
                shown = true;
                form->FormActivate();
                steps(*form);
            }
            window.close();
        });
        ASSERT_TRUE(menu->ActionList1.contains(QString::fromLatin1(action)));
        menu->ActionList1.value(QString::fromLatin1(action))->trigger();
        EXPECT_TRUE(shown) << action;
    }
    double stock() { return db().selectValue(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL")).toDouble(); }
    std::unique_ptr<TFRM_MENUE> menu;
};

TEST_P(ProgramStockWindows, ABatchIsMadeTypedBookedAndDroppedInTheBatchWindow)
{
    inWindow<TFrm_LagerStapel>("Lagerbuchung", [&](TFrm_LagerStapel& w) {
        w.SB_Stapel->click();
        ASSERT_EQ(w.lb_tables->count(), 1) << errors.join(u'\n').toStdString();
        w.SB_Oeffnen->click();
        kh::db::Table& rows = DMLAGERST->Tb_StapelA;
        ASSERT_TRUE(rows.isEditing()) << errors.join(u'\n').toStdString();
        rows.FieldByName(QStringLiteral("BP_BELEGART")).setAsString(QStringLiteral("Z"));
        rows.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setAsString(QStringLiteral("A1"));
        rows.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setAsFloat(10);
        rows.FieldByName(QStringLiteral("BP_MENGE")).setAsFloat(10);
        rows.Post();
        w.SB_Buchen->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(stock(), 10);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Die Daten wurden verbucht -  Wollen Sie %1 jetzt löschen?")
                                           .arg(QStringLiteral("ST_") +
                                                QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))))) ;
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L'")).toInt(), 1);
}

TEST_P(ProgramStockWindows, AStocktakingIsPreparedAndBookedInTheStocktakingWindow)
{
    inWindow<TFrm_Inventur>("Inventur", [&](TFrm_Inventur& w) {
        w.INVDaten->click();
        kh::db::Table& rows = DMBESTAND->Tb_Inventur;
        ASSERT_TRUE(rows.Active());
        ASSERT_EQ(rows.RecordCount(), 1) << errors.join(u'\n').toStdString();
        rows.Edit();
        rows.FieldByName(QStringLiteral("IV_ISTMENGE")).setAsFloat(7);
        rows.FieldByName(QStringLiteral("IV_ISTKOLLI")).setAsFloat(7);
        rows.Post();
        w.InBuchen->click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(stock(), 7);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("1 Inventurdatensätze wurden verbucht")));
}

KH_INSTANTIATE_DB_TEST(ProgramStockWindows);

} // namespace
