/*
 * Runs the payment window for either customers or suppliers: an address grid on top, below it the
 * open items and the payments of that side. Modus picks the three tables of the data module, and
 * every action reads them through Adressen(), Belege() and Zahlungen(). The constructor builds the
 * controls, the first activation opens the tables, and closing lets go of them again. Searches
 * only move a dataset cursor; dataSetEvent then brings the grid to that row, so grid and cursor
 * name the same record when F5 or a double click acts on it. Booking, deleting and recalculating
 * are left to TDMOP, after which the open items or their sums are renewed here. m_markiert holds
 * the marked open items as row numbers and is valid only until the rows are read again.
 */
#include "documentflow/ui/TFrm_Zahlungen.h"

#include "documentflow/Mahnung.h"
#include "documentflow/OffenePostenSummen.h"
#include "documentflow/TDMOP.h"
#include "documentflow/ui/TFrm_Datum.h"
#include "documentflow/ui/OffenePostenSpalten.h"
#include "documentflow/ui/TFrm_Mahnung.h"
#include "documentflow/ui/TFrm_ZahlMaske.h"
#include "documentflow/ui/Tfrm_BelegZAInfo.h"

#include "masterdata/SearchRules.h"
#include "masterdata/ui/TFrm_Belegsuche.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/GridCursor.h"
#include "core/ui/Picklisten.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TDMGRID.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// Positions in the status bar SP_INFOS, counted from 0 in the order of the addPanel calls in
// buildTop. A panel inserted there before the sums shifts both constants.
constexpr int PanelSumme = 2;
constexpr int PanelMarkiert = 4;

// Fields that dataSetEvent shows with two decimals after each opening of the documents. A name the
// table does not have is skipped there, so one list serves both document tables.
const char* const kGeldFelder[] = {"BE_BRUTTO", "BE_NETTO", "BE_NETTOWARENWERT", "BE_OP", "BE_ZAHLBETRAG",
                                   "BE_SKBETRAG", "BE_PFANDWERT"};

// One grid column. spaltenSetzen reads feld as Latin-1 and titel as UTF-8, so umlauts belong in
// titel only.
struct Spalte
{
    const char* feld;
    const char* titel;
};
// The order of the entries is the order of the columns in the grid.
const Spalte kKundenSpalten[] = {{"KD_NUMMER", "Nummer"}, {"KD_NAME1", "Name1"}, {"KD_NAME2", "Name2"},
                                 {"KD_LKZ", "LKZ"},       {"KD_PLZ", "PLZ"},     {"KD_ORT", "Ort"},
                                 {"KD_STRASSE", "Strasse"}};
const Spalte kLieferSpalten[] = {{"LI_NUMMER", "Nummer"}, {"LI_NAME1", "Name1"}, {"LI_NAME2", "Name2"},
                                 {"LI_LKZ", "LKZ"},       {"LI_PLZ", "PLZ"},     {"LI_ORT", "Ort"},
                                 {"LI_STRASSE", "Strasse"}};
const Spalte kZASpalten[] = {{"ZA_BELEG", "Beleg"},          {"ZA_TYP", "Typ"},           {"ZA_BELEGDATUM", "Belegdatum"},
                             {"ZA_DATUM", "Zahldatum"},      {"ZA_ZAHLBETRAG", "Betrag"}, {"ZA_SKBETRAG", "Skonto"},
                             {"ZA_TEXT", "Zahltext"},        {"ZA_HINWEIS", "Hinweis"}};

// Takes an array of any struct with the members feld and titel, which is how kOffenePostenSpalten
// fits as well as Spalte. N comes from the array itself, so adding a column needs no count to be
// changed.
template<typename S, size_t N>
void spaltenSetzen(db::DataSetModel* model, const S (&spalten)[N])
{
    QStringList felder;
    for (const S& s : spalten) {
        felder << QString::fromLatin1(s.feld);
        model->setColumnTitle(QString::fromLatin1(s.feld), QString::fromUtf8(s.titel));
    }
    model->setColumns(felder);
}

// A grid of whole rows that takes no input.
DBGrid* zeilenGrid(QWidget* parent, const char* name, QAbstractItemView::SelectionMode auswahl)
{
    auto* grid = new DBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(auswahl);
    return grid;
}

// The model belongs to parent, and the grid shows the table without being able to change it;
// changes to the rows go through the data module or the payment dialog.
db::DataSetModel* nurLesen(db::DataSet& ds, QObject* parent)
{
    auto* model = new db::DataSetModel(ds, parent);
    model->setReadOnly(true);
    return model;
}

// A number field: it takes digits only.
QLineEdit* ziffernFeld(QWidget* parent, const char* name)
{
    auto* ed = new QLineEdit(parent);
    ed->setObjectName(QString::fromLatin1(name));
    // The pattern also accepts an empty field, which is why the search methods test for empty text
    // themselves.
    ed->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), ed));
    return ed;
}

// A button of a row of controls; Enter in the window's fields does not press it.
QPushButton* knopf(QWidget* parent, QBoxLayout* zeile, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    zeile->addWidget(b);
    return b;
}

// Key handling of one control, ahead of the window's Enter rules.
class Tasten : public QObject
{
public:
    // The object becomes a child of the control it watches, so it is created with a bare new and
    // goes away with that control. The function returns true to swallow the key, false to let the
    // control have it.
    Tasten(QObject* ziel, std::function<bool(QKeyEvent*)> f) : QObject(ziel), m_f(std::move(f))
    {
        ziel->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Only key presses reach the function; the release of a swallowed key still goes to the
        // control.
        if (e->type() == QEvent::KeyPress)
            return m_f(static_cast<QKeyEvent*>(e));
        return false;
    }

private:
    std::function<bool(QKeyEvent*)> m_f;
};

