/*
 * Drives the base window TFrm_Standard with key events, clicks and direct calls, and checks focus,
 * sizes, colours, hints and the callbacks it fires. Except for the focus colour test, each test
 * begins with a RecordingServices, which swaps the global uiServices() for a fresh set that
 * collects error texts. A test then overwrites single callbacks in that set before the action that
 * should reach them. The recorder is declared ahead of the forms, so it outlives them and puts the
 * old services back last. Tests about focus must call showActive before setFocus, because a widget
 * only has focus inside the active window.
 */
#include "core/db/DbError.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/DBGrid.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TFrm_Standard.h"
#include "core/tests/ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>
#include <vector>

using namespace kh;
using kh::test::RecordingServices;
using kh::test::showActive;

namespace {

// A window with three edit fields, a memo, a grid and a default button.
class EntryForm : public TFrm_Standard
{
public:
    // Creation order matters here: Qt's default tab chain follows it, so the fields come first to
    // third, then the memo, the grid and the button. The Enter tests rely on that chain.
    EntryForm()
    {
        auto* layout = new QVBoxLayout(Client);
        // Loops over the addresses of the member pointers, so the new widget lands in the member
        // itself and not in a loop copy.
        for (QLineEdit** e : {&first, &second, &third}) {
            *e = new QLineEdit(Client);
            layout->addWidget(*e);
        }
        memo = new QPlainTextEdit(Client);
        layout->addWidget(memo);
        grid = new DBGrid(Client);
        // Four columns make index 3 the last one, which the wrap checks count on. The grid is the
        // model's parent and deletes it.
        model = new QStandardItemModel(3, 4, grid);
        grid->setModel(model);
        layout->addWidget(grid);
        ok = new QPushButton(QStringLiteral("OK"), Client);
        // In a dialog an Enter that no child consumes clicks the default button. With this button
        // in place a leaked key shows up in okClicks.
        ok->setDefault(true);
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, [this] { ++okClicks; });
    }
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    QLineEdit* third = nullptr;
    QPlainTextEdit* memo = nullptr;
    DBGrid* grid = nullptr;
    QStandardItemModel* model = nullptr;
    QPushButton* ok = nullptr;
    int okClicks = 0;
};

// The key goes to the widget passed in, whichever one has the focus. Checks of focus or current
// cell may follow directly, as posted events have been handled on return.
void pressEnter(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(target, Qt::Key_Return, modifiers);
    QCoreApplication::processEvents(); // the focus move is posted
}

} // namespace

TEST(TFrm_Standard, EnterMovesFocusForwardAndShiftEnterBack)
{
    RecordingServices services;
    EntryForm form;
    showActive(&form);
    form.first->setFocus();
    // Stops here if the window did not become active, since the later focus checks would then fail
    // for an unrelated reason.
    ASSERT_TRUE(form.first->hasFocus());

    pressEnter(form.first);
    EXPECT_TRUE(form.second->hasFocus());
    pressEnter(form.second);
    EXPECT_TRUE(form.third->hasFocus());
    pressEnter(form.third, Qt::ShiftModifier);
    EXPECT_TRUE(form.second->hasFocus());
    // The key never reached the dialog's default button.
    EXPECT_EQ(form.okClicks, 0);
    // Still visible means that Enter did not accept or close the dialog either.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(services.errors.isEmpty());
}

// The memo is the exception to the focus rule: Enter has to stay with the editor. Typing "ab",
// Enter, "cd" must give two lines in the same field.
TEST(TFrm_Standard, EnterInMemoStartsNewLine)
{
    RecordingServices services;
    EntryForm form;
    showActive(&form);
    form.memo->setFocus();
    QTest::keyClicks(form.memo, QStringLiteral("ab"));
    pressEnter(form.memo);
    QTest::keyClicks(form.memo, QStringLiteral("cd"));
    EXPECT_EQ(form.memo->toPlainText(), QStringLiteral("ab\ncd"));
    EXPECT_TRUE(form.memo->hasFocus());
}

