/*
 * Runs the window for main articles: four pages, a search field and a grid, all centred on the
 * shared data set TB_Hauptartikel. The constructor builds the pages and binds their fields through
 * m_binder; the tables are opened and the choice lists filled at the first FormActivate. Changes
 * in the data sets arrive in dataSetEvent, which refreshes what the binder does not cover, such as
 * number, stock values, turnover and grid row. Keys and focus changes pass through eventFilter,
 * which decides when a number is looked up or the saving question comes. FormClose stores the
 * window's place, settles an open edit and closes the data sets.
 */
#include "masterdata/ui/TFrm_Hauptartikel.h"
#include "masterdata/ui/ArticleBrowsing.h"

#include "masterdata/ArtikelpreisLauf.h"
#include "masterdata/CodeLists.h"
#include "masterdata/HauptartikelRules.h"
#include "masterdata/StammUmgebung.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/FormatPicture.h"
#include "core/base/IniFile.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/GlobalWidgets.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetEvent;

namespace {

// Serves as field name and as index name. The title click compares it with upper-cased field
// names, so it has to stay in upper case.
const QString kNummer = QStringLiteral("HA_ARTIKELNUMMER");
const QString kLagerFormat = QStringLiteral("0.00#,##");
const QString kBetragFormat = QStringLiteral("#,##0.00");
// The order is that of the table columns in umsatzZeigen: entry 0 heads the column of month 1.
const QStringList kMonate{QStringLiteral("Januar"),   QStringLiteral("Februar"), QStringLiteral("März"),
                          QStringLiteral("April"),    QStringLiteral("Mai"),     QStringLiteral("Juni"),
                          QStringLiteral("Juli"),     QStringLiteral("August"),  QStringLiteral("September"),
                          QStringLiteral("Oktober"),  QStringLiteral("November"), QStringLiteral("Dezember")};

// Entry fields whose Esc asks the saving question.
const QStringList kEscFelder{QStringLiteral("HA_SUCHNAME"),      QStringLiteral("HA_HANDELSKLASSE"),
                             QStringLiteral("HA_MARKENNAME"),    QStringLiteral("HA_WARENNUMMER"),
                             QStringLiteral("HA_STCK_KG"),       QStringLiteral("HA_KALIBER"),
                             QStringLiteral("HA_GEWICHT"),       QStringLiteral("HA_SPEZ_ERTRKTO"),
                             QStringLiteral("HA_SPEZ_VERBKONTO"), QStringLiteral("HA_KSTEK"),
                             QStringLiteral("HA_KSTVK")};

// Fills a box from all rows of a data set, with the key as item data in the field's own type. With
// keyToo the key also precedes the text: key 2 and text "Kiste" give "2 Kiste". A closed data set
// is opened and stays open, and the cursor ends on the first row, so the caller's position is not
// kept.
void fuellen(QComboBox* box, DataSet& ds, const QString& key, const QString& text, bool keyToo = false)
{
    box->clear();
    if (!ds.Active())
        ds.Open();
    ds.First();
    while (!ds.Eof()) {
        const QString t = ds.FieldByName(text).asString();
        box->addItem(keyToo ? ds.FieldByName(key).asString() + QStringLiteral(" ") + t : t,
                     ds.FieldByName(key).value());
        ds.Next();
    }
    ds.First();
}

} // namespace

