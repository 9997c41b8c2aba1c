/*
 * Shows and prints the monthly evaluation of purchases, sales, gross profit and payments. One grid
 * serves five tabs by swapping models, so the tab index doubles as Seite value and as index into
 * m_models. SB_STARTClick fills all data sets for the period of the current tab; later changes of
 * month or year go through SetzeBereich, which refills only what is already open. The period is
 * kept in the module as FilterMonat and FilterJahr, with month 0 for a whole year. m_activated
 * holds back the change signals until FormActivate has preset both.
 */
#include "stock/lists/ui/TFrm_Monat.h"

#include "stock/ui/StockGrids.h"

#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

#include <stdexcept>

namespace kh {

namespace {

using Columns = std::vector<std::pair<const char*, const char*>>;

// Shared by the purchase and the sales model, so both queries have to deliver these fields.
const Columns wertSpalten = {{"DATUM", "Datum"},         {"ART", "Art"},   {"NETTOWARENWERT", "Nettowarenwert"},
                             {"PFANDWERT", "Pfandwert"}, {"WARENWERT", "Warenwert"}, {"NETTO", "Netto"},
                             {"BRUTTO", "Brutto"}};

// Gives nine columns for the monthly view. With jahr set, week, quarter and year are put right
// behind the date, which makes twelve.
Columns erloesSpalten(bool jahr)
{
    Columns c{{"DATUM", "Datum"}};
    if (jahr)
        c.insert(c.end(), {{"WOCHE", "KW"}, {"QUARTAL", "QU"}, {"JAHR", "Jahr"}});
    c.insert(c.end(), {{"NETTOEK", "EK-Nettowert "}, {"NETTOEK1", "EK_NettoWare"}, {"NETTOVK", "VK-Nettowert "},
                       {"NETTOVK1", "VK_NettoWare"}, {"ROHERLOES", "Roherlös"}, {"ROHERLOES1", "Roherloes1"},
                       {"RE%", "RE %"}, {"RE%1", "RE1 %"}});
    return c;
}

// The order is the calendar: the row in the list plus one is used as the month number, so entries
// must not be sorted or left out.
const char* const Monate[] = {"Januar", "Februar", "März", "April", "Mai", "Juni",
                              "Juli", "August", "September", "Oktober", "November", "Dezember"};

} // namespace

TFrm_Monat::TFrm_Monat(TDMTGSTAT& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("Frm_Monat"));
    setWindowTitle(QStringLiteral("Monatsauswertung"));
    DesignWidth = 750;
    DesignHeight = 520;
    setMinimumSize(DesignWidth, DesignHeight);
    resize(DesignWidth, DesignHeight);

    auto* all = new QHBoxLayout(Client);
    auto* left = new QVBoxLayout;
    SB_START = new QPushButton(QStringLiteral("Auswertung starten"), Client);
    SB_DRUCKEN = new QPushButton(QStringLiteral("Auswertungen drucken"), Client);
    left->addWidget(SB_START);
    left->addWidget(SB_DRUCKEN);
    left->addWidget(new QLabel(QStringLiteral("Kalendermonat"), Client));
    LB_MONATE = new QListWidget(Client);
    LB_MONATE->setObjectName(QStringLiteral("LB_MONATE"));
    for (const char* m : Monate)
        LB_MONATE->addItem(QString::fromUtf8(m));
    left->addWidget(LB_MONATE, 1);
    left->addWidget(new QLabel(QStringLiteral("Jahr"), Client));
    SE_Jahr = new QSpinBox(Client);
    SE_Jahr->setObjectName(QStringLiteral("SE_Jahr"));
    // Keeps the year within quint16, to which it is cast when the period is stored.
    SE_Jahr->setRange(2000, 2999);
    left->addWidget(SE_Jahr);
    RG_DatumMonat = new QGroupBox(QStringLiteral("Auswerten nach ..."), Client);
    RG_DatumMonat->setObjectName(QStringLiteral("RG_DatumMonat"));
    auto* radios = new QVBoxLayout(RG_DatumMonat);
    auto* group = new QButtonGroup(RG_DatumMonat);
    const char* const arten[] = {"Belegdatum", "Lieferdatum"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(arten[i]), RG_DatumMonat);
        // The ids are what nachLieferdatum reads: 0 is the document date, 1 the delivery date.
        group->addButton(b, i);
        radios->addWidget(b);
    }
    group->button(0)->setChecked(true);
    left->addWidget(RG_DatumMonat);
    all->addLayout(left);

    auto* right = new QVBoxLayout;
    PC_1 = new QTabBar(Client);
    PC_1->setObjectName(QStringLiteral("PC_1"));
    // The tabs must be added in the order of the enum Seite, because currentIndex() is compared
    // with its values.
    for (const char* t : {"EK-Umsätze", " VK-Umsätze", "Roherlöse", "Jahresumsatz", "Zahlungsverkehr"})
        PC_1->addTab(QString::fromUtf8(t));
    right->addWidget(PC_1);
    DBGrid1 = new DBGrid(Client);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    right->addWidget(DBGrid1, 1);
    all->addLayout(right, 1);

    // Same order as the tabs. The third and fourth model read the same table MD_MOSUMME and differ
    // only in the columns for week, quarter and year.
    m_models = {columnsModel(module.Qy_MonatEK, this, wertSpalten), columnsModel(module.Qy_MonatVK, this, wertSpalten),
                columnsModel(module.MD_MOSUMME, this, erloesSpalten(false)),
                columnsModel(module.MD_MOSUMME, this, erloesSpalten(true)), new kh::db::DataSetModel(module.Qy_MonatZA, this)};
    m_models.back()->setReadOnly(true);
    DBGrid1->setModel(m_models[0]);

    connect(SB_START, &QPushButton::clicked, this, [this] { SB_STARTClick(); });
    connect(SB_DRUCKEN, &QPushButton::clicked, this, [this] { SB_DRUCKENClick(); });
    // Ignored until the window is activated: presetting the row in FormActivate fires this signal
    // before the year has been set.
    connect(LB_MONATE, &QListWidget::currentRowChanged, this, [this] {
        if (m_activated)
            runTagged(QStringLiteral("MOST-(8) "), [&] { SetzeBereich(false); });
    });
    connect(SE_Jahr, &QSpinBox::valueChanged, this, [this] {
        if (m_activated)
            runTagged(QStringLiteral("MOST-(8) "), [&] { SetzeBereich(PC_1->currentIndex() == Jahresumsatz); });
    });
    connect(PC_1, &QTabBar::currentChanged, this, [this] { PC_1Change(); });
}

