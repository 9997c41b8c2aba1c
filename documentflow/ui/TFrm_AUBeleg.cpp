/*
 * Builds and runs the order entry window on top of the datasets of a TDMAUFTRAG module: document
 * header, order record and lines. Two data binders carry the header and order fields, while a
 * lines model feeds the grid. FormActivate does the one-time setup, in which user context, tables
 * and lists have to be ready before the fields are shown. Leaving a field or grid column runs a
 * handler that lets the module work on the record and then refreshes the display, mostly inside
 * runTagged with the error tag of that action. Moves in the grid are decided by the OrderLineEntry
 * object, and m_moving tells the form's own jumps from the user's. StatusAnzeigen derives m_rot
 * from the module, which locks the lines of a finished order, so it has to run after the current
 * order or its state changes.
 */
#include "documentflow/ui/TFrm_AUBeleg.h"

#include "documentflow/OrderPaymentTerms.h"
#include "documentflow/TDMAUFTRAG.h"
#include "documentflow/ui/FieldDisplay.h"
#include "documentflow/ui/OrderFormPanels.h"
#include "documentflow/ui/OrderInfoPages.h"
#include "documents/SalesEntryRules.h"
#include "documentflow/ui/OrderLinesModel.h"
#include "documentflow/ui/TFrm_Auftraginfo.h"

#include "documents/rules/DocumentLocks.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/LineArithmetic.h"
#include "documents/rules/MasterDataCopy.h"
#include "documents/ui/LfdNrGrid.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/IniFile.h"
#include "core/db/Connection.h"
#include "core/ui/BetragDelegate.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/LookupCombo.h"
#include "core/ui/OuterErrorTag.h"
#include "core/ui/StatusBar.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kh {

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

// The position in this array is the grid column number, and kLineTitles has to follow the same
// order. A column added to OrderColumn needs an entry at the same position in both arrays; one
// that is left out still compiles, as a null pointer, and ends up as an empty field name or title.
const char* const kLineFields[OrderColumn::Count] = {
    "BP_POSART", "BP_HAUPTARTIKEL", "BP_BEZEICHNUNG", "BP_ART", "BP_ERZEUGER", "BP_KART_ANZAHL", "BP_ST_KG",
    "BP_MENGE",  "BP_MASSE",        "BP_EINZELPREIS", "BP_RABATT", "BP_PFANDNR", "BP_WARENWERT"};
const char* const kLineTitles[OrderColumn::Count] = {
    "Kz", "Artikel-Nr.", "Bezeichnung", "Art", "Erzeuger", "K./Anzahl", "St./Kg", "Menge", "Gewicht", "Einz.Preis",
    "Rabatt", "PfandNr", "Warenwert"};

// Typing starts editing a cell; moving the cursor does not.
constexpr QAbstractItemView::EditTriggers kEditTriggers = QAbstractItemView::DoubleClicked
                                                          | QAbstractItemView::EditKeyPressed
                                                          | QAbstractItemView::AnyKeyPressed;

// Asks with Yes, No and Cancel; the answer's button bit.
int askYesNoCancel(const QString& text)
{
    return prompts().show(PromptKind::Confirmation, QString(), text, PromptYes | PromptNo | PromptCancel);
}

} // namespace

// From here on the body has to use m_services, because the services parameter has been moved from.
// The callbacks in it may be empty, so they are tested before the call.
TFrm_AUBeleg::TFrm_AUBeleg(TDMAUFTRAG& module, OrderFormServices services, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("Frm_AUBeleg"));
    setWindowTitle(QStringLiteral("Agentur/Auftragsverwaltung"));
    setSizeGripEnabled(true);
    DesignWidth = 900;
    DesignHeight = 600;
    // The order form keeps the lot switch off while it is open.
    if (m_services.partieSchalter)
        m_partieVorher = m_services.partieSchalter(false);
    if (m_services.setBelegArt)
        m_services.setBelegArt(QStringLiteral("V"), QStringLiteral("F"));
    // Without a context callback the entry rules start from a default context. FormActivate
    // fetches the context again and hands it over with setContext, after the optional opening step
    // has run.
    Entry = std::make_unique<OrderLineEntry>(m_module, m_services.context ? m_services.context() : DocumentRulesContext{});
    buildLayout();
}

// The lot switch goes back to its earlier state on destruction, not in FormClose, so it stays off
// for as long as the form object exists.
TFrm_AUBeleg::~TFrm_AUBeleg()
{
    if (m_services.partieSchalter)
        m_services.partieSchalter(m_partieVorher);
}

