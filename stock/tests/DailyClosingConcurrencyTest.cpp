// Two day closings and a program posting lines at the same time: every run
// of a closing writes each listed article, and no booking of the posting
// program is lost (the stored stock equals its recompute from the lines).
#include "stock/StockFigures.h"
#include "stock/StockProcedures.h"
#include "stock/lists/TDMTGSTAT.h"
#include "stock/tests/StockFixture.h"

#include "documents/DocumentProcedures.h"

#include "core/app/ProcedureCatalog.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

const QDate Tag(2024, 3, 15);
const QDate ErsterAbschluss(2024, 3, 16);
// Runs of each closing child; Buchungen below is the number of sales lines the posting child
// books. Buchungen must stay even, because the lines are split equally between two articles.
constexpr int Laeufe = 15;
constexpr int Buchungen = 60;

int childIndex() { return test::childSetting(QStringLiteral("INDEX")).toInt(); }

class DailyClosingConcurrency : public test::StockDbTest
{
protected:
    void SetUp() override
    {
        StockDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        test::createViews(db(), {QStringLiteral("TS001"), QStringLiteral("TS002")});
    }
};

TEST_P(DailyClosingConcurrency, EveryRunWritesEachArticleAndNoBookingIsLost)
{
    // Receipts of 100 for both articles are booked before any child starts, so even the first
    // closing run finds two articles to list.
    for (const char* a : {"A1", "B2"}) {
        Line l;
        l.kz = "E";
        l.art = "R";
        l.artikel = QString::fromLatin1(a);
        l.adresse = 70001;
        l.kolli = l.menge = 100;
        l.datum = Tag;
        book(l);
    }
    QMap<QString, QString> s = test::childDbSettings(dbParams());
    // Three processes run the same disabled test; childIndex() decides which role each one plays.
    const std::vector<test::ChildResult> children =
        test::runChildTests(QStringLiteral("DailyClosingChild.DISABLED_Work"), 3, s, 600000);
    for (const test::ChildResult& c : children)
        ASSERT_EQ(c.exitCode, 0) << c.output.toStdString();
    // The closing children print the count of runs that wrote both articles, so a single short run
    // gives a number below 15 and the text is not found.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(children[i].output.contains(QByteArray("CLOSED ") + QByteArray::number(Laeufe)))
            << children[i].output.toStdString();
    EXPECT_TRUE(children[2].output.contains(QByteArray("POSTED ") + QByteArray::number(Buchungen)));

    const double sold = number(QStringLiteral("SELECT SUM(BP_MENGE) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V'"));
    EXPECT_DOUBLE_EQ(sold, Buchungen);
    for (const char* a : {"A1", "B2"}) {
        const QString artikel = QString::fromLatin1(a);
        SCOPED_TRACE(a);
        const ArticleFigures f = articleFigures(db(), artikel);
        EXPECT_NEAR(f.bestand(), article("AR_BESTAND", artikel), 1e-6);
        // 60 sales lines of quantity 1 alternate between the articles, 30 each, so 100 - 30 = 70
        // must remain.
        EXPECT_DOUBLE_EQ(article("AR_BESTAND", artikel), 100 - Buchungen / 2);
        // both closings ended with their last run
        EXPECT_EQ(scalar(QStringLiteral("SELECT AR_VTDATUM FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?"), {artikel}).toDate(),
                  ErsterAbschluss.addDays(Laeufe - 1));
    }
}

void closingChild(kh::db::Connection& db)
{
    int runs = 0;
    for (int n = 0; n < Laeufe; ++n) {
        TagesAuswahl a;
        a.tag = Tag;
        a.bisArtikel = QStringLiteral("ZZZ");
        kh::db::MemTable t;
        // The list is built anew in each run, while the other processes keep closing and posting.
        abschlussAufbereiten(db, a, a, false, Abschlusssortierung::Hauptartikel, t);
        const int written = tagesabschlussSchreiben(db, t, ErsterAbschluss.addDays(n));
        // A1 and B2 are the only articles booked, so a complete run writes exactly two.
        if (written != 2) {
            printf("RUN %d WROTE %d\n", n, written);
            continue;
        }
        // the rows show what was written
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName(QStringLiteral("VORTAG")).asDate() != ErsterAbschluss.addDays(n))
                printf("RUN %d ROW NOT STAMPED\n", n);
        ++runs;
    }
    printf("CLOSED %d\n", runs);
}

void postingChild(kh::db::Connection& db)
{
    for (int n = 0; n < Buchungen; ++n) {
        test::StockLine l;
        l.kz = "V";
        l.art = "R";
        // Odd n goes to A1, even n to B2.
        l.artikel = n % 2 ? QStringLiteral("A1") : QStringLiteral("B2");
        l.adresse = 10001;
        l.datum = Tag;
        l.tag = QStringLiteral("p%1").arg(n);
        test::bookStockLine(db, l);
    }
    printf("POSTED %d\n", Buchungen);
}

// Started as a child by the test above: children 0 and 1 close, child 2 posts.
TEST(DailyClosingChild, DISABLED_Work)
{
    // The DISABLED_ prefix keeps this out of a normal run; the check also covers a run that
    // includes disabled tests.
    if (!test::isChildProcess())
        GTEST_SKIP();
    // The registry is per process, so each child registers the procedures itself before opening
    // its own connection.
    auto& registry = kh::db::ProcedureRegistry::global();
    kh::registerDatabaseProcedures(registry);
    kh::registerDocumentProcedures(registry);
    kh::registerStockProcedures(registry);
    kh::db::Connection db;
    db.open(test::childDbParams());
    if (childIndex() < 2)
        closingChild(db);
    else
        postingChild(db);
    fflush(stdout);
}

KH_INSTANTIATE_DB_TEST(DailyClosingConcurrency);

} // namespace