// Return is the key of the main block, Enter that of the number pad; Qt reports them as different
// keys. Modifiers are not looked at, so a caller that treats Shift+Enter differently tests for it
// itself.
bool istEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// The payment date yellow with black text, the other cells white, the current row silver.
class ZahlungsFarben : public QStyledItemDelegate
{
public:
    // model must be the one the view shows, because paint turns the view's column into a field
    // through it.
    ZahlungsFarben(db::DataSetModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // paint is called from Qt's event handling, which exceptions must not pass through. A cell
        // whose field cannot be read is left as it is.
        try {
            QStyleOptionViewItem o(option);
            initStyleOption(&o, index);
            auto* view = qobject_cast<const QAbstractItemView*>(o.widget);
            // Compares the row only, so the whole current row turns silver. Without a current
            // index the row is -1 and matches no cell.
            const bool aktuell = view && view->currentIndex().row() == index.row();
            // A negative result means the column stands for no field; asking the dataset for it is
            // skipped and the cell is coloured like an ordinary one.
            const int feld = m_model->fieldIndexOfColumn(index.column());
            const bool datum = feld >= 0
                && m_model->dataSet().fields(feld).name().compare(QLatin1String("ZA_DATUM"), Qt::CaseInsensitive) == 0;
            // The date is tested first, so it stays yellow in the current row too.
            QColor grund = datum ? QColor(Qt::yellow) : (aktuell ? QColor(192, 192, 192) : QColor(Qt::white));
            painter->fillRect(o.rect, grund);
            // Without this the style would paint its own highlight and text colour over the
            // colours chosen above.
            o.state &= ~QStyle::State_Selected;
            o.palette.setColor(QPalette::Text, Qt::black);
            o.backgroundBrush = grund;
            QStyledItemDelegate::paint(painter, o, index);
        } catch (...) {
        }
    }

private:
    db::DataSetModel* m_model;
};


} // namespace

// Any modus other than Lieferanten is taken as Kunden, so the rest of the class needs to tell only
// two cases apart. The dialogs are kept as callable members and the methods below open them only
// through these, so another function can be put in their place.
TFrm_Zahlungen::TFrm_Zahlungen(TDMOP& dm, int modus, QWidget* parent)
    : TFrm_Standard(parent), Modus(modus == Lieferanten ? Lieferanten : Kunden), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_Zahlungen"));
    setWindowTitle(QStringLiteral("Zahlungen"));
    DesignWidth = 800;
    DesignHeight = 600;
    ZahlungsDialog = [this](bool nurLesen, const QString& caption, db::DataSet& zahlung, db::DataSet* adresse,
                            db::DataSet* beleg) { return BucheZahlung(nurLesen, caption, zahlung, adresse, beleg, this); };
    DruckDialog = [](report::DataSource* daten, const QString& mask, const QString& caption) {
        ZeigeDruckDialog(daten, nullptr, mask, caption);
    };
    MahnungDialog = [this](const QList<GridColumnState>& layout) { return MahnDialog(m_dm, layout, this); };
    BelegZAInfoDialog = [this](db::DataSet& beleg) { return BelegZAInfo(m_dm, beleg, this); };
    BelegInfo = [this](const QString& richtung, const QString& art, qint64 nummer) {
        BelegInfoZeigen(m_dm.DB(), richtung, art, nummer);
    };
    // If the search fills in nothing, v stays invalid; AdressAuswahlClick takes that as no choice
    // made.
    AdressAuswahl = [this] {
        QVariant v;
        Modus == Kunden ? PG_SucheKunden(v) : PG_SucheLiefer(v);
        return v;
    };
    runTagged(QStringLiteral("ZA-(1)"), [&] {
        auto* body = new QVBoxLayout(Client);
        body->setContentsMargins(0, 0, 0, 0);
        // Order matters: buildTop creates PN_Oben, which is then looked up by its object name, and
        // buildPage creates PC_Modus before it goes into the layout.
        buildTop();
        body->addWidget(findChild<QWidget*>(QStringLiteral("PN_Oben")));
        buildPage();
        body->addWidget(PC_Modus, 1);
        // The account statement pipelines can be reached by the report while the window lives.
        m_dm.BDEPAdresse.setVisible(true);
        m_dm.BDEPZahlungen.setVisible(true);
        // DMGLOBAL can be null; the window then works without offering its pipelines to the
        // reports.
        if (DMGLOBAL) {
            DMGLOBAL->ReportGlobal.Pipelines.add(&m_dm.BDEPAdresse);
            DMGLOBAL->ReportGlobal.Pipelines.add(&m_dm.BDEPZahlungen);
        }
    });
}

TFrm_Zahlungen::~TFrm_Zahlungen()
{
    // Comes first, so that no dataset event reaches a window that is half taken apart.
    stopListening();
    // An exception leaving a destructor would end the program, so errors are swallowed here.
    // FormClose takes out the same pipelines; this covers a window destroyed without having been
    // closed.
    runIgnoringErrors([&] {
        if (DMGLOBAL) {
            DMGLOBAL->ReportGlobal.Pipelines.remove(&m_dm.BDEPAdresse);
            DMGLOBAL->ReportGlobal.Pipelines.remove(&m_dm.BDEPZahlungen);
        }
    });
}

// These return references to the module's own tables, not copies. dataSetEvent relies on that when
// it compares addresses to find out which table sent an event.
db::Table& TFrm_Zahlungen::Adressen() { return Modus == Kunden ? m_dm.Tb_Kunden : m_dm.Tb_Liefer; }
db::Table& TFrm_Zahlungen::Belege() { return Modus == Kunden ? m_dm.Tb_BelegK : m_dm.Tb_BelegL; }
db::Table& TFrm_Zahlungen::Zahlungen() { return Modus == Kunden ? m_dm.Tb_ZahlungK : m_dm.Tb_ZahlungL; }

