/*
 * Shows the orders with the purchase and sales documents that belong to the current one, and lets
 * a few values be corrected for the settlement. A change of the current order reopens both header
 * queries, a change of header reopens its lines, and a move in the purchase lines looks for the
 * matching sales line. Typed values do not go straight into the shown queries: order values are
 * posted to the order table, purchase values go through the purchase and sales modules, after
 * which the display is rebuilt. Activation opens the order table and connects the report
 * pipelines; closing undoes both.
 */
#include "documentflow/ui/TFrm_AUAbrechnung.h"

#include "documentflow/TDMAUFAB.h"
#include "documentflow/ui/FieldDisplay.h"
#include "documentflow/ui/RoutedEditModel.h"
#include "documentflow/ui/TFrm_Auftraginfo.h"
#include "masterdata/ui/TFrm_Belegsuche.h"

#include "documents/rules/DocumentLocks.h"

#include "masterdata/AdrArtRegeln.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/BetragDelegate.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/GridCursor.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kh {

namespace {

// The position in these arrays is also the index of the RB_Sort button and the value of m_sort, so
// all must keep one order. Index 3 is the date, which gets its own input mask and conversion.
const char* const kSortFields[4] = {"AU_NR", "AU_KUNDE", "AU_LIEFER", "AU_DATUM"};
const char* const kFilterTitles[4] = {"Filter auf Auftrag", "Filter auf Kunden", "Filter auf Lieferant", "Filter auf Datum"};

// Builds a grid whose columns and titles come from the list, in its order. A model passed in
// becomes a child of the view and keeps its own editing rules; readOnly then has no effect.
QTableView* grid(QWidget* parent, kh::db::DataSet& ds, const QList<std::pair<const char*, const char*>>& columns,
                 bool readOnly, kh::db::DataSetModel* given = nullptr)
{
    auto* g = new QTableView(parent);
    kh::db::DataSetModel* model = given ? given : new kh::db::DataSetModel(ds, g);
    if (given)
        given->setParent(g);
    QStringList names;
    for (const auto& c : columns) {
        names << QString::fromLatin1(c.first);
        model->setColumnTitle(QString::fromLatin1(c.first), QString::fromUtf8(c.second));
    }
    model->setColumns(names);
    if (!given)
        model->setReadOnly(readOnly);
    g->setModel(model);
    // Amounts are edited as in every grid, and the focus leaves by key.
    g->setItemDelegate(new BetragDelegate(g));
    letFocusLeaveByKey(g);
    followCursor(g, ds);
    return g;
}

// The header block of a document: name, number, dates and values.
QGridLayout* kopfBlock(QWidget* parent, kh::db::DataSet& kopf)
{
    auto* l = new QGridLayout;
    const std::pair<const char*, const char*> felder[] = {
        {"BE_NUMMER", "Nummer :"}, {"BE_DATUM", "Datum :"},         {"BE_LIEFDAT", "Liefer-Dat. :"},
        {"BE_NETTO", "Netto :"},   {"BE_WARENWERT", "Warenwert :"}, {"BE_PFANDWERT", "Pfandwert :"}};
    auto* name = new FieldDisplay(kopf, QStringLiteral("BE_NAME1"), parent);
    name->setObjectName(QStringLiteral("BE_NAME1"));
    // The name spans all six columns, that is, three pairs of caption and value.
    l->addWidget(name, 0, 0, 1, 6);
    int i = 0;
    for (const auto& [feld, titel] : felder) {
        auto* d = new FieldDisplay(kopf, QString::fromLatin1(feld), parent);
        d->setObjectName(QString::fromLatin1(feld));
        // room for a date or an amount in the millions, whatever the window's width
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QString(12, u'0')) + 8);
        // The caption keeps its whole text however long the values shown beside it are.
        auto* caption = new QLabel(QString::fromUtf8(titel), parent);
        caption->setMinimumWidth(caption->sizeHint().width());
        // Three pairs fit in a row below the name. BE_WARENWERT has i = 4 and so lands in row 2,
        // with its caption in column 2 and its value in column 3.
        l->addWidget(caption, 1 + i / 3, (i % 3) * 2);
        l->addWidget(d, 1 + i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    return l;
}

} // namespace

