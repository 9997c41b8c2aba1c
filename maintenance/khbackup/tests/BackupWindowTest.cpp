// KHBACKUP's window as the program builds it, with only the file dialogs
// and the cancel window replaced.

#include "maintenance/khbackup/ui/TFrm_Backup.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/testsupport/tables/SatelliteTenant.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kh;
using namespace kh::khbackup;

namespace {

// Stands in for the message boxes. It registers itself as the program's prompts for its lifetime,
// keeps each text for the tests to compare and answers at once, so no test waits for a user.
class Recording : public Prompts
{
public:
    Recording() { setPrompts(this); }
    ~Recording() override { setPrompts(nullptr); }
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        // Yes wins whenever it is offered, so a question such as the one before deleting is
        // confirmed.
        if (buttons & PromptYes) return PromptYes;
        return PromptOk;
    }
    QStringList texts;
};

// Builds a tenant that the window can find by number, opens the window with replaced hooks and
// offers helpers that work through captions and lists, as a user would.
class BackupWindow : public test::SatelliteTenantTest
{
protected:
    void SetUp() override
    {
        SatelliteTenantTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        setUpTenant({}, "");
        if (HasFatalFailure()) return;
        db().close();   // the program runs while the main program has logged off
        tenant = QDir(tempDir()).filePath(QStringLiteral("mandant4"));
        QDir().mkpath(tenant + QStringLiteral("/Reports"));
        QFile f(tenant + QStringLiteral("/Reports/r.fr3"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'r'));
        f.close();
        // Takes the proposed file name as the user's choice and remembers it, so a test can look
        // for the archive there.
        hooks.speichernUnter = [this](const QString& proposed) {
            proposedName = proposed;
            return proposed;
        };
        // The answer false lets a run continue to its end.
        hooks.schritt = [](int) { return false; };
    }
    void TearDown() override
    {
        // The window was created from dm and uses the hooks, so it has to go before the base takes
        // its data down.
        window.reset();
        SatelliteTenantTest::TearDown();
    }
    TFrm_Backup& open(const QStringList& args)
    {
        // A second call replaces the window, and a reference from the first call is no longer
        // valid then.
        window = createBackupWindow(*dm, args, hooks);
        return *window;
    }
    QPushButton* button(const QString& text)
    {
        // Buttons are found by their caption, so a changed text fails here with the text that was
        // looked for.
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
    QStringList runList()
    {
        QStringList out;
        for (int i = 0; i < window->ListBox1->count(); ++i) out << window->ListBox1->item(i)->text();
        return out;
    }

    QString tenant;
    QString proposedName;
    BackupWindowHooks hooks;
    std::unique_ptr<TFrm_Backup> window;
    Recording prompts;
};

} // namespace

TEST_P(BackupWindow, StartWithoutArgumentsOrAnUnknownTenantEnds)
{
    EXPECT_FALSE(open({}).created());
    EXPECT_EQ(prompts.texts, QStringList{"Programm kann nur aus KISTENHOF gestartet werden !"});
    // Cleared so that the next comparison sees the message of the second start alone.
    prompts.texts.clear();
    EXPECT_FALSE(open({"77", "ANNA"}).created());
    EXPECT_EQ(prompts.texts, QStringList{"Konnte Mandantennummer nicht finden"});
}

