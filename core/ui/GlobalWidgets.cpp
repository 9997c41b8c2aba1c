/*
 * Connects widgets and the desktop to rules and files kept elsewhere: links and documents are
 * opened, window places and column layouts stored and restored, and field formats and colours set.
 * Many of the widget routines return quietly when the widget or its model is missing, while other
 * failures end in a box or a TaggedError. Stored data is found by object name, so windows and
 * grids need stable, distinct names. A layout goes from SaveDatengrid into a file whose name
 * LoadDatengrid supplies, and applyGridLayout puts it back on the grid, matching columns through
 * gridColumnField.
 */
#include "core/ui/GlobalWidgets.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/DesktopProgram.h"
#include "core/base/DwApplication.h"
#include "core/base/DwFiles.h"
#include "core/base/GlobalLinks.h"
#include "core/base/GlobalText.h"
#include "core/base/GlobalUserFiles.h"
#include "core/base/GridLayoutFile.h"
#include "core/base/ProgramEnvironment.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetModel.h"
#include "core/ui/FormRules.h"
#include "core/ui/TFrm_Standard.h"
#include "core/ui/UiServices.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QListWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QTableView>
#include <QUrl>
#include <QWidget>

namespace kh {

void EmailClient(QWidget*, const QString& address)
{
    const QString url = mailtoAddress(address);
    if (url.isEmpty())
        return;
    if (!QDesktopServices::openUrl(QUrl(url)))
        showError(QStringLiteral("Fehler beim Aufrufen des E-Mail-Clients !"));
}

void WWWClient(QWidget*, const QString& address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return;
    // fromUserInput completes what a user typed, so a host name without a scheme still opens.
    if (!QDesktopServices::openUrl(QUrl::fromUserInput(a)))
        showError(QStringLiteral("Fehler beim Aufrufen der Seite !"));
}

void LinkWWWClient(int kind, const QString& settingsFile)
{
    WWWClient(nullptr, linkAddress(settingsFile, kind));
}

namespace {

// Shows the box for a document that is missing or has no program; false then.
bool reportLookup(const RegisteredProgram& found, const QString& file, bool missingProgramToo)
{
    switch (found.status) {
    case ProgramLookup::Found:
        return true;
    case ProgramLookup::PathMissing:
        showError(QStringLiteral("Der angegebene Pfad \"%1\" konnte nicht gefunden werden.")
                      .arg(QFileInfo(file).path()));
        return false;
    case ProgramLookup::FileMissing:
        showError(QStringLiteral("Die angegebene Datei \"%1\" konnte nicht gefunden werden.").arg(file));
        return false;
    case ProgramLookup::NoProgram:
        // GetExecutable passes true, as a missing program is its final answer; with false the
        // failure is returned without a box.
        if (missingProgramToo)
            showError(QStringLiteral("Für den angegebenen Dateitypen ist kein ausführbares Programm verfügbar."));
        return false;
    }
    return false;
}

} // namespace

QString GetExecutable(const QString& file)
{
    const RegisteredProgram found = registeredProgram(file);
    return reportLookup(found, file, true) ? found.program : QString();
}

void OpenDokument(const QString& file)
{
    const RegisteredProgram found = registeredProgram(file);
    // Only a missing path or file ends here, outside withTag, so these boxes carry no "HP-(001) ";
    // NoProgram goes on to the desktop's opener.
    if (found.status == ProgramLookup::PathMissing || found.status == ProgramLookup::FileMissing) {
        reportLookup(found, file, false);
        return;
    }
    withTag(QStringLiteral("HP-(001) "), [&] {
        // Without a registered program the desktop's opener may still know
        // one (a browser for a text, say), so the document goes there.
        const bool started = found.status == ProgramLookup::Found
            ? QProcess::startDetached(found.program, found.arguments)
            : QDesktopServices::openUrl(QUrl::fromLocalFile(found.document));
        if (!started)
            throw TaggedError(QStringLiteral("kein Programm gefunden"));
    });
}

int ExecuteFile(const QString& program, const QStringList& arguments, const QString& directory)
{
    try {
        // There are two kinds of failure: a returned text is shown, an exception is swallowed by
        // the catch below, and the caller gets 0 in both cases.
        const QString error = dwExecAndWait(withTrailingSlash(directory) + program, arguments);
        if (!error.isEmpty())
            showError(error);
    } catch (...) {
    }
    return 0;
}

void SchreibenFormSize(QWidget* form, const QString& userDirectory)
{
    if (!form)
        return;
    // The place is the frame's, as move() takes it back; the inner area's
    // place would let the window creep by its title bar on every opening.
    const QSize size = form->size();
    const QPoint place = form->pos();
    // The order is height, width, top, left, not the usual width before height and x before y.
    writeFormSize(userDirectory, form->objectName(), {size.height(), size.width(), place.y(), place.x()});
}

void LesenFormSize(QWidget* form, const QString& userDirectory)
{
    if (!form)
        return;
    const FormGeometry g = readFormSize(userDirectory, form->objectName());
    // A window the user never closed has no entry: it keeps its design
    // geometry instead of shrinking to nothing in the screen's corner.
    if (g == FormGeometry{})
        return;
    // A stored size counts only when both values are positive, since resizing to 0 would collapse
    // the window; the place is restored in either case.
    if (g.hoehe > 0 && g.breite > 0)
        form->resize(g.breite, g.hoehe);
    form->move(g.links, g.oben);
}

QString gridColumnField(const QAbstractItemView* grid, int column)
{
    const QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (!model)
        return {};
    const QVariant field = model->headerData(column, Qt::Horizontal, Qt::UserRole);
    if (field.isValid() && !field.toString().isEmpty())
        return field.toString();
    // A model without a user role is matched by its title, so SetDatengridTitel can change the
    // name this returns: "KD_NAME" becomes "Name".
    return model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void SetDatengridTitel(QAbstractItemView* grid)
{
    QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QString readable = readableColumnTitle(title);
        if (readable != title)
            model->setHeaderData(c, Qt::Horizontal, readable, Qt::DisplayRole);
    }
}

void SetGridColVisible(QTableView* grid, const QString& field, bool visible)
{
    if (!grid || !grid->model())
        return;
    // There is no break: when several columns show the same field, they are all switched.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (gridColumnField(grid, c).compare(field, Qt::CaseInsensitive) == 0)
            grid->setColumnHidden(c, !visible);
}

void SetFieldFormat(db::DataSet& dataSet, bool plain)
{
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        db::Field& field = dataSet.fields(i);
        switch (field.type()) {
        case db::FieldType::Float:
        case db::FieldType::Currency:
            field.setEditFormat(QStringLiteral("#####0.00"));
            // plain changes the display only; the edit format keeps two decimals, so cents can
            // still be entered.
            field.setDisplayFormat(plain ? QStringLiteral("#0;0") : QStringLiteral("#,##0.00"));
            break;
        case db::FieldType::Date:
            field.setEditMask(QStringLiteral("!99/99/0000;1;_"));
            break;
        case db::FieldType::DateTime:
            field.setEditMask(QStringLiteral("!99.99.9999 99:99;1_"));
            break;
        default:
            break;
        }
    }
}

