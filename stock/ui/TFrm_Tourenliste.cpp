/*
 * Runs the form in which routes are maintained, sales documents and customers are given a route,
 * and the loading list is built and printed. The form owns no data: its grids show queries of the
 * data module passed to the constructor, and hooks set on those queries keep the route label and
 * the route combo on the current record. Opening the form loads routes and customers, while
 * SB_DatenClick hands the criteria to tourenAufbereiten. The index of the active tab decides what
 * is prepared and printed, so the tab order is part of the logic. Button handlers run inside
 * runTagged with their own message tag.
 */
#include "stock/ui/TFrm_Tourenliste.h"

#include "stock/ui/StockGrids.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/BetragDelegate.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace kh {

namespace {

// The text columns of the route grid open the pop-up editor (double click,
// F2) instead of a cell editor.
class TourTextDelegate : public BetragDelegate
{
public:
    // The form is only borrowed here. The delegate is parented to the route grid, which is itself
    // a widget of that form, so the pointer stays valid as long as events can arrive.
    TourTextDelegate(TFrm_Tourenliste* form, QObject* parent)
        : BetragDelegate(parent)
        , m_form(form)
    {
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // The event type is tested before the cast, because only a KeyPress event may be read as a
        // QKeyEvent.
        const bool open = event->type() == QEvent::MouseButtonDblClick
                          || (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2);
        // Everything else, such as a single click, keeps the behaviour of the base delegate.
        if (!open)
            return BetragDelegate::editorEvent(event, model, option, index);
        // A text that cannot be written is reported; the row stays as it was.
        runTagged(QString(), [&] { m_form->TourTextBearbeiten(index); });
        // The event counts as handled even if the dialog was cancelled or the write failed, so the
        // view does not go on to treat the double click or F2 itself.
        return true;
    }
    // Without an editor widget the view cannot open a cell editor in these columns, whatever
    // triggers it. The pop-up therefore stays the way to edit the text in the grid.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

private:
    TFrm_Tourenliste* m_form;
};

} // namespace

// Holds nothing but the text and the two buttons. The dialog writes no data: the caller runs
// exec() and reads ME_Text only after Accepted.
TFrm_TourText::TFrm_TourText(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_TourText"));
    setWindowTitle(title);
    auto* l = new QVBoxLayout(this);
    ME_Text = new QPlainTextEdit(text, this);
    l->addWidget(ME_Text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(buttons);
    resize(360, 220);
}

// Builds the three tabs first, then connects the signals, then sets the hooks on the queries. No
// query is opened here; that waits for FormActivate.
TFrm_Tourenliste::TFrm_Tourenliste(TDMSTDRUCK& dm, QWidget* parent)
    : TFrm_Standard(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("Frm_Tourenliste"));
    DesignHeight = 405;
    DesignWidth = 595;
    auto* all = new QVBoxLayout(Client);
    auto* bar = new QHBoxLayout;
    SB_Daten = new QPushButton(QStringLiteral("Daten aufbereiten"), Client);
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    bar->addWidget(SB_Daten);
    bar->addWidget(SB_Drucken);
    bar->addStretch();
    all->addLayout(bar);
    PC_Touren = new QTabWidget(Client);
    all->addWidget(PC_Touren, 1);

    // Parameters and route maintenance.
    auto* para = new QWidget(PC_Touren);
    auto* pl = new QVBoxLayout(para);
    auto* form = new QFormLayout;
    DE_VonDatum = new QDateEdit(QDate::currentDate(), para);
    DE_BisDatum = new QDateEdit(QDate::currentDate(), para);
    form->addRow(QStringLiteral("Von Lieferdatum"), DE_VonDatum);
    form->addRow(QStringLiteral("Bis Lieferdatum"), DE_BisDatum);
    // Takes the two pointers by reference, so that the members passed in receive the new widgets.
    // Edit and pick button share one row of the form layout.
    const auto tourEdit = [&](const QString& label, QLineEdit*& edit, QToolButton*& pick) {
        auto* row = new QHBoxLayout;
        edit = new QLineEdit(para);
        pick = new QToolButton(para);
        pick->setText(QStringLiteral("..."));
        row->addWidget(edit);
        row->addWidget(pick);
        form->addRow(label, row);
    };
    tourEdit(QStringLiteral("Von Touren-Nr."), ED_VonTour, BT_VonTour);
    tourEdit(QStringLiteral("Bis Touren-Nr."), ED_BisTour, BT_BisTour);
    form->addRow(QString(), new QLabel(QStringLiteral("Leer = Alle Touren"), para));
    CB_Sortierung = new QComboBox(para);
    // The position in this list is what SB_DatenClick passes on as sortierung: 0 for "Tour,
    // Datum", 1 for "Datum,Tour". Reordering the entries changes the meaning of the number.
    CB_Sortierung->addItems({QStringLiteral("Tour, Datum"), QStringLiteral("Datum,Tour")});
    form->addRow(QStringLiteral("Sortierung (nur Belegliste)"), CB_Sortierung);
    pl->addLayout(form);
    DBG_TOUR = new DBGrid(para);
    // The column order matters below, where the delegates are attached by position.
    db::DataSetModel* touren = columnsModel(dm.Qy_Basistour, this,
                                            {{"KH_IND1", "Nr"}, {"KH_A1", "Tour"}, {"KH_A2", "Kennung1"}, {"KH_A3", "Kennung2"},
                                             {"KH_A4", "Kennung3"}, {"KH_M1", "Text1"}, {"KH_M2", "Text2"}},
                                            false);
    DBG_TOUR->setModel(touren);
    auto* texte = new TourTextDelegate(this, DBG_TOUR);
    // Columns count from 0: KH_IND1 is 0, KH_A1 to KH_A4 are 1 to 4, so KH_M1 is 5 and KH_M2 is 6.
    // A column inserted before them must shift both numbers.
    DBG_TOUR->setItemDelegateForColumn(5, texte);
    DBG_TOUR->setItemDelegateForColumn(6, texte);
    pl->addWidget(new QLabel(QStringLiteral("Tour bearbeiten"), para));
    pl->addWidget(DBG_TOUR, 1);
    auto* kundenRow = new QHBoxLayout;
    DBG_TOURKUNDEN = new DBGrid(para);
    DBG_TOURKUNDEN->setModel(columnsModel(dm.Qy_Tourkunden, this,
                                          {{"KD_TOUR", "Tour"}, {"KD_KZ1", "Priorität"}, {"KD_NUMMER", "Kd-Nummer"},
                                           {"KD_NAME1", "Kundenname"}, {"KD_PLZ", "PLZ"}, {"KD_ORT", "Ort"},
                                           {"KD_STRASSE", "Strasse"}, {"KD_BEM1", "Bemerkung1"}, {"KD_BEM2", "Bemerkung2"}},
                                          false));
    BT_KundenTour = new QToolButton(para);
    BT_KundenTour->setText(QStringLiteral("Tour..."));
    kundenRow->addWidget(DBG_TOURKUNDEN, 1);
    kundenRow->addWidget(BT_KundenTour, 0, Qt::AlignTop);
    pl->addLayout(kundenRow, 1);
    PC_Touren->addTab(para, QStringLiteral("Parameter"));

    // The documents.
    auto* belege = new QWidget(PC_Touren);
    auto* bv = new QVBoxLayout(belege);
    auto* info = new QHBoxLayout;
    LB_Tourinfo = new QLabel(belege);
    CB_Tourzuordnung = new QComboBox(belege);
    info->addWidget(new QLabel(QStringLiteral("Tourinformationen"), belege));
    info->addWidget(LB_Tourinfo, 1);
    bv->addLayout(info);
    auto* beleginfo = new QFormLayout;
    beleginfo->addRow(new QLabel(QStringLiteral("Beleginformation"), belege));
    beleginfo->addRow(QStringLiteral("Tourzuordnung"), CB_Tourzuordnung);
    ED_Bem1 = new QLineEdit(belege);
    ED_Bem2 = new QLineEdit(belege);
    ED_Bem3 = new QLineEdit(belege);
    beleginfo->addRow(QStringLiteral("Bemerkung1"), ED_Bem1);
    beleginfo->addRow(QStringLiteral("Bemerkung2"), ED_Bem2);
    beleginfo->addRow(QStringLiteral("Bemerkung3"), ED_Bem3);
    bv->addLayout(beleginfo);
    // Ties the three remark fields to the current row of Qy_TBelege, the same query the document
    // grid shows. Grid and fields therefore work on one record.
    m_beleg = new DataBinder(dm.Qy_TBelege, this);
    m_beleg->bind(ED_Bem1, QStringLiteral("BE_BEM1"));
    m_beleg->bind(ED_Bem2, QStringLiteral("BE_BEM2"));
    m_beleg->bind(ED_Bem3, QStringLiteral("BE_BEM3"));
    // A failed write arrives as a signal and not as an exception, so it is reported here and not
    // through runTagged.
    connect(m_beleg, &DataBinder::writeFailed, this, [](const QString& message) { reportError(QStringLiteral("TO-(10) ") + message); });
    auto* bl = new QHBoxLayout;
    bv->addLayout(bl, 1);
    DBG_TOURBELEG = new DBGrid(belege);
    DBG_TOURBELEG->setModel(columnsModel(dm.Qy_TBelege, this,
                                         {{"BE_TOUR", "Tour"}, {"BE_KZ1", "Priorität"}, {"BE_NUMMER", "Beleg-Nr."},
                                          {"BE_ADRESSNR", "Kunden-Nr"}, {"BE_NAME1", "Kundenname"}, {"BE_LIEFDAT", "Lieferdatum"},
                                          {"BE_DATUM", "Belegdatum"}, {"BE_NETTO", "Nettowert"}, {"BE_BRUTTO", "Bruttowert"}},
                                         false));
    BT_BelegTour = new QToolButton(belege);
    BT_BelegTour->setText(QStringLiteral("Tour..."));
    bl->addWidget(DBG_TOURBELEG, 1);
    bl->addWidget(BT_BelegTour, 0, Qt::AlignTop);
    PC_Touren->addTab(belege, QStringLiteral("Belegbearbeitung"));

    // The loading list.
    auto* lade = new QWidget(PC_Touren);
    auto* ll = new QVBoxLayout(lade);
    auto* lrow = new QHBoxLayout;
    SB_Aktualisieren = new QPushButton(QStringLiteral("Daten aktualisieren"), lade);
    CB_Listart = new QComboBox(lade);
    // SB_DatenClick passes the position as listart, so the entries count from 0 to 3 and the last
    // one has no text.
    CB_Listart->addItems({QStringLiteral("Liste pro Lieferdatum / Artikel"), QStringLiteral("Liste pro Lieferdatum / Tour / Artikel"),
                          QStringLiteral("Liste pro Lieferdatum / Tour / Kunde / Artikel"), QString()});
    lrow->addWidget(SB_Aktualisieren);
    lrow->addWidget(CB_Listart, 1);
    ll->addLayout(lrow);
    DBG_TOURLADE = new DBGrid(lade);
    DBG_TOURLADE->setModel(columnsModel(dm.Qy_Tour, this,
                                        {{"BE_LIEFDAT", "Lieferdatum"}, {"TOUR", "Tour"}, {"BE_KZ1", "Priorität"},
                                         {"KD_NAME1", "Kundenname"}, {"BE_L_NAME1", "Lieferadresse"},
                                         {"BP_HAUPTARTIKEL", "Artikel-Nr."}, {"BP_BEZEICHNUNG", "Bezeichnung"},
                                         {"BP_KART_ANZAHL", "Kolli"}, {"BP_ST_KG", "St/Kg"}, {"BP_MENGE", "Menge"},
                                         {"BP_EINZELPREIS", "Einzelpreis"}, {"BP_KJEP", "Kolli/Pal"}}));
    ll->addWidget(DBG_TOURLADE, 1);
    // This is the third tab, index 2, which SB_DatenClick and SB_DruckenClick compare against.
    PC_Touren->addTab(lade, QStringLiteral("Touren/Ladeinformationen"));

    // Both buttons run the same handler. Whether the documents or the loading list are meant
    // follows from the active tab, not from the button pressed.
    connect(SB_Daten, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("TO-(3) "), [&] { SB_DatenClick(); }); });
    connect(SB_Aktualisieren, &QPushButton::clicked, this,
            [this] { runTagged(QStringLiteral("TO-(3) "), [&] { SB_DatenClick(); }); });
    connect(SB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("TO-(8) "), [&] { SB_DruckenClick(); }); });
    connect(BT_VonTour, &QToolButton::clicked, this,
            [this] { runTagged(QStringLiteral("TO-(10) "), [&] { TourWaehlen(ED_VonTour); }); });
    connect(BT_BisTour, &QToolButton::clicked, this,
            [this] { runTagged(QStringLiteral("TO-(12) "), [&] { TourWaehlen(ED_BisTour); }); });
    connect(BT_BelegTour, &QToolButton::clicked, this, [this] { runTagged(QStringLiteral("TO-(10) "), [&] { BelegTourWaehlen(); }); });
    connect(BT_KundenTour, &QToolButton::clicked, this,
            [this] { runTagged(QStringLiteral("TO-(20) "), [&] { KundenTourWaehlen(); }); });
    // Needs no runTagged, since BelegInfo deals with its errors itself.
    connect(DBG_TOURBELEG, &QAbstractItemView::doubleClicked, this, [this] { BelegInfo(); });
    // The activated signal comes only from a choice by the user. Setting the index in code, as the
    // scroll hook of Qy_TBelege does, therefore never writes a route into a document.
    connect(CB_Tourzuordnung, &QComboBox::activated, this,
            [this](int index) { runTagged(QStringLiteral("TO-(10) "), [&] { TourzuordnungGewaehlt(index); }); });
    // Shows the route's name and the first line of its first text. With KH_A1 "Nord" and a KH_M1
    // of two lines, "Rampe 2" and "Tor 5", the label reads "Nord - Rampe 2". Without routes it is
    // cleared.
    dm.Qy_Basistour.AfterScroll = [this](db::DataSet& t) {
        LB_Tourinfo->setText(t.IsEmpty() ? QString()
                                         : t.FieldByName(QStringLiteral("KH_A1")).asString().trimmed() + QStringLiteral(" - ")
                                               + t.FieldByName(QStringLiteral("KH_M1")).asString().section(u'\n', 0, 0));
    };
    // A posted row may carry a new or changed route name, so the combo is filled again from the
    // query.
    dm.Qy_Basistour.AfterPost = [this](db::DataSet&) { TourzuordnungFuellen(); };
    // Puts the combo on the route of the document now current. The search goes by the item data,
    // which is the route key, and not by the visible name. If no entry has that key, findData
    // returns -1 and the combo shows no choice, just as it does without documents.
    dm.Qy_TBelege.AfterScroll = [this](db::DataSet& b) {
        // Keeps the combo from sending signals while it merely follows the record.
        const QSignalBlocker block(CB_Tourzuordnung);
        CB_Tourzuordnung->setCurrentIndex(
            b.IsEmpty() ? -1 : CB_Tourzuordnung->findData(b.FieldByName(QStringLiteral("BE_TOUR")).asString().trimmed()));
    };
    // Connected only now, after the entries were added: the first entry moves the index from -1 to
    // 0, which would otherwise bring up this message while the form is being built.
    connect(CB_Listart, &QComboBox::currentIndexChanged, this,
            [] { showInformation(QStringLiteral("Bei Wechsel der Listart bitte Daten aktualisieren")); });
}