TEST_P(BackupWindow, BackupListRestoreAndLogFile)
{
    // The arguments are the tenant number and the user name. Number 4 belongs to the tenant that
    // the setup created, while the 77 of the test above does not exist.
    TFrm_Backup& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    EXPECT_EQ(w.Lb_Mandant->text(), QStringLiteral("Obsthof Müller"));
    EXPECT_TRUE(w.CB_Report->isChecked());
    EXPECT_EQ(w.Grid->rowCount(), 0);

    // The run is over when the click returns, so its messages and files can be checked right away.
    QTest::mouseClick(button(QStringLiteral("Sicherung starten")), Qt::LeftButton);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Sicherung wurde erfolgreich beendet."))) << prompts.texts.join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(proposedName)) << proposedName.toStdString();
    EXPECT_TRUE(QFileInfo(proposedName).fileName().startsWith(QStringLiteral("Archive-")));
    const QStringList lines = runList();
    EXPECT_TRUE(lines.contains(QStringLiteral("Reports/r.fr3"))) << lines.join('|').toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Kompressionsrate: "))) << lines.last().toStdString();
    EXPECT_EQ(w.logPrefix(), QStringLiteral("BCK"));

    // The list is rebuilt by choosing the backup directory again.
    EXPECT_EQ(w.Grid->rowCount(), 0);
    QTest::mouseClick(button(QStringLiteral("Backup-Verzeichnis")), Qt::LeftButton);
    ASSERT_EQ(w.Grid->rowCount(), 1);
    EXPECT_EQ(w.Grid->item(0, 1)->text(), QStringLiteral("Kistenhof-Backup"));
    // Fills the list of entries for the archive; there are at least the report and the database.
    w.ArchivInhalt();
    EXPECT_GE(w.Eintraege->count(), 2);

    // Mode "Dateien nie ersetzen.": the missing report comes back, an edited one stays.
    QFile::remove(tenant + QStringLiteral("/Reports/r.fr3"));
    // The signal is sent by hand, which spares the test from finding the row's position on the
    // screen. The handler has to set the check mark, which the next line confirms.
    w.Modus->itemClicked(w.Modus->item(3));
    EXPECT_EQ(w.Modus->item(3)->checkState(), Qt::Checked);
    prompts.texts.clear();
    QTest::mouseClick(button(QStringLiteral("Rücksicherung starten")), Qt::LeftButton);
    EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Rücksicherung fertig!"))) << prompts.texts.join('|').toStdString();
    EXPECT_EQ(QFileInfo(tenant + QStringLiteral("/Reports/r.fr3")).size(), 3000);

    w.close();
    // Two runs were made in this window, yet there is one log, and its name carries the prefix of
    // the later one, the restore.
    const QStringList logs = QDir(dm->LogVerzeichnis).entryList({QStringLiteral("RKS-*.txt")});
    EXPECT_EQ(logs.size(), 1) << dm->LogVerzeichnis.toStdString();
}

TEST_P(BackupWindow, AnotherUserStopsBothRunsAndDeletingAsksFirst)
{
    TFrm_Backup& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    {
        auto other = openSecondConnection();
        QTest::mouseClick(button(QStringLiteral("Sicherung starten")), Qt::LeftButton);
        QTest::mouseClick(button(QStringLiteral("Rücksicherung starten")), Qt::LeftButton);
        // The list is compared as a whole: one message for each click and nothing else, so neither
        // run asked or reported anything further.
        EXPECT_EQ(prompts.texts, QStringList(2, QStringLiteral("Bitte erst bei allen Benutzern Kistenhof schließen.")));
        EXPECT_TRUE(QDir(dm->BackupVerzeichnis).entryList({QStringLiteral("*.bck")}).isEmpty());
        // A refused run does not count as an action, so the log has no prefix yet. The second
        // session ends with this block, which lets the next backup through.
        EXPECT_EQ(w.logPrefix(), QString());
    }
    QTest::mouseClick(button(QStringLiteral("Sicherung starten")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("Backup-Verzeichnis")), Qt::LeftButton);
    ASSERT_EQ(w.Grid->rowCount(), 1);
    prompts.texts.clear();
    QTest::mouseClick(button(QStringLiteral("Alle Sicherungen löschen")), Qt::LeftButton);
    // value(0) gives an empty text when no prompt came, so the test fails with a message and does
    // not read past the end. The number in the question is the count of archives found.
    EXPECT_EQ(prompts.texts.value(0), QStringLiteral("Alle 1 Sicherungen löschen ?"));
    EXPECT_EQ(w.Grid->rowCount(), 0);
    EXPECT_TRUE(QDir(dm->BackupVerzeichnis).entryList({QStringLiteral("*.bck")}).isEmpty());
}

TEST_P(BackupWindow, ClosingWithoutAnActionWritesAnEmptyLogWithoutPrefix)
{
    TFrm_Backup& w = open({"4", "ANNA"});
    ASSERT_TRUE(w.created());
    QTest::mouseClick(button(QStringLiteral("Schließen")), Qt::LeftButton);
    const QStringList logs = QDir(dm->LogVerzeichnis).entryList({QStringLiteral("*.txt")});
    ASSERT_EQ(logs.size(), 1);
    // The name is the prefix, a hyphen and the rest, so with no run the prefix is empty and the
    // name begins with the hyphen.
    EXPECT_TRUE(logs[0].startsWith(QLatin1Char('-'))) << logs[0].toStdString();
    EXPECT_EQ(QFileInfo(QDir(dm->LogVerzeichnis).filePath(logs[0])).size(), 0);
}

KH_INSTANTIATE_DB_TEST(BackupWindow);
