// KHFAX as the program builds it, with only the fax command and the dialog
// replaced: recipient lists from the customers, editing them, and a run.
#include "office/khfax/ui/TFrm_Fax.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "office/common/testsupport/OfficeTenant.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/RecordingPrompts.h"
#include "core/testsupport/tables/StructureTables.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/PathEdit.h"
#include "documentflow/PrinterAccess.h"

#include <QApplication>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>

using namespace kh;
using namespace kh::khfax;

namespace {

class FakeCommand : public FaxCommand
{
public:
    bool found(const QString&) const override { return true; }
    int run(const QString& command, const QStringList& arguments) override
    {
        calls << (QStringList{command} + arguments);
        return 0;
    }
    QList<QStringList> calls;
};

class FaxWindow : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createTables(db(), {"USERTABLE", "PARAMETER", "NUMMERNNEU", "KHBASIS", "PROTOKOLL", "KUNDEN"});
        test::OfficeTenant tenant = test::makeOfficeTenant(tempDir(), isPostgres() ? dbParams().database : QString());
        dm = std::move(tenant.dm);
        auto customer = [&](int nr, const char* name, bool fax, int list, const char* number) {
            test::insertRow(db(), "KUNDEN",
                            {{"KD_NUMMER", nr}, {"KD_NAME1", QString::fromUtf8(name)}, {"KD_FAXVERSAND", fax},
                             {"KD_PREISLISTE", list}, {"KD_LCODE", "49"}, {"KD_ACODE", "40"}, {"KD_FAX", number}});
        };
        customer(1, "Müller Obst- und Gemüsehandel KG", true, 1, "123456");
        customer(2, "Nicht dabei", false, 1, "222");
        customer(3, "Zweite Liste", true, 2, "333");
        document = QDir(tenant.tenantDir).filePath("Liste1.pdf");
        QFile doc(document);
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        doc.write("%PDF");
    }
    void TearDown() override
    {
        window.reset();
        dm.reset();
        DbEngineTest::TearDown();
    }
    TFrm_Fax& open()
    {
        window = createFaxWindow(*dm, {"4", "ANNA"}, hooks, command);
        EXPECT_TRUE(window->created());
        EXPECT_TRUE(window->FormActivate());
        return *window;
    }
    std::unique_ptr<TDM_DB> dm;
    std::unique_ptr<TFrm_Fax> window;
    FaxWindowHooks hooks;
    std::shared_ptr<FakeCommand> command = std::make_shared<FakeCommand>();
    test::RecordingPrompts prompts;
    QString document;
};

} // namespace