// Either module pointer may be null; the purchase lines are then shown but cannot be edited. The
// order table must already have its connection, because the queries made here share it.
TFrm_AUAbrechnung::TFrm_AUAbrechnung(TDMAUFAB& aufab, TDMBelegEK* ek, TDMBelegVK* vk, SettlementServices services,
                                     QWidget* parent)
    : TFrm_Standard(parent)
    , m_aufab(aufab)
    , m_ek(ek)
    , m_vk(vk)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("Frm_AUAbrechnung"));
    setWindowTitle(QStringLiteral("Auftragsabrechnung"));
    DesignWidth = 825;
    DesignHeight = 600;
    // Held as a callable member, so DruckenExecute does not depend on the dialog directly and
    // another function can be put in its place.
    DruckDialog = [](report::DataSource* data, const QString& mask, const QString& caption) {
        ZeigeDruckDialog(data, nullptr, mask, caption);
    };
    kh::db::Connection& conn = *m_aufab.Tb_Auftrag.connection();
    m_ekKopf = new kh::db::Query(conn);
    m_ekKopf->setSQL(QStringLiteral("SELECT * FROM BELEG WHERE BE_KENNZEICHEN = 'E' AND BE_URAUFTRAG = :NR ORDER BY BE_NUMMER"));
    // The line queries get no SQL here, because their text depends on the deposit check boxes and
    // is set whenever the lines are shown.
    m_ekPos = new kh::db::Query(conn);
    m_vkKopf = new kh::db::Query(conn);
    // Sales documents of type 'F' are left out; the purchase query has no such exception.
    m_vkKopf->setSQL(QStringLiteral("SELECT * FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART <> 'F' "
                                    "AND BE_URAUFTRAG = :NR ORDER BY BE_NUMMER"));
    m_vkPos = new kh::db::Query(conn);
    // The header navigators move these queries, and the handlers carry that move on to the lines.
    m_ekKopf->AfterScroll = [this](kh::db::DataSet&) { runTagged(QStringLiteral("DAUFAB-(22)"), [this] { EKPositionenZeigen(); }); };
    m_vkKopf->AfterScroll = [this](kh::db::DataSet&) { runTagged(QStringLiteral("DAUFAB-(22)"), [this] { VKPositionenZeigen(); }); };
    m_ekPos->AfterScroll = [this](kh::db::DataSet&) { DS_EK_PosDataChange(); };

    auto* body = new QVBoxLayout(Client);
    auto* bar = new QHBoxLayout;
    auto* nav = new DBNavigator(Client, DBNavigator::Moving);
    nav->setDataSet(&m_aufab.Tb_Auftrag);
    auto* rechnen = new QPushButton(QStringLiteral("Auftrag rechnen"), Client);
    auto* alle = new QPushButton(QStringLiteral("Alle Aufträge rechnen"), Client);
    auto* drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    for (QWidget* w : std::initializer_list<QWidget*>{nav, rechnen, alle, drucken})
        bar->addWidget(w);
    bar->addStretch();
    body->addLayout(bar);

    auto* optionen = new QHBoxLayout;
    auto* druck = new QGroupBox(QStringLiteral("Druckoptionen"), Client);
    auto* dl = new QVBoxLayout(druck);
    RB_Alle = new QRadioButton(QStringLiteral("Alle Aufträge"), druck);
    auto* aktuell = new QRadioButton(QStringLiteral("Aktuellen Auftrag"), druck);
    // The current order is the preset. DruckenExecute asks RB_Alle alone, so this button needs no
    // member.
    aktuell->setChecked(true);
    dl->addWidget(RB_Alle);
    dl->addWidget(aktuell);
    optionen->addWidget(druck);
    auto* sort = new QGroupBox(QStringLiteral("Sortieroptionen"), Client);
    auto* sl = new QVBoxLayout(sort);
    const char* sortTitles[4] = {"Auftrag", "Kunden", "Lieferanten", "Datum"};
    for (int i = 0; i < 4; ++i) {
        RB_Sort[i] = new QRadioButton(QString::fromLatin1(sortTitles[i]), sort);
        sl->addWidget(RB_Sort[i]);
        // The signal is clicked, not toggled, so setting a button from code does not sort.
        // DBG_AuftragTitleBtnClick relies on this and calls RG_SortClick itself.
        connect(RB_Sort[i], &QRadioButton::clicked, this, [this, i] { runTagged(QStringLiteral("AUAB-(112)"), [&] { RG_SortClick(i); }); });
    }
    RB_Sort[0]->setChecked(true);
    optionen->addWidget(sort);
    auto* filter = new QGroupBox(QString::fromLatin1(kFilterTitles[0]), Client);
    // RG_SortClick finds the box by this name to change its title.
    filter->setObjectName(QStringLiteral("GB_Filter"));
    auto* fl = new QGridLayout(filter);
    ED_Von = new QLineEdit(filter);
    ED_Bis = new QLineEdit(filter);
    RS_Filter = new QCheckBox(QStringLiteral("Filter"), filter);
    fl->addWidget(new QLabel(QStringLiteral("Von"), filter), 0, 0);
    fl->addWidget(ED_Von, 0, 1);
    fl->addWidget(new QLabel(QStringLiteral("Bis"), filter), 1, 0);
    fl->addWidget(ED_Bis, 1, 1);
    fl->addWidget(RS_Filter, 2, 0, 1, 2);
    optionen->addWidget(filter);
    body->addLayout(optionen);

    // Freight, extra costs and revenue are typed here; the values are the settlement's.
    auto* auftragModel = new RoutedEditModel(
        m_aufab.Tb_Auftrag, {QStringLiteral("AU_FRACHTSATZ"), QStringLiteral("AU_NEBENKOSTEN"), QStringLiteral("AU_WERT5")},
        [this](const QString& field, const QVariant& value) {
            runTagged(QStringLiteral("DAUFAB-(10)"), [&] { AuftragWertSetzen(field, value); });
        });
    DBG_Auftrag = grid(Client, m_aufab.Tb_Auftrag,
                       {{"AU_NR", "Auftrag"}, {"AU_DATUM", "Datum"}, {"AU_KUNDE", "Kd.-Nr."}, {"AU_KNAME", "Kunde"},
                        {"AU_LIEFER", "Lief.-Nr."}, {"AU_LNAME", "Lieferant"}, {"AU_FRACHTSATZ", "Frachtsatz"},
                        {"AU_NEBENKOSTEN", "Nebenkosten"}, {"AU_WERT1", "EK-Ware"}, {"AU_WERT2", "EK-Pfand"},
                        {"AU_WERT3", "VK-Ware"}, {"AU_WERT4", "VK-Pfand"}, {"AU_WERT5", "Erlös"}},
                       true, auftragModel);
    DBG_Auftrag->setToolTip(QStringLiteral("Auftragliste [F3] - für spaltenspezifische Suche"));
    // The filter sees F3 before the grid handles the key.
    DBG_Auftrag->installEventFilter(this);
    DBG_Auftrag->horizontalHeader()->setSectionsClickable(true);
    connect(DBG_Auftrag->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { runTagged(QStringLiteral("AUAB-(112)"), [&] { DBG_AuftragTitleBtnClick(column); }); });
    // A cancelled input gives nullopt and thus differs from a confirmed empty text. As a member it
    // can be replaced by another source of input.
    Eingabe = [this](const QString& caption, const QString& prompt) -> std::optional<QString> {
        bool ok = false;
        const QString t = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, QString(), &ok);
        return ok ? std::optional<QString>(t) : std::nullopt;
    };
    body->addWidget(DBG_Auftrag, 2);

    auto* docs = new QHBoxLayout;
    auto* ekBox = new QGroupBox(QStringLiteral("Einkaufsbeleg"), Client);
    auto* el = new QVBoxLayout(ekBox);
    LB_Gesperrt = new QLabel(QStringLiteral("gesperrt !"), ekBox);
    // EKPositionenZeigen shows the label when the current purchase document is locked.
    LB_Gesperrt->setVisible(false);
    CB_EKFilter = new QCheckBox(QStringLiteral("ohne Pfand"), ekBox);
    // Deposit lines are hidden at first; the line queries then ask for BP_POSART 'A'.
    CB_EKFilter->setChecked(true);
    auto* ekKnoepfe = new QHBoxLayout;
    NAV_EK = new DBNavigator(ekBox, DBNavigator::Moving);
    NAV_EK->setObjectName(QStringLiteral("NAV_EK"));
    NAV_EK->setDataSet(m_ekKopf);
    SB_Lieferinfo = new QPushButton(QStringLiteral("Lieferinfo"), ekBox);
    SB_LFBelegInfo = new QPushButton(QStringLiteral("Beleginfo"), ekBox);
    for (QWidget* w : std::initializer_list<QWidget*>{NAV_EK, SB_Lieferinfo, SB_LFBelegInfo, LB_Gesperrt, CB_EKFilter})
        ekKnoepfe->addWidget(w);
    ekKnoepfe->addStretch();
    el->addLayout(ekKnoepfe);
    el->addLayout(kopfBlock(ekBox, *m_ekKopf));
    // P-Nr, St/kg, quantity and purchase price are posted through the purchase module.
    m_ekModel = new RoutedEditModel(
        *m_ekPos,
        {QStringLiteral("BP_KST"), QStringLiteral("BP_ST_KG"), QStringLiteral("BP_MENGE"), QStringLiteral("BP_EINZELPREIS")},
        [this](const QString& field, const QVariant& value) {
            runTagged(QStringLiteral("DAUFAB-(15)"), [&] { EKPositionSetzen(field, value); });
        });
    DBG_EKPos = grid(ekBox, *m_ekPos,
                     {{"BP_KST", "P-Nr"}, {"BP_HAUPTARTIKEL", "Artikel"}, {"BP_BEZEICHNUNG", "Bezeichnung"},
                      {"BP_KART_ANZAHL", "Kolli"}, {"BP_ST_KG", "St/kg"}, {"BP_MENGE", "Menge"},
                      {"BP_EINZELPREIS", "EK-Preis"}, {"BP_WARENWERT", "Warenwert"}, {"BP_NETTO", "Nettowert"}},
                     true, m_ekModel);
    el->addWidget(DBG_EKPos);
    docs->addWidget(ekBox);
    auto* vkBox = new QGroupBox(QStringLiteral("Verkaufsbeleg"), Client);
    auto* vl = new QVBoxLayout(vkBox);
    Cb_VKFilter = new QCheckBox(QStringLiteral("ohne Pfand"), vkBox);
    Cb_VKFilter->setChecked(true);
    auto* vkKnoepfe = new QHBoxLayout;
    NAV_VK = new DBNavigator(vkBox, DBNavigator::Moving);
    NAV_VK->setObjectName(QStringLiteral("NAV_VK"));
    NAV_VK->setDataSet(m_vkKopf);
    sb_kdInfo = new QPushButton(QStringLiteral("Kundeninfo"), vkBox);
    SB_BEInfo = new QPushButton(QStringLiteral("Beleginfo"), vkBox);
    for (QWidget* w : std::initializer_list<QWidget*>{NAV_VK, sb_kdInfo, SB_BEInfo, Cb_VKFilter})
        vkKnoepfe->addWidget(w);
    vkKnoepfe->addStretch();
    vl->addLayout(vkKnoepfe);
    vl->addLayout(kopfBlock(vkBox, *m_vkKopf));
    DBG_VKPos = grid(vkBox, *m_vkPos,
                     {{"BP_KST", "P-Nr"}, {"BP_HAUPTARTIKEL", "Artikel-Nr."}, {"BP_BEZEICHNUNG", "Bezeichnung"},
                      {"BP_KART_ANZAHL", "Kolli"}, {"BP_ST_KG", "St/kg"}, {"BP_MENGE", "Menge"},
                      {"BP_EINZELPREIS", "VK-Preis"}, {"BP_EKPREIS", "EK-Preis"}, {"BP_RABATT", "Rab%"},
                      {"BP_VERGUETUNG", "RV%"}, {"BP_ENTSORGUNG", "Ents%"}, {"BP_WARENWERT", "Warenwert"},
                      {"BP_NETTO", "Nettowert"}},
                     true);
    vl->addWidget(DBG_VKPos);
    docs->addWidget(vkBox);
    body->addLayout(docs, 2);

    connect(rechnen, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { StartenExecute(); }); });
    connect(alle, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("AUAB-(111) "), [this] { Start_AlleExecute(); }); });
    connect(drucken, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { DruckenExecute(); }); });
    connect(RS_Filter, &QCheckBox::clicked, this, [this] { runTagged(QStringLiteral("AUAB-(20) "), [this] { RS_FilterClick(); }); });
    connect(DBG_Auftrag, &QTableView::doubleClicked, this, [this] { runTagged(QString(), [this] { DBG_AuftragDblClick(); }); });
    // Connected after grid() has set the model, since setModel gives the view a new selection
    // model and a connection to the earlier one would be lost.
    connect(DBG_Auftrag->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { runTagged(QString(), [this] { DokumenteZeigen(); }); });
    // The check boxes reopen just the lines; the current document stays where it is.
    connect(CB_EKFilter, &QCheckBox::clicked, this, [this] { runTagged(QString(), [this] { EKPositionenZeigen(); }); });
    connect(Cb_VKFilter, &QCheckBox::clicked, this, [this] { runTagged(QString(), [this] { VKPositionenZeigen(); }); });
    connect(SB_Lieferinfo, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { SB_LieferinfoClick(); }); });
    connect(sb_kdInfo, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { sb_kdInfoClick(); }); });
    connect(SB_LFBelegInfo, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { SB_LFBelegInfoClick(); }); });
    connect(SB_BEInfo, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { SB_BEInfoClick(); }); });
}

