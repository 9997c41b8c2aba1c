/*
 * Collects the user's choice of customers, documents, period and document date, hands it to
 * TDMSAMMEL for the collective invoice run, and prints or previews what the run made. The
 * constructor builds the widgets and handlers; FormActivate opens the tables and attaches them to
 * the grids, and FormClose releases them again. The radio groups work through their button ids,
 * which are passed on as plain numbers, so the order of the captions is part of the contract with
 * the module. Printing goes through m_druck, which exists only when the report and base data
 * modules do, and the print handlers check it first.
 */
#include "documentflow/ui/TFrm_Sammelrechnung.h"

#include "documentflow/CollectivePrint.h"
#include "documentflow/TDMREPORT.h"
#include "documentflow/TDMSAMMEL.h"
#include "documentflow/ui/CollectiveWindowParts.h"
#include "documentflow/ui/TFrm_Standarddruck.h"
#include "documentflow/ui/ProgressWindow.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/IniFile.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/GridCursor.h"
#include "core/ui/TFrm_Hinweis.h"
#include "core/ui/TFrm_SQL.h"
#include "core/ui/TFrm_Viewer.h"
#include "core/ui/UiServices.h"
#include "masterdata/TDMBASIS.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QStyle>
#include <QToolButton>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace kh {

namespace {

// The constructor, saveSettings and formulareLaden share this section name; what one writes the
// others find only while it stays the same.
const QString kSection = QStringLiteral("SAMMELRECHNUNG");

// Each button's id is its position in items, so checkedId() gives the index of the chosen caption:
// in RG_Auswahl "markierte Kunden" is 1, and the handlers compare with exactly that number.
// Inserting or reordering captions therefore changes what a run does. The list must not be empty,
// because button(0) is used unchecked to preselect the first entry. The button group is a child of
// the box and goes with it.
QGroupBox* radioGroup(QWidget* parent, const QString& title, const QStringList& items, QButtonGroup*& group,
                      const QString& name)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    group = new QButtonGroup(box);
    auto* l = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        l->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return box;
}

} // namespace

// Leaves the callbacks empty; the handlers test each one before calling it, so the window works
// without the surrounding program.
TFrm_Sammelrechnung::TFrm_Sammelrechnung(TDMSAMMEL& module, const QString& iniDatei, QWidget* parent)
    : TFrm_Sammelrechnung(module, SammelrechnungUmgebung{iniDatei, {}, {}, {}, {}, {}}, parent)
{
}

