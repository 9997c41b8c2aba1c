/*
 * Runs the commission lists for a date range and three number ranges and shows each list on its
 * own tab page. The constructor builds the inputs and ties one grid to each query of the shared
 * Queries object, and the first activation fills in presets. Starting turns the inputs into a
 * CommissionSelection for Queries.Starten, while navigating and printing work on the query behind
 * the visible page. That link rests on the tab order employees, customers, suppliers, so a page
 * added or moved here needs the same change in currentQuery. Closing the form closes the queries.
 */
#include "documentflow/ui/TFrm_AUProvision.h"

#include "masterdata/ui/TFrm_Belegsuche.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/GridCursor.h"
#include "core/ui/Picklisten.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh {

namespace {

// The pattern also accepts an empty field, so text that passes the validator can still fail in
// numberOf. The validator belongs to the edit and goes with it.
QLineEdit* numberField(QWidget* parent, const QString& name, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    // Only the digits 0 to 9.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// Throws instead of falling back to 0, so a range is not silently widened. " 0042 " gives 42,
// while an empty field or a number too large for 64 bits raises the error with the text as typed.
qint64 numberOf(const QLineEdit* e)
{
    bool ok = false;
    const qint64 n = e->text().trimmed().toLongLong(&ok);
    if (!ok)
        throw TaggedError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(e->text()));
    return n;
}

} // namespace

