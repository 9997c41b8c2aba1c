#pragma once
// Column settings of a window's grids per user: GRIDDEF.INI in the user's
// directory, one section per window, one entry per grid column:
//   <grid>.<field>=<position>,<width>,<visible 1/0>
// A grid remembers the layout it had when it was first bound (its design);
// loading starts from that design, so a window without stored settings (or
// after they were deleted) shows its design columns.

#include <QList>
#include <QString>

class QTableView;

namespace kh {

struct GridColumnState
{
    QString field;
    int position = 0;
    int width = 0;
    bool visible = true;
    bool operator==(const GridColumnState&) const = default;
};

inline const QString GridSettingsFileName = QStringLiteral("GRIDDEF.INI");

// The field behind a grid column (the dataset field for dataset grids, else
// the column title).
QString gridColumnField(const QTableView& grid, int logicalColumn);

// The columns as the grid shows them now.
QList<GridColumnState> gridColumnStates(const QTableView& grid);
// Moves, sizes and hides the columns named in states; others stay as they are.
void applyGridColumnStates(QTableView& grid, const QList<GridColumnState>& states);

// Notes the grid's present columns as its design (columns already noted keep
// their first state).
void rememberGridDesign(QTableView& grid);
QList<GridColumnState> gridDesign(const QTableView& grid);

// The settings file operations on the section of one window.
void saveGridSettings(const QString& file, const QString& window, const QList<QTableView*>& grids);
void loadGridSettings(const QString& file, const QString& window, const QList<QTableView*>& grids);
void eraseGridSettings(const QString& file, const QString& window);

} // namespace kh
