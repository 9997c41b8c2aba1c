/*
 * Turns the rows of a table model into CSV, HTML or XML bytes, and writes these or the bytes of
 * the two office formats to a file. exportGridRows picks the writer by format; the writers walk
 * the rows through forEachExportRow, which lets step stop the walk, and read the cells through
 * exportCell or exportText. A stop travels back through the cancelled flag. The target is opened
 * once the complete contents are in memory, so a cancelled export does not touch it.
 */
#include "core/export/GridExport.h"
#include "core/export/GridExportRows.h"

#include "core/base/Codepage.h"
#include "core/base/Currency.h"

#include <QSaveFile>
#include <QXmlStreamWriter>

#include <stdexcept>

namespace kh {

namespace {

constexpr const char* Crlf = "\r\n";

// Line breaks inside a value stay line breaks on the page.
QString htmlEscaped(const QString& text)
{
    // Escaping comes first, or the inserted break tags would be escaped as well. The CRLF pair is
    // replaced before the single characters, or one line end would give two breaks.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return escaped;
}

} // namespace

bool forEachExportRow(QAbstractItemModel& model, const GridExportStep& step, const std::function<void(int row)>& fn)
{
    // A model that loads in portions counts just the rows it has so far, so rowCount is read after
    // the fetching is over.
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    const int rows = model.rowCount();
    for (int row = 0; row < rows; ++row) {
        // step is asked before the row is handled: a false at record 3 leaves records 1 and 2
        // handled and row index 2 untouched. An empty step lets the walk run to the end.
        if (step && !step(row + 1))
            return false;
        fn(row);
    }
    return true;
}

bool isExportNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        // The type id of Currency is given out at run time and cannot be a case label. Flags,
        // dates, texts and invalid values end here too and answer false.
        return v.typeId() == qMetaTypeId<Currency>();
    }
}

