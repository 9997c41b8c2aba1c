// The maintenance windows in the main program, on both engines: the data
// modules TDMABSCHLUSS and TDMCHECK take their places over the central
// module's connection, and the menu entries open the table service, the data
// check and the closing with their captions; the table service packs in file
// order and logs a table another program holds in red.
#include "program/tests/ProgramWindowsFixture.h"

#include "core/app/TDM_DB.h"
#include "core/db/Table.h"
#include "core/testsupport/ModalDialog.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Reorg.h"
#include "maintenance/common/TDMABSCHLUSS.h"
#include "maintenance/common/TDMCHECK.h"
#include "maintenance/common/ui/ClosingProtocolReport.h"
#include "maintenance/common/ui/TFrm_Auslagerung.h"
#include "maintenance/common/ui/TFrm_Datencheck.h"

#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/Tfrm_Mandanten.h"
#include "core/app/UserRights.h"
#include "program/tests/ProgramTenantFixture.h"

#include "core/report/Report.h"
#include "core/report/ReportFileOutput.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QApplication>
#include <QTimer>
#include <QButtonGroup>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace kh;

namespace {

// Runs steps on the next modal window that is no notice. The notices the
// maintenance windows show when they open are answered with OK whenever
// they come, also from inside the steps.
// ready tells when the window has done what it does on opening (its notice
// runs a loop of its own, in which the steps must not start).
void whenWindowShows(std::function<void(QWidget&)> steps,
                     std::function<bool(QWidget&)> ready = [](QWidget& w) { return QApplication::activeWindow() == &w; })
{
    QTimer* notices = test::modalHookTimer(5);
    QObject::connect(notices, &QTimer::timeout, [] {
        if (QWidget* window = QApplication::activeModalWidget(); window && qobject_cast<TFrm_Hinweis*>(window))
            window->close();
    });
    QTimer* timer = test::modalHookTimer(10);
    QObject::connect(timer, &QTimer::timeout, [timer, notices, steps, ready] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || qobject_cast<TFrm_Hinweis*>(window) || !ready(*window))
            return;
        timer->stop();
        timer->deleteLater();
        steps(*window);
        notices->stop();
        notices->deleteLater();
    });
}

// The table service is ready once it has read the structure file. It is
// activated by the test where the offscreen screen does not; a second
// activation does nothing while the first one still shows its notice.
bool tableServiceReady(QWidget& w)
{
    auto* reorg = qobject_cast<TFrm_Reorg*>(&w);
    if (reorg)
        reorg->FormActivate();
    return reorg && !reorg->fileOrder().isEmpty();
}

// Closes it; the program logs on again after the table service.
void closeTableService(QWidget& window)
{
    window.close();
    test::whenLoginDialogShows([](Tfrm_Mandanten& d) { test::login(d, SuperuserName, QStringLiteral("Geheim-1")); });
}

class ProgramMaintenanceWindows : public test::ProgramWindowsTest
{
protected:
    ProgramMaintenanceWindows() : ProgramWindowsTest({}) {}
};

} // namespace

