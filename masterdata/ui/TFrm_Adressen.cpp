/*
 * One window class edits both customers and suppliers: the AdressArt it is given picks the tables,
 * field names, tags, page titles and page order. The constructor builds the pages and registers
 * the form as listener; FormActivate opens the tables that are still closed and fills the choice
 * lists, and FormClose asks about unsaved rows and closes what was opened here. The address
 * table's current row is the shared state: search, navigator and number input move it, and
 * dataSetEvent redraws number, ticks, head and buttons from it. Page changes pass through
 * seiteGewechselt, which settles an open edit first.
 */
#include "masterdata/ui/TFrm_Adressen.h"

#include "masterdata/SearchRules.h"
#include "masterdata/ui/SearchGrid.h"

#include "masterdata/TDMSTAMM.h"
#include "masterdata/StammUmgebung.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/app/Users.h"
#include "core/base/GlobalLinks.h"
#include "core/base/NamedStringLists.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/UiServices.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;

namespace {

// Gives an empty text when the table is closed or has no row. The editing test comes in because
// the first row being inserted into an empty table can already be read.
QString feldText(DataSet& ds, const QString& field)
{
    if (!ds.Active() || (!ds.isEditing() && ds.IsEmpty()))
        return {};
    return ds.FieldByName(field).asString();
}

} // namespace

TFrm_Adressen::TFrm_Adressen(const AdressArt& art, TDMSTAMM& stamm, QWidget* parent)
    : TFrm_Standard(parent), m_art(art), m_stamm(stamm), m_conn(stamm.umgebung().connection())
{
    setObjectName(art.lieferant ? QStringLiteral("Frm_Liefer") : QStringLiteral("Frm_Kunden"));
    setWindowTitle(art.caption);
    DesignWidth = art.minBreite;
    DesignHeight = art.minHoehe;
    // The outside services are held in replaceable function members; these are the defaults for
    // opening files, opening pages, reading link addresses and printing.
    DokumentStarten = [](const QString& pfad) { QDesktopServices::openUrl(QUrl::fromLocalFile(pfad)); };
    UrlOeffnen = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    // Here art is the link number that LinkClick passes on; it hides the constructor's art.
    // Without DM_DB the settings path is empty.
    LinkAdresse = [](int art) { return linkAddress(DM_DB ? DM_DB->IniDatei : QString(), art); };
    DruckDialog = [](report::DataSource* data, const QString& mask, const QString& caption) {
        ZeigeDruckDialog(data, nullptr, mask, caption);
    };
    runTagged(art.tag + QStringLiteral("-(1) "), [&] {
        auto* v = new QVBoxLayout(Client);
        v->addWidget(kopfPanel());
        auto* knopfzeile = new QHBoxLayout;
        SB_Neu = new QPushButton(art.neuButton, Client);
        SB_Loeschen = new QPushButton(art.loeschenButton, Client);
        SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
        for (QPushButton* b : {SB_Neu, SB_Loeschen, SB_Drucken})
            knopfzeile->addWidget(b);
        knopfzeile->addStretch();
        v->addLayout(knopfzeile);
        // The two kinds of address use different tag numbers for the same action, so the tag is
        // put together at the click.
        connect(SB_Neu, &QPushButton::clicked, this, [this] { runTagged(m_art.tag + (m_art.lieferant ? QStringLiteral("-(22) ") : QStringLiteral("-(8) ")), [this] { NeuClick(); }); });
        connect(SB_Loeschen, &QPushButton::clicked, this,
                [this] { runTagged(m_art.tag + (m_art.lieferant ? QStringLiteral("-(20) ") : QStringLiteral("-(12) ")), [this] { LoeschenClick(); }); });
        connect(SB_Drucken, &QPushButton::clicked, this, [this] { DruckenClick(); });

        m_binder = new DataBinder(adressen(), this);
        // Find page and data page come first for both kinds, and notes come last. seiteGewechselt,
        // NeuClick, knoepfe and NeueNotiz rely on these positions; the pages between them differ
        // in order and number.
        PC_Seiten = new QTabWidget(Client);
        PC_Seiten->addTab(suchSeite(), art.seiten.at(0));
        PC_Seiten->addTab(datenSeite(), art.seiten.at(1));
        if (art.lieferant) {
            PC_Seiten->addTab(artikelSeite(), art.seiten.at(2));
            PC_Seiten->addTab(pfandSeite(), art.seiten.at(3));
        } else {
            PC_Seiten->addTab(pfandSeite(), art.seiten.at(2));
            PC_Seiten->addTab(artikelSeite(), art.seiten.at(3));
            PC_Seiten->addTab(lieferadrSeite(), art.seiten.at(4));
        }
        // The last two titles are taken from the end of the list. Suppliers use 0 to 3 before
        // this, so six titles give 4 and 5; customers use 0 to 4, so seven titles give 5 and 6.
        PC_Seiten->addTab(umsatzSeite(), art.seiten.at(art.seiten.size() - 2));
        PC_Seiten->addTab(notizSeite(), art.seiten.last());
        v->addWidget(PC_Seiten, 1);
        if (art.lieferant) {
            // Its delete goes through the same check and question as the delete button.
            NAV_Adressen = new DBNavigator(Client, navigatorKnoepfe(0));
            NAV_Adressen->setObjectName(QStringLiteral("NAV_Liefer"));
            NAV_Adressen->setDataSet(&adressen());
            NAV_Adressen->keepGridOnCursor(GR_Suche);
            // Insert and Delete are carried out by the form's own routines, and false tells the
            // navigator that nothing is left for it to do. Other buttons return true and take
            // their normal course.
            NAV_Adressen->beforeAction = [this](DBNavigator::Button b) {
                if (b == DBNavigator::Insert) {
                    // As the new-address button: on the data page, into the first field.
                    runTagged(m_art.tag + (m_art.lieferant ? QStringLiteral("-(22) ") : QStringLiteral("-(8) ")), [this] { NeuClick(); });
                    return false;
                }
                if (b != DBNavigator::Delete)
                    return true;
                runTagged(m_art.tag + QStringLiteral("-(20) "), [this] { LoeschenClick(); });
                return false;
            };
            // The last item of the row is the stretch, so count() - 1 puts the navigator directly
            // behind the buttons and before the free space.
            knopfzeile->insertWidget(knopfzeile->count() - 1, NAV_Adressen);
        }
        // Connected after the pages are in place: QTabWidget already signals a change when its
        // first page is added, and seiteGewechselt would then run on a half-built form.
        connect(PC_Seiten, &QTabWidget::currentChanged, this, [this](int index) {
            runTagged(m_art.tag + (m_art.lieferant ? QStringLiteral("-(7) ") : QStringLiteral("-(18) ")),
                      [&] { seiteGewechselt(index); });
        });
        adressen().addListener(this);
        notizen().addListener(this);
        pipelineSetzen(true);
    });
}

