/*
 * Builds the window for lots and keeps three grids, for purchase lines, lots and sales lines, on
 * the queries of one TDMPOS module. The constructor only creates and connects the widgets; the
 * queries are opened on the first FormActivate, and FormClose closes the whole connection again.
 * Button handlers copy the entries into fields of the module and then let the module filter,
 * check, mark or delete. Dialogs, searches and the rights check come in as std::function members
 * which may be empty, so they are tested before each call. A listener on the purchase query keeps
 * the two labels above its grid up to date.
 */
#include "stock/ListDates.h"
#include "stock/ui/TFrm_Positionsverwaltung.h"

#include "stock/OPListen.h"
#include "stock/TDMPOS.h"
#include "stock/ui/StockGrids.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/UiServices.h"
#include "core/ui/PickKey.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>

namespace kh {

namespace {

// The lot grid edits only "Erl." and "EK-Kolli".
class LotModel : public kh::db::DataSetModel
{
public:
    using DataSetModel::DataSetModel;
    // Takes the flags of the base model and removes editing and ticking from the columns that are
    // not on the short list, so a column added to the grid later is read-only until its field is
    // named here.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags fl = DataSetModel::flags(index);
        // A grid column is not the field number, so it is translated first. An index outside the
        // name list gives an empty name, which matches neither field and leaves the cell
        // read-only.
        const QString name = dataSet().fieldNames().value(fieldIndexOfColumn(index.column()));
        if (name != QLatin1String("PA_ERLEDIGT") && name != QLatin1String("PA_EKKOLLI"))
            fl &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        return fl;
    }
};

// Runs a search and puts its answer into the field. The old text stays when no search is set or
// when the answer is null or an empty string, as after a search without a choice.
void pick(QLineEdit* edit, const std::function<QVariant()>& suche)
{
    if (!suche)
        return;
    const QVariant v = suche();
    if (!v.isNull() && !v.toString().isEmpty())
        edit->setText(v.toString());
}

} // namespace

