// KHSTRUKTUR's window as the program builds it, on both engines, with only
// the file dialogs and the message boxes replaced.

#include "maintenance/khstruktur/ui/TForm1.h"

#include "core/app/SingleInstance.h"
#include "core/base/FormStorage.h"
#include "core/db/Catalogue.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/RecordingPrompts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUuid>

using namespace kh;
using namespace kh::khstruktur;

namespace {

// Keeps the program directory apart from the data directory: the structure file lies in
// "programm", below the directory that holds the database. The file lists three fields and the
// table starts with one, so a complete run adds two.
class StrukturWindow : public test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base class returns only from its own SetUp, so it has to
        // be asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        programDir = QDir(tempDir()).filePath(QStringLiteral("programm"));
        QDir().mkpath(programDir);
        QFile f(programDir + QStringLiteral("/KISTENHOF.DBS"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[TABELLEN]\r\nARTIKEL=\r\n[ARTIKEL.FELDER]\r\nAR_NR=INTEGER,0\r\nAR_PREIS=CURRENCY,0\r\n"
                "AR_TEXT=STRING,30\r\n");
        f.close();
        db().exec(QStringLiteral("CREATE TABLE ARTIKEL (AR_NR INTEGER)"));
        // What the directory edit names: the data directory or the server.
        source = isPostgres() ? dbParams().database : tempDir();
    }

    // After a window has changed the table, call invalidateMetadata on db() first, as the tests
    // expecting three columns do.
    QStringList columns() { return db().catalogue().fieldNames(QStringLiteral("ARTIKEL")); }

    QString programDir;
    QString source;
    // Collects the texts of the message boxes; they add up over a test until cleared.
    test::RecordingPrompts prompts;
};

} // namespace

TEST_P(StrukturWindow, RunFromTheCommandLineAsksAndAddsTheColumns)
{
    // The first argument fills the directory edit, the second goes into the window title.
    auto w = createStrukturWindow(programDir, {source, QStringLiteral("Mandant 4")}, {});
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Strukturabgleich - Mandant [Mandant 4]"));
    EXPECT_FALSE(w->formStorageOn());
    // A directory gets its separator at the end; a connection string must stay as it is.
    EXPECT_EQ(w->DirEdit->text(), isPostgres() ? source : source + u'/');
    EXPECT_EQ(w->FileEdit->text(), QDir::cleanPath(programDir) + QStringLiteral("/KISTENHOF.DBS"));
    EXPECT_TRUE(w->CB_Abfrage->isChecked());

    // The whole run happens within the click, so its results can be checked right after it.
    QTest::mouseClick(w->Button12, Qt::LeftButton);

    EXPECT_EQ(prompts.texts, (QStringList{QStringLiteral("Struktur von  ARTIKEL anpassen  ?")}));
    EXPECT_EQ(w->Memo3->toPlainText(), QStringLiteral("*** ARTIKEL geändert "));
    EXPECT_EQ(w->ST->text(), QStringLiteral("Datenkonvertierung beendet !"));
    EXPECT_EQ(w->ProgressBar1->value(), w->ProgressBar1->maximum());
    EXPECT_EQ(w->LB_Tabellen->currentItem()->text(), QStringLiteral("ARTIKEL"));
    // One statement each for AR_PREIS and AR_TEXT.
    EXPECT_EQ(w->Memo_Script->toPlainText().count(QStringLiteral("ALTER TABLE ARTIKEL ADD COLUMN ")), 2);
    EXPECT_FALSE(w->Animate1->isVisible());
    db().invalidateMetadata();
    EXPECT_EQ(columns().size(), 3);
    // The command line switches the form storage off: nothing was written.
    EXPECT_FALSE(QFile::exists(programDir + QStringLiteral("/KHSTRUKTUR.INI")));
}

