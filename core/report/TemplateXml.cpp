/*
 * Converts report templates from XML to a ReportTemplate and back. Reader walks the stream once,
 * recursing for nested sections; it checks values as it meets them but sets the geometry of bands
 * and items aside until the page size is certain. Writer walks the finished structure and leaves
 * out empty strings and false flags, which Reader fills in again as defaults. A refusal while
 * reading is thrown as a ReportError, so the caller never gets half a template. The file functions
 * at the end add disk access to these two.
 */
#include "core/report/TemplateXml.h"

#include "core/report/ReportError.h"
#include "core/report/TemplateStore.h"

#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kh::report {

namespace {

// One table serves both directions: Reader looks up the kind for a tag, Writer the tag for a kind.
// A kind without an entry would be written as "text", and its own tag would be refused on reading.
struct KindName
{
    ItemKind kind;
    const char* tag;
};
constexpr KindName itemTags[] = {
    {ItemKind::Text, "text"},   {ItemKind::Field, "field"}, {ItemKind::Expression, "expression"},
    {ItemKind::System, "system"}, {ItemKind::Line, "line"},   {ItemKind::Box, "box"},
    {ItemKind::Image, "image"}, {ItemKind::RichText, "richText"},
};

// Sections deeper than this are no report but an attack on the stack: every
// level costs a recursion while reading and while laying out.
constexpr int MaxSectionDepth = 32;
// Pages larger than A0 (841 x 1189 mm) are refused, with room to spare.
constexpr double MaxPageSide = 1500.0;
// A point is 1/72 inch and an inch 25.4 mm, so 12 pt are about 4.23 mm.
constexpr double PointInMm = 25.4 / 72.0;

// Reads one document per object, since stream position and collected placements are not reset.
// Each read function for an element is called with the stream on its start tag and must leave it
// on the matching end tag; the readNextStartElement loops of the callers rely on this to find the
// next sibling.
class Reader
{
public:
    explicit Reader(const QByteArray& xml) : m_xml(xml) {}

    ReportTemplate read()
    {
        ReportTemplate report;
        // Input that is empty or breaks off before the first element ends here too, with the same
        // message as a wrong root element.
        if (!m_xml.readNextStartElement() || m_xml.name() != u"report")
            fail(QStringLiteral("Kein Report (Element <report> erwartet)"));
        report.name = m_xml.attributes().value(QLatin1String("name")).toString();
        bool sawSection = false;
        // The children may come in any order. The loop ends at </report>, but also at the first
        // XML error.
        while (m_xml.readNextStartElement()) {
            const auto tag = m_xml.name();
            if (tag == u"page")
                readPage(report.page);
            else if (tag == u"title")
                report.title = readBand();
            else if (tag == u"pageHeader")
                report.pageHeader = readBand();
            else if (tag == u"section") {
                // Only a second section is refused; without one, report.main keeps its initial
                // state.
                if (sawSection)
                    fail(QStringLiteral("Nur ein <section> auf oberster Ebene erlaubt"));
                report.main = readSection();
                sawSection = true;
            } else if (tag == u"summary")
                report.summary = readBand();
            else if (tag == u"pageFooter")
                report.pageFooter = readBand();
            else
                unexpected();
        }
        // The loops in readBand, readGroup and readSection take an XML error for the end of their
        // element and return normally. This check turns it into an exception, so it must stay
        // ahead of the return.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        checkPlacement(report.page);
        return report;
    }

private:
    // Where an item or band stands; checked against the page once the whole
    // template is read (the <page> element may come after the bands).
    struct Placement
    {
        // Kept because the stream stands at the end of the document when the check runs, and its
        // own line number would then point there.
        qint64 line = 0;
        bool band = false;
        double x = 0, y = 0, width = 0, height = 0, fontSize = 0, lineWidth = 0;
    };

    // Reports the line the stream has reached, while failAt takes a remembered one. Neither
    // returns, which is why flag() can end in a call to fail() without a return value.
    [[noreturn]] void fail(const QString& what) { failAt(m_xml.lineNumber(), what); }
    [[noreturn]] static void failAt(qint64 line, const QString& what)
    {
        throw ReportError(QStringLiteral("Reportvorlage Zeile %1: %2").arg(line).arg(what));
    }

