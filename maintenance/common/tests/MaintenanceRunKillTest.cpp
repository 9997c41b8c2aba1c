// The four runs over a whole tenant killed (SIGKILL, in a child process) past
// half way and cancelled, on both engines:
//   table service     each table whole; a cancel stops between tables;
//   year-end closing  nothing changed; the closing runs again;
//   turnover runs     each unit old or new; a rerun finishes (idempotent);
//   clearing          nothing changed.
#include "maintenance/common/tests/MaintenanceFixture.h"

#include "maintenance/common/DatabaseClear.h"
#include "maintenance/common/MaintenanceProcedures.h"
#include "maintenance/common/TDMABSCHLUSS.h"
#include "maintenance/common/Turnover.h"

#include "documents/DocumentProcedures.h"

#include "core/app/ProcedureCatalog.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Progress.h"
#include "core/db/StoredProc.h"
#include "core/dbmaint/ReorgRun.h"
#include "core/dbmaint/TDMREORG.h"

#include <QMap>

#include <csignal>
#include <map>

using namespace kh;

namespace {

// The tables the table-service cases empty, in list order.
const QStringList ServiceTables{QStringLiteral("NOTIZEN"), QStringLiteral("ZAHLUNGEN"), QStringLiteral("ADUMSATZ"),
                                QStringLiteral("ARUMSATZ")};
// The turnover runs work in batches of 500, so 1200 stale units reach into a third batch. A kill
// between batches then has finished units behind it and untouched ones ahead.
constexpr int StaleUnits = 1200;   // more than two batches of the turnover runs

// Each test takes a snapshot, lets a child process run and die on the same database, and compares
// what a new connection finds afterwards. SIGKILL cannot be caught, so no destructor or handler in
// the child gets to roll anything back: what remains is what the engine itself keeps of the
// child's work.
class RunKill : public test::MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Two documents fall in 2023 and two in 2024, so a closing of 2024 that deletes up to 2023
        // meets both years. The E/L document is stored with BE_OP 0 and is thus the settled one of
        // 2023.
        document("E", "L", 1, 20001, QDate(2023, 2, 1), {{"A", "4711", 5, 50, 40}, {"P", "3", 4, 4, 0}});
        document("V", "R", 1, 10001, QDate(2023, 3, 1), {{"A", "4711", 1, 10, 25}, {"P", "3", 2, 2, 0}});
        document("V", "R", 2, 10002, QDate(2024, 2, 1), {{"A", "4712", 1, 5, 30}});
        document("V", "G", 3, 10001, QDate(2024, 3, 1), {{"A", "4712", 1, 1, 10}});
    }

    // Runs the child for run with the settings; the test's connection is
    // closed meanwhile (the closing and the clearing refuse while another
    // user is connected).
    test::ChildResult child(const QString& run, QMap<QString, QString> settings = {})
    {
        // These entries replace any of the same name the caller passed: a caller can add settings
        // such as KILL_AT, but cannot send the child to another database or run.
        settings.insert(test::childDbSettings(dbParams()));
        settings.insert(QStringLiteral("RUN"), run);
        settings.insert(QStringLiteral("BACKUP"), tempDir() + QStringLiteral("/BACKUP/"));
        db().close();
        // The name must match the test at the end of the file. Its DISABLED_ prefix keeps it out
        // of ordinary runs.
        std::vector<test::ChildResult> r = test::runChildTests(QStringLiteral("MaintenanceRunChild.DISABLED_Run"), 1,
                                                               settings, 300000);
        db().open(dbParams());
        // Without a result the caller gets a default ChildResult, so it can read the output
        // without a check of its own.
        return r.empty() ? test::ChildResult{} : r.front();
    }

    void fillServiceTables()
    {
        kh::db::Transaction tx(db());
        // Each round adds one row to each of the four tables, on top of what they already hold;
        // nothing is emptied first.
        for (int k = 0; k < 3000; ++k) {
            db().exec(QStringLiteral("INSERT INTO NOTIZEN (NO_ART, NO_ERLEDIGT) VALUES ('N', ?)"), {false});
            db().exec(QStringLiteral("INSERT INTO ZAHLUNGEN (ZA_ART, ZA_TYP, ZA_BELEG, ZA_ZAHLBETRAG) VALUES ('K', 'R', ?, 1)"),
                      {k});
            db().exec(QStringLiteral("INSERT INTO ADUMSATZ (AD_NR, AD_JAHR, AD_U1) VALUES (?, 2020, 1)"), {k});
            db().exec(QStringLiteral("INSERT INTO ARUMSATZ (AR_NR, AR_JAHR, AR_EM1) VALUES (?, 2020, 1)"),
                      {QString::number(k)});
        }
        tx.commit();
    }
    QMap<QString, double> serviceCounts()
    {
        QMap<QString, double> n;
        for (const QString& t : ServiceTables)
            n.insert(t, number(QStringLiteral("SELECT COUNT(*) FROM ") + t));
        return n;
    }

    // The turnover rows of each unit, as text.
    std::map<QString, QStringList> unitRows(const QString& table, const QString& key)
    {
        std::map<QString, QStringList> out;
        // The keys are collected and this result released before the selects per unit start. A
        // unit has one row per year, so its key turns up several times, and trimming takes off the
        // padding of fixed-width text.
        kh::db::Rows r = db().select(QStringLiteral("SELECT %1 FROM %2").arg(key, table));
        QStringList keys;
        while (r.next())
            keys << r.value(0).toString().trimmed();
        r = kh::db::Rows();
        keys.removeDuplicates();
        for (const QString& k : keys) {
            // AD_NR is bound as a number and AR_NR as text, to fit the column. The fixed order
            // matters because callers compare the row lists element by element.
            kh::db::Rows rows = db().select(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY 2").arg(table, key),
                                            {table == u"ADUMSATZ" ? QVariant(k.toLongLong()) : QVariant(k)});
            QStringList& list = out[k];
            while (rows.next()) {
                QStringList values;
                for (int c = 0; c < rows.columnCount(); ++c)
                    values << rows.value(c).toString();
                list << values.join(u'|');
            }
        }
        return out;
    }
};

} // namespace

