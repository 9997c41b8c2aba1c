#pragma once
// The editor ruler's arithmetic: where the three indent markers sit for a
// paragraph's indents, and which indents a released marker sets. Positions
// are the markers' left edges in pixels of the ruler's client area; indents
// are whole points (see TextUnits.h).

#include "core/richtext/TextUnits.h"

namespace kh::richtext {

struct MarkerPositions
{
    int first = 0;
    int left = 0;
    int right = 0;
};

MarkerPositions markerPositions(const ParagraphIndents& indents, int rulerClientWidth);

// The first-line marker released at markerLeft (halfWidth: half the dragged
// marker's width): the new first indent.
int firstIndentAt(int markerLeft, int halfWidth);
// The left marker released: the new left indent, counted from firstIndent.
int leftIndentAt(int markerLeft, int halfWidth, int firstIndent);
// The right marker released.
int rightIndentAt(int markerLeft, int halfWidth, int rulerClientWidth);

} // namespace kh::richtext
