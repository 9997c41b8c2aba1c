// Posting, editing and deleting lines of every document type books stock,
// lot, deposit stock and address accounts by the stock-sign table, inside the
// post's transaction.
#include "documents/tests/BookingsFixture.h"

#include "documents/BookingProcedures.h"

#include "core/db/DbError.h"
#include "core/db/StoredProc.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::test::BookingsDbTest;

namespace {

// What one document type does to the balances, written out by hand.
struct TypeCase
{
    const char* richtung;
    const char* art;
    int sign;        // stock direction of the type
    bool moves;      // false: offers, sales orders, purchase orders
};
// For sales the stock direction and the sales columns run against each other: V/L with -1 lowers
// stock and raises the sold quantity, V/G with +1 does the reverse. For purchases they run
// together, so E/G with -1 lowers both. Types with moves false carry a sign too, but expected()
// returns before using it.
const TypeCase kTypes[] = {
    {"V", "N", -1, false}, {"V", "F", -1, false}, {"V", "L", -1, true}, {"V", "R", -1, true},
    {"V", "G", +1, true},  {"V", "K", +1, true},  {"E", "B", +1, false}, {"E", "L", +1, true},
    {"E", "R", +1, true},  {"E", "G", -1, true},  {"E", "K", +1, true},
};

// The balances after an article line (colli k, quantity m, mass ms, value w on
// article) and a deposit line of dk colli of the type are booked.
std::map<std::string, double> expected(const TypeCase& t, const std::string& artikel, double k, double m, double ms,
                                       double w, double dk)
{
    // A balance left out of the map means zero, because expectBalances() takes 0 for a name it
    // does not find. The keys must be spelled as balances() builds them, such as "AR_BESTAND A1".
    std::map<std::string, double> e;
    const bool sales = std::string(t.richtung) == "V";
    // For these types the deposit line leaves no trace either, so dk plays no part.
    if (!t.moves) {
        if (!sales)
            e["AR_BEMENGE " + artikel] = m;   // a purchase order only counts what is on order
        return e;
    }
    const double s = t.sign;
    // s is the change in stock, f the change in the sales or purchase columns. For a quantity of
    // 10, V/L has s = -1 and f = +1: AR_BESTAND -10, AR_VKMENGE +10. V/G gives +10 and -10, and
    // E/G has both at -1, so both are -10.
    const double f = sales ? -s : s;   // sales columns move against stock
    const std::string side = sales ? "VK" : "EK";
    e["AR_BESTAND " + artikel] = s * m;
    e["AR_KOLLIBESTAND " + artikel] = s * k;
    e["AR_MASSE " + artikel] = s * ms;
    e["AR_" + side + "MENGE " + artikel] = f * m;
    e[std::string("AR_KOLLI") + (sales ? "VK " : "EK ") + artikel] = f * k;
    e["AR_" + side + "WERT " + artikel] = f * w;
    e["PA_" + side + "MENGE"] = f * m;
    e["PA_" + side + "KOLLI"] = f * k;
    e["PA_" + side + "WERT"] = f * w;
    // The lot balance is purchases less sales, so a sale of 10 gives -10. The account balance
    // AA_BESTAND below takes f on both sides, and the same sale gives +10 there.
    e["PA_BESTAND"] = sales ? -f * m : f * m;
    e["PF_" + side + "MENGE"] = f * dk;
    e["AA_" + side + "MENGE A " + artikel] = f * m;
    e["AA_" + side + "WERT A " + artikel] = f * w;
    e["AA_BESTAND A " + artikel] = f * m;
    e["AA_" + side + "MENGE P 3"] = f * dk;
    // 1.5 is the price depositLine() uses for type 3: 10 colli are worth 15.
    e["AA_" + side + "WERT P 3"] = f * 1.5 * dk;
    e["AA_BESTAND P 3"] = f * dk;
    return e;
}

// Walks the balances that were read, not the expected ones, so a booking on a column or article
// that no one expected shows up as a difference from 0.
void expectBalances(const std::map<std::string, double>& actual, const std::map<std::string, double>& want,
                    const char* step)
{
    for (const auto& [name, value] : actual) {
        const auto it = want.find(name);
        EXPECT_NEAR(value, it == want.end() ? 0.0 : it->second, 1e-6) << step << ": " << name;
    }
}

class BookingsDb : public BookingsDbTest {};

// Takes an article line through insert, three edits and delete for each type and compares the
// balances after each stage. The deposit line booked beside it is not edited, so its balances must
// hold still until the delete.
TEST_P(BookingsDb, EveryTypeBooksByTheSignTableAndADeleteLeavesEverythingAsItWas)
{
    for (const TypeCase& t : kTypes) {
        SCOPED_TRACE(std::string(t.richtung) + "/" + t.art);
        // The bookings create the article and account rows, so each type starts without them. Lot
        // 500 and deposit type 3 stay, and are back at zero only because the deletes of the type
        // before took everything back.
        db().exec(QStringLiteral("DELETE FROM ARTIKEL"));
        db().exec(QStringLiteral("DELETE FROM ADRARTIKEL"));
        const QString r = QString::fromLatin1(t.richtung), a = QString::fromLatin1(t.art);

        BookingLine line = articleLine(r, a);
        const BookingLine deposit = depositLine(r, a);
        // Both row numbers are kept because edit and delete find the stored line by them.
        const qint64 lfd = post(LineMode::Insert, &line, nullptr);
        const qint64 depositLfd = post(LineMode::Insert, &deposit, nullptr);
        expectBalances(balances(), expected(t, "A1", 10, 10, 2, 25, 10), "insert");

        BookingLine more = line;   // 12 colli
        more.kartAnzahl = more.menge = more.lmenge = 12;
        // Mass and value grow with the quantity: 12 x 0.2 = 2.4 and 12 x 2.50 = 30.
        more.masse = 2.4;
        more.lwert = Currency::fromDouble(30);
        // An edit has to replace the earlier booking, not add to it: for V/L the stock ends at
        // -12, not at -22. That needs the state last booked as the before line.
        post(LineMode::Edit, &more, &line, lfd);
        expectBalances(balances(), expected(t, "A1", 12, 12, 2.4, 30, 10), "quantity");

        BookingLine dearer = more;   // price 3.00
        dearer.lpreis = Currency::fromDouble(3);
        // The quantity stays at 12, so only the value columns move: 12 x 3.00 = 36.
        dearer.lwert = Currency::fromDouble(36);
        post(LineMode::Edit, &dearer, &more, lfd);
        expectBalances(balances(), expected(t, "A1", 12, 12, 2.4, 36, 10), "price");

        BookingLine other = dearer;   // another article: A1 is taken back in full
        other.hauptartikel = QStringLiteral("A2");
        post(LineMode::Edit, &other, &dearer, lfd);
        // Only A2 is expected, so the A1 balances must be back at 0, while lot 500 keeps the 12
        // because the line still names it.
        expectBalances(balances(), expected(t, "A2", 12, 12, 2.4, 36, 10), "article");

        // The before line must be the last state booked. Passing line here would take back 10 of
        // A1 instead of 12 of A2.
        post(LineMode::Delete, nullptr, &other, lfd);
        post(LineMode::Delete, nullptr, &deposit, depositLfd);
        expectBalances(balances(), {}, "delete");
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 0);
    }
}