TEST_P(FaxWindow, ListsFromTheCustomersEditedByHandAndFaxed)
{
    Empfaenger_Rec typed{QStringLiteral("Neu"), QStringLiteral("43"), QString(), QStringLiteral("5")};
    hooks.neuerEmpfaenger = [&typed](Empfaenger_Rec& r) {
        r = typed;
        return true;
    };
    TFrm_Fax& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Fax-ModulObsthof Müller"));
    EXPECT_EQ(w.DBG_Kunden->rowCount(), 3);
    w.EmpfaengerlisteErstellen();
    ASSERT_EQ(w.LB[0]->count(), 1);
    // The line cuts the name to its 30 characters; the fax below takes it whole.
    EXPECT_EQ(readEntry(w.LB[0]->item(0)->text()).Name, QStringLiteral("Müller Obst- und Gemüsehandel"));
    EXPECT_EQ(w.LB[1]->count(), 1);

    // Without a selected entry "Empfänger löschen" leaves the list alone.
    w.PC_Listen->setCurrentIndex(0);
    w.LB[0]->clearSelection();
    w.LB[0]->setCurrentRow(-1);
    w.EmpfaengerLoeschen();
    EXPECT_EQ(w.LB[0]->count(), 1);

    // A hand-made recipient needs all four values.
    w.EmpfaengerHinzufuegen();
    EXPECT_EQ(w.LB[0]->count(), 1);
    EXPECT_EQ(prompts.texts.last(), QStringLiteral("ungültiger Eintrag !"));
    typed.Vorwahl = QStringLiteral("1");
    w.EmpfaengerHinzufuegen();
    ASSERT_EQ(w.LB[0]->count(), 2);
    EXPECT_EQ(w.LB[0]->item(1)->text().mid(30, 2), QStringLiteral("43"));
    delete w.LB[0]->takeItem(1);

    w.CB[0]->setChecked(true);
    w.FileEditDOKU[0]->setText(document);
    w.CB_FAXTYP->setCurrentIndex(int(FaxRoute::WinFax));
    w.Ed_Prefix->setText(QStringLiteral("0"));
    w.FaxeVersenden();
    ASSERT_EQ(command->calls.size(), 1);
    EXPECT_EQ(command->calls.first(), (QStringList{"sendfax", "-n", "-r", "Testfax", "-d", "Müller Obst- und Gemüsehandel KG@04940123456", document}));
    EXPECT_TRUE(w.Memo->toPlainText().contains(QStringLiteral("...Senden erfolgreich")));

    // The grid writes the fax flag back.
    w.DBG_Kunden->item(1, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(db().selectValue("SELECT KD_FAXVERSAND FROM KUNDEN WHERE KD_NUMMER = 2").toBool());
}

TEST_P(FaxWindow, EnterMovesBetweenTheControlsAndHintsShowInTheStatusBar)
{
    TFrm_Fax& w = open();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.PC->setCurrentWidget(w.Ed_Subject->parentWidget());
    w.Ed_Subject->setFocus();
    QTest::keyClick(w.Ed_Subject, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.CB_FAXTYP);
    QTest::keyClick(w.CB_FAXTYP, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.Ed_Subject);
    // A document by its file dialog, which starts in the tenant directory.
    QString started;
    w.FileEditDOKU[0]->chooser = [&](const QString&, const QString& start) {
        started = start;
        return QDir(dm->MandantVerzeichnis).filePath(QStringLiteral("Preisliste1.pdf"));
    };
    w.FileEditDOKU[0]->setFocus();
    QTest::keyClick(w.FileEditDOKU[0], Qt::Key_F4);
    EXPECT_EQ(started, dm->MandantVerzeichnis);
    EXPECT_TRUE(w.FileEditDOKU[0]->text().endsWith(QStringLiteral("Preisliste1.pdf")));
    // On a document row's button Enter stays its own.
    QTest::keyClick(w.FileEditDOKU[0], Qt::Key_Return);
    EXPECT_TRUE(qobject_cast<QPushButton*>(QApplication::focusWidget()));

    kh::ApplicationHint::instance()->setHint(QStringLiteral("Sendet die Faxe"));
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Sendet die Faxe"));
    kh::ApplicationHint::instance()->setHint(QString());
}

TEST_P(FaxWindow, ChecksOfTheRoutesThatSendNothing)
{
    const QString port = QDir(tempDir()).filePath("ttyS0");
    QFile device(port);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    device.close();
    hooks.comDevice = [&](int n) { return n == 1 ? port : QDir(tempDir()).filePath("fehlt"); };
    QList<QStringList> printed;
    const PrinterAccess saved = printerAccess();
    printerAccess().print = [&](const report::ReportDocument& doc, const DruckJob&) {
        ASSERT_EQ(doc.pages.size(), 1);
        printed << doc.pages.first().elements.first().lines;
    };
    TFrm_Fax& w = open();
    w.CB_COM->setCurrentIndex(0);
    w.ComPortCheck();
    EXPECT_EQ(prompts.texts.last(), QStringLiteral("COM-Port konnte geöffnet werden"));
    w.CB_COM->setCurrentIndex(1);
    w.ComPortCheck();
    EXPECT_EQ(prompts.texts.last(), QStringLiteral("COM-Port Fehler"));

    w.CheckTreiber();
    printerAccess() = saved;
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed.first(), (QStringList{"Protokoll", " Das ist ein Testdruck"}));

    // Both routes log their lists and run no command.
    for (int route : {int(FaxRoute::Modem), int(FaxRoute::FritzFax)}) {
        w.CB_FAXTYP->setCurrentIndex(route);
        w.CB[2]->setChecked(true);
        w.FaxeVersenden();
    }
    EXPECT_EQ(w.Memo->toPlainText().count(QStringLiteral("Aufbereitung für Liste 3 0 Faxe")), 2);
    EXPECT_TRUE(command->calls.isEmpty());
}

KH_INSTANTIATE_DB_TEST(FaxWindow);
