// The four programs of their own as they start, on both engines: each builds
// its window through its own start-up on the fixture tenant, with only the
// login, the tenant picker and the notices answered by the test.
#include "maintenance/shells/ui/Shells.h"

#include "core/app/ErrorTags.h"
#include "core/app/SystemIdentity.h"
#include "core/ui/ApplicationHint.h"
#include "core/app/TDM_DB.h"
#include "core/app/Users.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/TFrm_Reorg.h"
#include "core/ui/UiServices.h"
#include "core/app/TDM_DB.h"
#include "documentflow/ui/TFrm_AUBeleg.h"
#include "documentflow/ui/TFrm_Standarddruck.h"
#include "maintenance/common/TDMABSCHLUSS.h"
#include "maintenance/common/TDMCHECK.h"
#include "maintenance/common/ui/TFrm_Auslagerung.h"
#include "maintenance/common/ui/TFrm_Datencheck.h"
#include "masterdata/TDMSTAMM.h"
#include "program/ProgramStart.h"
#include "program/tests/ProgramWindowsFixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QFile>
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>

using namespace kh;
using namespace kh::shells;

namespace {

// Closes every notice window as soon as it shows and keeps its text.
class Notices
{
public:
    // Modal windows run their own nested event loop, in which this timer still fires; without it
    // the first notice would block the test for good.
    Notices()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* n = qobject_cast<TFrm_Hinweis*>(QApplication::activeModalWidget()); n && n->isVisible()) {
                // The text is read before the close; one notice is handled per tick, and a notice
                // behind it becomes the active modal widget for a later tick.
                texts << n->LB_Hinweis->text();
                n->close();
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Several rounds, because handling one event can post others that the next round has to deliver.
// The window is not looked at; pending events of the whole application are processed.
void settle(QWidget& w)
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    Q_UNUSED(w);
}

// Fixture for the TEST_P tests: it scripts login, tenant picker, prompts and notices, counts
// logins and tenant picks, and builds each program's window by start(). Tests loop over several
// programs within one fixture, so they reset the counters and lists they check.
class Shells : public test::ProgramWindowsTest
{
protected:
    Shells() : ProgramWindowsTest({}) {}

    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function; without this
        // check the lines below would run without a prepared database.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startProgram());
        // With this row as it stands (status 1, this computer's name), ANNA on the command line is
        // accepted without a login; tests that want the login set US_STATUS to 0.
        test::insertRow(db(), QStringLiteral("USERTABLE"),
                        {{"US_BEDNAME", "ANNA"}, {"US_NAME", "Anna Berg"}, {"US_STATUS", 1},
                         {"US_PCNAME", computerName().left(30)}, {"US_RECHTE", ""}});
        setUserPassword(db(), QStringLiteral("ANNA"), QStringLiteral("Birne-7"));
        // Answers are used up from the front, one pair per call. An empty list plays the user who
        // cancels, and that call counts in logins too.
        hooks.login = [this](QString& name, QString& password) {
            ++logins;
            if (answers.isEmpty())
                return false;
            const auto a = answers.takeFirst();
            name = a.first;
            password = a.second;
            return true;
        };
        // The picker hands back whatever picked holds at the time of the call: "0" for no tenant,
        // "1" for the fixture's tenant.
        hooks.mandantWaehlen = [this] {
            ++picks;
            return picked;
        };
    }

    // The program's own data modules in place of the main program's (the
    // fixture's central module stays).
    void startModules(const ShellProgram& p)
    {
        // Calls for the program already running keep its modules, so a test can start the same
        // program repeatedly; another name exchanges the set.
        if (m_started == p.name)
            return;
        const QHash<QString, ModuleFactories (*)()> sets{{"KHPRUEFUNG", pruefungModules},
                                                         {"KHINDEX", indexModules},
                                                         {"KHABSCHLUSS", abschlussModules},
                                                         {"KHAGENTUR", agenturModules}};
        // The name must be one of the four above: for another one value() would give a null
        // function pointer to call.
        ModuleFactories f = sets.value(p.name)();
        f.remove(QStringLiteral("TDM_DB"));
        modules = std::make_unique<QObject>();
        EXPECT_TRUE(kh::startDataModules(*modules, f)) << p.name.toStdString();
        // From here on prompts and reported errors land in the fixture's lists, where the tests
        // compare them instead of a dialog waiting for a click.
        setPrompts(&prompts);
        uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
        m_started = p.name;
    }

