/*
 * Runs the main window for Intrastat declarations: it loads the tenant's parameters, collects
 * purchase and sales rows for one month, and prints, exports or passes them on. The constructor
 * builds the controls; Aktivieren() then logs in, creates m_is and ties its four queries to the
 * grids, so it has to succeed before a button handler uses m_is. SB_DATENClick() reopens the
 * queries for the chosen period and stores the row counts, which the disk and online steps read
 * later. aktiveQuelle() lets printing and export work on the tab in front.
 */
#include "exchange/khintrastat/ui/TFrm_INTRASTAT.h"

#include "exchange/khintrastat/ui/TFrm_InfoBox.h"
#include "exchange/khintrastat/ui/TFrm_Online.h"
#include "exchange/khintrastat/ui/Tfrm_IntraDisk.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/HelpContexts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/DBGrid.h"
#include "core/ui/GridExport.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"
#include "masterdata/CodeLists.h"
#include "masterdata/TDMBASIS.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace kh::khintrastat {

namespace {

// The position in this list decides the stored code, see the loop in build(): reordering or
// inserting a name would shift the codes of those after it.
const char* const kStaaten[] = {"Schleswig-Holstein", "Hamburg",  "Niedersachsen", "Bremen",
                                "Nordrhein-Westfalen", "Hesse",   "Rheinland-Pfalz", "Baden-Württemberg",
                                "Bayern",              "Saarland", "Berlin",        "Brandenburg",
                                "Mecklenburg-Vorpommern", "Sachsen", "Sachsen-Anhalt", "Thüringen", "Ausland"};
// Caption and stored code side by side. The codes have a gap (no 6), so they are written out and
// not derived from the position.
const char* const kVerkehr[][2] = {{"Seeverkehr", "1"},        {"Eisenbahnverkehr", "2"}, {"Straßenverkehr", "3"},
                                   {"Luftverkehr", "4"},       {"Postverkehr", "5"},      {"Fest inst. Transporteinr.", "7"},
                                   {"Binnenschiffahrt", "8"},  {"Eigenantrieb", "9"}};
const QString kTitelEK = QStringLiteral("INTRASTAT - Einkaufsdaten");
const QString kTitelVK = QStringLiteral("INTRASTAT - Verkaufsdaten");

// Items and values are paired by position. If values is the shorter list, value(i) gives an empty
// string instead of reading past the end. clear() also drops the current selection, so a stored
// value has to be selected again after a refill.
void fillCombo(QComboBox* box, const QStringList& items, const QStringList& values)
{
    box->clear();
    for (int i = 0; i < items.size(); ++i)
        box->addItem(items[i], values.value(i));
}

// Stored codes may carry padding, hence trimmed(). An unknown code makes findData() return -1,
// which leaves the box with no entry selected rather than a wrong one.
void selectValue(QComboBox* box, const QString& value)
{
    box->setCurrentIndex(box->findData(value.trimmed()));
}

// Paints the rows of a month grid whose declaration data is incomplete in red.
class RedRows : public QStyledItemDelegate
{
public:
    // The model pointer is only borrowed: the window owns the model through m_models. versendung
    // is handed on to zeileRot(), true for the sales grid and false for the purchase grid.
    RedRows(kh::db::DataSetModel* model, bool versendung, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_versendung(versendung)
    {
    }

protected:
    // Called by the view for a single cell, but the colour is judged from fields of the whole row,
    // so the cells of a row get the same answer whatever their column.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the option from the index first; run after the colour change, it
        // could overwrite the palette again.
        QStyledItemDelegate::initStyleOption(option, index);
        // This runs while the view is painting, where an exception must not travel back through
        // Qt.
        try {
            kh::db::DataSet& ds = m_model->dataSet();
            // A column that the query does not have reads as empty text, so zeileRot() gets a
            // value in either case. The weight below falls back to 0 in the same way.
            auto text = [&](const char* name) {
                kh::db::Field* f = ds.FindField(QLatin1String(name));
                return f ? ds.valueAt(index.row(), f->index()).toString().trimmed() : QString();
            };
            kh::db::Field* g = ds.FindField(QStringLiteral("GEWICHT"));
            const double gewicht = g ? ds.valueAt(index.row(), g->index()).toDouble() : 0;
            // Only the normal text colour changes. Selected cells are drawn with the palette's
            // highlighted text colour and so do not show the red.
            if (zeileRot(text("LAND"), text("ULAND"), text("UREGION"), gewicht, m_versendung))
                option->palette.setColor(QPalette::Text, Qt::red);
        } catch (...) {
            // the row stays in the normal colour
        }
    }

private:
    kh::db::DataSetModel* m_model;
    bool m_versendung;
};

} // namespace

