/*
 * Shows and edits the supplement of one document, with the type letter deciding which of six pages
 * appears and which data it prepares. The constructor builds all controls, then attaches a
 * listener, detaches the lines' own rules and fills in built-in calculations where the environment
 * supplies none; page-specific work waits for the first show. Controls bind straight to the
 * caller's data sets, while the extra-cost and freight pages share a working table in memory.
 * Closing runs through CloseQuery, which settles pending edits, and then schliessen, which runs
 * once whichever way the window ends.
 */
#include "documents/ui/Tfrm_BelegZ.h"

#include "documents/DocumentModuleRules.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/LineArithmetic.h"
#include "documents/SupplementCalculations.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/IniFile.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetGuards.h"
#include "core/db/DataSetModel.h"
#include "core/db/MemTable.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/GridCursor.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetEvent;

// The one shared environment, built on first use and handed out by reference so that it can be set
// up in place. The window works on a copy of it, but PosModell reads this object directly each
// time it needs the line rules.
BelegZusatzUmgebung& belegZusatzUmgebung()
{
    static BelegZusatzUmgebung umgebung;
    return umgebung;
}

namespace {

// Error tag for the steps of aktivieren that prepare the page and find the supplement.
const QString kTag2 = QStringLiteral("BEZ-(2) ");

// Columns of the lines grid: field, title, editable.
struct PosSpalte
{
    const char* feld;
    const char* titel;
    bool editierbar;
};
// The order here is the order on screen. The titles also act as keys: aktivieren compares header
// texts to hide the price or the freight columns, so a title changed here must be changed there as
// well.
const PosSpalte kPosSpalten[] = {
    {"BP_ART", "A", false},           {"BP_HAUPTARTIKEL", "Artikel-Nr.", false},
    {"BP_BEZEICHNUNG", "Artikelbezeichnung", false}, {"BP_KART_ANZAHL", "Kolli", false},
    {"BP_KJEP", "Kolli/Pal", true},   {"BP_MENGE", "Menge", false},
    {"BP_MASSE", "Gewicht", false},   {"BP_EINZELPREIS", "Einzelpreis", false},
    {"BP_NETTO", "Netto", false},     {"BP_LPREIS", "L-Preis", false},
    {"BP_LWERT", "L-Wert", false},    {"BP_EKPREIS", "EK-Preis", true},
    {"BP_PROVISION", "Prov%", true},  {"BP_DSDFAKT", "Fracht%", false},
    {"BP_DSDPREIS", "Frachtanteil", false},
};

// Columns of the working table of the lines on the extra-cost and the freight page.
struct KalkSpalte
{
    const char* feld;
    const char* titel;
};
// K_LWERT and K_PREIS appear in both column sets under different titles: storage value and price
// here, freight percentage and freight share on the freight page. Both pages use the same working
// table, so one calculation's results overwrite the other's.
const KalkSpalte kNebenkostenSpalten[] = {
    {"POSNR", "PosNr"},      {"PARTIE", "Partie"},      {"ARTIKEL", "Artikel"},
    {"BEZEICHNUNG", "Bezeichnung"}, {"EPREIS", "E.-Preis"}, {"LPREIS", "L. Preis"},
    {"LWERT", "L.Wert"},     {"K_LWERT", "k.Lagerwert"}, {"K_PREIS", "k.Lagerpreis"},
};
const KalkSpalte kFrachtSpalten[] = {
    {"POSART", "A"},         {"POSNR", "PosNr"},        {"ARTIKEL", "Artikel"},
    {"BEZEICHNUNG", "Bezeichnung"}, {"KOLLI", "Kolli"},  {"KJEP", "Kolli/Pal."},
    {"ANZPAL", "Paletten"},  {"K_LWERT", "Fracht%"},    {"K_PREIS", "Frachtanteil"},
};

// N is deduced from the array, so a column can be added to a table without keeping a count. The
// parent is the grid that will show the model, which frees it with the grid unless setKalkPos
// deletes it earlier.
template<std::size_t N>
kh::db::DataSetModel* kalkModell(DataSet& ds, const KalkSpalte (&spalten)[N], QObject* parent)
{
    auto* m = new kh::db::DataSetModel(ds, parent);
    // The working table is filled by calculations; its grids are for looking at the results.
    m->setReadOnly(true);
    QStringList felder;
    for (const KalkSpalte& s : spalten) {
        felder << QLatin1String(s.feld);
        m->setColumnTitle(QLatin1String(s.feld), QString::fromUtf8(s.titel));
    }
    m->setColumns(felder);
    return m;
}

// The lines grid: only "Kolli/Pal", "EK-Preis" and "Prov%" take input; a
// changed percentage or purchase price recomputes the line net and the
// document totals in one transaction (the line's own rules are detached).
class PosModell : public kh::db::DataSetModel
{
public:
    // kopf may be null. An edited line is then still stored, but no document totals are recomputed
    // and the line rules fall back to the general ones.
    PosModell(DataSet& pos, DataSet* kopf, QObject* parent)
        : DataSetModel(pos, parent)
        , m_kopf(kopf)
    {
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Drops whatever edit permission the base model grants and gives it back for the listed
        // fields alone, so a new column stays read-only until its field is added to m_editierbar.
        Qt::ItemFlags fl = DataSetModel::flags(index) & ~Qt::ItemIsEditable;
        const int f = fieldIndexOfColumn(index.column());
        if (f >= 0 && m_editierbar.contains(dataSet().fields(f).key()))
            fl |= Qt::ItemIsEditable;
        return fl;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        const int f = fieldIndexOfColumn(index.column());
        // Repeats the check of flags(), because setData can also be called from code that never
        // asked for the flags.
        if (f < 0 || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        DataSet& ds = dataSet();
        const QString key = ds.fields(f).key();
        // The whole change as one unit, since it touches both the line and the document header.
        // Fields read and write the current record, so the cursor has to move to the edited row
        // before Edit.
        const auto schreiben = [&] {
            ds.moveTo(index.row());
            ds.Edit();
            ds.fields(f).setValue(value);
            // Provision and purchase price feed into the net. Kolli per pallet does not, so
            // changing it just stores the value.
            const bool neuRechnen = key == u"BP_PROVISION" || key == u"BP_EKPREIS";
            if (neuRechnen && ds.FindField(QStringLiteral("BP_GESAMT")))
                ds.FieldByName(QStringLiteral("BP_NETTO")).setAsCurrency(lineNetRounded(ds, zeilenRegeln()));
            // The line is posted before the header totals are worked out, so that UpdateBelegWerte
            // does not start while the line is still in edit.
            ds.Post();
            if (neuRechnen && m_kopf && m_kopf->Active())
                UpdateBelegWerte(1, *m_kopf, ds);
        };
        runTagged(QString(), [&] {
            try {
                // The last argument is the clean-up for a failed action: it leaves edit mode and
                // rereads the lines, so the grid does not go on showing values that were not
                // stored.
                runAsOneAction(*ds.connection(), schreiben, [&] {
                    if (ds.isEditing())
                        ds.Cancel();
                    ds.Refresh();
                });
            } catch (...) {
                // Leaves no line in edit if the error got past the clean-up above, then passes the
                // error on to runTagged.
                if (ds.isEditing())
                    ds.Cancel();
                throw;
            }
        });
        return true;
    }

private:
    // The deductions the document's header charges its lines.
    LineCalcRules zeilenRegeln() const
    {
        // Fetched anew for each calculation, so a changed setting takes effect with the next edit.
        // Without a context function default rules apply; without an open header the line is
        // calculated from the provision option alone.
        const BelegZusatzUmgebung& u = belegZusatzUmgebung();
        const DocumentRulesContext c = u.context ? u.context() : DocumentRulesContext{};
        return m_kopf && m_kopf->Active() ? headerLineRules(*m_kopf, c) : lineCalcRules(QString(), c.stOption(StOpt::ProvisionInErzeugerpreis));
    }

    DataSet* m_kopf;
    const QStringList m_editierbar{QStringLiteral("BP_KJEP"), QStringLiteral("BP_EKPREIS"),
                                   QStringLiteral("BP_PROVISION")};
};

// Gives an empty string for a missing, closed or empty data set and for an unknown field, so
// callers can compare the text without checking any of these first.
QString feldText(DataSet* ds, const char* feld)
{
    if (!ds || !ds->Active() || ds->IsEmpty())
        return {};
    kh::db::Field* f = ds->FindField(QLatin1String(feld));
    return f ? f->asString().trimmed() : QString();
}

} // namespace

// The lines' edit and post rules, detached for the window's life.
struct Tfrm_BelegZ::Handler
{
    // Without lines there is nothing to detach and the optional stays empty. Otherwise the three
    // events stay detached for as long as this object lives; schliessen ends that by resetting it.
    explicit Handler(DataSet* pos)
    {
        if (pos)
            detached.emplace(*pos, std::initializer_list<kh::db::HandlersDetached::Slot>{
                                       &DataSet::BeforeEdit, &DataSet::BeforePost, &DataSet::AfterPost});
    }
    std::optional<kh::db::HandlersDetached> detached;
};

// Follows supplement and lines so that the page's controls are enabled as the data allow.
struct Tfrm_BelegZ::Beobachter : kh::db::DataSetListener
{
    explicit Beobachter(Tfrm_BelegZ& w)
        : w(w)
    {
    }
    void dataSetEvent(DataSet&, DataSetEvent event, const kh::db::Field*) override
    {
        // Changes of single fields are skipped, because binders and calculations write many in a
        // row. Other events, such as a move to another record, bring the controls up to date.
        if (event != DataSetEvent::FieldChanged)
            w.zustandAnpassen();
    }
    Tfrm_BelegZ& w;
};

// The order matters. The controls must exist before the listener is attached, since an event leads
// straight to zustandAnpassen, and before lesenPlatz, which sets the check boxes. The type is
// stored in upper case because all later comparisons use capitals. The environment is taken by
// value, so the functions added below, which hold this window's pointer, do not end up in the
// caller's copy.
Tfrm_BelegZ::Tfrm_BelegZ(Daten daten, QChar typ, BelegZusatzUmgebung umgebung, QWidget* parent)
    : QDialog(parent)
    , m_daten(daten)
    , m_typ(typ.toUpper())
    , m_umgebung(std::move(umgebung))
{
    setObjectName(QStringLiteral("frm_BelegZ"));
    setWindowTitle(QStringLiteral("Belegzusatzinformationen"));
    bauen();
    m_beobachter = std::make_unique<Beobachter>(*this);
    for (DataSet* ds : {m_daten.belegZ, m_daten.belegPos})
        if (ds)
            ds->addListener(m_beobachter.get());
    m_handler = std::make_unique<Handler>(m_daten.belegPos);
    eigeneRechnungen();
    lesenPlatz();
}

// Fills just the empty slots, so a calculation supplied from outside takes precedence over the
// built-in one. The functions check their data sets when they are called, not here, because a data
// set may be opened or closed while the window is up.
void Tfrm_BelegZ::eigeneRechnungen()
{
    m_kalkPos = std::make_unique<kh::db::MemTable>();
    m_kalkPos->setName(QStringLiteral("MD_KalkPos"));
    auto& u = m_umgebung;
    // Asked for at the moment of calculation, so no outdated rules are held in the functions that
    // capture it.
    const auto kontext = [this] { return m_umgebung.context ? m_umgebung.context() : DocumentRulesContext{}; };
    const auto verbindung = [this]() -> kh::db::Connection& { return *m_daten.belegPos->connection(); };
    if (!u.kalkPosOeffnen)
        u.kalkPosOeffnen = [this](Tfrm_BelegZ&) {
            if (!m_daten.belegPos)
                return;
            // The table is filled first and shown afterwards; setKalkPos then builds new models on
            // the finished table.
            KalkPosFuellen(*m_kalkPos, *m_daten.belegPos);
            setKalkPos(m_kalkPos.get());
        };
    if (!u.kalkPosSchliessen)
        u.kalkPosSchliessen = [this](Tfrm_BelegZ&) { m_kalkPos->Close(); };
    if (!u.nebenkostenKalkulieren)
        u.nebenkostenKalkulieren = [this](Tfrm_BelegZ&) {
            if (m_daten.beleg && m_daten.belegZ && m_kalkPos->Active())
                NebenkostenKalkulieren(*m_kalkPos, *m_daten.beleg, *m_daten.belegZ);
        };
    if (!u.ekPreiseAktualisieren)
        u.ekPreiseAktualisieren = [this, kontext, verbindung](Tfrm_BelegZ&) {
            if (m_daten.belegPos && m_kalkPos->Active())
                EKPreiseAktualisieren(verbindung(), *m_kalkPos, *m_daten.belegPos, kontext());
        };
    if (!u.frachtBerechnen)
        u.frachtBerechnen = [this](Tfrm_BelegZ&) {
            // Without an order row the rate stays 0 and the freight shares are still calculated,
            // with that rate.
            double satz = 0;
            if (m_daten.auftrag && m_daten.auftrag->Active() && !m_daten.auftrag->IsEmpty())
                satz = m_daten.auftrag->FieldByName(QStringLiteral("AU_FRACHTSATZ")).asFloat();
            if (m_kalkPos->Active())
                FrachtanteileBerechnen(*m_kalkPos, satz, CB_4->isChecked(), CB_3->isChecked());
        };
    if (!u.frachtUebernehmen)
        u.frachtUebernehmen = [this, verbindung](Tfrm_BelegZ&) {
            if (m_daten.belegPos && m_kalkPos->Active())
                FrachtanteileUebernehmen(verbindung(), *m_kalkPos, *m_daten.belegPos);
        };
    if (!u.preiskalkulation)
        u.preiskalkulation = [this, kontext, verbindung](Tfrm_BelegZ&) {
            if (!m_daten.beleg || !m_daten.belegPos || !m_daten.belegZ)
                return;
            QStringList zeilen;
            PreiskalkulationOptionen o;
            o.provisionBeruecksichtigen = CB_1->isChecked();
            o.umlageNachPaletten = CB_2->isChecked();
            // The calculation reports its steps in zeilen. They go to the log after a failure too,
            // before the error is passed on, so the user can see how far it got.
            try {
                Preiskalkulation(verbindung(), *m_daten.beleg, *m_daten.belegPos, *m_daten.belegZ, o, kontext(), zeilen);
            } catch (...) {
                for (const QString& z : std::as_const(zeilen))
                    protokoll(z);
                throw;
            }
            for (const QString& z : std::as_const(zeilen))
                protokoll(z);
        };
    if (!u.erzeugerRechnen)
        u.erzeugerRechnen = [this](Tfrm_BelegZ&) {
            if (m_daten.belegZ && m_daten.beleg)
                ErzeugerRechnen(*m_daten.belegZ, *m_daten.beleg);
        };
    if (!u.belegAktualisieren)
        u.belegAktualisieren = [this, verbindung](Tfrm_BelegZ&) {
            if (m_daten.belegZ && m_daten.beleg)
                BelegAktualisieren(verbindung(), *m_daten.beleg, *m_daten.belegZ);
        };
}

// The data sets belong to the caller and outlive the window, so everything here that points to
// them is detached while the members are still alive. A listener left behind would be called after
// its destruction.
Tfrm_BelegZ::~Tfrm_BelegZ()
{
    // No focus report reaches the window while its base destroys the children.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    for (DataSet* ds : {m_daten.belegZ, m_daten.belegPos})
        if (ds)
            ds->removeListener(m_beobachter.get());
    DBNavigator1->setDataSet(nullptr);
    // The working table goes with the window: its grids let go of it first.
    setKalkPos(nullptr);
    DBG_Pos->setModel(nullptr);
}

// Builds the control for a field, binds it and registers it. The prefix picks the data set:
// BE_NUMMER goes to the header, while BEZ_TEXT does not match "BE_" because its third character is
// Z, and falls through to the supplement. If that data set was not given, the binder is null and
// the control is created unbound, so the layout stays the same.
QWidget* Tfrm_BelegZ::feld(const QString& name, QWidget* parent, bool nurLesen)
{
    QWidget* w = nullptr;
    DataBinder* binder = name.startsWith(u"BE_") ? m_kopfBinder
        : name.startsWith(u"PA_")               ? m_partieBinder
        : name.startsWith(u"BP_")               ? m_posZBinder
                                                : m_zusatzBinder;
    if (name.startsWith(u"BEZ_CF") || name.startsWith(u"BEZ_CW") || name == u"BEZ_WN") {
        auto* c = new QCheckBox(parent);
        if (binder)
            binder->bind(c, name);
        w = c;
    } else if (name == u"BEZ_TEXT") {
        auto* t = new QPlainTextEdit(parent);
        if (binder)
            binder->bind(t, name);
        w = t;
    } else {
        auto* e = new QLineEdit(parent);
        if (binder)
            binder->bind(e, name);
        // Shown values only (the binder makes any editable field typeable).
        if (nurLesen)
            e->setFocusPolicy(Qt::NoFocus);
        w = e;
    }
    // Both registrations are relied on elsewhere: ZusatzAnlegen finds its first field by the name
    // "DBE_BEZ_P11", and eventFilter compares the watched control with entries of Felder.
    w->setObjectName(QStringLiteral("DBE_") + name);
    w->installEventFilter(this);
    Felder.insert(name, w);
    return w;
}

// Creates a button and registers it under its caption.
QPushButton* Tfrm_BelegZ::knopf(const QString& text, QWidget* parent, const std::function<void()>& aktion)
{
    auto* b = new QPushButton(text, parent);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would press one of
    // them. Here Enter moves from field to field.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [aktion] { aktion(); });
    Knoepfe.insert(text, b);
    return b;
}

// Common way to run a calculation: errors are reported under the shared handling, and the controls
// are brought up to date afterwards, as the calculation may have changed the supplement. An empty
// function does nothing.
void Tfrm_BelegZ::rechnen(const std::function<void(Tfrm_BelegZ&)>& rechnung)
{
    if (!rechnung)
        return;
    runTagged(QString(), [&] { rechnung(*this); });
    zustandAnpassen();
}

// The binders come first because feld() looks them up while the controls are being created. Each
// exists only if its data set was given. Header and lot are for display here, so their binders
// must not start an edit; supplement and line supplement keep the binder's default behaviour.
void Tfrm_BelegZ::bauen()
{
    if (m_daten.belegZ)
        m_zusatzBinder = new DataBinder(*m_daten.belegZ, this);
    if (m_daten.beleg) {
        m_kopfBinder = new DataBinder(*m_daten.beleg, this);
        m_kopfBinder->setAutoEdit(false);
    }
    if (m_daten.partie) {
        m_partieBinder = new DataBinder(*m_daten.partie, this);
        m_partieBinder->setAutoEdit(false);
    }
    if (m_daten.belegPosZ)
        m_posZBinder = new DataBinder(*m_daten.belegPosZ, this);

    auto* haupt = new QVBoxLayout(this);
    // Buttons and navigator.
    auto* oben = new QHBoxLayout;
    BB_Schliessen = knopf(QStringLiteral("Schließen"), this, [this] { close(); });
    BB_Drucken = knopf(QStringLiteral("Drucken"), this, [this] { drucken(); });
    BB_Info = knopf(QStringLiteral("Info"), this, [this] {
        if (m_umgebung.info)
            m_umgebung.info();
    });
    DBNavigator1 = new DBNavigator(this, DBNavigator::Moving);
    DBNavigator1->setDataSet(m_daten.belegPos);
    for (QWidget* w : {static_cast<QWidget*>(BB_Schliessen), static_cast<QWidget*>(BB_Drucken),
                       static_cast<QWidget*>(BB_Info), static_cast<QWidget*>(DBNavigator1)})
        oben->addWidget(w);
    oben->addStretch();
    haupt->addLayout(oben);

    // The document's values and the lot of the current line.
    auto* kopf = new QGridLayout;
    const std::pair<const char*, const char*> kopfFelder[] = {
        {"BE_NUMMER", "Beleg-Nr."},     {"BE_DATUM", "Datum"},        {"BE_NAME1", "Name 1"},
        {"BE_NAME2", "Name 2"},         {"BE_WARENWERT", "Warenwert"}, {"BE_PFANDWERT", "Pfandwert"},
        {"BE_WAEHRBEZ", "Währung"},     {"BE_WAEHRFAKT", "Faktor"},   {"BE_NETTO", "Nettowert"},
        {"BE_BRUTTO", "Bruttowert"},    {"BE_KOLLI", "KOLLI"}};
    int i = 0;
    for (const auto& [name, text] : kopfFelder) {
        // Four pairs of caption and field per row, each taking two grid columns. The entry with i
        // = 5, BE_PFANDWERT, lands in row 1 with its caption in column 2 and its field in column
        // 3.
        kopf->addWidget(new QLabel(QString::fromUtf8(text), this), i / 4, (i % 4) * 2);
        kopf->addWidget(feld(QLatin1String(name), this, true), i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    haupt->addLayout(kopf);
    GB_Partie = new QGroupBox(QStringLiteral("Partieinfo"), this);
    auto* pl = new QHBoxLayout(GB_Partie);
    pl->addWidget(new QLabel(QStringLiteral("kalk. EK"), GB_Partie));
    pl->addWidget(feld(QStringLiteral("PA_EKKALK"), GB_Partie, true));
    pl->addWidget(new QLabel(QStringLiteral("EK-Preis"), GB_Partie));
    pl->addWidget(feld(QStringLiteral("PA_EKPREIS"), GB_Partie, true));
    haupt->addWidget(GB_Partie);

    DBG_Pos = new DBGrid(this);
    DBG_Pos->setObjectName(QStringLiteral("DBG_Pos"));
    // Lets eventFilter see Enter before the grid does, to move along the columns.
    DBG_Pos->installEventFilter(this);
    if (m_daten.belegPos) {
        auto* modell = new PosModell(*m_daten.belegPos, m_daten.beleg, DBG_Pos);
        QStringList spalten;
        for (const PosSpalte& s : kPosSpalten) {
            spalten << QLatin1String(s.feld);
            modell->setColumnTitle(QLatin1String(s.feld), QString::fromUtf8(s.titel));
        }
        // A complaint also shows its reason and an addition for each line.
        if (m_typ == u'R') {
            spalten << QStringLiteral("BP_KZ1") << QStringLiteral("BP_KZ2");
            modell->setColumnTitle(QStringLiteral("BP_KZ1"), QStringLiteral("ReklGrund"));
            modell->setColumnTitle(QStringLiteral("BP_KZ2"), QStringLiteral("Zusatz"));
        }
        modell->setColumns(spalten);
        DBG_Pos->setModel(modell);
        followCursor(DBG_Pos, *m_daten.belegPos);
    }
    haupt->addWidget(DBG_Pos, 1);

    PC_Seiten = new QTabWidget(this);
    PC_Seiten->setObjectName(QStringLiteral("PC_Seiten"));
    // The order of these calls fixes the page numbers that aktivieren selects, 0 for "Erzeuger" to
    // 5 for "Reklamation". Inserting a page means adjusting the numbers there.
    PC_Seiten->addTab(bauenErzeuger(), QStringLiteral("Erzeuger"));
    PC_Seiten->addTab(bauenNebenkosten(), QStringLiteral("Nebenkosten"));
    PC_Seiten->addTab(bauenTexte(), QStringLiteral("Zusatztexte"));
    PC_Seiten->addTab(bauenFracht(), QStringLiteral("Frachkosten"));
    PC_Seiten->addTab(bauenKalkulation(), QStringLiteral("Kalkulation"));
    PC_Seiten->addTab(bauenReklamation(), QStringLiteral("Reklamation"));
    // Only the requested page is shown.
    PC_Seiten->tabBar()->hide();
    haupt->addWidget(PC_Seiten, 2);

    // The calculation log is filled while hidden; a double click on LB_Summe shows or hides it.
    MM_1 = new QPlainTextEdit(this);
    MM_1->setObjectName(QStringLiteral("MM_1"));
    MM_1->setReadOnly(true);
    MM_1->hide();
    haupt->addWidget(MM_1);
    resize(780, 640);
}







// Puts the working table into both grids, or empties them when ds is null. A view does not own its
// model, so the old one is taken out of the grid first and then deleted; otherwise each call would
// leave a model behind that still refers to the table. The grids must let go before the table is
// destroyed.
void Tfrm_BelegZ::setKalkPos(DataSet* ds)
{
    kalkPos = ds;
    for (DBGrid* g : {DBG_KalkPos, DBG_Fracht}) {
        QAbstractItemModel* alt = g->model();
        g->setModel(nullptr);
        delete alt;
        if (!ds)
            continue;
        g->setModel(g == DBG_Fracht ? kalkModell(*ds, kFrachtSpalten, g) : kalkModell(*ds, kNebenkostenSpalten, g));
    }
}

void Tfrm_BelegZ::protokoll(const QString& zeile)
{
    MM_1->appendPlainText(zeile);
}

void Tfrm_BelegZ::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events come again, for example when a minimised window is restored. The preparation may
    // create a supplement and hides columns, so it is done for the first one alone.
    if (!m_aktiviert) {
        m_aktiviert = true;
        aktivieren();
    }
}

// Prepares the page for the type. The supplement is created before the working table is opened and
// before the search, so that both already find it.
void Tfrm_BelegZ::aktivieren()
{
    runTagged(kTag2, [this] {
        int seite = -1;
        switch (m_typ.unicode()) {
        case ZusatzTyp::Erzeuger: seite = 0; break;
        case ZusatzTyp::Nebenkosten: seite = 1; break;
        case ZusatzTyp::Zusatztexte: seite = 2; break;
        case ZusatzTyp::Frachtkosten: seite = 3; break;
        case ZusatzTyp::Kalkulation: seite = 4; break;
        case ZusatzTyp::Reklamation: seite = 5; break;
        default: break;
        }
        // An unknown type leaves the tab widget on its current page.
        if (seite >= 0)
            PC_Seiten->setCurrentIndex(seite);
        // These three types get their supplement as soon as the window opens. A complaint does
        // not: its row is missing until the user asks for it, which is why zustandAnpassen enables
        // BB_Reklamation while there is none.
        if (m_typ == u'E' || m_typ == u'K' || m_typ == u'Z')
            ZusatzAnlegen();
        if ((m_typ == u'K' || m_typ == u'F') && m_umgebung.kalkPosOeffnen)
            m_umgebung.kalkPosOeffnen(*this);
        // The freight page needs the freight columns and hides prices and provision; every other
        // type hides the freight columns instead. The columns are found by title because their
        // position depends on the column table.
        if (m_typ == u'F' && DBG_Pos->model()) {
            for (int c = 0; c < DBG_Pos->model()->columnCount(); ++c) {
                const QString titel = DBG_Pos->model()->headerData(c, Qt::Horizontal).toString();
                if (titel == u"L-Wert" || titel == u"L-Preis" || titel == u"Prov%" || titel == u"EK-Preis")
                    DBG_Pos->setColumnHidden(c, true);
            }
        } else if (DBG_Pos->model()) {
            for (int c = 0; c < DBG_Pos->model()->columnCount(); ++c) {
                const QString titel = DBG_Pos->model()->headerData(c, Qt::Horizontal).toString();
                if (titel == u"Fracht%" || titel == u"Frachtanteil")
                    DBG_Pos->setColumnHidden(c, true);
            }
        }
        if (m_typ == u'C' && m_daten.belegPosZ && !m_daten.belegPosZ->Active())
            m_daten.belegPosZ->Open();
    });
    runTagged(QStringLiteral("BEZ-(0) "), [this] {
        // An empty text in the ini file, or a list shorter than the labels, keeps the caption set
        // when the page was built.
        const QStringList texte = kostenTexte(m_umgebung.iniDatei);
        for (int n = 0; n < Lb_Kost.size(); ++n)
            if (!texte.value(n).isEmpty())
                Lb_Kost[n]->setText(texte.value(n));
    });
    runTagged(kTag2, [this] {
        // A supplement that is still in edit, such as one just created, is already the right row;
        // searching would move away from it.
        if (m_daten.belegZ && m_daten.belegZ->Active() && !m_daten.belegZ->isEditing())
            belegZusatzSuchen(*m_daten.belegZ, m_typ);
    });
    BB_Drucken->setEnabled(m_typ == u'F');
    zustandAnpassen();
}

// Creates the supplement for the current type if belegZusatzAnlegen finds that necessary. The tag
// names the type in an error message, the inner tag the creation itself.
void Tfrm_BelegZ::ZusatzAnlegen()
{
    if (!m_daten.belegZ || !m_daten.beleg)
        return;
    const QString tag = m_typ == u'E' ? QStringLiteral("BEZ-(8) ")
        : m_typ == u'K'                ? QStringLiteral("BEZ-(16) ")
        : m_typ == u'Z'                ? QStringLiteral("BEZ-(20) ")
        : m_typ == u'C'                ? QStringLiteral("BEZ-(28) ")
        : m_typ == u'R'                ? QStringLiteral("BEZ-(32) ")
                                       : QStringLiteral("BEZ-(1) ");
    runTagged(tag, [this] {
        // A copy, so that defaults read from the ini file for type C apply to this call and do not
        // remain in the environment.
        ZusatzVorgaben vorgaben = m_umgebung.vorgaben;
        if (m_typ == u'C')
            vorgaben.zusatzkosten = zusatzkostenVorgaben(m_umgebung.iniDatei);
        const ZusatzAnlage a = withTag(QStringLiteral("BEZ-(01) "), [&] {
            return belegZusatzAnlegen(*m_daten.belegZ, *m_daten.beleg, m_typ, vorgaben);
        });
        // The focus jumps to the first amount just for a newly created row; an existing one leaves
        // it where the user put it.
        if (a == ZusatzAnlage::Angelegt && m_typ == u'C')
            if (auto* erste = GB_Umlage->findChild<QLineEdit*>(QStringLiteral("DBE_BEZ_P11")))
                erste->setFocus();
    });
    zustandAnpassen();
}

// Derives the enabled state from the data alone, so it can be called at any time and as often as
// needed. A row counts if its type matches after trimming and upper-casing and its number is not
// 0: for type R, "r " with number 5 counts, "R" with number 0 does not. The && chain tests for
// null, closed and empty before any field is read.
void Tfrm_BelegZ::zustandAnpassen()
{
    DataSet* z = m_daten.belegZ;
    const bool zeileDerArt = z && z->Active() && !z->IsEmpty()
        && z->FieldByName(QStringLiteral("BEZ_TYP")).asString().trimmed().toUpper() == QString(m_typ)
        && z->FieldByName(QStringLiteral("BEZ_NUMMER")).asInteger() != 0;
    if (m_typ == u'R') {
        // Button and panel are opposites: either a complaint can be created or the existing one
        // can be edited.
        BB_Reklamation->setEnabled(!zeileDerArt);
        PN_Reklamation->setEnabled(zeileDerArt);
    }
    if (m_typ == u'C') {
        GB_Umlage->setEnabled(zeileDerArt);
        // Costs per line apply to article lines. For other lines, or without any line, the group
        // is disabled and the title of GB_Partie is cleared; an article name is cut to 30
        // characters for it.
        const bool artikel = feldText(m_daten.belegPos, "BP_POSART").toUpper() == u"A";
        GB_PosKosten->setEnabled(artikel);
        GB_Partie->setTitle(artikel ? feldText(m_daten.belegPos, "BP_BEZEICHNUNG").left(30) : QString());
    }
}

void Tfrm_BelegZ::positionsZusatzSpeichern()
{
    DataSet* pz = m_daten.belegPosZ;
    if (!pz || !pz->isEditing())
        return;
    // A line supplement that cannot be stored stays in edit, and the user is told why.
    runTagged(QString(), [pz] { pz->Post(); });
}

// Copies the selected customer into the supplement and stores it at once, together with any edits
// already pending in that row. If the search returns null, nothing is changed.
void Tfrm_BelegZ::kundendatenLesen()
{
    if (!m_umgebung.sucheKunde || !m_daten.belegZ)
        return;
    runTagged(QStringLiteral("BEZ-(24) "), [this] {
        DataSet* kd = m_umgebung.sucheKunde();
        if (!kd)
            return;
        DataSet& z = *m_daten.belegZ;
        if (!z.isEditing())
            z.Edit();
        const auto k = [kd](const char* feld) { return kd->FieldByName(QLatin1String(feld)).asString().trimmed(); };
        // The ten values overwrite what the fields held, empty ones included. Country and postcode
        // are joined with a hyphen: "D" and "20095" give "D-20095".
        const std::pair<const char*, QString> werte[] = {
            {"BEZ_P11", k("KD_NAME1")},
            {"BEZ_P12", k("KD_NAME2")},
            {"BEZ_P13", k("KD_STRASSE")},
            {"BEZ_P14", k("KD_ORT")},
            {"BEZ_P15", k("KD_LKZ") + u'-' + k("KD_PLZ")},
            {"BEZ_P21", k("KD_BEM1")},
            {"BEZ_P22", k("KD_BEM2")},
            {"BEZ_P23", k("KD_ILN")},
            {"BEZ_P24", k("KD_EG_UST_ID")},
            {"BEZ_P25", k("KD_STEUERNUMMER")}};
        for (const auto& [feld, wert] : werte)
            z.FieldByName(QLatin1String(feld)).setValue(wert);
        z.Post();
    });
}

// Passes on the open data sets. Missing or closed ones are left out, so the receiver cannot tell a
// data set by its position in the list.
void Tfrm_BelegZ::drucken()
{
    if (!m_umgebung.drucken)
        return;
    QList<DataSet*> daten;
    for (DataSet* ds : {m_daten.belegPos, m_daten.belegPosZ, m_daten.beleg, m_daten.belegZ, m_daten.auftrag,
                        m_daten.partie})
        if (ds && ds->Active())
            daten << ds;
    runTagged(QString(), [&] { m_umgebung.drucken(daten, QStringLiteral("KALK*.rtm")); });
}

// Answers whether the window may close. "No" discards the changes and closes as well; it does not
// keep the window open. What runTagged returns is passed on, so a failed Post can stop the closing
// and the input is not lost.
bool Tfrm_BelegZ::CloseQuery()
{
    DataSet* z = m_daten.belegZ;
    if (!z || !z->isEditing())
        return true;
    const bool speichern = askYesNo(QStringLiteral("Änderungen speichern ?"));
    return runTagged(QStringLiteral("BEZ-(4) "), [&] {
        if (speichern)
            z->Post();
        else
            z->Cancel();
    });
}

// The closing work, guarded by m_geschlossen because closeEvent and done can both lead here. The
// working table is closed and its models are removed before the edits are settled.
void Tfrm_BelegZ::schliessen()
{
    if (m_geschlossen)
        return;
    m_geschlossen = true;
    runTagged(QStringLiteral("BEZ-(4) "), [this] {
        if (m_umgebung.kalkPosSchliessen)
            m_umgebung.kalkPosSchliessen(*this);
        setKalkPos(nullptr);
        DataSet* z = m_daten.belegZ;
        // CloseQuery has normally ended the edit by now; this catches a supplement that went back
        // into edit since then.
        if (z && z->isEditing()) {
            if (askYesNo(QStringLiteral("Änderungen speichern ?")))
                z->Post();
            else
                z->Cancel();
        }
        // Must come before the Close below, so that pending input on the line supplement is posted
        // first. For type C the data set was opened by aktivieren if it was closed.
        positionsZusatzSpeichern();
        if (m_typ == u'C' && m_daten.belegPosZ && m_daten.belegPosZ->Active())
            m_daten.belegPosZ->Close();
    });
    // Ends the detachment of the lines' rules now rather than when the window is destroyed.
    m_handler.reset();
    schreibenPlatz();
}

// The close button of the window frame and "Schließen" arrive here. QDialog::closeEvent then calls
// reject and so done, which sees m_geschlossen set and does not ask the user a second time.
void Tfrm_BelegZ::closeEvent(QCloseEvent* event)
{
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    schliessen();
    QDialog::closeEvent(event);
}

// Escape ends the dialog through reject and reaches this without a closeEvent, so the same
// question and closing work are needed here. Returning without calling the base keeps the dialog
// open and exec running.
void Tfrm_BelegZ::done(int result)
{
    if (!m_geschlossen) {
        if (!CloseQuery())
            return;
        schliessen();
    }
    QDialog::done(result);
}

void Tfrm_BelegZ::lesenPlatz()
{
    if (m_umgebung.iniDatei.isEmpty())
        return;
    const IniFile ini(m_umgebung.iniDatei);
    const QString s = QStringLiteral("BELEGZUSATZ");
    // Without a stored width, as on the first start, the size set in bauen stays. The check boxes
    // are read in either case.
    if (ini.hasKey(s, QStringLiteral("Width")))
        setGeometry(ini.readInteger(s, QStringLiteral("Left")), ini.readInteger(s, QStringLiteral("Top")),
                    ini.readInteger(s, QStringLiteral("Width")), ini.readInteger(s, QStringLiteral("Height")));
    CB_1->setChecked(ini.readBool(s, QStringLiteral("CB_1")));
    CB_2->setChecked(ini.readBool(s, QStringLiteral("CB_2")));
    CB_3->setChecked(ini.readBool(s, QStringLiteral("CB_3")));
}

void Tfrm_BelegZ::schreibenPlatz()
{
    if (m_umgebung.iniDatei.isEmpty())
        return;
    IniFile ini(m_umgebung.iniDatei);
    const QString s = QStringLiteral("BELEGZUSATZ");
    // geometry() leaves out the window frame, just as setGeometry in lesenPlatz does. Mixing in
    // pos() or frameGeometry() would shift the window a little each time it is opened.
    const QRect r = geometry();
    ini.writeInteger(s, QStringLiteral("Left"), r.x());
    ini.writeInteger(s, QStringLiteral("Top"), r.y());
    ini.writeInteger(s, QStringLiteral("Width"), r.width());
    ini.writeInteger(s, QStringLiteral("Height"), r.height());
    ini.writeBool(s, QStringLiteral("CB_1"), CB_1->isChecked());
    ini.writeBool(s, QStringLiteral("CB_2"), CB_2->isChecked());
    ini.writeBool(s, QStringLiteral("CB_3"), CB_3->isChecked());
    ini.save();
}

// Handles the fields made by feld(), the lines grid and LB_Summe. Returning true swallows the
// event; the colouring on focus falls through so that the control still gets its focus event.
bool Tfrm_BelegZ::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LB_Summe && event->type() == QEvent::MouseButtonDblClick) {
        MM_1->setVisible(!MM_1->isVisible());
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        // Marks the line edit that has the focus, unless it is read-only. Leaving it clears the
        // whole style sheet, so a field must not carry a style sheet of its own.
        if (auto* e = qobject_cast<QLineEdit*>(watched); e && !e->isReadOnly())
            e->setStyleSheet(QStringLiteral("background-color: yellow;"));
    } else if (event->type() == QEvent::FocusOut) {
        if (auto* e = qobject_cast<QLineEdit*>(watched))
            e->setStyleSheet(QString());
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter in this cost field goes back to the grid, where the next line can be chosen. On
        // pages without the field the lookup gives null and never matches.
        if (enter && watched == Felder.value(QStringLiteral("BP_KOST5"))) {
            DBG_Pos->setFocus();
            return true;
        }
        // The complaint's explanation moves on with Enter like every field; its
        // caption tells the user that Ctrl+Enter starts a new line.
        if (enter && watched == Felder.value(QStringLiteral("BEZ_TEXT"))) {
            if (key->modifiers() & Qt::ControlModifier)
                static_cast<QPlainTextEdit*>(watched)->insertPlainText(QStringLiteral("\n"));
            else
                focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (enter && watched == DBG_Pos && DBG_Pos->model()) {
            // Enter moves along the columns, wrapping at both ends.
            const int n = DBG_Pos->model()->columnCount();
            const QModelIndex cur = DBG_Pos->currentIndex();
            if (n > 0) {
                int c = cur.isValid() ? cur.column() : 0;
                for (int i = 0; i < n; ++i) {
                    // Backwards adds n - 1 instead of subtracting 1, so the remainder never
                    // becomes negative. With 15 columns and the two freight columns 13 and 14
                    // hidden, Enter in column 12 steps over both to 0, and Shift+Enter in column 0
                    // goes to 12. The loop makes at most n steps, so it ends even if all columns
                    // are hidden.
                    c = (c + ((key->modifiers() & Qt::ShiftModifier) ? n - 1 : 1)) % n;
                    if (!DBG_Pos->isColumnHidden(c))
                        break;
                }
                DBG_Pos->setCurrentIndex(DBG_Pos->model()->index(cur.isValid() ? cur.row() : 0, c));
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Takes Enter that no control has used and turns it into a move to the next field, or the previous
// one with Shift. The base class is not called for it, as QDialog would press the default button.
// In a multi-line text the focus stays put.
void Tfrm_BelegZ::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!qobject_cast<QPlainTextEdit*>(focusWidget()))
            focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    QDialog::keyPressEvent(event);
}

// Opens the window modally and returns its result once it is closed. The data sets stay with the
// caller and must remain valid until then; the window works on a copy of the shared environment
// and is destroyed on return.
int BelegZUSATZ(DataSet* auftrag, DataSet* beleg, DataSet* belegPos, QChar typ, DataSet* belegPosZ, DataSet* belegZ,
                DataSet* partie)
{
    Tfrm_BelegZ::Daten daten{auftrag, beleg, belegPos, belegPosZ, belegZ, partie};
    auto fenster = std::make_unique<Tfrm_BelegZ>(daten, typ, belegZusatzUmgebung(), QApplication::activeWindow());
    return fenster->exec();
}

} // namespace kh
