/*
 * Builds and runs the entry window for outgoing goods documents on top of a data module it does
 * not own. The constructor only creates the controls and starts listening to the header table; the
 * first activation opens the tables and moves to the last header. After that, commands change the
 * header dataset, the dataset reports its events to the observer, and Sperranzeige turns the
 * current header into colours, enabled buttons and entry texts. Searches, rights, password and
 * number-related questions come in as callbacks in m_umgebung. Options and document type are asked
 * anew through ctx() and typ(), while the number range is stored and has to be renewed by
 * beschriften when the type changes.
 */
#include "documents/ui/TFrm_VKBeleg.h"
#include "documents/ui/EntrySteps.h"
#include "documents/ui/EntryWindowRules.h"
#include "documents/ui/EntryDialogs.h"

#include "documents/rules/DocumentLocks.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/SalesEntryDisplay.h"
#include "documents/SalesEntryRules.h"
#include "documents/TDMBelegVK.h"
#include "documents/ui/VKBelegposGrid.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Table.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/TFrm_SQL.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAbstractButton>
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

// Spares the callers the QLatin1String wrapper; it returns the dataset's own field, so the value
// belongs to whichever row is current at the moment of reading.
kh::db::Field& f(DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1String(name));
}

// setStyleSheet replaces the label's whole sheet, so weight and alignment have to be given again
// with every colour. "red" yields "background-color: red; font-weight: bold; ...".
QString farbe(const QString& name)
{
    return QStringLiteral("background-color: %1; font-weight: bold; qproperty-alignment: AlignCenter;").arg(name);
}

// The values handed to Locate must follow this order: direction "V", type letter, number. The same
// number can exist under several types, so the number alone would not identify a header.
const QString Schluessel = QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER");

} // namespace

// Keeps the window in step with the header table, whoever moves or changes it. It is a nested
// class so that it can reset the private unlock flag, and it holds no state of its own beyond the
// window reference.
class TFrm_VKBeleg::Beobachter : public kh::db::DataSetListener
{
public:
    explicit Beobachter(TFrm_VKBeleg& w)
        : w(w)
    {
    }
    void dataSetEvent(DataSet& ds, DataSetEvent event, const kh::db::Field*) override
    {
        // Lets events of other datasets pass, should the listener be attached to more than the
        // header table.
        if (&ds != &w.m_dm.TB_BelegVK)
            return;
        // The unlock is withdrawn before the display is refreshed. In the other order Sperranzeige
        // would still see the flag set and show the document as open.
        if (entsperrungEndet(event))
            w.m_entsperrt = false;
        if (sperranzeigeNeu(event))
            w.Sperranzeige();
    }
    // The window owns this observer and deregisters it in its destructor, so the reference stays
    // valid for as long as events can arrive.
    TFrm_VKBeleg& w;
};

// The order matters: defaults for the callbacks, then the controls, then the listener.
// Sperranzeige uses buttons, binders and the grid, so no dataset event may reach it before bauen
// has created them.
TFrm_VKBeleg::TFrm_VKBeleg(TDMBelegVK& dm, VKBelegUmgebung umgebung, QWidget* parent)
    : TFrm_Standard(parent)
    , m_dm(dm)
    , m_umgebung(std::move(umgebung))
{
    setObjectName(QStringLiteral("Frm_VKBeleg"));
    setWindowTitle(QStringLiteral("Warenausgangsbeleg"));
    DesignWidth = 785;
    DesignHeight = 605;
    // NeuerBelegClick calls this callback without testing it, so it needs a default; the other
    // optional ones are tested where they are used.
    if (!m_umgebung.setBELagerKennzeichen)
        m_umgebung.setBELagerKennzeichen = [] { return true; };
    runTagged(QStringLiteral("VK-(0) "), [this] { bauen(); });
    m_beobachter = std::make_unique<Beobachter>(*this);
    m_dm.TB_BelegVK.addListener(m_beobachter.get());
}