// With one good line stored, makes an insert, an edit and a delete fail in turn and checks that
// stock, lot, accounts and the stored line are still those of the good line.
TEST_P(BookingsDb, AFailingBookingUndoesTheLineAndEveryBookingBeforeIt)
{
    const BookingLine line = articleLine(QStringLiteral("V"), QStringLiteral("L"));
    const qint64 lfd = post(LineMode::Insert, &line, nullptr);
    const auto before = balances();

    // The lot booking fails after article stock and account were booked.
    struct Restore
    {
        // The registry is global, so the throwing procedure would outlive this test. The
        // destructor puts the real ones back on each way out of the test body.
        ~Restore() { registerBookingProcedures(kh::db::ProcedureRegistry::global()); }
    } restore;
    // Takes the place of the real lot booking under the same name. The article lines here carry
    // lot 500, so the posts below run into it.
    kh::db::ProcedureRegistry::global().add(QStringLiteral("SET_PARTIEBESTAND"), [](kh::db::ProcedureContext&) {
        throw kh::db::DbError(kh::db::ErrorCode::RecordLocked, QStringLiteral("Partie gesperrt"));
    });
    // A2 has no stock row yet and this insert would create one. The last check of the test shows
    // that the new row went with the rollback.
    BookingLine second = articleLine(QStringLiteral("V"), QStringLiteral("L"), QStringLiteral("A2"));
    EXPECT_THROW(post(LineMode::Insert, &second, nullptr), kh::db::DbError);
    BookingLine more = line;
    // The edit writes 20 to BP_LMENGE before the booking fails; the check below wants the 10 back.
    more.lmenge = 20;
    EXPECT_THROW(post(LineMode::Edit, &more, &line, lfd), kh::db::DbError);
    EXPECT_THROW(post(LineMode::Delete, nullptr, &line, lfd), kh::db::DbError);
    // Outside a post's transaction the bookings take one of their own.
    EXPECT_THROW(bookLine(db(), LineMode::Insert, &second, nullptr, allSwitches()), kh::db::DbError);
    // A throwing bookLine() must also end the transaction it opened, or later statements would run
    // inside it.
    EXPECT_FALSE(db().inTransaction());

    // A deposit type that does not exist fails by itself.
    const BookingLine unknown = [] {
        BookingLine d = depositLine(QStringLiteral("V"), QStringLiteral("L"));
        // SetUp() adds deposit type 3 only, so there is no row for 99 to book on.
        d.hauptartikel = QStringLiteral("99");
        return d;
    }();
    EXPECT_THROW(post(LineMode::Insert, &unknown, nullptr), kh::db::DbError);

    // The maps can be compared exactly, without a tolerance, because a rollback restores the
    // stored values instead of calculating them back.
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS")), 1);
    EXPECT_EQ(number(QStringLiteral("SELECT BP_LMENGE FROM BELEGPOS")), 10);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'A2'")), 0);
}

