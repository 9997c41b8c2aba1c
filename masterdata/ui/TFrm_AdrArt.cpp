/*
 * Maintains the articles assigned to customers and suppliers, on two tab pages of the same build.
 * Each page has an address grid above and a relation grid below. kundenSeite() decides which side
 * is meant, and relationen() and adressen() turn that into the table that searching, sorting,
 * adding and printing work on. The constructor builds the widgets, the first FormActivate opens
 * the tables, and SeiteWechseln ties the navigators to the visible page. The tables belong to the
 * data module, so the callback and the data links set here have to be taken off again before the
 * form goes.
 */
#include "masterdata/ui/TFrm_AdrArt.h"

#include "masterdata/AdrArtRegeln.h"
#include "masterdata/TDMADRART.h"
#include "masterdata/ui/AdrArtDruck.h"
#include "masterdata/ui/AdrArtGrids.h"
#include "masterdata/ui/TFrm_AAPreise.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/Picklisten.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;

TFrm_AdrArt::TFrm_AdrArt(TDMADRART& dm, QWidget* parent)
    : TFrm_Standard(parent)
    , m_dm(dm)
{
    // The three pick lists hand back a null QVariant when the called function leaves v untouched.
    // The callers test for null and then stop without changing anything.
    SucheKunde = [] { QVariant v; PG_SucheKunden(v); return v; };
    SucheLieferant = [] { QVariant v; PG_SucheLiefer(v); return v; };
    SucheArtikel = [] { QVariant v; PG_SucheArtikel(v); return v; };
    Staffelpreise = [](DataSet& a, DataSet& r) { return AdressArtikelPreise(a, r); };
    Eingabe = [this](const QString& caption, const QString& prompt) -> std::optional<QString> {
        bool ok = false;
        const QString t = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, QString(), &ok);
        // Keeps a cancelled input apart from an empty one: Cancel gives nullopt, OK on an empty
        // line gives an empty string.
        return ok ? std::optional<QString>(t) : std::nullopt;
    };
    Drucken = listenDruckDialog();
    runTagged(QStringLiteral("AA-(1) "), [&] {
        setObjectName(QStringLiteral("Frm_AdrArt"));
        setWindowTitle(QStringLiteral("Adress-Artikel-Informationen"));
        DesignWidth = 760;
        DesignHeight = 550;
        // The base form has to supply Panel1 with a horizontal layout, because the cast is not
        // checked. The fixed indexes 0 to 4 place these widgets in front of whatever the layout
        // already holds.
        auto* top = static_cast<QHBoxLayout*>(Panel1->layout());
        Navigator = new DBNavigator(Panel1, DBNavigator::Moving);
        top->insertWidget(0, Navigator);
        top->insertWidget(1, new QLabel(QStringLiteral("Suchen"), Panel1));
        ED_Suchen = new QLineEdit(Panel1);
        ED_Suchen->setObjectName(QStringLiteral("ED_Suchen"));
        ED_Suchen->installEventFilter(this);
        top->insertWidget(2, ED_Suchen);
        SB_Hinzufuegen = new QPushButton(QStringLiteral("Artikel hinzufügen"), Panel1);
        SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Panel1);
        top->insertWidget(3, SB_Hinzufuegen);
        top->insertWidget(4, SB_Drucken);
        connect(SB_Hinzufuegen, &QPushButton::clicked, this, [this] { ArtikelHinzufuegenClick(); });
        connect(SB_Drucken, &QPushButton::clicked, this, [this] { DruckenClick(); });

        // Has to exist before seite() runs, because both relation grids add this one action to
        // their context menu and only the action made here is connected to StaffelpreiseClick.
        AdrArtPreise = new QAction(QStringLiteral("Adress-Artikel-Preise"), this);
        connect(AdrArtPreise, &QAction::triggered, this, [this] { StaffelpreiseClick(); });

        auto* v = new QVBoxLayout(Client);
        PC_Seiten = new QTabWidget(Client);
        // The customers' page must stay the first tab, since kundenSeite() recognises it by index
        // 0.
        PC_Seiten->addTab(seite(Kunden, true), QStringLiteral("Kunden"));
        PC_Seiten->addTab(seite(Lieferanten, false), QStringLiteral("Lieferanten"));
        v->addWidget(PC_Seiten);
        // Connected after both addTab calls: the first of them already changes the current index,
        // and SeiteWechseln needs the widgets of both pages.
        connect(PC_Seiten, &QTabWidget::currentChanged, this, [this] { SeiteWechseln(); });

        // The report templates find the relation rows under "BDEPAdrArt".
        m_pipeline.anmelden(m_dm.Tb_AdrArtKD, QStringLiteral("BDEPAdrArt"));
        // Follows the cursor of the customer relations, so the button fits the current row. It is
        // set after the pages are built because StaffelButtonSetzen uses SB_Staffelpreise. The
        // callback holds this form's pointer, which is why the destructor clears it.
        m_dm.Tb_AdrArtKD.AfterScroll = [this](DataSet&) { StaffelButtonSetzen(); };
    });
}

