/*
 * Lets the user choose payments by filter limits, correct them in a grid and print them singly or
 * all together. The limits travel from the edits through grenzenAusFeldern into the module's ZT,
 * ZTDruckOeffnen then opens the list, and spaltenAufbauen and zaehlerAnzeigen show MD_ZAHLUNGEN in
 * the grid and the counters. The window and the module share that data set, so navigator, grid,
 * editing and printing work on the same rows. The first activation loads the list, and
 * SB_DatenClick repeats the load with the limits as they then stand.
 */
#include "documentflow/ui/TFrm_ZTDruck.h"

#include "documentflow/TDMOP.h"
#include "documentflow/ui/TFrm_ZTraeger.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/UiServices.h"
#include "core/ui/PickKey.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace kh {

namespace {

const char* const kDatum = "dd.MM.yyyy";

QString datumText(const QDate& d)
{
    return d.toString(QLatin1String(kDatum));
}

// Tries day.month.year first and ISO second, so 5.3.2024 and 2024-03-05 give the same day. Empty
// or unreadable text gives an invalid date, which grenzenAusFeldern turns into an open lower limit
// or into today.
QDate datum(const QString& text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

// Falls back to sonst for empty, non-numeric or overflowing text: "70000" gives 70000, "7a" gives
// sonst.
qint64 zahl(const QString& text, qint64 sonst)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : sonst;
}

// The grid's columns: field, title, width, editable.
struct Spalte { const char* field; const char* title; int width; bool edit; };
// The order here is the column order of the grid, and spaltenAufbauen picks the widths by
// position. The names must match the fields of MD_ZAHLUNGEN.
const Spalte kSpalten[] = {
    {"KZ", "Druck", 25, true},          {"ZA_ZAHLNR", "ZNr", 20, false},       {"ZA_HBANKNR", "HB", 20, false},
    {"LI_NUMMER", "Liefer-Nr", 50, false}, {"LI_NAME1", "Lieferant", 100, false}, {"LI_KTO", "KTO", 80, true},
    {"LI_BLZ", "BLZ", 80, true},        {"LI_INST", "Institut", 100, true},    {"ZA_BELEG", "Beleg-Nr", 70, false},
    {"ZA_BELEGDATUM", "Belegdatum", 65, false}, {"ZA_DATUM", "Zahldatum", 65, false},
    {"ZA_FALLDAT", "Fälligkeit", 65, false}, {"ZA_ZAHLBETRAG", "Zahlbetrag", 70, false}};

// Edits only the columns the list offers for correction.
class ZTModel : public kh::db::DataSetModel
{
public:
    using DataSetModel::DataSetModel;
    // Only takes rights away: a column whose entry has edit set keeps what the base model grants.
    // The check box flag goes together with the edit flag, so a locked column cannot be changed by
    // a click either.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags fl = DataSetModel::flags(index);
        const QString name = dataSet().fieldNames().value(fieldIndexOfColumn(index.column()));
        for (const Spalte& s : kSpalten)
            if (name.compare(QLatin1String(s.field), Qt::CaseInsensitive) == 0 && !s.edit)
                fl &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        return fl;
    }
};

} // namespace