// m_ini reads the path from the member, not from the parameter, which has been moved from by then.
// That relies on m_umgebung being declared before m_ini in the class, since members are
// initialised in declaration order.
TFrm_Sammelrechnung::TFrm_Sammelrechnung(TDMSAMMEL& module, SammelrechnungUmgebung umgebung, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
    , m_umgebung(std::move(umgebung))
    , m_ini(m_umgebung.iniDatei)
{
    runTagged(QStringLiteral("SR-(0) "), [&] {
        setObjectName(QStringLiteral("Frm_Sammelrechnung"));
        DesignWidth = 810;
        DesignHeight = 625;
        auto* body = new QVBoxLayout(Client);
        auto* buttons = new QHBoxLayout;
        const auto button = [&](QPushButton*& b, const QString& text, const char* name) {
            b = new QPushButton(text, Client);
            b->setObjectName(QString::fromLatin1(name));
            buttons->addWidget(b);
        };
        button(SB_Erzeugen, QStringLiteral("S T A R T"), "SB_Erzeugen");
        button(BB_Bildschirm, QStringLiteral("Bildschirm"), "BB_Bildschirm");
        button(BB_Drucker, QStringLiteral("Drucker"), "BB_Drucker");
        button(BB_Designer, QStringLiteral("Designer"), "BB_Designer");
        button(BB_Protokoll, QStringLiteral("Protokoll"), "BB_Protokoll");
        button(SB_Check, QStringLiteral("User-Check"), "SB_Check");
        buttons->addStretch(1);
        body->addLayout(buttons);
        // Reprinting needs a made document chosen in the list.
        BB_Bildschirm->setEnabled(false);
        BB_Drucker->setEnabled(false);

        auto* choices = new QHBoxLayout;
        RG_Faelligkeit = radioGroup(Client, QStringLiteral("Kundenmerkmal"),
                                    {QStringLiteral("Täglich"), QStringLiteral("Wöchentlich"), QStringLiteral("Halbmonatlich"),
                                     QStringLiteral("Monatlich"), QStringLiteral("Alle SR-Kunden"), QStringLiteral("Alle Kunden")},
                                    Faelligkeit, QStringLiteral("RG_Faelligkeit"));
        RG_Auswahl = radioGroup(Client, QString(),
                                {QStringLiteral("aktueller Kunde"), QStringLiteral("markierte Kunden"), QStringLiteral("alle Kunden")},
                                Auswahl, QStringLiteral("RG_Auswahl"));
        RG_BelegArt = radioGroup(Client, QString(), {QStringLiteral("markierte Belege"), QStringLiteral("alle Belege")},
                                 BelegArt, QStringLiteral("RG_BelegArt"));
        CB_SORT = radioGroup(Client, QString(), {QStringLiteral("Belegdatum"), QStringLiteral("Lieferdatum")}, Sortierung,
                             QStringLiteral("CB_SORT"));
        choices->addWidget(RG_Faelligkeit);
        choices->addWidget(RG_Auswahl);
        choices->addWidget(RG_BelegArt);
        choices->addWidget(CB_SORT);

        auto* dates = new QGridLayout;
        DE_VON = new QDateEdit(QDate::currentDate(), Client);
        DE_BIS = new QDateEdit(QDate::currentDate(), Client);
        DE_BELEGDATUM = new QDateEdit(QDate::currentDate(), Client);
        for (QDateEdit* d : {DE_VON, DE_BIS, DE_BELEGDATUM}) {
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        }
        DE_BELEGDATUM->setReadOnly(false);
        DE_BELEGDATUM->setObjectName(QStringLiteral("DE_BELEGDATUM"));
        SB_Filter = new QPushButton(QStringLiteral("Filter setzen"), Client);
        SB_Filter->setObjectName(QStringLiteral("SB_Filter"));
        CB_LIEFERADR = new QCheckBox(QStringLiteral("Sammelrechnung pro Lieferadresse"), Client);
        CB_LIEFERADR->setObjectName(QStringLiteral("CB_LIEFERADR"));
        // RG_AuswahlClick decides when this box appears, and SB_ErzeugenClick counts it only while
        // it is visible.
        CB_LIEFERADR->setVisible(false);
        dates->addWidget(new QLabel(QStringLiteral("von Datum"), Client), 0, 0);
        dates->addWidget(DE_VON, 0, 1);
        dates->addWidget(new QLabel(QStringLiteral("bis Datum"), Client), 1, 0);
        dates->addWidget(DE_BIS, 1, 1);
        dates->addWidget(SB_Filter, 2, 1);
        dates->addWidget(new QLabel(QStringLiteral("Belegdatum"), Client), 3, 0);
        dates->addWidget(DE_BELEGDATUM, 3, 1);
        dates->addWidget(CB_LIEFERADR, 4, 0, 1, 2);
        choices->addLayout(dates);

        // The print options take a row of their own: beside the choices
        // they squeezed every caption at the window's design width.
        auto* print = new QHBoxLayout;
        CB_SofortDruck = new QCheckBox(QStringLiteral("Sammelrechnungen sofort drucken"), Client);
        // Stays disabled until formulareLaden has found out whether the print forms exist.
        CB_SofortDruck->setEnabled(false);
        Cb_Drucker = new QComboBox(Client);
        PrinterBoxFuellen(Cb_Drucker);
        CB_PFExtra = new QCheckBox(QStringLiteral("Pfand extra (formularabhängig !)"), Client);
        SE_Kopien = new QSpinBox(Client);
        SE_Kopien->setRange(1, 99);
        LB_Form = new QListWidget(Client);
        LB_Form->setMaximumHeight(60);
        print->addWidget(CB_SofortDruck);
        print->addWidget(Cb_Drucker);
        print->addWidget(CB_PFExtra);
        print->addWidget(new QLabel(QStringLiteral("Kopien"), Client));
        print->addWidget(SE_Kopien);
        print->addWidget(LB_Form, 1);
        body->addLayout(choices);
        body->addLayout(print);

        auto* search = new QHBoxLayout;
        NAV_Verkauf = new DBNavigator(Client, DBNavigator::Moving);
        Ed_Suchen = new QLineEdit(Client);
        Ed_Suchen->setObjectName(QStringLiteral("Ed_Suchen"));
        // Routes the keys typed in the search field through eventFilter, which handles F4, the
        // cursor keys and searching while typing.
        Ed_Suchen->installEventFilter(this);
        Ed_SuchenButton = new QToolButton(Client);
        Ed_SuchenButton->setObjectName(QStringLiteral("Ed_SuchenButton"));
        Ed_SuchenButton->setText(QStringLiteral("..."));
        // Without focus of its own the button leaves the keyboard in Ed_Suchen, so the keys
        // handled by eventFilter go on working after a click.
        Ed_SuchenButton->setFocusPolicy(Qt::NoFocus);
        connect(Ed_SuchenButton, &QToolButton::clicked, this, [this] { Ed_SuchenButtonClick(); });
        ST_BRUTTO = new QLabel(QStringLiteral("0,00"), Client);
        ST_BRUTTO->setObjectName(QStringLiteral("ST_BRUTTO"));
        search->addWidget(NAV_Verkauf);
        search->addWidget(new QLabel(QStringLiteral("Suchnamen Kunde"), Client));
        search->addWidget(Ed_Suchen);
        search->addWidget(Ed_SuchenButton);
        search->addStretch(1);
        search->addWidget(ST_BRUTTO);
        body->addLayout(search);

        auto* grids = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        DGr_Kunden = new DBGrid(Client);
        DGr_Kunden->setObjectName(QStringLiteral("DGr_Kunden"));
        DGr_Kunden->setSelectionBehavior(QAbstractItemView::SelectRows);
        DGr_Belegkunden = new DBGrid(Client);
        DGr_Belegkunden->setObjectName(QStringLiteral("DGr_Belegkunden"));
        DGr_Belegkunden->setSelectionBehavior(QAbstractItemView::SelectRows);
        DGr_Belegkunden->setSelectionMode(QAbstractItemView::ExtendedSelection);
        DGr_Pos = new DBGrid(Client);
        DGr_Pos->setObjectName(QStringLiteral("DGr_Pos"));
        // Height 0 hides the positions; a double click on a document switches between 0 and 76.
        DGr_Pos->setMaximumHeight(0);
        for (DBGrid* g : {DGr_Kunden, DGr_Belegkunden, DGr_Pos})
            g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        left->addWidget(DGr_Kunden, 2);
        left->addWidget(DGr_Belegkunden, 2);
        left->addWidget(DGr_Pos);
        grids->addLayout(left, 3);
        auto* right = new QVBoxLayout;
        right->addWidget(new QLabel(QStringLiteral("Erstellte Sammelbelege"), Client));
        LB_Belege = new QListWidget(Client);
        LB_Belege->setObjectName(QStringLiteral("LB_Belege"));
        right->addWidget(LB_Belege);
        grids->addLayout(right, 1);
        body->addLayout(grids, 1);

        // Settings kept from one opening to the next.
        IniFile ini(m_ini);
        // The saved value of this box is not read here but in formulareLaden, which first checks
        // that the forms can be found.
        CB_SofortDruck->setChecked(false);
        // The clamp keeps a damaged or foreign setting within the six buttons: a stored 9 becomes
        // 5, where button(9) would be a null pointer. Checking the button here does not tell the
        // module, because idClicked reports clicks only; FormActivate passes the value on once the
        // tables are open.
        const int f = std::clamp(ini.readInteger(kSection, QStringLiteral("Faelligkeit"), 0), 0, 5);
        Faelligkeit->button(f)->setChecked(true);

        connect(SB_Erzeugen, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { SB_ErzeugenClick(); }); });
        connect(SB_Filter, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("SR-(28) "), [this] { SB_FilterClick(); }); });
        connect(SB_Check, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { SB_CheckClick(); }); });
        connect(BB_Protokoll, &QPushButton::clicked, this, [this] { BB_ProtokollClick(); });
        connect(Faelligkeit, &QButtonGroup::idClicked, this, [this](int) { runTagged(QString(), [this] { RG_FaelligkeitClick(); }); });
        connect(Auswahl, &QButtonGroup::idClicked, this, [this](int) { RG_AuswahlClick(); });
        connect(BelegArt, &QButtonGroup::idClicked, this, [this](int) { RG_AuswahlClick(); });
        connect(CB_LIEFERADR, &QCheckBox::toggled, this, [this](bool on) {
            runTagged(QString(), [&] { m_module.SetLieferadressOrdnung(on); });
        });
        connect(LB_Belege, &QListWidget::itemDoubleClicked, this, [this] { Nachdrucken(false); });
        // Clearing LB_Belege reports row -1, which disables both buttons until a document is
        // chosen again.
        connect(LB_Belege, &QListWidget::currentRowChanged, this, [this](int row) {
            BB_Bildschirm->setEnabled(row >= 0);
            BB_Drucker->setEnabled(row >= 0);
        });
        connect(BB_Bildschirm, &QPushButton::clicked, this, [this] { Nachdrucken(false); });
        connect(BB_Drucker, &QPushButton::clicked, this, [this] { Nachdrucken(true); });
        connect(BB_Designer, &QPushButton::clicked, this, [this] { BB_DesignerClick(); });
        // Both modules are needed for printing. Without them m_druck stays null and the window can
        // still run invoices, only not print them. The lambda asks for the report directory at
        // each call, so a directory set later is still taken into account.
        if (DMREPORT && DMBASIS) {
            m_druck = std::make_unique<CollectivePrint>(m_module, *DMREPORT, *DMBASIS, [] {
                const auto& dir = standarddruckServices().reportVerzeichnis;
                return dir ? dir() : QString();
            });
            m_druck->vorschau = [](report::Report& r) { ZeigeReportAufBildschirm(r); };
            m_shown = std::make_unique<ShownPipelines>(*DMREPORT);
        }
        // Brings the visible controls and the selection mode of the customer grid into line with
        // the preselected radio buttons.
        RG_AuswahlClick();
    });
}