// Builds the window in a state that can be shown but holds no data yet; login and queries wait for
// Aktivieren(). build() has to come early, because the start steps below already set the list,
// month and year controls.
TFrm_INTRASTAT::TFrm_INTRASTAT(TDM_DB& dm, QStringList arguments, IntrastatHooks hooks, QWidget* parent)
    : TFrm_Standard(parent), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments))
{
    setObjectName(QStringLiteral("Frm_INTRASTAT"));
    setWindowTitle(QStringLiteral("INTRASTAT"));
    DesignWidth = 740;
    DesignHeight = 650;
    build();
    m_dm.LoadHelpContext(this);
    // Panel 0: the user; panel 1: the application's current hint.
    SB1->addPanel(120);
    // Both panels must exist before their text is set: panel 0 below, panel 1 by the hint handler
    // that Aktivieren() installs.
    SB1->addPanel(400, Qt::AlignLeft | Qt::AlignVCenter, kh::StatusBar::PanelWidth::Yields);
    // A false from either start step leaves the lambda early. Month and year are then not preset
    // and m_created is not set to true.
    kh::runTagged(QStringLiteral("IS-(2)"), [&] {
        // The && keeps the instance guard from being asked at all when the hooks leave it switched
        // off. The callback holds this and runs later, when a further start reports in: the window
        // is brought to the front first, then zweiterStart gets the arguments if it is set.
        if (m_hooks.einzigeInstanz
            && !m_start.EinzigeInstanz(m_hooks.instanzName, [this](const QStringList& arguments) {
                   showNormal();
                   raise();
                   activateWindow();
                   if (m_hooks.zweiterStart)
                       m_hooks.zweiterStart(arguments);
               }))
            return;
        if (!m_start.Erstellen())
            return;
        SB1->setPanelText(0, m_start.user());
        RxCLB_Art->setCurrentRow(0);
        // The box counts months from 0 while QDate counts from 1: March is month 3 and index 2.
        // DatenAufbereiten() adds the 1 back.
        CB_Monat->setCurrentIndex(QDate::currentDate().month() - 1);
        SE_Jahr->setValue(QDate::currentDate().year());
        m_created = true;
    });
}

// Takes things down in reverse order of Aktivieren(): models, report pipelines, data module,
// database. Each step drops something that refers to the next one.
TFrm_INTRASTAT::~TFrm_INTRASTAT()
{
    // Hiding the children while the window goes moves the focus: the watch must not see it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    kh::runTagged(QStringLiteral("IS-(6)"), [&] {
        // The models refer to queries inside m_is, so they have to go before it.
        for (auto& m : m_models)
            m.reset();
        // The report globals hold plain pointers to pipelines owned by m_is. They are taken out
        // while m_is still exists, otherwise the list would keep dangling pointers.
        if (m_is && kh::DMGLOBAL)
            for (kh::report::Pipeline* pipeline : m_is->pipelines())
                kh::DMGLOBAL->ReportGlobal.Pipelines.remove(pipeline);
        m_is.reset();
        // Without a successful start in Aktivieren() this window has opened no database, so there
        // is nothing for it to close.
        if (m_activated) {
            m_dm.CloseAllADSDatasets();
            m_dm.CloseDatenbank();
        }
    });
}

