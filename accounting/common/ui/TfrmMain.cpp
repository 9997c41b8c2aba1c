/*
 * Collects the settings of a DATEV export, keeps them in an INI file and starts the run. The
 * constructor builds the controls and then calls FormCreate, which creates or completes the INI
 * file and fills the edits. cmMDClick copies the edits into a DatevRun, executes it and shows the
 * resulting tables in the grids. The same class serves as a dialog and, after alsSeite, as an
 * embedded page; the stored directory function tells the two apart and changes how source, errors
 * and closing are handled.
 */
#include "accounting/common/ui/TfrmMain.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/app/RunLock.h"
#include "core/base/IniFile.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kh::fibu {

using namespace kh::datev;

namespace {

// An empty pattern means free text. The validator belongs to the edit and is deleted with it; it
// restricts typing, while setText can still put in text that does not match.
QLineEdit* edit(const QString& name, const QString& pattern, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (!pattern.isEmpty())
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    return e;
}

} // namespace

TfrmMain::~TfrmMain() = default;

TfrmMain::TfrmMain(QString programDir, const QString& quelle, kh::db::Connection* conn, QWidget* parent)
    : QDialog(parent), m_programDir(std::move(programDir))
{
    // Without a connection m_lock stays null, and the run is handed a null lock.
    if (conn)
        m_lock = std::make_unique<kh::RunLock>(*conn, QStringLiteral("FIBU"));
    // File names are appended directly to the directory, so it must end in a slash. An empty
    // directory stays empty, which leaves the INI name relative.
    if (!m_programDir.isEmpty() && !m_programDir.endsWith(QLatin1Char('/')))
        m_programDir += QLatin1Char('/');
    m_ini = m_programDir + QString::fromLatin1(DatevIniName);
    setWindowTitle(QStringLiteral("Datev - Übergabe"));
    setObjectName(QStringLiteral("frmMain"));

    auto* top = new QHBoxLayout(this);
    pnLeft = new QWidget(this);
    auto* left = new QVBoxLayout(pnLeft);
    auto* group = new QGroupBox(QStringLiteral("Anwenderdaten"), pnLeft);
    auto* form = new QFormLayout(group);
    edBNum = edit(QStringLiteral("edBNum"), QStringLiteral("\\d{0,7}"), group);
    edDFV = edit(QStringLiteral("edDFV"), QStringLiteral("[A-Za-z]{0,2}"), group);
    // textEdited fires for user input and not for setText, so the correction to upper case does
    // not call itself again.
    connect(edDFV, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper())
            edDFV->setText(t.toUpper());
    });
    edANum = edit(QStringLiteral("edANum"), QStringLiteral("\\d{0,4}"), group);
    // Five positions; empty ones stay blanks and go out as they are.
    edMNum = edit(QStringLiteral("edMNum"), QStringLiteral("[0-9 ]{0,5}"), group);
    edSKL = edit(QStringLiteral("edSKL"), QStringLiteral("\\d?"), group);
    edOutPath = edit(QStringLiteral("edOutPath"), QString(), group);
    edQuelle = edit(QStringLiteral("edQuelle"), QString(), group);
    form->addRow(QStringLiteral("Beraternummer"), edBNum);
    form->addRow(QStringLiteral("Bedienerkürzel"), edDFV);
    form->addRow(QStringLiteral("Laufende Nummer"), edANum);
    form->addRow(QStringLiteral("Mandantennummer"), edMNum);
    form->addRow(QStringLiteral("Sachkontenlänge"), edSKL);
    form->addRow(QStringLiteral("Ausgabepfad:"), edOutPath);
    form->addRow(QStringLiteral("Quelldatei"), edQuelle);
    cb_Belegfeld2 = new QCheckBox(QStringLiteral("Belegnummer des Lieferanten in BELEGFELD2, sonst in TEXT"), group);
    cb_Belegfeld2->setObjectName(QStringLiteral("cb_Belegfeld2"));
    form->addRow(cb_Belegfeld2);
    left->addWidget(group);
    left->addWidget(new QLabel(QStringLiteral("Bitte überprüfen Sie vor der Konvertierung die Werte in den Feldern!"), pnLeft));
    left->addWidget(new QLabel(QStringLiteral("Abrechnungsnummer = laufende Nummer + Wirtschaftsjahr"), pnLeft));
    auto* buttons = buttonRow = new QHBoxLayout;
    cmMD = new QPushButton(QStringLiteral("Konvertierung starten"), pnLeft);
    cmSave = new QPushButton(QStringLiteral("Einstellungen speichern"), pnLeft);
    cmClose = new QPushButton(QStringLiteral("Schließen"), pnLeft);
    // In a dialog, Enter in an edit would otherwise press an auto-default button and could start a
    // conversion by accident.
    cmMD->setAutoDefault(false);
    cmSave->setAutoDefault(false);
    cmClose->setAutoDefault(false);
    buttons->addWidget(cmMD);
    buttons->addWidget(cmSave);
    buttons->addWidget(cmClose);
    left->addLayout(buttons);
    lbProtokoll = new QLabel(QStringLiteral("Protokoll"), pnLeft);
    // QLabel has no double-click signal, so eventFilter watches the label's events.
    lbProtokoll->installEventFilter(this);
    left->addWidget(lbProtokoll);
    memLog = new QPlainTextEdit(pnLeft);
    memLog->setReadOnly(true);
    left->addWidget(memLog);
    top->addWidget(pnLeft);

    pnGrids = new QWidget(this);
    auto* right = new QVBoxLayout(pnGrids);
    right->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Vertical, pnGrids);
    grPK = new QTableWidget(splitter);
    grBU = new QTableWidget(splitter);
    for (QTableWidget* g : {grPK, grBU})
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    right->addWidget(splitter);
    top->addWidget(pnGrids);
    pnGrids->hide();
    // The left panel keeps its width when the grids appear; ProtokollDoubleClick relies on that
    // when it works out the window width.
    pnLeft->setFixedWidth(pnLeft->sizeHint().width());

    connect(cmMD, &QPushButton::clicked, this, &TfrmMain::cmMDClick);
    connect(cmSave, &QPushButton::clicked, this, &TfrmMain::cmSaveClick);
    connect(cmClose, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate needs all edits to exist. The source path is set after it because the stored
    // edQuelle text would otherwise replace the caller's path.
    FormCreate();
    edQuelle->setText(quelle);
}

