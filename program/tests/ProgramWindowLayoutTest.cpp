// Every window the menu opens, built as the program builds it (its modules,
// its wiring, the superuser's login) and shown at its design size, on both
// engines: no caption of a label, button or group box and no column title of
// a grid is cut, and F1 in the window finds a help page of its own.
#include "core/base/HelpContexts.h"
#include "program/MasterDataWiring.h"
#include "program/ProgramAssembly.h"
#include "program/ProgramWiring.h"
#include "program/tests/ProgramWindowsFixture.h"
#include "core/ui/DataModuleStart.h"
#include "core/ui/DocumentEntry.h"
#include "core/ui/MainMenuDefinition.h"
#include "core/ui/TFRM_MENUE.h"
#include "core/ui/TFrm_Standard.h"
#include "core/ui/UiServices.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QTextDocument>

using namespace kh;

namespace {

QStringList windowClasses()
{
    QStringList classes{QStringLiteral("TFrm_VKBeleg"), QStringLiteral("TFrm_EKBeleg")};
    for (const MenuEntryDef& e : mainMenuDefinition())
        if (!e.windowClass.isEmpty() && !classes.contains(e.windowClass))
            classes << e.windowClass;
    for (const ExtraActionDef& e : mainWindowExtraActions())
        if (!e.windowClass.isEmpty() && !classes.contains(e.windowClass))
            classes << e.windowClass;
    return classes;
}

// The text a control shows: accelerator marks gone, one entry per line.
QStringList shownLines(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    text.remove(u'\r');
    return text.split(u'\n');
}

int widest(const QFontMetrics& fm, const QString& text)
{
    int w = 0;
    for (const QString& line : shownLines(text))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

bool shown(const QWidget* w)
{
    return w->isVisible() && w->width() > 0;
}

QString where(const QWidget* w, const QString& text)
{
    return QStringLiteral("%1 \"%2\"").arg(w->objectName(), text);
}

// Captions and titles of the window that do not fit their room.
QStringList cutTexts(QWidget& window)
{
    QStringList cut;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!shown(label) || label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull()
            || Qt::mightBeRichText(label->text()))
            continue;
        const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
        const int need = widest(label->fontMetrics(), label->text());
        if (need > room)
            cut << QStringLiteral("label %1 needs %2 has %3").arg(where(label, label->text())).arg(need).arg(room);
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!shown(button) || button->text().isEmpty())
            continue;
        // The rectangle the style draws the caption into.
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (button->inherits("QCheckBox"))
            contents = QStyle::SE_CheckBoxContents;
        else if (button->inherits("QRadioButton"))
            contents = QStyle::SE_RadioButtonContents;
        else if (!button->inherits("QPushButton"))
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const int room = button->style()->subElementRect(contents, &option, button).width();
        const int need = widest(button->fontMetrics(), button->text())
                         + (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
        if (need > room)
            cut << QStringLiteral("button %1 needs %2 has %3").arg(where(button, button->text())).arg(need).arg(room);
    }
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        if (!shown(box) || box->title().isEmpty())
            continue;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | (box->isCheckable() ? QStyle::SC_GroupBoxCheckBox : QStyle::SC_None);
        option.lineWidth = 1;
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        const int need = label.left() + widest(box->fontMetrics(), box->title());
        if (need > box->width())
            cut << QStringLiteral("group %1 needs %2 has %3").arg(where(box, box->title())).arg(need).arg(box->width());
    }
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        // A field narrower than the few characters any entry needs (or than
        // all it takes, when that is less); fields inside spin boxes, combo
        // boxes and grid cells are sized by those.
        QWidget* parent = edit->parentWidget();
        if (!shown(edit) || !parent || parent->inherits("QAbstractSpinBox") || parent->inherits("QComboBox")
            || parent->inherits("QAbstractItemView") || (parent->parentWidget() && parent->parentWidget()->inherits("QAbstractItemView")))
            continue;
        const int chars = std::min(edit->maxLength(), 6);
        const int need = edit->fontMetrics().horizontalAdvance(QString(chars, u'0')) + 8;
        if (edit->width() < need)
            cut << QStringLiteral("field %1 has %2 of %3").arg(where(edit, edit->text())).arg(edit->width()).arg(need);
    }
    for (QTableView* grid : window.findChildren<QTableView*>()) {
        QHeaderView* header = grid->horizontalHeader();
        if (!shown(grid) || header->isHidden() || !grid->model())
            continue;
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
                continue;
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            QFont font = header->font();
            const QVariant f = grid->model()->headerData(c, Qt::Horizontal, Qt::FontRole);
            if (f.canConvert<QFont>())
                font = f.value<QFont>();
            const int need = widest(QFontMetrics(font), title) + margin;
            if (need > header->sectionSize(c))
                cut << QStringLiteral("column %1 of %2 needs %3 has %4")
                           .arg(title, grid->objectName())
                           .arg(need)
                           .arg(header->sectionSize(c));
        }
    }
    return cut;
}