// With KILL_AT_TABLE 3 the child empties NOTIZEN and ZAHLUNGEN, then dies within ADUMSATZ or at
// the start of ARUMSATZ. So the first two must be empty and the fourth full, while the third may
// be either, but not partly emptied.
TEST_P(RunKill, TheTableServiceKilledLeavesEachTableWholeAndACancelStopsBetweenTables)
{
    fillServiceTables();
    const auto full = serviceCounts();
    const test::ChildResult killed = child(QStringLiteral("LEEREN"), {{QStringLiteral("KILL_AT_TABLE"), "3"}});
    EXPECT_FALSE(killed.output.contains("DONE")) << killed.output.toStdString();
    const auto after = serviceCounts();
    for (const QString& t : ServiceTables)
        EXPECT_TRUE(after.value(t) == 0 || after.value(t) == full.value(t)) << t.toStdString() << " " << after.value(t);
    EXPECT_EQ(after.value(QStringLiteral("NOTIZEN")), 0);
    EXPECT_EQ(after.value(QStringLiteral("ZAHLUNGEN")), 0);
    EXPECT_EQ(after.value(QStringLiteral("ARUMSATZ")), full.value(QStringLiteral("ARUMSATZ")));

    // Cancelled once the second table is done: the rest stay as they are.
    fillServiceTables();
    // The counts are taken anew because the refill adds to what the kill left: ARUMSATZ was still
    // full, so it now holds both fillings.
    const auto refilled = serviceCounts();
    TDMREORG reorg(&db());
    int started = 0;
    ReorgHooks hooks;
    hooks.tableStarted = [&](const QString&) { ++started; };
    // This turns true as soon as the second table starts, yet ZAHLUNGEN is expected empty below:
    // the cancel takes effect between tables and not inside one.
    hooks.cancelled = [&] { return started >= 2; };
    ReorgRun run(reorg, hooks);
    ASSERT_TRUE(run.Run(ReorgOperation::Leeren, ServiceTables, ServiceTables, true, QString()));
    // Run returns true for a cancelled run as well; only the log line tells that it was cut short.
    EXPECT_TRUE(run.Lines().contains(QStringLiteral("Abbruch Reorganisation")));
    const auto cancelled = serviceCounts();
    EXPECT_EQ(cancelled.value(QStringLiteral("NOTIZEN")), 0);
    EXPECT_EQ(cancelled.value(QStringLiteral("ZAHLUNGEN")), 0);
    EXPECT_EQ(cancelled.value(QStringLiteral("ADUMSATZ")), refilled.value(QStringLiteral("ADUMSATZ")));
    EXPECT_EQ(cancelled.value(QStringLiteral("ARUMSATZ")), refilled.value(QStringLiteral("ARUMSATZ")));
}

