#include "core/base/DesktopProgram.h"

#include <gtest/gtest.h>

using namespace kh;

TEST(DesktopEntry, ExecLinesBecomeCommandWithTheDocument)
{
    const QString doc = QStringLiteral("/daten/Rechnung 7.pdf");
    const struct
    {
        const char* exec;
        QStringList expected;
    } cases[] = {
        {"evince %U", {"evince", doc}},
        {"/usr/bin/okular --page 1 %f", {"/usr/bin/okular", "--page", "1", doc}},
        // no field code: the document comes last
        {"leafpad", {"leafpad", doc}},
        // icon, caption and desktop-file codes are dropped, %% is a percent sign
        {"viewer %i %c --zoom=100%% %k %F", {"viewer", "--zoom=100%", doc}},
        // quotes group words; inside them a backslash escapes
        {"\"/opt/Mein Viewer/bin/view\" \"a \\\"b\\\"\" %u", {"/opt/Mein Viewer/bin/view", "a \"b\"", doc}},
        {"   ", {}},
        {"%i", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopExecCommand(QString::fromUtf8(c.exec), doc), c.expected) << c.exec;
}
