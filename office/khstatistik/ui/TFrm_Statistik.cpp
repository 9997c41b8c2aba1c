/*
 * Runs the main window of the sales and purchase statistics, from picking the tenant and preparing
 * the tables to loading, printing and charting the views. The range fields of a page are read into
 * the filter held by m_dmst, SB_DatenClick opens that page's queries, and the grids show them
 * through their models. The page and tab in front decide which data set and grid the navigator,
 * print, chart and export work on, so page numbers 0 to 4 are part of the logic. The window is
 * made by createStatistikWindow, FormActivate settles the user, and FormClose stops a running
 * preparation before the database is closed.
 */
#include "office/khstatistik/ui/TFrm_Statistik.h"

#include "office/khstatistik/ui/FirmTitleModel.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/db/DataSetModel.h"
#include "core/db/StoredProc.h"
#include "core/ui/DBGrid.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/GridSettings.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"
#include "core/db/Progress.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kh::statistikpaket {

namespace {

// The position is the month value: SB_DatenClick passes the combo index on, Januar as 0 and
// Dezember as 11. The names are also what restore() finds in the settings file, so a changed
// spelling makes a stored choice be ignored.
const QStringList Monate{"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
                         "November", "Dezember"};

// The grids of the tabs with their queries, in tab order.
struct TabGrid { const char* grid; StatQuery query; };
// The array index is the tab index. buildPartnerPage, currentGrid, currentDataSet and
// SB_DatenClick all index this table directly, so a new tab needs its entry here, its title, and
// the loop counts of 5 raised.
const TabGrid SalesTabs[] = {{"DBG_KD1", StatQuery::KD1}, {"DBG_KD2", StatQuery::KD2}, {"DBG_KD3", StatQuery::KD3},
                             {"DBG_KD4", StatQuery::KD4}, {"DBG_KD5", StatQuery::KD5}};
const TabGrid PurchaseTabs[] = {{"DBG_LF1", StatQuery::LF1}, {"DBG_LF2", StatQuery::LF2}, {"DBG_LF3", StatQuery::LF3},
                                {"DBG_LF4", StatQuery::LF4}};
// Grid name and query number need not agree: the third tab shows AR5 in DBG_AR3. Go through the
// table instead of deriving one from the other.
const TabGrid ArticleTabs[] = {{"DBG_AR1", StatQuery::AR1}, {"DBG_AR2", StatQuery::AR2}, {"DBG_AR3", StatQuery::AR5},
                               {"DBG_AR6", StatQuery::AR6}};


} // namespace

// Ends early, with no pages built, when no tenant is picked, the number can't be opened or
// Erstellen fails. m_created keeps the outcome of the build and gates restore() in showEvent,
// because the widgets it fills exist only after build().
TFrm_Statistik::TFrm_Statistik(TDM_DB& dm, QStringList arguments, StatistikHooks hooks, QWidget* parent)
    : QMainWindow(parent), m_dm(dm), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("Frm_Statistik"));
    setWindowTitle(QStringLiteral("Statistik"));
    // Tenant: the first argument, or the picker when there is none ("0": end).
    if (arguments.isEmpty()) {
        // Without a picker hook the answer is "0", which counts as cancelled just like an empty
        // one.
        const QString nr = m_hooks.mandStart ? m_hooks.mandStart() : QStringLiteral("0");
        if (nr.trimmed().isEmpty() || nr == u"0")
            return;
        arguments = {nr};
    }
    m_start = std::make_unique<kh::SatelliteStartup>(dm, arguments);
    QString dir, name;
    if (!dm.OpenMandantNr(arguments.value(0), dir, name)) {
        kh::showInformation(arguments.value(0) + QStringLiteral(" Konnte Mandantennummer nicht finden"));
        return;
    }
    if (!m_start->Erstellen())
        return;
    // The order inside matters: PBShow needs the window from buildProgressWindow, and build() ties
    // the grids to queries owned by m_dmst, so m_dmst has to exist first.
    m_created = kh::runTagged(QStringLiteral("STAT-(0)"), [&] {
        buildProgressWindow();
        PBShow(QStringLiteral(" Bitte warten..."));
        const PBHide hide{PB};
        setWindowTitle(QStringLiteral(" - [") + m_start->mandantVerzeichnis() + u']');
        // One file in the program directory with one section for this form: neither tenant nor
        // user is part of the key, so the remembered entries are shared between them.
        m_storage = kh::FormStorage(QDir(dm.ProgrammVerzeichnis).filePath(QStringLiteral("KHSTATISTIK.ini")),
                                    QStringLiteral("Frm_Statistik"));
        m_dmst = std::make_unique<TDMSTATISTIK>(dm.DB());
        build();
        InitGrids();
        PC_Main->setCurrentIndex(0);
        // Defaults cover January to December of the current year. The months may be replaced by
        // stored ones when the window is first shown; the years are not stored.
        CB_MonatVON->setCurrentIndex(0);
        CB_MonatBIS->setCurrentIndex(CB_MonatBIS->count() - 1);
        SE_JAHRVON->setValue(QDate::currentDate().year());
        SE_JahrBIS->setValue(QDate::currentDate().year());
        // Called by hand because page 0 is already current, so setCurrentIndex emits no signal and
        // the buttons would keep their initial state.
        PC_MainChange();
    });
}

// The hint handler captures this window, so it must be gone before the window is. It is cleared
// only while this window still owns it, which leaves a handler set later by another owner alone.
// The wait keeps a running preparation from outliving the objects it reports to.
TFrm_Statistik::~TFrm_Statistik()
{
    if (kh::ApplicationHint::instance()->handlerOwner() == this)
        kh::ApplicationHint::instance()->clearHandler();
    if (m_dmst)
        m_dmst->waitForRun();
}

