/*
 * Builds the editor's actions, menu bar, tool bar and indent ruler and stores them in the form's
 * public pointers. Signals of actions and input boxes go through small lambdas to the form's
 * handlers, while the ruler's plain labels report their mouse events through the form's event
 * filter. The tool bar reuses PrinterSetup, Color, Find and Replace, so buildMenuAndActions must
 * have run before buildToolBar. What is created here has the form or one of its child widgets as
 * parent and is freed with it.
 */
#include "core/ui/TMainForm.h"

// The window's controls: menu, actions, tool bar and ruler.

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QToolBar>

#include <algorithm>

namespace kh {

namespace {

// The texts are read through their first character, so a missing shortcut or hint must be passed
// as "", not as a null pointer. Captions and hints are decoded as UTF-8 because they contain
// umlauts; the object name is plain Latin-1.
QAction* action(QObject* owner, const char* name, const char* caption, const char* keys, const char* hint)
{
    auto* a = new QAction(QString::fromUtf8(caption), owner);
    a->setObjectName(QString::fromLatin1(name));
    if (*keys)
        a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    // Without a hint Qt derives the tool tip from the caption, so "&Kopieren" still gets a
    // readable one.
    if (*hint) {
        a->setStatusTip(QString::fromUtf8(hint));
        a->setToolTip(QString::fromUtf8(hint));
    }
    return a;
}

// Qt flips the checked state before it emits triggered, so a handler that reads isChecked() sees
// the new state of the button.
QAction* checkButton(QObject* owner, const char* name, const char* caption, const char* hint)
{
    QAction* a = action(owner, name, caption, "", hint);
    a->setCheckable(true);
    return a;
}

// The marker is placed by its left edge: with a width of 10 pixels its tip lies 5 pixels further
// right, so a marker moved to x = 2 points at x = 7.
QLabel* marker(QWidget* ruler, const char* name, const QString& symbol)
{
    auto* label = new QLabel(symbol, ruler);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(10, 9);
    label->setCursor(Qt::SizeHorCursor);
    return label;
}

} // namespace

void TMainForm::buildMenuAndActions()
{
    FileNewCmd = action(this, "FileNewCmd", "&Neu", "Ctrl+N", "Neues Dokument");
    FileOpenCmd = action(this, "FileOpenCmd", "&Öffnen", "Ctrl+O", "Öffnen eines Dokument");
    FileSaveCmd = action(this, "FileSaveCmd", "&Speichern", "Ctrl+S", "Speicher des Dokumentes");
    FileSaveAsCmd = action(this, "FileSaveAsCmd", "Speichern &unter", "", "Speichern in neues Dokument");
    FilePrintCmd = action(this, "FilePrintCmd", "&Drucken", "Ctrl+P", "Drucken aktuelles Dokument");
    FileExitCmd = action(this, "FileExitCmd", "B&eenden", "Alt+X", "Beenden");
    EditUndoCmd = action(this, "EditUndoCmd", "&Rückgängig", "Ctrl+Z", "");
    EditCutCmd = action(this, "EditCutCmd", "A&usschneiden", "Ctrl+X", "");
    EditCopyCmd = action(this, "EditCopyCmd", "&Kopieren", "Ctrl+C", "");
    EditPasteCmd = action(this, "EditPasteCmd", "&Einfügen", "Ctrl+V", "");
    EditFontCmd = action(this, "EditFontCmd", "&Schriftart", "", "");
    // These four are put into no menu and have no shortcut; the tool bar is where the user reaches
    // them.
    PrinterSetup = action(this, "PrinterSetup", "Drucker", "", "");
    Color = action(this, "Color", "Farbe", "", "Farbdialog");
    Find = action(this, "Find", "Suchen", "", "Im Text suchen");
    Replace = action(this, "Replace", "Ersetzen", "", "Suchen und Ersetzen");

    QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
    file->addActions({FileNewCmd, FileOpenCmd, FileSaveCmd, FileSaveAsCmd, FilePrintCmd});
    // Sits directly on the menu bar and not in the file menu, so one click on it triggers
    // FileExit.
    menuBar()->addAction(FileExitCmd);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    edit->addActions({EditUndoCmd, EditCutCmd, EditCopyCmd, EditPasteCmd, EditFontCmd});
    // Refreshes the edit actions just before the menu is painted. A shortcut does not open the
    // menu and so does not cause this call.
    connect(edit, &QMenu::aboutToShow, this, [this] { ActionList2Update(); });

    // The lambdas take no argument, which drops the checked flag that triggered carries, and they
    // ignore the bool that FileSave and FileSaveAs return.
    connect(FileNewCmd, &QAction::triggered, this, [this] { FileNew(); });
    connect(FileOpenCmd, &QAction::triggered, this, [this] { FileOpen(); });
    connect(FileSaveCmd, &QAction::triggered, this, [this] { FileSave(); });
    connect(FileSaveAsCmd, &QAction::triggered, this, [this] { FileSaveAs(); });
    connect(FilePrintCmd, &QAction::triggered, this, [this] { FilePrint(); });
    connect(FileExitCmd, &QAction::triggered, this, [this] { FileExit(); });
    connect(EditUndoCmd, &QAction::triggered, this, [this] { EditUndo(); });
    connect(EditCutCmd, &QAction::triggered, this, [this] { EditCut(); });
    connect(EditCopyCmd, &QAction::triggered, this, [this] { EditCopy(); });
    connect(EditPasteCmd, &QAction::triggered, this, [this] { EditPaste(); });
    connect(EditFontCmd, &QAction::triggered, this, [this] { SelectFont(); });
    connect(PrinterSetup, &QAction::triggered, this, [this] { PrinterSetupExecute(); });
    connect(Color, &QAction::triggered, this, [this] { ColorExecute(); });
    connect(Find, &QAction::triggered, this, [this] { FindExecute(); });
    connect(Replace, &QAction::triggered, this, [this] { ReplaceExecute(); });
}

void TMainForm::buildToolBar()
{
    StandardToolBar = addToolBar(QStringLiteral("StandardToolBar"));
    StandardToolBar->setObjectName(QStringLiteral("StandardToolBar"));
    StandardToolBar->setMovable(false);

    FontName = new QComboBox(StandardToolBar);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setToolTip(QStringLiteral("Schriftart"));
    // A family can be typed as well as picked; NoInsert keeps typed text from being added to the
    // list of installed families.
    FontName->setEditable(true);
    FontName->setInsertPolicy(QComboBox::NoInsert);
    QStringList families = QFontDatabase::families();
    // Compared without case, because the plain order goes by character code and would put "Zapf"
    // before "arial".
    std::sort(families.begin(), families.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    FontName->addItems(families);
    FontName->setMinimumWidth(140);
    FontSize = new QSpinBox(StandardToolBar);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setToolTip(QStringLiteral("Schriftgröße"));
    // Raises the box's initial value 0 to 1. The valueChanged connection is made further down, so
    // this does not yet reach FontSizeChange.
    FontSize->setRange(1, 1638);

    BoldButton = checkButton(this, "BoldButton", "F", "Fettschrift");
    ItalicButton = checkButton(this, "ItalicButton", "K", "Kursivschrift");
    UnderlineButton = checkButton(this, "UnderlineButton", "U", "Unterstrichen");
    LeftAlign = checkButton(this, "LeftAlign", "Links", "Linksbündig");
    CenterAlign = checkButton(this, "CenterAlign", "Mitte", "Zentriert");
    RightAlign = checkButton(this, "RightAlign", "Rechts", "Rechtsbündig");
    BulletsButton = checkButton(this, "BulletsButton", "•", "");
    // An action group is exclusive by default: checking CenterAlign unchecks LeftAlign and
    // RightAlign without code of its own.
    m_alignments = new QActionGroup(this);
    for (QAction* a : {LeftAlign, CenterAlign, RightAlign})
        m_alignments->addAction(a);

    StandardToolBar->addActions({PrinterSetup, Color, Find, Replace});
    StandardToolBar->addSeparator();
    StandardToolBar->addWidget(FontName);
    StandardToolBar->addWidget(FontSize);
    StandardToolBar->addSeparator();
    StandardToolBar->addActions({BoldButton, ItalicButton, UnderlineButton});
    StandardToolBar->addSeparator();
    StandardToolBar->addActions({LeftAlign, CenterAlign, RightAlign});
    StandardToolBar->addSeparator();
    StandardToolBar->addAction(BulletsButton);

    connect(FontName, &QComboBox::textActivated, this, [this](const QString& family) { FontNameChange(family); });
    // valueChanged also fires when code sets the value, so showing another size in the box reaches
    // FontSizeChange too; textActivated above answers to the user's choice alone.
    connect(FontSize, &QSpinBox::valueChanged, this, [this](int points) { FontSizeChange(points); });
    connect(BoldButton, &QAction::triggered, this, [this] { BoldButtonClick(); });
    connect(ItalicButton, &QAction::triggered, this, [this] { ItalicButtonClick(); });
    connect(UnderlineButton, &QAction::triggered, this, [this] { UnderlineButtonClick(); });
    // One connection serves the three alignments; the group passes on which action was triggered.
    connect(m_alignments, &QActionGroup::triggered, this, [this](QAction* a) { AlignButtonClick(a); });
    connect(BulletsButton, &QAction::triggered, this, [this] { BulletsButtonClick(); });
}

// The ruler's children have fixed coordinates and no layout, so whoever moves a marker or resizes
// the line must do the arithmetic in ruler pixels.
void TMainForm::buildRuler()
{
    Ruler = new QFrame(this);
    Ruler->setObjectName(QStringLiteral("Ruler"));
    Ruler->setFixedHeight(26);
    RulerText = new QLabel(Ruler);
    RulerText->setObjectName(QStringLiteral("RulerText"));
    // A hundred tab and bar pairs in a label 16000 pixels wide leave 160 pixels for each pair; the
    // ruler frame clips what lies beyond its right edge.
    RulerText->setText(QStringLiteral("\t|").repeated(100));
    RulerText->setGeometry(0, 4, 16000, 16);
    RulerLine = new QFrame(Ruler);
    RulerLine->setObjectName(QStringLiteral("RulerLine"));
    RulerLine->setFrameShape(QFrame::HLine);
    // The line takes y 12 to 14. FirstInd above it spans 2 to 11 and the two lower markers 14 to
    // 23, which fits the fixed height of 26.
    RulerLine->setGeometry(4, 12, 100, 2);
    FirstInd = marker(Ruler, "FirstInd", QStringLiteral("▼"));
    FirstInd->move(2, 2);
    LeftInd = marker(Ruler, "LeftInd", QStringLiteral("▲"));
    LeftInd->move(2, 14);
    RightInd = marker(Ruler, "RightInd", QStringLiteral("▲"));
    RightInd->move(100, 14);
    for (QLabel* m : {FirstInd, LeftInd, RightInd}) {
        // RulerText covers y 4 to 20 and would overlap the markers; on top of it they receive the
        // mouse press themselves.
        m->raise();
        // QLabel has no signals for pressing and dragging, so the form watches the markers' raw
        // events.
        m->installEventFilter(this);
    }
    Ruler->installEventFilter(this);
}

} // namespace kh
