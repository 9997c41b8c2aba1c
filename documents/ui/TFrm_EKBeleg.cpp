/*
 * Runs the entry window for purchase documents: it builds the controls, binds them to the header
 * and line datasets of the module TDMBelegEK, and turns the clerk's actions into calls on that
 * module. Services of the program around it arrive as optional functions in m_umgebung, so a call
 * is preceded by a check or a default. The constructor builds everything while FormActivate opens
 * the tables, once. From then on a listener on both datasets keeps the line display and the lock
 * display current, and Sperranzeige decides from header state, lock and override what can be
 * edited.
 */
#include "documents/ui/TFrm_EKBeleg.h"
#include "documents/ui/EntrySteps.h"
#include "documents/ui/EntryWindowRules.h"
#include "documents/HeaderEdits.h"
#include "documents/ui/EntryDialogs.h"
#include "documents/ui/HeaderControls.h"

#include "documents/rules/DocumentLocks.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/MasterDataCopy.h"
#include "documents/PurchaseLineEntry.h"
#include "documents/SupplementRows.h"
#include "documents/TDMBelegEK.h"
#include "documents/ui/EKZeilenModell.h"
#include "documents/ui/LfdNrGrid.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Connection.h"
#include "core/db/Table.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/StatusBar.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetEvent;
using kh::db::DataSetState;

namespace {

kh::db::Field& f(DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1String(name));
}

// Style sheet for the status label with the given background; farbe("teal") gives a teal field
// with bold, centred text.
QString farbe(const char* name)
{
    return QStringLiteral("background-color: %1; font-weight: bold; qproperty-alignment: AlignCenter;")
        .arg(QLatin1String(name));
}

// The module's walk over the lines after a header change.
ZeilenUpdate zeilenWalk(TDMBelegEK& dm)
{
    // The function holds the module by reference, so it may be used only while the module lives;
    // here it is passed straight into a call.
    return [&dm](HeaderChange change) { dm.BelegPosUpdate(change); };
}

} // namespace

// Forwards dataset events to the window: line events to zeilenInfo, header events to the lock
// display. It is a separate object on both datasets and tells them apart by address.
class TFrm_EKBeleg::Beobachter : public kh::db::DataSetListener
{
public:
    explicit Beobachter(TFrm_EKBeleg& w)
        : w(w)
    {
    }
    void dataSetEvent(DataSet& ds, DataSetEvent event, const kh::db::Field*) override
    {
        if (&ds == &w.m_dm.TB_BELEGPOSEK) {
            // A field change in Browse state is not an entry by the clerk and is skipped; a field
            // change during an edit, and each other event, refreshes the line display.
            if (event != DataSetEvent::FieldChanged || ds.State() != DataSetState::Browse)
                w.zeilenInfo();
            return;
        }
        if (&ds != &w.m_dm.TB_BelegEK)
            return;
        // The override must be dropped before the lock display is redrawn, because Sperranzeige
        // reads m_entsperrt. In the other order the next document would be drawn as open.
        if (entsperrungEndet(event))
            w.m_entsperrt = false;
        if (sperranzeigeNeu(event))
            w.Sperranzeige();
    }
    TFrm_EKBeleg& w;
};

TFrm_EKBeleg::TFrm_EKBeleg(TDMBelegEK& dm, EKBelegUmgebung umgebung, QWidget* parent)
    : TFrm_Standard(parent)
    , m_dm(dm)
    , m_umgebung(std::move(umgebung))
{
    setObjectName(QStringLiteral("Frm_EKBeleg"));
    setWindowTitle(QStringLiteral("Wareneingangsbeleg"));
    DesignWidth = 785;
    DesignHeight = 605;
    if (!m_umgebung.setBELagerKennzeichen)
        m_umgebung.setBELagerKennzeichen = [] { return true; };
    runTagged(QStringLiteral("EK-(1) "), [this] {
        m_lieferanten = std::make_unique<kh::db::Table>(m_dm.DB(), QStringLiteral("LIEFER"));
        EKEingabeTabellen t{&m_dm.TB_BelegEK, &m_dm.TB_BELEGPOSEK, &m_dm.TB_HA, &m_dm.Tb_Steuer,
                            &m_dm.Tb_Pfandart, &m_dm.Tb_LieferEK, &m_dm.TB_AR};
        EKEingabeDienste d;
        // These wrappers look at m_umgebung at the moment of the call and answer false when the
        // search is not supplied, which is the same answer as a search that found nothing.
        d.sucheHauptArtikel = [this] { return m_umgebung.sucheHauptArtikel && m_umgebung.sucheHauptArtikel(); };
        d.suchePartie = [this](qint64 l, const QString& a, qint64& p) {
            return m_umgebung.suchePartie && m_umgebung.suchePartie(l, a, p);
        };
        d.suchePfandkiste = [this] { return m_umgebung.suchePfandkiste && m_umgebung.suchePfandkiste(); };
        d.postLine = [this] { m_dm.PostLine(); };
        // The context is handed over as a function and not as a value, so line entry works with
        // the options valid at the time of each call.
        m_eingabe = std::make_unique<PurchaseLineEntry>(t, [this] { return ctx(); }, d);
        bauen();
    });
    // The listener is registered only after bauen, because its handlers use the controls created
    // there.
    m_beobachter = std::make_unique<Beobachter>(*this);
    m_dm.TB_BelegEK.addListener(m_beobachter.get());
    m_dm.TB_BELEGPOSEK.addListener(m_beobachter.get());
}