// The hooks capture this form but sit in the data module, which is only referenced here and can
// outlive it. Left in place, the next scroll or post would call into a destroyed form. A new hook
// on these queries that captures the form must be cleared here too.
TFrm_Tourenliste::~TFrm_Tourenliste()
{
    m_dm.Qy_Basistour.AfterScroll = nullptr;
    m_dm.Qy_Basistour.AfterPost = nullptr;
    m_dm.Qy_TBelege.AfterScroll = nullptr;
}

// Rebuilds the combo with KH_A1 as the visible name and KH_IND1 as the stored key. The rows are
// read by number, so the loop does not move the current route. With the query closed the combo
// just stays empty.
void TFrm_Tourenliste::TourzuordnungFuellen()
{
    const QSignalBlocker block(CB_Tourzuordnung);
    CB_Tourzuordnung->clear();
    db::Query& t = m_dm.Qy_Basistour;
    if (!t.Active())
        return;
    // Both values are trimmed. The key has to be, because the scroll hook compares it with the
    // trimmed BE_TOUR; a padded "01 " would not be found for "01".
    for (int row = 0; row < t.RecordCount(); ++row)
        CB_Tourzuordnung->addItem(t.valueAt(row, t.FieldByName(QStringLiteral("KH_A1")).index()).toString().trimmed(),
                                  t.valueAt(row, t.FieldByName(QStringLiteral("KH_IND1")).index()).toString().trimmed());
}

