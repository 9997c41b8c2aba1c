// The commission views on both engines: which lines earn commission (article
// lines of invoices and credit notes that are not cancelled, sales for
// customers and employees, purchase for suppliers), the base in the home
// currency, and amounts rounded once to the cent, halves away from zero,
// equal to an exact decimal recomputation.
#include "documentflow/tests/OrdersFixture.h"

#include "documentflow/CommissionQueries.h"
#include "documents/rules/LineArithmetic.h"
#include "core/base/Money.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace kh;

namespace {

// The defaults describe a valid sales invoice in currency 1 with employee 7, so a test sets only
// the field whose effect it examines.
struct Doc
{
    const char* richtung = "V";
    const char* art = "R";
    int waehrkz = 1;
    double faktor = 1;
    bool euro = true;
    bool storno = false;
    int mitarbeiter = 7;
};

class CommissionViews : public test::OrdersDbTest
{
protected:
    void SetUp() override
    {
        OrdersDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::createViews(db(), {QStringLiteral("PROVBASIS"), QStringLiteral("PROVMA"), QStringLiteral("PROVKD"), QStringLiteral("PROVLF")});
        // Employee 7 gets a rate of 2 percent. Employee 9, used further down, is deliberately not
        // entered.
        db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1, KH_C1) VALUES ('MA', '7', 'Huber', 2)"));
        db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1) VALUES (50001, 'Erzeugerhof')"));
    }

    // Numbers run on across document types and directions, so a number identifies one document
    // within a test. The returned number has to be passed to line() to attach lines.
    int document(const Doc& d)
    {
        const int nr = ++m_number;
        db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_WAEHRKZ, "
                                 "BE_WAEHRFAKT, BE_WAEHREURO, BE_STORNO, BE_MITARBEITER) VALUES (?, ?, ?, 10001, ?, ?, ?, ?, ?)"),
                  {QString::fromLatin1(d.richtung), QString::fromLatin1(d.art), nr, d.waehrkz, d.faktor, d.euro, d.storno,
                   d.mitarbeiter});
        return nr;
    }

    // The position counter runs across all documents of a test, so BP_POSNR is unique and follows
    // the order of insertion; amounts() relies on this. The net defaults to 0, which shows that
    // commission comes from the goods value. An address of 0 selects supplier 50001 for purchases
    // and customer 10001 otherwise.
    void line(const Doc& d, int nr, const char* posart, double warenwert, double provision,
              QDate datum = QDate(2024, 3, 15), double netto = 0, int adresse = 0)
    {
        db().exec(QStringLiteral("INSERT INTO BELEGPOS (BP_KENNZEICHEN, BP_BELEGART, BP_BELEGNUMMER, BP_POSNR, BP_POSART, "
                                 "BP_ADRESSNR, BP_DATUM, BP_WARENWERT, BP_NETTO, BP_PROVISION, BP_BEZEICHNUNG) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Äpfel')"),
                  {QString::fromLatin1(d.richtung), QString::fromLatin1(d.art), nr, ++m_pos, QString::fromLatin1(posart),
                   adresse ? adresse : (QLatin1String(d.richtung) == QLatin1String("E") ? 50001 : 10001), datum,
                   warenwert, netto, provision});
    }

    // The money column of every row of a view, in row order of BP_POSNR.
    QList<Currency> amounts(const char* view, const char* column, const QString& where = QString())
    {
        QList<Currency> out;
        // View and column names cannot be bound as parameters, so they are put into the text; pass
        // only names fixed in the tests.
        kh::db::Rows r = db().select(QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY BP_POSNR")
                                         .arg(QLatin1String(column), QLatin1String(view), where));
        while (r.next())
            out << Currency::fromVariant(r.value(0));
        return out;
    }

    static Currency c(double v) { return Currency::fromDouble(v); }

    int m_number = 0;
    int m_pos = 0;
};

TEST_P(CommissionViews, CustomerCommissionIsTheGoodsValueTimesTheRateRoundedOnce)
{
    Doc r;
    int nr = document(r);
    line(r, nr, "A", 125, 5);      // 10 x 12.50 with 2 % discount: the base is before the discount
    line(r, nr, "A", 33.33, 7.5);  // 2.49975
    line(r, nr, "A", 1.15, 50);    // 0.575
    Doc g;
    // A credit note turns the sign: 5 percent of 100 becomes -5.00.
    g.art = "G";
    line(g, document(g), "A", 100, 5);
    Doc chf;
    // With the euro flag off, the amount is multiplied by the factor: 100 x 2 = 200 in the home
    // currency, and 5 percent of that is 10.00.
    chf.waehrkz = 2;
    chf.faktor = 2;
    chf.euro = false;
    line(chf, document(chf), "A", 100, 5);
    EXPECT_EQ(amounts("PROVKD", "PROV"), (QList<Currency>{c(6.25), c(2.50), c(0.58), c(-5.00), c(10.00)}));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT MIN(KD_NAME1) FROM PROVKD")).toString(), QStringLiteral("Obsthof"));
}

