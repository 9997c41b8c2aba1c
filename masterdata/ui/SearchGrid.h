#pragma once
// The grid of a search dialog: a DBGrid over a dataset with the given
// columns, the grid's row chosen by a click becoming the dataset's row.
// zeigeAktuelle puts the grid on the dataset's row after the dialog moved it.

#include <QString>

#include <initializer_list>
#include <utility>

class QLineEdit;
class QWidget;

namespace kh::db { class DataSet; }

namespace kh {

class DBGrid;

using Spalte = std::pair<const char*, const char*>;   // field, title

DBGrid* suchGrid(QWidget* parent, kh::db::DataSet& dataset, std::initializer_list<Spalte> spalten, bool readOnly,
                 const char* objectName);
void zeigeAktuelle(DBGrid* grid, kh::db::DataSet& dataset);
// The aqua search field of the search dialogs.
QLineEdit* suchfeld(QWidget* parent);
// Centred on the screen, sizeable.
void zentriere(QWidget* window, int width, int height);
// The common navigation keys: PgUp/PgDn by step rows (0: first/last),
// Home/End first/last, Up/Down one row. True when key was one of them.
bool navigiere(kh::db::DataSet& dataset, int key, int step);
bool istNavigationstaste(int key);

} // namespace kh