// The data module outlives the window, so everything that points from its tables to this object is
// undone here, while the members still exist.
TFrm_VKBeleg::~TFrm_VKBeleg()
{
    // No focus report reaches the window while its base destroys the children.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // FormClose does this too; the call here covers a window that is destroyed without having been
    // closed through it.
    anwesenheitLoeschen();
    m_dm.TB_BelegVK.removeListener(m_beobachter.get());
    if (m_zeilenBeobachter)
        m_dm.Tb_BelegPosVK.removeListener(m_zeilenBeobachter.get());
    // The navigator is a child widget and is deleted later by the base class. Detaching it now
    // ends its tie to the header table first.
    if (NAV_Warenverkauf)
        NAV_Warenverkauf->setDataSet(nullptr);
}

// Asked anew at each call rather than stored, so a type set through setBelegArt takes effect with
// the next command. Without the callback a default context is returned.
DocumentRulesContext TFrm_VKBeleg::ctx() const
{
    return m_umgebung.context ? m_umgebung.context() : DocumentRulesContext{};
}

QChar TFrm_VKBeleg::typ() const
{
    return ctx().belegArt.toUpper();
}

void TFrm_VKBeleg::nochNichtVorhanden(const QString& was)
{
    nochNichtVorhandenMelden(was);
}

// Creates the control for one header field, binds it and registers it in Felder under the field
// name. Other methods find their focus targets there by that name, so renaming a field here means
// changing those look-ups as well.
QWidget* TFrm_VKBeleg::feld(const QString& name, QWidget* parent, bool nurLesen)
{
    // The dates are typed into date edits: a line edit would hand every half
    // typed text ("1", "17.") to the date field, which takes none of them.
    static const QStringList daten{"BE_DATUM", "BE_LIEFDAT", "BE_FALLDAT", "BE_BEDAT"};
    QWidget* w = nullptr;
    if (daten.contains(name)) {
        auto* d = new QDateEdit(parent);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        m_kopfBinder->bind(d, name);
        d->setReadOnly(nurLesen);
        w = d;
    } else {
        auto* e = new QLineEdit(parent);
        m_kopfBinder->bind(e, name);
        e->setReadOnly(nurLesen);
        w = e;
    }
    // A read-only control is also taken out of the focus chain, so Tab and Enter pass over it.
    if (nurLesen)
        w->setFocusPolicy(Qt::NoFocus);
    w->setObjectName(QStringLiteral("DB_") + name);
    Felder.insert(name, w);
    return w;
}

