/*
 * Keeps the column order, widths and visibility of a window's grids in an ini file, one section
 * per window and one entry "grid.field" per column. On loading, the layout a grid has at that
 * moment is first remembered on the grid itself as its design; then the design and, over it, the
 * stored entries are applied. So loadGridSettings should run before the user can change the
 * columns, as the first layout seen becomes the design. Both directions share the same column
 * state, written by encode and checked by decode.
 */
#include "core/ui/GridSettings.h"

#include "core/base/IniFile.h"
#include "core/db/DataSetModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QVariantMap>

#include <algorithm>
#include <stdexcept>

namespace kh {

namespace {

constexpr const char* DesignProperty = "kh_gridDesign";

QString encode(const GridColumnState& s)
{
    // Position 2, width 120, visible gives "2,120,1".
    return QStringLiteral("%1,%2,%3").arg(s.position).arg(s.width).arg(s.visible ? 1 : 0);
}

// Takes only three whole numbers with no negative position or width; anything else, such as
// "2,120", yields no value, and the caller skips the entry, so one damaged line does not cost the
// other columns their layout. Any third number but 0 means visible.
std::optional<GridColumnState> decode(const QString& field, const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 3)
        return std::nullopt;
    bool okPos = false, okWidth = false, okVisible = false;
    GridColumnState s;
    s.field = field;
    s.position = parts[0].trimmed().toInt(&okPos);
    s.width = parts[1].trimmed().toInt(&okWidth);
    s.visible = parts[2].trimmed().toInt(&okVisible) != 0;
    if (!okPos || !okWidth || !okVisible || s.position < 0 || s.width < 0)
        return std::nullopt;
    return s;
}

// Keys hold the grid and the field; names that could break the file's lines
// or sections are left out.
bool usableName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('=')) && !name.contains(QLatin1Char('\n'))
           && !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('[')) && !name.contains(QLatin1Char(']'))
           && name.trimmed() == name;
}

QString entryPrefix(const QTableView& grid)
{
    return grid.objectName() + QLatin1Char('.');
}

} // namespace

QString gridColumnField(const QTableView& grid, int logicalColumn)
{
    // A dataset's model gives the field's own name, so a changed title does not lose the stored
    // entry; for other columns the title is the key.
    if (const auto* model = qobject_cast<const kh::db::DataSetModel*>(grid.model())) {
        const int field = model->fieldIndexOfColumn(logicalColumn);
        if (field >= 0)
            return model->dataSet().fields(field).name();
    }
    return grid.model() ? grid.model()->headerData(logicalColumn, Qt::Horizontal).toString() : QString();
}

QList<GridColumnState> gridColumnStates(const QTableView& grid)
{
    QList<GridColumnState> states;
    if (!grid.model())
        return states;
    const QHeaderView* header = grid.horizontalHeader();
    for (int logical = 0; logical < grid.model()->columnCount(); ++logical) {
        GridColumnState s;
        s.field = gridColumnField(grid, logical);
        s.position = header->visualIndex(logical);
        s.width = header->sectionSize(logical);
        s.visible = !header->isSectionHidden(logical);
        // A hidden section reports no size; keep the width it comes back with.
        if (!s.visible)
            s.width = header->sectionSize(logical) > 0 ? header->sectionSize(logical) : header->defaultSectionSize();
        states << s;
    }
    return states;
}

void applyGridColumnStates(QTableView& grid, const QList<GridColumnState>& states)
{
    if (!grid.model())
        return;
    QHeaderView* header = grid.horizontalHeader();
    QList<GridColumnState> ordered = states;
    // Moving a section shifts its neighbours, so columns are placed from the left, where later
    // moves no longer disturb them. The input needs no order: gridDesign delivers its columns
    // sorted by name.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const GridColumnState& a, const GridColumnState& b) { return a.position < b.position; });
    const int count = grid.model()->columnCount();
    for (const GridColumnState& s : ordered) {
        for (int logical = 0; logical < count; ++logical) {
            if (gridColumnField(grid, logical).compare(s.field, Qt::CaseInsensitive) != 0)
                continue;
            // A stored position can lie beyond a grid that has fewer columns now: 7 in a grid of 5
            // becomes 4.
            const int target = std::clamp(s.position, 0, count - 1);
            header->moveSection(header->visualIndex(logical), target);
            header->setSectionHidden(logical, !s.visible);
            if (s.width > 0)
                header->resizeSection(logical, s.width);
            break;
        }
    }
}

void rememberGridDesign(QTableView& grid)
{
    QVariantMap design = grid.property(DesignProperty).toMap();
    for (const GridColumnState& s : gridColumnStates(grid)) {
        const QString key = s.field.toUpper();
        // Known columns keep their first state, so calling this again after the user moved columns
        // does not alter the design; columns new to the grid are added.
        if (!design.contains(key))
            design.insert(key, QStringList{s.field, encode(s)});
    }
    grid.setProperty(DesignProperty, design);
}

QList<GridColumnState> gridDesign(const QTableView& grid)
{
    QList<GridColumnState> states;
    const QVariantMap design = grid.property(DesignProperty).toMap();
    for (auto it = design.begin(); it != design.end(); ++it) {
        const QStringList entry = it.value().toStringList();
        if (entry.size() == 2)
            if (const auto s = decode(entry[0], entry[1]))
                states << *s;
    }
    return states;
}

void saveGridSettings(const QString& file, const QString& window, const QList<QTableView*>& grids)
{
    // A bad window name stops the save, while a bad grid or field name only leaves out its
    // entries.
    if (!usableName(window))
        throw std::runtime_error("invalid window name");
    IniFile ini(file);
    // Entries of the grids saved now are replaced; other grids of the window keep theirs.
    for (QTableView* grid : grids) {
        const QString prefix = entryPrefix(*grid);
        // Old entries go first, so a column that no longer exists in the grid leaves nothing
        // behind.
        for (const QString& key : ini.keys(window))
            if (key.startsWith(prefix, Qt::CaseInsensitive))
                ini.deleteKey(window, key);
        for (const GridColumnState& s : gridColumnStates(*grid))
            if (usableName(grid->objectName()) && usableName(s.field))
                ini.writeString(window, prefix + s.field, encode(s));
    }
    if (!ini.save())
        throw std::runtime_error((file + QStringLiteral(" cannot be written")).toStdString());
}

void loadGridSettings(const QString& file, const QString& window, const QList<QTableView*>& grids)
{
    const IniFile ini(file);
    for (QTableView* grid : grids) {
        rememberGridDesign(*grid);
        QList<GridColumnState> stored;
        const QString prefix = entryPrefix(*grid);
        for (const QString& key : ini.keys(window)) {
            if (!key.startsWith(prefix, Qt::CaseInsensitive))
                continue;
            if (const auto s = decode(key.mid(prefix.size()), ini.readString(window, key)))
                stored << *s;
        }
        // Unsaved changes go: the design first, then what the user stored.
        applyGridColumnStates(*grid, gridDesign(*grid));
        // Columns without a stored entry keep the width and visibility of the design applied just
        // before.
        applyGridColumnStates(*grid, stored);
    }
}

// Changes only the file: grids on screen keep their columns until loadGridSettings runs again and
// falls back to the design.
void eraseGridSettings(const QString& file, const QString& window)
{
    IniFile ini(file);
    if (!ini.hasSection(window))
        return;
    ini.eraseSection(window);
    if (!ini.save())
        throw std::runtime_error((file + QStringLiteral(" cannot be written")).toStdString());
}

} // namespace kh
