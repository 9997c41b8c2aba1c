/*
 * Builds a text document from RTF bytes in one pass over the tokenizer's tokens. The reader keeps
 * a stack of group states, lets control words change the topmost one, and gathers text in runs
 * until a paragraph ends and is written through a cursor. Character formats and destinations
 * follow the groups, whereas paragraph formats and the font and colour tables hold for the whole
 * file. Fonts and colours are looked up when a paragraph is written, so the tables must come
 * before the text that uses them.
 */
#include "core/richtext/RtfReader.h"

#include "core/base/Codepage.h"
#include "core/richtext/RtfTokenizer.h"
#include "core/richtext/TextUnits.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <vector>

namespace kh::richtext {

namespace {

// Deeper groups share the deepest state: real files nest a few levels.
constexpr std::size_t MaxGroupDepth = 256;
// Sizes and indents beyond what a page can hold are cut to that.
constexpr int MaxHalfPoints = 3276;
// 1440 twips make an inch, so this is 22 inches.
constexpr int MaxIndentTwips = 31680;
constexpr int MaxUnicodeSkip = 16;

// Tells where the content of a group goes. Bullet drops its text but still obeys its control
// words, because \pnlvlblt stands inside the \pn group; Skip ignores both.
enum class Destination { Text, FontTable, ColourTable, Bullet, Skip };

// The initial values are also what \plain returns to: default font, 24 half-points (12 pt) and no
// emphasis.
struct CharacterState
{
    int font = -1; // -1: the document's default font (\deff)
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int colour = 0; // 0: automatic
    bool operator==(const CharacterState&) const = default;
};

// Copied when a group opens and dropped when it closes, which brings back the outer formats,
// destination and fallback count.
struct GroupState
{
    CharacterState chars;
    Destination destination = Destination::Text;
    int unicodeSkip = 1;
};

// Lies outside the group stack: it carries over from paragraph to paragraph, and closing a group
// does not undo it; \pard resets it.
struct ParagraphState
{
    Qt::Alignment alignment = Qt::AlignLeft;
    TwipIndents twips;
    bool bullet = false;
};

// A stretch of text in one character state, kept until its paragraph ends.
struct Run
{
    QString text;
    CharacterState chars;
};

// Destinations whose content is not the document's text.
const QSet<QByteArray>& skippedDestinations()
{
    static const QSet<QByteArray> words{
        "stylesheet", "info",       "pict",      "object",   "header",   "headerl",  "headerr",
        "headerf",    "footer",     "footerl",   "footerr",  "footerf",  "footnote", "annotation",
        "pntext",     "pntxtb",     "pntxta",    "listtext", "listtable", "listoverridetable",
        "falt",       "xe",         "tc",        "txe",      "rxe",      "revtbl",   "rsidtbl",
        "themedata",  "colorschememapping", "datastore", "latentstyles", "fldinst", "bkmkstart",
        "bkmkend",    "generator",  "filetbl",   "template", "comment"};
    return words;
}

int clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// \b and \b1 switch on, \b0 switches off.
bool switchOn(const RtfToken& token)
{
    return !token.hasNumber || token.number != 0;
}

// Gives the text a control word stands for, or an empty string for a word that stands for none.
// Cells become tabs, so that a table row, ended by \row, reads as one tabbed paragraph.
QString textOf(const QByteArray& word)
{
    static const QHash<QByteArray, QString> symbols{
        {"tab", QStringLiteral("\t")},        {"cell", QStringLiteral("\t")},
        {"line", QString(QChar::LineSeparator)}, {"emdash", QString(QChar(0x2014))},
        {"endash", QString(QChar(0x2013))},   {"bullet", QString(QChar(0x2022))},
        {"lquote", QString(QChar(0x2018))},   {"rquote", QString(QChar(0x2019))},
        {"ldblquote", QString(QChar(0x201C))}, {"rdblquote", QString(QChar(0x201D))},
        {"emspace", QStringLiteral(" ")},     {"enspace", QStringLiteral(" ")},
    };
    return symbols.value(word);
}

// Holds the state of a single read. run() uses up the tokens, so each file needs a new object.
class Reader
{
public:
    Reader(const QByteArray& rtf, QTextDocument& document)
        : m_tokens(rtf), m_document(document), m_cursor(&document), m_size(rtf.size())
    {
    }