// Runs once, from the constructor, and must not count on open tables, since FormActivate opens
// them if necessary. The order inside matters: the binders come before the field helpers that use
// them, and the grid gets its model before its selection signals are connected.
void TFrm_AUBeleg::buildLayout()
{
    auto* body = new QVBoxLayout(Client);
    auto* bar = new QHBoxLayout;
    NAV_Warenverkauf = new DBNavigator(Client, DBNavigator::Moving);
    NAV_Warenverkauf->setDataSet(&m_module.Tb_Beleg);
    auto* loeschen = new QPushButton(QStringLiteral("Löschen"), Client);
    loeschen->setObjectName(QStringLiteral("Bt_Loeschen"));
    Bt_Drucken = new QPushButton(QStringLiteral("&Drucken"), Client);
    Bt_NeuerBeleg = new QPushButton(QStringLiteral("&Neuer Auftrag"), Client);
    BB_Ende = new QPushButton(QStringLiteral("Schließen"), Client);
    PN_Status = new QLabel(QStringLiteral("A"), Client);
    PN_Status->setObjectName(QStringLiteral("PN_Status"));
    PN_Status->setAlignment(Qt::AlignCenter);
    PN_Status->setMinimumWidth(30);
    PN_Status->setAutoFillBackground(true);
    BB_Ausloesen = new QPushButton(QStringLiteral("Auftrag auslösen"), Client);
    for (QWidget* w : std::initializer_list<QWidget*>{NAV_Warenverkauf, loeschen, Bt_Drucken, Bt_NeuerBeleg, BB_Ende,
                                                      PN_Status, BB_Ausloesen})
        bar->addWidget(w);
    bar->addStretch();
    body->addLayout(bar);

    m_kopf = new DataBinder(m_module.Tb_Beleg, this);
    m_kopf->setAutoEdit(true);
    m_auftrag = new DataBinder(m_module.Tb_Auftrag, this);
    m_auftrag->setAutoEdit(true);
    auto bound = [&](DataBinder* b, const QString& field, bool readOnly = false) -> QLineEdit* {
        // A read-only field becomes a FieldDisplay on the binder's dataset and is not bound, so
        // nothing typed can reach the record through it.
        if (readOnly)
            return new FieldDisplay(b->dataSet(), field, Client);
        auto* e = new QLineEdit(Client);
        e->setObjectName(QStringLiteral("DBE_") + field);
        b->bind(e, field);
        return e;
    };
    // Dates are typed part by part (day, month, year).
    auto datum = [&](const QString& field) -> QDateEdit* {
        auto* d = new QDateEdit(Client);
        // The object name is the prefix plus the field, so BE_DATUM gives DBE_BE_DATUM. Later code
        // finds the date fields by this name through findChild; changing the pattern here would
        // silently cut those connections.
        d->setObjectName(QStringLiteral("DBE_") + field);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        m_kopf->bind(d, field);
        return d;
    };
    // Employee, forwarder and vehicle are chosen from their code lists (filled on activation).
    auto liste = [&](const QString& field) -> QComboBox* {
        auto* c = new QComboBox(Client);
        c->setObjectName(QStringLiteral("DBC_") + field);
        // The combo box is only registered here under its field name. Filling it and tying it to a
        // binder is left to listenFuellen, which looks it up in this map.
        Listen.insert(field, c);
        return c;
    };
    auto* kopf = new QGridLayout;
    Ed_Nummer = new QLineEdit(Client);
    Ed_Nummer->setObjectName(QStringLiteral("Ed_Nummer"));
    // The pattern must accept empty text as well as digits: a line edit does not emit
    // returnPressed while its validator rejects the content, and Enter in the empty field is how
    // Ed_NummerExit starts a new order.
    Ed_Nummer->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Ed_Nummer));
    // The captions name their field's key; with the field as buddy the
    // ampersand marks the key instead of standing in the text.
    auto* lbNummer = new QLabel(QStringLiteral("Bele&g-Nr[F4]"), Client);
    lbNummer->setBuddy(Ed_Nummer);
    kopf->addWidget(lbNummer, 0, 0);
    kopf->addWidget(Ed_Nummer, 0, 1);
    kopf->addWidget(new QLabel(QStringLiteral("Belegdatum:"), Client), 0, 2);
    kopf->addWidget(datum(QStringLiteral("BE_DATUM")), 0, 3);
    auto* lbKunde = new QLabel(QStringLiteral("&Kunden-Nr.[F4]"), Client);
    kopf->addWidget(lbKunde, 1, 0);
    DEd_BE_ADRESSNR = bound(m_kopf, QStringLiteral("BE_ADRESSNR"));
    lbKunde->setBuddy(DEd_BE_ADRESSNR);
    kopf->addWidget(DEd_BE_ADRESSNR, 1, 1);
    kopf->addWidget(new QLabel(QStringLiteral("Kd.-Name 1"), Client), 1, 2);
    kopf->addWidget(bound(m_kopf, QStringLiteral("BE_NAME1")), 1, 3);
    kopf->addWidget(new QLabel(QStringLiteral("Kd.-Name 2"), Client), 1, 4);
    kopf->addWidget(bound(m_kopf, QStringLiteral("BE_NAME2")), 1, 5);
    DLB_BE_WAEHRKZ = new QComboBox(Client);
    DLB_BE_WAEHRKZ->setObjectName(QStringLiteral("DLB_BE_WAEHRKZ"));
    kopf->addWidget(DLB_BE_WAEHRKZ, 1, 6);
    auto* lbLieferer = new QLabel(QStringLiteral("&Lieferer-Nr.[F4]"), Client);
    kopf->addWidget(lbLieferer, 2, 0);
    DBE_Liefer = bound(m_auftrag, QStringLiteral("AU_LIEFER"));
    lbLieferer->setBuddy(DBE_Liefer);
    kopf->addWidget(DBE_Liefer, 2, 1);
    kopf->addWidget(new QLabel(QStringLiteral("LF.-Name 1"), Client), 2, 2);
    kopf->addWidget(bound(m_auftrag, QStringLiteral("AU_LNAME"), true), 2, 3);
    kopf->addWidget(new QLabel(QStringLiteral("LF.-Name 2"), Client), 2, 4);
    kopf->addWidget(bound(m_auftrag, QStringLiteral("AU_LNAME2"), true), 2, 5);
    auto* lbLiefadr = new QLabel(QStringLiteral("L.-Anschrift[F4]"), Client);
    DEd_BE_LIEFADR = bound(m_kopf, QStringLiteral("BE_LIEFADR"));
    lbLiefadr->setBuddy(DEd_BE_LIEFADR);
    kopf->addWidget(lbLiefadr, 2, 6);
    kopf->addWidget(DEd_BE_LIEFADR, 2, 7);
    kopf->addWidget(new QLabel(QStringLiteral("Provision"), Client), 3, 0);
    kopf->addWidget(bound(m_auftrag, QStringLiteral("AU_PROVISION")), 3, 1);
    SH_Standardlieferant = new QLabel(QStringLiteral("●"), Client);
    kopf->addWidget(SH_Standardlieferant, 3, 2);
    kopf->addWidget(new QLabel(QStringLiteral("Lieferdatum"), Client), 3, 3);
    kopf->addWidget(datum(QStringLiteral("BE_LIEFDAT")), 3, 4);
    kopf->addWidget(new QLabel(QStringLiteral("Mitarbeiter"), Client), 3, 5);
    kopf->addWidget(liste(QStringLiteral("BE_MITARBEITER")), 3, 6);
    auto* transport = new QGridLayout;
    transport->addWidget(new QLabel(QStringLiteral("Spediteur"), Client), 0, 0);
    transport->addWidget(liste(QStringLiteral("AU_SPEDITEUR")), 0, 1);
    transport->addWidget(new QLabel(QStringLiteral("Ladeort"), Client), 0, 2);
    transport->addWidget(bound(m_auftrag, QStringLiteral("AU_LADEORT")), 0, 3);
    transport->addWidget(new QLabel(QStringLiteral("KfZ-Kennzeichen"), Client), 0, 4);
    transport->addWidget(liste(QStringLiteral("AU_KFZ")), 0, 5);
    transport->addWidget(new QLabel(QStringLiteral("gepl. Ladezeit"), Client), 1, 0);
    transport->addWidget(bound(m_auftrag, QStringLiteral("AU_LADEZEIT")), 1, 1);
    transport->addWidget(new QLabel(QStringLiteral("gepl Ankunftszeit"), Client), 1, 2);
    transport->addWidget(bound(m_auftrag, QStringLiteral("AU_ANKUNFT")), 1, 3);
    transport->addWidget(new QLabel(QStringLiteral("Frachtsatz"), Client), 2, 0);
    transport->addWidget(bound(m_auftrag, QStringLiteral("AU_FRACHTSATZ")), 2, 1);
    transport->addWidget(new QLabel(QStringLiteral("Nebenkosten"), Client), 2, 2);
    transport->addWidget(bound(m_auftrag, QStringLiteral("AU_NEBENKOSTEN")), 2, 3);
    body->addLayout(transport);
    body->addLayout(kopf);

    PC_Pos = new QTabWidget(Client);
    DGr_BELEGPOS = new QTableView(PC_Pos);
    DGr_BELEGPOS->setObjectName(QStringLiteral("DGr_BELEGPOS"));
    QStringList fields, titles;
    for (int i = 0; i < OrderColumn::Count; ++i) {
        fields << QString::fromLatin1(kLineFields[i]);
        titles << QString::fromUtf8(kLineTitles[i]);
    }
    LinesModel = new OrderLinesModel(m_module.Tb_BelegPos, fields, titles, DGr_BELEGPOS);
    // Setting a model gives the view a new selection model, so this has to come before the
    // currentChanged connections further down, which would otherwise hang on the old one.
    DGr_BELEGPOS->setModel(LinesModel);
    DGr_BELEGPOS->setItemDelegate(new BetragDelegate(DGr_BELEGPOS));
    DGr_BELEGPOS->setEditTriggers(kEditTriggers);
    DGr_BELEGPOS->installEventFilter(this);
    DGr_BELEGPOS->setFocusPolicy(Qt::StrongFocus);
    letFocusLeaveByKey(DGr_BELEGPOS);
    // The narrow running-number strip stands left of the lines, hidden until asked for.
    auto* positionen = new QWidget(PC_Pos);
    auto* pl = new QHBoxLayout(positionen);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    DBG_LfdNr = new LfdNrGrid(m_module.Tb_BelegPos, positionen);
    DBG_LfdNr->begleiten(DGr_BELEGPOS);
    pl->addWidget(DBG_LfdNr);
    pl->addWidget(DGr_BELEGPOS, 1);
    PC_Pos->addTab(positionen, QStringLiteral("Belegpositionen"));
    PC_Pos->addTab(positionsInfoSeite(m_module, [this] { runTagged(QString(), [this] { Positionsinfo1Click(); }); }, PC_Pos),
                   QStringLiteral("Positionsinformationen"));
    PC_Pos->addTab(belegInfoSeite(m_module, *m_kopf,
                                  [this] { runTagged(QStringLiteral("AU-(66) "), [this] { DBLC_ZBExit(); }); }, PC_Pos),
                   QStringLiteral("Beleginformationen"));
    PC_Pos->addTab(auftragsInfoSeite(m_module, *m_auftrag, PC_Pos), QStringLiteral("Auftragsinformation"));
    // The signal arrives when the page has already changed, so a refusal by PC_PosChanging has to
    // switch back to page 0. The blocker keeps that switch from entering this handler again, and
    // m_seite stays 0 because the return comes before it is updated. PC_PosChanging is asked only
    // on the way from the lines page to another page; changes between the other pages pass without
    // it.
    connect(PC_Pos, &QTabWidget::currentChanged, this, [this](int neu) {
        if (m_seite == 0 && neu != 0 && !PC_PosChanging()) {
            const QSignalBlocker still(PC_Pos);
            PC_Pos->setCurrentIndex(0);
            return;
        }
        m_seite = neu;
    });
    PM_Pos = new QMenu(DGr_BELEGPOS);
    const auto eintrag = [this](const QString& text, auto handler) {
        QAction* a = PM_Pos->addAction(text);
        if (handler)
            connect(a, &QAction::triggered, this, [this, handler] { runTagged(QString(), [&] { (this->*handler)(); }); });
        return a;
    };
    using H = void (TFrm_AUBeleg::*)();
    eintrag(QStringLiteral("Neu Berechnen"), &TFrm_AUBeleg::Neuberechnen1Click);
    eintrag(QStringLiteral("Neu Nummerieren"), H(nullptr));
    eintrag(QStringLiteral("Positionsinfo"), &TFrm_AUBeleg::Positionsinfo1Click);
    eintrag(QStringLiteral("Adress-Artikel-Info"), H(nullptr));
    eintrag(QStringLiteral("Kalkulation"), &TFrm_AUBeleg::Kalkulation1Click);
    eintrag(QStringLiteral("Rab./Ents./RV/Prov."), &TFrm_AUBeleg::RabattClick);
    lfdNrAnzeigen = eintrag(QStringLiteral("lfd.Nr anzeigen"), &TFrm_AUBeleg::lfdNranzeigen1Click);
    lfdNrAnzeigen->setCheckable(true);
    eintrag(QStringLiteral("Grideinstellungen löschen"), &TFrm_AUBeleg::Grideinstellungenlschen1Click);
    eintrag(QStringLiteral("Zeilenhöhe"), &TFrm_AUBeleg::Zeilenhhe1Click);
    // The customContextMenuRequested signal is sent only under this policy. For a scroll area such
    // as the table the reported position refers to the viewport, which is why the viewport does
    // the mapping to screen coordinates.
    DGr_BELEGPOS->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DGr_BELEGPOS, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PM_Pos->popup(DGr_BELEGPOS->viewport()->mapToGlobal(at)); });
    body->addWidget(PC_Pos, 1);
    body->addLayout(orderTotalsPanel(m_module.Tb_Beleg, Client));
    // Panel 0 takes the user name on activation, panel 1 the hint for the current grid column.
    SB1->addPanel(120);
    SB1->addPanel(300);

    DLB_BE_WAEHRKZ->installEventFilter(this);
    // The activated signal reports choices made by the user, not index changes made by code, so
    // resetting the index at the end of this handler does not start it again.
    connect(DLB_BE_WAEHRKZ, &QComboBox::activated, this, [this](int index) {
        runTagged(QStringLiteral("AUF-(36) "), [&] {
            kh::db::DataSet& be = m_module.Tb_Beleg;
            const int neu = DLB_BE_WAEHRKZ->itemData(index).toInt();
            // Choosing the code that was there before is no change and raises no question.
            // m_waehrungVorher comes from the FocusIn branch of eventFilter, or from the previous
            // run of this handler while the focus stayed in the list.
            if (!be.Active() || be.IsEmpty() || neu == m_waehrungVorher)
                return;
            if (!be.isEditing())
                be.Edit();
            // The new code is written before the question is asked, and WaehrungGeaendert writes
            // the old one back if the user declines. The field is therefore read again afterwards:
            // going from 1 to 2 and declining leaves 1 in the field, in m_waehrungVorher and in
            // the list.
            f(be, "BE_WAEHRKZ").setValue(neu);
            WaehrungGeaendert(m_waehrungVorher);
            m_waehrungVorher = int(f(be, "BE_WAEHRKZ").asInteger());
            DLB_BE_WAEHRKZ->setCurrentIndex(DLB_BE_WAEHRKZ->findData(m_waehrungVorher));
        });
    });
    connect(Bt_NeuerBeleg, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("AUF-(10) "), [this] { Bt_NeuerBelegClick(); }); });
    connect(Bt_Drucken, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("AUF-(40) "), [this] { Bt_DruckenClick(); }); });
    connect(BB_Ausloesen, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("AUF-(4) "), [this] { BB_AusloesenClick(); }); });
    connect(loeschen, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { LoeschenClick(); }); });
    connect(BB_Ende, &QPushButton::clicked, this, [this] {
        OuterErrorTag tag(eigenstaendig.schliessenTag);
        close();
    });
    // Only Enter triggers the number check. Leaving the field with Tab or the mouse does not, so a
    // user can pass through it without being asked about a new order.
    connect(Ed_Nummer, &QLineEdit::returnPressed, this, [this] { runTagged(QStringLiteral("AUF-(12) "), [this] { Ed_NummerExit(); }); });
    connect(DEd_BE_ADRESSNR, &QLineEdit::editingFinished, this, [this] { runTagged(QStringLiteral("AUF-(18) "), [this] { KundeVerlassen(); }); });
    // A stored order's date and delivery date take its lines along.
    for (const QString& feld : {QStringLiteral("BE_DATUM"), QStringLiteral("BE_LIEFDAT")})
        if (auto* e = findChild<QDateEdit*>(QStringLiteral("DBE_") + feld))
            connect(e, &QDateEdit::editingFinished, this,
                    [this, feld] { runTagged(QStringLiteral("AUF-(36) "), [&] { KopfFeldVerlassen(feld); }); });
    connect(DBE_Liefer, &QLineEdit::editingFinished, this, [this] { runTagged(QStringLiteral("AUF-(56) "), [this] { LieferantVerlassen(); }); });
    connect(DGr_BELEGPOS->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                // Only a move to another column of the same row counts as leaving a column. Jumps
                // made by gotoColumn are skipped through m_moving, and a change of row or the very
                // first cell does not count either. The Enter handling in FormKeyPress does not
                // set m_moving, so Enter does run the exit rules of the column it leaves.
                if (m_moving || !before.isValid() || now.row() != before.row() || now.column() == before.column())
                    return;
                runTagged(QString(), [&] { SpalteVerlassen(before.column()); });
            });
    connect(DGr_BELEGPOS->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& now) {
        if (now.isValid())
            SB1->setPanelText(1, orderColumnHint(now.column()));
    });
}

