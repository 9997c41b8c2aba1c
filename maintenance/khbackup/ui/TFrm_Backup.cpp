/*
 * Builds the backup and restore window in code and drives both runs from it. The constructor
 * creates the widgets, starts the program through m_start and fills the directory fields from
 * m_dm. Each run first passes imGebrauch, takes its choices from the widgets, and hands
 * createBackup or restoreBackup the callbacks made by progress. Those callbacks append lines to
 * ListBox1, which serves both runs and is written out as one log when the window closes. The
 * archive grid holds bare file names that are joined with DE_Backup, so the two must change
 * together.
 */
#include "maintenance/khbackup/ui/TFrm_Backup.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/base/GlobalUserFiles.h"
#include "core/db/ConnectionString.h"
#include "core/ui/SPHTMLHelp.h"
#include "core/ui/TFrm_Abbruch.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace kh::khbackup {

using namespace kh::backup;

namespace {

// Shared by the test before a run and by the run's own result, so the user reads the same text in
// both cases.
const QString InUse = QStringLiteral("Bitte erst bei allen Benutzern Kistenhof schließen.");
const QString Line42 = QString(42, QLatin1Char('-'));

// Ends a chosen directory with one slash: "D:/Sicherung" becomes "D:/Sicherung/", and
// "D:/Sicherung/" stays as it is. Empty text stays empty, because SicherungStarten detects a
// missing choice by isEmpty.
QString dirText(QString d)
{
    if (!d.isEmpty() && !d.endsWith(QLatin1Char('/'))) d += QLatin1Char('/');
    return d;
}

} // namespace

