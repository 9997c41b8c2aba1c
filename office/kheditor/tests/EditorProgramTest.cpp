// The editor program's start: its window as the program builds it from the
// command line the serial letters pass.
#include "office/kheditor/rules/EditorStart.h"
#include "office/kheditor/ui/EditorWindow.h"

#include "core/ui/RichEditControl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kh::kheditor;

// Checks the start in two stages: first editorStart alone over a table of command lines, then
// createEditorWindow with a file and with a directory.
TEST(EditorProgram, FileOpensDirectoryStartsTheDialogsNothingGivesANewDocument)
{
    QTemporaryDir dir;
    const QString reports = dir.filePath("REPORTS");
    QDir().mkpath(reports);
    const QString text = QDir(reports).filePath("Brief.rtf");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // In RTF, \'e4 is the byte E4 in the ANSI code page, an "ä", and \par ends the paragraph. The
    // editor is expected to show "Guten Tag ä" without a trailing line break.
    f.write("{\\rtf1\\ansi Guten Tag \\'e4\\par }");
    f.close();
    const QString prog = dir.filePath("prog");

    struct Case
    {
        QStringList args;
        QString file, startDirectory;
    };
    // "weg.rtf" is never created, so no file is expected, yet its existing folder still becomes
    // the start directory. The prog directory is not created either; editorStart returns it
    // unchecked.
    const QList<Case> cases = {
        {{}, {}, prog},
        {{reports + "/"}, {}, reports},
        {{text}, text, reports},
        {{QDir(reports).filePath("weg.rtf")}, {}, reports},
    };
    for (const Case& c : cases) {
        const EditorStart s = editorStart(c.args, prog);
        EXPECT_EQ(s.file, c.file) << c.args.join(' ').toStdString();
        // cleanPath drops a trailing slash, so "REPORTS/" and "REPORTS" compare equal.
        EXPECT_EQ(QDir::cleanPath(s.startDirectory), QDir::cleanPath(c.startDirectory)) << c.args.join(' ').toStdString();
    }

    auto opened = createEditorWindow({text}, prog);
    EXPECT_EQ(opened->FileName(), text);
    EXPECT_EQ(opened->Editor->toPlainText(), QStringLiteral("Guten Tag ä"));
    auto fresh = createEditorWindow({reports + "/"}, prog);
    EXPECT_EQ(fresh->FileName(), QStringLiteral("Neues Dokument"));
    EXPECT_EQ(QDir::cleanPath(fresh->StartDirectory()), QDir::cleanPath(reports));
}