// Enters the edit in the fields map under its object name. readFields looks it up there, build()
// adds the pick buttons from the map and restore() uses the name as storage key, so names must be
// unique across the pages.
QLineEdit* TFrm_Statistik::field(const QString& name, bool number, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // The validator doubles as the mark of a number field: restore() tests for its presence.
    // Giving a text field a validator would make restore() drop its non-numeric values.
    if (number)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    fields.insert(name, e);
    return e;
}

// Creates a read-only grid on a data set and enters it in the grids map. The model has to be a
// DataSetModel or derived from it, since setupFirmColumns casts to that type.
kh::DBGrid* TFrm_Statistik::grid(const QString& name, kh::db::DataSet& ds, QWidget* parent)
{
    auto* g = new kh::DBGrid(parent);
    g->setObjectName(name);
    // The overview's titles are coloured by purchase, sales and revenue.
    auto* model = name == u"DBG_FIRMA" ? new FirmTitleModel(ds, g) : new kh::db::DataSetModel(ds, g);
    model->setReadOnly(true);
    g->setModel(model);
    m_models.push_back(model);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    // The actions are read when the menu opens, not when the grid is built. They belong to the
    // window, so the menu on the stack can go without deleting them.
    connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& pos) {
        QMenu menu(g);
        menu.addAction(actDrucken);
        menu.addAction(actGrafik);
        menu.addSeparator();
        menu.addAction(actAutoSize);
        actDrucken->setVisible(true);
        actGrafik->setVisible(true);
        menu.exec(g->viewport()->mapToGlobal(pos));
    });
    grids.insert(name, g);
    return g;
}

QWidget* TFrm_Statistik::buildPreparationPage()
{
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->addWidget(new QLabel(QStringLiteral("KISTENHOF2000 - Warenumsatzstatistik")), 0, 0, 1, 3);
    // Takes the pointer by reference so that the new label lands in the member. The asterisks stay
    // until ZeigeTabellenInfo, or for ST1 restore() or AufbereitenExecute, puts in a value.
    const auto info = [&](int row, const QString& text, QLabel*& target, const char* name) {
        l->addWidget(new QLabel(text), row, 0);
        target = new QLabel(QStringLiteral("* * * "));
        target->setObjectName(QString::fromLatin1(name));
        l->addWidget(target, row, 1);
    };
    info(1, QStringLiteral("Letzte Datenaufbereitung "), ST1, "ST1");
    info(2, QStringLiteral("Anzahl Datensätze in der Statistiktabelle"), ST2, "ST2");
    info(3, QStringLiteral("Anzahl Belegpositionen für Statistik"), ST4, "ST4");
    info(4, QStringLiteral("Zeitbereich in Statistiktabelle"), ST3, "ST3");
    cb_gesamteDB = new QCheckBox(QStringLiteral("Statistik-Tabelle vorher komplett löschen "));
    cb_gesamteDB->setObjectName(QStringLiteral("cb_gesamteDB"));
    l->addWidget(cb_gesamteDB, 5, 0, 1, 2);
    CB_TABELLEN = new QListWidget;
    CB_TABELLEN->setObjectName(QStringLiteral("CB_TABELLEN"));
    // AufbereitenExecute reads the check marks by row, 0 to 4, into the array for the run request.
    // Reordering these texts would therefore change which table a check mark stands for.
    for (const char* t : {"Statistiktabelle", "Gesamtumsatz", "Adressumsatz", "Artikelumsatz", "Adress/Artikel"}) {
        auto* item = new QListWidgetItem(QString::fromUtf8(t), CB_TABELLEN);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    l->addWidget(CB_TABELLEN, 6, 0, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("von Datum")), 7, 0);
    // Both date edits are made without field(), so they are not in the fields map and restore()
    // has to name them separately.
    DE_VDATUM = new QLineEdit;
    DE_VDATUM->setObjectName(QStringLiteral("DE_VDATUM"));
    l->addWidget(DE_VDATUM, 7, 1);
    l->addWidget(new QLabel(QStringLiteral("bis Datum")), 8, 0);
    DE_BDATUM = new QLineEdit;
    DE_BDATUM->setObjectName(QStringLiteral("DE_BDATUM"));
    l->addWidget(DE_BDATUM, 8, 1);
    BB_StatNeu = new QPushButton(QStringLiteral("Statistiktabellen neu erstellen"));
    BB_StatNeu->setObjectName(QStringLiteral("BB_StatNeu"));
    connect(BB_StatNeu, &QPushButton::clicked, this, [this] { AufbereitenExecute(); });
    l->addWidget(BB_StatNeu, 9, 0, 1, 2);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setPlainText(QStringLiteral("Die Statistiken beziehen sich ausschliesslich auf \nNETTO-Warenumsätze. Das bedeutet, dass \n"
                                      "Pfandartikel nicht mit ausgewertet werden. Die \nAufbereitung erfolgt für :\n1. Jahr \n"
                                      "2. Quartal\n3. Monat\n4. Kalenderwoche "));
    l->addWidget(memo, 1, 2, 9, 1);
    return page;
}

QWidget* TFrm_Statistik::buildFirmPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    CB_MonatVON = new QComboBox;
    CB_MonatVON->setObjectName(QStringLiteral("CB_MonatVON"));
    CB_MonatBIS = new QComboBox;
    CB_MonatBIS->setObjectName(QStringLiteral("CB_MonatBIS"));
    for (QComboBox* c : {CB_MonatVON, CB_MonatBIS})
        c->addItems(Monate);
    SE_JAHRVON = new QSpinBox;
    SE_JAHRVON->setObjectName(QStringLiteral("SE_JAHRVON"));
    SE_JahrBIS = new QSpinBox;
    SE_JahrBIS->setObjectName(QStringLiteral("SE_JahrBIS"));
    // A spin box starts with the range 0 to 99 and would clamp a year to 99, so the range must be
    // set before the constructor sets the current year.
    for (QSpinBox* s : {SE_JAHRVON, SE_JahrBIS})
        s->setRange(1900, 2999);
    top->addWidget(CB_MonatVON);
    top->addWidget(SE_JAHRVON);
    top->addWidget(CB_MonatBIS);
    top->addWidget(SE_JahrBIS);
    auto* box = new QGroupBox;
    box->setObjectName(QStringLiteral("RG_ZEIT"));
    auto* bl = new QHBoxLayout(box);
    RG_ZEIT = new QButtonGroup(this);
    int id = 0;
    // Button ids follow the order of the texts: Jahr 0, Quartal 1, Monat 2, KW 3. SB_DatenClick
    // hands the id to openFirm and setupFirmColumns as the kind of period.
    for (const char* t : {"Jahr", "Quartal", "Monat", "KW"}) {
        auto* r = new QRadioButton(QString::fromLatin1(t));
        RG_ZEIT->addButton(r, id++);
        bl->addWidget(r);
    }
    // Checking one button at the start keeps checkedId() from returning -1.
    RG_ZEIT->button(3)->setChecked(true);
    top->addWidget(box);
    v->addLayout(top);
    v->addWidget(grid(QStringLiteral("DBG_FIRMA"), m_dmst->Qy_Firm, page));
    return page;
}

