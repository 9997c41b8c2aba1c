/*
 * Lets the user build a list from a chosen table with criteria lines and a sort order, store these
 * as a named selection, and view or print the result. Choosing a table loads its field names for
 * the pick lists and filters the stored selections to that table. Scrolling in the selections
 * loads one into the two in-memory tables behind the criteria and sort grids. From there bauen()
 * has the data module make the SQL, which SB_AufbereitenClick opens. The table's position in the
 * combo is the key throughout: for the filter, for stored rows and for the statement.
 */
#include "stock/ui/Tfrm_Stammdruck.h"

#include "stock/TDMSTDRUCK.h"
#include "core/ui/PickListDelegate.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/UiServices.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// Makes a model that shows just the given fields, in the given order and with the given titles.
// The owner deletes it.
db::DataSetModel* model(db::DataSet& ds, QObject* owner, const std::vector<std::pair<const char*, const char*>>& columns)
{
    auto* m = new db::DataSetModel(ds, owner);
    QStringList names;
    // Titles are read as UTF-8 so they may hold umlauts; field names are plain ASCII here.
    for (const auto& [field, title] : columns) {
        names << QString::fromLatin1(field);
        m->setColumnTitle(QString::fromLatin1(field), QString::fromUtf8(title));
    }
    m->setColumns(names);
    return m;
}

} // namespace

