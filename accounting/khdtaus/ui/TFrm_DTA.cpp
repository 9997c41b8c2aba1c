/*
 * Builds and runs the dialog that selects payments, writes them to a DTAUS file, prints the
 * accompanying lists and closes the payments off. The constructor builds the widgets and reads the
 * start settings, while the data module and the file run come into being in activate(), so
 * FormActivate() must succeed before the buttons do any work. From then on the slots pass widget
 * contents to TDMDTAUS or DtausFileRun, then refresh the grids, the log and two cached sums, one
 * for customers and one for suppliers. The tab index steers much of this: 1 is customers, 2 is
 * suppliers, 3 is the log. FormClose() takes everything down in reverse dependency order.
 */
#include "accounting/khdtaus/ui/TFrm_DTA.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/IniFile.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/report/DataSetSource.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh::dtaus {

namespace {

// The payment grid: the mark and the corrections editable, the rest read only.
class ZahlungModel : public kh::db::DataSetModel
{
public:
    using DataSetModel::DataSetModel;
    // Starts from the base class flags and strips the edit flag from fields outside the list, so
    // it can restrict editing but not grant it. A column that maps to no field (negative index)
    // keeps the base flags.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags fl = DataSetModel::flags(index);
        const int f = fieldIndexOfColumn(index.column());
        if (f >= 0) {
            // Upper case makes the lookup independent of how the data set spells its field names.
            const QString name = dataSet().fields(f).name().toUpper();
            static const QStringList editable{QStringLiteral("OK"), QStringLiteral("ZA_BLZ"), QStringLiteral("ZA_KTO"),
                                              QStringLiteral("ZA_HINWEIS"), QStringLiteral("ZA_TEXT")};
            if (!editable.contains(name))
                fl &= ~Qt::ItemIsEditable;
        }
        return fl;
    }
};

// One grid column: the field it reads and its heading.
struct Spalte
{
    const char* field;
    const char* title;
};

// The order here is the column order on screen, because gridAufbauen() hands the names over in
// this sequence. Titles may contain umlauts and are decoded as UTF-8; field names are read as
// Latin-1, so keep those plain ASCII.
const Spalte Spalten[] = {
    {"OK", "OK"},
    {"ZA_ADRESSNR", "Kunden-Nr"},
    {"ZA_BELEG", "Beleg"},
    {"ZA_BELEGDATUM", "Bel.-Datum"},
    {"ZA_FALLDAT", "Fälligkeit"},
    {"ZA_BLZ", "BLZ"},
    {"ZA_KTO", "Konto-Nr"},
    {"ZA_HINWEIS", "Hinweise"},
    {"ZA_TEXT", "Zahltext"},
    {"ZA_ZAHLBETRAG", "Zahlbetrag"},
    {"ZA_ZAHLNR", "Zahlart"},
};

// Shared by the tab sums and the footer sum, so both show the same format.
QString betrag(Currency c)
{
    return c.toGermanString(2, true);
}

// The pattern also matches an empty text, so the field can be cleared. The validator restricts
// typing, not setText(), so values loaded by code are not filtered. It is a child of the edit and
// is freed with it; returning the edit lets the call wrap a new expression.
QLineEdit* digitsOnly(QLineEdit* e)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

} // namespace

// build() has to come before the tagged block, which already writes to SB1 and Ed_Kopie. If
// Erstellen() returns false, the block ends early: user, copy name, title suffix and diskette
// directory stay unset, and m_created is not set.
TFrm_DTA::TFrm_DTA(TDM_DB& dm, QStringList arguments, DtaWindowHooks hooks, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments))
{
    setObjectName(QStringLiteral("Frm_DTA"));
    setWindowTitle(QStringLiteral("DTA-Datenträgeraustausch"));
    setSizeGripEnabled(true);
    build();
    resize(710, 555);
    setMinimumSize(710, 555);
    kh::runTagged(QStringLiteral("DTA-(2) "), [&] {
        m_dm.LoadHelpContext(this);
        if (!m_start.Erstellen())
            return;
        SB1->setPanelText(0, m_start.user());
        // The default copy name is today's date as eight digits, year first, so that copies sort
        // by day. The user can overwrite it.
        Ed_Kopie->setText(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + m_start.mandantName() + QStringLiteral(" - ")
                       + m_start.user());
        // The stand-in of drive A: a directory named in the program's settings file.
        const kh::IniFile ini(QDir(m_dm.ProgrammVerzeichnis).filePath(QStringLiteral("KHDTAUS.INI")));
        m_disketteVerzeichnis = ini.readString(QStringLiteral("Diskette"), QStringLiteral("Verzeichnis"));
        m_created = true;
    });
}

