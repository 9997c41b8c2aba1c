#pragma once
// Grid pieces the address-article windows share: the address and relation
// columns of each side, the current row kept in step between grid and
// dataset, the row colours of the list grids and the saving question.

#include <QObject>

class QTableView;

namespace kh::db { class DataSet; class DataSetModel; }

namespace kh {

// Customers: "Kunden-Nr.", "Suchnamen", "Kundenname ", "2.Kundenname", "Ort"; suppliers alike. Read-only.
kh::db::DataSetModel* adressModell(kh::db::DataSet& ds, bool kunden, QObject* parent);
// The relation columns of one side; adressSeite: the article number and name
// first, else the address number and name.
kh::db::DataSetModel* relationModell(kh::db::DataSet& ds, bool kunden, bool adressSeite, QObject* parent);
// The grid's current row follows the dataset and the dataset the grid.
void folgeZeile(QTableView* grid, kh::db::DataSetModel* model);
// Current row silver, others white, focused cell black with white text, selected cells yellow.
void zeilenFarben(QTableView* grid);
// Pending changes of the dataset: "Änderungen speichern ?" Yes posts, No cancels.
void aenderungenFragen(kh::db::DataSet& ds);
// The grid column showing the field, -1 when none.
int spalteVonFeld(kh::db::DataSetModel* model, const QString& field);

} // namespace kh