void TFrm_VKBeleg::bauen()
{
    // The header binder has to exist before any header control is made, because feld() binds
    // through it.
    m_kopfBinder = new DataBinder(m_dm.TB_BelegVK, this);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 4, 2);
    Bt_NeuerBeleg = new QPushButton(QStringLiteral("&NEU"), Panel1);
    Bt_NeuerBeleg->setObjectName(QStringLiteral("Bt_NeuerBeleg"));
    Bt_Drucken = new QPushButton(QStringLiteral("&Drucken"), Panel1);
    BB_Kopie = new QPushButton(QStringLiteral("Ü&bernahme"), Panel1);
    BB_Zahlung = new QPushButton(QStringLiteral("&Zahlung"), Panel1);
    BB_OP = new QPushButton(QStringLiteral("&OP's"), Panel1);
    BB_Pfand = new QPushButton(QStringLiteral("&PFAND"), Panel1);
    Bt_NeuerKunde = new QPushButton(QStringLiteral("&Kunden"), Panel1);
    BB_BelegZ = new QPushButton(QStringLiteral("BelegZ&usatz"), Panel1);
    AB_Archiv = new QToolButton(Panel1);
    AB_Archiv->setText(QStringLiteral("Archiv"));
    AB_Archiv->setPopupMode(QToolButton::InstantPopup);
    auto* archiv = new QMenu(AB_Archiv);
    archiv->addAction(QStringLiteral("Originalbeleg"), this, [this] { ArchivOeffnen(false); });
    archiv->addAction(QStringLiteral("Urbeleg"), this, [this] { ArchivOeffnen(true); });
    AB_Archiv->setMenu(archiv);
    NAV_Warenverkauf = new DBNavigator(Panel1, DBNavigator::Buttons(DBNavigator::Moving | DBNavigator::Delete
                                                                    | DBNavigator::Post | DBNavigator::Cancel));
    NAV_Warenverkauf->setDataSet(&m_dm.TB_BelegVK);
    // The result tells the navigator whether to go on with its own action. For Delete it is false
    // because BelegLoeschen has already asked, checked the rights and done the work.
    NAV_Warenverkauf->beforeAction = [this](DBNavigator::Button b) {
        DataSet& be = m_dm.TB_BelegVK;
        if (b == DBNavigator::Delete) {
            BelegLoeschen();
            return false;
        }
        const bool bewegen = b == DBNavigator::First || b == DBNavigator::Prior || b == DBNavigator::Next
            || b == DBNavigator::Last;
        // Moving away from a header in edit would otherwise decide silently between saving and
        // losing the changes. Yes posts, No cancels, and both run inside a step.
        if (bewegen && be.isEditing()) {
            bool weiter = true;
            schritt(QString(), [&] {
                if (askYesNo(QStringLiteral("Beleg speichern ?")))
                    be.Post();
                else
                    be.Cancel();
            });
            // The state of the dataset decides, not the answer given: if Post did not go through,
            // the header is still in edit and the move is refused.
            weiter = !be.isEditing();
            return weiter;
        }
        return true;
    };
    BPanel = new QLabel(Panel1);
    BPanel->setObjectName(QStringLiteral("BPanel"));
    BPanel->setMinimumWidth(40);
    BPanel->setToolTip(QStringLiteral("Lime = offen\r\nrot = FIBU\r\nblau= STORNO"));
    // A label has no double-click signal, so eventFilter picks the event up and passes it to
    // StatusDoppelklick.
    BPanel->installEventFilter(this);
    for (QWidget* w : std::initializer_list<QWidget*>{Bt_NeuerBeleg, Bt_Drucken, BB_Kopie, BB_Zahlung, BB_OP, BB_Pfand,
                                                      Bt_NeuerKunde, BB_BelegZ, AB_Archiv, NAV_Warenverkauf, BPanel}) {
        // A button keeps its whole caption whatever the status panel beside it shows.
        if (qobject_cast<QAbstractButton*>(w))
            w->setMinimumWidth(w->sizeHint().width());
        top->addWidget(w);
    }
    top->addStretch();
    obenEinreihen(Panel1, top);

    connect(Bt_NeuerBeleg, &QPushButton::clicked, this, [this] { NeuerBelegClick(); });
    connect(Bt_Drucken, &QPushButton::clicked, this, [this] { DruckenClick(); });
    connect(BB_Zahlung, &QPushButton::clicked, this, [this] { ZahlungClick(); });
    connect(BB_OP, &QPushButton::clicked, this, [this] { OPClick(); });
    connect(BB_Pfand, &QPushButton::clicked, this, [this] { PfandClick(); });
    connect(BB_Kopie, &QPushButton::clicked, this, [this] { UebernahmeClick(); });
    connect(BB_BelegZ, &QPushButton::clicked, this, [this] { Zusatz(u'Z'); });
    connect(Bt_NeuerKunde, &QPushButton::clicked, this, [this] {
        if (m_umgebung.kundenFenster)
            m_umgebung.kundenFenster();
        else
            nochNichtVorhanden(QStringLiteral("Das Kundenfenster"));
    });

    auto* client = new QVBoxLayout(Client);
    client->setContentsMargins(4, 4, 4, 4);
    client->addWidget(bauenKopf());
    PC_Pos = new QTabWidget(Client);
    // The line grid: the extended one with general option 33, else the classic one.
    VKEingabeDienste dienste = m_umgebung.eingabe;
    // The default is put into a local copy, which leaves m_umgebung as the caller supplied it.
    if (!dienste.postLine)
        dienste.postLine = [this] { m_dm.PostLine(); };
    // The kind of grid is fixed when the window is built. Changing option 33 later affects only
    // windows created afterwards.
    const VKGrid art = ctx().stOption(StOpt::ErweitertesGrid) ? VKGrid::Erweitert : VKGrid::Klassisch;
    auto* grid = new VKBelegposGrid(art, m_dm, [this] { return ctx(); }, dienste, PC_Pos);
    grid->setObjectName(art == VKGrid::Erweitert ? QStringLiteral("DGR_Belegposneu") : QStringLiteral("DGR_Belegpos"));
    // Stored under the base type, but Sperranzeige casts it back to VKBelegposGrid without a
    // check, so no other grid class may be put here.
    DBG_Belegpos = grid;
    if (m_umgebung.textVorlage)
        // The templates go by the function key's virtual key code (F1 = 112).
        grid->textVorlage = [this](int key) { m_umgebung.textVorlage(m_dm.Tb_BelegPosVK, 112 + (key - Qt::Key_F1)); };
    if (m_umgebung.mengenKalkulator)
        grid->mengenKalkulator = [this] { m_umgebung.mengenKalkulator(m_dm.Tb_BelegPosVK); };
    if (m_umgebung.posArten)
        grid->setPosArten(m_umgebung.posArten());
    // Esc outside a line being typed ends the entry.
    connect(grid, &VKBelegposGrid::erfassungBeenden, this, [this] { ErfassungBeenden(); });
    // Entering the grid stores the header first; leaving it (not into its own
    // cell editors) posts or drops the line being typed.
    // Only moves between controls of this window count: a look-up, message box
    // or list popup that takes the focus and gives it back leaves the line alone.
    connect(qApp, &QApplication::focusChanged, this, [this, grid](QWidget* alt, QWidget* neu) {
        // Qt reports a null widget when the focus comes from or goes to another application, so
        // switching programs does not post a line either.
        if (!alt || !neu || alt->window() != this || neu->window() != this)
            return;
        // Cell editors are children of the grid, so moving from a cell into its editor counts as
        // staying inside.
        const bool warDrin = alt && (alt == grid || grid->isAncestorOf(alt));
        const bool istDrin = neu && (neu == grid || grid->isAncestorOf(neu));
        if (istDrin && !warDrin)
            schritt(QString(), [this, grid] {
                // The header goes first because the lines hang on it. If Post fails, the step ends
                // before betreten is called.
                if (m_dm.TB_BelegVK.isEditing())
                    m_dm.TB_BelegVK.Post();
                // Without any header there is no document that lines could be entered for.
                if (!m_dm.TB_BelegVK.IsEmpty())
                    grid->betreten();
            });
        else if (warDrin && !istDrin)
            schritt(QString(), [grid] { grid->verlassen(); });
    });
    // The smallest row height the menu steps back to is 17.
    DBG_Belegpos->verticalHeader()->setMinimumSectionSize(17);
    DBG_Belegpos->verticalHeader()->setDefaultSectionSize(m_zeilenhoehe);
    auto* zeilen = new QWidget(PC_Pos);
    auto* zv = new QVBoxLayout(zeilen);
    zv->setContentsMargins(0, 0, 0, 0);
    zv->addWidget(bauenZeilenSeite(zeilen), 1);
    zv->addWidget(bauenZeilenMarken(zeilen));
    zv->addWidget(bauenPreise(zeilen));
    // The order of the pages is relied on elsewhere: NeuerBelegClick switches to index 0, and
    // Sperranzeige disables the pages at 1 and 2 for a locked document.
    PC_Pos->addTab(zeilen, QStringLiteral("Belegpositionen"));
    PC_Pos->addTab(bauenPositionsInfo(PC_Pos), QStringLiteral("Positionsinformationen"));
    PC_Pos->addTab(bauenKopfdaten(), QStringLiteral("Belegdaten"));
    client->addWidget(PC_Pos, 1);
    bauenMenue();
}

