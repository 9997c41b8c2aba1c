#pragma once
// A generated report: pages of placed elements in millimetres from the top
// left corner of the paper. Texts are already broken into lines, so every
// device (screen, printer, PDF, text file) shows the same layout.

#include "core/report/ReportTemplate.h"

#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <memory>

class QTextDocument;

namespace kh::report {

struct PageElement
{
    enum class Kind { Text, Line, Box, Image, RichText };
    Kind kind = Kind::Text;
    QRectF rect;          // Text, Box, Image
    QLineF line;          // Line
    QStringList lines;    // Text: one entry per printed line
    FontSpec font;        // Text
    Align align = Align::Left;
    double lineHeight = 0;  // Text, mm
    double ascent = 0;      // Text, mm: top of a line to its baseline
    double penWidth = 0;    // Line, Box, mm
    QImage image;           // Image
    // RichText: the document laid out at 1200 dpi (shared by every page and
    // letter of the run) and the top of the part shown, in mm from the top
    // of the document; rect is the part's place and size on the page.
    std::shared_ptr<const QTextDocument> richText;
    double richTop = 0;
};

struct RenderedPage
{
    QList<PageElement> elements;
};

// Takes finished pages one at a time (a device that paints them at once).
using PageSink = std::function<void(const RenderedPage& page)>;

struct ReportDocument
{
    PageSetup page;
    QList<RenderedPage> pages;
    bool cancelled = false;  // generation stopped by the user; pages holds what was done
};

} // namespace kh::report