void TFrm_Zahlungen::buildTop()
{
    auto* oben = new QWidget(Client);
    oben->setObjectName(QStringLiteral("PN_Oben"));
    auto* v = new QVBoxLayout(oben);
    v->setContentsMargins(4, 4, 4, 0);
    auto* zeile = new QHBoxLayout;
    LB_Suchen = new QLabel(QStringLiteral("Suchen"), oben);
    LB_Suchen->setObjectName(QStringLiteral("LB_Suchen"));
    zeile->addWidget(LB_Suchen);
    Ed_Suchen = ziffernFeld(oben, "Ed_Suchen");
    Ed_Suchen->setToolTip(QStringLiteral("F4 - Auswahlliste"));
    zeile->addWidget(Ed_Suchen);
    SB_Suchen = new QToolButton(oben);
    SB_Suchen->setObjectName(QStringLiteral("SB_Suchen"));
    SB_Suchen->setText(QStringLiteral("..."));
    zeile->addWidget(SB_Suchen);
    BT_Kontoauszug = knopf(oben, zeile, "BT_Kontoauszug", QStringLiteral("Kontoauszug"));
    BT_OPNeu = knopf(oben, zeile, "BT_OPNeu", QStringLiteral("OP neu berechnen"));
    BT_Beleginfo = knopf(oben, zeile, "BT_Beleginfo", QStringLiteral("Beleginfo"));
    BT_Mahnung = knopf(oben, zeile, "BT_Mahnung", QStringLiteral("Mahnung"));
    zeile->addStretch(1);
    v->addLayout(zeile);
    auto* infos = new StatusBar(oben);
    infos->setObjectName(QStringLiteral("SP_INFOS"));
    infos->setSizeGripEnabled(false);
    // Panel 0 holds the key hint, 1 and 3 the labels, 2 and 4 the sums. The sums are right-aligned
    // and may grow with their text, so a large amount is not cut off.
    infos->addPanel(150);
    infos->addPanel(90);
    infos->addPanel(110, Qt::AlignRight | Qt::AlignVCenter, StatusBar::PanelWidth::FitsText);
    infos->addPanel(110);
    infos->addPanel(110, Qt::AlignRight | Qt::AlignVCenter, StatusBar::PanelWidth::FitsText);
    infos->setPanelText(0, QStringLiteral("F5 = Zahlung buchen"));
    infos->setPanelText(1, QStringLiteral("Summe OP :"));
    infos->setPanelText(3, QStringLiteral("markiert :"));
    v->addWidget(infos);

    connect(SB_Suchen, &QToolButton::clicked, this, [this] { AdressAuswahlClick(); });
    connect(BT_Kontoauszug, &QPushButton::clicked, this, [this] { KontoauszugClick(); });
    connect(BT_OPNeu, &QPushButton::clicked, this, [this] { OPNeuBerechnen(); });
    connect(BT_Beleginfo, &QPushButton::clicked, this, [this] { BeleginfoClick(); });
    connect(BT_Mahnung, &QPushButton::clicked, this, [this] { MahnungClick(); });
    // Lets the user page through the addresses without leaving the search field. Keys handled here
    // return true, so neither the field nor the window sees them again.
    new Tasten(Ed_Suchen, [this](QKeyEvent* e) {
        if (istEnter(e)) {
            AdresseSuchen();
            return true;
        }
        if (e->key() == Qt::Key_F4) {
            AdressAuswahlClick();
            return true;
        }
        // With the table still closed there is nothing to move in, and the key goes on to the
        // field.
        db::DataSet& a = Adressen();
        if (!a.Active())
            return false;
        // Page Up and Page Down jump to the first and last address, not by a screenful. Each move
        // fires a Scrolled event, through which the grid follows.
        switch (e->key()) {
        case Qt::Key_PageUp: a.First(); return true;
        case Qt::Key_PageDown: a.Last(); return true;
        case Qt::Key_Up: a.Prior(); return true;
        case Qt::Key_Down: a.Next(); return true;
        default: return false;
        }
    });
}

