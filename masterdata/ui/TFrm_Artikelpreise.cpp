/*
 * Maintains article prices on three tabs: a price grid, a page with filter and calculation
 * settings, and the weekly prices. The widgets collect input and show state, while calculations
 * and bulk changes run in an ArtikelpreisSitzung that exists from the first activation until
 * closing. Changes in the calculation table are passed to that session as they are made. The
 * article grids share the cursor of TB_Hauptartikel, and dataSetEvent brings grids and status bar
 * into step with it. The event filter adds the keyboard control for search, pick lists and both
 * price grids.
 */
#include "masterdata/ui/TFrm_Artikelpreise.h"
#include "masterdata/ui/ArticleBrowsing.h"
#include "core/ui/BetragDelegate.h"
#include "masterdata/ui/ZeilenFarben.h"

#include "masterdata/ArtikelpreisLauf.h"
#include "masterdata/PriceFilter.h"
#include "masterdata/StammUmgebung.h"
#include "masterdata/TDMSTAMM.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/FormatPicture.h"
#include "core/base/GlobalText.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/Picklisten.h"
#include "core/ui/StatusBar.h"
#include "core/ui/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetEvent;

namespace {

const QString kNummer = QStringLiteral("HA_ARTIKELNUMMER");
// Zero-based position of HA_EKPREIS in the column list of preisSeite, where HA_SELEKT is 0 and
// HA_ARTIKELNUMMER is 1. Inserting a column before it means changing this value, the column
// numbers in spaltenRechte and the "i - 7" of the titles.
constexpr int kEkSpalte = 7; // "***" of the price grid

// Columns of a grid that take no editor; the prices are typed as amounts.
class NurLesen : public BetragDelegate
{
public:
    using BetragDelegate::BetragDelegate;
    // Zero-based column numbers. An empty set blocks nothing.
    QSet<int> spalten;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Returning no editor is how a delegate tells the view that a cell cannot be edited in
        // place. The cell is still drawn and can still be selected.
        return spalten.contains(index.column()) ? nullptr : BetragDelegate::createEditor(parent, option, index);
    }
};

// The price grid draws its rows in the list colours.
using PreisZellen = MitZeilenFarben<NurLesen>;

// The cell editor open in a grid (null: none).
QWidget* offenerEditor(QAbstractItemView* grid, QWidget* watched)
{
    // An item view creates its cell editors as children of its viewport, so the parent is enough
    // to recognise one. A null widget or the grid itself gives null.
    return watched && watched->parentWidget() == grid->viewport() ? watched : nullptr;
}

Currency betragLesen(const QLineEdit* e)
{
    // Text that cannot be parsed becomes a default Currency instead of an error. This matters
    // because the calculation table is read after each keystroke, when a number may be half typed.
    return Currency::parse(e->text()).value_or(Currency());
}

QString betragText(Currency c)
{
    return c.toGermanString(2, false);
}

QLineEdit* kurzesFeld(QWidget* parent, const QString& name, int breite = 70)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(breite);
    return e;
}

} // namespace

// Builds the pages without a session; that comes with FormActivate, and the handlers test for it.
// stamm is kept by reference and must outlive the form.
TFrm_Artikelpreise::TFrm_Artikelpreise(TDMSTAMM& stamm, QWidget* parent)
    : TFrm_Standard(parent)
    , m_stamm(stamm)
{
    runTagged(QStringLiteral("ARP-(0)"), [&] {
        setObjectName(QStringLiteral("Frm_Artikelpreise"));
        setWindowTitle(QStringLiteral("Artikelpreise"));
        DesignWidth = 800;
        DesignHeight = 550;
        SucheWGR = [](QVariant& r) { PG_SucheWGR(r); };
        SucheArtikel = [](QVariant& r) { PG_SucheArtikel(r); };
        SucheEGS = [](QVariant& r) { PG_SucheEGS(r); };
        AlleSchliessen = [this] { m_stamm.umgebung().connection().closeAllDataSets(); };
        DataSet& ha = m_stamm.TB_Hauptartikel;
        m_binder = new DataBinder(ha, this);

        auto* top = static_cast<QHBoxLayout*>(Panel1->layout());
        Navigator = new DBNavigator(Panel1, DBNavigator::Moving);
        Navigator->setDataSet(&ha);
        top->insertWidget(0, Navigator);
        top->insertWidget(1, new QLabel(QStringLiteral("Suche nach Artikel"), Panel1));
        ED_Suche = new QLineEdit(Panel1);
        ED_Suche->setObjectName(QStringLiteral("ED_Suche"));
        top->insertWidget(2, ED_Suche);
        connect(ED_Suche, &QLineEdit::textEdited, this, [this](const QString& t) {
            runTagged(QString(), [&] { suchen(t); });
        });
        CB_Automatisch = new QCheckBox(QStringLiteral("VK-Preis automatische berechnen"), Panel1);
        top->insertWidget(3, CB_Automatisch);
        // Before the first activation there is no session to tell. FormActivate copies the state
        // of the box into the new one, so an early click is not lost.
        connect(CB_Automatisch, &QCheckBox::toggled, this, [this](bool on) {
            if (m_sitzung)
                m_sitzung->automatisch = on;
        });
        SH_Filter = new QFrame(Panel1);
        SH_Filter->setFixedSize(16, 16);
        top->insertWidget(4, SH_Filter);
        LB_Filter = new QLabel(Panel1);
        top->insertWidget(5, LB_Filter);
        filterAnzeige(false);

        // Nine panels are created; statusZeigen addresses them by position, from 0 to 7.
        for (int w : {120, 80, 30, 140, 120, 60, 80, 80, 100})
            SB1->addPanel(w);

        auto* v = new QVBoxLayout(Client);
        PC_Seiten = new QTabWidget(Client);
        PC_Seiten->addTab(preisSeite(), QStringLiteral("Standardpreise"));
        PC_Seiten->addTab(kalkulationSeite(), QStringLiteral("Kalkulation / Filter"));
        PC_Seiten->addTab(wochenSeite(), QStringLiteral("Wochenpreise"));
        v->addWidget(PC_Seiten);

        // Registered after the pages are built, because dataSetEvent uses the grids and models
        // they create.
        ha.addListener(this);
        m_stamm.Qy_Preise.addListener(this);
    });
}

