#pragma once
// The rich-text editor: a small word processor for RTF and plain-text files
// with a formatting tool bar, an indent ruler, find and replace and a status
// bar with the cursor position. The main program opens it modally from its
// menu (ShowEditor); the editor program has it as its main window. The
// file formats, the ruler's arithmetic and the search live in
// core/richtext; the window only ties them to its controls.

#include <QMainWindow>
#include <QString>

#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QFrame;
class QPrinter;
class QTextCharFormat;
class QLabel;
class QSpinBox;
class QToolBar;

namespace kh {

class FindTextDialog;
class ReplaceTextDialog;
class RichEditControl;
class StatusBar;

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The current file (full path) or "Neues Dokument".
    QString FileName() const { return FFileName; }
    QString StartDirectory() const { return FStartDirectory; }
    void setStartDirectory(const QString& directory) { FStartDirectory = directory; }

    void FormShow();
    // Asks to save a modified text; false when the window must stay open.
    bool FormCloseQuery();
    void FormResize();
    void WMDropFiles(const QStringList& files);

    void FileNew();
    void FileOpen();
    // Opens the file as the current document (after the question to save).
    void PerformFileOpen(const QString& fileName, bool readOnly = false);
    // True when the text was written (false: cancelled or failed).
    bool FileSave();
    bool FileSaveAs();
    void FilePrint();
    void FileExit();
    void EditUndo();
    void EditCut();
    void EditCopy();
    void EditPaste();
    void SelectFont();
    void ColorExecute();
    void PrinterSetupExecute();
    void FindExecute();
    void ReplaceExecute();
    void ActionList2Update();

    void BoldButtonClick();
    void ItalicButtonClick();
    void UnderlineButtonClick();
    void AlignButtonClick(QAction* button);
    void BulletsButtonClick();
    void FontNameChange(const QString& family);
    void FontSizeChange(int points);

    void SelectionChange();
    void RichEditChange();
    void RulerItemMouseDown(QLabel* marker, int x);
    void RulerItemMouseMove(QLabel* marker, int x);
    void FirstIndMouseUp();
    void LeftIndMouseUp();
    void RightIndMouseUp();
    void RulerResize();
    void FindDialogFind();
    void ReplaceDialogReplace(bool all);

    RichEditControl* Editor = nullptr;
    QToolBar* StandardToolBar = nullptr;
    QFrame* Ruler = nullptr;
    QLabel* RulerText = nullptr;
    QLabel* FirstInd = nullptr;
    QLabel* LeftInd = nullptr;
    QLabel* RightInd = nullptr;
    QFrame* RulerLine = nullptr;
    StatusBar* Statusbar = nullptr;
    QComboBox* FontName = nullptr;
    QSpinBox* FontSize = nullptr;
    FindTextDialog* FindDialog = nullptr;
    ReplaceTextDialog* ReplaceDialog = nullptr;

    QAction* FileNewCmd = nullptr;
    QAction* FileOpenCmd = nullptr;
    QAction* FileSaveCmd = nullptr;
    QAction* FileSaveAsCmd = nullptr;
    QAction* FilePrintCmd = nullptr;
    QAction* FileExitCmd = nullptr;
    QAction* EditUndoCmd = nullptr;
    QAction* EditCutCmd = nullptr;
    QAction* EditCopyCmd = nullptr;
    QAction* EditPasteCmd = nullptr;
    QAction* EditFontCmd = nullptr;
    QAction* PrinterSetup = nullptr;
    QAction* Color = nullptr;
    QAction* Find = nullptr;
    QAction* Replace = nullptr;
    QAction* BoldButton = nullptr;
    QAction* ItalicButton = nullptr;
    QAction* UnderlineButton = nullptr;
    QAction* LeftAlign = nullptr;
    QAction* CenterAlign = nullptr;
    QAction* RightAlign = nullptr;
    QAction* BulletsButton = nullptr;

signals:
    // The window closed (its question to save answered so that it may).
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenuAndActions();
    void buildToolBar();
    void buildRuler();
    void SetFileName(const QString& fileName);
    void SetModified(bool modified);
    void UpdateCursorPos();
    void ShowHint();
    // False when the operation that asked must stop.
    bool CheckFileSave();
    bool writeTo(const QString& fileName);
    void mergeCurrentFormat(const QTextCharFormat& format);

    QString FFileName;
    QString FStartDirectory;
    bool FUpdating = false;
    bool FDragging = false;
    int FDragOfs = 0;
    bool m_shown = false;
    QActionGroup* m_alignments = nullptr;
    QPrinter& printer();
    std::unique_ptr<QPrinter> m_printer;
};

// Creates the editor, shows it modally and frees it when it closed.
void ShowEditor();

} // namespace kh