// Creates the controls and connects them, without any database access. Client takes the layout,
// which gives the widgets their parent and thereby their owner.
void TFrm_INTRASTAT::build()
{
    auto* layout = new QVBoxLayout(Client);
    auto* tools = new QHBoxLayout;
    SB_DATEN = new QPushButton(QStringLiteral("Datenaufbereitung"));
    SB_DRUCKEN = new QPushButton(QStringLiteral("Drucken"));
    SB_DISK = new QPushButton(QStringLiteral("Diskettenexport"));
    SB_EXPORT = new QPushButton(QStringLiteral("Datenexport"));
    SB_Online = new QPushButton(QStringLiteral("Online-Versand"));
    for (QPushButton* b : {SB_DATEN, SB_DRUCKEN, SB_DISK, SB_EXPORT, SB_Online}) {
        tools->addWidget(b);
        // Only the data preparation can be used at first; the other four depend on its result and
        // are enabled by SB_DATENClick().
        b->setEnabled(b == SB_DATEN);
    }
    tools->addStretch();
    layout->addLayout(tools);

    auto* strip = new QHBoxLayout;
    CB_Monat = new QComboBox;
    for (int m = 1; m <= 12; ++m)
        CB_Monat->addItem(monatsName(m));
    SE_Jahr = new QSpinBox;
    SE_Jahr->setRange(0, 9999);
    RxCLB_Art = new QListWidget;
    // The order is fixed: other methods read row 0 as Eingang and row 1 as Versendung. Both start
    // ticked.
    for (const char* art : {"Eingang", "Versendung"}) {
        auto* item = new QListWidgetItem(QLatin1String(art), RxCLB_Art);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    RxCLB_Art->setMaximumHeight(48);
    LB_AnzahlEK = new QLabel(QStringLiteral("0"));
    LB_AnzahlVK = new QLabel(QStringLiteral("0"));
    strip->addWidget(CB_Monat);
    strip->addWidget(SE_Jahr);
    strip->addWidget(RxCLB_Art);
    strip->addWidget(LB_AnzahlEK);
    strip->addWidget(LB_AnzahlVK);
    layout->addLayout(strip);

    PC_Intrastat = new QTabWidget;
    TS_PARAMTER = new QWidget;
    auto* par = new QHBoxLayout(TS_PARAMTER);
    auto* left = new QVBoxLayout;
    SB_Speichern = new QPushButton(QStringLiteral("Parameter Speichern"));
    SB_Warennummern = new QPushButton(QStringLiteral("Warennummern einlesen"));
    SB_Warennummern->setEnabled(false);
    left->addWidget(SB_Speichern);
    left->addWidget(SB_Warennummern);
    left->addWidget(new QLabel(QStringLiteral("Dokumente (IS*.PDF)")));
    LB_ISPDF = new QListWidget;
    left->addWidget(LB_ISPDF);
    par->addLayout(left);
    auto* right = new QVBoxLayout;
    auto* firma = new QGroupBox(QStringLiteral("Firma"));
    auto* ff = new QVBoxLayout(firma);
    LB_Firma = new QLabel;
    LB_Strasse = new QLabel;
    LB_Ort = new QLabel;
    for (QLabel* l : {LB_Firma, LB_Strasse, LB_Ort})
        ff->addWidget(l);
    right->addWidget(firma);
    auto* angaben = new QGroupBox(QStringLiteral("Angaben für die INTRASTAT-Meldung"));
    auto* form = new QFormLayout(angaben);
    DBC_Bundesland = new QComboBox;
    DBC_Region = new QComboBox;
    QStringList staaten, werte;
    // The code is the position plus one, padded to two digits: i = 0 gives 01 and i = 15 gives 16.
    // The last entry, i = 16, breaks the pattern and gets 99. The bound 17 has to match the length
    // of kStaaten.
    for (int i = 0; i < 17; ++i) {
        staaten << QString::fromUtf8(kStaaten[i]);
        werte << (i < 16 ? QString::number(i + 1).rightJustified(2, QLatin1Char('0')) : QStringLiteral("99"));
    }
    // These are the defaults for both boxes. Aktivieren() replaces them if the tenant has lists of
    // its own.
    fillCombo(DBC_Bundesland, staaten, werte);
    fillCombo(DBC_Region, staaten, werte);
    DBC_Verkehrszweig = new QComboBox;
    for (const auto& v : kVerkehr)
        DBC_Verkehrszweig->addItem(QString::fromUtf8(v[0]), QLatin1String(v[1]));
    Lb_Info = new QLabel(QStringLiteral("Parameterinformationen ohne Gewähr "));
    Lb_Info->setStyleSheet(QStringLiteral("color: red"));
    Lb_Info->setVisible(false);
    // Creates one parameter edit and files it under its column name. That name is the key in
    // edits, the field name for loading and saving, and the object name the focus watch looks for,
    // so a new edit needs an existing column. A negative infoPage means no help button; otherwise
    // a "?" button opens that page of the info box.
    auto edit = [&](const char* column, const char* caption, int infoPage) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(column));
        edits.insert(QLatin1String(column), e);
        if (infoPage < 0) {
            form->addRow(QString::fromUtf8(caption), e);
            return;
        }
        auto* row = new QHBoxLayout;
        row->addWidget(e);
        auto* info = new QPushButton(QStringLiteral("?"));
        info->setObjectName(QStringLiteral("SB_Info_") + QLatin1String(column));
        connect(info, &QPushButton::clicked, this, [this, infoPage] { ShowInfoBox(infoPage, this); });
        row->addWidget(info);
        form->addRow(QString::fromUtf8(caption), row);
    };
    edit("KH_A1", "Art Geschäft", 0);
    form->addRow(QStringLiteral("Bundesland"), DBC_Bundesland);
    edit("KH_A3", "Ursprungsland", -1);
    edit("KH_A4", "Stat. Verf. Eingang", 2);
    edit("KH_A5", "Stat. Verf. Versendung", 2);
    edit("KH_A6", "Mat.-Nr. Eingang", -1);
    edit("KH_A7", "Mat-Nr. Versendung", -1);
    form->addRow(QStringLiteral("Bestellregion"), DBC_Region);
    edit("KH_A9", "ID-Nummer", -1);
    edit("KH_A10", "Lieferbedingungen", 1);
    form->addRow(QStringLiteral("Verkehrszweig"), DBC_Verkehrszweig);
    form->addRow(Lb_Info);
    right->addWidget(angaben);
    par->addLayout(right);
    PC_Intrastat->addTab(TS_PARAMTER, QStringLiteral("Parameter"));

    // The grid comes in as a reference to the member pointer, so one call both builds the page and
    // sets the member. Editing is switched off, the rows are for viewing only.
    auto gridPage = [](kh::DBGrid*& grid) {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        grid = new kh::DBGrid;
        grid->setAlternatingRowColors(true);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        l->addWidget(grid);
        return page;
    };
    TS_Einkauf = gridPage(DBG_INTRAEK);
    TS_Verkauf = gridPage(DBG_INTRAVK);
    PC_Intrastat->addTab(TS_Einkauf, QStringLiteral("Daten für den Einkauf"));
    PC_Intrastat->addTab(TS_Verkauf, QStringLiteral("Daten für den Verkauf"));
    TS_Ergebnis = new QWidget;
    auto* inner = new QVBoxLayout(TS_Ergebnis);
    PC_Ergebnis = new QTabWidget;
    PC_Ergebnis->addTab(gridPage(DBG_INTRAEKD), QStringLiteral("Einkauf"));
    PC_Ergebnis->addTab(gridPage(DBG_INTRAVKD), QStringLiteral("Verkauf"));
    inner->addWidget(PC_Ergebnis);
    PC_Intrastat->addTab(TS_Ergebnis, QStringLiteral("Originaldatensätze"));
    Ts_Protokoll = new QWidget;
    auto* pl = new QVBoxLayout(Ts_Protokoll);
    auto* pb = new QHBoxLayout;
    SB_Einlesen = new QPushButton(QStringLiteral("Dateien einlesen"));
    SB_ProtSpeichern = new QPushButton(QStringLiteral("Speichern"));
    Lb_Spalte = new QLabel;
    pb->addWidget(SB_Einlesen);
    pb->addWidget(SB_ProtSpeichern);
    pb->addWidget(Lb_Spalte);
    pb->addStretch();
    pl->addLayout(pb);
    MM_Prot = new QPlainTextEdit;
    MM_Prot->setFont(QFont(QStringLiteral("Monospace")));
    MM_Prot->setLineWrapMode(QPlainTextEdit::NoWrap);
    pl->addWidget(MM_Prot);
    PC_Intrastat->addTab(Ts_Protokoll, QStringLiteral("Protokoll"));
    layout->addWidget(PC_Intrastat);

    // The lambdas drop the arguments of the signals, so the handlers can be plain methods without
    // parameters.
    connect(SB_DATEN, &QPushButton::clicked, this, [this] { SB_DATENClick(); });
    connect(SB_DRUCKEN, &QPushButton::clicked, this, [this] { SB_DRUCKENClick(); });
    connect(SB_DISK, &QPushButton::clicked, this, [this] { SB_DISKClick(); });
    connect(SB_EXPORT, &QPushButton::clicked, this, [this] { SB_EXPORTClick(); });
    connect(SB_Online, &QPushButton::clicked, this, [this] { SB_OnlineClick(); });
    connect(SB_Speichern, &QPushButton::clicked, this, [this] { SB_SpeichernClick(); });
    // Connected after the tabs were added, so adding them does not call the handler; the call at
    // the end of build() sets the first state instead.
    connect(PC_Intrastat, &QTabWidget::currentChanged, this, [this] { PC_IntrastatChange(); });
    // The notice on the code lists while one of their edits has the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        static const QStringList withInfo{QStringLiteral("KH_A1"), QStringLiteral("KH_A4"), QStringLiteral("KH_A5"),
                                          QStringLiteral("KH_A10")};
        Lb_Info->setVisible(now && withInfo.contains(now->objectName()) && edits.value(now->objectName()) == now);
    });
    connect(LB_ISPDF, &QListWidget::itemDoubleClicked, this, [this] { LB_ISPDFDblClick(); });
    // Both numbers count from 0, so the start of the text shows 0 / 0. Wrapping is off in this
    // edit, which makes a text block the same as a visible line.
    connect(MM_Prot, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        const QTextCursor c = MM_Prot->textCursor();
        Lb_Spalte->setText(QStringLiteral("Spalte /Zeile  %1 / %2").arg(c.positionInBlock()).arg(c.blockNumber()));
    });
    connect(SB_Einlesen, &QPushButton::clicked, this, [this] {
        const QString filter = QStringLiteral("CSV-Dateien (*.CSV);;ASC-Dateien (*.ASC);;TXT-Dateien (*.TXT);;Alle Dateien (*)");
        const QString file = m_hooks.oeffnen ? m_hooks.oeffnen(m_dm.ExportVerzeichnis, filter) : QString();
        // A cancelled dialog or an unset hook gives an empty name. The protocol text is replaced
        // only after the file could be opened. Reading and saving both use Latin-1, one byte per
        // character.
        QFile f(file);
        if (!file.isEmpty() && f.open(QIODevice::ReadOnly))
            MM_Prot->setPlainText(QString::fromLatin1(f.readAll()));
    });
    connect(SB_ProtSpeichern, &QPushButton::clicked, this, [this] {
        const QString filter = QStringLiteral("CSV-Dateien (*.CSV);;ASC-Dateien (*.ASC);;TXT-Dateien (*.TXT);;Alle Dateien (*)");
        const QString file = m_hooks.speichern ? m_hooks.speichern(m_dm.ExportVerzeichnis, filter) : QString();
        // QSaveFile writes to a temporary file and puts it in place on commit(), so an existing
        // file stays as it was if writing fails.
        QSaveFile f(file);
        if (!file.isEmpty() && f.open(QIODevice::WriteOnly)) {
            f.write(MM_Prot->toPlainText().toLatin1());
            f.commit();
        }
    });
    PC_IntrastatChange();
}

