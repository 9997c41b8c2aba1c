/*
 * Collects the criteria for turnover statistics on customers, suppliers or articles, one tab each,
 * has TDMSTATISTIK prepare the data and passes the result on to printing, viewing or an SQL
 * editor. The tab index drives everything: seite() turns it into a UmsatzSeite, which selects the
 * fields read by auswahl(), the result set, the title and the print mask. BB_StartClick must have
 * run for a page before its result can be printed or shown. Script loading works beside this path
 * and changes what the module holds, not the criteria. Printing, searching, progress and file
 * choice go through callbacks that are tested before use, so one that is not set switches its
 * function off.
 */
#include "stock/lists/ui/TFrm_UStatistik.h"

#include "stock/ListDates.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/StatementRunner.h"
#include "core/base/GlobalText.h"
#include "core/ui/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace kh {

namespace {


// Indexed by UmsatzSeite, so the order must match the enum and the tabs. The text serves as
// progress message, print title and editor caption.
const char* const kTitel[] = {"Kundenumsatzstatistik", "Lieferantenumsatzstatistik", "Artikelumsatzstatistik"};
// Same index as kTitel: with the article tab in front, seite() gives 2 and BB_DruckenClick passes
// "HAS*.rtm" together with "Artikelumsatzstatistik".
const char* const kMaske[] = {"KDS*.rtm", "LIS*.rtm", "HAS*.rtm"};

} // namespace