TFrm_Monat::~TFrm_Monat() = default;

void TFrm_Monat::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_activated)
        return;
    runTagged(QStringLiteral("MOST-(4) "), [&] {
        const QDate heute = Heute ? Heute() : QDate::currentDate();
        m_module.setFilterDatum(heute);
        // List rows count from 0 and months from 1, so March (3) selects row 2.
        LB_MONATE->setCurrentRow(heute.month() - 1);
        SE_Jahr->setValue(heute.year());
        // Set only after both presets, so that they cause no call of their own and the period is
        // applied once, by the next line.
        m_activated = true;
        SetzeBereich(false);
        InitFormular(this);
    });
    // Set again outside the block, so that the presets are not repeated on the next activation
    // even if the block was left early.
    m_activated = true;
}

void TFrm_Monat::FormClose()
{
    runTagged(QStringLiteral("MOST-(6) "), [&] { m_module.schliessen(); });
    TFrm_Standard::FormClose();
}

// Works because the button group is a child of the group box; id 1 is the delivery date button.
bool TFrm_Monat::nachLieferdatum() const { return RG_DatumMonat->findChild<QButtonGroup*>()->checkedId() == 1; }

// Stores the period and then refills the lists that are open. Before the first evaluation all of
// them are closed, so changing month or year costs no query then.
void TFrm_Monat::SetzeBereich(bool ganzesJahr)
{
    // Without a selected row the month would come out as 0, which stands for the whole year.
    if (!ganzesJahr && LB_MONATE->currentRow() < 0)
        throw std::runtime_error("Kein Monat gewählt");
    // Row 2 (March) becomes month 3; the whole year becomes 0.
    m_module.FilterMonat = quint16(ganzesJahr ? 0 : LB_MONATE->currentRow() + 1);
    m_module.FilterJahr = quint16(SE_Jahr->value());
    // The value lists follow the period when they are open.
    const Periode p = m_module.periode();
    // Noted before the refills, so the decision about the revenue table rests on what was open on
    // entry.
    const bool offen = m_module.Qy_MonatEK.Active() && m_module.Qy_MonatVK.Active();
    if (m_module.Qy_MonatEK.Active())
        monatAufbereiten(m_module.Qy_MonatEK, Monatswerte::Einkauf, nachLieferdatum(), p);
    if (m_module.Qy_MonatVK.Active())
        monatAufbereiten(m_module.Qy_MonatVK, Monatswerte::Verkauf, nachLieferdatum(), p);
    if (m_module.Qy_MonatZA.Active())
        monatAufbereiten(m_module.Qy_MonatZA, Monatswerte::Zahlungen, nachLieferdatum(), p);
    // The casts give the braced list a single element type, which the loop needs.
    for (kh::db::DataSet* ds : {static_cast<kh::db::DataSet*>(&m_module.Qy_MonatEK), static_cast<kh::db::DataSet*>(&m_module.Qy_MonatVK),
                                static_cast<kh::db::DataSet*>(&m_module.Qy_MonatZA)})
        if (ds->Active())
            formate(*ds);
    // the revenue table only once both value lists were run
    if (offen) {
        if (Fortschritt)
            Fortschritt(true, QStringLiteral("Aufbereitung Roherlöse"));
        erloese();
        if (Fortschritt)
            Fortschritt(false, QString());
    }
}

