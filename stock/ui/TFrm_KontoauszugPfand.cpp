/*
 * Shows deposit movements and deposit accounts for customers on one tab and suppliers on the
 * other, and lets the user recalculate a deposit balance and store it. The tab in front decides
 * nearly everything: kunden() and adressen() turn it into the address query, the number field, the
 * type code and the query to refresh. The filter buttons write the module's Pfand fields, which
 * both tabs share, and then refresh the movements. SB_RechnenClick leaves its result in m_shown,
 * and SB_UebernehmenClick stores that value, so the calculation has to come first.
 */
#include "stock/ui/TFrm_KontoauszugPfand.h"

#include "stock/TDMLAGER.h"
#include "stock/TakeOvers.h"
#include "stock/ui/StockGrids.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace kh {

TFrm_KontoauszugPfand::TFrm_KontoauszugPfand(TDMLAGER& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("Frm_KontoauszugPfand"));
    DesignWidth = 855;
    DesignHeight = 700;
    auto* all = new QHBoxLayout(Client);
    auto* left = new QFormLayout;
    // The range starts as the whole current year, 1 January to 31 December. It's worked out once,
    // when the form is built, and not renewed on activation.
    const int jahr = QDate::currentDate().year();
    DE_Von = new QDateEdit(QDate(jahr, 1, 1), Client);
    DE_Bis = new QDateEdit(QDate(jahr, 12, 31), Client);
    CE_Pfand = new QLineEdit(Client);
    RB_Lieferdatum = new QRadioButton(QStringLiteral("Lieferdatum"), Client);
    BB_Filter = new QPushButton(QStringLiteral("Filter aktualisieren"), Client);
    BB_FilterNO = new QPushButton(QStringLiteral("Filter aufheben"), Client);
    left->addRow(QStringLiteral("von-bis Datum"), DE_Von);
    left->addRow(QString(), DE_Bis);
    left->addRow(QStringLiteral("Pfandart wählen"), CE_Pfand);
    left->addRow(QString(), RB_Lieferdatum);
    left->addRow(BB_Filter);
    left->addRow(BB_FilterNO);
    auto* drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    left->addRow(drucken);
    // Printing takes the dates straight from the two date fields, so it doesn't depend on the
    // filter button having been pressed.
    connect(drucken, &QPushButton::clicked, this, [this] {
        kh::db::DataSet& a = adressen();
        if (!Drucken || !a.Active() || a.IsEmpty())
            return;
        // A print error says only that the report could not be had.
        if (!runTagged(QString(), [&] {
                // The code K or L tells the hook whose number follows, so code and number field
                // must be chosen by the same kunden() test.
                Drucken(kunden() ? QStringLiteral("K") : QStringLiteral("L"),
                        a.FieldByName(kunden() ? QStringLiteral("KD_NUMMER") : QStringLiteral("LI_NUMMER")).asInteger(),
                        DE_Von->date(), DE_Bis->date());
            }))
            showError(QStringLiteral("konnte Report nicht laden !"));
    });
    all->addLayout(left);
    auto* right = new QVBoxLayout;
    PageControl1 = new QTabWidget(Client);
    auto* kd = new DBGrid(PageControl1);
    kd->setModel(columnsModel(module.Qy_Kunden, this, {{"KD_NUMMER", "Nummer"}, {"KD_NAME1", "Kundenname"}, {"KD_ORT", "Ort"}}));
    auto* li = new DBGrid(PageControl1);
    li->setModel(columnsModel(module.Qy_Liefer, this,
                              {{"LI_NUMMER", "Nummer"}, {"LI_SUCHNAME", "Suchname"}, {"LI_NAME1", "Lieferantenname"},
                               {"LI_STRASSE", "Strasse"}, {"LI_PLZ", "PLZ"}, {"LI_ORT", "Ort"}}));
    // The order of the tabs counts: kunden() and the handler for currentChanged take page 0 as
    // customers and page 1 as suppliers.
    PageControl1->addTab(kd, QStringLiteral("Kunden"));
    PageControl1->addTab(li, QStringLiteral("Lieferanten"));
    right->addWidget(PageControl1, 2);
    // One column list serves both the customer and the supplier grid, so a change here shows on
    // both tabs; the account columns below work the same way.
    const std::vector<std::pair<const char*, const char*>> moves{
        {"BP_KENNZEICHEN", "K"}, {"BP_BELEGART", "A"}, {"BP_BELEGNUMMER", "Beleg"}, {"BP_DATUM", "Datum"},
        {"BP_LIEFDAT", "Lief-Datum"}, {"BP_HAUPTARTIKEL", "Nr."}, {"BP_KART_ANZAHL", "Anzahl"}};
    const std::vector<std::pair<const char*, const char*>> accounts{
        {"AA_HARTNR", "Nr."}, {"AA_VJDATUM", "VTDatum"}, {"AA_VORJAHR", "Vortrag"}, {"AA_EKMENGE", "EK-Menge"},
        {"AA_VKMENGE", "VKMenge"}, {"AA_BESTAND", "Bestand"}};
    auto* movesKD = new DBGrid(Client);
    movesKD->setModel(columnsModel(module.Qy_PfandbewegungenKD, this, moves));
    auto* accountsKD = new DBGrid(Client);
    accountsKD->setModel(columnsModel(module.Qy_AdrArtPfandKD, this, accounts, false));
    auto* movesLI = new DBGrid(Client);
    movesLI->setModel(columnsModel(module.Qy_PfandbewegungenLI, this, moves));
    auto* accountsLI = new DBGrid(Client);
    accountsLI->setModel(columnsModel(module.Qy_AdrArtPfandLI, this, accounts, false));
    auto* grids = new QHBoxLayout;
    for (DBGrid* g : {movesKD, accountsKD, movesLI, accountsLI})
        grids->addWidget(g);
    // The first tab became current before the handler below is connected, so no signal sets the
    // starting state, and the supplier grids have to be hidden by hand.
    movesLI->hide();
    accountsLI->hide();
    right->addLayout(grids, 3);
    // Captures by value because the grid pointers are locals of the constructor and the handler
    // outlives it.
    connect(PageControl1, &QTabWidget::currentChanged, this, [=](int page) {
        movesKD->setVisible(page == 0);
        accountsKD->setVisible(page == 0);
        movesLI->setVisible(page == 1);
        accountsLI->setVisible(page == 1);
    });
    Bestandscheck = new QWidget(Client);
    auto* check = new QFormLayout(Bestandscheck);
    SB_Rechnen = new QPushButton(QStringLiteral("Aktuellen Bestand berechnen"), Bestandscheck);
    SB_Uebernehmen = new QPushButton(QStringLiteral("In Bestand übernehmen "), Bestandscheck);
    Ed_Old = new QLineEdit(Bestandscheck);
    Ed_Zuab = new QLineEdit(Bestandscheck);
    Ed_Saldo = new QLineEdit(Bestandscheck);
    // Output fields only. What gets stored is m_shown, not the text, so typing here must not
    // suggest otherwise.
    for (QLineEdit* e : {Ed_Old, Ed_Zuab, Ed_Saldo})
        e->setReadOnly(true);
    check->addRow(SB_Rechnen, SB_Uebernehmen);
    check->addRow(QStringLiteral("letzter Vortrag"), Ed_Old);
    check->addRow(QStringLiteral("Zu/Abgänge"), Ed_Zuab);
    check->addRow(QStringLiteral("Neuer Bestand"), Ed_Saldo);
    // Stays hidden until BB_FilterClick finds a deposit type set, since a balance is calculated
    // for one type.
    Bestandscheck->hide();
    right->addWidget(Bestandscheck);
    all->addLayout(right, 1);
    connect(BB_Filter, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("KTP-(6)"), [&] { BB_FilterClick(); }); });
    connect(BB_FilterNO, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("KTP-(6)"), [&] { BB_FilterNOClick(); }); });
    connect(SB_Rechnen, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("KTP-(8)"), [&] { SB_RechnenClick(); }); });
    connect(SB_Uebernehmen, &QPushButton::clicked, this,
            [this] { runTagged(QStringLiteral("KTP-(10)"), [&] { SB_UebernehmenClick(); }); });
}

