/*
 * Shows articles in an upper grid and article-address relations below it, on one tab for customers
 * and one for suppliers. The visible tab decides which relation table is in use: relationen()
 * picks it, and the row navigator, sorting and printing follow that choice. FormActivate() opens
 * the tables and binds the grids; FormClose() asks about changes, detaches the navigators and
 * closes the datasets. The tables belong to the data module, which the form only refers to. Most
 * steps run inside runTagged() with a tag naming the place.
 */
#include "masterdata/ui/TFrm_ArtAdr.h"

#include "masterdata/AdrArtRegeln.h"
#include "masterdata/TDMADRART.h"
#include "masterdata/ui/AdrArtDruck.h"
#include "masterdata/ui/AdrArtGrids.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/ApplicationHint.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/Picklisten.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/UiServices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;

// The data module is held by reference and must outlive the form, whose destructor still detaches
// views from it.
TFrm_ArtAdr::TFrm_ArtAdr(TDMADRART& dm, QWidget* parent)
    : TFrm_Standard(parent)
    , m_dm(dm)
{
    // Both actions are held as replaceable members, with the normal dialogs as default. A QVariant
    // that the search leaves unset counts as null, which ArtikelSuchen() takes as no choice.
    SucheArtikel = [] { QVariant v; PG_SucheArtikel(v); return v; };
    Drucken = listenDruckDialog();
    runTagged(QStringLiteral("AAD-(1) "), [&] {
        setObjectName(QStringLiteral("Frm_ArtAdr"));
        setWindowTitle(QStringLiteral("Artikel-Adress-Information"));
        DesignWidth = 775;
        DesignHeight = 580;
        // The cast is unchecked: it relies on Panel1 already having a QHBoxLayout. Inserting at
        // positions 0 to 3 puts these controls ahead of whatever the panel already holds.
        auto* top = static_cast<QHBoxLayout*>(Panel1->layout());
        Navigator = new DBNavigator(Panel1, DBNavigator::Moving);
        top->insertWidget(0, Navigator);
        top->insertWidget(1, new QLabel(QStringLiteral("Artikel suchen"), Panel1));
        ED_Artikel = new QLineEdit(Panel1);
        ED_Artikel->setObjectName(QStringLiteral("ED_Artikel"));
        ED_Artikel->installEventFilter(this);
        top->insertWidget(2, ED_Artikel);
        SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Panel1);
        top->insertWidget(3, SB_Drucken);
        connect(SB_Drucken, &QPushButton::clicked, this, [this] { DruckenClick(); });

        auto* v = new QVBoxLayout(Client);
        auto* split = new QSplitter(Qt::Vertical, Client);
        v->addWidget(split);
        DBG_Artikel = new DBGrid(split);
        DBG_Artikel->setObjectName(QStringLiteral("DBG_Artikel"));
        auto* am = new kh::db::DataSetModel(m_dm.Tb_Artikel, this);
        am->setColumns({QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("HA_WGR"), QStringLiteral("HA_ULAND"),
                        QStringLiteral("HA_VERSLAND"), QStringLiteral("HA_BEZEICHNUNG"), QStringLiteral("HA_HANDELSKLASSE"),
                        QStringLiteral("HA_HERKUNFT"), QStringLiteral("HA_MARKENNAME")});
        const std::pair<const char*, const char*> titel[] = {
            {"HA_ARTIKELNUMMER", "Artikelnummer"}, {"HA_WGR", "WGR"}, {"HA_ULAND", "ULand"}, {"HA_VERSLAND", "VersLand"},
            {"HA_BEZEICHNUNG", "Bezeichnung"}, {"HA_HANDELSKLASSE", "Handelsklasse"}, {"HA_HERKUNFT", "Herkunft"},
            {"HA_MARKENNAME", "Markenname"}};
        // Titles are assigned by field name, so each name here has to match one in setColumns();
        // the order of the two lists need not agree.
        for (const auto& [f, t] : titel)
            am->setColumnTitle(QString::fromLatin1(f), QString::fromLatin1(t));
        am->setReadOnly(true);
        DBG_Artikel->setModel(am);
        DBG_Artikel->setSelectionBehavior(QAbstractItemView::SelectRows);
        folgeZeile(DBG_Artikel, am);

        auto* unten = new QWidget(split);
        auto* uv = new QVBoxLayout(unten);
        auto* leiste = new QHBoxLayout;
        Zeilen = new DBNavigator(unten);
        leiste->addWidget(Zeilen);
        leiste->addWidget(new QLabel(QStringLiteral("Sortierung"), unten));
        CB_Sortierung = new QComboBox(unten);
        CB_Sortierung->addItems({QStringLiteral("Adress-Nr"), QStringLiteral("Datum")});
        // Connected only after the items are added. The first item put into an empty combo box
        // changes its index from -1 to 0, and the signal would run Sortieren() before PC_Seiten
        // exists.
        connect(CB_Sortierung, &QComboBox::currentIndexChanged, this, [this] { Sortieren(); });
        leiste->addWidget(CB_Sortierung);
        uv->addLayout(leiste);
        PC_Seiten = new QTabWidget(unten);
        // Customers must come first, because kundenSeite() takes tab 0 as the customer page.
        for (bool kd : {true, false}) {
            auto* grid = new DBGrid;
            grid->setObjectName(kd ? QStringLiteral("DBG_Kunden") : QStringLiteral("DBG_Lieferanten"));
            auto* rm = relationModell(kd ? m_dm.Tb_ArtAdrKD : m_dm.Tb_ArtAdrLF, kd, /*adressSeite=*/false, this);
            grid->setModel(rm);
            folgeZeile(grid, rm);
            zeilenFarben(grid);
            // The tab widget takes over the grid, which was created without a parent. The
            // conditional on the next line yields the member itself, so the assignment stores the
            // pointer in the right one.
            PC_Seiten->addTab(grid, kd ? QStringLiteral("Kunden") : QStringLiteral("Lieferanten"));
            (kd ? DBG_Kunden : DBG_Lieferanten) = grid;
        }
        uv->addWidget(PC_Seiten, 1);
        // Connected after both tabs exist, so adding the first one does not trigger a page change
        // halfway through the setup. The start state is set by the explicit call of
        // SeiteWechseln() below.
        connect(PC_Seiten, &QTabWidget::currentChanged, this, [this] { SeiteWechseln(); });

        m_pipeline.anmelden(m_dm.Tb_ArtAdrKD, QStringLiteral("BDEPArtAdr"));
        Navigator->setDataSet(&m_dm.Tb_Artikel);
        SeiteWechseln();
    });
}