// Shows or hides the marker for the default supplier and reads its number from the INI file. With
// the option switched off, the module's value stays untouched. With it on, the value is first set
// to 0 and stays 0 if the file is missing or the entry is not a whole number: "4711" gives 4711,
// "47a" gives 0.
void TFrm_AUBeleg::standardLieferantLesen()
{
    const DocumentRulesContext c = m_services.context ? m_services.context() : DocumentRulesContext{};
    SH_Standardlieferant->setVisible(c.vkOption(VkOpt::Standardlieferant));
    if (!c.vkOption(VkOpt::Standardlieferant))
        return;
    m_module.StandardLieferant = 0;
    // An empty directory makes the path relative, so the file is then looked for in the working
    // directory of the process.
    const QString dir = m_services.programmVerzeichnis ? m_services.programmVerzeichnis() : QString();
    const QString path = QDir(dir).filePath(QStringLiteral("KHAGENTUR.INI"));
    if (!QFileInfo::exists(path))
        return;
    const IniFile ini(path);
    bool ok = false;
    const qint64 nr = ini.readString(QStringLiteral("STANDARDLIEFER"), QStringLiteral("NR")).trimmed().toLongLong(&ok);
    m_module.StandardLieferant = ok ? nr : 0;
}

// The filter sits on the grid itself, so keys typed into an open cell editor do not pass through
// here. A key that GridTaste reports as handled is swallowed; the focus events are only observed
// and go on to the base class.
bool TFrm_AUBeleg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DGr_BELEGPOS && event->type() == QEvent::KeyPress) {
        bool handled = false;
        runTagged(QString(), [&] { handled = GridTaste(static_cast<QKeyEvent*>(event)->key()); });
        if (handled)
            return true;
    }
    if (watched == DGr_BELEGPOS && event->type() == QEvent::FocusIn)
        runTagged(QString(), [this] { DGr_BELEGPOSEnter(); });
    // Entering the currency list remembers the code a declined change restores.
    if (watched == DLB_BE_WAEHRKZ && event->type() == QEvent::FocusIn && m_module.Tb_Beleg.Active()
        && !m_module.Tb_Beleg.IsEmpty())
        m_waehrungVorher = int(f(m_module.Tb_Beleg, "BE_WAEHRKZ").asInteger());
    return TFrm_Standard::eventFilter(watched, event);
}