// Writes the chosen route into the current document. Index -1 means no entry, and without an open,
// filled query there is no document to change.
void TFrm_Tourenliste::TourzuordnungGewaehlt(int index)
{
    db::Query& b = m_dm.Qy_TBelege;
    if (index < 0 || !b.Active() || b.IsEmpty())
        return;
    belegTourSetzen(b, CB_Tourzuordnung->itemData(index).toString());
    // The choice is stored at once; BelegTourWaehlen leaves out this explicit Post.
    b.Post();
}

// Called by the delegate for the double-clicked or F2 cell. The new text goes through the model of
// the grid, not directly into the query, and a failure leaves as an exception for the delegate's
// runTagged to report.
void TFrm_Tourenliste::TourTextBearbeiten(const QModelIndex& index)
{
    db::Query& t = m_dm.Qy_Basistour;
    if (!index.isValid() || !t.Active() || t.IsEmpty())
        return;
    // The column header serves as the dialog title, for example "Text1" for column 5.
    const QString title = index.model()->headerData(index.column(), Qt::Horizontal).toString();
    TFrm_TourText dialog(title, index.data(Qt::EditRole).toString(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString text = dialog.ME_Text->toPlainText();
    // An unchanged text is not written, so pressing OK without a change does not put the row into
    // edit.
    if (text == index.data(Qt::EditRole).toString())
        return;
    // QModelIndex hands out its model as const, hence the cast before writing. A refused write
    // shows only in the false return, and is turned into an exception so that it does not pass
    // unnoticed.
    if (!const_cast<QAbstractItemModel*>(index.model())->setData(index, text, Qt::EditRole))
        throw std::runtime_error("Text nicht übernommen");
}

// Finds out which of the three editable grids has the focus, lets the base class handle the key,
// then posts that grid's row on Enter. The result is that of the base class.
bool TFrm_Tourenliste::FormKeyPress(QKeyEvent* event)
{
    // Read before the base class runs, since closing a cell editor moves the focus. An open editor
    // is a child widget of its grid, which is why isAncestorOf is tested as well as the grid
    // itself.
    QWidget* control = focusWidget();
    db::Query* rows = nullptr;
    for (const auto& [grid, ds] : {std::pair{DBG_TOUR, &m_dm.Qy_Basistour}, std::pair{DBG_TOURKUNDEN, &m_dm.Qy_Tourkunden},
                                   std::pair{DBG_TOURBELEG, &m_dm.Qy_TBelege}})
        if (control && (control == grid || grid->isAncestorOf(control)))
            rows = ds;
    // The base rules close an open cell editor, which writes its text first.
    const bool taken = TFrm_Standard::FormKeyPress(event);
    // Return and the keypad's Enter are different key codes in Qt, so both are tested. The
    // isEditing check avoids a Post on a row nobody has changed.
    if (rows && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && rows->isEditing())
        rows->Post();
    return taken;
}

// The base class runs on each activation, the loading only on the first, so coming back to the
// form keeps the dates and lists as they were.
void TFrm_Tourenliste::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_aktiviert)
        return;
    // Set before the loading, so an error in there is reported once and the loading is not
    // repeated on the next activation.
    m_aktiviert = true;
    runTagged(QStringLiteral("TO-(1) "), [&] {
        InitFormular(this);
        DE_VonDatum->setDate(QDate::currentDate());
        DE_BisDatum->setDate(QDate::currentDate());
        // Must be open before TourzuordnungFuellen, which returns with an empty combo when the
        // query is not active.
        m_dm.Qy_Basistour.Open();
        m_dm.Qy_Tourkunden.Open();
        TourzuordnungFuellen();
    });
}