    // Compares the collected geometry with the final page. x counts from the left margin and may
    // reach back into it: with a width of 210 and a left margin of 10, items may span -10 to 200.
    // y starts at 0 and is limited by the full page height, not by the height of the band.
    void checkPlacement(const PageSetup& page)
    {
        const double left = -page.marginLeft;
        const double right = page.width - page.marginLeft;
        for (const Placement& p : m_placements) {
            if (p.band) {
                if (p.height > page.height)
                    failAt(p.line, QStringLiteral("Band höher als die Seite"));
                // For a band only the height is filled in; the other values are zeros without
                // meaning.
                continue;
            }
            // Width and height may be negative, as for a line drawn backwards: x 50 with width -20
            // covers 30 to 50.
            const double x0 = std::min(p.x, p.x + p.width), x1 = std::max(p.x, p.x + p.width);
            const double y0 = std::min(p.y, p.y + p.height), y1 = std::max(p.y, p.y + p.height);
            if (x0 < left || x1 > right || y0 < 0 || y1 > page.height)
                failAt(p.line, QStringLiteral("Element außerhalb der Seite"));
            // Font sizes are in points, the page in millimetres; a page 297 mm high allows up to
            // about 841 pt.
            if (p.fontSize * PointInMm > page.height)
                failAt(p.line, QStringLiteral("Schriftgröße größer als die Seite"));
            if (p.lineWidth > page.width)
                failAt(p.line, QStringLiteral("Linienstärke größer als die Seite"));
        }
    }
    [[noreturn]] void unexpected() { fail(QStringLiteral("unbekanntes Element <%1>").arg(m_xml.name())); }

    // A missing and an empty attribute both give def. The conversion follows the C locale: "12.5"
    // is a number, "12,5" is refused.
    double number(const char* attr, double def)
    {
        const auto text = m_xml.attributes().value(QLatin1String(attr));
        if (text.isEmpty())
            return def;
        bool ok = false;
        const double value = text.toDouble(&ok);
        // "nan" and "inf" read as numbers but place nothing anywhere.
        if (!ok || !std::isfinite(value))
            fail(QStringLiteral("%1=\"%2\" ist keine Zahl").arg(QLatin1String(attr), text));
        return value;
    }
    // The comparison is case-sensitive, so "True" is an error and not a silent false.
    bool flag(const char* attr, bool def)
    {
        const auto text = m_xml.attributes().value(QLatin1String(attr));
        if (text.isEmpty())
            return def;
        if (text == u"true" || text == u"1")
            return true;
        if (text == u"false" || text == u"0")
            return false;
        fail(QStringLiteral("%1=\"%2\" ist weder true noch false").arg(QLatin1String(attr), text));
    }
    QString string(const char* attr) { return m_xml.attributes().value(QLatin1String(attr)).toString(); }

    void readPage(PageSetup& page)
    {
        // Attributes that are not given leave the value that page already has, here and in the
        // lines below.
        page.width = number("width", page.width);
        page.height = number("height", page.height);
        page.marginLeft = number("marginLeft", page.marginLeft);
        page.marginTop = number("marginTop", page.marginTop);
        page.marginRight = number("marginRight", page.marginRight);
        page.marginBottom = number("marginBottom", page.marginBottom);
        if (page.width > MaxPageSide || page.height > MaxPageSide)
            fail(QStringLiteral("Seitenformat größer als %1 mm").arg(MaxPageSide));
        if (page.marginLeft < 0 || page.marginTop < 0 || page.marginRight < 0 || page.marginBottom < 0)
            fail(QStringLiteral("negativer Seitenrand"));
        // Margins may not use up the page: a height of 297 with 150 above and 147 below leaves 0
        // and is refused.
        if (page.width <= 0 || page.height <= 0 || page.contentWidth() <= 0
            || page.height - page.marginTop - page.marginBottom <= 0)
            fail(QStringLiteral("Seitenformat ohne Druckbereich"));
        // Moves on to </page>. Without it the loop in read() would meet that end tag next, take it
        // for the end of the report and drop everything after it.
        m_xml.skipCurrentElement();
    }