// Entering the lines first stores a header or order record still being edited, so line entry
// starts from a saved order; an error while saving leaves the method before a line is appended. A
// finished order is left alone, and so is an empty document table, unless its first document is
// just being inserted. An order without lines gets a new one with the cursor in the Kz column.
void TFrm_AUBeleg::DGr_BELEGPOSEnter()
{
    if (m_rot || !m_module.Tb_Beleg.Active() || (m_module.Tb_Beleg.IsEmpty() && !m_module.Tb_Beleg.isEditing()))
        return;
    if (m_module.Tb_Beleg.isEditing() || m_module.Tb_Auftrag.isEditing())
        m_module.AuftragSpeichern();
    if (m_module.Tb_BelegPos.IsEmpty() && !m_module.Tb_BelegPos.isEditing()) {
        m_module.Tb_BelegPos.Append();
        gotoColumn(OrderColumn::Kz);
    } else if (!DGr_BELEGPOS->currentIndex().isValid()) {
        gotoColumn(OrderColumn::Kz);
    }
}

void TFrm_AUBeleg::FormActivate()
{
    TFrm_Standard::FormActivate();
    // Set up once; a later activation (after a message box) keeps the order shown.
    if (m_activated)
        return;
    // Set before the setup steps and not after them: a message box shown during the setup
    // activates the window again when it closes, and the setup would then start a second time.
    m_activated = true;
    if (eigenstaendig.oeffnen) {
        // The flag stays false unless the callback returns true, so an opening step that is cut
        // short counts as failed too. m_ended then makes FormClose skip the check of the order,
        // and the queued reject runs only after this activation has returned to the event loop.
        bool open = false;
        runTagged(QStringLiteral("AUF-(4) "), [&] { open = eigenstaendig.oeffnen(); });
        if (!open) {
            m_ended = true;
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
            return;
        }
    }
    withTag(QStringLiteral("AUF-(4) "), [&] {
        const DocumentRulesContext c = m_services.context ? m_services.context() : DocumentRulesContext{};
        // Has to come before the column loop below, because visibility and the width of the
        // description column are asked from Entry and depend on this context.
        Entry->setContext(c);
        SB1->setPanelText(0, c.benutzer);
        if (c.stOption(StOpt::Bildschirmmaximum))
            setWindowState(windowState() | Qt::WindowMaximized);
        standardLieferantLesen();
        for (int i = 0; i < OrderColumn::Count; ++i)
            DGr_BELEGPOS->setColumnHidden(i, !Entry->columnVisible(i));
        DGr_BELEGPOS->setColumnWidth(OrderColumn::Bezeichnung, Entry->bezeichnungWidth());
        // m_von and m_bis are kept for Ed_NummerExit, which checks typed numbers against this
        // range; an m_bis of 0 or less switches that check off.
        SetNummernkreis(c, m_von, m_bis);
        if (!m_module.Tb_Beleg.Active())
            m_module.OpenTables();
        // Customer and supplier numbers are looked up in the master tables,
        // which another window may have closed on its way out.
        for (kh::db::DataSet* stamm : {m_services.kunden, m_services.liefer})
            if (stamm && !stamm->Active())
                stamm->Open();
        m_module.Tb_Beleg.Last();
        DLB_BE_WAEHRKZ->clear();
        if (m_module.Tb_Waehrung.Active()) {
            kh::db::DataSet& wa = m_module.Tb_Waehrung;
            wa.First();
            while (!wa.Eof()) {
                // The list shows the short code but carries the currency number as item data. That
                // number is what gets written to BE_WAEHRKZ and what findData searches for.
                DLB_BE_WAEHRKZ->addItem(f(wa, "WA_KUEZEL").asString(), f(wa, "WA_NR").asInteger());
                wa.Next();
            }
        }
        listenFuellen();
        m_kopf->refresh();
        m_auftrag->refresh();
        if (!m_module.Tb_Beleg.IsEmpty())
            Ed_Nummer->setText(QString::number(f(m_module.Tb_Beleg, "BE_NUMMER").asInteger()));
        StatusAnzeigen();
        (m_module.Tb_Beleg.IsEmpty() ? static_cast<QWidget*>(Bt_NeuerBeleg) : Ed_Nummer)->setFocus();
    });
}

