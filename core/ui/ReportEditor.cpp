/*
 * Edits a report template as text and lays out its first pages beside it. Each change restarts a
 * timer, whose timeout parses the text into the module's shared report and generates the preview
 * from it. Saving takes the same step first, so text that fails there is not written. The shared
 * report therefore follows the editor even before anything is saved.
 */
#include "core/ui/ReportEditor.h"

#include "core/report/ReportError.h"
#include "core/report/TDMGLOBAL.h"
#include "core/report/TemplateStore.h"
#include "core/report/TemplateXml.h"
#include "core/ui/TFrm_Viewer.h"
#include "core/ui/UiServices.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace kh {

namespace {
// The preview shows the first pages only, so typing stays quick on long lists.
constexpr int PreviewPages = 3;
} // namespace

ReportEditor::ReportEditor(TDMGLOBAL& dm, const QString& caption, QWidget* parent) : TFrm_Standard(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("ReportEditor"));
    setWindowTitle(caption);
    DesignWidth = 900;
    DesignHeight = 600;

    auto* layout = new QVBoxLayout(Client);
    auto* splitter = new QSplitter(Client);
    ED_Text = new QPlainTextEdit(splitter);
    ED_Text->setObjectName(QStringLiteral("ED_Text"));
    ED_Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ED_Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* scroll = new QScrollArea(splitter);
    // Created without a parent because setWidget hands it to the scroll area.
    PV_Vorschau = new ReportPageView;
    PV_Vorschau->setZoom(50);
    scroll->setWidget(PV_Vorschau);
    layout->addWidget(splitter, 1);
    auto* bottom = new QHBoxLayout;
    LB_Status = new QLabel(Client);
    LB_Status->setObjectName(QStringLiteral("LB_Status"));
    LB_Status->setWordWrap(true);
    BB_Speichern = new QPushButton(QStringLiteral("Speichern"), Client);
    BB_Speichern->setObjectName(QStringLiteral("BB_Speichern"));
    bottom->addWidget(LB_Status, 1);
    bottom->addWidget(BB_Speichern);
    layout->addLayout(bottom);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(400);
    connect(m_timer, &QTimer::timeout, this, [this] { refreshPreview(); });
    // Starting a running timer restarts it, so the preview waits until 400 ms have passed without
    // a change.
    connect(ED_Text, &QPlainTextEdit::textChanged, m_timer, qOverload<>(&QTimer::start));
    connect(BB_Speichern, &QPushButton::clicked, this, [this] { save(); });

    // Cancelling and leaving the field empty both give an empty name.
    askName = [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("neuer Dateiname"),
                                                   QStringLiteral("neuer Dateiname"), QLineEdit::Normal, QString(), &ok);
        return ok ? name : QString();
    };
}

void ReportEditor::FormActivate()
{
    TFrm_Standard::FormActivate();
    if (!m_loaded)
        loadCurrent();
}

// Showing and activation may both occur, in either order; m_loaded lets only the first one load,
// so a later activation does not overwrite typed text.
void ReportEditor::showEvent(QShowEvent* event)
{
    TFrm_Standard::showEvent(event);
    if (!m_loaded)
        loadCurrent();
}

void ReportEditor::loadCurrent()
{
    m_loaded = true;
    const QString path = m_dm.ReportPfad;
    setWindowTitle(path.isEmpty() ? windowTitle() : path);
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        ED_Text->setPlainText(QString::fromUtf8(file.readAll()));
    } else {
        // With no path or an unreadable file, the shared report is cleared and its template
        // written out as the starting text.
        m_dm.ReportGlobal.Clear();
        ED_Text->setPlainText(QString::fromUtf8(report::writeTemplate(m_dm.ReportGlobal.Template)));
    }
    // Setting the text has already started the timer; this call stops it and shows the preview at
    // once.
    refreshPreview();
}

bool ReportEditor::refreshPreview()
{
    m_timer->stop();
    try {
        report::Report& r = m_dm.ReportGlobal;
        // If readTemplate throws, the assignment does not happen and the shared report keeps its
        // previous template.
        r.Template = report::readTemplate(ED_Text->toPlainText().toUtf8());
        // The function answers true for up to 2 pages and false from 3 on, which is what limits
        // the layout.
        m_preview = r.Generate([](int pages) { return pages < PreviewPages; });
        // The view gets the address of a member, not of a local, so the document still exists
        // after this call.
        PV_Vorschau->setDocument(&m_preview);
        LB_Status->setText(QStringLiteral("Vorschau: %1 Seite(n)").arg(m_preview.pages.size()));
        return true;
    } catch (const report::ReportError& e) {
        LB_Status->setText(e.message());
        return false;
    }
}

bool ReportEditor::save()
{
    // Needed even with a preview on screen, because the last keystrokes may still be waiting for
    // the timer.
    if (!refreshPreview())
        return false;
    if (m_dm.ReportPfad.isEmpty()) {
        const QString name = report::renamedTemplateName(askName());
        if (name.isEmpty())
            return false;
        m_dm.ReportPfad = report::templatePath(m_dm.reportDirectory ? m_dm.reportDirectory() : QString(), name);
    }
    QSaveFile file(m_dm.ReportPfad);
    const QByteArray bytes = ED_Text->toPlainText().toUtf8();
    // QSaveFile writes to a temporary file and replaces the template only on commit, so a failed
    // write leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        LB_Status->setText(QStringLiteral("kann Datei nicht speichern: ") + file.errorString());
        return false;
    }
    // The report learns its file only after the commit has succeeded.
    m_dm.ReportGlobal.TemplateFile = m_dm.ReportPfad;
    setWindowTitle(m_dm.ReportPfad);
    LB_Status->setText(QStringLiteral("gespeichert"));
    return true;
}

// Blocks until the editor is closed; the editor keeps a reference to dm, which must live that
// long.
void ZeigeReportEditor(TDMGLOBAL& dm, const QString& caption)
{
    ReportEditor editor(dm, caption, applicationMainWindow());
    editor.exec();
}

} // namespace kh
