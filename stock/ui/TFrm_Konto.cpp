/*
 * Shows the movements of one main article between two dates, narrowed by document kind, document
 * type and address range, together with the article's stock rows. The constructor builds the
 * fields and two grids over the module's queries, and its handlers run the public methods inside
 * runTagged. SB_FilterClick copies the input fields into the module's Filter and then has the
 * module open the movements, so changing a field has no effect on the grid until that button is
 * pressed. Printing, stock values and document details go out through std::function hooks, which
 * the owner sets and which are tested before use.
 */
#include "stock/ui/TFrm_Konto.h"

#include "stock/TDMLAGER.h"
#include "stock/ui/StockGrids.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kh {

TFrm_Konto::TFrm_Konto(TDMLAGER& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("Frm_Konto"));
    DesignWidth = 810;
    DesignHeight = 550;
    auto* all = new QVBoxLayout(Client);
    auto* top = new QHBoxLayout;
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    SB_Filter = new QPushButton(QStringLiteral("Daten aktualisieren"), Client);
    top->addWidget(SB_Drucken);
    top->addWidget(SB_Filter);
    top->addStretch();
    all->addLayout(top);
    auto* form = new QFormLayout;
    CE_ARTIKEL = new QLineEdit(Client);
    CB_Art = new QComboBox(Client);
    // The entry's index, not its text, goes to belegartenRange, so a new or moved entry needs the
    // matching change there; the same holds for CB_Typ and belegtypenRange.
    CB_Art->addItems({QStringLiteral("Alle Belegarten"), QStringLiteral("EK-Beleg"), QStringLiteral("VK-Beleg"),
                      QStringLiteral("Lagerbuchungen")});
    CB_Typ = new QComboBox(Client);
    CB_Typ->addItems({QStringLiteral("Alle Typen"), QStringLiteral("Aufträge"), QStringLiteral("Bestellung"),
                      QStringLiteral("Lieferschein"), QStringLiteral("Rechnung"), QStringLiteral("Gutschrift"),
                      QStringLiteral("Reklamationen"), QStringLiteral("Zugänge"), QStringLiteral("Abgänge")});
    DE_VonDatum = new QDateEdit(QDate::currentDate(), Client);
    DE_BisDatum = new QDateEdit(QDate::currentDate(), Client);
    ed_vonAdr = new QLineEdit(Client);
    Ed_BisAdr = new QLineEdit(Client);
    CB_Sortierung = new QComboBox(Client);
    // The index is stored as Filter.datumsart: 0 for Belegdatum, 1 for Lieferdatum.
    CB_Sortierung->addItems({QStringLiteral("Belegdatum"), QStringLiteral("Lieferdatum")});
    form->addRow(QStringLiteral("Artikel-Nr suchen"), CE_ARTIKEL);
    form->addRow(QStringLiteral("Belegarten"), CB_Art);
    form->addRow(QStringLiteral("Belegtypen"), CB_Typ);
    form->addRow(QStringLiteral("von Datum"), DE_VonDatum);
    form->addRow(QStringLiteral("bis Datum"), DE_BisDatum);
    form->addRow(QStringLiteral("Von Adressnummer"), ed_vonAdr);
    form->addRow(QStringLiteral("Bis Adressnummer"), Ed_BisAdr);
    form->addRow(QStringLiteral("Sortierung"), CB_Sortierung);
    all->addLayout(form);
    DBG_Artikel = new DBGrid(Client);
    DBG_Artikel->setModel(columnsModel(module.Qy_Artikel, this,
        {{"AR_WGR", "WGR"}, {"AR_PREISART", "PA"}, {"AR_STCK_KG", "St/kg"}, {"AR_INVENTUR", "Inv-Menge"},
         {"AR_KOLLIINV", "Inv-Kolli"}, {"AR_BESTAND", "Bestand"}, {"AR_KOLLIBESTAND", "Best.-Kolli"},
         {"AR_EKMENGE", "EK-Menge"}, {"AR_KOLLIEK", "EK-Kolli"}, {"AR_EKWERT", "EK-Wert"}, {"AR_EKPREIS", "EK-Preis"},
         {"AR_DEKPREIS", "d.EK-Preis"}, {"AR_VKMENGE", "VK-Menge"}, {"AR_KOLLIVK", "VK-Kolli"},
         {"AR_VKWERT", "VK-Wert"}, {"AR_VKPREIS", "VK-Preis"}, {"AR_DVKPREIS", "d.VK-Preis"}}));
    all->addWidget(DBG_Artikel, 1);
    DBG_Belegpos = new DBGrid(Client);
    DBG_Belegpos->setObjectName(QStringLiteral("DBG_Belegpos"));
    DBG_Belegpos->setModel(columnsModel(module.Qy_Bewegungen, this,
        {{"BP_KENNZEICHEN", "T"}, {"BP_BELEGART", "A"}, {"BP_PREISART", "PA"}, {"BP_ADRESSNR", "Adr.-Nr."},
         {"BP_PARTIE", "Partie"}, {"BP_BELEGNUMMER", "Beleg-Nr."}, {"BP_DATUM", "Belegdatum"},
         {"BP_LIEFDAT", "Lieferdatum"}, {"BP_KART_ANZAHL", "Kolli"}, {"BP_ST_KG", "St.-kg."}, {"BP_MENGE", "Menge"},
         {"BP_EKPREIS", "EK-Preis"}, {"BP_EINZELPREIS", "Einzelpreis"}, {"BP_WARENWERT", "Warenwert"},
         {"BP_LWERT", "Lagerwert"}}));
    // With stretch 3 against 1 for the stock grid, the movements get about three quarters of the
    // spare height.
    all->addWidget(DBG_Belegpos, 3);
    Rechnen = new QAction(QStringLiteral("Rechnen"), DBG_Belegpos);
    auto* info = new QAction(QStringLiteral("Beleginfo"), DBG_Belegpos);
    DBG_Belegpos->addAction(Rechnen);
    DBG_Belegpos->addAction(info);
    // With this policy Qt builds the context menu from the grid's own actions, so adding an action
    // to the grid is enough to list it there.
    DBG_Belegpos->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(Rechnen, &QAction::triggered, this, [this] { runTagged(QStringLiteral("KA-(6) "), [&] { RechnenExecute(); }); });
    connect(info, &QAction::triggered, this, [this] {
        kh::db::DataSet& m = m_module.Qy_Bewegungen;
        // FieldByName reads the current row below, so the query must be open and hold at least one
        // row.
        if (BelegInfoZeigen && m.Active() && !m.IsEmpty())
            runTagged(QString(), [&] {
                BelegInfoZeigen(m.FieldByName(QStringLiteral("BP_KENNZEICHEN")).asString(),
                                m.FieldByName(QStringLiteral("BP_BELEGART")).asString(),
                                m.FieldByName(QStringLiteral("BP_BELEGNUMMER")).asInteger());
            });
    });
    connect(SB_Filter, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("KA-(6) "), [&] { SB_FilterClick(); }); });
    connect(SB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QString(), [&] { DruckerExecute(); }); });
    // Enter only moves the main article query to the typed number; the movements are loaded by
    // SB_FilterClick. An empty field skips the search.
    connect(CE_ARTIKEL, &QLineEdit::returnPressed, this, [this] {
        runTagged(QStringLiteral("KA-(6) "), [&] {
            if (!CE_ARTIKEL->text().trimmed().isEmpty())
                m_module.Qy_Hauptartikel.Locate(QStringLiteral("HA_ARTIKELNUMMER"), CE_ARTIKEL->text().trimmed());
            // Closed so that movements of the previous article don't stay on screen beneath
            // another one.
            m_module.Qy_Bewegungen.Close();
        });
    });
}

