/*
 * Measures text in millimetres against a one-pixel image that serves only as a 1200-dpi device for
 * the font metrics. Line height, ascent and width all go through measured(), which keeps one entry
 * per font, and wrap() relies on cut() and both rely on width(), so line breaks come from the same
 * remembered widths as the layout. The measuring calls fill these caches as they go, which is why
 * none of them is const.
 */
#include "core/report/TextMetrics.h"

namespace kh::report {

TextMetrics::TextMetrics() : m_device(1, 1, QImage::Format_RGB32)
{
    // QImage takes whole dots per metre: 1200 / 0.0254 is 47244.09, stored as 47244.
    const int dotsPerMeter = qRound(Dpi / 0.0254);
    m_device.setDotsPerMeterX(dotsPerMeter);
    m_device.setDotsPerMeterY(dotsPerMeter);
}

QFont TextMetrics::font(const FontSpec& style, double deviceDpi)
{
    QFont f(style.family);
    f.setStyleHint(QFont::SansSerif, QFont::PreferOutline);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Keeps the pixel size equal on every device: 10 pt at 600 dpi becomes 20 pt, and both 20 / 72
    // * 600 and 10 / 72 * 1200 give 166.7 pixels.
    f.setPointSizeF(style.size * Dpi / deviceDpi);
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    return f;
}

TextMetrics::Measured& TextMetrics::measured(const FontSpec& style)
{
    if (m_last && style == m_lastStyle)
        return *m_last;
    const QString key = QStringLiteral("%1|%2|%3%4%5").arg(style.family).arg(style.size).arg(style.bold).arg(style.italic).arg(style.underline);
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        it = m_cache.insert(key, std::make_shared<Measured>(Measured{QFontMetricsF(font(style), &m_device), {}}));
    m_lastStyle = style;
    // The entry lives on the heap behind a shared_ptr, so this plain pointer stays valid when the
    // hash grows and moves its nodes.
    m_last = it->get();
    return *m_last;
}

double TextMetrics::lineHeight(const FontSpec& style)
{
    return metrics(style).lineSpacing() / PixelsPerMm;
}

double TextMetrics::ascent(const FontSpec& style)
{
    return metrics(style).ascent() / PixelsPerMm;
}

double TextMetrics::width(const FontSpec& style, const QString& text)
{
    // Long texts of a list (remarks, addresses) rarely repeat; the memo
    // stays bounded however many different ones a report measures.
    constexpr qsizetype MaxRemembered = 4096;
    Measured& m = measured(style);
    if (const auto it = m.widths.constFind(text); it != m.widths.constEnd())
        return *it;
    const double mm = m.metrics.horizontalAdvance(text) / PixelsPerMm;
    // The whole memo of this font is dropped at the limit; the check comes before the insert, so
    // it never holds more than 4096 widths.
    if (m.widths.size() >= MaxRemembered)
        m.widths.clear();
    m.widths.insert(text, mm);
    return mm;
}

QString TextMetrics::cut(const FontSpec& style, const QString& text, double widthMm)
{
    if (widthMm <= 0 || width(style, text) <= widthMm)
        return text;
    // Binary search: the first lo characters fit, more than hi do not. The middle is rounded up
    // because lo = 3, hi = 4 would otherwise give 3 again and never end. The result is empty when
    // not even one character fits.
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (width(style, text.left(mid)) <= widthMm)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.left(lo);
}

QStringList TextMetrics::wrap(const FontSpec& style, const QString& text, double widthMm)
{
    QStringList lines;
    QString normalized = text;
    // CR LF goes first, or each pair would turn into two line feeds.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragraph : normalized.split(QLatin1Char('\n'))) {
        if (widthMm <= 0) {
            lines.append(paragraph);
            continue;
        }
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (width(style, candidate) <= widthMm) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines.append(line);
            line = word;
            // A word wider than the column is broken where it must.
            while (!line.isEmpty() && width(style, line) > widthMm) {
                QString head = cut(style, line, widthMm);
                // Taking at least one character shortens the rest on each pass, so the loop ends
                // even in a column narrower than a letter.
                if (head.isEmpty())
                    head = line.left(1);
                lines.append(head);
                line = line.mid(head.size());
            }
        }
        // Also runs for an empty paragraph, which thereby keeps its blank line.
        lines.append(line);
    }
    return lines;
}

} // namespace kh::report
