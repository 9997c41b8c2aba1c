/*
 * Edits the program's auxiliary tables in one window, where a tree chooses the table and the page
 * beside it shows its records. A node's index is the shared key: it selects the query in liste(),
 * the page in Seiten and the tree item in m_items, so all of them must keep the same order. The
 * constructor only builds widgets; the first visible FormActivate opens the queries, attaches the
 * grid models and fills the unbound fields. After that Navigator, grids and binders work on the
 * current record of the same query. FormClose settles a pending edit, closes the queries and makes
 * the window ready to load again.
 */
#include "masterdata/ui/TFrm_Basisdaten.h"

#include "masterdata/Basisdaten.h"
#include "masterdata/CodeLists.h"
#include "masterdata/CountryImport.h"
#include "masterdata/TDMBASIS.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace kh {

namespace {

using kh::db::DataSet;
using kh::db::Query;

// Item data of TV_Basis: the node index, which knotenVon() reads back.
constexpr int KnotenRolle = Qt::UserRole + 1;
// Item data of TV_Formulare: the record's KH_INC. Group headings carry none, so a valid value is
// what tells a template from a heading.
constexpr int IncRolle = Qt::UserRole + 2;

// What may be typed into a grid column. The delegate's list holds one value per model column, in
// column order.
enum class SpaltenArt { Frei, Nummer, Kennzeichen, NurLesen, Datei };

// The cell editor of a file column: the name is typed, or chosen with the
// button at the cell's right edge.
class DateiZelle : public QLineEdit
{
public:
    explicit DateiZelle(QWidget* parent)
        : QLineEdit(parent)
        , Knopf(new QToolButton(this))
    {
        Knopf->setObjectName(QStringLiteral("SB_Bilddatei"));
        Knopf->setText(QStringLiteral("..."));
        Knopf->setCursor(Qt::ArrowCursor);
        // Clicking the button leaves the keyboard focus in the text, so typing can go on at once.
        Knopf->setFocusPolicy(Qt::NoFocus);
    }
    QToolButton* Knopf;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLineEdit::resizeEvent(event);
        // The button is square but takes at most half the cell: a cell 100 wide and 24 high gets a
        // button 24 wide at x = 76, one 20 wide and 24 high gets 10.
        const int w = std::min(height(), width() / 2);
        Knopf->setGeometry(width() - w, 0, w, height());
        // Keeps the text from running underneath the button.
        setTextMargins(0, 0, w, 0);
    }
};

// The editor rules of a list grid's columns: number and marker columns take
// only their characters, the payment methods' "KZ" is shown yellow and not edited.
class BasisDelegate : public QStyledItemDelegate
{
public:
    // dateiWahl: the button of a file cell, for the row of the cell; the name stored (empty: none).
    BasisDelegate(QList<SpaltenArt> arten, std::function<QString(const QModelIndex&)> dateiWahl, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_arten(std::move(arten))
        , m_dateiWahl(std::move(dateiWahl))
    {
    }
    // A column outside the list counts as free. That includes -1, which eventFilter() passes when
    // the grid has no current cell.
    SpaltenArt art(int column) const { return column >= 0 && column < m_arten.size() ? m_arten.at(column) : SpaltenArt::Frei; }

    // Chooses the editor by column kind: none for a read-only column, a DateiZelle for a file
    // column with a chooser, otherwise the default editor with a validator where the kind needs
    // one.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const SpaltenArt a = art(index.column());
        if (a == SpaltenArt::NurLesen)
            return nullptr;
        if (a == SpaltenArt::Datei && m_dateiWahl) {
            auto* zelle = new DateiZelle(parent);
            // The row can move or vanish while the editor is open. A persistent index follows the
            // row and turns invalid when it is removed; a plain index would keep pointing at the
            // old position.
            const QPersistentModelIndex wo(index);
            connect(zelle->Knopf, &QToolButton::clicked, zelle, [this, zelle, wo] {
                if (!wo.isValid())
                    return;
                // the cell shows what was chosen (and posted), so leaving it keeps that
                const QString name = m_dateiWahl(wo);
                if (!name.isEmpty())
                    zelle->setText(name);
            });
            return zelle;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The default editor depends on the data type of the cell, so the validators are attached
        // only when it is a line edit. They also cover pasted text, which the key check in
        // eventFilter() does not see. Both patterns accept an empty cell.
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            if (a == SpaltenArt::Nummer)
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            else if (a == SpaltenArt::Kennzeichen)
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[BELUbelu]*")), edit));
        }
        return editor;
    }

protected:
    // Colours read-only cells at paint time, so the mark needs no data from the model.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (art(index.column()) == SpaltenArt::NurLesen)
            option->backgroundBrush = QBrush(Qt::yellow);
    }

private:
    QList<SpaltenArt> m_arten;
    // Set only for the language list; in the other grids it is empty and createEditor() passes
    // over the file branch.
    std::function<QString(const QModelIndex&)> m_dateiWahl;
};