TFrm_KontoauszugPfand::~TFrm_KontoauszugPfand() = default;

// Any page but 0 counts as suppliers, so a third tab would need its own case here and wherever
// this is used as a two-way choice.
bool TFrm_KontoauszugPfand::kunden() const { return PageControl1->currentIndex() == 0; }

kh::db::DataSet& TFrm_KontoauszugPfand::adressen() const { return kunden() ? m_module.Qy_Kunden : m_module.Qy_Liefer; }

// Opens the two address queries and then the four deposit queries, skipping those already open, so
// a repeated activation neither reopens them nor loses their current row.
void TFrm_KontoauszugPfand::FormActivate()
{
    TFrm_Standard::FormActivate();
    runTagged(QStringLiteral("KTP-(01)"), [&] {
        // The casts give both pointers the one type that the braced list needs.
        for (kh::db::DataSet* ds : {static_cast<kh::db::DataSet*>(&m_module.Qy_Kunden), static_cast<kh::db::DataSet*>(&m_module.Qy_Liefer)})
            if (!ds->Active())
                ds->Open();
        for (kh::db::DataSet* ds : {&m_module.Qy_PfandbewegungenKD, &m_module.Qy_PfandbewegungenLI, &m_module.Qy_AdrArtPfandKD,
                                    &m_module.Qy_AdrArtPfandLI})
            if (!ds->Active())
                ds->Open();
    });
}

