/*
 * Shows the tables of the shared data module in three tabs and lets the user switch between
 * documents and payments. Two grids share one model over Tb_GDI, and the third shows MD_RUMAENIEN
 * read-only. The radio buttons write the choice into the data module and renew its filter, so the
 * choice outlasts the dialog; the two push buttons open and close Tb_GDI.
 */
#include "accounting/common/ui/TFrm_GDITemp.h"

#include "accounting/common/handover/TDMFIBU.h"

#include "core/db/DataSetModel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kh::fibu {

TFrm_GDITemp::TFrm_GDITemp(TDMFIBU& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Frm_GDITemp"));
    setWindowTitle(QStringLiteral("Übergabe-Tabellen"));
    auto* top = new QVBoxLayout(this);
    PC1 = new QTabWidget(this);
    top->addWidget(PC1);
    m_model = new kh::db::DataSetModel(m_dm.Tb_GDI, this);
    DBGrid_DE = new QTableView(PC1);
    DBGrid_DE->setModel(m_model);
    PC1->addTab(DBGrid_DE, QStringLiteral("DE-Tabelle"));
    m_romModel = new kh::db::DataSetModel(m_dm.MD_RUMAENIEN, this);
    m_romModel->setReadOnly(true);
    DBGrid_ROM = new QTableView(PC1);
    DBGrid_ROM->setModel(m_romModel);
    PC1->addTab(DBGrid_ROM, QStringLiteral("ROM-Tabelle"));
    DBGrid_POL = new QTableView(PC1);
    DBGrid_POL->setModel(m_model);
    PC1->addTab(DBGrid_POL, QStringLiteral("POL-Tabelle"));
    auto* bottom = new QHBoxLayout;
    top->addLayout(bottom);
    SB_OPne = new QPushButton(QStringLiteral("Öffnen"), this);
    SB_Close = new QPushButton(QStringLiteral("Schließen"), this);
    bottom->addWidget(SB_OPne);
    bottom->addWidget(SB_Close);
    auto* rg = new QGroupBox(QStringLiteral("Satzart"), this);
    rg->setObjectName(QStringLiteral("RG_Satzart"));
    auto* rl = new QHBoxLayout(rg);
    RB_Belege = new QRadioButton(QStringLiteral("Belege"), rg);
    RB_Zahlungen = new QRadioButton(QStringLiteral("Zahlungen"), rg);
    // The buttons start from the data module's current choice; a value other than 1 counts as
    // payments.
    RB_Belege->setChecked(m_dm.NurBelege == 1);
    RB_Zahlungen->setChecked(m_dm.NurBelege != 1);
    rl->addWidget(RB_Belege);
    rl->addWidget(RB_Zahlungen);
    bottom->addWidget(rg);
    connect(RB_Belege, &QRadioButton::clicked, this, &TFrm_GDITemp::RG_SatzartClick);
    connect(RB_Zahlungen, &QRadioButton::clicked, this, &TFrm_GDITemp::RG_SatzartClick);
    connect(SB_OPne, &QPushButton::clicked, this, &TFrm_GDITemp::SB_OPneClick);
    connect(SB_Close, &QPushButton::clicked, this, &TFrm_GDITemp::SB_CloseClick);
    resize(900, 500);
}

TFrm_GDITemp::~TFrm_GDITemp() = default;

// Whether the table is open is read before the filter is set, so that a table open at the click is
// opened again under the new filter, and a closed one is not opened here.
void TFrm_GDITemp::RG_SatzartClick()
{
    m_dm.NurBelege = RB_Belege->isChecked() ? 1 : 0;
    const bool open = m_dm.Tb_GDI.Active();
    m_dm.setFilterAktiv(true);
    if (open)
        m_dm.Tb_GDI.Open();
}

// Acts on the first tab alone and leaves an already open table as it is; on the other tabs the
// click has no effect.
void TFrm_GDITemp::SB_OPneClick()
{
    if (PC1->currentIndex() == 0 && !m_dm.Tb_GDI.Active())
        m_dm.Tb_GDI.Open();
}

// The counterpart of SB_OPneClick, with the same limit to the first tab. The dialog itself stays
// open.
void TFrm_GDITemp::SB_CloseClick()
{
    if (PC1->currentIndex() == 0 && m_dm.Tb_GDI.Active())
        m_dm.Tb_GDI.Close();
}

} // namespace kh::fibu