// Builds the sales page or the purchase page from one layout; the field names tell them apart.
// Address number and date carry KD or LI, the other ranges carry nothing or LI: CE_VONKD and
// CE_VONART for sales, CE_VONLI and CE_VONARTLI for purchase. readFields puts the same names
// together again, so both places must change together.
QWidget* TFrm_Statistik::buildPartnerPage(bool sales)
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* f = new QGridLayout;
    const QString sfx = sales ? QString() : QStringLiteral("LI");
    const QString who = sales ? QStringLiteral("KD") : QStringLiteral("LI");
    struct R { QString label; QString von; QString bis; bool number; };
    const R ranges[] = {{sales ? QStringLiteral("Kunden-Nr") : QStringLiteral("Liefer-Nr"), "CE_VON" + who, "CE_BIS" + who, true},
                        {QStringLiteral("Artikel-Nr"), "CE_VONART" + sfx, "CE_BISART" + sfx, false},
                        {QStringLiteral("Adressgruppe"), "CE_VONADGR" + sfx, "CE_BISADGR" + sfx, true},
                        {QStringLiteral("Warengruppe"), "CE_VONWGR" + sfx, "CE_BISWGR" + sfx, true},
                        {QStringLiteral("Datum"), "DE_VONDAT" + who, "DE_BISDAT" + who, false}};
    int row = 0;
    for (const R& r : ranges) {
        f->addWidget(new QLabel(QStringLiteral("Von ") + r.label), row, 0);
        f->addWidget(field(r.von, r.number, page), row, 1);
        f->addWidget(new QLabel(QStringLiteral("Bis ") + r.label), row, 2);
        f->addWidget(field(r.bis, r.number, page), row, 3);
        ++row;
    }
    v->addLayout(f);
    auto* tabs = new QTabWidget(page);
    tabs->setTabPosition(QTabWidget::South);
    if (sales) {
        PC_Kunden = tabs;
        tabs->setObjectName(QStringLiteral("PC_Kunden"));
        const char* titles[] = {"monatlicher Umsatz", "Kunden/Artikel", "Warengruppe", "Adressgruppen", "Renner/Penner"};
        // Title and table entry are paired by index, so both lists need the same length and order.
        for (int i = 0; i < 5; ++i)
            tabs->addTab(grid(QString::fromLatin1(SalesTabs[i].grid), m_dmst->query(SalesTabs[i].query), tabs),
                         QString::fromLatin1(titles[i]));
    } else {
        PC_Liefer = tabs;
        tabs->setObjectName(QStringLiteral("PC_Liefer"));
        const char* titles[] = {"monatlicher Umsatz", "Lieferant/Artikel", "Warengruppe", "Adressgruppe"};
        for (int i = 0; i < 4; ++i)
            tabs->addTab(grid(QString::fromLatin1(PurchaseTabs[i].grid), m_dmst->query(PurchaseTabs[i].query), tabs),
                         QString::fromLatin1(titles[i]));
    }
    // Connected after the tabs are in: adding the first tab already emits currentChanged, and
    // PC_MainChange must not run while the pages are half built.
    connect(tabs, &QTabWidget::currentChanged, this, [this] { PC_MainChange(); });
    v->addWidget(tabs);
    return page;
}

QWidget* TFrm_Statistik::buildArticlePage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* f = new QGridLayout;
    const QStringList von{"CE_VONARTART", "CE_VONWGRART", "DE_VONDATART"}, bis{"CE_BISARTART", "CE_BISWGRART", "DE_BISDATART"};
    const QStringList labels{"Artikel-Nr", "Warengruppe", "Datum"};
    // Just the middle row, Warengruppe, is a number field; article number and date take free text.
    for (int i = 0; i < 3; ++i) {
        f->addWidget(new QLabel(QStringLiteral("Von ") + labels[i]), i, 0);
        f->addWidget(field(von[i], i == 1, page), i, 1);
        f->addWidget(new QLabel(QStringLiteral("Bis ") + labels[i]), i, 2);
        f->addWidget(field(bis[i], i == 1, page), i, 3);
    }
    v->addLayout(f);
    PC_Artikel = new QTabWidget(page);
    PC_Artikel->setObjectName(QStringLiteral("PC_Artikel"));
    PC_Artikel->setTabPosition(QTabWidget::South);
    const char* titles[] = {"Artikelumsatz", "Warengruppenumsatz", "Preiseentwicklung", "Erlöse"};
    for (int i = 0; i < 4; ++i)
        PC_Artikel->addTab(grid(QString::fromLatin1(ArticleTabs[i].grid), m_dmst->query(ArticleTabs[i].query), PC_Artikel),
                           QString::fromUtf8(titles[i]));
    connect(PC_Artikel, &QTabWidget::currentChanged, this, [this] { PC_MainChange(); });
    v->addWidget(PC_Artikel);
    return page;
}

