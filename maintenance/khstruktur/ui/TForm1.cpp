/*
 * Builds the dialog in code, fills its two path fields and starts the structure comparison on a
 * click. The constructor creates and wires the widgets, then FormCreate sets the default structure
 * file, opens the INI storage and takes over the command line; the first showEvent restores stored
 * texts. Button12Click saves the fields, loads the structure file, opens the connection and gives
 * datenkonvertierung callbacks that write into the widgets. m_storageOn decides for both reading
 * and saving whether the INI storage is used.
 */
#include "maintenance/khstruktur/ui/TForm1.h"

#include "core/app/Prompts.h"
#include "core/app/SingleInstance.h"
#include "core/base/DwApplication.h"
#include "core/base/DwFiles.h"
#include "core/db/ConnectionString.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kh::khstruktur {

namespace {
const QString kSection = QStringLiteral("TForm1");
const QString kIniName = QStringLiteral("KHSTRUKTUR.INI");
} // namespace

namespace {
// A connection string is kept without its password (the server's password
// file supplies it); a directory, or a text libpq cannot read, as it stands.
QString ohneKennwort(const QString& text)
{
    // The trimmed text serves the tests here only; a directory or a string without a password goes
    // back exactly as typed, spaces included.
    if (QFileInfo(text.trimmed()).isDir())
        return text;
    try {
        db::ConnectionString parsed = db::ConnectionString::parse(text.trimmed());
        if (!parsed.contains(QStringLiteral("password")))
            return text;
        parsed.remove(QStringLiteral("password"));
        return parsed.toString();
    } catch (const std::exception&) {
        // A text that does not parse may still hold a password, so speichern stores its masked
        // form instead of the text itself.
        return db::maskedConnectionString(text);
    }
}
} // namespace

