// Text ranges and sorts of the lists compare byte-wise on both engines.
#include "core/testsupport/DbTest.h"

namespace {

class ByteOrderTest : public kh::test::DbEngineTest
{
};

TEST_P(ByteOrderTest, BinaryCollationSortsAndComparesByBytes)
{
    db().execScript(QStringLiteral("CREATE TABLE T (S VARCHAR(10))"));
    for (const char* s : {"ä", "a", "B", "10000", "9999", "Z"})
        db().exec(QStringLiteral("INSERT INTO T (S) VALUES (?)"), {QString::fromUtf8(s)});

    QStringList sorted;
    kh::db::Rows rows = db().select(QStringLiteral("SELECT S FROM T ORDER BY S COLLATE \"binary\""));
    while (rows.next()) sorted << rows.value(0).toString();
    EXPECT_EQ(sorted, (QStringList{"10000", "9999", "B", "Z", "a", QStringLiteral("ä")}));

    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT COUNT(*) FROM T WHERE S COLLATE \"binary\" BETWEEN ? AND ?"),
                               {QStringLiteral("A"), QStringLiteral("Z")}).toLongLong(), 2);
    // a second program opening the database finds the collation in place
    auto second = openSecondConnection();
    EXPECT_EQ(second->selectValue(QStringLiteral("SELECT MIN(S COLLATE \"binary\") FROM T")).toString(), QStringLiteral("10000"));
}

KH_INSTANTIATE_DB_TEST(ByteOrderTest);

} // namespace