// Sets type letter, title and number range together, so it must run again after every change of
// type. The cash-sale flag wins over the letter, and a letter without a case of its own is titled
// as an invoice.
void TFrm_VKBeleg::beschriften()
{
    const DocumentRulesContext c = ctx();
    const QChar t = typ();
    BPanel->setText(QString(t));
    QString titel;
    if (c.barverkauf)
        titel = QStringLiteral("Barverkauf");
    else if (t == u'G')
        titel = QStringLiteral("Verkauf/Gutschrift");
    else if (t == u'K')
        titel = QStringLiteral("Verkauf/Reklamation");
    else if (t == u'L')
        titel = QStringLiteral("Verkauf/Lieferschein");
    else if (t == u'N')
        titel = QStringLiteral("Verkauf/Angebot");
    else
        titel = QStringLiteral("Verkauf/Rechnung");
    setWindowTitle(titel);
    // NummerVerlassen checks typed numbers against these limits, and only if the result here is
    // true.
    m_bereich = SetNummernkreis(c, m_von, m_bis);
}

// ---- activation and closing ---------------------------------------------------------------

void TFrm_VKBeleg::FormActivate()
{
    TFrm_Standard::FormActivate();
    // Activation can come repeatedly, for instance on returning from another window. Opening the
    // tables again and jumping to the last header would then lose the user's place.
    if (m_aktiviert)
        return;
    m_aktiviert = true;
    InitFormular(this);
    schritt(QStringLiteral("VK-(2) "), [this] {
        const DocumentRulesContext c = ctx();
        if (c.stOption(StOpt::Bildschirmmaximum))
            setWindowState(windowState() | Qt::WindowMaximized);
        beschriften();
        befehleFreigeben();
        // The column chooser of the grid titles is the superuser's.
        if (!m_umgebung.istSuperuser || !m_umgebung.istSuperuser())
            DBG_Belegpos->horizontalHeader()->setContextMenuPolicy(Qt::PreventContextMenu);
        // The steps below work on open tables. Moving to the last header comes before the displays
        // at the end, so these describe the row the user starts on.
        m_dm.OpenTables();
        kopfAuswahlFuellen();
        kopfAktivieren();
        m_dm.TB_BelegVK.Last();
        befehlsTabellenOeffnen();
        ersterFokus(m_dm.TB_BelegVK, Bt_NeuerBeleg, Ed_Nummer);
        anwesenheitSetzen();
        gridEinstellungenLaden();
        reklamationsgruendeFuellen();
        Sperranzeige();
        ZeilenAnzeige();
    });
}