// Logs in, opens the data and connects it to the controls. A repeated call returns true at once.
// ok is set on the last line of the lambda, so any earlier way out reports false.
bool TFrm_INTRASTAT::Aktivieren()
{
    if (m_activated)
        return true;
    bool ok = false;
    kh::runTagged(QStringLiteral("IS-(4)"), [&] {
        if (!m_start.Aktivieren(IntrastatMenuEntry, m_hooks.login))
            return;
        // Set right after the start succeeded and before the remaining steps, so that the
        // destructor closes the database even if one of them throws.
        m_activated = true;
        m_is = std::make_unique<TDMINTRASTAT>(m_dm.DB());
        // Makes the pipelines of this module known to the report globals. The destructor removes
        // the same ones, so the two loops belong together.
        if (kh::DMGLOBAL)
            for (kh::report::Pipeline* pipeline : m_is->pipelines())
                kh::DMGLOBAL->ReportGlobal.Pipelines.add(pipeline);
        // Has to be open before parameterLaden() reads its fields further down.
        m_is->Qy_ISParameter.Open();
        m_is->Qy_Firma.Open();
        LB_Firma->setText(m_is->Qy_Firma.FieldByName(QStringLiteral("PA_Firmenname1")).asString());
        LB_Strasse->setText(m_is->Qy_Firma.FieldByName(QStringLiteral("PA_FirmenStrasse")).asString());
        LB_Ort->setText(m_is->Qy_Firma.FieldByName(QStringLiteral("PA_FirmenOrt")).asString());
        // The tenant's own federal-state lists replace the built-in ones.
        kh::TDMBASIS basis(m_dm.DB());
        basis.Qy_B_Tastatur.Open();
        basis.Qy_B_Tastatur.Close();
        QStringList items, values;
        // An empty result keeps the built-in list, so the box is never left without entries.
        basis.EinlesenInComponent(items, values, kh::ListBundeslaender);
        if (!items.isEmpty())
            fillCombo(DBC_Bundesland, items, values);
        basis.EinlesenInComponent(items, values, kh::ListRegionen);
        if (!items.isEmpty())
            fillCombo(DBC_Region, items, values);
        // Comes after the lists were refilled: fillCombo() clears the selection, and a stored code
        // can only be found among the final entries.
        parameterLaden();
        LB_ISPDF->clear();
        // QDir matches name filters without regard to case unless told otherwise, so files ending
        // in .PDF are listed too.
        for (const QString& f : QDir(m_dm.HilfeVerzeichnis).entryList({QStringLiteral("IS*.pdf")}, QDir::Files))
            LB_ISPDF->addItem(f);
        // Queries, grids and m_models share one index: 0 purchase, 1 sales, 2 purchase originals,
        // 3 sales originals. A change of order in one array has to be made in the other and in the
        // delegate lines below.
        kh::db::Query* queries[] = {&m_is->QY_INTRASTAT_EK, &m_is->QY_INTRASTAT_VK, &m_is->QY_INTRASTAT_EKD,
                                    &m_is->QY_INTRASTAT_VKD};
        kh::DBGrid* grids[] = {DBG_INTRAEK, DBG_INTRAVK, DBG_INTRAEKD, DBG_INTRAVKD};
        for (int i = 0; i < 4; ++i) {
            m_models[i] = std::make_unique<kh::db::DataSetModel>(*queries[i]);
            m_models[i]->setReadOnly(true);
            grids[i]->setModel(m_models[i].get());
        }
        // A view does not own its delegate, so the grid is given as parent to have it deleted.
        // Only the two month grids colour their rows; the originals keep the normal delegate.
        DBG_INTRAEK->setItemDelegate(new RedRows(m_models[0].get(), false, DBG_INTRAEK));
        DBG_INTRAVK->setItemDelegate(new RedRows(m_models[1].get(), true, DBG_INTRAVK));
        kh::ApplicationHint::instance()->setHandler(
            this, [this] { SB1->setPanelText(1, kh::ApplicationHint::instance()->Hint()); });
        ok = true;
    });
    return ok;
}

