/*
 * Dialog that prepares harvest (Ernte) and sales (Verkauf) exports for a date range and a picked
 * list of producers. The constructor builds the widgets and loads the old log, FormActivate then
 * logs in, restores the settings and opens the queries, and closeEvent stores settings and log
 * again. Bt_StartenClick copies the widget values into m_ams, which does the export, and shows its
 * queries in the result grids. LB_Erzeuger and m_nummern hold the same list twice and must change
 * together. Mail, viewer, printing, login and file dialogs are reached through the hooks passed
 * in.
 */
#include "exchange/khams/ui/TFrm_AMS.h"

#include "exchange/khams/rules/AmsLauf.h"
#include "exchange/common/ui/Tfrm_mail.h"

#include "core/ui/ApplicationHint.h"
#include "core/ui/PathEdit.h"
#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/Codepage.h"
#include "core/base/IniFile.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/report/DataSetSource.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

namespace kh::khams {

namespace {

// Shared by restoreSettings and storeSettings. Under a different name, settings already saved in
// KHAMS.INI would no longer be found.
const QString kSection = QStringLiteral("frmAMS");

// The Monospace hint makes Qt look for another fixed-width font where Courier New is not
// installed, so columns in the log and the switch list stay aligned.
QFont courier()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    return f;
}

} // namespace