TFrm_Hauptartikel::TFrm_Hauptartikel(TDMSTAMM& stamm, TDMBASIS& basis, QWidget* parent)
    : TFrm_Standard(parent)
    , m_stamm(stamm)
    , m_basis(basis)
{
    runTagged(QStringLiteral("HA-(0)"), [&] {
        setObjectName(QStringLiteral("Frm_Hauptartikel"));
        setWindowTitle(QStringLiteral("Hauptartikel"));
        DesignWidth = 800;
        DesignHeight = 520;
        // The ok flag separates Cancel from an empty entry: Cancel gives nullopt, OK without text
        // gives an empty string. As a replaceable function it lets a caller answer the prompt
        // without the dialog.
        Eingabe = [this](const QString& caption, const QString& prompt) -> std::optional<QString> {
            bool ok = false;
            const QString text = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, QString(), &ok);
            return ok ? std::optional<QString>(text) : std::nullopt;
        };
        // This addresses the whole connection, not only the data sets used by this form. FormClose
        // calls it as its last step on the data and skips it when the function is empty.
        AlleSchliessen = [this] { m_stamm.umgebung().connection().closeAllDataSets(); };

        DataSet& ha = m_stamm.TB_Hauptartikel;
        // The binder has to exist before the pages are built, because feld, auswahl and haken bind
        // through it while stammSeite and the other page methods run.
        m_binder = new DataBinder(ha, this);

        // The cast relies on the base class giving Panel1 a QHBoxLayout. Inserting at positions 0
        // to 3 puts the navigator and the buttons ahead of anything already in that bar.
        auto* top = static_cast<QHBoxLayout*>(Panel1->layout());
        Navigator = new DBNavigator(Panel1, DBNavigator::Buttons(DBNavigator::Moving | DBNavigator::Post
                                                                 | DBNavigator::Cancel));
        Navigator->setDataSet(&ha);
        top->insertWidget(0, Navigator);
        SB_Loeschen = new QPushButton(QStringLiteral("Hauptartikel &löschen"), Panel1);
        SB_Neu = new QPushButton(QStringLiteral("Ne&uer Hauptartikel"), Panel1);
        SB_Duplizieren = new QPushButton(QStringLiteral("Duplizieren"), Panel1);
        top->insertWidget(1, SB_Loeschen);
        top->insertWidget(2, SB_Neu);
        top->insertWidget(3, SB_Duplizieren);
        connect(SB_Loeschen, &QPushButton::clicked, this, [this] { LoeschenClick(); });
        connect(SB_Neu, &QPushButton::clicked, this, [this] { NeuClick(); });
        connect(SB_Duplizieren, &QPushButton::clicked, this, [this] { DuplizierenClick(); });

        auto* v = new QVBoxLayout(Client);
        v->setContentsMargins(4, 4, 4, 4);
        PC_Seiten = new QTabWidget(Client);
        PC_Seiten->addTab(stammSeite(), QStringLiteral("Stammdaten"));
        PC_Seiten->addTab(zusatzSeite(), QStringLiteral("Zusatz"));
        PC_Seiten->addTab(preisSeite(), QStringLiteral("Preise/Lager"));
        PC_Seiten->addTab(umsatzSeite(), QStringLiteral("Umsatz"));
        v->addWidget(PC_Seiten, 3);
        // Connected only after the pages are added, because a tab widget already reports a page
        // change when its first page comes in. The signal names just the new page, so m_seite
        // keeps the one being left: going from 0 to 2 asks, going from 2 to 0 or from 1 to 3 does
        // not.
        connect(PC_Seiten, &QTabWidget::currentChanged, this, [this](int index) {
            // Leaving the master-data page asks the saving question.
            if (m_seite == 0 && index != 0)
                runTagged(QStringLiteral("HA-(212) "), [this] { SpeichernFragen(); });
            m_seite = index;
            seitenButtons();
        });

        auto* suche = new QHBoxLayout;
        LB_Suche = new QLabel(QStringLiteral("Suche (Nummer)"), Client);
        ED_Suche = new QLineEdit(Client);
        ED_Suche->setObjectName(QStringLiteral("ED_Suche"));
        suche->addWidget(LB_Suche);
        suche->addWidget(ED_Suche, 1);
        v->addLayout(suche);
        // textEdited fires for typing only, so text set by the program starts no search.
        connect(ED_Suche, &QLineEdit::textEdited, this, [this](const QString& t) {
            runTagged(QString(), [&] { suchen(t); });
        });

        Grid = new DBGrid(Client);
        Grid->setObjectName(QStringLiteral("Grid"));
        m_model = new kh::db::DataSetModel(ha, this);
        m_model->setColumns({QStringLiteral("HA_ADR_VERFOLGUNG"), QStringLiteral("HA_ART"), kNummer,
                             QStringLiteral("HA_BEZEICHNUNG"), QStringLiteral("HA_EANCODE"),
                             QStringLiteral("HA_HANDELSKLASSE"), QStringLiteral("HA_HERKUNFT"),
                             QStringLiteral("HA_KULTURCODE"), QStringLiteral("HA_MARKENNAME"),
                             QStringLiteral("HA_PFANDNR"), QStringLiteral("HA_PREISART"), QStringLiteral("HA_SPERRE"),
                             QStringLiteral("HA_WARENNUMMER"), QStringLiteral("HA_WGR"), QStringLiteral("HA_VERSLAND"),
                             QStringLiteral("HA_ULAND"), QStringLiteral("HA_STCK_KG"), QStringLiteral("HA_SUCHNAME")});
        // Titles as the entry fields name the columns.
        const std::pair<const char*, const char*> titel[] = {
            {"HA_ADR_VERFOLGUNG", "Adress-Artikel-Info"}, {"HA_ART", "Kennzeichen"}, {"HA_ARTIKELNUMMER", "Artikelnummer"},
            {"HA_BEZEICHNUNG", "Bezeichnung"}, {"HA_EANCODE", "EAN-Code"}, {"HA_HANDELSKLASSE", "Handelsklasse"},
            {"HA_HERKUNFT", "Herkunft"}, {"HA_KULTURCODE", "Kulturcode"}, {"HA_MARKENNAME", "Markenname"},
            {"HA_PFANDNR", "Pfandart"}, {"HA_PREISART", "Preisart"}, {"HA_SPERRE", "Artikel gesperrt"},
            {"HA_WARENNUMMER", "Warennummer"}, {"HA_WGR", "Warengruppe"}, {"HA_VERSLAND", "Versandland"},
            {"HA_ULAND", "Ursprungsland"}, {"HA_STCK_KG", "Stck / Kg"}, {"HA_SUCHNAME", "Suchname"}};
        for (const auto& [spalte, text] : titel)
            m_model->setColumnTitle(QString::fromLatin1(spalte), QString::fromUtf8(text));
        Grid->setModel(m_model);
        keepRowsVisible(Grid, 6);
        v->addWidget(Grid, 2);
        // A title click orders the articles by that column where an index exists.
        connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
            runTagged(QString(), [&] {
                // The header gives the position in the grid's column list, which differs from the
                // field's position in the data set; a negative result means the column has no
                // field.
                const int f = m_model->fieldIndexOfColumn(column);
                if (f < 0)
                    return;
                const QString feld = m_stamm.TB_Hauptartikel.fields(f).name().toUpper();
                static const QStringList indiziert{kNummer, QStringLiteral("HA_BEZEICHNUNG"),
                                                   QStringLiteral("HA_SUCHNAME")};
                if (!indiziert.contains(feld)) {
                    showInformation(QStringLiteral("%1 nicht vorhanden !").arg(feld));
                    return;
                }
                // An open edit has to be dealt with before the rows are put in another order, so
                // this call comes before the index change.
                m_stamm.TB_Hauptartikel.CheckBrowseMode();
                m_stamm.TB_Hauptartikel.setIndexFieldNames(feld);
            });
        });
        moveWithGrid(Grid, m_stamm.TB_Hauptartikel);

        // Registered after all widgets exist, since an event can reach nummerZeigen,
        // lagerwerteZeigen or umsatzZeigen, which use them without a check. The destructor ends
        // the listening.
        ha.addListener(this);
        m_stamm.Tb_HA_Artikel.addListener(this);
        m_stamm.Tb_ArUmsatz.addListener(this);
        seitenButtons();
    });
}

TFrm_Hauptartikel::~TFrm_Hauptartikel()
{
    // The data sets belong to the data module, not to this form. The navigator is a child widget
    // that Qt deletes only after this body has run, so it is detached first, and the form stops
    // listening before its members go.
    if (Navigator)
        Navigator->setDataSet(nullptr);
    stopListening();
}

// Creates a line edit, binds it to the column and records it in Felder. The name is "ED_" plus the
// column; eventFilter cuts off these three characters to find the column again, so the prefix must
// not change. Without a positive maxLength Qt's own limit remains. The parent comes later from the
// layout that takes the widget.
QLineEdit* TFrm_Hauptartikel::feld(const QString& column, int maxLength)
{
    auto* e = new QLineEdit;
    e->setObjectName(QStringLiteral("ED_") + column);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    m_binder->bind(e, column);
    Felder.insert(column, e);
    return e;
}

// The box is bound while still empty; auswahlFuellen adds the items later, and the binder is
// refreshed after that.
QComboBox* TFrm_Hauptartikel::auswahl(const QString& column)
{
    auto* c = new QComboBox;
    c->setObjectName(QStringLiteral("CB_") + column);
    m_binder->bind(c, column);
    Felder.insert(column, c);
    return c;
}

QCheckBox* TFrm_Hauptartikel::haken(const QString& column, const QString& caption)
{
    auto* c = new QCheckBox(caption);
    c->setObjectName(QStringLiteral("CB_") + column);
    m_binder->bind(c, column);
    Felder.insert(column, c);
    return c;
}

