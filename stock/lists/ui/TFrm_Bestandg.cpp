/*
 * Lets the user choose a stock list, prepares it, shows it, prints it and corrects two purchase
 * prices in it. Both grids and the navigator work on one dataset of the module, Qy_Bestandg, so a
 * move in one is a move in all. BB_StartClick gathers the controls through auswahl(), picks the
 * grid page by the lot flag and has the dataset filled; printing, searching and price correction
 * need it open. A change of criterion, sort order or lock filter closes it again. A typed price
 * travels from the grid model through a queued call to PreisAendern, which writes it and prepares
 * the list anew.
 */
#include "stock/lists/ui/TFrm_Bestandg.h"

#include "stock/ui/StockGrids.h"

#include "masterdata/TDMQUERY.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/GridColourDelegate.h"
#include "core/ui/GridCursor.h"
#include "core/ui/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// Button ids are the positions in texts, and auswahl() casts them straight to Bestandsart and
// Bestandsortierung, so the order of the captions must follow those enums. The list must not be
// empty, since the first button is checked without a test.
QButtonGroup* radioGroup(QWidget* parent, QVBoxLayout* into, const QString& title, const QStringList& texts)
{
    auto* box = new QGroupBox(title, parent);
    auto* l = new QVBoxLayout(box);
    // The group is exclusive by default, and with the first button checked below one button stays
    // checked from then on; BB_DruckenClick relies on that when it reads the checked captions. Box
    // as parent ends the group together with its buttons.
    auto* g = new QButtonGroup(box);
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts[i], box);
        g->addButton(b, i);
        l->addWidget(b);
    }
    g->button(0)->setChecked(true);
    into->addWidget(box);
    return g;
}

// The article grid's model: every column read-only but the two purchase
// prices, whose typed value goes to the stored article (the list's own rows
// come from a view and are not written).
class ArticleListModel : public kh::db::DataSetModel
{
public:
    // The callback receives the upper-case field name and the typed value; the model itself never
    // touches the stored article.
    ArticleListModel(kh::db::DataSet& ds, QObject* owner, std::function<void(const QString&, const QVariant&)> write)
        : kh::db::DataSetModel(ds, owner)
        , m_write(std::move(write))
    {
        // Opens the model as a whole for editing; flags() then narrows this to the price cells.
        setReadOnly(false);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Only the editable bit is changed here; whatever else the base model reports for the cell
        // stays.
        const Qt::ItemFlags f = kh::db::DataSetModel::flags(index);
        return priceField(index).isEmpty() ? (f & ~Qt::ItemIsEditable) : (f | Qt::ItemIsEditable);
    }
    // Does not call the base class, so the row of the dataset keeps its old value until the list
    // is prepared again. True means that the value was handed on, not that it was stored.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        const QString field = priceField(index);
        if (role != Qt::EditRole || field.isEmpty() || !m_write)
            return false;
        m_write(field, value);
        return true;
    }

private:
    // Gives the upper-case field name when the column holds one of the correctable prices,
    // otherwise an empty string. flags() and setData() both ask here, so a cell that can be edited
    // is also one whose value is accepted.
    QString priceField(const QModelIndex& index) const
    {
        // A negative index stands for a column without a field, which must not reach fields().
        const int f = fieldIndexOfColumn(index.column());
        if (f < 0)
            return {};
        const QString name = dataSet().fields(f).name().toUpper();
        return bestandPreisAenderbar(name) ? name : QString();
    }
    std::function<void(const QString&, const QVariant&)> m_write;
};

void setColumns(kh::db::DataSetModel* m, const std::vector<std::pair<const char*, const char*>>& columns)
{
    // Two passes, because the model takes its columns as one complete list and the titles are then
    // assigned by field name. Titles are read as UTF-8 so that captions may hold umlauts.
    QStringList names;
    for (const auto& [f, t] : columns)
        names << QString::fromLatin1(f);
    m->setColumns(names);
    for (const auto& [f, t] : columns)
        m->setColumnTitle(QString::fromLatin1(f), QString::fromUtf8(t));
}