// Deliveries with the same address and article meet in one account row: the sold quantity and the
// balance add up, while quantity, price and date of the last delivery are overwritten.
TEST_P(BookingsDb, AccountKeepsTheLastDeliveryAndCreatesOneRowPerKey)
{
    BookingLine line = articleLine(QStringLiteral("V"), QStringLiteral("L"));
    post(LineMode::Insert, &line, nullptr);
    line.datum = QDate(2024, 3, 20);
    line.lpreis = Currency::fromDouble(2.8);
    post(LineMode::Insert, &line, nullptr);
    kh::db::Rows aa = db().select(QStringLiteral("SELECT AA_TYP, AA_LMENGE, AA_LPREIS, AA_LDATUM, AA_VKMENGE, "
                                                 "AA_BESTAND FROM ADRARTIKEL WHERE AA_ART = 'A'"));
    ASSERT_TRUE(aa.next());
    EXPECT_EQ(aa.value(0).toString(), QStringLiteral("K"));
    // AA_LMENGE is the last delivery alone, 10, whereas AA_VKMENGE below is the sum 10 + 10 = 20.
    EXPECT_EQ(test::toNumber(aa.value(1)), 10);
    EXPECT_NEAR(test::toNumber(aa.value(2)), 2.8, 1e-9);
    EXPECT_EQ(aa.value(3).toDate(), QDate(2024, 3, 20));
    EXPECT_EQ(test::toNumber(aa.value(4)), 20);
    EXPECT_EQ(test::toNumber(aa.value(5)), 20);
    // A second row would mean that the second booking did not find the row the first one had
    // created.
    EXPECT_FALSE(aa.next());

    // A carried-over balance counts into the balance the booking leaves.
    db().exec(QStringLiteral("UPDATE ADRARTIKEL SET AA_VORJAHR = 7"));
    post(LineMode::Insert, &line, nullptr);
    // 7 carried over plus three deliveries of 10 make 37. The UPDATE left AA_BESTAND at 20, so the
    // balance is worked out anew and not just raised by 10.
    EXPECT_EQ(number(QStringLiteral("SELECT AA_BESTAND FROM ADRARTIKEL WHERE AA_ART = 'A'")), 37);
}