QWidget* titel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TFrm_Basisdaten::TFrm_Basisdaten(TDMBASIS& basis, QWidget* parent)
    : TFrm_Standard(parent)
    , m_basis(basis)
{
    setObjectName(QStringLiteral("Frm_Basisdaten"));
    setWindowTitle(QStringLiteral("Hilfstabellen"));
    DesignWidth = 750;
    DesignHeight = 530;
    // FormActivate replaces this query's SQL with its own, and FormClose puts the text kept here
    // back.
    m_formulareSql = m_basis.Qy_B_Formulare.SQL();

    auto* outer = new QVBoxLayout(Client);
    Navigator = new DBNavigator(Client);
    Navigator->setObjectName(QStringLiteral("DBNavigator1"));
    outer->addWidget(Navigator, 0, Qt::AlignLeft);
    // Insert adds a record to the list shown, as the navigator's insert button does.
    auto* einfuegen = new QShortcut(QKeySequence(Qt::Key_Insert), this);
    // The key acts only while the focus is in this window or one of its children.
    einfuegen->setContext(Qt::WidgetWithChildrenShortcut);
    connect(einfuegen, &QShortcut::activated, this, [this] { Navigator->click(DBNavigator::Insert); });
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    TV_Basis = new QTreeWidget(Client);
    TV_Basis->setObjectName(QStringLiteral("TV_Basis"));
    TV_Basis->setHeaderHidden(true);
    TV_Basis->setMaximumWidth(200);
    body->addWidget(TV_Basis);
    auto* rechts = new QVBoxLayout;
    body->addLayout(rechts, 1);
    LB_Titel = new QLabel(Client);
    LB_Titel->setObjectName(QStringLiteral("LB_Titel"));
    rechts->addWidget(LB_Titel);
    Seiten = new QStackedWidget(Client);
    rechts->addWidget(Seiten, 1);

    const QList<BasisKnoten>& knoten = basisKnoten();
    // A parent has to stand before its children in basisKnoten(), because m_items.at(k.eltern)
    // reads an item built in an earlier pass. Each pass also adds exactly one page, which makes
    // the stack index equal to the node index; a group node gets an empty page for that reason
    // alone.
    for (int i = 0; i < knoten.size(); ++i) {
        const BasisKnoten& k = knoten.at(i);
        QTreeWidgetItem* item = k.eltern >= 0 ? new QTreeWidgetItem(m_items.at(k.eltern)) : new QTreeWidgetItem(TV_Basis);
        item->setText(0, k.caption);
        item->setData(0, KnotenRolle, i);
        m_items << item;
        QWidget* page = nullptr;
        switch (k.seite) {
        case BasisSeite::Liste: page = listenSeite(i); break;
        case BasisSeite::Laender: page = laenderSeite(i); break;
        case BasisSeite::Formulare: page = formularSeite(); break;
        case BasisSeite::Gruppe: page = new QWidget(Seiten); break;
        case BasisSeite::Tasten: page = tastenSeite(); break;
        case BasisSeite::Firma: page = firmenSeite(); break;
        case BasisSeite::Scripte: page = scriptSeite(); break;
        }
        Seiten->addWidget(page);
    }
    TV_Basis->expandAll();
    connect(TV_Basis, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { knotenGewechselt(current, previous); });
}

TFrm_Basisdaten::~TFrm_Basisdaten() = default;

// Maps a node index to its query by position in the table. Nodes 7 and 21 have none, and an index
// out of range, such as the -1 of knotenVon(nullptr), also gives null, so callers test the result.
// A node inserted in basisKnoten() needs its entry at the same place here.
Query* TFrm_Basisdaten::liste(int index) const
{
    TDMBASIS& b = m_basis;
    Query* listen[BasisKnotenAnzahl] = {&b.QY_B_MA,        &b.Qy_B_Tour,     &b.Qy_B_Spedition,    &b.Qy_B_Banken,
                                        &b.Qy_B_EGNEU,     &b.Qy_B_Zb,       &b.Qy_B_Formulare,    nullptr,
                                        &b.Qy_B_Lagerort,  &b.Qy_B_KCode,    &b.QY_B_Frachtgruppe, &b.Qy_B_Erntefirma,
                                        &b.Qy_B_EWL,       &b.Qy_B_Abfahrer, &b.Qy_B_Schlag,       &b.Qy_B_Va,
                                        &b.Qy_B_Za,        &b.Qy_B_KFZ,      &b.Qy_B_Tastatur,     &b.Qy_B_Sprache,
                                        &b.Qy_B_Firma,     nullptr};
    return index >= 0 && index < BasisKnotenAnzahl ? listen[index] : nullptr;
}

QWidget* TFrm_Basisdaten::memoPanel(DataSet& ds, const QString& field, QWidget* parent)
{
    auto* box = new QGroupBox(QStringLiteral("Z u s a t z i n f o r m a t i o n e n"), parent);
    auto* l = new QVBoxLayout(box);
    auto* memo = new QPlainTextEdit(box);
    memo->setObjectName(QStringLiteral("ME_") + field);
    l->addWidget(memo);
    // The binder is created while the query may still be closed. Being in m_binder is what gets it
    // refreshed in FormActivate once the data is there.
    auto* binder = new DataBinder(ds, this);
    binder->bind(memo, field);
    m_binder << binder;
    return box;
}

