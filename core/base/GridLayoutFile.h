#pragma once
// A grid's column layout as the user arranged it (field, title, width,
// position, visibility), kept per user in a ".gri" file. The file is an INI
// file with one section per column, "[Column1]", "[Column2]" ... in the
// order of the columns' positions.

#include <QList>
#include <QString>

namespace kh {

struct GridColumnLayout
{
    QString field;
    QString title;
    int width = 0;
    bool visible = true;
    bool operator==(const GridColumnLayout&) const = default;
};

// Writes the columns in display order; false when the file could not be written.
bool saveGridLayout(const QString& file, const QList<GridColumnLayout>& columns);
// The columns of a layout file in display order; empty when there is none.
QList<GridColumnLayout> loadGridLayout(const QString& file);

} // namespace kh
