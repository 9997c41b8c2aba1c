/*
 * Lets the user pick a table, tick fields and drag criteria into grids, runs the resulting query
 * and writes its records to a file in the format of the chosen tab. BB_STartClick turns auswahl()
 * into a statement and opens it in m_quelle; BB_ExportClick reads the same query and writes it
 * with optionen() to zielPfad(). Whether m_quelle is open decides if the export is enabled, and
 * the grid model's reset refreshes the buttons and the record count. A caller constructs the
 * window, asks created(), and calls activate() to fill the table list. Login and file dialogs come
 * in as hooks, so they can be replaced.
 */
#include "exchange/khexport/ui/TFrm_Export.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/db/Catalogue.h"
#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"
#include "exchange/khexport/rules/ExportDefinition.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh::khexport {

namespace {

// KHEXPORT's entry in the main menu's rights list.
constexpr int MenuEntry = 99;
// Ties the field list to the two grids. A drag in another format, plain text for example, is
// refused even if it contains a valid field name.
const QString FeldMime = QStringLiteral("application/x-kh-exportfeld");
const QString HintFelder = QStringLiteral("Felder per Drag and Drop in die Selektions- oder Sortierkriterien ziehen");
const QString HintSort = QStringLiteral("a = aufsteigend, d = absteigend");

// The field list hands a dragged field over as its name.
class FieldList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {FeldMime}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        // The caller takes ownership of the object. Only the first of the dragged items is handed
        // over; without items the data has no format and the grids refuse it.
        auto* data = new QMimeData;
        if (!items.isEmpty())
            data->setData(FeldMime, items.first()->text().toUtf8());
        return data;
    }
};

// A criteria or sort grid: takes fields from the field list only.
class DropGrid : public QTableWidget
{
public:
    // The grid does not insert anything itself. It passes the field name to the callback, which
    // decides about duplicates and empty rows.
    DropGrid(QWidget* parent, std::function<void(const QString&)> dropped)
        : QTableWidget(parent), m_dropped(std::move(dropped))
    {
        setAcceptDrops(true);
        // Drag events of an item view arrive at its viewport, so that widget has to accept drops
        // as well as the grid.
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        // The base class is not called, because it would judge the drag by the formats of the
        // table's own model.
        e->setAccepted(e->mimeData()->hasFormat(FeldMime));
    }
    void dragMoveEvent(QDragMoveEvent* e) override { e->setAccepted(e->mimeData()->hasFormat(FeldMime)); }
    void dropEvent(QDropEvent* e) override
    {
        if (!e->mimeData()->hasFormat(FeldMime)) {
            e->ignore();
            return;
        }
        e->acceptProposedAction();
        // The callback rebuilds the grid's contents, so the base class must not handle the drop
        // too and write into the cells a second time.
        m_dropped(QString::fromUtf8(e->mimeData()->data(FeldMime)));
    }

private:
    std::function<void(const QString&)> m_dropped;
};

// The sort grid's in-place editor shows the cell in lower case.
class LowerCaseDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Changes the text in the editor alone; the cell keeps its value until the editor is
        // committed. Editors other than a line edit are filled in the usual way.
        if (auto* e = qobject_cast<QLineEdit*>(editor))
            e->setText(index.data(Qt::EditRole).toString().toLower());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
};

