#pragma once
// Writes the rows of a table model to a file: every row (the rest is fetched
// first), the chosen columns in their order under their titles, each value as
// the model shows it. Spreadsheets get typed cells (numbers, dates, flags).
// Files are written through QSaveFile: a failed or cancelled export leaves no
// file and no half file behind. No widgets: the grid export of the windows
// (core/ui/GridExport.h) and the table export program both write through here.

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace kh {

enum class GridExportFormat { Excel, Xml, Csv, Html, Word };

// The columns of an export: model columns in the order they are written, with titles.
struct GridExportColumns
{
    QList<int> modelColumns;
    QStringList titles;
};
// Every column of a model in model order.
GridExportColumns allColumns(const QAbstractItemModel& model);

// What an export may set beyond its format; the defaults are the grid export's.
struct GridExportOptions
{
    // Text: the separator, every value in quotes or only where needed.
    QChar separator = QLatin1Char(';');
    bool quoteAll = false;
    // Text: the titles as first line; HTML: the header row.
    bool header = true;
    QString htmlTitle = QStringLiteral("Grid to HTML Export");
    // Workbook and document: the page across.
    bool landscape = false;
};

// One cell: the text the model shows and the value behind it.
struct GridExportCell
{
    QString text;
    QVariant value;
};
GridExportCell exportCell(const QAbstractItemModel& model, int row, int column);

// Told the record number (1-based) of each row as it is written; answers
// false to stop the export.
using GridExportStep = std::function<bool(int recordNumber)>;

enum class GridExportResult { Written, Cancelled };

// Writes the file; errors (file not writable, library failure) are raised as
// std::runtime_error and leave no file.
GridExportResult exportGridRows(QAbstractItemModel& model, const GridExportColumns& columns,
                                GridExportFormat format, const QString& fileName,
                                const GridExportStep& step = {}, const GridExportOptions& options = {});

// The encoded file contents, for the text formats and the two office formats.
QByteArray csvBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                    bool* cancelled, const GridExportOptions& options = {});
QByteArray htmlBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                     bool* cancelled, const GridExportOptions& options = {});
QByteArray xmlBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                    bool* cancelled);
QByteArray xlsxBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                     bool* cancelled, const GridExportOptions& options = {});
QByteArray docxBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                     bool* cancelled, const GridExportOptions& options = {});

// A CSV field: quoted (quotes doubled) only when it holds the separator, a
// quote or a line break, or always with quoteAll.
QString csvField(const QString& text, QChar separator = QLatin1Char(';'), bool quoteAll = false);

} // namespace kh