// Cuts the links between views and data before the base classes delete the child widgets and
// models, so that no grid or navigator is still attached while they go.
TFrm_ArtAdr::~TFrm_ArtAdr()
{
    Navigator->setDataSet(nullptr);
    Zeilen->setDataSet(nullptr);
    for (DBGrid* g : {DBG_Artikel, DBG_Kunden, DBG_Lieferanten})
        g->setModel(nullptr);
}

// Any index other than 0, including -1 for no page, counts as the supplier side.
bool TFrm_ArtAdr::kundenSeite() const
{
    return PC_Seiten->currentIndex() == 0;
}

// Asks for the current tab on each call, so a returned reference should not be kept across a page
// change.
kh::db::Table& TFrm_ArtAdr::relationen()
{
    return kundenSeite() ? m_dm.Tb_ArtAdrKD : m_dm.Tb_ArtAdrLF;
}

// Can run repeatedly: tables that are already open are left as they are.
void TFrm_ArtAdr::FormActivate()
{
    TFrm_Standard::FormActivate();
    runTagged(QStringLiteral("AAD-(2) "), [this] {
        for (DataSet* ds : std::initializer_list<DataSet*>{&m_dm.Tb_Kunden, &m_dm.Tb_Lieferanten, &m_dm.Tb_Artikel,
                                                          &m_dm.Tb_ArtAdrKD, &m_dm.Tb_ArtAdrLF})
            if (!ds->Active())
                ds->Open();
        // The grid module is optional; without it the form works, but its grids are not bound.
        if (DMGRID) {
            DMGRID->bindGrid(this, DBG_Kunden);
            DMGRID->bindGrid(this, DBG_Lieferanten);
        }
        // Repeated here although the constructor did it, because FormClose() detaches the row
        // navigator and the export grid should be set after the binding.
        SeiteWechseln();
    });
}