TFrm_AUProvision::TFrm_AUProvision(kh::db::Connection& conn, QWidget* parent)
    : TFrm_Standard(parent)
    , Queries(conn)
    , m_conn(conn)
{
    setObjectName(QStringLiteral("Frm_AUProvision"));
    setWindowTitle(QStringLiteral("Provisionsabrechnung"));
    DesignWidth = 820;
    DesignHeight = 590;
    // Both actions are replaceable function members; these are only the defaults. The BelegInfo
    // default keeps a reference to conn, as m_conn does, so the connection has to outlive the
    // form.
    DruckDialog = [](report::DataSource* data, report::DataSource* values, const QString& mask, const QString& caption) {
        ZeigeDruckDialog(data, values, mask, caption);
    };
    BelegInfo = [&conn](const QString& richtung, const QString& art, qint64 nummer) {
        BelegInfoZeigen(conn, richtung, art, nummer);
    };

    auto* body = new QVBoxLayout(Client);
    auto* bar = new QHBoxLayout;
    Navigator = new DBNavigator(Client, DBNavigator::Moving);
    BB_Starten = new QPushButton(QStringLiteral("Starten"), Client);
    BB_Starten->setObjectName(QStringLiteral("BB_Starten"));
    BB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    BB_Drucken->setObjectName(QStringLiteral("BB_Drucken"));
    bar->addWidget(Navigator);
    bar->addWidget(BB_Starten);
    bar->addWidget(BB_Drucken);
    bar->addStretch();
    body->addLayout(bar);

    auto* groups = new QHBoxLayout;
    auto* zeitraum = new QGroupBox(QStringLiteral("Abrechnungszeitraum"), Client);
    auto* zl = new QGridLayout(zeitraum);
    DE_Von = new QDateEdit(zeitraum);
    DE_Bis = new QDateEdit(zeitraum);
    for (QDateEdit* d : {DE_Von, DE_Bis}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    DE_Von->setObjectName(QStringLiteral("DE_Von"));
    DE_Bis->setObjectName(QStringLiteral("DE_Bis"));
    zl->addWidget(new QLabel(QStringLiteral("von"), zeitraum), 0, 0);
    zl->addWidget(DE_Von, 0, 1);
    zl->addWidget(new QLabel(QStringLiteral("bis"), zeitraum), 1, 0);
    zl->addWidget(DE_Bis, 1, 1);
    groups->addWidget(zeitraum);
    // The three pointer parameters are references to the form's members, so each call below also
    // sets CE_..., and CB_.... The names part goes into the object names: "MA" gives CE_MAVon, and
    // the empty one of the suppliers gives CE_Von.
    auto group = [&](const QString& title, QLineEdit*& von, QLineEdit*& bis, QCheckBox*& box, const QString& names,
                     std::function<void(QVariant&)> pick) {
        auto* g = new QGroupBox(title, Client);
        auto* l = new QGridLayout(g);
        von = numberField(g, QStringLiteral("CE_%1Von").arg(names), QString());
        bis = numberField(g, QStringLiteral("CE_%1Bis").arg(names), QString());
        box = new QCheckBox(QStringLiteral("Daten aufbereiten"), g);
        box->setChecked(true);
        l->addWidget(new QLabel(QStringLiteral("von"), g), 0, 0);
        l->addWidget(von, 0, 1);
        l->addWidget(new QLabel(QStringLiteral("bis"), g), 1, 0);
        l->addWidget(bis, 1, 1);
        // Across the field and its F4 button: the caption needs the room.
        l->addWidget(box, 2, 0, 1, 3);
        int row = 0;
        for (QLineEdit* e : {von, bis}) {
            auto* b = new QPushButton(QStringLiteral("F4"), g);
            // Without a focus policy the click leaves the focus in the field being edited.
            b->setFocusPolicy(Qt::NoFocus);
            l->addWidget(b, row++, 2);
            // The field pointer and the pick function are captured by value, because the loop
            // variable and the parameter no longer exist when the button is clicked.
            connect(b, &QPushButton::clicked, this, [e, pick] {
                QVariant v;
                pick(v);
                // A pick that sets no value leaves the field's old number standing.
                if (v.isValid() && !v.isNull())
                    e->setText(v.toString());
            });
        }
        groups->addWidget(g);
    };
    group(QStringLiteral("Mitarbeiter"), CE_MAVon, CE_MABis, CB_MA, QStringLiteral("MA"), [](QVariant& v) { PG_SucheMA(v); });
    group(QStringLiteral("Kunden"), CE_KDVon, CE_KDBis, CB_KD, QStringLiteral("KD"), [](QVariant& v) { PG_SucheKunden(v); });
    group(QStringLiteral("Lieferanten"), CE_Von, CE_Bis, CB_LF, QString(), [](QVariant& v) { PG_SucheLiefer(v); });
    body->addLayout(groups);

    PC_Provision = new QTabWidget(Client);
    PC_Provision->setObjectName(QStringLiteral("PC_Provision"));
    // Builds one tab page. The column list gives field name and title in display order; fields of
    // the query that are not listed stay hidden but can still be read, as rowDoubleClicked does.
    auto page = [&](DBGrid*& grid, kh::db::Query& q, const QString& title,
                    const QList<std::pair<const char*, const char*>>& columns) {
        grid = new DBGrid(PC_Provision);
        auto* model = new kh::db::DataSetModel(q, grid);
        QStringList names;
        for (const auto& c : columns) {
            names << QString::fromLatin1(c.first);
            model->setColumnTitle(QString::fromLatin1(c.first), QString::fromUtf8(c.second));
        }
        model->setColumns(names);
        model->setReadOnly(true);
        grid->setModel(model);
        followCursor(grid, q);
        // q refers to a member of Queries, not to something local to this lambda, so the reference
        // stays valid for later double clicks.
        connect(grid, &QAbstractItemView::doubleClicked, this, [this, &q] {
            runTagged(QStringLiteral("BD-(10) "), [&] { rowDoubleClicked(q); });
        });
        PC_Provision->addTab(grid, title);
    };
    // The order of these three calls fixes the tab indexes 0, 1 and 2 that currentQuery switches
    // on.
    page(DBG_MA, Queries.Qy_Provision_MA, QStringLiteral("Mitarbeiter"),
         {{"KH_A1", "Mitarbeiter"}, {"BP_DATUM", "Datum"}, {"BP_BELEGART", "A"}, {"BP_BELEGNUMMER", "Beleg-Nr"},
          {"BP_ADRESSNR", "Liefer-Nr"}, {"BP_BEZEICHNUNG", "Artikel"}, {"BP_MENGE", "Menge"},
          {"BP_EINZELPREIS", "Preis"}, {"BP_NETTO", "Netto"}, {"KH_C1", "MProv%"}, {"BP_PROVISION", "AProv%"},
          {"ARTPROV", "AProvision"}, {"MAPROV", "MProvision"}});
    page(DBG_KD, Queries.QY_Provision_KD, QStringLiteral("Kunden"),
         {{"BP_DATUM", "Datum"}, {"BP_BELEGART", "A"}, {"BP_BELEGNUMMER", "Beleg-Nr"}, {"BP_ADRESSNR", "Liefer-Nr"},
          {"KD_NAME1", "Kunde"}, {"BP_BEZEICHNUNG", "Artikel"}, {"BP_MENGE", "Menge"}, {"BP_EINZELPREIS", "Preis"},
          {"BP_NETTO", "Netto"}, {"BP_PROVISION", "Prov %"}, {"PROV", "Provision"}});
    page(DBG_Liefer, Queries.QY_Provision_LF, QStringLiteral("Lieferanten"),
         {{"BP_DATUM", "Datum"}, {"BP_BELEGART", "A"}, {"BP_BELEGNUMMER", "Beleg-Nr"}, {"BP_ADRESSNR", "Liefer-Nr"},
          {"LI_NAME1", "Lieferant"}, {"BP_BEZEICHNUNG", "Artikel"}, {"BP_MENGE", "Menge"}, {"BP_EINZELPREIS", "Preis"},
          {"BP_NETTO", "Netto"}, {"BP_PROVISION", "Prov %"}, {"PROV", "Provision"}});
    body->addWidget(PC_Provision, 1);
    // Set by hand because the currentChanged signal is connected only further down, after the
    // first tab has already become current.
    Navigator->setDataSet(&Queries.Qy_Provision_MA);

    connect(BB_Starten, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { StartenExecute(); }); });
    connect(BB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { DruckenExecute(); }); });
    connect(PC_Provision, &QTabWidget::currentChanged, this,
            [this] { runTagged(QStringLiteral("AUPR-(8) "), [this] { PC_ProvisionChange(); }); });
}

