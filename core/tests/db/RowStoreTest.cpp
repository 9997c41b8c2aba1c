// Rows of a dataset kept in memory: values must survive however many rows
// and however long texts are stored, across the growth of the store.

#include "core/db/RowStore.h"

#include <gtest/gtest.h>

using kh::db::detail::Cell;
using kh::db::detail::RowStore;

namespace {

QString textOf(int r) { return QStringLiteral("Zeile %1 ").repeated(1 + r % 7) + QChar(0x00e4); }

} // namespace

TEST(RowStore, ManyRowsAndLongValuesReadBackUnchanged)
{
    RowStore s;
    s.reset(3);
    const int rows = 60000;   // several row blocks and chunks, some on huge pages
    const QByteArray big(700 * 1024, 'x');   // larger than a text block
    for (int r = 0; r < rows; ++r) {
        Cell* c = s.appendRow();
        RowStore::setInt(c[0], r);
        const QByteArray t = textOf(r).toUtf8();
        s.setText(c[1], t.constData(), t.size());
        if (r % 20000 == 5)
            s.setBytes(c[2], big.constData(), big.size());
        else
            RowStore::setMoney(c[2], kh::Currency::fromRaw(qint64(r) * 31));
    }
    ASSERT_EQ(s.rows(), rows);
    for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(s.value(r, 0).toLongLong(), r);
        ASSERT_EQ(s.value(r, 1).toString(), textOf(r)) << r;
        if (r % 20000 == 5)
            ASSERT_EQ(s.value(r, 2).toByteArray(), big) << r;
        else
            ASSERT_EQ(s.value(r, 2).value<kh::Currency>().raw(), qint64(r) * 31) << r;
    }

    // a new start forgets everything and fills again
    s.reset(2);
    EXPECT_EQ(s.rows(), 0);
    for (int r = 0; r < 5000; ++r) {
        Cell* c = s.appendRow();
        RowStore::setInt(c[0], -r);
        RowStore::setNull(c[1]);
    }
    s.insertRow(0);
    s.set(0, 0, QVariant(QStringLiteral("neu")));
    s.removeRow(1);
    EXPECT_EQ(s.value(0, 0).toString(), QStringLiteral("neu"));
    EXPECT_TRUE(s.value(0, 1).isNull());
    EXPECT_EQ(s.value(1, 0).toLongLong(), -1);
    EXPECT_EQ(s.value(4999, 0).toLongLong(), -4999);
}

// Fills s with rows whose cells all carry tag, a text among them; enough
// rows for chunks on huge pages.
void fillTagged(RowStore& s, int rows, qint64 tag)
{
    s.reset(4);
    for (int r = 0; r < rows; ++r) {
        Cell* c = s.appendRow();
        RowStore::setInt(c[0], tag * 1000000 + r);
        const QByteArray t = QByteArray::number(tag) + "-" + QByteArray::number(r);
        s.setText(c[1], t.constData(), t.size());
        RowStore::setMoney(c[2], kh::Currency::fromRaw(tag));
        RowStore::setNull(c[3]);
    }
}

void expectTagged(const RowStore& s, int rows, qint64 tag)
{
    ASSERT_EQ(s.rows(), rows);
    for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(s.value(r, 0).toLongLong(), tag * 1000000 + r) << tag << " row " << r;
        ASSERT_EQ(s.value(r, 1).toString(), QStringLiteral("%1-%2").arg(tag).arg(r)) << tag << " row " << r;
        ASSERT_EQ(s.value(r, 2).value<kh::Currency>().raw(), tag) << tag << " row " << r;
        ASSERT_TRUE(s.value(r, 3).isNull()) << tag << " row " << r;
    }
}