// Keeps the wait cursor for as long as the object lives. The destructor also runs when an error
// leaves the block, so the cursor cannot stay behind.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Builds the window in a fixed order: the query first, because the result page hands it to the
// navigator and the model, then the pages, the signals and the program start. A failed start does
// not stop the construction; it shows in created().
TFrm_Export::TFrm_Export(TDM_DB& dm, QStringList arguments, ExportWindowHooks hooks, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments)),
      m_quelle(std::make_unique<kh::db::Query>(dm.DB()))
{
    setObjectName(QStringLiteral("Frm_Export"));
    setWindowTitle(QStringLiteral("Daten-Export"));
    // Qt holds back the resize event of a widget that has not been shown, so resizeEvent does not
    // run before StatusBar exists.
    resize(800, 600);

    auto* all = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    const auto action = [&](const char* name, const QString& text) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    SB_Save = action("SB_Save", QStringLiteral("Speichern EXPORT"));
    SB_LAden = action("SB_LAden", QStringLiteral("Laden EXPORT"));
    SB_Export = action("SB_Export", QStringLiteral("Exportdatei öffnen"));
    BB_STart = action("BB_STart", QStringLiteral("Datenaufbereitung"));
    BB_Export = action("BB_Export", QStringLiteral("Export starten"));
    QAction* help = action("SB_Hilfe", QStringLiteral("Hilfe"));
    QAction* close = action("SB_Close", QStringLiteral("Schließen"));
    all->addWidget(bar);

    PG1 = new QTabWidget(this);
    PG1->setObjectName(QStringLiteral("PG1"));
    PG1->addTab(buildSelectionPage(), QStringLiteral("Datenselektion/-aufbereitung"));
    PG1->addTab(buildResultPage(), QStringLiteral("Ergebnistabelle / Export"));
    all->addWidget(PG1, 1);

    StatusBar = new QStatusBar(this);
    SP_User = new QLabel(StatusBar);
    StatusBar->addWidget(SP_User);
    all->addWidget(StatusBar);
    kh::CentreOnScreen(this);

    // Each toolbar action runs inside runTagged, which passes an error to the error handler so
    // that it does not travel through Qt's signal code. The tag is empty here; a handler that
    // wants one adds it itself.
    connect(SB_Save, &QAction::triggered, this, [this] { kh::runTagged(QString(), [&] { SB_SaveClick(); }); });
    connect(SB_LAden, &QAction::triggered, this, [this] { kh::runTagged(QString(), [&] { SB_LAdenClick(); }); });
    connect(SB_Export, &QAction::triggered, this, [this] { kh::runTagged(QString(), [&] { SB_ExportClick(); }); });
    connect(BB_STart, &QAction::triggered, this, [this] { kh::runTagged(QString(), [&] { BB_STartClick(); }); });
    connect(BB_Export, &QAction::triggered, this, [this] { kh::runTagged(QString(), [&] { BB_ExportClick(); }); });
    connect(help, &QAction::triggered, this, [this] {
        if (kh::uiServices().showContextHelp)
            kh::uiServices().showContextHelp(m_dm.HilfeKontext);
    });
    connect(close, &QAction::triggered, this, &QWidget::close);
    // A change of tab decides which actions make sense: preparing and definitions belong to the
    // first page, opening the file to the second.
    connect(PG1, &QTabWidget::currentChanged, this, [this] {
        updateButtons();
        updateExtension();
    });

    kh::runTagged(QStringLiteral("SQL-(3) "), [&] {
        // If the start is refused or throws, m_created stays false and the window keeps its plain
        // title.
        if (!m_start.Erstellen())
            return;
        m_dm.LoadHelpContext(this);
        SP_User->setText(m_start.user());
        setWindowTitle(QStringLiteral("Daten-Export - ") + m_start.mandantName() + QStringLiteral(" - ")
                       + m_start.user());
        m_created = true;
    });
    // The grids get their header rows here, after a failed start as well, since gridCells() reads
    // the header items without testing for null.
    setGrid(DG_SELEKT, leererSelektGrid());
    setGrid(DG_SORT, leererSortGrid());
    // Signals that fire while the pages are being built must not reach the update methods. Setting
    // the Excel list to its second entry, for example, calls updateExtension() before the
    // orientation list beside it exists.
    m_built = true;
    updateButtons();
    updateExtension();
    // Enter moves on in every control of the window, also in a grid's editor.
    qApp->installEventFilter(this);
}

TFrm_Export::~TFrm_Export()
{
    // The filter sits on the application, so it is taken off before the window's parts go.
    // formClose() does nothing if the window was already closed.
    qApp->removeEventFilter(this);
    formClose();
}

// Handles Enter for the whole window. Inside a grid it moves between the columns after the field
// name, elsewhere it moves the focus to the next control, or to the previous one with Shift.
bool TFrm_Export::enterKey(QWidget* target, bool back)
{
    kh::runTagged(QStringLiteral("EXP-(30)"), [&] {
        for (QTableWidget* grid : {DG_SELEKT, DG_SORT}) {
            // The target can be the grid itself or the editor opened in one of its cells, and both
            // count as being in the grid.
            if (target != grid && !grid->isAncestorOf(target))
                continue;
            const int last = grid->columnCount() - 1;
            const int row = std::max(0, grid->currentRow());
            const int column = grid->currentColumn();
            // Column 0 is left out because it holds the field name. With three columns last is 2,
            // so forwards runs 1, 2, 1 and backwards from 1 goes to 2.
            int next = 1;
            if (back)
                next = column <= 1 ? last : column - 1;
            else
                next = column >= last ? 1 : column + 1;
            grid->setCurrentCell(row, std::min(next, last));
            // Taking the focus from the cell editor makes it store its text. The sort grid depends
            // on this: with two columns Enter leads from column 1 to column 1 again, so the
            // current cell does not change.
            grid->setFocus();
            return;
        }
        focusNextPrevChild(!back);
    });
    // The key counts as used even if the move failed, so that the control does not act on it as
    // well.
    return true;
}