// All widgets and connections are made before Erstellen is called, so the public widget pointers
// are set even when startup fails. In that case the object still exists, and created() returns
// false.
TFrm_Backup::TFrm_Backup(TDM_DB& dm, QStringList arguments, BackupWindowHooks hooks, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_hooks(std::move(hooks)), m_start(dm, std::move(arguments)),
      m_storage(QDir(dm.ProgrammVerzeichnis).filePath(QStringLiteral("KHBackup.ini")), QStringLiteral("Frm_Backup\\"))
{
    setObjectName(QStringLiteral("Frm_Backup"));
    setWindowTitle(QStringLiteral("Backup/Restore"));
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* top = new QVBoxLayout(this);
    Lb_Header = new QLabel(QStringLiteral("Datensicherung"));
    auto* header = new QHBoxLayout;
    header->addWidget(Lb_Header, 1);
    auto* bHelp = new QPushButton(QStringLiteral("?"));
    connect(bHelp, &QPushButton::clicked, this, [this] {
        kh::runTagged(QStringLiteral("FMA-(08)"), [&] {
            m_dm.LoadHelpContext(this);
            kh::helpViewer().DisplayHelpByContext(m_dm.HilfeKontext, m_dm.HilfeDatei);
        });
    });
    header->addWidget(bHelp);
    auto* bClose = new QPushButton(QStringLiteral("Schließen"));
    connect(bClose, &QPushButton::clicked, this, &QWidget::close);
    header->addWidget(bClose);
    top->addLayout(header);

    auto* dirs = new QHBoxLayout;
    auto* bBackup = new QPushButton(QStringLiteral("Backup-Verzeichnis"));
    DE_Backup = new QLineEdit;
    DE_Backup->setReadOnly(true);
    auto* bDaten = new QPushButton(QStringLiteral("Mandanten-Verzeichnis"));
    DE_Daten = new QLineEdit;
    DE_Daten->setReadOnly(true);
    auto* pickBackup = new QPushButton(QStringLiteral("…"));
    auto* pickDaten = new QPushButton(QStringLiteral("…"));
    for (QWidget* w : std::initializer_list<QWidget*>{bBackup, DE_Backup, pickBackup, bDaten, DE_Daten, pickDaten})
        dirs->addWidget(w);
    top->addLayout(dirs);

    Tabs = new QTabWidget;
    auto* pageB = new QWidget;
    auto* lb = new QVBoxLayout(pageB);
    B_Sichern = new QPushButton(QStringLiteral("Sicherung starten"));
    Lb_Mandant = new QLabel;
    E_Titel = new QLineEdit(QStringLiteral("Kistenhof-Backup"));
    E_Titel->setMaxLength(50);
    E_Inhalt = new QLineEdit(QStringLiteral("Komplettsicherung"));
    E_Inhalt->setMaxLength(100);
    CB_Daten = new QCheckBox(QStringLiteral("DATEN"));
    CB_SQL = new QCheckBox(QStringLiteral("SQL"));
    CB_Report = new QCheckBox(QStringLiteral("REPORT"));
    // The boxes only display what VerzeichnisStatus found in the tenant directory. They are not
    // passed to createBackup, so ticking them in code does not change what is saved.
    for (QCheckBox* c : {CB_Daten, CB_SQL, CB_Report}) c->setEnabled(false);
    ListBox1 = new QListWidget;
    ListBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* row = new QHBoxLayout;
    row->addWidget(B_Sichern);
    row->addWidget(new QLabel(QStringLiteral("Mandant :")));
    row->addWidget(Lb_Mandant, 1);
    lb->addLayout(row);
    lb->addWidget(new QLabel(QStringLiteral("Titel")));
    lb->addWidget(E_Titel);
    lb->addWidget(new QLabel(QStringLiteral("Inhalt/Kommentar")));
    lb->addWidget(E_Inhalt);
    auto* boxes = new QHBoxLayout;
    for (QCheckBox* c : {CB_Daten, CB_SQL, CB_Report}) boxes->addWidget(c);
    lb->addLayout(boxes);
    lb->addWidget(ListBox1, 1);
    Tabs->addTab(pageB, QStringLiteral("Datensicherung"));

    auto* pageR = new QWidget;
    auto* lr = new QVBoxLayout(pageR);
    B_Ruecksichern = new QPushButton(QStringLiteral("Rücksicherung starten"));
    auto* bLoeschen = new QPushButton(QStringLiteral("Sicherung löschen"));
    auto* bAlle = new QPushButton(QStringLiteral("Alle Sicherungen löschen"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {B_Ruecksichern, bLoeschen, bAlle}) buttons->addWidget(b);
    lr->addLayout(buttons);
    Grid = new QTableWidget(0, 4);
    Grid->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Titel"), QStringLiteral("Inhalt"), QStringLiteral("Datum")});
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setAlternatingRowColors(true);
    lr->addWidget(Grid, 1);
    lr->addWidget(new QLabel(QStringLiteral("Rücksicherungsmodus")));
    Modus = new QListWidget;
    // The order of these texts is part of the logic: RuecksicherungStarten turns the row number
    // straight into a RestoreMode. A text inserted or moved here must be matched in that
    // enumeration, or the user gets another mode than the one ticked.
    for (const char* t : {"Alle Dateien rücksichern.", "Dateien die im Archive neuer sind.", "Dateien die im Archive älter sind.",
                          "Dateien nie ersetzen.", "Einzelabfrage für vorhandene Dateien."}) {
        auto* item = new QListWidgetItem(QString::fromUtf8(t), Modus);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    lr->addWidget(Modus);
    Eintraege = new QListWidget;
    lr->addWidget(Eintraege, 1);
    Tabs->addTab(pageR, QStringLiteral("Datenrücksicherung"));
    top->addWidget(Tabs, 1);
    PB1 = new QProgressBar;
    PB1->setRange(0, 100);
    top->addWidget(PB1);

    connect(B_Sichern, &QPushButton::clicked, this, &TFrm_Backup::SicherungStarten);
    connect(B_Ruecksichern, &QPushButton::clicked, this, &TFrm_Backup::RuecksicherungStarten);
    connect(bLoeschen, &QPushButton::clicked, this, &TFrm_Backup::SicherungLoeschen);
    connect(bAlle, &QPushButton::clicked, this, &TFrm_Backup::AlleSicherungenLoeschen);
    // The row and column of the signal are dropped; ArchivInhalt asks currentArchive for the row,
    // which the double click has already made current.
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { ArchivInhalt(); });
    connect(Tabs, &QTabWidget::currentChanged, this, [this](int i) { Lb_Header->setText(Tabs->tabText(i)); });
    // The check list works as a single choice.
    connect(Modus, &QListWidget::itemClicked, this, [this](QListWidgetItem* clicked) {
        // The clicked row is set to checked whatever its state was, so a second click on it cannot
        // leave the list without a choice. Before the first click no row is ticked.
        for (int i = 0; i < Modus->count(); ++i)
            Modus->item(i)->setCheckState(Modus->item(i) == clicked ? Qt::Checked : Qt::Unchecked);
    });
    connect(bBackup, &QPushButton::clicked, this, [this] {
        DE_Backup->setText(m_dm.BackupVerzeichnis);
        // The grid is read again whenever DE_Backup changes, since restoring, listing and deleting
        // join the names in the grid with the directory shown in that field.
        ArchiveLesen(DE_Backup->text());
    });
    connect(bDaten, &QPushButton::clicked, this, [this] { DE_Daten->setText(m_dm.MandantVerzeichnis); });
    connect(pickBackup, &QPushButton::clicked, this, [this] {
        if (!m_hooks.verzeichnis) return;
        const QString d = m_hooks.verzeichnis(QStringLiteral("Backupverzeichnis auswählen"), DE_Backup->text());
        if (d.isEmpty()) return;
        // A directory that does not exist yet is created before the field and the archive list
        // switch to it.
        QDir().mkpath(d);
        DE_Backup->setText(dirText(d));
        ArchiveLesen(DE_Backup->text());
    });
    connect(pickDaten, &QPushButton::clicked, this, [this] {
        if (!m_hooks.verzeichnis) return;
        const QString d = m_hooks.verzeichnis(QStringLiteral("Mandantenverzeichnis auswählen"), DE_Daten->text());
        if (!d.isEmpty()) DE_Daten->setText(dirText(d));
    });

    // Leaving here keeps m_created false, which tells the caller that startup ended and makes
    // ProtokollSpeichern skip the log and the geometry.
    if (!m_start.Erstellen()) return;
    try {
        Lb_Mandant->setText(m_start.mandantName());
        m_dm.DatenVerzeichnisSetzen();
        // The geometry is binary and is kept as Base64 text so that it fits into the settings
        // file. Without a stored value the window keeps its default size.
        if (const auto g = m_storage.readString(QStringLiteral("Frm_Backup"), QStringLiteral("Geometry")))
            restoreGeometry(QByteArray::fromBase64(g->toLatin1()));
        DE_Backup->setText(m_dm.BackupVerzeichnis);
        DE_Daten->setText(m_dm.MandantVerzeichnis);
        VerzeichnisStatus(m_dm.MandantVerzeichnis);
        ArchiveLesen(DE_Backup->text());
        m_dm.LoadHelpContext(this);
        // Set as the last step of the block: an exception in any step above leaves it false, so a
        // half-filled window counts as not created.
        m_created = true;
    } catch (const std::exception& e) {
        showError(QStringLiteral("SQL-(3) ") + QString::fromUtf8(e.what()));
    }
}

TFrm_Backup::~TFrm_Backup() = default;

// Puts the connection together anew on each call from the current tenant data and the startup
// user, so nothing here has to be refreshed when those values change.
kh::db::ConnectionParams TFrm_Backup::tenantDatabase() const
{
    kh::db::ConnectionParams p = kh::db::ConnectionParams::forTenant(m_dm.AktMandant.serverTyp, m_dm.UNCPfad);
    // For PostgreSQL the password travels inside the connection string held in p.database. The
    // string is parsed and written back so the password is set as a key of its own. With an empty
    // password, or another engine, p.database stays as forTenant built it.
    if (p.engine == kh::db::Engine::PostgreSQL && !m_dm.AktMandant.passwort.isEmpty()) {
        kh::db::ConnectionString cs = kh::db::ConnectionString::parse(p.database);
        cs.set(QStringLiteral("password"), m_dm.AktMandant.passwort);
        p.database = cs.toString();
    }
    p.userName = m_start.user();
    return p;
}

void TFrm_Backup::addLine(const QString& line)
{
    ListBox1->addItem(line);
    ListBox1->scrollToBottom();
}

// Supplies the two callbacks of a run. They capture this window and the raw lauf pointer, so both
// must outlive the run; the callers therefore reset their AbbruchLauf only after the run has
// returned. The pointer is null when the schritt hook is set.
kh::backup::Progress TFrm_Backup::progress(AbbruchLauf* lauf)
{
    Progress p;
    p.file = [this](const QString& entry) {
        // Drops only direct repeats: the reports A, A, B, A give the lines A, B, A.
        if (entry == m_lastShown) return;
        m_lastShown = entry;
        addLine(entry);
    };
    p.step = [this, lauf](int percent) {
        PB1->setValue(percent);
        // The hook takes precedence over the cancel window. With neither present the answer is
        // false, and the run continues.
        if (m_hooks.schritt) return m_hooks.schritt(percent);
        return lauf ? lauf->Schritt(percent) : false;
    };
    return p;
}

// Looks only at the direct subdirectories and ignores case, so "DATEN" and "Daten" both tick the
// first box. The box labelled REPORT stands for a directory named "Reports".
void TFrm_Backup::VerzeichnisStatus(const QString& tenantDir)
{
    const QStringList subs = QDir(tenantDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    auto has = [&](const char* name) {
        for (const QString& s : subs)
            if (s.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    CB_Daten->setChecked(has("Daten"));
    CB_SQL->setChecked(has("SQL"));
    CB_Report->setChecked(has("Reports"));
}

// Rebuilds the grid from the archives in the directory. Empty text leaves the present rows
// untouched, while a directory without archives empties the grid.
void TFrm_Backup::ArchiveLesen(const QString& directory)
{
    if (directory.isEmpty()) return;
    Grid->setRowCount(0);
    for (const ArchiveRow& r : listArchives(directory)) {
        const int n = Grid->rowCount();
        // The row has to exist before its cells are set, because QTableWidget does not store an
        // item outside its current row count.
        Grid->insertRow(n);
        Grid->setItem(n, 0, new QTableWidgetItem(r.name));
        Grid->setItem(n, 1, new QTableWidgetItem(r.title));
        Grid->setItem(n, 2, new QTableWidgetItem(r.content));
        Grid->setItem(n, 3, new QTableWidgetItem(r.date.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
    }
    // Makes the first archive current, so that restoring or deleting has a definite target
    // straight after reading.
    if (Grid->rowCount() > 0) Grid->selectRow(0);
}

// Returns the name in column 0 of the current row, or of the first row when none is current: with
// three rows and currentRow() at -1, row 0 is used. An empty grid gives an empty string, which the
// callers take as no archive.
QString TFrm_Backup::currentArchive() const
{
    const int r = Grid->currentRow() >= 0 ? Grid->currentRow() : (Grid->rowCount() > 0 ? 0 : -1);
    return r < 0 || !Grid->item(r, 0) ? QString() : Grid->item(r, 0)->text();
}

// A failed test counts as in use: when the database cannot be asked, the exception is shown and
// the result is still true, so neither run starts on an unknown state.
bool TFrm_Backup::imGebrauch()
{
    try {
        if (!tenantInUse(tenantDatabase())) return false;
        showInformation(InUse);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    return true;
}

// Every exit after the in-use test goes through finish, so the log gets the prefix BCK even when
// the user backs out of a dialog.
void TFrm_Backup::SicherungStarten()
{
    if (imGebrauch()) return;
    // Resets the repeat filter of progress. Otherwise the first entry of this run would be missing
    // from the list if it equalled the last entry of the run before.
    m_lastShown = QStringLiteral("xxx");
    const auto finish = [this] { m_prefix = QStringLiteral("BCK"); };
    if (DE_Backup->text().isEmpty() || DE_Daten->text().isEmpty()) {
        showError(QStringLiteral("Sie haben vergessen ein Sicherungsverzeichnis und/oder ein Datenverzeichnis auszuwählen!"));
        return finish();
    }
    const QString proposed = QDir(DE_Backup->text()).filePath(defaultArchiveName(QDateTime::currentDateTime()));
    // The returned path is used as the target as it stands and may differ from the proposal.
    // Cancelling, or having no hook, gives an empty path and ends the attempt.
    const QString archive = m_hooks.speichernUnter ? m_hooks.speichernUnter(proposed) : QString();
    if (archive.isEmpty()) return finish();
    if (prompts().show(PromptKind::Confirmation, QString(),
                       QStringLiteral("Wollen sie jetzt mit der Sicherung in den Ordner: %1 beginnen?").arg(DE_Backup->text()),
                       PromptOk | PromptCancel) != PromptOk)
        return finish();
    // Started after the dialogs, so the duration in the summary leaves out the time the user spent
    // answering them.
    QElapsedTimer timer;
    timer.start();
    for (const QString& l : {Line42, QStringLiteral("Sicherung vom :") + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")),
                             Line42, DE_Daten->text(), DE_Backup->text(), Line42})
        addLine(l);
    // The cancel window is created only when no schritt hook watches the run, and it is destroyed
    // before the outcome is shown, so no message appears while it is still there.
    std::optional<AbbruchLauf> lauf;
    if (!m_hooks.schritt) lauf.emplace(QStringLiteral("Datensicherung"), QStringLiteral("Sicherung läuft …"));
    const RunResult r = createBackup(DE_Daten->text(), tenantDatabase(), archive, E_Titel->text(), E_Inhalt->text(),
                                     progress(lauf ? &*lauf : nullptr));
    lauf.reset();
    // The run reports its own in-use result, as somebody may have opened the program since the
    // first test. This and cancelling are checked ahead of ok, so neither is shown as an error.
    if (r.inUse) {
        showInformation(InUse);
    } else if (r.cancelled) {
        addLine(QStringLiteral("Sicherung abgebrochen."));
    } else if (!r.ok) {
        addLine(r.error);
        showError(r.error);
    } else {
        // Whole seconds by integer division: 61999 ms are passed on as 61.
        for (const QString& l : summaryLines(timer.elapsed() / 1000, r.unpacked, r.packed)) addLine(l);
        showInformation(QStringLiteral("Sicherung wurde erfolgreich beendet."));
    }
    finish();
}

void TFrm_Backup::RuecksicherungStarten()
{
    if (imGebrauch()) return;
    const QString name = currentArchive();
    if (name.isEmpty()) {
        showInformation(QStringLiteral("Bitte wählen sie ein Archive zum wiederherstellen aus."));
        return;
    }
    if (prompts().show(PromptKind::Confirmation, QString(),
                       QStringLiteral("Wollen sie jetzt mit der Rücksicherung in den Ordner: %1 beginnen?").arg(DE_Daten->text()),
                       PromptOk | PromptCancel) != PromptOk)
        return;
    // Stays at All when no row is ticked. Otherwise the ticked row number is the mode, so row 3
    // gives RestoreMode(3), and row 0 brings a warning first.
    RestoreMode mode = RestoreMode::All;
    for (int i = 0; i < Modus->count(); ++i)
        if (Modus->item(i)->checkState() == Qt::Checked) {
            mode = RestoreMode(i);
            if (i == 0)
                prompts().show(PromptKind::Warning, QString(), QStringLiteral("Achtung es werden alle Dateien überschrieben"), PromptOk);
        }
    m_lastShown = QStringLiteral("xxx");
    std::optional<AbbruchLauf> lauf;
    if (!m_hooks.schritt) lauf.emplace(QStringLiteral("Datenrücksicherung"), QStringLiteral("Rücksicherung läuft …"));
    const RunResult r = restoreBackup(QDir(DE_Backup->text()).filePath(name), DE_Daten->text(), tenantDatabase(), mode,
                                      m_hooks.ersetzen, progress(lauf ? &*lauf : nullptr));
    lauf.reset();
    // Set only once a restore has run, so an attempt abandoned earlier keeps the previous prefix.
    // A backup followed by a restore is saved as one log under RKS, containing the lines of both.
    m_prefix = QStringLiteral("RKS");
    if (r.inUse) {
        showInformation(InUse);
    } else if (r.cancelled) {
        addLine(QStringLiteral("Rücksicherung abgebrochen."));
    } else if (!r.ok) {
        addLine(r.error);
        showError(r.error);
    } else {
        showInformation(QStringLiteral("Rücksicherung fertig!"));
    }
}

void TFrm_Backup::ArchivInhalt()
{
    // Cleared before anything can fail, so the entries of another archive never remain beside the
    // one now chosen.
    Eintraege->clear();
    const QString name = currentArchive();
    if (name.isEmpty()) return;
    try {
        Eintraege->addItems(archiveEntries(QDir(DE_Backup->text()).filePath(name)));
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void TFrm_Backup::SicherungLoeschen()
{
    const QString name = currentArchive();
    if (name.isEmpty()) return;
    if (prompts().show(PromptKind::Confirmation, QString(), QStringLiteral("Archive löschen ?\r\n") + name,
                       PromptOk | PromptCancel) != PromptOk)
        return;
    const QStringList failed = deleteArchives(DE_Backup->text(), {name});
    if (!failed.isEmpty()) {
        showError(failed.first());
        return;
    }
    // Uses the same fallback to row 0 as currentArchive, so the row removed is the one whose file
    // was deleted. It is reached only when deleteArchives reported no failure.
    Grid->removeRow(Grid->currentRow() >= 0 ? Grid->currentRow() : 0);
}

void TFrm_Backup::AlleSicherungenLoeschen()
{
    if (Grid->rowCount() == 0) return;
    if (!askYesNo(QStringLiteral("Alle %1 Sicherungen löschen ?").arg(Grid->rowCount()))) return;
    QStringList names;
    // The names come from the grid, so only archives the user could see are deleted, not files
    // added to the directory since it was last read.
    for (int i = 0; i < Grid->rowCount(); ++i) names << Grid->item(i, 0)->text();
    const QStringList failed = deleteArchives(DE_Backup->text(), names);
    // Read again even after failures, so that archives that could not be deleted are back in the
    // list when the errors are shown.
    ArchiveLesen(DE_Backup->text());
    if (!failed.isEmpty()) showError(failed.join(QLatin1Char('\n')));
}

// Writes the run list and the window geometry at most once, and only for a window that was fully
// created. The flag is set before writing, so a failed save is reported once and not repeated by a
// further close.
void TFrm_Backup::ProtokollSpeichern()
{
    if (m_logSaved || !m_created) return;
    m_logSaved = true;
    QStringList lines;
    for (int i = 0; i < ListBox1->count(); ++i) lines << ListBox1->item(i)->text();
    if (SaveAutoLogFile(m_dm.LogVerzeichnis, m_prefix, lines).isEmpty())
        showError(GetLogFileName(m_dm.LogVerzeichnis, m_prefix) + QStringLiteral(" nicht gespeichert"));
    m_storage.writeString(QStringLiteral("Frm_Backup"), QStringLiteral("Geometry"), QString::fromLatin1(saveGeometry().toBase64()));
}

void TFrm_Backup::closeEvent(QCloseEvent* e)
{
    ProtokollSpeichern();
    QDialog::closeEvent(e);
}

// The caller owns the window and gets one even when startup failed, so created() has to be checked
// before it is used.
std::unique_ptr<TFrm_Backup> createBackupWindow(TDM_DB& dm, const QStringList& arguments, BackupWindowHooks hooks)
{
    return std::make_unique<TFrm_Backup>(dm, arguments, std::move(hooks));
}

} // namespace kh::khbackup