// Defined here because the header only forward-declares CollectivePrint and ShownPipelines, and
// unique_ptr needs the complete types to delete them.
TFrm_Sammelrechnung::~TFrm_Sammelrechnung() = default;

QString TFrm_Sammelrechnung::werImWarenausgang() const
{
    return m_umgebung.werImWarenausgang ? m_umgebung.werImWarenausgang() : QString();
}

void TFrm_Sammelrechnung::FormActivate()
{
    TFrm_Standard::FormActivate();
    // The setup runs once per window object, as m_activated is never set back. An activation while
    // the window is still hidden does not use up that one run. A closed window therefore does not
    // reopen its tables; a new opening needs a new object.
    if (m_activated || !isVisible())
        return;
    m_activated = true;
    runTagged(QStringLiteral("SR-(1) "), [this] {
        ShowHinweis(QStringLiteral("Führen Sie vorher unbedingt eine Datensicherung durch !!"));
        const QString users = werImWarenausgang();
        if (!users.isEmpty())
            ShowHinweis(users + QStringLiteral("\n") + QStringLiteral(" arbeiten im Warenausgang"));
        m_module.Tb_Kunden.Open();
        const QString vk = m_umgebung.vkOptionen ? m_umgebung.vkOptionen() : QString();
        CB_PFExtra->setChecked(optionOn(vk, 14));
        const bool option34 = optionOn(vk, 34);
        // Option 34 switches the exclusive test off: the && stops at its left side and
        // ExklusivTest is not called at all.
        if (!option34 && !m_module.ExklusivTest()) {
            reportTablesNotExclusive(SB_Erzeugen);
        }
        m_module.OpenTables();
        // Hands the billing cycle restored by the constructor to the module, after OpenTables and
        // before the grids get their models.
        RG_FaelligkeitClick();
        DGr_Kunden->setModel(readOnlyModel(
            m_module.Tb_Kunden,
            {{"KD_NUMMER", "Kd.-Nr."}, {"KD_SUCHNAME", "Suchname"}, {"KD_NAME1", "Kundenname"},
             {"KD_LKZ", "LKZ"}, {"KD_PLZ", "PLZ"}, {"KD_ORT", "Ort"}, {"KD_STRASSE", "Strasse"},
             {"KD_PFANDRECHNUNG", "PR"}, {"KD_SAMMELRECHNUNG", "SR"}, {"KD_SAMMELREDRUCK", "SD"}},
            DGr_Kunden));
        followCursor(DGr_Kunden, m_module.Tb_Kunden);
        DGr_Belegkunden->setModel(readOnlyModel(
            m_module.Tb_Beleg,
            {{"BE_NUMMER", "Beleg-Nr."}, {"BE_DATUM", "Datum"}, {"BE_LIEFDAT", "Lieferdatum"},
             {"BE_LIEFADR", "Lief-Adr."}, {"BE_L_NAME1", "Lieferadresse"},
             {"BE_NETTO", "Nettobetrag"}, {"BE_STGESAMT", "Steuer"}, {"BE_BRUTTO", "Brutto"}},
            DGr_Belegkunden));
        moveCursorWithGrid(DGr_Belegkunden, m_module.Tb_Beleg);
        DGr_Pos->setModel(readOnlyModel(
            m_module.Tb_BelegPos,
            {{"BP_BEZEICHNUNG", "Bezeichnung"}, {"BP_KART_ANZAHL", "Kolli"}, {"BP_ST_KG", "St/kg"},
             {"BP_MENGE", "Menge"}, {"BP_EINZELPREIS", "Einz.-Preis"}, {"BP_GESAMT", "Gesamt"}},
            DGr_Pos));
        // The total is recalculated at each click on a document and goes back to 0,00 when another
        // customer row becomes current, since the marks then belong to a different customer's
        // documents.
        connect(DGr_Belegkunden, &QAbstractItemView::clicked, this, [this] { bruttoSumme(); });
        connect(DGr_Belegkunden, &QAbstractItemView::doubleClicked, this,
                [this] { DGr_Pos->setMaximumHeight(DGr_Pos->maximumHeight() == 0 ? 76 : 0); });
        // Must follow setModel: the view gets a new selection model with each model, so a
        // connection made earlier would not hear these changes.
        connect(DGr_Kunden->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { ST_BRUTTO->setText(QStringLiteral("0,00")); });
        NAV_Verkauf->setDataSet(&m_module.Tb_Kunden);
        // Restores the saved immediate print setting as well, so it comes after the constructor
        // has set up m_druck.
        formulareLaden();
        InitFormular(this);
        if (m_umgebung.titelZusatz)
            setWindowTitle(windowTitle() + m_umgebung.titelZusatz());
    });
}

