/*
 * Lays out the toolbar, the criteria and a grid over one shared query, Qy_GruenerPunkt, which the
 * print and export handlers read as well. The start has two halves: the constructor runs the first
 * and reports it through created(), activate() runs the second and opens the way to a preparation
 * run. Pick lists, the print dialog, the file dialog and the browser are reached through
 * DsdWindowHooks, which programHooks() fills for the real program. Closing shuts the query before
 * the database and happens once, whether asked for or left to the destructor.
 */
#include "exchange/khdsd/ui/TFrm_GruenerPunkt.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/DBGrid.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/GridExport.h"
#include "core/ui/PickKey.h"
#include "core/ui/Picklisten.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/UiServices.h"
#include "core/report/DataSetSource.h"
#include "masterdata/TDMQUERY.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh::khdsd {

namespace {

// KHDSD's entry in the main menu's rights list.
constexpr int MenuEntry = 95;
constexpr int HelpContext = 10082;
const QString Adresse = QStringLiteral("https://www.gruener-punkt.de");

// Tied to a scope so that the cursor comes back even when the work throws. Qt stacks override
// cursors, so each set needs its own restore.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Builds every widget before the program's start runs, so a window whose start is declined is
// still complete and only created() tells the difference.
TFrm_GruenerPunkt::TFrm_GruenerPunkt(TDM_DB& dm, TDMQUERY& query, TDMGLOBAL& global, QStringList arguments,
                                     DsdWindowHooks hooks, QWidget* parent)
    : TFrm_Standard(parent), m_dm(dm), m_query(query), m_global(global), m_hooks(std::move(hooks)),
      m_start(dm, std::move(arguments))
{
    setObjectName(QStringLiteral("Frm_GruenerPunkt"));
    setWindowTitle(QStringLiteral("DSD-Meldung "));
    DesignWidth = 790;
    DesignHeight = 590;

    auto* all = new QVBoxLayout(Client);
    auto* bar = new QToolBar(Client);
    DatenaufbereitungAct = bar->addAction(QStringLiteral("Datenaufbereitung"));
    DatenaufbereitungAct->setObjectName(QStringLiteral("Datenaufbereitung"));
    BB_Drucken = new QPushButton(QStringLiteral("Drucken"), bar);
    BB_Drucken->setObjectName(QStringLiteral("BB_Drucken"));
    bar->addWidget(BB_Drucken);
    DiskettenausgabeAct = bar->addAction(QStringLiteral("Diskettenausgabe"));
    DiskettenausgabeAct->setObjectName(QStringLiteral("Diskettenausgabe"));
    DiskettenausgabeAct->setVisible(false);
    BB_Export = new QPushButton(QStringLiteral("EXCEL-Export"), bar);
    BB_Export->setObjectName(QStringLiteral("BB_Export"));
    bar->addWidget(BB_Export);
    all->addWidget(bar);

    auto* panel = new QGroupBox(Client);
    panel->setObjectName(QStringLiteral("PN_Kriterien"));
    auto* grid = new QGridLayout(panel);
    auto* titel = new QLabel(QStringLiteral("Der Grüne Punkt - Duales System Deutschland AG"), panel);
    QFont f = titel->font();
    f.setBold(true);
    titel->setFont(f);
    grid->addWidget(titel, 0, 0, 1, 5);
    LB_Link = new QLabel(QStringLiteral("Duales System Deutschland"), panel);
    LB_Link->setObjectName(QStringLiteral("LB_Link"));
    LB_Link->setCursor(Qt::PointingHandCursor);
    // A QLabel has no signal for a double click or for hovering, so both are picked up in
    // eventFilter().
    LB_Link->installEventFilter(this);
    grid->addWidget(LB_Link, 0, 5);

    auto* modus = new QGroupBox(QStringLiteral("Aufbereitungsmodus"), panel);
    auto* ml = new QVBoxLayout(modus);
    RG_Modus = new QButtonGroup(this);
    const QStringList texte{QStringLiteral("Als Summe je Materialart"), QStringLiteral("Als Einzelpositionen")};
    for (int i = 0; i < texte.size(); ++i) {
        auto* r = new QRadioButton(texte[i], modus);
        // The index becomes the button's id, which DatenaufbereitungExecute() casts to Modus; the
        // order of the texts must therefore follow the values of that enum.
        RG_Modus->addButton(r, i);
        ml->addWidget(r);
    }
    RG_Modus->button(0)->setChecked(true);
    grid->addWidget(modus, 1, 5, 4, 1);

    auto datum = [&](const char* name) {
        auto* e = new QDateEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        return e;
    };
    grid->addWidget(new QLabel(QStringLiteral("Belegdatum"), panel), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Von"), panel), 1, 1);
    DE_Von = datum("DE_Von");
    grid->addWidget(DE_Von, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("bis"), panel), 1, 3);
    DE_Bis = datum("DE_Bis");
    grid->addWidget(DE_Bis, 1, 4);
    // activate() sets both dates again, so a change made before it does not last.
    const auto [von, bis] = monatsgrenzen(QDate::currentDate());
    DE_Von->setDate(von);
    DE_Bis->setDate(bis);

    // A criterion row: two edits, each with its pick button and F4.
    auto bereich = [&](int row, const QString& caption, const QString& liste, QLineEdit*& a, QLineEdit*& b,
                       const char* nameA, const char* nameB, const QString& defA, const QString& defB) {
        grid->addWidget(new QLabel(caption, panel), row, 0);
        auto edit = [&](const char* name, const QString& def, int column) {
            auto* box = new QWidget(panel);
            auto* hl = new QHBoxLayout(box);
            hl->setContentsMargins(0, 0, 0, 0);
            auto* e = new QLineEdit(def, box);
            e->setObjectName(QString::fromLatin1(name));
            auto* pb = new QToolButton(box);
            pb->setObjectName(QStringLiteral("SB_") + QString::fromLatin1(name));
            pb->setText(QStringLiteral("…"));
            // Keeps the keyboard focus where it is when the button is clicked.
            pb->setFocusPolicy(Qt::NoFocus);
            hl->addWidget(e);
            hl->addWidget(pb);
            // Edit and list name are captured by value, because the handlers run long after this
            // call and its references have ended.
            connect(pb, &QToolButton::clicked, this, [this, e, liste] { pickInto(e, liste); });
            kh::onF4(e, [this, e, liste] { pickInto(e, liste); });
            grid->addWidget(box, row, column);
            return e;
        };
        a = edit(nameA, defA, 2);
        grid->addWidget(new QLabel(QStringLiteral("bis"), panel), row, 3);
        b = edit(nameB, defB, 4);
    };
    // The second text is the key handed to the pick hook; programHooks() tests for WGR and Kunden
    // and leaves ADGR to its last branch.
    bereich(2, QStringLiteral("Warengruppe"), QStringLiteral("WGR"), E_VonWGR, E_BisWGR, "E_VonWGR", "E_BisWGR",
            QStringLiteral("0"), QStringLiteral("9999"));
    bereich(3, QStringLiteral("Kunden-Nr"), QStringLiteral("Kunden"), E_VonKunde, E_BisKunde, "E_VonKunde",
            "E_BisKunde", QStringLiteral("0"), QStringLiteral("999999"));
    bereich(4, QStringLiteral("Adressgruppe"), QStringLiteral("ADGR"), E_VonAGR, E_BisAGR, "E_VonAGR", "E_BisAGR",
            QStringLiteral("0"), QStringLiteral("9999"));
    all->addWidget(panel);

    DBG_Daten = new DBGrid(Client);
    DBG_Daten->setObjectName(QStringLiteral("DBG_Daten"));
    DBG_Daten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG_Daten->setAlternatingRowColors(true);
    m_model = std::make_unique<kh::db::DataSetModel>(m_query.Qy_GruenerPunkt);
    DBG_Daten->setModel(m_model.get());
    // Stays hidden until DatenaufbereitungExecute() has run through once.
    DBG_Daten->hide();
    all->addWidget(DBG_Daten, 1);
    // A reset can bring other columns, so the grid setup is repeated after each one.
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] {
        kh::SetDatengrid(DBG_Daten, QStringLiteral("#,###0.000"));
        updatePrint();
    });
    // Rows can also arrive without a reset, and printing has to become available then too.
    connect(m_model.get(), &QAbstractItemModel::rowsInserted, this, [this] { updatePrint(); });

    // The outer tag is empty because the steps inside carry their own, GP-(4) and GP-(51).
    connect(DatenaufbereitungAct, &QAction::triggered, this,
            [this] { kh::runTagged(QString(), [&] { DatenaufbereitungExecute(); }); });
    connect(DiskettenausgabeAct, &QAction::triggered, this, [this] { DiskettenausgabeExecute(); });
    connect(BB_Drucken, &QPushButton::clicked, this,
            [this] { kh::runTagged(QStringLiteral("GP-(6)"), [&] { BB_DruckenClick(); }); });
    connect(BB_Export, &QPushButton::clicked, this,
            [this] { kh::runTagged(QString(), [&] { BB_ExportClick(); }); });

    kh::runTagged(QStringLiteral("GP-(1)"), [&] {
        // This return leaves only the lambda: m_created stays false, the plain title remains, and
        // updatePrint() below still runs.
        if (!m_start.Erstellen())
            return;
        m_dm.HilfeKontext = HelpContext;
        setWindowTitle(QStringLiteral("DSD-Meldung - ") + m_start.mandantName() + QStringLiteral(" - ")
                       + m_start.user());
        m_created = true;
    });
    updatePrint();
}