    Band readBand()
    {
        Band band;
        band.height = number("height", 0);
        if (band.height < 0)
            fail(QStringLiteral("negative Bandhöhe"));
        // Recorded before the items are read, because they move the line number on.
        m_placements.push_back({m_xml.lineNumber(), true, 0, 0, 0, band.height, 0, 0});
        while (m_xml.readNextStartElement())
            band.items.append(readItem());
        return band;
    }

    // Reads one item element of any kind. The attributes are shared by all kinds, so one that a
    // kind has no use for is still read and checked.
    Item readItem()
    {
        Item item;
        bool known = false;
        for (const auto& kn : itemTags)
            if (m_xml.name() == QLatin1String(kn.tag)) {
                item.kind = kn.kind;
                known = true;
            }
        if (!known)
            unexpected();
        item.x = number("x", 0);
        item.y = number("y", 0);
        item.width = number("width", 0);
        // A line without a height is horizontal; other kinds get 5 mm.
        item.height = number("height", item.kind == ItemKind::Line ? 0 : 5);
        item.pipeline = string("pipeline");
        item.field = string("field");
        item.format = string("format");
        item.stretch = flag("stretch", false);
        item.lineWidth = number("lineWidth", item.lineWidth);
        item.imageFile = string("file");
        item.name = string("name");
        // Rich text stretches whatever the attribute says; Writer therefore leaves the attribute
        // out for this kind.
        if (item.kind == ItemKind::RichText)
            item.stretch = true;
        // Pictures come from the template's own folder only.
        if (!item.imageFile.isEmpty() && !isPlainFileName(item.imageFile))
            fail(QStringLiteral("file=\"%1\" ist kein Dateiname im Vorlagenordner").arg(item.imageFile));
        // No font attribute leaves the family a new Item starts with; the size below works the
        // same way.
        if (const auto family = string("font"); !family.isEmpty())
            item.font.family = family;
        item.font.size = number("size", item.font.size);
        if (item.font.size <= 0)
            fail(QStringLiteral("Schriftgröße muss positiv sein"));
        if (item.lineWidth < 0)
            fail(QStringLiteral("negative Linienstärke"));
        // Stored after the checks on size and line width, so checkPlacement only has to compare
        // against upper limits for these two.
        m_placements.push_back(
            {m_xml.lineNumber(), false, item.x, item.y, item.width, item.height, item.font.size, item.lineWidth});
        item.font.bold = flag("bold", false);
        item.font.italic = flag("italic", false);
        item.font.underline = flag("underline", false);
        const auto align = m_xml.attributes().value(QLatin1String("align"));
        if (align.isEmpty() || align == u"left")
            item.align = Align::Left;
        else if (align == u"center")
            item.align = Align::Center;
        else if (align == u"right")
            item.align = Align::Right;
        else
            fail(QStringLiteral("align=\"%1\" unbekannt").arg(align));
        if (item.kind == ItemKind::Field && item.field.isEmpty())
            fail(QStringLiteral("<field> ohne field-Attribut"));
        // Steps on to the end tag, after which the attributes are gone; they all have to be read
        // above this line. An element nested inside an item is an error.
        const QString body = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            fail(m_xml.errorString());
        // Line breaks and indentation within the Base64 text do no harm, as the decoder skips
        // characters outside its alphabet.
        if (item.kind == ItemKind::Image)
            item.imageData = QByteArray::fromBase64(body.trimmed().toLatin1());
        else
            item.text = body;
        return item;
    }

