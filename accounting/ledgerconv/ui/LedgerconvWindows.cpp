/*
 * Builds the converter's main window, its error box, directory dialog and result window, and
 * connects them to the conversion rules. Loading fills the edits from the settings and keeps the
 * values that have no edit in m_kept; saving and starting join both again. Whatever would block or
 * leave the program goes through WindowHooks, so it can be replaced. The main window also installs
 * itself in the shared services(), through which the rules write the protocol, show errors and ask
 * questions. That must happen before the first protocol line and be undone before the window dies.
 */
#include "accounting/ledgerconv/ui/LedgerconvWindows.h"

#include "accounting/ledgerconv/rules/ObeFiles.h"
#include "accounting/ledgerconv/rules/Protocol.h"
#include "accounting/ledgerconv/rules/Utils.h"

#include <QApplication>
#include <QDir>
#include <QCloseEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QSysInfo>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace kh::ledgerconv {

namespace {

// The object name lets a button be found with findChild(). One hint serves as tooltip and as
// status tip, and without one both stay empty. The parent owns the button.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setStatusTip(hint);
    return b;
}

QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Takes the first variable that is set and not empty, so USER wins over LOGNAME and USERNAME. With
// none of them the name of the home directory stands in. The result is only written to the
// protocol.
QString userName()
{
    for (const char* name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString u = qEnvironmentVariable(name);
        if (!u.isEmpty())
            return u;
    }
    return QDir::home().dirName();
}

} // namespace

// The hooks of the real program, all of which block until the user has answered, except quit. The
// outside hook is not set here; btStartClick() then runs its own OutsideConverter.
WindowHooks programHooks()
{
    WindowHooks h;
    h.showModal = [](QDialog& d) { return d.exec(); };
    h.box = [](MessageIcon icon, const QString& caption, const QString& text, int buttons) {
        // An icon that is neither Information nor Warning is shown as Critical.
        QMessageBox b(icon == MessageIcon::Information ? QMessageBox::Information
                      : icon == MessageIcon::Warning   ? QMessageBox::Warning
                                                       : QMessageBox::Critical,
                      caption, text, QMessageBox::StandardButtons(buttons));
        return b.exec();
    };
    h.chooseSource = [] {
        QFileDialog dlg(nullptr, QStringLiteral("Quelldatei"), QDir::rootPath(),
                        QStringLiteral("GDI-Schnittstellendateien (*.std *.STD);;Alle Dateien (*)"));
        dlg.setObjectName(QStringLiteral("dlgOpenSource"));
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setDefaultSuffix(QStringLiteral("std"));
        dlg.selectFile(QStringLiteral("Gdifibu2.std"));
        // A cancelled dialog gives an empty string, which btBrowseSourceClick() takes as "leave
        // the field alone".
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().front()
                                                                                 : QString();
    };
    h.print = [](QTextDocument& doc, const QString& title) {
        QPrinter printer;
        printer.setDocName(title);
        QPrintDialog dlg(&printer);
        // Cancelling the printer dialog prints nothing and is not reported to the caller.
        if (dlg.exec() == QDialog::Accepted)
            doc.print(&printer);
    };
    // Only tells the event loop to stop and then returns, so code after a call to this hook still
    // runs.
    h.quit = [](int code) { QApplication::exit(code); };
    return h;
}

// ---- error box ---------------------------------------------------------------