// Builds all controls in code and connects them at the end. The module comes in by reference and
// stays the caller's, while the runner is moved in and belongs to the window.
TFrm_UStatistik::TFrm_UStatistik(TDMSTATISTIK& module, std::unique_ptr<StatementRunner> runner, QWidget* parent)
    : TFrm_Standard(parent)
    , m_module(module)
    , m_runner(std::move(runner))
{
    setObjectName(QStringLiteral("Frm_UStatistik"));
    setWindowTitle(QStringLiteral("Umsatzstatistiken"));
    DesignWidth = 500;
    DesignHeight = 530;
    auto* all = new QHBoxLayout(Client);
    auto* links = new QVBoxLayout;
    Lb_Header = new QLabel(Client);
    links->addWidget(Lb_Header);
    PageControl1 = new QTabWidget(Client);
    links->addWidget(PageControl1, 1);

    // A page: its edits with pick buttons where they have one, the order, the selection code.
    const auto feld = [this](QWidget* page, QFormLayout* form, const QString& label, QLineEdit*& a, QLineEdit*& b,
                             const char* nameA, const char* nameB, const QString& presetA, const QString& presetB, bool pick) {
        // Builds one from/to row. The edits come in as references to the member pointers, so the
        // members are set here and must not be used before their page is built.
        auto* row = new QHBoxLayout;
        for (auto [edit, name, preset] : {std::tuple{&a, nameA, presetA}, std::tuple{&b, nameB, presetB}}) {
            *edit = new QLineEdit(preset, page);
            (*edit)->setObjectName(QString::fromLatin1(name));
            row->addWidget(*edit);
            if (pick) {
                // Registers the edit for F4 in FormKeyPress. The date rows pass pick as false and
                // so get neither the button nor the key.
                m_pickable << *edit;
                auto* button = new QToolButton(page);
                button->setText(QStringLiteral("..."));
                // Copies the pointer itself for the click handler, since the loop variables are
                // gone by the time the button is pressed.
                QLineEdit* target = *edit;
                connect(button, &QToolButton::clicked, this, [this, target] { PickButtonClick(target); });
                row->addWidget(button);
            }
        }
        form->addRow(label, row);
    };
    const auto selektion = [](QWidget* page) {
        auto* e = new QLineEdit(page);
        // up to ten letters or digits, one per position, a blank between them
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9 ]{0,19}")), e));
        // textEdited fires for typing but not for setText, so the upper-casing does not call
        // itself again. setText moves the cursor to the end, therefore the position is saved first
        // and restored; otherwise typing in the middle would jump.
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        });
        return e;
    };
    const auto scriptLabel = [](QWidget* page) { return new QLabel(QStringLiteral("SQL-Script :"), page); };

    // The pages must be added in the order customers, suppliers, articles, because seite() casts
    // the tab index straight to UmsatzSeite.
    auto* kd = new QWidget(PageControl1);
    auto* kf = new QFormLayout(kd);
    // The preset number ranges of the customer and supplier pages adjoin: 10000 to 69999 here,
    // 70000 to 99999 there.
    feld(kd, kf, QStringLiteral("Kundennummer"), CE_VON_KDNR, CE_BIS_KDNR, "CE_VON_KDNR", "CE_BIS_KDNR", "10000", "69999", true);
    feld(kd, kf, QStringLiteral("Adressgruppe"), CE_VON_KADGR, CE_BIS_KADGR, "CE_VON_KADGR", "CE_BIS_KADGR", "0", "999", true);
    feld(kd, kf, QStringLiteral("Länderschlüssel"), CE_VON_KLAND, CE_BIS_KLAND, "CE_VON_KLAND", "CE_BIS_KLAND", {}, {}, true);
    feld(kd, kf, QStringLiteral("Datum"), DE_VON_KDATUM, DE_BIS_KDATUM, "DE_VON_KDATUM", "DE_BIS_KDATUM", {}, {}, false);
    CB_KD_SORT = new QComboBox(kd);
    // The position of an entry is what auswahl() hands over as sortierung, so reordering the
    // entries changes the meaning of the number: "Länderschlüssel" is 2 here. The article page has
    // just two entries, 0 and 1.
    CB_KD_SORT->addItems({QStringLiteral("Kundennummer"), QStringLiteral("Adressgruppe"), QStringLiteral("Länderschlüssel")});
    kf->addRow(QStringLiteral("Sortierung"), CB_KD_SORT);
    ME_KUNDEN = selektion(kd);
    kf->addRow(QStringLiteral("Selektion"), ME_KUNDEN);
    ST_ExtSQLKD = scriptLabel(kd);
    kf->addRow(ST_ExtSQLKD);
    PageControl1->addTab(kd, QStringLiteral("Kundenumsatz"));

    auto* lf = new QWidget(PageControl1);
    auto* lff = new QFormLayout(lf);
    feld(lf, lff, QStringLiteral("Lieferantennummer"), CE_VON_LFNR, CE_BIS_LFNR, "CE_VON_LFNR", "CE_BIS_LFNR", "70000", "99999", true);
    feld(lf, lff, QStringLiteral("Adressgruppe"), CE_VON_LADGR, CE_BIS_LADGR, "CE_VON_LADGR", "CE_BIS_LADGR", "0", "999", true);
    feld(lf, lff, QStringLiteral("Länderschlüssel"), CE_VON_LLAND, CE_BIS_LLAND, "CE_VON_LLAND", "CE_BIS_LLAND", {}, {}, true);
    feld(lf, lff, QStringLiteral("Datum"), DE_VON_LDATUM, DE_BIS_LDATUM, "DE_VON_LDATUM", "DE_BIS_LDATUM", {}, {}, false);
    CB_LI_SORT = new QComboBox(lf);
    CB_LI_SORT->addItems({QStringLiteral("Lieferantennummer"), QStringLiteral("Adressgruppe"), QStringLiteral("Länderschlüssel")});
    lff->addRow(QStringLiteral("Sortierung"), CB_LI_SORT);
    ME_LIEFER = selektion(lf);
    lff->addRow(QStringLiteral("Selektion"), ME_LIEFER);
    ST_ExtSQLLF = scriptLabel(lf);
    lff->addRow(ST_ExtSQLLF);
    PageControl1->addTab(lf, QStringLiteral("Lieferantenumsatz"));

    auto* ar = new QWidget(PageControl1);
    auto* af = new QFormLayout(ar);
    feld(ar, af, QStringLiteral("Artikelnummer"), CE_VON_ARNR, CE_BIS_ARNR, "CE_VON_ARNR", "CE_BIS_ARNR", "0", "999999", true);
    feld(ar, af, QStringLiteral("Warengruppe"), CE_VON_WGR, CE_BIS_WGR, "CE_VON_WGR", "CE_BIS_WGR", "0", "999", true);
    feld(ar, af, QStringLiteral("Datum"), DE_VON_ADATUM, DE_BIS_ADATUM, "DE_VON_ADATUM", "DE_BIS_ADATUM", {}, {}, false);
    CB_AR_SORT = new QComboBox(ar);
    CB_AR_SORT->addItems({QStringLiteral("Artikelnummer"), QStringLiteral("Warengruppe")});
    af->addRow(QStringLiteral("Sortierung"), CB_AR_SORT);
    CB_MITEK = new QCheckBox(QStringLiteral("Mit Einkaufsdaten"), ar);
    af->addRow(CB_MITEK);
    ME_ARTIKEL = selektion(ar);
    af->addRow(QStringLiteral("Selektion"), ME_ARTIKEL);
    ST_ExtSQLArt = scriptLabel(ar);
    af->addRow(ST_ExtSQLArt);
    PageControl1->addTab(ar, QStringLiteral("Artikelumsatz"));

    auto* zeit = new QGroupBox(QStringLiteral("Zeitkriterium"), Client);
    auto* zl = new QHBoxLayout(zeit);
    RB_Belegdatum = new QRadioButton(QStringLiteral("nach Belegdatum"), zeit);
    RB_Lieferdatum = new QRadioButton(QStringLiteral("nach Lieferdatum"), zeit);
    // Radio buttons in one group box exclude each other, so auswahl() needs to read just
    // RB_Lieferdatum.
    RB_Belegdatum->setChecked(true);
    zl->addWidget(RB_Belegdatum);
    zl->addWidget(RB_Lieferdatum);
    links->addWidget(zeit);
    CB_MITLieferschein = new QCheckBox(QStringLiteral("Mit Lieferscheinen ?"), Client);
    links->addWidget(CB_MITLieferschein);
    Lb_Satz = new QLabel(Client);
    links->addWidget(Lb_Satz);
    all->addLayout(links, 1);

    auto* rechts = new QVBoxLayout;
    BB_Start = new QPushButton(QStringLiteral("Datenaufbereitung"), Client);
    BB_Drucken = new QPushButton(QStringLiteral("Drucken"), Client);
    BB_SQL = new QPushButton(QStringLiteral("Aktuelles SQL"), Client);
    BB_Daten = new QPushButton(QStringLiteral("Ergebnisdaten"), Client);
    BB_EXTSQL = new QPushButton(QStringLiteral("Externes SQL"), Client);
    BB_Standard = new QPushButton(QStringLiteral("Standard-SQL"), Client);
    for (QPushButton* b : {BB_Start, BB_Drucken, BB_SQL, BB_Daten, BB_EXTSQL, BB_Standard})
        rechts->addWidget(b);
    rechts->addStretch();
    all->addLayout(rechts);
    BB_Drucken->setEnabled(false);
    // Stays off until a first BB_StartClick has gone through, as there is no prepared statement to
    // show before that.
    BB_SQL->setEnabled(false);

    connect(BB_Start, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("UST-(14) "), [&] { BB_StartClick(); }); });
    connect(BB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("UST-(12) "), [&] { BB_DruckenClick(); }); });
    connect(BB_SQL, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("UST-(14) "), [&] { BB_SQLClick(); }); });
    connect(BB_Daten, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("UST-(14) "), [&] { BB_DatenClick(); }); });
    connect(BB_EXTSQL, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("UST-(20) "), [&] { BB_EXTSQLClick(); }); });
    connect(BB_Standard, &QPushButton::clicked, this, [this] { runTagged(QStringLiteral("UST-(20) "), [&] { BB_StandardClick(); }); });
    // Connected after the tabs are filled: the first addTab already changes the current index, and
    // the handler uses Lb_Satz and BB_Drucken, which are created later. The direct call below
    // makes up for the missed signal and sets the header.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    PageControl1Change();
}

