// The main-article and article-price windows in the main program, on both
// engines: their menu entries open the real windows after the login, and the
// sales-price calculation reaches the procedure registered at start-up.
#include "core/base/Currency.h"
#include "core/base/IniFile.h"
#include "core/db/Connection.h"
#include "program/MasterDataWiring.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/Tfrm_Mandanten.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/ui/TFrm_Artikelpreise.h"
#include "masterdata/ui/TFrm_Hauptartikel.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QHash>
#include <QPushButton>

using namespace kh;

namespace {

// Opens the main-article window twice and the price window once through the menu. The first visit
// calculates a sales price and stores it; the second starts on the price page and presses Enter to
// show that the stored price survives. Between the visits the test changes the parameters and the
// saved page, so each visit depends on what the one before left behind. The handlers run while
// trigger() is still waiting for the window to close.
class ProgramArticleWindows : public test::ProgramWindowsTest
{
protected:
    ProgramArticleWindows()
        : ProgramWindowsTest({QStringLiteral("TFrm_Hauptartikel"), QStringLiteral("TFrm_Artikelpreise")})
    {
    }
};

} // namespace

TEST_P(ProgramArticleWindows, MenuEntriesOpenTheWindowsAndThePriceCalculationRuns)
{
    registerMasterDataProcedures();
    startModules();
    // Both are dereferenced in the next line, so a missing module has to end the test here.
    ASSERT_TRUE(DMSTAMM && DMBASIS);
    registerMasterDataWindows(*DMSTAMM, *DMBASIS, *dm);
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();

    // Markups in percent (general option 14), 10 % on list 1.
    QString st = db().selectValue(QStringLiteral("SELECT PA_ST FROM PARAMETER")).toString().leftJustified(100, u'0');
    // Option 14 is index 13; the padding above makes sure that position exists.
    st[13] = u'1';
    db().exec(QStringLiteral("UPDATE PARAMETER SET PA_ST = ?, PA_FAKTOR1 = 10"), {st});
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_EKPREIS) VALUES ('T1', 'Tomate', 1.99)"));

    QStringList opened;
    test::whenModalWindowShows([&](QWidget& window) {
        // The second visit adds nothing to this list, so it ends with one entry for each window
        // class.
        opened << QString::fromLatin1(window.metaObject()->className()) + u' ' + window.windowTitle();
        if (auto* ha = qobject_cast<TFrm_Hauptartikel*>(&window)) {
            ha->FormActivate();
            ha->SB_VKRechnen->click();
        }
        window.close();
    });
    ASSERT_TRUE(menu.ActionList1.contains(QStringLiteral("Hauptartikel")));
    menu.ActionList1.value(QStringLiteral("Hauptartikel"))->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Raw values count ten-thousandths. 1.99 plus 10 % is 2.189, rounded to 2.19, which is 21900.
    EXPECT_EQ(Currency::fromVariant(
                  db().selectValue(QStringLiteral("SELECT HA_PREIS1 FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = 'T1'"))),
              Currency::fromRaw(21900));

    // Opened again, the window comes back on "Preise/Lager" (where it was
    // left) with the focus in a number field: the first Enter must not reach
    // "VK-Preise rechnen" and replace the prices now stored.
    IniFile ini(dm->KHIniFileStorage);
    // Stored under the name of the logged-in user, so it has to follow the login. It is saved
    // before the window is opened again.
    ini.writeInteger(QStringLiteral("HAUPTARTIKEL\\") + dm->Benutzer.name, QStringLiteral("PAGEINDEX"), 2);
    ini.save();
    // Drops what the first calculation may have asked, so a text found later comes from the second
    // visit.
    prompts.texts.clear();
    // A recalculation now would give other prices.
    db().exec(QStringLiteral("UPDATE PARAMETER SET PA_FAKTOR1 = 50"));
    QString focus;
    test::whenModalWindowShows([&](QWidget& window) {
        auto* ha = qobject_cast<TFrm_Hauptartikel*>(&window);
        ASSERT_TRUE(ha);
        window.activateWindow();
        // Qt reports a focus widget once the application has an active window, so the wait comes
        // before the focus is read.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_EQ(ha->PC_Seiten->currentIndex(), 2);
        focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        window.close();
    });
    menu.ActionList1.value(QStringLiteral("Hauptartikel"))->trigger();
    // Enter was sent to whatever had the focus; this shows it was the search field and not a
    // number field or button.
    EXPECT_EQ(focus, QStringLiteral("ED_Suche"));
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.texts.join(u'\n').toStdString();
    // With 50 % a recalculation would start from 2.985, so an unchanged 21900 proves that none
    // ran.
    EXPECT_EQ(Currency::fromVariant(
                  db().selectValue(QStringLiteral("SELECT HA_PREIS1 FROM HAUPTARTIKEL WHERE HA_ARTIKELNUMMER = 'T1'"))),
              Currency::fromRaw(21900));

    // The price window is just identified and closed here, without activating it or pressing
    // anything.
    test::whenModalWindowShows([&](QWidget& window) {
        opened << QString::fromLatin1(window.metaObject()->className()) + u' ' + window.windowTitle();
        window.close();
    });
    ASSERT_TRUE(menu.ActionList1.contains(QStringLiteral("Artikelpreise")));
    menu.ActionList1.value(QStringLiteral("Artikelpreise"))->trigger();
    EXPECT_EQ(opened, (QStringList{"kh::TFrm_Hauptartikel Hauptartikel", "kh::TFrm_Artikelpreise Artikelpreise"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramArticleWindows);