// Builds actions, tool bar, pages, status bar and the dialog of the preparation run. Expects
// m_dmst to exist, because the pages bind its queries and its signals are connected here.
void TFrm_Statistik::build()
{
    actDrucken = new QAction(QStringLiteral("Drucken"), this);
    actGrafik = new QAction(QStringLiteral("Grafik"), this);
    actAutoSize = new QAction(QStringLiteral("AutoSize Spalten"), this);
    actAutoSize->setCheckable(true);
    connect(actDrucken, &QAction::triggered, this, [this] { DruckenExecute(); });
    connect(actGrafik, &QAction::triggered, this, [this] { GrafikExecute(); });
    connect(actAutoSize, &QAction::triggered, this, [this] { AutoSizeExecute(); });

    auto* bar = addToolBar(QStringLiteral("Werkzeuge"));
    DBN = new kh::DBNavigator(bar, kh::DBNavigator::Moving);
    DBN->setObjectName(QStringLiteral("DBN"));
    bar->addWidget(DBN);
    SB_Daten = new QPushButton(QStringLiteral("Daten aufbereiten"));
    SB_Daten->setObjectName(QStringLiteral("SB_Daten"));
    BB_DRUCKEN = new QPushButton(QStringLiteral("Drucken"));
    BB_DRUCKEN->setObjectName(QStringLiteral("BB_DRUCKEN"));
    BB_GRAFIK = new QPushButton(QStringLiteral("Grafik"));
    BB_GRAFIK->setObjectName(QStringLiteral("BB_GRAFIK"));
    BB_Ende = new QPushButton(QStringLiteral("Schließen"));
    BB_Ende->setObjectName(QStringLiteral("BB_Ende"));
    for (QPushButton* b : {SB_Daten, BB_DRUCKEN, BB_GRAFIK, BB_Ende})
        bar->addWidget(b);
    connect(SB_Daten, &QPushButton::clicked, this, [this] { SB_DatenClick(); });
    connect(BB_DRUCKEN, &QPushButton::clicked, this, [this] { DruckenExecute(); });
    connect(BB_GRAFIK, &QPushButton::clicked, this, [this] { GrafikExecute(); });
    connect(BB_Ende, &QPushButton::clicked, this, [this] { close(); });

    PC_Main = new QTabWidget(this);
    PC_Main->setObjectName(QStringLiteral("PC_Main"));
    // The order of these calls fixes the page numbers used throughout: 0 preparation, 1 overview,
    // 2 sales, 3 purchase, 4 articles. Inserting a page in front of another one shifts every
    // switch on currentIndex().
    PC_Main->addTab(buildPreparationPage(), QStringLiteral("Statistiktabelle "));
    PC_Main->addTab(buildFirmPage(), QStringLiteral("Gesamtübersicht"));
    PC_Main->addTab(buildPartnerPage(true), QStringLiteral("Verkauf"));
    PC_Main->addTab(buildPartnerPage(false), QStringLiteral("Einkauf"));
    PC_Main->addTab(buildArticlePage(), QStringLiteral("Artikel"));
    // Connected last, so that PC_MainChange is not called for the first page while the others are
    // still missing.
    connect(PC_Main, &QTabWidget::currentChanged, this, [this] { PC_MainChange(); });
    setCentralWidget(PC_Main);
    status = new QLabel;
    userDir = new QLabel;
    exportDir = new QLabel;
    statusBar()->addWidget(status);
    statusBar()->addWidget(userDir);
    statusBar()->addWidget(exportDir);
    // The application's hints as the status bar's simple text.
    kh::ApplicationHint::instance()->setHandler(this, [this] {
        const QString hint = kh::ApplicationHint::instance()->Hint();
        if (hint.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(hint);
    });

    // The range fields open their pick list on F2 / double click is left to
    // the buttons; the pick lists answer through the hooks.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!it.key().startsWith(u"CE_"))
            continue;
        // Just the CE_ fields get a pick button; the dates, named DE_, are skipped above. The edit
        // itself is captured, and rangeButtonClick works out the list from its object name.
        QLineEdit* e = it.value();
        QAction* pick = e->addAction(QIcon(), QLineEdit::TrailingPosition);
        pick->setObjectName(it.key() + QStringLiteral("Button"));
        pick->setText(QStringLiteral("..."));
        connect(pick, &QAction::triggered, this, [this, e] { rangeButtonClick(e); });
    }
    STThreadDialog = new QDialog(this);
    STThreadDialog->setObjectName(QStringLiteral("STThreadDialog"));
    STThreadDialog->setWindowTitle(QStringLiteral("Statistik aufbereiten"));
    STThreadInfo = new QLabel(QStringLiteral("Bitte warten !"), STThreadDialog);
    STThreadCancel = new QPushButton(QStringLiteral("Abbruch"), STThreadDialog);
    auto* tl = new QVBoxLayout(STThreadDialog);
    tl->addWidget(STThreadInfo);
    tl->addWidget(STThreadCancel);
    connect(STThreadCancel, &QPushButton::clicked, this, [this] { m_dmst->STThreadDialogPressCancel(); });
    // With the window as context object Qt runs these slots in the window's thread, whichever
    // thread emits the signal, so they may touch widgets.
    connect(m_dmst.get(), &TDMSTATISTIK::infoText, this, [this](const QString& t) { STThreadInfo->setText(t); });
    // The waiting dialog goes first so that it doesn't stand beside the message. A busy result is
    // tested before the error text and shown as information. The table figures are read again in
    // each case, after a failed or cancelled run too.
    connect(m_dmst.get(), &TDMSTATISTIK::runEnded, this, [this] {
        STThreadDialog->hide();
        const RunResult& r = m_dmst->lastResult();
        if (r.busy)
            kh::showInformation(BusyMessage);
        else if (!r.error.isEmpty())
            kh::showError(QStringLiteral("STAT-(9) ") + r.error);
        ZeigeTabellenInfo();
    });
}

// Being a destructor, this hides the progress window on each way out of the scope, by early return
// or by exception as well.
TFrm_Statistik::PBHide::~PBHide()
{
    if (window)
        window->hide();
}