    // Reads one group level. The field is required; header and footer may each be missing and then
    // stay default bands.
    Group readGroup()
    {
        Group group;
        group.field = string("field");
        if (group.field.isEmpty())
            fail(QStringLiteral("<group> ohne field-Attribut"));
        group.newPage = flag("newPage", false);
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"header")
                group.header = readBand();
            else if (m_xml.name() == u"footer")
                group.footer = readBand();
            else
                unexpected();
        }
        return group;
    }

    Section readSection()
    {
        // Counted on entry, so 32 nested levels pass and the 33rd is refused. A throw leaves the
        // counter raised, which does not matter because the Reader is given up with it.
        if (++m_sectionDepth > MaxSectionDepth)
            fail(QStringLiteral("mehr als %1 ineinander geschachtelte <section>").arg(MaxSectionDepth));
        Section section;
        section.pipeline = string("pipeline");
        section.masterField = string("masterField");
        section.detailField = string("detailField");
        // True when exactly one of the two is empty; both or neither is accepted.
        if (section.masterField.isEmpty() != section.detailField.isEmpty())
            fail(QStringLiteral("masterField und detailField nur gemeinsam"));
        while (m_xml.readNextStartElement()) {
            const auto tag = m_xml.name();
            if (tag == u"header")
                section.header = readBand();
            else if (tag == u"group")
                section.groups.append(readGroup());
            else if (tag == u"detail")
                section.detail = readBand();
            else if (tag == u"section") {
                // The top section may go without a pipeline, so the requirement is checked here
                // and not in readSection. The child has been read by then, and the line reported
                // is that of its end tag.
                Section child = readSection();
                if (child.pipeline.isEmpty())
                    fail(QStringLiteral("eingebettete <section> ohne pipeline"));
                section.children.append(child);
            } else if (tag == u"footer")
                section.footer = readBand();
            else
                unexpected();
        }
        // Makes the counter measure depth, not number: 40 sections side by side count as one
        // level.
        --m_sectionDepth;
        return section;
    }

    QXmlStreamReader m_xml;
    int m_sectionDepth = 0;
    // Filled in document order, so the first misplaced element in the text is the one reported.
    std::vector<Placement> m_placements;
};

// Writes the elements that Reader understands. An attribute added here needs its counterpart
// there, and one left out here must have the same default there.
class Writer
{
public:
    // Output goes straight into the caller's array, which must outlive the Writer.
    explicit Writer(QByteArray* out) : m_xml(out)
    {
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(2);
    }

    // Page and main section are always written, bands only when they are not empty. Reader does
    // not depend on the order of these elements.
    void write(const ReportTemplate& report)
    {
        m_xml.writeStartDocument();
        m_xml.writeStartElement(QStringLiteral("report"));
        if (!report.name.isEmpty())
            m_xml.writeAttribute(QStringLiteral("name"), report.name);
        m_xml.writeStartElement(QStringLiteral("page"));
        num("width", report.page.width);
        num("height", report.page.height);
        num("marginLeft", report.page.marginLeft);
        num("marginTop", report.page.marginTop);
        num("marginRight", report.page.marginRight);
        num("marginBottom", report.page.marginBottom);
        m_xml.writeEndElement();
        band("pageHeader", report.pageHeader);
        band("title", report.title);
        section(report.main);
        band("summary", report.summary);
        band("pageFooter", report.pageFooter);
        m_xml.writeEndElement();
        m_xml.writeEndDocument();
    }

private:
    // Ten significant digits drop rounding noise: 0.1 + 0.2 is written as 0.3. The decimal point
    // does not depend on the system locale, as number() in Reader expects.
    void num(const char* name, double value)
    {
        m_xml.writeAttribute(QLatin1String(name), QString::number(value, 'g', 10));
    }
    void str(const char* name, const QString& value)
    {
        if (!value.isEmpty())
            m_xml.writeAttribute(QLatin1String(name), value);
    }
    // Only true is written, which fits because Reader calls its flag() with false as the default
    // throughout.
    void flag(const char* name, bool value)
    {
        if (value)
            m_xml.writeAttribute(QLatin1String(name), QStringLiteral("true"));
    }

    void band(const char* tag, const Band& b)
    {
        if (b.isEmpty())
            return;
        m_xml.writeStartElement(QLatin1String(tag));
        num("height", b.height);
        for (const Item& it : b.items)
            item(it);
        m_xml.writeEndElement();
    }