// The module is kept as a reference and has to outlive the window. No query is opened here, and
// the service members are still empty at this point; the lambdas below read them through this when
// they run, so they can be assigned after construction.
TFrm_Positionsverwaltung::TFrm_Positionsverwaltung(TDMPOS& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("Frm_Positionsverwaltung"));
    setWindowTitle(QStringLiteral("Partieverwaltung"));
    DesignWidth = 855;
    DesignHeight = 630;
    auto* all = new QVBoxLayout(Client);

    auto* toolbar = new QHBoxLayout;
    SB_Drucken = new QToolButton(Client);
    SB_Drucken->setText(QStringLiteral("Drucken"));
    SB_Drucken->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(SB_Drucken);
    menu->addAction(QStringLiteral("Alle Partien"), this, [this] { Druck(true); });
    menu->addAction(QStringLiteral("Aktuelle Partie"), this, [this] { Druck(false); });
    SB_Drucken->setMenu(menu);
    SB_Archivieren = new QPushButton(QStringLiteral("Partien archivieren"), Client);
    SB_Pruefen = new QPushButton(QStringLiteral("Partie prüfen"), Client);
    Navigator = new DBNavigator(Client, DBNavigator::Buttons(DBNavigator::Moving | DBNavigator::Delete |
                                                             DBNavigator::Post | DBNavigator::Cancel));
    Navigator->setDataSet(&module.Qy_Partie);
    // Answers false for Delete unless the user holds right 8, the same right SB_LoeschenClick asks
    // for. Without a CheckUserRecht function Delete is refused as well; the other buttons get
    // true.
    Navigator->beforeAction = [this](DBNavigator::Button b) {
        return b != DBNavigator::Delete || (CheckUserRecht && CheckUserRecht(8));
    };
    SB_Loeschen = new QPushButton(QStringLiteral("erledigte Partien löschen"), Client);
    SB_Kennzeichnen = new QPushButton(QStringLiteral("Alle kennzeichnen"), Client);
    toolbar->addWidget(SB_Drucken);
    for (QWidget* w : std::initializer_list<QWidget*>{SB_Archivieren, SB_Pruefen, Navigator, SB_Loeschen, SB_Kennzeichnen})
        toolbar->addWidget(w);
    toolbar->addStretch();
    all->addLayout(toolbar);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    LB_Suchen = new QLabel(QStringLiteral("Suchen nach Partienummer"), Client);
    E_Suchen = new QLineEdit(Client);
    left->addWidget(LB_Suchen);
    left->addWidget(E_Suchen);
    // The group box is the parent of its radio buttons, and Qt makes radio buttons exclusive among
    // siblings. Sorting and filter need separate parents, or a choice in one group would clear the
    // choice in the other.
    auto* sort = new QGroupBox(QStringLiteral("Sortierung"), Client);
    auto* sortLayout = new QVBoxLayout(sort);
    RB_Partienummer = new QRadioButton(QStringLiteral("Partienummer"), sort);
    RB_Artikelnummer = new QRadioButton(QStringLiteral("Artikelnummer"), sort);
    RB_Partienummer->setChecked(true);
    sortLayout->addWidget(RB_Partienummer);
    sortLayout->addWidget(RB_Artikelnummer);
    left->addWidget(sort);
    auto* filter = new QGroupBox(QStringLiteral("Filter"), Client);
    auto* form = new QFormLayout(filter);
    CE_Lieferant = new QLineEdit(QStringLiteral("0"), filter);
    CE_Artikel = new QLineEdit(filter);
    DE_Von = new QLineEdit(filter);
    DE_Bis = new QLineEdit(filter);
    form->addRow(QStringLiteral("Liefer-Nr."), CE_Lieferant);
    form->addRow(QStringLiteral("Artikel-Nr"), CE_Artikel);
    form->addRow(QStringLiteral("Von EK-Datum"), DE_Von);
    form->addRow(QStringLiteral("Bis EK-Datum"), DE_Bis);
    // The search is looked up when F4 is pressed, not now, so a function assigned to SucheLiefer
    // later is the one that runs.
    onF4(CE_Lieferant, [this] { pick(CE_Lieferant, SucheLiefer); });
    onF4(CE_Artikel, [this] { pick(CE_Artikel, SucheArtikel); });
    // The order of these texts is a rule: the position in RG_Filter becomes m_module.Selektion in
    // SB_FilterClick, and FilterGruppeClick tests position 1. With "Nur offene" ticked, for
    // example, Selektion becomes 2. A new choice in the middle would shift the numbers.
    for (const char* t : {"Alle Partien", "Nur erledigte ", "Nur offene", "Bestand <= 0"}) {
        auto* rb = new QRadioButton(QString::fromUtf8(t), filter);
        RG_Filter << rb;
        form->addRow(rb);
        connect(rb, &QRadioButton::clicked, this, [this] { FilterGruppeClick(); });
    }
    RG_Filter.first()->setChecked(true);
    SB_Filter = new QPushButton(QStringLiteral("Filter aktualisieren"), filter);
    form->addRow(SB_Filter);
    left->addWidget(filter);
    left->addStretch();
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* info = new QHBoxLayout;
    LB_Hauptartikel = new QLabel(Client);
    LB_Bezeichnung = new QLabel(Client);
    info->addWidget(LB_Hauptartikel);
    info->addWidget(LB_Bezeichnung, 1);
    right->addLayout(info);
    GridEK = new DBGrid(Client);
    GridEK->setModel(columnsModel(module.Qy_BelegPosEK, this,
                                  {{"BP_BELEGART", "BA"}, {"BP_ADRESSNR", "Lieferant"}, {"BE_NAME1", "Name"},
                                   {"BP_DATUM", "Datum"}, {"BP_BELEGNUMMER", "Beleg-Nr."}, {"BP_KART_ANZAHL", "Kolli"},
                                   {"BP_ST_KG", "St/Kg"}, {"BP_MENGE", "Menge"}, {"BP_EINZELPREIS", "EK-Preis"},
                                   {"BP_LMENGE", "L-Menge"}, {"BP_LWERT", "L-Wert"}, {"BP_LPREIS", "L-Preis"},
                                   {"BP_NETTO", "Nettowert"}}));
    right->addWidget(GridEK);
    // Created after the two labels, because from now on an event of the purchase query can call
    // ekZeileZeigen(), which writes to them.
    m_ekZeile = std::make_unique<EKZeileFolgen>(module.Qy_BelegPosEK, *this);
    top->addLayout(right, 1);
    all->addLayout(top);

    GridPartie = new TCheckDBGrid(Client);
    auto* lots = new LotModel(module.Qy_Partie, this);
    // Pairs of field name and column title, in the order shown on screen. The titles are read as
    // UTF-8 because of the umlaut in "Erlös"; the field names are plain ASCII.
    const std::pair<const char*, const char*> lotColumns[] = {
        {"PA_ERLEDIGT", "Erl."},    {"PA_NUMMER", "Partie"},     {"PA_ARTIKEL", "Artikel"},   {"PA_TEXT", "Text"},
        {"PA_EKBELEG", "EK-Beleg"}, {"PA_EKDATUM", "EK-Datum"},  {"PA_EKKOLLI", "EK-Kolli"},  {"PA_EKMENGE", "EK-Menge"},
        {"PA_EKPREIS", "EK-Preis"}, {"PA_EKWERT", "EK-Wert"},    {"PA_VKKOLLI", "VK-Kolli"},  {"PA_VKMENGE", "VK-Menge"},
        {"PA_VKWERT", "VK-Wert"},   {"PA_VKPREIS", "VK-Preis"},  {"PA_BESTAND", "Bestand"},   {"PA_KOLLI", "Kolli"},
        {"PA_ERLOES", "Erlös"},     {"PA_ERLPROZ", "Erlös%"}};
    QStringList names;
    for (const auto& [f, t] : lotColumns)
        names << QString::fromLatin1(f);
    lots->setColumns(names);
    for (const auto& [f, t] : lotColumns)
        lots->setColumnTitle(QString::fromLatin1(f), QString::fromUtf8(t));
    GridPartie->setModel(lots);
    // Shows the field as a tick box. It can be changed because LotModel leaves the flags of
    // PA_ERLEDIGT as they are.
    GridPartie->Columns(QStringLiteral("PA_ERLEDIGT")).setCheck(true);
    GridPartie->setAllowAppend(false);
    all->addWidget(GridPartie, 1);

    GridVK = new DBGrid(Client);
    GridVK->setToolTip(QStringLiteral("Zeigt alle Verkaufspositionen je Partie"));
    GridVK->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridVK->setModel(columnsModel(module.Qy_BelegPosVK, this,
                                  {{"BP_KENNZEICHEN", "KZ"}, {"BP_BELEGART", "A"}, {"BP_BELEGNUMMER", "Beleg-Nr."},
                                   {"BP_DATUM", "Datum"}, {"BP_ADRESSNR", "Kd-Nr."}, {"NAME", "Name"},
                                   {"BP_KART_ANZAHL", "K.-Anzahl"}, {"BP_MENGE", "Menge"}, {"BP_ST_KG", "St-Kg"},
                                   {"BP_EINZELPREIS", "E.-Preis"}, {"BP_NETTO", "Gesamt"}}));
    all->addWidget(GridVK, 1);

    // Connected to clicked and not to toggled: a change of choice toggles both buttons and would
    // read the lots twice, while clicked comes once, from the button pressed.
    connect(RB_Partienummer, &QRadioButton::clicked, this, [this] { runTagged(QString(), [&] { SortierungClick(); }); });
    connect(RB_Artikelnummer, &QRadioButton::clicked, this, [this] { runTagged(QString(), [&] { SortierungClick(); }); });
    connect(SB_Filter, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("POS-(24) "), [&] { SB_FilterClick(); }); });
    connect(SB_Pruefen, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("POS-(22) "), [&] { SB_PruefenClick(); }); });
    connect(SB_Kennzeichnen, &QPushButton::clicked, this,
            [this] { runTagged(QStringLiteral("POS-(28) "), [&] { SB_KennzeichnenClick(); }); });
    connect(SB_Loeschen, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("POS-(20) "), [&] { SB_LoeschenClick(); }); });
    connect(SB_Archivieren, &QPushButton::clicked, this, [this] { runTagged(QString(), [&] { SB_ArchivierenClick(); }); });
    // Opens the lot dialog only when there is a current lot to show; a closed or empty query makes
    // the double click do nothing.
    connect(GridPartie, &QTableView::doubleClicked, this, [this] {
        if (ZeigePartie && m_module.Qy_Partie.Active() && !m_module.Qy_Partie.IsEmpty())
            runTagged(QString(), [&] { ZeigePartie(m_module.Qy_Partie); });
    });
    // Searches while the user types; textEdited is not sent when a program sets the text. An
    // article is found by its beginning in either case, so "ab" can stop at "AB100". A lot number
    // has to match in full: typing 1234 looks for 1, 12, 123 and then 1234, and a text such as
    // "12a" is no number and moves nothing.
    connect(E_Suchen, &QLineEdit::textEdited, this, [this](const QString& text) {
        kh::db::DataSet& q = m_module.Qy_Partie;
        if (!q.Active() || text.trimmed().isEmpty())
            return;
        if (m_module.NachArtikel)
            q.Locate(QStringLiteral("PA_ARTIKEL"), text.trimmed(), kh::db::LocateOption::PartialKey | kh::db::LocateOption::CaseInsensitive);
        else if (bool ok = false; text.trimmed().toLongLong(&ok), ok)
            q.Locate(QStringLiteral("PA_NUMMER"), text.trimmed().toLongLong());
    });
}