// Listening stops first, so that no table event reaches a form that is being taken down. Switching
// the pipeline off a second time after FormClose does nothing, because m_pipelineQuelle is already
// empty.
TFrm_Adressen::~TFrm_Adressen()
{
    stopListening();
    pipelineSetzen(false);
}

kh::db::Table& TFrm_Adressen::adressen() const { return m_art.lieferant ? m_stamm.TB_Liefer : m_stamm.TB_Kunden; }
// The cast gives both branches of the choice the common type DataSet&, whatever the concrete types
// of the two members are.
DataSet& TFrm_Adressen::notizen() const { return m_art.lieferant ? static_cast<DataSet&>(m_stamm.TB_LfNotiz) : m_stamm.Tb_KDNotiz; }
DataSet& TFrm_Adressen::pfand() const { return m_art.lieferant ? static_cast<DataSet&>(m_stamm.Qy_LIPfand) : m_stamm.Qy_KDPfand; }

// Makes the address table the data source of the global reports while the window is in use, under
// the name the report masks of this kind expect, and takes it out again. Without DMGLOBAL there is
// nothing to do.
void TFrm_Adressen::pipelineSetzen(bool an)
{
    if (!DMGLOBAL)
        return;
    if (an) {
        m_pipelineQuelle = std::make_unique<report::DataSetSource>(adressen());
        DMGLOBAL->BDEPGlobal.setSource(m_pipelineQuelle.get());
        DMGLOBAL->BDEPGlobal.setUserName(m_art.pipelineName);
        DMGLOBAL->ReportGlobal.MainPipeline = m_art.pipelineName;
    } else if (m_pipelineQuelle) {
        // Another source may have been set meanwhile, so just the window's own is detached. This
        // has to happen before the reset below destroys it, or the pipeline would keep a dangling
        // pointer.
        if (DMGLOBAL->BDEPGlobal.source() == m_pipelineQuelle.get())
            DMGLOBAL->BDEPGlobal.setSource(nullptr);
        DMGLOBAL->BDEPGlobal.setUserName(QStringLiteral("BDEPDaten"));
        DMGLOBAL->ReportGlobal.MainPipeline = QStringLiteral("BDEPDaten");
        m_pipelineQuelle.reset();
    }
}

// A window can be activated many times while it is open; m_aktiv lets the set-up run once, until
// FormClose clears it.
void TFrm_Adressen::FormActivate()
{
    TFrm_Standard::FormActivate();
    runTagged(m_art.tag + QStringLiteral("-(3) "), [this] {
        // An activation arriving after the window closed opens nothing again.
        if (m_aktiv || !isVisible())
            return;
        m_aktiv = true;
        InitFormular(this);
        QList<DataSet*> noetig{&adressen(), &notizen(), &pfand()};
        if (m_art.lieferant)
            noetig << &m_stamm.TB_AnspLiefer << &m_stamm.Qy_LIArt << &m_stamm.Qy_LIUmsatz;
        else
            noetig << &m_stamm.TB_AnspKunde << &m_stamm.TB_Lieferadr << &m_stamm.Qy_KDArt << &m_stamm.Qy_KDUmsatz;
        // Suppliers start in search name order, customers in number order. suchen changes the
        // order later to fit what is typed.
        adressen().setIndexFieldNames(m_art.lieferant ? m_art.feld("SUCHNAME") : m_art.feld("NUMMER"));
        for (DataSet* ds : noetig)
            if (!ds->Active()) {
                // Tables that were already open stay out of m_geoeffnet, so FormClose leaves them
                // open for whoever opened them.
                ds->Open();
                m_geoeffnet << ds;
            }
        if (!m_art.lieferant)
            adressen().FieldByName(m_art.feld("RABATT")).setDisplayFormat(QStringLiteral("0.00#,## %"));
        // The lists are filled before the binders refresh, since a box can show a value only when
        // it already holds the matching entry.
        auswahlFuellen();
        m_binder->refresh();
        m_notizBinder->refresh();
        if (m_lieferBinder)
            m_lieferBinder->refresh();
        notizAnzeigen();
        nummerZeigen();
        buttonZeigen();
        kopfZeigen();
        PC_Seiten->setCurrentIndex(0);
        ED_Suche->setFocus();
        knoepfe();
    });
}

