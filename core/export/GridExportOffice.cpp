// The two office formats of the grid export: a workbook with typed cells
// (libxlsxwriter) and a word-processing document holding one table (the
// package zipped by libzip). Both are built in a temporary directory and
// handed back as bytes, so that the caller writes the target in one step.

#include "core/export/GridExport.h"
#include "core/export/GridExportRows.h"

#include "core/base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zip.h>

#include <list>
#include <stdexcept>

namespace kh {

namespace {

// Marked noreturn so that callers can go on after a failed check without a return of their own.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path + QStringLiteral(": ") + file.errorString());
    return file.readAll();
}

// Milliseconds become the fraction of the seconds field: 12 s and 500 ms give 12.5.
lxw_datetime excelDate(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

// Makes a text fit for element content: markup characters are escaped, and a forbidden control
// character becomes one blank, so that U+0001 between a and b gives "a b" and the words stay
// apart.
QString xmlText(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    // Control characters other than tab and line breaks are not allowed in XML.
    for (QChar& c : escaped)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            c = u' ';
    return escaped;
}

} // namespace

QByteArray xlsxBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                     bool* cancelled, const GridExportOptions& options)
{
    if (cancelled)
        *cancelled = false;
    // The directory and the file in it vanish when dir goes out of scope, so the bytes have to be
    // read before the function returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary directory"));
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("export.xlsx")));
    lxw_workbook* book = workbook_new(path.constData());
    if (!book)
        fail(QStringLiteral("Excel-Export: workbook not created"));
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    if (options.landscape)
        worksheet_set_landscape(sheet);
    // The formats belong to the workbook and are released with it in workbook_close. Dates are
    // stored as plain numbers in a sheet, so without a number format they would show as such.
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    lxw_format* dateTimeFormat = workbook_add_format(book);
    format_set_num_format(dateTimeFormat, "dd.mm.yyyy hh:mm:ss");

    // The titles take sheet row 0, which is why the data rows below start at row + 1.
    for (int c = 0; c < columns.titles.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns.titles[c].toUtf8().constData(), bold);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 15, nullptr);
    }
    const bool done = forEachExportRow(model, step, [&](int row) {
        const lxw_row_t r = lxw_row_t(row + 1);
        for (int i = 0; i < columns.modelColumns.size(); ++i) {
            const GridExportCell cell = exportCell(model, row, columns.modelColumns[i]);
            const QVariant& v = cell.value;
            // The sheet column is the position in the export, not the model column: with
            // modelColumns 4, 2 the model's column 4 lands in sheet column 0.
            const lxw_col_t c = lxw_col_t(i);
            // Tested before the types, because a null integer still carries its type and would be
            // written as 0. The sheet cell stays empty.
            if (v.isNull())
                continue;
            if (isExportNumber(v)) {
                const double number = v.typeId() == qMetaTypeId<Currency>() ? v.value<Currency>().toDouble() : v.toDouble();
                worksheet_write_number(sheet, r, c, number, nullptr);
                continue;
            }
            switch (v.typeId()) {
            // Check boxes without text arrive here too, since exportCell has turned their value
            // into a flag.
            case QMetaType::Bool:
                worksheet_write_boolean(sheet, r, c, v.toBool() ? 1 : 0, nullptr);
                break;
            case QMetaType::QDate: {
                // A plain date gets midnight as its time, and dateFormat leaves the time out of
                // the display.
                lxw_datetime d = excelDate(QDateTime(v.toDate(), QTime(0, 0)));
                worksheet_write_datetime(sheet, r, c, &d, dateFormat);
                break;
            }
            case QMetaType::QDateTime: {
                lxw_datetime d = excelDate(v.toDateTime());
                worksheet_write_datetime(sheet, r, c, &d, dateTimeFormat);
                break;
            }
            default:
                // Whatever has no typed form above goes in as the text the model shows. The
                // temporary UTF-8 buffer lives until the call is over.
                worksheet_write_string(sheet, r, c, cell.text.toUtf8().constData(), nullptr);
            }
        }
    });
    // Writes the file and frees the book with its sheet and formats, so it has to run after a stop
    // as well. Nothing may use book afterwards.
    const lxw_error closed = workbook_close(book);
    // The stop is handled before the close result, because a cancelled export needs no file and
    // should not end in an error. Unlike the text writers, this one returns no bytes then.
    if (!done) {
        if (cancelled)
            *cancelled = true;
        return {};
    }
    if (closed != LXW_NO_ERROR)
        fail(QStringLiteral("Excel-Export: ") + QString::fromUtf8(lxw_strerror(closed)));
    return readWhole(QString::fromLocal8Bit(path));
}

