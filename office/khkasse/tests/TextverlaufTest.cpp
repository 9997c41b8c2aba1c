// The booking-text history file: Windows-1252 with CR LF, written from a
// hand-made file, merged when two cash books close one after the other.
#include "office/khkasse/rules/Textverlauf.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kh::kasse;

namespace {

QByteArray lies(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void schreibe(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(Textverlauf, ReadsAnsiLinesAndStoresATextOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(TextverlaufDatei);
    // "Bürobedarf" and "Porto/Gebühr" in Windows-1252, one line without CR, a blank line.
    schreibe(path, "B\xFCrobedarf\r\nPorto/Geb\xFChr\r\n\r\nReinigung\n");
    Textverlauf v(path);
    v.laden();
    EXPECT_EQ(v.texte(), (QStringList{"Bürobedarf", "Porto/Gebühr", "Reinigung"}));
    EXPECT_FALSE(v.hinzufuegen("Bürobedarf"));
    EXPECT_FALSE(v.hinzufuegen("   "));
    EXPECT_TRUE(v.hinzufuegen("Tanken"));
    EXPECT_FALSE(v.hinzufuegen("Tanken"));
    ASSERT_TRUE(v.speichern());
    EXPECT_EQ(lies(path), QByteArray("B\xFCrobedarf\r\nPorto/Geb\xFChr\r\nReinigung\r\nTanken\r\n"));

    Textverlauf fehlt(dir.filePath("gibtsnicht.ini"));
    fehlt.laden();
    EXPECT_TRUE(fehlt.texte().isEmpty());
}

TEST(Textverlauf, TwoCashBooksClosingKeepBothNewTextsAndAnEditSurvives)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(TextverlaufDatei);
    schreibe(path, "Alt\r\nWeg\r\n");
    Textverlauf a(path), b(path);
    a.laden();
    b.laden();
    a.hinzufuegen("Von A");
    b.hinzufuegen("Von B");
    // A's user edits the file in the editor (removes "Weg"), then A reads it again.
    schreibe(path, "Alt\r\n");
    a.laden();
    a.hinzufuegen("Noch A");
    ASSERT_TRUE(a.speichern());
    ASSERT_TRUE(b.speichern());
    EXPECT_EQ(lies(path), QByteArray("Alt\r\nNoch A\r\nVon B\r\n"));
    EXPECT_EQ(b.texte(), (QStringList{"Alt", "Noch A", "Von B"}));
}

TEST(Textverlauf, ALockHeldElsewhereLeavesTheFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(TextverlaufDatei);
    schreibe(path, "Alt\r\n");
    QLockFile other(path + ".lck");
    ASSERT_TRUE(other.lock());
    Textverlauf v(path);
    v.laden();
    v.hinzufuegen("Neu");
    EXPECT_FALSE(v.speichern());
    EXPECT_EQ(lies(path), QByteArray("Alt\r\n"));
}

} // namespace
