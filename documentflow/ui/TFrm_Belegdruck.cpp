/*
 * Lists documents of one kind in a grid, lets the user mark them, and prints, previews or exports
 * them through one report. The path runs from the filter fields through FilterSetzen into the
 * document table, from the grid selection through markierungAnpassen into m_markiert, and from
 * there through vorbereiten and lauf into the batch run. Tables are opened on the first
 * activation, and only then does bind connect them to the report pipelines. Those pipelines belong
 * to the shared report module, so unbind must detach them before the window's sources go away.
 * Buttons and most other actions run inside runTagged, so the methods behind them may simply
 * throw.
 */
#include "documentflow/ui/TFrm_Belegdruck.h"

#include "documentflow/DocumentPrintRun.h"
#include "documentflow/PrinterAccess.h"
#include "documentflow/TDMREPORT.h"

#include "documents/TDMBELEG.h"

#include "core/app/ErrorTags.h"
#include "core/app/ParameterValues.h"
#include "core/app/Prompts.h"
#include "core/db/Catalogue.h"
#include "core/db/DataSetModel.h"
#include "core/report/DataSetSource.h"
#include "core/report/TemplateStore.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolButton>

namespace kh {

namespace {

// First entry of the printer list. DruckenClick compares the chosen text with it and passes an
// empty printer name instead, so both places must use this one constant.
const QString kStandarddrucker = QStringLiteral("<Standarddrucker>");

// Builds a read-only grid model from pairs of field name and column title. The order of the pairs
// fixes the column numbers, which other code uses as plain indexes.
kh::db::DataSetModel* model(kh::db::DataSet& ds, QObject* owner,
                            const std::vector<std::pair<const char*, const char*>>& columns)
{
    auto* m = new kh::db::DataSetModel(ds, owner);
    m->setReadOnly(true);
    QStringList names;
    for (const auto& [f, t] : columns)
        names << QString::fromLatin1(f);
    // The columns are set before their titles, because each title is assigned by the name of a
    // field already chosen here.
    m->setColumns(names);
    for (const auto& [f, t] : columns)
        m->setColumnTitle(QString::fromLatin1(f), QString::fromUtf8(t));
    return m;
}

} // namespace

// Builds the controls and connects them, but opens no table; that waits for FormActivate. The data
// module and the report module are kept as references, so both must outlive the window.
TFrm_Belegdruck::TFrm_Belegdruck(TDMBELEG& belege, TDMREPORT& report, BelegdruckFensterDienste dienste, QWidget* parent)
    : TFrm_Standard(parent)
    , m_belege(belege)
    , m_report(report)
    , m_dienste(std::move(dienste))
{
    setObjectName(QStringLiteral("Frm_Belegdruck"));
    setWindowTitle(QStringLiteral("Belegdruck"));
    DesignWidth = 750;
    DesignHeight = 530;
    auto* all = new QVBoxLayout(Client);
    auto* toolbar = new QHBoxLayout;
    SB_Aktualisieren = new QPushButton(QStringLiteral("Datenansicht aktualisieren"), Client);
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    Navigator = new DBNavigator(Client, DBNavigator::Moving);
    // The navigator moves the same table the grid shows. Its current record is also the one the
    // preview prints.
    Navigator->setDataSet(&belege.TB_Beleg);
    SB_Bildschirm = new QPushButton(QStringLiteral("Bildschirm"), Client);
    SB_PDF = new QPushButton(QStringLiteral("PDF-Export"), Client);
    for (QWidget* w : std::initializer_list<QWidget*>{SB_Aktualisieren, SB_Drucken, Navigator, SB_Bildschirm, SB_PDF})
        toolbar->addWidget(w);
    toolbar->addStretch();
    all->addLayout(toolbar);

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Belegnummer suchen"), Client));
    E_Suchen = new QLineEdit(Client);
    search->addWidget(E_Suchen);
    CB_Positionen = new QCheckBox(QStringLiteral("Belegpositionen anzeigen"), Client);
    search->addWidget(CB_Positionen);
    search->addStretch();
    all->addLayout(search);

    auto* groups = new QHBoxLayout;
    auto* druck = new QGroupBox(QStringLiteral("Druckoptionen"), Client);
    auto* df = new QFormLayout(druck);
    CB_Drucker = new QComboBox(druck);
    SE_Kopien = new QSpinBox(druck);
    // At least one copy is guaranteed by the range; the value goes unchanged into kopienJobs.
    SE_Kopien->setRange(1, 99);
    SE_Kopien->setValue(1);
    LB_Formulare = new QListWidget(druck);
    CB_PfandExtra = new QCheckBox(QStringLiteral("Pfand extra (formularabhängig)"), druck);
    CB_Druckdialog = new QCheckBox(QStringLiteral("Mit Druckdialog"), druck);
    df->addRow(QStringLiteral("Drucker"), CB_Drucker);
    df->addRow(QStringLiteral("Kopien"), SE_Kopien);
    df->addRow(QStringLiteral("Formular auswählen"), LB_Formulare);
    df->addRow(CB_PfandExtra);
    df->addRow(CB_Druckdialog);
    groups->addWidget(druck);
    auto* filter = new QGroupBox(QStringLiteral("Filteroptionen"), Client);
    auto* ff = new QFormLayout(filter);
    CB_Belegarten = new QComboBox(filter);
    // Entries are added in the order of belegdruckArten(), so the combo index doubles as the index
    // into that list in FilterSetzen, formulareListen and BelegartenChange. Sorting the entries or
    // inserting one only here would pick the wrong kind.
    for (const BelegdruckArt& a : belegdruckArten())
        CB_Belegarten->addItem(a.eintrag);
    CB_NurNichtGedruckt = new QCheckBox(QStringLiteral("Nur nicht gedruckte Belege"), filter);
    // Both ends start at today, so the first FilterSetzen on activation asks for today's documents
    // only.
    DE_Von = new QDateEdit(QDate::currentDate(), filter);
    DE_Bis = new QDateEdit(QDate::currentDate(), filter);
    for (QDateEdit* d : {DE_Von, DE_Bis}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
    }
    E_Adresse = new QLineEdit(filter);
    // Accepts nothing or up to six digits. An empty field is valid input and reaches the filter as
    // an empty address number.
    E_Adresse->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), E_Adresse));
    SB_Adresse = new QToolButton(filter);
    SB_Adresse->setText(QStringLiteral("..."));
    SB_Adresse->setPopupMode(QToolButton::InstantPopup);
    auto* adrMenu = new QMenu(SB_Adresse);
    // Runs one of the address searches and takes over its result. A service that is not set, or a
    // null or empty answer, leaves the number already entered as it was.
    const auto pick = [this](const std::function<QVariant()>& suche) {
        if (!suche)
            return;
        const QVariant v = suche();
        if (!v.isNull() && !v.toString().isEmpty())
            E_Adresse->setText(v.toString());
    };
    // The helper is captured by value because it is a local of the constructor, while the menu
    // action runs long afterwards.
    adrMenu->addAction(QStringLiteral("Kunden"), this, [this, pick] { pick(m_dienste.sucheKunden); });
    adrMenu->addAction(QStringLiteral("Lieferanten"), this, [this, pick] { pick(m_dienste.sucheLiefer); });
    SB_Adresse->setMenu(adrMenu);
    auto* adr = new QHBoxLayout;
    adr->addWidget(E_Adresse);
    adr->addWidget(SB_Adresse);
    ff->addRow(QStringLiteral("Belegarten"), CB_Belegarten);
    ff->addRow(CB_NurNichtGedruckt);
    ff->addRow(QStringLiteral("Von Belegdatum"), DE_Von);
    ff->addRow(QStringLiteral("Bis Belegdatum"), DE_Bis);
    ff->addRow(QStringLiteral("Adressnummer"), adr);
    groups->addWidget(filter);
    all->addLayout(groups);
    all->addWidget(new QLabel(QStringLiteral("<<<<    mit Strg-Maus oder Umschalt-Cursor Belege markieren  >>>>"), Client));

    GridBelege = new DBGrid(Client);
    GridBelege->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GridBelege->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Column positions matter here: counted from 0, BE_NUMMER is 7 and BE_LFDNR is 10, and
    // markierungAnpassen reads both by these numbers. Inserting or moving a column means adjusting
    // them there and in the hidden column below.
    GridBelege->setModel(model(belege.TB_Beleg, this,
                               {{"BE_KENNZEICHEN", "A"}, {"BE_BELEGART", "T"}, {"BE_AUSGEDRUCKT", "Druck"},
                                {"BE_DRUCKDATUM", "Druckdatum"}, {"BE_ADRESSNR", "Adress-Nr"}, {"BE_DATUM", "Belegdatum"},
                                {"BE_LIEFDAT", "Lieferdatum"}, {"BE_NUMMER", "Beleg-Nr"}, {"BE_NAME1", "Name"},
                                {"BE_BRUTTO", "Rechnungsbetrag"}, {"BE_LFDNR", "LFDNR"}}));
    // BE_LFDNR is needed to identify a marked row, so it stays in the model and is only hidden
    // from view.
    GridBelege->setColumnHidden(10, true);
    all->addWidget(GridBelege, 1);
    GridPositionen = new DBGrid(Client);
    GridPositionen->setModel(model(belege.TB_BELEGPOS, this,
                                   {{"BP_POSART", "A"}, {"BP_HAUPTARTIKEL", "Artikel"}, {"BP_BEZEICHNUNG", "Bezeichnug"},
                                    {"BP_KART_ANZAHL", "K.-Anz."}, {"BP_ST_KG", "St.-Kg"}, {"BP_MENGE", "Menge"},
                                    {"BP_EINZELPREIS", "E.-Preis"}, {"BP_ENTSORGUNG", "Ents."}, {"BP_RABATT", "Rabatt"},
                                    {"BP_VERGUETUNG", "Verg."}, {"BP_SS", "S"}, {"BP_NETTO", "Gesamt"}}));
    // Starts collapsed to match the unticked checkbox; toggling that switches visibility and
    // height together, 120 when shown and 0 when hidden.
    GridPositionen->setFixedHeight(0);
    GridPositionen->hide();
    all->addWidget(GridPositionen);

    runTagged(QStringLiteral("BD-(1) "), [&] {
        // Added before the installed printers, so the list has an entry to select even if no
        // printer query is available.
        CB_Drucker->addItem(kStandarddrucker);
        if (printerAccess().printers)
            CB_Drucker->addItems(printerAccess().printers());
        CB_Drucker->setCurrentIndex(0);
        m_shown = std::make_unique<ShownPipelines>(m_report);
        // The report receives the pipelines by registration and the main one by its user name.
        // They have no data yet; bind gives them their sources on activation.
        m_report.addPipelines(ppReport.Pipelines);
        ppReport.MainPipeline = m_report.BDEP_Beleg.userName();
    });

    // The empty tag adds no number of its own here; steps further down, such as loading the
    // template in vorbereiten, carry their own.
    connect(SB_Aktualisieren, &QPushButton::clicked, this, [this] { runTagged(QString(), [&] { FilterSetzen(); }); });
    connect(SB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QString(), [&] { DruckenClick(); }); });
    connect(SB_PDF, &QPushButton::clicked, this, [this] { runTagged(QString(), [&] { PdfExportClick(); }); });
    connect(SB_Bildschirm, &QPushButton::clicked, this, [this] { runTagged(QString(), [&] { BildschirmClick(); }); });
    // Connected after the list was filled, so adding the first entry above does not already
    // trigger BelegartenChange.
    connect(CB_Belegarten, &QComboBox::currentIndexChanged, this,
            [this] { runTagged(QStringLiteral("BD-(7) "), [&] { BelegartenChange(); }); });
    connect(CB_Positionen, &QCheckBox::toggled, this, [this](bool on) {
        GridPositionen->setVisible(on);
        GridPositionen->setFixedHeight(on ? 120 : 0);
    });
    // The selection model exists only once setModel has run, and Qt replaces it with every new
    // setModel. Giving the grid another model later would silently cut this connection, and marks
    // would no longer be recorded.
    connect(GridBelege->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { markierungAnpassen(); });
    // The document is taken from the table's current record, not from the clicked index, so this
    // depends on grid and table standing on the same row.
    connect(GridBelege, &QTableView::doubleClicked, this, [this] {
        runTagged(QStringLiteral("BD-(10) "), [&] {
            kh::db::DataSet& be = m_belege.TB_Beleg;
            if (m_dienste.belegInfo && be.Active() && !be.IsEmpty())
                m_dienste.belegInfo(be.FieldByName(QStringLiteral("BE_KENNZEICHEN")).asString(),
                                    be.FieldByName(QStringLiteral("BE_BELEGART")).asString(),
                                    be.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
        });
    });
    GridBelege->installEventFilter(this);
    E_Suchen->installEventFilter(this);
    GridBelege->horizontalHeader()->setSectionsClickable(true);
    connect(GridBelege->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { runTagged(QString(), [&] { SortierenNach(column); }); });
    // Reacts to typing only, not to text set by code, and searches after each keystroke: entering
    // 123 looks for 1, then 12, then 123. Text that is not a number, including an emptied field,
    // leaves the position alone.
    connect(E_Suchen, &QLineEdit::textEdited, this, [this](const QString& text) {
        kh::db::DataSet& be = m_belege.TB_Beleg;
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok || !be.Active())
            return;
        // Ordered by address, the number is an address.
        if (m_belege.TB_Beleg.indexFieldNames().startsWith(QLatin1String("BE_ADRESSNR"), Qt::CaseInsensitive))
            be.Locate(QStringLiteral("BE_ADRESSNR"), n);
        else
            be.Locate(QStringLiteral("BE_NUMMER"), n);
    });
}