// Builds the grid page of a list node from its column description and registers the grid in Grids.
// The query is dereferenced without a test, so the node must have an entry in liste().
QWidget* TFrm_Basisdaten::listenSeite(int index)
{
    const BasisKnoten& k = basisKnoten().at(index);
    auto* page = new QWidget(Seiten);
    auto* l = new QVBoxLayout(page);
    Query& q = *liste(index);
    auto* grid = new DBGrid(page);
    grid->setObjectName(QStringLiteral("Grid_") + k.art);
    // The model is only made a child of the grid here. FormActivate finds it through findChild()
    // and attaches it after the queries have been opened.
    auto* model = new kh::db::DataSetModel(q, grid);
    QStringList felder;
    QList<SpaltenArt> arten;
    for (const auto& [feld, titel] : k.spalten) {
        felder << feld;
        // The field has just been appended, so a size of 1 means the first column. felder and
        // arten grow together, which keeps the delegate's column numbers in step with the model's.
        SpaltenArt a = SpaltenArt::Frei;
        if (felder.size() == 1 && hatNummernSpalte(index))
            a = SpaltenArt::Nummer;
        else if (index == KnotenZahlarten && feld == QStringLiteral("KH_A2"))
            a = SpaltenArt::Kennzeichen;
        else if (index == KnotenZahlarten && feld == QStringLiteral("KH_A3"))
            a = SpaltenArt::NurLesen;
        else if (index == KnotenSprachen && feld == QStringLiteral("KH_A3"))
            a = SpaltenArt::Datei;
        arten << a;
    }
    model->setColumns(felder);
    for (const auto& [feld, titel] : k.spalten)
        model->setColumnTitle(feld, titel);
    std::function<QString(const QModelIndex&)> dateiWahl;
    // The view's row is translated to the data set's row before BildWaehlen() moves there. An
    // empty name tells the cell editor to leave its text alone.
    if (index == KnotenSprachen)
        dateiWahl = [this, model](const QModelIndex& zelle) {
            QString name;
            runTagged(QString(), [&] { name = BildWaehlen(model->dataSetRow(zelle.row())); });
            return name;
        };
    grid->setItemDelegate(new BasisDelegate(arten, std::move(dateiWahl), grid));
    // Marks the grid for eventFilter(), which casts the delegate of a marked grid to BasisDelegate
    // unchecked. The property and that delegate must therefore be set together.
    grid->setProperty("basisKnoten", index);
    grid->installEventFilter(this);
    Grids[index] = grid;
    l->addWidget(grid, 1);
    // Makes the clicked row the current record, but leaves the cursor where it is while a record
    // is being edited. The lambda may hold q by reference because the query belongs to m_basis,
    // not to this method.
    connect(grid, &QAbstractItemView::clicked, this, [&q](const QModelIndex& i) {
        runTagged(QString(), [&] {
            if (q.Active() && !q.isEditing())
                q.moveTo(i.row());
        });
    });
    Navigator->keepGridOnCursor(grid);
    if (k.memo)
        l->addWidget(memoPanel(q, QStringLiteral("KH_M1"), page));
    return page;
}

// Extends the ordinary list page by two buttons and sortable titles. listenSeite() must run first,
// since it creates the layout and fills Grids[index], which are both used below.
QWidget* TFrm_Basisdaten::laenderSeite(int index)
{
    QWidget* page = listenSeite(index);
    auto* knoepfe = new QHBoxLayout;
    SB_Einlesen = new QPushButton(QStringLiteral("Einlesen aus CSV-Datei"), page);
    SB_Einlesen->setObjectName(QStringLiteral("SB_Einlesen"));
    SB_LaenderLoeschen = new QPushButton(QStringLiteral("Länderschlüssel löschen"), page);
    SB_LaenderLoeschen->setObjectName(QStringLiteral("SB_LaenderLoeschen"));
    knoepfe->addWidget(SB_Einlesen);
    knoepfe->addWidget(SB_LaenderLoeschen);
    knoepfe->addStretch();
    // listenSeite() gives its page a QVBoxLayout, which this cast relies on.
    static_cast<QVBoxLayout*>(page->layout())->addLayout(knoepfe);
    connect(SB_Einlesen, &QPushButton::clicked, this, [this] { LaenderEinlesen(); });
    connect(SB_LaenderLoeschen, &QPushButton::clicked, this,
            [this] { runTagged(QStringLiteral("BAD-(12) "), [this] { LaenderLoeschen(); }); });
    // The titles order the list by its two keys.
    DBGrid* grid = Grids[index];
    grid->horizontalHeader()->setSectionsClickable(true);
    // Column 0 sorts by KH_IND1 and column 1 by KH_IND2; a click on a further title changes
    // nothing. While a record is being edited the order stays as it is.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        runTagged(QString(), [&] {
            Query& q = m_basis.Qy_B_EGNEU;
            if (!q.Active() || q.isEditing())
                return;
            if (column == 0)
                q.sortBy(QStringLiteral("KH_IND1"));
            else if (column == 1)
                q.sortBy(QStringLiteral("KH_IND2"));
        });
    });
    return page;
}

