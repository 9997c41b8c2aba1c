// The data check on a tenant written as the document modules write it, on
// both engines: a clean tenant gives no finding; seeded faults are reported
// exactly, and nothing else.
#include "maintenance/common/tests/MaintenanceFixture.h"

#include "maintenance/common/DataCheckRules.h"
#include "maintenance/common/TDMCHECK.h"
#include "maintenance/common/MasterChecks.h"
#include "documents/rules/CutOff.h"
#include "documents/rules/StockSigns.h"
#include "stock/StockFigures.h"

#include "core/db/Connection.h"
#include "core/db/Field.h"

using namespace kh;
using test::LineSpec;

namespace {

// Fixture whose SetUp writes a small tenant through the fixture's document and payment helpers,
// then hands the connection to a TDMCHECK. The tests damage single rows with plain SQL, past the
// posting code, so that a stored balance and the lines behind it disagree, and compare the
// findings as exact lists. A new document in SetUp can therefore shift the expected figures of
// several tests.
class DataCheck : public test::MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const QDate d(2024, 3, 15);
        // Five crates, received from supplier 20001 and passed on to customer 10001. Both accounts
        // for article 3 thus stand at 5, which is the "statt 5,00" of the tests below.
        LineSpec kiste("P", "3", 5, 5, 0);
        // 4711: 100 + 50 bought - 10 delivered - 40 invoiced = 100.
        document("E", "L", 1, 20001, d, {{"A", "4711", 5, 50, 40}, kiste});
        document("V", "L", 1, 10001, d, {{"A", "4711", 1, 10, 25}, kiste});
        document("V", "R", 4712, 10002, d, {{"A", "4711", 4, 40, 100}, {"A", "4712", 1, 5, 10}});
        document("V", "G", 7, 10001, d, {{"A", "4712", 1, 5, 12}});
        document("V", "K", 8, 10001, d, {{"A", "4712", 1, 5, 12}});            // complaint with stock
        document("V", "K", 9, 10001, d, {{"A", "4712", 1, 5, 12, false}});     // and without
        document("E", "R", 2, 20001, d, {{"A", "4712", 1, 5, 8}});
        document("V", "R", 30, 10001, d, {{"A", "4712", 1, 2, 50}}, 2, 2.0);   // in a foreign currency
        document("V", "N", 31, 10001, d, {{"A", "4711", 1, 99, 1}});           // an offer books nothing
        // Sales and purchase invoice share number 100 with different amounts, so a check that
        // matched documents by number without the direction would mix them up.
        document("V", "R", 100, 10001, d, {{"A", "4712", 1, 1, 100}});
        document("E", "R", 100, 20001, d, {{"A", "4712", 1, 1, 80}});
        // Two part payments on one invoice: the open item has to take off both, 20 + 30 = 50.
        pay(4712, 20, QDate(2024, 4, 1));
        pay(4712, 30, QDate(2024, 4, 2));
        // Three equal lines under one header, so that losing the header must give three findings
        // and not one.
        document("V", "L", 4713, 10002, d, {{"A", "4712", 1, 1, 1}, {"A", "4712", 1, 1, 1}, {"A", "4712", 1, 1, 1}});
        check = std::make_unique<TDMCHECK>(db());
    }

    // Runs the checks in a fixed order and returns the protocol. The expected lists depend on that
    // order. Clearing first keeps the lines of an earlier run out of the second comparison.
    QStringList runAll()
    {
        check->ProtokollLoeschen();
        check->Belegpruefung();
        check->Belegpospruefung();
        check->Referenztest();
        check->Stammdatencheck();
        return check->Protokoll;
    }
    // Keeps order and duplicates, so comparing the result with a list also checks how often a line
    // was written.
    QStringList grep(const QStringList& lines, const QString& what)
    {
        QStringList out;
        for (const QString& l : lines)
            if (l.contains(what))
                out << l;
        return out;
    }

    std::unique_ptr<TDMCHECK> check;
};

} // namespace

