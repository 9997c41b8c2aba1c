/*
 * Shows the stock articles in an upper grid and the lots of the current article in a lower one,
 * both led by the cursor of the shared TB_Artikel table. The constructor links tables, models and
 * listeners, and the first activation opens the tables and applies the display filter. Moving in
 * the grid moves the table, while table events bring the grid back into step and refresh the
 * status bar. Search, paging keys and printing act on the same cursor. Closing stores the layout,
 * closes the data sets and clears the filter.
 */
#include "masterdata/ui/TFrm_Artikel.h"

#include "masterdata/AdrArtRegeln.h"
#include "masterdata/LagerListe.h"
#include "masterdata/StammUmgebung.h"
#include "masterdata/TDMSTAMM.h"

#include "core/app/ErrorTags.h"
#include "core/app/ParameterValues.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/BetragDelegate.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/Picklisten.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/UiServices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;

namespace {

const QString kNummer = QStringLiteral("AR_ARTIKELNUMMER");

// Text colour by stock state; a selected and focused cell is white on black.
class LagerFarben : public BetragDelegate
{
public:
    LagerFarben(DataSet& ds, QObject* parent) : BetragDelegate(parent), m_ds(ds) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Drawing never raises.
        try {
            // A copy is needed because option is const, while the state and palette are changed
            // below before the base class paints.
            QStyleOptionViewItem o(option);
            initStyleOption(&o, index);
            // The values are read by the row number of the index, not through the cursor, so
            // painting other rows does not depend on which article is current.
            const int sperre = m_ds.FieldByName(QStringLiteral("AR_SPERRE")).index();
            const int bestand = m_ds.FieldByName(QStringLiteral("AR_BESTAND")).index();
            QColor schrift = LagerFarbe(m_ds.valueAt(index.row(), sperre), m_ds.valueAt(index.row(), bestand));
            auto* view = qobject_cast<const QAbstractItemView*>(o.widget);
            // Later tests override earlier ones. With the cursor on row 4, a focused cell there is
            // black, a selected cell is yellow, the other cells of row 4 are light gray and an
            // unselected cell of row 5 is white.
            const bool aktuell = view && view->currentIndex().row() == index.row();
            const bool fokus = view && view->currentIndex() == index && view->hasFocus();
            QColor grund = aktuell ? QColor(Qt::lightGray) : QColor(Qt::white);
            if (fokus) {
                grund = Qt::black;
                schrift = Qt::white;
            } else if (o.state & QStyle::State_Selected) {
                grund = Qt::yellow;
            }
            painter->fillRect(o.rect, grund);
            // The background is already filled at this point. With the flag left on, the style
            // would paint its own highlight over it and use the highlight text colour instead of
            // schrift.
            o.state &= ~QStyle::State_Selected;
            o.palette.setColor(QPalette::Text, schrift);
            BetragDelegate::paint(painter, o, index);
        } catch (...) {
        }
    }

private:
    // Has to outlive the delegate, and its rows must match the rows of the model shown, since
    // paint uses the model's row number here directly.
    DataSet& m_ds;
};

} // namespace