TFrm_UStatistik::~TFrm_UStatistik() = default;

void TFrm_UStatistik::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (m_activated)
        return;
    // Set before the work, so the setup runs once even if a step fails. Later activations keep the
    // user's entries and any external script loaded meanwhile.
    m_activated = true;
    runTagged(QStringLiteral("UST-(1) "), [&] {
        InitFormular(this);
        for (QComboBox* c : {CB_KD_SORT, CB_LI_SORT, CB_AR_SORT})
            c->setCurrentIndex(0);
        BB_StandardClick();
    });
}

void TFrm_UStatistik::FormClose()
{
    // Closes the results of all three pages, since the module is not owned by the window and would
    // otherwise keep them open after it.
    runTagged(QStringLiteral("UST-(2) "), [&] {
        for (UmsatzSeite s : {Kundenumsatz, Lieferantenumsatz, Artikelumsatz})
            m_module.ergebnis(s).Close();
    });
    TFrm_Standard::FormClose();
}

bool TFrm_UStatistik::FormKeyPress(QKeyEvent* event)
{
    // F4 acts like the "..." button of the focused edit and returns true as handled. Without such
    // a focus the key goes on to the base class, like any other.
    if (event->key() == Qt::Key_F4)
        for (QLineEdit* e : m_pickable)
            if (e->hasFocus()) {
                PickButtonClick(e);
                return true;
            }
    return TFrm_Standard::FormKeyPress(event);
}

