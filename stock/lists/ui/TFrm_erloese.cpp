/*
 * Builds a window that lists the sales lines of an article range and a period in a coloured
 * read-only grid and hands them to a print callback. The constructor makes the widgets and binds
 * the grid to the module's query Qy_Erloese, which preparing, navigating, printing and closing all
 * share. Preparing checks both dates, passes them to the program and then has the query set up
 * from the fields. The pick list, the values and the printing come in as optional callbacks,
 * tested before they are called. The module is held by reference and must outlive the window.
 */
#include "stock/lists/ui/TFrm_erloese.h"

#include "stock/ListDates.h"

#include "stock/lists/TDMSTATISTIK.h"
#include "stock/ui/StockGrids.h"

#include "core/app/Prompts.h"
#include "core/base/GlobalText.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// The Qt parent owns the button, so nobody deletes it by hand.
QToolButton* knopf(QWidget* parent, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    return b;
}


// The grid paints the stock values yellow and the purchase values grey.
class ErloeseModel : public kh::db::DataSetModel
{
public:
    using DataSetModel::DataSetModel;
    // Colours go by column position, not by field name: 12 to 14 are BP_LMENGE, BP_LWERT and
    // BP_LPREIS, 15 and up are BP_EKPREIS, LEKPREIS and EKWERT. Inserting or moving an entry in
    // the constructor's column list shifts the colours unless these numbers change with it. All
    // other roles and columns fall through to the base model.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole && index.isValid()) {
            if (index.column() >= 12 && index.column() <= 14)
                return QColor(Qt::yellow);
            if (index.column() >= 15)
                return QColor(Qt::lightGray);
        }
        return DataSetModel::data(index, role);
    }
};

} // namespace

TFrm_erloese::TFrm_erloese(TDMSTATISTIK& module, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("Frm_erloese"));
    setWindowTitle(QStringLiteral("Erlösstatistik"));
    DesignWidth = 970;
    DesignHeight = 590;
    auto* all = new QVBoxLayout(Client);
    auto* top = new QHBoxLayout;
    SB_Daten = knopf(Client, QStringLiteral("Daten aufbereiten"));
    SB_Drucken = knopf(Client, QStringLiteral("Drucken"));
    NavFirst = knopf(Client, QStringLiteral("|<"));
    NavPrior = knopf(Client, QStringLiteral("<"));
    NavNext = knopf(Client, QStringLiteral(">"));
    NavLast = knopf(Client, QStringLiteral(">|"));
    NavRefresh = knopf(Client, QStringLiteral("Aktualisieren"));
    // The order in this list is the order of the buttons on screen.
    for (QToolButton* b : {SB_Daten, SB_Drucken, NavFirst, NavPrior, NavNext, NavLast, NavRefresh})
        top->addWidget(b);
    top->addStretch();
    all->addLayout(top);

    auto* sel = new QHBoxLayout;
    sel->addWidget(new QLabel(QStringLiteral("Von Artikel"), Client));
    CE_VonArtikel = new QLineEdit(Client);
    SB_VonArtikel = knopf(Client, QStringLiteral("..."));
    sel->addWidget(CE_VonArtikel);
    sel->addWidget(SB_VonArtikel);
    sel->addWidget(new QLabel(QStringLiteral("Bis Artikel"), Client));
    CE_BisArtikel = new QLineEdit(Client);
    SB_BisArtikel = knopf(Client, QStringLiteral("..."));
    sel->addWidget(CE_BisArtikel);
    sel->addWidget(SB_BisArtikel);
    auto* zeit = new QGroupBox(QStringLiteral("Zeitbereich"), Client);
    auto* zl = new QHBoxLayout(zeit);
    zl->addWidget(new QLabel(QStringLiteral("Von Datum"), zeit));
    DE_VonDatum = new QLineEdit(zeit);
    zl->addWidget(DE_VonDatum);
    zl->addWidget(new QLabel(QStringLiteral("Bis Datum"), zeit));
    DE_BisDatum = new QLineEdit(zeit);
    zl->addWidget(DE_BisDatum);
    RB_Belegdatum = new QRadioButton(QStringLiteral("Belegdatum"), zeit);
    RB_Lieferdatum = new QRadioButton(QStringLiteral("Lieferdatum"), zeit);
    // Both radio buttons have the group box as parent, so Qt makes them exclusive: one is always
    // checked, and reading RB_Lieferdatum alone tells which date applies.
    RB_Belegdatum->setChecked(true);
    zl->addWidget(RB_Belegdatum);
    zl->addWidget(RB_Lieferdatum);
    sel->addWidget(zeit);
    sel->addStretch();
    all->addLayout(sel);

    DBG_Erloese = new DBGrid(Client);
    DBG_Erloese->setObjectName(QStringLiteral("DBG_Erloese"));
    auto* m = new ErloeseModel(module.Qy_Erloese, this);
    // Field name and heading of each grid column, in display order. ErloeseModel::data counts on
    // these positions, starting at 0.
    const std::vector<std::pair<const char*, const char*>> spalten{
        {"BP_KENNZEICHEN", "T"},     {"BP_BELEGART", "A"},       {"BP_DATUM", "Datum"},       {"BP_LIEFDAT", "Liefdatum"},
        {"BP_HAUPTARTIKEL", "Artikel-Nr."}, {"BP_BEZEICHNUNG", "Bezeichnis"}, {"BP_KART_ANZAHL", "Kolli"},
        {"BP_ST_KG", "st/kg"},       {"BP_MENGE", "Menge"},      {"BP_PREISART", "PA"},       {"BP_EINZELPREIS", "VK-Preis"},
        {"UMSATZ", "Nettowert"},     {"BP_LMENGE", "L.-Menge"},  {"BP_LWERT", "L-Wert"},      {"BP_LPREIS", "L.Preis"},
        {"BP_EKPREIS", "EK-Preis"},  {"LEKPREIS", "LEK-Preis"},  {"EKWERT", "EK-Wert"}};
    QStringList names;
    for (const auto& [f, t] : spalten)
        names << QString::fromLatin1(f);
    m->setColumns(names);
    for (const auto& [f, t] : spalten)
        m->setColumnTitle(QString::fromLatin1(f), QString::fromUtf8(t));
    m->setReadOnly(true);
    DBG_Erloese->setModel(m);
    all->addWidget(DBG_Erloese, 1);

    kh::db::Query& q = module.Qy_Erloese;
    // Connects a button to one cursor method of the query. q refers to the module's member and not
    // to a local of the constructor, so the slot may use it after the constructor has returned;
    // step is a local and is therefore copied. While the query is closed, a click does nothing.
    const auto nav = [this, &q](QToolButton* b, void (kh::db::DataSet::*step)()) {
        connect(b, &QToolButton::clicked, this, [&q, step] {
            runTagged(QStringLiteral("EST-(10) "), [&] { if (q.Active()) (q.*step)(); });
        });
    };
    nav(NavFirst, &kh::db::DataSet::First);
    nav(NavPrior, &kh::db::DataSet::Prior);
    nav(NavNext, &kh::db::DataSet::Next);
    nav(NavLast, &kh::db::DataSet::Last);
    nav(NavRefresh, &kh::db::DataSet::Refresh);
    connect(SB_Daten, &QToolButton::clicked, this, [this] { runTagged(QStringLiteral("EST-(10) "), [&] { SB_DatenClick(); }); });
    connect(SB_Drucken, &QToolButton::clicked, this, [this] { runTagged(QStringLiteral("EST-(12) "), [&] { SB_DruckenClick(); }); });
    for (auto [button, edit] : {std::pair{SB_VonArtikel, CE_VonArtikel}, std::pair{SB_BisArtikel, CE_BisArtikel}}) {
        // A plain copy of the pointer, because lambdas could not capture a structured binding
        // before C++20.
        QLineEdit* e = edit;
        connect(button, &QToolButton::clicked, this, [this, e] {
            runTagged(QStringLiteral("EST-(10) "), [&] {
                if (!SucheArtikel) return;
                const QVariant v = SucheArtikel();
                // A null result leaves the field as it was.
                if (!v.isNull()) e->setText(v.toString());
            });
        });
    }
}

