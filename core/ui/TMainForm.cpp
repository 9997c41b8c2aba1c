/*
 * A small rich text editor window: it opens, saves and prints one document and formats the
 * selection by toolbar and ruler. Editor owns the text. Changes of cursor or selection run
 * SelectionChange, which copies the format found there into buttons, font boxes and ruler markers,
 * while FUpdating keeps those controls from writing back. In the other direction the click
 * handlers merge single properties into the selection. Opening, dropping and closing first pass
 * CheckFileSave, which decides whether the present text may go. ShowEditor runs the window in an
 * event loop of its own that the closed signal ends.
 */
#include "core/ui/TMainForm.h"

#include "core/app/Prompts.h"
#include "core/base/DwApplication.h"
#include "core/richtext/CursorPosition.h"
#include "core/richtext/DocumentFile.h"
#include "core/richtext/ParagraphFormatting.h"
#include "core/richtext/RulerMarkers.h"
#include "core/richtext/TextSearch.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/FindTextDialog.h"
#include "core/ui/ReplaceTextDialog.h"
#include "core/ui/RichEditControl.h"
#include "core/ui/StatusBar.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kh {

namespace {

// Serves as title and as marker: FileSave takes a document of this name as one without a file and
// asks for a name.
const char Untitled[] = "Neues Dokument";
const char FileFilter[] = "Rich Text Files (*.RTF);;Text Files (*.TXT)";
constexpr int EditMargin = 6;

QString untitled()
{
    return QString::fromUtf8(Untitled);
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
{
    // FormCreate
    setObjectName(QStringLiteral("MainForm"));
    resize(773, 612);
    // Both file dialogs open in this directory.
    FStartDirectory = dwGetAppDir();

    Editor = new RichEditControl(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    // Files dropped on the text arrive through this callback, those dropped elsewhere on the
    // window through dropEvent; both end in WMDropFiles.
    Editor->filesDropped = [this](const QStringList& files) { WMDropFiles(files); };
    Editor->setEditMargins(EditMargin);

    buildMenuAndActions();
    buildToolBar();
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildRuler();
    Ruler->setParent(client);
    layout->addWidget(Ruler);
    layout->addWidget(Editor, 1);
    setCentralWidget(client);

    Statusbar = new StatusBar(this);
    Statusbar->setObjectName(QStringLiteral("StatusBar"));
    // The cursor position keeps its design width unless the font needs more.
    Statusbar->addPanel(120, Qt::AlignCenter, StatusBar::PanelWidth::FitsText);
    Statusbar->addPanel(60);
    Statusbar->addPanel(50);
    setStatusBar(Statusbar);

    FindDialog = new FindTextDialog(this);
    FindDialog->onFind = [this] { FindDialogFind(); };
    ReplaceDialog = new ReplaceTextDialog(this);
    ReplaceDialog->onReplace = [this](bool all) { ReplaceDialogReplace(all); };

    // The window shows the application's hints in its status bar until it closes.
    ApplicationHint::instance()->setHandler(this, [this] { ShowHint(); });

    // The signals are connected further down, after the toolbar, the ruler and the status bar
    // exist, because SelectionChange and RichEditChange use them without checking.
    SetFileName(untitled());
    // The text's font: the system's user-interface font of 8 points.
    const QFont font(QStringLiteral("MS Sans Serif"), 8);
    // The default font serves text without a font of its own; the character format below gives
    // newly typed text an explicit family and size.
    Editor->document()->setDefaultFont(font);
    QTextCharFormat current;
    current.setFontFamilies(QStringList{font.family()});
    current.setFontPointSize(8);
    Editor->setCurrentCharFormat(current);

    connect(Editor, &QTextEdit::cursorPositionChanged, this, [this] { SelectionChange(); });
    connect(Editor, &QTextEdit::selectionChanged, this, [this] {
        SelectionChange();
        ActionList2Update();
    });
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, [this] { SelectionChange(); });
    connect(Editor, &QTextEdit::undoAvailable, this, [this] { ActionList2Update(); });
    // Fires when the document's flag flips, for example when saving clears it, so the status panel
    // follows without a text change.
    connect(Editor->document(), &QTextDocument::modificationChanged, this, [this] { RichEditChange(); });
    connect(Editor, &QTextEdit::textChanged, this, [this] { RichEditChange(); });
    if (QClipboard* clipboard = QApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] { ActionList2Update(); });

    // Building the window may have touched the document, so a new window starts unmodified. The
    // two calls below fill the controls once by hand, as no user action has triggered them yet.
    Editor->document()->setModified(false);
    SelectionChange();
    ActionList2Update();
}

TMainForm::~TMainForm()
{
    // closeEvent has normally released the handler already; this covers a window destroyed without
    // being closed. The owner check spares the handler of another window that has taken over
    // since.
    auto* hint = ApplicationHint::instance();
    if (hint->handlerOwner() == this)
        hint->clearHandler();
}

void TMainForm::SetFileName(const QString& fileName)
{
    FFileName = fileName;
    setWindowTitle(fileName);
}

void TMainForm::FormShow()
{
    UpdateCursorPos();
    setAcceptDrops(true);
    SetModified(Editor->document()->isModified());
    Editor->setFocus();
}

// ActivationChange arrives on gaining and on losing the focus, hence the test for the active
// window. The help function is optional and is skipped when none is set.
void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // F1 opens the page of the window in front, as in every window of the program.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && uiServices().loadHelpContext)
        uiServices().loadHelpContext(this);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A show event comes again when the window is restored after minimising; the flag keeps
    // FormShow to the first one, so the focus is not moved again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool TMainForm::FormCloseQuery()
{
    return CheckFileSave();
}

// An ignored event leaves the window open and emits nothing, so the loop in ShowEditor goes on
// running. The closed signal comes last, after the hint handler is released, because it ends that
// loop.
void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    auto* hint = ApplicationHint::instance();
    if (hint->handlerOwner() == this)
        hint->clearHandler();
    event->accept();
    emit closed();
}