TEST(TFrm_Standard, EnterInGridMovesColumnAndWrapsInSameRow)
{
    RecordingServices services;
    EntryForm form;
    showActive(&form);
    form.grid->setFocus();
    // Starts in row 1, column 2 of a 3 by 4 model, so one step reaches the last column and the
    // next must wrap. The row stays 1 throughout: (1,2), (1,3), (1,0), and Shift+Enter wraps back
    // to (1,3).
    form.grid->setCurrentIndex(form.model->index(1, 2));

    pressEnter(form.grid);
    EXPECT_EQ(form.grid->currentIndex(), form.model->index(1, 3));
    pressEnter(form.grid);
    EXPECT_EQ(form.grid->currentIndex(), form.model->index(1, 0));
    pressEnter(form.grid, Qt::ShiftModifier);
    EXPECT_EQ(form.grid->currentIndex(), form.model->index(1, 3));
    EXPECT_TRUE(form.grid->hasFocus());
    // Enter that the grid does not use must not press the default button.
    EXPECT_EQ(form.okClicks, 0);
    EXPECT_TRUE(form.isVisible());
}

TEST(TFrm_Standard, EnterInGridCellEditorCommitsAndMovesColumn)
{
    RecordingServices services;
    EntryForm form;
    showActive(&form);
    form.grid->setFocus();
    const QModelIndex cell = form.model->index(0, 1);
    form.grid->setCurrentIndex(cell);
    form.grid->edit(cell);
    QCoreApplication::processEvents();
    // While a cell is edited the focus sits in the editor widget and not in the grid. The cast
    // gives null if no line edit was opened.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Kiste"));
    pressEnter(editor);
    // A second round of events, for work that was itself queued while the first round ran, such as
    // a delegate's delayed commit.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.model->data(cell).toString(), QStringLiteral("Kiste"));
    // One Enter does both jobs: the text is in the model and the current cell went from column 1
    // to column 2.
    EXPECT_EQ(form.grid->currentIndex(), form.model->index(0, 2));
}

TEST(TFrm_Standard, CtrlF12AndCloseButtonCloseAndStoreTheSize)
{
    RecordingServices services;
    int stored = 0;
    // Captures the counter by reference, so it counts across both forms below.
    uiServices().writeFormSize = [&](QWidget*) { ++stored; };
    {
        EntryForm form;
        showActive(&form);
        QTest::keyClick(form.first, Qt::Key_F12, Qt::ControlModifier);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(stored, 1);
    }
    {
        EntryForm form;
        showActive(&form);
        form.SB_CLOSE->click();
        EXPECT_FALSE(form.isVisible());
        // The total is 2 and not 3, so each way of closing stores once and destroying the first
        // form did not store again.
        EXPECT_EQ(stored, 2);
    }
    EXPECT_TRUE(services.errors.isEmpty());
}

// The context is looked up at each request: F1 gives 1000 before helpContext is set here, and the
// button gives 10007 right after it.
TEST(TFrm_Standard, F1AsksForHelpOfTheCurrentContext)
{
    RecordingServices services;
    QList<int> shown;
    uiServices().showContextHelp = [&](int context) { shown << context; };
    EntryForm form;
    showActive(&form);
    form.first->setFocus();
    QTest::keyClick(form.first, Qt::Key_F1);
    uiServices().helpContext = [] { return 10007; };
    form.SB_HELP->click();
    EXPECT_EQ(shown, (QList<int>{1000, 10007}));

    // A failing help callback must not escape HelpExecute. The exception text arrives at
    // reportError with the method's tag in front.
    uiServices().showContextHelp = [](int) { throw std::runtime_error("Hilfedatei fehlt"); };
    form.HelpExecute();
    EXPECT_EQ(services.errors, QStringList{QStringLiteral("FMA-(08)Hilfedatei fehlt")});
}

TEST(TFrm_Standard, NotesButtonOpensNewNote)
{
    RecordingServices services;
    int notes = 0;
    uiServices().newNote = [&] { ++notes; };
    EntryForm form;
    // click() works on a button that was never shown, so this test needs no active window.
    form.SB_Notiz->click();
    EXPECT_EQ(notes, 1);
}

// DesignHeight and DesignWidth are set before the window is shown and take effect then. Note that
// QSize takes the width first.
TEST(TFrm_Standard, DesignSizeIsTheSmallestSize)
{
    RecordingServices services;
    TFrm_Standard form;
    form.DesignHeight = 655;
    form.DesignWidth = 740;
    showActive(&form);
    EXPECT_EQ(form.size(), QSize(740, 655));
    // Both sides are below the design size, so the window stays at 740 by 655. The later 900 by
    // 700 is larger on both sides and is taken as given.
    form.resize(300, 200);
    EXPECT_EQ(form.size(), QSize(740, 655));
    form.resize(900, 700);
    EXPECT_EQ(form.size(), QSize(900, 700));
}