// The close covers all data sets of the database, not just the six opened in FormActivate.
void TFrm_KontoauszugPfand::FormClose()
{
    runTagged(QStringLiteral("KTP-(01)"), [&] { m_module.DB.closeAllDataSets(); });
    TFrm_Standard::FormClose();
}

// Hands the input to the module first and refreshes afterwards, because the refresh has to run
// with the new values. Only the movements of the tab in front are read again; the account grids
// are left alone.
void TFrm_KontoauszugPfand::BB_FilterClick()
{
    m_module.PfandVon = DE_Von->date();
    m_module.PfandBis = DE_Bis->date();
    // Holds the name of the field the date range applies to, not a flag.
    m_module.PfandDatumsfeld = RB_Lieferdatum->isChecked() ? QStringLiteral("BP_LIEFDAT") : QStringLiteral("BP_DATUM");
    m_module.PfandArt = CE_Pfand->text().trimmed();
    (kunden() ? m_module.Qy_PfandbewegungenKD : m_module.Qy_PfandbewegungenLI).Refresh();
    Bestandscheck->setVisible(m_module.PfandArtGesetzt());
}

// Null dates and an empty type stand for no limit. The input fields keep their contents, so
// BB_FilterClick can apply the same filter again.
void TFrm_KontoauszugPfand::BB_FilterNOClick()
{
    m_module.PfandVon = QDate();
    m_module.PfandBis = QDate();
    m_module.PfandArt.clear();
    (kunden() ? m_module.Qy_PfandbewegungenKD : m_module.Qy_PfandbewegungenLI).Refresh();
    Bestandscheck->setVisible(false);
}

// Calculates up to today for the current address and the typed deposit type; the date fields play
// no part. Without an address or a type it returns and leaves the earlier figures standing.
void TFrm_KontoauszugPfand::SB_RechnenClick()
{
    kh::db::DataSet& a = adressen();
    if (!a.Active() || a.IsEmpty() || CE_Pfand->text().trimmed().isEmpty())
        return;
    const qint64 nr = a.FieldByName(kunden() ? QStringLiteral("KD_NUMMER") : QStringLiteral("LI_NUMMER")).asInteger();
    const DepositBalance b = pfandBestandRechnen(m_module.DB, kunden() ? QStringLiteral("K") : QStringLiteral("L"), nr,
                                                 CE_Pfand->text().trimmed(), QDate::currentDate());
    // "%8.0f" pads to eight places and drops the decimals: 42 becomes six blanks and "42". The
    // date of the carry-over follows after two blanks.
    Ed_Old->setText(QString::asprintf("%8.0f", b.vorjahr) + QStringLiteral("  ") + b.vjDatum.toString(QStringLiteral("dd.MM.yyyy")));
    Ed_Zuab->setText(QString::asprintf("%8.0f", b.bewegungen));
    Ed_Saldo->setText(QString::asprintf("%8.0f", b.bestand()) + QStringLiteral("  ") +
                      QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    // Kept as a number because the text is rounded: a balance of 12.6 reads 13 on screen but is
    // stored as 12.6.
    m_shown = b.bestand();
}

void TFrm_KontoauszugPfand::SB_UebernehmenClick()
{
    kh::db::DataSet& a = adressen();
    // An empty balance field means that nothing has been calculated yet; m_shown would then still
    // be its initial 0 and would be stored as the balance.
    if (CE_Pfand->text().trimmed().isEmpty() || Ed_Saldo->text().trimmed().isEmpty() || !a.Active() || a.IsEmpty()) {
        showInformation(QStringLiteral("Übernahme nicht möglich"));
        return;
    }
    if (!askYesNo(QStringLiteral("Wollen Sie den Bestandswert jetzt übernehmen?")))
        return;
    // Number field and type code are picked by the same test as in SB_RechnenClick, so that
    // calculation and storing address the account in the same way.
    const qint64 nr = a.FieldByName(kunden() ? QStringLiteral("KD_NUMMER") : QStringLiteral("LI_NUMMER")).asInteger();
    pfandBestandUebernehmen(m_module.DB, kunden() ? QStringLiteral("K") : QStringLiteral("L"), nr,
                            CE_Pfand->text().trimmed(), m_shown, QDate::currentDate());
    (kunden() ? m_module.Qy_AdrArtPfandKD : m_module.Qy_AdrArtPfandLI).Refresh();
}

} // namespace kh