// Detaches the pipelines even if FormClose never ran, since the report module lives on and would
// keep pointers to destroyed sources. After a normal close this only repeats the detached state.
TFrm_Belegdruck::~TFrm_Belegdruck()
{
    unbind();
}

// Wraps each table in a source and hands it to its pipeline. The pipelines get bare pointers;
// ownership stays in m_sources, so that list must not be cleared while they are still attached.
void TFrm_Belegdruck::bind()
{
    const std::pair<report::Pipeline*, kh::db::DataSet*> links[] = {
        {&m_report.BDEP_Beleg, &m_belege.TB_Beleg},         {&m_report.BDEP_BelegZ, &m_belege.Tb_BelegZ},
        {&m_report.BDEP_BelegPos, &m_belege.TB_BELEGPOS},   {&m_report.BDEP_Auftrag, &m_belege.Tb_Auftrag},
        {&m_report.BDEP_AdrPfand, &m_belege.Tb_AdrPfand},   {&m_report.BDEP_BelegPosPF, &m_belege.MT_belegPosPF},
        {&m_report.BDEP_OPListe, &m_belege.Qy_OPListe}};
    m_sources.clear();
    for (const auto& [pipe, ds] : links) {
        // The vector may move its unique_ptrs as it grows, but the sources themselves stay in
        // place, so pointers already handed out remain valid.
        m_sources.push_back(std::make_unique<report::DataSetSource>(*ds));
        pipe->setSource(m_sources.back().get());
    }
    // One print is one document.
    m_report.BDEP_Beleg.setRange(report::PipelineRange::CurrentRecord);
}

