#pragma once
// The PDF archive of printed documents: ARCHIV/<name>.pdf always holds the
// latest print of a document, earlier prints are kept beside it as
// <name>_1.pdf (the oldest), <name>_2.pdf, ... A print never overwrites or
// loses an archived file: under a lock per name the new PDF is written
// completely to a temporary file in the archive first, and only then the
// current file moves to the first free numbered name and the new one takes
// the plain name. Temporary files of the name that killed prints left are
// removed under the same lock. Document printing and batch printing both
// archive here.

#include "core/report/ReportDocument.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace kh {

// Author of every archived PDF.
inline const QString ArchivAutor = QStringLiteral("KISTENHOF2000");

// Writes a PDF into the file it is given (a temporary file in the archive).
using ArchivPdfSchreiber = std::function<void(const QString& file)>;

// Archives what write produces as archiveDir/name.pdf; returns the full path.
// name is a plain file name without extension ("VL_4711"). Throws a
// TaggedError with the cause when the PDF cannot be written or moved; the
// archive is then as it was.
QString archivePdf(const QString& archiveDir, const QString& name, const ArchivPdfSchreiber& write);

// The same for a laid-out report: author "KISTENHOF2000", title name.
QString archiveReportPdf(const QString& archiveDir, const QString& name, const report::ReportDocument& doc,
                         std::optional<QDateTime> creationDate = std::nullopt);

} // namespace kh
