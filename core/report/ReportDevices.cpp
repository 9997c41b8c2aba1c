/*
 * Turns laid-out pages into PDF or text files and paints them on paged devices. The writers take a
 * PageStream and receive its pages one by one through a sink; the overloads for a finished
 * ReportDocument wrap it with pagesOf first. A PDF with a fixed date or an author is painted into
 * a scratch file, patched there and then copied to its target, while other output goes straight
 * into a QSaveFile. Text output rebuilds lines from the positions of the text elements. Failures
 * to write end in a ReportError.
 */
#include "core/report/ReportDevices.h"

#include "core/base/Codepage.h"
#include "core/report/ReportError.h"
#include "core/report/ReportPainter.h"
#include "core/report/ReportProgress.h"
#include "core/report/TextMetrics.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace kh::report {

namespace {

QPageLayout layoutFor(const PageSetup& page)
{
    // A page size is always described upright; the layout turns it. Handing
    // QPageSize the landscape measures and Landscape as well turned the page
    // back to portrait and cut off everything right of 210 mm.
    const QSizeF upright(std::min(page.width, page.height), std::max(page.width, page.height));
    // A landscape page of 297 x 210 mm arrives here as 210 x 297, and the orientation below turns
    // it.
    const QPageSize size(upright, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    const auto orientation = page.width > page.height ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QByteArray pdfDate(const QDateTime& when)
{
    // Converted to UTC first, because the closing Z marks the time as UTC.
    return "D:" + when.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z";
}

QByteArray pdfText(const QString& text)
{
    // UTF-16 with its byte order mark, high byte first, written as a hex string: "A" becomes
    // <FEFF0041>. In hex form, brackets and backslashes in a title need no escaping.
    QByteArray utf16 = "\xFE\xFF";
    for (QChar c : text) {
        utf16.append(char(c.unicode() >> 8));
        utf16.append(char(c.unicode() & 0xFF));
    }
    return "<" + utf16.toHex().toUpper() + ">";
}

// Qt writes the document information right after the file header.
constexpr qint64 PdfHeadBytes = 64 * 1024;
// The trailer with its cross-reference offset ends the file.
constexpr qint64 PdfTailBytes = 4 * 1024;

[[noreturn]] void cannotWrite(const QString& path, const QString& why)
{
    throw ReportError(QStringLiteral("Datei %1 kann nicht geschrieben werden: %2").arg(path, why));
}

QByteArray readAt(QFile& file, qint64 from, qint64 length)
{
    // A file shorter than the wanted tail gives a negative start, which is raised to 0. A failed
    // seek returns no bytes, so the patterns of the callers find no match.
    if (!file.seek(std::max<qint64>(0, from)))
        return {};
    return file.read(length);
}

void writeAt(QFile& file, qint64 at, const QByteArray& bytes)
{
    // A short write counts as a failure too.
    if (!file.seek(at) || file.write(bytes) != bytes.size())
        cannotWrite(file.fileName(), file.errorString());
}

// Writes the fixed creation date over Qt's own entry: the same length, so
// the cross-reference offsets stay valid.
void setCreationDate(QFile& pdf, const QDateTime& when)
{
    static const QRegularExpression dateRe(QStringLiteral(R"(/CreationDate \(D:\d{14}Z\))"));
    // Latin-1 gives one character per byte, so the match position is also the byte offset to write
    // at.
    const auto match = dateRe.match(QString::fromLatin1(readAt(pdf, 0, PdfHeadBytes)));
    if (match.hasMatch())
        writeAt(pdf, match.capturedStart(), "/CreationDate (" + pdfDate(when) + ")");
}

// Qt's PDF writer has no author entry. A small incremental update adds a new
// document information dictionary that takes the place of Qt's.
void appendInfo(QFile& pdf, const PdfOptions& options)
{
    // Bound to the end of the file, so only the last trailer fits. The first group is its
    // dictionary, the second the offset of the cross-reference table it points to.
    static const QRegularExpression trailerRe(QStringLiteral(
        R"(trailer\s*<<(.*?)>>\s*startxref\s*(\d+)\s*%%EOF\s*$)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression sizeRe(QStringLiteral(R"(/Size\s+(\d+))"));
    static const QRegularExpression rootRe(QStringLiteral(R"(/Root\s+(\d+\s+\d+)\s+R)"));
    static const QRegularExpression dateRe(QStringLiteral(R"(/CreationDate\s*\((D:[^)]*)\))"));
    const qint64 end = pdf.size();
    const auto trailer = trailerRe.match(QString::fromLatin1(readAt(pdf, end - PdfTailBytes, PdfTailBytes)));
    if (!trailer.hasMatch())
        throw ReportError(QStringLiteral("PDF-Datei unvollständig"));
    const QString dict = trailer.captured(1);
    const auto size = sizeRe.match(dict);
    const auto root = rootRe.match(dict);
    if (!size.hasMatch() || !root.hasMatch())
        throw ReportError(QStringLiteral("PDF-Datei unvollständig"));
    // /Size is one more than the highest object number and therefore the first free one. With
    // /Size 12 the new dictionary becomes object 12 and the new trailer says 13.
    const int object = size.captured(1).toInt();
    // Qt's date is carried over, since the new dictionary replaces the old one as a whole.
    const auto date = dateRe.match(QString::fromLatin1(readAt(pdf, 0, PdfHeadBytes)));

    QByteArray update = QByteArray::number(object) + " 0 obj\n<<\n";
    if (!options.title.isEmpty())
        update += "/Title " + pdfText(options.title) + "\n";
    update += "/Author " + pdfText(options.author) + "\n";
    if (!options.creator.isEmpty())
        update += "/Creator " + pdfText(options.creator) + "\n";
    if (date.hasMatch())
        update += "/CreationDate (" + date.captured(1).toLatin1() + ")\n";
    update += ">>\nendobj\n";
    // The update starts at the old end of the file. If that is 5000 and the object takes 120
    // bytes, the table begins at 5120; nothing may be put before the object without moving both
    // offsets.
    const qint64 xrefOffset = end + update.size();
    update += "xref\n" + QByteArray::number(object) + " 1\n";
    // A table entry must be exactly 20 bytes long: ten digits, the generation, the letter and a
    // two-byte line end made of space and newline.
    update += QByteArray::number(end).rightJustified(10, '0') + " 00000 n \n";
    // /Prev links to the earlier table, through which the untouched objects are still found; /Root
    // stays the same and /Info points to the new object.
    update += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + root.captured(1).toLatin1()
        + " R\n/Info " + QByteArray::number(object) + " 0 R\n/Prev " + trailer.captured(2).toLatin1() + "\n>>\n";
    update += "startxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    writeAt(pdf, end, update);
}

// Copies the finished scratch file under its name in one step.
void saveCopy(QFile& scratch, const QString& path)
{
    // Until commit the bytes go to a temporary file, so leaving by an exception keeps an existing
    // file at path unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !scratch.seek(0))
        cannotWrite(path, file.errorString());
    while (!scratch.atEnd()) {
        const QByteArray chunk = scratch.read(PdfHeadBytes);
        // An empty chunk before the end means that reading failed. The message then comes from the
        // scratch file, as the target has no error of its own.
        if (chunk.isEmpty() || file.write(chunk) != chunk.size())
            cannotWrite(path, file.error() != QFileDevice::NoError ? file.errorString() : scratch.errorString());
    }
    if (!file.commit())
        cannotWrite(path, file.errorString());
}

// The lines of one page, see reportTextLines.
QStringList pageTextLines(const RenderedPage& page, const PageSetup& setup, TextColumns columns)
{
    constexpr double MmPerColumn = 2.54;  // 10 characters per inch
    constexpr double SameLine = 1.0;      // mm

    struct Run
    {
        double top;
        int column;
        QString text;
        double left; // mm from the left margin
    };

    QList<Run> runs;
    for (const PageElement& e : page.elements) {
        if (e.kind != PageElement::Kind::Text)
            continue;
        for (int i = 0; i < e.lines.size(); ++i) {
            const QString text = e.lines[i].trimmed();
            if (text.isEmpty())
                continue;
            const double left = e.rect.left() - setup.marginLeft;
            const double right = e.rect.right() - setup.marginLeft;
            // Text starting 10 mm right of the margin lands in column 4 (10 / 2.54 = 3.9).
            int column = int(std::lround(left / MmPerColumn));
            // Aligned texts are placed by their length in characters. With a box from 0 to 50.8
            // mm, a right-aligned text of 5 characters starts in column 15 and ends at 20; a
            // centred one of 6 starts in column 7.
            if (e.align == Align::Right)
                column = int(std::lround(right / MmPerColumn)) - int(text.size());
            else if (e.align == Align::Center)
                column = int(std::lround((left + right) / 2 / MmPerColumn)) - int(text.size()) / 2;
            // Line i lies i line heights below the top of its element. A text too wide for its
            // place would start left of the margin and is moved to column 0.
            runs.append({e.rect.top() + i * e.lineHeight, std::max(0, column), text, left});
        }
    }
    // Stable, so that runs at the same height keep the order of the elements.
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.top < b.top; });

    QStringList out;
    double lineTop = 0;
    QList<Run> current;
    // Joins the collected runs into one output line and empties the collection; with nothing
    // collected it adds no line.
    auto flush = [&] {
        if (current.isEmpty())
            return;
        // Tabs sort by the left edge of the box, because the column also depends on alignment and
        // text length.
        if (columns == TextColumns::Tabs)
            std::stable_sort(current.begin(), current.end(), [](const Run& a, const Run& b) { return a.left < b.left; });
        else
            std::stable_sort(current.begin(), current.end(), [](const Run& a, const Run& b) { return a.column < b.column; });
        QString text;
        for (const Run& r : current) {
            if (columns == TextColumns::Tabs) {
                // Compared by address, so a run with the same text as the first still gets its
                // tab.
                if (&r != &current.front())
                    text += QLatin1Char('\t');
                text += r.text;
                continue;
            }
            // After "Summe" (5 characters) a run in column 12 gets 7 spaces. If the line already
            // reaches that column or passes it, one space keeps the texts apart and the run shifts
            // right.
            if (text.size() < r.column)
                text += QString(r.column - text.size(), QLatin1Char(' '));
            else if (!text.isEmpty())
                text += QLatin1Char(' ');
            text += r.text;
        }
        out.append(text);
        current.clear();
    };
    for (const Run& r : runs) {
        // Measured from the first run of the line, not from the one before: tops of 10.0, 10.8 and
        // 11.6 mm give two lines, as 11.6 is 1.6 mm below the first.
        if (!current.isEmpty() && r.top - lineTop > SameLine)
            flush();
        if (current.isEmpty())
            lineTop = r.top;
        current.append(r);
    }
    // The last line has no following run to trigger its output.
    flush();
    return out;
}

} // namespace

PageStream pagesOf(const ReportDocument& doc)
{
    // The lambda refers to doc, which must outlive the stream.
    return {doc.page, [&doc](const PageSink& sink) {
                OutputRun run(QStringLiteral("Druck"));
                for (int i = 0; i < doc.pages.size(); ++i) {
                    sink(doc.pages[i]);
                    run.step(i + 1);
                }
            }};
}

void paintPages(const PageStream& pages, QPagedPaintDevice& device, const std::function<void()>& onFailure)
{
    // Set before the painter begins, so that it already applies to the first page.
    device.setPageLayout(layoutFor(pages.page));
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("Ausgabegerät kann nicht geöffnet werden"));
    // Beginning to paint opens the first page, so newPage is called only before the later ones:
    // twice for three pages.
    bool first = true;
    try {
        pages.produce([&](const RenderedPage& page) {
            if (!first)
                device.newPage();
            first = false;
            paintPage(painter, page);
        });
    } catch (...) {
        // Runs while the painter is still active; its destructor ends the painting only when the
        // exception leaves this function.
        if (onFailure)
            onFailure();
        throw;
    }
    painter.end();
}

void paintDocument(const ReportDocument& doc, QPagedPaintDevice& device)
{
    paintPages(pagesOf(doc), device);
}

namespace {

// The pages as a PDF into out, complete when this returns.
void paintPdf(const PageStream& pages, QIODevice& out, const PdfOptions& options)
{
    QPdfWriter writer(&out);
    // Set before painting, so that the device units match TextMetrics::Dpi.
    writer.setResolution(int(TextMetrics::Dpi));
    writer.setTitle(options.title);
    writer.setCreator(options.creator);
    paintPages(pages, writer);
}

} // namespace

void writeReportPdf(const PageStream& pages, const QString& path, const PdfOptions& options)
{
    if (!options.creationDate && options.author.isEmpty()) {
        // Nothing to set afterwards: written under its name, complete or not at all.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            cannotWrite(path, file.errorString());
        // An exception from here skips commit, and a file already at path stays as it was.
        paintPdf(pages, file, options);
        if (!file.commit())
            cannotWrite(path, file.errorString());
        return;
    }
    // Date and author are set in the finished PDF, so it is written to a file
    // that can be read back, and copied under its name when complete.
    QTemporaryFile scratch;
    if (!scratch.open())
        cannotWrite(path, scratch.errorString());
    paintPdf(pages, scratch, options);
    // Must come before appendInfo, which copies the date it finds at the head of the file into the
    // new dictionary.
    if (options.creationDate)
        setCreationDate(scratch, *options.creationDate);
    if (!options.author.isEmpty())
        appendInfo(scratch, options);
    saveCopy(scratch, path);
}

void writeReportPdf(const ReportDocument& doc, const QString& path, const PdfOptions& options)
{
    writeReportPdf(pagesOf(doc), path, options);
}

QStringList reportTextLines(const ReportDocument& doc, TextColumns columns)
{
    QStringList out;
    for (int p = 0; p < doc.pages.size(); ++p) {
        out += pageTextLines(doc.pages[p], doc.page, columns);
        // The form feed is an entry of its own between two pages, with none after the last;
        // writeReportText instead puts it in front of the next page's first line.
        if (p + 1 < doc.pages.size())
            out.append(QStringLiteral("\f"));
    }
    return out;
}

void writeReportText(const PageStream& pages, const QString& path, TextColumns columns)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(path, file.errorString());
    bool first = true;
    pages.produce([&](const RenderedPage& page) {
        // A form feed starts each further page, its first line right after it.
        QString text = first ? QString() : QStringLiteral("\f");
        first = false;
        for (const QString& line : pageTextLines(page, pages.page, columns))
            text += line + QLatin1String("\r\n");
        // Converted before writing, so that the check compares bytes written with bytes, not with
        // characters.
        const QByteArray bytes = kh::toAnsi(text);
        if (file.write(bytes) != bytes.size())
            cannotWrite(path, file.errorString());
    });
    // Reached only when every page was written; an exception from the stream or the sink leaves
    // the target untouched.
    if (!file.commit())
        cannotWrite(path, file.errorString());
}

void writeReportText(const ReportDocument& doc, const QString& path, TextColumns columns)
{
    writeReportText(pagesOf(doc), path, columns);
}

} // namespace kh::report