// Reverses bind. The main pipeline also goes back to all records, because it is shared and should
// not keep the one-document range of this window.
void TFrm_Belegdruck::unbind()
{
    // Pointers are taken out of the pipelines first and the sources destroyed last; the other
    // order would leave the pipelines pointing at freed objects for a while.
    for (report::Pipeline* p : {&m_report.BDEP_Beleg, &m_report.BDEP_BelegZ, &m_report.BDEP_BelegPos, &m_report.BDEP_Auftrag,
                                &m_report.BDEP_AdrPfand, &m_report.BDEP_BelegPosPF, &m_report.BDEP_OPListe})
        p->setSource(nullptr);
    m_report.BDEP_Beleg.setRange(report::PipelineRange::AllRecords);
    m_sources.clear();
}

void TFrm_Belegdruck::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_aktiviert)
        return;
    // Set before the work starts, so the setup is tried once only; if a table fails to open, a
    // later activation does not repeat it.
    m_aktiviert = true;
    runTagged(QStringLiteral("BD-(2) "), [&] {
        m_belege.TB_Beleg.Open();
        m_belege.TB_BELEGPOS.Open();
        m_belege.Tb_BelegZ.Open();
        m_belege.Tb_Auftrag.Open();
        m_belege.Tb_AdrPfand.Open();
        m_belege.Qy_OPListe.Open();
        m_report.OpenDruckDaten();
        const QString vk = m_dienste.vkOptionen ? m_dienste.vkOptionen() : QString();
        // Option 14 gives the starting state. The box is locked at first and can only be enabled
        // by BelegartenChange, yet its tick counts for printing even while locked.
        CB_PfandExtra->setChecked(optionOn(vk, 14));
        CB_PfandExtra->setEnabled(false);
        {
            // With signals blocked, choosing the first kind cannot run BelegartenChange, which
            // might clear the tick just set from the option. The template list it would have
            // filled is built explicitly below.
            const QSignalBlocker block(CB_Belegarten);
            CB_Belegarten->setCurrentIndex(0);
        }
        FilterSetzen();
        formulareListen();
        // Comes last, so the pipelines receive their sources only after the tables are open and
        // filtered.
        bind();
    });
}