// currentIndex() is -1 when no tab is current; the clamp turns that into 0 and keeps the result a
// valid index for kTitel and kMaske.
UmsatzSeite TFrm_UStatistik::seite() const { return UmsatzSeite(std::clamp(PageControl1->currentIndex(), 0, 2)); }

// Reads the page in front and nothing from the other two. Fields a page does not have keep the
// defaults of UmsatzAuswahl, for example the countries on the article page or mitEinkauf on the
// address pages. Numbers and groups are passed on as text, while the dates go through listenDatum.
UmsatzAuswahl TFrm_UStatistik::auswahl() const
{
    UmsatzAuswahl a;
    a.seite = seite();
    a.mitLieferscheinen = CB_MITLieferschein->isChecked();
    a.nachLieferdatum = RB_Lieferdatum->isChecked();
    switch (a.seite) {
    case Kundenumsatz:
        a.vonNummer = CE_VON_KDNR->text(); a.bisNummer = CE_BIS_KDNR->text();
        a.vonGruppe = CE_VON_KADGR->text(); a.bisGruppe = CE_BIS_KADGR->text();
        a.vonLand = CE_VON_KLAND->text(); a.bisLand = CE_BIS_KLAND->text();
        a.vonDatum = listenDatum(DE_VON_KDATUM->text()); a.bisDatum = listenDatum(DE_BIS_KDATUM->text());
        a.sortierung = CB_KD_SORT->currentIndex();
        a.selektion = ME_KUNDEN->text();
        break;
    case Lieferantenumsatz:
        a.vonNummer = CE_VON_LFNR->text(); a.bisNummer = CE_BIS_LFNR->text();
        a.vonGruppe = CE_VON_LADGR->text(); a.bisGruppe = CE_BIS_LADGR->text();
        a.vonLand = CE_VON_LLAND->text(); a.bisLand = CE_BIS_LLAND->text();
        a.vonDatum = listenDatum(DE_VON_LDATUM->text()); a.bisDatum = listenDatum(DE_BIS_LDATUM->text());
        a.sortierung = CB_LI_SORT->currentIndex();
        a.selektion = ME_LIEFER->text();
        break;
    case Artikelumsatz:
        a.vonNummer = CE_VON_ARNR->text(); a.bisNummer = CE_BIS_ARNR->text();
        a.vonGruppe = CE_VON_WGR->text(); a.bisGruppe = CE_BIS_WGR->text();
        a.vonDatum = listenDatum(DE_VON_ADATUM->text()); a.bisDatum = listenDatum(DE_BIS_ADATUM->text());
        a.sortierung = CB_AR_SORT->currentIndex();
        a.mitEinkauf = CB_MITEK->isChecked();
        a.selektion = ME_ARTIKEL->text();
        break;
    }
    return a;
}