// Builds and links only. The tables are opened later by FormActivate. The two detail tables use
// the connection of stamm, which is kept by reference and must outlive the form.
TFrm_Artikel::TFrm_Artikel(TDMSTAMM& stamm, QWidget* parent)
    : TFrm_Standard(parent)
    , Tb_Haupt(stamm.umgebung().connection(), QStringLiteral("HAUPTARTIKEL"))
    , Tb_Partie(stamm.umgebung().connection(), QStringLiteral("PARTIE"))
    , m_stamm(stamm)
{
    // This and the following function members are defaults that a caller may replace. A null
    // result counts as nothing picked, see hauptSuchen.
    SucheArtikel = [] { QVariant v; PG_SucheArtikel(v); return v; };
    Drucken = [](DataSet& artikel, DataSet& partien, const QString& mask, const QString& caption) {
        // This source is a local whose address goes into BDEPDaten[0], so the entry is good only
        // while this function runs. DruckenClick therefore calls SetBDEPStandard right after
        // printing, on failure as well.
        report::DataSetSource lose(partien);
        if (DMGLOBAL) {
            DMGLOBAL->BDEPDaten[0].setVisible(true);
            DMGLOBAL->BDEPDaten[0].setUserName(QStringLiteral("BDEPPartie"));
            DMGLOBAL->BDEPDaten[0].setSource(&lose);
        }
        report::DataSetSource quelle(artikel);
        ZeigeDruckDialog(&quelle, &lose, mask, caption);
    };
    BenutzerVerzeichnis = [] { return DM_DB ? DM_DB->UserVerzeichnis : QString(); };
    runTagged(QStringLiteral("LAG-(2)"), [&] {
        setObjectName(QStringLiteral("Frm_Artikel"));
        setWindowTitle(QStringLiteral("Lager/Partien"));
        DesignWidth = 860;
        DesignHeight = 560;
        Tb_Haupt.setName(QStringLiteral("Tb_Haupt"));
        Tb_Haupt.setIndexFieldNames(QStringLiteral("HA_ARTIKELNUMMER"));
        // Master link: the rows shown are those whose HA_ARTIKELNUMMER equals the AR_ARTIKELNUMMER
        // of the current stock article. Tb_Partie is tied to the same master field below, so one
        // cursor move changes both details.
        Tb_Haupt.setMasterSource(&m_stamm.TB_Artikel, kNummer, QStringLiteral("HA_ARTIKELNUMMER"));
        Tb_Partie.setName(QStringLiteral("Tb_Partie"));
        Tb_Partie.setIndexName(QStringLiteral("PA_ARTIKEL"));
        Tb_Partie.setMasterSource(&m_stamm.TB_Artikel, kNummer, QStringLiteral("PA_ARTIKEL"));

        // Relies on TFrm_Standard having given Panel1 a QHBoxLayout. The fixed insert positions 0
        // to 6 place these widgets ahead of whatever the layout already holds.
        auto* top = static_cast<QHBoxLayout*>(Panel1->layout());
        Navigator = new DBNavigator(Panel1, DBNavigator::Buttons(DBNavigator::Moving | DBNavigator::Delete
                                                                 | DBNavigator::Post | DBNavigator::Cancel));
        top->insertWidget(0, Navigator);
        top->insertWidget(1, new QLabel(QStringLiteral("Suche nach Artikel"), Panel1));
        ED_Suche = new QLineEdit(Panel1);
        ED_Suche->setObjectName(QStringLiteral("ED_Suche"));
        ED_Suche->installEventFilter(this);
        // textEdited reports typing but not setText, so writing the upper-case text back starts no
        // second search. Typing "a" puts "A" into the field and calls Suchen once with "A".
        connect(ED_Suche, &QLineEdit::textEdited, this, [this](const QString& t) {
            const QString gross = t.toUpper();
            if (gross != t)
                ED_Suche->setText(gross);
            Suchen(gross);
        });
        top->insertWidget(2, ED_Suche);
        ED_Haupt = new QLineEdit(Panel1);
        ED_Haupt->setToolTip(QStringLiteral("F4- Für Hauptartikelauswahl"));
        ED_Haupt->installEventFilter(this);
        SB_Haupt = new QPushButton(QStringLiteral("..."), Panel1);
        connect(SB_Haupt, &QPushButton::clicked, this, [this] { hauptSuchen(); });
        top->insertWidget(3, ED_Haupt);
        top->insertWidget(4, SB_Haupt);
        SB_Zusatz = new QPushButton(QStringLiteral("Zusatzinformationen"), Panel1);
        SB_Zusatz->setEnabled(false);
        SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Panel1);
        top->insertWidget(5, SB_Zusatz);
        top->insertWidget(6, SB_Drucken);
        connect(SB_Zusatz, &QPushButton::clicked, this, [this] { ZusatzClick(); });
        connect(SB_Drucken, &QPushButton::clicked, this, [this] { DruckenClick(); });

        auto* v = new QVBoxLayout(Client);
        auto* legende = new QHBoxLayout;
        const std::pair<const char*, QColor> farben[] = {{"positiver Bestand", Qt::black}, {"negativer Bestand", Qt::blue},
                                                         {"NULL Bestand", Qt::red}, {"gesperrt", LagerOrange}};
        for (const auto& [text, farbe] : farben) {
            auto* l = new QLabel(QString::fromLatin1(text), Client);
            l->setStyleSheet(QStringLiteral("color: %1").arg(farbe.name()));
            legende->addWidget(l);
        }
        legende->addWidget(new QLabel(QStringLiteral("Anzeigeoptionen"), Client));
        CB_Anzeige = new QComboBox(Client);
        CB_Anzeige->addItems(LagerAnzeigeOptionen());
        // activated fires on a choice by the user, not on setCurrentIndex. That is why
        // FormActivate calls AnzeigeChange itself after presetting the box.
        connect(CB_Anzeige, &QComboBox::activated, this, [this](int i) { AnzeigeChange(i); });
        legende->addWidget(CB_Anzeige);
        v->addLayout(legende);

        Splitter = new QSplitter(Qt::Vertical, Client);
        v->addWidget(Splitter, 1);
        // A widget created with the splitter as parent becomes its next pane. The article grid is
        // therefore pane 0 and the lot area created further down is pane 1, the one FormActivate
        // sizes and hides.
        DBArtikelGrid = new DBGrid(Splitter);
        DBArtikelGrid->setObjectName(QStringLiteral("DBArtikelGrid"));
        DataSet& ar = m_stamm.TB_Artikel;
        m_artikelModel = new kh::db::DataSetModel(ar, this);
        const std::pair<const char*, const char*> spalten[] = {
            {"AR_ARTIKELNUMMER", "Art.-Nr"}, {"AR_BEZEICHNUNG", "Bezeichnung"}, {"AR_PREISART", "PA"},
            {"AR_BESTAND", "Bestand"}, {"AR_KOLLIBESTAND", "Bestand Kolli"}, {"AR_INVENTUR", "INV-Menge"},
            {"AR_KOLLIINV", "INV-Kolli"}, {"AR_EKMENGE", "EK-Menge"}, {"AR_KOLLIEK", "EK-Kolli"},
            {"AR_EKPREIS", "EK-Preis"}, {"AR_DEKPREIS", "d.EKPreis"}, {"AR_VKMENGE", "VK-Menge"},
            {"AR_KOLLIVK", "VK-Kolli"}, {"AR_DVKPREIS", "d.VK-Preis"}, {"AR_VKPREIS", "VK-Preis"}};
        QStringList felder;
        for (const auto& [f, t] : spalten)
            felder << QString::fromLatin1(f);
        m_artikelModel->setColumns(felder);
        for (const auto& [f, t] : spalten)
            m_artikelModel->setColumnTitle(QString::fromLatin1(f), QString::fromLatin1(t));
        DBArtikelGrid->setModel(m_artikelModel);
        // A view does not take ownership of its delegate, so the grid is passed as parent to have
        // it deleted along with the grid.
        DBArtikelGrid->setItemDelegate(new LagerFarben(ar, DBArtikelGrid));
        DBArtikelGrid->installEventFilter(this);
        // Has to come after setModel, which gives the view a new selection model. Clicking row 7
        // moves the table to row 7; the event that follows finds the grid already there and does
        // nothing, so the two do not chase each other.
        connect(DBArtikelGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& c, const QModelIndex&) {
                    DataSet& a = m_stamm.TB_Artikel;
                    if (c.isValid() && a.Active() && a.currentRow() != c.row())
                        runTagged(QString(), [&] { a.moveTo(c.row()); });
                });

        auto* unten = new QWidget(Splitter);
        auto* uv = new QVBoxLayout(unten);
        uv->setContentsMargins(0, 0, 0, 0);
        auto* ps = new QHBoxLayout;
        ps->addWidget(new QLabel(QStringLiteral("Partie suchen"), unten));
        ED_Partie = new QLineEdit(unten);
        ED_Partie->setObjectName(QStringLiteral("ED_Partie"));
        connect(ED_Partie, &QLineEdit::returnPressed, this,
                [this] { runTagged(QString(), [this] { PartieSuchen(Tb_Partie, ED_Partie->text()); }); });
        ps->addWidget(ED_Partie);
        ps->addStretch(1);
        uv->addLayout(ps);
        DBG_Partie = new DBGrid(unten);
        DBG_Partie->setObjectName(QStringLiteral("DBG_Partie"));
        m_partieModel = new kh::db::DataSetModel(Tb_Partie, this);
        const std::pair<const char*, const char*> lose[] = {
            {"PA_NUMMER", "Partie"}, {"PA_BELEGART", "B"}, {"PA_EKBELEG", "Beleg-Nr"}, {"PA_EKDATUM", "EK-Datum"},
            {"PA_LIEFER", "Lieferant"}, {"PA_MHD", "MHD"}, {"PA_HERSTDAT", "Herst-Dat."}, {"PA_EKKOLLI", "EK-Kolli"},
            {"PA_EKMENGE", "EK-Menge"}, {"PA_EKPREIS", "EK-Preis"}, {"PA_VKKOLLI", "VK-Kolli"},
            {"PA_VKMENGE", "VK-Menge"}, {"PA_VKPREIS", "VK-Preis"}, {"PA_VKWERT", "VK-Wert"},
            {"PA_BESTAND", "Bestand"}, {"PA_KOLLI", "Best.-KOLLI"}, {"PA_ERLEDIGT", "erledigt"}};
        // The list is reused. Without clearing it, the 15 article fields would stand in front of
        // the lot fields.
        felder.clear();
        for (const auto& [f, t] : lose)
            felder << QString::fromLatin1(f);
        m_partieModel->setColumns(felder);
        for (const auto& [f, t] : lose)
            m_partieModel->setColumnTitle(QString::fromLatin1(f), QString::fromLatin1(t));
        DBG_Partie->setModel(m_partieModel);
        DBG_Partie->installEventFilter(this);
        uv->addWidget(DBG_Partie, 1);

        for (int i = 0; i < 11; ++i)
            SB1->addPanel(70);
        // Registered at the end because dataSetEvent uses the article model and grid, which have
        // to exist before the first event arrives.
        ar.addListener(this);
        Tb_Partie.addListener(this);
    });
}