// stock cells yellow, a count column lime, the rest white; the current row
// silver, the focused cell white on black
void colourCells(DBGrid* grid, kh::db::DataSetModel* model)
{
    // A view does not take ownership of its delegate, so the grid is passed as the parent that
    // deletes it.
    grid->setItemDelegate(new GridColourDelegate(
        model, {{QStringLiteral("AR_BESTAND"), QColor(Qt::yellow)}, {QStringLiteral("AR_ZAHL"), QColor(0x00, 0xFF, 0x00)}},
        true, grid));
}

} // namespace

// Widgets are created and preset first and the signals connected last, so that presetting the lock
// filter does not already run the handler that closes the list. The module is held by reference
// and must outlive the window.
TFrm_Bestandg::TFrm_Bestandg(TDMQUERY& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("Frm_Bestandg"));
    setWindowTitle(QStringLiteral("Bestandliste"));
    DesignWidth = 820;
    DesignHeight = 560;
    auto* all = new QVBoxLayout(Client);
    auto* top = new QHBoxLayout;
    BB_Start = new QPushButton(QStringLiteral("Aufbereiten"), Client);
    BB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    BB_NachDatum = new QPushButton(QStringLiteral("nach Datum"), Client);
    CB_MitPartie = new QCheckBox(QStringLiteral("Mit Partien aufbereiten"), Client);
    DBNavigator1 = new DBNavigator(Client, DBNavigator::Moving);
    DBNavigator1->setDataSet(&module.Qy_Bestandg);
    top->addWidget(BB_Start);
    top->addWidget(DBNavigator1);
    top->addWidget(BB_Drucken);
    top->addWidget(BB_NachDatum);
    top->addWidget(CB_MitPartie);
    top->addStretch();
    all->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Stellen Sie das gewünschte Kriterium ein"), Client));
    RG_Art = radioGroup(Client, left, QString(),
                        {QStringLiteral("Alle Bestände"), QStringLiteral("Bestellbestand"), QStringLiteral("Bestand kleiner 0"),
                         QStringLiteral("Bestand kleiner/gleich 0"), QStringLiteral("Bestand größer 0"),
                         QStringLiteral("Bestand ungleich 0")});
    RG_Sort = radioGroup(Client, left, QStringLiteral("Sortierung"),
                         {QStringLiteral("ohne "), QStringLiteral("WGR"), QStringLiteral("Artikelnummer"),
                          QStringLiteral("Bezeichnung"), QStringLiteral("Bestand")});
    auto* sel = new QGroupBox(QStringLiteral("Selektion"), Client);
    auto* sl = new QVBoxLayout(sel);
    // Takes the two member pointers by reference and fills them, so the same code builds the lower
    // and the upper product group. The pattern admits up to five digits and also an empty field.
    const auto wgrField = [&](QLineEdit*& edit, QToolButton*& button) {
        auto* row = new QHBoxLayout;
        edit = new QLineEdit(sel);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edit));
        button = new QToolButton(sel);
        button->setText(QStringLiteral("..."));
        row->addWidget(edit);
        row->addWidget(button);
        sl->addLayout(row);
    };
    wgrField(CE_VWGR, SB_VWGR);
    wgrField(CE_BWGR, SB_BWGR);
    ME_LIEFER = new QLineEdit(sel);
    ME_LIEFER->setMaxLength(10);
    ME_LIEFER->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,10}")), ME_LIEFER));
    // Typing in lower case is allowed and turned to capitals here. Setting the text puts the
    // cursor at the end, so its position is restored: a "b" typed between "A" and "C" gives "ABC"
    // with the cursor still behind the "B". textEdited reports user input only, so setText does
    // not call this again.
    connect(ME_LIEFER, &QLineEdit::textEdited, ME_LIEFER, [this](const QString& t) {
        const int pos = ME_LIEFER->cursorPosition();
        ME_LIEFER->setText(t.toUpper());
        ME_LIEFER->setCursorPosition(pos);
    });
    sl->addWidget(ME_LIEFER);
    CB_SPERRE = new QCheckBox(QStringLiteral("Liste ohne gesperrte Artikel"), sel);
    CB_SPERRE->setChecked(true);
    sl->addWidget(CB_SPERRE);
    left->addWidget(sel);
    left->addStretch();
    body->addLayout(left);

    Seiten = new QStackedWidget(Client);
    DBG_Bestandg = new DBGrid(Seiten);
    DBG_Bestandg->setObjectName(QStringLiteral("DBG_Bestandg"));
    // Field and value are copied into the queued call because the references from setData no
    // longer hold when the timer fires. The window as context object drops the call if it is
    // destroyed first.
    auto* articles = new ArticleListModel(module.Qy_Bestandg, this, [this](const QString& field, const QVariant& value) {
        // the list is prepared again after the write: not while the grid's editor still commits
        QTimer::singleShot(0, this, [this, field, value] {
            runTagged(QStringLiteral("BSG-(6) "), [&] { PreisAendern(field, value); });
        });
    });
    setColumns(articles, {{"HA_ARTIKELNUMMER", "Art.-Nr."}, {"HA_PREISART", "PA"}, {"HA_STCK_KG", "St/kg"},
                          {"HA_BEZEICHNUNG", "Bezeichnung"}, {"AR_INVDATUM", "Inv.-Datum"}, {"AR_INVENTUR", "Inventur"},
                          {"AR_EKMENGE", "EK-Menge"}, {"AR_KOLLIEK", "Kolli-EK"}, {"AR_EKPREIS", "letzter EK"},
                          {"HA_EKPREIS", "kalk.EK"}, {"AR_VKMENGE", "VK-Menge"}, {"AR_KOLLIVK", "Kolli-VK"},
                          {"AR_BESTAND", "Bestand"}, {"AR_KOLLIBESTAND", "Best.Kolli"}});
    DBG_Bestandg->setModel(articles);
    colourCells(DBG_Bestandg, articles);
    DBG_BestandPartie = new DBGrid(Seiten);
    DBG_BestandPartie->setObjectName(QStringLiteral("DBG_BestandPartie"));
    // Reads the same dataset as the article grid with other columns. Neither price field of the
    // article list is among them, so prices are corrected on the article page only.
    auto* lots = columnsModel(module.Qy_Bestandg, this,
                              {{"HA_ARTIKELNUMMER", "Art.-Nr."}, {"HA_PREISART", "PA"}, {"HA_STCK_KG", "St/kg"},
                               {"HA_BEZEICHNUNG", "Bezeichnung"}, {"PA_NUMMER", "Partie"}, {"PA_EKDATUM", "EK-Datum"},
                               {"PA_EKKOLLI", "EK-Kolli"}, {"PA_VKKOLLI", "VK-Kolli"}, {"PA_BESTAND", "Bestand"}});
    DBG_BestandPartie->setModel(lots);
    colourCells(DBG_BestandPartie, lots);
    Seiten->addWidget(DBG_Bestandg);
    Seiten->addWidget(DBG_BestandPartie);
    // the row the grid shows is the list's current row, whether the
    // navigator or the keyboard moved it
    for (DBGrid* grid : {DBG_Bestandg, DBG_BestandPartie}) {
        DBNavigator1->keepGridOnCursor(grid);
        moveCursorWithGrid(grid, module.Qy_Bestandg);
    }
    body->addWidget(Seiten, 1);
    all->addLayout(body, 1);

    connect(BB_Start, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("BSG-(4)"), [&] { BB_StartClick(); }); });
    connect(BB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("BSG-(5)"), [&] { BB_DruckenClick(); }); });
    connect(BB_NachDatum, &QPushButton::clicked, this, [this] {
        runTagged(QStringLiteral("BSG-(8) "), [&] { if (NachDatum) NachDatum(); });
    });
    connect(SB_VWGR, &QToolButton::clicked, this, [this] { runTagged(QStringLiteral("BSG-(4)"), [&] { CE_VWGRButtonClick(); }); });
    connect(SB_BWGR, &QToolButton::clicked, this, [this] { runTagged(QStringLiteral("BSG-(4)"), [&] { CE_BWGRButtonClick(); }); });
    // Rows prepared under another criterion, sort order or lock filter vanish at once.
    // BB_DruckenClick reads these controls again for the paper, and closing the list keeps their
    // captions in step with the printed rows.
    const auto closeList = [this] { runTagged(QStringLiteral("BSG-(5)"), [&] { RG_ArtClick(); }); };
    connect(RG_Art, &QButtonGroup::idClicked, this, closeList);
    connect(RG_Sort, &QButtonGroup::idClicked, this, closeList);
    connect(CB_SPERRE, &QCheckBox::toggled, this, closeList);
}