Tfrm_Stammdruck::Tfrm_Stammdruck(TDMSTDRUCK& dm, QWidget* parent)
    : TFrm_Standard(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("frm_Stammdruck"));
    DesignHeight = 600;
    DesignWidth = 655;
    auto* all = new QVBoxLayout(Client);
    auto* bar = new QHBoxLayout;
    SB_Aufbereiten = new QPushButton(QStringLiteral("Aufbereiten"), Client);
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    bar->addWidget(SB_Aufbereiten);
    bar->addWidget(SB_Drucken);
    bar->addStretch();
    all->addLayout(bar);

    auto* top = new QHBoxLayout;
    CB_Tabellen = new QComboBox(Client);
    for (const StammdruckTabelle& t : stammdruckTabellen())
        CB_Tabellen->addItem(QString::fromUtf8(t.eintrag));
    // Adding the first entry selects it, so the choice is taken back. Otherwise picking the first
    // table would be no change of index and CB_TabellenChange would not run.
    CB_Tabellen->setCurrentIndex(-1);
    Ed_Selektion = new QLineEdit(Client);
    top->addWidget(new QLabel(QStringLiteral("Tabelle"), Client));
    top->addWidget(CB_Tabellen);
    top->addWidget(new QLabel(QStringLiteral("Selektion"), Client));
    top->addWidget(Ed_Selektion, 1);
    all->addLayout(top);
    auto* buttons = new QHBoxLayout;
    BT_NeueSelektion = new QPushButton(QStringLiteral("als neue Selektion Speichern"), Client);
    BT_Speichern = new QPushButton(QStringLiteral("Selektion speichern"), Client);
    BT_Leer = new QPushButton(QStringLiteral("Leere Selektion"), Client);
    LB_Satz = new QLabel(Client);
    for (QPushButton* b : {BT_NeueSelektion, BT_Speichern, BT_Leer})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(LB_Satz);
    all->addLayout(buttons);

    auto* middle = new QHBoxLayout;
    DBG_Basis = new DBGrid(Client);
    DBG_Basis->setModel(model(dm.TB_BASIS, this, {{"KH_A1", "Selektion"}}));
    DBG_Basis->setEditTriggers(QAbstractItemView::NoEditTriggers);
    middle->addWidget(DBG_Basis, 1);
    DBG_SELEKT = new TCheckDBGrid(Client);
    DBG_SELEKT->setAllowAppend(false);
    DBG_SELEKT->setModel(model(dm.MD_SELEKT, this,
                               {{"LOGIK", "LOGIK"}, {"FELD", "FELD"}, {"OP", "OP"}, {"G", "G"}, {"VonWert", "VonWert"},
                                {"BisWert", "BisWert"}}));
    DBG_SELEKT->Columns(QStringLiteral("G")).setCheck(true);
    DBG_SELEKT->setItemDelegateForColumn(
        0, new PickListDelegate([] { return QStringList{"und", "oder", "und (", "oder (", ")", "("}; }, this));
    // The field list is fetched through a function and not copied, since LeseFelder changes with
    // the chosen table.
    DBG_SELEKT->setItemDelegateForColumn(1, new PickListDelegate([this] { return m_dm.SH_FELDER; }, this));
    DBG_SELEKT->setItemDelegateForColumn(
        2, new PickListDelegate(
               [] {
                   return QStringList{"0 leer", "= ist gleich", "> größer", ">= größer gleich", "< kleiner", "<= kleiner gleich",
                                      "<> ungleich", ">< zwischen", "A% beginnend mit", "%A endend mit",
                                      "% enthält (groß/klein beachten)"};
               },
               this, 12));
    middle->addWidget(DBG_SELEKT, 3);
    SB_SQL = new QPushButton(QStringLiteral("SQL"), Client);
    SB_SQL->setFlat(true);
    middle->addWidget(SB_SQL);
    ME_SQL = new QPlainTextEdit(Client);
    ME_SQL->setReadOnly(true);
    // Width 0 hides the SQL text; SB_SQLClick switches between 0 and 300.
    ME_SQL->setFixedWidth(0);
    middle->addWidget(ME_SQL);
    all->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    DBG_SORT = new DBGrid(Client);
    DBG_SORT->setModel(model(dm.MD_SORT, this, {{"Sortierung", "Sortierung"}, {"Art", "Art"}}));
    DBG_SORT->setItemDelegateForColumn(0, new PickListDelegate([this] { return m_dm.SH_FELDER; }, this));
    DBG_SORT->setItemDelegateForColumn(1, new PickListDelegate([] { return QStringList{"aufsteigend", "absteigend"}; }, this));
    bottom->addWidget(DBG_SORT, 1);
    RG_ART = new QGroupBox(Client);
    RG_ART->setLayout(new QVBoxLayout);
    RG_ART->hide();
    RG_Wahl = new QButtonGroup(this);
    bottom->addWidget(RG_ART);
    all->addLayout(bottom, 1);

    // Wraps a handler so that its errors are reported with a tag. Only the pointer to the tag is
    // kept, which holds because string literals last for the whole run.
    const auto tagged = [this](const char* tag, void (Tfrm_Stammdruck::*handler)()) {
        return [this, tag, handler] { runTagged(QString::fromLatin1(tag), [&] { (this->*handler)(); }); };
    };
    connect(CB_Tabellen, &QComboBox::currentIndexChanged, this, tagged("STDR-(6) ", &Tfrm_Stammdruck::CB_TabellenChange));
    connect(BT_NeueSelektion, &QPushButton::clicked, this, tagged("STDR-(2)", &Tfrm_Stammdruck::NeueSelektionClick));
    connect(BT_Speichern, &QPushButton::clicked, this, tagged("STDR-(2)", &Tfrm_Stammdruck::SpeichernClick));
    connect(BT_Leer, &QPushButton::clicked, this, tagged("STDR-(4)", &Tfrm_Stammdruck::LeerClick));
    connect(SB_SQL, &QPushButton::clicked, this, tagged("STDR-(8) ", &Tfrm_Stammdruck::SB_SQLClick));
    connect(SB_Aufbereiten, &QPushButton::clicked, this, tagged("STDR-(10) ", &Tfrm_Stammdruck::SB_AufbereitenClick));
    connect(SB_Drucken, &QPushButton::clicked, this, tagged("STDR-(12) ", &Tfrm_Stammdruck::SB_DruckenClick));

    // Moving in the stored selections loads the one the list stands on.
    dm.TB_BASIS.AfterScroll = [this](db::DataSet& ds) {
        // While the row is in edit, its name and criteria are about to be stored from the form;
        // loading here would overwrite what the user has entered.
        if (ds.isEditing())
            return;
        Ed_Selektion->setText(ds.IsEmpty() ? QString() : ds.FieldByName(QStringLiteral("KH_A1")).asString());
        m_dm.SetSelektion();
    };
    dm.Qy_Daten.AfterOpen = [this](db::DataSet&) { zeigeSatz(); };
    dm.Qy_Daten.AfterScroll = [this](db::DataSet&) { zeigeSatz(); };
}