TFrm_AdrArt::~TFrm_AdrArt()
{
    // Cleared first, so that no cursor movement in the table can call into a form that is being
    // destroyed.
    m_dm.Tb_AdrArtKD.AfterScroll = nullptr;
    if (Navigator)
        Navigator->setDataSet(nullptr);
    // Grids and models are children of the form and are deleted only after this body has ended.
    // Until then each grid lets go of its model and each navigator of its table; the tests pass
    // over widgets that were never created.
    for (Seite* s : {&Kunden, &Lieferanten}) {
        if (s->Zeilen)
            s->Zeilen->setDataSet(nullptr);
        if (s->Adressen)
            s->Adressen->setModel(nullptr);
        if (s->Relationen)
            s->Relationen->setModel(nullptr);
    }
}

// Builds one page and fills s with its widgets. The flag kunden picks the tables and the object
// names and decides whether the graduated-price button exists. The page is created without a
// parent; addTab in the constructor takes ownership of it.
QWidget* TFrm_AdrArt::seite(Seite& s, bool kunden)
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* split = new QSplitter(Qt::Vertical, page);
    v->addWidget(split);
    s.Adressen = new DBGrid(split);
    s.Adressen->setObjectName(kunden ? QStringLiteral("DBG_Kunden") : QStringLiteral("DBG_Lieferanten"));
    s.AdressModell = adressModell(kunden ? m_dm.Tb_Kunden : m_dm.Tb_Lieferanten, kunden, this);
    s.Adressen->setModel(s.AdressModell);
    folgeZeile(s.Adressen, s.AdressModell);
    s.Adressen->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* unten = new QWidget(split);
    auto* uv = new QVBoxLayout(unten);
    auto* leiste = new QHBoxLayout;
    s.Zeilen = new DBNavigator(unten, DBNavigator::Buttons(DBNavigator::Moving | DBNavigator::Delete | DBNavigator::Edit
                                                           | DBNavigator::Post | DBNavigator::Cancel
                                                           | DBNavigator::Refresh));
    leiste->addWidget(s.Zeilen);
    if (kunden) {
        SB_Staffelpreise = new QPushButton(QStringLiteral("Staffelpreise"), unten);
        // Stays disabled until StaffelButtonSetzen has found a row that allows graduated prices.
        // Both StaffelpreiseClick and SeiteWechseln read this state, so the button also serves as
        // the record of the last result.
        SB_Staffelpreise->setEnabled(false);
        connect(SB_Staffelpreise, &QPushButton::clicked, this, [this] { StaffelpreiseClick(); });
        leiste->addWidget(SB_Staffelpreise);
    }
    s.Sortierung = new QComboBox(unten);
    s.Sortierung->addItems({QStringLiteral("Artikel-Nr"), QStringLiteral("Datum")});
    // Connected after addItems, because adding the first entry to an empty combo box changes its
    // index from -1 to 0 and would start Sortieren while the page is still being built.
    connect(s.Sortierung, &QComboBox::currentIndexChanged, this, [this] { Sortieren(); });
    leiste->addWidget(s.Sortierung);
    s.ArtikelSuche = new QLineEdit(unten);
    s.ArtikelSuche->setObjectName(kunden ? QStringLiteral("ED_KDArtikel") : QStringLiteral("ED_LFArtikel"));
    s.ArtikelSuche->installEventFilter(this);
    leiste->addWidget(s.ArtikelSuche);
    leiste->addWidget(new QLabel(QStringLiteral("[F3] - spaltenspezifische Suche"), unten));
    uv->addLayout(leiste);

    kh::db::Table& rel = kunden ? m_dm.Tb_AdrArtKD : m_dm.Tb_AdrArtLF;
    s.Relationen = new DBGrid(unten);
    s.Relationen->setObjectName(kunden ? QStringLiteral("DBG_KDArtikel") : QStringLiteral("DBG_LFArtikel"));
    s.RelationModell = relationModell(rel, kunden, /*adressSeite=*/true, this);
    s.Relationen->setModel(s.RelationModell);
    folgeZeile(s.Relationen, s.RelationModell);
    // With this policy Qt builds the grid's context menu from the actions added to it. The menu
    // entry thus appears on both pages, and SeiteWechseln disables it for suppliers.
    s.Relationen->setContextMenuPolicy(Qt::ActionsContextMenu);
    s.Relationen->addAction(AdrArtPreise ? AdrArtPreise : (AdrArtPreise = new QAction(QStringLiteral("Adress-Artikel-Preise"), this)));
    s.Relationen->installEventFilter(this);
    zeilenFarben(s.Relationen);
    uv->addWidget(s.Relationen, 1);
    return page;
}

