/*
 * Lists the stock per article up to a chosen date and prints that list. The buttons trigger
 * actions, whose handlers read the inputs into a BestanddatumAuswahl and let
 * BestanddatumAufbereiten work on the module's Qy_Bestanddatum, which grid and navigator share.
 * The selection of the last successful run is kept in m_aufbereitet, so the report describes the
 * list shown and not inputs changed since. Each reset of the grid's model runs zeigeMengen(),
 * which hides or shows the quantity columns.
 */
#include "stock/lists/ui/TFrm_Bestanddatum.h"

#include "stock/ui/StockGrids.h"

#include "masterdata/TDMQUERY.h"

#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// Field name and title in display order. zeigeMengen() finds "MengeIST" and "Mengendifferenz" by
// field name, so the order may change freely, but a renamed field has to be renamed there too.
const std::vector<std::pair<const char*, const char*>> bestandSpalten = {
    {"Artikel", "Artikel"},   {"Bezeichnung", "Bezeichnung"}, {"VORTRAG", "Vortrag"},
    {"DIFF", "Differenzen"},  {"EKMenge", "EKMenge"},         {"VKMenge", "VKMenge"},
    {"SOLL", "SOLL"},         {"KolliIST", "KolliIST"},       {"MengeIST", "MengeIST"},
    {"Kollidifferenz", "Kollidifferenz"}, {"Mengendifferenz", "Mengendifferenz"},
};

} // namespace

// The module is held by reference and must outlive the window, whose destructor and handlers still
// use its query. The actions are created before the buttons because these take their texts from
// them.
TFrm_Bestanddatum::TFrm_Bestanddatum(TDMQUERY& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("Frm_Bestanddatum"));
    setWindowTitle(QStringLiteral("Bestandsliste nach Datum"));
    DesignWidth = 880;
    DesignHeight = 530;
    resize(DesignWidth, DesignHeight);

    Aufbereiten = new QAction(QStringLiteral("Aufbereiten"), this);
    Aufbereiten->setObjectName(QStringLiteral("Aufbereiten"));
    Drucker = new QAction(QStringLiteral("Drucker"), this);
    Drucker->setObjectName(QStringLiteral("Drucker"));

    auto* all = new QVBoxLayout(Client);
    auto* top = new QHBoxLayout;
    BB_Aufbereiten = new QPushButton(Aufbereiten->text(), Client);
    BB_Drucker = new QPushButton(Drucker->text(), Client);
    DBNavigator1 = new DBNavigator(Client, DBNavigator::Moving);
    DBNavigator1->setDataSet(&module.Qy_Bestanddatum);
    top->addWidget(BB_Aufbereiten);
    top->addWidget(BB_Drucker);
    top->addWidget(DBNavigator1);
    top->addStretch();
    all->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    DE_Bis = new QDateEdit(QDate::currentDate(), Client);
    DE_Bis->setCalendarPopup(true);
    DE_Bis->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The article limits are free text without a validator and go to the selection as typed.
    Ed_ArtVon = new QLineEdit(QStringLiteral("0"), Client);
    Ed_ARtBis = new QLineEdit(QStringLiteral("9999"), Client);
    form->addRow(QStringLiteral("Bis Datum ermitteln"), DE_Bis);
    form->addRow(QStringLiteral("Von Art-Nr"), Ed_ArtVon);
    form->addRow(QStringLiteral("Bis Art-Nr."), Ed_ARtBis);
    left->addLayout(form);
    RG_DatARt = new QGroupBox(QStringLiteral("abgrenzen nach..."), Client);
    auto* radios = new QVBoxLayout(RG_DatARt);
    RB_Lieferdatum = new QRadioButton(QStringLiteral("Lieferdatum"), RG_DatARt);
    RB_Belegdatum = new QRadioButton(QStringLiteral("Belegdatum"), RG_DatARt);
    auto* group = new QButtonGroup(RG_DatARt);
    group->addButton(RB_Lieferdatum, 0);
    group->addButton(RB_Belegdatum, 1);
    // One of the two has to be chosen from the start; within the group the user can then only
    // switch, not clear both.
    RB_Lieferdatum->setChecked(true);
    radios->addWidget(RB_Lieferdatum);
    radios->addWidget(RB_Belegdatum);
    left->addWidget(RG_DatARt);
    CB_NurLager = new QCheckBox(QStringLiteral("Nur Lagerartikel"), Client);
    CB_OhneNULL = new QCheckBox(QStringLiteral("ohne NULL-Bestände"), Client);
    left->addWidget(CB_NurLager);
    left->addWidget(CB_OhneNULL);
    left->addStretch();
    body->addLayout(left);

    DBG_Bestand = new DBGrid(Client);
    DBG_Bestand->setObjectName(QStringLiteral("DBG_Bestand"));
    auto* model = columnsModel(module.Qy_Bestanddatum, this, bestandSpalten);
    // Set before modelReset is connected below. Qt calls slots in the order of connection, so the
    // view handles the reset first and zeigeMengen() then works on columns that are already
    // renewed.
    DBG_Bestand->setModel(model);
    // The grid gets its columns anew with every opening of the list.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { zeigeMengen(); });
    body->addWidget(DBG_Bestand, 1);
    DBNavigator1->keepGridOnCursor(DBG_Bestand);
    all->addLayout(body, 1);

    // The buttons only trigger the actions and the work hangs on the actions alone, so a click
    // runs it once and both ways of starting it behave alike.
    connect(BB_Aufbereiten, &QPushButton::clicked, Aufbereiten, &QAction::trigger);
    connect(BB_Drucker, &QPushButton::clicked, Drucker, &QAction::trigger);
    connect(Aufbereiten, &QAction::triggered, this, [this] { AufbereitenExecute(); });
    // The tag is put on here because DruckerExecute() has none of its own; AufbereitenExecute()
    // sets its tag inside.
    connect(Drucker, &QAction::triggered, this, [this] { runTagged(QStringLiteral("BLD-(10) "), [&] { DruckerExecute(); }); });
}