void TFrm_Zahlungen::buildPage()
{
    PC_Modus = new QTabWidget(Client);
    PC_Modus->setObjectName(QStringLiteral("PC_Modus"));
    // Only the page for the current Modus is ever added, so there is nothing to choose and index 0
    // is always the right one.
    PC_Modus->tabBar()->hide();
    auto* seite = new QWidget(PC_Modus);
    seite->setObjectName(Modus == Kunden ? QStringLiteral("TS_Kunden") : QStringLiteral("TS_Lieferanten"));
    PC_Modus->addTab(seite, Modus == Kunden ? QStringLiteral("Kundenzahlungen") : QStringLiteral("Lieferantenzahlungen"));
    auto* v = new QVBoxLayout(seite);

    DBG_Adressen = zeilenGrid(seite, "DBG_Adressen", QAbstractItemView::SingleSelection);
    m_adressModel = nurLesen(Adressen(), this);
    Modus == Kunden ? spaltenSetzen(m_adressModel, kKundenSpalten) : spaltenSetzen(m_adressModel, kLieferSpalten);
    DBG_Adressen->setModel(m_adressModel);
    v->addWidget(DBG_Adressen, 2);

    PC_Unter = new QTabWidget(seite);
    PC_Unter->setObjectName(QStringLiteral("PC_Unter"));
    v->addWidget(PC_Unter, 3);

    // "offene Posten"
    auto* opSeite = new QWidget(PC_Unter);
    auto* opBox = new QVBoxLayout(opSeite);
    // The only grid where several rows can be marked; MarkierteSumme and MarkierteZahlung work on
    // that marking.
    DBG_OP = zeilenGrid(opSeite, "DBG_OP", QAbstractItemView::ExtendedSelection);
    DBG_OP->setContextMenuPolicy(Qt::CustomContextMenu);
    m_opModel = nurLesen(Belege(), this);
    spaltenSetzen(m_opModel, kOffenePostenSpalten);
    DBG_OP->setModel(m_opModel);
    opBox->addWidget(DBG_OP, 1);
    auto* opZeile = new QHBoxLayout;
    opZeile->addWidget(new QLabel(QStringLiteral("Belegnummer"), opSeite));
    Ed_Belegnummer = ziffernFeld(opSeite, "Ed_Belegnummer");
    opZeile->addWidget(Ed_Belegnummer);
    BT_BelegSuchen = knopf(opSeite, opZeile, "BT_BelegSuchen", QStringLiteral("Suchen"));
    opZeile->addWidget(new QLabel(QStringLiteral("fällig bis"), opSeite));
    Ed_Faellig = new QLineEdit(opSeite);
    Ed_Faellig->setObjectName(QStringLiteral("Ed_Faellig"));
    // The mask fixes the dots and takes digits only, but still lets an incomplete or impossible
    // date through; FaelligSetzen checks for that.
    Ed_Faellig->setInputMask(QStringLiteral("99.99.9999;_"));
    opZeile->addWidget(Ed_Faellig);
    BT_Faellig = knopf(opSeite, opZeile, "BT_Faellig", QStringLiteral("Aktualisieren"));
    Nav_OP = new DBNavigator(opSeite, DBNavigator::Moving);
    Nav_OP->setObjectName(QStringLiteral("Nav_OP"));
    Nav_OP->setDataSet(&Belege());
    opZeile->addWidget(Nav_OP);
    opZeile->addStretch(1);
    opBox->addLayout(opZeile);
    PC_Unter->addTab(opSeite, QStringLiteral("offene Posten"));
    PM_OP = new QMenu(this);
    PM_OP->addAction(QStringLiteral("OP aktualisieren"), this, [this] {
        runTagged(QStringLiteral("ZA-(34) "), [&] {
            Belege().Refresh();
            SummeAktualisieren();
        });
    });
    PM_OP->addAction(QStringLiteral("Zahlbetrag zeigen"), this, [this] { MarkierteSumme(); });
    PM_OP->addAction(QStringLiteral("Zahlung für markiert Belege "), this, [this] { MarkierteZahlung(); });

    // "bisherige Zahlungen"
    auto* zaSeite = new QWidget(PC_Unter);
    auto* zaBox = new QVBoxLayout(zaSeite);
    DBG_Zahlungen = zeilenGrid(zaSeite, "DBG_Zahlungen", QAbstractItemView::SingleSelection);
    m_zaModel = nurLesen(Zahlungen(), this);
    spaltenSetzen(m_zaModel, kZASpalten);
    DBG_Zahlungen->setModel(m_zaModel);
    DBG_Zahlungen->setItemDelegate(new ZahlungsFarben(m_zaModel, DBG_Zahlungen));
    zaBox->addWidget(DBG_Zahlungen, 1);
    auto* zaZeile = new QHBoxLayout;
    zaZeile->addWidget(new QLabel(QStringLiteral("Belegnummer suchen"), zaSeite));
    Ed_ZABeleg = ziffernFeld(zaSeite, "Ed_ZABeleg");
    zaZeile->addWidget(Ed_ZABeleg);
    BT_ZASuchen = knopf(zaSeite, zaZeile, "BT_ZASuchen", QStringLiteral("Suchen"));
    zaZeile->addWidget(new QLabel(QStringLiteral("Sortierung"), zaSeite));
    CB_Sortierung = new QComboBox(zaSeite);
    CB_Sortierung->setObjectName(QStringLiteral("CB_Sortierung"));
    CB_Sortierung->addItems({QStringLiteral("Belegnummer"), QStringLiteral("Belegdatum"), QStringLiteral("Belegdatum DESC")});
    zaZeile->addWidget(CB_Sortierung);
    // No insert or edit button: a payment is created through EinzelZahlung, which fills the row
    // from the document first.
    Nav_Zahlungen = new DBNavigator(zaSeite, DBNavigator::Buttons(DBNavigator::Moving | DBNavigator::Delete
                                                                  | DBNavigator::Cancel));
    Nav_Zahlungen->setObjectName(QStringLiteral("Nav_Zahlungen"));
    Nav_Zahlungen->setDataSet(&Zahlungen());
    // Deleting goes through the module's guards (right 6, the hand-over question).
    Nav_Zahlungen->beforeAction = [this](DBNavigator::Button b) {
        if (b != DBNavigator::Delete)
            return true;
        ZahlungLoeschen();
        // False tells the navigator not to carry out its own delete, since the row has already
        // been dealt with.
        return false;
    };
    zaZeile->addWidget(Nav_Zahlungen);
    zaZeile->addStretch(1);
    zaBox->addLayout(zaZeile);
    PC_Unter->addTab(zaSeite, QStringLiteral("bisherige Zahlungen"));

    followCursor(DBG_Adressen, Adressen());
    followCursor(DBG_OP, Belege());
    followCursor(DBG_Zahlungen, Zahlungen());
    // This only fills the field. The date reaches the data module when FaelligSetzen runs.
    Ed_Faellig->setText(Heute().toString(QStringLiteral("dd.MM.yyyy")));

    connect(DBG_OP, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PM_OP->popup(DBG_OP->viewport()->mapToGlobal(p)); });
    // Has to come after setModel, because setting a model gives the view a new selection model and
    // a connection to the former one would be lost.
    connect(DBG_OP->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { markierungGeaendert(); });
    connect(DBG_OP, &QAbstractItemView::clicked, this, [this] {
        if (!m_markiert.isEmpty())
            MarkierteSumme();
    });
    connect(DBG_OP, &QAbstractItemView::doubleClicked, this, [this] { OPDoppelklick(); });
    connect(DBG_Zahlungen, &QAbstractItemView::doubleClicked, this, [this] { ZahlungZeigen(); });
    connect(BT_BelegSuchen, &QPushButton::clicked, this, [this] { BelegSuchen(); });
    connect(BT_ZASuchen, &QPushButton::clicked, this, [this] { ZahlungSuchen(); });
    connect(BT_Faellig, &QPushButton::clicked, this, [this] { FaelligSetzen(); });
    // activated fires on a choice by the user only, not when the program sets the index.
    connect(CB_Sortierung, &QComboBox::activated, this, [this](int i) { SortierungGewaehlt(i); });
    // Connected after both tabs were added; the first tab added becomes current and would
    // otherwise run UnterseiteGewechselt in the middle of building.
    connect(PC_Unter, &QTabWidget::currentChanged, this, [this](int i) { UnterseiteGewechselt(i); });
    // F5 is swallowed and books. Down and Space go on to the grid, which changes the marking only
    // after this filter returns; the zero timer therefore adds up once the new marking is in
    // place.
    new Tasten(DBG_OP, [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_F5) {
            EinzelZahlung();
            return true;
        }
        if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Space)
            QTimer::singleShot(0, this, [this] { MarkierteSumme(); });
        return false;
    });
    // The inner function copies suchen. A reference would point to a parameter that is gone once
    // this helper returns, long before the first key is pressed.
    const auto nummernFeld = [this](QLineEdit* feld, std::function<void()> suchen) {
        new Tasten(feld, [suchen](QKeyEvent* e) {
            if (istEnter(e)) {
                suchen();
                return true;
            }
            return false;
        });
    };
    nummernFeld(Ed_Belegnummer, [this] { BelegSuchen(); });
    nummernFeld(Ed_ZABeleg, [this] { ZahlungSuchen(); });
    // Listening starts last, when the grids that dataSetEvent moves all exist.
    Adressen().addListener(this);
    Belege().addListener(this);
    Zahlungen().addListener(this);
}

