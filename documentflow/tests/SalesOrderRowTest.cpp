// The order row a sales document creates for itself: numbered in the order
// range (skipping brokerage orders), filled from the header and refreshed
// from it later.
#include "documentflow/tests/OrdersFixture.h"

#include "documents/TDMBelegVK.h"

#include "core/db/Connection.h"

#include <gtest/gtest.h>

using namespace kh;

namespace {

class SalesOrderRow : public test::OrdersDbTest {};

TEST_P(SalesOrderRow, ASalesDocumentGetsItsOrderRowAndKeepsItInStep)
{
    // The range stands at 150000, and the row inserted next already uses 150001 as an order of
    // kind 'F'. The first number free for the new order is therefore 150002.
    setRange(QStringLiteral("V"), QStringLiteral("F"), 150000, 199999, 150000);
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR) "
                             "VALUES ('V', 'F', 150001, 10001)"));
    SalesModuleServices s;
    // The context is built anew on each call, so it reflects the fixture's vkOptionen at that
    // moment.
    s.context = [this] {
        DocumentRulesContext c = baseContext();
        c.vkOptionen = vkOptionen;
        c.richtung = u'V';
        c.belegArt = u'R';
        return c;
    };
    s.lagerVorgabe = [] { return true; };
    TDMBelegVK m(db(), s);
    m.OpenTables();
    m.Tb_Auftrag.Open();
    kh::db::DataSet& be = m.TB_BelegVK;
    be.Append();
    be.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(10001);
    be.FieldByName(QStringLiteral("BE_NAME1")).setValue(QStringLiteral("Obsthof"));
    be.Post();
    // The document number is not set here but assigned by the module, so it is read only after
    // Post.
    const qint64 beleg = be.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();

    // AuftragAnlegen writes the order number into BE_URAUFTRAG of the header, which therefore has
    // to be in edit mode; the Post after it stores the link.
    be.Edit();
    m.AuftragAnlegen();
    be.Post();
    EXPECT_EQ(be.FieldByName(QStringLiteral("BE_URAUFTRAG")).asInteger(), 150002);
    EXPECT_EQ(number(QStringLiteral("SELECT AU_KDBELEG FROM AUFTRAG WHERE AU_NR = 150002")), double(beleg));
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT AU_KNAME FROM AUFTRAG")).toString(), QStringLiteral("Obsthof"));

    // On the second call the header already has its order, so the existing row takes the new name.
    // A count of 1 and the unchanged number 150002 rule out a second row.
    be.Edit();
    be.FieldByName(QStringLiteral("BE_NAME1")).setValue(QStringLiteral("Obsthof Rhein"));
    m.AuftragAnlegen();
    be.Post();
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM AUFTRAG")), 1);
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT AU_KNAME FROM AUFTRAG")).toString(), QStringLiteral("Obsthof Rhein"));
    EXPECT_EQ(m.Tb_Auftrag.FieldByName(QStringLiteral("AU_NR")).asInteger(), 150002);
}

KH_INSTANTIATE_DB_TEST(SalesOrderRow);

} // namespace
