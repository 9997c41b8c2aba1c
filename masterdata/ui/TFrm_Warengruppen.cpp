/*
 * Builds the product group window, with plain edits and six combo boxes whose choices come from
 * other data. The constructor creates the boxes; Oeffnen opens the group table and the lookup
 * sources, then fills the boxes from them, and Schliessen closes everything again. The country
 * query belongs to the window itself, while the group, packaging, tax key and deposit tables
 * belong to the TDMSTAMM module.
 */
#include "masterdata/ui/TFrm_Warengruppen.h"

#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace kh {

TFrm_Warengruppen::TFrm_Warengruppen(TDMSTAMM& stamm, kh::db::Connection& conn, QWidget* parent)
    : CodeTableForm(stamm.Tb_WarenGr, parent)
    , Qy_Land(conn)
    , m_stamm(stamm)
{
    setObjectName(QStringLiteral("Frm_Warengruppen"));
    setWindowTitle(QStringLiteral("Warengruppen"));
    DesignHeight = 400;
    DesignWidth = 550;
    OeffnenTag = QStringLiteral("WGR-(0) ");
    SchliessenTag = QStringLiteral("WGR-(2) ");
    FrageTag = QStringLiteral("WGR-(4) ");
    Qy_Land.setName(QStringLiteral("Qy_Land"));
    // Oeffnen hands this same query to seedCountries, which may have to add the first countries,
    // so an updatable result is requested.
    Qy_Land.setRequestLive(true);

    NummerFeld = addEdit(QStringLiteral("Nummer"), QStringLiteral("WG_NR"), 5);
    // One edit serves as both number field and insert field here; the currency and tax key windows
    // use the description as insert field.
    EinfuegeFeld = NummerFeld;
    addEdit(QStringLiteral("Bezeichnung"), QStringLiteral("WG_BEZ"), 30);
    CB_Versland = addLookup(QStringLiteral("Versandland"), QStringLiteral("WG_VERSL"));
    CB_ULand = addLookup(QStringLiteral("Ursprungsland"), QStringLiteral("WG_URL"));
    CB_VPMat = addLookup(QStringLiteral("Verpackung"), QStringLiteral("WG_VPMAT"));
    CB_Pfand = addLookup(QStringLiteral("Pfandart"), QStringLiteral("WG_PFAND"));
    CB_SSEK = addLookup(QStringLiteral("Steuerschlüssel EK"), QStringLiteral("WG_SSEK"));
    CB_SSVK = addLookup(QStringLiteral("Steuerschlüssel VK"), QStringLiteral("WG_SSVK"));
    addEdit(QStringLiteral("WE Konto "), QStringLiteral("WG_EKKONTO"));
    addEdit(QStringLiteral("WA Konto "), QStringLiteral("WG_VKKONTO"));
    addEdit(QStringLiteral("Provision"), QStringLiteral("WG_PROVISION"));
    DetailLayout->addRow(new QLabel(QStringLiteral("Warengruppe 0 = <ohne>"), Detail));

    setGridColumns({{QStringLiteral("WG_NR"), QStringLiteral("Nummer")},
                    {QStringLiteral("WG_BEZ"), QStringLiteral("Bezeichnung")},
                    {QStringLiteral("WG_URL"), QStringLiteral("Ursprungs-Land")},
                    {QStringLiteral("WG_VERSL"), QStringLiteral("Versandland")}});
}

TFrm_Warengruppen::~TFrm_Warengruppen() = default;

void TFrm_Warengruppen::Oeffnen()
{
    m_stamm.Tb_WarenGr.Open();
    // KHBASIS is narrowed to the rows of kind 'EG'. The statement is set on each opening because
    // Schliessen clears it.
    Qy_Land.setSQL(QStringLiteral("SELECT * FROM KHBASIS WHERE KH_ART = 'EG' ORDER BY KH_IND2"));
    Qy_Land.Open();
    // A new tenant has no country yet: the list starts with the usual ones,
    // read back in code order.
    if (seedCountries(Qy_Land))
        Qy_Land.Refresh();
    m_stamm.TB_GruenerPunkt.Open();
    m_stamm.TB_Steuer.Open();
    m_stamm.TB_Pfandart.Open();
    // The sources must be open before this point. Each call names the code column first and the
    // text column second, as in SS_NR and SS_BEZ. The two country boxes share one query, and the
    // two tax key boxes share one table.
    fillLookup(CB_Versland, Qy_Land, QStringLiteral("KH_IND2"), QStringLiteral("KH_A1"), true);
    fillLookup(CB_ULand, Qy_Land, QStringLiteral("KH_IND2"), QStringLiteral("KH_A1"), true);
    fillLookup(CB_VPMat, m_stamm.TB_GruenerPunkt, QStringLiteral("GP_MATNR"), QStringLiteral("GP_MATBEZ"), true);
    fillLookup(CB_Pfand, m_stamm.TB_Pfandart, QStringLiteral("PF_NUMMER"), QStringLiteral("PF_BEZEICHNUNG"));
    fillLookup(CB_SSEK, m_stamm.TB_Steuer, QStringLiteral("SS_NR"), QStringLiteral("SS_BEZ"));
    fillLookup(CB_SSVK, m_stamm.TB_Steuer, QStringLiteral("SS_NR"), QStringLiteral("SS_BEZ"));
}

void TFrm_Warengruppen::Schliessen()
{
    m_stamm.Tb_WarenGr.Close();
    Qy_Land.Close();
    // The statement is cleared only after the query is closed; Oeffnen supplies it again.
    Qy_Land.setSQL(QString());
    m_stamm.TB_GruenerPunkt.Close();
    m_stamm.TB_Steuer.Close();
    m_stamm.TB_Pfandart.Close();
}

} // namespace kh