// Shows the purchase grid's current line in the labels above it whenever the
// line changes: moved, re-read, edited, opened or closed.
class TFrm_Positionsverwaltung::EKZeileFolgen : public kh::db::DataSetListener
{
public:
    // Registers with the query on construction, so the object's lifetime is the time during which
    // the labels are updated.
    EKZeileFolgen(kh::db::DataSet& ds, TFrm_Positionsverwaltung& window) : m_window(window) { ds.addListener(this); }
    ~EKZeileFolgen() override { stopListening(); }
    void dataSetEvent(kh::db::DataSet&, kh::db::DataSetEvent, const kh::db::Field*) override { m_window.ekZeileZeigen(); }

private:
    TFrm_Positionsverwaltung& m_window;
};

// Ends the listening while the labels still exist. The child widgets are destroyed later, in the
// QWidget base destructor, so no event can reach ekZeileZeigen() after they are gone.
TFrm_Positionsverwaltung::~TFrm_Positionsverwaltung()
{
    m_ekZeile.reset();
}

// Reads both texts from the current purchase line. A closed query, an empty one or a missing field
// gives an empty text, so the labels never keep the words of an earlier line.
void TFrm_Positionsverwaltung::ekZeileZeigen()
{
    kh::db::DataSet& ek = m_module.Qy_BelegPosEK;
    const bool zeile = ek.Active() && !ek.IsEmpty();
    const auto text = [&](const char* name) {
        const kh::db::Field* f = zeile ? ek.FindField(QString::fromLatin1(name)) : nullptr;
        return f ? f->asString() : QString();
    };
    LB_Hauptartikel->setText(text("BP_HAUPTARTIKEL"));
    LB_Bezeichnung->setText(text("BP_BEZEICHNUNG"));
}