TFrm_Bestandg::~TFrm_Bestandg()
{
    // The dataset belongs to the module and not to the window, so the navigator lets go of it
    // before the widgets are destroyed.
    DBNavigator1->setDataSet(nullptr);
}

void TFrm_Bestandg::FormActivate()
{
    TFrm_Standard::FormActivate();
    // Later activations leave the user's settings alone. The flag is set before the work, so an
    // error in it does not make the next activation repeat it.
    if (m_activated)
        return;
    m_activated = true;
    runTagged(QStringLiteral("BSG-(2)"), [&] {
        RG_Art->button(0)->setChecked(true);
        InitFormular(this);
    });
}

void TFrm_Bestandg::FormClose()
{
    runTagged(QStringLiteral("BSG-(3) "), [&] { m_module.Qy_Bestandg.Close(); });
    TFrm_Standard::FormClose();
}

// F4 counts only while one of the grids has the focus; true marks the key as used up. Other keys
// go to the base class.
bool TFrm_Bestandg::FormKeyPress(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F4 && (DBG_Bestandg->hasFocus() || DBG_BestandPartie->hasFocus())) {
        runTagged(QStringLiteral("BSG-(7) "), [&] { suchen(); });
        return true;
    }
    return TFrm_Standard::FormKeyPress(event);
}