TEST_P(CommissionViews, OnlyArticleLinesOfInvoicesAndCreditNotesWithARateEarnCommission)
{
    // These lines have a value and a rate like one that counts, so only the document type can keep
    // them out.
    for (const char* art : {"L", "N", "F", "A"}) {
        Doc d;
        d.art = art;
        line(d, document(d), "A", 100, 5);
    }
    Doc cancelled;
    cancelled.storno = true;
    line(cancelled, document(cancelled), "A", 100, 5);
    Doc r;
    const int nr = document(r);
    // On a valid invoice, each of these three lines fails for one reason of its own: the position
    // type P, the type T, or a rate of 0.
    line(r, nr, "P", 100, 5);
    line(r, nr, "T", 0, 5);
    line(r, nr, "A", 100, 0);
    line(r, nr, "A", 100, 5);       // the one that counts
    EXPECT_EQ(amounts("PROVKD", "PROV"), (QList<Currency>{c(5)}));
    EXPECT_TRUE(amounts("PROVLF", "PROV").isEmpty());   // sales documents earn no supplier commission
}

TEST_P(CommissionViews, SupplierCommissionIsOnPurchaseInvoicesBeforeTheDeduction)
{
    // The purchase line with general option 13 keeps the commission out of its net.
    LineValues v;
    v.kennzeichen = QStringLiteral("E");
    v.posart = QStringLiteral("A");
    v.einzelpreis = Currency::fromInt(20);
    v.kartAnzahl = 10;
    v.menge = 10;
    v.provision = 3;
    // With the option on, 10 x 20 = 200 less 3 percent commission gives a net of 194.
    LineCalcRules rules = lineCalcRules(QString(), true);
    const double netto = computeLineCalcValues(v, rules).gesamt->toDouble();
    EXPECT_EQ(netto, 194.0);
    Doc e;
    e.richtung = "E";
    // Goods value and net differ on purpose: 3 percent of 200 is 6.00, while 3 percent of the net
    // 194 would be 5.82.
    line(e, document(e), "A", 200, 3, QDate(2024, 3, 15), netto);
    EXPECT_EQ(amounts("PROVLF", "PROV"), (QList<Currency>{c(6)}));
    EXPECT_EQ(amounts("PROVLF", "BP_NETTO"), (QList<Currency>{c(194)}));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT LI_NAME1 FROM PROVLF")).toString(), QStringLiteral("Erzeugerhof"));
    EXPECT_TRUE(amounts("PROVKD", "PROV").isEmpty());
}