// Used for the first show and again by SB_LoeschenClick, which has closed every dataset of the
// connection and needs all three back.
void TFrm_Positionsverwaltung::oeffnen()
{
    m_module.Qy_Partie.Open();
    m_module.Qy_BelegPosVK.Open();
    m_module.Qy_BelegPosEK.Open();
}

void TFrm_Positionsverwaltung::FormActivate()
{
    TFrm_Standard::FormActivate();
    // Once at show, not again when a dialog of the window closes.
    if (m_aktiviert)
        return;
    // Set before the work starts, so an exception during loading does not make the next activation
    // start it over.
    m_aktiviert = true;
    runTagged(QStringLiteral("POS-(1) "), [&] {
        // Parameters are loaded before the queries are opened, so whatever the function sets is in
        // place for the first reading.
        if (ParameterLaden)
            ParameterLaden();
        oeffnen();
        SetDatengrid(GridVK, QStringLiteral("#,##0.00"));
        m_module.PipelinesZeigen(true);
        E_Suchen->setFocus();
        // Fills the labels once directly, so they are right even if no further event of the
        // purchase query follows.
        ekZeileZeigen();
    });
}

// Undoes FormActivate in reverse: the pipelines are switched off first, then the data is closed.
// closeAllDataSets() acts on the connection, so it reaches every dataset on it and not just the
// three opened by oeffnen(). The base class closes last.
void TFrm_Positionsverwaltung::FormClose()
{
    runTagged(QStringLiteral("POS-(2) "), [&] {
        m_module.PipelinesZeigen(false);
        m_module.Qy_Partie.connection()->closeAllDataSets();
    });
    TFrm_Standard::FormClose();
}