// The hooks capture this form but belong to the data module, so they are removed before the form
// is gone.
Tfrm_Stammdruck::~Tfrm_Stammdruck()
{
    m_dm.TB_BASIS.AfterScroll = nullptr;
    m_dm.Qy_Daten.AfterOpen = nullptr;
    m_dm.Qy_Daten.AfterScroll = nullptr;
}

// Loads once, on the first activation. The in-memory tables are opened before TB_BASIS, whose
// scroll hook calls SetSelektion.
void Tfrm_Stammdruck::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_offen)
        return;
    m_offen = true;
    runTagged(QStringLiteral("STDR-(6) "), [&] {
        m_dm.MD_SELEKT.Open();
        m_dm.MD_SORT.Open();
        // Stored rows are keyed by the table's position, which counts from 0. With "-1" no table's
        // selections are listed until one is chosen.
        m_dm.setFilterKey(QStringLiteral("-1"));
        if (!m_dm.TB_BASIS.Active())
            m_dm.TB_BASIS.Open();
    });
}

void Tfrm_Stammdruck::FormClose()
{
    runIgnoringErrors([&] {
        m_dm.Qy_Daten.Close();
        m_dm.MD_SELEKT.Close();
        m_dm.MD_SORT.Close();
        m_dm.TB_BASIS.Close();
    });
    TFrm_Standard::FormClose();
}

// Gives the number of the checked choice, or -1 if the table has no choices or none is checked.
// Testing isHidden makes the answer depend on whether the group was hidden on purpose, not on
// whether the form is on screen.
int Tfrm_Stammdruck::wahl() const
{
    return RG_ART->isVisible() || !RG_ART->isHidden() ? RG_Wahl->checkedId() : -1;
}

// Switches the form to another table. The order counts: field names first, then the filter on the
// stored selections, then the criteria and the choices.
void Tfrm_Stammdruck::CB_TabellenChange()
{
    const int index = CB_Tabellen->currentIndex();
    if (index < 0)
        return;
    m_dm.LeseFelder(QString::fromLatin1(stammdruckTabellen()[index].tabelle));
    m_dm.setFilterKey(QString::number(index));
    m_dm.TB_BASIS.First();
    // Called directly so that name and criteria follow the new filter even if First() did not have
    // to move.
    if (m_dm.TB_BASIS.AfterScroll)
        m_dm.TB_BASIS.AfterScroll(m_dm.TB_BASIS);
    DBG_Basis->setFocus();
    // Removes the lines the hook may just have loaded, so a newly chosen table starts with empty
    // criteria.
    LeerClick();
    // The call to buttons() returns a list of its own, so taking buttons out of the group does not
    // disturb the loop.
    for (QAbstractButton* b : RG_Wahl->buttons()) {
        RG_Wahl->removeButton(b);
        delete b;
    }
    const QStringList wahlen = stammdruckWahlen(index);
    for (int i = 0; i < wahlen.size(); ++i) {
        auto* b = new QRadioButton(wahlen[i], RG_ART);
        RG_ART->layout()->addWidget(b);
        // The position in the list becomes the button's id, which wahl() returns.
        RG_Wahl->addButton(b, i);
    }
    RG_ART->setHidden(wahlen.isEmpty());
}

// Stores the current criteria as an additional selection, whatever row the list stands on.
void Tfrm_Stammdruck::NeueSelektionClick()
{
    // Ends a pending edit in both grids first, so the value typed last is included when
    // GetSelektion collects the lines.
    m_dm.MD_SELEKT.CheckBrowseMode();
    m_dm.MD_SORT.CheckBrowseMode();
    m_dm.TB_BASIS.Append();
    m_dm.TB_BASIS.FieldByName(QStringLiteral("KH_IND1")).setAsString(QString::number(CB_Tabellen->currentIndex()));
    m_dm.TB_BASIS.FieldByName(QStringLiteral("KH_A1")).setAsString(Ed_Selektion->text());
    // Has to come between Append and Post, while the new row can still be changed.
    m_dm.GetSelektion();
    m_dm.TB_BASIS.Post();
}