QWidget* TFrm_Hauptartikel::stammSeite()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* links = new QFormLayout;
    auto* rechts = new QFormLayout;
    grid->addLayout(links, 0, 0);
    grid->addLayout(rechts, 0, 1);

    auto* nummer = new QHBoxLayout;
    // Made by hand and left unbound on purpose of behaviour: typing here does not write to the key
    // field of the current article. nummerZeigen fills it, and NummerVerlassen passes the text on
    // when Enter is pressed.
    ED_Nummer = new QLineEdit(page);
    ED_Nummer->setObjectName(QStringLiteral("ED_Nummer"));
    ED_Nummer->setMaxLength(15);
    LB_Hinweis = new QLabel(QStringLiteral("Nummer eingeben"), page);
    LB_Hinweis->setStyleSheet(QStringLiteral("color: red;"));
    LB_Hinweis->hide();
    nummer->addWidget(ED_Nummer);
    nummer->addWidget(LB_Hinweis);
    links->addRow(QStringLiteral("Artikelnummer"), nummer);

    CB_Art = auswahl(QStringLiteral("HA_ART"));
    links->addRow(QStringLiteral("Kennzeichen"), CB_Art);
    links->addRow(QStringLiteral("Bezeichnung"), feld(QStringLiteral("HA_BEZEICHNUNG"), 50));
    links->addRow(QStringLiteral("Suchname"), feld(QStringLiteral("HA_SUCHNAME"), 10));
    links->addRow(QStringLiteral("Handelsklasse"), feld(QStringLiteral("HA_HANDELSKLASSE"), 40));
    links->addRow(QStringLiteral("Herkunft"), feld(QStringLiteral("HA_HERKUNFT"), 20));
    links->addRow(QStringLiteral("Markenname"), feld(QStringLiteral("HA_MARKENNAME"), 30));
    CB_WGR = auswahl(QStringLiteral("HA_WGR"));
    links->addRow(QStringLiteral("Warengruppe"), CB_WGR);
    // activated fires only when the user picks an entry. A value set by the program, for example
    // when another article is shown, does not count as a change of group.
    connect(CB_WGR, &QComboBox::activated, this, [this] {
        // Stepping through the groups by keys asks once, when the field is
        // left, not for every group passed on the way.
        if (!m_wgrPerTaste)
            warengruppeGewechselt();
    });
    auto* warennummer = new QHBoxLayout;
    warennummer->addWidget(feld(QStringLiteral("HA_WARENNUMMER"), 8));
    auto* wnButton = new QPushButton(QStringLiteral("..."), page);
    // Without focus of its own the button leaves the cursor in the field beside it when clicked.
    wnButton->setFocusPolicy(Qt::NoFocus);
    connect(wnButton, &QPushButton::clicked, this, [] { showInformation(QStringLiteral("nicht verfügbar!")); });
    warennummer->addWidget(wnButton);
    links->addRow(QStringLiteral("Warennummer"), warennummer);
    CB_VersLand = auswahl(QStringLiteral("HA_VERSLAND"));
    links->addRow(QStringLiteral("Versandland"), CB_VersLand);
    CB_ULand = auswahl(QStringLiteral("HA_ULAND"));
    links->addRow(QStringLiteral("Ursprungsland"), CB_ULand);

    CB_Region = auswahl(QStringLiteral("HA_REGION"));
    rechts->addRow(QStringLiteral("Ursprungsregion"), CB_Region);
    CB_ME = auswahl(QStringLiteral("HA_KART"));
    rechts->addRow(QStringLiteral("ME-Bezeichnung"), CB_ME);
    rechts->addRow(QStringLiteral("Stck / Kg"), feld(QStringLiteral("HA_STCK_KG")));
    rechts->addRow(QStringLiteral("Kaliber / Kolli"), feld(QStringLiteral("HA_KALIBER")));
    rechts->addRow(QStringLiteral("Gewicht / Kolli"), feld(QStringLiteral("HA_GEWICHT")));
    CB_Preisart = auswahl(QStringLiteral("HA_PREISART"));
    rechts->addRow(QStringLiteral("Preisart"), CB_Preisart);
    CB_Pfand = auswahl(QStringLiteral("HA_PFANDNR"));
    rechts->addRow(QStringLiteral("Pfandart"), CB_Pfand);
    CB_SSEK = auswahl(QStringLiteral("HA_SS_EK"));
    rechts->addRow(QStringLiteral("Steuer-EK"), CB_SSEK);
    CB_SSVK = auswahl(QStringLiteral("HA_SS_VK"));
    rechts->addRow(QStringLiteral("Steuer-VK"), CB_SSVK);
    ED_Selekt = new QLineEdit(page);
    ED_Selekt->setObjectName(QStringLiteral("ED_HA_SELEKT"));
    // This field does not come from feld, so it is entered in Felder here and filled by
    // nummerZeigen.
    Felder.insert(QStringLiteral("HA_SELEKT"), ED_Selekt);
    connect(ED_Selekt, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString sauber = selektNormalisieren(t);
        // The text is replaced only when normalising changed it, because setText moves the cursor
        // to the end. setText does not fire textEdited, so the handler does not call itself.
        if (sauber != t)
            ED_Selekt->setText(sauber);
        runTagged(QString(), [&] {
            DataSet& ha = m_stamm.TB_Hauptartikel;
            // The first key typed puts the article into edit mode; from then on each key writes
            // the normalised text to the field.
            if (!ha.isEditing())
                ha.Edit();
            ha.FieldByName(QStringLiteral("HA_SELEKT")).setValue(sauber);
        });
    });
    rechts->addRow(QStringLiteral("Selektion"), ED_Selekt);
    rechts->addRow(QStringLiteral("EAN-Code"), feld(QStringLiteral("HA_EANCODE"), 20));

    auto* haken1 = new QHBoxLayout;
    CB_Sperre = haken(QStringLiteral("HA_SPERRE"), QStringLiteral("Artikel gesperrt"));
    haken1->addWidget(CB_Sperre);
    haken1->addWidget(haken(QStringLiteral("HA_ADR_VERFOLGUNG"), QStringLiteral("Adress-Artikel-Info")));
    haken1->addWidget(haken(QStringLiteral("HA_WEB"), QStringLiteral("Web-Artikel")));
    haken1->addWidget(haken(QStringLiteral("HA_PARTIE"), QStringLiteral("Partieartikel")));
    CB_Lager = haken(QStringLiteral("HA_LAGER"), QStringLiteral("Lagerartikel"));
    haken1->addWidget(CB_Lager);
    grid->addLayout(haken1, 1, 0, 1, 2);
    return page;
}

