/*
 * Carries a report from template to device. LoadFromFile fills Template, the caller sets pipelines
 * and output settings, and Print picks the device from DeviceType. Pages and Generate both take
 * their settings from layoutOptions and hand template and pipelines to generateReport; Generate
 * returns a whole document, Pages a stream that lays out when the device asks for pages. The three
 * hooks are static and so shared by all reports.
 */
#include "core/report/Report.h"

#include "core/report/ReportError.h"
#include "core/report/ReportProgress.h"
#include "core/report/TemplateXml.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace kh::report {

Report::Report() = default;

void Report::LoadFromFile(const QString& path)
{
    // The path is set only after loading worked: if loading throws, the report keeps its former
    // template and path.
    Template = loadTemplateFile(path);
    TemplateFile = path;
}

void Report::Clear()
{
    Template = ReportTemplate();
    TemplateFile.clear();
}

void Report::SaveToFile(const QString& path)
{
    saveTemplateFile(Template, path);
    TemplateFile = path;
}

bool Report::LoadRichText(const QString& itemName, const QByteArray& rtf)
{
    bool found = false;
    // Latin-1 maps each byte to one character, so no byte of the RTF is changed or lost here.
    const QString text = QString::fromLatin1(rtf);
    auto band = [&](Band& b) {
        for (Item& item : b.items)
            if (item.kind == ItemKind::RichText && item.name.compare(itemName, Qt::CaseInsensitive) == 0) {
                item.text = text;
                found = true;
            }
    };
    // A std::function, because the lambda calls itself for child sections.
    std::function<void(Section&)> section = [&](Section& s) {
        band(s.header);
        for (Group& g : s.groups) {
            band(g.header);
            band(g.footer);
        }
        band(s.detail);
        for (Section& child : s.children)
            section(child);
        band(s.footer);
    };
    band(Template.pageHeader);
    band(Template.title);
    section(Template.main);
    band(Template.summary);
    band(Template.pageFooter);
    return found;
}

LayoutOptions Report::layoutOptions() const
{
    LayoutOptions options;
    options.mainPipeline = MainPipeline;
    if (Now)
        options.now = *Now;
    // A report without a file leaves templateDir at its default.
    if (!TemplateFile.isEmpty())
        options.templateDir = QFileInfo(TemplateFile).absolutePath();
    options.maxPages = MaxPages;
    return options;
}

QString Report::outputCaption() const
{
    return Template.name.isEmpty() ? QStringLiteral("Druck") : Template.name;
}

ReportDocument Report::Generate(std::function<bool(int)> progress) const
{
    LayoutOptions options = layoutOptions();
    if (progress) {
        options.progress = std::move(progress);
        return generateReport(Template, Pipelines, options);
    }
    OutputRun run(outputCaption());
    // Returns true throughout; a cancel comes as an exception out of run.step instead.
    options.progress = [&run](int pages) {
        run.step(pages);
        return true;
    };
    return generateReport(Template, Pipelines, options);
}

PageStream Report::Pages() const
{
    // Captures this, not a copy: template, pipelines and options are read when the stream runs, so
    // changes made to them after this call still count.
    return {Template.page, [this](const PageSink& sink) {
                OutputRun run(outputCaption());
                LayoutOptions options = layoutOptions();
                options.pageSink = sink;
                options.progress = [&run](int pages) {
                    run.step(pages);
                    return true;
                };
                generateReport(Template, Pipelines, options);
            }};
}

void Report::Print()
{
    if (DeviceType == DeviceScreen) {
        if (!screenPreview())
            throw ReportError(QStringLiteral("Keine Bildschirmausgabe verfügbar"));
        screenPreview()(*this);
        return;
    }
    // Checked before the OutputRun below, so a missing printer output fails before any progress
    // starts.
    if (DeviceType == DevicePrinter && !printerOutput())
        throw ReportError(QStringLiteral("Keine Druckerausgabe verfügbar"));
    // One progress window for the whole output, also where the pages are
    // laid out more than once.
    OutputRun run(outputCaption());
    if (DeviceType == DevicePrinter) {
        printerOutput()(Pages(), PrinterName, Copies, DocumentName);
        return;
    }
    if (DeviceType == DevicePdf || DeviceType == DeviceTextFile) {
        // The PDF device takes its target from TextFileName as well.
        if (TextFileName.isEmpty())
            throw ReportError(QStringLiteral("Kein Dateiname für die Ausgabe"));
        if (DeviceType == DeviceTextFile) {
            writeReportText(Pages(), TextFileName, TextFileColumns);
            return;
        }
        writeReportPdf(Pages(), TextFileName, Pdf);
        if (OpenFile && openDocument())
            openDocument()(TextFileName);
        return;
    }
    throw ReportError(QStringLiteral("Unbekanntes Ausgabegerät \"%1\"").arg(DeviceType));
}

std::function<void(Report&)>& Report::screenPreview()
{
    // Returned by reference, so a preview is installed by assigning to the result.
    static std::function<void(Report&)> hook;
    return hook;
}

Report::PrinterOutput& Report::printerOutput()
{
    static PrinterOutput hook;
    return hook;
}

std::function<void(const QString&)>& Report::openDocument()
{
    static std::function<void(const QString&)> hook = [](const QString& file) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    return hook;
}

} // namespace kh::report
