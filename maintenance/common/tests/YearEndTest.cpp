// The year-end closing on both engines: the validation, the backup of the
// year, the closing with deletion (no balance, check result or kept turnover
// year changes; open items stay and take payments), closing a year twice.
#include "maintenance/common/tests/MaintenanceFixture.h"

#include "maintenance/common/MasterChecks.h"
#include "maintenance/common/TDMABSCHLUSS.h"
#include "maintenance/common/Turnover.h"
#include "maintenance/common/YearEnd.h"
#include "stock/BatchTables.h"
#include "stock/StockProcedures.h"

#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/StoredProc.h"
#include "core/dbmaint/DatabaseSnapshot.h"
#include "core/dbmaint/TDMREORG.h"

#include <QDir>

using namespace kh;

namespace {

// Fixture holding one small set of books that the tests close. Goods come in from supplier 20001
// in February 2023, invoices 1 and 2 go to customer 10001 in 2023, and invoice 3 goes to customer
// 10002 in 2024. Deleting up to 2023 therefore meets a settled invoice, an open one and one that
// is too young. The tests take balances() before and after a closing and expect equal maps.
class YearEnd : public test::MaintenanceTest
{
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in the base class ends just its own SetUp, not this one.
        // Without the check below, the code would go on to use a database that may not be there.
        MaintenanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The books count as closed up to the end of 2022, so both 2023 and 2024 can still be
        // closed.
        db().exec(QStringLiteral("UPDATE PARAMETER SET PA_ABGBIS = ?"), {QDate(2022, 12, 31)});
        document("E", "L", 1, 20001, QDate(2023, 2, 1), {{"A", "4711", 5, 50, 40}, {"P", "3", 4, 4, 0}});
        document("V", "R", 1, 10001, QDate(2023, 3, 1), {{"A", "4711", 1, 10, 25}, {"P", "3", 2, 2, 0}});   // paid
        document("V", "R", 2, 10001, QDate(2023, 5, 1), {{"A", "4711", 1, 5, 30}});                          // stays open
        document("V", "R", 3, 10002, QDate(2024, 2, 1), {{"A", "4712", 1, 5, 30}, {"P", "3", 1, 1, 0}});
        // Settles invoice 1 in full: 25 net plus 7 % is 26.75. Invoice 2 comes to 30 * 1.07 =
        // 32.10 and gets no payment, which is what keeps it from being deleted.
        pay(1, 26.75, QDate(2023, 4, 1));
        // The turnover table is built from the documents, so this has to follow the last
        // document() call.
        runProcedure(db(), QStringLiteral("SETALL_ADUMSATZ"), {});
        ab = std::make_unique<TDMABSCHLUSS>(db());
        ab->BackupVerzeichnis = tempDir() + QStringLiteral("/BACKUP/");
    }
    // Snapshot of the stored balances under one flat key each: the article number plus B for
    // pieces or K for packages, and type, kind, address and article number joined for the address
    // accounts. A row that vanishes or appears makes two maps differ just as a changed number
    // does.
    std::map<QString, double> balances()
    {
        std::map<QString, double> b;
        kh::db::Rows r = db().select(QStringLiteral("SELECT AR_ARTIKELNUMMER, AR_BESTAND, AR_KOLLIBESTAND FROM ARTIKEL"));
        while (r.next()) {
            b[r.value(0).toString() + u'B'] = r.value(1).toDouble();
            b[r.value(0).toString() + u'K'] = r.value(2).toDouble();
        }
        r = db().select(QStringLiteral("SELECT AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_BESTAND FROM ADRARTIKEL"));
        while (r.next())
            b[r.value(0).toString() + r.value(1).toString() + r.value(2).toString() + r.value(3).toString()] =
                r.value(4).toDouble();
        return b;
    }
    // A stock (or deposit) batch of the day with one outgoing row of the
    // article; booked through BUCHESTAPEL when asked.
    QString batch(const QDate& day, const char* artikel, double menge, bool book, const QString& prefix = StockBatchPrefix,
                  qint64 adresse = 0, int posnr = 1)
    {
        // The batch is a table of its own, created for the day. Its name is both the table to
        // insert into and the argument of the booking procedure.
        TDMREORG reorg(&db());
        const QString name = createBatch(db(), reorg, QStringLiteral(KH_SOURCE_DIR "/data"), tempDir(), prefix, day);
        EXPECT_FALSE(name.isEmpty());
        // BP_LAGFAKT -1 makes the row an outgoing one, so booking menge 2 lowers the stock by 2.
        // For a deposit batch, posnr decides whether adresse is taken as a customer (0) or a
        // supplier (1).
        test::insertRow(db(), name,
                        {{QStringLiteral("BP_KENNZEICHEN"), "L"}, {QStringLiteral("BP_BELEGART"), "A"},
                         {QStringLiteral("BP_POSART"), batchPosart(prefix)}, {QStringLiteral("BP_HAUPTARTIKEL"), artikel},
                         {QStringLiteral("BP_DATUM"), day}, {QStringLiteral("BP_KART_ANZAHL"), 1},
                         {QStringLiteral("BP_MENGE"), menge}, {QStringLiteral("BP_LMENGE"), menge},
                         {QStringLiteral("BP_LAGFAKT"), -1}, {QStringLiteral("BP_ADRART"), true},
                         {QStringLiteral("BP_ADRESSNR"), adresse}, {QStringLiteral("BP_POSNR"), posnr},
                         {QStringLiteral("BP_LAGER"), true}});
        // Booking puts the row among the lines in BELEGPOS, marked L and carrying the batch's
        // number. Left unbooked, the row exists in the batch table alone and no balance has moved.
        if (book)
            runProcedure(db(), QStringLiteral("BUCHESTAPEL"), {{"IFNAME", name}, {"IBUCHART", prefix == StockBatchPrefix ? 0 : 1}});
        return name;
    }
    std::unique_ptr<TDMABSCHLUSS> ab;
};

} // namespace