// FormCreate comes last because it writes into FileEdit, which must exist by then. The program
// directory gets its trailing slash first, so that file names can be appended to it directly.
TForm1::TForm1(QString programDirectory, QStringList arguments, StrukturWindowHooks hooks, QWidget* parent)
    : QDialog(parent),
      m_programDirectory(withTrailingSlash(programDirectory)),
      m_arguments(std::move(arguments)),
      m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Strukturvergleich Tabelle -> KISTENHOF.DBS"));
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* top = new QGridLayout;
    DirEdit = new QLineEdit;
    DirButton = new QPushButton(QStringLiteral("..."));
    FileEdit = new QLineEdit;
    FileButton = new QPushButton(QStringLiteral("..."));
    top->addWidget(new QLabel(QStringLiteral("Aktuelles Datenverzeichnis")), 0, 0);
    top->addWidget(DirEdit, 0, 1);
    top->addWidget(DirButton, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("Verzeichnis KISTENHOF.DBS")), 1, 0);
    top->addWidget(FileEdit, 1, 1);
    top->addWidget(FileButton, 1, 2);

    // The working page.
    auto* work = new QWidget;
    Button12 = new QPushButton(QStringLiteral("Start Datenkonvertierung"));
    Memo3 = new QPlainTextEdit;
    Memo3->setReadOnly(true);
    Memo3->setLineWrapMode(QPlainTextEdit::NoWrap);
    Erklaerung = new QLabel(QStringList{QStringLiteral("Die Datenkonvertierung basiert auf einer "),
                                        QStringLiteral("Strukturbeschreibungstabelle, die sich im "),
                                        QStringLiteral("Programmverzeichnis befinden muß."), QString(),
                                        QStringLiteral("KISTENHOF.DBS"), QString(),
                                        QStringLiteral("Wählen Sie das aktuelle Datenverzeichnis aus "),
                                        QStringLiteral("und starten sie die Konvertierung. ")}
                                .join(u'\n'));
    CB_Abfrage = new QCheckBox(QStringLiteral("Mit Abfragefenster für Strukturanpassung"));
    CB_Abfrage->setChecked(true);
    ST = new QLabel;
    Animate1 = new QProgressBar;
    // An empty range turns the bar into a busy indicator, shown while a run is going on.
    Animate1->setRange(0, 0);
    Animate1->setTextVisible(false);
    Animate1->setMaximumWidth(80);
    Animate1->hide();
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    BB_Close = new QPushButton(QStringLiteral("Schließen"));

    auto* workLayout = new QGridLayout(work);
    workLayout->addWidget(Button12, 0, 0);
    workLayout->addWidget(Memo3, 1, 0, 4, 1);
    workLayout->addWidget(Erklaerung, 1, 1);
    workLayout->addWidget(CB_Abfrage, 2, 1);
    auto* status = new QHBoxLayout;
    status->addWidget(Animate1);
    status->addWidget(ST, 1);
    workLayout->addLayout(status, 3, 1);
    workLayout->addWidget(ProgressBar1, 4, 1);
    workLayout->addWidget(BB_Close, 5, 1, Qt::AlignRight);
    workLayout->setColumnStretch(0, 1);
    workLayout->setRowStretch(1, 1);

    // The table list and the script of the table in work.
    auto* tables = new QWidget;
    LB_Tabellen = new QListWidget;
    Memo_Script = new QPlainTextEdit;
    Memo_Script->setReadOnly(true);
    Memo_Script->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* tablesLayout = new QHBoxLayout(tables);
    tablesLayout->addWidget(LB_Tabellen);
    tablesLayout->addWidget(Memo_Script, 2);

    Pages = new QTabWidget;
    Pages->addTab(work, QStringLiteral("Datenkonvertierung"));
    Pages->addTab(tables, QStringLiteral("Tabellen"));

    ST2 = new QLabel(QStringLiteral("***"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Pages, 1);
    layout->addWidget(ST2);

    connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
    connect(BB_Close, &QPushButton::clicked, this, &QDialog::accept);
    connect(DirButton, &QPushButton::clicked, this, [this] {
        if (!m_hooks.verzeichnis)
            return;
        // A data source from the command line is the start directory even after DirEdit was
        // edited; without one the dialog starts at the field's text.
        const QString start = m_datenVerzeichnis.isEmpty() ? DirEdit->text() : m_datenVerzeichnis;
        const QString dir = m_hooks.verzeichnis(QStringLiteral("Aktuelles Datenverzeichnis"), start);
        // setText does not emit editingFinished, so a picked directory is not stored at once but
        // by a later editingFinished or by speichern in Button12Click.
        if (!dir.isEmpty())
            DirEdit->setText(MitBackslash(dir));
    });
    connect(FileButton, &QPushButton::clicked, this, [this] {
        if (!m_hooks.datei)
            return;
        const QString file = m_hooks.datei(QStringLiteral("DBS-Datei auswählen"), m_programDirectory,
                                           QStringLiteral("DBS-Dateien (*.DBS *.dbs)"));
        if (!file.isEmpty())
            FileEdit->setText(file);
    });
    connect(DirEdit, &QLineEdit::editingFinished, this, &TForm1::speichern);
    connect(FileEdit, &QLineEdit::editingFinished, this, &TForm1::speichern);

    FormCreate();
    resize(760, 520);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    try {
        // The default comes before the storage is opened; FormShow replaces it when the INI file
        // holds a FileEdit text.
        FileEdit->setText(m_programDirectory + QString::fromLatin1(kStructureFileName));
        m_storage = FormStorage(m_programDirectory + kIniName, kSection);
        // Exactly two arguments count: the data source and the tenant shown in the title, so a
        // second argument of 7 gives "Strukturabgleich - Mandant [7]". With any other number both
        // are ignored and the stored texts are used.
        if (m_arguments.size() == 2) {
            // Neither FormShow nor speichern touches the INI file in such a run, so the user's
            // stored paths stay as they were.
            m_storageOn = false;
            const QString given = m_arguments.at(0);
            // A directory gets its separator; a connection string stays as it is.
            m_datenVerzeichnis = QFileInfo(given).isDir() ? MitBackslash(given) : given;
            setWindowTitle(QStringLiteral("Strukturabgleich - Mandant [") + m_arguments.at(1) + u']');
        }
    } catch (const std::exception&) {
        showError(QStringLiteral("Fehelr bei Formularerstellung"));
    }
}