// Closes the data and releases the report once; further calls return at the flag.
void TFrm_Belegdruck::FormClose()
{
    if (m_geschlossen)
        return;
    m_geschlossen = true;
    try {
        withTag(QStringLiteral("BD-(3) "), [&] {
            m_belege.Qy_OPListe.Close();
            m_belege.TB_Beleg.connection()->closeAllDataSets();
            m_belege.MT_belegPosPF.Close();
            m_belege.SetPosFilter(false);
        });
    } catch (const std::exception& e) {
        unbind();
        m_shown.reset();
        TFrm_Standard::FormClose();
        reportError(QString::fromUtf8(e.what()));
        return;
    }
    unbind();
    m_shown.reset();
    TFrm_Standard::FormClose();
}

void TFrm_Belegdruck::formulareListen()
{
    // The combo reports -1 when nothing is selected; that is treated as the first kind.
    const int k = std::max(0, CB_Belegarten->currentIndex());
    const QString dir = m_dienste.reportVerzeichnis ? m_dienste.reportVerzeichnis() : QString();
    // Clearing also drops the chosen template, so after a change of kind the user has to pick one
    // again before vorbereiten lets a run start.
    LB_Formulare->clear();
    LB_Formulare->addItems(report::listTemplates(dir, belegdruckArten().value(k).maske));
}