bool TFrm_AdrArt::kundenSeite() const
{
    // Before the tab widget exists the customers' side counts as current, so calls made that early
    // still get a valid table.
    return !PC_Seiten || PC_Seiten->currentIndex() == 0;
}

kh::db::Table& TFrm_AdrArt::relationen()
{
    return kundenSeite() ? m_dm.Tb_AdrArtKD : m_dm.Tb_AdrArtLF;
}

kh::db::Table& TFrm_AdrArt::adressen()
{
    return kundenSeite() ? m_dm.Tb_Kunden : m_dm.Tb_Lieferanten;
}

void TFrm_AdrArt::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_aktiviert)
        return;
    // Set before the work starts, and nothing in this class resets it, so opening and binding run
    // once per form object.
    m_aktiviert = true;
    runTagged(QStringLiteral("AA-(2) "), [this] {
        // The address tables stand before the relation tables, which show the rows of the current
        // address. Tables that are already open are left alone and keep their cursor.
        for (DataSet* ds : std::initializer_list<DataSet*>{&m_dm.Tb_Kunden, &m_dm.Tb_Lieferanten, &m_dm.Tb_Hauptartikel,
                                                          &m_dm.Tb_AdrArtKD, &m_dm.Tb_AdrArtLF, &m_dm.Tb_Artikel})
            if (!ds->Active())
                ds->Open();
        if (DMGRID) {
            DMGRID->bindGrid(this, Kunden.Relationen);
            DMGRID->bindGrid(this, Lieferanten.Relationen);
        }
        // The tab that is current from the start sends no currentChanged to this form, so the
        // navigators get their tables through this direct call.
        SeiteWechseln();
    });
}

void TFrm_AdrArt::SeiteWechseln()
{
    runTagged(QStringLiteral("AA-(5) "), [this] {
        const bool kd = kundenSeite();
        Navigator->setDataSet(&adressen());
        // Only the visible page's row navigator has a table; the other is detached, so its buttons
        // cannot act on rows the user does not see.
        Kunden.Zeilen->setDataSet(kd ? &m_dm.Tb_AdrArtKD : nullptr);
        Lieferanten.Zeilen->setDataSet(kd ? nullptr : &m_dm.Tb_AdrArtLF);
        // For customers this takes over the button's last state, which StaffelButtonSetzen works
        // out anew below. For suppliers the action is always off.
        AdrArtPreise->setEnabled(kd && SB_Staffelpreise->isEnabled());
        if (DMGRID)
            DMGRID->InitExportGrid(kd ? Kunden.Relationen : Lieferanten.Relationen);
        if (kd)
            StaffelButtonSetzen();
    });
}