void TForm1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event again when a hidden or minimized window comes back; the flag keeps
    // FormShow from overwriting what was typed since.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    if (m_storageOn) {
        if (const auto dir = m_storage.readString(QStringLiteral("DirEdit"), QStringLiteral("Text")))
            DirEdit->setText(*dir);
        if (const auto file = m_storage.readString(QStringLiteral("FileEdit"), QStringLiteral("Text")))
            FileEdit->setText(*file);
    }
    // The directory of the command line wins over anything stored.
    if (!m_datenVerzeichnis.isEmpty())
        DirEdit->setText(m_datenVerzeichnis);
}

void TForm1::speichern()
{
    if (!m_storageOn)
        return;
    // Only the stored copy loses the password; DirEdit keeps it, so Button12Click can still
    // connect with it.
    m_storage.writeString(QStringLiteral("DirEdit"), QStringLiteral("Text"), ohneKennwort(DirEdit->text()));
    m_storage.writeString(QStringLiteral("FileEdit"), QStringLiteral("Text"), FileEdit->text());
}

void TForm1::LogZeile(const QString& line)
{
    Memo3->appendPlainText(line);
}

void TForm1::Button12Click()
{
    speichern();
    Animate1->show();
    Memo3->clear();
    Memo_Script->clear();
    LB_Tabellen->clear();
    ProgressBar1->setValue(0);
    QString failure;
    // Runs on each return below, so an early failure also fills the bar, sets the closing text and
    // hides the busy bar before showError is called. It reads failure by reference, which is why
    // that is declared first.
    auto finish = qScopeGuard([&] {
        ProgressBar1->setValue(ProgressBar1->maximum());
        ST->setText(QStringLiteral("Datenkonvertierung beendet !"));
        Animate1->hide();
        if (!failure.isEmpty())
            showError(failure);
    });

    const StructureFile datei = StructureFile::load(FileEdit->text());
    if (!datei.existed()) {
        failure = QStringLiteral("Strukturdatei nicht gefunden: ") + FileEdit->text();
        return;
    }
    db::Connection conn;
    try {
        conn.open(datenQuelle(DirEdit->text()));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        return;
    }

    LaufHooks hooks;
    // Without the tick frage stays empty, and the run has no callback to ask through.
    if (CB_Abfrage->isChecked())
        hooks.frage = [](const QString& question) { return askYesNo(question); };
    hooks.tabelle = [this](int position, int anzahl, const QString& table) {
        // The number of tables is known only from the run. With 40 tables the range becomes 0 to
        // 40, and position 10 fills a quarter of the bar.
        if (ProgressBar1->maximum() != anzahl)
            ProgressBar1->setRange(0, anzahl);
        ProgressBar1->setValue(position);
        LB_Tabellen->addItem(table);
        LB_Tabellen->setCurrentRow(LB_Tabellen->count() - 1);
        // The run occupies the window's thread, so pending events are processed here to let the
        // list and the bar repaint.
        dwProcessMessages();
    };
    hooks.status = [this](const QString& text) {
        ST->setText(text);
        dwProcessMessages();
    };
    hooks.protokoll = [this](const QString& line) { LogZeile(line); };
    hooks.script = [this](const QString& script) { Memo_Script->setPlainText(script); };
    hooks.anweisung = [this](const QString& statement) { ST2->setText(statement); };
    const LaufErgebnis result = datenkonvertierung(conn, datei, hooks);
    // An empty fehler means success for the guard, which then shows no message; the connection is
    // closed before that happens.
    failure = result.fehler;
    conn.close();
}

void zweiterStartNachVorn(SingleInstance& instance, TForm1& window)
{
    // The window is the context object, so the connection ends with it and the captured pointer is
    // not used after its destruction. showNormal comes first because raise does not restore a
    // minimized window.
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &window, [w = &window] {
        w->showNormal();
        w->raise();
        w->activateWindow();
    });
}

std::unique_ptr<TForm1> createStrukturWindow(const QString& programDirectory, const QStringList& arguments,
                                             StrukturWindowHooks hooks)
{
    return std::make_unique<TForm1>(programDirectory, arguments, std::move(hooks));
}

} // namespace kh::khstruktur