void TFrm_Statistik::buildProgressWindow()
{
    PB = new QDialog(this);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setWindowTitle(QStringLiteral("Datenaufbereitung läuft..."));
    PB_Text = new QLabel(PB);
    PB_Text->setObjectName(QStringLiteral("PB_Text"));
    PB_Bar = new QProgressBar(PB);
    PB_Bar->setObjectName(QStringLiteral("PB_Bar"));
    // Matches the percent values SB_DatenClick clamps to 0 to 100. The bar's own text is off
    // because PB_Text carries the percentage.
    PB_Bar->setRange(0, 100);
    PB_Bar->setTextVisible(false);
    PB_Cancel = new QPushButton(QStringLiteral("Abbrechen"), PB);
    PB_Cancel->setObjectName(QStringLiteral("PB_Cancel"));
    auto* l = new QVBoxLayout(PB);
    l->addWidget(PB_Text);
    l->addWidget(PB_Bar);
    l->addWidget(PB_Cancel, 0, Qt::AlignHCenter);
    // Width is fixed, height comes from the filled layout, so this has to follow the addWidget
    // calls.
    PB->resize(320, PB->sizeHint().height());
    connect(PB_Cancel, &QPushButton::clicked, this, &TFrm_Statistik::PBCancel);
}

// Resets cancel flag and bar, then shows the window centred over the main window. Resetting
// m_loadCancel here keeps a cancel of the previous load from stopping the next one.
void TFrm_Statistik::PBShow(const QString& text)
{
    m_loadCancel = false;
    PB_Bar->setValue(0);
    PB_Text->setText(text);
    // Before the first show, pos and size are used in place of the frame. Example: a main window
    // of 800 by 600 at 0,0 has its centre at 399,299; a progress window of 320 by 100 then goes to
    // 239,249.
    const QRect main = isVisible() ? frameGeometry() : QRect(pos(), size());
    PB->move(main.center() - QPoint(PB->width() / 2, PB->height() / 2));
    PB->show();
    // Lets the window paint before the work starts. User input is held back, so no click can start
    // something else at this point.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrm_Statistik::InitGrids()
{
    for (kh::DBGrid* g : grids) {
        g->setAlternatingRowColors(true);
        QPalette pal = g->palette();
        // The number is the same colour with red in the lowest byte: 238 + 237 * 256 + 208 * 65536
        // = 13692398.
        pal.setColor(QPalette::AlternateBase, QColor(238, 237, 208));   // 13692398
        g->setPalette(pal);
        g->setSortingEnabled(false);
        // Has to follow setSortingEnabled(false), which turns the indicator off in a table view.
        g->horizontalHeader()->setSortIndicatorShown(true);
    }
    bindGridService();
}

// Called twice: from InitGrids during construction, where the user may still be unknown and it
// returns, and from FormActivate after the login.
void TFrm_Statistik::bindGridService()
{
    // The per-user column settings need the user: before the first
    // activation has settled who it is there is nothing to bind.
    if (!DMGRID || !DMGRID->userDirectory || DMGRID->userDirectory().isEmpty())
        return;
    kh::runIgnoringErrors([this] {
        for (kh::DBGrid* g : grids)
            DMGRID->bindGrid(this, g);
        // Reached only when all grids were bound without an exception. Until then
        // applyGridSettings and exportCurrentGrid do nothing.
        m_gridsBound = true;
    });
    exportCurrentGrid();
}

void TFrm_Statistik::applyGridSettings()
{
    // A grid has its columns once its view is loaded: they join the grid's
    // design and take the user's stored settings.
    if (!m_gridsBound || !DMGRID)
        return;
    for (kh::DBGrid* g : grids)
        kh::rememberGridDesign(*g);
    kh::runIgnoringErrors([] { DMGRID->EinstellungenLadenClick(); });
}

// The grid in front, or null on page 0, which has none. For the overview the tab is 0 and not
// used.
kh::DBGrid* TFrm_Statistik::currentGrid() const
{
    const int tab = const_cast<TFrm_Statistik*>(this)->currentTab();
    switch (PC_Main->currentIndex()) {
    case 1: return grids.value(QStringLiteral("DBG_FIRMA"));
    case 2: return grids.value(QString::fromLatin1(SalesTabs[tab].grid));
    case 3: return grids.value(QString::fromLatin1(PurchaseTabs[tab].grid));
    case 4: return grids.value(QString::fromLatin1(ArticleTabs[tab].grid));
    default: return nullptr;
    }
}

// On page 0 nothing is handed over, so the export keeps the grid it was last given.
void TFrm_Statistik::exportCurrentGrid()
{
    // The exports write the grid of the page and tab in front.
    if (m_gridsBound && DMGRID)
        if (kh::DBGrid* g = currentGrid())
            kh::runIgnoringErrors([g] { DMGRID->InitExportGrid(g); });
}

void TFrm_Statistik::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // True when the minimized state was left, whatever comes after it: going from minimized
        // and maximized to maximized counts as well. Other state changes are just passed on.
        if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
            WMSysCommandRestore();
    }
    QMainWindow::changeEvent(event);
}

void TFrm_Statistik::WMSysCommandRestore()
{
    // The shared progress window comes back with the main window.
    if (!kh::Frm_Abbruch)
        return;
    // Clears the minimized bit alone, so a maximized state survives. The window is raised only if
    // visible; a hidden one stays hidden.
    kh::Frm_Abbruch->setWindowState(kh::Frm_Abbruch->windowState() & ~Qt::WindowMinimized);
    if (kh::Frm_Abbruch->isVisible())
        kh::Frm_Abbruch->raise();
}

// Saves each change under the edit's object name. Texts set by code count too, so a value from the
// pick list is remembered like a typed one.
void TFrm_Statistik::remember(QLineEdit* edit)
{
    connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString& text) {
        if (m_restored)
            m_storage.writeString(edit->objectName(), QStringLiteral("Text"), text);
    });
}