// The settings are taken from the widgets first. The navigator then lets go of Tb_Kunden before
// CloseTables, so it is not left attached to a table that is being closed. ~TFrm_Sammelrechnung
// does none of this, so the window has to go through FormClose.
void TFrm_Sammelrechnung::FormClose()
{
    TFrm_Standard::FormClose();
    runTagged(QStringLiteral("SR-(2) "), [this] {
        saveSettings();
        m_shown.reset();
        NAV_Verkauf->setDataSet(nullptr);
        m_module.CloseTables();
    });
}

// Only the immediate print tick and the billing cycle outlive the window. The dates start at today
// and the other radio groups at their first entry.
void TFrm_Sammelrechnung::saveSettings()
{
    IniFile ini(m_ini);
    ini.writeString(kSection, QStringLiteral("SofortDruck"), CB_SofortDruck->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    ini.writeString(kSection, QStringLiteral("Faelligkeit"), QString::number(Faelligkeit->checkedId()));
    ini.save();
}

void TFrm_Sammelrechnung::RG_FaelligkeitClick()
{
    m_module.SetFaelligkeit(Faelligkeit->checkedId());
}

// Single documents can be chosen only for one customer, so the document group shows only for
// "aktueller Kunde" (id 0). The delivery address box needs "alle Belege" (id 1) in addition. With
// "markierte Kunden" (id 1) both are hidden and the customer grid accepts several rows. Hiding
// changes no value: the hidden groups keep their checked button.
void TFrm_Sammelrechnung::RG_AuswahlClick()
{
    const int a = Auswahl->checkedId();
    RG_BelegArt->setVisible(a == 0);
    CB_LIEFERADR->setVisible(a == 0 && BelegArt->checkedId() == 1);
    DGr_Kunden->setSelectionMode(a == 1 ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// One button sets and lifts the period filter, with m_filter holding the state. Dates and sort
// order reach SetPeriode only at the click; a date changed while the filter is on takes effect
// there after lifting and setting it again. SB_ErzeugenClick reads the date fields anew for the
// run.
void TFrm_Sammelrechnung::SB_FilterClick()
{
    m_filter = !m_filter;
    m_module.SetPeriode(m_filter, Sortierung->checkedId() == 1, DE_VON->date(), DE_BIS->date());
    SB_Filter->setText(m_filter ? QStringLiteral("Filter aufheben") : QStringLiteral("Filter setzen"));
    SB_Filter->setStyleSheet(m_filter ? QStringLiteral("background-color: red") : QString());
}

void TFrm_Sammelrechnung::SB_CheckClick()
{
    const QString users = werImWarenausgang();
    showInformation(users.isEmpty() ? QStringLiteral("OK") : users + QStringLiteral(" arbeiten im Warenausgang"));
    if (m_umgebung.systembericht)
        GetInfoText(m_umgebung.systembericht());
}

// Reached by the button and by F4. A null value means that nobody was chosen and leaves the field
// and the cursor alone. Otherwise the number is put into the field even if Locate does not find it
// in the customers currently shown; the grid moves only on a hit.
void TFrm_Sammelrechnung::Ed_SuchenButtonClick()
{
    if (!m_umgebung.sucheKunde)
        return;
    runTagged(QString(), [this] {
        const QVariant nummer = m_umgebung.sucheKunde();
        if (nummer.isNull())
            return;
        Ed_Suchen->setText(nummer.toString());
        kh::db::DataSet& kd = m_module.Tb_Kunden;
        if (kd.Active() && kd.Locate(QStringLiteral("KD_NUMMER"), nummer.toLongLong()))
            showCursorRow(DGr_Kunden, kd);
    });
}

void TFrm_Sammelrechnung::BB_ProtokollClick()
{
    // The run log in the script window; what the user types there is not kept.
    QString text;
    GetSQLScript(m_module.Protokoll, QStringLiteral("***"), text);
}

// The row numbers of the grid are used directly as row numbers of the data set, so the model must
// show the records in the data set's own order. Reading through valueAt avoids stepping through
// the table with the cursor, which would drag the dependent documents along.
QList<qint64> TFrm_Sammelrechnung::markierteKunden() const
{
    QList<qint64> out;
    kh::db::DataSet& kd = m_module.Tb_Kunden;
    const int idx = kd.fieldNames().indexOf(QStringLiteral("KD_NUMMER"));
    for (int r : selectedRows(DGr_Kunden))
        out << kd.valueAt(r, idx).toLongLong();
    return out;
}

// Collects BE_LFDNR, not the BE_NUMMER shown in the grid; the run expects these keys. With nothing
// marked the set is empty.
QSet<qint64> TFrm_Sammelrechnung::markierteBelege() const
{
    QSet<qint64> out;
    kh::db::DataSet& be = m_module.Tb_Beleg;
    const int idx = be.fieldNames().indexOf(QStringLiteral("BE_LFDNR"));
    for (int r : selectedRows(DGr_Belegkunden))
        out.insert(be.valueAt(r, idx).toLongLong());
    return out;
}

// Adds up the marked rows as Currency, not as floating point, so the cents stay exact: 119,00 and
// 59,50 marked give 178,50. The blank at the end keeps the figure off the edge of the label.
void TFrm_Sammelrechnung::bruttoSumme()
{
    Currency sum;
    kh::db::DataSet& be = m_module.Tb_Beleg;
    const int idx = be.fieldNames().indexOf(QStringLiteral("BE_BRUTTO"));
    for (int r : selectedRows(DGr_Belegkunden))
        sum += Currency::fromVariant(be.valueAt(r, idx));
    ST_BRUTTO->setText(sum.toGermanString(2) + u' ');
}

// The choices go into m_module.Lauf before Sammelrechnung is called; customers and documents
// marked in the grids are passed as arguments. The customer list is filled only for "markierte
// Kunden" (id 1) and is empty otherwise, so the module has to go by kundenAuswahl and not by the
// length of the list. The document keys are read before the run starts.
void TFrm_Sammelrechnung::SB_ErzeugenClick()
{
    SammelEinstellung& l = m_module.Lauf;
    l.faelligkeit = Faelligkeit->checkedId();
    l.belegArt = BelegArt->checkedId();
    l.kundenAuswahl = Auswahl->checkedId();
    // A tick left in the hidden box must not count, for example after switching from "aktueller
    // Kunde" to "alle Kunden".
    l.lieferadresse = CB_LIEFERADR->isVisible() && CB_LIEFERADR->isChecked();
    l.filter = m_filter;
    l.nachLieferdatum = Sortierung->checkedId() == 1;
    l.von = DE_VON->date();
    l.bis = DE_BIS->date();
    l.belegdatum = DE_BELEGDATUM->date();
    QList<qint64> kunden;
    if (l.kundenAuswahl == 1)
        kunden = markierteKunden();
    LB_Belege->clear();
    const QSet<qint64> belege = markierteBelege();
    CollectiveRunResult lauf;
    try {
        lauf = m_module.Sammelrechnung(kunden, belege, progressWindow(QStringLiteral("Sammelrechnung")));
    } catch (...) {
        // When the run breaks off, no result comes back. The documents it had recorded in the
        // module until then are still listed, and the error goes on to the handler around the
        // click.
        LB_Belege->addItems(m_module.Belege);
        throw;
    }
    LB_Belege->addItems(lauf.documents);
    // A run that never started ends without a word.
    if (lauf.finished && CB_SofortDruck->isChecked()) {
        // The question comes first in the condition on purpose: it also tells the user that the
        // run has ended and how many documents it made. Moved behind the other tests, it would be
        // missing whenever there is nothing to print.
        if (askYesNo(sammelEndeFrage(lauf.count)) && m_druck && CB_SofortDruck->isEnabled()
            && !lauf.documents.isEmpty()) {
            druckOptionen();
            m_druck->AlleDrucken(lauf.documents);
        }
    } else if (lauf.finished) {
        showInformation(sammelEndeMeldung(lauf.count));
    }
    // Reprinting is offered after a run only if the form was found and at least one document is
    // listed.
    const bool nachdruck = m_druck && !m_druck->FormularFehlt() && LB_Belege->count() > 0;
    BB_Bildschirm->setEnabled(nachdruck);
    BB_Drucker->setEnabled(nachdruck);
}

// F4 is handled on the press, and its release is swallowed too, or it would start a search with
// the text in the field. Searching waits for the release because the text then already contains
// the typed character: after "m", "e", "i" the third release looks for "mei" in KD_SUCHNAME,
// ignoring case. Page and arrow keys move the customer cursor instead. Other events go on to the
// base class, so normal editing still works.
bool TFrm_Sammelrechnung::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Ed_Suchen && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
        Ed_SuchenButtonClick();
        return true;
    }
    if (watched == Ed_Suchen && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4)
            return true;
        kh::db::DataSet& kd = m_module.Tb_Kunden;
        runIgnoringErrors([&] {
            switch (key->key()) {
            case Qt::Key_PageUp: kd.First(); break;
            case Qt::Key_PageDown: kd.Last(); break;
            case Qt::Key_Up: kd.Prior(); break;
            case Qt::Key_Down: kd.Next(); break;
            default:
                // An empty field leaves the cursor where it is, for example after the last
                // character was deleted.
                if (!Ed_Suchen->text().isEmpty())
                    kd.Locate(QStringLiteral("KD_SUCHNAME"), Ed_Suchen->text(),
                              kh::db::LocateOption::CaseInsensitive | kh::db::LocateOption::PartialKey);
            }
        });
        showCursorRow(DGr_Kunden, kd);
    }
    return TFrm_Standard::eventFilter(watched, event);
}