TFrm_Artikelpreise::~TFrm_Artikelpreise()
{
    if (Navigator)
        Navigator->setDataSet(nullptr);
    // Listening ends before the grids lose their models, so no late event asks a grid to move
    // within a model it no longer has. The session, which works on m_stamm, goes last.
    stopListening();
    for (DBGrid* grid : {GR_Preise, GR_Artikel, GR_Wochen})
        if (grid)
            grid->setModel(nullptr);
    m_sitzung.reset();
}

QWidget* TFrm_Artikelpreise::preisSeite()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    GR_Preise = new DBGrid(page);
    GR_Preise->setObjectName(QStringLiteral("GR_Preise"));
    m_preisModel = new kh::db::DataSetModel(m_stamm.TB_Hauptartikel, this);
    QStringList spalten{QStringLiteral("HA_SELEKT"),   kNummer,
                        QStringLiteral("HA_BEZEICHNUNG"), QStringLiteral("HA_HERKUNFT"),
                        QStringLiteral("HA_MARKENNAME"), QStringLiteral("HA_PREISART"),
                        QStringLiteral("HA_STCK_KG"),   QStringLiteral("HA_EKPREIS")};
    // The price lists follow the eight fixed columns, so HA_PREIS1 is column 8 and list n is
    // column n + 7.
    for (int n = 1; n <= PreislistenAnzahl; ++n)
        spalten << QStringLiteral("HA_PREIS%1").arg(n);
    m_preisModel->setColumns(spalten);
    const QStringList titel{QStringLiteral("Selektion"), QStringLiteral("Artikelnummer"), QStringLiteral("Bezeichnung"),
                            QStringLiteral("Herkunft"),  QStringLiteral("Marke"),         QStringLiteral("PA"),
                            QStringLiteral("Stck/Kg"),   QStringLiteral("***")};
    // The eight fixed columns take their title from the list and the rest are numbered: column 8
    // becomes "Preis1", column 9 "Preis2".
    for (int i = 0; i < spalten.size(); ++i)
        m_preisModel->setColumnTitle(spalten[i], i < titel.size() ? titel[i] : QStringLiteral("Preis%1").arg(i - 7));
    GR_Preise->setModel(m_preisModel);
    GR_Preise->setItemDelegate(new PreisZellen(GR_Preise));
    v->addWidget(GR_Preise);
    // Carries the grid's row over to the table. The opposite direction, from table to grid, is
    // handled in dataSetEvent.
    moveWithGrid(GR_Preise, m_stamm.TB_Hauptartikel);
    return page;
}

