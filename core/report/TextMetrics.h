#pragma once
// Measuring text for the layout. All measuring happens at one fixed
// resolution (1200 dpi) and with hinting off, so line breaks do not depend on
// the screen or printer the report later goes to.

#include "core/report/ReportTemplate.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QStringList>

#include <memory>

namespace kh::report {

class TextMetrics
{
public:
    static constexpr double Dpi = 1200.0;
    static constexpr double PixelsPerMm = Dpi / 25.4;

    TextMetrics();

    // The font for a device of the given logical resolution, sized so that
    // it matches the measurements when the painter works in 1200-dpi units.
    static QFont font(const FontSpec& style, double deviceDpi = Dpi);

    double lineHeight(const FontSpec& style);
    double ascent(const FontSpec& style);
    double width(const FontSpec& style, const QString& text);
    // Breaks at blanks (and inside words that are wider than the width);
    // line feeds in the text start new lines.
    QStringList wrap(const FontSpec& style, const QString& text, double widthMm);
    // The longest start of the text that fits the width.
    QString cut(const FontSpec& style, const QString& text, double widthMm);

private:
    // A font's metrics and the widths measured in it so far: a report
    // measures the same few texts (numbers, units, captions) band after band,
    // and shaping a text costs far more than looking its width up.
    struct Measured
    {
        QFontMetricsF metrics;
        QHash<QString, double> widths;
    };
    Measured& measured(const FontSpec& style);
    QFontMetricsF& metrics(const FontSpec& style) { return measured(style).metrics; }

    QImage m_device;
    QHash<QString, std::shared_ptr<Measured>> m_cache;
    // Most reports print band after band in one font: the last one is at hand
    // without building its key.
    FontSpec m_lastStyle;
    Measured* m_last = nullptr;
};

} // namespace kh::report