QWidget* TFrm_Hauptartikel::zusatzSeite()
{
    auto* page = new QWidget;
    auto* v = new QHBoxLayout(page);
    auto* dsd = new QGroupBox(QStringLiteral("Daten für DSD-Meldung"), page);
    auto* f1 = new QFormLayout(dsd);
    CB_GPMaterial = auswahl(QStringLiteral("HA_GPMATERIAL"));
    f1->addRow(QStringLiteral("Materialart laut DSD-Liste"), CB_GPMaterial);
    f1->addRow(QStringLiteral("Gewicht/Menge je Gewichts- oder Stückeinheit (Kolli)"),
               feld(QStringLiteral("HA_GEWSTCK")));
    CB_VPMaterial = auswahl(QStringLiteral("HA_VPMATERIAL"));
    f1->addRow(QStringLiteral("Verpackung"), CB_VPMaterial);
    CB_GPModell = auswahl(QStringLiteral("HA_GPMODELL"));
    f1->addRow(QStringLiteral("DSD-Modell"), CB_GPModell);
    v->addWidget(dsd);

    auto* ez = new QGroupBox(QStringLiteral("Daten für Erzeugerabrechnung"), page);
    auto* f2 = new QFormLayout(ez);
    f2->addRow(QStringLiteral("Anz Kolli /Palette"), feld(QStringLiteral("HA_KJEP")));
    f2->addRow(QStringLiteral("Entgelt/Verpackung"), feld(QStringLiteral("HA_EJEVL")));
    CB_Kulturcode = auswahl(QStringLiteral("HA_KULTURCODE"));
    f2->addRow(QStringLiteral("Kulturcode"), CB_Kulturcode);
    f2->addRow(QStringLiteral("Qualitätsstufe"), feld(QStringLiteral("HA_QUALISTUFE")));
    CB_Frachtgruppe = auswahl(QStringLiteral("HA_FRACHTGR"));
    f2->addRow(QStringLiteral("Frachtgruppe"), CB_Frachtgruppe);
    f2->addRow(QStringLiteral("Sockel Halle"), feld(QStringLiteral("HA_SOCKELHALLE")));
    f2->addRow(QStringLiteral("Kalibrierungsfaktor"), feld(QStringLiteral("HA_KALFAKT")));
    v->addWidget(ez);

    auto* fibu = new QGroupBox(QStringLiteral("Buchhaltung"), page);
    auto* f3 = new QFormLayout(fibu);
    f3->addRow(QStringLiteral("WE-Konto"), feld(QStringLiteral("HA_SPEZ_VERBKONTO")));
    f3->addRow(QStringLiteral("WA-Konto"), feld(QStringLiteral("HA_SPEZ_ERTRKTO")));
    f3->addRow(QStringLiteral("KST_EK"), feld(QStringLiteral("HA_KSTEK")));
    f3->addRow(QStringLiteral("KST_VK"), feld(QStringLiteral("HA_KSTVK")));
    f3->addRow(QStringLiteral("Provision%"), feld(QStringLiteral("HA_PROVISION")));
    // The long captions of the other groups would squeeze these fields to
    // slivers; an account number needs room for ten digits.
    const int breite = fibu->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 10 + 12;
    // Sets a minimum width for each field of the group: with digits 8 pixels wide, breite is 8 *
    // 10 + 12 = 92. A row may hold a layout instead of a widget, hence the second check.
    for (int i = 0; i < f3->rowCount(); ++i)
        if (QLayoutItem* item = f3->itemAt(i, QFormLayout::FieldRole); item && item->widget())
            item->widget()->setMinimumWidth(breite);
    v->addWidget(fibu);

    // The choices show the code and the name; squeezed beside the long
    // captions they showed little more than the code. The long captions go
    // above their field when the window is narrow.
    for (QFormLayout* f : {f1, f2}) {
        f->setRowWrapPolicy(QFormLayout::WrapLongRows);
        f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    }
    for (QComboBox* box : {CB_GPMaterial, CB_VPMaterial, CB_GPModell, CB_Kulturcode, CB_Frachtgruppe})
        box->setMinimumContentsLength(18);
    return page;
}

QWidget* TFrm_Hauptartikel::preisSeite()
{
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* staffel = new QGroupBox(QStringLiteral("Staffelpreise"), page);
    auto* g = new QGridLayout(staffel);
    g->addWidget(new QLabel(QStringLiteral("Einkaufspreis")), 0, 0);
    g->addWidget(feld(QStringLiteral("HA_EKPREIS")), 0, 1);
    // A second box for HA_PREISART, which the first page already shows. It is not made with
    // auswahl, because that would give it the same object name and replace the first box's entry
    // in Felder.
    CB_Preisart2 = new QComboBox;
    CB_Preisart2->setObjectName(QStringLiteral("CB_HA_PREISART2"));
    m_binder->bind(CB_Preisart2, QStringLiteral("HA_PREISART"));
    g->addWidget(CB_Preisart2, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("VK-Preis")), 1, 1);
    g->addWidget(new QLabel(QStringLiteral("VK-Menge")), 1, 2);
    // Rows 0 and 1 hold the purchase price and the headings, so list n stands in row n + 1: list 1
    // shows HA_PREIS1 and HA_MENGE1 in row 2. The last list takes row PreislistenAnzahl + 1, and
    // the button follows directly below it.
    for (int n = 1; n <= PreislistenAnzahl; ++n) {
        g->addWidget(new QLabel(n < 10 ? QStringLiteral("PL %1").arg(n) : QStringLiteral("PL10")), n + 1, 0);
        g->addWidget(feld(QStringLiteral("HA_PREIS%1").arg(n)), n + 1, 1);
        g->addWidget(feld(QStringLiteral("HA_MENGE%1").arg(n)), n + 1, 2);
    }
    SB_VKRechnen = new QPushButton(QStringLiteral("VK-Preise rechnen"), staffel);
    g->addWidget(SB_VKRechnen, PreislistenAnzahl + 2, 1, 1, 2);
    connect(SB_VKRechnen, &QPushButton::clicked, this, [this] { VKPreiseRechnenClick(); });
    h->addWidget(staffel);

    GB_Lagerwerte = new QGroupBox(QStringLiteral("Lagerwerte"), page);
    // The whole group is disabled because its values are only shown; lagerwerteZeigen writes them.
    GB_Lagerwerte->setEnabled(false);
    auto* l = new QGridLayout(GB_Lagerwerte);
    // One entry per row of the group, with one to four columns. Shorter rows leave the cells on
    // their right empty.
    const struct
    {
        const char* caption;
        std::initializer_list<const char*> columns;
    } zeilen[] = {
        {"Bestellung", {"AR_BEMENGE", "AR_BEWERT"}},
        {"Inventur", {"AR_INVENTUR", "AR_KOLLIINV"}},
        {"Vorjahr", {"AR_VORJAHR"}},
        {"Einkauf", {"AR_EKMENGE", "AR_KOLLIEK", "AR_EKWERT", "AR_EKPREIS"}},
        {"Verkauf", {"AR_VKMENGE", "AR_KOLLIVK", "AR_VKWERT", "AR_VKPREIS"}},
        {"Bestand", {"AR_BESTAND", "AR_KOLLIBESTAND"}},
    };
    int row = 0;
    for (const auto& z : zeilen) {
        l->addWidget(new QLabel(QString::fromUtf8(z.caption)), row, 0);
        int col = 1;
        for (const char* c : z.columns) {
            auto* wert = new QLabel;
            wert->setObjectName(QStringLiteral("LB_") + QString::fromLatin1(c));
            wert->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            wert->setMinimumWidth(70);
            wert->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // The column name is the key under which lagerwerteZeigen reads the value, so a column
            // added to the table above needs a field of the same name in Tb_HA_Artikel.
            Lagerwerte.insert(QString::fromLatin1(c), wert);
            l->addWidget(wert, row, col++);
        }
        ++row;
    }
    h->addWidget(GB_Lagerwerte);
    return page;
}