TEST_P(ProgramMaintenanceWindows, TheMenuOpensTheCheckTheClosingAndTheTableService)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    ASSERT_NE(DMCHECK, nullptr);
    ASSERT_NE(DMABSCHLUSS, nullptr);
    EXPECT_EQ(&DMCHECK->DB, &dm->DB());
    EXPECT_EQ(&DMABSCHLUSS->DB, &dm->DB());

    // The data check's first activation opens the master-data parameter
    // table, which adds its missing design row.
    const QString designRow = QStringLiteral("SELECT COUNT(*) FROM KHBASIS WHERE KH_ART = 'FI' AND KH_IND1 = '2' "
                                             "AND KH_IND2 = 'INFO'");
    db().exec(QStringLiteral("DELETE FROM KHBASIS WHERE KH_ART = 'FI' AND KH_IND1 = '2' AND KH_IND2 = 'INFO'"));
    int designRows = -1;
    // The closing shows the tenant's fiscal year and, apart from it, its company.
    ASSERT_EQ(db().exec(QStringLiteral("UPDATE PARAMETER SET PA_GJAHRVON = ?, PA_GJAHRBIS = ?, PA_ABGBIS = ?, "
                                       "PA_FIRMENNAME1 = ?, PA_FIRMENSTRASSE = ?, PA_FIRMENORT = ?"),
                        {QDate(2013, 1, 1), QDate(2013, 12, 31), QDate(2012, 12, 31), QStringLiteral("Gemüsehof Nord"),
                         QStringLiteral("Deichweg 1"), QStringLiteral("Husum")}),
              1);
    struct Entry { const char* action; const char* windowClass; const char* caption; };
    const Entry entries[] = {{"Datenpruefung", "kh::TFrm_Datencheck", "Datenprüfung"},
                             {"Abschluss", "kh::TFrm_Auslagerung", "Datenauslagerung"}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.action);
        QString opened, caption, protocol, group, fiscalYear, company;
        whenWindowShows([&](QWidget& window) {
            opened = QString::fromLatin1(window.metaObject()->className());
            caption = window.windowTitle();
            if (auto* check = qobject_cast<TFrm_Datencheck*>(&window)) {
                designRows = db().selectValue(designRow).toInt();
                // The document check on the program's tenant, its lines in the protocol.
                check->SB_BelegClick();
                protocol = check->MEMO->toPlainText();
            }
            if (auto* ab = qobject_cast<TFrm_Auslagerung*>(&window)) {
                protocol = ab->Memo->toPlainText();
                group = ab->GB_Abschluss->title();
                fiscalYear = ab->Memo1->toPlainText();
                company = ab->Memo2->toPlainText();
            }
            window.close();
        });
        menu.ActionList1.value(QString::fromLatin1(e.action))->trigger();
        EXPECT_EQ(opened, QString::fromLatin1(e.windowClass));
        EXPECT_EQ(caption, QString::fromUtf8(e.caption));
        EXPECT_FALSE(protocol.isEmpty());
        if (opened == QLatin1String("kh::TFrm_Auslagerung")) {
            EXPECT_EQ(group, QStringLiteral("Datenauslagerung/Archivierung"));
            EXPECT_EQ(fiscalYear, QStringLiteral("Geschäftsjahr von : 01.01.2013\nGeschäftsjahr bis : 31.12.2013\n"
                                                 "abrechnen bis : 31.12.2012"));
            EXPECT_EQ(company, QStringLiteral("Gemüsehof Nord\nDeichweg 1\nHusum"));
        }
    }
    EXPECT_EQ(designRows, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_P(ProgramMaintenanceWindows, TheTableServicePacksInFileOrderAndSkipsATableInUse)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    // Another program holds KUNDEN open.
    auto other = openSecondConnection();
    db::Table kunden(*other, QStringLiteral("KUNDEN"));
    kunden.Open();
    QStringList log, fileOrder;
    QStringList red;
    whenWindowShows([&](QWidget& window) {
        auto* reorg = qobject_cast<TFrm_Reorg*>(&window);
        ASSERT_NE(reorg, nullptr);
        fileOrder = reorg->fileOrder();
        reorg->RG_Typ->button(2)->click();
        EXPECT_FALSE(reorg->RxCLB_Tabellen->isEnabled());
        reorg->SB_StartClick();
        for (int i = 0; i < reorg->ListBox1->count(); ++i) {
            log << reorg->ListBox1->item(i)->text();
            if (reorg->ListBox1->item(i)->foreground().color() == Qt::red)
                red << reorg->ListBox1->item(i)->text();
        }
        closeTableService(window);
    }, tableServiceReady);
    menu.ActionList1.value(QStringLiteral("Reorganisation"))->trigger();
    EXPECT_TRUE(dm->Connected());
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.first().endsWith(QStringLiteral(" START")));
    EXPECT_TRUE(log.last().endsWith(QStringLiteral(" ENDE")));
    QStringList packed;
    for (const QString& l : log)
        if (l.endsWith(QStringLiteral(" Tabelle gepackt !")))
            packed << l.section(u' ', 0, 0);
    QStringList expected = fileOrder;
    expected.removeAll(QStringLiteral("KUNDEN"));
    EXPECT_EQ(packed, expected);
    ASSERT_EQ(red.size(), 1) << log.join('\n').toStdString();
}