TFrm_EKBeleg::~TFrm_EKBeleg()
{
    // QDialog's destructor hides the window, and the focus leaving it would
    // reach this window when its own part is gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The module's datasets outlive this window, so the listener, the navigator and the grid
    // models are taken off them here; an event after this point would run into destroyed controls.
    m_dm.TB_BelegEK.removeListener(m_beobachter.get());
    m_dm.TB_BELEGPOSEK.removeListener(m_beobachter.get());
    if (DBNavigator1)
        DBNavigator1->setDataSet(nullptr);
    for (DBGrid* g : {DBG_Positionen, static_cast<DBGrid*>(DBG_Nummern)})
        if (g)
            g->setModel(nullptr);
    if (PC_Info)
        if (auto* zahlungen = PC_Info->findChild<DBGrid*>(QStringLiteral("DBG_Zahlungen"))) {
            // A view does not delete its model when another one is set, so the model is kept in a
            // pointer, detached and then deleted.
            QAbstractItemModel* m = zahlungen->model();
            zahlungen->setModel(nullptr);
            delete m;
        }
}

// Asked anew on each call. Without a context function the rules run on a default-constructed
// context.
DocumentRulesContext TFrm_EKBeleg::ctx() const
{
    return m_umgebung.context ? m_umgebung.context() : DocumentRulesContext{};
}

QString TFrm_EKBeleg::typ() const
{
    // Upper case, because the comparisons in this window are made with capital letters such as
    // "B", "K" or "R".
    return QString(ctx().belegArt).toUpper();
}

void TFrm_EKBeleg::nochNichtVorhanden(const QString& was)
{
    nochNichtVorhandenMelden(was);
}

// Creates the control for one field and binds it. The name decides twice: its prefix picks the
// dataset (BE_ header, BP_ line, anything else the article), and the two lists pick check box or
// date edit, with a line edit for the rest. The binders must therefore exist before the first
// call.
QWidget* TFrm_EKBeleg::feld(const QString& name, QWidget* parent, bool nurLesen)
{
    DataBinder* binder = name.startsWith(u"BE_") ? m_kopfBinder
        : name.startsWith(u"BP_")               ? m_zeilenBinder
                                                : m_artikelBinder;
    QWidget* w = nullptr;
    static const QStringList flags{"BE_LAGER", "BE_ERLEDIGT", "BE_STORNO", "BE_GDI", "BE_EDIOK", "BE_ZAHLUNG",
                                   "BP_LAGER", "BE_AUSGEDRUCKT"};
    static const QStringList daten{"BE_DATUM", "BE_LIEFDAT", "BE_FALLDAT", "BE_DRUCKDATUM", "BE_URDATUM"};
    if (flags.contains(name)) {
        auto* c = new QCheckBox(parent);
        binder->bind(c, name);
        // A check box can be toggled by a click without taking the focus, so the focus policy
        // below is not enough for it.
        if (nurLesen)
            c->setAttribute(Qt::WA_TransparentForMouseEvents);
        w = c;
    } else if (daten.contains(name)) {
        auto* d = new QDateEdit(parent);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        binder->bind(d, name);
        w = d;
    } else {
        auto* e = new QLineEdit(parent);
        binder->bind(e, name);
        w = e;
    }
    // Shown values only: the binder opens an edit for any editable field, so
    // these take no focus and no typing.
    if (nurLesen)
        w->setFocusPolicy(Qt::NoFocus);
    w->setObjectName(QStringLiteral("DB_") + name);
    w->installEventFilter(this);
    // Other methods reach the control only through this map. A name they look up and use at once,
    // such as BE_LIEFDAT, must have been created here, since value gives null for an unknown key.
    Felder.insert(name, w);
    return w;
}

QWidget* TFrm_EKBeleg::beschriftet(QWidget* parent, const QString& text, QWidget* control)
{
    return mitBeschriftung(parent, text, control);
}

