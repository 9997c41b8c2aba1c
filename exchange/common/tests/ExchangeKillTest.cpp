// Processes that die or run side by side: a reading killed after two notes
// leaves two whole notes and the rerun reads the rest once; an export killed
// in the middle leaves the earlier files; two readers of one set read each
// note once.
#include "exchange/common/DocumentExchange.h"
#include "exchange/common/tests/ExchangeFixture.h"

#include "documents/BookingProcedures.h"

#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

#include <gtest/gtest.h>

#include <QDir>

#include <csignal>

using namespace kh;
using namespace kh::exchange;

namespace {

// Kills or doubles up real child processes, then counts what they left in the database and the
// export directory. The parent fills the tenant, writes a set and starts ExchangeKillChild as a
// process of its own; database settings, directory and mode reach the child through its
// environment. SIGKILL runs no destructors and no rollback code, so what survives is what was
// already committed or put in place. Notes, lines, stock and deposit quantities are checked
// together, because a note booked twice or by half shows up in one of them.
class ExchangeKill : public test::ExchangeDbTest
{
protected:
    // Notes 1 to 5 get two article lines and one deposit line each, 15 lines in total. Reading one
    // note takes 2 x 10 of APF from stock and adds 2 to deposit type 3; the quantities expected
    // below are multiples of these.
    void fiveNotes()
    {
        for (int n = 1; n <= 5; ++n) {
            note(n);
            articleLine(n, QStringLiteral("APF"), {{QStringLiteral("BP_POSNR"), 1}});
            articleLine(n, QStringLiteral("APF"), {{QStringLiteral("BP_POSNR"), 2}});
            depositLine(n, 3, 2);
        }
    }
    QMap<QString, QString> childEnv(const QString& mode)
    {
        QMap<QString, QString> env = test::childDbSettings(dbParams());
        env.insert(QStringLiteral("DIR"), exportDir());
        env.insert(QStringLiteral("MODE"), mode);
        return env;
    }
};

// The child: reads the set of DIR (killing itself after the second note in
// mode "kill-read"), or exports into DIR and dies after three notes.
TEST(ExchangeKillChild, DISABLED_Run)
{
    kh::db::Connection conn;
    conn.open(test::childDbParams());
    // The child is a process of its own and registers the procedures itself, before the import
    // books through them.
    kh::registerBookingProcedures(kh::db::ProcedureRegistry::global());
    const QString dir = test::childSetting(QStringLiteral("DIR"));
    const QString mode = test::childSetting(QStringLiteral("MODE"));
    if (mode == u"kill-export") {
        exportDocuments(conn, dir, QStringLiteral("V"), QStringLiteral("L"), {}, [](int pos, int) {
            if (pos == 3)
                std::raise(SIGKILL);
            return true;
        });
        return;
    }
    auto set = openImportSet(dir, {kHeaderFile, kLineFile});
    ImportOptions o;
    o.salesOptions = QStringLiteral("11111");
    o.user = QStringLiteral("CHILD");
    if (mode == u"kill-read")
        o.progress = [](int done, int) {
            // The parent finds exactly two notes afterwards: progress reports a note once it is
            // committed, so the kill falls between notes 2 and 3.
            if (done == 2)
                std::raise(SIGKILL);
        };
    const ImportResult r = importDocuments(conn, *set[0], *set[1], QStringLiteral("V"), QStringLiteral("L"), o);
    ASSERT_FALSE(r.failed) << r.error.toStdString();
}

TEST_P(ExchangeKill, AReadingKilledAfterTwoNotesLeavesTwoWholeNotesAndTheRerunReadsTheRestOnce)
{
    fiveNotes();
    exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), {});
    removeNotes();
    const auto killed = test::runChildTests(QStringLiteral("ExchangeKillChild.DISABLED_Run"), 1, childEnv(QStringLiteral("kill-read")));
    EXPECT_EQ(killed[0].exitCode, -1) << killed[0].output.toStdString();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 6);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_BELEGNUMMER = 3")), 0);
    // Stock starts at 100: two notes take 2 x 20 and leave 60, and the rerun's three take the
    // other 60. The deposit quantity goes from 2 x 2 = 4 to 5 x 2 = 10.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), 60);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT PF_VKMENGE FROM PFANDART WHERE PF_NUMMER = 3")), 4);

    // The rerun gets the same set from its beginning and has to pass over notes 1 and 2; booking
    // them again would leave stock at -40.
    const auto rerun = test::runChildTests(QStringLiteral("ExchangeKillChild.DISABLED_Run"), 1, childEnv(QStringLiteral("read")));
    EXPECT_EQ(rerun[0].exitCode, 0) << rerun[0].output.toStdString();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 5);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 15);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), 0);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT PF_VKMENGE FROM PFANDART WHERE PF_NUMMER = 3")), 10);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM EXCHANGE_IMPORTS")), 5);
}

TEST_P(ExchangeKill, AnExportKilledInTheMiddleLeavesTheEarlierFilesAndNoHalfFile)
{
    fiveNotes();
    DocumentSelection first;
    first.filtered = true;
    first.von = 1;
    first.bis = 2;
    // The earlier set holds notes 1 to 2, that is 2 headers and 6 lines. The killed export selects
    // five notes, so the counts below tell which set is in place.
    const ExportResult earlier = exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), first);
    const auto killed = test::runChildTests(QStringLiteral("ExchangeKillChild.DISABLED_Run"), 1, childEnv(QStringLiteral("kill-export")));
    EXPECT_EQ(killed[0].exitCode, -1) << killed[0].output.toStdString();
    auto set = openImportSet(exportDir(), {kHeaderFile, kLineFile});
    EXPECT_EQ(set[0]->info().setId, earlier.setId);
    EXPECT_EQ(set[0]->count(), 2);
    EXPECT_EQ(set[1]->count(), 6);
    set.clear();
    // The next export tidies what the killed one left and replaces the set.
    const ExportResult next = exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), {});
    // Hidden files are listed too, otherwise a dot file left behind by the killed export would
    // escape this check.
    EXPECT_EQ(QDir(exportDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("Beleg.adt"), QStringLiteral("BelegPos.adt")}));
    EXPECT_EQ(openImportSet(exportDir(), {kHeaderFile, kLineFile})[0]->count(), 5);
    EXPECT_NE(next.setId, earlier.setId);
}

TEST_P(ExchangeKill, TwoProcessesReadingOneSetReadEachNoteOnce)
{
    fiveNotes();
    exportDocuments(db(), exportDir(), QStringLiteral("V"), QStringLiteral("L"), {});
    removeNotes();
    // Both children must end with 0: meeting a note the other one has already read is no failure.
    // A note booked by both would push stock below 0 and the deposit quantity above 10.
    const auto both = test::runChildTests(QStringLiteral("ExchangeKillChild.DISABLED_Run"), 2, childEnv(QStringLiteral("read")));
    for (const auto& c : both)
        EXPECT_EQ(c.exitCode, 0) << c.output.toStdString();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG")), 5);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 15);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'APF'")), 0);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT PF_VKMENGE FROM PFANDART WHERE PF_NUMMER = 3")), 10);
}

KH_INSTANTIATE_DB_TEST(ExchangeKill);

} // namespace
