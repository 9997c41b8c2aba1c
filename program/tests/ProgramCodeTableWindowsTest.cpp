// The code-table windows and the query modules in the main program, on both
// engines: DMQUERY and DMSUCHEN take their places in the start-up order over
// the central module's connection, and each menu entry opens its window with
// the entry's caption over the tenant's tables.
#include "core/db/Connection.h"
#include "core/db/Field.h"
#include "program/CodeTableWiring.h"
#include "program/MasterDataWiring.h"
#include "core/report/TDMGLOBAL.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/Tfrm_Mandanten.h"
#include "masterdata/TDMQUERY.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/TDMSUCHEN.h"
#include "masterdata/ui/CodeTableForm.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QHash>

using namespace kh;

namespace {

// Runs one parameterised test that starts the data modules, wires six code-table windows and opens
// each from its menu entry. The order is fixed: startModules() must come first because the wiring
// dereferences DMSTAMM and dm, and the connection is tested only after the login. Each window's
// checks run in a callback registered before its menu action is triggered; they report through
// locals that are compared once trigger() has returned. After the last window the test looks for
// tables left open and for recorded errors.
const char* const kWindows[] = {"TFrm_Pfandart", "TFrm_Steuer", "TFrm_Waehrung",
                                "TFrm_DSD",      "TFrm_AdressGr", "TFrm_Warengruppen"};

QStringList windowNames()
{
    QStringList names;
    for (const char* w : kWindows)
        names << QString::fromLatin1(w);
    return names;
}

class ProgramCodeTableWindows : public test::ProgramWindowsTest
{
protected:
    ProgramCodeTableWindows() : ProgramWindowsTest(windowNames()) {}
};

} // namespace

TEST_P(ProgramCodeTableWindows, QueryModulesTakeTheirPlacesAndTheMenuOpensEachWindow)
{
    const QList<QObject*> created = startModules(true);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The lookups below index created by a name's position in dataModuleClassNames(), so both
    // lists must have the same length before at() is called.
    ASSERT_EQ(created.size(), dataModuleClassNames().size());
    EXPECT_EQ(created.at(dataModuleClassNames().indexOf(QStringLiteral("TDMQUERY")))->objectName(), QStringLiteral("DMQUERY"));
    EXPECT_EQ(created.at(dataModuleClassNames().indexOf(QStringLiteral("TDMSUCHEN")))->objectName(),
              QStringLiteral("DMSUCHEN"));
    ASSERT_NE(DMQUERY, nullptr);
    ASSERT_NE(DMSUCHEN, nullptr);
    // Compares addresses: the query must use dm's own Connection object, not a second one with
    // equal settings.
    EXPECT_EQ(DMQUERY->Qy_Belegliste.connection(), &dm->DB());
    EXPECT_EQ(DMSUCHEN->Qy_LFPartie.connection(), &dm->DB());
    ASSERT_NE(DMSTAMM, nullptr);
    registerCodeTableWindows(*DMSTAMM, *dm);

    TDMGLOBAL reports;
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    // The free evaluation formats its numbers after opening.
    DMQUERY->QAusw.setSQL(QStringLiteral("SELECT * FROM PFANDART"));
    DMQUERY->QAusw.Open();
    EXPECT_EQ(DMQUERY->QAusw.FieldByName(QStringLiteral("PF_EKMENGE")).displayFormat(), QStringLiteral("#,##0.00"));
    DMQUERY->QAusw.Close();

    // action is the key in ActionList1. windowClass carries the kh:: prefix because className() of
    // the meta object returns the qualified name. caption holds umlauts, so it is read with
    // fromUtf8 and the other two with fromLatin1.
    struct Entry { const char* action; const char* windowClass; const char* caption; };
    const Entry entries[] = {
        {"Pfandarten", "kh::TFrm_Pfandart", "Pfandkisten"},
        {"Steuerschluessel", "kh::TFrm_Steuer", "Steuerschlüssel"},
        {"Waehrungen", "kh::TFrm_Waehrung", "Währungen"},
        {"DSDDaten", "kh::TFrm_DSD", "DSD-Stammdaten"},
        {"Adressgruppen", "kh::TFrm_AdressGr", "Adressgruppen"},
        {"Warengruppen", "kh::TFrm_Warengruppen", "Warengruppen"},
    };
    // By keys alone: Ctrl+Tab and Ctrl+Shift+Tab leave the grid, Insert adds
    // a record from the grid as from a field and puts the focus where the
    // navigator's insert button puts it.
    const auto keys = [](CodeTableForm& form) {
        // Focus checks need an active window. A failing ASSERT in this lambda leaves only the
        // lambda, so the caller still reaches window.close().
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.Grid->setFocus();
        QTest::keyClick(form.Grid, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_FALSE(form.Grid->hasFocus());
        // isAncestorOf() is false for a null pointer, so the check also fails if the focus is lost
        // altogether.
        EXPECT_TRUE(form.isAncestorOf(QApplication::focusWidget()));
        form.Grid->setFocus();
        QTest::keyClick(form.Grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(form.Grid->hasFocus());
        // Counted before the inserts. Each one is cancelled, which also takes the table out of
        // Insert for the next round, so the count must be the same at the end.
        const int rows = form.table().RecordCount();
        for (QWidget* from : {static_cast<QWidget*>(form.Grid), static_cast<QWidget*>(form.Detail->findChild<QLineEdit*>())}) {
            ASSERT_TRUE(from);
            from->setFocus();
            QTest::keyClick(from, Qt::Key_Insert);
            EXPECT_EQ(form.table().State(), kh::db::DataSetState::Insert) << from->objectName().toStdString();
            // Forms without an EinfuegeFeld skip the focus check.
            if (form.EinfuegeFeld) {
                EXPECT_TRUE(form.EinfuegeFeld->hasFocus());
            }
            form.table().Cancel();
        }
        EXPECT_EQ(form.table().RecordCount(), rows);
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.action);
        // Fresh for every entry: if no window shows, or one of another class, tableOpen stays
        // false and the checks after the trigger fail.
        QString opened, caption;
        bool tableOpen = false;
        test::whenModalWindowShows([&](QWidget& window) {
            opened = QString::fromLatin1(window.metaObject()->className());
            caption = window.windowTitle();
            if (auto* form = qobject_cast<CodeTableForm*>(&window)) {
                form->FormActivate();
                tableOpen = form->table().Active();
                keys(*form);
            }
            window.close();
        });
        // value() gives a default entry for an unknown key, so a missing action has to stop the
        // test before the call through the pointer.
        ASSERT_TRUE(menu.ActionList1.contains(QString::fromLatin1(e.action)));
        menu.ActionList1.value(QString::fromLatin1(e.action))->trigger();
        EXPECT_EQ(opened, QString::fromLatin1(e.windowClass));
        EXPECT_EQ(caption, QString::fromUtf8(e.caption));
        EXPECT_TRUE(tableOpen);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Closing a window must close its table again; checked for the first and the last entry.
    EXPECT_FALSE(DMSTAMM->TB_Pfandart.Active());
    EXPECT_FALSE(DMSTAMM->Tb_WarenGr.Active());
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT WA_NR FROM WAEHRUNG")).toInt(), 1) << "the home currency";
}

KH_INSTANTIATE_DB_TEST(ProgramCodeTableWindows);