// The page starts as an empty scroll area. umsatzZeigen puts one box per year into UmsatzPanels
// and rebuilds them whenever the turnover data change.
QWidget* TFrm_Hauptartikel::umsatzSeite()
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget;
    UmsatzPanels = new QVBoxLayout(inner);
    scroll->setWidget(inner);
    return scroll;
}

void TFrm_Hauptartikel::FormShow()
{
    TFrm_Standard::FormShow();
    // The clerk starts at the number; otherwise the first button of the top
    // bar or of the kept page ("VK-Preise rechnen") would hold the focus and
    // catch the first key. On the other pages the number field is hidden: the
    // number search below the pages takes its place.
    const auto nummerFokus = [this] {
        if (PC_Seiten->currentIndex() == 0)
            ED_Nummer->setFocus();
        else
            ED_Suche->setFocus();
    };
    // Called here as well as at the end, because the later call is not reached when there is no
    // ini file or reading it fails.
    nummerFokus();
    if (IniDatei.isEmpty())
        return;
    runIgnoringErrors([this, &nummerFokus] {
        const IniFile ini(IniDatei);
        // The section name contains the user, so each user keeps a window place and page of their
        // own.
        const QString section = QStringLiteral("HAUPTARTIKEL\\") + Benutzer;
        // Left and Top are the place of the frame, as x() and y() give them
        // when the form is closed; setGeometry would put the inner area there
        // and the window would creep by its title bar on every opening.
        if (ini.hasKey(section, QStringLiteral("Width"))) {
            // Width serves as the sign that a place was stored, as formularSpeichern writes all
            // values together. A single missing value falls back to the window's present one.
            resize(ini.readInteger(section, QStringLiteral("Width"), width()),
                   ini.readInteger(section, QStringLiteral("Height"), height()));
            move(ini.readInteger(section, QStringLiteral("Left"), x()), ini.readInteger(section, QStringLiteral("Top"), y()));
        }
        const int seite = ini.readInteger(section, QStringLiteral("PAGEINDEX"), 0);
        // The stored page number is used only if such a page exists; with four pages that is 0 to
        // 3. The focus is set once more afterwards, because the page decides which field gets it.
        if (seite >= 0 && seite < PC_Seiten->count())
            PC_Seiten->setCurrentIndex(seite);
        nummerFokus();
    });
}

// Writes exactly the keys that FormShow reads. x() and y() include the window frame while width()
// and height() do not, which matches move() and resize() there. Nothing is stored without an ini
// file.
void TFrm_Hauptartikel::formularSpeichern()
{
    if (IniDatei.isEmpty())
        return;
    IniFile ini(IniDatei);
    const QString section = QStringLiteral("HAUPTARTIKEL\\") + Benutzer;
    ini.writeInteger(section, QStringLiteral("Left"), x());
    ini.writeInteger(section, QStringLiteral("Top"), y());
    ini.writeInteger(section, QStringLiteral("Width"), width());
    ini.writeInteger(section, QStringLiteral("Height"), height());
    ini.writeInteger(section, QStringLiteral("PAGEINDEX"), PC_Seiten->currentIndex());
    ini.save();
}

void TFrm_Hauptartikel::FormActivate()
{
    TFrm_Standard::FormActivate();
    runTagged(QStringLiteral("HA-(9)"), [this] {
        InitFormular(this);
        // Opening the parameter row reloads the parameters and option strings.
        m_stamm.Tb_Parameter.Open();
        m_stamm.Tb_Parameter.Close();
        // With option 3 on, the deposit choice is locked and coloured. This stands ahead of the
        // check of m_geoeffnet, so a changed option takes effect each time the window is activated
        // again.
        const bool pfandAusNummer = optionOn(m_stamm.umgebung().parameter().stOptionen, 3);
        CB_Pfand->setEnabled(!pfandAusNummer);
        CB_Pfand->setStyleSheet(pfandAusNummer ? QStringLiteral("background: aqua;") : QString());
        if (m_geoeffnet)
            return;
        // Set before the tables are opened, so the part below is entered once per window, even if
        // it stops halfway.
        m_geoeffnet = true;
        DataSet& ha = m_stamm.TB_Hauptartikel;
        // The order by number is set before the table is opened. A title click or the first key of
        // a search may change it later.
        m_stamm.TB_Hauptartikel.setIndexFieldNames(kNummer);
        for (DataSet* ds : std::initializer_list<DataSet*>{&ha, &m_stamm.Tb_HA_Artikel, &m_stamm.Tb_ArUmsatz,
                                                           &m_basis.Qy_B_Tastatur})
            if (!ds->Active())
                ds->Open();
        // Prices and the other amounts to the cent, whatever format another
        // window left on the shared table.
        for (int i = 0; i < ha.fieldCount(); ++i)
            if (ha.fields(i).type() == kh::db::FieldType::Currency)
                ha.fields(i).setDisplayFormat(kBetragFormat);
        // The lists come before the refresh, because a box can only show a stored value for which
        // it has an item. The three calls at the end then fill what the binder does not know:
        // number and selection, stock values, turnover.
        auswahlFuellen();
        SetDatengridTitel(Grid);
        seitenButtons();
        m_binder->refresh();
        nummerZeigen();
        lagerwerteZeigen();
        umsatzZeigen();
    });
}

