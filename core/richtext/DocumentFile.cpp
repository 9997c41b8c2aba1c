/*
 * Loads and saves the editor's document, converting between file bytes and text. Loading decides
 * by the content of the file, saving by its name, so the two need not agree for the same file.
 * Errors travel back as text, and an empty string means success.
 */
#include "core/richtext/DocumentFile.h"

#include "core/base/Codepage.h"
#include "core/richtext/RtfReader.h"
#include "core/richtext/RtfWriter.h"

#include <QFile>
#include <QSaveFile>
#include <QTextDocument>

namespace kh::richtext {

namespace {

const char Utf8Bom[] = "\xEF\xBB\xBF";

} // namespace

QString decodePlainText(const QByteArray& bytes)
{
    QString text = bytes.startsWith(Utf8Bom) ? QString::fromUtf8(bytes.mid(3)) : fromAnsi(bytes);
    // Pairs are replaced before single CRs, so that CR LF yields one line feed.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QByteArray encodePlainText(const QString& text)
{
    QString lines = text;
    // Expects '\n' alone as line end; a CR LF already in the text would come out as CR CR LF.
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (canEncode(lines, Codepage::Windows1252))
        return toAnsi(lines);
    return QByteArray(Utf8Bom) + lines.toUtf8();
}

QString plainTextOf(const QTextDocument& document)
{
    // The raw text keeps non-breaking blanks, which toPlainText() would turn into ordinary ones.
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

bool savesAsPlainText(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
}

QString loadDocument(const QString& fileName, QTextDocument& document)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // Everything is read and checked before the document is touched.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    if (isRtf(bytes)) {
        readRtf(bytes, document);
    } else {
        // Switched off so that loading does not become a step the user can undo; the earlier
        // setting returns afterwards.
        const bool undo = document.isUndoRedoEnabled();
        document.setUndoRedoEnabled(false);
        document.setPlainText(decodePlainText(bytes));
        document.setUndoRedoEnabled(undo);
    }
    return QString();
}

QString saveDocument(const QString& fileName, const QTextDocument& document)
{
    const QByteArray bytes = savesAsPlainText(fileName) ? encodePlainText(plainTextOf(document))
                                                       : writeRtf(document);
    QSaveFile file(fileName);
    // The target is replaced only by commit(), which a short write never reaches.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return QString();
}

} // namespace kh::richtext
