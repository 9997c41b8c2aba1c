// The purchase entry window in the main program, on both engines: a
// complaint offers the reasons of the code list "Reklamationen" for its
// lines, also when no other window read the code lists before.
#include "program/MasterDataWiring.h"
#include "program/PurchaseEntryWiring.h"
#include "program/PurchaseWiring.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "documents/TDMBelegEK.h"
#include "documents/ui/TFrm_EKBeleg.h"
#include "masterdata/CodeLists.h"

#include <QAction>
#include <QComboBox>

using namespace kh;

namespace {

class ProgramPurchaseComplaintReasons : public test::ProgramWindowsTest
{
protected:
    ProgramPurchaseComplaintReasons() : ProgramWindowsTest({QStringLiteral("TFrm_EKBeleg")}) {}
};

} // namespace

TEST_P(ProgramPurchaseComplaintReasons, AComplaintOffersTheCodeListsReasons)
{
    registerPurchaseEntryWindows(*dm);
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    // The modules start after the login, over the connected central module. Only the master-data
    // and purchase factories are added, and no other window is opened first, so the reasons can't
    // come from an earlier reader of the code lists.
    modules = std::make_unique<QObject>();
    QHash<QString, std::function<QObject*(QObject*)>> factories;
    addMasterDataModules(factories);
    addPurchaseModules(factories);
    createDataModules(modules.get(), dataModuleSlots(factories));
    ASSERT_NE(DMBelegEK, nullptr);
    // The expected texts are what follows the first equals sign of each seed line: a line
    // "K=Kosten" would give "Kosten", and "a=b=c" would give "b=c".
    QStringList erwartet;
    for (const QString& zeile : seedReklamationen())
        erwartet << zeile.section(u'=', 1);

    QStringList angeboten;
    test::whenModalWindowShows([&](QWidget& window) {
        if (auto* form = qobject_cast<TFrm_EKBeleg*>(&window)) {
            form->FormActivate();
            // A missing field or one that is no combo box fails the cast, and angeboten then stays
            // empty.
            if (auto* kz = qobject_cast<QComboBox*>(form->Felder.value(QStringLiteral("BP_KZ1"))))
                for (int i = 0; i < kz->count(); ++i)
                    angeboten << kz->itemText(i);
        }
        window.close();
    });
    ASSERT_TRUE(menu.ActionList1.contains(QStringLiteral("ReklamationEK")));
    menu.ActionList1.value(QStringLiteral("ReklamationEK"))->trigger();
    // List equality also compares the order, so the box must offer the reasons in the sequence of
    // the seed list, without extra or repeated entries.
    EXPECT_EQ(angeboten, erwartet);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramPurchaseComplaintReasons);
