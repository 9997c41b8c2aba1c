/*
 * Runs one download per showing of the dialog and keeps the window usable meanwhile. showEvent()
 * queues download(), which works on the GUI thread and hands the run a set of callbacks for text,
 * progress and cancelling. Clicks get through during the run because the cancel callback processes
 * pending events; they only set m_cancel, which the same callback then returns. m_running keeps
 * the dialog from closing or starting again while download() is still on the stack.
 */
#include "maintenance/khdownload/ui/TForm2.h"

#include "maintenance/khdownload/ui/TKHDownload.h"

#include "core/app/Prompts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace kh::khdownload {

// Only the reference to main is stored here, since the main window creates this dialog inside its
// own constructor.
TForm2::TForm2(TKHDownload& main)
    : QDialog(&main), m_main(main)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Download"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    Animate1 = new QProgressBar(this);
    Animate1->setRange(0, 1);
    Animate1->setTextVisible(false);
    grid->addWidget(Animate1, 0, 0, 1, 2);
    Speedstatus = new QLabel(QStringLiteral("0 KB/s"), this);
    Status = new QLabel(this);
    Datei = new QLabel(this);
    grid->addWidget(Datei, 1, 0, 1, 2);
    grid->addWidget(Status, 2, 0);
    grid->addWidget(Speedstatus, 2, 1, Qt::AlignRight);
    Progress_file = new QProgressBar(this);
    Progress_file->setRange(0, 100);
    Progress_all = new QProgressBar(this);
    grid->addWidget(Progress_file, 3, 0, 1, 2);
    grid->addWidget(Progress_all, 4, 0, 1, 2);
    Button1 = new QPushButton(QStringLiteral("Abbrechen"), this);
    Button2 = new QPushButton(QStringLiteral("Abschließen"), this);
    // Buttons in a dialog are auto-default otherwise, and Enter could then press "Abbrechen".
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    grid->addWidget(Button1, 5, 0);
    grid->addWidget(Button2, 5, 1);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    resize(460, 200);
}

void TForm2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Every showing starts a run, once the window is on screen.
    QTimer::singleShot(0, this, [this] { download(); });
}

void TForm2::download()
{
    // The cancel callback processes events, so a queued second call can arrive in the middle of a
    // run.
    if (m_running)
        return;
    m_running = true;
    setWindowTitle(QStringLiteral("Download"));
    Button1->setEnabled(true);
    Button2->setEnabled(false);
    Progress_file->setValue(0);
    Progress_all->setRange(0, 1);
    Progress_all->setValue(0);
    // The flag is reset only here, so after the run abgebrochen() and aufraeumen() can still see
    // that it was cancelled.
    m_cancel = false;
    m_letzterPfad.clear();
    m_main.Memo_protokoll->clear();

    LaufAnzeige a;
    a.protokoll = [this](const QString& line) { m_main.Memo_protokoll->appendPlainText(line); };
    a.status = [this](const QString& s) { Status->setText(s); };
    a.datei = [this](const QString& s) { Datei->setText(s); };
    a.speed = [this](const QString& s) { Speedstatus->setText(s); };
    a.caption = [this](const QString& s) { setWindowTitle(s); };
    a.dateiProzent = [this](int p) { Progress_file->setValue(qBound(0, p, 100)); };
    // The bar's maximum is the run's total size; above int range it counts kilobytes.
    a.gesamt = [this](qint64 total) { Progress_all->setRange(0, int(qMax<qint64>(1, total > INT_MAX ? total / 1024 : total))); };
    // A range of 0 to 0 makes the bar show endless movement; 0 to 1 puts it at rest.
    a.animation = [this](bool on) { Animate1->setRange(0, on ? 0 : 1); };
    a.abgebrochen = [this] {
        QCoreApplication::processEvents();
        return m_cancel;
    };
    const HttpsClient client = m_main.client();
    m_result = khdownload::download(client, m_main.einstellungen().http, m_main.auswahl(), m_main.programmVerzeichnis(),
                                    m_main.downloadVerzeichnis(), a);
    // Kept for aufraeumen(), which may need the path when the window closes. m_running is cleared
    // before the error message, so the dialog can be closed from then on.
    m_letzterPfad = m_result.letzterPfad;
    m_running = false;
    if (!m_result.fehler.isEmpty()) {
        m_main.Memo_protokoll->appendPlainText(m_result.fehler);
        showError(m_result.fehler);
        return;   // the list stays, "Abbrechen" stays enabled
    }
    // The list no longer matches the installed files, so the user has to connect again. leeren()
    // does not emit ladenGeaendert, hence the update button is switched off by hand.
    m_main.JvMD1->leeren();
    m_main.Button_Download->setEnabled(false);
    m_main.btnVerbinden->setEnabled(true);
    Button1->setEnabled(false);
    Button2->setEnabled(true);
    Button2->setFocus();
}

void TForm2::Button1Click()
{
    m_cancel = true;
}

void TForm2::Button2Click()
{
    close();
}

void TForm2::aufraeumen()
{
    // A cancelled run leaves no partial download behind.
    if (m_cancel && !m_letzterPfad.isEmpty() && QFileInfo::exists(m_letzterPfad))
        DateiLoeschen(m_letzterPfad);
}

void TForm2::closeEvent(QCloseEvent* e)
{
    if (m_running) {
        // Closing while a transfer runs cancels it first.
        m_cancel = true;
        // Closing now would hide the dialog under the running download(), so the user closes it
        // again once the run has ended.
        e->ignore();
        return;
    }
    // QDialog::closeEvent() calls reject() for a visible dialog, so aufraeumen() may run twice;
    // its check that the file exists covers the second pass.
    aufraeumen();
    QDialog::closeEvent(e);
}

// Escape arrives here without a close event, so the check for a running transfer is needed in both
// places.
void TForm2::reject()
{
    if (m_running) {
        m_cancel = true;
        return;
    }
    aufraeumen();
    QDialog::reject();
}

} // namespace kh::khdownload