// Covers a window destroyed without having been closed; after an earlier close the call returns at
// once. The model still exists here, as members go only after this body.
TFrm_GruenerPunkt::~TFrm_GruenerPunkt()
{
    FormClose();
}

// Once activated, further calls return true straight away. A refusal by Aktivieren() leaves
// m_activated false, so a later call asks again.
bool TFrm_GruenerPunkt::activate()
{
    if (m_activated)
        return true;
    bool ok = false;
    kh::runTagged(QStringLiteral("GP-(2)"), [&] {
        if (!m_start.Aktivieren(MenuEntry, m_hooks.login))
            return;
        // From here on FormClose() has a database to close, so the flag is set ahead of the
        // remaining steps.
        m_activated = true;
        const auto [von, bis] = monatsgrenzen(QDate::currentDate());
        DE_Von->setDate(von);
        DE_Bis->setDate(bis);
        // The statements follow the engine of the tenant now open.
        m_query.LoadSQLScripte();
        ok = true;
    });
    return ok;
}

void TFrm_GruenerPunkt::FormActivate()
{
    TFrm_Standard::FormActivate();
    InitFormular(this);
}

void TFrm_GruenerPunkt::FormClose()
{
    if (m_closed)
        return;
    // Set before the work, so that the destructor does not repeat a close that failed halfway.
    m_closed = true;
    kh::runTagged(QStringLiteral("GP-(3)"), [&] {
        m_query.Qy_GruenerPunkt.Close();
        // Without an activation the database is left alone.
        if (m_activated)
            m_dm.CloseDatenbank();
    });
}