TEST(TFrm_Standard, ControlsThatNeedMoreThanTheDesignSizeAreNeverSqueezed)
{
    // Twelve fields do not fit into 200 pixels at their natural height.
    RecordingServices services;
    TFrm_Standard form;
    form.DesignHeight = 200;
    form.DesignWidth = 400;
    auto* layout = new QVBoxLayout(form.Client);
    std::vector<QLineEdit*> fields;
    for (int i = 0; i < 12; ++i) {
        fields.push_back(new QLineEdit(form.Client));
        layout->addWidget(fields.back());
    }
    showActive(&form);
    // Makes sure the screen has room for all twelve fields. Otherwise the limit to the screen,
    // tested separately below, would mix with this one.
    ASSERT_LE(form.minimumSizeHint().height(), form.screen()->availableGeometry().height());
    const int natural = fields.front()->minimumSizeHint().height();
    EXPECT_GT(form.height(), 200);
    // Only the side that lacks room grows; the width keeps its design value.
    EXPECT_EQ(form.width(), 400);
    for (QLineEdit* e : fields)
        EXPECT_GE(e->height(), natural);
    // Asks for the design height again, which is too small for the fields. They must keep their
    // natural height after this as well.
    form.resize(400, 200);
    for (QLineEdit* e : fields)
        EXPECT_GE(e->height(), natural);
}

TEST(TFrm_Standard, AWindowNeedingMoreThanTheScreenStaysOnTheScreen)
{
    RecordingServices services;
    TFrm_Standard form;
    auto* layout = new QVBoxLayout(form.Client);
    for (int i = 0; i < 80; ++i)
        layout->addWidget(new QLineEdit(form.Client));
    showActive(&form);
    const QRect room = form.screen()->availableGeometry();
    // Guards the premise: if 80 fields fitted on the screen, the height check below would prove
    // nothing.
    ASSERT_GT(form.minimumSizeHint().height(), room.height());
    EXPECT_LE(form.frameGeometry().height(), room.height());
    EXPECT_EQ(form.width(), form.DesignWidth);
}

TEST(TFrm_Standard, StoredSizeWinsAndItsErrorsAreIgnored)
{
    RecordingServices services;
    // Stands in for a stored size. It must win over the design size when the window is shown.
    uiServices().readFormSize = [](QWidget* w) { w->setGeometry(40, 30, 800, 600); };
    {
        TFrm_Standard form;
        showActive(&form);
        EXPECT_EQ(form.size(), QSize(800, 600));
    }
    // Now both callbacks throw. The window must still open, at 750 by 520, and still close, and
    // neither exception may reach reportError.
    uiServices().readFormSize = [](QWidget*) { throw std::runtime_error("KHFORM.INI defekt"); };
    uiServices().writeFormSize = [](QWidget*) { throw std::runtime_error("schreibgeschützt"); };
    {
        TFrm_Standard form;
        showActive(&form);
        EXPECT_EQ(form.size(), QSize(750, 520));
        form.close();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_TRUE(services.errors.isEmpty());
}

// Starts from a red field to show what leaving does: the base colour becomes the application's own
// for that widget, and the red is not brought back.
TEST(TFrm_Standard, FocusColoursSetYellowAndBackToWindowColour)
{
    QLineEdit edit;
    QPalette red = edit.palette();
    red.setColor(QPalette::Base, Qt::red);
    edit.setPalette(red);
    TFrm_Standard::SetEnterColor(&edit);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 0));
    TFrm_Standard::SetExitColor(&edit);
    EXPECT_EQ(edit.palette().color(QPalette::Base),
              QApplication::palette(&edit).color(QPalette::Base));

    // A button is not coloured, and a null widget is accepted, so callers can pass whatever
    // currently has the focus.
    QPushButton button;
    const QPalette before = button.palette();
    TFrm_Standard::SetEnterColor(&button);
    EXPECT_EQ(button.palette(), before);
    TFrm_Standard::SetEnterColor(nullptr);
}