void TFrm_EKBeleg::bauen()
{
    // The binders come first because feld, used while the pages are built, picks one of them.
    m_kopfBinder = new DataBinder(m_dm.TB_BelegEK, this);
    m_zeilenBinder = new DataBinder(m_dm.TB_BELEGPOSEK, this);
    m_artikelBinder = new DataBinder(m_dm.TB_ArtikelBelegEK, this);
    // The article fields are shown beside the line; using their controls must not put the article
    // table into edit.
    m_artikelBinder->setAutoEdit(false);

    // Toolbar in the top panel.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 4, 2);
    TB_BelegZusatz = new QToolButton(Panel1);
    TB_BelegZusatz->setText(QStringLiteral("BelegZusatz"));
    TB_BelegZusatz->setPopupMode(QToolButton::InstantPopup);
    PM_BelegZusatz = new QMenu(TB_BelegZusatz);
    const std::pair<const char*, char16_t> zusaetze[] = {
        {"Erzeuger", u'E'}, {"Nebenkosten", u'K'}, {"Kalkulation", u'C'}, {"Reklamation", u'R'}};
    for (const auto& [text, art] : zusaetze) {
        const QChar a(art);
        PM_BelegZusatz->addAction(QLatin1String(text), this, [this, a] { Zusatz(a); });
    }
    TB_BelegZusatz->setMenu(PM_BelegZusatz);
    PN_Status = new QLabel(Panel1);
    PN_Status->setObjectName(QStringLiteral("PN_Status"));
    PN_Status->setMinimumWidth(40);
    PN_Status->installEventFilter(this);
    DBNavigator1 = new DBNavigator(Panel1, DBNavigator::Buttons(DBNavigator::Moving | DBNavigator::Delete
                                                                | DBNavigator::Refresh));
    DBNavigator1->setDataSet(&m_dm.TB_BelegEK);
    // The return value tells the navigator whether to carry out its own action. Delete answers
    // false in each case, so the module's deletion is the only one that runs; the other buttons
    // pass with true.
    DBNavigator1->beforeAction = [this](DBNavigator::Button b) {
        if (b != DBNavigator::Delete)
            return true;
        // The module asks, checks right and password, and deletes in one transaction.
        schritt(QString(), [this] {
            // The number box is emptied only when the deletion took place; after a refusal it
            // keeps the number shown.
            if (m_dm.BelegLoeschen())
                ED_Nummer->clear();
        });
        return false;
    };
    BB_Drucken = new QPushButton(QStringLiteral("&Drucken"), Panel1);
    BB_Uebernahme = new QPushButton(QStringLiteral("Übernahme"), Panel1);
    BB_Lieferanten = new QPushButton(QStringLiteral("&Lieferanten "), Panel1);
    BB_NeuerBeleg = new QPushButton(QStringLiteral("&Neuer Beleg"), Panel1);
    BB_NeuerBeleg->setObjectName(QStringLiteral("BB_NeuerBeleg"));
    for (QWidget* w : {static_cast<QWidget*>(TB_BelegZusatz), static_cast<QWidget*>(PN_Status),
                       static_cast<QWidget*>(DBNavigator1), static_cast<QWidget*>(BB_Drucken),
                       static_cast<QWidget*>(BB_Uebernahme), static_cast<QWidget*>(BB_Lieferanten),
                       static_cast<QWidget*>(BB_NeuerBeleg)})
        top->addWidget(w);
    top->addStretch();
    obenEinreihen(Panel1, top);
    connect(BB_NeuerBeleg, &QPushButton::clicked, this, [this] { NeuerBelegClick(); });
    // The notes button makes the appointment for the supplier and the document number.
    if (m_umgebung.termin) {
        // Takes away the connections from this button to this window that exist so far; otherwise
        // one click would run the earlier action and the appointment.
        disconnect(SB_Notiz, nullptr, this, nullptr);
        connect(SB_Notiz, &QToolButton::clicked, this, [this] {
            DataSet& be = m_dm.TB_BelegEK;
            // With no document shown the appointment is made with supplier 0 and number 0, as
            // there is no record to read from.
            const bool da = be.Active() && !be.IsEmpty();
            runTagged(QString(), [&] {
                m_umgebung.termin(da ? f(be, "BE_ADRESSNR").asInteger() : 0, da ? f(be, "BE_NUMMER").asInteger() : 0);
            });
        });
    }
    connect(BB_Drucken, &QPushButton::clicked, this, [this] { DruckenClick(); });
    connect(BB_Uebernahme, &QPushButton::clicked, this, [this] {
        if (!m_umgebung.uebernahme) {
            nochNichtVorhanden(QStringLiteral("Die Belegübernahme"));
            return;
        }
        // The transfer works outside this window's dataset, so the header is read again afterwards
        // and the window moves to its last record.
        m_umgebung.uebernahme(QStringLiteral("E"), typ());
        m_dm.TB_BelegEK.Refresh();
        m_dm.TB_BelegEK.Last();
    });
    connect(BB_Lieferanten, &QPushButton::clicked, this, [this] {
        if (m_umgebung.lieferantenFenster)
            m_umgebung.lieferantenFenster();
        else
            nochNichtVorhanden(QStringLiteral("Das Lieferantenfenster"));
    });

    auto* client = new QVBoxLayout(Client);
    client->setContentsMargins(4, 4, 4, 4);
    client->addWidget(bauenKopf());
    PC_Unten = new QTabWidget(Client);
    PC_Unten->addTab(bauenZeilen(), QStringLiteral("Belegpositionen"));
    PC_Unten->addTab(bauenPositionsInfo(), QStringLiteral("Positionsinformationen"));
    PC_Unten->addTab(bauenBelegInfo(), QStringLiteral("Beleginformationen"));
    client->addWidget(PC_Unten, 1);
    // The tab stays while a line is being typed.
    connect(PC_Unten, &QTabWidget::currentChanged, this, [this](int index) {
        // Setting the index back emits currentChanged once more, now with 0, which this condition
        // lets through, so the handler does not call itself without end.
        if (index != 0 && m_dm.TB_BELEGPOSEK.Active() && m_dm.TB_BELEGPOSEK.isEditing())
            PC_Unten->setCurrentIndex(0);
    });
    bauenZeilenMenue();
}