// Keeps the row navigator and the export grid on the same tab. It has to run after each change of
// page, otherwise the navigator would act on the hidden table.
void TFrm_ArtAdr::SeiteWechseln()
{
    runTagged(QStringLiteral("AAD-(8) "), [this] {
        Zeilen->setDataSet(&relationen());
        if (DMGRID)
            DMGRID->InitExportGrid(kundenSeite() ? DBG_Kunden : DBG_Lieferanten);
    });
}

// With auswahl the number comes from the selection dialog and is written into the field first;
// without it the typed text is used. Both ways end in the same search by the field's text.
void TFrm_ArtAdr::ArtikelSuchen(bool auswahl)
{
    runTagged(QStringLiteral("AA-(11) "), [&] {
        if (auswahl) {
            const QVariant nr = SucheArtikel();
            // Without a choice, the field and the article table stay as they were.
            if (nr.isNull())
                return;
            // Trimmed so that blanks around the number do not become part of the search text.
            ED_Artikel->setText(nr.toString().trimmed());
        }
        BeginntMitSuchen(m_dm.Tb_Artikel, QStringLiteral("HA_ARTIKELNUMMER"), ED_Artikel->text());
    });
}

// Applies the chosen order to the relation table of the visible tab.
void TFrm_ArtAdr::Sortieren()
{
    runTagged(QStringLiteral("AA-(10) "), [this] {
        kh::db::Table& rel = relationen();
        // Must precede the index change, so that the order is not switched while a record is still
        // being edited.
        rel.CheckBrowseMode();
        // Entry 1 is "Datum" and passes true; entry 0, "Adress-Nr", passes false. Reordering the
        // combo box items would therefore swap the sort orders.
        rel.setIndexName(AdrArtIndex(false, CB_Sortierung->currentIndex() == 1));
        // A closed table only gets its index set; there is nothing to refresh yet.
        if (rel.Active())
            rel.Refresh();
    });
}

void TFrm_ArtAdr::DruckenClick()
{
    runTagged(QStringLiteral("AA-(6) "), [this] {
        // Table and customer flag both come from the current tab and so always describe the same
        // side.
        m_pipeline.drucken(relationen(), kundenSeite(), m_dm.Tb_Artikel, QStringLiteral("Artikel-Adress-"), Drucken);
    });
}

// In the article field F4 opens the selection and Enter searches for the typed number, on the main
// keys or the keypad. Returning true ends the handling there; other keys go on to the base class.
bool TFrm_ArtAdr::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ED_Artikel && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F4) {
            ArtikelSuchen(true);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ArtikelSuchen(false);
            return true;
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

// The order matters: changes are asked about while the tables are still open, then the navigators
// let go, and only then are the datasets closed.
void TFrm_ArtAdr::FormClose()
{
    runTagged(QStringLiteral("AAD-(3) "), [this] {
        // Both relation tables are asked about, not just the visible one, since an edit may be
        // pending on the hidden tab.
        for (DataSet* rel : std::initializer_list<DataSet*>{&m_dm.Tb_ArtAdrKD, &m_dm.Tb_ArtAdrLF})
            aenderungenFragen(*rel);
        if (DMGLOBAL)
            DMGLOBAL->SetBDEPStandard();
        Navigator->setDataSet(nullptr);
        Zeilen->setDataSet(nullptr);
        m_dm.connection().closeAllDataSets();
    });
    TFrm_Standard::FormClose();
}

} // namespace kh
