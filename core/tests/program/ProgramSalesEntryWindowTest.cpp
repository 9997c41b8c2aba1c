// The sales entry window in the main program, on both engines: a customer
// number typed into a new document is found in the master-data customer
// table, whether or not another window opened that table before.
#include "core/app/DocumentContext.h"
#include "core/program/DocumentWiring.h"
#include "core/program/MasterDataWiring.h"
#include "core/program/SalesEntryWiring.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/tests/program/ProgramWindowsFixture.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "documents/TDMBelegVK.h"
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/ui/VKBelegposGrid.h"
#include "masterdata/TDMSTAMM.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QLineEdit>

using namespace kh;

namespace {

// Base for the three tests below, which open the sales entry window from a real menu. The module
// owner and the list of window classes belong to the base fixture, whose TearDown releases both.
class ProgramSalesEntryWindow : public test::ProgramWindowsTest
{
protected:
    ProgramSalesEntryWindow() : ProgramWindowsTest({VKBelegFensterKlasse}) {}

    // Logs in on the menu and starts the master-data and document modules.
    void startProgram(TFRM_MENUE& menu)
    {
        // The login comes first because the modules are created on the connection it opens. A
        // failed ASSERT leaves only this function, so callers have to check HasFatalFailure
        // themselves.
        logIn(menu);
        ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
        modules = std::make_unique<QObject>();
        QHash<QString, std::function<QObject*(QObject*)>> factories;
        addMasterDataModules(factories);
        addDocumentModules(factories);
        createDataModules(modules.get(), dataModuleSlots(factories));
        ASSERT_NE(DMSTAMM, nullptr);
        ASSERT_NE(DMBelegVK, nullptr);
        // The customer's account shown under the lines.
        test::createViews(db(), {QStringLiteral("AABELEG")});
    }
};

} // namespace

TEST_P(ProgramSalesEntryWindow, ATypedCustomerNumberFillsTheHeaderOfANewDeliveryNote)
{
    registerSalesEntryWindows(*dm);
    TFRM_MENUE menu(*session);
    startProgram(menu);
    // Stops here when the start failed, before the module pointers are used.
    if (HasFatalFailure())
        return;
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_ORT, KD_PREISLISTE) "
                             "VALUES (10000, 'Gemüse Meier', 'Hamburg', 1)"));

    // As after the customer window was opened and closed again from the menu.
    ASSERT_FALSE(DMSTAMM->TB_Kunden.Active());
    // Filled inside the window's callback and checked after the window has closed. The empty
    // values make the checks fail if the callback meets a window of another class.
    QString name, ort;
    qint64 adresse = 0;
    // Has to be set up before the action is triggered: the window is modal, so trigger returns
    // only once it is closed.
    test::whenModalWindowShows([&](QWidget& window) {
        if (auto* form = qobject_cast<TFrm_VKBeleg*>(&window)) {
            form->FormActivate();
            form->NeuerBelegClick();
            form->Ed_Kunde->setText(QStringLiteral("10000"));
            // Setting the text moves no focus, so the handler for leaving the field is called
            // directly. It looks up customer 10000 and copies KD_NAME1 and KD_ORT into BE_NAME1
            // and BE_ORT of the new header.
            form->KundeVerlassen();
            kh::db::DataSet& be = DMBelegVK->TB_BelegVK;
            adresse = be.FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger();
            name = be.FieldByName(QStringLiteral("BE_NAME1")).asString().trimmed();
            ort = be.FieldByName(QStringLiteral("BE_ORT")).asString().trimmed();
        }
        // Stands outside the class check, so that an unexpected modal window is closed too instead
        // of blocking the test.
        window.close();
    });
    ASSERT_TRUE(menu.ActionList1.contains(QStringLiteral("LieferscheinVK")));
    menu.ActionList1.value(QStringLiteral("LieferscheinVK"))->trigger();
    EXPECT_EQ(adresse, 10000);
    EXPECT_EQ(name, QStringLiteral("Gemüse Meier"));
    EXPECT_EQ(ort, QStringLiteral("Hamburg"));
    // Closed again with the window, as it was found.
    EXPECT_FALSE(DMSTAMM->TB_Kunden.Active());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The line grid hands typed kinds to the module's field rules: an unknown