// Shows the form templates as a tree beside the fields of the chosen one. The fields are bound to
// the current record of Qy_B_Formulare, and VorlagenKlick() moves that record to match the tree.
QWidget* TFrm_Basisdaten::formularSeite()
{
    Query& q = m_basis.Qy_B_Formulare;
    auto* page = new QGroupBox(QStringLiteral("Standardreport für Druckausgaben"), Seiten);
    auto* l = new QHBoxLayout(page);
    TV_Formulare = new QTreeWidget(page);
    TV_Formulare->setObjectName(QStringLiteral("TV_Formulare"));
    TV_Formulare->setHeaderHidden(true);
    l->addWidget(TV_Formulare, 1);
    PN_Formular = new QWidget(page);
    PN_Formular->setObjectName(QStringLiteral("PN_Formular"));
    // Stays disabled until a template is chosen. spinGeaendert() and ReportWaehlen() read this
    // state as the sign that the current record belongs to a chosen template.
    PN_Formular->setEnabled(false);
    auto* form = new QFormLayout(PN_Formular);
    m_formularBinder = new DataBinder(q, this);
    m_binder << m_formularBinder;
    for (const char* f : {"KH_IND1", "KH_IND2", "KH_IND3", "KH_INC"}) {
        auto* e = new QLineEdit(PN_Formular);
        e->setObjectName(QStringLiteral("ED_") + QString::fromLatin1(f));
        e->setReadOnly(true);
        m_formularBinder->bind(e, QString::fromLatin1(f));
        form->addRow(QString::fromLatin1(f), e);
    }
    ED_Titel = new QLineEdit(PN_Formular);
    ED_Titel->setObjectName(QStringLiteral("ED_Titel"));
    m_formularBinder->bind(ED_Titel, QStringLiteral("KH_A2"));
    form->addRow(QStringLiteral("Titel"), ED_Titel);
    CB_Drucker = new QComboBox(PN_Formular);
    CB_Drucker->setObjectName(QStringLiteral("CB_Drucker"));
    PrinterBoxFuellen(CB_Drucker);
    m_formularBinder->bind(CB_Drucker, QStringLiteral("KH_A3"));
    form->addRow(QStringLiteral("Ducker"), CB_Drucker);
    auto* report = new QHBoxLayout;
    ED_Report = new QLineEdit(PN_Formular);
    ED_Report->setObjectName(QStringLiteral("ED_Report"));
    m_formularBinder->bind(ED_Report, QStringLiteral("KH_A1"));
    SB_Report = new QPushButton(QStringLiteral("..."), PN_Formular);
    SB_Report->setObjectName(QStringLiteral("SB_Report"));
    report->addWidget(ED_Report, 1);
    report->addWidget(SB_Report);
    form->addRow(QStringLiteral("Report"), report);
    // Not bound like its neighbours: VorlagenKlick() loads KH_I3 into it and spinGeaendert()
    // writes it back.
    SE_Kopien = new QSpinBox(PN_Formular);
    SE_Kopien->setObjectName(QStringLiteral("SE_Kopien"));
    SE_Kopien->setRange(0, 999);
    form->addRow(QStringLiteral("Anzahl Kopien"), SE_Kopien);
    l->addWidget(PN_Formular, 1);

    // A click also reports the node that is already current, while currentItemChanged covers the
    // keyboard. A click on another node therefore runs VorlagenKlick() twice, the second time for
    // the same record.
    connect(TV_Formulare, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        runTagged(QStringLiteral("BAD-(12) "), [&] { VorlagenKlick(item); });
    });
    connect(TV_Formulare, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        runTagged(QStringLiteral("BAD-(12) "), [&] { VorlagenKlick(item); });
    });
    // The node caption follows the title while it is typed.
    connect(ED_Titel, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited comes only from typing, not from the binder filling the field, so moving to
        // another record renames no node. Headings are passed over, and so are records whose
        // KH_IND2 is "0".
        QTreeWidgetItem* item = TV_Formulare->currentItem();
        if (!item || !item->data(0, IncRolle).isValid())
            return;
        Query& f = m_basis.Qy_B_Formulare;
        if (f.Active() && f.FieldByName(QStringLiteral("KH_IND2")).asString() != QStringLiteral("0"))
            item->setText(0, text);
    });
    connect(SB_Report, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { ReportWaehlen(); }); });
    connect(SE_Kopien, &QSpinBox::valueChanged, this, [this](int v) { spinGeaendert(v); });
    return page;
}

// Writes the number of copies to the record and leaves it in edit state. The change is posted
// later, for example by VorlagenKlick() when another template is chosen.
void TFrm_Basisdaten::spinGeaendert(int value)
{
    // VorlagenKlick() is loading the value; this is not a user's change.
    if (m_laden)
        return;
    runTagged(QString(), [&] {
        Query& q = m_basis.Qy_B_Formulare;
        if (!q.Active() || q.IsEmpty() || !PN_Formular->isEnabled())
            return;
        // An equal value must not put the record into edit state, or closing the window would ask
        // about a change nobody made.
        if (q.FieldByName(QStringLiteral("KH_I3")).asInteger() == value)
            return;
        if (!q.isEditing())
            q.Edit();
        q.FieldByName(QStringLiteral("KH_I3")).setValue(value);
    });
}