// "Tabellen leeren" asks twice; a declined warning empties nothing, a
// confirmed one empties the chosen table only.
TEST_P(ProgramMaintenanceWindows, TheTableServiceEmptiesOnlyAfterTheWarningIsConfirmed)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER) VALUES (10001), (10002)"));
    db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER) VALUES (20001)"));
    const QString warning = QStringLiteral("ACHTUNG! Es werden die Tabellen komplett geleert. Sind sie sich sicher? "
                                           "Alle anderen Anwender müssen KISTENHOF2000 beenden.");
    // The warning offers OK and Cancel: answered by script.
    struct Answers : kh::Prompts
    {
        int show(kh::PromptKind, const QString&, const QString& text, int buttons) override
        {
            texts << text;
            if (buttons & kh::PromptCancel)
                return confirm ? kh::PromptOk : kh::PromptCancel;
            return (buttons & kh::PromptYes) ? kh::PromptYes : kh::PromptOk;
        }
        QStringList texts;
        bool confirm = false;
    } answers;
    QList<QStringList> logs;
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        answers.confirm = confirm;
        whenWindowShows([&](QWidget& window) {
            auto* reorg = qobject_cast<TFrm_Reorg*>(&window);
            ASSERT_NE(reorg, nullptr);
            kh::setPrompts(&answers);
            reorg->RG_Typ->button(4)->click();
            for (int i = 0; i < reorg->RxCLB_Tabellen->count(); ++i)
                reorg->RxCLB_Tabellen->item(i)->setCheckState(
                    reorg->RxCLB_Tabellen->item(i)->text() == QStringLiteral("KUNDEN") ? Qt::Checked : Qt::Unchecked);
            reorg->SB_StartClick();
            QStringList log;
            for (int i = 0; i < reorg->ListBox1->count(); ++i)
                log << reorg->ListBox1->item(i)->text();
            logs << log;
            kh::setPrompts(&prompts);
            closeTableService(window);
        }, tableServiceReady);
        menu.ActionList1.value(QStringLiteral("Reorganisation"))->trigger();
        ASSERT_TRUE(dm->Connected());
        EXPECT_TRUE(answers.texts.contains(QStringLiteral("Tabellen werden geleert")));
        EXPECT_TRUE(answers.texts.contains(warning));
        answers.texts.clear();
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM KUNDEN")).toInt(), confirm ? 0 : 2);
        EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM LIEFER")).toInt(), 1);
    }
    ASSERT_EQ(logs.size(), 2);
    EXPECT_FALSE(logs[0].contains(QStringLiteral("Tabellen werden geleert"))) << logs[0].join('\n').toStdString();
    EXPECT_TRUE(logs[1].contains(QStringLiteral("Tabellen werden geleert"))) << logs[1].join('\n').toStdString();
}

// "Protokoll drucken": A4, the header with the closing year, the whole
// protocol over as many pages as it needs, and the page count in the footer.
TEST(ClosingProtocolReport, PrintsTheWholeProtocolOnA4WithYearAndPageCount)
{
    QStringList protokoll;
    for (int i = 0; i < 150; ++i)
        protokoll << QStringLiteral("Belege 2024: %1").arg(i);
    report::Report r;
    jahresabschlussReport(r, protokoll, 2024);
    QTemporaryDir dir;
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("abschluss.pdf"));
    report::printPdfFile(r, pdf, false);
    auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(.2\\d)? x (841.89|842) pts \\(A4\\)"))))
        << info.toStdString();
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Protokoll Jahresabschluss")));
    EXPECT_TRUE(text.contains(QStringLiteral("Abschlussjahr: 2024")));
    EXPECT_TRUE(text.contains(QStringLiteral("Belege 2024: 0")));
    EXPECT_TRUE(text.contains(QStringLiteral("Belege 2024: 149")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Seite 1 von [2-9]")))) << "150 lines need more than a page";
}

KH_INSTANTIATE_DB_TEST(ProgramMaintenanceWindows);