kh::db::DataSet& TFrm_Bestandg::list() { return m_module.Qy_Bestandg; }

// Takes a snapshot of the controls as they stand now, both for preparing the list and for
// refreshing it after a price correction.
BestandslisteAuswahl TFrm_Bestandg::auswahl() const
{
    BestandslisteAuswahl a;
    a.mitPartien = CB_MitPartie->isChecked();
    // checkedId() is -1 when nothing is checked, which becomes 0, the first entry. "Bestand größer
    // 0" stands fifth in the group, so it has id 4 and gives Bestandsart(4).
    a.art = Bestandsart(std::max(0, RG_Art->checkedId()));
    a.sortierung = Bestandsortierung(std::max(0, RG_Sort->checkedId()));
    a.ohneGesperrte = CB_SPERRE->isChecked();
    a.selektion = ME_LIEFER->text();
    a.vonWgr = CE_VWGR->text();
    a.bisWgr = CE_BWGR->text();
    return a;
}

void TFrm_Bestandg::RG_ArtClick() { list().Close(); }

void TFrm_Bestandg::CE_VWGRButtonClick()
{
    if (!SucheWGR) return;
    const QVariant v = SucheWGR();
    // A null result leaves the field as it was.
    if (!v.isNull()) CE_VWGR->setText(v.toString());
}

void TFrm_Bestandg::CE_BWGRButtonClick()
{
    if (!SucheWGR) return;
    const QVariant v = SucheWGR();
    if (!v.isNull()) CE_BWGR->setText(v.toString());
}