// The date of the last delivery is in two indexes of the account rows. A
// delivery on the date the row holds leaves both indexes as they are: on
// SQLite the commit writes the row's page and no index page.
TEST_P(BookingsDb, AccountDateFollowsEachDeliveryAndAnUnchangedDateRewritesNoIndex)
{
    // Stock and deposit bookings are off so that the pages counted come from the account row; any
    // other switch keeps its default.
    kh::BookingSwitches accountOnly;
    accountOnly.stockArticles = false;
    accountOnly.depositStock = false;
    const bool sqlite = db().engine() == kh::db::Engine::SQLite;
    // Pages the commit of one booking wrote (the log is emptied before).
    const auto bookCountingPages = [&](const BookingLine& line) {
        if (sqlite) {
            // TRUNCATE copies the log into the database and cuts it to zero length; 0 in the first
            // column says that nothing blocked it. The inner block releases the result before the
            // booking starts.
            kh::db::Rows cp = db().select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            EXPECT_TRUE(cp.next() && cp.value(0).toInt() == 0) << "log not emptied";
        }
        // Goes past post() because a stored BELEGPOS line would add its own pages to the commit.
        // No transaction is open, so bookLine() commits by itself.
        bookLine(db(), LineMode::Insert, &line, nullptr, accountOnly);
        if (!sqlite)
            return -1;
        // Column 1 is the number of page frames in the log, which holds just this commit. If no
        // row comes back, the -1 fails both page checks below.
        kh::db::Rows cp = db().select(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        return cp.next() ? cp.value(1).toInt() : -1;
    };
    struct Step
    {
        const char* what;
        QDate datum;
        double menge;
        QDate stored;   // AA_LDATUM after the booking
        bool onlyTheRow; // SQLite: the commit writes a single page
    };
    const QDate d15(2024, 3, 15), d20(2024, 3, 20);
    // The order counts, as each step starts from the date the one before it stored. The return of
    // -4 is dated the 15th while the row holds the 20th: the quantity changes, the date does not,
    // hence one page. The undated delivery clears the date, which touches the indexes just as a
    // new date does.
    const Step steps[] = {
        {"first delivery creates the row", d15, 10, d15, false},
        {"same date", d15, 10, d15, true},
        {"later date", d20, 10, d20, false},
        {"a return keeps the delivery's date", d15, -4, d20, true},
        {"same date again", d20, 10, d20, true},
        {"an undated delivery", QDate(), 10, QDate(), false},
        {"dated after an undated one", d15, 10, d15, false},
    };
    // Running total of the sold quantity: 10, 20, 30, 26, 36, 46, 56.
    double vk = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        BookingLine line = articleLine(QStringLiteral("V"), QStringLiteral("L"));
        line.datum = step.datum;
        line.kartAnzahl = line.menge = line.lmenge = step.menge;
        const int pages = bookCountingPages(line);
        vk += step.menge;
        kh::db::Rows aa = db().select(QStringLiteral("SELECT AA_LDATUM, AA_VKMENGE, AA_LMENGE FROM ADRARTIKEL "
                                                     "WHERE AA_ART = 'A'"));
        ASSERT_TRUE(aa.next());
        EXPECT_EQ(aa.value(0).toDate(), step.stored);
        // toDate() is invalid for unreadable text as well as for null, so null is checked
        // separately.
        EXPECT_EQ(aa.value(0).isNull(), !step.stored.isValid());
        EXPECT_EQ(test::toNumber(aa.value(1)), vk);
        EXPECT_FALSE(aa.next());
        if (sqlite && step.onlyTheRow) {
            EXPECT_EQ(pages, 1);
        } else if (sqlite) {
            EXPECT_GT(pages, 1);
        }
    }
}

