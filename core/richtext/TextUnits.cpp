/*
 * Converts between Qt's pixel margins, the editor's whole points and RTF's twips, and settles
 * which font family and size a character format means. Twips are computed from the pixels
 * directly, because going through whole points would lose up to half a point, which is ten twips.
 */
#include "core/richtext/TextUnits.h"

#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <cmath>

namespace kh::richtext {

namespace {

int pointsOf(qreal pixels)
{
    return int(std::lround(pixels / PixelsPerPoint));
}

int twipsOfPixels(qreal pixels)
{
    return int(std::lround(pixels / PixelsPerPoint * TwipsPerPoint));
}

qreal pixelsOfTwips(int twips)
{
    return qreal(twips) / TwipsPerPoint * PixelsPerPoint;
}

} // namespace

ParagraphIndents indentsOf(const QTextBlockFormat& format)
{
    // Qt's text indent is relative to the left margin and negative for a hanging indent. A margin
    // of 40 pixels with an indent of -24 starts the first line at 16, giving first 12 and left 18;
    // setIndents turns these back into 40 and -24.
    const qreal firstLine = format.leftMargin() + format.textIndent();
    return {pointsOf(firstLine), pointsOf(-format.textIndent()), pointsOf(format.rightMargin())};
}

void setIndents(QTextBlockFormat& format, const ParagraphIndents& indents)
{
    // The further lines start at first + left; Qt counts the first line from them.
    format.setLeftMargin((indents.first + indents.left) * PixelsPerPoint);
    format.setTextIndent(-indents.left * PixelsPerPoint);
    format.setRightMargin(indents.right * PixelsPerPoint);
}

TwipIndents twipsOf(const QTextBlockFormat& format)
{
    return {twipsOfPixels(format.leftMargin()), twipsOfPixels(format.textIndent()),
            twipsOfPixels(format.rightMargin())};
}

void setTwips(QTextBlockFormat& format, const TwipIndents& twips)
{
    format.setLeftMargin(pixelsOfTwips(twips.li));
    format.setTextIndent(pixelsOfTwips(twips.fi));
    format.setRightMargin(pixelsOfTwips(twips.ri));
}

QString familyOf(const QTextCharFormat& format, const QFont& documentFont)
{
    // The family list wins over the single family property; setFamily writes the list.
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.constFirst().isEmpty())
        return families.constFirst();
    if (format.hasProperty(QTextFormat::FontFamily) && !format.fontFamily().isEmpty())
        return format.fontFamily();
    return documentFont.family();
}

double pointSizeOf(const QTextCharFormat& format, const QFont& documentFont)
{
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        return format.fontPointSize();
    // A font sized in pixels reports a point size of -1, and 12 points then stand in.
    return documentFont.pointSizeF() > 0 ? documentFont.pointSizeF() : 12.0;
}

void setFamily(QTextCharFormat& format, const QString& family)
{
    format.setFontFamilies(QStringList{family});
}

} // namespace kh::richtext
