/*
 * Lays a template and the records of its pipelines out into pages of placed elements.
 * generateReport runs one Layouter, or two when an item needs the page count. Within a run,
 * runSection reads the records and passes bands to placeBand, which has them prepared and
 * measured, then places them whole, after a page break, or in parts through flow. newPage and
 * finishPage add page header and footer and hand the page over. Bands read the current records and
 * totals at the moment they are prepared, so the order of storing a record, placing its bands and
 * adding it to the totals decides what is printed.
 */
#include "core/report/ReportLayout.h"

#include "core/base/Currency.h"
#include "core/report/ReportError.h"
#include "core/report/ReportExpression.h"
#include "core/report/ReportFormat.h"
#include "core/report/TemplateStore.h"
#include "core/report/TextMetrics.h"
#include "core/richtext/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <vector>

namespace kh::report {

namespace {

// Slack in millimetres when positions are compared, and in lines in linesThatFit. Without it, a
// band that ends exactly on the lower limit could move to the next page through a rounding error
// of the doubles.
constexpr double Epsilon = 0.001;
// Records read between two progress calls when no page ends.
constexpr int RecordsPerProgress = 256;

// Thrown by askToGoOn to leave any depth of nested sections at once. run() catches it, so callers
// see the cancelled flag of the document and not an exception.
struct Cancelled
{
};

// What a system variable item shows, as an expression.
QString systemExpression(const QString& var)
{
    const QString v = var.trimmed().toLower();
    if (v == u"page")
        return QStringLiteral("Page");
    if (v == u"pagecount")
        return QStringLiteral("PageCount");
    if (v == u"pagenofm")
        return QStringLiteral("'Seite ' + Page + ' von ' + PageCount");
    if (v == u"date")
        return QStringLiteral("Date");
    if (v == u"time")
        return QStringLiteral("Time");
    if (v == u"datetime")
        return QStringLiteral("Date + ' ' + Time");
    throw ReportError(QStringLiteral("unbekannte Systemvariable \"%1\"").arg(var));
}

// The device rich texts are laid out for: 1200 dpi. It lives as long as the
// program, since the documents stay with the pages that show them.
QImage& richTextDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // QImage takes whole dots per metre: 1200 / 0.0254 = 47244.09 becomes 47244.
        const int dotsPerMeter = int(std::lround(TextMetrics::Dpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

bool isTextItem(const Item& item)
{
    return item.kind == ItemKind::Text || item.kind == ItemKind::Field || item.kind == ItemKind::Expression
        || item.kind == ItemKind::System;
}

// Numbers are compared by value across types, so a whole 5 matches an amount of 5.00: both are
// 50000 ten-thousandths. Whatever does not convert is compared as text, where case counts and an
// empty value equals an empty text.
bool sameValue(const QVariant& a, const QVariant& b)
{
    qint64 x = 0, y = 0;
    if (isNumeric(a) && isNumeric(b) && toTenThousandths(a, &x) && toTenThousandths(b, &y))
        return x == y;
    if ((isNumeric(a) || isNumeric(b)) && toTenThousandths(a, &x) && toTenThousandths(b, &y))
        return x == y;
    return a.toString() == b.toString();
}

// One pass over the report. run() moves the document out and leaves positions and totals behind,
// so each pass needs a new object. The caches use the addresses of items, groups and bands as
// keys, so the template must neither change nor go away during the pass.
class Layouter
{
public:
    Layouter(const ReportTemplate& report, const PipelineSet& pipelines, const LayoutOptions& options, int pageCount)
        : m_report(report), m_pipelines(pipelines), m_options(options), m_pageCount(pageCount)
    {
        // Read once, so that Date and Time are the same on every page however long the run takes.
        m_now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
        m_doc.page = report.page;
    }

    ReportDocument run()
    {
        const QString mainPipe = m_report.main.pipeline.isEmpty() ? m_options.mainPipeline : m_report.main.pipeline;
        try {
            // The body has to end above the page footer, whose height in the template is kept free
            // on every page. With a height of 297, a bottom margin of 10 and a footer of 12, the
            // limit is 275. It must be known before newPage() lays out the first page.
            m_bottom = m_report.page.height - m_report.page.marginBottom - m_report.pageFooter.height;
            newPage();
            placeBand(m_report.title, mainPipe);
            runSection(m_report.main, mainPipe, nullptr, QString(), {});
            placeBand(m_report.summary, mainPipe);
            finishPage();
        } catch (const Cancelled&) {
            // The page in progress is dropped; the document keeps the pages finished before the
            // stop. A ReportError is not caught here and goes on to the caller.
            m_doc.cancelled = true;
        }
        return std::move(m_doc);
    }

    // Pages finished so far (also those handed to the page sink).
    int pagesDone() const { return m_pagesDone; }

    // Needs no records, only the parsed expressions, so generateReport can ask it before laying
    // anything out. Once an item has answered yes, the remaining ones are not parsed any more.
    bool usesPageCount()
    {
        bool uses = false;
        forEachItem([&](const Item& item) {
            if (item.kind == ItemKind::Expression || item.kind == ItemKind::System)
                uses = uses || expressionFor(item)->usesPageCount();
        });
        return uses;
    }

private:
    // The running state of one Sum or Count node: raw is the sum in ten-thousandths, count the
    // number of records, and whole stays true until a value of another than the whole-number types
    // is added. The initial values are also what a node without an entry shows.
    struct Total
    {
        qint64 raw = 0;
        qlonglong count = 0;
        bool whole = true;
    };

    // A rich text laid out once per run: the document and the top of each
    // of its lines in mm, with the document's height as the last entry.
    struct RichLayout
    {
        std::shared_ptr<QTextDocument> document;
        // n lines have n + 1 entries: two lines of 5 mm give 0, 5, 10. The height of any run of
        // lines is then the difference of two entries.
        std::vector<double> tops;
    };

    // An item with its text evaluated, broken into lines and measured for one placing of its band.
    // For a rich text, lines holds only empty strings, so that their number can be used as for
    // other texts; the content stays in rich.
    struct Prepared
    {
        const Item* item = nullptr;
        QStringList lines;
        double lineHeight = 0;
        double ascent = 0;
        double height = 0;
        bool flows = false;  // a stretching text
        const RichLayout* rich = nullptr;
    };

    // Height of lines [from, from + count) of a prepared text.
    static double spanHeight(const Prepared& p, int from, int count)
    {
        if (count <= 0)
            return 0;
        // Lines of a rich text can differ in height: with tops 0, 5, 12 the second line alone is
        // 12 - 5 = 7 mm high.
        if (p.rich)
            return p.rich->tops[size_t(from + count)] - p.rich->tops[size_t(from)];
        return count * p.lineHeight;
    }

    // How many lines from `from` on fit into room millimetres.
    static int linesThatFit(const Prepared& p, int from, double room)
    {
        // Lines of equal height need only a division: 10 mm of room and lines of 4 mm give 2. The
        // result may exceed the lines that are left, or be negative when there is no room; flow()
        // clamps it.
        if (!p.rich)
            return int(std::floor(room / p.lineHeight + Epsilon));
        int n = 0;
        const int total = int(p.lines.size());
        while (from + n < total && spanHeight(p, from, n + 1) <= room + Epsilon)
            ++n;
        return n;
    }

    // Takes the item's text as it stands, without values from records, which is why one layout can
    // serve every placing of the item in the run.
    const RichLayout& richLayoutOf(const Item& item)
    {
        auto it = m_richLayouts.find(&item);
        if (it != m_richLayouts.end())
            return *it;
        RichLayout rich;
        rich.document = std::make_shared<QTextDocument>();
        QTextDocument& doc = *rich.document;
        // Laid out for the layout's own 1200 dpi, like every text of the
        // report, so that every device breaks the lines alike.
        doc.documentLayout()->setPaintDevice(&richTextDevice());
        doc.setDocumentMargin(0);
        QFont base = TextMetrics::font(item.font);
        doc.setDefaultFont(base);
        // Only the RTF reader gets the Latin-1 bytes. Plain text is set from the original string,
        // so characters outside Latin-1 are kept there.
        const QByteArray rtf = item.text.toLatin1();
        if (kh::richtext::isRtf(rtf))
            kh::richtext::readRtf(rtf, doc);
        else
            doc.setPlainText(item.text);
        // The line breaks depend on this width, so it has to be set before the lines are read
        // below.
        doc.setTextWidth(item.width * TextMetrics::PixelsPerMm);
        QAbstractTextDocumentLayout* layout = doc.documentLayout();
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const QRectF box = layout->blockBoundingRect(block);
            const QTextLayout* lines = block.layout();
            // A line's y counts from its own block, so the top of the block is added to get the
            // position within the document.
            for (int i = 0; lines && i < lines->lineCount(); ++i)
                rich.tops.push_back((box.top() + lines->lineAt(i).y()) / TextMetrics::PixelsPerMm);
        }
        const double height = layout->documentSize().height() / TextMetrics::PixelsPerMm;
        // An empty text has no line to show.
        if (doc.isEmpty())
            rich.tops.clear();
        // The closing entry is added for an empty text too: tops then holds one entry, which means
        // no lines.
        rich.tops.push_back(height);
        return *m_richLayouts.insert(&item, std::move(rich));
    }

    // ---- template walking -------------------------------------------------

    template <typename F>
    void forEachItem(F f)
    {
        auto band = [&](const Band& b) {
            for (const Item& item : b.items)
                f(item);
        };
        // A std::function, because the lambda calls itself for child sections of any depth.
        std::function<void(const Section&)> section = [&](const Section& s) {
            band(s.header);
            for (const Group& g : s.groups) {
                band(g.header);
                band(g.footer);
            }
            band(s.detail);
            for (const Section& child : s.children)
                section(child);
            band(s.footer);
        };
        band(m_report.pageHeader);
        band(m_report.title);
        section(m_report.main);
        band(m_report.summary);
        band(m_report.pageFooter);
    }

    // Parses an item once per pass. The cache also keeps the expressions alive, and with them the
    // nodes whose addresses are the keys of m_totals. For item kinds other than Expression and
    // System the result is null; callers check the kind first.
    std::shared_ptr<const Expression> expressionFor(const Item& item)
    {
        auto it = m_expressions.find(&item);
        if (it != m_expressions.end())
            return *it;
        std::shared_ptr<const Expression> expr;
        if (item.kind == ItemKind::Expression)
            expr = Expression::parse(item.text);
        else if (item.kind == ItemKind::System)
            expr = Expression::parse(systemExpression(item.text));
        m_expressions.insert(&item, expr);
        return expr;
    }

    std::shared_ptr<const Expression> groupExpression(const Group& group)
    {
        auto it = m_groupExpressions.find(&group);
        // The field of a group is parsed as a full expression, so groups can also break on a
        // computed value.
        if (it == m_groupExpressions.end())
            it = m_groupExpressions.insert(&group, Expression::parse(group.field));
        return *it;
    }

    const QList<const ExprNode*>& aggregatesOf(const Band& band)
    {
        auto it = m_bandAggregates.find(&band);
        if (it != m_bandAggregates.end())
            return *it;
        QList<const ExprNode*> list;
        for (const Item& item : band.items)
            if (item.kind == ItemKind::Expression)
                for (const ExprNode* node : expressionFor(item)->aggregates())
                    list.append(node);
        return *m_bandAggregates.insert(&band, list);
    }

    // ---- values -------------------------------------------------------------

    QVariantMap& recordOf(const QString& pipeline)
    {
        // Pipeline names ignore case through the upper-case key. For a pipeline being read, visit
        // in runSection replaces the entry with each record, so the bands find the current one
        // here.
        const QString key = pipeline.toUpper();
        auto it = m_current.find(key);
        if (it != m_current.end())
            return *it;
        // A pipeline the report does not run through (company data, values):
        // its first record, read once.
        QVariantMap record;
        if (Pipeline* p = m_pipelines.find(pipeline)) {
            // The source of a CurrentRecord pipeline is read where it stands and not moved. Other
            // sources are set to their first record.
            if (p->range() == PipelineRange::CurrentRecord) {
                if (!p->source()->eof())
                    record = snapshotRecord(*p->source());
            } else if (p->source()->first() && !p->source()->eof()) {
                record = snapshotRecord(*p->source());
            }
        }
        // An unknown pipeline or one without records leaves an empty record, which is stored as
        // well; its fields then print as empty.
        return *m_current.insert(key, record);
    }

    // The functions capture this layouter and the override pointer, so a context may only be used
    // while that record still exists.
    EvalContext context(const QString& bandPipeline, const QVariantMap* override = nullptr)
    {
        EvalContext ctx;
        ctx.page = m_pageNo;
        ctx.pageCount = m_pageCount;
        ctx.now = m_now;
        ctx.field = [this, bandPipeline, override](const QString& pipeline, const QString& field) -> QVariant {
            const QString pipe = pipeline.isEmpty() ? bandPipeline : pipeline;
            // The override stands in for the band's own pipeline only; fields of other pipelines
            // still come from m_current.
            if (override && pipe.compare(bandPipeline, Qt::CaseInsensitive) == 0)
                return override->value(field.toUpper());
            return recordOf(pipe).value(field.toUpper());
        };
        ctx.aggregate = [this](const ExprNode* node) -> QVariant {
            // value() adds no entry, so a node that has not collected anything shows 0.
            const Total total = m_totals.value(node);
            if (node->kind == ExprNode::Kind::Count)
                return total.count;
            // A sum of whole numbers prints as one: raw 70000 gives 7, not an amount.
            if (total.whole)
                return qlonglong(total.raw / kh::Currency::Scale);
            return QVariant::fromValue(kh::Currency::fromRaw(total.raw));
        };
        return ctx;
    }

    // Removing the entry is enough, since a missing one reads as a fresh Total.
    void resetTotals(const QList<const ExprNode*>& nodes)
    {
        for (const ExprNode* node : nodes)
            m_totals.remove(node);
    }

    // Called once for each record, after its detail band is placed and while it is still the
    // current one in m_current.
    void accumulate(const QList<const ExprNode*>& nodes, const QString& pipeline)
    {
        if (nodes.isEmpty())
            return;
        const EvalContext ctx = context(pipeline);
        for (const ExprNode* node : nodes) {
            Total& total = m_totals[node];
            // Counted ahead of any look at the value, so Count includes records whose fields are
            // empty.
            ++total.count;
            if (node->kind != ExprNode::Kind::Sum)
                continue;
            const QVariant value = Expression::evaluateNode(*node->args[0], ctx);
            qint64 raw = 0;
            // Empty values and texts that are no numbers are passed over, so they neither change
            // the sum nor turn it into an amount.
            if (value.isNull() || !toTenThousandths(value, &raw))
                continue;
            total.raw += raw;
            const int type = value.typeId();
            // One value of another type makes the whole sum an amount: 3 and 4.50 give raw 30000 +
            // 45000 = 75000, shown as 7.50.
            if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt && type != QMetaType::ULongLong)
                total.whole = false;
        }
    }

    QString itemText(const Item& item, const QString& bandPipeline)
    {
        switch (item.kind) {
        case ItemKind::Text:
            return item.text;
        case ItemKind::Field: {
            const EvalContext ctx = context(bandPipeline);
            return formatValue(ctx.field(item.pipeline, item.field), item.format);
        }
        case ItemKind::Expression:
        case ItemKind::System:
            return formatValue(expressionFor(item)->evaluate(context(bandPipeline)), item.format);
        default:
            return {};
        }
    }

    QImage imageOf(const Item& item)
    {
        auto it = m_images.find(&item);
        if (it != m_images.end())
            return *it;
        // Embedded data comes before a file name. A picture that cannot be loaded stays null and
        // is cached like that, so it is not tried again for each record; emitItem then leaves it
        // out.
        QImage image;
        if (!item.imageData.isEmpty())
            image.loadFromData(item.imageData);
        else if (!item.imageFile.isEmpty()) {
            if (const auto bytes = readTemplateAsset(m_options.templateDir, item.imageFile))
                image.loadFromData(*bytes);
        }
        return *m_images.insert(&item, image);
    }

    // ---- pages --------------------------------------------------------------

    bool atPageTop() const { return m_y <= m_contentTop + Epsilon; }

    void newPage()
    {
        if (m_pageNo > 0)
            finishPage();
        // With a limit of 2, the third call that would start a page throws. The page before it is
        // already finished by then and has gone to the sink if there is one.
        if (m_pageNo >= m_options.maxPages)
            throw ReportError(QStringLiteral("Der Bericht überschreitet die Seitengrenze von %1 Seiten").arg(m_options.maxPages));
        m_page = RenderedPage();
        ++m_pageNo;
        const QString mainPipe = m_report.main.pipeline.isEmpty() ? m_options.mainPipeline : m_report.main.pipeline;
        // Only after finishPage() has printed the old page's footer may its totals start again
        // from zero.
        resetTotals(aggregatesOf(m_report.pageFooter));
        m_y = m_report.page.marginTop;
        if (!m_report.pageHeader.isEmpty()) {
            const auto prepared = prepare(m_report.pageHeader, mainPipe);
            const double h = bandHeight(m_report.pageHeader, prepared);
            for (const Prepared& p : prepared)
                emitItem(p, m_y, true, 0, int(p.lines.size()));
            m_y += h;
        }
        // The body begins below the page header as measured, stretched texts included. atPageTop()
        // compares with this value to tell whether the page has any body yet.
        m_contentTop = m_y;
    }

    void finishPage()
    {
        if (!m_report.pageFooter.isEmpty()) {
            const QString mainPipe = m_report.main.pipeline.isEmpty() ? m_options.mainPipeline : m_report.main.pipeline;
            const auto prepared = prepare(m_report.pageFooter, mainPipe);
            // The footer stands at the fixed lower limit, however far the body of the page
            // reaches.
            for (const Prepared& p : prepared)
                emitItem(p, m_bottom, true, 0, int(p.lines.size()));
        }
        // With a sink each page is given away as soon as it is finished, and the returned document
        // stays without pages. That keeps long reports from filling the memory.
        if (m_options.pageSink) {
            m_options.pageSink(m_page);
            m_page = RenderedPage();
        } else {
            m_doc.pages.append(std::move(m_page));
        }
        // Counted before the user is asked, so a stop at this point still includes the page just
        // finished.
        ++m_pagesDone;
        askToGoOn();
    }

    void askToGoOn()
    {
        if (m_options.progress && !m_options.progress(m_pagesDone))
            throw Cancelled();
    }

    // Evaluates and measures the items of a band. Records and totals are read here, so both must
    // be up to date before the call; placing afterwards works only with the result.
    std::vector<Prepared> prepare(const Band& band, const QString& pipeline)
    {
        std::vector<Prepared> out;
        for (const Item& item : band.items) {
            Prepared p;
            p.item = &item;
            p.height = item.height;
            if (item.kind == ItemKind::RichText) {
                const RichLayout& rich = richLayoutOf(item);
                p.rich = &rich;
                p.flows = true;
                for (size_t i = 0; i + 1 < rich.tops.size(); ++i)
                    p.lines.append(QString());
                p.lineHeight = p.lines.isEmpty() ? 0 : spanHeight(p, 0, 1);
                // The last entry of tops is the height of the whole document. The frame in the
                // template is the least height.
                p.height = std::max(item.height, rich.tops.back());
            } else if (isTextItem(item)) {
                const QString text = itemText(item, pipeline);
                p.lineHeight = m_metrics.lineHeight(item.font);
                p.ascent = m_metrics.ascent(item.font);
                if (item.stretch) {
                    p.lines = m_metrics.wrap(item.font, text, item.width);
                    // An empty text gets no lines at all, so nothing is emitted for it, while its
                    // frame still counts towards the height.
                    if (p.lines.size() == 1 && p.lines.first().isEmpty())
                        p.lines.clear();
                    p.flows = true;
                    p.height = std::max(item.height, p.lines.size() * p.lineHeight);
                } else {
                    // A fixed text shows what fits its frame, at least one line.
                    QStringList lines = m_metrics.wrap(item.font, text, item.width);
                    // The slack of 0.01 lines lets a frame that is a hair too low keep its last
                    // line: 7.97 mm with lines of 4 mm is 1.9925 and still counts as 2.
                    const int room = std::max(1, int(std::floor(item.height / p.lineHeight + 0.01)));
                    while (lines.size() > room)
                        lines.removeLast();
                    for (QString& line : lines)
                        line = m_metrics.cut(item.font, line, item.width);
                    if (!(lines.size() == 1 && lines.first().isEmpty()))
                        p.lines = lines;
                }
            }
            out.push_back(std::move(p));
        }
        return out;
    }

    static double bandHeight(const Band& band, const std::vector<Prepared>& prepared)
    {
        // Only stretching texts can enlarge a band. With a height of 10, a text at y 2 that needs
        // 12.5 mm makes it 14.5.
        double h = band.height;
        for (const Prepared& p : prepared)
            if (p.flows)
                h = std::max(h, p.item->y + p.height);
        return h;
    }

    // Adds an item, or lines fromLine to fromLine + count of it, to the current page. The first
    // part keeps its distance from the top of the band, while later parts start directly at
    // bandTop.
    void emitItem(const Prepared& p, double bandTop, bool firstFragment, int fromLine, int count)
    {
        const Item& item = *p.item;
        const double x = m_report.page.marginLeft + item.x;
        const double top = bandTop + (firstFragment ? item.y : 0);
        RenderedPage& page = m_page;
        PageElement e;
        switch (item.kind) {
        case ItemKind::Line:
            e.kind = PageElement::Kind::Line;
            e.line = QLineF(x, top, x + item.width, top + item.height);
            e.penWidth = item.lineWidth;
            break;
        case ItemKind::Box:
            e.kind = PageElement::Kind::Box;
            e.rect = QRectF(x, top, item.width, item.height);
            e.penWidth = item.lineWidth;
            break;
        case ItemKind::Image:
            e.kind = PageElement::Kind::Image;
            e.rect = QRectF(x, top, item.width, item.height);
            e.image = imageOf(item);
            if (e.image.isNull())
                return;
            break;
        case ItemKind::RichText:
            if (count <= 0 || !p.rich)
                return;
            e.kind = PageElement::Kind::RichText;
            e.richText = p.rich->document;
            // The element shares the document and shows only a window of it, from the top of this
            // line over the height of count lines.
            e.richTop = p.rich->tops[size_t(fromLine)];
            e.rect = QRectF(x, top, item.width, spanHeight(p, fromLine, count));
            break;
        default:
            if (count <= 0)
                return;
            e.kind = PageElement::Kind::Text;
            e.lines = p.lines.mid(fromLine, count);
            // A fixed text keeps at least the height of its frame; a stretching one takes exactly
            // the height of the lines shown, so its parts do not overlap on the page.
            e.rect = QRectF(x, top, item.width, std::max(firstFragment && !p.flows ? item.height : 0.0, count * p.lineHeight));
            e.font = item.font;
            e.align = item.align;
            e.lineHeight = p.lineHeight;
            e.ascent = p.ascent;
            break;
        }
        page.elements.append(e);
    }

    void placeBand(const Band& band, const QString& pipeline)
    {
        if (band.isEmpty())
            return;
        const auto prepared = prepare(band, pipeline);
        const double h = bandHeight(band, prepared);
        bool flows = false;
        // A text of a single line cannot be split, so it gives the band no way to continue on
        // another page.
        for (const Prepared& p : prepared)
            flows = flows || (p.flows && p.lines.size() > 1);

        // A band that does not fit stays where it is when it is already at the top and cannot be
        // split, as another page would offer no more room and leave this one empty.
        if (m_y + h <= m_bottom + Epsilon || (atPageTop() && !flows)) {
            placeWhole(prepared, h);
            return;
        }
        // Moving is preferred to splitting. With the body from 30 to 275, a band of 40 mm at 250
        // would end at 290; it fits into the 245 mm of a new page, so it goes there undivided.
        if (h <= m_bottom - m_contentTop + Epsilon || !flows) {
            newPage();
            placeWhole(prepared, h);
            return;
        }
        flow(band, prepared);
    }

    void placeWhole(const std::vector<Prepared>& prepared, double h)
    {
        for (const Prepared& p : prepared)
            emitItem(p, m_y, true, 0, int(p.lines.size()));
        m_y += h;
    }

    // A band taller than a page: fixed items on its first page, stretching
    // texts continue at the top of the following pages.
    void flow(const Band& band, const std::vector<Prepared>& prepared)
    {
        double fixedBottom = 0;
        for (const Prepared& p : prepared)
            fixedBottom = std::max(fixedBottom, p.item->y + (p.flows ? spanHeight(p, 0, 1) : p.height));
        // Fixed items are not split, and every stretching text should get its first line next to
        // them, so the band starts on a new page when that does not fit. At the top already, a
        // break would gain nothing.
        if (m_y + fixedBottom > m_bottom + Epsilon && !atPageTop())
            newPage();

        // For each item the index of its first line not yet placed; the texts of a band advance
        // independently of each other.
        std::vector<int> next(prepared.size(), 0);
        bool first = true;
        for (;;) {
            const double top = m_y;
            // After newPage() this is always true, so from the second round on each unfinished
            // text places at least one line and the loop comes to an end.
            const bool fresh = atPageTop();
            // The band's own height counts for the first part only; later parts are as high as the
            // lines they hold.
            double used = first ? band.height : 0;
            bool more = false;
            for (size_t i = 0; i < prepared.size(); ++i) {
                const Prepared& p = prepared[i];
                if (!p.flows) {
                    if (first) {
                        emitItem(p, top, true, 0, int(p.lines.size()));
                        used = std::max(used, p.item->y + p.height);
                    }
                    continue;
                }
                const int remain = int(p.lines.size()) - next[i];
                if (remain <= 0)
                    continue;
                const double offset = first ? p.item->y : 0;
                // Example with a limit of 275: top 200, offset 5 and lines of 4 mm leave 70 mm, so
                // 17 of 60 lines fit. On the next page, starting at 30, there is room for 61, the
                // remaining 43 take 172 mm, and the next band begins at 202.
                int fit = linesThatFit(p, next[i], m_bottom - top - offset);
                if (fresh)
                    fit = std::max(fit, 1);  // always get on, even on a crowded page
                fit = std::clamp(fit, 0, remain);
                emitItem(p, top, first, next[i], fit);
                used = std::max(used, offset + spanHeight(p, next[i], fit));
                next[i] += fit;
                if (next[i] < p.lines.size())
                    more = true;
            }
            first = false;
            if (!more) {
                m_y = top + used;
                return;
            }
            newPage();
        }
    }

    // ---- sections -----------------------------------------------------------

    void runSection(const Section& section, const QString& pipeline, const QVariantMap* master,
                    const QString& masterField, QStringList ancestors)
    {
        // Sections with the same pipeline share one source, and an inner loop would move the
        // record of the outer one. The list is passed by value, so it names only the enclosing
        // sections, and siblings may use the same pipeline.
        if (ancestors.contains(pipeline.toUpper()))
            throw ReportError(QStringLiteral("Pipeline %1 ist in sich selbst eingebettet").arg(pipeline));
        ancestors.append(pipeline.toUpper());

        const bool isMain = master == nullptr;
        // The totals that take in each record of this section: its own footer and its group
        // footers. Summary and page footer are fed by the main section alone; records of child
        // sections do not go into them.
        QList<const ExprNode*> recordTotals = aggregatesOf(section.footer);
        for (const Group& g : section.groups)
            recordTotals += aggregatesOf(g.footer);
        if (isMain) {
            recordTotals += aggregatesOf(m_report.summary);
            recordTotals += aggregatesOf(m_report.pageFooter);
        }
        // A child section runs again for every record of its master, so its footer has to start
        // from zero each time.
        resetTotals(aggregatesOf(section.footer));
        if (isMain)
            resetTotals(aggregatesOf(m_report.summary));

        placeBand(section.header, pipeline);

        const QString key = pipeline.toUpper();
        QList<QVariant> previousKeys;
        bool any = false;
        // Handles one record: filter, close the groups that ended, store the record, open the new
        // groups, print the detail, add to the totals, run the child sections. The steps depend on
        // this order.
        const auto visit = [&](const QVariantMap& record) {
            // Nested sections may read a great many records without a page
            // ending; the user can stop them all the same.
            if (++m_recordsRead % RecordsPerProgress == 0)
                askToGoOn();
            // In a child section only records that match the master record go on. Without a master
            // field all of them do.
            if (master && !masterField.isEmpty()
                && !sameValue(master->value(masterField.toUpper()), record.value(section.detailField.toUpper())))
                return;
            QList<QVariant> keys;
            // The keys are worked out from the new record while m_current still holds the previous
            // one, because the footers of ended groups must print the values of the group they
            // close.
            const EvalContext keyContext = context(pipeline, &record);
            for (const Group& g : section.groups)
                keys.append(groupExpression(g)->evaluate(keyContext));
            int changed = 0;
            if (any) {
                // changed is the outermost group whose key differs; its inner groups end with it.
                // For groups customer and month, (A, 1) to (A, 2) gives 1 and closes the month
                // only, while (A, 2) to (B, 2) gives 0 and closes both, month first. An unchanged
                // record gives the number of groups, so neither loop runs.
                changed = int(keys.size());
                for (int g = 0; g < keys.size(); ++g)
                    if (!sameValue(keys[g], previousKeys[g]) || keys[g].isNull() != previousKeys[g].isNull()) {
                        changed = g;
                        break;
                    }
                for (int g = int(section.groups.size()) - 1; g >= changed; --g)
                    placeBand(section.groups[g].footer, pipeline);
            }
            // From here on the bands print the new record.
            m_current.insert(key, record);
            for (int g = changed; g < section.groups.size(); ++g) {
                const Group& group = section.groups[g];
                // The first record never forces a break, so no page holds just the title or the
                // section header for that reason. A break at the top would leave an empty page.
                if (any && group.newPage && !atPageTop())
                    newPage();
                // The footer of the previous group is already printed, so its totals can be
                // dropped.
                resetTotals(aggregatesOf(group.footer));
                placeBand(group.header, pipeline);
            }
            placeBand(section.detail, pipeline);
            // Added after the detail is placed: if that band moved to a new page, the footer of
            // the old page was printed without this record, and the record counts for the page it
            // stands on.
            accumulate(recordTotals, pipeline);
            // The child sections get this record as their master, valid for the duration of the
            // call.
            for (const Section& child : section.children)
                runSection(child, child.pipeline, &record, child.masterField, ancestors);
            any = true;
            previousKeys = keys;
        };

        if (Pipeline* p = m_pipelines.find(pipeline)) {
            DataSource* source = p->source();
            if (p->range() == PipelineRange::CurrentRecord) {
                if (!source->eof())
                    visit(snapshotRecord(*source));
            } else {
                // The header may already have read the first record through recordOf(), so the run
                // sets the source back to its start itself.
                for (bool ok = source->first(); ok && !source->eof(); ok = source->next())
                    visit(snapshotRecord(*source));
            }
        }
        // Closes the groups still open after the last record, innermost first. If no record
        // passed, there are no group bands, but the section's header and footer are printed all
        // the same.
        if (any)
            for (int g = int(section.groups.size()) - 1; g >= 0; --g)
                placeBand(section.groups[g].footer, pipeline);
        placeBand(section.footer, pipeline);
    }

    const ReportTemplate& m_report;
    const PipelineSet& m_pipelines;
    const LayoutOptions& m_options;
    const int m_pageCount;
    QDateTime m_now;
    TextMetrics m_metrics;

    ReportDocument m_doc;
    RenderedPage m_page;  // the page being laid out
    int m_pageNo = 0;
    int m_pagesDone = 0;
    // Counts the records of all sections, including those a child section filters out, so that
    // long searches without output can be stopped too.
    qint64 m_recordsRead = 0;
    // Distances from the top edge of the paper in mm: m_y is where the next band goes,
    // m_contentTop the start of the body on this page, m_bottom the limit it must not pass.
    double m_y = 0;
    double m_contentTop = 0;
    double m_bottom = 0;

    // The current record of each pipeline, by its upper-case name.
    QHash<QString, QVariantMap> m_current;
    QHash<const ExprNode*, Total> m_totals;
    QHash<const Item*, std::shared_ptr<const Expression>> m_expressions;
    QHash<const Group*, std::shared_ptr<const Expression>> m_groupExpressions;
    QHash<const Band*, QList<const ExprNode*>> m_bandAggregates;
    QHash<const Item*, QImage> m_images;
    QHash<const Item*, RichLayout> m_richLayouts;
};

} // namespace

ReportDocument generateReport(const ReportTemplate& report, const PipelineSet& pipelines, const LayoutOptions& options)
{
    // The copy fixes the time for both passes, so their texts agree even if a minute passes in
    // between.
    LayoutOptions opts = options;
    if (!opts.now.isValid())
        opts.now = QDateTime::currentDateTime();
    // Most of the work is done only once when no item shows the page count. The Layouter that
    // answers the question is discarded and reads no records.
    if (!Layouter(report, pipelines, opts, 0).usesPageCount())
        return Layouter(report, pipelines, opts, 0).run();
    // The first pass counts the pages; a device gets none of them.
    LayoutOptions counting = opts;
    if (counting.pageSink)
        counting.pageSink = [](const RenderedPage&) {};
    // Runs through all records with a page count of 0. The progress function is called in this
    // pass too and starts again from 1 page in the second.
    Layouter first(report, pipelines, counting, 0);
    ReportDocument doc = first.run();
    // A stop while counting ends the run here, before a sink has received any page.
    if (doc.cancelled)
        return doc;
    // A new Layouter starts with empty totals and records and reads the pipelines again from the
    // beginning, now with the final page count.
    return Layouter(report, pipelines, opts, first.pagesDone()).run();
}

} // namespace kh::report