// The names double as INI keys: with "_Text" added, edANum is read and written as edANum_Text.
// Renaming an entry here would lose the value already stored under the old key.
QList<QPair<QString, QLineEdit*>> TfrmMain::stored() const
{
    return {{QStringLiteral("edANum"), edANum}, {QStringLiteral("edOutPath"), edOutPath},
            {QStringLiteral("edBNum"), edBNum}, {QStringLiteral("edDFV"), edDFV},
            {QStringLiteral("edMNum"), edMNum}, {QStringLiteral("edSKL"), edSKL},
            {QStringLiteral("edQuelle"), edQuelle}};
}

// A missing INI file is created first, then each missing section is added. If the file cannot be
// created, the edits stay unfilled; if a section fails, the window is marked unusable but the
// stored values are still read.
void TfrmMain::FormCreate()
{
    if (!QFileInfo::exists(m_ini)) {
        if (!DatevIniAnlegen(m_ini)) {
            kh::showInformation(QStringLiteral("Fehler beim Erstellen der Konfigurationsdatei"));
            m_usable = false;
            return;
        }
    }
    IniFile ini(m_ini);
    for (const char* section : {"Values", "Felder"}) {
        if (!ini.hasSection(QString::fromLatin1(section)) && !DatevIniAbschnitt(ini, QString::fromLatin1(section))) {
            kh::showInformation(QStringLiteral("Fehler beim Erzeugen der KHDatev.ini"));
            m_usable = false;
        }
    }
    for (const auto& [name, e] : stored())
        e->setText(ini.readString(QStringLiteral("Userdata"), name + QStringLiteral("_Text")));
    // The number of the next batch: the last one used plus 1, once per opening.
    edANum->setText(nextRunningNumber(edANum->text()));
}

