#pragma once
// Units of the rich text: the editor and its files speak of indents in
// points, RTF in twips (twentieths of a point), and QTextDocument lays out in
// pixels. The ruler's arithmetic assumes 96 pixels per inch, so a point is
// 4/3 pixel in the document as well; keeping that one factor everywhere is
// what makes an indent read from a file sit where the ruler shows it.

#include <QFont>
#include <QString>

class QTextBlockFormat;
class QTextCharFormat;

namespace kh::richtext {

inline constexpr double PixelsPerPoint = 4.0 / 3.0;
inline constexpr int TwipsPerPoint = 20;

// Paragraph indents as the editor sees them, in whole points:
//   first  where the first line starts,
//   left   where the further lines start, counted from the first line,
//   right  the distance from the right margin.
struct ParagraphIndents
{
    int first = 0;
    int left = 0;
    int right = 0;
    bool operator==(const ParagraphIndents&) const = default;
};

ParagraphIndents indentsOf(const QTextBlockFormat& format);
// Sets the three indents on the format (keeps everything else).
void setIndents(QTextBlockFormat& format, const ParagraphIndents& indents);

// Twips of the RTF paragraph: \li (left edge of all lines), \fi (first line
// relative to \li) and \ri, and back.
struct TwipIndents
{
    int li = 0;
    int fi = 0;
    int ri = 0;
};
TwipIndents twipsOf(const QTextBlockFormat& format);
void setTwips(QTextBlockFormat& format, const TwipIndents& twips);

// What a character format means once the document's default font fills the
// gaps: the family and the size in points.
QString familyOf(const QTextCharFormat& format, const QFont& documentFont);
double pointSizeOf(const QTextCharFormat& format, const QFont& documentFont);
void setFamily(QTextCharFormat& format, const QString& family);

} // namespace kh::richtext
