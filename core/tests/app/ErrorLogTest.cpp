/*
 * Tests the way of an error from the throw to the message box and the log. withTag puts its tag in
 * front of a passing error's message and throws it on as TaggedError, so nested tags pile up;
 * ErrorHandler then shows the final text and appends one line to ERROR.LOG. The fixture supplies a
 * temporary directory, scripted prompts and a context that names the log directory and the last
 * field of the line.
 */
#include "core/app/ErrorLog.h"
#include "core/app/ErrorTags.h"
#include "core/app/SystemIdentity.h"
#include "core/db/DbError.h"
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

using namespace kh;

namespace {

QStringList logLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 and Windows-1252 agree on ü (0xFC), so this reads the logged umlaut correctly.
    const QString text = QString::fromLatin1(f.readAll());
    // A log line ends with CRLF, so the split yields an empty last element; dropping it makes the
    // size the number of lines.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void failDeep()
{
    withTag(QStringLiteral("DDB-(22) "), [] {
        withTag(QStringLiteral("DDB-(20) "), [] { throw std::runtime_error("Tabelle USERTABLE fehlt"); });
    });
}

} // namespace

TEST(ErrorTags, TagsPileUpOuterFirstAndKeepTheirBlanks)
{
    try {
        failDeep();
        FAIL() << "no error";
    } catch (const TaggedError& e) {
        EXPECT_EQ(e.message(), "DDB-(22) DDB-(20) Tabelle USERTABLE fehlt");
    }
    try {
        withTag(QStringLiteral("DDB-(42)"), [] { withTag(QStringLiteral("DDB-(42)"), [] { throw TaggedError("x"); }); });
        FAIL() << "no error";
    } catch (const TaggedError& e) {
        EXPECT_EQ(e.message(), "DDB-(42)DDB-(42)x");
    }
    // A call that does not throw hands its result through.
    EXPECT_EQ(withTag(QStringLiteral("DDB-(40)"), [] { return 5; }), 5);
}

TEST(ErrorTags, ASilentStopPassesTheTagsUnchanged)
{
    // A step that already told the user why it stopped ends with a silent
    // abort; tagging it on the way up would show a second, meaningless error.
    EXPECT_THROW(withTag(QStringLiteral("GB-(40) "), [] { withTag(QStringLiteral("X-(1) "), [] { throw kh::db::Abort(); }); }),
                 kh::db::Abort);
}

TEST(ErrorLog, LineLayout)
{
    // The empty last field still leaves its slash at the end of the line.
    const QDateTime when(QDate(2024, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(errorLogLine(when, "a/b: c", "kh::TaggedError", "pc1", "maria", ""),
              "05.03.2024 07:08:09:a/b: c/kh::TaggedError/pc1/maria/");
}

class ErrorHandlerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    test::ScriptedPrompts prompts;
    ErrorLogContext context;
    // The handler gets the context through a lambda, so a test can fill it in after the handler
    // exists.
    ErrorHandler handler{[this] { return context; }};
    QString logFile() const { return dir.filePath(QStringLiteral("LOG/ERROR.LOG")); }
};

TEST_F(ErrorHandlerTest, ErrorThroughTwoTagsIsShownAndLoggedAsOneLine)
{
    QDir(dir.path()).mkpath(QStringLiteral("LOG"));
    context = {dir.filePath(QStringLiteral("LOG")), QStringLiteral("kasse2")};
    try {
        failDeep();
    } catch (const std::exception& e) {
        handler.handle(e);
    }
    // This message holds the colon and slash that also separate the fields; the check of lines[1]
    // shows that they are written unchanged.
    handler.handle(std::runtime_error("Pfad C:/x: nicht da"));

    ASSERT_EQ(prompts.texts(),
              (QStringList{"DDB-(22) DDB-(20) Tabelle USERTABLE fehlt", "Pfad C:/x: nicht da"}));
    const QStringList lines = logLines(logFile());
    ASSERT_EQ(lines.size(), 2);
    const QString tail = QStringLiteral("/%1/%2/kasse2").arg(computerName(), osUserName());
    // The time is the moment of the run, so just its shape is checked.
    const QRegularExpression stamp(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d:"));
    EXPECT_TRUE(stamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(":DDB-(22) DDB-(20) Tabelle USERTABLE fehlt/kh::TaggedError" + tail))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(":Pfad C:/x: nicht da/std::runtime_error" + tail)) << lines[1].toStdString();
}

TEST_F(ErrorHandlerTest, BeforeAnyTenantTheLogIsInTheCurrentDirectory)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    handler.handle("früh", "kh::TaggedError");
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // later tests would start in the temporary directory.
    QDir::setCurrent(previous);
    const QStringList lines = logLines(dir.filePath(QStringLiteral("ERROR.LOG")));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("früh"))); // read back as Windows-1252
}

TEST_F(ErrorHandlerTest, UnwritableLogStillShowsTheMessage)
{
    // The LOG "file" is a directory: it can never be opened for appending.
    QDir(dir.path()).mkpath(QStringLiteral("LOG/ERROR.LOG"));
    context.logDirectory = dir.filePath(QStringLiteral("LOG"));
    handler.handle(std::runtime_error("kaputt"));
    EXPECT_EQ(prompts.texts(), QStringList{"kaputt"});
}
