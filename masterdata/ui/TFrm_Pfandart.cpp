/*
 * Sets up the editing window for the deposit types on top of CodeTableForm: the constructor
 * supplies the table, message tags, detail fields and grid columns, and the overrides Oeffnen and
 * Schliessen open and close the tables behind them. Detail fields and grid work on the same table,
 * TB_Pfandart, so both show the same record. A small grid model leaves just the price editable in
 * the grid. Printing hands that table to a replaceable dialog hook.
 */
#include "masterdata/ui/TFrm_Pfandart.h"

#include "masterdata/TDMSTAMM.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/report/DataSetSource.h"
#include "core/ui/DBGrid.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/UiServices.h"

#include <QBrush>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace kh {

namespace {

// The grid shows every column read-only but the price, which is typed
// straight into the grid and stands out in lime.
class PreisSpalteModel : public kh::db::DataSetModel
{
public:
    using kh::db::DataSetModel::DataSetModel;
    // Decides by field name and not by column position, so the grid columns can be reordered
    // freely. A column without a field gives a negative index and is no price. Case is ignored
    // because the field is spelled both Pf_PREIS and PF_PREIS in this window.
    bool istPreis(const QModelIndex& index) const
    {
        const int field = fieldIndexOfColumn(index.column());
        return field >= 0 && dataSet().fields(field).name().compare(QStringLiteral("PF_PREIS"), Qt::CaseInsensitive) == 0;
    }
    // Only takes the edit flag away and never adds it: whether the price can be edited at a given
    // moment is still up to the base model.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = kh::db::DataSetModel::flags(index);
        return istPreis(index) ? f : (f & ~Qt::ItemIsEditable);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole && istPreis(index))
            return QBrush(QColor(0x00, 0xFF, 0x00));
        return kh::db::DataSetModel::data(index, role);
    }
};

} // namespace

// Only names the fields and builds the controls. The tax lookups stay without entries until
// Oeffnen has opened the tax table and filled them.
TFrm_Pfandart::TFrm_Pfandart(TDMSTAMM& stamm, QWidget* parent)
    : CodeTableForm(stamm.TB_Pfandart, parent)
    , m_stamm(stamm)
{
    setObjectName(QStringLiteral("Frm_Pfandart"));
    setWindowTitle(QStringLiteral("Pfandkisten"));
    DesignHeight = 460;
    DesignWidth = 750;
    OeffnenTag = QStringLiteral("PFA-(2)");
    SchliessenTag = QStringLiteral("PFA-(4)");
    FrageTag = QStringLiteral("PFA-(4)");
    EinfuegenTag = QStringLiteral("PFA-(8)");
    // Set as a hook so that another dialog can take its place. DruckenClick calls it without
    // testing it, so it must not be left empty.
    DruckDialog = [](report::DataSource* data, const QString& mask, const QString& caption) {
        ZeigeDruckDialog(data, nullptr, mask, caption);
    };

    addEdit(QStringLiteral("Nummer"), QStringLiteral("Pf_Nummer"), 0, true);
    EinfuegeFeld = addEdit(QStringLiteral("Kurzzeichen"), QStringLiteral("Pf_Kurz"), 5);
    addEdit(QStringLiteral("Bezeichnung"), QStringLiteral("Pf_Bezeichnung"), 30);
    addEdit(QStringLiteral("EAN-Code"), QStringLiteral("Pf_EAN"), 20);
    CB_SSEK = addLookup(QStringLiteral("Steuer - EK"), QStringLiteral("Pf_SS_EK"));
    CB_SSVK = addLookup(QStringLiteral("Steuer - VK"), QStringLiteral("Pf_SS_VK"));
    addEdit(QStringLiteral("WE-Konto"), QStringLiteral("Pf_WEKonto"));
    addEdit(QStringLiteral("WA-Konto"), QStringLiteral("Pf_WAKonto"));
    addEdit(QStringLiteral("Preis"), QStringLiteral("Pf_PREIS"));
    addEdit(QStringLiteral("EK-Menge"), QStringLiteral("Pf_EKMENGE"), 0, true);
    addEdit(QStringLiteral("VK-Menge"), QStringLiteral("Pf_VKMENGE"), 0, true);
    addCheck(QStringLiteral("Adress-Artikel-Info"), QStringLiteral("Pf_AdrArt"));
    addCheck(QStringLiteral("Bestand führen"), QStringLiteral("Pf_PfandOK"));
    addCheck(QStringLiteral("Tauschpfand (Paletten)"), QStringLiteral("Pf_TauschOK"));
    DetailLayout->addRow(new QLabel(QStringLiteral("Nummer muss sich von den Hauptartikeln unterscheiden"), Detail));
    DetailLayout->addRow(new QLabel(QStringLiteral("Bitte eine Pfandart = 0 ( ohne Pfand ) anlegen "), Detail));

    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    SB_Drucken->setObjectName(QStringLiteral("SB_Drucken"));
    connect(SB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { DruckenClick(); }); });
    Body->insertWidget(1, SB_Drucken, 0, Qt::AlignLeft);

    GridModel = new PreisSpalteModel(stamm.TB_Pfandart, this);
    // Double click, the edit key or simply typing starts the editor. The triggers apply to the
    // whole grid; it is PreisSpalteModel::flags that confines editing to the price column.
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    // The stock, PF_BESTAND, appears only here and has no detail field, and the model keeps its
    // column read-only.
    setGridColumns({{QStringLiteral("PF_NUMMER"), QStringLiteral("Nummer")},
                    {QStringLiteral("PF_BEZEICHNUNG"), QStringLiteral("Bezeichnung")},
                    {QStringLiteral("PF_EKMENGE"), QStringLiteral("EK-Menge")},
                    {QStringLiteral("PF_VKMENGE"), QStringLiteral("VK-Menge")},
                    {QStringLiteral("PF_BESTAND"), QStringLiteral("Bestand")},
                    {QStringLiteral("PF_PREIS"), QStringLiteral("Preis")},
                    {QStringLiteral("PF_PFANDOK"), QStringLiteral("PfandOK")},
                    {QStringLiteral("PF_TAUSCHOK"), QStringLiteral("TauschOK")},
                    {QStringLiteral("PF_ADRART"), QStringLiteral("AdrArtOK")}});
}