// Fills the three lists registered in Listen and ties each to its record: the employee to the
// document header, forwarder and vehicle to the order record. It queries the database, so the
// connection must be open.
void TFrm_AUBeleg::listenFuellen()
{
    kh::db::Connection& db = m_module.DB();
    fillLookupCombo(Listen.value(QStringLiteral("BE_MITARBEITER")), *m_kopf, QStringLiteral("BE_MITARBEITER"),
                    codeListItems(db, QStringLiteral("MA"), true));
    // Forwarder and vehicle are kept by their text.
    for (auto [feld, art] : {std::pair{"AU_SPEDITEUR", "SP"}, {"AU_KFZ", "KFZ"}})
        fillLookupCombo(Listen.value(QLatin1String(feld)), *m_auftrag, QLatin1String(feld),
                        lookupItems(db, QStringLiteral("SELECT KH_A1, KH_A1 FROM KHBASIS WHERE KH_ART = ? ORDER BY KH_IND1"),
                                    false, {QLatin1String(art)}));
}

// Tables are closed before the separate connection is given up, since they still depend on it. The
// check of the order is left out if opening failed, because there is no order to check then.
void TFrm_AUBeleg::FormClose()
{
    if (!m_ended)
        runTagged(QStringLiteral("AUF-(62) "), [this] { CheckAuftrag(); });
    runTagged(QStringLiteral("AUF-(8) "), [this] {
        m_module.CloseTables();
        if (eigenstaendig.trennen)
            eigenstaendig.trennen();
    });
    TFrm_Standard::FormClose();
}

