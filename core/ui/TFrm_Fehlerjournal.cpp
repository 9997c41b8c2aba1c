/*
 * Shows the error log in an editable memo. The first activation loads the log through m_journal,
 * printing and saving a copy take the memo's current text, and closing hands that text back to
 * m_journal. Erasing and mailing act on the log file itself, so a mail does not carry edits that
 * are still only in the memo. m_geladen ties loading and writing back together: it allows one load
 * and keeps a window that was never activated from writing.
 */
#include "core/ui/TFrm_Fehlerjournal.h"

#include "core/app/ErrorLog.h"
#include "core/app/Prompts.h"
#include "core/report/Report.h"
#include "core/ui/MakerContact.h"
#include "core/ui/TFrm_Drucken.h"
#include "core/ui/TFrm_Viewer.h"
#include "core/ui/UiServices.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace kh {

namespace {

// The parent owns the button; an empty hint leaves it without a tooltip.
QPushButton* knopf(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

} // namespace

void fehlerjournalReport(report::Report& r, const QString& text)
{
    // Clears first, so a report that was used before carries nothing over into this layout.
    r.Clear();
    report::ReportTemplate& t = r.Template;
    t.name = QStringLiteral("Fehlerjournal");
    t.page.width = 297.0;
    t.page.height = 210.0;
    t.page.marginLeft = t.page.marginTop = t.page.marginRight = t.page.marginBottom = 6.35;
    // Read only after page size and margins are set: 297 - 2 * 6.35 leaves 284.3 mm, so each half
    // of the header line is 142.15 mm wide.
    const double breite = t.page.contentWidth();

    t.pageHeader.height = 10;
    report::Item kopf;
    kopf.kind = report::ItemKind::Text;
    kopf.text = QStringLiteral("Fehlerprotokoll  KISTENHOF 2000");
    kopf.width = breite / 2;
    kopf.height = 7;
    kopf.font.size = 12;
    kopf.font.bold = true;
    t.pageHeader.items.append(kopf);
    report::Item datum;
    datum.kind = report::ItemKind::System;
    // For a System item the text names the value to print; it is not printed as it stands.
    datum.text = QStringLiteral("DateTime");
    datum.x = breite / 2;
    datum.width = breite / 2;
    datum.height = 7;
    datum.align = report::Align::Right;
    t.pageHeader.items.append(datum);

    t.title.height = 5;
    report::Item memo;
    memo.kind = report::ItemKind::Text;
    memo.text = text;
    memo.width = breite;
    memo.height = 5;
    // A fixed-pitch font keeps text that is lined up with spaces in its columns.
    memo.font.family = QStringLiteral("DejaVu Sans Mono");
    memo.font.size = 8;
    memo.stretch = true;
    t.title.items.append(memo);

    r.DeviceType = report::DeviceScreen;
    r.DocumentName = QStringLiteral("Fehlerjournal");
}

TFrm_Fehlerjournal::TFrm_Fehlerjournal(const QString& logDirectory, QWidget* parent)
    : TFrm_Standard(parent)
    , m_logVerzeichnis(logDirectory)
    , m_journal(errorLogPath(logDirectory))
{
    setObjectName(QStringLiteral("Frm_Fehlerjournal"));
    setWindowTitle(QStringLiteral("Fehlerjournal"));
    DesignHeight = 500;
    DesignWidth = 760;
    resize(DesignWidth, DesignHeight);

    BB_Drucken = knopf(Client, "BB_Drucken", QStringLiteral("Journal drucken"), QStringLiteral("Druckt das Journal aus"));
    Bt_Save = knopf(Client, "Bt_Save", QStringLiteral("Journal Speichern"),
                    QStringLiteral("Speichern des Fehlerjournals auf Platte"));
    BB_Erase = knopf(Client, "BB_Erase", QStringLiteral("Journal löschen"), QStringLiteral("Löschen des Fehlerjournals"));
    BB_MAIL = knopf(Client, "BB_MAIL", QStringLiteral("Journal mailen"), QString());
    auto* leiste = new QHBoxLayout;
    for (QPushButton* b : {BB_Drucken, Bt_Save, BB_Erase, BB_MAIL})
        leiste->addWidget(b);
    leiste->addStretch(1);

    Memo1 = new QPlainTextEdit(Client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setToolTip(QStringLiteral("Zeigt das Fehlerjournal "));
    // One log line stays one row, however long; the rest is reached with the horizontal scroll
    // bar.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(Client);
    layout->addLayout(leiste);
    layout->addWidget(Memo1, 1);

    speichernUnter = [this] { return QFileDialog::getSaveFileName(this); };
    connect(BB_Drucken, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { BB_DruckenClick(); }); });
    connect(Bt_Save, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { Bt_SaveClick(); }); });
    connect(BB_Erase, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { BB_EraseClick(); }); });
    connect(BB_MAIL, &QPushButton::clicked, this, [this] { runTagged(QString(), [this] { BB_MAILClick(); }); });
}

