/*
 * Drives the cash book window: it builds the pages, opens the data module on first activation,
 * decides how the day starts and passes user actions on to TDMKASSE. The constructor only prepares
 * widgets and start-up data; ErsteAktivierung() must succeed before bookings can be made. The
 * record cursors of Tb_Tage and Tb_Kasse are shared by the pages, so handlers position the day
 * first and then refresh through SetButtons() and zeigeTag(). A new booking lives as an Insert
 * record in Tb_Kasse while the mask is filled, and is either saved or cancelled. beenden() takes
 * everything down again, with the models going before the tables they read.
 */
#include "office/khkasse/ui/TFrm_Kasse.h"

#include "office/khkasse/ui/KassenDialoge.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/HelpContexts.h"
#include "core/db/DataSetModel.h"
#include "core/db/DbError.h"
#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/Picklisten.h"
#include "core/ui/RechnerEdit.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/TFrm_SQL.h"
#include "core/ui/UiServices.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStringListModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh::kasse {

using kh::db::DataSetState;

ZeilenFarben zeilenFarben(const QString& art)
{
    // Blanks around the kind are ignored, so "E " counts as income and gets black on yellow.
    // Everything else, an empty kind included, gets dark red on white.
    if (art.trimmed() == QLatin1String("E"))
        return {QColor(Qt::black), QColor(Qt::yellow)};
    return {QColor(128, 0, 0), QColor(Qt::white)};
}

namespace {

// The bookings grid: each row coloured by its kind.
class BuchungsModell : public kh::db::DataSetModel
{
public:
    using DataSetModel::DataSetModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the two colour roles are answered here; text, alignment and the rest stay with the
        // base model. Colour depends on the row's KA_ART and not on the column, so the whole row
        // looks alike.
        if (role == Qt::ForegroundRole || role == Qt::BackgroundRole) {
            kh::db::DataSet& ds = dataSet();
            const int row = dataSetRow(index.row());
            // FindField may give null, and value then stays empty, which zeilenFarben() turns into
            // the colours for non-income. For a negative data set row there is no index to hand to
            // valueAt(), so the kind is read from the field itself.
            kh::db::Field* art = ds.FindField(QStringLiteral("KA_ART"));
            QString value;
            if (art)
                value = row < 0 ? art->asString() : ds.valueAt(row, art->index()).toString();
            const ZeilenFarben f = zeilenFarben(value);
            return role == Qt::ForegroundRole ? f.text : f.grund;
        }
        return DataSetModel::data(index, role);
    }
};

QString betrag(kh::db::DataSet& ds, const char* field)
{
    // A closed or empty table gives an empty text, so the labels stay blank instead of showing a
    // zero that no day has.
    return ds.Active() && !ds.IsEmpty() ? ds.FieldByName(QLatin1String(field)).asCurrency().toGermanString(2, false)
                                        : QString();
}

QLabel* anzeige(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(90);
    return l;
}

QLineEdit* feld(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

QTableView* grid(QWidget* parent, const char* name)
{
    auto* g = new kh::DBGrid(parent);
    g->setObjectName(QLatin1String(name));
    return g;
}

} // namespace

KasseHooks programHooks()
{
    // Connects the window's hooks to the program's real dialogs. The window tests notice, druck
    // and textDatei before it calls them, so a caller may leave these unset; login is not set here
    // and is passed on to Aktivieren() as it stands.
    KasseHooks h;
    h.notice = [](const QString& text) { kh::ShowHinweis(text); };
    h.druck = [](kh::report::DataSource* data, const QString& mask, const QString& caption) {
        kh::ZeigeDruckDialog(data, nullptr, mask, caption);
    };
    h.textDatei = [](const QString& path) { return kh::ZeigeTextDatei(path); };
    h.adresseSuchen = [](bool kunden) {
        // Starts as an invalid QVariant, which is also what the caller gets when the picker puts
        // nothing in.
        QVariant v;
        kunden ? kh::PG_SucheKunden(v) : kh::PG_SucheLiefer(v);
        return v;
    };
    return h;
}

std::unique_ptr<TFrm_Kasse> createKasseWindow(TDM_DB& dm, const QStringList& arguments, KasseHooks hooks)
{
    // The window's help page, ahead of the delivered table.
    const QString form = QStringLiteral("Frm_Kasse");
    // The entry is added only if the lookup doesn't already yield this page. The list belongs to
    // the data module and outlives the window, so adding without the test would let it grow with
    // each window created.
    if (kh::helpContextFor(dm.SH_DataEmbedded, form) != KasseHelpContext)
        dm.SH_DataEmbedded.prepend(form + QLatin1Char('=') + QString::number(KasseHelpContext));
    return std::make_unique<TFrm_Kasse>(dm, arguments, std::move(hooks));
}

TFrm_Kasse::TFrm_Kasse(TDM_DB& dm, QStringList arguments, KasseHooks hooks, QWidget* parent)
    : TFrm_Standard(parent), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments)),
      m_verlauf(QDir(dm.ProgrammVerzeichnis).filePath(QLatin1String(TextverlaufDatei)))
{
    setObjectName(QStringLiteral("Frm_Kasse"));
    setWindowTitle(QStringLiteral("Kassenbuch"));
    DesignWidth = 800;
    DesignHeight = 600;
    runTagged(QStringLiteral("KAS-(4) "), [&] {
        auto* body = new QVBoxLayout(Client);
        auto* tools = new QHBoxLayout;
        DBNavigator1 = new kh::DBNavigator(this, kh::DBNavigator::Buttons(kh::DBNavigator::First | kh::DBNavigator::Prior
                                                                          | kh::DBNavigator::Next | kh::DBNavigator::Last
                                                                          | kh::DBNavigator::Post | kh::DBNavigator::Cancel));
        DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
        BB_Open = new QPushButton(QStringLiteral("Kasseneröffnung"), this);
        BB_Open->setToolTip(QStringLiteral("Öffnet das Kassenbuch"));
        BB_Close = new QPushButton(QStringLiteral("Kassenabschluß"), this);
        BB_Close->setToolTip(QStringLiteral("Schließt das Kassenbuch ab"));
        BB_Print = new QPushButton(QStringLiteral("Kassenbuch drucken"), this);
        BB_Print->setToolTip(QStringLiteral("Druckt das Kassenbuch"));
        BB_Neu = new QPushButton(QStringLiteral("Neue Buchung"), this);
        for (QPushButton* b : {BB_Open, BB_Close, BB_Print, BB_Neu})
            b->setAutoDefault(false);
        tools->addWidget(DBNavigator1);
        tools->addWidget(BB_Open);
        tools->addWidget(BB_Close);
        tools->addWidget(BB_Print);
        tools->addWidget(BB_Neu);
        tools->addStretch();
        body->addLayout(tools);
        PG = new QTabWidget(this);
        PG->setObjectName(QStringLiteral("PG"));
        auto* p0 = new QWidget(PG);
        auto* p1 = new QWidget(PG);
        auto* p2 = new QWidget(PG);
        PG->addTab(p0, QStringLiteral("Maskenansicht"));
        PG->addTab(p1, QStringLiteral("Zahlungen"));
        PG->addTab(p2, QStringLiteral("Übersicht"));
        body->addWidget(PG, 1);
        buildMask(p0);
        buildPayments(p1);
        buildOverview(p2);
        SB1->addPanel(60);
        SB1->addPanel(50);

        connect(BB_Open, &QPushButton::clicked, this, [this] { BB_OpenClick(); });
        connect(BB_Close, &QPushButton::clicked, this, [this] { BB_CloseClick(); });
        connect(BB_Print, &QPushButton::clicked, this, [this] { BB_PrintClick(); });
        connect(BB_Neu, &QPushButton::clicked, this, [this] { BB_NeuClick(); });
        connect(PG, &QTabWidget::currentChanged, this, [this](int page) { PGChange(page); });
        // This is a watch on the whole application, so the conditions narrow it down: focus must
        // go from inside Panel8 to another widget of this same window while a booking is being
        // inserted. Switching to another program gives a null widget, and a dialog is a window of
        // its own; neither raises the question.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            // Leaving the mask while a booking is entered: save it or drop it.
            if (!m_kasse || !old || !now || !Panel8->isAncestorOf(old) || Panel8->isAncestorOf(now)
                || !isAncestorOf(now) || m_kasse->Tb_Kasse.State() != DataSetState::Insert)
                return;
            if (askYesNo(QStringLiteral("Buchung speichern ?")))
                SB_SaveClick();
            else
                abbrechenBuchung();
            Panel8->setEnabled(false);
        });

        // On failure m_created stays false. ErsteAktivierung() then refuses to go on, and
        // FormClose() doesn't write the text history, which hasn't been loaded at that point.
        if (!m_start.Erstellen())
            return;
        SB1->setPanelText(0, m_start.user());
        setWindowTitle(QStringLiteral("Kassenbuch [Mandant: %1][User: %2]").arg(m_start.mandantName(), m_start.user()));
        MC1->setSelectedDate(QDate::currentDate());
        // The history must be loaded before the completer is built, because the list model takes a
        // copy of the texts. Later changes have to be pushed into it with setStringList().
        m_verlauf.laden();
        DBC_Text->setCompleter(new QCompleter(new QStringListModel(m_verlauf.texte(), this), this));
        // Set last, so that leaving the block early at whatever step counts as not created.
        m_created = true;
    });
}

TFrm_Kasse::~TFrm_Kasse()
{
    // Hiding the children while the window goes moves the focus: the mask's watch must not see it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // Does nothing if the window was closed before, as m_closed is set by then. For a window that
    // was never closed this is what releases tables and database.
    FormClose();
}

void TFrm_Kasse::buildMask(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    Panel8 = new QWidget(page);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    // The mask stays locked until BB_NeuClick() has put a new record into Tb_Kasse, so there is no
    // typing without a record to take it.
    Panel8->setEnabled(false);
    auto* form = new QFormLayout(Panel8);
    DBC_EA = new QComboBox(Panel8);
    DBC_EA->setObjectName(QStringLiteral("DBC_EA"));
    // The second argument is the item data that maskeInDatensatz() stores in KA_ART. The Space key
    // in eventFilter() relies on there being exactly the indexes 0 and 1.
    DBC_EA->addItem(QStringLiteral("Einnahme"), QStringLiteral("E"));
    DBC_EA->addItem(QStringLiteral("Ausgabe"), QStringLiteral("A"));
    DBT_Lfd = new QLabel(Panel8);
    DBE_BelegNr = feld(Panel8, "DBE_BelegNr", 20);
    DBD_Belegdatum = new QDateEdit(Panel8);
    DBD_Belegdatum->setObjectName(QStringLiteral("DBD_Belegdatum"));
    DBD_Belegdatum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DBD_Belegdatum->setCalendarPopup(true);
    DBC_Betrag = new kh::RechnerEdit(Panel8);
    DBC_Betrag->setObjectName(QStringLiteral("DBC_Betrag"));
    DBC_Text = feld(Panel8, "DBC_Text", 80);
    DBC_TextButton = new QPushButton(QStringLiteral("..."), Panel8);
    DBC_TextButton->setAutoDefault(false);
    // Without focus the button is skipped by Tab, and clicking it doesn't take the focus out of
    // DBC_Text.
    DBC_TextButton->setFocusPolicy(Qt::NoFocus);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(DBC_Text, 1);
    textRow->addWidget(DBC_TextButton);
    DBE_Datum = feld(Panel8, "DBE_Datum", 30);
    // Display only: maskeLeeren() fills it from the record's KA_ERFDATUM, and maskeInDatensatz()
    // doesn't write it back.
    DBE_Datum->setReadOnly(true);
    DBE_Datum->setFocusPolicy(Qt::NoFocus);
    DBE_GeldKonto = feld(Panel8, "DBE_GeldKonto", 10);
    DBE_Gegenkonto = feld(Panel8, "DBE_Gegenkonto", 10);
    DBL_Zahlart = new QComboBox(Panel8);
    DBL_Zahlart->setObjectName(QStringLiteral("DBL_Zahlart"));
    DBE_Hinweis = feld(Panel8, "DBE_Hinweis", 50);
    SB_Save = new QPushButton(QStringLiteral("Buchung speichern"), Panel8);
    SB_Save->setObjectName(QStringLiteral("SB_Save"));
    SB_Save->setAutoDefault(false);
    form->addRow(QStringLiteral("Belegart (Leertaste)"), DBC_EA);
    form->addRow(QStringLiteral("Laufende Nr."), DBT_Lfd);
    form->addRow(QStringLiteral("Belegnummer"), DBE_BelegNr);
    form->addRow(QStringLiteral("Belegdatum"), DBD_Belegdatum);
    form->addRow(QStringLiteral("Bruttobetrag"), DBC_Betrag);
    form->addRow(QStringLiteral("Buchungstext"), textRow);
    form->addRow(QStringLiteral("Erfassungsdatum"), DBE_Datum);
    form->addRow(QStringLiteral("Geld- /Erlöskonto"), DBE_GeldKonto);
    form->addRow(QStringLiteral("Gegenkonto"), DBE_Gegenkonto);
    form->addRow(QStringLiteral("Zahlart"), DBL_Zahlart);
    form->addRow(QStringLiteral("Zahlhinweis"), DBE_Hinweis);
    form->addRow(QString(), SB_Save);
    top->addWidget(Panel8, 1);

    auto* side = new QVBoxLayout;
    auto* bestand = new QGroupBox(QStringLiteral("Bestand"), page);
    auto* bf = new QFormLayout(bestand);
    ST_Anfang = anzeige(bestand, "ST_Anfang");
    ST_Ende = anzeige(bestand, "ST_Ende");
    ST_Einnahmen = anzeige(bestand, "ST_Einnahmen");
    ST_Ausgaben = anzeige(bestand, "ST_Ausgaben");
    ST_Bestand = anzeige(bestand, "ST_Bestand");
    CB_OK = new QCheckBox(QStringLiteral("Kasse abgeschlossen"), bestand);
    // Shows the state of the day and can't be ticked by the user; zeigeTag() sets it.
    CB_OK->setEnabled(false);
    bf->addRow(QStringLiteral("Anfangsbestand"), ST_Anfang);
    bf->addRow(QStringLiteral("Endbestand"), ST_Ende);
    bf->addRow(QStringLiteral("Einnahmen"), ST_Einnahmen);
    bf->addRow(QStringLiteral("Ausgaben"), ST_Ausgaben);
    bf->addRow(QStringLiteral("Bestand"), ST_Bestand);
    bf->addRow(CB_OK);
    auto* hw = new QGroupBox(QStringLiteral("Hauswährung"), page);
    auto* hf = new QFormLayout(hw);
    ST_Waehrung = anzeige(hw, "ST_Waehrung");
    ST_Kurs = anzeige(hw, "ST_Kurs");
    hf->addRow(QStringLiteral("Währung"), ST_Waehrung);
    hf->addRow(QStringLiteral("Kurs"), ST_Kurs);
    side->addWidget(bestand);
    side->addWidget(hw);
    side->addStretch();
    top->addLayout(side);
    layout->addLayout(top);
    DBG_KASSE = grid(page, "DBG_KASSE");
    DBG_KASSE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG_KASSE->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBG_KASSE, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Neu rechnen"), this, [this] { Neurechnen1Click(); });
        // For a scroll area the requested position is relative to the viewport, not to the grid
        // with its headers, so it has to be mapped from there. exec() blocks, which allows the
        // menu to live on the stack.
        menu.exec(DBG_KASSE->viewport()->mapToGlobal(at));
    });
    layout->addWidget(DBG_KASSE, 1);

    for (QWidget* w : std::initializer_list<QWidget*>{DBC_EA, DBE_BelegNr, DBE_Gegenkonto, DBD_Belegdatum, DBC_Betrag,
                                                       DBE_Hinweis, DBL_Zahlart, DBC_Text, SB_Save})
        w->installEventFilter(this);
    connect(SB_Save, &QPushButton::clicked, this, [this] { SB_SaveClick(); });
    // editingFinished comes on Enter as well as on leaving the field, so the same text can arrive
    // more than once; hinzufuegen() tells whether the list has changed.
    connect(DBC_Text, &QLineEdit::editingFinished, this, [this] { DBC_TextExit(); });
    connect(DBC_TextButton, &QPushButton::clicked, this, [this] { DBC_TextButtonClick(); });
}