// Returns true when the key is used up here; anything else goes to the base form. Within the grid
// the focus may lie on the table or on an open cell editor, and Enter has to work for both, hence
// the ancestor test.
bool TFrm_AUBeleg::FormKeyPress(QKeyEvent* event)
{
    QWidget* focus = focusWidget();
    const bool inGrid = focus && (focus == DGr_BELEGPOS || DGr_BELEGPOS->isAncestorOf(focus));
    if (inGrid && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Enter goes to the next shown column (from the last to the first),
        // Shift+Enter to the previous one; the cell being typed is taken over.
        const QModelIndex current = DGr_BELEGPOS->currentIndex();
        if (current.isValid()) {
            const bool back = event->modifiers().testFlag(Qt::ShiftModifier);
            // Adding Count before the modulo keeps the operand from going negative. With 13
            // columns, Shift+Enter in column 0 gives (0 + 12) % 13 = 12, and Enter in column 12
            // gives 13 % 13 = 0. columnToEnter then settles the final column and gets the
            // direction for that.
            const int next = back ? (current.column() + OrderColumn::Count - 1) % OrderColumn::Count
                                  : (current.column() + 1) % OrderColumn::Count;
            DGr_BELEGPOS->setCurrentIndex(LinesModel->index(current.row(), Entry->columnToEnter(next, back)));
            if (focus != DGr_BELEGPOS)
                DGr_BELEGPOS->setFocus();
        }
        // Enter is used up even when no cell is current, so it does not reach the base form's key
        // handling from inside the grid.
        return true;
    }
    // Applies only while the table itself has the focus. With a cell editor open the editor has
    // the focus, so this branch does not take Escape.
    if (event->key() == Qt::Key_Escape && DGr_BELEGPOS->hasFocus()) {
        runTagged(QString(), [this] { GridEscape(); });
        return true;
    }
    if (event->key() == Qt::Key_F4) {
        if (Ed_Nummer->hasFocus() && m_services.sucheBeleg) {
            runTagged(QStringLiteral("AUF-(14) "), [this] { Bt_BelegnummerClick(); });
            return true;
        }
        if (DEd_BE_ADRESSNR->hasFocus() && m_services.sucheKunden) {
            // The number is read back from the customer dataset, so the search has to leave it on
            // the chosen record. Setting the text by code does not emit editingFinished, which is
            // why KundeVerlassen is called directly. A cancelled search changes nothing, but the
            // key still counts as handled.
            if (m_services.sucheKunden(DEd_BE_ADRESSNR->text()))
                runTagged(QStringLiteral("AUF-(20) "), [this] {
                    DEd_BE_ADRESSNR->setText(f(*m_services.kunden, "KD_NUMMER").asString());
                    KundeVerlassen();
                });
            return true;
        }
        if (DEd_BE_LIEFADR->hasFocus()) {
            runTagged(QStringLiteral("AUF-(16) "), [this] { Bt_LieferadresseClick(); });
            return true;
        }
        // The payment-term fields share the supplier number's key handler.
        bool zahlungsFeld = false;
        // The payment fields live on another tab page and are recognised by their object name,
        // INF_ plus the field name. F4 there starts the supplier search with the text of the
        // supplier field, not with the content of the payment field.
        for (const char* feld : kZahlungsFelder)
            zahlungsFeld = zahlungsFeld || (focus && focus->objectName() == QStringLiteral("INF_") + QLatin1String(feld));
        if ((DBE_Liefer->hasFocus() || zahlungsFeld) && m_services.sucheLiefer) {
            if (m_services.sucheLiefer(DBE_Liefer->text()))
                runTagged(QStringLiteral("AUF-(60) "), [this] {
                    DBE_Liefer->setText(f(*m_services.liefer, "LI_NUMMER").asString());
                    LieferantVerlassen();
                });
            return true;
        }
    }
    return TFrm_Standard::FormKeyPress(event);
}

// No and Cancel have the same effect: pending changes to the order are discarded, the document is
// read again and the focus returns to the number field. After Yes the module creates the order,
// and the number field is then filled from the new record.
void TFrm_AUBeleg::Bt_NeuerBelegClick()
{
    const int answer = askYesNoCancel(QStringLiteral("Wollen Sie einen neuen Auftrag erstellen?"));
    if (answer != PromptYes) {
        m_module.AuftragVerwerfen();
        m_module.Tb_Beleg.Refresh();
        Ed_Nummer->setFocus();
        return;
    }
    PC_Pos->setCurrentIndex(0);
    if (m_services.setBelegArt)
        m_services.setBelegArt(QStringLiteral("V"), QStringLiteral("F"));
    m_module.NeuerAuftrag();
    Ed_Nummer->setText(QString::number(f(m_module.Tb_Beleg, "BE_NUMMER").asInteger()));
    m_kopf->refresh();
    m_auftrag->refresh();
    StatusAnzeigen();
    DEd_BE_ADRESSNR->setFocus();
}

// Enter in the number field leads to a new order unless the number already exists. An existing
// number makes its order the current one, because Locate moves the table, and a message is shown.
// A number not found goes on to the question about a new order, but it is not handed over:
// Bt_NeuerBelegClick overwrites the field with the number of the record created.
void TFrm_AUBeleg::Ed_NummerExit()
{
    const QString text = Ed_Nummer->text().trimmed();
    if (text.isEmpty()) {
        Bt_NeuerBelegClick();
        return;
    }
    const qint64 nr = text.toLongLong();
    if (m_bis > 0 && !PruefeNummer(nr, m_von, m_bis)) {
        m_module.Tb_Beleg.Refresh();
        Ed_Nummer->setFocus();
        return;
    }
    if (m_module.Tb_Beleg.Locate(QStringLiteral("BE_NUMMER"), nr)) {
        showInformation(QStringLiteral("Belegnummer schon vorhanden - Nummernkreise prüfen"));
        StatusAnzeigen();
        return;
    }
    Bt_NeuerBelegClick();
}