// Reloads the choice boxes from the database, clearing each box before it is filled so that a
// second activation does not double the entries. The first column of a query becomes the item
// data, the second the visible text.
void TFrm_Adressen::auswahlFuellen()
{
    const auto fuellen = [this](QComboBox* box, const QString& sql) {
        box->clear();
        kh::db::Rows r = m_conn.select(sql);
        while (r.next())
            box->addItem(r.value(1).toString(), r.value(0));
    };
    fuellen(CB_Adressgruppe, QStringLiteral("SELECT AG_NR, AG_BEZ FROM ADRESSGRUPPEN ORDER BY AG_NR"));
    CB_Zahlungsbedingung->clear();
    kh::db::Rows r = m_conn.select(
        QStringLiteral("SELECT KH_IND1, KH_A1 FROM KHBASIS WHERE KH_ART = 'ZB' ORDER BY KH_IND1"));
    // The key is trimmed and turned into an int because ZahlungsbedingungVerlassen reads it back
    // with toInt. A key " 7 " is kept as 7.
    while (r.next())
        CB_Zahlungsbedingung->addItem(r.value(1).toString(), r.value(0).toString().trimmed().toInt());
    for (const auto& [box, liste] : m_listen) {
        const ListenAbfrage abfrage = listenAbfrage(liste);
        box->clear();
        kh::db::Rows zeilen = m_conn.select(abfrage.sql);
        while (zeilen.next()) {
            const QString schluessel = zeilen.value(0).toString().trimmed();
            QString text = zeilen.value(1).toString().trimmed();
            // Tax rates show their number beside the name.
            if (liste == Liste::Steuer)
                text = schluessel + QStringLiteral("  ") + text;
            // The query says whether its keys are numbers. A key "01 " becomes the number 1 if
            // they are, and stays the text "01" if not.
            box->addItem(text, abfrage.zahl ? QVariant(schluessel.toInt()) : QVariant(schluessel));
        }
    }
    // USER and USERNAME are parallel lists: entry i of one belongs to entry i of the other. If the
    // full name is empty or its list is shorter, the user name is shown instead; the item data is
    // the user name in either case.
    NamedStringLists benutzer;
    readUserLists(m_conn, benutzer);
    const QStringList namen = benutzer.value(QStringLiteral("USER")), voll = benutzer.value(QStringLiteral("USERNAME"));
    m_benutzer->clear();
    for (int i = 0; i < namen.size(); ++i)
        m_benutzer->addItem(voll.value(i).isEmpty() ? namen.at(i) : voll.at(i), namen.at(i));
}

// Shows author and time of change of the current note, or blanks if there is none or the time is
// not valid. NotizFelder must already hold a QLabel under both names, as the casts are not
// checked.
void TFrm_Adressen::notizAnzeigen()
{
    DataSet& no = notizen();
    const bool da = no.Active() && (no.isEditing() || !no.IsEmpty());
    auto* autor = static_cast<QLabel*>(NotizFelder.value(QStringLiteral("NO_USER")));
    auto* geaendert = static_cast<QLabel*>(NotizFelder.value(QStringLiteral("NO_AENDAT")));
    autor->setText(da ? no.FieldByName(QStringLiteral("NO_USER")).asString().trimmed() : QString());
    const QDateTime zeit = da ? no.FieldByName(QStringLiteral("NO_AENDAT")).value().toDateTime() : QDateTime();
    geaendert->setText(zeit.isValid() ? zeit.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString());
}

void TFrm_Adressen::FormClose()
{
    TFrm_Standard::FormClose();
    runTagged(m_art.tag + QStringLiteral("-(6) "), [this] {
        // Unsaved changes are not dropped silently.
        DataSet* lieferadressen = m_art.lieferant ? nullptr : &m_stamm.TB_Lieferadr;
        // The list holds a null pointer for suppliers, who have no delivery addresses here; the
        // loop skips it.
        for (DataSet* ds : std::initializer_list<DataSet*>{&adressen(), &notizen(), lieferadressen})
            if (ds && ds->Active() && ds->isEditing()) {
                if (askYesNo(QStringLiteral("Änderungen speichern ?")))
                    ds->Post();
                else
                    ds->Cancel();
            }
        // Closes in the reverse order of opening, so the address table, which was opened first,
        // goes last.
        for (int i = m_geoeffnet.size() - 1; i >= 0; --i)
            m_geoeffnet[i]->Close();
        m_geoeffnet.clear();
        pipelineSetzen(false);
    });
    m_aktiv = false;
}