    // The window of the program through its own start-up, null when it ended there.
    std::unique_ptr<QDialog> start(const ShellProgram& p, const QStringList& args)
    {
        startModules(p);
        // A null window is a legal result of start, so a missing module is recorded as a failure
        // here and cannot pass for a program that ended by itself.
        const auto missing = [&] {
            ADD_FAILURE() << p.name.toStdString() << ": the program's module is missing";
            return nullptr;
        };
        if (p.name == QLatin1String("KHPRUEFUNG"))
            return DMCHECK ? createPruefungWindow(*dm, *DMCHECK, args, hooks) : missing();
        if (p.name == QLatin1String("KHINDEX"))
            return DMREORG ? createIndexWindow(*dm, *DMREORG, args, hooks) : missing();
        if (p.name == QLatin1String("KHABSCHLUSS"))
            return DMABSCHLUSS ? createAbschlussWindow(*dm, *DMABSCHLUSS, args, hooks) : missing();
        return createAgenturWindow(*dm, args, hooks);
    }

    // The first activation as the program's message loop brings it.
    static void activate(QDialog& w)
    {
        // show() by itself does not guarantee an activation, for instance on a platform without a
        // window manager, so FormActivate is called directly.
        w.show();
        if (auto* s = qobject_cast<TFrm_Standard*>(&w))
            s->FormActivate();
        settle(w);
    }

    static QList<ShellProgram> all()
    {
        return {pruefungProgram(), indexProgram(), abschlussProgram(), agenturProgram()};
    }

    ShellHooks hooks;
    QList<std::pair<QString, QString>> answers;
    int logins = 0;
    int picks = 0;
    QString picked = QStringLiteral("0");
    Notices notices;

private:
    QString m_started;
};

// Counts hidden dialogs as well, since allWidgets lists every existing widget; the order test uses
// it to see the print dialog come and go with the window.
int printDialogs()
{
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<TFrm_Standarddruck*>(w))
            ++n;
    return n;
}

// Tests delete this row first and read the count as a trace: 1 means the parameter table was
// opened since, 0 that it was not.
int designRows(kh::db::Connection& c)
{
    return c.selectValue(QStringLiteral("SELECT COUNT(*) FROM KHBASIS WHERE KH_ART = 'FI' AND KH_IND1 = '2' "
                                        "AND KH_IND2 = 'INFO'"))
        .toInt();
}

// The window's button "Schließen".
QPushButton* closeButton(QDialog& w)
{
    if (auto* order = qobject_cast<TFrm_AUBeleg*>(&w))
        return order->BB_Ende;
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Schließen"))
            return b;
    return nullptr;
}

} // namespace

// Neither a missing nor an unknown tenant may leave a window or an open database behind. With the
// shared fixture, each pass first clears the prompts and the pick counter.
TEST_P(Shells, WithoutAUsableTenantTheProgramEndsAtCreation)
{
    struct Case
    {
        QStringList args;
        QString picked;
        QStringList messages;   // KHPRUEFUNG, KHINDEX, KHAGENTUR
        QStringList abschluss;  // KHABSCHLUSS, which picks the tenant when there is no argument
        bool pickerAsked;
    };
    // Without arguments three programs refuse with a message, while KHABSCHLUSS asks the picker,
    // gets "0" and ends silently. Tenant 77 is given but unknown, so all four show the same
    // message and no picker is asked.
    const Case cases[] = {
        {{}, "0", {"Programm kann nur aus KISTENHOF gestartet werden !"}, {}, true},
        {{"77", "ANNA"}, "0", {"Konnte Mandantennummer nicht finden"}, {"Konnte Mandantennummer nicht finden"}, false},
    };
    for (const Case& c : cases)
        for (const ShellProgram& p : all()) {
            prompts.texts.clear();
            picks = 0;
            picked = c.picked;
            EXPECT_EQ(start(p, c.args), nullptr) << p.name.toStdString();
            const bool abschluss = p.pickerWithoutArguments;
            EXPECT_EQ(prompts.texts, abschluss ? c.abschluss : c.messages) << p.name.toStdString();
            EXPECT_EQ(picks > 0, abschluss && c.pickerAsked) << p.name.toStdString();
            EXPECT_FALSE(dm->Connected()) << p.name.toStdString();
        }
}