TFrm_AUProvision::~TFrm_AUProvision() = default;

// Loads the presets on the first activation only, so coming back to the form keeps what the user
// has entered since.
void TFrm_AUProvision::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_activated)
        return;
    // Set before the work below, so that an activation arriving in the meantime returns at the
    // check above.
    m_activated = true;
    InitFormular(this);
    // Only the dates and number limits of the presets are used; the check boxes keep the ticked
    // state from the constructor.
    const CommissionSelection s = commissionPresets(m_conn, QDate::currentDate());
    DE_Von->setDate(s.von);
    DE_Bis->setDate(s.bis);
    CE_MAVon->setText(QString::number(s.mitarbeiter.von));
    CE_MABis->setText(QString::number(s.mitarbeiter.bis));
    CE_KDVon->setText(QString::number(s.kunden.von));
    CE_KDBis->setText(QString::number(s.kunden.bis));
    CE_Von->setText(QString::number(s.lieferanten.von));
    CE_Bis->setText(QString::number(s.lieferanten.bis));
}

// The queries are closed first, while the form is still complete, and then the base class does its
// own closing.
void TFrm_AUProvision::FormClose()
{
    runTagged(QStringLiteral("AUPR-(2) "), [this] { Queries.Schliessen(); });
    TFrm_Standard::FormClose();
}

// All six number fields are parsed whatever the check boxes say. An empty supplier limit therefore
// stops the run with an error even when the supplier list is not ticked.
CommissionSelection TFrm_AUProvision::selection() const
{
    CommissionSelection s;
    s.von = DE_Von->date();
    s.bis = DE_Bis->date();
    s.mitarbeiter = {CB_MA->isChecked(), numberOf(CE_MAVon), numberOf(CE_MABis)};
    s.kunden = {CB_KD->isChecked(), numberOf(CE_KDVon), numberOf(CE_KDBis)};
    s.lieferanten = {CB_LF->isChecked(), numberOf(CE_Von), numberOf(CE_Bis)};
    return s;
}

