#include "documentflow/ui/TFrm_AUAbrechnung.h"

#include "documentflow/TDMAUFAB.h"
#include "documentflow/ui/TFrm_Auftraginfo.h"

#include "documents/DocumentLocks.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/report/DataSetSource.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kh {

namespace {

const char* const kSortFields[4] = {"AU_NR", "AU_KUNDE", "AU_LIEFER", "AU_DATUM"};
const char* const kFilterTitles[4] = {"Filter auf Auftrag", "Filter auf Kunden", "Filter auf Lieferant", "Filter auf Datum"};

QTableView* grid(QWidget* parent, kh::db::DataSet& ds, const QList<std::pair<const char*, const char*>>& columns,
                 bool readOnly)
{
    auto* g = new QTableView(parent);
    auto* model = new kh::db::DataSetModel(ds, g);
    QStringList names;
    for (const auto& c : columns) {
        names << QString::fromLatin1(c.first);
        model->setColumnTitle(QString::fromLatin1(c.first), QString::fromUtf8(c.second));
    }
    model->setColumns(names);
    model->setReadOnly(readOnly);
    g->setModel(model);
    followCursor(g, ds);
    return g;
}

} // namespace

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
    DruckDialog = [](report::DataSource* data, const QString& mask, const QString& caption) {
        ZeigeDruckDialog(data, nullptr, mask, caption);
    };
    kh::db::Connection& conn = *m_aufab.Tb_Auftrag.connection();
    m_ekKopf = new kh::db::Query(conn);
    m_ekKopf->setSQL(QStringLiteral("SELECT * FROM BELEG WHERE BE_KENNZEICHEN = 'E' AND BE_URAUFTRAG = :NR ORDER BY BE_NUMMER"));
    m_ekPos = new kh::db::Query(conn);
    m_vkPos = new kh::db::Query(conn);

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
        connect(RB_Sort[i], &QRadioButton::clicked, this, [this, i] { runTagged(QStringLiteral("AUAB-(112)"), [&] { RG_SortClick(i); }); });
    }
    RB_Sort[0]->setChecked(true);
    optionen->addWidget(sort);
    auto* filter = new QGroupBox(QString::fromLatin1(kFilterTitles[0]), Client);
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

    DBG_Auftrag = grid(Client, m_aufab.Tb_Auftrag,
                       {{"AU_NR", "Auftrag"}, {"AU_DATUM", "Datum"}, {"AU_KUNDE", "Kd.-Nr."}, {"AU_KNAME", "Kunde"},
                        {"AU_LIEFER", "Lief.-Nr."}, {"AU_LNAME", "Lieferant"}, {"AU_FRACHTSATZ", "Frachtsatz"},
                        {"AU_NEBENKOSTEN", "Nebenkosten"}, {"AU_WERT1", "EK-Ware"}, {"AU_WERT2", "EK-Pfand"},
                        {"AU_WERT3", "VK-Ware"}, {"AU_WERT4", "VK-Pfand"}, {"AU_WERT5", "Erlös"}},
                       true);
    DBG_Auftrag->setToolTip(QStringLiteral("Auftragliste [F3] - für spaltenspezifische Suche"));
    body->addWidget(DBG_Auftrag, 2);

    auto* docs = new QHBoxLayout;
    auto* ekBox = new QGroupBox(QStringLiteral("Einkaufsbeleg"), Client);
    auto* el = new QVBoxLayout(ekBox);
    LB_Gesperrt = new QLabel(QStringLiteral("gesperrt !"), ekBox);
    LB_Gesperrt->setVisible(false);
    CB_EKFilter = new QCheckBox(QStringLiteral("ohne Pfand"), ekBox);
    CB_EKFilter->setChecked(true);
    el->addWidget(LB_Gesperrt);
    el->addWidget(CB_EKFilter);
    DBG_EKPos = grid(ekBox, *m_ekPos,
                     {{"BP_KST", "P-Nr"}, {"BP_HAUPTARTIKEL", "Artikel"}, {"BP_BEZEICHNUNG", "Bezeichnung"},
                      {"BP_KART_ANZAHL", "Kolli"}, {"BP_ST_KG", "St/kg"}, {"BP_MENGE", "Menge"},
                      {"BP_EINZELPREIS", "EK-Preis"}, {"BP_WARENWERT", "Warenwert"}, {"BP_NETTO", "Nettowert"}},
                     true);
    el->addWidget(DBG_EKPos);
    docs->addWidget(ekBox);
    auto* vkBox = new QGroupBox(QStringLiteral("Verkaufsbeleg"), Client);
    auto* vl = new QVBoxLayout(vkBox);
    Cb_VKFilter = new QCheckBox(QStringLiteral("ohne Pfand"), vkBox);
    Cb_VKFilter->setChecked(true);
    vl->addWidget(Cb_VKFilter);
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
    connect(DBG_Auftrag->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { runTagged(QString(), [this] { DokumenteZeigen(); }); });
    connect(CB_EKFilter, &QCheckBox::clicked, this, [this] { runTagged(QString(), [this] { DokumenteZeigen(); }); });
    connect(Cb_VKFilter, &QCheckBox::clicked, this, [this] { runTagged(QString(), [this] { DokumenteZeigen(); }); });
}

