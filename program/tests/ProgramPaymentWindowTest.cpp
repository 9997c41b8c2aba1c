// The payments window in the main program, on both engines: the sales entry
// opens it for customers, the purchase entry for suppliers, each under the
// entry's caption over the payments module of the program.
#include "program/PaymentWindowWiring.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/TFRM_MENUE.h"
#include "documentflow/TDMOP.h"
#include "documentflow/ui/TFrm_Zahlungen.h"

#include <QAction>
#include <QLabel>

using namespace kh;

namespace {

// Each test owns its payments module in op, while the program reaches it through the global DMOP.
// Both have to be set and cleared together.
class ProgramPaymentWindow : public test::ProgramWindowsTest
{
protected:
    ProgramPaymentWindow() : ProgramWindowsTest({QStringLiteral("TFrm_Zahlungen")}) {}
    // DMOP is cleared before op is freed, so the global never points to a destroyed module. The
    // module goes before the base fixture's teardown because it was built on dm->DB().
    void TearDown() override
    {
        DMOP = nullptr;
        op.reset();
        ProgramWindowsTest::TearDown();
    }
    std::unique_ptr<TDMOP> op;
};

} // namespace

TEST_P(ProgramPaymentWindow, SalesAndPurchaseEntriesOpenTheWindowForTheirSide)
{
    registerPaymentWindows();
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    // The module is built only after the login, once the connection it takes is known to be open.
    op = std::make_unique<TDMOP>(dm->DB(), PaymentModuleServices{});
    DMOP = op.get();

    // Each entry pairs a menu action with the mode and search label its window must show, so
    // swapped sides fail on both.
    struct Entry { const char* action; int modus; const char* label; };
    for (const Entry& e : {Entry{"OPVK", TFrm_Zahlungen::Kunden, "Suchen Kunden"},
                           Entry{"OPEK", TFrm_Zahlungen::Lieferanten, "Suchen Lieferanten"}}) {
        SCOPED_TRACE(e.action);
        QString caption, label;
        int modus = 0;
        bool offen = false;
        // The steps are set up before the trigger and close the window themselves. If another
        // window or none shows, offen stays false and label empty, and the checks below fail.
        test::whenModalWindowShows([&](QWidget& window) {
            caption = window.windowTitle();
            if (auto* form = qobject_cast<TFrm_Zahlungen*>(&window)) {
                form->FormActivate();
                modus = form->Modus;
                label = form->LB_Suchen->text();
                offen = form->Adressen().Active() && form->Belege().Active() && form->Zahlungen().Active();
            }
            window.close();
        });
        ASSERT_TRUE(menu.ActionList1.contains(QString::fromLatin1(e.action)));
        menu.ActionList1.value(QString::fromLatin1(e.action))->trigger();
        EXPECT_EQ(caption, QStringLiteral("Zahlungen"));
        EXPECT_EQ(modus, e.modus);
        EXPECT_EQ(label, QString::fromLatin1(e.label));
        EXPECT_TRUE(offen);
    }
    // Closed again with the window.
    EXPECT_FALSE(op->Tb_Kunden.Active());
    EXPECT_FALSE(op->Tb_Liefer.Active());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramPaymentWindow);