// Calculates from the connection and the period stored in the module, not from the rows of the two
// value lists. FilterMonat and FilterJahr must therefore be set before the call.
void TFrm_Monat::erloese()
{
    erloeseAufbereiten(m_module.connection(), nachLieferdatum(), m_module.periode(), m_module.MD_MOSUMME);
    formate(m_module.MD_MOSUMME);
}

// Gives amounts two decimals by field type, so new amount columns need no entry here; dates, texts
// and whole numbers keep their own format.
void TFrm_Monat::formate(kh::db::DataSet& ds)
{
    for (int i = 0; i < ds.fieldCount(); ++i) {
        kh::db::Field& f = ds.fields(i);
        if (f.type() == kh::db::FieldType::Float || f.type() == kh::db::FieldType::Currency)
            f.setDisplayFormat(QStringLiteral("0.00"));
    }
}

void TFrm_Monat::SB_STARTClick()
{
    if (Fortschritt)
        Fortschritt(true, QStringLiteral("Bitte warten"));
    runTagged(QStringLiteral("MOST-(10) "), [&] {
        // Covers the last two tabs, yearly turnover (3) and payments (4), which both work on a
        // whole year.
        const bool jahr = PC_1->currentIndex() >= Jahresumsatz;
        // With no row selected, currentRow() is -1 and qMax turns it into January; row 2 gives
        // month 3.
        m_module.FilterMonat = quint16(jahr ? 0 : qMax(0, LB_MONATE->currentRow()) + 1);
        m_module.FilterJahr = quint16(SE_Jahr->value());
        const Periode p = m_module.periode();
        if (Fortschritt)
            Fortschritt(true, QStringLiteral("Aufbereitung Einkaufsdaten"));
        // All lists are filled whichever tab is in front, so switching tabs afterwards finds data,
        // and SetzeBereich sees both value lists open.
        monatAufbereiten(m_module.Qy_MonatEK, Monatswerte::Einkauf, nachLieferdatum(), p);
        if (Fortschritt)
            Fortschritt(true, QStringLiteral("Aufbereitung Verkaufsdaten"));
        monatAufbereiten(m_module.Qy_MonatVK, Monatswerte::Verkauf, nachLieferdatum(), p);
        // the payments always cover the year
        monatAufbereiten(m_module.Qy_MonatZA, Monatswerte::Zahlungen, nachLieferdatum(), Periode{p.jahr, 0});
        formate(m_module.Qy_MonatEK);
        formate(m_module.Qy_MonatVK);
        formate(m_module.Qy_MonatZA);
        if (Fortschritt)
            Fortschritt(true, QStringLiteral("Aufbereitung Roherlöse"));
        erloese();
    });
    // Stands behind the tagged block instead of at its end, so the progress display is also
    // switched off when the block was left early.
    if (Fortschritt)
        Fortschritt(false, QString());
}

void TFrm_Monat::PC_1Change()
{
    runTagged(QStringLiteral("MOST-(12) "), [&] {
        const int page = PC_1->currentIndex();
        LB_MONATE->setVisible(page != Jahresumsatz);
        // currentIndex() is -1 when no tab is current; the bound turns that into 0 instead of a
        // huge unsigned index.
        DBGrid1->setModel(m_models[size_t(qBound(0, page, 4))]);
        if (page == Roherloese)
            SetzeBereich(false);
        else if (page == Jahresumsatz || page == Zahlungsverkehr)
            SetzeBereich(true);
    });
}

// The default covers gross profit and yearly turnover, which share one table and differ only in
// the columns shown.
kh::db::DataSet& TFrm_Monat::seitenDaten()
{
    switch (PC_1->currentIndex()) {
    case EKUmsaetze: return m_module.Qy_MonatEK;
    case VKUmsaetze: return m_module.Qy_MonatVK;
    case Zahlungsverkehr: return m_module.Qy_MonatZA;
    default: return m_module.MD_MOSUMME;
    }
}

QString TFrm_Monat::druckTitel() const
{
    switch (PC_1->currentIndex()) {
    case EKUmsaetze: return QStringLiteral("Monatsstatistik EK");
    case VKUmsaetze: return QStringLiteral("Monatsstatistik VK");
    // the payments are no revenue list: a title and template of their own
    case Zahlungsverkehr: return QStringLiteral("Monatsstatistik Zahlungsverkehr");
    default: return QStringLiteral("Monatsstatistik Erlöse");
    }
}

void TFrm_Monat::SB_DRUCKENClick()
{
    runTagged(QStringLiteral("MOST-(14) "), [&] {
        // Checked first because currentItem() below is null without a selected row.
        if (LB_MONATE->currentRow() < 0)
            throw std::runtime_error("Kein Monat gewählt");
        if (!Drucken)
            return;
        // Names and values belong together by position. The month is passed by its name, such as
        // "März", not by its number.
        const QVariantList names{QStringLiteral("Jahr"), QStringLiteral("Monat")};
        const QVariantList values{SE_Jahr->text(), LB_MONATE->currentItem()->text()};
        Drucken(seitenDaten(), names, values, QStringLiteral("MOS*.rtm"), druckTitel());
    });
}

} // namespace kh
