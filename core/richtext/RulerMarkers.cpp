#include "core/richtext/RulerMarkers.h"

namespace kh::richtext {

namespace {

// The ruler starts 6 pixels left of the text, as the edit control keeps a
// 6-pixel margin on either side.
constexpr int Gutter = 6;

int toPixels(int points)
{
    return int(points * 4 / 3.0); // truncates toward zero
}

int toPoints(int pixels)
{
    return int(pixels * 3 / 4.0);
}

} // namespace

MarkerPositions markerPositions(const ParagraphIndents& indents, int rulerClientWidth)
{
    return {toPixels(indents.first) + 2, toPixels(indents.left + indents.first) + 2,
            rulerClientWidth - toPixels(indents.right + Gutter) - Gutter};
}

int firstIndentAt(int markerLeft, int halfWidth)
{
    return toPoints(markerLeft + halfWidth - Gutter);
}

int leftIndentAt(int markerLeft, int halfWidth, int firstIndent)
{
    return toPoints(markerLeft + halfWidth - Gutter) - firstIndent;
}

int rightIndentAt(int markerLeft, int halfWidth, int rulerClientWidth)
{
    return toPoints(rulerClientWidth + halfWidth - markerLeft - 2) - 12;
}

} // namespace kh::richtext