TEST_P(StrukturWindow, WithoutArgumentsTheStoredTextsComeBackAndNoQuestionWhenSwitchedOff)
{
    const FormStorage storage(programDir + QStringLiteral("/KHSTRUKTUR.INI"), QStringLiteral("TForm1"));
    // Has to be in the file before the window is built and shown, or there would be no text to
    // bring back.
    ASSERT_TRUE(storage.writeString(QStringLiteral("DirEdit"), QStringLiteral("Text"), source));
    auto w = createStrukturWindow(programDir, {}, {});
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Strukturvergleich Tabelle -> KISTENHOF.DBS"));
    // The stored text returns unchanged, without the separator that a directory from the command
    // line gets.
    EXPECT_EQ(w->DirEdit->text(), source);

    w->CB_Abfrage->setChecked(false);
    QTest::mouseClick(w->Button12, Qt::LeftButton);

    EXPECT_EQ(prompts.texts, QStringList());
    EXPECT_EQ(w->Memo3->toPlainText(), QStringLiteral("*** ARTIKEL geändert "));
    db().invalidateMetadata();
    EXPECT_EQ(columns().size(), 3);
    EXPECT_EQ(storage.readString(QStringLiteral("FileEdit"), QStringLiteral("Text")).value_or(QString()),
              w->FileEdit->text());

    // A password typed into a connection string is not kept in the file.
    w->DirEdit->setText(QStringLiteral("host=127.0.0.1 dbname=kh password=geheim"));
    // setText does not emit editingFinished, so the test sends the signal that a user leaving the
    // edit would cause.
    emit w->DirEdit->editingFinished();
    const QString kept = storage.readString(QStringLiteral("DirEdit"), QStringLiteral("Text")).value_or(QString());
    EXPECT_TRUE(kept.contains(QLatin1String("dbname"))) << kept.toStdString();
    EXPECT_FALSE(kept.contains(QLatin1String("geheim"))) << kept.toStdString();
}

TEST_P(StrukturWindow, UnreachableDatabaseOrMissingFileIsReportedAndChangesNothing)
{
    // The first case names an existing directory that holds the structure file but no database;
    // the second has a valid source and a structure file that does not exist.
    const struct
    {
        QString dir;
        QString file;
    } cases[] = {
        {tempDir() + QStringLiteral("/programm"), programDir + QStringLiteral("/KISTENHOF.DBS")}, // no database there
        {source, programDir + QStringLiteral("/FEHLT.DBS")},
    };
    auto w = createStrukturWindow(programDir, {}, {});
    w->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Both cases share one window and one recorder; clearing the texts lets each click be
        // checked for exactly one message.
        prompts.texts.clear();
        w->DirEdit->setText(c.dir);
        w->FileEdit->setText(c.file);
        QTest::mouseClick(w->Button12, Qt::LeftButton);
        EXPECT_EQ(prompts.texts.size(), 1);
        EXPECT_EQ(w->Memo3->toPlainText(), QString());
        // The closing status appears after a failed start as well, so it does not tell success.
        EXPECT_EQ(w->ST->text(), QStringLiteral("Datenkonvertierung beendet !"));
    }
    EXPECT_EQ(columns().size(), 1);
}

KH_INSTANTIATE_DB_TEST(StrukturWindow);

TEST(StrukturProgram, SecondStartBringsTheRunningWindowToTheFront)
{
    // The random part keeps the test from meeting a running program or a parallel test run under
    // the same name.
    const QString program = QStringLiteral("KHSTRUKTUR") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    SingleInstance first(program, QStringLiteral("anna"));
    ASSERT_TRUE(first.claim({}));
    auto w = createStrukturWindow(QDir::tempPath(), {}, {});
    zweiterStartNachVorn(first, *w);
    ASSERT_FALSE(w->isVisible());
    {
        SingleInstance second(program, QStringLiteral("anna"));
        // The claim fails because the first instance holds the same program and user name; this
        // attempt is what brings the window up.
        EXPECT_FALSE(second.claim({}));
    }
    const QDeadlineTimer deadline(5000);
    // The window appears only through the event loop, so events are processed until it is visible,
    // for at most five seconds.
    while (!w->isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(w->isVisible());
}
