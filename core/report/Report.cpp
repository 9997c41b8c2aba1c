#include "core/report/Report.h"

#include "core/report/ReportError.h"
#include "core/report/TemplateXml.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace kh::report {

Report::Report() = default;

void Report::LoadFromFile(const QString& path)
{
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

ReportDocument Report::Generate(std::function<bool(int)> progress) const
{
    LayoutOptions options;
    options.mainPipeline = MainPipeline;
    if (Now)
        options.now = *Now;
    if (!TemplateFile.isEmpty())
        options.templateDir = QFileInfo(TemplateFile).absolutePath();
    options.progress = std::move(progress);
    return generateReport(Template, Pipelines, options);
}

void Report::Print()
{
    if (DeviceType == DeviceScreen) {
        if (!screenPreview())
            throw ReportError(QStringLiteral("Keine Bildschirmausgabe verfügbar"));
        screenPreview()(*this);
        return;
    }
    if (DeviceType == DevicePrinter) {
        printReport(Generate(), PrinterName, Copies, DocumentName);
        return;
    }
    if (DeviceType == DevicePdf || DeviceType == DeviceTextFile) {
        if (TextFileName.isEmpty())
            throw ReportError(QStringLiteral("Kein Dateiname für die Ausgabe"));
        const ReportDocument doc = Generate();
        if (DeviceType == DeviceTextFile) {
            writeReportText(doc, TextFileName, TextFileColumns);
            return;
        }
        writeReportPdf(doc, TextFileName, Pdf);
        if (OpenFile && openDocument())
            openDocument()(TextFileName);
        return;
    }
    throw ReportError(QStringLiteral("Unbekanntes Ausgabegerät \"%1\"").arg(DeviceType));
}

std::function<void(Report&)>& Report::screenPreview()
{
    static std::function<void(Report&)> hook;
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
