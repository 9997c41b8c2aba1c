/*
 * Pure calculations for grid navigation, window scaling and tab painting: each result depends on
 * the arguments alone, and no widget is touched.
 */
#include "core/ui/FormRules.h"

namespace kh {

int nextGridColumn(int selectedIndex, int visibleColumns, int columnCount, bool backward)
{
    // Below 1 covers both the first column and -1, no selection.
    if (backward)
        return selectedIndex < 1 ? columnCount - 1 : selectedIndex - 1;
    return selectedIndex < visibleColumns - 1 ? selectedIndex + 1 : 0;
}

DesignSize scaledDesignSize(bool screenScaling, int pixelsPerInch, int outerHeight,
                            int outerWidth, DesignSize design)
{
    if (!screenScaling || pixelsPerInch == DesignPixelsPerInch)
        return design;
    // Multiplying before dividing keeps the fraction: 120 * 800 / 96 gives 1000, whereas 120 / 96
    // would already be cut to 1.
    return {pixelsPerInch * outerHeight / DesignPixelsPerInch,
            pixelsPerInch * outerWidth / DesignPixelsPerInch};
}

TabPainter preparedTabPainter(TabPainter current, bool win7Check, bool paintOff,
                              const QString& osTag)
{
    if (!win7Check && !paintOff)
        return current;
    TabPainter painter = current;
    if (win7Check && (osTag == QLatin1String("WIN7") || osTag == QLatin1String("VISTA")
                      || osTag == QLatin1String("WIN?")))
        painter = TabPainter::Win7;
    // Switching the painting off wins over the Windows-7 look.
    if (paintOff)
        painter = TabPainter::None;
    return painter;
}

} // namespace kh