// The edits are filled through their column names. KH_A2, KH_A8 and KH_A11 are not in edits,
// because their boxes show a caption and store a code, and are therefore selected by value.
void TFrm_INTRASTAT::parameterLaden()
{
    kh::db::Query& q = m_is->Qy_ISParameter;
    for (auto it = edits.begin(); it != edits.end(); ++it)
        it.value()->setText(q.FieldByName(it.key()).asString().trimmed());
    selectValue(DBC_Bundesland, q.FieldByName(QStringLiteral("KH_A2")).asString());
    selectValue(DBC_Region, q.FieldByName(QStringLiteral("KH_A8")).asString());
    selectValue(DBC_Verkehrszweig, q.FieldByName(QStringLiteral("KH_A11")).asString());
}

// The counterpart of parameterLaden(), with the same columns. Edit() puts the record into edit
// state before fields are set, and Post() writes them together at the end. The boxes give their
// code (currentData) and not the caption.
void TFrm_INTRASTAT::parameterSpeichern()
{
    kh::db::Query& q = m_is->Qy_ISParameter;
    q.Edit();
    for (auto it = edits.begin(); it != edits.end(); ++it)
        q.FieldByName(it.key()).setValue(it.value()->text().trimmed());
    q.FieldByName(QStringLiteral("KH_A2")).setValue(DBC_Bundesland->currentData().toString());
    q.FieldByName(QStringLiteral("KH_A8")).setValue(DBC_Region->currentData().toString());
    q.FieldByName(QStringLiteral("KH_A11")).setValue(DBC_Verkehrszweig->currentData().toString());
    q.Post();
}