// Runs after the tab has already changed, so m_seite still names the page that was left. If the
// row cannot be saved or is still being edited after the question, the user is taken back there;
// an error is passed on once the page is restored.
void TFrm_Adressen::seiteGewechselt(int index)
{
    const int vorher = m_seite;
    // m_zurueck is set while eingabeFortsetzen turns the page back. Without this test the return
    // would ask the same question again.
    if (!m_zurueck && adressen().Active() && adressen().isEditing()) {
        try {
            speichernFragen();
        } catch (...) {
            eingabeFortsetzen(vorher);
            throw;
        }
        if (adressen().isEditing()) {
            eingabeFortsetzen(vorher);
            return;
        }
    }
    if (index == 0 && ED_Suche) {
        ED_Suche->clear();
        ED_Suche->setFocus();
    } else if (index == 1 && ED_Nummer) {
        // Selected, so that a number typed at once replaces the shown one.
        ED_Nummer->setFocus();
        ED_Nummer->selectAll();
    }
    m_seite = index;
    if (NAV_Adressen)
        NAV_Adressen->setVisibleButtons(navigatorKnoepfe(index));
    knoepfe();
}

// Brings the user back to where the open edit has to go on. An empty mandatory field wins and
// leads to the data page; otherwise the field last focused on the given page is taken, and on the
// data page the first name field is the fallback.
void TFrm_Adressen::eingabeFortsetzen(int seite)
{
    if (!adressen().isEditing())
        return;
    QWidget* ziel = nullptr;
    const QString fehlt = pflichtfeldLeer(m_art, adressen());
    if (!fehlt.isEmpty()) {
        seite = 1;
        // The number is typed in ED_Nummer; the inputs of the other columns are looked up in
        // Felder.
        ziel = fehlt == m_art.feld("NUMMER") ? ED_Nummer : Felder.value(fehlt);
    } else {
        ziel = m_fokus.value(seite);
    }
    if (!ziel && seite == 1)
        ziel = Felder.value(m_art.feld("NAME1"));
    if (PC_Seiten->currentIndex() != seite) {
        m_zurueck = true;
        PC_Seiten->setCurrentIndex(seite);
        m_zurueck = false;
    }
    if (!ziel)
        return;
    // A field on a sub-page: that sub-page comes to the front first.
    for (QWidget* w = ziel; w && w != PC_Seiten; w = w->parentWidget()) {
        // In a QTabWidget a page's parent is an inner stack, and the stack's parent is the tab
        // widget, hence two steps up. indexOf makes sure that w really is one of its pages. The
        // walk ends at PC_Seiten, whose page is already set.
        QWidget* stapel = w->parentWidget();
        auto* seiten = stapel ? qobject_cast<QTabWidget*>(stapel->parentWidget()) : nullptr;
        if (seiten && seiten != PC_Seiten && seiten->indexOf(w) >= 0)
            seiten->setCurrentWidget(w);
    }
    ziel->setFocus();
}

// Delete is offered on the find and data pages, the same limit that knoepfe sets for the delete
// button.
DBNavigator::Buttons TFrm_Adressen::navigatorKnoepfe(int seite)
{
    DBNavigator::Buttons b = DBNavigator::Moving | DBNavigator::Insert | DBNavigator::Post | DBNavigator::Cancel;
    if (seite <= 1)
        b |= DBNavigator::Delete;
    return b;
}

// Yes posts the row, no discards the changes. Post can fail with an exception, which is left to
// the caller; seiteGewechselt depends on that to turn the page back.
void TFrm_Adressen::speichernFragen()
{
    DataSet& ds = adressen();
    if (!ds.isEditing())
        return;
    if (askYesNo(QStringLiteral("Änderungen speichern ?")))
        ds.Post();
    else
        ds.Cancel();
}

// Sets the buttons from the present state of the tables. It runs after table events and page
// changes, so it must not alter the tables itself.
void TFrm_Adressen::knoepfe()
{
    const bool browse = adressen().Active() && !adressen().isEditing();
    SB_Neu->setEnabled(browse);
    SB_Loeschen->setEnabled(browse && PC_Seiten->currentIndex() <= 1);
    const bool dokument = notizen().Active() && !notizen().IsEmpty()
                          && notizen().FieldByName(QStringLiteral("NO_ART")).asString().trimmed() == u"D";
    SB_DokumentOeffnen->setEnabled(dokument);
    // Choosing a document writes straight into the note without calling Edit, so the note must be
    // in editing already.
    SB_DokumentWaehlen->setEnabled(notizen().Active() && notizen().isEditing());
}

// The first character typed decides which column is searched and sorted; longer texts keep that
// choice. After "M" has set the mode, "Me" merely narrows the search in the same column.
void TFrm_Adressen::suchen(const QString& text)
{
    if (text.isEmpty())
        return;
    if (text.size() == 1) {
        m_suchModus = suchModus(text.at(0));
        LB_Suche->setText(suchModusText(m_suchModus));
        // A pending edit is settled before the sort order changes.
        adressen().CheckBrowseMode();
        adressen().setIndexFieldNames(suchFeld(m_art, m_suchModus));
    }
    // Begins with, without regard to case; a number by its decimal text.
    LocateBeginntMit(adressen(), suchFeld(m_art, m_suchModus), text);
}