// The dialog closes through a zero timer, so reject runs from the event loop after the show event
// has been handled and not in the middle of it.
void TfrmMain::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Without its settings file the window cannot run; on the wizard's page
    // only its button is off.
    if (!m_usable && m_fibuVerzeichnis)
        cmMD->setEnabled(false);
    else if (!m_usable)
        QTimer::singleShot(0, this, &QDialog::reject);
}

// Storing the function is what switches to page mode, as istSeite tests it. It has to happen
// before the window is shown, because showEvent then disables the start button of an unusable page
// where it would close a dialog.
void TfrmMain::alsSeite(std::function<QString()> fibuVerzeichnis)
{
    m_fibuVerzeichnis = std::move(fibuVerzeichnis);
    // Qt::Widget removes the dialog's top-level window flag, so that it can sit inside its parent.
    setWindowFlags(Qt::Widget);
    cmClose->hide();
    edQuelle->hide();
    if (auto* form = edQuelle->parentWidget()->findChild<QFormLayout*>()) {
        // The form layout keeps the label as a separate widget, so hiding the edit alone would
        // leave its caption behind.
        if (QWidget* l = form->labelForField(edQuelle))
            l->hide();
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(edOutPath)))
            l->setText(QStringLiteral("Ausgabepfad für DATEV-Dateien (EV01..)"));
    }
    cb_Belegfeld2->setObjectName(QStringLiteral("CB_BelegFeld2"));
    cb_Belegfeld2->setText(QStringLiteral("BELEGFELD2 für Belegnummer des Lieferanten verwenden"));
    // The new captions can need more room than the width fixed in the constructor; the panel may
    // grow here but does not shrink.
    pnLeft->setFixedWidth(qMax(pnLeft->width(), pnLeft->sizeHint().width()));
}

// The settings come from the edits as they stand, whether or not they have been saved. On the page
// the source path is built anew at each click, so a changed directory takes effect at once, and a
// missing file ends the click before a run starts.
void TfrmMain::cmMDClick()
{
    DatevRun run;
    run.sourcePath = edQuelle->text().trimmed();
    if (m_fibuVerzeichnis) {
        run.sourcePath = m_fibuVerzeichnis() + QStringLiteral("GDIFIBU2.STD");
        if (!QFileInfo(run.sourcePath).isFile()) {
            kh::showInformation(QDir::toNativeSeparators(run.sourcePath) + QStringLiteral(" nicht vorhanden"));
            return;
        }
    }
    run.programDir = m_programDir;
    run.iniPath = m_ini;
    run.settings.beraterNr = edBNum->text();
    run.settings.mandantNr = edMNum->text();
    run.settings.dfv = edDFV->text();
    // The running number goes out with at least four digits: "7" becomes "0007".
    run.settings.laufendeNr = edANum->text().trimmed().rightJustified(4, QLatin1Char('0'));
    run.settings.skl = edSKL->text();
    run.settings.outPath = edOutPath->text();
    run.settings.belegfeld2 = cb_Belegfeld2->isChecked();
    run.lock = m_lock.get();
    run.hooks.protocol = [this](const QString& l) { memLog->appendPlainText(l); };
    run.hooks.message = [](const QString& m) { kh::showInformation(m); };
    run.hooks.ask = [](const QString& q) { return kh::askYesNo(q); };
    // On the wizard's page a failure goes to the error handler with its tags.
    run.wizard = istSeite();
    // Failed is the starting value, so a run that ends in an exception is not taken for a success.
    DatevRunResult r = DatevRunResult::Failed;
    kh::runTagged(QString(), [&] { r = run.execute(); });
    // The grids are filled whatever the result, to show what was read even when the run did not
    // succeed.
    fillGrids(run.tables);
    // After a success the edit moves on to the next number. Other results leave it unchanged, so a
    // repeated run uses the same number. A run without bookings closes the dialog but not the
    // page.
    if (r == DatevRunResult::Success)
        edANum->setText(nextRunningNumber(run.settings.laufendeNr));
    else if (r == DatevRunResult::NoBookings && !m_fibuVerzeichnis)
        reject();
}