// Adapts the templates and the deposit option to the new kind. The document list itself stays as
// it is until FilterSetzen runs from the refresh button.
void TFrm_Belegdruck::BelegartenChange()
{
    formulareListen();
    const bool moeglich = pfandExtraMoeglich(CB_Belegarten->currentIndex());
    // An impossible option must be unticked as well as locked, because the runs read the tick and
    // not the enabled state. Changing back to a suitable kind unlocks it but does not restore the
    // tick.
    if (!moeglich)
        CB_PfandExtra->setChecked(false);
    CB_PfandExtra->setEnabled(moeglich);
}

// Copies the filter fields into the data module, lets it apply them and then drops all marks. If
// applying fails, the progress display is ended, the error passes on to the caller and the marks
// remain.
void TFrm_Belegdruck::FilterSetzen()
{
    const int k = std::max(0, CB_Belegarten->currentIndex());
    const BelegdruckArt& art = belegdruckArten()[k];
    if (m_dienste.fortschrittStart)
        m_dienste.fortschrittStart(QStringLiteral("Filter setzen"), 0);
    const auto ende = [this] {
        if (m_dienste.fortschrittEnde)
            m_dienste.fortschrittEnde();
    };
    try {
        m_belege.Filter.richtung = art.richtung;
        m_belege.Filter.belegArt = art.belegArt;
        m_belege.Filter.nurUngedruckt = CB_NurNichtGedruckt->isChecked();
        m_belege.Filter.adressNr = E_Adresse->text().trimmed();
        m_belege.Filter.datumVon = DE_Von->date();
        m_belege.Filter.datumBis = DE_Bis->date();
        m_belege.SetBelegFilter(true);
    } catch (...) {
        ende();
        throw;
    }
    ende();
    // The marks belong to the list they were made in.
    GridBelege->clearSelection();
    // Clearing the selection normally empties this list through markierungAnpassen; doing it here
    // too covers the case where no selection change is signalled.
    m_markiert.clear();
}