// Moves through the addresses while the cursor stays in the search field. True means the key is
// used up; other keys go on to the field as normal typing. Page keys jump ten rows, and Enter
// opens the data page.
bool TFrm_Adressen::suchTaste(int key)
{
    DataSet& ds = adressen();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: PC_Seiten->setCurrentIndex(1); return true;
    case Qt::Key_PageUp: ds.MoveBy(-10); return true;
    case Qt::Key_PageDown: ds.MoveBy(10); return true;
    case Qt::Key_Home: ds.First(); return true;
    case Qt::Key_End: ds.Last(); return true;
    case Qt::Key_Up: ds.Prior(); return true;
    case Qt::Key_Down: ds.Next(); return true;
    default: return false;
    }
}

bool TFrm_Adressen::eventFilter(QObject* watched, QEvent* event)
{
    // Fields take the focus colours; Space opens a choice's list.
    if (auto* w = qobject_cast<QWidget*>(watched); w && w != this && isAncestorOf(w)) {
        if (event->type() == QEvent::FocusIn) {
            SetEnterColor(w);
            // Remembers the last focused field of each page for eingabeFortsetzen.
            for (int i = 0; PC_Seiten && i < PC_Seiten->count(); ++i)
                if (PC_Seiten->widget(i)->isAncestorOf(w))
                    m_fokus.insert(i, w);
        }
        else if (event->type() == QEvent::FocusOut)
            SetExitColor(w);
        else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            if (auto* box = qobject_cast<QComboBox*>(w)) {
                box->showPopup();
                return true;
            }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Ctrl+Tab and Ctrl+Shift+Tab turn the pages also from a grid, which
        // would otherwise take them to move between its cells.
        if ((k->modifiers() & Qt::ControlModifier) && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
            auto* w = qobject_cast<QWidget*>(watched);
            auto* grid = w ? qobject_cast<QAbstractItemView*>(w) : nullptr;
            // The event may come from the grid's viewport, whose parent is the grid itself.
            if (!grid && w)
                grid = qobject_cast<QAbstractItemView*>(w->parentWidget());
            if (grid && PC_Seiten && PC_Seiten->isAncestorOf(grid)) {
                const int n = PC_Seiten->count();
                // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier, so both are
                // tested.
                const bool zurueck = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
                // Going back adds n - 1 instead of subtracting 1, which keeps the value from
                // turning negative. With seven pages, back from 0 gives (0 + 6) % 7 = 6, and
                // forward from 6 gives 7 % 7 = 0.
                PC_Seiten->setCurrentIndex((PC_Seiten->currentIndex() + (zurueck ? n - 1 : 1)) % n);
                return true;
            }
        }
        if (watched == ED_Suche) {
            bool genommen = false;
            runTagged(QString(), [&] { genommen = suchTaste(k->key()); });
            if (genommen)
                return true;
        } else if (watched == ED_Nummer) {
            const int key = k->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                runTagged(QString(), [this] { NummerEnter(); });
                // NummerEnter may have moved the focus elsewhere. If it is still here, the number
                // is selected so that the next one typed replaces it.
                if (ED_Nummer->hasFocus())
                    ED_Nummer->selectAll();
                return true;
            }
            if (key == Qt::Key_Escape) {
                // Escape drops what was typed and shows the current address's number again.
                nummerZeigen();
                return true;
            }
            // Only what would type a character is checked: moving, leaving
            // (also backwards), help keys, selecting and copying keep working.
            // A paste could bring anything, so it stays out.
            const QString t = k->text();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || t.isEmpty()
                || (t.at(0).category() == QChar::Other_Control && !k->matches(QKeySequence::Paste)))
                return TFrm_Standard::eventFilter(watched, event);
            // Digits only, at most as many as the range allows.
            const Nummernbereich b = nummernbereichLesen(m_conn, m_art.nummernTyp).value_or(Nummernbereich{});
            // Works out the text as it would be after the key, before the field changes. In "1234"
            // with "23" selected, typing 9 removes two characters at 1 and inserts there: "194".
            // Without a selection selectionStart is -1, so nothing is removed and the character
            // goes in at the cursor.
            QString danach = ED_Nummer->text();
            danach.remove(ED_Nummer->selectionStart() >= 0 ? ED_Nummer->selectionStart() : 0, ED_Nummer->selectedText().size());
            danach.insert(ED_Nummer->selectionStart() >= 0 ? ED_Nummer->selectionStart() : ED_Nummer->cursorPosition(), t);
            if (!nummerEingabeZulaessig(danach, b.bis))
                return true;
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

// Carries out what was typed as a number: start a new address, reject a number outside the range,
// or go to the number. A number that no address has starts a new address under it.
void TFrm_Adressen::NummerEnter()
{
    DataSet& ds = adressen();
    const QString text = ED_Nummer->text().trimmed();
    const Nummernbereich bereich = nummernbereichLesen(m_conn, m_art.nummernTyp).value_or(Nummernbereich{});
    switch (nummerAuswerten(text, bereich)) {
    case NummerAktion::Neu:
        NeuClick();
        break;
    case NummerAktion::Ungueltig:
        // After the message the field shows the current address's number again, not the rejected
        // one.
        showInformation(nummerUngueltigText(bereich));
        nummerZeigen();
        ED_Nummer->setFocus();
        break;
    case NummerAktion::Suchen: {
        const qint64 n = text.toLongLong();
        // Locate leaves the current row, so an open edit is settled first.
        ds.CheckBrowseMode();
        if (ds.Locate(m_art.feld("NUMMER"), n)) {
            nummerZeigen();
            break;
        }
        // A free number: the module takes it instead of drawing one.
        (m_art.lieferant ? m_stamm.LieferNummerVorgabe : m_stamm.KundenNummerVorgabe) = n;
        ds.Append();
        // If Append did not lead to a new row, the typed number belongs to no address, and the
        // field goes back to the current one.
        if (ds.State() != kh::db::DataSetState::Insert)
            nummerZeigen();
        break;
    }
    }
}

// The page change asks about an open edit through seiteGewechselt. When the data page is already
// in front there is no page change, so speichernFragen asks instead; if the edit is settled by
// then, it does nothing.
void TFrm_Adressen::NeuClick()
{
    PC_Seiten->setCurrentIndex(1);
    speichernFragen();
    adressen().Append();
    if (QWidget* w = Felder.value(m_art.feld("NAME1")))
        w->setFocus();
}

void TFrm_Adressen::LoeschenClick()
{
    if (m_art.lieferant)
        m_stamm.LieferantLoeschen();
    else
        m_stamm.KundeLoeschen();
}

// Offers the group's default values, but just for a kind that has them and while the address is
// being edited. A yes overwrites the fields and posts the whole row, so other changes pending in
// it are saved too.
void TFrm_Adressen::AdressgruppeVerlassen()
{
    DataSet& ds = adressen();
    if (!m_art.gruppenWerte || !ds.isEditing())
        return;
    if (!askYesNo(QStringLiteral("Sollen Standardwerte für die Adressgruppe übernommen werden ?")))
        return;
    gruppenwerteUebernehmen(ds, m_conn, CB_Adressgruppe->currentData().toInt());
    ds.Post();
}

// Takes over the values of the chosen payment term. Nothing happens without a selected entry, and
// nothing is posted if no value was taken over; whether the row is saved at once depends on the
// kind of address.
void TFrm_Adressen::ZahlungsbedingungVerlassen()
{
    DataSet& ds = adressen();
    if (CB_Zahlungsbedingung->currentIndex() < 0)
        return;
    if (!zahlungsbedingungUebernehmen(ds, m_art, m_conn, CB_Zahlungsbedingung->currentData().toInt()))
        return;
    if (m_art.zahlungSofortSpeichern)
        ds.Post();
}

// Entry 0 is the refund flag, the other one the disposal flag; both are kept together in the text
// of KD_BUTTON. If kdButtonSetzen gives no new text, the ticks go back to what is stored.
// Otherwise the change is posted immediately.
void TFrm_Adressen::ButtonEintragGeklickt(int eintrag, bool an)
{
    DataSet& ds = adressen();
    const QString alt = ds.FieldByName(QStringLiteral("KD_BUTTON")).asString();
    KdButton b = kdButtonLesen(alt);
    (eintrag == 0 ? b.rueckverguetung : b.entsorgung) = an;
    const std::optional<QString> neu = kdButtonSetzen(alt, b);
    if (!neu) {
        buttonZeigen();
        return;
    }
    if (!ds.isEditing())
        ds.Edit();
    ds.FieldByName(QStringLiteral("KD_BUTTON")).setValue(*neu);
    ds.Post();
}

void TFrm_Adressen::buttonZeigen()
{
    if (!CL_Button)
        return;
    const KdButton b = kdButtonLesen(feldText(adressen(), QStringLiteral("KD_BUTTON")));
    // setCheckState signals a change just as a click does. m_zeigen marks the ticks set here, so
    // that they can be told apart from the user's.
    m_zeigen = true;
    CL_Button->item(0)->setCheckState(b.rueckverguetung ? Qt::Checked : Qt::Unchecked);
    CL_Button->item(1)->setCheckState(b.entsorgung ? Qt::Checked : Qt::Unchecked);
    m_zeigen = false;
}

void TFrm_Adressen::nummerZeigen()
{
    const QString n = feldText(adressen(), m_art.feld("NUMMER"));
    // setText would move the cursor and drop the selection, so an unchanged number is left alone.
    if (ED_Nummer && ED_Nummer->text() != n)
        ED_Nummer->setText(n);
}

// Starts a note of the given kind for the current address. The address number in NO_REFERENZ ties
// it to that address, so it is filled in before the page turns to the notes.
void TFrm_Adressen::NeueNotiz(const QString& art)
{
    DataSet& no = notizen();
    no.Append();
    no.FieldByName(QStringLiteral("NO_ART")).setValue(art);
    no.FieldByName(QStringLiteral("NO_REFERENZ")).setValue(adressen().FieldByName(m_art.feld("NUMMER")).value());
    no.FieldByName(QStringLiteral("NO_USER")).setValue(m_stamm.umgebung().benutzerName());
    PC_Seiten->setCurrentIndex(PC_Seiten->count() - 1);
    ED_Betreff->setFocus();
    knoepfe();
}

void TFrm_Adressen::NeueEMailClick()
{
    const QString adresse = feldText(adressen(), m_art.feld("EMAIL")).trimmed();
    if (adresse.isEmpty()) {
        showInformation(QStringLiteral("keine E-Mailadresse vorhanden"));
        return;
    }
    if (!mailComposer()) {
        showInformation(QStringLiteral("Kein E-Mail-Programm verfügbar"));
        return;
    }
    ReportMail mail;
    mail.subject = QStringLiteral("Mail an :");
    mail.attachmentDirectory = ExportVerzeichnis;
    mail.attachmentMask = QStringLiteral("*.*");
    mail.recipients = {adresse};
    mailComposer()(mail);
    // Read again so that a note stored while the mail was written shows up.
    notizen().Refresh();
}

// Opens the file named by a note of kind "D". The note's subject holds the file name, which is
// joined with the document directory.
void TFrm_Adressen::DokumentOeffnenClick()
{
    DataSet& no = notizen();
    if (!no.Active() || no.IsEmpty() || no.FieldByName(QStringLiteral("NO_ART")).asString().trimmed() != u"D")
        return;
    const std::optional<QString> pfad =
        dokumentPfad(DokumenteVerzeichnis, no.FieldByName(QStringLiteral("NO_BETREFF")).asString());
    // Without a path the info is made from an empty text, and isFile is then false.
    const QFileInfo info(pfad.value_or(QString()));
    // Only a plain document of the directory; nothing that runs itself.
    if (!pfad || !info.isFile() || info.isExecutable() || info.suffix().compare(u"desktop", Qt::CaseInsensitive) == 0) {
        showError(QStringLiteral("Dokument kann nicht geöffnet werden !"));
        return;
    }
    DokumentStarten(*pfad);
}

// Puts a file into the note being edited. The subject gets the bare file name, because
// DokumentOeffnenClick adds the directory again; a file from elsewhere therefore has to be copied
// in first.
void TFrm_Adressen::DokumentWaehlenClick()
{
    DataSet& no = notizen();
    if (!no.isEditing() || !DateiWaehlen)
        return;
    const QString datei = DateiWaehlen(DokumenteVerzeichnis,
                                       QStringLiteral("Alle Dateien|*.*|WORD|*.DOC|EXCEL|*.XLS|PDF|*.PDF|Textdateien|*.TXT|INI-Files|*.INI"));
    if (datei.isEmpty())
        return;
    if (imDokumentVerzeichnis(datei, DokumenteVerzeichnis)) {
        no.FieldByName(QStringLiteral("NO_BETREFF")).setValue(QFileInfo(datei).fileName());
        return;
    }
    if (!askYesNo(QStringLiteral("Datei nicht im DOKU-Verzeichnis - Kopieren ?")))
        return;
    // The name comes from the copy step, so the note refers to the copy and not to the chosen
    // file.
    const std::optional<QString> name = dokumentKopieren(datei, DokumenteVerzeichnis);
    if (name)
        no.FieldByName(QStringLiteral("NO_BETREFF")).setValue(*name);
    else if (!m_art.lieferant)
        showInformation(QStringLiteral("Dokumente können nur über das DOKUMENTEN-Verzeichnis\n"
                                       "für alle zugänglich gemacht werden !"));
}

void TFrm_Adressen::TelefonClick(const QString& spalte)
{
    // The three telephone columns respond; a click on another contact column does nothing.
    if (spalte != u"AP_TELEFON" && spalte != u"AP_TELEFON2" && spalte != u"AP_FUNK")
        return;
    DataSet& ap = m_art.lieferant ? static_cast<DataSet&>(m_stamm.TB_AnspLiefer) : m_stamm.TB_AnspKunde;
    if (!ap.Active() || ap.IsEmpty())
        return;
    showInformation(telefonText(m_art, ap.FieldByName(spalte).value()));
}

void TFrm_Adressen::NeueLieferadresseClick()
{
    DataSet& la = m_stamm.TB_Lieferadr;
    // With a delivery address still being edited there is just the message; the user has to save
    // or cancel it before a new one can begin.
    if (!la.Active() || la.isEditing()) {
        showInformation(QStringLiteral("Änderungen speichern ?"));
        return;
    }
    la.Append();
    if (QWidget* w = LieferFelder.value(QStringLiteral("LA_SUCHNAME")))
        w->setFocus();
}

void TFrm_Adressen::PfandTitelClick(const QString& spalte)
{
    const QString menge = m_art.lieferant ? QStringLiteral("AA_EKMENGE") : QStringLiteral("AA_VKMENGE");
    const QString wert = m_art.lieferant ? QStringLiteral("AA_EKWERT") : QStringLiteral("AA_VKWERT");
    if (spalte != menge && spalte != wert)
        return;
    // A switch per column: remove is true if the column was in the set, so one click adds it and
    // the next takes it out. The viewport is then repainted to show the new state.
    if (!m_pfandOffen.remove(spalte))
        m_pfandOffen.insert(spalte);
    GR_Pfand->viewport()->update();
}

void TFrm_Adressen::LinkClick(int art)
{
    // The page address comes from the settings file: only a web page opens.
    const QString url = webSeite(LinkAdresse ? LinkAdresse(art) : QString());
    if (url.isEmpty()) {
        showError(QStringLiteral("Fehler beim Aufrufen der Seite !"));
        return;
    }
    UrlOeffnen(url);
}

// Prints what belongs to the page in front; a page without a print selection does nothing. The
// address table is the default source, and the other pages replace it with their own table.
void TFrm_Adressen::DruckenClick()
{
    runTagged(QString(), [this] {
        const std::optional<DruckAuswahl> a = druckAuswahl(m_art, PC_Seiten->currentIndex());
        if (!a)
            return;
        try {
            DataSet* ds = &adressen();
            switch (a->quelle) {
            case DruckQuelle::Tabelle:
            case DruckQuelle::Aktuell: break;
            case DruckQuelle::Pfand: ds = &pfand(); break;
            case DruckQuelle::Artikel: ds = m_art.lieferant ? static_cast<DataSet*>(&m_stamm.Qy_LIArt) : &m_stamm.Qy_KDArt; break;
            case DruckQuelle::Lieferadressen: ds = &m_stamm.TB_Lieferadr; break;
            case DruckQuelle::Umsatz: ds = m_art.lieferant ? static_cast<DataSet*>(&m_stamm.Qy_LIUmsatz) : &m_stamm.Qy_KDUmsatz; break;
            case DruckQuelle::Notizen: ds = &notizen(); break;
            }
            adressen().CheckBrowseMode();
            // Limits the report to the current address for that one print choice; the flag is
            // reset after the dialog.
            if (DMGLOBAL)
                DMGLOBAL->SetCurrentRecord(a->quelle == DruckQuelle::Aktuell);
            // This source lives on the stack until the block ends, so the global pipeline is
            // pointed back to the window's own source once the dialog has returned.
            report::DataSetSource daten(*ds);
            DruckDialog(&daten, m_art.druckMaske, a->titel);
            if (DMGLOBAL) {
                DMGLOBAL->SetCurrentRecord(false);
                if (m_pipelineQuelle)
                    DMGLOBAL->BDEPGlobal.setSource(m_pipelineQuelle.get());
            }
        } catch (const std::exception&) {
            showError(QStringLiteral("konnte Report nicht laden !"));
        }
    });
}

// Lists the tables whose rows belong to one address. A new detail table has to be added here and
// in FormActivate's list.
QList<DataSet*> TFrm_Adressen::details() const
{
    QList<DataSet*> d{&notizen(), &pfand()};
    if (m_art.lieferant)
        d << &m_stamm.TB_AnspLiefer << &m_stamm.Qy_LIArt << &m_stamm.Qy_LIUmsatz;
    else
        d << &m_stamm.TB_AnspKunde << &m_stamm.TB_Lieferadr << &m_stamm.Qy_KDArt << &m_stamm.Qy_KDUmsatz;
    return d;
}

void TFrm_Adressen::dataSetEvent(DataSet& ds, kh::db::DataSetEvent event, const kh::db::Field*)
{
    if (&ds == &adressen()) {
        // A new address has no contacts, delivery addresses or notes yet; its
        // pages must not go on showing those of the address it was started from.
        if (event == kh::db::DataSetEvent::StateChanged && ds.State() == kh::db::DataSetState::Insert)
            for (DataSet* d : details()) {
                // Leaves out closed tables and those not linked to the address table as their
                // master.
                if (!d->Active() || d->masterSource() != &ds)
                    continue;
                if (d->isEditing()) {
                    // An entry still open in a detail table is settled if possible and otherwise
                    // dropped, so that the refresh does not meet an open edit.
                    try { d->CheckBrowseMode(); } catch (...) { d->Cancel(); }
                }
                d->Refresh();
            }
        nummerZeigen();
        buttonZeigen();
        kopfZeigen();
        // The find page's grid marks the row that typing and keys moved to.
        zeigeAktuelle(GR_Suche, ds);
    }
    if (&ds == &notizen())
        notizAnzeigen();
    // Needed for both tables: the address state governs new and delete, the note state the
    // document buttons.
    knoepfe();
}

QWidget* TFrm_Adressen::kopfPanel()
{
    auto* panel = new QFrame(Client);
    panel->setObjectName(QStringLiteral("PN_Kopf"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* h = new QHBoxLayout(panel);
    // Labels only: the panel shows the current address and never takes input.
    for (const char* suffix : {"NUMMER", "NAME1", "NAME2", "STRASSE", "ORT"}) {
        const QString spalte = m_art.feld(suffix);
        auto* l = new QLabel(panel);
        l->setObjectName(spalte);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        h->addWidget(l, qstrcmp(suffix, "NUMMER") == 0 ? 0 : 1);
        KopfFelder.insert(spalte, l);
    }
    return panel;
}

void TFrm_Adressen::kopfZeigen()
{
    for (auto it = KopfFelder.cbegin(); it != KopfFelder.cend(); ++it)
        it.value()->setText(feldText(adressen(), it.key()));
}

// The window lives on the stack for as long as exec runs; its destructor then stops listening and
// releases the report pipeline. The data module must outlive it.
void ShowKunden(TDMSTAMM& stamm, QWidget* owner)
{
    TFrm_Adressen window(kundenArt(), stamm, owner);
    window.exec();
}

void ShowLiefer(TDMSTAMM& stamm, QWidget* owner)
{
    TFrm_Adressen window(lieferantenArt(), stamm, owner);
    window.exec();
}

} // namespace kh
