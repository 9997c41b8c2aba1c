// The customer and supplier windows in the main program, on both engines:
// the menu entries open the one address window with the entry's caption over
// the tenant's tables, and the list pipeline answers to the kind while open.
#include "core/db/Connection.h"
#include "program/AddressWindowWiring.h"
#include "program/MasterDataWiring.h"
#include "core/report/TDMGLOBAL.h"
#include "program/tests/ProgramTenantFixture.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/Tfrm_Mandanten.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/ui/TFrm_Adressen.h"

#include <QAction>
#include <QHash>

using namespace kh;

namespace {

// Brings up the master-data modules and the menu against a tenant database, then triggers each
// entry and looks at its window from a handler armed beforehand. The handler copies what it sees
// into locals and closes the window, so the checks can follow once trigger() has returned. Modules
// and registrations must exist before the menu is used, and teardown undoes them in the opposite
// order.
class ProgramAddressWindows : public test::ProgramTenantTest
{
protected:
    void TearDown() override
    {
        // The registrations are static in TFRM_MENUE and would outlast this test, although they
        // were made with a reference to *DMSTAMM. They are cleared while the modules still exist.
        for (const char* w : {"TFrm_Kunden", "TFrm_Liefer"})
            TFRM_MENUE::registerWindow(QString::fromLatin1(w), nullptr);
        modules.reset();
        ProgramTenantTest::TearDown();
    }
    std::unique_ptr<QObject> modules;
};

} // namespace

TEST_P(ProgramAddressWindows, MenuEntriesOpenTheAddressWindowOfTheirKind)
{
    modules = std::make_unique<QObject>();
    QHash<QString, std::function<QObject*(QObject*)>> factories;
    addMasterDataModules(factories);
    createDataModules(modules.get(), dataModuleSlots(factories));
    ASSERT_NE(DMSTAMM, nullptr);
    // Needs the modules created above, hence the fatal check on DMSTAMM before it is dereferenced.
    registerAddressWindows(*DMSTAMM);

    TDMGLOBAL reports;
    TFRM_MENUE menu(*session);
    test::whenLoginDialogShows([](Tfrm_Mandanten& d) { test::login(d, SuperuserName, QStringLiteral("Geheim-1")); });
    menu.FormActivate();
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();

    struct Entry { const char* action; const char* caption; const char* pipeline; };
    for (const Entry& e : {Entry{"Kunden", "Kundebearbeitung", "Kunden"}, Entry{"Lieferanten", "Lieferanten", "Lieferanten"}}) {
        SCOPED_TRACE(e.action);
        QString caption, pipeline;
        // Starts false, with both texts empty, so a window of another class fails the checks after
        // trigger().
        bool tableOpen = false;
        test::whenModalWindowShows([&](QWidget& window) {
            caption = window.windowTitle();
            if (auto* form = qobject_cast<TFrm_Adressen*>(&window)) {
                form->FormActivate();
                tableOpen = form->adressen().Active();
                pipeline = reports.BDEPGlobal.userName();
            }
            // Closes a window of whatever class; left open, it would keep trigger() from
            // returning.
            window.close();
        });
        ASSERT_TRUE(menu.ActionList1.contains(QString::fromLatin1(e.action)));
        menu.ActionList1.value(QString::fromLatin1(e.action))->trigger();
        EXPECT_EQ(caption, QString::fromUtf8(e.caption));
        EXPECT_TRUE(tableOpen);
        EXPECT_EQ(pipeline, QString::fromLatin1(e.pipeline));
        // Closing puts the general name back, so the second entry does not inherit "Kunden" from
        // the first.
        EXPECT_EQ(reports.BDEPGlobal.userName(), QStringLiteral("BDEPDaten"));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(DMSTAMM->TB_Kunden.Active());
    EXPECT_FALSE(DMSTAMM->TB_Liefer.Active());
}

KH_INSTANTIATE_DB_TEST(ProgramAddressWindows);