// Merges the current grid selection into m_markiert, matching rows by BE_LFDNR. With 12 and 5
// marked earlier and the grid now returning 5, 9, 12, the first pass keeps 12, 5 and the second
// appends 9, giving 12, 5, 9. The batch receives the documents in that order.
void TFrm_Belegdruck::markierungAnpassen()
{
    auto* m = static_cast<kh::db::DataSetModel*>(GridBelege->model());
    QList<BelegMarke> jetzt;
    // selectedRows(10) returns, for each selected row, the index of its hidden BE_LFDNR cell, so
    // data(row) is already the key; the document number is fetched from column 7 of the same row.
    for (const QModelIndex& row : GridBelege->selectionModel()->selectedRows(10))
        jetzt << BelegMarke{m->data(row).toLongLong(), m->data(m->index(row.row(), 7)).toLongLong()};
    // Kept in marking order: those still marked stay where they were, new ones go last.
    QList<BelegMarke> neu;
    for (const BelegMarke& alt : m_markiert)
        for (const BelegMarke& j : jetzt)
            if (j.lfdnr == alt.lfdnr)
                neu << alt;
    for (const BelegMarke& j : jetzt) {
        bool da = false;
        for (const BelegMarke& n : neu)
            da = da || n.lfdnr == j.lfdnr;
        if (!da)
            neu << j;
    }
    m_markiert = neu;
}

// Common gate for printing, export and preview: checks the choices, then sets printer and device
// and loads the template. False means the user has already been told why, so callers just return.
bool TFrm_Belegdruck::vorbereiten(const QString& device)
{
    if (LB_Formulare->count() == 0) {
        showInformation(QStringLiteral("keine Formulare im Datenverzeichnis !"));
        return false;
    }
    if (!LB_Formulare->currentItem()) {
        showInformation(QStringLiteral("Formular auswählen !"));
        LB_Formulare->setFocus();
        return false;
    }
    // Thrown rather than returned as false, so it reaches the user through the caller's error
    // handling like other failures.
    if (CB_Drucker->currentIndex() < 0)
        throw TaggedError(QStringLiteral("BD-(4)kein Drucker installiert !"));
    ppReport.PrinterName = CB_Drucker->currentText();
    ppReport.DeviceType = device;
    const QString dir = m_dienste.reportVerzeichnis ? m_dienste.reportVerzeichnis() : QString();
    // The template is read again for each run, so the report always matches the entry selected at
    // that moment.
    withTag(QStringLiteral("BD-(5) "), [&] { ppReport.LoadFromFile(report::templatePath(dir, LB_Formulare->currentItem()->text())); });
    return true;
}