void TFrm_UStatistik::BB_StartClick()
{
    if (Fortschritt) Fortschritt(true, QStringLiteral("Bitte warten"));
    // The destructor takes the progress display away on every way out, including an exception from
    // one of the steps below.
    struct Hide
    {
        const std::function<void(bool, const QString&)>& f;
        ~Hide() { if (f) f(false, QString()); }
    } hide{Fortschritt};
    // One snapshot serves the parameters, the title and the preparation, so all of them work on
    // the same page and criteria.
    const UmsatzAuswahl a = auswahl();
    withTag(QStringLiteral("UST-(10) "), [&] {
        // The order matters: bereich goes through SetParameter first, then SetSQLTemp, and
        // aufbereiten gets it last. names and values start empty and reach Werte after SetSQLTemp,
        // before the data is prepared.
        SetParameter(a, bereich, QDate::currentDate());
        QVariantList names, values;
        SetSQLTemp(a, bereich, names, values);
        if (Werte) Werte(names, values);
    });
    if (Fortschritt) Fortschritt(true, QString::fromLatin1(kTitel[a.seite]));
    m_module.aufbereiten(*m_runner, a, bereich);
    // Reached only when aufbereiten returned without an exception.
    BB_Drucken->setEnabled(true);
    BB_SQL->setEnabled(true);
    satzAnzeigen();
}

void TFrm_UStatistik::BB_DruckenClick()
{
    kh::db::DataSet& d = m_module.ergebnis(seite());
    // The button can be enabled on a page that has no result yet, because a tab change enables it
    // too. The test for an open, non-empty result therefore has to be here.
    if (!d.Active() || d.IsEmpty() || !Drucken)
        return;
    Drucken(d, QString::fromLatin1(kMaske[seite()]), QString::fromLatin1(kTitel[seite()]));
}

void TFrm_UStatistik::BB_SQLClick()
{
    if (!Editor) return;
    // Takes the editor's third argument and is never read, so text returned through it has no
    // effect on the module's statement.
    QString ignored;
    Editor(m_module.letzteAnweisung(seite()).split(u'\n'), QString::fromLatin1(kTitel[seite()]), ignored);
}

void TFrm_UStatistik::BB_DatenClick()
{
    kh::db::DataSet& d = m_module.ergebnis(seite());
    // Unlike printing, an open result without rows is still shown.
    if (Daten && d.Active())
        Daten(d);
}

void TFrm_UStatistik::BB_EXTSQLClick()
{
    if (!DateiWaehlen) return;
    const QString path = DateiWaehlen(SqlVerzeichnis ? SqlVerzeichnis() : QString());
    // An empty path ends the handler with script and label unchanged.
    if (path.isEmpty())
        return;
    // Loads for the page in front only. The label follows afterwards, so it keeps its old text if
    // loading throws.
    m_module.LoadExternesSQL(seite(), path);
    QLabel* label = seite() == Kundenumsatz ? ST_ExtSQLKD : seite() == Lieferantenumsatz ? ST_ExtSQLLF : ST_ExtSQLArt;
    label->setText(QStringLiteral("externes SQL :") + QFileInfo(path).fileName());
}

void TFrm_UStatistik::BB_StandardClick()
{
    if (!m_module.LoadSQLScripte(SqlVerzeichnis ? SqlVerzeichnis() : QString()))
        showInformation(QStringLiteral("Standard SQL-Scripte fehlen !"));
    // Removes the external file name from all three pages, not just the one in front.
    for (QLabel* l : {ST_ExtSQLKD, ST_ExtSQLLF, ST_ExtSQLArt})
        l->setText(QStringLiteral("SQL-Script :"));
}

// Each page has its own result set, so the header and the record display have to be refreshed on
// every change.
void TFrm_UStatistik::PageControl1Change()
{
    BB_Drucken->setEnabled(true);
    Lb_Header->setText(PageControl1->tabText(PageControl1->currentIndex()));
    satzAnzeigen();
}

void TFrm_UStatistik::satzAnzeigen()
{
    kh::db::DataSet& d = m_module.ergebnis(seite());
    // Shows the current record and the total, such as "1 / 250", and goes blank while the page's
    // result is closed.
    Lb_Satz->setText(d.Active() ? QStringLiteral("%1 / %2").arg(d.RecNo()).arg(d.RecordCount()) : QString());
}

// Shared by the "..." buttons and F4. The object name given in the constructor, such as
// "CE_VON_KDNR", tells Suche which field is meant, so renaming an edit affects the search. A null
// answer leaves the field as it was.
void TFrm_UStatistik::PickButtonClick(QLineEdit* edit)
{
    runTagged(QStringLiteral("UST-(16) "), [&] {
        if (!Suche) return;
        const QVariant v = Suche(edit->objectName());
        if (!v.isNull())
            edit->setText(v.toString());
    });
}

} // namespace kh