// ---- activation and closing ---------------------------------------------------------------

void TFrm_EKBeleg::FormActivate()
{
    TFrm_Standard::FormActivate();
    // A window is activated each time it comes back to the front. Opening tables and filling lists
    // again would move the clerk off the current document, hence the flag.
    if (m_aktiviert)
        return;
    m_aktiviert = true;
    InitFormular(this);
    schritt(QStringLiteral("EK-(2) "), [this] {
        const DocumentRulesContext c = ctx();
        if (c.stOption(StOpt::Bildschirmmaximum))
            setWindowState(windowState() | Qt::WindowMaximized);
        // Bound controls are enabled by their binder; their boxes decide.
        Felder.value(QStringLiteral("BE_MITARBEITER"))->parentWidget()->setEnabled(c.ekOption(EkOpt::Mitarbeiter));
        // m_bereich tells whether a number range applies; m_von and m_bis are its limits, against
        // which NummerVerlassen checks a typed number.
        m_bereich = SetNummernkreis(c, m_von, m_bis);
        const QString t = typ();
        Felder.value(QStringLiteral("BE_LIEFDAT"))->parentWidget()->setEnabled(c.ekOption(EkOpt::Lieferdatum));
        Felder.value(QStringLiteral("BE_NUMMER_LIEFERANT"))->parentWidget()->setEnabled(t != u"B" && c.ekOption(EkOpt::LsNummer));
        BB_Uebernahme->setEnabled(t != u"B" && t != u"K");
        if (c.ekOption(EkOpt::Erzeugermaske))
            PC_Kopf->setCurrentIndex(1);
        if (QAction* partie = ZeilenMenue.value(QStringLiteral("Partie")))
            partie->setEnabled(t != u"B" && c.ekOption(EkOpt::Partien));
        GB_Reklamation->setVisible(t == u"K" || t == u"G");
        PN_Status->setText(t);
        // The column chooser of the grid titles is the superuser's.
        if (!m_umgebung.istSuperuser || !m_umgebung.istSuperuser())
            DBG_Positionen->horizontalHeader()->setContextMenuPolicy(Qt::PreventContextMenu);
        // The module opens its tables before anything below moves, reads or shows a record. The
        // three pick tables follow only where they are not yet open.
        m_dm.OpenTables();
        for (DataSet* pick : {static_cast<DataSet*>(&m_dm.TB_HA), static_cast<DataSet*>(&m_dm.TB_AR),
                              static_cast<DataSet*>(&m_dm.TB_PA)})
            if (!pick->Active())
                pick->Open();
        m_dm.TB_BelegEK.Last();
        if (t != u"B")
            m_dm.Tb_BelegZ.Open();
        // Stays closed without the option for Partien; Zusatz tests Active on this table before it
        // hands it on.
        if (c.ekOption(EkOpt::Partien) && !m_dm.Tb_PartieEK.Active())
            m_dm.Tb_PartieEK.Open();
        m_dm.Tb_ZahlungEK.Open();
        // Built here and not in bauen because the payment table has just been opened. The check
        // for a present model keeps a second one from being set.
        if (auto* zahlungen = PC_Info->findChild<DBGrid*>(QStringLiteral("DBG_Zahlungen")); zahlungen && !zahlungen->model()) {
            auto* modell = new kh::db::DataSetModel(m_dm.Tb_ZahlungEK, zahlungen);
            modell->setReadOnly(true);
            modell->setColumns({QStringLiteral("ZA_DATUM"), QStringLiteral("ZA_ZAHLBETRAG"), QStringLiteral("ZA_SKBETRAG"),
                                QStringLiteral("ZA_TEXT")});
            modell->setColumnTitle(QStringLiteral("ZA_DATUM"), QStringLiteral("Datum"));
            modell->setColumnTitle(QStringLiteral("ZA_ZAHLBETRAG"), QStringLiteral("Betrag"));
            modell->setColumnTitle(QStringLiteral("ZA_SKBETRAG"), QStringLiteral("Skonto"));
            modell->setColumnTitle(QStringLiteral("ZA_TEXT"), QStringLiteral("Text"));
            zahlungen->setModel(modell);
        }
        m_lieferanten->Open();
        lookupsFuellen();
        // The two presets are a convenience: if reading one fails, the window still opens and the
        // module keeps the value it had.
        runIgnoringErrors([this] {
            if (m_umgebung.lagerortVorgabe)
                m_dm.LagerortVorgabe = m_umgebung.lagerortVorgabe();
            if (m_umgebung.erntefirmaVorgabe)
                m_dm.ErntefirmaVorgabe = m_umgebung.erntefirmaVorgabe();
        });
        zeilenSpalten();
        if (m_umgebung.reklamationen) {
            QStringList items, values;
            m_umgebung.reklamationen(items, values);
            if (auto* kz = qobject_cast<QComboBox*>(Felder.value(QStringLiteral("BP_KZ1")))) {
                kz->clear();
                // The stored value falls back to the shown text where the second list is shorter.
                // With three items and two values, the third entry gets its own text as its value.
                for (int n = 0; n < items.size(); ++n)
                    kz->addItem(items.at(n), values.value(n, items.at(n)));
            }
        }
        m_gridSpeichern = c.stOption(StOpt::EKGridSpeichern);
        // Saved grid settings are loaded after zeilenSpalten, since they apply to columns that
        // must already be set up.
        if (m_gridSpeichern)
            gridEinstellungenLaden();
        // Run by hand once the controls are set up, so that the display matches the record reached
        // by Last before the clerk gets the focus.
        Sperranzeige();
        ersterFokus(m_dm.TB_BelegEK, BB_NeuerBeleg, ED_Nummer);
    });
}