// Fills fields and combos from the settings file and then starts saving changes. Must run once
// only, since a second pass would connect each edit again; m_restored sees to that in showEvent.
void TFrm_Statistik::restore()
{
    QList<QLineEdit*> stored{DE_VDATUM, DE_BDATUM};
    for (QLineEdit* e : fields)
        stored << e;
    for (QLineEdit* e : stored) {
        if (const auto v = m_storage.readString(e->objectName(), QStringLiteral("Text"))) {
            // Restored values are checked like typed ones: a number field
            // takes only digits.
            const bool number = e->validator() != nullptr;
            // setText goes past the validator, so the check is done here: "12a" in a number field
            // becomes empty, while a text field takes it as it is. The rejected entry stays in the
            // file until the field is changed, because saving starts later.
            e->setText(number && !v->isEmpty() && !isNumberText(*v) ? QString() : *v);
        }
        remember(e);
    }
    for (QComboBox* c : {CB_MonatVON, CB_MonatBIS}) {
        // A name that is not in the list leaves the default set by the constructor. The signal is
        // connected after the index is set, so restoring doesn't write the value back.
        if (const auto v = m_storage.readString(c->objectName(), QStringLiteral("Text")); v && Monate.contains(*v))
            c->setCurrentIndex(int(Monate.indexOf(*v)));
        connect(c, &QComboBox::currentTextChanged, this, [this, c](const QString& t) {
            m_storage.writeString(c->objectName(), QStringLiteral("Text"), t);
        });
    }
    if (const auto v = m_storage.readString(QStringLiteral("ST1"), QStringLiteral("Caption")))
        ST1->setText(*v);
    m_restored = true;
}

void TFrm_Statistik::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_restored && m_created)
        restore();
}

// True once the user is settled; further calls return at once without a new login. After a refusal
// m_activated is not set, so the next call tries again. It also fails when no tenant was picked,
// as m_start is then null.
bool TFrm_Statistik::FormActivate()
{
    if (m_activated)
        return true;
    if (!m_start || !m_start->Aktivieren(MenuEntry, m_hooks.login))
        return false;
    m_activated = true;
    bindGridService();
    return true;
}

// Runs its steps once, however often it is called. The run is cancelled and waited for first,
// because closing the data sets and the database under a running preparation would pull the
// connection from under it.
void TFrm_Statistik::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    kh::runTagged(QStringLiteral("STAT-(8) "), [&] {
        if (m_dmst) {
            m_dmst->STThreadDialogPressCancel();
            m_dmst->waitForRun();
        }
        m_dm.DB().closeAllDataSets();
        m_dm.CloseDatenbank();
    });
}

// Closing can't be refused: the event is accepted whatever FormClose met on the way.
void TFrm_Statistik::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

// Checks the input, asks back when the whole table is to be deleted first, and starts the run. The
// end of the run comes back through the runEnded slot set up in build().
void TFrm_Statistik::AufbereitenExecute()
{
    if (m_dmst->running())
        return;   // a click during a run does nothing
    const QDate von = fieldDate(DE_VDATUM->text()), bis = fieldDate(DE_BDATUM->text());
    std::array<bool, 5> checked{};
    for (int i = 0; i < 5; ++i)
        checked[size_t(i)] = CB_TABELLEN->item(i)->checkState() == Qt::Checked;
    // Validates dates and check marks together; on refusal the message is shown and nothing has
    // been changed yet.
    const RunRequest req = makeRunRequest(von, bis, checked, cb_gesamteDB->isChecked());
    if (!req.ok) {
        kh::showInformation(req.message);
        return;
    }
    if (cb_gesamteDB->isChecked()
        && !kh::askYesNo(QStringLiteral("Die Aufbereitung kann lange dauern - möchten Sie trotzdem starten ? ")))
        return;
    kh::runTagged(QStringLiteral("STAT-(9) "), [&] {
        // This closes the views of all pages, so they have to be loaded again with SB_Daten after
        // a run.
        m_dm.DB().closeAllDataSets();
        STThreadInfo->setText(QStringLiteral("Bitte warten !"));
        // The waiting dialog appears only if a run was really started; otherwise no runEnded would
        // be due to hide it.
        if (m_dmst->startRun(req.params))
            STThreadDialog->show();
        ST1->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        m_storage.writeString(QStringLiteral("ST1"), QStringLiteral("Caption"), ST1->text());
    });
}

// Reads the figures of the statistic table through STAT_GETPARAM and shows them on page 0, with
// user and directories in the status bar.
void TFrm_Statistik::ZeigeTabellenInfo()
{
    PBShow(QString());
    // Has to come after PBShow, which sets the bar to 0.
    PB_Bar->setValue(10);
    PB_Text->setText(QStringLiteral(" B I T T E  W A R T E N  "));
    const PBHide hide{PB};
    kh::runTagged(QStringLiteral("STAT-(4) "), [&] {
        const QVariantMap p = kh::db::runProcedure(m_dm.DB(), QStringLiteral("STAT_GETPARAM"), {}).outputs();
        // A missing date gives an empty text, so with both missing ST3 shows just the dash.
        const auto date = [](const QVariant& v) { return v.toDate().toString(QStringLiteral("dd.MM.yyyy")); };
        ST3->setText(date(p.value(QStringLiteral("VDATUM"))) + QStringLiteral(" - ") + date(p.value(QStringLiteral("BDATUM"))));
        ST2->setText(p.value(QStringLiteral("ANZAHL")).toString());
        ST4->setText(p.value(QStringLiteral("ANZAHLBP")).toString());
        PB_Bar->setValue(100);
        // User, user directory and export directory.
        const QString dir = QDir(m_start->mandantVerzeichnis()).absolutePath();
        status->setText(m_start->user());
        // The slash at the end of USER/ separates directory and user: tenant directory /data/m1
        // and user abc give /data/m1/USER/abc.
        userDir->setText(QDir(dir).filePath(QStringLiteral("USER/")) + m_start->user());
        exportDir->setText(QDir(dir).filePath(QStringLiteral("EXPORT/")));
    });
}

