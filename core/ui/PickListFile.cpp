/*
 * Reads pick-list files and remembers the window size they ask for. The bytes are decoded to text,
 * the parser sorts the lines into statement, columns and settings, and the size is then taken from
 * the parsed definition. That size sits in one variable shared by the whole process, so the order
 * in which lists open decides how large a list without its own size becomes.
 */
#include "core/ui/PickListFile.h"

#include "core/base/Codepage.h"

#include <QFile>

namespace kh {

namespace {

constexpr int MinWidth = 450;
constexpr int MinHeight = 300;

PickListSize g_size;

std::pair<QString, QString> splitAtEquals(const QString& text)
{
    // Only the first equals sign splits: "CA=A=B" gives the key CA and the value "A=B". Text
    // without one becomes the key, with an empty value.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {text.trimmed(), QString()};
    return {text.left(eq).trimmed(), text.mid(eq + 1).trimmed()};
}

std::optional<int> integerSetting(const QString& value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

bool pickListFlag(const QString& value)
{
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const long long n = v.toLongLong(&ok);
    // "-1" counts as true, while "yes" or an empty value fails to convert and is false.
    return ok && n != 0;
}

PickListDefinition parsePickList(const QString& text)
{
    PickListDefinition def;
    QString normalized = text;
    // The pairs go first; replacing single carriage returns earlier would turn each "\r\n" into
    // two line breaks.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& raw : normalized.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // The first character decides for statement lines too, so SQL must not be broken before a
        // star: a line "* FROM T" is dropped as a comment.
        if (line.isEmpty() || line.startsWith(QLatin1Char('*')))
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            const auto [field, rest] = splitAtEquals(line.mid(1).trimmed());
            PickListColumn column;
            column.field = field;
            // The title may hold commas; the width is behind the last one.
            const qsizetype comma = rest.lastIndexOf(QLatin1Char(','));
            // "#NAME=Name, Vorname,120" gives the title "Name, Vorname" and the width 120. If the
            // part behind the last comma is no whole number, it is still cut from the title and
            // the width stays at its default.
            column.title = comma < 0 ? rest : rest.left(comma).trimmed();
            if (comma >= 0)
                column.width = integerSetting(rest.mid(comma + 1).trimmed()).value_or(column.width);
            if (!column.field.isEmpty())
                def.columns << column;
        } else if (line.startsWith(QLatin1Char('@'))) {
            const QString setting = line.mid(1).trimmed();
            // Kept before the key is looked at, so settings with unknown keys remain readable in
            // the list. Of a repeated known key, the last line wins.
            def.settings << setting;
            const auto [key, value] = splitAtEquals(setting);
            // Keys are compared with their case, as the files have always been written.
            if (key == QLatin1String("BR"))
                def.width = integerSetting(value);
            else if (key == QLatin1String("HO"))
                def.height = integerSetting(value);
            else if (key == QLatin1String("CA"))
                def.caption = value;
            else if (key == QLatin1String("LG"))
                def.allColumns = pickListFlag(value);
            else if (key == QLatin1String("RE"))
                def.keyField = value;
        } else {
            def.sqlLines << line;
        }
    }
    return def;
}

std::optional<QString> readPickListFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.mid(bom.size()));
    return decode(bytes, Codepage::Windows1252);
}

PickListSize pickListSizeFor(const PickListDefinition& definition)
{
    // Width and height are handled separately: a file giving only a width of 300 opens at 450,
    // with the height last in force.
    if (definition.width)
        g_size.width = std::max(*definition.width, MinWidth);
    if (definition.height)
        g_size.height = std::max(*definition.height, MinHeight);
    return g_size;
}

void resetPickListSize()
{
    g_size = PickListSize{};
}

} // namespace kh
