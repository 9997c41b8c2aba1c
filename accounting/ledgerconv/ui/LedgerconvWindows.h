#pragma once
// The converter's windows: the main window, the error box, the result window
// and the directory dialog. They stay thin: the rules library does the work
// and reaches them through its services, which the main window installs.

#include "accounting/ledgerconv/rules/ConverterRun.h"
#include "accounting/ledgerconv/rules/Settings.h"
#include "accounting/ledgerconv/rules/Utils.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTextEdit;
class QTreeView;
class QFileSystemModel;
class QTextDocument;

namespace kh::ledgerconv {

class TProtocol;
class OutsideConverter;

// What talks to the outside: modal showing, message boxes, the file
// dialog, the printer, the end of the program. Tests replace these.
struct WindowHooks
{
    // Shows a dialog modally; returns its result (default: exec()).
    std::function<int(QDialog&)> showModal;
    // A message box; buttons: QMessageBox::StandardButtons; returns the button pressed.
    std::function<int(MessageIcon icon, const QString& caption, const QString& text, int buttons)> box;
    // The source file dialog; empty when cancelled.
    std::function<QString()> chooseSource;
    // Printing the result text with its document title.
    std::function<void(QTextDocument& doc, const QString& title)> print;
    // Ends the program (after an error box without go-on).
    std::function<void(int code)> quit;
    // The outside converter (default: the configured program).
    std::function<void(const QString& damoDir, const QString& destDir, int& exitCode, QString& report)> outside;
    int currentYear = 0;
};
// The hooks of the program: real dialogs, QApplication::exit.
WindowHooks programHooks();

class TwndException : public QDialog
{
public:
    explicit TwndException(QWidget* parent = nullptr);
    void fill(const QString& module, const QString& routine, const QString& message, const QString& goOnLine);
    QLabel *lbModule, *lbRoutine, *lbMessage, *lbGoOn;
};

class TdlgPath : public QDialog
{
public:
    explicit TdlgPath(QWidget* parent = nullptr);
    // The directory chosen with OK; empty after Cancel.
    const QString& ChosenDirectory() const { return m_chosen; }
    void setDirectory(const QString& dir);
    QTreeView* tree;
    QLineEdit* edSelected;

private:
    QFileSystemModel* m_model;
    QString m_chosen;
};

class TwndResults : public QDialog
{
public:
    TwndResults(Variant variant, WindowHooks& hooks, QWidget* parent = nullptr);
    void setLines(const QStringList& lines);
    void saveClick();
    void printClick();
    QTextEdit* mmResult;
    QPushButton *btSave, *btPrint, *btClose;
    TdlgPath* dlgPath;

private:
    Variant m_variant;
    WindowHooks& m_hooks;
    QStringList m_lines;
};

class TwndMain : public QDialog
{
public:
    // arguments: the whole command line (program path first); programDir:
    // where PARAMETER.INI is; the protocol goes to "protokoll.log" in the
    // current directory.
    TwndMain(const QStringList& arguments, QString programDir, WindowHooks hooks, QWidget* parent = nullptr);
    ~TwndMain() override;

    // Fills the window from PARAMETER.INI; false when the program ends.
    bool FormActivate();
    void btSaveClick(bool byClick = true);
    void btStartClick();
    void btBrowseSourceClick();
    void btBrowseDestClick();
    void btQuitClick();
    Variant variant() const { return m_variant; }

    QPushButton *btBrowseSource, *btBrowseDest, *btSave, *btStart, *btQuit;
    QLineEdit *edSource, *edDest, *edSKLength, *edTag, *edBeraternummer, *edMandantennummer, *edAbrechnungsnummer,
        *edWaehrung;
    QRadioButton *KNE, *OBE;
    QStatusBar* sbState;
    TwndException* wndException;
    TwndResults* wndResults;
    TdlgPath* dlgPath;

protected:
    void changeEvent(QEvent* e) override;
    // Closing the window while the outside converter runs ends that run.
    void closeEvent(QCloseEvent* e) override;

private:
    void setControlsEnabled(bool on);
    WindowInput input() const;
    void ended(int code);
    void installServices();

    QString m_programDir;
    WindowHooks m_hooks;
    Variant m_variant;
    std::unique_ptr<TProtocol> m_protocol;
    TStartupInfo m_kept;
    bool m_activating = false;
    OutsideConverter* m_outside = nullptr;
};

// The program's main window as main() builds it.
std::unique_ptr<TwndMain> createMainWindow(const QStringList& arguments, const QString& programDir,
                                           WindowHooks hooks);

} // namespace kh::ledgerconv