// The search hands the number back through its argument, and 0 counts as nothing chosen. The
// conditions are tested from left to right, so the table is moved only for a real choice; in all
// other cases the focus just goes back to the number field.
void TFrm_AUBeleg::Bt_BelegnummerClick()
{
    qint64 nummer = 0;
    if (m_services.sucheBeleg && m_services.sucheBeleg(nummer) && nummer != 0
        && m_module.Tb_Beleg.Locate(QStringLiteral("BE_NUMMER"), nummer)) {
        Ed_Nummer->setText(QString::number(nummer));
        StatusAnzeigen();
        if (QWidget* datum = findChild<QWidget*>(QStringLiteral("DBE_BE_DATUM")))
            datum->setFocus();
        return;
    }
    Ed_Nummer->setFocus();
}

// Takes over the customer whose number was typed. A number that can be located is used without
// asking; otherwise the search opens with the typed text. Text such as "abc" converts to 0, so it
// normally ends in the search as well, and an empty field goes there directly. If nothing is
// found, the record stays as it was.
void TFrm_AUBeleg::KundeVerlassen()
{
    const QString text = DEd_BE_ADRESSNR->text().trimmed();
    kh::db::DataSet* kd = m_services.kunden;
    if (!kd || !m_module.Tb_Beleg.Active())
        return;
    bool found = !text.isEmpty() && kd->Locate(QStringLiteral("KD_NUMMER"), text.toLongLong());
    if (!found && m_services.sucheKunden)
        found = m_services.sucheKunden(text);
    if (!found)
        return;
    try {
        m_module.KundeZuweisen(*kd);
    } catch (...) {
        // After a failed assignment the fields still show what was typed. Refreshing them brings
        // back the values of the record before the error travels on to the caller, which adds the
        // tag.
        m_kopf->refresh();
        m_auftrag->refresh();
        throw;
    }
    m_kopf->refresh();
    m_auftrag->refresh();
}

// The work on the record is done by the module's method of the same name. The display is refreshed
// on success and on failure alike, so a rejected date does not stay visible in the field.
void TFrm_AUBeleg::KopfFeldVerlassen(const QString& field)
{
    if (!m_module.Tb_Beleg.Active())
        return;
    try {
        m_module.KopfFeldVerlassen(field);
    } catch (...) {
        m_kopf->refresh();
        throw;
    }
    m_kopf->refresh();
}

// Works like KundeVerlassen, but against the supplier table and the order record: try the typed
// number first, then the search, and leave the record alone if neither finds one.
void TFrm_AUBeleg::LieferantVerlassen()
{
    const QString text = DBE_Liefer->text().trimmed();
    kh::db::DataSet* li = m_services.liefer;
    if (!li || !m_module.Tb_Auftrag.Active())
        return;
    bool found = !text.isEmpty() && li->Locate(QStringLiteral("LI_NUMMER"), text.toLongLong());
    if (!found && m_services.sucheLiefer)
        found = m_services.sucheLiefer(text);
    if (!found)
        return;
    m_module.Lieferanten_Fuellen(*li);
    m_auftrag->refresh();
}

// Expects the new code to be in BE_WAEHRKZ already and gets the old one as its argument. Declining
// writes the old code back and reports the field change to the module as well, so that whatever
// the module derives from this field follows the restored code. Accepting stores the order before
// the currency switch runs; if storing fails, the switch does not take place.
void TFrm_AUBeleg::WaehrungGeaendert(int vorher)
{
    kh::db::DataSet& be = m_module.Tb_Beleg;
    if (!askYesNo(QStringLiteral("Währung ändern ?"))) {
        if (!be.isEditing())
            be.Edit();
        f(be, "BE_WAEHRKZ").setValue(vorher);
        m_module.HeaderFieldChanged(QStringLiteral("BE_WAEHRKZ"));
        return;
    }
    m_module.HeaderFieldChanged(QStringLiteral("BE_WAEHRKZ"));
    m_module.AuftragSpeichern();
    m_module.Waehrungswechsel();
}

// Settles open edits first and then passes the order to the activation callback. Pending changes
// are either stored, line first and then order, or dropped in the same sequence. An error while
// storing leaves the method before the callback is reached.
void TFrm_AUBeleg::BB_AusloesenClick()
{
    if (m_module.Tb_BelegPos.IsEmpty()) {
        showInformation(QStringLiteral("keine Auftragspositionen vorhanden !"));
        return;
    }
    if (m_module.Erledigt()) {
        showInformation(QStringLiteral("Auftrag bereits erledigt !"));
        return;
    }
    // An empty new line is no change worth asking about.
    if (m_module.Tb_BelegPos.State() == kh::db::DataSetState::Insert && !m_module.Tb_BelegPos.Modified())
        m_module.Tb_BelegPos.Cancel();
    if (m_module.Tb_Beleg.isEditing() || m_module.Tb_Auftrag.isEditing() || m_module.Tb_BelegPos.isEditing()) {
        if (askYesNo(QStringLiteral("Änderung im Auftrag speichern ?"))) {
            // A change that cannot be stored stops the activation; the error
            // is told like every other of this button.
            if (m_module.Tb_BelegPos.isEditing())
                m_module.PostLine();
            m_module.AuftragSpeichern();
        } else {
            if (m_module.Tb_BelegPos.isEditing())
                m_module.Tb_BelegPos.Cancel();
            m_module.AuftragVerwerfen();
        }
    }
    // Asked a second time because the steps above can remove the only line, for instance when a
    // new line is cancelled or the order's changes are discarded.
    if (m_module.Tb_BelegPos.IsEmpty()) {
        showInformation(QStringLiteral("keine Auftragspositionen vorhanden !"));
        return;
    }
    try {
        if (m_services.aktivieren)
            m_services.aktivieren();
    } catch (...) {
        // The document kind is set back to V and F after the activation, both here on an error and
        // below on success, so the form goes on with its own kind whatever the callback left
        // behind.
        if (m_services.setBelegArt)
            m_services.setBelegArt(QStringLiteral("V"), QStringLiteral("F"));
        throw;
    }
    if (m_services.setBelegArt)
        m_services.setBelegArt(QStringLiteral("V"), QStringLiteral("F"));
    // The order record is read again before StatusAnzeigen, so that the display and the lock of
    // the lines are based on its state after the activation.
    m_module.Tb_Auftrag.Refresh();
    StatusAnzeigen();
}

