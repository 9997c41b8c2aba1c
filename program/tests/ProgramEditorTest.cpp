// The menu's "Editor" in the main program, on both engines: after the login
// it opens the rich-text editor modally as a new document; what is typed
// there is saved through the editor's own dialog, and the menu window is
// usable again once the editor closed.
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TMainForm.h"
#include "core/ui/RichEditControl.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "program/tests/ProgramWindowsFixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kh;

namespace {

class ProgramEditor : public test::ProgramWindowsTest
{
protected:
    ProgramEditor() : ProgramWindowsTest({}) {}
};

} // namespace

TEST_P(ProgramEditor, MenuEntryOpensTheEditorModallyAndItSavesWhatWasTyped)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join('\n').toStdString();
    QAction* editor = menu.ActionList1.value(QStringLiteral("Editor"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isEnabled());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Rundschreiben.rtf"));
    QString caption;
    bool modal = false;
    test::whenShown<TMainForm>([&](TMainForm& w) {
        caption = w.windowTitle();
        modal = w.isModal();
        w.Editor->setFocus();
        test::typeText(w.Editor, QStringLiteral("Liebe Kunden, ab März gilt €"));
        // Closing asks; Yes saves through the dialog.
        test::whenShown<QFileDialog>([&](QFileDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            static_cast<QDialog&>(d).done(QDialog::Accepted);
        });
        w.close();
    });
    prompts.texts.clear();
    editor->trigger();

    EXPECT_EQ(caption, QStringLiteral("Neues Dokument"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(prompts.texts, QStringList{QStringLiteral("Änderungen speichern in Neues Dokument?")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_TRUE(rtf.contains("Liebe Kunden, ab M\\'e4rz gilt \\'80")) << rtf.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

KH_INSTANTIATE_DB_TEST(ProgramEditor);
