// What the sales entry window shows of its document and line: the blue bar
// of a cash sale without stock, "LagerKZ", the open-items check, the
// customer's info text and the complaint reasons of the code list.
#include "documents/SalesEntryDisplay.h"

#include "core/db/MemTable.h"

#include <gtest/gtest.h>

using namespace kh;
using kh::db::FieldType;
using kh::db::MemTable;

namespace {

// A one-column table holding the given flags (none: an empty table).
std::unique_ptr<MemTable> flags(const char* feld, std::initializer_list<bool> werte)
{
    auto t = std::make_unique<MemTable>();
    t->addField(QLatin1String(feld), FieldType::Boolean);
    std::vector<QVariantList> rows;
    for (bool w : werte)
        rows.push_back({w});
    t->setInitialRows(rows);
    t->Open();
    return t;
}

DocumentRulesContext kontext(bool barverkauf, const QString& vkOptionen = QString(80, u'0'))
{
    DocumentRulesContext c;
    c.vkOptionen = vkOptionen;
    c.belegArt = u'R';
    c.barverkauf = barverkauf;
    return c;
}

} // namespace

TEST(SalesEntryDisplay, OnlyACashSaleWithoutStockIsBlue)
{
    struct Fall
    {
        bool barverkauf;
        std::initializer_list<bool> lager;
        bool blau;
    };
    const Fall faelle[] = {
        {true, {false}, true},
        {true, {true}, false},
        {false, {false}, false},
        {true, {}, false},  // no document yet
    };
    for (const Fall& f : faelle) {
        auto kopf = flags("BE_LAGER", f.lager);
        EXPECT_EQ(vkObenBlau(kontext(f.barverkauf), *kopf), f.blau) << f.barverkauf << ' ' << f.lager.size();
    }
    // A new header being typed counts before it is stored.
    auto neu = flags("BE_LAGER", {});
    neu->Append();
    neu->FieldByName(QStringLiteral("BE_LAGER")).setValue(false);
    EXPECT_TRUE(vkObenBlau(kontext(true), *neu));
}

TEST(SalesEntryDisplay, StockMarkOpenOnlyForALineWithoutStock)
{
    EXPECT_TRUE(vkLagerKzFrei(*flags("BP_LAGER", {false})));
    EXPECT_FALSE(vkLagerKzFrei(*flags("BP_LAGER", {true})));
    EXPECT_FALSE(vkLagerKzFrei(*flags("BP_LAGER", {})));
    EXPECT_TRUE(vkKundenInfoZeigen(*flags("KD_INFOOK", {true})));
    EXPECT_FALSE(vkKundenInfoZeigen(*flags("KD_INFOOK", {false})));
    EXPECT_FALSE(vkKundenInfoZeigen(*flags("KD_INFOOK", {})));
}

TEST(SalesEntryDisplay, OpenItemsFollowACustomerOnlyInACashSaleUnderOption68)
{
    QString mit68(80, u'0');
    mit68[67] = u'1';
    EXPECT_TRUE(vkOPCheck(kontext(true, mit68)));
    EXPECT_FALSE(vkOPCheck(kontext(false, mit68)));
    EXPECT_FALSE(vkOPCheck(kontext(true)));
}

TEST(SalesEntryDisplay, ComplaintReasonsStoreTheirKeyOrElseTheirText)
{
    const auto gruende = vkReklamationsgruende({"Verderb", "Verschmutzt", "Bruch"}, {"VD", "VS"});
    ASSERT_EQ(gruende.size(), 3);
    EXPECT_EQ(gruende[0], (QPair<QString, QString>{"VD", "Verderb"}));
    EXPECT_EQ(gruende[1], (QPair<QString, QString>{"VS", "Verschmutzt"}));
    EXPECT_EQ(gruende[2], (QPair<QString, QString>{"Bruch", "Bruch"}));
}