// Never lets a std::exception from the start-up steps escape: the object then exists with
// m_created false, and closeEvent skips all saving. The database queries are not opened here but
// in FormActivate.
TFrm_AMS::TFrm_AMS(TDM_DB& dm, QStringList arguments, AmsWindowHooks hooks, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments))
{
    setWindowTitle(QStringLiteral("AMS-System"));
    setSizeGripEnabled(true);
    // Has to come before the try block, since everything after it, including the log loading,
    // writes into widgets that build creates.
    build();
    try {
        m_created = m_start.Erstellen();
        if (!m_created)
            return;
        setWindowTitle(QStringLiteral("AMS-System - [") + m_start.mandantName() + QLatin1Char(']'));
        // Default range is the last seven days up to today, for example 08.03. to 15.03.
        // FormActivate later replaces each date for which the INI file holds a valid one.
        DateTimePickerVon->setDate(QDate::currentDate().addDays(-7));
        DateTimePickerBis->setDate(QDate::currentDate());
        // Needed once by hand, because the check states were set in build before itemChanged was
        // connected.
        ArtClick();
        // The old log goes into the memo because closeEvent writes the whole memo back over the
        // file. New runs are appended below this text, so the history carries over from session to
        // session.
        if (QFile::exists(logPath())) {
            QFile f(logPath());
            if (f.open(QIODevice::ReadOnly))
                MM_Protokoll->setPlainText(fromAnsi(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            else
                showInformation(QStringLiteral("LogFile konnte nicht geladen werden - Eventuell Datensätze löschen!"));
        }
    } catch (const std::exception& e) {
        reportError(QStringLiteral("AMS-(10)") + errorMessage(e));
        m_created = false;
    }
}

// The models refer to the queries in m_liefer and m_ams, so they are released first, whatever the
// order in which the members are destroyed.
TFrm_AMS::~TFrm_AMS()
{
    m_lieferModel.reset();
    m_ernteModel.reset();
    m_verkaufModel.reset();
}

// Creates the widgets and connects them at the very end. The order of tabs and list items matters,
// since PageChange, SB_DruckenClick, ArtClick and Bt_StartenClick address them by fixed index.
void TFrm_AMS::build()
{
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    Bt_Starten = new QPushButton(QStringLiteral("Daten aufbereiten"));
    SB_Mail = new QPushButton(QStringLiteral("Meil-Versand"));
    SB_Online = new QPushButton(QStringLiteral("Online-Transfer"));
    SB_AMS = new QPushButton(QStringLiteral("ASCCII-Schnittstelle lesen"));
    SB_Drucken = new QPushButton(QStringLiteral("Drucken"));
    for (QPushButton* b : {Bt_Starten, SB_Mail, SB_Online, SB_AMS, SB_Drucken}) {
        // Disabled at first because the window opens on the parameter tab; PageChange enables them
        // on the preparation tab.
        b->setEnabled(false);
        // In a QDialog, push buttons are auto-default, so Enter in an input field could otherwise
        // trigger one of them.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    bar->addStretch();
    root->addLayout(bar);

    PageControl = new QTabWidget;
    root->addWidget(PageControl, 1);

    // Programmparameter
    auto* param = new QWidget;
    auto* pf = new QFormLayout(param);
    DE_OutputPath = new kh::DirectoryEdit;
    pf->addRow(QStringLiteral("Ausgabeverzeichnis"), DE_OutputPath);
    auto* zeitraum = new QHBoxLayout;
    DateTimePickerVon = new QDateEdit;
    DateTimePickerBis = new QDateEdit;
    for (QDateEdit* d : {DateTimePickerVon, DateTimePickerBis}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    SB_SqlErnte = new QPushButton(QStringLiteral("E"));
    SB_SqlVerkauf = new QPushButton(QStringLiteral("V"));
    for (QPushButton* b : {SB_SqlErnte, SB_SqlVerkauf}) {
        b->setFlat(true);
        b->setMaximumWidth(24);
        b->setAutoDefault(false);
    }
    zeitraum->addWidget(DateTimePickerVon);
    zeitraum->addWidget(DateTimePickerBis);
    zeitraum->addWidget(SB_SqlErnte);
    zeitraum->addWidget(SB_SqlVerkauf);
    pf->addRow(QStringLiteral("Zeitraum"), zeitraum);
    RxCLB_Art = new QListWidget;
    // Index 0 must stay Ernte and index 1 Verkauf; the handlers read the check states by position.
    for (const char* t : {"Ernte", "Verkauf"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(t), RxCLB_Art);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    RxCLB_Art->setMaximumHeight(60);
    pf->addRow(QStringLiteral("Ausgabedateien"), RxCLB_Art);
    RG_Einkauf = new QGroupBox(QStringLiteral("Artikelart für Ernte"));
    RB_Vertrag = new QRadioButton(QStringLiteral("Vertragsprodukte"));
    RB_NichtVertrag = new QRadioButton(QStringLiteral("Nichtvertragsprodukte"));
    RG_Verkauf = new QGroupBox(QStringLiteral("Artikelart für Verkauf"));
    RB_OhneVertrag = new QRadioButton(QStringLiteral("Ohne Vertragsprodukte"));
    RB_MitVertrag = new QRadioButton(QStringLiteral("Mit Vertragsprodukte"));
    // The layout makes each pair of radio buttons children of its own group box, so the two
    // choices exclude each other only within that box. The first button starts checked and
    // corresponds to the stored ItemIndex 0.
    for (auto [g, a, b] : {std::tuple{RG_Einkauf, RB_Vertrag, RB_NichtVertrag},
                           std::tuple{RG_Verkauf, RB_OhneVertrag, RB_MitVertrag}}) {
        auto* l = new QVBoxLayout(g);
        l->addWidget(a);
        l->addWidget(b);
        a->setChecked(true);
        pf->addRow(g);
    }
    Cb_Switchliste = new QCheckBox(QStringLiteral("Erzeuger-Switchliste verwenden"));
    pf->addRow(Cb_Switchliste);
    PageControl->addTab(param, QStringLiteral("Programmparameter"));

    // Datenaufbereitung
    auto* daten = new QWidget;
    auto* dl = new QVBoxLayout(daten);
    auto* oben = new QHBoxLayout;
    dbgLiefer = new QTableView;
    dbgLiefer->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgLiefer->setSelectionMode(QAbstractItemView::SingleSelection);
    oben->addWidget(dbgLiefer, 1);
    auto* knoepfe = new QVBoxLayout;
    Bt_Uebernehmen = new QPushButton(QStringLiteral("Aktuellen Erzeuger übernehmen"));
    Bt_AlleUebernehmen = new QPushButton(QStringLiteral("Alle übernehmen"));
    Bt_Loeschen = new QPushButton(QStringLiteral("Erzeuger aus Liste löschen"));
    Bt_AlleLoeschen = new QPushButton(QStringLiteral("Alle Erzeuger aus Liste löschen"));
    for (QPushButton* b : {Bt_Uebernehmen, Bt_AlleUebernehmen, Bt_Loeschen, Bt_AlleLoeschen}) {
        b->setAutoDefault(false);
        knoepfe->addWidget(b);
    }
    knoepfe->addStretch();
    oben->addLayout(knoepfe);
    dl->addLayout(oben, 1);
    // Tab positions count here: SB_DruckenClick prints the harvest query on index 1 and the sales
    // query on index 2.
    PageControl1 = new QTabWidget;
    LB_Erzeuger = new QListWidget;
    PageControl1->addTab(LB_Erzeuger, QStringLiteral("Erzeugerliste für Übernahme"));
    dbgErnte = new QTableView;
    dbgVerkauf = new QTableView;
    PageControl1->addTab(dbgErnte, QStringLiteral("Ergebnis Ernte"));
    PageControl1->addTab(dbgVerkauf, QStringLiteral("Ergebnis Verkauf"));
    auto* prot = new QWidget;
    auto* prl = new QVBoxLayout(prot);
    MM_Protokoll = new QPlainTextEdit;
    MM_Protokoll->setFont(courier());
    Bt_ProtokollLoeschen = new QPushButton(QStringLiteral("Protokoll löschen"));
    Bt_ProtokollLoeschen->setAutoDefault(false);
    prl->addWidget(MM_Protokoll);
    prl->addWidget(Bt_ProtokollLoeschen);
    PageControl1->addTab(prot, QStringLiteral("Protokoll"));
    dl->addWidget(PageControl1, 1);
    PageControl->addTab(daten, QStringLiteral("Datenaufbereitung"));

    // Konfiguration
    auto* konf = new QWidget;
    auto* kl = new QVBoxLayout(konf);
    auto* kb = new QHBoxLayout;
    Bt_SwitchOeffnen = new QPushButton(QStringLiteral("öffnen"));
    Bt_SwitchSpeichern = new QPushButton(QStringLiteral("speichern"));
    for (QPushButton* b : {Bt_SwitchOeffnen, Bt_SwitchSpeichern}) {
        b->setAutoDefault(false);
        kb->addWidget(b);
    }
    kb->addStretch();
    kl->addLayout(kb);
    kl->addWidget(new QLabel(QStringLiteral("[ERZEUGER]")));
    kl->addWidget(new QLabel(QStringLiteral("<alte Nummer> = Neue Nummer")));
    RE_Switchliste = new QPlainTextEdit;
    RE_Switchliste->setFont(courier());
    kl->addWidget(RE_Switchliste, 1);
    PageControl->addTab(konf, QStringLiteral("Konfiguration ( Erzeugerliste )"));

    // Protokoll (query display)
    MM_SQL = new QPlainTextEdit;
    MM_SQL->setReadOnly(true);
    // Hidden until SqlAnzeigen toggles it; its tab is there from the start and stays empty until
    // then.
    MM_SQL->setVisible(false);
    auto* sqlPage = new QWidget;
    (new QVBoxLayout(sqlPage))->addWidget(MM_SQL);
    PageControl->addTab(sqlPage, QStringLiteral("Protokoll"));

    // One label for two uses: m_ams shows its wait texts here through the Warten callback, and
    // Bt_StartenClick puts its closing message here.
    WartenLabel = new QLabel(QStringLiteral("Bitte warten... !"));
    QFont bold = WartenLabel->font();
    bold.setBold(true);
    WartenLabel->setFont(bold);
    WartenLabel->setStyleSheet(QStringLiteral("color: blue"));
    WartenLabel->setVisible(false);
    root->addWidget(WartenLabel);
    SB1 = new QStatusBar;
    // The dialog already has its own size grip, switched on in the constructor.
    SB1->setSizeGripEnabled(false);
    root->addWidget(SB1);
    // The application's hints while the window is open.
    kh::ApplicationHint::instance()->setHandler(this, [this] { SB1->showMessage(kh::ApplicationHint::instance()->Hint()); });

    // Connected only after all widgets exist. Adding the first tab or setting a check state
    // already emits signals, and ArtClick would then run before the second list item and the group
    // boxes were there.
    connect(Bt_Starten, &QPushButton::clicked, this, [this] { Bt_StartenClick(); });
    connect(SB_Mail, &QPushButton::clicked, this, [this] { SB_MailClick(); });
    connect(SB_Online, &QPushButton::clicked, this, [this] { SB_OnlineClick(); });
    connect(SB_AMS, &QPushButton::clicked, this, [this] { SB_AMSClick(); });
    connect(SB_Drucken, &QPushButton::clicked, this, [this] { SB_DruckenClick(); });
    connect(Bt_Uebernehmen, &QPushButton::clicked, this, [this] { ErzeugerUebernehmenClick(); });
    connect(Bt_AlleUebernehmen, &QPushButton::clicked, this, [this] { AlleUebernehmenClick(); });
    connect(Bt_Loeschen, &QPushButton::clicked, this, [this] { ErzeugerLoeschenClick(); });
    connect(Bt_AlleLoeschen, &QPushButton::clicked, this, [this] { AlleLoeschenClick(); });
    // Clears only the memo. AMS.LOG keeps its old text until closeEvent writes the memo back.
    connect(Bt_ProtokollLoeschen, &QPushButton::clicked, MM_Protokoll, &QPlainTextEdit::clear);
    connect(Bt_SwitchOeffnen, &QPushButton::clicked, this, [this] { SwitchOeffnenClick(); });
    connect(Bt_SwitchSpeichern, &QPushButton::clicked, this, [this] { SwitchSpeichernClick(); });
    connect(SB_SqlErnte, &QPushButton::clicked, this, [this] { SqlAnzeigen(true); });
    connect(SB_SqlVerkauf, &QPushButton::clicked, this, [this] { SqlAnzeigen(false); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageChange(); });
    connect(RxCLB_Art, &QListWidget::itemChanged, this, [this] { ArtClick(); });
}

QString TFrm_AMS::iniPath() const { return QDir(m_dm.ProgrammVerzeichnis).filePath(QStringLiteral("KHAMS.INI")); }
QString TFrm_AMS::logPath() const { return QDir(m_dm.LogVerzeichnis).filePath(QStringLiteral("AMS.LOG")); }
// The run is handed this path and not the text in RE_Switchliste, so edits on the configuration
// tab reach it only once they are saved to this very file.
QString TFrm_AMS::switchPath() const { return QDir(m_dm.DatenVerzeichnis).filePath(QStringLiteral("ERZSWITCH.INI")); }

// Missing or unusable entries leave a widget as it is, so the defaults must be set before this
// call. The keys and the date format have to match storeSettings.
void TFrm_AMS::restoreSettings()
{
    const IniFile ini(iniPath());
    const auto date = [&](QDateEdit* d, const char* key) {
        // A missing key yields a string that does not parse, and a date in another form, such as
        // 2024-03-15, is rejected too. In both cases the picker keeps its default.
        const QDate v = QDate::fromString(ini.readString(kSection, QLatin1String(key)), QStringLiteral("dd.MM.yyyy"));
        if (v.isValid())
            d->setDate(v);
    };
    date(DateTimePickerVon, "DateTimePickerVon.Date");
    date(DateTimePickerBis, "DateTimePickerBis.Date");
    // The current text serves as the fallback, which is why FormActivate fills in the export
    // directory first.
    DE_OutputPath->setText(ini.readString(kSection, QStringLiteral("DE_OutputPath.Text"), DE_OutputPath->text()));
    // Upper and lower case do not matter: "yes" becomes "YES" and checks the box. Any word outside
    // the two groups leaves the box unchanged. For the radio groups below, 1 picks the second
    // button and every other number the first.
    const QString sw = ini.readString(kSection, QStringLiteral("Cb_Switchliste.Checked")).toUpper();
    if (sw == QLatin1String("TRUE") || sw == QLatin1String("YES") || sw == QLatin1String("Y"))
        Cb_Switchliste->setChecked(true);
    else if (sw == QLatin1String("FALSE") || sw == QLatin1String("NO") || sw == QLatin1String("N"))
        Cb_Switchliste->setChecked(false);
    (ini.readInteger(kSection, QStringLiteral("RG_Einkauf.ItemIndex"), 0) == 1 ? RB_NichtVertrag : RB_Vertrag)
        ->setChecked(true);
    (ini.readInteger(kSection, QStringLiteral("RG_Verkauf.ItemIndex"), 0) == 1 ? RB_MitVertrag : RB_OhneVertrag)
        ->setChecked(true);
}

// Called from closeEvent only after activation with an existing m_ams. Otherwise a window that
// never got that far would overwrite the saved values with its defaults.
void TFrm_AMS::storeSettings()
{
    IniFile ini(iniPath());
    ini.writeString(kSection, QStringLiteral("DateTimePickerVon.Date"), DateTimePickerVon->date().toString(QStringLiteral("dd.MM.yyyy")));
    ini.writeString(kSection, QStringLiteral("DateTimePickerBis.Date"), DateTimePickerBis->date().toString(QStringLiteral("dd.MM.yyyy")));
    ini.writeString(kSection, QStringLiteral("DE_OutputPath.Text"), DE_OutputPath->text());
    ini.writeString(kSection, QStringLiteral("Cb_Switchliste.Checked"),
                    Cb_Switchliste->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    ini.writeInteger(kSection, QStringLiteral("RG_Einkauf.ItemIndex"), RB_NichtVertrag->isChecked() ? 1 : 0);
    ini.writeInteger(kSection, QStringLiteral("RG_Verkauf.ItemIndex"), RB_MitVertrag->isChecked() ? 1 : 0);
    ini.save();
}

// Does its work once; later calls return true at once. False means that Aktivieren refused. An
// exception is reported but still gives true, so m_ams or m_liefer may be null afterwards, and the
// handlers check for that.
bool TFrm_AMS::FormActivate()
{
    if (m_activated)
        return true;
    // Set before the login step, so a second activation arriving while that step is still running
    // does not start it again.
    m_activated = true;
    try {
        if (!m_start.Aktivieren(AmsMenuEntry, m_hooks.login))
            return false;
        // The tenant's export directory stands for a fixed drive.
        DE_OutputPath->setText(m_dm.ExportVerzeichnis);
        restoreSettings();
        m_ams = std::make_unique<TDMAMS>(m_dm.DB());
        // Lets the export show and hide its wait text in this window without knowing the widget.
        // The callback captures this, so it must not be called once the window is gone.
        m_ams->Warten = [this](const QString& t, bool visible) {
            WartenLabel->setText(t);
            WartenLabel->setVisible(visible);
        };
        // The column order is relied on: AlleUebernehmenClick reads the number as column 0 and the
        // name as column 1.
        m_liefer = std::make_unique<kh::db::Query>(
            m_dm.DB(), QStringLiteral("SELECT LI_NUMMER, LI_NAME1 FROM LIEFER ORDER BY LI_NUMMER"));
        m_liefer->setName(QStringLiteral("Tb_Liefer"));
        m_liefer->Open();
        m_lieferModel = std::make_unique<kh::db::DataSetModel>(*m_liefer);
        m_lieferModel->setColumns({QStringLiteral("LI_NUMMER"), QStringLiteral("LI_NAME1")});
        dbgLiefer->setModel(m_lieferModel.get());
        // Moves the query's cursor along with the grid, so that ErzeugerUebernehmenClick reads the
        // highlighted record. The connection must follow setModel, which gives the view a new
        // selection model.
        connect(dbgLiefer->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& i) {
                    // The index is invalid when no row is current; the cursor then stays where it
                    // was.
                    if (i.isValid())
                        m_liefer->moveTo(i.row());
                });
    } catch (const std::exception& e) {
        reportError(QStringLiteral("AMS-(15)") + errorMessage(e));
    }
    return true;
}

// Wraps handler bodies so that a std::exception ends as a message with the handler's tag in front
// and does not escape into Qt's event loop. Handlers may therefore simply throw to report a
// problem.
void TFrm_AMS::guarded(const QString& tag, const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        reportError(tag + errorMessage(e));
    }
}

void TFrm_AMS::PageChange()
{
    // Index 1 is the "Datenaufbereitung" tab. Inserting a tab before it would enable the buttons
    // on the wrong page.
    const bool on = PageControl->currentIndex() == 1;
    for (QPushButton* b : {Bt_Starten, SB_Mail, SB_Online, SB_AMS, SB_Drucken})
        b->setEnabled(on);
}

void TFrm_AMS::ArtClick()
{
    RG_Einkauf->setVisible(RxCLB_Art->item(0)->checkState() == Qt::Checked);
    RG_Verkauf->setVisible(RxCLB_Art->item(1)->checkState() == Qt::Checked);
}

// Adds the record under the query's cursor to the end of both lists. Duplicates are not filtered:
// taking over the same producer twice lists the number twice.
void TFrm_AMS::ErzeugerUebernehmenClick()
{
    guarded(QStringLiteral("AMS-(75)"), [this] {
        if (!m_liefer || m_liefer->Eof())
            return;
        const QString nr = m_liefer->FieldByName(QStringLiteral("LI_NUMMER")).asString();
        LB_Erzeuger->addItem(nr + QStringLiteral(" - ") + m_liefer->FieldByName(QStringLiteral("LI_NAME1")).asString());
        m_nummern << nr;
    });
}

// Replaces the list instead of adding to it, so entries picked earlier are dropped first. Without
// an open producer query the list ends up empty.
void TFrm_AMS::AlleUebernehmenClick()
{
    guarded(QStringLiteral("AMS-(80)"), [this] {
        LB_Erzeuger->clear();
        m_nummern.clear();
        if (!m_liefer)
            return;
        const int n = m_liefer->RecordCount();
        for (int row = 0; row < n; ++row) {
            const QString nr = m_liefer->valueAt(row, 0).toString();
            LB_Erzeuger->addItem(nr + QStringLiteral(" - ") + m_liefer->valueAt(row, 1).toString());
            m_nummern << nr;
        }
    });
}

void TFrm_AMS::ErzeugerLoeschenClick()
{
    guarded(QStringLiteral("AMS-(65)"), [this] {
        const int row = LB_Erzeuger->currentRow();
        // currentRow is -1 when nothing is selected or the list is empty. The exception is caught
        // by guarded and appears as a message tagged AMS-(65).
        if (row < 0 || row >= m_nummern.size())
            throw std::out_of_range("Kein Eintrag der Erzeugerliste gewählt");
        // takeItem hands ownership to the caller, so the item has to be deleted here. Removing the
        // same row from m_nummern keeps the two lists in step: with three entries and row 1, the
        // middle one goes from both.
        delete LB_Erzeuger->takeItem(row);
        m_nummern.removeAt(row);
    });
}

void TFrm_AMS::AlleLoeschenClick()
{
    guarded(QStringLiteral("AMS-(70)"), [this] {
        LB_Erzeuger->clear();
        m_nummern.clear();
    });
}

// Asks for confirmation, hands the parameters to m_ams, checks them with laufPruefen and then runs
// the checked exports, harvest before sales. Each way out calls ende, so the label does not stay
// on a wait text.
void TFrm_AMS::Bt_StartenClick()
{
    const auto ende = [this] {
        WartenLabel->setText(QStringLiteral("Datenaufbereitung beendet "));
        WartenLabel->setVisible(true);
    };
    try {
        if (!askYesNo(QStringLiteral("Mit der Aufbereitung beginnen?"))) {
            ende();
            return;
        }
        const bool ernte = RxCLB_Art->item(0)->checkState() == Qt::Checked;
        const bool verkauf = RxCLB_Art->item(1)->checkState() == Qt::Checked;
        const QString dir = mitTrenner(DE_OutputPath->text());
        // Remembered for mail and viewer. It changes as soon as the user confirms, even if the
        // check below then rejects the run.
        m_lastDir = dir;
        if (m_ams) {
            m_ams->Ausgabeverzeichnis = dir;
            m_ams->ErnteArt = RB_NichtVertrag->isChecked() ? 1 : 0;
            // Harvest and sales share the one date range in the window, although m_ams keeps
            // separate fields for them.
            m_ams->ErnteVon = m_ams->VerkaufVon = DateTimePickerVon->date();
            m_ams->ErnteBis = m_ams->VerkaufBis = DateTimePickerBis->date();
            // The numbers 100 and 205 become "100,205"; an empty list becomes an empty string.
            m_ams->ErzeugerListe = m_nummern.join(QLatin1Char(','));
            m_ams->VerkaufArt = RB_MitVertrag->isChecked() ? 1 : 0;
            m_ams->SwitchListe = Cb_Switchliste->isChecked();
            m_ams->SwitchDatei = switchPath();
        }
        // An empty result means that the run may start; otherwise the text is shown to the user
        // and nothing is exported.
        const QString fehler = laufPruefen({DateTimePickerVon->date(), DateTimePickerBis->date(), ernte, verkauf,
                                            DE_OutputPath->text(), int(m_nummern.size())});
        if (!fehler.isEmpty()) {
            showInformation(fehler);
            ende();
            return;
        }
        if (!m_ams) {   // the database never opened
            ende();
            return;
        }
        MM_Protokoll->appendPlainText(
            laufKopfzeile(QDateTime::currentDateTime(), DateTimePickerVon->date(), DateTimePickerBis->date(), dir));
        // Errors from the exports get the tag AMS-(50), while earlier ones reach the outer handler
        // without it. If the harvest export throws, the sales export of this run is skipped.
        try {
            if (ernte) {
                m_ams->ErnteErzeugen();
                MM_Protokoll->appendPlainText(ernteZeile(m_ams->ErnteSaetze, m_ams->ErnteKolli));
                // Created after the first successful export and kept for later runs, because
                // Qy_Ernte stays the same object for as long as m_ams lives. The sales grid works
                // the same way.
                if (!m_ernteModel) {
                    m_ernteModel = std::make_unique<kh::db::DataSetModel>(m_ams->Qy_Ernte);
                    dbgErnte->setModel(m_ernteModel.get());
                }
            }
            if (verkauf) {
                m_ams->VerkaufErzeugen();
                MM_Protokoll->appendPlainText(verkaufZeile(m_ams->VerkaufSaetze, m_ams->VerkaufKolli, m_ams->VerkaufWert));
                if (!m_verkaufModel) {
                    m_verkaufModel = std::make_unique<kh::db::DataSetModel>(m_ams->Qy_Verkauf);
                    dbgVerkauf->setModel(m_verkaufModel.get());
                }
            }
        } catch (const std::exception& e) {
            rethrowTagged(QStringLiteral("AMS-(50) "), e);
        }
    } catch (const std::exception& e) {
        // Comes before the error message, so the label already shows the end text when the message
        // appears.
        ende();
        reportError(errorMessage(e));
        return;
    }
    ende();
}

void TFrm_AMS::SB_MailClick()
{
    if (m_hooks.mail)
        m_hooks.mail(QStringLiteral("Versand AMS-Dateien über Outlook"), m_lastDir, QString(), QString(),
                     QStringLiteral("AMS-Dateien vom") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
                     QStringLiteral("*.TXT"));
}

void TFrm_AMS::SB_OnlineClick() { showInformation(QStringLiteral("noch nicht verfügbar")); }

void TFrm_AMS::SB_AMSClick()
{
    guarded(QStringLiteral("AMS-(84)"), [this] {
        if (m_hooks.viewer)
            m_hooks.viewer(m_lastDir);
    });
}

// Prints whichever result tab is in front. On the producer list and the log tab the button does
// nothing.
void TFrm_AMS::SB_DruckenClick()
{
    guarded(QStringLiteral("AMS-(90)"), [this] {
        if (!m_hooks.druck || !m_ams)
            return;
        if (PageControl1->currentIndex() == 1)
            m_hooks.druck(m_ams->Qy_Ernte, QStringLiteral("AMS_*.rtm"), QStringLiteral("Ernte-Datei"));
        else if (PageControl1->currentIndex() == 2)
            m_hooks.druck(m_ams->Qy_Verkauf, QStringLiteral("AMS_*.rtm"), QStringLiteral("Verkauf-Datei"));
    });
}

void TFrm_AMS::SwitchOeffnenClick()
{
    if (!m_hooks.oeffnenDialog)
        return;
    const QString file = m_hooks.oeffnenDialog(m_dm.DatenVerzeichnis, QStringLiteral("ERZSWITCH.INI"));
    // An empty name means that the dialog was cancelled; the editor then keeps its text.
    if (file.isEmpty())
        return;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        RE_Switchliste->setPlainText(fromAnsi(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Reverses the conversion done on opening: the editor's line feeds become CR LF and the text goes
// back to the ANSI code page.
void TFrm_AMS::SwitchSpeichernClick()
{
    if (!m_hooks.speichernDialog)
        return;
    const QString file = m_hooks.speichernDialog(m_dm.DatenVerzeichnis, QStringLiteral("ERZSWITCH.INI"));
    if (file.isEmpty())
        return;
    QFile f(file);
    // The write is attempted only if opening succeeded, and it returns -1 on failure, so one
    // message covers both cases.
    if (!f.open(QIODevice::WriteOnly) || f.write(toAnsi(RE_Switchliste->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")))) < 0)
        showError(QStringLiteral("Datei ") + file + QStringLiteral(" konnte nicht geschrieben werden"));
}

// Both buttons share one toggle. Pressing E shows the harvest SQL, pressing V next hides the memo,
// and only a further press shows SQL again, that of the button pressed.
void TFrm_AMS::SqlAnzeigen(bool ernte)
{
    // The memo's own flag: its page need not be the one shown.
    MM_SQL->setVisible(MM_SQL->isHidden());
    if (!MM_SQL->isHidden() && m_ams)
        MM_SQL->setPlainText(ernte ? m_ams->Qy_Ernte.SQL() : m_ams->Qy_Verkauf.SQL());
}

// Saves once, however often a close event arrives, and only if the constructor succeeded. A failed
// start therefore leaves the existing log file untouched.
void TFrm_AMS::closeEvent(QCloseEvent* event)
{
    if (!m_closed && m_created) {
        m_closed = true;
        try {
            if (m_activated && m_ams) {
                storeSettings();
                // The models go before their queries are closed, so no grid still reads from a
                // closed query. The database itself is closed last.
                m_ernteModel.reset();
                m_verkaufModel.reset();
                m_lieferModel.reset();
                m_ams->MD_Ernte.Close();
                m_ams->MD_Verkauf.Close();
                m_ams->Qy_Ernte.Close();
                m_ams->Qy_Verkauf.Close();
                m_liefer->Close();
                m_dm.CloseDatenbank();
            }
        } catch (const std::exception& e) {
            reportError(errorMessage(e));
        }
        // Lies outside the try block above, so the log is written even if closing the database
        // failed. The file is replaced by the whole memo, including whatever the user edited or
        // cleared there.
        QFile f(logPath());
        // Opening a file for writing does not create missing directories, so the log directory is
        // made first.
        QDir().mkpath(QFileInfo(logPath()).absolutePath());
        if (!f.open(QIODevice::WriteOnly)
            || f.write(toAnsi(MM_Protokoll->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")))) < 0)
            showInformation(QStringLiteral("LogFile konnte nicht geschrieben werden - Eventuell Datensätze löschen!"));
    }
    QDialog::closeEvent(event);
}

// The caller owns the window, which has no parent. FormActivate still has to be called before
// producers can be picked or an export run.
std::unique_ptr<TFrm_AMS> createAmsWindow(TDM_DB& dm, const QStringList& arguments, AmsWindowHooks hooks)
{
    return std::make_unique<TFrm_AMS>(dm, arguments, std::move(hooks));
}

// Supplies the real dialogs for everything set here. The handlers for mail, viewer, printing and
// the file dialogs do nothing when their hook is empty.
AmsWindowHooks programHooks()
{
    AmsWindowHooks h;
    h.mail = kh::exchange::ZeigeMailDialog;
    h.druck = [](kh::db::DataSet& daten, const QString& mask, const QString& caption) {
        // Lives only until the lambda returns, so the print dialog must not keep the pointer
        // beyond its call.
        kh::report::DataSetSource quelle(daten);
        kh::ZeigeDruckDialog(&quelle, nullptr, mask, caption);
    };
    h.viewer = [](const QString& dir) { ZeigeAMSDateien(dir); };
    const QString filter = QStringLiteral("Alle Dateien (*.*);;INI-Files (*.INI)");
    // The filter is captured by value because the lambda outlives this function.
    h.oeffnenDialog = [filter](const QString& dir, const QString& name) {
        // Preselects the INI filter, although "Alle Dateien" comes first in the list. On cancel
        // the dialog returns an empty string, which SwitchOeffnenClick checks for.
        QString sel = QStringLiteral("INI-Files (*.INI)");
        return QFileDialog::getOpenFileName(nullptr, QString(), QDir(dir).filePath(name), filter, &sel);
    };
    h.speichernDialog = [filter](const QString& dir, const QString& name) {
        QString sel = QStringLiteral("INI-Files (*.INI)");
        return QFileDialog::getSaveFileName(nullptr, QString(), QDir(dir).filePath(name), filter, &sel);
    };
    return h;
}

} // namespace kh::khams