void TFrm_Zahlungen::FormActivate()
{
    TFrm_Standard::FormActivate();
    // Only the first activation opens; an activation after closing opens nothing.
    if (m_geoeffnet || !isVisible())
        return;
    // Set before anything is opened, so an activation arriving while the progress window is up
    // returns at once. It also means that a failed opening is not tried again by the next
    // activation.
    m_geoeffnet = true;
    runTagged(QStringLiteral("ZA-(2)"), [&] {
        // Opened one by one under the progress window, each with its caption.
        AbbruchLauf lauf(QStringLiteral("Zahlungen"), QString());
        // A table that is already open keeps its state; only the caption is shown for it.
        const auto oeffnen = [](db::DataSet& ds, const QString& text) {
            ShowAbbruch(QStringLiteral("Zahlungen"), text, QString());
            if (!ds.Active())
                ds.Open();
        };
        if (Modus == Kunden) {
            oeffnen(m_dm.Tb_Kunden, QStringLiteral("Kunden"));
            oeffnen(m_dm.Tb_BelegK, QStringLiteral("Kundenbelege"));
            oeffnen(m_dm.Tb_ZahlungK, QStringLiteral("Kundenzahlungen"));
            PC_Modus->setCurrentIndex(0);
            LB_Suchen->setText(QStringLiteral("Suchen") + QLatin1Char(' ') + QStringLiteral("Kunden"));
            BT_Mahnung->setEnabled(true);
        } else {
            oeffnen(m_dm.Tb_BelegL, QStringLiteral("Lieferantenbelege"));
            oeffnen(m_dm.Tb_ZahlungL, QStringLiteral("Lieferantenzahlungen"));
            oeffnen(m_dm.Tb_Liefer, QStringLiteral("Lieferanten"));
            PC_Modus->setCurrentIndex(0);
            LB_Suchen->setText(QStringLiteral("Suchen") + QLatin1Char(' ') + QStringLiteral("Lieferanten"));
            // Reminders exist for customers only. The same rule stands in UnterseiteGewechselt,
            // which would otherwise enable the button again, and in MahnungClick.
            BT_Mahnung->setEnabled(false);
        }
        // 0 means that no address was asked for. The search needs the open table, so it comes
        // after the openings; a number that is not found brings no message.
        if (Adressnummer != 0)
            Adressen().Locate(Modus == Kunden ? QStringLiteral("KD_NUMMER") : QStringLiteral("LI_NUMMER"), Adressnummer);
        InitFormular(this);
        // The export starts with the open items because their tab is in front;
        // UnterseiteGewechselt switches it along with the tab.
        if (DMGRID)
            DMGRID->InitExportGrid(DBG_OP);
        SummeAktualisieren();
        Ed_Suchen->setFocus();
    });
}

void TFrm_Zahlungen::FormClose()
{
    TFrm_Standard::FormClose();
    runTagged(QStringLiteral("ZA-(3)"), [&] {
        // The listeners go first, so that closing the tables below no longer moves grids or starts
        // sums.
        Adressen().removeListener(this);
        Belege().removeListener(this);
        Zahlungen().removeListener(this);
        // A payment still being entered is dropped before its table is closed.
        if (Zahlungen().isEditing())
            Zahlungen().Cancel();
        if (m_dm.Qy_ZTDruck.Active())
            m_dm.Qy_ZTDruck.Close();
        Modus == Kunden ? m_dm.CloseKunden() : m_dm.CloseLieferanten();
        // Undoes what the constructor did for the reports, so they no longer reach the tables just
        // closed.
        m_dm.BDEPAdresse.setVisible(false);
        m_dm.BDEPZahlungen.setVisible(false);
        if (DMGLOBAL) {
            DMGLOBAL->ReportGlobal.Pipelines.remove(&m_dm.BDEPAdresse);
            DMGLOBAL->ReportGlobal.Pipelines.remove(&m_dm.BDEPZahlungen);
        }
    });
}

bool TFrm_Zahlungen::FormKeyPress(QKeyEvent* event)
{
    // Enter in the number fields searches instead of moving on.
    if (istEnter(event) && !event->modifiers().testFlag(Qt::ShiftModifier)) {
        QWidget* fokus = focusWidget();
        if (fokus == Ed_Suchen) {
            AdresseSuchen();
            return true;
        }
        if (fokus == Ed_Belegnummer) {
            BelegSuchen();
            return true;
        }
        if (fokus == Ed_ZABeleg) {
            ZahlungSuchen();
            return true;
        }
    }
    return TFrm_Standard::FormKeyPress(event);
}

