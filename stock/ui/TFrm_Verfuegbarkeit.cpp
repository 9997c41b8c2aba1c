/*
 * Shows two lists, one per tab: availability per article, and purchase order lines. Both belong to
 * queries of the module passed in, which the form opens on activation and closes with itself.
 * Preparing, filtering and printing each look at the active tab and work on its query only, where
 * tab 0 is availability and the other is the orders. Availability is computed by a stored
 * procedure before it is read again, whereas the orders are only limited by a date and queried.
 */
#include "stock/ui/TFrm_Verfuegbarkeit.h"

#include "stock/Availability.h"
#include "stock/ui/StockGrids.h"

#include "masterdata/TDMQUERY.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace kh {

// Builds the fields and both grids; no data is loaded until FormActivate. DE_DATUM limits what is
// prepared, while DE_FILTERDATUM and the two article fields are read only by the filter.
TFrm_Verfuegbarkeit::TFrm_Verfuegbarkeit(TDMQUERY& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("Frm_Verfuegbarkeit"));
    DesignWidth = 750;
    DesignHeight = 520;
    auto* all = new QVBoxLayout(Client);
    auto* top = new QHBoxLayout;
    SB_Filter = new QPushButton(QStringLiteral("Daten filtern"), Client);
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    SB_Daten = new QPushButton(QStringLiteral("Daten aufbereiten"), Client);
    for (QPushButton* b : {SB_Filter, SB_Drucken, SB_Daten})
        top->addWidget(b);
    top->addStretch();
    all->addLayout(top);
    auto* form = new QFormLayout;
    DE_DATUM = new QDateEdit(QDate::currentDate(), Client);
    DE_FILTERDATUM = new QDateEdit(QDate::currentDate(), Client);
    CE_VArtikel = new QLineEdit(Client);
    CE_BArtikel = new QLineEdit(Client);
    form->addRow(QStringLiteral("ab heute bis Lieferdatum"), DE_DATUM);
    form->addRow(QStringLiteral("Verfügbar >= Liefedatum "), DE_FILTERDATUM);
    form->addRow(QStringLiteral("Von Art-Nr."), CE_VArtikel);
    form->addRow(QStringLiteral("Von Art-Nr."), CE_BArtikel);
    all->addLayout(form);
    PC1 = new QTabWidget(Client);
    auto* vb = new DBGrid(PC1);
    vb->setModel(columnsModel(module.Qy_Verfuegbar, this,
                              {{"VB_ARTIKEL", "Artikel"}, {"VB_TEXT", "Bezeichnung"}, {"VB_DATUM", "Lieferdatum"},
                               {"VB_EKMENGE", "Bestellte Menge(Kolli)"}, {"VB_VKMENGE", "Zielverkauf(Kolli)"},
                               {"VB_MENGE", "Verfügbare Menge(Kolli)"}}));
    auto* be = new DBGrid(PC1);
    be->setModel(columnsModel(module.Qy_Bestellungen, this,
                              {{"BP_LIEFDAT", "Lieferdatum"}, {"BE_NAME1", "Lieferant"}, {"BP_HAUPTARTIKEL", "Artikel-Nr."},
                               {"BP_BEZEICHNUNG", "Artikeltext"}, {"BP_KART_ANZAHL", "Kolli"}, {"BP_ST_KG", "st/kg"},
                               {"BP_MENGE", "Menge"}, {"BP_KJEP", "K/Pal."}, {"BE_BEM1", "Text1"}, {"BE_BEM2", "Text2"},
                               {"BE_BEM3", "Text3"}, {"BE_BEM4", "Text4"}}));
    // The order of the tabs counts: the handlers treat index 0 as availability and anything else
    // as the orders.
    PC1->addTab(vb, QStringLiteral("Verfügbarkeit"));
    PC1->addTab(be, QStringLiteral("Bestellübersicht"));
    all->addWidget(PC1, 1);
    connect(SB_Daten, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("VF-(8) "), [&] { SB_DatenClick(); }); });
    connect(SB_Filter, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("VF-(12) "), [&] { SB_FilterClick(); }); });
    connect(SB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("VF-(14) "), [&] { SB_DruckenClick(); }); });
}