QWidget* TFrm_Export::buildSelectionPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Tabellen"), page), 0, 0);
    LB_Tables = new QListWidget(page);
    LB_Tables->setObjectName(QStringLiteral("LB_Tables"));
    LB_Tables->setSortingEnabled(true);
    grid->addWidget(LB_Tables, 1, 0, 3, 1);
    // itemClicked comes from the mouse. A selection made in code does not raise it, which is why
    // SB_LAdenClick calls LB_TablesClick itself.
    connect(LB_Tables, &QListWidget::itemClicked, this,
            [this] { kh::runTagged(QString(), [&] { LB_TablesClick(); }); });

    grid->addWidget(new QLabel(QStringLiteral("Felder"), page), 0, 1);
    CLB_Felder = new FieldList(page);
    CLB_Felder->setObjectName(QStringLiteral("CLB_Felder"));
    // auswahl() reads the fields from top to bottom, so this sorting also sets the order of the
    // columns in the statement and in the exported file.
    CLB_Felder->setSortingEnabled(true);
    CLB_Felder->setDragEnabled(true);
    CLB_Felder->setDragDropMode(QAbstractItemView::DragOnly);
    // The filter shows the drag and drop hint when the list gets the focus.
    CLB_Felder->installEventFilter(this);
    grid->addWidget(CLB_Felder, 1, 1, 2, 1);
    auto* marks = new QHBoxLayout;
    BT_AlleMark = new QToolButton(page);
    BT_AlleMark->setObjectName(QStringLiteral("BT_AlleMark"));
    BT_AlleMark->setText(QStringLiteral("Alle mark."));
    BT_MarkLoeschen = new QToolButton(page);
    BT_MarkLoeschen->setObjectName(QStringLiteral("BT_MarkLoeschen"));
    BT_MarkLoeschen->setText(QStringLiteral("Mark. löschen"));
    marks->addWidget(BT_AlleMark);
    marks->addWidget(BT_MarkLoeschen);
    grid->addLayout(marks, 3, 1);
    const auto checkAll = [this](Qt::CheckState state) {
        for (int i = 0; i < CLB_Felder->count(); ++i)
            CLB_Felder->item(i)->setCheckState(state);
    };
    // The helper is copied into the connections because it is a local object that ends with this
    // method; it holds nothing but the window's pointer.
    connect(BT_AlleMark, &QToolButton::clicked, this, [checkAll] { checkAll(Qt::Checked); });
    connect(BT_MarkLoeschen, &QToolButton::clicked, this, [checkAll] { checkAll(Qt::Unchecked); });

    // Builds one of the two grids with its minus button. g and minus are references to the
    // window's members, so the handlers work on DG_SELEKT or DG_SORT after this helper has
    // returned.
    const auto gridBox = [&](const QString& title, QTableWidget*& g, QToolButton*& minus, const char* name,
                             const char* minusName, int row) {
        auto* box = new QGroupBox(title, page);
        auto* l = new QHBoxLayout(box);
        auto* dg = new DropGrid(box, [this, &g](const QString& feld) { feldAbgelegt(g, feld); });
        g = dg;
        g->setObjectName(QString::fromLatin1(name));
        g->verticalHeader()->hide();
        g->installEventFilter(this);
        l->addWidget(g, 1);
        minus = new QToolButton(box);
        minus->setObjectName(QString::fromLatin1(minusName));
        minus->setText(QStringLiteral("-"));
        l->addWidget(minus, 0, Qt::AlignTop);
        grid->addWidget(box, row, 2);
        connect(minus, &QToolButton::clicked, this, [this, &g] { zeileEntfernen(g); });
    };
    gridBox(QStringLiteral("Selektionskriterien"), DG_SELEKT, BT_SelektMinus, "DG_SELEKT", "BT_SelektMinus", 1);
    gridBox(QStringLiteral("Sortierkriterien"), DG_SORT, BT_SortMinus, "DG_SORT", "BT_SortMinus", 2);
    DG_SORT->setItemDelegate(new LowerCaseDelegate(DG_SORT));
    // Turns a typed letter into the full word. setText raises itemChanged again, and the
    // comparison ends this on the second pass, provided sortEingabe leaves its own result
    // unchanged.
    connect(DG_SORT, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        const QString t = sortEingabe(item->text());
        if (t != item->text())
            item->setText(t);
    });
    // The hint belongs to the column with the direction; in the field name column there is nothing
    // to type.
    connect(DG_SORT, &QTableWidget::currentCellChanged, this, [this](int, int column) {
        if (column == 1)
            showHint(HintSort);
    });
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* TFrm_Export::buildResultPage()
{
    auto* page = new QWidget(this);
    auto* all = new QVBoxLayout(page);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Zielverzeichnis"), page), 0, 0);
    auto* dirRow = new QHBoxLayout;
    DE_ZielVZ = new QLineEdit(page);
    DE_ZielVZ->setObjectName(QStringLiteral("DE_ZielVZ"));
    auto* dirButton = new QToolButton(page);
    dirButton->setObjectName(QStringLiteral("SB_ZielVZ"));
    dirButton->setText(QStringLiteral("…"));
    dirRow->addWidget(DE_ZielVZ, 1);
    dirRow->addWidget(dirButton);
    top->addLayout(dirRow, 0, 1, 1, 2);
    connect(dirButton, &QToolButton::clicked, this, [this] {
        if (!m_hooks.chooseDirectory)
            return;
        // No value means the user cancelled, and the directory already entered stays.
        if (const std::optional<QString> d = m_hooks.chooseDirectory(DE_ZielVZ->text()))
            DE_ZielVZ->setText(*d);
    });
    top->addWidget(new QLabel(QStringLiteral("Dateiname"), page), 1, 0);
    Ed_FileName = new QLineEdit(page);
    Ed_FileName->setObjectName(QStringLiteral("Ed_FileName"));
    top->addWidget(Ed_FileName, 1, 1);
    LB_DTyp = new QLabel(page);
    LB_DTyp->setObjectName(QStringLiteral("LB_DTyp"));
    top->addWidget(LB_DTyp, 1, 2);
    all->addLayout(top);

    // The order of the tabs is part of the data. The index, 0 for dBase up to 5 for XML, is
    // converted to ExportTyp in optionen() and stored as the type in a saved definition, so a new
    // tab in between would change the meaning of old files.
    PC1 = new QTabWidget(page);
    PC1->setObjectName(QStringLiteral("PC1"));
    const auto combo = [&](QWidget* parent, const char* name, const QStringList& items) {
        auto* c = new QComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        // Connected after the entries are in, so filling the list sends no signal. A change of
        // entry can change the extension, as from a text file to .CSV.
        connect(c, &QComboBox::currentIndexChanged, this, [this] { updateExtension(); });
        return c;
    };
    const auto checkBox = [&](QWidget* parent, const char* name, const QString& text) {
        auto* c = new QCheckBox(text, parent);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    {
        auto* p = new QWidget(PC1);
        auto* l = new QVBoxLayout(p);
        // Paradox tables are not written: no open writer for them.
        cb_dBaseTyp = combo(p, "cb_dBaseTyp", {QStringLiteral("dBase"), QStringLiteral("Foxpro")});
        l->addWidget(cb_dBaseTyp);
        l->addStretch();
        PC1->addTab(p, QStringLiteral("dBase"));
    }
    {
        auto* p = new QWidget(PC1);
        auto* l = new QHBoxLayout(p);
        auto* left = new QVBoxLayout;
        cb_Texttyp = combo(p, "cb_Texttyp", {QStringLiteral("TEXT-Datei"), QStringLiteral("CSV-Datei")});
        left->addWidget(cb_Texttyp);
        cb_TextQuoted = checkBox(p, "cb_TextQuoted", QStringLiteral("Texte in Hochkomma"));
        cb_textColumn = checkBox(p, "cb_textColumn", QStringLiteral("Feldnamen im Header"));
        left->addWidget(cb_TextQuoted);
        left->addWidget(cb_textColumn);
        left->addStretch();
        l->addLayout(left);
        auto* trenn = new QGroupBox(QStringLiteral("Trennzeichen"), p);
        trenn->setObjectName(QStringLiteral("RG_Trenn"));
        auto* tl = new QVBoxLayout(trenn);
        RG_Trenn = new QButtonGroup(this);
        const QStringList texte{QStringLiteral("Komma"), QStringLiteral("Strich"), QStringLiteral("Semikolon"),
                                QStringLiteral("Leerzeichen"), QStringLiteral("Tab")};
        // The button ids are the positions in the list, 0 for Komma to 4 for Tab. They go to the
        // export and into saved definitions, so the order must not be changed.
        for (int i = 0; i < texte.size(); ++i) {
            auto* r = new QRadioButton(texte[i], trenn);
            RG_Trenn->addButton(r, i);
            tl->addWidget(r);
        }
        l->addWidget(trenn);
        PC1->addTab(p, QStringLiteral("Text/CSV"));
    }
    const auto office = [&](const QString& title, QComboBox*& typ, QComboBox*& ausrichtung, const char* typName,
                            const char* ausName) {
        auto* p = new QWidget(PC1);
        auto* l = new QVBoxLayout(p);
        typ = combo(p, typName, {QStringLiteral("97-2003"), QStringLiteral("2007")});
        // The newer format is preselected, which gives .XLSX for Excel. This also sends a signal
        // while the page is still incomplete; m_built holds it back.
        typ->setCurrentIndex(1);
        ausrichtung = combo(p, ausName, {QStringLiteral("Portrait"), QStringLiteral("Landscape")});
        l->addWidget(typ);
        l->addWidget(ausrichtung);
        l->addStretch();
        PC1->addTab(p, title);
    };
    office(QStringLiteral("EXCEL"), cb_ExcelTyp, cb_ExcelAusrichtung, "cb_ExcelTyp", "cb_ExcelAusrichtung");
    office(QStringLiteral("WORD"), cb_Wordtyp, cb_WordAusrichtung, "cb_Wordtyp", "cb_WordAusrichtung");
    {
        auto* p = new QWidget(PC1);
        auto* l = new QVBoxLayout(p);
        ed_HTMLTitel = new QLineEdit(QStringLiteral("HTML-Export"), p);
        ed_HTMLTitel->setObjectName(QStringLiteral("ed_HTMLTitel"));
        cb_HTMLColumn = checkBox(p, "cb_HTMLColumn", QStringLiteral("Mit Spaltenüberschrift"));
        l->addWidget(ed_HTMLTitel);
        l->addWidget(cb_HTMLColumn);
        l->addStretch();
        PC1->addTab(p, QStringLiteral("HTML"));
    }
    {
        auto* p = new QWidget(PC1);
        auto* l = new QVBoxLayout(p);
        l->addWidget(new QLabel(QStringLiteral("keine Optionen"), p));
        l->addStretch();
        PC1->addTab(p, QStringLiteral("XML"));
    }
    connect(PC1, &QTabWidget::currentChanged, this, [this] { updateExtension(); });
    all->addWidget(PC1);

    PB_Export = new QProgressBar(page);
    PB_Export->setObjectName(QStringLiteral("PB_Export"));
    all->addWidget(PB_Export);

    PN_Grid = new QWidget(page);
    PN_Grid->setObjectName(QStringLiteral("PN_Grid"));
    // A double click on this panel shows or hides the statement; the event filter handles it.
    PN_Grid->installEventFilter(this);
    auto* pn = new QHBoxLayout(PN_Grid);
    DBN_Export = new kh::DBNavigator(PN_Grid, kh::DBNavigator::Moving);
    DBN_Export->setObjectName(QStringLiteral("DBN_Export"));
    DBN_Export->setDataSet(m_quelle.get());
    pn->addWidget(DBN_Export);
    LB_Satz = new QLabel(PN_Grid);
    LB_Satz->setObjectName(QStringLiteral("LB_Satz"));
    pn->addWidget(LB_Satz, 1);
    all->addWidget(PN_Grid);

    SQL_Memo = new QPlainTextEdit(page);
    SQL_Memo->setObjectName(QStringLiteral("SQL_Memo"));
    SQL_Memo->setReadOnly(true);
    // The statement starts out hidden by its height, not by its visibility. The event filter tests
    // for height 0 to decide whether to open it.
    SQL_Memo->setFixedHeight(0);
    all->addWidget(SQL_Memo);

    DBG_Export = new kh::DBGrid(page);
    DBG_Export->setObjectName(QStringLiteral("DBG_Export"));
    DBG_Export->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model and the navigator share m_quelle, so moving in one and showing in the other refer
    // to the same record set. The result is for viewing, hence read-only here and without edit
    // triggers on the grid.
    m_model = std::make_unique<kh::db::DataSetModel>(*m_quelle);
    m_model->setReadOnly(true);
    DBG_Export->setModel(m_model.get());
    DBN_Export->keepGridOnCursor(DBG_Export);
    all->addWidget(DBG_Export, 1);
    // Runs whenever the model is reset, so opening or closing the query updates the export button
    // and the count without the callers having to do it. The count is asked for only while the
    // query is open.
    const auto follow = [this] {
        updateButtons();
        LB_Satz->setText(m_quelle->Active() ? QStringLiteral("%1 Datensätze").arg(m_dm.Get_QueryRecordcount(*m_quelle))
                                            : QString());
    };
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, follow);
    return page;
}