// Listening stops first, so no event reaches a half-dismantled form. The navigator and grids are
// detached here because Tb_Haupt and Tb_Partie, being members, are destroyed before the base class
// deletes the child widgets.
TFrm_Artikel::~TFrm_Artikel()
{
    stopListening();
    Navigator->setDataSet(nullptr);
    DBArtikelGrid->setModel(nullptr);
    DBG_Partie->setModel(nullptr);
}

void TFrm_Artikel::FormActivate()
{
    TFrm_Standard::FormActivate();
    // A form can be activated many times, but tables, placement and filter are set up on the first
    // one. The flag is set before the work, so a setup that stopped halfway is not started again.
    if (m_aktiviert)
        return;
    m_aktiviert = true;
    runTagged(QStringLiteral("LAG-(4)"), [this] {
        // Placement first, then the lot grid's height by the lot-management flag.
        const LagerPlatz platz = LagerPlatzLesen(BenutzerVerzeichnis());
        if (!platz.geometrie.isEmpty())
            setGeometry(platz.geometrie);
        const bool partien = m_stamm.umgebung().parameter().ekOption4;
        // A stored height of 0 or less falls back to 300. With lot management on, the splitter is
        // then asked for 300 and 152; with it off, the lower pane gets 0 and is hidden as well.
        const int artikelHoehe = platz.artikelHoehe > 0 ? platz.artikelHoehe : 300;
        Splitter->setSizes({artikelHoehe, partien ? 152 : 0});
        Splitter->widget(1)->setVisible(partien);

        DataSet& ar = m_stamm.TB_Artikel;
        // TB_Artikel is shared and Suchen may have left it sorted by AR_BEZEICHNUNG, so the order
        // is reset before First chooses the starting row.
        m_stamm.TB_Artikel.setIndexFieldNames(kNummer);
        if (!ar.Active())
            ar.Open();
        ar.First();
        Tb_Haupt.Open();
        Tb_Partie.Open();
        Navigator->setDataSet(&ar);
        CB_Anzeige->setCurrentIndex(LagerOptionMitBestand);
        AnzeigeChange(LagerOptionMitBestand);
        ED_Haupt->clear();
        if (DMGRID)
            runIgnoringErrors([this] { DMGRID->bindGrid(this, DBArtikelGrid); });
        StatusZeigen();
    });
}

