// The customer's list-counter row: bound to its customer, defaults of a new
// row, the post checks in order.
#include "EdiFixture.h"

#include "exchange/khedi/edi/EdiParameter.h"

#include "core/db/Connection.h"
#include "core/db/Field.h"
#include "core/db/Query.h"

namespace kh::test {
namespace {

using namespace kh::khedi;

class EdiParameterTest : public EdiTest {};

// Opens a missing row twice: once to see the defaults and cancel, once to go through the post
// checks and store it.
TEST_P(EdiParameterTest, ACustomerWithoutRowGetsDefaultsStoredOnlyWhenPosted)
{
    // Two decoys for the same customer, each differing in one key field. A lookup that leaves out
    // KH_ART or KH_IND1 would find 55 or 66.
    insertRow(db(), QStringLiteral("KHBASIS"), {{"KH_ART", "NK"}, {"KH_IND1", "XYZ"}, {"KH_IND2", "10300"}, {"KH_I3", 55}});
    insertRow(db(), QStringLiteral("KHBASIS"), {{"KH_ART", "ZZ"}, {"KH_IND1", "AMS"}, {"KH_IND2", "10300"}, {"KH_I3", 66}});
    const auto rows = [this] {
        return db().selectValue(QStringLiteral("SELECT COUNT(*) FROM KHBASIS WHERE KH_ART = 'NK' AND KH_IND1 = 'AMS'")).toInt();
    };
    {
        EdiParameterRow row(db(), 10300);
        row.open();
        auto& t = row.Tb_EDIBasis();
        EXPECT_EQ(t.FieldByName(QStringLiteral("KH_I1")).asInteger(), 1);
        EXPECT_EQ(t.FieldByName(QStringLiteral("KH_I2")).asInteger(), 9999);
        EXPECT_EQ(t.FieldByName(QStringLiteral("KH_I3")).asInteger(), 1);   // not the other tables' 55 or 66
        EXPECT_EQ(t.FieldByName(QStringLiteral("KH_IND2")).asString(), QStringLiteral("10300"));
        t.Cancel();
    }
    // Only the fixture's row for 10102: opening and cancelling stored nothing.
    EXPECT_EQ(rows(), 1);

    EdiParameterRow row(db(), 10300);
    row.open();
    auto& t = row.Tb_EDIBasis();
    // the checks in their order, each stopping the post
    const std::vector<std::pair<const char*, QVariant>> fill{
        {"KH_A1", "EDI Neu"}, {"KH_A3", exportDir()}, {"KH_A2", "INVOIC"}, {"KH_I1", 1}, {"KH_I2", 999}, {"KH_IND3", "RWE"}};
    const QStringList messages{QStringLiteral("Headertext fehlt"), QStringLiteral("Exportpfad fehlt"),
                               QStringLiteral("Dateiname fehlt"), QStringLiteral("RL-Nummer von.. fehlt"),
                               QStringLiteral("RL-Nummer bis.. fehlt"), QStringLiteral("Konverter auswählen")};
    // The defaults 1 and 9999 would pass the range checks, so they are cleared to make those
    // messages appear.
    t.FieldByName(QStringLiteral("KH_I1")).setAsInteger(0);
    t.FieldByName(QStringLiteral("KH_I2")).setAsInteger(0);
    for (size_t i = 0; i < fill.size(); ++i) {
        // Each post must stop at the first open check and store nothing; filling that field lets
        // the next round reach the following one.
        EXPECT_EQ(row.post(), messages.at(int(i)));
        EXPECT_EQ(rows(), 1);
        t.FieldByName(QLatin1String(fill[i].first)).setValue(fill[i].second);
    }
    EXPECT_EQ(row.post(), QString());
    EXPECT_EQ(rows(), 2);

    // the new customer's row reaches the customer list
    db().exec(QStringLiteral("UPDATE KUNDEN SET KD_EDIOK = TRUE WHERE KD_NUMMER = 10200"));
    // The counter row alone is not enough, the list also needs the customer with its EDI flag.
    insertRow(db(), QStringLiteral("KUNDEN"), {{"KD_NUMMER", 10300}, {"KD_NAME1", "Neu"}, {"KD_EDIOK", true}});
    dm->openKunden();
    ASSERT_TRUE(dm->Qy_Kunden().Locate(QStringLiteral("KD_NR"), 10300));
    const EdiKunde k = readKunde(dm->Qy_Kunden());
    EXPECT_EQ(k.typ, QStringLiteral("RWE"));
    // The default KH_I3 of the new row, which the test left as it was.
    EXPECT_EQ(k.lastRL, 1);
    EXPECT_EQ(k.bisRL, 999);
}

TEST(EdiParameter, ConverterTextsAndCodes)
{
    EXPECT_EQ(konverterText(QStringLiteral("SEE")), QStringLiteral("Konverter von Seeburger"));
    EXPECT_EQ(konverterText(QStringLiteral("VMR")), QStringLiteral("Inhouse VMR Dornhal"));
    EXPECT_EQ(konverterText(QStringLiteral("RWE")), QStringLiteral("TRUedx Connect-REWE"));
    // An unknown code gives empty text, not an error.
    EXPECT_EQ(konverterText(QStringLiteral("XML")), QString());
}

// Parameterised tests run only if their suite is instantiated.
KH_INSTANTIATE_DB_TEST(EdiParameterTest);

} // namespace
} // namespace kh::test