TFrm_Verfuegbarkeit::~TFrm_Verfuegbarkeit() = default;

// Runs on each activation, not just the first, so returning to the form sets the order limit
// again.
void TFrm_Verfuegbarkeit::FormActivate()
{
    TFrm_Standard::FormActivate();
    runTagged(QStringLiteral("VF-(2) "), [&] {
        m_module.Qy_Verfuegbar.Open();
        // The limit is set before the query is opened, so the first list already ends at the
        // present moment.
        bestellungenBis(m_module.Qy_Bestellungen, QDateTime::currentDateTime());
        m_module.Qy_Bestellungen.Open();
    });
}

void TFrm_Verfuegbarkeit::FormClose()
{
    runTagged(QStringLiteral("VF-(4) "), [&] {
        m_module.Qy_Verfuegbar.Close();
        m_module.Qy_Bestellungen.Close();
    });
    TFrm_Standard::FormClose();
}

// Prepares the list of the active tab up to DE_DATUM, after asking. A "no" leaves the data as it
// is.
void TFrm_Verfuegbarkeit::SB_DatenClick()
{
    const QString text = DE_DATUM->date().toString(QStringLiteral("dd.MM.yyyy"));
    if (PC1->currentIndex() == 0) {
        if (!askYesNo(QStringLiteral("Verfügbarkeit bis zum ") + text + QStringLiteral(" aufbereiten ?")))
            return;
        // The rows shown are closed before the procedure runs and read again afterwards, so the
        // grid does not keep showing the old result.
        m_module.Qy_Verfuegbar.Close();
        // The period starts today and ends on the chosen day.
        m_module.SP_VERFUEGBAR.ParamByName(QStringLiteral("VDATUM")).setAsDate(QDate::currentDate());
        m_module.SP_VERFUEGBAR.ParamByName(QStringLiteral("BDATUM")).setAsDate(DE_DATUM->date());
        m_module.SP_VERFUEGBAR.ExecProc();
        m_module.Qy_Verfuegbar.Open();
        return;
    }
    if (!askYesNo(QStringLiteral("Bestellübersicht bis zum ") + text + QStringLiteral(" aufbereiten ?")))
        return;
    // The limit carries a time, so it is put at 23:59 of the chosen day. With 00:00, a line due at
    // 14:00 on that day would already lie past it.
    bestellungenBis(m_module.Qy_Bestellungen, QDateTime(DE_DATUM->date(), QTime(23, 59)));
    m_module.Qy_Bestellungen.Open();
}

// Applies filter date and article range to the active tab. Blanks around the article numbers are
// removed, so a field holding only spaces counts as empty. There is no question first, and the
// stored procedure is not run again.
void TFrm_Verfuegbarkeit::SB_FilterClick()
{
    const QString von = CE_VArtikel->text().trimmed(), bis = CE_BArtikel->text().trimmed();
    if (PC1->currentIndex() == 0) {
        filterVerfuegbar(m_module.Qy_Verfuegbar, DE_FILTERDATUM->date(), von, bis);
        m_module.Qy_Verfuegbar.Open();
    } else {
        filterBestellungen(m_module.Qy_Bestellungen, DE_FILTERDATUM->date(), von, bis);
        m_module.Qy_Bestellungen.Open();
    }
}

// Hands the query to the attached output dialog, or does nothing without one. Both lists share the
// mask "VB*.rtm" and differ in data and title.
void TFrm_Verfuegbarkeit::SB_DruckenClick()
{
    if (!Drucken)
        return;
    if (PC1->currentIndex() == 0)
        Drucken(m_module.Qy_Verfuegbar, QStringLiteral("VB*.rtm"), QStringLiteral("Verfügbarkeit"));
    else
        Drucken(m_module.Qy_Bestellungen, QStringLiteral("VB*.rtm"), QStringLiteral("Bestellübersicht"));
}

} // namespace kh