void SetDatengrid(QTableView* grid, const QString& format)
{
    runIgnoringErrors([&] {
        auto* model = grid ? qobject_cast<db::DataSetModel*>(grid->model()) : nullptr;
        if (!model)
            return;
        for (int c = 0; c < model->columnCount(); ++c) {
            const int f = model->fieldIndexOfColumn(c);
            if (f < 0)
                continue;
            db::Field& field = model->dataSet().fields(f);
            // The format is set on the dataset's field, not on the grid, so it also reaches other
            // users of that field.
            if (field.type() == db::FieldType::Float || field.type() == db::FieldType::Currency)
                field.setDisplayFormat(format);
        }
        grid->viewport()->update();
    });
}

void ColorControl(QWidget* edit, bool focused)
{
    if (focused)
        TFrm_Standard::SetEnterColor(edit);
    else
        TFrm_Standard::SetExitColor(edit);
}

void CentreOnScreen(QWidget* window)
{
    const QScreen* s = window ? window->screen() : nullptr;
    if (!s)
        return;
    // move() places the frame's corner, so the frame's rectangle is centred, not the smaller inner
    // area.
    QRect frame = window->frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    window->move(frame.topLeft());
}

void FixScreenSolution(QWidget* form)
{
    if (!form)
        return;
    const QScreen* s = form->screen();
    FixScreenSolution(form, s ? qRound(s->logicalDotsPerInch()) : DesignPixelsPerInch);
}