void TFrm_Kasse::buildOverview(QWidget* page)
{
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    ST1 = new QLabel(QStringLiteral("Kassendatum"), page);
    ST1->setObjectName(QStringLiteral("ST1"));
    ST1->setAutoFillBackground(true);
    ST1->setStyleSheet(QStringLiteral("color: white; background: darkblue"));
    MC1 = new QCalendarWidget(page);
    MC1->setObjectName(QStringLiteral("MC1"));
    MC1->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    MC1->setFirstDayOfWeek(Qt::Monday);
    left->addWidget(ST1);
    left->addWidget(MC1);
    auto* ff = new QFormLayout;
    ST_Anfang1 = anzeige(page, "ST_Anfang1");
    ST_Ende1 = anzeige(page, "ST_Ende1");
    ST_Bestand1 = anzeige(page, "ST_Bestand1");
    ff->addRow(QStringLiteral("Anfangsbestand"), ST_Anfang1);
    ff->addRow(QStringLiteral("Endbestand"), ST_Ende1);
    ff->addRow(QStringLiteral("Aktueller Bestand"), ST_Bestand1);
    left->addLayout(ff);
    left->addStretch();
    layout->addLayout(left);
    DBG_Kasse1 = grid(page, "DBG_Kasse1");
    layout->addWidget(DBG_Kasse1, 1);
    // clicked comes from the user's mouse only. The setSelectedDate() in the constructor therefore
    // doesn't reach MC1Click(), which would need the open tables.
    connect(MC1, &QCalendarWidget::clicked, this, [this](const QDate& d) { MC1Click(d); });
}

bool TFrm_Kasse::ErsteAktivierung()
{
    // Returning false means that the window can't be used. The steps build on each other:
    // creation, login through Aktivieren(), opening the tables, filling the lists and models, then
    // the decision about the day.
    if (!m_created)
        return false;
    if (!m_start.Aktivieren(KasseMenuEntry, m_hooks.login))
        return false;
    m_kasse = std::make_unique<TDMKASSE>(m_dm.DB());
    m_kasse->Benutzer = m_dm.Benutzer.name;
    SB1->setPanelText(0, m_dm.Benutzer.name);
    try {
        // A failure here is reported as the book being in use elsewhere, whatever the exception
        // says.
        m_kasse->TabellenOeffnen(true);
    } catch (const std::exception&) {
        showInformation(QStringLiteral("Das Kassenbuch ist schon in Bearbeitung !"));
        m_kasse.reset();
        m_dm.CloseDatenbank();
        // The clean-up has just been done by hand, so m_closed keeps beenden() and FormClose()
        // from repeating it on a module that is gone.
        m_closed = true;
        return false;
    }
    // From here on beenden() has a database to close. If the login had failed, the flag would
    // still be false and that step would be left out.
    m_open = true;
    // Becomes true only through tagesSchritte() at the end of the block. If the block breaks off
    // earlier, it stays false and the window is shut down below.
    bool weiter = false;
    runTagged(QStringLiteral("KAS-(20) "), [&] {
        const QStringList arten = m_kasse->LoadParameter();
        for (const QString& a : arten) {
            auto* item = new QListWidgetItem(a, CB_Zahlarten);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            // The combo box carries the number of the payment type as item data, with 0 for an
            // entry that yields none. maskeInDatensatz() stores this number, not the text.
            DBL_Zahlart->addItem(a, zahlartAusEintrag(a).value_or(0));
        }
        m_kasse->LoadHauswaehrung();
        ST_Waehrung->setText(m_kasse->HauswaehrungName);
        ST_Kurs->setText(QString::number(m_kasse->HauswaehrungFaktor));

        m_bookings = std::make_unique<BuchungsModell>(m_kasse->Tb_Kasse);
        m_bookings->setColumns({"KA_ART", "KA_BELEG", "KA_BELEGDATUM", "KA_TEXT", "KA_BRUTTO", "KA_HINWEIS", "KA_USER"});
        const std::pair<const char*, const char*> t0[] = {{"KA_ART", "A"}, {"KA_BELEG", "Beleg-Nr."},
            {"KA_BELEGDATUM", "Belegdatum"}, {"KA_TEXT", "Text"}, {"KA_BRUTTO", "Betrag"}, {"KA_HINWEIS", "Hinweis"},
            {"KA_USER", "Benutzer"}};
        for (const auto& [f, t] : t0)
            m_bookings->setColumnTitle(QLatin1String(f), QString::fromUtf8(t));
        m_bookings->setReadOnly(true);
        DBG_KASSE->setModel(m_bookings.get());
        // A second model over the same Tb_Kasse, with other columns. Both grids show the bookings
        // of one shared table, so moving to another day changes them together.
        m_bookings1 = std::make_unique<BuchungsModell>(m_kasse->Tb_Kasse);
        m_bookings1->setColumns({"KA_ART", "KA_GELDKONTO", "KA_KONTO", "KA_BELEG", "KA_BELEGDATUM", "KA_BRUTTO", "KA_TEXT"});
        const std::pair<const char*, const char*> t1[] = {{"KA_ART", "Art"}, {"KA_GELDKONTO", "Geldkonto"},
            {"KA_KONTO", "Gegenkonto"}, {"KA_BELEG", "Beleg"}, {"KA_BELEGDATUM", "Belegdatum"},
            {"KA_BRUTTO", "Bruttobetrag"}, {"KA_TEXT", "Belegtext"}};
        for (const auto& [f, t] : t1)
            m_bookings1->setColumnTitle(QLatin1String(f), QString::fromUtf8(t));
        DBG_Kasse1->setModel(m_bookings1.get());
        DBNavigator1->setDataSet(&m_kasse->Tb_Kasse);
        DBNavigator2->setDataSet(&m_kasse->MM_Zahlungen);
        // Comes after the models and navigators are attached, because it may close, reopen or
        // create a day and show dialogs while doing so.
        weiter = tagesSchritte();
    });
    if (!weiter) {
        // The user declined, the PC date was wrong or a step failed: tables and database are
        // released now instead of waiting for the window to be closed.
        beenden();
        return false;
    }
    SetButtons();
    zeigeTag();
    BB_Neu->setFocus();
    return true;
}