TwndException::TwndException(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("wndException"));
    setWindowTitle(QStringLiteral("Fehler"));
    // CustomizeWindowHint with the title alone leaves out the close button of the title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("In der Anwendung ist ein Ausnahmefehler mit folgenden Parametern aufgetreten:"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* form = new QFormLayout;
    lbModule = new QLabel(this);
    lbRoutine = new QLabel(this);
    lbMessage = new QLabel(this);
    // Messages can carry whole file paths, so the text wraps instead of widening the box.
    lbMessage->setWordWrap(true);
    form->addRow(QStringLiteral("Modul:"), lbModule);
    form->addRow(QStringLiteral("Routine:"), lbRoutine);
    form->addRow(QStringLiteral("Fehlermeldung:"), lbMessage);
    v->addLayout(form);
    lbGoOn = new QLabel(this);
    v->addWidget(lbGoOn);
    auto* ok = button(this, "btOK", QStringLiteral("&OK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(ok, 0, Qt::AlignCenter);
}

// One box object serves every error of the window, so all four texts are replaced before each
// showing and nothing of an earlier error remains.
void TwndException::fill(const QString& module, const QString& routine, const QString& message,
                         const QString& goOnLine)
{
    lbModule->setText(module);
    lbRoutine->setText(routine);
    lbMessage->setText(message);
    lbGoOn->setText(goOnLine);
}

// ---- directory dialog -----------------------------------------------------------

TdlgPath::TdlgPath(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgPath"));
    setWindowTitle(QStringLiteral("Verzeichnis auswählen"));
    auto* v = new QVBoxLayout(this);
    m_model = new QFileSystemModel(this);
    // Lists directories only, so a file cannot be picked, and leaves out the "." and ".." entries.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model->setRootPath(QDir::rootPath());
    tree = new QTreeView(this);
    tree->setModel(m_model);
    // Column 0 holds the name; size, type and date from column 1 on are of no use for choosing a
    // directory.
    for (int c = 1; c < m_model->columnCount(); ++c)
        tree->hideColumn(c);
    v->addWidget(tree);
    v->addWidget(new QLabel(QStringLiteral("Ausgewähltes Verzeichnis:"), this));
    edSelected = edit(this, "edSelected");
    // The text comes only from the tree or from setDirectory(), not from typing.
    edSelected->setReadOnly(true);
    v->addWidget(edSelected);
    auto* h = new QHBoxLayout;
    auto* ok = button(this, "btOK", QStringLiteral("&OK"));
    auto* cancel = button(this, "btCancel", QStringLiteral("&Abbrechen"));
    h->addWidget(ok);
    h->addWidget(cancel);
    v->addLayout(h);
    // The selection model is created by setModel(), so this connection cannot be made any earlier.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) { edSelected->setText(m_model->filePath(i)); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Stored before accept(), because the caller reads the chosen directory as soon as the
        // dialog has returned.
        m_chosen = edSelected->text();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        // The dialog is reused, so a cancel must also drop the choice of an earlier showing.
        m_chosen.clear();
        reject();
    });
}

// Preselects a directory without choosing it: m_chosen changes only with the buttons.
void TdlgPath::setDirectory(const QString& dir)
{
    const QModelIndex i = m_model->index(dir);
    tree->setCurrentIndex(i);
    // Must come after the tree. Moving the current entry writes the tree's path into the edit, and
    // a directory that does not exist has no entry, so its name would be lost without this line.
    edSelected->setText(dir);
}

// ---- result window ------------------------------------------------------------