// Walks SetAbschlussdaten through one accepted and four refused inputs. The day is passed in as
// heute, so the result doesn't depend on when the test runs.
TEST_P(YearEnd, TheYearIsValidatedAsTheWindowTellsIt)
{
    const QDate heute(2026, 6, 1);
    // The year must lie before the current one and after the date closed so far. 2026 is the
    // current year and has its own message, 2027 lies ahead, and 2024 is refused once PA_ABGBIS
    // reaches 30.06.2024. In the last row the year is fine, but deleting up to 2024 would take the
    // very year being closed.
    const struct { int jahr; bool loeschen; int loeschjahr; QDate abg; bool ok; const char* text; } cases[] = {
        {2026, false, 2000, QDate(2023, 12, 31), false, "Das aktuelle Jahr kann nicht abgeschlossen werden"},
        {2027, false, 2000, QDate(2023, 12, 31), false, "Abschlussjahr ungültig"},
        {2024, false, 2000, QDate(2024, 6, 30), false, "Abschlussjahr ungültig"},
        {2024, false, 2000, QDate(2023, 12, 31), true, ""},
        {2024, true, 2024, QDate(2023, 12, 31), false, "Das Archivierungsjahr muss vor dem Abschlussjahr liegen"},
    };
    for (const auto& c : cases) {
        db().exec(QStringLiteral("UPDATE PARAMETER SET PA_ABGBIS = ?"), {c.abg});
        // Cleared for each case, so that value(0) below is this case's message. The accepted case
        // prompts nothing; value(0) then yields an empty string, which equals the expected "".
        prompts_.texts.clear();
        EXPECT_EQ(ab->SetAbschlussdaten(c.jahr, c.loeschen, c.loeschjahr, heute), c.ok) << c.jahr;
        EXPECT_EQ(prompts_.texts.value(0), QString::fromUtf8(c.text)) << c.jahr;
    }
    // The new business year is the one after the closed year: closing 2024 gives 01.01.2025 to
    // 31.12.2025.
    EXPECT_EQ(ab->NeuVon, QDate(2025, 1, 1));
    EXPECT_EQ(ab->NeuBis, QDate(2025, 12, 31));
    EXPECT_TRUE(ab->backupZiel(2024).endsWith(QStringLiteral("BACKUP/2024")));
}