bool TFrm_Kasse::neuerTag(StartSchritt schritt, Currency vortag)
{
    // For an unclosed earlier day there are two steps: that day is closed with the balance vortag,
    // then the opening dialog follows as for an ordinary new day, with the same amount as previous
    // balance.
    if (schritt == StartSchritt::VortagAbschliessen) {
        const QString datum = m_kasse->aktuellerTag().toString(QStringLiteral("dd.MM.yyyy"));
        showInformation(QStringLiteral("Kasse vom %1 wurde nicht abgeschlossen ?\r\n\r\nDie Kasse wird jetzt mit einem "
                                       "Bestand von %2\r\n\r\nordnungsgemäß abgeschlossen ?")
                            .arg(datum, vortag.toGermanString(2) + QStringLiteral(" €")));
        m_kasse->TagAutomatischAbschliessen(vortag);
    }
    Currency bar, letzter;
    // A cancel leaves out only the new day. An automatic closing done above has already been
    // carried out by then.
    if (ShowAnfangsbestand(false, vortag, bar, letzter, this) != 1)
        return false;
    // Mind the order: the previous balance comes first here, while ShowAnfangsbestand() returns
    // the deposit first. Both are Currency, so the compiler wouldn't notice a swap.
    m_kasse->NeuerTag(letzter, bar);
    return true;
}

bool TFrm_Kasse::tagesSchritte()
{
    const QDate heute = m_kasse->heute();
    const std::optional<LetzterTag> letzter = m_kasse->ZumLetztenTag();
    // The rules decide from today's date and the last recorded day alone; this method carries out
    // the answer. True lets the program go on, false makes ErsteAktivierung() end it.
    const StartEntscheidung e = startEntscheidung(heute, letzter);
    switch (e.schritt) {
    case StartSchritt::PcDatumFalsch:
        // The message dereferences letzter, so this step may be chosen only when a last day
        // exists.
        if (m_hooks.notice)
            m_hooks.notice(QStringLiteral("Das PC-Datum ist nicht korrekt - Bitte einstellen !\r\nletztes Kassendatum : %1")
                               .arg(letzter->datum.toString(QStringLiteral("dd.MM.yyyy"))));
        return false;
    case StartSchritt::NeuerTag:
    case StartSchritt::VortagAbschliessen:
        if (!neuerTag(e.schritt, e.vortag)) {
            showInformation(QStringLiteral("Programm wird beendet !"));
            return false;
        }
        return true;
    case StartSchritt::SchonAbgeschlossen:
        if (!askYesNo(QStringLiteral("Kasse schon abgeschlossen - Weiter ?"))) {
            // The false returned here leads to beenden(), which calls TabellenSchliessen() once
            // more; the call has to bear tables that are closed already.
            withTag(QStringLiteral("KAS-(16) "), [&] { m_kasse->TabellenSchliessen(); });
            return false;
        }
        m_kasse->TagWiederOeffnen(QStringLiteral("KAS-(18) "));
        return true;
    case StartSchritt::Weiter:
        return true;
    }
    return true;
}

void TFrm_Kasse::SetButtons()
{
    if (!m_kasse || !m_kasse->Tb_Kasse.Active())
        return;
    runTagged(QStringLiteral("KAS-(30) "), [&] {
        // An open day offers closing and, on the first page, new bookings. A closed day offers
        // only reopening and the overview: pages 0 and 1 are locked, so the window is moved to
        // page 2.
        const bool zu = m_kasse->IsKasseAbgeschlossen();
        BB_Open->setEnabled(zu);
        BB_Close->setEnabled(!zu);
        BB_Neu->setEnabled(!zu && PG->currentIndex() == 0);
        PG->setTabEnabled(0, !zu);
        PG->setTabEnabled(1, !zu);
        if (zu)
            PG->setCurrentIndex(2);
    });
}

