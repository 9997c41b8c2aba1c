#pragma once
// The parts of their pages that the exchange windows build alike: the
// directory rows, the import page's button row, the two pages that select
// documents by range or one by one, and the document grid with its lines.

#include <QString>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

namespace kh {
class DBGrid;
class TCheckDBGrid;
} // namespace kh

namespace kh::exchange {

struct ExchangeWindowHooks;

// Import and export directory: caption, edit and a "..." button
// (DE_IMPORTDialog, DE_EXPORTDialog) that shows notice, then the directory
// chooser of hooks. hooks must outlive owner.
QGridLayout* directoryRows(QWidget& owner, QLineEdit*& importDir, QLineEdit*& exportDir, const QString& notice,
                           const ExchangeWindowHooks& hooks);

// Open, close, check, read, erase the import files, delete a document from
// them, and the switch to clear the protocol first.
QHBoxLayout* importButtonRow(QPushButton*& open, QPushButton*& close, QPushButton*& check, QPushButton*& read,
                             QPushButton*& erase, QPushButton*& eraseDocument, QCheckBox*& clearProtocol);

// "Bereichsfilter" (from and to document number, and below them rangeExtra
// where given) and "Einzelbelegfilter" (a list with its buttons).
QTabWidget* selectionPages(QLineEdit*& von, QLineEdit*& bis, QListWidget*& list, QPushButton*& add, QPushButton*& remove,
                           QPushButton*& clear, QWidget* rangeExtra = nullptr);

// The document grid (F3 searches) and the read-only grid of its lines.
void documentGrids(kh::TCheckDBGrid*& documents, kh::DBGrid*& lines);

} // namespace kh::exchange