    RtfReadResult run()
    {
        RtfReadResult result;
        for (;;) {
            const RtfToken token = m_tokens.next();
            if (token.kind == RtfToken::End) {
                // The root group never closed: the file broke off here.
                result = {false, m_size};
                break;
            }
            if (token.kind == RtfToken::Fault) {
                result = {false, token.offset};
                break;
            }
            if (!handle(token)) {
                // handle() returns false for the regular end as well as for trouble; only trouble
                // sets an offset, so otherwise the result stays complete.
                if (m_stoppedAt >= 0)
                    result = {false, m_stoppedAt};
                break;
            }
        }
        // A file that broke off keeps its last paragraph.
        if (!m_runs.isEmpty() && !m_groups.empty())
            endParagraph();
        return result;
    }

private:
    // Needs an open group; handle() turns away everything that comes before the first one.
    GroupState& state() { return m_groups.back(); }

    // False once the root group closed (or the file held a fault).
    bool handle(const RtfToken& token)
    {
        if (token.kind == RtfToken::GroupOpen) {
            m_pendingSkip = 0;
            m_starred = false;
            if (m_groups.empty())
                m_groups.emplace_back();
            else if (m_groups.size() < MaxGroupDepth)
                m_groups.push_back(m_groups.back());
            else
                ++m_overflow;
            return true;
        }
        // Anything but an opening brace at the very start, a stray closing brace included, ends
        // the reading here.
        if (m_groups.empty()) {
            m_stoppedAt = token.offset;
            return false;
        }
        if (token.kind == RtfToken::GroupClose) {
            m_pendingSkip = 0;
            m_starred = false;
            // Groups beyond the limit have no entry of their own. With 258 open, 256 are stored
            // and the count is 2, so the first two closing braces only count down and the third
            // pops.
            if (m_overflow > 0) {
                --m_overflow;
                return true;
            }
            // Picks up a font name whose semicolon is missing; after a regular entry the name is
            // already empty and nothing happens.
            if (state().destination == Destination::FontTable)
                commitFont();
            // The root's last paragraph ends with the root, in the root's format.
            if (m_groups.size() == 1 && !m_runs.isEmpty())
                endParagraph();
            m_groups.pop_back();
            // Closing the root ends the reading, so bytes after it are ignored.
            return !m_groups.empty();
        }
        // Must come before the Skip test: braces within the binary data of a skipped picture would
        // otherwise be counted as groups.
        if (token.kind == RtfToken::Word && token.word == "bin") {
            // Binary data is no RTF at all, whatever the destination.
            if (!m_tokens.skipBytes(token.hasNumber ? token.number : 0)) {
                m_stoppedAt = m_size;
                return false;
            }
            return true;
        }
        if (state().destination == Destination::Skip)
            return true;
        if (m_pendingSkip > 0) {
            // The fallback of a \u character: one token is one character.
            --m_pendingSkip;
            return true;
        }
        switch (token.kind) {
        case RtfToken::Word:
            word(token);
            break;
        case RtfToken::Symbol:
            symbol(token.symbol);
            break;
        case RtfToken::HexByte:
            text(fromAnsi(QByteArray(1, char(token.byte))));
            break;
        case RtfToken::Text:
            textByte(token.byte);
            break;
        default:
            break;
        }
        return true;
    }

    void textByte(unsigned char byte)
    {
        // In the tables a semicolon ends an entry and is not part of a name.
        if (state().destination == Destination::FontTable && byte == ';')
            return commitFont();
        if (state().destination == Destination::ColourTable && byte == ';')
            return commitColour();
        if (byte == '\t')
            return text(QStringLiteral("\t"));
        // Other control characters have no place in the document; the tab was taken out above.
        if (byte < 0x20)
            return;
        text(fromAnsi(QByteArray(1, char(byte))));
    }

    void text(const QString& text)
    {
        switch (state().destination) {
        case Destination::FontTable:
            m_fontName += text;
            break;
        case Destination::Text:
            // Text arrives one byte at a time, so without this merging every character would
            // become a run of its own.
            if (!m_runs.isEmpty() && m_runs.back().chars == state().chars)
                m_runs.back().text += text;
            else
                m_runs.append(Run{text, state().chars});
            break;
        default:
            break;
        }
    }

    void symbol(char c)
    {
        switch (c) {
        case '*':
            // Remembered until the next control word or brace, since \* marks the destination word
            // that follows it.
            m_starred = true;
            break;
        case '\\':
        case '{':
        case '}':
            text(QString(QChar::fromLatin1(c)));
            break;
        case '~':
            text(QString(QChar(0x00A0)));
            break;
        case '_':
            text(QString(QChar(0x2011)));
            break;
        case '\r':
        // A backslash before a line end means the same as \par.
        case '\n':
            if (state().destination == Destination::Text)
                endParagraph();
            break;
        default:
            break; // optional hyphens, index marks: nothing to show
        }
    }