// Takes a snapshot of the inputs. The range limits stay texts as they stand in the edits, so the
// default 9999 arrives as a string.
DsdKriterien TFrm_GruenerPunkt::kriterien() const
{
    DsdKriterien k;
    k.vonDatum = DE_Von->date();
    k.bisDatum = DE_Bis->date();
    k.vonWgr = E_VonWGR->text();
    k.bisWgr = E_BisWGR->text();
    k.vonKunde = E_VonKunde->text();
    k.bisKunde = E_BisKunde->text();
    k.vonAdrGr = E_VonAGR->text();
    k.bisAdrGr = E_BisAGR->text();
    return k;
}

// Reads the criteria before asking, so the preparation and the calculated values work on the same
// set. Answering No skips only the preparation; the values are still calculated and the grid is
// shown.
void TFrm_GruenerPunkt::DatenaufbereitungExecute()
{
    const DsdKriterien k = kriterien();
    if (kh::askYesNo(QStringLiteral("Soll die Aufbereitung gestartet werden ?"))) {
        kh::withTag(QStringLiteral("GP-(4)"), [&] {
            WaitCursor wait;
            // checkedId() is -1 when no button is checked; max() turns that into 0, the sum per
            // material.
            Aufbereiten(m_query, Modus(std::max(0, RG_Modus->checkedId())), k);
        });
    }
    kh::withTag(QStringLiteral("GP-(51) "), [&] { WerteBerechnen(m_global, k); });
    DBG_Daten->show();
    updatePrint();
}

void TFrm_GruenerPunkt::BB_DruckenClick()
{
    kh::db::Query& q = m_query.Qy_GruenerPunkt;
    // An open result without rows is not printed; updatePrint() normally keeps the button disabled
    // in that case.
    if (q.Active() && q.RecordCount() == 0)
        return;
    // Calling an empty std::function throws, so a missing hook has to be tested for.
    if (m_hooks.print)
        m_hooks.print(q, QStringLiteral("GP_*.rtm"), QStringLiteral("Listen DSD"));
}