// Pages without inner tabs give 0, so callers may take the value before they look at the page.
int TFrm_Statistik::currentTab() const
{
    switch (PC_Main->currentIndex()) {
    case 2: return PC_Kunden->currentIndex();
    case 3: return PC_Liefer->currentIndex();
    case 4: return PC_Artikel->currentIndex();
    default: return 0;
    }
}

// Null on page 0; callers use that as "nothing to print or show".
kh::db::DataSet* TFrm_Statistik::currentDataSet() const
{
    const int tab = const_cast<TFrm_Statistik*>(this)->currentTab();
    switch (PC_Main->currentIndex()) {
    case 1: return &m_dmst->Qy_Firm;
    case 2: return &m_dmst->query(SalesTabs[tab].query);
    case 3: return &m_dmst->query(PurchaseTabs[tab].query);
    case 4: return &m_dmst->query(ArticleTabs[tab].query);
    default: return nullptr;
    }
}

// Adjusts buttons, navigator and export grid to the page and tab in front. Runs on each change of
// page or inner tab and again after a load.
void TFrm_Statistik::PC_MainChange()
{
    const int page = PC_Main->currentIndex();
    SB_Daten->setEnabled(page >= 1);
    BB_DRUCKEN->setEnabled(page >= 1);
    // The button covers the overview alone; for the other pages GrafikExecute is reached through
    // the grid's context menu.
    BB_GRAFIK->setEnabled(page == 1);
    if (page >= 1) {
        // Skipped on page 0, where the navigator keeps the data set it had.
        m_navigator = currentDataSet();
        DBN->setDataSet(m_navigator);
    }
    exportCurrentGrid();
}

// Collects the range fields of one page by name. Pages 0 and 1 have none and give an empty
// FilterFields; page 4 leaves the address ranges empty. The lookup expects the exact names used
// when the pages were built.
FilterFields TFrm_Statistik::readFields(int page) const
{
    FilterFields f;
    const auto t = [this](const QString& n) { return fields.value(n)->text(); };
    if (page == 2 || page == 3) {
        const QString sfx = page == 2 ? QString() : QStringLiteral("LI");
        const QString who = page == 2 ? QStringLiteral("KD") : QStringLiteral("LI");
        f.vonDatum = t("DE_VONDAT" + who), f.bisDatum = t("DE_BISDAT" + who);
        f.vonAdresse = t("CE_VON" + who), f.bisAdresse = t("CE_BIS" + who);
        f.vonAdrGr = t("CE_VONADGR" + sfx), f.bisAdrGr = t("CE_BISADGR" + sfx);
        f.vonArtikel = t("CE_VONART" + sfx), f.bisArtikel = t("CE_BISART" + sfx);
        f.vonWgr = t("CE_VONWGR" + sfx), f.bisWgr = t("CE_BISWGR" + sfx);
    } else if (page == 4) {
        f.vonDatum = t("DE_VONDATART"), f.bisDatum = t("DE_BISDATART");
        f.vonArtikel = t("CE_VONARTART"), f.bisArtikel = t("CE_BISARTART");
        f.vonWgr = t("CE_VONWGRART"), f.bisWgr = t("CE_BISWGRART");
    }
    return f;
}

void TFrm_Statistik::SetReportParameter(int page)
{
    kh::runTagged(QStringLiteral("STAT-(00)"), [&] {
        // The new filter is worked out from the present one and the page's fields. SB_DatenClick
        // calls this before it opens the queries, so they see the new ranges.
        m_dmst->filter = applyFilter(m_dmst->filter, page, readFields(page));
        // Names and values go out as two lists, paired by position.
        if (m_hooks.sqlWerte)
            m_hooks.sqlWerte(reportParameterNames(), reportParameterValues(m_dmst->filter));
    });
}

// Shows or hides the overview's columns for the chosen period. They are found by field name,
// through the model's mapping, and not by position.
void TFrm_Statistik::setupFirmColumns(int zeit)
{
    kh::DBGrid* g = grids.value(QStringLiteral("DBG_FIRMA"));
    const FirmLayout layout = firmLayout(zeit);
    auto* model = static_cast<kh::db::DataSetModel*>(g->model());
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString name = m_dmst->Qy_Firm.fieldNames().value(model->fieldIndexOfColumn(c)).toUpper();
        bool hide = name == u"JAMO" || (name == u"QUARTAL" && !layout.quartal) || (name == u"MONAT" && !layout.monat)
                    || (name == u"KW" && !layout.kw);
        // Set for each column in both directions: after a load by year, a load by week has to
        // bring the KW column back.
        g->setColumnHidden(c, hide);
    }
}