// Books two purchase deliveries of one article at different prices. The last price follows the
// latest line, the average is purchase value divided by purchase quantity.
TEST_P(BookingsDb, StockArticleSetsLastPriceAndAveragesAndIsCreatedFromTheLine)
{
    BookingLine line = articleLine(QStringLiteral("E"), QStringLiteral("L"));
    post(LineMode::Insert, &line, nullptr);
    BookingLine second = line;
    second.lwert = Currency::fromDouble(35);
    second.lpreis = Currency::fromDouble(3.5);
    second.datum = QDate(2024, 4, 2);
    post(LineMode::Insert, &second, nullptr);
    kh::db::Rows ar = db().select(QStringLiteral("SELECT AR_EKPREIS, AR_DEKPREIS, AR_BELEGDATUM, AR_BEZEICHNUNG, AR_SPERRE, "
                                                 "AR_VKMENGE FROM ARTIKEL WHERE AR_ARTIKELNUMMER = 'A1'"));
    ASSERT_TRUE(ar.next());
    EXPECT_NEAR(test::toNumber(ar.value(0)), 3.5, 1e-9);
    EXPECT_NEAR(test::toNumber(ar.value(1)), 3.0, 1e-9);   // 60.00 for 20 kg
    EXPECT_EQ(ar.value(2).toDate(), QDate(2024, 4, 2));
    // The name is the one articleLine() put into stockArticle, from which the new article row is
    // filled.
    EXPECT_EQ(ar.value(3).toString().trimmed(), QStringLiteral("Äpfel A1"));
    EXPECT_FALSE(ar.value(4).toBool());
    EXPECT_EQ(test::toNumber(ar.value(5)), 0);
    EXPECT_FALSE(ar.next());

    // Taking a line back keeps the last price.
    post(LineMode::Delete, nullptr, &second);
    EXPECT_NEAR(number(QStringLiteral("SELECT AR_EKPREIS FROM ARTIKEL")), 3.5, 1e-9);
    // The average is worked out from what remains, 25 / 10 = 2.50, while the last price does not
    // return to the 2.50 of the first line.
    EXPECT_NEAR(number(QStringLiteral("SELECT AR_DEKPREIS FROM ARTIKEL")), 2.5, 1e-9);
}

TEST_P(BookingsDb, LotDerivesBalanceAndMarginAndIgnoresMissingLots)
{
    // Gives the lot a purchase side first: 100 colli for 200, against which the sale below is
    // measured.
    db().exec(QStringLiteral("UPDATE PARTIE SET PA_EKMENGE = 100, PA_EKKOLLI = 100, PA_EKWERT = 200"));
    BookingLine line = articleLine(QStringLiteral("V"), QStringLiteral("R"));
    line.lwert = Currency::fromDouble(250);
    line.lpreis = Currency::fromDouble(25);
    post(LineMode::Insert, &line, nullptr);
    kh::db::Rows pa = db().select(
        QStringLiteral("SELECT PA_BESTAND, PA_KOLLI, PA_ERLOES, PA_ERLPROZ, PA_VKPREIS FROM PARTIE WHERE PA_NUMMER = 500"));
    ASSERT_TRUE(pa.next());
    EXPECT_EQ(test::toNumber(pa.value(0)), 90);
    EXPECT_EQ(test::toNumber(pa.value(1)), 90);
    // The margin is sales value less the whole purchase value, 250 - 200 = 50, not less the cost
    // of the 10 colli sold. The percentage is based on the purchase value: 50 / 200 = 25.
    EXPECT_NEAR(test::toNumber(pa.value(2)), 50, 1e-9);
    EXPECT_NEAR(test::toNumber(pa.value(3)), 25, 1e-9);
    EXPECT_NEAR(test::toNumber(pa.value(4)), 25, 1e-9);
    // Drops the result set before the procedures below write to the database.
    pa = kh::db::Rows();

    const auto before = balances();
    for (qint64 lot : {0, 777}) {   // no lot, a lot that is gone
        line.partie = lot;
        // Calls the procedure directly with the lot as a parameter. A lot without a row must
        // neither throw nor move a balance.
        kh::db::runProcedure(db(), QStringLiteral("SET_PARTIEBESTAND"),
                             {{"ITYP", "V"}, {"IART", "R"}, {"IPARTIE", lot}, {"IMENGE", 5.0}, {"IKOLLI", 5.0}});
    }
    EXPECT_EQ(balances(), before);
}