// Also does the discarding, so a true result can mean that the entry has just been dropped.
// Closing may pass through both closeEvent and done; once the edit has ended, the second call
// finds nothing in progress and asks nothing.
bool TFrm_VKBeleg::SchliessenErlaubt()
{
    DataSet& be = m_dm.TB_BelegVK;
    DataSet& bp = m_dm.Tb_BelegPosVK;
    if (!belegInBearbeitung(be, bp))
        return true;
    if (!askYesNo(QStringLiteral("Beleg in Bearbeitung - Abbruch ?")))
        return false;
    schritt(QStringLiteral("VK-(3) "), [&] { vkBelegVerwerfen(be, bp, m_umgebung.protokoll); });
    return true;
}

void TFrm_VKBeleg::FormClose()
{
    anwesenheitLoeschen();
    schritt(QStringLiteral("VK-(6) "), [this] {
        // Header page and grid layout are stored before the tables are closed, while the window is
        // still in its working state.
        kopfSeiteSpeichern();
        gridEinstellungenSpeichern();
        m_dm.CloseTables();
    });
    TFrm_Standard::FormClose();
}

// Ignoring the event keeps the window open when the user wants to go on with the entry.
void TFrm_VKBeleg::closeEvent(QCloseEvent* event)
{
    if (!SchliessenErlaubt()) {
        event->ignore();
        return;
    }
    TFrm_Standard::closeEvent(event);
}

// Esc and the accept and reject calls of a dialog end here without a close event, so the question
// has to be asked on this path too.
void TFrm_VKBeleg::done(int result)
{
    if (!SchliessenErlaubt())
        return;
    TFrm_Standard::done(result);
}