TFrm_AUAbrechnung::~TFrm_AUAbrechnung()
{
    // The pipelines are disconnected first, because their sources refer to the queries deleted
    // below. Errors are swallowed, as none may leave a destructor.
    runIgnoringErrors([this] { pipelinesZeigen(false); });
    // Without handlers, a scroll during the clean-up cannot call into a form that is already being
    // destroyed.
    for (kh::db::Query* q : {m_ekKopf, m_ekPos, m_vkKopf, m_vkPos})
        q->AfterScroll = nullptr;
    // The queries were created with plain new and no owner, so the form has to free them itself.
    delete m_ekKopf;
    delete m_ekPos;
    delete m_vkKopf;
    delete m_vkPos;
}

// Opens the data on the first activation and starts on the last order of the table. Later
// activations run the base class part and leave the position and the filter alone.
void TFrm_AUAbrechnung::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_activated)
        return;
    // Set before the work begins, so an activation arriving while the table opens does not start
    // it again.
    m_activated = true;
    withTag(QStringLiteral("AUAB-(2) "), [&] {
        m_aufab.Tb_Auftrag.Open();
        m_aufab.Tb_Auftrag.Last();
        DokumenteZeigen();
        pipelinesZeigen(true);
    });
}

// Connects the five report pipelines of the module to the datasets of this form, or releases them
// again. While connected they are also entered in the global report's list, if there is a
// DMGLOBAL.
void TFrm_AUAbrechnung::pipelinesZeigen(bool on)
{
    const std::pair<report::Pipeline*, kh::db::DataSet*> pipelines[] = {
        {&m_aufab.BDEP, &m_aufab.Tb_Auftrag}, {&m_aufab.BDEP_EK, m_ekKopf}, {&m_aufab.BDEP_VK, m_vkKopf},
        {&m_aufab.BDEP_VKP, m_vkPos},         {&m_aufab.BDEP_EKP, m_ekPos}};
    if (on)
        m_pipelineSources.clear();
    for (const auto& [pipeline, ds] : pipelines) {
        if (on) {
            // The sources are held by pointer, so their addresses stay valid for the pipelines
            // when the vector grows.
            m_pipelineSources.push_back(std::make_unique<report::DataSetSource>(*ds));
            pipeline->setSource(m_pipelineSources.back().get());
        } else {
            pipeline->setSource(nullptr);
        }
        pipeline->setVisible(on);
        if (DMGLOBAL) {
            // Removed in both cases: switching on twice must not enter a pipeline a second time.
            DMGLOBAL->ReportGlobal.Pipelines.remove(pipeline);
            if (on)
                DMGLOBAL->ReportGlobal.Pipelines.add(pipeline);
        }
    }
    // Freed after the loop has taken the sources away from the pipelines; doing it earlier would
    // leave them with dangling pointers.
    if (!on)
        m_pipelineSources.clear();
}