void TFrm_Positionsverwaltung::SortierungClick()
{
    const bool artikel = RB_Artikelnummer->isChecked();
    LB_Suchen->setText(artikel ? QStringLiteral("Suchen nach Artikelnummer") : QStringLiteral("Suchen nach Partienummer"));
    // Has to be set before PartieFilter() reads the lots again. The search field uses the same
    // flag to decide between article and lot number, so label, order and search change together.
    m_module.NachArtikel = artikel;
    // Read again in the new order, the filter as it is.
    m_module.PartieFilter(m_module.PartieFilterAktiv());
}

// Works as a switch: each press stores the entries in the module and then turns the filter on if
// it was off, or off if it was on.
void TFrm_Positionsverwaltung::SB_FilterClick()
{
    const QDate von = listenDatum(DE_Von->text()), bis = listenDatum(DE_Bis->text());
    // The period counts only when both dates can be read. With just one valid date both are passed
    // as null dates, so the module never sees a half-open period.
    const bool beide = von.isValid() && bis.isValid();
    m_module.DatumVon = beide ? von : QDate();
    m_module.DatumBis = beide ? bis : QDate();
    // An empty field or one that is not a number gives supplier 0, the value the field also starts
    // with.
    bool ok = false;
    const qint64 lieferant = CE_Lieferant->text().trimmed().toLongLong(&ok);
    m_module.Lieferant = ok ? lieferant : 0;
    m_module.Artikel = CE_Artikel->text();
    for (int i = 0; i < RG_Filter.size(); ++i)
        if (RG_Filter[i]->isChecked())
            m_module.Selektion = i;
    // Starting with the filter off, an becomes true, the lots are filtered and the caption offers
    // "Filter aufheben"; the next press gives false and "Filter setzen". The caption names what
    // the next press does, not the present state.
    const bool an = !m_module.PartieFilterAktiv();
    m_module.PartieFilter(an);
    SB_Filter->setText(an ? QStringLiteral("Filter aufheben") : QStringLiteral("Filter setzen"));
}