void TMainForm::FormResize()
{
    // The ruler markers are placed from the ruler's width, so a new window size needs them
    // computed again through SelectionChange.
    Editor->setEditMargins(EditMargin);
    SelectionChange();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepting the drag here is what lets the drop arrive; content without files is left
    // unaccepted.
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    WMDropFiles(files);
}

void TMainForm::WMDropFiles(const QStringList& files)
{
    // Asks about unsaved changes before the text is replaced. Of several dropped files the first
    // is opened and the others are ignored.
    if (files.isEmpty() || !CheckFileSave())
        return;
    PerformFileOpen(files.constFirst());
}

// True means that the present text may be replaced or closed. An unmodified text passes without a
// question, "No" passes without saving, "Yes" passes if the save succeeds, and "Cancel" stops the
// caller.
bool TMainForm::CheckFileSave()
{
    if (!Editor->document()->isModified())
        return true;
    const int answer = prompts().show(PromptKind::Confirmation, QString(),
                                      QStringLiteral("Änderungen speichern in %1?").arg(FFileName),
                                      PromptYes | PromptNo | PromptCancel);
    if (answer == PromptNo)
        return true;
    // A save that did not happen (its dialog cancelled, the file not
    // writable) must not let the text go.
    return answer == PromptYes && FileSave();
}

void TMainForm::FileNew()
{
    SetFileName(untitled());
    Editor->clear();
    // A file opened as read-only leaves the editor locked, so a new text has to unlock it.
    Editor->setReadOnly(false);
    Editor->document()->setModified(false);
    SetModified(false);
}

void TMainForm::FileOpen()
{
    if (!CheckFileSave())
        return;
    QFileDialog dialog(this, QString(), FStartDirectory, QString::fromLatin1(FileFilter));
    // Qt's own dialog is needed because the check box below is put into its layout, which a native
    // dialog would not show.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // With the flag cleared the filter *.RTF also matches names such as letter.rtf.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* readOnly = new QCheckBox(QStringLiteral("Schreibgeschützt öffnen"), &dialog);
    readOnly->setObjectName(QStringLiteral("ReadOnly"));
    // Adds a new last row; the column span of -1 stretches the check box to the right edge of the
    // grid.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(readOnly, grid->rowCount(), 0, 1, -1);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    PerformFileOpen(dialog.selectedFiles().constFirst(), readOnly->isChecked());
}

void TMainForm::PerformFileOpen(const QString& fileName, bool readOnly)
{
    // An empty string means success. On an error the name, the read-only state and the modified
    // flag are left as they were.
    const QString error = richtext::loadDocument(fileName, *Editor->document());
    if (!error.isEmpty()) {
        showError(fileName + QStringLiteral("\n") + error);
        return;
    }
    // The absolute path keeps later saves going to the same file even if the working directory
    // changes.
    SetFileName(QFileInfo(fileName).absoluteFilePath());
    Editor->setReadOnly(readOnly);
    Editor->setFocus();
    // Loading can itself mark the document as modified, so the flag is cleared afterwards;
    // otherwise closing an untouched file would ask for saving.
    Editor->document()->setModified(false);
    SetModified(false);
    SelectionChange();
}

