/*
 * Runs the window that sends sales delivery notes to another installation as files and reads such
 * files in. The constructor builds the controls, makes the start-up checks and restores the
 * settings; Aktivieren() must follow before documents are shown. One selection, m_selection,
 * decides what the grid lists, what is exported and what is marked as done. Import goes through
 * open, check and read in that order, with the buttons locked accordingly. The handlers test their
 * preconditions and ask the user first, then work inside a tagged run and write to the import log
 * (0) or the export log (1).
 */
#include "exchange/khbtrans/ui/Tfrm_BTrans.h"

#include "exchange/common/ExchangeProtocol.h"
#include "exchange/common/ui/DocumentBrowser.h"
#include "exchange/common/ui/DocumentFilterToggle.h"
#include "exchange/common/ui/DocumentGridColumns.h"
#include "exchange/common/ui/DocumentImportPane.h"
#include "exchange/common/ui/ExchangeProtocolPane.h"
#include "exchange/common/ui/ExchangeWindowStart.h"
#include "exchange/common/ui/ExchangeWindowWidgets.h"
#include "exchange/common/ui/TableFill.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/IniFile.h"
#include "core/db/Connection.h"
#include "core/db/DataSetModel.h"
#include "core/db/Query.h"
#include "core/ui/DBGrid.h"
#include "core/ui/StatusBar.h"
#include "core/ui/TCheckDBGrid.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <span>

namespace kh::khbtrans {

using kh::exchange::Spalte;
using kh::exchange::stamped;

namespace {

// Used twice: by the directory rows in build() and by the greeting in Aktivieren().
const QString kTransferNotice = QStringLiteral(
    "Beachten Sie bitte, dass der Belegtransfer nur über das\r\nEXPORT- und IMPORT-Verzeichnis funktioniert !\r\n"
    "Das Speichern auf lokalen Verzeichnissen ist nicht möglich !\r\n\r\nFür den Versand können die Dateien normal "
    "kopiert werden.");

// Turns a value from an exchange file into grid text. A string of exactly ten characters that
// reads as an ISO date is shown the German way: "2026-03-02" becomes "02.03.2026". A longer text
// that merely begins with a date, such as "2026-03-02 Kiste", fails the length test and is just
// trimmed.
QString cellText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString && QDate::fromString(v.toString().left(10), Qt::ISODate).isValid()
        && v.toString().size() == 10)
        return QDate::fromString(v.toString(), Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString().trimmed();
}

// Fills t with the columns of spalten from the rows of an exchange file.
void fill(QTableWidget* t, const std::vector<kh::exchange::ExchangeRecord>& rows, std::span<const Spalte> spalten)
{
    kh::exchange::fillTable(*t, spalten, int(rows.size()), [&](int r, QLatin1String field) { return cellText(rows[size_t(r)].value(field)); });
}

} // namespace

// First half of the start. A refused start does not throw: the object exists with created() still
// false, so the caller has to ask before using it.
Tfrm_BTrans::Tfrm_BTrans(TDM_DB& dm, QStringList arguments, BTransHooks hooks, QWidget* parent)
    : TFrm_Standard(parent), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments))
{
    setObjectName(QStringLiteral("frm_BTrans"));
    setWindowTitle(QStringLiteral("Belegtransfer KISTENHOF"));
    DesignWidth = 820;
    DesignHeight = 620;
    // Comes before the start-up checks and the settings, since both write to the controls.
    build();
    kh::exchange::addStatusPanels(*SB1);
    kh::runTagged(QStringLiteral("BTRANS-(2) "), [&] {
        if (!kh::exchange::startExchangeWindow(*this, m_start, m_hooks, *SB1, m_dm))
            return;
        // The directories are known after a successful start. They are shown with native
        // separators, so each handler converts the text back with fromNativeSeparators().
        DE_IMPORT->setText(QDir::toNativeSeparators(m_dm.ImportVerzeichnis));
        DE_EXPORT->setText(QDir::toNativeSeparators(m_dm.ExportVerzeichnis));
        einstellungen(false);
        // Called directly because currentChanged is not sent when the restored page is 0, the page
        // already showing. The caption would then stay empty.
        PC1Change();
        // Set last, so a refusal or an exception on the way leaves the window marked as not
        // created.
        m_created = true;
    });
}