// Covers a window destroyed without having been closed. After a normal close FormClose() returns
// at once, thanks to m_closed. The child widgets still exist here, as the QWidget base deletes
// them later.
TFrm_DTA::~TFrm_DTA()
{
    FormClose();
}

// Needs no database: it creates the widgets, gives them starting values and connects the signals
// last. Data reaches the widgets in activate().
void TFrm_DTA::build()
{
    auto* top = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    SB_Mark = new QPushButton(QStringLiteral("Alle markieren"), this);
    SB_Mark->setToolTip(QStringLiteral("Markiert alle Einträge"));
    SB_unMark = new QPushButton(QStringLiteral("Markierungen löschen"), this);
    SB_unMark->setToolTip(QStringLiteral("Löscht alle Markierungen"));
    BB_Start = new QPushButton(QStringLiteral("Diskette erstellen "), this);
    BB_Start->setToolTip(QStringLiteral("Startet die Erstellung der DTAUS-Diskette"));
    BB_Liste = new QPushButton(QStringLiteral("Abstimmliste "), this);
    BB_Liste->setToolTip(QStringLiteral("Druckt eine Liste der Zahlungen für Ihre Ablage"));
    BB_Begleitzettel = new QPushButton(QStringLiteral("Begleitzettel "), this);
    BB_Begleitzettel->setToolTip(QStringLiteral("Druckt den Begleitzettel"));
    BB_Abschluss = new QPushButton(QStringLiteral("Abschluss Zahlungen"), this);
    BB_Abschluss->setToolTip(QStringLiteral("Schließt die Datenübergabe ab"));
    // These buttons stay disabled until PC_1Change() enables them for a suitable tab. Without
    // autoDefault off, pressing Enter in an edit field of this dialog could trigger one of them.
    for (QPushButton* b : {SB_Mark, SB_unMark, BB_Start, BB_Liste, BB_Begleitzettel, BB_Abschluss}) {
        b->setEnabled(false);
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    bar->addStretch();
    top->addLayout(bar);

    auto* bankLine = new QHBoxLayout;
    bankLine->addWidget(new QLabel(QStringLiteral("DTAUS erstellen für :"), this));
    LB_Bank = new QLabel(this);
    bankLine->addWidget(LB_Bank, 1);
    top->addLayout(bankLine);

    PC_1 = new QTabWidget(this);
    top->addWidget(PC_1, 1);

    // Tab 0
    auto* t0 = new QWidget;
    auto* g0 = new QGridLayout(t0);
    auto* firma = new QGroupBox(QStringLiteral("Firmendaten"), t0);
    auto* fl = new QVBoxLayout(firma);
    // Looping over the addresses of the member pointers lets one body create all three fields and
    // store them. The list order is the order from top to bottom.
    for (QLineEdit** e : {&Ed_Firma, &Ed_Strasse, &Ed_Ort}) {
        *e = new QLineEdit(firma);
        (*e)->setReadOnly(true);
        fl->addWidget(*e);
    }
    g0->addWidget(firma, 0, 0);
    auto* banken = new QGroupBox(QStringLiteral("Hausbanken"), t0);
    auto* bl = new QGridLayout(banken);
    Grid_Hausbank = new kh::DBGrid(banken);
    bl->addWidget(Grid_Hausbank, 0, 0, 1, 4);
    bl->addWidget(new QLabel(QStringLiteral("Konto-Nr "), banken), 1, 0);
    Ed_Konto = digitsOnly(new QLineEdit(banken));
    Ed_Konto->setObjectName(QStringLiteral("Ed_Konto"));
    bl->addWidget(Ed_Konto, 1, 1);
    bl->addWidget(new QLabel(QStringLiteral("BLZ"), banken), 1, 2);
    Ed_BLZ = digitsOnly(new QLineEdit(banken));
    Ed_BLZ->setObjectName(QStringLiteral("Ed_BLZ"));
    bl->addWidget(Ed_BLZ, 1, 3);
    // Post and Cancel matter because Ed_Konto and Ed_BLZ are bound to the same data set in
    // activate(), while the bank grid itself is read only.
    Nav_Hausbank = new kh::DBNavigator(banken, kh::DBNavigator::Buttons(kh::DBNavigator::Moving | kh::DBNavigator::Post
                                                                        | kh::DBNavigator::Cancel
                                                                        | kh::DBNavigator::Refresh));
    bl->addWidget(Nav_Hausbank, 2, 0, 1, 4);
    g0->addWidget(banken, 1, 0);

    auto* par = new QGroupBox(QStringLiteral("Parameter"), t0);
    auto* pl = new QGridLayout(par);
    pl->addWidget(new QLabel(QStringLiteral("VOL-Nummer"), par), 0, 0);
    ED_VOL = new QLineEdit(QStringLiteral("1"), par);
    pl->addWidget(ED_VOL, 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("Dateiname"), par), 1, 0);
    ED_Dateiname = new QLineEdit(QStringLiteral("DTAUS0"), par);
    pl->addWidget(ED_Dateiname, 1, 1);
    pl->addWidget(new QLabel(QStringLiteral("Kopie"), par), 2, 0);
    Ed_Kopie = new QLineEdit(par);
    pl->addWidget(Ed_Kopie, 2, 1);
    pl->addWidget(new QLabel(QStringLiteral(".DAT"), par), 2, 2);
    auto* rg = new QGroupBox(QStringLiteral("Ausgabe auf"), par);
    auto* rl = new QVBoxLayout(rg);
    RB_Festplatte = new QRadioButton(QStringLiteral("Festplatte"), rg);
    RB_Diskette = new QRadioButton(QStringLiteral("Disketten-Laufwerk A:"), rg);
    RB_Festplatte->setChecked(true);
    rl->addWidget(RB_Festplatte);
    rl->addWidget(RB_Diskette);
    pl->addWidget(rg, 3, 0, 1, 3);
    pl->addWidget(new QLabel(QStringLiteral("Verzeichnis bei Festplattenausgabe"), par), 4, 0, 1, 3);
    DE_AusgabeVZ = new QLineEdit(par);
    pl->addWidget(DE_AusgabeVZ, 5, 0, 1, 3);
    g0->addWidget(par, 0, 1, 2, 1);

    auto* sel = new QGroupBox(t0);
    auto* sl = new QGridLayout(sel);
    CB_MitFal = new QCheckBox(QStringLiteral("Mit Fälligkeitsdatum"), sel);
    sl->addWidget(CB_MitFal, 0, 0, 1, 2);
    sl->addWidget(new QLabel(QStringLiteral("Von Datum"), sel), 1, 0);
    DE_VonFAL = new QLineEdit(sel);
    sl->addWidget(DE_VonFAL, 1, 1);
    sl->addWidget(new QLabel(QStringLiteral("Bis Datum"), sel), 2, 0);
    DE_BisFAL = new QLineEdit(sel);
    sl->addWidget(DE_BisFAL, 2, 1);
    // Both dates start as today and are locked until CB_MitFal is ticked. Their text is handed to
    // DatenAufbereiten() either way, together with the state of the box.
    for (QLineEdit* e : {DE_VonFAL, DE_BisFAL}) {
        e->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        e->setEnabled(false);
    }
    sl->addWidget(new QLabel(QStringLiteral("Zahlarten "), sel), 0, 2);
    CLB_ZAHLARTEN = new QListWidget(sel);
    sl->addWidget(CLB_ZAHLARTEN, 1, 2, 3, 1);
    // Two hidden lists run parallel to CLB_ZAHLARTEN: the same row holds the number in
    // Clb_ZahlartNr and the type in CLB_ZAHLTYP. Sorting, inserting or removing in one list alone
    // would attach wrong numbers to the visible names.
    Clb_ZahlartNr = new QListWidget(sel);
    CLB_ZAHLTYP = new QListWidget(sel);
    Clb_ZahlartNr->hide();
    CLB_ZAHLTYP->hide();
    SB_DATEN = new QPushButton(QStringLiteral("Daten aufbereiten"), sel);
    SB_DATEN->setAutoDefault(false);
    sl->addWidget(SB_DATEN, 3, 0, 1, 2);
    g0->addWidget(sel, 2, 0, 1, 2);
    PC_1->addTab(t0, QStringLiteral("Firmendaten /Bankdaten"));

    // Tabs 1 and 2
    auto zahlungTab = [this](kh::TCheckDBGrid*& grid, QLabel*& summe, const QString& title) {
        auto* t = new QWidget;
        auto* l = new QVBoxLayout(t);
        grid = new kh::TCheckDBGrid(t);
        grid->setAllowAppend(false);
        l->addWidget(grid, 1);
        summe = new QLabel(QStringLiteral("0,00"), t);
        summe->setAlignment(Qt::AlignRight);
        l->addWidget(summe);
        PC_1->addTab(t, title);
    };
    // The order of these two calls fixes the tab indexes 1 and 2, which tabTabelle(), PC_1Change()
    // and the button slots compare against. A tab inserted before them would shift all those
    // checks.
    zahlungTab(Grid_KD, LB_SummeKD, QStringLiteral("Lastschriften (Kunden)"));
    zahlungTab(Grid_LF, LB_SummeLF, QStringLiteral("Gutschriften (Lieferanten)"));

    // Tab 3
    MM_DTA = new QPlainTextEdit;
    MM_DTA->setReadOnly(true);
    // A fixed-width font without wrapping keeps characters aligned from line to line and each log
    // line in one row.
    MM_DTA->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    MM_DTA->setLineWrapMode(QPlainTextEdit::NoWrap);
    MM_DTA->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MM_DTA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PC_1->addTab(MM_DTA, QStringLiteral("Protokoll"));

    auto* bottom = new QHBoxLayout;
    PB_1 = new QProgressBar(this);
    PB_1->setValue(0);
    bottom->addWidget(PB_1);
    ST_1 = new QLabel(QStringLiteral("* * * "), this);
    bottom->addWidget(ST_1, 1);
    bottom->addWidget(new QLabel(QStringLiteral("Auftragssumme :"), this));
    ST_SUM = new QLabel(QStringLiteral("0,00 "), this);
    bottom->addWidget(ST_SUM);
    top->addLayout(bottom);
    SB1 = new kh::StatusBar(this);
    SB1->addPanel(120);
    top->addWidget(SB1);

    // Connected only now because adding the first tab already emits currentChanged, and
    // PC_1Change() would then write to ST_SUM before it exists.
    connect(PC_1, &QTabWidget::currentChanged, this, &TFrm_DTA::PC_1Change);
    connect(CLB_ZAHLARTEN, &QListWidget::itemChanged, this, &TFrm_DTA::CLB_ZAHLARTENClickCheck);
    connect(CB_MitFal, &QCheckBox::toggled, this, &TFrm_DTA::CB_MitFalClick);
    // One connection is enough: the two radio buttons exclude each other, so this one toggles
    // whichever of them is chosen.
    connect(RB_Festplatte, &QRadioButton::toggled, this, &TFrm_DTA::RG_AusgabeClick);
    connect(SB_DATEN, &QPushButton::clicked, this, &TFrm_DTA::SB_DATENClick);
    connect(SB_Mark, &QPushButton::clicked, this, &TFrm_DTA::SB_MarkClick);
    connect(SB_unMark, &QPushButton::clicked, this, &TFrm_DTA::SB_unMarkClick);
    connect(BB_Start, &QPushButton::clicked, this, &TFrm_DTA::BB_StartClick);
    connect(BB_Begleitzettel, &QPushButton::clicked, this, &TFrm_DTA::BB_BegleitzettelClick);
    connect(BB_Liste, &QPushButton::clicked, this, &TFrm_DTA::BB_ListeClick);
    connect(BB_Abschluss, &QPushButton::clicked, this, &TFrm_DTA::BB_AbschlussClick);
    connect(Grid_KD, &kh::TCheckDBGrid::CellClick, this, [this] { GridClick(false); });
    connect(Grid_LF, &kh::TCheckDBGrid::CellClick, this, [this] { GridClick(true); });
}

