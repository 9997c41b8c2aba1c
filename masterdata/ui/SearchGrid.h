#pragma once
// The grid of a search dialog: a DBGrid over a dataset with the given
// columns, the grid's row chosen by a click becoming the dataset's row.
// zeigeAktuelle puts the grid on the dataset's row after the dialog moved it.

#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QLineEdit;
class QModelIndex;
class QVBoxLayout;
class QWidget;

namespace kh::db { class DataSet; class Table; }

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
bool istEnter(int key);

// The search field's closing keys on release: Enter accepts when something
// was typed (a set annehmen runs in place of accepting), Esc cancels. True
// when key was one of them.
bool schliessendeTaste(QDialog* dialog, const QLineEdit* suchfeld, int key,
                       const std::function<void()>& annehmen = {});

// The dialog's layout: a row with the widgets on the left, a stretch and the
// buttons on the right; the caller adds the grid below.
QVBoxLayout* suchLayout(QDialog* dialog, std::initializer_list<QWidget*> links,
                        std::initializer_list<QWidget*> rechts);

// Drops the dataset's filter and stays on the row chosen under it (field
// identifies the row); errors are ignored, the search has ended.
void filterAufhebenAmGewaehlten(kh::db::Table& dataset, const QString& field);

// The cream of the price-list columns.
inline const QColor kPreislistenFarbe{255, 255, 204};

// A grid over the dataset showing only its current row (the price and stock
// rows under an article list); call zeigeAktuelleZeile after the row moved.
DBGrid* zeilenGrid(QWidget* parent, kh::db::DataSet& dataset, std::initializer_list<Spalte> spalten,
                   const char* objectName);
void zeigeAktuelleZeile(DBGrid* grid);

// Painting of the search grids' cells. A column can carry its own
// background; with Zeilenmarkierung the dataset's current record is painted
// silver with black text, the other rows white, and the grid's current cell
// black with white text. Invalid colours leave the style's own.
struct ZellenFarbe
{
    QColor hintergrund;
    QColor text;
};
void setSpaltenFarbe(DBGrid* grid, int column, const QColor& farbe);
void setZeilenMarkierung(DBGrid* grid);
ZellenFarbe zellenFarbe(const DBGrid* grid, const QModelIndex& index);
// Yellow while the grid has the focus, the window colour otherwise.
void faerbeGrid(DBGrid* grid, bool fokus);

} // namespace kh