void TFrm_AUAbrechnung::FormClose()
{
    runTagged(QStringLiteral("AUAB-(3) "), [this] {
        // The report sources go before the datasets they read are closed. The range is lifted too,
        // because the order table belongs to the module and outlives this form's filter.
        pipelinesZeigen(false);
        m_aufab.Tb_Auftrag.cancelRange();
        m_aufab.Tb_Auftrag.Close();
        for (kh::db::Query* q : {m_ekKopf, m_ekPos, m_vkKopf, m_vkPos})
            q->Close();
    });
    TFrm_Standard::FormClose();
}

// Reloads both documents and their lines for the current order. It runs after a move in the order
// grid, after sorting or filtering, and after a purchase value has been taken over.
void TFrm_AUAbrechnung::DokumenteZeigen()
{
    kh::db::DataSet& au = m_aufab.Tb_Auftrag;
    // Without a current order the number is -1, so the queries still open and the grids keep their
    // columns.
    const qint64 nr = au.Active() && !au.IsEmpty() ? au.FieldByName(QStringLiteral("AU_NR")).asInteger() : -1;
    for (kh::db::Query* kopf : {m_ekKopf, m_vkKopf}) {
        kopf->Close();
        kopf->setParam(QStringLiteral("NR"), nr);
        kopf->Open();
    }
    // The sales lines come first: EKPositionenZeigen ends by looking for the matching sales line
    // and needs them open.
    VKPositionenZeigen();
    EKPositionenZeigen();
}