QWidget* TFrm_Artikelpreise::kalkulationSeite()
{
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);

    auto* filter = new QGroupBox(QStringLiteral("Filterbedingungen"), page);
    auto* f = new QFormLayout(filter);
    ED_WGRVon = kurzesFeld(filter, QStringLiteral("ED_WGRVon"));
    ED_WGRBis = kurzesFeld(filter, QStringLiteral("ED_WGRBis"));
    ED_ArtVon = kurzesFeld(filter, QStringLiteral("ED_ArtVon"), 120);
    ED_ArtBis = kurzesFeld(filter, QStringLiteral("ED_ArtBis"), 120);
    ED_ULand = kurzesFeld(filter, QStringLiteral("ED_ULand"));
    ED_VersLand = kurzesFeld(filter, QStringLiteral("ED_VersLand"));
    ED_Herkunft = kurzesFeld(filter, QStringLiteral("ED_Herkunft"), 160);
    // Takes the address of the function member, not a copy, so a click uses whatever the member
    // holds at that moment, even if it was assigned after construction. The address stays good
    // because the member lives as long as the form.
    const auto mitKnopf = [&](QLineEdit* e, std::function<void(QVariant&)>* suche) {
        auto* row = new QHBoxLayout;
        row->addWidget(e);
        auto* b = new QPushButton(QStringLiteral("..."), filter);
        // Keeps the focus in the edit field when the button is clicked and leaves the button out
        // of the tab order; F4 is the keyboard way to the same pick list.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMaximumWidth(24);
        connect(b, &QPushButton::clicked, this, [this, e, suche] { picken(*suche, e); });
        row->addWidget(b);
        return row;
    };
    f->addRow(QStringLiteral("von WGR"), mitKnopf(ED_WGRVon, &SucheWGR));
    f->addRow(QStringLiteral("bis WGR"), mitKnopf(ED_WGRBis, &SucheWGR));
    f->addRow(QStringLiteral("von Artikel-Nr"), mitKnopf(ED_ArtVon, &SucheArtikel));
    f->addRow(QStringLiteral("bis Artikel-Nr"), mitKnopf(ED_ArtBis, &SucheArtikel));
    f->addRow(QStringLiteral("Ursprungsland"), mitKnopf(ED_ULand, &SucheEGS));
    f->addRow(QStringLiteral("Versandland"), mitKnopf(ED_VersLand, &SucheEGS));
    f->addRow(QStringLiteral("Herkunft"), ED_Herkunft);
    CB_OhneGesperrte = new QCheckBox(QStringLiteral("ohne gesperrte Artikel "), filter);
    // Preset on purpose before the first activation: FormActivate sets the filter at once if this
    // box is checked.
    CB_OhneGesperrte->setChecked(true);
    f->addRow(CB_OhneGesperrte);
    SB_FilterSetzen = new QPushButton(QStringLiteral("Filter setzen"), filter);
    SB_FilterAufheben = new QPushButton(QStringLiteral("Filter aufheben"), filter);
    f->addRow(SB_FilterSetzen, SB_FilterAufheben);
    connect(SB_FilterSetzen, &QPushButton::clicked, this, [this] { FilterSetzenClick(); });
    connect(SB_FilterAufheben, &QPushButton::clicked, this, [this] { FilterAufhebenClick(); });
    // The calculation table needs the full height of the page; the price
    // calculation goes under the filter.
    auto* links = new QVBoxLayout;
    links->addWidget(filter);
    h->addLayout(links);

    auto* rechts = new QVBoxLayout;
    auto* kalk = new QGroupBox(QStringLiteral("Kalkulationstabelle"), page);
    auto* g = new QGridLayout(kalk);
    CB_Prozent = new QCheckBox(QStringLiteral(" %"), kalk);
    CB_Betrag = new QCheckBox(QStringLiteral("Betrag"), kalk);
    CB_Prozent->setChecked(true);
    auto* modus = new QButtonGroup(kalk);
    // Exclusive grouping makes the two check boxes behave like radio buttons, so one of percent
    // and amount is in force.
    modus->setExclusive(true);
    modus->addButton(CB_Prozent);
    modus->addButton(CB_Betrag);
    g->addWidget(CB_Prozent, 0, 1);
    g->addWidget(CB_Betrag, 0, 2);
    // The arrays count from 0 and the lists from 1: n = 0 is "Preisliste 1" with ED_Prozent1,
    // placed in grid row 1 because row 0 holds the two mode boxes.
    for (int n = 0; n < PreislistenAnzahl; ++n) {
        CB_Liste[size_t(n)] = new QCheckBox(QStringLiteral("Preisliste %1").arg(n + 1), kalk);
        CB_Liste[size_t(n)]->setChecked(true);
        ED_Prozent[size_t(n)] = kurzesFeld(kalk, QStringLiteral("ED_Prozent%1").arg(n + 1));
        ED_Betrag[size_t(n)] = kurzesFeld(kalk, QStringLiteral("ED_Betrag%1").arg(n + 1));
        g->addWidget(CB_Liste[size_t(n)], n + 1, 0);
        g->addWidget(ED_Prozent[size_t(n)], n + 1, 1);
        g->addWidget(ED_Betrag[size_t(n)], n + 1, 2);
        connect(CB_Liste[size_t(n)], &QCheckBox::toggled, this, [this] { tabelleUebernehmen(); });
        connect(ED_Prozent[size_t(n)], &QLineEdit::textEdited, this, [this] { tabelleUebernehmen(); });
        connect(ED_Betrag[size_t(n)], &QLineEdit::textEdited, this, [this] { tabelleUebernehmen(); });
    }
    // One connection covers both modes, since checking CB_Betrag unchecks CB_Prozent through the
    // exclusive group and so emits toggled here too.
    connect(CB_Prozent, &QCheckBox::toggled, this, [this] {
        modusFarben();
        tabelleUebernehmen();
    });
    CB_Aufrunden = new QCheckBox(QStringLiteral("Preise aufrunden auf volle  5 ode 0 Cent "), kalk);
    connect(CB_Aufrunden, &QCheckBox::toggled, this, [this] { tabelleUebernehmen(); });
    g->addWidget(CB_Aufrunden, PreislistenAnzahl + 1, 0, 1, 3);
    SB_NeuBerechnen = new QPushButton(QStringLiteral("Preise neu berechnen"), kalk);
    g->addWidget(SB_NeuBerechnen, PreislistenAnzahl + 2, 0, 1, 3);
    connect(SB_NeuBerechnen, &QPushButton::clicked, this, [this] { NeuBerechnenClick(); });
    rechts->addWidget(kalk);

    auto* pk = new QGroupBox(QStringLiteral("Preiskalkulation"), page);
    auto* p = new QFormLayout(pk);
    CB_Quelle = new QComboBox(pk);
    CB_Ziel = new QComboBox(pk);
    // Both boxes get the same order: index 0 is the purchase price and index n is sales list n.
    // AusfuehrenClick passes these indexes on as they are, so entries must not be reordered or
    // sorted.
    for (QComboBox* c : {CB_Quelle, CB_Ziel}) {
        c->addItem(QStringLiteral("EK-Preis"));
        for (int n = 1; n <= PreislistenAnzahl; ++n)
            c->addItem(QStringLiteral("VK-Preisliste %1").arg(n));
    }
    p->addRow(QStringLiteral("Quellpreis"), CB_Quelle);
    p->addRow(QStringLiteral("Zielpreis"), CB_Ziel);
    ED_AufProzent = kurzesFeld(pk, QStringLiteral("ED_AufProzent"));
    ED_AufBetrag = kurzesFeld(pk, QStringLiteral("ED_AufBetrag"));
    ED_AufProzent->setText(betragText(Currency()));
    ED_AufBetrag->setText(betragText(Currency()));
    p->addRow(QStringLiteral("Aufschlag %"), ED_AufProzent);
    p->addRow(QStringLiteral("Aufschlag Betrag"), ED_AufBetrag);
    SB_Ausfuehren = new QPushButton(QStringLiteral("Ausführen"), pk);
    p->addRow(SB_Ausfuehren);
    connect(SB_Ausfuehren, &QPushButton::clicked, this, [this] { AusfuehrenClick(); });
    links->addWidget(pk);
    h->addLayout(rechts);
    // Tab goes down the left column (filter, then the price calculation under
    // it) before the calculation table on the right.
    const QList<QWidget*> links_nach_rechts{SB_FilterAufheben, CB_Quelle, CB_Ziel, ED_AufProzent,
                                            ED_AufBetrag,      SB_Ausfuehren, CB_Prozent};
    // setTabOrder links one pair at a time, so the seven widgets need six calls and the loop
    // starts at 1.
    for (qsizetype i = 1; i < links_nach_rechts.size(); ++i)
        QWidget::setTabOrder(links_nach_rechts[i - 1], links_nach_rechts[i]);
    // CB_Prozent was checked before its toggled signal was connected, so the colours have to be
    // set once by hand.
    modusFarben();
    return page;
}

