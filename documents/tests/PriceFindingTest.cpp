// Price finding on each engine: address price before weekly list before price
// level, validity dates, graduated prices by quantity, supplier and deposit
// prices, and the answer read as a result set.
#include "documents/tests/ProcedureFixture.h"

#include "core/db/Query.h"
#include "core/db/StoredProc.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

// Fills a small set of articles, customer and supplier rows, weekly lists, graduated prices and
// deposit types, then asks the four price procedures for prices and compares the answers. Setup
// writes the same rows before each test, so an expected price can be traced back to one row. A
// table of cases covers the rules of choice; two further tests cover reading the answer as a
// result set and the behaviour beside open transactions. Prices that compete for one question
// differ, so a wrong choice shows in the number.
const QVariant kNull;

// A day in 2024. The rows and the questions both take their dates from here, so they stay in the
// same year and the validity ranges keep their meaning.
QDate d(int month, int day)
{
    return QDate(2024, month, day);
}

// The data set shared by the tests, with helpers that each write one kind of price row. Changing a
// price or date in SetUp moves the expectations in priceCases() and in the tests that repeat these
// numbers.
class PriceFinding : public kh::test::ProcedureDbTest
{
protected:
    void SetUp() override
    {
        ProcedureDbTest::SetUp();
        // A skip or a fatal failure in the base setup only leaves that function, not this one.
        // Without this check the inserts would go on with a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Customers on list 3 and without a list; one supplier.
        insert("KUNDEN", {{"KD_NUMMER", 10001}, {"KD_PREISLISTE", 3}});
        // Customer 10002 has list 0, which is to be read as list 1.
        insert("KUNDEN", {{"KD_NUMMER", 10002}, {"KD_PREISLISTE", 0}});
        // Price level 2 is left out, so asking for list 2 gives 0 where no other price applies.
        // The purchase price 0.755 has three decimals to show the rounding to 0.76. The EAN
        // differs from the one in the customer's A1 row, so the answer shows which row it came
        // from.
        for (const char* nr : {"A1", "A2", "A3", "A4", "A5"})
            insert("HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", nr}, {"HA_PREIS1", 1.10}, {"HA_PREIS3", 3.30},
                                    {"HA_EKPREIS", 0.755}, {"HA_EANCODE", "4000000000024"}});

        // A1: the customer's own price in March, a weekly list in April's first week.
        aa("K", "A", 10001, "A1", {{"AA_ADPREIS", 2.50}, {"AA_VONDATUM", d(3, 1)}, {"AA_BISDATUM", d(3, 31)},
                                   {"AA_RABATT", 5}, {"AA_PROVISION", 1}, {"AA_ENTSORGUNG", 2}, {"AA_VERGUETUNG", 3},
                                   {"AA_ARTIKEL", "KD-77"}, {"AA_EAN", "4000000000017"}});
        // Lists 3 and 1 run over the same days with different prices: 2.90 tells that list 3 was
        // taken, 1.95 that list 1 was.
        weekly("A1", 3, 2.90, d(4, 1), d(4, 7));
        weekly("A1", 1, 1.95, d(4, 1), d(4, 7));
        // A2: an address price open at the start, ending on 10 March.
        aa("K", "A", 10001, "A2", {{"AA_ADPREIS", 1.99}, {"AA_BISDATUM", d(3, 10)}});
        // A3: an address row without a price of its own.
        aa("K", "A", 10001, "A3", {{"AA_ADPREIS", 0}, {"AA_RABATT", 7}, {"AA_ARTIKEL", "KD-3"}});
        // A4: a weekly list without dates and one of price 0: neither in force.
        weekly("A4", 3, 9.99, kNull, kNull);
        // In force by its dates for the whole year, so only the price 0 can rule it out; customer
        // 10002 then gets the level price 1.10.
        weekly("A4", 1, 0, d(1, 1), d(12, 31));
        // A5: graduated prices of customer 10001 (level 1 not set).
        graduated(10001, "A5", 1, 0, 0);
        // Level 2 begins at 10 and level 3 at 50. Level 1 with price 0 does not count, so 9.5
        // falls through to the customer's list price of 3.30.
        graduated(10001, "A5", 2, 10, 2.00);
        graduated(10001, "A5", 3, 50, 1.80);

        // Supplier rows; a customer row of the same number must not count.
        aa("L", "A", 20001, "A1", {{"AA_PREIS", 1.2345}, {"AA_RABATT", 2.5}, {"AA_ENTSORGUNG", 0.333}});
        // No price, but a discount of 9: the answer must be the article's purchase price with
        // discount 0, since the percentages belong to the row's own price.
        aa("L", "A", 20001, "A2", {{"AA_PREIS", 0}, {"AA_RABATT", 9}});
        // Both price columns are filled, so the row would be noticed whichever one a search
        // without the type "L" were to read.
        aa("K", "A", 20001, "A3", {{"AA_ADPREIS", 4.44}, {"AA_PREIS", 4.44}});

        // Deposit type 5 with the customer's and the supplier's own prices.
        insert("PFANDART", {{"PF_NUMMER", 5}, {"PF_PREIS", 1.50}});
        // The deposit type stands as text in the article column here, while PFANDART holds it as a
        // number. The cases pass it both ways, 5 and "5".
        aa("K", "P", 10001, "5", {{"AA_ADPREIS", 1.20}});
        // Customer 10003 has no row in KUNDEN. The price begins on 1 May without an end, so a
        // question for 1 March gets the type's own 1.50.
        aa("K", "P", 10003, "5", {{"AA_ADPREIS", 1.30}, {"AA_VONDATUM", d(5, 1)}});
        // Suppliers' prices stand in AA_PREIS, customers' in AA_ADPREIS.
        aa("L", "P", 20001, "5", {{"AA_PREIS", 1.00}});
    }

    // Writes one address price row. typ is K for a customer or L for a supplier, art is A for an
    // article or P for a deposit type. The map is taken by value, so the key columns are added to
    // a copy; a key column already given in values would be overwritten.
    void aa(const char* typ, const char* art, int adresse, const char* artikel, QVariantMap values)
    {
        values.insert("AA_TYP", typ);
        values.insert("AA_ART", art);
        values.insert("AA_ADRNR", adresse);
        values.insert("AA_HARTNR", artikel);
        insert("ADRARTIKEL", values);
    }
    // A weekly list row has address number 0, which sets it apart from the graduated prices in the
    // same table.
    void weekly(const char* artikel, int liste, double preis, const QVariant& von, const QVariant& bis)
    {
        insert("PREISE", {{"ARTIKELNR", artikel}, {"LISTE", liste}, {"ADRESSNR", 0}, {"PREIS", preis},
                          {"VONDATUM", von}, {"BISDATUM", bis}});
    }
    // A graduated price: the row carries the customer's number, LISTE is the level and not a price
    // list, and MENGE is the quantity from which the price holds. It has no dates. Level 3 of A5
    // thus has the same LISTE value as price list 3, and the case for graduated rows checks that
    // the two are not mixed up.
    void graduated(int adresse, const char* artikel, int liste, double ab, double preis)
    {
        insert("PREISE", {{"ARTIKELNR", artikel}, {"LISTE", liste}, {"ADRESSNR", adresse}, {"MENGE", ab},
                          {"PREIS", preis}});
    }
};