// line kind or price kind is refused and the line keeps its value.
TEST_P(ProgramSalesEntryWindow, TheLineGridRefusesAnUnknownLineKindOrPriceKind)
{
    registerSalesEntryWindows(*dm);
    TFRM_MENUE menu(*session);
    startProgram(menu);
    if (HasFatalFailure())
        return;
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10000, 'Gemüse Meier')"));
    QStringList gemeldet;
    QStringList nachher;
    test::whenModalWindowShows([&](QWidget& window) {
        if (auto* form = qobject_cast<TFrm_VKBeleg*>(&window)) {
            form->FormActivate();
            form->NeuerBelegClick();
            form->Ed_Kunde->setText(QStringLiteral("10000"));
            form->KundeVerlassen();
            auto* grid = qobject_cast<VKBelegposGrid*>(form->DBG_Belegpos);
            if (grid) {
                grid->betreten();
                QAbstractItemModel* model = grid->model();
                // A line still being edited is taken as the last row of the model, otherwise the
                // first row is used. With a single line both give row 0.
                const int row = DMBelegVK->Tb_BelegPosVK.isEditing() ? model->rowCount() - 1 : 0;
                // Each pair names a field and a value its rules do not know. The column is found
                // by the field name the header carries under UserRole, so the test does not depend
                // on column order, and setData with EditRole hands the value over as an editor
                // would.
                for (const auto& [feld, wert] : {std::pair{"BP_POSART", "X"}, std::pair{"BP_PREISART", "7"}}) {
                    for (int c = 0; c < model->columnCount(); ++c)
                        if (model->headerData(c, Qt::Horizontal, Qt::UserRole).toString() == QLatin1String(feld))
                            model->setData(model->index(row, c), QString::fromLatin1(wert), Qt::EditRole);
                    // Read straight from the dataset after the refused entry, so it shows what the
                    // line really holds: A for the line kind, 0 for the price kind.
                    nachher << DMBelegVK->Tb_BelegPosVK.FieldByName(QLatin1String(feld)).asString().trimmed();
                }
                // Taken before Cancel and close, so that nothing these report is counted with the
                // refusals.
                gemeldet = errors;
                errors.clear();
                if (DMBelegVK->Tb_BelegPosVK.isEditing())
                    DMBelegVK->Tb_BelegPosVK.Cancel();
            }
        }
        window.close();
    });
    menu.ActionList1.value(QStringLiteral("LieferscheinVK"))->trigger();
    // One message for each refused value. A field without a matching column would never be set and
    // would leave the count short.
    ASSERT_EQ(gemeldet.size(), 2) << gemeldet.join(u'|').toStdString();
    for (const QString& e : gemeldet)
        EXPECT_TRUE(e.endsWith(QStringLiteral("Eingaben fehlerhaft !"))) << e.toStdString();
    EXPECT_EQ(nachher, (QStringList{QStringLiteral("A"), QStringLiteral("0")}));
}

// The complaint's stock question is asked when the document is started, and
// its answer is what the new header takes.
TEST_P(ProgramSalesEntryWindow, ANewComplaintAsksOnceWhetherItBooksStockAndTakesTheAnswer)
{
    registerSalesEntryWindows(*dm);
    TFRM_MENUE menu(*session);
    startProgram(menu);
    if (HasFatalFailure())
        return;
    for (const bool bucht : {false, true}) {
        SCOPED_TRACE(bucht ? "answered yes" : "answered no");
        prompts.texts.clear();
        // Questions listed in nein are answered with no, and an empty list means yes to
        // everything. In the first round the stock question is therefore declined, in the second
        // accepted.
        prompts.nein = bucht ? QStringList{} : QStringList{complaintStockQuestion()};
        // Starts as the opposite of the expected answer. In the yes round it is false and must
        // become true, so a callback that never reads the field fails the test.
        bool lager = !bucht;
        bool neu = false;
        test::whenModalWindowShows([&](QWidget& window) {
            if (auto* form = qobject_cast<TFrm_VKBeleg*>(&window)) {
                form->FormActivate();
                form->NeuerBelegClick();
                kh::db::DataSet& be = DMBelegVK->TB_BelegVK;
                neu = be.State() == kh::db::DataSetState::Insert;
                lager = be.FieldByName(QStringLiteral("BE_LAGER")).asBoolean();
                // Drops the unsaved header, so the window closes without a pending record and the
                // second round begins with a new one.
                if (be.isEditing())
                    be.Cancel();
            }
            window.close();
        });
        ASSERT_TRUE(menu.ActionList1.contains(QStringLiteral("ReklamationVK")));
        menu.ActionList1.value(QStringLiteral("ReklamationVK"))->trigger();
        EXPECT_TRUE(neu);
        EXPECT_EQ(lager, bucht);
        // Exactly one, since asking again later in the same document would be as wrong as not
        // asking.
        EXPECT_EQ(prompts.texts.count(complaintStockQuestion()), 1) << prompts.texts.join(u'|').toStdString();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramSalesEntryWindow);