    // Switches the current group to the destination the word names and returns false for ordinary
    // words. The known names are tested before the star, so that {\*\pn ...} still delivers its
    // bullet. The star is used up by any word, or it would turn a later one into an unknown
    // destination.
    bool startsDestination(const QByteArray& name)
    {
        const bool starred = m_starred;
        m_starred = false;
        if (name == "fonttbl") {
            state().destination = Destination::FontTable;
        } else if (name == "colortbl") {
            state().destination = Destination::ColourTable;
        } else if (name == "pn") {
            state().destination = Destination::Bullet;
        } else if (starred || skippedDestinations().contains(name)) {
            // An ignorable destination we do not know goes whole.
            state().destination = Destination::Skip;
        } else {
            return false;
        }
        return true;
    }

    void word(const RtfToken& token)
    {
        const QByteArray& name = token.word;
        if (startsDestination(name))
            return;
        const int n = token.number;
        CharacterState& chars = state().chars;
        if (name == "u") {
            // \u takes a signed 16-bit number.
            const int unit = n < 0 ? n + 65536 : n;
            if (unit > 0 && unit <= 0xFFFF)
                text(QString(QChar(char16_t(unit))));
            m_pendingSkip = state().unicodeSkip;
        } else if (name == "uc") {
            state().unicodeSkip = clamp(n, 0, MaxUnicodeSkip);
        } else if (name == "deff") {
            m_defaultFont = n;
        } else if (name == "f") {
            // Inside the font table \f names the entry being defined, elsewhere it selects a font.
            // A name still pending belongs to the previous number and is stored first.
            if (state().destination == Destination::FontTable) {
                commitFont();
                m_fontEntry = n;
            } else {
                chars.font = n;
            }
        } else if (name == "red" || name == "green" || name == "blue") {
            (name == "red" ? m_red : name == "green" ? m_green : m_blue) = clamp(n, 0, 255);
            m_colourGiven = true;
        } else if (name == "plain") {
            chars = CharacterState{};
        } else if (name == "b") {
            chars.bold = switchOn(token);
        } else if (name == "i") {
            chars.italic = switchOn(token);
        } else if (name == "ul" || name == "uld" || name == "uldb" || name == "ulw" || name == "uldash") {
            chars.underline = switchOn(token);
        } else if (name == "ulnone") {
            chars.underline = false;
        } else if (name == "strike") {
            chars.strike = switchOn(token);
        } else if (name == "fs") {
            // A size of zero or less leaves the current one in force.
            if (n > 0)
                chars.halfPoints = std::min(n, MaxHalfPoints);
        } else if (name == "cf") {
            chars.colour = std::max(n, 0);
        } else {
            paragraphWord(token);
        }
    }

    // Handles what word() did not recognise. A word unknown here too is ignored, while its group's
    // text is still read.
    void paragraphWord(const RtfToken& token)
    {
        const QByteArray& name = token.word;
        const int n = token.number;
        if (name == "pard") {
            m_paragraph = ParagraphState{};
        } else if (name == "ql") {
            m_paragraph.alignment = Qt::AlignLeft;
        } else if (name == "qc") {
            m_paragraph.alignment = Qt::AlignHCenter;
        } else if (name == "qr") {
            m_paragraph.alignment = Qt::AlignRight;
        } else if (name == "qj") {
            m_paragraph.alignment = Qt::AlignJustify;
        } else if (name == "fi") {
            m_paragraph.twips.fi = clamp(n, -MaxIndentTwips, MaxIndentTwips);
        } else if (name == "li") {
            m_paragraph.twips.li = clamp(n, -MaxIndentTwips, MaxIndentTwips);
        } else if (name == "ri") {
            m_paragraph.twips.ri = clamp(n, -MaxIndentTwips, MaxIndentTwips);
        } else if (name == "pnlvlblt") {
            m_paragraph.bullet = true;
        } else if (name == "ls") {
            // Any positive list number counts as a bullet, and \ls0 takes the paragraph out of the
            // list.
            m_paragraph.bullet = n > 0;
        } else if (name == "par" || name == "sect" || name == "page" || name == "row") {
            // Paragraph ends within tables or bullet descriptions must not reach the document.
            if (state().destination == Destination::Text)
                endParagraph();
        } else if (const QString symbolText = textOf(name); !symbolText.isEmpty()) {
            text(symbolText);
        }
    }