void TFrm_INTRASTAT::SB_SpeichernClick()
{
    kh::runTagged(QStringLiteral("IS-(40) "), [&] {
        if (kh::askYesNo(QStringLiteral("Änderungen speichern ?")))
            parameterSpeichern();
    });
}

void TFrm_INTRASTAT::prot(const QString& line) { MM_Prot->appendPlainText(line); }

// Closes all four queries and opens those of the ticked types for the chosen period, logging each
// step to the protocol page. The inner tags tell which query an error came from.
void TFrm_INTRASTAT::DatenAufbereiten()
{
    kh::withTag(QStringLiteral("IS-(18) "), [&] {
        MM_Prot->clear();
        prot(QStringLiteral("INTRASTAT - Datenaufbereitung"));
        kh::AbbruchLauf lauf(QStringLiteral("INTRASTAT - Datenaufbereitung"), QStringLiteral("INTRASTAT - Datenaufbereitung"));
        // The period is set first, because the protocol lines below read AbrMonat, AbrJahr,
        // DatumVon and DatumBis from m_is. December is index 11 and goes in as month 12.
        m_is->setPeriode(CB_Monat->currentIndex() + 1, SE_Jahr->value());
        prot(QString());
        prot(QStringLiteral("Monat : %1").arg(m_is->AbrMonat));
        prot(QStringLiteral("Jahr  : %1").arg(m_is->AbrJahr));
        prot(QStringLiteral("Datum : %1 - %2")
                 .arg(m_is->DatumVon.toString(QStringLiteral("dd.MM.yyyy")), m_is->DatumBis.toString(QStringLiteral("dd.MM.yyyy"))));
        lauf.Text(QStringLiteral(" Close old Querys"));
        // All four are closed whatever is ticked. A type that is not ticked thus stays closed and
        // counts as 0 in SB_DATENClick(), instead of showing rows of an earlier period.
        for (kh::db::Query* q : {&m_is->QY_INTRASTAT_EKD, &m_is->QY_INTRASTAT_VKD, &m_is->QY_INTRASTAT_EK,
                                 &m_is->QY_INTRASTAT_VK})
            q->Close();
        if (RxCLB_Art->item(0)->checkState() == Qt::Checked) {
            lauf.Text(kTitelEK);
            prot(QString());
            prot(QStringLiteral("Process ... ") + kTitelEK);
            kh::withTag(QStringLiteral("IS-(10) "), [&] { m_is->QY_INTRASTAT_EKD.Open(); });
            lauf.Text(kTitelEK + QStringLiteral(" ( 1 )"));
            kh::withTag(QStringLiteral("IS-(12) "), [&] { m_is->QY_INTRASTAT_EK.Open(); });
        }
        if (RxCLB_Art->item(1)->checkState() == Qt::Checked) {
            lauf.Text(kTitelVK);
            prot(QStringLiteral("Process ... ") + kTitelVK);
            kh::withTag(QStringLiteral("IS-(14) "), [&] { m_is->QY_INTRASTAT_VKD.Open(); });
            lauf.Text(kTitelVK + QStringLiteral(" ( 1 )"));
            kh::withTag(QStringLiteral("IS-(16) "), [&] { m_is->QY_INTRASTAT_VK.Open(); });
        }
    });
}

