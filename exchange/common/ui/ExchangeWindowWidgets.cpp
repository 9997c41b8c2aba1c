/*
 * Builds the widgets and layouts that exchange windows share and hands the controls back through
 * reference parameters. Apart from the directory pickers nothing is connected here, so the caller
 * wires up the buttons. The returned layouts and widgets have no parent yet; the caller must place
 * them in its window, which then owns them.
 */
#include "exchange/common/ui/ExchangeWindowWidgets.h"

#include "exchange/common/ui/ExchangeWindowHooks.h"

#include "core/app/Prompts.h"
#include "core/ui/DBGrid.h"
#include "core/ui/TCheckDBGrid.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh::exchange {

// The click handlers keep a reference to hooks, which must therefore live as long as owner. With
// owner as the context, Qt drops the connections when it is destroyed.
QGridLayout* directoryRows(QWidget& owner, QLineEdit*& importDir, QLineEdit*& exportDir, const QString& notice,
                           const ExchangeWindowHooks& hooks)
{
    auto* dirs = new QGridLayout;
    importDir = new QLineEdit;
    exportDir = new QLineEdit;
    auto dirRow = [&](int row, const QString& caption, QLineEdit* edit, const QString& pickName) {
        dirs->addWidget(new QLabel(caption), row, 0);
        dirs->addWidget(edit, row, 1);
        auto* pick = new QPushButton(QStringLiteral("..."));
        pick->setObjectName(pickName);
        dirs->addWidget(pick, row, 2);
        QObject::connect(pick, &QPushButton::clicked, &owner, [&hooks, notice, edit] {
            kh::prompts().show(kh::PromptKind::Information, QString(), notice, kh::PromptOk);
            if (!hooks.verzeichnis)
                return;
            // The chooser starts in the directory now in the edit, and a cancelled choice leaves
            // the edit unchanged. On Windows, C:/daten is entered as C:\daten.
            const QString dir = hooks.verzeichnis(edit->text());
            if (!dir.isEmpty())
                edit->setText(QDir::toNativeSeparators(dir));
        });
    };
    dirRow(0, QStringLiteral("Importverzeichnis"), importDir, QStringLiteral("DE_IMPORTDialog"));
    dirRow(1, QStringLiteral("Exportverzeichnis"), exportDir, QStringLiteral("DE_EXPORTDialog"));
    return dirs;
}

// The buttons are created in the order of the members of DocumentImportPane::Buttons. Their
// enabled state is not set here; DocumentImportPane::setState does that.
QHBoxLayout* importButtonRow(QPushButton*& open, QPushButton*& close, QPushButton*& check, QPushButton*& read,
                             QPushButton*& erase, QPushButton*& eraseDocument, QCheckBox*& clearProtocol)
{
    auto* row = new QHBoxLayout;
    open = new QPushButton(QStringLiteral("Importdatei öffnen"));
    close = new QPushButton(QStringLiteral("Importdatei schließen"));
    check = new QPushButton(QStringLiteral("Importdatei prüfen"));
    read = new QPushButton(QStringLiteral("Importdatei einlesen"));
    erase = new QPushButton(QStringLiteral("Importdatei löschen"));
    eraseDocument = new QPushButton(QStringLiteral("Beleg aus Import löschen"));
    for (QPushButton* button : {open, close, check, read, erase, eraseDocument})
        row->addWidget(button);
    clearProtocol = new QCheckBox(QStringLiteral("Protokoll vorher löschen"));
    row->addWidget(clearProtocol);
    return row;
}

// The range page is tab 0 and the single-document page tab 1, so code that asks for the current
// index depends on the order of the addTab calls.
QTabWidget* selectionPages(QLineEdit*& von, QLineEdit*& bis, QListWidget*& list, QPushButton*& add, QPushButton*& remove,
                           QPushButton*& clear, QWidget* rangeExtra)
{
    auto* pages = new QTabWidget;
    auto* bereich = new QWidget;
    auto* bl = new QGridLayout(bereich);
    bl->addWidget(new QLabel(QStringLiteral("Geben Sie einen Belegbereich an, für den die Lieferscheine exportiert werden sollen")), 0, 0, 1, 2);
    von = new QLineEdit;
    bis = new QLineEdit;
    bl->addWidget(new QLabel(QStringLiteral("von Belegnummer")), 1, 0);
    bl->addWidget(von, 1, 1);
    bl->addWidget(new QLabel(QStringLiteral("bis Belegnummer")), 2, 0);
    bl->addWidget(bis, 2, 1);
    // rangeExtra may be null. Otherwise it goes below the two edits across both columns, and the
    // page becomes its parent.
    if (rangeExtra)
        bl->addWidget(rangeExtra, 3, 0, 1, 2);
    pages->addTab(bereich, QStringLiteral("Bereichsfilter"));
    auto* einzel = new QWidget;
    auto* sl = new QHBoxLayout(einzel);
    list = new QListWidget;
    sl->addWidget(list);
    auto* sb = new QVBoxLayout;
    add = new QPushButton(QStringLiteral("Hinzufügen"));
    remove = new QPushButton(QStringLiteral("Entfernen"));
    clear = new QPushButton(QStringLiteral("Liste löschen"));
    for (QPushButton* b : {add, remove, clear})
        sb->addWidget(b);
    // Adding the column of buttons to the page's layout is what gives the buttons their parent.
    sl->addLayout(sb);
    pages->addTab(einzel, QStringLiteral("Einzelbelegfilter"));
    return pages;
}

// Both grids come without a model; DocumentBrowser sets one when it opens a table. The tooltip
// promises F3, so the window has to pass the grid's key events to DocumentBrowser::searchKey.
void documentGrids(kh::TCheckDBGrid*& documents, kh::DBGrid*& lines)
{
    documents = new kh::TCheckDBGrid;
    documents->setToolTip(QStringLiteral("Zeigt alle Lieferscheine (F3 - Belegsuche)"));
    // Keeps the grid from offering new records, as documents are only viewed and ticked off here.
    documents->setAllowAppend(false);
    lines = new kh::DBGrid;
    lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

} // namespace kh::exchange