// Tells the tables apart by address. Formats and row positions are handled at once, while the sums
// after a change of address wait for the event loop.
void TFrm_Zahlungen::dataSetEvent(db::DataSet& ds, db::DataSetEvent event, const db::Field*)
{
    if (&ds == &Belege()
        && (event == db::DataSetEvent::Opened || event == db::DataSetEvent::DataChanged)) {
        // Amounts of the open items as "#,##0.00"; the fields are new after each opening.
        if (event == db::DataSetEvent::Opened)
            for (const char* f : kGeldFelder)
                if (db::Field* feld = ds.FindField(QString::fromLatin1(f)))
                    feld->setDisplayFormat(QStringLiteral("#,##0.00"));
        // The marking consists of row numbers. After a new reading row 3 may be another document,
        // so keeping the list could book a payment for the wrong one.
        m_markiert.clear();
        // The grid's row is the document F5 books: after the rows were read
        // again it stands where the cursor stands.
        gridAufCursor(DBG_OP, ds, true);
        return;
    }
    if (&ds == &Belege() && event == db::DataSetEvent::Scrolled) {
        // A document found by its number becomes the grid's current row; the
        // marking is the user's alone, finding a document marks nothing.
        gridAufCursor(DBG_OP, ds, true);
        return;
    }
    if (&ds == &Zahlungen() && event == db::DataSetEvent::Opened) {
        // The payments' amounts to the cent as well: "50,50", not "50,5".
        for (const char* f : {"ZA_ZAHLBETRAG", "ZA_SKBETRAG"})
            if (db::Field* feld = ds.FindField(QString::fromLatin1(f)))
                feld->setDisplayFormat(QStringLiteral("#,##0.00"));
    }
    // The block above does not return, so an opening gets its formats there and its grid row here.
    if (&ds == &Zahlungen()
        && (event == db::DataSetEvent::Scrolled || event == db::DataSetEvent::Opened
            || event == db::DataSetEvent::DataChanged)) {
        // The row shown as current is the payment a double click opens,
        // also after a booking added one.
        gridAufCursor(DBG_Zahlungen, ds, false);
        return;
    }
    // The zero timer puts the sums off until the current move is finished. It is tied to the
    // window and does not fire once that is gone. Errors are ignored because no action of the user
    // is waiting for the result.
    if (&ds == &Adressen() && (event == db::DataSetEvent::Scrolled || event == db::DataSetEvent::Opened)) {
        // The address found by the search field shows as the grid's row.
        gridAufCursor(DBG_Adressen, ds, false);
        // The current address changed: its open items follow, the sums too.
        QTimer::singleShot(0, this, [this] { runIgnoringErrors([this] { SummeAktualisieren(); }); });
    }
}