// The refusal has to come before the window's own activation work. Empty lists and memos, the
// missing design row and the closed database are the evidence for that.
TEST_P(Shells, ARefusedUserEndsTheProgramBeforeTheWindowReadsAnything)
{
    struct Case
    {
        const char* what;
        const char* sql;
        QList<std::pair<QString, QString>> answers;
        QString refusal;
    };
    // Status 0 forces the login, Apfel-1 is wrong, and the emptied answer list then cancels the
    // second attempt. In the other case the password is right but US_RECHTE holds the window's
    // entry.
    const Case cases[] = {
        {"wrong password, then given up", "UPDATE USERTABLE SET US_STATUS = 0 WHERE US_BEDNAME = 'ANNA'",
         {{"ANNA", "Apfel-1"}}, "Benutzer/Passwort fehlerhaft !"},
        {"no right for the window", nullptr, {{"ANNA", "Birne-7"}}, "Sie haben nicht genügend Rechte"},
    };
    db().exec(QStringLiteral("DELETE FROM KHBASIS WHERE KH_ART = 'FI' AND KH_IND1 = '2' AND KH_IND2 = 'INFO'"));
    // An entry in US_RECHTE takes the right away: with the empty field from SetUp the same user
    // gets in.
    const QHash<QString, QString> forbidden{{"KHPRUEFUNG", "5-Datenpruefung"}, {"KHINDEX", "3-Reorganisation"},
                                            {"KHABSCHLUSS", "6-Archivierung"}, {"KHAGENTUR", "49-Agentur"}};
    for (const Case& c : cases)
        for (const ShellProgram& p : all()) {
            const std::string what = std::string(c.what) + " " + p.name.toStdString();
            // Both columns are written anew on each pass, since the pass before may have left
            // status 0 or another program's entry.
            db().exec(QStringLiteral("UPDATE USERTABLE SET US_STATUS = 1, US_RECHTE = ? WHERE US_BEDNAME = 'ANNA'"),
                      {c.sql ? QString() : forbidden.value(p.name)});
            if (c.sql)
                db().exec(QString::fromLatin1(c.sql));
            prompts.texts.clear();
            notices.texts.clear();
            answers = c.answers;
            logins = 0;
            std::unique_ptr<QDialog> w = start(p, {"1", "ANNA"});
            // The order window is built on the open database: a refused user gets none.
            if (p.name == "KHAGENTUR") {
                EXPECT_EQ(w, nullptr) << what;
            } else {
                // The other windows are created before the login, so the refusal shows on
                // activation: the window is closed again with Rejected.
                ASSERT_NE(w, nullptr) << what;
                activate(*w);
                EXPECT_FALSE(w->isVisible()) << what;
                EXPECT_EQ(w->result(), QDialog::Rejected) << what;
            }
            EXPECT_GT(logins, 0) << what;
            EXPECT_TRUE(prompts.texts.contains(c.refusal)) << what << " " << prompts.texts.join('|').toStdString();
            EXPECT_EQ(prompts.texts.last(), QStringLiteral("Programm wird beendet !")) << what;
            EXPECT_FALSE(dm->Connected()) << what;
            EXPECT_TRUE(errors.isEmpty()) << what << errors.join('\n').toStdString();
            // Nothing of the window's own activation ran.
            if (auto* reorg = qobject_cast<TFrm_Reorg*>(w.get())) {
                EXPECT_EQ(reorg->RxCLB_Tabellen->count(), 0) << what;
            }
            if (auto* ab = qobject_cast<TFrm_Auslagerung*>(w.get())) {
                EXPECT_TRUE(ab->Memo1->toPlainText().isEmpty()) << what;
                EXPECT_TRUE(ab->Memo2->toPlainText().isEmpty()) << what;
            }
            EXPECT_EQ(designRows(db()), 0) << what << ": the parameter table was opened";
            // The table service asks before its notice; the others show it first.
            EXPECT_EQ(notices.texts.isEmpty(), p.name == "KHINDEX" || p.name == "KHAGENTUR") << what;
            errors.clear();
        }
}

