// The favourites file KHTOOLBAR.INI: written byte for byte as the fixtures
// (Windows-1252, CRLF) show, read back with its cut and case rules.
#include "core/app/FavouritesFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kh;

namespace {

// Opens without text mode, so CRLF line ends reach the comparison unchanged. A file that cannot be
// opened gives an empty array.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixtures are read from the source tree through the compiled-in KH_SOURCE_DIR, so the working
// directory of the test run does not matter.
QByteArray fixture(const char* name)
{
    return bytesOf(QStringLiteral(KH_SOURCE_DIR "/core/tests/app/fixtures/") + QLatin1String(name));
}

// WriteOnly empties an existing file first. The QFile closes on return, so the bytes are on disk
// before the code under test reads them.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(FavouritesFile, NewFileIsWrittenAsTheFixture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(FavouritesFileName);
    // The menu path of "Zahlungen " ends in a blank, which no key can keep.
    ASSERT_TRUE(writeFavourites(path,
                                {{QStringLiteral("Stammdaten - Kunden"), QStringLiteral("Kunden")},
                                 {QStringLiteral("Stammdaten - Steuerschlüssel"), QStringLiteral(" Steuerschluessel ")},
                                 {QStringLiteral("Warenausgang - Zahlungen "), QStringLiteral("OPVK")}},
                                true));
    EXPECT_EQ(bytesOf(path), fixture("KHTOOLBAR_NEU.INI"));

    const QStringList keys = favouriteKeys(path);
    // The key was stored without the trailing blank, yet the path with the blank must still be
    // recognised as chosen.
    EXPECT_TRUE(isChosenFavourite(keys, QStringLiteral("Warenausgang - Zahlungen ")));
    EXPECT_TRUE(isChosenFavourite(keys, QStringLiteral("Stammdaten - Steuerschlüssel")));
    // Differs from a saved path only in its first part: the whole path has to match, not just the
    // last name.
    EXPECT_FALSE(isChosenFavourite(keys, QStringLiteral("Wareneingang - Zahlungen")));
}

TEST(FavouritesFile, SavingReplacesTheFavouritesAndKeepsTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(FavouritesFileName);
    // After both saves below, the two FAVORITEN sections are gone, while ANDERES with its entry
    // stays.
    writeBytes(path, "[FAVORITEN]\r\nAlt - Eintrag=Kunden\r\n[FAVORITEN_NEU]\r\nirgendwas=1\r\n"
                     "[TOOLBAR]\r\nON=TRUE\r\n[ANDERES]\r\nBleibt=ja\r\n");
    ASSERT_TRUE(writeFavourites(path, {{QStringLiteral("Datei - Fehlerjournal"), QStringLiteral("Fehlerjournal")}},
                                false));
    EXPECT_EQ(bytesOf(path), fixture("KHTOOLBAR_GEAENDERT.INI"));

    // Nothing chosen: no favourites section at all.
    ASSERT_TRUE(writeFavourites(path, {}, false));
    EXPECT_EQ(bytesOf(path), QByteArray("[TOOLBAR]\r\nON=FALSE\r\n[ANDERES]\r\nBleibt=ja\r\n"));
}

TEST(FavouritesFile, ReadingCutsSortsAndComparesWithoutCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(FavouritesFileName);
    // A missing file: no favourites, toolbar hidden, and no file made.
    const Favourites none = readFavourites(path);
    EXPECT_TRUE(none.actions.isEmpty());
    EXPECT_FALSE(none.visible);
    EXPECT_FALSE(QFile::exists(path));

    writeBytes(path, "[favoriten]\r\nSTAMMDATEN - KUNDEN=kunden\r\nA - B=Hauptartikel\r\n"
                     "A - C=Lieferanten_mit_einem_sehr_langen_Namen\r\n[TOOLBAR]\r\nON=TRUE\r\n");
    const Favourites read = readFavourites(path);
    // Sorted without regard to case: by character code "kunden" would come after "Lieferanten...".
    // The last name is cut to its first 30 characters.
    EXPECT_EQ(read.actions, (QStringList{"Hauptartikel", "kunden", "Lieferanten_mit_einem_sehr_lan"}));
    EXPECT_TRUE(read.visible);
    EXPECT_TRUE(read.contains(QStringLiteral("Kunden")));
    // Only the value from the file is cut, not the name asked for, so the full long name is not
    // found.
    EXPECT_FALSE(read.contains(QStringLiteral("Lieferanten_mit_einem_sehr_langen_Namen")));
    EXPECT_TRUE(isChosenFavourite(favouriteKeys(path), QStringLiteral("Stammdaten - Kunden")));

    // Only "TRUE" shows the toolbar.
    for (const char* on : {"true", "1", "TRUEX", ""}) {
        // The empty string gives the line "ON=", a key that is there but has no value.
        writeBytes(path, QByteArray("[TOOLBAR]\r\nON=") + on + "\r\n");
        EXPECT_FALSE(readFavourites(path).visible) << on;
    }
}