TEST_P(RunKill, TheClosingKilledChangesNothingAndRunsAgain)
{
    const QStringList tables{QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("ZAHLUNGEN"),
                             QStringLiteral("ARTIKEL"), QStringLiteral("ADRARTIKEL"), QStringLiteral("PARAMETER")};
    std::map<QString, QStringList> before;
    for (const QString& t : tables)
        before[t] = dump(t);
    // "BACKED UP" shows that the child got past the check and backup, so the kill hit the closing
    // itself; the missing "DONE" shows that it did not finish.
    const test::ChildResult killed = child(QStringLiteral("ABSCHLUSS"), {{QStringLiteral("KILL_AT"), "50"}});
    EXPECT_TRUE(killed.output.contains("BACKED UP")) << killed.output.toStdString();
    EXPECT_FALSE(killed.output.contains("DONE")) << killed.output.toStdString();
    for (const QString& t : tables)
        EXPECT_EQ(dump(t), before[t]) << t.toStdString();
    // A kill must not leave the database with its triggers switched off, which the table dumps
    // would not show.
    EXPECT_TRUE(db().triggersEnabled());

    // The same settings as in the child, now without a kill. The check with backup comes before
    // the closing, and the fixed day lies after the end of the closed year.
    TDMABSCHLUSS ab(db());
    ab.BackupVerzeichnis = tempDir() + QStringLiteral("/BACKUP/");
    ab.Abschlussjahr = 2024;
    ab.Loeschen = true;
    ab.Loeschjahr = 2023;
    const QDate heute(2025, 3, 1);
    ASSERT_TRUE(ab.DatencheckUndBackup(heute, QDateTime::currentDateTime()));
    ASSERT_TRUE(ab.Abschluss(heute, QDateTime::currentDateTime()));
    // SetUp wrote 2023-12-31 here, so the date has moved on by exactly one year.
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT PA_ABGBIS FROM PARAMETER")).toDate(), QDate(2024, 12, 31));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_DATUM <= ? AND BE_OP = 0"), {QDate(2023, 12, 31)}),
              0);
}

// Works with three snapshots per unit: old before the run, mid after the kill, fresh after a
// complete run over the killed state. All rows of a unit in mid must equal either old or fresh; a
// mixture would mean that a unit was written in more than one transaction.
TEST_P(RunKill, ATurnoverRunKilledLeavesEachUnitOldOrNewAndARerunFinishes)
{
    for (const QString& kind : {QStringLiteral("ADUMSATZ"), QStringLiteral("ARUMSATZ")}) {
        SCOPED_TRACE(kind.toStdString());
        const bool address = kind == u"ADUMSATZ";
        const QString key = address ? QStringLiteral("AD_NR") : QStringLiteral("AR_NR");
        {
            // Rows of earlier runs: stale units (no documents) and a wrong year of a real one.
            kh::db::Transaction tx(db());
            // Units 50000 to 51199 have no documents, so their new state is to have no rows at
            // all.
            for (int k = 0; k < StaleUnits; ++k)
                db().exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, 2024, 7)")
                              .arg(kind, key, address ? QStringLiteral("AD_JAHR") : QStringLiteral("AR_JAHR"),
                                   address ? QStringLiteral("AD_U1") : QStringLiteral("AR_EM1")),
                          {address ? QVariant(50000 + k) : QVariant(QString::number(50000 + k))});
            // Address 10001 and article 4712 do have documents, but none in January 2024, so the 7
            // in that month's column has to go.
            db().exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, 2024, 7)")
                          .arg(kind, key, address ? QStringLiteral("AD_JAHR") : QStringLiteral("AR_JAHR"),
                               address ? QStringLiteral("AD_U1") : QStringLiteral("AR_EM1")),
                      {address ? QVariant(10001) : QVariant(QStringLiteral("4712"))});
            tx.commit();
        }
        const auto old = unitRows(kind, key);
        const test::ChildResult killed = child(kind, {{QStringLiteral("KILL_AT"), "50"}});
        EXPECT_FALSE(killed.output.contains("DONE")) << killed.output.toStdString();
        const auto mid = unitRows(kind, key);
        // Completes the work on top of what the killed child left, without any clean-up in
        // between; the second call below checks that the result is stable.
        address ? setAllAddressTurnover(db()) : setAllArticleTurnover(db());
        const auto fresh = unitRows(kind, key);
        address ? setAllAddressTurnover(db()) : setAllArticleTurnover(db());
        EXPECT_EQ(unitRows(kind, key), fresh) << "a rerun changes nothing";

        int asOld = 0, asNew = 0;
        QStringList units;
        for (const auto& [k, rows] : old)
            units << k;
        for (const auto& [k, rows] : fresh)
            units << k;
        units.removeDuplicates();
        for (const QString& k : units) {
            // A unit absent from a snapshot counts as an empty list. A stale unit thus has one row
            // in old and none in fresh, and its removal is recognised as new.
            const QStringList o = old.count(k) ? old.at(k) : QStringList();
            const QStringList n = fresh.count(k) ? fresh.at(k) : QStringList();
            const QStringList m = mid.count(k) ? mid.at(k) : QStringList();
            EXPECT_TRUE(m == o || m == n) << k.toStdString();
            // Units that are the same before and after cannot tell whether the run reached them,
            // so they are left out of both counts.
            if (o != n) {
                asOld += m == o;
                asNew += m == n;
            }
        }
        EXPECT_GT(asNew, 0) << "killed past half way, some units are new";
        EXPECT_GT(asOld, 0) << "and some still old";
        // Looks at the first and the last stale unit, 50000 and 51199, so both ends of the range
        // were reached.
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IN (?, ?)").arg(kind, key),
                         {address ? QVariant(50000) : QVariant(QStringLiteral("50000")),
                          address ? QVariant(50000 + StaleUnits - 1) : QVariant(QString::number(50000 + StaleUnits - 1))}),
                  0);
    }
}