// The header controls get the first look at an event. True means it has been used up, so the
// control itself no longer sees the key; whatever is left goes to the base class.
bool TFrm_VKBeleg::eventFilter(QObject* watched, QEvent* event)
{
    if (kopfEreignis(watched, event))
        return true;
    if (watched == BPanel && event->type() == QEvent::MouseButtonDblClick) {
        StatusDoppelklick();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt reports the main key as Key_Return and the one on the number pad as Key_Enter.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == Ed_Nummer && key->key() == Qt::Key_F4) {
            BelegSuchen();
            return true;
        }
        // Unlike the customer entry, no focus step follows here, because NummerVerlassen picks the
        // target itself according to what it finds.
        if (watched == Ed_Nummer && enter) {
            NummerVerlassen();
            return true;
        }
        if (watched == Ed_Kunde && key->key() == Qt::Key_F4) {
            KundeSuchen();
            return true;
        }
        if (watched == Ed_Kunde && enter) {
            // The customer is taken, then Enter moves on like in every other field.
            KundeVerlassen();
            // With Shift held the argument is false and the focus moves backwards.
            focusNextPrevChild(!key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

// ---- new document, number, customer ----------------------------------------------------------

void TFrm_VKBeleg::neuerKopf(QWidget* fokus)
{
    m_dm.TB_BelegVK.Append();
    Sperranzeige();
    // Sperranzeige leaves the customer text alone during an insert, so the previous customer has
    // to be cleared here. m_kundeText is cleared as well: otherwise typing that same customer
    // number again would look unchanged to KundeVerlassen and nothing would be copied into the new
    // header.
    Ed_Kunde->clear();
    m_kundeText.clear();
    if (fokus)
        fokus->setFocus();
}

// Starts a new header in one of two ways. Normally it is appended empty and the user fills it in;
// if vkKundeZuerst demands it, the customer is chosen first, because the choice can change the
// document type.
void TFrm_VKBeleg::NeuerBelegClick()
{
    schritt(QStringLiteral("VK-(10) "), [this] {
        DataSet& be = m_dm.TB_BelegVK;
        // For a complaint this asks whether stock is booked; the module's
        // defaults give the new header the answer.
        (void)m_umgebung.setBELagerKennzeichen();
        if (!askYesNo(QStringLiteral("Wollen Sie einen neuen Warenausgangsbeleg erstellen?"))) {
            // Declining also drops a header still in edit, then reloads the current row. The focus
            // goes to the number entry, or to the new button if there is no header at all.
            if (be.isEditing())
                be.Cancel();
            if (!be.IsEmpty())
                be.Refresh();
            (be.IsEmpty() ? static_cast<QWidget*>(Bt_NeuerBeleg) : Ed_Nummer)->setFocus();
            return;
        }
        PC_Pos->setCurrentIndex(0);
        const DocumentRulesContext c = ctx();
        if (!vkKundeZuerst(c)) {
            // With the Belegdatum option entry begins at the date, otherwise at the customer.
            neuerKopf(c.vkOption(VkOpt::Belegdatum) ? Felder.value(QStringLiteral("BE_DATUM")) : Ed_Kunde);
            return;
        }
        // Nothing has been appended yet, so a cancelled search leaves no half-made header behind.
        if (!m_umgebung.sucheKunde || !m_umgebung.sucheKunde(QString())) {
            if (!be.IsEmpty())
                be.Refresh();
            return;
        }
        // Both stay 0 if the callback is missing, and the type is then chosen from these values.
        qint64 sammel = 0, zahlart = 0;
        if (m_umgebung.kundenArt)
            m_umgebung.kundenArt(sammel, zahlart);
        const VKTypWahl wahl = vkTypFuerKunde(c, sammel, zahlart);
        if (wahl.barzahler)
            showInformation(BarzahlerMeldung);
        // The type is switched before the append, so the new header is created in the table
        // already reopened for it. beschriften then brings title and number range into line.
        if (wahl.typ != typ() && m_umgebung.setBelegArt) {
            m_umgebung.setBelegArt(wahl.typ);
            // The header table is restricted to the new type when it opens.
            be.Close();
            be.Open();
            beschriften();
        }
        neuerKopf(nullptr);
        // Needs the header appended just before: the dataset is already in insert, so the customer
        // is written into the new row and not into an existing one.
        kundeUebernehmen();
        Felder.value(QStringLiteral("BE_LIEFADR"))->setFocus();
    });
}

// Turns the typed number into a move or a new document. Empty text starts a new one; the current
// number does nothing; a number outside the range returns the focus; a known one is shown; an
// unknown one leads to the question for a new document.
void TFrm_VKBeleg::NummerVerlassen()
{
    schritt(QStringLiteral("VK-(10) "), [this] {
        const QString text = Ed_Nummer->text().trimmed();
        if (text.isEmpty()) {
            NeuerBelegClick();
            return;
        }
        DataSet& be = m_dm.TB_BelegVK;
        const qint64 nummer = text.toLongLong();
        // 0 stands for "no current header", which also covers a closed table.
        const qint64 aktuell = be.Active() && !be.IsEmpty() ? f(be, "BE_NUMMER").asInteger() : 0;
        // Only in browse state is there nothing to do. With the header in edit or insert, the same
        // number still goes through the range check and Locate.
        if (nummer == aktuell && be.State() == DataSetState::Browse)
            return;
        if (m_bereich && !PruefeNummer(nummer, m_von, m_bis)) {
            Ed_Nummer->setFocus();
            return;
        }
        if (be.Locate(Schluessel, {QStringLiteral("V"), QString(typ()), nummer})) {
            Felder.value(QStringLiteral("BE_DATUM"))->setFocus();
            return;
        }
        // The typed number is not passed on. If a header is created, Sperranzeige overwrites the
        // entry with that header's own number.
        NeuerBelegClick();
    });
}

void TFrm_VKBeleg::BelegSuchen()
{
    schritt(QStringLiteral("VK-(10) "), [this] {
        qint64 nummer = 0;
        // The order of the conditions matters: the search fills nummer before Locate uses it. A
        // cancelled search and a number not found under the current type both return to the entry.
        if (m_umgebung.sucheBeleg && m_umgebung.sucheBeleg(nummer)
            && m_dm.TB_BelegVK.Locate(Schluessel, {QStringLiteral("V"), QString(typ()), nummer})) {
            Felder.value(QStringLiteral("BE_DATUM"))->setFocus();
            return;
        }
        Ed_Nummer->setFocus();
    });
}

// Takes a customer typed as a number and falls back to the search. Letters convert to 0; if
// kundeFinden rejects that, the search opens with the typed text as its preset.
void TFrm_VKBeleg::KundeVerlassen()
{
    const QString text = Ed_Kunde->text().trimmed();
    // Leaving the field unchanged must not copy the customer again, as that could overwrite header
    // values altered since. An empty field is not excused and leads to the search.
    if (text == m_kundeText && !text.isEmpty())
        return;
    if (!text.isEmpty() && m_umgebung.kundeFinden && m_umgebung.kundeFinden(text.toLongLong())) {
        kundeUebernehmen();
        return;
    }
    KundeSuchen();
}

void TFrm_VKBeleg::KundeSuchen()
{
    if (m_umgebung.sucheKunde && m_umgebung.sucheKunde(Ed_Kunde->text().trimmed()))
        kundeUebernehmen(true);
}

// Expects the customer master table to stand on the wanted customer already; kundeFinden and
// sucheKunde see to that.
void TFrm_VKBeleg::kundeUebernehmen(bool gesucht)
{
    schritt(QStringLiteral("VK-(14) "), [&] {
        DataSet& be = m_dm.TB_BelegVK;
        // A header just appended is already in insert; one that is only being viewed has to be put
        // into edit before fields are written.
        if (!be.isEditing())
            be.Edit();
        m_dm.Kundenzuweisen(be);
        // The number is read back from the header after the assignment, so the entry shows what
        // was stored there rather than what was typed.
        const qint64 kunde = f(be, "BE_ADRESSNR").asInteger();
        m_kundeText = QString::number(kunde);
        Ed_Kunde->setText(m_kundeText);
        // The header's customer table follows the header to the customer just taken.
        DataSet& kd = m_dm.Tb_KdVK;
        // The number is compared so that the info text of a different customer is not shown if the
        // table has not followed the header.
        if (gesucht && vkKundenInfoZeigen(kd) && f(kd, "KD_NUMMER").asInteger() == kunde)
            GetMemoInfo(kd, QStringLiteral("KD_INFO"));
        if (vkOPCheck(ctx())) {
            if (m_umgebung.offenePosten)
                m_umgebung.offenePosten(kunde);
            else
                nochNichtVorhanden(QStringLiteral("Die OP-Liste"));
        }
    });
}

// ---- lock state ------------------------------------------------------------------------------

void TFrm_VKBeleg::Sperranzeige()
{
    DataSet& be = m_dm.TB_BelegVK;
    // Also reached through dataset events, which can arrive while the table is closed; fields must
    // not be read then.
    if (!be.Active() || !BPanel)
        return;
    // A first document being inserted can leave the table counted as empty, yet it has a header to
    // show, so insert is excluded.
    const bool leer = be.IsEmpty() && be.State() != DataSetState::Insert;
    // A new header is never treated as locked. For a stored one the password unlock overrides the
    // lock: with GB_CheckBelegSperre true and m_entsperrt true the result is false, and the
    // document is shown as open.
    const bool gesperrt = !leer && be.State() != DataSetState::Insert && GB_CheckBelegSperre(be, ctx()) && !m_entsperrt;
    const VKSperrZustand z = vkSperrZustand(gesperrt, typ());
    BPanel->setStyleSheet(farbe(z.farbe));
    // The plain colour name is kept beside the style sheet because StatusDoppelklick reads it to
    // tell whether the document is locked.
    BPanel->setProperty("sperrfarbe", z.farbe);
    if (QToolButton* del = NAV_Warenverkauf->button(DBNavigator::Delete))
        del->setVisible(z.loeschen);
    const QChar t = typ();
    BB_Zahlung->setEnabled(z.zahlung);
    // An invoice in cash-sale mode gets no takeover, even when the lock state would allow it.
    BB_Kopie->setEnabled(z.uebernahme && !(t == u'R' && ctx().barverkauf));
    m_kopfBinder->setAutoEdit(z.bearbeiten);
    m_zeilenBinder->setAutoEdit(z.bearbeiten);
    GB_REKLAMATION->setEnabled(z.bearbeiten);
    // A cash sale that books no stock shows it in the top bar.
    const bool blau = vkObenBlau(ctx(), be);
    Panel1->setStyleSheet(blau ? QStringLiteral("QFrame#Panel1 { background-color: blue; }") : QString());
    Panel1->setProperty("blau", blau);
    static_cast<VKBelegposGrid*>(DBG_Belegpos)->setNurLesen(!z.bearbeiten);
    for (QWidget* w : {static_cast<QWidget*>(BB_BelegZ), static_cast<QWidget*>(TB_Zusatz), static_cast<QWidget*>(BB_Pfand),
                       static_cast<QWidget*>(Bt_Kundennummer), PC_Pos->widget(1), PC_Pos->widget(2)})
        w->setEnabled(z.bearbeiten);
    // Must stay after the loop, which has just enabled the deposit button by the lock state alone;
    // this narrows it to type R.
    BB_Pfand->setEnabled(z.bearbeiten && t == u'R');
    // Depends on the document's own stock flag, not on the lock: once BE_LAGER is set there is
    // nothing left to switch.
    if (QAction* lager = Menue.value(QStringLiteral("Beleg lagerwirksam stellen")))
        lager->setEnabled(!leer && !f(be, "BE_LAGER").asBoolean());
    Ed_Kunde->setReadOnly(be.State() == DataSetState::Edit);
    kopfAnzeigen(z.bearbeiten);
    // The number entry shows the current header's number, a new one's too.
    Ed_Nummer->setText(leer ? QString() : QString::number(f(be, "BE_NUMMER").asInteger()));
    // During an insert the customer entry belongs to the user and to kundeUebernehmen; filling it
    // from the row here would disturb the typing.
    if (be.State() != DataSetState::Insert) {
        m_kundeText = leer ? QString() : QString::number(f(be, "BE_ADRESSNR").asInteger());
        // A refresh can come while the user is typing a customer, so the text is replaced only
        // when the field is not focused. The comparison value m_kundeText is updated either way.
        if (!Ed_Kunde->hasFocus())
            Ed_Kunde->setText(m_kundeText);
    }
}

// Lifts the lock for this window only; nothing is written to the document. The right is checked
// before the password is asked for, and a missing callback counts as a refusal. The observer
// withdraws the flag again.
void TFrm_VKBeleg::StatusDoppelklick()
{
    if (BPanel->property("sperrfarbe").toString() != u"red")
        return;
    if (!m_umgebung.userRecht || !m_umgebung.userRecht(2))
        return;
    if (!m_umgebung.passwort || !m_umgebung.passwort())
        return;
    m_entsperrt = true;
    Sperranzeige();
}

// Used by the navigator in place of its own delete. Right, question and password must all succeed
// in this order, and a missing callback for right or password refuses. True is returned only after
// the module has deleted the document.
bool TFrm_VKBeleg::BelegLoeschen()
{
    DataSet& be = m_dm.TB_BelegVK;
    if (!be.Active() || be.IsEmpty())
        return false;
    if (!m_umgebung.userRecht || !m_umgebung.userRecht(1))
        return false;
    if (!askYesNo(QStringLiteral("Wollen Sie den Beleg wirklich löschen ?")))
        return false;
    if (!m_umgebung.passwort || !m_umgebung.passwort())
        return false;
    bool geloescht = false;
    schritt(QString(), [&] {
        m_dm.DeleteBeleg();
        // Set after the call, so a deletion that breaks off inside the step is reported as false.
        geloescht = true;
    });
    return geloescht;
}

} // namespace kh