// Runs when the window opens and again after the designer, since forms may have been added or
// removed there. The entries returned by FormulareLaden and the list from Formulare() run in
// parallel; an entry whose datei is empty gets the warning icon. If a form is missing, immediate
// printing is unticked and locked, otherwise the tick comes from the INI file.
void TFrm_Sammelrechnung::formulareLaden()
{
    LB_Form->clear();
    if (!m_druck) {
        CB_SofortDruck->setChecked(false);
        CB_SofortDruck->setEnabled(false);
        return;
    }
    const QStringList eintraege = m_druck->FormulareLaden();
    for (int i = 0; i < eintraege.size(); ++i) {
        const bool gefunden = !m_druck->Formulare().value(i).datei.isEmpty();
        auto* item = new QListWidgetItem(
            style()->standardIcon(gefunden ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxWarning), eintraege.at(i));
        LB_Form->addItem(item);
    }
    const bool fehlt = m_druck->FormularFehlt();
    if (fehlt)
        CB_SofortDruck->setChecked(false);
    else
        CB_SofortDruck->setChecked(IniFile(m_ini).readString(kSection, QStringLiteral("SofortDruck"), QStringLiteral("0"))
                                   == QLatin1String("1"));
    CB_SofortDruck->setEnabled(!fehlt);
}

