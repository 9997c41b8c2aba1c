/*
 * Stores grid columns as numbered INI sections and rebuilds the list from them, with the section
 * number carrying the display order. Saving and loading must use the same section and key names.
 */
#include "core/base/GridLayoutFile.h"

#include "core/base/IniFile.h"

#include <QFile>

namespace kh {

namespace {
QString sectionOf(int n)
{
    return QStringLiteral("Column%1").arg(n);
}
} // namespace

bool saveGridLayout(const QString& file, const QList<GridColumnLayout>& columns)
{
    // Starts from an empty object, not the old file, so sections of columns that no longer exist
    // disappear.
    IniFile ini;
    ini.writeInteger(QStringLiteral("Grid"), QStringLiteral("Count"), int(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        const GridColumnLayout& c = columns[i];
        const QString s = sectionOf(i + 1);
        ini.writeString(s, QStringLiteral("Field"), c.field);
        ini.writeString(s, QStringLiteral("Title"), c.title);
        ini.writeInteger(s, QStringLiteral("Width"), c.width);
        ini.writeBool(s, QStringLiteral("Visible"), c.visible);
    }
    return ini.saveAs(file);
}

QList<GridColumnLayout> loadGridLayout(const QString& file)
{
    QList<GridColumnLayout> columns;
    if (!QFile::exists(file))
        return columns;
    const IniFile ini(file);
    const int count = ini.readInteger(QStringLiteral("Grid"), QStringLiteral("Count"), 0);
    for (int i = 1; i <= count; ++i) {
        const QString s = sectionOf(i);
        // The first gap ends the list: Count=5 with sections 1, 2 and 4 gives two columns.
        if (!ini.hasSection(s))
            break;
        GridColumnLayout c;
        c.field = ini.readString(s, QStringLiteral("Field"));
        c.title = ini.readString(s, QStringLiteral("Title"));
        c.width = ini.readInteger(s, QStringLiteral("Width"), 0);
        // A column without this key counts as visible.
        c.visible = ini.readBool(s, QStringLiteral("Visible"), true);
        columns << c;
    }
    return columns;
}

} // namespace kh