    void item(const Item& it)
    {
        // Stays in place for a kind that itemTags does not list.
        const char* tag = "text";
        for (const auto& kn : itemTags)
            if (kn.kind == it.kind)
                tag = kn.tag;
        m_xml.writeStartElement(QLatin1String(tag));
        num("x", it.x);
        num("y", it.y);
        num("width", it.width);
        num("height", it.height);
        str("pipeline", it.pipeline);
        str("field", it.field);
        str("format", it.format);
        if (it.kind != ItemKind::RichText)
            flag("stretch", it.stretch);
        // Other kinds lose a line width that was set; on reading they get the one of a new Item.
        if (it.kind == ItemKind::Line || it.kind == ItemKind::Box)
            num("lineWidth", it.lineWidth);
        str("file", it.imageFile);
        str("name", it.name);
        // A fresh FontSpec is the yardstick, and only what differs from it is written. Reader
        // falls back on the font of a new Item, so the two must agree; changing these defaults
        // also changes how stored templates without the attributes look.
        const FontSpec def;
        if (it.font.family != def.family)
            str("font", it.font.family);
        if (it.font.size != def.size)
            num("size", it.font.size);
        flag("bold", it.font.bold);
        flag("italic", it.font.italic);
        flag("underline", it.font.underline);
        if (it.align == Align::Center)
            str("align", QStringLiteral("center"));
        else if (it.align == Align::Right)
            str("align", QStringLiteral("right"));
        // Image bytes are carried as Base64 text in the element body, where the other kinds keep
        // their text.
        if (it.kind == ItemKind::Image)
            m_xml.writeCharacters(QString::fromLatin1(it.imageData.toBase64()));
        else
            m_xml.writeCharacters(it.text);
        m_xml.writeEndElement();
    }

    void group(const Group& g)
    {
        m_xml.writeStartElement(QStringLiteral("group"));
        str("field", g.field);
        flag("newPage", g.newPage);
        band("header", g.header);
        band("footer", g.footer);
        m_xml.writeEndElement();
    }

    // Mirrors readSection and calls itself for the children. The order among groups and among
    // children is kept on reading, since Reader appends them as they come.
    void section(const Section& s)
    {
        m_xml.writeStartElement(QStringLiteral("section"));
        str("pipeline", s.pipeline);
        str("masterField", s.masterField);
        str("detailField", s.detailField);
        band("header", s.header);
        for (const Group& g : s.groups)
            group(g);
        band("detail", s.detail);
        for (const Section& child : s.children)
            section(child);
        band("footer", s.footer);
        m_xml.writeEndElement();
    }

    QXmlStreamWriter m_xml;
};

} // namespace

// Uses a new Reader for each call, so no depth or placement carries over from another template.
ReportTemplate readTemplate(const QByteArray& xml)
{
    return Reader(xml).read();
}

ReportTemplate loadTemplateFile(const QString& path)
{
    QString error;
    // A template is read like its pictures: a link could lead out of the
    // tenant's REPORTS folder.
    const auto bytes = readRegularFile(path, true, &error);
    if (!bytes)
        throw ReportError(QStringLiteral("Reportvorlage %1 kann nicht gelesen werden: %2").arg(path, error));
    return readTemplate(*bytes);
}

QByteArray writeTemplate(const ReportTemplate& report)
{
    QByteArray out;
    // The temporary Writer is gone at the end of this statement, before out is returned.
    Writer(&out).write(report);
    return out;
}

void saveTemplateFile(const ReportTemplate& report, const QString& path)
{
    QSaveFile file(path);
    // The steps run in order and stop at the first failure. QSaveFile writes to a temporary file
    // and replaces the target only in commit(), so after a failed open or write the previous
    // template is still there unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(writeTemplate(report)) < 0 || !file.commit())
        throw ReportError(QStringLiteral("Reportvorlage %1 kann nicht geschrieben werden: %2").arg(path, file.errorString()));
}

} // namespace kh::report