// Must run before each print, as m_druck does not see the widgets itself. The first entry of the
// printer box (index 0) and no selection (-1) both give an empty printer name.
void TFrm_Sammelrechnung::druckOptionen()
{
    m_druck->Drucker = Cb_Drucker->currentIndex() <= 0 ? QString() : Cb_Drucker->currentText();
    m_druck->Kopien = SE_Kopien->value();
    m_druck->PfandExtra = CB_PFExtra->isChecked();
}

// The text of the list entry is what identifies the document for the print, so LB_Belege has to
// show the texts just as the module delivered them. A click with no current entry does nothing.
void TFrm_Sammelrechnung::Nachdrucken(bool drucker)
{
    QListWidgetItem* item = LB_Belege->currentItem();
    if (!m_druck || !item)
        return;
    runTagged(QString(), [&] {
        druckOptionen();
        m_druck->Nachdrucken(item->text(), drucker);
    });
}

void TFrm_Sammelrechnung::BB_DesignerClick()
{
    if (!m_druck)
        return;
    runTagged(QStringLiteral("SR-(10) "), [this] {
        // The row may be -1 when no form is selected; it is passed on as it is. The designer
        // service is looked up when it is called, so it may be set after this window was built.
        m_druck->Designer(LB_Form->currentRow(), [](report::Report& r, const QString& path) {
            if (standarddruckServices().designer)
                standarddruckServices().designer(r, path, QStringLiteral("Sammelrechnung"));
        });
        formulareLaden();
    });
}

} // namespace kh
