// The sales entry window in the main program, on both engines: what it shows
// beside the lines (article count, "LagerKZ", complaint reasons), the
// presence marker while it is open, and in a cash sale the blue bar of a
// document without stock, the customer's info text and open items.
#include "program/CodeTableWiring.h"
#include "program/DocumentWiring.h"
#include "program/MasterDataWiring.h"
#include "program/ProgramWiring.h"
#include "program/SalesEntryWiring.h"
#include "core/base/GlobalUserFiles.h"
#include "core/testsupport/ModalDialog.h"
#include "core/testsupport/tables/StructureTables.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_SQL.h"
#include "documentflow/ui/TFrm_OPForm.h"
#include "documents/TDMBelegVK.h"
#include "documents/ui/TFrm_VKBeleg.h"
#include "masterdata/CodeLists.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/ui/TFrm_Adresssuche.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace kh;

namespace {

// Runs steps on the next shown modal window of class W (other windows are left alone).
template<class W>
void wennFenster(std::function<void(W&)> steps)
{
    // Each timeout looks at the active modal window again. One of another class, or one not yet
    // visible, is left for a later timeout, so the hook can be set well before its window exists.
    QTimer* timer = test::modalHookTimer(10);
    QObject::connect(timer, &QTimer::timeout, [timer, steps] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        // The timer stops before the steps run, because they may open a further modal window whose
        // event loop would fire it again. It is deleted later since this code still runs inside
        // its own signal.
        timer->stop();
        timer->deleteLater();
        steps(*w);
    });
}

class ProgramSalesEntryLineDetails : public test::ProgramWindowsTest
{
protected:
    ProgramSalesEntryLineDetails() : ProgramWindowsTest({VKBelegFensterKlasse}) {}

    // Logged in, with the modules of the sales entry started.
    void starten(TFRM_MENUE& menu)
    {
        // The procedures and windows are registered before the login and the modules are created
        // after it, when dm is connected.
        registerProgramProcedures();
        registerSalesEntryWindows(*dm);
        logIn(menu);
        // A fatal failure leaves only this method, so each test asks HasFatalFailure() after
        // calling it.
        ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
        modules = std::make_unique<QObject>();
        QHash<QString, std::function<QObject*(QObject*)>> factories;
        addMasterDataModules(factories);
        addQueryModules(factories);
        addDocumentModules(factories);
        createDataModules(modules.get(), dataModuleSlots(factories));
        ASSERT_NE(DMBelegVK, nullptr);
        test::createViews(db(), {QStringLiteral("AABELEG"), QStringLiteral("OPLISTE")});
        // Customer 10000 is the one both tests work with. Its KD_INFO text is what the cash sale
        // test expects to read in the info window.
        db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_SUCHNAME, KD_ORT, KD_PREISLISTE, KD_INFOOK, KD_INFO) "
                                 "VALUES (10000, 'Gemüse Meier', 'MEIER', 'Hamburg', 1, ?, 'Nur gegen Vorkasse')"),
                  {true});
    }
    // The user's "WA" markers below the tenant's USER directory.
    QString anwesend() const { return IsUserInDummy(dm->UserVerzeichnis, QStringLiteral("WA")); }
    // Options count from 1, so option n is the character at n - 1, and n must be at least 1. A
    // string that is too short is first filled with '0': from an empty one, option 67 gives 66
    // zeros and then the value. Only the copy in dm->Parameter changes, not the PARAMETER table.
    void setVkOption(int n, QChar wert)
    {
        QString& o = dm->Parameter.vkOptionen;
        if (o.size() < n)
            o = o.leftJustified(n, u'0');
        o[n - 1] = wert;
    }
};

} // namespace