// The full course with deletion: refusals first, then backup, closing, comparison with the state
// before, a late payment and a second attempt. The steps build on each other, so their order
// matters.
TEST_P(YearEnd, ClosingWithDeletionKeepsBalancesChecksOpenItemsAndTurnover)
{
    const QDate heute(2025, 3, 1);
    const auto before = balances();
    const QStringList checksBefore = checkArticles(db()) + checkCustomers(db()) + checkSuppliers(db());
    // The checks must find nothing beforehand; otherwise a finding after the closing could not be
    // put down to it.
    ASSERT_TRUE(checksBefore.isEmpty()) << checksBefore.join('\n').toStdString();
    // Holds the turnover rows of every year at this point. The comparison further down picks out
    // those of 2023.
    const QStringList turnover2023 = dump(QStringLiteral("ADUMSATZ"));

    ab->Abschlussjahr = 2023;
    ab->Loeschen = true;
    ab->Loeschjahr = 2023;
    EXPECT_FALSE(ab->Abschluss(heute, QDateTime::currentDateTime()));   // deletion year >= Y
    // 2024 can be closed although the books stand at the end of 2022; the years need not follow
    // one another directly. This attempt passes the year checks and is stopped because no backup
    // has been made yet.
    ab->Abschlussjahr = 2024;
    EXPECT_FALSE(ab->Abschluss(heute, QDateTime::currentDateTime()));
    EXPECT_EQ(prompts_.texts.last(), QStringLiteral("Bitte zuerst Datencheck + Backup durchführen !"));
    ASSERT_TRUE(ab->DatencheckUndBackup(heute, QDateTime::currentDateTime()));
    EXPECT_TRUE(ab->Protokoll.contains(QStringLiteral("*** Ende Backup "))) << ab->Protokoll.join('\n').toStdString();
    // The two are goods receipt 1 and the paid invoice 1. Invoice 2 is also from 2023 but still
    // open, so it is counted in the next line instead.
    EXPECT_TRUE(ab->Protokoll.contains(QStringLiteral("Zu löschende Belege bis 2023: 2")));
    EXPECT_TRUE(ab->Protokoll.contains(QStringLiteral("Offene Posten bis 2023 (bleiben): 1")));
    const QString backup = QDir(ab->backupZiel(2024)).filePath(snapshotFileName(db()));
    EXPECT_TRUE(snapshotTables(backup).contains(QStringLiteral("BELEGPOS"), Qt::CaseInsensitive));
    // A second backup of the year moves the first aside.
    EXPECT_TRUE(makeSnapshot(db(), ab->backupZiel(2024)).movedAside.contains(QStringLiteral(".1.")));

    // SQLite: the closing's page settings end with it.
    const auto pageSettings = [this] {
        return db().engine() == kh::db::Engine::SQLite
                   ? QStringList{db().selectValue(QStringLiteral("PRAGMA cache_size")).toString(),
                                 db().selectValue(QStringLiteral("PRAGMA wal_autocheckpoint")).toString()}
                   : QStringList();
    };
    // Read straight before the closing and compared straight after it, since these settings belong
    // to the connection and would otherwise stay changed for whatever runs next. On the other
    // engine both lists are empty and equal.
    const QStringList settingsBefore = pageSettings();
    ASSERT_TRUE(ab->Abschluss(heute, QDateTime::currentDateTime()));
    EXPECT_EQ(pageSettings(), settingsBefore);
    EXPECT_TRUE(db().triggersEnabled());
    // The one document left from 2023 is the open invoice 2. The payments table is empty because
    // the single payment belonged to invoice 1 and went with it.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_DATUM <= ?"), {QDate(2023, 12, 31)}), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM OPLISTE WHERE BE_NUMMER = 2")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ZAHLUNGEN")), 0);
    EXPECT_EQ(balances(), before);
    const QStringList checksAfter = checkArticles(db()) + checkCustomers(db()) + checkSuppliers(db());
    EXPECT_TRUE(checksAfter.isEmpty()) << checksAfter.join('\n').toStdString();
    EXPECT_EQ(deletedUpToYear(db()), 2023);
    // Rebuilds the turnover after the documents of 2023 are gone. A plain recalculation from the
    // remaining documents would lose that year, so the comparison shows that its rows survive a
    // rebuild too.
    runProcedure(db(), QStringLiteral("SETALL_ADUMSATZ"), {});
    QStringList kept;
    for (const QString& row : dump(QStringLiteral("ADUMSATZ")))
        if (row.contains(QStringLiteral("|2023|")))
            kept << row;
    QStringList keptBefore;
    for (const QString& row : turnover2023)
        if (row.contains(QStringLiteral("|2023|")))
            keptBefore << row;
    EXPECT_EQ(kept, keptBefore);
    // The open invoice of 2023 takes a payment.
    pay(2, 10, QDate(2025, 3, 2));
    // The open item falls from 32.10 to 22.10, so an invoice left over from a deleted year still
    // works with the payment code.
    EXPECT_NEAR(number(QStringLiteral("SELECT BE_OP FROM OPLISTE WHERE BE_NUMMER = 2")), 32.10 - 10, 0.001);
    // BE_ERLEDIGT does not mean paid: invoice 2 still owes 22.10 here, yet it counts as done like
    // every other document up to the end of the closed year.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_ERLEDIGT = ? AND BE_DATUM <= ?"),
                     {false, QDate(2024, 12, 31)}),
              0);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT PA_ABGBIS FROM PARAMETER")).toDate(), QDate(2024, 12, 31));
    // The fields still say 2024, but PA_ABGBIS has moved to 31.12.2024, so the same call is now
    // refused as an invalid year.
    prompts_.texts.clear();
    EXPECT_FALSE(ab->Abschluss(heute, QDateTime::currentDateTime()));
    EXPECT_EQ(prompts_.texts.value(0), QStringLiteral("Abschlussjahr ungültig"));
}