// The first run proves the tenant clean, since otherwise a finding of the second run could not be
// put down to a seeded fault. Then six rows are changed, five of which must be reported and one
// must not.
TEST_P(DataCheck, ACleanTenantChecksCleanAndSeededFaultsAreReportedExactly)
{
    QStringList p = runAll();
    EXPECT_TRUE(check->SH_STAMMCHECK.isEmpty()) << check->SH_STAMMCHECK.join('\n').toStdString();
    EXPECT_EQ(check->Qy_Beleg.RecordCount(), 0);
    EXPECT_EQ(check->Qy_BelegTest.RecordCount(), 0);
    // The full list is compared, so a check that did not reach its closing line fails here too, as
    // does one that counted a fault.
    EXPECT_EQ(grep(p, QStringLiteral(" Fehler !")),
              QStringList({"*** Ende Belegprüfung *** 0 Fehler !", "*** Ende Belegposprüfung *** 0 Fehler !",
                           "Ende Kundenprüfung 0 Fehler !", "Ende Lieferantenprüfung 0 Fehler !",
                           "Ende Artikelprüfung 0 Fehler !", "Ende Pfandartenprüfung 0 Fehler !",
                           "Ende Lagerreferenz 0 Fehler !"}))
        << p.join('\n').toStdString();

    // 4711 stands at 100, so the stored 101 no longer matches its lines.
    db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_BESTAND = AR_BESTAND + 1 WHERE AR_ARTIKELNUMMER = '4711'"));
    db().exec(QStringLiteral("UPDATE BELEG SET BE_OP = BE_OP + 5 WHERE BE_KENNZEICHEN = 'V' AND BE_NUMMER = 4712"));
    // Only the header goes; its three lines stay behind as orphans.
    db().exec(QStringLiteral("DELETE FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'L' AND BE_NUMMER = 4713"));
    // One cent off the lines' total has to be found, while the 0.0005 added to number 8 below is a
    // rounding difference that must pass.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_NETTO = BE_NETTO + 0.01 WHERE BE_KENNZEICHEN = 'V' AND BE_NUMMER = 7"));
    db().exec(QStringLiteral("UPDATE BELEG SET BE_NETTO = BE_NETTO + 0.0005 WHERE BE_KENNZEICHEN = 'V' AND BE_NUMMER = 8"));
    // The crate account drops from 5 to 3 while its lines still add up to 5.
    db().exec(QStringLiteral("UPDATE ADRARTIKEL SET AA_BESTAND = AA_BESTAND - 2 WHERE AA_TYP = 'K' AND AA_ADRNR = 10001 "
                             "AND AA_HARTNR = '3'"));
    p = runAll();
    // Each finding gives the stored figure first and the one computed from the lines after
    // "statt". In "Konto 3 3,00" the first 3 is the article of the account. Customers come before
    // articles.
    EXPECT_EQ(check->SH_STAMMCHECK, QStringList({"10001 ... Konto 3 3,00 statt 5,00",
                                                 "4711 ... Bestand 101,00 statt 100,00"}));
    // The changed net amount of number 7 has no line here; it shows up in Qy_Beleg, checked below.
    EXPECT_EQ(grep(p, QStringLiteral("=>")),
              QStringList({"V/R-4712 - =>/Offener Posten", "4713/4712=>/Belegkopf", "4713/4712=>/Belegkopf",
                           "4713/4712=>/Belegkopf"}));
    EXPECT_TRUE(p.contains(QStringLiteral("*** Ende Belegprüfung *** 1 Fehler !")));
    EXPECT_TRUE(p.contains(QStringLiteral("*** Ende Belegposprüfung *** 3 Fehler !")));
    // One row, number 7, also proves that number 8 stayed within the tolerance. The ASSERT stops
    // the test before a field of an empty result is read.
    ASSERT_EQ(check->Qy_Beleg.RecordCount(), 1);
    check->Qy_Beleg.First();
    EXPECT_EQ(check->Qy_Beleg.FieldByName(QStringLiteral("Beleg")).asInteger(), 7);
}

// Lines that booked into an account whose row is gone: each side reports
// its own address and article, and only its own.
TEST_P(DataCheck, AnAccountTheLinesBookedIntoWithoutItsRowIsReportedOnItsSide)
{
    // The lines stay, so the account is still expected at 5. A missing row has to be read as a
    // stored 0 and not be passed over.
    db().exec(QStringLiteral("DELETE FROM ADRARTIKEL WHERE AA_HARTNR = '3' AND AA_ADRNR IN (10001, 20001)"));
    EXPECT_EQ(checkCustomers(db()), QStringList({"10001 ... Konto 3 0,00 statt 5,00"}));
    EXPECT_EQ(checkSuppliers(db()), QStringList({"20001 ... Konto 3 0,00 statt 5,00"}));
}

