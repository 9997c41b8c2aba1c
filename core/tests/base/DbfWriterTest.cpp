// The dBASE writer against the bytes of the format: header, field
// descriptors and records as dBASE III lays them out, values padded as the
// column type wants; refused values add nothing, and the table appears only
// on commit.
#include "core/base/Currency.h"
#include "core/base/DbfWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DbfWriter, RecordsArePaddedByTypeBehindTheFieldDescriptors)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.DBF");
    {
        DbfWriter w(path, {{"Name", 'C', 5, 0}, {"Betrag", 'N', 8, 2}, {"Nr", 'N', 4, 0}}, Codepage::Windows1250);
        w.append({QStringLiteral("Łódź"), "-1.5", "12"});
        w.append({"", "", ""});
        EXPECT_FALSE(QFile::exists(path)) << "nothing under the final name before commit";
        w.commit();
    }
    const QByteArray b = readAll(path);
    ASSERT_GE(b.size(), 32 + 3 * 32 + 1);
    EXPECT_EQ(quint8(b[0]), 0x03) << "dBASE III without memo";
    EXPECT_EQ(quint8(b[4]) | quint8(b[5]) << 8, 2) << "record count";
    const int headerLength = quint8(b[8]) | quint8(b[9]) << 8;
    const int recordLength = quint8(b[10]) | quint8(b[11]) << 8;
    EXPECT_EQ(headerLength, 32 + 3 * 32 + 1);
    EXPECT_EQ(recordLength, 1 + 5 + 8 + 4);
    EXPECT_EQ(quint8(b[29]), 200) << "language driver of Windows-1250";
    // Field descriptors: name (11 bytes, zero-filled), type, length, decimals.
    EXPECT_EQ(b.mid(32, 11), QByteArray("Name\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(b[32 + 11], 'C');
    EXPECT_EQ(quint8(b[32 + 16]), 5);
    EXPECT_EQ(b[64 + 11], 'N');
    EXPECT_EQ(quint8(b[64 + 16]), 8);
    EXPECT_EQ(quint8(b[64 + 17]), 2);
    EXPECT_EQ(quint8(b[32 + 3 * 32]), 0x0D) << "descriptor end";
    const QByteArray first = b.mid(headerLength, recordLength);
    EXPECT_EQ(first, QByteArray(" \xA3\xF3" "d\x9F " "   -1.50" "  12"));
    const QByteArray second = b.mid(headerLength + recordLength, recordLength);
    EXPECT_EQ(second.at(0), ' ') << "not deleted";
}

TEST(DbfWriter, ValuesThatDoNotFitAreRefusedWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.DBF");
    DbfWriter w(path, {{"Name", 'C', 3, 0}, {"Betrag", 'N', 6, 2}, {"Datum", 'C', 8, 0}}, Codepage::Windows1250);
    const QStringList refused[] = {
        {"ABCD", "1", ""},    // text longer than the column: never cut
        {"A", "1.234", ""},   // more decimals than the column
        {"A", "1234.5", ""},  // "1234.50" is seven wide
        {"A", "1,5", ""},     // no plain decimal
        {"A", "1.", ""},
        {"A", ".5", ""},
        {"A", "-", ""},
        {"A", "1e5", ""},
        {"A", " 1", ""},
        {"A", "1"},           // a value missing
    };
    for (const QStringList& values : refused)
        EXPECT_THROW(w.append(values), DbfError) << values.join('|').toStdString();
    EXPECT_EQ(w.records(), 0);
    w.append({"ABC", "-99.99", "05032024"});
    EXPECT_EQ(w.records(), 1);
}

// Records are gathered and written in large pieces: a table of several
// pieces holds every record in its place, the end mark after the last.
TEST(DbfWriter, ALargeTableHoldsEveryRecord)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("G.DBF");
    DbfWriter w(path, {{"NR", 'N', 6, 0}, {"TEXT", 'C', 200, 0}}, Codepage::Windows1252);
    const int n = 12000;   // 2.4 MB
    for (int i = 0; i < n; ++i)
        w.append({QString::number(i), QStringLiteral("Zeile %1").arg(i)});
    w.commit();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    const int headerLength = quint8(b[8]) | quint8(b[9]) << 8;
    const int recordLength = quint8(b[10]) | quint8(b[11]) << 8;
    ASSERT_EQ(recordLength, 207);
    EXPECT_EQ(quint32(quint8(b[4]) | quint8(b[5]) << 8 | quint8(b[6]) << 16 | quint8(b[7]) << 24), quint32(n));
    EXPECT_EQ(b.size(), headerLength + n * recordLength + 1);
    EXPECT_EQ(b.back(), '\x1a');
    for (int i : {0, 5000, 5065, n - 1}) {
        const QByteArray r = b.mid(headerLength + i * recordLength, recordLength);
        EXPECT_EQ(r.left(7), " " + QByteArray::number(i).rightJustified(6, ' ')) << i;
        EXPECT_EQ(r.mid(7).trimmed(), "Zeile " + QByteArray::number(i)) << i;
    }
}

TEST(DbfWriter, AnAbandonedTableLeavesTheOldOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("T.DBF");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    {
        DbfWriter w(path, {{"Name", 'C', 3, 0}}, Codepage::Windows1250);
        w.append({"A"});
    }
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(DbfWriter, NumbersRoundHalvesAwayFromZero)
{
    EXPECT_EQ(DbfWriter::number(*Currency::parse("-2.675"), 2), "-2.68");
    EXPECT_EQ(DbfWriter::number(*Currency::parse("0.005"), 2), "0.01");
    EXPECT_EQ(DbfWriter::number(2.675, 2), "2.68");
    EXPECT_EQ(DbfWriter::number(1.5, 6), "1.500000");
    EXPECT_EQ(DbfWriter::number(12.5, 3), "12.500");
}

} // namespace