// Asks before unsaved input is thrown away; true means the window may close. Both closeEvent and
// done call it. After a Yes both edits are cancelled, so a second call on the way out finds
// nothing in edit and does not ask again.
bool TFrm_EKBeleg::SchliessenErlaubt()
{
    DataSet& be = m_dm.TB_BelegEK;
    DataSet& bp = m_dm.TB_BELEGPOSEK;
    if (!belegInBearbeitung(be, bp))
        return true;
    if (!askYesNo(QStringLiteral("Dateien noch in Bearbeitung - trotzdem abbrechen?")))
        return false;
    // The line is cancelled before its header, so the dependent edit is gone before the header
    // changes state.
    schritt(QStringLiteral("EK-(4) "), [&] {
        if (bp.Active() && bp.isEditing())
            bp.Cancel();
        if (be.Active() && be.isEditing())
            be.Cancel();
    });
    return true;
}

void TFrm_EKBeleg::FormClose()
{
    schritt(QStringLiteral("EK-(6) "), [this] {
        // The layout is saved while the grid still has its model, as the columns go with it.
        if (m_gridSpeichern && !m_umgebung.benutzerVerzeichnis.isEmpty())
            SaveDatengrid(objectName(), DBG_Positionen, m_umgebung.benutzerVerzeichnis);
        // The model is detached before the tables close, so the grid cannot ask a closed dataset
        // for rows.
        DBG_Positionen->setModel(nullptr);
        m_zeilenModell = nullptr;
        m_dm.CloseTables();
        if (m_lieferanten)
            m_lieferanten->Close();
    });
    TFrm_Standard::FormClose();
}

void TFrm_EKBeleg::closeEvent(QCloseEvent* event)
{
    if (!SchliessenErlaubt()) {
        event->ignore();
        return;
    }
    TFrm_Standard::closeEvent(event);
}

void TFrm_EKBeleg::done(int result)
{
    // Leaving by accept or reject does not have to pass closeEvent, so the question is put here as
    // well.
    if (!SchliessenErlaubt())
        return;
    TFrm_Standard::done(result);
}

// ---- header commands -------------------------------------------------------------------------

void TFrm_EKBeleg::NeuerBelegClick()
{
    schritt(QStringLiteral("EK-(12) "), [this] {
        // For a complaint this asks whether stock is booked; the program
        // keeps the answer and the module's defaults give it to the new header.
        (void)m_umgebung.setBELagerKennzeichen();
        if (!askYesNo(QStringLiteral("Wollen Sie einen neuen Wareneingangsbeleg erstellen?"))) {
            if (!m_dm.TB_BelegEK.IsEmpty())
                m_dm.TB_BelegEK.Refresh();
            return;
        }
        PC_Unten->setCurrentIndex(0);
        // Append puts the header into Insert, where Sperranzeige leaves the number and supplier
        // boxes alone. The supplier box and its remembered text are therefore emptied here by
        // hand.
        m_dm.TB_BelegEK.Append();
        ED_Lieferant->clear();
        m_lieferantText.clear();
        QWidget* lief = Felder.value(QStringLiteral("BE_LIEFDAT"));
        QWidget* lsnr = Felder.value(QStringLiteral("BE_NUMMER_LIEFERANT"));
        // isEnabled also reflects the surrounding box, which FormActivate opens or closes by
        // option. The focus goes to the delivery date, else to the supplier's document number,
        // else to the supplier.
        if (lief->isEnabled())
            lief->setFocus();
        else if (lsnr->isEnabled())
            lsnr->setFocus();
        else
            ED_Lieferant->setFocus();
    });
}

