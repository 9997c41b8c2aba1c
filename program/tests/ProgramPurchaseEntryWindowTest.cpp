// The purchase entry window in the main program, on both engines: the button
// beside the order number opens the header's order, or says there is none;
// a new complaint takes the answer to its stock question; the "Art" column
// takes its line kinds from the system list.
#include "core/app/DocumentContext.h"
#include "program/DocumentWiring.h"
#include "program/MasterDataWiring.h"
#include "program/PurchaseEntryWiring.h"
#include "program/PurchaseWiring.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/testsupport/ModalDialog.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "documentflow/ui/TFrm_Auftraginfo.h"
#include "documents/TDMBelegEK.h"
#include "documents/ui/TFrm_EKBeleg.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace kh;

namespace {

class ProgramPurchaseEntryWindow : public test::ProgramWindowsTest
{
protected:
    ProgramPurchaseEntryWindow() : ProgramWindowsTest({EKBelegFensterKlasse}) {}

    // Logs in on the menu and starts the master-data and document modules.
    void startProgram(TFRM_MENUE& menu)
    {
        logIn(menu);
        ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
        modules = std::make_unique<QObject>();
        QHash<QString, std::function<QObject*(QObject*)>> factories;
        addMasterDataModules(factories);
        addDocumentModules(factories);
        addPurchaseModules(factories);
        createDataModules(modules.get(), dataModuleSlots(factories));
        ASSERT_NE(DMBelegEK, nullptr);
    }
};

// Closes the order information once it shows and hands back the order number it stood on.
void whenOrderInfoShows(qint64& auftrag)
{
    QTimer* timer = test::modalHookTimer(10);
    QObject::connect(timer, &QTimer::timeout, [timer, &auftrag] {
        auto* info = qobject_cast<TFrm_Auftraginfo*>(QApplication::activeModalWidget());
        if (!info || !info->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        auftrag = DMBelegEK->Tb_Auftrag.FieldByName(QStringLiteral("AU_NR")).asInteger();
        info->close();
    });
}

} // namespace

TEST_P(ProgramPurchaseEntryWindow, OrderInformationOpensTheHeadersOrderOrSaysThereIsNone)
{
    registerPurchaseEntryWindows(*dm);
    TFRM_MENUE menu(*session);
    startProgram(menu);
    if (HasFatalFailure())
        return;
    db().exec(QStringLiteral("INSERT INTO AUFTRAG (AU_NR, AU_KUNDE, AU_LIEFER) VALUES (150007, 10000, 50000)"));
    // Two delivery notes of a supplier: 550001 with the order, 550002 without.
    for (const auto& [nummer, auftrag] : {std::pair{550001, 150007}, std::pair{550002, 0}})
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_URAUFTRAG, "
                                 "BE_WAEHRKZ, BE_WAEHRFAKT) VALUES ('E', 'L', ?, 50000, ?, 1, 1)"),
                  {nummer, auftrag});

    qint64 gezeigt = 0;
    QStringList meldungen;
    test::whenModalWindowShows([&](QWidget& window) {
        if (auto* form = qobject_cast<TFrm_EKBeleg*>(&window)) {
            form->FormActivate();
            kh::db::DataSet& be = DMBelegEK->TB_BelegEK;
            ASSERT_TRUE(be.Locate(QStringLiteral("BE_NUMMER"), 550001));
            whenOrderInfoShows(gezeigt);
            form->BB_AuftragInfo->click();
            prompts.texts.clear();
            ASSERT_TRUE(be.Locate(QStringLiteral("BE_NUMMER"), 550002));
            form->BB_AuftragInfo->click();
            meldungen = prompts.texts;
        }
        window.close();
    });
    ASSERT_TRUE(menu.ActionList1.contains(QStringLiteral("LieferscheineEK")));
    menu.ActionList1.value(QStringLiteral("LieferscheineEK"))->trigger();
    EXPECT_EQ(gezeigt, 150007);
    EXPECT_EQ(meldungen, QStringList{QStringLiteral("keine Auftrag vorhanden !")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The complaint's stock question is asked when the document is started, and
// its answer is what the new header takes.
TEST_P(ProgramPurchaseEntryWindow, ANewComplaintAsksOnceWhetherItBooksStockAndTakesTheAnswer)
{
    registerPurchaseEntryWindows(*dm);
    TFRM_MENUE menu(*session);
    startProgram(menu);
    if (HasFatalFailure())
        return;
    for (const bool bucht : {false, true}) {
        SCOPED_TRACE(bucht ? "answered yes" : "answered no");
        prompts.texts.clear();
        prompts.nein = bucht ? QStringList{} : QStringList{complaintStockQuestion()};
        bool lager = !bucht;
        bool neu = false;
        test::whenModalWindowShows([&](QWidget& window) {
            if (auto* form = qobject_cast<TFrm_EKBeleg*>(&window)) {
                form->FormActivate();
                form->NeuerBelegClick();
                kh::db::DataSet& be = DMBelegEK->TB_BelegEK;
                neu = be.State() == kh::db::DataSetState::Insert;
                lager = be.FieldByName(QStringLiteral("BE_LAGER")).asBoolean();
                if (be.isEditing())
                    be.Cancel();
            }
            window.close();
        });
        ASSERT_TRUE(menu.ActionList1.contains(QStringLiteral("ReklamationEK")));
        menu.ActionList1.value(QStringLiteral("ReklamationEK"))->trigger();
        EXPECT_TRUE(neu);
        EXPECT_EQ(lager, bucht);
        EXPECT_EQ(prompts.texts.count(complaintStockQuestion()), 1) << prompts.texts.join(u'|').toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The "Art" column's line kinds come from the system list "POSARTEN", read at the login.
TEST_P(ProgramPurchaseEntryWindow, TheWindowTakesTheLineKindsOfTheSystemList)
{
    registerPurchaseEntryWindows(*dm);
    db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_M4) VALUES ('TM', '1', ?)"),
              {QStringLiteral("K=Kosten\r\nL=Leihgut")});
    TFRM_MENUE menu(*session);
    startProgram(menu);
    if (HasFatalFailure())
        return;
    QStringList arten{QStringLiteral("nicht geöffnet")};
    test::whenModalWindowShows([&](QWidget& window) {
        if (auto* form = qobject_cast<TFrm_EKBeleg*>(&window))
            arten = form->posarten();
        window.close();
    });
    ASSERT_TRUE(menu.ActionList1.contains(QStringLiteral("LieferscheineEK")));
    menu.ActionList1.value(QStringLiteral("LieferscheineEK"))->trigger();
    EXPECT_EQ(arten, (QStringList{QStringLiteral("K=Kosten"), QStringLiteral("L=Leihgut")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramPurchaseEntryWindow);