// Two stores and a third for a while, filled and refilled with rows rows.
void fillAndRefill(int rows)
{
    RowStore a, b;
    fillTagged(a, rows, 1);
    fillTagged(a, rows, 2);   // refilled: takes back what it gave
    expectTagged(a, rows, 2);
    fillTagged(b, rows, 3);
    expectTagged(a, rows, 2);
    a.reset(4);               // a's memory goes to b's neighbours
    fillTagged(b, rows, 4);
    {
        RowStore c;
        fillTagged(c, rows, 5);
        fillTagged(a, rows / 3, 6);
        expectTagged(b, rows, 4);
        expectTagged(c, rows, 5);
    }                         // c's memory back
    fillTagged(a, 2 * rows, 7);   // more than it had: some reused, some new
    expectTagged(b, rows, 4);
    expectTagged(a, 2 * rows, 7);
}

TEST(RowStore, MemoryGivenBackServesOneStoreAtATime)
{
    // Stores that are reset or destroyed hand their memory on to the next
    // store that grows; no two living stores may ever share it: neither for
    // chunks of several megabytes nor for those of a list of a few thousand
    // rows, below a huge page.
    for (const int rows : {150000, 20000}) {
        SCOPED_TRACE(rows);
        fillAndRefill(rows);
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define KH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KH_ASAN 1
#endif
#endif

TEST(RowStore, SanitizerBuildReportsAReadOfMemoryGivenBack)
{
    // Memory a store gave back is never freed, so only its poisoning lets the
    // sanitizer build point at a reader that kept a cell past a reset.
#ifndef KH_ASAN
    GTEST_SKIP() << "only the sanitizer build sees poisoned memory";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RowStore s;
    s.reset(64);
    Cell* c = s.appendRow();
    for (int i = 0; i < 64; ++i) RowStore::setNull(c[i]);
    // a text of several megabytes: its block is a chunk that is kept (small
    // blocks are freed, which the sanitizer reports anyway)
    const QByteArray big = "Artikel" + QByteArray(3 * 1024 * 1024, 'x');
    s.setText(c[1], big.constData(), big.size());
    const Cell kept = c[1];
    ASSERT_TRUE(RowStore::text(kept).startsWith(QStringLiteral("Artikel")));
    s.reset(64);
    EXPECT_DEATH(static_cast<void>(RowStore::text(kept)), "use-after-poison");
#endif
}

TEST(RowStore, EngineDateTextsGiveTheCalendarDay)
{
    // the day numbers must be those QDate counts, leap rules included
    const struct { const char* text; QDate want; } cases[] = {
        {"2024-02-29", QDate(2024, 2, 29)},
        {"2000-02-29", QDate(2000, 2, 29)},
        {"1900-02-29", QDate()},                 // no leap day in 1900
        {"2023-02-29", QDate()},
        {"0001-01-01", QDate(1, 1, 1)},
        {"9999-12-31", QDate(9999, 12, 31)},
        {"1582-10-10", QDate(1582, 10, 10)},     // proleptic Gregorian, no gap
        {"2020-12-31 23:59:59", QDate(2020, 12, 31)},
        {"2020-06-15T08:00:00", QDate(2020, 6, 15)},
        {"2020-13-01", QDate()},
        {"2020-04-31", QDate()},
        {"2020-00-10", QDate()},
        {"0000-01-01", QDate()},
        {"2020-1a-01", QDate()},
    };
    for (const auto& c : cases) {
        Cell cell{};
        RowStore::setIsoDate(cell, c.text, int(qstrlen(c.text)));
        if (!c.want.isValid()) {
            EXPECT_EQ(cell.kind(), Cell::Null) << c.text;
            continue;
        }
        ASSERT_EQ(cell.kind(), Cell::Date) << c.text;
        EXPECT_EQ(RowStore::date(cell), c.want) << c.text;
    }
    // every day of two centuries, across all month ends and leap rules
    for (QDate d(1899, 12, 1); d <= QDate(2101, 3, 1); d = d.addDays(1)) {
        const QByteArray text = d.toString(Qt::ISODate).toLatin1();
        Cell cell{};
        RowStore::setIsoDate(cell, text.constData(), int(text.size()));
        ASSERT_EQ(RowStore::date(cell), d) << text.constData();
    }
}