TFrm_AUAbrechnung::~TFrm_AUAbrechnung()
{
    delete m_ekKopf;
    delete m_ekPos;
    delete m_vkPos;
}

void TFrm_AUAbrechnung::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_activated)
        return;
    m_activated = true;
    withTag(QStringLiteral("AUAB-(2) "), [&] {
        m_aufab.Tb_Auftrag.Open();
        m_aufab.Tb_Auftrag.Last();
        DokumenteZeigen();
    });
}

void TFrm_AUAbrechnung::FormClose()
{
    runTagged(QStringLiteral("AUAB-(3) "), [this] {
        m_aufab.Tb_Auftrag.cancelRange();
        m_aufab.Tb_Auftrag.Close();
        m_ekKopf->Close();
        m_ekPos->Close();
        m_vkPos->Close();
    });
    TFrm_Standard::FormClose();
}

void TFrm_AUAbrechnung::DokumenteZeigen()
{
    kh::db::DataSet& au = m_aufab.Tb_Auftrag;
    const qint64 nr = au.Active() && !au.IsEmpty() ? au.FieldByName(QStringLiteral("AU_NR")).asInteger() : -1;
    m_ekKopf->Close();
    m_ekKopf->setParam(QStringLiteral("NR"), nr);
    m_ekKopf->Open();
    const bool hatEk = !m_ekKopf->IsEmpty();
    const QString ekArt = hatEk ? m_ekKopf->FieldByName(QStringLiteral("BE_BELEGART")).asString() : QString();
    const qint64 ekNr = hatEk ? m_ekKopf->FieldByName(QStringLiteral("BE_NUMMER")).asInteger() : -1;
    const QString ohnePfandEk = CB_EKFilter->isChecked() ? QStringLiteral(" AND BP_POSART = 'A'") : QString();
    m_ekPos->Close();
    m_ekPos->setSQL(QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_KENNZEICHEN = 'E' AND BP_BELEGART = :ART "
                                   "AND BP_BELEGNUMMER = :NUM%1 ORDER BY BP_POSNR").arg(ohnePfandEk));
    m_ekPos->setParam(QStringLiteral("ART"), ekArt);
    m_ekPos->setParam(QStringLiteral("NUM"), ekNr);
    m_ekPos->Open();
    const QString ohnePfandVk = Cb_VKFilter->isChecked() ? QStringLiteral(" AND P.BP_POSART = 'A'") : QString();
    m_vkPos->Close();
    m_vkPos->setSQL(QStringLiteral("SELECT P.* FROM BELEGPOS P INNER JOIN BELEG B ON (B.BE_KENNZEICHEN = P.BP_KENNZEICHEN "
                                   "AND B.BE_BELEGART = P.BP_BELEGART AND B.BE_NUMMER = P.BP_BELEGNUMMER) "
                                   "WHERE B.BE_KENNZEICHEN = 'V' AND B.BE_BELEGART <> 'F' AND B.BE_URAUFTRAG = :NR%1 "
                                   "ORDER BY P.BP_BELEGNUMMER, P.BP_POSNR").arg(ohnePfandVk));
    m_vkPos->setParam(QStringLiteral("NR"), nr);
    m_vkPos->Open();
    // A purchase document under the document lock is shown, not changed.
    const bool gesperrt = hatEk && GB_CheckBelegSperre(*m_ekKopf, m_services.context ? m_services.context() : DocumentRulesContext{});
    LB_Gesperrt->setVisible(gesperrt);
    DBG_EKPos->setEnabled(!gesperrt);
}

