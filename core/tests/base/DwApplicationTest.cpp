/*
 * Starts a small helper program to check how external programs are run: what arguments reach them,
 * how names written the Windows way lead to the file on disk, and what comes back on failure. The
 * helper writes its arguments to the file named first, and echoedArguments reads them back.
 */
#include "core/base/DwApplication.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace kh;

namespace {

QStringList echoedArguments(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no output>")};
    QStringList args;
    const QList<QByteArray> parts = f.readAll().split('\0');
    // Each argument ends in a zero byte, so split yields one empty part after the last, which the
    // loop leaves out. Empty arguments survive: "a\0\0" gives "a" and "".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        args << QString::fromUtf8(parts[i]);
    return args;
}

} // namespace

TEST(DwApplication, ArgumentsArriveUnchangedAndTheCallerKeepsServingEvents)
{
    QTemporaryDir tmp;
    const QString out = tmp.filePath("argv.bin");
    // Quotes, a trailing backslash, an empty text and shell characters would change if the
    // arguments passed through a shell or a joined command line.
    const QStringList args{QString::fromUtf8(" \"12\" \"Müller\""), "mit Leerzeichen", "\"", "",
                           "C:\\Daten\\", "$HOME; echo x | cat > /tmp/y", "*"};

    bool timerFired = false;
    // A zero timer fires only from a running event loop, so the flag shows that events are served
    // during the wait.
    QTimer::singleShot(0, [&] { timerFired = true; });
    const QString error = dwExecAndWait(KH_ARGV_ECHO, QStringList{out} + args);

    EXPECT_EQ(error, QString());
    // The helper writes only after a pause, so the output proves the wait.
    EXPECT_EQ(echoedArguments(out), args);
    EXPECT_TRUE(timerFired);
}

TEST(DwApplication, ProgramNamesAreFoundWithoutCaseAndExeSuffix)
{
    QTemporaryDir tmp;
    const QString program = tmp.filePath("khecho");
    ASSERT_TRUE(QFile::copy(KH_ARGV_ECHO, program));
    const QString out = tmp.filePath("out.bin");

    EXPECT_EQ(resolveProgramFile(tmp.filePath("KHECHO.EXE")), program);
    EXPECT_EQ(dwExecAndWait(tmp.path() + "\\KHECHO.EXE", {out, "1"}), QString());
    EXPECT_EQ(echoedArguments(out), QStringList{"1"});
}

TEST(DwApplication, MissingProgramReturnsAtOnceWithTheSystemText)
{
    QTemporaryDir tmp;
    QElapsedTimer clock;
    clock.start();
    const QString error = dwExecAndWait(tmp.filePath("KHFEHLT.EXE"), {"a"});
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(error.contains("KHFEHLT.EXE")) << error.toStdString();
    EXPECT_TRUE(error.contains("No such file", Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_FALSE(dwAppExec(tmp.filePath("KHFEHLT.EXE"), {}));
    EXPECT_EQ(resolveProgramFile(""), QString());
}