// Decides what a typed number means. With 120 shown and a range of 100 to 199: 120 does nothing,
// 250 is refused, 125 is shown if it exists and otherwise leads to the question about a new
// document. An empty box leads to that question too.
void TFrm_EKBeleg::NummerVerlassen()
{
    schritt(QStringLiteral("EK-(10) "), [this] {
        const QString text = ED_Nummer->text().trimmed();
        if (text.isEmpty()) {
            NeuerBelegClick();
            return;
        }
        const qint64 nummer = text.toLongLong();
        const qint64 aktuell = m_dm.TB_BelegEK.Active() && !m_dm.TB_BelegEK.IsEmpty()
            ? f(m_dm.TB_BelegEK, "BE_NUMMER").asInteger()
            : 0;
        // Leaving the box without a change must not search or ask anything.
        if (nummer == aktuell)
            return;
        if (m_bereich && !PruefeNummer(nummer, m_von, m_bis)) {
            m_dm.TB_BelegEK.Refresh();
            ED_Nummer->setFocus();
            return;
        }
        // The number alone does not identify a document; kind "E" and the document type of this
        // window belong to the key.
        if (m_dm.TB_BelegEK.Locate(QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                                   {QStringLiteral("E"), typ(), nummer})) {
            Felder.value(QStringLiteral("BE_DATUM"))->setFocus();
            return;
        }
        NeuerBelegClick();
    });
}

void TFrm_EKBeleg::BelegSuchen()
{
    schritt(QStringLiteral("EK-(10) "), [this] {
        qint64 nummer = 0;
        // Evaluated from left to right: nummer is used only after the search has confirmed a
        // choice. A cancelled search or a number that is not found puts the focus back on the
        // number box.
        if (m_umgebung.sucheBeleg && m_umgebung.sucheBeleg(nummer)
            && m_dm.TB_BelegEK.Locate(QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                                      {QStringLiteral("E"), typ(), nummer})) {
            Felder.value(QStringLiteral("BE_DATUM"))->setFocus();
            return;
        }
        ED_Nummer->setFocus();
    });
}

void TFrm_EKBeleg::LieferantVerlassen()
{
    const QString text = ED_Lieferant->text().trimmed();
    // An unchanged supplier needs no work. An empty box does not count as unchanged, even when the
    // remembered text is empty as well, so it goes on to the search.
    if (text == m_lieferantText && !text.isEmpty())
        return;
    m_lieferantGeprueft = text;
    // A known number is taken over directly; an empty, unknown or non-numeric entry falls through
    // to the supplier search.
    if (!text.isEmpty() && m_lieferanten->Active()
        && m_lieferanten->Locate(QStringLiteral("LI_NUMMER"), text.toLongLong())) {
        LieferantUebernehmen(text.toLongLong());
        return;
    }
    LieferantSuchen();
}

void TFrm_EKBeleg::LieferantSuchen()
{
    if (!m_umgebung.sucheLieferant)
        return;
    const qint64 nummer = m_umgebung.sucheLieferant(ED_Lieferant->text().trimmed());
    // A result of 0 or less means nothing was chosen. Locate is more than a check:
    // LieferantUebernehmen reads the record the supplier table stands on.
    if (nummer > 0 && m_lieferanten->Locate(QStringLiteral("LI_NUMMER"), nummer))
        LieferantUebernehmen(nummer);
}

// Takes the supplier from the current record of m_lieferanten, not from the number passed in, so
// the caller must have located that record first.
void TFrm_EKBeleg::LieferantUebernehmen(qint64 nummer)
{
    DataSet& li = *m_lieferanten;
    if (f(li, "LI_INFOOK").asBoolean() && !f(li, "LI_INFO").asString().trimmed().isEmpty())
        showInformation(f(li, "LI_INFO").asString());
    DataSet& be = m_dm.TB_BelegEK;
    DataSet& bp = m_dm.TB_BELEGPOSEK;
    // A header still in Insert has no lines that a change of supplier could affect, so the
    // question is left out for it.
    const bool hatZeilen = bp.Active() && !bp.IsEmpty() && be.State() != DataSetState::Insert;
    if (hatZeilen
        && prompts().show(PromptKind::Confirmation, QString(),
                          QStringLiteral("Wollen Sie wirklich den Lieferanten wechseln ?"),
                          PromptYes | PromptNo | PromptCancel)
               != PromptYes) {
        // Anything but Yes, Cancel included, puts the former supplier number back into the box and
        // leaves the document as it is.
        ED_Lieferant->setText(m_lieferantText);
        return;
    }
    schritt(QStringLiteral("EK-(14) "), [&] { m_dm.LieferantUmbuchen(li); });
    // Read back from the header instead of taken from the input, so the box shows what the
    // document really holds, also when the step before did not go through.
    m_lieferantText = QString::number(f(be, "BE_ADRESSNR").asInteger());
    ED_Lieferant->setText(m_lieferantText);
    Q_UNUSED(nummer);
}

