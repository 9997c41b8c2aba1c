/*
 * Reads the procedure script, cuts it into blocks and works out which object a block creates. A
 * caller loads the text with readScriptFile, passes it to splitScriptBlocks and can then ask
 * GetName or isReservedBlock about single blocks. No state is kept between calls that changes a
 * result, and names are found by text patterns, not by parsing the SQL.
 */
#include "core/dbmaint/ProcedureScript.h"

#include "core/base/Codepage.h"

#include <QFile>
#include <QRegularExpression>

namespace kh {

ScriptBlocks splitScriptBlocks(const QString& scriptText)
{
    QString text = scriptText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ScriptBlocks out;
    QStringList buffer;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // For "A", a separator, "B" and a final line break, blocks gets "A" and unterminated gets
        // "B". The whole line must match, so a separator with a trailing space stays part of its
        // block.
        if (line == QLatin1String(kBlockSeparator)) {
            out.blocks << buffer.join(u'\n');
            buffer.clear();
        } else if (!(i == lines.size() - 1 && line.isEmpty())) {
            buffer << line; // the empty piece after a final line break is no line
        }
    }
    out.unterminated = buffer.join(u'\n');
    return out;
}

bool readScriptFile(const QString& path, QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else
        text = fromAnsi(bytes);
    return true;
}

namespace {
QString removeCreate(QString s)
{
    static const QRegularExpression create(QStringLiteral("Create "), QRegularExpression::CaseInsensitiveOption);
    return s.remove(create);
}

QString removeLineBreaks(QString s, const QString& replacement)
{
    s.replace(QLatin1String("\r\n"), replacement);
    s.replace(u'\n', replacement);
    s.replace(u'\r', replacement);
    return s;
}
} // namespace

QString GetName(const QString& blockText, bool bare)
{
    const qsizetype lineEnd = blockText.indexOf(u'\n');
    QString firstLine = lineEnd < 0 ? blockText : blockText.left(lineEnd);
    firstLine.remove(u'\r');
    // The kind is recognised only when it stands alone on the first line, in capitals: "Create
    // PROCEDURE" with "_X (" on the next line gives "PROCEDURE _X", or "_X" when bare. Another
    // first line, with Create removed, serves as the name itself.
    const QString kind = removeCreate(firstLine).trimmed();

    QString name;
    if (kind == QLatin1String("PROCEDURE")) {
        const qsizetype paren = blockText.indexOf(u'(');
        name = removeLineBreaks(removeCreate(paren < 0 ? blockText : blockText.left(paren)), QStringLiteral(" "));
        if (bare)
            name.remove(QStringLiteral("PROCEDURE "));
    } else if (kind == QLatin1String("VIEW")) {
        // The name ends where the word AS starts. A whole-word match, so that
        // a view called e.g. KASSENBUCH keeps its name.
        static const QRegularExpression asWord(QStringLiteral("\\bAS\\b"));
        const QRegularExpressionMatch m = asWord.match(blockText);
        const QString head = m.hasMatch() ? blockText.left(m.capturedStart()) : blockText;
        name = removeLineBreaks(removeCreate(head), QString());
        if (bare)
            name.remove(QRegularExpression(QStringLiteral("VIEW "), QRegularExpression::CaseInsensitiveOption));
    } else {
        name = removeCreate(firstLine);
        if (bare)
            name.remove(QStringLiteral("Function "));
    }
    return name.trimmed();
}

bool isReservedBlock(const QString& blockText)
{
    // The bare form is needed; otherwise a procedure's name would start with its kind word, not
    // the underscore.
    return GetName(blockText, true).startsWith(u'_');
}

} // namespace kh