void TFrm_Hauptartikel::auswahlFuellen()
{
    // EinlesenInComponent delivers two parallel lists, where value i belongs to text i. If there
    // are fewer values than texts, value(i) gives an empty string instead of reading past the end.
    const auto codeListe = [this](QComboBox* box, const QString& liste) {
        QStringList items, values;
        m_basis.EinlesenInComponent(items, values, liste);
        box->clear();
        for (int i = 0; i < items.size(); ++i)
            box->addItem(items[i], values.value(i));
    };
    codeListe(CB_Art, ListPosarten);
    codeListe(CB_Region, ListRegionen);
    codeListe(CB_ME, ListMengeneinheiten);
    // Both boxes get the same entries, with the position as item data: 0 for Kolli, 1 for kg, 2
    // for Stück, 3 for m². These numbers are what HA_PREISART holds, so the order must stay and a
    // new kind may only be added at the end.
    for (QComboBox* box : {CB_Preisart, CB_Preisart2}) {
        box->clear();
        const QStringList arten{QStringLiteral("Kolli"), QStringLiteral("kg"), QStringLiteral("Stück"),
                                QStringLiteral("m²")};
        for (int i = 0; i < arten.size(); ++i)
            box->addItem(arten[i], i);
    }
    // The only list here filled from a table without the key in front: the group box shows the
    // name alone, and WG_NR stays in the item data.
    fuellen(CB_WGR, m_stamm.Tb_WarenGr, QStringLiteral("WG_NR"), QStringLiteral("WG_BEZ"));
    fuellen(CB_Pfand, m_stamm.TB_Pfandart, QStringLiteral("PF_NUMMER"), QStringLiteral("PF_BEZEICHNUNG"), true);
    fuellen(CB_SSEK, m_stamm.TB_Steuer, QStringLiteral("SS_NR"), QStringLiteral("SS_BEZ"), true);
    fuellen(CB_SSVK, m_stamm.TB_Steuer, QStringLiteral("SS_NR"), QStringLiteral("SS_BEZ"), true);
    fuellen(CB_GPMaterial, m_stamm.TB_GruenerPunkt, QStringLiteral("GP_MATNR"), QStringLiteral("GP_MATBEZ"), true);
    fuellen(CB_VPMaterial, m_stamm.TB_GruenerPunkt, QStringLiteral("GP_MATNR"), QStringLiteral("GP_MATBEZ"), true);
    fuellen(CB_GPModell, m_stamm.Tb_GPModell, QStringLiteral("GP_MATNR"), QStringLiteral("GP_MATBEZ"), true);
    fuellen(CB_VersLand, m_basis.Qy_B_EG, QStringLiteral("KH_IND2"), QStringLiteral("KH_A1"), true);
    fuellen(CB_ULand, m_basis.Qy_B_EG, QStringLiteral("KH_IND2"), QStringLiteral("KH_A1"), true);
    fuellen(CB_Kulturcode, m_basis.Qy_B_KCode, QStringLiteral("KH_IND1"), QStringLiteral("KH_A1"), true);
    // The loop that follows replaces the text keys by numbers: "07" becomes 7, and a key that is
    // not a number becomes 0.
    fuellen(CB_Frachtgruppe, m_basis.QY_B_Frachtgruppe, QStringLiteral("KH_IND1"), QStringLiteral("KH_A1"), true);
    // The freight group is stored as a number, the list keeps its key as text.
    for (QComboBox* box : {CB_Frachtgruppe})
        for (int i = 0; i < box->count(); ++i)
            box->setItemData(i, box->itemData(i).toString().toInt());
}

// Deleting, creating and duplicating are offered on the first page only, the one that shows the
// article number.
void TFrm_Hauptartikel::seitenButtons()
{
    const bool erste = PC_Seiten->currentIndex() == 0;
    SB_Loeschen->setEnabled(erste);
    SB_Neu->setEnabled(erste);
    SB_Duplizieren->setEnabled(erste);
}

void TFrm_Hauptartikel::nummerZeigen()
{
    DataSet& ha = m_stamm.TB_Hauptartikel;
    // While editing, the field is read even if the table counts as empty, so the very first
    // article is shown during its entry. A closed or empty table gives a blank number.
    const QString n = ha.Active() && (ha.isEditing() || !ha.IsEmpty()) ? ha.FieldByName(kNummer).asString() : QString();
    // The text is set only when it differs, which leaves cursor and selection alone on events that
    // change nothing here.
    if (ED_Nummer->text() != n)
        ED_Nummer->setText(n);
    if (ha.Active()) {
        const QString s = ha.isEditing() || !ha.IsEmpty() ? ha.FieldByName(QStringLiteral("HA_SELEKT")).asString()
                                                          : QString();
        if (ED_Selekt->text() != s)
            ED_Selekt->setText(s);
        // Remembers the group of the article shown, as the starting point for
        // warengruppeGewechselt. A change of HA_WGR alone does not lead here from dataSetEvent, so
        // the old group is still known when the new one is compared with it.
        m_wgrVorher = ha.isEditing() || !ha.IsEmpty() ? ha.FieldByName(QStringLiteral("HA_WGR")).value() : QVariant();
    }
}

void TFrm_Hauptartikel::lagerwerteZeigen()
{
    DataSet& ar = m_stamm.Tb_HA_Artikel;
    // Without a stock row the labels are emptied, so no values of the previous article remain.
    const bool da = ar.Active() && !ar.IsEmpty();
    for (auto it = Lagerwerte.begin(); it != Lagerwerte.end(); ++it)
        it.value()->setText(da ? formatValue(ar.FieldByName(it.key()).value(), kLagerFormat) : QString());
}

