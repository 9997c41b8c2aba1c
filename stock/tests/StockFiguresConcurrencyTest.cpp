// Stock figures and deposit balances while several programs work at once: a
// stocktaking booked while lines are posted counts every one of them, the
// availability's last figure holds while orders become deliveries, and four
// programs doing everything at random leave every stored balance equal to
// its recompute.
#include "stock/BatchTables.h"
#include "stock/StockFigures.h"
#include "stock/StockProcedures.h"
#include "stock/TakeOvers.h"
#include "stock/tests/StockFixture.h"

#include "documents/DocumentProcedures.h"

#include "core/app/ProcedureCatalog.h"
#include "core/db/DbError.h"
#include "core/db/StoredProc.h"
#include "core/dbmaint/TDMREORG.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QThread>

#include <random>

using namespace kh;

namespace {

// Starts several copies of the test program against one database and checks the stored figures
// once they have ended. The parent test prepares the data and calls runChildren(), which hands
// over a MODE and further settings; in the child, DISABLED_Work picks the matching function, and
// INDEX gives the program its role or its own random sequence. Children report through lines such
// as TAKEN 59 or LAST 130 on their output, which the parent searches, so a wording changed on one
// side must change on the other. Dates are fixed around this day to place lines before or after a
// cut-off.
const QDate Heute(2024, 3, 15);

class StockFiguresConcurrency : public kh::test::StockDbTest
{
protected:
    // A child opens its own connection, so the connection data travel as settings together with
    // the mode.
    QMap<QString, QString> settings(const QString& mode)
    {
        QMap<QString, QString> s = test::childDbSettings(dbParams());
        s.insert(QStringLiteral("MODE"), mode);
        return s;
    }
    // Extra settings are laid over the common ones and replace an entry of the same key. The
    // results stay in children for the caller to read. An ASSERT leaves just this function, which
    // is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void runChildren(const QString& mode, int count, QMap<QString, QString> s = {})
    {
        QMap<QString, QString> all = settings(mode);
        for (auto it = s.begin(); it != s.end(); ++it)
            all.insert(it.key(), it.value());
        children = test::runChildTests(QStringLiteral("StockFiguresChild.DISABLED_Work"), count, all, 600000);
        // A child whose own test failed ends with a non-zero code; its output is shown here as the
        // reason.
        for (const test::ChildResult& child : children)
            ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();
    }
    // Compares with a tolerance, since the stored value grew by many small additions and
    // subtractions while the recompute sums the lines anew.
    void expectArticleRecomputed(const QString& artikel)
    {
        SCOPED_TRACE(artikel.toStdString());
        const ArticleFigures f = articleFigures(db(), artikel);
        EXPECT_NEAR(f.bestand(), article("AR_BESTAND", artikel), 1e-6);
        EXPECT_NEAR(f.kolliBestand(), article("AR_KOLLIBESTAND", artikel), 1e-6);
        EXPECT_NEAR(f.ekMenge, article("AR_EKMENGE", artikel), 1e-6);
        EXPECT_NEAR(f.vkMenge, article("AR_VKMENGE", artikel), 1e-6);
    }
    std::vector<test::ChildResult> children;
};

TEST_P(StockFiguresConcurrency, LinesPostedWhileTheStocktakingBooksAllCount)
{
    for (const char* a : {"A1", "B2"}) {
        Line l;
        // Received before the count of 10 March, so these 100 belong to the counted stock and the
        // count of 90 replaces them.
        l.kz = "E"; l.artikel = QString::fromLatin1(a); l.kolli = l.menge = 100; l.datum = QDate(2024, 3, 1);
        book(l);
    }
    // Fills INVENTUR for the day of the count. It has to run before the update below, which writes
    // the counted figures into those rows.
    kh::db::runProcedure(db(), QStringLiteral("SET_INVENTUR"),
                         {{"VARTIKEL", "0"}, {"BARTIKEL", "ZZZ"}, {"VWGR", 0}, {"BWGR", 9999}, {"IDATUM", QDate(2024, 3, 10)},
                          {"ISELEKT", ""}});
    db().exec(QStringLiteral("UPDATE INVENTUR SET IV_ISTMENGE = 90, IV_ISTKOLLI = 90"));
    // Child 0 books the stocktaking once the others are posting.
    ASSERT_NO_FATAL_FAILURE(runChildren(QStringLiteral("INVENTUR"), 3));
    EXPECT_TRUE(children[0].output.contains("INVBOOKED 2")) << children[0].output.toStdString();
    for (const char* a : {"A1", "B2"}) {
        const QString artikel = QString::fromLatin1(a);
        // The expected stock is taken from the lines that really arrived, not from a fixed number.
        const double sold = number(
            QStringLiteral("SELECT SUM(BP_MENGE) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_HAUPTARTIKEL = ?"), {artikel});
        EXPECT_GT(sold, 0);
        EXPECT_DOUBLE_EQ(article("AR_INVENTUR", artikel), 90);
        // The sales are dated after the count, so each must lower the counted 90. One posted
        // during the booking and missed by it would leave the stock too high by its quantity.
        EXPECT_DOUBLE_EQ(article("AR_BESTAND", artikel), 90 - sold) << a;
        expectArticleRecomputed(artikel);
    }
}

TEST_P(StockFiguresConcurrency, TheLastAvailabilityHoldsWhileOrdersBecomeDeliveries)
{
    db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_KOLLIBESTAND = 10 WHERE AR_ARTIKELNUMMER = 'A1'"));
    // 60 orders of 2 packages, due in turn on the five days after Heute. The last one, with i =
    // 59, falls on the fifth day, the latest due date.
    for (int i = 0; i < 60; ++i) {
        Line l;
        l.kz = "E"; l.art = "B"; l.kolli = l.menge = 2; l.datum = Heute.addDays(1 + i % 5);
        book(l);
    }
    kh::db::runProcedure(db(), QStringLiteral("SET_VERFUEGBAR"), {{"VDATUM", Heute}, {"BDATUM", Heute.addDays(10)}});
    const double last = number(QStringLiteral("SELECT VB_MENGE FROM VERFUEGBAR WHERE VB_ARTIKEL = 'A1' "
                                              "ORDER BY VB_DATUM DESC"));
    // 10 in stock plus 60 * 2 on order. The query sorts by date descending, so the first value
    // belongs to the last day.
    EXPECT_DOUBLE_EQ(last, 130);
    // Child 0 takes the orders over one by one, child 1 recomputes meanwhile.
    ASSERT_NO_FATAL_FAILURE(runChildren(QStringLiteral("VERFUEGBAR"), 2));
    EXPECT_TRUE(children[0].output.contains("TAKEN 59")) << children[0].output.toStdString();
    // One LAST line per recompute of child 1.
    const QStringList runs = QString::fromUtf8(children[1].output).split(u'\n').filter(QStringLiteral("LAST "));
    EXPECT_GT(runs.size(), 1);
    // Taking an order over moves its 2 packages from on order to in stock, so the final figure
    // must not move. A recompute that saw half of such a change would print 128 or 132.
    for (const QString& run : runs)
        EXPECT_EQ(run.trimmed(), QStringLiteral("LAST 130"));
    // 59 of the 60 orders were delivered: 10 + 59 * 2 = 128.
    EXPECT_DOUBLE_EQ(article("AR_KOLLIBESTAND"), 128);
}

TEST_P(StockFiguresConcurrency, FourProgramsAtRandomLeaveEveryBalanceEqualToItsRecompute)
{
    // The customer's account starts with a carried balance and a date, so random lines fall on
    // both sides of the cut-off.
    db().exec(QStringLiteral("INSERT INTO ADRARTIKEL (AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VORJAHR, AA_VJDATUM, "
                             "AA_VKMENGE, AA_EKMENGE, AA_BESTAND) VALUES ('K', 'P', 10001, '3', 20, '2024-01-31', 0, 0, 20)"));
    // One stock batch per program, filled and booked part way through its run.
    TDMREORG r(&db());
    // Created here one after the other, before the children start; child i finds its batch under
    // BATCHi.
    QMap<QString, QString> s;
    for (int i = 0; i < 4; ++i)
        s.insert(QStringLiteral("BATCH%1").arg(i), createBatch(db(), r, QStringLiteral(KH_SOURCE_DIR "/data"), tempDir(),
                                                             StockBatchPrefix, Heute));
    ASSERT_NO_FATAL_FAILURE(runChildren(QStringLiteral("RANDOM"), 4, s));
    for (const test::ChildResult& child : children) {
        // Most operations go through; the failed ones (refused take-overs, lost races) roll back.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("DONE (\\d+) FAILED (\\d+)")).match(QString::fromUtf8(child.output));
        ASSERT_TRUE(m.hasMatch()) << child.output.toStdString();
        // Out of 500 operations per child. A run in which most were refused would prove little
        // about the balances.
        EXPECT_GT(m.captured(1).toInt(), 400) << child.output.toStdString();
    }
    // Shows that each program got as far as booking its batch.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(batchBooked(db(), s.value(QStringLiteral("BATCH%1").arg(i)))) << children[i].output.toStdString();

    const auto balances = depositBalances(db());
    ASSERT_FALSE(balances.empty());
    kh::db::Rows accounts = db().select(QStringLiteral("SELECT AA_TYP, AA_ADRNR, AA_HARTNR, AA_BESTAND, AA_VORJAHR, "
                                                       "AA_VJDATUM FROM ADRARTIKEL"));
    int checked = 0;
    while (accounts.next()) {
        const QString typ = accounts.value(0).toString();
        const qint64 adresse = accounts.value(1).toLongLong();
        const QString pfand = accounts.value(2).toString().trimmed();
        SCOPED_TRACE((typ + QString::number(adresse) + pfand).toStdString());
        const DepositBalance b = depositBalance(db(), typ, adresse, pfand);
        EXPECT_NEAR(b.bestand(), accounts.value(3).toDouble(), 1e-6);
        // The balance at a day from the carry-forward on: the carried balance
        // and the movements up to that day, counted here by hand.
        const QDate vj = accounts.value(5).toDate();
        // The days are the cut-off itself, where nothing has moved yet, the latest day a child can
        // carry forward to, and a day after the last possible line.
        for (const QDate& tag : {vj, QDate(2024, 2, 20), QDate(2024, 3, 31)}) {
            // Before the cut-off the single movements are already contained in the carried
            // balance, so a balance for such a day cannot be rebuilt this way.
            if (!tag.isValid() || (vj.isValid() && tag < vj))
                continue;
            // A customer's account is fed by sales lines, a supplier's by purchase lines.
            const QString side = typ == u"K" ? QStringLiteral("V") : QStringLiteral("E");
            const double moved = number(
                QStringLiteral("SELECT COALESCE(SUM(BP_LMENGE), 0) FROM BELEGPOS WHERE BP_POSART = 'P' AND BP_KENNZEICHEN = ? AND BP_ADRESSNR = ? "
                               "AND BP_HAUPTARTIKEL = ? AND BP_DATUM <= ?") +
                    (vj.isValid() ? QStringLiteral(" AND BP_DATUM > ?") : QString()),
                vj.isValid() ? QVariantList{side, adresse, pfand, tag, vj} : QVariantList{side, adresse, pfand, tag});
            EXPECT_NEAR(depositBalance(db(), typ, adresse, pfand, tag).bestand(), accounts.value(4).toDouble() + moved, 1e-6)
                << tag.toString(Qt::ISODate).toStdString();
        }
        ++checked;
    }
    // At least the customer's and the supplier's account; without this count an empty table would
    // pass unnoticed.
    EXPECT_GE(checked, 2);
    for (const char* a : {"A1", "B2"})
        expectArticleRecomputed(QString::fromLatin1(a));
}

// ---- the child programs -----------------------------------------------------

int childIndex() { return test::childSetting(QStringLiteral("INDEX")).toInt(); }

// Holds the child's index and a running number, for example c2-17, so tags of different children
// differ.
QString tagOf(int n) { return QStringLiteral("c%1-%2").arg(childIndex()).arg(n); }

// The lines of another program appear: polls until count lines of kind kz exist.
void waitForLines(kh::db::Connection& db, const char* kz, int count)
{
    // Returns after about 15 seconds of waiting (3000 times 5 ms) even if the lines did not come;
    // the caller then goes on.
    for (int i = 0; i < 3000; ++i) {
        if (db.selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_KENNZEICHEN = ?"), {QString::fromLatin1(kz)})
                .toInt() >= count)
            return;
        QThread::msleep(5);
    }
}

void stocktakingChild(kh::db::Connection& db)
{
    if (childIndex() == 0) {
        // Waits until 20 sales exist, so that the booking falls into the middle of the others'
        // work and not before it.
        waitForLines(db, "V", 20);
        const auto out = kh::db::runProcedure(db, QStringLiteral("SET_INVBUCHEN"), {{"IEKPREIS", false}, {"INULL", false}});
        printf("INVBOOKED %lld\n", out.outputs().value(QStringLiteral("OANZAHL")).toLongLong());
        return;
    }
    // Each posting child writes 75 lines per article in alternation, so both articles are under
    // way when the stocktaking is booked.
    for (int n = 0; n < 150; ++n) {
        test::StockLine l;
        l.artikel = n % 2 ? QStringLiteral("A1") : QStringLiteral("B2");
        // After the count of 10 March, hence a movement that must be taken off the counted stock.
        l.datum = QDate(2024, 3, 20);
        l.tag = tagOf(n);
        test::bookStockLine(db, l);
    }
    printf("POSTED 150\n");
}

void availabilityChild(kh::db::Connection& db)
{
    const auto orders = [&db] {
        return db.selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_BELEGART = 'B'")).toInt();
    };
    if (childIndex() == 0) {
        kh::db::Rows r = db.select(QStringLiteral("SELECT BP_LFDNUMMER FROM BELEGPOS WHERE BP_BELEGART = 'B' "
                                                  "ORDER BY BP_LFDNUMMER"));
        // The numbers are read to the end before the first order is changed, so the changes cannot
        // disturb the query they come from.
        QList<qint64> ids;
        while (r.next())
            ids << r.value(0).toLongLong();
        int taken = 0;
        // The last order stays, so the last due date keeps its row.
        ids.removeLast();
        for (qint64 id : ids) {
            test::retypeStockLine(db, id, QStringLiteral("L"));
            ++taken;
            // A short pause leaves the other child room to recompute between two take-overs.
            QThread::msleep(2);
        }
        printf("TAKEN %d\n", taken);
        return;
    }
    for (int run = 0; run < 10000; ++run) {
        // Read before the recompute, not after it. One more recompute thus runs once the other
        // child has finished, and the final state is printed too. One order is left over on
        // purpose, hence <= 1.
        const bool done = orders() <= 1;
        kh::db::runProcedure(db, QStringLiteral("SET_VERFUEGBAR"), {{"VDATUM", Heute}, {"BDATUM", Heute.addDays(10)}});
        // %g writes a whole figure without decimals, which the parent compares as the text LAST
        // 130.
        printf("LAST %g\n", db.selectValue(QStringLiteral("SELECT VB_MENGE FROM VERFUEGBAR WHERE VB_ARTIKEL = 'A1' "
                                                          "ORDER BY VB_DATUM DESC"))
                                .toDouble());
        if (done)
            break;
    }
}

void randomChild(kh::db::Connection& db)
{
    // A fixed seed per child gives the four programs different draws, each the same in every run;
    // the interleaving still varies.
    std::mt19937 random(4711 + childIndex());
    // Gives a number from 0 to n - 1.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    QString batch = test::childSetting(QStringLiteral("BATCH%1").arg(childIndex()));
    // The lines this child posted itself. Children do not touch each other's lines, but they meet
    // on the same articles and accounts.
    QList<qint64> mine;
    int failed = 0, done = 0, n = 0;
    for (int op = 0; op < 500; ++op) {
        try {
            // Of ten draws four post, two change a quantity, and one each deletes, redates, takes
            // a balance over or books the batch. Without a line of its own the child posts
            // whatever was drawn, so the picks below never meet an empty list.
            const int what = pick(10);
            if (what <= 3 || mine.isEmpty()) {
                // A deposit line of the customer or the supplier, or a stock line.
                test::StockLine l;
                const int kind = pick(3);
                if (kind < 2) {
                    l.posart = "P"; l.artikel = QStringLiteral("3"); l.adrart = true;
                    l.kz = kind == 0 ? "V" : "E";
                    // As in the deposit batch test, 0 goes with the customer's line and 1 with the
                    // supplier's.
                    l.posnr = kind == 0 ? 0 : 1;
                    l.adresse = kind == 0 ? 10001 : 70001;
                } else {
                    l.kz = pick(2) ? "V" : "E";
                    l.artikel = pick(2) ? QStringLiteral("A1") : QStringLiteral("B2");
                }
                l.kolli = l.menge = 1 + pick(9);
                // From 15 January to 29 March 2024, so lines fall before and after the
                // carry-forward of 31 January.
                l.datum = QDate(2024, 1, 15).addDays(pick(75));
                l.tag = tagOf(n++);
                // The number is kept after the posting succeeded; one that throws leaves nothing
                // in the list.
                mine << test::bookStockLine(db, l);
            } else if (what <= 5) {
                const double m = 1 + pick(9);
                test::changeStockLine(db, mine[pick(int(mine.size()))], m, m);
            } else if (what == 6) {
                // takeAt removes the number before the deletion runs. If that is refused, the line
                // stays in the table and still counts in the balances, but this child leaves it
                // alone from then on.
                test::deleteStockLine(db, mine.takeAt(pick(int(mine.size()))));
            } else if (what == 7) {
                // Back-dated, often before the carry-forward date.
                test::redateStockLine(db, mine[pick(int(mine.size()))], QDate(2024, 1, 10).addDays(pick(40)));
            } else if (what == 8) {
                if (pick(2)) {
                    // Days from 1 to 20 February move the cut-off while other programs post lines
                    // around it.
                    const QDate tag = QDate(2024, 2, 1).addDays(pick(20));
                    const DepositBalance shown = pfandBestandRechnen(db, QStringLiteral("K"), 10001, QStringLiteral("3"), tag);
                    // Passes on the balance just computed. If another program changed it in
                    // between, the take-over is refused and counted as failed.
                    pfandBestandUebernehmen(db, QStringLiteral("K"), 10001, QStringLiteral("3"), shown.bestand(), tag);
                } else {
                    const LagerWerte werte = lagerWerteRechnen(db, QStringLiteral("A1"));
                    lagerSetzen(db, QStringLiteral("A1"), werte.figures, werte);
                }
            } else if (!batch.isEmpty() && op > 200) {
                // Puts the 20 rows in as a unit, so a failed insert does not leave a part of them
                // to be booked later.
                kh::db::Transaction tx(db);
                // Every third row is an issue. With i even for B2 and odd for A1, A1 gets 7
                // receipts and 3 issues, net 4 * 2 = 8, and B2 gets 6 and 4, net 2 * 2 = 4.
                for (int i = 0; i < 20; ++i)
                    db.exec(QStringLiteral("INSERT INTO %1 (BP_KENNZEICHEN, BP_BELEGART, BP_POSART, BP_HAUPTARTIKEL, "
                                           "BP_DATUM, BP_KART_ANZAHL, BP_MENGE, BP_LMENGE, BP_LAGFAKT, BP_LAGER, BP_POSNR) "
                                           "VALUES ('L', ?, 'A', ?, '2024-03-01', 2, 2, 2, ?, ?, 0)")
                                .arg(batch),
                            {i % 3 ? QStringLiteral("Z") : QStringLiteral("A"), i % 2 ? QStringLiteral("A1") : QStringLiteral("B2"),
                             i % 3 ? 1 : -1, true});
                // The rows must be committed before the booking is called on them.
                tx.commit();
                kh::db::runProcedure(db, QStringLiteral("BUCHESTAPEL"), {{"IFNAME", batch}, {"IBUCHART", 0}});
                printf("BATCH %s\n", batch.toUtf8().constData());
                // Cleared after a successful booking, which keeps a later draw from filling the
                // booked batch again. After a failure the name stays and another draw can try once
                // more.
                batch.clear();
            }
            // Counts also a draw of the batch step that had nothing to do, early in the run or
            // after the booking.
            ++done;
        } catch (const kh::db::DbError& e) {
            // Refused take-overs and lost lock races roll back whole; the
            // balances must hold all the same.
            ++failed;
            // The first four messages are enough to explain a run; the rest are merely counted.
            if (failed < 5)
                printf("FAILED %s\n", e.message().toUtf8().constData());
        } catch (const std::exception& e) {
            ++failed;
            if (failed < 5)
                printf("FAILED %s\n", e.what());
        }
    }
    // The parent reads both numbers from this line with a regular expression. Together they make
    // 500.
    printf("DONE %d FAILED %d\n", done, failed);
}

// Started as a child by the tests above; MODE says which part it plays.
TEST(StockFiguresChild, DISABLED_Work)
{
    // Without a parent there are no settings to connect with, so a direct start of the disabled
    // tests skips it.
    if (!test::isChildProcess())
        GTEST_SKIP();
    // The registry belongs to the process, so a child has to register the procedures it calls
    // itself.
    auto& registry = kh::db::ProcedureRegistry::global();
    kh::registerDatabaseProcedures(registry);
    kh::registerDocumentProcedures(registry);
    kh::registerStockProcedures(registry);
    kh::db::Connection db;
    db.open(test::childDbParams());
    const QString mode = test::childSetting(QStringLiteral("MODE"));
    if (mode == u"INVENTUR")
        stocktakingChild(db);
    else if (mode == u"VERFUEGBAR")
        availabilityChild(db);
    else
        randomChild(db);
    // Output into a pipe is buffered; this hands over the last result lines before the test ends.
    fflush(stdout);
}

KH_INSTANTIATE_DB_TEST(StockFiguresConcurrency);

} // namespace
