#pragma once
// A pick-list file (SQL/PGD_*.SQL of the tenant): the statement, the columns
// to show and a few settings, one line each, told apart by the first
// character of the trimmed line:
//   (empty)  ignored
//   #        column: "<field>=<title>,<width>"
//   @        setting: "<key>=<value>" (BR width, HO height, CA caption,
//            LG all columns under their field names, RE key field)
//   *        comment
//   other    a line of the statement, in file order
// Files are Windows-1252 unless they start with a UTF-8 byte-order mark.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kh {

struct PickListColumn
{
    QString field;
    QString title;
    int width = 64;
    bool operator==(const PickListColumn&) const = default;
};

struct PickListDefinition
{
    QStringList sqlLines;
    QList<PickListColumn> columns;
    QStringList settings;          // "key=value" lines as read
    QString caption;               // CA
    bool allColumns = false;       // LG
    QString keyField;              // RE
    std::optional<int> width;      // BR as given
    std::optional<int> height;     // HO as given

    QString statement() const { return sqlLines.join(QLatin1Char('\n')); }
    // No column definitions or LG set: every result column under its field name.
    bool showsAllColumns() const { return allColumns || columns.isEmpty(); }
};

PickListDefinition parsePickList(const QString& text);

// The text of a pick-list file; nullopt when it cannot be read.
std::optional<QString> readPickListFile(const QString& path);

// "True"/"False" in any case, or a number (0 = false); anything else is false.
bool pickListFlag(const QString& value);

// The client size of a pick-list window. A size a file gives stays in force
// for the rest of the run; a file without one opens with the last given
// (450 x 300 before any). Neither side is ever below 450 x 300.
struct PickListSize
{
    int width = 450;
    int height = 300;
};
PickListSize pickListSizeFor(const PickListDefinition& definition);
// Forgets the sizes given so far (tests).
void resetPickListSize();

} // namespace kh