QByteArray docxBytes(QAbstractItemModel& model, const GridExportColumns& columns, const GridExportStep& step,
                     bool* cancelled, const GridExportOptions& options)
{
    if (cancelled)
        *cancelled = false;
    // The run properties must stand before the text in a run. The preserve attribute keeps leading
    // and trailing blanks, and an empty text still gets a paragraph, which a table cell must
    // contain.
    auto cellXml = [](const QString& text, bool bold) {
        QString run = QStringLiteral("<w:r>");
        if (bold)
            run += QStringLiteral("<w:rPr><w:b/></w:rPr>");
        run += QStringLiteral("<w:t xml:space=\"preserve\">") + xmlText(text) + QStringLiteral("</w:t></w:r>");
        return QStringLiteral("<w:tc><w:p>") + run + QStringLiteral("</w:p></w:tc>");
    };
    QString body;
    body += QStringLiteral("<w:tr>");
    for (const QString& title : columns.titles)
        body += cellXml(title, true);
    body += QStringLiteral("</w:tr>");
    const bool done = forEachExportRow(model, step, [&](int row) {
        body += QStringLiteral("<w:tr>");
        for (int c : columns.modelColumns)
            body += cellXml(exportText(model, row, c), false);
        body += QStringLiteral("</w:tr>");
    });
    // Checked before the temporary directory and the archive exist, so a stop has nothing to clean
    // up.
    if (!done) {
        if (cancelled)
            *cancelled = true;
        return {};
    }
    // Across: an A4 page turned; upright is the word processor's own page.
    const QString section = options.landscape
        ? QStringLiteral("<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/></w:sectPr>")
        : QString();
    // The width is given in eighths of a point, so 4 draws a line of half a point.
    const QString border = QStringLiteral("w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"808080\"");
    // arg is applied to the border text alone, and the rows are joined by concatenation: a cell
    // text holding %1 therefore stays as it is. The borders are spelled out because the package
    // carries no styles part. The section properties must be the last element of the body.
    const QString document =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                       "<w:body><w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
                       "<w:tblBorders>")
        + QStringLiteral("<w:top %1/><w:left %1/><w:bottom %1/><w:right %1/><w:insideH %1/><w:insideV %1/>").arg(border)
        + QStringLiteral("</w:tblBorders></w:tblPr>") + body
        + QStringLiteral("</w:tbl><w:p/>") + section + QStringLiteral("</w:body></w:document>");
    // The defaults go by file extension; the override gives the document part its own type, since
    // plain application/xml would not mark it as the main document.
    const QByteArray contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>";
    // The target is the path from the package root and must match the name under which the
    // document is added below.
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/>"
        "</Relationships>";

    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary directory"));
    const QString path = dir.filePath(QStringLiteral("export.docx"));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        fail(QStringLiteral("Word-Export: archive not created (%1)").arg(error));
    // The buffers must live until the archive is closed.
    std::list<QByteArray> parts{contentTypes, rels, document.toUtf8()};
    // Matched to parts by position, so both lists must keep the same order and length.
    const char* names[] = {"[Content_Types].xml", "_rels/.rels", "word/document.xml"};
    int i = 0;
    for (const QByteArray& part : parts) {
        // The final 0 tells libzip not to free the buffer; it stays owned by parts.
        zip_source_t* source = zip_source_buffer(archive, part.constData(), zip_uint64_t(part.size()), 0);
        // Once added, a source belongs to the archive; after a failed add it is still ours and has
        // to be freed.
        if (!source || zip_file_add(archive, names[i++], source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source)
                zip_source_free(source);
            // Copied before the discard, because the error text belongs to the archive.
            const QString message = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            fail(QStringLiteral("Word-Export: ") + message);
        }
    }
    // The parts are read and the file is written here, not when they are added. A failed close
    // leaves the archive open, hence the discard.
    if (zip_close(archive) < 0) {
        const QString message = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        fail(QStringLiteral("Word-Export: ") + message);
    }
    return readWhole(path);
}

} // namespace kh