void TFrm_AdrArt::StaffelButtonSetzen()
{
    // Errors while updating the button are ignored.
    runIgnoringErrors([this] {
        DataSet& rel = m_dm.Tb_AdrArtKD;
        // The order of the tests matters: AA_PA is read only when the table is open and has a row.
        // If reading fails, button and action keep the state they had.
        const bool an = rel.Active() && !rel.IsEmpty()
            && StaffelpreiseMoeglich(true, rel.FieldByName(QStringLiteral("AA_PA")).value());
        SB_Staffelpreise->setEnabled(an);
        // The customer table can scroll while the suppliers' page is shown. The button may follow
        // then, but the shared action has to stay disabled.
        if (kundenSeite())
            AdrArtPreise->setEnabled(an);
    });
}

void TFrm_AdrArt::StaffelpreiseClick()
{
    // The same handler serves the button and the menu action, so page and button state are tested
    // here once for both.
    if (!kundenSeite() || !SB_Staffelpreise->isEnabled())
        return;
    runTagged(QString(), [this] {
        // A pending edit is settled first, because the price dialog takes article and address from
        // the current relation row.
        m_dm.Tb_AdrArtKD.CheckBrowseMode();
        Staffelpreise(m_dm.Tb_Kunden, m_dm.Tb_AdrArtKD);
    });
}

// F4 calls this with auswahl true and Enter with false. The pick list only fills the search field;
// after that both ways share the same search.
void TFrm_AdrArt::AdresseSuchen(bool auswahl)
{
    runTagged(QString(), [&] {
        if (auswahl) {
            const QVariant nr = kundenSeite() ? SucheKunde() : SucheLieferant();
            if (nr.isNull())
                return;
            ED_Suchen->setText(nr.toString());
        }
        // Trimming serves only this test, so a field of blanks starts no search; the search itself
        // gets the text as it stands in the field.
        if (ED_Suchen->text().trimmed().isEmpty())
            return;
        BeginntMitSuchen(adressen(), kundenSeite() ? QStringLiteral("KD_NUMMER") : QStringLiteral("LI_NUMMER"),
                         ED_Suchen->text());
    });
}

// Works like AdresseSuchen but on the visible page's relations and its own search field. An empty
// field is passed on to the search here as well.
void TFrm_AdrArt::ArtikelSuchen(bool auswahl)
{
    const bool kd = kundenSeite();
    runTagged(kd ? QStringLiteral("AA-(11) ") : QStringLiteral("AA-(21) "), [&] {
        QLineEdit* feld = kd ? Kunden.ArtikelSuche : Lieferanten.ArtikelSuche;
        if (auswahl) {
            const QVariant nr = SucheArtikel();
            if (nr.isNull())
                return;
            feld->setText(nr.toString().trimmed());
        }
        BeginntMitSuchen(relationen(), QStringLiteral("AA_HARTNR"), feld->text());
    });
}

void TFrm_AdrArt::Sortieren()
{
    const bool kd = kundenSeite();
    runTagged(kd ? QStringLiteral("AA-(11) ") : QStringLiteral("AA-(10) "), [&] {
        kh::db::Table& rel = relationen();
        rel.CheckBrowseMode();
        // Entry 1 is "Datum"; entry 0, "Artikel-Nr", gives false. The order of the entries added
        // in seite() is therefore part of this test.
        const bool datum = (kd ? Kunden : Lieferanten).Sortierung->currentIndex() == 1;
        rel.setIndexName(AdrArtIndex(true, datum));
        // A closed table just keeps the new index name, which is then in place when it is opened.
        if (rel.Active())
            rel.Refresh();
    });
}

void TFrm_AdrArt::SpaltenSuche()
{
    runTagged(QString(), [this] {
        Seite& s = kundenSeite() ? Kunden : Lieferanten;
        // Without a current cell Qt reports column -1. A negative field index ends the search
        // before fields(f) is reached.
        const int f = s.RelationModell->fieldIndexOfColumn(s.Relationen->currentIndex().column());
        if (f < 0)
            return;
        const QString feld = relationen().fields(f).name();
        // AA_NAME is left out of the column search; F3 in that column does nothing.
        if (feld.compare(QStringLiteral("AA_NAME"), Qt::CaseInsensitive) == 0)
            return;
        const auto antwort = Eingabe(QStringLiteral("Suchen"), QStringLiteral("Suchen nach : ") + feld);
        if (antwort && !antwort->isEmpty())
            BeginntMitSuchen(relationen(), feld, *antwort);
    });
}