namespace {
// Has no Q_OBJECT and so shares its meta object with DBGrid. A check by className() or
// qobject_cast could not tell the two apart, which makes it a strict test for the exact type.
class OwnGrid : public DBGrid
{
public:
    using DBGrid::DBGrid;
};
} // namespace

TEST(TFrm_Standard, InitFormularPreparesExactGridsAndPageControls)
{
    RecordingServices services;
    QList<QWidget*> prepared;
    uiServices().prepareGrid = [&](QWidget* form, DBGrid* grid) {
        EXPECT_NE(form, nullptr);
        prepared << grid;
    };
    uiServices().tabPaintSettings = [] { return TabPaintSettings{true, true, QStringLiteral("WIN7")}; };

    TFrm_Standard form;
    auto* layout = new QVBoxLayout(form.Client);
    auto* plain = new DBGrid(form.Client);
    auto* own = new OwnGrid(form.Client);
    auto* pages = new QTabWidget(form.Client);
    // Starts with a painter other than None, so that the change made by InitFormular can be seen.
    TFrm_Standard::setTabPainter(pages, TabPainter::Default);
    layout->addWidget(plain);
    layout->addWidget(own);
    layout->addWidget(pages);

    TFrm_Standard::InitFormular(&form);

    // Only the plain grid was handed to prepareGrid; the derived one is left out there and keeps
    // its row colours too.
    EXPECT_EQ(prepared, QList<QWidget*>{plain});
    EXPECT_TRUE(plain->alternatingRowColors());
    EXPECT_EQ(plain->palette().color(QPalette::AlternateBase), QColor(238, 237, 208));
    EXPECT_FALSE(own->alternatingRowColors());
    EXPECT_EQ(TFrm_Standard::tabPainter(pages), TabPainter::None);
    EXPECT_TRUE(pages->styleSheet().isEmpty());

    // Without either switch the window's own painter stays.
    uiServices().tabPaintSettings = [] { return TabPaintSettings{false, false, QStringLiteral("WIN7")}; };
    // The first run left None behind, so the painter has to be set again before checking that it
    // survives.
    TFrm_Standard::setTabPainter(pages, TabPainter::Default);
    TFrm_Standard::InitFormular(&form);
    EXPECT_EQ(TFrm_Standard::tabPainter(pages), TabPainter::Default);
}

TEST(TFrm_Standard, ActiveWindowShowsTheHintUntilClosed)
{
    RecordingServices services;
    EntryForm form;
    showActive(&form);
    // Called directly, so the hint handler is registered without depending on how the platform
    // delivers activation.
    form.FormActivate();
    ApplicationHint::instance()->setHint(QStringLiteral("Nummer des Artikels"));
    EXPECT_EQ(form.SB1->SimpleText(), QStringLiteral("Nummer des Artikels"));

    // The hint of the control under the mouse, or of its parent.
    form.second->setToolTip(QStringLiteral("Name"));
    // Sends the enter event by hand instead of moving the mouse. The tool tip then replaces the
    // hint set before, and leaving clears the text.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form.second, &enter);
    EXPECT_EQ(form.SB1->SimpleText(), QStringLiteral("Name"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form.second, &leave);
    EXPECT_EQ(form.SB1->SimpleText(), QString());

    form.close();
    // Closing gives up the handler, so a hint set afterwards does not reach the status bar of the
    // closed window.
    EXPECT_EQ(ApplicationHint::instance()->handlerOwner(), nullptr);
    ApplicationHint::instance()->setHint(QStringLiteral("danach"));
    EXPECT_EQ(form.SB1->SimpleText(), QString());
}

// Both calls return false, so the return value alone does not tell a silent stop from a failure.
// Only the second leaves an error, made of the tag followed by the exception text.
TEST(UiServices, ASilentStopIsNotReportedAsAnError)
{
    kh::test::RecordingServices services;
    EXPECT_FALSE(runTagged(QStringLiteral("GB-(40) "), [] { throw kh::db::Abort(); }));
    EXPECT_FALSE(runTagged(QStringLiteral("GB-(40) "), [] { throw std::runtime_error("kaputt"); }));
    EXPECT_EQ(services.errors, QStringList{QStringLiteral("GB-(40) kaputt")});
}