TEST_P(CommissionViews, EmployeeCommissionUsesTheEmployeesRateBesideTheArticleRate)
{
    Doc known;
    int nr = document(known);
    line(known, nr, "A", 200, 5);
    // The article rate is 0, yet the row must stay because the employee's own 2 percent still
    // applies.
    line(known, nr, "A", 200, 0);
    Doc unknown;
    // No master record exists for employee 9, so the row appears through the article rate alone,
    // with an empty name and an employee rate of 0.
    unknown.mitarbeiter = 9;
    line(unknown, document(unknown), "A", 200, 5);
    Doc none;
    none.mitarbeiter = 9;
    line(none, document(none), "A", 200, 0);        // neither rate: no row
    EXPECT_EQ(amounts("PROVMA", "ARTPROV"), (QList<Currency>{c(10), c(0), c(10)}));
    // 2 percent of 200 is 4.00 for both lines of employee 7, whatever the article rate is.
    EXPECT_EQ(amounts("PROVMA", "MAPROV"), (QList<Currency>{c(4), c(4), c(0)}));
    kh::db::Rows r = db().select(QStringLiteral("SELECT KH_A1, KH_C1 FROM PROVMA ORDER BY BP_POSNR"));
    QStringList names;
    QList<Currency> rates;
    while (r.next()) {
        names << r.value(0).toString().trimmed();
        rates << Currency::fromVariant(r.value(1));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Huber"), QStringLiteral("Huber"), QString()}));
    EXPECT_EQ(rates, (QList<Currency>{c(2), c(2), c(0)}));
}

TEST_P(CommissionViews, ThePeriodIncludesBothEnds)
{
    Doc r;
    const int nr = document(r);
    // The outer two dates lie one day outside the period on either side, 2024 being a leap year,
    // and the inner two lie on its ends. Positions count from 1, so 2 and 3 must remain.
    line(r, nr, "A", 100, 5, QDate(2024, 2, 29));
    line(r, nr, "A", 100, 5, QDate(2024, 3, 1));
    line(r, nr, "A", 100, 5, QDate(2024, 3, 31));
    line(r, nr, "A", 100, 5, QDate(2024, 4, 1));
    kh::db::Rows rows = db().select(QStringLiteral("SELECT BP_POSNR FROM PROVKD WHERE (BP_DATUM BETWEEN ? AND ?) "
                                                   "AND (BP_ADRESSNR BETWEEN ? AND ?) ORDER BY BP_DATUM, BP_ADRESSNR"),
                                    {QDate(2024, 3, 1), QDate(2024, 3, 31), 10000, 69000});
    QList<int> posnr;
    while (rows.next())
        posnr << rows.value(0).toInt();
    EXPECT_EQ(posnr, (QList<int>{2, 3}));
}

// The exact amount: the base in the home currency (four decimals, halves to
// even), times the rate, rounded once to the cent, halves away from zero.
Currency exactCommission(double warenwert, double rate, int sign, const DocumentCurrency& cur, double home)
{
    // The conversion to the home currency rounds to four decimals first; the commission is then
    // computed from that rounded base, so the order of the two steps matters.
    const Currency base = documentToHome(Currency::fromDouble(warenwert), cur, home);
    const ExactDecimal r = *exactDecimal(rate);
    // The sign is widened first, so the whole product is formed in 128 bits. For 1.15 at 50
    // percent, raw is 11500 and n is 575000.
    __int128 n = __int128(sign) * base.raw() * r.mantissa;   // ten-thousandths x rate 10^-scale percent
    __int128 d = 100;                                         // percent
    for (int i = 0; i < r.scale; ++i)
        d *= 10;
    // n / d ten-thousandths -> cents: / 100 more.
    d *= 100;
    // Integer division cuts toward zero, so the rounding works on the absolute value and the sign
    // returns afterwards. This makes -0.575 give -0.58, the mirror of the positive case.
    const bool neg = n < 0;
    if (neg)
        n = -n;
    // Adding d before dividing by 2d adds exactly one half. In the example d is 10000, so (1150000
    // + 10000) / 20000 = 58 cents.
    __int128 cents = (2 * n + d) / (2 * d);
    // A Currency counts ten-thousandths, so 58 cents become raw 5800. The result must fit 64 bits
    // after the narrowing.
    return Currency::fromRaw(std::int64_t(neg ? -cents : cents) * 100);
}

TEST_P(CommissionViews, TenThousandRandomLinesEqualAnExactRecomputation)
{
    // This must match the last argument given to exactCommission, otherwise the view and the
    // recomputation convert with different home factors.
    db().exec(QStringLiteral("UPDATE WAEHRUNG SET WA_FAKTOR = 1.95583 WHERE WA_NR = 1"));
    // A fixed seed repeats the same documents and lines in each run, so a reported line can be
    // found again.
    QRandomGenerator rng(4711);
    struct Cur { int kz; double faktor; bool euro; };
    const Cur curs[] = {{1, 1, true}, {2, 2, false}, {3, 1.95583, false}, {4, 0.85, false}, {5, 6.55957, true},
                        {6, 1.95583, true}};
    const double rates[] = {0.5, 1, 2.5, 3, 5, 7.5, 12.25, 33.33, 50};
    std::map<int, Currency> expected;
    // One transaction holds the 200 headers and 10,000 lines, so the inserts are not committed one
    // by one.
    kh::db::Transaction tx(db());
    for (int i = 0; i < 200; ++i) {
        const Cur& cu = curs[rng.bounded(int(std::size(curs)))];
        Doc d;
        // About one document in five is a credit note, so both signs of the rounding are covered.
        d.art = rng.bounded(5) == 0 ? "G" : "R";
        d.waehrkz = cu.kz;
        d.faktor = cu.faktor;
        d.euro = cu.euro;
        const int nr = document(d);
        for (int k = 0; k < 50; ++k) {
            // Goods values with up to four decimals, as the line arithmetic stores them.
            const double warenwert = double(rng.bounded(10000000)) / 10000.0;
            const double rate = rates[rng.bounded(int(std::size(rates)))];
            line(d, nr, "A", warenwert, rate);
            // line() has just advanced m_pos, so it now equals the BP_POSNR of the stored line.
            // Computing this before the insert would shift each result by one.
            expected[m_pos] = exactCommission(warenwert, rate, QLatin1String(d.art) == QLatin1String("G") ? -1 : 1,
                                              {cu.kz, cu.faktor, cu.euro}, 1.95583);
        }
    }
    tx.commit();
    kh::db::Rows r = db().select(QStringLiteral("SELECT BP_POSNR, PROV FROM PROVKD"));
    int rows = 0, wrong = 0;
    while (r.next()) {
        ++rows;
        const Currency got = Currency::fromVariant(r.value(1));
        const Currency want = expected[r.value(0).toInt()];
        // Each mismatch is counted, but only the first five are printed, which keeps the output
        // readable if a whole rule is wrong.
        if (got != want && ++wrong <= 5)
            ADD_FAILURE() << "line " << r.value(0).toInt() << ": " << got.toDouble() << " != " << want.toDouble();
    }
    // Comparing rows alone would not notice lines the view leaves out or repeats; the count does.
    EXPECT_EQ(rows, 10000);
    EXPECT_EQ(wrong, 0);
}

// The figures both engines must agree on: exact halves of rates with five
// decimals, factors as small as the entry allows, and amounts where a
// 64-bit product of amount and factor no longer fits.
TEST_P(CommissionViews, TiesTinyFactorsAndHugeAmountsGiveTheExactFigures)
{
    db().exec(QStringLiteral("UPDATE WAEHRUNG SET WA_FAKTOR = 1.95583 WHERE WA_NR = 1"));
    struct Case
    {
        const char* art;
        DocumentCurrency cur;
        double warenwert, rate;
    };
    // The first case is an exact half: 2.12345 percent of 10000 is 212.345, to be rounded to
    // 212.35. For the seventh factor, raw 9999999999900 times 19558305 is about 2.0E20, far above
    // the 64-bit limit of about 9.2E18.
    const Case cases[] = {
        {"R", {1, 1, true}, 10000, 2.12345},
        {"G", {1, 1, true}, 10000, 2.12345},
        {"R", {2, 0.0000005, false}, 999999999.99, 5},
        {"R", {2, 0.0000005, true}, 100, 2.12345},
        {"R", {2, 0.0000006, true}, 123.45, 7.5},
        {"R", {3, 1.9558305, false}, 999999999.99, 1.9558305},
        {"G", {3, 1.9558305, true}, 999999999.99, 2.12345},
        {"R", {1, 1, true}, 999999999.99, 100},
    };
    QList<Currency> expected;
    for (const Case& k : cases) {
        Doc d;
        d.art = k.art;
        d.waehrkz = k.cur.key;
        d.faktor = k.cur.factor;
        d.euro = k.cur.euro;
        line(d, document(d), "A", k.warenwert, k.rate);
        expected << exactCommission(k.warenwert, k.rate, QLatin1String(k.art) == QLatin1String("G") ? -1 : 1, k.cur, 1.95583);
    }
    // A literal figure anchors the recomputation itself, so an error shared by it and the views
    // would show in this case.
    EXPECT_EQ(expected.first(), c(212.35));
    EXPECT_EQ(amounts("PROVKD", "PROV"), expected);
    // The article commission in the employee view must follow the same arithmetic to the cent, not
    // just the customer view.
    EXPECT_EQ(amounts("PROVMA", "ARTPROV"), expected);
}

TEST_P(CommissionViews, AnAmountBeyondTheMoneyRangeIsReportedWithItsDocument)
{
    Doc ok;
    // A normal document comes first, so the error has to name the right one out of two.
    line(ok, document(ok), "A", 100, 5);
    Doc huge;
    // The euro flag stays on, and in that case so small a factor enlarges the amount instead of
    // shrinking it, which pushes the commission out of range.
    huge.waehrkz = 2;
    huge.faktor = 0.0000005;   // stored before the entry refused such factors
    const int nr = document(huge);
    line(huge, nr, "A", 999999999.99, 5);
    CommissionQueries q(db());
    CommissionSelection s;
    s.von = QDate(2024, 3, 1);
    s.bis = QDate(2024, 3, 31);
    // Suppliers and employees are switched off, so the error must come from the customer list.
    s.lieferanten.aufbereiten = false;
    s.mitarbeiter.aufbereiten = false;
    try {
        q.Starten(s);
        // Reached only if no exception came. The failure macro does not throw, so the handler
        // below is not entered by it.
        ADD_FAILURE() << "the list opened";
    } catch (const kh::db::DbError& e) {
        EXPECT_EQ(e.code(), kh::db::ErrorCode::OutOfRange);
        EXPECT_EQ(e.message(), QStringLiteral("Beleg R %1: die Provision liegt außerhalb des Wertebereichs").arg(nr));
    }
}

KH_INSTANTIATE_DB_TEST(CommissionViews);

} // namespace