void TFrm_Kasse::zeigeTag()
{
    if (!m_kasse)
        return;
    // Reads the current record of Tb_Tage and doesn't move it. Callers have to stand on the right
    // day first, or the labels show the amounts of another one.
    kh::db::DataSet& t = m_kasse->Tb_Tage;
    ST_Anfang->setText(betrag(t, "KT_ANFANG"));
    ST_Ende->setText(betrag(t, "KT_ENDE"));
    ST_Einnahmen->setText(betrag(t, "KT_EINNAHMEN"));
    ST_Ausgaben->setText(betrag(t, "KT_AUSGABEN"));
    ST_Bestand->setText(betrag(t, "KT_BESTAND"));
    // Copied from the labels of the first page, so both pages show the same text without
    // formatting the fields again.
    ST_Anfang1->setText(ST_Anfang->text());
    ST_Ende1->setText(ST_Ende->text());
    ST_Bestand1->setText(ST_Bestand->text());
    CB_OK->setChecked(m_kasse->IsKasseAbgeschlossen());
}

void TFrm_Kasse::BB_OpenClick()
{
    runTagged(QString(), [&] {
        const std::optional<LetzterTag> letzter = m_kasse->ZumLetztenTag();
        // Much like tagesSchritte(), but with rules of its own for reopening while the window is
        // in use. Here a wrong date or a cancelled dialog doesn't end the program.
        const OeffnenEntscheidung o = oeffnenEntscheidung(m_kasse->heute(), letzter);
        switch (o.schritt) {
        case OeffnenSchritt::PcDatumFalsch:
            if (m_hooks.notice)
                m_hooks.notice(QStringLiteral("Das PC-Datum ist nicht korrekt - Bitte einstellen !\r\nletztes Kassendatum : %1")
                                   .arg(letzter->datum.toString(QStringLiteral("dd.MM.yyyy"))));
            break;
        case OeffnenSchritt::Wiedereroeffnen:
            m_kasse->TagWiederOeffnen(QStringLiteral("KAS-(40) "));
            break;
        case OeffnenSchritt::NeuerTag:
        case OeffnenSchritt::VortagAbschliessen:
            withTag(QStringLiteral("KAS-(45) "), [&] {
                // The two enums are separate types, so the step is translated for neuerTag(). Its
                // result isn't needed: after a cancel the refresh below shows whatever state the
                // day is in.
                neuerTag(o.schritt == OeffnenSchritt::NeuerTag ? StartSchritt::NeuerTag : StartSchritt::VortagAbschliessen,
                         o.vortag);
            });
            break;
        }
    });
    // Runs after every outcome, because buttons, tabs and amounts depend on the day that is
    // current now.
    SetButtons();
    zeigeTag();
}

void TFrm_Kasse::BB_CloseClick()
{
    PG->setCurrentIndex(0);
    runTagged(QString(), [&] {
        // Changing to page 0 already goes to the last day through PGChange(), but no signal comes
        // if that page was showing before. This call makes sure that the balance read next is that
        // of the last day.
        m_kasse->ZumLetztenTag();
        const Currency soll = m_kasse->Tb_Tage.FieldByName("KT_BESTAND").asCurrency();
        TFrm_Ende dialog(soll, this);
        // This return and the next leave only the lambda, so the buttons and amounts are still
        // refreshed after a cancel.
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (!askYesNo(QStringLiteral("Kassenabschluß speichern ?")))
            return;
        // The dialog has already ensured that the count equals soll to the cent and that the
        // withdrawal lies between zero and the count. With 500.00 counted and 200.00 withdrawn,
        // 300.00 stays in the drawer.
        m_kasse->Kassenabschluss(soll, dialog.kassenbestand(), dialog.entnahme());
    });
    SetButtons();
    zeigeTag();
}

