#pragma once
// The export definition file of KHEXPORT: an XML file with the root element
// "Configuration" and the six values of the form under "Frm_Export", each as
// the text of an element of its name (escaped as XML text). The grids are
// stored as one comma text each: column count, row count, then every cell
// column by column (header cells included).

#include "exchange/khexport/rules/ExportAuswahl.h"

#include <QString>
#include <QStringList>

namespace kh::khexport {

struct ExportDefinition
{
    QString tabelle;
    QStringList felder;
    GridCells selekt = leererSelektGrid();
    GridCells sort = leererSortGrid();
    int typ = 0;
    int trenn = -1;
};

// Items joined by ","; an item holding a blank, a comma or a double quote is
// put in double quotes with inner quotes doubled; empty items stay empty.
QString commaText(const QStringList& items);
// The items of a comma text: quoted items as above; an unquoted item ends at
// a comma or a blank.
QStringList commaItems(const QString& text);

QString gridText(const GridCells& grid);
// The grid of a grid text; throws std::invalid_argument when the counts are
// missing or out of range. Cells the text lacks stay empty.
GridCells gridAusText(const QString& text);

// Writes the file under a temporary name and puts it in place when complete;
// throws std::runtime_error when that fails.
void definitionSchreiben(const QString& path, const ExportDefinition& d);
// Throws std::runtime_error when the file cannot be read or is no definition.
ExportDefinition definitionLesen(const QString& path);

} // namespace kh::khexport