// Reopens the purchase lines for the current purchase header and sets what may be typed. Without a
// header it asks for document number -1, so that the lines of a previous document do not stay on
// screen.
void TFrm_AUAbrechnung::EKPositionenZeigen()
{
    const bool hatEk = m_ekKopf->Active() && !m_ekKopf->IsEmpty();
    const QString ekArt = hatEk ? m_ekKopf->FieldByName(QStringLiteral("BE_BELEGART")).asString() : QString();
    const qint64 ekNr = hatEk ? m_ekKopf->FieldByName(QStringLiteral("BE_NUMMER")).asInteger() : -1;
    // The condition is put into the SQL text, which is why the statement is set anew on every call
    // and the parameters have to follow it.
    const QString ohnePfandEk = CB_EKFilter->isChecked() ? QStringLiteral(" AND BP_POSART = 'A'") : QString();
    m_ekPos->Close();
    m_ekPos->setSQL(QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_KENNZEICHEN = 'E' AND BP_BELEGART = :ART "
                                   "AND BP_BELEGNUMMER = :NUM%1 ORDER BY BP_POSNR").arg(ohnePfandEk));
    m_ekPos->setParam(QStringLiteral("ART"), ekArt);
    m_ekPos->setParam(QStringLiteral("NUM"), ekNr);
    m_ekPos->Open();
    // A purchase document under the document lock is shown, not changed.
    const bool gesperrt = hatEk && GB_CheckBelegSperre(*m_ekKopf, m_services.context ? m_services.context() : DocumentRulesContext{});
    LB_Gesperrt->setVisible(gesperrt);
    DBG_EKPos->setEnabled(!gesperrt);
    // Missing modules block editing as well, but without the label, which stands for the document
    // lock alone.
    m_ekModel->setLocked(gesperrt || !m_ek || !m_vk);
    // The current purchase line may be a different one now, so the sales line is looked up again.
    DS_EK_PosDataChange();
}

// The counterpart for the sales lines. It has no lock check, because the sales grid is read-only
// in any case.
void TFrm_AUAbrechnung::VKPositionenZeigen()
{
    const bool hatVk = m_vkKopf->Active() && !m_vkKopf->IsEmpty();
    const QString ohnePfandVk = Cb_VKFilter->isChecked() ? QStringLiteral(" AND BP_POSART = 'A'") : QString();
    m_vkPos->Close();
    m_vkPos->setSQL(QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = :ART "
                                   "AND BP_BELEGNUMMER = :NUM%1 ORDER BY BP_POSNR").arg(ohnePfandVk));
    m_vkPos->setParam(QStringLiteral("ART"), hatVk ? m_vkKopf->FieldByName(QStringLiteral("BE_BELEGART")).asString() : QString());
    m_vkPos->setParam(QStringLiteral("NUM"), hatVk ? m_vkKopf->FieldByName(QStringLiteral("BE_NUMMER")).asInteger() : -1);
    m_vkPos->Open();
}

