// The rows of a detail read for many link values at once, in whatever order
// the server sent them: each link value's rows together, in the order the
// link values were taken, and within one as the server orders them (a null
// after every value, NaN after every number, descending the other way round;
// rows equal in the order as they came). A row of a link value not asked
// for, or an order value that is no number, date or time, leaves the batch
// unusable; so do more rows than it holds.

#include "core/base/Currency.h"
#include "core/db/Backend.h"
#include "core/db/DetailBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kh::db::detail::ColumnMeta;
using kh::db::detail::DetailBatch;
using kh::db::detail::MemoryCursor;

namespace {

// Rows of (link, order value, tag): the tags of each link value's rows.
struct Case
{
    const char* name;
    std::vector<QVariantList> rows;
    std::vector<DetailBatch::OrderCell> order;
    QList<int> tagsOfKey1, tagsOfKey2;
};

QVariant nan() { return QVariant(std::numeric_limits<double>::quiet_NaN()); }

QList<int> tags(DetailBatch& b, int key)
{
    std::pair<int, int> range;
    QList<int> out;
    if (!b.find({key}, range)) return {-1};
    for (int r = range.first; r < range.second; ++r) out << b.rows().value(r, 2).toInt();
    return out;
}

DetailBatch::Read readInto(DetailBatch& b, const std::vector<QVariantList>& rows, const std::vector<DetailBatch::OrderCell>& order,
                           int maxRows = 100)
{
    b.setLinkCount(1);
    b.addKey({2});   // taken first: its rows come first
    b.addKey({1});
    b.addKey({3});
    // whole numbers as the engines read them
    std::vector<QVariantList> read = rows;
    for (QVariantList& r : read)
        for (QVariant& v : r)
            if (v.typeId() == QMetaType::Int) v = QVariant(v.toLongLong());
    MemoryCursor c({ColumnMeta{"LINK"}, ColumnMeta{"WERT"}, ColumnMeta{"TAG"}}, read);
    return b.readRows(c, {0}, maxRows, order);
}

} // namespace

TEST(DetailBatch, EachLinkValuesRowsComeTogetherInTheServersOrder)
{
    const QVariant null;
    const std::vector<Case> cases{
        {"no order: as they came",
         {{1, 5, 10}, {2, 9, 20}, {1, 3, 11}, {2, 1, 21}, {1, 4, 12}},
         {},
         {10, 11, 12},
         {20, 21}},
        {"numbers ascending, a null last, negatives first, ties as they came",
         {{1, 5, 10}, {1, null, 11}, {2, 7, 20}, {1, -8, 12}, {1, 5, 13}, {2, -7, 21}, {1, 0, 14}},
         {{1, false}},
         {12, 14, 10, 13, 11},
         {21, 20}},
        {"numbers descending: the null first",
         {{1, 5, 10}, {1, null, 11}, {1, -8, 12}, {1, 6, 13}},
         {{1, true}},
         {11, 13, 10, 12},
         {}},
        {"floats: NaN after every number, before a null",
         {{1, null, 10}, {1, nan(), 11}, {1, 1e300, 12}, {1, -0.5, 13}, {1, -1e300, 14}},
         {{1, false}},
         {14, 13, 12, 11, 10},
         {}},
        {"dates and money",
         {{1, QDate(2025, 3, 1), 10}, {1, QDate(1999, 12, 31), 11}, {1, QDate(2025, 2, 28), 12}, {2, QVariant::fromValue(kh::Currency::fromRaw(-5)), 20},
          {2, QVariant::fromValue(kh::Currency::fromRaw(-50)), 21}, {2, QVariant::fromValue(kh::Currency::fromRaw(7)), 22}},
         {{1, false}},
         {11, 12, 10},
         {21, 20, 22}},
        {"two cells: the second decides between equals of the first",
         {{1, 2, 10}, {1, 1, 11}, {1, 2, 12}},
         {{1, false}, {2, true}},
         {11, 12, 10},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailBatch b;
        ASSERT_EQ(readInto(b, c.rows, c.order), DetailBatch::Read::Done);
        EXPECT_EQ(tags(b, 1), c.tagsOfKey1);
        EXPECT_EQ(tags(b, 2), c.tagsOfKey2);
        EXPECT_TRUE(tags(b, 3).isEmpty());   // asked for, no rows
        EXPECT_EQ(tags(b, 4), QList<int>{-1});   // not asked for
        // the key taken first holds the first rows
        if (!c.tagsOfKey2.isEmpty()) {
            EXPECT_EQ(b.rows().value(0, 2).toInt(), c.tagsOfKey2.first());
        }
    }
}

TEST(DetailBatch, ARowItCannotPlaceLeavesTheBatchUnusable)
{
    const std::vector<DetailBatch::OrderCell> byWert{{1, false}};
    DetailBatch b;
    // a link value not asked for
    EXPECT_EQ(readInto(b, {{1, 1, 10}, {4, 2, 40}}, byWert), DetailBatch::Read::Unmatched);
    // an order value that is text
    EXPECT_EQ(readInto(b, {{1, 1, 10}, {1, QStringLiteral("2"), 11}}, byWert), DetailBatch::Read::Unmatched);
    // an order cell the rows do not have
    EXPECT_EQ(readInto(b, {{1, 1, 10}}, {{3, false}}), DetailBatch::Read::Unmatched);
    // more rows than it holds
    EXPECT_EQ(readInto(b, {{1, 1, 10}, {1, 2, 11}, {2, 3, 20}}, byWert, 2), DetailBatch::Read::TooMany);
    EXPECT_EQ(readInto(b, {{1, 1, 10}, {1, 2, 11}}, byWert, 2), DetailBatch::Read::Done);
}