void TFrm_Kasse::maskeLeeren()
{
    // The mask isn't bound to the table. The document date, entry time and money account are taken
    // from the record that NeueBuchung() has just prepared, and the other inputs are emptied;
    // called before it, this would show values of some other record.
    kh::db::DataSet& k = m_kasse->Tb_Kasse;
    DBC_EA->setCurrentIndex(0);
    DBT_Lfd->clear();
    DBE_BelegNr->clear();
    DBD_Belegdatum->setDate(k.FieldByName("KA_BELEGDATUM").asDate());
    DBC_Betrag->clear();
    DBC_Text->clear();
    DBE_Datum->setText(k.FieldByName("KA_ERFDATUM").asDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    DBE_GeldKonto->setText(k.FieldByName("KA_GELDKONTO").asString());
    DBE_Gegenkonto->clear();
    // Index -1 means that no payment type is chosen, which maskeInDatensatz() recognises and then
    // leaves KA_ZANR alone.
    DBL_Zahlart->setCurrentIndex(-1);
    DBE_Hinweis->clear();
}

void TFrm_Kasse::maskeInDatensatz()
{
    // The record must be in Insert state, which SB_SaveClick() checks. The booking text is missing
    // here on purpose of the call that follows: BuchungSpeichern() takes it as its argument.
    kh::db::DataSet& k = m_kasse->Tb_Kasse;
    k.FieldByName("KA_ART").setAsString(DBC_EA->currentData().toString());
    k.FieldByName("KA_BELEG").setAsString(DBE_BelegNr->text());
    k.FieldByName("KA_BELEGDATUM").setAsDate(DBD_Belegdatum->date());
    k.FieldByName("KA_BRUTTO").setAsCurrency(DBC_Betrag->value().value_or(Currency()));
    k.FieldByName("KA_GELDKONTO").setAsString(DBE_GeldKonto->text());
    k.FieldByName("KA_KONTO").setAsString(DBE_Gegenkonto->text());
    // Without a choice currentData() would be an invalid value and turn into 0, so the field keeps
    // what the new record came with.
    if (DBL_Zahlart->currentIndex() >= 0)
        k.FieldByName("KA_ZANR").setAsInteger(DBL_Zahlart->currentData().toInt());
    k.FieldByName("KA_HINWEIS").setAsString(DBE_Hinweis->text());
}

void TFrm_Kasse::BB_NeuClick()
{
    runTagged(QStringLiteral("KAS-(95) "), [&] {
        // An unfinished record is dropped before the next one is started, so pressing the button
        // twice doesn't leave a half-filled booking behind.
        if (m_kasse->Tb_Kasse.isEditing())
            m_kasse->Tb_Kasse.Cancel();
        m_kasse->NeueBuchung();
        maskeLeeren();
        // Has to come before setFocus(), since a widget in a disabled panel can't take the focus.
        Panel8->setEnabled(true);
        DBC_EA->setFocus();
    });
}

void TFrm_Kasse::SB_SaveClick()
{
    // Without a record being inserted there is nothing to save. This also covers a call that comes
    // after the booking was saved or cancelled.
    if (!m_kasse || m_kasse->Tb_Kasse.State() != DataSetState::Insert)
        return;
    bool gespeichert = false;
    // Tested before the record is touched. Otherwise the value_or() in maskeInDatensatz() would
    // turn unreadable input into an amount of zero.
    if (!DBC_Betrag->value()) {
        showInformation(MeldungBetragNichtKorrekt);
        DBC_Betrag->setFocus();
        return;
    }
    const bool ok = runTagged(QStringLiteral("KAS-(55) "), [&] {
        maskeInDatensatz();
        gespeichert = m_kasse->BuchungSpeichern(DBC_Text->text());
    });
    if (ok && !gespeichert && m_kasse->Tb_Kasse.State() == DataSetState::Insert) {
        DBC_Betrag->setFocus();   // "fehlerhafte Buchung": the booking stays in the mask
        return;
    }
    // The saved text joins the suggestions, the day's totals are shown anew, and the mask opens
    // the next booking at once, so that a stack of documents can be entered in one go.
    DBC_TextExit();
    zeigeTag();
    BB_NeuClick();
}

void TFrm_Kasse::abbrechenBuchung()
{
    runTagged(QStringLiteral("KAS-(50) "), [&] {
        // Cancel comes before the panel is locked. Locking takes the focus out of the mask, and
        // the focus watch would ask about saving if the record were still in Insert state.
        if (m_kasse->Tb_Kasse.isEditing())
            m_kasse->Tb_Kasse.Cancel();
    });
    Panel8->setEnabled(false);
    DBNavigator1->setFocus();
}

void TFrm_Kasse::DBC_TextExit()
{
    // The completer works on its own copy of the list, so it is refilled only when the history has
    // really changed. The completer exists once the constructor has run to its end.
    if (m_verlauf.hinzufuegen(DBC_Text->text()))
        if (auto* model = qobject_cast<QStringListModel*>(DBC_Text->completer()->model()))
            model->setStringList(m_verlauf.texte());
}

void TFrm_Kasse::DBC_TextButtonClick()
{
    if (!m_hooks.textDatei)
        return;
    // What this run added goes to the file first, so the editor shows it too.
    m_verlauf.speichern();
    m_hooks.textDatei(m_verlauf.datei());
    // Takes over what the user edited in the file. Without reloading, the save in FormClose()
    // would write the old list over those edits. This relies on textDatei returning only when
    // editing is finished.
    m_verlauf.laden();
    if (auto* model = qobject_cast<QStringListModel*>(DBC_Text->completer()->model()))
        model->setStringList(m_verlauf.texte());
}

void TFrm_Kasse::Neurechnen1Click()
{
    // Recalculating can change the day's totals, so they are shown again afterwards.
    runTagged(QString(), [&] { m_kasse->NeuRechnen(); });
    zeigeTag();
}

void TFrm_Kasse::BB_PrintClick()
{
    // A booking not saved yet is no part of the printed book.
    if (m_kasse && m_kasse->Tb_Kasse.isEditing())
        abbrechenBuchung();
    runTagged(QStringLiteral("KAS-(80) "), [&] {
        // The bookings are the main data of the report, and the day's record goes in beside them
        // through a pipeline of DMGLOBAL. If DMGLOBAL is missing, printing goes on with the
        // bookings alone.
        kh::report::DataSetSource tage(m_kasse->Tb_Tage);
        kh::report::DataSetSource buchungen(m_kasse->Tb_Kasse);
        kh::report::Pipeline* p = DMGLOBAL ? &DMGLOBAL->BDEPDaten[0] : nullptr;
        if (p) {
            p->setVisible(true);
            // Limits the pipeline to the day on which Tb_Tage stands; with all records the report
            // would run through every recorded day.
            p->setRange(kh::report::PipelineRange::CurrentRecord);
            p->setSource(&tage);
        }
        try {
            if (m_hooks.druck)
                m_hooks.druck(&buchungen, QStringLiteral("KAS*.rtm"), QStringLiteral("Kassenbuch"));
        } catch (...) {
            // The pipeline outlives this block, while tage is a local object. Its source must be
            // cleared on the error path as well, or it would point to a destroyed object. The
            // rethrow leaves the reporting to runTagged().
            if (p) {
                p->setVisible(false);
                p->setSource(nullptr);
                p->setRange(kh::report::PipelineRange::AllRecords);
            }
            throw;
        }
        if (p) {
            p->setVisible(false);
            p->setSource(nullptr);
            p->setRange(kh::report::PipelineRange::AllRecords);
        }
    });
}

void TFrm_Kasse::PGChange(int page)
{
    // Page changes can come before activation and after closing, when there is no open table to
    // move in.
    if (!m_kasse || !m_kasse->Tb_Tage.Active())
        return;
    runTagged(QStringLiteral("KAS-(85) "), [&] {
        // The first two pages work on the last day. The calendar on the overview may have moved
        // the cursor to an older one, so it is brought back here; going to page 2 leaves the
        // cursor where it is.
        if (page == 0 || page == 1)
            m_kasse->ZumLetztenTag();
        BB_Neu->setEnabled(page == 0 && !m_kasse->IsKasseAbgeschlossen());
    });
    zeigeTag();
}

void TFrm_Kasse::MC1Click(const QDate& date)
{
    if (!m_kasse)
        return;
    // Moves the shared day cursor, which the amounts and both grids follow. If the date has no
    // day, the label turns red and says so; the next hit sets it back to blue.
    if (m_kasse->ZumTag(date)) {
        ST1->setText(QStringLiteral("Kassendatum"));
        ST1->setStyleSheet(QStringLiteral("color: white; background: darkblue"));
    } else {
        ST1->setText(QStringLiteral("nicht vorhanden"));
        ST1->setStyleSheet(QStringLiteral("color: black; background: red"));
    }
    zeigeTag();
}

bool TFrm_Kasse::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_kasse) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == DBC_EA && k->key() == Qt::Key_Space) {
            // Space flips between income (0) and expense (1). The key is used up, since a combo
            // box would otherwise open its list on it.
            DBC_EA->setCurrentIndex(DBC_EA->currentIndex() == 0 ? 1 : 0);
            return true;
        }
        // Escape drops the booking from the input fields listed here. In DBC_Text and on SB_Save
        // it goes on to the base class instead.
        if (k->key() == Qt::Key_Escape && watched != DBC_Text && watched != SB_Save
            && (watched == DBC_EA || watched == DBE_BelegNr || watched == DBE_Gegenkonto || watched == DBD_Belegdatum
                || watched == DBC_Betrag || watched == DBE_Hinweis || watched == DBL_Zahlart)) {
            abbrechenBuchung();
            return true;
        }
        // A push button reacts to Space by itself but, with autoDefault off, not to Enter, so
        // Enter on it is handled here.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && watched == SB_Save) {
            SB_SaveClick();
            return true;
        }
    }
    // Yellow marks that the next Enter will save. The event isn't used up, so the button still
    // handles its focus change normally.
    if (event->type() == QEvent::FocusIn && watched == SB_Save)
        SB_Save->setStyleSheet(QStringLiteral("background: yellow"));
    if (event->type() == QEvent::FocusOut && watched == SB_Save)
        SB_Save->setStyleSheet(QString());
    return TFrm_Standard::eventFilter(watched, event);
}