// Checks the user's access through m_start and then fills the table list. Once it has succeeded, a
// repeated call returns true without loading again; after a refusal it can be tried once more.
bool TFrm_Export::activate()
{
    if (m_activated)
        return true;
    bool ok = false;
    kh::runTagged(QStringLiteral("EXP-(2)"), [&] {
        if (!m_start.Aktivieren(MenuEntry, m_hooks.login))
            return;
        // Set before the tables are read, so that formClose() closes the database even if reading
        // them fails.
        m_activated = true;
        DE_ZielVZ->setText(m_dm.ExportVerzeichnis);
        LB_Tables->clear();
        LB_Tables->addItems(exportTabellen(m_dm.DB()));
        updateButtons();
        ok = true;
    });
    return ok;
}

void TFrm_Export::moveEvent(QMoveEvent* event)
{
    StatusBar->showMessage(QStringLiteral("Move"));
    QWidget::moveEvent(event);
}

void TFrm_Export::resizeEvent(QResizeEvent* event)
{
    StatusBar->showMessage(QStringLiteral("Size"));
    QWidget::resizeEvent(event);
}

void TFrm_Export::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        // A window can be minimised and maximised at the same time. Minimised is tested first
        // because that is the state the user sees.
        if (windowState() & Qt::WindowMinimized)
            StatusBar->showMessage(QStringLiteral("Icon"));
        else if (windowState() & Qt::WindowMaximized)
            StatusBar->showMessage(QStringLiteral("Zoome"));
        else
            update();
    }
    QWidget::changeEvent(event);
}