// Moves the sales grid to the line with the same BP_KST as the current purchase line. The link
// goes one way: a move in the sales lines does not touch the purchase side.
void TFrm_AUAbrechnung::DS_EK_PosDataChange()
{
    // Nothing is looked up during an edit, when BP_KST may be half entered, or while either line
    // query is closed or empty, as happens when the documents are being reopened.
    if (m_ekPos->isEditing() || !m_ekPos->Active() || m_ekPos->IsEmpty() || !m_vkPos->Active() || m_vkPos->IsEmpty())
        return;
    // The result is ignored, since a purchase line without a sales line is no error.
    m_vkPos->Locate(QStringLiteral("BP_KST"), m_ekPos->FieldByName(QStringLiteral("BP_KST")).value());
}

// Takes the same way as a price typed into the grid, including its checks.
bool TFrm_AUAbrechnung::EKPreisSetzen(kh::Currency preis)
{
    return EKPositionSetzen(QStringLiteral("BP_EINZELPREIS"), QVariant::fromValue(preis));
}

// Turns one typed cell into a set of values with a single member filled and passes it on. It
// returns false, with nothing changed, when there is no line, the document is locked, the text
// cannot be read or the field is not one of the four editable ones.
bool TFrm_AUAbrechnung::EKPositionSetzen(const QString& field, const QVariant& value)
{
    // EKPositionenZeigen disables the grid for a locked document, so its enabled state serves as
    // the lock check here.
    if (!m_ek || !m_vk || !m_ekPos->Active() || m_ekPos->IsEmpty() || m_ekKopf->IsEmpty() || !DBG_EKPos->isEnabled())
        return false;
    EinkaufsPositionsWerte werte;
    if (field.compare(QLatin1String("BP_EINZELPREIS"), Qt::CaseInsensitive) == 0) {
        // The price stays an amount from the cell to the line: a typed text
        // is read as one, a number converts exactly.
        const std::optional<kh::Currency> preis = value.userType() == QMetaType::QString
                                                      ? kh::Currency::parse(value.toString())
                                                      : std::optional<kh::Currency>(kh::Currency::fromVariant(value));
        // An empty value is refused, so clearing the cell does not turn into a price of zero.
        if (!preis || value.isNull())
            return false;
        werte.preis = *preis;
        return EKPositionUebernehmen(werte);
    }
    bool ok = false;
    // Both decimal signs are accepted: "12,5" is read as 12.5. A thousands separator is not:
    // "1.234,5" becomes "1.234.5" and is refused.
    const double zahl = value.toString().replace(u',', u'.').toDouble(&ok);
    if (!ok)
        return false;
    // The P-Nr is a whole number, so decimals are cut off: 7.9 becomes 7.
    if (field.compare(QLatin1String("BP_KST"), Qt::CaseInsensitive) == 0)
        werte.kst = qint64(zahl);
    else if (field.compare(QLatin1String("BP_ST_KG"), Qt::CaseInsensitive) == 0)
        werte.stKg = zahl;
    else if (field.compare(QLatin1String("BP_MENGE"), Qt::CaseInsensitive) == 0)
        werte.menge = zahl;
    else
        return false;
    return EKPositionUebernehmen(werte);
}

// Hands the values to the settlement routine and then rebuilds the whole display. Its caller must
// have checked the modules, the header and the line, as they are used here unchecked.
bool TFrm_AUAbrechnung::EKPositionUebernehmen(const EinkaufsPositionsWerte& werte)
{
    const QString art = m_ekKopf->FieldByName(QStringLiteral("BE_BELEGART")).asString();
    const qint64 nummer = m_ekKopf->FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
    // The keys are read before the change, because the rebuild closes the queries and their
    // current records are gone afterwards.
    const QVariant lfd = m_ekPos->FieldByName(QStringLiteral("BP_LFDNUMMER")).value();
    const QVariant ekKey = m_ekKopf->FieldByName(QStringLiteral("BE_NUMMER")).value();
    // An order can have a purchase document and no sales document; the invalid value then skips
    // the sales part below.
    const QVariant vkKey = m_vkKopf->IsEmpty() ? QVariant() : m_vkKopf->FieldByName(QStringLiteral("BE_NUMMER")).value();
    auto zeigen = [&] {
        // The order is found again by its AU_INC, as the refresh may leave the table on another
        // row.
        const QVariant key = m_aufab.Tb_Auftrag.FieldByName(QStringLiteral("AU_INC")).value();
        m_aufab.Tb_Auftrag.Refresh();
        m_aufab.Tb_Auftrag.Locate(QStringLiteral("AU_INC"), key);
        // This puts both headers on the first document, which is why the former ones are located
        // again next.
        DokumenteZeigen();
        // Back on the document and the line that was typed into.
        if (m_ekKopf->Locate(QStringLiteral("BE_NUMMER"), ekKey))
            EKPositionenZeigen();
        if (vkKey.isValid() && m_vkKopf->Locate(QStringLiteral("BE_NUMMER"), vkKey))
            VKPositionenZeigen();
        // Comes last, since the calls above reopen the lines and would lose the position.
        m_ekPos->Locate(QStringLiteral("BP_LFDNUMMER"), lfd);
    };
    bool done = false;
    try {
        done = EinkaufspositionUebernehmen(*m_ek, *m_vk, m_services, art, nummer, lfd, werte);
    } catch (...) {
        // The display is rebuilt after a failure too, so the grid shows the stored values and not
        // the typed one. The error then goes on to the caller.
        zeigen();
        throw;
    }
    zeigen();
    return done;
}

