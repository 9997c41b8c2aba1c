#pragma once
// A report as the windows use it: the loaded template, the pipelines it can
// reach, and the output settings (device, printer, copies, file names, PDF
// properties). One such object is shared by the whole program (the report
// globals); windows load a template into it and send it to a device.

#include "core/report/DataPipeline.h"
#include "core/report/ReportDevices.h"
#include "core/report/ReportDocument.h"
#include "core/report/ReportLayout.h"
#include "core/report/ReportTemplate.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace kh::report {

// Device names as the windows set them.
inline const QString DeviceScreen = QStringLiteral("Screen");
inline const QString DevicePrinter = QStringLiteral("Printer");
inline const QString DevicePdf = QStringLiteral("PDF");
inline const QString DeviceTextFile = QStringLiteral("ReportTextFile");

class Report
{
public:
    Report();

    ReportTemplate Template;
    // Full path of the loaded template; empty for a new report.
    QString TemplateFile;

    PipelineSet Pipelines;
    // User name of the pipeline the main section reads unless the template names one.
    QString MainPipeline = QStringLiteral("BDEPDaten");

    // Output settings.
    QString DeviceType = DeviceScreen;
    QString PrinterName;  // empty: the default printer
    int Copies = 1;
    QString DocumentName;
    QString TextFileName; // target of the file devices
    bool OpenFile = false; // open the written PDF with the desktop's viewer
    TextColumns TextFileColumns = TextColumns::Grid; // how the text device sets texts apart
    PdfOptions Pdf;
    // Date and time the report shows (tests, reprints); now when unset.
    std::optional<QDateTime> Now;
    // A report that would get more pages ends with a ReportError.
    int MaxPages = DefaultMaxPages;

    // Loads a template; throws ReportError.
    void LoadFromFile(const QString& path);
    // Starts an empty report (A4, no bands).
    void Clear();
    // Writes the template to its file; throws ReportError.
    void SaveToFile(const QString& path);
    // Puts RTF (or plain text) into every rich-text item of that name (any
    // case); false when the template has none.
    bool LoadRichText(const QString& itemName, const QByteArray& rtf);

    // Lays out the pages; progress as in LayoutOptions. Without a progress
    // callback the run shows in the progress service and a cancel there
    // throws ReportCancelled.
    ReportDocument Generate(std::function<bool(int)> progress = {}) const;
    // The pages for a device, laid out while it paints them, under the
    // progress service; a cancel there throws ReportCancelled. The stream
    // reads this report: it is used while the report lives.
    PageStream Pages() const;

    // Sends the report to DeviceType: "Printer", "PDF", "ReportTextFile".
    // "Screen" goes to the preview hook, "Printer" to the printer output.
    // Throws ReportError.
    void Print();

    // The preview of the program (set by the windows library); without it
    // "Screen" raises an error.
    static std::function<void(Report&)>& screenPreview();
    // The printer output of the program (set by the windows library): sends
    // the pages to the printer (empty: the default printer) in the given
    // copies under the document name; throws ReportError. Without it
    // "Printer" raises an error.
    using PrinterOutput = std::function<void(const PageStream& pages, const QString& printerName, int copies,
                                             const QString& documentName)>;
    static PrinterOutput& printerOutput();
    // How a written PDF is opened; by default the desktop's viewer.
    static std::function<void(const QString& file)>& openDocument();

private:
    LayoutOptions layoutOptions() const;
    QString outputCaption() const;
};

} // namespace kh::report