// Checks in turn that the query is open, that the user agrees, that there are rows and that a file
// was chosen; the first one to fail ends the export before anything is written.
void TFrm_GruenerPunkt::BB_ExportClick()
{
    kh::withTag(QStringLiteral("GP-(10) "), [&] {
        kh::db::Query& q = m_query.Qy_GruenerPunkt;
        if (!q.Active()) {
            kh::showInformation(QStringLiteral("Daten bitte erst aufbereiten !"));
            return;
        }
        if (kh::prompts().show(kh::PromptKind::Confirmation, {}, QStringLiteral("Mit dem Export beginnen ?"),
                               kh::PromptOk | kh::PromptCancel)
            != kh::PromptOk)
            return;
        if (q.RecordCount() == 0) {
            kh::showInformation(QStringLiteral("Keine Daten vorhanden !"));
            return;
        }
        // A missing hook counts like a cancelled file dialog.
        const std::optional<QString> file = m_hooks.exportFile ? m_hooks.exportFile(m_dm.ExportVerzeichnis) : std::nullopt;
        if (!file || file->trimmed().isEmpty())
            return;
        QString name = *file;
        // Only a name without a suffix is extended: Meldung becomes Meldung.xlsx, while
        // Meldung.xls stays as it is.
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".xlsx");
        // Rows come from the grid's model and the column choice from the grid, not from the query
        // directly.
        kh::exportGridRows(*DBG_Daten->model(), kh::shownColumns(*DBG_Daten), kh::GridExportFormat::Excel, name);
        kh::showInformation(QStringLiteral("Daten wurden exportiert"));
    });
}

void TFrm_GruenerPunkt::DiskettenausgabeExecute()
{
    kh::showInformation(QStringLiteral("Programm noch nicht verfügbar!"));
}

// Serves both the pick button and F4. Without a key the edit keeps its text.
void TFrm_GruenerPunkt::pickInto(QLineEdit* edit, const QString& list)
{
    if (!m_hooks.pick)
        return;
    if (const std::optional<QString> key = m_hooks.pick(list))
        edit->setText(*key);
}

void TFrm_GruenerPunkt::updatePrint()
{
    kh::db::Query& q = m_query.Qy_GruenerPunkt;
    // Active() is tested first, so that only an open query is asked for its count.
    BB_Drucken->setEnabled(q.Active() && m_dm.Get_QueryRecordcount(q) > 0);
}

// Reacts to the label's events without consuming them; the base class decides on the result for
// every event.
bool TFrm_GruenerPunkt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LB_Link) {
        if (event->type() == QEvent::MouseButtonDblClick && m_hooks.openAddress)
            m_hooks.openAddress(Adresse);
        if (event->type() == QEvent::Enter)
            LB_Link->setStyleSheet(QStringLiteral("color: palette(link);"));
        if (event->type() == QEvent::Leave)
            LB_Link->setStyleSheet(QStringLiteral("color: black;"));
    }
    return TFrm_Standard::eventFilter(watched, event);
}

// The window keeps references to dm and both modules, so these must exist beforehand and outlive
// it.
std::unique_ptr<TFrm_GruenerPunkt> createDsdWindow(TDM_DB& dm, const QStringList& arguments, DsdWindowHooks hooks)
{
    if (!DMQUERY || !DMGLOBAL)
        throw std::logic_error("KHDSD: modules missing");
    return std::make_unique<TFrm_GruenerPunkt>(dm, *DMQUERY, *DMGLOBAL, arguments, std::move(hooks));
}

// The login hook is not set here and stays empty unless the caller fills it.
DsdWindowHooks programHooks()
{
    DsdWindowHooks h;
    h.pick = [](const QString& list) -> std::optional<QString> {
        QVariant r;
        if (list == QLatin1String("WGR"))
            PG_SucheWGR(r);
        else if (list == QLatin1String("Kunden"))
            PG_SucheKunden(r);
        else
            PG_SucheADGR(r);
        // Null and empty both mean that nothing was chosen, so pickInto() does not wipe the edit.
        if (r.isNull() || r.toString().isEmpty())
            return std::nullopt;
        return r.toString();
    };
    h.print = [](kh::db::DataSet& data, const QString& mask, const QString& title) {
        // The source lives only for this call, so the dialog must not use the pointer after
        // returning.
        kh::report::DataSetSource source(data);
        ZeigeDruckDialog(&source, &DMGLOBAL->Qy_Werte, mask, title);
    };
    h.exportFile = [](const QString& dir) -> std::optional<QString> {
        const QString f = QFileDialog::getSaveFileName(nullptr, QString(), dir, QStringLiteral("EXCEL (*.xlsx);;Alle Dateien (*.*)"));
        // Cancelling gives an empty name.
        if (f.isEmpty())
            return std::nullopt;
        return f;
    };
    h.openAddress = [](const QString& address) { kh::WWWClient(nullptr, address); };
    return h;
}

} // namespace kh::khdsd
