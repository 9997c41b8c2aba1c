// The order window in the main program (also the whole of KHAGENTUR), built
// by the program's own wiring on both engines: "Rabatt" opens the header
// percentages dialog and the confirmed percentage goes into the order.
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/UiServices.h"
#include "documentflow/TDMAUFTRAG.h"
#include "documentflow/ui/TFrm_AUBeleg.h"
#include "documents/ui/TFrm_Rabatte.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kh;

namespace {

// Passes the base fixture an empty list, where the order window test in this directory passes
// window names. The single test works by nesting: a handler for the order window is registered
// first and the menu action opens that window. Inside it a second handler is registered before the
// discount dialog opens.
class ProgramOrderDiscount : public test::ProgramWindowsTest
{
protected:
    ProgramOrderDiscount() : ProgramWindowsTest({}) {}
};

} // namespace

TEST_P(ProgramOrderDiscount, RabattOpensThePercentagesDialogAndTheOrderTakesTheDiscount)
{
    // A fatal assertion inside a helper only returns from that helper, so the wrapper is what
    // stops the test here.
    ASSERT_NO_FATAL_FAILURE(startProgram());
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();

    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10001, 'Obsthof')"));
    bool dialog = false;
    // Starts at -1 so that a run which never reaches the order window fails the comparison with 5.
    double rabatt = -1;
    test::whenModalWindowShows([&](QWidget& window) {
        if (auto* form = qobject_cast<TFrm_AUBeleg*>(&window)) {
            form->FormActivate();
            form->Bt_NeuerBelegClick();
            form->DEd_BE_ADRESSNR->setText(QStringLiteral("10001"));
            form->KundeVerlassen();
            test::whenModalWindowShows([&](QWidget& inner) {
                auto* rabatte = qobject_cast<TFrm_Rabatte*>(&inner);
                dialog = rabatte != nullptr;
                // Any other window is closed so that RabattClick can return; dialog then stays
                // false and fails the check at the end.
                if (!rabatte) {
                    inner.close();
                    return;
                }
                // Typed as the clerk types it: Enter takes the value and moves on.
                QApplication::setActiveWindow(rabatte);
                QTest::qWait(1);
                rabatte->ED_Rabatt->setFocus();
                // Selecting everything makes the typed 5 replace the old content instead of
                // joining it.
                rabatte->ED_Rabatt->selectAll();
                QTest::keyClicks(rabatte->ED_Rabatt, QStringLiteral("5"));
                QTest::keyClick(rabatte->ED_Rabatt, Qt::Key_Return);
                // Waits at most 200 times 5 ms, about one second, for Enter to move the focus on,
                // and stops as soon as it has.
                for (int i = 0; i < 200 && QApplication::focusWidget() == rabatte->ED_Rabatt; ++i)
                    QTest::qWait(5);
                rabatte->BB_OK->click();
            });
            runTagged(QString(), [form] { form->RabattClick(); });
            rabatt = DMAUFTRAG->Tb_Beleg.FieldByName(QStringLiteral("BE_RABATT")).asFloat();
        }
        window.close();
    });
    // For a missing key value() would yield a null action, so the entry is checked before it is
    // triggered.
    ASSERT_TRUE(menu.ActionList1.contains(QStringLiteral("Agentur")));
    menu.ActionList1.value(QStringLiteral("Agentur"))->trigger();
    EXPECT_TRUE(dialog);
    EXPECT_DOUBLE_EQ(rabatt, 5);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Wollen Sie die Werte ändern ?")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramOrderDiscount);