void TFrm_AUBeleg::LoeschenClick()
{
    if (m_module.Tb_Beleg.IsEmpty())
        return;
    if (!askYesNo(QStringLiteral("Wollen Sie den Beleg wirklich löschen ?")))
        return;
    m_module.DeleteAuftrag();
    StatusAnzeigen();
}

// Returns true once nothing is left to decide: the order record was not being edited, or it has
// been discarded or stored. False means the user wants to go on, and the focus then stands in the
// missing field. A number that is null or 0 counts as missing. The supplier comes first; agreeing
// to stop there discards the order, and the customer is not asked about any more.
bool TFrm_AUBeleg::CheckAuftrag()
{
    kh::db::DataSet& au = m_module.Tb_Auftrag;
    if (!au.isEditing())
        return true;
    const kh::db::Field& liefer = f(au, "AU_LIEFER");
    if (liefer.isNull() || liefer.asInteger() == 0) {
        if (!askYesNo(QStringLiteral("Lieferantennummer fehlt - Bearbeitung abbrechen ?"))) {
            DBE_Liefer->setFocus();
            return false;
        }
        m_module.AuftragVerwerfen();
        return true;
    }
    const kh::db::Field& kunde = f(m_module.Tb_Beleg, "BE_ADRESSNR");
    if (kunde.isNull() || kunde.asInteger() == 0) {
        if (!askYesNo(QStringLiteral("Kundennummer fehlt - Bearbeitung abbrechen ?"))) {
            DEd_BE_ADRESSNR->setFocus();
            return false;
        }
        m_module.AuftragVerwerfen();
        return true;
    }
    m_module.AuftragSpeichern();
    return true;
}

// Red means finished, green means open. The lock needs both parts, the read-only model and the
// disabled edit triggers, and m_rot also stops DGr_BELEGPOSEnter from appending a line and
// SpalteVerlassen from applying the entry rules.
void TFrm_AUBeleg::StatusAnzeigen()
{
    m_rot = m_module.Erledigt();
    QPalette p = PN_Status->palette();
    p.setColor(QPalette::Window, m_rot ? QColor(Qt::red) : QColor(0x00, 0xFF, 0x00));
    PN_Status->setPalette(p);
    LinesModel->setReadOnly(m_rot);
    DGr_BELEGPOS->setEditTriggers(m_rot ? QAbstractItemView::NoEditTriggers : kEditTriggers);
}

// Moves the cursor within the current line without counting as leaving a column. Without m_moving
// the jump would call SpalteVerlassen, which itself jumps through here. If the model has no
// current row, nothing happens.
void TFrm_AUBeleg::gotoColumn(int column)
{
    const int row = LinesModel->currentRow();
    if (row < 0)
        return;
    m_moving = true;
    DGr_BELEGPOS->setCurrentIndex(LinesModel->index(row, Entry->columnToEnter(column, false)));
    m_moving = false;
}

// Applies the entry rules when the user leaves a column. Search windows open only on leaving the
// Kz column of a new line, and only for A (article) or P (deposit); a missing callback counts as
// nothing chosen, while other letters leave chosen at true.
void TFrm_AUBeleg::SpalteVerlassen(int column)
{
    if (m_rot)
        return;
    kh::db::DataSet& bp = m_module.Tb_BelegPos;
    bool chosen = true;
    // Only the first character counts, in upper case, so "art" is treated as "A". Outside an edit
    // the code is empty and matches neither search.
    const QString kz = bp.isEditing() ? f(bp, "BP_POSART").asString().left(1).toUpper() : QString();
    if (column == OrderColumn::Kz && bp.State() == kh::db::DataSetState::Insert) {
        if (kz == QLatin1String("A"))
            chosen = m_services.sucheArtikel && m_services.sucheArtikel();
        else if (kz == QLatin1String("P"))
            chosen = m_services.suchePfand && m_services.suchePfand();
    }
    // The result is worked off in a fixed order: a refusal sends the cursor back to the Kz column
    // and ends there, then a message may be shown, then a finished line is posted. If the line is
    // not finished, a next column of 0 or more is entered and a negative one leaves the cursor
    // where it is.
    const OrderLineEntry::Exit exit = Entry->columnExit(column, chosen);
    if (exit.refused) {
        gotoColumn(OrderColumn::Kz);
        return;
    }
    if (!exit.message.isEmpty())
        showInformation(exit.message);
    if (exit.finishLine) {
        NeuePosition();
        gotoColumn(OrderColumn::Kz);
        return;
    }
    if (exit.next >= 0)
        gotoColumn(exit.next);
}

void TFrm_AUBeleg::NeuePosition()
{
    kh::db::DataSet& bp = m_module.Tb_BelegPos;
    // Has to be read before PostLine, because posting ends the insert state. A new line is thus
    // followed by another empty one, while a changed existing line is only stored. If posting
    // fails, nothing is appended.
    const bool inserting = bp.State() == kh::db::DataSetState::Insert;
    if (bp.isEditing())
        m_module.PostLine();
    if (inserting) {
        bp.Last();
        bp.Append();
    }
}

// Escape in the grid offers to activate the order. Declining leaves the cursor in the lines;
// agreeing runs the same steps as the button, provided it is enabled, and then moves to the number
// field.
void TFrm_AUBeleg::GridEscape()
{
    if (!askYesNo(QStringLiteral("Auftrag auslösen ?")))
        return;
    if (BB_Ausloesen->isEnabled())
        BB_AusloesenClick();
    Ed_Nummer->setFocus();
}

} // namespace kh