void TFrm_Hauptartikel::umsatzZeigen()
{
    // Removes all boxes of the last run. Deleting a group box also deletes the table inside it;
    // the closing stretch is an item without a widget, for which the first delete does nothing.
    while (QLayoutItem* item = UmsatzPanels->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    DataSet& u = m_stamm.Tb_ArUmsatz;
    if (!u.Active())
        return;
    // The loop below moves the cursor of the shared data set, so its position is kept and restored
    // at the end; a value of 0 means there is no row to return to.
    const int merk = u.RecNo();
    u.First();
    while (!u.Eof()) {
        auto* box = new QGroupBox(u.FieldByName(QStringLiteral("AR_JAHR")).asString());
        auto* l = new QVBoxLayout(box);
        auto* t = new QTableWidget(4, 12, box);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setHorizontalHeaderLabels(kMonate);
        t->setVerticalHeaderLabels({QStringLiteral("EK"), QStringLiteral("EK"), QStringLiteral("VK"), QStringLiteral("VK")});
        // One field pattern per table row, with the month in place of %1: row 2 and month 3 read
        // AR_VM3 and write it to column 2. The order has to match the row titles set above.
        const char* reihen[] = {"AR_EM%1", "AR_EW%1", "AR_VM%1", "AR_VW%1"};
        for (int r = 0; r < 4; ++r)
            for (int m = 1; m <= 12; ++m)
                t->setItem(r, m - 1,
                           new QTableWidgetItem(formatValue(
                               u.FieldByName(QString::fromLatin1(reihen[r]).arg(m)).value(), QStringLiteral("0"))));
        // All four rows stay in sight; only the months may need scrolling.
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        int hoehe = 2 * t->frameWidth() + t->horizontalHeader()->sizeHint().height()
                    + t->horizontalScrollBar()->sizeHint().height();
        // The height is the sum of both frame edges, header, scroll bar and rows. With a frame of
        // 1, a header of 24, a bar of 16 and rows of 30 that is 2 + 24 + 16 + 4 * 30 = 162.
        for (int r = 0; r < t->rowCount(); ++r)
            hoehe += t->rowHeight(r);
        t->setFixedHeight(hoehe);
        l->addWidget(t);
        UmsatzPanels->addWidget(box);
        u.Next();
    }
    // The stretch keeps the boxes at the top when there are only a few years.
    UmsatzPanels->addStretch(1);
    if (merk > 0)
        u.setRecNo(merk);
}

// Receives the events of the three data sets registered in the constructor and sorts them by the
// address of the sender, so each one refreshes only its own part of the window.
void TFrm_Hauptartikel::dataSetEvent(DataSet& ds, DataSetEvent event, const kh::db::Field* field)
{
    runTagged(QString(), [&] {
        if (&ds == &m_stamm.TB_Hauptartikel) {
            // The value can only be set while the article is being edited; merely moving to an
            // article of this kind changes nothing. Setting HA_LAGER raises a change of another
            // field, which does not pass this test again.
            if (event == DataSetEvent::FieldChanged && field
                && field->name().compare(QStringLiteral("HA_ART"), Qt::CaseInsensitive) == 0 && ds.isEditing()
                && field->asString() == u"K")
                // Ancillary costs are never kept in stock.
                ds.FieldByName(QStringLiteral("HA_LAGER")).setValue(false);
            // A changed field matters only if it is the number, and not while the cursor is in
            // ED_Nummer, because the text being typed would be overwritten. All other events
            // refresh the number even then.
            if (event != DataSetEvent::FieldChanged || (field && field->name().compare(kNummer, Qt::CaseInsensitive) == 0))
                if (!ED_Nummer->hasFocus() || event != DataSetEvent::FieldChanged)
                    nummerZeigen();
            // Moves the grid to the current row of the data set. The comparison with the grid's
            // own row stops the two from triggering each other endlessly, since moveWithGrid
            // couples the opposite direction. The column is kept; a grid without a current cell
            // reports -1, which becomes 0.
            if (event == DataSetEvent::Scrolled || event == DataSetEvent::DataChanged)
                if (Grid && m_model && ds.currentRow() >= 0 && ds.currentRow() < m_model->rowCount()
                    && Grid->currentIndex().row() != ds.currentRow())
                    Grid->setCurrentIndex(m_model->index(ds.currentRow(), std::max(Grid->currentIndex().column(), 0)));
        } else if (&ds == &m_stamm.Tb_HA_Artikel) {
            // Moving to another stock row must refresh the labels, so everything except field and
            // state changes counts.
            if (event != DataSetEvent::FieldChanged && event != DataSetEvent::StateChanged)
                lagerwerteZeigen();
        } else if (&ds == &m_stamm.Tb_ArUmsatz) {
            // Cursor moves must stay out of this list: umsatzZeigen walks through the data set
            // itself and would otherwise be called again from its own loop.
            if (event == DataSetEvent::Opened || event == DataSetEvent::DataChanged || event == DataSetEvent::Closed)
                umsatzZeigen();
        }
    });
}

void TFrm_Hauptartikel::warengruppeGewechselt()
{
    // Bound first: the field holds the new group when this runs.
    DataSet& ha = m_stamm.TB_Hauptartikel;
    // Outside an edit the group cannot have been changed by the user, so there is nothing to take
    // over.
    if (!ha.Active() || !ha.isEditing())
        return;
    const QVariant neu = ha.FieldByName(QStringLiteral("HA_WGR")).value();
    if (neu == m_wgrVorher)
        return;
    // Stored before the takeover begins. If a question there moves the focus, the group box is
    // left and this method runs again; it then finds no difference and returns.
    m_wgrVorher = neu;
    runTagged(QString(), [this] { warengruppeUebernehmen(m_stamm); });
}

// No article is created here. The click only prepares the number field; the work begins in
// nummerEingeben once the number is confirmed with Enter. Leaving the field empty brings back the
// number of the current article.
void TFrm_Hauptartikel::NeuClick()
{
    runTagged(QStringLiteral("HA-(15) "), [this] {
        PC_Seiten->setCurrentIndex(0);
        ED_Nummer->clear();
        LB_Hinweis->show();
        ED_Nummer->setFocus();
    });
}

void TFrm_Hauptartikel::NummerVerlassen(bool perEnter)
{
    LB_Hinweis->hide();
    DataSet& ha = m_stamm.TB_Hauptartikel;
    const QString aktuell = ha.Active() && (ha.isEditing() || !ha.IsEmpty()) ? ha.FieldByName(kNummer).asString() : QString();
    if (!perEnter) {
        // Left by mouse or Tab: the typed text stays, nothing is looked for.
        if (ED_Nummer->text().trimmed().isEmpty())
            ED_Nummer->setText(aktuell);
        return;
    }
    // nummerEingeben returns the text the field has to show afterwards, which need not be the text
    // typed.
    runTagged(QString(), [this] { ED_Nummer->setText(nummerEingeben(m_stamm, ED_Nummer->text())); });
}

// Reached by Esc in certain fields and by leaving the first page. Whatever the answer, the number
// field is then set back to the current article, so a number typed but not confirmed disappears.
void TFrm_Hauptartikel::SpeichernFragen()
{
    aenderungenSpeichern(m_stamm.TB_Hauptartikel);
    nummerZeigen();
}

void TFrm_Hauptartikel::LoeschenClick()
{
    runTagged(QStringLiteral("(HA-18)"), [this] { m_stamm.HauptartikelLoeschen(); });
}

void TFrm_Hauptartikel::DuplizierenClick()
{
    runTagged(QStringLiteral("(HA-26)"), [this] {
        DataSet& ha = m_stamm.TB_Hauptartikel;
        if (!ha.Active() || ha.IsEmpty())
            return;
        const std::optional<QString> neu =
            Eingabe(ha.FieldByName(kNummer).asString() + QStringLiteral(" duplizieren"), QStringLiteral("Neue Artikelnummer"));
        // Cancel and an empty number both end here, before anything is copied.
        if (!neu || neu->isEmpty())
            return;
        hauptartikelDuplizieren(m_stamm, *neu);
    });
}

void TFrm_Hauptartikel::VKPreiseRechnenClick()
{
    runTagged(QStringLiteral("HA-(30) "), [this] {
        // The calculation works on the data set, so the fields are refreshed from it, but only if
        // the function reports true.
        if (vkPreiseAusEkPreis(m_stamm))
            m_binder->refresh();
    });
}

void TFrm_Hauptartikel::suchen(const QString& text)
{
    DataSet& ha = m_stamm.TB_Hauptartikel;
    const QString t = upperCaseSearchText(ED_Suche, text);
    if (t.isEmpty() || !ha.Active())
        return;
    QString spalte = QStringLiteral("HA_SUCHNAME");
    // The first character sets both the column and the order, later ones continue in the order in
    // force. Typing "4" switches to the number and "47" goes on there; typing "a" switches to the
    // search name.
    if (t.size() == 1) {
        // The first key chooses what is searched.
        const bool nummer = t[0].isDigit();
        spalte = nummer ? kNummer : QStringLiteral("HA_SUCHNAME");
        LB_Suche->setText(nummer ? QStringLiteral("Suchen nach Nummer") : QStringLiteral("Suchen nach Bezeichnung"));
        m_stamm.TB_Hauptartikel.setIndexFieldNames(spalte);
    } else {
        // The order may also have been changed by a click on a grid title; further characters are
        // then looked for in that column.
        spalte = m_stamm.TB_Hauptartikel.indexFieldNames();
    }
    // PartialKey accepts the beginning of a value, so "47" can stop at 4711, and the search goes
    // further with each character.
    ha.Locate(spalte, t, kh::db::LocateOption::CaseInsensitive | kh::db::LocateOption::PartialKey);
}

// Handles focus and keys for the widgets of this window; events of other windows, such as dialogs
// or the opened list of a box, go straight to the base class. Returning true ends the handling of
// a key. The focus branches do not return, so the base class sees those events too.
bool TFrm_Hauptartikel::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->window() == this) {
        // The field with the focus is yellow, so the clerk sees where typing
        // goes. Only entry fields: the grid and the turnover page would hand
        // the colour down to all their rows.
        const bool feldFarbe = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w);
        if (event->type() == QEvent::FocusIn && feldFarbe)
            SetEnterColor(w);
        else if (event->type() == QEvent::FocusOut && feldFarbe)
            SetExitColor(w);
        // Entered by keys or with the window, the number is marked, so the
        // number typed next replaces it instead of being added to it.
        if (event->type() == QEvent::FocusIn && w == ED_Nummer
            && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
            ED_Nummer->selectAll();
        // Opening the list takes the focus from the box as well, but with the popup reason; the
        // group is not final at that point, so this case is left out.
        if (w == CB_WGR && event->type() == QEvent::FocusOut
            && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            warengruppeGewechselt();
        if (w == CB_WGR && event->type() == QEvent::KeyPress && !m_wgrPerTaste && !CB_WGR->view()->isVisible()) {
            // The key goes its usual way, marked as coming from the keyboard.
            m_wgrPerTaste = true;
            // sendEvent brings the same key through this filter a second time. With the mark set
            // it passes the branch above and reaches the key checks below and then the box, whose
            // activated handler stays quiet. Returning true afterwards is necessary, or the key
            // would act twice.
            QCoreApplication::sendEvent(CB_WGR, event);
            m_wgrPerTaste = false;
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (w == ED_Nummer && enter) {
                // focusNextChild takes the focus from the number field. Without this mark the
                // FocusOut branch below would call NummerVerlassen a second time, as if the field
                // had been left by mouse.
                m_nummerPerEnter = true;
                NummerVerlassen(true);
                focusNextChild();
                m_nummerPerEnter = false;
                return true;
            }
            // Number, kind, region and price kind are recognised by their pointer, the bound line
            // edits by name: ED_HA_KALIBER without its first three characters is HA_KALIBER, which
            // is in kEscFelder. Esc in any other widget goes on to the base class.
            const bool escFeld = w == ED_Nummer || w == CB_Art || w == CB_Region || w == CB_Preisart
                                 || (w->objectName().startsWith(QStringLiteral("ED_"))
                                     && kEscFelder.contains(w->objectName().mid(3)));
            if (key->key() == Qt::Key_Escape && escFeld) {
                runTagged(QString(), [this] { SpeichernFragen(); });
                return true;
            }
            if (w == ED_Suche) {
                DataSet& ha = m_stamm.TB_Hauptartikel;
                // Keys that move through the articles work while the cursor stays in the search
                // field; a key not used for this continues as normal typing.
                if (moveBySearchKey(ha, key->key()))
                    return true;
            }
            if (key->key() == Qt::Key_Space) {
                // Editable boxes are left out, because a space is ordinary text there.
                if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable()) {
                    combo->showPopup();
                    return true;
                }
            }
            // fuellen adds no blank entry, so Delete is the way to clear the group. m_wgrVorher
            // stays as it was, and leaving the box therefore treats the cleared group as a change.
            if (w == CB_WGR && key->key() == Qt::Key_Delete) {
                runTagged(QString(), [this] {
                    DataSet& ha = m_stamm.TB_Hauptartikel;
                    if (!ha.isEditing())
                        ha.Edit();
                    ha.FieldByName(QStringLiteral("HA_WGR")).setNull();
                });
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && w == ED_Nummer && !m_nummerPerEnter) {
            // Covers Tab and mouse; after Enter the number has already been dealt with.
            NummerVerlassen(false);
        }
    }
    return TFrm_Standard::eventFilter(watched, event);
}

void TFrm_Hauptartikel::FormClose()
{
    runTagged(QStringLiteral("HA-(10) "), [this] {
        // Storing the place has its own guard, so an ini file that cannot be written does not keep
        // the edit from being settled.
        runIgnoringErrors([this] { formularSpeichern(); });
        DataSet& ha = m_stamm.TB_Hauptartikel;
        // This has to come before AlleSchliessen, because the entries need an open data set to be
        // posted. The question appears only if something was modified; an edit without changes is
        // neither posted nor asked about.
        if (ha.Active() && ha.isEditing() && ha.Modified()) {
            if (askYesNo(QStringLiteral("Änderungen speichern ?")))
                ha.Post();
            else
                ha.Cancel();
        }
        if (AlleSchliessen)
            AlleSchliessen();
    });
    TFrm_Standard::FormClose();
}

} // namespace kh