QWidget* TFrm_Artikelpreise::wochenSeite()
{
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    GR_Artikel = new DBGrid(page);
    GR_Artikel->setObjectName(QStringLiteral("GR_Artikel"));
    // A second model on the same table as the price grid, with other columns and read-only. Both
    // grids show one cursor, so the article chosen here is also the current one on the first tab.
    m_artikelModel = new kh::db::DataSetModel(m_stamm.TB_Hauptartikel, this);
    m_artikelModel->setColumns({kNummer, QStringLiteral("HA_BEZEICHNUNG"), QStringLiteral("HA_SUCHNAME")});
    m_artikelModel->setColumnTitle(kNummer, QStringLiteral("Artikelnummer"));
    m_artikelModel->setColumnTitle(QStringLiteral("HA_BEZEICHNUNG"), QStringLiteral("Bezeichnung"));
    m_artikelModel->setColumnTitle(QStringLiteral("HA_SUCHNAME"), QStringLiteral("Suchname"));
    m_artikelModel->setReadOnly(true);
    GR_Artikel->setModel(m_artikelModel);
    GR_Artikel->setSelectionBehavior(QAbstractItemView::SelectRows);
    GR_Artikel->setMinimumWidth(240);
    GR_Artikel->setMaximumWidth(300);
    moveWithGrid(GR_Artikel, m_stamm.TB_Hauptartikel);
    h->addWidget(GR_Artikel);

    auto* v = new QVBoxLayout;
    auto* pl = new QGridLayout;
    for (int n = 0; n < PreislistenAnzahl; ++n) {
        pl->addWidget(new QLabel(QStringLiteral("PL%1").arg(n + 1)), 0, n);
        ED_PL[size_t(n)] = kurzesFeld(page, QStringLiteral("ED_PL%1").arg(n + 1), 60);
        // Field PL1 is tied to HA_PREIS1 of the current article, the same value that the price
        // grid shows in column 8.
        m_binder->bind(ED_PL[size_t(n)], QStringLiteral("HA_PREIS%1").arg(n + 1));
        // After the binder, which shows the stored value when the field is left.
        pl->addWidget(ED_PL[size_t(n)], 1, n);
    }
    v->addLayout(pl);
    GR_Wochen = new DBGrid(page);
    GR_Wochen->setObjectName(QStringLiteral("GR_Wochen"));
    m_wochenModel = new kh::db::DataSetModel(m_stamm.Qy_Preise, this);
    const QStringList titel{QStringLiteral("Liste"),     QStringLiteral("VK-Preis"), QStringLiteral("von Datum"),
                            QStringLiteral("bis Datum"), QStringLiteral("Benutzer"), QStringLiteral("Änderungsdatum")};
    const QStringList wochenSpalten{QStringLiteral("LISTE"),    QStringLiteral("PREIS"),  QStringLiteral("VONDATUM"),
                                    QStringLiteral("BISDATUM"), QStringLiteral("USERID"), QStringLiteral("AENDDATUM")};
    m_wochenModel->setColumns(wochenSpalten);
    for (int i = 0; i < wochenSpalten.size(); ++i)
        m_wochenModel->setColumnTitle(wochenSpalten[i], titel[i]);
    GR_Wochen->setModel(m_wochenModel);
    auto* wochenNurLesen = new NurLesen(GR_Wochen);
    // Positions in the list above: 0 is LISTE, 4 is USERID and 5 is AENDDATUM. This leaves the
    // price and the two validity dates, columns 1 to 3, open for editing.
    wochenNurLesen->spalten = {0, 4, 5};
    GR_Wochen->setItemDelegate(wochenNurLesen);
    // F5 and the price keys act on the row the clerk stands on.
    moveWithGrid(GR_Wochen, m_stamm.Qy_Preise);
    v->addWidget(GR_Wochen, 1);

    auto* unten = new QHBoxLayout;
    auto* datum = new QFormLayout;
    ED_Von = kurzesFeld(page, QStringLiteral("ED_Von"), 100);
    ED_Bis = kurzesFeld(page, QStringLiteral("ED_Bis"), 100);
    ED_Von->setMinimumWidth(90);
    ED_Bis->setMinimumWidth(90);
    ED_Von->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    // The preset range ends seven days after it starts, so opened on a Monday it runs to the
    // following Monday. Both dates are kept as text and are checked when they are used.
    ED_Bis->setText(QDate::currentDate().addDays(7).toString(QStringLiteral("dd.MM.yyyy")));
    datum->addRow(QStringLiteral("von"), ED_Von);
    datum->addRow(QStringLiteral("bis"), ED_Bis);
    unten->addLayout(datum);
    LB_Listen = new QListWidget(page);
    LB_Listen->setObjectName(QStringLiteral("LB_Listen"));
    for (int n = 1; n <= PreislistenAnzahl; ++n) {
        auto* item = new QListWidgetItem(QStringLiteral("Preisliste%1").arg(n), LB_Listen);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    LB_Listen->setMaximumHeight(120);
    // Connected after the list is filled. Earlier, each check state set in the loop would already
    // have called ListenfilterGeaendert with a partly built list.
    connect(LB_Listen, &QListWidget::itemChanged, this, [this] { ListenfilterGeaendert(); });
    unten->addWidget(LB_Listen);
    auto* knoepfe = new QVBoxLayout;
    SB_Anlegen = new QPushButton(QStringLiteral("Wochenpreislisten für Artikel anlegen"), page);
    SB_Geltung = new QPushButton(QStringLiteral("Geltungsbereich übernehmen"), page);
    SB_Uebernehmen = new QPushButton(QStringLiteral("Wochenpreise in Standard übernehmen"), page);
    knoepfe->addWidget(SB_Anlegen);
    knoepfe->addWidget(SB_Geltung);
    knoepfe->addWidget(SB_Uebernehmen);
    connect(SB_Anlegen, &QPushButton::clicked, this, [this] { WochenlistenAnlegenClick(); });
    connect(SB_Geltung, &QPushButton::clicked, this, [this] { GeltungUebernehmenClick(); });
    connect(SB_Uebernehmen, &QPushButton::clicked, this, [this] { WochenpreiseUebernehmenClick(); });
    unten->addLayout(knoepfe);
    v->addLayout(unten);
    LB_Tasten = new QLabel(QStringLiteral("F5 / F6: Geltungsbereich für Zeile / Artikel    "
                                          "F7 / F8: Standard -> Woche / Woche -> Standard    "
                                          "F2 / F3: voriger / nächster Artikel"),
                           page);
    // Wrapped, so that showing the keys never narrows the article list, and
    // its place kept while hidden, so that the grid above does not jump.
    LB_Tasten->setWordWrap(true);
    QSizePolicy platz = LB_Tasten->sizePolicy();
    platz.setRetainSizeWhenHidden(true);
    LB_Tasten->setSizePolicy(platz);
    LB_Tasten->hide();
    v->addWidget(LB_Tasten);
    h->addLayout(v, 1);
    return page;
}

void TFrm_Artikelpreise::modusFarben()
{
    const QString gelb = QStringLiteral("background: yellow;");
    // Yellow marks the column that is in force. The other one is not disabled, so its entries can
    // still be changed and are kept.
    const bool prozent = CB_Prozent->isChecked();
    for (int n = 0; n < PreislistenAnzahl; ++n) {
        ED_Prozent[size_t(n)]->setStyleSheet(prozent ? gelb : QString());
        ED_Betrag[size_t(n)]->setStyleSheet(prozent ? QString() : gelb);
    }
}

// Builds a fresh value from the widgets. Both columns are read whatever the mode, so switching
// between percent and amount loses no entry, and unreadable text comes in as a default amount.
Preiskalkulation TFrm_Artikelpreise::tabelleLesen() const
{
    Preiskalkulation k;
    for (int n = 0; n < PreislistenAnzahl; ++n) {
        k.listen[size_t(n)] = CB_Liste[size_t(n)]->isChecked();
        k.prozent[size_t(n)] = betragLesen(ED_Prozent[size_t(n)]);
        k.betrag[size_t(n)] = betragLesen(ED_Betrag[size_t(n)]);
    }
    k.prozentModus = CB_Prozent->isChecked();
    k.aufrunden = CB_Aufrunden->isChecked();
    return k;
}

void TFrm_Artikelpreise::tabelleZeigen(const Preiskalkulation& k)
{
    // setChecked emits toggled even when code calls it. Without this flag the first changed box
    // would run tabelleUebernehmen and write a half-filled table back to the session.
    m_zeigen = true;
    for (int n = 0; n < PreislistenAnzahl; ++n) {
        CB_Liste[size_t(n)]->setChecked(k.listen[size_t(n)]);
        ED_Prozent[size_t(n)]->setText(betragText(k.prozent[size_t(n)]));
        ED_Betrag[size_t(n)]->setText(betragText(k.betrag[size_t(n)]));
    }
    (k.prozentModus ? CB_Prozent : CB_Betrag)->setChecked(true);
    CB_Aufrunden->setChecked(k.aufrunden);
    m_zeigen = false;
}

void TFrm_Artikelpreise::tabelleUebernehmen()
{
    // Skips changes caused by tabelleZeigen and those made while no session exists. Otherwise the
    // whole table is handed over, not just the field that changed.
    if (!m_zeigen && m_sitzung)
        m_sitzung->kalkulationUebernehmen(tabelleLesen());
}

ArtikelpreisFilter TFrm_Artikelpreise::filterLesen() const
{
    // The fields are taken as typed, empty ones included; nothing is parsed or checked at this
    // point.
    ArtikelpreisFilter f;
    f.wgrVon = ED_WGRVon->text();
    f.wgrBis = ED_WGRBis->text();
    f.artikelVon = ED_ArtVon->text();
    f.artikelBis = ED_ArtBis->text();
    f.ursprungsland = ED_ULand->text();
    f.versandland = ED_VersLand->text();
    f.herkunft = ED_Herkunft->text();
    f.ohneGesperrte = CB_OhneGesperrte->isChecked();
    return f;
}

void TFrm_Artikelpreise::filterAnzeige(bool gesetzt)
{
    // Changes the display only. The click handlers call it after the session has changed the
    // filter, so an error raised there leaves the earlier state showing.
    LB_Filter->setText(gesetzt ? QStringLiteral("Filter setzen") : QStringLiteral("Filter nicht gesetzt"));
    LB_Filter->setStyleSheet(gesetzt ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
    SH_Filter->setStyleSheet(gesetzt ? QStringLiteral("background: red; border-radius: 8px;")
                                     : QStringLiteral("background: grey; border-radius: 8px;"));
}

void TFrm_Artikelpreise::spaltenRechte()
{
    const QString& st = m_stamm.umgebung().parameter().stOptionen;
    // The cast holds because preisSeite installs PreisZellen, which is built on NurLesen. Another
    // delegate on this grid would have to derive from it too.
    auto* d = static_cast<NurLesen*>(GR_Preise->itemDelegate());
    // The article number in column 1 stays locked. Option 22 opens columns 2 and 3, description
    // and origin, and option 23 opens columns 4 and 5, brand and PA. With both off the locked set
    // is {1, 2, 3, 4, 5}.
    d->spalten = {1};
    if (!optionOn(st, 22))
        d->spalten << 2 << 3;
    if (!optionOn(st, 23))
        d->spalten << 4 << 5;
}

void TFrm_Artikelpreise::FormActivate()
{
    TFrm_Standard::FormActivate();
    runTagged(QStringLiteral("ARP-(2)"), [this] {
        InitFormular(this);
        // The session doubles as the mark that the setup is done, so a repeated activation runs
        // InitFormular and stops here. FormClose drops the session, after which the next
        // activation sets everything up again.
        if (m_sitzung)
            return;
        m_sitzung = std::make_unique<ArtikelpreisSitzung>(m_stamm);
        // The session starts with the state the box has now, since clicks before this point had no
        // session to reach.
        m_sitzung->automatisch = CB_Automatisch->isChecked();
        m_stamm.Tb_Parameter.Open();
        m_stamm.Tb_Parameter.Close();
        // The starting values go into the session first and are copied to the widgets by
        // tabelleZeigen further down, so what the widgets held before is replaced.
        m_sitzung->kalkulation = m_sitzung->startKalkulation();
        m_sitzung->oeffnen();
        // Option 35 chooses between three and two decimals, and both price grids get the same
        // format.
        const bool dreiStellen = optionOn(m_stamm.umgebung().parameter().stOptionen, 35);
        const QString format = dreiStellen ? QStringLiteral("#,###0.000") : QStringLiteral("#,##0.00");
        SetDatengrid(GR_Preise, format);
        SetDatengrid(GR_Wochen, format);
        tabelleZeigen(m_sitzung->kalkulation);
        modusFarben();
        CB_Quelle->setCurrentIndex(0);
        CB_Ziel->setCurrentIndex(0);
        spaltenRechte();
        ED_Suche->setFocus();
        m_binder->refresh();
        // Calls the click handler directly, so that the preset filter and its red indicator are
        // set together.
        if (CB_OhneGesperrte->isChecked())
            FilterSetzenClick();
        statusZeigen();
    });
}

void TFrm_Artikelpreise::FormClose()
{
    runTagged(QStringLiteral("ARP-(4)"), [this] {
        // The data sets are closed while the session still exists, and only then is it dropped.
        // From there on the button handlers find no session and return.
        if (AlleSchliessen)
            AlleSchliessen();
        m_sitzung.reset();
    });
    TFrm_Standard::FormClose();
}

void TFrm_Artikelpreise::FilterSetzenClick()
{
    runTagged(QStringLiteral("ARP-(18)"), [this] {
        if (!m_sitzung)
            return;
        m_sitzung->filterSetzen(filterLesen());
        filterAnzeige(true);
    });
}

void TFrm_Artikelpreise::FilterAufhebenClick()
{
    runTagged(QStringLiteral("ARP-(22)"), [this] {
        if (!m_sitzung)
            return;
        m_sitzung->filterAufheben();
        filterAnzeige(false);
    });
}

void TFrm_Artikelpreise::NeuBerechnenClick()
{
    runTagged(QStringLiteral("ARP-(14)"), [this] {
        if (!m_sitzung)
            return;
        // Reads the table once more, so that the run uses exactly what is on the screen.
        tabelleUebernehmen();
        m_sitzung->preiseNeuBerechnen();
    });
}

void TFrm_Artikelpreise::AusfuehrenClick()
{
    runTagged(QStringLiteral("ARP-(25)"), [this] {
        if (!m_sitzung)
            return;
        // The indexes name the prices: source 0 and target 3 ask for sales list 3 to be worked out
        // from the purchase price. A surcharge that cannot be read counts as a default amount.
        m_sitzung->ausfuehren(CB_Quelle->currentIndex(), CB_Ziel->currentIndex(), betragLesen(ED_AufProzent),
                              betragLesen(ED_AufBetrag));
    });
}

void TFrm_Artikelpreise::WochenlistenAnlegenClick()
{
    runTagged(QString(), [this] {
        if (m_sitzung)
            m_sitzung->wochenlistenAnlegen();
    });
}

void TFrm_Artikelpreise::GeltungUebernehmenClick()
{
    runTagged(QString(), [this] {
        if (!m_sitzung)
            return;
        // Both dates are checked before anything is changed. If either fails, the focus goes back
        // to the date fields and the session is not called.
        if (!DatumOK(ED_Von->text()) || !DatumOK(ED_Bis->text())) {
            ED_Von->setFocus();
            return;
        }
        m_sitzung->geltungFuerAlle(ED_Von->text(), ED_Bis->text());
    });
}

void TFrm_Artikelpreise::WochenpreiseUebernehmenClick()
{
    runTagged(QString(), [this] {
        if (m_sitzung)
            m_sitzung->wochenpreiseFuerAlle();
    });
}

void TFrm_Artikelpreise::ListenfilterGeaendert()
{
    runTagged(QString(), [this] {
        // Bit n stands for price list n and bit 0 stays unused: list row 0 is "Preisliste1" and
        // sets bit 1. With lists 1 and 3 checked, bits 1 and 3 are set. The set is rebuilt in full
        // each time, so it is empty when nothing is checked.
        std::bitset<256> listen;
        for (int i = 0; i < LB_Listen->count(); ++i)
            if (LB_Listen->item(i)->checkState() == Qt::Checked)
                listen.set(size_t(i + 1));
        m_stamm.setPreislistenFilter(listen);
    });
}

void TFrm_Artikelpreise::picken(const std::function<void(QVariant&)>& suche, QLineEdit* edit)
{
    runTagged(QString(), [&] {
        // An empty function is skipped, because calling it would throw. The pick comes back
        // through the reference argument, not as a return value.
        if (!suche)
            return;
        QVariant result;
        suche(result);
        // A pick list that returns nothing leaves the field as it is.
        if (!result.isNull() && !result.toString().isEmpty())
            edit->setText(result.toString());
    });
}

void TFrm_Artikelpreise::statusZeigen()
{
    // Status-bar updates never raise.
    runIgnoringErrors([this] {
        DataSet& ha = m_stamm.TB_Hauptartikel;
        // Without an open table and a current row no field is read; the labels then stay and their
        // values are blank.
        const bool da = ha.Active() && !ha.IsEmpty();
        const QString nr = da ? ha.FieldByName(kNummer).asString() : QString();
        SB1->setPanelText(0, QStringLiteral("Nr.: ") + nr);
        SB1->setPanelText(1, QStringLiteral("WGR: ") + (da ? ha.FieldByName(QStringLiteral("HA_WGR")).asString() : QString()));
        SB1->setPanelText(2, QString());
        SB1->setPanelText(3, QStringLiteral("Herkunft: ") + (da ? ha.FieldByName(QStringLiteral("HA_HERKUNFT")).asString() : QString()));
        SB1->setPanelText(4, QStringLiteral("HKL: ") + (da ? ha.FieldByName(QStringLiteral("HA_HANDELSKLASSE")).asString() : QString()));
        SB1->setPanelText(5, QStringLiteral("Bestand:"));
        // Both texts start empty, so an article without a row in ARTIKEL clears the figures of the
        // one shown before.
        QString bestand, kolli;
        if (da) {
            // The stock figures come from ARTIKEL, not from the main article table, and are
            // fetched by number. This runs on each article change, so the query is kept to a
            // single article.
            kh::db::Rows r = ha.connection()->select(
                QStringLiteral("SELECT AR_BESTAND, AR_KOLLIBESTAND FROM ARTIKEL WHERE AR_ARTIKELNUMMER = ?"), {nr});
            if (r.next()) {
                bestand = formatValue(r.value(0), QStringLiteral("#,##0.00"));
                kolli = formatValue(r.value(1), QStringLiteral("#,##0.00")) + QStringLiteral(" Kolli");
            }
        }
        SB1->setPanelText(6, bestand);
        SB1->setPanelText(7, kolli);
    });
}

void TFrm_Artikelpreise::dataSetEvent(DataSet& ds, DataSetEvent event, const kh::db::Field*)
{
    // The weekly prices are dealt with first and return, so they never touch the status bar or the
    // article grids.
    if (&ds == &m_stamm.Qy_Preise) {
        // The weekly grid's cursor follows the price lists (F7 and F6 leave them on the last row).
        if (event == DataSetEvent::Scrolled && ds.currentRow() >= 0 && ds.currentRow() < m_wochenModel->rowCount()
            && GR_Wochen->currentIndex().row() != ds.currentRow())
            GR_Wochen->setCurrentIndex(
                m_wochenModel->index(ds.currentRow(), std::max(GR_Wochen->currentIndex().column(), 0)));
        return;
    }
    if (&ds != &m_stamm.TB_Hauptartikel)
        return;
    if (event == DataSetEvent::Scrolled || event == DataSetEvent::Opened || event == DataSetEvent::DataChanged) {
        statusZeigen();
        // Both article grids are moved, including the one on a hidden tab, so changing tabs shows
        // the same article. Comparing rows first avoids answering a move that began in the grid,
        // and a missing column of -1 becomes 0.
        for (auto [grid, model] : {std::pair{GR_Preise, m_preisModel}, std::pair{GR_Artikel, m_artikelModel}})
            if (ds.currentRow() >= 0 && ds.currentRow() < model->rowCount()
                && grid->currentIndex().row() != ds.currentRow())
                grid->setCurrentIndex(model->index(ds.currentRow(), std::max(grid->currentIndex().column(), 0)));
    }
}

void TFrm_Artikelpreise::suchen(const QString& text)
{
    DataSet& ha = m_stamm.TB_Hauptartikel;
    const QString t = upperCaseSearchText(ED_Suche, text);
    if (t.isEmpty() || !ha.Active())
        return;
    // The first character chooses the sort order: a digit the article number, A to Z the search
    // name. Another character, such as an umlaut, keeps the present order, as does longer text.
    if (t.size() == 1) {
        if (t[0].isDigit())
            m_stamm.TB_Hauptartikel.setIndexFieldNames(kNummer);
        else if ((t[0] >= u'A' && t[0] <= u'Z'))
            m_stamm.TB_Hauptartikel.setIndexFieldNames(QStringLiteral("HA_SUCHNAME"));
    }
    // Searches the fields the table is sorted by, so search and visible order agree. With
    // PartialKey, "12" finds a number that begins with 12.
    ha.Locate(m_stamm.TB_Hauptartikel.indexFieldNames(), t,
              kh::db::LocateOption::CaseInsensitive | kh::db::LocateOption::PartialKey);
}

bool TFrm_Artikelpreise::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // Only widgets in this form's own window are handled here; events of other windows go straight
    // to the base class.
    if (w && w->window() == this) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            DataSet& ha = m_stamm.TB_Hauptartikel;
            if (w == ED_Suche) {
                // Keys that do not move the table fall through, so normal typing still reaches the
                // search field.
                if (moveBySearchKey(ha, key->key()))
                    return true;
            }
            if (key->key() == Qt::Key_F4) {
                // Pairs the same fields with the same pick lists as the buttons beside them. F4 in
                // another widget matches nothing and goes on.
                const std::pair<QLineEdit*, std::function<void(QVariant&)>*> felder[] = {
                    {ED_WGRVon, &SucheWGR},    {ED_WGRBis, &SucheWGR},  {ED_ArtVon, &SucheArtikel},
                    {ED_ArtBis, &SucheArtikel}, {ED_ULand, &SucheEGS}, {ED_VersLand, &SucheEGS}};
                for (const auto& [edit, suche] : felder)
                    if (w == edit) {
                        picken(*suche, edit);
                        return true;
                    }
            }
            // While a cell is being edited the keys go to its editor, not to the grid, so children
            // of the viewport are accepted as well.
            if (w == GR_Preise || w->parentWidget() == GR_Preise->viewport()) {
                bool taken = false;
                runTagged(QStringLiteral("ARP-(8)"), [&] {
                    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
                    QWidget* editor = offenerEditor(GR_Preise, w);
                    QAbstractItemDelegate* delegate = GR_Preise->itemDelegate();
                    if (key->key() == Qt::Key_Escape) {
                        // What was typed into the cell is dropped, not stored
                        // by the editor losing the focus.
                        if (editor)
                            emit delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                        ED_Suche->setFocus();
                        taken = true;
                    } else if (enter && GR_Preise->currentIndex().column() == kEkSpalte) {
                        // The typed price is posted (and recalculated by the post),
                        // then the next row with the purchase price selected; the
                        // last row stays where it is.
                        if (editor) {
                            // Committing has to come before closing: commitData writes the typed
                            // price to the model, and closeEditor alone would discard it.
                            emit delegate->commitData(editor);
                            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
                            // The closed editor had the focus. Giving it to the grid makes the
                            // next key arrive here again.
                            GR_Preise->setFocus();
                        }
                        // In the last of 20 rows this gives 20, which is not below rowCount, so
                        // the cursor stays. The key still counts as taken.
                        const int row = GR_Preise->currentIndex().row() + 1;
                        if (row < m_preisModel->rowCount())
                            GR_Preise->setCurrentIndex(m_preisModel->index(row, kEkSpalte));
                        taken = true;
                    }
                });
                if (taken)
                    return true;
            }
            // The session is tested here because the keys below call it without a further check.
            if (m_sitzung && (w == GR_Wochen || w->parentWidget() == GR_Wochen->viewport())) {
                // Taken unless the default branch says otherwise, so that other keys still
                // navigate and edit in the grid.
                bool taken = true;
                runTagged(QString(), [&] {
                    switch (key->key()) {
                    case Qt::Key_F5:
                        // A false result sends the user to the start date so that the range can be
                        // corrected; F6 does the same.
                        if (!m_sitzung->geltungSetzen(ED_Von->text(), ED_Bis->text()))
                            ED_Von->setFocus();
                        break;
                    case Qt::Key_F6:
                        if (!m_sitzung->geltungFuerArtikel(ED_Von->text(), ED_Bis->text()))
                            ED_Von->setFocus();
                        break;
                    case Qt::Key_F7: m_sitzung->standardInWoche(); break;
                    case Qt::Key_F8: m_sitzung->wocheInStandard(); break;
                    // F2 and F3 change the article while the focus stays in the weekly grid, so
                    // several articles can be worked through without leaving it.
                    case Qt::Key_F2: ha.Prior(); break;
                    case Qt::Key_F3: ha.Next(); break;
                    default: taken = false;
                    }
                });
                if (taken)
                    return true;
            }
        } else if (event->type() == QEvent::FocusIn && w == GR_Wochen) {
            // Tied to the focus of the grid itself, so the key help also disappears while a cell
            // editor holds the focus.
            LB_Tasten->show();
        } else if (event->type() == QEvent::FocusOut && w == GR_Wochen) {
            LB_Tasten->hide();
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

} // namespace kh