TFrm_ZTDruck::TFrm_ZTDruck(TDMOP& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("Frm_ZTDruck"));
    setWindowTitle(QStringLiteral("Zahlungsträgerdruck"));
    DesignWidth = 775;
    DesignHeight = 560;
    auto* all = new QVBoxLayout(Client);
    auto* toolbar = new QHBoxLayout;
    SB_Daten = new QPushButton(QStringLiteral("Daten aufbereiten"), Client);
    SB_Neu = new QPushButton(QStringLiteral("Neuer Zahlungsträger"), Client);
    SB_Drucken = new QToolButton(Client);
    SB_Drucken->setText(QStringLiteral("Drucken"));
    // A click opens the menu at once; the button has no print action of its own.
    SB_Drucken->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(SB_Drucken);
    menu->addAction(QStringLiteral("Einzeldruck"), this, [this] { runTagged(QString(), [&] { Einzeldruck(); }); });
    menu->addAction(QStringLiteral("Alles drucken"), this, [this] { runTagged(QString(), [&] { AllesDrucken(); }); });
    SB_Drucken->setMenu(menu);
    Navigator = new DBNavigator(Client, DBNavigator::Moving);
    Navigator->setDataSet(&module.MD_ZAHLUNGEN);
    for (QWidget* w : std::initializer_list<QWidget*>{SB_Daten, SB_Neu, SB_Drucken, Navigator})
        toolbar->addWidget(w);
    toolbar->addStretch();
    all->addLayout(toolbar);

    auto* filter = new QGroupBox(QStringLiteral("Filterbedingungen für Auswahl"), Client);
    auto* grid = new QGridLayout(filter);
    const auto edit = [filter](const QString& text) { return new QLineEdit(text, filter); };
    CE_VLiefer = edit(QStringLiteral("70000"));
    CE_BLiefer = edit(QStringLiteral("99999"));
    DE_VBeleg = edit(QString());
    DE_BBeleg = edit(QString());
    DE_VZahl = edit(QString());
    DE_BZahl = edit(QString());
    DE_VFall = edit(QString());
    DE_BFall = edit(QString());
    CE_VZahlart = edit(QStringLiteral("0"));
    CE_BZahlart = edit(QStringLiteral("99"));
    const std::tuple<const char*, QLineEdit*, QLineEdit*> rows[] = {
        {"von-bis Liefer-Nr.", CE_VLiefer, CE_BLiefer}, {"von-bis Belegdatum", DE_VBeleg, DE_BBeleg},
        {"von-bis Zahldatum", DE_VZahl, DE_BZahl},      {"von-bis Fälligkeit", DE_VFall, DE_BFall},
        {"Zahlart", CE_VZahlart, CE_BZahlart}};
    int r = 0;
    for (const auto& [label, von, bis] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), filter), r, 0);
        grid->addWidget(von, r, 1);
        grid->addWidget(bis, r, 2);
        ++r;
    }
    for (QLineEdit* e : {CE_VLiefer, CE_BLiefer})
        onF4(e, [this, e] {
            // The search is an optional hook. A null or empty result leaves the edit as it was, so
            // a pick without a choice does not wipe the limit.
            if (!SucheLiefer)
                return;
            const QVariant v = SucheLiefer();
            if (!v.isNull() && !v.toString().isEmpty())
                e->setText(v.toString());
        });
    for (QLineEdit* e : {CE_VZahlart, CE_BZahlart})
        onF4(e, [this, e] {
            runTagged(e == CE_VZahlart ? QStringLiteral("ZTD-(10)") : QStringLiteral("ZTD-(12)"), [&] {
                if (!SucheZArt)
                    return;
                const QVariant v = SucheZArt();
                if (!v.isNull() && !v.toString().isEmpty())
                    e->setText(v.toString());
            });
        });
    all->addWidget(filter);
    auto* counters = new QHBoxLayout;
    LB_AnzahlKopie = new QLabel(QStringLiteral("Anzahl Sätze :"), Client);
    LB_AnzahlQuery = new QLabel(QStringLiteral("Anzahl Sätze :"), Client);
    counters->addWidget(LB_AnzahlKopie);
    counters->addWidget(LB_AnzahlQuery);
    counters->addStretch();
    all->addLayout(counters);
    Grid = new TCheckDBGrid(Client);
    // New payments go through NeuClick, not through an empty row at the end of the grid.
    Grid->setAllowAppend(false);
    all->addWidget(Grid, 1);

    connect(SB_Daten, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("ZTD-(8)"), [&] { SB_DatenClick(); }); });
    connect(SB_Neu, &QPushButton::clicked, this, [this] { runTagged(QString(), [&] { NeuClick(); }); });
    connect(Grid, &QTableView::doubleClicked, this, [this] {
        kh::db::DataSet& rows = m_module.MD_ZAHLUNGEN;
        if (rows.Active() && !rows.IsEmpty())
            runTagged(QString(), [&] {
                // Mode 1 edits the row the list stands on, while NeuClick passes 0. The Bearbeiten
                // hook, when set, takes the place of the ZTBearbeiten dialog.
                Bearbeiten ? Bearbeiten(1) : ZTBearbeiten(m_module, 1, this);
                zaehlerAnzeigen();
            });
    });
}

TFrm_ZTDruck::~TFrm_ZTDruck() = default;

// Unusable input never stops the load. An upper date limit without a valid date becomes today,
// even for the due date, whose preset lies 30 days ahead. The numbers fall back to the widest
// range, so an emptied CE_VLiefer means 0 and not the preset 70000.
void TFrm_ZTDruck::grenzenAusFeldern()
{
    TDMOP::ZTGrenzen& zt = m_module.ZT;
    const QDate heute = QDate::currentDate();
    const auto von = [](QLineEdit* e) { return datum(e->text()); };  // invalid: no lower bound
    const auto bis = [&](QLineEdit* e) {
        const QDate d = datum(e->text());
        return d.isValid() ? d : heute;
    };
    zt.vonAdresse = zahl(CE_VLiefer->text(), 0);
    zt.bisAdresse = zahl(CE_BLiefer->text(), 99999);
    zt.vonBelegdatum = von(DE_VBeleg);
    zt.bisBelegdatum = bis(DE_BBeleg);
    zt.vonZahldatum = von(DE_VZahl);
    zt.bisZahldatum = bis(DE_BZahl);
    zt.vonFaellig = von(DE_VFall);
    zt.bisFaellig = bis(DE_BFall);
    zt.vonZahlart = zahl(CE_VZahlart->text(), 0);
    zt.bisZahlart = zahl(CE_BZahlart->text(), 99);
}