// Builds two editors over the same record: the function key texts, which are unbound and saved by
// TexteSpeichern(), and the value lists, which are bound to their memo fields.
QWidget* TFrm_Basisdaten::tastenSeite()
{
    Query& q = m_basis.Qy_B_Tastatur;
    auto* page = new QWidget(Seiten);
    auto* l = new QVBoxLayout(page);
    l->addWidget(titel(QStringLiteral("Textvorlagen für Belegpositionserfassung"), page));
    auto* form = new QFormLayout;
    // Index 0 is F2 and index 10 is F12; TastenLaden() and TexteSpeichern() use the same offset.
    for (int i = 0; i < 11; ++i) {
        ED_FTasten[i] = new QLineEdit(page);
        ED_FTasten[i]->setObjectName(QStringLiteral("ED_F%1").arg(i + 2));
        form->addRow(QStringLiteral("F%1-Taste").arg(i + 2), ED_FTasten[i]);
    }
    l->addLayout(form);
    SB_TexteSpeichern = new QPushButton(QStringLiteral("Texte speichern"), page);
    SB_TexteSpeichern->setObjectName(QStringLiteral("SB_TexteSpeichern"));
    l->addWidget(SB_TexteSpeichern, 0, Qt::AlignLeft);
    connect(SB_TexteSpeichern, &QPushButton::clicked, this,
            [this] { runTagged(QStringLiteral("BAD-(16) "), [this] { TexteSpeichern(); }); });
    auto* tabs = new QTabWidget(page);
    tabs->setObjectName(QStringLiteral("PC_Wertelisten"));
    auto* binder = new DataBinder(q, this);
    m_binder << binder;
    const char* reiter[] = {"Bundeslaender", "Regionen", "Positionsarten", "Mengeneinheiten", "Reklamationsgründe"};
    // The tabs map to KH_M2 up to KH_M6 in this order. KH_M1 is left out because it holds the
    // function key texts.
    for (int i = 0; i < 5; ++i) {
        auto* tab = new QWidget(tabs);
        auto* tl = new QVBoxLayout(tab);
        tl->addWidget(new QLabel(QStringLiteral("Daten im Format Value = Bezeichner erfassen"), tab));
        ME_Wertelisten[i] = new QPlainTextEdit(tab);
        ME_Wertelisten[i]->setObjectName(QStringLiteral("ME_KH_M%1").arg(i + 2));
        binder->bind(ME_Wertelisten[i], QStringLiteral("KH_M%1").arg(i + 2));
        tl->addWidget(ME_Wertelisten[i], 1);
        tabs->addTab(tab, QString::fromUtf8(reiter[i]));
    }
    l->addWidget(tabs, 1);
    return page;
}

// Pairs each company field with a caption the user can change. The contents KH_A1 to KH_A7 and the
// memos KH_M1 to KH_M6 belong to the record, whereas the captions are read from and written to
// IniDatei.
QWidget* TFrm_Basisdaten::firmenSeite()
{
    Query& q = m_basis.Qy_B_Firma;
    auto* page = new QWidget(Seiten);
    auto* l = new QVBoxLayout(page);
    auto* binder = new DataBinder(q, this);
    m_binder << binder;
    auto* grid = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        // Starts with the default caption, which remains when FormActivate finds no IniDatei set.
        ED_Zusatz[i] = new QLineEdit(zusatzVorgabe(i + 1), page);
        ED_Zusatz[i]->setObjectName(zusatzSchluessel(i + 1));
        ED_Firma[i] = new QLineEdit(page);
        ED_Firma[i]->setObjectName(QStringLiteral("ED_KH_A%1").arg(i + 1));
        binder->bind(ED_Firma[i], QStringLiteral("KH_A%1").arg(i + 1));
        grid->addWidget(ED_Zusatz[i], i, 0);
        grid->addWidget(ED_Firma[i], i, 1);
    }
    l->addLayout(grid);
    auto* tabs = new QTabWidget(page);
    tabs->setObjectName(QStringLiteral("PC_Firma"));
    for (int i = 0; i < 6; ++i) {
        auto* tab = new QWidget(tabs);
        auto* tl = new QVBoxLayout(tab);
        ME_Firma[i] = new QPlainTextEdit(tab);
        ME_Firma[i]->setObjectName(QStringLiteral("ME_Firma%1").arg(i + 1));
        binder->bind(ME_Firma[i], QStringLiteral("KH_M%1").arg(i + 1));
        tl->addWidget(ME_Firma[i]);
        tabs->addTab(tab, QStringLiteral("Zusatz %1").arg(i + 1));
    }
    l->addWidget(tabs, 1);
    return page;
}

QWidget* TFrm_Basisdaten::scriptSeite()
{
    auto* page = new QWidget(Seiten);
    auto* l = new QHBoxLayout(page);
    auto* links = new QVBoxLayout;
    RB_Standard = new QRadioButton(QStringLiteral("Standard"), page);
    RB_Standard->setObjectName(QStringLiteral("RB_Standard"));
    RB_Pickliste = new QRadioButton(QStringLiteral("Pickliste"), page);
    RB_Pickliste->setObjectName(QStringLiteral("RB_Pickliste"));
    // Set before toggled is connected and before LB_Scripte exists, so building the page does not
    // try to fill the list.
    RB_Standard->setChecked(true);
    links->addWidget(RB_Standard);
    links->addWidget(RB_Pickliste);
    LB_Scripte = new QListWidget(page);
    LB_Scripte->setObjectName(QStringLiteral("LB_Scripte"));
    links->addWidget(LB_Scripte, 1);
    SB_ScriptOeffnen = new QPushButton(QStringLiteral("öffnen"), page);
    SB_ScriptOeffnen->setObjectName(QStringLiteral("SB_ScriptOeffnen"));
    SB_ScriptSpeichern = new QPushButton(QStringLiteral("speichern"), page);
    SB_ScriptSpeichern->setObjectName(QStringLiteral("SB_ScriptSpeichern"));
    links->addWidget(SB_ScriptOeffnen);
    links->addWidget(SB_ScriptSpeichern);
    l->addLayout(links);
    ME_Script = new QPlainTextEdit(page);
    ME_Script->setObjectName(QStringLiteral("ME_Script"));
    l->addWidget(ME_Script, 1);
    for (QRadioButton* rb : {RB_Standard, RB_Pickliste})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            // Switching makes both buttons emit toggled, one off and one on; reacting to the one
            // switched on fills the list once.
            if (on)
                runTagged(QString(), [this] { ScriptsFuellen(); });
        });
    const auto oeffnen = [this] { runTagged(QStringLiteral("BAD-(28) "), [this] { ScriptOeffnen(); }); };
    connect(SB_ScriptOeffnen, &QPushButton::clicked, this, oeffnen);
    connect(LB_Scripte, &QListWidget::itemDoubleClicked, this, oeffnen);
    connect(SB_ScriptSpeichern, &QPushButton::clicked, this,
            [this] { runTagged(QStringLiteral("BAD-(30) "), [this] { ScriptSpeichern(); }); });
    return page;
}