// Loads the page in front: filter first, then the queries, then column settings. On page 0 there
// is nothing to load.
void TFrm_Statistik::SB_DatenClick()
{
    const int page = PC_Main->currentIndex();
    if (page < 1)
        return;
    // Progress and cancel of the statements while the page loads.
    PBShow(QStringLiteral("Bitte warten!"));
    const PBHide hide{PB};
    // The callbacks are global and capture this window, so they must not stay set after the load.
    // The Clear object below removes them on each way out; declared after hide, it is destroyed
    // first, before the progress window disappears.
    kh::db::Progress::setCallbacks(
        [this](int percent) {
            if (percent < 0)
                return;
            // Turns the percentage of the single statement into the position within the whole
            // load. The bar gets the clamped value.
            const int at = procProgress(m_dmst->progress, percent);
            PB_Bar->setValue(std::clamp(at, 0, 100));
            PB_Text->setText(percentText(at));
            // Unlike in PBShow, user input is let through, so that a click on "Abbrechen" reaches
            // its slot during the load.
            QApplication::processEvents();
        },
        [this] {
            if (m_loadCancel)
                PB_Text->setText(QStringLiteral("Abbruch"));
            // The running statement asks here whether to stop; true ends it.
            return m_loadCancel;
        });
    struct Clear { ~Clear() { kh::db::Progress::clearCallbacks(); } } clear;
    kh::runTagged(QStringLiteral("STAT-(18) "), [&] {
        SetReportParameter(page);
        if (page == 1) {
            const int zeit = RG_ZEIT->checkedId();
            m_dmst->openFirm(zeit, SE_JAHRVON->value(), SE_JahrBIS->value(), CB_MonatVON->currentIndex(),
                             CB_MonatBIS->currentIndex());
            // The columns exist only after openFirm. Stored settings come first and
            // setupFirmColumns second, so the period decides about its columns even if the
            // settings say otherwise.
            applyGridSettings();
            setupFirmColumns(zeit);
            // The overview's figures as whole numbers.
            kh::SetDatengrid(grids.value(QStringLiteral("DBG_FIRMA")), QStringLiteral("#####0"));
        } else {
            // Page 4 is what remains, as pages below 1 and page 1 are handled before.
            const TabGrid* tabs = page == 2 ? SalesTabs : page == 3 ? PurchaseTabs : ArticleTabs;
            const int n = page == 2 ? 5 : 4;
            // Opens the queries of all tabs of the page, so changing the inner tab needs no
            // further load.
            for (int i = 0; i < n; ++i)
                m_dmst->openQuery(tabs[i].query);
            applyGridSettings();
        }
    });
    // The page hasn't changed, so no signal comes; the call hands the loaded data set to the
    // navigator and the grid to the export.
    PC_MainChange();
}

// Picks print mask and title by page and leaves the printing to the hook. Without a hook, or on
// page 0, nothing happens.
void TFrm_Statistik::DruckenExecute()
{
    const int page = PC_Main->currentIndex();
    kh::db::DataSet* ds = currentDataSet();
    if (!ds || !m_hooks.drucken)
        return;
    QString mask, title;
    switch (page) {
    case 1: mask = QStringLiteral("KHST_FI*.rtm"), title = QStringLiteral("Firmenumsatz Verkauf"); break;
    case 2: mask = QStringLiteral("KHST_KD*.rtm"), title = QStringLiteral("Kundenumsatz"); break;
    case 3: mask = QStringLiteral("KHST_LI*.rtm"), title = QStringLiteral("Lieferantenumsatz"); break;
    // Only page 4 gets here, because page 0 has no data set and returned above. Tab 3 is "Erlöse"
    // and has a title of its own.
    default:
        mask = QStringLiteral("KHST_AR*.rtm");
        title = currentTab() == 3 ? QStringLiteral("Artikelerlöse") : QStringLiteral("Artikelumsatz");
    }
    m_hooks.drucken(*ds, mask, title);
}

// Works out the chart kind from page and tab: 0 for the overview, 21, 23 or 24 for sales tabs 0, 2
// and 3, and 41 to 44 for the article tabs. The remaining sales tabs and the purchase page keep -1
// and have no chart.
void TFrm_Statistik::GrafikExecute()
{
    const int page = PC_Main->currentIndex(), tab = currentTab();
    int kind = -1;
    if (page == 1)
        kind = 0;
    else if (page == 2 && (tab == 0 || tab == 2 || tab == 3))
        kind = 21 + tab;
    else if (page == 4)
        kind = 41 + tab;
    if (kind < 0 || !m_hooks.grafik)
        return;   // no chart on this tab
    m_hooks.grafik(kind, *currentDataSet());
}

// Applies the check mark of the shared action to the grid in front; other grids keep their mode
// until the action is triggered on them.
void TFrm_Statistik::AutoSizeExecute()
{
    const int page = PC_Main->currentIndex(), tab = currentTab();
    QString name;
    if (page == 1)
        name = QStringLiteral("DBG_FIRMA");
    else if (page == 2 && tab < 4)
        name = QString::fromLatin1(SalesTabs[tab].grid);
    else if (page == 3)
        name = QString::fromLatin1(PurchaseTabs[tab].grid);
    else if (page == 4)
        name = QString::fromLatin1(ArticleTabs[tab].grid);
    // With no name set, on page 0 or sales tab 4, the map gives null and nothing is changed.
    if (kh::DBGrid* g = grids.value(name))
        g->horizontalHeader()->setSectionResizeMode(actAutoSize->isChecked() ? QHeaderView::ResizeToContents
                                                                               : QHeaderView::Interactive);
}

// Chooses the pick list by field name: 0 customers, 1 suppliers, 3 Warengruppe, 4 Adressgruppe,
// and 2 for what remains, the article numbers.
void TFrm_Statistik::rangeButtonClick(QLineEdit* field)
{
    if (!m_hooks.pickList)
        return;
    const QString n = field->objectName();
    int list = 2;
    // Customer and supplier numbers are compared whole, since LI also ends other names:
    // CE_VONARTLI must stay at 2 and CE_VONADGRLI must get 4. In the same way CE_BISWGRART gets 3
    // although it ends in ART.
    if (n == u"CE_VONKD" || n == u"CE_BISKD")
        list = 0;
    else if (n == u"CE_VONLI" || n == u"CE_BISLI")
        list = 1;
    else if (n.contains(QStringLiteral("WGR")))
        list = 3;
    else if (n.contains(QStringLiteral("ADGR")))
        list = 4;
    const QVariant v = m_hooks.pickList(list);
    // An invalid or null answer leaves the field as it was.
    if (v.isValid() && !v.isNull())
        field->setText(v.toString());
}

// Registers the procedures before the window exists, so none of its code can run ahead of them. A
// window is returned even if the constructor ended early; FormActivate tells whether it can be
// used.
std::unique_ptr<TFrm_Statistik> createStatistikWindow(TDM_DB& dm, const QStringList& arguments, StatistikHooks hooks)
{
    registerStatistikProcedures(kh::db::ProcedureRegistry::global());
    return std::make_unique<TFrm_Statistik>(dm, arguments, std::move(hooks));
}

} // namespace kh::statistikpaket