// Checks the name twice, after creation and after activation, because a missing or ignored user
// stands as TEMP until the login replaces it.
TEST_P(Shells, TheUserOfTheCommandLineIsCutTakenAsTempOrNotReadAtAll)
{
    struct Case
    {
        ShellProgram program;
        QStringList args;
        QString user;     // after creation
        bool asked;       // the login is asked for
    };
    // The stored name has ten characters, which is what remains of the twelve in ANNABERGMANN, so
    // the cut argument finds this user.
    db().exec(QStringLiteral("INSERT INTO USERTABLE (US_BEDNAME, US_NAME, US_STATUS, US_PCNAME) VALUES "
                             "('ANNABERGMA', 'Anna Bergmann', 1, ?)"),
              {computerName().left(30)});
    // A third argument such as weiter changes nothing. KHINDEX does not take ANNA from its
    // arguments, so it starts as TEMP and asks, unlike KHAGENTUR with the same arguments.
    const Case cases[] = {
        {pruefungProgram(), {"1", "ANNA", "weiter"}, "ANNA", false},
        {pruefungProgram(), {"1", "ANNABERGMANN"}, "ANNABERGMA", false},
        {pruefungProgram(), {"1"}, "TEMP", true},
        {abschlussProgram(), {"1"}, "TEMP", true},
        {agenturProgram(), {"1", "ANNA"}, "ANNA", false},
        {indexProgram(), {"1", "ANNA"}, "TEMP", true},
    };
    for (const Case& c : cases) {
        const std::string what = c.program.name.toStdString() + " " + c.args.join(' ').toStdString();
        logins = 0;
        answers = {{"ANNA", "Birne-7"}};
        std::unique_ptr<QDialog> w = start(c.program, c.args);
        ASSERT_NE(w, nullptr) << what;
        if (c.program.name != "KHAGENTUR") {
            EXPECT_EQ(dm->Benutzer.name, c.user) << what;
        }
        activate(*w);
        EXPECT_EQ(logins > 0, c.asked) << what;
        EXPECT_TRUE(w->isVisible()) << what;
        EXPECT_TRUE(dm->Connected()) << what;
        EXPECT_EQ(dm->Benutzer.name, c.asked ? QStringLiteral("ANNA") : c.user) << what;
        if (auto* check = qobject_cast<TFrm_Datencheck*>(w.get())) {
            EXPECT_EQ(check->SB1->PanelText(0), dm->Benutzer.name) << what;
        }
        w->close();
        settle(*w);
        EXPECT_FALSE(dm->Connected()) << what << " closing the window closes the database";
        EXPECT_TRUE(errors.isEmpty()) << what << errors.join('\n').toStdString();
    }
}