// Archiving is offered for the choice "Nur erledigte ", position 1 in RG_Filter. The lots are not
// read again here; that waits for SB_FilterClick.
void TFrm_Positionsverwaltung::FilterGruppeClick()
{
    SB_Archivieren->setEnabled(RG_Filter[1]->isChecked());
}

// Repainting is off while the module goes through the lots. It has to come back on both ways out,
// since a window left with updates disabled would no longer redraw; the exception itself is passed
// on. The report is shown only after repainting is on again.
void TFrm_Positionsverwaltung::SB_PruefenClick()
{
    setUpdatesEnabled(false);
    QStringList report;
    try {
        report = m_module.PartiePruefen();
    } catch (...) {
        setUpdatesEnabled(true);
        throw;
    }
    setUpdatesEnabled(true);
    if (InfoText)
        InfoText(report);
}

// Asks once in any case and a second time when no filter is active, because then the marking is
// not narrowed to a chosen set of lots. Either "no" ends it before anything is changed. Repainting
// is handled as in SB_PruefenClick.
void TFrm_Positionsverwaltung::SB_KennzeichnenClick()
{
    if (!askYesNo(QStringLiteral("Alle angezeigten Partien als erledigt kennzeichnen ?")))
        return;
    if (!m_module.PartieFilterAktiv() && !askYesNo(QStringLiteral("Sie haben kein Filter gesetzt - trotzem kenzeichnen ?")))
        return;
    setUpdatesEnabled(false);
    try {
        m_module.AlleKennzeichnen();
    } catch (...) {
        setUpdatesEnabled(true);
        throw;
    }
    setUpdatesEnabled(true);
}

// Right first, question second, so a user without right 8 is not even asked. A missing
// CheckUserRecht counts as no right.
void TFrm_Positionsverwaltung::SB_LoeschenClick()
{
    if (!(CheckUserRecht && CheckUserRecht(8)))
        return;
    if (!askYesNo(QStringLiteral("Erledigte Partien jetzt löschen ?")))
        return;
    // The grids' queries are closed before the rows are deleted and opened afterwards, so the
    // window reads the lots anew instead of showing deleted ones.
    m_module.Qy_Partie.connection()->closeAllDataSets();
    m_module.ErledigteLoeschen();
    oeffnen();
    SB_Filter->setText(QStringLiteral("Filter setzen"));
}

// Sets the report pipeline to all lots or the current one, calls the print dialog and puts the
// range back to all records on both paths, since the pipeline belongs to the module and outlives
// this call. An exception ends here: the user gets a message and the caller learns nothing of it.
void TFrm_Positionsverwaltung::Druck(bool allePartien)
{
    try {
        m_module.BDEP_PPartie.setRange(allePartien ? report::PipelineRange::AllRecords : report::PipelineRange::CurrentRecord);
        // The second argument means "current lot only", the opposite of allePartien, hence the
        // negation.
        if (Drucken)
            Drucken(m_module.Qy_Partie, !allePartien, QStringLiteral("POS_*.rtm"), QStringLiteral("Partieabrechnung"));
        m_module.BDEP_PPartie.setRange(report::PipelineRange::AllRecords);
    } catch (...) {
        m_module.BDEP_PPartie.setRange(report::PipelineRange::AllRecords);
        showInformation(QStringLiteral("konnte Report nicht laden !"));
    }
}

// Limits the pipeline to the current lot while the archive dialog runs and restores it afterwards.
// Unlike Druck(), it passes an exception on after restoring the range.
void TFrm_Positionsverwaltung::SB_ArchivierenClick()
{
    m_module.BDEP_PPartie.setRange(report::PipelineRange::CurrentRecord);
    try {
        if (PartieArchivieren)
            PartieArchivieren();
    } catch (...) {
        m_module.BDEP_PPartie.setRange(report::PipelineRange::AllRecords);
        throw;
    }
    m_module.BDEP_PPartie.setRange(report::PipelineRange::AllRecords);
}

} // namespace kh