// Moves a grid to the row its dataset stands on. With markierungBehalten only the current row
// changes: if rows 2 and 5 are marked and the cursor goes to 9, row 9 becomes current while 2 and
// 5 stay marked. Without it, row 9 becomes the one selected row.
void TFrm_Zahlungen::gridAufCursor(QAbstractItemView* grid, db::DataSet& ds, bool markierungBehalten)
{
    // Without a current record the row is negative, and while rows are being read the model may
    // still have fewer than the dataset. Neither case has a grid row to go to.
    if (!grid || !ds.Active() || ds.currentRow() < 0 || ds.currentRow() >= grid->model()->rowCount())
        return;
    // Already there: the user's column is kept, and a move that began in the grid does not set it
    // off again.
    if (grid->currentIndex().isValid() && grid->currentIndex().row() == ds.currentRow())
        return;
    const QModelIndex zeile = grid->model()->index(ds.currentRow(), 0);
    grid->selectionModel()->setCurrentIndex(zeile, markierungBehalten
                                                       ? QItemSelectionModel::NoUpdate
                                                       : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(zeile);
}

// Brings m_markiert into line with the grid but keeps the order in which rows were marked.
// Example: the list is 4, 1 and the grid now reports 1, 2, 4, 7. 4 and 1 are kept in that order,
// then 2 and 7 are appended, giving 4, 1, 2, 7. If 4 is unmarked next, 1, 2, 7 remain.
void TFrm_Zahlungen::markierungGeaendert()
{
    QList<int> jetzt;
    for (const QModelIndex& i : DBG_OP->selectionModel()->selectedRows())
        jetzt.append(i.row());
    // Keep the order of marking: drop what is no longer marked, add the new ones at the end.
    QList<int> neu;
    for (int r : m_markiert)
        if (jetzt.contains(r))
            neu.append(r);
    // selectedRows promises no order. Sorting makes rows marked in one stroke join the list from
    // top to bottom.
    std::sort(jetzt.begin(), jetzt.end());
    for (int r : jetzt)
        if (!neu.contains(r))
            neu.append(r);
    m_markiert = neu;
}

bool TFrm_Zahlungen::aufOffenePosten() const
{
    // Index 0 is the tab buildPage adds first; UnterseiteGewechselt counts on the same order.
    return PC_Unter->currentIndex() == 0;
}

// Totals all open items and empties the marked sum, which may belong to another address or to rows
// no longer there. MarkierteSumme fills it again on the next click or key. The status bar is found
// by its object name, so buildTop must have run.
void TFrm_Zahlungen::SummeAktualisieren()
{
    auto* infos = findChild<StatusBar*>(QStringLiteral("SP_INFOS"));
    infos->setPanelText(PanelSumme, summenText(summeOP(Belege())));
    infos->setPanelText(PanelMarkiert, QString());
}

void TFrm_Zahlungen::MarkierteSumme()
{
    runTagged(QStringLiteral("ZA-(8)"), [&] {
        auto* infos = findChild<StatusBar*>(QStringLiteral("SP_INFOS"));
        // Adds up only the rows listed in m_markiert, not the whole table.
        infos->setPanelText(PanelMarkiert, summenText(summeOP(Belege(), m_markiert)));
    });
}

void TFrm_Zahlungen::AdresseSuchen()
{
    runTagged(QStringLiteral("ZA-(10)"), [&] {
        const QString feld = Modus == Kunden ? QStringLiteral("KD_NUMMER") : QStringLiteral("LI_NUMMER");
        // The tests run from left to right, so the search is reached only with text and an open
        // table. An empty field, a closed table and a number not found all end in the same beep.
        if (Ed_Suchen->text().isEmpty() || !Adressen().Active() || !LocateBeginntMit(Adressen(), feld, Ed_Suchen->text()))
            QApplication::beep();
    });
}

void TFrm_Zahlungen::AdressAuswahlClick()
{
    runTagged(QStringLiteral("ZA-(35)"), [&] {
        const QVariant nummer = AdressAuswahl ? AdressAuswahl() : QVariant();
        if (!nummer.isValid() || nummer.isNull() || nummer.toString().isEmpty())
            return;
        // The chosen number goes into the field and through the same search as a typed one, so
        // both ways end on the same row.
        Ed_Suchen->setText(nummer.toString());
        AdresseSuchen();
    });
}

// Books one payment for the document the cursor stands on: the module prepares a new payment row,
// the dialog edits it, and it is then either booked or cancelled.
void TFrm_Zahlungen::EinzelZahlung()
{
    runTagged(QStringLiteral("ZA-(6)"), [&] {
        db::Table& belege = Belege();
        if (!belege.Active() || belege.IsEmpty()) {
            showInformation(QStringLiteral("keine OP`s vorhanden !"));
            return;
        }
        // The document is marked as handed over to accounting; going on needs a clear yes, and
        // nothing has been appended yet if the answer is no.
        if (belege.FieldByName(QStringLiteral("BE_GDI")).asBoolean()
            && !askYesNo(QStringLiteral("Beleg bereits an die FIBU übergeben !") + QLatin1Char('\n')
                         + QStringLiteral("Wollen Sie die Zahlung trotzdem buchen!")))
            return;
        db::Table& zahlungen = Zahlungen();
        // From here on the payments table holds a row in entry. Each way out of the block below
        // has to book or cancel it.
        m_dm.NeueZahlung(zahlungen, belege, Adressen());
        const QString caption = Modus == Kunden ? QStringLiteral("Kundenzahlung") : QStringLiteral("Lieferantenzahlung");
        try {
            const int ergebnis = ZahlungsDialog(false, caption, zahlungen, &Adressen(), &belege);
            // Two confirmations are needed: result 1 from the dialog and then the question.
            // Refusing either one leads to the cancel below.
            if (ergebnis == 1 && askYesNo(QStringLiteral("Zahlung verbuchen?"))) {
                m_dm.ZahlungBuchen(zahlungen, belege);
                // A document now paid leaves the open items at once.
                belege.Refresh();
            } else if (zahlungen.isEditing())
                zahlungen.Cancel();
        } catch (...) {
            // The error may come before or after the row was stored, so it is cancelled only if
            // still in entry. The sums are renewed before the error is passed on.
            if (zahlungen.isEditing())
                zahlungen.Cancel();
            SummeAktualisieren();
            throw;
        }
        SummeAktualisieren();
        // F5 is caught only while this grid has the focus, so the next document can be booked
        // straight away.
        DBG_OP->setFocus();
    });
}

void TFrm_Zahlungen::MarkierteZahlung()
{
    runTagged(QStringLiteral("ZA-(38) "), [&] {
        // A copy, because dataSetEvent clears m_markiert as soon as the documents report changed
        // data, which can happen while the questions are open.
        const QList<int> markiert = m_markiert;
        if (markiert.isEmpty() || !Belege().Active())
            return;
        const QDate datum = Programmdatum(QStringLiteral("Zahldatum"), Heute());
        if (!askYesNo(QStringLiteral("Zahlung verbuchen?")))
            return;
        // Row numbers are turned into documents before the first booking, since bookings can
        // change which rows are there.
        const QList<OffenerPosten> posten = markiertePosten(Belege(), markiert);
        // The kh:: is needed: inside the class the plain name means this method, not the result
        // type.
        const kh::MarkierteZahlung ergebnis = m_dm.AutoZahlungMarkiert(Belege(), Adressen(), posten, datum, Zahlungen());
        m_markiert.clear();
        // The documents paid leave the open items at once.
        Belege().Refresh();
        SummeAktualisieren();
        // Reported last, so that the list and the sums already show what was booked when the
        // message appears.
        if (ergebnis.fehlerBeleg != 0)
            reportError(ergebnis.fehler);
    });
}

void TFrm_Zahlungen::ZahlungZeigen()
{
    runTagged(QStringLiteral("ZA-(14)"), [&] {
        if (!Zahlungen().Active() || Zahlungen().IsEmpty())
            return;
        const QString caption = Modus == Kunden ? QStringLiteral("Kundenzahlung") : QStringLiteral("Lieferantenzahlung");
        // Opened read-only and without address or document, so there is nothing to book and the
        // result is not used.
        ZahlungsDialog(true, caption, Zahlungen(), nullptr, nullptr);
    });
}

void TFrm_Zahlungen::ZahlungLoeschen()
{
    runTagged(QStringLiteral("ZA-(14)"), [&] {
        if (!Zahlungen().Active() || Zahlungen().IsEmpty())
            return;
        // Only a true result renews the open items and their sums; a refused deletion leaves list
        // and marking alone.
        if (m_dm.ZahlungLoeschen(Zahlungen())) {
            Belege().Refresh();
            SummeAktualisieren();
        }
    });
}

// Switches the index of the payments table. The names stand in the order of the entries in
// CB_Sortierung: choosing "Belegdatum" gives index 1 and so ADRESSDATUM. A new entry has to be
// added in both places and to the limit below.
void TFrm_Zahlungen::SortierungGewaehlt(int index)
{
    runTagged(QStringLiteral("ZA-(20)"), [&] {
        static const char* const indexe[] = {"ADRESSBELEG", "ADRESSDATUM", "ADRESSDATUMDESC"};
        if (index >= 0 && index < 3)
            Zahlungen().setIndexName(QString::fromLatin1(indexe[index]));
    });
}

// Looks for the exact number. A hit moves the cursor, and the Scrolled event then makes the row
// current without marking it. More digits than a 64-bit number holds are converted to 0, so the
// search is then for 0.
void TFrm_Zahlungen::BelegSuchen()
{
    if (Ed_Belegnummer->text().isEmpty() || !Belege().Active()
        || !Belege().Locate(QStringLiteral("BE_NUMMER"), Ed_Belegnummer->text().toLongLong()))
        QApplication::beep();
}

// Works like BelegSuchen on the payments, except that the row found is also selected, since that
// grid has no marking to preserve.
void TFrm_Zahlungen::ZahlungSuchen()
{
    if (Ed_ZABeleg->text().isEmpty() || !Zahlungen().Active()
        || !Zahlungen().Locate(QStringLiteral("ZA_BELEG"), Ed_ZABeleg->text().toLongLong()))
        QApplication::beep();
}

void TFrm_Zahlungen::FaelligSetzen()
{
    runTagged(QStringLiteral("ZA-(34) "), [&] {
        // A date such as 31.02.2024 fits the mask but is not valid. The user is told, and the
        // method goes on with today's date instead of stopping.
        QDate datum = QDate::fromString(Ed_Faellig->text(), QStringLiteral("dd.MM.yyyy"));
        if (!datum.isValid()) {
            showInformation(QStringLiteral("ungültiges Datum"));
            datum = Heute();
            Ed_Faellig->setText(datum.toString(QStringLiteral("dd.MM.yyyy")));
        }
        // The module keeps a separate due date for each side, so only the side shown is changed.
        Modus == Kunden ? m_dm.setFaelligK(datum) : m_dm.setFaelligL(datum);
        SummeAktualisieren();
    });
}

void TFrm_Zahlungen::UnterseiteGewechselt(int index)
{
    runTagged(QStringLiteral("ZA-(22)"), [&] {
        const bool op = index == 0;
        // Leaving the payments: a row still being entered there is dropped.
        if (Zahlungen().isEditing())
            Zahlungen().Cancel();
        // These actions and the sums belong to the open items and are switched off on the payments
        // tab. Beleginfo stays enabled because it serves both tabs.
        BT_Kontoauszug->setEnabled(op);
        BT_OPNeu->setEnabled(op);
        BT_Mahnung->setEnabled(op && Modus == Kunden);
        findChild<StatusBar*>(QStringLiteral("SP_INFOS"))->setVisible(op);
        if (DMGRID)
            DMGRID->InitExportGrid(op ? static_cast<QTableView*>(DBG_OP) : static_cast<QTableView*>(DBG_Zahlungen));
        // Payments may have been deleted on the other tab, so the documents are read again at each
        // change of tab. This also clears the marking.
        if (Belege().Active())
            Belege().Refresh();
        SummeAktualisieren();
    });
}

void TFrm_Zahlungen::OPNeuBerechnen()
{
    runTagged(QStringLiteral("ZA-(16)"), [&] {
        if (!Belege().Active())
            return;
        // The module calculates the open amounts; only the total shown here has to follow.
        m_dm.OPNeuBerechnen(Belege());
        SummeAktualisieren();
    });
}

void TFrm_Zahlungen::KontoauszugClick()
{
    runTagged(QStringLiteral("ZA-(30) "), [&] {
        m_dm.KontoauszugBinden(Modus == Kunden);
        // The statement is for the address the window stands on; reading the
        // whole address table would move it, and the open items with it.
        m_dm.BDEPAdresse.setRange(report::PipelineRange::CurrentRecord);
        // The source lives only until the end of this block, so DruckDialog must be finished with
        // it when it returns.
        report::DataSetSource posten(Belege());
        // Printing runs through the documents and leaves the cursor elsewhere. The row is noted
        // before and restored afterwards, provided that many rows are still loaded.
        const int zeile = Belege().currentRow();
        DruckDialog(&posten, QStringLiteral("ZAKA*.rtm"), QStringLiteral("Kontoauszug"));
        if (zeile >= 0 && zeile < Belege().fetchedRowCount())
            Belege().moveTo(zeile);
    });
}

void TFrm_Zahlungen::BeleginfoClick()
{
    runTagged(QStringLiteral("ZA-(18)"), [&] {
        // The tab in front decides which record is shown. A document carries its own direction in
        // BE_KENNZEICHEN; for a payment it is derived from Modus, "V" for customers and "E" for
        // suppliers.
        if (aufOffenePosten()) {
            db::Table& b = Belege();
            if (!b.Active() || b.IsEmpty())
                return;
            BelegInfo(b.FieldByName(QStringLiteral("BE_KENNZEICHEN")).asString(),
                      b.FieldByName(QStringLiteral("BE_BELEGART")).asString(),
                      b.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
        } else {
            db::Table& z = Zahlungen();
            if (!z.Active() || z.IsEmpty())
                return;
            BelegInfo(Modus == Kunden ? QStringLiteral("V") : QStringLiteral("E"),
                      z.FieldByName(QStringLiteral("ZA_TYP")).asString(),
                      z.FieldByName(QStringLiteral("ZA_BELEG")).asInteger());
        }
    });
}

void TFrm_Zahlungen::MahnungClick()
{
    runTagged(QStringLiteral("ZA-(18)"), [&] {
        // Holds even if the call does not come from the button, which is disabled for suppliers.
        if (Modus != Kunden)
            return;
        if (DarfNichtGemahntWerden(Adressen())) {
            showInformation(QStringLiteral("Kunde darf nicht gemahnt werden!"));
            return;
        }
        // The dialog receives the current column layout of the open items grid. Without open items
        // there is nothing to remind of and it does not open.
        if (Belege().Active() && !Belege().IsEmpty())
            MahnungDialog(gridColumnStates(*DBG_OP));
    });
}

void TFrm_Zahlungen::OPDoppelklick()
{
    runTagged(QStringLiteral("ZA-(18)"), [&] {
        if (!Belege().Active() || Belege().IsEmpty())
            return;
        // The dialog works on the live table at its current row, so the sums are calculated again
        // once it closes.
        BelegZAInfoDialog(Belege());
        SummeAktualisieren();
    });
}

} // namespace kh