// Batches on both sides of the limit, booked and unbooked. A batch goes when it is booked and
// dated in the deletion year or before; its table and its lines go together.
TEST_P(YearEnd, BookedBatchesUpToTheDeletionYearGoWithTheirLinesAndNoBalanceMoves)
{
    // Registered before the first batch() call, which runs BUCHESTAPEL by name.
    kh::registerStockProcedures(kh::db::ProcedureRegistry::global());
    const QDate heute(2025, 3, 1);
    const QString old = batch(QDate(2023, 6, 15), "4711", 2, true);
    // The last day of the deletion year still belongs to it, while the batch of 01.01.2024 below
    // is the first to stay.
    const QString lastDay = batch(QDate(2023, 12, 31), "4712", 1, true);
    const QString pending = batch(QDate(2023, 7, 1), "4711", 3, false);
    const QString deposits = batch(QDate(2023, 8, 1), "3", 4, false, DepositBatchPrefix, 10001);
    const QString later = batch(QDate(2024, 1, 1), "4711", 1, true);
    const auto before = balances();
    // Three of the five batches are booked with one row each. The two pending ones have added
    // nothing to BELEGPOS.
    ASSERT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L'")), 3);
    const QStringList checksBefore = checkArticles(db()) + checkCustomers(db()) + checkSuppliers(db());
    ASSERT_TRUE(checksBefore.isEmpty()) << checksBefore.join('\n').toStdString();

    ab->Abschlussjahr = 2024;
    ab->Loeschen = true;
    ab->Loeschjahr = 2023;
    ASSERT_TRUE(ab->DatencheckUndBackup(heute, QDateTime::currentDateTime()));
    // The rows of the two booked batches of 2023; the pending batch has none in the lines yet.
    EXPECT_TRUE(ab->Protokoll.contains(QStringLiteral("Zu löschende Stapelpositionen bis 2023: 2")))
        << ab->Protokoll.join('\n').toStdString();
    ASSERT_TRUE(ab->Abschluss(heute, QDateTime::currentDateTime()));

    // Gone are the booked batches of 15.06. and 31.12.2023. The pending one stays despite its
    // date, because its row has not reached any balance and deleting it would lose the movement.
    EXPECT_EQ(listBatches(db(), StockBatchPrefix), (QStringList{pending, later}));
    EXPECT_EQ(listBatches(db(), DepositBatchPrefix), QStringList{deposits}) << "not booked";
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L'")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L' AND BP_BELEGNUMMER = ?"),
                     {batchNumber(later)}),
              1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ") + pending), 1) << "a batch not booked keeps its rows";
    EXPECT_EQ(balances(), before);
    const QStringList checksAfter = checkArticles(db()) + checkCustomers(db()) + checkSuppliers(db());
    EXPECT_TRUE(checksAfter.isEmpty()) << checksAfter.join('\n').toStdString();
    (void)old;
    (void)lastDay;
}