void TFrm_AUProvision::StartenExecute()
{
    withTag(QStringLiteral("AUPR-(3) "), [&] {
        // Read before the progress window opens, so an invalid number leaves no window behind.
        const CommissionSelection s = selection();
        ShowAbbruch(QStringLiteral("Provision"), QStringLiteral("Aufbereitung Provisionen"), QString());
        try {
            // Starten reports its steps through this callback, and each text replaces the one
            // shown in the progress window.
            Queries.Starten(s, [](const QString& text) {
                ShowAbbruch(QStringLiteral("Provision"), text, QString());
            });
        } catch (...) {
            // The window has to go on failure too; the rethrow then lets the enclosing withTag and
            // the button's runTagged deal with the error.
            HideAbbruch();
            throw;
        }
        HideAbbruch();
    });
}

// The default branch covers page 0 as well as the index -1 that a tab widget reports when it has
// no page.
kh::db::Query& TFrm_AUProvision::currentQuery()
{
    switch (PC_Provision->currentIndex()) {
    case 1: return Queries.QY_Provision_KD;
    case 2: return Queries.QY_Provision_LF;
    default: return Queries.Qy_Provision_MA;
    }
}

void TFrm_AUProvision::PC_ProvisionChange()
{
    Navigator->setDataSet(&currentQuery());
}

// Prints the list of the visible page, reading it first if its query is closed. An open query is
// printed as it stands, without being read again.
void TFrm_AUProvision::DruckenExecute()
{
    try {
        kh::db::Query& q = currentQuery();
        // A page never started is read first (that page's list alone) rather
        // than printed closed.
        if (!q.Active()) {
            // The ticks are overridden by comparing addresses, so exactly one flag is true. On the
            // customer page this gives false, true, false, and the other two lists are not
            // requested.
            CommissionSelection s = selection();
            s.mitarbeiter.aufbereiten = &q == &Queries.Qy_Provision_MA;
            s.kunden.aufbereiten = &q == &Queries.QY_Provision_KD;
            s.lieferanten.aufbereiten = &q == &Queries.QY_Provision_LF;
            withTag(QStringLiteral("AUPR-(3) "), [&] { Queries.Starten(s); });
        }
        // Checked again because the read above may have found nothing; an empty list ends here
        // without a dialog or message.
        if (!q.Active() || q.IsEmpty())
            return;
        // Names and values are matched by position, eight of each. A new value has to go in at the
        // same place in both lists.
        if (DMGLOBAL)
            DMGLOBAL->SetSQLWerte(
                {QStringLiteral("VonDatum"), QStringLiteral("BisDatum"), QStringLiteral("VonLiefer"),
                 QStringLiteral("BisLiefer"), QStringLiteral("VonKunden"), QStringLiteral("BisKunden"),
                 QStringLiteral("VonMitarbeiter"), QStringLiteral("BisMitarbeiter")},
                {DE_Von->text(), DE_Bis->text(), CE_Von->text(), CE_Bis->text(), CE_KDVon->text(), CE_KDBis->text(),
                 CE_MAVon->text(), CE_MABis->text()});
        // This source lives on the stack, so whatever is set as DruckDialog must be finished with
        // it before returning.
        report::DataSetSource daten(q);
        DruckDialog(&daten, DMGLOBAL ? &DMGLOBAL->Qy_Werte : nullptr, QStringLiteral("PROV*.rtm"),
                    QStringLiteral("Provisionen"));
    } catch (const std::exception&) {
        // Errors from parsing, reading and the dialog alike end in this one message and do not
        // reach the button's runTagged.
        showError(QStringLiteral("konnte Report nicht laden !"));
    }
}

// Takes the document from the query's current record, not from the clicked index, so the grid row
// and the query cursor have to agree. All three queries must deliver the BE_ fields read here,
// although no grid shows them.
void TFrm_AUProvision::rowDoubleClicked(kh::db::Query& q)
{
    if (!q.Active() || q.IsEmpty() || !BelegInfo)
        return;
    BelegInfo(q.FieldByName(QStringLiteral("BE_KENNZEICHEN")).asString(),
              q.FieldByName(QStringLiteral("BE_BELEGART")).asString(), q.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
}

} // namespace kh