// Clears the modified flag only after a successful write. The false returned on an error travels
// through FileSave up to CheckFileSave and so keeps the window open and the text in place.
bool TMainForm::writeTo(const QString& fileName)
{
    const QString error = richtext::saveDocument(fileName, *Editor->document());
    if (!error.isEmpty()) {
        showError(fileName + QStringLiteral("\n") + error);
        return false;
    }
    Editor->document()->setModified(false);
    SetModified(false);
    return true;
}

bool TMainForm::FileSave()
{
    if (FFileName == untitled())
        return FileSaveAs();
    return writeTo(FFileName);
}

bool TMainForm::FileSaveAs()
{
    QFileDialog dialog(this, QString(), FStartDirectory, QString::fromLatin1(FileFilter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Switches off Qt's own question about overwriting, since the program asks it itself further
    // down; otherwise the user would be asked twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString fileName = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    // "No" and "Cancel" both give up the save; the file dialog is not shown again.
    if (QFileInfo::exists(fileName)
        && prompts().show(PromptKind::Confirmation, QString(), QStringLiteral("Überschreiben %1").arg(fileName),
                          PromptYes | PromptNo | PromptCancel)
               != PromptYes)
        return false;
    // The new name is taken over only after the write succeeded, so after a failure the next save
    // still goes to the former file.
    if (!writeTo(fileName))
        return false;
    SetFileName(fileName);
    return true;
}

// Created on first use and then kept for the life of the window, so that choices made in the page
// setup still hold when printing.
QPrinter& TMainForm::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

void TMainForm::FilePrint()
{
    QPrintDialog dialog(&printer(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printer().setDocName(FFileName);
    Editor->document()->print(&printer());
}

void TMainForm::PrinterSetupExecute()
{
    QPageSetupDialog dialog(&printer(), this);
    dialog.exec();
}

void TMainForm::FileExit()
{
    close();
}

void TMainForm::EditUndo()
{
    Editor->undo();
}

void TMainForm::EditCut()
{
    Editor->cut();
}

void TMainForm::EditCopy()
{
    Editor->copy();
}

void TMainForm::EditPaste()
{
    Editor->paste();
}

// Called on changes of selection, undo state and clipboard, because each of them can enable or
// disable one of these commands.
void TMainForm::ActionList2Update()
{
    const bool selected = Editor->textCursor().hasSelection();
    EditCutCmd->setEnabled(selected);
    EditCopyCmd->setEnabled(selected);
    EditUndoCmd->setEnabled(Editor->document()->isUndoAvailable());
    EditPasteCmd->setEnabled(Editor->canPaste());
}

// A merge changes just the properties set in the given format: a format holding only the weight
// makes text bold and leaves its font and colour alone. While SelectionChange fills the controls
// nothing is merged, or showing a format would alter the text.
void TMainForm::mergeCurrentFormat(const QTextCharFormat& format)
{
    if (FUpdating)
        return;
    Editor->mergeCurrentCharFormat(format);
}

void TMainForm::SelectFont()
{
    QFontDialog dialog(Editor->currentCharFormat().font(), this);
    if (dialog.exec() == QDialog::Accepted) {
        QTextCharFormat format;
        const QFont font = dialog.selectedFont();
        format.setFont(font);
        // The family list wins over the single family; a merge would keep the old list.
        format.setFontFamilies(QStringList{font.family()});
        mergeCurrentFormat(format);
    }
    // Runs after a cancelled dialog too and brings the controls back in line with the text.
    SelectionChange();
    Editor->setFocus();
}

void TMainForm::ColorExecute()
{
    QColorDialog dialog(Editor->currentCharFormat().foreground().color(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QTextCharFormat format;
    format.setForeground(dialog.selectedColor());
    mergeCurrentFormat(format);
}

void TMainForm::BoldButtonClick()
{
    QTextCharFormat format;
    format.setFontWeight(BoldButton->isChecked() ? QFont::Bold : QFont::Normal);
    mergeCurrentFormat(format);
}

void TMainForm::ItalicButtonClick()
{
    QTextCharFormat format;
    format.setFontItalic(ItalicButton->isChecked());
    mergeCurrentFormat(format);
}

void TMainForm::UnderlineButtonClick()
{
    QTextCharFormat format;
    format.setFontUnderline(UnderlineButton->isChecked());
    mergeCurrentFormat(format);
}

void TMainForm::FontNameChange(const QString& family)
{
    // An edited font box can be empty for a moment; that must not reach the text as a family name.
    if (family.isEmpty())
        return;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{family});
    mergeCurrentFormat(format);
}

void TMainForm::FontSizeChange(int points)
{
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeCurrentFormat(format);
}

void TMainForm::AlignButtonClick(QAction* button)
{
    // Alignment belongs to the paragraph and bypasses mergeCurrentFormat, so the guard is repeated
    // here, as it is for the bullets.
    if (FUpdating)
        return;
    Editor->setAlignment(button == CenterAlign  ? Qt::AlignHCenter
                         : button == RightAlign ? Qt::AlignRight
                                                : Qt::AlignLeft);
}

void TMainForm::BulletsButtonClick()
{
    if (FUpdating)
        return;
    QTextCursor selection = Editor->textCursor();
    richtext::setSelectionBullets(selection, BulletsButton->isChecked());
}

void TMainForm::SelectionChange()
{
    if (FUpdating)
        return;
    // Guards against two things: change handlers set off by the assignments below, and a nested
    // call of this method. A size of 10.5 points, for instance, shows as 10 in the box; without
    // the guard that 10 could be written into the text.
    FUpdating = true;
    const QTextCursor selection = Editor->textCursor();
    const richtext::MarkerPositions at =
        richtext::markerPositions(richtext::selectionIndents(selection), Ruler->contentsRect().width());
    // Markers move sideways only; their height on the ruler is kept.
    FirstInd->move(at.first, FirstInd->y());
    LeftInd->move(at.left, LeftInd->y());
    RightInd->move(at.right, RightInd->y());
    const QTextCharFormat format = Editor->currentCharFormat();
    const QFont& documentFont = Editor->document()->defaultFont();
    // DemiBold text also shows the button as pressed, although the button itself writes Bold.
    BoldButton->setChecked(format.fontWeight() >= QFont::DemiBold);
    ItalicButton->setChecked(format.fontItalic());
    UnderlineButton->setChecked(format.fontUnderline());
    BulletsButton->setChecked(richtext::selectionHasBullets(selection));
    FontSize->setValue(int(richtext::pointSizeOf(format, documentFont)));
    FontName->setEditText(richtext::familyOf(format, documentFont));
    // Drops the vertical alignment bits before comparing. Whatever is neither centred nor right,
    // justified text included, shows as left.
    const Qt::Alignment alignment = selection.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    (alignment == Qt::AlignHCenter ? CenterAlign : alignment == Qt::AlignRight ? RightAlign : LeftAlign)
        ->setChecked(true);
    FUpdating = false;
    UpdateCursorPos();
}

void TMainForm::UpdateCursorPos()
{
    const QTextCursor selection = Editor->textCursor();
    // Reports the start of the selection: with positions 3 to 9 selected the panel shows the line
    // and column of 3, whichever end the cursor is at.
    Statusbar->setPanelText(0, richtext::cursorPositionText(
                                   richtext::lineColumnAt(*Editor->document(), selection.selectionStart())));
}

void TMainForm::RichEditChange()
{
    SetModified(Editor->document()->isModified());
}

// Writes the status panel and nothing else. The document keeps its own flag, which CheckFileSave
// reads, so callers that reset the state set both.
void TMainForm::SetModified(bool modified)
{
    Statusbar->setPanelText(1, modified ? QStringLiteral("geändert") : QString());
}

void TMainForm::ShowHint()
{
    const QString hint = ApplicationHint::instance()->Hint();
    Statusbar->setSimpleText(hint);
    // In simple mode the hint covers the panels; an empty hint brings them back with their texts
    // unchanged.
    Statusbar->setSimplePanel(!hint.isEmpty());
}

// Watches the ruler and its three markers. The ruler's resize is used and passed on, while press,
// move and release on a marker are consumed, so the labels never see them.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Ruler && event->type() == QEvent::Resize) {
        RulerResize();
        return false;
    }
    // Gives null for an object that is no label, which then goes to the base class with other
    // unrelated objects.
    auto* label = qobject_cast<QLabel*>(watched);
    if (label != FirstInd && label != LeftInd && label != RightInd)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        RulerItemMouseDown(label, static_cast<QMouseEvent*>(event)->position().toPoint().x());
        return true;
    case QEvent::MouseMove:
        RulerItemMouseMove(label, static_cast<QMouseEvent*>(event)->position().toPoint().x());
        return true;
    case QEvent::MouseButtonRelease:
        if (label == FirstInd)
            FirstIndMouseUp();
        else if (label == LeftInd)
            LeftIndMouseUp();
        else
            RightIndMouseUp();
        return true;
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

void TMainForm::RulerItemMouseDown(QLabel* marker, int x)
{
    FDragOfs = marker->width() / 2;
    // The x of the mouse counts from the marker's left edge. A marker 12 wide at 40, pressed at 2,
    // moves to 40 + 2 - 6 = 36, which puts its centre at 42, right under the mouse.
    marker->move(std::max(0, marker->x() + x - FDragOfs), marker->y());
    FDragging = true;
}

void TMainForm::RulerItemMouseMove(QLabel* marker, int x)
{
    if (FDragging)
        marker->move(marker->x() + x - FDragOfs, marker->y());
}

void TMainForm::FirstIndMouseUp()
{
    FDragging = false;
    const int first = richtext::firstIndentAt(FirstInd->x(), FDragOfs);
    QTextCursor selection = Editor->textCursor();
    richtext::changeSelectionIndents(selection, [first](richtext::ParagraphIndents& i) { i.first = first; });
    // The left indent is computed relative to the first-line indent, so a new first indent needs
    // the left one worked out again from its unmoved marker. That call also refreshes the
    // controls.
    LeftIndMouseUp();
}

void TMainForm::LeftIndMouseUp()
{
    FDragging = false;
    QTextCursor selection = Editor->textCursor();
    // Reads the first indent back from the text, so FirstIndMouseUp has to store its value before
    // it calls this method.
    const int left = richtext::leftIndentAt(LeftInd->x(), FDragOfs, richtext::selectionIndents(selection).first);
    richtext::changeSelectionIndents(selection, [left](richtext::ParagraphIndents& i) { i.left = left; });
    // Places the markers anew from the stored indents, so they show what the paragraph really has
    // and not where the mouse let go.
    SelectionChange();
}

void TMainForm::RightIndMouseUp()
{
    FDragging = false;
    // The right indent is measured from the far side, so the ruler's width is needed here, as it
    // is in SelectionChange for the way back.
    const int right = richtext::rightIndentAt(RightInd->x(), FDragOfs, Ruler->contentsRect().width());
    QTextCursor selection = Editor->textCursor();
    richtext::changeSelectionIndents(selection, [right](richtext::ParagraphIndents& i) { i.right = right; });
    SelectionChange();
}

void TMainForm::RulerResize()
{
    // Leaves the same margin on both sides: with the line at x = 4 a ruler 600 wide gives a line
    // of 592.
    RulerLine->resize(Ruler->width() - RulerLine->x() * 2, RulerLine->height());
}

void TMainForm::FindExecute()
{
    // The dialog is created once and shown without blocking, so the text stays editable; raising
    // and activating bring forward one that is already open.
    FindDialog->show();
    FindDialog->raise();
    FindDialog->activateWindow();
}

void TMainForm::ReplaceExecute()
{
    ReplaceDialog->show();
    ReplaceDialog->raise();
    ReplaceDialog->activateWindow();
}

void TMainForm::FindDialogFind()
{
    // The search starts from the present cursor, and the match becomes the new cursor, so repeated
    // calls walk through the text. A null cursor means no match and leaves the selection alone.
    const QTextCursor found = richtext::findNext(*Editor->document(), Editor->textCursor(), FindDialog->FindText());
    if (found.isNull())
        return;
    Editor->setFocus();
    Editor->setTextCursor(found);
}

void TMainForm::ReplaceDialogReplace(bool all)
{
    const QString text = ReplaceDialog->FindText();
    if (all) {
        // The result is the number of replacements; zero brings the same message as a failed
        // single replacement.
        if (richtext::replaceAll(*Editor->document(), text, ReplaceDialog->ReplaceText()) == 0)
            prompts().show(PromptKind::Error, QString(), richtext::notFoundText(text), PromptOk);
        return;
    }
    const QTextCursor replaced = richtext::replaceFirst(*Editor->document(), text, ReplaceDialog->ReplaceText());
    if (replaced.isNull()) {
        prompts().show(PromptKind::Error, QString(), richtext::notFoundText(text), PromptOk);
        return;
    }
    Editor->setTextCursor(replaced);
}

void ShowEditor()
{
    // QMainWindow has no exec, so a local event loop makes this call wait. The window lives on the
    // stack and is destroyed on return, after closed has ended the loop.
    TMainForm form;
    form.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(&form, &TMainForm::closed, &loop, &QEventLoop::quit);
    form.show();
    loop.exec();
}

} // namespace kh
