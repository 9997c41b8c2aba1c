#pragma once
// The rules of the base form that need no window: where Enter moves the
// selected column of a grid, how the design size follows the screen density,
// and which tab painter a page control ends up with.

#include <QString>

namespace kh {

// The column a grid selects after Enter (forward) or Shift+Enter (backward).
// Forward wraps to the first column after the last visible one; backward wraps
// from the first column to the last column of the grid.
int nextGridColumn(int selectedIndex, int visibleColumns, int columnCount, bool backward);

struct DesignSize
{
    int height = 0;
    int width = 0;
    bool operator==(const DesignSize&) const = default;
};

// The density the windows were drawn for.
inline constexpr int DesignPixelsPerInch = 96;

// With screen scaling on and a screen density other than 96 pixels per inch,
// the design size becomes density x current outer size / 96 (whole numbers);
// otherwise it stays as it is.
DesignSize scaledDesignSize(bool screenScaling, int pixelsPerInch, int outerHeight,
                            int outerWidth, DesignSize design);

enum class TabPainter { None, Default, Win7 };

// The painter of a page control after the component preparation, given the
// [SYSTEM] switches WIN7CHECK and PAINTOFF and the operating-system tag.
TabPainter preparedTabPainter(TabPainter current, bool win7Check, bool paintOff,
                              const QString& osTag);

} // namespace kh
