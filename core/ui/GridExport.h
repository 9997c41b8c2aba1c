#pragma once
// Exports the rows of a grid to a file: every row of its model (the rest is
// fetched first), the shown columns in their shown order under their titles,
// each value as the grid shows it. Spreadsheets get typed cells (numbers,
// dates, flags). Files are written through QSaveFile: a failed or cancelled
// export leaves no file and no half file behind.

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QTableView;

namespace kh {

enum class GridExportFormat { Excel, Xml, Csv, Html, Word };

// The columns of an export: model columns in the order they are written, with titles.
struct GridExportColumns
{
    QList<int> modelColumns;
    QStringList titles;
};
// The visible columns of a grid in its visual order.
GridExportColumns shownColumns(const QTableView& grid);
// Every column of a model in model order.
GridExportColumns allColumns(const QAbstractItemModel& model);

// One cell: the text the grid shows and the value behind it.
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
                                const GridExportStep& step = {});

// The encoded file contents, for the text formats and the two office formats.
QByteArray csvBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                    bool* cancelled);
QByteArray htmlBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                     bool* cancelled);
QByteArray xmlBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                    bool* cancelled);
QByteArray xlsxBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                     bool* cancelled);
QByteArray docxBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                     bool* cancelled);

// A CSV field: quoted (quotes doubled) only when it holds ";", a quote or a line break.
QString csvField(const QString& text);

} // namespace kh
