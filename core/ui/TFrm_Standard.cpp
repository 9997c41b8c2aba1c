/*
 * Builds the common window frame of button panel, client area and status bar, and runs the
 * behaviour that derived windows inherit. Qt events start it: showEvent calls FormShow, activation
 * calls FormActivate, done calls FormClose, and an event filter on the application passes key
 * presses to FormKeyPress. FormShow scales the design size first, because the minimum size and the
 * natural size are both worked out from it. Services of the program come through uiServices(),
 * whose callbacks may be unset and are tested before they are called. The hint handler is shared
 * by the application: an activated window takes it and gives it up on closing.
 */
#include "core/ui/GlobalWidgets.h"
#include "core/ui/TFrm_Standard.h"

#include "core/ui/ApplicationHint.h"
#include "core/ui/DBGrid.h"
#include "core/ui/StatusBar.h"
#include "core/ui/UiServices.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <typeinfo>

namespace kh {

namespace {

// Dynamic property in which setTabPainter leaves its choice on the page control and tabPainter
// finds it again, so a plain QTabWidget can carry it without a subclass.
const char TabPainterProperty[] = "khTabPainter";

QToolButton* makePanelButton(QWidget* parent, const QString& name, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    // A click leaves the focus in the control being edited, so the Enter rules go on from there
    // and not from the button.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(30, 30);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// The grid a control belongs to: the grid itself or the grid whose cell
// editor it is.
QTableView* gridOf(QWidget* control, const QWidget* form)
{
    // A cell editor is a child of the grid's viewport, so the walk goes editor, viewport, grid. It
    // ends at the form, so nothing outside the window is found.
    for (QWidget* w = control; w && w != form; w = w->parentWidget())
        if (auto* grid = qobject_cast<QTableView*>(w))
            return grid;
    return nullptr;
}

// QPlainTextEdit does not derive from QTextEdit, so both classes have to be tested.
bool isMemo(const QWidget* control)
{
    return qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control);
}

// Qt reports the main key as Key_Return and the one on the number pad as Key_Enter; both count.
bool isEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Controls with an edit background, the only ones whose colour the focus
// colours change.
bool hasEditColour(const QWidget* control)
{
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control)
           || qobject_cast<const QComboBox*>(control)
           || qobject_cast<const QAbstractScrollArea*>(control);
}

// TabPainter::None gives an empty string, which takes an earlier style sheet off the page control
// again when setTabPainter applies it.
QString tabStyleSheet(TabPainter painter)
{
    switch (painter) {
    case TabPainter::Default:
        return QStringLiteral(
            "QTabBar::tab:selected { background: #008080; color: white; font-family: Arial;"
            " font-weight: bold; text-decoration: underline; }"
            "QTabBar::tab:!selected { background: #c0c0c0; color: black; font-weight: bold;"
            " font-style: italic; }"
            "QTabBar::tab:disabled { color: gray; }");
    case TabPainter::Win7:
        return QStringLiteral(
            "QTabBar::tab:selected { background: #008080; color: white; font-weight: bold;"
            " text-decoration: underline; }"
            "QTabBar::tab:!selected { background: palette(button); color: black;"
            " font-weight: bold; }"
            "QTabBar::tab:disabled { color: black; font-weight: bold; font-style: italic; }");
    case TabPainter::None:
        break;
    }
    return QString();
}

} // namespace

