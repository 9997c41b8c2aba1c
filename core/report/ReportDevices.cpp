#include "core/report/ReportDevices.h"

#include "core/base/Codepage.h"
#include "core/report/ReportError.h"
#include "core/report/ReportPainter.h"
#include "core/report/TextMetrics.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>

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
    const QPageSize size(upright, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    const auto orientation = page.width > page.height ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QByteArray pdfDate(const QDateTime& when)
{
    return "D:" + when.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z";
}

QByteArray pdfText(const QString& text)
{
    QByteArray utf16 = "\xFE\xFF";
    for (QChar c : text) {
        utf16.append(char(c.unicode() >> 8));
        utf16.append(char(c.unicode() & 0xFF));
    }
    return "<" + utf16.toHex().toUpper() + ">";
}

// Qt's PDF writer has no author entry. A small incremental update adds a new
// document information dictionary that takes the place of Qt's.
void appendInfo(QByteArray& pdf, const PdfOptions& options)
{
    static const QRegularExpression trailerRe(QStringLiteral(
        R"(trailer\s*<<(.*?)>>\s*startxref\s*(\d+)\s*%%EOF\s*$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto trailer = trailerRe.match(QString::fromLatin1(pdf));
    static const QRegularExpression sizeRe(QStringLiteral(R"(/Size\s+(\d+))"));
    static const QRegularExpression rootRe(QStringLiteral(R"(/Root\s+(\d+\s+\d+)\s+R)"));
    static const QRegularExpression dateRe(QStringLiteral(R"(/CreationDate\s*\((D:[^)]*)\))"));
    if (!trailer.hasMatch())
        throw ReportError(QStringLiteral("PDF-Datei unvollständig"));
    const QString dict = trailer.captured(1);
    const auto size = sizeRe.match(dict);
    const auto root = rootRe.match(dict);
    if (!size.hasMatch() || !root.hasMatch())
        throw ReportError(QStringLiteral("PDF-Datei unvollständig"));
    const int object = size.captured(1).toInt();
    const auto date = dateRe.match(QString::fromLatin1(pdf));

    const qsizetype objectOffset = pdf.size();
    pdf += QByteArray::number(object) + " 0 obj\n<<\n";
    if (!options.title.isEmpty())
        pdf += "/Title " + pdfText(options.title) + "\n";
    pdf += "/Author " + pdfText(options.author) + "\n";
    if (!options.creator.isEmpty())
        pdf += "/Creator " + pdfText(options.creator) + "\n";
    if (date.hasMatch())
        pdf += "/CreationDate (" + date.captured(1).toLatin1() + ")\n";
    pdf += ">>\nendobj\n";
    const qsizetype xrefOffset = pdf.size();
    pdf += "xref\n" + QByteArray::number(object) + " 1\n";
    pdf += QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + root.captured(1).toLatin1()
        + " R\n/Info " + QByteArray::number(object) + " 0 R\n/Prev " + trailer.captured(2).toLatin1() + "\n>>\n";
    pdf += "startxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ReportError(QStringLiteral("Datei %1 kann nicht geschrieben werden: %2").arg(path, file.errorString()));
}

} // namespace

void paintDocument(const ReportDocument& doc, QPagedPaintDevice& device)
{
    device.setPageLayout(layoutFor(doc.page));
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("Ausgabegerät kann nicht geöffnet werden"));
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        paintPage(painter, doc.pages[i]);
    }
    painter.end();
}

void writeReportPdf(const ReportDocument& doc, const QString& path, const PdfOptions& options)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(int(TextMetrics::Dpi));
        writer.setTitle(options.title);
        writer.setCreator(options.creator);
        paintDocument(doc, writer);
    }
    if (options.creationDate) {
        // Same length as Qt's own entry, so the cross-reference offsets stay valid.
        static const QRegularExpression dateRe(QStringLiteral(R"(/CreationDate \(D:\d{14}Z\))"));
        const auto match = dateRe.match(QString::fromLatin1(bytes));
        if (match.hasMatch())
            bytes.replace(match.capturedStart(), match.capturedLength(),
                          "/CreationDate (" + pdfDate(*options.creationDate) + ")");
    }
    if (!options.author.isEmpty())
        appendInfo(bytes, options);
    writeFile(path, bytes);
}

void printReport(const ReportDocument& doc, QPrinter& printer)
{
    printer.setFullPage(true);
    paintDocument(doc, printer);
}

void printReport(const ReportDocument& doc, const QString& printerName, int copies, const QString& documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.isEmpty())
        printer.setPrinterName(printerName);
    printer.setCopyCount(std::max(1, copies));
    printer.setDocName(documentName);
    if (!printer.isValid())
        throw ReportError(QStringLiteral("Drucker %1 ist nicht verfügbar").arg(printerName));
    printReport(doc, printer);
}

QStringList reportTextLines(const ReportDocument& doc, TextColumns columns)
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

    QStringList out;
    for (int p = 0; p < doc.pages.size(); ++p) {
        QList<Run> runs;
        for (const PageElement& e : doc.pages[p].elements) {
            if (e.kind != PageElement::Kind::Text)
                continue;
            for (int i = 0; i < e.lines.size(); ++i) {
                const QString text = e.lines[i].trimmed();
                if (text.isEmpty())
                    continue;
                const double left = e.rect.left() - doc.page.marginLeft;
                const double right = e.rect.right() - doc.page.marginLeft;
                int column = int(std::lround(left / MmPerColumn));
                if (e.align == Align::Right)
                    column = int(std::lround(right / MmPerColumn)) - int(text.size());
                else if (e.align == Align::Center)
                    column = int(std::lround((left + right) / 2 / MmPerColumn)) - int(text.size()) / 2;
                runs.append({e.rect.top() + i * e.lineHeight, std::max(0, column), text, left});
            }
        }
        std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.top < b.top; });
        double lineTop = 0;
        QList<Run> current;
        auto flush = [&] {
            if (current.isEmpty())
                return;
            if (columns == TextColumns::Tabs)
                std::stable_sort(current.begin(), current.end(), [](const Run& a, const Run& b) { return a.left < b.left; });
            else
                std::stable_sort(current.begin(), current.end(), [](const Run& a, const Run& b) { return a.column < b.column; });
            QString text;
            for (const Run& r : current) {
                if (columns == TextColumns::Tabs) {
                    if (&r != &current.front())
                        text += QLatin1Char('\t');
                    text += r.text;
                    continue;
                }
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
            if (!current.isEmpty() && r.top - lineTop > SameLine)
                flush();
            if (current.isEmpty())
                lineTop = r.top;
            current.append(r);
        }
        flush();
        if (p + 1 < doc.pages.size())
            out.append(QStringLiteral("\f"));
    }
    return out;
}

void writeReportText(const ReportDocument& doc, const QString& path, TextColumns columns)
{
    QString text;
    for (const QString& line : reportTextLines(doc, columns)) {
        if (line == QLatin1String("\f"))
            text += line;  // the next page starts right after the form feed
        else
            text += line + QLatin1String("\r\n");
    }
    writeFile(path, kh::toAnsi(text));
}

} // namespace kh::report
