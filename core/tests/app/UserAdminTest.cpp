// The rights columns as the user management writes and reads them.
#include "core/app/UserAdmin.h"

#include <gtest/gtest.h>

using namespace kh;

TEST(UserAdmin, MenuRightsMemoHoldsTheLockedNodesInTreeOrder)
{
    EXPECT_EQ(menuRightsMemo({{0, "&Datei", false}, {25, "-", true}, {26, "Parameter", true}, {27, "Basisdaten", false},
                              {47, "Zahlungen ", true}}),
              QStringLiteral("25--\r\n26-Parameter\r\n47-Zahlungen \r\n"));
    EXPECT_EQ(menuRightsMemo({{3, "Reorganisation", false}}), QString());
}

TEST(UserAdmin, SingleRightsAreOneLineOfTwentySwitches)
{
    QList<bool> on(SingleRightCount, false);
    on[0] = on[15] = on[19] = true;
    EXPECT_EQ(singleRightsText(on), QStringLiteral("10000000000000010001"));
    EXPECT_EQ(singleRightCaptions().size(), SingleRightCount);
    EXPECT_EQ(singleRightCaptions().at(15), QStringLiteral("Termine/Notizen"));
    EXPECT_EQ(singleRightCaptions().at(3), QStringLiteral("** frei **"));

    // The switches shown, written as the line they would save again.
    struct Case { const char* memo; const char* shown; };
    const Case cases[] = {
        {"10000000000000010001", "10000000000000010001"},
        {"  101  ", "10100000000000000000"},                                  // trimmed, shorter than 20
        {"1111111111111111111111111111111111111111", "11111111111111111111"}, // a new user's 100: the first 20
        {"11\r\n11", "00000000000000000000"},                                 // two lines: nothing
        {"", "00000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(singleRightsText(singleRightSwitches(QString::fromLatin1(c.memo))), QLatin1String(c.shown)) << c.memo;
}