TFrm_Konto::~TFrm_Konto() = default;

// Each activation puts kind, type and both dates back to their defaults, while the article, the
// address range and the sorting keep what was entered. Only the two article queries are opened
// here; the movements wait for SB_FilterClick.
void TFrm_Konto::FormActivate()
{
    TFrm_Standard::FormActivate();
    runTagged(QStringLiteral("KA-(2) "), [&] {
        CB_Art->setCurrentIndex(0);
        CB_Typ->setCurrentIndex(0);
        DE_VonDatum->setDate(QDate::currentDate());
        DE_BisDatum->setDate(QDate::currentDate());
        m_module.Qy_Hauptartikel.Open();
        m_module.Qy_Artikel.Open();
    });
}

// Closes every data set of the module's database, the movements included, which is why
// FormActivate opens its queries again each time. The base class close runs last, whatever
// runTagged returns.
void TFrm_Konto::FormClose()
{
    runTagged(QStringLiteral("KA-(4) "), [&] { m_module.DB.closeAllDataSets(); });
    TFrm_Standard::FormClose();
}

// Fills Filter completely before BewegungenOeffnen uses it. Without an article number it returns
// silently and leaves the filter and the grid as they were.
void TFrm_Konto::SB_FilterClick()
{
    if (CE_ARTIKEL->text().trimmed().isEmpty())
        return;
    BewegungsFilter& f = m_module.Filter;
    f.artikel = CE_ARTIKEL->text().trimmed();
    // The range functions give a lower and an upper bound together, and std::tie spreads them over
    // the two filter fields. Index 0, "Alle Belegarten", goes through the same call as the others.
    std::tie(f.richtungVon, f.richtungBis) = belegartenRange(CB_Art->currentIndex());
    std::tie(f.typVon, f.typBis) = belegtypenRange(CB_Typ->currentIndex());
    f.datumsart = CB_Sortierung->currentIndex();
    f.von = DE_VonDatum->date();
    f.bis = DE_BisDatum->date();
    // Starts as true because an empty address field never reaches toLongLong, which is what sets
    // it.
    bool ok = true;
    // An empty field leaves this side open: empty and "500" give 0 to 500, "100" and empty give
    // 100 to 999999. Text such as "12a" sets ok to false, and the exception ends the method before
    // the movements are opened.
    f.adresseVon = ed_vonAdr->text().trimmed().isEmpty() ? 0 : ed_vonAdr->text().trimmed().toLongLong(&ok);
    if (!ok)
        throw std::runtime_error("'" + ed_vonAdr->text().toStdString() + "' ist kein gültiger Integerwert");
    f.adresseBis = Ed_BisAdr->text().trimmed().isEmpty() ? 999999 : Ed_BisAdr->text().trimmed().toLongLong(&ok);
    if (!ok)
        throw std::runtime_error("'" + Ed_BisAdr->text().toStdString() + "' ist kein gültiger Integerwert");
    m_module.BewegungenOeffnen();
}

// The check for rows comes before the hook is tested, so the user gets the message even when no
// print hook is set. The hook receives the live queries, not copies, and so sees the current main
// article and stock rows.
void TFrm_Konto::DruckerExecute()
{
    kh::db::DataSet& m = m_module.Qy_Bewegungen;
    if (!m.Active() || m.IsEmpty()) {
        showInformation(QStringLiteral("Keine Daten vorhanden !"));
        return;
    }
    if (Drucken)
        Drucken(m, m_module.Qy_Hauptartikel, m_module.Qy_Artikel);
}

void TFrm_Konto::RechnenExecute()
{
    // "Rechnen" works on a stock article: the one the stock grid stands on.
    kh::db::DataSet& a = m_module.Qy_Artikel;
    if (!a.Active() || a.IsEmpty() || !Lagerwerte)
        return;
    Lagerwerte(a.FieldByName(QStringLiteral("AR_ARTIKELNUMMER")).asString().trimmed());
    // Read again after the hook returns, so that the stock grid shows values the hook may have
    // changed.
    a.Refresh();
}

} // namespace kh