TwndResults::TwndResults(Variant variant, WindowHooks& hooks, QWidget* parent)
    : QDialog(parent), m_variant(variant), m_hooks(hooks)
{
    setObjectName(QStringLiteral("wndResults"));
    setWindowTitle(QStringLiteral("Ergebnis"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* v = new QVBoxLayout(this);
    mmResult = new QTextEdit(this);
    mmResult->setObjectName(QStringLiteral("mmResult"));
    mmResult->setReadOnly(true);
    // A fixed-width font keeps text that is aligned with blanks in its columns.
    mmResult->setFont(QFont(QStringLiteral("Courier New")));
    mmResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(mmResult);
    auto* h = new QHBoxLayout;
    btSave = button(this, "btSave", QStringLiteral("S&peichern"), QStringLiteral("Protokolliert das Ergebnis in einer Datei"));
    btPrint = button(this, "btPrint", QStringLiteral("&Drucken"));
    btClose = button(this, "btClose", QStringLiteral("&Schließen"), QStringLiteral("Schließt das Berichtfenster"));
    h->addWidget(btSave);
    h->addWidget(btPrint);
    h->addWidget(btClose);
    v->addLayout(h);
    // Made once, so the dialog opens a second time with the directory last selected.
    dlgPath = new TdlgPath(this);
    connect(btSave, &QPushButton::clicked, this, &TwndResults::saveClick);
    connect(btPrint, &QPushButton::clicked, this, &TwndResults::printClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Keeps the lines twice: the list is what saveClick() writes, the joined text is what is shown and
// printed. Setting both here keeps them the same.
void TwndResults::setLines(const QStringList& lines)
{
    m_lines = lines;
    mmResult->setPlainText(lines.join(QLatin1Char('\n')));
}

void TwndResults::saveClick()
{
    // Save and close stay locked while the dialog is open, so saving cannot be started twice or
    // the window closed under it.
    btSave->setEnabled(false);
    btClose->setEnabled(false);
    if (m_hooks.showModal(*dlgPath) == QDialog::Accepted) {
        const QString dir = dlgPath->ChosenDirectory();
        // A false result covers a directory that does not exist; it is reported and the user may
        // try again.
        if (!saveResultFile(dir, m_variant, m_lines, QDateTime::currentDateTime()))
            m_hooks.box(MessageIcon::Error, QStringLiteral("Fehler"), QStringLiteral("Ungültiger Pfad."), QMessageBox::Ok);
    }
    // Reached after success, failure and cancel alike.
    btSave->setEnabled(true);
    btClose->setEnabled(true);
}

void TwndResults::printClick()
{
    // The hook may be empty; the click then does nothing.
    if (m_hooks.print)
        m_hooks.print(*mmResult->document(), QStringLiteral("Bericht"));
}

// ---- main window --------------------------------------------------------------

TwndMain::TwndMain(const QStringList& arguments, QString programDir, WindowHooks hooks, QWidget* parent)
    : QDialog(parent), m_programDir(std::move(programDir)), m_hooks(std::move(hooks)),
      m_variant(variantOf(arguments.value(1)))
{
    setObjectName(QStringLiteral("wndMain"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The variant comes from arguments.value(1), which gives an empty string when the program was
    // started without an argument.
    setWindowTitle(windowCaption(m_variant));
    // Holds for the whole application, unlike the caption, so the window built last decides it.
    QApplication::setApplicationDisplayName(applicationTitle(m_variant));

    auto* v = new QVBoxLayout(this);
    auto* paths = new QFormLayout;
    btBrowseSource = button(this, "btBrowseSource", QStringLiteral("Quelldatei"), QStringLiteral("Quelldatei im Dialog auswählen"));
    edSource = edit(this, "edSource");
    paths->addRow(btBrowseSource, edSource);
    btBrowseDest = button(this, "btBrowseDest", QStringLiteral("Zielpfad"), QStringLiteral("Zielpfad im Dialog auswählen"));
    edDest = edit(this, "edDest");
    paths->addRow(btBrowseDest, edDest);
    v->addLayout(paths);

    auto* conv = new QHBoxLayout;
    conv->addWidget(new QLabel(QStringLiteral("Konvertierung"), this));
    KNE = new QRadioButton(QStringLiteral("KNE-Schnittstelle"), this);
    KNE->setObjectName(QStringLiteral("KNE"));
    OBE = new QRadioButton(QStringLiteral("OBE-Schnittstelle"), this);
    OBE->setObjectName(QStringLiteral("OBE"));
    // Hidden but in use: settings that name OBE still check it in FormActivate(). Both buttons
    // have the same parent, so checking one unchecks the other even while one is hidden.
    OBE->setVisible(false);
    // Done before toggled is connected below, as edSKLength does not exist yet at this point.
    KNE->setChecked(true);
    conv->addWidget(KNE);
    conv->addWidget(OBE);
    conv->addWidget(new QLabel(QStringLiteral("Sachkontenlänge"), this));
    edSKLength = edit(this, "edSKLength");
    conv->addWidget(edSKLength);
    v->addLayout(conv);

    auto* group = new QGroupBox(QStringLiteral("Anwenderdaten"), this);
    group->setObjectName(QStringLiteral("gbxUserData"));
    auto* user = new QFormLayout(group);
    edTag = edit(this, "edTag");
    edBeraternummer = edit(this, "edBeraternummer");
    edMandantennummer = edit(this, "edMandantennummer");
    edAbrechnungsnummer = edit(this, "edAbrechnungsnummer");
    edWaehrung = edit(this, "edWaehrung");
    user->addRow(QStringLiteral("Bedienerkürzel:"), edTag);
    user->addRow(QStringLiteral("Beraternummer:"), edBeraternummer);
    user->addRow(QStringLiteral("Mandantennummer:"), edMandantennummer);
    user->addRow(QStringLiteral("Abrechnungsnummer:"), edAbrechnungsnummer);
    auto* wLabel = new QLabel(QStringLiteral("Datev-Währung:"), this);
    auto* wHint = new QLabel(QStringLiteral("(1=EURO, 2=DM)"), this);
    user->addRow(wLabel, edWaehrung);
    user->addRow(QString(), wHint);
    // The currency cannot be seen, but its edit still carries the value from loading to saving and
    // into the run.
    for (QWidget* w : {static_cast<QWidget*>(wLabel), static_cast<QWidget*>(wHint), static_cast<QWidget*>(edWaehrung)})
        w->setVisible(false);
    v->addWidget(group);

    auto* buttons = new QHBoxLayout;
    btSave = button(this, "btSave", QStringLiteral("&Einstellungen speichern"),
                    QStringLiteral("Speichert die aktuellen Eingaben für den Neustart"));
    btStart = button(this, "btStart", QStringLiteral("&Konvertierung starten"),
                     QStringLiteral("Startet die Konvertierung mit den oben angegebenen Parametern"));
    btQuit = button(this, "btQuit", QStringLiteral("&Beenden"), QStringLiteral("Beendet das Programm"));
    buttons->addWidget(btSave);
    buttons->addWidget(btStart);
    buttons->addWidget(btQuit);
    v->addLayout(buttons);
    sbState = new QStatusBar(this);
    sbState->setObjectName(QStringLiteral("sbState"));
    sbState->setToolTip(QStringLiteral("Programmstatus"));
    sbState->setSizeGripEnabled(false);
    sbState->showMessage(QStringLiteral("Bereit."));
    v->addWidget(sbState);

    // The lambda is needed: clicked passes the checked state, which is false for these buttons.
    // Connected directly, that would arrive as byClick and suppress the confirmation.
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(true); });
    connect(btStart, &QPushButton::clicked, this, &TwndMain::btStartClick);
    connect(btBrowseSource, &QPushButton::clicked, this, &TwndMain::btBrowseSourceClick);
    connect(btBrowseDest, &QPushButton::clicked, this, &TwndMain::btBrowseDestClick);
    connect(btQuit, &QPushButton::clicked, this, &TwndMain::btQuitClick);
    // The account length applies to KNE only, so its edit follows that button.
    connect(KNE, &QRadioButton::toggled, this, [this](bool on) { edSKLength->setEnabled(on); });

    // The dialogs have to exist before installServices(), whose error callback fills wndException.
    wndException = new TwndException(this);
    wndResults = new TwndResults(m_variant, m_hooks, this);
    dlgPath = new TdlgPath(this);

    // The protocol of this start, created anew.
    m_protocol = std::make_unique<TProtocol>(QStringLiteral("protokoll.log"), false);
    // Needs m_protocol, whose pointer it hands out, and must come before the first protocolLine(),
    // which writes through the services.
    installServices();
    protocolLine(Separator);
    protocolLine(windowTitle());
    protocolLine(Separator);
    protocolLine(QStringLiteral("Starte Anwendung "));
    // Argument 0 is the program name, so a start with "ledgerconv" and "TESSMANN" writes Parameter
    // 0 and Parameter 1.
    for (int i = 0; i < arguments.size(); ++i)
        protocolLine(QStringLiteral("Parameter %1 = <%2>").arg(i).arg(arguments[i]));
    protocolLine(QStringLiteral("Aktuelles Verzeichnis = ") + QDir::currentPath());
    protocolLine(QStringLiteral("Rechnername = ") + QSysInfo::machineHostName());
    protocolLine(QStringLiteral("Benutzername = ") + userName());
    protocolLine(Separator);
}

// The services hold callbacks with this window's pointer and the plain pointer to its protocol, so
// they have to go before the members do. The protocol pointer shows whose services are installed.
TwndMain::~TwndMain()
{
    // Another window may have installed its own meanwhile.
    if (services().protocol == m_protocol.get())
        services() = {};
}

// Replaces whatever an earlier window had installed. The protocol remains owned by m_protocol; the
// services get only a plain pointer. The callbacks capture this, so they may be used only as long
// as the window lives.
void TwndMain::installServices()
{
    Services& s = services();
    s.protocol = m_protocol.get();
    s.errorBox = [this](const QString& m, const QString& r, const QString& msg, const QString& goOn) {
        wndException->fill(m, r, msg, goOn);
        m_hooks.showModal(*wndException);
    };
    // Only Yes counts as consent; any other way of leaving the box is a no.
    s.ask = [this](const QString& caption, const QString& text) {
        return m_hooks.box(MessageIcon::Information, caption, text, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    s.message = [this](const QString& caption, const QString& text, MessageIcon icon) {
        m_hooks.box(icon, caption, text, caption == QLatin1String("Abrechnungsjahr weicht ab.")
                                             ? int(QMessageBox::Ok | QMessageBox::Cancel)
                                             : int(QMessageBox::Ok));
    };
}

// Common end for errors that stop the program. Quitting does not interrupt the running code, so
// the window is closed here as well, which also cancels a converter that is still waiting.
void TwndMain::ended(int code)
{
    if (m_hooks.quit)
        m_hooks.quit(code);
    close();
}

void TwndMain::closeEvent(QCloseEvent* e)
{
    // Set only while btStartClick() waits in RunAndWait(). Cancelling lets that call return, and
    // the run then goes on to its end after the window has closed, so the window object must not
    // be deleted on closing.
    if (m_outside)
        m_outside->cancel();
    QDialog::closeEvent(e);
}

void TwndMain::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // An error box shown while loading takes the activation and gives it back when it closes.
    // Without m_activating that would start loading again from inside itself.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !m_activating)
        FormActivate();
}

// Loads the settings into the edits. False means that the program is ending; unusable settings
// still give true, and the window stays open with the edits as they were.
bool TwndMain::FormActivate()
{
    m_activating = true;
    // Clears the flag on every way out. It is declared before the try block, so the flag still
    // holds while the handlers below show their boxes.
    struct Reset
    {
        bool& b;
        ~Reset() { b = false; }
    } reset{m_activating};
    try {
        protocolLine(QStringLiteral("Informationen aus der Registry laden"));
        TConvertInfo info;
        // The exception leads to the same handler as one thrown while loading, before any edit has
        // been changed.
        if (!GetStartupInfo(m_programDir, info))
            throw EInvalidStartupInfo(QStringLiteral("Es wurden keine gültigen Startupinformationen gefunden."));
        edSource->setText(info.SourceFile);
        edDest->setText(info.DestPath);
        edTag->setText(info.UserTag);
        edBeraternummer->setText(info.BeraterID);
        edMandantennummer->setText(info.MandantenID);
        edAbrechnungsnummer->setText(info.AbrechnungsID);
        edWaehrung->setText(info.Waehrung);
        edSKLength->setText(info.Sachkontenlaenge);
        // Any other value, an empty one included, means KNE.
        if (info.Konversionsart == QLatin1String("OBE"))
            OBE->setChecked(true);
        else
            KNE->setChecked(true);
        // Set directly because toggled fires only on a change: if KNE was checked before and still
        // is, no signal comes.
        edSKLength->setEnabled(KNE->isChecked());
        // Holds the settings that have no edit, such as DeleteSource and the Damo path, so that
        // saving and starting can pass them on unchanged.
        m_kept = info.StartupInfo;
        return true;
    } catch (const ProgramEnd&) {
        ended(1);
        return false;
    } catch (const EInvalidStartupInfo& e) {
        // ShowErrorBox() may itself throw ProgramEnd; it is swallowed here because the window is
        // to stay open.
        try {
            ShowErrorBox(QStringLiteral("Main"), QStringLiteral("TWndMain.FormActivate()"), e.message(), true);
        } catch (const ProgramEnd&) {
        }
        return true;
    } catch (...) {
        // Here the program ends in any case, so a ProgramEnd from the box adds nothing and ended()
        // is called once, below.
        try {
            ShowErrorBox(QStringLiteral("Main"), QStringLiteral("TWndMain.FormActivate()"),
                         QStringLiteral("Unbekannte Ausnahme."), false);
        } catch (const ProgramEnd&) {
        }
        ended(1);
        return false;
    }
}

// Collects the texts as typed, unchecked. Saving and starting both use it, so they work on the
// same values.
WindowInput TwndMain::input() const
{
    WindowInput in;
    in.source = edSource->text();
    in.dest = edDest->text();
    in.userTag = edTag->text();
    in.adviser = edBeraternummer->text();
    in.client = edMandantennummer->text();
    in.batch = edAbrechnungsnummer->text();
    in.waehrung = edWaehrung->text();
    in.accountLength = edSKLength->text();
    in.obe = OBE->isChecked();
    return in;
}

void TwndMain::setControlsEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{btBrowseSource, btBrowseDest, btSave, btStart, btQuit, edSource,
                                                       edDest, edTag, edBeraternummer, edMandantennummer,
                                                       edAbrechnungsnummer, edWaehrung, KNE, OBE})
        w->setEnabled(on);
    // Handled apart from the others: with OBE checked the edit stays locked even when the rest is
    // enabled again.
    edSKLength->setEnabled(on && KNE->isChecked());
}

// With byClick false a successful save stays silent; a failed one is reported either way.
void TwndMain::btSaveClick(bool byClick)
{
    protocolLine(QStringLiteral("Speichere Einstellungen"));
    setControlsEnabled(false);
    sbState->showMessage(QStringLiteral("Einstellungen werden gespeichert."));
    // Joins the edits with the kept settings; built from the edits alone, the file would lose the
    // values that have no edit.
    const bool ok = SavePreferences(m_programDir, infoFromInput(input(), m_kept));
    // Enabled again also after a failed save, so the window stays usable.
    setControlsEnabled(true);
    sbState->showMessage(QStringLiteral("Bereit."));
    if (ok && byClick)
        m_hooks.box(MessageIcon::Information, QStringLiteral("Einstellungen speichern"),
                    QStringLiteral("Einstellungen gespeichert."), QMessageBox::Ok);
    else if (!ok)
        m_hooks.box(MessageIcon::Warning, QStringLiteral("Fehler"),
                    QStringLiteral("Die Einstellungen konnten nicht gespeichert werden."), QMessageBox::Ok);
}

// Connects the run to the window and starts it. The call returns only when the run is over, and
// meanwhile the run uses the hooks for status, locking and the result.
void TwndMain::btStartClick()
{
    RunHooks h;
    h.status = [this](const QString& s) { sbState->showMessage(s); };
    h.setControlsEnabled = [this](bool on) { setControlsEnabled(on); };
    h.showResult = [this](const QStringList& lines) {
        // The lines have to be in place before the dialog is shown, as showModal returns only
        // after it is closed.
        wndResults->setLines(lines);
        m_hooks.showModal(*wndResults);
    };
    h.outside = m_hooks.outside;
    // A converter passed in from outside takes precedence; otherwise the real one is started here.
    if (!h.outside)
        h.outside = [this](const QString& damoDir, const QString& destDir, int& exitCode, QString& report) {
            OutsideConverter damo(damoDir, destDir);
            // The converter lives on the stack of this lambda. The pointer is set just for the
            // wait, so that closeEvent() can cancel it, and is cleared before the object goes
            // away.
            m_outside = &damo;
            const OutsideResult r = damo.RunAndWait();
            m_outside = nullptr;
            exitCode = r.exitCode;
            report = r.report;
        };
    h.currentYear = m_hooks.currentYear;
    try {
        // The edits are read once, at the start.
        const RunOutcome o = ConverterRun(m_programDir, m_variant).start(input(), m_kept, h);
        // An empty number means there is none to take over, and the field keeps what was typed.
        if (!o.newBatch.isEmpty())
            edAbrechnungsnummer->setText(o.newBatch);
    } catch (const ProgramEnd&) {
        // The run was ended by an error, so the program leaves with exit code 1.
        ended(1);
    }
}

void TwndMain::btBrowseSourceClick()
{
    // The hook is optional; without it the button does nothing.
    if (!m_hooks.chooseSource)
        return;
    const QString f = m_hooks.chooseSource();
    if (!f.isEmpty())
        edSource->setText(f);
}

void TwndMain::btBrowseDestClick()
{
    // Opens at the path already typed. With an empty field the dialog keeps its last selection.
    if (!edDest->text().isEmpty())
        dlgPath->setDirectory(edDest->text());
    // OK with nothing selected also returns Accepted, so the empty directory is ruled out
    // separately and does not wipe the field.
    if (m_hooks.showModal(*dlgPath) == QDialog::Accepted && !dlgPath->ChosenDirectory().isEmpty())
        edDest->setText(dlgPath->ChosenDirectory());
}

void TwndMain::btQuitClick()
{
    // These closing lines are written only by this button; closing the window from the title bar
    // leaves them out.
    protocolLine(Separator);
    protocolLine(QStringLiteral("Programm beendet"));
    protocolLine(Separator);
    close();
}

// The caller owns the window and has to show it. The settings are not loaded yet: that happens
// when the window first becomes active or when FormActivate() is called.
std::unique_ptr<TwndMain> createMainWindow(const QStringList& arguments, const QString& programDir, WindowHooks hooks)
{
    return std::make_unique<TwndMain>(arguments, programDir, std::move(hooks));
}

} // namespace kh::ledgerconv
