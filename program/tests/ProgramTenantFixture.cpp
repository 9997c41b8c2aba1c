/*
 * Builds a complete tenant in a temporary directory and the test database, and works modal dialogs
 * from timers while their exec() blocks the caller. SetUp copies the structure file, makes the
 * tables from it, prepares the superuser, writes the register entry and only then creates the data
 * module and the session, so each step finds what it reads. Prompts and error reports are
 * redirected into the fixture first, and TearDown undoes that after the session and data module
 * are gone. The dialog hooks must be set before the action that opens the dialog.
 */
#include "program/tests/ProgramTenantFixture.h"

#include "core/app/TenantRegister.h"
#include "core/app/Users.h"
#include "core/db/Connection.h"
#include "core/dbmaint/StructureFile.h"
#include "core/testsupport/ModalDialog.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/Tfrm_Mandanten.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace kh::test {

namespace {
// Polls for a visible modal window that accept takes, then runs steps on it.
void whenModal(std::function<bool(QWidget&)> accept, std::function<void(QWidget&)> steps)
{
    QTimer* timer = modalHookTimer(10);
    QObject::connect(timer, &QTimer::timeout, [timer, accept, steps] {
        QWidget* window = QApplication::activeModalWidget();
        // Another modal window in front just leaves the timer running, so the steps wait for the
        // accepted one.
        if (!window || !window->isVisible() || !accept(*window))
            return;
        // Stopped before the steps run: they may open a nested event loop, in which a live timer
        // would run them a second time.
        timer->stop();
        timer->deleteLater();
        steps(*window);
    });
}
} // namespace

void whenModalWindowShows(std::function<void(QWidget&)> steps)
{
    whenModal([](QWidget&) { return true; }, std::move(steps));
}

void whenLoginDialogShows(std::function<void(Tfrm_Mandanten&)> steps)
{
    whenModal([](QWidget& w) { return qobject_cast<Tfrm_Mandanten*>(&w) != nullptr; },
              [steps](QWidget& w) { steps(*qobject_cast<Tfrm_Mandanten*>(&w)); });
}

void login(Tfrm_Mandanten& dialog, const QString& user, const QString& password)
{
    dialog.E_User->setText(user);
    dialog.E_Passwort->setText(password);
    dialog.BT_Auswaehlen->click();
}

void ProgramTenantTest::SetUp()
{
    DbEngineTest::SetUp();
    // The base SetUp returns here even after a skip or a fatal failure, and everything below needs
    // its database.
    if (IsSkipped() || HasFatalFailure())
        return;
    setPrompts(&prompts);
    savedServices = uiServices();
    uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };

    program = QDir(tempDir()).filePath(QStringLiteral("PROG/"));
    QDir().mkpath(program);
    const QString dbs = QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS");
    ASSERT_TRUE(QFile::copy(dbs, program + QStringLiteral("KISTENHOF.DBS")));

    // The tenant's tables from the structure file, in the test database.
    reorg.DB = &db();
    reorg.ProgrammVerzeichnis = program;
    // One table per name in the structure file; the first that fails ends SetUp and is named in
    // the message.
    for (const QString& table : StructureFile::load(program + QStringLiteral("KISTENHOF.DBS")).tableNames())
        ASSERT_TRUE(reorg.TabellePerSQLAnlegen(program, QString(), table, table, true)) << table.toStdString();
    ensureDefaultSuperuser(db(), QStringLiteral("pelit"));
    setUserPassword(db(), SuperuserName, QStringLiteral("Geheim-1"));

    TenantRecord entry = newTenantRecord(1);
    entry.name = QStringLiteral("Obsthof Süd");
    entry.verz = QDir(tempDir()).filePath(QStringLiteral("M1/"));
    QDir().mkpath(entry.verz);
    if (isPostgres()) {
        entry.serverTyp = ServerRemote;
        entry.uncPfad = dbParams().database;
    } else {
        // The other engine is addressed by directory, with a closing slash: a database /tmp/a/x.db
        // gives /tmp/a/.
        entry.uncPfad = QFileInfo(dbParams().database).absolutePath() + QLatin1Char('/');
    }
    ASSERT_TRUE(TenantRegisterFile(program).writeAll({entry}));

    dm = std::make_unique<TDM_DB>(program);
    dm->LastTenantIni = QDir(tempDir()).filePath(QStringLiteral("KHLMD.INI"));
    session = std::make_unique<ProgramSession>(*dm, reorg);
}

void ProgramTenantTest::TearDown()
{
    // The session was built on *dm and goes first.
    session.reset();
    dm.reset();
    setPrompts(nullptr);
    uiServices() = savedServices;
    DbEngineTest::TearDown();
}

int ProgramTenantTest::userStatus()
{
    return db().selectValue(QStringLiteral("SELECT US_STATUS FROM USERTABLE WHERE US_BEDNAME = ?"), {SuperuserName})
        .toInt();
}

void ProgramTenantTest::startDataModules(std::unique_ptr<QObject>& modules,
                                         void (*addModules)(QHash<QString, std::function<QObject*(QObject*)>>&),
                                         const QString& className, const QString& objectName)
{
    modules = std::make_unique<QObject>();
    QHash<QString, std::function<QObject*(QObject*)>> factories;
    addModules(factories);
    const QList<QObject*> created = createDataModules(modules.get(), dataModuleSlots(factories));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The position among the class names also indexes the created modules. An unknown name gives
    // -1, which the assertion stops before at() is reached.
    const qsizetype at = dataModuleClassNames().indexOf(className);
    ASSERT_GE(at, 0);
    EXPECT_EQ(created.at(at)->objectName(), objectName);
}

} // namespace kh::test