bool TFrm_AUAbrechnung::EKPreisSetzen(double preis)
{
    if (!m_ek || !m_vk || !m_ekPos->Active() || m_ekPos->IsEmpty() || m_ekKopf->IsEmpty() || !DBG_EKPos->isEnabled())
        return false;
    const QString art = m_ekKopf->FieldByName(QStringLiteral("BE_BELEGART")).asString();
    const qint64 nummer = m_ekKopf->FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
    const qint64 kst = m_ekPos->FieldByName(QStringLiteral("BP_KST")).asInteger();
    const bool done = EinkaufspreisUebernehmen(*m_ek, *m_vk, m_services, art, nummer, kst, preis);
    const QVariant key = m_aufab.Tb_Auftrag.FieldByName(QStringLiteral("AU_INC")).value();
    m_aufab.Tb_Auftrag.Refresh();
    m_aufab.Tb_Auftrag.Locate(QStringLiteral("AU_INC"), key);
    DokumenteZeigen();
    return done;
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
    AbbruchLauf lauf(QStringLiteral("Auftragsabrechnung"), QStringLiteral("Auftragserlösermittlung"));
    try {
        m_aufab.AlleAuftraegeRechnen([&](int done, int total, qint64 nr) {
            lauf.Text(QStringLiteral("%1 (%2 von %3)").arg(nr).arg(done + 1).arg(total));
            return !lauf.Schritt(total > 0 ? done * 100 / total : 0);
        });
    } catch (const std::exception&) {
        showInformation(QStringLiteral("Auftrag gesperrt !"));
    }
}

void TFrm_AUAbrechnung::DruckenExecute()
{
    try {
        kh::db::DataSet& au = m_aufab.Tb_Auftrag;
        kh::db::Query einer(*au.connection());
        report::DataSetSource alle(au);
        std::unique_ptr<report::DataSetSource> aktuell;
        if (!RB_Alle->isChecked()) {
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

void TFrm_AUAbrechnung::RG_SortClick(int sort)
{
    m_sort = sort;
    ED_Von->clear();
    ED_Bis->clear();
    ED_Von->setInputMask(sort == 3 ? QStringLiteral("!99/99/0000;1;_") : QString());
    ED_Bis->setInputMask(sort == 3 ? QStringLiteral("!99/99/0000;1;_") : QString());
    if (auto* box = findChild<QGroupBox*>(QStringLiteral("GB_Filter")))
        box->setTitle(QString::fromLatin1(kFilterTitles[sort]));
    RS_Filter->setChecked(false);
    kh::db::Table& au = m_aufab.Tb_Auftrag;
    au.cancelRange();
    au.setIndexFieldNames(QString::fromLatin1(kSortFields[sort]));
    DokumenteZeigen();
}

void TFrm_AUAbrechnung::RS_FilterClick()
{
    const QString von = ED_Von->text().remove(u'/').remove(u'_').trimmed();
    const QString bis = ED_Bis->text().remove(u'/').remove(u'_').trimmed();
    kh::db::Table& au = m_aufab.Tb_Auftrag;
    if (von.isEmpty() && bis.isEmpty()) {
        RS_Filter->setChecked(false);
        return;
    }
    if (!RS_Filter->isChecked()) {
        au.cancelRange();
        DokumenteZeigen();
        return;
    }
    auto value = [&](const QLineEdit* e) -> QVariant {
        if (m_sort == 3)
            return QDate::fromString(e->text(), QStringLiteral("dd/MM/yyyy"));
        return e->text().trimmed().toLongLong();
    };
    au.setRange({value(ED_Von)}, {value(ED_Bis)});
    au.Refresh();
    DokumenteZeigen();
}

void TFrm_AUAbrechnung::DBG_AuftragDblClick()
{
    if (m_aufab.Tb_Auftrag.Active() && !m_aufab.Tb_Auftrag.IsEmpty())
        ZeigeAuftragsInfo(m_aufab.Tb_Auftrag, this);
}

} // namespace kh