    void commitFont()
    {
        const QString name = m_fontName.trimmed();
        // The first name given for a number wins; later ones are dropped.
        if (!name.isEmpty() && !m_fonts.contains(m_fontEntry))
            m_fonts.insert(m_fontEntry, name);
        m_fontName.clear();
    }

    void commitColour()
    {
        // An entry without components, usually the first, becomes an invalid colour meaning
        // automatic, whereas \red0\green0\blue0; is a real black. It is appended all the same,
        // because \cf counts entries by position.
        m_colours.append(m_colourGiven ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_colourGiven = false;
    }

    QTextCharFormat charFormat(const CharacterState& chars) const
    {
        QTextCharFormat format;
        // An unknown font number falls back to the \deff font; if the table lacks that one too, no
        // family is set.
        const int font = chars.font >= 0 && m_fonts.contains(chars.font) ? chars.font : m_defaultFont;
        if (m_fonts.contains(font))
            setFamily(format, m_fonts.value(font));
        format.setFontPointSize(chars.halfPoints / 2.0);
        format.setFontWeight(chars.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(chars.italic);
        format.setFontUnderline(chars.underline);
        format.setFontStrikeOut(chars.strike);
        // Numbers past the end of the table and automatic entries leave the text without a colour
        // of its own.
        if (chars.colour > 0 && chars.colour < m_colours.size() && m_colours[chars.colour].isValid())
            format.setForeground(m_colours[chars.colour]);
        return format;
    }

    // Writes the collected runs as one paragraph in the current paragraph format; without runs it
    // makes an empty paragraph. The first call fills the block that a cleared document already
    // has, later ones insert a block before their text, so no empty paragraph is left over at the
    // end.
    void endParagraph()
    {
        QTextBlockFormat block;
        block.setAlignment(m_paragraph.alignment);
        setTwips(block, m_paragraph.twips);
        const QTextCharFormat endFormat = charFormat(state().chars);
        if (m_firstBlock) {
            m_cursor.setBlockFormat(block);
            m_cursor.setBlockCharFormat(endFormat);
            m_firstBlock = false;
        } else {
            m_cursor.insertBlock(block, endFormat);
        }
        for (const Run& run : std::as_const(m_runs))
            m_cursor.insertText(run.text, charFormat(run.chars));
        m_runs.clear();
        // A paragraph without a bullet ends the list, and the next one with a bullet starts a new
        // list.
        if (!m_paragraph.bullet) {
            m_list = nullptr;
        } else if (m_list) {
            m_list->add(m_cursor.block());
        } else {
            QTextListFormat list;
            list.setStyle(QTextListFormat::ListDisc);
            list.setIndent(1);
            m_list = m_cursor.createList(list);
        }
    }

    RtfTokenizer m_tokens;
    QTextDocument& m_document;
    QTextCursor m_cursor;
    qsizetype m_size;
    // Offset of the trouble that ended the reading; -1 while there is none.
    qsizetype m_stoppedAt = -1;

    std::vector<GroupState> m_groups;
    // Number of open groups beyond MaxGroupDepth.
    int m_overflow = 0;
    bool m_starred = false;
    int m_pendingSkip = 0;

    ParagraphState m_paragraph;
    QList<Run> m_runs;
    bool m_firstBlock = true;
    // The list of the preceding bullet paragraph; owned by the document, null when that paragraph
    // had no bullet.
    QTextList* m_list = nullptr;

    QHash<int, QString> m_fonts;
    int m_defaultFont = 0;
    int m_fontEntry = 0;
    QString m_fontName;
    QList<QColor> m_colours;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    // Whether the colour entry being read has named a component.
    bool m_colourGiven = false;
};

} // namespace

bool isRtf(const QByteArray& bytes)
{
    return bytes.startsWith("{\\rtf");
}

RtfReadResult readRtf(const QByteArray& rtf, QTextDocument& document)
{
    // Undo stays off while the content is replaced, then returns to what the caller had.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    // Bytes that are not RTF leave the document empty and report a stop at offset 0.
    RtfReadResult result{false, 0};
    if (isRtf(rtf))
        result = Reader(rtf, document).run();
    document.setUndoRedoEnabled(undo);
    return result;
}

} // namespace kh::richtext