TEST_P(Shells, DataCheckShowsTenantAndUserAndClosesTheDatabaseUnderItsProgressWindow)
{
    // Opening the master-data parameter table adds the missing design row.
    db().exec(QStringLiteral("DELETE FROM KHBASIS WHERE KH_ART = 'FI' AND KH_IND1 = '2' AND KH_IND2 = 'INFO'"));
    std::unique_ptr<QDialog> w = start(pruefungProgram(), {"1", "ANNA"});
    ASSERT_NE(w, nullptr);
    auto& check = *qobject_cast<TFrm_Datencheck*>(w.get());
    EXPECT_EQ(check.windowTitle(), QStringLiteral("Datenprüfung [Obsthof Süd][ANNA]"));
    EXPECT_TRUE(check.isSizeGripEnabled());
    activate(check);
    EXPECT_EQ(notices.texts, QStringList{"Führen Sie vorher unbedingt eine Datensicherung durch !!"});
    EXPECT_TRUE(dm->Connected());
    EXPECT_EQ(check.SB1->PanelText(0), QStringLiteral("ANNA"));
    EXPECT_EQ(check.SB1->PanelText(1), dm->DatenVerzeichnis);
    EXPECT_FALSE(dm->DatenVerzeichnis.isEmpty());
    // The master-data parameter table was opened (its design row is there now) and closed again.
    ASSERT_NE(DMSTAMM, nullptr);
    EXPECT_EQ(designRows(db()), 1);
    EXPECT_FALSE(DMSTAMM->Tb_Parameter.Active());

    // What is done to the window shows in its status bar.
    const std::pair<Qt::WindowState, const char*> states[] = {
        {Qt::WindowMinimized, "Icon"}, {Qt::WindowMaximized, "Zoome"}};
    // Each state is left through WindowNoState, so the next one is a real change and triggers its
    // own status text.
    for (const auto& [state, text] : states) {
        check.setWindowState(state);
        settle(check);
        EXPECT_EQ(check.SB1->SimpleText(), QString::fromLatin1(text));
        check.setWindowState(Qt::WindowNoState);
        settle(check);
    }
    check.close();
    settle(check);
    EXPECT_EQ(check.SB1->SimpleText(), QStringLiteral("Close"));
    EXPECT_FALSE(dm->Connected());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Two runs in one window: the first must raise the error panel and write a log file, the second
// must start without either the panel or the old lines. The order matters, because the second run
// is checked against the leftovers of the first.
TEST_P(Shells, TableServiceLogsPlainlyShowsTheErrorPanelAndHidesItAtTheNextRun)
{
    // This start carries no user, so the login needs an answer ready before the activation.
    answers = {{"ANNA", "Birne-7"}};
    std::unique_ptr<QDialog> w = start(indexProgram(), {"1"});
    ASSERT_NE(w, nullptr);
    auto& reorg = *qobject_cast<TFrm_Reorg*>(w.get());
    EXPECT_EQ(reorg.windowTitle(), QStringLiteral("Datenreorganisation - [") + dm->MandantVerzeichnis + "]");
    activate(reorg);
    ASSERT_TRUE(dm->Connected());
    EXPECT_EQ(notices.texts, QStringList{"Führen Sie vorher unbedingt eine Datensicherung durch !!"});
    EXPECT_GT(reorg.RxCLB_Tabellen->count(), 0);
    // isVisibleTo asks whether the widget would show with its window, so the result does not
    // depend on the window being mapped on screen.
    EXPECT_TRUE(reorg.Memo1->isVisibleTo(&reorg));
    EXPECT_FALSE(reorg.ListBox1->isVisibleTo(&reorg));
    EXPECT_FALSE(reorg.Pn_error->isVisibleTo(&reorg));

    // A database update with one failing statement raises the panel and saves its log.
    QFile script(program + QStringLiteral("KHProcedure.sql"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("CREATE VIEW\n  SHELLS_GUT AS\nSELECT US_BEDNAME FROM USERTABLE\n/*--*/\n"
                 "CREATE VIEW\n  SHELLS_KAPUTT AS\nSELECT US_BEDNAME FROM USERTABLE WHERE\n/*--*/\n");
    script.close();
    reorg.RG_Typ->button(3)->click();
    reorg.SB_StartClick();
    // By default the pattern's dot does not match a line break, so this also shows that the
    // two-line CREATE VIEW is logged on one line.
    EXPECT_TRUE(reorg.Memo1->toPlainText().contains(QRegularExpression(" - Fehler beim erstellen von: .*SHELLS_KAPUTT")))
        << reorg.Memo1->toPlainText().toStdString();
    EXPECT_TRUE(reorg.Pn_error->isVisibleTo(&reorg));
    const QStringList logs = QDir(dm->LogVerzeichnis).entryList({"IDX*"}, QDir::Files);
    EXPECT_EQ(logs.size(), 1) << dm->LogVerzeichnis.toStdString();

    // The next run starts with an empty log and without the panel.
    reorg.RG_Typ->button(0)->click();
    // Starts at 1 so that the first table stays ticked: the run has something to do but stays
    // short.
    for (int i = 1; i < reorg.RxCLB_Tabellen->count(); ++i)
        reorg.RxCLB_Tabellen->item(i)->setCheckState(Qt::Unchecked);
    reorg.SB_StartClick();
    EXPECT_FALSE(reorg.Pn_error->isVisibleTo(&reorg));
    const QStringList lines = reorg.Memo1->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.first().endsWith(" START")) << lines.first().toStdString();
    EXPECT_TRUE(lines.last().endsWith(" ENDE")) << lines.last().toStdString();
    reorg.close();
    settle(reorg);
    EXPECT_FALSE(dm->Connected());
}

TEST_P(Shells, YearEndClosingPicksTheTenantShowsItsOwnTextsAndAsksBeforeClosingAnything)
{
    // The dates and address lines are set by the test, so the two memos can be compared word for
    // word. Status 0 for all users makes the login necessary, and picked names the fixture's
    // tenant.
    db().exec(QStringLiteral("DELETE FROM PARAMETER"));
    db().exec(QStringLiteral("INSERT INTO PARAMETER (PA_GJAHRVON, PA_GJAHRBIS, PA_ABGBIS, PA_FIRMENNAME1, "
                             "PA_FIRMENSTRASSE, PA_FIRMENORT) VALUES (?, ?, ?, ?, ?, ?)"),
              {QDate(2012, 1, 1), QDate(2012, 12, 31), QDate(2011, 12, 31), QStringLiteral("Obsthof Süd"),
               QStringLiteral("Am Hang 3"), QStringLiteral("Lindau")});
    db().exec(QStringLiteral("UPDATE USERTABLE SET US_STATUS = 0"));
    picked = QStringLiteral("1");
    answers = {{"ANNA", "Birne-7"}};
    std::unique_ptr<QDialog> w = start(abschlussProgram(), {});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(picks, 1);
    auto& ab = *qobject_cast<TFrm_Auslagerung*>(w.get());
    EXPECT_EQ(ab.windowTitle(), QStringLiteral("Jahresabschluss -[Obsthof Süd]"));
    EXPECT_EQ(ab.LB_Warnung->text(), QStringLiteral("Jahresabschluss bitte nicht abbrechen !"));
    EXPECT_EQ(ab.GB_Abschluss->title(), QStringLiteral("Jahresabschluss"));
    EXPECT_EQ(ab.Memo->toPlainText().split('\n').first(), QStringLiteral("J A H R E S A B S C H L U S S "));
    activate(ab);
    ASSERT_TRUE(dm->Connected());
    EXPECT_EQ(ab.Memo1->toPlainText(), QStringLiteral("Geschäftsjahr von : 01.01.2012\nGeschäftsjahr bis : 31.12.2012\n"
                                                      "abrechnen bis : 31.12.2011"));
    EXPECT_EQ(ab.Memo2->toPlainText(), QStringLiteral("Obsthof Süd\nAm Hang 3\nLindau"));
    // A fiscal year after 2010 is the year it is.
    EXPECT_EQ(ab.SE_Jahr->value(), 2012);
    EXPECT_EQ(ab.SE_Jahr->maximum(), 2099);

    // "No" keeps a window whose database is still open.
    ab.ProtokollErledigt = false;
    const QString question = QStringLiteral("Das Protokoll wurde nicht gedruckt oder gespeichert ! - trotztdem beenden ?");
    // prompts.nein lists the questions answered with no; once it is emptied, the same question
    // lets the close go through.
    prompts.nein = {question};
    ab.close();
    settle(ab);
    EXPECT_TRUE(prompts.texts.contains(question));
    EXPECT_TRUE(ab.isVisible());
    EXPECT_TRUE(dm->Connected());
    prompts.nein.clear();
    ab.close();
    settle(ab);
    EXPECT_FALSE(ab.isVisible());
    EXPECT_FALSE(dm->Connected());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_P(Shells, OrderEntryOpensTheDatabaseOnceAndKeepsItOverLaterActivations)
{
    std::unique_ptr<QDialog> w = start(agenturProgram(), {"1", "ANNA"});
    ASSERT_NE(w, nullptr) << errors.join('\n').toStdString() << prompts.texts.join('|').toStdString();
    auto& order = *qobject_cast<TFrm_AUBeleg*>(w.get());
    EXPECT_EQ(order.windowTitle(), QStringLiteral("Agentur/Auftragsverwaltung-[Obsthof Süd] [User: ANNA]"));
    EXPECT_EQ(order.SB1->PanelText(0), QStringLiteral("ANNA"));
    // The order window brings one print dialog with it; the count of 0 after closing shows that it
    // goes away with the window.
    EXPECT_EQ(printDialogs(), 1);
    activate(order);
    ApplicationHint::instance()->setHint(QStringLiteral("Neuen Auftrag anlegen"));
    EXPECT_EQ(order.SB1->PanelText(2), QStringLiteral("Neuen Auftrag anlegen"));
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    EXPECT_TRUE(notices.texts.isEmpty());
    // Another activation neither asks again nor opens anew: the open order stays.
    logins = 0;
    // The address is kept to compare: an equal pointer together with no further login shows that
    // the second activation worked on the same connection object.
    kh::db::Connection* connection = &dm->DB();
    order.FormActivate();
    settle(order);
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(&dm->DB(), connection);
    EXPECT_TRUE(dm->Connected());
    order.close();
    settle(order);
    EXPECT_EQ(printDialogs(), 0);
    EXPECT_FALSE(dm->Connected());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_P(Shells, TheTableServiceSetsItsApplicationTitleTheOthersNone)
{
    // The display name is shared by the whole process, so the test starts from a known value and
    // puts it back before the second start and at the end.
    const QString unset = QGuiApplication::applicationName();
    QGuiApplication::setApplicationDisplayName(unset);
    for (const ShellProgram& p : {pruefungProgram(), abschlussProgram(), agenturProgram()}) {
        EXPECT_EQ(start(p, {"77", "ANNA"}), nullptr) << p.name.toStdString();
        EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), unset.toStdString()) << p.name.toStdString();
    }
    // Set at the start, so it stands also when the program ends at once.
    EXPECT_EQ(start(indexProgram(), {"77"}), nullptr);
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "Reorganisation");
    QGuiApplication::setApplicationDisplayName(unset);
    answers = {{"ANNA", "Birne-7"}};
    std::unique_ptr<QDialog> w = start(indexProgram(), {"1"});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "Reorganisation");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Datenreorganisation - [") + dm->MandantVerzeichnis + "]");
    QGuiApplication::setApplicationDisplayName(unset);
}

