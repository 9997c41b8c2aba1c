#pragma once
// The in-memory form of a report template (*.rtm). All lengths are
// millimetres, font sizes points. The file format is described in
// core/report/README.md; TemplateXml reads and writes it.

#include <QList>
#include <QString>

#include <memory>

namespace kh::report {

struct PageSetup
{
    double width = 210.0;   // A4 portrait
    double height = 297.0;
    double marginLeft = 6.35;
    double marginTop = 6.35;
    double marginRight = 6.35;
    double marginBottom = 6.35;

    double contentWidth() const { return width - marginLeft - marginRight; }
    bool operator==(const PageSetup&) const = default;
};

struct FontSpec
{
    QString family = QStringLiteral("DejaVu Sans");
    double size = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

enum class ItemKind {
    Text,        // static text
    Field,       // one field of a pipeline
    Expression,  // an expression over fields, system variables and sums
    System,      // a system variable: Page, PageCount, PageNofM, Date, Time, DateTime
    Line,        // a straight line from (x,y) to (x+width, y+height)
    Box,         // a rectangle frame
    Image,       // a picture file or embedded picture data
    RichText     // a rich-text (RTF) document, laid out once per run
};

enum class Align { Left, Center, Right };

struct Item
{
    ItemKind kind = ItemKind::Text;
    double x = 0, y = 0, width = 0, height = 5;
    // Text: the text; Expression: the expression; System: the variable name.
    QString text;
    QString pipeline;  // Field: pipeline user name (empty = the section's pipeline)
    QString field;     // Field: field name
    QString format;    // number or date format, see README.md
    FontSpec font;
    Align align = Align::Left;
    // A stretching item keeps its width, wraps its text and grows downwards;
    // its text may flow over page ends.
    bool stretch = false;
    double lineWidth = 0.25;  // Line and Box
    QString imageFile;        // Image: plain name of a regular file in the template's folder
    QByteArray imageData;     // Image: embedded picture (PNG/JPEG bytes)
    // RichText: the name the program finds the item by; its RTF is in text
    // (the file's bytes as Latin-1 characters). It always stretches.
    QString name;

    bool operator==(const Item&) const = default;
};

enum class BandKind { Title, PageHeader, GroupHeader, GroupFooter, SectionHeader, Detail, SectionFooter, Summary, PageFooter };

struct Band
{
    double height = 0;  // 0 and no items: the band is absent
    QList<Item> items;
    bool isEmpty() const { return height <= 0 && items.isEmpty(); }
    bool operator==(const Band&) const = default;
};

// Records of a section are grouped by the value of a field (or expression);
// header and footer bands frame each group.
struct Group
{
    QString field;        // field of the section's pipeline, or an expression
    Band header;
    Band footer;
    bool newPage = false; // each group after the first starts on a new page
    bool operator==(const Group&) const = default;
};

// A run over the records of one pipeline. A nested section prints, after each
// record of its parent, the records of its own pipeline whose detail field
// equals the parent's master field (document header and its lines).
struct Section
{
    QString pipeline;     // empty in the main section: the report's main pipeline
    QString masterField;  // field of the parent's pipeline
    QString detailField;  // field of this section's pipeline
    Band header;          // once before the records
    QList<Group> groups;  // outermost first
    Band detail;          // once per record
    QList<Section> children;
    Band footer;          // once after the records
    bool operator==(const Section&) const = default;
};

struct ReportTemplate
{
    QString name;
    PageSetup page;
    Band title;       // on the first page, below the page header
    Band pageHeader;  // top of every page
    Section main;
    Band summary;     // after the last record
    Band pageFooter;  // bottom of every page
    bool operator==(const ReportTemplate&) const = default;
};

} // namespace kh::report