void TFrm_Bestandg::BB_StartClick()
{
    if (Fortschritt) Fortschritt(true);
    // Hides the progress window when the function is left, also when preparing the list throws. It
    // keeps a reference to the member Fortschritt, which outlives this local object.
    struct Hide
    {
        const std::function<void(bool)>& f;
        ~Hide() { if (f) f(false); }
    } hide{Fortschritt};
    const BestandslisteAuswahl a = auswahl();
    // Page and rows come from the same snapshot, so the visible grid matches the kind of list
    // being prepared.
    Seiten->setCurrentWidget(a.mitPartien ? static_cast<QWidget*>(DBG_BestandPartie) : DBG_Bestandg);
    bestandslisteAufbereiten(m_module.Qy_Bestandg, a);
}

void TFrm_Bestandg::BB_DruckenClick()
{
    kh::db::DataSet& q = list();
    if (!q.Active() || q.RecordCount() == 0 || !Drucken)
        return;
    // Names and values belong together by position, six of each; an entry added or moved in one
    // list needs the same change in the other.
    const QVariantList names{QStringLiteral("Bestandsart"), QStringLiteral("Sortierung"), QStringLiteral("VWarengruppe"),
                             QStringLiteral("BWarengruppe"), QStringLiteral("VonArtikel"), QStringLiteral("BisArtikel")};
    // The lock filter's caption stands on the paper only when the list left the locked articles out.
    const QVariantList values{RG_Art->checkedButton()->text(), RG_Sort->checkedButton()->text(), CE_VWGR->text(),
                              CE_BWGR->text(), CB_SPERRE->isChecked() ? QVariant(CB_SPERRE->text()) : QVariant(),
                              QVariant()};
    // The grids follow the dataset's cursor, so painting is held back while Drucken works with it.
    // The guard below turns it on again on every way out, exceptions included.
    Seiten->setUpdatesEnabled(false);
    struct Repaint
    {
        QWidget* w;
        ~Repaint() { w->setUpdatesEnabled(true); }
    } repaint{Seiten};
    Drucken(q, names, values, QStringLiteral("BSL*.rtm"), QStringLiteral("Bestandsliste"));
}

void TFrm_Bestandg::suchen()
{
    if (!Suchtext || !list().Active())
        return;
    const QString nr = Suchtext(QStringLiteral("Suchen Hauptartikel"), QStringLiteral("Suchen Hauptartikel"));
    // Blanks around the number are cut off before the search; an empty answer keeps the current
    // row.
    if (!nr.trimmed().isEmpty())
        list().Locate(QStringLiteral("AR_ARTIKELNUMMER"), QVariantList{nr.trimmed()});
}

// The price on screen goes along as the expected old value. If the list shows 2.50, another
// workstation has stored 2.70 and the user types 2.60, the result is false, the message appears
// and the refreshed list shows 2.70.
bool TFrm_Bestandg::PreisAendern(const QString& field, const QVariant& neu)
{
    kh::db::DataSet& q = list();
    // Eof and Bof together mean a list without rows, so there is no article to correct.
    if (!q.Active() || (q.Eof() && q.Bof()))
        return false;
    // Copied now, because preparing the list replaces the rows and the number is needed afterwards
    // to find the article again. The field reference below is likewise used only before that step.
    const QString artikel = q.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString();
    const kh::db::Field& shown = q.FieldByName(field);
    // A missing price is passed as an empty QVariant, so that it stays distinct from a stored
    // price of 0.
    const bool written = bestandPreisSchreiben(*m_module.Qy_Bestandg.connection(), field, artikel,
                                               shown.isNull() ? QVariant() : QVariant(shown.asFloat()), neu);
    // the list shows the stored prices again, on the same article
    bestandslisteAufbereiten(m_module.Qy_Bestandg, auswahl());
    q.Locate(QStringLiteral("HA_ARTIKELNUMMER"), QVariantList{artikel});
    if (!written)
        showInformation(QStringLiteral("Der Preis wurde inzwischen von einem anderen Arbeitsplatz geändert. Die Liste zeigt den neuen Stand."));
    return written;
}

} // namespace kh