// Ends the clearing in three ways: a kill at the protocol row, a cancel at several polls, and a
// cancel error thrown at the protocol row. PROTOKOLL is among the compared tables, so no trace of
// an aborted clearing may stay there either.
TEST_P(RunKill, TheClearingKilledOrCancelledChangesNothing)
{
    const QStringList tables{QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("ZAHLUNGEN"),
                             QStringLiteral("ARTIKEL"), QStringLiteral("ADRARTIKEL"), QStringLiteral("KUNDEN"),
                             QStringLiteral("PROTOKOLL")};
    std::map<QString, QStringList> before;
    for (const QString& t : tables)
        before[t] = dump(t);
    const auto unchanged = [&] {
        for (const QString& t : tables)
            EXPECT_EQ(dump(t), before[t]) << t.toStdString();
    };
    // Killed when the protocol row is written, the last step before the commit.
    const test::ChildResult killed = child(QStringLiteral("DBCLEAR"));
    EXPECT_FALSE(killed.output.contains("DONE")) << killed.output.toStdString();
    unchanged();

    // Cancelled from the progress window at its first, fourth or eighth poll:
    // the clearing stops there, however short its statements are.
    for (int at : {1, 4, 8}) {
        SCOPED_TRACE(at);
        int polls = 0;
        // From poll number at onwards the answer stays true, so a later poll cannot let the run go
        // on.
        kh::db::Progress::setCallbacks([](int) {}, [&polls, at] { return ++polls >= at; });
        try {
            runProcedure(db(), QStringLiteral("DBCLEAR"), {{"IMODUS", 1}, {"IUSER", QStringLiteral("CHEF")}});
            ADD_FAILURE() << "not cancelled";
        } catch (const kh::db::DbError& e) {
            EXPECT_EQ(e.code(), kh::db::ErrorCode::Cancelled);
        }
        // The callback refers to polls, which ends with this round, and would also still ask for a
        // cancel while unchanged() reads the tables.
        kh::db::Progress::clearCallbacks();
        unchanged();
    }

    // The cancel error arriving at the end (the protocol row) undoes everything before it.
    auto& registry = kh::db::ProcedureRegistry::global();
    // Copied before add() puts another function under the same name. The registry is shared by the
    // whole process, so the real one has to go back in afterwards.
    const kh::db::ProcedureFn real = *registry.find(QStringLiteral("SET_PROTOKOLL"));
    registry.add(QStringLiteral("SET_PROTOKOLL"), [](kh::db::ProcedureContext&) {
        throw kh::db::DbError(kh::db::ErrorCode::Cancelled, QStringLiteral("Abbruch"));
    });
    // EXPECT_THROW does not leave the test when it fails, so the procedure is restored below in
    // either case.
    EXPECT_THROW(runProcedure(db(), QStringLiteral("DBCLEAR"), {{"IMODUS", 0}, {"IUSER", QStringLiteral("CHEF")}}),
                 kh::db::DbError);
    registry.add(QStringLiteral("SET_PROTOKOLL"), real);
    unchanged();
}