// Both modes save the same way and differ in how a failure is told: the page throws inside
// runTagged, which supplies the tag, and the dialog shows a message.
void TfrmMain::cmSaveClick()
{
    if (istSeite()) {
        kh::runTagged(QStringLiteral("FIBU-(300) "), [&] {
            if (!einstellungenSpeichern())
                throw kh::TaggedError(QStringLiteral("Fehler beim Erzeugen der KHDatev.ini"));
        });
    } else if (!einstellungenSpeichern()) {
        kh::showInformation(QStringLiteral("Fehler beim Erzeugen der KHDatev.ini"));
    }
}

bool TfrmMain::einstellungenSpeichern()
{
    IniFile ini(m_ini);
    bool ok = true;
    for (const auto& [name, e] : stored()) {
        // The page has its own source, so the path stored for the dialog is left untouched.
        if (e == edQuelle && m_fibuVerzeichnis)
            continue;
        QString value = e->text();
        // What is kept is the last number used: the shown one is the next.
        if (e == edANum) {
            bool isNumber = false;
            const int n = value.trimmed().toInt(&isNumber);
            // A shown "0008" is stored as "0007", which FormCreate counts up again at the next
            // opening. Zero, a negative number or text that is no number is stored as empty.
            value = isNumber && n > 0 ? QString::number(n - 1).rightJustified(4, QLatin1Char('0')) : QString();
        }
        // writeString stands before ok, so the remaining values are still written after one has
        // failed. A single failure is enough to skip the final save.
        ok = ini.writeString(QStringLiteral("Userdata"), name + QStringLiteral("_Text"), value) && ok;
    }
    return ok && ini.save();
}

// isHidden reports the panel's own state. isVisible would also be false while the window around it
// is not shown.
bool TfrmMain::gridsShown() const { return !pnGrids->isHidden(); }

void TfrmMain::ProtokollDoubleClick()
{
    const bool show = !gridsShown();
    pnGrids->setVisible(show);
    if (m_fibuVerzeichnis)
        return;
    // The layout is brought up to date before its sizes are used. With a left panel of 400 and
    // side margins of 9 each, the window becomes 418 wide without grids and 968 with them.
    layout()->activate();
    const int width = pnLeft->width() + layout()->contentsMargins().left() + layout()->contentsMargins().right();
    resize(show ? width + 550 : width, height());
}

// Returning true consumes the double click; all other events go on to the base class.
bool TfrmMain::eventFilter(QObject* o, QEvent* e)
{
    if (o == lbProtokoll && e->type() == QEvent::MouseButtonDblClick) {
        ProtokollDoubleClick();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TfrmMain::fillGrids(const DatevTables& t)
{
    // clear removes items and headers but keeps the table's dimensions, so both counts are set
    // anew. The column count comes before the labels, which apply to existing columns. The grid
    // takes ownership of each item.
    auto fill = [](QTableWidget* g, const MemTable& m) {
        const QStringList names = m.fieldNames();
        g->clear();
        g->setColumnCount(int(names.size()));
        g->setHorizontalHeaderLabels(names);
        g->setRowCount(m.rowCount());
        for (int r = 0; r < m.rowCount(); ++r)
            for (int c = 0; c < names.size(); ++c)
                g->setItem(r, c, new QTableWidgetItem(m.value(r, names[c])));
    };
    fill(grPK, t.mdPK);
    fill(grBU, t.mdBU);
}

} // namespace kh::fibu