// Writes one typed value into the current order row and posts it at once. The row is the right one
// because RoutedEditModel moves the table there before it calls.
void TFrm_AUAbrechnung::AuftragWertSetzen(const QString& field, const QVariant& value)
{
    kh::db::DataSet& au = m_aufab.Tb_Auftrag;
    if (!au.Active() || au.IsEmpty())
        return;
    au.Edit();
    try {
        au.FieldByName(field).setValue(value);
        au.Post();
    } catch (...) {
        // The row must not stay in edit state after an error, or the next move would try to post
        // the rejected value again. Post may already have left that state, hence the check.
        if (au.isEditing())
            au.Cancel();
        throw;
    }
}

void TFrm_AUAbrechnung::SB_LieferinfoClick()
{
    kh::db::DataSet& au = m_aufab.Tb_Auftrag;
    // The supplier comes from the order, not from the purchase document shown, so the window opens
    // even when there is no document. Without a callback the button does nothing.
    if (m_services.lieferantenFenster && au.Active() && !au.IsEmpty())
        m_services.lieferantenFenster(au.FieldByName(QStringLiteral("AU_LIEFER")).asInteger());
}

void TFrm_AUAbrechnung::sb_kdInfoClick()
{
    kh::db::DataSet& au = m_aufab.Tb_Auftrag;
    // As with the supplier, the number is that of the order row.
    if (m_services.kundenFenster && au.Active() && !au.IsEmpty())
        m_services.kundenFenster(au.FieldByName(QStringLiteral("AU_KUNDE")).asInteger());
}

void TFrm_AUAbrechnung::SB_LFBelegInfoClick()
{
    // The lines are passed as the grid holds them, so with "ohne Pfand" ticked the window receives
    // a dataset without the deposit lines.
    ZeigeBelegInfo(*m_ekKopf, *m_ekPos);
}

void TFrm_AUAbrechnung::SB_BEInfoClick()
{
    ZeigeBelegInfo(*m_vkKopf, *m_vkPos);
}

void TFrm_AUAbrechnung::StartenExecute()
{
    if (!askYesNo(QStringLiteral("Wollen Sie mit der Bearbeitung beginnen?")))
        return;
    try {
        m_aufab.AufbereitenAUFTRAG();
    } catch (const std::exception&) {
        showInformation(QStringLiteral("Auftrag gesperrt !"));
    }
}

void TFrm_AUAbrechnung::Start_AlleExecute()
{
    if (!askYesNo(QStringLiteral("Wollen Sie mit der Bearbeitung beginnen?")))
        return;
    // Declared outside the try block, so the progress object lives through the whole run.
    AbbruchLauf lauf(QStringLiteral("Auftragsabrechnung"), QStringLiteral("Auftragserlösermittlung"));
    try {
        m_aufab.AlleAuftraegeRechnen([&](int done, int total, qint64 nr) {
            // done counts the orders already finished. With done = 2 of total = 8 the text reads
            // "(3 von 8)" and the bar gets 2 * 100 / 8 = 25.
            lauf.Text(QStringLiteral("%1 (%2 von %3)").arg(nr).arg(done + 1).arg(total));
            // The answer of Schritt is negated for the module's callback. A total of 0 gives 0
            // percent instead of a division by zero.
            return !lauf.Schritt(total > 0 ? done * 100 / total : 0);
        });
    } catch (const std::exception&) {
        showInformation(QStringLiteral("Auftrag gesperrt !"));
    }
}

// Prints either the order table as it stands, with its sorting and range, or the current order
// alone.
void TFrm_AUAbrechnung::DruckenExecute()
{
    try {
        kh::db::DataSet& au = m_aufab.Tb_Auftrag;
        // The query is declared before the source that reads it, so it is destroyed after it. Both
        // have to live until the dialog returns.
        kh::db::Query einer(*au.connection());
        report::DataSetSource alle(au);
        std::unique_ptr<report::DataSetSource> aktuell;
        if (!RB_Alle->isChecked()) {
            // The single order is read through a query of its own, so printing neither moves the
            // order table nor narrows it.
            einer.setSQL(QStringLiteral("SELECT * FROM AUFTRAG WHERE AU_INC = :INC"));
            einer.setParam(QStringLiteral("INC"), au.FieldByName(QStringLiteral("AU_INC")).value());
            einer.Open();
            aktuell = std::make_unique<report::DataSetSource>(einer);
        }
        DruckDialog(aktuell ? aktuell.get() : &alle, QStringLiteral("AUAB*.rtm"), QStringLiteral("Auftragsabrechnung"));
    } catch (const std::exception&) {
        showError(QStringLiteral("konnte Report nicht laden !"));
    }
}