// One question to one procedure, with the outputs it must give.
struct PriceCase
{
    const char* what;
    const char* procedure;
    QVariantMap inputs;
    // Only the outputs named here are compared; others may hold anything without failing the case.
    QVariantMap expected;   // doubles compared to 1e-9, texts exactly
};

// Inputs of GET_VKPREIS. The price list is passed by the caller and not looked up from the
// customer, which lets a case ask customer 10001 for list 2 although the customer has list 3.
QVariantMap vk(const char* artikel, int adresse, int liste, const QDate& tag)
{
    return {{"IARTIKEL", artikel}, {"IADRESSE", adresse}, {"IPL", liste}, {"IDATUM", tag}};
}
// The outputs of a price that brings no percentages: all four must be 0, not just missing. It is
// used where the price comes from a weekly list, a level or the article.
QVariantMap zero(double preis)
{
    return {{"OPREIS", preis}, {"ORAB", 0.0}, {"OPROV", 0.0}, {"OENTS", 0.0}, {"OVERG", 0.0}};
}
// Joins two sets of outputs; where both name the same output, the value from more wins. m is a
// copy, so the caller's map stays as it was.
QVariantMap with(QVariantMap m, const QVariantMap& more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

const std::vector<PriceCase>& priceCases()
{
    // A1 for customer 10001 shows the ranking: 2.50 on 15 March from the address row, 2.90 on 2
    // April from the weekly list, 3.30 on 8 April from the level. First and last days belong to
    // the range. Once the address price has ended, its row still supplies the customer's article
    // number KD-77. Graduated prices go by the absolute quantity, so -20 finds the level from 10
    // on. Supplier values are rounded to two decimals: 1.2345 gives 1.23 and 0.333 gives 0.33.
    static const std::vector<PriceCase> cases{
        {"address price inside its dates beats the weekly list and the level", "GET_VKPREIS",
         vk("A1", 10001, 3, d(3, 15)),
         {{"OPREIS", 2.50}, {"ORAB", 5.0}, {"OPROV", 1.0}, {"OENTS", 2.0}, {"OVERG", 3.0}, {"OARTIKEL", "KD-77"},
          {"OEAN", "4000000000017"}}},
        {"address price on its first day", "GET_VKPREIS", vk("A1", 10001, 3, d(3, 1)), {{"OPREIS", 2.50}}},
        {"address price on its last day", "GET_VKPREIS", vk("A1", 10001, 3, d(3, 31)), {{"OPREIS", 2.50}}},
        {"address price closed: the weekly list of the customer's list, no percentages", "GET_VKPREIS",
         vk("A1", 10001, 3, d(4, 2)), with(zero(2.90), {{"OARTIKEL", "KD-77"}})},
        {"weekly list on its last day", "GET_VKPREIS", vk("A1", 10001, 3, d(4, 7)), {{"OPREIS", 2.90}}},
        {"weekly list of another list number is not taken", "GET_VKPREIS", vk("A1", 10001, 2, d(4, 2)),
         {{"OPREIS", 0.0}}},
        {"weekly list outside its dates: the price level", "GET_VKPREIS", vk("A1", 10001, 3, d(4, 8)), zero(3.30)},
        {"address price open at the start", "GET_VKPREIS", vk("A2", 10001, 3, d(1, 2)), {{"OPREIS", 1.99}}},
        {"address price after its end date", "GET_VKPREIS", vk("A2", 10001, 3, d(3, 11)), zero(3.30)},
        {"another customer gets no address price; the stock article's number and EAN", "GET_VKPREIS",
         vk("A2", 10002, 3, d(3, 1)), with(zero(3.30), {{"OARTIKEL", "A2"}, {"OEAN", "4000000000024"}})},
        {"address row without a price: level, no percentages, the customer's article number", "GET_VKPREIS",
         vk("A3", 10001, 3, d(3, 1)), with(zero(3.30), {{"OARTIKEL", "KD-3"}, {"OEAN", "4000000000024"}})},
        {"weekly list without dates or with price 0 is not in force", "GET_VKPREIS", vk("A4", 10001, 3, d(3, 1)),
         zero(3.30)},
        {"price list 0 means list 1 (level)", "GET_VKPREIS", vk("A4", 10002, 0, d(3, 1)), zero(1.10)},
        {"price list 0 means list 1 (weekly list)", "GET_VKPREIS", vk("A1", 10002, 0, d(4, 3)), zero(1.95)},
        {"graduated rows are no weekly lists", "GET_VKPREIS", vk("A5", 10001, 3, d(3, 1)), zero(3.30)},
        {"unknown article", "GET_VKPREIS", vk("ZZ", 10001, 3, d(3, 1)),
         with(zero(0), {{"OARTIKEL", ""}, {"OEAN", ""}})},

        {"below the first set level: the customer's list price", "GET_STPREIS",
         {{"IADRESSE", 10001}, {"IARTIKEL", "A5"}, {"IMENGE", 9.5}}, {{"OPREIS", 3.30}}},
        {"from 10 on", "GET_STPREIS", {{"IADRESSE", 10001}, {"IARTIKEL", "A5"}, {"IMENGE", 10}}, {{"OPREIS", 2.00}}},
        {"just below 50", "GET_STPREIS", {{"IADRESSE", 10001}, {"IARTIKEL", "A5"}, {"IMENGE", 49.99}},
         {{"OPREIS", 2.00}}},
        {"from 50 on", "GET_STPREIS", {{"IADRESSE", 10001}, {"IARTIKEL", "A5"}, {"IMENGE", 50}}, {{"OPREIS", 1.80}}},
        {"far above", "GET_STPREIS", {{"IADRESSE", 10001}, {"IARTIKEL", "A5"}, {"IMENGE", 5000}}, {{"OPREIS", 1.80}}},
        {"a credit's negative quantity finds the same level", "GET_STPREIS",
         {{"IADRESSE", 10001}, {"IARTIKEL", "A5"}, {"IMENGE", -20}}, {{"OPREIS", 2.00}}},
        {"customer without graduated prices and without list", "GET_STPREIS",
         {{"IADRESSE", 10002}, {"IARTIKEL", "A5"}, {"IMENGE", 100}}, {{"OPREIS", 1.10}}},

        {"supplier price with its percentages, two decimals", "GET_EKPREIS",
         {{"IARTIKEL", "A1"}, {"IADRESSE", 20001}},
         {{"OPREIS", 1.23}, {"ORAB", 2.5}, {"OENTS", 0.33}, {"OPROV", 0.0}, {"OVERG", 0.0}}},
        {"supplier row without price: purchase price of the article, no percentages", "GET_EKPREIS",
         {{"IARTIKEL", "A2"}, {"IADRESSE", 20001}}, zero(0.76)},
        {"a customer row of the same number is no supplier price", "GET_EKPREIS",
         {{"IARTIKEL", "A3"}, {"IADRESSE", 20001}}, zero(0.76)},

        {"customer's deposit price", "GET_PFANDPREIS",
         {{"IART", "V"}, {"IARTIKEL", 5}, {"IADRESSE", 10001}, {"IDATUM", d(3, 1)}}, {{"OPREIS", 1.20}}},
        {"customer's deposit price not yet in force", "GET_PFANDPREIS",
         {{"IART", "V"}, {"IARTIKEL", 5}, {"IADRESSE", 10003}, {"IDATUM", d(3, 1)}}, {{"OPREIS", 1.50}}},
        {"customer without deposit row: the type's price", "GET_PFANDPREIS",
         {{"IART", "V"}, {"IARTIKEL", "5"}, {"IADRESSE", 10002}, {"IDATUM", d(3, 1)}}, {{"OPREIS", 1.50}}},
        {"supplier's deposit price", "GET_PFANDPREIS",
         {{"IART", "E"}, {"IARTIKEL", 5}, {"IADRESSE", 20001}, {"IDATUM", d(3, 1)}}, {{"OPREIS", 1.00}}},
        {"the customer's row is not the supplier's", "GET_PFANDPREIS",
         {{"IART", "E"}, {"IARTIKEL", 5}, {"IADRESSE", 10001}, {"IDATUM", d(3, 1)}}, {{"OPREIS", 1.50}}},
        {"unknown deposit type", "GET_PFANDPREIS",
         {{"IART", "V"}, {"IARTIKEL", 6}, {"IADRESSE", 10001}, {"IDATUM", d(3, 1)}}, {{"OPREIS", 0.0}}},
    };
    return cases;
}

TEST_P(PriceFinding, CasesAnswerTheirPrices)
{
    for (const PriceCase& c : priceCases()) {
        SCOPED_TRACE(c.what);
        const QVariantMap out = run(QString::fromLatin1(c.procedure), c.inputs);
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            // A missing output would otherwise read as 0 and pass where 0 is expected. Being
            // fatal, this check ends the test and the remaining cases do not run.
            ASSERT_TRUE(out.contains(it.key())) << it.key().toStdString();
            // The type of the expected value picks the comparison. Numbers must therefore be
            // written as doubles and texts as strings in the table; a number is first converted to
            // a float field, whatever type the engine returned.
            if (it.value().typeId() == QMetaType::QString)
                EXPECT_EQ(out.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
            else
                EXPECT_NEAR(kh::db::convertToFieldType(out.value(it.key()), kh::db::FieldType::Float).toDouble(),
                            it.value().toDouble(), 1e-9)
                    << it.key().toStdString();
        }
    }
}

// The callers open the procedures as result sets: the row carries the outputs.
TEST_P(PriceFinding, ResultRowCarriesTheOutputs)
{
    // The same question as the first case of the table, so the row must carry the same 2.50, 5,
    // KD-77 and EAN.
    kh::db::StoredProc sp(db(), QStringLiteral("GET_VKPREIS"));
    sp.ParamByName("IARTIKEL").setAsString("A1");
    sp.ParamByName("IADRESSE").setAsInteger(10001);
    sp.ParamByName("IPL").setAsInteger(3);
    sp.ParamByName("IDATUM").setAsDate(d(3, 15));
    sp.Open();
    // Fatal, because the field checks below need a row to read from.
    ASSERT_FALSE(sp.Eof());
    EXPECT_DOUBLE_EQ(sp.FieldByName("OPREIS").asFloat(), 2.50);
    EXPECT_DOUBLE_EQ(sp.FieldByName("ORAB").asFloat(), 5.0);
    EXPECT_EQ(sp.FieldByName("OARTIKEL").asString(), QStringLiteral("KD-77"));
    EXPECT_EQ(sp.FieldByName("OEAN").asString(), QStringLiteral("4000000000017"));
    sp.Close();

    // "EXECUTE PROCEDURE" texts pass their arguments in the registered order.
    kh::db::Query q(db());
    // The order in the text counts, not the names: type, article, address, date. E with address
    // 20001 leads to the supplier's 1.00; a mix-up would not find that row.
    q.setSQL(QStringLiteral("EXECUTE PROCEDURE GET_PFANDPREIS (:IART,:IARTIKEL,:IADRESSE,:IDATUM)"));
    q.ParamByName("IART").setAsString("E");
    q.ParamByName("IARTIKEL").setAsInteger(5);
    q.ParamByName("IADRESSE").setAsInteger(20001);
    q.ParamByName("IDATUM").setAsDate(d(3, 1));
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_DOUBLE_EQ(q.FieldByName("OPREIS").asFloat(), 1.00);
}

// Price finding only reads: it answers while another program holds a write
// transaction open (from what that program committed, without waiting for its
// end), and inside a transaction of its own caller from what that one wrote.
TEST_P(PriceFinding, AnswersWhileAnotherProgramWritesAndInsideTheCallersTransaction)
{
    // A short busy wait: a price finding that asked for the write lock would fail.
    kh::db::ConnectionParams p = dbParams();
    p.busyTimeoutMs = 300;
    kh::db::Connection reader;
    reader.open(p);
    std::unique_ptr<kh::db::Connection> writer = openSecondConnection();
    // Declared after the connection it works on, so it is destroyed first.
    kh::db::Transaction writing(*writer);
    // Each changed value differs from the one expected below: 4.40 against 3.30, 0.5 against 0.76
    // and, for the deposit, 2.00 against 1.50. An answer that saw the uncommitted rows would fail.
    writer->exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_PREIS3 = 4.40, HA_EKPREIS = 0.5 WHERE HA_ARTIKELNUMMER = 'A4'"));
    writer->exec(QStringLiteral("UPDATE PFANDART SET PF_PREIS = 2.00 WHERE PF_NUMMER = 5"));
    const struct
    {
        const char* procedure;
        QVariantMap inputs;
        double preis;
    } cases[] = {
        {"GET_VKPREIS", vk("A4", 10001, 3, d(3, 1)), 3.30},
        {"GET_STPREIS", {{"IADRESSE", 10001}, {"IARTIKEL", "A5"}, {"IMENGE", 10}}, 2.00},
        {"GET_EKPREIS", {{"IARTIKEL", "A4"}, {"IADRESSE", 20001}}, 0.76},
        {"GET_PFANDPREIS", {{"IART", "V"}, {"IARTIKEL", 5}, {"IADRESSE", 10002}, {"IDATUM", d(3, 1)}}, 1.50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.procedure);
        // Runs on the reader with its short wait, not on the fixture's connection.
        const QVariantMap out = kh::db::runProcedure(reader, QString::fromLatin1(c.procedure), c.inputs).outputs();
        EXPECT_NEAR(kh::db::convertToFieldType(out.value("OPREIS"), kh::db::FieldType::Float).toDouble(), c.preis, 1e-9);
        // The procedure must leave no transaction open on the connection, or the reader would go
        // on holding its view of the data.
        EXPECT_FALSE(reader.inTransaction());
    }
    // Must come before the update below: both change the row of A4, and the second writer would
    // otherwise have to wait for this one.
    writing.rollback();

    // Asks afresh at each call. A4 has no address row and no weekly list in force, so the answer
    // follows HA_PREIS3 directly.
    const auto levelPrice = [&] {
        const QVariant v = run("GET_VKPREIS", vk("A4", 10001, 3, d(3, 1))).value("OPREIS");
        return kh::db::convertToFieldType(v, kh::db::FieldType::Float).toDouble();
    };
    kh::db::Transaction own(db());
    db().exec(QStringLiteral("UPDATE HAUPTARTIKEL SET HA_PREIS3 = 5.50 WHERE HA_ARTIKELNUMMER = 'A4'"));
    EXPECT_NEAR(levelPrice(), 5.50, 1e-9);
    // Still exactly the caller's own transaction: the procedure neither ended it nor left a nested
    // one behind.
    EXPECT_EQ(db().transactionDepth(), 1);
    own.rollback();
    // Back to the price from SetUp, which shows that the procedure did not commit the caller's
    // change along the way.
    EXPECT_NEAR(levelPrice(), 3.30, 1e-9);
}

KH_INSTANTIATE_DB_TEST(PriceFinding);

} // namespace