void TFrm_Kasse::beenden()
{
    if (m_closed)
        return;
    // Set before the work starts, so that neither a nested call nor one after a failure runs the
    // clean-up twice.
    m_closed = true;
    try {
        // The models hold on to tables inside m_kasse and so must go first; afterwards an open
        // booking is cancelled, the tables are closed and the module is deleted. The database
        // comes last, as the tables depend on it.
        m_payments.reset();
        m_bookings.reset();
        m_bookings1.reset();
        if (m_kasse) {
            if (m_kasse->Tb_Kasse.isEditing())
                m_kasse->Tb_Kasse.Cancel();
            m_kasse->TabellenSchliessen();
            m_kasse.reset();
        }
        if (m_open) {
            m_dm.CloseAllADSDatasets();
            m_dm.CloseDatenbank();
        }
    } catch (const std::exception& e) {
        reportTaggedError(QStringLiteral("KAS-(25) "), e);
    }
}

void TFrm_Kasse::FormClose()
{
    // Reached from closeEvent() and from the destructor, and perhaps after beenden() has already
    // run during activation. Only the first pass does the work.
    if (m_closed)
        return;
    TFrm_Standard::FormClose();
    beenden();
    // The history is written only if it was loaded. Saving after a failed start would put an empty
    // list in place of the stored texts.
    if (m_created && !m_verlauf.speichern())
        reportError(QStringLiteral("KAS-(25) ") + m_verlauf.datei());
}

void TFrm_Kasse::closeEvent(QCloseEvent* event)
{
    // Tables and database are released before the base class handles the event; the destructor
    // later finds m_closed set and skips the work.
    FormClose();
    TFrm_Standard::closeEvent(event);
}

} // namespace kh::kasse