void TFrm_EKBeleg::Sperranzeige()
{
    DataSet& be = m_dm.TB_BelegEK;
    if (!be.Active() || !PN_Status)
        return;
    // A new document counts as filled though it may be the only record, because its header is
    // being entered.
    const bool leer = be.IsEmpty() && be.State() != DataSetState::Insert;
    // A header in Insert is never locked, and an override granted through StatusDoppelklick
    // outweighs the lock.
    const bool gesperrt = !leer && be.State() != DataSetState::Insert && GB_CheckBelegSperre(be, ctx())
        && !m_entsperrt;
    // The comparison values are taken only in Browse state, when the fields hold stored values.
    // Taken during an edit they would equal the new input, and ProzentVerlassen would see no
    // change.
    if (be.State() == DataSetState::Browse && !leer) {
        // What leaving a percentage or the factor compares with.
        for (const char* name : {"BE_RABATT", "BE_ENTSORGUNG", "BE_VERGUETUNG", "BE_PROVISION", "BE_WAEHRFAKT"})
            m_prozentVorher.insert(QLatin1String(name), f(be, name).asString());
    }
    const bool gdi = !leer && f(be, "BE_GDI").asBoolean();
    PN_Status->setStyleSheet(gesperrt ? (gdi ? farbe("red") : farbe("teal")) : farbe("lime"));
    // The colour is also kept as a property because StatusDoppelklick decides by it: lime is open,
    // teal is locked, red is locked with BE_GDI set. Style and property must change together.
    PN_Status->setProperty("sperrfarbe", gesperrt ? (gdi ? "red" : "teal") : "lime");
    if (QToolButton* del = DBNavigator1->button(DBNavigator::Delete))
        del->setVisible(!gesperrt);
    const bool offen = !gesperrt;
    for (QWidget* w : {static_cast<QWidget*>(BB_LiefNr), GB_Lieferant, GB_Waehrung, GB_Druck})
        w->setEnabled(offen);
    GB_Flags->setEnabled(offen || m_entsperrt);
    // The pages are addressed by position, so these indexes depend on the order in which the tabs
    // are added. The line page, index 0, is not disabled: its lines can still be looked through
    // while the edit triggers below are taken away.
    PC_Unten->widget(1)->setEnabled(offen);
    PC_Info->widget(0)->setEnabled(offen);
    PC_Info->widget(3)->setEnabled(offen);
    PC_Kopf->widget(2)->setEnabled(offen);
    // A cell opens for typing, by a double click or F2; moving the cursor does not open it.
    DBG_Positionen->setEditTriggers(offen ? QAbstractItemView::EditTriggers(QAbstractItemView::DoubleClicked
                                                                           | QAbstractItemView::EditKeyPressed
                                                                           | QAbstractItemView::AnyKeyPressed)
                                          : QAbstractItemView::NoEditTriggers);
    ED_Lieferant->setReadOnly(be.State() == DataSetState::Edit);
    // During Insert the boxes hold what the clerk is typing, and refreshing them from the record
    // would overwrite it.
    if (be.State() != DataSetState::Insert) {
        ED_Nummer->setText(leer ? QString() : QString::number(f(be, "BE_NUMMER").asInteger()));
        m_lieferantText = leer ? QString() : QString::number(f(be, "BE_ADRESSNR").asInteger());
        // The remembered number is updated in any case, but the visible text is left alone while
        // the clerk is in the box.
        if (!ED_Lieferant->hasFocus())
            ED_Lieferant->setText(m_lieferantText);
    }
}

void TFrm_EKBeleg::StatusDoppelklick()
{
    // Only the red state can be lifted here; a double click on teal or lime does nothing.
    if (PN_Status->property("sperrfarbe").toString() != u"red")
        return;
    schritt(QString(), [this] {
        if (!m_dm.BelegEntsperren())
            return;
        // The override holds until the observer sees an event that ends it. Label and flags are
        // switched at once, without waiting for the next Sperranzeige.
        m_entsperrt = true;
        PN_Status->setStyleSheet(farbe("lime"));
        PN_Status->setProperty("sperrfarbe", "lime");
        GB_Flags->setEnabled(true);
    });
}

// Asks about a changed percentage when its field is left and lets the lines follow. Example:
// stored discount 3, typed 5, confirmed: the lines are walked and 5 becomes the new comparison
// value.
void TFrm_EKBeleg::ProzentVerlassen(const QString& feld)
{
    DataSet& be = m_dm.TB_BelegEK;
    static const QHash<QString, const char*> fragen{
        {QStringLiteral("BE_RABATT"), "Wollen Sie den Rabatt wirklich ändern ?"},
        {QStringLiteral("BE_ENTSORGUNG"), "Wollen Sie die Entsorgung wirklich ändern ?"},
        {QStringLiteral("BE_VERGUETUNG"), "Wollen Sie die Rückvergütung wirklich ändern ?"},
        {QStringLiteral("BE_PROVISION"), "Wollen Sie die Provision wirklich ändern ?"}};
    // Three reasons to do nothing: no edit is open, the field has no question of its own, or the
    // text equals the remembered one.
    if (!be.isEditing() || !fragen.contains(feld)
        || f(be, feld.toLatin1().constData()).asString() == m_prozentVorher.value(feld))
        return;
    bool uebernommen = false;
    schritt(QString(), [&] {
        uebernommen = kopfProzentVerlassen(be, m_dm.TB_BELEGPOSEK, zeilenWalk(m_dm),
                                           feld, m_prozentVorher.value(feld), QString::fromUtf8(fragen.value(feld)));
        if (!uebernommen)
            Felder.value(feld)->setFocus();
    });
    // Outside the step on purpose: after a failure or a No the flag is still false and the old
    // value stays the reference. After a Yes the header is still in edit, so without this update
    // leaving the field again would repeat the question.
    if (uebernommen)
        m_prozentVorher.insert(feld, f(be, feld.toLatin1().constData()).asString());
}