// The size change reaches the window through the window system's queue and
// each nested layout posts its own request: the captions are measured only
// once every layout of the window has been laid out at the final size.
void settleLayouts(QWidget& window, QSize wanted)
{
    for (int wait = 0; wait < 20 && window.size() != wanted; ++wait)
        QTest::qWait(5);
    for (int pass = 0; pass < 5; ++pass) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        for (QLayout* layout : window.findChildren<QLayout*>())
            layout->activate();
    }
}

class ProgramWindowLayout : public test::ProgramWindowsTest
{
protected:
    ProgramWindowLayout() : ProgramWindowsTest(windowClasses()) {}
};

} // namespace

TEST_P(ProgramWindowLayout, EveryMenuWindowShowsItsCaptionsWholeAndHasItsOwnHelpPage)
{
    registerProgramProcedures();
    registerMasterDataProcedures();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The program's services, with this test's prompts and error list.
    installProgramServices(*dm);
    setPrompts(&prompts);
    uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
    uiServices().newNote = nullptr;
    TFRM_MENUE menu(*session);
    logIn(menu);
    ASSERT_TRUE(dm->Connected()) << errors.join(u'\n').toStdString();

    QStringList actions;
    for (const MenuEntryDef& e : mainMenuDefinition())
        // The table service logs off and on again after its window.
        if (!e.windowClass.isEmpty() && e.action != QLatin1String("Reorganisation"))
            actions << e.action;
    actions << QStringLiteral("LieferscheinVK") << QStringLiteral("LieferscheineEK");
    // windows that only an action reaches
    for (const ExtraActionDef& e : mainWindowExtraActions())
        if (!e.windowClass.isEmpty())
            actions << e.action;

    const QString helpDir = QStringLiteral(KH_SOURCE_DIR "/data/help/KISTENHOF2000/");
    QStringList problems;
    // Every modal window that comes up, the menu's window and any dialog it
    // opens on its own, is checked and closed.
    int windows = 0;
    QTimer poll;
    poll.setInterval(10);
    // Each step returns at once: a window may open a dialog of its own while
    // it becomes active or closes, and that dialog needs the next tick.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QPointer<QWidget> window = QApplication::activeModalWidget();
        if (!window || !window->isVisible())
            return;
        const int ticks = window->property("khLayoutTicks").toInt();
        if (ticks < 0)
            return; // checked, closing
        window->setProperty("khLayoutTicks", ticks + 1);
        if (ticks == 0)
            window->activateWindow();
        // A loaded machine may take a while to activate it; the help
        // context read below follows the active window.
        if (QApplication::activeWindow() != window && ticks < 500)
            return;
        window->setProperty("khLayoutTicks", -1);
        ++windows;
        // Exactly the design size, which the test screen may not have room for.
        QSize size = window->size();
        if (auto* form = qobject_cast<TFrm_Standard*>(window.data())) {
            form->setMinimumSize(0, 0);
            size = QSize(form->DesignWidth, form->DesignHeight);
            form->resize(size);
        }
        settleLayouts(*window, size);
        const QString name = QString::fromLatin1(window->metaObject()->className());
        for (const QString& cut : cutTexts(*window))
            problems << name + QStringLiteral(": ") + cut;
        // Windows that are not part of the program yet open empty under the
        // base class and have no page.
        if (name != QLatin1String("kh::TFrm_Standard")) {
            const int context = currentHelpContext();
            if (!QFile::exists(helpDir + QString::number(context) + QStringLiteral(".html")))
                problems << name + QStringLiteral(": no help page for context %1").arg(context);
        }
        QTimer::singleShot(0, window, [window] {
            if (window)
                window->close();
        });
    });
    poll.start();
    for (const QString& action : actions) {
        SCOPED_TRACE(action.toStdString());
        ASSERT_TRUE(menu.ActionList1.contains(action));
        const int before = windows;
        menu.ActionList1.value(action)->trigger();
        EXPECT_GT(windows, before);
        QApplication::processEvents();
    }
    poll.stop();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST(ProgramHelpPages, EveryContextOfTheProgramsOwnTableHasItsPage)
{
    for (const QString& line : windowHelpContexts()) {
        const int context = helpContextFor({line}, line.section(u'=', 0, 0));
        EXPECT_TRUE(QFile::exists(QStringLiteral(KH_SOURCE_DIR "/data/help/KISTENHOF2000/%1.html").arg(context)))
            << line.toStdString();
    }
}

KH_INSTANTIATE_DB_TEST(ProgramWindowLayout);