void TFrm_Artikel::AnzeigeChange(int option)
{
    runTagged(QStringLiteral("LAG-(8)"), [&] {
        // Settles a pending edit before the filter changes which rows are visible. First then puts
        // the cursor on a row of the new selection.
        m_stamm.TB_Artikel.CheckBrowseMode();
        LagerAnzeigeSetzen(m_stamm.TB_Artikel, option);
        m_stamm.TB_Artikel.First();
    });
}

void TFrm_Artikel::Suchen(const QString& text)
{
    runTagged(QString(), [&] {
        // The first character decides field and sort order: "4" switches to the article number,
        // "K" to AR_BEZEICHNUNG. Longer text keeps the field chosen last, so "47" goes on
        // searching the numbers.
        if (text.size() == 1) {
            m_suchFeld = text[0].isDigit() ? kNummer : QStringLiteral("AR_BEZEICHNUNG");
            m_stamm.TB_Artikel.CheckBrowseMode();
            m_stamm.TB_Artikel.setIndexFieldNames(m_suchFeld);
        }
        // Text can arrive empty or with several characters at once, for example by pasting, before
        // a field was ever chosen. The article number is then the default.
        if (m_suchFeld.isEmpty())
            m_suchFeld = kNummer;
        BeginntMitSuchen(m_stamm.TB_Artikel, m_suchFeld, text);
    });
}