void TFrm_Export::closeEvent(QCloseEvent* event)
{
    StatusBar->showMessage(QStringLiteral("Close"));
    // Closing the window also ends its data access. m_closed is not reset, so a closed window is
    // not meant to be shown and used again.
    formClose();
    QWidget::closeEvent(event);
}

// Reached from closeEvent and from the destructor, and does its work once. The flag is set first,
// so an error while closing does not lead to a second attempt. The database is closed only if
// activate() got that far.
void TFrm_Export::formClose()
{
    if (m_closed)
        return;
    m_closed = true;
    kh::runTagged(QStringLiteral("EXP-(4)"), [&] {
        m_quelle->Close();
        if (m_activated)
            m_dm.CloseDatenbank();
    });
}

// Writes a cell table into a grid. Row 0 of the cells is the header, so three rows of cells give
// two grid rows. The previous contents are discarded, including the header items.
void TFrm_Export::setGrid(QTableWidget* grid, const GridCells& cells)
{
    // Without the block, filling DG_SORT would raise itemChanged and loaded text would pass
    // through sortEingabe as if it had been typed.
    const QSignalBlocker block(grid);
    const int columns = cells.isEmpty() ? 0 : int(cells.first().size());
    grid->clear();
    grid->setColumnCount(columns);
    grid->setRowCount(std::max(0, int(cells.size()) - 1));
    if (!cells.isEmpty())
        grid->setHorizontalHeaderLabels(cells.first());
    // value(c) gives an empty string where a row is shorter than the header, so each cell of the
    // grid gets an item.
    for (int r = 1; r < cells.size(); ++r)
        for (int c = 0; c < columns; ++c)
            grid->setItem(r - 1, c, new QTableWidgetItem(cells[r].value(c)));
    const QList<int> widths = grid == DG_SORT ? QList<int>{100, 120} : QList<int>{100, 80, 80};
    for (int c = 0; c < columns && c < widths.size(); ++c)
        grid->setColumnWidth(c, widths[c]);
}

