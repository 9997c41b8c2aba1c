/*
 * Fills a report with a fixed page layout around the closing's protocol. Two small helpers build
 * the items, one for literal text and one for values the report engine supplies while printing,
 * and jahresabschlussReport spreads them over page header, title and footer. The caller owns the
 * report and displays it.
 */
#include "maintenance/common/ui/ClosingProtocolReport.h"

#include "core/report/Report.h"

namespace kh {

namespace {

report::Item textItem(const QString& text, double x, double width, double height)
{
    report::Item item;
    item.kind = report::ItemKind::Text;
    item.text = text;
    item.x = x;
    item.width = width;
    item.height = height;
    return item;
}

// Here text holds the name of a variable, not words to print.
report::Item systemItem(const QString& variable, double x, double width, report::Align align)
{
    report::Item item;
    item.kind = report::ItemKind::System;
    item.text = variable;
    item.x = x;
    item.width = width;
    item.height = 6;
    item.align = align;
    return item;
}

} // namespace

void jahresabschlussReport(report::Report& r, const QStringList& protokoll, int jahr)
{
    // Cleared first, since the items are appended and a reused report would otherwise keep its old
    // ones.
    r.Clear();
    report::ReportTemplate& t = r.Template;
    t.name = QStringLiteral("Jahresabschluss");
    t.page.width = 210.0;
    t.page.height = 297.0;
    t.page.marginLeft = t.page.marginTop = t.page.marginRight = t.page.marginBottom = 10.0;
    const double breite = t.page.contentWidth();

    t.pageHeader.height = 14;
    report::Item kopf = textItem(QStringLiteral("Protokoll Jahresabschluss"), 0, breite / 2, 7);
    kopf.font.size = 12;
    kopf.font.bold = true;
    t.pageHeader.items.append(kopf);
    t.pageHeader.items.append(systemItem(QStringLiteral("DateTime"), breite / 2, breite / 2, report::Align::Right));
    t.pageHeader.items.append(textItem(QStringLiteral("Abschlussjahr: %1").arg(jahr), 0, breite / 2, 6));
    // Second header row: it starts at 7, below the heading, and ends at 13, inside the header
    // height of 14.
    t.pageHeader.items.last().y = 7;

    t.title.height = 5;
    report::Item text = textItem(protokoll.join(u'\n'), 0, breite, 5);
    // A fixed-width font keeps text that is lined up with spaces in line.
    text.font.family = QStringLiteral("DejaVu Sans Mono");
    text.font.size = 8;
    text.stretch = true;
    t.title.items.append(text);

    t.pageFooter.height = 8;
    t.pageFooter.items.append(systemItem(QStringLiteral("PageNoFM"), 0, breite, report::Align::Right));

    r.DeviceType = report::DeviceScreen;
    r.DocumentName = QStringLiteral("Jahresabschluss");
}

} // namespace kh
