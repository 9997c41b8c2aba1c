/*
 * Holds the two import files and drives the two grids and the buttons from them. Whether both
 * readers are present decides what show does: it either empties the grids or lets the display
 * callbacks fill them. A change of the current cell in the upper grid leads back into show, which
 * then refreshes the lines alone. check keeps reading locked until a run ends without errors.
 */
#include "exchange/common/ui/DocumentImportPane.h"

#include "exchange/common/DocumentExchange.h"
#include "exchange/common/ui/ExchangeProtocolPane.h"

#include "core/app/Prompts.h"
#include "core/ui/UiServices.h"

#include <QPushButton>
#include <QTableWidget>

namespace kh::exchange {

DocumentImportPane::DocumentImportPane(Buttons buttons, QTableWidget& documents, QTableWidget& lines, Display display,
                                       ExchangeProtocolPane& protocols)
    : m_buttons(buttons), m_documents(documents), m_lines(lines), m_display(std::move(display)), m_protocols(protocols)
{
    m_currentChanged = QObject::connect(&m_documents, &QTableWidget::currentCellChanged, &m_documents, [this] { show(true); });
}

// The handler captures this while its context is the grid, which may outlive the pane; without the
// disconnect a later cell change would call into a destroyed object.
DocumentImportPane::~DocumentImportPane()
{
    QObject::disconnect(m_currentChanged);
}

void DocumentImportPane::setState(bool filesOpen, bool canRead)
{
    m_buttons.open->setEnabled(true);
    m_buttons.erase->setEnabled(true);
    m_buttons.check->setEnabled(filesOpen);
    m_buttons.close->setEnabled(filesOpen);
    m_buttons.eraseDocument->setEnabled(filesOpen);
    m_buttons.read->setEnabled(filesOpen && canRead);
}

void DocumentImportPane::show(bool fromUpperGrid)
{
    if (!isOpen()) {
        if (!fromUpperGrid) {
            m_documents.clear();
            m_documents.setRowCount(0);
        }
        m_lines.clear();
        m_lines.setRowCount(0);
        return;
    }
    if (!fromUpperGrid) {
        // Filling the grid and setting the current cell would otherwise emit currentCellChanged
        // and load the lines several times over. They are loaded once, below.
        QSignalBlocker block(&m_documents);
        m_display.documents(m_documents, documents());
        if (m_documents.rowCount() > 0)
            m_documents.setCurrentCell(0, 0);
    }
    const int row = m_documents.currentRow();
    // Kind and number are read back from the cell texts, so the documents callback must put them
    // in columns 1 and 2. An empty grid has current row -1 and yields -1 and an empty kind.
    const qint64 nummer = row >= 0 && m_documents.item(row, 2) ? m_documents.item(row, 2)->text().toLongLong() : -1;
    const QString art = row >= 0 && m_documents.item(row, 1) ? m_documents.item(row, 1)->text() : QString();
    m_display.lines(m_lines, lines(), nummer, art);
}

// The files held so far are let go before the new ones are opened, so after a failure nothing is
// open and show empties both grids.
void DocumentImportPane::open(const QString& dir)
{
    m_files.clear();
    try {
        m_files = openImportSet(dir, {kHeaderFile, kLineFile});
    } catch (const ExchangeError& e) {
        m_files.clear();
        show();
        kh::showInformation(e.message());
        return;
    }
    show();
    setState(true, m_buttons.read->isEnabled());
}

void DocumentImportPane::release()
{
    m_files.clear();
}

void DocumentImportPane::close()
{
    m_files.clear();
    show();
    setState(false, false);
}

// The number is taken from the grid before asking; show then rebuilds both grids from the changed
// files and goes back to the first row.
void DocumentImportPane::eraseDocument()
{
    if (!isOpen() || m_documents.currentRow() < 0)
        return;
    const qint64 nummer = m_documents.item(m_documents.currentRow(), 2)->text().toLongLong();
    if (!kh::askYesNo(QStringLiteral("Beleg mit Nummer : %1 löschen ?").arg(nummer)))
        return;
    deleteImportedDocument(documents(), lines(), nummer);
    show();
}

void DocumentImportPane::check(kh::db::Connection& db, const QString& richtung, const QString& art, bool clearFirst,
                                 const QString& tag)
{
    if (!isOpen()) {
        kh::showInformation(QStringLiteral("Öffnen Sie die Importtabelle !"));
        return;
    }
    if (!kh::askYesNo(QStringLiteral("Mit Prüflauf beginnen ?")))
        return;
    if (clearFirst)
        m_protocols.clear(0);
    m_protocols.append(0, m_protocols.stamped(QStringLiteral("-Prüfung gestartet")));
    // Locked before the run, so an exception in checkDocuments leaves reading disabled. Only a
    // result without errors enables it again.
    m_buttons.read->setEnabled(false);
    kh::runTagged(tag, [&] {
        const CheckResult r = checkDocuments(db, documents(), lines(), richtung, art);
        for (const QString& line : r.log)
            m_protocols.append(0, line);
        m_protocols.append(0, m_protocols.stamped(QStringLiteral("-Import beendet")));
        m_buttons.read->setEnabled(!r.errors);
        kh::showInformation(r.errors ? QStringLiteral("Es gibt Fehler in der Importtabelle - bitte Datenbestand korrigieren")
                                     : QStringLiteral("Prüfung erfolgreich - keine Fehler in der Importtabelle"));
    });
}

} // namespace kh::exchange