// Covers the limit of the protocol, then the lots, then the stock reference. The limit has to be
// lifted again in between, because the last part looks for a closing line in the protocol.
TEST_P(DataCheck, AFullProtocolSaysSoOnceAndTheLotsGoByPurchaseDate)
{
    check->ProtokollMax = 5;
    for (int i = 0; i < 10; ++i)
        check->MEMOADD(QStringLiteral("Zeile %1").arg(i));
    // Ten lines against a limit of five: the size stays at 5 and the note takes the last place, so
    // at most four of the lines are kept.
    EXPECT_EQ(check->Protokoll.size(), 5);
    EXPECT_TRUE(check->ProtokollVoll);
    EXPECT_TRUE(check->Protokoll.last().startsWith(QStringLiteral("Protokoll voll")));
    check->ProtokollLoeschen();
    check->ProtokollMax = 100000;
    EXPECT_FALSE(check->ProtokollVoll);

    // Lots 1 and 3 were bought on 5 January and lot 2 on 5 February; 1 and 2 are done, 3 is still
    // open.
    db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_EKDATUM, PA_ERLEDIGT) VALUES "
                             "(1, '4711', ?, ?), (2, '4711', ?, ?), (3, '4711', ?, ?)"),
              {QDate(2024, 1, 5), true, QDate(2024, 2, 5), true, QDate(2024, 1, 5), false});
    check->Partienpruefung();
    EXPECT_EQ(check->Qy_Partie.RecordCount(), 2);
    // Up to 31 January only lot 1 is both done and old enough: lot 2 is too late and lot 3 is
    // open, so two rows remain.
    EXPECT_EQ(check->PartienLoeschen(QDate(2024, 1, 31)), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM PARTIE")), 2);
    db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER) VALUES ('OHNE')"));
    check->Referenztest();
    EXPECT_TRUE(check->Protokoll.contains(QStringLiteral("Ende Lagerreferenz 1 Fehler !")));
    EXPECT_EQ(check->LagerreferenzLoeschen(), 1);
}

// After a stocktaking and a carry-over the balances count only the lines
// after their cut-off day; a line dated on that day stays with the count, and
// a line without a date counts as the bookings count it. The check and the
// stock figures must agree with what was booked for all three.
TEST_P(DataCheck, LinesAroundTheCutOffCountAsTheyWereBooked)
{
    // Later than the 15 March of the SetUp documents, so all their lines lie before the cut-off
    // and must be held by the count or the carry-over.
    const QDate cutOff(2024, 3, 20);
    // The count takes what the carry-over does not hold, so both together give the present stock.
    // With 100 in stock and 30 carried over it would be 70.
    db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_INVDATUM = ?, AR_INVENTUR = AR_BESTAND - AR_VORJAHR, "
                             "AR_KOLLIINV = AR_KOLLIBESTAND - AR_VJKOLLI"),
              {cutOff});
    db().exec(QStringLiteral("UPDATE ADRARTIKEL SET AA_VJDATUM = ?, AA_VORJAHR = AA_BESTAND, AA_VKMENGE = 0, "
                             "AA_EKMENGE = 0"),
              {cutOff});
    // The shifted balances must check clean before anything is posted, or a later finding could
    // come from the set-up.
    ASSERT_TRUE(checkArticles(db()).isEmpty()) << checkArticles(db()).join('\n').toStdString();
    ASSERT_TRUE(checkCustomers(db()).isEmpty()) << checkCustomers(db()).join('\n').toStdString();
    const auto stock = [&] {
        return number(QStringLiteral("SELECT AR_BESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = '4711'"));
    };
    const auto account = [&] {
        return number(QStringLiteral("SELECT AA_BESTAND FROM ADRARTIKEL WHERE AA_TYP = 'K' AND AA_ART = 'P' AND "
                                     "AA_ADRNR = 10001 AND AA_HARTNR = '3'"));
    };
    const double stock0 = stock(), account0 = account();

    // Sales lines of a delivery whose header the test leaves out (the master
    // checks do not look at headers): each is stored and booked as posted.
    int pos = 0;
    // Stores a line and books it in one transaction, so the stored balance and the lines it is
    // recomputed from move together. The running position number keeps the lines of document 900
    // apart, and an invalid date is stored as a typed NULL.
    const auto post = [&](const char* kind, const char* artikel, double menge, const QDate& datum) {
        kh::BookingLine b;
        b.kennzeichen = QStringLiteral("V");
        b.belegart = QStringLiteral("L");
        b.posart = QString::fromLatin1(kind);
        b.hauptartikel = QString::fromLatin1(artikel);
        b.adressnr = 10001;
        b.datum = datum;
        b.kartAnzahl = menge;
        b.menge = menge;
        b.lmenge = menge;
        b.lager = true;
        b.adrart = true;
        kh::db::Transaction tx(db());
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                 "BP_HAUPTARTIKEL, BP_ADRESSNR, BP_DATUM, BP_KART_ANZAHL, BP_MENGE, BP_LMENGE, BP_LAGER, "
                                 "BP_ADRART, BP_LAGFAKT) VALUES ('V', 'L', 900, ?, ?, ?, 10001, ?, ?, ?, ?, ?, ?, ?)"),
                  {++pos, b.posart, b.hauptartikel, datum.isValid() ? QVariant(datum) : QVariant(QMetaType(QMetaType::QDate)),
                   menge, menge, menge, true, true, kh::stockSign(b.kennzeichen, b.belegart, b.posart)});
        kh::bookLine(db(), kh::LineMode::Insert, &b, nullptr, switches);
        tx.commit();
    };
    post("A", "4711", 1, cutOff);               // held by the count
    post("P", "3", 1, cutOff);                  // into the carry-over, which the balance holds
    // On the cut-off day itself the two balances differ: the stock ignores the line, while the
    // crate account takes it in at once through its carry-over.
    EXPECT_DOUBLE_EQ(stock(), stock0);
    EXPECT_DOUBLE_EQ(account(), account0 + 1);
    post("A", "4711", 2, cutOff.addDays(1));    // after it
    post("P", "3", 2, cutOff.addDays(1));
    post("A", "4711", 4, QDate());              // no date
    post("P", "3", 4, QDate());
    // The stock loses 2 + 4 = 6, without the 1 sold on the cut-off day. The account gains 1 + 2 +
    // 4 = 7, with it.
    EXPECT_DOUBLE_EQ(stock(), stock0 - 6);
    EXPECT_DOUBLE_EQ(account(), account0 + 7);

    EXPECT_TRUE(checkArticles(db()).isEmpty()) << checkArticles(db()).join('\n').toStdString();
    EXPECT_TRUE(checkCustomers(db()).isEmpty()) << checkCustomers(db()).join('\n').toStdString();
    // The figures computed for display must reach the stored balances by their own path, not only
    // satisfy the check.
    EXPECT_DOUBLE_EQ(articleFigures(db(), QStringLiteral("4711")).bestand(), stock());
    EXPECT_DOUBLE_EQ(depositBalance(db(), QStringLiteral("K"), 10001, QStringLiteral("3")).bestand(), account());
}

