/*
 * Turns a QTextDocument into one RTF byte string. Tables walks the document first and numbers its
 * fonts and colours; the paragraph and run formatters then look them up in the same object, which
 * appends what it has not met yet. For that reason writeRtf builds the body first and asks for the
 * header last, although the header comes first in the output. The formatters rely on the order
 * paragraph format, character format, text, because a paragraph format may end in an open control
 * word.
 */
#include "core/richtext/RtfWriter.h"

#include "core/base/Codepage.h"
#include "core/richtext/TextUnits.h"

#include <QColor>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <cmath>

namespace kh::richtext {

namespace {

// The bullet is the Symbol font's middle dot, as word processors expect it.
const char BulletFont[] = "Symbol";

// Writes nothing behind the number, so the caller must follow with something that is not a digit:
// \fs24 directly before the text 5 would read as \fs245.
void appendNumber(QByteArray& out, const char* word, long long value)
{
    out += '\\';
    out += word;
    out += QByteArray::number(value);
}

QByteArray hexByte(unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray out("\\'");
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
    return out;
}

// Fonts and colours in order of first use; font 0 is the document's font.
class Tables
{
public:
    explicit Tables(const QTextDocument& document)
        : m_documentFont(document.defaultFont())
    {
        // Registered before the walk so that it gets index 0, the font that \deff0 in writeRtf
        // names.
        m_fonts << m_documentFont.family();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.textList())
                fontIndex(QString::fromLatin1(BulletFont));
            fontIndex(familyOf(block.charFormat(), m_documentFont));
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                fontIndex(familyOf(format, m_documentFont));
                colourIndex(format);
            }
        }
    }

    int fontIndex(const QString& family)
    {
        const qsizetype at = m_fonts.indexOf(family);
        if (at >= 0)
            return int(at);
        m_fonts << family;
        return int(m_fonts.size()) - 1;
    }

    // 0 is the automatic colour (no colour of its own).
    int colourIndex(const QTextCharFormat& format)
    {
        if (format.foreground().style() == Qt::NoBrush)
            return 0;
        // Masking drops the alpha part, so two colours that differ just in transparency share one
        // table entry.
        const QRgb rgb = format.foreground().color().rgb() & 0xFFFFFF;
        const qsizetype at = m_colours.indexOf(rgb);
        if (at >= 0)
            return int(at) + 1;
        m_colours << rgb;
        // The size after appending is the one-based index, as entry 0 of the colour table is the
        // empty automatic one: the first colour gets 1.
        return int(m_colours.size());
    }

    const QFont& documentFont() const { return m_documentFont; }

    QByteArray header() const
    {
        QByteArray out("{\\fonttbl");
        for (qsizetype i = 0; i < m_fonts.size(); ++i) {
            out += "{\\f" + QByteArray::number(i);
            out += m_fonts[i] == QLatin1String(BulletFont) ? "\\ftech\\fcharset2 " : "\\fnil\\fcharset0 ";
            // A ';' would end the name early; as \'3b it stays part of it.
            out += rtfEscaped(m_fonts[i]).replace(";", "\\'3b");
            out += ";}";
        }
        out += "}";
        if (!m_colours.isEmpty()) {
            out += "{\\colortbl ;";
            for (QRgb rgb : m_colours) {
                appendNumber(out, "red", qRed(rgb));
                appendNumber(out, "green", qGreen(rgb));
                appendNumber(out, "blue", qBlue(rgb));
                out += ';';
            }
            out += "}";
        }
        return out;
    }

private:
    QFont m_documentFont;
    QStringList m_fonts;
    QList<QRgb> m_colours;
};

QByteArray characterFormat(Tables& tables, const QTextCharFormat& format)
{
    // \plain clears what the previous run set, so attributes that are off need no control word;
    // without it bold would run on into the next fragment.
    QByteArray out("\\plain");
    appendNumber(out, "f", tables.fontIndex(familyOf(format, tables.documentFont())));
    // \fs counts half points: 10.5 points become \fs21, and sizes in between go to the nearest
    // half.
    appendNumber(out, "fs", std::lround(pointSizeOf(format, tables.documentFont()) * 2));
    if (format.fontWeight() >= QFont::DemiBold)
        out += "\\b";
    if (format.fontItalic())
        out += "\\i";
    if (format.fontUnderline())
        out += "\\ul";
    if (format.fontStrikeOut())
        out += "\\strike";
    if (const int colour = tables.colourIndex(format))
        appendNumber(out, "cf", colour);
    // The blank ends the last control word and is swallowed by the reader, so text starting with a
    // letter or digit is not taken into that word.
    out += ' ';
    return out;
}

QByteArray paragraphFormat(Tables& tables, const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    // \pard resets the paragraph to its defaults, which is why zero indents can be left out below.
    QByteArray out("\\pard");
    switch (format.alignment() & Qt::AlignHorizontal_Mask) {
    case Qt::AlignHCenter:
        out += "\\qc";
        break;
    case Qt::AlignRight:
        out += "\\qr";
        break;
    case Qt::AlignJustify:
        out += "\\qj";
        break;
    default:
        out += "\\ql";
        break;
    }
    const TwipIndents twips = twipsOf(format);
    if (twips.fi)
        appendNumber(out, "fi", twips.fi);
    if (twips.li)
        appendNumber(out, "li", twips.li);
    if (twips.ri)
        appendNumber(out, "ri", twips.ri);
    if (block.textList()) {
        const QByteArray font = QByteArray::number(tables.fontIndex(QString::fromLatin1(BulletFont)));
        // The bullet text for readers without bullets, then the bullet itself.
        out += "{\\pntext\\f" + font + "\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + font + "\\pnindent0{\\pntxtb\\'b7}}";
    }
    return out;
}

} // namespace

QByteArray rtfEscaped(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator || u == '\n') {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            continue; // control characters have no place in the text
        } else if (canEncode(QString(c), Codepage::Windows1252)) {
            // The check above makes sure there is a byte to take; ü, 0xFC in Windows-1252, becomes
            // \'fc.
            out += hexByte(static_cast<unsigned char>(toAnsi(QString(c)).at(0)));
        } else {
            // \u takes a signed 16-bit number; surrogate halves go one by one.
            appendNumber(out, "u", static_cast<int16_t>(u));
            out += '?';
        }
    }
    return out;
}

QByteArray writeRtf(const QTextDocument& document)
{
    Tables tables(document);
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        body += paragraphFormat(tables, block);
        bool any = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Embedded objects (images) have no place in our files.
            const QString text = QString(fragment.text()).remove(QChar::ObjectReplacementCharacter);
            if (text.isEmpty())
                continue;
            body += characterFormat(tables, fragment.charFormat());
            body += rtfEscaped(text);
            // Set after the empty check, so a paragraph holding just images counts as empty too
            // and gets its format below.
            any = true;
        }
        // An empty paragraph keeps the format that typing in it would get.
        if (!any)
            body += characterFormat(tables, block.charFormat());
        // Every paragraph ends with \par, the last one too, as word processors write it.
        body += "\\par\n";
    }
    QByteArray out("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1");
    // Must follow the body: the walk in Tables does not register the colour of an empty paragraph,
    // so it enters the table while the body is built, and an earlier header could lack the entry
    // its \cf points to.
    out += tables.header();
    out += "\n";
    out += body;
    out += "}\n";
    return out;
}

} // namespace kh::richtext