// Loads the window on its first visible activation. Later activations stop at m_geoeffnet until
// FormClose resets it, and an activation while hidden leaves the loading to a later one.
void TFrm_Basisdaten::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_geoeffnet || !isVisible())
        return;
    // Set before the loading starts, so an activation arriving during it does not load a second
    // time.
    m_geoeffnet = true;
    runTagged(QStringLiteral("BAD-(2) "), [this] {
        TDMBASIS& b = m_basis;
        // Closed first, because the loop below skips active queries and would otherwise leave the
        // old result in place. The order by KH_IND1 and KH_IND2 is the order in which
        // VorlagenBaumAufbauen() reads the rows.
        b.Qy_B_Formulare.Close();
        b.Qy_B_Formulare.setSQL(QStringLiteral("SELECT * FROM  KHBASIS WHERE KH_ART='FO'\nORDER BY KH_IND1, KH_IND2"));
        // The same queries as in liste(); a new list has to be added in both places, since
        // FormClose closes whatever liste() returns.
        for (Query* q : {&b.Qy_B_Spedition, &b.Qy_B_Tastatur, &b.Qy_B_EGNEU, &b.Qy_B_Tour, &b.Qy_B_Formulare,
                         &b.QY_B_Frachtgruppe, &b.Qy_B_KCode, &b.Qy_B_Va, &b.Qy_B_Zb, &b.Qy_B_Za, &b.QY_B_MA,
                         &b.Qy_B_KFZ, &b.Qy_B_Banken, &b.Qy_B_EWL, &b.Qy_B_Erntefirma, &b.Qy_B_Abfahrer,
                         &b.Qy_B_Lagerort, &b.Qy_B_Schlag, &b.Qy_B_Sprache, &b.Qy_B_Firma})
            if (!q->Active())
                q->Open();
        // Nodes without a grid have a null entry in Grids.
        for (int i = 0; i < BasisKnotenAnzahl; ++i)
            if (Grids[i])
                Grids[i]->setModel(Grids[i]->findChild<kh::db::DataSetModel*>());
        for (DataBinder* binder : m_binder)
            binder->refresh();
        if (!IniDatei.isEmpty()) {
            const auto captions = zusatzTitelLesen(IniDatei);
            for (int i = 0; i < ZusatzFelder; ++i)
                ED_Zusatz[i]->setText(captions[i]);
        }
        // Each step has its own tag, so an error message names the step rather than the loading as
        // a whole.
        runTagged(QStringLiteral("BAD-(20) "), [this] { TastenLaden(); });
        runTagged(QStringLiteral("BAD-(10) "), [this] { VorlagenBaumAufbauen(); });
        InitFormular(this);
        // Comes last because a change of node runs knotenGewechselt(), which shows the page and
        // hands its query to Navigator; by now the queries are open.
        TV_Basis->setCurrentItem(m_items.first());
    });
}

void TFrm_Basisdaten::FormClose()
{
    TFrm_Standard::FormClose();
    // A change still being typed is asked for before the lists close,
    // as master-data windows do; closing the lists would drop it unasked.
    runTagged(QStringLiteral("BAD-(4) "), [this] {
        // Only the list of the node shown is looked at here.
        Query* offen = liste(m_knoten);
        if (!offen || !offen->Active() || !offen->isEditing())
            return;
        if (askYesNo(QStringLiteral("Änderungen speichern ?"))) {
            // If the post fails the edit is cancelled, so the record does not stay in edit state,
            // and the error goes on to runTagged().
            try {
                offen->Post();
                return;
            } catch (...) {
                offen->Cancel();
                throw;
            }
        }
        offen->Cancel();
    });
    runTagged(QStringLiteral("BAD-(4) "), [this] {
        if (!IniDatei.isEmpty()) {
            std::array<QString, ZusatzFelder> captions;
            for (int i = 0; i < ZusatzFelder; ++i)
                captions[i] = ED_Zusatz[i]->text();
            // A failed write is reported by a return value and a text; throwing brings it to
            // runTagged() like the other errors.
            QString message;
            if (!zusatzTitelSchreiben(IniDatei, captions, &message))
                throw std::runtime_error(message.toStdString());
        }
        // Detached before the queries close, so Navigator does not go on pointing at a closed one.
        Navigator->setDataSet(nullptr);
        for (int i = 0; i < BasisKnotenAnzahl; ++i)
            if (Query* q = liste(i))
                q->Close();
        // Undoes the SQL set by FormActivate; the query is shared through m_basis.
        m_basis.Qy_B_Formulare.setSQL(m_formulareSql);
        if (NachSchliessen)
            NachSchliessen();
    });
    m_geoeffnet = false;
}

// -1 stands for no item, and liste() answers it with null.
int TFrm_Basisdaten::knotenVon(QTreeWidgetItem* item) const
{
    return item ? item->data(0, KnotenRolle).toInt() : -1;
}