// Needs at least one ticked type, since otherwise no query would be opened.
void TFrm_INTRASTAT::SB_DATENClick()
{
    kh::runTagged(QStringLiteral("IS-(30) "), [&] {
        if (RxCLB_Art->item(0)->checkState() != Qt::Checked && RxCLB_Art->item(1)->checkState() != Qt::Checked) {
            kh::showInformation(QStringLiteral("Wählen Sie ein Datenart aus (Versendung, Eingang)"));
            return;
        }
        if (kh::askYesNo(QStringLiteral("Daten aufbereiten ?")))
            DatenAufbereiten();
        // A closed query counts as 0 and is not asked for its records. With only Eingang ticked
        // and 12 rows found, the counts are 12 and 0. They are kept for the disk and online steps.
        anzahlEingang = m_is->QY_INTRASTAT_EK.Active() ? m_is->QY_INTRASTAT_EK.RecordCount() : 0;
        anzahlVersendung = m_is->QY_INTRASTAT_VK.Active() ? m_is->QY_INTRASTAT_VK.RecordCount() : 0;
        LB_AnzahlEK->setText(QString::number(anzahlEingang));
        LB_AnzahlVK->setText(QString::number(anzahlVersendung));
        prot(QString());
        prot(QStringLiteral("Datensätze Eingang    : %1").arg(anzahlEingang));
        prot(QStringLiteral("Datensätze Versendung : %1").arg(anzahlVersendung));
        prot(QString());
        prot(QStringLiteral("Datenaufbereitung beendet"));
        PC_Intrastat->setVisible(true);
        // Enabling SB_Online also serves as the sign that a preparation has run:
        // PC_IntrastatChange() reads it on later tab changes.
        for (QPushButton* b : {SB_DRUCKEN, SB_DISK, SB_EXPORT, SB_Online})
            b->setEnabled(true);
    });
}

// Finds the query behind the visible tab; on the originals page the inner tab decides. The
// parameter and protocol pages have none and give nullptr. *einkauf is written only together with
// a query, so callers have to check the pointer first.
kh::db::Query* TFrm_INTRASTAT::aktiveQuelle(bool* einkauf)
{
    QWidget* page = PC_Intrastat->currentWidget();
    if (page == TS_Einkauf) {
        *einkauf = true;
        return &m_is->QY_INTRASTAT_EK;
    }
    if (page == TS_Verkauf) {
        *einkauf = false;
        return &m_is->QY_INTRASTAT_VK;
    }
    if (page == TS_Ergebnis) {
        *einkauf = PC_Ergebnis->currentIndex() == 0;
        return *einkauf ? &m_is->QY_INTRASTAT_EKD : &m_is->QY_INTRASTAT_VKD;
    }
    return nullptr;
}

void TFrm_INTRASTAT::SB_DRUCKENClick()
{
    kh::runTagged(QStringLiteral("IS-(28) "), [&] {
        if (!m_is->Qy_ISParameter.Active())
            m_is->Qy_ISParameter.Open();
        bool einkauf = false;
        kh::db::Query* q = aktiveQuelle(&einkauf);
        if (!q)
            return;
        // The report gets year and month as the texts shown in the controls. Names and values are
        // paired by position.
        if (kh::DMGLOBAL)
            kh::DMGLOBAL->SetSQLWerte({QStringLiteral("Jahr"), QStringLiteral("Monat")},
                                      {SE_Jahr->text(), CB_Monat->currentText()});
        // Lives only until the end of this handler, so the print hook must not keep the pointer
        // after it returns.
        kh::report::DataSetSource source(*q);
        if (m_hooks.druck)
            m_hooks.druck(&source, QStringLiteral("INTRA*.rtm"), einkauf ? kTitelEK : kTitelVK);
    });
}

void TFrm_INTRASTAT::SB_DISKClick()
{
    kh::runTagged(QStringLiteral("IS-(26) "), [&] {
        // Uses the counts of the last preparation. One type with rows is enough to go on.
        if (anzahlEingang == 0 && anzahlVersendung == 0) {
            kh::showInformation(QStringLiteral("keine Daten für die Diskettenausgabe vorhanden !"));
            return;
        }
        // Month text, slash and year, so year 2024 ends in /2024. Without a month text the whole
        // period becomes "unbekannt".
        QString periode = CB_Monat->currentText() + QLatin1Char('/') + SE_Jahr->text();
        if (CB_Monat->currentText().isEmpty())
            periode = QStringLiteral("unbekannt");
        ShowIntraDisk(m_dm, *m_is, m_hooks, RxCLB_Art->item(0)->checkState() == Qt::Checked,
                      RxCLB_Art->item(1)->checkState() == Qt::Checked, periode, this);
    });
}