void TFrm_Artikel::hauptSuchen()
{
    runTagged(QString(), [this] {
        const QVariant nr = SucheArtikel();
        if (nr.isNull())
            return;
        // setText does not emit textEdited, so Suchen is called by hand. The field is also set by
        // hand, because Suchen chooses one only for a single character; a picked "4711" could
        // otherwise be looked for among the descriptions.
        ED_Suche->setText(nr.toString().trimmed().toUpper());
        m_suchFeld = kNummer;
        m_stamm.TB_Artikel.setIndexFieldNames(kNummer);
        Suchen(ED_Suche->text());
    });
}

void TFrm_Artikel::ZusatzClick()
{
    runTagged(QString(), [this] {
        // ShowPartie has no default, unlike the other function members, so the button does nothing
        // until a caller has set it and the lot table has a row.
        if (!Tb_Partie.Active() || Tb_Partie.IsEmpty() || !ShowPartie)
            return;
        ShowPartie(Tb_Partie);
    });
}

void TFrm_Artikel::DruckenClick()
{
    try {
        DataSet& ar = m_stamm.TB_Artikel;
        if (!ar.Active() || ar.IsEmpty()) {
            showInformation(QStringLiteral("Keine Daten vorhanden !"));
            return;
        }
        // Pending input is settled first, so that the list is printed from a table that is not in
        // the middle of an edit.
        ar.CheckBrowseMode();
        Drucken(ar, Tb_Partie, QStringLiteral("BSDE*.rtm"), QStringLiteral("Bestandsliste"));
        if (DMGLOBAL)
            DMGLOBAL->SetBDEPStandard();
    } catch (...) {
        // Errors of this reset are ignored, since an exception leaving the handler here would keep
        // the message below from being shown.
        if (DMGLOBAL)
            runIgnoringErrors([] { DMGLOBAL->SetBDEPStandard(); });
        showError(QStringLiteral("konnte Report nicht laden !"));
    }
}

void TFrm_Artikel::StatusZeigen()
{
    if (!Tb_Haupt.Active())
        return;
    runIgnoringErrors([this] {
        const QStringList texte = LagerStatusTexte(Tb_Haupt);
        // Bounded by both counts, as the number of texts comes from another function. If fewer
        // texts arrive than there are panels, the remaining panels keep what they showed.
        for (int i = 0; i < texte.size() && i < SB1->PanelCount(); ++i)
            SB1->setPanelText(i, texte[i]);
    });
}

