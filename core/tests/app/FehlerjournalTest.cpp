// The error journal as its window loads, erases and writes it back: the
// file's own encoding (Windows-1252, CRLF), an unchanged journal left
// alone, and lines the error handler appends while the window is open kept
// behind the window's text.
#include "core/app/ErrorLog.h"
#include "core/app/Fehlerjournal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kh;

namespace {

QByteArray lies(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

void schreibe(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class FehlerjournalTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString pfad = errorLogPath(dir.path());
};

} // namespace

TEST_F(FehlerjournalTest, AMissingJournalIsCreatedEmpty)
{
    Fehlerjournal j(pfad);
    QString text = QStringLiteral("alt");
    ASSERT_TRUE(j.laden(text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(QFileInfo(pfad).isFile());
    EXPECT_EQ(QFileInfo(pfad).size(), 0);
}

TEST_F(FehlerjournalTest, TypedTextIsWrittenInTheLogsOwnEncoding)
{
    schreibe(pfad, "01.02.2025 10:00:00:Fehler \xe4/EDB/PC/u/KLEIN\r\n");
    Fehlerjournal j(pfad);
    QString text;
    ASSERT_TRUE(j.laden(text));
    EXPECT_EQ(text, QStringLiteral("01.02.2025 10:00:00:Fehler ä/EDB/PC/u/KLEIN\n"));
    ASSERT_TRUE(j.zurueckschreiben(text + QStringLiteral("erledigt € ok\n")));
    EXPECT_EQ(lies(pfad), QByteArray("01.02.2025 10:00:00:Fehler \xe4/EDB/PC/u/KLEIN\r\nerledigt \x80 ok\r\n"));
}

TEST_F(FehlerjournalTest, ALineAppendedMeanwhileSurvivesTheWriteBack)
{
    schreibe(pfad, "erste\r\nzweite\r\n");
    Fehlerjournal j(pfad);
    QString text;
    ASSERT_TRUE(j.laden(text));
    // The error handler appends while the window is open.
    ASSERT_TRUE(appendErrorLog(pfad, QStringLiteral("neu")));

    // Unchanged: the file is left as it is.
    ASSERT_TRUE(j.zurueckschreiben(text));
    EXPECT_EQ(lies(pfad), QByteArray("erste\r\nzweite\r\nneu\r\n"));

    // Changed, last line without its line end: the new line still follows on a line of its own.
    ASSERT_TRUE(j.zurueckschreiben(QStringLiteral("erste")));
    EXPECT_EQ(lies(pfad), QByteArray("erste\r\nneu\r\n"));
    ASSERT_TRUE(appendErrorLog(pfad, QStringLiteral("noch eine")));
    ASSERT_TRUE(j.zurueckschreiben(QString()));
    EXPECT_EQ(lies(pfad), QByteArray("noch eine\r\n"));
}

TEST_F(FehlerjournalTest, ErasedThenClosedLeavesAnEmptyJournalOrTheLinesSinceTheErasure)
{
    schreibe(pfad, "alt\r\n");
    {
        Fehlerjournal j(pfad);
        QString text;
        ASSERT_TRUE(j.laden(text));
        ASSERT_TRUE(j.loeschen());
        EXPECT_FALSE(QFileInfo::exists(pfad));
        ASSERT_TRUE(j.zurueckschreiben(QString()));
        EXPECT_TRUE(QFileInfo(pfad).isFile());
        EXPECT_EQ(QFileInfo(pfad).size(), 0);
    }
    schreibe(pfad, "alt\r\n");
    Fehlerjournal j(pfad);
    QString text;
    ASSERT_TRUE(j.laden(text));
    ASSERT_TRUE(j.loeschen());
    ASSERT_TRUE(appendErrorLog(pfad, QStringLiteral("nach dem Löschen")));
    ASSERT_TRUE(j.zurueckschreiben(QString()));
    EXPECT_EQ(lies(pfad), QByteArray("nach dem L\xf6schen\r\n"));
}

TEST_F(FehlerjournalTest, AJournalThatIsNoFileCannotBeLoadedNorErased)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("ERROR.LOG/x")));
    Fehlerjournal j(pfad);
    QString text = QStringLiteral("bleibt");
    EXPECT_FALSE(j.laden(text));
    EXPECT_EQ(text, QStringLiteral("bleibt"));
    EXPECT_FALSE(j.loeschen());
}