KH_INSTANTIATE_DB_TEST(RunKill);

// Started as a child: one run on the parent's database (RUN), killed with
// SIGKILL past the point the settings name.
TEST(MaintenanceRunChild, DISABLED_Run)
{
    // Without a parent there are no settings and no database to work on, for instance when
    // disabled tests are run by hand.
    if (!test::isChildProcess())
        GTEST_SKIP();
    auto& registry = kh::db::ProcedureRegistry::global();
    // The child does not use the fixture, so it has to register the procedures and install the
    // prompts itself. The database is already filled by the parent.
    kh::registerDatabaseProcedures(registry);
    kh::registerDocumentProcedures(registry);
    kh::registerMaintenanceProcedures(registry);
    test::KeepPrompts prompts;
    kh::setPrompts(&prompts);
    const QString run = test::childSetting(QStringLiteral("RUN"));
    const int killAt = test::childSetting(QStringLiteral("KILL_AT")).toInt();
    kh::db::Connection db;
    db.open(test::childDbParams());
    // Handed to the runs as their progress callback. SIGKILL discards whatever stdio still
    // buffers, so the output is flushed first or the parent would miss it.
    const auto killPast = [killAt](int percent) {
        if (percent >= killAt) {
            fflush(stdout);
            ::raise(SIGKILL);
        }
    };
    if (run == u"LEEREN") {
        // Killed in the table after half of them: by the statement's own
        // progress report when the engine gives one, at the start of the next
        // table otherwise.
        const int killAtTable = test::childSetting(QStringLiteral("KILL_AT_TABLE")).toInt();
        int started = 0;
        bool armed = false;
        kh::db::Progress::setCallbacks([&armed](int) {
            if (armed)
                ::raise(SIGKILL);
        }, [] { return false; });
        TDMREORG reorg(&db);
        ReorgHooks hooks;
        // With KILL_AT_TABLE 3, tables 1 and 2 leave armed false and their progress reports pass
        // unheeded; table 3 arms the callback above; the start of table 4 kills if no report came
        // in between.
        hooks.tableStarted = [&](const QString&) {
            ++started;
            if (started > killAtTable)
                ::raise(SIGKILL);
            armed = started == killAtTable;
        };
        ReorgRun(reorg, hooks).Run(ReorgOperation::Leeren, ServiceTables, ServiceTables, true, QString());
    } else if (run == u"ABSCHLUSS") {
        TDMABSCHLUSS ab(db);
        ab.BackupVerzeichnis = test::childSetting(QStringLiteral("BACKUP"));
        ab.Abschlussjahr = 2024;
        ab.Loeschen = true;
        ab.Loeschjahr = 2023;
        const QDate heute(2025, 3, 1);
        // Ends without "BACKED UP", which fails the parent's check; the prompt texts in the output
        // then tell why the backup was refused.
        if (!ab.DatencheckUndBackup(heute, QDateTime::currentDateTime())) {
            printf("NO BACKUP %s\n", prompts.texts.join(u'/').toUtf8().constData());
            return;
        }
        printf("BACKED UP\n");
        fflush(stdout);
        ab.schritt = [&](int percent) {
            killPast(percent);
            return false;
        };
        ab.Abschluss(heute, QDateTime::currentDateTime());
        // Reached only when the closing returned without being killed; the prompts it showed go to
        // the parent as the explanation.
        printf("REFUSED? %s\n", prompts.texts.join(u'/').toUtf8().constData());
    } else if (run == u"ADUMSATZ") {
        setAllAddressTurnover(db, killPast);
    } else if (run == u"ARUMSATZ") {
        setAllArticleTurnover(db, killPast);
    } else if (run == u"DBCLEAR") {
        // Needs no KILL_AT: the procedure that writes the protocol row is replaced by one that
        // kills the process, so the place of the kill does not depend on progress reports.
        registry.add(QStringLiteral("SET_PROTOKOLL"), [](kh::db::ProcedureContext&) { ::raise(SIGKILL); });
        kh::db::runProcedure(db, QStringLiteral("DBCLEAR"), {{"IMODUS", 1}, {"IUSER", QStringLiteral("CHEF")}});
    }
    // The parent expects this mark to be missing: it means the run came to its end unharmed.
    printf("DONE\n");
    fflush(stdout);
}
