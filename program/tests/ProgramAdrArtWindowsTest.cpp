// The address-article windows in the main program, on both engines: DMADRART
// takes its place in the start-up order over the central module's
// connection, and the menu entries open their windows with their captions.
#include "program/AdrArtWiring.h"
#include "program/MasterDataWiring.h"
#include "core/report/TDMGLOBAL.h"
#include "program/tests/ProgramTenantFixture.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Standard.h"
#include "core/ui/Tfrm_Mandanten.h"
#include "masterdata/TDMADRART.h"
#include "masterdata/TDMSTAMM.h"

#include <QAction>
#include <QHash>

using namespace kh;

namespace {

// Creates the data modules with the address-article factories added, checks the position and
// connection of DMADRART, and then opens three menu entries one after the other. Each window is
// examined by a handler armed before trigger(), which notes its class and caption, activates it
// and closes it. Teardown clears the static window registrations, then destroys the modules, then
// the base fixture.
class ProgramAdrArtWindows : public test::ProgramTenantTest
{
protected:
    void TearDown() override
    {
        for (const char* w : {"TFrm_AdrArt", "TFrm_ArtAdr", "TFrm_Artikel"})
            TFRM_MENUE::registerWindow(QString::fromLatin1(w), nullptr);
        // The modules work over a connection that belongs to dm, so they go before the base
        // fixture is torn down.
        modules.reset();
        ProgramTenantTest::TearDown();
    }
    std::unique_ptr<QObject> modules;
};

} // namespace

TEST_P(ProgramAdrArtWindows, ModuleTakesPlaceThirteenAndTheMenuOpensTheThreeWindows)
{
    modules = std::make_unique<QObject>();
    QHash<QString, std::function<QObject*(QObject*)>> factories;
    addMasterDataModules(factories);
    addAddressArticleWindows(factories);
    const QList<QObject*> created = createDataModules(modules.get(), dataModuleSlots(factories));
    // Asked before the login, so an error from creating the modules is not mistaken for one from
    // logging in.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The index counts from zero, so 12 is the thirteenth place. A fatal check, because the next
    // line reads the created list at the same position.
    ASSERT_EQ(dataModuleClassNames().indexOf(QStringLiteral("TDMADRART")), 12);
    EXPECT_EQ(created.at(12)->objectName(), QStringLiteral("DMADRART"));
    ASSERT_NE(DMADRART, nullptr);
    // Compares addresses: the module must use the very connection object of dm, not a second one
    // to the same database.
    EXPECT_EQ(&DMADRART->connection(), &dm->DB());

    TDMGLOBAL reports;
    TFRM_MENUE menu(*session);
    test::whenLoginDialogShows([](Tfrm_Mandanten& d) { test::login(d, SuperuserName, QStringLiteral("Geheim-1")); });
    menu.FormActivate();
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();

    struct Entry { const char* action; const char* windowClass; const char* caption; };
    // The class names carry the namespace because className() of a Qt meta object returns the
    // qualified name.
    const Entry entries[] = {
        {"AdrArtikel", "kh::TFrm_AdrArt", "Adress-Artikel-Informationen"},
        {"ArtAdress", "kh::TFrm_ArtAdr", "Artikel-Adress-Information"},
        {"Positionen", "kh::TFrm_Artikel", "Lager/Partien"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.action);
        QString opened, caption;
        test::whenModalWindowShows([&](QWidget& window) {
            opened = QString::fromLatin1(window.metaObject()->className());
            caption = window.windowTitle();
            // The common base class is enough here: the windows are told apart by the class name
            // noted above.
            if (auto* form = qobject_cast<TFrm_Standard*>(&window))
                form->FormActivate();
            window.close();
        });
        ASSERT_TRUE(menu.ActionList1.contains(QString::fromLatin1(e.action)));
        menu.ActionList1.value(QString::fromLatin1(e.action))->trigger();
        EXPECT_EQ(opened, QString::fromLatin1(e.windowClass));
        EXPECT_EQ(caption, QString::fromUtf8(e.caption));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // After the last window has closed, the tables must be closed again too.
    EXPECT_FALSE(DMADRART->Tb_AdrArtKD.Active());
    EXPECT_FALSE(DMSTAMM->TB_Artikel.Active());
}

KH_INSTANTIATE_DB_TEST(ProgramAdrArtWindows);