void TFrm_INTRASTAT::SB_EXPORTClick()
{
    kh::runTagged(QStringLiteral("IS-(34) "), [&] {
        if (!kh::askYesNo(QStringLiteral("Wollen Sie die Daten exportieren ?")))
            return;
        bool einkauf = false;
        kh::db::Query* q = aktiveQuelle(&einkauf);
        // A tab without a query, or one whose query was not opened, ends the export without a
        // message. Only an opened query with no rows gets the notice below.
        if (!q || !q->Active())
            return;
        if (q->IsEmpty()) {
            kh::showInformation(einkauf ? QStringLiteral("keine Einkaufdaten vorhanden !")
                                        : QStringLiteral("keine Verkaufsdaten vorhanden !"));
            return;
        }
        // The prefix keeps purchase and sales files of one month apart. The originals page uses
        // the same names as the month pages, so both exports go to the same file.
        const QString file = QDir(m_dm.ExportVerzeichnis)
                                 .filePath((einkauf ? QStringLiteral("ISEK_") : QStringLiteral("ISVK_"))
                                           + CB_Monat->currentText() + SE_Jahr->text() + QStringLiteral(".xlsx"));
        // A model of its own over the same query, so that all columns are written, independent of
        // the grid on screen.
        kh::db::DataSetModel model(*q);
        kh::exportGridRows(model, kh::allColumns(model), kh::GridExportFormat::Excel, file);
        const QString text = (einkauf ? QStringLiteral("Einkaufsdaten in : %1 exportiert !")
                                      : QStringLiteral("Verkaufsdaten in : %1 exportiert !"))
                                 .arg(QDir::toNativeSeparators(file));
        kh::showInformation(text);
        prot(text);
        if (m_hooks.dokument)
            m_hooks.dokument(file);
    });
}

// Fills the shared onlineLauf record and then opens the dialog on it. Ticks and period are read
// from the controls now, the counts come from the last preparation.
void TFrm_INTRASTAT::SB_OnlineClick()
{
    kh::runTagged(QStringLiteral("IS-(36) "), [&] {
        OnlineLauf& l = m_is->onlineLauf;
        l.MitEingang = RxCLB_Art->item(0)->checkState() == Qt::Checked;
        l.MitVersendung = RxCLB_Art->item(1)->checkState() == Qt::Checked;
        l.AnzahlEingang = anzahlEingang;
        l.AnzahlVersendung = anzahlVersendung;
        l.ErhebungsID = QStringLiteral("0035");
        l.JahrText = SE_Jahr->text().left(4);
        // Always two digits: index 2 gives 03, index 11 gives 12.
        l.MonatText = QString::number(CB_Monat->currentIndex() + 1).rightJustified(2, QLatin1Char('0'));
        const IntraParameter p = m_is->parameter();
        // Slots 1 to 11 are filled and slot 0 is left alone. Each text is cut to 100 characters.
        for (int i = 1; i <= 11; ++i)
            l.Parameter[size_t(i)] = p.A(i).left(100);
        // Joined first and cut afterwards, so the limit of 100 holds for the combined text.
        l.Berichtseinheit = (p.A(2) + p.A(9)).left(100);
        TFrm_Online online(m_dm, *m_is, m_hooks, this);
        online.FormActivate(); // the parameters and counters before the window shows
        online.exec();
    });
}

// Keeps print, disk and export off on the parameter page and before the first preparation, for
// which the state of SB_Online stands. SB_Online itself is not changed here.
void TFrm_INTRASTAT::PC_IntrastatChange()
{
    QWidget* page = PC_Intrastat->currentWidget();
    const bool daten = page != TS_PARAMTER && anzahlEingang + anzahlVersendung >= 0 && SB_Online->isEnabled();
    for (QPushButton* b : {SB_DRUCKEN, SB_DISK, SB_EXPORT})
        b->setEnabled(daten);
}

void TFrm_INTRASTAT::LB_ISPDFDblClick()
{
    // Also covers an empty list, where there is no current item to read.
    if (!LB_ISPDF->currentItem())
        return;
    const QString file = QDir(m_dm.HilfeVerzeichnis).filePath(LB_ISPDF->currentItem()->text());
    if (!QFileInfo::exists(file)) {
        kh::showInformation(file + QStringLiteral(" not found"));
        return;
    }
    // This handler does not go through runTagged(), so it turns an exception from the document
    // hook into a message itself.
    try {
        if (m_hooks.dokument)
            m_hooks.dokument(file);
    } catch (const std::exception&) {
        kh::showError(QStringLiteral("Fehler beim Aufrufen der Seite !"));
    }
}

// Prepares the help entry and creates the window. The caller still has to call Aktivieren() for
// the login and the data.
std::unique_ptr<TFrm_INTRASTAT> createIntrastatWindow(TDM_DB& dm, const QStringList& arguments, IntrastatHooks hooks)
{
    // The window's own help page, ahead of the delivered table.
    const QString form = QStringLiteral("Frm_INTRASTAT");
    // The entry is a name=number line and is in place before the constructor calls
    // LoadHelpContext(). The comparison keeps a second window from adding the same line again.
    if (kh::helpContextFor(dm.SH_DataEmbedded, form) != IntrastatHelpContext)
        dm.SH_DataEmbedded.prepend(form + QLatin1Char('=') + QString::number(IntrastatHelpContext));
    return std::make_unique<TFrm_INTRASTAT>(dm, arguments, std::move(hooks));
}

} // namespace kh::khintrastat
