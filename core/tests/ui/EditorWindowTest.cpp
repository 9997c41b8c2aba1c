// The rich-text editor window on the offscreen platform: its status texts,
// questions and messages, its files through its own file dialogs, the ruler,
// find and replace, and the application's hints in its status bar.
#include "core/richtext/ParagraphFormatting.h"
#include "core/tests/app/ScriptedPrompts.h"
#include "core/tests/ui/UiTestHelpers.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/FindTextDialog.h"
#include "core/ui/ReplaceTextDialog.h"
#include "core/ui/RichEditControl.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TMainForm.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace kh;
using kh::test::ScriptedPrompts;
using kh::test::whenShown;

namespace {

// Returns the raw bytes, so that the tests can check the encoding as well. If the file can't be
// opened, the test is marked as failed but goes on with an empty array.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Types the name into the file dialog's name field and accepts, as a clerk would.
void chooseFile(const QString& path, bool readOnly = false)
{
    // Has to be set up before the call that opens the dialog, because that call blocks until the
    // dialog ends. The step runs after chooseFile has returned, hence the captures by value.
    whenShown<QFileDialog>([path, readOnly](QFileDialog& d) {
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(path);
        // The read-only box is optional: a dialog without it is simply accepted.
        if (auto* box = d.findChild<QCheckBox*>(QStringLiteral("ReadOnly")))
            box->setChecked(readOnly);
        // QFileDialog makes done() protected, while QDialog has it public, so the call goes
        // through the base. Calling done() rather than accept() also passes over the file dialog's
        // own checks of the name.
        static_cast<QDialog&>(d).done(QDialog::Accepted);
    });
}

// Like chooseFile, to be called before the action that opens the dialog.
void cancelFileDialog()
{
    whenShown<QFileDialog>([](QFileDialog& d) { static_cast<QDialog&>(d).reject(); });
}

// The text goes in at the current cursor position as key input, so it also marks the document as
// changed.
void typeInto(TMainForm& w, const QString& text)
{
    w.Editor->setFocus();
    kh::test::typeText(w.Editor, text);
}

// Each test gets a new window and its own temporary directory. Questions are answered from
// prompts.answers and recorded in prompts.shown. The window is declared last and therefore
// destroyed first, while the prompts and the directory still exist.
class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<TMainForm>();
        window->setStartDirectory(dir.path());
        kh::test::showActive(window.get());
    }

    ScriptedPrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> window;
};

} // namespace