// With the button, the handler of the click adds its tag in front of the one from closing:
// CHECK-(6) before CHECK-(4), AUF-(10) before AUF-(8). Closing the window directly leaves the
// inner tag alone.
TEST_P(Shells, AnErrorWhileClosingCarriesTheCloseButtonsTagOnlyWhenTheButtonClosed)
{
    struct Case
    {
        ShellProgram program;
        bool button;
        QString error;
    };
    const Case cases[] = {
        {pruefungProgram(), true, "CHECK-(6) CHECK-(4) Verbindung verloren"},
        {pruefungProgram(), false, "CHECK-(4) Verbindung verloren"},
        {agenturProgram(), true, "AUF-(10) AUF-(8) Verbindung verloren"},
        {agenturProgram(), false, "AUF-(8) Verbindung verloren"},
    };
    for (const Case& c : cases) {
        const std::string what = c.program.name.toStdString() + (c.button ? " button" : " window");
        std::unique_ptr<QDialog> w = start(c.program, {"1", "ANNA"});
        ASSERT_NE(w, nullptr) << what;
        activate(*w);
        ASSERT_TRUE(dm->Connected()) << what;
        errors.clear();
        // The database is closed, then the last step of the closing fails.
        const auto failing = [](std::function<void()> trennen) {
            // Takes the original step by value, because the member it came from is overwritten
            // with the returned wrapper. The real disconnect runs first, so the error strikes when
            // the database is already closed.
            return [trennen] {
                trennen();
                throw TaggedError(QStringLiteral("Verbindung verloren"));
            };
        };
        if (auto* check = qobject_cast<TFrm_Datencheck*>(w.get()))
            check->eigenstaendig.trennen = failing(check->eigenstaendig.trennen);
        if (auto* order = qobject_cast<TFrm_AUBeleg*>(w.get()))
            order->eigenstaendig.trennen = failing(order->eigenstaendig.trennen);
        if (c.button) {
            QPushButton* b = closeButton(*w);
            ASSERT_NE(b, nullptr) << what;
            b->click();
        } else {
            w->close();
        }
        settle(*w);
        EXPECT_FALSE(w->isVisible()) << what;
        EXPECT_FALSE(dm->Connected()) << what;
        EXPECT_EQ(errors.join('|').toStdString(), c.error.toStdString()) << what;
        // The button's tag ends with its click.
        errors.clear();
        // An unrelated error with its own tag must come out with that tag alone; a button tag left
        // over would stand in front of it.
        reportTaggedError(QStringLiteral("X-(1) "), TaggedError(QStringLiteral("danach")));
        EXPECT_EQ(errors.join('|').toStdString(), "X-(1) danach") << what;
        errors.clear();
    }
}

// TEST_P only defines the tests; this line supplies the parameters, the engines, with which they
// run.
KH_INSTANTIATE_DB_TEST(Shells);