// Switches the order list to another sort field and resets the filter, because limits typed for
// one field have no meaning for the next. For sort = 1 the title becomes "Filter auf Kunden" and
// the index AU_KUNDE.
void TFrm_AUAbrechnung::RG_SortClick(int sort)
{
    m_sort = sort;
    // Emptied before the mask changes, so an old number is not pressed into a date mask.
    ED_Von->clear();
    ED_Bis->clear();
    ED_Von->setInputMask(sort == 3 ? QStringLiteral("!99/99/0000;1;_") : QString());
    ED_Bis->setInputMask(sort == 3 ? QStringLiteral("!99/99/0000;1;_") : QString());
    if (auto* box = findChild<QGroupBox*>(QStringLiteral("GB_Filter")))
        box->setTitle(QString::fromLatin1(kFilterTitles[sort]));
    // This does not emit clicked, so RS_FilterClick does not run and the range has to be lifted
    // here.
    RS_Filter->setChecked(false);
    kh::db::Table& au = m_aufab.Tb_Auftrag;
    // The range belongs to the old index and must go before the index changes.
    au.cancelRange();
    au.setIndexFieldNames(QString::fromLatin1(kSortFields[sort]));
    DokumenteZeigen();
}

// Applies the two limits as a range on the current sort field, or lifts the range when the box has
// been unticked.
void TFrm_AUAbrechnung::RS_FilterClick()
{
    // An empty date field can still contain the characters of its mask. They are stripped for the
    // emptiness test alone; the conversion below reads the field again.
    const QString von = ED_Von->text().remove(u'/').remove(u'_').trimmed();
    const QString bis = ED_Bis->text().remove(u'/').remove(u'_').trimmed();
    kh::db::Table& au = m_aufab.Tb_Auftrag;
    if (von.isEmpty() && bis.isEmpty()) {
        RS_Filter->setChecked(false);
        return;
    }
    // The click has already changed the box, so unticked here means that the filter was just
    // switched off.
    if (!RS_Filter->isChecked()) {
        au.cancelRange();
        DokumenteZeigen();
        return;
    }
    // The limits must have the type of the index field: a date for AU_DATUM, written day first as
    // in 31/12/2024, and a whole number for the other three fields.
    auto value = [&](const QLineEdit* e) -> QVariant {
        if (m_sort == 3)
            return QDate::fromString(e->text(), QStringLiteral("dd/MM/yyyy"));
        return e->text().trimmed().toLongLong();
    };
    // The range works on the field RG_SortClick made the index: with sort 0, the limits 100 and
    // 200 select by AU_NR.
    au.setRange({value(ED_Von)}, {value(ED_Bis)});
    au.Refresh();
    DokumenteZeigen();
}

void TFrm_AUAbrechnung::DBG_AuftragDblClick()
{
    if (m_aufab.Tb_Auftrag.Active() && !m_aufab.Tb_Auftrag.IsEmpty())
        ZeigeAuftragsInfo(m_aufab.Tb_Auftrag, this);
}

namespace {

// The field shown in a column of a grid over a dataset ("" when none).
QString feldDerSpalte(QTableView* grid, kh::db::DataSet& ds, int column)
{
    // The model translates the column, because the grid shows a chosen subset of the fields in its
    // own order and a column number is no field number.
    auto* model = qobject_cast<kh::db::DataSetModel*>(grid->model());
    const int f = model && column >= 0 ? model->fieldIndexOfColumn(column) : -1;
    return f >= 0 ? ds.fields(f).name() : QString();
}

} // namespace

// A click on the title of one of the four sort fields does the same as its radio button; the other
// titles have no effect.
void TFrm_AUAbrechnung::DBG_AuftragTitleBtnClick(int column)
{
    const QString feld = feldDerSpalte(DBG_Auftrag, m_aufab.Tb_Auftrag, column);
    for (int i = 0; i < 4; ++i) {
        if (feld.compare(QString::fromLatin1(kSortFields[i]), Qt::CaseInsensitive) == 0) {
            // Ticking the button from code emits no clicked, so the sorting is called directly.
            RB_Sort[i]->setChecked(true);
            RG_SortClick(i);
            return;
        }
    }
}

// F3 asks for a text and searches the column the cursor is in. Without a current cell there is no
// field and no question.
void TFrm_AUAbrechnung::DBG_AuftragKeyDown(int key)
{
    if (key != Qt::Key_F3 || !Eingabe)
        return;
    const QString feld = feldDerSpalte(DBG_Auftrag, m_aufab.Tb_Auftrag, DBG_Auftrag->currentIndex().column());
    if (feld.isEmpty())
        return;
    const std::optional<QString> text = Eingabe(QStringLiteral("Suchen"), QStringLiteral("Suchen nach : ") + feld);
    // Cancelling and confirming an empty text both leave the list as it is.
    if (text && !text->isEmpty())
        BeginntMitSuchen(m_aufab.Tb_Auftrag, feld, *text);
}

bool TFrm_AUAbrechnung::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBG_Auftrag && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
        runTagged(QString(), [this] { DBG_AuftragKeyDown(Qt::Key_F3); });
        // The key is used up here, so the grid does not handle it as well.
        return true;
    }
    return TFrm_Standard::eventFilter(watched, event);
}

} // namespace kh