// A booked deposit batch with an address moves that address's deposit
// account (a customer's for BP_POSNR 0, a supplier's for 1): the check
// replays it so, and the deletion carries it over.
TEST_P(YearEnd, BookedDepositBatchesWithAnAddressCheckCleanAndTheDeletionKeepsTheirAccounts)
{
    kh::registerStockProcedures(kh::db::ProcedureRegistry::global());
    const QDate heute(2025, 3, 1);
    // Three booked deposit batches: a customer's and a supplier's in the year to be deleted, and
    // another of the same customer in 2024. The customer's account is thus made up of a part that
    // is carried over and a part that remains as movement.
    batch(QDate(2023, 8, 1), "3", 4, true, DepositBatchPrefix, 10001, 0);
    batch(QDate(2023, 9, 1), "3", 2, true, DepositBatchPrefix, 20001, 1);
    batch(QDate(2024, 2, 1), "3", 1, true, DepositBatchPrefix, 10001, 0);
    const double customer = number(QStringLiteral("SELECT AA_BESTAND FROM ADRARTIKEL WHERE AA_TYP = 'K' AND AA_ART = 'P' "
                                                  "AND AA_ADRNR = 10001 AND AA_HARTNR = '3'"));
    // 2 taken on invoice 1; the batch rows are seen from the address (-1 = it gave back).
    EXPECT_DOUBLE_EQ(customer, 2 - 4 - 1);
    // Covers the supplier's account as well, which the test doesn't query by itself.
    const auto before = balances();
    const QStringList checksBefore = checkArticles(db()) + checkCustomers(db()) + checkSuppliers(db());
    EXPECT_TRUE(checksBefore.isEmpty()) << checksBefore.join('\n').toStdString();

    ab->Abschlussjahr = 2024;
    ab->Loeschen = true;
    ab->Loeschjahr = 2023;
    ASSERT_TRUE(ab->DatencheckUndBackup(heute, QDateTime::currentDateTime()));
    ASSERT_TRUE(ab->Abschluss(heute, QDateTime::currentDateTime()));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'L'")), 1);
    EXPECT_EQ(balances(), before);
    const QStringList checksAfter = checkArticles(db()) + checkCustomers(db()) + checkSuppliers(db());
    EXPECT_TRUE(checksAfter.isEmpty()) << checksAfter.join('\n').toStdString();
    // The movement columns lost what went into the carry-over.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT AA_VORJAHR + AA_VKMENGE FROM ADRARTIKEL WHERE AA_TYP = 'K' AND "
                                           "AA_ART = 'P' AND AA_ADRNR = 10001 AND AA_HARTNR = '3'")),
                     customer);
}