// Posting an offer or purchase order moves no stock, so SET_UPDATEBESTAND has to book the full
// quantity when such a line is taken over.
TEST_P(BookingsDb, TakeoverBooksOfferAndPurchaseOrderLinesInFull)
{
    const QVariantMap order{{"TYP", "E"},    {"ART", "B"},     {"ARTART", "A"},         {"ADRESSE", 20001},
                            {"ARTIKEL", "A1"}, {"KOLLI", 4.0}, {"MENGE", 40.0},         {"WERT", 80.0},
                            {"PREIS", 2.0},  {"DATUM", QDate(2024, 5, 1)}};
    BookingLine ordered = articleLine(QStringLiteral("E"), QStringLiteral("B"));
    ordered.lmenge = 40;
    ordered.lwert = Currency::fromDouble(80);
    post(LineMode::Insert, &ordered, nullptr);
    ASSERT_EQ(balances()["AR_BEMENGE A1"], 40);
    // Turns the 40 on order into stock: AR_BEMENGE falls from 40 to 0 while stock and purchased
    // quantity rise by 40.
    kh::db::runProcedure(db(), QStringLiteral("SET_UPDATEBESTAND"), order);
    auto b = balances();
    EXPECT_EQ(b["AR_BEMENGE A1"], 0);
    EXPECT_EQ(b["AR_BESTAND A1"], 40);
    EXPECT_EQ(b["AR_EKMENGE A1"], 40);
    EXPECT_EQ(b["AR_KOLLIEK A1"], 4);

    QVariantMap offer = order;
    offer.insert("TYP", "V");
    offer.insert("ART", "N");
    offer.insert("MENGE", 15.0);
    kh::db::runProcedure(db(), QStringLiteral("SET_UPDATEBESTAND"), offer);
    QVariantMap crates = offer;
    // With ARTART P the ARTIKEL entry is a deposit type number, and the quantity goes to PFANDART
    // instead of the article.
    crates.insert("ARTART", "P");
    crates.insert("ARTIKEL", "3");
    crates.insert("MENGE", 6.0);
    kh::db::runProcedure(db(), QStringLiteral("SET_UPDATEBESTAND"), crates);
    b = balances();
    // 40 received less 15 sold leaves 25; the 6 crates do not touch article stock.
    EXPECT_EQ(b["AR_BESTAND A1"], 25);
    EXPECT_EQ(b["AR_VKMENGE A1"], 15);
    EXPECT_EQ(b["PF_VKMENGE"], 6);
}

TEST_P(BookingsDb, ADepositNumberWithLettersFails)
{
    // A line carries the deposit number as text. "3a" must be refused, not cut down to 3 and
    // booked on the existing type 3.
    EXPECT_THROW(kh::db::runProcedure(db(), QStringLiteral("SET_PFANDBESTAND"),
                                      {{"TYP", "V"}, {"ART", "L"}, {"PFAND", "3a"}, {"MENGE", 1.0}}),
                 kh::db::DbError);
}

// A TEST_P suite runs only through an instantiation; a further TEST_P on BookingsDb is covered by
// this one.
KH_INSTANTIATE_DB_TEST(BookingsDb);

} // namespace