void TFrm_AdrArt::ArtikelHinzufuegenClick()
{
    runTagged(QStringLiteral("AA-(8) "), [this] {
        const QVariant nr = SucheArtikel();
        // Checked before Append, so a cancelled pick list leaves no half-filled row behind.
        if (nr.isNull())
            return;
        kh::db::Table& rel = relationen();
        rel.CheckBrowseMode();
        rel.Append();
        // The article column is shown read-only; the program fills it here.
        kh::db::Field& artikel = rel.FieldByName(QStringLiteral("AA_HARTNR"));
        const bool nurLesen = artikel.isReadOnly();
        artikel.setReadOnly(false);
        artikel.setValue(nr.toString().trimmed());
        // Puts back the state found before instead of a fixed true, so a field that was writable
        // stays writable.
        artikel.setReadOnly(nurLesen);
        rel.Post();
        // The new relation is the current row now, reached without scrolling.
        if (kundenSeite())
            StaffelButtonSetzen();
        Seite& s = kundenSeite() ? Kunden : Lieferanten;
        s.Relationen->setFocus();
        const int spalte = spalteVonFeld(s.RelationModell, QStringLiteral("AA_ARTIKEL"));
        // Puts the cursor on AA_ARTIKEL of the new row, ready for typing. It is skipped when that
        // column is not in the grid or the table reports no current row.
        if (spalte >= 0 && rel.currentRow() >= 0)
            s.Relationen->setCurrentIndex(s.RelationModell->index(rel.currentRow(), spalte));
    });
}

void TFrm_AdrArt::DruckenClick()
{
    runTagged(QStringLiteral("AA-(6) "), [this] {
        m_pipeline.drucken(relationen(), kundenSeite(), adressen(), QStringLiteral("Adress-Artikel-"), Drucken);
    });
}

// Handles the keys of the search fields and the relation grids. Returning true ends the event
// here, so the widget itself does not see the key; everything else goes on to the base form.
bool TFrm_AdrArt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return TFrm_Standard::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == ED_Suchen) {
        switch (key->key()) {
        case Qt::Key_F4: AdresseSuchen(true); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: AdresseSuchen(false); return true;
        // Up and Down move through the address list while the focus stays in the search field.
        case Qt::Key_Up: runTagged(QString(), [this] { adressen().Prior(); }); return true;
        case Qt::Key_Down: runTagged(QString(), [this] { adressen().Next(); }); return true;
        default: break;
        }
    } else if (watched == Kunden.ArtikelSuche || watched == Lieferanten.ArtikelSuche) {
        if (key->key() == Qt::Key_F4) {
            ArtikelSuchen(true);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ArtikelSuchen(false);
            return true;
        }
    } else if ((watched == Kunden.Relationen || watched == Lieferanten.Relationen) && key->key() == Qt::Key_F3) {
        SpaltenSuche();
        return true;
    }
    return TFrm_Standard::eventFilter(watched, event);
}

void TFrm_AdrArt::FormClose()
{
    runTagged(QStringLiteral("AA-(3) "), [this] {
        // Unsaved changes are not dropped silently.
        for (DataSet* rel : std::initializer_list<DataSet*>{&m_dm.Tb_AdrArtKD, &m_dm.Tb_AdrArtLF})
            aenderungenFragen(*rel);
        // The shared report data set lets go of its source before the tables are closed, and gets
        // its name back for whoever uses it next.
        if (DMGLOBAL) {
            DMGLOBAL->BDEPDaten[0].setVisible(false);
            DMGLOBAL->BDEPDaten[0].setSource(nullptr);
            DMGLOBAL->BDEPDaten[0].setUserName(QStringLiteral("BDEPDaten_1"));
        }
        Navigator->setDataSet(nullptr);
        Kunden.Zeilen->setDataSet(nullptr);
        Lieferanten.Zeilen->setDataSet(nullptr);
        // This works on the whole connection, not just on the tables opened in FormActivate, so
        // other data sets on it are closed too.
        m_dm.connection().closeAllDataSets();
    });
    TFrm_Standard::FormClose();
}

} // namespace kh