TFrm_erloese::~TFrm_erloese() = default;

// Runs on each activation, but only the first one gets past the flag. FormClose does not reset it,
// so the same window object shown again keeps the dates entered earlier.
void TFrm_erloese::FormActivate()
{
    TFrm_Standard::FormActivate();
    // Both dates are preset once: a pick list or the print dialog leaves them as set.
    if (m_activated)
        return;
    // Set before the presets run, so a failure among them does not make the next activation
    // overwrite the fields.
    m_activated = true;
    runTagged(QStringLiteral("EST-(2) "), [&] {
        const QString heute = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        DE_VonDatum->setText(heute);
        DE_BisDatum->setText(heute);
        InitFormular(this);
    });
}

void TFrm_erloese::FormClose()
{
    runTagged(QStringLiteral("EST-(4) "), [&] { m_module.Qy_Erloese.Close(); });
    TFrm_Standard::FormClose();
}

// Tests the dates in the order from, to and stops at the first that does not convert, so one
// message appears per attempt and the focus is on the field it concerns.
bool TFrm_erloese::Checkparameter()
{
    for (QLineEdit* e : {DE_VonDatum, DE_BisDatum}) {
        if (!listenDatum(e->text()).isValid()) {
            showInformation(QStringLiteral("ungültiges Datum"));
            e->setFocus();
            return false;
        }
    }
    return true;
}

void TFrm_erloese::SB_DatenClick()
{
    // Has to come first: the code below uses both dates without testing them again.
    if (!Checkparameter())
        return;
    const QDate von = listenDatum(DE_VonDatum->text()), bis = listenDatum(DE_BisDatum->text());
    // Names and values are parallel lists, matched by position. The dates go out formatted anew
    // from the parsed value, so 15 March 2024 is passed as 15.03.2024 however it was typed.
    if (Werte)
        Werte({QStringLiteral("VonDatum"), QStringLiteral("BisDatum")},
              {von.toString(QStringLiteral("dd.MM.yyyy")), bis.toString(QStringLiteral("dd.MM.yyyy"))});
    // The article limits are passed as typed; Checkparameter looks at the dates only.
    erloeseAufbereiten(m_module.Qy_Erloese, CE_VonArtikel->text(), CE_BisArtikel->text(), von, bis, RB_Lieferdatum->isChecked());
}

// Hands over the query as it stands and does not prepare it first, so fields changed since the
// last preparation have no effect on the printout.
void TFrm_erloese::SB_DruckenClick()
{
    if (Drucken)
        Drucken(m_module.Qy_Erloese, QStringLiteral("EST*.rtm"), QString());
}

} // namespace kh
