/*
 * Turns an ExportDefinition into an XML file and back. definitionSchreiben flattens each grid to
 * one comma text through gridText and commaText and puts it into an element. definitionLesen first
 * collects the elements in a map, then takes them apart with commaItems and gridAusText. Both
 * directions must agree on element names, quoting and cell order, so a change on one side needs
 * the same change on the other. Apart from the constants no state is shared, and every failure of
 * the two file functions leaves through fail.
 */
#include "exchange/khexport/rules/ExportDefinition.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <stdexcept>

namespace kh::khexport {

namespace {

const QString Root = QStringLiteral("Configuration");
const QString Path = QStringLiteral("Frm_Export");
// A grid of a definition is the user's handful of criteria; anything beyond is a broken file.
constexpr int MaxCells = 100000;

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

} // namespace

QString commaText(const QStringList& items)
{
    QStringList out;
    for (const QString& item : items) {
        if (item.contains(QLatin1Char(' ')) || item.contains(QLatin1Char(',')) || item.contains(QLatin1Char('"'))) {
            QString q = item;
            // Doubling lets commaItems tell an inner quote from the closing one: a"b is written as
            // "a""b".
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << item;
        }
    }
    return out.join(QLatin1Char(','));
}

QStringList commaItems(const QString& text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Every character up to the space counts as blank, so tabs and line breaks separate items too.
    // The range test inside lets the skipping loops run to the end of the text without a check of
    // their own.
    const auto blank = [&](qsizetype at) { return at < n && text[at].unicode() <= ' '; };
    while (blank(i))
        ++i;
    if (i >= n)
        return items;
    for (;;) {
        QString item;
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // Two quotes in a row stand for one quote in the item; a single one closes it.
                    // An item still open at the end of the text is kept as far as it was read.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // Reads nothing when a comma comes at once, which gives the empty item between two
            // commas: a,,b has three items.
            while (i < n && text[i] != QLatin1Char(',') && !blank(i))
                item += text[i++];
        }
        items << item;
        while (blank(i))
            ++i;
        if (i >= n)
            break;
        // The comma is optional here because a blank alone also separates: both "a b" and "a , b"
        // give a and b.
        if (text[i] == QLatin1Char(',')) {
            ++i;
            while (blank(i))
                ++i;
            // A comma at the very end still announces an item, so "a," gives a and an empty one.
            if (i >= n) {
                items << QString();
                break;
            }
        }
    }
    return items;
}

QString gridText(const GridCells& grid)
{
    // The widest row sets the column count; shorter rows are filled with empty cells by value(c),
    // so the text holds exactly columns times rows cells.
    int columns = 0;
    for (const QStringList& row : grid)
        columns = std::max(columns, int(row.size()));
    QStringList items{QString::number(columns), QString::number(grid.size())};
    for (int c = 0; c < columns; ++c)
        for (const QStringList& row : grid)
            items << row.value(c);
    return commaText(items);
}

GridCells gridAusText(const QString& text)
{
    const QStringList items = commaItems(text);
    bool okC = false, okR = false;
    const int columns = items.value(0).toInt(&okC);
    const int rows = items.value(1).toInt(&okR);
    // The product is taken in 64 bits because 100000 times 100000 would overflow an int and could
    // slip under MaxCells. The check must come before the grid is allocated.
    if (!okC || !okR || columns < 1 || rows < 1 || qint64(columns) * rows > MaxCells)
        throw std::invalid_argument("Kein Tabellentext: " + text.left(40).toStdString());
    GridCells grid(rows, QStringList(columns));
    // Cells start behind the two counts and run in gridText's order, columns outside and rows
    // inside. With 3 rows the items 2 to 4 fill column 0 and item 5 starts column 1.
    qsizetype at = 2;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r, ++at)
            grid[r][c] = items.value(at);
    return grid;
}

void definitionSchreiben(const QString& path, const ExportDefinition& d)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString());
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(Root);
    xml.writeStartElement(Path);
    xml.writeTextElement(QStringLiteral("TABELLE"), d.tabelle);
    xml.writeTextElement(QStringLiteral("FELDER"), d.felder.join(QLatin1Char(',')));
    xml.writeTextElement(QStringLiteral("SELEKT"), gridText(d.selekt));
    xml.writeTextElement(QStringLiteral("SORT"), gridText(d.sort));
    xml.writeTextElement(QStringLiteral("TYP"), QString::number(d.typ));
    xml.writeTextElement(QStringLiteral("TRENN"), QString::number(d.trenn));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // After an XML error commit is not reached, and QSaveFile then drops its temporary file,
    // leaving an earlier definition at path as it was.
    if (xml.hasError() || !file.commit())
        fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString());
}

ExportDefinition definitionLesen(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString());
    QXmlStreamReader xml(&file);
    QMap<QString, QString> values;
    bool root = false, inPath = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // The first start element must be Root. Any other name ends the loop with root still
            // false, which the check behind the loop reports.
            if (!root) {
                if (xml.name() != Root)
                    break;
                root = true;
            } else if (!inPath && xml.name() == Path) {
                inPath = true;
            } else if (inPath) {
                // readElementText also consumes the end tag, so the next token is already the
                // following sibling. A name that occurs twice keeps its last value.
                values.insert(xml.name().toString(), xml.readElementText(QXmlStreamReader::IncludeChildElements));
            } else {
                xml.skipCurrentElement();
            }
        } else if (xml.isEndElement() && inPath && xml.name() == Path) {
            inPath = false;
        }
    }
    if (xml.hasError() || !root)
        fail(QDir::toNativeSeparators(path) + QStringLiteral(": keine Export-Definition"));
    ExportDefinition d;
    d.tabelle = values.value(QStringLiteral("TABELLE"));
    d.felder = commaItems(values.value(QStringLiteral("FELDER")));
    // gridAusText throws invalid_argument, which is no runtime_error; it is translated here so
    // that callers need to catch one type only, with the path in the message. A missing element
    // keeps the empty grid.
    try {
        if (values.contains(QStringLiteral("SELEKT")))
            d.selekt = gridAusText(values.value(QStringLiteral("SELEKT")));
        if (values.contains(QStringLiteral("SORT")))
            d.sort = gridAusText(values.value(QStringLiteral("SORT")));
    } catch (const std::invalid_argument& e) {
        fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    bool ok = false;
    const int typ = values.value(QStringLiteral("TYP")).toInt(&ok);
    // A missing, unreadable or out-of-range number falls back to the default of the struct instead
    // of refusing the file: TYP 9 becomes 0, and TRENN 7 below becomes -1.
    d.typ = ok && typ >= 0 && typ <= 5 ? typ : 0;
    const int trenn = values.value(QStringLiteral("TRENN")).toInt(&ok);
    d.trenn = ok && trenn >= -1 && trenn <= 4 ? trenn : -1;
    return d;
}

} // namespace kh::khexport