// Overwrites the selection the list stands on; if there is none yet, a first one is appended.
void Tfrm_Stammdruck::SpeichernClick()
{
    m_dm.MD_SORT.CheckBrowseMode();
    m_dm.MD_SELEKT.CheckBrowseMode();
    if (m_dm.TB_BASIS.IsEmpty())
        m_dm.TB_BASIS.Append();
    else
        m_dm.TB_BASIS.Edit();
    m_dm.TB_BASIS.FieldByName(QStringLiteral("KH_IND1")).setAsString(QString::number(CB_Tabellen->currentIndex()));
    m_dm.TB_BASIS.FieldByName(QStringLiteral("KH_A1")).setAsString(Ed_Selektion->text());
    m_dm.GetSelektion();
    m_dm.TB_BASIS.Post();
}

// Empties criteria and sort lines but leaves the stored selections alone. A table not yet open is
// skipped.
void Tfrm_Stammdruck::LeerClick()
{
    for (db::MemTable* t : {&m_dm.MD_SELEKT, &m_dm.MD_SORT}) {
        if (!t->Active())
            continue;
        t->CheckBrowseMode();
        // Deletes from the front until nothing is left, which also covers a table that is empty
        // from the start.
        while (!t->IsEmpty()) {
            t->First();
            t->Delete();
        }
    }
}

// Has the SQL made from table, choice, criteria and sort, and returns whether it may be opened.
// The text is shown even when a line was refused.
bool Tfrm_Stammdruck::bauen()
{
    const StammdruckSQL s = m_dm.StatementBauen(CB_Tabellen->currentIndex(), wahl());
    ME_SQL->setPlainText(s.zeilen.join(u'\n'));
    if (!s.ok()) {
        // The row stays as it is; the user sees which one stops the list.
        DBG_SELEKT->setCurrentIndex(DBG_SELEKT->model()->index(s.abgelehnt, 1));
        // Rows count from 0 but are reported from 1: a refused row 0 reads "Selektionszeile 1".
        showError(QStringLiteral("Selektionszeile %1: %2").arg(s.abgelehnt + 1).arg(s.grund));
        return false;
    }
    return true;
}

// Rebuilds the text each time, so the panel shows the SQL for the present criteria. It opens or
// closes even if a line was refused.
void Tfrm_Stammdruck::SB_SQLClick()
{
    bauen();
    ME_SQL->setFixedWidth(ME_SQL->width() == 0 ? 300 : 0);
}

void Tfrm_Stammdruck::SB_AufbereitenClick()
{
    // Closed before building, so that a refused line leaves no list of earlier criteria on
    // display.
    m_dm.Qy_Daten.Close();
    if (!bauen())
        return;
    // The statement is shown before the query is opened, so the user sees it even if opening
    // fails.
    showInformation(ME_SQL->toPlainText());
    m_dm.Qy_Daten.Open();
}

// Mask and title come from the entry of the chosen table; without a table or an output dialog
// nothing is printed.
void Tfrm_Stammdruck::SB_DruckenClick()
{
    const int index = CB_Tabellen->currentIndex();
    if (index < 0 || !Drucken)
        return;
    const StammdruckTabelle& t = stammdruckTabellen()[index];
    Drucken(m_dm.Qy_Daten, QString::fromUtf8(t.maske), QString::fromUtf8(t.titel));
}

// Shows position and count, such as "3 / 120", after opening and after each scroll. With the query
// closed the label is emptied.
void Tfrm_Stammdruck::zeigeSatz()
{
    db::Query& q = m_dm.Qy_Daten;
    LB_Satz->setText(q.Active() ? QStringLiteral("%1 / %2").arg(q.RecNo()).arg(q.RecordCount()) : QString());
}

} // namespace kh