TFrm_Pfandart::~TFrm_Pfandart() = default;

// The order matters: the deposit table is opened before the display format is set on its price
// field, and the tax table before the two lookups are filled from it. The deposit and tax tables
// stay open until Schliessen.
void TFrm_Pfandart::Oeffnen()
{
    m_stamm.TB_Pfandart.Open();
    // The deposit price is an amount: shown to the cent.
    m_stamm.TB_Pfandart.FieldByName(QStringLiteral("PF_PREIS")).setDisplayFormat(QStringLiteral("#,##0.00"));
    // Opening the parameter row refreshes the program's settings.
    m_stamm.Tb_Parameter.Open();
    // Closed again at once, since only the effect of opening is wanted; Schliessen therefore
    // leaves this table out.
    m_stamm.Tb_Parameter.Close();
    m_stamm.TB_Steuer.Open();
    // Purchase and sales tax offer the same list, the key from SS_NR and the text from SS_BEZ.
    fillLookup(CB_SSEK, m_stamm.TB_Steuer, QStringLiteral("SS_NR"), QStringLiteral("SS_BEZ"));
    fillLookup(CB_SSVK, m_stamm.TB_Steuer, QStringLiteral("SS_NR"), QStringLiteral("SS_BEZ"));
}

void TFrm_Pfandart::Schliessen()
{
    m_stamm.TB_Pfandart.Close();
    m_stamm.TB_Steuer.Close();
}

// Active is tested first, so a closed table is never asked whether it is empty; both cases end
// with the same message.
void TFrm_Pfandart::DruckenClick()
{
    kh::db::DataSet& t = m_stamm.TB_Pfandart;
    if (!t.Active() || t.IsEmpty()) {
        showInformation(QStringLiteral("Keine Daten vorhanden !"));
        return;
    }
    try {
        // Comes before the report source is made, so that a row still being edited is dealt with
        // before the dialog gets the data.
        t.CheckBrowseMode();
        // Lives only until this block ends. The dialog hook must finish its work before it returns
        // and must not keep the pointer.
        report::DataSetSource daten(t);
        DruckDialog(&daten, QStringLiteral("PF*.rtm"), QStringLiteral("Pfandkisten"));
    } catch (const std::exception&) {
        // Any standard exception from the block above ends here, including one raised while
        // finishing the edited row, not only a report that fails to load.
        showError(QStringLiteral("konnte Report nicht laden !"));
    }
}

} // namespace kh