KH_INSTANTIATE_DB_TEST(DataCheck);

TEST(CutOff, ALineCountsAfterTheDayAndWithoutADate)
{
    const QDate day(2024, 3, 20);
    // A line is left out only if both dates are set and it is not later than the cut-off: 20 March
    // against 20 March does not count, 21 March does. If either date is missing, the line counts.
    const struct { QDate line, cutOff; bool counts; } cases[] = {
        {day.addDays(-1), day, false}, {day, day, false}, {day.addDays(1), day, true},
        {QDate(), day, true},          {day, QDate(), true}, {QDate(), QDate(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countsAfterCutOff(c.line, c.cutOff), c.counts)
            << c.line.toString(Qt::ISODate).toStdString() << " / " << c.cutOff.toString(Qt::ISODate).toStdString();
}

TEST(StockFactor, FollowsTheBookingsSignAndFailsTheUnknownPairs)
{
    // V/A fails with -1 and with 1, so an unknown pair has no right factor. A missing factor is a
    // fault on a deposit line but not on a text line, and a text in place of a number fails. The
    // E/K row takes its factor from stockSign, so it tests agreement with the bookings and no
    // fixed sign.
    const struct { const char* kz; const char* ba; const char* pos; QVariant f; bool ok; } cases[] = {
        {"V", "K", "A", 1, true},    {"V", "N", "A", -1, true},   {"E", "G", "A", -1, true},
        {"E", "R", "A", -1, false},  {"V", "A", "A", -1, false},  {"V", "A", "A", 1, false},
        {"V", "F", "A", -1, true},   {"E", "K", "A", stockSign("E", "K", "A"), true},   {"L", "Z", "A", 1, true},
        {"L", "A", "A", -1, true},   {"V", "L", "P", QVariant(), false}, {"V", "L", "T", QVariant(), true},
        {"E", "L", "A", QStringLiteral("x"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stockFactorOk(c.kz, c.ba, c.pos, c.f), c.ok) << c.kz << "/" << c.ba << "/" << c.pos << " " << c.f.toString().toStdString();
    // A deposit line with no factor counts in both line criteria.
    CheckedLine l{QStringLiteral("V"), QStringLiteral("L"), QStringLiteral("P"), QVariant(), 10001, 1,
                  QDate(2024, 1, 1), QDate(2024, 1, 1), false};
    // Compared as a whole, so a second finding appended to the text would fail as well.
    EXPECT_EQ(lineFindings(l), QStringLiteral("=>/Lagerfaktor"));
}