// Lets go of things from the outside in: import files, document tables, the reconciliation and at
// last the database. Errors are swallowed because a destructor must not throw.
Tfrm_BTrans::~Tfrm_BTrans()
{
    kh::runIgnoringErrors([&] {
        m_importFiles->release();
        m_belege->close();
        // The model reads from the query by reference, so it has to go first.
        m_abgleichModel.reset();
        m_abgleich.reset();
        // The database is closed by this window only if Aktivieren() got through the login step.
        if (m_activated) {
            m_dm.CloseAllADSDatasets();
            m_dm.CloseDatenbank();
        }
    });
}

// Creates the controls, connects them and then creates the three helpers that work on them. The
// order of the pages is part of the contract: 0 import, 1 export, 2 protocol, 3 reconciliation.
// PC1Change() picks its caption by this index and the settings file stores it.
void Tfrm_BTrans::build()
{
    auto* layout = new QVBoxLayout(Client);
    Lb_Main = new QLabel;
    layout->addWidget(Lb_Main);
    layout->addLayout(kh::exchange::directoryRows(*this, DE_IMPORT, DE_EXPORT, kTransferNotice, m_hooks));

    PC1 = new QTabWidget;
    layout->addWidget(PC1, 1);

    // Import page.
    auto* imp = new QWidget;
    auto* il = new QVBoxLayout(imp);
    // The helpers of the exchange module create these widgets and hand them back through the
    // member pointers, which must not be used before the call.
    il->addLayout(kh::exchange::importButtonRow(SB_IMPopen, SB_ImpClose, SB_IMPTest, SB_IMPLesen, SB_IMPerase, SB_SATZERASE, CB_IMP_ERA));
    DBGrid3 = new QTableWidget;
    DBGrid4 = new QTableWidget;
    for (QTableWidget* t : {DBGrid3, DBGrid4}) {
        // The grids only display. Whole single rows are selected because showing lines and
        // deleting work on one document at a time.
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        il->addWidget(t);
    }
    PC1->addTab(imp, QStringLiteral("Belegimport"));

    // Export page.
    auto* exp = new QWidget;
    auto* el = new QVBoxLayout(exp);
    // Page 1 of these selection pages is the list of single documents; Bt_FilterClick() relies on
    // that index.
    PageControl1 = kh::exchange::selectionPages(Ed_vonBeleg, Ed_bisBeleg, Lb_belege, SB_LBADD, SB_LBDEL, SB_LBERASE);
    el->addWidget(PageControl1);
    auto* eb = new QHBoxLayout;
    Bt_Filter = new QPushButton(QStringLiteral("Filter setzen"));
    Sh_Filter = new QLabel(QStringLiteral("●"));
    Sh_Filter->setStyleSheet(QStringLiteral("color: red"));
    SB_EXPOpen = new QPushButton(QStringLiteral("Export ADT"));
    SB_XMLExport = new QPushButton(QStringLiteral("Export XML"));
    sb_ok = new QPushButton(QStringLiteral("Erledigt"));
    SpeedButton3 = new QPushButton(QStringLiteral("Mailen"));
    SpeedButton3->setToolTip(QStringLiteral("Übergabe der Exportdateien an Outlook"));
    CB_EXP_ERA = new QCheckBox(QStringLiteral("Protokoll vorher löschen"));
    Lb_Satz = new QLabel;
    // The element type is spelled out because labels, buttons and a check box have no common type
    // the compiler could deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{Bt_Filter, Sh_Filter, SB_EXPOpen, SB_XMLExport, sb_ok, SpeedButton3,
                                                      CB_EXP_ERA, Lb_Satz})
        eb->addWidget(w);
    el->addLayout(eb);
    kh::exchange::documentGrids(CDBG_Beleg, DBGrid2);
    el->addWidget(CDBG_Beleg, 2);
    el->addWidget(DBGrid2, 1);
    PC1->addTab(exp, QStringLiteral("Belegexport"));

    // Protocol page.
    auto* prot = new QWidget;
    auto* pl = new QVBoxLayout(prot);
    auto* pb = new QHBoxLayout;
    SB_PRLaden = new QPushButton(QStringLiteral("Protokoll laden"));
    SB_PRSave = new QPushButton(QStringLiteral("Protokoll  speichern"));
    SB_PRerase = new QPushButton(QStringLiteral("Protokoll löschen"));
    for (QPushButton* b : {SB_PRLaden, SB_PRSave, SB_PRerase})
        pb->addWidget(b);
    pl->addLayout(pb);
    PC_Protokoll = new QTabWidget;
    RE_PROTOKOLL_IMP = new QPlainTextEdit;
    RE_Protokoll_EXP = new QPlainTextEdit;
    for (QPlainTextEdit* e : {RE_PROTOKOLL_IMP, RE_Protokoll_EXP})
        e->setReadOnly(true);
    // The tab index equals the log number, 0 for import and 1 for export. The load, save and
    // delete buttons work out their log from it.
    PC_Protokoll->addTab(RE_PROTOKOLL_IMP, QStringLiteral("Importprotokoll"));
    PC_Protokoll->addTab(RE_Protokoll_EXP, QStringLiteral("Exportprotokoll"));
    pl->addWidget(PC_Protokoll);
    PC1->addTab(prot, QStringLiteral("Protokoll"));

    // Reconciliation page.
    auto* abg = new QWidget;
    auto* al = new QVBoxLayout(abg);
    auto* ab = new QHBoxLayout;
    ab->addWidget(new QLabel(QStringLiteral("Von-Bis Datum")));
    DE_VONDATUM = new QDateEdit(QDate::currentDate());
    DE_BISDATUM = new QDateEdit(QDate::currentDate());
    for (QDateEdit* d : {DE_VONDATUM, DE_BISDATUM}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        ab->addWidget(d);
    }
    RG_SORT = new QButtonGroup(this);
    ab->addWidget(new QLabel(QStringLiteral("Sortierung")));
    // The ids run from 0 to 3 in the order of AbgleichSort, and SpeedButton1Click() casts the
    // checked id to that type. A new order has to be added in both places at the same position.
    int id = 0;
    for (const char* s : {"Rechnungsnummer", "Rechnungsdatum", "Lieferscheinnummer", "Lieferscheindatum"}) {
        auto* r = new QRadioButton(QString::fromUtf8(s));
        RG_SORT->addButton(r, id++);
        ab->addWidget(r);
    }
    // Without a checked button checkedId() would be -1, which is no value of AbgleichSort.
    RG_SORT->button(0)->setChecked(true);
    SpeedButton1 = new QPushButton(QStringLiteral("Abgleich starten"));
    ab->addWidget(SpeedButton1);
    al->addLayout(ab);
    JvDBUltimGrid1 = new kh::DBGrid;
    JvDBUltimGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    al->addWidget(JvDBUltimGrid1);
    PC1->addTab(abg, QStringLiteral("Abgleich"));

    // The lambda drops the bool that clicked() sends, as the handlers take no argument.
    const auto bind = [this](QPushButton* b, void (Tfrm_BTrans::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    bind(Bt_Filter, &Tfrm_BTrans::Bt_FilterClick);
    bind(SB_LBADD, &Tfrm_BTrans::SB_LBADDClick);
    bind(SB_LBDEL, &Tfrm_BTrans::SB_LBDELClick);
    bind(SB_LBERASE, &Tfrm_BTrans::SB_LBERASEClick);
    bind(sb_ok, &Tfrm_BTrans::sb_okClick);
    bind(SB_EXPOpen, &Tfrm_BTrans::SB_EXPOpenClick);
    bind(SB_XMLExport, &Tfrm_BTrans::SB_XMLExportClick);
    bind(SpeedButton3, &Tfrm_BTrans::SpeedButton3Click);
    bind(SB_IMPopen, &Tfrm_BTrans::SB_IMPopenClick);
    bind(SB_ImpClose, &Tfrm_BTrans::SB_ImpCloseClick);
    bind(SB_IMPerase, &Tfrm_BTrans::SB_IMPeraseClick);
    bind(SB_SATZERASE, &Tfrm_BTrans::SB_SATZERASEClick);
    bind(SB_IMPTest, &Tfrm_BTrans::SB_IMPTestClick);
    bind(SB_IMPLesen, &Tfrm_BTrans::SB_IMPLesenClick);
    bind(SB_PRLaden, &Tfrm_BTrans::SB_PRLadenClick);
    bind(SB_PRSave, &Tfrm_BTrans::SB_PRSaveClick);
    bind(SB_PRerase, &Tfrm_BTrans::SB_PReraseClick);
    bind(SpeedButton1, &Tfrm_BTrans::SpeedButton1Click);
    // Connected after the pages are in, because adding the first one already sends currentChanged.
    connect(PC1, &QTabWidget::currentChanged, this, [this] { PC1Change(); });
    connect(CDBG_Beleg, &QAbstractItemView::doubleClicked, this, [this] { SB_LBADDClick(); });
    // Events can arrive from here on, before m_belege is created below; eventFilter() tests the
    // pointer for that reason.
    CDBG_Beleg->installEventFilter(this);

    // The helpers take references to the grids and text fields, so they can be created only now.
    // The import pane also needs the protocol pane, which therefore comes before it.
    m_belege = std::make_unique<kh::exchange::DocumentBrowser>(m_dm, kRichtung, kArt, *CDBG_Beleg, *DBGrid2, Lb_Satz);
    m_protokolle = std::make_unique<kh::exchange::ExchangeProtocolPane>(m_dm, *RE_PROTOKOLL_IMP, *RE_Protokoll_EXP,
                                                                        kh::exchange::ExchangeProtocolPane::Style{});
    m_importFiles = std::make_unique<kh::exchange::DocumentImportPane>(
        kh::exchange::DocumentImportPane::Buttons{SB_IMPopen, SB_ImpClose, SB_IMPTest, SB_IMPLesen, SB_IMPerase, SB_SATZERASE},
        *DBGrid3, *DBGrid4,
        kh::exchange::DocumentImportPane::Display{
            [](QTableWidget& t, const kh::exchange::ExchangeReader& belege) { fill(&t, belege.rows(), kh::exchange::kImpBelegSpalten); },
            [](QTableWidget& t, const kh::exchange::ExchangeReader& positionen, qint64 nummer, const QString&) {
                // Picks the lines of the selected header by document number. With notes 10, 11 and
                // 12 in the file, selecting 11 lists the lines of 11 alone.
                fill(&t, positionen.rows(QStringLiteral("BP_BELEGNUMMER = ?"), {nummer}), kh::exchange::kPosSpalten);
            }},
        *m_protokolle);
    // Starting state with no files open, in which the check button is locked.
    m_importFiles->setState(false, false);
}

// Second half of the start: login, greeting, then the first look at the documents and logs. A
// repeated call returns true without doing anything again. After a refused login it returns false
// and may be called once more.
bool Tfrm_BTrans::Aktivieren()
{
    if (m_activated)
        return true;
    bool ok = false;
    kh::runTagged(QStringLiteral("BTRANS-(4) "), [&] {
        if (!m_start.Aktivieren(BTransMenuEntry, m_hooks.login))
            return;
        // Set before the steps that follow, so the destructor closes the database even if one of
        // them fails.
        m_activated = true;
        kh::exchange::greetExchangeWindow(m_hooks, kTransferNotice);
        viewOeffnen();
        m_protokolle->showFiles();
        ok = true;
    });
    return ok;
}

// Settings are saved on a close event. A window that is destroyed without being closed keeps the
// old file.
void Tfrm_BTrans::closeEvent(QCloseEvent* event)
{
    kh::runTagged(QStringLiteral("BTRANS-(6) "), [&] { einstellungen(true); });
    TFrm_Standard::closeEvent(event);
}

// One method for both directions: true writes the import log switch and the current page, false
// reads them with the defaults off and 0.
void Tfrm_BTrans::einstellungen(bool speichern)
{
    kh::IniFile ini(QDir(m_dm.ProgrammVerzeichnis).filePath(kIniFile));
    const QString section = QStringLiteral("frm_BTrans");
    if (speichern) {
        ini.writeBool(section, QStringLiteral("CB_IMP_ERA"), CB_IMP_ERA->isChecked());
        ini.writeInteger(section, QStringLiteral("PC1"), PC1->currentIndex());
        ini.save();
        return;
    }
    CB_IMP_ERA->setChecked(ini.readBool(section, QStringLiteral("CB_IMP_ERA"), false));
    // Keeps a stored page within the existing ones. With four pages a stored 7 becomes 3 and a
    // stored -1 becomes 0.
    PC1->setCurrentIndex(std::clamp(ini.readInteger(section, QStringLiteral("PC1"), 0), 0, PC1->count() - 1));
}

void Tfrm_BTrans::Protokoll(int log, const QString& text)
{
    m_protokolle->append(log, text);
}

void Tfrm_BTrans::PC1Change()
{
    static const char* const heads[] = {"Belegtransfer KISTENHOF - Import", "Belegtransfer KISTENHOF - Export",
                                        "Belegtransfer KISTENHOF - Protokoll"};
    const int i = PC1->currentIndex();
    // There are captions for the first three pages. On the reconciliation page, index 3, the
    // caption of the page before stays.
    if (i >= 0 && i < 3)
        Lb_Main->setText(QString::fromUtf8(heads[i]));
}

// Reopens the documents under the current selection. Called after each step that changes the
// selection or may change the data: filter, marking, export and import.
void Tfrm_BTrans::viewOeffnen()
{
    kh::runTagged(QStringLiteral("BDBTRANS-(10) "), [&] { m_belege->open(m_selection); });
}

// The result stays false unless the query was answered with yes. The callers then stop without a
// message of their own.
bool Tfrm_BTrans::DatenVorhanden()
{
    bool ok = false;
    kh::runTagged(QStringLiteral("BTRANS-(0)"), [&] { ok = m_belege->hasDocuments(); });
    return ok;
}

kh::db::Table* Tfrm_BTrans::belege()
{
    return m_belege->table();
}

// Asks before either kind of export. Without a filter the question warns that all delivery notes
// will go out.
bool Tfrm_BTrans::exportBeginnen()
{
    return kh::askYesNo(m_selection.filtered
        ? QStringLiteral("Mit Datenexport beginnen ?\r\nBeachten Sie, daß die Importtabelle immer gelöscht wird.\r\n"
                         "Sollten sich in der Importtabelle noch Daten befinden\r\nsollten diese zunächst transferiert werden !")
        : QStringLiteral("Die Belegtabelle wurde von Ihnen nicht gefiltert !\r\nDamit werden alle Lieferscheine exportiert.\r\n"
                         "Mit dem Datenexport trotzdem beginnen ?"));
}

// Accepts the text as it stands in the field, with native separators. Blank text, a missing path
// and a path that names a file are all refused with the same message.
bool Tfrm_BTrans::verzeichnisOk(const QString& dir)
{
    if (dir.trimmed().isEmpty() || !QFileInfo(QDir::fromNativeSeparators(dir)).isDir()) {
        kh::showInformation(QStringLiteral("Verzeichnis ungültig !"));
        return false;
    }
    return true;
}

void Tfrm_BTrans::Bt_FilterClick()
{
    kh::runTagged(QStringLiteral("BTRANS-(16) "), [&] {
        // Passes both kinds of input, the list and the from/to fields; the visible selection page
        // decides between them. An empty result leaves the present selection and view as they are.
        const std::optional<kh::exchange::DocumentSelection> s = kh::exchange::toggledSelection(
            m_selection, {PageControl1->currentIndex() == 1, kh::exchange::itemTexts(*Lb_belege), Ed_vonBeleg->text(), Ed_bisBeleg->text()});
        if (!s)
            return;
        // The selection changes at this point alone. Editing the fields or the list afterwards has
        // no effect on grid, export or marking until the button is pressed again.
        m_selection = *s;
        viewOeffnen();
        Bt_Filter->setText(kh::exchange::filterButtonText(m_selection.filtered));
        Sh_Filter->setStyleSheet(kh::exchange::filterColour(m_selection.filtered));
    });
}

void Tfrm_BTrans::SB_LBADDClick()
{
    kh::runTagged(QStringLiteral("BTRANS-(36) "), [&] { m_belege->addCurrentTo(*Lb_belege); });
}

void Tfrm_BTrans::SB_LBDELClick()
{
    // Deleting the item also takes it out of the list. With no current item the pointer is null
    // and nothing happens.
    kh::runTagged(QStringLiteral("BTRANS-(38) "), [&] { delete Lb_belege->currentItem(); });
}

void Tfrm_BTrans::SB_LBERASEClick()
{
    kh::runTagged(QStringLiteral("BTRANS-(40) "), [&] { Lb_belege->clear(); });
}

bool Tfrm_BTrans::eventFilter(QObject* watched, QEvent* event)
{
    // F3 in the document grid: search in the current column.
    if (watched == CDBG_Beleg && m_belege && m_belege->searchKey(event, m_hooks.eingabe))
        return true;
    return TFrm_Standard::eventFilter(watched, event);
}

void Tfrm_BTrans::CDBG_BelegSuche(const QString& text)
{
    m_belege->search(text);
}

// Marks the documents of the current selection as done. Data is tested before the question, so an
// empty view asks nothing.
void Tfrm_BTrans::sb_okClick()
{
    if (!DatenVorhanden() || !kh::askYesNo(QStringLiteral("Mit Kennzeichnung beginnen ?")))
        return;
    kh::runTagged(QStringLiteral("BTRANS-(10) "), [&] {
        kh::AbbruchLauf lauf(QStringLiteral("Belegtransfer"), QStringLiteral("Belege werden gekennzeichnet"));
        kh::exchange::markDone(m_dm.DB(), kRichtung, kArt, m_selection, [&](int pos, int total) {
            Lb_Satz->setText(QString::number(pos + 1));
            // Schritt() returns true when the user cancels, so the negation tells markDone()
            // whether to go on. Multiplying before dividing keeps the percentage whole: the second
            // of three documents has pos 1 and gives 33. The test on total avoids a division by
            // zero.
            return !lauf.Schritt(total > 0 ? 100 * pos / total : 0);
        });
    });
    // Stands outside the run above, as a cancelled marking may also have changed some documents.
    viewOeffnen();
}

// Writes the selected documents to the exchange files. The directory and the data are tested
// before the question, and the log is touched only after the user has agreed.
void Tfrm_BTrans::SB_EXPOpenClick()
{
    if (!verzeichnisOk(DE_EXPORT->text()) || !DatenVorhanden())
        return;
    if (!exportBeginnen())
        return;
    if (CB_EXP_ERA->isChecked()) {
        m_protokolle->clear(1);
    }
    Protokoll(1, stamped(QStringLiteral("-Export gestartet")));
    Protokoll(1, QStringLiteral("Belegtransfer von : %1 bis %2").arg(Ed_vonBeleg->text(), Ed_bisBeleg->text()));
    kh::runTagged(QStringLiteral("BTRANS-(8) "), [&] {
        // Its destructor reopens the view and writes the closing line however the block is left,
        // by an exception too. On the normal path that line comes after the export's own log lines
        // and after the closing message.
        struct Ende
        {
            Tfrm_BTrans* w;
            ~Ende()
            {
                w->viewOeffnen();
                w->Protokoll(1, stamped(QStringLiteral("-Export beendet")));
            }
        } ende{this};
        kh::exchange::ExportResult r;
        {
            // The inner block ends the progress display before the log is written and the message
            // appears.
            kh::AbbruchLauf lauf(QStringLiteral("Belegtransfer"), QStringLiteral("Belege werden exportiert"));
            r = kh::exchange::exportDocuments(m_dm.DB(), QDir::fromNativeSeparators(DE_EXPORT->text()), kRichtung, kArt,
                                              m_selection, [&](int pos, int total) {
                                                  Lb_Satz->setText(QString::number(pos + 1));
                                                  return !lauf.Schritt(total > 0 ? 100 * pos / total : 0);
                                              });
        }
        for (const QString& line : r.log)
            Protokoll(1, line);
        kh::showInformation(QStringLiteral("Prüfen Sie den Belegexport und kennzeichnen Sie die Belege als erledigt !"));
    });
}

// Takes the same tests and the same question as the ADT export, but writes headers only. It makes
// no log entries and does not reopen the view.
void Tfrm_BTrans::SB_XMLExportClick()
{
    // An invalid directory is reported here as well.
    if (!verzeichnisOk(DE_EXPORT->text()) || !DatenVorhanden())
        return;
    if (!exportBeginnen())
        return;
    kh::runTagged(QStringLiteral("BTRANS-(8) "), [&] {
        writeBelegkopfXml(m_dm.DB(), QDir::fromNativeSeparators(DE_EXPORT->text()), m_selection);
    });
}

void Tfrm_BTrans::SpeedButton3Click()
{
    // Without a mail hook the button does nothing. The mask picks the ADT files, so the XML file
    // is not among them.
    if (m_hooks.mail)
        m_hooks.mail(QStringLiteral("Lieferscheintransfer"), QDir::fromNativeSeparators(DE_EXPORT->text()), QString(), QString(),
                     QStringLiteral("Belegtransfer"), QStringLiteral("*.adt"));
}

void Tfrm_BTrans::SB_IMPopenClick()
{
    if (!verzeichnisOk(DE_IMPORT->text()))
        return;
    kh::runTagged(QStringLiteral("BTRANS-(12) "), [&] { m_importFiles->open(QDir::fromNativeSeparators(DE_IMPORT->text())); });
}

void Tfrm_BTrans::SB_ImpCloseClick()
{
    kh::runTagged(QStringLiteral("BTRANS-(14) "), [&] { m_importFiles->close(); });
}

// Deletes both import files after a question. Also called at the end of a read run.
void Tfrm_BTrans::SB_IMPeraseClick()
{
    if (!kh::askYesNo(QStringLiteral("Importtabelle jetzt löschen ?")))
        return;
    kh::runTagged(QStringLiteral("BTRANS-(22) "), [&] {
        // The files must be let go first, since Windows does not delete a file that is open. The
        // grids are then refreshed to match.
        m_importFiles->release();
        m_importFiles->show();
        const QString dir = QDir::fromNativeSeparators(DE_IMPORT->text());
        for (const auto& [name, text] : {std::pair{kh::exchange::kHeaderFile, QStringLiteral("BELEG nicht gelöscht")},
                                         std::pair{kh::exchange::kLineFile, QStringLiteral("BELEGPOS nicht gelöscht")}}) {
            const QString path = kh::exchange::findExchangeFile(dir, name);
            // A file that is not there counts as deleted. If one cannot be removed, this is
            // reported and the other is still tried.
            if (!path.isEmpty() && !QFile::remove(path))
                kh::showInformation(text);
        }
    });
}

void Tfrm_BTrans::SB_SATZERASEClick()
{
    kh::runTagged(QStringLiteral("BTRANS-(42) "), [&] { m_importFiles->eraseDocument(); });
}

void Tfrm_BTrans::SB_IMPTestClick()
{
    // The tag is handed over as an argument here instead of being put around the call.
    m_importFiles->check(m_dm.DB(), kRichtung, kArt, CB_IMP_ERA->isChecked(), QStringLiteral("BTRANS-(30) "));
}

// Reads the opened and checked files into the database. The steps depend on their order: the rows
// must stay open until importDocuments() returns, and the files are offered for deletion only
// after the pane is closed.
void Tfrm_BTrans::SB_IMPLesenClick()
{
    if (!m_importFiles->isOpen()) {
        kh::showInformation(QStringLiteral("Erst die Importtabelle öffnen !"));
        return;
    }
    if (!verzeichnisOk(DE_IMPORT->text()) || !kh::askYesNo(QStringLiteral("Mit Datenimport beginnen ?")))
        return;
    kh::runTagged(QStringLiteral("BTRANS-(20) "), [&] {
        Protokoll(0, stamped(QStringLiteral("-Import gestartet")));
        kh::exchange::ImportOptions o;
        o.user = m_start.user();
        // Fetched from the tenant's parameters at each run, so a change there takes effect without
        // a restart.
        o.salesOptions = m_dm.DB().selectValue(QStringLiteral("SELECT PA_VK FROM PARAMETER")).toString();
        kh::exchange::ImportResult r;
        {
            kh::AbbruchLauf lauf(QStringLiteral("Belegtransfer"), QStringLiteral("Belege werden eingelesen"));
            // The answer of Schritt() is not used. Unlike export and marking, the read run cannot
            // be stopped through this callback.
            o.progress = [&](int done, int total) { lauf.Schritt(total > 0 ? 100 * done / total : 0); };
            r = kh::exchange::importDocuments(m_dm.DB(), m_importFiles->documents(), m_importFiles->lines(), kRichtung, kArt, o);
        }
        for (const QString& line : r.log)
            Protokoll(0, line);
        m_importFiles->close();
        if (r.nothingBooked) {
            // Nothing was booked, so the first log line serves as the explanation; value(0) gives
            // an empty text if there is none. No closing line is logged in this case.
            kh::showInformation(r.log.value(0));
        } else if (r.failed) {
            // Notes read before the failure stay booked, so the user is told to look at the data
            // and not simply to repeat the run.
            kh::showError(QStringLiteral("Das Einlesen war fehlerhaft !\r\nPrüfen Sie Ihren Datenbestand und spielen Sie wenn "
                                         "notwendig\r\ndie letzte gültige Datensicherung ein !"));
            Protokoll(0, stamped(QStringLiteral("-Import fehlerhaft")));
        } else {
            Protokoll(0, stamped(QStringLiteral("-Import beendet")));
        }
        viewOeffnen();
    });
    // Reached after each of the three outcomes above. It asks its own question, so the user can
    // keep the files.
    SB_IMPeraseClick();
}

void Tfrm_BTrans::SB_PRLadenClick()
{
    // The first tab is log 0 and the other one log 1. The file to load comes from the hook.
    kh::runTagged(QStringLiteral("BTRANS-(24) "), [&] { m_protokolle->loadChosen(PC_Protokoll->currentIndex() == 0 ? 0 : 1, m_hooks.oeffnen); });
}

void Tfrm_BTrans::SB_PRSaveClick()
{
    kh::runTagged(QStringLiteral("BTRANS-(26) "), [&] { m_protokolle->saveChosen(PC_Protokoll->currentIndex() == 0 ? 0 : 1, m_hooks.speichern); });
}

void Tfrm_BTrans::SB_PReraseClick()
{
    kh::runTagged(QStringLiteral("BTRANS-(24) "), [&] { m_protokolle->clear(PC_Protokoll->currentIndex() == 0 ? 0 : 1); });
}

// Runs the reconciliation for the chosen dates and order and shows it read-only.
void Tfrm_BTrans::SpeedButton1Click()
{
    kh::runTagged(QStringLiteral("BTRANS-(46) "), [&] {
        // Taken apart from the outside in: the grid lets go of the model, the model is dropped,
        // and only then is the query it reads from replaced. If the new query fails, the grid
        // stays empty.
        JvDBUltimGrid1->setModel(nullptr);
        m_abgleichModel.reset();
        const kh::exchange::SqlCondition c = abgleich(DE_VONDATUM->date(), DE_BISDATUM->date(), AbgleichSort(RG_SORT->checkedId()));
        m_abgleich = std::make_unique<kh::db::Query>(m_dm.DB());
        // The where member holds the complete statement here. The two dates are bound in the order
        // from, to, before Open().
        m_abgleich->setSQL(c.where);
        m_abgleich->setParam(QStringLiteral("VON"), c.params[0]);
        m_abgleich->setParam(QStringLiteral("BIS"), c.params[1]);
        m_abgleich->Open();
        m_abgleichModel = std::make_unique<kh::db::DataSetModel>(*m_abgleich);
        m_abgleichModel->setReadOnly(true);
        JvDBUltimGrid1->setModel(m_abgleichModel.get());
    });
}

// Returns a window even when the start was refused. The caller asks created() first, then shows
// the window and calls Aktivieren().
std::unique_ptr<Tfrm_BTrans> createBTransWindow(TDM_DB& dm, const QStringList& arguments, BTransHooks hooks)
{
    return std::make_unique<Tfrm_BTrans>(dm, arguments, std::move(hooks));
}

} // namespace kh::khbtrans