// Builds a batch run on the shared tables and report, with callbacks into this window. The
// callbacks capture this, so the run must not outlive the window; callers use it as a temporary.
Belegdruck TFrm_Belegdruck::lauf()
{
    BelegdruckDienste d;
    d.erzeugen = [this] { return ppReport.Generate(); };
    d.meldung = [](const QString& text) { showInformation(text); };
    // True asks the run to stop. Without a progress service the answer is always false, so nothing
    // interrupts the batch.
    d.schritt = [this](int position, const QString& text) {
        return m_dienste.fortschritt && m_dienste.fortschritt(position, text);
    };
    return Belegdruck(m_belege, m_report, d);
}

void TFrm_Belegdruck::DruckenClick()
{
    if (!vorbereiten(report::DevicePrinter))
        return;
    if (!askYesNo(QStringLiteral("Mit Druck beginnen ?")) || m_markiert.isEmpty())
        return;
    // "<Standarddrucker>" is the system's default printer.
    const QString printer = CB_Drucker->currentText() == kStandarddrucker ? QString() : CB_Drucker->currentText();
    // A copy, because the selection handler rewrites m_markiert whenever the grid selection
    // changes, and the batch needs a fixed list that matches the maximum given to the progress
    // display.
    const QList<BelegMarke> marks = m_markiert;
    if (m_dienste.fortschrittStart)
        m_dienste.fortschrittStart(QStringLiteral("Belegdruck"), static_cast<int>(marks.size()));
    try {
        lauf().Drucken(marks, kopienJobs(printer, SE_Kopien->value(), false, 1), CB_PfandExtra->isChecked(),
                       CB_Druckdialog->isChecked());
    } catch (...) {
        if (m_dienste.fortschrittEnde)
            m_dienste.fortschrittEnde();
        throw;
    }
    if (m_dienste.fortschrittEnde)
        m_dienste.fortschrittEnde();
    const QString vk = m_dienste.vkOptionen ? m_dienste.vkOptionen() : QString();
    // With option 52 set, a print that ended without an exception is followed by the export. It
    // goes through its own checks and question and reads the marks afresh.
    if (optionOn(vk, 52))
        PdfExportClick();
}

// Reached from its button and from DruckenClick, so it tests option 52 itself. The template is
// prepared for the printer device as in printing; the archive directory goes to the run, not to
// the report.
void TFrm_Belegdruck::PdfExportClick()
{
    const QString vk = m_dienste.vkOptionen ? m_dienste.vkOptionen() : QString();
    if (!optionOn(vk, 52)) {
        showInformation(QStringLiteral("Parameter für den PDF-Export nicht gesetzt"));
        return;
    }
    if (!vorbereiten(report::DevicePrinter))
        return;
    if (!askYesNo(QStringLiteral("Mit PDF-Export beginnen?")) || m_markiert.isEmpty())
        return;
    const QList<BelegMarke> marks = m_markiert;
    if (m_dienste.fortschrittStart)
        m_dienste.fortschrittStart(QStringLiteral("Belegdruck PDF-Export"), static_cast<int>(marks.size()));
    const auto ende = [this] {
        if (m_dienste.fortschrittEnde)
            m_dienste.fortschrittEnde();
    };
    try {
        lauf().PdfExport(marks, m_dienste.archivVerzeichnis ? m_dienste.archivVerzeichnis() : QString(),
                         CB_PfandExtra->isChecked());
    } catch (...) {
        ende();
        throw;
    }
    ende();
}