TEST_F(EditorWindow, StartsAsNewDocumentWithItsStatusPanelsAndFont)
{
    TMainForm& w = *window;
    EXPECT_EQ(w.windowTitle(), "Neues Dokument");
    EXPECT_EQ(w.FileName(), "Neues Dokument");
    EXPECT_EQ(w.size(), QSize(773, 612));
    ASSERT_EQ(w.Statusbar->PanelCount(), 3);
    // The design width, wider where this screen's font needs it for the position.
    EXPECT_GE(w.Statusbar->Panel(0)->width(), 120);
    // A larger font may need more than the design width, so the panel must also reach its own size
    // hint.
    EXPECT_GE(w.Statusbar->Panel(0)->width(), w.Statusbar->Panel(0)->sizeHint().width());
    EXPECT_EQ(w.Statusbar->Panel(1)->width(), 60);
    EXPECT_EQ(w.Statusbar->Panel(2)->width(), 50);
    // Line and column count from 1, so an empty document stands at 1 and 1.
    EXPECT_EQ(w.Statusbar->PanelText(0), "Zeile:   1   Spalte:   1");
    EXPECT_EQ(w.Statusbar->PanelText(1), "");
    EXPECT_EQ(w.FontName->currentText(), "MS Sans Serif");
    EXPECT_EQ(w.FontSize->value(), 8);
    EXPECT_EQ(w.RulerText->text(), QString("\t|").repeated(100));
    EXPECT_TRUE(w.LeftAlign->isChecked());
    EXPECT_EQ(w.FileOpenCmd->statusTip(), "Öffnen eines Dokument");
    EXPECT_EQ(w.FileSaveCmd->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(w.FileExitCmd->shortcut(), QKeySequence("Alt+X"));

    typeInto(w, "ab");
    QTest::keyClick(w.Editor, Qt::Key_Return);
    typeInto(w, "cd");
    // After "ab", Return and "cd" the cursor is in the second line behind two characters, which is
    // column 3.
    EXPECT_EQ(w.Statusbar->PanelText(0), "Zeile:   2   Spalte:   3");
    EXPECT_EQ(w.Statusbar->PanelText(1), "geändert");
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(EditorWindow, FormatButtonsActOnTheSelectionAndFollowIt)
{
    TMainForm& w = *window;
    typeInto(w, "eins zwei");
    QTextCursor c = w.Editor->textCursor();
    // Positions 0 to 4 select "eins" and leave "zwei" as the unformatted counterpart. textCursor()
    // returns a copy, so the selection only counts once setTextCursor hands it back.
    c.setPosition(0);
    c.setPosition(4, QTextCursor::KeepAnchor);
    w.Editor->setTextCursor(c);
    for (QAction* button : {w.BoldButton, w.ItalicButton, w.UnderlineButton, w.CenterAlign, w.BulletsButton})
        button->trigger();
    // The selection is still there, so the new size applies to "eins" as well.
    w.FontSize->setValue(14);
    // charFormat() describes the character before the cursor; position 1 therefore reads the "e"
    // of "eins", while position 0 would have no character before it.
    c.setPosition(1);
    w.Editor->setTextCursor(c);
    const QTextCharFormat format = c.charFormat();
    EXPECT_GE(format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(format.fontItalic());
    EXPECT_TRUE(format.fontUnderline());
    EXPECT_EQ(format.fontPointSize(), 14);
    // Alignment and bullets belong to the whole paragraph, not to the selected characters. The
    // mask leaves only the horizontal part of the alignment.
    EXPECT_EQ(c.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(c.block().textList());
    // The tool bar shows what the cursor stands in.
    EXPECT_TRUE(w.BoldButton->isChecked());
    EXPECT_TRUE(w.CenterAlign->isChecked());
    EXPECT_TRUE(w.BulletsButton->isChecked());
    EXPECT_EQ(w.FontSize->value(), 14);
    // Position 8 lies inside "zwei", which kept the starting font size and weight.
    c.setPosition(8);
    w.Editor->setTextCursor(c);
    EXPECT_FALSE(w.BoldButton->isChecked());
    EXPECT_EQ(w.FontSize->value(), 8);

    // Cut and copy only with a selection.
    EXPECT_FALSE(w.EditCutCmd->isEnabled());
    EXPECT_FALSE(w.EditCopyCmd->isEnabled());
    EXPECT_TRUE(w.EditUndoCmd->isEnabled());
    // Moving from 8 back to 5 with the anchor kept selects "zwe"; the direction of a selection
    // makes no difference to cut and copy.
    c.setPosition(5, QTextCursor::KeepAnchor);
    w.Editor->setTextCursor(c);
    EXPECT_TRUE(w.EditCutCmd->isEnabled());
    EXPECT_TRUE(w.EditCopyCmd->isEnabled());
}

TEST_F(EditorWindow, FontAndColourDialogsSetTheSelectedText)
{
    TMainForm& w = *window;
    typeInto(w, "Farbe");
    QTextCursor c = w.Editor->textCursor();
    // Typing left the cursor at the end, so this selects the whole word backwards.
    c.setPosition(0, QTextCursor::KeepAnchor);
    w.Editor->setTextCursor(c);
    // Each step is registered just before its own trigger(), which blocks while the dialog is
    // open.
    whenShown<QFontDialog>([](QFontDialog& d) {
        d.setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 15));
        d.accept();
    });
    w.EditFontCmd->trigger();
    whenShown<QColorDialog>([](QColorDialog& d) {
        d.setCurrentColor(QColor(0, 0, 255));
        d.accept();
    });
    w.Color->trigger();
    // Only the local cursor moves, to read the format of the "a". The editor keeps its selection,
    // and that is what FontName and FontSize are compared with below.
    c.setPosition(2);
    const QTextCharFormat format = c.charFormat();
    EXPECT_EQ(format.fontFamilies().toStringList().value(0), "DejaVu Serif");
    EXPECT_EQ(format.fontPointSize(), 15);
    EXPECT_EQ(format.foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(w.FontName->currentText(), "DejaVu Serif");
    EXPECT_EQ(w.FontSize->value(), 15);
}

// Goes through the three answers to the question on closing: Cancel, Yes with the file dialog
// cancelled, and No. Only the last one lets the window close.
TEST_F(EditorWindow, ClosingAsksToSaveAndCancelKeepsWindowAndText)
{
    TMainForm& w = *window;
    typeInto(w, "Entwurf");
    prompts.answers = {PromptCancel};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Editor->toPlainText(), "Entwurf");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, "Änderungen speichern in Neues Dokument?");
    EXPECT_EQ(prompts.shown[0].kind, PromptKind::Confirmation);
    EXPECT_EQ(prompts.shown[0].buttons, PromptYes | PromptNo | PromptCancel);

    // Yes on a new document asks for a name; cancelling that keeps the window too.
    prompts.answers = {PromptYes};
    // The file dialog opens inside close(), so its cancelling has to be arranged first.
    cancelFileDialog();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    // The cancelled save must not clear the changed mark, or the next close would drop the text
    // without asking.
    EXPECT_EQ(w.Statusbar->PanelText(1), "geändert");

    prompts.answers = {PromptNo};
    EXPECT_TRUE(w.close());
}

TEST_F(EditorWindow, SaveOnANewDocumentAsksForANameAndTxtIsWrittenAsPlainText)
{
    TMainForm& w = *window;
    typeInto(w, "Grüße €");
    cancelFileDialog();
    // A cancelled dialog makes the save return false and leaves both the name and the changed mark
    // as they were.
    EXPECT_FALSE(w.FileSave());
    EXPECT_EQ(w.FileName(), "Neues Dokument");
    EXPECT_EQ(w.Statusbar->PanelText(1), "geändert");

    const QString text = dir.filePath("Notiz.txt");
    chooseFile(text);
    EXPECT_TRUE(w.FileSave());
    // One byte for each character, as in Windows-1252: FC is ü, DF is ß and 80 is the euro sign.
    // The literal is split after DF because the following "e" is a hex digit and would be read
    // into the escape.
    EXPECT_EQ(readBytes(text), QByteArray("Gr\xFC\xDF" "e \x80"));
    EXPECT_EQ(w.windowTitle(), text);
    EXPECT_EQ(w.Statusbar->PanelText(1), "");

    // A later save goes to the same file without a dialog.
    typeInto(w, "!");
    EXPECT_TRUE(w.FileSave());
    EXPECT_EQ(readBytes(text), QByteArray("Gr\xFC\xDF" "e \x80!"));

    // Save as onto an existing file asks first; only Yes overwrites.
    const QString rtf = dir.filePath("Brief.rtf");
    // Creates an empty file, since the question about overwriting needs one that exists. The
    // temporary QFile closes it again at the end of the statement.
    QFile(rtf).open(QIODevice::WriteOnly);
    for (int answer : {PromptNo, PromptCancel, PromptYes}) {
        // Cleared on each pass so that the count of one below holds for this answer alone. Yes
        // comes last, so the file checked after the loop is the one that was written.
        prompts.shown.clear();
        prompts.answers = {answer};
        chooseFile(rtf);
        EXPECT_EQ(w.FileSaveAs(), answer == PromptYes);
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].text, "Überschreiben " + rtf);
        EXPECT_EQ(prompts.shown[0].buttons, PromptYes | PromptNo | PromptCancel);
    }
    // The ending decides the format: the same document went out as plain text under .txt and
    // carries the RTF header under .rtf.
    EXPECT_TRUE(readBytes(rtf).startsWith("{\\rtf1"));
    EXPECT_EQ(w.FileName(), rtf);
}