void TFrm_Artikel::dataSetEvent(DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field*)
{
    if (event == kh::db::DataSetEvent::Scrolled || event == kh::db::DataSetEvent::DataChanged) {
        // The row must exist in the model and differ from the grid's own row. The second test
        // stops the echo of a move that began in the grid. An invalid current index has column -1,
        // which std::max turns into 0.
        if (&ds == &m_stamm.TB_Artikel && ds.Active() && ds.currentRow() >= 0
            && ds.currentRow() < m_artikelModel->rowCount() && DBArtikelGrid->currentIndex().row() != ds.currentRow())
            DBArtikelGrid->setCurrentIndex(
                m_artikelModel->index(ds.currentRow(), std::max(0, DBArtikelGrid->currentIndex().column())));
        StatusZeigen();
    }
}

bool TFrm_Artikel::eventFilter(QObject* watched, QEvent* event)
{
    // The button follows the focus between the two grids. Other widgets leave it unchanged, so it
    // stays enabled when the focus goes from the lot grid to the button itself.
    if (event->type() == QEvent::FocusIn) {
        if (watched == DBG_Partie)
            SB_Zusatz->setEnabled(true);
        else if (watched == DBArtikelGrid)
            SB_Zusatz->setEnabled(false);
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        DataSet& ar = m_stamm.TB_Artikel;
        if (watched == ED_Suche || watched == ED_Haupt) {
            // Assumes the key is taken and lets the default branch withdraw that, so ordinary
            // typing still reaches the edit field. The navigation keys move the article table
            // while the focus stays in the field.
            bool erledigt = true;
            runTagged(QString(), [&] {
                switch (key->key()) {
                case Qt::Key_PageUp: ar.MoveBy(-10); break;
                case Qt::Key_PageDown: ar.MoveBy(10); break;
                case Qt::Key_Home: ar.First(); break;
                case Qt::Key_End: ar.Last(); break;
                case Qt::Key_Up: ar.Prior(); break;
                case Qt::Key_Down: ar.Next(); break;
                case Qt::Key_F4: hauptSuchen(); break;
                default: erledigt = false;
                }
            });
            if (erledigt)
                return true;
        } else if (watched == DBArtikelGrid) {
            if (key->key() == Qt::Key_Escape) {
                ED_Suche->setFocus();
                return true;
            }
            // Return in the last column, index 14 of 15, goes to the next article and stays in
            // that column, so one column can be worked through downwards. In the other columns the
            // key goes to the base class.
            const int letzte = m_artikelModel->columnCount() - 1;
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && DBArtikelGrid->currentIndex().column() == letzte) {
                runTagged(QStringLiteral("LAG-(12)"), [&] { ar.Next(); });
                if (ar.currentRow() >= 0)
                    DBArtikelGrid->setCurrentIndex(m_artikelModel->index(ar.currentRow(), letzte));
                return true;
            }
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

void TFrm_Artikel::FormClose()
{
    runTagged(QStringLiteral("LAG-(6)"), [this] {
        // Errors in storing the layout are ignored on their own, so that a directory that cannot
        // be written does not keep the tables from being closed below.
        runIgnoringErrors([this] {
            LagerPlatz platz;
            platz.geometrie = geometry();
            // value() yields 0 for a pane that is missing from the list. FormActivate treats an
            // article height of 0 as not stored and uses 300.
            const QList<int> hoehen = Splitter->sizes();
            platz.artikelHoehe = hoehen.value(0);
            platz.partieHoehe = hoehen.value(1);
            LagerPlatzSchreiben(BenutzerVerzeichnis(), platz);
        });
        if (DMGRID)
            runIgnoringErrors([] { DMGRID->EinstellungenSpeichernClick(); });
        // The navigator lets go of the table before it is closed. The close call goes to the
        // connection shared through m_stamm, so it is not limited to the two tables of this form.
        Navigator->setDataSet(nullptr);
        m_stamm.umgebung().connection().closeAllDataSets();
        // The stock table belongs to the master-data module: no filter stays behind.
        m_stamm.TB_Artikel.setFilterCondition(QString());
    });
    TFrm_Standard::FormClose();
}

} // namespace kh