void TFrm_ZTDruck::FormActivate()
{
    TFrm_Standard::FormActivate();
    repaint();
    // Once at show: the first list is taken by the edits as they stand, so
    // what it holds is what they show.
    if (m_gezeigt)
        return;
    // Set before the load, so an activation arriving while it runs returns above instead of
    // starting a second one.
    m_gezeigt = true;
    runTagged(QStringLiteral("ZTD-(4)"), [&] {
        const QDate heute = QDate::currentDate();
        // On 15.03.2024 the document and payment dates run from 14.02.2024 to 15.03.2024, the due
        // dates from 15.03.2024 to 14.04.2024.
        DE_VBeleg->setText(datumText(heute.addDays(-30)));
        DE_BBeleg->setText(datumText(heute));
        DE_VZahl->setText(datumText(heute.addDays(-30)));
        DE_BZahl->setText(datumText(heute));
        DE_VFall->setText(datumText(heute));
        DE_BFall->setText(datumText(heute.addDays(30)));
        grenzenAusFeldern();
        if (!m_module.Qy_Hausbank.Active())
            m_module.Qy_Hausbank.Open();
        // A list that is already open is shown as it stands and not fetched again.
        if (!m_module.MD_ZAHLUNGEN.Active())
            m_module.ZTDruckOeffnen();
        spaltenAufbauen();
        zaehlerAnzeigen();
    });
}

// Builds a fresh model after each load and gives it the titles, check column and widths anew.
void TFrm_ZTDruck::spaltenAufbauen()
{
    auto* model = new ZTModel(m_module.MD_ZAHLUNGEN, Grid);
    QStringList names;
    for (const Spalte& s : kSpalten)
        names << QString::fromLatin1(s.field);
    model->setColumns(names);
    for (const Spalte& s : kSpalten)
        model->setColumnTitle(QString::fromLatin1(s.field), QString::fromUtf8(s.title));
    QAbstractItemModel* old = Grid->model();
    Grid->setModel(model);
    // The view does not delete a replaced model. Deleting it later lets events still under way
    // finish with it.
    if (old && old != model)
        old->deleteLater();
    Grid->Columns(QStringLiteral("KZ")).setCheck(true);
    // Integer arithmetic from left to right: 25 becomes 37, 65 becomes 97. The index is valid as
    // long as the model has no more columns than kSpalten.
    for (int c = 0; c < model->columnCount(); ++c)
        Grid->setColumnWidth(c, kSpalten[c].width * 3 / 2);
}

// A closed data set counts as 0, so this may be called at any time.
void TFrm_ZTDruck::zaehlerAnzeigen()
{
    const auto anzahl = [](kh::db::DataSet& ds) { return ds.Active() ? ds.RecordCount() : 0; };
    LB_AnzahlKopie->setText(QStringLiteral("Anzahl Sätze : %1").arg(anzahl(m_module.MD_ZAHLUNGEN)));
    LB_AnzahlQuery->setText(QStringLiteral("Anzahl Sätze : %1").arg(anzahl(m_module.Qy_ZTDruck)));
}

void TFrm_ZTDruck::FormClose()
{
    runTagged(QStringLiteral("ZTD-(6)"), [&] {
        // Acts on the whole connection, not just on Qy_ZTDruck; MD_ZAHLUNGEN gets its own call.
        m_module.Qy_ZTDruck.connection()->closeAllDataSets();
        m_module.MD_ZAHLUNGEN.Close();
    });
    TFrm_Standard::FormClose();
}

// The limits must be in ZT before the list is opened again.
void TFrm_ZTDruck::SB_DatenClick()
{
    grenzenAusFeldern();
    m_module.ZTDruckOeffnen();
    spaltenAufbauen();
    zaehlerAnzeigen();
}

void TFrm_ZTDruck::NeuClick()
{
    Bearbeiten ? Bearbeiten(0) : ZTBearbeiten(m_module, 0, this);
    zaehlerAnzeigen();
}

// Tests for rows, not for marks in KZ: a list without a marked row passes.
bool TFrm_ZTDruck::druckPruefen()
{
    kh::db::DataSet& rows = m_module.MD_ZAHLUNGEN;
    if (!rows.Active()) {
        showInformation(QStringLiteral("Datentabelle nicht geöffnet !"));
        return false;
    }
    if (rows.IsEmpty()) {
        showInformation(QStringLiteral("Wählen Sie Zahlungen aus !"));
        return false;
    }
    return true;
}

// Passes true for the single print, where AllesDrucken passes false. Without the Drucken hook
// nothing is printed, though the messages of druckPruefen still appear.
void TFrm_ZTDruck::Einzeldruck()
{
    if (!druckPruefen() || !Drucken)
        return;
    Drucken(m_module.MD_ZAHLUNGEN, true, QStringLiteral("ZTD*.rtm"), QStringLiteral("Zahlungsträgerdruck"));
}

void TFrm_ZTDruck::AllesDrucken()
{
    if (!druckPruefen() || !Drucken)
        return;
    // Switched on only after the checks, and off again on both ways out, so a failed print does
    // not leave the list restricted. The exception travels on to the caller.
    m_module.ZTDruckNurMarkierte(true);
    try {
        Drucken(m_module.MD_ZAHLUNGEN, false, QStringLiteral("ZTD*.rtm"), QStringLiteral("Zahlungsträgerdruck"));
    } catch (...) {
        m_module.ZTDruckNurMarkierte(false);
        throw;
    }
    m_module.ZTDruckNurMarkierte(false);
}

} // namespace kh
