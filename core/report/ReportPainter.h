#pragma once
// Painting generated pages with QPainter onto any device: a preview widget,
// a QPicture, a printer, a PDF writer.

#include "core/report/ReportDocument.h"

class QPainter;

namespace kh::report {

// Paints one page with its top left corner at the painter's origin. zoom 1
// is the paper's real size at the device's logical resolution.
void paintPage(QPainter& painter, const RenderedPage& page, double zoom = 1.0);

} // namespace kh::report