void TFrm_Basisdaten::KnotenWaehlen(int index)
{
    if (index >= 0 && index < m_items.size())
        TV_Basis->setCurrentItem(m_items.at(index));
}

// Offers to save the list being left, then shows the new node's page. m_knoten is set before the
// page changes and later tells FormClose which list to ask about.
void TFrm_Basisdaten::knotenGewechselt(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // Errors while changing nodes are not shown.
    try {
        // Has its own try block so that a failing post does not keep the new node's page from
        // being shown. On the first selection there is no previous item, and liste(-1) ends the
        // test.
        if (Query* alt = liste(knotenVon(previous)); alt && alt->Active() && alt->isEditing()
                                                        && askYesNo(QStringLiteral("Änderungen speichern ?")))
            alt->Post();
    } catch (...) {
    }
    const int index = knotenVon(current);
    if (index < 0)
        return;
    m_knoten = index;
    try {
        Seiten->setCurrentIndex(index);
        LB_Titel->setText(basisUeberschrift(index));
        // For a group or script node Navigator keeps the query it had before.
        const BasisSeite seite = basisKnoten().at(index).seite;
        if (seite != BasisSeite::Gruppe && seite != BasisSeite::Scripte)
            Navigator->setDataSet(liste(index));
        // The script list is read anew on each visit and starts with the standard scripts. If
        // RB_Standard is already checked, setChecked() would emit nothing, so the list is filled
        // directly; otherwise the toggled signal does it.
        if (seite == BasisSeite::Scripte) {
            if (RB_Standard->isChecked())
                ScriptsFuellen();
            else
                RB_Standard->setChecked(true);
        }
    } catch (...) {
    }
}