TEST_P(ProgramSalesEntryLineDetails, LinesShowTheirCountStockMarkAndComplaintReasonWhileTheWindowMarksItsUser)
{
    TFRM_MENUE menu(*session);
    starten(menu);
    if (HasFatalFailure())
        return;
    // A complaint with an article line that booked no stock and a text line.
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, BE_LAGER, "
                             "BE_WAEHRKZ, BE_WAEHRFAKT) VALUES ('V', 'K', 1, 10000, 'Gemüse Meier', ?, ?, 1, 1)"),
              {QDate(2026, 3, 2), false});
    // Position 5 is an article line and position 10 a text line, both stored without stock. The
    // window must therefore count 1, not 2.
    for (const auto& [posnr, art, lager] : {std::tuple{5, "A", false}, std::tuple{10, "T", false}})
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                 "BP_HAUPTARTIKEL, BP_BEZEICHNUNG, BP_ADRESSNR, BP_LAGER, BP_KART_ANZAHL, BP_MENGE, "
                                 "BP_EINZELPREIS, BP_NETTO) "
                                 "VALUES ('V', 'K', 1, ?, ?, '1', 'Äpfel', 10000, ?, 10, 10, 2, 20)"),
                  {posnr, QString::fromLatin1(art), lager});
    const QStringList gruende = [] {
        QStringList out;
        for (const QString& zeile : seedReklamationen())
            out << zeile.section(u'=', 1);
        return out;
    }();
    // The steps below choose the entry at index 1, which needs at least two reasons.
    ASSERT_GE(gruende.size(), 2);

    // The complaint runs all checks. The delivery note only has to set the user marker and keep
    // the complaint group hidden.
    struct Fall
    {
        const char* aktion;
        bool reklamation;
    };
    for (const Fall& fall : {Fall{"ReklamationVK", true}, Fall{"LieferscheinVK", false}}) {
        SCOPED_TRACE(fall.aktion);
        // lagerNachher starts as true and the other flags as false, so the checks on a complaint
        // fail if the steps never ran.
        bool offenAnwesend = false, gruppe = false, lagerFrei = false, lagerNachher = true;
        QString anzahl, gewaehlt;
        QStringList angeboten;
        test::whenModalWindowShows([&](QWidget& window) {
            auto* form = qobject_cast<TFrm_VKBeleg*>(&window);
            if (form) {
                form->FormActivate();
                // The marker is read while the window is still open. After the trigger returns,
                // the same call must find nothing.
                offenAnwesend = anwesend().contains(QStringLiteral(".WA$"));
                gruppe = form->GB_REKLAMATION->isVisibleTo(form);
                if (fall.reklamation) {
                    kh::db::DataSet& bp = DMBelegVK->Tb_BelegPosVK;
                    // The cursor has to stand on position 5, the line whose stored values are
                    // queried at the end.
                    bp.First();
                    anzahl = form->LB_Anzahl->text();
                    lagerFrei = form->DBC_Lager->isEnabled();
                    for (int i = 0; i < form->DBCB_Reklamation->count(); ++i)
                        angeboten << form->DBCB_Reklamation->itemText(i);
                    // A reason chosen for a stored line is stored with it.
                    form->DBCB_Reklamation->setCurrentIndex(1);
                    // Setting the index from code doesn't emit activated in Qt, which only a
                    // user's choice does. Without this line the form would not hear of the choice
                    // through that signal.
                    emit form->DBCB_Reklamation->activated(1);
                    // This is the code behind the entry, not its text, and it is what BP_KZ1 must
                    // hold afterwards.
                    gewaehlt = form->DBCB_Reklamation->currentData().toString();
                    // Ticking "LagerKZ" makes the line stock-effective for good.
                    form->DBC_Lager->click();
                    // The box was enabled before the click and must be disabled after it, so the
                    // tick can't be taken back here.
                    lagerNachher = form->DBC_Lager->isEnabled();
                }
            }
            window.close();
        });
        ASSERT_TRUE(menu.ActionList1.contains(QLatin1String(fall.aktion)));
        menu.ActionList1.value(QLatin1String(fall.aktion))->trigger();
        EXPECT_TRUE(offenAnwesend);
        EXPECT_EQ(anwesend(), QString()) << "the marker goes with the window";
        EXPECT_EQ(gruppe, fall.reklamation);
        if (!fall.reklamation)
            continue;
        EXPECT_EQ(anzahl, QStringLiteral("1")) << "only article lines count";
        EXPECT_TRUE(lagerFrei);
        EXPECT_FALSE(lagerNachher);
        EXPECT_EQ(angeboten, gruende);
        EXPECT_FALSE(gewaehlt.isEmpty());
        // The values are read from the table and not from the form, which shows that the choice
        // and the tick reached the database. Trimming drops any padding of the column.
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT BP_KZ1 FROM BELEGPOS WHERE BP_POSNR = 5")).toString().trimmed(),
                  gewaehlt);
        EXPECT_TRUE(db().selectValue(QStringLiteral("SELECT BP_LAGER FROM BELEGPOS WHERE BP_POSNR = 5")).toBool());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The windows follow one another from a single call: customer search, info text, open items. Each
// hook is set inside the steps of the window before it, and just ahead of the action that leads
// on.
TEST_P(ProgramSalesEntryLineDetails, CashSaleWithoutStockIsBlueAndAChosenCustomerBringsInfoAndOpenItems)
{
    TFRM_MENUE menu(*session);
    starten(menu);
    if (HasFatalFailure())
        return;
    // Cash sales book no stock (67) and check the open items (68).
    setVkOption(67, u'1');
    setVkOption(68, u'1');
    bool blau = false;
    QString infoTitel, infoText;
    // No customer has this number, so it remains only if the open items window never showed.
    qint64 opKunde = -1;
    test::whenModalWindowShows([&](QWidget& window) {
        if (auto* form = qobject_cast<TFrm_VKBeleg*>(&window)) {
            form->FormActivate();
            form->NeuerBelegClick();
            // The colour is read right after the new document starts, before a customer is chosen.
            // A property that was never set reads as false.
            blau = form->Panel1->property("blau").toBool();
            // The customer search takes the customer; its info text and its open items follow.
            wennFenster<TFrm_Adresssuche>([&](TFrm_Adresssuche& suche) {
                // The hook for the info window must be waiting before BB_OK is clicked, since the
                // click brings the next window up.
                wennFenster<TFrm_SQL>([&](TFrm_SQL& info) {
                    infoTitel = info.windowTitle();
                    infoText = info.DBMemo->toPlainText();
                    wennFenster<TFrm_OPForm>([&](TFrm_OPForm& op) {
                        // The number comes from the document header while the open items window
                        // shows, so 10000 also proves that the chosen customer had reached the
                        // header by then.
                        opKunde = DMBelegVK->TB_BelegVK.FieldByName(QStringLiteral("BE_ADRESSNR")).asInteger();
                        op.close();
                    });
                    info.close();
                });
                suche.BB_OK->click();
            });
            form->Ed_Kunde->clear();
            // The search starts from an emptied customer field, and the hook set above answers it.
            form->KundeSuchen();
        }
        window.close();
    });
    // Everything above runs within this call, so the results can be checked as soon as it returns.
    menu.ActionList1.value(QStringLiteral("Barverkauf"))->trigger();
    EXPECT_TRUE(blau);
    EXPECT_EQ(infoTitel, QStringLiteral("Info"));
    EXPECT_EQ(infoText, QStringLiteral("Nur gegen Vorkasse"));
    EXPECT_EQ(opKunde, 10000);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramSalesEntryLineDetails);