// Returning true consumes the key; anything not handled here goes on to the base class. In the
// search field Page Up and Page Down jump to the first and last document rather than by a page.
bool TFrm_Belegdruck::eventFilter(QObject* watched, QEvent* event)
{
    // The search field moves through the list with the paging and arrow keys.
    if (watched == E_Suchen && event->type() == QEvent::KeyRelease) {
        kh::db::DataSet& be = m_belege.TB_Beleg;
        if (be.Active()) {
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_PageUp: be.First(); return true;
            case Qt::Key_PageDown: be.Last(); return true;
            case Qt::Key_Up: be.Prior(); return true;
            case Qt::Key_Down: be.Next(); return true;
            default: break;
            }
        }
    }
    if (watched == GridBelege && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F3) {
            // Without a current cell the column is -1, which Suchen turns away.
            Suchen(GridBelege->currentIndex().column());
            return true;
        }
        if (key == Qt::Key_F4) {
            // Asked for like F3, and nothing is done with the answer.
            auto* m = static_cast<kh::db::DataSetModel*>(GridBelege->model());
            const QString field = m_belege.TB_Beleg.fieldNames().value(m->fieldIndexOfColumn(GridBelege->currentIndex().column()));
            if (m_dienste.suchtext && !field.isEmpty())
                m_dienste.suchtext(QStringLiteral("Suchen nach : ") + field);
            return true;
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

void TFrm_Belegdruck::Suchen(int column)
{
    auto* m = static_cast<kh::db::DataSetModel*>(GridBelege->model());
    kh::db::DataSet& be = m_belege.TB_Beleg;
    if (!m_dienste.suchtext || !be.Active() || column < 0)
        return;
    // Grid columns are a chosen subset in their own order, so the column number must first be
    // translated into a field index. An index outside the list yields an empty name, which ends
    // the search.
    const QString field = be.fieldNames().value(m->fieldIndexOfColumn(column));
    if (field.isEmpty())
        return;
    const QString answer = m_dienste.suchtext(QStringLiteral("Suchen nach : ") + field);
    if (answer.isEmpty())
        return;
    runTagged(QString(), [&] {
        bool keinDatum = false;
        // BelegSuchen does the walking and calls back to ask whether to go on. An answer that is
        // no valid date comes back through the flag and is reported after the search has returned.
        BelegSuchen(be, field, answer, [] { return askYesNo(QStringLiteral("weiter")); }, &keinDatum);
        if (keinDatum)
            showInformation(QStringLiteral("ungültiges Datum"));
    });
}

void TFrm_Belegdruck::SortierenNach(int column)
{
    auto* m = static_cast<kh::db::DataSetModel*>(GridBelege->model());
    kh::db::Table& be = m_belege.TB_Beleg;
    const QString field = be.fieldNames().value(m->fieldIndexOfColumn(column));
    if (field.isEmpty() || !be.connection())
        return;
    // The first index whose leading column is the clicked field wins, ignoring case. Clicking
    // BE_ADRESSNR with an index on BE_ADRESSNR and BE_DATUM sets "BE_ADRESSNR;BE_DATUM"; the
    // search field tests the start of that string and from then on looks for addresses instead of
    // document numbers.
    for (const kh::db::IndexInfo& index : be.connection()->tableIndexes(QStringLiteral("BELEG"))) {
        if (!index.columns.isEmpty() && index.columns.first().compare(field, Qt::CaseInsensitive) == 0) {
            be.setIndexFieldNames(index.columns.join(QLatin1Char(';')));
            return;
        }
    }
    showInformation(QStringLiteral("%1 nicht vorhanden !").arg(field));
}

// Previews the table's current record and ignores the marks, as bind limits the main pipeline to
// one record.
void TFrm_Belegdruck::BildschirmClick()
{
    if (!vorbereiten(report::DeviceScreen))
        return;
    // Stands outside the try block on purpose of scope: errors while preparing the data still
    // reach the user, and only those from the preview itself are swallowed.
    lauf().Vorbereiten(CB_PfandExtra->isChecked());
    try {
        ppReport.Print();
    } catch (...) {
        // The preview's own troubles stay in the preview.
    }
}

} // namespace kh