void FixScreenSolution(QWidget* form, int pixelsPerInch)
{
    if (!form)
        return;
    // The current size serves as outer size and as design size, so resize changes nothing with
    // scaling off or at 96. Each call scales again: at 120 a width of 800 becomes 1000, then 1250
    // on a second call.
    const DesignSize size = scaledDesignSize(uiServices().screenScaling, pixelsPerInch, form->height(),
                                             form->width(), {form->height(), form->width()});
    form->resize(size.width, size.height);
}

void PrinterBoxFuellen(QComboBox* box)
{
    if (!box)
        return;
    box->clear();
    box->addItems(withStandardPrinter(QPrinterInfo::availablePrinterNames()));
    box->setCurrentIndex(0);
}

void ListBoxFuellen(QListWidget* list, const QString& mask, const QString& directory)
{
    if (!list)
        return;
    QStringList names;
    dwListFiles(directory, mask, names, false);
    list->clear();
    list->addItems(names);
}

void SaveDatengrid(const QString& prefix, QTableView* grid, const QString& userDirectory)
{
    if (!grid || !grid->model())
        return;
    QList<GridColumnLayout> columns;
    const QHeaderView* header = grid->horizontalHeader();
    // Visual order is the only record of the column order: no position is stored, and
    // applyGridLayout relies on the sequence in the list. A hidden column reports width 0, which
    // applyGridLayout takes as leaving the width alone.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        columns << GridColumnLayout{gridColumnField(grid, c),
                                    grid->model()->headerData(c, Qt::Horizontal).toString(),
                                    grid->columnWidth(c), !grid->isColumnHidden(c)};
    }
    const QString file = gridLayoutFile(userDirectory, prefix, grid->objectName());
    if (!saveGridLayout(file, columns))
        throw TaggedError(QStringLiteral("GL-(3) ") + file);
}

// Nothing is read here: it returns the name of the layout file, which EraseDatengrid uses and
// applyGridLayout can take, and a null grid raises an error.
QString LoadDatengrid(const QString& prefix, const QTableView* grid, const QString& userDirectory)
{
    if (!grid)
        throw TaggedError(QStringLiteral("GL-(4) "));
    return gridLayoutFile(userDirectory, prefix, grid->objectName());
}

// Places the stored columns from the left, in list order. With columns A, B, C and a stored B, A,
// column B goes to 0 and A to 1, and C, which has no entry, ends up at 2. Entries whose field is
// gone from the grid are skipped without leaving a gap, because target only advances on a match.
bool applyGridLayout(QTableView* grid, const QString& file)
{
    if (!grid || !grid->model())
        return false;
    const QList<GridColumnLayout> columns = loadGridLayout(file);
    if (columns.isEmpty())
        return false;
    QHeaderView* header = grid->horizontalHeader();
    int target = 0;
    for (const GridColumnLayout& layout : columns) {
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (gridColumnField(grid, c).compare(layout.field, Qt::CaseInsensitive) != 0)
                continue;
            // Sections move by visual index, while widths and visibility go by the model's column
            // number c.
            header->moveSection(header->visualIndex(c), target++);
            if (layout.width > 0)
                grid->setColumnWidth(c, layout.width);
            grid->setColumnHidden(c, !layout.visible);
            break;
        }
    }
    return true;
}

bool EraseDatengrid(const QString& prefix, QTableView* grid, const QString& userDirectory,
                    QString& allgemeineOptionen)
{
    const QString file = LoadDatengrid(prefix, grid, userDirectory);
    // A file that is not there counts as a failure as well and brings up the error box.
    if (QFile::exists(file) && QFile::remove(file)) {
        // Pads with zeros so that index 27 exists: "101" becomes "101" and 25 zeros. Characters
        // already there keep their place.
        if (allgemeineOptionen.size() < 28)
            allgemeineOptionen = allgemeineOptionen.leftJustified(28, u'0');
        allgemeineOptionen[27] = u'0';
        showInformation(QStringLiteral("Neuinitialisierung bei Neustart!"));
        return true;
    }
    showError(QStringLiteral("%1 konnte nicht gelöscht werden!").arg(file) + u'\n'
              + QStringLiteral("Versuchen sie es über die Userdaten unter System"));
    return false;
}

} // namespace kh