// Swallows characters a column does not take before they open a cell editor: "a" in a number
// column, or a printable character in a read-only one. Arrow keys carry no text and Ctrl+C gives
// an unprintable one, so they pass through to the grid.
bool TFrm_Basisdaten::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* grid = qobject_cast<DBGrid*>(watched);
        if (grid && grid->property("basisKnoten").isValid()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            auto* delegate = static_cast<BasisDelegate*>(grid->itemDelegate());
            const SpaltenArt art = delegate->art(grid->currentIndex().column());
            if (!text.isEmpty() && text.at(0).isPrint()) {
                const QChar c = text.at(0);
                if ((art == SpaltenArt::Nummer && !nummernZeichen(c)) || (art == SpaltenArt::Kennzeichen && !kennzeichenZeichen(c))
                    || art == SpaltenArt::NurLesen)
                    return true;
            }
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

// Puts line i of KH_M1 into the field of key F(i+2). Missing lines clear their fields: three
// stored lines fill F2 to F4 and empty F5 to F12.
void TFrm_Basisdaten::TastenLaden()
{
    Query& q = m_basis.Qy_B_Tastatur;
    if (!q.Active())
        q.Open();
    // The page edits a single record; an empty table gets a blank one so that the bound value
    // lists have something to write to.
    if (q.IsEmpty()) {
        q.Append();
        q.Post();
    }
    const QStringList zeilen = memoLines(q.FieldByName(QStringLiteral("KH_M1")).asString());
    for (int i = 0; i < 11; ++i)
        ED_FTasten[i]->setText(i < zeilen.size() ? zeilen.at(i) : QString());
}

// Saves the eleven texts as one memo in KH_M1, creating the record if there is none. An edit
// already begun on the value lists is continued, and the post closes it as well.
void TFrm_Basisdaten::TexteSpeichern()
{
    Query& q = m_basis.Qy_B_Tastatur;
    std::array<QString, 11> texte;
    for (int i = 0; i < 11; ++i)
        texte[i] = ED_FTasten[i]->text();
    if (q.IsEmpty())
        q.Append();
    else if (!q.isEditing())
        q.Edit();
    q.FieldByName(QStringLiteral("KH_M1")).setValue(tastenMemo(texte));
    q.Post();
    // Rebuilt from the stored field, so the texts held in m_basis agree with what was just saved.
    m_basis.FTasten = functionKeyTexts(q.FieldByName(QStringLiteral("KH_M1")).asString());
}

// Copies the rows first and builds the tree from the copy. Reading moves the query's cursor, so
// the row is remembered and restored; otherwise the bound fields would end up on another record.
void TFrm_Basisdaten::VorlagenBaumAufbauen()
{
    Query& q = m_basis.Qy_B_Formulare;
    QList<VorlagenZeile> zeilen;
    if (q.Active()) {
        const int merken = q.currentRow();
        for (q.First(); !q.Eof(); q.Next())
            zeilen << VorlagenZeile{int(q.FieldByName(QStringLiteral("KH_IND1")).asInteger()),
                                    q.FieldByName(QStringLiteral("KH_IND2")).asString(),
                                    q.FieldByName(QStringLiteral("KH_A2")).asString(),
                                    q.FieldByName(QStringLiteral("KH_INC")).value().toLongLong()};
        if (merken >= 0)
            q.moveTo(merken);
    }
    TV_Formulare->clear();
    for (const VorlagenGruppe& g : vorlagenBaum(zeilen)) {
        auto* gruppe = new QTreeWidgetItem(TV_Formulare);
        gruppe->setText(0, g.titel);
        // Only these items get a KH_INC, which is how the click handler tells them from their
        // group.
        for (const VorlagenKnoten& v : g.vorlagen) {
            auto* item = new QTreeWidgetItem(gruppe);
            item->setText(0, v.titel);
            item->setData(0, IncRolle, v.inc);
        }
    }
    TV_Formulare->expandAll();
}

// Makes the clicked template the current record. A heading or a null item only disables the fields
// and leaves the cursor alone.
void TFrm_Basisdaten::VorlagenKlick(QTreeWidgetItem* item)
{
    const bool vorlage = item && item->data(0, IncRolle).isValid();
    PN_Formular->setEnabled(vorlage);
    if (!vorlage)
        return;
    Query& q = m_basis.Qy_B_Formulare;
    if (!q.Active())
        return;
    // A pending change belongs to the template being left, so it is posted before Locate() moves
    // away.
    if (q.isEditing())
        q.Post();
    q.Locate(QStringLiteral("KH_INC"), item->data(0, IncRolle));
    // Without the flag, loading could alter the record: a stored 1200 is cut to the box's maximum
    // of 999, valueChanged reports 999, and spinGeaendert() would write that back as if the user
    // had entered it.
    m_laden = true;
    SE_Kopien->setValue(int(q.FieldByName(QStringLiteral("KH_I3")).asInteger()));
    m_laden = false;
}

// Lets the user choose a file, stores its name in the field and posts the record at once, together
// with any edit already pending on it. Returns the stored name, or an empty string if there is no
// record or nothing was chosen.
QString TFrm_Basisdaten::dateiInFeld(Query& q, const QString& verzeichnis, const QString& filter, const QString& feld)
{
    // a new record counts: it is the row typed into
    if (!DateiWaehlen || !q.Active() || (!q.isEditing() && q.IsEmpty()))
        return {};
    // Asked before Edit(), so a cancelled dialog leaves the record untouched.
    const QString datei = DateiWaehlen(verzeichnis, filter);
    if (datei.isEmpty())
        return {};
    if (!q.isEditing())
        q.Edit();
    const QString name = dateiName(datei);
    q.FieldByName(feld).setValue(name);
    q.Post();
    return name;
}

void TFrm_Basisdaten::ReportWaehlen()
{
    if (PN_Formular->isEnabled())
        dateiInFeld(m_basis.Qy_B_Formulare, ReportVerzeichnis, QStringLiteral("Reportdateien|*rtm"), QStringLiteral("KH_A1"));
}

// A record being inserted stays current whatever row is given, because moving would leave it. A
// negative row, or the row that is already current, causes no move either.
QString TFrm_Basisdaten::BildWaehlen(int zeile)
{
    Query& q = m_basis.Qy_B_Sprache;
    // The row of the cell, unless another one is being edited (its post comes first).
    if (zeile >= 0 && q.Active() && zeile != q.currentRow() && q.State() != kh::db::DataSetState::Insert)
        q.moveTo(zeile);
    return dateiInFeld(m_basis.Qy_B_Sprache, SprachVerzeichnis, QStringLiteral("Alle Dateien|*.*"), QStringLiteral("KH_A3"));
}

void TFrm_Basisdaten::LaenderLoeschen()
{
    Query& q = m_basis.Qy_B_EGNEU;
    if (!q.Active() || q.IsEmpty())
        return;
    if (!askYesNo(QStringLiteral("Alle Länderschlüssel löschen ?")))
        return;
    // Drops an unfinished edit, since its record is about to be deleted anyway.
    if (q.isEditing())
        q.Cancel();
    // Each Delete() shortens the list, so the loop ends once the query is empty; it needs no
    // Next().
    q.First();
    while (!q.IsEmpty())
        q.Delete();
}

// Without a file chooser, an open query or a chosen file it does nothing.
void TFrm_Basisdaten::LaenderEinlesen()
{
    Query& q = m_basis.Qy_B_EGNEU;
    if (!DateiWaehlen || !q.Active())
        return;
    const QString datei = DateiWaehlen(ImportVerzeichnis, QStringLiteral("CSV-Dateien|*.CSV|Alle Dateien|*.*"));
    if (datei.isEmpty())
        return;
    // The import's own errors carry their tag already.
    runTagged(QString(), [&] {
        // The tag is put in by hand because the surrounding runTagged() has an empty one. The file
        // closes when f goes out of scope.
        QFile f(datei);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("BAD-(24) " + f.errorString().toStdString());
        // The import works on this same query, so a pending edit is saved before it starts.
        if (q.isEditing())
            q.Post();
        importCountries(q, f.readAll());
    });
}

// Keeps the names in m_scripte as well as in the list box, because reading and writing a script
// both take the list along with the chosen name.
void TFrm_Basisdaten::ScriptsFuellen()
{
    m_scripte = scriptDateien(SQLVerzeichnis, RB_Pickliste->isChecked());
    LB_Scripte->clear();
    LB_Scripte->addItems(m_scripte);
}

// Loads the selected script into the editor, replacing its text; without a selection the text
// stays.
void TFrm_Basisdaten::ScriptOeffnen()
{
    QListWidgetItem* item = LB_Scripte->currentItem();
    if (!item)
        return;
    ME_Script->setPlainText(scriptLesen(SQLVerzeichnis, item->text(), m_scripte));
}

// Writes the editor's text under the name selected in the list; without a selection nothing is
// written.
void TFrm_Basisdaten::ScriptSpeichern()
{
    QListWidgetItem* item = LB_Scripte->currentItem();
    if (!item)
        return;
    scriptSchreiben(SQLVerzeichnis, item->text(), m_scripte, ME_Script->toPlainText());
}

} // namespace kh