void TFrm_EKBeleg::ProzentDialog()
{
    DataSet& be = m_dm.TB_BelegEK;
    // An empty dataset is accepted only while a header is being entered; otherwise there is no
    // record to read percentages from.
    if (!be.Active() || (be.IsEmpty() && !be.isEditing()))
        return;
    schritt(QString(), [&] {
        kopfProzentDialog(be, m_dm.TB_BELEGPOSEK, zeilenWalk(m_dm),
                          [](DataSet& kopf) { return SetRabatte(kopf); });
    });
    // The fields are remembered again after the dialog, so that leaving one of them later does not
    // ask about a change already dealt with there.
    for (const KopfProzent& p : KopfProzente)
        m_prozentVorher.insert(QLatin1String(p.feld), f(be, p.feld).asString());
}

void TFrm_EKBeleg::KursClick()
{
    schritt(QStringLiteral("EK-(42) "), [this] {
        DataSet& be = m_dm.TB_BelegEK;
        // The former factor goes in for comparison; only when the rate was applied does the
        // present one take its place.
        if (kopfKursAnwenden(be, zeilenWalk(m_dm),
                             m_prozentVorher.value(QStringLiteral("BE_WAEHRFAKT"))))
            m_prozentVorher.insert(QStringLiteral("BE_WAEHRFAKT"), f(be, "BE_WAEHRFAKT").asString());
    });
}

void TFrm_EKBeleg::AuftragInfoClick()
{
    schritt(QString(), [this] {
        // The module looks up the order first; Tb_Auftrag is handed on only after it has reported
        // one.
        if (!m_dm.AuftragDesBelegs()) {
            showInformation(QStringLiteral("keine Auftrag vorhanden !"));
            return;
        }
        if (m_umgebung.auftragsInfo)
            m_umgebung.auftragsInfo(m_dm.Tb_Auftrag);
    });
}

void TFrm_EKBeleg::ProgIndexClick()
{
    schritt(QStringLiteral("EK-(34) "), [this] {
        DataSet& be = m_dm.TB_BelegEK;
        // A pending header edit is posted before the question, so the recalculation works from
        // stored values; the post stands even if the answer is No.
        if (be.isEditing())
            be.Post();
        if (askYesNo(QStringLiteral("Beleg neu rechnen ?")))
            m_dm.BelegPosUpdate(HeaderChange::NetOnly);
    });
}

void TFrm_EKBeleg::DruckenClick()
{
    schritt(QStringLiteral("EK-(28) "), [this] {
        // A document without lines is turned away before the program's printing function is
        // called.
        if (!m_dm.TB_BELEGPOSEK.Active() || m_dm.TB_BELEGPOSEK.IsEmpty()) {
            showInformation(QStringLiteral("keine Belegpositionen vorhanden !"));
            return;
        }
        if (m_umgebung.belegDruck)
            m_umgebung.belegDruck(m_dm.TB_BelegEK);
        else
            nochNichtVorhanden(QStringLiteral("Der Belegdruck"));
    });
}

// Opens the supplement window of one kind, if the document type allows it: E and K for type R, C
// for L and R, R for G and K. So 'C' in a type L window opens, while 'E' there returns without a
// message.
void TFrm_EKBeleg::Zusatz(QChar art)
{
    const QString t = typ();
    const bool erlaubt = (art == u'E' && t == u"R") || (art == u'K' && t == u"R")
        || (art == u'C' && (t == u"L" || t == u"R")) || (art == u'R' && (t == u"G" || t == u"K"));
    if (!erlaubt || !m_umgebung.belegZusatz)
        return;
    schritt(QString(), [&] {
        DataSet& z = m_dm.Tb_BelegZ;
        const auto oeffnen = [&] {
            // Null tells the receiver that a dataset does not apply: the line supplements go along
            // only for kind C, the table of Partien only when FormActivate has opened it.
            m_umgebung.belegZusatz(nullptr, &m_dm.TB_BelegEK, &m_dm.TB_BELEGPOSEK, art,
                                   art == u'C' ? &m_dm.Tb_BelegPosZ : nullptr, &z,
                                   m_dm.Tb_PartieEK.Active() ? &m_dm.Tb_PartieEK : nullptr);
        };
        // Only the complaint rows are filtered to their kind.
        if (art == u'R')
            mitZusatzArt(z, art, oeffnen);
        else
            oeffnen();
    });
}

} // namespace kh
