#pragma once
// Reading and writing report templates in our XML format (README.md).

#include "core/report/ReportTemplate.h"

#include <QByteArray>
#include <QString>

namespace kh::report {

// Throws ReportError with the line number when the text is no valid template.
ReportTemplate readTemplate(const QByteArray& xml);
ReportTemplate loadTemplateFile(const QString& path);

QByteArray writeTemplate(const ReportTemplate& report);
// Writes atomically; throws ReportError when the file cannot be written.
void saveTemplateFile(const ReportTemplate& report, const QString& path);

} // namespace kh::report