void TFrm_Fehlerjournal::FormActivate()
{
    TFrm_Standard::FormActivate();
    // Coming back to the front after a question of its own, the window keeps
    // what the user typed.
    if (m_geladen)
        return;
    // Set before loading, because the error message below can bring the window to the front again
    // when it closes, and that activation must not start a second load.
    m_geladen = true;
    QString text;
    if (!m_journal.laden(text)) {
        showError(QStringLiteral("Die ERROR-Datei kann nicht mehr geladen werden !\r\nÖffnen Sie die Datei mit "
                                 "einem anderen Editor und drucken\r\nSie die Datei aus. Danach können Sie die "
                                 "Datei löschen!"));
        return;
    }
    Memo1->setPlainText(text);
}

void TFrm_Fehlerjournal::FormClose()
{
    TFrm_Standard::FormClose();
    // Without a first activation the memo is empty only because nothing was loaded, and that must
    // not be written over the log.
    if (m_geladen)
        m_journal.zurueckschreiben(Memo1->toPlainText());
}

void TFrm_Fehlerjournal::BB_DruckenClick()
{
    report::Report r;
    fehlerjournalReport(r, Memo1->toPlainText());
    ZeigeReportAufBildschirm(r);
}

void TFrm_Fehlerjournal::Bt_SaveClick()
{
    const QString datei = speichernUnter ? speichernUnter() : QString();
    if (datei.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening,
    // writing all bytes or committing fails, the chain stops there and a file that already had
    // this name keeps its old content.
    QSaveFile out(datei);
    const QByteArray bytes = Fehlerjournal::kodiert(Memo1->toPlainText());
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        showError(datei + QStringLiteral(" nicht gespeichert"));
}

void TFrm_Fehlerjournal::BB_EraseClick()
{
    // Any answer but Yes, so No and Cancel alike, leaves file and memo as they are.
    if (prompts().show(PromptKind::Confirmation, QString(), QStringLiteral("Wollen Sie das Fehlerjournal löschen?"),
                       PromptYes | PromptNo | PromptCancel)
        != PromptYes)
        return;
    if (!m_journal.loeschen()) {
        showError(QStringLiteral("Fehler beim Löschen des Fehlerjournals"));
        return;
    }
    // Cleared only after the file is gone, so a failed erase keeps the text on screen. Left in the
    // memo, the erased text would be handed to zurueckschreiben on closing.
    Memo1->clear();
}

void TFrm_Fehlerjournal::BB_MAILClick()
{
    if (!mailComposer()) {
        showInformation(QStringLiteral("Kein E-Mail-Programm verfügbar"));
        return;
    }
    ReportMail mail;
    mail.subject = QStringLiteral("ERROR.LOG über Outlook versenden");
    mail.attachmentDirectory = m_logVerzeichnis;
    mail.attachmentMask = QStringLiteral("*.LOG");
    mail.recipients = {makerContact().supportEmail};
    mail.attachments = {m_journal.path()};
    mailComposer()(mail);
}

} // namespace kh