// The query lives on in the module, while the navigator is deleted only with the base class, after
// this body. Detaching it here ends the link while both still exist.
TFrm_Bestanddatum::~TFrm_Bestanddatum()
{
    DBNavigator1->setDataSet(nullptr);
}

// The base call and InitFormular() run at every activation, the question about the quantities only
// at the first. Without an ekOption19 hook the answer is no and the columns stay hidden.
void TFrm_Bestanddatum::FormActivate()
{
    TFrm_Standard::FormActivate();
    InitFormular(this);
    if (m_activated)
        return;
    m_activated = true;
    runTagged(QStringLiteral("BLD-(2) "), [&] {
        // the quantities only where purchases are kept by quantity as well
        m_mengen = ekOption19 && ekOption19();
        zeigeMengen();
    });
}

// Goes from grid column to dataset field to name, so it does not depend on column positions. It
// sets both states, hidden and visible, and can be repeated at will.
void TFrm_Bestanddatum::zeigeMengen()
{
    auto* model = static_cast<kh::db::DataSetModel*>(DBG_Bestand->model());
    // With the query closed the list is empty, value() then returns an empty name for each column
    // and nothing is changed. The call from FormActivate() may thus have no effect yet; the reset
    // at the next opening makes up for it.
    const QStringList names = m_module.Qy_Bestanddatum.Active() ? m_module.Qy_Bestanddatum.fieldNames() : QStringList();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = names.value(model->fieldIndexOfColumn(c));
        if (field.compare(QLatin1String("MengeIST"), Qt::CaseInsensitive) == 0
            || field.compare(QLatin1String("Mengendifferenz"), Qt::CaseInsensitive) == 0)
            DBG_Bestand->setColumnHidden(c, !m_mengen);
    }
}

void TFrm_Bestanddatum::FormClose()
{
    runTagged(QStringLiteral("BLD-(3) "), [&] { m_module.Qy_Bestanddatum.Close(); });
    TFrm_Standard::FormClose();
}

BestanddatumAuswahl TFrm_Bestanddatum::auswahl() const
{
    BestanddatumAuswahl a;
    a.bis = DE_Bis->date();
    a.vonArtikel = Ed_ArtVon->text();
    a.bisArtikel = Ed_ARtBis->text();
    // Read from one button only: whatever is not "Belegdatum" counts as delivery date.
    a.nachLieferdatum = !RB_Belegdatum->isChecked();
    a.nurLager = CB_NurLager->isChecked();
    a.ohneNull = CB_OhneNULL->isChecked();
    return a;
}

// The inputs are read once, before the run, and the same copy goes to the query and to
// m_aufbereitet. Painting is off meanwhile, so the grid does not flicker through the closed and
// half-built states.
void TFrm_Bestanddatum::AufbereitenExecute()
{
    DBG_Bestand->setUpdatesEnabled(false);
    if (Fortschritt)
        Fortschritt(true);
    const BestanddatumAuswahl a = auswahl();
    runTagged(QStringLiteral("BLD-(7) "), [&] {
        m_module.Qy_Bestanddatum.Close();
        BestanddatumAufbereiten(m_module, a);
        // Assigned last: if the run throws, the selection of the previous successful run stays.
        m_aufbereitet = a;
    });
    if (Fortschritt)
        Fortschritt(false);
    DBG_Bestand->setUpdatesEnabled(true);
}

// Prints only from an open list and does nothing without a Drucken hook.
void TFrm_Bestanddatum::DruckerExecute()
{
    if (!m_module.Qy_Bestanddatum.Active() || !Drucken)
        return;
    DBG_Bestand->setUpdatesEnabled(false);
    // Turns painting on again when the method is left, also when Drucken throws; otherwise the
    // grid would stay frozen.
    struct Repaint
    {
        QWidget* w;
        ~Repaint() { w->setUpdatesEnabled(true); }
    } repaint{DBG_Bestand};
    // The report values come from m_aufbereitet, not from auswahl(). If the list was made up to
    // 31.12. and the user then sets DE_Bis to 30.06. without a new run, the report still gets
    // 31.12., which fits its rows.
    Drucken(m_module.Qy_Bestanddatum, BestanddatumWertNamen(), BestanddatumWerte(m_aufbereitet), QStringLiteral("BSLZ_*.rtm"),
            QStringLiteral("Bestandsliste nach Zeitraum"));
}

} // namespace kh