// Calls deleteUpTo directly, without backup or closing, to see exactly which lines it takes. A
// line has to follow its document, whatever its own address or date says.
TEST_P(YearEnd, TheDeletionTakesEveryLineOfTheDeletedDocumentsAndNoOther)
{
    // Deleted: E/L 1, V/R 1 (paid) and V/L 5, whose lines include one without
    // an address and one without a date. Kept: the open V/R 2, V/R 3 of 2024
    // and V/L 6 of 2024, whose line of the same address is dated among the
    // deleted ones.
    document("V", "L", 5, 10001, QDate(2023, 6, 1), {{"A", "4711", 1, 1, 0}, {"A", "4712", 1, 2, 0}, {"A", "4711", 1, 3, 0}});
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_ADRESSNR = NULL WHERE BP_BELEGART = 'L' AND BP_BELEGNUMMER = 5 AND BP_POSNR = 2"));
    db().exec(QStringLiteral("UPDATE BELEGPOS SET BP_DATUM = NULL WHERE BP_BELEGART = 'L' AND BP_BELEGNUMMER = 5 AND BP_POSNR = 3"));
    // The document is of 2024 but this line is dated 15.02.2023. Deleting by the line's date would
    // wrongly take it.
    test::LineSpec inRange("A", "4711", 1, 4, 0);
    inRange.datum = QDate(2023, 2, 15);
    document("V", "L", 6, 10001, QDate(2024, 1, 10), {inRange, {"A", "4712", 1, 5, 0}});
    const auto lines = [this] {
        QStringList l;
        kh::db::Rows r = db().select(QStringLiteral("SELECT BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR FROM "
                                                    "BELEGPOS ORDER BY 1, 2, 3, 4"));
        while (r.next())
            l << QStringLiteral("%1/%2-%3.%4").arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                                   r.value(3).toString());
        return l;
    };
    // Seven lines come from SetUp (2 + 2 + 1 + 2), three from V/L 5 and two from V/L 6.
    ASSERT_EQ(lines().size(), 12);
    const DeletionCounts n = deleteUpTo(db(), 2023);
    EXPECT_EQ(n.documents, 3);
    // Two lines each of E/L 1 and V/R 1 plus the three of V/L 5, which leaves 12 - 7 = 5.
    EXPECT_EQ(n.lines, 7);
    EXPECT_EQ(lines().join(u' ').toStdString(), "V/L-6.1 V/L-6.2 V/R-2.1 V/R-3.1 V/R-3.2");
}

// Two ways in which a closing doesn't go through, followed by one that does. The final success
// needs no new backup, so neither failure uses up the one made at the start.
TEST_P(YearEnd, AnotherConnectionOrACancelLeavesEverythingAsItWas)
{
    const QDate heute(2025, 3, 1);
    ab->Abschlussjahr = 2024;
    ab->Loeschen = true;
    ab->Loeschjahr = 2023;
    ASSERT_TRUE(ab->DatencheckUndBackup(heute, QDateTime::currentDateTime()));
    const QStringList belege = dump(QStringLiteral("BELEG")), artikel = dump(QStringLiteral("ARTIKEL"));
    {
        // The second connection lives until the end of this block. It must be gone before the next
        // attempt, or that one would stop at the same message instead of reaching the cancel.
        auto other = openSecondConnection();
        prompts_.texts.clear();
        EXPECT_FALSE(ab->Abschluss(heute, QDateTime::currentDateTime()));
        EXPECT_EQ(prompts_.texts.value(0), QStringLiteral("Datenbank ist noch in Benutzung"));
    }
    // Returning true asks for the cancel. From 40 percent on the work is under way, so the equal
    // dumps below show that it was undone, and the trigger check that triggers are on again.
    ab->schritt = [](int percent) { return percent >= 40; };
    EXPECT_THROW(ab->Abschluss(heute, QDateTime::currentDateTime()), kh::db::DbError);
    EXPECT_TRUE(ab->Protokoll.contains(QStringLiteral("Abbruch Jahresabschluss")));
    EXPECT_TRUE(db().triggersEnabled());
    EXPECT_EQ(dump(QStringLiteral("BELEG")), belege);
    EXPECT_EQ(dump(QStringLiteral("ARTIKEL")), artikel);
    ab->schritt = nullptr;
    EXPECT_TRUE(ab->Abschluss(heute, QDateTime::currentDateTime()));
}

// TEST_P only defines the tests; without an instantiation none of them would run.
KH_INSTANTIATE_DB_TEST(YearEnd);