TEST_F(EditorWindow, OpensRichTextReadOnlyWhenAskedAndNewStartsEmpty)
{
    TMainForm& w = *window;
    const QString path = dir.filePath("Vorlage.rtf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // In RTF \par ends the paragraph and \'e4 is the byte E4, an ä in the ANSI character set, so
    // the text reads as two lines with "März" in the second.
    file.write("{\\rtf1\\ansi {\\b Sehr geehrte} Damen und Herren,\\par M\\'e4rz}");
    file.close();

    chooseFile(path, true);
    w.FileOpen();
    EXPECT_EQ(w.Editor->toPlainText(), "Sehr geehrte Damen und Herren,\nMärz");
    EXPECT_EQ(w.windowTitle(), path);
    EXPECT_TRUE(w.Editor->isReadOnly());
    // Loading a file must not count as a change.
    EXPECT_EQ(w.Statusbar->PanelText(1), "");

    w.FileNew();
    EXPECT_EQ(w.Editor->toPlainText(), "");
    EXPECT_EQ(w.windowTitle(), "Neues Dokument");
    EXPECT_FALSE(w.Editor->isReadOnly());

    // A dropped file opens like a chosen one, after the question to save.
    typeInto(w, "x");
    prompts.answers = {PromptNo};
    // Of several dropped files the first one is opened; the second name doesn't even exist on
    // disk. The file opens writable, although it was opened read-only before.
    w.WMDropFiles({path, dir.filePath("zweite.rtf")});
    EXPECT_EQ(w.FileName(), path);
    EXPECT_FALSE(w.Editor->isReadOnly());
    // Just one question in the whole test: FileOpen and the FileNew after it found nothing changed
    // and did not ask.
    EXPECT_EQ(prompts.texts(), QStringList{"Änderungen speichern in Neues Dokument?"});
}

TEST_F(EditorWindow, RulerMarkersShowAndSetTheIndents)
{
    TMainForm& w = *window;
    typeInto(w, "Absatz");
    QTextCursor c = w.Editor->textCursor();
    // Sets the indent on a copy of the cursor, past the window's own commands; SelectionChange
    // then places the markers from it.
    richtext::changeSelectionIndents(c, [](richtext::ParagraphIndents& i) { i.first = 30; });
    w.SelectionChange();
    // Indents are in points and markers in pixels, at 4/3 pixels to the point plus an offset of 2:
    // 30 * 4 / 3 + 2 = 42.
    EXPECT_EQ(w.FirstInd->x(), 42);
    // The left indent counts from the first line's indent, so with a left indent of 0 both markers
    // stand at the same place.
    EXPECT_EQ(w.LeftInd->x(), 42);
    const int width = w.Ruler->contentsRect().width();
    EXPECT_EQ(w.RightInd->x(), width - 8 - 6);
    EXPECT_EQ(w.RulerLine->width(), w.Ruler->width() - 2 * w.RulerLine->x());

    // Pressing the left marker 20 pixels right of its centre and letting go
    // there: the further lines start under it.
    const int half = w.LeftInd->width() / 2;
    const QPoint press(half + 20, 4);
    QTest::mousePress(w.LeftInd, Qt::LeftButton, {}, press);
    // The marker centres itself under the pointer as soon as it is pressed: 42 + 20 = 62.
    EXPECT_EQ(w.LeftInd->x(), 62);
    // Mouse positions are relative to the marker, which has moved by now, so its centre is the
    // same point on the ruler as the press.
    QTest::mouseRelease(w.LeftInd, Qt::LeftButton, {}, QPoint(half, 4));
    const richtext::ParagraphIndents indents = richtext::selectionIndents(w.Editor->textCursor());
    EXPECT_EQ(indents.first, 30);
    // The way back from pixels to points, less the first indent. With a half width of 4, for
    // example: (62 + 4 - 6) * 3 / 4 = 45, and 45 - 30 = 15.
    EXPECT_EQ(indents.left, int((62 + half - 6) * 3 / 4.0) - 30);
    // After the release the marker is placed from the stored whole points, so cut-off fractions
    // can shift it slightly from where it was dropped.
    EXPECT_EQ(w.LeftInd->x(), int((indents.first + indents.left) * 4 / 3.0) + 2);
    EXPECT_EQ(w.FirstInd->x(), 42);
}

TEST_F(EditorWindow, FindSelectsTheNextMatchAndNothingAfterTheLast)
{
    TMainForm& w = *window;
    typeInto(w, "Apfel apfel Apfel");
    w.FindExecute();
    ASSERT_TRUE(w.FindDialog->isVisible());
    w.FindDialog->Suchtext->setText("Apfel");
    QTest::mouseClick(w.FindDialog->BT_Weiter, Qt::LeftButton);
    // Typing left the cursor at the end of the text, yet the first search finds the match at 0.
    EXPECT_EQ(w.Editor->textCursor().selectionStart(), 0);
    EXPECT_EQ(w.Editor->textCursor().selectedText(), "Apfel");
    QTest::mouseClick(w.FindDialog->BT_Weiter, Qt::LeftButton);
    // The "apfel" at position 6 is passed over because the search respects case.
    EXPECT_EQ(w.Editor->textCursor().selectionStart(), 12);
    QTest::mouseClick(w.FindDialog->BT_Weiter, Qt::LeftButton);
    EXPECT_EQ(w.Editor->textCursor().selectionStart(), 12) << "the selection stays";
    EXPECT_EQ(w.Editor->textCursor().selectionEnd(), 17);
    // Finding nothing more is silent here, unlike in the replace dialog, which reports a miss.
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(EditorWindow, ReplaceTakesTheFirstReplaceAllEveryOneAndMissesAreReported)
{
    TMainForm& w = *window;
    typeInto(w, "aXaXa");
    w.ReplaceExecute();
    ASSERT_TRUE(w.ReplaceDialog->isVisible());
    w.ReplaceDialog->Suchtext->setText("a");
    w.ReplaceDialog->Ersatztext->setText("b");
    QTest::mouseClick(w.ReplaceDialog->BT_Ersetzen, Qt::LeftButton);
    // A single replace changes only the first "a"; the two others are left for the button that
    // replaces all.
    EXPECT_EQ(w.Editor->toPlainText(), "bXaXa");
    QTest::mouseClick(w.ReplaceDialog->BT_AlleErsetzen, Qt::LeftButton);
    EXPECT_EQ(w.Editor->toPlainText(), "bXbXb");
    EXPECT_TRUE(prompts.shown.isEmpty());

    // No "a" is left, so each of the two buttons must report its own miss and leave the text
    // alone.
    QTest::mouseClick(w.ReplaceDialog->BT_Ersetzen, Qt::LeftButton);
    QTest::mouseClick(w.ReplaceDialog->BT_AlleErsetzen, Qt::LeftButton);
    ASSERT_EQ(prompts.shown.size(), 2);
    for (const ScriptedPrompts::Shown& shown : prompts.shown) {
        EXPECT_EQ(shown.text, "Nicht gefunden \"a\" im Text");
        EXPECT_EQ(shown.kind, PromptKind::Error);
        EXPECT_EQ(shown.buttons, PromptOk);
    }
    EXPECT_EQ(w.Editor->toPlainText(), "bXbXb");
}

TEST_F(EditorWindow, TheApplicationsHintsShowInTheStatusBarUntilTheWindowCloses)
{
    TMainForm& w = *window;
    auto* hint = ApplicationHint::instance();
    // The window has made itself the receiver of the application's hints by the time it is shown.
    EXPECT_EQ(hint->handlerOwner(), &w);
    hint->setHint("Fettschrift");
    // A hint switches the bar to one plain text and hides the panels; an empty hint brings them
    // back with their contents.
    EXPECT_TRUE(w.Statusbar->SimplePanel());
    EXPECT_EQ(w.Statusbar->SimpleText(), "Fettschrift");
    EXPECT_FALSE(w.Statusbar->Panel(0)->isVisible());
    hint->setHint(QString());
    EXPECT_FALSE(w.Statusbar->SimplePanel());
    EXPECT_TRUE(w.Statusbar->Panel(0)->isVisible());
    EXPECT_EQ(w.Statusbar->PanelText(0), "Zeile:   1   Spalte:   1");
    EXPECT_TRUE(w.close());
    // Closing gives the handler up, so that later hints don't go to a closed window. Nothing was
    // typed, so close() needs no answer.
    EXPECT_EQ(hint->handlerOwner(), nullptr);
}