TFrm_Standard::TFrm_Standard(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_Standard"));
    setWindowTitle(QStringLiteral("Standardmaske"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    setFont(arial);
    setSizeGripEnabled(false);
    // Changing the flags of a visible window hides it, so this has to happen before the window is
    // shown.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Panel1->setFixedHeight(41);
    auto* topLayout = new QHBoxLayout(Panel1);
    topLayout->setContentsMargins(2, 2, 2, 2);
    topLayout->addStretch(1);

    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Room for three buttons of 30, two gaps of 2 and side margins of 2 each: 90 + 4 + 4 = 98. A
    // fourth button needs a larger width here.
    Panel2->setFixedWidth(102);
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->setContentsMargins(2, 0, 2, 0);
    buttons->setSpacing(2);
    SB_Notiz = makePanelButton(Panel2, QStringLiteral("SB_Notiz"), QStyle::SP_FileDialogContentsView);
    SB_HELP = makePanelButton(Panel2, QStringLiteral("SB_HELP"), QStyle::SP_DialogHelpButton);
    SB_CLOSE = makePanelButton(Panel2, QStringLiteral("SB_CLOSE"), QStyle::SP_DialogCloseButton);
    buttons->addWidget(SB_Notiz);
    buttons->addWidget(SB_HELP);
    buttons->addWidget(SB_CLOSE);
    topLayout->addWidget(Panel2);

    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));

    SB1 = new StatusBar(this);
    SB1->setObjectName(QStringLiteral("SB1"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    // Only Client has a stretch factor, so it takes the height gained when the window grows.
    layout->addWidget(Client, 1);
    layout->addWidget(SB1);

    // The standard action list. Shortcuts count only inside this window.
    Info = new QAction(QStringLiteral("Info"), this);
    Info->setObjectName(QStringLiteral("Info"));
    Help = new QAction(QStringLiteral("Help"), this);
    Help->setObjectName(QStringLiteral("Help"));
    Help->setShortcut(QKeySequence(Qt::Key_F1));
    schliessen = new QAction(QStringLiteral("schliessen"), this);
    schliessen->setObjectName(QStringLiteral("schliessen"));
    schliessen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    for (QAction* action : {Info, Help, schliessen}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // setDefaultAction replaces the icon of a button with that of the action. The icons are
    // therefore handed to the actions first; otherwise both buttons would lose theirs.
    const QIcon helpIcon = SB_HELP->icon();
    const QIcon closeIcon = SB_CLOSE->icon();
    Help->setIcon(helpIcon);
    schliessen->setIcon(closeIcon);
    schliessen->setToolTip(schliessen->text());
    SB_HELP->setDefaultAction(Help);
    SB_CLOSE->setDefaultAction(schliessen);
    connect(Help, &QAction::triggered, this, [this] { HelpExecute(); });
    connect(schliessen, &QAction::triggered, this, [this] { schliessenExecute(); });
    connect(SB_Notiz, &QToolButton::clicked, this, [this] { SB_NotizClick(); });

    // Key preview: this window sees every key of its controls first.
    QCoreApplication::instance()->installEventFilter(this);

    // A derived constructor runs after this one and may change the design size, so this is only a
    // first size; FormShow sets the final one.
    resize(DesignWidth, DesignHeight);
}

// Gives up the hint handler only while this window still owns it. Another window may have been
// activated since, and its handler must stay.
TFrm_Standard::~TFrm_Standard()
{
    auto* hint = ApplicationHint::instance();
    if (hint->handlerOwner() == this)
        hint->clearHandler();
}

// Width and height are worked out separately. With a design of 750 x 520 and a minimum hint of 900
// x 500 the size becomes 900 x 520; a screen with 800 x 600 free and a window frame of 10 x 40
// cuts that to 790 x 520.
QSize TFrm_Standard::naturalSize() const
{
    // The design size, or more where the window's controls need it at their
    // natural heights; but never more than the screen has room for.
    QSize size = QSize(DesignWidth, DesignHeight).expandedTo(minimumSizeHint());
    if (const QScreen* s = screen()) {
        // The free area of the screen has to hold the frame as well, while the size computed here
        // is that of the client area.
        const QSize frame = frameGeometry().size() - geometry().size();
        size = size.boundedTo(s->availableGeometry().size() - frame);
    }
    return size.expandedTo(QSize(DesignWidth, DesignHeight).boundedTo(size));
}

// With MinSize off the result is 0 x 0, which sets no limit of its own.
QSize TFrm_Standard::minimumTrackingSize() const
{
    return MinSize ? naturalSize() : QSize(0, 0);
}

void TFrm_Standard::applyMinimumSize()
{
    setMinimumSize(minimumTrackingSize());
}

// Without a screen the design density is returned, so callers need no check.
int TFrm_Standard::screenPixelsPerInch() const
{
    const QScreen* s = screen();
    return s ? qRound(s->logicalDotsPerInch()) : DesignPixelsPerInch;
}

void TFrm_Standard::FormShow()
{
    const int frameHeight = frameGeometry().height() - geometry().height();
    const int frameWidth = frameGeometry().width() - geometry().width();
    const DesignSize design = scaledDesignSize(
        uiServices().screenScaling, screenPixelsPerInch(), DesignHeight + frameHeight,
        DesignWidth + frameWidth, {DesignHeight, DesignWidth});
    // The scaled values replace the design size in the fields, since applyMinimumSize and
    // naturalSize read them from there.
    DesignHeight = design.height;
    DesignWidth = design.width;
    applyMinimumSize();
    // The size comes before the centring, which depends on it, and the stored geometry comes last
    // so that it overrides both.
    resize(naturalSize());
    CentreOnScreen(this);
    // The user's own size and position win; a damaged entry leaves the default.
    runIgnoringErrors([this] {
        if (uiServices().readFormSize)
            uiServices().readFormSize(this);
    });
}

void TFrm_Standard::FormActivate()
{
    // The window passes itself as the owner, which is how the destructor recognises its own
    // handler.
    ApplicationHint::instance()->setHandler(this, [this] { ShowHint(); });
    // F1 opens the page of the window in front, also when it comes back to
    // the front after a dialog of its own closed.
    if (uiServices().loadHelpContext)
        uiServices().loadHelpContext(this);
}

void TFrm_Standard::ShowHint()
{
    // Hints are shown only in a bar without panels; once a window has divided its bar, the texts
    // there are left alone.
    if (SB1->PanelCount() == 0)
        SB1->setSimpleText(ApplicationHint::instance()->Hint());
}

void TFrm_Standard::FormClose()
{
    // The inner block ignores errors of its own, so a size that cannot be stored does not keep the
    // window from closing.
    runTagged(QStringLiteral("FMA-(03)"), [this] {
        ApplicationHint::instance()->clearHandler();
        runIgnoringErrors([this] {
            if (uiServices().writeFormSize)
                uiServices().writeFormSize(this);
        });
    });
}

bool TFrm_Standard::FormKeyPress(QKeyEvent* event)
{
    if (!isEnter(event))
        return false;
    // focusWidget() is the child that last had the focus in this window; if there is none, the
    // window itself stands in for it.
    QWidget* control = focusWidget() ? focusWidget() : this;
    // Shift+Enter goes back: focusNextPrevChild then gets false and picks the previous control.
    const bool backward = event->modifiers().testFlag(Qt::ShiftModifier);

    // The grid test comes before the memo test, so a memo used as a cell editor follows the grid
    // rule and not the memo rule.
    if (QTableView* grid = gridOf(control, this)) {
        moveGridColumn(grid, backward);
        // The grid itself gets the key; a cell editor is closed by the move.
        return control != grid;
    }
    if (isMemo(control))
        return false;
    // A focused push button is pressed by Enter before the window sees the key.
    if (qobject_cast<QPushButton*>(control))
        return false;
    // Posted, so that the control finishes its own handling of the key first.
    QMetaObject::invokeMethod(
        this, [this, backward] { focusNextPrevChild(!backward); }, Qt::QueuedConnection);
    return true;
}

// Moves the current cell to another column of the same row; nextGridColumn chooses it from the
// visible and the total number of columns. An empty grid has no cell to go to and is left as it
// is.
void TFrm_Standard::moveGridColumn(QTableView* grid, bool backward)
{
    QAbstractItemModel* model = grid->model();
    if (!model || model->columnCount() == 0 || model->rowCount() == 0)
        return;
    const int columns = model->columnCount();
    int visible = 0;
    for (int c = 0; c < columns; ++c)
        if (!grid->isColumnHidden(c))
            ++visible;
    // Without a current cell the move starts from row 0, column 0.
    const QModelIndex current = grid->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const int column = nextGridColumn(current.isValid() ? current.column() : 0, visible, columns,
                                      backward);
    grid->setCurrentIndex(model->index(row, column, grid->rootIndex()));
}

void TFrm_Standard::HelpExecute()
{
    runTagged(QStringLiteral("FMA-(08)"), [] {
        if (uiServices().showContextHelp)
            uiServices().showContextHelp(currentHelpContext());
    });
}

// close() leads through QDialog's reject to done(), so FormClose runs here as it does for the
// close box of the window.
void TFrm_Standard::schliessenExecute()
{
    close();
}

void TFrm_Standard::SB_NotizClick()
{
    if (uiServices().newNote)
        uiServices().newNote();
}

// Runs FormClose once, while the window is still visible and its geometry can be stored. m_closing
// covers a FormClose override that closes the window again: the nested call skips FormClose and
// goes straight to QDialog::done.
void TFrm_Standard::done(int result)
{
    if (isVisible() && !m_closing) {
        m_closing = true;
        FormClose();
        m_closing = false;
    }
    QDialog::done(result);
}

bool TFrm_Standard::event(QEvent* event)
{
    // This happens on each activation, also when a dialog of the window closes, so overrides of
    // FormActivate must stand being called repeatedly.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TFrm_Standard::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Running FormShow then would undo the size the user has chosen.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

// Installed on the application, so events of other windows arrive here too and are passed on
// untouched.
bool TFrm_Standard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // isAncestorOf stops at window borders, so a dialog opened by this window handles its own
    // keys.
    if (widget != this && !isAncestorOf(widget))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A key that a control ignores travels up through its parents and passes this filter at each
    // step. FormKeyPress is called only at the focused control, so one key press is not handled
    // twice.
    QWidget* target = focusWidget() ? focusWidget() : this;
    if (widget == target) {
        bool taken = false;
        runTagged(QStringLiteral("FMA-(04)"), [&] { taken = FormKeyPress(key); });
        return taken;
    }
    // Enter that a grid left alone climbs up to the window; it must not press
    // a button of the dialog from there.
    return widget == this && isEnter(key);
}

void TFrm_Standard::InitFormular(QWidget* form)
{
    if (!form)
        return;
    const TabPaintSettings settings =
        uiServices().tabPaintSettings ? uiServices().tabPaintSettings() : TabPaintSettings{};
    // An error ends the preparation; what was prepared stays prepared.
    runIgnoringErrors([&] {
        // Exactly these classes: derived grids and page controls keep their own settings.
        for (QObject* component : form->findChildren<QObject*>()) {
            if (typeid(*component) == typeid(QTabWidget)) {
                auto* pages = static_cast<QTabWidget*>(component);
                // The painter stored so far goes into the choice, so one that a derived window set
                // before calling InitFormular is taken into account.
                setTabPainter(pages, preparedTabPainter(tabPainter(pages), settings.win7Check,
                                                        settings.paintOff, settings.osTag));
            } else if (typeid(*component) == typeid(DBGrid)) {
                auto* grid = static_cast<DBGrid*>(component);
                QPalette palette = grid->palette();
                palette.setColor(QPalette::AlternateBase, QColor(238, 237, 208));
                grid->setPalette(palette);
                grid->setAlternatingRowColors(true);
                grid->horizontalHeader()->setSortIndicatorShown(false);
                if (uiServices().prepareGrid)
                    uiServices().prepareGrid(form, grid);
            }
        }
    });
}

void TFrm_Standard::SetEnterColor(QWidget* control)
{
    runIgnoringErrors([control] {
        if (!control || !hasEditColour(control))
            return;
        // Changes a copy of the control's own palette, so its other colours stay as they are.
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base, QColor(255, 255, 0));
        control->setPalette(palette);
    });
}

void TFrm_Standard::SetExitColor(QWidget* control)
{
    runIgnoringErrors([control] {
        if (!control || !hasEditColour(control))
            return;
        QPalette palette = control->palette();
        // The former colour is not remembered. Base comes from the application palette for this
        // class of control, so a background set individually is lost once the focus leaves.
        palette.setColor(QPalette::Base, QApplication::palette(control).color(QPalette::Base));
        control->setPalette(palette);
    });
}

// Five rows of 24, titles of 25, a scroll bar of 16 and a frame of 1 give 5 * 24 + 25 + 16 + 2 =
// 163 pixels as the minimum height.
void TFrm_Standard::keepRowsVisible(QAbstractItemView* view, int rows)
{
    // An empty view answers -1 here; the section size of a table or, further down, the font height
    // then takes its place.
    int row = view->sizeHintForRow(0);
    int titles = 0;
    if (auto* table = qobject_cast<QTableView*>(view)) {
        row = std::max(row, table->verticalHeader()->defaultSectionSize());
        // Before the window is first shown the header may not know its
        // height yet; a line of text and its margins stands in for it.
        if (!table->horizontalHeader()->isHidden())
            titles = std::max(table->horizontalHeader()->sizeHint().height(), view->fontMetrics().height() + 8);
    }
    if (row <= 0)
        row = view->fontMetrics().height() + 4;
    int scrollBar = 0;
    // Room for the scroll bar is kept even while it is hidden, unless the policy rules it out;
    // otherwise its appearance would cover part of the last row.
    if (view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    view->setMinimumHeight(rows * row + titles + scrollBar + 2 * view->frameWidth());
}

void TFrm_Standard::setTabPainter(QTabWidget* pages, TabPainter painter)
{
    if (!pages)
        return;
    // Property and style sheet are set together; a style sheet set directly on the control would
    // not show up in tabPainter.
    pages->setProperty(TabPainterProperty, int(painter));
    pages->setStyleSheet(tabStyleSheet(painter));
}

TabPainter TFrm_Standard::tabPainter(const QTabWidget* pages)
{
    const QVariant value = pages ? pages->property(TabPainterProperty) : QVariant();
    // A null pointer and a control that was never given a painter both count as TabPainter::None.
    return value.isValid() ? TabPainter(value.toInt()) : TabPainter::None;
}

} // namespace kh