GridExportColumns allColumns(const QAbstractItemModel& model)
{
    GridExportColumns columns;
    for (int c = 0; c < model.columnCount(); ++c) {
        columns.modelColumns << c;
        columns.titles << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return columns;
}

GridExportCell exportCell(const QAbstractItemModel& model, int row, int column)
{
    const QModelIndex index = model.index(row, column);
    GridExportCell cell;
    // The edit role gives the typed value, the display role the text as shown; the writers choose
    // type, alignment or null by the first and print the second.
    cell.value = model.data(index, Qt::EditRole);
    cell.text = model.data(index, Qt::DisplayRole).toString();
    const QVariant check = model.data(index, Qt::CheckStateRole);
    if (cell.text.isEmpty() && check.isValid()) {
        // A check box shows no text; the file gets the flag's word.
        const bool on = check.toInt() == Qt::Checked;
        // A partly checked box counts as False, because the state is compared with Qt::Checked
        // alone.
        cell.text = on ? QStringLiteral("True") : QStringLiteral("False");
        // The value becomes a flag as well. With an edit value of integer 1 and no text, the cell
        // would otherwise count as a number and reach the workbook as 1 instead of a boolean. A
        // Bool that is not null stays as the model gave it.
        if (cell.value.isNull() || cell.value.typeId() != QMetaType::Bool)
            cell.value = on;
    }
    return cell;
}

QString exportText(const QAbstractItemModel& model, int row, int column)
{
    const QModelIndex index = model.index(row, column);
    // Follows the same rule as the text in exportCell but leaves out the edit role, for writers
    // that need no typed value. Both must change together, or the formats would show different
    // texts.
    QString text = model.data(index, Qt::DisplayRole).toString();
    if (text.isEmpty()) {
        const QVariant check = model.data(index, Qt::CheckStateRole);
        if (check.isValid())
            text = check.toInt() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    }
    return text;
}

QString csvField(const QString& text, QChar separator, bool quoteAll)
{
    if (!quoteAll && !text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    // Inner quotes are doubled before the outer ones are added, so that the outer pair stays
    // single: a;"b" becomes "a;""b""".
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray csvBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                    bool* cancelled, const GridExportOptions& options)
{
    QString out;
    const int width = int(columns.modelColumns.size());
    // The separator stands between fields, not after the last one, and the last line of the file
    // ends with CRLF too.
    auto line = [&](const QStringList& fields) {
        for (int i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += options.separator;
            out += csvField(fields[i], options.separator, options.quoteAll);
        }
        out += QLatin1String(Crlf);
    };
    if (options.header)
        line(columns.titles);
    QStringList fields;
    fields.reserve(width);
    const bool done = forEachExportRow(model, step, [&](int row) {
        fields.clear();
        for (int c : columns.modelColumns)
            fields << exportText(model, row, c);
        line(fields);
    });
    // After a stop the rows gathered so far are still returned; the flag alone tells the caller
    // that they are incomplete.
    if (cancelled)
        *cancelled = !done;
    // The encoding happens once, over the whole text, in toAnsi; HTML and XML leave as UTF-8
    // instead.
    return toAnsi(out);
}

QByteArray htmlBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                     bool* cancelled, const GridExportOptions& options)
{
    // The charset named in the head must match the toUtf8 at the end of the function.
    QStringList lines{
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta charset=\"utf-8\">"),
        QStringLiteral("<title>") + htmlEscaped(options.htmlTitle) + QStringLiteral("</title>"),
        QStringLiteral("<style>"),
        QStringLiteral("table { border-collapse: collapse; }"),
        QStringLiteral("th, td { border: 1px solid #808080; padding: 2px 4px; }"),
        QStringLiteral("th { background: #c0c0c0; }"),
        QStringLiteral("td.n { text-align: right; }"),
        QStringLiteral("</style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("<table>"),
    };
    if (options.header) {
        QString header = QStringLiteral("<tr>");
        for (const QString& title : columns.titles)
            header += QStringLiteral("<th>") + htmlEscaped(title) + QStringLiteral("</th>");
        lines << header + QStringLiteral("</tr>");
    }
    const bool done = forEachExportRow(model, step, [&](int row) {
        QString tr = QStringLiteral("<tr>");
        for (int c : columns.modelColumns) {
            const GridExportCell cell = exportCell(model, row, c);
            // The value behind the cell decides the right alignment through class n, while the
            // text shown is what gets written.
            tr += (isExportNumber(cell.value) ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>"))
                  + htmlEscaped(cell.text) + QStringLiteral("</td>");
        }
        lines << tr + QStringLiteral("</tr>");
    });
    // The closing tags follow after a stop as well, so the page is well formed even when it is cut
    // short.
    lines << QStringLiteral("</table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    if (cancelled)
        *cancelled = !done;
    return (lines.join(QLatin1String(Crlf)) + QLatin1String(Crlf)).toUtf8();
}

QByteArray xmlBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                    bool* cancelled)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("export"));
    xml.writeStartElement(QStringLiteral("columns"));
    // The titles are written whatever the options of the other formats say, since this writer
    // takes none.
    for (const QString& title : columns.titles) {
        xml.writeStartElement(QStringLiteral("column"));
        xml.writeAttribute(QStringLiteral("title"), title);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("rows"));
    const bool done = forEachExportRow(model, step, [&](int row) {
        xml.writeStartElement(QStringLiteral("row"));
        for (int c : columns.modelColumns) {
            const GridExportCell cell = exportCell(model, row, c);
            xml.writeStartElement(QStringLiteral("cell"));
            // The attribute must come before the characters, because the writer can add attributes
            // only while the start tag is open. It tells a missing value from an empty text, which
            // would otherwise look the same.
            if (cell.value.isNull())
                xml.writeAttribute(QStringLiteral("null"), QStringLiteral("true"));
            xml.writeCharacters(cell.text);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    });
    // Closes rows, then export; each start element needs its own end in reverse order.
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    if (cancelled)
        *cancelled = !done;
    return bytes;
}

GridExportResult exportGridRows(QAbstractItemModel& model, const GridExportColumns& columns,
                                GridExportFormat format, const QString& fileName, const GridExportStep& step,
                                const GridExportOptions& options)
{
    bool cancelled = false;
    QByteArray bytes;
    switch (format) {
    case GridExportFormat::Csv: bytes = csvBytes(model, columns, step, &cancelled, options); break;
    case GridExportFormat::Html: bytes = htmlBytes(model, columns, step, &cancelled, options); break;
    case GridExportFormat::Xml: bytes = xmlBytes(model, columns, step, &cancelled); break;
    case GridExportFormat::Excel: bytes = xlsxBytes(model, columns, step, &cancelled, options); break;
    case GridExportFormat::Word: bytes = docxBytes(model, columns, step, &cancelled, options); break;
    }
    if (cancelled)
        return GridExportResult::Cancelled;
    // QSaveFile collects the data in a temporary file that takes the target's name on commit. When
    // an exception leaves this function before that, the destructor discards it and an existing
    // target keeps its contents.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error((fileName + QStringLiteral(": ") + file.errorString()).toStdString());
    // A short write already fails here, so commit is not reached with incomplete data.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error((fileName + QStringLiteral(": ") + file.errorString()).toStdString());
    return GridExportResult::Written;
}

} // namespace kh
