#pragma once
// The global routines that work on windows and controls: opening mail,
// web pages and documents, starting programs with an error box, window
// sizes and grid layouts of the logged-in user, printer and file lists.
// The file logic lives in core/base; these routines only bind it to widgets.

#include <QString>
#include <QStringList>

class QAbstractItemView;
class QComboBox;
class QListWidget;
class QTableView;
class QWidget;

namespace kh::db {
class DataSet;
}

namespace kh {

// Opens the desktop mail program for an address (nothing for an empty one);
// on failure "Fehler beim Aufrufen des E-Mail-Clients !".
void EmailClient(QWidget* owner, const QString& address);
// Opens a web address; on failure "Fehler beim Aufrufen der Seite !".
void WWWClient(QWidget* owner, const QString& address);
// Opens look-up page 1 USTID, 2 SWIFT, 3 BANK or 4 PLZ ([LINKS] of the settings file).
void LinkWWWClient(int kind, const QString& settingsFile);
// The program the desktop has registered for a document; empty after an
// error box when the document or its directory is missing or no program is
// registered for its type.
QString GetExecutable(const QString& file);
// Opens a document with the program registered for it; a document without
// one goes to the desktop's own opener. A missing file or directory is
// reported; "kein Programm gefunden" when nothing takes the document. Other
// errors come as "HP-(001) " + message.
void OpenDokument(const QString& file);

// Starts directory + program and waits for its end; a start failure is
// shown as an error box. The result is always 0.
int ExecuteFile(const QString& program, const QStringList& arguments, const QString& directory);

// Window size and position of the user, by the window's object name in the
// user's KHFORM.INI. A window without a stored entry keeps its design size
// and place. Errors are ignored.
void SchreibenFormSize(QWidget* form, const QString& userDirectory);
void LesenFormSize(QWidget* form, const QString& userDirectory);

// The field name behind a grid column: the header's Qt::UserRole when the
// model gives one, otherwise its title.
QString gridColumnField(const QAbstractItemView* grid, int column);
// Readable titles for columns with a two-letter prefix ("KD_NAME" -> "Name").
void SetDatengridTitel(QAbstractItemView* grid);
// Shows or hides the columns bound to a field.
void SetGridColVisible(QTableView* grid, const QString& field, bool visible);

// Formats of a dataset's fields: number and money fields show "#,##0.00"
// ("#0;0", whole numbers, when plain) and edit as "#####0.00"; date and
// date-time fields get their input templates.
void SetFieldFormat(db::DataSet& dataSet, bool plain);
// The display format of the number and money fields behind a grid's columns.
void SetDatengrid(QTableView* grid, const QString& format);

// Focus colour of an edit control: yellow while it has the focus, the window
// colour otherwise. Other controls are left alone.
void ColorControl(QWidget* edit, bool focused);

// Scales a window to the density of its screen: away from 96 pixels per inch
// height and width become size x density / 96. Only while the windows follow
// the screen density (UiServices::screenScaling).
void FixScreenSolution(QWidget* form);
void FixScreenSolution(QWidget* form, int pixelsPerInch);

// Moves a window, frame included, to the middle of its screen's free area.
void CentreOnScreen(QWidget* window);

// Printer names with "<Standarddrucker>" first and selected.
void PrinterBoxFuellen(QComboBox* box);
// The names of the files matching mask in directory.
void ListBoxFuellen(QListWidget* list, const QString& mask, const QString& directory);

// Column layouts of a grid in the user's "<prefix>_<grid name>.gri" file.
// Errors: "GL-(3) " (save), "GL-(4) " (file name) + message, raised.
void SaveDatengrid(const QString& prefix, QTableView* grid, const QString& userDirectory);
QString LoadDatengrid(const QString& prefix, const QTableView* grid, const QString& userDirectory);
// Applies a stored layout to a grid (columns matched by field); false when there is none.
bool applyGridLayout(QTableView* grid, const QString& file);
// Deletes the layout file. On success character 28 of the general option
// string is set to "0" for the rest of the run and "Neuinitialisierung bei
// Neustart!" is shown; on failure the file name with a hint. True on success.
bool EraseDatengrid(const QString& prefix, QTableView* grid, const QString& userDirectory,
                    QString& allgemeineOptionen);

} // namespace kh