// Stores rows still being edited, then closes the four queries. The base class is called outside
// runTagged, after the queries have been dealt with.
void TFrm_Tourenliste::FormClose()
{
    runTagged(QStringLiteral("TO-(2) "), [&] {
        for (db::Query* q : {&m_dm.Qy_Tour, &m_dm.Qy_TBelege, &m_dm.Qy_Basistour, &m_dm.Qy_Tourkunden}) {
            // Posting comes before Close so that a change typed but not yet stored, such as a
            // route set by KundenTourWaehlen, is written.
            if (q->isEditing())
                q->Post();
            q->Close();
        }
    });
    TFrm_Standard::FormClose();
}

// Collects the criteria from the fields and has the data prepared. The same call serves the
// documents and the loading list, told apart by ladeliste.
void TFrm_Tourenliste::SB_DatenClick()
{
    TourKriterien k;
    k.vonTour = ED_VonTour->text();
    k.bisTour = ED_BisTour->text();
    k.vonDatum = DE_VonDatum->date();
    k.bisDatum = DE_BisDatum->date();
    k.sortierung = CB_Sortierung->currentIndex();
    // True only on the third tab. On the parameter tab, index 0, the documents are meant just as
    // on tab 1.
    k.ladeliste = PC_Touren->currentIndex() == 2;
    k.listart = CB_Listart->currentIndex();
    ED_VonTour->setText(k.vonTour);
    // Makes the open upper end visible as "ZZZ". The criteria of this run still carry the empty
    // text; the next click reads "ZZZ" from the field and passes that.
    ED_BisTour->setText(k.bisTour.isEmpty() ? QStringLiteral("ZZZ") : k.bisTour);
    tourenAufbereiten(m_dm, k);
}