// May be called repeatedly; once m_activated is set it returns true without doing anything. ok
// starts as false, so a block that does not run through does not count as success.
bool TFrm_DTA::FormActivate()
{
    if (m_activated)
        return true;
    bool ok = false;
    kh::runTagged(QStringLiteral("DTA-(4)"), [&] { ok = activate(); });
    return ok;
}

// Returns false before creating anything if the start check refuses. Otherwise the order matters:
// data module, file run with its callbacks, opening the data, and then the widgets that show it.
bool TFrm_DTA::activate()
{
    if (!m_start.Aktivieren(DtaMenuEntry, m_hooks.login))
        return false;
    // Set before the steps that follow, because FormClose() uses this flag to decide whether to
    // close the data sets and the database.
    m_activated = true;
    m_dta = std::make_unique<TDMDTAUS>(m_dm.DB());
    // The run works on the data module, so it is created after it and released before it. Hence a
    // non-null m_run implies a non-null m_dta, which BB_AbschlussClick() relies on.
    m_run = std::make_unique<DtausFileRun>(*m_dta);
    // A max of zero or less leaves the range alone and just moves the bar. For example (200, 0)
    // sets the range to 200, and a later (0, 50) shows 25 percent.
    m_run->fortschritt = [this](int max, int pos) {
        if (max > 0)
            PB_1->setMaximum(max);
        PB_1->setValue(pos);
    };
    m_run->status = [this](const QString& text, bool rot) {
        ST_1->setText(text);
        ST_1->setStyleSheet(rot ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    };
    m_dta->ZeigeFehler = false;
    m_dta->Oeffnen();
    // Setting flags and check states emits itemChanged, which would run CLB_ZAHLARTENClickCheck()
    // for rows still being filled.
    CLB_ZAHLARTEN->blockSignals(true);
    kh::db::Query& za = m_dta->Qy_Zahlarten;
    for (za.First(); !za.Eof(); za.Next()) {
        // One entry per record goes into all three lists in the same pass, which keeps their rows
        // matched. Trimming matters for the type, since it is later compared as a whole with "B".
        Clb_ZahlartNr->addItem(za.FieldByName(QStringLiteral("KH_IND1")).asString().trimmed());
        CLB_ZAHLTYP->addItem(za.FieldByName(QStringLiteral("KH_A3")).asString().trimmed());
        // Passing the list as parent already appends the item, so no addItem() follows.
        auto* item = new QListWidgetItem(za.FieldByName(QStringLiteral("KH_A1")).asString().trimmed(), CLB_ZAHLARTEN);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    CLB_ZAHLARTEN->blockSignals(false);

    auto* bankModel = new kh::db::DataSetModel(m_dta->Qy_Hausbank, Grid_Hausbank);
    bankModel->setColumns({QStringLiteral("KH_A3")});
    bankModel->setColumnTitle(QStringLiteral("KH_A3"), QStringLiteral("Hausbank"));
    bankModel->setReadOnly(true);
    Grid_Hausbank->setModel(bankModel);
    Nav_Hausbank->setDataSet(&m_dta->Qy_Hausbank);
    m_bankBinder = std::make_unique<kh::DataBinder>(m_dta->Qy_Hausbank);
    m_bankBinder->bind(Ed_Konto, QStringLiteral("KH_A1"));
    m_bankBinder->bind(Ed_BLZ, QStringLiteral("KH_A2"));
    // Keeps the bank name above the tabs in step with the current record. The handler is installed
    // after Oeffnen(), so the name for the starting record is set by hand below.
    m_dta->Qy_Hausbank.AfterScroll = [this](kh::db::DataSet& ds) {
        LB_Bank->setText(ds.FieldByName(QStringLiteral("KH_A3")).asString());
    };
    if (!m_dta->Qy_Hausbank.IsEmpty())
        LB_Bank->setText(m_dta->Qy_Hausbank.FieldByName(QStringLiteral("KH_A3")).asString());
    kh::db::Query& pa = m_dta->Qy_Parameter;
    // Without a parameter record the company fields simply stay empty.
    if (!pa.IsEmpty()) {
        Ed_Firma->setText(pa.FieldByName(QStringLiteral("PA_FIRMENNAME1")).asString());
        Ed_Strasse->setText(pa.FieldByName(QStringLiteral("PA_FIRMENSTRASSE")).asString());
        Ed_Ort->setText(pa.FieldByName(QStringLiteral("PA_FIRMENORT")).asString());
    }
    return true;
}

// Reached from done(), closeEvent() and the destructor. m_closed is set before the work starts, so
// a second or nested call does nothing.
void TFrm_DTA::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    kh::runTagged(QStringLiteral("DTA-(6)"), [&] {
        // The binder refers to Qy_Hausbank inside m_dta, so it goes before the data module is
        // closed and freed.
        m_bankBinder.reset();
        if (m_dta)
            m_dta->Schliessen();
        m_run.reset();   // frees the run lock
        // The models read tables owned by m_dta and must be gone before m_dta.reset(). Each is
        // detached from its grid before deletion so that the view never holds a dead model. The
        // list type is spelled out because the pointers have different classes.
        for (kh::DBGrid* g : std::initializer_list<kh::DBGrid*>{Grid_KD, Grid_LF, Grid_Hausbank})
            if (QAbstractItemModel* m = g->model()) {
                g->setModel(nullptr);
                delete m;
            }
        Nav_Hausbank->setDataSet(nullptr);
        m_dta.reset();
        // Skipped if the window never got past the start check in activate().
        if (m_activated) {
            m_dm.CloseAllADSDatasets();
            m_dm.CloseDatenbank();
        }
    });
}

// Accept, reject and Escape end up here. While DarfBeenden() refuses, the dialog simply stays
// open; without a run there is nothing to ask.
void TFrm_DTA::done(int result)
{
    if (!m_schliessenErlaubt && m_run && !m_run->DarfBeenden())
        return;
    m_schliessenErlaubt = true;
    FormClose();
    QDialog::done(result);
}

void TFrm_DTA::closeEvent(QCloseEvent* event)
{
    if (!m_schliessenErlaubt && m_run && !m_run->DarfBeenden()) {
        event->ignore();
        return;
    }
    // QDialog::closeEvent() calls reject() on a visible dialog and so arrives in done(). The flag
    // stops DarfBeenden() from being consulted a second time there.
    m_schliessenErlaubt = true;
    FormClose();
    QDialog::closeEvent(event);
}

// Takes a snapshot of the fields at the moment of the call, as unchecked text. Both target
// directories are included, and the diskette flag tells the receiver which output was chosen.
DtaParameter TFrm_DTA::parameter() const
{
    DtaParameter p;
    p.vol = ED_VOL->text();
    p.dateiname = ED_Dateiname->text();
    p.kopie = Ed_Kopie->text();
    p.diskette = RB_Diskette->isChecked();
    p.verzeichnis = DE_AusgabeVZ->text();
    p.disketteVerzeichnis = m_disketteVerzeichnis;
    return p;
}

// Any index other than 2 yields the customer table, and m_dta is dereferenced unchecked. Callers
// therefore first make sure that m_dta exists and that tab 1 or 2 is showing.
kh::db::MemTable& TFrm_DTA::tabTabelle()
{
    return PC_1->currentIndex() == 2 ? m_dta->MD_LF : m_dta->MD_KD;
}

// Also serves as a refresh from summenZeigen(), not just as a slot. Tab 0 shows the customer sum
// as tab 1 does; on the log tab the footer keeps the last sum shown.
void TFrm_DTA::PC_1Change(int index)
{
    const bool zahlung = index == 1 || index == 2;
    for (QPushButton* b : {BB_Start, BB_Abschluss, BB_Liste, SB_Mark, SB_unMark})
        b->setEnabled(zahlung && m_dta);
    BB_Begleitzettel->setEnabled(index == 3 && m_dta);
    if (index == 0 || index == 1)
        ST_SUM->setText(betrag(m_summeKunden));
    else if (index == 2)
        ST_SUM->setText(betrag(m_summeLieferanten));
}

// Refuses payment types marked "B" in the hidden type list, in either case, by taking the tick
// away again after the message. Unticking passes straight through.
void TFrm_DTA::CLB_ZAHLARTENClickCheck(QListWidgetItem* item)
{
    const int row = CLB_ZAHLARTEN->row(item);
    if (row < 0)
        return;
    if (item->checkState() == Qt::Checked && CLB_ZAHLTYP->item(row)
        && CLB_ZAHLTYP->item(row)->text().compare(QLatin1String("B"), Qt::CaseInsensitive) == 0) {
        kh::showInformation(QStringLiteral("DTA mit Barzahlung nicht möglich "));
        // Blocked so that removing the tick does not call this slot again.
        CLB_ZAHLARTEN->blockSignals(true);
        item->setCheckState(Qt::Unchecked);
        CLB_ZAHLARTEN->blockSignals(false);
    }
}

void TFrm_DTA::CB_MitFalClick()
{
    DE_VonFAL->setEnabled(CB_MitFal->isChecked());
    DE_BisFAL->setEnabled(CB_MitFal->isChecked());
}

// Runs for both directions of the choice. The focus moves to the directory only when the hard disk
// is selected, as the field is disabled otherwise.
void TFrm_DTA::RG_AusgabeClick()
{
    DE_AusgabeVZ->setEnabled(RB_Festplatte->isChecked());
    if (RB_Festplatte->isChecked())
        DE_AusgabeVZ->setFocus();
}

// Replaces the model completely instead of updating it. The old one is detached first and then
// deleted, which is harmless if there was none. For an inactive table the grid is left without a
// model.
void TFrm_DTA::gridAufbauen(kh::TCheckDBGrid* grid, kh::db::MemTable& table, bool lieferanten)
{
    QAbstractItemModel* old = grid->model();
    grid->setModel(nullptr);
    delete old;
    if (!table.Active())
        return;
    auto* model = new ZahlungModel(table, grid);
    QStringList names;
    for (const Spalte& s : Spalten)
        names << QString::fromLatin1(s.field);
    model->setColumns(names);
    for (const Spalte& s : Spalten)
        model->setColumnTitle(QString::fromLatin1(s.field), QString::fromUtf8(s.title));
    // Must follow the loop, which has just given this column the customer heading.
    if (lieferanten)
        model->setColumnTitle(QStringLiteral("ZA_ADRESSNR"), QStringLiteral("Liefer-Nr"));
    grid->setModel(model);
    grid->Columns(QStringLiteral("OK")).setCheck(true);
}

// Going through PC_1Change() updates the footer sum and the button states for the tab that is
// showing.
void TFrm_DTA::summenZeigen()
{
    LB_SummeKD->setText(betrag(m_summeKunden));
    LB_SummeLF->setText(betrag(m_summeLieferanten));
    PC_1Change(PC_1->currentIndex());
}

// Turns the ticked rows into payment type numbers through the parallel list. With numbers 1, 2, 5,
// 7 in rows 0 to 3 and rows 1 and 3 ticked, arten becomes 2, 7. With nothing ticked an empty list
// is passed on.
void TFrm_DTA::SB_DATENClick()
{
    if (!m_dta)
        return;
    QList<int> arten;
    for (int i = 0; i < CLB_ZAHLARTEN->count(); ++i)
        if (CLB_ZAHLARTEN->item(i)->checkState() == Qt::Checked)
            arten << Clb_ZahlartNr->item(i)->text().toInt();
    gridAufbauen(Grid_KD, m_dta->MD_KD, false);
    gridAufbauen(Grid_LF, m_dta->MD_LF, true);
    kh::runTagged(QString(), [&] {
        m_dta->DatenAufbereiten(arten, CB_MitFal->isChecked(), DE_VonFAL->text(), DE_BisFAL->text());
    });
    // Built again because DatenAufbereiten() works on these tables: one that was inactive before
    // the call got no model in the first pass.
    gridAufbauen(Grid_KD, m_dta->MD_KD, false);
    gridAufbauen(Grid_LF, m_dta->MD_LF, true);
    m_summeKunden = m_dta->SummeMarkierte(m_dta->MD_KD);
    m_summeLieferanten = m_dta->SummeMarkierte(m_dta->MD_LF);
    summenZeigen();
}

// The sum is read back from the table after marking and stored for the tab showing, so the other
// tab's sum is untouched.
void TFrm_DTA::SB_MarkClick()
{
    if (!m_dta || (PC_1->currentIndex() != 1 && PC_1->currentIndex() != 2))
        return;
    kh::db::MemTable& t = tabTabelle();
    m_dta->AlleMarkieren(t);
    (PC_1->currentIndex() == 2 ? m_summeLieferanten : m_summeKunden) = m_dta->SummeMarkierte(t);
    summenZeigen();
}

void TFrm_DTA::SB_unMarkClick()
{
    if (!m_dta || (PC_1->currentIndex() != 1 && PC_1->currentIndex() != 2))
        return;
    // With no row marked the sum is zero, so it is reset without asking the table.
    m_dta->AlleDemarkieren(tabTabelle());
    (PC_1->currentIndex() == 2 ? m_summeLieferanten : m_summeKunden) = Currency();
    summenZeigen();
}

// Adds up the whole table again after a click, so it need not know which cell was hit or whether
// its mark changed.
void TFrm_DTA::GridClick(bool lieferanten)
{
    if (!m_dta)
        return;
    if (lieferanten)
        m_summeLieferanten = m_dta->SummeMarkierte(m_dta->MD_LF);
    else
        m_summeKunden = m_dta->SummeMarkierte(m_dta->MD_KD);
    summenZeigen();
}

// Replaces the whole log text. m_run is not checked here, so callers must have done that.
void TFrm_DTA::protokollZeigen()
{
    MM_DTA->setPlainText(m_run->Protokoll().join(QLatin1Char('\n')));
}

void TFrm_DTA::BB_StartClick()
{
    if (!m_run || (PC_1->currentIndex() != 1 && PC_1->currentIndex() != 2))
        return;
    // The visible tab decides which kind of payment is written; the fields are read just before
    // the run.
    const DtaTab tab = PC_1->currentIndex() == 2 ? DtaTab::Lieferanten : DtaTab::Kunden;
    DtaParameter p = parameter();
    kh::runTagged(QString(), [&] { m_run->DisketteErstellen(tab, p); });
    protokollZeigen();
}

// Needs no tab check, as PC_1Change() enables its button on the log tab only. The sheet uses the
// field values as they stand now, and the record is added before the report source is created.
void TFrm_DTA::BB_BegleitzettelClick()
{
    if (!m_dta)
        return;
    kh::runTagged(QString(), [&] {
        m_dta->BegleitzettelAnfuegen(Ed_Kopie->text(), ED_VOL->text(), ED_Dateiname->text());
        kh::report::DataSetSource daten(m_dta->MD_BEGLEIT);
        if (m_hooks.druckDialog)
            m_hooks.druckDialog(&daten, nullptr, QStringLiteral("DTA_*.rtm"), QStringLiteral("DTA-Begleitzettel"));
    });
}

void TFrm_DTA::BB_ListeClick()
{
    if (!m_dta || (PC_1->currentIndex() != 1 && PC_1->currentIndex() != 2))
        return;
    kh::runTagged(QString(), [&] {
        // Both sources live on the stack, so the print hook must be finished with the pointers
        // when it returns. The bank record goes along as the second source.
        kh::report::DataSetSource daten(tabTabelle());
        kh::report::DataSetSource bank(m_dta->Qy_Hausbank);
        if (m_hooks.druckDialog)
            m_hooks.druckDialog(&daten, &bank, QStringLiteral("DTA_*.rtm"), QStringLiteral("DTA-Liste"));
    });
}

void TFrm_DTA::BB_AbschlussClick()
{
    if (!m_run || (PC_1->currentIndex() != 1 && PC_1->currentIndex() != 2))
        return;
    kh::runTagged(QString(), [&] {
        // The sums are recalculated only after a successful closing, and for both tables,
        // whichever tab is showing. The log is refreshed in either case.
        if (m_run->AbschlussZahlungen(parameter())) {
            m_summeKunden = m_dta->SummeMarkierte(m_dta->MD_KD);
            m_summeLieferanten = m_dta->SummeMarkierte(m_dta->MD_LF);
        }
    });
    protokollZeigen();
    summenZeigen();
}

// The caller owns the window, which has no parent, and still has to call FormActivate() to load
// the data.
std::unique_ptr<TFrm_DTA> createDtaWindow(TDM_DB& dm, const QStringList& arguments, DtaWindowHooks hooks)
{
    return std::make_unique<TFrm_DTA>(dm, arguments, std::move(hooks));
}

// Fills in the print dialog only. The login hook keeps its default value and reaches Aktivieren()
// like that. Without a print hook the two print slots would skip printing.
DtaWindowHooks programHooks()
{
    DtaWindowHooks h;
    h.druckDialog = [](kh::report::DataSource* data, kh::report::DataSource* values, const QString& mask,
                       const QString& caption) { kh::ZeigeDruckDialog(data, values, mask, caption); };
    return h;
}

} // namespace kh::dtaus