// The reverse of setGrid: the header becomes row 0 and grid row r becomes row r + 1. A cell
// without an item is read as an empty string. The header items must exist, so setGrid has to have
// run before.
GridCells TFrm_Export::gridCells(const QTableWidget* grid) const
{
    GridCells cells;
    QStringList header;
    for (int c = 0; c < grid->columnCount(); ++c)
        header << grid->horizontalHeaderItem(c)->text();
    cells << header;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid->columnCount(); ++c)
            row << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        cells << row;
    }
    return cells;
}

void TFrm_Export::LB_TablesClick()
{
    QListWidgetItem* item = LB_Tables->currentItem();
    if (!item)
        return;
    const QString table = item->text();
    // Criteria and sort rows name fields of the table chosen before, so both grids start empty for
    // the new one.
    setGrid(DG_SELEKT, leererSelektGrid());
    setGrid(DG_SORT, leererSortGrid());
    CLB_Felder->clear();
    for (const db::ColumnInfo& c : db::Catalogue(m_dm.DB()).columns(table)) {
        // The list as parent inserts the item at once, at its sorted place. Setting a check state
        // is what makes the box appear.
        auto* field = new QListWidgetItem(c.name, CLB_Felder);
        field->setFlags(field->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        field->setCheckState(Qt::Unchecked);
    }
    // Suggests a file name, EX_NOTIZEN for NOTIZEN for example. A name typed earlier is
    // overwritten when another table is chosen.
    Ed_FileName->setText(QStringLiteral("EX_") + table);
}

// Works on a copy of the cells and writes the whole grid back. feldEinfuegen holds the rules: a
// field already listed is not added again, and an empty first row is filled before a new one is
// added.
void TFrm_Export::feldAbgelegt(QTableWidget* grid, const QString& feld)
{
    GridCells cells = gridCells(grid);
    khexport::feldEinfuegen(cells, feld);
    setGrid(grid, cells);
}

void TFrm_Export::zeileEntfernen(QTableWidget* grid)
{
    GridCells cells = gridCells(grid);
    // The cells count the header, so grid row 1 is cells row 2. Without a current row the last one
    // is taken: with three rows of cells that is index 2.
    const int row = grid->currentRow() < 0 ? int(cells.size()) - 1 : grid->currentRow() + 1;
    khexport::zeileEntfernen(cells, row);
    setGrid(grid, cells);
}

// Takes the user's choice from the widgets at the moment of the call. tabelle stays empty if no
// table is current, and the callers test for that.
ExportAuswahl TFrm_Export::auswahl() const
{
    ExportAuswahl a;
    if (QListWidgetItem* item = LB_Tables->currentItem())
        a.tabelle = item->text();
    for (int i = 0; i < CLB_Felder->count(); ++i)
        if (CLB_Felder->item(i)->checkState() == Qt::Checked)
            a.felder << CLB_Felder->item(i)->text();
    a.selekt = gridCells(DG_SELEKT);
    a.sort = gridCells(DG_SORT);
    return a;
}

ExportOptionen TFrm_Export::optionen() const
{
    ExportOptionen o;
    // A tab widget reports -1 when it has no current page; the lower bound keeps the conversion
    // within the enumeration's start.
    o.typ = ExportTyp(std::max(0, PC1->currentIndex()));
    o.dbaseTyp = cb_dBaseTyp->currentIndex();
    o.textTyp = cb_Texttyp->currentIndex();
    // Is -1 while no separator is chosen, because the radio buttons start unchecked.
    o.trenn = RG_Trenn->checkedId();
    o.textQuoted = cb_TextQuoted->isChecked();
    o.textColumn = cb_textColumn->isChecked();
    o.excelTyp = cb_ExcelTyp->currentIndex();
    o.excelQuer = cb_ExcelAusrichtung->currentIndex() == 1;
    o.wordTyp = cb_Wordtyp->currentIndex();
    o.wordQuer = cb_WordAusrichtung->currentIndex() == 1;
    o.htmlTitel = ed_HTMLTitel->text();
    o.htmlColumn = cb_HTMLColumn->isChecked();
    return o;
}

// The extension comes from the label, so it follows the chosen tab and its lists; the user types
// the name without it.
QString TFrm_Export::zielPfad() const
{
    return khexport::zielPfad(DE_ZielVZ->text(), Ed_FileName->text(), LB_DTyp->text());
}

void TFrm_Export::BB_STartClick()
{
    const ExportAuswahl a = auswahl();
    // Without a table there is nothing to prepare, and the click passes without a message.
    if (a.tabelle.isEmpty())
        return;
    // Puts the tag in front of an error from this block, so a wrong limit is reported as EXP-(20)
    // followed by the value.
    kh::withTag(QStringLiteral("EXP-(20) "), [&] {
        WaitCursor wait;
        const Anweisung anweisung = anweisungErstellen(m_dm.DB(), a);
        // The statement is built before the old result is closed, so an error while building it
        // leaves that result open. The text is shown before the query opens, so it can still be
        // read if opening fails.
        m_quelle->Close();
        SQL_Memo->setPlainText(anweisung.text());
        ergebnisOeffnen(*m_quelle, anweisung);
    });
    PG1->setCurrentIndex(1);
    kh::showInformation(QStringLiteral("Datenaufbereitung beendet (Ergebnistabelle)!\nStarten Sie den EXPORT"));
}

void TFrm_Export::BB_ExportClick()
{
    if (!kh::askYesNo(QStringLiteral("Wollen Sie mit dem Export beginnen ?")))
        return;
    const QString ziel = zielPfad();
    // The checks come before the writer is called, so an existing target is refused and its
    // content stays as it was.
    const ExportPruefung p = exportPruefen(*m_quelle, Ed_FileName->text(), ziel);
    if (p != ExportPruefung::Ok) {
        kh::showInformation(pruefungsText(p));
        // Of the refusals this one can be put right in the name field, so the focus goes there.
        if (p == ExportPruefung::KeinName)
            Ed_FileName->setFocus();
        return;
    }
    ExportErgebnis e;
    {
        // The inner block ends the wait cursor before the closing message appears. The result is
        // declared outside so that it outlives the block.
        WaitCursor wait;
        PB_Export->setRange(0, m_quelle->RecordCount());
        PB_Export->setValue(0);
        e = exportieren(*m_quelle, optionen(), ziel, [this](int n) { PB_Export->setValue(n); });
    }
    kh::showInformation(abschlussText(e));
}

void TFrm_Export::SB_SaveClick()
{
    const ExportAuswahl a = auswahl();
    if (a.tabelle.isEmpty()) {
        kh::showInformation(QStringLiteral("Wählen Sie erst eine Tabelle aus !"));
        return;
    }
    // A hook that is not set has the same effect as a cancelled dialog: nothing is saved.
    const std::optional<QString> file = m_hooks.saveDefinition ? m_hooks.saveDefinition(m_dm.ExportVerzeichnis)
                                                               : std::nullopt;
    if (!file || file->isEmpty())
        return;
    QString path = *file;
    // "def" becomes "def.xml", while a name that already has some suffix is left as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xml");
    ExportDefinition d;
    d.tabelle = a.tabelle;
    d.felder = a.felder;
    d.selekt = a.selekt;
    d.sort = a.sort;
    // Of the export options just the tab and the separator are put into the definition here; the
    // text, Excel, Word and HTML settings are not.
    d.typ = PC1->currentIndex();
    d.trenn = RG_Trenn->checkedId();
    definitionSchreiben(path, d);
}

// Puts a saved definition back into the widgets. The order matters: choosing the table clears the
// fields and both grids, so ticks and criteria have to follow it.
void TFrm_Export::SB_LAdenClick()
{
    const std::optional<QString> file = m_hooks.openDefinition ? m_hooks.openDefinition(m_dm.ExportVerzeichnis)
                                                               : std::nullopt;
    if (!file || file->isEmpty())
        return;
    const ExportDefinition d = definitionLesen(*file);
    const QList<QListWidgetItem*> found = LB_Tables->findItems(d.tabelle, Qt::MatchFixedString);
    // If the table is not in the list, the current one stays with its ticks, and the definition's
    // fields are ticked in addition. The grids are replaced in either case, so they may name
    // fields the table does not have.
    if (!d.tabelle.isEmpty() && !found.isEmpty()) {
        LB_Tables->setCurrentItem(found.first());
        LB_TablesClick();
    }
    for (const QString& f : d.felder)
        for (QListWidgetItem* item : CLB_Felder->findItems(f, Qt::MatchFixedString))
            item->setCheckState(Qt::Checked);
    setGrid(DG_SELEKT, d.selekt);
    setGrid(DG_SORT, d.sort);
    PC1->setCurrentIndex(d.typ);
    if (d.trenn >= 0 && RG_Trenn->button(d.trenn)) {
        RG_Trenn->button(d.trenn)->setChecked(true);
    } else if (QAbstractButton* b = RG_Trenn->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked. Lifting the rule for a
        // moment allows the state without a choice, which a stored -1 stands for.
        RG_Trenn->setExclusive(false);
        b->setChecked(false);
        RG_Trenn->setExclusive(true);
    }
    // Needed even after setCurrentIndex, because the tab widget sends no signal when the index
    // stays the same.
    updateExtension();
}

void TFrm_Export::SB_ExportClick()
{
    // The path is made from the fields as they are now, not remembered from the last export.
    // Changing the name or the tab afterwards therefore looks for a different file.
    const QString ziel = zielPfad();
    if (!QFileInfo::exists(ziel)) {
        kh::showInformation(QDir::toNativeSeparators(ziel) + QStringLiteral(" nicht gefunden"));
        return;
    }
    if (m_hooks.openDocument)
        m_hooks.openDocument(ziel);
}

void TFrm_Export::updateButtons()
{
    if (!m_built)
        return;
    const bool selection = PG1->currentIndex() == 0;
    BB_STart->setEnabled(selection);
    SB_Save->setEnabled(selection);
    SB_LAden->setEnabled(selection);
    SB_Export->setEnabled(!selection);
    // Depends on the query alone, not on the tab, so a finished result can be exported from either
    // page.
    BB_Export->setEnabled(m_quelle->Active());
}

void TFrm_Export::updateExtension()
{
    if (!m_built)
        return;
    // Computes the extension from all options each time, so callers need not know which of them
    // matter for the current tab.
    LB_DTyp->setText(dateiEndung(optionen()));
}

void TFrm_Export::showHint(const QString& text)
{
    StatusBar->showMessage(text);
}

// Serves as the filter for the application and for a few single widgets. Enter is looked at first
// and for all widgets; the focus hints and the double click concern particular ones.
bool TFrm_Export::eventFilter(QObject* watched, QEvent* event)
{
    // Key events pass through an application filter for non-widget objects too, such as the window
    // handle, so the type is tested before the cast.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* target = static_cast<QWidget*>(watched);
        // Key presses in other windows come through here as well. Comparing the window leaves
        // Enter in a dialog or message box to that dialog.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && target->window() == this
            && (target == this || isAncestorOf(target)))
            return enterKey(target, key->modifiers() & Qt::ShiftModifier);
        return false;
    }
    if (watched == CLB_Felder && event->type() == QEvent::FocusIn)
        showHint(HintFelder);
    if (watched == DG_SORT && event->type() == QEvent::FocusIn && DG_SORT->currentColumn() == 1)
        showHint(HintSort);
    if (watched == PN_Grid && event->type() == QEvent::MouseButtonDblClick) {
        SQL_Memo->setFixedHeight(SQL_Memo->height() == 0 ? 200 : 0);
        // Returning true stops the event here. The filter is installed on both the application and
        // the panel, and without this the second pass would undo the first.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

std::unique_ptr<TFrm_Export> createExportWindow(TDM_DB& dm, const QStringList& arguments, ExportWindowHooks hooks)
{
    return std::make_unique<TFrm_Export>(dm, arguments, std::move(hooks));
}

// Supplies the real dialogs for saving, opening and choosing a directory, and the desktop's
// handler for finished files. The login hook is not set here. An empty optional stands for a
// cancelled dialog in all three dialog hooks.
ExportWindowHooks programHooks()
{
    ExportWindowHooks h;
    h.saveDefinition = [](const QString& dir) -> std::optional<QString> {
        QFileDialog d(nullptr, QString(), dir, QStringLiteral("XML-Datei (*.xml)"));
        d.setAcceptMode(QFileDialog::AcceptSave);
        // The dialog adds the suffix itself, so its question about overwriting refers to the name
        // that is really written.
        d.setDefaultSuffix(QStringLiteral("xml"));
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return std::nullopt;
        return d.selectedFiles().first();
    };
    h.openDefinition = [](const QString& dir) -> std::optional<QString> {
        const QString f = QFileDialog::getOpenFileName(nullptr, QString(), dir, QStringLiteral("XML-Dateien (*.xml)"));
        if (f.isEmpty())
            return std::nullopt;
        return f;
    };
    h.chooseDirectory = [](const QString& dir) -> std::optional<QString> {
        const QString d = QFileDialog::getExistingDirectory(nullptr, QString(), dir);
        if (d.isEmpty())
            return std::nullopt;
        return d;
    };
    h.openDocument = [](const QString& file) { kh::OpenDokument(file); };
    return h;
}

} // namespace kh::khexport