// Prints what the active tab shows: the loading list on tab 2, the documents on tab 1. On the
// parameter tab, with a closed or empty list, or without an output dialog attached, nothing
// happens.
void TFrm_Tourenliste::SB_DruckenClick()
{
    if (!Drucken)
        return;
    db::Query* list = PC_Touren->currentIndex() == 2 ? &m_dm.Qy_Tour : PC_Touren->currentIndex() == 1 ? &m_dm.Qy_TBelege : nullptr;
    if (!list || !list->Active() || list->IsEmpty())
        return;
    Drucken(*list, QStringLiteral("TOP*.rtm"), QStringLiteral("Tourenlisten"));
}

// Serves both range fields; the edit passed in is the target. If the pick list is cancelled or not
// attached, the field keeps its text.
void TFrm_Tourenliste::TourWaehlen(QLineEdit* edit)
{
    QVariant tour;
    if (SucheTour && SucheTour(tour))
        edit->setText(tour.toString());
}

// The conditions are tested from left to right, so the pick list opens only when there is a
// document that can take the route.
void TFrm_Tourenliste::BelegTourWaehlen()
{
    QVariant tour;
    if (!m_dm.Qy_TBelege.Active() || m_dm.Qy_TBelege.IsEmpty() || !SucheTour || !SucheTour(tour))
        return;
    // The key as picked: a route "01" stays "01".
    belegTourSetzen(m_dm.Qy_TBelege, tour.toString());
}

// Gives the current customer a picked route. As with the documents, the pick list is not shown
// when there is no row to change.
void TFrm_Tourenliste::KundenTourWaehlen()
{
    QVariant tour;
    if (!m_dm.Qy_Tourkunden.Active() || m_dm.Qy_Tourkunden.IsEmpty() || !SucheTour || !SucheTour(tour))
        return;
    // A row already in edit keeps its other unsaved changes; only a browsed row has to be put into
    // edit first.
    if (!m_dm.Qy_Tourkunden.isEditing())
        m_dm.Qy_Tourkunden.Edit();
    // The row is not posted here. It stays in edit until, for example, Enter in the customer grid
    // or FormClose posts it.
    m_dm.Qy_Tourkunden.FieldByName(QStringLiteral("KD_TOUR")).setAsString(tour.toString());
}

// Passes the three fields that identify the current document to the attached display. Errors are
// swallowed, as the display is extra information and changes nothing in this form.
void TFrm_Tourenliste::BelegInfo()
{
    runIgnoringErrors([&] {
        db::Query& b = m_dm.Qy_TBelege;
        if (BelegInfoZeigen && b.Active() && !b.IsEmpty())
            BelegInfoZeigen(b.FieldByName(QStringLiteral("BE_KENNZEICHEN")).asString(),
                            b.FieldByName(QStringLiteral("BE_BELEGART")).asString(),
                            b.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
    });
}

} // namespace kh
