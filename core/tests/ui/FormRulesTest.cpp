/*
 * Runs three form rules as plain function calls and compares the results with fixed tables: the
 * next grid column, the size of a form at a screen density, and the painter of a tab control. No
 * window is built, so a result depends on the arguments alone.
 */
#include "core/ui/FormRules.h"

#include <gtest/gtest.h>

using namespace kh;

TEST(FormRules, EnterMovesGridColumnAndWraps)
{
    struct Case { int index, visible, columns; bool backward; int expected; };
    const Case cases[] = {
        {0, 4, 4, false, 1},
        {2, 4, 4, false, 3},
        {3, 4, 4, false, 0},  // last column -> first column of the same row
        {2, 3, 4, false, 0},  // forward counts the visible columns only
        {3, 4, 4, true, 2},
        {1, 4, 4, true, 0},
        {0, 4, 4, true, 3},   // first column -> last column
        {0, 3, 5, true, 4},   // backward wraps to the last of all columns
        {0, 1, 1, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextGridColumn(c.index, c.visible, c.columns, c.backward), c.expected)
            << c.index << "/" << c.visible << "/" << c.columns << " backward " << c.backward;
}

TEST(FormRules, DesignSizeFollowsScreenDensity)
{
    const DesignSize design{520, 750};
    // 120 ppi: density x outer size / 96, whole numbers.
    EXPECT_EQ(scaledDesignSize(true, 120, 520, 750, design), (DesignSize{650, 937}));
    // The outer size is scaled here, not the design: 545 x 758 gives 681.25 x 947.5, and the
    // fractions are cut, not rounded.
    EXPECT_EQ(scaledDesignSize(true, 120, 545, 758, design), (DesignSize{681, 947}));
    // At 96 ppi the design size comes back even though the outer size differs from it.
    EXPECT_EQ(scaledDesignSize(true, 96, 545, 758, design), design);
    // With the first argument false, density 120 has no effect.
    EXPECT_EQ(scaledDesignSize(false, 120, 545, 758, design), design);
    // Below 96 the form shrinks: 750 * 72 / 96 = 562.5, cut to 562.
    EXPECT_EQ(scaledDesignSize(true, 72, 520, 750, design), (DesignSize{390, 562}));
}

TEST(FormRules, PageControlPainterFromSystemSwitches)
{
    using P = TabPainter;
    struct Case { P current; bool win7, off; const char* os; P expected; };
    const Case cases[] = {
        {P::Default, false, false, "WIN7", P::Default}, // neither switch: untouched
        {P::Default, true, false, "WIN7", P::Win7},
        {P::Default, true, false, "VISTA", P::Win7},
        {P::Default, true, false, "WIN?", P::Win7},
        {P::Default, true, false, "WINXP", P::Default},
        {P::Default, true, false, "", P::Default},
        {P::Default, false, true, "WINXP", P::None},
        {P::Default, true, true, "WIN7", P::None},      // PAINTOFF wins
        {P::None, true, false, "WIN7", P::Win7},
    };
    // The message prints the inputs, since the cases share one line of code.
    for (const Case& c : cases)
        EXPECT_EQ(preparedTabPainter(c.current, c.win7, c.off, QString::fromLatin1(c.os)),
                  c.expected)
            << c.os << " win7 " << c.win7 << " off " << c.off;
}
